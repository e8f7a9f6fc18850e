// The status layer's digit cells and the energy meter, in status_text_buffer ($0A00 + 32 x row
// + column, a digit d as tile d): the eight-cell meter of player_energy with its end value in
// $0E23 (rows 0 and 1, columns 22-29; $10 full, $18 - k a cell with k of 8 steps, $19 above a
// cell the meter dropped from), the four-digit counter stepped towards its target once per race
// frame (row 1, columns 2-5; the counts $1000, $2000 and $3000 queue a new tile for DP $59),
// and the course's best time from the battery-RAM records (row 2).
//
// With a 16-bit accumulator the two-digit writer at $AB70 reads as other instructions: its
// AND #$0F takes the next opcode as the operand's high byte (AND #$990F) and the operand bytes
// of STA $0A01,Y become ORA ($0A,X), so it stores one word and writes no units cell.
//
// D = 0 and DB = $00 by the callers' contract. The digit writers ($AB70-$AB7E) and the best time
// ($AB4A-$AB6F) are laid out instruction by instruction (exact charges); the meter and the
// counter step are worked out from their steps (estimates, their shared digit tail placed at
// the end of $AB03-$AB49). Block heads and calls past the entries check the watchdog only.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/status_ops.h"

namespace {

enum {
  kMeterUpper = 0x0A16, kMeterLower = 0x0A36, kMeterEnd = 0x0E23, kMeterCellDp = 0xF0,
  kCounterCells = 0x22, kBestTimeOffset = kRecSlotOffset,
};
enum { kFullCell = 0x10, kEmptyCell = 0x18, kDroppedCell = 0x19, kMeterCells = 8 };
enum { kSoundCount = 0x40, kSoundMilestone = 0x80 };

// The counter's four digits through the two-digit writer, then PLP, RTS: the common tail of
// $AB00 and $AB03 (run at the accumulator width the caller left).
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
ZevazeResult counter_digits(CpuContext *ctx, ZvFrame &zv_frame) {
  // [$AB38] LDY #$22 (2) LDA $097B (4, 16-bit 5) JSR $AB70 (6)
  ZV_CHARGE(12 + (ctx->flag_m ? 0 : 1));
  op_ldy(ctx, kCounterCells);
  so_lda(ctx, kCountingDisplayWord + 1);
  ZV_JSR_WATCH(0x00AB3D, 0x00AB70, bank_00_AB70);
  // [$AB40] LDY #$24 (2) LDA $097A (4, 16-bit 5) JSR $AB70 (6)
  ZV_CHARGE(12 + (ctx->flag_m ? 0 : 1));
  op_ldy(ctx, kCounterCells + 2);
  so_lda(ctx, kCountingDisplayWord);
  ZV_JSR_WATCH(0x00AB45, 0x00AB70, bank_00_AB70);
  // [$AB48] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00AB49);
}

// One counter step: P saved, 16-bit accumulator, decimal mode.
// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult counter_step(CpuContext *ctx, ZvFrame &zv_frame) {
  // [$AB03] PHP (3) REP #$20 (3) SED (2) LDA $097A (5) CMP $097D (5) BEQ (2) = 20
  ZV_CHARGE(20);
  op_php(ctx);
  op_rep(ctx, 0x20);
  ctx->flag_d = 1;
  so_lda(ctx, kCountingDisplayWord);
  op_cmp(ctx, abs16(ctx, kCountingDisplayGoal));
  OP_BRANCH(ctx->flag_z, Lreached);
  // CLC (2) ADC #$0001 (3) STA $097A (5) CMP #$1000 (3) BCC (2) = 15
  ZV_CHARGE(15);
  op_clc(ctx);
  op_adc(ctx, 0x0001);
  so_sta(ctx, kCountingDisplayWord);
  op_cmp(ctx, 0x1000);
  OP_BRANCH(!ctx->flag_c, Lcount);
  // CMP #$4000 (3) BCS (2) = 5
  ZV_CHARGE(5);
  op_cmp(ctx, 0x4000);
  OP_BRANCH(ctx->flag_c, Lcount);
  // BIT #$0FFF (3) BNE (2) = 5
  ZV_CHARGE(5);
  op_bit_imm(ctx, 0x0FFF);
  OP_BRANCH(!ctx->flag_z, Lcount);
  // est. INC $59 (7) JSR $B0C8 (6) = 13
  ZV_CHARGE(13);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kReserveCountDp);
  ZV_JSR_WATCH(0x00AB23, 0x00B0C8, bank_00_B0C8);
  // LDA #$0080 (3) BRA (3) = 6
  ZV_CHARGE(6);
  op_lda(ctx, kSoundMilestone);
  goto Lsound;
