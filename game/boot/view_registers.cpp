// The V-blank services that copy the frame's view settings from their direct-page shadows into
// the picture unit and the HDMA channels: the scroll and Mode 7 centre ($815A), the Mode 7
// matrix or its perspective HDMA tables ($8302) and the windows ($83B5). None clears a shadow;
// the HDMA enable shadow (DP $5E, written to HDMAEN by the NMI) is the only state they change.
// In ROM address order.
//
// Cycle charges are the 65816 base cycles of the instructions of each block with the width
// extras of the variant and the run-time direct-page and page-crossing extras.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// LDA dp; STA reg: one shadow byte into a register.
static inline void copy_byte(CpuContext *ctx, uint8_t dp, uint16_t reg) {
  op_lda(ctx, dp8(ctx, dp));
  abs8w(ctx, reg, (uint8_t)ctx->a);
}
// A write-twice register from a little-endian shadow word: low byte, then high byte.
static inline void copy_twice(CpuContext *ctx, uint8_t dp, uint16_t reg) {
  copy_byte(ctx, dp, reg);
  copy_byte(ctx, (uint8_t)(dp + 1), reg);
}

// ---- $815A: scroll, Mode 7 centre and the split line ----
// BG2 scroll and M7X/M7Y always. Layout 0: the BG1 (Mode 7) scroll. Any other layout: the
// split line irq_line := the first line count of the channel-1 table at $0EA0 + view offset,
// and channel 1's table start A1T1L := $A0 + view offset. Changes A and Y.
ZevazeResult bank_00_815A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00815A);
  // [$815A] 8 x (LDA dp (3) STA abs (4)) LDA $5C (3) BNE (2) = 61
  ZV_CHARGE(61);
  for (int i = 0; i < 9; i++) zv_dp_cycle(ctx);
  copy_twice(ctx, kBg2ScrollDp, 0x210F);
  copy_twice(ctx, kBg2ScrollDp + 2, 0x2110);
  copy_twice(ctx, kMode7CentreDp, 0x211F);
  copy_twice(ctx, kMode7CentreDp + 2, 0x2120);
  op_lda(ctx, dp8(ctx, kScreenLayoutDp));
  OP_BRANCH(!ctx->flag_z, split);
  // est. [$8186] 4 x (LDA dp (3) STA abs (4)) RTS (6) = 34
  ZV_CHARGE(34);
  for (int i = 0; i < 4; i++) zv_dp_cycle(ctx);
  copy_twice(ctx, kBg1ScrollDp, 0x210D);
  copy_twice(ctx, kBg1ScrollDp + 2, 0x210E);
  ZV_RTS(0x00819A);

split:
  // est. [$819B] LDY $74 (3) LDA $0EA0,Y (4) STA $43 (3) STZ $44 (3) TYA (2) CLC (2) ADC #$A0 (2)
  //         STA $4312 (4) RTS (6) = 29
  ZV_BLOCK_WATCH(29);
  for (int i = 0; i < 3; i++) zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kViewOffsetDp));
  zv_index_cycle(ctx, kViewHdmaTables, ctx->y);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, kViewHdmaTables)));
  dp8w(ctx, kIrqLineDp, (uint8_t)ctx->a);
  dp8w(ctx, kIrqLineDp + 1, 0x00);
  op_tya(ctx);
  op_clc(ctx);
  op_adc(ctx, 0xA0);
  abs8w(ctx, 0x4312, (uint8_t)ctx->a);
  ZV_RTS(0x0081AB);
}

