// The tile-graphics decompressor of bank $03: expands one compressed tile stream of ROM bank
// $0F into 4-bits-per-pixel tiles written straight to VRAM through the data port, and its four
// block handlers, one per block kind. A stream is a run of headers {kind << 6 | count (0 =
// 256), first tile} each followed by its blocks, ended by a $00 header. The stream is read
// with absolute indexed reads in data bank $0F, so an offset of $8000 or more reads bank $10.
// D = 0 by the callers' contract (no direct-page extra cycles). In ROM address order: $9717,
// $9764, $9779, $9799, $97B7.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/cpu_ops.h"
#include "game/routines.h"

enum {
  kDecompBlockCountDp = 0xF8,  // blocks still to write for the current header
  kDecompVramBaseDp = 0xF9,    // VRAM word address of tile 0 (16 bits)
  kTileRowMask = 0x0480,       // kind 3: OR of planes 0 and 1, row r at $0480 + (7 - r)
  kStreamBase = 0x8000,        // streams start at $0F:8000 + Y
};

// Stream byte / word at $0F:8000 + Y + k, through the data bank (24-bit sum).
static inline uint8_t stream8(CpuContext *ctx, uint16_t k) { return rd8(ctx, a24_add(ea_absy(ctx, kStreamBase), k)); }
static inline uint16_t stream16(CpuContext *ctx) { return rd16(ctx, ea_absy(ctx, kStreamBase)); }
static inline void vmdata16(CpuContext *ctx, uint16_t v) { abs16w(ctx, 0x2118, v); }

// ---- $9717: tile-graphics decompressor ----
// X = VRAM word address of tile 0, Y = stream offset from $0F:8000. Writes every block of
// every header to VRAM (16 words per tile), returns with P as at entry, DB = $00 and Y on the
// $00 header that ended the stream.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult tile_decompressor(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x039717, 0));
  // [$9717] PHP (3) SEP #$20 (3) REP #$10 (3) PEA $000F (5) PLB (4) LDA #$80 (2)
  //         STA $2115 (4) STX $F9 (3+1) = 28
  ZV_CHARGE(28);
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  op_pea(ctx, 0x000F);
  op_plb(ctx);
  op_lda(ctx, 0x80);
  abs8w(ctx, 0x2115, 0x80);
  dp16w(ctx, kDecompVramBaseDp, ctx->x);
  for (;;) {
    // est. [$9727] TDC (2) LDA $8000,Y (5) BEQ (2) = 9; TDC (D = 0) clears the hidden accumulator
    // byte, which TAX carries into the 16-bit index.
    ZV_BLOCK_WATCH(9);
    op_tdc(ctx);
    op_lda(ctx, stream8(ctx, 0));
    OP_BRANCH(ctx->flag_z, done);
    // est. [$972D] AND #$3F (2) STA $F8 (3) LDA $8000,Y (5) LSR A x5 (10) AND #$06 (2) TAX (2)
    //         LDA $8001,Y (5) REP #$20 (3) ASL A x4 (8) CLC (2) ADC $F9 (3+1) STA $2116 (4+1)
    //         SEP #$20 (3) INY (2) INY (2) = 58
    ZV_CHARGE(58);
    op_and(ctx, 0x3F);
    dp8w(ctx, kDecompBlockCountDp, (uint8_t)ctx->a);
    op_lda(ctx, stream8(ctx, 0));
    for (int i = 0; i < 5; i++) op_lsr_a(ctx);
    op_and(ctx, 0x06);
    op_tax(ctx);
    op_lda(ctx, stream8(ctx, 1));
    op_rep(ctx, 0x20);
    for (int i = 0; i < 4; i++) op_asl_a(ctx);
    op_clc(ctx);
    op_adc(ctx, dp16(ctx, kDecompVramBaseDp));
    abs16w(ctx, 0x2116, ctx->a);
    op_sep(ctx, 0x20);
    op_iny(ctx);
    op_iny(ctx);
    do {
      // est. [$974F] JSR ($975C,X) (8) = 8; the table's four entries are fixed.
      ZV_BLOCK_WATCH(8);
      switch (ctx->x) {
        case 0: ZV_JSR_WATCH(0x03974F, 0x039764, bank_03_9764); break;
        case 2: ZV_JSR_WATCH(0x03974F, 0x039779, bank_03_9779); break;
        case 4: ZV_JSR_WATCH(0x03974F, 0x039799, bank_03_9799); break;
        case 6: ZV_JSR_WATCH(0x03974F, 0x0397B7, bank_03_97B7); break;
        default: {  // cannot arise (the index is masked): the table word, interpreted
          uint16_t entry = (uint16_t)(cpu_read8(ctx, 0x03, (uint16_t)(0x975C + ctx->x)) |
                                      cpu_read8(ctx, 0x03, (uint16_t)(0x975D + ctx->x)) << 8);
          ZV_JSR_INTERPRETED_WATCH(0x03974F, a24(0x03, entry));
          break;
        }
      }
      // est. [$9752] DEC $F8 (5) BNE (2) = 7
      ZV_CHARGE(7);
      {
        uint8_t n = (uint8_t)(dp8(ctx, kDecompBlockCountDp) - 1);
        dp8w(ctx, kDecompBlockCountDp, n);
        op_nz8(ctx, n);
      }
      if (!ctx->flag_z) zv_cycle(ctx);  // the taken BNE
    } while (!ctx->flag_z);
    // est. [$9756] BRA $9727 (3) = 3
    ZV_CHARGE(3);
  }
