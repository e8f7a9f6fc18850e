// Placement of vehicles around the player and the race field window ($00:DED0), with its
// helpers: the distance test against the frame's threshold ($00:DFC5), the kind of a lapped
// vehicle ($00:E1AE) and the speed-index offsets of the rivals in the window ($00:E2C6).
//
// The five racing slots are a window onto a larger field. Each frame at most one thing
// happens: the slot being placed ($1062) moves one course point or is released, or a new
// placement starts: the pull-up of the vehicle right behind the player, or (race type 0) the
// field window parks the leader ahead of the window, brings a parked vehicle back, or puts a
// lapped vehicle ahead of the player. Every placement ends on the target point of the slot's
// new course point at speed 0.
//
// Cycle charges: the instruction sequences are worked out from the step addresses (every
// label falls on its instruction boundary, except one byte before $E0B9, charged as nothing,
// so the block at $E0B9 is an estimate).
// The sums in the block comments are those instructions' base cycles with their width extras.
// Listings marked est. hold a call or block head at an address the steps do not give: it
// only watches the deadline (no yield there), and the listing is worked out, not known.
#include "game/cells.h"
#include "game/progress/progress_ops.h"
#include "game/routines.h"

using namespace progress;

namespace {

enum {
  kSlotFlags = 0x0B01, kSlotControl = 0x0B10, kSlotSpeedHigh = 0x0B21, kSlotX = 0x0B70,
  kSlotY = 0x0B90, kSlotHeadingHigh = 0x0BD1, kSlotDirectionHigh = 0x0BE1,
  kSlotPaletteSelector = 0x0C41, kSlotSpeedOffset = 0x0D10, kSlotLaneSelect = 0x1130,
  kSlotModel = 0x1131,
};
enum {
  kPlayerPlace = 0x0DC8, kHalfCourseFlag = 0x0DCA, kSlot1SpeedOffset = 0x0D12,
  kSlot1SpeedOffsetValue = 0x105D, kPullUpListOffset = 0x1055, kPullUpSlot = 0x106A,
  kPullUpPoint = 0x106B, kRivalsInSlots = 0x1060, kLappedBroughtIn = 0x10D5,
  kRivalStackCount = 0x10E1, kRivalStack = 0x10E2, kParkedStatus = 0x1100,
  kParkedModel = 0x1118, kGenericModelCounter = 0x10BE, kLappedCounter = 0x1061,
  kSpecialCountdown = 0x1064, kPlainToCome = 0x1065, kPlainBase = 0x1066,
};
// ROM tables of bank $00 (read through the data bank).
enum {
  kLapPlaceLimit = 0xDECB, kTargetRank = 0xDFBD, kLappedDue = 0xDFC0, kLappedAhead = 0xE134,
  kWindowListOffset = 0xE139,
};
enum { kPointsDp = 0x3C, kThresholdDp = 0x3E, kScratchDp = 0x00 };
// The parked stack's room: status bytes $1101-$1117 (its model bytes start at $1118).
enum { kParkedRoom = 23 };

// A new generic model: $10BE - 1, model := its bit 0, lane select := model + 1; A = model.
// DEC $10BE (6) LDA $10BE (4) AND #$01 (2) STA $1131,X (5) PHA (3) INC A (2) STA $1130,X (5)
// PLA (4).
void new_generic_model(CpuContext *ctx) {
  op_dec_abs(ctx, kGenericModelCounter);
  lda(ctx, kGenericModelCounter);
  op_and(ctx, 0x01);
  sta_x(ctx, kSlotModel);
  op_pha(ctx);
  op_inc_a(ctx);
  sta_x(ctx, kSlotLaneSelect);
  op_pla(ctx);
}

}  // namespace

// ---- $DED0: placement around the player and the race field window ----
// Nothing while all five slots are in view. Speed-index offsets of the rivals; the frame's
// distance threshold; then the slot being placed is stepped or released, or a placement may
// start (pull-up, or in race type 0 the field window's removal, return or lapped vehicle).
ZevazeResult bank_00_DED0_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00DED0);
  // [$DED0] SEP #$30 (3) LDA $1054 (4) CMP #$05 (2) BNE (2) = 11
  ZV_CHARGE(11);
  op_sep(ctx, 0x30);
  lda(ctx, kInViewSlotCount);
  op_cmp(ctx, 0x05);
  if (ctx->flag_z) {
    // [$DED9] RTS (6) = 6
    ZV_CHARGE(6);
    ZV_RTS(0x00DED9);
  }
  zv_cycle(ctx);
  // [$DEDA] JSR $E2C6 (6) = 6
  ZV_BLOCK(0x00DEDA, 6);
  ZV_JSR(0x00DEDA, 0x00E2C6, bank_00_E2C6);

  // The threshold of the frame: Y selects one of the four words at $1076.
  // [$DEDD] LDY #$00 (2) LDA $10AA (4) BPL (2) = 8
  ZV_CHARGE(8);
  op_ldy(ctx, 0x00);
  lda(ctx, kSlotTargetFlags);
  if (ctx->flag_n) {
    // [$DEE4] LDY #$06 (2) BRA (3) = 5
    ZV_CHARGE(5);
    op_ldy(ctx, 0x06);
    goto threshold;
  }
  zv_cycle(ctx);
  // [$DEE8] LDX $0D40 (4) BMI (2) = 6
  ZV_BLOCK(0x00DEE8, 6);
  ldx(ctx, kSlotLap);
  OP_BRANCH(ctx->flag_n, threshold);
  // [$DEED] LDA $0DC8 (4) CMP #$06 (2) BCC (2) = 8
  ZV_CHARGE(8);
  lda(ctx, kPlayerPlace);
  op_cmp(ctx, 0x06);
  OP_BRANCH(!ctx->flag_c, threshold);
  // [$DEF4] LDY #$02 (2) CMP $DECB,X (4) BCC (2) = 8
  ZV_CHARGE(8);
  op_ldy(ctx, 0x02);
  cmp_x(ctx, kLapPlaceLimit);
  OP_BRANCH(!ctx->flag_c, threshold);
  // [$DEFB] LDY #$04 (2) = 2
  ZV_CHARGE(2);
  op_ldy(ctx, 0x04);
