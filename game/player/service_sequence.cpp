// The player's service sequence, one step per race frame: the overhead group of sprites
// (OAM entries 0-11) comes in from the top edge, stops, and shows the stream group (entries
// 52-59) running down the screen; while it is in place it recharges the player's energy on
// recharge ground, or carries the vehicle back to the return point (lifted, turned, stepped
// and set down). When the service is no longer wanted the stream group is hidden and, 16
// frames later, the overhead group leaves the way it came.
//
// Cycle charges: the instruction sequences are worked out from the step addresses; where the
// labels do not pin a block's instructions the sum is an estimate of the same form (base
// cycles with width extras).
// In ROM address order: $B61B, $C3FF, $C428, $C43E, $C476.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/player/view_ops.h"

using namespace pview;

namespace {

enum {
  kReturnFlag = kPlayerStateCell, kRechargeTable = 0xFAC5, kServiceCounterDp = 0xF3,
  kLeaveDelayDp = 0xCC, kStreamYDp = 0xEB, kStreamY2Dp = 0xEC, kVehicleChoice2Dp = 0xD1,
  kOverheadImage = 0xED90, kCarryStreamImage = 0xED50, kRechargeStreamImage = 0xED70,
  kStreamOam = 0x02D0, kStreamHigh = 0x040D, kStreamHigh2 = 0x040E, kEnergyMax = 0x0800,
};

// $B70F / $B75D: one axis of the carry step toward `target` with the half range `half`:
// Y += 1 when already there. `pos` is the player's position cell.
// Entry widths M0X1.
void carry_axis(CpuContext *ctx, uint16_t pos, uint16_t target, uint16_t half) {
  lda(ctx, pos);
  op_sec(ctx);
  sbc(ctx, target);
  if (ctx->flag_z) {
    // INY (2) = 2
    zv_cycle(ctx);  // the taken branch
    WatchdogCheck();
    zv_charge(ctx, 2);
    op_iny(ctx);
    return;
  }
  // est. BCC (2) = 2
  zv_charge(ctx, 2);
  if (ctx->flag_c) {
    // est. CMP #$nnnn (3) BCS (2) = 5 (the half range)
    zv_charge(ctx, 5);
    op_cmp(ctx, half);
    if (!ctx->flag_c) {
      // est. LDA abs (5) SEC (2) SBC #$0006 (3) CMP abs (5) BCS (2) = 17 (pos, then target)
      zv_charge(ctx, 17);
      lda(ctx, pos);
      op_sec(ctx);
      op_sbc(ctx, 0x0006);
      cmp(ctx, target);
      if (!ctx->flag_c) {
        // est. LDA abs (5) BRA (3) = 8 (target)
        zv_charge(ctx, 8);
        lda(ctx, target);
      } else {
        zv_cycle(ctx);
      }
    } else {
      zv_cycle(ctx);
      // est. LDA abs (5) CLC (2) ADC #$0006 (3) BRA (3) = 13 (pos)
      WatchdogCheck();
      zv_charge(ctx, 13);
      lda(ctx, pos);
      op_clc(ctx);
      op_adc(ctx, 0x0006);
    }
  } else {
    zv_cycle(ctx);
    // est. CMP #$nnnn (3) BCC (2) = 5 (the negative half range)
    WatchdogCheck();
    zv_charge(ctx, 5);
    op_cmp(ctx, (uint16_t)(0x10000 - half));
    if (ctx->flag_c) {
      // est. LDA abs (5) ADC #$0006 (3) CMP abs (5) BCC (2) = 15 (pos, the compare's carry set:
      // +7, then target)
      zv_charge(ctx, 15);
      lda(ctx, pos);
      op_adc(ctx, 0x0006);
      cmp(ctx, target);
      if (ctx->flag_c) {
        // est. LDA abs (5) BRA (3) = 8 (target)
        zv_charge(ctx, 8);
        lda(ctx, target);
      } else {
        zv_cycle(ctx);
      }
    } else {
      zv_cycle(ctx);
      // est. LDA abs (5) SEC (2) SBC #$0006 (3) = 10 (pos)
      WatchdogCheck();
      zv_charge(ctx, 10);
      lda(ctx, pos);
      op_sec(ctx);
      op_sbc(ctx, 0x0006);
    }
  }
  // est. STA abs (5) BRA (3) = 8 (pos)
  WatchdogCheck();
  zv_charge(ctx, 8);
  sta(ctx, pos);
}

// MVN dst, src: the bytes src:X -> dst:Y until A wraps to $FFFF, DB := dst, 7 cycles for each
// byte after the first. The move's own address is not one the interpreter is known to resume
// at, so it runs without a deadline point.
void block_copy(CpuContext *ctx, uint8_t dst, uint8_t src) {
  ctx->db = dst;
  for (;;) {
    cpu_write8(ctx, dst, ctx->y, cpu_read8(ctx, src, ctx->x));
    ctx->x = (uint16_t)(ctx->x + 1);
    ctx->y = (uint16_t)(ctx->y + 1);
    ctx->a = (uint16_t)(ctx->a - 1);
    if (ctx->a == 0xFFFF) return;
    ctx->cycles += 7;
    ctx->master_clock += 56;
  }
}

}  // namespace

