// The effect figure around the player's vehicle: OAM entries 60-63 ($02F0-$02FF, high-table
// byte $040F), and while DP $F3 is set the tiles of entries 0-3 with it. Once another routine
// stores $80 into the effect state (DP $E1), each race frame plays a six-frame start
// sequence, then loops hidden / phase 2 / phase 1 / phase 0 with every phase lasting DP $E1
// frames (3, then 2, then 1 for ever), until DP $E1 is cleared again. The arrangement of the
// figure comes from one of four shape routines whose address the race set-up leaves at $00E6;
// colour 12 of sprite palette 1 ($0638) is white through the start sequence and follows the
// player's speed on the colour ramp afterwards.
//
// Cells: DP $E1 state (0 idle, $80-$83 start steps, 1-$7F loop phase length), DP $E2 colour
// level, DP $E3 loop phase (2, 1, 0 visible, 3 hidden), DP $E4 frames left in the phase,
// DP $E5 the phase's vertical offset; DP $20/$21 the figure's base X and Y.
//
// D = 0 and DB = $00 by the callers' contract. The placement, shape, colour-step and hide routines
// are worked out from their steps into instruction lists that fill their ROM extents exactly
// ($C5E2-$C61B, $C64F-$C68B with the jump at $C689, $C68C-$C754), so their blocks are charged exact
// sums. The effect step's layout inside $C507-$C5E1 is not known: its charges are estimates in line
// with its steps (marked est.), its call and return sites are placed in code order within that
// span, and its block heads check the watchdog only. Calls and block moves check the watchdog but
// never yield (game/sprites/status_ops.h): yields happen only at the routines' entries. In ROM
// address order: $C507, $C5E2, $C64F, $C68C, $C6BB, $C6E7, $C716, $C735.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/effects_ops.h"

using namespace fx;

namespace {

enum {
  kEffectLevelDp = 0xE2, kEffectPhaseDp = 0xE3, kEffectFramesDp = 0xE4,
  kEffectLiftDp = 0xE5, kShapeFrameDp = 0xDD, kShapeLowerDp = 0xDE, kPlayerTilesDp = 0xF3, kGlowIndexDp = 0xED,
};
enum {
  kEffectColour = 0x0638, kEffectEntries = 0x02F0, kEffectHigh = 0x040F,
  kPlayerEntries = 0x0200, kPlayerHigh = 0x0400,
};
// ROM tables of bank $00 (back to back) and the shape tables of bank $02.
enum {
  kFrameOffsets = 0xC755, kFrameOffsetsC6BB = 0xC762, kFrameExtraX = 0xC76F, kPhaseLift = 0xC77C,
  kPhaseTile = 0xC77F,
};
enum : uint32_t {
  kShapeC68C = 0x02C630, kShapeC6BB = 0x02C658, kShapeC6E7 = 0x02C682, kShapeC716 = 0x02C6AA,
};
enum { kEffectAttributes = 0x33, kHiddenXY = 0x8080 };

// Phase set-up with index i: the phase's tile into entries 60-63, attributes $33, DP $E5 :=
// the phase's vertical offset. 8-bit registers.
// est. LDX #i (2) LDA $C77F,X (4) STA $02F2 (4) STA $02F6 (4) STA $02FA (4) STA $02FE (4)
//      LDA #$33 (2) STA $02F3 (4) STA $02F7 (4) STA $02FB (4) STA $02FF (4) LDA $C77C,X (4)
//      STA $E5 (3) = 47
enum { kPhaseSetupCycles = 47 };
void phase_setup(CpuContext *ctx, uint8_t i) {
  op_ldx(ctx, i);
  so_lda_x(ctx, kPhaseTile);
  for (int e = 0; e < 4; e++) so_sta(ctx, (uint16_t)(kEffectEntries + 2 + 4 * e));
  op_lda(ctx, kEffectAttributes);
  for (int e = 0; e < 4; e++) so_sta(ctx, (uint16_t)(kEffectEntries + 3 + 4 * e));
  so_lda_x(ctx, kPhaseLift);
  so_sta_dp(ctx, kEffectLiftDp);
}

}  // namespace

