// The player's vehicle frame ($00:B29C) and its controls: the start-state override ($B5EC),
// the wrong-way race flag ($B60B), the button controls ($B7CB) with the boost store ($B817),
// the crediting of waiting boost units ($B85E) and the Up/Down bits ($B874), the steering
// input ($B94E) and the pose values of the player's sprite ($BA70).
//
// Each frame of normal racing the control byte $0B10 is rebuilt from the pad: the button
// controls clear it and set the drive bits, the steering step adds a turn bit, the start
// state replaces the drive bits. The steering value DP $D5/$D6 follows the pad towards
// +-$0E00 (+-$1000 with the shoulder button of that side) by a step that grows while it moves.
//
// Cycle charges: the instruction sequences are worked out from the step addresses; where the
// bytes between two named addresses do not settle the instructions, the block's charge is an
// estimate of the described instructions' base cycles (marked "est.").
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/player/player_ops.h"

using namespace player;

namespace {

enum {
  kStatusHigh = kSlotStatusHigh, kControls = kSlotControlByte, kSpeed = 0x0B20, kSpeedHigh = 0x0B21, kTimer = 0x0D20,
  kBoostStock = 0x0CF3, kBoostTimer = 0x0CF4, kBoostWaiting = 0x0CF8,
  kBoostSound = 0x0AD3, kBoostIcons = 0x02B3,
};
enum {
  kScratchDp = 0x00, kSteerDp = kPlayerSteeringDp, kSteerWholeDp = 0xD6, kSteerStepDp = 0xD7,
  kSteerStepHighDp = 0xD8, kSoundRequestDp = 0xD9, kSpeedCounterDp = 0xDA, kPoseDp = 0xDD,
  kPose2Dp = 0xDE, kPoseMarkDp = 0xDF, kEventDp = 0xE0, kAccelLatchDp = 0xE1,
};
// ROM tables of bank $00 (read through the data bank).
enum {
  kLowSpeedLimits = 0xFAA1, kPoseBySteer = 0xBB12, kPose2BySteer = 0xBB33, kPoseStepped = 0xBB54,
  kPoseRepeating = 0xBB5E,
};

// Boost icon n := value (A); n is in Y, the value kept in DP $00 while Y is scaled.
void icon_write(CpuContext *ctx) {
  sta_dp(ctx, kScratchDp);
  op_tya(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_tay(ctx);
  lda_dp(ctx, kScratchDp);
  sta_y(ctx, kBoostIcons);
}
// est. STA $00 (3) TYA (2) ASL A (2) ASL A (2) TAY (2) LDA $00 (3) STA $02B3,Y (5) = 19
enum { kIconWriteCycles = 19 };


}  // namespace

// ---- $B29C: the player's vehicle frame ----
// The display state first; then the control chain while racing normally, the control byte
// $10 during a return carry, or one race-state handler by the highest of race_status bits 7-3.
ZevazeResult bank_00_B29C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B29C);
  // [$B29C] PHP (3) SEP #$30 (3) JSR $B61B (6) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x30);
  ZV_JSR(0x00B29F, 0x00B61B, bank_00_B61B);
  // [$B2A2] LDA $C3 (3) BNE (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kRaceStatusDp);
  OP_BRANCH(!ctx->flag_z, status);
  // [$B2A6] LDA $0EE6 (4) BNE (2) = 6
  ZV_CHARGE(6);
  lda(ctx, kPlayerStateCell);
  OP_BRANCH(!ctx->flag_z, carry);
  // [$B2AB] JSR $BB66 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00B2AB, 0x00BB66, bank_00_BB66);
  // [$B2AE] JSR $B94E (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00B2AE, 0x00B94E, bank_00_B94E);
  // [$B2B1] JSR $B7CB (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00B2B1, 0x00B7CB, bank_00_B7CB);
  // [$B2B4] JSR $B881 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00B2B4, 0x00B881, bank_00_B881);
  // [$B2B7] JSR $BA13 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00B2B7, 0x00BA13, bank_00_BA13);
  // [$B2BA] JSR $B5EC (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00B2BA, 0x00B5EC, bank_00_B5EC);
  // [$B2BD] JSR $B60B (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00B2BD, 0x00B60B, bank_00_B60B);
  // [$B2C0] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00B2C1);
carry:
  // [$B2C2] LDA #$10 (2) STA $0B10 (4) PLP (4) RTS (6) = 16
  ZV_BLOCK(0x00B2C2, 16);
  op_lda(ctx, 0x10);
  sta(ctx, kControls);
  op_plp(ctx);
  ZV_RTS(0x00B2C8);
