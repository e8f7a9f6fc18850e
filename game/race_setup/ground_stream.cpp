// The streaming window of the Mode 7 ground: the 128 x 128-tile map is a wrapping window onto
// the 8192 x 4096-pixel course (course pixel (x, y) always in tile ((x >> 3) & 127,
// (y >> 3) & 127)). The full build writes all 64 metatile rows at race set-up; each race
// frame the window follows its target by at most 16 pixels per axis and one metatile row and
// one metatile column at its edges are refilled for the next V-blank upload.
//
// Cycle charges: the drivers $920B and $9243 and the target $9268 are the base-cycle sums of
// their instruction sequences (16-bit accumulator extras included), which fill their ROM spans
// exactly; the movement limit and the row and column selections are per-block estimates of
// sequences whose inner addresses are not known. Inner loop heads and branch targets check
// the watchdog only; deadline yields are at the entries and after the drivers' calls that
// follow their P save and width switch directly. The drivers' later calls come after copies
// whose instructions are worked out, so their sites are estimates and they do not yield.
// In ROM address order: $920B, $923F, $9243, $9268, $92AA, $9327, $9362.
#include "game/race_setup/ground_view_ops.h"

using namespace ground_view;

namespace {

// A routine body shared by the variants of one address.
#define GV_ENTER(addr)  \
  ZvFrame zv_frame;     \
  ZV_TRY(zv_enter(ctx, &zv_frame, name, (addr), 0))

// The heading-dependent window offsets: 192 words, one per heading step.
constexpr uint32_t kGvWindowOffsets = 0x0AED00;

}  // namespace

// ---- $920B: full build ----
// Places the window at its target and writes all 64 metatile rows into VRAM, each uploaded at
// once through the ground-map upload service. DB = $00 after.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult full_build(CpuContext *ctx, const char *name) {
  GV_ENTER(0x03920B);
  // [$920B] PHP (3) REP #$20 (3) SEP #$10 (3) JSR $9268 (6) = 15
  ZV_CHARGE(15);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  ZV_JSR(0x039210, 0x039268, bank_03_9268);
  // est. [$9213] LDA $20 (4) STA $A8 (4) LDA $22 (4) STA $AA (4) LDA #$FFFF (3) STA $26 (4)
  //         LDX #$40 (2) = 25
  ZV_CHARGE(25);
  lda_dp(ctx, kGvWindowXDp);
  sta_dp(ctx, kGvStreamXDp);
  lda_dp(ctx, kGvWindowYDp);
  sta_dp(ctx, kGvStreamYDp);
  op_lda(ctx, 0xFFFF);
  sta_dp(ctx, kGvChangeYDp);
  op_ldx(ctx, 0x40);
  do {
    // est. [$9222] PHX (3) JSR $9327 (6) = 9
    ZV_BLOCK_WATCH(9);
    op_phx(ctx);
    ZV_JSR_WATCH(0x039223, 0x039327, bank_03_9327);
    // est. [$9226] JSR $939E (6) = 6
    ZV_CHARGE(6);
    ZV_JSR_WATCH(0x039226, 0x03939E, bank_03_939E);
    // est. [$9229] LDY #$01 (2) STY $93 (3) PHK (3) JSR $923F (6) JML $00829B (4) = 18 (the JML
    // being the callee's)
    ZV_CHARGE(18);
    op_ldy(ctx, 0x01);
    zv_dp_cycle(ctx);
    dpxw(ctx, kGroundMapRequestDp, ctx->y);
    // PHK and the JSR to the veneer make the upload service's three-byte return frame
    // (PB $03, $9230); it resumes at $9231.
    ZV_JSL_WATCH(0x03922D, 0x00829B, bank_00_829B);
    // est. [$9231] LDA $22 (4) CLC (2) ADC #$0010 (3) STA $22 (4) PLX (4) DEX (2) BNE (2) = 21
    ZV_CHARGE(21);
    lda_dp(ctx, kGvWindowYDp);
    op_clc(ctx);
    op_adc(ctx, 0x0010);
    sta_dp(ctx, kGvWindowYDp);
    op_plx(ctx);
    op_dex(ctx);
  } while (!ctx->flag_z && (zv_cycle(ctx), true));
  // est. [$923D] PLP (4) RTL (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTL(0x03923E);
}
ZevazeResult bank_03_920B_M0X1(CpuContext *ctx) { return full_build(ctx, __func__); }
ZevazeResult bank_03_920B_M1X1(CpuContext *ctx) { return full_build(ctx, __func__); }

// ---- $923F: veneer to the ground-map upload service ----
// JML $00:829B with the caller's return frame.
ZevazeResult bank_03_923F_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x03923F);
  ZV_CHARGE(4);  // [$923F] JML $00829B (4) = 4
  ZV_JMP(0x03923F, 0x00829B, bank_00_829B);
}