// ---- $C507: effect step ----
// Once per race frame (race_status 0, no loss sequence): hides the figure while $0F50 is set
// or the effect is idle, otherwise plays the start sequence or the loop step and draws.
// Caller's P restored.
ZevazeResult bank_00_C507_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C507);
  // est. PHP (3) SEP #$30 (3) LDA $0F50 (4) BNE (2) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x30);
  so_lda(ctx, kDemoRaceNumber);
  OP_BRANCH(!ctx->flag_z, hide);
  // est. LDA $E1 (3) BEQ (2) = 5
  ZV_CHARGE(5);
  so_lda_dp(ctx, kEffectStateDp);
  OP_BRANCH(ctx->flag_z, hide);
  // est. BPL (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(!ctx->flag_n, loop_step);
  // est. AND #$7F (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_and(ctx, 0x7F);
  OP_BRANCH(ctx->flag_z, start_white);
  // est. CMP #$01 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x01);
  OP_BRANCH(ctx->flag_z, start_second);
  // est. CMP #$02 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, start_third);

  // $83 and above: the last start step.
  // est. DEC $E4 (5) BNE (2) = 7
  ZV_CHARGE(7);
  op_dec_dp(ctx, kEffectFramesDp);
  zv_dp_cycle(ctx);
  OP_BRANCH(!ctx->flag_z, start_draw);
  // est. LDA #$04 (2) STA $E1 (3) LDA #$01 (2) STA $E4 (3) STZ $E3 (3) STZ $E2 (3) BRA (3) = 19
  ZV_CHARGE(19);
  op_lda(ctx, 0x04);
  so_sta_dp(ctx, kEffectStateDp);
  op_lda(ctx, 0x01);
  so_sta_dp(ctx, kEffectFramesDp);
  stz_dp(ctx, kEffectPhaseDp);
  stz_dp(ctx, kEffectLevelDp);
  goto start_draw;

start_white:
  // est. LDA #$81 (2) STA $E1 (3) LDA #$FF (2) STA $0638 (4) STA $0639 (4) BRA (3)
  //      = 18 + 47 (the phase set-up)
  ZV_BLOCK_WATCH(18 + kPhaseSetupCycles);
  op_lda(ctx, 0x81);
  so_sta_dp(ctx, kEffectStateDp);
  op_lda(ctx, 0xFF);
  so_sta(ctx, kEffectColour);
  so_sta(ctx, kEffectColour + 1);
  phase_setup(ctx, 2);
  goto start_draw;

start_second:
  // est. LDA #$82 (2) STA $E1 (3) LDA #$02 (2) STA $E4 (3) BRA (3) = 13 + 47 (the phase set-up)
  ZV_BLOCK_WATCH(13 + kPhaseSetupCycles);
  op_lda(ctx, 0x82);
  so_sta_dp(ctx, kEffectStateDp);
  op_lda(ctx, 0x02);
  so_sta_dp(ctx, kEffectFramesDp);
  phase_setup(ctx, 1);
  goto start_draw;

start_third:
  // est. DEC $E4 (5) BNE (2) = 7
  ZV_BLOCK_WATCH(7);
  op_dec_dp(ctx, kEffectFramesDp);
  zv_dp_cycle(ctx);
  OP_BRANCH(!ctx->flag_z, start_draw);
  // est. LDA #$83 (2) STA $E1 (3) LDA #$01 (2) STA $D0 (3) STZ $ED (3) LDA #$02 (2) STA $E4 (3)
  //      = 18 + 47 (the phase set-up)
  ZV_CHARGE(18 + kPhaseSetupCycles);
  op_lda(ctx, 0x83);
  so_sta_dp(ctx, kEffectStateDp);
  op_lda(ctx, 0x01);
  so_sta_dp(ctx, kBlinkPhaseDp);
  stz_dp(ctx, kGlowIndexDp);
  op_lda(ctx, 0x02);
  so_sta_dp(ctx, kEffectFramesDp);
  phase_setup(ctx, 0);

