// The course-records screens' cursor display: the mark of the chosen cell in the background
// tile map (one tile-map word sent through the V-blank transfer queue: entry 1 clears the old
// cell, entry 0 marks the new one, and the drain applies entry 1 first, so a cursor that did
// not move still ends marked), the loader of the prepared queue sets of the erase prompt, the
// palette blink of a group of five cursor sprites and the records screens' sprite set-up.
//
// The instruction bytes of these routines are worked out from what they do; the sequence
// fills each routine's ROM span exactly and puts its returns where they are, while the cycle
// charges are documented estimates. The block moves and calls inside the worked-out sequences
// of $83F9 and $8FC5 do not yield (the watch-only forms); $83F9's first call, at its entry,
// does. Branch targets check the watchdog only.
// In ROM address order: $8360, $8362, $8374, $83F9, $8504, $8FC5.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kCdCursorDp = 0xF2,            // records_course_cursor
  kCdQueueCountDp = 0x9F,        // vram_transfer_queue count
  kCdQueue = 0x0420,             // vram_transfer_queue entry 0
  kCdCellVramLong = 0x0383A0,    // VRAM word address of each cursor cell
  kCdClearedWord = 0x839C,       // bank-$03 source of a cleared cell
  kCdMarkedWord = 0x839E,        // bank-$03 source of a marked cell
  kCdQueueSets = 0x8FDE,         // bank-$03 prepared queue sets
  kCdOamBuffer = 0x0200,
  kCdOamHighTop = 0x041E,        // high-table bytes of OAM entries 120-127
  kCdOamTop = 0x03E0,            // OAM entry 120
  kCdSpriteRomBank = 0x0B,
  kCdSpriteRomLow = 0xEE68,      // OAM entries 0-10
  kCdSpriteRomTop = 0xEC44,      // OAM entries 120-127
};

// ASL A ; TAX ; REP #$20 ; LDA $0383A0,X ; STA entry: the cell's VRAM word address into the
// entry. The index is 8 bits, so a doubled 16-bit cell keeps only its low byte.
inline void cd_cell_address(CpuContext *ctx, uint16_t entry) {
  op_asl_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x20);
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kCdCellVramLong)));
  abs16w(ctx, entry, ctx->a);
}

// The shared tail at $8386 (Y = 8 x entry, A = the source address): source, bank 3, 2 bytes;
// back to 8-bit A; two entries counted.
// Entry widths M0X* (the index registers as each caller has them).
ZevazeResult cd_entry_tail(CpuContext *ctx, ZvFrame &zv_frame) {
  // [$8386] STA $0422,Y (6) LDA #$0003 (3) STA $0424,Y (6) LDA #$0002 (3) STA $0426,Y (6)
  // SEP #$20 (3) LDA #$02 (2) STA $9F (3) RTS (6) = 38
  ZV_BLOCK_WATCH(38);
  wr16(ctx, ea_absy(ctx, kCdQueue + 2), ctx->a);
  op_lda(ctx, 0x0003);
  wr16(ctx, ea_absy(ctx, kCdQueue + 4), ctx->a);
  op_lda(ctx, 0x0002);
  wr16(ctx, ea_absy(ctx, kCdQueue + 6), ctx->a);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x02);
  zv_dp_cycle(ctx);
  dp8w(ctx, kCdQueueCountDp, 0x02);
  ZV_RTS(0x03839B);
}

// $8362's body: the cleared word for the cell in A, in entry 1.
ZevazeResult cd_clear_cell(CpuContext *ctx, ZvFrame &zv_frame) {
  cd_cell_address(ctx, kCdQueue + 8);
  op_lda(ctx, kCdClearedWord);
  op_ldy(ctx, 0x08);
  return cd_entry_tail(ctx, zv_frame);
}

// $8374's body: the marked word for records_course_cursor, in entry 0.
ZevazeResult cd_mark_cursor(CpuContext *ctx, ZvFrame &zv_frame) {
  zv_dp_cycle(ctx);
  op_lda(ctx, dpm(ctx, kCdCursorDp));
  cd_cell_address(ctx, kCdQueue);
  op_lda(ctx, kCdMarkedWord);
  op_ldy(ctx, 0x00);
  return cd_entry_tail(ctx, zv_frame);
}

// $83F9's block after the OAM reset: the prepared entries 0-10 and 120-127 from bank $0B,
// entries 120-127 large with X bit 8 clear.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
ZevazeResult cd_sprite_setup_tail(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. [$83FD] REP #$30 (3) LDX #$EE68 (3) LDY #$0200 (3) LDA #$002B (3) MVN (7) LDX #$EC44 (3)
  // LDY #$03E0 (3) LDA #$001F (3) MVN (7) LDA #$AAAA (3) STA $041E (5) SEP #$30 (3) RTS (6) = 52
  ZV_CHARGE(52);
  op_rep(ctx, 0x30);
  op_ldx(ctx, kCdSpriteRomLow);
  op_ldy(ctx, kCdOamBuffer);
  op_lda(ctx, 44 - 1);
  ZV_MVN_WATCH(0x038408, 0x00, kCdSpriteRomBank);
  op_ldx(ctx, kCdSpriteRomTop);
  op_ldy(ctx, kCdOamTop);
  op_lda(ctx, 32 - 1);
  ZV_MVN_WATCH(0x038414, 0x00, kCdSpriteRomBank);
  op_lda(ctx, 0xAAAA);
  abs16w(ctx, kCdOamHighTop, 0xAAAA);
  op_sep(ctx, 0x30);
  ZV_RTS(0x03841F);
}

