// Register-level accesses shared by the battery-RAM and records routines: direct-page cells
// (with the extra cycle of a direct page off a page boundary, although these routines run
// with D = 0) and the long-indexed accesses of the battery RAM and its working copy, at the
// current register widths.
#pragma once
#include "game/cells.h"
#include "game/cpu_ops.h"

static inline void rec_lda_dp(CpuContext *c, uint8_t off) { dp_ops::lda_dp(c, off); }
static inline void rec_sta_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  dpmw(c, off, am(c));
}
static inline void rec_stz_dp(CpuContext *c, uint8_t off) { dp_ops::stz_dp(c, off); }
static inline void rec_cmp_dp(CpuContext *c, uint8_t off) { dp_ops::cmp_dp(c, off); }
static inline void rec_adc_dp(CpuContext *c, uint8_t off) { dp_ops::adc_dp(c, off); }
static inline void rec_ora_dp(CpuContext *c, uint8_t off) { dp_ops::ora_dp(c, off); }
static inline void rec_inc_dp(CpuContext *c, uint8_t off) { dp_ops::inc_dp(c, off); }
static inline void rec_ldx_dp(CpuContext *c, uint8_t off) { dp_ops::ldx_dp(c, off); }
static inline void rec_stx_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  dpxw(c, off, c->x);
}
static inline void rec_cpx_dp(CpuContext *c, uint8_t off) {
  zv_dp_cycle(c);
  op_cpx(c, dpx(c, off));
}
// long,X: the operand at base + X (24-bit sum), at the accumulator's width.
static inline uint16_t rec_long_x(CpuContext *c, uint32_t base) { return rdm(c, ea_longx(c, base)); }
static inline void rec_long_x_w(CpuContext *c, uint32_t base, uint16_t v) { wrm(c, ea_longx(c, base), v); }
// abs,Y in the data bank, at the accumulator's width.
static inline uint16_t rec_abs_y(CpuContext *c, uint16_t base) { return rdm(c, ea_absy(c, base)); }
static inline void rec_abs_y_w(CpuContext *c, uint16_t base, uint16_t v) { wrm(c, ea_absy(c, base), v); }
// abs,X in the data bank, at the accumulator's width.
static inline uint16_t rec_abs_x(CpuContext *c, uint16_t base) { return rdm(c, ea_absx(c, base)); }
static inline void rec_abs_x_w(CpuContext *c, uint16_t base, uint16_t v) { wrm(c, ea_absx(c, base), v); }
