// The course-records screens' per-frame steps, reached through the dispatch table once per
// frame of their sub-mode and ending with RTL: the course choice (15 course cells and the exit
// cell, each move clearing the old cell's mark and marking the new one), the display of one
// course's records (Up and Down to the previous or next course with records, Select to the
// erase prompt, a confirm to leave) and the erase prompt (0 = erase, 1 = keep, in
// menu_cursor; Start takes the choice).
//
// The instruction bytes are worked out from the steps; the sequence puts every return on the
// RTL the step has there, but the call sites are estimates: the calls do not yield (the
// watch-only forms), the cycle charges are documented estimates and the branch targets check
// the watchdog only.
// In ROM address order: $8272, $8431, $8496.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kRsPadHighDp = 0x68,          // newly pressed buttons, high byte
  kRsCursorDp = 0xF2,           // records_course_cursor
  kRsExitCell = 0x0F,
  kRsBlinkChoice = 0x0058,      // cursor sprites of the course choice (entries 22-26)
  kRsBlinkRecords = 0x0100,     // cursor sprites of the display and prompt (entries 64-68)
};

enum : uint8_t { kRsStart = 0x10, kRsUp = 0x08, kRsDown = 0x04 };

inline void rs_lda_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, off));
}
inline void rs_sta_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  dp8w(ctx, off, (uint8_t)ctx->a);
}
inline void rs_stz_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  dp8w(ctx, off, 0x00);
}

}  // namespace

// ---- $8272: course-records selection step ----
// Blinks the cursor sprites; a confirm on a course cell stores its course group and course and
// moves to the next sub-mode, on the exit cell it leaves to game mode 0; Select or Down, Up,
// Left and Right move the cursor with its mark.
ZevazeResult bank_03_8272_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038272);
  // est. [$8272] REP #$10 (3) LDA #$05 (2) STA $46 (3) LDX #$0058 (3) JSR $8504 (6) = 17
  ZV_CHARGE(17);
  op_rep(ctx, 0x10);
  op_lda(ctx, 0x05);
  rs_sta_dp(ctx, kSoundCommandPort0Dp);
  op_ldx(ctx, kRsBlinkChoice);
  ZV_JSR_WATCH(0x03827B, 0x038504, bank_03_8504);
  // est. [$827E] SEP #$10 (3) JSR $8085 (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x10);
  ZV_JSR_WATCH(0x038280, 0x038085, bank_03_8085);
  // est. [$8283] BCS $82CB (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, confirm);
  // Each shift brings the next button into the sign bit: Select after two, Up after two more,
  // then Down, Left and Right one shift each.
  // est. [$8285] LDA $68 (3) ASL A (2) ASL A (2) BMI $82A3 (2) = 9
  ZV_CHARGE(9);
  rs_lda_dp(ctx, kRsPadHighDp);
  op_asl_a(ctx);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, down);
  // est. [$828B] ASL A (2) ASL A (2) BMI $8299 (2) = 6
  ZV_CHARGE(6);
  op_asl_a(ctx);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, up);
  // est. [$828F] ASL A (2) BMI $82A3 (2) = 4
  ZV_CHARGE(4);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, down);
  // est. [$8292] ASL A (2) BMI $82AD (2) = 4
  ZV_CHARGE(4);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, left);
  // est. [$8295] ASL A (2) BMI $82BC (2) = 4
  ZV_CHARGE(4);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, right);
  // [$8298] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x038298);
up:
  // est. [$8299] JSR $8360 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x038299, 0x038360, bank_03_8360);
  // est. [$829C] JSR $82FD (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x03829C, 0x0382FD, bank_03_82FD);
  // est. [$829F] JSR $8374 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x03829F, 0x038374, bank_03_8374);
  // [$82A2] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x0382A2);
down:
  // est. [$82A3] JSR $8360 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x0382A3, 0x038360, bank_03_8360);
  // est. [$82A6] JSR $831C (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0382A6, 0x03831C, bank_03_831C);
  // est. [$82A9] JSR $8374 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0382A9, 0x038374, bank_03_8374);
  // [$82AC] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x0382AC);
left:
  // est. [$82AD] JSR $8360 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x0382AD, 0x038360, bank_03_8360);
  // est. [$82B0] LDA $F2 (3) SEC (2) SBC #$0A (2) JSR $8340 (6) = 13
  ZV_CHARGE(13);
  rs_lda_dp(ctx, kRsCursorDp);
  op_sec(ctx);
  op_sbc(ctx, 0x0A);
  ZV_JSR_WATCH(0x0382B5, 0x038340, bank_03_8340);
  // est. [$82B8] JSR $8374 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0382B8, 0x038374, bank_03_8374);
  // [$82BB] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x0382BB);