// $8FC5's body: count from A (a word with 16-bit A, so DP $A0 gets A's high byte), 24 bytes
// of the set at $03:8FDE + Y over entries 0-2, then the sound request.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
ZevazeResult cd_load_set(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. [$8FC5] STA $9F (3) REP #$31 (3) TYA (2) ADC #$8FDE (3) TAX (2) LDY #$0420 (3)
  // LDA #$0017 (3) MVN (7) JSL $03805B (8) = 34 (+1 for the word store)
  ZV_CHARGE(ctx->flag_m ? 34 : 35);
  zv_dp_cycle(ctx);
  dpmw(ctx, kCdQueueCountDp, ctx->a);
  op_rep(ctx, 0x31);
  op_tya(ctx);
  op_adc(ctx, kCdQueueSets);
  op_tax(ctx);
  op_ldy(ctx, kCdQueue);
  op_lda(ctx, 24 - 1);
  ZV_MVN_WATCH(0x038FD4, 0x00, 0x03);
  ZV_JSL_WATCH(0x038FD7, 0x03805B, bank_03_805B);
  // est. [$8FDB] SEP #$30 (3) RTS (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x30);
  ZV_RTS(0x038FDD);
}

}  // namespace

// ---- $8360: clear the cursor cell ----
// Queues the cleared word for the cell at records_course_cursor in entry 1.
ZevazeResult bank_03_8360_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038360);
  // [$8360] LDA $F2 (3) ASL A (2) TAX (2) REP #$20 (3) LDA $0383A0,X (6) STA $0428 (5)
  // LDA #$839C (3) LDY #$08 (2) BRA $8386 (3) = 29
  ZV_CHARGE(29);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kCdCursorDp));
  return cd_clear_cell(ctx, zv_frame);
}

// ---- $8362: clear a cell ----
// Queues the cleared word for the cell in A in entry 1.
ZevazeResult bank_03_8362_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038362);
  // [$8362] ASL A (2) TAX (2) REP #$20 (3) LDA $0383A0,X (6) STA $0428 (5) LDA #$839C (3)
  // LDY #$08 (2) BRA $8386 (3) = 26
  ZV_CHARGE(26);
  return cd_clear_cell(ctx, zv_frame);
}

// ---- $8374: mark the cursor cell ----
// Queues the marked word for the cell at records_course_cursor in entry 0.
ZevazeResult bank_03_8374_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x038374);
  // [$8374] LDA $F2 (4) ASL A (2) TAX (2) REP #$20 (3) LDA $0383A0,X (6) STA $0420 (5)
  // LDA #$839E (3) LDY #$00 (2) = 27
  ZV_CHARGE(27);
  return cd_mark_cursor(ctx, zv_frame);
}
ZevazeResult bank_03_8374_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038374);
  // [$8374] LDA $F2 (3) ASL A (2) TAX (2) REP #$20 (3) LDA $0383A0,X (6) STA $0420 (5)
  // LDA #$839E (3) LDY #$00 (2) = 26
  ZV_CHARGE(26);
  return cd_mark_cursor(ctx, zv_frame);
}

// ---- $83F9: records screens' sprite set-up ----
// OAM buffer reset, then the screens' fixed sprites: entries 0-10 and 120-127 from ROM.
ZevazeResult bank_03_83F9_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x0383F9);
  // [$83F9] JSL $038015 (8) = 8
  ZV_CHARGE(8);
  ZV_JSL(0x0383F9, 0x038015, bank_03_8015);
  return cd_sprite_setup_tail(ctx, zv_frame);
}
ZevazeResult bank_03_83F9_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0383F9);
  // [$83F9] JSL $038015 (8) = 8
  ZV_CHARGE(8);
  ZV_JSL(0x0383F9, 0x038015, bank_03_8015);
  return cd_sprite_setup_tail(ctx, zv_frame);
}

// ---- $8504: cursor sprite blink ----
// Every eighth frame: the first of five OAM entries (X = its byte offset) gets its lowest
// palette bit inverted, and all five take that attribute byte.
ZevazeResult bank_03_8504_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x038504);
  // [$8504] LDA $51 (3) AND #$07 (2) BNE $851E (2) = 7
  ZV_CHARGE(7);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kFrameCounterDp));
  op_and(ctx, 0x07);
  OP_BRANCH(!ctx->flag_z, done);
  // [$850A] LDA $0203,X (5) EOR #$02 (2) STA $0203,X (5) STA $0207,X (5) STA $020B,X (5)
  // STA $020F,X (5) STA $0213,X (5) RTS (6) = 38
  ZV_CHARGE(38);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kCdOamBuffer + 3)));
  op_eor(ctx, 0x02);
  for (uint16_t entry = 0; entry < 5; entry++)
    wr8(ctx, ea_absx(ctx, (uint16_t)(kCdOamBuffer + 3 + 4 * entry)), (uint8_t)ctx->a);
  ZV_RTS(0x03851E);
done:
  // [$851E] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x03851E);
}

// ---- $8FC5: prepared queue set ----
// A = the number of entries, Y = the set's byte offset: three entries copied, the sound
// requested.
ZevazeResult bank_03_8FC5_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x038FC5);
  return cd_load_set(ctx, zv_frame);
}
ZevazeResult bank_03_8FC5_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038FC5);
  return cd_load_set(ctx, zv_frame);
}
