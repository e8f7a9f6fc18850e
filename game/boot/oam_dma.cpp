// Small shared routines of bank $00: the sprite-buffer reset, DMA from a 7-byte parameter
// block and the RTL stub that the bank-$03 long-call veneers push. Cycle charges are
// per-block estimates. In ROM address order: $86A9, $86DF, $86FB.
#include "game/cpu_ops.h"
#include "game/routines.h"

// ---- $86A9: OAM buffer reset ----
// Puts all 128 sprites of oam_buffer at X $180 (off screen, large) by two overlapping block
// moves and resets oam_write_cursor (DP $4B-$4E := 0, 0, 3). Caller's P restored; DB = $00.
static ZevazeResult oam_buffer_reset(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0086A9, 0));
  ZV_CHARGE(24);
  op_php(ctx);
  op_rep(ctx, 0x30);
  abs16w(ctx, 0x0200, 0x8080);
  abs16w(ctx, 0x0202, 0x0000);
  ctx->a = 0x01FB;
  ctx->x = 0x0200;
  ctx->y = 0x0204;
  ZV_MVN(0x0086BE, 0x00, 0x00);
  ZV_CHARGE(20);
  op_lda(ctx, 0xFFFF);
  abs16w(ctx, 0x0400, 0xFFFF);
  ctx->a = 0x001D;
  ctx->x = 0x0400;
  ctx->y = 0x0402;
  ZV_MVN(0x0086D0, 0x00, 0x00);
  ZV_CHARGE(24);
  dp16w(ctx, 0x4B, 0x0000);
  op_sep(ctx, 0x20);
  dp8w(ctx, 0x4D, 0x00);
  op_lda(ctx, 0x03);
  dp8w(ctx, 0x4E, 0x03);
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
static ZevazeResult dma_from_block(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0086DF, 0));
  ZV_CHARGE(22);
  op_php(ctx);
  op_rep(ctx, 0x30);
  zv_push16(ctx, ctx->y);
  dp16w(ctx, 0xFE, ctx->a);
  op_sep(ctx, 0x30);
  ctx->y = 6;
  for (;;) {
    ZV_BLOCK(0x0086E9, 14);
    uint32_t ea = ((uint32_t)ctx->db << 16 | dp16(ctx, 0xFE)) + ctx->y;
    op_lda(ctx, cpu_read8(ctx, (uint8_t)(ea >> 16), (uint16_t)ea));
    abs8w(ctx, (uint16_t)(0x4300 + ctx->y), (uint8_t)ctx->a);
    ctx->y = (uint8_t)(ctx->y - 1);
    op_nz8(ctx, (uint8_t)ctx->y);
    if (ctx->flag_n) break;
  }
  ZV_CHARGE(22);
  op_lda(ctx, 0x01);
  abs8w(ctx, 0x420B, 0x01);
  op_rep(ctx, 0x10);
  ctx->y = zv_pull16(ctx);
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
  ZV_CHARGE(2);
  ZV_RTL(0x0086FC);
}