// ---- $B61B: service sequence, one frame ----
// Wanted while race_status is 0 and a return is under way or the ground bit 4 of DP $C7 is
// set: arrival (DP $F3 1-$21), the stream group's load ($22), then recharge or carry every
// frame ($23). Not wanted: hide the stream group, wait DP $CC frames, count DP $F3 down.
ZevazeResult bank_00_B61B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B61B);
  // [$B61B] LDA $C3 (3) BNE (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kRaceStatusDp);
  OP_BRANCH(!ctx->flag_z, not_wanted);
  // [$B61F] LDA $0EE6 (4) BNE (2) = 6
  ZV_BLOCK(0x00B61F, 6);
  lda(ctx, kReturnFlag);
  OP_BRANCH(!ctx->flag_z, wanted);
  // [$B624] LDA $C7 (3) AND #$10 (2) BEQ (2) = 7
  ZV_BLOCK(0x00B624, 7);
  lda_dp(ctx, kPlayerPushCodeDp);
  op_and(ctx, 0x10);
  OP_BRANCH(ctx->flag_z, not_wanted);
wanted:
  // [$B62A] LDA $F3 (3) BEQ (2) = 5
  ZV_BLOCK(0x00B62A, 5);
  lda_dp(ctx, kServiceCounterDp);
  OP_BRANCH(ctx->flag_z, start);
  // [$B62E] LDY #$10 (2) STY $CC (3) CMP #$22 (2) BCC (2) = 9
  ZV_BLOCK(0x00B62E, 9);
  op_ldy(ctx, 0x10);
  sty_dp(ctx, kLeaveDelayDp);
  op_cmp(ctx, 0x22);
  OP_BRANCH(!ctx->flag_c, arriving);
  // BEQ (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_z, load_stream);
  // [$B638] JSR $C43E (6) = 6
  ZV_BLOCK(0x00B638, 6);
  ZV_JSR(0x00B638, 0x00C43E, bank_00_C43E);
  // [$B63B] LDA $0EE6 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  lda(ctx, kReturnFlag);
  if (!ctx->flag_z) {
    // JMP $B6CC (3) = 3
    ZV_CHARGE(3);
    goto carry;
  }
  zv_cycle(ctx);
  // [$B643] LDA #$40 (2) TSB $48 (5) REP #$21 (3) LDA $C9 (4) BPL (2) = 16
  ZV_BLOCK(0x00B643, 16);
  op_lda(ctx, 0x40);
  tsb_dp(ctx, kSoundByte48Dp);
  op_rep(ctx, 0x21);
  lda_dp(ctx, kPlayerEnergyDp);
  if (ctx->flag_n) {
    // [$B64D] LDA #$0000 (3) BRA (3) = 6
    ZV_CHARGE(6);
    op_lda(ctx, 0x0000);
  } else {
    zv_cycle(ctx);
    // [$B652] LDX $D1 (3) ADC $FAC5,X (5) CMP #$0800 (3) BCC (2) = 13
    ZV_BLOCK(0x00B652, 13);
    ldx_dp(ctx, kVehicleChoice2Dp);
    adc_x(ctx, kRechargeTable);
    op_cmp(ctx, kEnergyMax);
    if (ctx->flag_c) {
      // [$B65C] LDA #$0800 (3) = 3
      ZV_BLOCK(0x00B65C, 3);
      op_lda(ctx, kEnergyMax);
    } else {
      zv_cycle(ctx);
    }
  }
  // [$B65F] STA $C9 (4) SEP #$20 (3) JSR $AA97 (6) = 13
  ZV_BLOCK(0x00B65F, 13);
  sta_dp(ctx, kPlayerEnergyDp);
  op_sep(ctx, 0x20);
  ZV_JSR(0x00B663, 0x00AA97, bank_00_AA97);
  // [$B666] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00B666);
