// Contacts between the player's vehicle and the computer-driven slots 4, 3, 2 and 1, tested
// on the screen positions of the previous frame's projection. A close contact (columns under
// 24 apart) spins both vehicles and exchanges or pushes apart their speeds; a side contact
// (24 to 39 apart) shifts both travel directions and gives both one turn impulse, through one
// of six responses picked by the case index from the ROM table $00:BC82. The contact state
// $0D30,X makes each contact raise its damage event once, when it begins.
//
// Cycle charges: the instruction sequences are worked out from the step addresses (every
// label falls on an instruction boundary); the sums in the block comments are those
// instructions' base cycles with their width extras. Where the labels do not pin a block's
// instructions the sum is an estimate of the same form (marked "est.").
// In ROM address order: $BB66, $BB94, $BCA2-$BCE8 (with the tail $BCF4), $BD30, $BD3F, $BD51,
// $BDA7, $BDC4, $BDD9, $BDF3, $BE02.
#include "game/player/view_ops.h"

using namespace pview;

namespace {

enum {
  kPairStateDp = 0x10, kFirstDp = 0x11, kSecondDp = 0x12, kCaseDp = 0x13, kSideDistanceDp = 0x14,
  kTurnSideDp = 0x15, kShiftDp = 0x17, kJumpWordDp = 0x00, kPlayerEventDp = 0xE0,
  kVehicleChoice2Dp = 0xD1,
  kResponseTable = 0xBC82, kSpinSideTable = 0xBE3D, kPlayerSpinTable = 0xFADD,
  kOtherSpinTable = 0xFAE5,
};

// $BCF4, the common tail of the six side responses.
ZevazeResult side_tail(CpuContext *ctx, ZvFrame &zv_frame);

}  // namespace

// ---- $BB66: contact scan ----
// Slots 4 down to 1 that are active, in view and not leaving (status AND $8E = $88) get the
// pair test; the others' contact state is cleared. Nothing is tested, and every state kept,
// while the player is at height $10 or more.
ZevazeResult bank_00_BB66_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00BB66);
  // [$BB66] PHP (3) SEP #$30 (3) LDA $0BC1 (4) CMP #$10 (2) BCS (2) = 14
  ZV_CHARGE(14);
  op_php(ctx);
  op_sep(ctx, 0x30);
  lda(ctx, kHeight);
  op_cmp(ctx, 0x10);
  OP_BRANCH(ctx->flag_c, done);
  // [$BB70] LDY #$08 (2) = 2
  ZV_BLOCK(0x00BB70, 2);
  op_ldy(ctx, 0x08);
  for (;;) {
    // [$BB72] LDA $0B00,Y (4) AND #$8E (2) CMP #$88 (2) BNE (2) = 10
    ZV_BLOCK(0x00BB72, 10);
    lda_y(ctx, kSlotStatus);
    op_and(ctx, 0x8E);
    op_cmp(ctx, 0x88);
    if (ctx->flag_z) {
      // [$BB7B] LDA $0D30,Y (4) STA $10 (3) PHY (3) JSR $BB94 (6) = 16
      ZV_BLOCK(0x00BB7B, 16);
      lda_y(ctx, kSlotContactState);
      sta_dp(ctx, kPairStateDp);
      op_phy(ctx);
      ZV_JSR(0x00BB81, 0x00BB94, bank_00_BB94);
      // [$BB84] PLY (4) LDA $10 (3) BRA (3) = 10
      ZV_CHARGE(10);
      op_ply(ctx);
      lda_dp(ctx, kPairStateDp);
    } else {
      zv_cycle(ctx);
      // [$BB89] LDA #$00 (2) = 2
      ZV_BLOCK(0x00BB89, 2);
      op_lda(ctx, 0x00);
    }
    // [$BB8B] STA $0D30,Y (5) DEY (2) DEY (2) BNE (2) = 11
    ZV_BLOCK(0x00BB8B, 11);
    sta_y(ctx, kSlotContactState);
    op_dey(ctx);
    op_dey(ctx);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
done:
  // [$BB92] PLP (4) RTS (6) = 10
  ZV_BLOCK(0x00BB92, 10);
  op_plp(ctx);
  ZV_RTS(0x00BB93);
}

