// Lap line and race finish: the lap-line step of every slot (lap counters raised on a forward
// crossing, lowered on a backward one), the player's lap bookkeeping (the race clock kept as
// each lap's time once, the finish after lap 5 with the final place, bonus and race status,
// the place limit of laps 1-4 with points and race messages or the end of the race), the
// race-end marker, and the player's takeover of another slot's position after the finish.
//
// Cycle charges: per-block estimates from the instruction sequences worked out from the
// steps (inner block heads check the watchdog only; inner call sites are estimated). The
// return of $99C0 at $9B20 is a known address; other return sites are taken as the last byte
// before the next routine.
// In ROM address order: $9968, $99C0, $9B34, $9EC6.
#include "game/vehicles/vehicle_ops.h"

using namespace vehicles;

namespace {

enum {
  kLapPlaces = 0x0F2F, kFinalPlaceCopies = 0x0F34,
  kPlaceSpriteCounter = 0x0CF9, kNextLapLimit = 0x0CF0, kStatusTile = 0x0AD4, kSoundPort1Trigger = 0x0F3B,
  kBonusCounter = 0x0CF3, kBonusCount = 0x0CF8, kBonusTimer = 0x0CFE, kOamHigh52 = 0x040D,
  kOamHigh60 = 0x040F, kRaceEndCountdownDp = 0xCD, kPlayerStateDp = 0xE1,
  kBonusDp = 0xF8,
  // Place table: limits at $9B20 + L, next limits at $9B21 + L, points at $9B26 + p - 1, bonus
  // high and low bytes at $9B29 / $9B2C + p - 1, status tiles at $9B2F + L.
  kPlaceLimits = 0x9B20, kNextLimits = 0x9B21, kLapPoints = 0x9B25, kBonusHigh = 0x9B28,
  kBonusLow = 0x9B2B, kStatusTiles = 0x9B2F,
};

inline void stz_abs(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_abs(ctx, a), 0); }
inline void sta_absy(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_absy(ctx, a), ctx->a); }
inline void cmp_absy(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->y);
  op_cmp(ctx, rdm(ctx, ea_absy(ctx, a)));
}

}  // namespace

// ---- $9968: lap-line step ----
ZevazeResult bank_00_9968_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009968);
  // Compares and DEC only: V stays as the position add left it.
  // est. LDA $0B71,X (4) CMP $AE (3) BNE (2) = 9
  ZV_CHARGE(9);
  lda_x(ctx, kPosX + 1);
  cmp_dp(ctx, kLapLineBlockDp);
  OP_BRANCH(!ctx->flag_z, outside);
  // est. LDA $0B91,X (4) CMP $AF (3) BEQ (2) = 9
  ZV_CHARGE(9);
  lda_x(ctx, kPosY + 1);
  cmp_dp(ctx, kLapLineBlockDp + 1);
  OP_BRANCH(ctx->flag_z, inside);
  // est. DEC A (2) CMP $AF (3) BNE (2) = 7
  ZV_CHARGE(7);
  op_dec_a(ctx);

  cmp_dp(ctx, kLapLineBlockDp + 1);
  OP_BRANCH(ctx->flag_z, inside);
outside:
  // est. STZ $0D41,X (5) RTS (6) = 11
  ZV_BLOCK_WATCH(11);
  stz_x(ctx, kSlotLapLineState);
  ZV_RTS(0x009983);
inside:
  // est. LDA $0B70,X (4) CMP #$80 (2) BCS (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_x(ctx, kPosX);
  op_cmp(ctx, 0x80);
  OP_BRANCH(ctx->flag_c, high_side);
  // est. LDA $0D41,X (4) BEQ (2) = 6
  ZV_CHARGE(6);
  lda_x(ctx, kSlotLapLineState);
  OP_BRANCH(ctx->flag_z, enter_low);
  // est. BMI (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_n, done);
  // Backward crossing. est.
  // CPX #$00 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, lap_down);
  // LDA $0D40 (4) CMP $0F53 (4) BNE (2) = 10
  ZV_CHARGE(10);
  lda_abs(ctx, kSlotLap);
  op_cmp(ctx, abs8(ctx, kLapsCompleted));
  OP_BRANCH(!ctx->flag_z, enter_low);