status:
  // [$B2C9] LDA $C3 (3) BMI (2) = 5
  ZV_BLOCK(0x00B2C9, 5);
  lda_dp(ctx, kRaceStatusDp);
  OP_BRANCH(ctx->flag_n, handler_80);
  // [$B2CD] ASL A (2) BMI (2) = 4, the same for bits 5, 4 and 3
  ZV_CHARGE(4);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, handler_40);
  // ASL A (2) BMI (2) = 4
  ZV_CHARGE(4);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, handler_20);
  // ASL A (2) BMI (2) = 4
  ZV_CHARGE(4);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, handler_10);
  // ASL A (2) BMI (2) = 4
  ZV_CHARGE(4);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, handler_08);
  // [$B2D9] BRA (3) = 3
  ZV_CHARGE(3);
  goto done;
handler_08:
  // [$B2DB] JSR $B4DC (6) = 6
  ZV_BLOCK(0x00B2DB, 6);
  ZV_JSR(0x00B2DB, 0x00B4DC, bank_00_B4DC);
  // [$B2DE] BRA (3) = 3
  ZV_CHARGE(3);
  goto done;
handler_10:
  // [$B2E0] JSR $B529 (6) = 6
  ZV_BLOCK(0x00B2E0, 6);
  ZV_JSR(0x00B2E0, 0x00B529, bank_00_B529);
  // [$B2E3] BRA (3) = 3
  ZV_CHARGE(3);
  goto done;
handler_20:
  // [$B2E5] JSR $B3EF (6) = 6
  ZV_BLOCK(0x00B2E5, 6);
  ZV_JSR(0x00B2E5, 0x00B3EF, bank_00_B3EF);
  // [$B2E8] BRA (3) = 3
  ZV_CHARGE(3);
  goto done;
handler_40:
  // [$B2EA] JSR $B2F4 (6) = 6
  ZV_BLOCK(0x00B2EA, 6);
  ZV_JSR(0x00B2EA, 0x00B2F4, bank_00_B2F4);
  // [$B2ED] BRA (3) = 3
  ZV_CHARGE(3);
  goto done;
handler_80:
  // [$B2EF] JSR $B3B6 (6) = 6
  ZV_BLOCK(0x00B2EF, 6);
  ZV_JSR(0x00B2EF, 0x00B3B6, bank_00_B3B6);
done:
  // [$B2F2] PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00B2F3);
}

// ---- $B5EC: start-state override ----
// While the start state lasts the drive bits give way to bits 3 and 4; it ends once the speed
// high byte is below 2.
ZevazeResult bank_00_B5EC_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B5EC);
  // [$B5EC] LDA $0D51 (4) AND #$02 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda(ctx, kSlotStateFlags);
  op_and(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, ret);
  // [$B5F3] LDA $0B21 (4) CMP #$02 (2) BCC (2) = 8
  ZV_BLOCK(0x00B5F3, 8);
  lda(ctx, kSpeedHigh);
  op_cmp(ctx, 0x02);
  OP_BRANCH(!ctx->flag_c, end_start);
  // [$B5FA] LDA $0B10 (4) AND #$03 (2) ORA #$18 (2) STA $0B10 (4) RTS (6) = 18
  ZV_BLOCK(0x00B5FA, 18);
  lda(ctx, kControls);
  op_and(ctx, 0x03);
  op_ora(ctx, 0x18);
  sta(ctx, kControls);
  ZV_RTS(0x00B604);
end_start:
  // [$B605] LDA #$02 (2) TRB $0D51 (6) = 8
  ZV_BLOCK(0x00B605, 8);
  op_lda(ctx, 0x02);
  trb(ctx, kSlotStateFlags);
ret:
  // [$B60A] RTS (6) = 6
  ZV_BLOCK(0x00B60A, 6);
  ZV_RTS(0x00B60A);
}

// ---- $B60B: wrong-way race flag ----
// race_flags bit 7 mirrors the player's wrong-way flag (bit 0 of $0B01).
ZevazeResult bank_00_B60B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B60B);
  // [$B60B] LDA $0B01 (4) LSR A (2) BCC (2) = 8
  ZV_CHARGE(8);
  lda(ctx, kStatusHigh);
  op_lsr_a(ctx);
  OP_BRANCH(!ctx->flag_c, clear);
  // [$B611] LDA #$80 (2) TSB $B8 (5) RTS (6) = 13
  ZV_BLOCK(0x00B611, 13);
  op_lda(ctx, 0x80);
  tsb_dp(ctx, kRaceFlagsDp);
  ZV_RTS(0x00B615);
