// The game's side of the sound ports: the per-NMI port writer, its pulse step and the sound
// request routines that game code calls. sound_command_bytes live at DP $45-$49 (DP $45 bit 7
// mutes) and sound_pulse_counter at $0EEA. D = 0 on entry (the NMI handler's and the
// handlers' convention), so no direct-page extra.
//
// Cycle charges: each routine's instructions are worked out from its steps (the widths and
// the order of the stores are given, and the routines' ROM extents fix the lengths: the lists
// of $F883, $F9D9, $F9E5, $F9FA and $FA66 fill their extents exactly, that of $FA1C is the
// closest reading of its steps). Every block is charged the exact sum of its list, written next
// to it; as only the steps are known, the sums marked "est." are estimates. Block heads check the watchdog without a deadline yield (ZV_BLOCK_WATCH), since their
// ROM addresses come from the worked-out lists. In ROM address order: $F883, $F9D9, $F9E5,
// $F9FA, $FA1C, $FA66.
#include "game/cpu_ops.h"
#include "game/routines.h"

enum { kSoundMuteDp = 0x45, kSoundPulseCounter = 0x0EEA, kPlayerSpeed = 0x0B20 };

// ---- $F883: per-NMI sound port writer ----
// After the pulse step, sends DP $46-$49 to ports $2140-$2143 and clears the event bits
// (DP $46 AND $8F, DP $47-$49 := 0). While muted, ports 1 and 3 get 0, port 0 the masked
// DP $46 and port 2 only bit 7 of DP $48, which stays set. Ports are written 0, 1, 2, 3.
ZevazeResult bank_00_F883_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F883);
  ZV_CHARGE(6);  // [$F883] JSR $F9FA (6)
  ZV_JSR(0x00F883, 0x00F9FA, bank_00_F9FA);
  ZV_CHARGE(5);  // [$F886] LDA $45 (3) BMI (2) = 5
  op_lda(ctx, dp8(ctx, kSoundMuteDp));
  OP_BRANCH(ctx->flag_n, muted);
  // [$F88A] LDA $46 (3) STA $2140 (4) AND #$8F (2) STA $46 (3) LDA $47 (3) STA $2141 (4)
  //         STZ $47 (3) LDA $48 (3) STA $2142 (4) STZ $48 (3) LDA $49 (3) STA $2143 (4)
  //         STZ $49 (3) RTS (6) = 48
  ZV_CHARGE(48);
  op_lda(ctx, dp8(ctx, 0x46));
  abs8w(ctx, 0x2140, (uint8_t)ctx->a);
  op_and(ctx, 0x8F);
  dp8w(ctx, 0x46, (uint8_t)ctx->a);
  op_lda(ctx, dp8(ctx, 0x47));
  abs8w(ctx, 0x2141, (uint8_t)ctx->a);
  dp8w(ctx, 0x47, 0);
  op_lda(ctx, dp8(ctx, 0x48));
  abs8w(ctx, 0x2142, (uint8_t)ctx->a);
  dp8w(ctx, 0x48, 0);
  op_lda(ctx, dp8(ctx, 0x49));
  abs8w(ctx, 0x2143, (uint8_t)ctx->a);
  dp8w(ctx, 0x49, 0);
  ZV_RTS(0x00F8A8);

muted:
  // [$F8A9] LDA $46 (3) AND #$8F (2) STA $46 (3) STA $2140 (4) STZ $47 (3) STZ $2141 (4)
  //         LDA $48 (3) AND #$80 (2) STA $2142 (4) STA $48 (3) STZ $49 (3) STZ $2143 (4)
  //         RTS (6) = 44
  ZV_BLOCK_WATCH(44);
  op_lda(ctx, dp8(ctx, 0x46));
  op_and(ctx, 0x8F);
  dp8w(ctx, 0x46, (uint8_t)ctx->a);
  abs8w(ctx, 0x2140, (uint8_t)ctx->a);
  dp8w(ctx, 0x47, 0);
  abs8w(ctx, 0x2141, 0);
  op_lda(ctx, dp8(ctx, 0x48));
  op_and(ctx, 0x80);
  abs8w(ctx, 0x2142, (uint8_t)ctx->a);
  dp8w(ctx, 0x48, (uint8_t)ctx->a);
  dp8w(ctx, 0x49, 0);
  abs8w(ctx, 0x2143, 0);
  ZV_RTS(0x00F8C5);
}

