// Course records page of the post-race handler (after the result went into the records): the
// set-up step (sprites cleared, the page heading, sprite palettes 4-7), the row step that
// queues the four machine icons and then draws the course's five best totals and its best
// lap from the battery-RAM working copy, one row every 16 frames, each with the icon of the
// machine that set it, and the wait step that blinks a new top-five total and a new best lap
// until a confirm. The icon upload is also called from bank $03.
//
// Cycle charges: the instruction sequences are worked out from what the routines do, so the
// call sites inside them are estimates and do not yield (the watch-only forms); only the first
// call of $CEFF, at its entry, and the block at $CEF2 do. Charges are the base cycles of those
// sequences (documented estimates), with the run-time direct-page extra; branch targets check
// the watchdog only.
// In ROM address order: $CE67, $CECD, $CEFF, $CF43, $CF85.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/frontend/timed_ops.h"
#include "game/routines.h"

using namespace post_race_ops;

namespace {

enum : uint16_t {
  kSpriteTextXDp = 0x3C, kSpriteTextYDp = 0x3D, kTimeDp = 0x10, kVramQueueCountDp = 0x9F,
  kRecordsSlot = 0x0EED, kNewTotalPlace = 0x0AD6, kNewLapNumber = 0x0AD7, kVramQueue = 0x0420,
  kSpritePalettes = 0x0680,
  // ROM tables (bank $00 unless noted).
  kRowHeadings = 0xCE8D, kPageHeading = 0xCE99, kRowAttributes = 0xCE07, kRowY = 0xCFE2,
  kIconAttributes = 0xCFE8, kIconTiles = 0xCFEC, kRowOamOffsets = 0xCF39,
  kPaletteSource = 0xCD80,  // bank $0F
  kIconSourceTop = 0xEAA0, kIconSourceBottom = 0xEAE0,  // banks $08-$0B
  kBestLapOamOffset = 0x01A0,  // OAM entry 104
};
constexpr uint32_t kSramWorkingCopy = 0x7F4800;


}  // namespace

// ---- $CE67: records page set-up ----
ZevazeResult bank_00_CE67_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CE67);
  // est. [$CE67] REP #$20 (3) JSR $86A9 (6) = 9
  ZV_CHARGE(9);
  op_rep(ctx, 0x20);
  ZV_JSR_WATCH(0x00CE69, 0x0086A9, bank_00_86A9);
  // LDA #$CE99 (3) JSR $D107 (6) = 9
  ZV_CHARGE(9);
  op_lda(ctx, kPageHeading);
  ZV_JSR_WATCH(0x00CE6F, 0x00D107, bank_00_D107);
  // Sprite palettes 4-7 into the colour buffer; the data bank becomes $00.
  // REP #$10 (3) LDA #$007F (3) LDX #$CD80 (3) LDY #$0680 (3) MVN $00,$0F (7) = 19
  ZV_CHARGE(19);
  op_rep(ctx, 0x10);
  op_lda(ctx, 0x007F);
  op_ldx(ctx, kPaletteSource);
  op_ldy(ctx, kSpritePalettes);
  ZV_MVN_WATCH(0x00CE7D, 0x00, 0x0F);
  // est. SEP #$30 (3) LDA #$20 (2) STA $CD (3) STZ $CE (3) INC $56 (5) RTS (6) = 22
  ZV_CHARGE(22);
  op_sep(ctx, 0x30);
  op_lda(ctx, 0x20);
  st_dp(ctx, kStepTimerDp, 0x20);
  st_dp(ctx, kListRowDp, 0x00);
  inc_dp(ctx, kGameStepDp);
  ZV_RTS(0x00CE8C);
}

// ---- $CECD: records page rows ----
// The four frames before row 0 queue the icons of machines 3, 2, 1 and 0; then a row every
// 16 frames, its heading first; the step ends after row 5.
ZevazeResult bank_00_CECD_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CECD);
  // The sequence is fitted between the entry and the two returns at $CEF2 and $CEFE.
  // [$CECD] DEC $CD (5) LDA $CD (3) BNE (2) = 10 (estimate)
  ZV_CHARGE(10);
  dec_dp(ctx, kStepTimerDp);
  op_lda(ctx, ld_dp(ctx, kStepTimerDp));
  OP_BRANCH(!ctx->flag_z, waiting);
  // LDA $CE (3) ASL A (2) TAX (2) REP #$20 (3) LDA $CE8D,X (5) JSR $D107 (6) = 21
  ZV_CHARGE(21);
  op_lda(ctx, ld_dp(ctx, kListRowDp));
  op_asl_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x20);
  op_lda(ctx, ld_absx(ctx, kRowHeadings));
  ZV_JSR_WATCH(0x00CEDC, 0x00D107, bank_00_D107);
  // SEP #$20 (3) JSR $CF85 (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x20);
  ZV_JSR_WATCH(0x00CEE1, 0x00CF85, bank_00_CF85);
  // LDA #$10 (2) STA $CD (3) INC $CE (5) LDA $CE (3) CMP #$06 (2) BNE (2) = 17
  ZV_CHARGE(17);
  op_lda(ctx, 0x10);
  st_dp(ctx, kStepTimerDp, 0x10);
  inc_dp(ctx, kListRowDp);
  op_lda(ctx, ld_dp(ctx, kListRowDp));
  op_cmp(ctx, 0x06);
  OP_BRANCH(!ctx->flag_z, done);
  // INC $56 (5) = 5
  ZV_CHARGE(5);
  inc_dp(ctx, kGameStepDp);
