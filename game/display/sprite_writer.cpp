// The sprite writer and its two companions over the OAM buffer: one small sprite at the OAM
// write cursor, the same made large, and the cursor advance that skips an entry. The three
// share the advance code at $D1D8, which moves the cursor one entry on, restores P and returns.
// The position comes from DP $3C/$3D, the tile from A's low byte and the attribute from B;
// B goes back unchanged. The game checks nothing; here a cursor past the last entry (offset
// $0200 or more, high-table byte $20 or more) stores nothing, so a stray call cannot reach the
// transfer queue behind the buffer; the cursor still moves and the registers end the same.
//
// Cycle charges: the instructions fill $D193-$D1EF exactly with the block heads at the
// addresses the routines resume at, and each block is charged the base-cycle sum of its list.
// D = 0 (the callers' convention): no direct-page extra. The only run-time extra is the
// page crossing of the high-table reads with an 8-bit index. In ROM address order: $D193,
// $D1BD, $D1D5.
// Listings marked est. hold a call or block head at an address the steps do not give: it
// only watches the deadline (no yield there), and the listing is worked out, not known.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

// The cursor advance from $D1D8 on, reached by the sprite writer's jump and by the advance
// itself: DP $4B += 4; the mask shifts two places, and after $C0 it starts again at 3 in the
// next high-table byte. P comes back from the caller's PHP.
// Entry widths M1X* (the index registers as each caller has them).
ZevazeResult advance_from_d1d8(CpuContext *ctx, ZvFrame &zv_frame) {
  // [$D1D8] REP #$10 (3) LDX $4B (4) INX (2) INX (2) INX (2) INX (2) STX $4B (4) LDA $4E (3)
  //         ASL A (2) ASL A (2) BCC (2) = 28
  ZV_BLOCK(0x00D1D8, 28);
  op_rep(ctx, 0x10);
  op_ldx(ctx, dp16(ctx, kOamCursorOffsetDp));
  for (int i = 0; i < 4; i++) op_inx(ctx);
  dp16w(ctx, kOamCursorOffsetDp, ctx->x);
  op_lda(ctx, dp8(ctx, kOamCursorMaskDp));
  op_asl_a(ctx);
  op_asl_a(ctx);
  OP_BRANCH(!ctx->flag_c, store_mask);
  // [$D1E8] LDA #$03 (2) INC $4D (5) = 7
  ZV_BLOCK(0x00D1E8, 7);
  op_lda(ctx, 0x03);
  dp8w(ctx, kOamCursorByteDp, (uint8_t)op_inc(ctx, dp8(ctx, kOamCursorByteDp)));
store_mask:
  // [$D1EC] STA $4E (3) PLP (4) RTS (6) = 13
  ZV_BLOCK(0x00D1EC, 13);
  dp8w(ctx, kOamCursorMaskDp, (uint8_t)ctx->a);
  op_plp(ctx);
  ZV_RTS(0x00D1EF);
}

enum { kOamLowTableSize = 0x0200, kOamHighTableSize = 0x20 };

// The high-table read at $0400 + X (8-bit X), with its page-crossing extra.
uint8_t high_table_byte(CpuContext *ctx) {
  zv_index_cycle(ctx, kOamHighTable, ctx->x);
  return rd8(ctx, ea_absx(ctx, kOamHighTable));
}
// STA $0400,X, dropped past the high table.
void store_high_table_byte(CpuContext *ctx) {
  if (ctx->x < kOamHighTableSize) wr8(ctx, ea_absx(ctx, kOamHighTable), (uint8_t)ctx->a);
}
// STA $0200+n,X (16-bit X), dropped past the low table.
void store_entry_byte(CpuContext *ctx, int n, uint8_t v) {
  if (ctx->x < kOamLowTableSize) wr8(ctx, ea_absx(ctx, (uint16_t)(kOamBuffer + n)), v);
}

