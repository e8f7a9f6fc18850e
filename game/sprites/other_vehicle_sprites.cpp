// The other vehicles' small sprites in OAM entries 116-127 and high-table bytes $041D-$041F:
// three slots per frame (1, 3, 5 on even frames, 2, 4, 6 on odd ones), one group of four
// entries each from the kind's piece records in ROM bank $0B, or moved off screen; and the
// mode handler that runs the pass with slots 1-3 at their adjusted screen Y.
//
// D = 0 by the callers' contract; the pass reads its tables with DB = $0B and leaves DB $00.
// The instruction sequences are worked out from the routines' steps: block heads past the
// entries check the watchdog only and the charges are estimates in line with those
// sequences; call and return sites lie in code order within $C30D-$C3C0.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/sprite_pass_ops.h"

using namespace sprite_ops;

namespace {

enum { kSlotKind = 0x0C31, kSlotScreenX = 0x0C50, kSlotScreenY = 0x0C60, kSlotAdjustedY = 0x0C80 };
enum {
  kPiecesLeftDp = 0x00, kScreenXDp = 0x10, kGroupYDp = 0x12, kGroupOffsetDp = 0x13,
  kHighIndexDp = 0x14, kHighBitsDp = 0x15, kKindYDp = 0x16,
};
// Bank-$0B tables (read through the data bank).
enum { kKindOffsetY = 0xECC2, kPieceRecords = 0xECD0 };
enum { kGroupEntries = 0x03D0, kGroupHigh = 0x041D, kAdjustedYLimit = 0x00FC };

// ROR of the high-table byte being built, the carry shifted in from the top.
inline void ror_high(CpuContext *ctx) {
  zv_dp_cycle(ctx);
  uint8_t m = ctx->flag_m;
  ctx->flag_m = 1;
  dp8w(ctx, kHighBitsDp, (uint8_t)op_ror(ctx, dp8(ctx, kHighBitsDp)));
  ctx->flag_m = m;
}

}  // namespace

// ---- $C339: other vehicles' sprites, three slots ----
// P pushed and pulled; DB $0B for the tables and $00 at exit.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult other_vehicles(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00C339, 0));
  // est. PHP (3) SEP #$30 (3) PEA $000B (5) PLB (4) STZ $13 (3) STZ $14 (3) LDA $51 (3) LSR (2) BCS (2) = 28
  ZV_CHARGE(28);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_pea(ctx, 0x000B);
  op_plb(ctx);
  stz_dp(ctx, kGroupOffsetDp);
  stz_dp(ctx, kHighIndexDp);
  lda_dp(ctx, kFrameCounterDp);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, Lodd);
  // est. LDX #$02 (2) JSR $C36C (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x02);
  ZV_JSR_WATCH(0x00C34E, 0x00C36C, bank_00_C36C);
  // est. LDX #$06 (2) JSR $C36C (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x06);
  ZV_JSR_WATCH(0x00C353, 0x00C36C, bank_00_C36C);
  // LDX #$0A (2) JSR $C36C (6) BRA (3) = 11
  ZV_CHARGE(11);
  op_ldx(ctx, 0x0A);
  ZV_JSR_WATCH(0x00C358, 0x00C36C, bank_00_C36C);
  goto Ldone;
Lodd:
  // LDX #$04 (2) JSR $C36C (6) = 8
  ZV_BLOCK_WATCH(8);
  op_ldx(ctx, 0x04);
  ZV_JSR_WATCH(0x00C35F, 0x00C36C, bank_00_C36C);
  // LDX #$08 (2) JSR $C36C (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x08);
  ZV_JSR_WATCH(0x00C364, 0x00C36C, bank_00_C36C);
  // LDX #$0C (2) JSR $C36C (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x0C);
  ZV_JSR_WATCH(0x00C369, 0x00C36C, bank_00_C36C);
Ldone:
  // est. PLB (4) PLP (4) RTS (6) = 14
  ZV_BLOCK_WATCH(14);
  op_plb(ctx);
  op_plp(ctx);
  ZV_RTS(0x00C36B);
}
ZevazeResult bank_00_C339_M0X1(CpuContext *ctx) { return other_vehicles(ctx, __func__); }
ZevazeResult bank_00_C339_M1X1(CpuContext *ctx) { return other_vehicles(ctx, __func__); }