start:
  // [$B667] LDA #$01 (2) TSB $B8 (5) INC $F3 (5) RTS (6) = 18
  ZV_BLOCK(0x00B667, 18);
  op_lda(ctx, 0x01);
  tsb_dp(ctx, kRaceFlagsDp);
  inc_dp(ctx, kServiceCounterDp);
  ZV_RTS(0x00B66D);
arriving:
  // [$B66E] JSR $C476 (6) = 6
  ZV_BLOCK(0x00B66E, 6);
  ZV_JSR(0x00B66E, 0x00C476, bank_00_C476);
  // [$B671] LDA #$F0 (2) STA $02D1 (4) STA $02D5 (4) STA $02D9 (4) STA $02DD (4) INC $F3 (5)
  //         LDA $0EE6 (4) BEQ (2) = 29
  ZV_CHARGE(29);
  op_lda(ctx, 0xF0);
  for (int i = 0; i < 4; i++) sta(ctx, (uint16_t)(kStreamOam + 1 + 4 * i));
  inc_dp(ctx, kServiceCounterDp);
  lda(ctx, kReturnFlag);
  if (!ctx->flag_z) {
    // LDA $F3 (3) CMP #$22 (2) BEQ (2) = 7
    ZV_CHARGE(7);
    lda_dp(ctx, kServiceCounterDp);
    op_cmp(ctx, 0x22);
    if (!ctx->flag_z) {
      // [$B68C] LDA #$21 (2) STA $F3 (3) = 5
      ZV_BLOCK(0x00B68C, 5);
      op_lda(ctx, 0x21);
      sta_dp(ctx, kServiceCounterDp);
    } else {
      zv_cycle(ctx);
    }
  } else {
    zv_cycle(ctx);
  }
  // [$B690] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00B690);
load_stream:
  // [$B691] JSR $C3FF (6) = 6
  ZV_BLOCK(0x00B691, 6);
  ZV_JSR(0x00B691, 0x00C3FF, bank_00_C3FF);
  // [$B694] INC $F3 (5) RTS (6) = 11
  ZV_CHARGE(11);
  inc_dp(ctx, kServiceCounterDp);
  ZV_RTS(0x00B696);
