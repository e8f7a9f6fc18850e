// The demo race input: in every race frame of a demo race, the controller words are replaced by
// buttons from a recorded stream (one byte per run of frames: B, Left, Right and a 5-bit frame
// count; 0 ends the stream), then the edges are recomputed by the joypad service's edge entry.
// Start is held once the stream ends, once the high byte of player_energy is no longer 8, or
// while the real A (or, outside demo races 1-3, B or Start) is held. Entered by JSL with D = 0
// and DB = $00. In ROM address order: $03:909F, $03:9109 (stream table at $03:9134).
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

enum {
  kDemoPrevCount = 0x0DCB,   // demo_input_state: the count byte at the end of the last frame
  kDemoCount = 0x0DCF,       // the current stream byte minus the frames played of it
  kDemoIndex = 0x0EE8,       // index of the next stream byte
  kDemoScratchDp = 0xF8,     // DP $F8-$FA: stream address; DP $F8 then the mapped buttons
};
static const uint32_t kDemoStreamTable = 0x039134;  // 4 x {address low, high, bank}

// ---- $03:909F: demo input step ----
ZevazeResult bank_03_909F_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x03909F);
  // [$909F] PHP (3) SEP #$30 (3) LDA $0DCB (4) JSR $9109 (6) = 16
  ZV_CHARGE(16);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_lda(ctx, abs8(ctx, kDemoPrevCount));
  ZV_JSR_WATCH(0x0390A5, 0x039109, bank_03_9109);
  // est. [$90A8] AND #$EF (2) STA $64 (3) STZ $63 (3) LDA $0F50 (4) BEQ (2) = 14: previous, no Start
  ZV_CHARGE(14);
  op_and(ctx, 0xEF);
  dp8w(ctx, kPadPreviousDp + 1, (uint8_t)ctx->a);
  dp8w(ctx, kPadPreviousDp, 0);
  op_lda(ctx, abs8(ctx, kDemoRaceNumber));
  OP_BRANCH(ctx->flag_z, L90B5);
  // est. [$90B3] STZ $66 (3) = 3: the real pad's high byte is dropped
  ZV_CHARGE(3);
  dp8w(ctx, kPadHeldDp + 1, 0);
L90B5:
  // est. [$90B5] LDA $CA (3) CMP #$08 (2) BNE (2) = 7
  ZV_BLOCK_WATCH(7);
  op_lda(ctx, dp8(ctx, kPlayerEnergyDp + 1));
  op_cmp(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, L90E8);
  // est. [$90BB] LDA $0DCF (4) BIT #$1F (2) BNE (2) = 8: frames left of the current byte
  ZV_CHARGE(8);
  op_lda(ctx, abs8(ctx, kDemoCount));
  op_bit_imm(ctx, 0x1F);
  OP_BRANCH(!ctx->flag_z, L90EE);
  // est. [$90C2] LDA $0F50 (4) ASL A (2) ADC $0F50 (4) TAX (2) LDA $039134,X (5) STA $F8 (3)
  //         LDA $039135,X (5) STA $F9 (3) LDA $039136,X (5) STA $FA (3) LDY $0EE8 (4)
  //         LDA [$F8],Y (6) BEQ (2) = 48: fetch the next stream byte
  ZV_CHARGE(48);
  op_lda(ctx, abs8(ctx, kDemoRaceNumber));
  op_asl_a(ctx);
  op_adc(ctx, abs8(ctx, kDemoRaceNumber));
  op_tax(ctx);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kDemoStreamTable)));
  dp8w(ctx, kDemoScratchDp, (uint8_t)ctx->a);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kDemoStreamTable + 1)));
  dp8w(ctx, kDemoScratchDp + 1, (uint8_t)ctx->a);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kDemoStreamTable + 2)));
  dp8w(ctx, kDemoScratchDp + 2, (uint8_t)ctx->a);
  op_ldy(ctx, abs8(ctx, kDemoIndex));
  op_lda(ctx, rd8(ctx, ea_dp_long_y(ctx, kDemoScratchDp)));
  OP_BRANCH(ctx->flag_z, L90E8);
  // est. [$90E3] INC $0EE8 (6) BRA (3) = 9
  ZV_CHARGE(9);
  abs8w(ctx, kDemoIndex, (uint8_t)op_inc(ctx, abs8(ctx, kDemoIndex)));
  goto L90EE;
