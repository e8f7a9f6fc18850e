// The race-state handlers: while race_status is non-zero the player frame runs one of these
// once per frame in place of the controls. Each advances one end-of-race sequence on the
// countdown DP $CD (counted down by the race frame): the race-finish fade ($B3B6), the wreck
// ($B2F4), the finish run ($B3EF), the turn toward the followed vehicle ($B4DC) and the final
// race end with its script, tile uploads and records ($B529).
//
// Cycle charges: the instruction sequences are worked out from the step addresses; where the
// labels do not pin a block's instructions the sum is an estimate of the same form (base
// cycles with width extras).
// In ROM address order: $B2F4, $B3B6, $B3EF, $B4DC, $B529.
#include "game/player/view_ops.h"

using namespace pview;

namespace {

enum {
  kCountdownDp = kStepTimerDp, kSoundMuteDp = 0xE1, kViewBaseDp = 0xB6, kViewOffsetBDp = 0xB4,
  kRaceEndCounterDp = 0xBE, kRaceEndCounterHighDp = 0xBF, kFinishResult = 0x0EE7,
  kFinishPlace = 0x0DCC, kFollowedSlot = 0x0DCD, kCgramFill = 0x0E26, kColourMathExtra = 0x0E23,
  kOamHighEntries44 = 0x040B, kScriptState = 0x0973,
};

// $0BD1 one step up (0 after $BF) or down ($BF after 0).
}  // namespace

// ---- $B2F4: wreck ----
// DP $CF counts 6 to $30: the vehicle coasts on its heading at speed $0200 while the screen
// flashes (CGRAM filled on counts $13, $15, $17), goes black at $2F; then, on DP $CD, the
// screen fades in while the vehicle moves, the vehicle spins, and the race ends (sub-mode 6).
ZevazeResult bank_00_B2F4_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B2F4);
  // [$B2F4] LDA #$20 (2) STA $0B10 (4) STZ $E1 (3) LDA #$C0 (2) STA $040B (4) LDA $CF (3)
  //         CMP #$30 (2) BCS (2) = 22
  ZV_CHARGE(22);
  op_lda(ctx, 0x20);
  sta(ctx, kControls);
  stz_dp(ctx, kSoundMuteDp);
  op_lda(ctx, 0xC0);
  sta(ctx, kOamHighEntries44);
  lda_dp(ctx, kRaceSequenceDp);
  op_cmp(ctx, 0x30);
  OP_BRANCH(ctx->flag_c, settled);
  // [$B306] INC $CF (5) LDA $CF (3) CMP #$09 (2) BEQ (2) = 12 (an estimate)
  ZV_BLOCK_WATCH(12);
  inc_dp(ctx, kRaceSequenceDp);
  lda_dp(ctx, kRaceSequenceDp);
  op_cmp(ctx, 0x09);
  OP_BRANCH(ctx->flag_z, step_09);
  // est. CMP #$13 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x13);
  OP_BRANCH(ctx->flag_z, step_13);
  // est. CMP #$17 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x17);
  OP_BRANCH(ctx->flag_z, step_13);
  // est. CMP #$15 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x15);
  OP_BRANCH(ctx->flag_z, step_15);
  // est. CMP #$2F (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x2F);
  OP_BRANCH(ctx->flag_z, step_2f);
  // est. BRA (3) = 3
  ZV_CHARGE(3);
  goto moved;
step_09:
  // [$B336] STZ $46 (3) LDA #$80 (2) STA $48 (3) STA $45 (3) = 11
  ZV_BLOCK(0x00B336, 11);
  stz_dp(ctx, kSoundCommandPort0Dp);
  op_lda(ctx, 0x80);
  sta_dp(ctx, kSoundByte48Dp);
  sta_dp(ctx, kSoundByte45Dp);
  goto moved;
step_13:
  // [$B35B] LDA #$FF (2) STA $0E26 (4) LDA #$E0 (2) STA $0E2F (4) INC $98 (5) INC $98 (5)
  //         STZ $50 (3) RTS (6) = 31
  ZV_BLOCK(0x00B35B, 31);
  op_lda(ctx, 0xFF);
  sta(ctx, kCgramFill);
  op_lda(ctx, 0xE0);
  sta(ctx, kColdataLow);
  inc_dp(ctx, kPaletteUploadRequestDp);
  inc_dp(ctx, kPaletteUploadRequestDp);
  stz_dp(ctx, kOamUploadModeDp);
  ZV_RTS(0x00B36B);