// ---- $BB94: pair test of the player with slot Y ----
// DP $10 := the new contact state. Rows at most 24 apart and columns under 40 apart touch; a
// side contact ends by jumping to its response, whose return comes back to the scan.
ZevazeResult bank_00_BB94_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00BB94);
  // [$BB94] LDA $0BC1,Y (4) CMP #$10 (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda_y(ctx, kHeight);
  op_cmp(ctx, 0x10);
  OP_BRANCH(ctx->flag_c, apart);
  // [$BB9B] LDA $0C60 (4) SEC (2) SBC $0C60,Y (4) BCS (2) = 12
  ZV_BLOCK(0x00BB9B, 12);
  lda(ctx, kDrawnScreenRow);
  op_sec(ctx);
  sbc_y(ctx, kDrawnScreenRow);
  if (!ctx->flag_c) {
    // [$BBA4] CMP #$E8 (2) BCC (2) = 4
    ZV_BLOCK(0x00BBA4, 4);
    op_cmp(ctx, 0xE8);
    OP_BRANCH(!ctx->flag_c, apart);
    // [$BBA8] LDA #$04 (2) STA $13 (3) STY $11 (3) STZ $12 (3) BRA (3) = 14
    ZV_BLOCK(0x00BBA8, 14);
    op_lda(ctx, 0x04);
    sta_dp(ctx, kCaseDp);
    sty_dp(ctx, kFirstDp);
    stz_dp(ctx, kSecondDp);
  } else {
    zv_cycle(ctx);
    // [$BBB2] STZ $13 (3) STZ $11 (3) STY $12 (3) CMP #$19 (2) BCC (2) = 13
    ZV_BLOCK(0x00BBB2, 13);
    stz_dp(ctx, kCaseDp);
    stz_dp(ctx, kFirstDp);
    sty_dp(ctx, kSecondDp);
    op_cmp(ctx, 0x19);
    OP_BRANCH(ctx->flag_c, apart);
    zv_cycle(ctx);
  }
  // [$BBBF] REP #$20 (3) LDA $0C50,Y (5) SEC (2) SBC $0C50 (5) BPL (2) = 17
  ZV_BLOCK(0x00BBBF, 17);
  op_rep(ctx, 0x20);
  lda_y(ctx, kDrawnScreenX);
  op_sec(ctx);
  sbc(ctx, kDrawnScreenX);
  if (ctx->flag_n) {
    // [$BBCA] EOR #$FFFF (3) INC A (2) INC $13 (7) INC $13 (7) = 19
    ZV_BLOCK(0x00BBCA, 19);
    op_eor(ctx, 0xFFFF);
    op_inc_a(ctx);
    inc_dp(ctx, kCaseDp);
    inc_dp(ctx, kCaseDp);
  } else {
    zv_cycle(ctx);
  }
  // [$BBD2] CMP #$0018 (3) BCC (2) = 5
  ZV_BLOCK(0x00BBD2, 5);
  op_cmp(ctx, 0x0018);
  OP_BRANCH(!ctx->flag_c, close);
  // [$BBD7] CMP #$0028 (3) BCC (2) = 5
  ZV_BLOCK(0x00BBD7, 5);
  op_cmp(ctx, 0x0028);
  OP_BRANCH(!ctx->flag_c, side);
  // [$BBDC] SEP #$20 (3) STZ $10 (3) RTS (6) = 12
  ZV_BLOCK(0x00BBDC, 12);
  op_sep(ctx, 0x20);
  stz_dp(ctx, kPairStateDp);
  ZV_RTS(0x00BBE0);
apart:
  // [$BBBC] STZ $10 (3) RTS (6) = 9
  ZV_BLOCK(0x00BBBC, 9);
  stz_dp(ctx, kPairStateDp);
  ZV_RTS(0x00BBBE);