clear:
  // [$B616] LDA #$80 (2) TRB $B8 (5) RTS (6) = 13
  ZV_BLOCK(0x00B616, 13);
  op_lda(ctx, 0x80);
  trb_dp(ctx, kRaceFlagsDp);
  ZV_RTS(0x00B61A);
}

// ---- $B7CB: button controls ----
// Clears the control byte, runs the boost store and the Up/Down bits, then X or Y slow down
// (ignoring B), B accelerates; the first frame of a B hold at low speed asks for a sound.
ZevazeResult bank_00_B7CB_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B7CB);
  // est. [$B7CB] STZ $0B10 (4) = 4
  ZV_CHARGE(4);
  stz(ctx, kControls);
  // [$B7D3] JSR $B817 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00B7D3, 0x00B817, bank_00_B817);
  // [$B7D6] JSR $B874 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00B7D6, 0x00B874, bank_00_B874);
  // [$B7D9] LDA $65 (3) ORA $66 (3) ASL A (2) BMI (2) = 10
  ZV_CHARGE(10);
  lda_dp(ctx, kPadHeldDp);
  ora_dp(ctx, kPadHeldDp + 1);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, slow);
  // [$B7E0] LDA $66 (3) BMI (2) = 5
  ZV_BLOCK(0x00B7E0, 5);
  lda_dp(ctx, kPadHeldDp + 1);
  OP_BRANCH(ctx->flag_n, accel);
  // [$B7E4] STZ $E1 (3) RTS (6) = 9
  ZV_BLOCK(0x00B7E4, 9);
  stz_dp(ctx, kAccelLatchDp);
  ZV_RTS(0x00B7E6);
slow:
  // [$B7E7] LDA #$20 (2) TSB $0B10 (6) STZ $E1 (3) RTS (6) = 17
  ZV_BLOCK(0x00B7E7, 17);
  op_lda(ctx, 0x20);
  tsb(ctx, kControls);
  stz_dp(ctx, kAccelLatchDp);
  ZV_RTS(0x00B7EE);
accel:
  // [$B7EF] LDA #$80 (2) TSB $0B10 (6) LDA $E1 (3) BEQ (2) = 13
  ZV_BLOCK(0x00B7EF, 13);
  op_lda(ctx, 0x80);
  tsb(ctx, kControls);
  lda_dp(ctx, kAccelLatchDp);
  OP_BRANCH(ctx->flag_z, first_frame);
  // [$B7F8] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00B7F8);
first_frame:
  // [$B7F9] LDA #$80 (2) STA $E1 (3) LDA $0D51 (4) BMI (2) = 11
  ZV_BLOCK(0x00B7F9, 11);
  op_lda(ctx, 0x80);
  sta_dp(ctx, kAccelLatchDp);
  lda(ctx, kSlotStateFlags);
  OP_BRANCH(ctx->flag_n, ret_m8);
  // [$B802] LDA $52 (3) ASL A (2) TAY (2) REP #$20 (3) LDA $FAA1,Y (5) CMP $0B20 (5) BCC (2)
  // = 22
  ZV_BLOCK(0x00B802, 22);
  lda_dp(ctx, kVehicleChoiceDp);
  op_asl_a(ctx);
  op_tay(ctx);
  op_rep(ctx, 0x20);
  lda_y(ctx, kLowSpeedLimits);
  cmp(ctx, kSpeed);
  OP_BRANCH(!ctx->flag_c, ret_m8);
  // [$B810] SEP #$20 (3) LDA #$01 (2) STA $D9 (3) = 8 est.
  ZV_BLOCK_WATCH(8);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x01);
  sta_dp(ctx, kSoundRequestDp);
ret_m8:
  // [$B814] SEP #$20 (3) RTS (6) = 9
  ZV_BLOCK(0x00B814, 9);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00B816);
}

