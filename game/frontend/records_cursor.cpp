// The course-records cursor: one byte, records_course_cursor (DP $F2), 0-14 for the course
// cells (5 x course group + course) and 15 for the cell that leaves the records screens. The
// moves skip every course cell without a stored time: a cell has one when bit 7 (the in-use
// bit of the best race total) of its first record byte is set in the battery RAM's working
// copy at $7F:4800 + the cell's record offset (the word table at $00:8874, read through the
// data bank, with 16-bit index registers since offsets pass 255). The exit cell is never
// looked up. Every move requests the front end's sound through the veneer $03:805B, once for
// each cell it passes.
//
// The instruction bytes of these routines are worked out from what they do; the sequence
// fills each routine's ROM span exactly and puts its returns where they are, while the cycle
// charges are documented estimates. The moves' loops go back to the routine's own entry, the
// sound request (a full yield point); their other branch targets check the watchdog only, and
// $8340's sound request inside its worked-out sequence does not yield.
// In ROM address order: $82FD, $831C, $8340, $8420.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kRcCursorDp = 0xF2,        // records_course_cursor
  kRcExitCell = 0x0F,
  kRcRecordOffsets = 0x8874,  // word per course cell: offset of its 33 record bytes
  kRcSramCopyLong = 0x7F4800, // sram_working_copy
};

inline void rc_lda_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, off));
}
inline void rc_sta_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  dp8w(ctx, off, (uint8_t)ctx->a);
}

// ASL A ; TAY ; REP #$10 ; LDX $8874,Y ; LDA $7F4800,X ; SEP #$10: the record test of the
// course cell in A. N = the cell holds a record.
inline void rc_record_test(CpuContext *ctx) {
  op_asl_a(ctx);
  op_tay(ctx);
  op_rep(ctx, 0x10);
  op_ldx(ctx, rdx(ctx, ea_absy(ctx, kRcRecordOffsets)));
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kRcSramCopyLong)));
  op_sep(ctx, 0x10);
}

}  // namespace

// ---- $82FD: records cursor up ----
// One cell back, skipping cells without a record; below cell 0 the cursor goes to the exit
// cell (never on to 14).
ZevazeResult bank_03_82FD_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0382FD);
  // [$82FD] JSL $03805B (8) = 8
  ZV_CHARGE(8);
again:
  ZV_JSL(0x0382FD, 0x03805B, bank_03_805B);
  // [$8301] DEC $F2 (5) LDA $F2 (3) BPL $830C (2) = 10
  ZV_CHARGE(10);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kRcCursorDp);
  rc_lda_dp(ctx, kRcCursorDp);
  OP_BRANCH(!ctx->flag_n, test);
  // [$8307] LDA #$0F (2) STA $F2 (3) RTS (6) = 11
  ZV_CHARGE(11);
  op_lda(ctx, kRcExitCell);
  rc_sta_dp(ctx, kRcCursorDp);
  ZV_RTS(0x03830B);
test:
  // [$830C] ASL A (2) TAY (2) REP #$10 (3) LDX $8874,Y (6) LDA $7F4800,X (5) SEP #$10 (3)
  // BPL $82FD (2) = 23
  ZV_BLOCK_WATCH(23);
  rc_record_test(ctx);
  if (!ctx->flag_n) {
    zv_cycle(ctx);
    // [$82FD] JSL $03805B (8) = 8
    ZV_BLOCK(0x0382FD, 8);
    goto again;
  }
  // [$831B] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x03831B);
}

// ---- $831C: records cursor down ----
// One cell on, skipping cells without a record; the exit cell stops the walk and the cell
// after it is course cell 0.
ZevazeResult bank_03_831C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x03831C);
  // [$831C] JSL $03805B (8) = 8
  ZV_CHARGE(8);
again:
  ZV_JSL(0x03831C, 0x03805B, bank_03_805B);
  // [$8320] INC $F2 (5) LDA $F2 (3) CMP #$0F (2) BEQ $833F (2) = 12
  ZV_CHARGE(12);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kRcCursorDp);
  rc_lda_dp(ctx, kRcCursorDp);
  op_cmp(ctx, kRcExitCell);
  OP_BRANCH(ctx->flag_z, done);
  // [$8328] CMP #$10 (2) BNE $8330 (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x10);
  OP_BRANCH(!ctx->flag_z, test);
  // [$832C] LDA #$00 (2) STA $F2 (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x00);
  rc_sta_dp(ctx, kRcCursorDp);
test:
  // [$8330] ASL A (2) TAY (2) REP #$10 (3) LDX $8874,Y (6) LDA $7F4800,X (5) SEP #$10 (3)
  // BPL $831C (2) = 23
  ZV_BLOCK_WATCH(23);
  rc_record_test(ctx);
  if (!ctx->flag_n) {
    zv_cycle(ctx);
    // [$831C] JSL $03805B (8) = 8
    ZV_BLOCK(0x03831C, 8);
    goto again;
  }
done:
  // [$833F] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x03833F);
}

// ---- $8340: records cursor jump ----
// A = the target cell (the caller's cursor - 10 or + 10). Past the exit cell nothing happens;
// the exit cell is always taken; a course cell only when it holds a record. A move requests
// the sound, a refused one is silent.
ZevazeResult bank_03_8340_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038340);
  // est. [$8340] CMP #$10 (2) BCS $835F (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x10);
  OP_BRANCH(ctx->flag_c, done);
  // est. [$8344] CMP #$0F (2) BEQ $8359 (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, kRcExitCell);
  OP_BRANCH(ctx->flag_z, store);
  // est. [$8348] ASL A (2) TAY (2) REP #$10 (3) LDX $8874,Y (6) LDA $7F4800,X (5) SEP #$10 (3)
  // BPL $835F (2) = 23
  ZV_CHARGE(23);
  rc_record_test(ctx);
  OP_BRANCH(!ctx->flag_n, done);
  // est. [$8357] TYA (2) LSR A (2) = 4
  ZV_CHARGE(4);
  op_tya(ctx);
  op_lsr_a(ctx);
store:
  // est. [$8359] STA $F2 (3) JSL $03805B (8) = 11
  ZV_BLOCK_WATCH(11);
  rc_sta_dp(ctx, kRcCursorDp);
  ZV_JSL_WATCH(0x03835B, 0x03805B, bank_03_805B);
  // [$835F] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x03835F);
done:
  // [$835F] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x03835F);
}

// ---- $8420: records cursor as course group and course ----
// Divides the cursor by 5 by repeated subtraction: course_choice := the remainder,
// course_group_choice := the quotient (the exit cell gives group 3, course 0).
ZevazeResult bank_03_8420_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038420);
  // [$8420] LDA $F2 (3) LDX #$FF (2) SEC (2) = 7
  ZV_CHARGE(7);
  rc_lda_dp(ctx, kRcCursorDp);
  op_ldx(ctx, 0xFF);
  op_sec(ctx);
divide:
  // [$8425] INX (2) SBC #$05 (2) BCS $8425 (2) = 6
  ZV_BLOCK_WATCH(6);
  op_inx(ctx);
  op_sbc(ctx, 0x05);
  OP_BRANCH(ctx->flag_c, divide);
  // [$842A] ADC #$05 (2) STA $53 (3) STX $90 (3) RTS (6) = 14
  ZV_CHARGE(14);
  op_adc(ctx, 0x05);
  rc_sta_dp(ctx, kCourseChoiceDp);
  zv_dp_cycle(ctx);
  dp8w(ctx, kCourseGroupChoiceDp, (uint8_t)ctx->x);
  ZV_RTS(0x038430);
}