threshold:
  // [$DEFD] LDA $1076,Y (4) STA $3E (3) LDA $1077,Y (4) STA $3F (3) LDX $1062 (4) BNE (2) = 20
  ZV_BLOCK(0x00DEFD, 20);
  lda_y(ctx, kDistanceThresholds);
  sta_dp(ctx, kThresholdDp);
  lda_y(ctx, kDistanceThresholds + 1);
  sta_dp(ctx, kThresholdDp + 1);
  ldx(ctx, kPlacedSlot);
  OP_BRANCH(!ctx->flag_z, placed_slot);

  // No slot is being placed.
  // [$DF0C] LDA $0D51 (4) BPL (2) = 6
  ZV_CHARGE(6);
  lda(ctx, kSlotStateFlags);
  if (!ctx->flag_n) {
    zv_cycle(ctx);
  } else {
    // [$DF11] LDA $0B21 (4) CMP #$05 (2) BCS (2) = 8
    ZV_CHARGE(8);
    lda(ctx, kSlotSpeedHigh);
    op_cmp(ctx, 0x05);
    OP_BRANCH(ctx->flag_c, return_df2f);
  }
  // [$DF18] STZ $0DCA (4) LDA $AD (3) LSR A (2) CMP $0D00 (4) BCS (2) = 15
  ZV_BLOCK(0x00DF18, 15);
  stz(ctx, kHalfCourseFlag);
  lda_dp(ctx, kCourseLastPointDp);
  op_lsr_a(ctx);
  cmp(ctx, kSlotCoursePointIndex);
  if (!ctx->flag_c) {
    // [$DF23] DEC $0DCA (6) = 6
    ZV_CHARGE(6);
    op_dec_abs(ctx, kHalfCourseFlag);
  } else {
    zv_cycle(ctx);
  }
  // [$DF26] LDA $58 (3) BEQ (2) = 5
  ZV_BLOCK(0x00DF26, 5);
  lda_dp(ctx, kRaceTypeDp);
  OP_BRANCH(ctx->flag_z, field_window);
  // [$DF2A] LDA $0CF2 (4) BPL (2) = 6
  ZV_CHARGE(6);
  lda(ctx, kSecondVehicleChoice);
  OP_BRANCH(!ctx->flag_n, slot1_offset);
return_df2f:
  // [$DF2F] RTS (6) = 6
  ZV_BLOCK(0x00DF2F, 6);
  ZV_RTS(0x00DF2F);
slot1_offset:
  // [$DF30] LDA $105D (4) STA $0D12 (4) JMP $DFD3 (3) = 11
  ZV_BLOCK(0x00DF30, 11);
  lda(ctx, kSlot1SpeedOffsetValue);
  sta(ctx, kSlot1SpeedOffset);
  goto pull_up;

field_window:
  // The field window's choice.
  // [$DF39] LDX $0D40 (4) BMI (2) = 6
  ZV_BLOCK(0x00DF39, 6);
  ldx(ctx, kSlotLap);
  OP_BRANCH(ctx->flag_n, window_lap_zero);
  // [$DF3E] LDA $10D5 (4) CMP $DFC0,X (4) BCS (2) = 10
  ZV_CHARGE(10);
  lda(ctx, kLappedBroughtIn);
  cmp_x(ctx, kLappedDue);
  if (!ctx->flag_c) {
    // [$DF46] JMP $E0A7 (3) = 3
    ZV_CHARGE(3);
    goto lapped_due;
  }
  zv_cycle(ctx);
  // [$DF49] TAX (2) BEQ (2) = 4
  ZV_BLOCK(0x00DF49, 4);
  op_tax(ctx);
  OP_BRANCH(ctx->flag_z, window_rank);
  // [$DF4C] LDA $51 (3) BIT #$02 (2) BNE (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kFrameCounterDp);
  op_bit_imm(ctx, 0x02);
  OP_BRANCH(!ctx->flag_z, window_rank);
  // [$DF52] JMP $E0D6 (3) = 3
  ZV_CHARGE(3);
  goto recycle;
window_lap_zero:
  // [$DF55] LDX #$00 (2) = 2
  ZV_BLOCK(0x00DF55, 2);
  op_ldx(ctx, 0x00);
window_rank:
  // [$DF57] LDA $10E0 (4) CMP $DFBD,X (4) BNE (2) = 10
  ZV_BLOCK(0x00DF57, 10);
  lda(ctx, kPlayerWindowRank);
  cmp_x(ctx, kTargetRank);
  if (ctx->flag_z) {
    // [$DF5F] JMP $DFD3 (3) = 3
    ZV_CHARGE(3);
    goto pull_up;
  }
  zv_cycle(ctx);
  // [$DF62] BCC (2) = 2
  ZV_BLOCK(0x00DF62, 2);
  if (!ctx->flag_c) {
    zv_cycle(ctx);
    // [$DF67] JMP $E13C (3) = 3
    ZV_BLOCK(0x00DF67, 3);
    goto bring_back;
  }
  // [$DF64] JMP $E031 (3) = 3
  ZV_CHARGE(3);
  goto remove_leader;

