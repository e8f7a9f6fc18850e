// Colour-math and window values of the race screen. The finish set-up, run when the player
// finishes in places 1-3, builds the finish window table ($0DF0: the base window table's first
// four entries, then the place's run from the ROM window run tables), points the window HDMA
// shadow DP $6C at it and turns colour math to addition (DP $9D := $31). The fixed-colour
// flash alternates the fixed-colour shadow $0E2F between grey ($EF) and the place's colour
// ($00:B0C5 + place - 1) with bit 3 of frame_counter; the steady place colour sets the colour
// alone. The window data choice picks the window data block $0E20 by the player's height.
// Only work-RAM shadows are written; the V-blank window service and the last colour split
// carry them to the picture unit.
//
// The finish window table has room for a run of four bytes ($0DFC-$0DFF). The game copies
// whatever length the ROM table gives; here the bytes that would land past $0DFF are dropped,
// so a longer run cannot overwrite the cells after the table. Every register comes out as the
// game leaves it.
//
// Cycle charges: each routine's instructions are worked out from its steps; the lists fill the
// ROM extents $B074-$B0A5, $B0A6-$B0C4 and $C2ED-$C30C exactly with the block heads at the
// addresses the steps name, and each block is charged the sum of its list, plus the page
// crossings of the reads indexed by ROM values. D = 0: no direct-page extra. In ROM address
// order: $B074, $B0A6, $B0B6, $C2ED.
// Listings marked est. hold a call or block head at an address the steps do not give: it
// only watches the deadline (no yield there), and the listing is worked out, not known.
#include "game/cpu_ops.h"
#include "game/display/display_ops.h"
#include "game/routines.h"

enum {
  kRunLastIndex = 0xB1E5, kRunLastByte = 0xB1E9, kRunData = 0xB1ED, kPlaceColours = 0xB0C5,
  kFinishRunRoom = 4, kWindowBlockLow = 0xEEB4, kWindowBlockMid = 0xEED4, kWindowBlockHigh = 0xEEF4,
};

namespace {

// An 8-bit read at base + index (8-bit index) with its page-crossing extra.
uint8_t indexed_read(CpuContext *ctx, uint16_t base, uint16_t index) {
  zv_index_cycle(ctx, base, index);
  return rd8(ctx, a24_add(a24(ctx->db, base), index));
}

// The place colour from $B0B9 on, shared by the flash and the steady place colour.
// Entry widths M1X1.
ZevazeResult place_colour_from_b0b9(CpuContext *ctx, ZvFrame &zv_frame) {
  // [$B0B9] LDX $0DCC (4) DEX (2) LDA $B0C5,X (4) STA $0E2F (4) PLP (4) RTS (6) = 24
  ZV_BLOCK(0x00B0B9, 24);
  op_ldx(ctx, abs8(ctx, kFinalPlace));
  op_dex(ctx);
  op_lda(ctx, indexed_read(ctx, kPlaceColours, ctx->x));
  abs8w(ctx, kColdataLow, (uint8_t)ctx->a);
  op_plp(ctx);
  ZV_RTS(0x00B0C4);
}

// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult fixed_colour_flash(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00B0A6, 0));
  // [$B0A6] PHP (3) SEP #$30 (3) LDA $51 (3) AND #$08 (2) BNE (2) = 13
  ZV_CHARGE(13);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_lda(ctx, dp8(ctx, kFrameCounterDp));
  op_and(ctx, 0x08);
  if (!ctx->flag_z) {
    zv_cycle(ctx);
    return place_colour_from_b0b9(ctx, zv_frame);
  }
  // [$B0AF] LDA #$EF (2) STA $0E2F (4) PLP (4) RTS (6) = 16
  ZV_BLOCK(0x00B0AF, 16);
  op_lda(ctx, 0xEF);
  abs8w(ctx, kColdataLow, (uint8_t)ctx->a);
  op_plp(ctx);
  ZV_RTS(0x00B0B5);
}

// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult window_data_choice(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00C2ED, 0));
  // [$C2ED] PHP (3) REP #$20 (3) LDY $0BC1 (4) CPY #$0A (2) BCC (2) = 14
  ZV_CHARGE(14);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_ldy(ctx, abs8(ctx, kPlayerHeight));
  op_cpy(ctx, 0x0A);
  OP_BRANCH(!ctx->flag_c, low);
  ZV_CHARGE(4);  // CPY #$14 (2) BCC (2) = 4
  op_cpy(ctx, 0x14);
  OP_BRANCH(!ctx->flag_c, mid);
  // [$C2FB] LDA #$EEF4 (3) BRA (3) = 6
  ZV_BLOCK(0x00C2FB, 6);
  op_lda(ctx, kWindowBlockHigh);
  goto store;
