// Heading, travel direction and motion of a slot's update: the gap between heading and
// travel direction, the turn rate applied to the heading and decayed, the heading step of
// the steering bits, the travel direction turning toward the heading, the move vector from
// speed and direction (the console multiplier and the bank-$08 move tables), the clamped
// velocity store and the position add with its world wrap; and the player's extra move.
//
// Angles are words of 192 steps to the turn ($C000); every change is brought back into
// 0..$BFFF by one add or subtract of $C000.
//
// Cycle charges: base-cycle sums of the instruction sequence that fills $9753-$977E exactly;
// elsewhere per-block estimates of the sequences worked out from the steps, marked est. (inner
// block heads check the watchdog only; their return sites and inner call sites are estimated).
// $9377-$938C and $95D9-$95E6 are filled by their sequences too, but the steps do not fix the
// instructions, so their inner addresses are estimates as well.
// In ROM address order: $9377, $9503, $953A, $9589, $95D9, $95E7, $96F2, $9753, $9EAB.
#include "game/vehicles/vehicle_ops.h"

using namespace vehicles;

namespace {

enum {
  kMoveMagnitudeX = kMoveMagnitudeTable, kMoveMagnitudeY = kMoveMagnitudeTable + 0x30,
  kMoveSignX = kMoveSignTable, kMoveSignY = kMoveSignTable + 0x30,
  kFullTurn = 0xC000, kHalfTurn = 0x6000,
};

// 0 - the 32-bit value at DP off..off+3 (two 16-bit SBCs from 0, the borrow carried).
inline void negate32(CpuContext *ctx, uint8_t off) {
  op_lda(ctx, 0);
  op_sec(ctx);
  sbc_dp(ctx, off);
  sta_dp(ctx, off);
  op_lda(ctx, 0);
  sbc_dp(ctx, (uint8_t)(off + 2));
  sta_dp(ctx, (uint8_t)(off + 2));
}

}  // namespace

// ---- $9377: heading gap, the unsigned angle 0..96 between heading and travel direction ----
ZevazeResult bank_00_9377_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009377);
  // [$9377] LDA $0BD1,X (4) SEC (2) SBC $0BE1,X (4) BCS (2) = 12
  ZV_CHARGE(12);
  lda_x(ctx, kHeadingHigh);
  op_sec(ctx);
  sbc_x(ctx, kDirectionHigh);
  OP_BRANCH(ctx->flag_c, L9382);
  // est. [$9380] ADC #$C0 (2) = 2
  ZV_CHARGE(2);
  op_adc(ctx, 0xC0);
L9382:
  // est. [$9382] CMP #$60 (2) BCC (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cmp(ctx, 0x60);
  OP_BRANCH(!ctx->flag_c, L938A);
  // est. [$9386] EOR #$FF (2) ADC #$C0 (2) = 4
  ZV_CHARGE(4);
  op_eor(ctx, 0xFF);
  op_adc(ctx, 0xC0);
L938A:
  // est. [$938A] STA $1D (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  sta_dp(ctx, kHeadingGapDp);
  ZV_RTS(0x00938C);
}

// ---- $9503: heading step of the steering bits (bit 0 up wins over bit 1 down) ----
ZevazeResult bank_00_9503_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009503);
  // est. LDA $0B10,X (4) REP #$20 (3) BIT #$0001 (3) BNE (2) = 12
  ZV_CHARGE(12);
  lda_x(ctx, kControls);
  op_rep(ctx, 0x20);
  op_bit_imm(ctx, 0x0001);
  OP_BRANCH(!ctx->flag_z, turn_up);
  // est. BIT #$0002 (3) BNE (2) = 5
  ZV_CHARGE(5);
  op_bit_imm(ctx, 0x0002);
  OP_BRANCH(!ctx->flag_z, turn_down);
  // est. LDA $0BD0,X (5) BRA (3) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kHeading);
  goto store;
