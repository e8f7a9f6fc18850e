// Race-start initialisation ($00:89D5) and the race variables reset it calls ($00:8931): the
// race block of the direct page cleared, the course, slots and machine set up, the race
// cells and per-slot tables reset, the race screen, palette effects, sprite buffer and race
// graphics prepared. Both run with 8-bit registers, D = 0, DB = $00. Cycle sums are those of
// the instructions in the block comments (D is 0 under the handler contract).
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// ---- $8931: race variables reset ----
// The race cells to their start values, the view angle from the player's heading, the
// ground-view origin, and the twelve per-slot word tables for all eight slots. P restored.
ZevazeResult bank_00_8931_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008931);
  // est. [$8931] PHP (3) SEP #$30 (3) STZ $FD (3) STZ $4A (3) STZ $C0 (3) STZ $C1 (3) STZ $C2 (3)
  //         STZ $0F55 (4) STZ $CB (3) STZ $0AD0 (4) STZ $0F3B (4) LDA #$0A (2) STA $0AD6 (4)
  //         STZ $0AD7 (4) LDA #$80 (2) STA $8E (3) STZ $8F (3) LDA #$E0 (2) STA $0E2F (4)
  //         STZ $70 (3) LDA #$01 (2) STA $0E22 (4) STZ $0E23 (4) STZ $0DCE (4) STZ $0CF7 (4)
  //         STZ $B8 (3) STZ $B9 (3) STZ $BA (3) STZ $C3 (3) STZ $82 (3) STZ $74 (3) STZ $E8 (3)
  //         STZ $0F53 (4) = 106
  // est. [$897D] LDA $0BD1 (4) BEQ (2) = 6
  ZV_CHARGE(112);
  op_php(ctx);
  op_sep(ctx, 0x30);
  dp8w(ctx, 0xFD, 0);
  dp8w(ctx, 0x4A, 0);
  dp8w(ctx, 0xC0, 0);
  dp8w(ctx, 0xC1, 0);
  dp8w(ctx, 0xC2, 0);
  abs8w(ctx, 0x0F55, 0);
  dp8w(ctx, 0xCB, 0);
  abs8w(ctx, 0x0AD0, 0);
  abs8w(ctx, 0x0F3B, 0);
  op_lda(ctx, 0x0A);
  abs8w(ctx, 0x0AD6, 0x0A);
  abs8w(ctx, 0x0AD7, 0);
  op_lda(ctx, 0x80);
  dp8w(ctx, 0x8E, 0x80);
  dp8w(ctx, 0x8F, 0);
  op_lda(ctx, 0xE0);
  abs8w(ctx, 0x0E2F, 0xE0);
  dp8w(ctx, kWindowCgwselDp, 0);
  op_lda(ctx, 0x01);
  abs8w(ctx, 0x0E22, 0x01);
  abs8w(ctx, 0x0E23, 0);
  abs8w(ctx, 0x0DCE, 0);
  abs8w(ctx, 0x0CF7, 0);
  dp8w(ctx, kRaceFlagsDp, 0);
  dp8w(ctx, 0xB9, 0);
  dp8w(ctx, 0xBA, 0);
  dp8w(ctx, kRaceStatusDp, 0);
  dp8w(ctx, 0x82, 0);
  dp8w(ctx, 0x74, 0);
  dp8w(ctx, 0xE8, 0);
  abs8w(ctx, 0x0F53, 0);
  // View angle: 0 for heading 0, else $C0 - heading.
  op_lda(ctx, abs8(ctx, 0x0BD1));
  OP_BRANCH(ctx->flag_z, store_angle);
  // est. [$8982] LDA #$C0 (2) SEC (2) SBC $0BD1 (4) = 8
  ZV_CHARGE(8);
  op_lda(ctx, 0xC0);
  op_sec(ctx);
  op_sbc(ctx, abs8(ctx, 0x0BD1));
