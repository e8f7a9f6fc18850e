// Highlights of the selection screens in bank $03: tile-map rows and attribute fills queued in
// the VRAM transfer queue for the next V-blank, and the cursor sprite with its two-sprite label.
// Each routine saves P, works with 8-bit registers (16-bit for word moves) and restores P, so
// the caller's widths survive. Each one overwrites the queue count, so the last one called in
// a frame is the one V-blank sends. The tables are bank-$03 ROM read by long addressing (the
// data bank stays $00; the block moves leave it $00 too).
//
// Cycle charges are per-block estimates of instruction sequences worked out from what the
// routines do (their entries and returns are fixed; their inner layout is not), so branch
// targets check the watchdog only.
// In ROM address order: $886A, $8873 (tail $8878), $8919, $8975, $89C4, $8A49.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kMhScratchDp = 0x00, kMhIdleLowDp = 0xF0, kMhQueueCountDp = 0x9F,
  kMhQueue = 0x0420, kMhCursorSprite = 0x0200,
  kMhRowVram = 0x88A2, kMhRowSources = 0x88AA, kMhBlinkSets = 0x893D, kMhCursorSets = 0x899A,
  kMhRowEntries = 0x89E1, kMhCursorPos = 0x8A9E, kMhLabelTiles = 0x8AA8, kMhLabelVram = 0x8AB2,
  kMhLabelFill = 0x8AB4,
};

// A word of a bank-$03 table (LDA abs,X with the data bank $03: the listings below fit before
// the tables that follow them only with three-byte reads).
inline uint16_t rom03_16(CpuContext *ctx, uint16_t table, uint16_t index) {
  return rd16(ctx, a24_add(a24(0x03, table), index));
}
inline void lda_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_lda(ctx, dpm(ctx, off));
}
inline void sta_dp(CpuContext *ctx, uint8_t off, uint16_t v) {
  zv_dp_cycle(ctx);
  dpmw(ctx, off, v);
}
// PHP ; SEP #$30.
inline void enter_narrow(CpuContext *ctx) {
  op_php(ctx);
  op_sep(ctx, 0x30);
}
// REP #$30 ; X := word $03:table + X ; LDY #$0420 ; LDA #count-1, then the caller's MVN.
inline void prepare_set_move(CpuContext *ctx, uint16_t table, uint16_t bytes) {
  op_rep(ctx, 0x30);
  op_lda(ctx, rom03_16(ctx, table, ctx->x));
  op_tax(ctx);
  op_ldy(ctx, kMhQueue);
  op_lda(ctx, (uint16_t)(bytes - 1));
}

// The row highlight shared by $886A and $8873 from $8878: A holds the row's blink offset.
// Entry widths M1X1.
ZevazeResult row_highlight_tail(CpuContext *ctx, ZvFrame &zv_frame) {
  // [$8878] ORA $F0 (3) TAY (2) LDA $5A (3) ASL A (2) TAX (2) REP #$20 (3) LDA abs,X (5)
  // STA $0420 (5) TYX (2) LDA abs,X (5) STA $0422 (5) LDA #$0003 (3) STA $0424 (5)
  // LDA #$000E (3) STA $0426 (5) SEP #$20 (3) LDA #$01 (2) STA $9F (3) PLP (4) RTS (6)
  // = 71 (estimate)
  ZV_BLOCK_WATCH(71);
  zv_dp_cycle(ctx);
  op_ora(ctx, dp8(ctx, kMhIdleLowDp));
  op_tay(ctx);
  lda_dp(ctx, kMenuCursorDp);
  op_asl_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x20);
  zv_index_cycle(ctx, kMhRowVram, ctx->x);
  op_lda(ctx, rom03_16(ctx, kMhRowVram, ctx->x));
  abs16w(ctx, kMhQueue, ctx->a);
  zv_index_cycle(ctx, kMhRowSources, ctx->y);
  op_lda(ctx, rom03_16(ctx, kMhRowSources, ctx->y));
  abs16w(ctx, kMhQueue + 2, ctx->a);
  op_lda(ctx, 0x0003);
  abs16w(ctx, kMhQueue + 4, ctx->a);
  op_lda(ctx, 0x000E);
  abs16w(ctx, kMhQueue + 6, ctx->a);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x01);
  sta_dp(ctx, kMhQueueCountDp, 0x01);
  op_plp(ctx);
  ZV_RTS(0x0388A1);
}

}  // namespace

