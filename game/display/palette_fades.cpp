// The race's two table-driven colour effects on the CGRAM buffer and their set-up. Once per
// race set-up the palette set-up saves colours 25, 26 and 39 with their half-brightness forms
// ($0900-$090D) and builds an eight-step ramp towards white for each of colours 18-22
// ($0910 + 16r). Each race frame the race palette step counts the flash counter DP $E8 and the
// dim counter DP $F5 down and copies the step they select into the buffer; the NMI's palette
// upload takes it to the picture unit. Race code starts an effect by storing a count.
//
// Cycle charges: each routine's instructions are worked out from its steps; the lists fill the
// ROM extents $BE45-$BE88, $BE89-$BE95, $BE9E-$BED6, $BF5F-$BF82, $C057-$C07D, $C07E-$C094 and
// $C095-$C0AB exactly, and each block is charged the sum of its list at the widths the steps
// give. D = 0 and every indexed address stays inside its page, so there are no run-time extras
// beyond taken branches. In ROM address order: $BE45, $BE89, $BE9E, $BF5F, $C057, $C07E, $C095.
// Listings marked est. hold a call or block head at an address the steps do not give: it
// only watches the deadline (no yield there), and the listing is worked out, not known.
#include "game/cpu_ops.h"
#include "game/display/display_ops.h"
#include "game/routines.h"

namespace {

// Step k of the ramp at $0910 + X.
uint32_t ramp_step(const CpuContext *ctx, int k) { return ea_absx(ctx, (uint16_t)(kFadeRamps + 2 * k)); }

// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult palette_setup(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00BE45, 0));
  // [$BE45] PHP (3) REP #$20 (3) SEP #$10 (3) LDY #$00 (2) LDA $0532 (5) JSR $BE89 (6) = 22
  ZV_CHARGE(22);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  op_ldy(ctx, 0x00);
  op_lda(ctx, abs16(ctx, kCgramColour25));
  ZV_JSR(0x00BE4F, 0x00BE89, bank_00_BE89);
  // [$BE52] LDA $0534 (5) JSR $BE89 (6) = 11
  ZV_CHARGE(11);
  op_lda(ctx, abs16(ctx, kCgramColour26));
  ZV_JSR(0x00BE55, 0x00BE89, bank_00_BE89);
  // [$BE58] LDA $054E (5) JSR $BE89 (6) = 11
  ZV_CHARGE(11);
  op_lda(ctx, abs16(ctx, kCgramColour39));
  ZV_JSR(0x00BE5B, 0x00BE89, bank_00_BE89);
  // [$BE5E] LDY #$24 (2) LDX #$00 (2) = 4
  ZV_CHARGE(4);
  op_ldy(ctx, 0x24);
  op_ldx(ctx, 0x00);
ramp_loop:
  // [$BE62] LDA $0500,Y (5) JSR $BE9E (6) = 11
  ZV_BLOCK(0x00BE62, 11);
  zv_index_cycle(ctx, kCgramBuffer, ctx->y);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kCgramBuffer)));
  ZV_JSR(0x00BE65, 0x00BE9E, bank_00_BE9E);
  // [$BE68] INY (2) INY (2) TXA (2) CLC (2) ADC #$0010 (3) TAX (2) CPY #$2E (2) BNE (2) = 17
  ZV_CHARGE(17);
  op_iny(ctx);
  op_iny(ctx);
  op_txa(ctx);
  op_clc(ctx);
  op_adc(ctx, 0x0010);
  op_tax(ctx);
  op_cpy(ctx, 0x2E);
  OP_BRANCH(!ctx->flag_z, ramp_loop);
  // [$BE74] SEP #$20 (3) STZ $E1 (3) LDA $52 (3) ASL A (2) TAY (2) REP #$20 (3) LDA $BE96,Y (5)
  //         STA $E6 (4) SEP #$20 (3) STZ $9A (3) PLP (4) RTS (6) = 41
  ZV_BLOCK(0x00BE74, 41);
  op_sep(ctx, 0x20);
  dp8w(ctx, kEffectStateDp, 0);
  op_lda(ctx, dp8(ctx, kVehicleChoiceDp));
  op_asl_a(ctx);
  op_tay(ctx);
  op_rep(ctx, 0x20);
  zv_index_cycle(ctx, 0xBE96, ctx->y);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, 0xBE96)));
  dp16w(ctx, kMachineWordDp, ctx->a);
  op_sep(ctx, 0x20);
  dp8w(ctx, kColourCycleCounterDp, 0);
  op_plp(ctx);
  ZV_RTS(0x00BE88);
}

