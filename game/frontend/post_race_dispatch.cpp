// The post-race mode handler and its sub-mode step machines. The interpreted main loop calls
// $CA5C once per frame; it jumps through the sub-mode table to one entry, which either jumps
// through its own step table (sub-modes 0-3) or does one step itself (4-6). Every table jump
// is a tail jump, so the step that it reaches returns straight to the main loop: one call, one
// step. An index past a table hands the ROM word found there to the interpreter.
//
// All routines run with 8-bit registers, D = 0 and DB = $00. Cycle charges are the 65816 base
// cycles of each block's instructions with the run-time direct-page extra; $CB6C's blocks are
// worked out from its steps, so they are estimates and its block heads check the watchdog only.
// $CA71 is known only by its JSL and its RTS at $CA79: the charge of the bytes between is an
// estimate.
// In ROM address order: $CA5C, $CA71, $CA7A, $CA9D, $CB6C, $CB8E, $CBBE, $CBD1.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

// LDA dp ; ASL A ; TAX: the doubled mode byte (bit 7 shifted out) in X.
inline void doubled_index(CpuContext *ctx, uint8_t dp) {
  op_lda(ctx, dp8(ctx, dp));
  op_asl_a(ctx);
  op_tax(ctx);
}

}  // namespace

// ---- $CA5C: post-race handler, sub-mode dispatch ----
// JMP ($CA63,X) on 2 x game_submode to the seven sub-mode entries.
ZevazeResult bank_00_CA5C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CA5C);
  // [$CA5C] LDA $55 (3) ASL A (2) TAX (2) JMP ($CA63,X) (6) = 13
  ZV_CHARGE(13);
  zv_dp_cycle(ctx);
  doubled_index(ctx, kGameSubmodeDp);
  switch (ctx->x) {
    case 0: ZV_JMP(0x00CA60, 0x00CA9D, bank_00_CA9D);
    case 2: ZV_JMP(0x00CA60, 0x00CB8E, bank_00_CB8E);
    case 4: ZV_JMP(0x00CA60, 0x00CBBE, bank_00_CBBE);
    case 6: ZV_JMP(0x00CA60, 0x00CBD1, bank_00_CBD1);
    case 8: ZV_JMP(0x00CA60, 0x00CB6C, bank_00_CB6C);
    case 10: ZV_JMP(0x00CA60, 0x00CA7A, bank_00_CA7A);
    case 12: ZV_JMP(0x00CA60, 0x00CA71, bank_00_CA71);
    default: break;
  }
  ZV_JMP_COMPUTED(0x00CA60, a24(0x00, rd16(ctx, a24(0x00, (uint16_t)(0xCA63 + ctx->x)))));
}

// ---- $CA71: sub-mode 6, results and records screens ----
// One step of the bank-$03 results and records dispatcher per call.
ZevazeResult bank_00_CA71_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CA71);
  // [$CA71] JSL $039B92 (8) = 8
  ZV_CHARGE(8);
  ZV_JSL(0x00CA71, 0x039B92, bank_03_9B92);
  // The rest of the routine up to its RTS:
  // est. [$CA75] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00CA79);
}

// ---- $CA7A: sub-mode 5, leave the post-race handler ----
// Turns the race screen's display modes off and sets game_mode and game_submode from the ROM
// tables $CA93/$CA98 by the exit index in game_step; game_step := 0.
ZevazeResult bank_00_CA7A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CA7A);
  // [$CA7A] STZ $5C (3) STZ $81 (3) STZ $5F (3) STZ $6B (3) STZ $98 (3) LDX $56 (3)
  //         LDA $CA93,X (4) STA $54 (3) LDA $CA98,X (4) STA $55 (3) STZ $56 (3) RTS (6) = 41
  ZV_CHARGE(41);
  for (int i = 0; i < 9; i++) zv_dp_cycle(ctx);
  dp8w(ctx, kScreenLayoutDp, 0);
  dp8w(ctx, kMode7ViewFlagDp, 0);
  dp8w(ctx, kStatusLayerModeDp, 0);
  dp8w(ctx, kWindowModeDp, 0);
  dp8w(ctx, kPaletteUploadRequestDp, 0);
  op_ldx(ctx, dp8(ctx, kGameStepDp));
  zv_index_cycle(ctx, 0xCA93, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, 0xCA93)));
  dp8w(ctx, kGameModeDp, (uint8_t)ctx->a);
  zv_index_cycle(ctx, 0xCA98, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, 0xCA98)));
  dp8w(ctx, kGameSubmodeDp, (uint8_t)ctx->a);
  dp8w(ctx, kGameStepDp, 0);
  ZV_RTS(0x00CA92);
}

