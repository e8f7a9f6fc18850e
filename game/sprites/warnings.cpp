// The low-energy warning: while the player's energy is low (high byte DP $CA of 1 or less,
// or negative) or the forced-warning timer $0F3C runs, colour 1 of the player's sprite
// palette blinks white and black on the phase counter DP $D0, and every white flash requests
// sound bit 6 of port 0 (DP $46) and, when the effect figure is hidden ($040F = $FF), draws
// the four-sprite warning figure in entries 60-63 around the player's vehicle. Mask $0F gives
// four flashes in 16 frames without pause, mask $1F the same followed by 16 quiet frames.
//
// D = 0 and DB = $00 by the caller's contract. The colour write and the figure are worked out from
// their steps into instruction lists that fill $C87E-$C890 and $C891-$C8E7 exactly, so their
// charges are exact sums. The warning step's layout inside $C818-$C87D is not known: its charges
// are estimates (est.), its call and return sites are placed in code order within that span, and
// its block heads check the watchdog only. Calls and block moves check the watchdog but never yield
// (game/sprites/status_ops.h): yields happen only at the routines' entries. In ROM address order:
// $C818, $C87E, $C891.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/effects_ops.h"

using namespace fx;

namespace {

enum {
  kMaskDp = 0x00, kEnergyHighDp = 0xCA,
};
enum {
  kEffectHigh = 0x040F, kPlayerPaletteSelector = 0x0C41,
  kPaletteColour1 = 0x0602, kFigureEntries = 0x02F0, kFigureOffsets = 0xC8E8,
};
enum : uint32_t { kFigureTiles = 0x0FC24C };
enum { kSoundWarningBit = 0x40, kFlipBit = 0x4000 };

}  // namespace

// ---- $C818: warning step ----
// Once per race frame (no loss sequence). Chooses the mask, blinks on the phase counter
// unless the animation of entries 112-114 runs (DP $E9), and steps the counter within the
// mask. With the energy's high byte 2 to $7F and the timer out, only clears a running blink
// (colour 1 black). Caller's P restored.
ZevazeResult bank_00_C818_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C818);
  // est. PHP (3) SEP #$30 (3) LDA $0F3C (4) BEQ (2) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x30);
  so_lda(ctx, kWarningTimer);
  OP_BRANCH(ctx->flag_z, energy);
  // est. DEC $0F3C (6) BRA (3) = 9
  ZV_CHARGE(9);
  op_dec_abs(ctx, kWarningTimer);
  goto fast;
energy:
  // est. LDA $CA (3) BMI (2) = 5
  ZV_BLOCK_WATCH(5);
  so_lda_dp(ctx, kEnergyHighDp);
  OP_BRANCH(ctx->flag_n, fast);
  // est. BEQ (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_z, fast);
  // est. CMP #$01 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x01);
  OP_BRANCH(ctx->flag_z, slow);
  // High energy: a blink that still runs is ended with colour 1 black.
  // est. LDA $D0 (3) BEQ (2) = 5
  ZV_CHARGE(5);
  so_lda_dp(ctx, kBlinkPhaseDp);
  OP_BRANCH(ctx->flag_z, leave);
  // est. STZ $D0 (3) LDA #$00 (2) JSR $C87E (6) = 11
  ZV_CHARGE(11);
  stz_dp(ctx, kBlinkPhaseDp);
  op_lda(ctx, 0x00);
  ZV_JSR_WATCH(0x00C83A, 0x00C87E, bank_00_C87E);
leave:
  // est. PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00C83E);

slow:
  // est. LDA #$1F (2) BRA (3) = 5
  ZV_BLOCK_WATCH(5);
  op_lda(ctx, 0x1F);
  goto mask;
fast:
  // est. LDA #$0F (2) = 2
  ZV_BLOCK_WATCH(2);
  op_lda(ctx, 0x0F);
mask:
  // est. STA $00 (3) LDA $E9 (3) BNE (2) = 8
  ZV_BLOCK_WATCH(8);
  so_sta_dp(ctx, kMaskDp);
  so_lda_dp(ctx, kAnimationCounterDp);
  OP_BRANCH(!ctx->flag_z, advance);
  // est. LDA $D0 (3) AND #$13 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  so_lda_dp(ctx, kBlinkPhaseDp);
  op_and(ctx, 0x13);
  OP_BRANCH(ctx->flag_z, white);
  // est. CMP #$01 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x01);
  OP_BRANCH(!ctx->flag_z, advance);
  // est. LDA #$00 (2) JSR $C87E (6) = 8
  ZV_CHARGE(8);
  op_lda(ctx, 0x00);
  ZV_JSR_WATCH(0x00C856, 0x00C87E, bank_00_C87E);
  // est. BRA (3) = 3
  ZV_CHARGE(3);
  goto advance;