turn_up:
  // est. LDA $0BD0,X (5) CLC (2) ADC $04 (4) CMP #$C000 (3) BCC (2) = 16
  ZV_BLOCK_WATCH(16);
  lda_x(ctx, kHeading);
  op_clc(ctx);
  adc_dp(ctx, kHeadingStepDp);
  op_cmp(ctx, kFullTurn);
  if (ctx->flag_c) {
    // est. SBC #$C000 (3) = 3
    ZV_CHARGE(3);
    op_sbc(ctx, kFullTurn);
  } else {
    zv_cycle(ctx);
  }
  // est. BRA (3) = 3
  ZV_CHARGE(3);
  goto store;
turn_down:
  // est. LDA $0BD0,X (5) SEC (2) SBC $04 (4) BCS (2) = 13
  ZV_BLOCK_WATCH(13);
  lda_x(ctx, kHeading);
  op_sec(ctx);
  sbc_dp(ctx, kHeadingStepDp);
  if (!ctx->flag_c) {
    // est. ADC #$C000 (3) = 3
    ZV_CHARGE(3);
    op_adc(ctx, kFullTurn);
  } else {
    zv_cycle(ctx);
  }
store:
  // est. STA $0BD0,X (6) STA $12 (4) SEP #$20 (3) RTS (6) = 19
  ZV_BLOCK_WATCH(19);
  sta_x(ctx, kHeading);
  sta_dp(ctx, kTargetDirectionDp);
  op_sep(ctx, 0x20);
  ZV_RTS(0x009539);
}

// ---- $953A: turn rate applied to the heading, then decayed by DP $2E toward 0 ----
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult turn_rate_step(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. REP #$20 (3) LDA $0C20,X (5) BEQ (2) = 10
  ZV_CHARGE(10);
  op_rep(ctx, 0x20);
  lda_x(ctx, kTurnRate);
  OP_BRANCH(ctx->flag_z, done);
  // est. BMI (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_n, turning_down);
  // est. CLC (2) ADC $0BD0,X (5) CMP #$C000 (3) BCC (2) = 12
  ZV_CHARGE(12);
  op_clc(ctx);
  adc_x(ctx, kHeading);
  op_cmp(ctx, kFullTurn);
  if (ctx->flag_c) {
    // est. SBC #$C000 (3) = 3
    ZV_CHARGE(3);
    op_sbc(ctx, kFullTurn);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $0BD0,X (6) LDA $0C20,X (5) SEC (2) SBC $2E (4) BCS (2) = 19
  ZV_CHARGE(19);
  sta_x(ctx, kHeading);
  lda_x(ctx, kTurnRate);
  op_sec(ctx);
  sbc_dp(ctx, kTurnDecayDp);
  if (!ctx->flag_c) {
    // est. LDA #$0000 (3) = 3
    ZV_CHARGE(3);
    op_lda(ctx, 0);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $0C20,X (6) BRA (3) = 9
  ZV_CHARGE(9);
  sta_x(ctx, kTurnRate);
  goto done;
turning_down:
  // est. AND #$7FFF (3) STA $00 (4) LDA $0BD0,X (5) SEC (2) SBC $00 (4) BCS (2) = 20
  ZV_BLOCK_WATCH(20);
  op_and(ctx, 0x7FFF);
  sta_dp(ctx, kScratchDp);
  lda_x(ctx, kHeading);
  op_sec(ctx);
  sbc_dp(ctx, kScratchDp);
  if (!ctx->flag_c) {
    // est. ADC #$C000 (3) = 3
    ZV_CHARGE(3);
    op_adc(ctx, kFullTurn);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $0BD0,X (6) LDA $00 (4) SEC (2) SBC $2E (4) BCS (2) = 18
  ZV_CHARGE(18);
  sta_x(ctx, kHeading);
  lda_dp(ctx, kScratchDp);
  op_sec(ctx);
  sbc_dp(ctx, kTurnDecayDp);
  OP_BRANCH(ctx->flag_c, keep_sign);
  // est. STZ $0C20,X (6) BRA (3) = 9
  ZV_CHARGE(9);
  stz_x(ctx, kTurnRate);
  goto done;
keep_sign:
  // est. ORA #$8000 (3) STA $0C20,X (6) = 9
  ZV_BLOCK_WATCH(9);
  op_ora(ctx, 0x8000);
  sta_x(ctx, kTurnRate);
done:
  // est. SEP #$20 (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  op_sep(ctx, 0x20);
  return kZvGoOn;
}

ZevazeResult bank_00_953A_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00953A);
  ZV_TRY(turn_rate_step(ctx, zv_frame));
  ZV_RTS(0x009588);
}

ZevazeResult bank_00_953A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00953A);
  ZV_TRY(turn_rate_step(ctx, zv_frame));
  ZV_RTS(0x009588);
}

