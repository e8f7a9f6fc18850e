// Control and turn steps of a slot's update: the speed ceiling of the frame (with the
// player's per-vehicle decelerations and the energy penalty), the rate at which the travel
// direction follows the heading (and the player's skid sounds), and the turn-rate decay of a
// spin, which also freezes the travel direction and strips control bits.
//
// Cycle charges: per-block estimates from the instruction sequences worked out from the
// steps (their inner addresses are not known, so inner block heads check the watchdog only).
// Return sites are taken as the last byte before the next routine.
// In ROM address order: $91BC, $9264, $930D.
#include "game/vehicles/vehicle_ops.h"

using namespace vehicles;

namespace {

enum {
  kDirectionHoldMask = 0x5C, kSpinControlMask = 0x7C,
  kCeilingRule3Table = 0x9260, kFollowThreshold = 0xFA81, kFollowFull = 0xFA85,
  kFollowNear = 0xFA89, kFollowFar = 0xFA8D, kPlayerCeiling = 0xFA91, kSlowFollowSpeed = 0xFA99,
  kPlayerCoastDecel = 0xFAA9, kPlayerOverspeedDecel = 0xFAAD, kEnergyPenaltyFactor = 0xFAD5,
  kSoundTriggers = 0x0AD3, kPlayerVehicleIndexDp = 0xD1, kPlayerControlFlagDp = 0xD9,
};

inline void lda_y(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->y);
  op_lda(ctx, rdm(ctx, ea_absy(ctx, a)));
}
inline void cmp_y(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->y);
  op_cmp(ctx, rdm(ctx, ea_absy(ctx, a)));
}
// TSB abs (8-bit accumulator).
inline void tsb_abs(CpuContext *ctx, uint16_t a) {
  wr8(ctx, ea_abs(ctx, a), (uint8_t)op_tsb(ctx, rd8(ctx, ea_abs(ctx, a))));
}
// A 16-bit rate into DP $17/$18 (two 8-bit stores).
inline void set_direction_step(CpuContext *ctx, uint8_t lo, uint8_t hi) {
  op_lda(ctx, lo);
  sta_dp(ctx, kDirectionStepDp);
  op_lda(ctx, hi);
  sta_dp(ctx, kDirectionStepDp + 1);
}

}  // namespace

// ---- $91BC: speed-ceiling step ----
ZevazeResult bank_00_91BC_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0091BC);
  // est. LDA $0D20,X (4) BEQ (2) = 6
  ZV_CHARGE(6);
  lda_x(ctx, kDirectionHold);
  OP_BRANCH(ctx->flag_z, player_values);
  // est. LDA $0B10,X (4) AND #$5C (2) STA $0B10,X (5) = 11
  ZV_CHARGE(11);
  lda_x(ctx, kControls);
  op_and(ctx, kDirectionHoldMask);
  sta_x(ctx, kControls);
player_values:
  // est. CPX #$00 (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, ceiling);
  // est. LDY $52 (3) LDA $FAA9,Y (4) STA $19 (3) LDA $FAAD,Y (4) STA $1B (3) LDA $0B10 (4)
  // est. AND #$0C (2) LSR (2) LSR (2) TAY (2) LDA $9260,Y (4) STA $14 (3) = 36
  ZV_CHARGE(36);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kVehicleChoiceDp));
  lda_y(ctx, kPlayerCoastDecel);
  sta_dp(ctx, kCoastDecelDp);
  lda_y(ctx, kPlayerOverspeedDecel);
  sta_dp(ctx, kOverspeedDecelDp);
  lda_abs(ctx, kControls);
  op_and(ctx, 0x0C);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_tay(ctx);
  lda_y(ctx, kCeilingRule3Table);
  sta_dp(ctx, kFrameByteDp);
ceiling:
  // est. STZ $02 (3) LDA $0B10,X (4) AND #$40 (2) BEQ (2) = 11
  ZV_BLOCK_WATCH(11);
  stz_dp(ctx, kSpeedCeilingDp);
  lda_x(ctx, kControls);
  op_and(ctx, 0x40);
  OP_BRANCH(ctx->flag_z, rule2);
  // est. LDA #$0E (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x0E);
  goto store_high;
