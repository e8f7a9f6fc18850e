// Tile expansion and block copies of bank $03: the list-driven 3-plane to 4-plane tile
// expansion into memory ($9680), the negated copy of bank $0E's word tables ($97EA) and the
// expansion of the 256 fixed tiles of $0E:E800 into VRAM ($98EE). Cycle sums are those of the
// instructions in the block comments.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/cpu_ops.h"
#include "game/routines.h"

enum { kExpandSrcPtrDp = 0x04, kExpandDstPtrDp = 0x07 };

// ---- $9680: tile expansion list ----
// Walks tile_expand_list ($03:96DC, 7-byte entries {count, destination, source}, ended by a
// zero word) and widens each listed 24-byte tile to 32 bytes: words 0-7 copied, then the 8
// plane-2 bytes as words with a zero high byte. The pointers step within their banks.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult tile_expand_list(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x039680, 0));
  // [$9680] PHP (3) REP #$20 (3) SEP #$10 (3) LDX #$00 (2) = 11
  ZV_CHARGE(11);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  op_ldx(ctx, 0x00);
  for (;;) {
    // est. [$9687] LDA $0396DC,X (5+1) BEQ (2) = 8
    ZV_BLOCK_WATCH(8);
    op_lda(ctx, rd16(ctx, ea_longx(ctx, 0x0396DC)));
    OP_BRANCH(ctx->flag_z, done);
    // est. [$968D] TAY (2); 4 x (LDA $0396DD..,X (6) STA dp (4)) = 40; INX x 7 (14) PHX (3) = 59
    ZV_CHARGE(59);
    op_tay(ctx);
    op_lda(ctx, rd16(ctx, ea_longx(ctx, 0x0396DD)));
    dp16w(ctx, kExpandDstPtrDp, ctx->a);
    op_lda(ctx, rd16(ctx, ea_longx(ctx, 0x0396DE)));
    dp16w(ctx, kExpandDstPtrDp + 1, ctx->a);
    op_lda(ctx, rd16(ctx, ea_longx(ctx, 0x0396E0)));
    dp16w(ctx, kExpandSrcPtrDp, ctx->a);
    op_lda(ctx, rd16(ctx, ea_longx(ctx, 0x0396E1)));
    dp16w(ctx, kExpandSrcPtrDp + 1, ctx->a);
    for (int i = 0; i < 7; i++) op_inx(ctx);
    op_phx(ctx);
    do {
      // est. [$96AE] PHY (3) LDX #$08 (2) = 5
      ZV_BLOCK_WATCH(5);
      op_phy(ctx);
      op_ldx(ctx, 0x08);
      do {
        // est. [$96B1] LDA [$04] (6+1) STA [$07] (6+1) INC $04 (7) INC $04 (7) INC $07 (7)
        //         INC $07 (7) DEX (2) BNE (2) = 46
        ZV_BLOCK_WATCH(46);
        op_lda(ctx, rd16(ctx, ea_dp_long(ctx, kExpandSrcPtrDp)));
        wr16(ctx, ea_dp_long(ctx, kExpandDstPtrDp), ctx->a);
        op_inc16_dp(ctx, kExpandSrcPtrDp, 2);
        op_inc16_dp(ctx, kExpandDstPtrDp, 2);
        op_dex(ctx);
      } while (!ctx->flag_z && (zv_cycle(ctx), true));
      // est. [$96C0] LDX #$08 (2) = 2
      ZV_CHARGE(2);
      op_ldx(ctx, 0x08);
      do {
        // est. [$96C2] LDA [$04] (7) AND #$00FF (3) STA [$07] (7) INC $04 (7) INC $07 x 2 (14)
        //         DEX (2) BNE (2) = 42
        ZV_BLOCK_WATCH(42);
        op_lda(ctx, rd16(ctx, ea_dp_long(ctx, kExpandSrcPtrDp)));
        op_and(ctx, 0x00FF);
        wr16(ctx, ea_dp_long(ctx, kExpandDstPtrDp), ctx->a);
        op_inc16_dp(ctx, kExpandSrcPtrDp, 1);
        op_inc16_dp(ctx, kExpandDstPtrDp, 2);
        op_dex(ctx);
      } while (!ctx->flag_z && (zv_cycle(ctx), true));
      // est. [$96D2] PLY (4) DEY (2) BNE (2) = 8
      ZV_CHARGE(8);
      op_ply(ctx);
      op_dey(ctx);
    } while (!ctx->flag_z && (zv_cycle(ctx), true));
    // est. [$96D6] PLX (4) BRA (3) = 7
    ZV_CHARGE(7);
    op_plx(ctx);
  }
done:
  // est. [$96DA] PLP (4) RTL (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTL(0x0396DB);
}
ZevazeResult bank_03_9680_M0X0(CpuContext *ctx) { return tile_expand_list(ctx, __func__); }
ZevazeResult bank_03_9680_M0X1(CpuContext *ctx) { return tile_expand_list(ctx, __func__); }
ZevazeResult bank_03_9680_M1X1(CpuContext *ctx) { return tile_expand_list(ctx, __func__); }

