// Vehicle sprite palette rows: the race's flash step and the two row copies it uses. Each slot
// names a sprite palette row (bits 1-3 of $0C41 + X); the copies put the normal ($0700 + ...)
// or the alternate ($0800 + ...) form of the part of that row that the ROM row tables
// ($00:C142 offset, $00:C14A colour count, by row type) name into the CGRAM buffer's sprite
// half. Row type 3 is kept out of their reach: the lookup then returns straight to the copy's
// caller with the copy's saved P (a non-local return through the copy routine). The flash
// step counts each slot's palette_flash_counter ($0D90 + X) down and switches the row at fixed
// counts: a short flash (1-127) at 8 to the alternate and at 6 back, a long one (bit 7 set) at
// low bits 4 to the alternate and at 0 back with the counter cleared.
//
// Cycle charges: each routine's instructions are worked out from its steps; the lists fill the
// ROM extents $C0AC-$C100, $C101-$C115, $C116-$C12A and $C12B-$C141 exactly, and each block is
// charged the sum of its list. D = 0, and the indexed reads stay inside their pages (X at most
// $0A in the slot tables; an 8-bit X in the row areas), so the only run-time extras are taken
// branches. Block heads at the addresses the steps name yield there; the other branch
// targets only check the watchdog. In ROM address order: $C0AC, $C101, $C116, $C12B.
// Listings marked est. hold a call or block head at an address the steps do not give: it
// only watches the deadline (no yield there), and the listing is worked out, not known.
#include "game/cpu_ops.h"
#include "game/display/display_ops.h"
#include "game/routines.h"

enum { kRowOffsets = 0xC142, kRowCounts = 0xC14A, kFlashStatusMask = 0x8C, kFlashStatusOn = 0x88 };

namespace {

// The copy of the slot's row part from src (the normal or alternate sources).
// Entry widths M1X1.
ZevazeResult row_copy(CpuContext *ctx, const char *name, uint32_t addr, uint16_t src) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, addr, 0));
  // PHP (3) SEP #$30 (3) JSR $C12B (6) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x30);
  ZV_JSR_WATCH(addr + 3, 0x00C12B, bank_00_C12B);
  ZV_CHARGE(3);  // REP #$20 (3)
  op_rep(ctx, 0x20);
copy_loop:
  // LDA abs,X (5) STA $0600,X (6) INX (2) INX (2) DEY (2) BNE (2) = 19
  ZV_BLOCK_WATCH(19);
  zv_index_cycle(ctx, src, ctx->x);
  op_lda(ctx, rd16(ctx, ea_absx(ctx, src)));
  wr16(ctx, ea_absx(ctx, kCgramSpriteRows), ctx->a);
  op_inx(ctx);
  op_inx(ctx);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_z, copy_loop);
  ZV_CHARGE(10);  // PLP (4) RTS (6) = 10
  op_plp(ctx);
  ZV_RTS(addr + 20);
}

}  // namespace

// ---- $C0AC: vehicle flash step ----
// Slots 5 down to 0: steps each non-zero palette_flash_counter while the slot's status has
// bits 7 and 3 set and bit 2 clear, copying the alternate or normal row at the switch counts;
// a slot out of that state gets its counter cleared and its normal row back. P as at entry.
ZevazeResult bank_00_C0AC_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C0AC);
  // [$C0AC] PHP (3) SEP #$30 (3) LDX #$0A (2) = 8
  ZV_CHARGE(8);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_ldx(ctx, 0x0A);
slot_loop:
  // [$C0B1] PHX (3) LDA $0D90,X (4) BEQ (2) = 9
  ZV_BLOCK(0x00C0B1, 9);
  op_phx(ctx);
  zv_index_cycle(ctx, kSlotPaletteFlashCounter, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kSlotPaletteFlashCounter)));
  OP_BRANCH(ctx->flag_z, next_slot);
  ZV_CHARGE(2);  // [$C0B7] BPL (2)
  OP_BRANCH(!ctx->flag_n, short_flash);
  ZV_CHARGE(3);  // [$C0B9] BRA (3)
  goto long_flash;

next_slot:
  // [$C0BB] PLX (4) DEX (2) DEX (2) BPL (2) = 10
  ZV_BLOCK(0x00C0BB, 10);
  op_plx(ctx);
  op_dex(ctx);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, slot_loop);
  // [$C0C0] PLP (4) RTS (6) = 10
  ZV_BLOCK(0x00C0C0, 10);
  op_plp(ctx);
  ZV_RTS(0x00C0C1);

short_flash:
  // [$C0C2] LDA $0B00,X (4) AND #$8C (2) CMP #$88 (2) BNE (2) = 10
  ZV_BLOCK(0x00C0C2, 10);
  zv_index_cycle(ctx, kSlotStatus, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kSlotStatus)));
  op_and(ctx, kFlashStatusMask);
  op_cmp(ctx, kFlashStatusOn);
  OP_BRANCH(!ctx->flag_z, clear_counter);
  // [$C0CB] DEC $0D90,X (7) LDA $0D90,X (4) CMP #$06 (2) BEQ (2) = 15
  ZV_BLOCK(0x00C0CB, 15);
  wr8(ctx, ea_absx(ctx, kSlotPaletteFlashCounter),
      (uint8_t)op_dec(ctx, rd8(ctx, ea_absx(ctx, kSlotPaletteFlashCounter))));
  zv_index_cycle(ctx, kSlotPaletteFlashCounter, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kSlotPaletteFlashCounter)));
  op_cmp(ctx, 0x06);
  OP_BRANCH(ctx->flag_z, normal_copy);
  // [$C0D5] CMP #$08 (2) BEQ (2) = 4
  ZV_BLOCK(0x00C0D5, 4);
  op_cmp(ctx, 0x08);
  OP_BRANCH(ctx->flag_z, alternate_copy);
  ZV_CHARGE(3);  // [$C0D9] BRA (3)
  goto next_slot;