// ---- $886A: blinking row highlight ----
// Queues the 7-word row of the current entry, alternating every 4 frames between the rows at
// index DP $F0 and DP $F0 + 4.
ZevazeResult bank_03_886A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x03886A);
  // [$886A] PHP (3) SEP #$30 (3) LDA $51 (3) AND #$04 (2) BRA $8878 (3) = 14 (estimate)
  ZV_CHARGE(14);
  enter_narrow(ctx);
  lda_dp(ctx, kFrameCounterDp);
  op_and(ctx, 0x04);
  return row_highlight_tail(ctx, zv_frame);
}

// ---- $8873: steady row highlight ----
// The same queue entry, always the row at index DP $F0.
ZevazeResult bank_03_8873_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038873);
  // [$8873] PHP (3) SEP #$30 (3) LDA #$00 (2) = 8 (estimate)
  ZV_CHARGE(8);
  enter_narrow(ctx);
  op_lda(ctx, 0x00);
  return row_highlight_tail(ctx, zv_frame);
}

// ---- $8919: blinking fill sets ----
// Copies one of a pair of prepared three-fill-entry sets (X = 0 or 4 picks the pair) into the
// queue, alternating every 8 frames.
ZevazeResult bank_03_8919_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038919);
  // est. PHP (3) SEP #$30 (3) STX $00 (3) LDA $51 (3) AND #$08 (2) LSR A (2) LSR A (2) ORA $00 (3)
  // TAX (2) LDA #$83 (2) STA $9F (3) REP #$30 (3) LDA abs,X (6) TAX (2) LDY #$0420 (3)
  // LDA #$000B (3) MVN (7) = 52 (estimate)
  ZV_CHARGE(52);
  enter_narrow(ctx);
  zv_dp_cycle(ctx);
  dp8w(ctx, kMhScratchDp, (uint8_t)ctx->x);
  lda_dp(ctx, kFrameCounterDp);
  op_and(ctx, 0x08);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  zv_dp_cycle(ctx);
  op_ora(ctx, dp8(ctx, kMhScratchDp));
  op_tax(ctx);
  op_lda(ctx, 0x83);
  sta_dp(ctx, kMhQueueCountDp, 0x83);
  prepare_set_move(ctx, kMhBlinkSets, 12);
  ZV_MVN_WATCH(0x038938, 0x00, 0x03);
  // PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x03893C);
}

// ---- $8975: fill set and cursor of a three-entry list ----
// Queues the current entry's prepared fill set and puts the cursor sprite on its line.
ZevazeResult bank_03_8975_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038975);
  // est. PHP (3) SEP #$30 (3) LDA $5A (3) ASL A (2) ASL A (2) ASL A (2) ASL A (2) ADC #$58 (2)
  // STA $0201 (4) LDA $5A (3) ASL A (2) TAX (2) LDA #$83 (2) STA $9F (3) REP #$30 (3)
  // LDA abs,X (6) TAX (2) LDY #$0420 (3) LDA #$000B (3) MVN (7) = 59 (estimate)
  ZV_CHARGE(59);
  enter_narrow(ctx);
  lda_dp(ctx, kMenuCursorDp);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_adc(ctx, 0x58);  // with the carry of the last shift (bit 4 of the cursor)
  abs8w(ctx, kMhCursorSprite + 1, (uint8_t)am(ctx));
  lda_dp(ctx, kMenuCursorDp);
  op_asl_a(ctx);
  op_tax(ctx);
  op_lda(ctx, 0x83);
  sta_dp(ctx, kMhQueueCountDp, 0x83);
  prepare_set_move(ctx, kMhCursorSets, 12);
  ZV_MVN_WATCH(0x038995, 0x00, 0x03);
  // PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x038999);
}