// ---- $9589: travel direction turning toward the heading by DP $17 along the shorter arc ----
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult travel_direction_step(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. REP #$20 (3) LDA $0BE0,X (5) STA $10 (4) LDA $0E (4) BNE (2) = 18
  ZV_CHARGE(18);
  op_rep(ctx, 0x20);
  lda_x(ctx, kDirection);
  sta_dp(ctx, kMoveDirectionDp);
  lda_dp(ctx, kMoveSpeedDp);
  OP_BRANCH(!ctx->flag_z, moving);
  // est. LDA $12 (4) STA $10 (4) BRA (3) = 11
  ZV_CHARGE(11);
  lda_dp(ctx, kTargetDirectionDp);
  sta_dp(ctx, kMoveDirectionDp);
  goto store;
moving:
  // est. LDA $0B10,X (5) AND #$00C3 (3) BEQ (2) = 10
  ZV_BLOCK_WATCH(10);
  lda_x(ctx, kControls);
  op_and(ctx, 0x00C3);
  OP_BRANCH(ctx->flag_z, done);
  // est. LDA $0D20,X (5) BNE (2) = 7
  ZV_CHARGE(7);
  lda_x(ctx, kDirectionHold);
  OP_BRANCH(!ctx->flag_z, done);
  // est. JSR $95D9 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00959F, 0x0095D9, bank_00_95D9);
  // est. BCS (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, turn_down);
  // est. LDA $10 (4) CLC (2) ADC $17 (4) CMP #$C000 (3) BCC (2) = 15
  ZV_CHARGE(15);
  lda_dp(ctx, kMoveDirectionDp);
  op_clc(ctx);
  adc_dp(ctx, kDirectionStepDp);
  op_cmp(ctx, kFullTurn);
  if (ctx->flag_c) {
    // est. SBC #$C000 (3) = 3
    ZV_CHARGE(3);
    op_sbc(ctx, kFullTurn);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $10 (4) JSR $95D9 (6) = 10
  ZV_CHARGE(10);
  sta_dp(ctx, kMoveDirectionDp);
  ZV_JSR_WATCH(0x0095B1, 0x0095D9, bank_00_95D9);
  // est. BCC (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_c, store);
  goto land;
turn_down:
  // est. LDA $10 (4) SEC (2) SBC $17 (4) BCS (2) = 12
  ZV_BLOCK_WATCH(12);
  lda_dp(ctx, kMoveDirectionDp);
  op_sec(ctx);
  sbc_dp(ctx, kDirectionStepDp);
  if (!ctx->flag_c) {
    // est. ADC #$C000 (3) = 3
    ZV_CHARGE(3);
    op_adc(ctx, kFullTurn);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $10 (4) JSR $95D9 (6) = 10
  ZV_CHARGE(10);
  sta_dp(ctx, kMoveDirectionDp);
  ZV_JSR_WATCH(0x0095C3, 0x0095D9, bank_00_95D9);
  // est. BCS (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, store);
land:
  // est. LDA $12 (4) STA $10 (4) = 8
  ZV_BLOCK_WATCH(8);
  lda_dp(ctx, kTargetDirectionDp);
  sta_dp(ctx, kMoveDirectionDp);
store:
  // est. LDA $10 (4) STA $0BE0,X (6) = 10
  ZV_BLOCK_WATCH(10);
  lda_dp(ctx, kMoveDirectionDp);
  sta_x(ctx, kDirection);
done:
  // est. SEP #$20 (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  op_sep(ctx, 0x20);
  return kZvGoOn;
}

ZevazeResult bank_00_9589_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x009589);
  ZV_TRY(travel_direction_step(ctx, zv_frame));
  ZV_RTS(0x0095D8);
}

