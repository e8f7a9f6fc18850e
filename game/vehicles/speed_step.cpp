// Speed step of a slot's update: one rule chosen by the control bits (drive, brake, release,
// coast), the ceiling and the decelerations of the frame, the new speed for the move and the
// heading change per frame; the drive rule's acceleration, which scales a speed-dependent
// factor by the move table at the heading gap (a loss where the table's sign says so); and
// the multiply tail that the acceleration shares.
//
// Cycle charges: per-block estimates from the instruction sequences worked out from the
// steps (inner block heads check the watchdog only; inner call sites are estimated).
// Return sites are taken as the last byte before the next routine.
// In ROM address order: $938D, $9470, $94F0.
#include "game/vehicles/vehicle_ops.h"

using namespace vehicles;

namespace {

enum {
  kBrakingTable = 0x02CA96, kAccelTable = 0x02CA37, kMoveMagnitudeY = kMoveMagnitudeTable + 0x30, kMoveSignY = kMoveSignTable + 0x30,
  kAccelDelayDp = 0xDA, kControlsHighDp = 0x16,
};

inline void lda_long_x(CpuContext *ctx, uint32_t a) { op_lda(ctx, rdm(ctx, ea_longx(ctx, a))); }

}  // namespace

// ---- $938D: speed step ----
ZevazeResult bank_00_938D_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00938D);
  // est. LDA $0CC0,X (4) AND #$E0 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotEffectFlags);
  op_and(ctx, 0xE0);
  OP_BRANCH(ctx->flag_z, rules);
  // est. REP #$20 (3) LDA $0B20,X (5) CMP $02 (4) BEQ (2) = 14
  ZV_CHARGE(14);
  op_rep(ctx, 0x20);
  lda_x(ctx, kSpeed);
  cmp_dp(ctx, kSpeedCeilingDp);
  OP_BRANCH(ctx->flag_z, store);
  // est. BCS (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, over_ceiling);
  // est. BRA (3) = 3
  ZV_CHARGE(3);
  goto store;
rules:
  // est. LDA $0B10,X (4) STA $16 (3) BMI (2) = 9
  ZV_BLOCK_WATCH(9);
  lda_x(ctx, kControls);
  sta_dp(ctx, kControlsHighDp);
  OP_BRANCH(ctx->flag_n, drive);
  // est. BIT #$40 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x40);
  OP_BRANCH(!ctx->flag_z, drive);
  // est. BIT #$20 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x20);
  OP_BRANCH(!ctx->flag_z, brake);
  // est. BIT #$10 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x10);
  OP_BRANCH(!ctx->flag_z, release);
  // Coast. est.
  // REP #$20 (3) LDA $0B20,X (5) CMP $02 (4) BEQ (2) = 14
  ZV_CHARGE(14);
  op_rep(ctx, 0x20);
  lda_x(ctx, kSpeed);
  cmp_dp(ctx, kSpeedCeilingDp);
  OP_BRANCH(ctx->flag_z, coast);
  // BCS (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, over_ceiling);
coast:
  // est. SEC (2) SBC $19 (4) BCS (2) = 8
  ZV_BLOCK_WATCH(8);
  op_sec(ctx);
  sbc_dp(ctx, kCoastDecelDp);
  OP_BRANCH(ctx->flag_c, store);
  // est. LDA #$0000 (3) BRA (3) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0);
  goto store;
drive:
  // est. REP #$20 (3) LDA $0B20,X (5) CMP $02 (4) BEQ (2) = 14
  ZV_BLOCK_WATCH(14);
  op_rep(ctx, 0x20);
  lda_x(ctx, kSpeed);
  cmp_dp(ctx, kSpeedCeilingDp);
  OP_BRANCH(ctx->flag_z, accelerate);
  // est. BCS (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, over_ceiling);