done:
  // [$CEF2] RTS (6) = 6
  ZV_BLOCK(0x00CEF2, 6);
  ZV_RTS(0x00CEF2);
waiting:
  // CMP #$05 (2) BCS $CEF2 (2) = 4 (estimate)
  ZV_BLOCK_WATCH(4);
  op_cmp(ctx, 0x05);
  OP_BRANCH(ctx->flag_c, done);
  // LDX $CE (3) BNE $CEF2 (2) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kListRowDp));
  OP_BRANCH(!ctx->flag_z, done);
  // JSR $CF43 (6) = 6 (A = step_timer: machine step_timer - 1)
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00CEFB, 0x00CF43, bank_00_CF43);
  // [$CEFE] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00CEFE);
}

// ---- $CEFF: records page wait with blink ----
// A new total in places 0-4 blinks its row (15 sprites from the row's ROM offset); a new best
// lap blinks row 5 at the fixed OAM offset $01A0 (12 sprites).
ZevazeResult bank_00_CEFF_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CEFF);
  // [$CEFF] JSR $CE56 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00CEFF, 0x00CE56, bank_00_CE56);
  // est. [$CF02] BCC (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_c, blink);
  // est. [$CF04] INC $56 (5) RTS (6) = 11
  ZV_CHARGE(11);
  inc_dp(ctx, kGameStepDp);
  ZV_RTS(0x00CF06);
blink:
  // est. [$CF07] LDX $0AD6 (4) CPX #$05 (2) BCS (2) = 8
  ZV_BLOCK_WATCH(8);
  op_ldx(ctx, abs8(ctx, kNewTotalPlace));
  op_cpx(ctx, 0x05);
  OP_BRANCH(ctx->flag_c, lap);
  // est. [$CF0E] JSR $CDBA (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00CF0E, 0x00CDBA, bank_00_CDBA);
  // est. [$CF11] TXA (2) ASL A (2) TAX (2) REP #$10 (3) LDY $CF39,X (6) LDX #$000F (3)
  //         JSR $CDCA (6) = 24
  ZV_CHARGE(24);
  op_txa(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x10);
  op_ldy(ctx, rd16(ctx, ea_absx(ctx, kRowOamOffsets)));
  op_ldx(ctx, 0x000F);
  ZV_JSR_WATCH(0x00CF1C, 0x00CDCA, bank_00_CDCA);
  // est. [$CF1F] SEP #$10 (3) = 3
  ZV_CHARGE(3);
  op_sep(ctx, 0x10);
lap:
  // est. [$CF21] LDA $0AD7 (4) BEQ (2) = 6
  ZV_BLOCK_WATCH(6);
  op_lda(ctx, abs8(ctx, kNewLapNumber));
  OP_BRANCH(ctx->flag_z, out);
  // est. [$CF26] LDX #$05 (2) JSR $CDBA (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x05);
  ZV_JSR_WATCH(0x00CF28, 0x00CDBA, bank_00_CDBA);
  // est. [$CF2B] REP #$10 (3) LDY #$01A0 (3) LDX #$000C (3) JSR $CDCA (6) = 15
  ZV_CHARGE(15);
  op_rep(ctx, 0x10);
  op_ldy(ctx, kBestLapOamOffset);
  op_ldx(ctx, 0x000C);
  ZV_JSR_WATCH(0x00CF33, 0x00CDCA, bank_00_CDCA);
  // est. [$CF36] SEP #$10 (3) = 3
  ZV_CHARGE(3);
  op_sep(ctx, 0x10);
out:
  // est. [$CF38] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00CF38);
}

// ---- $CF43: machine icon upload ----
// A = k (1-4): queues the two 64-byte halves of machine k - 1's icon from bank $08 + k - 1 to
// VRAM $5000/$5100 + 32 x (k - 1); the queue then holds just these two entries. P restored.
ZevazeResult bank_00_CF43_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CF43);
  // est. [$CF43] PHP (3) DEC A (2) ORA #$08 (2) STA $0424 (4) STA $042C (4) REP #$20 (3)
  //         AND #$0003 (3) ASL A x 5 (10) CLC (2) ADC #$5000 (3) STA $0420 (5) CLC (2)
  //         ADC #$0100 (3) STA $0428 (5) LDA #$EAA0 (3) STA $0422 (5) LDA #$EAE0 (3)
  //         STA $042A (5) LDA #$0040 (3) STA $0426 (5) STA $042E (5) SEP #$20 (3) LDA #$02 (2)
  //         STA $9F (3) PLP (4) RTS (6) = 98
  ZV_CHARGE(98);
  op_php(ctx);
  op_dec_a(ctx);
  op_ora(ctx, 0x08);
  abs8w(ctx, kVramQueue + 4, (uint8_t)ctx->a);
  abs8w(ctx, kVramQueue + 12, (uint8_t)ctx->a);
  op_rep(ctx, 0x20);
  op_and(ctx, 0x0003);
  for (int i = 0; i < 5; i++) op_asl_a(ctx);
  op_clc(ctx);
  op_adc(ctx, 0x5000);
  abs16w(ctx, kVramQueue + 0, ctx->a);
  op_clc(ctx);
  op_adc(ctx, 0x0100);
  abs16w(ctx, kVramQueue + 8, ctx->a);
  op_lda(ctx, kIconSourceTop);
  abs16w(ctx, kVramQueue + 2, ctx->a);
  op_lda(ctx, kIconSourceBottom);
  abs16w(ctx, kVramQueue + 10, ctx->a);
  op_lda(ctx, 0x0040);
  abs16w(ctx, kVramQueue + 6, ctx->a);
  abs16w(ctx, kVramQueue + 14, ctx->a);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x02);
  st_dp(ctx, kVramQueueCountDp, 0x02);
  op_plp(ctx);
  ZV_RTS(0x00CF84);
}

