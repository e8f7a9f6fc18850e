// Steering toward the course targets: the forward point test and target update of a slot
// ($00:E5CF), the player's backward test ($00:E67B), the travel-direction step they share
// ($E6FA), the angular distance to the target direction ($00:E759) and the midpoint of the
// travel and target directions ($00:E778).
//
// A slot that passes its target point moves to the next course point (wrapping at DP $AD)
// and fetches its next target; otherwise its target direction is the coarse direction to the
// point. The surface under the slot then decides how its travel direction follows.
//
// Cycle charges: the instruction sequences are worked out from the step addresses; blocks the
// addresses do not settle carry an estimate of the described instructions (marked "est.").
#include "game/player/player_ops.h"

using namespace player;

namespace {

enum {
  kStatusHigh = kSlotStatusHigh, kPosX = 0x0B70, kPosY = 0x0B90, kHeadingHigh = 0x0BD1,
  kDirection = 0x0BE0, kDirectionHigh = 0x0BE1, kTargetDirection = kSlotAimDirection,
  kPrevTargetX = 0x108C, kPrevTargetY = 0x109A, kPrevTargetDirection = 0x10A9,
  kPrevTargetFlags = 0x10B6,
};
enum {
  kScratchDp = 0x00, kFirstDistanceDp = 0x02, kChangesDp = kCourseChangesDp, kSegmentDirectionDp = 0x1D,
  kTravelDp = 0x1E, kHeadingDp = 0x1F, kMirrorDp = 0x20, kAxDp = 0x24, kAyDp = 0x26,
  kBxDp = 0x28, kByDp = 0x2A, kTestSetDp = 0x2C, kPointDirectionDp = 0x2E, kPointFlagsDp = 0x31,
};

// LDA abs (5) STA dp (4) at 16 bits.
void move_to_dp(CpuContext *ctx, uint16_t a, uint8_t off) {
  lda(ctx, a);
  sta_dp(ctx, off);
}
void move(CpuContext *ctx, uint16_t from, uint16_t to) {
  lda(ctx, from);
  sta(ctx, to);
}

}  // namespace

