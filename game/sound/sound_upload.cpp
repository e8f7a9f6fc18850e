// The sound program upload: a stream of {length, APU RAM address, data} blocks sent to the
// sound unit's boot loader through the four ports, ended by a block of length 0 whose address
// starts the program. $F806 sends the main stream from $01:8000; $F7E0 first asks the running
// sound program for its loader ($FF on port 0), then sends the course's stream from
// $02:CB00 + b, b from the ROM table $03:9E68 by the course value $0AD8. Both share the
// handshake and block loop from $F810; $F878 fetches the stream's bytes through the 24-bit
// pointer DP $00-$02 plus Y (Y from $8000, the bank byte stepping when Y wraps).
//
// Ports: a 16-bit read of $2140 until the loader shows $AA/$BB; per block one 16-bit write of
// the address to $2142, port 1 := 1 (data follows) or 0 (start), the kick on port 0 and its
// echo; per data byte one 16-bit write {index, byte} to $2140, and the next byte is fetched
// before the echo of the index is awaited. Kicks: $CC, then last index + 4 (4 in place of 0).
// Every poll charges its cycles, so the sound unit, brought up to the CPU's time at each port
// read, advances between polls. Nothing times out: a loader that never answers is bounded by
// the per-frame watchdog only.
//
// While the scheduler runs, both uploads leave at once as a yield at their own address, and
// the scheduler's interpreter runs them from the ROM.
//
// Cycle charges: the instructions are worked out from the steps and fill $F7E0-$F882 byte for
// byte; each block is the exact base-cycle sum of its list, with D = 0 (required by $F7E0's
// pointer set-up): no direct-page extra. Block heads check the watchdog without a deadline
// yield (ZV_BLOCK_WATCH): their addresses come from the worked-out lists, and outside the
// scheduler the deadline never asks for one anyway. In ROM address order: $F7E0, $F806, $F878.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum : uint16_t {
  kApuPort0 = 0x2140, kApuPort1 = 0x2141, kApuPort2 = 0x2142,
  kStreamPointerDp = 0x00, kStreamBankDp = 0x02,
};
enum : uint32_t { kCourseStreamTable = 0x039E68 };

// CMP $2140 at the accumulator's width: the 16-bit form reads ports 0 and 1 as one word.
void cmp_port0(CpuContext *ctx) {
  uint16_t v = ctx->flag_m ? cpu_read8(ctx, ctx->db, kApuPort0) : cpu_read16(ctx, ctx->db, kApuPort0);
  op_cmp(ctx, v);
}
// REP #$20 ; STA port ; SEP #$20: one 16-bit write of two adjacent ports.
void write_port_pair(CpuContext *ctx, uint16_t port) {
  op_rep(ctx, 0x20);
  cpu_write16(ctx, ctx->db, port, ctx->a);
  op_sep(ctx, 0x20);
}

// From $F810 to the end: the loader handshake, then block after block up to the start block.
// Entry widths M0X0.
ZevazeResult upload_stream(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. [$F810] LDY #$8000 (3) LDA #$BBAA (3) = 6
  ZV_BLOCK_WATCH(6);
  op_ldy(ctx, 0x8000);
  op_lda(ctx, 0xBBAA);
loader_ready:
  // est. [$F816] CMP $2140 (5) BNE (2) = 7
  ZV_BLOCK_WATCH(7);
  cmp_port0(ctx);
  OP_BRANCH(!ctx->flag_z, loader_ready);
  // est. [$F81B] SEP #$20 (3) LDA #$CC (2) = 5
  ZV_CHARGE(5);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0xCC);
block:
  // The kick waits on the stack while the header is fetched: length into X, then the address.
  // est. [$F81F] PHA (3) JSR $F878 (6) = 9
  ZV_BLOCK_WATCH(9);
  op_pha(ctx);
  ZV_JSR_WATCH(0x00F820, 0x00F878, bank_00_F878);
  // est. [$F823] XBA (3) JSR $F878 (6) = 9
  ZV_CHARGE(9);
  op_xba(ctx);
  ZV_JSR_WATCH(0x00F824, 0x00F878, bank_00_F878);
  // est. [$F827] XBA (3) TAX (2) JSR $F878 (6) = 11
  ZV_CHARGE(11);
  op_xba(ctx);
  op_tax(ctx);
  ZV_JSR_WATCH(0x00F829, 0x00F878, bank_00_F878);
  // est. [$F82C] XBA (3) JSR $F878 (6) = 9
  ZV_CHARGE(9);
  op_xba(ctx);
  ZV_JSR_WATCH(0x00F82D, 0x00F878, bank_00_F878);
  // Port 1 := 1 when data follows (CPX #1 sets the carry, ROL takes it and clears it), and
  // V := that fact (0 or 1 + $7F), kept across the kick and its echo.
  // est. [$F830] XBA (3) REP #$20 (3) STA $2142 (5) SEP #$20 (3) CPX #$0001 (3) LDA #$00 (2)
  //         ROL A (2) STA $2141 (4) ADC #$7F (2) PLA (4) STA $2140 (4) = 35
  ZV_CHARGE(35);
  op_xba(ctx);
  write_port_pair(ctx, kApuPort2);
  op_cpx(ctx, 0x0001);
  op_lda(ctx, 0x00);
  op_rol_a(ctx);
  abs8w(ctx, kApuPort1, (uint8_t)ctx->a);
  op_adc(ctx, 0x7F);
  op_pla(ctx);
  abs8w(ctx, kApuPort0, (uint8_t)ctx->a);
