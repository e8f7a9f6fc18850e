// The displays of the vehicle-loss sequence: the 12-frame vehicle display (slot 5's vehicle
// at screen X $80, Y and kind by step), the picture animation (one multi-sprite picture per
// step from OAM entry 48 on, with the high-table bits of entries 48-127 and a ROM step timer)
// with its part-list and pair writers and the screen-Y clip, and the particles (60 moving,
// 64 drawn in entries 56-119) with the four sprites of entries 116-119.
//
// Picture bounds: the high-table step of the picture animation covers only $040C-$041F and a
// picture's entries only 48-127. Pictures outside 4-75 entries (which the game's own pictures
// never are) stop there: format A after 63 pieces, format B when the next pair would pass
// entry 127, and with fewer than 4 entries no $AA byte is written.
//
// D = 0 and DB = $00 by the callers' contract. The instruction sequences are worked out from
// the routines' steps: block heads past the entries check the watchdog only and the charges
// are estimates in line with those sequences; call and return sites lie in code order within
// $ED36-$F032, clear of the tables between the routines.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/sprite_pass_ops.h"

using namespace sprite_ops;

namespace {

enum {
  kLossStep = 0x10DE, kLossStepFrames = 0x10DF, kLossDisplayState = 0x107E,
  kLossPictureOffset = 0x107F, kPlayerScreenY = 0x0C80, kSlot5ScreenX = 0x0C5A,
  kSlot5ScreenY = 0x0C6A,
};
// ROM tables (bank $00).
enum {
  kDisplayY = 0xED4C, kDisplayKind = 0xED59, kPieceOffsetX = 0xEE5F, kPieceOffsetY = 0xEE6B,
  kLastGroupHigh = 0xEEDE, kStepPicture = 0xEEE2, kStepLength = 0xEEF6, kPictureBaseY = 0xEF0A,
  kPictureData = 0xEF14, kPartLists = 0xFED9, kPairRecords = 0xFEC1, kPhaseX116 = 0xF033,
  kPhaseX117 = 0xF037, kPhaseY116 = 0xF03B, kPhaseY117 = 0xF03F,
};
enum {
  kPieceDp = 0x00, kPiece2Dp = 0x02, kPictureDp = 0x18, kCentreXDp = 0x1A, kCentreYDp = 0x1C,
  kPairOffsetDp = 0x28, kGroupsLeftDp = 0x2A, kPartsLeftDp = 0x2B, kPartXDp = 0x2C,
  kGroupXDp = 0x2D, kGroupYDp = 0x2E, kNewYDp = 0x00,
};
enum { kPictureEntries = 0x02C0, kPictureHigh = 0x040C, kPictureHighBytes = 0x14 };
// Largest pair offset a format-B part may start at: its eight bytes end at $03FF (entry 127).
enum { kLastPairOffset = 0x0138, kMaxPiecesA = 63 };
enum {
  kParticleX = 0x1500, kParticleY = 0x1600, kParticleRestartY = 0x1700, kParticleRestartX = 0x1800,
  kParticleSway = 0x1900, kParticleRise = 0x1A00, kParticleEntries = 0x02E0,
};

}  // namespace

// ---- $ED36: one frame of the vehicle display ----
// Slot 5's vehicle at X $80, Y ROM $ED4C[loss_step], kind ROM $ED59[loss_step / 2], step 0.
ZevazeResult bank_00_ED36_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00ED36);
  // est. LDX $10DE (4) LDY $ED4C,X (4) TXA (2) LSR (2) TAX (2) LDA $ED59,X (4) XBA (3)
  // est. LDA #$00 (2) LDX #$80 (2) JSR $ECC5 (6) = 31
  ZV_CHARGE(31);
  op_ldx(ctx, abs8(ctx, kLossStep));
  zv_index_cycle(ctx, kDisplayY, ctx->x);
  op_ldy(ctx, rd8(ctx, ea_absx(ctx, kDisplayY)));
  op_txa(ctx);
  op_lsr_a(ctx);
  op_tax(ctx);
  lda_x(ctx, kDisplayKind);
  op_xba(ctx);
  op_lda(ctx, 0x00);
  op_ldx(ctx, 0x80);
  ZV_JSR_WATCH(0x00ED5D, 0x00ECC5, bank_00_ECC5);
  // est. RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00ED60);
}