right:
  // est. [$82BC] JSR $8360 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x0382BC, 0x038360, bank_03_8360);
  // est. [$82BF] LDA $F2 (3) CLC (2) ADC #$0A (2) JSR $8340 (6) = 13
  ZV_CHARGE(13);
  rs_lda_dp(ctx, kRsCursorDp);
  op_clc(ctx);
  op_adc(ctx, 0x0A);
  ZV_JSR_WATCH(0x0382C4, 0x038340, bank_03_8340);
  // est. [$82C7] JSR $8374 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0382C7, 0x038374, bank_03_8374);
  // [$82CA] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x0382CA);
confirm:
  // est. [$82CB] LDA $F2 (3) CMP #$0F (2) BEQ $82EA (2) = 7
  ZV_BLOCK_WATCH(7);
  rs_lda_dp(ctx, kRsCursorDp);
  op_cmp(ctx, kRsExitCell);
  OP_BRANCH(ctx->flag_z, leave);
  // The cell divided by 5: X counts the subtractions that leave no borrow.
  // est. [$82D1] LDX #$FF (2) SEC (2) = 4
  ZV_CHARGE(4);
  op_ldx(ctx, 0xFF);
  op_sec(ctx);
divide:
  // est. [$82D4] INX (2) SBC #$05 (2) BCS $82D4 (2) = 6
  ZV_BLOCK_WATCH(6);
  op_inx(ctx);
  op_sbc(ctx, 0x05);
  OP_BRANCH(ctx->flag_c, divide);
  // est. [$82D9] ADC #$05 (2) STA $53 (3) STX $90 (3) LDA #$02 (2) STA $60 (3) JSL $03805B (8) = 21
  ZV_CHARGE(21);
  op_adc(ctx, 0x05);
  rs_sta_dp(ctx, kCourseChoiceDp);
  zv_dp_cycle(ctx);
  dp8w(ctx, kCourseGroupChoiceDp, (uint8_t)ctx->x);
  op_lda(ctx, 0x02);
  rs_sta_dp(ctx, kFadeRequestDp);
  ZV_JSL_WATCH(0x0382E3, 0x03805B, bank_03_805B);
  // est. [$82E7] INC $55 (5) RTL (6) = 11
  ZV_CHARGE(11);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kGameSubmodeDp);
  ZV_RTL(0x0382E9);
leave:
  // est. [$82EA] JSL $03805B (8) = 8
  ZV_BLOCK_WATCH(8);
  ZV_JSL_WATCH(0x0382EA, 0x03805B, bank_03_805B);
  // est. [$82EE] LDA #$02 (2) STA $60 (3) LDA #$80 (2) TSB $46 (5) STZ $54 (3) STZ $55 (3)
  // STZ $56 (3) RTL (6) = 27
  ZV_CHARGE(27);
  op_lda(ctx, 0x02);
  rs_sta_dp(ctx, kFadeRequestDp);
  op_lda(ctx, 0x80);
  zv_dp_cycle(ctx);
  dp8w(ctx, kSoundCommandPort0Dp, (uint8_t)op_tsb(ctx, dp8(ctx, kSoundCommandPort0Dp)));
  rs_stz_dp(ctx, kGameModeDp);
  rs_stz_dp(ctx, kGameSubmodeDp);
  rs_stz_dp(ctx, kGameStepDp);
  ZV_RTL(0x0382FC);
}

// ---- $8431: course records display step ----
// A confirm leaves the records screens (game mode 0, sub-mode 2); Select opens the erase
// prompt; Up and Down go to the previous or next course with records (never the exit cell)
// and back to the set-up sub-mode, which draws it.
ZevazeResult bank_03_8431_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038431);
  // est. [$8431] REP #$10 (3) LDX #$0100 (3) JSR $8504 (6) = 12
  ZV_CHARGE(12);
  op_rep(ctx, 0x10);
  op_ldx(ctx, kRsBlinkRecords);
  ZV_JSR_WATCH(0x038436, 0x038504, bank_03_8504);
  // est. [$8439] SEP #$10 (3) JSR $8085 (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x10);
  ZV_JSR_WATCH(0x03843B, 0x038085, bank_03_8085);
  // est. [$843E] BCS $8489 (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, confirm);
  // est. [$8440] LDA $68 (3) ASL A (2) ASL A (2) BMI $847B (2) = 9
  ZV_CHARGE(9);
  rs_lda_dp(ctx, kRsPadHighDp);
  op_asl_a(ctx);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, select);
  // est. [$8446] ASL A (2) ASL A (2) BMI $844E (2) = 6
  ZV_CHARGE(6);
  op_asl_a(ctx);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, up);
  // est. [$844A] ASL A (2) BMI $8460 (2) = 4
  ZV_CHARGE(4);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, down);
  // [$844D] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x03844D);
