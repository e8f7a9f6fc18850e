// Instruction-sized helpers shared by the race's status, effect, warning, pause and caption
// sprite routines: loads and stores through the data bank, the direct page and long
// addresses at the current widths, with the run-time cycle extras of their addressing modes
// (direct page off a page boundary, an indexed read crossing a page with 8-bit index
// registers). Each helper is one 65816 instruction unless its comment says otherwise.
#pragma once
#include "game/cpu_ops.h"

namespace fx {

// LDA abs / abs,X / abs,Y / long,X / dp.
inline void lda(CpuContext *c, uint16_t a) { op_lda(c, rdm(c, ea_abs(c, a))); }
inline void lda_x(CpuContext *c, uint16_t a) {
  if (c->flag_x) zv_page_cycle(c, a, c->x);
  op_lda(c, rdm(c, ea_absx(c, a)));
}
inline void lda_y(CpuContext *c, uint16_t a) {
  if (c->flag_x) zv_page_cycle(c, a, c->y);
  op_lda(c, rdm(c, ea_absy(c, a)));
}
inline void lda_long_x(CpuContext *c, uint32_t a) { op_lda(c, rdm(c, ea_longx(c, a))); }
inline void lda_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  op_lda(c, dpm(c, off));
}
// LDA [dp],Y.
inline void lda_dp_long_y(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  op_lda(c, rdm(c, ea_dp_long_y(c, off)));
}
// STA / STZ abs, abs,X, dp.
inline void sta(CpuContext *c, uint16_t a) { wrm(c, ea_abs(c, a), c->a); }
inline void sta_x(CpuContext *c, uint16_t a) { wrm(c, ea_absx(c, a), c->a); }
inline void sta_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  dpmw(c, off, c->a);
}
inline void stz(CpuContext *c, uint16_t a) { wrm(c, ea_abs(c, a), 0); }
inline void stz_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  dpmw(c, off, 0);
}
// ADC / CMP / AND of a direct-page cell or an absolute cell.
inline void adc_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  op_adc(c, dpm(c, off));
}
inline void adc(CpuContext *c, uint16_t a) { op_adc(c, rdm(c, ea_abs(c, a))); }
inline void adc_long_x(CpuContext *c, uint32_t a) { op_adc(c, rdm(c, ea_longx(c, a))); }
inline void cmp_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  op_cmp(c, dpm(c, off));
}
inline void and_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  op_and(c, dpm(c, off));
}
// TSB dp / TSB abs: the accumulator's bits set in the cell.
inline void tsb_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  dpmw(c, off, op_tsb(c, dpm(c, off)));
}
inline void tsb(CpuContext *c, uint16_t a) { wrm(c, ea_abs(c, a), op_tsb(c, rdm(c, ea_abs(c, a)))); }
// LDX / LDY / STX at the index width.
inline void ldx(CpuContext *c, uint16_t a) { op_ldx(c, rdx(c, ea_abs(c, a))); }
inline void ldx_y(CpuContext *c, uint16_t a) {
  if (c->flag_x) zv_page_cycle(c, a, c->y);
  op_ldx(c, rdx(c, ea_absy(c, a)));
}
inline void ldx_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  op_ldx(c, dpx(c, off));
}
inline void ldy_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  op_ldy(c, dpx(c, off));
}
inline void stx(CpuContext *c, uint16_t a) { wrx(c, ea_abs(c, a), c->x); }

// MVN dst,src as a block move without a yield inside (for moves whose ROM address is not
// known): A + 1 bytes from src:X to dst:Y, X and Y stepping up at the index width, A ending
// at $FFFF, DB := dst. The first byte belongs to the block's charge; each further one costs 7
// cycles.
inline void mvn_no_yield(CpuContext *c, uint8_t dst, uint8_t src) {
  c->db = dst;
  uint16_t mask = (c->flag_x & 1) ? 0x00FF : 0xFFFF;
  for (;;) {
    cpu_write8(c, dst, c->y, cpu_read8(c, src, c->x));
    c->x = (uint16_t)((c->x + 1) & mask);
    c->y = (uint16_t)((c->y + 1) & mask);
    c->a = (uint16_t)(c->a - 1);
    if (c->a == 0xFFFF) return;
    c->cycles += 7;
    c->master_clock += 56;
  }
}

// The base of a figure around the player's vehicle (several instructions):
//   LDA $0C70 / SEC / SBC #$18 / STA $20 / LDA $0C80 / SBC #$20 [/ CLC / ADC dy] / STA $21
// DP $20 := screen X - $18; DP $21 := screen Y - $20 - the borrow of the first subtraction
// (+ dy at DP dy_dp when given). 8-bit accumulator.
enum { kFigureBaseXDp = 0x20, kFigureBaseYDp = 0x21, kPlayerScreenX = 0x0C70, kPlayerScreenY = 0x0C80 };
inline void figure_base(CpuContext *c, int dy_dp) {
  lda(c, kPlayerScreenX);
  op_sec(c);
  op_sbc(c, 0x18);
  sta_dp(c, kFigureBaseXDp);
  lda(c, kPlayerScreenY);
  op_sbc(c, 0x20);
  if (dy_dp >= 0) {
    op_clc(c);
    adc_dp(c, (uint8_t)dy_dp);
  }
  sta_dp(c, kFigureBaseYDp);
}

}  // namespace fx
