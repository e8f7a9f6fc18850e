// One call's worth of a brightness fade ($8058), called by the game's interpreted screen code
// while fade_control's request (DP $60) is set. Every d-th call (d = the step delay DP $61)
// moves inidisp_shadow (DP $5D) one level: up for A = 1, down for anything else. The fade ends
// at full brightness ($0F) or at black, which becomes forced blank ($80); a fade-out that ends
// with the sound port-0 byte's bit 7 set also clears that byte's low four bits.
//
// Cycle charges are the 65816 base cycles of the instructions of each block with the run-time
// direct-page extra.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// ---- $8058: brightness fade step ----
// Entered with 8-bit registers, A = direction; changes A, X and the flags.
ZevazeResult bank_00_8058_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x008058);
  // [$8058] LDX $62 (3) BEQ (2) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kFadeCountdownDp));
  OP_BRANCH(ctx->flag_z, step);
  // est. [$805C] DEX (2) STX $62 (3) BNE (2) = 7
  ZV_CHARGE(7);
  zv_dp_cycle(ctx);
  op_dex(ctx);
  dp8w(ctx, kFadeCountdownDp, (uint8_t)ctx->x);
  OP_BRANCH(!ctx->flag_z, done);

step:
  // est. [$8061] CMP #$01 (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cmp(ctx, 0x01);
  OP_BRANCH(!ctx->flag_z, fade_out);
  // est. [$8065] LDA $5D (3) AND #$0F (2) INC A (2) STA $5D (3) CMP #$0F (2) BEQ (2) = 14
  ZV_CHARGE(14);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kInidispShadowDp));
  op_and(ctx, 0x0F);
  op_inc_a(ctx);
  dp8w(ctx, kInidispShadowDp, (uint8_t)ctx->a);
  op_cmp(ctx, 0x0F);
  OP_BRANCH(ctx->flag_z, end_fade);

reload:
  // est. [$8070] LDA $61 (3) STA $62 (3) = 6
  ZV_BLOCK_WATCH(6);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kFadeDelayDp));
  dp8w(ctx, kFadeCountdownDp, (uint8_t)ctx->a);

done:
  // est. [$8074] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x008074);

fade_out:
  // est. [$8075] DEC $5D (5) BNE (2) = 7
  ZV_BLOCK_WATCH(7);
  zv_dp_cycle(ctx);
  {
    uint8_t v = (uint8_t)(dp8(ctx, kInidispShadowDp) - 1);
    dp8w(ctx, kInidispShadowDp, v);
    op_nz8(ctx, v);
  }
  OP_BRANCH(!ctx->flag_z, reload);
  // est. [$8079] LDA #$80 (2) STA $5D (3) LDA $46 (3) BPL (2) = 10
  ZV_CHARGE(10);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_lda(ctx, 0x80);
  dp8w(ctx, kInidispShadowDp, (uint8_t)ctx->a);
  op_lda(ctx, dp8(ctx, kSoundCommandPort0Dp));
  OP_BRANCH(!ctx->flag_n, end_fade);
  // est. [$8081] AND #$F0 (2) STA $46 (3) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_and(ctx, 0xF0);
  dp8w(ctx, kSoundCommandPort0Dp, (uint8_t)ctx->a);

end_fade:
  // est. [$8085] STZ $60 (3) LDA #$02 (2) STA $61 (3) RTS (6) = 14
  ZV_BLOCK(0x008085, 14);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  dp8w(ctx, kFadeRequestDp, 0x00);
  op_lda(ctx, 0x02);
  dp8w(ctx, kFadeDelayDp, (uint8_t)ctx->a);
  ZV_RTS(0x00808B);
}
