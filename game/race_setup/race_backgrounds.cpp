// Race backgrounds, windows and HDMA set-up: HDMA channel 1 and the headers of the two copies
// of view_hdma_tables (the BG1 scroll switch from the panorama band to the Mode 7 ground),
// channel 2 with window_hdma_tables and the window shadows, channel 3 by the ground's colour
// math, and the panorama: BG1/BG2 map and character addresses, the panorama characters and
// the two tile maps decompressed from the course kind's streams.
//
// Cycle charges: base-cycle sums of the instruction sequences $A568-$A601 are taken to hold
// (they fill those ROM spans exactly; the block addresses in the comments follow from them);
// per-block estimates in $A48C, whose inner addresses are not known (its call sites are
// estimated). Loop heads and branch targets check the watchdog only: the interpreter resumes
// only at the routines' entries.
// In ROM address order: $A48C, $A568, $A576, $A59E, $A5E6.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kPanoramaDmaBlock = 0xA561, kPanoramaStreams = 0xB19D,
  kChannel1Params = 0xA599, kChannel2Params = 0xA5E1, kChannel3Add = 0xA602, kChannel3Sub = 0xA607,
  kWindowRunLength = 0xB1E5, kWindowRun = 0xB1ED, kWindowHdmaTables = 0x0DD0,
};
enum { kBgScratch = 0x3000 };

// LDA #imm ; STA reg (8-bit A).
inline void set_reg(CpuContext *ctx, uint16_t reg, uint8_t v) {
  op_lda(ctx, v);
  abs8w(ctx, reg, v);
}

// One channel-0 DMA of count bytes from $7F:src to VRAM, word writes to VMDATA; VMADD is
// set first unless vram is negative (the transfer continues where the last one ended).
// [LDA #vram (3) STA $2116 (5)] LDA #src (3) STA $4302 (5) LDA #count (3) STA $4305 (5)
// SEP #$20 (3) LDA #$01 (2) STA $420B (4) REP #$20 (3)
inline void map_dma(CpuContext *ctx, int vram, uint16_t src, uint16_t count) {
  if (vram >= 0) {
    op_lda(ctx, (uint16_t)vram);
    abs16w(ctx, 0x2116, ctx->a);
  }
  op_lda(ctx, src);
  abs16w(ctx, 0x4302, ctx->a);
  op_lda(ctx, count);
  abs16w(ctx, 0x4305, ctx->a);
  op_sep(ctx, 0x20);
  set_reg(ctx, 0x420B, 0x01);
  op_rep(ctx, 0x20);
}

// The DMA parameters every map transfer shares: word writes to VMDATA from bank $7F.
// SEP #$20 (3) LDA #$01 (2) STA $4300 (4) LDA #$18 (2) STA $4301 (4) LDA #$7F (2)
// STA $4304 (4) REP #$20 (3) = 24
inline void map_dma_params(CpuContext *ctx) {
  op_sep(ctx, 0x20);
  set_reg(ctx, 0x4300, 0x01);
  set_reg(ctx, 0x4301, 0x18);
  set_reg(ctx, 0x4304, 0x7F);
  op_rep(ctx, 0x20);
}

}  // namespace