store_angle:
  // est. [$8988] STA $AC (3) JSR $97BC (6) = 9
  ZV_BLOCK_WATCH(9);
  dp8w(ctx, 0xAC, (uint8_t)ctx->a);
  ZV_JSR_WATCH(0x00898A, 0x0097BC, bank_00_97BC);
  // est. [$898D] REP #$20 (3) LDX #$0E (2) = 5
  ZV_CHARGE(5);
  op_rep(ctx, 0x20);
  op_ldx(ctx, 0x0E);
  do {
    // est. [$8991] 7 x STZ abs,X (42) LDA #$80FF (3) STA $0D40,X (6) STA $0F80,X (6) LDA #$FFFF (3)
    //         STA $0E90,X (6) STZ $0C70,X (6) LDA #$00F0 (3) STA $0C80,X (6) DEX (2) DEX (2)
    //         BPL (2) = 87
    ZV_BLOCK_WATCH(87);
    static const uint16_t kCleared[] = {0x0C20, 0x0CC0, 0x0D20, 0x0D30, 0x0BC0, 0x0D60, 0x0D50};
    for (uint16_t base : kCleared) abs16w(ctx, (uint16_t)(base + ctx->x), 0x0000);
    op_lda(ctx, 0x80FF);
    abs16w(ctx, (uint16_t)(0x0D40 + ctx->x), ctx->a);
    abs16w(ctx, (uint16_t)(0x0F80 + ctx->x), ctx->a);
    op_lda(ctx, 0xFFFF);
    abs16w(ctx, (uint16_t)(0x0E90 + ctx->x), ctx->a);
    abs16w(ctx, (uint16_t)(0x0C70 + ctx->x), 0x0000);
    op_lda(ctx, 0x00F0);
    abs16w(ctx, (uint16_t)(0x0C80 + ctx->x), ctx->a);
    op_dex(ctx);
    op_dex(ctx);
  } while (!ctx->flag_n && (zv_cycle(ctx), true));
  // est. [$89C2] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x0089C3);
}

// ---- $89D5: race-start initialisation ----
// Clears DP $C0-$F7, then the thirteen set-up calls in their fixed order.
ZevazeResult bank_00_89D5_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0089D5);
  ZV_CHARGE(2);  // [$89D5] LDX #$C0 (2)
  op_ldx(ctx, 0xC0);
  do {
    // est. [$89D7] STZ $00,X (4) INX (2) CPX #$F8 (2) BNE (2) = 10
    ZV_BLOCK_WATCH(10);
    cpu_write8(ctx, 0, (uint16_t)ea_dpx(ctx, 0x00), 0);
    op_inx(ctx);
    op_cpx(ctx, 0xF8);
  } while (!ctx->flag_z && (zv_cycle(ctx), true));
  // Each call after it the same: JSR (6).
  ZV_CHARGE(6);  // est. [$89DE] JSR (6)
  ZV_JSR_WATCH(0x0089DE, 0x009F08, bank_00_9F08);
  // [$89E1] JSR $D2CF (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0089E1, 0x00D2CF, bank_00_D2CF);
  // [$89E4] JSR $B236 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0089E4, 0x00B236, bank_00_B236);
  // [$89E7] JSR $8931 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0089E7, 0x008931, bank_00_8931);
  // [$89EA] JSR $A073 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0089EA, 0x00A073, bank_00_A073);
  // [$89ED] JSR $A568 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0089ED, 0x00A568, bank_00_A568);
  // [$89F0] JSR $A48C (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0089F0, 0x00A48C, bank_00_A48C);
  // [$89F3] JSR $A60C (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0089F3, 0x00A60C, bank_00_A60C);
  // [$89F6] JSR $A6A3 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0089F6, 0x00A6A3, bank_00_A6A3);
  // [$89F9] JSR $BE45 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0089F9, 0x00BE45, bank_00_BE45);
  // [$89FC] JSR $86A9 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0089FC, 0x0086A9, bank_00_86A9);
  // [$89FF] JSR $D20A (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0089FF, 0x00D20A, bank_00_D20A);
  // [$8A02] JSR $8892 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008A02, 0x008892, bank_00_8892);
  ZV_CHARGE(6);  // est. [$8A05] RTS (6)
  ZV_RTS(0x008A05);
}
