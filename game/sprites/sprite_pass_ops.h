// Loads and stores of the composition routines at the current accumulator width, with the
// direct-page and page-crossing extras they cost: absolute (data bank), absolute indexed,
// direct page and long (a fixed bank, as LDA long,X reads the ROM tables).
#pragma once
#include "game/cpu_ops.h"

namespace sprite_ops {

inline void lda(CpuContext *ctx, uint16_t a) { op_lda(ctx, rdm(ctx, ea_abs(ctx, a))); }
inline void sta(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_abs(ctx, a), ctx->a); }
inline void stz(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_abs(ctx, a), 0); }
inline void lda_x(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->x);
  op_lda(ctx, rdm(ctx, ea_absx(ctx, a)));
}
inline void lda_y(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->y);
  op_lda(ctx, rdm(ctx, ea_absy(ctx, a)));
}
inline void sta_x(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_absx(ctx, a), ctx->a); }
inline void sta_y(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_absy(ctx, a), ctx->a); }
inline void stz_x(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_absx(ctx, a), 0); }
using dp_ops::lda_dp;
using dp_ops::sta_dp;
using dp_ops::stz_dp;
// LDA long,X / long,Y at the accumulator width: bank:addr + index.
inline void lda_long_idx(CpuContext *ctx, uint32_t a, uint16_t index) {
  op_lda(ctx, rdm(ctx, a24_add(a, index)));
}
// ADC / SBC / CMP / AND / ORA with an absolute, absolute-indexed or direct-page operand.
inline uint16_t m_abs(CpuContext *ctx, uint16_t a) { return rdm(ctx, ea_abs(ctx, a)); }
inline uint16_t m_x(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->x);
  return rdm(ctx, ea_absx(ctx, a));
}
inline uint16_t m_y(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->y);
  return rdm(ctx, ea_absy(ctx, a));
}
inline uint16_t m_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  return dpm(ctx, off);
}

}  // namespace sprite_ops
