// The race clock, the speed digits and the number display of the race screen. The clock puts
// race_time into the fixed clock entries of the status sprite block as sprite digits (upper
// tile $80 + d, lower tile $90 + d); the speed digits turn the shown slot's speed into three
// status-layer digits of V x 100 / 1024, with V = S + S^2 / 2048 from the hardware multiplier;
// the number shows $0DC8 (at most 20) in OAM entries 48-51, coloured and blinked by how close
// it is to the limit $0CF0, and at its end the palette of one status-layer cell flips every
// 32 frames.
//
// D = 0 and DB = $00 by the callers' contract. The clock and its digit writers fill
// $A880-$A8B0 and the palette flip $A97B-$A989 instruction by instruction, so their charges
// are exact base-cycle sums; the speed digits and the number are worked out from their steps
// (estimates). Block heads and calls past the entries check the watchdog only.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/status_ops.h"

namespace {

enum { kShownSpeedSlot = 0x0DCD, kSpeedDigits = 0x0A58, kScratch0Dp = 0x00, kScratch2Dp = 0x02 };
enum {
  kNumberValue = kPlayerStartPlace, kNumberRedraw = 0x0DC9, kNumberLimit = 0x0CF0,
  kBlinkNoFlag = 0x0EEF, kBlinkCount = 0x0CF9, kLeadingMaskDp = 0xD2, kNumberTiles = 0x02C2,
  kNumberHigh = 0x040C, kFlipCellAttribute = 0x0AD5,
};
enum { kWrmpya = 0x4202, kWrmpyb = 0x4203, kWrdivl = 0x4204, kWrdivb = 0x4206 };
enum { kRddivl = 0x4214, kRdmpyl = 0x4216, kRdmpyh = 0x4217 };

// Upper and lower sprite-digit tiles of the low nibble of A at $0208,X/$020C,X.
// [$A8A3] AND #$0F (2) CLC (2) ADC #$80 (2) STA $0208,X (5) ADC #$10 (2) STA $020C,X (5) = 18
void low_digit(CpuContext *ctx) {
  op_and(ctx, 0x0F);
  op_clc(ctx);
  op_adc(ctx, 0x80);
  so_sta_x(ctx, kOamBuffer + 0x08);
  op_adc(ctx, 0x10);
  so_sta_x(ctx, kOamBuffer + 0x0C);
}
// The high nibble at $0200,X/$0204,X, with Y := A.
// [$A892] TAY (2) LSR A x4 (8) CLC (2) ADC #$80 (2) STA $0200,X (5) ADC #$10 (2)
//         STA $0204,X (5) TYA (2) = 28
void high_digit(CpuContext *ctx) {
  op_tay(ctx);
  for (int i = 0; i < 4; i++) op_lsr_a(ctx);
  op_clc(ctx);
  op_adc(ctx, 0x80);
  so_sta_x(ctx, kOamBuffer + 0x00);
  op_adc(ctx, 0x10);
  so_sta_x(ctx, kOamBuffer + 0x04);
  op_tya(ctx);
}
// The digit writers listed above and the return: AND #$0F (2) CLC (2) ADC #$80 (2) STA $0208,X (5)
// + ADC #$10 (2) STA $020C,X (5) = 18; TAY (2) LSR A x4 (8) CLC (2) ADC #$80 (2) STA $0200,X (5)
// + ADC #$10 (2) STA $0204,X (5) TYA (2) = 28; RTS (6) = 6
enum { kLowDigitCycles = 18, kHighDigitCycles = 28, kRtsCycles = 6 };

}  // namespace

