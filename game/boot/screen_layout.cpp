// The two V-blank services that turn screen_layout (DP $5C) into the coming frame's picture
// state: the top-of-frame picture mode ($8566) and the raster-interrupt setup ($85BF). Both
// test the layout the same way: 0, exactly 1 (DEC A reaches zero), anything else. The NMI runs
// them on both of its paths, so the layout survives lag frames.
//
// Cycle charges are the 65816 base cycles of the instructions of each block, with the width
// extras of the variant and the run-time direct-page extra. The colour-math tail ($85A1) is
// known by its steps only, so its charge is an estimate (marked "est.").
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// ---- $8566: top-of-frame picture mode ----
// Layout 0 keeps BGMODE and TM and drops HDMA channels 1 and 3; layout 1 sets mode 1 with BG3
// in front, the layers XOR status_layer_mode, its own colour math and black fixed colour, and
// turns channels 1 and 3 on; layouts 2 and up set mode 1, BG1/BG2/sprites, channel 1 on and 3
// off. Layouts 0 and 2 up then take CGADSUB and the fixed colour from their shadows.
ZevazeResult bank_00_8566_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008566);
  // [$8566] LDA $5C (3) BNE (2) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kScreenLayoutDp));
  OP_BRANCH(!ctx->flag_z, not_zero);
  // est. [$856A] LDA #$0A (2) TRB $5E (5) BRA (3) = 10
  ZV_CHARGE(10);
  zv_dp_cycle(ctx);
  op_lda(ctx, 0x0A);
  dp8w(ctx, kHdmaEnableShadowDp, (uint8_t)op_trb(ctx, dp8(ctx, kHdmaEnableShadowDp)));
  goto colour_math;

not_zero:
  // est. [$8570] DEC A (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_dec_a(ctx);
  OP_BRANCH(!ctx->flag_z, split_layout);
  // est. [$8573] LDA #$09 (2) STA $2105 (4) LDA #$13 (2) EOR $5F (3) STA $212C (4) LDA $0E25 (4)
  //         STA $2131 (4) LDA #$E0 (2) STA $2132 (4) LDA #$0A (2) TSB $5E (5) RTS (6) = 42
  ZV_CHARGE(42);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_lda(ctx, 0x09);
  abs8w(ctx, 0x2105, (uint8_t)ctx->a);
  op_lda(ctx, 0x13);
  op_eor(ctx, dp8(ctx, kStatusLayerModeDp));
  abs8w(ctx, 0x212C, (uint8_t)ctx->a);
  op_lda(ctx, abs8(ctx, kCgadsubLayout1));
  abs8w(ctx, 0x2131, (uint8_t)ctx->a);
  op_lda(ctx, 0xE0);
  abs8w(ctx, 0x2132, (uint8_t)ctx->a);
  op_lda(ctx, 0x0A);
  dp8w(ctx, kHdmaEnableShadowDp, (uint8_t)op_tsb(ctx, dp8(ctx, kHdmaEnableShadowDp)));
  ZV_RTS(0x00858E);

split_layout:
  // est. [$858F] LDA #$09 (2) STA $2105 (4) LDA #$13 (2) STA $212C (4) LDA #$02 (2) TSB $5E (5)
  //         LDA #$08 (2) TRB $5E (5) = 26
  ZV_BLOCK_WATCH(26);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_lda(ctx, 0x09);
  abs8w(ctx, 0x2105, (uint8_t)ctx->a);
  op_lda(ctx, 0x13);
  abs8w(ctx, 0x212C, (uint8_t)ctx->a);
  op_lda(ctx, 0x02);
  dp8w(ctx, kHdmaEnableShadowDp, (uint8_t)op_tsb(ctx, dp8(ctx, kHdmaEnableShadowDp)));
  op_lda(ctx, 0x08);
  dp8w(ctx, kHdmaEnableShadowDp, (uint8_t)op_trb(ctx, dp8(ctx, kHdmaEnableShadowDp)));

colour_math:
  // est. [$85A1] LDA $9B (3) STA $2131 (4) 3 x (LDA $0E2n (4) ORA #$nn (2) STA $2132 (4))
  //         RTS (6) = 43
  ZV_BLOCK_WATCH(43);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kCgadsubShadowDp));
  abs8w(ctx, 0x2131, (uint8_t)ctx->a);
  for (int i = 0; i < 3; i++) {
    op_lda(ctx, abs8(ctx, (uint16_t)(kFixedColourRgb + i)));
    op_ora(ctx, (uint16_t)(0x20 << i));
    abs8w(ctx, 0x2132, (uint8_t)ctx->a);
  }
  ZV_RTS(0x0085BE);
}

// ---- $85BF: raster-interrupt setup ----
// Layout 0: NMI and joypad read only, the pointer left alone. Layout 1: the first of the four
// splits at line $12 ($8616). Layouts 2 and up: one split at irq_line ($8691). HTIME is set
// for the record; only VTIME decides the line.
ZevazeResult bank_00_85BF_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0085BF);
  // [$85BF] LDA $5C (3) BNE (2) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kScreenLayoutDp));
  OP_BRANCH(!ctx->flag_z, not_zero);
  // est. [$85C3] LDA #$81 (2) STA $4200 (4) RTS (6) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0x81);
  abs8w(ctx, 0x4200, (uint8_t)ctx->a);
  ZV_RTS(0x0085C8);

not_zero:
  // est. [$85C9] DEC A (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_dec_a(ctx);
  OP_BRANCH(!ctx->flag_z, split_layout);
  // est. [$85CC] REP #$20 (3) LDA #$00B0 (3) STA $4207 (5) LDA #$0012 (3) STA $4209 (5)
  //         LDX #$B1 (2) STX $4200 (4) LDA #$8616 (3) STA $41 (4) SEP #$20 (3) RTS (6) = 41
  ZV_CHARGE(41);
  zv_dp_cycle(ctx);
  op_rep(ctx, 0x20);
  op_lda(ctx, 0x00B0);
  abs16w(ctx, 0x4207, ctx->a);
  op_lda(ctx, 0x0012);
  abs16w(ctx, 0x4209, ctx->a);
  op_ldx(ctx, 0xB1);
  abs8w(ctx, 0x4200, (uint8_t)ctx->x);
  op_lda(ctx, 0x8616);
  dp16w(ctx, kIrqHandlerPtrDp, ctx->a);
  op_sep(ctx, 0x20);
  ZV_RTS(0x0085E6);

split_layout:
  // est. [$85E7] REP #$20 (3) LDA #$00C0 (3) STA $4207 (5) LDA $43 (4) STA $4209 (5) LDX #$B1 (2)
  //         STX $4200 (4) LDA #$8691 (3) STA $41 (4) SEP #$20 (3) RTS (6) = 42
  ZV_BLOCK_WATCH(42);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_rep(ctx, 0x20);
  op_lda(ctx, 0x00C0);
  abs16w(ctx, 0x4207, ctx->a);
  op_lda(ctx, dp16(ctx, kIrqLineDp));
  abs16w(ctx, 0x4209, ctx->a);
  op_ldx(ctx, 0xB1);
  abs8w(ctx, 0x4200, (uint8_t)ctx->x);
  op_lda(ctx, 0x8691);
  dp16w(ctx, kIrqHandlerPtrDp, ctx->a);
  op_sep(ctx, 0x20);
  ZV_RTS(0x008600);
}