// ---- $A48C: race backgrounds ----
// BG1 map $7800 (64 x 32), BG2 map $7000, characters $6000; the panorama characters by one
// DMA; $7800-$780F cleared; the BG1 and BG2 streams of course_kind decompressed into $7F:3000
// and sent to their parts of the maps.
ZevazeResult bank_00_A48C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A48C);
  // est. [$A48C] PHP (3) SEP #$30 (3) LDA #$79 (2) STA $2107 (4) LDA #$71 (2) STA $2108 (4)
  //   LDA #$66 (2) STA $210B (4) REP #$20 (3) LDX #$80 (2) STX $2115 (4) LDA #$6000 (3)
  //   STA $2116 (5) LDA #$A561 (3) JSR $86DF (6) = 50
  ZV_CHARGE(50);
  op_php(ctx);
  op_sep(ctx, 0x30);
  set_reg(ctx, 0x2107, 0x79);
  set_reg(ctx, 0x2108, 0x71);
  set_reg(ctx, 0x210B, 0x66);
  op_rep(ctx, 0x20);
  op_ldx(ctx, 0x80);
  abs8w(ctx, 0x2115, 0x80);
  op_lda(ctx, 0x6000);
  abs16w(ctx, 0x2116, ctx->a);
  op_lda(ctx, kPanoramaDmaBlock);
  ZV_JSR_WATCH(0x00A4A8, 0x0086DF, bank_00_86DF);
  // LDA #$7800 (3) STA $2116 (5) LDX #$10 (2) = 10
  ZV_CHARGE(10);
  op_lda(ctx, 0x7800);
  abs16w(ctx, 0x2116, ctx->a);
  op_ldx(ctx, 0x10);
  for (;;) {
    // STZ $2118 (5) DEX (2) BNE (2) = 9
    ZV_BLOCK_WATCH(9);
    abs16w(ctx, 0x2118, 0x0000);
    op_dex(ctx);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // BG1 stream: X := 4 x course_kind in 8 bits, then 16-bit index registers.
  // SEP #$20 (3) LDA $0CF5 (4) ASL A (2) ASL A (2) TAX (2) REP #$10 (3) LDY $B19D,X (6)
  // PHX (4) JSL $039806 (8) = 34
  ZV_BLOCK_WATCH(34);
  op_sep(ctx, 0x20);
  op_lda(ctx, abs8(ctx, kCourseKind));
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x10);
  op_ldy(ctx, rd16(ctx, ea_absx(ctx, kPanoramaStreams)));
  op_phx(ctx);
  ZV_JSL_WATCH(0x00A4C4, 0x039806, bank_03_9806);
  // charged 124: the DMA parameters and three transfers,
  // + SEP #$20 (3) LDA #$01 (2) STA $4300 (4) LDA #$18 (2)
  // + STA $4301 (4) LDA #$7F (2) STA $4304 (4) REP #$20 (3) = 24; LDA #$nnnn (3) STA $2116 (5)
  // + LDA #$nnnn (3) STA $4302 (5) LDA #$nnnn (3) STA $4305 (5) SEP #$20 (3) LDA #$01 (2)
  // + STA $420B (4) REP #$20 (3) = 36; LDA #$nnnn (3) STA $2116 (5) LDA #$nnnn (3) STA $4302 (5)
  // + LDA #$nnnn (3) STA $4305 (5) SEP #$20 (3) LDA #$01 (2) STA $420B (4) REP #$20 (3) = 36;
  // + LDA #$nnnn (3) STA $4302 (5) LDA #$nnnn (3) STA $4305 (5) SEP #$20 (3) LDA #$01 (2)
  // + STA $420B (4) REP #$20 (3) = 28
  ZV_CHARGE(124);
  map_dma_params(ctx);
  map_dma(ctx, 0x7880, kBgScratch, 0x0700);
  map_dma(ctx, 0x7C80, kBgScratch + 0x01C0, 0x0540);
  map_dma(ctx, -1, kBgScratch + 0x0020, 0x01C0);
  // BG2 stream.
  // SEP #$20 (3) PLX (5) LDY $B19F,X (6) JSL $039806 (8) = 22
  ZV_CHARGE(22);
  op_sep(ctx, 0x20);
  op_plx(ctx);
  op_ldy(ctx, rd16(ctx, ea_absx(ctx, kPanoramaStreams + 2)));
  ZV_JSL_WATCH(0x00A52A, 0x039806, bank_03_9806);
  // charged 134: the DMA parameters, three transfers, PLP and RTS,
  // + SEP #$20 (3) LDA #$01 (2) STA $4300 (4) LDA #$18 (2)
  // + STA $4301 (4) LDA #$7F (2) STA $4304 (4) REP #$20 (3) = 24; LDA #$nnnn (3) STA $2116 (5)
  // + LDA #$nnnn (3) STA $4302 (5) LDA #$nnnn (3) STA $4305 (5) SEP #$20 (3) LDA #$01 (2)
  // + STA $420B (4) REP #$20 (3) = 36; LDA #$nnnn (3) STA $2116 (5) LDA #$nnnn (3) STA $4302 (5)
  // + LDA #$nnnn (3) STA $4305 (5) SEP #$20 (3) LDA #$01 (2) STA $420B (4) REP #$20 (3) = 36;
  // + LDA #$nnnn (3) STA $4302 (5) LDA #$nnnn (3) STA $4305 (5) SEP #$20 (3) LDA #$01 (2)
  // + STA $420B (4) REP #$20 (3) = 28; PLP (4) RTS (6) = 10
  ZV_CHARGE(134);
  map_dma_params(ctx);
  map_dma(ctx, 0x7160, kBgScratch, 0x0540);
  map_dma(ctx, 0x7560, kBgScratch + 0x01C0, 0x0380);
  map_dma(ctx, -1, kBgScratch, 0x01C0);
  op_plp(ctx);
  ZV_RTS(0x00A560);
}

// ---- $A568: HDMA and window set-up of the race screen ----
ZevazeResult bank_00_A568_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A568);
  // [$A568] PHP (3) SEP #$30 (3) JSR $A576 (6) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x30);
  ZV_JSR(0x00A56B, 0x00A576, bank_00_A576);
  // [$A56E] JSR $A59E (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00A56E, 0x00A59E, bank_00_A59E);
  // [$A571] JSR $A5E6 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00A571, 0x00A5E6, bank_00_A5E6);
  // [$A574] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00A575);
}

