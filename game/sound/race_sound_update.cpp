// The race sound update: once per race frame it turns the race_sound_triggers (request bits
// and counters that other race code sets) and the player's speed into bits of the
// sound_command_bytes DP $46-$48, which the next port-writer NMI sends and clears. Six steps
// in a fixed order, each only ORing bits in: engine pitch (port 1), port-0 sounds, the two
// port-2 request groups, the port-2 countdown and the port-1 countdown. Priorities exist only
// within a step (the highest request bit wins).
//
// Cycle charges: the update ($F8C6-$F8DC) and the port-1 countdown ($FA0F-$FA1B) fill their
// extents exactly and are charged their exact sums. The other steps' instructions are worked
// out from their steps without a byte-exact fit to their extents; their blocks are charged the
// sums of those lists as estimates, and their block heads (not known as ROM addresses) check
// the watchdog without a deadline yield. D = 0: no direct-page extra. In ROM address order:
// $F8C6, $F8DD, $F91C, $F975, $F999, $F9BE, $FA0F.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

enum { kPort0Dp = 0x46, kPort1Dp = 0x47, kPort2Dp = 0x48, kPlayerSpeed = 0x0B20 };

namespace {

// TSB dp: ORs the accumulator's low byte into a command byte.
void or_into(CpuContext *ctx, uint8_t dp) { dp8w(ctx, dp, (uint8_t)op_tsb(ctx, dp8(ctx, dp))); }
// TRB abs: clears the accumulator's bits in a trigger cell.
void clear_bits(CpuContext *ctx, uint16_t addr) { abs8w(ctx, addr, (uint8_t)op_trb(ctx, abs8(ctx, addr))); }

// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult race_sound_update(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F8C6, 0));
  // [$F8C6] PHP (3) SEP #$30 (3) JSR $F8DD (6) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x30);
  ZV_JSR(0x00F8C9, 0x00F8DD, bank_00_F8DD);
  ZV_CHARGE(6);  // [$F8CC] JSR $F91C (6)
  ZV_JSR(0x00F8CC, 0x00F91C, bank_00_F91C);
  ZV_CHARGE(6);  // [$F8CF] JSR $F999 (6)
  ZV_JSR(0x00F8CF, 0x00F999, bank_00_F999);
  ZV_CHARGE(6);  // [$F8D2] JSR $F975 (6)
  ZV_JSR(0x00F8D2, 0x00F975, bank_00_F975);
  ZV_CHARGE(6);  // [$F8D5] JSR $F9BE (6)
  ZV_JSR(0x00F8D5, 0x00F9BE, bank_00_F9BE);
  ZV_CHARGE(6);  // [$F8D8] JSR $FA0F (6)
  ZV_JSR(0x00F8D8, 0x00FA0F, bank_00_FA0F);
  ZV_CHARGE(10);  // [$F8DB] PLP (4) RTS (6) = 10
  op_plp(ctx);
  ZV_RTS(0x00F8DC);
}

// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult engine_pitch(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F8DD, 0));
  // REP #$20 (3) LDA $0DCD (5) AND #$00FF (3) BNE (2) = 13
  ZV_CHARGE(13);
  op_rep(ctx, 0x20);
  op_lda(ctx, abs16(ctx, kTakeoverSlot));
  op_and(ctx, 0x00FF);
  OP_BRANCH(!ctx->flag_z, done);
  ZV_CHARGE(10);  // LDA $0B20 (5) CMP #$0900 (3) BCC (2) = 10
  op_lda(ctx, abs16(ctx, kPlayerSpeed));
  op_cmp(ctx, 0x0900);
  OP_BRANCH(!ctx->flag_c, below_top);
  ZV_CHARGE(6);  // LDA #$3F00 (3) BRA (3) = 6
  op_lda(ctx, 0x3F00);
  goto pitch;
below_top:
  ZV_BLOCK_WATCH(5);  // CMP #$0200 (3) BCS (2) = 5
  op_cmp(ctx, 0x0200);
  OP_BRANCH(ctx->flag_c, middle);
  ZV_CHARGE(7);  // ASL A (2) ASL A (2) BRA (3) = 7: s x 4
  op_asl_a(ctx);
  op_asl_a(ctx);
  goto pitch;