accelerate:
  // est. JSR $9470 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x0093CB, 0x009470, bank_00_9470);
  // est. SEP #$20 (3) CLC (2) ADC $0D60,X (4) STA $0D60,X (5) XBA (3) STA $00 (3) STY $01 (3)
  // est. REP #$20 (3) LDA $00 (4) ADC $0B20,X (5) BPL (2) = 37
  ZV_CHARGE(37);
  op_sep(ctx, 0x20);
  op_clc(ctx);
  adc_x(ctx, kSpeedFraction);
  sta_x(ctx, kSpeedFraction);
  op_xba(ctx);
  sta_dp(ctx, kScratchDp);
  zv_dp_cycle(ctx);
  dp8w(ctx, kScratchDp + 1, (uint8_t)ctx->y);
  op_rep(ctx, 0x20);
  lda_dp(ctx, kScratchDp);
  adc_x(ctx, kSpeed);
  OP_BRANCH(!ctx->flag_n, store);
  // est. LDA $0BD0,X (5) STA $0BE0,X (6) STZ $0D60,X (6) LDA #$0000 (3) BRA (3) = 23
  ZV_CHARGE(23);
  lda_x(ctx, kHeading);
  sta_x(ctx, kDirection);
  stz_x(ctx, kSpeedFraction);
  op_lda(ctx, 0);
  goto store;
brake:
  // est. REP #$20 (3) LDA $0B20,X (5) ASL (2) XBA (3) AND #$00FF (3) PHX (3) TAX (2) LDA $02CA96,X (6) AND #$00FF (3)
  // PLX (4) STA $00 (4) LDA $0B20,X (5) SEC (2) SBC $00 (4) BCS (2) = 51
  ZV_BLOCK_WATCH(51);
  op_rep(ctx, 0x20);
  lda_x(ctx, kSpeed);
  op_asl_a(ctx);
  op_xba(ctx);
  op_and(ctx, 0x00FF);
  op_phx(ctx);
  op_tax(ctx);
  lda_long_x(ctx, kBrakingTable);
  op_and(ctx, 0x00FF);
  op_plx(ctx);
  sta_dp(ctx, kScratchDp);
  lda_x(ctx, kSpeed);
  op_sec(ctx);
  sbc_dp(ctx, kScratchDp);
  OP_BRANCH(ctx->flag_c, store);
  // est. LDA #$0000 (3) BRA (3) = 6
  ZV_CHARGE(6);
  op_lda(ctx, 0);
  goto store;
release:
  // est. REP #$20 (3) LDA $0B20,X (5) SEC (2) SBC #$0020 (3) BCS (2) = 15
  ZV_BLOCK_WATCH(15);
  op_rep(ctx, 0x20);
  lda_x(ctx, kSpeed);
  op_sec(ctx);
  op_sbc(ctx, 0x0020);
  OP_BRANCH(ctx->flag_c, released);
  // est. LDA #$0000 (3) = 3
  ZV_CHARGE(3);
  op_lda(ctx, 0);
released:
  // est. CPX #$00 (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, store);
  // est. LDY $C3 (3) BEQ (2) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kRaceStatusDp));
  OP_BRANCH(ctx->flag_z, store);
  // est. STA $0B20 (5) STA $0E (4) STZ $04 (4) SEP #$20 (3) RTS (6) = 22
  ZV_CHARGE(22);
  sta_abs(ctx, kSpeed);
  sta_dp(ctx, kMoveSpeedDp);
  stz_dp(ctx, kHeadingStepDp);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00946F);
over_ceiling:
  // est. LDA $0B20,X (5) SEC (2) SBC $1B (4) BCS (2) = 13
  ZV_BLOCK_WATCH(13);
  lda_x(ctx, kSpeed);
  op_sec(ctx);
  sbc_dp(ctx, kOverspeedDecelDp);
  OP_BRANCH(ctx->flag_c, store);
  // est. LDA #$0000 (3) = 3
  ZV_CHARGE(3);
  op_lda(ctx, 0);