white:
  // est. LDA #$FF (2) JSR $C87E (6) = 8
  ZV_BLOCK_WATCH(8);
  op_lda(ctx, 0xFF);
  ZV_JSR_WATCH(0x00C85D, 0x00C87E, bank_00_C87E);
  // est. LDA $C3 (3) AND #$F8 (2) BNE (2) = 7
  ZV_CHARGE(7);
  so_lda_dp(ctx, kRaceStatusDp);
  op_and(ctx, 0xF8);
  OP_BRANCH(!ctx->flag_z, advance);
  // est. LDA #$40 (2) TSB $46 (5) LDA $040F (4) CMP #$FF (2) BNE (2) = 15
  ZV_CHARGE(15);
  op_lda(ctx, kSoundWarningBit);
  tsb_dp(ctx, kSoundCommandPort0Dp);
  so_lda(ctx, kEffectHigh);
  op_cmp(ctx, 0xFF);
  OP_BRANCH(!ctx->flag_z, advance);
  // est. JSR $C891 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00C872, 0x00C891, bank_00_C891);
advance:
  // est. LDA $D0 (3) INC A (2) AND $00 (3) STA $D0 (3) PLP (4) RTS (6) = 21
  ZV_BLOCK_WATCH(21);
  so_lda_dp(ctx, kBlinkPhaseDp);
  op_inc_a(ctx);
  and_dp(ctx, kMaskDp);
  so_sta_dp(ctx, kBlinkPhaseDp);
  op_plp(ctx);
  ZV_RTS(0x00C87D);
}

// ---- $C87E: colour write ----
// Both bytes of colour 1 of the player's sprite palette ((($0C41 >> 1) & 7) x 32 + $0602)
// := A, so the colour becomes $FFFF or $0000. X := 32 x palette; A kept.
ZevazeResult bank_00_C87E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C87E);
  // [$C87E] PHA (3) LDA $0C41 (4) AND #$0E (2) ASL A (2) ASL A (2) ASL A (2) ASL A (2) TAX (2)
  //         PLA (4) STA $0602,X (5) STA $0603,X (5) RTS (6) = 39
  ZV_CHARGE(39);
  op_pha(ctx);
  so_lda(ctx, kPlayerPaletteSelector);
  op_and(ctx, 0x0E);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  op_tax(ctx);
  op_pla(ctx);
  so_sta_x(ctx, kPaletteColour1);
  so_sta_x(ctx, kPaletteColour1 + 1);
  ZV_RTS(0x00C890);
}

// ---- $C891: warning figure ----
// Entries 60-63 small and visible ($040F := 0), placed at the four offsets of $00:C8E8 from
// the base (screen X - $18, screen Y - $20 - borrow) with the carry chain of the sums; their
// tile and attribute words from the frame DP $D0 & $0C of $0F:C24C, entries 61 and 63
// mirrored. Returns with an 8-bit accumulator, X = DP $D0 & $0C.
ZevazeResult bank_00_C891_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C891);
  // [$C891] STZ $040F (4) LDA $D0 (3) AND #$0C (2) TAX (2) LDA $0C70 (4) SEC (2) SBC #$18 (2)
  //         STA $20 (3) LDA $0C80 (4) SBC #$20 (2) STA $21 (3) REP #$20 (3) CLC (2)
  //         4 x (LDA $C8E8+2n (5) ADC $20 (4) STA $02F0+4n (5))
  //         LDA $0FC24C,X (6) STA $02F2 (5) EOR #$4000 (3) STA $02F6 (5)
  //         LDA $0FC24E,X (6) STA $02FA (5) EOR #$4000 (3) STA $02FE (5) SEP #$20 (3) RTS (6)
  //         = 139 (36 to the CLC, 56 the four entries, 47 the tile words and the exit)
  ZV_CHARGE(139);
  so_stz(ctx, kEffectHigh);
  so_lda_dp(ctx, kBlinkPhaseDp);
  op_and(ctx, 0x0C);
  op_tax(ctx);
  figure_base(ctx, -1);
  op_rep(ctx, 0x20);
  op_clc(ctx);
  for (int e = 0; e < 4; e++) {
    so_lda(ctx, (uint16_t)(kFigureOffsets + 2 * e));
    adc_dp(ctx, kFigureBaseXDp);
    so_sta(ctx, (uint16_t)(kFigureEntries + 4 * e));
  }
  for (int pair = 0; pair < 2; pair++) {
    lda_long_x(ctx, kFigureTiles + 2u * pair);
    so_sta(ctx, (uint16_t)(kFigureEntries + 2 + 8 * pair));
    op_eor(ctx, kFlipBit);
    so_sta(ctx, (uint16_t)(kFigureEntries + 6 + 8 * pair));
  }
  op_sep(ctx, 0x20);
  ZV_RTS(0x00C8E7);
}
