// The player's steering and slide step ($00:B881) and turn start ($00:BA13).
//
// A non-zero steering value sets a turn bit and the turn amount $0C10, half the product of
// the steering magnitude and a speed-dependent factor from ROM (through the multiplier). With
// no steering and one shoulder button held, the travel direction slides against the heading
// by a speed-dependent amount. At speed $0800 and more a fixed turn of +-$0140 starts when the
// heading and travel direction diverge (ordinary surface) or by the heading against the course
// direction (marked surface).
//
// Cycle charges: worked out from the step addresses; blocks whose instructions the addresses
// do not settle carry an estimate of the described instructions (marked "est.").
#include "game/player/player_ops.h"

using namespace player;

namespace {

enum {
  kControls = kSlotControlByte, kSpeed = 0x0B20, kSpeedHigh = 0x0B21, kHeadingHigh = 0x0BD1,
  kDirection = 0x0BE0, kDirectionHigh = 0x0BE1, kTurnAmount = 0x0C10, kTurnRate = 0x0C20,
  kTurnRateHigh = 0x0C21, kMultiplicand = 0x4202, kMultiplier = 0x4203, kProduct = 0x4216,
};
enum {
  kSlideAmountDp = 0x06, kAngleDp = 0x08, kSteerWholeDp = 0xD6, kSoundRequestDp = 0xD9,
  kEventDp = 0xE0, kTurnFactorOffsetDp = 0xEF, kCourseDirectionDp = kPlayerCourseDirectionDp,
};
// ROM tables of bank $02 (long reads).
enum : uint32_t { kLowSpeedFactors = 0x02C9AB, kHighSpeedFactors = 0x02C9F7, kSlideAmounts = 0x02CA18 };

// The speed index s (bits 14-7 of the speed) into A. LDA $0B20 (4) ASL A (2) LDA $0B21 (4)
// ROL A (2) = 12.
void speed_index(CpuContext *ctx) {
  lda(ctx, kSpeed);
  op_asl_a(ctx);
  lda(ctx, kSpeedHigh);
  op_rol_a(ctx);
}
// LDA long,X.
void lda_long_x(CpuContext *ctx, uint32_t table) { op_lda(ctx, rdm(ctx, ea_longx(ctx, table))); }

}  // namespace

// ---- $B881: steering and slide ----
// Steering: turn bit 0 (right) or 1 (left) and the turn amount from the multiplier. No
// steering: turn amount 0, and with exactly one of L and R held the slide of the travel
// direction, marked in DP $E0 ($20 R, $21 L) and, when it moves, in the sound request.
ZevazeResult bank_00_B881_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B881);
  // [$B881] LDY #$01 (2) LDA $D6 (3) BEQ (2) = 7
  ZV_CHARGE(7);
  op_ldy(ctx, 0x01);
  lda_dp(ctx, kSteerWholeDp);
  OP_BRANCH(ctx->flag_z, no_steering);
  // [$B887] BPL (2) = 2
  ZV_BLOCK(0x00B887, 2);
  OP_BRANCH(!ctx->flag_n, magnitude);
  // [$B889] EOR #$FF (2) INC A (2) INY (2) = 6
  ZV_BLOCK(0x00B889, 6);
  op_eor(ctx, 0xFF);
  op_inc_a(ctx);
  op_iny(ctx);
magnitude:
  // est. [$B88D] STA $4202 (4) CMP #$12 (2) BCS (2) = 8 + 12 (the speed index before the CMP)
  ZV_BLOCK_WATCH(20);
  sta(ctx, kMultiplicand);
  speed_index(ctx);
  op_cmp(ctx, 0x12);
  OP_BRANCH(ctx->flag_c, high_speed);
  // [$B89C] CLC (2) ADC $EF (3) TAX (2) LDA $02C9AB,X (5) BRA (3) = 15
  ZV_BLOCK(0x00B89C, 15);
  op_clc(ctx);
  adc_dp(ctx, kTurnFactorOffsetDp);
  op_tax(ctx);
  lda_long_x(ctx, kLowSpeedFactors);
  goto product;
high_speed:
  // [$B8A6] TAX (2) LDA $02C9F7,X (5) = 7
  ZV_BLOCK(0x00B8A6, 7);
  op_tax(ctx);
  lda_long_x(ctx, kHighSpeedFactors);
product:
  // [$B8AB] STA $4203 (4) REP #$20 (3) NOP (2) LDA $4216 (5) LSR A (2) STA $0C10 (5)
  // SEP #$20 (3) TYA (2) ORA $0B10 (4) STA $0B10 (4) RTS (6) = 40 est.
  ZV_BLOCK_WATCH(40);
  sta(ctx, kMultiplier);
  op_rep(ctx, 0x20);
  lda(ctx, kProduct);
  op_lsr_a(ctx);
  sta(ctx, kTurnAmount);
  op_sep(ctx, 0x20);
  op_tya(ctx);
  op_ora(ctx, abs8(ctx, kControls));
  sta(ctx, kControls);
  ZV_RTS(0x00B8C0);
