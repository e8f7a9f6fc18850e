// The row and column fills of the Mode 7 ground: one metatile row (64 metatiles, two tile rows
// of 128 tiles) or one metatile column (two tile columns of 128 tiles) of the course map in
// bank $7F copied into ground_row_buffers ($7F:4A00-$4BFF), indexed by tile column or tile row
// modulo 128 as the tile map wants them. The course map: block map at DP $B0 (32 x 16 block
// numbers), 16 row pointers per block at $7F:5000, 16 metatile pointers per row array, four
// tile bytes per metatile (top-left, bottom-left, top-right, bottom-right).
//
// Both work with DB = $7F (PEA $007F; PLB) and leave DB = $00, the other byte of the PEA.
// Cycle charges are base-cycle sums of the instruction sequences the steps are taken to hold,
// which fill the ROM spans $939E-$9416 and $9417-$9488 exactly; the metatile and block loop
// heads check the watchdog only, deadline yields are at the entries.
// In ROM address order: $939E, $9417.
#include "game/race_setup/ground_view_ops.h"

using namespace ground_view;

namespace {

#define GV_ENTER(addr)  \
  ZvFrame zv_frame;     \
  ZV_TRY(zv_enter(ctx, &zv_frame, name, (addr), 0))

// STA abs,X in the data bank at the accumulator's width.
inline void sta_absx(CpuContext *ctx, uint16_t base) { wrm(ctx, ea_absx(ctx, base), ctx->a); }

}  // namespace

