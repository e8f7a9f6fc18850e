// Height steps of a slot's update: the ground base of the frame (with the player's lift
// profile), the bob of a grounded vehicle, the launch from launch ground, and the height
// integration with its fall, the landing and, for the player, the race-end tiles, the hard
// landing's bounce and the relaunch.
//
// Cycle charges: per-block estimates from the instruction sequences worked out from the
// steps (inner block heads check the watchdog only; inner call sites are estimated).
// Return sites are taken as the last byte before the next routine.
// In ROM address order: $9B4F, $9BFA, $9C49.
#include "game/vehicles/vehicle_ops.h"

using namespace vehicles;

namespace {

enum {
  kLiftProfile = 0x9B7E, kGroundLiftStepDp = 0xDB, kGroundLiftDp = 0xDC, kPlayerStateDp = 0xE1,
  kAccelDelayDp = 0xDA, kLandingFlagDp = 0xD9, kEffectSpritesDp = 0xE9, kSoundPort2Dp = 0x48,
  kSoundTrigger = 0x0AD3, kLandingSound = 0x0EE9, kLaunchPlaceLimit = 0x14,
};

}  // namespace

// ---- $9B4F: ground base, launch and bob ----
ZevazeResult bank_00_9B4F_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009B4F);
  // est. CPX #$00 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, computer_base);
  // est. LDA $0EE6 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  lda_abs(ctx, kPlayerStateCell);
  OP_BRANCH(ctx->flag_z, player_lift);
  // est. RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x009B56);
player_lift:
  // est. LDA $E1 (3) BNE (2) = 5
  ZV_BLOCK_WATCH(5);
  lda_dp(ctx, kPlayerStateDp);
  OP_BRANCH(!ctx->flag_z, follow_profile);
  // est. LDA $DC (3) BEQ (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kGroundLiftDp);
  OP_BRANCH(ctx->flag_z, player_base);
  // est. DEC $DC (5) BRA (3) = 8
  ZV_CHARGE(8);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kGroundLiftDp);
  goto player_base;
follow_profile:
  // est. CMP #$80 (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cmp(ctx, 0x80);
  OP_BRANCH(!ctx->flag_z, profile_value);
  // est. STZ $DB (3) = 3
  ZV_CHARGE(3);
  stz_dp(ctx, kGroundLiftStepDp);
profile_value:
  // est. LDY $DB (3) LDA $9B7E,Y (4) CMP $DC (3) BCC (2) = 12
  ZV_BLOCK_WATCH(12);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kGroundLiftStepDp));
  lda_absy(ctx, kLiftProfile);
  cmp_dp(ctx, kGroundLiftDp);
  OP_BRANCH(!ctx->flag_c, lift_falls);
  // est. STA $DC (3) BRA (3) = 6
  ZV_CHARGE(6);
  sta_dp(ctx, kGroundLiftDp);
  goto profile_step;
lift_falls:
  // est. DEC $DC (5) = 5
  ZV_BLOCK_WATCH(5);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kGroundLiftDp);
profile_step:
  // est. LDA $DB (3) CMP #$06 (2) BEQ (2) = 7
  ZV_BLOCK_WATCH(7);
  lda_dp(ctx, kGroundLiftStepDp);
  op_cmp(ctx, 0x06);
  OP_BRANCH(ctx->flag_z, player_base);
  // est. INC $DB (5) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kGroundLiftStepDp);
player_base:
  // est. LDA $DC (3) BRA (3) = 6
  ZV_BLOCK_WATCH(6);
  lda_dp(ctx, kGroundLiftDp);
  goto base;
computer_base:
  // est. LDA #$02 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_lda(ctx, 0x02);
base:
  // est. CLC (2) ADC #$02 (2) STA $2A (3) STZ $29 (3) CLC (2) ADC #$02 (2) STA $28 (3)
  // est. LDA $0D51,X (4) BPL (2) = 23
  ZV_BLOCK_WATCH(23);
  op_clc(ctx);
  op_adc(ctx, 0x02);
  sta_dp(ctx, kLandingFloorDp + 1);
  stz_dp(ctx, kLandingFloorDp);
  op_clc(ctx);
  op_adc(ctx, 0x02);
  sta_dp(ctx, kGroundHeightDp);
  lda_x(ctx, kSlotStateFlags);
  OP_BRANCH(!ctx->flag_n, on_ground);
  // est. JSR $9C49 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009B98, 0x009C49, bank_00_9C49);
  // est. RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x009B9B);