// Entry widths M*X* (the accumulator and the index registers as each caller has them).
ZevazeResult sprite_writer(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00D193, 0));
  // [$D193] PHP (3) SEP #$20 (3) REP #$10 (3) LDX $4B (4) STA $0202,X (5) XBA (3)
  //         STA $0203,X (5) XBA (3) LDA $3C (3) STA $0200,X (5) LDA $3D (3) STA $0201,X (5)
  //         SEP #$10 (3) LDX $4D (3) LDA $4E (3) EOR #$FF (2) AND $0400,X (4) STA $0400,X (5)
  //         JMP $D1D8 (3) = 68
  ZV_CHARGE(68);
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  op_ldx(ctx, dp16(ctx, kOamCursorOffsetDp));
  store_entry_byte(ctx, 2, (uint8_t)ctx->a);
  op_xba(ctx);
  store_entry_byte(ctx, 3, (uint8_t)ctx->a);
  op_xba(ctx);
  op_lda(ctx, dp8(ctx, kTextXDp));
  store_entry_byte(ctx, 0, (uint8_t)ctx->a);
  op_lda(ctx, dp8(ctx, kTextYDp));
  store_entry_byte(ctx, 1, (uint8_t)ctx->a);
  // The entry's X bit 8 and size bit cleared: small, at X = DP $3C exactly.
  op_sep(ctx, 0x10);
  op_ldx(ctx, dp8(ctx, kOamCursorByteDp));
  op_lda(ctx, dp8(ctx, kOamCursorMaskDp));
  op_eor(ctx, 0xFF);
  op_and(ctx, high_table_byte(ctx));
  store_high_table_byte(ctx);
  return advance_from_d1d8(ctx, zv_frame);
}

// Entry widths M1X* (the index registers as each caller has them).
ZevazeResult cursor_advance(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00D1D5, 0));
  // [$D1D5] PHP (3) SEP #$20 (3) = 6
  ZV_CHARGE(6);
  op_php(ctx);
  op_sep(ctx, 0x20);
  return advance_from_d1d8(ctx, zv_frame);
}

}  // namespace

// ---- $D193: sprite writer ----
// Writes the entry under the cursor (tile A, attribute B, at DP $3C/$3D, small) and moves the
// cursor on. Returns with P as at entry, A's low byte = the new mask, X = the new offset.
ZevazeResult bank_00_D193_M0X1(CpuContext *ctx) { return sprite_writer(ctx, __func__); }
ZevazeResult bank_00_D193_M1X0(CpuContext *ctx) { return sprite_writer(ctx, __func__); }
ZevazeResult bank_00_D193_M1X1(CpuContext *ctx) { return sprite_writer(ctx, __func__); }

// ---- $D1BD: large-sprite writer ----
// The sprite writer's entry, then its size bit set (the upper bit of its high-table pair).
// Returns A's low byte = the updated high-table byte, X = its index.
ZevazeResult bank_00_D1BD_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00D1BD);
  // est. [$D1BD] PHP (3) SEP #$30 (3) LDX $4D (3) PHX (3) LDX $4E (3) PHX (3) JSR $D193 (6) = 24
  ZV_CHARGE(24);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_ldx(ctx, dp8(ctx, kOamCursorByteDp));
  op_phx(ctx);
  op_ldx(ctx, dp8(ctx, kOamCursorMaskDp));
  op_phx(ctx);
  ZV_JSR_WATCH(0x00D1C6, 0x00D193, bank_00_D193);
  // [$D1C9] PLA (4) PLX (4) AND #$AA (2) ORA $0400,X (4) STA $0400,X (5) PLP (4) RTS (6) = 29
  ZV_CHARGE(29);
  op_pla(ctx);
  op_plx(ctx);
  op_and(ctx, 0xAA);
  op_ora(ctx, high_table_byte(ctx));
  store_high_table_byte(ctx);
  op_plp(ctx);
  ZV_RTS(0x00D1D4);
}

// ---- $D1D5: cursor advance ----
// Keeps the entry under the cursor as it is and moves the cursor on.
ZevazeResult bank_00_D1D5_M1X0(CpuContext *ctx) { return cursor_advance(ctx, __func__); }
ZevazeResult bank_00_D1D5_M1X1(CpuContext *ctx) { return cursor_advance(ctx, __func__); }