// Colours 25, 26 and 39 := the words at src, src + 2, src + 4 (the dim and the restore).
// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult copy_three_colours(CpuContext *ctx, const char *name, uint32_t addr, uint16_t src) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, addr, 0));
  // PHP (3) REP #$20 (3) LDA abs (5) STA $0532 (5) LDA abs (5) STA $0534 (5) LDA abs (5)
  // STA $054E (5) PLP (4) RTS (6) = 46 (the three reads at src, src + 2, src + 4)
  ZV_CHARGE(46);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_lda(ctx, abs16(ctx, src));
  abs16w(ctx, kCgramColour25, ctx->a);
  op_lda(ctx, abs16(ctx, (uint16_t)(src + 2)));
  abs16w(ctx, kCgramColour26, ctx->a);
  op_lda(ctx, abs16(ctx, (uint16_t)(src + 4)));
  abs16w(ctx, kCgramColour39, ctx->a);
  op_plp(ctx);
  ZV_RTS(addr + 22);
}

}  // namespace

// ---- $BE45: palette set-up ----
// Saves colours 25, 26, 39 and their half-brightness forms, builds the fade ramps of colours
// 18-22, stores the machine's ROM word ($00:BE96 + 2 x DP $52) in DP $E6 and clears DP $E1 and
// DP $9A. P as at entry.
ZevazeResult bank_00_BE45_M0X1(CpuContext *ctx) { return palette_setup(ctx, __func__); }
ZevazeResult bank_00_BE45_M1X1(CpuContext *ctx) { return palette_setup(ctx, __func__); }

// ---- $BE89: saved-colour store ----
// $0900 + Y := A, $0908 + Y := its half-brightness form (also left in A); Y += 2.
ZevazeResult bank_00_BE89_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BE89);
  // [$BE89] STA $0900,Y (6) LSR A (2) AND #$3DEF (3) STA $0908,Y (6) INY (2) INY (2) RTS (6) = 27
  ZV_CHARGE(27);
  wr16(ctx, ea_absy(ctx, kSavedColours), ctx->a);
  op_lsr_a(ctx);
  op_and(ctx, 0x3DEF);
  wr16(ctx, ea_absy(ctx, kDimColours), ctx->a);
  op_iny(ctx);
  op_iny(ctx);
  ZV_RTS(0x00BE95);
}

// ---- $BE9E: fade-ramp builder ----
// The eight steps of colour A at $0910 + X: c, c + q, c + h, c + h + q, white three times,
// c + h, with h = half of each channel's distance to 31 and q = half of h (DP $02, DP $04).
ZevazeResult bank_00_BE9E_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00BE9E);
  // [$BE9E] STA $0910,X (6) LDA #$7FFF (3) STA $0918,X (6) STA $091A,X (6) STA $091C,X (6)
  //         SEC (2) SBC $0910,X (5) LSR A (2) AND #$3DEF (3) STA $02 (4) LSR A (2)
  //         AND #$1CE7 (3) STA $04 (4) CLC (2) LDA $0910,X (5) ADC $02 (4) STA $091E,X (6)
  //         STA $0914,X (6) ADC $04 (4) STA $0916,X (6) LDA $0910,X (5) ADC $04 (4)
  //         STA $0912,X (6) RTS (6) = 106
  ZV_CHARGE(106);
  wr16(ctx, ramp_step(ctx, 0), ctx->a);
  op_lda(ctx, 0x7FFF);
  wr16(ctx, ramp_step(ctx, 4), ctx->a);
  wr16(ctx, ramp_step(ctx, 5), ctx->a);
  wr16(ctx, ramp_step(ctx, 6), ctx->a);
  op_sec(ctx);
  zv_index_cycle(ctx, kFadeRamps, ctx->x);
  op_sbc(ctx, rd16(ctx, ramp_step(ctx, 0)));
  op_lsr_a(ctx);
  op_and(ctx, 0x3DEF);
  dp16w(ctx, 0x02, ctx->a);
  op_lsr_a(ctx);
  op_and(ctx, 0x1CE7);
  dp16w(ctx, 0x04, ctx->a);
  op_clc(ctx);
  zv_index_cycle(ctx, kFadeRamps, ctx->x);
  op_lda(ctx, rd16(ctx, ramp_step(ctx, 0)));
  op_adc(ctx, dp16(ctx, 0x02));
  wr16(ctx, ramp_step(ctx, 7), ctx->a);
  wr16(ctx, ramp_step(ctx, 2), ctx->a);
  op_adc(ctx, dp16(ctx, 0x04));
  wr16(ctx, ramp_step(ctx, 3), ctx->a);
  zv_index_cycle(ctx, kFadeRamps, ctx->x);
  op_lda(ctx, rd16(ctx, ramp_step(ctx, 0)));
  op_adc(ctx, dp16(ctx, 0x04));
  wr16(ctx, ramp_step(ctx, 1), ctx->a);
  ZV_RTS(0x00BED6);
}

