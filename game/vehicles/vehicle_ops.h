// Cells of the vehicle slot tables and the direct-page cells that the steps of one slot's
// update hand to each other, with the few addressing forms those steps use (each charging
// its run-time extras: direct page off a page boundary, indexed page crossing).
#pragma once
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace vehicles {

// vehicle_slot_tables: one word per slot, slot n at offset 2n.
enum {
  kControls = 0x0B10, kSpeed = 0x0B20, kSpeedHigh = 0x0B21, kVelXWhole = 0x0B30, kVelXFrac = 0x0B40,
  kVelYWhole = 0x0B50, kVelYFrac = 0x0B60, kPosX = 0x0B70, kPosXFrac = 0x0B80, kPosY = 0x0B90,
  kPosYFrac = 0x0BA0, kHeading = 0x0BD0, kHeadingHigh = 0x0BD1, kDirection = 0x0BE0,
  kDirectionHigh = 0x0BE1, kSteerStep = 0x0C10, kTurnRate = 0x0C20, kTurnRateHigh = 0x0C21,
  kDirectionHold = 0x0D20, kSpeedFraction = 0x0D60, kAccelOffset = 0x0D71,
  kContactPointX = 0x0CFA, kContactPointY = 0x0CFC,
};
// Direct-page cells of one slot's pass (the direct page is at $0000 in the race frame).
enum {
  kScratchDp = 0x00, kSpeedCeilingDp = 0x02, kHeadingStepDp = 0x04, kMoveDxDp = 0x06,
  kMoveDyDp = 0x0A, kMoveSpeedDp = 0x0E, kMoveDirectionDp = 0x10, kTargetDirectionDp = 0x12,
  kFrameByteDp = 0x14, kControlsCopyDp = 0x15, kDirectionStepDp = 0x17, kCoastDecelDp = 0x19,
  kOverspeedDecelDp = 0x1B, kHeadingGapDp = 0x1D, kContactUpdateSlotDp = 0x2D, kTurnDecayDp = 0x2E,
};

// Loads and stores at the accumulator's width.
using dp_ops::lda_dp;
using dp_ops::sta_dp;
using dp_ops::stz_dp;
inline void lda_abs(CpuContext *ctx, uint16_t a) { op_lda(ctx, rdm(ctx, ea_abs(ctx, a))); }
inline void sta_abs(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_abs(ctx, a), ctx->a); }
inline void lda_x(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->x);
  op_lda(ctx, rdm(ctx, ea_absx(ctx, a)));
}
inline void sta_x(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_absx(ctx, a), ctx->a); }
inline void stz_x(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_absx(ctx, a), 0); }
// Arithmetic with a direct-page or indexed operand.
using dp_ops::adc_dp;
using dp_ops::sbc_dp;
inline void adc_x(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->x);
  op_adc(ctx, rdm(ctx, ea_absx(ctx, a)));
}
inline void sbc_x(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->x);
  op_sbc(ctx, rdm(ctx, ea_absx(ctx, a)));
}
inline void cmp_x(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->x);
  op_cmp(ctx, rdm(ctx, ea_absx(ctx, a)));
}
using dp_ops::cmp_dp;

}  // namespace vehicles

// Cells and forms of the height, hit, wall-contact, lap, push, drawing and pair-contact steps.
namespace vehicles {

enum {
  kHeightRate = 0x0BB0, kHeight = 0x0BC0, kHeightWhole = 0x0BC1, kScreenX = kDrawnScreenX, kScreenY = kDrawnScreenRow,
  kSpriteX = 0x0C70, kSpriteY = 0x0C80, kFlashCounter = kSlotPaletteFlashCounter,
};
// ground_height (whole pixels of a grounded vehicle) and landing_floor (word at $29/$2A).
enum { kGroundHeightDp = 0x28, kLandingFloorDp = 0x29 };

// ORA / AND with an indexed operand.
inline void ora_x(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->x);
  op_ora(ctx, rdm(ctx, ea_absx(ctx, a)));
}
inline void and_x(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->x);
  op_and(ctx, rdm(ctx, ea_absx(ctx, a)));
}
// LDA abs,Y.
inline void lda_absy(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->y);
  op_lda(ctx, rdm(ctx, ea_absy(ctx, a)));
}
// TSB abs / TSB dp at the accumulator's width.
inline void tsb_abs_m(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_abs(ctx, a), op_tsb(ctx, rdm(ctx, ea_abs(ctx, a)))); }
inline void tsb_dp_m(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  dpmw(ctx, off, op_tsb(ctx, dpm(ctx, off)));
}
// DEC abs,X at the accumulator's width.
inline void dec_x(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_absx(ctx, a), op_dec(ctx, rdm(ctx, ea_absx(ctx, a)))); }

}  // namespace vehicles
