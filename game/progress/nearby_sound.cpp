// The nearby-vehicle sound value: each race frame one computer-driven vehicle is picked as
// the nearby vehicle ($00:D996) and its view-space position becomes the port-3 sound command
// byte DP $49 ($00:D8BF), the OR of a lateral-band and a depth-band entry of two ROM tables.
//
// Cycle charges: the instruction sequences are worked out from the step addresses of the
// routines (every label falls on its instruction boundary); the sums in the block comments
// are those instructions' base cycles with their width extras.
// Listings marked est. hold a call or block head at an address the steps do not give: it
// only watches the deadline (no yield there), and the listing is worked out, not known.
#include "game/cells.h"
#include "game/progress/progress_ops.h"
#include "game/routines.h"

using namespace progress;

namespace {

enum {
  kNearbyChosen = 0x1056, kNearbyRemembered = 0x1057, kFirstDrawnSlot = 0x10DC,
  kSlotSizeClass = 0x0C31, kLateralBandTable = 0xD91A, kDepthBandTable = 0xD93A,
  kSoundPort3Dp = 0x49, kNearestDistanceDp = 0x10, kNearestSlotDp = 0x12,
};

// The body of both entry states ($D8BF begins with SEP #$30).
// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult nearby_sound_value(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00D8BF, 0));
  // [$D8BF] SEP #$30 (3) JSR $D996 (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x30);
  ZV_JSR(0x00D8C1, 0x00D996, bank_00_D996);
  // [$D8C4] SEP #$30 (3) CPX $1062 (4) BEQ (2) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x30);
  cpx(ctx, kPlacedSlot);
  OP_BRANCH(ctx->flag_z, forget);
  // [$D8CB] LDA $0B00,X (4) BPL (2) = 6
  ZV_CHARGE(6);
  lda_x(ctx, kSlotStatus);
  OP_BRANCH(!ctx->flag_n, forget);
  // [$D8D0] CPX $1057 (4) BNE (2) = 6
  ZV_CHARGE(6);
  cpx(ctx, kNearbyRemembered);
  OP_BRANCH(!ctx->flag_z, remember);
  // [$D8D5] LDA $C3 (3) AND #$10 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kRaceStatusDp);
  op_and(ctx, 0x10);
  OP_BRANCH(ctx->flag_z, lateral);
  // [$D8DB] LDX #$0A (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x0A);
lateral:
  // [$D8DD] REP #$20 (3) LDA $1170,X (5) CLC (2) ADC #$0100 (3) CMP #$0200 (3) BCS (2) = 18
  ZV_BLOCK(0x00D8DD, 18);
  op_rep(ctx, 0x20);
  lda_x(ctx, kSlotLateral);
  op_clc(ctx);
  op_adc(ctx, 0x0100);
  op_cmp(ctx, 0x0200);
  OP_BRANCH(ctx->flag_c, forget);
  // [$D8EB] LSR A x4 (8) TAY (2) LDA $D91A,Y (5) TAY (2) STY $49 (3)
  //         LDA $1180,X (5) CLC (2) ADC #$0100 (3) CMP #$0180 (3) BCS (2) = 35
  ZV_CHARGE(35);
  for (int i = 0; i < 4; i++) op_lsr_a(ctx);
  op_tay(ctx);
  lda_y(ctx, kLateralBandTable);
  op_tay(ctx);
  zv_dp_cycle(ctx);
  dp8w(ctx, kSoundPort3Dp, (uint8_t)ctx->y);
  lda_x(ctx, kSlotDepth);
  op_clc(ctx);
  op_adc(ctx, 0x0100);
  op_cmp(ctx, 0x0180);
  OP_BRANCH(ctx->flag_c, forget);
  // [$D902] LSR A x4 (8) TAY (2) LDA $D93A,Y (5) SEP #$20 (3) TSB $49 (5) RTS (6) = 29
  ZV_CHARGE(29);
  for (int i = 0; i < 4; i++) op_lsr_a(ctx);
  op_tay(ctx);
  lda_y(ctx, kDepthBandTable);
  op_sep(ctx, 0x20);
  zv_dp_cycle(ctx);
  dp8w(ctx, kSoundPort3Dp, (uint8_t)op_tsb(ctx, dp8(ctx, kSoundPort3Dp)));
  ZV_RTS(0x00D90E);
remember:
  // [$D90F] STX $1057 (4) BRA (3) = 7
  ZV_BLOCK(0x00D90F, 7);
  stx(ctx, kNearbyRemembered);
  goto silence;
forget:
  // [$D914] STZ $1057 (4, +1 with a 16-bit accumulator) = 4
  ZV_BLOCK_WATCH(ctx->flag_m ? 4 : 5);
  stz(ctx, kNearbyRemembered);
silence:
  // [$D917] STZ $49 (3, +1 with a 16-bit accumulator) RTS (6) = 9
  ZV_BLOCK_WATCH(ctx->flag_m ? 9 : 10);
  stz_dp(ctx, kSoundPort3Dp);
  ZV_RTS(0x00D919);
}

}  // namespace