// ---- $939E: row fill ----
// The metatile row at Y = DP $14 from X = DP $12 (block column DP $16, block-row offset
// DP $18) into the row buffer: byte 0/2 of each metatile in the upper half, 1/3 in the lower.
// Entry widths M0X* (the index registers as each caller has them).
static ZevazeResult row_fill(CpuContext *ctx, const char *name) {
  GV_ENTER(0x03939E);
  // [$939E] PHP (3) REP #$30 (3) PEA $007F (5) PLB (4) LDA $14 (4) AND #$00F0 (3)
  //         LSR A x3 (6) STA $0E (4) LDA $12 (4) AND #$03F0 (3) LSR A x3 (6) TAX (2)
  //         LDA #$0040 (3) STA $04 (4) = 54
  ZV_CHARGE(54);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_pea(ctx, 0x007F);
  op_plb(ctx);
  lda_dp(ctx, kGvFillYDp);
  op_and(ctx, 0x00F0);
  lsr_n(ctx, 3);
  sta_dp(ctx, kGvFillBlockRowsDp);
  lda_dp(ctx, kGvFillXDp);
  op_and(ctx, 0x03F0);
  lsr_n(ctx, 3);
  op_tax(ctx);
  op_lda(ctx, 0x0040);
  sta_dp(ctx, kGvFillCountDp);
  for (;;) {
    // [$93BD] REP #$30 (3) LDA $16 (4) ORA $18 (4) TAY (2) LDA ($B0),Y (7) AND #$00FF (3)
    //         XBA (3) LSR A x3 (6) ADC $0E (4) TAY (2) LDA $5000,Y (6) STA $09 (4)
    //         SEP #$30 (3) TXA (2) AND #$1E (2) = 55
    ZV_BLOCK_WATCH(55);
    op_rep(ctx, 0x30);
    lda_dp(ctx, kGvFillBlockColumnDp);
    ora_dp(ctx, kGvFillBlockIndexDp);
    op_tay(ctx);
    lda_dp_ind_y(ctx, kBlockMapBaseDp);
    op_and(ctx, 0x00FF);
    op_xba(ctx);
    lsr_n(ctx, 3);
    adc_dp(ctx, kGvFillBlockRowsDp);
    op_tay(ctx);
    op_lda(ctx, rd16(ctx, ea_absy(ctx, kGvRowPointers)));
    sta_dp(ctx, kGvFillRowPtrDp);
    op_sep(ctx, 0x30);
    op_txa(ctx);
    op_and(ctx, 0x1E);
    for (;;) {
      // [$93DA] TAY (2) REP #$20 (3) LDA ($09),Y (6) STA $0C (4) SEP #$20 (3) LDY #$00 (2)
      //         LDA ($0C),Y (5) STA $4A00,X (5) INY (2) LDA ($0C),Y (5) STA $4A80,X (5)
      //         INX (2) INY (2) LDA ($0C),Y (5) STA $4A00,X (5) INY (2) LDA ($0C),Y (5)
      //         STA $4A80,X (5) INX (2) DEC $04 (5) BEQ (2) = 77
      ZV_BLOCK_WATCH(77);
      op_tay(ctx);
      op_rep(ctx, 0x20);
      lda_dp_ind_y(ctx, kGvFillRowPtrDp);
      sta_dp(ctx, kGvFillMetatileDp);
      op_sep(ctx, 0x20);
      op_ldy(ctx, 0x00);
      lda_dp_ind_y(ctx, kGvFillMetatileDp);
      sta_absx(ctx, kGroundRowBuffer);
      op_iny(ctx);
      lda_dp_ind_y(ctx, kGvFillMetatileDp);
      sta_absx(ctx, kGroundRowBuffer + 0x80);
      op_inx(ctx);
      op_iny(ctx);
      lda_dp_ind_y(ctx, kGvFillMetatileDp);
      sta_absx(ctx, kGroundRowBuffer);
      op_iny(ctx);
      lda_dp_ind_y(ctx, kGvFillMetatileDp);
      sta_absx(ctx, kGroundRowBuffer + 0x80);
      op_inx(ctx);
      zv_dp_cycle(ctx);
      op_dec_dp(ctx, kGvFillCountDp);
      OP_BRANCH(ctx->flag_z, done);
      // [$9402] TXA (2) AND #$1E (2) BNE (2) = 6
      ZV_CHARGE(6);
      op_txa(ctx);
      op_and(ctx, 0x1E);
      if (ctx->flag_z) break;
      zv_cycle(ctx);
    }
    // [$9407] LDA $16 (3) INC A (2) AND #$1F (2) STA $16 (3) TXA (2) AND #$7E (2) TAX (2)
    //         BRA (3) = 19
    ZV_CHARGE(19);
    lda_dp(ctx, kGvFillBlockColumnDp);
    op_inc_a(ctx);
    op_and(ctx, 0x1F);
    sta_dp(ctx, kGvFillBlockColumnDp);
    op_txa(ctx);
    op_and(ctx, 0x7E);
    op_tax(ctx);
  }
done:
  // [$9414] PLB (4) PLP (4) RTS (6) = 14
  ZV_BLOCK_WATCH(14);
  op_plb(ctx);
  op_plp(ctx);
  ZV_RTS(0x039416);
}
ZevazeResult bank_03_939E_M0X0(CpuContext *ctx) { return row_fill(ctx, __func__); }
ZevazeResult bank_03_939E_M0X1(CpuContext *ctx) { return row_fill(ctx, __func__); }

