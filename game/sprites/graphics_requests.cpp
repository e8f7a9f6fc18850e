// Vehicle sprite graphics requests: at most one upload per frame of a slot's picture into its
// VRAM area, chosen by priority (nothing while an upload waits, a slot that has just started
// to be drawn, the player's machine graphics once, then the slot of the rotating counter),
// with the view frame and sprite kind that pick the picture and the slot's piece list.
//
// D = 0 and DB = $00 by the callers' contract. The instruction sequences are worked out from
// the routines' steps: block heads past the entries check the watchdog only and the charges
// are estimates in line with those sequences; call, jump and return sites lie in code order
// within $F128-$F329 (the variant tables at $F32A and $F330 follow, up to $F337).
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/sprite_pass_ops.h"

using namespace sprite_ops;

namespace {

enum {
  kUploadCountDp = 0x92, kUploadBytes = 0x0AE0, kUploadVram = 0x0AE8, kUploadBank = 0x0AF0,
  kUploadSource = 0x0AF8,
};
enum {
  kRotatingSlot = 0x10D0, kFirstDrawnSlot = 0x1053, kPlayerGraphicsRequest = 0x0CF7,
  kSlotGraphic = 0x1140, kSlotViewFrame = 0x1191, kSlotStepHistory = 0x1141,
  kSlotSignedFrame = 0x0C30, kSlotKind = 0x0C31, kSlotScreenY = 0x0C60, kSlotHeadingHigh = 0x0BD1,
  kSlotMachine = 0x1131, kSlotPieceList = 0x0CB0,
};
enum {
  kVariantDp = 0x00, kMaskDp = 0x02, kMirrorDp = 0x24, kMagnitudeDp = 0x25, kGraphicDp = 0x26,
  kRequestedSlotDp = 0x28,
};
// ROM tables.
enum : uint32_t {
  kPlayerGraphicsSource = 0x00F16A, kTargetFrame = 0x00F26A, kKindThreshold = 0x00F283,
  kKindFirstIndex = 0x00F260, kGraphicNumber = 0x02FD56, kGraphicBitMask = 0x00E84E,
  kVariant2Bits = 0x00F330, kVariantKindOffset = 0x00F32A, kPieceLists = 0x00FAF1,
  kSlotVramArea = 0x02FD4A, kBankSource = 0x02FDCB, kBankHalfRow = 0x02FEB3,
  kWramSource = 0x02FE3F, kWramHalfRow = 0x02FEEC,
};
enum { kFrames = 0x1A, kStepUpLimit = 0x0C, kBorrowStepUpLimit = 0xF4 };

}  // namespace

// ---- $F128: one vehicle sprite graphics request ----
// Serves, by priority: nothing while an upload is pending (DP $92); the slot at $1053 (the
// rotation held back one step); the player's machine graphics once ($0CF7); the slot of the
// rotating counter $10D0 when it is drawn. A slot is served only when its graphic number
// changed. Returns with M = 1 when no request was made, M = 0 after one.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult graphics_request(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F128, 0));
  // est. SEP #$30 (3) LDA $92 (3) BNE (2) = 8
  ZV_CHARGE(8);
  op_sep(ctx, 0x30);
  lda_dp(ctx, kUploadCountDp);
  OP_BRANCH(!ctx->flag_z, Lreturn);
  // LDX $1053 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  op_ldx(ctx, abs8(ctx, kFirstDrawnSlot));
  OP_BRANCH(ctx->flag_z, Lplayer);
  // DEC $10D0 (6) BNE (2) = 8
  ZV_CHARGE(8);
  op_dec_abs(ctx, kRotatingSlot);
  OP_BRANCH(!ctx->flag_z, Lserve);
  // LDA #$05 (2) STA $10D0 (4) BRA (3) = 9
  ZV_CHARGE(9);
  op_lda(ctx, 0x05);
  sta(ctx, kRotatingSlot);
  goto Lserve;