start_draw:
  // est. JSR $C64F (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x00C57A, 0x00C64F, bank_00_C64F);
  // est. PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00C57E);

loop_step:
  // est. DEC $E4 (5) BEQ (2) = 7
  ZV_BLOCK_WATCH(7);
  op_dec_dp(ctx, kEffectFramesDp);
  zv_dp_cycle(ctx);
  OP_BRANCH(ctx->flag_z, next_phase);
  // est. LDA $E3 (3) CMP #$03 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  so_lda_dp(ctx, kEffectPhaseDp);
  op_cmp(ctx, 0x03);
  OP_BRANCH(ctx->flag_z, hide);
  // est. JSR $C64F (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00C58A, 0x00C64F, bank_00_C64F);
  // est. PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00C58E);

next_phase:
  // est. DEC $E3 (5) BPL (2) = 7
  ZV_BLOCK_WATCH(7);
  op_dec_dp(ctx, kEffectPhaseDp);
  zv_dp_cycle(ctx);
  OP_BRANCH(!ctx->flag_n, visible_phase);
  // The hidden phase: the loop's phase length shrinks by one frame, down to 1.
  // est. LDA #$03 (2) STA $E3 (3) LDA $E1 (3) DEC A (2) BNE (2) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0x03);
  so_sta_dp(ctx, kEffectPhaseDp);
  so_lda_dp(ctx, kEffectStateDp);
  op_dec_a(ctx);
  if (ctx->flag_z) {
    // est. INC A (2) = 2
    ZV_CHARGE(2);
    op_inc_a(ctx);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $E1 (3) STA $E4 (3) BRA (3) = 9
  ZV_BLOCK_WATCH(9);
  so_sta_dp(ctx, kEffectStateDp);
  so_sta_dp(ctx, kEffectFramesDp);
  goto hide;

visible_phase:
  // est. LDA $E1 (3) STA $E4 (3) JSR $C64F (6) = 12 + 47 (the phase set-up, with LDX $E3 for
  //      its LDX #i)
  ZV_BLOCK_WATCH(12 + kPhaseSetupCycles);
  so_lda_dp(ctx, kEffectStateDp);
  so_sta_dp(ctx, kEffectFramesDp);
  phase_setup(ctx, dp8(ctx, kEffectPhaseDp));
  ZV_JSR_WATCH(0x00C5CC, 0x00C64F, bank_00_C64F);
  // The shape routine has left a 16-bit accumulator: the colour step's M0X1 entry.
  // est. JSR $C5E2 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00C5CF, 0x00C5E2, bank_00_C5E2);
  // est. PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00C5D3);

hide:
  // est. JSR $C735 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x00C5DD, 0x00C735, bank_00_C735);
  // est. PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00C5E1);
}

// ---- $C5E2: colour step ----
// Moves the colour level DP $E2 one step towards the player's speed target (speed >> 3,
// at most $FF, times $5E / 256: 0 to $5D), dropping to the target at once, and stores the
// ramp's colour for that level into colour 12 of sprite palette 1. Entered with a 16-bit
// accumulator; returns with an 8-bit one.
ZevazeResult bank_00_C5E2_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00C5E2);
  // [$C5E2] LDA $0B20 (5) CMP #$07FF (3) BCS (2) = 10
  ZV_CHARGE(10);
  so_lda(ctx, kSlotSpeed);
  op_cmp(ctx, 0x07FF);
  OP_BRANCH(ctx->flag_c, top_speed);
  // [$C5EA] LSR A (2) LSR A (2) LSR A (2) BRA (3) = 9
  ZV_CHARGE(9);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  goto multiply;