step_15:
  // [$B36C] LDA #$1F (2) STA $0E26 (4) INC $98 (5) INC $98 (5) RTS (6) = 22
  ZV_BLOCK(0x00B36C, 22);
  op_lda(ctx, 0x1F);
  sta(ctx, kCgramFill);
  inc_dp(ctx, kPaletteUploadRequestDp);
  inc_dp(ctx, kPaletteUploadRequestDp);
  ZV_RTS(0x00B375);
step_2f:
  // [$B321] LDA #$FF (2) STA $CD (3) STZ $5D (3) LDA #$10 (2) STA $6E (3) LDA #$04 (2)
  //         TSB $B8 (5) LDX #$00 (2) JSR $C116 (6) = 28
  ZV_BLOCK(0x00B321, 28);
  op_lda(ctx, 0xFF);
  sta_dp(ctx, kCountdownDp);
  stz_dp(ctx, kInidispShadowDp);
  op_lda(ctx, 0x10);
  sta_dp(ctx, kWindowTmwDp);
  op_lda(ctx, 0x04);
  tsb_dp(ctx, kRaceFlagsDp);
  op_ldx(ctx, 0x00);
  ZV_JSR(0x00B331, 0x00C116, bank_00_C116);
  // [$B334] BRA (3) = 3
  ZV_CHARGE(3);
  goto moved;
moved:
  // [$B33E] LDA #$80 (2) TRB $0B00 (6) LDA $0BD0 (4) STA $0BE0 (4) LDA $0BD1 (4) STA $0BE1 (4)
  //         LDA #$02 (2) STA $0B21 (4) STZ $0B20 (4) JSR $9EAB (6) = 40
  ZV_BLOCK(0x00B33E, 40);
  op_lda(ctx, 0x80);
  trb(ctx, kSlotStatus);
  lda(ctx, kHeading);
  sta(ctx, kSlotDirection);
  lda(ctx, kHeadingHigh);
  sta(ctx, kDirectionHigh);
  op_lda(ctx, 0x02);
  sta(ctx, kSpeedHigh);
  stz(ctx, kSlotSpeed);
  ZV_JSR(0x00B357, 0x009EAB, bank_00_9EAB);
  // [$B35A] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00B35A);
settled:
  // [$B376] LDA $CD (3) BEQ (2) = 5
  ZV_BLOCK(0x00B376, 5);
  lda_dp(ctx, kCountdownDp);
  OP_BRANCH(ctx->flag_z, leave);
  // CMP #$50 (2) BCC (2) = 4
  ZV_CHARGE(4);

  op_cmp(ctx, 0x50);
  if (!ctx->flag_c) {
    zv_cycle(ctx);
    // [$B3A0] RTS (6) = 6
    ZV_BLOCK(0x00B3A0, 6);
    ZV_RTS(0x00B3A0);
  }
  // [$B37E] CMP #$80 (2) BCC (2) = 4
  ZV_BLOCK(0x00B37E, 4);
  op_cmp(ctx, 0x80);
  OP_BRANCH(!ctx->flag_c, spin);
  // [$B382] LDA #$FF (2) SEC (2) SBC $CD (3) LSR A x3 (6) STA $5D (3) JSR $9EAB (6) = 22
  ZV_BLOCK(0x00B382, 22);
  op_lda(ctx, 0xFF);
  op_sec(ctx);
  sbc_dp(ctx, kCountdownDp);
  for (int i = 0; i < 3; i++) op_lsr_a(ctx);
  sta_dp(ctx, kInidispShadowDp);
  ZV_JSR(0x00B38C, 0x009EAB, bank_00_9EAB);
  // RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00B38F);
spin:
  // [$B391] LDA $0BD1 (4) CLC (2) ADC #$02 (2) CMP #$C0 (2) BCC (2) = 12
  ZV_BLOCK(0x00B391, 12);
  lda(ctx, kHeadingHigh);
  op_clc(ctx);
  op_adc(ctx, 0x02);
  op_cmp(ctx, 0xC0);
  if (ctx->flag_c) {
    // SBC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_sbc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // STA $0BD1 (4) RTS (6) = 10
  ZV_CHARGE(10);
  sta(ctx, kHeadingHigh);
  ZV_RTS(0x00B3A0);
leave:
  // [$B3A1] JSL $039159 (8) = 8
  ZV_BLOCK(0x00B3A1, 8);
  ZV_JSL(0x00B3A1, 0x039159, bank_03_9159);
  // [$B3A5] LDA #$FF (2) STA $0F39 (4) LDA #$02 (2) STA $0F3A (4) LDA #$06 (2) STA $55 (3)
  //         STZ $56 (3) RTS (6) = 26
  ZV_CHARGE(26);
  op_lda(ctx, 0xFF);
  sta(ctx, kRaceEndCount);
  op_lda(ctx, 0x02);
  sta(ctx, kRaceEndReason);
  op_lda(ctx, 0x06);
  sta_dp(ctx, kGameSubmodeDp);
  stz_dp(ctx, kGameStepDp);
  ZV_RTS(0x00B3B5);
}

