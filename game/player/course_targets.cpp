// Course target points: the player's segment setup ($00:DE07), the target fetch ($00:E309)
// and its multiply by three ($00:E588).
//
// A computer-driven vehicle aims at its course point moved sideways by a lane offset (from
// the point's lane byte) and a side offset (by slot, or by the frame for a special slot), and
// takes its target speed and turn step from the same point. The player only fetches the bare
// point; its segment setup keeps the current and the previous course point.
//
// Cycle charges: the instruction sequences are worked out from the step addresses; blocks the
// addresses do not settle carry an estimate of the described instructions (marked "est.").
#include "game/player/player_ops.h"

using namespace player;

namespace {

enum {
  kStatusHigh = kSlotStatusHigh, kTurnStep = 0x0C10, kSpeedOffset = 0x0D10, kAccelOffset = 0x0D71,
  kLaneSelect = kSlotLaneChoice, kModel = 0x1131, kTargetSpeed = kSlotAimSpeed, kFarHigh = 0x11A1,
  kTargetLane = 0x10AB, kPrevTargetX = 0x108C, kPrevTargetY = 0x109A,
  kPrevTargetDirection = 0x10A9, kPrevTargetFlags = 0x10B6, kFrontSetting = 0x0F3D,
  kSpeedsByClass = 0x1000, kGenericSpeeds = 0x1006, kSpeedsByIndex = 0x1026, kTurnSteps = 0x1036,
  kLapAddends = 0x104E,
};
enum {
  kScratchDp = 0x00, kLaneSelectDp = 0x22, kPointXDp = 0x24, kPointYDp = 0x26, kClassDp = 0x2C,
  kPointDirectionDp = 0x2E, kPointFlagsDp = 0x31, kLaneByteDp = 0x32, kLaneXDp = 0x36,
  kLaneYDp = 0x38, kSideXDp = 0x3A, kSideYDp = 0x3C, kCourseDirectionDp = kPlayerCourseDirectionDp,
};
// ROM offset vector sets of bank $00 (read through the data bank): X and Y words by class.
enum { kSetAX = 0xE58F, kSetAY = 0xE59F, kSetBX = 0xE5AF, kSetBY = 0xE5BF };

// LDA dp (4 at 16 bits) STA abs: the byte copies of the segment setup, two per word.
void copy_dp_to(CpuContext *ctx, uint8_t off, uint16_t a) {
  lda_dp(ctx, off);
  sta(ctx, a);
}

}  // namespace

// ---- $DE07: the player's segment setup ----
// Course point Y becomes the player's current point (entry 0 of the target tables), the one
// before it (point DP $AD before point 0) the previous point (entry 6).
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult segment_setup(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00DE07, 0));
  // [$DE07] SEP #$30 (3) LDX #$00 (2) PHY (3) JSR $E309 (6) = 14
  ZV_CHARGE(14);
  op_sep(ctx, 0x30);
  op_ldx(ctx, 0x00);
  op_phy(ctx);
  ZV_JSR(0x00DE0C, 0x00E309, bank_00_E309);
  // [$DE0F] LDA $24 (3) STA $1080 (4) LDA $25 (3) STA $1081 (4) LDA $26 (3) STA $108E (4)
  //         LDA $27 (3) STA $108F (4) LDA $2E (3) STA $109D (4) LDA $31 (3) STA $10AA (4) = 42
  ZV_CHARGE(42);
  copy_dp_to(ctx, kPointXDp, kSlotTargetX);
  copy_dp_to(ctx, kPointXDp + 1, kSlotTargetX + 1);
  copy_dp_to(ctx, kPointYDp, kSlotTargetY);
  copy_dp_to(ctx, kPointYDp + 1, kSlotTargetY + 1);
  copy_dp_to(ctx, kPointDirectionDp, kSlotTargetDirection);
  copy_dp_to(ctx, kPointFlagsDp, kSlotTargetFlags);
  // [$DE2D] PLY (4) DEY (2) CPY #$FF (2) BNE (2) = 10
  ZV_BLOCK(0x00DE2D, 10);
  op_ply(ctx);
  op_dey(ctx);
  op_cpy(ctx, 0xFF);
  OP_BRANCH(!ctx->flag_z, previous);
  // [$DE33] LDY $AD (3) = 3
  ZV_BLOCK(0x00DE33, 3);
  ldy_dp(ctx, kCourseLastPointDp);
