// The ground-map upload ($829B): sends the map row and columns that the ground view streamed
// into ground_row_buffers ($7F:4A00-$4BFF) to the low bytes (the Mode 7 tile-map bytes) of
// VRAM, by DMA channel 0. The first upload service of the V-blank, and called directly by the
// ground view's full build while it fills a whole view. Registers are written through DB.
//
// Cycle charges are the 65816 base cycles of the instructions of each block with the 16-bit
// index extras and the run-time direct-page extra.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// Starts DMA channel 0 (LDA #$01; STA $420B).
static inline void start_channel0(CpuContext *ctx) {
  op_lda(ctx, 0x01);
  abs8w(ctx, 0x420B, (uint8_t)ctx->a);
}

// ---- $829B: ground-map upload ----
// ground_map_upload_request (DP $93): 0 = nothing; 1 = the 256-byte row from $7F:4A00 to the
// VRAM words from DP $94 (step 1); 2 or more = the row, then the two 128-byte columns from
// $7F:4B00 and $7F:4B80 to the words from DP $96 and DP $96 + 1 (step 128, one map row down).
// DP $93 ends at 0; any register widths on entry, the caller's P restored; RTL.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult ground_map_upload(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00829B, 0));
  // [$829B] PHP (3) SEP #$20 (3) REP #$10 (3) LDA $93 (3) BEQ (2) = 14
  ZV_CHARGE(14);
  zv_dp_cycle(ctx);
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  op_lda(ctx, dp8(ctx, kGroundMapRequestDp));
  OP_BRANCH(ctx->flag_z, done);
  // est. [$82A4] LDX #$1800 (3) STX $4300 (5) LDA #$7F (2) STA $4304 (4) STZ $2115 (4) LDX $94 (4)
  //         STX $2116 (5) LDX #$4A00 (3) STX $4302 (5) LDX #$0100 (3) STX $4305 (5)
  //         LDA #$01 (2) STA $420B (4) DEC $93 (5) BEQ (2) = 56
  ZV_CHARGE(56);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_ldx(ctx, 0x1800);
  abs16w(ctx, 0x4300, ctx->x);
  op_lda(ctx, 0x7F);
  abs8w(ctx, 0x4304, (uint8_t)ctx->a);
  abs8w(ctx, 0x2115, 0x00);
  op_ldx(ctx, dp16(ctx, kGroundRowVramDp));
  abs16w(ctx, 0x2116, ctx->x);
  op_ldx(ctx, kGroundRowBuffer);
  abs16w(ctx, 0x4302, ctx->x);
  op_ldx(ctx, 0x0100);
  abs16w(ctx, 0x4305, ctx->x);
  start_channel0(ctx);
  {
    uint8_t n = (uint8_t)(dp8(ctx, kGroundMapRequestDp) - 1);
    dp8w(ctx, kGroundMapRequestDp, n);
    op_nz8(ctx, n);
  }
  OP_BRANCH(ctx->flag_z, done);
  // est. [$82CC] LDA #$03 (2) STA $2115 (4) LDX $96 (4) STX $2116 (5) LDX #$4B00 (3) STX $4302 (5)
  //         LDX #$0080 (3) STX $4305 (5) LDA #$01 (2) STA $420B (4) LDX $96 (4) INX (2)
  //         STX $2116 (5) LDX #$4B80 (3) STX $4302 (5) LDX #$0080 (3) STX $4305 (5)
  //         LDA #$01 (2) STA $420B (4) = 70
  ZV_CHARGE(70);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_lda(ctx, 0x03);
  abs8w(ctx, 0x2115, (uint8_t)ctx->a);
  op_ldx(ctx, dp16(ctx, kGroundColumnVramDp));
  abs16w(ctx, 0x2116, ctx->x);
  op_ldx(ctx, kGroundColumnBuffer);
  abs16w(ctx, 0x4302, ctx->x);
  op_ldx(ctx, 0x0080);
  abs16w(ctx, 0x4305, ctx->x);
  start_channel0(ctx);
  op_ldx(ctx, dp16(ctx, kGroundColumnVramDp));
  op_inx(ctx);
  abs16w(ctx, 0x2116, ctx->x);
  op_ldx(ctx, kGroundColumnBuffer2);
  abs16w(ctx, 0x4302, ctx->x);
  op_ldx(ctx, 0x0080);
  abs16w(ctx, 0x4305, ctx->x);
  start_channel0(ctx);

done:
  // est. [$82FE] STZ $93 (3) PLP (4) RTL (6) = 13
  ZV_BLOCK_WATCH(13);
  zv_dp_cycle(ctx);
  dp8w(ctx, kGroundMapRequestDp, 0x00);
  op_plp(ctx);
  ZV_RTL(0x008301);
}
ZevazeResult bank_00_829B_M0X1(CpuContext *ctx) { return ground_map_upload(ctx, __func__); }
ZevazeResult bank_00_829B_M1X0(CpuContext *ctx) { return ground_map_upload(ctx, __func__); }
ZevazeResult bank_00_829B_M1X1(CpuContext *ctx) { return ground_map_upload(ctx, __func__); }
