// The vehicle OAM block writers every vehicle picture goes through: the block mover shifts the
// entries the last drawing filled, the slot drawer takes a slot's own drawing cells, and the
// block writer draws a piece list into the slot's eight OAM entries and gathers their
// high-table bits into the slot's word of vehicle_oam_high_words.
//
// Piece list (read in the data bank): a header word ORed into the high-table word, then up
// to eight records {X offset word, Y offset byte, tile-and-attribute word}; an X offset of
// $0080 ends the list.
//
// D = 0 and DB = $00 by the callers' contract. The three routines fill $F415-$F4E8; the
// instruction sequences inside the mover and the writer are worked out from their steps, so
// their block heads past the entries check the watchdog only and their charges are estimates
// in line with those sequences (the slot drawer's is exact).
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

// Drawing parameters (direct page), set just before a drawing.
enum {
  kPieceListDp = 0x18, kDrawXDp = 0x1A, kDrawYDp = 0x1C, kTileOrDp = 0x1E, kHeaderDp = 0x20,
  kSlotIndexDp = 0x2A, kEntriesLeftDp = 0x2C, kHighBitsDp = 0x2E, kMoveXDp = 0x30,
  kMoveYDp = 0x32, kPiecesDrawnDp = 0x34,
};
// Slot cells (index 2 x slot).
enum {
  kSlotPieceList = 0x0CB0, kSlotDrawX = 0x0C70, kSlotDrawY = 0x0C80, kSlotTileOr = 0x0C40,
  kSlotPrevDrawX = 0x11B0, kSlotPrevDrawY = 0x11C0, kSlotEntriesFilled = 0x11D0,
};
enum { kPieceTerminator = 0x0080, kBlockEntries = 8 };

// lda abs,X and sta abs,X at the current widths (the read's page-cross extra with an 8-bit
// index).
inline void lda_x(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->x);
  op_lda(ctx, rdm(ctx, ea_absx(ctx, a)));
}
inline void sta_x(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_absx(ctx, a), ctx->a); }
inline void sta_y(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_absy(ctx, a), ctx->a); }
inline void lda_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_lda(ctx, dpm(ctx, off));
}
inline void sta_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  dpmw(ctx, off, ctx->a);
}

// The block writer from its first instruction on, after the entry block's charge. X = 2 x
// slot (8-bit index); the piece list and drawing parameters in DP $18-$1F.
//
// Entry block (46, estimate): PHX (3) REP #$30 (3) STX $2A (4) LDA $F7D4,X (6) TAX (2)
//   LDA #$0008 (3) STA $2C (4) STA $34 (4) LDY #$0002 (3) LDA ($18) (6) STA $20 (4)
//   STZ $2E (4)
enum { kWriterEntryCycles = 46 };
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
ZevazeResult block_writer(CpuContext *ctx, ZvFrame &zv_frame) {
  op_phx(ctx);
  op_rep(ctx, 0x30);
  // Widths M0X0: the entry block's REP #$30.
  zv_dp_cycle(ctx);
  dp16w(ctx, kSlotIndexDp, ctx->x);
  op_lda(ctx, rd16(ctx, ea_absx(ctx, kVehicleOamBlockOffsets)));
  op_tax(ctx);
  op_lda(ctx, kBlockEntries);
  sta_dp(ctx, kEntriesLeftDp);
  sta_dp(ctx, kPiecesDrawnDp);
  op_ldy(ctx, 0x0002);
  zv_dp_cycle(ctx);
  op_lda(ctx, rd16(ctx, ea_dp_ind(ctx, kPieceListDp)));
  sta_dp(ctx, kHeaderDp);
  zv_dp_cycle(ctx);
  dp16w(ctx, kHighBitsDp, 0);
  for (;;) {
    // LDA ($18),Y (7) CMP #$0080 (3) BEQ (2) = 12
    ZV_BLOCK_WATCH(12);
    zv_dp_cycle(ctx);
    op_lda(ctx, rd16(ctx, ea_dp_ind_y(ctx, kPieceListDp)));
    op_cmp(ctx, kPieceTerminator);
    OP_BRANCH(ctx->flag_z, Lterminator);
    // CLC (2) ADC $1A (4) AND #$01FF (3) CMP #$0100 (3) ROR $2E (7) LSR $2E (7) SEP #$20 (3)
    // STA $0200,X (5) INY (2) INY (2) LDA ($18),Y (6) CLC (2) ADC $1C (3) STA $0201,X (5)
    // INY (2) REP #$20 (3) LDA ($18),Y (7) ORA $1E (4) STA $0202,X (6) DEC $2C (7)
    // BEQ (2) = 85
    ZV_CHARGE(85);
    op_clc(ctx);
    zv_dp_cycle(ctx);
    op_adc(ctx, dp16(ctx, kDrawXDp));
    op_and(ctx, 0x01FF);
    op_cmp(ctx, 0x0100);  // carry := X bit 8
    zv_dp_cycle(ctx);
    dp16w(ctx, kHighBitsDp, op_ror(ctx, dp16(ctx, kHighBitsDp)));
    zv_dp_cycle(ctx);
    dp16w(ctx, kHighBitsDp, op_lsr(ctx, dp16(ctx, kHighBitsDp)));
    op_sep(ctx, 0x20);
    sta_x(ctx, kOamBuffer);
    op_iny(ctx);
    op_iny(ctx);
    zv_dp_cycle(ctx);
    op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kPieceListDp)));
    op_clc(ctx);
    zv_dp_cycle(ctx);
    op_adc(ctx, dp8(ctx, kDrawYDp));
    sta_x(ctx, kOamBuffer + 1);
    op_iny(ctx);
    op_rep(ctx, 0x20);
    zv_dp_cycle(ctx);
    op_lda(ctx, rd16(ctx, ea_dp_ind_y(ctx, kPieceListDp)));
    zv_dp_cycle(ctx);
    op_ora(ctx, dp16(ctx, kTileOrDp));
    sta_x(ctx, kOamBuffer + 2);
    zv_dp_cycle(ctx);
    dp16w(ctx, kEntriesLeftDp, op_dec(ctx, dp16(ctx, kEntriesLeftDp)));
    OP_BRANCH(ctx->flag_z, Lexit);
    // INY (2) INY (2) INX (2) INX (2) INX (2) INX (2) BRA (3) = 15
    ZV_CHARGE(15);
    op_iny(ctx);
    op_iny(ctx);
    for (int i = 0; i < 4; i++) op_inx(ctx);
  }