placed_slot:
  // The slot being placed (X): stepped on, or released.
  // [$DF6A] LDA $0B01,X (4) BPL (2) = 6
  ZV_BLOCK(0x00DF6A, 6);
  lda_x(ctx, kSlotFlags);
  OP_BRANCH(!ctx->flag_n, placed_not_pulled);
  // [$DF6F] BIT #$08 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, step_back);
  // [$DF73] LDY $1055 (4) INY (2) INY (2) LDA $1150,Y (4) TAY (2) LDA $0D00,Y (4)
  //         CMP $0D00,X (4) BNE (2) = 24
  ZV_CHARGE(24);
  ldy(ctx, kPullUpListOffset);
  op_iny(ctx);
  op_iny(ctx);
  lda_y(ctx, kRaceOrderList);
  op_tay(ctx);
  lda_y(ctx, kSlotCoursePointIndex);
  cmp_x(ctx, kSlotCoursePointIndex);
  OP_BRANCH(!ctx->flag_z, distance_test);
  // [$DF84] JMP $E297 (3) = 3
  ZV_CHARGE(3);
  goto release;
placed_not_pulled:
  // [$DF87] BIT #$20 (2) BNE (2) = 4
  ZV_BLOCK(0x00DF87, 4);
  op_bit_imm(ctx, 0x20);
  OP_BRANCH(!ctx->flag_z, placed_behind);
  // Placed ahead.
  // [$DF8B] BIT #$08 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, step_forward_jmp);
  // [$DF8F] LDA $10AA,X (4) BIT #$08 (2) BNE (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotTargetFlags);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, ahead_special);
ahead_distance:
  // [$DF96] LDA $11A1,X (4) CMP #$1B (2) BCC (2) = 8
  ZV_BLOCK(0x00DF96, 8);
  lda_x(ctx, kSlotViewDistance + 1);
  op_cmp(ctx, 0x1B);
  OP_BRANCH(!ctx->flag_c, step_forward_jmp);
  // [$DF9D] JMP $E297 (3) = 3
  ZV_CHARGE(3);
  goto release;
ahead_special:
  // [$DFA0] LDA $0B00,X (4) AND #$21 (2) CMP #$21 (2) BEQ (2) = 10
  ZV_BLOCK(0x00DFA0, 10);
  lda_x(ctx, kSlotStatus);
  op_and(ctx, 0x21);
  op_cmp(ctx, 0x21);
  OP_BRANCH(ctx->flag_z, step_forward_jmp);
  // [$DFA9] BRA (3) = 3
  ZV_CHARGE(3);
  goto ahead_distance;
step_forward_jmp:
  // [$DFAB] JMP $E244 (3) = 3
  ZV_BLOCK(0x00DFAB, 3);
  goto step_forward;
placed_behind:
  // [$DFAE] BIT #$08 (2) BNE (2) = 4
  ZV_BLOCK(0x00DFAE, 4);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, step_back);
distance_test:
  // [$DFB2] JSR $DFC5 (6) = 6
  ZV_BLOCK(0x00DFB2, 6);
  ZV_JSR(0x00DFB2, 0x00DFC5, bank_00_DFC5);
  // [$DFB5] BCC (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_c, step_back);
  // [$DFB7] JMP $E297 (3) = 3
  ZV_CHARGE(3);
  goto release;
step_back:
  // [$DFBA] JMP $E25D (3) = 3
  ZV_BLOCK(0x00DFBA, 3);
  goto step_back_point;

pull_up:
  // The pull-up of the vehicle right behind the player.
  // [$DFD3] LDA $0B01 (4) BIT #$01 (2) BNE (2) = 8
  ZV_BLOCK(0x00DFD3, 8);
  lda(ctx, kSlotFlags);
  op_bit_imm(ctx, 0x01);
  OP_BRANCH(!ctx->flag_z, return_dfff);
  // [$DFDA] LDA $10AA (4) BMI (2) = 6
  ZV_CHARGE(6);
  lda(ctx, kSlotTargetFlags);
  OP_BRANCH(ctx->flag_n, return_dfff);
  // [$DFDF] LDY #$00 (2) LDA $10E0 (4) ASL A (2) STA $1055 (4) TAX (2) LDA $1150,X (4)
  //         TAX (2) CPX $106A (4) BNE (2) = 26
  ZV_CHARGE(26);
  op_ldy(ctx, 0x00);
  lda(ctx, kPlayerWindowRank);
  op_asl_a(ctx);
  sta(ctx, kPullUpListOffset);
  op_tax(ctx);
  lda_x(ctx, kRaceOrderList);
  op_tax(ctx);
  cpx(ctx, kPullUpSlot);
  if (!ctx->flag_z) {
    zv_cycle(ctx);
    // [$E000] LDA $0D00 (4) = 4
    ZV_BLOCK(0x00E000, 4);
    lda(ctx, kSlotCoursePointIndex);
    goto pull_up_point;
  }
  // [$DFF2] LDA $0B00,X (4) BPL (2) = 6
  ZV_CHARGE(6);
  lda_x(ctx, kSlotStatus);
  OP_BRANCH(!ctx->flag_n, return_dfff);
  // [$DFF7] LDA $0D00 (4) CMP $106B (4) BNE (2) = 10
  ZV_CHARGE(10);
  lda(ctx, kSlotCoursePointIndex);
  cmp(ctx, kPullUpPoint);
  OP_BRANCH(!ctx->flag_z, pull_up_point);
return_dfff:
  // [$DFFF] RTS (6) = 6
  ZV_BLOCK(0x00DFFF, 6);
  ZV_RTS(0x00DFFF);
