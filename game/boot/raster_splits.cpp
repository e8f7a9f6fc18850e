// The IRQ handler ($8601) and the raster splits it jumps to through irq_handler_ptr (DP $41).
// Each split waits for the horizontal blank of its line (HVBJOY bit 6), switches colour math,
// fixed colour, background mode or layers for the rest of the picture, arms the next line and
// leaves the next split's address, so that one frame of layout 1 runs $8616, $863C, $865A and
// $8673 at lines $12, $1C, $2F and $56 and ends at the IRQ exit $8612; layouts 2 and up run
// $8691 once. They run inside the host's frame drawer with D = $0000 (not set here), DB = $00,
// 8-bit A and 16-bit index registers; each ends the interrupt itself (pull DB, X, A; RTI).
//
// Cycle charges are the 65816 base cycles of the instructions of each block, with the width
// extras of the variant and the run-time direct-page extra.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// ---- $8601: IRQ handler ----
// 8-bit A, 16-bit index; saves A, X and DB; DB := $00; acknowledges the IRQ (TIMEUP) and jumps
// through irq_handler_ptr. A known split under these widths is entered directly; any other
// target goes to the runtime's tail-jump fallback (the interpreter, in interrupt context).
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult irq_handler(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x008601, 0));
  // [$8601] SEP #$20 (3) REP #$10 (3) PHA (3) PHX (4) PHB (3) LDA #$00 (2) PHA (3) PLB (4)
  //         LDA $4211 (4) JMP ($0041) (5) = 34
  ZV_CHARGE(34);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  op_pha(ctx);
  op_phx(ctx);
  op_phb(ctx);
  op_lda(ctx, 0x00);
  op_pha(ctx);
  op_plb(ctx);
  op_lda(ctx, abs8(ctx, 0x4211));
  uint16_t target = rd16_b0(ctx, kIrqHandlerPtrDp);
  if (ctx->flag_m && !ctx->flag_x) {
    switch (target) {
      case 0x8612: ZV_JMP(0x00860F, 0x008612, bank_00_8612);
      case 0x8616: ZV_JMP(0x00860F, 0x008616, bank_00_8616);
      case 0x863C: ZV_JMP(0x00860F, 0x00863C, bank_00_863C);
      case 0x865A: ZV_JMP(0x00860F, 0x00865A, bank_00_865A);
      case 0x8673: ZV_JMP(0x00860F, 0x008673, bank_00_8673);
      case 0x8691: ZV_JMP(0x00860F, 0x008691, bank_00_8691);
      default: break;
    }
  }
  ZV_JMP_COMPUTED(0x00860F, (uint32_t)target);
}
ZevazeResult bank_00_8601_M0X0(CpuContext *ctx) { return irq_handler(ctx, __func__); }
ZevazeResult bank_00_8601_M0X1(CpuContext *ctx) { return irq_handler(ctx, __func__); }
ZevazeResult bank_00_8601_M1X0(CpuContext *ctx) { return irq_handler(ctx, __func__); }
ZevazeResult bank_00_8601_M1X1(CpuContext *ctx) { return irq_handler(ctx, __func__); }

// The common end of the handler and every split: PLB, PLX (16 bits), PLA (8 bits), RTI.
static inline void pull_interrupt_state(CpuContext *ctx) {
  op_plb(ctx);
  op_plx(ctx);
  op_pla(ctx);
}

// ---- $8612: IRQ exit ----
// Nothing left to do this frame: restores A, X and DB and ends the interrupt.
ZevazeResult bank_00_8612_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x008612);
  // [$8612] PLB (4) PLX (5) PLA (4) RTI (7) = 20
  ZV_CHARGE(20);
  pull_interrupt_state(ctx);
  ZV_RTI();
}

// The horizontal-blank wait of a split: BIT $4212 / BVC back to `head` until bit 6 is set.
// The first pass is charged by the caller (ZV_CHARGE when the loop is the entry block,
// ZV_BLOCK when it follows one); every further pass is a block head at `head`.
#define WAIT_HBLANK(head)                         \
  for (;;) {                                      \
    op_bit(ctx, abs8(ctx, 0x4212));               \
    if (ctx->flag_v) break;                       \
    zv_cycle(ctx); /* taken BVC */                \
    ZV_BLOCK((head), 6); /* BIT $4212 (4) BVC (2) */ \
  }

// Stores the next split's address (LDX #next; STX $41).
static inline void set_next_split(CpuContext *ctx, uint16_t next) {
  op_ldx(ctx, next);
  dp16w(ctx, kIrqHandlerPtrDp, ctx->x);
}
// Arms the next line (LDX #line; STX $4209: VTIME as a 16-bit value).
static inline void set_next_line(CpuContext *ctx, uint16_t line) {
  op_ldx(ctx, line);
  abs16w(ctx, 0x4209, ctx->x);
}

