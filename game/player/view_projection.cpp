// View-space projection of the computer-driven vehicles: every frame in which the race sprites
// are composed, each active slot 1-5 is rotated into view space relative to the player
// (lateral offset $1170,X, depth $1180,X), projected onto the screen through the row and
// horizontal-scale tables of bank $09, and its in-view bits, screen position and squared view
// distance ($11A0,X) are kept. All products come from the 8 x 8 hardware multiplier.
//
// Cycle charges: the instruction sequences are worked out from the step addresses (every
// label falls on an instruction boundary); the sums in the block comments are those
// instructions' base cycles with their width extras. Where a block's instructions are not
// pinned by the labels around it the sum is an estimate of the same form.
// In ROM address order: $D952, $D978, $D985, $DADC, $DBC4, $DCD9, $DCE3 (with $DCEB).
#include "game/player/view_ops.h"

using namespace pview;

namespace {

enum {
  kEnterMark = 0x1140, kEnterCount = 0x11B0, kLeaveX = 0x0CB0,
  kLeaveY = 0x0CB1, kAngleMagnitude = 0x08EC00, kAngleSign = 0x08ECF0,
  kAngleQuarterMagnitude = 0x08EC30, kAngleQuarterSign = 0x08ED20, kRowTable = 0x09ED00,
  kScaleTable = 0x09EC00, kWrmpya = 0x4202, kWrmpyb = 0x4203, kRdmpy = 0x4216,
};
// Direct-page scratch of the transform.
enum {
  kMulValueDp = 0x00, kMulSignDp = 0x02, kMulFactorDp = 0x04, kMulLowDp = 0x08, kMulCarryDp = 0x0A,
  kAngleDp = 0x14, kAngleQuarterDp = 0x16, kDxSignDp = 0x26, kDySignDp = 0x28, kDxDp = 0x2A,
  kDyDp = 0x2C, kLateralDp = 0x2E, kDepthTermDp = 0x30,
};

// The squared view distance body of both entry states ($D952 begins with REP #$20).
// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult view_distance(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00D952, 0));
  // [$D952] REP #$20 (3) LDA $1170,X (5) JSR $D978 (6) = 14
  ZV_CHARGE(14);
  op_rep(ctx, 0x20);
  lda_x(ctx, kSlotLateral);
  ZV_JSR(0x00D957, 0x00D978, bank_00_D978);
  // [$D95A] BCS (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, too_far);
  // [$D95C] JSR $D985 (6) = 6
  ZV_BLOCK(0x00D95C, 6);
  ZV_JSR(0x00D95C, 0x00D985, bank_00_D985);
  // [$D95F] STA $08 (4) = 4
  ZV_CHARGE(4);
  sta_dp(ctx, kMulLowDp);
  // [$D961] LDA $1180,X (5) JSR $D978 (6) = 11
  ZV_BLOCK(0x00D961, 11);
  lda_x(ctx, kSlotDepth);
  ZV_JSR(0x00D964, 0x00D978, bank_00_D978);
  // [$D967] BCS (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, too_far);
  // JSR $D985 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00D969, 0x00D985, bank_00_D985);
  // [$D96C] CLC (2) ADC $08 (4) BCC (2) = 8
  ZV_CHARGE(8);
  op_clc(ctx);
  adc_dp(ctx, kMulLowDp);
  OP_BRANCH(!ctx->flag_c, store);
too_far:
  // [$D971] LDA #$FFFF (3) = 3
  ZV_BLOCK(0x00D971, 3);
  op_lda(ctx, 0xFFFF);
store:
  // [$D974] STA $11A0,X (6) RTS (6) = 12
  ZV_BLOCK(0x00D974, 12);
  sta_x(ctx, kSlotViewDistance);
  ZV_RTS(0x00D977);
}