// ---- $D8BF: nearby-vehicle sound value ----
// DP $49 from the nearby vehicle's lateral and depth bands; 0 for a vehicle outside the box,
// one chosen for the first frame, the slot being placed or an inactive one.
ZevazeResult bank_00_D8BF_M0X1(CpuContext *ctx) { return nearby_sound_value(ctx, __func__); }
ZevazeResult bank_00_D8BF_M1X1(CpuContext *ctx) { return nearby_sound_value(ctx, __func__); }

// ---- $D996: choice of the nearby vehicle ----
// The first drawn vehicle when it is drawn at size class 0-2, otherwise the slot 1-5 with the
// smallest squared view distance (the lower slot on a tie); $1056 := its offset.
ZevazeResult bank_00_D996_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00D996);
  // [$D996] LDX $10DC (4) BEQ (2) = 6
  ZV_CHARGE(6);
  ldx(ctx, kFirstDrawnSlot);
  OP_BRANCH(ctx->flag_z, search);
  // [$D99B] LDA $0C31,X (4) CMP #$03 (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotSizeClass);
  op_cmp(ctx, 0x03);
  OP_BRANCH(ctx->flag_c, search);
  // [$D9A2] BRA (3) = 3
  ZV_CHARGE(3);
  goto chosen;
search:
  // [$D9A4] REP #$20 (3) LDX #$02 (2) STX $12 (3) LDA $11A2 (5) STA $10 (4) LDX #$04 (2) = 19
  ZV_BLOCK(0x00D9A4, 19);
  op_rep(ctx, 0x20);
  op_ldx(ctx, 0x02);
  stx_dp(ctx, kNearestSlotDp);
  lda(ctx, kSlotViewDistance + 2);
  sta_dp(ctx, kNearestDistanceDp);
  op_ldx(ctx, 0x04);
  for (;;) {
    // [$D9B1] LDA $11A0,X (5) CMP $10 (4) BCS (2) = 11
    ZV_BLOCK(0x00D9B1, 11);
    lda_x(ctx, kSlotViewDistance);
    cmp_dp(ctx, kNearestDistanceDp);
    if (ctx->flag_c) {
      zv_cycle(ctx);
    } else {
      // [$D9B8] STA $10 (4) STX $12 (3) = 7
      ZV_CHARGE(7);
      sta_dp(ctx, kNearestDistanceDp);
      stx_dp(ctx, kNearestSlotDp);
    }
    // est. [$D9BC] INX (2) INX (2) CPX #$0C (2) BNE (2) = 8
    ZV_BLOCK_WATCH(8);
    op_inx(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x0C);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // [$D9C2] LDX $12 (3) = 3
  ZV_CHARGE(3);
  ldx_dp(ctx, kNearestSlotDp);
chosen:
  // [$D9C4] STX $1056 (4) RTS (6) = 10
  ZV_BLOCK(0x00D9C4, 10);
  stx(ctx, kNearbyChosen);
  ZV_RTS(0x00D9C7);
}
