// Numbers as sprites and three long-call veneers into bank $03. The time writer draws DP $10
// (minutes, low four bits), DP $11 and DP $12 (BCD seconds and hundredths) as seven 8-pixel
// cells from DP $3C: digit, separator $A8, two digits, separator $B8, two digits. Digits are
// the characters $80 + d of the character writer; every writer ends in the text step, which
// moves DP $3C on by 8 (wrapping at 256). They keep the caller's widths and save no P. The
// veneers call their bank-$03 routine long with the return bytes of their own next
// instruction (PHK ; PEA ; JML), which is a JSL from the JML's address as far as the stack
// and the return go.
//
// Cycle charges: the instructions fill $D0AA-$D0F4 and $D1F0-$D209 exactly, and each block
// is charged the base-cycle sum of its list. D = 0 (the callers' convention): no direct-page
// extra. In ROM address order: $D0AA, $D0B3, $D0CF, $D0DE, $D0EA, $D0ED, $D1F0, $D1FD.
// Listings marked est. hold a call or block head at an address the steps do not give: it
// only watches the deadline (no yield there), and the listing is worked out, not known.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

// The text step's code ($D0ED-$D0F4), the end of the tile writer too.
ZevazeResult text_step_code(CpuContext *ctx, ZvFrame &zv_frame) {
  op_lda(ctx, dp8(ctx, kTextXDp));
  op_clc(ctx);
  op_adc(ctx, 0x08);
  dp8w(ctx, kTextXDp, (uint8_t)ctx->a);
  ZV_RTS(0x00D0F4);
}

// The one-digit writer's code ($D0DE-$D0E9), the end of the two-digit writer too.
// Entry widths M1X1.
ZevazeResult one_digit_code(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. [$D0DE] AND #$0F (2) CLC (2) ADC #$80 (2) JSR $D146 (6) = 12
  ZV_CHARGE(12);
  op_and(ctx, 0x0F);
  op_clc(ctx);
  op_adc(ctx, 0x80);
  ZV_JSR_WATCH(0x00D0E3, 0x00D146, bank_00_D146);
  // [$D0E6] JSR $D0ED (6)
  ZV_CHARGE(6);
  ZV_JSR(0x00D0E6, 0x00D0ED, bank_00_D0ED);
  // [$D0E9] RTS (6)
  ZV_CHARGE(6);
  ZV_RTS(0x00D0E9);
}

// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult script_veneer(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00D1F0, 0));
  // est. [$D1F0] PHP (3) SEP #$30 (3) PHK (3) PEA $D1FA (5) JML $039A29 (4) = 18
  ZV_CHARGE(18);
  op_php(ctx);
  op_sep(ctx, 0x30);
  ZV_JSL_WATCH(0x00D1F7, 0x039A29, bank_03_9A29);
  // [$D1FB] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00D1FC);
}

}  // namespace

// ---- $D0AA: results-screen veneer ----
// Runs the results-screen step $03:99C5 and returns with what it leaves.
ZevazeResult bank_00_D0AA_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00D0AA);
  // est. [$D0AA] PHK (3) PEA $D0B1 (5) JML $0399C5 (4) = 12
  ZV_CHARGE(12);
  ZV_JSL_WATCH(0x00D0AE, 0x0399C5, bank_03_99C5);
  // [$D0B2] RTS (6)
  ZV_CHARGE(6);
  ZV_RTS(0x00D0B2);
}