on_ground:
  // est. LDA $0D50,X (4) AND #$40 (2) BEQ (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_x(ctx, kSlotGroundFlags);
  op_and(ctx, 0x40);
  OP_BRANCH(ctx->flag_z, grounded);
  // est. LDA $0DC8 (4) CMP #$14 (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda_abs(ctx, kPlayerStartPlace);
  op_cmp(ctx, kLaunchPlaceLimit);
  OP_BRANCH(ctx->flag_c, grounded);
  // est. JSR $9BFA (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009BAA, 0x009BFA, bank_00_9BFA);
  // Widths M0X1: $9BFA returns with a 16-bit accumulator.
  // est. JSR $9C49 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009BAD, 0x009C49, bank_00_9C49);
  // Widths M1X1: $9C49 sets 8-bit registers first.
  // est. RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x009BB0);
grounded:
  // est. LDA $28 (3) STA $0BC1,X (5) LDA $0D50,X (4) BPL (2) = 14
  ZV_BLOCK_WATCH(14);
  lda_dp(ctx, kGroundHeightDp);
  sta_x(ctx, kHeightWhole);
  lda_x(ctx, kSlotGroundFlags);
  OP_BRANCH(!ctx->flag_n, no_ground_bob);
  // est. LDA $0B21,X (4) BEQ (2) = 6
  ZV_CHARGE(6);
  lda_x(ctx, kSpeedHigh);
  OP_BRANCH(ctx->flag_z, no_ground_bob);
  // est. LDA $51 (3) AND #$02 (2) LSR (2) CLC (2) ADC $0BC1,X (4) STA $0BC1,X (5) RTS (6) = 24
  ZV_CHARGE(24);
  lda_dp(ctx, kFrameCounterDp);
  op_and(ctx, 0x02);
  op_lsr_a(ctx);
  op_clc(ctx);
  adc_x(ctx, kHeightWhole);
  sta_x(ctx, kHeightWhole);
  ZV_RTS(0x009BCB);
no_ground_bob:
  // est. CPX #$00 (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, computer_bob);
  // est. LDA $E1 (3) BEQ (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kPlayerStateDp);
  OP_BRANCH(ctx->flag_z, done);
  // est. BMI (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_n, done);
  // est. LDA $51 (3) LSR (2) LDA $0BC1 (4) SBC #$00 (2) STA $0BC1 (4) RTS (6) = 21
  ZV_CHARGE(21);
  lda_dp(ctx, kFrameCounterDp);
  op_lsr_a(ctx);
  lda_abs(ctx, kHeightWhole);
  op_sbc(ctx, 0x00);
  sta_abs(ctx, kHeightWhole);
  ZV_RTS(0x009BE3);
computer_bob:
  // est. LDA $0D90,X (4) BEQ (2) = 6
  ZV_BLOCK_WATCH(6);
  lda_x(ctx, kFlashCounter);
  OP_BRANCH(ctx->flag_z, done);
  // est. AND #$01 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_and(ctx, 0x01);
  OP_BRANCH(!ctx->flag_z, done);
  // est. LDA $0BC1,X (4) CLC (2) ADC #$02 (2) STA $0BC1,X (5) = 13
  ZV_CHARGE(13);
  lda_x(ctx, kHeightWhole);
  op_clc(ctx);
  op_adc(ctx, 0x02);
  sta_x(ctx, kHeightWhole);
done:
  // est. RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x009BF9);
}

// ---- $9BFA: launch (returns with a 16-bit accumulator, A = ground_height x 256) ----
ZevazeResult bank_00_9BFA_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009BFA);
  // est. LDA $0D51,X (4) ORA #$80 (2) STA $0D51,X (5) REP #$20 (3) LDA $0B20,X (5) LSR (2)
  // est. CMP #$0100 (3) BCS (2) = 26
  ZV_CHARGE(26);
  lda_x(ctx, kSlotStateFlags);
  op_ora(ctx, 0x80);
  sta_x(ctx, kSlotStateFlags);
  op_rep(ctx, 0x20);
  lda_x(ctx, kSpeed);
  op_lsr_a(ctx);
  op_cmp(ctx, 0x0100);
  OP_BRANCH(ctx->flag_c, rate_cap);
  // est. LDA #$0100 (3) BRA (3) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0x0100);
  goto store_rate;