previous:
  // [$DE35] JSR $E309 (6) = 6
  ZV_BLOCK(0x00DE35, 6);
  ZV_JSR(0x00DE35, 0x00E309, bank_00_E309);
  // [$DE38] LDA $24 (3) STA $108C (4) LDA $25 (3) STA $108D (4) LDA $26 (3) STA $109A (4)
  //         LDA $27 (3) STA $109B (4) LDA $31 (3) STA $10B6 (4) LDA $2E (3) STA $10A9 (4)
  //         RTS (6) = 48
  ZV_CHARGE(48);
  copy_dp_to(ctx, kPointXDp, kPrevTargetX);
  copy_dp_to(ctx, kPointXDp + 1, kPrevTargetX + 1);
  copy_dp_to(ctx, kPointYDp, kPrevTargetY);
  copy_dp_to(ctx, kPointYDp + 1, kPrevTargetY + 1);
  copy_dp_to(ctx, kPointFlagsDp, kPrevTargetFlags);
  copy_dp_to(ctx, kPointDirectionDp, kPrevTargetDirection);
  ZV_RTS(0x00DE56);
}

ZevazeResult bank_00_DE07_M0X1(CpuContext *ctx) { return segment_setup(ctx, __func__); }
ZevazeResult bank_00_DE07_M1X1(CpuContext *ctx) { return segment_setup(ctx, __func__); }

// ---- $E309: target fetch for slot X at course point Y ----
// A held target takes only the new point's flags and X. Otherwise the point (or its twin on
// the alternate branch) is read; the player gets DP $C5. A computer-driven slot gets its
// target point with the lane and side offsets, its target speed and its turn step. P is
// restored on every return.
ZevazeResult bank_00_E309_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00E309);
  // [$E309] PHP (3) SEP #$30 (3) CPX #$00 (2) BEQ (2) = 10
  ZV_CHARGE(10);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_cpx(ctx, 0x00);
  OP_BRANCH(ctx->flag_z, point);
  // [$E310] LDA $0B01,X (4) AND #$04 (2) BEQ (2) = 8
  ZV_BLOCK(0x00E310, 8);
  lda_x(ctx, kStatusHigh);
  op_and(ctx, 0x04);
  OP_BRANCH(ctx->flag_z, point);
  // LDA $10AA,X (4) AND #$10 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotTargetFlags);
  op_and(ctx, 0x10);
  OP_BRANCH(ctx->flag_z, hold_ends);
  // est. [$E31E] LDA $1700,Y (4) STA $10AA,X (5) REP #$30 (3) TYA (2) ASL A (2) TAY (2)
  // LDA $1200,Y (6) STA $1080,X (6) PLP (4) RTS (6) = 40
  ZV_BLOCK(0x00E31E, 40);
  lda_y(ctx, kCoursePointFlags);
  sta_x(ctx, kSlotTargetFlags);
  op_rep(ctx, 0x30);
  op_tya(ctx);
  op_asl_a(ctx);
  op_tay(ctx);
  lda_y(ctx, kCoursePointX);
  sta_x(ctx, kSlotTargetX);
  op_plp(ctx);
  ZV_RTS(0x00E333);
hold_ends:
  // [$E334] LDA #$13 (2) STA $0D71,X (5) LDA $0B01,X (4) AND #$FB (2) STA $0B01,X (5) = 18
  ZV_BLOCK(0x00E334, 18);
  op_lda(ctx, 0x13);
  sta_x(ctx, kAccelOffset);
  lda_x(ctx, kStatusHigh);
  op_and(ctx, 0xFB);
  sta_x(ctx, kStatusHigh);