// ---- $A880: race clock ----
// Minutes (low nibble) into entries 32/33, seconds into 35/36 and 37/38, hundredths into
// 40/41 and 42/43 (tile bytes only). Leaves X = $A2, Y = the hundredths byte.
ZevazeResult bank_00_A880_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A880);
  // [$A880] LDX #$7A (2) LDA $C0 (3) JSR $A8A3 (6) = 11
  ZV_CHARGE(11);
  op_ldx(ctx, 0x7A);
  so_lda_dp(ctx, kRaceTimeDp);
  ZV_JSR_WATCH(0x00A884, 0x00A8A3, bank_00_A8A3);
  // [$A887] LDX #$8E (2) LDA $C1 (3) JSR $A892 (6) = 11
  ZV_CHARGE(11);
  op_ldx(ctx, 0x8E);
  so_lda_dp(ctx, kRaceTimeDp + 1);
  ZV_JSR_WATCH(0x00A88B, 0x00A892, bank_00_A892);
  // Then on through the pair writer's code from $A892 to its RTS:
  // [$A88E] LDX #$A2 (2) LDA $C2 (3) TAY (2) LSR A x4 (8) CLC (2)
  //         ADC #$80 (2) STA $0200,X (5) ADC #$10 (2) STA $0204,X (5) TYA (2) AND #$0F (2)
  //         CLC (2) ADC #$80 (2) STA $0208,X (5) ADC #$10 (2) STA $020C,X (5) RTS (6) = 57
  ZV_CHARGE(5 + kHighDigitCycles + kLowDigitCycles + kRtsCycles);
  op_ldx(ctx, 0xA2);
  so_lda_dp(ctx, kRaceTimeDp + 2);
  high_digit(ctx);
  low_digit(ctx);
  ZV_RTS(0x00A8B0);
}

// ---- $A892: sprite digit pair ----
// A = a BCD byte, X = the offset of the first entry's tile byte from $0200: tens into the
// entries at X and X + 4, units into X + 8 and X + 12. Returns Y = the byte, A = $90 + units.
ZevazeResult bank_00_A892_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A892);
  // charged 52: TAY (2) LSR A x4 (8) CLC (2) ADC #$80 (2) STA $0200,X (5) ADC #$10 (2)
  // + STA $0204,X (5) TYA (2) = 28; AND #$0F (2) CLC (2) ADC #$80 (2) STA $0208,X (5)
  // + ADC #$10 (2) STA $020C,X (5) = 18; RTS (6) = 6
  ZV_CHARGE(kHighDigitCycles + kLowDigitCycles + kRtsCycles);
  high_digit(ctx);
  low_digit(ctx);
  ZV_RTS(0x00A8B0);
}

// ---- $A8A3: one sprite digit ----
// The low nibble of A into the entries at X + 8 and X + 12. Returns A = $90 + digit, carry
// clear.
ZevazeResult bank_00_A8A3_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A8A3);
  // charged 24: AND #$0F (2) CLC (2) ADC #$80 (2) STA $0208,X (5) ADC #$10 (2) STA $020C,X (5)
  // + = 18; RTS (6) = 6
  ZV_CHARGE(kLowDigitCycles + kRtsCycles);
  low_digit(ctx);
  ZV_RTS(0x00A8B0);
}

// ---- $A8B1: the number display ----
// Starts $0DC8 (capped at 20) / 10 on the divider; outside race type 0 does nothing more.
// Redraws the digits when asked ($0DC9) or while race_status is set (tens 0: entries 48-49
// pushed off by the high-table value $0F), runs the palette flip, then colours the number by
// $0DC8 against the limit: steady (palette 0) below 3 or more than 2 below the limit, else
// blinking in palette 1 (at the limit, period 25) or 2 (1-2 below, period 41), asking for the
// warning message unless $0EEF is set. Keeps 8-bit registers and X.
ZevazeResult bank_00_A8B1_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A8B1);
  // [$A8B1] LDA $0DC8 (4) CMP #$15 (2) BCC (2) = 8
  ZV_CHARGE(8);
  so_lda(ctx, kNumberValue);
  op_cmp(ctx, 21);
  OP_BRANCH(!ctx->flag_c, Ldivide);
  // LDA #$14 (2) = 2
  ZV_CHARGE(2);
  op_lda(ctx, 20);
Ldivide:
  // STA $4204 (4) STZ $4205 (4) LDA #$0A (2) STA $4206 (4) LDA $58 (3) BEQ (2) = 19
  ZV_BLOCK_WATCH(19);
  so_sta(ctx, kWrdivl);
  so_stz(ctx, kWrdivl + 1);
  op_lda(ctx, 10);
  so_sta(ctx, kWrdivb);
  so_lda_dp(ctx, kRaceTypeDp);
  OP_BRANCH(ctx->flag_z, Lracing);
  // est. RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00A8C6);
