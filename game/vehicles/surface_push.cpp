// Surface push step of a slot's update: on the player's vehicle alone, while the surface bits
// carry bit 6 or bit 5, a fixed push is added to this frame's displacement, looked up by an
// angle a quarter turn to one side or the other of the course angle DP $C5 plus 4 steps.
//
// Cycle charges: per-block estimates from the instruction sequences worked out from the
// steps (inner block heads check the watchdog only). The return site is taken as the last
// byte before the next routine.
// In ROM address order: $9672.
#include "game/vehicles/vehicle_ops.h"

using namespace vehicles;

namespace {

enum { kPushX = 0x09EF92, kPushY = 0x09EFC2, kAngleDp = 0xC5, kPushXDp = 0x20, kPushYDp = 0x24 };

// v x 8 as a signed 32-bit value at DP off (low word first); the carry is left as the last
// shift of the high word left it (the sign of v).
inline void push_times_8(CpuContext *ctx, uint8_t off, uint16_t v) {
  sta_dp(ctx, off);
  if (v & 0x8000) {
    // est. LDA #$FFFF (3) = 3
    ZV_CHARGE(3);
    op_lda(ctx, 0xFFFF);
  } else {
    zv_cycle(ctx);
    op_lda(ctx, 0x0000);
  }
  // est. STA $22 (4) 3 x (ASL $20 (7) ROL $22 (7)) = 46 (the X words; the Y words alike)
  ZV_CHARGE(46);
  sta_dp(ctx, (uint8_t)(off + 2));
  for (int i = 0; i < 3; i++) {
    zv_dp_cycle(ctx);
    dp16w(ctx, off, op_asl(ctx, dp16(ctx, off)));
    zv_dp_cycle(ctx);
    dp16w(ctx, (uint8_t)(off + 2), op_rol(ctx, dp16(ctx, (uint8_t)(off + 2))));
  }
}

}  // namespace

// ---- $9672: surface push step ----
ZevazeResult bank_00_9672_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009672);
  // est. CPX #$00 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, done);
  // est. LDA $C3 (3) BNE (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kRaceStatusDp);
  OP_BRANCH(!ctx->flag_z, done);
  // est. LDA $0CC0 (4) BNE (2) = 6
  ZV_CHARGE(6);
  lda_abs(ctx, kSlotEffectFlags);
  OP_BRANCH(!ctx->flag_z, done);
  // est. LDA $0D51 (4) AND #$20 (2) BNE (2) = 8
  ZV_CHARGE(8);
  lda_abs(ctx, kSlotStateFlags);
  op_and(ctx, 0x20);
  OP_BRANCH(!ctx->flag_z, done);
  // est. LDA $C7 (3) AND #$60 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kPlayerPushCodeDp);
  op_and(ctx, 0x60);
  OP_BRANCH(ctx->flag_z, done);
  // est. PHX (3) AND #$40 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  op_phx(ctx);
  op_and(ctx, 0x40);
  OP_BRANCH(ctx->flag_z, side_b);
  // est. LDA $C5 (3) CLC (2) ADC #$34 (2) CMP #$C0 (2) BCC (2) = 11
  ZV_CHARGE(11);
  lda_dp(ctx, kAngleDp);
  op_clc(ctx);
  op_adc(ctx, 0x34);
  op_cmp(ctx, 0xC0);
  if (ctx->flag_c) {
    // est. SBC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_sbc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // est. BRA (3) = 3
  ZV_CHARGE(3);
  goto sector;
side_b:
  // est. LDA $C5 (3) SEC (2) SBC #$2C (2) BCS (2) = 9
  ZV_BLOCK_WATCH(9);
  lda_dp(ctx, kAngleDp);
  op_sec(ctx);
  op_sbc(ctx, 0x2C);
  if (!ctx->flag_c) {
    // est. ADC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_adc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
sector:
  // est. AND #$F8 (2) LSR (2) LSR (2) TAX (2) REP #$20 (3) LDA $09EF92,X (6) STA $20 (4)
  // BPL (2) = 23
  ZV_BLOCK_WATCH(23);
  op_and(ctx, 0xF8);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x20);
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kPushX)));
  push_times_8(ctx, kPushXDp, ctx->a);
  // est. LDA $09EFC2,X (6) STA $24 (4) BPL (2) = 12
  ZV_CHARGE(12);
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kPushY)));
  push_times_8(ctx, kPushYDp, ctx->a);
  // The carry of the last ROL goes into the X sum: no CLC here.
  // est. LDA $06 (4) ADC $20 (4) STA $06 (4) LDA $08 (4) ADC $22 (4) STA $08 (4) CLC (2)
  // LDA $0A (4) ADC $24 (4) STA $0A (4) LDA $0C (4) ADC $26 (4) STA $0C (4) = 50
  ZV_CHARGE(50);
  lda_dp(ctx, kMoveDxDp);
  adc_dp(ctx, kPushXDp);
  sta_dp(ctx, kMoveDxDp);
  lda_dp(ctx, kMoveDxDp + 2);
  adc_dp(ctx, kPushXDp + 2);
  sta_dp(ctx, kMoveDxDp + 2);
  op_clc(ctx);
  lda_dp(ctx, kMoveDyDp);
  adc_dp(ctx, kPushYDp);
  sta_dp(ctx, kMoveDyDp);
  lda_dp(ctx, kMoveDyDp + 2);
  adc_dp(ctx, kPushYDp + 2);
  sta_dp(ctx, kMoveDyDp + 2);
  // est. PLX (4) SEP #$20 (3) = 7
  ZV_CHARGE(7);
  op_plx(ctx);
  op_sep(ctx, 0x20);
done:
  // est. RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x0096F1);
}