Lterminator:
  // LDA #$0008 (3) SEC (2) SBC $2C (4) STA $34 (4) = 13
  ZV_BLOCK_WATCH(13);
  op_lda(ctx, kBlockEntries);
  op_sec(ctx);
  zv_dp_cycle(ctx);
  op_sbc(ctx, dp16(ctx, kEntriesLeftDp));
  sta_dp(ctx, kPiecesDrawnDp);
  // The unfilled entries get {X byte, Y byte} = {pieces drawn, 0} and pair 00.
  for (;;) {
    // LDA $34 (4) STA $0200,X (6) LSR $2E (7) LSR $2E (7) INX (2) INX (2) INX (2) INX (2)
    // DEC $2C (7) BNE (2) = 41
    ZV_BLOCK_WATCH(41);
    lda_dp(ctx, kPiecesDrawnDp);
    sta_x(ctx, kOamBuffer);
    zv_dp_cycle(ctx);
    dp16w(ctx, kHighBitsDp, op_lsr(ctx, dp16(ctx, kHighBitsDp)));
    zv_dp_cycle(ctx);
    dp16w(ctx, kHighBitsDp, op_lsr(ctx, dp16(ctx, kHighBitsDp)));
    for (int i = 0; i < 4; i++) op_inx(ctx);
    zv_dp_cycle(ctx);
    dp16w(ctx, kEntriesLeftDp, op_dec(ctx, dp16(ctx, kEntriesLeftDp)));
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
Lexit:
  // LDA $20 (4) ORA $2E (4) LDX $2A (4) STA $0D80,X (6) SEP #$30 (3) PLX (4) LDA $34 (3)
  // STA $11D0,X (5) RTS (6) = 39
  ZV_BLOCK_WATCH(39);
  lda_dp(ctx, kHeaderDp);
  zv_dp_cycle(ctx);
  op_ora(ctx, dp16(ctx, kHighBitsDp));
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp16(ctx, kSlotIndexDp));
  sta_x(ctx, kVehicleOamHighWords);
  op_sep(ctx, 0x30);
  op_plx(ctx);
  lda_dp(ctx, kPiecesDrawnDp);
  sta_x(ctx, kSlotEntriesFilled);
  ZV_RTS(0x00F4E8);
}

}  // namespace