ZevazeResult bank_00_9589_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009589);
  ZV_TRY(travel_direction_step(ctx, zv_frame));
  ZV_RTS(0x0095D8);
}

// ---- $95D9: (target - direction) mod $C000, carry set at half a turn or more ----
ZevazeResult bank_00_95D9_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x0095D9);
  // [$95D9] LDA $12 (4) SEC (2) SBC $10 (4) BCS (2) = 12
  ZV_CHARGE(12);
  lda_dp(ctx, kTargetDirectionDp);
  op_sec(ctx);
  sbc_dp(ctx, kMoveDirectionDp);
  OP_BRANCH(ctx->flag_c, L95E3);
  // est. [$95E0] ADC #$C000 (3) = 3
  ZV_CHARGE(3);
  op_adc(ctx, kFullTurn);
L95E3:
  // est. [$95E3] CMP #$6000 (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  op_cmp(ctx, kHalfTurn);
  ZV_RTS(0x0095E6);
}

// ---- $95E7: move vector: 2 x magnitude x speed / 65536 per axis, signed by the tables ----
// One axis: the 24-bit product of the table magnitude and the speed word into DP off..off+3
// (8 x 8 products of the speed's low and high bytes), doubled, negated when asked.
// Entry widths M*X1 (the first axis comes at 8 bits, the second after the first one's REP).
static void move_axis(CpuContext *ctx, uint32_t magnitude, uint32_t sign, uint8_t off, int negate_when_set) {
  op_sep(ctx, 0x20);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, magnitude)));
  abs8w(ctx, 0x4202, (uint8_t)ctx->a);
  lda_dp(ctx, kMoveSpeedDp);
  abs8w(ctx, 0x4203, (uint8_t)ctx->a);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kMoveSpeedDp + 1));
  op_rep(ctx, 0x20);
  stz_dp(ctx, (uint8_t)(off + 2));
  lda_abs(ctx, 0x4216);
  sta_dp(ctx, off);
  abs8w(ctx, 0x4203, (uint8_t)ctx->y);
  lda_abs(ctx, 0x4216);
  op_clc(ctx);
  adc_dp(ctx, (uint8_t)(off + 1));
  sta_dp(ctx, (uint8_t)(off + 1));
  zv_dp_cycle(ctx);
  dp16w(ctx, off, op_asl(ctx, dp16(ctx, off)));
  zv_dp_cycle(ctx);
  dp16w(ctx, (uint8_t)(off + 2), op_rol(ctx, dp16(ctx, (uint8_t)(off + 2))));
  op_lda(ctx, rd16(ctx, ea_longx(ctx, sign)));
  op_and(ctx, 0x00FF);
  if ((ctx->flag_z == 0) != (negate_when_set != 0)) {
    zv_cycle(ctx);  // the branch past the negation, taken
    return;
  }
  // est. LDA #$0000 (3) SEC (2) SBC $06 (4) STA $06 (4) LDA #$0000 (3) SBC $08 (4) STA $08 (4) = 24
  zv_charge(ctx, 24);  // the negation's block
  negate32(ctx, off);
}