no_steering:
  // [$B8C1] STZ $0C10 (4) STZ $0C11 (4) LDA $65 (3) AND #$30 (2) BEQ (2) = 15 est.
  ZV_BLOCK_WATCH(15);
  stz(ctx, kTurnAmount);
  stz(ctx, kTurnAmount + 1);
  lda_dp(ctx, kPadHeldDp);
  op_and(ctx, 0x30);
  OP_BRANCH(ctx->flag_z, ret);
  // est. CMP #$30 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x30);
  OP_BRANCH(ctx->flag_z, ret);
  // est. [$B8D9] LDA $0BE1 (4) SEC (2) SBC $0BD1 (4) BCS (2) = 12
  ZV_BLOCK_WATCH(12);
  lda(ctx, kDirectionHigh);
  op_sec(ctx);
  sbc(ctx, kHeadingHigh);
  if (!ctx->flag_c) {
    // est. ADC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_adc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $08 (3) TAX (2) LDA $02CA18,X (5) REP #$20 (3) AND #$00FF (3) ASL A x4 (8)
  // STA $06 (4) SEP #$20 (3) LDA $65 (3) AND #$10 (2) BNE (2) = 38 + 12 (the speed index before
  // the TAX)
  ZV_CHARGE(50);
  sta_dp(ctx, kAngleDp);
  speed_index(ctx);
  op_tax(ctx);
  lda_long_x(ctx, kSlideAmounts);
  op_rep(ctx, 0x20);
  op_and(ctx, 0x00FF);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  sta_dp(ctx, kSlideAmountDp);
  op_sep(ctx, 0x20);
  lda_dp(ctx, kPadHeldDp);
  op_and(ctx, 0x10);
  OP_BRANCH(ctx->flag_z, slide_left);
  // [$B905] LDA $08 (3) CMP #$60 (2) BCC (2) = 7
  ZV_BLOCK(0x00B905, 7);
  lda_dp(ctx, kAngleDp);
  op_cmp(ctx, 0x60);
  if (ctx->flag_c) {
    // CMP #$BA (2) BCC (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, 0xBA);
    OP_BRANCH(!ctx->flag_c, mark_right);
  } else {
    zv_cycle(ctx);
  }
  // est. [$B90F] REP #$20 (3) LDA $0BE0 (5) SEC (2) SBC $06 (4) BCS (2) = 16
  ZV_BLOCK(0x00B90F, 16);
  op_rep(ctx, 0x20);
  lda(ctx, kDirection);
  op_sec(ctx);
  sbc_dp(ctx, kSlideAmountDp);
  OP_BRANCH(ctx->flag_c, store_right);
  // est. [$B917] ADC #$C000 (3) = 3
  ZV_BLOCK(0x00B917, 3);
  op_adc(ctx, 0xC000);
store_right:
  // [$B91A] STA $0BE0 (5) SEP #$20 (3) LDA #$02 (2) STA $D9 (3) = 13 est.
  ZV_BLOCK_WATCH(13);
  sta(ctx, kDirection);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x02);
  sta_dp(ctx, kSoundRequestDp);
mark_right:
  // est. [$B921] LDA #$20 (2) STA $E0 (3) RTS (6) = 11
  ZV_BLOCK(0x00B921, 11);
  op_lda(ctx, 0x20);
  sta_dp(ctx, kEventDp);
  ZV_RTS(0x00B927);
slide_left:
  // [$B928] LDA $08 (3) CMP #$60 (2) BCS (2) = 7
  ZV_BLOCK(0x00B928, 7);
  lda_dp(ctx, kAngleDp);
  op_cmp(ctx, 0x60);
  if (!ctx->flag_c) {
    // CMP #$06 (2) BCS (2) = 4
    ZV_CHARGE(4);

    op_cmp(ctx, 0x06);
    OP_BRANCH(ctx->flag_c, mark_left);
  } else {
    zv_cycle(ctx);
  }
  // est. [$B932] REP #$20 (3) LDA $0BE0 (5) CLC (2) ADC $06 (4) CMP #$C000 (3) BCC (2)
  //         = 19
  ZV_BLOCK(0x00B932, 19);
  op_rep(ctx, 0x20);
  lda(ctx, kDirection);
  op_clc(ctx);
  adc_dp(ctx, kSlideAmountDp);
  op_cmp(ctx, 0xC000);
  OP_BRANCH(!ctx->flag_c, store_left);
  // est. [$B93D] SBC #$C000 (3) = 3
  ZV_BLOCK(0x00B93D, 3);
  op_sbc(ctx, 0xC000);
