// Result list of the post-race handler: the set-up step (screen, the result of the race just
// run and, in sub-modes 1 and 3, its entry into the course records), the row step that draws
// one row every 16 frames (five laps and the total, or an end text when the race ended early)
// and the wait step that blinks a new course-best total and a new best lap until a confirm.
// Layout A (sub-modes 0 and 1) shows a time and a number per row, layout B (sub-modes 2 and 3)
// a label and a time. The blink value and the attribute store are shared with the records
// page.
//
// Sprite characters take their OAM attribute from the high byte of A: the row routines load
// the row's attribute and exchange the accumulator halves (XBA) before drawing.
//
// Cycle charges: the instruction sequences are worked out from what the routines do, so the
// call sites inside them are estimates and do not yield (the watch-only forms); only the first
// calls of $CBEA and $CD81, at their entries, do. Charges are the base cycles of those
// sequences (documented estimates), with the run-time direct-page extra. Branch targets check
// the watchdog only, except $CE1E, the shared two-digit tail that $CE2A joins.
// In ROM address order: $CBEA, $CC41, $CD81, $CDBA, $CDCA, $CDD7, $CE0D, $CE2A.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/frontend/timed_ops.h"
#include "game/routines.h"

using namespace post_race_ops;

namespace {

enum : uint16_t {
  kSpriteTextXDp = 0x3C, kSpriteTextYDp = 0x3D, kOamWriteCursorDp = 0x4B, kTimeDp = 0x10,
  kBlinkAttrDp = 0x00, kResultEntry = 0x0960, kRowNumbers = 0x0F30, kListEndRow = 0x0F38,
  kRowOamOffsets = 0x0F40, kTotalOamOffset = 0x0F4A, kNewTotalPlace = 0x0AD6, kNewLapNumber = 0x0AD7,
  kOamAttributes = 0x0203,
  // ROM tables.
  kTitles = 0xCC20, kRowYLayoutA = 0xCCBE, kRowYLayoutB = 0xCCC4, kRowLabels = 0xCCCA,
  kEndTexts = 0xCCD6, kEndExtraTexts = 0xCCDE, kLayoutBHeading = 0xCCE8, kTotalLabel = 0xCD17,
  kRowAttributes = 0xCE07,
};

}  // namespace

// ---- $CBEA: result list set-up ----
// Sprites cleared, slot 0's sprite palette row, the marker sprites, the race's result built
// (and entered into the course records in sub-modes 1 and 3), the title of the layout; the
// port-0 command byte keeps only bit 7; row timer 32 frames, first row 0.
ZevazeResult bank_00_CBEA_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CBEA);
  // [$CBEA] JSR $86A9 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00CBEA, 0x0086A9, bank_00_86A9);
  // est. [$CBED] LDX #$00 (2) JSR $C116 (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x00);
  ZV_JSR_WATCH(0x00CBEF, 0x00C116, bank_00_C116);
  // est. [$CBF2] JSR $B164 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00CBF2, 0x00B164, bank_00_B164);
  // est. [$CBF5] LDA $53 (3) JSL $02C33C (8) = 11
  ZV_CHARGE(11);
  op_lda(ctx, ld_dp(ctx, kCourseChoiceDp));
  ZV_JSL_WATCH(0x00CBF7, 0x02C33C, bank_02_C33C);
  // est. [$CBFB] LDA $55 (3) LSR A (2) BCC (2) = 7
  ZV_CHARGE(7);
  op_lda(ctx, ld_dp(ctx, kGameSubmodeDp));
  op_lsr_a(ctx);
  OP_BRANCH(!ctx->flag_c, title);
  // est. [$CC00] JSL $02C3CD (8) = 8
  ZV_CHARGE(8);
  ZV_JSL_WATCH(0x00CC00, 0x02C3CD, bank_02_C3CD);
