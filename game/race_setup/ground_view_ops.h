// Direct-page and indirect accesses shared by the ground view routines (the streaming window,
// the row and column fills and the perspective tables), each with its direct-page extra cycle,
// and the work cells those routines hand to each other.
#pragma once
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace ground_view {

// ground_view_state and the streaming scratch cells (direct page).
enum {
  // (the view angle is kGroundViewAngleDp)
  kGvOriginXDp = 0xA2, kGvOriginYDp = 0xA6, kGvStreamXDp = 0xA8, kGvStreamYDp = 0xAA,
  kGvWindowXDp = 0x20, kGvWindowYDp = 0x22, kGvChangeXDp = 0x24, kGvChangeYDp = 0x26,
  kGvFillXDp = 0x12, kGvFillYDp = 0x14, kGvFillBlockColumnDp = 0x16, kGvFillBlockIndexDp = 0x18,
  kGvFillCountDp = 0x04, kGvFillRowPtrDp = 0x09, kGvFillMetatileDp = 0x0C, kGvFillBlockRowsDp = 0x0E,
  kGvFillColumnPlaceDp = 0x10,
};
// The player's heading step (high byte of slot 0's heading word), read through DB.
enum { kGvPlayerHeadingStep = 0x0BD1 };
// Row pointers of every block (bank $7F).
enum { kGvRowPointers = 0x5000 };

using dp_ops::lda_dp;
using dp_ops::sta_dp;
using dp_ops::adc_dp;
using dp_ops::sbc_dp;
using dp_ops::ora_dp;
using dp_ops::stz_dp;
// LDA (dp),Y in the data bank, with the page-crossing extra of an 8-bit index.
inline void lda_dp_ind_y(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  zv_index_cycle(ctx, dp16(ctx, off), ctx->y);
  op_lda(ctx, rdm(ctx, ea_dp_ind_y(ctx, off)));
}
// LSR A / ASL A n times.
inline void lsr_n(CpuContext *ctx, int n) {
  for (int i = 0; i < n; i++) op_lsr_a(ctx);
}
inline void asl_n(CpuContext *ctx, int n) {
  for (int i = 0; i < n; i++) op_asl_a(ctx);
}

}  // namespace ground_view