// ---- $E6FA: travel-direction step of slot X (8-bit registers) ----
// Surface bit 7: the travel direction becomes the target direction; bit 6: their midpoint
// (through $E778, which then ends the routine); bit 5: the travel direction or its mirror
// about the segment direction, whichever is nearer the target direction, or their midpoint
// when the travel direction is nearer. kZvGoOn: the caller's RTS ends the routine; any other
// value is the routine's result.
// Entry widths M1X1.
static ZevazeResult travel_step(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. [$E6FA] LDA $0BE1,X (4) STA $1E (3) LDA $0BD1,X (4) STA $1F (3) LDA $109D,X (4)
  // STA $1D (3) LDA #$20 (2) = 23
  ZV_BLOCK_WATCH(23);
  lda_x(ctx, kDirectionHigh);
  sta_dp(ctx, kTravelDp);
  lda_x(ctx, kHeadingHigh);
  sta_dp(ctx, kHeadingDp);
  lda_x(ctx, kSlotTargetDirection);
  sta_dp(ctx, kSegmentDirectionDp);
  op_lda(ctx, 0x20);
  // [$E70B] BIT $0CC0,X (4) BMI (2) = 6
  ZV_BLOCK(0x00E70B, 6);
  op_bit(ctx, rd_x(ctx, kSlotEffectFlags));
  OP_BRANCH(ctx->flag_n, follow);
  // BVC (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_v, not_midpoint);
  // [$E712] BRA $E778 (3) = 3
  ZV_BLOCK(0x00E712, 3);
  ZV_JMP(0x00E712, 0x00E778, bank_00_E778);
not_midpoint:
  // [$E714] BNE (2) = 2
  ZV_BLOCK(0x00E714, 2);
  OP_BRANCH(!ctx->flag_z, mirror);
  // The RTS at $E716 is the caller's own, charged there.
  return kZvGoOn;
follow:
  // [$E717] LDA $1190,X (4) STA $0BE1,X (5) STZ $0BE0,X (5) = 14
  ZV_BLOCK(0x00E717, 14);
  lda_x(ctx, kTargetDirection);
  sta_x(ctx, kDirectionHigh);
  stz_x(ctx, kDirection);
  return kZvGoOn;
mirror:
  // [$E721] LDA $1D (3) CMP #$60 (2) BCC (2) = 7
  ZV_BLOCK(0x00E721, 7);
  lda_dp(ctx, kSegmentDirectionDp);
  op_cmp(ctx, 0x60);
  if (ctx->flag_c) {
    // SBC #$60 (2) = 2
    ZV_CHARGE(2);
    op_sbc(ctx, 0x60);
  } else {
    zv_cycle(ctx);
  }
  // [$E729] ASL A (2) SEC (2) SBC $1E (3) BCS (2) = 9
  ZV_BLOCK(0x00E729, 9);
  op_asl_a(ctx);
  op_sec(ctx);
  sbc_dp(ctx, kTravelDp);
  if (!ctx->flag_c) {
    // [$E72F] ADC #$C0 (2) BRA (3) = 5
    ZV_BLOCK(0x00E72F, 5);
    op_adc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
    // CMP #$C0 (2) BCC (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, 0xC0);
    if (ctx->flag_c) {
      // [$E737] SBC #$C0 (2) = 2
      ZV_BLOCK(0x00E737, 2);
      op_sbc(ctx, 0xC0);
    } else {
      zv_cycle(ctx);
    }
  }
  // [$E739] STA $20 (3) JSR $E759 (6) = 9
  ZV_BLOCK(0x00E739, 9);
  sta_dp(ctx, kMirrorDp);
  ZV_JSR(0x00E73B, 0x00E759, bank_00_E759);
  // [$E73E] STA $02 (3) LDA $1E (3) JSR $E759 (6) = 12
  ZV_CHARGE(12);
  sta_dp(ctx, kFirstDistanceDp);
  lda_dp(ctx, kTravelDp);
  ZV_JSR(0x00E742, 0x00E759, bank_00_E759);
  // [$E745] CMP $02 (3) BCC (2) = 5
  ZV_CHARGE(5);
  cmp_dp(ctx, kFirstDistanceDp);
  OP_BRANCH(!ctx->flag_c, midpoint);
  // [$E749] LDA $20 (3) BRA (3) = 6
  ZV_BLOCK(0x00E749, 6);
  lda_dp(ctx, kMirrorDp);
  goto store;
midpoint:
  // [$E74D] JSR $E778 (6) = 6
  ZV_BLOCK(0x00E74D, 6);
  ZV_JSR(0x00E74D, 0x00E778, bank_00_E778);
  // [$E750] STA $20 (3) = 3
  ZV_CHARGE(3);
  sta_dp(ctx, kMirrorDp);
store:
  // [$E752] STA $0BE1,X (5) STZ $0BE0,X (5) = 10
  ZV_BLOCK(0x00E752, 10);
  sta_x(ctx, kDirectionHigh);
  stz_x(ctx, kDirection);
  return kZvGoOn;
}

// ---- $E5CF: point test and target update of slot X ----
// Passed target: the course point index advances (DP $AD wraps to 0), the next target is
// fetched, a slot now one point ahead of the player loses $0B01 bit 4, and the player's
// segment moves one point forward. Otherwise the target direction is the direction to the
// point (for the player only while it is not going the wrong way).
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult forward_step(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00E5CF, 0));
  // est. [$E5CF] REP #$20 (3) LDA $10AA,X (5) AND #$0007 (3) STA $2C (4)
  // 4 x (LDA abs,X (5) STA dp (4)) = 51
  ZV_CHARGE(51);
  op_rep(ctx, 0x20);
  lda_x(ctx, kSlotTargetFlags);
  op_and(ctx, 0x0007);
  sta_dp(ctx, kTestSetDp);
  lda_x(ctx, kPosX);
  sta_dp(ctx, kBxDp);
  lda_x(ctx, kPosY);
  sta_dp(ctx, kByDp);
  lda_x(ctx, kSlotTargetX);
  sta_dp(ctx, kAxDp);
  lda_x(ctx, kSlotTargetY);
  sta_dp(ctx, kAyDp);
  // [$E5ED] JSR $E7A8 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00E5ED, 0x00E7A8, bank_00_E7A8);
  // Widths M1X1: $E7A8 returns with 8-bit registers.
  // [$E5F0] BCS (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, passed);
  // CPX #$00 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0x00);
  OP_BRANCH(!ctx->flag_z, aim);
  // [$E5F6] LDA $0B01 (4) LSR A (2) BCC (2) = 8
  ZV_BLOCK(0x00E5F6, 8);
  lda(ctx, kStatusHigh);
  op_lsr_a(ctx);
  OP_BRANCH(!ctx->flag_c, aim);
  // JMP $E6FA (3) = 3
  ZV_CHARGE(3);
  goto travel;