// ---- $ED61: one frame of the picture animation ----
// A = loss_sequence_counter. $2E hides everything; a step whose picture number has bit 7 set
// hides entries 48-127 and sets $0405-$0407; otherwise the step's picture is drawn from entry
// 48 at centre X $80, Y = base + $0C80 + loss_picture_offset. Then the step timer.
ZevazeResult bank_00_ED61_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00ED61);
  // est. CMP #$2E (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x2E);
  if (ctx->flag_z) {
    // est. LDX #$00 (2) BRA (3) = 5
    ZV_CHARGE(5);
    op_ldx(ctx, 0x00);
    goto Lhide;
  }
  zv_cycle(ctx);
  // LDX $10DE (4) LDA $EEE2,X (4) BPL (2) = 10
  ZV_BLOCK_WATCH(10);
  op_ldx(ctx, abs8(ctx, kLossStep));
  lda_x(ctx, kStepPicture);
  OP_BRANCH(!ctx->flag_n, Lpicture);
  // LDA $0405 (4) ORA #$0F (2) STA $0405 (4) LDA #$FF (2) STA $0406 (4) STA $0407 (4)
  // LDX #$00 (2) BRA (3) = 25
  ZV_CHARGE(25);
  lda(ctx, kOamHighTable + 5);
  op_ora(ctx, 0x0F);
  sta(ctx, kOamHighTable + 5);
  op_lda(ctx, 0xFF);
  sta(ctx, kOamHighTable + 6);
  sta(ctx, kOamHighTable + 7);
  op_ldx(ctx, 0x00);
  goto Lhide;
