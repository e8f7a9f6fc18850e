// One course's records screen: the table of its eleven stored times (ten best race totals,
// then the best lap). Every row completes a prepared sprite with the icon of the machine that
// set the time; a used time is written as text through the row template, and a
// time set without the race-type bit gets the attributes of the tile-map words around its row
// cleared. Two markers point at the course's new entries: the place of a new race total and
// the best lap.
//
// The instruction bytes are worked out from the steps: the sequences put the returns where
// they are ($8E60, $8ECE and $8F11 fill their spans exactly; the inner sites of $8EDD and
// $8F6B are estimated from their steps), but $8E60's call sites are estimates and its calls do
// not yield (the watch-only forms); the cycle charges are documented estimates and the branch
// targets check the watchdog only. $8EDD with 8-bit index registers is not entered
// by the game (its saves and restores of X and Y would not match) and is left to the
// interpreter.
// In ROM address order: $8E60, $8ECE, $8EDD, $8F11, $8F6B.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kRtVmain = 0x2115, kRtVmadd = 0x2116, kRtVmdataHigh = 0x2119,
  kRtStaging = 0x0480,           // the row's vram_text_record
  kRtTemplate = 0x8717,          // bank $00: 9 bytes copied to $0482-$048A
  kRtRowVram = 0x8720,           // bank $00: VRAM word address of each row's text
  kRtMachineIcons = 0x8736,      // bank $00: tile and attribute word per machine
  kRtSramCopyLong = 0x7F4800,    // sram_working_copy
  kRtOamBuffer = 0x0200, kRtOamHigh = 0x0400,
  kRtOamCursorDp = 0x4B,         // oam_write_cursor: byte offset, high-table byte, bit mask
  kRtOamHighByteDp = 0x4D, kRtOamHighMaskDp = 0x4E,
  kRtMarkerTotal = 0x0300,       // OAM entry 64
  kRtMarkerLap = 0x0304,         // OAM entry 65
  kRtMarkerHigh = 0x0410,        // high-table byte of entries 64-67
  kRtPlaceXLong = 0x038F57, kRtPlaceYLong = 0x038F61,
  kRtRows = 0x16,                // 2 x 11 rows
  kRtLapRow = 0x14, kRtLastTotalRow = 0x12,
};

}  // namespace

// ---- $8E60: course records table ----
// For each of the course's eleven times (records_slot's offset): the machine icon of the row,
// and for a used time its attributes and its text at the row's VRAM address. The caller's P
// comes back.
ZevazeResult bank_03_8E60_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x038E60);
  // est. [$8E60] PHP (3) SEP #$20 (3) REP #$10 (3) LDX #$0008 (3) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  op_ldx(ctx, 0x0008);
copy_template:
  // est. [$8E68] LDA $8717,X (5) STA $0482,X (5) DEX (2) BPL $8E68 (2) = 14
  ZV_BLOCK_WATCH(14);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kRtTemplate)));
  wr8(ctx, ea_absx(ctx, kRtStaging + 2), (uint8_t)ctx->a);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, copy_template);
  // est. [$8E71] LDX $0EED (5) LDY #$0000 (3) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, abs16(ctx, kRecSlotOffset));
  op_ldy(ctx, 0x0000);