// ---- $BF5F: race palette step ----
// Counts DP $E8 down and shows ramp step DP $E8 on colours 18-22; counts DP $F5 down, dimming
// colours 25, 26, 39 when it reaches 8 and restoring them when it reaches 0. P as at entry.
ZevazeResult bank_00_BF5F_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00BF5F);
  // [$BF5F] PHP (3) SEP #$30 (3) LDA $E8 (3) BEQ (2) = 11
  ZV_CHARGE(11);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_lda(ctx, dp8(ctx, kColourFadeCounterDp));
  OP_BRANCH(ctx->flag_z, dim_test);
  // est. [$BF66] DEC A (2) STA $E8 (3) JSR $C057 (6) = 11
  ZV_BLOCK(0x00BF66, 11);
  op_dec_a(ctx);
  dp8w(ctx, kColourFadeCounterDp, (uint8_t)ctx->a);
  ZV_JSR_WATCH(0x00BF69, 0x00C057, bank_00_C057);
  // charged 5: [$BF6C], the listing below, on the way on from the JSR
  ZV_CHARGE(5);
  goto dim_test_body;
dim_test:
  // [$BF6C] LDA $F5 (3) BEQ (2) = 5
  ZV_BLOCK(0x00BF6C, 5);
dim_test_body:
  op_lda(ctx, dp8(ctx, kColourDimCounterDp));
  OP_BRANCH(ctx->flag_z, done);
  // [$BF70] DEC A (2) STA $F5 (3) BEQ (2) = 7
  ZV_BLOCK(0x00BF70, 7);
  op_dec_a(ctx);
  dp8w(ctx, kColourDimCounterDp, (uint8_t)ctx->a);
  OP_BRANCH(ctx->flag_z, restore);
  ZV_CHARGE(4);  // [$BF75] CMP #$08 (2) BNE (2) = 4
  op_cmp(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, done);
  ZV_CHARGE(6);  // [$BF79] JSR $C07E (6)
  ZV_JSR(0x00BF79, 0x00C07E, bank_00_C07E);
  ZV_CHARGE(3);  // [$BF7C] BRA (3)
  goto done;
restore:
  ZV_BLOCK_WATCH(6);  // [$BF7E] JSR $C095 (6)
  ZV_JSR(0x00BF7E, 0x00C095, bank_00_C095);
  ZV_CHARGE(10);  // [$BF81] PLP (4) RTS (6) = 10
  goto finish;
done:
  ZV_BLOCK(0x00BF81, 10);  // [$BF81] PLP (4) RTS (6) = 10
finish:
  op_plp(ctx);
  ZV_RTS(0x00BF82);
}

// ---- $C057: fade step copy ----
// Colours 18-22 := step A (0-7) of their ramps. P as at entry.
ZevazeResult bank_00_C057_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C057);
  // [$C057] PHP (3) SEP #$30 (3) ASL A (2) TAX (2) REP #$20 (3) 5 x (LDA abs,X (5)
  //         STA abs (5)) PLP (4) RTS (6) = 73 (LDA $09n0,X, STA $05xx: the ramps of colours 18-22)
  ZV_CHARGE(73);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_asl_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x20);
  for (int r = 0; r < 5; r++) {
    zv_index_cycle(ctx, (uint16_t)(kFadeRamps + 16 * r), ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, (uint16_t)(kFadeRamps + 16 * r))));
    abs16w(ctx, (uint16_t)(kCgramColour18 + 2 * r), ctx->a);
  }
  op_plp(ctx);
  ZV_RTS(0x00C07D);
}

// ---- $C07E: dim ----
// Colours 25, 26, 39 := their half-brightness forms. P as at entry.
ZevazeResult bank_00_C07E_M0X1(CpuContext *ctx) { return copy_three_colours(ctx, __func__, 0x00C07E, kDimColours); }
ZevazeResult bank_00_C07E_M1X1(CpuContext *ctx) { return copy_three_colours(ctx, __func__, 0x00C07E, kDimColours); }

// ---- $C095: restore ----
// Colours 25, 26, 39 := the colours saved at set-up. P as at entry.
ZevazeResult bank_00_C095_M0X1(CpuContext *ctx) { return copy_three_colours(ctx, __func__, 0x00C095, kSavedColours); }
ZevazeResult bank_00_C095_M1X1(CpuContext *ctx) { return copy_three_colours(ctx, __func__, 0x00C095, kSavedColours); }