top_speed:
  // [$C5EF] LDA #$00FF (3)
  ZV_BLOCK_WATCH(3);
  op_lda(ctx, 0x00FF);
multiply:
  // [$C5F2] SEP #$20 (3) STA $4202 (4) LDA #$5E (2) STA $4203 (4) NOP (2) NOP (2) NOP (2)
  //         NOP (2) LDA $4217 (4) CMP $E2 (3) BCC (2) = 30
  ZV_BLOCK_WATCH(30);
  op_sep(ctx, 0x20);
  so_sta(ctx, 0x4202);
  op_lda(ctx, 0x5E);
  so_sta(ctx, 0x4203);
  so_lda(ctx, 0x4217);
  cmp_dp(ctx, kEffectLevelDp);
  OP_BRANCH(!ctx->flag_c, drop);
  // [$C607] BEQ (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_z, drop);
  // INC $E2 (5) BRA (3) = 8
  ZV_CHARGE(8);
  op_inc_dp(ctx, kEffectLevelDp);
  zv_dp_cycle(ctx);
  goto colour;
drop:
  // [$C60D] STA $E2 (3)
  ZV_BLOCK_WATCH(3);
  so_sta_dp(ctx, kEffectLevelDp);
colour:
  // [$C60F] LDA $E2 (3) JSR $C61C (6) = 9
  ZV_BLOCK_WATCH(9);
  so_lda_dp(ctx, kEffectLevelDp);
  ZV_JSR_WATCH(0x00C611, 0x00C61C, bank_00_C61C);
  // [$C614] STA $0638 (4) XBA (3) STA $0639 (4) RTS (6) = 17
  ZV_CHARGE(17);
  so_sta(ctx, kEffectColour);
  op_xba(ctx);
  so_sta(ctx, kEffectColour + 1);
  ZV_RTS(0x00C61B);
}

// ---- $C64F: placement ----
// Copies the effect's tile to entries 0-3 while DP $F3 is set, sets the base position
// (DP $20 := screen X - $18, DP $21 := screen Y - $20 - borrow + DP $E5, two lines lower
// while DP $DE bit 7 is set) and the frame index Y (DP $DD, or (DP $DD & $7F) + 11 when its
// bit 7 is set), then jumps through $00E6 to the shape routine, whose return ends this call.
// An address there other than the four shapes goes to the runtime's dispatch.
ZevazeResult bank_00_C64F_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C64F);
  // [$C64F] LDA $F3 (3) BEQ (2) = 5
  ZV_CHARGE(5);
  so_lda_dp(ctx, kPlayerTilesDp);
  OP_BRANCH(ctx->flag_z, base);
  // [$C653] LDA $02F2 (4) STA $0202 (4) STA $0206 (4) STA $020A (4) STA $020E (4)
  //         STZ $0400 (4) = 24
  ZV_CHARGE(24);
  so_lda(ctx, kEffectEntries + 2);
  for (int e = 0; e < 4; e++) so_sta(ctx, (uint16_t)(kPlayerEntries + 2 + 4 * e));
  so_stz(ctx, kPlayerHigh);
base:
  // [$C665] LDA $0C70 (4) SEC (2) SBC #$18 (2) STA $20 (3) LDA $0C80 (4) SBC #$20 (2) CLC (2)
  //         ADC $E5 (3) STA $21 (3) LDA $DE (3) BPL (2) = 30
  ZV_BLOCK_WATCH(30);
  figure_base(ctx, kEffectLiftDp);
  so_lda_dp(ctx, kShapeLowerDp);
  OP_BRANCH(!ctx->flag_n, frame);
  // [$C67B] INC $21 (5) INC $21 (5) = 10
  ZV_CHARGE(10);
  op_inc_dp(ctx, kFigureBaseYDp);
  op_inc_dp(ctx, kFigureBaseYDp);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