Lplayer:
  // LDA $0CF7 (4) BEQ (2) = 6
  ZV_BLOCK_WATCH(6);
  lda(ctx, kPlayerGraphicsRequest);
  OP_BRANCH(ctx->flag_z, Lrotation);
  // STZ $0CF7 (4) REP #$20 (3) LDA #$4800 (3) STA $0AE8 (5) LDA #$00C0 (3) STA $0AE0 (5)
  // LDA #$000E (3) STA $0AF0 (5) LDA $52 (4) ASL (2) TAX (2) LDA $F16A,X (5) STA $0AF8 (5)
  // INC $92 (7) RTS (6) = 62
  ZV_CHARGE(62);
  stz(ctx, kPlayerGraphicsRequest);
  op_rep(ctx, 0x20);
  op_lda(ctx, 0x4800);
  sta(ctx, kUploadVram);
  op_lda(ctx, 0x00C0);
  sta(ctx, kUploadBytes);
  op_lda(ctx, 0x000E);
  sta(ctx, kUploadBank);
  lda_dp(ctx, kVehicleChoiceDp);
  op_asl_a(ctx);
  op_tax(ctx);  // 8-bit index: the doubled choice in 8 bits
  lda_x(ctx, (uint16_t)kPlayerGraphicsSource);
  sta(ctx, kUploadSource);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kUploadCountDp);
  ZV_RTS(0x00F15D);
Lrotation:
  // LDA $10D0 (4) ASL (2) TAX (2) LDA $0B00,X (4) AND #$08 (2) BEQ (2) = 16
  ZV_BLOCK_WATCH(16);
  lda(ctx, kRotatingSlot);
  op_asl_a(ctx);
  op_tax(ctx);
  lda_x(ctx, kSlotStatus);
  op_and(ctx, 0x08);
  OP_BRANCH(ctx->flag_z, Lreturn);
Lserve:
  // JSR $F188 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x00F15E, 0x00F188, bank_00_F188);
  // BCC (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_c, Lreturn);
  // STX $28 (3) JMP $F28B (3) = 6
  ZV_CHARGE(6);
  zv_dp_cycle(ctx);
  dp8w(ctx, kRequestedSlotDp, (uint8_t)ctx->x);
  ZV_JMP(0x00F165, 0x00F28B, bank_00_F28B);
Lreturn:
  // RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00F168);
}
ZevazeResult bank_00_F128_M0X1(CpuContext *ctx) { return graphics_request(ctx, __func__); }
ZevazeResult bank_00_F128_M1X1(CpuContext *ctx) { return graphics_request(ctx, __func__); }

