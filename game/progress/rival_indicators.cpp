// The two race indicators of OAM entries 52-55 ($00:E9B0): the place marker over the nearest
// rival ahead that holds place 1-3 and is drawn large, and the rear indicator that follows,
// smoothed ($00:EA56), the lateral position of the rival right behind the player while it is
// out of view and near.
//
// Cycle charges: the instruction sequences are worked out from the step addresses (every
// label falls on its instruction boundary); the gate's two loads are taken as absolute loads,
// which is what its addresses allow. The sums are the base cycles with their width extras.
// Listings marked est. hold a call or block head at an address the steps do not give: it
// only watches the deadline (no yield there), and the listing is worked out, not known.
#include "game/cells.h"
#include "game/progress/progress_ops.h"
#include "game/routines.h"

using namespace progress;

namespace {

enum {
  kServiceCounterDp = 0xF3, kPlaceCounterDp = 0x38, kScratch0Dp = 0x00, kStepDp = 0x02,
  kOamHigh = 0x040D, kMarkerLeft = 0x02D0, kMarkerRight = 0x02D4, kRearRight = 0x02D8,
  kRearLeft = 0x02DC, kSlotSizeClass = 0x0C31, kSlotScreenX = 0x0C50, kSlotDrawY = 0x0C80,
  kRearSlot = 0x10D1, kRearFraction = 0x10D2, kRearPixel = 0x10D3,
  kMarkerYOffsets = 0xEB47, kPlaceTiles = 0xEB4E, kBlinkMasks = 0xEB49, kRateThresholds = 0xEA71,
};

// The smoothing step of both widths: DP $02 := e x 8, doubled once per threshold word (or
// byte) at $EA75, $EA73 that the distance stays below; Y = A = the distance class.
// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult rear_smoothing_step(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00EA56, 0));
  // [$EA56] ASL A x3 (6) STA $02 (3) PHX (3) LDA $11A0,X (4) LDX #$04 (2) = 18
  ZV_CHARGE(ctx->flag_m ? 18 : 20);  // a 16-bit accumulator adds one per operand access
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  sta_dp(ctx, kStepDp);
  op_phx(ctx);
  lda_x(ctx, kSlotViewDistance);
  op_ldx(ctx, 0x04);
  for (;;) {
    // [$EA61] CMP $EA71,X (4) BCS (2) = 6
    ZV_BLOCK(0x00EA61, ctx->flag_m ? 6 : 7);
    cmp_x(ctx, kRateThresholds);
    if (ctx->flag_c) {
      zv_cycle(ctx);
      break;
    }
    // [$EA66] ASL $02 (5) DEX (2) DEX (2) BNE (2) = 11
    ZV_CHARGE(ctx->flag_m ? 11 : 13);
    zv_dp_cycle(ctx);
    dpmw(ctx, kStepDp, op_asl(ctx, dpm(ctx, kStepDp)));
    op_dex(ctx);
    op_dex(ctx);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // [$EA6C] TXA (2) LSR A (2) TAY (2) PLX (4) RTS (6) = 16
  ZV_BLOCK(0x00EA6C, 16);
  op_txa(ctx);
  op_lsr_a(ctx);
  op_tay(ctx);
  op_plx(ctx);
  ZV_RTS(0x00EA70);
}

}  // namespace