lap_down:
  // est. DEC $0D40,X (7) = 7
  ZV_BLOCK_WATCH(7);
  dec_x(ctx, kSlotLap);
enter_low:
  // est. LDA #$80 (2) STA $0D41,X (5) RTS (6) = 13
  ZV_BLOCK_WATCH(13);
  op_lda(ctx, 0x80);
  sta_x(ctx, kSlotLapLineState);
  ZV_RTS(0x0099A2);
high_side:
  // est. LDA $0D41,X (4) BEQ (2) = 6
  ZV_BLOCK_WATCH(6);
  lda_x(ctx, kSlotLapLineState);
  OP_BRANCH(ctx->flag_z, enter_high);
  // est. BPL (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_n, done);
  // Forward crossing.
  // est. LDA $0D40,X (4) INC A (2) CMP #$07 (2) BVS (2) = 10
  ZV_CHARGE(10);
  lda_x(ctx, kSlotLap);
  op_inc_a(ctx);
  op_cmp(ctx, 0x07);
  OP_BRANCH(ctx->flag_v, lap_call);
  // est. STA $0D40,X (5) STA $0F80,X (5) = 10
  ZV_CHARGE(10);
  sta_x(ctx, kSlotLap);
  sta_x(ctx, kSlotRankLap);
lap_call:
  // est. JSR $99C0 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x0099B6, 0x0099C0, bank_00_99C0);
enter_high:
  // est. LDA #$40 (2) STA $0D41,X (5) = 7
  ZV_BLOCK_WATCH(7);
  op_lda(ctx, 0x40);
  sta_x(ctx, kSlotLapLineState);
done:
  // est. RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x0099BF);
}

// ---- $99C0: the player's lap bookkeeping and the finish ----
ZevazeResult bank_00_99C0_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0099C0);
  // est. CPX #$00 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, leave);
  // est. LDA $C3 (3) BNE (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kRaceStatusDp);
  OP_BRANCH(!ctx->flag_z, leave);
  // est. LDA $0D40 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  lda_abs(ctx, kSlotLap);
  OP_BRANCH(ctx->flag_z, leave);
  // est. BMI (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_n, leave);
  // est. DEC A (2) PHA (3) ASL A (2) CLC (2) ADC $01,S (4) TAY (2) PLA (4)
  // est. LDA $0E90,Y (4) CMP #$FF (2) BNE (2) = 27
  ZV_CHARGE(27);
  op_dec_a(ctx);
  op_pha(ctx);
  op_asl_a(ctx);
  op_clc(ctx);
  op_adc(ctx, rd8(ctx, ea_sr(ctx, 1)));
  op_tay(ctx);
  op_pla(ctx);
  lda_absy(ctx, kLapSplitTimes);
  op_cmp(ctx, 0xFF);
  OP_BRANCH(!ctx->flag_z, leave);
  // est. LDA $0D40 (4) STA $0F53 (4) LDA $C0 (3) STA $0E90,Y (5) LDA $C1 (3) STA $0E91,Y (5)
  // LDA $C2 (3) STA $0E92,Y (5) STZ $0EEF (4) LDA $0D40 (4) CMP #$05 (2) BNE (2) = 44
  ZV_CHARGE(44);
  lda_abs(ctx, kSlotLap);
  sta_abs(ctx, kLapsCompleted);
  lda_dp(ctx, kRaceTimeDp);
  sta_absy(ctx, kLapSplitTimes);
  lda_dp(ctx, kRaceTimeDp + 1);
  sta_absy(ctx, kLapSplitTimes + 1);
  lda_dp(ctx, kRaceTimeDp + 2);
  sta_absy(ctx, kLapSplitTimes + 2);
  stz_abs(ctx, kPlaceDisplayFlag);
  lda_abs(ctx, kSlotLap);
  op_cmp(ctx, 0x05);
  OP_BRANCH(!ctx->flag_z, lap_passed);
  // Finish.
  // est. LDA #$FF (2) STA $0EEF (4) LDA #$20 (2) STA $C3 (3) STZ $0EE7 (4)
  // LDA #$B4 (2) STA $CD (3) STZ $E1 (3) JSR $E8D1 (6) = 29
  ZV_CHARGE(29);
  op_lda(ctx, 0xFF);
  sta_abs(ctx, kPlaceDisplayFlag);
  op_lda(ctx, 0x20);
  sta_dp(ctx, kRaceStatusDp);
  stz_abs(ctx, kFinishCode);
  op_lda(ctx, 0xB4);
  sta_dp(ctx, kRaceEndCountdownDp);
  stz_dp(ctx, kPlayerStateDp);
  ZV_JSR_WATCH(0x009A0A, 0x00E8D1, bank_00_E8D1);
  // est. LDX #$00 (2) LDA $0DC8 (4) STA $0DCC (4) STA $0F34 (4) STA $0F35 (4) LDA #$06 (2)
  // STA $0F38 (4) LDA #$FF (2) STA $040D (4) STA $040F (4) LDA $58 (3) BEQ (2) = 39
  ZV_CHARGE(39);
  op_ldx(ctx, 0x00);
  lda_abs(ctx, kPlayerStartPlace);
  sta_abs(ctx, kFinalPlace);
  sta_abs(ctx, kFinalPlaceCopies);
  sta_abs(ctx, kFinalPlaceCopies + 1);
  op_lda(ctx, 0x06);
  sta_abs(ctx, kRaceEndLaps);
  op_lda(ctx, 0xFF);
  sta_abs(ctx, kOamHigh52);
  sta_abs(ctx, kOamHigh60);
  lda_dp(ctx, kRaceTypeDp);
  OP_BRANCH(ctx->flag_z, final_place);
  // est. LDA #$E0 (2) STA $0E2F (4) LDA #$02 (2) TSB $C3 (5) LDA $53 (3) CMP #$06 (2)
  // BNE (2) = 20
  ZV_CHARGE(20);
  op_lda(ctx, 0xE0);
  sta_abs(ctx, kColdataLow);
  op_lda(ctx, 0x02);
  tsb_dp_m(ctx, kRaceStatusDp);
  lda_dp(ctx, kCourseChoiceDp);
  op_cmp(ctx, 0x06);
  OP_BRANCH(!ctx->flag_z, result_copy);
  // est. RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x009A3D);