row:
  // est. [$8E77] LDA $7F4800,X (5) JSR $8EDD (6) = 11
  ZV_BLOCK_WATCH(11);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kRtSramCopyLong)));
  ZV_JSR_WATCH(0x038E7B, 0x038EDD, bank_03_8EDD);
  // est. [$8E7E] LDA $7F4800,X (5) BPL $8EC2 (2) = 7
  ZV_CHARGE(7);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kRtSramCopyLong)));
  OP_BRANCH(!ctx->flag_n, next_row);
  // est. [$8E84] JSR $8F6B (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x038E84, 0x038F6B, bank_03_8F6B);
  // est. [$8E87] LDA $8720,Y (5) STA $0480 (4) LDA $8721,Y (5) STA $0481 (4) PHY (4)
  // LDA $7F4800,X (5) AND #$0F (2) STA $0483 (4) LDA $7F4801,X (5) LDY #$0005 (3)
  // JSR $8ECE (6) = 47
  ZV_CHARGE(47);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, kRtRowVram)));
  abs8w(ctx, kRtStaging, (uint8_t)ctx->a);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, kRtRowVram + 1)));
  abs8w(ctx, kRtStaging + 1, (uint8_t)ctx->a);
  op_phy(ctx);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kRtSramCopyLong)));
  op_and(ctx, 0x0F);
  abs8w(ctx, kRtStaging + 3, (uint8_t)ctx->a);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kRtSramCopyLong + 1)));
  op_ldy(ctx, 0x0005);
  ZV_JSR_WATCH(0x038EA4, 0x038ECE, bank_03_8ECE);
  // est. [$8EA7] LDA $7F4802,X (5) LDY #$0008 (3) JSR $8ECE (6) = 14
  ZV_CHARGE(14);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kRtSramCopyLong + 2)));
  op_ldy(ctx, 0x0008);
  ZV_JSR_WATCH(0x038EAE, 0x038ECE, bank_03_8ECE);
  // est. [$8EB1] PHX (4) REP #$20 (3) SEP #$10 (3) LDA #$0480 (3) JSR $9052 (6) = 19
  ZV_CHARGE(19);
  op_phx(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  op_lda(ctx, kRtStaging);
  ZV_JSR_WATCH(0x038EB9, 0x039052, bank_03_9052);
  // est. [$8EBC] SEP #$20 (3) REP #$10 (3) PLX (5) PLY (5) = 16
  ZV_CHARGE(16);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  op_plx(ctx);
  op_ply(ctx);
next_row:
  // est. [$8EC2] INX (2) INX (2) INX (2) INY (2) INY (2) CPY #$0016 (3) BNE $8E77 (2) = 15
  ZV_BLOCK_WATCH(15);
  op_inx(ctx);
  op_inx(ctx);
  op_inx(ctx);
  op_iny(ctx);
  op_iny(ctx);
  op_cpy(ctx, kRtRows);
  OP_BRANCH(!ctx->flag_z, row);
  // est. [$8ECC] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x038ECD);
}

// ---- $8ECE: two BCD digits ----
// The high digit of A to $0480 + Y, the low digit to $0481 + Y (and left in A).
ZevazeResult bank_03_8ECE_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x038ECE);
  // [$8ECE] PHA (3) LSR A (2) LSR A (2) LSR A (2) LSR A (2) STA $0480,Y (5) PLA (4)
  // AND #$0F (2) STA $0481,Y (5) RTS (6) = 33
  ZV_CHARGE(33);
  op_pha(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  wr8(ctx, ea_absy(ctx, kRtStaging), (uint8_t)ctx->a);
  op_pla(ctx);
  op_and(ctx, 0x0F);
  wr8(ctx, ea_absy(ctx, kRtStaging + 1), (uint8_t)ctx->a);
  ZV_RTS(0x038EDC);
}

// ---- $8EDD: machine icon of a row ----
// A = byte 0 of the time. An entry with flags gets the machine's tile and attributes in the
// OAM entry at the write cursor, its X bit 8 cleared; the cursor advances in every case.
ZevazeResult bank_03_8EDD_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x038EDD);
  // [$8EDD] PHX (4) PHY (4) SEP #$10 (3) BIT #$F0 (2) BEQ $8F08 (2) = 15
  ZV_CHARGE(15);
  op_phx(ctx);
  op_phy(ctx);
  op_sep(ctx, 0x10);
  op_bit_imm(ctx, 0xF0);
  OP_BRANCH(ctx->flag_z, advance);
  // [$8EE5] AND #$30 (2) LSR A (2) LSR A (2) LSR A (2) TAX (2) REP #$20 (3) LDY $4B (3)
  // LDA $8736,X (5) STA $0202,Y (6) SEP #$20 (3) LDY $4D (3) LDA $4E (3) ORA #$AA (2)
  // EOR #$55 (2) AND $0400,Y (4) STA $0400,Y (5) = 49
  ZV_CHARGE(49);
  op_and(ctx, 0x30);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x20);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kRtOamCursorDp));
  zv_index_cycle(ctx, kRtMachineIcons, ctx->x);
  op_lda(ctx, rd16(ctx, ea_absx(ctx, kRtMachineIcons)));
  wr16(ctx, ea_absy(ctx, kRtOamBuffer + 2), ctx->a);
  op_sep(ctx, 0x20);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kRtOamHighByteDp));
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kRtOamHighMaskDp));
  op_ora(ctx, 0xAA);
  op_eor(ctx, 0x55);
  zv_index_cycle(ctx, kRtOamHigh, ctx->y);
  op_and(ctx, rd8(ctx, ea_absy(ctx, kRtOamHigh)));
  wr8(ctx, ea_absy(ctx, kRtOamHigh), (uint8_t)ctx->a);