// ---- $B817: boost store ----
// A running boost counts its 256 frames down (boost sound on each but the last); otherwise a
// waiting unit may be credited and a new press of A starts a boost from the stock, or with
// an empty stock starts the effect counter.
ZevazeResult bank_00_B817_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B817);
  // [$B817] LDA $0D51 (4) AND #$08 (2) BNE (2) = 8
  ZV_CHARGE(8);
  lda(ctx, kSlotStateFlags);
  op_and(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, running);
  // [$B81E] JSR $B85E (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00B81E, 0x00B85E, bank_00_B85E);
  // [$B821] LDA $67 (3) BPL (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kPadPressedDp);
  OP_BRANCH(!ctx->flag_n, ret);
  // [$B825] LDA $0CF3 (4) BEQ (2) = 6
  ZV_BLOCK(0x00B825, 6);
  lda(ctx, kBoostStock);
  OP_BRANCH(ctx->flag_z, no_stock);
  // est. [$B82A] LDA #$08 (2) TSB $0D51 (6) STZ $0CF4 (4) DEC $0CF3 (6) LDY $0CF3 (4)
  // LDA #$33 (2) RTS (6) = 30 + 19 (the icon write before the RTS)
  ZV_BLOCK(0x00B82A, 24 + kIconWriteCycles + 6);
  op_lda(ctx, 0x08);
  tsb(ctx, kSlotStateFlags);
  stz(ctx, kBoostTimer);
  op_dec_abs(ctx, kBoostStock);
  ldy(ctx, kBoostStock);
  op_lda(ctx, 0x33);
  icon_write(ctx);
  ZV_RTS(0x00B838);
running:
  // [$B839] DEC $0CF4 (6) BNE (2) = 8
  ZV_BLOCK(0x00B839, 8);
  op_dec_abs(ctx, kBoostTimer);
  OP_BRANCH(!ctx->flag_z, boost_sound);
  // est. [$B83E] LDA #$08 (2) TRB $0D51 (6) LDY $0CF3 (4) LDA #$35 (2) RTS (6) = 20 + 19 (the
  // icon write before the RTS)
  ZV_BLOCK_WATCH(14 + kIconWriteCycles + 6);
  op_lda(ctx, 0x08);
  trb(ctx, kSlotStateFlags);
  ldy(ctx, kBoostStock);
  op_lda(ctx, 0x35);
  icon_write(ctx);
  ZV_RTS(0x00B84D);
boost_sound:
  // [$B84E] LDA #$40 (2) TSB $0AD3 (6) RTS (6) = 14
  ZV_BLOCK(0x00B84E, 14);
  op_lda(ctx, 0x40);
  tsb(ctx, kBoostSound);
  ZV_RTS(0x00B853);
no_stock:
  // [$B854] LDA $D0 (3) BNE (2) = 5
  ZV_BLOCK(0x00B854, 5);
  lda_dp(ctx, kBlinkPhaseDp);
  OP_BRANCH(!ctx->flag_z, ret);
  // [$B858] LDA #$10 (2) STA $0F3C (4) = 6
  ZV_BLOCK(0x00B858, 6);
  op_lda(ctx, 0x10);
  sta(ctx, kWarningTimer);
ret:
  // RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00B85D);
}

// ---- $B85E: credit one waiting boost unit ----
// One unit a frame moves from $0CF8 into the stock; at a stock of 3 it is dropped.
ZevazeResult bank_00_B85E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B85E);
  // [$B85E] LDA $0CF8 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  lda(ctx, kBoostWaiting);
  OP_BRANCH(ctx->flag_z, ret);
  // [$B863] DEC $0CF8 (6) LDA $0CF3 (4) CMP #$03 (2) BEQ (2) = 14
  ZV_BLOCK(0x00B863, 14);
  op_dec_abs(ctx, kBoostWaiting);
  lda(ctx, kBoostStock);
  op_cmp(ctx, 0x03);
  OP_BRANCH(ctx->flag_z, ret);
  // est. [$B86D] LDY $0CF3 (4) INC $0CF3 (6) LDA #$31 (2) RTS (6) = 18 + 19 (the icon write
  // before the RTS)
  ZV_BLOCK_WATCH(12 + kIconWriteCycles + 6);
  ldy(ctx, kBoostStock);
  op_inc_abs(ctx, kBoostStock);
  op_lda(ctx, 0x31);
  icon_write(ctx);
  ZV_RTS(0x00B873);
ret:
  // RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00B862);
}

// ---- $B874: Up/Down bits ----
// While $0D51 bit 7 is set, Up and Down held become control bits 3 and 2.
ZevazeResult bank_00_B874_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B874);
  // [$B874] LDA $0D51 (4) BPL (2) = 6
  ZV_CHARGE(6);
  lda(ctx, kSlotStateFlags);
  OP_BRANCH(!ctx->flag_n, ret);
  // [$B879] LDA $66 (3) AND #$0C (2) TSB $0B10 (6) RTS (6) = 17
  ZV_BLOCK(0x00B879, 17);
  lda_dp(ctx, kPadHeldDp + 1);
  op_and(ctx, 0x0C);
  tsb(ctx, kControls);
  ZV_RTS(0x00B880);