// ---- $E9B0: place marker and rear indicator ----
// Nothing while the service sequence runs or race_status has any bit set. Entries 52/53: the
// marker over the first rival ahead (place 1-3) drawn at size class 5-7, else hidden; entries
// 54/55: the rear indicator on row $C2 while the rival behind qualifies, else hidden.
ZevazeResult bank_00_E9B0_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00E9B0);
  // [$E9B0] SEP #$30 (3) LDA $00F3 (4) BNE (2) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x30);
  lda(ctx, kServiceCounterDp);
  OP_BRANCH(!ctx->flag_z, gate_closed);
  // [$E9B7] LDA $00C3 (4) BNE (2) = 6
  ZV_CHARGE(6);
  lda(ctx, kRaceStatusDp);
  OP_BRANCH(!ctx->flag_z, gate_closed);
  // [$E9BC] LDA $0DC8 (4) STA $38 (3) LDY $105E (4) = 11
  ZV_CHARGE(11);
  lda(ctx, kPlayerStartPlace);
  sta_dp(ctx, kPlaceCounterDp);
  ldy(ctx, kPlayerListOffset);
  for (;;) {
    // [$E9C4] DEY (2) DEY (2) BMI (2) = 6
    ZV_BLOCK(0x00E9C4, 6);
    op_dey(ctx);
    op_dey(ctx);
    OP_BRANCH(ctx->flag_n, marker_hide);
    // [$E9C8] DEC $38 (5) LDA $38 (3) CMP #$04 (2) BCS (2) = 12
    ZV_CHARGE(12);
    zv_dp_cycle(ctx);
    zv_dp_cycle(ctx);
    op_dec_dp(ctx, kPlaceCounterDp);
    op_lda(ctx, dp8(ctx, kPlaceCounterDp));
    op_cmp(ctx, 0x04);
    if (ctx->flag_c) {
      zv_cycle(ctx);
      continue;
    }
    // [$E9D0] LDA $1150,Y (4) TAX (2) LDA $0B00,X (4) BIT #$08 (2) BEQ (2) = 14
    ZV_CHARGE(14);
    lda_y(ctx, kRaceOrderList);
    op_tax(ctx);
    lda_x(ctx, kSlotStatus);
    op_bit_imm(ctx, 0x08);
    if (ctx->flag_z) {
      zv_cycle(ctx);
      continue;
    }
    // [$E9DB] BIT #$04 (2) BNE (2) = 4
    ZV_CHARGE(4);
    op_bit_imm(ctx, 0x04);
    if (!ctx->flag_z) {
      zv_cycle(ctx);
      continue;
    }
    // [$E9DF] LDA $0C31,X (4) CMP #$08 (2) BCS (2) = 8
    ZV_CHARGE(8);
    lda_x(ctx, kSlotSizeClass);
    op_cmp(ctx, 0x08);
    if (ctx->flag_c) {
      zv_cycle(ctx);
      continue;
    }
    // [$E9E6] CMP #$05 (2) BCC (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, 0x05);
    if (!ctx->flag_c) {
      zv_cycle(ctx);
      continue;
    }
    // [$E9EA] JMP $EAF3 (3) = 3
    ZV_CHARGE(3);
    goto marker_draw;
  }

marker_hide:
  // [$E9ED] LDA $040D (4) ORA #$0F (2) AND #$F5 (2) STA $040D (4) LDA #$80 (2) STA $02D0 (4)
  //         STA $02D4 (4) = 22
  ZV_BLOCK(0x00E9ED, 22);
  lda(ctx, kOamHigh);
  op_ora(ctx, 0x0F);
  op_and(ctx, 0xF5);
  sta(ctx, kOamHigh);
  op_lda(ctx, 0x80);
  sta(ctx, kMarkerLeft);
  sta(ctx, kMarkerRight);

