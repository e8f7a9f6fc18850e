// Wall contacts of a slot's update: the sinking of a slot in the sinking state, the throw-back
// of a grounded vehicle that stands on a wall object's tile (rebound speed, hop, turn kick by
// travel-direction quadrant and object quarter, 20-step deflection, hold and flash, the contact
// point for the contact tile update and, for the player, a damage event), and the same rebound
// for the player after a contact with another vehicle. The last two share one tail.
//
// Cycle charges: per-block estimates from the instruction sequences worked out from the
// steps (inner block heads check the watchdog only; inner call sites are estimated). The tail
// heads $9E2B and $9E46 are known addresses. Return sites are taken as the last byte before
// the next code.
// In ROM address order: $9D88, $9D9E (tail $9E2B/$9E46), $9E73.
#include "game/vehicles/vehicle_ops.h"

using namespace vehicles;

namespace {

enum { kKickTable = 0x9E63, kPlayerSequenceDp = 0xE0, kSoundPort2Dp = 0x48 };

// The direction change of the kick tail, with the kick k in the accumulator (slot in X).
// Entry widths M1X1.
ZevazeResult kick_tail(CpuContext *ctx, ZvFrame &zv_frame) {
  OP_BRANCH(!ctx->flag_n, kick_not_negative);
  // [$9E2B] est. LDA $0D51,X (4) AND #$40 (2) BEQ (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_x(ctx, kSlotStateFlags);
  op_and(ctx, 0x40);
  OP_BRANCH(ctx->flag_z, fall);
  // est. DEC $0C21,X (7) = 7
  ZV_CHARGE(7);
  dec_x(ctx, kTurnRateHigh);
fall:
  // est. LDA $0BE1,X (4) SEC (2) SBC #$14 (2) BCS (2) = 10
  ZV_BLOCK_WATCH(10);
  lda_x(ctx, kDirectionHigh);
  op_sec(ctx);
  op_sbc(ctx, 20);
  if (!ctx->flag_c) {
    // est. ADC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_adc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $0BE1,X (5) LDA #$43 (2) STA $E0 (3) RTS (6) = 16
  ZV_CHARGE(16);
  sta_x(ctx, kDirectionHigh);
  op_lda(ctx, 0x43);
  sta_dp(ctx, kPlayerSequenceDp);
  ZV_RTS(0x009E45);
kick_not_negative:
  // [$9E46] est. LDA $0D51,X (4) AND #$40 (2) BEQ (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_x(ctx, kSlotStateFlags);
  op_and(ctx, 0x40);
  OP_BRANCH(ctx->flag_z, fall);
  // est. DEC $0C21,X (7) = 7
  ZV_CHARGE(7);
  dec_x(ctx, kTurnRateHigh);
  // est. LDA $0BE1,X (4) CLC (2) ADC #$14 (2) CMP #$C0 (2) BCC (2) = 12
  ZV_CHARGE(12);
  lda_x(ctx, kDirectionHigh);
  op_clc(ctx);
  op_adc(ctx, 20);
  op_cmp(ctx, 0xC0);
  if (ctx->flag_c) {
    // est. SBC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_sbc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $0BE1,X (5) LDA #$47 (2) STA $E0 (3) RTS (6) = 16
  ZV_CHARGE(16);
  sta_x(ctx, kDirectionHigh);
  op_lda(ctx, 0x47);
  sta_dp(ctx, kPlayerSequenceDp);
  ZV_RTS(0x009E62);
}

}  // namespace

// ---- $9D88: sinking step ----
ZevazeResult bank_00_9D88_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009D88);
  // est. LDA $0C80,X (4) CMP #$F0 (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSpriteY);
  op_cmp(ctx, 0xF0);
  OP_BRANCH(ctx->flag_c, sunk);
  // est. CLC (2) ADC #$10 (2) STA $0C80,X (5) RTS (6) = 15
  ZV_CHARGE(15);
  op_clc(ctx);
  op_adc(ctx, 0x10);
  sta_x(ctx, kSpriteY);
  ZV_RTS(0x009D93);
sunk:
  // est. LDA $0D51,X (4) AND #$7F (2) STA $0D51,X (5) RTS (6) = 17
  ZV_BLOCK_WATCH(17);
  lda_x(ctx, kSlotStateFlags);
  op_and(ctx, 0x7F);
  sta_x(ctx, kSlotStateFlags);
  ZV_RTS(0x009D9D);
}

// ---- $9D9E: wall-object contact step ----
ZevazeResult bank_00_9D9E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009D9E);
  // est. LDA $0B00,X (4) AND #$BE (2) CMP #$88 (2) BNE (2) = 10
  ZV_CHARGE(10);
  lda_x(ctx, kSlotStatus);
  op_and(ctx, 0xBE);
  op_cmp(ctx, 0x88);
  OP_BRANCH(!ctx->flag_z, no_contact);
  // est. LDA $0D50,X (4) AND #$20 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotGroundFlags);
  op_and(ctx, 0x20);
  OP_BRANCH(ctx->flag_z, no_contact);
  // est. LDA $0D51,X (4) BMI (2) = 6
  ZV_CHARGE(6);
  lda_x(ctx, kSlotStateFlags);
  OP_BRANCH(ctx->flag_n, no_contact);
  // est. LDA $0C60,X (4) CMP #$40 (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kScreenY);
  op_cmp(ctx, 0x40);
  OP_BRANCH(ctx->flag_c, contact);
no_contact:
  // est. RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x009DBF);