close:
  // [$BBE1] SEP #$20 (3) LDA $10 (3) CMP #$02 (2) BEQ (2) = 10
  ZV_BLOCK(0x00BBE1, 10);
  op_sep(ctx, 0x20);
  lda_dp(ctx, kPairStateDp);
  op_cmp(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, handled);
  // [$BBE9] LDA $C8 (3) BNE (2) = 5
  ZV_BLOCK(0x00BBE9, 5);
  lda_dp(ctx, kImpactCountdownDp);
  OP_BRANCH(!ctx->flag_z, close_physics);
  // [$BBED] LDA #$02 (2) STA $10 (3) LDA $0B00,Y (4) LSR A (2) BCS (2) = 13
  ZV_BLOCK(0x00BBED, 13);
  op_lda(ctx, 0x02);
  sta_dp(ctx, kPairStateDp);
  lda_y(ctx, kSlotStatus);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, obstacle);
  // [$BBF7] PHY (3) TYX (2) JSR $87A3 (6) = 11
  ZV_BLOCK(0x00BBF7, 11);
  op_phy(ctx);
  op_tyx(ctx);
  ZV_JSR(0x00BBF9, 0x0087A3, bank_00_87A3);
  // [$BBFC] JSR $AA97 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00BBFC, 0x00AA97, bank_00_AA97);
  // [$BBFF] LDA #$09 (2) STA $C8 (3) STA $0D90 (4) LDA $E0 (3) BIT #$E0 (2) BNE (2) = 16
  ZV_CHARGE(16);
  op_lda(ctx, 0x09);
  sta_dp(ctx, kImpactCountdownDp);
  sta(ctx, kFlashCounter);
  lda_dp(ctx, kPlayerEventDp);
  op_bit_imm(ctx, 0xE0);
  if (ctx->flag_z) {
    // [$BC0C] LDA #$85 (2) STA $E0 (3) = 5
    ZV_BLOCK(0x00BC0C, 5);
    op_lda(ctx, 0x85);
    sta_dp(ctx, kPlayerEventDp);
  } else {
    zv_cycle(ctx);
  }
  // [$BC10] PLY (4) LDA $0D90,Y (4) BNE (2) = 10
  ZV_BLOCK(0x00BC10, 10);
  op_ply(ctx);
  lda_y(ctx, kFlashCounter);
  if (ctx->flag_z) {
    // [$BC16] LDA #$09 (2) STA $0D90,Y (5) = 7
    ZV_BLOCK(0x00BC16, 7);
    op_lda(ctx, 0x09);
    sta_y(ctx, kFlashCounter);
  } else {
    zv_cycle(ctx);
  }
close_physics:
  // [$BC1B] JSR $BE02 (6) = 6
  ZV_BLOCK(0x00BC1B, 6);
  ZV_JSR(0x00BC1B, 0x00BE02, bank_00_BE02);
  // [$BC1E] JSR $BD51 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00BC1E, 0x00BD51, bank_00_BD51);
  // [$BC21] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00BC21);
handled:
  // [$BC21] RTS (6) = 6
  ZV_BLOCK(0x00BC21, 6);
  ZV_RTS(0x00BC21);
obstacle:
  // [$BC22] LDA $13 (3) JSR $9E73 (6) = 9
  ZV_BLOCK(0x00BC22, 9);
  lda_dp(ctx, kCaseDp);
  ZV_JSR(0x00BC24, 0x009E73, bank_00_9E73);
  // [$BC27] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00BC27);
side:
  // [$BC28] SEP #$20 (3) STA $14 (3) LDA $10 (3) BNE (2) = 11
  ZV_BLOCK(0x00BC28, 11);
  op_sep(ctx, 0x20);
  sta_dp(ctx, kSideDistanceDp);
  lda_dp(ctx, kPairStateDp);
  OP_BRANCH(!ctx->flag_z, handled);
  // [$BC30] LDA $C8 (3) BNE (2) = 5
  ZV_BLOCK(0x00BC30, 5);
  lda_dp(ctx, kImpactCountdownDp);
  OP_BRANCH(!ctx->flag_z, side_response);
  // [$BC34] LDA #$01 (2) STA $10 (3) LDA $0B00,Y (4) LSR A (2) BCS (2) = 13
  ZV_BLOCK(0x00BC34, 13);
  op_lda(ctx, 0x01);
  sta_dp(ctx, kPairStateDp);
  lda_y(ctx, kSlotStatus);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, obstacle);
  // [$BC3E] PHY (3) JSR $8808 (6) = 9
  ZV_BLOCK(0x00BC3E, 9);
  op_phy(ctx);
  ZV_JSR(0x00BC3F, 0x008808, bank_00_8808);
  // [$BC42] JSR $AA97 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00BC42, 0x00AA97, bank_00_AA97);
  // [$BC45] LDA #$08 (2) STA $C8 (3) PLY (4) = 9
  ZV_CHARGE(9);
  op_lda(ctx, 0x08);
  sta_dp(ctx, kImpactCountdownDp);
  op_ply(ctx);