// ---- $8616: line $12 ----
// The three fixed-colour bytes of the top band ($0E2A-$0E2C, component bits included).
ZevazeResult bank_00_8616_M1X0(CpuContext *ctx) {
  ZV_ENTER_INTERPRETED_IN_SCHEDULER(0x008616);
  // [$8616] BIT $4212 (4) BVC (2) = 6
  ZV_CHARGE(6);
  WAIT_HBLANK(0x008616);
  // [$861B] 3 x (LDA $0E2A+i (4) STA $2132 (4)) LDX #$001C (3) STX $4209 (5) LDX #$863C (3)
  //         STX $41 (4) PLB (4) PLX (5) PLA (4) RTI (7) = 59
  ZV_CHARGE(59);
  zv_dp_cycle(ctx);
  for (int i = 0; i < 3; i++) {
    op_lda(ctx, abs8(ctx, (uint16_t)(kColdataTopRgb + i)));
    abs8w(ctx, 0x2132, (uint8_t)ctx->a);
  }
  set_next_line(ctx, 0x001C);
  set_next_split(ctx, 0x863C);
  pull_interrupt_state(ctx);
  ZV_RTI();
}

// ---- $863C: line $1C ----
// The colour math of the middle band and a black fixed colour.
ZevazeResult bank_00_863C_M1X0(CpuContext *ctx) {
  ZV_ENTER_INTERPRETED_IN_SCHEDULER(0x00863C);
  // [$863C] BIT $4212 (4) BVC (2) = 6
  ZV_CHARGE(6);
  WAIT_HBLANK(0x00863C);
  // [$8641] LDA $9C (3) STA $2131 (4) LDA #$E0 (2) STA $2132 (4) LDX #$002F (3) STX $4209 (5)
  //         LDX #$865A (3) STX $41 (4) PLB (4) PLX (5) PLA (4) RTI (7) = 48
  ZV_CHARGE(48);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kCgadsubMidDp));
  abs8w(ctx, 0x2131, (uint8_t)ctx->a);
  op_lda(ctx, 0xE0);
  abs8w(ctx, 0x2132, (uint8_t)ctx->a);
  set_next_line(ctx, 0x002F);
  set_next_split(ctx, 0x865A);
  pull_interrupt_state(ctx);
  ZV_RTI();
}

// ---- $865A: line $2F ----
// Mode 7 for the ground from here down.
ZevazeResult bank_00_865A_M1X0(CpuContext *ctx) {
  ZV_ENTER_INTERPRETED_IN_SCHEDULER(0x00865A);
  // [$865A] LDA #$07 (2) = 2
  ZV_CHARGE(2);
  op_lda(ctx, 0x07);
  // [$865C] BIT $4212 (4) BVC (2) = 6
  ZV_BLOCK(0x00865C, 6);
  WAIT_HBLANK(0x00865C);
  // [$8661] STA $2105 (4) LDX #$0056 (3) STX $4209 (5) LDX #$8673 (3) STX $41 (4) PLB (4)
  //         PLX (5) PLA (4) RTI (7) = 39
  ZV_CHARGE(39);
  zv_dp_cycle(ctx);
  abs8w(ctx, 0x2105, (uint8_t)ctx->a);
  set_next_line(ctx, 0x0056);
  set_next_split(ctx, 0x8673);
  pull_interrupt_state(ctx);
  ZV_RTI();
}

// ---- $8673: line $56 ----
// The colour math and fixed colour of the lower band; the last split of the frame.
ZevazeResult bank_00_8673_M1X0(CpuContext *ctx) {
  ZV_ENTER_INTERPRETED_IN_SCHEDULER(0x008673);
  // [$8673] BIT $4212 (4) BVC (2) = 6
  ZV_CHARGE(6);
  WAIT_HBLANK(0x008673);
  // [$8678] LDA $9D (3) STA $2131 (4) LDA #$E0 (2) STA $2132 (4) LDA $0E2F (4) STA $2132 (4)
  //         LDX #$8612 (3) STX $41 (4) PLB (4) PLX (5) PLA (4) RTI (7) = 48
  ZV_CHARGE(48);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kCgadsubLowDp));
  abs8w(ctx, 0x2131, (uint8_t)ctx->a);
  op_lda(ctx, 0xE0);
  abs8w(ctx, 0x2132, (uint8_t)ctx->a);
  op_lda(ctx, abs8(ctx, kColdataLow));
  abs8w(ctx, 0x2132, (uint8_t)ctx->a);
  set_next_split(ctx, 0x8612);
  pull_interrupt_state(ctx);
  ZV_RTI();
}

// ---- $8691: the split of layouts 2 and up, at irq_line ----
// Mode 7 with BG1 and sprites from here down; the only split of the frame.
ZevazeResult bank_00_8691_M1X0(CpuContext *ctx) {
  ZV_ENTER_INTERPRETED_IN_SCHEDULER(0x008691);
  // [$8691] LDA #$07 (2) = 2
  ZV_CHARGE(2);
  op_lda(ctx, 0x07);
  // [$8693] BIT $4212 (4) BVC (2) = 6
  ZV_BLOCK(0x008693, 6);
  WAIT_HBLANK(0x008693);
  // [$8698] STA $2105 (4) LDA #$11 (2) STA $212C (4) LDX #$8612 (3) STX $41 (4) PLB (4)
  //         PLX (5) PLA (4) RTI (7) = 37
  ZV_CHARGE(37);
  zv_dp_cycle(ctx);
  abs8w(ctx, 0x2105, (uint8_t)ctx->a);
  op_lda(ctx, 0x11);
  abs8w(ctx, 0x212C, (uint8_t)ctx->a);
  set_next_split(ctx, 0x8612);
  pull_interrupt_state(ctx);
  ZV_RTI();
}