// ---- $97EA: negated word table ----
// negated_word_table: $7E:8000 + 2k := 0 - (word at $0E:8000 + 2k) for k = $2ECF down to 0,
// the table the Mode 7 perspective reads when a matrix channel's bank is $7E. DB = $00 after.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult negated_word_table(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0397EA, 0));
  // [$97EA] PHP (3) REP #$30 (3) PEA $000E (5) PLB (4) LDX #$5D9E (3) = 18
  ZV_CHARGE(18);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_pea(ctx, 0x000E);
  op_plb(ctx);
  op_ldx(ctx, 0x5D9E);
  do {
    // est. [$97F4] LDA #$0000 (3) SEC (2) SBC $8000,X (6) STA $7E8000,X (6) DEX (2) DEX (2)
    //         BPL (2) = 23
    ZV_BLOCK_WATCH(23);
    op_lda(ctx, 0x0000);
    op_sec(ctx);
    op_sbc(ctx, rd16(ctx, ea_absx(ctx, 0x8000)));
    wr16(ctx, ea_longx(ctx, 0x7E8000), ctx->a);
    op_dex(ctx);
    op_dex(ctx);
  } while (!ctx->flag_n && (zv_cycle(ctx), true));
  // est. [$9803] PLB (4) PLP (4) RTL (6) = 14
  ZV_CHARGE(14);
  op_plb(ctx);
  op_plp(ctx);
  ZV_RTL(0x039805);
}
ZevazeResult bank_03_97EA_M0X0(CpuContext *ctx) { return negated_word_table(ctx, __func__); }
ZevazeResult bank_03_97EA_M1X1(CpuContext *ctx) { return negated_word_table(ctx, __func__); }

// ---- $98EE: fixed tiles into VRAM ----
// Expands the 256 three-plane tiles of $0E:E800-$0E:FFFF into 4,096 VRAM words from the word
// address in X (VMAIN $80). DB = $00 after.
// Entry widths M*X0 (the accumulator as each caller has them).
static ZevazeResult fixed_tiles_to_vram(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0398EE, 0));
  // [$98EE] PHP (3) SEP #$20 (3) REP #$10 (3) PEA $000E (5) PLB (4) LDA #$80 (2)
  //         STA $2115 (4) STX $2116 (4+1) REP #$20 (3) LDX #$0000 (3) = 35
  ZV_CHARGE(35);
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  op_pea(ctx, 0x000E);
  op_plb(ctx);
  op_lda(ctx, 0x80);
  abs8w(ctx, 0x2115, 0x80);
  abs16w(ctx, 0x2116, ctx->x);
  op_rep(ctx, 0x20);
  op_ldx(ctx, 0x0000);
  do {
    // est. [$9904] LDY #$0008 (3) = 3
    ZV_BLOCK_WATCH(3);
    op_ldy(ctx, 0x0008);
    do {
      // est. [$9907] LDA $E800,X (6) STA $2118 (5) INX (2) INX (2) DEY (2) BNE (2) = 19
      ZV_BLOCK_WATCH(19);
      op_lda(ctx, rd16(ctx, ea_absx(ctx, 0xE800)));
      abs16w(ctx, 0x2118, ctx->a);
      op_inx(ctx);
      op_inx(ctx);
      op_dey(ctx);
    } while (!ctx->flag_z && (zv_cycle(ctx), true));
    // est. [$9912] LDY #$0008 (3) = 3
    ZV_CHARGE(3);
    op_ldy(ctx, 0x0008);
    do {
      // est. [$9915] LDA $E800,X (6) AND #$00FF (3) STA $2118 (5) INX (2) DEY (2) BNE (2) = 20
      ZV_BLOCK_WATCH(20);
      op_lda(ctx, rd16(ctx, ea_absx(ctx, 0xE800)));
      op_and(ctx, 0x00FF);
      abs16w(ctx, 0x2118, ctx->a);
      op_inx(ctx);
      op_dey(ctx);
    } while (!ctx->flag_z && (zv_cycle(ctx), true));
    // est. [$9922] CPX #$1800 (3) BNE (2) = 5
    ZV_CHARGE(5);
    op_cpx(ctx, 0x1800);
  } while (!ctx->flag_z && (zv_cycle(ctx), true));
  // est. [$9927] PLB (4) PLP (4) RTL (6) = 14
  ZV_CHARGE(14);
  op_plb(ctx);
  op_plp(ctx);
  ZV_RTL(0x039929);
}
ZevazeResult bank_03_98EE_M0X0(CpuContext *ctx) { return fixed_tiles_to_vram(ctx, __func__); }
ZevazeResult bank_03_98EE_M1X0(CpuContext *ctx) { return fixed_tiles_to_vram(ctx, __func__); }