advance:
  // est. [$8F08] JSL $038038 (8) = 8
  ZV_BLOCK_WATCH(8);
  ZV_JSL_WATCH(0x038F08, 0x038038, bank_03_8038);
  // [$8F0C] REP #$10 (3) PLY (5) PLX (5) RTS (6) = 19
  ZV_CHARGE(19);
  op_rep(ctx, 0x10);
  op_ply(ctx);
  op_plx(ctx);
  ZV_RTS(0x038F10);
}

// ---- $8F11: new-record markers ----
// Entries 64 and 65 become the marker sprite; a new race total of the shown course puts
// entry 64 beside its place, a new best lap puts entry 65 beside the best lap.
ZevazeResult bank_03_8F11_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038F11);
  // The course index 5 x group + course in 8 bits; the carry out of the shifts is 0 for
  // groups 0-2.
  // [$8F11] LDA #$63 (2) STA $0302 (4) STA $0306 (4) LDA #$33 (2) STA $0303 (4) STA $0307 (4)
  // LDA $90 (3) ASL A (2) ASL A (2) ADC $90 (3) ADC $53 (3) TAY (2) LDX $0F60,Y (4)
  // BMI $8F42 (2) = 41
  ZV_CHARGE(41);
  op_lda(ctx, 0x63);
  abs8w(ctx, kRtMarkerTotal + 2, 0x63);
  abs8w(ctx, kRtMarkerLap + 2, 0x63);
  op_lda(ctx, 0x33);
  abs8w(ctx, kRtMarkerTotal + 3, 0x33);
  abs8w(ctx, kRtMarkerLap + 3, 0x33);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kCourseGroupChoiceDp));
  op_asl_a(ctx);
  op_asl_a(ctx);
  zv_dp_cycle(ctx);
  op_adc(ctx, dp8(ctx, kCourseGroupChoiceDp));
  zv_dp_cycle(ctx);
  op_adc(ctx, dp8(ctx, kCourseChoiceDp));
  op_tay(ctx);
  zv_index_cycle(ctx, kRecPlaceMarks, ctx->y);
  op_ldx(ctx, rd8(ctx, ea_absy(ctx, kRecPlaceMarks)));
  OP_BRANCH(ctx->flag_n, lap);
  // [$8F2F] LDA $038F57,X (5) STA $0300 (4) LDA $038F61,X (5) STA $0301 (4) LDA #$FC (2)
  // STA $0410 (4) = 24
  ZV_CHARGE(24);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kRtPlaceXLong)));
  abs8w(ctx, kRtMarkerTotal, (uint8_t)ctx->a);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kRtPlaceYLong)));
  abs8w(ctx, kRtMarkerTotal + 1, (uint8_t)ctx->a);
  op_lda(ctx, 0xFC);
  abs8w(ctx, kRtMarkerHigh, 0xFC);
lap:
  // [$8F42] LDA $0F70,Y (4) BMI $8F56 (2) = 6
  ZV_BLOCK_WATCH(6);
  zv_index_cycle(ctx, kRecLapMarks, ctx->y);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, kRecLapMarks)));
  OP_BRANCH(ctx->flag_n, done);
  // [$8F47] LDA #$0F (2) STA $0304 (4) LDA #$87 (2) STA $0305 (4) LDA #$0C (2)
  // TRB $0410 (6) RTS (6) = 26
  ZV_CHARGE(26);
  op_lda(ctx, 0x0F);
  abs8w(ctx, kRtMarkerLap, 0x0F);
  op_lda(ctx, 0x87);
  abs8w(ctx, kRtMarkerLap + 1, 0x87);
  op_lda(ctx, 0x0C);
  abs8w(ctx, kRtMarkerHigh, (uint8_t)op_trb(ctx, abs8(ctx, kRtMarkerHigh)));
  ZV_RTS(0x038F56);