rear:
  // [$E9FF] LDY $105E (4) INY (2) INY (2) LDA $1150,Y (4) TAX (2) CPX $1062 (4) BEQ (2) = 20
  ZV_BLOCK(0x00E9FF, 20);
  ldy(ctx, kPlayerListOffset);
  op_iny(ctx);
  op_iny(ctx);
  lda_y(ctx, kRaceOrderList);
  op_tax(ctx);
  cpx(ctx, kPlacedSlot);
  OP_BRANCH(ctx->flag_z, rear_hide);
  // [$EA0D] LDA $0B00,X (4) BPL (2) = 6
  ZV_CHARGE(6);
  lda_x(ctx, kSlotStatus);
  OP_BRANCH(!ctx->flag_n, rear_hide);
  // [$EA12] BIT #$08 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, rear_hide);
  // [$EA16] LDA $0B01,X (4) BIT #$02 (2) BNE (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotStatus + 1);
  op_bit_imm(ctx, 0x02);
  OP_BRANCH(!ctx->flag_z, rear_hide);
  // [$EA1D] REP #$20 (3) LDA $11A0,X (5) CMP $1076 (5) BCS (2) = 15
  ZV_CHARGE(15);
  op_rep(ctx, 0x20);
  lda_x(ctx, kSlotViewDistance);
  cmp(ctx, kDistanceThresholds);
  OP_BRANCH(ctx->flag_c, rear_hide);
  // [$EA27] LDA $1170,X (5) ASL A (2) ASL A (2) CLC (2) ADC #$0080 (3) BMI (2) = 16
  ZV_CHARGE(16);
  lda_x(ctx, kSlotLateral);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_clc(ctx);
  op_adc(ctx, 0x0080);
  if (ctx->flag_n) {
    zv_cycle(ctx);
    // [$EA3C] LDA #$0010 (3) BRA (3) = 6
    ZV_BLOCK(0x00EA3C, 6);
    op_lda(ctx, 0x0010);
  } else {
    // [$EA32] CMP #$0100 (3) BCC (2) = 5
    ZV_CHARGE(5);
    op_cmp(ctx, 0x0100);
    if (!ctx->flag_c) {
      zv_cycle(ctx);
    } else {
      // [$EA37] LDA #$00F0 (3) BRA (3) = 6
      ZV_CHARGE(6);
      op_lda(ctx, 0x00F0);
    }
  }
  // [$EA77] XBA (3) AND #$FF00 (3) STA $00 (4) SEC (2) SBC $10D2 (5) XBA (3) BCS (2) = 22
  ZV_BLOCK(0x00EA77, 22);
  op_xba(ctx);
  op_and(ctx, 0xFF00);
  sta_dp(ctx, kScratch0Dp);
  op_sec(ctx);
  op_sbc(ctx, rd16(ctx, ea_abs(ctx, kRearFraction)));
  op_xba(ctx);
  if (ctx->flag_c) {
    zv_cycle(ctx);
    // [$EA89] AND #$00FF (3) = 3
    ZV_BLOCK(0x00EA89, 3);
    op_and(ctx, 0x00FF);
  } else {
    // [$EA84] ORA #$FF00 (3) BRA (3) = 6
    ZV_CHARGE(6);
    op_ora(ctx, 0xFF00);
  }
  // [$EA8C] JSR $EA56 (6) = 6
  ZV_BLOCK(0x00EA8C, 6);
  ZV_JSR(0x00EA8C, 0x00EA56, bank_00_EA56);
  // [$EA8F] CPX $10D1 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  cpx(ctx, kRearSlot);
  if (ctx->flag_z) {
    zv_cycle(ctx);
    // [$EA98] CLC (2) LDA $10D2 (5) ADC $02 (4) = 11
    ZV_BLOCK(0x00EA98, 11);
    op_clc(ctx);
    lda(ctx, kRearFraction);
    zv_dp_cycle(ctx);
    op_adc(ctx, dpm(ctx, kStepDp));
  } else {
    // [$EA94] LDA $00 (4) BRA (3) = 7
    ZV_CHARGE(7);
    lda_dp(ctx, kScratch0Dp);
  }
  // [$EA9E] STA $10D2 (5) STX $10D1 (4) SEP #$30 (3) LDA $EB49,Y (4) BIT $51 (3) BNE (2) = 21
  ZV_BLOCK(0x00EA9E, 21);
  sta(ctx, kRearFraction);
  stx(ctx, kRearSlot);
  op_sep(ctx, 0x30);
  lda_y(ctx, kBlinkMasks);
  zv_dp_cycle(ctx);
  op_bit(ctx, dp8(ctx, kFrameCounterDp));
  if (!ctx->flag_z) {
    zv_cycle(ctx);
    // [$EAB1] LDA #$37 (2) = 2
    ZV_BLOCK(0x00EAB1, 2);
    op_lda(ctx, 0x37);
  } else {
    // [$EAAD] LDA #$31 (2) BRA (3) = 5
    ZV_CHARGE(5);
    op_lda(ctx, 0x31);
  }
  // [$EAB3] STA $02DB (4) STA $02DF (4) LDA $10D3 (4) CMP #$F0 (2) BCC (2) = 16
  ZV_BLOCK(0x00EAB3, 16);
  sta(ctx, kRearRight + 3);
  sta(ctx, kRearLeft + 3);
  lda(ctx, kRearPixel);
  op_cmp(ctx, 0xF0);
  if (!ctx->flag_c) {
    zv_cycle(ctx);
    // est. [$EAC4] CMP #$10 (2) BCS (2) = 4
    ZV_BLOCK_WATCH(4);
    op_cmp(ctx, 0x10);
    OP_BRANCH(ctx->flag_c, rear_draw);
    // [$EAC8] LDA #$10 (2) = 2
    ZV_CHARGE(2);
    op_lda(ctx, 0x10);
  } else {
    // [$EAC0] LDA #$F0 (2) BRA (3) = 5
    ZV_CHARGE(5);
    op_lda(ctx, 0xF0);
  }
  // est. [$EACA] STA $10D3 (4) = 4
  ZV_BLOCK_WATCH(4);
  sta(ctx, kRearPixel);
rear_draw:
  // [$EACD] STA $02D8 (4) SEC (2) SBC #$10 (2) STA $02DC (4) LDA #$C2 (2) STA $02D9 (4)
  //         STA $02DD (4) LDA #$CC (2) STA $02DA (4) LDA #$CA (2) STA $02DE (4) LDA $040D (4)
  //         AND #$0F (2) ORA #$A0 (2) STA $040D (4) RTS (6) = 52
  ZV_BLOCK(0x00EACD, 52);
  sta(ctx, kRearRight);
  op_sec(ctx);
  op_sbc(ctx, 0x10);
  sta(ctx, kRearLeft);
  op_lda(ctx, 0xC2);
  sta(ctx, kRearRight + 1);
  sta(ctx, kRearLeft + 1);
  op_lda(ctx, 0xCC);
  sta(ctx, kRearRight + 2);
  op_lda(ctx, 0xCA);
  sta(ctx, kRearLeft + 2);
  lda(ctx, kOamHigh);
  op_and(ctx, 0x0F);
  op_ora(ctx, 0xA0);
  sta(ctx, kOamHigh);
  ZV_RTS(0x00EAF2);