rule2:
  // est. LDA $0D51,X (4) BPL (2) = 6
  ZV_BLOCK_WATCH(6);
  lda_x(ctx, kSlotStateFlags);
  OP_BRANCH(!ctx->flag_n, rule3);
  // est. LDA #$09 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x09);
  goto store_high;
rule3:
  // est. LDA $0D50,X (4) BPL (2) = 6
  ZV_BLOCK_WATCH(6);
  lda_x(ctx, kSlotGroundFlags);
  OP_BRANCH(!ctx->flag_n, rule4);
  // est. CPX #$00 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, low_ceiling);
  // est. LDA $0D51 (4) AND #$08 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda_abs(ctx, kSlotStateFlags);
  op_and(ctx, 0x08);
  OP_BRANCH(ctx->flag_z, low_ceiling);
  // est. LDA #$06 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x06);
  goto store_high;
low_ceiling:
  // est. LDA #$03 (2) BRA (3) = 5
  ZV_BLOCK_WATCH(5);
  op_lda(ctx, 0x03);
  goto store_high;
rule4:
  // est. CPX #$00 (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, ceiling_0900);
  // est. LDA $0D51 (4) AND #$40 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda_abs(ctx, kSlotStateFlags);
  op_and(ctx, 0x40);
  OP_BRANCH(ctx->flag_z, rule6);
  // est. LDA #$80 (2) STA $02 (3) LDA #$07 (2) BRA (3) = 10
  ZV_CHARGE(10);
  op_lda(ctx, 0x80);
  sta_dp(ctx, kSpeedCeilingDp);
  op_lda(ctx, 0x07);
  goto store_high;
rule6:
  // est. LDA $0D51 (4) AND #$08 (2) BEQ (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_abs(ctx, kSlotStateFlags);
  op_and(ctx, 0x08);
  OP_BRANCH(ctx->flag_z, table_ceiling);
ceiling_0900:
  // est. LDA #$09 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_lda(ctx, 0x09);
store_high:
  // est. STA $03 (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  sta_dp(ctx, kSpeedCeilingDp + 1);
  ZV_RTS(0x00925F);
table_ceiling:
  // est. REP #$20 (3) LDY $D1 (3) LDA $C9 (4) CMP #$0200 (3) BCC (2) = 15
  ZV_BLOCK_WATCH(15);
  op_rep(ctx, 0x20);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kPlayerVehicleIndexDp));
  lda_dp(ctx, kPlayerEnergyDp);
  op_cmp(ctx, 0x0200);
  OP_BRANCH(!ctx->flag_c, energy_penalty);
  // est. LDA $FA91,Y (5) BRA (3) = 8
  ZV_CHARGE(8);
  lda_y(ctx, kPlayerCeiling);
  goto store_word;
energy_penalty:
  // est. LDA #$0200 (3) SEC (2) SBC $C9 (4) LSR (2) LSR (2) LSR (2) SEP #$20 (3) STA $4202 (4)
  // LDA $FAD5,Y (4) STA $4203 (4) REP #$20 (3) LDA $FA91,Y (5) SEC (2) SBC $4216 (5) = 45
  ZV_BLOCK_WATCH(45);
  op_lda(ctx, 0x0200);
  op_sec(ctx);
  sbc_dp(ctx, kPlayerEnergyDp);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_sep(ctx, 0x20);
  abs8w(ctx, 0x4202, (uint8_t)ctx->a);
  lda_y(ctx, kEnergyPenaltyFactor);
  abs8w(ctx, 0x4203, (uint8_t)ctx->a);
  op_rep(ctx, 0x20);
  lda_y(ctx, kPlayerCeiling);
  op_sec(ctx);
  op_sbc(ctx, abs16(ctx, 0x4216));