store:
  // est. STA $0B20,X (6) STA $0E (4) CMP #$0000 (3) BEQ (2) = 15
  ZV_BLOCK_WATCH(15);
  sta_x(ctx, kSpeed);
  sta_dp(ctx, kMoveSpeedDp);
  op_cmp(ctx, 0x0000);
  OP_BRANCH(ctx->flag_z, standing);
  // est. CPX #$00 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, full_step);
  // est. LDA $0D51 (5) AND #$00C0 (3) BNE (2) = 10
  ZV_CHARGE(10);
  lda_abs(ctx, kSlotStateFlags);
  op_and(ctx, 0x00C0);
  OP_BRANCH(!ctx->flag_z, full_step);
  // est. LDA $0D50 (5) AND #$0080 (3) BEQ (2) = 10
  ZV_CHARGE(10);
  lda_abs(ctx, kSlotGroundFlags);
  op_and(ctx, 0x0080);
  OP_BRANCH(ctx->flag_z, full_step);
  // est. LDA $0C10,X (5) LSR (2) BRA (3) = 10
  ZV_CHARGE(10);
  lda_x(ctx, kSteerStep);
  op_lsr_a(ctx);
  goto set_step;
full_step:
  // est. LDA $0C10,X (5) = 5
  ZV_BLOCK_WATCH(5);
  lda_x(ctx, kSteerStep);
set_step:
  // est. STA $04 (4) SEP #$20 (3) RTS (6) = 13
  ZV_BLOCK_WATCH(13);
  sta_dp(ctx, kHeadingStepDp);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00946F);
standing:
  // est. STZ $04 (4) SEP #$20 (3) RTS (6) = 13
  ZV_BLOCK_WATCH(13);
  stz_dp(ctx, kHeadingStepDp);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00946F);
}

// ---- $9470: acceleration of the drive rule (change in Y:A, 1/256 of the speed's unit) ----
ZevazeResult bank_00_9470_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x009470);
  // est. CPX #$00 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, control_gain);
  // est. LDA $0D51 (5) AND #$0080 (3) BEQ (2) = 10
  ZV_CHARGE(10);
  lda_abs(ctx, kSlotStateFlags);
  op_and(ctx, 0x0080);
  OP_BRANCH(ctx->flag_z, control_gain);
  // est. SEP #$20 (3) LDA $DA (3) CMP #$04 (2) BCS (2) = 10
  ZV_CHARGE(10);
  op_sep(ctx, 0x20);
  lda_dp(ctx, kAccelDelayDp);
  op_cmp(ctx, 0x04);
  OP_BRANCH(ctx->flag_c, delay_standing);
  // est. INC $DA (5) REP #$20 (3) LDA #$0000 (3) TAY (2) RTS (6) = 19
  ZV_CHARGE(19);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kAccelDelayDp);
  op_rep(ctx, 0x20);
  op_lda(ctx, 0);
  op_tay(ctx);
  ZV_RTS(0x0094EF);
delay_standing:
  // est. CMP #$14 (2) BCS (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cmp(ctx, 0x14);
  OP_BRANCH(ctx->flag_c, delay_over);
  // est. INC $DA (5) LDA $0D71,X (4) BRA (3) = 12
  ZV_CHARGE(12);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kAccelDelayDp);
  lda_x(ctx, kAccelOffset);
  goto table_factor;
delay_over:
  // est. REP #$20 (3) = 3
  ZV_BLOCK_WATCH(3);
  op_rep(ctx, 0x20);
control_gain:
  // est. LDA $15 (4) AND #$4000 (3) BEQ (2) = 9
  ZV_BLOCK_WATCH(9);
  lda_dp(ctx, kControlsCopyDp);
  op_and(ctx, 0x4000);
  OP_BRANCH(ctx->flag_z, player_rules);
fixed_gain:
  // est. LDY #$01 (2) LDA #$0000 (3) RTS (6) = 11
  ZV_BLOCK_WATCH(11);
  op_ldy(ctx, 0x01);
  op_lda(ctx, 0);
  ZV_RTS(0x0094EF);