L90E8:
  // est. [$90E8] LDA #$10 (2) STA $66 (3) LDA #$01 (2) = 7: hold Start
  ZV_BLOCK_WATCH(7);
  op_lda(ctx, 0x10);
  dp8w(ctx, kPadHeldDp + 1, 0x10);
  op_lda(ctx, 0x01);
L90EE:
  // est. [$90EE] DEC A (2) STA $0DCF (4) JSR $9109 (6) = 12: the whole byte, borrowing from the
  // button bits when the count is 0
  ZV_BLOCK_WATCH(12);
  op_dec_a(ctx);
  abs8w(ctx, kDemoCount, (uint8_t)ctx->a);
  ZV_JSR_WATCH(0x0390F2, 0x039109, bank_03_9109);
  // est. [$90F5] STA $66 (3) STZ $65 (3) JSL $008139 (8) = 14: held, then the edges
  ZV_CHARGE(14);
  dp8w(ctx, kPadHeldDp + 1, (uint8_t)ctx->a);
  dp8w(ctx, kPadHeldDp, 0);
  ZV_JSL_WATCH(0x0390F9, 0x008139, bank_00_8139);
  // est. [$90FD] LDA $0DCF (4) STA $0DCB (4) PLP (4) RTL (6) = 18
  ZV_CHARGE(18);
  op_lda(ctx, abs8(ctx, kDemoCount));
  abs8w(ctx, kDemoPrevCount, (uint8_t)ctx->a);
  op_plp(ctx);
  ZV_RTL(0x039104);
}

// ---- $03:9109: demo button mapping ----
// A = count byte v -> JOY1H-order buttons: B from bit 7, Left from bit 6, Right from bit 5,
// Start while the pad holds A, B or Start (DP $65 bit 7, DP $66 AND $90), Down in demo race 2.
// DP $F8 keeps the byte without Down; X and Y kept.
ZevazeResult bank_03_9109_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039109);
  // [$9109] PHA (3) AND #$80 (2) STA $F8 (3) PLA (4) ROL A x4 (8) AND #$03 (2) TSB $F8 (5)
  //         LDA $65 (3) BMI (2) = 32 (four 9-bit rotations take bits 6-5 to bits 1-0)
  ZV_CHARGE(32);
  op_pha(ctx);
  op_and(ctx, 0x80);
  dp8w(ctx, kDemoScratchDp, (uint8_t)ctx->a);
  op_pla(ctx);
  for (int i = 0; i < 4; i++) op_rol_a(ctx);
  op_and(ctx, 0x03);
  dp8w(ctx, kDemoScratchDp, (uint8_t)op_tsb(ctx, dp8(ctx, kDemoScratchDp)));
  op_lda(ctx, dp8(ctx, kPadHeldDp));
  OP_BRANCH(ctx->flag_n, L9121);
  // est. [$911B] LDA $66 (3) AND #$90 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  op_lda(ctx, dp8(ctx, kPadHeldDp + 1));
  op_and(ctx, 0x90);
  OP_BRANCH(ctx->flag_z, L9125);
L9121:
  // est. [$9121] LDA #$10 (2) TSB $F8 (5) = 7: Start
  ZV_BLOCK_WATCH(7);
  op_lda(ctx, 0x10);
  dp8w(ctx, kDemoScratchDp, (uint8_t)op_tsb(ctx, dp8(ctx, kDemoScratchDp)));
L9125:
  // est. [$9125] LDA $0F50 (4) CMP #$02 (2) BNE (2) = 8
  ZV_BLOCK_WATCH(8);
  op_lda(ctx, abs8(ctx, kDemoRaceNumber));
  op_cmp(ctx, 0x02);
  OP_BRANCH(!ctx->flag_z, L9131);
  // est. [$912C] LDA #$04 (2) ORA $F8 (3) RTS (6) = 11: Down in A only
  ZV_CHARGE(11);
  op_lda(ctx, 0x04);
  op_ora(ctx, dp8(ctx, kDemoScratchDp));
  ZV_RTS(0x039130);
L9131:
  // est. [$9131] LDA $F8 (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  op_lda(ctx, dp8(ctx, kDemoScratchDp));
  ZV_RTS(0x039133);
}