rate_cap:
  // est. CMP #$0481 (3) BCC (2) = 5
  ZV_BLOCK_WATCH(5);
  op_cmp(ctx, 0x0481);
  OP_BRANCH(!ctx->flag_c, store_rate);
  // est. LDA #$0480 (3) = 3
  ZV_CHARGE(3);
  op_lda(ctx, 0x0480);
store_rate:
  // est. STA $0BB0,X (6) CPX #$00 (2) BNE (2) = 10
  ZV_BLOCK_WATCH(10);
  sta_x(ctx, kHeightRate);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, settle);
  // est. LDA $0B20 (5) CMP #$0200 (3) BCC (2) = 10
  ZV_CHARGE(10);
  lda_abs(ctx, kSpeed);
  op_cmp(ctx, 0x0200);
  OP_BRANCH(!ctx->flag_c, delay_reset);
  // est. SEC (2) SBC #$0080 (3) STA $0B20 (5) = 10
  ZV_CHARGE(10);
  op_sec(ctx);
  op_sbc(ctx, 0x0080);
  sta_abs(ctx, kSpeed);
delay_reset:
  // est. SEP #$20 (3) STZ $DA (3) REP #$20 (3) = 9 (DP $DA alone: $DB is the lift step)
  ZV_BLOCK_WATCH(9);
  op_sep(ctx, 0x20);
  stz_dp(ctx, kAccelDelayDp);
  op_rep(ctx, 0x20);
settle:
  // est. SEP #$20 (3) LDA $0D51,X (4) AND #$FE (2) STA $0D51,X (5) REP #$20 (3) LDA $28 (4)
  // AND #$00FF (3) XBA (3) STA $0BC0,X (6) RTS (6) = 39
  ZV_BLOCK_WATCH(39);
  op_sep(ctx, 0x20);
  lda_x(ctx, kSlotStateFlags);
  op_and(ctx, 0xFE);
  sta_x(ctx, kSlotStateFlags);
  op_rep(ctx, 0x20);
  lda_dp(ctx, kGroundHeightDp);
  op_and(ctx, 0x00FF);
  op_xba(ctx);
  sta_x(ctx, kHeight);
  ZV_RTS(0x009C48);
}

// ---- $9C49: height integration, fall and landing ----
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult height_integration(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x009C49, 0));
  // est. REP #$20 (3) LDA $0BC0,X (5) CLC (2) ADC $0BB0,X (5) STA $0BC0,X (6) BMI (2) = 23
  ZV_CHARGE(23);
  op_rep(ctx, 0x20);
  lda_x(ctx, kHeight);
  op_clc(ctx);
  adc_x(ctx, kHeightRate);
  sta_x(ctx, kHeight);
  OP_BRANCH(ctx->flag_n, below_floor);
  // est. CMP $29 (4) BCC (2) = 6
  ZV_CHARGE(6);

  cmp_dp(ctx, kLandingFloorDp);
  OP_BRANCH(!ctx->flag_c, below_floor);
fall:
  // est. LDA $0D50,X (5) AND #$0008 (3) BEQ (2) = 10
  ZV_BLOCK_WATCH(10);
  lda_x(ctx, kSlotGroundFlags);
  op_and(ctx, 0x0008);
  OP_BRANCH(ctx->flag_z, default_fall);
  // est. LDA $0BB0,X (5) CLC (2) SBC #$0060 (3) BRA (3) = 13
  ZV_CHARGE(13);
  lda_x(ctx, kHeightRate);
  op_clc(ctx);
  op_sbc(ctx, 0x0060);
  goto store_rate;
default_fall:
  // est. LDA $0BB0,X (5) CLC (2) SBC $14 (4) = 11
  ZV_BLOCK_WATCH(11);
  lda_x(ctx, kHeightRate);
  op_clc(ctx);
  sbc_dp(ctx, kFrameByteDp);
