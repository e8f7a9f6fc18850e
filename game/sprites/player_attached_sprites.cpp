// Sprites kept at fixed offsets from the player's screen position ($0C70, $0C80):
// - OAM entry 47 ($02BC-$02BF, high-table byte $040B): a ten-frame loop of ROM records while
//   the race runs, the player is fast ($0B21 of 4 or more) and DP $DF is set: eight small
//   frames, then two large ones with sound trigger bit 4;
// - OAM entries 112-114 ($03C0-$03CB): a ten-step animation when DP $E9 is set to $8B and a
//   four-step one when it is set to $45, each step a three-sprite frame of bank $0B that may
//   switch the player's palette to its alternate or its normal colours; hidden at the end.
//
// D = 0 and DB = $00 by the callers' contract. The instruction layout inside $BED7-$BF5E and
// $BF83-$C030 is not known: charges are estimates in line with the steps (est.), call and return
// sites are placed in code order within those spans, and block heads check the watchdog only. Calls
// and block moves check the watchdog but never yield (game/sprites/status_ops.h): yields happen
// only at the routines' entries. In ROM address order: $BED7, $BF83.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/effects_ops.h"

using namespace fx;

namespace {

enum { kHalfOffsetDp = 0x00, kFramePtrDp = 0x17 };
enum {
  kEntry47 = 0x02BC, kEntry47High = 0x040B, kPlayerSpeedHigh = 0x0B21, kAnimationEntries = 0x03C0,
  kPaletteActions = 0xC031, kAnimationFrames = 0xC03B,
};
enum : uint32_t { kEntry47Records = 0x0FC200 };
enum { kFramesBank = 0x0B, kHiddenY = 0xF0, kLargeFrameSound = 0x10, kAnimationSound = 0x20 };

}  // namespace

// ---- $BED7: entry 47 ----
// While race_status is non-zero with bit 4 set, leaves everything alone; hides the entry (Y
// $F0) and clears DP $DF when the race has stopped otherwise, the player's flag bit 7 is
// set, the speed is below $0400 or DP $DF is 0. Otherwise draws the record of loop step
// DP $DF (bit 7: the second half) and advances the step 1-10. Caller's P restored.
ZevazeResult bank_00_BED7_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00BED7);
  // est. PHP (3) SEP #$30 (3) LDA $C3 (3) BEQ (2) = 11
  ZV_CHARGE(11);
  op_php(ctx);
  op_sep(ctx, 0x30);
  so_lda_dp(ctx, kRaceStatusDp);
  OP_BRANCH(ctx->flag_z, racing);
  // est. AND #$10 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_and(ctx, 0x10);
  OP_BRANCH(!ctx->flag_z, leave);
  // est. BRA (3) = 3
  ZV_CHARGE(3);
  goto hide;
racing:
  // est. LDA $0D51 (4) BMI (2) = 6
  ZV_BLOCK_WATCH(6);
  so_lda(ctx, kSlotStateFlags);
  OP_BRANCH(ctx->flag_n, hide);
  // est. LDA $0B21 (4) CMP #$04 (2) BCC (2) = 8
  ZV_CHARGE(8);
  so_lda(ctx, kPlayerSpeedHigh);
  op_cmp(ctx, 0x04);
  OP_BRANCH(!ctx->flag_c, hide);
  // est. LDA $DF (3) BEQ (2) = 5
  ZV_CHARGE(5);
  so_lda_dp(ctx, kEntry47LoopDp);
  OP_BRANCH(ctx->flag_z, hide);
  // d := DP $DF - 1; bit 7 of d picks the second half (h = $10) and is dropped from k.
  // est. STZ $00 (3) DEC A (2) BPL (2) = 7
  ZV_CHARGE(7);
  stz_dp(ctx, kHalfOffsetDp);
  op_dec_a(ctx);
  if (ctx->flag_n) {
    // est. AND #$7F (2) LDX #$10 (2) STX $00 (3) = 7
    ZV_CHARGE(7);
    op_and(ctx, 0x7F);
    op_ldx(ctx, 0x10);
    zv_dp_cycle(ctx);
    dp8w(ctx, kHalfOffsetDp, (uint8_t)ctx->x);
  } else {
    zv_cycle(ctx);
  }
  // est. BIT #$08 (2) BEQ (2) = 4
  ZV_BLOCK_WATCH(4);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(ctx->flag_z, small);
  // Large frame: record (k & 1) of the half, entry 47 large, sound trigger bit 4.
  // est. AND #$01 (2) ASL A (2) ASL A (2) ORA $00 (3) TAX (2) LDA #$80 (2) STA $040B (4)
  //      LDA #$10 (2) TSB $0AD2 (6) BRA (3) = 28
  ZV_CHARGE(28);
  op_and(ctx, 0x01);
  op_asl_a(ctx);
  op_asl_a(ctx);
  zv_dp_cycle(ctx);
  op_ora(ctx, dp8(ctx, kHalfOffsetDp));
  op_tax(ctx);
  op_lda(ctx, 0x80);
  so_sta(ctx, kEntry47High);
  op_lda(ctx, kLargeFrameSound);
  tsb(ctx, kRaceSoundTriggers);
  goto record;