middle:
  ZV_BLOCK_WATCH(11);  // SEC (2) SBC #$0100 (3) ASL A (2) x 3 = 11: (s - $0100) x 8
  op_sec(ctx);
  op_sbc(ctx, 0x0100);
  for (int i = 0; i < 3; i++) op_asl_a(ctx);
pitch:
  // XBA (3) SEP #$20 (3) BNE (2) = 8: p = bits 8-15 in the low byte
  ZV_BLOCK_WATCH(8);
  op_xba(ctx);
  op_sep(ctx, 0x20);
  OP_BRANCH(!ctx->flag_z, nonzero);
  ZV_CHARGE(2);  // INC A (2): a pitch of 0 becomes 1
  op_inc_a(ctx);
nonzero:
  ZV_BLOCK_WATCH(10);  // TSB $47 (5) LDA $E1 (3) BEQ (2) = 10
  or_into(ctx, kPort1Dp);
  op_lda(ctx, dp8(ctx, kEffectStateDp));
  OP_BRANCH(ctx->flag_z, done);
  ZV_CHARGE(7);  // LDA #$80 (2) TSB $47 (5) = 7
  op_lda(ctx, 0x80);
  or_into(ctx, kPort1Dp);
done:
  ZV_BLOCK_WATCH(9);  // SEP #$20 (3) RTS (6) = 9
  op_sep(ctx, 0x20);
  ZV_RTS(0x00F91B);
}

}  // namespace

// ---- $F8C6: race sound update ----
// The six steps in order with 8-bit registers. P as at entry; A, X and Y changed.
ZevazeResult bank_00_F8C6_M0X1(CpuContext *ctx) { return race_sound_update(ctx, __func__); }
ZevazeResult bank_00_F8C6_M1X1(CpuContext *ctx) { return race_sound_update(ctx, __func__); }

// ---- $F8DD: engine pitch ----
// When $0DCD is 0: ORs the pitch of the player's speed into DP $47 ($3F from $0900, s >> 6
// below $0200, else (s - $0100) >> 5; at least 1), and bit 7 while DP $E1 is set. Returns with
// an 8-bit accumulator.
ZevazeResult bank_00_F8DD_M0X1(CpuContext *ctx) { return engine_pitch(ctx, __func__); }
ZevazeResult bank_00_F8DD_M1X1(CpuContext *ctx) { return engine_pitch(ctx, __func__); }

// ---- $F91C: port-0 sounds ----
// The long run ($0AD0 $80-$BD, code $30 each frame), its start (bit 7 of $0AD1), the repeating
// pattern (bit 6: $30 while $0AD0 counts 1-3, nothing 4-8, then 0), and codes $20 (bit 5) and
// $10 (bits 0-4). Setting a code clears $0AD1 and bit 4 of $0AD2.
ZevazeResult bank_00_F91C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F91C);
  ZV_CHARGE(6);  // LDA $0AD0 (4) BPL (2) = 6
  op_lda(ctx, abs8(ctx, kPort0SequenceCounter));
  OP_BRANCH(!ctx->flag_n, no_long_run);
  ZV_CHARGE(4);  // CMP #$BD (2) BNE (2) = 4
  op_cmp(ctx, 0xBD);
  OP_BRANCH(!ctx->flag_z, long_run_step);
  ZV_CHARGE(10);  // est. STZ $0AD0 (4) RTS (6) = 10
  abs8w(ctx, kPort0SequenceCounter, 0);
  ZV_RTS(0x00F974);
long_run_step:
  ZV_BLOCK_WATCH(9);  // INC $0AD0 (6) BRA (3) = 9
  op_inc_abs(ctx, kPort0SequenceCounter);
  goto code_30;

no_long_run:
  ZV_BLOCK_WATCH(6);  // LDA $0AD1 (4) BPL (2) = 6
  op_lda(ctx, abs8(ctx, kPort0Requests));
  OP_BRANCH(!ctx->flag_n, no_start);
  ZV_CHARGE(12);  // LDA #$80 (2) STA $0AD0 (4) RTS (6) = 12
  op_lda(ctx, 0x80);
  abs8w(ctx, kPort0SequenceCounter, (uint8_t)ctx->a);
  ZV_RTS(0x00F974);

