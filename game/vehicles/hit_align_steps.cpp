// Aligning and hit steps of a slot's update: the forced acceleration of a vehicle that points
// along the aligning ground's direction (pending until $0E00, then held off until it slows
// below $0900), and the hits: for a computer-driven vehicle a flash, a short direction hold and
// a speed cap; for the player the damage events (spaced by the damage cooldown), the energy
// meter, the direction hold, the per-vehicle speed cap and the hit effects.
//
// Cycle charges: per-block estimates from the instruction sequences worked out from the
// steps (inner block heads check the watchdog only; inner call sites are estimated).
// Return sites are taken as the last byte before the next routine.
// In ROM address order: $981C, $98A4.
#include "game/vehicles/vehicle_ops.h"

using namespace vehicles;

namespace {

enum {
  kAlignAngleDp = 0xC5, kFadeDp = 0xE8, kEffectSpritesDp = 0xE9, kDimDp = 0xF5, kPlayerSequenceDp = 0xE0,
  kHitSound = 0x0AD2, kForcedSound = 0x0AD3, kPlayerHoldTable = 0xFAED, kPlayerSpeedCapTable = 0xFACD,
};

}  // namespace

// ---- $981C: aligning step (forced acceleration) ----
ZevazeResult bank_00_981C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00981C);
  // est. LDA $0D51,X (4) AND #$10 (2) BNE (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotStateFlags);
  op_and(ctx, 0x10);
  OP_BRANCH(!ctx->flag_z, pending);
  // est. LDA $0D50,X (4) AND #$10 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kSlotGroundFlags);
  op_and(ctx, 0x10);
  OP_BRANCH(ctx->flag_z, hold);
  // est. LDA $0BD1,X (4) SEC (2) SBC $C5 (3) BCS (2) = 11
  ZV_CHARGE(11);
  lda_x(ctx, kHeadingHigh);
  op_sec(ctx);
  sbc_dp(ctx, kAlignAngleDp);
  OP_BRANCH(ctx->flag_c, lead);
  // est. ADC #$C0 (2) = 2
  ZV_CHARGE(2);
  op_adc(ctx, 0xC0);
lead:
  // est. CMP #$18 (2) BCC (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cmp(ctx, 0x18);
  OP_BRANCH(!ctx->flag_c, align);
  // est. CMP #$A9 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0xA9);
  OP_BRANCH(!ctx->flag_c, hold);
align:
  // est. LDA $C5 (3) STA $0BE1,X (5) STZ $0BE0,X (5) LDA $0D51,X (4) ORA #$30 (2)
  // est. STA $0D51,X (5) = 24
  ZV_BLOCK_WATCH(24);
  lda_dp(ctx, kAlignAngleDp);
  sta_x(ctx, kDirectionHigh);
  stz_x(ctx, kDirection);
  lda_x(ctx, kSlotStateFlags);
  op_ora(ctx, 0x30);
  sta_x(ctx, kSlotStateFlags);
pending:
  // est. CPX #$00 (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, pending_speed);
  // est. LDA #$80 (2) TSB $0AD3 (6) = 8
  ZV_CHARGE(8);
  op_lda(ctx, 0x80);
  tsb_abs_m(ctx, kForcedSound);
pending_speed:
  // est. LDA $0B21,X (4) CMP #$0D (2) BCC (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_x(ctx, kSpeedHigh);
  op_cmp(ctx, 0x0D);
  OP_BRANCH(!ctx->flag_c, force_on);
  // est. LDA $0D51,X (4) AND #$EF (2) STA $0D51,X (5) LDA #$0E (2) STA $0B21,X (5)
  // STZ $0B20,X (5) STZ $0D60,X (5) = 28
  ZV_CHARGE(28);
  lda_x(ctx, kSlotStateFlags);
  op_and(ctx, 0xEF);
  sta_x(ctx, kSlotStateFlags);
  op_lda(ctx, 0x0E);
  sta_x(ctx, kSpeedHigh);
  stz_x(ctx, kSpeed);
  stz_x(ctx, kSpeedFraction);
force_off:
  // est. LDA $0B10,X (4) AND #$3F (2) STA $0B10,X (5) RTS (6) = 17
  ZV_BLOCK_WATCH(17);
  lda_x(ctx, kControls);
  op_and(ctx, 0x3F);
  sta_x(ctx, kControls);
  ZV_RTS(0x009870);
force_on:
  // est. LDA $0B10,X (4) ORA #$C0 (2) AND #$CF (2) STA $0B10,X (5) RTS (6) = 19
  ZV_BLOCK_WATCH(19);
  lda_x(ctx, kControls);
  op_ora(ctx, 0xC0);
  op_and(ctx, 0xCF);
  sta_x(ctx, kControls);
  ZV_RTS(0x00987C);