// ---- $F9D9: effect request ----
// Sets bit 6 of the port-1 byte ($0047 of the data bank); A, X, Y and P kept.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult effect_request(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F9D9, 0));
  // [$F9D9] PHP (3) SEP #$20 (3) PHA (3) LDA #$40 (2) TSB $0047 (6) PLA (4) PLP (4) RTS (6) = 31
  ZV_CHARGE(31);
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_pha(ctx);
  op_lda(ctx, 0x40);
  abs8w(ctx, 0x0047, (uint8_t)op_tsb(ctx, abs8(ctx, 0x0047)));
  op_pla(ctx);
  op_plp(ctx);
  ZV_RTS(0x00F9E4);
}
ZevazeResult bank_00_F9D9_M0X0(CpuContext *ctx) { return effect_request(ctx, __func__); }
ZevazeResult bank_00_F9D9_M1X0(CpuContext *ctx) { return effect_request(ctx, __func__); }
ZevazeResult bank_00_F9D9_M1X1(CpuContext *ctx) { return effect_request(ctx, __func__); }

// ---- $F9E5: pulse request ----
// Starts a port-0 pulse: sound_pulse_counter := 9 when idle, 11 while one runs (so the bits
// drop before they rise again). A, X, Y and P kept.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult pulse_request(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F9E5, 0));
  // [$F9E5] PHP (3) SEP #$20 (3) PHA (3) LDA $0EEA (4) BEQ (2) = 15
  ZV_CHARGE(15);
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_pha(ctx);
  op_lda(ctx, abs8(ctx, kSoundPulseCounter));
  OP_BRANCH(ctx->flag_z, idle);
  ZV_CHARGE(5);  // [$F9EE] LDA #$0B (2) BRA (3) = 5
  op_lda(ctx, 0x0B);
  goto store;
idle:
  ZV_BLOCK_WATCH(2);  // [$F9F2] LDA #$09 (2)
  op_lda(ctx, 0x09);
store:
  ZV_BLOCK_WATCH(18);  // [$F9F4] STA $0EEA (4) PLA (4) PLP (4) RTS (6) = 18
  abs8w(ctx, kSoundPulseCounter, (uint8_t)ctx->a);
  op_pla(ctx);
  op_plp(ctx);
  ZV_RTS(0x00F9F9);
}
ZevazeResult bank_00_F9E5_M0X0(CpuContext *ctx) { return pulse_request(ctx, __func__); }
ZevazeResult bank_00_F9E5_M1X1(CpuContext *ctx) { return pulse_request(ctx, __func__); }

// ---- $F9FA: pulse step ----
// While sound_pulse_counter runs: ORs $30 into DP $46 at counts 9 to 6, then counts down.
ZevazeResult bank_00_F9FA_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F9FA);
  ZV_CHARGE(6);  // [$F9FA] LDA $0EEA (4) BEQ (2) = 6
  op_lda(ctx, abs8(ctx, kSoundPulseCounter));
  OP_BRANCH(ctx->flag_z, done);
  ZV_CHARGE(4);  // [$F9FF] CMP #$06 (2) BCC (2) = 4
  op_cmp(ctx, 0x06);
  OP_BRANCH(!ctx->flag_c, count_down);
  ZV_CHARGE(4);  // [$FA03] CMP #$0A (2) BCS (2) = 4
  op_cmp(ctx, 0x0A);
  OP_BRANCH(ctx->flag_c, count_down);
  ZV_CHARGE(7);  // [$FA07] LDA #$30 (2) TSB $46 (5) = 7
  op_lda(ctx, 0x30);
  dp8w(ctx, 0x46, (uint8_t)op_tsb(ctx, dp8(ctx, 0x46)));
count_down:
  ZV_BLOCK_WATCH(6);  // [$FA0B] DEC $0EEA (6)
  abs8w(ctx, kSoundPulseCounter, (uint8_t)op_dec(ctx, abs8(ctx, kSoundPulseCounter)));
done:
  ZV_BLOCK_WATCH(6);  // [$FA0E] RTS (6)
  ZV_RTS(0x00FA0E);
}