long_flash:
  // [$C0DB] LDA $0B00,X (4) AND #$8C (2) CMP #$88 (2) BNE (2) = 10
  ZV_BLOCK(0x00C0DB, 10);
  zv_index_cycle(ctx, kSlotStatus, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kSlotStatus)));
  op_and(ctx, kFlashStatusMask);
  op_cmp(ctx, kFlashStatusOn);
  OP_BRANCH(!ctx->flag_z, clear_counter);
  // [$C0E4] DEC $0D90,X (7) LDA $0D90,X (4) AND #$7F (2) BEQ (2) = 15
  ZV_BLOCK(0x00C0E4, 15);
  wr8(ctx, ea_absx(ctx, kSlotPaletteFlashCounter),
      (uint8_t)op_dec(ctx, rd8(ctx, ea_absx(ctx, kSlotPaletteFlashCounter))));
  zv_index_cycle(ctx, kSlotPaletteFlashCounter, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kSlotPaletteFlashCounter)));
  op_and(ctx, 0x7F);
  OP_BRANCH(ctx->flag_z, clear_counter);
  // [$C0EE] CMP #$04 (2) BEQ (2) = 4
  ZV_BLOCK(0x00C0EE, 4);
  op_cmp(ctx, 0x04);
  OP_BRANCH(ctx->flag_z, alternate_copy);
  ZV_CHARGE(3);  // [$C0F2] BRA (3)
  goto next_slot;

clear_counter:
  // [$C0F4] STZ $0D90,X (5)
  ZV_BLOCK(0x00C0F4, 5);
  wr8(ctx, ea_absx(ctx, kSlotPaletteFlashCounter), 0);
  // [$C0F7] JSR $C116 (6) = 6; reached from $C0F4
  ZV_CHARGE(6);
  goto normal_copy_call;
normal_copy:
  ZV_BLOCK(0x00C0F7, 6);  // [$C0F7] JSR $C116 (6)
normal_copy_call:
  ZV_JSR(0x00C0F7, 0x00C116, bank_00_C116);
  ZV_CHARGE(3);  // [$C0FA] BRA (3)
  goto next_slot;

alternate_copy:
  ZV_BLOCK_WATCH(6);  // est. [$C0FC] JSR $C101 (6)
  ZV_JSR_WATCH(0x00C0FC, 0x00C101, bank_00_C101);
  ZV_CHARGE(3);  // [$C0FF] BRA (3)
  goto next_slot;
}

// ---- $C101: alternate row copy ----
// The copied part of slot X/2's row := its alternate form; nothing for row type 3. P as at
// entry; X and Y changed.
ZevazeResult bank_00_C101_M1X1(CpuContext *ctx) { return row_copy(ctx, __func__, 0x00C101, kRowSourcesAlternate); }

// ---- $C116: normal row copy ----
// The copied part of slot X/2's row := its normal form; nothing for row type 3.
ZevazeResult bank_00_C116_M1X1(CpuContext *ctx) { return row_copy(ctx, __func__, 0x00C116, kRowSourcesNormal); }

// ---- $C12B: row lookup ----
// For row type t of slot X/2: X = A = the row part's byte offset, Y = its colour count. For
// t = 3 it drops its own return address and returns with the copy routine's saved P to that
// routine's caller.
ZevazeResult bank_00_C12B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C12B);
  // [$C12B] LDA $0C41,X (4) LSR A (2) AND #$07 (2) CMP #$03 (2) BEQ (2) = 12
  ZV_CHARGE(12);
  zv_index_cycle(ctx, kSlotPaletteRowType, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kSlotPaletteRowType)));
  op_lsr_a(ctx);
  op_and(ctx, 0x07);
  op_cmp(ctx, 0x03);
  OP_BRANCH(ctx->flag_z, row_three);
  // [$C135] TAX (2) LDA $C142,X (4) LDY $C14A,X (4) TAX (2) RTS (6) = 18
  ZV_BLOCK(0x00C135, 18);
  op_tax(ctx);
  zv_index_cycle(ctx, kRowOffsets, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kRowOffsets)));
  zv_index_cycle(ctx, kRowCounts, ctx->x);
  op_ldy(ctx, rd8(ctx, ea_absx(ctx, kRowCounts)));
  op_tax(ctx);
  ZV_RTS(0x00C13D);

row_three:
  // [$C13E] PLA (4) PLA (4) PLP (4) RTS (6) = 18
  ZV_BLOCK(0x00C13E, 18);
  op_pla(ctx);
  op_pla(ctx);
  op_plp(ctx);
  ZV_RTS(0x00C141);
}