point:
  // [$E341] LDA $1130,X (4) STA $22 (3) LDA $10DA (4) BEQ (2) = 13
  ZV_BLOCK(0x00E341, 13);
  lda_x(ctx, kLaneSelect);
  sta_dp(ctx, kLaneSelectDp);
  lda(ctx, kCourseForkFlag);
  OP_BRANCH(ctx->flag_z, read_point);
  // [$E34B] LDA $22 (3) BPL (2) = 5
  ZV_BLOCK(0x00E34B, 5);
  lda_dp(ctx, kLaneSelectDp);
  OP_BRANCH(!ctx->flag_n, read_point);
  // [$E34F] LDA $1700,Y (4) AND #$20 (2) BEQ (2) = 8
  ZV_BLOCK(0x00E34F, 8);
  lda_y(ctx, kCoursePointFlags);
  op_and(ctx, 0x20);
  OP_BRANCH(ctx->flag_z, read_point);
  // [$E356] TYA (2) SEC (2) SBC $10D6 (4) CLC (2) ADC $10D8 (4) TAY (2) = 16
  ZV_BLOCK(0x00E356, 16);
  op_tya(ctx);
  op_sec(ctx);
  sbc(ctx, kCourseForkPoint);
  op_clc(ctx);
  adc(ctx, kCourseBranchFirstPoint);
  op_tay(ctx);
read_point:
  // [$E360] LDA $1700,Y (4) STA $31 (3) AND #$07 (2) STA $2C (3) LDA $1600,Y (4) STA $2E (3) LDA $22 (3) BIT #$02 (2)
  // BNE (2) = 26
  ZV_BLOCK(0x00E360, 26);
  lda_y(ctx, kCoursePointFlags);
  sta_dp(ctx, kPointFlagsDp);
  op_and(ctx, 0x07);
  sta_dp(ctx, kClassDp);
  lda_y(ctx, kCoursePointDir);
  sta_dp(ctx, kPointDirectionDp);
  lda_dp(ctx, kLaneSelectDp);
  op_bit_imm(ctx, 0x02);
  OP_BRANCH(!ctx->flag_z, lane_c);
  // BIT #$01 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x01);
  OP_BRANCH(!ctx->flag_z, lane_b);
  // [$E378] LDA $1800,Y (4) STA $32 (3) BRA (3) = 10
  ZV_BLOCK(0x00E378, 10);
  lda_y(ctx, kCoursePointAttr4);
  sta_dp(ctx, kLaneByteDp);
  goto coordinates;
lane_b:
  // [$E37F] LDA $1900,Y (4) STA $32 (3) BRA (3) = 10
  ZV_BLOCK(0x00E37F, 10);
  lda_y(ctx, kCoursePointAttr5);
  sta_dp(ctx, kLaneByteDp);
  goto coordinates;
lane_c:
  // [$E386] LDA $1A00,Y (4) STA $32 (3) = 7
  ZV_BLOCK(0x00E386, 7);
  lda_y(ctx, kCoursePointAttr6);
  sta_dp(ctx, kLaneByteDp);
coordinates:
  // [$E38B] REP #$30 (3) TYA (2) ASL A (2) TAY (2) LDA $1200,Y (6) STA $24 (4) LDA $1400,Y (6)
  // STA $26 (4) SEP #$30 (3) = 32
  ZV_BLOCK(0x00E38B, 32);
  op_rep(ctx, 0x30);
  op_tya(ctx);
  op_asl_a(ctx);
  op_tay(ctx);
  lda_y(ctx, kCoursePointX);
  sta_dp(ctx, kPointXDp);
  lda_y(ctx, kCoursePointY);
  sta_dp(ctx, kPointYDp);
  op_sep(ctx, 0x30);
  // [$E39C] CPX #$00 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0x00);
  OP_BRANCH(!ctx->flag_z, lane_offset);
  // est. JMP $E3B7 (3) = 3
  ZV_CHARGE(3);
  // [$E3B7] LDA $2E (3) STA $C5 (3) PLP (4) RTS (6) = 16
  ZV_BLOCK(0x00E3B7, 16);
  lda_dp(ctx, kPointDirectionDp);
  sta_dp(ctx, kCourseDirectionDp);
  op_plp(ctx);
  ZV_RTS(0x00E3BC);