mid:
  // [$C300] LDA #$EED4 (3) BRA (3) = 6
  ZV_BLOCK(0x00C300, 6);
  op_lda(ctx, kWindowBlockMid);
  goto store;
low:
  // [$C305] LDA #$EEB4 (3)
  ZV_BLOCK(0x00C305, 3);
  op_lda(ctx, kWindowBlockLow);
store:
  ZV_BLOCK_WATCH(15);  // STA $0E20 (5) PLP (4) RTS (6) = 15
  abs16w(ctx, kWindowTableWord, ctx->a);
  op_plp(ctx);
  ZV_RTS(0x00C30C);
}

}  // namespace

// ---- $B074: finish set-up ----
// Builds the finish window table for place $0DCC, DP $9D := $31 (add), the fixed colour by the
// flash, DP $6C := $0DF0. P as at entry; A = $0DF0.
ZevazeResult bank_00_B074_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B074);
  // [$B074] PHP (3) SEP #$30 (3) LDX #$0B (2) = 8
  ZV_CHARGE(8);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_ldx(ctx, 0x0B);
head_copy:
  // [$B079] LDA $0DD0,X (4) STA $0DF0,X (5) DEX (2) BPL (2) = 13
  ZV_BLOCK(0x00B079, 13);
  zv_index_cycle(ctx, kBaseWindowTable, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kBaseWindowTable)));
  wr8(ctx, ea_absx(ctx, kFinishWindowTable), (uint8_t)ctx->a);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, head_copy);
  // [$B082] LDY $0DCC (4) LDX $B1E9,Y (4) LDA $B1E5,Y (4) TAY (2) = 14
  ZV_BLOCK(0x00B082, 14);
  op_ldy(ctx, abs8(ctx, kFinalPlace));
  op_ldx(ctx, indexed_read(ctx, kRunLastByte, ctx->y));
  op_lda(ctx, indexed_read(ctx, kRunLastIndex, ctx->y));
  op_tay(ctx);
run_copy:
  // [$B08C] LDA $B1ED,X (4) STA $0DFC,Y (5) DEX (2) DEY (2) BPL (2) = 15
  ZV_BLOCK(0x00B08C, 15);
  op_lda(ctx, indexed_read(ctx, kRunData, ctx->x));
  if (ctx->y < kFinishRunRoom) wr8(ctx, ea_absy(ctx, kFinishWindowRun), (uint8_t)ctx->a);
  op_dex(ctx);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_n, run_copy);
  // est. [$B096] LDA #$31 (2) STA $9D (3) JSR $B0A6 (6) = 11
  ZV_BLOCK(0x00B096, 11);
  op_lda(ctx, 0x31);
  dp8w(ctx, kCgadsubLowDp, (uint8_t)ctx->a);
  ZV_JSR_WATCH(0x00B09A, 0x00B0A6, bank_00_B0A6);
  // [$B09D] REP #$20 (3) LDA #$0DF0 (3) STA $6C (4) PLP (4) RTS (6) = 20
  ZV_CHARGE(20);
  op_rep(ctx, 0x20);
  op_lda(ctx, kFinishWindowTable);
  dp16w(ctx, kWindowTableDp, ctx->a);
  op_plp(ctx);
  ZV_RTS(0x00B0A5);
}

// ---- $B0A6: fixed-colour flash ----
// $0E2F := $EF while bit 3 of frame_counter is clear, else the place colour. P as at entry.
ZevazeResult bank_00_B0A6_M0X1(CpuContext *ctx) { return fixed_colour_flash(ctx, __func__); }
ZevazeResult bank_00_B0A6_M1X1(CpuContext *ctx) { return fixed_colour_flash(ctx, __func__); }

// ---- $B0B6: steady place colour ----
// $0E2F := the place colour ($00:B0C5 + ($0DCC - 1) mod 256). P as at entry; X = $0DCC - 1.
ZevazeResult bank_00_B0B6_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B0B6);
  // [$B0B6] PHP (3) SEP #$30 (3) = 6
  ZV_CHARGE(6);
  op_php(ctx);
  op_sep(ctx, 0x30);
  return place_colour_from_b0b9(ctx, zv_frame);
}

// ---- $C2ED: window data choice ----
// $0E20 := $EEB4, $EED4 or $EEF4 for a player height ($0BC1) below 10, below 20, or above.
// P as at entry; A = the address, Y = the height.
ZevazeResult bank_00_C2ED_M0X1(CpuContext *ctx) { return window_data_choice(ctx, __func__); }
ZevazeResult bank_00_C2ED_M1X1(CpuContext *ctx) { return window_data_choice(ctx, __func__); }