// ---- $89C4: prepared row entry ----
// Copies the current entry's prepared normal queue entry into the queue.
ZevazeResult bank_03_89C4_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0389C4);
  // est. [$89C4] PHP (3) SEP #$30 (3) LDA $5A (3) ASL A (2) TAX (2) LDA #$01 (2) STA $9F (3)
  // REP #$30 (3) LDA $0389E1,X (6) TAX (2) LDY #$0420 (3) LDA #$0007 (3) MVN (7) = 42
  ZV_CHARGE(42);
  enter_narrow(ctx);
  lda_dp(ctx, kMenuCursorDp);
  op_asl_a(ctx);
  op_tax(ctx);
  op_lda(ctx, 0x01);
  sta_dp(ctx, kMhQueueCountDp, 0x01);
  prepare_set_move(ctx, kMhRowEntries, 8);
  ZV_MVN_WATCH(0x0389DC, 0x00, 0x03);
  // [$89DF] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x0389E0);
}

// ---- $8A49: cursor and label ----
// Places the cursor sprite (OAM entry 0) at the current entry and the two-sprite label beside
// it, and queues the label's attribute fill; an entry without a label gets its label sprites
// moved below the screen and the fill byte $08.
ZevazeResult bank_03_8A49_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038A49);
  // est. PHP (3) SEP #$30 (3) LDA $5A (3) ASL A (2) TAX (2) LDA #$81 (2) STA $9F (3) REP #$20 (3)
  // LDA $038AB2 (6) STA $0420 (5) LDA $038AB4 (6) STA $0422 (5) LDA $038A9E,X (6)
  // STA $0200 (5) ADC #$FB10 (3) STA $0204 (5) CLC (2) ADC #$0008 (3) STA $0208 (5)
  // LDA #$732F (3) STA $0202 (5) LDA $038AA8,X (6) BEQ (2) = 88 (estimate)
  ZV_CHARGE(88);
  enter_narrow(ctx);
  lda_dp(ctx, kMenuCursorDp);
  op_asl_a(ctx);  // the carry this leaves goes into the first addition below
  op_tax(ctx);
  op_lda(ctx, 0x81);
  sta_dp(ctx, kMhQueueCountDp, 0x81);
  op_rep(ctx, 0x20);
  op_lda(ctx, rom03_16(ctx, kMhLabelVram, 0));
  abs16w(ctx, kMhQueue, ctx->a);
  op_lda(ctx, rom03_16(ctx, kMhLabelFill, 0));
  abs16w(ctx, kMhQueue + 2, ctx->a);
  op_lda(ctx, rom03_16(ctx, kMhCursorPos, ctx->x));
  abs16w(ctx, kMhCursorSprite, ctx->a);
  op_adc(ctx, 0xFB10);
  abs16w(ctx, kMhCursorSprite + 4, ctx->a);
  op_clc(ctx);
  op_adc(ctx, 0x0008);
  abs16w(ctx, kMhCursorSprite + 8, ctx->a);
  op_lda(ctx, 0x732F);
  abs16w(ctx, kMhCursorSprite + 2, ctx->a);
  op_lda(ctx, rom03_16(ctx, kMhLabelTiles, ctx->x));
  OP_BRANCH(ctx->flag_z, no_label);
  // STA $0206 (5) INC A (2) STA $020A (5) PLP (4) RTS (6) = 22
  ZV_CHARGE(22);
  abs16w(ctx, kMhCursorSprite + 6, ctx->a);
  op_inc_a(ctx);
  abs16w(ctx, kMhCursorSprite + 10, ctx->a);
  op_plp(ctx);
  ZV_RTS(0x038A8C);
no_label:
  // [$8A8D] SEP #$20 (3) LDA #$F0 (2) STA $0205 (4) STA $0209 (4) LDA #$08 (2) STA $0423 (4)
  // PLP (4) RTS (6) = 29
  ZV_BLOCK_WATCH(29);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0xF0);
  abs8w(ctx, kMhCursorSprite + 5, 0xF0);
  abs8w(ctx, kMhCursorSprite + 9, 0xF0);
  op_lda(ctx, 0x08);
  abs8w(ctx, kMhQueue + 3, 0x08);
  op_plp(ctx);
  ZV_RTS(0x038A9D);
}