side_response:
  // [$BC4A] LDA $0BE1,Y (4) SEC (2) SBC $0BE1 (4) BCS (2) = 12
  ZV_BLOCK(0x00BC4A, 12);
  lda_y(ctx, kDirectionHigh);
  op_sec(ctx);
  sbc(ctx, kDirectionHigh);
  if (!ctx->flag_c) {
    // [$BC53] ADC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_adc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // [$BC55] CMP #$30 (2) BCC (2) = 4
  ZV_BLOCK(0x00BC55, 4);
  op_cmp(ctx, 0x30);
  if (ctx->flag_c) {
    // [$BC59] CMP #$90 (2) BCS (2) = 4
    ZV_BLOCK(0x00BC59, 4);
    op_cmp(ctx, 0x90);
    if (!ctx->flag_c) {
      // [$BC5D] LDA #$08 (2) TSB $13 (5) = 7
      ZV_BLOCK(0x00BC5D, 7);
      op_lda(ctx, 0x08);
      tsb_dp(ctx, kCaseDp);
    } else {
      zv_cycle(ctx);
    }
  } else {
    zv_cycle(ctx);
  }
  // [$BC61] LDA $0B21 (4) CMP $0B21,Y (4) BCS (2) = 10
  ZV_BLOCK(0x00BC61, 10);
  lda(ctx, kSpeedHigh);
  cmp_y(ctx, kSpeedHigh);
  if (!ctx->flag_c) {
    // [$BC69] LDA #$10 (2) TSB $13 (5) = 7
    ZV_BLOCK(0x00BC69, 7);
    op_lda(ctx, 0x10);
    tsb_dp(ctx, kCaseDp);
  } else {
    zv_cycle(ctx);
  }
  // [$BC6D] LDA #$2B (2) SEC (2) SBC $14 (3) STA $18 (3) STZ $17 (3) REP #$20 (3) LDX $13 (3)
  //         LDA $BC82,X (5) STA $00 (4) JMP ($0000) (5) = 33
  ZV_BLOCK(0x00BC6D, 33);
  op_lda(ctx, 0x2B);
  op_sec(ctx);
  sbc_dp(ctx, kSideDistanceDp);
  sta_dp(ctx, kShiftDp + 1);
  stz_dp(ctx, kShiftDp);
  op_rep(ctx, 0x20);
  ldx_dp(ctx, kCaseDp);
  lda_x(ctx, kResponseTable);
  sta_dp(ctx, kJumpWordDp);
  switch (ctx->a) {
    case 0xBCA2: ZV_JMP(0x00BC7F, 0x00BCA2, bank_00_BCA2);
    case 0xBCB0: ZV_JMP(0x00BC7F, 0x00BCB0, bank_00_BCB0);
    case 0xBCBE: ZV_JMP(0x00BC7F, 0x00BCBE, bank_00_BCBE);
    case 0xBCCC: ZV_JMP(0x00BC7F, 0x00BCCC, bank_00_BCCC);
    case 0xBCDA: ZV_JMP(0x00BC7F, 0x00BCDA, bank_00_BCDA);
    case 0xBCE8: ZV_JMP(0x00BC7F, 0x00BCE8, bank_00_BCE8);
    default: break;
  }
  ZV_JMP_COMPUTED(0x00BC7F, a24(0x00, rd16(ctx, a24(0x00, kJumpWordDp))));
}

namespace {

// $BCF4: the common tail of the side responses. A = the side D; both turn-rate words := the
// larger speed / 4 (limited to $0080-$0240) OR D; the player's becomes amount $0100 while its
// turn is in progress.
// Entry widths M0X1.
ZevazeResult side_tail(CpuContext *ctx, ZvFrame &zv_frame) {
  // [$BCF4] STA $15 (4) = 4
  ZV_BLOCK(0x00BCF4, 4);
  sta_dp(ctx, kTurnSideDp);
  // [$BCF6] LDA $0B20 (5) CMP $0B20,Y (5) BCS (2) = 12
  ZV_CHARGE(12);
  lda(ctx, kSlotSpeed);
  cmp_y(ctx, kSlotSpeed);
  if (!ctx->flag_c) {
    // LDA $0B20,Y (5) = 5
    ZV_CHARGE(5);
    lda_y(ctx, kSlotSpeed);
  } else {
    zv_cycle(ctx);
  }
  // [$BD01] LSR A (2) LSR A (2) = 4
  ZV_BLOCK(0x00BD01, 4);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  // [$BD03] CMP #$0080 (3) BCS (2) = 5
  ZV_BLOCK(0x00BD03, 5);
  op_cmp(ctx, 0x0080);
  if (!ctx->flag_c) {
    // [$BD08] LDA #$0080 (3) BRA (3) = 6
    ZV_BLOCK(0x00BD08, 6);
    op_lda(ctx, 0x0080);
  } else {
    zv_cycle(ctx);
    // [$BD0D] CMP #$0240 (3) BCC (2) = 5
    ZV_BLOCK(0x00BD0D, 5);
    op_cmp(ctx, 0x0240);
    if (ctx->flag_c) {
      // [$BD12] LDA #$0240 (3) = 3
      ZV_BLOCK(0x00BD12, 3);
      op_lda(ctx, 0x0240);
    } else {
      zv_cycle(ctx);
    }
  }
  // [$BD15] ORA $15 (4) STA $0C20 (5) STA $0C20,Y (6) = 15
  ZV_BLOCK(0x00BD15, 15);
  ora_dp(ctx, kTurnSideDp);
  sta(ctx, kTurnRate);
  sta_y(ctx, kTurnRate);
  // [$BD1D] SEP #$20 (3) LDA $0D51 (4) BIT #$40 (2) BEQ (2) = 11
  ZV_BLOCK(0x00BD1D, 11);
  op_sep(ctx, 0x20);
  lda(ctx, kSlotStateFlags);
  op_bit_imm(ctx, 0x40);
  OP_BRANCH(ctx->flag_z, done);
  // [$BD26] LDA $16 (3) INC A (2) STA $0C21 (4) STZ $0C20 (4) = 13
  ZV_BLOCK(0x00BD26, 13);
  lda_dp(ctx, kTurnSideDp + 1);
  op_inc_a(ctx);
  sta(ctx, kTurnRateHigh);
  stz(ctx, kTurnRate);
done:
  // [$BD2F] RTS (6) = 6
  ZV_BLOCK(0x00BD2F, 6);
  ZV_RTS(0x00BD2F);
}

}  // namespace