// ---- $9243: frame update ----
// Moves the window towards its target (at most 16 pixels per axis), fills the edge metatile
// row and column and asks the next V-blank to upload both (DP $93 = 2). DB = $00 after.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult frame_update(CpuContext *ctx, const char *name) {
  GV_ENTER(0x039243);
  // [$9243] PHP (3) REP #$20 (3) SEP #$10 (3) JSR $9268 (6) = 15
  ZV_CHARGE(15);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  ZV_JSR(0x039248, 0x039268, bank_03_9268);
  ZV_CHARGE(6);  // [$924B] JSR $92AA (6) = 6
  ZV_JSR(0x03924B, 0x0392AA, bank_03_92AA);
  ZV_CHARGE(6);  // [$924E] JSR $9327 (6) = 6
  ZV_JSR(0x03924E, 0x039327, bank_03_9327);
  ZV_CHARGE(6);  // [$9251] JSR $939E (6) = 6
  ZV_JSR(0x039251, 0x03939E, bank_03_939E);
  // est. [$9254] LDA $20 (4) STA $A8 (4) JSR $9362 (6) = 14
  ZV_CHARGE(14);
  lda_dp(ctx, kGvWindowXDp);
  sta_dp(ctx, kGvStreamXDp);
  ZV_JSR_WATCH(0x039258, 0x039362, bank_03_9362);
  ZV_CHARGE(6);  // est. [$925B] JSR $9417 (6) = 6
  ZV_JSR_WATCH(0x03925B, 0x039417, bank_03_9417);
  // est. [$925E] LDA $22 (4) STA $AA (4) LDX #$02 (2) STX $93 (3) PLP (4) RTL (6) = 23
  ZV_CHARGE(23);
  lda_dp(ctx, kGvWindowYDp);
  sta_dp(ctx, kGvStreamYDp);
  op_ldx(ctx, 0x02);
  zv_dp_cycle(ctx);
  dpxw(ctx, kGroundMapRequestDp, ctx->x);
  op_plp(ctx);
  ZV_RTL(0x039267);
}
ZevazeResult bank_03_9243_M0X1(CpuContext *ctx) { return frame_update(ctx, __func__); }
ZevazeResult bank_03_9243_M1X1(CpuContext *ctx) { return frame_update(ctx, __func__); }

