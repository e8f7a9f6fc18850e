// The race clock and the count finish check, run back to back in every race frame. The clock
// adds 1 and 2 hundredths in alternate frames (bit 0 of frame_counter) to race_time in BCD
// while race_status AND $F8 is 0, holds it at 9:59.99 from the frame in which ten minutes
// would be reached and then ends the race (reason 6) once the player is on the ground; the
// count check ends the race (count 20, reason 4) when $0DC8 reaches 20 in normal racing.
// D = 0 and DB = $00 by the callers' contract. In ROM address order: $8ECE, $8F18.
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

enum {
  kMinutesDp = kRaceTimeDp, kSecondsDp = kRaceTimeDp + 1, kHundredthsDp = kRaceTimeDp + 2,
  kCourseCount = 0x0DC8, kNumberBlinkCounter = 0x0CF9,
};

// ---- $8ECE: race clock ----
ZevazeResult bank_00_8ECE_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008ECE);
  // [$8ECE] LDA $C3 (3) AND #$F8 (2) BNE (2) = 7
  ZV_CHARGE(7);
  op_lda(ctx, dp8(ctx, kRaceStatusDp));
  op_and(ctx, 0xF8);
  OP_BRANCH(!ctx->flag_z, L8F16);
  // est. [$8ED4] LDA $0F55 (4) BNE (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, abs8(ctx, kTimeOverFlag));
  OP_BRANCH(!ctx->flag_z, L8EFD);
  // est. [$8ED9] LDA $51 (3) LSR A (2) SED (2) LDA $C2 (3) ADC #$01 (2) STA $C2 (3) LDA $C1 (3)
  //         ADC #$00 (2) STA $C1 (3) CMP #$60 (2) BNE (2) = 27
  ZV_CHARGE(27);
  op_lda(ctx, dp8(ctx, kFrameCounterDp));
  op_lsr_a(ctx);
  ctx->flag_d = 1;
  op_lda(ctx, dp8(ctx, kHundredthsDp));
  op_adc(ctx, 0x01);
  dp8w(ctx, kHundredthsDp, (uint8_t)ctx->a);
  op_lda(ctx, dp8(ctx, kSecondsDp));
  op_adc(ctx, 0x00);
  dp8w(ctx, kSecondsDp, (uint8_t)ctx->a);
  op_cmp(ctx, 0x60);
  OP_BRANCH(!ctx->flag_z, L8F16);
  // est. [$8EED] STZ $C1 (3) LDA $C0 (3) CLC (2) ADC #$01 (2) STA $C0 (3) CMP #$10 (2) BNE (2) = 17
  ZV_CHARGE(17);
  dp8w(ctx, kSecondsDp, 0);
  op_lda(ctx, dp8(ctx, kMinutesDp));
  op_clc(ctx);
  op_adc(ctx, 0x01);
  dp8w(ctx, kMinutesDp, (uint8_t)ctx->a);
  op_cmp(ctx, 0x10);
  OP_BRANCH(!ctx->flag_z, L8F16);
  // est. [$8EFA] DEC $0F55 (6) = 6: time over
  ZV_CHARGE(6);
  abs8w(ctx, kTimeOverFlag, (uint8_t)op_dec(ctx, abs8(ctx, kTimeOverFlag)));
L8EFD:
  // est. [$8EFD] LDA #$09 (2) STA $C0 (3) LDA #$59 (2) STA $C1 (3) LDA #$99 (2) STA $C2 (3)
  //         LDA $0D51 (4) BMI (2) = 21: held at 9:59.99
  ZV_BLOCK_WATCH(21);
  op_lda(ctx, 0x09);
  dp8w(ctx, kMinutesDp, 0x09);
  op_lda(ctx, 0x59);
  dp8w(ctx, kSecondsDp, 0x59);
  op_lda(ctx, 0x99);
  dp8w(ctx, kHundredthsDp, 0x99);
  op_lda(ctx, abs8(ctx, kSlotStateFlags));
  OP_BRANCH(ctx->flag_n, L8F16);
  // est. [$8F0E] LDA #$06 (2) STA $0F3A (4) JSR $9B34 (6) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0x06);
  abs8w(ctx, kRaceEndReason, 0x06);
  ZV_JSR_WATCH(0x008F13, 0x009B34, bank_00_9B34);
L8F16:
  // est. [$8F16] CLD (2) RTS (6) = 8
  ZV_BLOCK_WATCH(8);
  ctx->flag_d = 0;
  ZV_RTS(0x008F17);
}

// ---- $8F18: count finish check ----
ZevazeResult bank_00_8F18_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008F18);
  // [$8F18] LDA $C3 (3) BNE (2) = 5
  ZV_CHARGE(5);
  op_lda(ctx, dp8(ctx, kRaceStatusDp));
  OP_BRANCH(!ctx->flag_z, L8F42);
  // est. [$8F1C] LDA $0D51 (4) BMI (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, abs8(ctx, kSlotStateFlags));
  OP_BRANCH(ctx->flag_n, L8F42);
  // est. [$8F21] LDA $0EE6 (4) BNE (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, abs8(ctx, kPlayerStateCell));
  OP_BRANCH(!ctx->flag_z, L8F42);
  // est. [$8F26] LDA $0DC8 (4) CMP #$14 (2) BCC (2) = 8
  ZV_CHARGE(8);
  op_lda(ctx, abs8(ctx, kCourseCount));
  op_cmp(ctx, 0x14);
  OP_BRANCH(!ctx->flag_c, L8F42);
  // est. [$8F2D] LDA #$14 (2) STA $0F39 (4) LDA #$04 (2) STA $0F3A (4) JSR $9B34 (6) = 18
  ZV_CHARGE(18);
  op_lda(ctx, 0x14);
  abs8w(ctx, kRaceEndCount, 0x14);
  op_lda(ctx, 0x04);
  abs8w(ctx, kRaceEndReason, 0x04);
  ZV_JSR_WATCH(0x008F37, 0x009B34, bank_00_9B34);
  // est. [$8F3A] LDA #$0A (2) STA $0CF9 (4) JSR $A8B1 (6) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0x0A);
  abs8w(ctx, kNumberBlinkCounter, 0x0A);
  ZV_JSR_WATCH(0x008F3F, 0x00A8B1, bank_00_A8B1);
L8F42:
  // est. [$8F42] RTS (6)
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x008F42);
}
