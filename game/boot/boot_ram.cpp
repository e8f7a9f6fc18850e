// The power-on work-RAM set-up ($00:808C), called once by the reset code before the main loop
// first runs. Addresses in the block comments are the ROM's; cycle sums follow the
// instructions named there.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// ---- $808C: boot RAM set-up ----
// Clears $0000-$00FF and $0200-$1FFF (the stack page is left alone), copies $2500 bytes of
// ROM $0C:C380 to $7F:0000, builds the negated word table, expands the listed tiles, has the
// battery RAM validated and seeds the IRQ exit, the first fade's step delay, forced blank and
// the colour-math window setting. Caller's P restored; DB as the last long call left it.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult boot_ram_setup(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00808C, 0));
  // [$808C] PHP (3) REP #$30 (3) STZ $00 (3+1) LDA #$00FE (2+1) LDX #$0000 (2+1)
  //         LDY #$0001 (2+1) MVN $00,$00 (7) = 26
  ZV_CHARGE(26);
  op_php(ctx);
  op_rep(ctx, 0x30);
  dp16w(ctx, 0x00, 0x0000);
  op_lda(ctx, 0x00FE);
  op_ldx(ctx, 0x0000);
  op_ldy(ctx, 0x0001);
  ZV_MVN(0x00809A, 0x00, 0x00);
  // [$809D] STZ $0200 (4+1) LDA #$1DFE (3) LDX #$0200 (3) LDY #$0201 (3) MVN $00,$00 (7) = 21
  ZV_CHARGE(21);
  abs16w(ctx, 0x0200, 0x0000);
  op_lda(ctx, 0x1DFE);
  op_ldx(ctx, 0x0200);
  op_ldy(ctx, 0x0201);
  ZV_MVN(0x0080A9, 0x00, 0x00);
  // [$80AC] LDA #$24FF (3) LDX #$C380 (3) LDY #$0000 (3) MVN $7F,$0C (7) JSL (8) = 24
  ZV_CHARGE(24);
  op_lda(ctx, 0x24FF);
  op_ldx(ctx, 0xC380);
  op_ldy(ctx, 0x0000);
  ZV_MVN(0x0080B5, 0x7F, 0x0C);
  ZV_JSL(0x0080B8, 0x0397EA, bank_03_97EA);
  ZV_CHARGE(8);  // [$80BC] JSL (8)
  ZV_JSL(0x0080BC, 0x039680, bank_03_9680);
  ZV_CHARGE(8);  // [$80C0] JSL (8)
  ZV_JSL(0x0080C0, 0x02C4B1, bank_02_C4B1);
  // [$80C4] SEP #$10 (3) LDA #$8612 (3) STA $41 (3+1) LDX #$04 (2) STX $61 (3) LDX #$80 (2)
  //         STX $5D (3) LDX #$02 (2) STX $70 (3) PLP (4) RTS (6) = 35
  ZV_CHARGE(35);
  op_sep(ctx, 0x10);
  op_lda(ctx, 0x8612);
  dp16w(ctx, kIrqHandlerPtrDp, ctx->a);
  op_ldx(ctx, 0x04);
  dp8w(ctx, kFadeDelayDp, (uint8_t)ctx->x);
  op_ldx(ctx, 0x80);
  dp8w(ctx, kInidispShadowDp, (uint8_t)ctx->x);
  op_ldx(ctx, 0x02);
  dp8w(ctx, kWindowCgwselDp, (uint8_t)ctx->x);
  op_plp(ctx);
  ZV_RTS(0x0080D8);
}
ZevazeResult bank_00_808C_M0X0(CpuContext *ctx) { return boot_ram_setup(ctx, __func__); }
ZevazeResult bank_00_808C_M1X1(CpuContext *ctx) { return boot_ram_setup(ctx, __func__); }
