// The tile-map decompressor of bank $03 ($9806) and its run-word loader ($9881): expands one
// compressed word stream of ROM bank $0F into tilemap_image at $7F:3000 upward. Stream items
// start with a code byte c: $FC ends; low bits 00 a literal word, 01 a short run (1-8), 10 a
// long run (1-256), 11 a blank run (1-64) of $1D80. Cycle sums are those of the instructions
// in the block comments.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// A (8 bits) = count: stores tilemap_run_word count + 1 times from $7F:0000 + X upward, X advancing by 2 (the
// 16-bit accumulator holds the word; 16-bit X wraps within bank $7F).
// Entry widths M1X0.
static ZevazeResult write_run(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. [$985F] PHY (4) REP #$20 (3) AND #$00FF (3) TAY (2) LDA $0A (4) = 16
  ZV_CHARGE(16);
  zv_dp_cycle(ctx);
  op_phy(ctx);
  op_rep(ctx, 0x20);
  op_and(ctx, 0x00FF);
  op_tay(ctx);
  op_lda(ctx, dp16(ctx, kTilemapRunWordDp));
  do {
    // est. [$9866] STA $7F0000,X (6) INX (2) INX (2) DEY (2) BPL (2) = 14
    ZV_BLOCK_WATCH(14);
    wr16(ctx, ea_longx(ctx, 0x7F0000), ctx->a);
    op_inx(ctx);
    op_inx(ctx);
    op_dey(ctx);
  } while (!ctx->flag_n && (zv_cycle(ctx), true));
  // est. [$9873] SEP #$20 (3) PLY (5) BRA (3) = 11
  ZV_CHARGE(11);
  op_sep(ctx, 0x20);
  op_ply(ctx);
  return kZvGoOn;
}

// ---- $9806: tile-map decompressor ----
// Y = offset of the stream from $0F:8000. Returns X = $3000 + 2 x words written, Y = offset of
// the $FC byte, tilemap_run_word = the last run word; P as at entry, DB = $00.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult tilemap_decompress(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x039806, 0));
  // [$9806] PHP (3) SEP #$20 (3) REP #$10 (3) PEA $000F (5) PLB (4) LDX #$3000 (3) = 21
  ZV_CHARGE(21);
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  op_pea(ctx, 0x000F);
  op_plb(ctx);
  op_ldx(ctx, 0x3000);
  for (;;) {
    // est. [$9812] LDA $8000,Y (5) CMP #$FC (2) BEQ (2) = 9
    ZV_BLOCK_WATCH(9);
    op_lda(ctx, rd8(ctx, ea_absy(ctx, 0x8000)));
    op_cmp(ctx, 0xFC);
    OP_BRANCH(ctx->flag_z, done);
    // est. [$9819] AND #$03 (2) BEQ (2) = 4
    ZV_CHARGE(4);
    op_and(ctx, 0x03);
    OP_BRANCH(ctx->flag_z, literal);
    // est. CMP #$01 (2) BEQ (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, 0x01);
    OP_BRANCH(ctx->flag_z, short_run);
    // est. CMP #$02 (2) BEQ (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, 0x02);
    OP_BRANCH(ctx->flag_z, long_run);
    // est. [$9825] LDA #$1D (2) STA $0B (3) LDA #$80 (2) STA $0A (3) LDA $8000,Y (5)
    //         LSR (2) LSR (2) INY (2) BRA (3) = 24
    ZV_CHARGE(24);
    zv_dp_cycle(ctx);
    zv_dp_cycle(ctx);
    op_lda(ctx, 0x1D);
    dp8w(ctx, kTilemapRunWordDp + 1, 0x1D);
    op_lda(ctx, 0x80);
    dp8w(ctx, kTilemapRunWordDp, 0x80);
    op_lda(ctx, rd8(ctx, ea_absy(ctx, 0x8000)));
    op_lsr_a(ctx);
    op_lsr_a(ctx);
    op_iny(ctx);
    goto run;
  literal:
    // est. [$9835] LDA $8000,Y (5) ORA #$18 (2) STA $7F0001,X (5) LDA $8001,Y (5)
    //         STA $7F0000,X (5) INY INY INX INX (8) BRA (3) = 33
    ZV_BLOCK_WATCH(33);
    op_lda(ctx, rd8(ctx, ea_absy(ctx, 0x8000)));
    op_ora(ctx, 0x18);
    wr8(ctx, ea_longx(ctx, 0x7F0001), (uint8_t)ctx->a);
    op_lda(ctx, rd8(ctx, ea_absy(ctx, 0x8001)));
    wr8(ctx, ea_longx(ctx, 0x7F0000), (uint8_t)ctx->a);
    op_iny(ctx);
    op_iny(ctx);
    op_inx(ctx);
    op_inx(ctx);
    continue;
  short_run:
    // est. [$984B] JSR $9881 (6) = 6
    ZV_BLOCK_WATCH(6);
    ZV_JSR_WATCH(0x03984B, 0x039881, bank_03_9881);
    // est. LDA $7FFE,Y (5) LSR A x3 (6) AND #$07 (2) BRA (3) = 16
    ZV_CHARGE(16);
    op_lda(ctx, rd8(ctx, ea_absy(ctx, 0x7FFE)));
    op_lsr_a(ctx);
    op_lsr_a(ctx);
    op_lsr_a(ctx);
    op_and(ctx, 0x07);
    goto run;
  long_run:
    // est. [$9858] JSR $9881 (6) = 6
    ZV_BLOCK_WATCH(6);
    ZV_JSR_WATCH(0x039858, 0x039881, bank_03_9881);
    // est. LDA $8000,Y (5) INY (2) = 7
    ZV_CHARGE(7);
    op_lda(ctx, rd8(ctx, ea_absy(ctx, 0x8000)));
    op_iny(ctx);
  run:
    ZV_TRY(write_run(ctx, zv_frame));
  }
done:
  // est. [$987E] PLB (4) PLP (4) RTL (6) = 14
  ZV_BLOCK_WATCH(14);
  op_plb(ctx);
  op_plp(ctx);
  ZV_RTL(0x039880);
}
ZevazeResult bank_03_9806_M0X0(CpuContext *ctx) { return tilemap_decompress(ctx, __func__); }
ZevazeResult bank_03_9806_M1X0(CpuContext *ctx) { return tilemap_decompress(ctx, __func__); }
ZevazeResult bank_03_9806_M1X1(CpuContext *ctx) { return tilemap_decompress(ctx, __func__); }

// ---- $9881: run-word loader ----
// Y = offset of a run item's code byte c: DP $0B := (c AND $C4) OR $18, DP $0A := the next
// byte; returns Y + 2.
ZevazeResult bank_03_9881_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x039881);
  // [$9881] LDA $8000,Y (5) AND #$C4 (2) ORA #$18 (2) STA $0B (3) LDA $8001,Y (5) STA $0A (3)
  //         INY (2) INY (2) RTS (6) = 30
  ZV_CHARGE(30);
  zv_dp_cycle(ctx);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, 0x8000)));
  op_and(ctx, 0xC4);
  op_ora(ctx, 0x18);
  dp8w(ctx, kTilemapRunWordDp + 1, (uint8_t)ctx->a);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, 0x8001)));
  dp8w(ctx, kTilemapRunWordDp, (uint8_t)ctx->a);
  op_iny(ctx);
  op_iny(ctx);
  ZV_RTS(0x039891);
}