store_word:
  // est. STA $02 (4) SEP #$20 (3) RTS (6) = 13
  ZV_BLOCK_WATCH(13);
  sta_dp(ctx, kSpeedCeilingDp);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00925F);
}

// ---- $9264: direction-follow step ----
ZevazeResult bank_00_9264_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009264);
  // est. CPX #$00 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0);
  OP_BRANCH(ctx->flag_z, player);
  // est. LDA #$80 (2) STA $17 (3) LDA #$02 (2) STA $18 (3) RTS (6) = 16
  ZV_CHARGE(16);
  set_direction_step(ctx, 0x80, 0x02);
  ZV_RTS(0x00930C);
player:
  // est. LDY $52 (3) LDA $1D (3) BEQ (2) = 8
  ZV_BLOCK_WATCH(8);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kVehicleChoiceDp));
  lda_dp(ctx, kHeadingGapDp);
  OP_BRANCH(ctx->flag_z, no_gap);
  // est. LDA $0B21 (4) CMP #$05 (2) BCC (2) = 8
  ZV_CHARGE(8);
  lda_abs(ctx, kSpeedHigh);
  op_cmp(ctx, 0x05);
  OP_BRANCH(!ctx->flag_c, wide_gap);
  // est. LDA $1D (3) CMP $FA81,Y (4) BCS (2) = 9
  ZV_CHARGE(9);
  lda_dp(ctx, kHeadingGapDp);
  cmp_y(ctx, kFollowThreshold);
  OP_BRANCH(ctx->flag_c, skid_far);
  // est. LDA #$20 (2) TSB $0AD3 (6) BRA (3) = 11
  ZV_CHARGE(11);
  op_lda(ctx, 0x20);
  tsb_abs(ctx, kSoundTriggers);
  goto wide_gap;
skid_far:
  // est. LDA #$40 (2) TSB $0AD3 (6) = 8
  ZV_BLOCK_WATCH(8);
  op_lda(ctx, 0x40);
  tsb_abs(ctx, kSoundTriggers);
wide_gap:
  // est. LDA $1D (3) CMP #$28 (2) BCC (2) = 7
  ZV_BLOCK_WATCH(7);
  lda_dp(ctx, kHeadingGapDp);
  op_cmp(ctx, 0x28);
  OP_BRANCH(!ctx->flag_c, near_rule);
full_rate:
  // est. STZ $17 (3) LDA $FA85,Y (4) STA $18 (3) RTS (6) = 16
  ZV_BLOCK_WATCH(16);
  stz_dp(ctx, kDirectionStepDp);
  lda_y(ctx, kFollowFull);
  sta_dp(ctx, kDirectionStepDp + 1);
  ZV_RTS(0x00930C);
no_gap:
  // est. STZ $D9 (3) = 3
  ZV_BLOCK_WATCH(3);
  stz_dp(ctx, kPlayerControlFlagDp);
near_rule:
  // est. LDA $1D (3) CMP $FA81,Y (4) BCS (2) = 9
  ZV_BLOCK_WATCH(9);
  lda_dp(ctx, kHeadingGapDp);
  cmp_y(ctx, kFollowThreshold);
  OP_BRANCH(ctx->flag_c, flag_rule);
  // est. LDA $0B10 (4) BMI (2) = 6
  ZV_CHARGE(6);
  lda_abs(ctx, kControls);
  OP_BRANCH(ctx->flag_n, flag_rule);
  // est. LDA #$80 (2) STA $17 (3) LDA #$01 (2) STA $18 (3) RTS (6) = 16
  ZV_CHARGE(16);
  set_direction_step(ctx, 0x80, 0x01);
  ZV_RTS(0x00930C);