done:
  // [$8F56] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x038F56);
}

// ---- $8F6B: attribute clearing of a row ----
// X = the time's offset, Y = 2 x row. A time without the race-type bit gets the high bytes of
// the tile-map words around its row cleared: two left of the text (three on row 9) and 13 of
// the next line from three columns left; on the best-lap row 11 of the next line only.
ZevazeResult bank_03_8F6B_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x038F6B);
  // [$8F6B] LDA $7F4800,X (5) AND #$40 (2) BNE $8FC4 (2) = 9
  ZV_CHARGE(9);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kRtSramCopyLong)));
  op_and(ctx, 0x40);
  OP_BRANCH(!ctx->flag_z, done);
  // est. PHX (4) LDA #$80 (2) STA $2115 (4) REP #$20 (3) LDA $8720,Y (6) CPY #$0014 (3) BCS (2) = 24
  ZV_CHARGE(24);
  op_phx(ctx);
  op_lda(ctx, 0x80);
  abs8w(ctx, kRtVmain, (uint8_t)ctx->a);
  op_rep(ctx, 0x20);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kRtRowVram)));
  op_cpy(ctx, kRtLapRow);
  OP_BRANCH(ctx->flag_c, lap_row);
  // Rows 0-9: VMADD := w - 2; on row 9 VMADD := w - 3 and one write first, so that the write
  // at w - 2 follows on from the step.
  // est. DEC A (2) DEC A (2) STA $2116 (5) CPY #$0012 (3) BNE (2) = 14
  ZV_CHARGE(14);
  op_dec_a(ctx);
  op_dec_a(ctx);
  abs16w(ctx, kRtVmadd, ctx->a);
  op_cpy(ctx, kRtLastTotalRow);
  OP_BRANCH(!ctx->flag_z, text_row);
  // est. DEC A (2) STA $2116 (5) SEP #$20 (3) STZ $2119 (4) REP #$20 (3) = 17
  ZV_CHARGE(17);
  op_dec_a(ctx);
  abs16w(ctx, kRtVmadd, ctx->a);
  op_sep(ctx, 0x20);
  abs8w(ctx, kRtVmdataHigh, 0x00);
  op_rep(ctx, 0x20);
text_row:
  // The write at w - 2, then 13 from three columns left of the text on the next line.
  // est. SEP #$20 (3) STZ $2119 (4) REP #$20 (3) LDA $8720,Y (6) CLC (2) ADC #$001D (3)
  //         STA $2116 (5) SEP #$20 (3) LDX #$000D (3) = 32
  ZV_BLOCK_WATCH(32);
  op_sep(ctx, 0x20);
  abs8w(ctx, kRtVmdataHigh, 0x00);
  op_rep(ctx, 0x20);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kRtRowVram)));
  op_clc(ctx);
  op_adc(ctx, 0x001D);
  abs16w(ctx, kRtVmadd, ctx->a);
  op_sep(ctx, 0x20);
  op_ldx(ctx, 0x000D);
clear_loop:
  // est. STZ $2119 (4) DEX (2) BNE (2) = 8
  ZV_BLOCK_WATCH(8);
  abs8w(ctx, kRtVmdataHigh, 0x00);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_z, clear_loop);
  // est. PLX (5) RTS (6) = 11
  ZV_CHARGE(11);
  op_plx(ctx);
  ZV_RTS(0x038FC4);
lap_row:
  // The best-lap row: 11 writes from w + $1F.
  // est. CLC (2) ADC #$001F (3) STA $2116 (5) SEP #$20 (3) LDX #$000B (3) BRA (3) = 19
  ZV_BLOCK_WATCH(19);
  op_clc(ctx);
  op_adc(ctx, 0x001F);
  abs16w(ctx, kRtVmadd, ctx->a);
  op_sep(ctx, 0x20);
  op_ldx(ctx, 0x000B);
  goto clear_loop;
done:
  // [$8FC4] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x038FC4);
}
