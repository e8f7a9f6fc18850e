// The two-sprite display at OAM entries 18 and 19 ($0248-$024F, high-table byte $0404) that
// the player's lap-line routine starts by setting the countdown $0CFE to $20: for about half a
// second it shows the fixed pair and flashes one sprite palette of the player's machine
// (4-7 by $0C41 bits 1-2) between two ROM palettes of $0F:CD80, then switches itself off; a
// non-zero race_status switches it off at once.
//
// D = 0 and DB = $00 by the caller's contract. The instruction layout inside $C782-$C80F is not
// known: charges are estimates (est.), block heads check the watchdog only, and the palette copy
// runs as its MVN does (DB = $00 after) at 7 cycles a byte, without a yield inside it. Calls and
// block moves check the watchdog but never yield (game/sprites/status_ops.h): yields happen only at
// the routines' entries. In ROM address order: $C782.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/effects_ops.h"

using namespace fx;

namespace {

enum {
  kPlayerPaletteSelector = 0x0C41, kEntry18 = 0x0248, kEntry19 = 0x024C,
  kHighEntries16 = 0x0404, kEvenPalettes = 0xC810, kOddPalettes = 0xC814, kPaletteBase = 0xCD80,
  kSpritePalettes4 = 0x0680,
};
enum { kPalettesBank = 0x0F, kShownY = 0x84, kHiddenY = 0xF0, kFirstFrame = 0x1F };

}  // namespace

// ---- $C782: entries 18-19 ----
// Countdown 0: nothing. Non-zero race_status or a countdown of 1: off ($0CFE := 0, $0404 := 0,
// both Y := $F0). Otherwise the countdown steps down; from 5 up, when bit 1 of the new value
// n is set, the palette of $00:C810 (n even) or $00:C814 (n odd) by vehicle_choice is copied,
// and at n = $1F the fixed X, tiles, attributes and $0404 := $A0 are written. Both Y := $84.
// Caller's P restored.
ZevazeResult bank_00_C782_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C782);
  // est. PHP (3) SEP #$30 (3) LDA $0CFE (4) BEQ (2) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x30);
  so_lda(ctx, kLapDisplayCountdown);
  OP_BRANCH(ctx->flag_z, leave);
  // est. LDX $C3 (3) BNE (2) = 5
  ZV_CHARGE(5);
  ldx_dp(ctx, kRaceStatusDp);
  OP_BRANCH(!ctx->flag_z, off);
  // est. CMP #$01 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x01);
  OP_BRANCH(ctx->flag_z, off);
  // est. DEC A (2) STA $0CFE (4) CMP #$04 (2) BCC (2) = 10
  ZV_CHARGE(10);
  op_dec_a(ctx);
  so_sta(ctx, kLapDisplayCountdown);
  op_cmp(ctx, 0x04);
  OP_BRANCH(!ctx->flag_c, show);
  // est. BIT #$02 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, show);
  // est. LDX $52 (3) LSR A (2) BCS (2) = 7
  ZV_CHARGE(7);
  ldx_dp(ctx, kVehicleChoiceDp);
  op_lsr_a(ctx);
  if (ctx->flag_c) {
    zv_cycle(ctx);  // the taken BCS
    // est. LDA $C814,X (4) = 4
    ZV_CHARGE(4);
    so_lda_x(ctx, kOddPalettes);
  } else {
    // est. LDA $C810,X (4) BRA (3) = 7
    ZV_CHARGE(7);
    so_lda_x(ctx, kEvenPalettes);
  }
  // From $0F:CD80 + t to $0680 + 16 x ($0C41 & 6), 32 bytes.
  // est. REP #$30 (3) AND #$00FF (3) CLC (2) ADC #$CD80 (3) TAX (2) LDA $0C41 (5)
  //      AND #$0006 (3) ASL A (2) ASL A (2) ASL A (2) ASL A (2) CLC (2) ADC #$0680 (3)
  //      TAY (2) LDA #$001F (3) MVN $00,$0F (7) SEP #$30 (3) = 49 (+ 7 a further byte)
  ZV_BLOCK_WATCH(49);
  op_rep(ctx, 0x30);
  op_and(ctx, 0x00FF);
  op_clc(ctx);
  op_adc(ctx, kPaletteBase);
  op_tax(ctx);
  so_lda(ctx, kPlayerPaletteSelector);
  op_and(ctx, 0x0006);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  op_clc(ctx);
  op_adc(ctx, kSpritePalettes4);
  op_tay(ctx);
  op_lda(ctx, 0x001F);
  so_mvn(ctx, 0x00, kPalettesBank);
  op_sep(ctx, 0x30);
  // est. LDA $0CFE (4) CMP #$1F (2) BNE (2) = 8
  ZV_CHARGE(8);
  so_lda(ctx, kLapDisplayCountdown);
  op_cmp(ctx, kFirstFrame);
  OP_BRANCH(!ctx->flag_z, show);
  // The first frame of a display started at $20: the fixed pair.
  // est. LDA #$70 (2) STA $0248 (4) LDA #$80 (2) STA $024C (4) LDA #$6C (2) STA $024A (4)
  //      LDA #$A6 (2) STA $024E (4) LDA #$31 (2) STA $024B (4) STA $024F (4) LDA #$A0 (2)
  //      STA $0404 (4) = 40
  ZV_CHARGE(40);
  op_lda(ctx, 0x70);
  so_sta(ctx, kEntry18);
  op_lda(ctx, 0x80);
  so_sta(ctx, kEntry19);
  op_lda(ctx, 0x6C);
  so_sta(ctx, kEntry18 + 2);
  op_lda(ctx, 0xA6);
  so_sta(ctx, kEntry19 + 2);
  op_lda(ctx, 0x31);
  so_sta(ctx, kEntry18 + 3);
  so_sta(ctx, kEntry19 + 3);
  op_lda(ctx, 0xA0);
  so_sta(ctx, kHighEntries16);
show:
  // est. LDA #$84 (2) STA $0249 (4) STA $024D (4) = 10
  ZV_BLOCK_WATCH(10);
  op_lda(ctx, kShownY);
  so_sta(ctx, kEntry18 + 1);
  so_sta(ctx, kEntry19 + 1);
leave:
  // est. PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00C7FB);
off:
  // est. STZ $0CFE (4) STZ $0404 (4) LDA #$F0 (2) STA $0249 (4) STA $024D (4) PLP (4)
  //      RTS (6) = 28
  ZV_BLOCK_WATCH(28);
  so_stz(ctx, kLapDisplayCountdown);
  so_stz(ctx, kHighEntries16);
  op_lda(ctx, kHiddenY);
  so_sta(ctx, kEntry18 + 1);
  so_sta(ctx, kEntry19 + 1);
  op_plp(ctx);
  ZV_RTS(0x00C80F);
}