// ---- $BCA2-$BCE8: the six side responses ----
// Player down, other up, D = 0.
ZevazeResult bank_00_BCA2_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BCA2);
  // [$BCA2] LDX #$00 (2) JSR $BD30 (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x00);
  ZV_JSR(0x00BCA4, 0x00BD30, bank_00_BD30);
  // [$BCA7] TYX (2) JSR $BD3F (6) = 8
  ZV_CHARGE(8);
  op_tyx(ctx);
  ZV_JSR(0x00BCA8, 0x00BD3F, bank_00_BD3F);
  // [$BCAB] LDA #$0000 (3) BRA (3) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0x0000);
  return side_tail(ctx, zv_frame);
}
// Player up, other down, D = $8000.
ZevazeResult bank_00_BCB0_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BCB0);
  // [$BCB0] LDX #$00 (2) JSR $BD3F (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x00);
  ZV_JSR(0x00BCB2, 0x00BD3F, bank_00_BD3F);
  // [$BCB5] TYX (2) JSR $BD30 (6) = 8
  ZV_CHARGE(8);
  op_tyx(ctx);
  ZV_JSR(0x00BCB6, 0x00BD30, bank_00_BD30);
  // [$BCB9] LDA #$8000 (3) BRA (3) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0x8000);
  return side_tail(ctx, zv_frame);
}
// Player down, other up, D = $8000.
ZevazeResult bank_00_BCBE_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BCBE);
  // [$BCBE] LDX #$00 (2) JSR $BD30 (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x00);
  ZV_JSR(0x00BCC0, 0x00BD30, bank_00_BD30);
  // [$BCC3] TYX (2) JSR $BD3F (6) = 8
  ZV_CHARGE(8);
  op_tyx(ctx);
  ZV_JSR(0x00BCC4, 0x00BD3F, bank_00_BD3F);
  // [$BCC7] LDA #$8000 (3) BRA (3) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0x8000);
  return side_tail(ctx, zv_frame);
}
// Player up, other down, D = 0.
ZevazeResult bank_00_BCCC_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BCCC);
  // [$BCCC] LDX #$00 (2) JSR $BD3F (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x00);
  ZV_JSR(0x00BCCE, 0x00BD3F, bank_00_BD3F);
  // [$BCD1] TYX (2) JSR $BD30 (6) = 8
  ZV_CHARGE(8);
  op_tyx(ctx);
  ZV_JSR(0x00BCD2, 0x00BD30, bank_00_BD30);
  // [$BCD5] LDA #$0000 (3) BRA (3) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0x0000);
  return side_tail(ctx, zv_frame);
}
// Both down, D = 0.
ZevazeResult bank_00_BCDA_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BCDA);
  // [$BCDA] LDX #$00 (2) JSR $BD30 (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x00);
  ZV_JSR(0x00BCDC, 0x00BD30, bank_00_BD30);
  // [$BCDF] TYX (2) JSR $BD30 (6) = 8
  ZV_CHARGE(8);
  op_tyx(ctx);
  ZV_JSR(0x00BCE0, 0x00BD30, bank_00_BD30);
  // [$BCE3] LDA #$0000 (3) BRA (3) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0x0000);
  return side_tail(ctx, zv_frame);
}
// Both up, D = $8000 (runs straight into the tail: LDA #$8000 (3), no branch).
ZevazeResult bank_00_BCE8_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BCE8);
  // [$BCE8] LDX #$00 (2) JSR $BD3F (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x00);
  ZV_JSR(0x00BCEA, 0x00BD3F, bank_00_BD3F);
  // [$BCED] TYX (2) JSR $BD3F (6) = 8
  ZV_CHARGE(8);
  op_tyx(ctx);
  ZV_JSR(0x00BCEE, 0x00BD3F, bank_00_BD3F);
  // [$BCF1] LDA #$8000 (3) = 3
  ZV_CHARGE(3);
  op_lda(ctx, 0x8000);
  return side_tail(ctx, zv_frame);
}