small:
  // Small frame: record 2 or 3 of the half by bits 1-2 of k, all four entries small.
  // est. AND #$06 (2) ASL A (2) ORA #$08 (2) ORA $00 (3) TAX (2) STZ $040B (4) = 15
  ZV_BLOCK_WATCH(15);
  op_and(ctx, 0x06);
  op_asl_a(ctx);
  op_ora(ctx, 0x08);
  zv_dp_cycle(ctx);
  op_ora(ctx, dp8(ctx, kHalfOffsetDp));
  op_tax(ctx);
  so_stz(ctx, kEntry47High);
record:
  // est. LDA $0FC203,X (5) STA $02BF (4) LDA $0FC202,X (5) STA $02BE (4) LDA $0FC201,X (5)
  //      CLC (2) ADC $0C80 (4) STA $02BD (4) LDA $0FC200,X (5) CLC (2) ADC $0C70 (4)
  //      STA $02BC (4) = 48
  ZV_BLOCK_WATCH(48);
  lda_long_x(ctx, kEntry47Records + 3);
  so_sta(ctx, kEntry47 + 3);
  lda_long_x(ctx, kEntry47Records + 2);
  so_sta(ctx, kEntry47 + 2);
  lda_long_x(ctx, kEntry47Records + 1);
  op_clc(ctx);
  adc(ctx, kPlayerScreenY);
  so_sta(ctx, kEntry47 + 1);
  lda_long_x(ctx, kEntry47Records);
  op_clc(ctx);
  adc(ctx, kPlayerScreenX);
  so_sta(ctx, kEntry47);
  // The loop step's low seven bits count 1 to 10 and back to 1; bit 7 stays.
  // est. LDA $DF (3) AND #$80 (2) PHA (3) LDA $DF (3) AND #$7F (2) CMP #$0A (2) BNE (2) = 17
  ZV_CHARGE(17);
  so_lda_dp(ctx, kEntry47LoopDp);
  op_and(ctx, 0x80);
  op_pha(ctx);
  so_lda_dp(ctx, kEntry47LoopDp);
  op_and(ctx, 0x7F);
  op_cmp(ctx, 0x0A);
  if (ctx->flag_z) {
    // est. LDA #$00 (2) = 2
    ZV_CHARGE(2);
    op_lda(ctx, 0x00);
  } else {
    zv_cycle(ctx);
  }

  // est. INC A (2) AND #$7F (2) ORA $01,S (4) STA $DF (3) PLA (4) = 15
  ZV_BLOCK_WATCH(15);
  op_inc_a(ctx);
  op_and(ctx, 0x7F);
  op_ora(ctx, rd8(ctx, ea_sr(ctx, 1)));
  so_sta_dp(ctx, kEntry47LoopDp);
  op_pla(ctx);
  goto leave;
