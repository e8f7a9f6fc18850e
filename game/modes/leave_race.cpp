// Three one-screen mode handlers: leave-race ($00:8FA8), confirm-wait ($00:8FDA) and the
// sprite-text set-up ($00:9002). 8-bit registers, D = 0, DB = $00. Cycle sums are those of
// the instructions in the block comments.
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// ---- $8FA8: leave-race handler ----
// Sound command bytes cleared (DP $46 only in bits 0-6, and not in attract mode), the raster
// split's fixed colour black (or the place colour when race_status bit 3 is set), energy
// colour 0, plain OAM upload, sprites reset; game_mode 3 with sub-mode menu_cursor - 1.
ZevazeResult bank_00_8FA8_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008FA8);
  // [$8FA8] LDA $5B (3) BNE (2) = 5
  ZV_CHARGE(5);
  op_lda(ctx, dp8(ctx, kAttractModeDp));
  OP_BRANCH(!ctx->flag_z, clear);
  // est. [$8FAC] LDA #$7F (2) TRB $46 (5) = 7
  ZV_CHARGE(7);
  op_lda(ctx, 0x7F);
  dp8w(ctx, 0x46, (uint8_t)op_trb(ctx, dp8(ctx, 0x46)));
clear:
  // est. [$8FB0] STZ $47 $48 $49 $45 (12) LDA #$E0 (2) STA $0E2F (4) LDA $C3 (3) AND #$08 (2)
  //         BEQ (2) = 25
  ZV_BLOCK_WATCH(25);
  dp8w(ctx, 0x47, 0);
  dp8w(ctx, 0x48, 0);
  dp8w(ctx, 0x49, 0);
  dp8w(ctx, 0x45, 0);
  op_lda(ctx, 0xE0);
  abs8w(ctx, 0x0E2F, 0xE0);
  op_lda(ctx, dp8(ctx, kRaceStatusDp));
  op_and(ctx, 0x08);
  OP_BRANCH(ctx->flag_z, reset);
  ZV_CHARGE(6);  // est. [$8FC3] JSR (6)
  ZV_JSR_WATCH(0x008FC3, 0x00B0B6, bank_00_B0B6);
reset:
  // est. [$8FC6] STZ $0E23 (4) STZ $50 (3) JSR (6) = 13
  ZV_BLOCK_WATCH(13);
  abs8w(ctx, 0x0E23, 0);
  dp8w(ctx, kOamUploadModeDp, 0);
  ZV_JSR_WATCH(0x008FCB, 0x0086A9, bank_00_86A9);
  // est. [$8FCE] LDA $5A (3) DEC A (2) STA $55 (3) LDA #$03 (2) STA $54 (3) STZ $56 (3)
  //         RTS (6) = 22
  ZV_CHARGE(22);
  op_lda(ctx, dp8(ctx, kMenuCursorDp));
  op_dec_a(ctx);
  dp8w(ctx, kGameSubmodeDp, (uint8_t)ctx->a);
  op_lda(ctx, 0x03);
  dp8w(ctx, kGameModeDp, 0x03);
  dp8w(ctx, kGameStepDp, 0x00);
  ZV_RTS(0x008FD9);
}

// ---- $8FDA: confirm-wait handler ----
// On A, B or Start: menu_cursor := 2 x race_type + 1, sub-mode 4 (with a fade out while a
// Mode 7 view is on); the scene is drawn unless race_status bit 7 is set.
ZevazeResult bank_00_8FDA_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008FDA);
  ZV_CHARGE(6);  // [$8FDA] JSR (6)
  ZV_JSR(0x008FDA, 0x00CE56, bank_00_CE56);
  ZV_CHARGE(2);  // est. [$8FDD] BCC (2)
  OP_BRANCH(!ctx->flag_c, draw);
  // est. [$8FDF] LDA $58 (3) ASL (2) INC A (2) STA $5A (3) LDA #$04 (2) STA $55 (3) STZ $56 (3)
  //         LDA $81 (3) BEQ (2) = 23
  ZV_CHARGE(23);
  op_lda(ctx, dp8(ctx, kRaceTypeDp));
  op_asl_a(ctx);
  op_inc_a(ctx);
  dp8w(ctx, kMenuCursorDp, (uint8_t)ctx->a);
  op_lda(ctx, 0x04);
  dp8w(ctx, kGameSubmodeDp, 0x04);
  dp8w(ctx, kGameStepDp, 0x00);
  op_lda(ctx, dp8(ctx, kMode7ViewFlagDp));
  OP_BRANCH(ctx->flag_z, draw);
  // est. [$8FEF] LDA #$02 (2) STA $60 (3) LDA #$80 (2) TSB $46 (5) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0x02);
  dp8w(ctx, kFadeRequestDp, 0x02);
  op_lda(ctx, 0x80);
  dp8w(ctx, 0x46, (uint8_t)op_tsb(ctx, dp8(ctx, 0x46)));
draw:
  // est. [$8FF7] LDA $C3 (3) BMI (2) = 5
  ZV_BLOCK_WATCH(5);
  op_lda(ctx, dp8(ctx, kRaceStatusDp));
  OP_BRANCH(ctx->flag_n, done);
  ZV_CHARGE(6);  // est. [$8FFB] JSR (6)
  ZV_JSR_WATCH(0x008FFB, 0x00EB52, bank_00_EB52);
  // [$8FFE] JSR $C152 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008FFE, 0x00C152, bank_00_C152);
done:
  ZV_BLOCK_WATCH(6);  // est. [$9001] RTS (6)
  ZV_RTS(0x009001);
}

// ---- $9002: sprite-text set-up ----
// Sprites only on the main screen, the sprite string at $00:9025 drawn into a fresh sprite
// buffer, marker sprites and the counter tile; sub-mode 6, fade in.
ZevazeResult bank_00_9002_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009002);
  ZV_CHARGE(12);  // [$9002] LDA #$10 (2) STA $212C (4) JSR (6) = 12
  op_lda(ctx, 0x10);
  abs8w(ctx, 0x212C, 0x10);
  ZV_JSR_WATCH(0x009007, 0x0086A9, bank_00_86A9);
  ZV_CHARGE(12);  // est. [$900A] REP #$20 (3) LDA #$9025 (3) JSR (6) = 12
  op_rep(ctx, 0x20);
  op_lda(ctx, 0x9025);
  ZV_JSR_WATCH(0x00900F, 0x00D107, bank_00_D107);
  // [$9012] JSR $B164 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009012, 0x00B164, bank_00_B164);
  // [$9015] JSR $B0C8 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009015, 0x00B0C8, bank_00_B0C8);
  // est. [$9018] SEP #$20 (3) LDA #$06 (2) STA $55 (3) STZ $56 (3) LDA #$01 (2) STA $60 (3)
  //         RTS (6) = 22
  ZV_CHARGE(22);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x06);
  dp8w(ctx, kGameSubmodeDp, 0x06);
  dp8w(ctx, kGameStepDp, 0x00);
  op_lda(ctx, 0x01);
  dp8w(ctx, kFadeRequestDp, 0x01);
  ZV_RTS(0x009024);
}