Lpicture:
  // TAX (2) LDA $EF0A,X (4) CLC (2) ADC $0C80 (4) ADC $107F (4) STA $1C (3) LDA #$80 (2)
  // STA $1A (3) TXA (2) ASL (2) TAX (2) LDA $EF14,X (4) STA $18 (3) LDA $EF15,X (4)
  // STA $19 (3) LDA ($18) (5) CMP #$FF (2) BEQ (2) = 53
  ZV_BLOCK_WATCH(53);
  op_tax(ctx);
  lda_x(ctx, kPictureBaseY);
  op_clc(ctx);
  op_adc(ctx, m_abs(ctx, kPlayerScreenY));
  op_adc(ctx, m_abs(ctx, kLossPictureOffset));
  sta_dp(ctx, kCentreYDp);
  op_lda(ctx, 0x80);
  sta_dp(ctx, kCentreXDp);
  op_txa(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  lda_x(ctx, kPictureData);
  sta_dp(ctx, kPictureDp);
  lda_x(ctx, kPictureData + 1);
  sta_dp(ctx, kPictureDp + 1);
  zv_dp_cycle(ctx);
  op_lda(ctx, rd8(ctx, ea_dp_ind(ctx, kPictureDp)));
  op_cmp(ctx, 0xFF);
  OP_BRANCH(ctx->flag_z, Lformat_b);
  // Format A.
  // LDX #$00 (2) LDY #$00 (2) = 4
  ZV_CHARGE(4);
  op_ldx(ctx, 0x00);
  op_ldy(ctx, 0x00);
  for (;;) {
    // LDA ($18),Y (5) CMP #$FF (2) BEQ (2) = 9
    ZV_BLOCK_WATCH(9);
    zv_dp_cycle(ctx);
    zv_index_cycle(ctx, dp16(ctx, kPictureDp), ctx->y);
    op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kPictureDp)));
    op_cmp(ctx, 0xFF);
    if (ctx->flag_z || ctx->x >= 4 * kMaxPiecesA) break;
    // STA $00 (3) INY (2) LDA ($18),Y (5) STA $02 (3) INY (2) PHY (3) LDA $00 (3) LSR (2)
    // LSR (2) LSR (2) LSR (2) TAY (2) LDA $EE5F,Y (4) CLC (2) ADC #$80 (2) STA $02C0,X (5)
    // LDA $00 (3) AND #$0F (2) TAY (2) LDA $EE6B,Y (4) CLC (2) ADC $1C (3) JSR $EED2 (6)
    // = 66
    ZV_CHARGE(66);
    sta_dp(ctx, kPieceDp);
    op_iny(ctx);
    zv_dp_cycle(ctx);
    zv_index_cycle(ctx, dp16(ctx, kPictureDp), ctx->y);
    op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kPictureDp)));
    sta_dp(ctx, kPiece2Dp);
    op_iny(ctx);
    op_phy(ctx);
    lda_dp(ctx, kPieceDp);
    for (int i = 0; i < 4; i++) op_lsr_a(ctx);
    op_tay(ctx);
    lda_y(ctx, kPieceOffsetX);
    op_clc(ctx);
    op_adc(ctx, 0x80);
    sta_x(ctx, kPictureEntries);
    lda_dp(ctx, kPieceDp);
    op_and(ctx, 0x0F);
    op_tay(ctx);
    lda_y(ctx, kPieceOffsetY);
    op_clc(ctx);
    op_adc(ctx, m_dp(ctx, kCentreYDp));
    ZV_JSR_WATCH(0x00EDC8, 0x00EED2, bank_00_EED2);
    // STA $02C1,X (5) PLY (4) LDA $02 (3) AND #$3F (2) STA $02C2,X (5) LDA $02 (3)
    // AND #$C0 (2) ORA #$37 (2) STA $02C3,X (5) INX (2) INX (2) INX (2) INX (2) BRA (3) = 42
    ZV_CHARGE(42);
    sta_x(ctx, kPictureEntries + 1);
    op_ply(ctx);
    lda_dp(ctx, kPiece2Dp);
    op_and(ctx, 0x3F);
    sta_x(ctx, kPictureEntries + 2);
    lda_dp(ctx, kPiece2Dp);
    op_and(ctx, 0xC0);
    op_ora(ctx, 0x37);
    sta_x(ctx, kPictureEntries + 3);
    for (int i = 0; i < 4; i++) op_inx(ctx);
  }
  // TXA (2) LSR (2) LSR (2) BRA (3) = 9: n entries
  ZV_CHARGE(9);
  op_txa(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  goto Lhigh;
Lformat_b:
  // STZ $28 (3) STZ $29 (3) LDY #$01 (2) LDA ($18),Y (5) STA $2A (3) INY (2) = 18
  ZV_BLOCK_WATCH(18);
  stz_dp(ctx, kPairOffsetDp);
  stz_dp(ctx, kPairOffsetDp + 1);
  op_ldy(ctx, 0x01);
  zv_dp_cycle(ctx);
  zv_index_cycle(ctx, dp16(ctx, kPictureDp), ctx->y);
  op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kPictureDp)));
  sta_dp(ctx, kGroupsLeftDp);
  op_iny(ctx);
  for (;;) {
    // LDA ($18),Y (5) TAX (2) INY (2) LDA ($18),Y (5) STA $2D (3) INY (2) LDA ($18),Y (5)
    // STA $2E (3) INY (2) JSR $EE78 (6) = 35
    ZV_BLOCK_WATCH(35);
    zv_dp_cycle(ctx);
    zv_index_cycle(ctx, dp16(ctx, kPictureDp), ctx->y);
    op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kPictureDp)));
    op_tax(ctx);
    op_iny(ctx);
    zv_dp_cycle(ctx);
    zv_index_cycle(ctx, dp16(ctx, kPictureDp), ctx->y);
    op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kPictureDp)));
    sta_dp(ctx, kGroupXDp);
    op_iny(ctx);
    zv_dp_cycle(ctx);
    zv_index_cycle(ctx, dp16(ctx, kPictureDp), ctx->y);
    op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kPictureDp)));
    sta_dp(ctx, kGroupYDp);
    op_iny(ctx);
    ZV_JSR_WATCH(0x00EDFE, 0x00EE78, bank_00_EE78);
    // DEC $2A (5) BNE (2) = 7
    ZV_CHARGE(7);
    zv_dp_cycle(ctx);
    op_dec_dp(ctx, kGroupsLeftDp);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // REP #$20 (3) LDA $28 (4) LSR (2) LSR (2) SEP #$20 (3) = 14: n entries
  ZV_CHARGE(14);
  op_rep(ctx, 0x20);
  lda_dp(ctx, kPairOffsetDp);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_sep(ctx, 0x20);