// ---- $C36C: one slot's group of four entries ----
// X = 2 x slot. Drawn when (status AND $8C) = $88 and the kind is below 8: each piece record
// {X offset word (0 ends the list), tile, size-and-attribute byte} at screen X + offset, Y =
// screen Y - the kind's offset; the rest of the group (and every entry of an undrawn slot) at
// X $180, Y $80, large. DP $13 += 16, DP $14 += 1.
ZevazeResult bank_00_C36C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C36C);
  // LDA $0B00,X (4) AND #$8C (2) CMP #$88 (2) BNE (2) = 10
  ZV_CHARGE(10);
  lda_x(ctx, kSlotStatus);
  op_and(ctx, 0x8C);
  op_cmp(ctx, 0x88);
  OP_BRANCH(!ctx->flag_z, Lhide_all);
  // LDA $0C31,X (4) CMP #$08 (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotKind);
  op_cmp(ctx, 0x08);
  OP_BRANCH(ctx->flag_c, Lhide_all);
  // TAY (2) LDA $ECC2,Y (4) STA $16 (3) LDA $0C50,X (4) STA $10 (3) LDA $0C51,X (4)
  // STA $11 (3) LDA $0C60,X (4) SEC (2) SBC $16 (3) STA $12 (3) TYA (2) ASL (2) ASL (2)
  // ASL (2) ASL (2) TAY (2) LDA #$04 (2) STA $00 (3) LDX $13 (3) = 55
  ZV_CHARGE(55);
  op_tay(ctx);
  lda_y(ctx, kKindOffsetY);
  sta_dp(ctx, kKindYDp);
  lda_x(ctx, kSlotScreenX);
  sta_dp(ctx, kScreenXDp);
  lda_x(ctx, kSlotScreenX + 1);
  sta_dp(ctx, kScreenXDp + 1);
  lda_x(ctx, kSlotScreenY);
  op_sec(ctx);
  op_sbc(ctx, m_dp(ctx, kKindYDp));
  sta_dp(ctx, kGroupYDp);
  op_tya(ctx);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  op_tay(ctx);
  op_lda(ctx, 0x04);
  sta_dp(ctx, kPiecesLeftDp);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kGroupOffsetDp));
  for (;;) {
    // REP #$20 (3) LDA $ECD0,Y (5) BEQ (2) = 10
    ZV_BLOCK_WATCH(10);
    op_rep(ctx, 0x20);
    lda_y(ctx, kPieceRecords);
    if (ctx->flag_z) {
      // SEP #$20 (3) BRA (3) = 6
      ZV_CHARGE(6);
      op_sep(ctx, 0x20);
      goto Lhide;
    }
    // CLC (2) ADC $10 (4) SEP #$20 (3) STA $03D0,X (5) XBA (3) LSR (2) ROR $15 (5)
    // LDA $12 (3) STA $03D1,X (5) LDA $ECD2,Y (4) STA $03D2,X (5) LDA $ECD3,Y (4) LSR (2)
    // ROR $15 (5) STA $03D3,X (5) INX (2) INX (2) INX (2) INX (2) INY (2) INY (2) INY (2)
    // INY (2) DEC $00 (5) BNE (2) = 80
    ZV_CHARGE(80);
    op_clc(ctx);
    op_adc(ctx, m_dp(ctx, kScreenXDp));
    op_sep(ctx, 0x20);
    sta_x(ctx, kGroupEntries);
    op_xba(ctx);
    op_lsr_a(ctx);  // X bit 8 into the carry
    ror_high(ctx);
    lda_dp(ctx, kGroupYDp);
    sta_x(ctx, kGroupEntries + 1);
    lda_y(ctx, kPieceRecords + 2);
    sta_x(ctx, kGroupEntries + 2);
    lda_y(ctx, kPieceRecords + 3);
    op_lsr_a(ctx);  // the size bit into the carry
    ror_high(ctx);
    sta_x(ctx, kGroupEntries + 3);
    for (int i = 0; i < 4; i++) op_inx(ctx);
    for (int i = 0; i < 4; i++) op_iny(ctx);
    zv_dp_cycle(ctx);
    op_dec_dp(ctx, kPiecesLeftDp);
    if (ctx->flag_z) goto Lfinish;
    zv_cycle(ctx);
  }
