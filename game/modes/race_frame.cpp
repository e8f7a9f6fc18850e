// The race frame: the sub-mode handler that runs one frame of a race (the demo race included)
// as one fixed list of calls into the race code, then counts the impact countdown down and,
// when an exit choice is pending in menu_cursor, switches to sub-mode 4, step 0. The order of
// the list decides which routine sees which other's results within the frame. Entered with
// 8-bit registers, D = 0 and DB = $00 from the main loop's tables; its tests run at the
// accumulator width its callees leave (they keep the caller's), and it makes the accumulator
// 8-bit only before the exit test.
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// ---- $8D4B: race frame ----
ZevazeResult bank_00_8D4B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008D4B);
  // [$8D4B] LDA $005B (4) BNE (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, abs8(ctx, kAttractModeDp));
  OP_BRANCH(!ctx->flag_z, L8D53);
  // est. [$8D50] JMP $8D5B (3) = 3
  ZV_CHARGE(3);
  goto L8D5B;
L8D53:
  // [$8D53] JSL $03909F (8): the demo input replaces the controller words.
  ZV_BLOCK(0x008D53, 8);
  ZV_JSL(0x008D53, 0x03909F, bank_03_909F);
  // est. [$8D57] LDA #$01 (2) STA $B9 (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x01);
  dp8w(ctx, kRaceMessageStateDp, 0x01);
L8D5B:
  // [$8D5B] JSR $C8F0 (6): Start handling; carry set = pause, the frame ends here.
  ZV_BLOCK(0x008D5B, 6);
  ZV_JSR(0x008D5B, 0x00C8F0, bank_00_C8F0);
  // est. [$8D5E] BCC (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_c, L8D61);
  // [$8D60] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x008D60);
L8D61:
  // [$8D61] JSR $AD80 (6) = 6
  ZV_BLOCK(0x008D61, 6);
  ZV_JSR(0x008D61, 0x00AD80, bank_00_AD80);
  // [$8D64] JSR $A1C0 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D64, 0x00A1C0, bank_00_A1C0);
  // [$8D67] JSR $8DDE (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D67, 0x008DDE, bank_00_8DDE);
  // [$8D6A] JSR $DD20 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D6A, 0x00DD20, bank_00_DD20);
  // [$8D6D] JSR $B29C (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D6D, 0x00B29C, bank_00_B29C);
  // [$8D70] JSR $9144 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D70, 0x009144, bank_00_9144);
  // [$8D73] JSR $9031 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D73, 0x009031, bank_00_9031);
  // [$8D76] JSL $039243 (8) = 8
  ZV_CHARGE(8);
  ZV_JSL(0x008D76, 0x039243, bank_03_9243);
  // [$8D7A] JSL $0394CF (8) = 8
  ZV_CHARGE(8);
  ZV_JSL(0x008D7A, 0x0394CF, bank_03_94CF);
  // [$8D7E] JSR $BA70 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D7E, 0x00BA70, bank_00_BA70);
  // [$8D81] JSR $EB52 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D81, 0x00EB52, bank_00_EB52);
  // [$8D84] JSR $8F43 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D84, 0x008F43, bank_00_8F43);
  // est. [$8D87] LDA $CF (3) BNE (2) = 5
  ZV_CHARGE(5);
  op_lda(ctx, dpm(ctx, kRaceSequenceDp));
  OP_BRANCH(!ctx->flag_z, L8DA1);
  // est. [$8D8B] LDA $C3 (3) BNE (2) = 5
  ZV_CHARGE(5);
  op_lda(ctx, dpm(ctx, kRaceStatusDp));
  OP_BRANCH(!ctx->flag_z, L8D95);
  // [$8D8F] JSR $C2ED (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D8F, 0x00C2ED, bank_00_C2ED);
  // [$8D92] JSR $C507 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D92, 0x00C507, bank_00_C507);
L8D95:
  // [$8D95] JSR $C818 (6)
  ZV_BLOCK(0x008D95, 6);
  ZV_JSR(0x008D95, 0x00C818, bank_00_C818);
  // [$8D98] JSR $BED7 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D98, 0x00BED7, bank_00_BED7);
  // [$8D9B] JSR $BF83 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D9B, 0x00BF83, bank_00_BF83);
  // [$8D9E] JSR $C339 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008D9E, 0x00C339, bank_00_C339);
L8DA1:
  // [$8DA1] JSR $BF5F (6)
  ZV_BLOCK(0x008DA1, 6);
  ZV_JSR(0x008DA1, 0x00BF5F, bank_00_BF5F);
  // [$8DA4] JSR $C0AC (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008DA4, 0x00C0AC, bank_00_C0AC);
  // [$8DA7] JSR $ADE4 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008DA7, 0x00ADE4, bank_00_ADE4);
  // [$8DAA] JSR $C152 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008DAA, 0x00C152, bank_00_C152);
  // [$8DAD] JSR $A856 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008DAD, 0x00A856, bank_00_A856);
  // [$8DB0] JSR $8ECE (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008DB0, 0x008ECE, bank_00_8ECE);
  // [$8DB3] JSR $8F18 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008DB3, 0x008F18, bank_00_8F18);
  // [$8DB6] JSR $C782 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008DB6, 0x00C782, bank_00_C782);
  // [$8DB9] JSR $A60C (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008DB9, 0x00A60C, bank_00_A60C);
  // [$8DBC] JSR $97E3 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008DBC, 0x0097E3, bank_00_97E3);
  // est. [$8DBF] LDA $81 (3) CMP #$02 (2) BNE (2) = 7
  ZV_CHARGE(7);
  op_lda(ctx, dpm(ctx, kMode7ViewFlagDp));
  op_cmp(ctx, 0x02);
  OP_BRANCH(!ctx->flag_z, L8DC8);
  // [$8DC5] JSR $89C4 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008DC5, 0x0089C4, bank_00_89C4);
L8DC8:
  // [$8DC8] JSR $F8C6 (6)
  ZV_BLOCK(0x008DC8, 6);
  ZV_JSR(0x008DC8, 0x00F8C6, bank_00_F8C6);
  // The two blocks after the call are estimates: $F8C6 may hand back a 16-bit accumulator, and
  // LDA $C8 and DEC $C8 cost by it.
  // est. [$8DCB] LDA $C8 (3) BEQ (2) = 5
  ZV_CHARGE(5);
  op_lda(ctx, dpm(ctx, kImpactCountdownDp));
  OP_BRANCH(ctx->flag_z, L8DD1);
  // est. [$8DCF] DEC $C8 (5) = 5
  ZV_CHARGE(5);
  {
    uint16_t v = op_dec(ctx, dpm(ctx, kImpactCountdownDp));
    dpmw(ctx, kImpactCountdownDp, v);
  }
L8DD1:
  // [$8DD1] SEP #$20 (3) LDA $5A (3) BEQ (2) = 8
  ZV_BLOCK(0x008DD1, 8);
  op_sep(ctx, 0x20);
  op_lda(ctx, dp8(ctx, kMenuCursorDp));
  OP_BRANCH(ctx->flag_z, L8DDD);
  // [$8DD7] LDA #$04 (2) STA $55 (3) STZ $56 (3) = 8
  ZV_CHARGE(8);
  op_lda(ctx, 0x04);
  dp8w(ctx, kGameSubmodeDp, 0x04);
  dp8w(ctx, kGameStepDp, 0x00);
L8DDD:
  // [$8DDD] RTS (6)
  ZV_BLOCK(0x008DDD, 6);
  ZV_RTS(0x008DDD);
}