ret:
  // RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00B878);
}

// ---- $B94E: steering input ----
// The steering value V (DP $D5/$D6) moves toward the held side's target T by the step S (DP
// $D7/$D8), which restarts at $0100 on a new press and grows by $1E after each move; with no
// side held V returns to 0 by $0100 a frame. After a slide a new press may snap V to +-$0E.
ZevazeResult bank_00_B94E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B94E);
  // [$B94E] LDA $68 (3) AND #$03 (2) BEQ (2) = 7 est.
  ZV_CHARGE(7);
  lda_dp(ctx, kPadPressedDp + 1);
  op_and(ctx, 0x03);
  OP_BRANCH(ctx->flag_z, held);
  // [$B954] LDA #$01 (2) STA $D8 (3) STZ $D7 (3) LDA $DD (3) BPL (2) = 13 est.
  ZV_BLOCK_WATCH(13);
  op_lda(ctx, 0x01);
  sta_dp(ctx, kSteerStepHighDp);
  stz_dp(ctx, kSteerStepDp);
  lda_dp(ctx, kPoseDp);
  OP_BRANCH(!ctx->flag_n, held);
  // LSR A (2) BCS (2) = 4
  ZV_CHARGE(4);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, snap_right);
  // [$B961] LDA $68 (3) AND #$02 (2) BEQ (2) = 7 est.
  ZV_BLOCK_WATCH(7);
  lda_dp(ctx, kPadPressedDp + 1);
  op_and(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, held);
  // est. LDA $D6 (3) BEQ (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kSteerWholeDp);
  if (!ctx->flag_z) {
    // CMP #$F3 (2) BCC (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, 0xF3);
    OP_BRANCH(!ctx->flag_c, held);
  } else {
    zv_cycle(ctx);
  }
  // LDA #$F2 (2) STA $D6 (3) STZ $D5 (3) BRA (3) = 11 est.
  ZV_CHARGE(11);
  op_lda(ctx, 0xF2);
  sta_dp(ctx, kSteerWholeDp);
  stz_dp(ctx, kSteerDp);
  goto left;
snap_right:
  // [$B978] LDA $68 (3) AND #$01 (2) BEQ (2) = 7 est.
  ZV_BLOCK_WATCH(7);
  lda_dp(ctx, kPadPressedDp + 1);
  op_and(ctx, 0x01);
  OP_BRANCH(ctx->flag_z, held);
  // est. LDA $D6 (3) CMP #$0E (2) BCS (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kSteerWholeDp);
  op_cmp(ctx, 0x0E);
  OP_BRANCH(ctx->flag_c, held);
  // LDA #$0E (2) STA $D6 (3) STZ $D5 (3) BRA (3) = 11 est.
  ZV_CHARGE(11);
  op_lda(ctx, 0x0E);
  sta_dp(ctx, kSteerWholeDp);
  stz_dp(ctx, kSteerDp);
  goto right;
held:
  // [$B98D] LDA $66 (3) LSR A (2) BCS (2) = 7 est.
  ZV_BLOCK_WATCH(7);
  lda_dp(ctx, kPadHeldDp + 1);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, right);
  // est. LSR A (2) BCS (2) = 4
  ZV_CHARGE(4);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, left);
  // [$B995] REP #$20 (3) LDA #$0100 (3) STA $D7 (4) LDA $D5 (4) BEQ (2) = 16 est.
  ZV_BLOCK_WATCH(16);
  op_rep(ctx, 0x20);
  op_lda(ctx, 0x0100);
  sta_dp(ctx, kSteerStepDp);
  lda_dp(ctx, kSteerDp);
  OP_BRANCH(ctx->flag_z, finish);
  // est. BMI (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_n, centre_up);