title:
  // est. [$CC04] LDA $55 (3) AND #$02 (2) TAX (2) REP #$20 (3) LDA $CC20,X (5) JSR $D107 (6) = 21
  ZV_BLOCK_WATCH(21);
  op_lda(ctx, ld_dp(ctx, kGameSubmodeDp));
  op_and(ctx, 0x02);
  op_tax(ctx);
  op_rep(ctx, 0x20);
  op_lda(ctx, ld_absx(ctx, kTitles));
  ZV_JSR_WATCH(0x00CC0E, 0x00D107, bank_00_D107);
  // est. [$CC11] SEP #$20 (3) LDA #$7F (2) TRB $46 (5) LDA #$20 (2) STA $CD (3) STZ $CE (3)
  //         INC $56 (5) RTS (6) = 29
  ZV_CHARGE(29);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x7F);
  st_dp(ctx, kSoundCommandPort0Dp, (uint8_t)op_trb(ctx, ld_dp(ctx, kSoundCommandPort0Dp)));
  op_lda(ctx, 0x20);
  st_dp(ctx, kStepTimerDp, 0x20);
  st_dp(ctx, kListRowDp, 0x00);
  inc_dp(ctx, kGameStepDp);
  ZV_RTS(0x00CC1F);
}

// ---- $CC41: result list rows ----
// Every frame: port-0 byte 5; when the row timer runs out, the end text (the list ends here)
// or the next row of the layout, then 16 frames to the next row; the step ends after row 5.
ZevazeResult bank_00_CC41_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CC41);
  // est. [$CC41] LDA #$05 (2) STA $46 (3) DEC $CD (5) BNE (2) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0x05);
  st_dp(ctx, kSoundCommandPort0Dp, 0x05);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kStepTimerDp);
  OP_BRANCH(!ctx->flag_z, done);
  // LDA $0F38 (4) BMI (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, abs8(ctx, kListEndRow));
  OP_BRANCH(ctx->flag_n, end_row);
  // CMP $CE (3) BEQ (2) = 5
  ZV_CHARGE(5);
  op_cmp(ctx, ld_dp(ctx, kListRowDp));
  OP_BRANCH(ctx->flag_z, end_row);
  // LDA $55 (3) AND #$02 (2) BNE (2) = 7
  ZV_CHARGE(7);
  op_lda(ctx, ld_dp(ctx, kGameSubmodeDp));
  op_and(ctx, 0x02);
  OP_BRANCH(!ctx->flag_z, layout_b);

  // Layout A: the total's label before row 5, then the time and the row number.
  // LDA $CE (3) CMP #$05 (2) BNE (2) = 7
  ZV_CHARGE(7);
  op_lda(ctx, ld_dp(ctx, kListRowDp));
  op_cmp(ctx, 0x05);
  OP_BRANCH(!ctx->flag_z, row_a);
  // est. REP #$20 (3) LDA #$CD17 (3) JSR $D107 (6) = 12
  ZV_CHARGE(12);
  op_rep(ctx, 0x20);
  op_lda(ctx, kTotalLabel);
  ZV_JSR_WATCH(0x00CC5C, 0x00D107, bank_00_D107);
  // SEP #$20 (3) = 3
  ZV_CHARGE(3);
  op_sep(ctx, 0x20);
row_a:
  // est. LDX $CE (3) LDA $CCBE,X (4) TAY (2) LDX #$48 (2) JSR $CDD7 (6) = 17
  ZV_BLOCK_WATCH(17);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kListRowDp));
  op_lda(ctx, ld_absx(ctx, kRowYLayoutA));
  op_tay(ctx);
  op_ldx(ctx, 0x48);
  ZV_JSR_WATCH(0x00CC6A, 0x00CDD7, bank_00_CDD7);
  // JSR $CE0D (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00CC6D, 0x00CE0D, bank_00_CE0D);
  // BRA (3) = 3
  ZV_CHARGE(3);
  goto next_row;

layout_b:
  // Layout B: the heading before row 0, the row's label, then the time.
  // REP #$20 (3) LDX $CE (3) BNE (2) = 8
  ZV_BLOCK_WATCH(8);
  op_rep(ctx, 0x20);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kListRowDp));
  OP_BRANCH(!ctx->flag_z, label_b);
  // LDA #$CCE8 (3) JSR $D107 (6) = 9
  ZV_CHARGE(9);
  op_lda(ctx, kLayoutBHeading);
  ZV_JSR_WATCH(0x00CC7B, 0x00D107, bank_00_D107);