pull_up_point:
  // [$E003] CMP $0D00,X (4) BEQ (2) = 6
  ZV_BLOCK(0x00E003, 6);
  cmp_x(ctx, kSlotCoursePointIndex);
  OP_BRANCH(ctx->flag_z, return_e030);
  // [$E008] LDA $0B01,X (4) BIT #$08 (2) BNE (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotFlags);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, return_e030);
  // [$E00F] LDA $11A1,X (4) CMP #$0A (2) BCC (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotViewDistance + 1);
  op_cmp(ctx, 0x0A);
  OP_BRANCH(!ctx->flag_c, return_e030);
  // [$E016] LDA $0B01,X (4) ORA #$80 (2) STA $0B01,X (5) LDA $0D00 (4) STA $106B (4)
  //         STX $106A (4) LDY #$00 (2) LDA #$01 (2) STA $3C (3) JMP $E1E8 (3) = 33
  ZV_CHARGE(33);
  lda_x(ctx, kSlotFlags);
  op_ora(ctx, 0x80);
  sta_x(ctx, kSlotFlags);
  lda(ctx, kSlotCoursePointIndex);
  sta(ctx, kPullUpPoint);
  stx(ctx, kPullUpSlot);
  op_ldy(ctx, 0x00);
  op_lda(ctx, 0x01);
  sta_dp(ctx, kPointsDp);
  goto place_behind;
return_e030:
  // [$E030] RTS (6) = 6
  ZV_BLOCK(0x00E030, 6);
  ZV_RTS(0x00E030);

remove_leader:
  // The leader of the window leaves it for the parked stack; its slot takes a vehicle placed
  // behind the window.
  // [$E031] LDX $1150 (4) LDA $10AA,X (4) BMI (2) = 10
  ZV_BLOCK(0x00E031, 10);
  ldx(ctx, kRaceOrderList);
  lda_x(ctx, kSlotTargetFlags);
  OP_BRANCH(ctx->flag_n, return_e030);
  // [$E039] LDA $11A1,X (4) CMP #$1B (2) BCC (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotViewDistance + 1);
  op_cmp(ctx, 0x1B);
  OP_BRANCH(!ctx->flag_c, return_e030);
  // [$E040] LDA $0B00,X (4) BIT #$08 (2) BNE (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotStatus);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, return_e030);
  // A full parked stack takes no further vehicle: the leader stays (host check, no cycles).
  if (abs8(ctx, kParkedCount) >= kParkedRoom) goto return_e030;
  // [$E047] BIT #$40 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x40);
  if (ctx->flag_z) {
    // [$E04B] DEC $1060 (6) = 6
    ZV_CHARGE(6);
    op_dec_abs(ctx, kRivalsInSlots);
  } else {
    zv_cycle(ctx);
  }
  // [$E04E] INC $10D4 (6) LDY $10D4 (4) STA $1100,Y (5) LDA $1131,X (4) STA $1118,Y (5)
  //         LDY $10E1 (4) BEQ (2) = 30
  ZV_BLOCK(0x00E04E, 30);
  op_inc_abs(ctx, kParkedCount);
  ldy(ctx, kParkedCount);
  sta_y(ctx, kParkedStatus);
  lda_x(ctx, kSlotModel);
  sta_y(ctx, kParkedModel);
  ldy(ctx, kRivalStackCount);
  if (!ctx->flag_z) {
    // A rival from the rival stack.
    // [$E062] DEC $10E1 (6) INC $1060 (6) STZ $1130,X (5) LDA #$80 (2) STA $0B00,X (5)
    //         LDA $10E2,Y (4) STA $1131,X (5) ORA #$04 (2) BRA (3) = 38
    ZV_CHARGE(38);
    op_dec_abs(ctx, kRivalStackCount);
    op_inc_abs(ctx, kRivalsInSlots);
    stz_x(ctx, kSlotLaneSelect);
    op_lda(ctx, 0x80);
    sta_x(ctx, kSlotStatus);
    lda_y(ctx, kRivalStack);
    sta_x(ctx, kSlotModel);
    op_ora(ctx, 0x04);
  } else {
    zv_cycle(ctx);
    // A new generic vehicle.
    // [$E07A] LDA #$C0 (2) STA $0B00,X (5) DEC $10BE (6) LDA $10BE (4) AND #$01 (2)
    //         STA $1131,X (5) PHA (3) INC A (2) STA $1130,X (5) PLA (4) = 38
    ZV_BLOCK(0x00E07A, 38);
    op_lda(ctx, 0xC0);
    sta_x(ctx, kSlotStatus);
    new_generic_model(ctx);
  }
  // [$E090] ASL A (2) STA $0C41,X (5) LDY $10D5 (4) LDA $E139,Y (4) TAY (2) LDA $1150,Y (4)
  //         TAY (2) LDA #$03 (2) STA $3C (3) JMP $E1E8 (3) = 31
  ZV_BLOCK(0x00E090, 31);
  op_asl_a(ctx);
  sta_x(ctx, kSlotPaletteSelector);
  ldy(ctx, kLappedBroughtIn);
  lda_y(ctx, kWindowListOffset);
  op_tay(ctx);
  lda_y(ctx, kRaceOrderList);
  op_tay(ctx);
  op_lda(ctx, 0x03);
  sta_dp(ctx, kPointsDp);
  goto place_behind;
return_e0a6:
  // [$E0A6] RTS (6) = 6
  ZV_BLOCK(0x00E0A6, 6);
  ZV_RTS(0x00E0A6);

lapped_due:
  // A vehicle of the window becomes a lapped vehicle (A = $10D5).
  // [$E0A7] TAX (2) LDY $E139,X (4) LDA $1150,Y (4) TAX (2) BEQ (2) = 14
  ZV_BLOCK(0x00E0A7, 14);
  op_tax(ctx);
  zv_index_cycle(ctx, kWindowListOffset, ctx->x);
  op_ldy(ctx, rd8(ctx, ea_absx(ctx, kWindowListOffset)));
  lda_y(ctx, kRaceOrderList);
  op_tax(ctx);
  OP_BRANCH(ctx->flag_z, remove_leader);
  // [$E0B1] LDA $0B00,X (4) BIT #$08 (2) BNE (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotStatus);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, return_e0a6);
  // est. [$E0B9] INC $10D5 (6) BIT #$40 (2) BNE (2) = 10
  ZV_CHARGE(10);
  op_inc_abs(ctx, kLappedBroughtIn);
  op_bit_imm(ctx, 0x40);
  OP_BRANCH(!ctx->flag_z, make_lapped);
  // A rival's model goes onto the rival stack; its slot becomes a generic vehicle.
  // [$E0C0] LDA #$C0 (2) STA $0B00,X (5) INC $10E1 (6) LDY $10E1 (4) LDA $1131,X (4)
  //         STA $10E2,Y (5) DEC $1060 (6) BRA (3) = 35
  ZV_CHARGE(35);
  op_lda(ctx, 0xC0);
  sta_x(ctx, kSlotStatus);
  op_inc_abs(ctx, kRivalStackCount);
  ldy(ctx, kRivalStackCount);
  lda_x(ctx, kSlotModel);
  sta_y(ctx, kRivalStack);
  op_dec_abs(ctx, kRivalsInSlots);
  goto make_lapped;