// ---- $F188: view frame, sprite kind and graphic number of a slot ----
// X = 2 x slot. The view frame follows the target frame of $F228: at once for a slot that has
// just started to be drawn, otherwise one step per call towards it on the 26-frame circle,
// held while the last four step wishes alternate. The kind follows the screen Y. Carry set
// (with $1140,X and DP $26 := the new graphic number) when the graphic number changed.
ZevazeResult bank_00_F188_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F188);
  // est. JSR $F228 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00F188, 0x00F228, bank_00_F228);
  // PHA (3) TXA (2) CMP $1053 (4) BEQ (2) = 11
  ZV_CHARGE(11);
  op_pha(ctx);
  op_txa(ctx);
  op_cmp(ctx, m_abs(ctx, kFirstDrawnSlot));
  OP_BRANCH(ctx->flag_z, Ljump);
  // LDA $1140,X (4) CMP #$FF (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotGraphic);
  op_cmp(ctx, 0xFF);
  OP_BRANCH(ctx->flag_z, Ljump);
  // PLA (4) SEC (2) SBC $1191,X (4) BEQ (2) = 12
  ZV_CHARGE(12);
  op_pla(ctx);
  op_sec(ctx);
  op_sbc(ctx, m_x(ctx, kSlotViewFrame));
  OP_BRANCH(ctx->flag_z, Lmagnitude);
  // BCC (2) = 2
  ZV_CHARGE(2);
  if (ctx->flag_c) {
    // CMP #$0C (2) BCC up (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, kStepUpLimit);
  } else {
    zv_cycle(ctx);
    // CMP #$F4 (2) BCC up (2) = 4
    ZV_BLOCK_WATCH(4);
    op_cmp(ctx, kBorrowStepUpLimit);
  }
  OP_BRANCH(!ctx->flag_c, Lup);
  // BRA down (3) = 3
  ZV_CHARGE(3);
  // Down:
  // LDA $1141,X (4) SEC (2) ROL (2) STA $1141,X (5) AND #$0F (2) CMP #$05 (2) BEQ (2) = 19
  ZV_BLOCK_WATCH(19);
  lda_x(ctx, kSlotStepHistory);
  op_sec(ctx);
  op_rol_a(ctx);
  sta_x(ctx, kSlotStepHistory);
  op_and(ctx, 0x0F);
  op_cmp(ctx, 0x05);
  OP_BRANCH(ctx->flag_z, Lmagnitude);
  // LDA $1191,X (4) DEC (2) BPL (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotViewFrame);
  op_dec_a(ctx);
  if (ctx->flag_n) {
    // LDA #$19 (2) BRA (3) = 5
    ZV_CHARGE(5);
    op_lda(ctx, kFrames - 1);
  } else {
    zv_cycle(ctx);
  }
  goto Lstore;
Lup:
  // ASL $1141,X (7) LDA $1141,X (4) AND #$0F (2) CMP #$0A (2) BEQ (2) = 17
  ZV_BLOCK_WATCH(17);
  wr8(ctx, ea_absx(ctx, kSlotStepHistory), (uint8_t)op_asl(ctx, m_x(ctx, kSlotStepHistory)));
  lda_x(ctx, kSlotStepHistory);
  op_and(ctx, 0x0F);
  op_cmp(ctx, 0x0A);
  OP_BRANCH(ctx->flag_z, Lmagnitude);
  // LDA $1191,X (4) INC (2) CMP #$1A (2) BNE (2) = 10
  ZV_CHARGE(10);
  lda_x(ctx, kSlotViewFrame);
  op_inc_a(ctx);
  op_cmp(ctx, kFrames);
  if (ctx->flag_z) {
    // LDA #$00 (2) BRA (3) = 5
    ZV_CHARGE(5);
    op_lda(ctx, 0x00);
  } else {
    zv_cycle(ctx);
  }
  goto Lstore;
Ljump:
  // PLA (4) = 4: the frame jumps to the target
  ZV_BLOCK_WATCH(4);
  op_pla(ctx);
Lstore:
  // STA $1191,X (5) CMP #$0D (2) BCC (2) = 9
  ZV_BLOCK_WATCH(9);
  sta_x(ctx, kSlotViewFrame);
  op_cmp(ctx, 0x0D);
  if (ctx->flag_c) {
    // SBC #$19 (2) = 2
    ZV_CHARGE(2);
    op_sbc(ctx, kFrames - 1);
  } else {
    zv_cycle(ctx);
  }
  // STA $0C30,X (5) = 5
  ZV_CHARGE(5);
  sta_x(ctx, kSlotSignedFrame);