// ---- $D0B3: time writer ----
// Twelve entries for the time at DP $10-$12; X kept, DP $3C 56 further on.
ZevazeResult bank_00_D0B3_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00D0B3);
  // est. [$D0B3] PHX (3) LDA $10 (3) JSR $D0DE (6) = 12
  ZV_CHARGE(12);
  op_phx(ctx);
  op_lda(ctx, dp8(ctx, kDrawnTimeDp));
  ZV_JSR_WATCH(0x00D0B6, 0x00D0DE, bank_00_D0DE);
  // est. [$D0B9] LDA #$A8 (2) JSR $D0EA (6) = 8
  ZV_CHARGE(8);
  op_lda(ctx, 0xA8);
  ZV_JSR_WATCH(0x00D0BB, 0x00D0EA, bank_00_D0EA);
  // est. [$D0BE] LDA $11 (3) JSR $D0CF (6) = 9
  ZV_CHARGE(9);
  op_lda(ctx, dp8(ctx, kDrawnTimeDp + 1));
  ZV_JSR_WATCH(0x00D0C0, 0x00D0CF, bank_00_D0CF);
  // est. [$D0C3] LDA #$B8 (2) JSR $D0EA (6) = 8
  ZV_CHARGE(8);
  op_lda(ctx, 0xB8);
  ZV_JSR_WATCH(0x00D0C5, 0x00D0EA, bank_00_D0EA);
  // est. [$D0C8] LDA $12 (3) JSR $D0CF (6) = 9
  ZV_CHARGE(9);
  op_lda(ctx, dp8(ctx, kDrawnTimeDp + 2));
  ZV_JSR_WATCH(0x00D0CA, 0x00D0CF, bank_00_D0CF);
  // [$D0CD] PLX (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plx(ctx);
  ZV_RTS(0x00D0CE);
}

// ---- $D0CF: two-digit writer ----
// The two BCD digits of A, high digit first: four entries, DP $3C 16 further on.
ZevazeResult bank_00_D0CF_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00D0CF);
  // est. [$D0CF] PHA (3) LSR A (2) LSR A (2) LSR A (2) LSR A (2) CLC (2) ADC #$80 (2) JSR $D146 (6) = 21
  ZV_CHARGE(21);
  op_pha(ctx);
  for (int i = 0; i < 4; i++) op_lsr_a(ctx);
  op_clc(ctx);
  op_adc(ctx, 0x80);
  ZV_JSR_WATCH(0x00D0D7, 0x00D146, bank_00_D146);
  // [$D0DA] JSR $D0ED (6)
  ZV_CHARGE(6);
  ZV_JSR(0x00D0DA, 0x00D0ED, bank_00_D0ED);
  // [$D0DD] PLA (4) = 4; on into the one-digit writer's code at $D0DE
  ZV_CHARGE(4);
  op_pla(ctx);
  return one_digit_code(ctx, zv_frame);
}

// ---- $D0DE: one-digit writer ----
// The digit in A's low four bits: two entries, DP $3C 8 further on.
ZevazeResult bank_00_D0DE_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00D0DE);
  return one_digit_code(ctx, zv_frame);
}

// ---- $D0EA: tile writer ----
// One entry with tile A as it is (no character mapping), then the text step.
ZevazeResult bank_00_D0EA_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00D0EA);
  // [$D0EA] JSR $D193 (6)
  ZV_CHARGE(6);
  ZV_JSR(0x00D0EA, 0x00D193, bank_00_D193);
  // [$D0ED] LDA $3C (3) CLC (2) ADC #$08 (2) STA $3C (3) RTS (6) = 16
  ZV_CHARGE(16);
  return text_step_code(ctx, zv_frame);
}

// ---- $D0ED: text step ----
// DP $3C := DP $3C + 8; A's low byte = the new value.
ZevazeResult bank_00_D0ED_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00D0ED);
  // [$D0ED] LDA $3C (3) CLC (2) ADC #$08 (2) STA $3C (3) RTS (6) = 16
  ZV_CHARGE(16);
  return text_step_code(ctx, zv_frame);
}

// ---- $D1F0: script-1 veneer ----
// Runs one step of the first sequence script ($03:9A29) with 8-bit registers; P restored.
ZevazeResult bank_00_D1F0_M0X1(CpuContext *ctx) { return script_veneer(ctx, __func__); }
ZevazeResult bank_00_D1F0_M1X1(CpuContext *ctx) { return script_veneer(ctx, __func__); }

// ---- $D1FD: script-2 veneer ----
// Runs one step of the second sequence script ($03:9D5B) with 8-bit registers; P restored.
ZevazeResult bank_00_D1FD_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00D1FD);
  // est. [$D1FD] PHP (3) SEP #$30 (3) PHK (3) PEA $D207 (5) JML $039D5B (4) = 18
  ZV_CHARGE(18);
  op_php(ctx);
  op_sep(ctx, 0x30);
  ZV_JSL_WATCH(0x00D204, 0x039D5B, bank_03_9D5B);
  // [$D208] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00D209);
}
