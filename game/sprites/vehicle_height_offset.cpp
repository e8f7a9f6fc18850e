// A vehicle's height offset by screen row: twice the slot's byte $0BC1,X scaled on the
// hardware multiplier by the factor of its screen row (ROM $08:EDE0, indexed by $FF - Y);
// values $80 and up are returned as they are. A long-call routine.
//
// The instruction sequence is worked out from the routine's steps: the block heads past the
// entry check the watchdog only and the charges are estimates in line with that sequence;
// the return site lies within $03:907E-$9099.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/sprite_pass_ops.h"

using namespace sprite_ops;

namespace {

enum { kSlotScreenY = 0x0C60, kSlotHeightByte = 0x0BC1 };
enum : uint32_t { kRowFactor = 0x08EDE0 };
enum { kMultiplicand = 0x4202, kMultiplier = 0x4203, kProductHigh = 0x4217 };

}  // namespace

// ---- $03:907E: height offset of a slot ----
// X = 2 x slot. A = the offset with N and Z from it; X and Y = the slot index at exit.
ZevazeResult bank_03_907E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x03907E);
  // LDA #$FF (2) SEC (2) SBC $0C60,X (4) TXY (2) TAX (2) LDA $08EDE0,X (5) STA $4202 (4)
  // TYX (2) LDA $0BC1,X (4) BMI (2) = 29
  ZV_CHARGE(29);
  op_lda(ctx, 0xFF);
  op_sec(ctx);
  op_sbc(ctx, m_x(ctx, kSlotScreenY));
  op_txy(ctx);
  op_tax(ctx);
  lda_long_idx(ctx, kRowFactor, ctx->x);
  sta(ctx, kMultiplicand);
  op_tyx(ctx);
  lda_x(ctx, kSlotHeightByte);
  OP_BRANCH(ctx->flag_n, Lreturn);
  // ASL (2) STA $4203 (4) LDA $4217 (4) = 10
  ZV_CHARGE(10);
  op_asl_a(ctx);
  sta(ctx, kMultiplier);
  lda(ctx, kProductHigh);
Lreturn:
  // est. RTL (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTL(0x039099);
}