kick_echo:
  // est. [$F847] CMP $2140 (4) BNE (2) = 6
  ZV_BLOCK_WATCH(6);
  cmp_port0(ctx);
  OP_BRANCH(!ctx->flag_z, kick_echo);
  // est. [$F84C] BVC (2)
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_v, started);
  // est. [$F84E] JSR $F878 (6)
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00F84E, 0x00F878, bank_00_F878);
  // The byte goes to B, the index (from 0) stays in the low byte.
  // est. [$F851] XBA (3) LDA #$00 (2) = 5
  ZV_CHARGE(5);
  op_xba(ctx);
  op_lda(ctx, 0x00);
pair:
  // est. [$F854] REP #$20 (3) STA $2140 (5) SEP #$20 (3) DEX (2) BEQ (2) = 15
  ZV_BLOCK_WATCH(15);
  write_port_pair(ctx, kApuPort0);
  op_dex(ctx);
  OP_BRANCH(ctx->flag_z, last_echo);
  // est. [$F85E] XBA (3) JSR $F878 (6) = 9
  ZV_CHARGE(9);
  op_xba(ctx);
  ZV_JSR_WATCH(0x00F85F, 0x00F878, bank_00_F878);
  // est. [$F862] XBA (3)
  ZV_CHARGE(3);
  op_xba(ctx);
byte_echo:
  // est. [$F863] CMP $2140 (4) BNE (2) = 6
  ZV_BLOCK_WATCH(6);
  cmp_port0(ctx);
  OP_BRANCH(!ctx->flag_z, byte_echo);
  // est. [$F868] INC A (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_inc_a(ctx);
  goto pair;
last_echo:
  // est. [$F86B] CMP $2140 (4) BNE (2) = 6
  ZV_BLOCK_WATCH(6);
  cmp_port0(ctx);
  OP_BRANCH(!ctx->flag_z, last_echo);
next_kick:
  // Last index + 3 + the carry of the equal compare; a kick of 0 becomes 4.
  // est. [$F870] ADC #$03 (2) BEQ (2) = 4
  ZV_BLOCK_WATCH(4);
  op_adc(ctx, 0x03);
  OP_BRANCH(ctx->flag_z, next_kick);
  // est. [$F874] BRA (3)
  ZV_CHARGE(3);
  goto block;
started:
  // est. [$F876] PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00F877);
}

}  // namespace

// ---- $F7E0: course sound upload ----
// $FF on port 0 (the sound program hands the unit back to its loader), then the stream at
// $02:CB00 + b, b = 8v mod 256 + v + bit 5 of v for v = $03:9E68[$0AD8]. P restored.
ZevazeResult bank_00_F7E0_M1X1(CpuContext *ctx) {
  ZV_ENTER_INTERPRETED_IN_SCHEDULER(0x00F7E0);
  // [$F7E0] PHP (3) SEP #$30 (3) LDX $0AD8 (4) LDA $039E68,X (5) ASL A (2) ASL A (2) ASL A (2)
  //         ADC $039E68,X (5) STA $0000 (4) LDA #$4B (2) STA $0001 (4) LDA #$02 (2) STA $02 (3)
  //         LDA #$FF (2) STA $2140 (4) REP #$30 (3) BRA (3) = 53
  ZV_CHARGE(53);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_ldx(ctx, abs8(ctx, kCourseSet));
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kCourseStreamTable)));
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_adc(ctx, rd8(ctx, ea_longx(ctx, kCourseStreamTable)));
  abs8w(ctx, 0x0000, (uint8_t)ctx->a);
  op_lda(ctx, 0x4B);
  abs8w(ctx, 0x0001, (uint8_t)ctx->a);
  op_lda(ctx, 0x02);
  dp8w(ctx, kStreamBankDp, (uint8_t)ctx->a);
  op_lda(ctx, 0xFF);
  abs8w(ctx, kApuPort0, (uint8_t)ctx->a);
  op_rep(ctx, 0x30);
  return upload_stream(ctx, zv_frame);
}

// ---- $F806: main sound program upload ----
// Sends the stream at $01:8000 (pointer $01:0000, Y from $8000). P restored.
ZevazeResult bank_00_F806_M1X1(CpuContext *ctx) {
  ZV_ENTER_INTERPRETED_IN_SCHEDULER(0x00F806);
  // [$F806] PHP (3) REP #$30 (3) STZ $00 (4) LDA #$0100 (3) STA $01 (4) = 17
  ZV_CHARGE(17);
  op_php(ctx);
  op_rep(ctx, 0x30);
  dp16w(ctx, kStreamPointerDp, 0x0000);
  op_lda(ctx, 0x0100);
  dp16w(ctx, kStreamPointerDp + 1, ctx->a);
  return upload_stream(ctx, zv_frame);
}

// ---- $F878: stream byte fetch ----
// A's low byte := the byte at [DP $00] + Y (B untouched); Y + 1, and after $FFFF Y := $8000
// with the pointer's bank byte one higher.
ZevazeResult bank_00_F878_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x00F878);
  // [$F878] LDA [$00],Y (6) INY (2) BNE (2) = 10
  ZV_CHARGE(10);
  op_lda(ctx, rd8(ctx, ea_dp_long_y(ctx, kStreamPointerDp)));
  op_iny(ctx);
  OP_BRANCH(!ctx->flag_z, done);
  // [$F87D] LDY #$8000 (3) INC $02 (5) = 8
  ZV_CHARGE(8);
  op_ldy(ctx, 0x8000);
  dp8w(ctx, kStreamBankDp, (uint8_t)op_inc(ctx, dp8(ctx, kStreamBankDp)));
done:
  // [$F882] RTS (6)
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00F882);
}