store_left:
  // [$B940] STA $0BE0 (5) SEP #$20 (3) LDA #$02 (2) STA $D9 (3) = 13 est.
  ZV_BLOCK_WATCH(13);
  sta(ctx, kDirection);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x02);
  sta_dp(ctx, kSoundRequestDp);
mark_left:
  // est. [$B947] LDA #$21 (2) STA $E0 (3) RTS (6) = 11
  ZV_BLOCK(0x00B947, 11);
  op_lda(ctx, 0x21);
  sta_dp(ctx, kEventDp);
  ZV_RTS(0x00B94D);
ret:
  // [$B8D8] RTS (6) = 6
  ZV_BLOCK(0x00B8D8, 6);
  ZV_RTS(0x00B8D8);
}

// ---- $BA13: turn start ----
// No new turn while one runs or below speed $0800. Ordinary surface (with ground bit 7): by
// heading minus travel direction, $12..$5F right, $60..$AD left. Marked surface (kind bits 7
// or 6): by heading minus the course direction minus 1, in quarter-turn bands.
ZevazeResult bank_00_BA13_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00BA13);
  // est. [$BA13] LDA $0D51 (4) AND #$40 (2) BNE (2) = 8
  ZV_CHARGE(8);
  lda(ctx, kSlotStateFlags);
  op_and(ctx, 0x40);
  OP_BRANCH(!ctx->flag_z, ret);
  // est. [$BA19] LDA $0B21 (4) CMP #$08 (2) BCC (2) = 8
  ZV_BLOCK(0x00BA19, 8);
  lda(ctx, kSpeedHigh);
  op_cmp(ctx, 0x08);
  OP_BRANCH(!ctx->flag_c, ret);
  // [$BA20] LDA $0CC0 (4) AND #$E0 (2) BNE (2) = 8
  ZV_BLOCK(0x00BA20, 8);
  lda(ctx, kSlotEffectFlags);
  op_and(ctx, 0xE0);
  OP_BRANCH(!ctx->flag_z, marked);
  // [$BA27] LDA $C7 (3) BPL (2) = 5
  ZV_BLOCK(0x00BA27, 5);
  lda_dp(ctx, kPlayerPushCodeDp);
  OP_BRANCH(!ctx->flag_n, ret);
  // [$BA2B] LDA $0BD1 (4) SEC (2) SBC $0BE1 (4) BCS (2) = 12 est.
  ZV_BLOCK_WATCH(12);
  lda(ctx, kHeadingHigh);
  op_sec(ctx);
  sbc(ctx, kDirectionHigh);
  if (!ctx->flag_c) {
    // est. ADC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_adc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // est. CMP #$12 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x12);
  OP_BRANCH(!ctx->flag_c, ret);
  // est. CMP #$60 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x60);
  OP_BRANCH(!ctx->flag_c, positive);
  // est. CMP #$AE (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0xAE);

  OP_BRANCH(!ctx->flag_c, negative);
  goto ret;
marked:
  // [$BA46] AND #$C0 (2) BEQ (2) = 4
  ZV_BLOCK(0x00BA46, 4);
  op_and(ctx, 0xC0);
  OP_BRANCH(ctx->flag_z, ret);
  // [$BA4A] LDA $0BD1 (4) CLC (2) SBC $C5 (3) CMP #$30 (2) BCC (2) = 13 est.
  ZV_BLOCK_WATCH(13);
  lda(ctx, kHeadingHigh);
  op_clc(ctx);
  sbc_dp(ctx, kCourseDirectionDp);
  op_cmp(ctx, 0x30);
  OP_BRANCH(!ctx->flag_c, positive);
  // est. CMP #$60 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x60);
  OP_BRANCH(!ctx->flag_c, negative);
  // est. CMP #$90 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x90);
  OP_BRANCH(!ctx->flag_c, positive);
negative:
  // [$BA5C] LDA #$81 (2) BRA (3) = 5
  ZV_BLOCK(0x00BA5C, 5);
  op_lda(ctx, 0x81);
  goto start;
positive:
  // [$BA60] LDA #$01 (2) = 2
  ZV_BLOCK(0x00BA60, 2);
  op_lda(ctx, 0x01);
start:
  // est. [$BA62] STA $0C21 (4) LDA #$40 (2) STA $0C20 (4) TSB $0D51 (6) = 16
  ZV_BLOCK(0x00BA62, 16);
  sta(ctx, kTurnRateHigh);
  op_lda(ctx, 0x40);
  sta(ctx, kTurnRate);
  tsb(ctx, kSlotStateFlags);
ret:
  // est. [$BA6F] RTS (6) = 6
  ZV_BLOCK(0x00BA6F, 6);
  ZV_RTS(0x00BA6F);
}
