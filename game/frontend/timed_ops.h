// Loads, stores and steps of the post-race screens' routines with their run-time cycle extras:
// direct page with a non-zero low byte of D, and abs,X crossing a page with an 8-bit index.
#pragma once
#include "game/cpu_ops.h"

namespace post_race_ops {

inline uint8_t ld_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  return dp8(ctx, off);
}
inline void st_dp(CpuContext *ctx, uint8_t off, uint8_t v) {
  zv_dp_cycle(ctx);
  dp8w(ctx, off, v);
}
// INC / DEC dp at the accumulator's width.
inline void inc_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, off);
}
inline void dec_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, off);
}
// LDA abs,X from the data bank, with the page-crossing extra of an 8-bit index.
inline uint16_t ld_absx(CpuContext *ctx, uint16_t base) {
  zv_index_cycle(ctx, base, ctx->x);
  return rdm(ctx, ea_absx(ctx, base));
}

}  // namespace post_race_ops