Lracing:
  // LDA $C3 (3) BNE (2) = 5
  ZV_BLOCK_WATCH(5);
  so_lda_dp(ctx, kRaceStatusDp);
  OP_BRANCH(!ctx->flag_z, Lredraw);
  // LDA $0DC9 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  so_lda(ctx, kNumberRedraw);
  OP_BRANCH(ctx->flag_z, Lflip);
Lredraw:
  // LDA #$20 (2) TSB $0AD1 (6) STZ $0DC9 (4) LDA $4214 (4) BNE (2) = 18
  ZV_BLOCK_WATCH(18);
  op_lda(ctx, 0x20);
  wr8(ctx, ea_abs(ctx, kPort0Requests), (uint8_t)op_tsb(ctx, abs8(ctx, kPort0Requests)));
  so_stz(ctx, kNumberRedraw);
  so_lda(ctx, kRddivl);
  OP_BRANCH(!ctx->flag_z, Ltens);
  // LDA #$0F (2) STA $D2 (3) BRA (3) = 8
  ZV_CHARGE(8);
  op_lda(ctx, 0x0F);
  so_sta_dp(ctx, kLeadingMaskDp);
  goto Lunits;
Ltens:
  // CLC (2) ADC #$80 (2) STA $02C2 (4) ADC #$10 (2) STA $02C6 (4) STZ $D2 (3) = 17
  ZV_BLOCK_WATCH(17);
  op_clc(ctx);
  op_adc(ctx, 0x80);
  so_sta(ctx, kNumberTiles);
  op_adc(ctx, 0x10);
  so_sta(ctx, kNumberTiles + 4);
  zv_dp_cycle(ctx);
  dp8w(ctx, kLeadingMaskDp, 0);
Lunits:
  // LDA $4216 (4) CLC (2) ADC #$80 (2) STA $02CA (4) ADC #$10 (2) STA $02CE (4) = 18
  ZV_BLOCK_WATCH(18);
  so_lda(ctx, kRdmpyl);
  op_clc(ctx);
  op_adc(ctx, 0x80);
  so_sta(ctx, kNumberTiles + 8);
  op_adc(ctx, 0x10);
  so_sta(ctx, kNumberTiles + 12);
Lflip:
  // JSR $A97B (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x00A8F9, 0x00A97B, bank_00_A97B);
  // LDY $0DC8 (4) CPY #$03 (2) BCC (2) = 8
  ZV_CHARGE(8);
  op_ldy(ctx, abs8(ctx, kNumberValue));
  op_cpy(ctx, 3);
  OP_BRANCH(!ctx->flag_c, Lsteady);
  // CPY $0CF0 (4) BCS (2) = 6
  ZV_CHARGE(6);
  op_cpy(ctx, abs8(ctx, kNumberLimit));
  OP_BRANCH(ctx->flag_c, LformA);
  // TYA (2) CLC (2) ADC #$02 (2) CMP $0CF0 (4) BCS (2) = 12
  ZV_CHARGE(12);
  op_tya(ctx);
  op_clc(ctx);
  op_adc(ctx, 2);
  op_cmp(ctx, abs8(ctx, kNumberLimit));
  OP_BRANCH(ctx->flag_c, LformB);
Lsteady:
  // LDA #$31 (2) PHA (3) STZ $0CF9 (4) BRA (3) = 12
  ZV_BLOCK_WATCH(12);
  op_lda(ctx, 0x31);
  op_pha(ctx);
  so_stz(ctx, kBlinkCount);
  goto Lshown;
LformA:
  // LDA #$33 (2) PHA (3) LDY #$19 (2) BRA (3) = 10
  ZV_BLOCK_WATCH(10);
  op_lda(ctx, 0x33);
  op_pha(ctx);
  op_ldy(ctx, 0x19);
  goto Lwarning;
LformB:
  // LDA #$35 (2) PHA (3) LDY #$29 (2) = 7
  ZV_BLOCK_WATCH(7);
  op_lda(ctx, 0x35);
  op_pha(ctx);
  op_ldy(ctx, 0x29);
Lwarning:
  // LDA $0EEF (4) BNE (2) = 6
  ZV_BLOCK_WATCH(6);
  so_lda(ctx, kBlinkNoFlag);
  OP_BRANCH(!ctx->flag_z, Lcount);
  // LDA #$20 (2) TSB $B8 (5) = 7
  ZV_CHARGE(7);
  op_lda(ctx, 0x20);
  zv_dp_cycle(ctx);
  dp8w(ctx, kRaceFlagsDp, (uint8_t)op_tsb(ctx, dp8(ctx, kRaceFlagsDp)));
