// Instruction-sized helpers shared by the course-progress routines: accumulator and index
// loads and stores through the data bank with the run-time cycle extras of their addressing
// modes (direct page off a page boundary, an indexed read crossing a page with 8-bit index
// registers). Each helper is one 65816 instruction at the current widths.
#pragma once
#include "game/cpu_ops.h"

namespace progress {

// LDA abs / abs,X / abs,Y and LDA dp.
inline void lda(CpuContext *c, uint16_t a) { op_lda(c, rdm(c, ea_abs(c, a))); }
inline void lda_x(CpuContext *c, uint16_t a) {
  zv_index_cycle(c, a, c->x);
  op_lda(c, rdm(c, ea_absx(c, a)));
}
inline void lda_y(CpuContext *c, uint16_t a) {
  zv_index_cycle(c, a, c->y);
  op_lda(c, rdm(c, ea_absy(c, a)));
}
using dp_ops::lda_dp;
// STA / STZ abs, abs,X, abs,Y, dp.
inline void sta(CpuContext *c, uint16_t a) { wrm(c, ea_abs(c, a), c->a); }
inline void sta_x(CpuContext *c, uint16_t a) { wrm(c, ea_absx(c, a), c->a); }
inline void sta_y(CpuContext *c, uint16_t a) { wrm(c, ea_absy(c, a), c->a); }
using dp_ops::sta_dp;
inline void stz(CpuContext *c, uint16_t a) { wrm(c, ea_abs(c, a), 0); }
inline void stz_x(CpuContext *c, uint16_t a) { wrm(c, ea_absx(c, a), 0); }
using dp_ops::stz_dp;
// CMP abs / abs,X / dp.
inline void cmp(CpuContext *c, uint16_t a) { op_cmp(c, rdm(c, ea_abs(c, a))); }
inline void cmp_x(CpuContext *c, uint16_t a) {
  zv_index_cycle(c, a, c->x);
  op_cmp(c, rdm(c, ea_absx(c, a)));
}
using dp_ops::cmp_dp;
// LDX / LDY / STX / CPX at the index width.
inline void ldx(CpuContext *c, uint16_t a) { op_ldx(c, rdx(c, ea_abs(c, a))); }
inline void ldy(CpuContext *c, uint16_t a) { op_ldy(c, rdx(c, ea_abs(c, a))); }
using dp_ops::ldx_dp;
inline void stx(CpuContext *c, uint16_t a) { wrx(c, ea_abs(c, a), c->x); }
inline void stx_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  dpxw(c, off, c->x);
}
inline void cpx(CpuContext *c, uint16_t a) { op_cpx(c, rdx(c, ea_abs(c, a))); }
// INC / DEC abs,X at the accumulator width.
inline void inc_x(CpuContext *c, uint16_t a) { wrm(c, ea_absx(c, a), op_inc(c, rdm(c, ea_absx(c, a)))); }
inline void dec_x(CpuContext *c, uint16_t a) { wrm(c, ea_absx(c, a), op_dec(c, rdm(c, ea_absx(c, a)))); }

}  // namespace progress