// ---- $B3B6: race-finish fade ----
// Silence while DP $CD reads $80 or more, then brightness DP $CD / 8; at 0 the results-screen
// step, the player's palette row, the result-slot copy and sub-mode 7.
ZevazeResult bank_00_B3B6_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B3B6);
  // [$B3B6] LDA #$80 (2) STA $45 (3) LDA #$20 (2) STA $0B10 (4) LDA $CD (3) BEQ (2) = 16
  ZV_CHARGE(16);
  op_lda(ctx, 0x80);
  sta_dp(ctx, kSoundByte45Dp);
  op_lda(ctx, 0x20);
  sta(ctx, kControls);
  lda_dp(ctx, kCountdownDp);
  OP_BRANCH(ctx->flag_z, leave);
  // CMP #$80 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x80);
  if (ctx->flag_c) {
    // [$B3C7] STZ $46 (3) RTS (6) = 9
    ZV_BLOCK(0x00B3C7, 9);
    stz_dp(ctx, kSoundCommandPort0Dp);
    ZV_RTS(0x00B3C9);
  }
  zv_cycle(ctx);
  // [$B3CA] LSR A x3 (6) STA $5D (3) LDA #$03 (2) STA $46 (3) RTS (6) = 20
  ZV_BLOCK(0x00B3CA, 20);
  for (int i = 0; i < 3; i++) op_lsr_a(ctx);
  sta_dp(ctx, kInidispShadowDp);
  op_lda(ctx, 0x03);
  sta_dp(ctx, kSoundCommandPort0Dp);
  ZV_RTS(0x00B3D3);
leave:
  // [$B3D4] LDA #$80 (2) STA $5D (3) JSR $D0AA (6) = 11
  ZV_BLOCK(0x00B3D4, 11);
  op_lda(ctx, 0x80);
  sta_dp(ctx, kInidispShadowDp);
  ZV_JSR(0x00B3D8, 0x00D0AA, bank_00_D0AA);
  // [$B3DB] LDA #$80 (2) STA $5D (3) LDX #$00 (2) JSR $C116 (6) = 13
  ZV_CHARGE(13);
  op_lda(ctx, 0x80);
  sta_dp(ctx, kInidispShadowDp);
  op_ldx(ctx, 0x00);
  ZV_JSR(0x00B3E1, 0x00C116, bank_00_C116);
  // [$B3E4] JSL $039159 (8) = 8
  ZV_CHARGE(8);
  ZV_JSL(0x00B3E4, 0x039159, bank_03_9159);
  // [$B3E8] LDA #$07 (2) STA $55 (3) STZ $56 (3) RTS (6) = 14
  ZV_CHARGE(14);
  op_lda(ctx, 0x07);
  sta_dp(ctx, kGameSubmodeDp);
  stz_dp(ctx, kGameStepDp);
  ZV_RTS(0x00B3EE);
}

