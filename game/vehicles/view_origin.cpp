// Ground-view origin and view angle from the player's vehicle: the top-left corner of the
// 1024 x 1024 window centred on the player, wrapped to the world, and the view angle in the
// 192-step circle counted the other way round.
//
// Cycle charges: base-cycle sums of the instruction sequences that fill $97BC-$97E2 and
// $980E-$981B exactly. In ROM address order: $97BC, $980E.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/vehicles/vehicle_ops.h"

using namespace vehicles;

namespace {

enum {
  kOriginXFracDp = kGroundViewOriginDp, kOriginXDp = kGroundViewOriginDp + 2,
  kOriginYFracDp = kGroundViewOriginDp + 4, kOriginYDp = kGroundViewOriginDp + 6,
};

// Entry widths M*X1 (the accumulator as each caller has them).
void ground_origin(CpuContext *ctx) {
  // [$97BC] REP #$20 (3) LDA $0B80 (5) STA $A0 (4) LDA $0B70 (5) SEC (2) SBC #$0200 (3)
  // AND #$1FFF (3) STA $A2 (4) LDA $0BA0 (5) STA $A4 (4) LDA $0B90 (5) SEC (2) SBC #$0200 (3)
  // AND #$0FFF (3) STA $A6 (4) SEP #$20 (3) RTS (6) = 64
  zv_charge(ctx, 64);
  op_rep(ctx, 0x20);
  lda_abs(ctx, kPosXFrac);
  sta_dp(ctx, kOriginXFracDp);
  lda_abs(ctx, kPosX);
  op_sec(ctx);
  op_sbc(ctx, 0x0200);
  op_and(ctx, 0x1FFF);
  sta_dp(ctx, kOriginXDp);
  lda_abs(ctx, kPosYFrac);
  sta_dp(ctx, kOriginYFracDp);
  lda_abs(ctx, kPosY);
  op_sec(ctx);
  op_sbc(ctx, 0x0200);
  op_and(ctx, 0x0FFF);
  sta_dp(ctx, kOriginYDp);
  op_sep(ctx, 0x20);
}

}  // namespace

// ---- $97BC: ground-view origin ----
ZevazeResult bank_00_97BC_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x0097BC);
  ground_origin(ctx);
  ZV_RTS(0x0097E2);
}

ZevazeResult bank_00_97BC_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0097BC);
  ground_origin(ctx);
  ZV_RTS(0x0097E2);
}

// ---- $980E: view angle ----
ZevazeResult bank_00_980E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00980E);
  // [$980E] LDA $0BD1 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  lda_abs(ctx, kHeadingHigh);
  OP_BRANCH(ctx->flag_z, L9819);
  // est. [$9813] LDA #$C0 (2) SEC (2) SBC $0BD1 (4) = 8
  ZV_CHARGE(8);
  op_lda(ctx, 0xC0);
  op_sec(ctx);
  op_sbc(ctx, abs8(ctx, kHeadingHigh));
L9819:
  // est. [$9819] STA $AC (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  sta_dp(ctx, kGroundViewAngleDp);
  ZV_RTS(0x00981B);
}