// ---- $BD30: direction shift down ----
// $0BE0,X := $0BE0,X - DP $17/$18, wrapped into 0..$BFFF.
ZevazeResult bank_00_BD30_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BD30);
  // [$BD30] LDA $0BE0,X (5) SEC (2) SBC $17 (4) BCS (2) = 13
  ZV_CHARGE(13);
  lda_x(ctx, kSlotDirection);
  op_sec(ctx);
  sbc_dp(ctx, kShiftDp);
  if (!ctx->flag_c) {
    // [$BD38] ADC #$C000 (3) = 3
    ZV_CHARGE(3);
    op_adc(ctx, 0xC000);
  } else {
    zv_cycle(ctx);
  }
  // [$BD3B] STA $0BE0,X (6) RTS (6) = 12
  ZV_BLOCK(0x00BD3B, 12);
  sta_x(ctx, kSlotDirection);
  ZV_RTS(0x00BD3E);
}

// ---- $BD3F: direction shift up ----
// $0BE0,X := $0BE0,X + DP $17/$18, wrapped into 0..$BFFF.
ZevazeResult bank_00_BD3F_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BD3F);
  // [$BD3F] LDA $0BE0,X (5) CLC (2) ADC $17 (4) CMP #$C000 (3) BCC (2) = 16
  ZV_CHARGE(16);
  lda_x(ctx, kSlotDirection);
  op_clc(ctx);
  adc_dp(ctx, kShiftDp);
  op_cmp(ctx, 0xC000);
  if (ctx->flag_c) {
    // [$BD4A] SBC #$C000 (3) = 3
    ZV_CHARGE(3);
    op_sbc(ctx, 0xC000);
  } else {
    zv_cycle(ctx);
  }
  // [$BD4D] STA $0BE0,X (6) RTS (6) = 12
  ZV_BLOCK(0x00BD4D, 12);
  sta_x(ctx, kSlotDirection);
  ZV_RTS(0x00BD50);
}