flag_rule:
  // est. LDA $D9 (3) LSR (2) BCS (2) = 7
  ZV_BLOCK_WATCH(7);
  lda_dp(ctx, kPlayerControlFlagDp);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, full_rate);
  // est. LDA $0D51 (4) BPL (2) = 6
  ZV_CHARGE(6);
  lda_abs(ctx, kSlotStateFlags);
  OP_BRANCH(!ctx->flag_n, surface_rule);
  // est. LDA #$A0 (2) STA $17 (3) LDA #$00 (2) STA $18 (3) RTS (6) = 16
  ZV_CHARGE(16);
  set_direction_step(ctx, 0xA0, 0x00);
  ZV_RTS(0x00930C);
surface_rule:
  // est. LDA $C7 (3) BPL (2) = 5
  ZV_BLOCK_WATCH(5);
  lda_dp(ctx, kPlayerPushCodeDp);
  OP_BRANCH(!ctx->flag_n, speed_rule);
  // est. LDA $1D (3) CMP #$08 (2) BCC (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kHeadingGapDp);
  op_cmp(ctx, 0x08);
  OP_BRANCH(!ctx->flag_c, speed_rule);
  // est. LDA #$20 (2) STA $17 (3) LDA #$00 (2) STA $18 (3) RTS (6) = 16
  ZV_CHARGE(16);
  set_direction_step(ctx, 0x20, 0x00);
  ZV_RTS(0x00930C);
speed_rule:
  // est. PHY (3) TYA (2) ASL (2) TAY (2) LDA $0B21 (4) CMP $FA9A,Y (4) BCC (2) = 19
  ZV_BLOCK_WATCH(19);
  op_phy(ctx);
  op_tya(ctx);
  op_asl_a(ctx);
  op_tay(ctx);
  lda_abs(ctx, kSpeedHigh);
  cmp_y(ctx, kSlowFollowSpeed + 1);
  OP_BRANCH(!ctx->flag_c, slow);
  // est. BNE (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_z, table_rate);
  // est. LDA $0B20 (4) CMP $FA99,Y (4) BCS (2) = 10
  ZV_CHARGE(10);
  lda_abs(ctx, kSpeed);
  cmp_y(ctx, kSlowFollowSpeed);
  OP_BRANCH(ctx->flag_c, table_rate);
slow:
  // est. PLY (4) LDA #$80 (2) STA $17 (3) LDA #$02 (2) STA $18 (3) RTS (6) = 20
  ZV_BLOCK_WATCH(20);
  op_ply(ctx);
  set_direction_step(ctx, 0x80, 0x02);
  ZV_RTS(0x00930C);
table_rate:
  // est. PLY (4) LDA $1D (3) CMP $FA81,Y (4) BCS (2) = 13
  ZV_BLOCK_WATCH(13);
  op_ply(ctx);
  lda_dp(ctx, kHeadingGapDp);
  cmp_y(ctx, kFollowThreshold);
  OP_BRANCH(ctx->flag_c, far_rate);
  // est. LDA $FA89,Y (4) BRA (3) = 7
  ZV_CHARGE(7);
  lda_y(ctx, kFollowNear);
  goto widen;
far_rate:
  // est. LDA $FA8D,Y (4) = 4
  ZV_BLOCK_WATCH(4);
  lda_y(ctx, kFollowFar);
widen:
  // est. REP #$20 (3) AND #$00FF (3) ASL (2) ASL (2) ASL (2) STA $17 (4) SEP #$20 (3)
  // est. RTS (6) = 25
  ZV_BLOCK_WATCH(25);
  op_rep(ctx, 0x20);
  op_and(ctx, 0x00FF);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  sta_dp(ctx, kDirectionStepDp);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00930C);
}

// ---- $930D: spin step ----
ZevazeResult bank_00_930D_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00930D);
  // est. LDA $0D51,X (4) AND #$40 (2) BNE (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotStateFlags);
  op_and(ctx, 0x40);
  OP_BRANCH(!ctx->flag_z, spin);
no_spin:
  // est. LDA #$20 (2) STA $2E (3) STZ $2F (3) RTS (6) = 14
  ZV_BLOCK_WATCH(14);
  op_lda(ctx, 0x20);
  sta_dp(ctx, kTurnDecayDp);
  stz_dp(ctx, kTurnDecayDp + 1);
  ZV_RTS(0x009376);