// The signed scale from $DCEB on: A = |v| in DP $00, its sign in DP $02, the table value
// (magnitude, sign) in DP $04/$05; A := |v| x m / 128 truncated, negated for a negative sign.
// Entry widths M0X1.
ZevazeResult signed_scale(CpuContext *ctx, ZvFrame &zv_frame) {
  // [$DCEB] SEP #$20 (3) LDA $04 (3) STA $4202 (4) LDA $00 (3) STA $4203 (4) LDA $05 (3)
  //         EOR $02 (3) TAY (2) REP #$20 (3) LDX $01 (3) LDA $4216 (5) STX $4203 (4) XBA (3)
  //         STA $08 (4) AND #$00FF (3) STA $0A (4) LDA $4216 (5) CLC (2) ADC $0A (4)
  //         ASL $08 (7) ROL A (2) CPY #$00 (2) BEQ (2) = 78
  ZV_BLOCK(0x00DCEB, 78);
  op_sep(ctx, 0x20);
  lda_dp(ctx, kMulFactorDp);
  sta(ctx, kWrmpya);
  lda_dp(ctx, kMulValueDp);
  sta(ctx, kWrmpyb);
  lda_dp(ctx, kMulFactorDp + 1);
  eor_dp(ctx, kMulSignDp);
  op_tay(ctx);
  op_rep(ctx, 0x20);
  ldx_dp(ctx, kMulValueDp + 1);
  lda(ctx, kRdmpy);
  stx(ctx, kWrmpyb);
  op_xba(ctx);
  sta_dp(ctx, kMulLowDp);
  op_and(ctx, 0x00FF);
  sta_dp(ctx, kMulCarryDp);
  lda(ctx, kRdmpy);
  op_clc(ctx);
  adc_dp(ctx, kMulCarryDp);
  zv_dp_cycle(ctx);
  dp16w(ctx, kMulLowDp, op_asl(ctx, dp16(ctx, kMulLowDp)));
  op_rol_a(ctx);
  op_cpy(ctx, 0x00);
  if (!ctx->flag_z) {
    // [$DD1A] EOR #$FFFF (3) INC A (2) = 5
    ZV_CHARGE(5);
    op_eor(ctx, 0xFFFF);
    op_inc_a(ctx);
  } else {
    zv_cycle(ctx);
  }
  // [$DD1F] RTS (6) = 6
  ZV_BLOCK(0x00DD1F, 6);
  ZV_RTS(0x00DD1F);
}

// One axis of the wrapped difference: A = the difference with the carry of its subtraction;
// the magnitude stays in A and Y the sign (0 or $FF), for the half period `half`.
// Entry widths M0X1.
void wrap_axis(CpuContext *ctx, uint16_t half) {
  if (!ctx->flag_c) {
    // Borrow: CMP #-half (3) BCS (2)
    op_cmp(ctx, (uint16_t)(0x10000 - half));
    if (ctx->flag_c) {
      // EOR #$FFFF (3) INC A (2) LDY #$FF (2)
      WatchdogCheck();
      zv_charge(ctx, 7);
      op_eor(ctx, 0xFFFF);
      op_inc_a(ctx);
      op_ldy(ctx, 0xFF);
    } else {
      // est. ADC #$nnnn (3) BRA (3) = 6 (the period)
      WatchdogCheck();
      zv_charge(ctx, 6);
      op_adc(ctx, (uint16_t)(2 * half));
    }
  } else {
    // The caller's charge holds CMP #half (3) BCC (2).
    op_cmp(ctx, half);
    if (!ctx->flag_c) return;
    // est. SBC #$nnnn (3) EOR #$FFFF (3) INC A (2) LDY #$FF (2) = 10 (the period)
    WatchdogCheck();
    zv_charge(ctx, 10);
    op_sbc(ctx, (uint16_t)(2 * half));
    op_eor(ctx, 0xFFFF);
    op_inc_a(ctx);
    op_ldy(ctx, 0xFF);
  }
}

}  // namespace

// ---- $D952: squared view distance ----
// $11A0,X := (|lateral| / 8)^2 + (|depth| / 8)^2, or $FFFF when a quotient reaches $100 or the
// sum carries out of 16 bits. Returns with a 16-bit accumulator.
ZevazeResult bank_00_D952_M0X1(CpuContext *ctx) { return view_distance(ctx, __func__); }
ZevazeResult bank_00_D952_M1X1(CpuContext *ctx) { return view_distance(ctx, __func__); }