// ---- $B3EF: finish run ----
// The view follows the slot $0DCD while DP $CD runs out; the result then picks the next
// state: 8 (a result), a menu or sub-mode change (none), or for the winner's run of race type
// 0 the run straight ahead (status 9 when DP $CD runs out, $11 past the course end on course
// 4 with the heading at 0).
ZevazeResult bank_00_B3EF_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B3EF);
  // [$B3EF] LDA $5B (3) BNE (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kAttractModeDp);
  if (ctx->flag_z) {
    // [$B3F3] STZ $46 (3) LDA $CD (3) CMP #$B1 (2) BCS (2) = 10
    ZV_BLOCK(0x00B3F3, 10);
    stz_dp(ctx, kSoundCommandPort0Dp);
    lda_dp(ctx, kCountdownDp);
    op_cmp(ctx, 0xB1);
    if (!ctx->flag_c) {
      // [$B3FB] LDA #$08 (2) STA $46 (3) = 5
      ZV_BLOCK(0x00B3FB, 5);
      op_lda(ctx, 0x08);
      sta_dp(ctx, kSoundCommandPort0Dp);
    } else {
      zv_cycle(ctx);
    }
  } else {
    zv_cycle(ctx);
  }
  // [$B3FF] STZ $47 (3) LDA #$C0 (2) STA $040B (4) LDY $0DCD (4) LDA $58 (3) BNE (2) = 18
  ZV_BLOCK(0x00B3FF, 18);
  stz_dp(ctx, kSoundByte47Dp);
  op_lda(ctx, 0xC0);
  sta(ctx, kOamHighEntries44);
  ldy(ctx, kFollowedSlot);
  lda_dp(ctx, kRaceTypeDp);
  if (ctx->flag_z) {
    // LDA $0EE7 (4) DEC A (2) BEQ (2) = 8
    ZV_CHARGE(8);
    lda(ctx, kFinishResult);
    op_dec_a(ctx);
    OP_BRANCH(ctx->flag_z, winner);
  } else {
    zv_cycle(ctx);
  }
  // [$B413] LDA $CD (3) BEQ (2) = 5
  ZV_BLOCK(0x00B413, 5);
  lda_dp(ctx, kCountdownDp);
  OP_BRANCH(ctx->flag_z, run_out);
  // CMP #$AA (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0xAA);
  if (ctx->flag_z) {
    // LDA #$02 (2) TRB $C3 (5) = 7
    ZV_CHARGE(7);
    op_lda(ctx, 0x02);
    trb_dp(ctx, kRaceStatusDp);
  } else {
    zv_cycle(ctx);
  }
  // [$B41F] LDA $0EE7 (4) BNE (2) = 6
  ZV_BLOCK(0x00B41F, 6);
  lda(ctx, kFinishResult);
  if (!ctx->flag_z) {
    zv_cycle(ctx);
    // [$B42F] JSR $B0A6 (6) = 6
    ZV_BLOCK(0x00B42F, 6);
    ZV_JSR(0x00B42F, 0x00B0A6, bank_00_B0A6);
    // [$B432] RTS (6) = 6
    ZV_CHARGE(6);
    ZV_RTS(0x00B432);
  }
  // LDA $5B (3) BNE (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kAttractModeDp);
  if (!ctx->flag_z) {
    zv_cycle(ctx);
    // [$B42E] RTS (6) = 6
    ZV_BLOCK(0x00B42E, 6);
    ZV_RTS(0x00B42E);
  }
  // [$B428] LDA $0DCC (4) ASL A (2) TSB $B8 (5) = 11
  ZV_BLOCK(0x00B428, 11);
  lda(ctx, kFinishPlace);
  op_asl_a(ctx);
  tsb_dp(ctx, kRaceFlagsDp);
  // [$B42E] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00B42E);
run_out:
  // [$B433] LDA $0EE7 (4) BNE (2) = 6
  ZV_BLOCK(0x00B433, 6);
  lda(ctx, kFinishResult);
  if (!ctx->flag_z) {
    zv_cycle(ctx);
    // [$B441] LDA #$5A (2) STA $CD (3) LDA #$08 (2) STA $C3 (3) RTS (6) = 16
    ZV_BLOCK(0x00B441, 16);
    op_lda(ctx, 0x5A);
    sta_dp(ctx, kCountdownDp);
    op_lda(ctx, 0x08);
    sta_dp(ctx, kRaceStatusDp);
    ZV_RTS(0x00B449);
  }
  // LDA $5B (3) BNE (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kAttractModeDp);
  if (!ctx->flag_z) {
    zv_cycle(ctx);
    // [$B44A] PHP (3) JMP $C90A (3) = 6
    ZV_BLOCK(0x00B44A, 6);
    op_php(ctx);
    ZV_JMP(0x00B44B, 0x00C90A, bank_00_C90A);
  }
  // [$B43C] LDA #$04 (2) STA $5A (3) RTS (6) = 11
  ZV_BLOCK(0x00B43C, 11);
  op_lda(ctx, 0x04);
  sta_dp(ctx, kMenuCursorDp);
  ZV_RTS(0x00B440);