up:
  // est. [$844E] JSR $820B (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x03844E, 0x03820B, bank_03_820B);
  // est. [$8451] CMP #$0F (2) BEQ $847A (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, kRsExitCell);
  OP_BRANCH(ctx->flag_z, none);
up_again:
  // est. [$8455] JSR $82FD (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x038455, 0x0382FD, bank_03_82FD);
  // est. [$8458] LDA $F2 (3) CMP #$0F (2) BEQ $8455 (2) = 7
  ZV_CHARGE(7);
  rs_lda_dp(ctx, kRsCursorDp);
  op_cmp(ctx, kRsExitCell);
  OP_BRANCH(ctx->flag_z, up_again);
  // est. [$845E] BRA $8470 (3) = 3
  ZV_CHARGE(3);
  goto moved;
down:
  // est. [$8460] JSR $820B (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x038460, 0x03820B, bank_03_820B);
  // est. [$8463] CMP #$0F (2) BEQ $847A (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, kRsExitCell);
  OP_BRANCH(ctx->flag_z, none);
down_again:
  // est. [$8467] JSR $831C (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x038467, 0x03831C, bank_03_831C);
  // est. [$846A] LDA $F2 (3) CMP #$0F (2) BEQ $8467 (2) = 7
  ZV_CHARGE(7);
  rs_lda_dp(ctx, kRsCursorDp);
  op_cmp(ctx, kRsExitCell);
  OP_BRANCH(ctx->flag_z, down_again);
moved:
  // est. [$8470] LDA #$02 (2) STA $60 (3) JSL $03805B (8) = 13
  ZV_BLOCK_WATCH(13);
  op_lda(ctx, 0x02);
  rs_sta_dp(ctx, kFadeRequestDp);
  ZV_JSL_WATCH(0x038474, 0x03805B, bank_03_805B);
  // est. [$8478] DEC $55 (5) RTL (6) = 11
  ZV_CHARGE(11);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kGameSubmodeDp);
  ZV_RTL(0x03847A);
none:
  // [$847A] RTL (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTL(0x03847A);
select:
  // est. [$847B] LDA #$03 (2) LDY #$00 (2) JSR $8FC5 (6) = 10
  ZV_BLOCK_WATCH(10);
  op_lda(ctx, 0x03);
  op_ldy(ctx, 0x00);
  ZV_JSR_WATCH(0x03847F, 0x038FC5, bank_03_8FC5);
  // est. [$8482] LDA #$01 (2) STA $5A (3) INC $55 (5) RTL (6) = 16
  ZV_CHARGE(16);
  op_lda(ctx, 0x01);
  rs_sta_dp(ctx, kMenuCursorDp);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kGameSubmodeDp);
  ZV_RTL(0x038488);
confirm:
  // est. [$8489] LDA #$02 (2) STA $60 (3) STZ $54 (3) LDA #$02 (2) STA $55 (3) STZ $56 (3)
  // RTL (6) = 22
  ZV_BLOCK_WATCH(22);
  op_lda(ctx, 0x02);
  rs_sta_dp(ctx, kFadeRequestDp);
  rs_stz_dp(ctx, kGameModeDp);
  op_lda(ctx, 0x02);
  rs_sta_dp(ctx, kGameSubmodeDp);
  rs_stz_dp(ctx, kGameStepDp);
  ZV_RTL(0x038495);
}

// ---- $8496: erase prompt step ----
// Up and Down move the choice (0 = erase, 1 = keep) with its prepared queue set; Start with 1
// closes the prompt, with 0 erases the shown course's times in the battery RAM, clears its two
// row marks and goes back two sub-modes to draw the emptied course.
ZevazeResult bank_03_8496_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038496);
  // est. [$8496] REP #$10 (3) LDX #$0100 (3) JSR $8504 (6) = 12
  ZV_CHARGE(12);
  op_rep(ctx, 0x10);
  op_ldx(ctx, kRsBlinkRecords);
  ZV_JSR_WATCH(0x03849B, 0x038504, bank_03_8504);
  // est. [$849E] SEP #$10 (3) LDA $68 (3) BIT #$10 (2) BNE $84CE (2) = 10
  ZV_CHARGE(10);
  op_sep(ctx, 0x10);
  rs_lda_dp(ctx, kRsPadHighDp);
  op_bit_imm(ctx, kRsStart);
  OP_BRANCH(!ctx->flag_z, start);
  // est. [$84A6] BIT #$08 (2) BNE $84AF (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, kRsUp);
  OP_BRANCH(!ctx->flag_z, up);
  // est. [$84AA] BIT #$04 (2) BNE $84BD (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, kRsDown);
  OP_BRANCH(!ctx->flag_z, down);
  // [$84AE] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x0384AE);