Lhide_all:
  // LDA #$04 (2) STA $00 (3) LDX $13 (3) = 8
  ZV_BLOCK_WATCH(8);
  op_lda(ctx, 0x04);
  sta_dp(ctx, kPiecesLeftDp);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kGroupOffsetDp));
Lhide:
  for (;;) {
    // LDA #$80 (2) STA $03D0,X (5) STA $03D1,X (5) SEC (2) ROR $15 (5) SEC (2) ROR $15 (5)
    // INX (2) INX (2) INX (2) INX (2) DEC $00 (5) BNE (2) = 41
    ZV_BLOCK_WATCH(41);
    op_lda(ctx, 0x80);
    sta_x(ctx, kGroupEntries);
    sta_x(ctx, kGroupEntries + 1);
    op_sec(ctx);
    ror_high(ctx);
    op_sec(ctx);
    ror_high(ctx);
    for (int i = 0; i < 4; i++) op_inx(ctx);
    zv_dp_cycle(ctx);
    op_dec_dp(ctx, kPiecesLeftDp);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
Lfinish:
  // STX $13 (3) LDX $14 (3) LDA $15 (3) STA $041D,X (5) INC $14 (5) RTS (6) = 25
  ZV_BLOCK_WATCH(25);
  zv_dp_cycle(ctx);
  dp8w(ctx, kGroupOffsetDp, (uint8_t)ctx->x);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kHighIndexDp));
  lda_dp(ctx, kHighBitsDp);
  sta_x(ctx, kGroupHigh);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kHighIndexDp);
  ZV_RTS(0x00C3C0);
}

// ---- $C30D: the pass with slots 1-3 at their adjusted screen Y ----
// Slots 1-3's screen Y words are replaced by their adjusted Y (at most $00FC) for the pass and
// put back afterwards. P pushed and pulled.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult adjusted_y_pass(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00C30D, 0));
  // PHP (3) REP #$20 (3) LDX #$06 (2) = 8
  ZV_CHARGE(8);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_ldx(ctx, 0x06);
  for (;;) {
    // LDA $0C60,X (5) PHA (4) LDA $0C80,X (5) CMP #$00FC (3) BCC (2) = 19
    ZV_BLOCK_WATCH(19);
    lda_x(ctx, kSlotScreenY);
    op_pha(ctx);
    lda_x(ctx, kSlotAdjustedY);
    op_cmp(ctx, kAdjustedYLimit);
    if (ctx->flag_c) {
      // LDA #$00FC (3) = 3
      ZV_CHARGE(3);
      op_lda(ctx, kAdjustedYLimit);
    } else {
      zv_cycle(ctx);
    }
    // STA $0C60,X (6) DEX (2) DEX (2) BNE (2) = 12
    ZV_CHARGE(12);

    sta_x(ctx, kSlotScreenY);
    op_dex(ctx);
    op_dex(ctx);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // JSR $C339 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00C32D, 0x00C339, bank_00_C339);
  // est. PLA (5) STA $0C62 (5) PLA (5) STA $0C64 (5) PLA (5) STA $0C66 (5) PLP (4) RTS (6) = 40
  ZV_CHARGE(40);
  op_pla(ctx);
  sta(ctx, kSlotScreenY + 2);
  op_pla(ctx);
  sta(ctx, kSlotScreenY + 4);
  op_pla(ctx);
  sta(ctx, kSlotScreenY + 6);
  op_plp(ctx);
  ZV_RTS(0x00C338);
}
ZevazeResult bank_00_C30D_M0X1(CpuContext *ctx) { return adjusted_y_pass(ctx, __func__); }
ZevazeResult bank_00_C30D_M1X1(CpuContext *ctx) { return adjusted_y_pass(ctx, __func__); }