Lmagnitude:
  // STZ $24 (3) LDA $0C30,X (4) BPL (2) = 9
  ZV_BLOCK_WATCH(9);
  stz_dp(ctx, kMirrorDp);
  lda_x(ctx, kSlotSignedFrame);
  if (ctx->flag_n) {
    // EOR #$FF (2) INC (2) DEC $24 (5) = 9
    ZV_CHARGE(9);
    op_eor(ctx, 0xFF);
    op_inc_a(ctx);
    zv_dp_cycle(ctx);
    op_dec_dp(ctx, kMirrorDp);
  } else {
    zv_cycle(ctx);
  }
  // STA $25 (3) = 3
  ZV_CHARGE(3);
  sta_dp(ctx, kMagnitudeDp);
  // LDA $0C60,X (4) LDY #$00 (2) = 6
  ZV_CHARGE(6);
  lda_x(ctx, kSlotScreenY);
  op_ldy(ctx, 0x00);
  for (;;) {
    // CMP $F283,Y (4) BCS (2) = 6
    ZV_BLOCK_WATCH(6);
    op_cmp(ctx, m_y(ctx, (uint16_t)kKindThreshold));
    if (ctx->flag_c) {
      zv_cycle(ctx);
      break;
    }
    // INY (2) CPY #$08 (2) BNE (2) = 6
    ZV_CHARGE(6);
    op_iny(ctx);
    op_cpy(ctx, 0x08);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // TYA (2) STA $0C31,X (5) LDA $F260,Y (4) CLC (2) ADC $25 (3) PHX (3) TAX (2)
  // LDA $02FD56,X (5) PLX (4) CMP $1140,X (4) BEQ (2) = 36
  ZV_BLOCK_WATCH(36);
  op_tya(ctx);
  sta_x(ctx, kSlotKind);
  lda_y(ctx, (uint16_t)kKindFirstIndex);
  op_clc(ctx);
  op_adc(ctx, m_dp(ctx, kMagnitudeDp));
  op_phx(ctx);
  op_tax(ctx);
  lda_long_idx(ctx, kGraphicNumber, ctx->x);
  op_plx(ctx);
  op_cmp(ctx, m_x(ctx, kSlotGraphic));
  OP_BRANCH(ctx->flag_z, Lunchanged);
  // STA $1140,X (5) STA $26 (3) SEC (2) RTS (6) = 16
  ZV_CHARGE(16);
  sta_x(ctx, kSlotGraphic);
  sta_dp(ctx, kGraphicDp);
  op_sec(ctx);
  ZV_RTS(0x00F227);
Lunchanged:
  // CLC (2) RTS (6) = 8
  ZV_BLOCK_WATCH(8);
  op_clc(ctx);
  ZV_RTS(0x00F227);
}

// ---- $F228: target view frame of a slot ----
// X = 2 x slot. The angle between the player's heading and the slot's (high bytes), folded
// onto 0-$FF with DP $24 := $FF on the mirrored half, gives a frame from ROM $00:F26A
// (angle / 4); on the mirrored half the frame is $19 minus the table's.
ZevazeResult bank_00_F228_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F228);
  // est. STZ $24 (3) LDA $0BD1 (4) SEC (2) SBC $0BD1,X (4) BCC (2) = 15
  ZV_CHARGE(15);
  stz_dp(ctx, kMirrorDp);
  lda(ctx, kSlotHeadingHigh);
  op_sec(ctx);
  op_sbc(ctx, m_x(ctx, kSlotHeadingHigh));
  OP_BRANCH(!ctx->flag_c, Lborrow);
  // CMP #$60 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x60);
  OP_BRANCH(!ctx->flag_c, Ltable);
  // EOR #$FF (2) SEC (2) ADC #$C0 (2) DEC $24 (5) BRA (3) = 14
  ZV_CHARGE(14);
  op_eor(ctx, 0xFF);
  op_sec(ctx);
  op_adc(ctx, 0xC0);  // $C0 - d
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kMirrorDp);
  goto Ltable;
Lborrow:
  // CMP #$A0 (2) BCS (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cmp(ctx, 0xA0);
  if (!ctx->flag_c) {
    // CLC (2) ADC #$C0 (2) BRA (3) = 7
    ZV_CHARGE(7);
    op_clc(ctx);
    op_adc(ctx, 0xC0);
    goto Ltable;
  }
  zv_cycle(ctx);

  // EOR #$FF (2) INC (2) DEC $24 (5) = 9
  ZV_CHARGE(9);
  op_eor(ctx, 0xFF);
  op_inc_a(ctx);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kMirrorDp);