// ---- $BD51: speed step of a close contact ----
// X := DP $11 (the vehicle lower on the screen), Y := DP $12. Headings a quarter to three
// quarters of a turn apart exchange speed and direction (slow pairs get $0080 each on top);
// otherwise the faster ends on Y, close speeds are pushed apart and Y keeps at least $0400.
ZevazeResult bank_00_BD51_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00BD51);
  // [$BD51] LDX $11 (3) LDY $12 (3) LDA #$0A (2) STA $0D20,X (5) = 13
  ZV_CHARGE(13);
  ldx_dp(ctx, kFirstDp);
  ldy_dp(ctx, kSecondDp);
  op_lda(ctx, 0x0A);
  sta_x(ctx, kSlotTimer);
  // [$BD5A] LDA $0BD1,X (4) SEC (2) SBC $0BD1,Y (4) BCS (2) = 12
  ZV_BLOCK(0x00BD5A, 12);
  lda_x(ctx, kHeadingHigh);
  op_sec(ctx);
  sbc_y(ctx, kHeadingHigh);
  if (!ctx->flag_c) {
    // [$BD63] ADC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_adc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // [$BD65] CMP #$30 (2) BCC (2) = 4
  ZV_BLOCK(0x00BD65, 4);
  op_cmp(ctx, 0x30);
  OP_BRANCH(!ctx->flag_c, behind);
  // [$BD69] CMP #$90 (2) BCS (2) = 4
  ZV_BLOCK(0x00BD69, 4);
  op_cmp(ctx, 0x90);
  OP_BRANCH(ctx->flag_c, behind);
  // [$BD6D] REP #$20 (3) JSR $BDA7 (6) = 9
  ZV_BLOCK(0x00BD6D, 9);
  op_rep(ctx, 0x20);
  ZV_JSR(0x00BD6F, 0x00BDA7, bank_00_BDA7);
  // [$BD72] LDA $0B20,X (5) CLC (2) ADC $0B20,Y (5) CMP #$0200 (3) BCS (2) = 17
  ZV_CHARGE(17);
  lda_x(ctx, kSlotSpeed);
  op_clc(ctx);
  adc_y(ctx, kSlotSpeed);
  op_cmp(ctx, 0x0200);
  OP_BRANCH(ctx->flag_c, done);
  // [$BD7E] JSR $BDC4 (6) = 6
  ZV_BLOCK(0x00BD7E, 6);
  ZV_JSR(0x00BD7E, 0x00BDC4, bank_00_BDC4);
  // [$BD81] BRA (3) = 3
  ZV_CHARGE(3);
  goto done;
behind:
  // [$BD83] REP #$20 (3) LDA $0B20,X (5) SEC (2) SBC $0B20,Y (5) BMI (2) = 17
  ZV_BLOCK(0x00BD83, 17);
  op_rep(ctx, 0x20);
  lda_x(ctx, kSlotSpeed);
  op_sec(ctx);
  sbc_y(ctx, kSlotSpeed);
  if (!ctx->flag_n) {
    // PHA (4) JSR $BDA7 (6) = 10
    ZV_CHARGE(10);
    op_pha(ctx);
    ZV_JSR(0x00BD8F, 0x00BDA7, bank_00_BDA7);
    // [$BD92] PLA (5) BRA (3) = 8
    ZV_CHARGE(8);
    op_pla(ctx);
  } else {
    zv_cycle(ctx);
    // [$BD95] EOR #$FFFF (3) INC A (2) = 5
    ZV_BLOCK(0x00BD95, 5);
    op_eor(ctx, 0xFFFF);
    op_inc_a(ctx);
  }
  // [$BD99] CMP #$0100 (3) BCS (2) = 5
  ZV_BLOCK(0x00BD99, 5);
  op_cmp(ctx, 0x0100);
  if (!ctx->flag_c) {
    // [$BD9E] JSR $BDD9 (6) = 6
    ZV_BLOCK(0x00BD9E, 6);
    ZV_JSR(0x00BD9E, 0x00BDD9, bank_00_BDD9);
  } else {
    zv_cycle(ctx);
  }
  // [$BDA1] JSR $BDF3 (6) = 6
  ZV_BLOCK(0x00BDA1, 6);
  ZV_JSR(0x00BDA1, 0x00BDF3, bank_00_BDF3);
done:
  // [$BDA4] SEP #$20 (3) RTS (6) = 9
  ZV_BLOCK(0x00BDA4, 9);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00BDA6);
}

// ---- $BDA7: exchange ----
// Swaps the speed words, then the direction words, of slots X and Y through the stack.
ZevazeResult bank_00_BDA7_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BDA7);
  // [$BDA7] LDA $0B20,X (5) PHA (4) LDA $0B20,Y (5) STA $0B20,X (6) PLA (5) STA $0B20,Y (6)
  //         LDA $0BE0,X (5) PHA (4) LDA $0BE0,Y (5) STA $0BE0,X (6) PLA (5) STA $0BE0,Y (6)
  //         RTS (6) = 68
  ZV_CHARGE(68);
  const uint16_t cells[2] = {kSlotSpeed, kSlotDirection};
  for (uint16_t cell : cells) {
    lda_x(ctx, cell);
    op_pha(ctx);
    lda_y(ctx, cell);
    sta_x(ctx, cell);
    op_pla(ctx);
    sta_y(ctx, cell);
  }
  ZV_RTS(0x00BDC3);
}

// ---- $BDC4: both faster ----
// $0080 more speed for slots X and Y.
ZevazeResult bank_00_BDC4_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BDC4);
  // [$BDC4] LDA $0B20,X (5) CLC (2) ADC #$0080 (3) STA $0B20,X (6) LDA $0B20,Y (5) CLC (2)
  //         ADC #$0080 (3) STA $0B20,Y (6) RTS (6) = 38
  ZV_CHARGE(38);
  lda_x(ctx, kSlotSpeed);
  op_clc(ctx);
  op_adc(ctx, 0x0080);
  sta_x(ctx, kSlotSpeed);
  lda_y(ctx, kSlotSpeed);
  op_clc(ctx);
  op_adc(ctx, 0x0080);
  sta_y(ctx, kSlotSpeed);
  ZV_RTS(0x00BDD8);
}