centre_down:
  // [$B9A2] SEC (2) SBC #$0100 (3) BPL (2) = 7 est.
  ZV_BLOCK_WATCH(7);
  op_sec(ctx);
  op_sbc(ctx, 0x0100);
  if (ctx->flag_n) {
    // est. LDA #$0000 (3) = 3
    ZV_CHARGE(3);
    op_lda(ctx, 0x0000);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $D5 (4) BRA (3) = 7
  ZV_CHARGE(7);
  sta_dp(ctx, kSteerDp);
  goto finish;
centre_up:
  // [$B9AE] CLC (2) ADC #$0100 (3) BMI (2) = 7 est.
  ZV_BLOCK_WATCH(7);
  op_clc(ctx);
  op_adc(ctx, 0x0100);
  if (!ctx->flag_n) {
    // est. LDA #$0000 (3) = 3
    ZV_CHARGE(3);
    op_lda(ctx, 0x0000);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $D5 (4) BRA (3) = 7
  ZV_CHARGE(7);
  sta_dp(ctx, kSteerDp);
  goto finish;
left:
  // est. [$B9BA] REP #$20 (3) LDA $65 (4) AND #$0020 (3) BEQ (2) = 12
  ZV_BLOCK_WATCH(12);
  op_rep(ctx, 0x20);
  lda_dp(ctx, kPadHeldDp);
  op_and(ctx, 0x0020);
  if (!ctx->flag_z) {
    // est. LDA #$F000 (3) BRA (3) = 6
    ZV_CHARGE(6);
    op_lda(ctx, 0xF000);
  } else {
    zv_cycle(ctx);
    // est. LDA #$F200 (3) = 3
    ZV_BLOCK_WATCH(3);
    op_lda(ctx, 0xF200);
  }
  // est. STA $00 (4) LDA $D5 (4) BPL (2) = 10
  ZV_BLOCK_WATCH(10);
  sta_dp(ctx, kScratchDp);
  lda_dp(ctx, kSteerDp);
  if (ctx->flag_n) {
    // CMP $00 (4) BEQ (2) = 6
    ZV_CHARGE(6);
    cmp_dp(ctx, kScratchDp);
    OP_BRANCH(ctx->flag_z, finish);
    // BCC (2) = 2
    ZV_CHARGE(2);
    OP_BRANCH(!ctx->flag_c, centre_up);
  } else {
    zv_cycle(ctx);
  }
  // [$B9D4] SEC (2) SBC $D7 (4) BPL (2) = 8 est.
  ZV_BLOCK_WATCH(8);
  op_sec(ctx);
  sbc_dp(ctx, kSteerStepDp);
  if (ctx->flag_n) {
    // est. CMP $00 (4) BCS (2) = 6
    ZV_CHARGE(6);
    cmp_dp(ctx, kScratchDp);
    if (!ctx->flag_c) {
      // est. LDA $00 (4) = 4
      ZV_CHARGE(4);
      lda_dp(ctx, kScratchDp);
    } else {
      zv_cycle(ctx);
    }
  } else {
    zv_cycle(ctx);
  }
  goto store;
right:
  // est. [$B9E1] REP #$20 (3) LDA $65 (4) AND #$0010 (3) BEQ (2) = 12
  ZV_BLOCK_WATCH(12);
  op_rep(ctx, 0x20);
  lda_dp(ctx, kPadHeldDp);
  op_and(ctx, 0x0010);
  if (!ctx->flag_z) {
    // est. LDA #$1000 (3) BRA (3) = 6
    ZV_CHARGE(6);
    op_lda(ctx, 0x1000);
  } else {
    zv_cycle(ctx);
    // est. LDA #$0E00 (3) = 3
    ZV_BLOCK_WATCH(3);
    op_lda(ctx, 0x0E00);
  }
  // est. STA $00 (4) LDA $D5 (4) BMI (2) = 10
  ZV_BLOCK_WATCH(10);
  sta_dp(ctx, kScratchDp);
  lda_dp(ctx, kSteerDp);
  if (!ctx->flag_n) {
    // CMP $00 (4) BEQ (2) = 6
    ZV_CHARGE(6);
    cmp_dp(ctx, kScratchDp);
    OP_BRANCH(ctx->flag_z, finish);
    // BCS (2) = 2
    ZV_CHARGE(2);
    OP_BRANCH(ctx->flag_c, centre_down);
  } else {
    zv_cycle(ctx);
  }
  // [$B9FB] CLC (2) ADC $D7 (4) BMI (2) = 8 est.
  ZV_BLOCK_WATCH(8);
  op_clc(ctx);
  adc_dp(ctx, kSteerStepDp);
  if (!ctx->flag_n) {
    // est. CMP $00 (4) BCC (2) = 6
    ZV_CHARGE(6);
    cmp_dp(ctx, kScratchDp);
    if (ctx->flag_c) {
      // est. LDA $00 (4) = 4
      ZV_CHARGE(4);
      lda_dp(ctx, kScratchDp);
    } else {
      zv_cycle(ctx);
    }
  } else {
    zv_cycle(ctx);
  }
store:
  // [$BA06] STA $D5 (4) LDA $D7 (4) CLC (2) ADC #$001E (3) STA $D7 (4) = 17 est.
  ZV_BLOCK_WATCH(17);
  sta_dp(ctx, kSteerDp);
  lda_dp(ctx, kSteerStepDp);
  op_clc(ctx);
  op_adc(ctx, 0x001E);
  sta_dp(ctx, kSteerStepDp);
finish:
  // [$BA10] SEP #$20 (3) RTS (6) = 9
  ZV_BLOCK(0x00BA10, 9);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00BA12);
}