// ---- $F415: block mover ----
// Shifts the X and Y bytes of the entries the slot's last drawing filled ($11D0,X of them)
// by DP $30 and DP $32. A count of 0 (a list that began with its terminator) moves nothing,
// and a count above 8 moves the block's eight entries only, so nothing outside the slot's
// block is touched. Returns with 8-bit registers, X unchanged.
ZevazeResult bank_00_F415_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F415);
  // [$F415] LDA $11D0,X (4) STA $2C (3) REP #$30 (3) LDA $F7D4,X (6) TAY (2) SEP #$20 (3)
  //         = 21 (estimate)
  ZV_CHARGE(21);
  lda_x(ctx, kSlotEntriesFilled);
  sta_dp(ctx, kEntriesLeftDp);
  op_rep(ctx, 0x30);
  op_lda(ctx, rd16(ctx, ea_absx(ctx, kVehicleOamBlockOffsets)));
  op_tay(ctx);
  op_sep(ctx, 0x20);
  if (dp8(ctx, kEntriesLeftDp) > kBlockEntries) dp8w(ctx, kEntriesLeftDp, kBlockEntries);
  if (dp8(ctx, kEntriesLeftDp) != 0) {
    for (;;) {
      // LDA $0200,Y (5) CLC (2) ADC $30 (3) STA $0200,Y (5) LDA $0201,Y (5) CLC (2)
      // ADC $32 (3) STA $0201,Y (5) INY (2) INY (2) INY (2) INY (2) DEC $2C (5) BNE (2) = 45
      ZV_BLOCK_WATCH(45);
      op_lda(ctx, rd8(ctx, ea_absy(ctx, kOamBuffer)));
      op_clc(ctx);
      zv_dp_cycle(ctx);
      op_adc(ctx, dp8(ctx, kMoveXDp));
      sta_y(ctx, kOamBuffer);
      op_lda(ctx, rd8(ctx, ea_absy(ctx, kOamBuffer + 1)));
      op_clc(ctx);
      zv_dp_cycle(ctx);
      op_adc(ctx, dp8(ctx, kMoveYDp));
      sta_y(ctx, kOamBuffer + 1);
      for (int i = 0; i < 4; i++) op_iny(ctx);
      op_dec_dp(ctx, kEntriesLeftDp);
      zv_dp_cycle(ctx);
      if (ctx->flag_z) break;
      zv_cycle(ctx);
    }
  }
  // SEP #$30 (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  op_sep(ctx, 0x30);
  ZV_RTS(0x00F43E);
}

// ---- $F43F: slot drawer ----
// Draws the slot's current piece list at its drawing position with its tile-and-attribute OR
// word, keeping the drawing X low byte and Y as the previous pass's ($11B0,X/$11C0,X), then
// runs the block writer. Exit as the block writer's.
ZevazeResult bank_00_F43F_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F43F);
  // [$F43F] LDA $0CB0,X (4) STA $18 (3) LDA $0CB1,X (4) STA $19 (3) LDA $0C70,X (4)
  //         STA $1A (3) STA $11B0,X (5) LDA $0C71,X (4) STA $1B (3) LDA $0C80,X (4)
  //         STA $1C (3) STA $11C0,X (5) LDA $0C40,X (4) STA $1E (3) LDA $0C41,X (4)
  //         STA $1F (3) = 59
  ZV_CHARGE(59);
  lda_x(ctx, kSlotPieceList);
  sta_dp(ctx, kPieceListDp);
  lda_x(ctx, kSlotPieceList + 1);
  sta_dp(ctx, kPieceListDp + 1);
  lda_x(ctx, kSlotDrawX);
  sta_dp(ctx, kDrawXDp);
  sta_x(ctx, kSlotPrevDrawX);
  lda_x(ctx, kSlotDrawX + 1);
  sta_dp(ctx, kDrawXDp + 1);
  lda_x(ctx, kSlotDrawY);
  sta_dp(ctx, kDrawYDp);
  sta_x(ctx, kSlotPrevDrawY);
  lda_x(ctx, kSlotTileOr);
  sta_dp(ctx, kTileOrDp);
  lda_x(ctx, kSlotTileOr + 1);
  sta_dp(ctx, kTileOrDp + 1);
  // charged 46: the entry block, PHX (3) REP #$30 (3) STX $2A (4) LDA $F7D4,X (6) TAX (2)
  // + LDA #$0008 (3) STA $2C (4) STA $34 (4) LDY #$0002 (3) LDA ($18) (6) STA $20 (4) STZ $2E (4)
  ZV_BLOCK_WATCH(kWriterEntryCycles);
  return block_writer(ctx, zv_frame);
}

// ---- $F468: block writer ----
// Draws the piece list at DP $18 into the slot's OAM block at drawing X DP $1A (9 bits: the
// sum modulo $200 gives the X byte and X bit 8) and drawing Y DP $1C, ORing DP $1E into each
// piece's tile-and-attribute word. Entries past the list's end get {pieces drawn, 0} with
// their tiles kept. The slot's high-table word := header OR the gathered X bits 8; $11D0,X
// := pieces drawn. Returns with 8-bit registers, X = 2 x slot, A = pieces drawn.
static ZevazeResult block_writer_entry(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F468, 0));
  // charged 46: the entry block, PHX (3) REP #$30 (3) STX $2A (4) LDA $F7D4,X (6) TAX (2)
  // + LDA #$0008 (3) STA $2C (4) STA $34 (4) LDY #$0002 (3) LDA ($18) (6) STA $20 (4) STZ $2E (4)
  ZV_CHARGE(kWriterEntryCycles);
  return block_writer(ctx, zv_frame);
}
ZevazeResult bank_00_F468_M0X1(CpuContext *ctx) { return block_writer_entry(ctx, __func__); }
ZevazeResult bank_00_F468_M1X1(CpuContext *ctx) { return block_writer_entry(ctx, __func__); }