done:
  // est. [$9758] PLB (4) PLP (4) RTL (6) = 14
  ZV_BLOCK_WATCH(14);
  op_plb(ctx);
  op_plp(ctx);
  ZV_RTL(0x03975A);
}
ZevazeResult bank_03_9717_M0X0(CpuContext *ctx) { return tile_decompressor(ctx, __func__); }
ZevazeResult bank_03_9717_M1X0(CpuContext *ctx) { return tile_decompressor(ctx, __func__); }
ZevazeResult bank_03_9717_M1X1(CpuContext *ctx) { return tile_decompressor(ctx, __func__); }

// ---- $9764: kind 0, a full 4-plane tile of 32 stream bytes ----
ZevazeResult bank_03_9764_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x039764);
  // [$9764] PHX (3+1) REP #$20 (3) LDX #$0010 (2+1) = 10
  ZV_CHARGE(10);
  op_phx(ctx);
  op_rep(ctx, 0x20);
  op_ldx(ctx, 0x0010);
  do {
    // est. [$976A] LDA $8000,Y (4+1+1) STA $2118 (4+1) INY (2) INY (2) DEX (2) BNE (2) = 19
    ZV_BLOCK_WATCH(19);
    op_lda(ctx, stream16(ctx));
    vmdata16(ctx, ctx->a);
    op_iny(ctx);
    op_iny(ctx);
    op_dex(ctx);
    if (!ctx->flag_z) zv_cycle(ctx);
  } while (!ctx->flag_z);
  // est. [$9775] SEP #$20 (3) PLX (4+1) RTS (6) = 14
  ZV_CHARGE(14);
  op_sep(ctx, 0x20);
  op_plx(ctx);
  ZV_RTS(0x039778);
}

// ---- $9779: kind 1, plane 3 only (8 stream bytes), colours 0 and 8 ----
ZevazeResult bank_03_9779_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x039779);
  // [$9779] PHX (3+1) REP #$20 (3) LDX #$0008 (2+1) = 10
  ZV_CHARGE(10);
  op_phx(ctx);
  op_rep(ctx, 0x20);
  op_ldx(ctx, 0x0008);
  do {
    // est. [$977F] STZ $2118 (4+1) DEX (2) BNE (2) = 9
    ZV_BLOCK_WATCH(9);
    vmdata16(ctx, 0x0000);
    op_dex(ctx);
    if (!ctx->flag_z) zv_cycle(ctx);
  } while (!ctx->flag_z);
  // est. [$9785] LDX #$0008 (2+1) = 3
  ZV_CHARGE(3);
  op_ldx(ctx, 0x0008);
  do {
    // est. [$9788] LDA $7FFF,Y (4+1+1) AND #$FF00 (2+1) STA $2118 (4+1) INY (2) DEX (2) BNE (2) = 20
    // (the word below the byte: its high byte is the stream byte, so A = byte x 256)
    ZV_BLOCK_WATCH(20);
    op_lda(ctx, rd16(ctx, ea_absy(ctx, 0x7FFF)));
    op_and(ctx, 0xFF00);
    vmdata16(ctx, ctx->a);
    op_iny(ctx);
    op_dex(ctx);
    if (!ctx->flag_z) zv_cycle(ctx);
  } while (!ctx->flag_z);
  // est. [$9795] SEP #$20 (3) PLX (4+1) RTS (6) = 14
  ZV_CHARGE(14);
  op_sep(ctx, 0x20);
  op_plx(ctx);
  ZV_RTS(0x039798);
}