winner:
  // [$B44E] JSR $B0A6 (6) = 6
  ZV_BLOCK(0x00B44E, 6);
  ZV_JSR(0x00B44E, 0x00B0A6, bank_00_B0A6);
  // [$B451] LDA $CD (3) BEQ (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kCountdownDp);
  OP_BRANCH(ctx->flag_z, winner_out);
  // [$B455] LDA $0BD1 (4) BEQ (2) = 6
  ZV_BLOCK(0x00B455, 6);
  lda(ctx, kHeadingHigh);
  if (!ctx->flag_z) {
    // CMP #$60 (2) BCS (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, 0x60);
    if (!ctx->flag_c) {
      // [$B45E] DEC $0BD1 (6) BRA (3) = 9
      ZV_BLOCK(0x00B45E, 9);
      op_dec_abs(ctx, kHeadingHigh);
    } else {
      zv_cycle(ctx);
      // [$B465] INC $0BD1 (6) LDA $0BD1 (4) CMP #$C0 (2) BNE (2) = 14
      ZV_BLOCK(0x00B465, 14);
      op_inc_abs(ctx, kHeadingHigh);
      lda(ctx, kHeadingHigh);
      op_cmp(ctx, 0xC0);
      if (ctx->flag_z) {
        // [$B46F] STZ $0BD1 (4) = 4
        ZV_BLOCK(0x00B46F, 4);
        stz(ctx, kHeadingHigh);
      } else {
        zv_cycle(ctx);
      }
    }
  } else {
    zv_cycle(ctx);
  }
  // [$B472] LDA #$01 (2) TSB $C3 (5) BNE (2) = 9
  ZV_BLOCK(0x00B472, 9);
  op_lda(ctx, 0x01);
  tsb_dp(ctx, kRaceStatusDp);
  if (ctx->flag_z) {
    // [$B478] REP #$20 (3) LDA $0B70,Y (5) LSR A (2) CLC (2) ADC $0B70,Y (5) STA $B6 (4)
    //         SEP #$20 (3) = 24
    ZV_BLOCK(0x00B478, 24);
    op_rep(ctx, 0x20);
    lda_y(ctx, kPosX);
    op_lsr_a(ctx);
    op_clc(ctx);
    adc_y(ctx, kPosX);
    sta_dp(ctx, kViewBaseDp);
    op_sep(ctx, 0x20);
  } else {
    zv_cycle(ctx);
  }
  // [$B486] REP #$21 (3) LDA $0B70,Y (5) STA $0B70 (5) LDA $13FE (5) ADC #$0060 (3)
  //         CMP $0B90 (5) BCC (2) = 28
  ZV_BLOCK(0x00B486, 28);
  op_rep(ctx, 0x21);
  lda_y(ctx, kPosX);
  sta(ctx, kPosX);
  lda(ctx, kCourseStartY);
  op_adc(ctx, 0x0060);
  cmp(ctx, kPosY);
  if (ctx->flag_c) {
    // [$B499] LDA $0B90 (5) ADC #$0004 (3, +1 from the compare's carry) STA $0B90 (5)
    //         SEP #$20 (3) RTS (6) = 22
    ZV_BLOCK_WATCH(22);
    lda(ctx, kPosY);
    op_adc(ctx, 0x0004);
    sta(ctx, kPosY);
    op_sep(ctx, 0x20);
    ZV_RTS(0x00B4A4);
  }
  zv_cycle(ctx);
  // [$B4A5] SEP #$20 (3) LDA $53 (3) CMP #$04 (2) BNE (2) = 10
  ZV_BLOCK(0x00B4A5, 10);
  op_sep(ctx, 0x20);
  lda_dp(ctx, kCourseChoiceDp);
  op_cmp(ctx, 0x04);
  if (ctx->flag_z) {
    // LDA $0BD1 (4) BNE (2) = 6
    ZV_CHARGE(6);
    lda(ctx, kHeadingHigh);
    if (ctx->flag_z) {
      // [$B4B2] LDA #$11 (2) STA $C3 (3) LDA #$10 (2) STA $BF (3) STZ $BE (3) LDA #$FF (2)
      //         STA $040B (4) = 19
      ZV_BLOCK(0x00B4B2, 19);
      op_lda(ctx, 0x11);
      sta_dp(ctx, kRaceStatusDp);
      op_lda(ctx, 0x10);
      sta_dp(ctx, kRaceEndCounterHighDp);
      stz_dp(ctx, kRaceEndCounterDp);
      op_lda(ctx, 0xFF);
      sta(ctx, kOamHighEntries44);
    } else {
      zv_cycle(ctx);
    }
  } else {
    zv_cycle(ctx);
  }
  // [$B4C1] RTS (6) = 6

  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00B4C1);
winner_out:
  // [$B4C2] LDA #$B4 (2) STA $CD (3) LDA #$09 (2) STA $C3 (3) REP #$20 (3) LDA $0B70,Y (5)
  //         LSR A (2) CLC (2) ADC $0B70,Y (5) SEC (2) SBC $B6 (4) STA $B4 (4) SEP #$20 (3)
  //         RTS (6) = 46
  ZV_BLOCK(0x00B4C2, 46);
  op_lda(ctx, 0xB4);
  sta_dp(ctx, kCountdownDp);
  op_lda(ctx, 0x09);
  sta_dp(ctx, kRaceStatusDp);
  op_rep(ctx, 0x20);
  lda_y(ctx, kPosX);
  op_lsr_a(ctx);
  op_clc(ctx);
  adc_y(ctx, kPosX);
  op_sec(ctx);
  sbc_dp(ctx, kViewBaseDp);
  sta_dp(ctx, kViewOffsetBDp);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00B4DB);
}