not_wanted:
  // [$B697] LDA $F3 (3) BEQ (2) = 5
  ZV_BLOCK(0x00B697, 5);
  lda_dp(ctx, kServiceCounterDp);
  if (ctx->flag_z) {
    zv_cycle(ctx);
    // RTS (6) = 6
    ZV_BLOCK_WATCH(6);
    ZV_RTS(0x00B6B8);
  }
  // CMP #$23 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x23);
  OP_BRANCH(ctx->flag_z, hide);
  // [$B69F] LDA $CC (3) BNE (2) = 5
  ZV_BLOCK(0x00B69F, 5);
  lda_dp(ctx, kLeaveDelayDp);
  if (!ctx->flag_z) {
    zv_cycle(ctx);
    // [$B6B9] DEC $CC (5) RTS (6) = 11
    ZV_BLOCK(0x00B6B9, 11);
    dec_dp(ctx, kLeaveDelayDp);
    ZV_RTS(0x00B6BB);
  }
  // [$B6A3] DEC $F3 (5) BEQ (2) = 7
  ZV_BLOCK(0x00B6A3, 7);
  dec_dp(ctx, kServiceCounterDp);
  if (!ctx->flag_z) {
    // [$B6A7] JSR $C476 (6) = 6
    ZV_BLOCK(0x00B6A7, 6);
    ZV_JSR(0x00B6A7, 0x00C476, bank_00_C476);
    // [$B6AA] RTS (6) = 6
    ZV_CHARGE(6);
    ZV_RTS(0x00B6AA);
  }
  zv_cycle(ctx);
  // [$B6AB] LDA #$01 (2) TRB $B8 (5) STZ $0400 (4) STZ $0401 (4) STZ $0402 (4) RTS (6) = 25
  ZV_BLOCK(0x00B6AB, 25);
  op_lda(ctx, 0x01);
  trb_dp(ctx, kRaceFlagsDp);
  stz(ctx, kOamHighTable);
  stz(ctx, kOamHighTable + 1);
  stz(ctx, kOamHighTable + 2);
  ZV_RTS(0x00B6B8);
hide:
  // [$B6BC] JSR $C428 (6) = 6
  ZV_BLOCK(0x00B6BC, 6);
  ZV_JSR(0x00B6BC, 0x00C428, bank_00_C428);
  // [$B6BF] DEC $F3 (5) LDA $CA (3) CMP #$02 (2) BCC (2) = 12
  ZV_CHARGE(12);
  dec_dp(ctx, kServiceCounterDp);
  lda_dp(ctx, kPlayerEnergyDp + 1);
  op_cmp(ctx, 0x02);
  if (ctx->flag_c) {
    // [$B6C7] LDA #$40 (2) TRB $B8 (5) = 7
    ZV_BLOCK(0x00B6C7, 7);
    op_lda(ctx, 0x40);
    trb_dp(ctx, kRaceFlagsDp);
  } else {
    zv_cycle(ctx);
  }
  // [$B6CB] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00B6CB);