label_b:
  // est. LDA $CE (4) AND #$00FF (3) ASL A (2) TAX (2) LDA $CCCA,X (5) JSR $D107 (6) = 22
  ZV_BLOCK_WATCH(22);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp16(ctx, kListRowDp));
  op_and(ctx, 0x00FF);
  op_asl_a(ctx);
  op_tax(ctx);
  op_lda(ctx, ld_absx(ctx, kRowLabels));
  ZV_JSR_WATCH(0x00CC89, 0x00D107, bank_00_D107);
  // est. SEP #$20 (3) LDX $CE (3) LDA $CCC4,X (4) TAY (2) LDX #$80 (2) JSR $CDD7 (6) = 20
  ZV_CHARGE(20);
  op_sep(ctx, 0x20);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kListRowDp));
  op_lda(ctx, ld_absx(ctx, kRowYLayoutB));
  op_tay(ctx);
  op_ldx(ctx, 0x80);
  ZV_JSR_WATCH(0x00CC97, 0x00CDD7, bank_00_CDD7);

next_row:
  // LDA #$10 (2) STA $CD (3) INC $CE (5) LDA $CE (3) CMP #$06 (2) BNE (2) = 17
  ZV_BLOCK_WATCH(17);
  op_lda(ctx, 0x10);
  st_dp(ctx, kStepTimerDp, 0x10);
  inc_dp(ctx, kListRowDp);
  op_lda(ctx, ld_dp(ctx, kListRowDp));
  op_cmp(ctx, 0x06);
  OP_BRANCH(!ctx->flag_z, done);
  // INC $56 (5) = 5
  ZV_CHARGE(5);
  inc_dp(ctx, kGameStepDp);
  goto done;

end_row:
  // The list ends here: the end text chosen by the race end, and its extra.
  // LDX $0F3A (4) REP #$20 (3) LDA $CCD6,X (5) JSR $D107 (6) = 18
  ZV_BLOCK_WATCH(18);
  op_ldx(ctx, abs8(ctx, kRaceEndReason));
  op_rep(ctx, 0x20);
  op_lda(ctx, ld_absx(ctx, kEndTexts));
  ZV_JSR_WATCH(0x00CCAD, 0x00D107, bank_00_D107);
  // JSR $CE2A (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00CCB0, 0x00CE2A, bank_00_CE2A);
  // SEP #$20 (3) INC $56 (5) BRA (3) = 11
  ZV_CHARGE(11);
  op_sep(ctx, 0x20);
  inc_dp(ctx, kGameStepDp);

done:
  // [$CCBD] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00CCBD);
}

// ---- $CD81: wait for a confirm, blinking the new records ----
// The total's row blinks when the race total is the course's new best (place 0), the row of
// the lap that set a new best lap blinks too.
ZevazeResult bank_00_CD81_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CD81);
  // [$CD81] JSR $CE56 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00CD81, 0x00CE56, bank_00_CE56);
  // est. [$CD84] BCC (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_c, blink);
  // est. [$CD86] INC $56 (5) RTS (6) = 11
  ZV_CHARGE(11);
  inc_dp(ctx, kGameStepDp);
  ZV_RTS(0x00CD88);
blink:
  // est. [$CD89] LDA $0AD6 (4) BNE (2) = 6
  ZV_BLOCK_WATCH(6);
  op_lda(ctx, abs8(ctx, kNewTotalPlace));
  OP_BRANCH(!ctx->flag_z, lap);
  // est. [$CD8E] LDX #$05 (2) JSR $CDBA (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x05);
  ZV_JSR_WATCH(0x00CD90, 0x00CDBA, bank_00_CDBA);
  // est. [$CD93] REP #$10 (3) LDY $0F4A (5) LDX #$000C (3) JSR $CDCA (6) = 17
  ZV_CHARGE(17);
  op_rep(ctx, 0x10);
  op_ldy(ctx, abs16(ctx, kTotalOamOffset));
  op_ldx(ctx, 0x000C);
  ZV_JSR_WATCH(0x00CD9B, 0x00CDCA, bank_00_CDCA);
  // est. [$CD9E] SEP #$10 (3) = 3
  ZV_CHARGE(3);
  op_sep(ctx, 0x10);
