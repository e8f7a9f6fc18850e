// The fixed graphics upload ($03:992A): sixteen blocks of bank-$0C graphics sent to VRAM by DMA
// channel 0, driven by the list of 6-byte entries {VRAM word address, source address, byte
// count} that follows the routine in the ROM ($03:9965-$99C4), last entry first. Called by the
// front-end screen set-up while it builds a screen (PHK, JSR; returns by RTL).
//
// Cycle charges are the 65816 base cycles of the instructions of each block with the width
// extras of the 16-bit accumulator.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/cpu_ops.h"
#include "game/routines.h"

enum : uint32_t { kFixedGraphicsList = 0x039965 };

// ---- $992A: fixed graphics upload ----
// Any entry widths (P saved and restored); DB must show the hardware registers.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult fixed_graphics_upload(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x03992A, 0));
  // [$992A] PHP (3) REP #$20 (3) SEP #$10 (3) LDX #$80 (2) STX $2115 (4) LDA #$1801 (3)
  //         STA $4300 (5) LDX #$0C (2) STX $4304 (4) LDX #$5A (2) LDY #$01 (2) = 33
  ZV_CHARGE(33);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  op_ldx(ctx, 0x80);
  abs8w(ctx, 0x2115, (uint8_t)ctx->x);
  op_lda(ctx, 0x1801);
  abs16w(ctx, 0x4300, ctx->a);
  op_ldx(ctx, 0x0C);
  abs8w(ctx, 0x4304, (uint8_t)ctx->x);
  op_ldx(ctx, 0x5A);
  op_ldy(ctx, 0x01);
  for (;;) {
    // est. [$9943] LDA $039965,X (6) STA $2116 (5) LDA $039967,X (6) STA $4302 (5)
    //         LDA $039969,X (6) STA $4305 (5) STY $420B (4) TXA (2) SEC (2) SBC #$0006 (3)
    //         TAX (2) BCS (2) = 48
    ZV_BLOCK_WATCH(48);
    op_lda(ctx, rd16(ctx, ea_longx(ctx, kFixedGraphicsList)));
    abs16w(ctx, 0x2116, ctx->a);
    op_lda(ctx, rd16(ctx, ea_longx(ctx, kFixedGraphicsList + 2)));
    abs16w(ctx, 0x4302, ctx->a);
    op_lda(ctx, rd16(ctx, ea_longx(ctx, kFixedGraphicsList + 4)));
    abs16w(ctx, 0x4305, ctx->a);
    abs8w(ctx, 0x420B, (uint8_t)ctx->y);
    op_txa(ctx);
    op_sec(ctx);
    op_sbc(ctx, 0x0006);
    op_tax(ctx);
    if (!ctx->flag_c) break;
    zv_cycle(ctx);  // the taken BCS
  }
  // est. [$9963] PLP (4) RTL (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTL(0x039964);
}
ZevazeResult bank_03_992A_M0X1(CpuContext *ctx) { return fixed_graphics_upload(ctx, __func__); }
ZevazeResult bank_03_992A_M1X1(CpuContext *ctx) { return fixed_graphics_upload(ctx, __func__); }
