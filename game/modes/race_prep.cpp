// The two race-preparation step machines. Machine 1 ($00:88EF) opens the race on a flat Mode 7
// view whose scale closes in, fades the fixed colour from white to black and then brings in
// the perspective view with the horizon moved in four steps; machine 2 ($00:8AC0) shows the
// perspective view at once and lets the player look through the courses (Select, Down, Up)
// before starting (A, B, Start). Both are mode handlers: 8-bit registers, D = 0, DB = $00.
// Perspective set-ups of bank $03 are long calls through the bank-$00 trampolines (PHK; JSR),
// a three-byte return frame; the code calls the routine itself, and the charge before the call
// holds the trampoline's JML. Cycle sums are those of the instructions in the block comments.
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

enum { kScaleWordDp = 0x8E, kHorizonStepDp = 0x83 };


// ---- $88EF: the step dispatcher is in step_dispatch.cpp ----

// ---- $88FC: machine 1 step 0 ----
// Race-start initialisation, Mode 7 centre, view offset, course caption (with the counter
// tile and marker sprites when race_type is 0), flat Mode 7 view at scale $0200, HDMA and
// perspective set-up, the course's sound upload, fade in; next step.
ZevazeResult bank_00_88FC_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0088FC);
  ZV_CHARGE(6);  // [$88FC] JSR (6)
  ZV_JSR(0x0088FC, 0x0089D5, bank_00_89D5);
  // [$88FF] JSR $97E3 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0088FF, 0x0097E3, bank_00_97E3);
  // [$8902] JSR $89C4 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008902, 0x0089C4, bank_00_89C4);
  // [$8905] JSR $AB7F (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008905, 0x00AB7F, bank_00_AB7F);
  // est. [$8908] LDA $58 (3) BNE (2) = 5
  ZV_CHARGE(5);
  op_lda(ctx, dp8(ctx, kRaceTypeDp));
  OP_BRANCH(!ctx->flag_z, view);
  ZV_CHARGE(6);  // est. [$890C] JSR (6)
  ZV_JSR_WATCH(0x00890C, 0x00B0C8, bank_00_B0C8);
  // [$890F] JSR $B164 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00890F, 0x00B164, bank_00_B164);
view:
  // est. [$8912] LDA #$01 (2) STA $98 (3) LDA #$02 (2) STA $81 (3) STZ $8E (3) LDA #$02 (2)
  //         STA $8F (3) JSR (6) = 24
  ZV_BLOCK_WATCH(24);
  op_lda(ctx, 0x01);
  dp8w(ctx, kPaletteUploadRequestDp, 0x01);
  op_lda(ctx, 0x02);
  dp8w(ctx, kMode7ViewFlagDp, 0x02);
  dp8w(ctx, kScaleWordDp, 0x00);
  op_lda(ctx, 0x02);
  dp8w(ctx, kScaleWordDp + 1, 0x02);
  ZV_JSR_WATCH(0x008920, 0x00A27B, bank_00_A27B);
  ZV_CHARGE(13);  // est. [$8923] PHK (3) JSR $9EEC (6) JML $039489 (4) = 13
  ZV_JSL_WATCH(0x008923, 0x039489, bank_03_9489);
  ZV_CHARGE(6);  // [$8927] JSR (6)
  ZV_JSR(0x008927, 0x00F7E0, bank_00_F7E0);
  // est. [$892A] LDA #$01 (2) STA $60 (3) INC $56 (5) RTS (6) = 16
  ZV_CHARGE(16);
  op_lda(ctx, 0x01);
  dp8w(ctx, kFadeRequestDp, 0x01);
  op_inc_dp(ctx, kGameStepDp);
  ZV_RTS(0x008930);
}

// ---- $8A06: machine 1 step 1 ----
// Port-0 command 2; in every other call the fixed colour one level darker (all three planes
// from $0E27); the scale word 4 lower, and at $0073 the step ends (CGWSEL value $10, step 2);
// perspective set-up and palette animation with the 16-bit accumulator.
ZevazeResult bank_00_8A06_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008A06);
  // [$8A06] LDA #$02 (2) STA $46 (3) LDA $8E (3) AND #$04 (2) BNE (2) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0x02);
  dp8w(ctx, 0x46, 0x02);
  op_lda(ctx, dp8(ctx, kScaleWordDp));
  op_and(ctx, 0x04);
  OP_BRANCH(!ctx->flag_z, scale);
  // est. [$8A10] LDA $0E27 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, abs8(ctx, 0x0E27));
  OP_BRANCH(ctx->flag_z, scale);
  // est. [$8A15] DEC A (2) STA $0E27 (4) STA $0E28 (4) STA $0E29 (4) = 14
  ZV_CHARGE(14);
  op_dec_a(ctx);
  abs8w(ctx, 0x0E27, (uint8_t)ctx->a);
  abs8w(ctx, 0x0E28, (uint8_t)ctx->a);
  abs8w(ctx, 0x0E29, (uint8_t)ctx->a);