carry:
  // [$B6CC] LDA #$40 (2) TSB $47 (5) LDA $0B20 (4) ORA $0B21 (4) BEQ (2) = 17
  ZV_BLOCK(0x00B6CC, 17);
  op_lda(ctx, 0x40);
  tsb_dp(ctx, kSoundByte47Dp);
  lda(ctx, kSlotSpeed);
  op_ora(ctx, rdm(ctx, ea_abs(ctx, kSpeedHigh)));
  if (!ctx->flag_z) {
    // JMP $B7B1 (3) = 3
    ZV_CHARGE(3);
    goto rise;
  }
  zv_cycle(ctx);
  // [$B6DB] LDY #$00 (2) LDA $0BD1 (4) SEC (2) SBC $0EE5 (4) BEQ (2) = 14
  ZV_BLOCK(0x00B6DB, 14);
  op_ldy(ctx, 0x00);
  lda(ctx, kHeadingHigh);
  op_sec(ctx);
  sbc(ctx, kReturnHeading);
  if (ctx->flag_z) {
    zv_cycle(ctx);
    // [$B70E] INY (2) = 2
    ZV_BLOCK(0x00B70E, 2);
    op_iny(ctx);
    goto axis_x;
  }
  // BCS (2) = 2
  ZV_CHARGE(2);
  if (!ctx->flag_c) {
    // [$B6E8] ADC #$C0 (2) = 2
    ZV_BLOCK(0x00B6E8, 2);
    op_adc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // [$B6EA] CMP #$60 (2) BCC (2) = 4
  ZV_BLOCK(0x00B6EA, 4);
  op_cmp(ctx, 0x60);
  if (ctx->flag_c) {
    // [$B6EE] INC $0BD1 (6) LDA $0BD1 (4) CMP #$C0 (2) BCC (2) = 14
    ZV_BLOCK(0x00B6EE, 14);
    op_inc_abs(ctx, kHeadingHigh);
    lda(ctx, kHeadingHigh);
    op_cmp(ctx, 0xC0);
    if (ctx->flag_c) {
      // [$B6F8] STZ $0BD1 (4) BRA (3) = 7
      ZV_BLOCK(0x00B6F8, 7);
      stz(ctx, kHeadingHigh);
    } else {
      zv_cycle(ctx);
    }
  } else {
    zv_cycle(ctx);
    // [$B6FD] DEC $0BD1 (6) LDA $0BD1 (4) CMP #$FF (2) BNE (2) = 14
    ZV_BLOCK(0x00B6FD, 14);
    op_dec_abs(ctx, kHeadingHigh);
    lda(ctx, kHeadingHigh);
    op_cmp(ctx, 0xFF);
    if (ctx->flag_z) {
      // [$B707] LDA #$BF (2) STA $0BD1 (4) BRA (3) = 9
      ZV_BLOCK(0x00B707, 9);
      op_lda(ctx, 0xBF);
      sta(ctx, kHeadingHigh);
    } else {
      zv_cycle(ctx);
    }
  }
axis_x:
  // est. [$B70F] REP #$20 (3) LDA $0B70 (5) SEC (2) SBC $0EE2 (5) BEQ (2) = 17
  ZV_BLOCK(0x00B70F, 17);
  op_rep(ctx, 0x20);
  carry_axis(ctx, kPosX, kReturnPointX, 0x1000);
  // est. [$B75D] LDA $0B90 (5) SEC (2) SBC $0EE0 (5) BEQ (2) = 14
  ZV_BLOCK(0x00B75D, 14);
  carry_axis(ctx, kPosY, kReturnPointY, 0x0800);
  // est. [$B7AB] SEP #$20 (3) CPY #$03 (2) BEQ (2) = 7
  ZV_BLOCK(0x00B7AB, 7);
  op_sep(ctx, 0x20);
  op_cpy(ctx, 0x03);
  if (ctx->flag_z) {
    zv_cycle(ctx);
    // LDA $0BC1 (4) CMP #$05 (2) BCC (2) = 8
    ZV_BLOCK_WATCH(8);
    lda(ctx, kHeight);
    op_cmp(ctx, 0x05);
    if (!ctx->flag_c) {
      zv_cycle(ctx);
      // [$B7C7] STZ $0EE6 (4) RTS (6) = 10
      ZV_BLOCK(0x00B7C7, 10);
      stz(ctx, kReturnFlag);
      ZV_RTS(0x00B7CA);
    }
    // [$B7C3] DEC $0BC1 (6) RTS (6) = 12
    ZV_BLOCK(0x00B7C3, 12);
    op_dec_abs(ctx, kHeight);
    ZV_RTS(0x00B7C6);
  }
rise:
  // [$B7B1] LDA $0BC1 (4) CMP #$20 (2) BCS (2) = 8
  ZV_BLOCK(0x00B7B1, 8);
  lda(ctx, kHeight);
  op_cmp(ctx, 0x20);
  if (!ctx->flag_c) {
    // [$B7B8] INC $0BC1 (6) = 6
    ZV_BLOCK(0x00B7B8, 6);
    op_inc_abs(ctx, kHeight);
  } else {
    zv_cycle(ctx);
  }
  // RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00B7BB);
}