// ---- $B4DC: turn toward the followed vehicle ----
// After a result, the heading (and so the view) turns one step a frame toward the followed
// slot while its screen X is outside $68-$97; menu_cursor := 2 when DP $CD runs out.
ZevazeResult bank_00_B4DC_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B4DC);
  // [$B4DC] JSR $B0A6 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00B4DC, 0x00B0A6, bank_00_B0A6);
  // [$B4DF] LDY $0DCD (4) LDA $CD (3) BNE (2) = 9
  ZV_CHARGE(9);
  ldy(ctx, kFollowedSlot);
  lda_dp(ctx, kCountdownDp);
  if (ctx->flag_z) {
    // LDA #$02 (2) STA $5A (3) RTS (6) = 11
    ZV_CHARGE(11);
    op_lda(ctx, 0x02);
    sta_dp(ctx, kMenuCursorDp);
    ZV_RTS(0x00B4EA);
  }
  zv_cycle(ctx);
  // [$B4EB] LDA $0EE7 (4) DEC A (2) BNE (2) = 8
  ZV_BLOCK(0x00B4EB, 8);
  lda(ctx, kFinishResult);
  op_dec_a(ctx);
  if (!ctx->flag_z) {
    zv_cycle(ctx);
    // RTS (6) = 6
    ZV_BLOCK_WATCH(6);
    ZV_RTS(0x00B509);
  }
  // [$B4F1] LDA $0B00,Y (4) AND #$08 (2) BEQ (2) = 8
  ZV_BLOCK(0x00B4F1, 8);
  lda_y(ctx, kSlotStatus);
  op_and(ctx, 0x08);
  if (ctx->flag_z) {
    zv_cycle(ctx);
    // [$B509] RTS (6) = 6
    ZV_BLOCK_WATCH(6);
    ZV_RTS(0x00B509);
  }
  // [$B4F8] LDA $0C51,Y (4) BMI (2) = 6
  ZV_BLOCK(0x00B4F8, 6);
  lda_y(ctx, kDrawnScreenX + 1);
  OP_BRANCH(ctx->flag_n, left);
  // [$B4FD] BNE (2) = 2
  ZV_BLOCK(0x00B4FD, 2);
  OP_BRANCH(!ctx->flag_z, right);
  // [$B4FF] LDA $0C50,Y (4) CMP #$68 (2) BCC (2) = 8
  ZV_BLOCK(0x00B4FF, 8);
  lda_y(ctx, kDrawnScreenX);
  op_cmp(ctx, 0x68);
  OP_BRANCH(!ctx->flag_c, left);
  // [$B506] CMP #$98 (2) BCS (2) = 4
  ZV_BLOCK(0x00B506, 4);
  op_cmp(ctx, 0x98);
  OP_BRANCH(ctx->flag_c, right);
  // est. RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00B509);
right:
  // est. [$B50A] INC $0BD1 (6) LDA $0BD1 (4) CMP #$C0 (2) BNE (2) = 14
  ZV_BLOCK(0x00B50A, 14);
  op_inc_abs(ctx, kHeadingHigh);
  lda(ctx, kHeadingHigh);
  op_cmp(ctx, 0xC0);
  if (ctx->flag_z) {
    // est. STZ $0BD1 (4) = 4
    ZV_CHARGE(4);
    stz(ctx, kHeadingHigh);
  } else {
    zv_cycle(ctx);
  }
  // est. RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00B518);
left:
  // [$B519] DEC $0BD1 (6) LDA $0BD1 (4) CMP #$FF (2) BNE (2) = 14
  ZV_BLOCK(0x00B519, 14);
  op_dec_abs(ctx, kHeadingHigh);
  lda(ctx, kHeadingHigh);
  op_cmp(ctx, 0xFF);
  if (ctx->flag_z) {
    // LDA #$BF (2) STA $0BD1 (4) = 6
    ZV_CHARGE(6);
    op_lda(ctx, 0xBF);
    sta(ctx, kHeadingHigh);
  } else {
    zv_cycle(ctx);
  }
  // RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00B528);
}