scale:
  // est. [$8A1F] REP #$20 (3) LDA $8E (4) SEC (2) SBC #$0004 (3) CMP #$0074 (3) BCS (2) = 17
  ZV_BLOCK_WATCH(17);
  op_rep(ctx, 0x20);
  op_lda(ctx, dp16(ctx, kScaleWordDp));
  op_sec(ctx);
  op_sbc(ctx, 0x0004);
  op_cmp(ctx, 0x0074);
  OP_BRANCH(ctx->flag_c, store);
  // est. [$8A2C] LDA #$0073 (3) LDX #$10 (2) STX $70 (3) LDX #$02 (2) STX $56 (3) = 13
  ZV_CHARGE(13);
  op_lda(ctx, 0x0073);
  op_ldx(ctx, 0x10);
  dp8w(ctx, kWindowCgwselDp, 0x10);
  op_ldx(ctx, 0x02);
  dp8w(ctx, kGameStepDp, 0x02);
store:
  // est. [$8A37] STA $8E (4) PHK (3) JSR $9EEC (6) JML $039489 (4) = 17
  ZV_BLOCK_WATCH(17);
  dp16w(ctx, kScaleWordDp, ctx->a);
  ZV_JSL_WATCH(0x008A39, 0x039489, bank_03_9489);
  ZV_CHARGE(6);  // est. [$8A3D] JSR (6)
  ZV_JSR_WATCH(0x008A3D, 0x00C152, bank_00_C152);
  ZV_CHARGE(9);  // est. [$8A40] SEP #$20 (3) RTS (6) = 9
  op_sep(ctx, 0x20);
  ZV_RTS(0x008A42);
}

// ---- $8A43: machine 1 step 2 ----
// Palette animation, then by DP $83 (0 at entry to the step): below $0B the perspective
// set-up; $0B-$0E one horizon step (line count from $8AB8, scroll increment from $8ABC) and
// the perspective set-up; $0F the horizon at line $2F in layout 1; $10 the sub-mode + 2.
ZevazeResult bank_00_8A43_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008A43);
  ZV_CHARGE(6);  // [$8A43] JSR (6)
  ZV_JSR(0x008A43, 0x00C152, bank_00_C152);
  // est. [$8A46] LDA $83 (3) CMP #$0F (2) BEQ (2) = 7
  ZV_CHARGE(7);
  op_lda(ctx, dp8(ctx, kHorizonStepDp));
  op_cmp(ctx, 0x0F);
  OP_BRANCH(ctx->flag_z, line_set);
  // est. [$8A4C] CMP #$10 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x10);
  OP_BRANCH(ctx->flag_z, leave);
  // est. [$8A50] CMP #$0B (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x0B);
  OP_BRANCH(!ctx->flag_c, perspective);
  ZV_CHARGE(6);  // est. [$8A54] JSR (6)
  ZV_JSR_WATCH(0x008A54, 0x00A60C, bank_00_A60C);
  // [$8A57] JSR $97E3 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008A57, 0x0097E3, bank_00_97E3);
  // est. [$8A5A] LDX $83 (3) LDY $74 (3) LDA $8AAD,X (4) STA $0EA0,Y (5) LDA $0EA3,Y (4) CLC (2)
  //         ADC $8AB1,X (4) STA $0EA3,Y (5) LDA $7B (3) CLC (2) ADC $8AB1,X (4) STA $7B (3)
  //         LDA #$02 (2) STA $5C (3) = 47
  ZV_CHARGE(47);
  op_ldx(ctx, dp8(ctx, kHorizonStepDp));
  op_ldy(ctx, dp8(ctx, kViewOffsetDp));
  zv_index_cycle(ctx, 0x8AAD, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, 0x8AAD)));
  abs8w(ctx, (uint16_t)(0x0EA0 + ctx->y), (uint8_t)ctx->a);
  zv_index_cycle(ctx, 0x0EA3, ctx->y);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, 0x0EA3)));
  op_clc(ctx);
  zv_index_cycle(ctx, 0x8AB1, ctx->x);
  op_adc(ctx, rd8(ctx, ea_absx(ctx, 0x8AB1)));
  wr8(ctx, ea_absy(ctx, 0x0EA3), (uint8_t)ctx->a);
  op_lda(ctx, dp8(ctx, 0x7B));
  op_clc(ctx);
  zv_index_cycle(ctx, 0x8AB1, ctx->x);
  op_adc(ctx, rd8(ctx, ea_absx(ctx, 0x8AB1)));
  dp8w(ctx, 0x7B, (uint8_t)ctx->a);
  op_lda(ctx, 0x02);
  dp8w(ctx, kScreenLayoutDp, 0x02);
