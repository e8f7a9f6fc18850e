// The entry menu's screen: picture-unit modes and addresses, then the menu's graphics in VRAM.
// Both are called by JSR from the menu's screen-mode step and return by RTS. They write the
// picture unit's ports directly (the sprite settings go to obsel_shadow for the V-blank OAM
// upload).
//
// The exact instruction bytes of these two routines are worked out from what they do, so the
// cycle charges are documented estimates and the loop heads check the watchdog only (no
// deadline yields at guessed addresses). The sequence fills each routine's ROM span exactly,
// but $8BF9's call sites inside it are not known to the byte: its listings are estimates and
// its calls do not yield (the watch-only forms).
// In ROM address order: $8B17, $8BF9.
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kObselShadowDp = 0x4F,
  kBgmode = 0x2105, kMosaic = 0x2106, kBg1sc = 0x2107, kBg2sc = 0x2108, kBg3sc = 0x2109,
  kBg12nba = 0x210B, kBg34nba = 0x210C, kVmain = 0x2115, kVmadd = 0x2116, kVmdata = 0x2118,
  kTm = 0x212C, kTs = 0x212D, kCgwsel = 0x2130,
};

// LDA #v ; STA abs (8-bit accumulator, data bank $00).
inline void put8(CpuContext *ctx, uint16_t reg, uint8_t v) {
  op_lda(ctx, v);
  abs8w(ctx, reg, (uint8_t)am(ctx));
}

}  // namespace

// ---- $8B17: menu screen mode ----
// Mode 1 with 8 x 8 tiles, no mosaic, the three tile maps at $0000/$1000/$2000 (64 x 64),
// characters at $3000 (BG1/BG2) and $4000 (BG3/BG4 and sprites), colour math from the sub
// screen, BG1 and sprites on the main screen, nothing on the sub screen.
ZevazeResult bank_03_8B17_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038B17);
  // est. SEP #$20 (3) 6 x (LDA #$nn (2) STA abs (4)) STZ $2106 (4) LDA #$02 (2) STA $4F (3) STA $2130 (4)
  // LDA #$11 (2) STA $212C (4) STZ $212D (4) RTS (6) = 68 (estimate)
  ZV_CHARGE(68);
  op_sep(ctx, 0x20);
  put8(ctx, kBgmode, 0x01);
  abs8w(ctx, kMosaic, 0x00);
  put8(ctx, kBg1sc, 0x03);
  put8(ctx, kBg2sc, 0x13);
  put8(ctx, kBg3sc, 0x23);
  put8(ctx, kBg12nba, 0x33);
  put8(ctx, kBg34nba, 0x44);
  op_lda(ctx, 0x02);
  zv_dp_cycle(ctx);
  dp8w(ctx, kObselShadowDp, (uint8_t)am(ctx));
  abs8w(ctx, kCgwsel, (uint8_t)am(ctx));
  put8(ctx, kTm, 0x11);
  abs8w(ctx, kTs, 0x00);
  ZV_RTS(0x038B49);
}

// ---- $8BF9: menu screen graphics ----
// Three channel-0 DMAs into VRAM from $3000 on (one VRAM address, so each continues where the
// last stopped), the bank-$0F tile stream decompressed to $5000, the icons of machines 3..0
// queued and drained one machine at a time, and 32 zero words at $47F0. The caller's P comes
// back. Both variants share this body: the widths are set before anything depends on them.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult menu_screen_graphics(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. [$8BF9] PHP (3) REP #$20 (3) SEP #$10 (3) LDX #$80 (2) STX $2115 (4) LDA #$3000 (3)
  // STA $2116 (5) LDA #$874E (3) JSL $038031 (8) = 34
  ZV_CHARGE(34);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  op_ldx(ctx, 0x80);
  abs8w(ctx, kVmain, (uint8_t)ctx->x);
  op_lda(ctx, 0x3000);
  abs16w(ctx, kVmadd, ctx->a);
  op_lda(ctx, 0x874E);
  ZV_JSL_WATCH(0x038C0C, 0x038031, bank_03_8031);
  // est. [$8C10] LDA #$8755 (3) JSL $038031 (8) = 11
  ZV_CHARGE(11);
  op_lda(ctx, 0x8755);
  ZV_JSL_WATCH(0x038C13, 0x038031, bank_03_8031);
  // est. [$8C17] LDA #$875C (3) JSL $038031 (8) = 11
  ZV_CHARGE(11);
  op_lda(ctx, 0x875C);
  ZV_JSL_WATCH(0x038C1A, 0x038031, bank_03_8031);
  // est. [$8C1E] REP #$10 (3) LDX #$5000 (3) LDY #$0000 (3) PHK (3) JSR $9717 (6) = 18
  ZV_CHARGE(18);
  op_rep(ctx, 0x10);
  op_ldx(ctx, 0x5000);
  op_ldy(ctx, 0x0000);
  op_phk(ctx);
  ZV_JSR_WATCH(0x038C27, 0x039717, bank_03_9717);
  // est. [$8C2A] SEP #$30 (3) LDA #$04 (2) = 5
  ZV_CHARGE(5);
  op_sep(ctx, 0x30);
  op_lda(ctx, 0x04);
icons:
  // est. [$8C2E] PHA (3) JSL $03802A (8) = 11
  ZV_BLOCK_WATCH(11);
  op_pha(ctx);
  ZV_JSL_WATCH(0x038C2F, 0x03802A, bank_03_802A);
  // est. [$8C33] JSL $038000 (8) = 8
  ZV_CHARGE(8);
  ZV_JSL_WATCH(0x038C33, 0x038000, bank_03_8000);
  // est. [$8C37] PLA (4) DEC A (2) BNE $8C2E (2) = 8
  ZV_CHARGE(8);
  op_pla(ctx);
  op_dec_a(ctx);
  OP_BRANCH(!ctx->flag_z, icons);
  // est. [$8C3B] REP #$20 (3) LDA #$47F0 (3) STA $2116 (5) LDX #$20 (2) = 13
  ZV_CHARGE(13);
  op_rep(ctx, 0x20);
  op_lda(ctx, 0x47F0);
  abs16w(ctx, kVmadd, ctx->a);
  op_ldx(ctx, 0x20);
blank:
  // est. [$8C45] STZ $2118 (5) DEX (2) BNE $8C45 (2) = 9
  ZV_BLOCK_WATCH(9);
  abs16w(ctx, kVmdata, 0x0000);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_z, blank);
  // est. [$8C4B] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x038C4C);
}

ZevazeResult bank_03_8BF9_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x038BF9);
  return menu_screen_graphics(ctx, zv_frame);
}
ZevazeResult bank_03_8BF9_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038BF9);
  return menu_screen_graphics(ctx, zv_frame);
}