// ---- $FA1C: engine rev outside races ----
// A bits 7-6 = 10 (B held, Y not): raises the player's speed $0B20 by a per-vehicle step
// from the ROM tables $00:FA79 and $02:CA37, up to $07FF; otherwise lowers it by 40 down to 0.
// The engine pitch (speed / 32, at least 1) replaces DP $47. A and X changed, P kept.
ZevazeResult bank_00_FA1C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00FA1C);
  // [$FA1C] PHP (3) SEP #$30 (3) AND #$C0 (2) CMP #$80 (2) BNE (2) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_and(ctx, 0xC0);
  op_cmp(ctx, 0x80);
  OP_BRANCH(!ctx->flag_z, run_down);
  // LDA $0B20 (4) ASL A (2) LDA $0B21 (4) ROL A (2) LDX $52 (3) ADC $FA79,X (4) TAX (2)
  // LDA $02CA37,X (5) REP #$20 (3) AND #$00FF (3) CLC (2) ADC $0B20 (5) CMP #$07FF (3)
  // BCC (2) = 44, plus 1 when the vehicle index crosses a page
  ZV_CHARGE(44);
  op_lda(ctx, abs8(ctx, kPlayerSpeed));
  op_asl_a(ctx);
  op_lda(ctx, abs8(ctx, kPlayerSpeed + 1));
  op_rol_a(ctx);  // (speed >> 7) as a byte; bit 15 of the speed in the carry
  op_ldx(ctx, dp8(ctx, 0x52));
  zv_index_cycle(ctx, 0xFA79, ctx->x);
  op_adc(ctx, cpu_read8(ctx, 0x00, (uint16_t)(0xFA79 + ctx->x)));
  op_tax(ctx);
  op_lda(ctx, cpu_read8(ctx, 0x02, (uint16_t)(0xCA37 + ctx->x)));
  op_rep(ctx, 0x20);
  op_and(ctx, 0x00FF);
  op_clc(ctx);
  op_adc(ctx, abs16(ctx, kPlayerSpeed));
  op_cmp(ctx, 0x07FF);
  OP_BRANCH(!ctx->flag_c, store);
  ZV_CHARGE(6);  // LDA #$07FF (3) BRA (3) = 6
  op_lda(ctx, 0x07FF);
  goto store;

run_down:
  // REP #$20 (3) LDA $0B20 (5) CLC (2) ADC #$FFD8 (3) BPL (2) = 15
  ZV_BLOCK_WATCH(15);
  op_rep(ctx, 0x20);
  op_lda(ctx, abs16(ctx, kPlayerSpeed));
  op_clc(ctx);
  op_adc(ctx, 0xFFD8);
  OP_BRANCH(!ctx->flag_n, store);
  ZV_CHARGE(3);  // LDA #$0000 (3)
  op_lda(ctx, 0x0000);

store:
  // STA $0B20 (5) ASL A (2) ASL A (2) ASL A (2) XBA (3) SEP #$20 (3) BNE (2) = 19
  ZV_BLOCK_WATCH(19);
  abs16w(ctx, kPlayerSpeed, ctx->a);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_xba(ctx);
  op_sep(ctx, 0x20);
  OP_BRANCH(!ctx->flag_z, pitch);
  ZV_CHARGE(2);  // INC A (2): a pitch of 0 becomes 1
  op_inc_a(ctx);
pitch:
  // est. [$FA5E] STA $0047 (4) PLP (4) RTS (6) = 14
  ZV_BLOCK_WATCH(14);
  abs8w(ctx, 0x0047, (uint8_t)ctx->a);
  op_plp(ctx);
  ZV_RTS(0x00FA65);
}

// ---- $FA66: port-3 value ----
// DP $49 := $F6 when race_type (DP $58) is 0; otherwise $96 unless bit 7 of $0CF2 is set.
ZevazeResult bank_00_FA66_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00FA66);
  ZV_CHARGE(5);  // [$FA66] LDA $58 (3) BEQ (2) = 5
  op_lda(ctx, dp8(ctx, 0x58));
  OP_BRANCH(ctx->flag_z, not_racing);
  ZV_CHARGE(6);  // [$FA6A] LDA $0CF2 (4) BMI (2) = 6
  op_lda(ctx, abs8(ctx, 0x0CF2));
  OP_BRANCH(ctx->flag_n, keep);
  ZV_CHARGE(5);  // [$FA6F] LDA #$96 (2) STA $49 (3) = 5
  op_lda(ctx, 0x96);
  dp8w(ctx, 0x49, (uint8_t)ctx->a);
keep:
  ZV_BLOCK_WATCH(6);  // [$FA73] RTS (6)
  ZV_RTS(0x00FA73);

not_racing:
  ZV_BLOCK_WATCH(11);  // [$FA74] LDA #$F6 (2) STA $49 (3) RTS (6) = 11
  op_lda(ctx, 0xF6);
  dp8w(ctx, 0x49, (uint8_t)ctx->a);
  ZV_RTS(0x00FA78);
}