up:
  // est. [$84AF] LDA $5A (3) BEQ $84BC (2) = 5
  ZV_BLOCK_WATCH(5);
  rs_lda_dp(ctx, kMenuCursorDp);
  OP_BRANCH(ctx->flag_z, up_done);
  // est. [$84B3] LDA #$02 (2) LDY #$30 (2) JSR $8FC5 (6) = 10
  ZV_CHARGE(10);
  op_lda(ctx, 0x02);
  op_ldy(ctx, 0x30);
  ZV_JSR_WATCH(0x0384B7, 0x038FC5, bank_03_8FC5);
  // est. [$84BA] STZ $5A (3) RTL (6) = 9
  ZV_CHARGE(9);
  rs_stz_dp(ctx, kMenuCursorDp);
  ZV_RTL(0x0384BC);
up_done:
  // [$84BC] RTL (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTL(0x0384BC);
down:
  // est. [$84BD] LDA $5A (3) DEC A (2) BEQ $84CD (2) = 7
  ZV_BLOCK_WATCH(7);
  rs_lda_dp(ctx, kMenuCursorDp);
  op_dec_a(ctx);
  OP_BRANCH(ctx->flag_z, down_done);
  // est. [$84C2] LDA #$02 (2) LDY #$40 (2) JSR $8FC5 (6) = 10
  ZV_CHARGE(10);
  op_lda(ctx, 0x02);
  op_ldy(ctx, 0x40);
  ZV_JSR_WATCH(0x0384C6, 0x038FC5, bank_03_8FC5);
  // est. [$84C9] LDA #$01 (2) STA $5A (3) RTL (6) = 11
  ZV_CHARGE(11);
  op_lda(ctx, 0x01);
  rs_sta_dp(ctx, kMenuCursorDp);
  ZV_RTL(0x0384CD);
down_done:
  // [$84CD] RTL (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTL(0x0384CD);
start:
  // est. [$84CE] LDA $5A (3) BNE $84FA (2) = 5
  ZV_BLOCK_WATCH(5);
  rs_lda_dp(ctx, kMenuCursorDp);
  OP_BRANCH(!ctx->flag_z, keep);
  // est. [$84D2] JSL $03805B (8) = 8
  ZV_CHARGE(8);
  ZV_JSL_WATCH(0x0384D2, 0x03805B, bank_03_805B);
  // est. [$84D6] JSL $02C3C6 (8) = 8
  ZV_CHARGE(8);
  ZV_JSL_WATCH(0x0384D6, 0x02C3C6, bank_02_C3C6);
  // The course index 5 x group + course: the carry out of the shifts is 0 for groups 0-2.
  // est. [$84DA] LDA $90 (3) ASL A (2) ASL A (2) ADC $90 (3) ADC $53 (3) TAY (2) LDA #$FF (2)
  // STA $0F60,Y (5) STA $0F70,Y (5) LDA #$02 (2) STA $60 (3) DEC $55 (5) DEC $55 (5)
  // RTL (6) = 48
  ZV_CHARGE(48);
  rs_lda_dp(ctx, kCourseGroupChoiceDp);
  op_asl_a(ctx);
  op_asl_a(ctx);
  zv_dp_cycle(ctx);
  op_adc(ctx, dp8(ctx, kCourseGroupChoiceDp));
  zv_dp_cycle(ctx);
  op_adc(ctx, dp8(ctx, kCourseChoiceDp));
  op_tay(ctx);
  op_lda(ctx, 0xFF);
  wr8(ctx, ea_absy(ctx, kRecPlaceMarks), 0xFF);
  wr8(ctx, ea_absy(ctx, kRecLapMarks), 0xFF);
  op_lda(ctx, 0x02);
  rs_sta_dp(ctx, kFadeRequestDp);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kGameSubmodeDp);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kGameSubmodeDp);
  ZV_RTL(0x0384F9);
keep:
  // est. [$84FA] LDA #$03 (2) LDY #$18 (2) JSR $8FC5 (6) = 10
  ZV_BLOCK_WATCH(10);
  op_lda(ctx, 0x03);
  op_ldy(ctx, 0x18);
  ZV_JSR_WATCH(0x0384FE, 0x038FC5, bank_03_8FC5);
  // est. [$8501] DEC $55 (5) RTL (6) = 11
  ZV_CHARGE(11);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kGameSubmodeDp);
  ZV_RTL(0x038503);
}