Lhigh:
  // LDX #$00 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_ldx(ctx, 0x00);
  for (;;) {
    // CMP #$04 (2) BCC (2) = 4
    ZV_BLOCK_WATCH(4);
    op_cmp(ctx, 0x04);
    if (!ctx->flag_c) {
      zv_cycle(ctx);
      break;
    }
    if (ctx->x >= kPictureHighBytes) break;
    // PHA (3) LDA #$AA (2) STA $040C,X (5) PLA (4) SEC (2) SBC #$04 (2) INX (2) BRA (3) = 23
    ZV_CHARGE(23);
    op_pha(ctx);
    op_lda(ctx, 0xAA);
    sta_x(ctx, kPictureHigh);
    op_pla(ctx);
    op_sec(ctx);
    op_sbc(ctx, 0x04);
    op_inx(ctx);
  }
  // TAY (2) CPX #$14 (2) BCS (2) = 6
  ZV_CHARGE(6);
  op_tay(ctx);
  op_cpx(ctx, kPictureHighBytes);
  if (!ctx->flag_c) {
    // LDA $EEDE,Y (4) STA $040C,X (5) INX (2) = 11
    ZV_CHARGE(11);
    lda_y(ctx, kLastGroupHigh);
    sta_x(ctx, kPictureHigh);
    op_inx(ctx);
  } else {
    zv_cycle(ctx);
  }
Lhide:
  for (;;) {
    // CPX #$14 (2) BCS (2) = 4
    ZV_BLOCK_WATCH(4);
    op_cpx(ctx, kPictureHighBytes);
    if (ctx->flag_c) {
      zv_cycle(ctx);
      break;
    }
    // LDA #$55 (2) STA $040C,X (5) INX (2) BRA (3) = 12
    ZV_CHARGE(12);

    op_lda(ctx, 0x55);
    sta_x(ctx, kPictureHigh);
    op_inx(ctx);
  }
  // DEC $10DF (6) BNE (2) = 8
  ZV_CHARGE(8);
  op_dec_abs(ctx, kLossStepFrames);
  OP_BRANCH(!ctx->flag_z, Lreturn);
  // INC $10DE (6) LDX $10DE (4) LDA $EEF6,X (4) STA $10DF (4) = 18
  ZV_CHARGE(18);
  op_inc_abs(ctx, kLossStep);
  op_ldx(ctx, abs8(ctx, kLossStep));
  lda_x(ctx, kStepLength);
  sta(ctx, kLossStepFrames);
Lreturn:
  // RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00EE5E);
}

// ---- $EE78: one part list of a format-B picture ----
// X = offset of the list in ROM $FED9: a count, then {record offset, part X offset} per part,
// each drawn as an entry pair by $EE93. Y is kept; X ends behind the list.
ZevazeResult bank_00_EE78_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00EE78);
  // est. PHY (3) LDA $FED9,X (4) STA $2B (3) INX (2) = 12
  ZV_CHARGE(12);
  op_phy(ctx);
  lda_x(ctx, kPartLists);
  sta_dp(ctx, kPartsLeftDp);
  op_inx(ctx);
  for (;;) {
    // LDA $FED9,X (4) TAY (2) LDA $FEDA,X (4) STA $2C (3) INX (2) INX (2) JSR $EE93 (6) = 23
    ZV_BLOCK_WATCH(23);
    lda_x(ctx, kPartLists);
    op_tay(ctx);
    lda_x(ctx, kPartLists + 1);
    sta_dp(ctx, kPartXDp);
    op_inx(ctx);
    op_inx(ctx);
    ZV_JSR_WATCH(0x00EE89, 0x00EE93, bank_00_EE93);
    // DEC $2B (5) BNE (2) = 7
    ZV_CHARGE(7);
    zv_dp_cycle(ctx);
    op_dec_dp(ctx, kPartsLeftDp);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // PLY (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_ply(ctx);
  ZV_RTS(0x00EE92);
}