Lcount:
  // INC $0CF9 (6) LDA $0CF9 (4) CMP #$09 (2) BCC (2) = 14
  ZV_BLOCK_WATCH(14);
  op_inc_abs(ctx, kBlinkCount);
  so_lda(ctx, kBlinkCount);
  op_cmp(ctx, 9);
  OP_BRANCH(!ctx->flag_c, Lhidden);
  // CPY $0CF9 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  op_cpy(ctx, abs8(ctx, kBlinkCount));
  OP_BRANCH(ctx->flag_z, Lrestart);
  // BCS (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, Lshown);
Lrestart:
  // STZ $0CF9 (4) = 4
  ZV_BLOCK_WATCH(4);
  so_stz(ctx, kBlinkCount);
Lhidden:
  // PLA (4) LDA #$FF (2) STA $040C (4) RTS (6) = 16
  ZV_BLOCK_WATCH(16);
  op_pla(ctx);
  op_lda(ctx, 0xFF);
  so_sta(ctx, kNumberHigh);
  ZV_RTS(0x00A978);
Lshown:
  // LDA $0CF9 (4) CMP #$0A (2) BNE (2) = 8
  ZV_BLOCK_WATCH(8);
  so_lda(ctx, kBlinkCount);
  op_cmp(ctx, 10);
  OP_BRANCH(!ctx->flag_z, Lcolour);
  // LDA #$10 (2) TSB $0AD1 (6) = 8
  ZV_CHARGE(8);
  op_lda(ctx, 0x10);
  wr8(ctx, ea_abs(ctx, kPort0Requests), (uint8_t)op_tsb(ctx, abs8(ctx, kPort0Requests)));
Lcolour:
  // PLA (4) STA $02C3 (4) STA $02C7 (4) STA $02CB (4) STA $02CF (4) LDA $D2 (3) STA $040C (4)
  // RTS (6) = 33
  ZV_BLOCK_WATCH(33);
  op_pla(ctx);
  for (int k = 0; k < 4; k++) so_sta(ctx, (uint16_t)(kNumberTiles + 1 + 4 * k));
  so_lda_dp(ctx, kLeadingMaskDp);
  so_sta(ctx, kNumberHigh);
  ZV_RTS(0x00A97A);
}

// ---- $A97B: palette flip of the status-layer cell $0AD4 ----
// Every 32 frames (frame_counter AND $1F = 0) the attribute byte $0AD5 flips palette bits
// ($0C).
ZevazeResult bank_00_A97B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A97B);
  // [$A97B] LDA $51 (3) AND #$1F (2) BNE $A989 (2) = 7
  ZV_CHARGE(7);
  so_lda_dp(ctx, kFrameCounterDp);
  op_and(ctx, 0x1F);
  OP_BRANCH(!ctx->flag_z, La989);
  // [$A981] LDA $0AD5 (4) EOR #$0C (2) STA $0AD5 (4) = 10
  ZV_CHARGE(10);
  so_lda(ctx, kFlipCellAttribute);
  op_eor(ctx, 0x0C);
  so_sta(ctx, kFlipCellAttribute);
La989:
  // [$A989] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00A989);
}