perspective:
  // est. [$8A7A] LDA #$01 (2) STA $81 (3) PHK (3) JSR $9EEC (6) JML $039489 (4) = 18
  ZV_BLOCK_WATCH(18);
  op_lda(ctx, 0x01);
  dp8w(ctx, kMode7ViewFlagDp, 0x01);
  ZV_JSL_WATCH(0x008A7E, 0x039489, bank_03_9489);
  // est. [$8A82] INC $83 (5) RTS (6) = 11
  ZV_CHARGE(11);
  op_inc_dp(ctx, kHorizonStepDp);
  ZV_RTS(0x008A84);

line_set:
  // est. [$8A85] JSR (6)
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x008A85, 0x00A60C, bank_00_A60C);
  // [$8A88] JSR $A2E6 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008A88, 0x00A2E6, bank_00_A2E6);
  ZV_CHARGE(13);  // est. [$8A8B] PHK (3) JSR $9EE8 (6) JML $0394CF (4)
  ZV_JSL_WATCH(0x008A8B, 0x0394CF, bank_03_94CF);
  // est. [$8A8F] LDX $74 (3) LDA #$2F (2) STA $0EA0,X (5) INC $83 (5) LDA #$01 (2) STA $5C (3)
  //         STA $6B (3) RTS (6) = 29
  ZV_CHARGE(29);
  op_ldx(ctx, dp8(ctx, kViewOffsetDp));
  op_lda(ctx, 0x2F);
  wr8(ctx, ea_absx(ctx, 0x0EA0), 0x2F);
  op_inc_dp(ctx, kHorizonStepDp);
  op_lda(ctx, 0x01);
  dp8w(ctx, kScreenLayoutDp, 0x01);
  dp8w(ctx, kWindowModeDp, 0x01);
  ZV_RTS(0x008A9E);

leave:
  // est. [$8A9F] JSR (6)
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x008A9F, 0x00A60C, bank_00_A60C);
  // [$8AA2] JSR $A2E6 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008AA2, 0x00A2E6, bank_00_A2E6);
  ZV_CHARGE(13);  // est. [$8AA5] PHK (3) JSR $9EE8 (6) JML $0394CF (4)
  ZV_JSL_WATCH(0x008AA5, 0x0394CF, bank_03_94CF);
  // est. [$8AA9] LDX $74 (3) LDA #$2F (2) STA $0EA0,X (5) INC $55 (5) INC $55 (5) STZ $56 (3)
  //         RTS (6) = 29
  ZV_CHARGE(29);
  op_ldx(ctx, dp8(ctx, kViewOffsetDp));
  op_lda(ctx, 0x2F);
  wr8(ctx, ea_absx(ctx, 0x0EA0), 0x2F);
  op_inc_dp(ctx, kGameSubmodeDp);
  op_inc_dp(ctx, kGameSubmodeDp);
  dp8w(ctx, kGameStepDp, 0x00);
  ZV_RTS(0x008AB6);
}

// ---- $8AC0: the step dispatcher is in step_dispatch.cpp ----