Lcount:
  // LDA #$0040 (3) = 3
  ZV_BLOCK_WATCH(3);
  op_lda(ctx, kSoundCount);
Lsound:
  // SEP #$20 (3) ORA $0AD1 (4) STA $0AD1 (4) = 11
  ZV_BLOCK_WATCH(11);
  op_sep(ctx, 0x20);
  op_ora(ctx, abs8(ctx, kPort0Requests));
  so_sta(ctx, kPort0Requests);
  return counter_digits(ctx, zv_frame);
Lreached:
  // [$AB48] PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00AB49);
}

// The two-digit writer's second half from $AB79, 8-bit accumulator: units into $0A01,Y.
// [$AB79] AND #$0F (2) STA $0A01,Y (5) RTS (6) = 13
void units_cell(CpuContext *ctx) {
  op_and(ctx, 0x0F);
  so_sta_y(ctx, kStatusLayerCells + 1);
}
// [$AB70] PHA (3) LSR A x4 (8) STA $0A00,Y (5) PLA (4) = 20, then $AB79
void tens_cell(CpuContext *ctx) {
  op_pha(ctx);
  for (int i = 0; i < 4; i++) op_lsr_a(ctx);
  so_sta_y(ctx, kStatusLayerCells);
  op_pla(ctx);
}

}  // namespace

// ---- $AA97: energy meter ----
// Negative energy: cell 0 := $18, $0E23 := $B0, DP $F0 := 0. Full energy (DP $CA = 8; also any
// index from 9 up, which would reach past the meter): cell 7 := $10, $0E23 := $EF, DP $F0 := 7.
// Otherwise cell DP $CA := $18 - the filled steps (energy >> 5 AND 7), $0E23 := $AF + energy >> 5,
// and when the cell differs from DP $F0 the neighbour is set (the cell below full, or the cell
// above $19) and DP $F0 := the cell. Both rows get the same tile. P is restored.
ZevazeResult bank_00_AA97_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AA97);
  // [$AA97] PHP (3) SEP #$30 (3) LDY $CA (3) BPL (2) = 11
  ZV_CHARGE(11);
  op_php(ctx);
  op_sep(ctx, 0x30);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kPlayerEnergyDp + 1));
  OP_BRANCH(!ctx->flag_n, Lnonnegative);
  // est. LDA #$18 (2) STA $0A16 (4) STA $0A36 (4) LDA #$B0 (2) STA $0E23 (4) STZ $F0 (3) PLP (4)
  // RTS (6) = 29
  ZV_CHARGE(29);
  op_lda(ctx, kEmptyCell);
  so_sta(ctx, kMeterUpper);
  so_sta(ctx, kMeterLower);
  op_lda(ctx, 0xB0);
  so_sta(ctx, kMeterEnd);
  zv_dp_cycle(ctx);
  dp8w(ctx, kMeterCellDp, 0);
  op_plp(ctx);
  ZV_RTS(0x00AAB0);
