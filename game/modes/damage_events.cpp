// The display accumulator and the race's damage events. The five damage entries take an
// amount (computed from both machines' speeds and directions for a contact with another
// machine, or a fixed per-machine byte) and end in one tail that applies the energy rule:
// subtract while player_energy is not negative, flag race_flags bit 6 when it falls from $0200
// or more to below, and stop the race (race_status bit 6, DP $CF := 6) when an event arrives
// while it is already negative. D = 0 and DB = $00 by the callers' contract. In ROM address
// order: $8782, $87A3, $8808, $881B, $8825, $882F (tail $8837).
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

enum {
  kCountingDisplayValue = 0x097D,  // 16-bit BCD target of the counting display
  kScratchDp = 0xF8,               // DP $F8/$F9: amount argument / 8 x the player's speed
  kPlayerLapCounter = 0x0D40,      // the player's word of the lap-line counters
  kEndLapCopy = 0x0F38,
  kSoundPort2Dp = 0x48,
  kWrmpya = 0x4202, kWrmpyb = 0x4203, kRdmpyh = 0x4217,
};
static const uint32_t kTurnFactorTable = 0x08EC30;  // multiplier byte per direction difference
static const uint32_t kTurnSignTable = 0x08ED20;    // 0 = subtract, else add
enum { kFullEntryFactor = 0xFAB1, kAmountTable8808 = 0xFAB5, kAmountTable881B = 0xFAB9,
       kAmountTable8825 = 0xFABD, kAmountTable882F = 0xFAC1 };

// ---- $8782: display accumulator ----
// counting_display_value += DP $F8/$F9 as four BCD digits (carry out dropped); P restored.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult display_accumulator(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x008782, 0));
  // [$8782] PHP (3) SED (2) REP #$20 (3) CLC (2) LDA $097D (4+1) ADC $F8 (3+1)
  //         STA $097D (4+1) PLP (4) RTS (6) = 34
  ZV_CHARGE(34);
  op_php(ctx);
  ctx->flag_d = 1;
  op_rep(ctx, 0x20);
  op_clc(ctx);
  op_lda(ctx, abs16(ctx, kCountingDisplayValue));
  op_adc(ctx, dp16(ctx, kScratchDp));
  abs16w(ctx, kCountingDisplayValue, ctx->a);
  op_plp(ctx);
  ZV_RTS(0x008790);
}
ZevazeResult bank_00_8782_M0X1(CpuContext *ctx) { return display_accumulator(ctx, __func__); }
ZevazeResult bank_00_8782_M1X1(CpuContext *ctx) { return display_accumulator(ctx, __func__); }

// The shared tail at $8837, amount in the 8-bit accumulator; ends the entry with its RTS. The
// sequence is an estimate fitted into $8837-$8868: the 5-byte signature table starts at $8869.
// Entry widths M1X1.
static ZevazeResult energy_rule(CpuContext *ctx, ZvFrame *f) {
  ZvFrame &zv_frame = *f;
  // [$8837] LDY $CA (3) BPL (2) = 5 (estimate)
  ZV_BLOCK(0x008837, 5);
  op_ldy(ctx, dp8(ctx, kPlayerEnergyDp + 1));
  OP_BRANCH(!ctx->flag_n, subtract);
  // LDA #$40 (2) TSB $C3 (5) LDA #$06 (2) STA $CF (3) LDA $0D40 (4) STA $0F38 (4) PLP (4)
  // RTS (6) = 30
  ZV_CHARGE(30);
  op_lda(ctx, 0x40);
  dp8w(ctx, kRaceStatusDp, (uint8_t)op_tsb(ctx, dp8(ctx, kRaceStatusDp)));
  op_lda(ctx, 0x06);
  dp8w(ctx, kRaceSequenceDp, 0x06);
  op_lda(ctx, abs8(ctx, kPlayerLapCounter));
  abs8w(ctx, kEndLapCopy, (uint8_t)ctx->a);
  op_plp(ctx);
  return zv_return(ctx, &zv_frame, 2, 0x00884A);
subtract:
  // REP #$20 (3) AND #$00FF (2+1) EOR #$FFFF (2+1) SEC (2) ADC $C9 (3+1) STA $C9 (3+1)
  // CPY #$02 (2) BCC (2) = 23
  ZV_BLOCK_WATCH(23);
  op_rep(ctx, 0x20);
  op_and(ctx, 0x00FF);
  op_eor(ctx, 0xFFFF);
  op_sec(ctx);
  op_adc(ctx, dp16(ctx, kPlayerEnergyDp));
  dp16w(ctx, kPlayerEnergyDp, ctx->a);
  op_cpy(ctx, 0x02);
  OP_BRANCH(!ctx->flag_c, done);
  // CMP #$0200 (2+1) BCS (2) = 5
  ZV_CHARGE(5);
  op_cmp(ctx, 0x0200);
  OP_BRANCH(ctx->flag_c, done);
  // SEP #$20 (3) LDA #$40 (2) TSB $B8 (5) = 10
  ZV_CHARGE(10);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x40);
  dp8w(ctx, kRaceFlagsDp, (uint8_t)op_tsb(ctx, dp8(ctx, kRaceFlagsDp)));