aim:
  // [$E600] JSR $E85E (6) = 6
  ZV_BLOCK(0x00E600, 6);
  ZV_JSR(0x00E600, 0x00E85E, bank_00_E85E);
  // [$E603] STA $1190,X (5) JMP $E6FA (3) = 8
  ZV_CHARGE(8);
  sta_x(ctx, kTargetDirection);
  goto travel;
passed:
  // [$E609] SEP #$30 (3) DEC $0A (5) LDA $0D00,X (4) CMP $AD (3) BNE (2) = 17
  ZV_BLOCK(0x00E609, 17);
  op_sep(ctx, 0x30);
  dec_dp(ctx, kChangesDp);
  lda_x(ctx, kSlotCoursePointIndex);
  cmp_dp(ctx, kCourseLastPointDp);
  if (ctx->flag_z) {
    // [$E615] STZ $0D00,X (5) BRA (3) = 8 est.
    ZV_BLOCK_WATCH(8);
    stz_x(ctx, kSlotCoursePointIndex);
  } else {
    zv_cycle(ctx);
    // [$E617] INC $0D00,X (7) = 7
    ZV_BLOCK(0x00E617, 7);
    inc_x(ctx, kSlotCoursePointIndex);
  }
  // LDY $0D00,X (4) = 4
  ZV_BLOCK_WATCH(4);
  ldy_x(ctx, kSlotCoursePointIndex);
  // est. [$E61C] LDA $0D00,X (4) SEC (2) SBC $0D00 (4) BCS (2) = 12
  ZV_BLOCK(0x00E61C, 12);
  lda_x(ctx, kSlotCoursePointIndex);
  op_sec(ctx);
  sbc(ctx, kSlotCoursePointIndex);
  OP_BRANCH(ctx->flag_c, one_ahead_test);
  // est. [$E624] EOR #$FF (2) INC A (2) CMP $AD (3) BNE (2) = 9
  ZV_BLOCK(0x00E624, 9);
  op_eor(ctx, 0xFF);
  op_inc_a(ctx);
  cmp_dp(ctx, kCourseLastPointDp);
  OP_BRANCH(!ctx->flag_z, fetch);
one_ahead:
  // [$E62B] LDA $0B01,X (4) AND #$EF (2) STA $0B01,X (5) BRA (3) = 14
  ZV_BLOCK(0x00E62B, 14);
  lda_x(ctx, kStatusHigh);
  op_and(ctx, 0xEF);
  sta_x(ctx, kStatusHigh);
  goto fetch;
one_ahead_test:
  // [$E635] CMP #$01 (2) BEQ (2) = 4
  ZV_BLOCK(0x00E635, 4);
  op_cmp(ctx, 0x01);
  OP_BRANCH(ctx->flag_z, one_ahead);
fetch:
  // [$E639] JSR $E309 (6) = 6
  ZV_BLOCK(0x00E639, 6);
  ZV_JSR(0x00E639, 0x00E309, bank_00_E309);
  // [$E63C] CPX #$00 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0x00);
  OP_BRANCH(ctx->flag_z, player_forward);
  // [$E640] LDA $2E (3) STA $1190,X (5) JMP $E6FA (3) = 11
  ZV_BLOCK(0x00E640, 11);
  lda_dp(ctx, kPointDirectionDp);
  sta_x(ctx, kTargetDirection);
  goto travel;
player_forward:
  // est. [$E648] REP #$20 (3) 2 x (LDA abs (5) STA abs (5)) 2 x (LDA dp (4) STA abs (5))
  // = 41
  ZV_BLOCK_WATCH(41);
  op_rep(ctx, 0x20);
  move(ctx, kSlotTargetX, kPrevTargetX);
  move(ctx, kSlotTargetY, kPrevTargetY);
  lda_dp(ctx, kAxDp);
  sta(ctx, kSlotTargetX);
  lda_dp(ctx, kAyDp);
  sta(ctx, kSlotTargetY);
  // est. [$E660] SEP #$20 (3) 2 x (LDA abs (4) STA abs (4)) 2 x (LDA dp (3) STA abs (4))
  // JMP $E6FA (3) = 36
  ZV_CHARGE(36);
  op_sep(ctx, 0x20);
  move(ctx, kSlotTargetDirection, kPrevTargetDirection);
  move(ctx, kSlotTargetFlags, kPrevTargetFlags);
  lda_dp(ctx, kPointDirectionDp);
  sta(ctx, kSlotTargetDirection);
  lda_dp(ctx, kPointFlagsDp);
  sta(ctx, kSlotTargetFlags);