// ---- $8ACD: machine 2 step 0 ----
// Race-start initialisation, Mode 7 centre, caption with header; whole-palette upload,
// perspective view and race screen layout; both view HDMA table halves built; horizon at line
// $2F in both; black fixed colours; quick fade in; next step.
ZevazeResult bank_00_8ACD_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008ACD);
  ZV_CHARGE(6);  // [$8ACD] JSR (6)
  ZV_JSR(0x008ACD, 0x0089D5, bank_00_89D5);
  // [$8AD0] JSR $97E3 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008AD0, 0x0097E3, bank_00_97E3);
  // [$8AD3] JSR $AB8A (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008AD3, 0x00AB8A, bank_00_AB8A);
  // est. [$8AD6] LDA #$01 (2) STA $98 (3) STA $81 (3) STA $5C (3) JSR (6) = 17
  ZV_CHARGE(17);
  op_lda(ctx, 0x01);
  dp8w(ctx, kPaletteUploadRequestDp, 0x01);
  dp8w(ctx, kMode7ViewFlagDp, 0x01);
  dp8w(ctx, kScreenLayoutDp, 0x01);
  ZV_JSR_WATCH(0x008ADE, 0x00A27B, bank_00_A27B);
  // [$8AE1] JSR $A2E6 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008AE1, 0x00A2E6, bank_00_A2E6);
  ZV_CHARGE(13);  // est. PHK (3) JSR $9EE8 (6) JML $0394CF (4)
  ZV_JSL_WATCH(0x008AE4, 0x0394CF, bank_03_94CF);
  // [$8AE8] JSR $A2E6 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x008AE8, 0x00A2E6, bank_00_A2E6);
  ZV_CHARGE(13);  // est. PHK (3) JSR $9EE8 (6) JML $0394CF (4)
  ZV_JSL_WATCH(0x008AEB, 0x0394CF, bank_03_94CF);
  // est. [$8AEF] LDA #$2F (2) STA $0EA0 (4) STA $0EB0 (4) LDA #$E0 (2) 6 x STA abs (24)
  //         LDA #$01 (2) STA $61 (3) STA $60 (3) INC $56 (5) RTS (6) = 55
  ZV_CHARGE(55);
  op_lda(ctx, 0x2F);
  abs8w(ctx, 0x0EA0, 0x2F);
  abs8w(ctx, 0x0EB0, 0x2F);
  op_lda(ctx, 0xE0);
  for (uint16_t a = 0x0E27; a <= 0x0E2C; a++) abs8w(ctx, a, 0xE0);
  op_lda(ctx, 0x01);
  dp8w(ctx, kFadeDelayDp, 0x01);
  dp8w(ctx, kFadeRequestDp, 0x01);
  op_inc_dp(ctx, kGameStepDp);
  ZV_RTS(0x008B13);
}

// ---- $8B14: machine 2 step 1 ----
// Demo race: on at once. Attract mode: colour window set, on. Otherwise the caption blinks
// and the first new press decides: A, B or Start go on (effect sound, course sound upload),
// Select or Down the next course, Up the previous one (0-6 with wrap), with a fade out.
ZevazeResult bank_00_8B14_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008B14);
  // [$8B14] LDA $0F50 (4) BNE (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, abs8(ctx, kDemoRaceNumber));
  OP_BRANCH(!ctx->flag_z, next_submode);
  // est. [$8B19] LDA $5B (3) BNE (2) = 5
  ZV_CHARGE(5);
  op_lda(ctx, dp8(ctx, kAttractModeDp));
  OP_BRANCH(!ctx->flag_z, go_on);
  // est. [$8B1D] STZ $46 (3) JSR (6) = 9
  ZV_CHARGE(9);
  dp8w(ctx, 0x46, 0x00);
  ZV_JSR_WATCH(0x008B1F, 0x008B6C, bank_00_8B6C);
  // est. [$8B22] LDA $67 (3) BMI (2) = 5
  ZV_CHARGE(5);
  op_lda(ctx, dp8(ctx, 0x67));
  OP_BRANCH(ctx->flag_n, confirm);
  // est. [$8B26] LDA $68 (3) BMI (2) = 5
  ZV_CHARGE(5);
  op_lda(ctx, dp8(ctx, 0x68));
  OP_BRANCH(ctx->flag_n, confirm);
  // est. [$8B2A] ASL (2) ASL (2) BMI (2) = 6: Select
  ZV_CHARGE(6);
  op_asl_a(ctx);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, course_up);
  // est. [$8B2E] ASL (2) BMI (2) = 4: Start
  ZV_CHARGE(4);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, confirm);
  // est. [$8B31] ASL (2) BMI (2) = 4: Up
  ZV_CHARGE(4);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, course_down);
  // est. [$8B34] ASL (2) BMI (2) = 4: Down
  ZV_CHARGE(4);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, course_up);
  ZV_CHARGE(6);  // est. [$8B37] RTS (6)
  ZV_RTS(0x008B37);

confirm:
  // [$8B38] JSR (6)
  ZV_BLOCK(0x008B38, 6);
  ZV_JSR(0x008B38, 0x00F9D9, bank_00_F9D9);
  // [$8B3B] JSR $F7E0 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x008B3B, 0x00F7E0, bank_00_F7E0);