Lnonnegative:
  // CPY #$08 (2) BCC (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpy(ctx, kMeterCells);
  OP_BRANCH(!ctx->flag_c, Lpartial);
  // LDA #$10 (2) STA $0A1D (4) STA $0A3D (4) LDA #$EF (2) STA $0E23 (4) LDA #$07 (2) STA $F0 (3)
  // PLP (4) RTS (6) = 31
  ZV_CHARGE(31);
  op_lda(ctx, kFullCell);
  so_sta(ctx, kMeterUpper + 7);
  so_sta(ctx, kMeterLower + 7);
  op_lda(ctx, 0xEF);
  so_sta(ctx, kMeterEnd);
  op_lda(ctx, 7);
  so_sta_dp(ctx, kMeterCellDp);
  op_plp(ctx);
  ZV_RTS(0x00AACA);
Lpartial:
  // REP #$20 (3) LDA $C9 (4) ASL A (2) ASL A (2) ASL A (2) SEP #$20 (3) XBA (3) PHA (3)
  // ADC #$AF (2) STA $0E23 (4) PLA (4) AND #$07 (2) EOR #$07 (2) CLC (2) ADC #$11 (2)
  // STA $0A16,Y (5) STA $0A36,Y (5) CPY $F0 (3) BEQ (2) = 55
  ZV_BLOCK_WATCH(55);
  op_rep(ctx, 0x20);
  so_lda_dp(ctx, kPlayerEnergyDp);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_sep(ctx, 0x20);
  op_xba(ctx);
  op_pha(ctx);
  op_adc(ctx, 0xAF);
  so_sta(ctx, kMeterEnd);
  op_pla(ctx);
  op_and(ctx, 0x07);
  op_eor(ctx, 0x07);
  op_clc(ctx);
  op_adc(ctx, kFullCell + 1);
  so_sta_y(ctx, kMeterUpper);
  so_sta_y(ctx, kMeterLower);
  zv_dp_cycle(ctx);
  op_cpy(ctx, dp8(ctx, kMeterCellDp));
  OP_BRANCH(ctx->flag_z, Ldone);
  // BCC (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_c, Lsmaller);
  // LDA #$10 (2) STA $0A15,Y (5) STA $0A35,Y (5) BRA (3) = 15
  ZV_CHARGE(15);
  op_lda(ctx, kFullCell);
  so_sta_y(ctx, kMeterUpper - 1);
  so_sta_y(ctx, kMeterLower - 1);
  goto Lstore;
Lsmaller:
  // LDA #$19 (2) STA $0A17,Y (5) STA $0A37,Y (5) = 12
  ZV_BLOCK_WATCH(12);
  op_lda(ctx, kDroppedCell);
  so_sta_y(ctx, kMeterUpper + 1);
  so_sta_y(ctx, kMeterLower + 1);
Lstore:
  // STY $F0 (3) = 3
  ZV_BLOCK_WATCH(3);
  zv_dp_cycle(ctx);
  dp8w(ctx, kMeterCellDp, (uint8_t)ctx->y);
Ldone:
  // PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00AAFF);
}

// ---- $AB00: counter digits ----
// The counter's value $097B/$097A into $0A22-$0A25 without counting (at the caller's
// accumulator width; see the file comment for the 16-bit form). P is restored.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult counter_digits_entry(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00AB00, 0));
  // [$AB00] PHP (3) BRA $AB38 (3) = 6
  ZV_CHARGE(6);
  op_php(ctx);
  return counter_digits(ctx, zv_frame);
}
ZevazeResult bank_00_AB00_M0X1(CpuContext *ctx) { return counter_digits_entry(ctx, __func__); }
ZevazeResult bank_00_AB00_M1X1(CpuContext *ctx) { return counter_digits_entry(ctx, __func__); }

// ---- $AB03: counter step, once per race frame ----
// Below (or above) its target the BCD counter $097A goes up by one (wrapping at $9999);
// $0AD1 gets $40, or $80 when the new value is $1000, $2000 or $3000, which also advances the
// word DP $59 and queues its tile ($B0C8); then the four digits are written. P is restored.
ZevazeResult bank_00_AB03_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00AB03);
  return counter_step(ctx, zv_frame);
}
ZevazeResult bank_00_AB03_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AB03);
  return counter_step(ctx, zv_frame);
}