// ---- $9799: kind 2, planes 0 and 1 (16 stream bytes), colours 0-3 ----
ZevazeResult bank_03_9799_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x039799);
  // [$9799] PHX (3+1) REP #$20 (3) LDX #$0008 (2+1) = 10
  ZV_CHARGE(10);
  op_phx(ctx);
  op_rep(ctx, 0x20);
  op_ldx(ctx, 0x0008);
  do {
    // est. [$979F] LDA $8000,Y (4+1+1) STA $2118 (4+1) INY (2) INY (2) DEX (2) BNE (2) = 19
    ZV_BLOCK_WATCH(19);
    op_lda(ctx, stream16(ctx));
    vmdata16(ctx, ctx->a);
    op_iny(ctx);
    op_iny(ctx);
    op_dex(ctx);
    if (!ctx->flag_z) zv_cycle(ctx);
  } while (!ctx->flag_z);
  // est. [$97AA] LDX #$0008 (2+1) = 3
  ZV_CHARGE(3);
  op_ldx(ctx, 0x0008);
  do {
    // est. [$97AD] STZ $2118 (4+1) DEX (2) BNE (2) = 9
    ZV_BLOCK_WATCH(9);
    vmdata16(ctx, 0x0000);
    op_dex(ctx);
    if (!ctx->flag_z) zv_cycle(ctx);
  } while (!ctx->flag_z);
  // est. [$97B3] SEP #$20 (3) PLX (4+1) RTS (6) = 14
  ZV_CHARGE(14);
  op_sep(ctx, 0x20);
  op_plx(ctx);
  ZV_RTS(0x0397B6);
}

// ---- $97B7: kind 3, a 3-plane tile (24 stream bytes) moved to colours 9-15 ----
// Plane 3 is set wherever planes 0-2 are not all 0; the row masks of planes 0 and 1 are
// rebuilt in the first pass of every block.
ZevazeResult bank_03_97B7_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x0397B7);
  // [$97B7] PHX (3+1) LDX #$0007 (2+1) = 7
  ZV_CHARGE(7);
  op_phx(ctx);
  op_ldx(ctx, 0x0007);
  do {
    // est. [$97BB] LDA $8000,Y (5) STA $2118 (4) STA $0480,X (5) INY (2) LDA $8000,Y (5)
    //         STA $2119 (4) ORA $0480,X (5) STA $0480,X (5) INY (2) DEX (2) BPL (2) = 41
    ZV_BLOCK_WATCH(41);
    op_lda(ctx, stream8(ctx, 0));
    abs8w(ctx, 0x2118, (uint8_t)ctx->a);
    wr8(ctx, ea_absx(ctx, kTileRowMask), (uint8_t)ctx->a);
    op_iny(ctx);
    op_lda(ctx, stream8(ctx, 0));
    abs8w(ctx, 0x2119, (uint8_t)ctx->a);
    op_ora(ctx, rd8(ctx, ea_absx(ctx, kTileRowMask)));
    wr8(ctx, ea_absx(ctx, kTileRowMask), (uint8_t)ctx->a);
    op_iny(ctx);
    op_dex(ctx);
    if (!ctx->flag_n) zv_cycle(ctx);
  } while (!ctx->flag_n);
  // est. [$97D5] LDX #$0007 (2+1) = 3
  ZV_CHARGE(3);
  op_ldx(ctx, 0x0007);
  do {
    // est. [$97D8] LDA $8000,Y (5) STA $2118 (4) ORA $0480,X (5) STA $2119 (4) INY (2) DEX (2)
    //         BPL (2) = 24
    ZV_BLOCK_WATCH(24);
    op_lda(ctx, stream8(ctx, 0));
    abs8w(ctx, 0x2118, (uint8_t)ctx->a);
    op_ora(ctx, rd8(ctx, ea_absx(ctx, kTileRowMask)));
    abs8w(ctx, 0x2119, (uint8_t)ctx->a);
    op_iny(ctx);
    op_dex(ctx);
    if (!ctx->flag_n) zv_cycle(ctx);
  } while (!ctx->flag_n);
  // est. [$97E8] PLX (4+1) RTS (6) = 11
  ZV_CHARGE(11);
  op_plx(ctx);
  ZV_RTS(0x0397E9);
}