go_on:
  // est. [$8B3E] LDA #$10 (2) STA $70 (3) LDA #$01 (2) STA $6B (3) = 10
  ZV_BLOCK_WATCH(10);
  op_lda(ctx, 0x10);
  dp8w(ctx, kWindowCgwselDp, 0x10);
  op_lda(ctx, 0x01);
  dp8w(ctx, kWindowModeDp, 0x01);
next_submode:
  // est. [$8B46] STZ $56 (3) INC $55 (5) RTS (6) = 14
  ZV_BLOCK_WATCH(14);
  dp8w(ctx, kGameStepDp, 0x00);
  op_inc_dp(ctx, kGameSubmodeDp);
  ZV_RTS(0x008B4A);

course_up:
  // est. [$8B4B] INC $53 (5) LDA $53 (3) CMP #$07 (2) BNE (2) = 12
  ZV_BLOCK_WATCH(12);
  op_inc_dp(ctx, kCourseChoiceDp);
  op_lda(ctx, dp8(ctx, kCourseChoiceDp));
  op_cmp(ctx, 0x07);
  OP_BRANCH(!ctx->flag_z, course_changed);
  // est. [$8B53] STZ $53 (3) BRA (3) = 6
  ZV_CHARGE(6);
  dp8w(ctx, kCourseChoiceDp, 0x00);
  goto course_changed;

course_down:
  // est. [$8B57] DEC $53 (5) BPL (2) = 7
  ZV_BLOCK_WATCH(7);
  op_dec_dp(ctx, kCourseChoiceDp);
  OP_BRANCH(!ctx->flag_n, course_changed);
  // est. [$8B5B] LDA #$06 (2) STA $53 (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x06);
  dp8w(ctx, kCourseChoiceDp, 0x06);

course_changed:
  // est. [$8B5E] LDA #$01 (2) STA $61 (3) LDA #$02 (2) STA $60 (3) INC $56 (5) JSR (6) = 21
  ZV_BLOCK_WATCH(21);
  op_lda(ctx, 0x01);
  dp8w(ctx, kFadeDelayDp, 0x01);
  op_lda(ctx, 0x02);
  dp8w(ctx, kFadeRequestDp, 0x02);
  op_inc_dp(ctx, kGameStepDp);
  ZV_JSR_WATCH(0x008B68, 0x00F9D9, bank_00_F9D9);
  ZV_CHARGE(6);  // est. [$8B6B] RTS (6)
  ZV_RTS(0x008B6B);
}

// ---- $8B6C: sprite blinker ----
// frame_counter AND $3F below $18: the high-table bytes $0400-$0405 := $FF (sprites 0-23
// large and past X 255), otherwise 0.
ZevazeResult bank_00_8B6C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008B6C);
  // [$8B6C] LDA $51 (3) AND #$3F (2) CMP #$18 (2) BCS (2) = 9
  ZV_CHARGE(9);
  op_lda(ctx, dp8(ctx, kFrameCounterDp));
  op_and(ctx, 0x3F);
  op_cmp(ctx, 0x18);
  OP_BRANCH(ctx->flag_c, clear);
  // est. [$8B74] LDA #$FF (2) 6 x STA abs (24) RTS (6) = 32
  ZV_CHARGE(32);
  op_lda(ctx, 0xFF);
  for (uint16_t a = 0x0400; a <= 0x0405; a++) abs8w(ctx, a, 0xFF);
  ZV_RTS(0x008B88);
clear:
  // est. [$8B89] 6 x STZ abs (24) RTS (6) = 30
  ZV_BLOCK_WATCH(30);
  for (uint16_t a = 0x0400; a <= 0x0405; a++) abs8w(ctx, a, 0x00);
  ZV_RTS(0x008B9B);
}

// ---- $8B9C: machine 2 step 2 ----
// The view off (layout 0, no Mode 7 matrix, window mode 0, no palette upload), back to step 0.
ZevazeResult bank_00_8B9C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008B9C);
  ZV_CHARGE(21);  // est. [$8B9C] 5 x STZ dp (15) RTS (6) = 21
  dp8w(ctx, kScreenLayoutDp, 0);
  dp8w(ctx, kMode7ViewFlagDp, 0);
  dp8w(ctx, kWindowModeDp, 0);
  dp8w(ctx, kPaletteUploadRequestDp, 0);
  dp8w(ctx, kGameStepDp, 0);
  ZV_RTS(0x008BA6);
}