lane_offset:
  // [$E3A3] LDA $2C (3) ASL A (2) TAY (2) LDA $32 (3) BMI (2) = 12
  ZV_BLOCK(0x00E3A3, 12);
  lda_dp(ctx, kClassDp);
  op_asl_a(ctx);
  op_tay(ctx);
  lda_dp(ctx, kLaneByteDp);
  OP_BRANCH(ctx->flag_n, lane_set_b);
  // BIT #$40 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x40);
  OP_BRANCH(!ctx->flag_z, lane_set_a);
  // [$E3AF] REP #$20 (3) STZ $36 (4) STZ $38 (4) BRA (3) = 14
  ZV_BLOCK(0x00E3AF, 14);
  op_rep(ctx, 0x20);
  stz_dp(ctx, kLaneXDp);
  stz_dp(ctx, kLaneYDp);
  goto side_offset;
lane_set_a:
  // [$E3BD] REP #$20 (3) LDA $E58F,Y (5) STA $36 (4) LDA $E59F,Y (5) STA $38 (4) BRA (3) = 24
  ZV_BLOCK(0x00E3BD, 24);
  op_rep(ctx, 0x20);
  lda_y(ctx, kSetAX);
  sta_dp(ctx, kLaneXDp);
  lda_y(ctx, kSetAY);
  sta_dp(ctx, kLaneYDp);
  goto lane_scale;
lane_set_b:
  // [$E3CB] REP #$20 (3) LDA $E5AF,Y (5) STA $36 (4) LDA $E5BF,Y (5) STA $38 (4) = 21
  ZV_BLOCK(0x00E3CB, 21);
  op_rep(ctx, 0x20);
  lda_y(ctx, kSetBX);
  sta_dp(ctx, kLaneXDp);
  lda_y(ctx, kSetBY);
  sta_dp(ctx, kLaneYDp);
lane_scale:
  // [$E3D7] LDA $32 (4) AND #$000C (3) BEQ (2) = 9
  ZV_BLOCK(0x00E3D7, 9);
  lda_dp(ctx, kLaneByteDp);
  op_and(ctx, 0x000C);
  OP_BRANCH(ctx->flag_z, scale_double);
  // CMP #$0008 (3) BCC (2) = 5
  ZV_CHARGE(5);
  op_cmp(ctx, 0x0008);
  OP_BRANCH(!ctx->flag_c, side_offset);
  // BEQ (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_z, scale_triple);
  // [$E3E5] ASL $36 (7) ASL $38 (7) = 14
  ZV_BLOCK(0x00E3E5, 14);
  asl_dp(ctx, kLaneXDp);
  asl_dp(ctx, kLaneYDp);
scale_double:
  // [$E3E9] ASL $36 (7) ASL $38 (7) BRA (3) = 17
  ZV_BLOCK(0x00E3E9, 17);
  asl_dp(ctx, kLaneXDp);
  asl_dp(ctx, kLaneYDp);
  goto side_offset;
scale_triple:
  // [$E3EF] LDA $36 (4) JSR $E588 (6) = 10
  ZV_BLOCK(0x00E3EF, 10);
  lda_dp(ctx, kLaneXDp);
  ZV_JSR(0x00E3F1, 0x00E588, bank_00_E588);
  // [$E3F4] STA $36 (4) LDA $38 (4) JSR $E588 (6) = 14
  ZV_CHARGE(14);
  sta_dp(ctx, kLaneXDp);
  lda_dp(ctx, kLaneYDp);
  ZV_JSR(0x00E3F8, 0x00E588, bank_00_E588);
  // [$E3FB] STA $38 (4) = 4
  ZV_CHARGE(4);
  sta_dp(ctx, kLaneYDp);
side_offset:
  // [$E3FD] SEP #$30 (3) LDA $0B00,X (4) AND #$20 (2) BEQ (2) = 11
  ZV_BLOCK(0x00E3FD, 11);
  op_sep(ctx, 0x30);
  lda_x(ctx, kSlotStatus);
  op_and(ctx, 0x20);
  OP_BRANCH(ctx->flag_z, side_by_slot);
  // [$E406] LDA $51 (3) BMI (2) = 5
  ZV_BLOCK(0x00E406, 5);
  lda_dp(ctx, kFrameCounterDp);
  OP_BRANCH(ctx->flag_n, side_set_b);
  // BRA (3) = 3
  ZV_CHARGE(3);
  goto side_set_a;