// ---- $BDD9: push apart ----
// Slot X $0080 slower (stopping at 0), slot Y $0080 faster.
ZevazeResult bank_00_BDD9_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BDD9);
  // [$BDD9] LDA $0B20,X (5) SEC (2) SBC #$0080 (3) BCS (2) = 12
  ZV_CHARGE(12);
  lda_x(ctx, kSlotSpeed);
  op_sec(ctx);
  op_sbc(ctx, 0x0080);
  if (!ctx->flag_c) {
    // LDA #$0000 (3) = 3
    ZV_CHARGE(3);
    op_lda(ctx, 0x0000);
  } else {
    zv_cycle(ctx);
  }
  // est. [$BDE2] STA $0B20,X (6) LDA $0B20,Y (5) CLC (2) ADC #$0080 (3) STA $0B20,Y (6) RTS (6)
  //         = 28
  ZV_BLOCK_WATCH(28);
  sta_x(ctx, kSlotSpeed);
  lda_y(ctx, kSlotSpeed);
  op_clc(ctx);
  op_adc(ctx, 0x0080);
  sta_y(ctx, kSlotSpeed);
  ZV_RTS(0x00BDF2);
}

// ---- $BDF3: least speed ----
// Slot Y leaves with at least speed $0400.
ZevazeResult bank_00_BDF3_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BDF3);
  // [$BDF3] LDA $0B20,Y (5) CMP #$0400 (3) BCS (2) = 10
  ZV_CHARGE(10);
  lda_y(ctx, kSlotSpeed);
  op_cmp(ctx, 0x0400);
  if (!ctx->flag_c) {
    // [$BDFB] LDA #$0400 (3) STA $0B20,Y (6) = 9
    ZV_BLOCK(0x00BDFB, 9);
    op_lda(ctx, 0x0400);
    sta_y(ctx, kSlotSpeed);
  } else {
    zv_cycle(ctx);
  }
  // [$BE01] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00BE01);
}

// ---- $BE02: spin impulse ----
// Both turn-rate words from the per-vehicle spin tables, the side bits of the case ORed into
// their high bytes, and both vehicles marked as turning. X preserved.
ZevazeResult bank_00_BE02_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00BE02);
  // The sequence is fitted to end right before the side-bit table at $BE3D: the player's
  // cells take their bits by TSB.
  // [$BE02] PHX (3) LDX $D1 (3) LDA $FAE6,X (4) STA $0C21,Y (5) LDA $FAE5,X (4)
  //         STA $0C20,Y (5) LDA $0D51,Y (4) ORA #$40 (2) STA $0D51,Y (5) LDA $FADE,X (4)
  //         STA $0C21 (4) LDA $FADD,X (4) STA $0C20 (4) LDA #$40 (2) TSB $0D51 (6)
  //         LDX $13 (3) LDA $BE3D,X (4) TSB $0C21 (6) LDA $BE3E,X (4) ORA $0C21,Y (4)
  //         STA $0C21,Y (5) PLX (4) RTS (6) = 95 (estimate)
  ZV_CHARGE(95);
  op_phx(ctx);
  ldx_dp(ctx, kVehicleChoice2Dp);
  lda_x(ctx, kOtherSpinTable + 1);
  sta_y(ctx, kTurnRateHigh);
  lda_x(ctx, kOtherSpinTable);
  sta_y(ctx, kTurnRate);
  lda_y(ctx, kSlotStateFlags);
  op_ora(ctx, 0x40);
  sta_y(ctx, kSlotStateFlags);
  lda_x(ctx, kPlayerSpinTable + 1);
  sta(ctx, kTurnRateHigh);
  lda_x(ctx, kPlayerSpinTable);
  sta(ctx, kTurnRate);
  op_lda(ctx, 0x40);
  wrm(ctx, ea_abs(ctx, kSlotStateFlags), op_tsb(ctx, rdm(ctx, ea_abs(ctx, kSlotStateFlags))));
  ldx_dp(ctx, kCaseDp);
  lda_x(ctx, kSpinSideTable);
  wrm(ctx, ea_abs(ctx, kTurnRateHigh), op_tsb(ctx, rdm(ctx, ea_abs(ctx, kTurnRateHigh))));
  lda_x(ctx, kSpinSideTable + 1);
  ora_y(ctx, kTurnRateHigh);
  sta_y(ctx, kTurnRateHigh);
  op_plx(ctx);
  ZV_RTS(0x00BE3C);
}