ZevazeResult bank_00_95E7_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0095E7);
  // est. PHX (3) LDX $11 (3) = 6
  // Then per axis (move_axis; its negation charged there where the branch is not taken):
  // est. SEP #$20 (3) LDA $08EC00,X (5) STA $4202 (4) LDA $0E (3) STA $4203 (4)
  // LDY $0F (3) REP #$20 (3) STZ $08 (4) LDA $4216 (5) STA $06 (4) STY $4203 (4) LDA $4216 (5)
  // CLC (2) ADC $07 (4) STA $07 (4) ASL $06 (7) ROL $08 (7) LDA $08ECF0,X (6) AND #$00FF (3)
  // BEQ (2) = 82
  ZV_CHARGE(6 + 82);
  op_phx(ctx);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kMoveDirectionDp + 1));
  move_axis(ctx, kMoveMagnitudeX, kMoveSignX, kMoveDxDp, 1);
  // charged 82: the second axis, SEP #$20 (3) LDA $08EC00,X (5) STA $4202 (4) LDA $0E (3)
  // + STA $4203 (4) LDY $0F (3) REP #$20 (3) STZ $08 (4) LDA $4216 (5) STA $06 (4) STY $4203 (4)
  // + LDA $4216 (5) CLC (2) ADC $07 (4) STA $07 (4) ASL $06 (7) ROL $08 (7) LDA $08ECF0,X (6)
  // + AND #$00FF (3) BEQ (2)
  ZV_BLOCK_WATCH(82);
  move_axis(ctx, kMoveMagnitudeY, kMoveSignY, kMoveDyDp, 0);
  // est. PLX (4) SEP #$20 (3) RTS (6) = 13
  ZV_CHARGE(13);
  op_plx(ctx);
  op_sep(ctx, 0x20);
  ZV_RTS(0x009671);
}

// ---- $96F2: velocity store (the player's whole parts clamped to -9..+9 first) ----
// One axis of the clamp: whole word at DP whole, fraction at DP frac (the listings name the
// X axis's cells).
// Entry widths M0X1
static void clamp_axis(CpuContext *ctx, uint8_t whole, uint8_t frac) {
  // est. LDA $08 (4) BMI (2) = 6
  ZV_CHARGE(6);
  lda_dp(ctx, whole);
  if (ctx->flag_n) {
    zv_cycle(ctx);
    // est. CMP #$FFF7 (3) BCS (2) = 5
    WatchdogCheck();
    ZV_CHARGE(5);
    op_cmp(ctx, 0xFFF7);
    if (ctx->flag_c) {
      zv_cycle(ctx);
      return;
    }
    // est. LDA #$FFF7 (3) = 3
    ZV_CHARGE(3);
    op_lda(ctx, 0xFFF7);
  } else {
    // est. CMP #$0009 (3) BCC (2) = 5
    ZV_CHARGE(5);
    op_cmp(ctx, 0x0009);
    if (!ctx->flag_c) {
      zv_cycle(ctx);
      return;
    }
    // est. LDA #$0009 (3) = 3
    ZV_CHARGE(3);
    op_lda(ctx, 0x0009);
  }
  // est. STA $08 (4) STZ $06 (4) BRA (3) = 11
  ZV_CHARGE(11);
  sta_dp(ctx, whole);
  stz_dp(ctx, frac);
}

// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult velocity_store(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. REP #$20 (3) CPX #$00 (2) BNE (2) = 7
  ZV_CHARGE(7);
  op_rep(ctx, 0x20);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, store);
  // est. LDA $0D51 (5) AND #$0028 (3) BNE (2) = 10
  ZV_CHARGE(10);
  lda_abs(ctx, kSlotStateFlags);
  op_and(ctx, 0x0028);
  OP_BRANCH(!ctx->flag_z, store);
  // Each axis charges its own way through the clamp.
  clamp_axis(ctx, kMoveDxDp + 2, kMoveDxDp);

  clamp_axis(ctx, kMoveDyDp + 2, kMoveDyDp);