// ---- $BA70: pose values of the player's sprite ----
// Outside normal racing only the one-shot marker is cleared. In the air (or down held) the
// fixed pose; during an event the stepped or repeating sequence, or the slide pose; otherwise
// the pose tables by the steering value, with the one-shot marker at poses 0 and $0A.
ZevazeResult bank_00_BA70_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00BA70);
  // [$BA70] PHP (3) SEP #$30 (3) LDA $C3 (3) BNE (2) = 11
  ZV_CHARGE(11);
  op_php(ctx);
  op_sep(ctx, 0x30);
  lda_dp(ctx, kRaceStatusDp);
  OP_BRANCH(!ctx->flag_z, clear_mark);
  // [$BA77] LDA $0D51 (4) AND #$81 (2) CMP #$80 (2) BNE (2) = 10
  ZV_BLOCK(0x00BA77, 10);
  lda(ctx, kSlotStateFlags);
  op_and(ctx, 0x81);
  op_cmp(ctx, 0x80);
  OP_BRANCH(!ctx->flag_z, event);
  // [$BA80] LDA $0B10 (4) AND #$04 (2) BNE (2) = 8
  ZV_BLOCK(0x00BA80, 8);
  lda(ctx, kControls);
  op_and(ctx, 0x04);
  OP_BRANCH(!ctx->flag_z, fixed);
  // [$BA87] LDA $DA (3) CMP #$10 (2) BCS (2) = 7
  ZV_BLOCK(0x00BA87, 7);
  lda_dp(ctx, kSpeedCounterDp);
  op_cmp(ctx, 0x10);
  OP_BRANCH(ctx->flag_c, event);
fixed:
  // [$BA8D] LDA #$80 (2) STA $DE (3) LDA #$05 (2) STA $DD (3) PLP (4) RTS (6) = 20
  ZV_BLOCK(0x00BA8D, 20);
  op_lda(ctx, 0x80);
  sta_dp(ctx, kPose2Dp);
  op_lda(ctx, 0x05);
  sta_dp(ctx, kPoseDp);
  op_plp(ctx);
  ZV_RTS(0x00BA96);
event:
  // [$BA97] LDA $E0 (3) BMI (2) = 5
  ZV_BLOCK(0x00BA97, 5);
  lda_dp(ctx, kEventDp);
  OP_BRANCH(ctx->flag_n, stepped);
  // [$BA9B] ASL A (2) BMI (2) = 4
  ZV_CHARGE(4);
  op_asl_a(ctx);
  OP_BRANCH(ctx->flag_n, repeating);
  // ASL A (2) BPL (2) = 4
  ZV_CHARGE(4);
  op_asl_a(ctx);
  OP_BRANCH(!ctx->flag_n, steering);
  // [$BAA1] LDA $E0 (3) AND #$01 (2) ORA #$80 (2) STA $DD (3) STZ $E0 (3) = 13
  ZV_BLOCK(0x00BAA1, 13);
  lda_dp(ctx, kEventDp);
  op_and(ctx, 0x01);
  op_ora(ctx, 0x80);
  sta_dp(ctx, kPoseDp);
  stz_dp(ctx, kEventDp);
clear_mark:
  // [$BAAB] STZ $DF (3) PLP (4) RTS (6) = 13
  ZV_BLOCK(0x00BAAB, 13);
  stz_dp(ctx, kPoseMarkDp);
  op_plp(ctx);
  ZV_RTS(0x00BAAE);
stepped:
  // [$BAAF] LDA $E0 (3) AND #$0F (2) TAY (2) LDA $BB54,Y (4) STA $DD (3) DEC $E0 (5) BMI (2)
  // = 21
  ZV_BLOCK(0x00BAAF, 21);
  lda_dp(ctx, kEventDp);
  op_and(ctx, 0x0F);
  op_tay(ctx);
  lda_y(ctx, kPoseStepped);
  sta_dp(ctx, kPoseDp);
  dec_dp(ctx, kEventDp);
  OP_BRANCH(ctx->flag_n, stepped_mark);
  // [$BABD] STZ $E0 (3) = 3
  ZV_CHARGE(3);
  stz_dp(ctx, kEventDp);