spin:
  // est. LDA $0B21,X (4) BEQ (2) = 6
  ZV_BLOCK_WATCH(6);
  lda_x(ctx, kSpeedHigh);
  OP_BRANCH(ctx->flag_z, spin_ends);
  // est. REP #$20 (3) LDA $0C20,X (5) BEQ (2) = 10
  ZV_CHARGE(10);
  op_rep(ctx, 0x20);
  lda_x(ctx, kTurnRate);
  OP_BRANCH(ctx->flag_z, spin_ends_wide);
  // est. CMP #$0080 (3) SEP #$20 (3) BCS (2) = 8
  ZV_CHARGE(8);
  op_cmp(ctx, 0x0080);
  op_sep(ctx, 0x20);
  OP_BRANCH(ctx->flag_c, fast_spin);
  // est. STZ $2F (3) STZ $17 (3) STZ $18 (3) LDA #$02 (2) STA $2E (3) RTS (6) = 20
  ZV_CHARGE(20);
  stz_dp(ctx, kTurnDecayDp + 1);
  stz_dp(ctx, kDirectionStepDp);
  stz_dp(ctx, kDirectionStepDp + 1);
  op_lda(ctx, 0x02);
  sta_dp(ctx, kTurnDecayDp);
  ZV_RTS(0x009376);
spin_ends_wide:
  // est. SEP #$20 (3) = 3
  ZV_BLOCK_WATCH(3);
  op_sep(ctx, 0x20);
spin_ends:
  // est. LDA $0D51,X (4) AND #$BF (2) STA $0D51,X (5) BRA (3) = 14
  ZV_BLOCK_WATCH(14);
  lda_x(ctx, kSlotStateFlags);
  op_and(ctx, 0xBF);
  sta_x(ctx, kSlotStateFlags);
  goto no_spin;
fast_spin:
  // est. STZ $2F (3) STZ $17 (3) STZ $18 (3) CPX #$00 (2) BNE (2) = 13
  ZV_BLOCK_WATCH(13);
  stz_dp(ctx, kTurnDecayDp + 1);
  stz_dp(ctx, kDirectionStepDp);
  stz_dp(ctx, kDirectionStepDp + 1);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, computer_spin);
  // est. LDA #$80 (2) TSB $0AD3 (6) LDA #$02 (2) STA $2E (3) LDA $0C21,X (4) BMI (2) = 19
  ZV_CHARGE(19);
  op_lda(ctx, 0x80);
  tsb_abs(ctx, kSoundTriggers);
  op_lda(ctx, 0x02);
  sta_dp(ctx, kTurnDecayDp);
  lda_x(ctx, kTurnRateHigh);
  OP_BRANCH(ctx->flag_n, spinning_down);
  // est. LDA $0B10,X (4) AND #$02 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kControls);
  op_and(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, strip);
  // est. BRA (3) = 3
  ZV_CHARGE(3);
  goto against;
spinning_down:
  // est. LDA $0B10,X (4) AND #$01 (2) BEQ (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_x(ctx, kControls);
  op_and(ctx, 0x01);
  OP_BRANCH(ctx->flag_z, strip);
against:
  // est. LDA #$08 (2) STA $2E (3) BRA (3) = 8
  ZV_BLOCK_WATCH(8);
  op_lda(ctx, 0x08);
  sta_dp(ctx, kTurnDecayDp);
  goto strip;
computer_spin:
  // est. LDA #$03 (2) STA $2E (3) = 5
  ZV_BLOCK_WATCH(5);
  op_lda(ctx, 0x03);
  sta_dp(ctx, kTurnDecayDp);
strip:
  // est. LDA $0B10,X (4) AND #$7C (2) STA $0B10,X (5) RTS (6) = 17
  ZV_BLOCK_WATCH(17);
  lda_x(ctx, kControls);
  op_and(ctx, kSpinControlMask);
  sta_x(ctx, kControls);
  ZV_RTS(0x009376);
}