store_rate:
  // est. STA $0BB0,X (6) SEP #$20 (3) CPX #$00 (2) BNE (2) = 13
  ZV_BLOCK_WATCH(13);
  sta_x(ctx, kHeightRate);
  op_sep(ctx, 0x20);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, in_air_done);
  // est. LDA $0B10 (4) AND #$04 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda_abs(ctx, kControls);
  op_and(ctx, 0x04);
  OP_BRANCH(ctx->flag_z, air_sound_low);
  // est. LDA #$80 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x80);
  goto air_sound;
air_sound_low:
  // est. LDA #$40 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_lda(ctx, 0x40);
air_sound:
  // est. TSB $0AD3 (6) = 6
  ZV_BLOCK_WATCH(6);
  tsb_abs_m(ctx, kSoundTrigger);
in_air_done:
  // est. SEP #$30 (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  op_sep(ctx, 0x30);
  ZV_RTS(0x009C7F);
below_floor:
  // est. LDA $0BB0,X (5) BPL (2) = 7
  ZV_BLOCK_WATCH(7);
  lda_x(ctx, kHeightRate);
  OP_BRANCH(!ctx->flag_n, fall);
  // est. LDA $29 (4) STA $0BC0,X (6) CPX #$00 (2) BEQ (2) = 14
  ZV_CHARGE(14);
  lda_dp(ctx, kLandingFloorDp);
  sta_x(ctx, kHeight);
  op_cpx(ctx, 0);
  OP_BRANCH(ctx->flag_z, player_landing);
  // est. SEP #$30 (3) LDA $0D51,X (4) AND #$7F (2) STA $0D51,X (5) RTS (6) = 20
  ZV_CHARGE(20);
  op_sep(ctx, 0x30);
  lda_x(ctx, kSlotStateFlags);
  op_and(ctx, 0x7F);
  sta_x(ctx, kSlotStateFlags);
  ZV_RTS(0x009CA0);
player_landing:
  // est. SEP #$20 (3) LDA $0CD0 (4) CMP #$D0 (2) BCS (2) = 11
  ZV_BLOCK_WATCH(11);
  op_sep(ctx, 0x20);
  lda_abs(ctx, kSlotMapTile);
  op_cmp(ctx, 0xD0);
  OP_BRANCH(ctx->flag_c, race_end);
  // est. LDA $0D51 (4) LSR (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda_abs(ctx, kSlotStateFlags);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, fall_speed);
  // est. LDA $0CD0 (4) CMP #$69 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda_abs(ctx, kSlotMapTile);
  op_cmp(ctx, 0x69);
  OP_BRANCH(ctx->flag_z, race_end);
  // est. CMP #$A5 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0xA5);
  OP_BRANCH(!ctx->flag_z, fall_speed);
race_end:
  // est. LDA #$40 (2) TSB $C3 (5) LDA #$06 (2) STA $CF (3) LDA $0D40 (4) STA $0F38 (4)
  // BRA (3) = 23
  ZV_BLOCK_WATCH(23);
  op_lda(ctx, 0x40);
  tsb_dp_m(ctx, kRaceStatusDp);
  op_lda(ctx, 0x06);
  sta_dp(ctx, kRaceSequenceDp);
  lda_abs(ctx, kSlotLap);
  sta_abs(ctx, kRaceEndLaps);
  goto landing;
fall_speed:
  // est. REP #$20 (3) LDA #$0000 (3) SEC (2) SBC $0BB0 (5) CMP #$0280 (3) BCS (2) = 18
  ZV_BLOCK_WATCH(18);
  op_rep(ctx, 0x20);
  op_lda(ctx, 0x0000);
  op_sec(ctx);
  op_sbc(ctx, abs16(ctx, kHeightRate));
  op_cmp(ctx, 0x0280);
  OP_BRANCH(ctx->flag_c, hard_landing);
  // est. SEP #$20 (3) LDA #$01 (2) STA $D9 (3) BRA (3) = 11
  ZV_CHARGE(11);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x01);
  sta_dp(ctx, kLandingFlagDp);
  goto landing;
hard_landing:
  // est. LSR (2) LSR (2) STA $0BB0 (5) SEP #$20 (3) LDA $0B10 (4) AND #$04 (2) BEQ (2) = 20
  ZV_BLOCK_WATCH(20);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  sta_abs(ctx, kHeightRate);
  op_sep(ctx, 0x20);
  lda_abs(ctx, kControls);
  op_and(ctx, 0x04);
  OP_BRANCH(ctx->flag_z, bounce);
  // est. LDA #$01 (2) STA $D9 (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x01);
  sta_dp(ctx, kLandingFlagDp);