recycle:
  // A passed lapped vehicle at place 4 or 5, out of view and far enough, comes round again.
  // [$E0D6] LDY #$08 (2) LDA $51 (3) BMI (2) = 7
  ZV_BLOCK(0x00E0D6, 7);
  op_ldy(ctx, 0x08);
  lda_dp(ctx, kFrameCounterDp);
  if (!ctx->flag_n) {
    // [$E0DC] LDY #$06 (2) = 2
    ZV_CHARGE(2);
    op_ldy(ctx, 0x06);
  } else {
    zv_cycle(ctx);
  }
  // [$E0DE] LDA $1150,Y (4) TAX (2) LDA $0B01,X (4) BIT #$02 (2) BEQ (2) = 14
  ZV_BLOCK(0x00E0DE, 14);
  lda_y(ctx, kRaceOrderList);
  op_tax(ctx);
  lda_x(ctx, kSlotFlags);
  op_bit_imm(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, return_e0f8);
  // [$E0E9] BIT #$08 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, return_e0f8);
  // [$E0ED] BIT #$10 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x10);
  if (ctx->flag_z) {
    zv_cycle(ctx);
    // [$E0F9] LDA $11A1,X (4) CMP #$04 (2) BCC (2) = 8
    ZV_BLOCK(0x00E0F9, 8);
    lda_x(ctx, kSlotViewDistance + 1);
    op_cmp(ctx, 0x04);
    OP_BRANCH(!ctx->flag_c, return_e0f8);
    goto make_lapped;
  }
  // [$E0F1] LDA $11A1,X (4) CMP #$FF (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotViewDistance + 1);
  op_cmp(ctx, 0xFF);
  OP_BRANCH(ctx->flag_z, make_lapped);
return_e0f8:
  // [$E0F8] RTS (6) = 6
  ZV_BLOCK(0x00E0F8, 6);
  ZV_RTS(0x00E0F8);

make_lapped:
  // [$E100] JSR $E1AE (6) = 6
  ZV_BLOCK(0x00E100, 6);
  ZV_JSR(0x00E100, 0x00E1AE, bank_00_E1AE);
  // [$E103] DEC $1061 (6) LDA $1061 (4) AND #$07 (2) TAY (2) AND #$01 (2) STA $1131,X (5)
  //         INC A (2) STA $1130,X (5) LDA $0D40 (4) DEC A (2) STA $0D40,X (5) STA $0F80,X (5)
  //         LDA $0B01,X (4) ORA #$13 (2) STA $0B01,X (5) STZ $0D41,X (5) LDA $E134,Y (4)
  //         STA $3C (3) LDY #$00 (2) JMP $E21B (3) = 72
  ZV_CHARGE(72);
  op_dec_abs(ctx, kLappedCounter);
  lda(ctx, kLappedCounter);
  op_and(ctx, 0x07);
  op_tay(ctx);
  op_and(ctx, 0x01);
  sta_x(ctx, kSlotModel);
  op_inc_a(ctx);
  sta_x(ctx, kSlotLaneSelect);
  lda(ctx, kSlotLap);
  op_dec_a(ctx);
  sta_x(ctx, kSlotLap);
  sta_x(ctx, kSlotRankLap);
  lda_x(ctx, kSlotFlags);
  op_ora(ctx, 0x13);
  sta_x(ctx, kSlotFlags);
  stz_x(ctx, kSlotLapLineState);
  lda_y(ctx, kLappedAhead);
  sta_dp(ctx, kPointsDp);
  op_ldy(ctx, 0x00);
  goto place_ahead;