store:
  // est. LDA $06 (4) STA $0B40,X (6) LDA $08 (4) STA $0B30,X (6) LDA $0A (4) STA $0B60,X (6)
  // LDA $0C (4) STA $0B50,X (6) SEP #$20 (3) RTS (6) = 49
  ZV_BLOCK_WATCH(49);
  lda_dp(ctx, kMoveDxDp);
  sta_x(ctx, kVelXFrac);
  lda_dp(ctx, kMoveDxDp + 2);
  sta_x(ctx, kVelXWhole);
  lda_dp(ctx, kMoveDyDp);
  sta_x(ctx, kVelYFrac);
  lda_dp(ctx, kMoveDyDp + 2);
  sta_x(ctx, kVelYWhole);
  op_sep(ctx, 0x20);
  return kZvGoOn;
}

ZevazeResult bank_00_96F2_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x0096F2);
  ZV_TRY(velocity_store(ctx, zv_frame));
  ZV_RTS(0x009752);
}

ZevazeResult bank_00_96F2_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0096F2);
  ZV_TRY(velocity_store(ctx, zv_frame));
  ZV_RTS(0x009752);
}

// ---- $9753: position add, X whole wrapping at $2000 and Y whole at $1000 ----
// Entry widths M*X1 (the accumulator as each caller has them).
static void position_add(CpuContext *ctx) {
  // [$9753] REP #$21 (3) LDA $0B80,X (5) ADC $06 (4) STA $0B80,X (6) LDA $0B70,X (5) ADC $08 (4)
  // AND #$1FFF (3) STA $0B70,X (6) CLC (2) LDA $0BA0,X (5) ADC $0A (4) STA $0BA0,X (6)
  // LDA $0B90,X (5) ADC $0C (4) AND #$0FFF (3) STA $0B90,X (6) SEP #$20 (3) RTS (6) = 80
  zv_charge(ctx, 80);
  op_rep(ctx, 0x21);
  lda_x(ctx, kPosXFrac);
  adc_dp(ctx, kMoveDxDp);
  sta_x(ctx, kPosXFrac);
  lda_x(ctx, kPosX);
  adc_dp(ctx, kMoveDxDp + 2);
  op_and(ctx, 0x1FFF);
  sta_x(ctx, kPosX);
  op_clc(ctx);
  lda_x(ctx, kPosYFrac);
  adc_dp(ctx, kMoveDyDp);
  sta_x(ctx, kPosYFrac);
  lda_x(ctx, kPosY);
  adc_dp(ctx, kMoveDyDp + 2);
  op_and(ctx, 0x0FFF);
  sta_x(ctx, kPosY);
  op_sep(ctx, 0x20);
}

ZevazeResult bank_00_9753_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x009753);
  position_add(ctx);
  ZV_RTS(0x00977E);
}

ZevazeResult bank_00_9753_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009753);
  position_add(ctx);
  ZV_RTS(0x00977E);
}

// ---- $9EAB: the player's extra move from its stored speed and travel direction ----
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult extra_move(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. [$9EAB] PHP (3) REP #$20 (3) LDA $0BE0 (5) STA $10 (4) LDA $0B20 (5) STA $0E (4)
  // SEP #$20 (3) LDX #$00 (2) JSR $95E7 (6) = 35
  ZV_CHARGE(35);
  op_php(ctx);
  op_rep(ctx, 0x20);
  lda_abs(ctx, kDirection);
  sta_dp(ctx, kMoveDirectionDp);
  lda_abs(ctx, kSpeed);
  sta_dp(ctx, kMoveSpeedDp);
  op_sep(ctx, 0x20);
  op_ldx(ctx, 0x00);
  ZV_JSR_WATCH(0x009EBC, 0x0095E7, bank_00_95E7);
  // est. [$9EBF] JSR $9753 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009EBF, 0x009753, bank_00_9753);
  // est. [$9EC2] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  return kZvGoOn;
}

ZevazeResult bank_00_9EAB_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x009EAB);
  ZV_TRY(extra_move(ctx, zv_frame));
  ZV_RTS(0x009EC3);
}

ZevazeResult bank_00_9EAB_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009EAB);
  ZV_TRY(extra_move(ctx, zv_frame));
  ZV_RTS(0x009EC3);
}