// ---- $CA9D: sub-mode 0, result and two-entry choice ----
ZevazeResult bank_00_CA9D_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CA9D);
  // [$CA9D] LDA $56 (3) ASL A (2) TAX (2) JMP ($CAA4,X) (6) = 13
  ZV_CHARGE(13);
  zv_dp_cycle(ctx);
  doubled_index(ctx, kGameStepDp);
  switch (ctx->x) {
    case 0: ZV_JMP(0x00CAA1, 0x00D0AA, bank_00_D0AA);
    case 2: ZV_JMP(0x00CAA1, 0x00CBEA, bank_00_CBEA);
    case 4: ZV_JMP(0x00CAA1, 0x00CC41, bank_00_CC41);
    case 6: ZV_JMP(0x00CAA1, 0x00CD81, bank_00_CD81);
    case 8: ZV_JMP(0x00CAA1, 0x00CAB0, bank_00_CAB0);
    case 10: ZV_JMP(0x00CAA1, 0x00CB16, bank_00_CB16);
    default: break;
  }
  ZV_JMP_COMPUTED(0x00CAA1, a24(0x00, rd16(ctx, a24(0x00, (uint16_t)(0xCAA4 + ctx->x)))));
}

// ---- $CB6C: sub-mode 4, one-step exit ----
// Leaves through exit 1 (fade out) when no demo stream is chosen; otherwise lowers demo_mode
// and leaves through exit 4, fading out only when the screen is not blanked already.
ZevazeResult bank_00_CB6C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CB6C);
  // est. [$CB6C] LDA $0F50 (4) BNE (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, abs8(ctx, kDemoSelector));
  OP_BRANCH(!ctx->flag_z, demo);
  // est. [$CB71] LDA #$02 (2) STA $60 (3) LDA #$01 (2) BRA (3) = 10
  ZV_CHARGE(10);
  zv_dp_cycle(ctx);
  op_lda(ctx, 0x02);
  dp8w(ctx, kFadeRequestDp, 0x02);
  op_lda(ctx, 0x01);
  goto store;

demo:
  // est. [$CB79] DEC $5B (5) LDA $5D (3) BMI (2) = 10
  ZV_BLOCK_WATCH(10);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  {
    uint8_t v = (uint8_t)(dp8(ctx, kDemoModeDp) - 1);
    dp8w(ctx, kDemoModeDp, v);
    op_nz8(ctx, v);
  }
  op_lda(ctx, dp8(ctx, kInidispShadowDp));
  OP_BRANCH(ctx->flag_n, demo_step);
  // est. [$CB7F] LDA #$02 (2) STA $60 (3) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_lda(ctx, 0x02);
  dp8w(ctx, kFadeRequestDp, 0x02);

demo_step:
  // est. [$CB83] LDA #$04 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_lda(ctx, 0x04);

store:
  // est. [$CB85] STA $56 (3) LDA #$05 (2) STA $55 (3) RTS (6) = 14
  ZV_BLOCK_WATCH(14);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  dp8w(ctx, kGameStepDp, (uint8_t)ctx->a);
  op_lda(ctx, 0x05);
  dp8w(ctx, kGameSubmodeDp, 0x05);
  ZV_RTS(0x00CB8B);
}