Ltable:
  // LSR (2) LSR (2) TAY (2) LDA $F26A,Y (4) BIT $24 (3) BPL (2) = 15
  ZV_BLOCK_WATCH(15);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_tay(ctx);
  lda_y(ctx, (uint16_t)kTargetFrame);
  zv_dp_cycle(ctx);
  op_bit(ctx, dp8(ctx, kMirrorDp));
  if (ctx->flag_n) {
    // EOR #$FF (2) CLC (2) ADC #$1A (2) = 6: $19 - T
    ZV_CHARGE(6);
    op_eor(ctx, 0xFF);
    op_clc(ctx);
    op_adc(ctx, kFrames);
  } else {
    zv_cycle(ctx);
  }
  // RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00F28A);
}

// ---- $F28B: upload entry 0 and piece list for a slot's graphic ----
// X = 2 x slot, DP $26 = graphic number g, DP $24 = mirror flag. The variant (WRAM pictures
// +3, variant-2 graphics +2, otherwise mirrored +1) and the sprite kind choose the piece list
// $0CB0,X; upload entry 0 moves the picture's two rows from the machine's bank (number + 8)
// or from WRAM bank $7E to the slot's VRAM area, and DP $92 := 1. Returns with M = 0, X = 1,
// DB = $00.
ZevazeResult bank_00_F28B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F28B);
  // est. STZ $00 (3) LDA $0B00,X (4) AND #$40 (2) BEQ (2) = 11
  ZV_CHARGE(11);
  stz_dp(ctx, kVariantDp);
  lda_x(ctx, kSlotStatus);
  op_and(ctx, 0x40);
  if (!ctx->flag_z) {
    // est. LDA #$03 (2) STA $00 (3) = 5
    ZV_CHARGE(5);
    op_lda(ctx, 0x03);
    sta_dp(ctx, kVariantDp);
  } else {
    zv_cycle(ctx);
  }
  // LDA $26 (3) LSR (2) PHA (3) AND #$07 (2) TAY (2) LDA $E84E,Y (4) STA $02 (3) PLA (4)
  // LSR (2) LSR (2) LSR (2) TAY (2) LDA $F330,Y (4) AND $02 (3) BEQ (2) = 40
  ZV_BLOCK_WATCH(40);
  lda_dp(ctx, kGraphicDp);
  op_lsr_a(ctx);
  op_pha(ctx);
  op_and(ctx, 0x07);
  op_tay(ctx);
  lda_y(ctx, (uint16_t)kGraphicBitMask);
  sta_dp(ctx, kMaskDp);
  op_pla(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_tay(ctx);
  lda_y(ctx, (uint16_t)kVariant2Bits);
  op_and(ctx, m_dp(ctx, kMaskDp));
  if (!ctx->flag_z) {
    // INC $00 (5) INC $00 (5) BRA (3) = 13
    ZV_CHARGE(13);
    zv_dp_cycle(ctx);
    zv_dp_cycle(ctx);
    op_inc_dp(ctx, kVariantDp);
    op_inc_dp(ctx, kVariantDp);
  } else {
    // BIT $24 (3) BPL (2) = 5
    ZV_CHARGE(5);
    zv_dp_cycle(ctx);
    op_bit(ctx, m_dp(ctx, kMirrorDp));
    if (ctx->flag_n) {
      // INC $00 (5) = 5
      ZV_CHARGE(5);
      zv_dp_cycle(ctx);
      op_inc_dp(ctx, kVariantDp);
    } else {
      zv_cycle(ctx);
    }
  }
  // LDY $00 (3) LDA $F32A,Y (4) CLC (2) ADC $0C31,X (4) ASL (2) TAY (2) LDA $FAF1,Y (4)
  // STA $0CB0,X (5) LDA $FAF2,Y (4) STA $0CB1,X (5) = 35
  ZV_BLOCK_WATCH(35);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kVariantDp));
  lda_y(ctx, (uint16_t)kVariantKindOffset);
  op_clc(ctx);
  op_adc(ctx, m_x(ctx, kSlotKind));
  op_asl_a(ctx);
  op_tay(ctx);
  lda_y(ctx, (uint16_t)kPieceLists);
  sta_x(ctx, kSlotPieceList);
  lda_y(ctx, (uint16_t)(kPieceLists + 1));
  sta_x(ctx, kSlotPieceList + 1);
  // PEA $0202 (5) PLB (4) PLB (4) LDA #$01 (2) STA $92 (3) LDA $FD4A,X (4) STA $0AE8 (4)
  // LDA $FD4B,X (4) STA $0AE9 (4) = 34
  ZV_CHARGE(34);
  op_pea(ctx, 0x0202);
  op_plb(ctx);
  op_plb(ctx);
  op_lda(ctx, 0x01);
  sta_dp(ctx, kUploadCountDp);
  lda_x(ctx, (uint16_t)kSlotVramArea);
  sta(ctx, kUploadVram);
  lda_x(ctx, (uint16_t)(kSlotVramArea + 1));
  sta(ctx, kUploadVram + 1);
  // LDA $0B00,X (4) AND #$40 (2) BNE (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotStatus);
  op_and(ctx, 0x40);
  OP_BRANCH(!ctx->flag_z, Lwram);
  // LDA $1131,X (4) CLC (2) ADC #$08 (2) STA $0AF0 (4) REP #$20 (3) LDA $26 (4)
  // AND #$00FF (3) TAY (2) LDA $FDCB,Y (5) STA $0AF8 (5) TYA (2) LSR (2) TAY (2)
  // LDA $FEB3,Y (5) AND #$00FF (3) ASL (2) STA $0AE0 (5) BRA (3) = 58
  ZV_CHARGE(58);
  lda_x(ctx, kSlotMachine);
  op_clc(ctx);
  op_adc(ctx, 0x08);
  sta(ctx, kUploadBank);
  op_rep(ctx, 0x20);
  lda_dp(ctx, kGraphicDp);
  op_and(ctx, 0x00FF);
  op_tay(ctx);
  lda_y(ctx, (uint16_t)kBankSource);
  sta(ctx, kUploadSource);
  op_tya(ctx);
  op_lsr_a(ctx);
  op_tay(ctx);
  lda_y(ctx, (uint16_t)kBankHalfRow);
  op_and(ctx, 0x00FF);
  op_asl_a(ctx);
  sta(ctx, kUploadBytes);
  goto Lbank0;