// ---- $D978: magnitude over eight ----
// A := |A| / 8 by logical shifts (the sign from the N flag of the caller's load); carry set
// when the quotient is $100 or more.
ZevazeResult bank_00_D978_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00D978);
  // [$D978] BPL (2) = 2
  ZV_CHARGE(2);
  if (ctx->flag_n) {
    // [$D97A] EOR #$FFFF (3) INC A (2) = 5
    ZV_CHARGE(5);
    op_eor(ctx, 0xFFFF);
    op_inc_a(ctx);
  } else {
    zv_cycle(ctx);
  }
  // [$D97E] LSR A x3 (6) CMP #$0100 (3) RTS (6) = 15
  ZV_BLOCK(0x00D97E, 15);
  for (int i = 0; i < 3; i++) op_lsr_a(ctx);
  op_cmp(ctx, 0x0100);
  ZV_RTS(0x00D984);
}

// ---- $D985: square of a byte ----
// A := (low byte of A)^2 from the multiplier, 16-bit.
ZevazeResult bank_00_D985_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00D985);
  // est. [$D985] SEP #$20 (3) STA $4202 (4) STA $4203 (4) NOP x3 (6) REP #$20 (3) LDA $4216 (5)
  //         RTS (6) = 31
  ZV_CHARGE(31);
  op_sep(ctx, 0x20);
  sta(ctx, kWrmpya);
  sta(ctx, kWrmpyb);
  op_rep(ctx, 0x20);
  lda(ctx, kRdmpy);
  ZV_RTS(0x00D990);
}