final_place:
  // est. LDA $0DCC (4) CMP #$04 (2) BCC (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_abs(ctx, kFinalPlace);
  op_cmp(ctx, 0x04);
  OP_BRANCH(!ctx->flag_c, podium);
  // est. LDA #$80 (2) STA $C3 (3) LDA #$03 (2) STA $0F39 (4) LDA #$04 (2) STA $0F3A (4)
  // LDA #$05 (2) STA $0F38 (4) LDA #$0A (2) STA $0CF9 (4) JSR $A8B1 (6) = 35
  ZV_CHARGE(35);
  op_lda(ctx, 0x80);
  sta_dp(ctx, kRaceStatusDp);
  op_lda(ctx, 0x03);
  sta_abs(ctx, kRaceEndCount);
  op_lda(ctx, 0x04);
  sta_abs(ctx, kRaceEndReason);
  op_lda(ctx, 0x05);
  sta_abs(ctx, kRaceEndLaps);
  op_lda(ctx, 0x0A);
  sta_abs(ctx, kPlaceSpriteCounter);
  ZV_JSR_WATCH(0x009A62, 0x00A8B1, bank_00_A8B1);
  // est. BRA (3) = 3
  ZV_CHARGE(3);
  goto result_copy;
podium:
  // est. CMP #$01 (2) BEQ (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cmp(ctx, 0x01);
  OP_BRANCH(ctx->flag_z, podium_code);
  // est. LDA $53 (3) CMP #$04 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kCourseChoiceDp);
  op_cmp(ctx, 0x04);
  OP_BRANCH(ctx->flag_z, podium_code);
  // est. LDA #$02 (2) TSB $C3 (5) INC $0EE7 (6) = 13
  ZV_CHARGE(13);
  op_lda(ctx, 0x02);
  tsb_dp_m(ctx, kRaceStatusDp);
  op_inc_abs(ctx, kFinishCode);