// ---- $EE93: one vertical entry pair of a format-B picture ----
// Y = record offset in ROM $FEC1 (upper entry's tile and attributes, then the lower's). X =
// part + group + centre X (carry chained); upper Y = clip(group Y + centre Y), lower Y =
// clip(upper + $10). DP $28-$29 += 8. A pair that would pass entry 127 is not drawn.
ZevazeResult bank_00_EE93_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00EE93);
  // est. PHX (3) REP #$10 (3) LDX $28 (4) CPX #$0139 (3) BCS (2) = 15
  ZV_CHARGE(15);
  op_phx(ctx);
  op_rep(ctx, 0x10);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp16(ctx, kPairOffsetDp));
  op_cpx(ctx, kLastPairOffset + 1);
  OP_BRANCH(ctx->flag_c, Lreturn);
  // est. LDA $2C (3) CLC (2) ADC $2D (3) ADC $1A (3) STA $02C0,X (5) STA $02C4,X (5) LDA $2E (3)
  // CLC (2) ADC $1C (3) JSR $EED2 (6) = 35
  ZV_CHARGE(35);
  lda_dp(ctx, kPartXDp);
  op_clc(ctx);
  op_adc(ctx, m_dp(ctx, kGroupXDp));
  op_adc(ctx, m_dp(ctx, kCentreXDp));
  sta_x(ctx, kPictureEntries);
  sta_x(ctx, kPictureEntries + 4);
  lda_dp(ctx, kGroupYDp);
  op_clc(ctx);
  op_adc(ctx, m_dp(ctx, kCentreYDp));
  ZV_JSR_WATCH(0x00EEA9, 0x00EED2, bank_00_EED2);
  // est. STA $02C1,X (5) CLC (2) ADC #$10 (2) JSR $EED2 (6) = 15
  ZV_CHARGE(15);
  sta_x(ctx, kPictureEntries + 1);
  op_clc(ctx);
  op_adc(ctx, 0x10);
  ZV_JSR_WATCH(0x00EEB1, 0x00EED2, bank_00_EED2);
  // STA $02C5,X (5) LDA $FEC1,Y (5) STA $02C2,X (5) LDA $FEC2,Y (5) STA $02C3,X (5)
  // LDA $FEC3,Y (5) STA $02C6,X (5) LDA $FEC4,Y (5) STA $02C7,X (5) REP #$20 (3) TXA (2)
  // CLC (2) ADC #$0008 (3) STA $28 (4) = 59
  ZV_CHARGE(59);
  sta_x(ctx, kPictureEntries + 5);
  lda_y(ctx, kPairRecords);
  sta_x(ctx, kPictureEntries + 2);
  lda_y(ctx, kPairRecords + 1);
  sta_x(ctx, kPictureEntries + 3);
  lda_y(ctx, kPairRecords + 2);
  sta_x(ctx, kPictureEntries + 6);
  lda_y(ctx, kPairRecords + 3);
  sta_x(ctx, kPictureEntries + 7);
  op_rep(ctx, 0x20);
  op_txa(ctx);
  op_clc(ctx);
  op_adc(ctx, 0x0008);
  sta_dp(ctx, kPairOffsetDp);
Lreturn:
  // est. SEP #$30 (3) PLX (4) RTS (6) = 13
  ZV_BLOCK_WATCH(13);
  op_sep(ctx, 0x30);
  op_plx(ctx);
  ZV_RTS(0x00EED1);
}

// ---- $EED2: screen-Y clip ----
// A >= $F0 or A < $60 gives $F0; otherwise A unchanged.
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult y_clip(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00EED2, 0));
  // est. CMP #$F0 (2) BCS (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0xF0);
  OP_BRANCH(ctx->flag_c, Lclip);
  // est. CMP #$60 (2) BCS (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x60);
  OP_BRANCH(ctx->flag_c, Lreturn);
Lclip:
  // LDA #$F0 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_lda(ctx, 0xF0);
Lreturn:
  // est. RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00EEDD);
}
ZevazeResult bank_00_EED2_M1X0(CpuContext *ctx) { return y_clip(ctx, __func__); }
ZevazeResult bank_00_EED2_M1X1(CpuContext *ctx) { return y_clip(ctx, __func__); }

