// Vehicle drawing parameters: before a vehicle's sprite is composed, the sprite position from
// the slot's screen position, the row raised by the vehicle's height (scaled per screen row
// for the other slots, unscaled for the player), or, for the player while $0F50 is set, the
// height put into the flat view's scale instead.
//
// Cycle charges: per-block estimates from the instruction sequences worked out from the
// steps (inner block heads check the watchdog only; the call site is the one named, the long
// call at $9D7A returning to $9D7E). The return site is taken as the last byte before the
// next routine.
// In ROM address order: $9D42.
#include "game/vehicles/vehicle_ops.h"

using namespace vehicles;

namespace {

enum { kFlatScaleDp = 0x8E };

}  // namespace

// ---- $9D42: sprite position of a slot (returns with an 8-bit accumulator) ----
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult drawing_params(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x009D42, 0));
  // est. REP #$20 (3) LDA $0C50,X (5) STA $0C70,X (6) SEP #$20 (3) CPX #$00 (2) BNE (2) = 21
  ZV_CHARGE(21);
  op_rep(ctx, 0x20);
  lda_x(ctx, kScreenX);
  sta_x(ctx, kSpriteX);
  op_sep(ctx, 0x20);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, other_slot);
  // est. LDA $0F50 (4) BNE (2) = 6
  ZV_CHARGE(6);
  lda_abs(ctx, kDemoRaceNumber);
  OP_BRANCH(!ctx->flag_z, view_scale);
  // est. LDA $0C60 (4) SEC (2) SBC $0BC1 (4) STA $0C80 (4) RTS (6) = 20
  ZV_CHARGE(20);
  lda_abs(ctx, kScreenY);
  op_sec(ctx);
  op_sbc(ctx, abs8(ctx, kHeightWhole));
  sta_abs(ctx, kSpriteY);
  ZV_RTS(0x009D60);
view_scale:
  // est. LDA $0C60 (4) STA $0C80 (4) LDA $0BC1 (4) CLC (2) ADC #$40 (2) STA $8E (3) RTS (6) = 25
  ZV_BLOCK_WATCH(25);
  lda_abs(ctx, kScreenY);
  sta_abs(ctx, kSpriteY);
  lda_abs(ctx, kHeightWhole);
  op_clc(ctx);
  op_adc(ctx, 0x40);
  sta_dp(ctx, kFlatScaleDp);
  ZV_RTS(0x009D72);
other_slot:
  // est. LDA $0B00,X (4) AND #$10 (2) BNE (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_x(ctx, kSlotStatus);
  op_and(ctx, 0x10);
  OP_BRANCH(!ctx->flag_z, done);
  // [$9D7A] JSL $03907E (8) = 8
  ZV_CHARGE(8);
  ZV_JSL(0x009D7A, 0x03907E, bank_03_907E);
  // est. EOR #$FF (2) SEC (2) ADC $0C60,X (4) STA $0C80,X (5) = 13
  ZV_CHARGE(13);
  op_eor(ctx, 0xFF);
  op_sec(ctx);
  adc_x(ctx, kScreenY);
  sta_x(ctx, kSpriteY);
done:
  // est. RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x009D87);
}
ZevazeResult bank_00_9D42_M0X1(CpuContext *ctx) { return drawing_params(ctx, __func__); }
ZevazeResult bank_00_9D42_M1X1(CpuContext *ctx) { return drawing_params(ctx, __func__); }