// ---- $DADC: projection driver ----
// Slots 1-5: inactive ones get $11A0 := $FFFF; active ones are transformed, and the drawn
// ones enter or stay in the view with their screen position, the others keep a squared
// distance and leave the view (or wait at the bottom edge while bit 7 of $0D51 is set).
ZevazeResult bank_00_DADC_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00DADC);
  // [$DADC] PHP (3) SEP #$30 (3) LDX $AC (3) LDA $08EC00,X (5) STA $14 (3) LDA $08ECF0,X (5)
  //         STA $15 (3) LDA $08EC30,X (5) STA $16 (3) LDA $08ED20,X (5) STA $17 (3)
  //         STZ $1053 (4) LDX #$02 (2) = 47
  ZV_CHARGE(47);
  op_php(ctx);
  op_sep(ctx, 0x30);
  ldx_dp(ctx, kGroundViewAngleDp);
  lda_long_x(ctx, kAngleMagnitude);
  sta_dp(ctx, kAngleDp);
  lda_long_x(ctx, kAngleSign);
  sta_dp(ctx, kAngleDp + 1);
  lda_long_x(ctx, kAngleQuarterMagnitude);
  sta_dp(ctx, kAngleQuarterDp);
  lda_long_x(ctx, kAngleQuarterSign);
  sta_dp(ctx, kAngleQuarterDp + 1);
  stz(ctx, kFirstEnteredSlot);
  op_ldx(ctx, 0x02);
  for (;;) {
    // [$DAFE] LDA $0B00,X (4) BMI (2) = 6
    ZV_BLOCK(0x00DAFE, 6);
    lda_x(ctx, kSlotStatus);
    if (!ctx->flag_n) {
      // [$DB05] LDA #$FF (2) STA $11A0,X (5) STA $11A1,X (5) BRA (3) = 15
      ZV_BLOCK(0x00DB05, 15);
      op_lda(ctx, 0xFF);
      sta_x(ctx, kSlotViewDistance);
      sta_x(ctx, kSlotViewDistance + 1);
      goto next;
    }
    zv_cycle(ctx);
    // [$DB0F] REP #$20 (3) PHX (3) JSR $DBC4 (6) = 12
    ZV_BLOCK(0x00DB0F, 12);
    op_rep(ctx, 0x20);
    op_phx(ctx);
    ZV_JSR(0x00DB12, 0x00DBC4, bank_00_DBC4);
    // [$DB15] PLX (4) BCS (2) = 6
    ZV_CHARGE(6);
    op_plx(ctx);
    OP_BRANCH(ctx->flag_c, not_drawn);
    // [$DB18] LDA $2A (4) STA $0C50,X (6) LDA $2C (4) STA $0C60,X (6) LDA #$FFFF (3)
    //         STA $11A0,X (6) SEP #$20 (3) LDA $0B00,X (4) BIT #$08 (2) BEQ (2) = 40
    ZV_CHARGE(40);
    lda_dp(ctx, kDxDp);
    sta_x(ctx, kDrawnScreenX);
    lda_dp(ctx, kDyDp);
    sta_x(ctx, kDrawnScreenRow);
    op_lda(ctx, 0xFFFF);
    sta_x(ctx, kSlotViewDistance);
    op_sep(ctx, 0x20);
    lda_x(ctx, kSlotStatus);
    op_bit_imm(ctx, 0x08);
    OP_BRANCH(ctx->flag_z, enter);
    // BIT #$10 (2) BEQ (2) = 4
    ZV_CHARGE(4);
    op_bit_imm(ctx, 0x10);
    OP_BRANCH(ctx->flag_z, next);
    // [$DB35] AND #$EF (2) = 2
    ZV_BLOCK(0x00DB35, 2);
    op_and(ctx, 0xEF);
  enter:
    // [$DB37] ORA #$08 (2) STA $0B00,X (5) LDA $0B01,X (4) ORA #$08 (2) STA $0B01,X (5)
    //         LDA #$FF (2) STA $1140,X (5) STZ $11B0,X (5) LDA $1053 (4) BNE (2) = 36
    ZV_BLOCK(0x00DB37, 36);
    op_ora(ctx, 0x08);
    sta_x(ctx, kSlotStatus);
    lda_x(ctx, kFlagByte);
    op_ora(ctx, 0x08);
    sta_x(ctx, kFlagByte);
    op_lda(ctx, 0xFF);
    sta_x(ctx, kEnterMark);
    stz_x(ctx, kEnterCount);
    lda(ctx, kFirstEnteredSlot);
    OP_BRANCH(!ctx->flag_z, next);
    // [$DB51] STX $1053 (4) = 4
    ZV_BLOCK(0x00DB51, 4);
    stx(ctx, kFirstEnteredSlot);
    goto next;
  not_drawn:
    // [$DB5C] JSR $D952 (6) = 6
    ZV_BLOCK(0x00DB5C, 6);
    ZV_JSR(0x00DB5C, 0x00D952, bank_00_D952);
    // [$DB5F] SEP #$30 (3) LDA #$08 (2) STA $0C31,X (5) LDA $0B00,X (4) BIT #$08 (2) BEQ (2) = 18
    ZV_CHARGE(18);
    op_sep(ctx, 0x30);
    op_lda(ctx, 0x08);
    sta_x(ctx, kSizeClass);
    lda_x(ctx, kSlotStatus);
    op_bit_imm(ctx, 0x08);
    OP_BRANCH(ctx->flag_z, next);
    // BIT #$10 (2) BNE (2) = 4
    ZV_CHARGE(4);
    op_bit_imm(ctx, 0x10);
    OP_BRANCH(!ctx->flag_z, leaving_bottom);
    // est. [$DB80] BIT $0D51,X (4) BPL (2) = 6
    ZV_BLOCK(0x00DB80, 6);
    bit_x(ctx, kSlotStateFlags);
    OP_BRANCH(!ctx->flag_n, leave);
    // LDA $0C60,X (4) CMP #$C0 (2) BCC (2) = 8
    ZV_CHARGE(8);
    lda_x(ctx, kDrawnScreenRow);
    op_cmp(ctx, 0xC0);
    OP_BRANCH(!ctx->flag_c, leave);
    // [$DB8C] LDA $0B00,X (4) ORA #$18 (2) STA $0B00,X (5) LDA #$FF (2) STA $0C60,X (5)
    //         BRA (3) = 21
    ZV_BLOCK(0x00DB8C, 21);
    lda_x(ctx, kSlotStatus);
    op_ora(ctx, 0x18);
    sta_x(ctx, kSlotStatus);
    op_lda(ctx, 0xFF);
    sta_x(ctx, kDrawnScreenRow);
    goto next;
  leaving_bottom:
    // [$DB71] BIT $0D51,X (4) BMI (2) = 6
    ZV_BLOCK(0x00DB71, 6);
    bit_x(ctx, kSlotStateFlags);
    OP_BRANCH(ctx->flag_n, next);
    // [$DB76] AND #$E5 (2) STA $0B00,X (5) = 7
    ZV_BLOCK(0x00DB76, 7);
    op_and(ctx, 0xE5);
    sta_x(ctx, kSlotStatus);
  leave:
    // est. [$DB9B] LDA #$83 (2) STA $0CB0,X (5) LDA #$FC (2) STA $0CB1,X (5) LDA $0B00,X (4)
    //         BIT #$02 (2) BNE (2) = 22
    ZV_BLOCK(0x00DB9B, 22);
    op_lda(ctx, 0x83);
    sta_x(ctx, kLeaveX);
    op_lda(ctx, 0xFC);
    sta_x(ctx, kLeaveY);
    lda_x(ctx, kSlotStatus);
    op_bit_imm(ctx, 0x02);
    if (!ctx->flag_z) {
      zv_cycle(ctx);
      // [$DBB3] AND #$F0 (2) ORA #$24 (2) STA $0B00,X (5) = 9
      ZV_BLOCK(0x00DBB3, 9);
      op_and(ctx, 0xF0);
      op_ora(ctx, 0x24);
      sta_x(ctx, kSlotStatus);
    } else {
      // [$DBAC] AND #$E7 (2) STA $0B00,X (5) BRA (3) = 10
      ZV_BLOCK(0x00DBAC, 10);
      op_and(ctx, 0xE7);
      sta_x(ctx, kSlotStatus);
    }
    // [$DBBA] LDA $0B01,X (4) AND #$F7 (2) STA $0B01,X (5) BRA (3) = 14
    ZV_BLOCK(0x00DBBA, 14);
    lda_x(ctx, kFlagByte);
    op_and(ctx, 0xF7);
    sta_x(ctx, kFlagByte);
  next:
    // [$DB54] INX (2) INX (2) CPX #$0C (2) BNE (2) = 8
    ZV_BLOCK(0x00DB54, 8);
    op_inx(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x0C);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // [$DB5A] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00DB5B);
}

