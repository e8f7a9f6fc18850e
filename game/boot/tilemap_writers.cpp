// VRAM writers of bank $03 used while a screen is set up: the text-record writer ($9052), the
// fixed block writer ($96F3) and the tile-map stream writer ($9892). All write through the
// VRAM port with VMAIN $80 (the word address advances after each high-byte write). Cycle
// sums are those of the instructions in the block comments.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

enum { kTextRecordPtrDp = 0x12 };

// ---- $9052: text-record writer ----
// A = address of a record in the data bank {VRAM word address, attribute, tile bytes, $FF}:
// one tile-map word per tile byte, the attribute as high byte. Returns X = tiles written,
// Y = offset of the $FF; text_record_ptr = the record; P as at entry.
ZevazeResult bank_03_9052_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x039052);
  // [$9052] PHP (3) LDX #$00 (2) LDY #$00 (2) STA $12 (4) LDA ($12) (6) STA $2116 (5)
  //         LDY #$02 (2) SEP #$20 (3) LDA #$80 (2) STA $2115 (4) LDA ($12),Y (5) XBA (3)
  //         INY (2) = 43
  ZV_CHARGE(43);
  op_php(ctx);
  op_ldx(ctx, 0x00);
  op_ldy(ctx, 0x00);
  dpmw(ctx, kTextRecordPtrDp, ctx->a);
  op_lda(ctx, rdm(ctx, ea_dp_ind(ctx, kTextRecordPtrDp)));
  wrm(ctx, ea_abs(ctx, 0x2116), ctx->a);
  op_ldy(ctx, 0x02);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x80);
  wr8(ctx, ea_abs(ctx, 0x2115), 0x80);
  zv_index_cycle(ctx, dp16(ctx, kTextRecordPtrDp), ctx->y);
  op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kTextRecordPtrDp)));
  op_xba(ctx);
  op_iny(ctx);
  for (;;) {
    // est. [$906B] LDA ($12),Y (5) CMP #$FF (2) BEQ (2) = 9
    ZV_BLOCK_WATCH(9);
    zv_index_cycle(ctx, dp16(ctx, kTextRecordPtrDp), ctx->y);
    op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kTextRecordPtrDp)));
    op_cmp(ctx, 0xFF);
    OP_BRANCH(ctx->flag_z, done);
    // est. [$9071] INY (2) INX (2) STA $2118 (4) XBA (3) STA $2119 (4) XBA (3) BRA (3) = 21
    ZV_CHARGE(21);
    op_iny(ctx);
    op_inx(ctx);
    wr8(ctx, ea_abs(ctx, 0x2118), (uint8_t)ctx->a);
    op_xba(ctx);
    wr8(ctx, ea_abs(ctx, 0x2119), (uint8_t)ctx->a);
    op_xba(ctx);
  }
done:
  // est. [$907D] PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x03907E);
}

// ---- $96F3: fixed block writer ----
// Copies the 320 words of ROM $02:CB80-$02:CDFF to VRAM word address $5000 upward.
ZevazeResult bank_03_96F3_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0396F3);
  // [$96F3] PHP (3) SEP #$20 (3) LDA #$80 (2) STA $2115 (4) REP #$30 (3) LDA #$5000 (3)
  //         STA $2116 (5) LDY #$0140 (3) LDX #$0000 (3) = 29
  ZV_CHARGE(29);
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x80);
  wr8(ctx, ea_abs(ctx, 0x2115), 0x80);
  op_rep(ctx, 0x30);
  op_lda(ctx, 0x5000);
  wr16(ctx, ea_abs(ctx, 0x2116), 0x5000);
  op_ldy(ctx, 0x0140);
  op_ldx(ctx, 0x0000);
  do {
    // est. [$9709] LDA $02CB80,X (6) STA $2118 (5) INX (2) INX (2) DEY (2) BNE (2) = 19
    ZV_BLOCK_WATCH(19);
    op_lda(ctx, rd16(ctx, ea_longx(ctx, 0x02CB80)));
    wr16(ctx, ea_abs(ctx, 0x2118), ctx->a);
    op_inx(ctx);
    op_inx(ctx);
    op_dey(ctx);
  } while (!ctx->flag_z && (zv_cycle(ctx), true));
  // est. [$9715] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x039716);
}