stepped_mark:
  // [$BABF] STZ $DF (3) PLP (4) RTS (6) = 13
  ZV_BLOCK(0x00BABF, 13);
  stz_dp(ctx, kPoseMarkDp);
  op_plp(ctx);
  ZV_RTS(0x00BAC2);
repeating:
  // [$BAC3] LDA $0D20 (4) BNE (2) = 6
  ZV_BLOCK(0x00BAC3, 6);
  lda(ctx, kTimer);
  OP_BRANCH(!ctx->flag_z, repeat_pose);
  // [$BAC8] STZ $E0 (3) PLP (4) RTS (6) = 13
  ZV_CHARGE(13);
  stz_dp(ctx, kEventDp);
  op_plp(ctx);
  ZV_RTS(0x00BACB);
repeat_pose:
  // [$BACC] LDA $E0 (3) AND #$0F (2) TAY (2) LDA $BB5E,Y (4) STA $DD (3) LDA $E0 (3)
  // AND #$03 (2) BEQ (2) = 21
  ZV_BLOCK(0x00BACC, 21);
  lda_dp(ctx, kEventDp);
  op_and(ctx, 0x0F);
  op_tay(ctx);
  lda_y(ctx, kPoseRepeating);
  sta_dp(ctx, kPoseDp);
  lda_dp(ctx, kEventDp);
  op_and(ctx, 0x03);
  OP_BRANCH(ctx->flag_z, repeat_wrap);
  // [$BADC] DEC $E0 (5) PLP (4) RTS (6) = 15
  ZV_CHARGE(15);
  dec_dp(ctx, kEventDp);
  op_plp(ctx);
  ZV_RTS(0x00BADF);
repeat_wrap:
  // [$BAE0] LDA #$03 (2) TSB $E0 (5) PLP (4) RTS (6) = 17 est.
  ZV_BLOCK_WATCH(17);
  op_lda(ctx, 0x03);
  tsb_dp(ctx, kEventDp);
  op_plp(ctx);
  ZV_RTS(0x00BAE3);
steering:
  // [$BAE4] LDA $D6 (3) CLC (2) ADC #$10 (2) TAY (2) LDA $BB12,Y (4) STA $DD (3) LDA $BB33,Y (4) STA $DE (3)
  // LDA $DD (3) BEQ (2) = 28 est.
  ZV_BLOCK_WATCH(28);
  lda_dp(ctx, kSteerWholeDp);
  op_clc(ctx);
  op_adc(ctx, 0x10);
  op_tay(ctx);
  lda_y(ctx, kPoseBySteer);
  sta_dp(ctx, kPoseDp);
  lda_y(ctx, kPose2BySteer);
  sta_dp(ctx, kPose2Dp);
  lda_dp(ctx, kPoseDp);
  OP_BRANCH(ctx->flag_z, mark_zero);
  // est. CMP #$0A (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x0A);
  OP_BRANCH(ctx->flag_z, mark_ten);
  // [$BAFC] STZ $DF (3) PLP (4) RTS (6) = 13
  ZV_CHARGE(13);
  stz_dp(ctx, kPoseMarkDp);
  op_plp(ctx);
  ZV_RTS(0x00BAFF);
mark_ten:
  // [$BB00] LDA $DF (3) BNE (2) = 5 est.
  ZV_BLOCK_WATCH(5);
  lda_dp(ctx, kPoseMarkDp);
  if (ctx->flag_z) {
    // est. LDA #$81 (2) STA $DF (3) = 5
    ZV_CHARGE(5);
    op_lda(ctx, 0x81);
    sta_dp(ctx, kPoseMarkDp);
  } else {
    zv_cycle(ctx);
  }
  // est. PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00BB07);
mark_zero:
  // [$BB08] LDA $DF (3) BNE (2) = 5 est.
  ZV_BLOCK_WATCH(5);
  lda_dp(ctx, kPoseMarkDp);
  if (ctx->flag_z) {
    // est. LDA #$01 (2) STA $DF (3) = 5
    ZV_CHARGE(5);
    op_lda(ctx, 0x01);
    sta_dp(ctx, kPoseMarkDp);
  } else {
    zv_cycle(ctx);
  }
  // est. PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);

  ZV_RTS(0x00BB11);
}