podium_code:
  // est. INC $0EE7 (6) LDY $0DCC (4) LDA $9B28,Y (4) STA $F9 (3) LDA $9B2B,Y (4) STA $F8 (3)
  // JSR $8782 (6) = 30
  ZV_BLOCK_WATCH(30);
  op_inc_abs(ctx, kFinishCode);
  op_ldy(ctx, abs8(ctx, kFinalPlace));
  lda_absy(ctx, kBonusHigh);
  sta_dp(ctx, kBonusDp + 1);
  lda_absy(ctx, kBonusLow);
  sta_dp(ctx, kBonusDp);
  ZV_JSR_WATCH(0x009A84, 0x008782, bank_00_8782);
  // est. JSR $B074 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009A87, 0x00B074, bank_00_B074);
  // est. JSR $A8B1 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009A8A, 0x00A8B1, bank_00_A8B1);
  // est. LDX #$00 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x00);
result_copy:
  // est. JSL $039159 (8) = 8
  ZV_BLOCK_WATCH(8);
  ZV_JSL_WATCH(0x009A8F, 0x039159, bank_03_9159);
  // est. LDX #$00 (2) RTS (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x00);
  ZV_RTS(0x009A96);
lap_passed:
  // est. JSR $E8D1 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x009A97, 0x00E8D1, bank_00_E8D1);
  // est. LDX #$00 (2) LDY $0D40 (4) LDA $0DC8 (4) STA $0F2F,Y (5) CMP $9B20,Y (4) BCC (2) = 21
  ZV_CHARGE(21);
  op_ldx(ctx, 0x00);
  op_ldy(ctx, abs8(ctx, kSlotLap));
  lda_abs(ctx, kPlayerStartPlace);
  sta_absy(ctx, kLapPlaces);
  cmp_absy(ctx, kPlaceLimits);
  OP_BRANCH(!ctx->flag_c, lap_goes_on);
  // est. LDA $9B20,Y (4) STA $0F39 (4) LDA #$04 (2) STA $0F3A (4) LDA #$0A (2) STA $0CF9 (4)
  // LDA #$FF (2) STA $0EEF (4) JSR $A8B1 (6) = 32
  ZV_CHARGE(32);
  lda_absy(ctx, kPlaceLimits);
  sta_abs(ctx, kRaceEndCount);
  op_lda(ctx, 0x04);
  sta_abs(ctx, kRaceEndReason);
  op_lda(ctx, 0x0A);
  sta_abs(ctx, kPlaceSpriteCounter);
  op_lda(ctx, 0xFF);
  sta_abs(ctx, kPlaceDisplayFlag);
  ZV_JSR_WATCH(0x009ABF, 0x00A8B1, bank_00_A8B1);
  // est. JSR $9B34 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009AC2, 0x009B34, bank_00_9B34);
  // est. JSL $039159 (8) = 8
  ZV_CHARGE(8);
  ZV_JSL_WATCH(0x009AC5, 0x039159, bank_03_9159);
  // est. LDX #$00 (2) RTS (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x00);
  ZV_RTS(0x009ACB);
lap_goes_on:
  // est. LDA $5B (3) BNE (2) = 5
  ZV_BLOCK_WATCH(5);
  lda_dp(ctx, kAttractModeDp);
  OP_BRANCH(!ctx->flag_z, lap_sound);
  // est. LDA $58 (3) BNE (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kRaceTypeDp);
  OP_BRANCH(!ctx->flag_z, lap_sound);
  // est. LDA $9B2F,Y (4) STA $0AD4 (4) LDA $9B21,Y (4) STA $0CF0 (4) JSR $A8B1 (6) = 22
  ZV_CHARGE(22);
  lda_absy(ctx, kStatusTiles);
  sta_abs(ctx, kStatusTile);
  lda_absy(ctx, kNextLimits);
  sta_abs(ctx, kNextLapLimit);
  ZV_JSR_WATCH(0x009AE0, 0x00A8B1, bank_00_A8B1);
  // est. LDA $0DC8 (4) CMP #$04 (2) BCC (2) = 8
  ZV_CHARGE(8);
  lda_abs(ctx, kPlayerStartPlace);
  op_cmp(ctx, 0x04);
  OP_BRANCH(!ctx->flag_c, lap_points);
  // est. LDA #$20 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x20);
  goto store_points;
lap_points:
  // est. TAY (2) LDA $9B25,Y (4) = 6
  ZV_BLOCK_WATCH(6);
  op_tay(ctx);
  lda_absy(ctx, kLapPoints);