side_by_slot:
  // [$E40C] LDA $31 (3) AND #$40 (2) BNE (2) = 7
  ZV_BLOCK(0x00E40C, 7);
  lda_dp(ctx, kPointFlagsDp);
  op_and(ctx, 0x40);
  OP_BRANCH(!ctx->flag_z, side_zero);
  // [$E412] CPX #$04 (2) BCC (2) = 4
  ZV_BLOCK(0x00E412, 4);
  op_cpx(ctx, 0x04);
  OP_BRANCH(!ctx->flag_c, side_zero);
  // BEQ (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_z, side_set_a);
  // CPX #$06 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0x06);
  OP_BRANCH(ctx->flag_z, side_set_b);
side_zero:
  // [$E41C] REP #$20 (3) STZ $3A (4) STZ $3C (4) BRA (3) = 14
  ZV_BLOCK(0x00E41C, 14);
  op_rep(ctx, 0x20);
  stz_dp(ctx, kSideXDp);
  stz_dp(ctx, kSideYDp);
  goto side_halve;
side_set_b:
  // [$E424] REP #$20 (3) LDA $E5AF,Y (5) STA $3A (4) LDA $E5BF,Y (5) STA $3C (4) BRA (3) = 24
  ZV_BLOCK(0x00E424, 24);
  op_rep(ctx, 0x20);
  lda_y(ctx, kSetBX);
  sta_dp(ctx, kSideXDp);
  lda_y(ctx, kSetBY);
  sta_dp(ctx, kSideYDp);
  goto side_halve;
side_set_a:
  // [$E432] REP #$20 (3) LDA $E58F,Y (5) STA $3A (4) LDA $E59F,Y (5) STA $3C (4) = 21
  ZV_BLOCK(0x00E432, 21);
  op_rep(ctx, 0x20);
  lda_y(ctx, kSetAX);
  sta_dp(ctx, kSideXDp);
  lda_y(ctx, kSetAY);
  sta_dp(ctx, kSideYDp);
side_halve:
  // [$E43E] SEP #$20 (3) LDA $0B00,X (4) AND #$20 (2) BEQ (2) = 11 est.
  ZV_BLOCK_WATCH(11);
  op_sep(ctx, 0x20);
  lda_x(ctx, kSlotStatus);
  op_and(ctx, 0x20);
  if (!ctx->flag_z) {
    // est. REP #$20 (3) = 3
    ZV_CHARGE(3);
    op_rep(ctx, 0x20);
    // The same instructions once for each word:
    for (int i = 0; i < 2; i++) {
      uint8_t off = i ? kSideYDp : kSideXDp;
      // est. LDA dp (4) CLC (2) BPL (2) = 8
      ZV_CHARGE(8);
      lda_dp(ctx, off);
      op_clc(ctx);
      if (ctx->flag_n) {
        // est. SEC (2) = 2
        ZV_CHARGE(2);
        op_sec(ctx);
      } else {
        zv_cycle(ctx);
      }
      // est. ROR A (2) STA dp (4) = 6
      ZV_CHARGE(6);
      op_ror_a(ctx);
      sta_dp(ctx, off);
    }
  } else {
    zv_cycle(ctx);
  }
  // est. [$E456] REP #$20 (3) LDA $24 (4) CLC (2) ADC $36 (4) CLC (2) ADC $3A (4) STA $24 (4)
  // LDA $26 (4) CLC (2) ADC $38 (4) CLC (2) ADC $3C (4) STA $108E,X (6) LDA $24 (4)
  // STA $1080,X (6) = 55
  ZV_BLOCK(0x00E456, 55);
  op_rep(ctx, 0x20);
  lda_dp(ctx, kPointXDp);
  op_clc(ctx);
  adc_dp(ctx, kLaneXDp);
  op_clc(ctx);
  adc_dp(ctx, kSideXDp);
  sta_dp(ctx, kPointXDp);
  lda_dp(ctx, kPointYDp);
  op_clc(ctx);
  adc_dp(ctx, kLaneYDp);
  op_clc(ctx);
  adc_dp(ctx, kSideYDp);
  sta_x(ctx, kSlotTargetY);
  lda_dp(ctx, kPointXDp);
  sta_x(ctx, kSlotTargetX);
  // est. [$E470] SEP #$20 (3) LDA $2E (3) STA $109D,X (5) LDA $31 (3) STA $10AA,X (5) LDA $32 (3)
  // STA $10AB,X (5) PHA (3) AND #$03 (2) ASL A (2) TAY (2) = 36
  ZV_CHARGE(36);
  op_sep(ctx, 0x20);
  lda_dp(ctx, kPointDirectionDp);
  sta_x(ctx, kSlotTargetDirection);
  lda_dp(ctx, kPointFlagsDp);
  sta_x(ctx, kSlotTargetFlags);
  lda_dp(ctx, kLaneByteDp);
  sta_x(ctx, kTargetLane);
  op_pha(ctx);
  op_and(ctx, 0x03);
  op_asl_a(ctx);
  op_tay(ctx);
  // [$E486] LDA $C3 (3) AND #$10 (2) BNE (2) = 7
  ZV_BLOCK(0x00E486, 7);
  lda_dp(ctx, kRaceStatusDp);
  op_and(ctx, 0x10);
  if (ctx->flag_z) {
    // LDA $0B00,X (4) AND #$40 (2) BNE (2) = 8
    ZV_CHARGE(8);
    lda_x(ctx, kSlotStatus);
    op_and(ctx, 0x40);
    OP_BRANCH(!ctx->flag_z, generic);
  } else {
    zv_cycle(ctx);
  }
  // [$E493] CPY #$06 (2) BEQ (2) = 4
  ZV_BLOCK(0x00E493, 4);
  op_cpy(ctx, 0x06);
  OP_BRANCH(ctx->flag_z, class_3);