// ---- $AB4A: best time ----
// The course's first record time at $7F:4800 + records_slot: minutes (low four bits) into
// $0A42, seconds into $0A44/$0A45, hundredths into $0A47/$0A48. Returns with 8-bit index
// registers.
ZevazeResult bank_00_AB4A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AB4A);
  // [$AB4A] REP #$10 (3) LDX $0EED (5) LDY #$0041 (3) LDA $7F4800,X (5) JSR $AB79 (6) = 22
  ZV_CHARGE(22);
  op_rep(ctx, 0x10);
  op_ldx(ctx, abs16(ctx, kBestTimeOffset));
  op_ldy(ctx, 0x0041);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kSramCopyLong)));
  ZV_JSR_WATCH(0x00AB56, 0x00AB79, bank_00_AB79);
  // [$AB59] LDY #$0044 (3) LDA $7F4801,X (5) JSR $AB70 (6) = 14
  ZV_CHARGE(14);
  op_ldy(ctx, 0x0044);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kSramCopyLong + 1)));
  ZV_JSR_WATCH(0x00AB60, 0x00AB70, bank_00_AB70);
  // [$AB63] LDY #$0047 (3) LDA $7F4802,X (5) JSR $AB70 (6) = 14
  ZV_CHARGE(14);
  op_ldy(ctx, 0x0047);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kSramCopyLong + 2)));
  ZV_JSR_WATCH(0x00AB6A, 0x00AB70, bank_00_AB70);
  // [$AB6D] SEP #$10 (3) RTS (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x10);
  ZV_RTS(0x00AB6F);
}

// ---- $AB70: BCD byte to two cells ----
// 8-bit accumulator: tens of A into $0A00,Y, units into $0A01,Y; returns A = the units digit.
// 16-bit accumulator: the word A >> 4 into $0A00,Y, then A := (A AND $990F) ORA ($0A,X).
ZevazeResult bank_00_AB70_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x00AB70);
  // [$AB70] PHA (3) LSR A x4 (8) STA $0A00,Y (5) PLA (4) AND #$0F (2) STA $0A01,Y (5) RTS (6)
  //         = 33
  ZV_CHARGE(33);
  tens_cell(ctx);
  units_cell(ctx);
  ZV_RTS(0x00AB7E);
}
ZevazeResult bank_00_AB70_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AB70);
  // charged 33: PHA (3) LSR A x4 (8) STA $0A00,Y (5) PLA (4) AND #$0F (2) STA $0A01,Y (5) RTS (6)
  ZV_CHARGE(33);
  tens_cell(ctx);
  units_cell(ctx);
  ZV_RTS(0x00AB7E);
}
ZevazeResult bank_00_AB70_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00AB70);
  // [$AB70] PHA (4) LSR A x4 (8) STA $0A00,Y (6) PLA (5) AND #$990F (3) ORA ($0A,X) (7)
  //         RTS (6) = 39
  ZV_CHARGE(39);
  tens_cell(ctx);
  op_and(ctx, 0x990F);
  zv_dp_cycle(ctx);
  op_ora(ctx, rd16(ctx, ea_dp_x_ind(ctx, kTilemapRunWordDp)));
  ZV_RTS(0x00AB7E);
}

// ---- $AB79: units cell ----
// The low four bits of A into $0A01,Y; returns A = that digit.
ZevazeResult bank_00_AB79_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x00AB79);
  // charged 13: AND #$0F (2) STA $0A01,Y (5) RTS (6)
  ZV_CHARGE(13);
  units_cell(ctx);
  ZV_RTS(0x00AB7E);
}
ZevazeResult bank_00_AB79_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AB79);
  // charged 13: AND #$0F (2) STA $0A01,Y (5) RTS (6)
  ZV_CHARGE(13);
  units_cell(ctx);
  ZV_RTS(0x00AB7E);
}