done:
  // PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  return zv_return(ctx, &zv_frame, 2, 0x008868);
}

// ---- $87A3: damage event of a contact with another machine ----
// X = 2 x the other machine's slot (kept). r := |8 x player speed high byte -/+ the turn
// product|, at most $7F; amount := high byte of r x the per-machine factor. Sets the sound
// triggers ($0AD2 bit 7, DP $48 bits 0-1).
ZevazeResult bank_00_87A3_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0087A3);
  // [$87A3] PHP (3) REP #$20 (3) SEP #$10 (3) LDA $0B20 (4+1) ASL A x3 (6) STA $F8 (3+1)
  //         LDA $0B20,X (4+1) LSR A x4 (8) SEP #$21 (3) STA $4202 (4) LDA $0BE0,X (4)
  //         SBC $0BE0 (4) BCS (2) = 54
  ZV_CHARGE(54);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  op_lda(ctx, abs16(ctx, kSlotSpeed));
  for (int i = 0; i < 3; i++) op_asl_a(ctx);
  dp16w(ctx, kScratchDp, ctx->a);
  zv_index_cycle(ctx, kSlotSpeed, ctx->x);
  op_lda(ctx, rd16(ctx, ea_absx(ctx, kSlotSpeed)));
  for (int i = 0; i < 4; i++) op_lsr_a(ctx);
  op_sep(ctx, 0x21);
  abs8w(ctx, kWrmpya, (uint8_t)ctx->a);
  zv_index_cycle(ctx, kSlotDirection, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kSlotDirection)));
  op_sbc(ctx, abs8(ctx, kSlotDirection));
  OP_BRANCH(ctx->flag_c, L87C6);
  // est. [$87C4] ADC #$C0 (2) = 2
  ZV_CHARGE(2);
  op_adc(ctx, 0xC0);
L87C6:
  // est. [$87C6] TXY (2) TAX (2) LDA $08EC30,X (5) STA $4203 (4) LDA $08ED20,X (5) BNE (2) = 20
  ZV_BLOCK_WATCH(20);
  op_txy(ctx);
  op_tax(ctx);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kTurnFactorTable)));
  abs8w(ctx, kWrmpyb, (uint8_t)ctx->a);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kTurnSignTable)));
  OP_BRANCH(!ctx->flag_z, L87E2);
  // est. [$87D5] LDA $F9 (3) SEC (2) SBC $4217 (4) BCS (2) = 11
  ZV_CHARGE(11);
  op_lda(ctx, dp8(ctx, kScratchDp + 1));
  op_sec(ctx);
  op_sbc(ctx, abs8(ctx, kRdmpyh));
  OP_BRANCH(ctx->flag_c, L87E8);
  // est. [$87DD] EOR #$FF (2) INC A (2) BRA (3) = 7
  ZV_CHARGE(7);
  op_eor(ctx, 0xFF);
  op_inc_a(ctx);
  goto L87E8;
L87E2:
  // est. [$87E2] LDA $F9 (3) CLC (2) ADC $4217 (4) = 9
  ZV_BLOCK_WATCH(9);
  op_lda(ctx, dp8(ctx, kScratchDp + 1));
  op_clc(ctx);
  op_adc(ctx, abs8(ctx, kRdmpyh));