// ---- $8302: Mode 7 matrix ----
// View flag DP $81: 1 = point HDMA channels 4-7 at the table set DP $82 (+$80 for channels 4
// and 7, +$A0 for 5 and 6), set their indirect banks from DP $84-$87 and turn them on;
// 2 or more = write M7A/M7D, M7B and M7C directly. For any flag but 1, channels 4-7 are then
// turned off unless the window mode (DP $6B) is 2. Changes A, X and Y.
ZevazeResult bank_00_8302_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008302);
  // [$8302] LDA $81 (3) BEQ (2) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kMode7ViewFlagDp));
  OP_BRANCH(ctx->flag_z, channels_off);
  // est. [$8306] DEC A (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_dec_a(ctx);
  OP_BRANCH(!ctx->flag_z, direct);
  // est. [$8309] LDA $82 (3) CLC (2) ADC #$80 (2) STA $4342 (4) STA $4372 (4) ADC #$20 (2)
  //         STA $4352 (4) STA $4362 (4) 4 x (LDA dp (3) STA abs (4)) LDA #$F0 (2) TSB $5E (5)
  //         RTS (6) = 66
  ZV_CHARGE(66);
  for (int i = 0; i < 6; i++) zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kHdmaTableSetDp));
  op_clc(ctx);
  op_adc(ctx, 0x80);
  abs8w(ctx, 0x4342, (uint8_t)ctx->a);
  abs8w(ctx, 0x4372, (uint8_t)ctx->a);
  op_adc(ctx, 0x20);
  abs8w(ctx, 0x4352, (uint8_t)ctx->a);
  abs8w(ctx, 0x4362, (uint8_t)ctx->a);
  for (int ch = 0; ch < 4; ch++)
    copy_byte(ctx, (uint8_t)(kMode7IndirectBanksDp + ch), (uint16_t)(0x4347 + 0x10 * ch));
  op_lda(ctx, 0xF0);
  dp8w(ctx, kHdmaEnableShadowDp, (uint8_t)op_tsb(ctx, dp8(ctx, kHdmaEnableShadowDp)));
  ZV_RTS(0x008334);

direct:
  // est. [$8335] LDX $88 (3) LDY $89 (3) STX $211B (4) STY $211B (4) STX $211E (4) STY $211E (4)
  //         4 x (LDA dp (3) STA abs (4)) = 50
  ZV_BLOCK_WATCH(50);
  for (int i = 0; i < 6; i++) zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kMode7MatrixDp));
  op_ldy(ctx, dp8(ctx, kMode7MatrixDp + 1));
  abs8w(ctx, 0x211B, (uint8_t)ctx->x);
  abs8w(ctx, 0x211B, (uint8_t)ctx->y);
  abs8w(ctx, 0x211E, (uint8_t)ctx->x);
  abs8w(ctx, 0x211E, (uint8_t)ctx->y);
  copy_twice(ctx, kMode7MatrixDp + 2, 0x211C);
  copy_twice(ctx, kMode7MatrixDp + 4, 0x211D);

channels_off:
  // est. [$8359] LDA $6B (3) CMP #$02 (2) BEQ (2) = 7
  ZV_BLOCK_WATCH(7);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kWindowModeDp));
  op_cmp(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, leave);
  // est. [$835F] LDA #$F0 (2) TRB $5E (5) = 7
  ZV_CHARGE(7);
  zv_dp_cycle(ctx);
  op_lda(ctx, 0xF0);
  dp8w(ctx, kHdmaEnableShadowDp, (uint8_t)op_trb(ctx, dp8(ctx, kHdmaEnableShadowDp)));

leave:
  // est. [$8363] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x008363);
}