// ---- $B529: final race end ----
// The view follows the race-end copy of the player; the counter DP $BE/$BF runs $1000 to 0:
// tile uploads and the script reset on $0E2C-$0E00, one script step a frame below $0E00, a
// fade over the last $3C frames, then the result is recorded and the game mode advances.
ZevazeResult bank_00_B529_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B529);
  // [$B529] REP #$20 (3) LDA $CD (4) AND #$00FF (3) BEQ (2) = 12 (an estimate)
  ZV_CHARGE(12);
  op_rep(ctx, 0x20);
  lda_dp(ctx, kCountdownDp);
  op_and(ctx, 0x00FF);
  if (ctx->flag_z) {
    zv_cycle(ctx);
  } else {
    // est. CMP #$0001 (3) BEQ (2) = 5
    ZV_CHARGE(5);
    op_cmp(ctx, 0x0001);
    if (ctx->flag_z) {
      zv_cycle(ctx);
      // The byte $E0 into $0E2F through Y, which is loaded again at $B53C.
      // est. [$B537] LDY #$E0 (2) STY $0E2F (4) = 6
      ZV_BLOCK_WATCH(6);
      op_ldy(ctx, 0xE0);
      sty(ctx, kColdataLow);
    } else {
      // [$B532] JSR $B0A6 (6) = 6
      ZV_BLOCK(0x00B532, 6);
      ZV_JSR(0x00B532, 0x00B0A6, bank_00_B0A6);
      // est. BRA (3) = 3
      ZV_CHARGE(3);
    }
  }
  // [$B53C] LDY $0DCD (4) LDA $0B70,Y (5) STA $0B70 (5) LDA $0C60,Y (5) CMP #$00A0 (3)
  //         BCC (2) = 24
  ZV_BLOCK(0x00B53C, 24);
  ldy(ctx, kFollowedSlot);
  lda_y(ctx, kPosX);
  sta(ctx, kPosX);
  lda_y(ctx, kDrawnScreenRow);
  op_cmp(ctx, 0x00A0);
  bool follow;
  if (ctx->flag_c) {
    // est. [$B54D] LDA $0B50,Y (5) BMI (2) = 7
    ZV_BLOCK_WATCH(7);
    lda_y(ctx, kVelY);
    follow = !ctx->flag_n;
    if (follow) {
      // est. BRA (3) = 3
      ZV_CHARGE(3);
    } else {
      zv_cycle(ctx);
    }
  } else {
    zv_cycle(ctx);
    // est. CMP #$0060 (3) BCS (2) = 5
    ZV_BLOCK_WATCH(5);
    op_cmp(ctx, 0x0060);
    follow = false;
    if (ctx->flag_c) {
      zv_cycle(ctx);
    } else {
      // est. [$B559] LDA $0B50,Y (5) BPL (2) = 7
      ZV_BLOCK_WATCH(7);
      lda_y(ctx, kVelY);
      follow = ctx->flag_n;
      if (!follow) zv_cycle(ctx);
    }
  }
  if (follow) {
    // [$B55E] CLC (2) LDA $0BA0 (5) ADC $0B60,Y (5) STA $0BA0 (5) LDA $0B90 (5)
    //         ADC $0B50,Y (5) AND #$0FFF (3) STA $0B90 (5) = 35
    ZV_BLOCK(0x00B55E, 35);
    op_clc(ctx);
    lda(ctx, kPosYFrac);
    adc_y(ctx, kVelYFrac);
    sta(ctx, kPosYFrac);
    lda(ctx, kPosY);
    adc_y(ctx, kVelY);
    op_and(ctx, 0x0FFF);
    sta(ctx, kPosY);
  }
  // [$B574] LDY $BF (3) CPY #$0E (2) BCC (2) = 7
  ZV_BLOCK(0x00B574, 7);
  ldy_dp(ctx, kRaceEndCounterHighDp);
  op_cpy(ctx, 0x0E);
  if (!ctx->flag_c) {
    zv_cycle(ctx);
    // [$B59C] JSR $D1F0 (6) = 6
    ZV_BLOCK(0x00B59C, 6);
    ZV_JSR(0x00B59C, 0x00D1F0, bank_00_D1F0);
  } else {
    // BNE (2) = 2
    ZV_CHARGE(2);
    if (ctx->flag_z) {
      // [$B57C] LDY $BE (3) BNE (2) = 5
      ZV_BLOCK(0x00B57C, 5);
      ldy_dp(ctx, kRaceEndCounterDp);
      if (ctx->flag_z) {
        // [$B580] STZ $0974 (5) STZ $0975 (5) STZ $0973 (5) = 15
        ZV_BLOCK(0x00B580, 15);
        stz(ctx, kScriptState + 1);
        stz(ctx, kScriptState + 2);
        stz(ctx, kScriptState);
      } else {
        zv_cycle(ctx);
      }
      // [$B58D] CPY #$E0 (2) BNE (2) = 4
      ZV_BLOCK(0x00B58D, 4);
      op_cpy(ctx, 0xE0);
      if (ctx->flag_z) {
        // LDA #$0007 (3) STA $46 (4) = 7
        ZV_CHARGE(7);
        op_lda(ctx, 0x0007);
        sta_dp(ctx, kSoundCommandPort0Dp);
      } else {
        zv_cycle(ctx);
      }
      // [$B596] CPY #$2D (2) BCS (2) = 4
      ZV_BLOCK(0x00B596, 4);
      op_cpy(ctx, 0x2D);
      if (!ctx->flag_c) {
        // TYA (2) JSR $B0DD (6) = 8
        ZV_CHARGE(8);
        op_tya(ctx);
        ZV_JSR_WATCH(0x00B597, 0x00B0DD, bank_00_B0DD);
      } else {
        zv_cycle(ctx);
      }
    } else {
      zv_cycle(ctx);
    }
  }
  // [$B59F] DEC $BE (7) BEQ (2) = 9
  ZV_BLOCK(0x00B59F, 9);
  dec_dp(ctx, kRaceEndCounterDp);
  OP_BRANCH(ctx->flag_z, finished);
  // LDA $BE (4) CMP #$003C (3) BCC (2) = 9
  ZV_CHARGE(9);
  lda_dp(ctx, kRaceEndCounterDp);
  op_cmp(ctx, 0x003C);
  if (ctx->flag_c) {
    // [$B5AA] SEP #$20 (3) RTS (6) = 9
    ZV_BLOCK(0x00B5AA, 9);
    op_sep(ctx, 0x20);
    ZV_RTS(0x00B5AC);
  }
  zv_cycle(ctx);
  // [$B5AD] SEP #$20 (3) LSR A (2) LSR A (2) STA $5D (3) LDA $BE (3) CMP #$20 (2) BCS (2) = 17
  ZV_BLOCK(0x00B5AD, 17);
  op_sep(ctx, 0x20);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  sta_dp(ctx, kInidispShadowDp);
  lda_dp(ctx, kRaceEndCounterDp);
  op_cmp(ctx, 0x20);
  if (!ctx->flag_c) {
    // [$B5B9] LDA #$80 (2) TSB $46 (5) = 7
    ZV_BLOCK(0x00B5B9, 7);
    op_lda(ctx, 0x80);
    tsb_dp(ctx, kSoundCommandPort0Dp);
  } else {
    zv_cycle(ctx);
  }
  // [$B5BD] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00B5BD);