bring_back:
  // A parked vehicle comes back into the slot of a vehicle at the back of the window.
  // [$E13C] LDY $10D5 (4) LDA $E139,Y (4) TAY (2) LDA $1150,Y (4) TAX (2) LDA $10AA,X (4)
  //         BMI (2) = 22
  ZV_BLOCK(0x00E13C, 22);
  ldy(ctx, kLappedBroughtIn);
  lda_y(ctx, kWindowListOffset);
  op_tay(ctx);
  lda_y(ctx, kRaceOrderList);
  op_tax(ctx);
  lda_x(ctx, kSlotTargetFlags);
  OP_BRANCH(ctx->flag_n, return_e1aa);
  // [$E14C] LDA $0B00,X (4) BIT #$08 (2) BNE (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotStatus);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, return_e1aa);
  // [$E153] LDY $10D4 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  ldy(ctx, kParkedCount);
  OP_BRANCH(ctx->flag_z, pull_up_jmp);
  // [$E158] BIT #$40 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x40);
  if (ctx->flag_z) {
    // [$E15C] INC $10E1 (6) LDY $10E1 (4) LDA $1131,X (4) STA $10E2,Y (5) DEC $1060 (6) = 25
    ZV_CHARGE(25);
    op_inc_abs(ctx, kRivalStackCount);
    ldy(ctx, kRivalStackCount);
    lda_x(ctx, kSlotModel);
    sta_y(ctx, kRivalStack);
    op_dec_abs(ctx, kRivalsInSlots);
  } else {
    zv_cycle(ctx);
  }
  // [$E16B] LDY $10D4 (4) DEC $10D4 (6) LDA $1100,Y (4) STA $0B00,X (5) BIT #$40 (2) BNE (2)
  //         = 23
  ZV_BLOCK(0x00E16B, 23);
  ldy(ctx, kParkedCount);
  op_dec_abs(ctx, kParkedCount);
  lda_y(ctx, kParkedStatus);
  sta_x(ctx, kSlotStatus);
  op_bit_imm(ctx, 0x40);
  if (ctx->flag_z) {
    // [$E17B] STZ $1130,X (5) INC $1060 (6) LDA $1118,Y (4) STA $1131,X (5) ORA #$04 (2)
    //         BRA (3) = 25
    ZV_CHARGE(25);
    stz_x(ctx, kSlotLaneSelect);
    op_inc_abs(ctx, kRivalsInSlots);
    lda_y(ctx, kParkedModel);
    sta_x(ctx, kSlotModel);
    op_ora(ctx, 0x04);
  } else {
    zv_cycle(ctx);
    // [$E18B] DEC $10BE (6) LDA $10BE (4) AND #$01 (2) STA $1131,X (5) PHA (3) INC A (2)
    //         STA $1130,X (5) PLA (4) = 31
    ZV_BLOCK(0x00E18B, 31);
    new_generic_model(ctx);
  }
  // [$E19C] ASL A (2) STA $0C41,X (5) LDY $1150 (4) LDA #$03 (2) STA $3C (3) JMP $E212 (3)
  //         = 19
  ZV_BLOCK(0x00E19C, 19);
  op_asl_a(ctx);
  sta_x(ctx, kSlotPaletteSelector);
  ldy(ctx, kRaceOrderList);
  op_lda(ctx, 0x03);
  sta_dp(ctx, kPointsDp);
  goto place_ahead_on_lap;
return_e1aa:
  // [$E1AA] RTS (6) = 6
  ZV_BLOCK(0x00E1AA, 6);
  ZV_RTS(0x00E1AA);
pull_up_jmp:
  // [$E1AB] JMP $DFD3 (3) = 3
  ZV_BLOCK(0x00E1AB, 3);
  goto pull_up;

place_behind:
  // Placement DP $3C points behind the reference vehicle Y, on its lap.
  // [$E1E8] LDA $0B01,X (4) ORA #$20 (2) STA $0B01,X (5) LDA $0D40,Y (4) STA $0D40,X (5)
  //         STA $0F80,X (5) STZ $0D41,X (5) LDA $0D00,Y (4) SEC (2) SBC $3C (3) BCS (2) = 41
  ZV_BLOCK(0x00E1E8, 41);
  lda_x(ctx, kSlotFlags);
  op_ora(ctx, 0x20);
  sta_x(ctx, kSlotFlags);
  lda_y(ctx, kSlotLap);
  sta_x(ctx, kSlotLap);
  sta_x(ctx, kSlotRankLap);
  stz_x(ctx, kSlotLapLineState);
  lda_y(ctx, kSlotCoursePointIndex);
  op_sec(ctx);
  zv_dp_cycle(ctx);
  op_sbc(ctx, dp8(ctx, kPointsDp));
  if (!ctx->flag_c) {
    // [$E204] ADC $AD (3) DEC $0D40,X (7) DEC $0F80,X (7) = 17
    ZV_CHARGE(17);
    zv_dp_cycle(ctx);
    op_adc(ctx, dp8(ctx, kCourseLastPointDp));
    dec_x(ctx, kSlotLap);
    dec_x(ctx, kSlotRankLap);
  } else {
    zv_cycle(ctx);
  }
  // [$E20C] TAY (2) STA $0D00,X (5) BRA (3) = 10
  ZV_BLOCK(0x00E20C, 10);
  op_tay(ctx);
  sta_x(ctx, kSlotCoursePointIndex);
  goto target_point;

place_ahead_on_lap:
  // [$E212] LDA $0D40,Y (4) STA $0D40,X (5) STA $0F80,X (5) = 14
  ZV_BLOCK(0x00E212, 14);
  lda_y(ctx, kSlotLap);
  sta_x(ctx, kSlotLap);
  sta_x(ctx, kSlotRankLap);
place_ahead:
  // Placement DP $3C points ahead of the reference vehicle Y; past the last point: point 0.
  // [$E21B] STZ $0D41,X (5) LDA $0B01,X (4) AND #$9F (2) ORA #$40 (2) STA $0B01,X (5)
  //         LDA $0D00,Y (4) CLC (2) ADC $3C (3) CMP $00AD (4) BCC (2) = 33
  ZV_BLOCK(0x00E21B, 33);
  stz_x(ctx, kSlotLapLineState);
  lda_x(ctx, kSlotFlags);
  op_and(ctx, 0x9F);
  op_ora(ctx, 0x40);
  sta_x(ctx, kSlotFlags);
  lda_y(ctx, kSlotCoursePointIndex);
  op_clc(ctx);
  zv_dp_cycle(ctx);
  op_adc(ctx, dp8(ctx, kPointsDp));
  cmp(ctx, kCourseLastPointDp);
  if (ctx->flag_c) {
    // [$E233] INC $0D40,X (7) INC $0F80,X (7) STZ $0D41,X (5) LDA #$00 (2) = 21
    ZV_CHARGE(21);
    inc_x(ctx, kSlotLap);
    inc_x(ctx, kSlotRankLap);
    stz_x(ctx, kSlotLapLineState);
    op_lda(ctx, 0x00);
  } else {
    zv_cycle(ctx);
  }
  // [$E23E] STA $0D00,X (5) TAY (2) BRA (3) = 10
  ZV_BLOCK(0x00E23E, 10);
  sta_x(ctx, kSlotCoursePointIndex);
  op_tay(ctx);
  goto target_point;