speed_by_class:
  // [$E497] REP #$20 (3) LDA $1000,Y (5) STA $1E00,X (6) BRA (3) = 17
  ZV_BLOCK(0x00E497, 17);
  op_rep(ctx, 0x20);
  lda_y(ctx, kSpeedsByClass);
  sta_x(ctx, kTargetSpeed);
  goto turn_step;
class_3:
  // [$E49E] LDA $C3 (3) AND #$10 (2) BEQ (2) = 7
  ZV_BLOCK(0x00E49E, 7);
  lda_dp(ctx, kRaceStatusDp);
  op_and(ctx, 0x10);
  OP_BRANCH(ctx->flag_z, setting);
  // [$E4A4] LDY #$08 (2) BRA (3) = 5
  ZV_BLOCK(0x00E4A4, 5);
  op_ldy(ctx, 0x08);
  goto speed_by_index;
setting:
  // [$E4A8] LDA $0F3D (4) BEQ (2) = 6
  ZV_BLOCK(0x00E4A8, 6);
  lda(ctx, kFrontSetting);
  OP_BRANCH(ctx->flag_z, lap_addend);
speed_0900:
  // [$E4AD] REP #$20 (3) LDA #$0900 (3) STA $1E00,X (6) BRA (3) = 15
  ZV_BLOCK(0x00E4AD, 15);
  op_rep(ctx, 0x20);
  op_lda(ctx, 0x0900);
  sta_x(ctx, kTargetSpeed);
  goto turn_step;
lap_addend:
  // [$E4B4] STZ $00 (3) LDA $0D40,X (4) BMI (2) = 9
  ZV_BLOCK(0x00E4B4, 9);
  stz_dp(ctx, kScratchDp);
  lda_x(ctx, kSlotLap);
  OP_BRANCH(ctx->flag_n, base);
  // [$E4BB] TAY (2) LDA $104E,Y (4) STA $00 (3) = 9
  ZV_BLOCK(0x00E4BB, 9);
  op_tay(ctx);
  lda_y(ctx, kLapAddends);
  sta_dp(ctx, kScratchDp);
base:
  // est. [$E4C1] LDA $0B01,X (4) AND #$08 (2) BNE (2) = 8
  ZV_BLOCK(0x00E4C1, 8);
  lda_x(ctx, kStatusHigh);
  op_and(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, base_in_view);
  // est. LDA $0B01,X (4) LSR A (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kStatusHigh);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, base_behind);
  // est. [$E4CC] LDA #$FC (2) BRA (3) = 5
  ZV_BLOCK(0x00E4CC, 5);
  op_lda(ctx, 0xFC);
  goto speed_index;