lap:
  // est. [$CDA0] LDX $0AD7 (4) BEQ (2) = 6
  ZV_BLOCK_WATCH(6);
  op_ldx(ctx, abs8(ctx, kNewLapNumber));
  OP_BRANCH(ctx->flag_z, out);
  // est. [$CDA5] DEX (2) JSR $CDBA (6) = 8
  ZV_CHARGE(8);
  op_dex(ctx);
  ZV_JSR_WATCH(0x00CDA6, 0x00CDBA, bank_00_CDBA);
  // est. [$CDA9] TXA (2) ASL A (2) TAX (2) REP #$10 (3) LDY $0F40,X (6) LDX #$000C (3)
  //         JSR $CDCA (6) = 24
  ZV_CHARGE(24);
  op_txa(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x10);
  op_ldy(ctx, rd16(ctx, ea_absx(ctx, kRowOamOffsets)));
  op_ldx(ctx, 0x000C);
  ZV_JSR_WATCH(0x00CDB3, 0x00CDCA, bank_00_CDCA);
  // est. [$CDB6] SEP #$10 (3) = 3
  ZV_CHARGE(3);
  op_sep(ctx, 0x10);
out:
  // est. [$CDB9] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00CDB9);
}

// ---- $CDBA: blink value of row X ----
// DP $00 := $33 while bit 3 of frame_counter is set, else the row's normal attribute.
ZevazeResult bank_00_CDBA_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CDBA);
  // [$CDBA] LDA $51 (3) AND #$08 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  op_lda(ctx, ld_dp(ctx, kFrameCounterDp));
  op_and(ctx, 0x08);
  OP_BRANCH(ctx->flag_z, normal);
  // [$CDC0] LDA #$33 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x33);
  goto store;
normal:
  // [$CDC4] LDA $CE07,X (4) = 4
  ZV_BLOCK_WATCH(4);
  op_lda(ctx, ld_absx(ctx, kRowAttributes));
store:
  // [$CDC7] STA $00 (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  st_dp(ctx, kBlinkAttrDp, (uint8_t)ctx->a);
  ZV_RTS(0x00CDC9);
}

// ---- $CDCA: attribute store ----
// The attribute in DP $00 into X consecutive OAM entries from byte offset Y (16-bit index).
ZevazeResult bank_00_CDCA_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x00CDCA);
  // [$CDCA] LDA $00 (3) = 3
  ZV_CHARGE(3);
  op_lda(ctx, ld_dp(ctx, kBlinkAttrDp));
  do {
    // [$CDCC] STA $0203,Y (5) INY (2) INY (2) INY (2) INY (2) DEX (2) BNE (2) = 17
    ZV_BLOCK_WATCH(17);
    wr8(ctx, ea_absy(ctx, kOamAttributes), (uint8_t)ctx->a);
    for (int i = 0; i < 4; i++) op_iny(ctx);
    op_dex(ctx);
  } while (!ctx->flag_z && (zv_cycle(ctx), true));
  // est. [$CDD6] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00CDD6);
}

// ---- $CDD7: row time ----
// At text position X, Y: notes where the row's first time character goes in the OAM buffer
// (for the blink), then draws lap list_row + 1 (row 5: the total) in the row's attribute.
ZevazeResult bank_00_CDD7_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CDD7);
  // est. [$CDD7] STX $3C (3) STY $3D (3) LDA $CE (3) ASL A (2) TAX (2) REP #$20 (3) LDA $4B (4)
  //         STA $0F40,X (6) SEP #$20 (3) LDX $CE (3) LDA $CE07,X (4) XBA (3) TXA (2)
  //         ASL A (2) ADC $CE (3) TAX (2) LDA $0960,X (4) STA $10 (3) LDA $0961,X (4)
  //         STA $11 (3) LDA $0962,X (4) STA $12 (3) JSR $D0B3 (6) = 75
  ZV_CHARGE(75);
  st_dp(ctx, kSpriteTextXDp, (uint8_t)ctx->x);
  st_dp(ctx, kSpriteTextYDp, (uint8_t)ctx->y);
  op_lda(ctx, ld_dp(ctx, kListRowDp));
  op_asl_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x20);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp16(ctx, kOamWriteCursorDp));
  wr16(ctx, ea_absx(ctx, kRowOamOffsets), ctx->a);
  op_sep(ctx, 0x20);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kListRowDp));
  op_lda(ctx, ld_absx(ctx, kRowAttributes));
  op_xba(ctx);
  op_txa(ctx);
  op_asl_a(ctx);
  op_adc(ctx, ld_dp(ctx, kListRowDp));
  op_tax(ctx);
  for (int i = 0; i < 3; i++) {
    op_lda(ctx, ld_absx(ctx, (uint16_t)(kResultEntry + i)));
    st_dp(ctx, (uint8_t)(kTimeDp + i), (uint8_t)ctx->a);
  }
  ZV_JSR_WATCH(0x00CE03, 0x00D0B3, bank_00_D0B3);
  // est. [$CE06] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00CE06);
}

