// Small shared routines of bank $00: the sprite-buffer reset, DMA from a 7-byte parameter
// block and the RTL stub that the bank-$03 long-call veneers push. Every instruction of these
// routines is known, so each block is charged its exact sum (base cycles, 16-bit extras, the
// call or return that ends it; a taken branch adds 1 through OP_BRANCH). In ROM address order:
// $86A9, $86DF, $86FB.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/cpu_ops.h"
#include "game/routines.h"

// ---- $86A9: OAM buffer reset ----
// Puts all 128 sprites of oam_buffer at X $180 (off screen, large) by two overlapping block
// moves and resets oam_write_cursor (DP $4B-$4E := 0, 0, 3). Caller's P restored; DB = $00.
// D = 0 by the callers' convention (no direct-page extra).
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult oam_buffer_reset(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0086A9, 0));
  // One block (the block moves repeat themselves; each byte after the first costs 7 more):
  // est. [$86A9] PHP (3) REP #$30 (3) LDA #$8080 (3) STA $0200 (5) STZ $0202 (5) LDA #$01FB (3)
  //         LDX #$0200 (3) LDY #$0204 (3) MVN $00,$00 (7) = 35
  // est. [$86C1] LDA #$FFFF (3) STA $0400 (5) LDA #$001D (3) LDX #$0400 (3) LDY #$0402 (3)
  //         MVN $00,$00 (7) = 24
  // est. [$86D3] STZ $4B (4) SEP #$20 (3) STZ $4D (3) LDA #$03 (2) STA $4E (3) PLP (4) RTS (6) = 25
  ZV_CHARGE(84);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_lda(ctx, 0x8080);
  abs16w(ctx, 0x0200, ctx->a);
  abs16w(ctx, 0x0202, 0x0000);
  op_lda(ctx, 0x01FB);
  op_ldx(ctx, 0x0200);
  op_ldy(ctx, 0x0204);
  ZV_MVN_WATCH(0x0086BE, 0x00, 0x00);
  op_lda(ctx, 0xFFFF);
  abs16w(ctx, 0x0400, ctx->a);
  op_lda(ctx, 0x001D);
  op_ldx(ctx, 0x0400);
  op_ldy(ctx, 0x0402);
  ZV_MVN_WATCH(0x0086D0, 0x00, 0x00);
  dp16w(ctx, 0x4B, 0x0000);
  op_sep(ctx, 0x20);
  dp8w(ctx, 0x4D, 0x00);
  op_lda(ctx, 0x03);
  dp8w(ctx, 0x4E, (uint8_t)ctx->a);
  op_plp(ctx);
  ZV_RTS(0x0086DE);
}
ZevazeResult bank_00_86A9_M0X0(CpuContext *ctx) { return oam_buffer_reset(ctx, __func__); }
ZevazeResult bank_00_86A9_M0X1(CpuContext *ctx) { return oam_buffer_reset(ctx, __func__); }
ZevazeResult bank_00_86A9_M1X1(CpuContext *ctx) { return oam_buffer_reset(ctx, __func__); }

// ---- $86DF: DMA from a parameter block ----
// A (all 16 bits) = address of a 7-byte block in the data bank {DMAP0, BBAD0, A1T0, A1B0,
// DAS0}; copies it to $4300-$4306 from the last byte down, starts channel 0 and keeps the
// address in dma_block_ptr (DP $FE). Caller's P and Y restored.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult dma_from_block(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0086DF, 0));
  // [$86DF] PHP (3) REP #$30 (3) PHY (4) STA $FE (4) SEP #$30 (3) LDY #$06 (2) = 19
  ZV_CHARGE(19);
  zv_dp_cycle(ctx);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_phy(ctx);
  dp16w(ctx, 0xFE, ctx->a);
  op_sep(ctx, 0x30);
  op_ldy(ctx, 0x06);
copy:
  // est. [$86E9] LDA ($FE),Y (5) STA $4300,Y (5) DEY (2) BPL (2) = 14
  ZV_BLOCK_WATCH(14);
  zv_dp_cycle(ctx);
  {
    uint16_t ptr = dp16(ctx, 0xFE);
    zv_index_cycle(ctx, ptr, ctx->y);
    uint32_t ea = a24_add(a24(ctx->db, ptr), ctx->y);
    op_lda(ctx, rd8(ctx, ea));
  }
  abs8w(ctx, (uint16_t)(0x4300 + ctx->y), (uint8_t)ctx->a);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_n, copy);
  // est. [$86F1] LDA #$01 (2) STA $420B (4) REP #$10 (3) PLY (5) PLP (4) RTS (6) = 24
  ZV_CHARGE(24);
  op_lda(ctx, 0x01);
  abs8w(ctx, 0x420B, (uint8_t)ctx->a);
  op_rep(ctx, 0x10);
  op_ply(ctx);
  op_plp(ctx);
  ZV_RTS(0x0086FA);
}
ZevazeResult bank_00_86DF_M0X0(CpuContext *ctx) { return dma_from_block(ctx, __func__); }
ZevazeResult bank_00_86DF_M0X1(CpuContext *ctx) { return dma_from_block(ctx, __func__); }
ZevazeResult bank_00_86DF_M1X1(CpuContext *ctx) { return dma_from_block(ctx, __func__); }

// ---- $86FB: RTL stub ----
// One instruction without effect, then RTL at $86FC: the veneers' return into bank $03.
ZevazeResult bank_00_86FB_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x0086FB);
  ZV_CHARGE(8);  // [$86FB] NOP (2) RTL (6) = 8
  ZV_RTL(0x0086FC);
}