travel:
  ZV_TRY(travel_step(ctx, zv_frame));
  // RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00E716);
}

ZevazeResult bank_00_E5CF_M0X1(CpuContext *ctx) { return forward_step(ctx, __func__); }
ZevazeResult bank_00_E5CF_M1X1(CpuContext *ctx) { return forward_step(ctx, __func__); }

// ---- $E67B: the player's backward test ----
// Gone back past the previous target point: the course point index steps back (0 wraps to DP
// $AD) and the segment moves one point back. Otherwise, while going the wrong way, the target
// direction is the direction to the previous point.
ZevazeResult bank_00_E67B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00E67B);
  // est. [$E67B] REP #$20 (3) 4 x (LDA abs (5) STA dp (4)) LDA $10B6 (5) AND #$0007 (3)
  // STA $2C (4) = 51
  ZV_CHARGE(51);
  op_rep(ctx, 0x20);
  move_to_dp(ctx, kPosX, kBxDp);
  move_to_dp(ctx, kPosY, kByDp);
  move_to_dp(ctx, kPrevTargetX, kAxDp);
  move_to_dp(ctx, kPrevTargetY, kAyDp);
  lda(ctx, kPrevTargetFlags);
  op_and(ctx, 0x0007);
  sta_dp(ctx, kTestSetDp);
  // [$E699] JSR $E7A8 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00E699, 0x00E7A8, bank_00_E7A8);
  // Widths M1X1: $E7A8 returns with 8-bit registers.
  // est. [$E69C] BCC (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_c, back);
  // est. LDA $0B01 (4) LSR A (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda(ctx, kStatusHigh);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, aim);
  // [$E6A5] BRA (3) = 3 est.
  ZV_CHARGE(3);
  goto travel;
aim:
  // [$E6A7] JSR $E85E (6) = 6
  ZV_BLOCK(0x00E6A7, 6);
  ZV_JSR(0x00E6A7, 0x00E85E, bank_00_E85E);
  // [$E6AA] STA $1190 (4) BRA (3) = 7
  ZV_CHARGE(7);
  sta(ctx, kTargetDirection);
  goto travel;
back:
  // [$E6AF] SEP #$30 (3) DEC $0A (5) LDY $0D00 (4) DEY (2) CPY #$FF (2) BNE (2) = 18
  ZV_BLOCK(0x00E6AF, 18);
  op_sep(ctx, 0x30);
  dec_dp(ctx, kChangesDp);
  ldy(ctx, kSlotCoursePointIndex);
  op_dey(ctx);
  op_cpy(ctx, 0xFF);
  if (ctx->flag_z) {
    // [$E6B9] LDY $AD (3) = 3
    ZV_BLOCK(0x00E6B9, 3);
    ldy_dp(ctx, kCourseLastPointDp);
  } else {
    zv_cycle(ctx);
  }
  // [$E6BC] STY $0D00 (4) DEY (2) CPY #$FF (2) BNE (2) = 10
  ZV_BLOCK(0x00E6BC, 10);
  sty(ctx, kSlotCoursePointIndex);
  op_dey(ctx);
  op_cpy(ctx, 0xFF);
  if (ctx->flag_z) {
    // [$E6C4] LDY $AD (3) = 3
    ZV_BLOCK(0x00E6C4, 3);
    ldy_dp(ctx, kCourseLastPointDp);
  } else {
    zv_cycle(ctx);
  }
  // [$E6C7] JSR $E309 (6) = 6
  ZV_BLOCK(0x00E6C7, 6);
  ZV_JSR(0x00E6C7, 0x00E309, bank_00_E309);
  // est. [$E6CA] REP #$20 (3) 2 x (LDA abs (5) STA abs (5)) 2 x (LDA dp (4) STA abs (5))
  // SEP #$20 (3) 2 x (LDA abs (4) STA abs (4)) 2 x (LDA dp (3) STA abs (4)) = 74
  ZV_CHARGE(74);
  op_rep(ctx, 0x20);
  move(ctx, kPrevTargetX, kSlotTargetX);
  move(ctx, kPrevTargetY, kSlotTargetY);
  lda_dp(ctx, kAxDp);
  sta(ctx, kPrevTargetX);
  lda_dp(ctx, kAyDp);
  sta(ctx, kPrevTargetY);
  op_sep(ctx, 0x20);
  move(ctx, kPrevTargetDirection, kSlotTargetDirection);
  move(ctx, kPrevTargetFlags, kSlotTargetFlags);
  lda_dp(ctx, kPointDirectionDp);
  sta(ctx, kPrevTargetDirection);
  lda_dp(ctx, kPointFlagsDp);
  sta(ctx, kPrevTargetFlags);