// ---- $CE0D: row number ----
// The row's number byte: one digit at X $B0 below 10, else two decimal digits at X $A8.
ZevazeResult bank_00_CE0D_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CE0D);
  // est. [$CE0D] LDX $CE (3) LDA $0F30,X (4) CMP #$0A (2) BCS (2) = 11
  ZV_CHARGE(11);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kListRowDp));
  op_lda(ctx, ld_absx(ctx, kRowNumbers));
  op_cmp(ctx, 0x0A);
  OP_BRANCH(ctx->flag_c, two_digits);
  // est. [$CE16] LDX #$B0 (2) STX $3C (3) JSR $D0DE (6) = 11
  ZV_CHARGE(11);
  op_ldx(ctx, 0xB0);
  st_dp(ctx, kSpriteTextXDp, 0xB0);
  ZV_JSR_WATCH(0x00CE1A, 0x00D0DE, bank_00_D0DE);
  // est. [$CE1D] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00CE1D);
two_digits:
  // est. [$CE1E] LDX #$A8 (2) STX $3C (3) JSL $039140 (8) = 13
  ZV_BLOCK(0x00CE1E, 13);
  op_ldx(ctx, 0xA8);
  st_dp(ctx, kSpriteTextXDp, 0xA8);
  ZV_JSL_WATCH(0x00CE22, 0x039140, bank_03_9140);
  // est. [$CE26] JSR $D0CF (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00CE26, 0x00D0CF, bank_00_D0CF);
  // [$CE29] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00CE29);
}

// ---- $CE2A: end-text extra ----
// Only for end text 4: the extra string of the row the list stopped at, or (end value 20)
// the number 20 on that row's line through the row number's two-digit tail.
ZevazeResult bank_00_CE2A_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00CE2A);
  // est. [$CE2A] LDX $0F3A (4) CPX #$04 (2) BNE (2) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, abs8(ctx, kRaceEndReason));
  op_cpx(ctx, 0x04);
  OP_BRANCH(!ctx->flag_z, done);
  // est. [$CE31] LDX $0F39 (4) CPX #$14 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, abs8(ctx, kRaceEndCount));
  op_cpx(ctx, 0x14);
  OP_BRANCH(ctx->flag_z, twenty);
  // est. [$CE38] LDA $CE (4) DEC A (2) ASL A (2) TAX (2) LDA $CCDE,X (5) JSR $D107 (6) = 21
  // With list_row 0 the index is $FE: the word at $CDDC is taken as the string address.
  ZV_CHARGE(21);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp16(ctx, kListRowDp));
  op_dec_a(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  op_lda(ctx, ld_absx(ctx, kEndExtraTexts));
  ZV_JSR_WATCH(0x00CE40, 0x00D107, bank_00_D107);
done:
  // [$CE43] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00CE43);
twenty:
  // est. [$CE44] SEP #$20 (3) LDX $CE (3) BPL (2) = 8
  ZV_BLOCK_WATCH(8);
  op_sep(ctx, 0x20);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kListRowDp));
  OP_BRANCH(!ctx->flag_n, have_row);
  // est. [$CE4A] LDX #$00 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x00);
have_row:
  // est. [$CE4C] LDA $CCBE,X (4) STA $3D (3) LDA #$14 (2) BRA $CE1E (3) = 12
  ZV_BLOCK_WATCH(12);
  op_lda(ctx, ld_absx(ctx, kRowYLayoutA));
  st_dp(ctx, kSpriteTextYDp, (uint8_t)ctx->a);
  op_lda(ctx, 0x14);
  // The rest is the row number's two-digit tail, which returns by its RTS at $CE29.
  // est. [$CE1E] LDX #$A8 (2) STX $3C (3) JSL $039140 (8) = 13
  ZV_BLOCK(0x00CE1E, 13);
  op_ldx(ctx, 0xA8);
  st_dp(ctx, kSpriteTextXDp, 0xA8);
  ZV_JSL_WATCH(0x00CE22, 0x039140, bank_03_9140);
  // est. [$CE26] JSR $D0CF (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00CE26, 0x00D0CF, bank_00_D0CF);
  // [$CE29] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00CE29);
}