// ---- $9417: column fill ----
// The metatile column at X = DP $12 from Y = DP $14 (block map index of its first block
// DP $18) into the two column buffers: bytes 0-1 of each metatile down the left tile column,
// bytes 2-3 down the right. A new row pointer for every metatile.
// Entry widths M0X* (the index registers as each caller has them).
static ZevazeResult column_fill(CpuContext *ctx, const char *name) {
  GV_ENTER(0x039417);
  // [$9417] PHP (3) REP #$30 (3) PEA $007F (5) PLB (4) LDA $12 (4) AND #$00F0 (3)
  //         LSR A x3 (6) STA $10 (4) LDA $14 (4) AND #$03F0 (3) LSR A x3 (6) TAX (2)
  //         LDA #$0040 (3) STA $04 (4) = 54
  ZV_CHARGE(54);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_pea(ctx, 0x007F);
  op_plb(ctx);
  lda_dp(ctx, kGvFillXDp);
  op_and(ctx, 0x00F0);
  lsr_n(ctx, 3);
  sta_dp(ctx, kGvFillColumnPlaceDp);
  lda_dp(ctx, kGvFillYDp);
  op_and(ctx, 0x03F0);
  lsr_n(ctx, 3);
  op_tax(ctx);
  op_lda(ctx, 0x0040);
  sta_dp(ctx, kGvFillCountDp);
  for (;;) {
    // [$9436] LDY $18 (4) LDA ($B0),Y (7) AND #$00FF (3) XBA (3) LSR A x3 (6) STA $0E (4)
    //         TXA (2) AND #$001E (3) CLC (2) = 34
    ZV_BLOCK_WATCH(34);
    zv_dp_cycle(ctx);
    op_ldy(ctx, dpx(ctx, kGvFillBlockIndexDp));
    lda_dp_ind_y(ctx, kBlockMapBaseDp);
    op_and(ctx, 0x00FF);
    op_xba(ctx);
    lsr_n(ctx, 3);
    sta_dp(ctx, kGvFillBlockRowsDp);
    op_txa(ctx);
    op_and(ctx, 0x001E);
    op_clc(ctx);
    for (;;) {
      // [$9448] ADC $0E (4) TAY (2) LDA $5000,Y (6) STA $09 (4) SEP #$10 (3) LDY $10 (3)
      //         LDA ($09),Y (6) STA $0C (4) LDY #$00 (2) LDA ($0C),Y (6) STA $4B00,X (6)
      //         LDY #$02 (2) LDA ($0C),Y (6) STA $4B80,X (6) INX (2) INX (2) DEC $04 (7)
      //         BEQ (2) = 73
      ZV_BLOCK_WATCH(73);
      adc_dp(ctx, kGvFillBlockRowsDp);
      op_tay(ctx);
      op_lda(ctx, rd16(ctx, ea_absy(ctx, kGvRowPointers)));
      sta_dp(ctx, kGvFillRowPtrDp);
      op_sep(ctx, 0x10);
      zv_dp_cycle(ctx);
      op_ldy(ctx, dpx(ctx, kGvFillColumnPlaceDp));
      lda_dp_ind_y(ctx, kGvFillRowPtrDp);
      sta_dp(ctx, kGvFillMetatileDp);
      op_ldy(ctx, 0x00);
      lda_dp_ind_y(ctx, kGvFillMetatileDp);
      sta_absx(ctx, kGroundColumnBuffer);
      op_ldy(ctx, 0x02);
      lda_dp_ind_y(ctx, kGvFillMetatileDp);
      sta_absx(ctx, kGroundColumnBuffer2);
      op_inx(ctx);
      op_inx(ctx);
      zv_dp_cycle(ctx);
      op_dec_dp(ctx, kGvFillCountDp);
      OP_BRANCH(ctx->flag_z, done);
      // [$946C] REP #$11 (3) TXA (2) AND #$001E (3) BNE (2) = 10
      ZV_CHARGE(10);
      op_rep(ctx, 0x11);
      op_txa(ctx);
      op_and(ctx, 0x001E);
      if (ctx->flag_z) break;
      zv_cycle(ctx);
    }
    // [$9474] LDA $18 (4) CLC (2) ADC #$0020 (3) AND #$01FF (3) STA $18 (4) TXA (2)
    //         AND #$007F (3) TAX (2) BRA (3) = 26
    ZV_CHARGE(26);
    lda_dp(ctx, kGvFillBlockIndexDp);
    op_clc(ctx);
    op_adc(ctx, 0x0020);
    op_and(ctx, 0x01FF);
    sta_dp(ctx, kGvFillBlockIndexDp);
    op_txa(ctx);
    op_and(ctx, 0x007F);
    op_tax(ctx);
  }
done:
  // [$9486] PLB (4) PLP (4) RTS (6) = 14
  ZV_BLOCK_WATCH(14);
  op_plb(ctx);
  op_plp(ctx);
  ZV_RTS(0x039488);
}
ZevazeResult bank_03_9417_M0X0(CpuContext *ctx) { return column_fill(ctx, __func__); }
ZevazeResult bank_03_9417_M0X1(CpuContext *ctx) { return column_fill(ctx, __func__); }