hide:
  // est. LDA #$F0 (2) STA $02BD (4) STZ $DF (3) = 9
  ZV_BLOCK_WATCH(9);
  op_lda(ctx, kHiddenY);
  so_sta(ctx, kEntry47 + 1);
  stz_dp(ctx, kEntry47LoopDp);
leave:
  // est. PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00BF5E);
}

// ---- $BF83: entries 112-114 ----
// Counts DP $E9 down by one per call. A count whose low four bits reach 0 hides the three
// entries and ends the animation (DP $E9 := 0). Otherwise step k = the low four bits: with
// bit 7 (sequence A, from $8B) the palette action $00:C031[k - 1] and frame word k - 1, the
// sound trigger bit 5 on its first step; with bit 6 (sequence B, from $45) the alternate
// colours at step 4, the normal ones at step 2 and frame word k + 9; with neither, nothing.
// The frame (bank $0B, address from $00:C03B) places entries 114 down to 112 at the player's
// position; an attributes byte of 0 hides its entry. Caller's P restored.
ZevazeResult bank_00_BF83_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00BF83);
  // est. PHP (3) SEP #$30 (3) LDA $E9 (3) BEQ (2) = 11
  ZV_CHARGE(11);
  op_php(ctx);
  op_sep(ctx, 0x30);
  so_lda_dp(ctx, kAnimationCounterDp);
  OP_BRANCH(ctx->flag_z, leave);
  // est. DEC A (2) STA $E9 (3) AND #$0F (2) BNE (2) = 9
  ZV_CHARGE(9);
  op_dec_a(ctx);
  so_sta_dp(ctx, kAnimationCounterDp);
  op_and(ctx, 0x0F);
  OP_BRANCH(!ctx->flag_z, step);
  // est. LDA #$F0 (2) STA $03C1 (4) STA $03C5 (4) STA $03C9 (4) STZ $E9 (3) BRA (3) = 20
  ZV_CHARGE(20);
  op_lda(ctx, kHiddenY);
  for (int e = 0; e < 3; e++) so_sta(ctx, (uint16_t)(kAnimationEntries + 1 + 4 * e));
  stz_dp(ctx, kAnimationCounterDp);
  goto leave;
step:
  // est. TAY (2) LDA $E9 (3) BPL (2) = 7
  ZV_BLOCK_WATCH(7);
  op_tay(ctx);
  so_lda_dp(ctx, kAnimationCounterDp);
  OP_BRANCH(!ctx->flag_n, not_a);
  // Sequence A. est.
  // CMP #$8A (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x8A);
  if (ctx->flag_z) {
    // LDA #$20 (2) TSB $0AD2 (6) = 8
    ZV_CHARGE(8);
    op_lda(ctx, kAnimationSound);
    tsb(ctx, kRaceSoundTriggers);
  } else {
    zv_cycle(ctx);
  }
  // est. DEY (2) PHY (3) LDA $C031,Y (4) BEQ (2) = 11
  ZV_BLOCK_WATCH(11);
  op_dey(ctx);
  op_phy(ctx);
  so_lda_y(ctx, kPaletteActions);
  OP_BRANCH(ctx->flag_z, frame_a);
  // est. CMP #$01 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x01);
  OP_BRANCH(!ctx->flag_z, normal_a);
  // est. LDX #$00 (2) JSR $C101 (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x00);
  ZV_JSR_WATCH(0x00BFB7, 0x00C101, bank_00_C101);
  // est. BRA (3) = 3
  ZV_CHARGE(3);
  goto frame_a;
normal_a:
  // est. LDX #$00 (2) JSR $C116 (6) = 8
  ZV_BLOCK_WATCH(8);
  op_ldx(ctx, 0x00);
  ZV_JSR_WATCH(0x00BFBE, 0x00C116, bank_00_C116);
frame_a:
  // est. PLY (4) BRA (3) = 7
  ZV_BLOCK_WATCH(7);
  op_ply(ctx);
  goto frame;