player_rules:
  // est. CPX #$00 (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, computed);
  // est. LDA $0D51 (5) AND #$0008 (3) BNE (2) = 10
  ZV_CHARGE(10);
  lda_abs(ctx, kSlotStateFlags);
  op_and(ctx, 0x0008);
  OP_BRANCH(!ctx->flag_z, fixed_gain);
  // est. LDA $0B10 (5) AND #$0003 (3) BEQ (2) = 10
  ZV_CHARGE(10);
  lda_abs(ctx, kControls);
  op_and(ctx, 0x0003);
  OP_BRANCH(ctx->flag_z, computed);
  // est. LDA $0B20 (5) CMP #$0600 (3) BCC (2) = 10
  ZV_CHARGE(10);
  lda_abs(ctx, kSpeed);
  op_cmp(ctx, 0x0600);
  OP_BRANCH(!ctx->flag_c, computed);
  // est. LDA $1D (4) AND #$00FF (3) CMP #$0005 (3) BCC (2) = 12
  ZV_CHARGE(12);
  lda_dp(ctx, kHeadingGapDp);
  op_and(ctx, 0x00FF);
  op_cmp(ctx, 0x0005);
  OP_BRANCH(!ctx->flag_c, computed);
  // est. LDY #$FF (2) LDA #$FF00 (3) RTS (6) = 11
  ZV_CHARGE(11);
  op_ldy(ctx, 0xFF);
  op_lda(ctx, 0xFF00);
  ZV_RTS(0x0094EF);
computed:
  // est. LDA $0B20,X (5) ASL (2) XBA (3) SEP #$20 (3) ADC $0D71,X (4) = 17
  ZV_BLOCK_WATCH(17);
  lda_x(ctx, kSpeed);
  op_asl_a(ctx);
  op_xba(ctx);
  op_sep(ctx, 0x20);
  adc_x(ctx, kAccelOffset);
table_factor:
  // est. TXY (2) TAX (2) LDA $02CA37,X (5) STA $4202 (4) LDX $1D (3) LDA $08ED20,X (5)
  // est. BEQ (2) = 23
  ZV_BLOCK_WATCH(23);
  op_txy(ctx);
  op_tax(ctx);
  lda_long_x(ctx, kAccelTable);
  abs8w(ctx, 0x4202, (uint8_t)ctx->a);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kHeadingGapDp));
  lda_long_x(ctx, kMoveSignY);
  if (ctx->flag_z) {
    zv_cycle(ctx);
    ZV_JMP(0x0094E0, 0x0094F0, bank_00_94F0);
  }
  // est. LDA #$10 (2) STA $4202 (4) JSR $94F0 (6) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0x10);
  abs8w(ctx, 0x4202, (uint8_t)ctx->a);
  ZV_JSR_WATCH(0x0094E7, 0x0094F0, bank_00_94F0);
  // Widths M0X1: $94F0 returns with a 16-bit accumulator.
  // est. EOR #$FFFF (3) INC A (2) DEY (2) RTS (6) = 13
  ZV_CHARGE(13);
  op_eor(ctx, 0xFFFF);
  op_inc_a(ctx);
  op_dey(ctx);
  ZV_RTS(0x0094EF);
}

// ---- $94F0: multiply tail: (WRMPYA x move magnitude at X) >> 1, Y = 0, X = the slot ----
ZevazeResult bank_00_94F0_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0094F0);
  // est. [$94F0] LDA $08EC30,X (5) STA $4203 (4) TYX (2) NOP (2) NOP (2) REP #$20 (3) LDA $4216 (5)
  // LSR (2) LDY #$00 (2) RTS (6) = 33
  ZV_CHARGE(33);
  lda_long_x(ctx, kMoveMagnitudeY);
  abs8w(ctx, 0x4203, (uint8_t)ctx->a);
  op_tyx(ctx);
  op_rep(ctx, 0x20);
  lda_abs(ctx, 0x4216);
  op_lsr_a(ctx);
  op_ldy(ctx, 0x00);
  ZV_RTS(0x009502);
}