Lwram:
  // LDA #$7E (2) STA $0AF0 (4) REP #$20 (3) LDA $26 (4) AND #$00FF (3) TAY (2)
  // LDA $FE3F,Y (5) STA $0AF8 (5) TYA (2) LSR (2) TAY (2) LDA $FEEC,Y (5) AND #$00FF (3)
  // ASL (2) STA $0AE0 (5) = 49
  ZV_BLOCK_WATCH(49);
  op_lda(ctx, 0x7E);
  sta(ctx, kUploadBank);
  op_rep(ctx, 0x20);
  lda_dp(ctx, kGraphicDp);
  op_and(ctx, 0x00FF);
  op_tay(ctx);
  lda_y(ctx, (uint16_t)kWramSource);
  sta(ctx, kUploadSource);
  op_tya(ctx);
  op_lsr_a(ctx);
  op_tay(ctx);
  lda_y(ctx, (uint16_t)kWramHalfRow);
  op_and(ctx, 0x00FF);
  op_asl_a(ctx);
  sta(ctx, kUploadBytes);
Lbank0:
  // PEA $0000 (5) PLB (4) PLB (4) RTS (6) = 19
  ZV_BLOCK_WATCH(19);
  op_pea(ctx, 0x0000);
  op_plb(ctx);
  op_plb(ctx);
  ZV_RTS(0x00F329);
}