not_a:
  // est. BIT #$40 (2) BEQ (2) = 4
  ZV_BLOCK_WATCH(4);
  op_bit_imm(ctx, 0x40);
  OP_BRANCH(ctx->flag_z, leave);
  // Sequence B.
  // est. CPY #$04 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cpy(ctx, 0x04);
  OP_BRANCH(!ctx->flag_z, not_four);
  // est. LDX #$00 (2) JSR $C101 (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x00);
  ZV_JSR_WATCH(0x00BFCD, 0x00C101, bank_00_C101);
  // est. LDY #$04 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_ldy(ctx, 0x04);
  goto frame_b;
not_four:
  // est. CPY #$02 (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpy(ctx, 0x02);
  OP_BRANCH(!ctx->flag_z, frame_b);
  // est. LDX #$00 (2) JSR $C116 (6) = 8
  ZV_CHARGE(8);
  op_ldx(ctx, 0x00);
  ZV_JSR_WATCH(0x00BFDA, 0x00C116, bank_00_C116);
  // est. LDY #$02 (2) = 2
  ZV_CHARGE(2);
  op_ldy(ctx, 0x02);
frame_b:
  // est. TYA (2) CLC (2) ADC #$09 (2) TAY (2) = 8
  ZV_BLOCK_WATCH(8);
  op_tya(ctx);
  op_clc(ctx);
  op_adc(ctx, 0x09);
  op_tay(ctx);
frame:
  // Frame word Y: its address into DP $17-$18, bank $0B into DP $19.
  // est. TYA (2) ASL A (2) TAX (2) LDA $C03B,X (4) STA $17 (3) LDA $C03C,X (4) STA $18 (3)
  //      LDA #$0B (2) STA $19 (3) LDY #$0B (2) LDX #$08 (2) = 29
  ZV_BLOCK_WATCH(29);
  op_tya(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  so_lda_x(ctx, kAnimationFrames);
  so_sta_dp(ctx, kFramePtrDp);
  so_lda_x(ctx, kAnimationFrames + 1);
  so_sta_dp(ctx, kFramePtrDp + 1);
  op_lda(ctx, kFramesBank);
  so_sta_dp(ctx, kFramePtrDp + 2);
  op_ldy(ctx, 0x0B);
  op_ldx(ctx, 0x08);
  for (;;) {
    // est. LDA [$17],Y (6) BEQ (2) = 8
    ZV_BLOCK_WATCH(8);
    lda_dp_long_y(ctx, kFramePtrDp);
    if (ctx->flag_z) {
      zv_cycle(ctx);  // the taken branch
      // est. LDA #$F0 (2) STA $03C1,X (5) DEY (2) DEY (2) DEY (2) DEY (2) BRA (3) = 18
      ZV_CHARGE(18);
      op_lda(ctx, kHiddenY);
      so_sta_x(ctx, kAnimationEntries + 1);
      for (int i = 0; i < 4; i++) op_dey(ctx);
    } else {
      // est. STA $03C3,X (5) DEY (2) LDA [$17],Y (6) STA $03C2,X (5) DEY (2) LDA [$17],Y (6)
      //      CLC (2) ADC $0C80 (4) STA $03C1,X (5) DEY (2) LDA [$17],Y (6) CLC (2)
      //      ADC $0C70 (4) STA $03C0,X (5) DEY (2) = 58
      ZV_CHARGE(58);
      so_sta_x(ctx, kAnimationEntries + 3);
      op_dey(ctx);
      lda_dp_long_y(ctx, kFramePtrDp);
      so_sta_x(ctx, kAnimationEntries + 2);
      op_dey(ctx);
      lda_dp_long_y(ctx, kFramePtrDp);
      op_clc(ctx);
      adc(ctx, kPlayerScreenY);
      so_sta_x(ctx, kAnimationEntries + 1);
      op_dey(ctx);
      lda_dp_long_y(ctx, kFramePtrDp);
      op_clc(ctx);
      adc(ctx, kPlayerScreenX);
      so_sta_x(ctx, kAnimationEntries);
      op_dey(ctx);
    }
    // est. DEX (2) DEX (2) DEX (2) DEX (2) BPL (2) = 10
    ZV_BLOCK_WATCH(10);
    for (int i = 0; i < 4; i++) op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
leave:
  // est. PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00C030);
}