no_start:
  ZV_BLOCK_WATCH(4);  // ASL A (2) BPL (2) = 4
  op_asl_a(ctx);
  OP_BRANCH(!ctx->flag_n, no_pattern);
  ZV_CHARGE(8);  // LDA $0AD0 (4) CMP #$08 (2) BNE (2) = 8
  op_lda(ctx, abs8(ctx, kPort0SequenceCounter));
  op_cmp(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, pattern_step);
  ZV_CHARGE(10);  // STZ $0AD0 (4) RTS (6) = 10
  abs8w(ctx, kPort0SequenceCounter, 0);
  ZV_RTS(0x00F974);
pattern_step:
  ZV_BLOCK_WATCH(14);  // INC $0AD0 (6) LDA $0AD0 (4) CMP #$04 (2) BCC (2) = 14
  op_inc_abs(ctx, kPort0SequenceCounter);
  op_lda(ctx, abs8(ctx, kPort0SequenceCounter));
  op_cmp(ctx, 0x04);
  OP_BRANCH(!ctx->flag_c, code_30);
  ZV_CHARGE(6);  // RTS (6): the request stays pending
  ZV_RTS(0x00F974);

no_pattern:
  ZV_BLOCK_WATCH(4);  // ASL A (2) BPL (2) = 4
  op_asl_a(ctx);
  OP_BRANCH(!ctx->flag_n, low_bits);
  ZV_CHARGE(5);  // LDA #$20 (2) BRA (3) = 5
  op_lda(ctx, 0x20);
  goto set_code;
low_bits:
  ZV_BLOCK_WATCH(2);  // BEQ (2): bits 0-4, shifted, are all that is left
  OP_BRANCH(ctx->flag_z, done);
  ZV_CHARGE(5);  // LDA #$10 (2) BRA (3) = 5
  op_lda(ctx, 0x10);
  goto set_code;
code_30:
  ZV_BLOCK_WATCH(2);  // LDA #$30 (2)
  op_lda(ctx, 0x30);
set_code:
  ZV_BLOCK_WATCH(17);  // TSB $46 (5) STZ $0AD1 (4) LDA #$10 (2) TRB $0AD2 (6) = 17
  or_into(ctx, kPort0Dp);
  abs8w(ctx, kPort0Requests, 0);
  op_lda(ctx, 0x10);
  clear_bits(ctx, kRaceSoundTriggers);
done:
  ZV_BLOCK_WATCH(6);  // RTS (6)
  ZV_RTS(0x00F974);
}

// ---- $F975: port-2 sounds, second group ----
// When $0AD2 is not 0: ORs the code of its highest request into DP $48 (bit 7: 4, bit 6: 3,
// bit 5: 2, any other: 1) and clears it.
ZevazeResult bank_00_F975_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F975);
  ZV_CHARGE(6);  // LDA $0AD2 (4) BEQ (2) = 6
  op_lda(ctx, abs8(ctx, kRaceSoundTriggers));
  OP_BRANCH(ctx->flag_z, done);
  ZV_CHARGE(2);  // BPL (2)
  OP_BRANCH(!ctx->flag_n, below_7);
  ZV_CHARGE(5);  // LDA #$04 (2) BRA (3) = 5
  op_lda(ctx, 0x04);
  goto set_code;
below_7:
  ZV_BLOCK_WATCH(4);  // ASL A (2) BPL (2) = 4
  op_asl_a(ctx);
  OP_BRANCH(!ctx->flag_n, below_6);
  ZV_CHARGE(5);  // LDA #$03 (2) BRA (3) = 5
  op_lda(ctx, 0x03);
  goto set_code;
below_6:
  ZV_BLOCK_WATCH(4);  // ASL A (2) BPL (2) = 4
  op_asl_a(ctx);
  OP_BRANCH(!ctx->flag_n, other_bits);
  ZV_CHARGE(5);  // LDA #$02 (2) BRA (3) = 5
  op_lda(ctx, 0x02);
  goto set_code;
other_bits:
  ZV_BLOCK_WATCH(2);  // LDA #$01 (2)
  op_lda(ctx, 0x01);
set_code:
  ZV_BLOCK_WATCH(9);  // TSB $48 (5) STZ $0AD2 (4) = 9
  or_into(ctx, kPort2Dp);
  abs8w(ctx, kRaceSoundTriggers, 0);
done:
  ZV_BLOCK_WATCH(6);  // RTS (6)
  ZV_RTS(0x00F998);
}