store_points:
  // est. STA $F8 (3) STZ $F9 (3) JSR $8782 (6) = 12
  ZV_BLOCK_WATCH(12);
  sta_dp(ctx, kBonusDp);
  stz_dp(ctx, kBonusDp + 1);
  ZV_JSR_WATCH(0x009AF6, 0x008782, bank_00_8782);
  // est. BRA (3) = 3
  ZV_CHARGE(3);
  goto lap_bonus;
lap_sound:
  // est. LDA #$16 (2) LDY $0D40 (4) CPY #$04 (2) BNE (2) = 10
  ZV_BLOCK_WATCH(10);
  op_lda(ctx, 0x16);
  op_ldy(ctx, abs8(ctx, kSlotLap));
  op_cpy(ctx, 0x04);
  if (ctx->flag_z) {
    // est. LDA #$6C (2) = 2
    ZV_CHARGE(2);
    op_lda(ctx, 0x6C);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $0F3B (4) = 4
  ZV_CHARGE(4);
  sta_abs(ctx, kSoundPort1Trigger);
lap_bonus:
  // est. LDA $0CF3 (4) CMP #$03 (2) BCS (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_abs(ctx, kBonusCounter);
  op_cmp(ctx, 0x03);
  if (!ctx->flag_c) {
    // est. LDA #$20 (2) STA $0CFE (4) INC $0CF8 (6) = 12
    ZV_CHARGE(12);
    op_lda(ctx, 0x20);
    sta_abs(ctx, kBonusTimer);
    op_inc_abs(ctx, kBonusCount);
  } else {
    zv_cycle(ctx);
  }
  // est. LDA $0D40 (4) CMP #$04 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda_abs(ctx, kSlotLap);
  op_cmp(ctx, 0x04);
  if (!ctx->flag_z) {
    // est. LDA #$10 (2) BRA (3) = 5
    ZV_CHARGE(5);
    op_lda(ctx, 0x10);
  } else {
    zv_cycle(ctx);
    // est. LDA #$08 (2) = 2
    ZV_CHARGE(2);
    op_lda(ctx, 0x08);
  }
  // est. TSB $B8 (5) LDX #$00 (2) = 7
  ZV_CHARGE(7);

  tsb_dp_m(ctx, kRaceFlagsDp);
  op_ldx(ctx, 0x00);
leave:
  // [$9B20] RTS (6) = 6
  ZV_BLOCK(0x009B20, 6);
  ZV_RTS(0x009B20);
}

// ---- $9B34: race-end marker (any widths; P restored) ----
ZevazeResult bank_00_9B34_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009B34);
  // est. PHP (3) SEP #$30 (3) LDA $0F53 (4) STA $0F38 (4) LDA #$B4 (2) STA $CD (3)
  // est. LDA #$FF (2) STA $040D (4) STA $040F (4) LDA #$80 (2) STA $C3 (3) PLP (4) RTS (6) = 44
  ZV_CHARGE(44);
  op_php(ctx);
  op_sep(ctx, 0x30);
  lda_abs(ctx, kLapsCompleted);
  sta_abs(ctx, kRaceEndLaps);
  op_lda(ctx, 0xB4);
  sta_dp(ctx, kRaceEndCountdownDp);
  op_lda(ctx, 0xFF);
  sta_abs(ctx, kOamHigh52);
  sta_abs(ctx, kOamHigh60);
  op_lda(ctx, 0x80);
  sta_dp(ctx, kRaceStatusDp);
  op_plp(ctx);
  ZV_RTS(0x009B4E);
}

// ---- $9EC6: the player takes over the position of the slot named by $0DCD ----
ZevazeResult bank_00_9EC6_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009EC6);
  // est. LDA $C3 (3) AND #$02 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kRaceStatusDp);
  op_and(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, done);
  // est. LDY $0DCD (4) REP #$20 (3) LDA $0B70,Y (5) STA $0B70 (5) LDA $0B90,Y (5)
  // est. STA $0B90 (5) SEP #$20 (3) = 30
  ZV_CHARGE(30);
  op_ldy(ctx, abs8(ctx, kTakeoverSlot));
  op_rep(ctx, 0x20);
  lda_absy(ctx, kPosX);
  sta_abs(ctx, kPosX);
  lda_absy(ctx, kPosY);
  sta_abs(ctx, kPosY);
  op_sep(ctx, 0x20);
done:
  // est. RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x009EE6);
}