// ---- $9892: tile-map stream writer ----
// A = (data bank after the call) x 256 + stream bank, X = stream offset from $8000, Y = VRAM
// word address. Code byte c: bit 5 clear = literal {c, d} (also the new tilemap_run_word);
// bits 7 and 5 = (c AND $1F) + 1 tile bytes under the last literal's attribute; bits 6-5 = 01
// repeat tilemap_run_word (c AND $1F) + 1 times; bits 6-5 = 11 with bit 7 clear = end.
ZevazeResult bank_03_9892_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x039892);
  // [$9892] PHP (3) REP #$30 (3) PHA (4) PLB (4) SEP #$20 (3) LDA #$80 (2) STA $2115 (4)
  //         STY $2116 (5) = 28
  ZV_CHARGE(28);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_pha(ctx);
  op_plb(ctx);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x80);
  wr8(ctx, ea_abs(ctx, 0x2115), 0x80);
  wr16(ctx, ea_abs(ctx, 0x2116), ctx->y);
  for (;;) {
    // est. [$98A1] LDA #$20 (2) BIT $8000,X (5) BNE (2) = 9
    ZV_BLOCK_WATCH(9);
    op_lda(ctx, 0x20);
    op_bit(ctx, rd8(ctx, ea_absx(ctx, 0x8000)));
    if (ctx->flag_z) {
      // est. [$98A8] LDA $8001,X (5) STA $0A (3) STA $2118 (4) LDA $8000,X (5) STA $0B (3)
      //         STA $2119 (4) INX (2) INX (2) BRA (3) = 31
      ZV_CHARGE(31);
      zv_dp_cycle(ctx);
      zv_dp_cycle(ctx);
      op_lda(ctx, rd8(ctx, ea_absx(ctx, 0x8001)));
      dp8w(ctx, kTilemapRunWordDp, (uint8_t)ctx->a);
      wr8(ctx, ea_abs(ctx, 0x2118), (uint8_t)ctx->a);
      op_lda(ctx, rd8(ctx, ea_absx(ctx, 0x8000)));
      dp8w(ctx, kTilemapRunWordDp + 1, (uint8_t)ctx->a);
      wr8(ctx, ea_abs(ctx, 0x2119), (uint8_t)ctx->a);
      op_inx(ctx);
      op_inx(ctx);
      continue;
    }
    zv_cycle(ctx);
    // est. [$98BC] BPL (2) = 2
    ZV_BLOCK_WATCH(2);
    if (ctx->flag_n) {
      // est. [$98BE] REP #$20 (3) LDA $8000,X (6) AND #$001F (3) TAY (2) SEP #$20 (3) INX (2) = 19
      ZV_CHARGE(19);
      op_rep(ctx, 0x20);
      op_lda(ctx, rd16(ctx, ea_absx(ctx, 0x8000)));
      op_and(ctx, 0x001F);
      op_tay(ctx);
      op_sep(ctx, 0x20);
      op_inx(ctx);
      do {
        // est. [$98CA] LDA $8000,X (5) STA $2118 (4) LDA $0B (3) STA $2119 (4) INX (2) DEY (2)
        //         BPL (2) = 22
        ZV_BLOCK_WATCH(22);
        zv_dp_cycle(ctx);
        op_lda(ctx, rd8(ctx, ea_absx(ctx, 0x8000)));
        wr8(ctx, ea_abs(ctx, 0x2118), (uint8_t)ctx->a);
        op_lda(ctx, dp8(ctx, kTilemapRunWordDp + 1));
        wr8(ctx, ea_abs(ctx, 0x2119), (uint8_t)ctx->a);
        op_inx(ctx);
        op_dey(ctx);
      } while (!ctx->flag_n && (zv_cycle(ctx), true));
      ZV_CHARGE(3);  // est. [$98D9] BRA (3)
      continue;
    }
    zv_cycle(ctx);
    // est. [$98DB] BVS (2) = 2
    ZV_BLOCK_WATCH(2);
    if (ctx->flag_v) break;
    // est. [$98DD] REP #$20 (3) LDA $8000,X (6) AND #$001F (3) TAY (2) INX (2) LDA $0A (4) = 20
    ZV_CHARGE(20);
    zv_dp_cycle(ctx);
    op_rep(ctx, 0x20);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, 0x8000)));
    op_and(ctx, 0x001F);
    op_tay(ctx);
    op_inx(ctx);
    op_lda(ctx, dp16(ctx, kTilemapRunWordDp));
    do {
      // est. [$98E3] STA $2118 (5) DEY (2) BPL (2) = 9
      ZV_BLOCK_WATCH(9);
      wr16(ctx, ea_abs(ctx, 0x2118), ctx->a);
      op_dey(ctx);
    } while (!ctx->flag_n && (zv_cycle(ctx), true));
    // est. [$98E7] SEP #$20 (3) BRA (3) = 6
    ZV_CHARGE(6);
    op_sep(ctx, 0x20);
  }
  zv_cycle(ctx);
  // est. [$98EB] PLB (4) PLP (4) RTL (6) = 14
  ZV_BLOCK_WATCH(14);
  op_plb(ctx);
  op_plp(ctx);
  ZV_RTL(0x0398ED);
}