finished:
  // [$B5BE] SEP #$20 (3) LDA #$80 (2) STA $5D (3) STA $46 (3) STZ $47 (3) STZ $48 (3)
  //         STZ $49 (3) STZ $0E23 (4) STZ $5F (3) STZ $50 (3) STZ $5C (3) STZ $81 (3)
  //         STZ $6B (3) STZ $98 (3) JSL $02C33C (8) = 50
  ZV_BLOCK(0x00B5BE, 50);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x80);
  sta_dp(ctx, kInidispShadowDp);
  sta_dp(ctx, kSoundCommandPort0Dp);
  stz_dp(ctx, kSoundByte47Dp);
  stz_dp(ctx, kSoundByte48Dp);
  stz_dp(ctx, kSoundByte49Dp);
  stz(ctx, kColourMathExtra);
  stz_dp(ctx, kStatusLayerModeDp);
  stz_dp(ctx, kOamUploadModeDp);
  stz_dp(ctx, kScreenLayoutDp);
  stz_dp(ctx, kMode7ViewFlagDp);
  stz_dp(ctx, kWindowModeDp);
  stz_dp(ctx, kPaletteUploadRequestDp);
  ZV_JSL(0x00B5DB, 0x02C33C, bank_02_C33C);
  // [$B5DF] JSL $02C3CD (8) = 8
  ZV_CHARGE(8);
  ZV_JSL(0x00B5DF, 0x02C3CD, bank_02_C3CD);
  // [$B5E3] INC $54 (5) LDA #$06 (2) STA $55 (3) STZ $56 (3) RTS (6) = 19
  ZV_CHARGE(19);
  inc_dp(ctx, kGameModeDp);
  op_lda(ctx, 0x06);
  sta_dp(ctx, kGameSubmodeDp);
  stz_dp(ctx, kGameStepDp);
  ZV_RTS(0x00B5EB);
}