frame:
  // [$C67F] LDA $DD (3) BPL (2) = 5
  ZV_BLOCK_WATCH(5);
  so_lda_dp(ctx, kShapeFrameDp);
  OP_BRANCH(!ctx->flag_n, index);
  // [$C683] AND #$7F (2) CLC (2) ADC #$0B (2) = 6
  ZV_CHARGE(6);
  op_and(ctx, 0x7F);
  op_clc(ctx);
  op_adc(ctx, 0x0B);
index:
  // [$C688] TAY (2) JMP ($00E6) (5) = 7
  ZV_BLOCK_WATCH(7);
  op_tay(ctx);
  {
    uint16_t target = rd16(ctx, a24(0x00, kEffectShapeRoutine));
    switch (target) {
      case 0xC68C: ZV_JMP(0x00C689, 0x00C68C, bank_00_C68C);
      case 0xC6BB: ZV_JMP(0x00C689, 0x00C6BB, bank_00_C6BB);
      case 0xC6E7: ZV_JMP(0x00C689, 0x00C6E7, bank_00_C6E7);
      case 0xC716: ZV_JMP(0x00C689, 0x00C716, bank_00_C716);
      default: break;
    }
    ZV_JMP_COMPUTED(0x00C689, a24(0x00, target));
  }
}

namespace {

// One entry's position word: the 16-bit load from the bank $02 table at X, plus DP $20 (the
// carry running on from the previous sum), stored as the entry's X and Y.
// LDA long,X (6) ADC $20 (4) STA abs (5) = 15
enum { kShapeEntryCycles = 15 };
void shape_entry(CpuContext *ctx, uint32_t table, int entry) {
  lda_long_x(ctx, table);
  adc_dp(ctx, kFigureBaseXDp);
  so_sta(ctx, (uint16_t)(kEffectEntries + 4 * entry));
}
// LDX #high (2) STX $040F (4) RTS (6) = 12; X = the high-table byte.
enum { kShapeExitCycles = 12 };
void shape_high(CpuContext *ctx, uint8_t high) {
  op_ldx(ctx, high);
  stx(ctx, kEffectHigh);
}

}  // namespace

// ---- $C68C: four-sprite shape ----
// Entries 60-63 at the frame's four offsets from $02:C630 (frame at $00:C755[Y]), all small.
ZevazeResult bank_00_C68C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C68C);
  // [$C68C] REP #$21 (3) LDX $C755,Y (4) 4 x (LDA long,X (6) ADC $20 (4) STA abs (5))
  //         LDX #$00 (2) STX $040F (4) RTS (6) = 79
  ZV_CHARGE(7 + 4 * kShapeEntryCycles + kShapeExitCycles);
  op_rep(ctx, 0x21);
  ldx_y(ctx, kFrameOffsets);
  for (int e = 0; e < 4; e++) shape_entry(ctx, kShapeC68C + 2u * e, e);
  shape_high(ctx, 0x00);
  ZV_RTS(0x00C6BA);
}

// ---- $C6BB: three-sprite shape ----
// Entries 60-62 at the frame's offsets from $02:C658 (frame at $00:C762[Y]), entry 60
// moved right by $00:C76F[Y]; entry 63 keeps its X and Y and is made large with X bit 8.
ZevazeResult bank_00_C6BB_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C6BB);
  // [$C6BB] REP #$21 (3) LDX $C762,Y (4) LDA $C76F,Y (5) AND #$00FF (3) ADC $02C658,X (6)
  //         ADC $20 (4) STA $02F0 (5) 2 x (LDA long,X (6) ADC $20 (4) STA abs (5))
  //         LDX #$C0 (2) STX $040F (4) RTS (6) = 72
  ZV_CHARGE(30 + 2 * kShapeEntryCycles + kShapeExitCycles);
  op_rep(ctx, 0x21);
  ldx_y(ctx, kFrameOffsetsC6BB);
  so_lda_y(ctx, kFrameExtraX);
  op_and(ctx, 0x00FF);
  adc_long_x(ctx, kShapeC6BB);
  adc_dp(ctx, kFigureBaseXDp);
  so_sta(ctx, kEffectEntries);
  shape_entry(ctx, kShapeC6BB + 2, 1);
  shape_entry(ctx, kShapeC6BB + 4, 2);
  shape_high(ctx, 0xC0);
  ZV_RTS(0x00C6E6);
}