// ---- $83B5: windows ----
// Window mode DP $6B: 0 = TMW/TSW cleared, CGWSEL from its shadow, channel 2 off; 1 = channel
// 2's table from DP $6C, the shape word $0E20 into the table at $0DE3, the window registers
// from their shadows and channel 2 on; 2 or more = the window registers only. One body for
// either accumulator width (16-bit inside, X stays 8-bit: the mode and single-byte registers
// go through X); returns with 8-bit A and index registers.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult window_registers(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x0083B5, 0));
  // [$83B5] REP #$20 (3) LDX $6B (3) BNE (2) = 8
  ZV_CHARGE(8);
  zv_dp_cycle(ctx);
  op_rep(ctx, 0x20);
  op_ldx(ctx, dp8(ctx, kWindowModeDp));
  OP_BRANCH(!ctx->flag_z, window_on);
  // est. [$83BB] STZ $212E (5) LDX $70 (3) STX $2130 (4) SEP #$30 (3) LDA #$04 (2) TRB $5E (5)
  //         RTS (6) = 28
  ZV_CHARGE(28);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  abs16w(ctx, 0x212E, 0x0000);
  op_ldx(ctx, dp8(ctx, kWindowCgwselDp));
  abs8w(ctx, 0x2130, (uint8_t)ctx->x);
  op_sep(ctx, 0x30);
  op_lda(ctx, 0x04);
  dp8w(ctx, kHdmaEnableShadowDp, (uint8_t)op_trb(ctx, dp8(ctx, kHdmaEnableShadowDp)));
  ZV_RTS(0x0083C9);

window_on:
  // est. [$83CA] DEX (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_z, registers_only);
  // est. [$83CD] LDA $6C (4) STA $4322 (5) LDA $0E20 (5) STA $0DE3 (5) LDA $6E (4) STA $212E (5)
  //         LDX $70 (3) STX $2130 (4) LDA $71 (4) STA $2123 (5) LDX $73 (3) STX $2125 (4)
  //         SEP #$30 (3) LDA #$04 (2) TSB $5E (5) RTS (6) = 67
  ZV_CHARGE(67);
  for (int i = 0; i < 6; i++) zv_dp_cycle(ctx);
  op_lda(ctx, dp16(ctx, kWindowTableDp));
  abs16w(ctx, 0x4322, ctx->a);
  op_lda(ctx, abs16(ctx, kWindowTableWord));
  abs16w(ctx, kWindowHdmaTableAddr, ctx->a);
  op_lda(ctx, dp16(ctx, kWindowTmwDp));
  abs16w(ctx, 0x212E, ctx->a);
  op_ldx(ctx, dp8(ctx, kWindowCgwselDp));
  abs8w(ctx, 0x2130, (uint8_t)ctx->x);
  op_lda(ctx, dp16(ctx, kWindowW12selDp));
  abs16w(ctx, 0x2123, ctx->a);
  op_ldx(ctx, dp8(ctx, kWindowWobjselDp));
  abs8w(ctx, 0x2125, (uint8_t)ctx->x);
  op_sep(ctx, 0x30);
  op_lda(ctx, 0x04);
  dp8w(ctx, kHdmaEnableShadowDp, (uint8_t)op_tsb(ctx, dp8(ctx, kHdmaEnableShadowDp)));
  ZV_RTS(0x0083F2);

registers_only:
  // est. [$83F3] LDA $6E (4) STA $212E (5) LDX $70 (3) STX $2130 (4) LDA $71 (4) STA $2123 (5)
  //         LDX $73 (3) STX $2125 (4) SEP #$30 (3) RTS (6) = 41
  ZV_BLOCK_WATCH(41);
  for (int i = 0; i < 4; i++) zv_dp_cycle(ctx);
  op_lda(ctx, dp16(ctx, kWindowTmwDp));
  abs16w(ctx, 0x212E, ctx->a);
  op_ldx(ctx, dp8(ctx, kWindowCgwselDp));
  abs8w(ctx, 0x2130, (uint8_t)ctx->x);
  op_lda(ctx, dp16(ctx, kWindowW12selDp));
  abs16w(ctx, 0x2123, ctx->a);
  op_ldx(ctx, dp8(ctx, kWindowWobjselDp));
  abs8w(ctx, 0x2125, (uint8_t)ctx->x);
  op_sep(ctx, 0x30);
  ZV_RTS(0x008409);
}
ZevazeResult bank_00_83B5_M0X1(CpuContext *ctx) { return window_registers(ctx, __func__); }
ZevazeResult bank_00_83B5_M1X1(CpuContext *ctx) { return window_registers(ctx, __func__); }