L87E8:
  // est. [$87E8] TYX (2) CMP #$7F (2) BCC (2) = 6
  ZV_BLOCK_WATCH(6);
  op_tyx(ctx);
  op_cmp(ctx, 0x7F);
  OP_BRANCH(!ctx->flag_c, L87EF);
  // est. [$87ED] LDA #$7F (2) = 2
  ZV_CHARGE(2);
  op_lda(ctx, 0x7F);
L87EF:
  // est. [$87EF] STA $4202 (4) LDY $52 (3) LDA $FAB1,Y (4) STA $4203 (4) LDA #$80 (2)
  //         TSB $0AD2 (6) LDA #$03 (2) TSB $48 (5) LDA $4217 (4) BRA (3) = 37
  ZV_BLOCK_WATCH(37);
  abs8w(ctx, kWrmpya, (uint8_t)ctx->a);
  op_ldy(ctx, dp8(ctx, kVehicleChoiceDp));
  zv_index_cycle(ctx, kFullEntryFactor, ctx->y);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, kFullEntryFactor)));
  abs8w(ctx, kWrmpyb, (uint8_t)ctx->a);
  op_lda(ctx, 0x80);
  abs8w(ctx, kRaceSoundTriggers, (uint8_t)op_tsb(ctx, abs8(ctx, kRaceSoundTriggers)));
  op_lda(ctx, 0x03);
  dp8w(ctx, kSoundPort2Dp, (uint8_t)op_tsb(ctx, dp8(ctx, kSoundPort2Dp)));
  op_lda(ctx, abs8(ctx, kRdmpyh));
  return energy_rule(ctx, &zv_frame);
}

// The fixed-amount entries: PHP, SEP #$30, [sound bits], LDY $52, LDA table,Y, on to the tail.
static ZevazeResult fixed_amount(CpuContext *ctx, ZvFrame *f, uint16_t table) {
  ZvFrame &zv_frame = *f;
  (void)zv_frame;
  op_ldy(ctx, dp8(ctx, kVehicleChoiceDp));
  zv_index_cycle(ctx, table, ctx->y);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, table)));
  return energy_rule(ctx, f);
}

// ---- $8808: damage event of a contact with another machine, fixed amount; sound bits ----
ZevazeResult bank_00_8808_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008808);
  // [$8808] PHP (3) SEP #$30 (3) LDA #$80 (2) TSB $0AD2 (6) LDA #$01 (2) TSB $48 (5)
  //         LDY $52 (3) LDA $FAB5,Y (4) BRA (3) = 31
  ZV_CHARGE(31);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_lda(ctx, 0x80);
  abs8w(ctx, kRaceSoundTriggers, (uint8_t)op_tsb(ctx, abs8(ctx, kRaceSoundTriggers)));
  op_lda(ctx, 0x01);
  dp8w(ctx, kSoundPort2Dp, (uint8_t)op_tsb(ctx, dp8(ctx, kSoundPort2Dp)));
  return fixed_amount(ctx, &zv_frame, kAmountTable8808);
}

// ---- $881B, $8825: damage events of the vehicle step ----
// Each: PHP, SEP #$30, LDY $52, LDA table,Y, BRA.
ZevazeResult bank_00_881B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00881B);
  // est. PHP (3) SEP #$30 (3) LDY $52 (3) LDA abs,Y (4) BRA (3) = 16
  ZV_CHARGE(16);
  op_php(ctx);
  op_sep(ctx, 0x30);
  return fixed_amount(ctx, &zv_frame, kAmountTable881B);
}
ZevazeResult bank_00_8825_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008825);
  // est. PHP (3) SEP #$30 (3) LDY $52 (3) LDA abs,Y (4) BRA (3) = 16
  ZV_CHARGE(16);
  op_php(ctx);
  op_sep(ctx, 0x30);
  return fixed_amount(ctx, &zv_frame, kAmountTable8825);
}

// ---- $882F: damage event of the course-edge contacts (falls into the tail) ----
ZevazeResult bank_00_882F_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00882F);
  // [$882F] PHP (3) SEP #$30 (3) LDY $52 (3) LDA $FAC1,Y (4) = 13
  ZV_CHARGE(13);
  op_php(ctx);
  op_sep(ctx, 0x30);
  return fixed_amount(ctx, &zv_frame, kAmountTable882F);
}