// ---- $F999: port-2 sounds, first group ----
// $0AD3 bit 7: $30, bit 6: $20 (both clear bit 4 of $0AD2), bit 5: $10, ORed into DP $48, and
// $0AD3 := 0; with none of them $0AD3 stays.
ZevazeResult bank_00_F999_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F999);
  ZV_CHARGE(6);  // LDA $0AD3 (4) BPL (2) = 6
  op_lda(ctx, abs8(ctx, kPort2FirstRequests));
  OP_BRANCH(!ctx->flag_n, below_7);
  ZV_CHARGE(13);  // LDA #$10 (2) TRB $0AD2 (6) LDA #$30 (2) BRA (3) = 13
  op_lda(ctx, 0x10);
  clear_bits(ctx, kRaceSoundTriggers);
  op_lda(ctx, 0x30);
  goto set_code;
below_7:
  ZV_BLOCK_WATCH(4);  // BIT #$40 (2) BEQ (2) = 4
  op_bit_imm(ctx, 0x40);
  OP_BRANCH(ctx->flag_z, below_6);
  ZV_CHARGE(13);  // LDA #$10 (2) TRB $0AD2 (6) LDA #$20 (2) BRA (3) = 13
  op_lda(ctx, 0x10);
  clear_bits(ctx, kRaceSoundTriggers);
  op_lda(ctx, 0x20);
  goto set_code;
below_6:
  ZV_BLOCK_WATCH(4);  // BIT #$20 (2) BEQ (2) = 4
  op_bit_imm(ctx, 0x20);
  OP_BRANCH(ctx->flag_z, done);
  ZV_CHARGE(2);  // LDA #$10 (2)
  op_lda(ctx, 0x10);
set_code:
  ZV_BLOCK_WATCH(9);  // TSB $48 (5) STZ $0AD3 (4) = 9
  or_into(ctx, kPort2Dp);
  abs8w(ctx, kPort2FirstRequests, 0);
done:
  ZV_BLOCK_WATCH(6);  // RTS (6)
  ZV_RTS(0x00F9BD);
}

// ---- $F9BE: port-2 countdown ----
// While $0EE9 runs: outside a results race ($0F50 = 0) counts it down with bit 6 of DP $48;
// otherwise clears it with bit 3.
ZevazeResult bank_00_F9BE_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F9BE);
  ZV_CHARGE(6);  // LDA $0EE9 (4) BEQ (2) = 6
  op_lda(ctx, abs8(ctx, kPort2Countdown));
  OP_BRANCH(ctx->flag_z, done);
  ZV_CHARGE(6);  // LDA $0F50 (4) BNE (2) = 6
  op_lda(ctx, abs8(ctx, kDemoRaceNumber));
  OP_BRANCH(!ctx->flag_z, stop);
  ZV_CHARGE(11);  // DEC $0EE9 (6) LDA #$40 (2) BRA (3) = 11
  op_dec_abs(ctx, kPort2Countdown);
  op_lda(ctx, 0x40);
  goto set_bit;
stop:
  ZV_BLOCK_WATCH(6);  // STZ $0EE9 (4) LDA #$08 (2) = 6
  abs8w(ctx, kPort2Countdown, 0);
  op_lda(ctx, 0x08);
set_bit:
  ZV_BLOCK_WATCH(5);  // TSB $48 (5)
  or_into(ctx, kPort2Dp);
done:
  ZV_BLOCK_WATCH(6);  // RTS (6)
  ZV_RTS(0x00F9D8);
}

// ---- $FA0F: port-1 countdown ----
// While $0F3B runs: counts it down and ORs bit 6 into DP $47.
ZevazeResult bank_00_FA0F_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00FA0F);
  ZV_CHARGE(6);  // [$FA0F] LDA $0F3B (4) BEQ (2) = 6
  op_lda(ctx, abs8(ctx, kPort1Countdown));
  OP_BRANCH(ctx->flag_z, done);
  // [$FA14] DEC $0F3B (6) LDA #$40 (2) TSB $47 (5) = 13
  ZV_CHARGE(13);
  op_dec_abs(ctx, kPort1Countdown);
  op_lda(ctx, 0x40);
  or_into(ctx, kPort1Dp);
  ZV_CHARGE(6);  // [$FA1B] RTS (6)
  ZV_RTS(0x00FA1B);
done:
  ZV_BLOCK_WATCH(6);  // [$FA1B] RTS (6)
  ZV_RTS(0x00FA1B);
}