// ---- $CF85: one records row ----
// Row list_row: entry 3r of the course's records (row 5: the best lap, entry offset 30) from
// the working copy, its time at X $80, then its machine's icon at X $C0 two lines up, or just
// one OAM entry skipped when the entry is unused.
ZevazeResult bank_00_CF85_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00CF85);
  // est. [$CF85] LDA $CE (3) ASL A (2) CLC (2) ADC $CE (3) CMP #$0F (2) BNE (2) = 14
  ZV_CHARGE(14);
  op_lda(ctx, ld_dp(ctx, kListRowDp));
  op_asl_a(ctx);
  op_clc(ctx);
  op_adc(ctx, ld_dp(ctx, kListRowDp));
  op_cmp(ctx, 0x0F);
  OP_BRANCH(!ctx->flag_z, have_offset);
  // est. LDA #$1E (2) = 2
  ZV_CHARGE(2);
  op_lda(ctx, 0x1E);
have_offset:
  // est. REP #$30 (3) AND #$00FF (3) CLC (2) ADC $0EED (5) TAX (2) SEP #$20 (3)
  // LDA $7F4800,X (5) STA $10 (3) LDA $7F4801,X (5) STA $11 (3) LDA $7F4802,X (5) STA $12 (3)
  // SEP #$10 (3) LDX $CE (3) LDA #$80 (2) STA $3C (3) LDA $CFE2,X (4) STA $3D (3)
  // LDA $CE07,X (4) XBA (3) JSR $D0B3 (6) = 73
  ZV_BLOCK_WATCH(73);
  op_rep(ctx, 0x30);
  op_and(ctx, 0x00FF);
  op_clc(ctx);
  op_adc(ctx, abs16(ctx, kRecordsSlot));
  op_tax(ctx);
  op_sep(ctx, 0x20);
  for (int i = 0; i < 3; i++) {
    op_lda(ctx, rd8(ctx, ea_longx(ctx, kSramWorkingCopy + (uint32_t)i)));
    st_dp(ctx, (uint8_t)(kTimeDp + i), (uint8_t)ctx->a);
  }
  op_sep(ctx, 0x10);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kListRowDp));
  op_lda(ctx, 0x80);
  st_dp(ctx, kSpriteTextXDp, 0x80);
  op_lda(ctx, ld_absx(ctx, kRowY));
  st_dp(ctx, kSpriteTextYDp, (uint8_t)ctx->a);
  op_lda(ctx, ld_absx(ctx, kRowAttributes));
  op_xba(ctx);
  ZV_JSR_WATCH(0x00CFB5, 0x00D0B3, bank_00_D0B3);
  // est. LDA #$C0 (2) STA $3C (3) DEC $3D (5) DEC $3D (5) LDA $10 (3) BPL (2) = 20
  ZV_CHARGE(20);
  op_lda(ctx, 0xC0);
  st_dp(ctx, kSpriteTextXDp, 0xC0);
  dec_dp(ctx, kSpriteTextYDp);
  dec_dp(ctx, kSpriteTextYDp);
  op_lda(ctx, ld_dp(ctx, kTimeDp));
  OP_BRANCH(!ctx->flag_n, unused);
  // est. AND #$30 (2) LSR A x 4 (8) TAX (2) LDA $CFE8,X (4) XBA (3) LDA $CFEC,X (4)
  // JSR $D1BD (6) = 29
  ZV_CHARGE(29);
  op_and(ctx, 0x30);
  for (int i = 0; i < 4; i++) op_lsr_a(ctx);
  op_tax(ctx);
  op_lda(ctx, ld_absx(ctx, kIconAttributes));
  op_xba(ctx);
  op_lda(ctx, ld_absx(ctx, kIconTiles));
  ZV_JSR_WATCH(0x00CFDA, 0x00D1BD, bank_00_D1BD);
  // est. [$CFDD] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00CFDD);
unused:
  // est. [$CFDE] JSR $D1D5 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x00CFDE, 0x00D1D5, bank_00_D1D5);
  // est. [$CFE1] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00CFE1);
}