step_forward:
  // One course point forward.
  // [$E244] LDA $0D00,X (4) INC A (2) CMP $AD (3) BCC (2) = 11
  ZV_BLOCK(0x00E244, 11);
  lda_x(ctx, kSlotCoursePointIndex);
  op_inc_a(ctx);
  cmp_dp(ctx, kCourseLastPointDp);
  if (ctx->flag_c) {
    // [$E24C] INC $0D40,X (7) INC $0F80,X (7) STZ $0D41,X (5) LDA #$00 (2) = 21
    ZV_CHARGE(21);
    inc_x(ctx, kSlotLap);
    inc_x(ctx, kSlotRankLap);
    stz_x(ctx, kSlotLapLineState);
    op_lda(ctx, 0x00);
  } else {
    zv_cycle(ctx);
  }
  // [$E257] TAY (2) STA $0D00,X (5) BRA (3) = 10
  ZV_BLOCK(0x00E257, 10);
  op_tay(ctx);
  sta_x(ctx, kSlotCoursePointIndex);
  goto target_point;

step_back_point:
  // One course point back.
  // [$E25D] LDA $0D00,X (4) DEC A (2) CMP #$FF (2) BNE (2) = 10
  ZV_BLOCK(0x00E25D, 10);
  lda_x(ctx, kSlotCoursePointIndex);
  op_dec_a(ctx);
  op_cmp(ctx, 0xFF);
  if (ctx->flag_z) {
    // [$E265] DEC $0D40,X (7) DEC $0F80,X (7) STZ $0D41,X (5) LDA $AD (3) DEC A (2) = 24
    ZV_CHARGE(24);
    dec_x(ctx, kSlotLap);
    dec_x(ctx, kSlotRankLap);
    stz_x(ctx, kSlotLapLineState);
    lda_dp(ctx, kCourseLastPointDp);
    op_dec_a(ctx);
  } else {
    zv_cycle(ctx);
  }
  // [$E271] TAY (2) STA $0D00,X (5) = 7
  ZV_BLOCK(0x00E271, 7);
  op_tay(ctx);
  sta_x(ctx, kSlotCoursePointIndex);

target_point:
  // The slot stands on the target point of its new course point, at speed 0.
  // [$E275] JSR $E309 (6) = 6
  ZV_BLOCK(0x00E275, 6);
  ZV_JSR(0x00E275, 0x00E309, bank_00_E309);
  // [$E278] REP #$20 (3) LDA $1080,X (5) STA $0B70,X (6) LDA $108E,X (5) STA $0B90,X (6)
  //         STZ $0B20,X (6) STX $1062 (4) SEP #$20 (3) LDA $0B00,X (4) ORA #$04 (2)
  //         STA $0B00,X (5) RTS (6) = 55
  ZV_CHARGE(55);
  op_rep(ctx, 0x20);
  lda_x(ctx, kSlotTargetX);
  sta_x(ctx, kSlotX);
  lda_x(ctx, kSlotTargetY);
  sta_x(ctx, kSlotY);
  stz_x(ctx, kSlotSpeed);
  stx(ctx, kPlacedSlot);
  op_sep(ctx, 0x20);
  lda_x(ctx, kSlotStatus);
  op_ora(ctx, 0x04);
  sta_x(ctx, kSlotStatus);
  ZV_RTS(0x00E296);

release:
  // The slot drives on its own again.
  // [$E297] STZ $0D51,X (5) STZ $0B10,X (5) STZ $1062 (4) LDA $0B01,X (4) AND #$13 (2)
  //         STA $0B01,X (5) LDA $0B00,X (4) AND #$E1 (2) STA $0B00,X (5) BIT #$20 (2) BNE (2)
  //         = 40
  ZV_BLOCK(0x00E297, 40);
  stz_x(ctx, kSlotStateFlags);
  stz_x(ctx, kSlotControl);
  stz(ctx, kPlacedSlot);
  lda_x(ctx, kSlotFlags);
  op_and(ctx, 0x13);
  sta_x(ctx, kSlotFlags);
  lda_x(ctx, kSlotStatus);
  op_and(ctx, 0xE1);
  sta_x(ctx, kSlotStatus);
  op_bit_imm(ctx, 0x20);
  if (ctx->flag_z) {
    // [$E2B4] LDA $109D,X (4) STA $0BD1,X (5) STA $0BE1,X (5) LDA #$08 (2) STA $0B21,X (5)
    //         = 21
    ZV_CHARGE(21);
    lda_x(ctx, kSlotTargetDirection);
    sta_x(ctx, kSlotHeadingHigh);
    sta_x(ctx, kSlotDirectionHigh);
    op_lda(ctx, 0x08);
    sta_x(ctx, kSlotSpeedHigh);
  } else {
    zv_cycle(ctx);
  }
  // [$E2C2] JSR $E8E4 (6) = 6
  ZV_BLOCK(0x00E2C2, 6);
  ZV_JSR(0x00E2C2, 0x00E8E4, bank_00_E8E4);
  // [$E2C5] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00E2C5);
}

// ---- $DFC5: distance test ----
// Carry set when the squared view distance of slot X is at least the frame's threshold word
// DP $3E/$3F (unsigned), zero set when equal: high bytes first, low bytes on a tie.
ZevazeResult bank_00_DFC5_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00DFC5);
  // [$DFC5] LDA $11A1,X (4) CMP $3F (3) BEQ (2) = 9
  ZV_CHARGE(9);
  lda_x(ctx, kSlotViewDistance + 1);
  cmp_dp(ctx, kThresholdDp + 1);
  if (!ctx->flag_z) {
    // [$DFCC] RTS (6) = 6
    ZV_CHARGE(6);
    ZV_RTS(0x00DFCC);
  }
  zv_cycle(ctx);
  // [$DFCD] LDA $11A0,X (4) CMP $3E (3) RTS (6) = 13
  ZV_BLOCK(0x00DFCD, 13);
  lda_x(ctx, kSlotViewDistance);
  cmp_dp(ctx, kThresholdDp);
  ZV_RTS(0x00DFD2);
}