rear_hide:
  // [$EA41] SEP #$20 (3) LDA $040D (4) AND #$0F (2) ORA #$50 (2) STA $040D (4) LDA #$80 (2)
  //         STA $02D8 (4) STA $02DC (4) RTS (6) = 31
  ZV_BLOCK(0x00EA41, 31);
  op_sep(ctx, 0x20);
  lda(ctx, kOamHigh);
  op_and(ctx, 0x0F);
  op_ora(ctx, 0x50);
  sta(ctx, kOamHigh);
  op_lda(ctx, 0x80);
  sta(ctx, kRearRight);
  sta(ctx, kRearLeft);
  ZV_RTS(0x00EA55);

marker_draw:
  // [$EAF3] TAY (2) REP #$20 (3) STZ $00 (4) LDA $0C50,X (5) STA $02D0 (5) CMP #$0100 (3)
  //         BCC (2) = 24
  ZV_BLOCK(0x00EAF3, 24);
  op_tay(ctx);
  op_rep(ctx, 0x20);
  stz_dp(ctx, kScratch0Dp);
  lda_x(ctx, kSlotScreenX);
  sta(ctx, kMarkerLeft);
  op_cmp(ctx, 0x0100);
  if (ctx->flag_c) {
    // [$EB03] ROL $00 (7) = 7
    ZV_CHARGE(7);
    zv_dp_cycle(ctx);
    dpmw(ctx, kScratch0Dp, op_rol(ctx, dpm(ctx, kScratch0Dp)));
  } else {
    zv_cycle(ctx);
  }
  // [$EB05] CLC (2) ADC #$0008 (3) STA $02D4 (5) CMP #$0100 (3) BCC (2) = 15
  ZV_BLOCK(0x00EB05, 15);
  op_clc(ctx);
  op_adc(ctx, 0x0008);
  sta(ctx, kMarkerRight);
  op_cmp(ctx, 0x0100);
  if (ctx->flag_c) {
    // [$EB11] LDA $00 (4) ORA #$0004 (3) STA $00 (4) = 11
    ZV_CHARGE(11);
    lda_dp(ctx, kScratch0Dp);
    op_ora(ctx, 0x0004);
    sta_dp(ctx, kScratch0Dp);
  } else {
    zv_cycle(ctx);
  }
  // [$EB18] SEP #$20 (3) CLC (2) LDA $EB47,Y (4) ADC $0C80,X (4) STA $02D1 (4) STA $02D5 (4)
  //         LDA #$CE (2) STA $02D2 (4) LDY $38 (3) LDA $EB4E,Y (4) STA $02D6 (4) LDA #$31 (2)
  //         STA $02D3 (4) STA $02D7 (4) LDA $040D (4) AND #$F0 (2) ORA $00 (3) STA $040D (4)
  //         JMP $E9FF (3) = 64
  ZV_BLOCK(0x00EB18, 64);
  op_sep(ctx, 0x20);
  op_clc(ctx);
  lda_y(ctx, kMarkerYOffsets);
  zv_index_cycle(ctx, kSlotDrawY, ctx->x);
  op_adc(ctx, rd8(ctx, ea_absx(ctx, kSlotDrawY)));
  sta(ctx, kMarkerLeft + 1);
  sta(ctx, kMarkerRight + 1);
  op_lda(ctx, 0xCE);
  sta(ctx, kMarkerLeft + 2);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kPlaceCounterDp));
  lda_y(ctx, kPlaceTiles);
  sta(ctx, kMarkerRight + 2);
  op_lda(ctx, 0x31);
  sta(ctx, kMarkerLeft + 3);
  sta(ctx, kMarkerRight + 3);
  lda(ctx, kOamHigh);
  op_and(ctx, 0xF0);
  zv_dp_cycle(ctx);
  op_ora(ctx, dp8(ctx, kScratch0Dp));
  sta(ctx, kOamHigh);
  goto rear;

gate_closed:
  // est. [$E9AF] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00E9AF);
}

// ---- $EA56: rear indicator smoothing step ----
// DP $02 := the horizontal error x 8, x 16 or x 32 (e / 32, e / 16 or e / 8 pixels in 8.8) by
// the rival's distance class; Y = A = that class. The 16-bit form is the one the indicator
// uses; the 8-bit form runs the same steps on bytes.
ZevazeResult bank_00_EA56_M0X1(CpuContext *ctx) { return rear_smoothing_step(ctx, __func__); }
ZevazeResult bank_00_EA56_M1X1(CpuContext *ctx) { return rear_smoothing_step(ctx, __func__); }