base_behind:
  // [$E4D0] LDA $11A1,X (4) CMP #$FF (2) BNE (2) = 8
  ZV_BLOCK(0x00E4D0, 8);
  lda_x(ctx, kFarHigh);
  op_cmp(ctx, 0xFF);
  OP_BRANCH(!ctx->flag_z, base_two);
  // [$E4D7] BRA (3) = 3
  ZV_CHARGE(3);
  goto speed_0900;
base_two:
  // [$E4D9] LDA #$02 (2) BRA (3) = 5
  ZV_BLOCK(0x00E4D9, 5);
  op_lda(ctx, 0x02);
  goto speed_index;
base_in_view:
  // [$E4DD] LDA #$00 (2) = 2
  ZV_BLOCK(0x00E4DD, 2);
  op_lda(ctx, 0x00);
speed_index:
  // [$E4DF] CLC (2) ADC $00 (3) CLC (2) ADC $0D10,X (4) BMI (2) = 13
  ZV_BLOCK(0x00E4DF, 13);
  op_clc(ctx);
  adc_dp(ctx, kScratchDp);
  op_clc(ctx);
  adc_x(ctx, kSpeedOffset);
  OP_BRANCH(ctx->flag_n, index_zero);
  // CMP #$0E (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x0E);
  OP_BRANCH(!ctx->flag_c, index_store);
  // [$E4EC] LDA #$0E (2) BRA (3) = 5
  ZV_BLOCK(0x00E4EC, 5);
  op_lda(ctx, 0x0E);
  goto index_store;
index_zero:
  // [$E4F0] LDA #$00 (2) = 2
  ZV_BLOCK(0x00E4F0, 2);
  op_lda(ctx, 0x00);
index_store:
  // [$E4F2] TAY (2) = 2
  ZV_BLOCK(0x00E4F2, 2);
  op_tay(ctx);
speed_by_index:
  // [$E4F3] REP #$20 (3) LDA $1026,Y (5) STA $1E00,X (6) BRA (3) = 17
  ZV_BLOCK(0x00E4F3, 17);
  op_rep(ctx, 0x20);
  lda_y(ctx, kSpeedsByIndex);
  sta_x(ctx, kTargetSpeed);
  goto turn_step;
generic:
  // [$E4FD] STZ $3A (3) LDA $0B01,X (4) AND #$02 (2) BNE (2) = 11
  ZV_BLOCK(0x00E4FD, 11);
  stz_dp(ctx, kSideXDp);
  lda_x(ctx, kStatusHigh);
  op_and(ctx, 0x02);
  OP_BRANCH(!ctx->flag_z, generic_lapped);
  // [$E506] LDA $0F3D (4) BEQ (2) = 6
  ZV_BLOCK(0x00E506, 6);
  lda(ctx, kFrontSetting);
  OP_BRANCH(ctx->flag_z, generic_place);
  // CPY #$06 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpy(ctx, 0x06);
  OP_BRANCH(!ctx->flag_z, speed_by_class);
  // [$E50F] LDA $1130,X (4) AND #$80 (2) STA $1130,X (5) LDA $0DC8 (4) CMP #$08 (2) BCC (2)
  // = 19
  ZV_BLOCK(0x00E50F, 19);
  lda_x(ctx, kLaneSelect);
  op_and(ctx, 0x80);
  sta_x(ctx, kLaneSelect);
  lda(ctx, kPlayerStartPlace);
  op_cmp(ctx, 0x08);
  OP_BRANCH(!ctx->flag_c, speed_0900);
  // [$E51E] LDA $1130,X (4) AND #$FC (2) ORA #$01 (2) STA $1130,X (5) LDY #$0E (2) BRA (3)
  // = 18
  ZV_BLOCK(0x00E51E, 18);
  lda_x(ctx, kLaneSelect);
  op_and(ctx, 0xFC);
  op_ora(ctx, 0x01);
  sta_x(ctx, kLaneSelect);
  op_ldy(ctx, 0x0E);
  goto speed_by_index;