// ---- $DBC4: view transform and projection of one slot ----
// $1170,X / $1180,X := the slot's lateral offset and depth relative to the player (position
// differences wrapped to the half periods $1000 and $0800); carry clear when drawn, with the
// screen X in DP $2A and the row in DP $2C.
ZevazeResult bank_00_DBC4_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00DBC4);
  // [$DBC4] LDY #$00 (2) LDA $0B70,X (5) SEC (2) SBC $0B70 (5) BCS (2) = 16, then the wrap
  ZV_CHARGE(16);
  op_ldy(ctx, 0x00);
  lda_x(ctx, kPosX);
  op_sec(ctx);
  sbc(ctx, kPosX);
  wrap_axis(ctx, 0x1000);
  // est. [$DBED] STA $2A (4) STY $26 (3) = 7
  ZV_BLOCK(0x00DBED, 7);
  sta_dp(ctx, kDxDp);
  sty_dp(ctx, kDxSignDp);
  // [$DBF1] LDY #$00 (2) LDA $0B90,X (5) SEC (2) SBC $0B90 (5) BCS (2) = 16, then the wrap
  ZV_BLOCK(0x00DBF1, 16);
  op_ldy(ctx, 0x00);
  lda_x(ctx, kPosY);
  op_sec(ctx);
  sbc(ctx, kPosY);
  wrap_axis(ctx, 0x0800);
  // est. [$DC1A] STA $2C (4) STY $28 (3) = 7
  ZV_BLOCK(0x00DC1A, 7);
  sta_dp(ctx, kDyDp);
  sty_dp(ctx, kDySignDp);
  // [$DC1E] PHX (3) LDA $2A (4) LDY $26 (3) JSR $DCE3 (6) = 16
  ZV_BLOCK(0x00DC1E, 16);
  op_phx(ctx);
  lda_dp(ctx, kDxDp);
  ldy_dp(ctx, kDxSignDp);
  ZV_JSR(0x00DC23, 0x00DCE3, bank_00_DCE3);
  // [$DC26] STA $2E (4) LDA $2C (4) LDY $28 (3) JSR $DCD9 (6) = 17
  ZV_CHARGE(17);
  sta_dp(ctx, kLateralDp);
  lda_dp(ctx, kDyDp);
  ldy_dp(ctx, kDySignDp);
  ZV_JSR(0x00DC2C, 0x00DCD9, bank_00_DCD9);
  // [$DC2F] EOR #$FFFF (3) INC A (2) CLC (2) ADC $2E (4) STA $2E (4) PLX (4) STA $1170,X (6)
  //         = 25
  ZV_CHARGE(25);
  op_eor(ctx, 0xFFFF);
  op_inc_a(ctx);
  op_clc(ctx);
  adc_dp(ctx, kLateralDp);
  sta_dp(ctx, kLateralDp);
  op_plx(ctx);
  sta_x(ctx, kSlotLateral);
  // [$DC3C] PHX (3) LDA $2A (4) LDY $26 (3) JSR $DCD9 (6) = 16
  ZV_BLOCK(0x00DC3C, 16);
  op_phx(ctx);
  lda_dp(ctx, kDxDp);
  ldy_dp(ctx, kDxSignDp);
  ZV_JSR(0x00DC41, 0x00DCD9, bank_00_DCD9);
  // [$DC44] STA $30 (4) LDA $2C (4) LDY $28 (3) JSR $DCE3 (6) = 17
  ZV_CHARGE(17);
  sta_dp(ctx, kDepthTermDp);
  lda_dp(ctx, kDyDp);
  ldy_dp(ctx, kDySignDp);
  ZV_JSR(0x00DC4A, 0x00DCE3, bank_00_DCE3);
  // [$DC4D] CLC (2) ADC $30 (4) PLX (4) STA $1180,X (6) = 16
  ZV_CHARGE(16);
  op_clc(ctx);
  adc_dp(ctx, kDepthTermDp);
  op_plx(ctx);
  sta_x(ctx, kSlotDepth);
  // [$DC54] REP #$30 (3) CLC (2) ADC #$027F (3) CMP #$0292 (3) BCC (2) = 13
  ZV_BLOCK(0x00DC54, 13);
  op_rep(ctx, 0x30);
  op_clc(ctx);
  op_adc(ctx, 0x027F);
  op_cmp(ctx, 0x0292);
  if (ctx->flag_c) {
    // [$DC5F] SEP #$11 (3) RTS (6) = 9
    ZV_CHARGE(9);
    op_sep(ctx, 0x11);
    ZV_RTS(0x00DC61);
  }
  zv_cycle(ctx);
  // est. [$DC62] TAX (2) LDA $09ED00,X (6) AND #$00FF (3) STA $2C (4) EOR #$FFFF (3) CLC (2)
  //         ADC #$0100 (3) TAX (2) SEP #$10 (3) LDA $09EC00,X (6) STA $04 (4) = 38
  ZV_BLOCK(0x00DC62, 38);
  op_tax(ctx);
  lda_long_x(ctx, kRowTable);
  op_and(ctx, 0x00FF);
  sta_dp(ctx, kDyDp);
  op_eor(ctx, 0xFFFF);
  op_clc(ctx);
  op_adc(ctx, 0x0100);
  op_tax(ctx);
  op_sep(ctx, 0x10);
  lda_long_x(ctx, kScaleTable);
  sta_dp(ctx, kMulFactorDp);
  // est. [$DC7B] LDY #$00 (2) LDA $2E (4) BPL (2) = 8
  ZV_BLOCK(0x00DC7B, 8);
  op_ldy(ctx, 0x00);
  lda_dp(ctx, kLateralDp);
  if (ctx->flag_n) {
    // [$DC82] EOR #$FFFF (3) INC A (2) LDY #$FF (2) = 7
    ZV_CHARGE(7);
    op_eor(ctx, 0xFFFF);
    op_inc_a(ctx);
    op_ldy(ctx, 0xFF);
  } else {
    zv_cycle(ctx);
  }
  // [$DC87] STY $02 (3) STA $00 (4) SEP #$20 (3) LDA $04 (3) STA $4202 (4) LDA $00 (3)
  //         STA $4203 (4) REP #$20 (3) LDX $01 (3) LDA $4216 (5) STX $4203 (4) XBA (3)
  //         STA $08 (4) AND #$00FF (3) STA $0A (4) LDA $4216 (5) CLC (2) ADC $0A (4)
  //         ASL $08 (7) ROL A (2) ASL $08 (7) ROL A (2) CPY #$00 (2) BEQ (2) = 86
  ZV_BLOCK(0x00DC87, 86);
  sty_dp(ctx, kMulSignDp);
  sta_dp(ctx, kMulValueDp);
  op_sep(ctx, 0x20);
  lda_dp(ctx, kMulFactorDp);
  sta(ctx, kWrmpya);
  lda_dp(ctx, kMulValueDp);
  sta(ctx, kWrmpyb);
  op_rep(ctx, 0x20);
  ldx_dp(ctx, kMulValueDp + 1);
  lda(ctx, kRdmpy);
  stx(ctx, kWrmpyb);
  op_xba(ctx);
  sta_dp(ctx, kMulLowDp);
  op_and(ctx, 0x00FF);
  sta_dp(ctx, kMulCarryDp);
  lda(ctx, kRdmpy);
  op_clc(ctx);
  adc_dp(ctx, kMulCarryDp);
  for (int i = 0; i < 2; i++) {
    zv_dp_cycle(ctx);
    dp16w(ctx, kMulLowDp, op_asl(ctx, dp16(ctx, kMulLowDp)));
    op_rol_a(ctx);
  }
  op_cpy(ctx, 0x00);
  if (!ctx->flag_z) {
    // [$DCBE] EOR #$FFFF (3) INC A (2) = 5
    ZV_CHARGE(5);
    op_eor(ctx, 0xFFFF);
    op_inc_a(ctx);
  } else {
    zv_cycle(ctx);
  }
  // [$DCC2] CLC (2) ADC #$0080 (3) CMP #$FFE0 (3) BCS (2) = 10
  ZV_BLOCK(0x00DCC2, 10);
  op_clc(ctx);
  op_adc(ctx, 0x0080);
  op_cmp(ctx, 0xFFE0);
  if (!ctx->flag_c) {
    // CMP #$0120 (3) BCC (2) = 5
    ZV_CHARGE(5);

    op_cmp(ctx, 0x0120);
    if (ctx->flag_c) {
      // SEP #$11 (3) RTS (6) = 9
      ZV_CHARGE(9);
      op_sep(ctx, 0x11);
      ZV_RTS(0x00DCD2);
    }
  }
  zv_cycle(ctx);
  // [$DCD3] STA $2A (4) CLC (2) SEP #$10 (3) RTS (6) = 15
  ZV_BLOCK(0x00DCD3, 15);
  sta_dp(ctx, kDxDp);
  op_clc(ctx);
  op_sep(ctx, 0x10);
  ZV_RTS(0x00DCD8);
}

// ---- $DCD9: signed scale by the angle value T(θ) ----
// A := A (magnitude, sign byte in Y) x T(θ) / 128, rounded toward zero.
ZevazeResult bank_00_DCD9_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00DCD9);
  // [$DCD9] STA $00 (4) STY $02 (3) LDA $14 (4) STA $04 (4) BRA (3) = 18
  ZV_CHARGE(18);
  sta_dp(ctx, kMulValueDp);
  sty_dp(ctx, kMulSignDp);
  lda_dp(ctx, kAngleDp);
  sta_dp(ctx, kMulFactorDp);
  return signed_scale(ctx, zv_frame);
}

// ---- $DCE3: signed scale by the angle value T(θ + a quarter turn) ----
ZevazeResult bank_00_DCE3_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00DCE3);
  // [$DCE3] STA $00 (4) STY $02 (3) LDA $16 (4) STA $04 (4) = 15
  ZV_CHARGE(15);
  sta_dp(ctx, kMulValueDp);
  sty_dp(ctx, kMulSignDp);
  lda_dp(ctx, kAngleQuarterDp);
  sta_dp(ctx, kMulFactorDp);
  return signed_scale(ctx, zv_frame);
}