travel:
  ZV_TRY(travel_step(ctx, zv_frame));
  // RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00E716);
}

// ---- $E759: angular distance of direction A from the target direction of slot X ----
// |A - $1190,X| folded into 0..$60 (values of $60 and more become $C0 minus them).
ZevazeResult bank_00_E759_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00E759);
  // [$E759] SEC (2) SBC $1190,X (4) BCC (2) = 8
  ZV_CHARGE(8);
  op_sec(ctx);
  sbc_x(ctx, kTargetDirection);
  OP_BRANCH(!ctx->flag_c, negate);
fold:
  // est. [$E75F] CMP #$60 (2) BCC (2) = 4
  ZV_BLOCK(0x00E75F, 4);
  op_cmp(ctx, 0x60);
  if (ctx->flag_c) {
    // est. STA $00 (3) LDA #$C0 (2) SEC (2) SBC $00 (3) = 10
    ZV_CHARGE(10);
    sta_dp(ctx, kScratchDp);
    op_lda(ctx, 0xC0);
    op_sec(ctx);
    sbc_dp(ctx, kScratchDp);
  } else {
    zv_cycle(ctx);
  }
  // est. RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00E769);

negate:
  // [$E76A] EOR #$FF (2) INC A (2) = 4
  ZV_BLOCK(0x00E76A, 4);
  op_eor(ctx, 0xFF);
  op_inc_a(ctx);
  goto fold;
}

// ---- $E778: midpoint of the target direction and DP $1E, as slot X's travel direction ----
// Half of each plus a half turn when they lie a half turn or more apart, wrapped at $C0.
ZevazeResult bank_00_E778_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00E778);
  // [$E778] LDA $1190,X (4) SEC (2) SBC $1E (3) BCS (2) = 11
  ZV_CHARGE(11);
  lda_x(ctx, kTargetDirection);
  op_sec(ctx);
  sbc_dp(ctx, kTravelDp);
  if (!ctx->flag_c) {
    // [$E780] EOR #$FF (2) INC A (2) = 4
    ZV_BLOCK(0x00E780, 4);
    op_eor(ctx, 0xFF);
    op_inc_a(ctx);
  } else {
    zv_cycle(ctx);
  }
  // [$E783] STZ $00 (3) CMP #$60 (2) BCC (2) = 7
  ZV_BLOCK(0x00E783, 7);
  stz_dp(ctx, kScratchDp);
  op_cmp(ctx, 0x60);
  if (ctx->flag_c) {
    // [$E789] LDA #$60 (2) STA $00 (3) = 5
    ZV_BLOCK(0x00E789, 5);
    op_lda(ctx, 0x60);
    sta_dp(ctx, kScratchDp);
  } else {
    zv_cycle(ctx);
  }
  // [$E78D] LDA $1190,X (4) LSR A (2) STA $02 (3) LDA $1E (3) LSR A (2) CLC (2) ADC $02 (3)
  // CLC (2) ADC $00 (3) CMP #$C0 (2) BCC (2) = 28
  ZV_BLOCK(0x00E78D, 28);
  lda_x(ctx, kTargetDirection);
  op_lsr_a(ctx);
  sta_dp(ctx, kFirstDistanceDp);
  lda_dp(ctx, kTravelDp);
  op_lsr_a(ctx);
  op_clc(ctx);
  adc_dp(ctx, kFirstDistanceDp);
  op_clc(ctx);
  adc_dp(ctx, kScratchDp);
  op_cmp(ctx, 0xC0);
  if (ctx->flag_c) {
    // [$E79F] SBC #$C0 (2) = 2
    ZV_BLOCK(0x00E79F, 2);
    op_sbc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // [$E7A1] STA $0BE1,X (5) STZ $0BE0,X (5) RTS (6) = 16
  ZV_BLOCK(0x00E7A1, 16);
  sta_x(ctx, kDirectionHigh);
  stz_x(ctx, kDirection);
  ZV_RTS(0x00E7A7);
}