generic_lapped:
  // [$E52C] LDA #$10 (2) STA $3A (3) LDA $1131,X (4) BEQ (2) = 11
  ZV_BLOCK(0x00E52C, 11);
  op_lda(ctx, 0x10);
  sta_dp(ctx, kSideXDp);
  lda_x(ctx, kModel);
  OP_BRANCH(ctx->flag_z, generic_speed);
  // [$E535] LDA #$18 (2) STA $3A (3) BRA (3) = 8
  ZV_BLOCK(0x00E535, 8);
  op_lda(ctx, 0x18);
  sta_dp(ctx, kSideXDp);
  goto generic_speed;
generic_place:
  // [$E53B] LDA $0DC8 (4) CMP #$07 (2) BCC (2) = 8
  ZV_BLOCK(0x00E53B, 8);
  lda(ctx, kPlayerStartPlace);
  op_cmp(ctx, 0x07);
  if (ctx->flag_c) {
    // LDA #$08 (2) STA $3A (3) = 5
    ZV_CHARGE(5);
    op_lda(ctx, 0x08);
    sta_dp(ctx, kSideXDp);
  } else {
    zv_cycle(ctx);
  }
generic_speed:
  // est. [$E546] TYA (2) CLC (2) ADC $3A (3) TAY (2) REP #$20 (3) LDA $1006,Y (5) STA $1E00,X (6)
  // = 23
  ZV_BLOCK(0x00E546, 23);
  op_tya(ctx);
  op_clc(ctx);
  adc_dp(ctx, kSideXDp);
  op_tay(ctx);
  op_rep(ctx, 0x20);
  lda_y(ctx, kGenericSpeeds);
  sta_x(ctx, kTargetSpeed);
turn_step:
  // est. [$E552] SEP #$30 (3) PLA (4) AND #$30 (2) LSR A x3 (6) STA $00 (3) LDA $C3 (3)
  // AND #$10 (2) BNE (2) = 25 est.
  ZV_BLOCK_WATCH(25);
  op_sep(ctx, 0x30);
  op_pla(ctx);
  op_and(ctx, 0x30);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  sta_dp(ctx, kScratchDp);
  lda_dp(ctx, kRaceStatusDp);
  op_and(ctx, 0x10);
  if (!ctx->flag_z) {
    zv_cycle(ctx);
    // est. LDA #$00 (2) = 2
    ZV_BLOCK_WATCH(2);
    op_lda(ctx, 0x00);
  } else {
    // est. LDA $0B00,X (4) AND #$40 (2) BEQ (2) = 8
    ZV_CHARGE(8);
    lda_x(ctx, kSlotStatus);
    op_and(ctx, 0x40);
    if (ctx->flag_z) {
      zv_cycle(ctx);
      // est. LDA #$00 (2) = 2
      ZV_BLOCK_WATCH(2);
      op_lda(ctx, 0x00);
    } else {
      // est. LDA $0B01,X (4) AND #$02 (2) BNE (2) = 8
      ZV_CHARGE(8);
      lda_x(ctx, kStatusHigh);
      op_and(ctx, 0x02);
      if (ctx->flag_z) {
        // est. LDA #$08 (2) BRA (3) = 5
        ZV_CHARGE(5);
        op_lda(ctx, 0x08);
      } else {
        zv_cycle(ctx);
        // est. LDA #$10 (2) = 2
        ZV_BLOCK_WATCH(2);
        op_lda(ctx, 0x10);
      }
    }
  }

  // [$E57A] CLC (2) ADC $00 (3) TAY (2) REP #$20 (3) LDA $1036,Y (5) STA $0C10,X (6)
  // PLP (4) RTS (6) = 31
  ZV_BLOCK(0x00E57A, 31);
  op_clc(ctx);
  adc_dp(ctx, kScratchDp);
  op_tay(ctx);
  op_rep(ctx, 0x20);
  lda_y(ctx, kTurnSteps);
  sta_x(ctx, kTurnStep);
  op_plp(ctx);
  ZV_RTS(0x00E587);
}

// ---- $E588: A := 3 x A (16-bit); DP $00 := A ----
ZevazeResult bank_00_E588_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00E588);
  // [$E588] STA $00 (4) ASL A (2) CLC (2) ADC $00 (4) RTS (6) = 18
  ZV_CHARGE(18);
  sta_dp(ctx, kScratchDp);
  op_asl_a(ctx);
  op_clc(ctx);
  adc_dp(ctx, kScratchDp);
  ZV_RTS(0x00E58E);
}