hold:
  // est. LDA $0D51,X (4) AND #$20 (2) BEQ (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_x(ctx, kSlotStateFlags);
  op_and(ctx, 0x20);
  OP_BRANCH(ctx->flag_z, done);
  // est. CPX #$00 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpx(ctx, 0);
  OP_BRANCH(!ctx->flag_z, hold_speed);
  // est. LDA #$80 (2) TSB $0AD3 (6) = 8
  ZV_CHARGE(8);
  op_lda(ctx, 0x80);
  tsb_abs_m(ctx, kForcedSound);
hold_speed:
  // est. LDA $0B21,X (4) CMP #$09 (2) BCS (2) = 8
  ZV_BLOCK_WATCH(8);
  lda_x(ctx, kSpeedHigh);
  op_cmp(ctx, 0x09);
  OP_BRANCH(ctx->flag_c, force_off);
  // est. LDA $0D51,X (4) AND #$DF (2) STA $0D51,X (5) = 11
  ZV_CHARGE(11);
  lda_x(ctx, kSlotStateFlags);
  op_and(ctx, 0xDF);
  sta_x(ctx, kSlotStateFlags);
done:
  // est. RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x0098A3);
}

// ---- $98A4: hit step ----
ZevazeResult bank_00_98A4_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0098A4);
  // est. LDA $0D51,X (4) BMI (2) = 6
  ZV_CHARGE(6);
  lda_x(ctx, kSlotStateFlags);
  OP_BRANCH(ctx->flag_n, in_air);
  // est. LDA $0D50,X (4) AND #$0C (2) ORA $0CC0,X (4) BRA (3) = 13
  ZV_CHARGE(13);
  lda_x(ctx, kSlotGroundFlags);
  op_and(ctx, 0x0C);
  ora_x(ctx, kSlotEffectFlags);
  goto hit_bits;
in_air:
  // est. LDA $0CC0,X (4) = 4
  ZV_BLOCK_WATCH(4);
  lda_x(ctx, kSlotEffectFlags);
hit_bits:
  // est. STA $00 (3) CPX #$00 (2) BEQ (2) = 7
  ZV_BLOCK_WATCH(7);
  sta_dp(ctx, kScratchDp);
  op_cpx(ctx, 0);
  OP_BRANCH(ctx->flag_z, player);
  // est. AND #$FC (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_and(ctx, 0xFC);
  OP_BRANCH(ctx->flag_z, done);
  // est. LDA $0D90,X (4) CMP #$05 (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kFlashCounter);
  op_cmp(ctx, 0x05);
  OP_BRANCH(ctx->flag_c, computer_hold);
  // est. LDA #$09 (2) STA $0D90,X (5) = 7
  ZV_CHARGE(7);
  op_lda(ctx, 0x09);
  sta_x(ctx, kFlashCounter);
computer_hold:
  // est. LDA $00 (3) AND #$1C (2) BNE (2) = 7
  ZV_BLOCK_WATCH(7);
  lda_dp(ctx, kScratchDp);
  op_and(ctx, 0x1C);
  OP_BRANCH(!ctx->flag_z, computer_cap);
  // est. LDA #$04 (2) STA $0D20,X (5) STZ $0D21,X (5) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0x04);
  sta_x(ctx, kDirectionHold);
  stz_x(ctx, kDirectionHold + 1);
computer_cap:
  // est. REP #$20 (3) LDA $0B20,X (5) CMP #$0500 (3) BCC (2) = 13
  ZV_BLOCK_WATCH(13);
  op_rep(ctx, 0x20);
  lda_x(ctx, kSpeed);
  op_cmp(ctx, 0x0500);
  if (ctx->flag_c) {
    // est. SEC (2) SBC #$0010 (3) STA $0B20,X (6) = 11
    ZV_CHARGE(11);

    op_sec(ctx);
    op_sbc(ctx, 0x0010);
    sta_x(ctx, kSpeed);
  } else {
    zv_cycle(ctx);
  }
  // est. SEP #$20 (3) RTS (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x20);
  ZV_RTS(0x0098E9);
player:
  // est. LDA $C3 (3) BNE (2) = 5
  ZV_BLOCK_WATCH(5);
  lda_dp(ctx, kRaceStatusDp);
  OP_BRANCH(!ctx->flag_z, done);
  // est. LDA $00 (3) AND #$FC (2) BEQ (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kScratchDp);
  op_and(ctx, 0xFC);
  OP_BRANCH(ctx->flag_z, done);
  // est. BIT #$10 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x10);
  OP_BRANCH(ctx->flag_z, not_bit4);
  // est. LDA $E8 (3) BNE (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kFadeDp);
  OP_BRANCH(!ctx->flag_z, damage_small);
  // est. LDA #$08 (2) STA $E8 (3) BRA (3) = 8
  ZV_CHARGE(8);
  op_lda(ctx, 0x08);
  sta_dp(ctx, kFadeDp);
  goto damage_small;