// ---- $C6E7: four-sprite shape ----
// Entries 60-63 at the frame's four offsets from $02:C682 (frame at $00:C755[Y]), all small.
ZevazeResult bank_00_C6E7_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C6E7);
  // [$C6E7] REP #$21 (3) LDX $C755,Y (4) 4 x (LDA long,X (6) ADC $20 (4) STA abs (5))
  //         LDX #$00 (2) STX $040F (4) RTS (6) = 79
  ZV_CHARGE(7 + 4 * kShapeEntryCycles + kShapeExitCycles);
  op_rep(ctx, 0x21);
  ldx_y(ctx, kFrameOffsets);
  for (int e = 0; e < 4; e++) shape_entry(ctx, kShapeC6E7 + 2u * e, e);
  shape_high(ctx, 0x00);
  ZV_RTS(0x00C715);
}

// ---- $C716: two-sprite shape ----
// Entries 60-61 at the frame's offsets from $02:C6AA (frame at half $00:C755[Y]); entries
// 62 and 63 keep their X and Y and are made large with X bit 8.
ZevazeResult bank_00_C716_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C716);
  // [$C716] LDA $C755,Y (4) LSR A (2) TAX (2) REP #$21 (3) 2 x (LDA long,X (6) ADC $20 (4)
  //         STA abs (5)) LDX #$F0 (2) STX $040F (4) RTS (6) = 53
  ZV_CHARGE(11 + 2 * kShapeEntryCycles + kShapeExitCycles);
  so_lda_y(ctx, kFrameOffsets);
  op_lsr_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x21);
  shape_entry(ctx, kShapeC716, 0);
  shape_entry(ctx, kShapeC716 + 2, 1);
  shape_high(ctx, 0xF0);
  ZV_RTS(0x00C734);
}

// ---- $C735: hide ----
// Entries 60-63 at X = Y = $80 with X bit 8 and the large size ($040F := $FF), and entries
// 0-3 likewise by their high-table byte while DP $F3 is set. Returns with an 8-bit
// accumulator, X = $FF, Y = DP $F3.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult effect_hide(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00C735, 0));
  // [$C735] REP #$20 (3) LDA #$8080 (3) STA $02F0 (5) STA $02F4 (5) STA $02F8 (5)
  //         STA $02FC (5) SEP #$20 (3) LDX #$FF (2) STX $040F (4) LDY $F3 (3) BEQ (2) = 40
  ZV_CHARGE(40);
  op_rep(ctx, 0x20);
  op_lda(ctx, kHiddenXY);
  for (int e = 0; e < 4; e++) so_sta(ctx, (uint16_t)(kEffectEntries + 4 * e));
  op_sep(ctx, 0x20);
  op_ldx(ctx, 0xFF);
  stx(ctx, kEffectHigh);
  ldy_dp(ctx, kPlayerTilesDp);
  OP_BRANCH(ctx->flag_z, done);
  // [$C751] STX $0400 (4) = 4
  ZV_CHARGE(4);
  stx(ctx, kPlayerHigh);
done:
  // [$C754] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00C754);
}
ZevazeResult bank_00_C735_M0X1(CpuContext *ctx) { return effect_hide(ctx, __func__); }
ZevazeResult bank_00_C735_M1X1(CpuContext *ctx) { return effect_hide(ctx, __func__); }