// ---- $E1AE: kind of a lapped vehicle ----
// A plain lapped vehicle (status bits 5, 1, 0 cleared, palette selector 4) while plain ones
// are still to come; otherwise a special one ($C1, every fourth $E1; palette selector 6) and
// the count of plain ones to follow from $1066 and two frame-counter bits.
ZevazeResult bank_00_E1AE_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00E1AE);
  // [$E1AE] LDA $1065 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  lda(ctx, kPlainToCome);
  if (!ctx->flag_z) {
    // [$E1B3] DEC $1065 (6) LDA $0B00,X (4) AND #$DC (2) STA $0B00,X (5) LDA #$04 (2)
    //         STA $0C41,X (5) RTS (6) = 30
    ZV_CHARGE(30);
    op_dec_abs(ctx, kPlainToCome);
    lda_x(ctx, kSlotStatus);
    op_and(ctx, 0xDC);
    sta_x(ctx, kSlotStatus);
    op_lda(ctx, 0x04);
    sta_x(ctx, kSlotPaletteSelector);
    ZV_RTS(0x00E1C3);
  }
  zv_cycle(ctx);
  // [$E1C4] LDA #$C1 (2) DEC $1064 (6) BNE (2) = 10
  ZV_BLOCK(0x00E1C4, 10);
  op_lda(ctx, 0xC1);
  op_dec_abs(ctx, kSpecialCountdown);
  if (ctx->flag_z) {
    // [$E1CB] LDA #$04 (2) STA $1064 (4) LDA #$E1 (2) = 8
    ZV_CHARGE(8);
    op_lda(ctx, 0x04);
    sta(ctx, kSpecialCountdown);
    op_lda(ctx, 0xE1);
  } else {
    zv_cycle(ctx);
  }
  // [$E1D2] STA $0B00,X (5) LDA #$06 (2) STA $0C41,X (5) LDA $51 (3) ASL A (2) LDA $51 (3)
  //         AND #$01 (2) ADC $1066 (4) STA $1065 (4) RTS (6) = 36
  ZV_BLOCK(0x00E1D2, 36);
  sta_x(ctx, kSlotStatus);
  op_lda(ctx, 0x06);
  sta_x(ctx, kSlotPaletteSelector);
  lda_dp(ctx, kFrameCounterDp);
  op_asl_a(ctx);
  lda_dp(ctx, kFrameCounterDp);
  op_and(ctx, 0x01);
  op_adc(ctx, abs8(ctx, kPlainBase));
  sta(ctx, kPlainToCome);
  ZV_RTS(0x00E1E7);
}

// ---- $E2C6: speed-index offsets of the rivals ----
// The rivals of the window in race order get s, s - 4, s - 8, ... (8-bit), s from the number
// of rivals in the slots and the player's rank or place; generic vehicles and the player are
// skipped. Leaves X = $0A.
ZevazeResult bank_00_E2C6_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00E2C6);
  // [$E2C6] LDX #$00 (2) LDA $1060 (4) CMP #$02 (2) BEQ (2) = 10
  ZV_CHARGE(10);
  op_ldx(ctx, 0x00);
  lda(ctx, kRivalsInSlots);
  op_cmp(ctx, 0x02);
  if (ctx->flag_z) {
    zv_cycle(ctx);
    // [$E2DC] LDA $10E0 (4) CMP #$03 (2) BCC (2) = 8
    ZV_BLOCK(0x00E2DC, 8);
    lda(ctx, kPlayerWindowRank);
    op_cmp(ctx, 0x03);
    OP_BRANCH(!ctx->flag_c, start_8);
    // [$E2E3] LDA #$04 (2) BRA (3) = 5
    ZV_CHARGE(5);
    op_lda(ctx, 0x04);
    goto start_value;
  }
  // [$E2CF] BCS (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, start_8);
  // [$E2D1] LDA $0DC8 (4) CMP #$03 (2) BCC (2) = 8
  ZV_CHARGE(8);
  lda(ctx, kPlayerPlace);
  op_cmp(ctx, 0x03);
  OP_BRANCH(!ctx->flag_c, start_8);
  // [$E2D8] LDA #$00 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x00);
  goto start_value;
start_8:
  // est. [$E2E7] LDA #$08 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_lda(ctx, 0x08);
start_value:
  // [$E2E9] STA $00 (3) = 3
  ZV_BLOCK(0x00E2E9, 3);
  sta_dp(ctx, kScratchDp);
  for (;;) {
    // [$E2EB] LDA $1150,X (4) TAY (2) BEQ (2) = 8
    ZV_BLOCK(0x00E2EB, 8);
    lda_x(ctx, kRaceOrderList);
    op_tay(ctx);
    if (!ctx->flag_z) {
      // [$E2F1] LDA $0B00,Y (4) AND #$40 (2) BNE (2) = 8
      ZV_CHARGE(8);
      lda_y(ctx, kSlotStatus);
      op_and(ctx, 0x40);
      if (ctx->flag_z) {
        // [$E2F8] LDA $00 (3) STA $0D10,Y (5) SEC (2) SBC #$04 (2) STA $00 (3) = 15
        ZV_CHARGE(15);
        lda_dp(ctx, kScratchDp);
        sta_y(ctx, kSlotSpeedOffset);
        op_sec(ctx);
        op_sbc(ctx, 0x04);
        sta_dp(ctx, kScratchDp);
      } else {
        zv_cycle(ctx);
      }
    } else {
      zv_cycle(ctx);
    }
    // [$E302] INX (2) INX (2) CPX #$0A (2) BNE (2) = 8
    ZV_BLOCK(0x00E302, 8);
    op_inx(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x0A);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // [$E308] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00E308);
}