// ---- $A98A: speed digits ----
// The speed word S of the slot at $0DCD: V = ((((S_hi^2 & $FF) << 8 | (S_lo^2 >> 8)) >> 1)
// + S_lo x S_hi) >> 2) + S (16-bit, wrapping), then three status-layer digits $0A58-$0A5A of
// V x 100 / 1024, each truncated; 9, 9, 9 from V = $2800 on. DP $00-$03 are scratch. P is
// restored.
ZevazeResult bank_00_A98A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A98A);
  // [$A98A] PHP (3) SEP #$30 (3) LDX $0DCD (4) LDA $0B21,X (4) STA $4202 (4) STA $4203 (4)
  //         NOP x4 (8) LDA $4216 (4) STA $01 (3) LDA $0B20,X (4) STA $4202 (4) STA $4203 (4)
  //         NOP x4 (8) LDA $4217 (4) STA $00 (3) LDA $0B21,X (4) STA $4203 (4) NOP x4 (8)
  //         REP #$20 (3) LDA $00 (4) LSR A (2) CLC (2) ADC $4216 (5) LSR A (2) LSR A (2)
  //         CLC (2) ADC $0B20,X (5) STA $02 (4) LSR A (2) LSR A (2) STA $00 (4) XBA (3)
  //         AND #$00FF (3) CMP #$000A (3) BCS (2) = 130
  ZV_CHARGE(130);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_ldx(ctx, abs8(ctx, kShownSpeedSlot));
  so_lda_x(ctx, kSlotSpeed + 1);
  so_sta(ctx, kWrmpya);
  so_sta(ctx, kWrmpyb);
  so_lda(ctx, kRdmpyl);
  so_sta_dp(ctx, kScratch0Dp + 1);
  so_lda_x(ctx, kSlotSpeed);
  so_sta(ctx, kWrmpya);
  so_sta(ctx, kWrmpyb);
  so_lda(ctx, kRdmpyh);
  so_sta_dp(ctx, kScratch0Dp);
  so_lda_x(ctx, kSlotSpeed + 1);
  so_sta(ctx, kWrmpyb);
  op_rep(ctx, 0x20);
  so_lda_dp(ctx, kScratch0Dp);
  op_lsr_a(ctx);
  op_clc(ctx);
  op_adc(ctx, abs16(ctx, kRdmpyl));
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_clc(ctx);
  zv_index_cycle(ctx, kSlotSpeed, ctx->x);
  op_adc(ctx, rd16(ctx, ea_absx(ctx, kSlotSpeed)));
  so_sta_dp(ctx, kScratch2Dp);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  so_sta_dp(ctx, kScratch0Dp);
  op_xba(ctx);
  op_and(ctx, 0x00FF);
  op_cmp(ctx, 10);
  OP_BRANCH(ctx->flag_c, Lnines);
  // est. SEP #$20 (3) STA $0A58 (4) REP #$20 (3) LDA $00 (4) AND #$00FF (3) STA $00 (4) LDA $02 (4)
  // AND #$03FF (3) CLC (2) ADC $00 (4) ASL A (2) STA $00 (4) XBA (3) SEP #$20 (3)
  // STA $0A59 (4) REP #$20 (3) LDA $00 (4) AND #$00FF (3) STA $00 (4) ASL A (2) ASL A (2)
  // CLC (2) ADC $00 (4) ASL A (2) XBA (3) SEP #$20 (3) STA $0A5A (4) PLP (4) RTS (6) = 96
  ZV_CHARGE(96);
  op_sep(ctx, 0x20);
  so_sta(ctx, kSpeedDigits);
  op_rep(ctx, 0x20);
  so_lda_dp(ctx, kScratch0Dp);
  op_and(ctx, 0x00FF);
  so_sta_dp(ctx, kScratch0Dp);
  so_lda_dp(ctx, kScratch2Dp);
  op_and(ctx, 0x03FF);
  op_clc(ctx);
  op_adc(ctx, dp16(ctx, kScratch0Dp));
  op_asl_a(ctx);
  so_sta_dp(ctx, kScratch0Dp);
  op_xba(ctx);
  op_sep(ctx, 0x20);
  so_sta(ctx, kSpeedDigits + 1);
  op_rep(ctx, 0x20);
  so_lda_dp(ctx, kScratch0Dp);
  op_and(ctx, 0x00FF);
  so_sta_dp(ctx, kScratch0Dp);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_clc(ctx);
  op_adc(ctx, dp16(ctx, kScratch0Dp));
  op_asl_a(ctx);
  op_xba(ctx);
  op_sep(ctx, 0x20);
  so_sta(ctx, kSpeedDigits + 2);
  op_plp(ctx);
  ZV_RTS(0x00AA05);
Lnines:
  // SEP #$20 (3) LDA #$09 (2) STA $0A58 (4) STA $0A59 (4) STA $0A5A (4) PLP (4) RTS (6) = 27
  ZV_BLOCK_WATCH(27);
  op_sep(ctx, 0x20);
  op_lda(ctx, 9);
  so_sta(ctx, kSpeedDigits);
  so_sta(ctx, kSpeedDigits + 1);
  so_sta(ctx, kSpeedDigits + 2);
  op_plp(ctx);
  ZV_RTS(0x00AA05);
}