// ---- $C3FF: stream group load ----
// DP $EB := 0, DP $EC := $50, entries 52-59 shown large and copied from the carry image
// $0B:ED50 during a return, else from the recharge image $0B:ED70.
ZevazeResult bank_00_C3FF_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C3FF);
  // [$C3FF] STZ $EB (3) LDA #$50 (2) STA $EC (3) LDA #$AA (2) STA $040D (4) STA $040E (4)
  //         LDA $0EE6 (4) BEQ (2) = 24
  ZV_CHARGE(24);
  stz_dp(ctx, kStreamYDp);
  op_lda(ctx, 0x50);
  sta_dp(ctx, kStreamY2Dp);
  op_lda(ctx, 0xAA);
  sta(ctx, kStreamHigh);
  sta(ctx, kStreamHigh2);
  lda(ctx, kReturnFlag);
  if (!ctx->flag_z) {
    // [$C414] REP #$30 (3) LDX #$ED50 (3) BRA (3) = 9
    ZV_BLOCK(0x00C414, 9);
    op_rep(ctx, 0x30);
    op_ldx(ctx, kCarryStreamImage);
  } else {
    zv_cycle(ctx);
    // [$C419] REP #$30 (3) LDX #$ED70 (3) = 6
    ZV_BLOCK(0x00C419, 6);
    op_rep(ctx, 0x30);
    op_ldx(ctx, kRechargeStreamImage);
  }
  // LDY #$02D0 (3) LDA #$001F (3) MVN (7) = 13
  ZV_BLOCK_WATCH(13);
  op_ldy(ctx, kStreamOam);
  op_lda(ctx, 0x001F);
  block_copy(ctx, 0x00, 0x0B);
  // SEP #$30 (3) RTS (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x30);
  ZV_RTS(0x00C427);
}

// ---- $C428: stream group hide ----
// Entries 52-59 large with X bit 8 set and X low byte $80: off the screen.
ZevazeResult bank_00_C428_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C428);
  // [$C428] LDA #$FF (2) STA $040D (4) STA $040E (4) LDX #$1C (2) LDA #$80 (2) = 14
  ZV_CHARGE(14);
  op_lda(ctx, 0xFF);
  sta(ctx, kStreamHigh);
  sta(ctx, kStreamHigh2);
  op_ldx(ctx, 0x1C);
  op_lda(ctx, 0x80);
  for (;;) {
    // [$C434] STA $02D0,X (5) DEX x4 (8) BPL (2) = 15
    ZV_BLOCK(0x00C434, 15);
    sta_x(ctx, kStreamOam);
    for (int i = 0; i < 4; i++) op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // [$C43D] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00C43D);
}

// ---- $C43E: stream group movement ----
// Both halves move down 16 lines, wrapping from $B0 to 0; entries 52-55 take DP $EB and
// entries 56-59 DP $EC as their Y.
ZevazeResult bank_00_C43E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C43E);
  // [$C43E] LDA $EB (3) CLC (2) ADC #$10 (2) CMP #$B0 (2) BNE (2) = 11
  ZV_CHARGE(11);
  lda_dp(ctx, kStreamYDp);
  op_clc(ctx);
  op_adc(ctx, 0x10);
  op_cmp(ctx, 0xB0);
  if (ctx->flag_z) {
    // est. [$C447] LDA #$00 (2) = 2
    ZV_BLOCK(0x00C447, 2);
    op_lda(ctx, 0x00);
  } else {
    zv_cycle(ctx);
  }
  // est. [$C449] STA $EB (3) STA $02D1 (4) STA $02D5 (4) STA $02D9 (4) STA $02DD (4) = 19
  ZV_BLOCK_WATCH(19);
  sta_dp(ctx, kStreamYDp);
  for (int i = 0; i < 4; i++) sta(ctx, (uint16_t)(kStreamOam + 1 + 4 * i));
  // est. [$C457] LDA $EC (3) CLC (2) ADC #$10 (2) CMP #$B0 (2) BNE (2) = 11
  ZV_BLOCK(0x00C457, 11);
  lda_dp(ctx, kStreamY2Dp);
  op_clc(ctx);
  op_adc(ctx, 0x10);
  op_cmp(ctx, 0xB0);
  if (ctx->flag_z) {
    // est. [$C460] LDA #$00 (2) = 2
    ZV_BLOCK_WATCH(2);
    op_lda(ctx, 0x00);
  } else {
    zv_cycle(ctx);
  }
  // est. [$C462] STA $EC (3) STA $02E1 (4) STA $02E5 (4) STA $02E9 (4) STA $02ED (4) = 19
  ZV_BLOCK_WATCH(19);
  sta_dp(ctx, kStreamY2Dp);
  for (int i = 0; i < 4; i++) sta(ctx, (uint16_t)(kStreamOam + 0x11 + 4 * i));
  // est. [$C470] LDA #$AA (2) STA $040D (4) RTS (6) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0xAA);
  sta(ctx, kStreamHigh);
  ZV_RTS(0x00C475);
}