contact:
  // est. LDA #$20 (2) STA $0D20,X (5) LDA #$85 (2) STA $0D90,X (5) STX $2D (3) REP #$20 (3)
  // LDA $0B70,X (5) STA $0CFA (5) LDA $0B90,X (5) STA $0CFC (5) SEP #$20 (3) CPX #$00 (2)
  // BNE (2) = 47
  ZV_BLOCK_WATCH(47);
  op_lda(ctx, 0x20);
  sta_x(ctx, kDirectionHold);
  op_lda(ctx, 0x85);
  sta_x(ctx, kFlashCounter);
  zv_dp_cycle(ctx);
  dp8w(ctx, kContactUpdateSlotDp, (uint8_t)ctx->x);
  op_rep(ctx, 0x20);
  lda_x(ctx, kPosX);
  sta_abs(ctx, kContactPointX);
  lda_x(ctx, kPosY);
  sta_abs(ctx, kContactPointY);
  op_sep(ctx, 0x20);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, throw_up);
  // est. JSR $882F (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009DDC, 0x00882F, bank_00_882F);
  // est. JSR $AA97 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009DDF, 0x00AA97, bank_00_AA97);
  // est. LDX #$00 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x00);
throw_up:
  // est. LDA $0D51,X (4) ORA #$81 (2) STA $0D51,X (5) STZ $0BB0,X (5) LDA #$01 (2)
  // STA $0BB1,X (5) LDA $0BE1,X (4) SEC (2) SBC #$18 (2) BCS (2) = 33
  ZV_BLOCK_WATCH(33);
  lda_x(ctx, kSlotStateFlags);
  op_ora(ctx, 0x81);
  sta_x(ctx, kSlotStateFlags);
  stz_x(ctx, kHeightRate);
  op_lda(ctx, 0x01);
  sta_x(ctx, kHeightRate + 1);
  lda_x(ctx, kDirectionHigh);
  op_sec(ctx);
  op_sbc(ctx, 24);
  if (!ctx->flag_c) {
    // est. ADC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_adc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $4204 (4) STZ $4205 (4) LDA #$0C (2) STA $4206 (4) NOP x4 (8) LDA $4214 (4)
  // AND #$FC (2) TAY (2) = 30
  ZV_CHARGE(30);
  abs8w(ctx, 0x4204, (uint8_t)ctx->a);
  abs8w(ctx, 0x4205, 0x00);
  op_lda(ctx, 0x0C);
  abs8w(ctx, 0x4206, 0x0C);
  lda_abs(ctx, 0x4214);
  op_and(ctx, 0xFC);
  op_tay(ctx);
  // est. LDA #$08 (2) STA $0B21,X (5) STZ $0B20,X (5) STZ $0C20,X (5) LDA $0CD0,X (4)
  // SEC (2) SBC #$C8 (2) STA $00 (3) TYA (2) ORA $00 (3) TAY (2) LDA $9E63,Y (4)
  // STA $0C21,X (5) = 44
  ZV_CHARGE(44);
  op_lda(ctx, 0x08);
  sta_x(ctx, kSpeedHigh);
  stz_x(ctx, kSpeed);
  stz_x(ctx, kTurnRate);
  lda_x(ctx, kSlotMapTile);
  op_sec(ctx);
  op_sbc(ctx, 0xC8);
  sta_dp(ctx, kScratchDp);
  op_tya(ctx);
  zv_dp_cycle(ctx);
  op_ora(ctx, dp8(ctx, kScratchDp));
  op_tay(ctx);
  lda_absy(ctx, kKickTable);
  sta_x(ctx, kTurnRateHigh);
  return kick_tail(ctx, zv_frame);
}

// ---- $9E73: the player's rebound after a contact with another vehicle (A = side byte) ----
ZevazeResult bank_00_9E73_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009E73);
  // est. PHA (3) LDA #$20 (2) STA $0D20 (4) LDA #$85 (2) STA $0D90 (4) LDA #$08 (2)
  // est. TSB $48 (5) = 22
  ZV_CHARGE(22);
  op_pha(ctx);
  op_lda(ctx, 0x20);
  sta_abs(ctx, kDirectionHold);
  op_lda(ctx, 0x85);
  sta_abs(ctx, kFlashCounter);
  op_lda(ctx, 0x08);
  tsb_dp_m(ctx, kSoundPort2Dp);
  // est. JSR $882F (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009E82, 0x00882F, bank_00_882F);
  // est. JSR $AA97 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009E85, 0x00AA97, bank_00_AA97);
  // est. LDA $0D51 (4) ORA #$81 (2) STA $0D51 (4) LDX #$00 (2) STZ $0BB0 (4) LDA #$01 (2)
  // STA $0BB1 (4) PLA (4) AND #$02 (2) BEQ (2) = 30
  ZV_CHARGE(30);
  lda_abs(ctx, kSlotStateFlags);
  op_ora(ctx, 0x81);
  sta_abs(ctx, kSlotStateFlags);
  op_ldx(ctx, 0x00);
  abs8w(ctx, kHeightRate, 0x00);
  op_lda(ctx, 0x01);
  sta_abs(ctx, kHeightRate + 1);
  op_pla(ctx);
  op_and(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, kick_down);
  // est. LDA #$02 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x02);
  goto kick;
kick_down:
  // est. LDA #$82 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_lda(ctx, 0x82);
kick:
  // est. STZ $0C20 (4) STA $0C21 (4) = 8 (the store leaves N of the kick for the tail)
  ZV_BLOCK_WATCH(8);
  abs8w(ctx, kTurnRate, 0x00);
  sta_abs(ctx, kTurnRateHigh);
  op_nz8(ctx, (uint8_t)ctx->a);
  return kick_tail(ctx, zv_frame);
}
