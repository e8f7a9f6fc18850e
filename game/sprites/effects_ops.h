// Instruction-sized helpers of the effect, warning, attached-sprite, lap-line, pause and
// caption routines, beside the shared status ops (game/sprites/status_ops.h: the block move,
// the plain loads and stores): long and indirect-long loads, arithmetic and bit operations on
// cells, index loads and stores, and the figure base. Each helper is one 65816 instruction at
// the current widths, with the run-time cycle extras of its addressing mode, unless its
// comment says otherwise.
#pragma once
#include "game/cpu_ops.h"
#include "game/sprites/status_ops.h"

namespace fx {

// LDA long,X.
inline void lda_long_x(CpuContext *c, uint32_t a) { op_lda(c, rdm(c, ea_longx(c, a))); }
// LDA [dp],Y.
inline void lda_dp_long_y(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  op_lda(c, rdm(c, ea_dp_long_y(c, off)));
}
// STZ dp.
using dp_ops::stz_dp;
// ADC / CMP / AND of a direct-page cell or an absolute cell.
using dp_ops::adc_dp;
inline void adc(CpuContext *c, uint16_t a) { op_adc(c, rdm(c, ea_abs(c, a))); }
inline void adc_long_x(CpuContext *c, uint32_t a) { op_adc(c, rdm(c, ea_longx(c, a))); }
using dp_ops::cmp_dp;
using dp_ops::and_dp;
// TSB dp / TSB abs: the accumulator's bits set in the cell.
using dp_ops::tsb_dp;
inline void tsb(CpuContext *c, uint16_t a) { wrm(c, ea_abs(c, a), op_tsb(c, rdm(c, ea_abs(c, a)))); }
// LDX / LDY / STX at the index width.
inline void ldx(CpuContext *c, uint16_t a) { op_ldx(c, rdx(c, ea_abs(c, a))); }
inline void ldx_y(CpuContext *c, uint16_t a) {
  zv_index_cycle(c, a, c->y);
  op_ldx(c, rdx(c, ea_absy(c, a)));
}
using dp_ops::ldx_dp;
using dp_ops::ldy_dp;
inline void stx(CpuContext *c, uint16_t a) { wrx(c, ea_abs(c, a), c->x); }

// The base of a figure around the player's vehicle (several instructions):
//   LDA $0C70 / SEC / SBC #$18 / STA $20 / LDA $0C80 / SBC #$20 [/ CLC / ADC dy] / STA $21
// DP $20 := screen X - $18; DP $21 := screen Y - $20 - the borrow of the first subtraction
// (+ dy at DP dy_dp when given). 8-bit accumulator.
enum { kFigureBaseXDp = 0x20, kFigureBaseYDp = 0x21, kPlayerScreenX = 0x0C70, kPlayerScreenY = 0x0C80 };
inline void figure_base(CpuContext *c, int dy_dp) {
  so_lda(c, kPlayerScreenX);
  op_sec(c);
  op_sbc(c, 0x18);
  so_sta_dp(c, kFigureBaseXDp);
  so_lda(c, kPlayerScreenY);
  op_sbc(c, 0x20);
  if (dy_dp >= 0) {
    op_clc(c);
    adc_dp(c, (uint8_t)dy_dp);
  }
  so_sta_dp(c, kFigureBaseYDp);
}

}  // namespace fx