not_bit4:
  // est. AND #$0C (2) BEQ (2) = 4
  ZV_BLOCK_WATCH(4);
  op_and(ctx, 0x0C);
  OP_BRANCH(ctx->flag_z, heavy);
damage_small:
  // est. LDA $C8 (3) BNE (2) = 5
  ZV_BLOCK_WATCH(5);
  lda_dp(ctx, kImpactCountdownDp);
  OP_BRANCH(!ctx->flag_z, speed_cap);
  // est. LDA #$02 (2) STA $C8 (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x02);
  sta_dp(ctx, kImpactCountdownDp);
  // est. JSR $881B (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009914, 0x00881B, bank_00_881B);
  // est. JSR $AA97 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009917, 0x00AA97, bank_00_AA97);
  // est. LDX #$00 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_ldx(ctx, 0x00);
  goto speed_cap;
heavy:
  // est. LDA $F5 (3) BNE (2) = 5
  ZV_BLOCK_WATCH(5);
  lda_dp(ctx, kDimDp);
  OP_BRANCH(!ctx->flag_z, heavy_hold);
  // est. LDA #$09 (2) STA $F5 (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x09);
  sta_dp(ctx, kDimDp);
heavy_hold:
  // est. LDY $52 (3) LDA $FAED,Y (4) STA $0D20 (4) STZ $0D21 (4) LDA #$40 (2) TSB $0AD2 (6) LDA $C8 (3) BNE (2) = 28
  ZV_BLOCK_WATCH(28);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kVehicleChoiceDp));
  lda_absy(ctx, kPlayerHoldTable);
  sta_abs(ctx, kDirectionHold);
  abs8w(ctx, kDirectionHold + 1, 0x00);
  op_lda(ctx, 0x40);
  tsb_abs_m(ctx, kHitSound);
  lda_dp(ctx, kImpactCountdownDp);
  OP_BRANCH(!ctx->flag_z, speed_cap);
  // est. LDA #$09 (2) STA $C8 (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x09);
  sta_dp(ctx, kImpactCountdownDp);
  // est. JSR $8825 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00993F, 0x008825, bank_00_8825);
  // est. JSR $AA97 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x009942, 0x00AA97, bank_00_AA97);
  // est. LDX #$00 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x00);
speed_cap:
  // est. LDA $52 (3) ASL (2) TAY (2) REP #$20 (3) LDA $0B20 (5) CMP $FACD,Y (5) BCC (2) = 22
  ZV_BLOCK_WATCH(22);
  lda_dp(ctx, kVehicleChoiceDp);
  op_asl_a(ctx);
  op_tay(ctx);
  op_rep(ctx, 0x20);
  lda_abs(ctx, kSpeed);
  zv_index_cycle(ctx, kPlayerSpeedCapTable, ctx->y);
  op_cmp(ctx, rd16(ctx, ea_absy(ctx, kPlayerSpeedCapTable)));
  if (ctx->flag_c) {
    // est. SEC (2) SBC #$0010 (3) STA $0B20 (5) = 10
    ZV_CHARGE(10);
    op_sec(ctx);
    op_sbc(ctx, 0x0010);
    sta_abs(ctx, kSpeed);
  } else {
    zv_cycle(ctx);
  }
  // est. SEP #$20 (3) = 3
  ZV_CHARGE(3);
  op_sep(ctx, 0x20);
  // est. LDA $E0 (3) AND #$E0 (2) BNE (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kPlayerSequenceDp);
  op_and(ctx, 0xE0);
  OP_BRANCH(!ctx->flag_z, effect_sprites);
  // est. LDA #$89 (2) STA $E0 (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x89);
  sta_dp(ctx, kPlayerSequenceDp);
effect_sprites:
  // est. LDA $CA (3) BMI (2) = 5
  ZV_BLOCK_WATCH(5);
  lda_dp(ctx, kPlayerEnergyDp + 1);
  OP_BRANCH(ctx->flag_n, done);
  // est. LDA $E9 (3) BMI (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kEffectSpritesDp);
  OP_BRANCH(ctx->flag_n, done);
  // est. LDA #$8B (2) STA $E9 (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x8B);
  sta_dp(ctx, kEffectSpritesDp);
done:
  // est. RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x009967);
}