// ---- $EF28: particles ----
// The 6-bit frame counter (the word $10DE) steps; particles 0-59 sway by their step (adding
// while counter bit 5 is set), rise by theirs and restart when more than $1900 above their
// restart Y; all 64 are drawn in entries 56-119 relative to slot 5's screen position,
// restarting (pixel bytes) when the screen Y lands in $F0-$FB. Entries 116-119 are then the
// four sprites of $EFD4 without a vehicle display, hidden with one.
ZevazeResult bank_00_EF28_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00EF28);
  // est. REP #$20 (3) LDA $10DE (5) INC (2) AND #$003F (3) STA $10DE (5) LDX #$00 (2) = 20
  ZV_CHARGE(20);
  op_rep(ctx, 0x20);
  lda(ctx, kLossStep);
  op_inc_a(ctx);
  op_and(ctx, 0x003F);
  sta(ctx, kLossStep);
  op_ldx(ctx, 0x00);
  for (;;) {
    // LDA $10DE (5) AND #$0020 (3) BEQ (2) = 10
    ZV_BLOCK_WATCH(10);
    lda(ctx, kLossStep);
    op_and(ctx, 0x0020);
    if (!ctx->flag_z) {
      // LDA $1500,X (5) CLC (2) ADC $1900,X (5) STA $1500,X (6) BRA (3) = 21
      ZV_CHARGE(21);
      lda_x(ctx, kParticleX);
      op_clc(ctx);
      op_adc(ctx, m_x(ctx, kParticleSway));
      sta_x(ctx, kParticleX);
    } else {
      zv_cycle(ctx);
      // LDA $1500,X (5) SEC (2) SBC $1900,X (5) STA $1500,X (6) = 18
      ZV_BLOCK_WATCH(18);
      lda_x(ctx, kParticleX);
      op_sec(ctx);
      op_sbc(ctx, m_x(ctx, kParticleSway));
      sta_x(ctx, kParticleX);
    }
    // LDA $1600,X (5) SEC (2) SBC $1A00,X (5) STA $00 (4) SEC (2) SBC $1700,X (5) BCS (2) = 25
    ZV_CHARGE(25);
    lda_x(ctx, kParticleY);
    op_sec(ctx);
    op_sbc(ctx, m_x(ctx, kParticleRise));
    sta_dp(ctx, kNewYDp);
    op_sec(ctx);
    op_sbc(ctx, m_x(ctx, kParticleRestartY));
    OP_BRANCH(ctx->flag_c, Lstore);
    // CMP #$E700 (3) BCS (2) = 5
    ZV_CHARGE(5);
    op_cmp(ctx, 0xE700);
    OP_BRANCH(ctx->flag_c, Lstore);
    // LDA $1800,X (5) STA $1500,X (6) LDA $1700,X (5) STA $1600,X (6) BRA (3) = 25
    ZV_CHARGE(25);
    lda_x(ctx, kParticleRestartX);
    sta_x(ctx, kParticleX);
    lda_x(ctx, kParticleRestartY);
    sta_x(ctx, kParticleY);
    goto Lnext;
  Lstore:
    // LDA $00 (4) STA $1600,X (6) = 10
    ZV_BLOCK_WATCH(10);
    lda_dp(ctx, kNewYDp);
    sta_x(ctx, kParticleY);
  Lnext:
    // INX (2) INX (2) CPX #$78 (2) BNE (2) = 8
    ZV_BLOCK_WATCH(8);
    op_inx(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x78);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // SEP #$20 (3) LDA $0C5A (4) STA $1A (3) LDA $0C6A (4) STA $1C (3) LDX #$00 (2)
  // LDY #$00 (2) = 21
  ZV_CHARGE(21);
  op_sep(ctx, 0x20);
  lda(ctx, kSlot5ScreenX);
  sta_dp(ctx, kCentreXDp);
  lda(ctx, kSlot5ScreenY);
  sta_dp(ctx, kCentreYDp);
  op_ldx(ctx, 0x00);
  op_ldy(ctx, 0x00);
  for (;;) {
    // LDA $1501,X (4) CLC (2) ADC $1A (3) STA $02E0,Y (5) LDA $1601,X (4) CLC (2) ADC $1C (3)
    // STA $02E1,Y (5) CMP #$F0 (2) BCC (2) = 32
    ZV_BLOCK_WATCH(32);
    lda_x(ctx, kParticleX + 1);
    op_clc(ctx);
    op_adc(ctx, m_dp(ctx, kCentreXDp));
    sta_y(ctx, kParticleEntries);
    lda_x(ctx, kParticleY + 1);
    op_clc(ctx);
    op_adc(ctx, m_dp(ctx, kCentreYDp));
    sta_y(ctx, kParticleEntries + 1);
    op_cmp(ctx, 0xF0);
    if (ctx->flag_c) {
      // CMP #$FC (2) BCS (2) = 4
      ZV_CHARGE(4);
      op_cmp(ctx, 0xFC);
      if (!ctx->flag_c) {
        // LDA $1701,X (4) STA $1601,X (5) LDA $1801,X (4) STA $1501,X (5) = 18
        ZV_CHARGE(18);
        lda_x(ctx, kParticleRestartY + 1);
        sta_x(ctx, kParticleY + 1);
        lda_x(ctx, kParticleRestartX + 1);
        sta_x(ctx, kParticleX + 1);
      } else {
        zv_cycle(ctx);
      }
    } else {
      zv_cycle(ctx);
    }

    // INY (2) INY (2) INY (2) INY (2) INX (2) INX (2) CPX #$80 (2) BNE (2) = 16
    ZV_BLOCK_WATCH(16);
    for (int i = 0; i < 4; i++) op_iny(ctx);
    op_inx(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x80);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // LDX #$0F (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x0F);
  for (;;) {
    // STZ $040E,X (5) DEX (2) BPL (2) = 9
    ZV_BLOCK_WATCH(9);
    stz_x(ctx, kOamHighTable + 0x0E);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // LDA $107E (4) BNE (2) = 6
  ZV_CHARGE(6);
  lda(ctx, kLossDisplayState);
  OP_BRANCH(!ctx->flag_z, Lhide);
  // JSR $EFD4 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00EFCC, 0x00EFD4, bank_00_EFD4);
  // RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00EFCF);
Lhide:
  // LDA #$55 (2) STA $041D (4) RTS (6) = 12
  ZV_BLOCK_WATCH(12);
  op_lda(ctx, 0x55);
  sta(ctx, kOamHighTable + 0x1D);
  ZV_RTS(0x00EFD3);
}

// ---- $EFD4: the four sprites of entries 116-119 ----
// At x = DP $1A, y = DP $1C with offsets by the phase (frame_counter bits 1-2); the sums
// chain the carries as the routine leaves them.
ZevazeResult bank_00_EFD4_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00EFD4);
  // est. LDA $51 (3) AND #$06 (2) LSR (2) TAX (2) LDA $1A (3) STA $03DC (4) SEC (2) SBC #$08 (2)
  // STA $03D8 (4) LDA $1A (3) ADC $F033,X (4) STA $03D0 (4) LDA $1A (3) ADC $F037,X (4)
  // STA $03D4 (4) = 46
  ZV_CHARGE(46);
  lda_dp(ctx, kFrameCounterDp);
  op_and(ctx, 0x06);
  op_lsr_a(ctx);
  op_tax(ctx);
  lda_dp(ctx, kCentreXDp);
  sta(ctx, 0x03DC);
  op_sec(ctx);
  op_sbc(ctx, 0x08);
  sta(ctx, 0x03D8);
  lda_dp(ctx, kCentreXDp);
  op_adc(ctx, m_x(ctx, kPhaseX116));
  sta(ctx, 0x03D0);
  lda_dp(ctx, kCentreXDp);
  op_adc(ctx, m_x(ctx, kPhaseX117));
  sta(ctx, 0x03D4);
  // LDA $1C (3) SEC (2) SBC #$08 (2) STA $03DD (4) STA $03D9 (4) LDA $1C (3) ADC $F03B,X (4)
  // STA $03D1 (4) LDA $1C (3) ADC $F03F,X (4) STA $03D5 (4) = 37
  ZV_CHARGE(37);
  lda_dp(ctx, kCentreYDp);
  op_sec(ctx);
  op_sbc(ctx, 0x08);
  sta(ctx, 0x03DD);
  sta(ctx, 0x03D9);
  lda_dp(ctx, kCentreYDp);
  op_adc(ctx, m_x(ctx, kPhaseY116));
  sta(ctx, 0x03D1);
  lda_dp(ctx, kCentreYDp);
  op_adc(ctx, m_x(ctx, kPhaseY117));
  sta(ctx, 0x03D5);
  // LDA #$0D (2) STA $03D2 (4) STA $03D6 (4) LDA #$37 (2) STA $03D3 (4) STA $03D7 (4)
  // LDA #$1E (2) STA $03DA (4) LDA #$1F (2) STA $03DE (4) LDA #$35 (2) STA $03DB (4)
  // STA $03DF (4) RTS (6) = 48
  ZV_CHARGE(48);
  op_lda(ctx, 0x0D);
  sta(ctx, 0x03D2);
  sta(ctx, 0x03D6);
  op_lda(ctx, 0x37);
  sta(ctx, 0x03D3);
  sta(ctx, 0x03D7);
  op_lda(ctx, 0x1E);
  sta(ctx, 0x03DA);
  op_lda(ctx, 0x1F);
  sta(ctx, 0x03DE);
  op_lda(ctx, 0x35);
  sta(ctx, 0x03DB);
  sta(ctx, 0x03DF);
  ZV_RTS(0x00F032);
}