// ---- $9268: window target ----
// Window corner = view origin + the offset of the heading step (X: entry h, Y: entry
// (h - 48) mod 192), masked to the course; DP $24/$26 = its change since the last stream.
// Entry widths M0X* (the index registers as each caller has them).
static ZevazeResult window_target(CpuContext *ctx, const char *name) {
  GV_ENTER(0x039268);
  // [$9268] PHP (3) REP #$30 (3) LDA $0BD1 (5) AND #$00FF (3) TAY (2) ASL A (2) TAX (2)
  //         LDA $A2 (4) CLC (2) ADC $0AED00,X (6) AND #$1FFF (3) STA $20 (4) SEC (2)
  //         SBC $A8 (4) AND #$1FFF (3) STA $24 (4) TYA (2) SEC (2) SBC #$0030 (3) BCS (2) = 61
  ZV_CHARGE(61);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_lda(ctx, abs16(ctx, kGvPlayerHeadingStep));
  op_and(ctx, 0x00FF);
  op_tay(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  lda_dp(ctx, kGvOriginXDp);
  op_clc(ctx);
  op_adc(ctx, rd16(ctx, ea_longx(ctx, kGvWindowOffsets)));
  op_and(ctx, 0x1FFF);
  sta_dp(ctx, kGvWindowXDp);
  op_sec(ctx);
  sbc_dp(ctx, kGvStreamXDp);
  op_and(ctx, 0x1FFF);
  sta_dp(ctx, kGvChangeXDp);
  op_tya(ctx);
  op_sec(ctx);
  op_sbc(ctx, 0x0030);
  OP_BRANCH(ctx->flag_c, have_y_step);
  // [$928F] ADC #$00C0 (3) = 3
  ZV_CHARGE(3);
  op_adc(ctx, 0x00C0);
have_y_step:
  // [$9292] ASL A (2) TAX (2) LDA $A6 (4) CLC (2) ADC $0AED00,X (6) AND #$0FFF (3) STA $22 (4)
  //         SEC (2) SBC $AA (4) AND #$0FFF (3) STA $26 (4) PLP (4) RTS (6) = 46
  ZV_BLOCK_WATCH(46);
  op_asl_a(ctx);
  op_tax(ctx);
  lda_dp(ctx, kGvOriginYDp);
  op_clc(ctx);
  op_adc(ctx, rd16(ctx, ea_longx(ctx, kGvWindowOffsets)));
  op_and(ctx, 0x0FFF);
  sta_dp(ctx, kGvWindowYDp);
  op_sec(ctx);
  sbc_dp(ctx, kGvStreamYDp);
  op_and(ctx, 0x0FFF);
  sta_dp(ctx, kGvChangeYDp);
  op_plp(ctx);
  ZV_RTS(0x0392A9);
}
ZevazeResult bank_03_9268_M0X0(CpuContext *ctx) { return window_target(ctx, __func__); }
ZevazeResult bank_03_9268_M0X1(CpuContext *ctx) { return window_target(ctx, __func__); }

// ---- $92AA: movement limit ----
// Each axis moves at most 16 pixels towards its target, the shorter way round the course
// (a change of exactly half the course counts as backward).
namespace {
struct Axis {
  uint8_t change, window;
  uint16_t mask, back_start, half;
};
const Axis kGvAxes[2] = {{kGvChangeXDp, kGvWindowXDp, 0x1FFF, 0x1FF0, 0x1000},
                       {kGvChangeYDp, kGvWindowYDp, 0x0FFF, 0x0FF0, 0x0800}};
}  // namespace

// Entry widths M0X* (the index registers as each caller has them).
static ZevazeResult movement_limit(CpuContext *ctx, const char *name) {
  GV_ENTER(0x0392AA);
  // PHP (3) REP #$20 (3) = 6, then the first axis's first test
  ZV_CHARGE(6);
  op_php(ctx);
  op_rep(ctx, 0x20);
  for (const Axis &ax : kGvAxes) {
    // est. LDA dp (4) CMP #$0011 (3) BCC (2) = 9 (the change)
    ZV_BLOCK_WATCH(9);
    lda_dp(ctx, ax.change);
    op_cmp(ctx, 0x0011);
    if (!ctx->flag_c) {
      zv_cycle(ctx);
      continue;
    }
    // CMP #$nnnn (3) BCS (2) = 5 (the back start)
    ZV_CHARGE(5);
    op_cmp(ctx, ax.back_start);
    if (ctx->flag_c) {
      zv_cycle(ctx);
      continue;
    }
    // CMP #$nnnn (3) BCS (2) = 5 (the half)
    ZV_CHARGE(5);
    op_cmp(ctx, ax.half);
    if (!ctx->flag_c) {
      // LDA dp (4) SEC (2) SBC dp (4) CLC (2) ADC #$0010 (3) AND #$nnnn (3)
      // STA dp (4) LDA #$0010 (3) STA dp (4) BRA (3) = 32 (the window, less the change)
      ZV_CHARGE(32);
      lda_dp(ctx, ax.window);
      op_sec(ctx);
      sbc_dp(ctx, ax.change);
      op_clc(ctx);
      op_adc(ctx, 0x0010);
      op_and(ctx, ax.mask);
      sta_dp(ctx, ax.window);
      op_lda(ctx, 0x0010);
      sta_dp(ctx, ax.change);
    } else {
      // LDA dp (4) SEC (2) SBC dp (4) SEC (2) SBC #$0010 (3) AND #$nnnn (3)
      // STA dp (4) LDA #$nnnn (3) STA dp (4) = 29 (the window, less the change), after the taken
      // BCS
      zv_cycle(ctx);
      ZV_BLOCK_WATCH(29);
      lda_dp(ctx, ax.window);
      op_sec(ctx);
      sbc_dp(ctx, ax.change);
      op_sec(ctx);
      op_sbc(ctx, 0x0010);
      op_and(ctx, ax.mask);
      sta_dp(ctx, ax.window);
      op_lda(ctx, ax.back_start);
      sta_dp(ctx, ax.change);
    }
  }
  // PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x039326);
}
ZevazeResult bank_03_92AA_M0X0(CpuContext *ctx) { return movement_limit(ctx, __func__); }
ZevazeResult bank_03_92AA_M0X1(CpuContext *ctx) { return movement_limit(ctx, __func__); }

// ---- $9327: row selection ----
// The metatile row to stream: the window's last row (window Y + 1008) after a forward or zero
// Y change, its first row after a backward one; DP $94 = its VRAM word address 256 x r, and
// the block column and block-row offset for the row fill.
// Entry widths M0X* (the index registers as each caller has them).
static ZevazeResult row_selection(CpuContext *ctx, const char *name) {
  GV_ENTER(0x039327);
  // PHP (3) REP #$20 (3) LDA $20 (4) STA $12 (4) LDA $26 (4) AND #$0F00 (3) BNE (2) = 23
  ZV_CHARGE(23);
  op_php(ctx);
  op_rep(ctx, 0x20);
  lda_dp(ctx, kGvWindowXDp);
  sta_dp(ctx, kGvFillXDp);
  lda_dp(ctx, kGvChangeYDp);
  op_and(ctx, 0x0F00);
  OP_BRANCH(!ctx->flag_z, first_row);
  // LDA $22 (4) CLC (2) ADC #$03F0 (3) AND #$0FFF (3) STA $14 (4) BRA (3) = 19
  ZV_CHARGE(19);
  lda_dp(ctx, kGvWindowYDp);
  op_clc(ctx);
  op_adc(ctx, 0x03F0);
  op_and(ctx, 0x0FFF);
  sta_dp(ctx, kGvFillYDp);
  goto have_row;
first_row:
  // LDA $22 (4) STA $14 (4) = 8
  ZV_BLOCK_WATCH(8);
  lda_dp(ctx, kGvWindowYDp);
  sta_dp(ctx, kGvFillYDp);
have_row:
  // AND #$03F0 (3) ASL A x4 (8) STA $94 (4) LDA $13 (4) AND #$001F (3) STA $16 (4) LDA $14 (4)
  // AND #$0F00 (3) LSR A x3 (6) STA $18 (4) PLP (4) RTS (6) = 53
  ZV_BLOCK_WATCH(53);
  op_and(ctx, 0x03F0);
  asl_n(ctx, 4);
  sta_dp(ctx, kGroundRowVramDp);
  lda_dp(ctx, kGvFillXDp + 1);
  op_and(ctx, 0x001F);
  sta_dp(ctx, kGvFillBlockColumnDp);
  lda_dp(ctx, kGvFillYDp);
  op_and(ctx, 0x0F00);
  lsr_n(ctx, 3);
  sta_dp(ctx, kGvFillBlockIndexDp);
  op_plp(ctx);
  ZV_RTS(0x039361);
}
ZevazeResult bank_03_9327_M0X0(CpuContext *ctx) { return row_selection(ctx, __func__); }
ZevazeResult bank_03_9327_M0X1(CpuContext *ctx) { return row_selection(ctx, __func__); }

// ---- $9362: column selection ----
// The metatile column to stream: the window's last column (window X + 1008) after a forward
// or zero X change, its first column after a backward one; DP $96 = 2m, the VRAM word of its
// left tile column's top, and the block map index of its first block for the column fill.
// Entry widths M0X* (the index registers as each caller has them).
static ZevazeResult column_selection(CpuContext *ctx, const char *name) {
  GV_ENTER(0x039362);
  // PHP (3) REP #$20 (3) LDA $22 (4) STA $14 (4) LDA $24 (4) AND #$1F00 (3) BNE (2) = 23
  ZV_CHARGE(23);
  op_php(ctx);
  op_rep(ctx, 0x20);
  lda_dp(ctx, kGvWindowYDp);
  sta_dp(ctx, kGvFillYDp);
  lda_dp(ctx, kGvChangeXDp);
  op_and(ctx, 0x1F00);
  OP_BRANCH(!ctx->flag_z, first_column);
  // LDA $20 (4) CLC (2) ADC #$03F0 (3) AND #$1FFF (3) STA $12 (4) BRA (3) = 19
  ZV_CHARGE(19);
  lda_dp(ctx, kGvWindowXDp);
  op_clc(ctx);
  op_adc(ctx, 0x03F0);
  op_and(ctx, 0x1FFF);
  sta_dp(ctx, kGvFillXDp);
  goto have_column;
first_column:
  // LDA $20 (4) STA $12 (4) = 8
  ZV_BLOCK_WATCH(8);
  lda_dp(ctx, kGvWindowXDp);
  sta_dp(ctx, kGvFillXDp);
have_column:
  // AND #$03F0 (3) LSR A x3 (6) STA $96 (4) LDA $13 (4) AND #$001F (3) STA $16 (4) LDA $14 (4)
  // AND #$0F00 (3) LSR A x3 (6) ORA $16 (4) STA $18 (4) PLP (4) RTS (6) = 55
  ZV_BLOCK_WATCH(55);
  op_and(ctx, 0x03F0);
  lsr_n(ctx, 3);
  sta_dp(ctx, kGroundColumnVramDp);
  lda_dp(ctx, kGvFillXDp + 1);
  op_and(ctx, 0x001F);
  sta_dp(ctx, kGvFillBlockColumnDp);
  lda_dp(ctx, kGvFillYDp);
  op_and(ctx, 0x0F00);
  lsr_n(ctx, 3);
  ora_dp(ctx, kGvFillBlockColumnDp);
  sta_dp(ctx, kGvFillBlockIndexDp);
  op_plp(ctx);
  ZV_RTS(0x03939D);
}
ZevazeResult bank_03_9362_M0X0(CpuContext *ctx) { return column_selection(ctx, __func__); }
ZevazeResult bank_03_9362_M0X1(CpuContext *ctx) { return column_selection(ctx, __func__); }