// ---- $CB8E: sub-mode 1, result with records entry, then the next course ----
ZevazeResult bank_00_CB8E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CB8E);
  // [$CB8E] LDA $56 (3) ASL A (2) TAX (2) JMP ($CB95,X) (6) = 13
  ZV_CHARGE(13);
  zv_dp_cycle(ctx);
  doubled_index(ctx, kGameStepDp);
  switch (ctx->x) {
    case 0: ZV_JMP(0x00CB92, 0x00D0AA, bank_00_D0AA);
    case 2: ZV_JMP(0x00CB92, 0x00CBEA, bank_00_CBEA);
    case 4: ZV_JMP(0x00CB92, 0x00CC41, bank_00_CC41);
    case 6: ZV_JMP(0x00CB92, 0x00CD81, bank_00_CD81);
    case 8: ZV_JMP(0x00CB92, 0x00CB9F, bank_00_CB9F);
    default: break;
  }
  ZV_JMP_COMPUTED(0x00CB92, a24(0x00, rd16(ctx, a24(0x00, (uint16_t)(0xCB95 + ctx->x)))));
}

// ---- $CBBE: sub-mode 2, result and four-entry choice ----
ZevazeResult bank_00_CBBE_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CBBE);
  // [$CBBE] LDA $56 (3) ASL A (2) TAX (2) JMP ($CBC5,X) (6) = 13
  ZV_CHARGE(13);
  zv_dp_cycle(ctx);
  doubled_index(ctx, kGameStepDp);
  switch (ctx->x) {
    case 0: ZV_JMP(0x00CBC2, 0x00D0AA, bank_00_D0AA);
    case 2: ZV_JMP(0x00CBC2, 0x00CBEA, bank_00_CBEA);
    case 4: ZV_JMP(0x00CBC2, 0x00CC41, bank_00_CC41);
    case 6: ZV_JMP(0x00CBC2, 0x00CD81, bank_00_CD81);
    case 8: ZV_JMP(0x00CBC2, 0x00CFF0, bank_00_CFF0);
    case 10: ZV_JMP(0x00CBC2, 0x00D05B, bank_00_D05B);
    default: break;
  }
  ZV_JMP_COMPUTED(0x00CBC2, a24(0x00, rd16(ctx, a24(0x00, (uint16_t)(0xCBC5 + ctx->x)))));
}

// ---- $CBD1: sub-mode 3, result with records entry, records page, four-entry choice ----
ZevazeResult bank_00_CBD1_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CBD1);
  // [$CBD1] LDA $56 (3) ASL A (2) TAX (2) JMP ($CBD8,X) (6) = 13
  ZV_CHARGE(13);
  zv_dp_cycle(ctx);
  doubled_index(ctx, kGameStepDp);
  switch (ctx->x) {
    case 0: ZV_JMP(0x00CBD5, 0x00D0AA, bank_00_D0AA);
    case 2: ZV_JMP(0x00CBD5, 0x00CBEA, bank_00_CBEA);
    case 4: ZV_JMP(0x00CBD5, 0x00CC41, bank_00_CC41);
    case 6: ZV_JMP(0x00CBD5, 0x00CD81, bank_00_CD81);
    case 8: ZV_JMP(0x00CBD5, 0x00CE67, bank_00_CE67);
    case 10: ZV_JMP(0x00CBD5, 0x00CECD, bank_00_CECD);
    case 12: ZV_JMP(0x00CBD5, 0x00CEFF, bank_00_CEFF);
    case 14: ZV_JMP(0x00CBD5, 0x00CFF0, bank_00_CFF0);
    case 16: ZV_JMP(0x00CBD5, 0x00D05B, bank_00_D05B);
    default: break;
  }
  ZV_JMP_COMPUTED(0x00CBD5, a24(0x00, rd16(ctx, a24(0x00, (uint16_t)(0xCBD8 + ctx->x)))));
}