// ---- $C476: overhead group ----
// DP $F3 = 1: the whole image of entries 0-11 from $0B:ED90 with its high-table bits. Later
// counts k = DP $F3 - 1: the group moves down (Y = $F0 + k/2 rounded up) and left (2 pixels a
// count), tiles and attributes unchanged.
ZevazeResult bank_00_C476_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C476);
  // [$C476] LDA $F3 (3) DEC A (2) BEQ (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kServiceCounterDp);
  op_dec_a(ctx);
  OP_BRANCH(ctx->flag_z, image);
  {
    // [$C47B] PHA (3) LSR A (2) ADC #$F0 (2) 10 x (STA abs (4)) CLC (2) ADC #$05 (2)
    //         2 x (STA abs (4)) = 59
    ZV_BLOCK(0x00C47B, 59);
    op_pha(ctx);
    op_lsr_a(ctx);
    op_adc(ctx, 0xF0);
    for (int n = 4; n <= 11; n++) sta(ctx, (uint16_t)(kOamBuffer + 4 * n + 1));
    sta(ctx, kOamBuffer + 1);
    sta(ctx, kOamBuffer + 5);
    op_clc(ctx);
    op_adc(ctx, 0x05);
    sta(ctx, kOamBuffer + 9);
    sta(ctx, kOamBuffer + 13);
    // est. [$C4A6] PLA (4) ASL A (2) EOR #$FF (2) SEC (2) ADC #$88 (2) STA abs (4) CLC (2)
    //         11 x (ADC #$nn (2) STA abs (4)) = 84
    ZV_BLOCK(0x00C4A6, 84);
    op_pla(ctx);
    op_asl_a(ctx);
    op_eor(ctx, 0xFF);
    op_sec(ctx);
    op_adc(ctx, 0x88);
    sta(ctx, kOamBuffer + 4 * 4);
    op_clc(ctx);
    static const uint8_t order[11] = {5, 2, 0, 6, 7, 8, 9, 10, 1, 3, 11};
    static const uint8_t steps[11] = {0x08, 0x02, 0x02, 0x0C, 0x10, 0x10, 0x10, 0x10, 0x04, 0x02, 0x0A};
    for (int i = 0; i < 11; i++) {
      op_adc(ctx, steps[i]);
      sta(ctx, (uint16_t)(kOamBuffer + 4 * order[i]));
    }
    // [$C4E8] RTS (6) = 6
    ZV_CHARGE(6);
    ZV_RTS(0x00C4E8);
  }
image:
  // est. [$C4E9] LDA #$FF (2) STA $0400 (4) LDA #$A8 (2) STA $0401 (4) LDA #$2A (2) STA $0402 (4)
  //         REP #$30 (3) LDX #$ED90 (3) LDY #$0200 (3) LDA #$002F (3) MVN (7) = 37
  ZV_BLOCK(0x00C4E9, 37);
  op_lda(ctx, 0xFF);
  sta(ctx, kOamHighTable);
  op_lda(ctx, 0xA8);
  sta(ctx, kOamHighTable + 1);
  op_lda(ctx, 0x2A);
  sta(ctx, kOamHighTable + 2);
  op_rep(ctx, 0x30);
  op_ldx(ctx, kOverheadImage);
  op_ldy(ctx, kOamBuffer);
  op_lda(ctx, 0x002F);
  block_copy(ctx, 0x00, 0x0B);
  // est. SEP #$30 (3) RTS (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x30);
  ZV_RTS(0x00C506);
}