landing:
  // est. LDA $0D51 (4) AND #$7F (2) STA $0D51 (4) LSR (2) BCS (2) = 14
  ZV_BLOCK_WATCH(14);
  lda_abs(ctx, kSlotStateFlags);
  op_and(ctx, 0x7F);
  sta_abs(ctx, kSlotStateFlags);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, landing_ground);
  // est. LDA #$0C (2) STA $0EE9 (4) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0x0C);
  sta_abs(ctx, kLandingSound);
landing_ground:
  // est. LDA $0D50 (4) AND #$40 (2) BNE (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_abs(ctx, kSlotGroundFlags);
  op_and(ctx, 0x40);
  OP_BRANCH(!ctx->flag_z, relaunch);
  // est. SEP #$30 (3) RTS (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x30);
  ZV_RTS(0x009CEA);
bounce:
  // est. LDA $0D50 (4) AND #$40 (2) BNE (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_abs(ctx, kSlotGroundFlags);
  op_and(ctx, 0x40);
  OP_BRANCH(!ctx->flag_z, relaunch);
  // est. REP #$20 (3) LDA $0F50 (5) BNE (2) = 10
  ZV_CHARGE(10);
  op_rep(ctx, 0x20);
  lda_abs(ctx, kDemoRaceNumber);
  OP_BRANCH(!ctx->flag_z, bounce_speed);
  // est. SEP #$20 (3) LDA $E9 (3) BMI (2) = 8
  ZV_CHARGE(8);
  op_sep(ctx, 0x20);
  lda_dp(ctx, kEffectSpritesDp);
  OP_BRANCH(ctx->flag_n, bounce_speed);
  // est. LDA #$45 (2) STA $E9 (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x45);
  sta_dp(ctx, kEffectSpritesDp);
bounce_speed:
  // est. REP #$20 (3) LDA $0B20 (5) CMP #$0200 (3) BCC (2) = 13
  ZV_BLOCK_WATCH(13);
  op_rep(ctx, 0x20);
  lda_abs(ctx, kSpeed);
  op_cmp(ctx, 0x0200);
  OP_BRANCH(!ctx->flag_c, bounced);
  // est. SEC (2) SBC #$0100 (3) STA $0B20 (5) SEP #$20 (3) LDA #$08 (2) TSB $48 (5) = 20
  ZV_CHARGE(20);
  op_sec(ctx);
  op_sbc(ctx, 0x0100);
  sta_abs(ctx, kSpeed);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x08);
  tsb_dp_m(ctx, kSoundPort2Dp);
bounced:
  // est. SEP #$30 (3) LDA $0D51 (4) ORA #$01 (2) STA $0D51 (4) RTS (6) = 19
  ZV_BLOCK_WATCH(19);
  op_sep(ctx, 0x30);
  lda_abs(ctx, kSlotStateFlags);
  op_ora(ctx, 0x01);
  sta_abs(ctx, kSlotStateFlags);
  ZV_RTS(0x009D2A);
relaunch:
  // est. SEP #$30 (3) LDA $0DC8 (4) CMP #$14 (2) BCS (2) = 11
  ZV_BLOCK_WATCH(11);
  op_sep(ctx, 0x30);
  lda_abs(ctx, kPlayerStartPlace);
  op_cmp(ctx, kLaunchPlaceLimit);
  OP_BRANCH(ctx->flag_c, relaunch_done);
  // est. LDX #$00 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x00);
  // est. JSR $9BFA (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009D38, 0x009BFA, bank_00_9BFA);
  // Widths M0X1: $9BFA returns with a 16-bit accumulator.
  // est. SEP #$30 (3) = 3
  ZV_CHARGE(3);
  op_sep(ctx, 0x30);
relaunch_done:
  // est. RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x009D41);
}
ZevazeResult bank_00_9C49_M0X1(CpuContext *ctx) { return height_integration(ctx, __func__); }
ZevazeResult bank_00_9C49_M1X1(CpuContext *ctx) { return height_integration(ctx, __func__); }