// ---- $A576: HDMA channel 1 and the view_hdma_tables headers ----
// Both copies: line count 1, line count 1 for the ground entry, end byte 0.
ZevazeResult bank_00_A576_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A576);
  // [$A576] LDA #$01 (2) STA $0EA0 (4) STA $0EB0 (4) STA $0EA5 (4) STA $0EB5 (4)
  //         STZ $0EAA (4) STZ $0EBA (4) LDX #$04 (2) = 28
  ZV_CHARGE(28);
  op_lda(ctx, 0x01);
  abs8w(ctx, kViewHdmaTables, 0x01);
  abs8w(ctx, kViewHdmaTables + 0x10, 0x01);
  abs8w(ctx, kViewHdmaTables + 0x05, 0x01);
  abs8w(ctx, kViewHdmaTables + 0x15, 0x01);
  abs8w(ctx, kViewHdmaTables + 0x0A, 0x00);
  abs8w(ctx, kViewHdmaTables + 0x1A, 0x00);
  op_ldx(ctx, 0x04);
  for (;;) {
    // [$A58C] LDA $A599,X (4) STA $4310,X (5) DEX (2) BPL (2) = 13
    ZV_BLOCK_WATCH(13);
    zv_index_cycle(ctx, kChannel1Params, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kChannel1Params)));
    wr8(ctx, ea_absx(ctx, 0x4310), (uint8_t)ctx->a);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // [$A595] STZ $4317 (4) RTS (6) = 10
  ZV_CHARGE(10);
  abs8w(ctx, 0x4317, 0x00);
  ZV_RTS(0x00A598);
}

// ---- $A59E: HDMA channel 2, window_hdma_tables and the window shadows ----
ZevazeResult bank_00_A59E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A59E);
  // [$A59E] LDX $B1E5 (4) = 4
  ZV_CHARGE(4);
  op_ldx(ctx, abs8(ctx, kWindowRunLength));
  for (;;) {
    // [$A5A1] LDA $B1ED,X (4) STA $0DD0,X (5) DEX (2) BPL (2) = 13
    ZV_BLOCK_WATCH(13);
    zv_index_cycle(ctx, kWindowRun, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kWindowRun)));
    wr8(ctx, ea_absx(ctx, kWindowHdmaTables), (uint8_t)ctx->a);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // [$A5AA] LDX #$04 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x04);
  for (;;) {
    // [$A5AC] LDA $A5E1,X (4) STA $4320,X (5) DEX (2) BPL (2) = 13
    ZV_BLOCK_WATCH(13);
    zv_index_cycle(ctx, kChannel2Params, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kChannel2Params)));
    wr8(ctx, ea_absx(ctx, 0x4320), (uint8_t)ctx->a);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // [$A5B5] LDA #$08 (2) STA $4327 (4) LDA #$28 (2) STA $73 (3) STZ $2128 (4) LDA #$40 (2)
  //         STA $2129 (4) LDA #$A1 (2) STA $9D (3) REP #$20 (3) LDA #$0DD0 (3) STA $6C (4)
  //         LDA #$EEB4 (3) STA $0E20 (5) STZ $71 (4) STZ $212A (5) STZ $6E (4) SEP #$20 (3)
  //         RTS (6) = 66
  ZV_CHARGE(66);
  for (int i = 0; i < 5; i++) zv_dp_cycle(ctx);
  set_reg(ctx, 0x4327, 0x08);
  op_lda(ctx, 0x28);
  dp8w(ctx, kWindowWobjselDp, 0x28);
  abs8w(ctx, 0x2128, 0x00);
  set_reg(ctx, 0x2129, 0x40);
  op_lda(ctx, 0xA1);
  dp8w(ctx, kCgadsubLowDp, 0xA1);
  op_rep(ctx, 0x20);
  op_lda(ctx, kWindowHdmaTables);
  dp16w(ctx, kWindowTableDp, ctx->a);
  op_lda(ctx, 0xEEB4);
  abs16w(ctx, kWindowTableWord, ctx->a);
  dp16w(ctx, kWindowW12selDp, 0x0000);
  abs16w(ctx, 0x212A, 0x0000);
  dp16w(ctx, kWindowTmwDp, 0x0000);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00A5E0);
}

// ---- $A5E6: HDMA channel 3 by the ground's colour math (subtraction: the second block) ----
ZevazeResult bank_00_A5E6_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A5E6);
  // [$A5E6] LDA $9C (3) BMI (2) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kCgadsubMidDp));
  OP_BRANCH(ctx->flag_n, subtract);
  // [$A5EA] LDX #$04 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x04);
  for (;;) {
    // [$A5EC] LDA $A602,X (4) STA $4330,X (5) DEX (2) BPL (2) = 13
    ZV_BLOCK_WATCH(13);
    zv_index_cycle(ctx, kChannel3Add, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kChannel3Add)));
    wr8(ctx, ea_absx(ctx, 0x4330), (uint8_t)ctx->a);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // [$A5F5] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00A5F5);

subtract:
  // [$A5F6] LDX #$04 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_ldx(ctx, 0x04);
  for (;;) {
    // [$A5F8] LDA $A607,X (4) STA $4330,X (5) DEX (2) BPL (2) = 13
    ZV_BLOCK_WATCH(13);
    zv_index_cycle(ctx, kChannel3Sub, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kChannel3Sub)));
    wr8(ctx, ea_absx(ctx, 0x4330), (uint8_t)ctx->a);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // [$A601] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00A601);
}
