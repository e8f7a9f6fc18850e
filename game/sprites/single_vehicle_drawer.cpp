// The single-vehicle drawer: one vehicle picture in slot 5's OAM block at a screen position of
// the caller's, outside the race's vehicle sprite pass. Slot 5 becomes the only entry of the
// object order list; the caller's kind and signed step pick the graphic number, the graphics
// request routine picks slot 5's piece list and queues its tiles, and the block writer draws
// it.
//
// D = 0 and DB = $00 by the callers' contract. The instruction sequence is worked out from the
// routine's steps: block heads past the entry check the watchdog only and the charges are
// estimates in line with that sequence; call and return sites lie in code order within
// $ECC5-$ED35.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/sprite_pass_ops.h"

using namespace sprite_ops;

namespace {

enum {
  kMagnitudeDp = 0x00, kPieceListDp = 0x18, kDrawXDp = 0x1A, kDrawYDp = 0x1C, kTileOrDp = 0x1E,
  kMirrorDp = 0x24, kGraphicDp = 0x26, kRequestedSlotDp = 0x28,
};
enum {
  kSlot5Status = 0x0B0A, kSlot5Kind = 0x0C3B, kSlot5Machine = 0x113B, kPlayerSpriteHigh = 0x0C41,
  kSlot5PieceList = 0x0CBA,
};
enum : uint32_t { kKindFirstIndex = 0x00F260, kGraphicNumber = 0x02FD56 };
enum { kSlot5 = 0x0A };

}  // namespace

// ---- $ECC5: one vehicle sprite at a screen position ----
// X = drawing X, Y = drawing Y, the 16-bit A = kind (high byte) and signed step (low byte).
// P as at entry on exit; A, X and Y as the block writer leaves them.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult single_vehicle(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00ECC5, 0));
  // PHP (3) REP #$20 (3) SEP #$10 (3) STX $1A (3) STY $1C (3) STY $0DA1 (4) STZ $1D (4)
  // LDX #$0A (2) STX $0DA0 (4) LDX #$02 (2) STX $4A (3) SEP #$20 (3) STZ $1B (3) STZ $24 (3)
  // BIT #$80 (2) BEQ (2) = 47
  ZV_CHARGE(47);
  op_php(ctx);
  op_rep(ctx, 0x20);
  op_sep(ctx, 0x10);
  zv_dp_cycle(ctx);
  dp8w(ctx, kDrawXDp, (uint8_t)ctx->x);
  zv_dp_cycle(ctx);
  dp8w(ctx, kDrawYDp, (uint8_t)ctx->y);
  abs8w(ctx, kObjectOrderList + 1, (uint8_t)ctx->y);
  stz_dp(ctx, kDrawYDp + 1);  // 16-bit: DP $1D-$1E
  op_ldx(ctx, kSlot5);
  abs8w(ctx, kObjectOrderList, (uint8_t)ctx->x);
  op_ldx(ctx, 0x02);
  zv_dp_cycle(ctx);
  dp8w(ctx, kObjectOrderLengthDp, (uint8_t)ctx->x);
  op_sep(ctx, 0x20);
  stz_dp(ctx, kDrawXDp + 1);
  stz_dp(ctx, kMirrorDp);
  op_bit_imm(ctx, 0x80);
  if (!ctx->flag_z) {
    // DEC $24 (5) EOR #$FF (2) INC (2) = 9
    ZV_CHARGE(9);
    zv_dp_cycle(ctx);
    op_dec_dp(ctx, kMirrorDp);
    op_eor(ctx, 0xFF);
    op_inc_a(ctx);
  } else {
    zv_cycle(ctx);
  }
  // STA $00 (3) XBA (3) STA $0C3B (4) TAX (2) LDA $F260,X (4) CLC (2) ADC $00 (3) TAX (2)
  // LDA $02FD56,X (5) STA $26 (3) LDA #$A8 (2) STA $0B0A (4) LDA $52 (3) STA $113B (4)
  // ASL (2) ORA #$08 (2) STA $1F (3) LDA $58 (3) BEQ (2) = 56
  ZV_BLOCK_WATCH(56);
  sta_dp(ctx, kMagnitudeDp);
  op_xba(ctx);
  sta(ctx, kSlot5Kind);
  op_tax(ctx);
  lda_x(ctx, (uint16_t)kKindFirstIndex);
  op_clc(ctx);
  op_adc(ctx, m_dp(ctx, kMagnitudeDp));
  op_tax(ctx);
  lda_long_idx(ctx, kGraphicNumber, ctx->x);
  sta_dp(ctx, kGraphicDp);
  op_lda(ctx, 0xA8);
  sta(ctx, kSlot5Status);
  lda_dp(ctx, kVehicleChoiceDp);
  sta(ctx, kSlot5Machine);
  op_asl_a(ctx);
  op_ora(ctx, 0x08);
  sta_dp(ctx, kTileOrDp + 1);
  lda_dp(ctx, kRaceTypeDp);
  OP_BRANCH(ctx->flag_z, Lattribute_done);
  // LDA $54 (3) AND #$01 (2) BNE (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kGameModeDp);
  op_and(ctx, 0x01);
  OP_BRANCH(!ctx->flag_z, Lattribute_done);
  // LDA $0C41 (4) STA $1F (3) = 7
  ZV_CHARGE(7);
  lda(ctx, kPlayerSpriteHigh);
  sta_dp(ctx, kTileOrDp + 1);
Lattribute_done:
  // LDA #$80 (2) STA $1E (3) LDX #$0A (2) STX $28 (3) JSR $F28B (6) = 16
  ZV_BLOCK_WATCH(16);
  op_lda(ctx, 0x80);
  sta_dp(ctx, kTileOrDp);
  op_ldx(ctx, kSlot5);
  zv_dp_cycle(ctx);
  dp8w(ctx, kRequestedSlotDp, (uint8_t)ctx->x);
  ZV_JSR_WATCH(0x00ED26, 0x00F28B, bank_00_F28B);
  // Widths M0X1: $F28B returns with a 16-bit accumulator.
  // est. REP #$20 (3) LDA $0CBA (5) STA $18 (4) JSR $F468 (6) = 18
  ZV_CHARGE(18);
  op_rep(ctx, 0x20);
  lda(ctx, kSlot5PieceList);
  sta_dp(ctx, kPieceListDp);
  ZV_JSR_WATCH(0x00ED31, 0x00F468, bank_00_F468);
  // PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00ED35);
}
ZevazeResult bank_00_ECC5_M0X1(CpuContext *ctx) { return single_vehicle(ctx, __func__); }
ZevazeResult bank_00_ECC5_M1X1(CpuContext *ctx) { return single_vehicle(ctx, __func__); }
