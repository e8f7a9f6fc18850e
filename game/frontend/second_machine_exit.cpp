// The last front-end menu steps: the second-machine grid (an entry step and the grid step,
// five entries: a 2 x 2 block and one entry below, stored as machine 0-3 or $FF for none)
// and the step that leaves the front end for the race mode. Sub-mode handlers reached through
// the dispatch table once per frame; they end with RTL.
//
// The instruction bytes are worked out from the steps; the sequence fills each routine's ROM
// span exactly (the ROM tables at $8637 and $8788 follow the RTLs at $8636 and $8787) and
// puts the returns where they are, but the call sites inside it are estimates and do not
// yield (the watch-only forms); the cycle charges are the sums of that sequence, documented as
// estimates; branch targets check the watchdog only.
// In ROM address order: $85FC, $8712, $8857.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kSmPadHighDp = 0x68,             // newly pressed buttons, high byte
  kSmIdleHighDp = 0xF1,            // idle_counter, high byte
  kSmBgScreenBases = 0x2107,       // BG1SC, then BG2SC
  kSmCursorSprite = 0x0200,        // oam_buffer: sprite 0
  kSmOamHighTable = 0x0400,        // oam_buffer: high-table byte of sprites 0-3
  kSmEntryOfChoiceLong = 0x038637, // grid entry of second_vehicle_choice + 1
  kSmChoiceOfEntryLong = 0x038788, // second_vehicle_choice of a grid entry
};

enum : uint8_t { kSmSelect = 0x20 };

inline void sm_lda_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_lda(ctx, dpm(ctx, off));
}
inline void sm_sta_dp(CpuContext *ctx, uint8_t off, uint8_t v) {
  zv_dp_cycle(ctx);
  dp8w(ctx, off, v);
}

}  // namespace

// ---- $85FC: second-machine entry step ----
// Swaps the BG1 and BG2 tile maps at once (a direct mid-frame write: BG1SC $13, BG2SC $03).
// Without a race type the grid is skipped: the cursor sprite goes to its first entry and the
// sub-mode moves on by two; otherwise the cursor goes to the grid entry of the current choice
// and the sub-mode moves on to the grid step.
ZevazeResult bank_03_85FC_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0385FC);
  // est. [$85FC] REP #$20 (3) LDA #$0313 (3) STA $2107 (5) LDX $58 (3) BNE $8621 (2) = 16
  ZV_CHARGE(16);
  op_rep(ctx, 0x20);
  op_lda(ctx, 0x0313);
  abs16w(ctx, kSmBgScreenBases, ctx->a);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kRaceTypeDp));
  OP_BRANCH(!ctx->flag_z, grid);
  // est. [$8608] LDA #$5870 (3) STA $0200 (5) LDA #$732F (3) STA $0202 (5) SEP #$20 (3) LDX #$00 (2)
  // JSR $8919 (6) = 27
  ZV_CHARGE(27);
  op_lda(ctx, 0x5870);
  abs16w(ctx, kSmCursorSprite, ctx->a);
  op_lda(ctx, 0x732F);
  abs16w(ctx, kSmCursorSprite + 2, ctx->a);
  op_sep(ctx, 0x20);
  op_ldx(ctx, 0x00);
  ZV_JSR_WATCH(0x038618, 0x038919, bank_03_8919);
  // est. [$861B] STZ $5A (3) INC $55 (5) BRA $8630 (3) = 11
  ZV_CHARGE(11);
  sm_sta_dp(ctx, kMenuCursorDp, 0x00);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kGameSubmodeDp);
  goto leave;
grid:
  // est. [$8621] SEP #$20 (3) LDX $0CF2 (4) INX (2) LDA $038637,X (5) STA $5A (3) JSR $8A49 (6) = 23
  ZV_BLOCK_WATCH(23);
  op_sep(ctx, 0x20);
  op_ldx(ctx, abs8(ctx, kSecondVehicleChoice));
  op_inx(ctx);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kSmEntryOfChoiceLong)));
  sm_sta_dp(ctx, kMenuCursorDp, (uint8_t)ctx->a);
  ZV_JSR_WATCH(0x03862D, 0x038A49, bank_03_8A49);
  // est. [$8630] INC $55 (5) LDA #$01 (2) STA $F1 (3) RTL (6) = 16
  ZV_CHARGE(16);
  goto tail;
leave:
  // est. [$8630] INC $55 (5) LDA #$01 (2) STA $F1 (3) RTL (6) = 16
  ZV_BLOCK_WATCH(16);
tail:
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kGameSubmodeDp);
  op_lda(ctx, 0x01);
  sm_sta_dp(ctx, kSmIdleHighDp, 0x01);
  ZV_RTL(0x038636);
}

// ---- $8712: second-machine grid step ----
// Select runs through the five entries in turn; Right, Left, Down and Up move within the grid
// (a move onto the same entry does nothing). A confirm stores the entry's machine, requests
// the fade, sets port-0 bit 7 and sub-mode 7.
ZevazeResult bank_03_8712_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038712);
  // est. [$8712] LDA #$E8 (2) STA $0400 (4) JSR $8085 (6) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0xE8);
  abs8w(ctx, kSmOamHighTable, 0xE8);
  ZV_JSR_WATCH(0x038717, 0x038085, bank_03_8085);
  // est. [$871A] BCS $8772 (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, confirm);
  // est. [$871C] LDA $68 (3) BIT #$20 (2) BNE $872F (2) = 7
  ZV_CHARGE(7);
  sm_lda_dp(ctx, kSmPadHighDp);
  op_bit_imm(ctx, kSmSelect);
  OP_BRANCH(!ctx->flag_z, select);
  // Right, Left, Down, Up are bits 0-3: shifted out in that order.
  // est. [$8722] LSR A (2) BCS $873A (2) = 4
  ZV_CHARGE(4);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, right);
  // est. [$8725] LSR A (2) BCS $8744 (2) = 4
  ZV_CHARGE(4);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, left);
  // est. [$8728] LSR A (2) BCS $874A (2) = 4
  ZV_CHARGE(4);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, down);
  // est. [$872B] LSR A (2) BCS $8758 (2) = 4
  ZV_CHARGE(4);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, up);
  // [$872E] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x03872E);
select:
  // est. [$872F] LDA $5A (3) INC A (2) CMP #$05 (2) BNE $8764 (2) = 9
  ZV_BLOCK_WATCH(9);
  sm_lda_dp(ctx, kMenuCursorDp);
  op_inc_a(ctx);
  op_cmp(ctx, 0x05);
  OP_BRANCH(!ctx->flag_z, moved);
  // est. [$8736] LDA #$00 (2) BRA $8764 (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x00);
  goto moved;
right:
  // est. [$873A] LDA $5A (3) CMP #$04 (2) BEQ $8764 (2) = 7
  ZV_BLOCK_WATCH(7);
  sm_lda_dp(ctx, kMenuCursorDp);
  op_cmp(ctx, 0x04);
  OP_BRANCH(ctx->flag_z, moved);
  // est. [$8740] ORA #$01 (2) BRA $8764 (3) = 5
  ZV_CHARGE(5);
  op_ora(ctx, 0x01);
  goto moved;
left:
  // est. [$8744] LDA $5A (3) AND #$06 (2) BRA $8764 (3) = 8
  ZV_BLOCK_WATCH(8);
  sm_lda_dp(ctx, kMenuCursorDp);
  op_and(ctx, 0x06);
  goto moved;
down:
  // est. [$874A] LDA $5A (3) CMP #$02 (2) BCS $8754 (2) = 7
  ZV_BLOCK_WATCH(7);
  sm_lda_dp(ctx, kMenuCursorDp);
  op_cmp(ctx, 0x02);
  OP_BRANCH(ctx->flag_c, down_bottom);
  // est. [$8750] ORA #$02 (2) BRA $8764 (3) = 5
  ZV_CHARGE(5);
  op_ora(ctx, 0x02);
  goto moved;
down_bottom:
  // est. [$8754] LDA #$04 (2) BRA $8764 (3) = 5
  ZV_BLOCK_WATCH(5);
  op_lda(ctx, 0x04);
  goto moved;
up:
  // est. [$8758] LDA $5A (3) CMP #$04 (2) BNE $8762 (2) = 7
  ZV_BLOCK_WATCH(7);
  sm_lda_dp(ctx, kMenuCursorDp);
  op_cmp(ctx, 0x04);
  OP_BRANCH(!ctx->flag_z, up_column);
  // est. [$875E] LDA #$02 (2) BRA $8764 (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x02);
  goto moved;
up_column:
  // est. [$8762] AND #$01 (2) = 2
  ZV_BLOCK_WATCH(2);
  op_and(ctx, 0x01);
  goto moved;
moved:
  // est. [$8764] CMP $5A (3) BEQ $8771 (2) = 5
  ZV_BLOCK_WATCH(5);
  zv_dp_cycle(ctx);
  op_cmp(ctx, dp8(ctx, kMenuCursorDp));
  OP_BRANCH(ctx->flag_z, same);
  // est. [$8768] STA $5A (3) JSL $03805B (8) = 11
  ZV_CHARGE(11);
  sm_sta_dp(ctx, kMenuCursorDp, (uint8_t)ctx->a);
  ZV_JSL_WATCH(0x03876A, 0x03805B, bank_03_805B);
  // est. [$876E] JSR $8A49 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x03876E, 0x038A49, bank_03_8A49);
  // [$8771] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x038771);
same:
  // [$8771] RTL (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTL(0x038771);
confirm:
  // est. [$8772] LDX $5A (3) LDA $038788,X (5) STA $0CF2 (4) LDA #$02 (2) STA $60 (3) LDA #$07 (2)
  // STA $55 (3) LDA #$80 (2) TSB $46 (5) RTL (6) = 35
  ZV_BLOCK_WATCH(35);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kMenuCursorDp));
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kSmChoiceOfEntryLong)));
  abs8w(ctx, kSecondVehicleChoice, (uint8_t)ctx->a);
  op_lda(ctx, 0x02);
  sm_sta_dp(ctx, kFadeRequestDp, 0x02);
  op_lda(ctx, 0x07);
  sm_sta_dp(ctx, kGameSubmodeDp, 0x07);
  op_lda(ctx, 0x80);
  zv_dp_cycle(ctx);
  dp8w(ctx, kSoundCommandPort0Dp, (uint8_t)op_tsb(ctx, dp8(ctx, kSoundCommandPort0Dp)));
  ZV_RTL(0x038787);
}

// ---- $8857: front-end exit step ----
// Window effects and HDMA off, the OAM upload back to the whole buffer; on to the next game
// mode with race_type as its sub-mode.
ZevazeResult bank_03_8857_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038857);
  // [$8857] STZ $71 (3) STZ $6E (3) STZ $5E (3) STZ $6B (3) STZ $50 (3) INC $54 (5) LDA $58 (3)
  // STA $55 (3) STZ $56 (3) RTL (6) = 35
  ZV_CHARGE(35);
  sm_sta_dp(ctx, kWindowW12selDp, 0x00);
  sm_sta_dp(ctx, kWindowTmwDp, 0x00);
  sm_sta_dp(ctx, kHdmaEnableShadowDp, 0x00);
  sm_sta_dp(ctx, kWindowModeDp, 0x00);
  sm_sta_dp(ctx, kOamUploadModeDp, 0x00);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kGameModeDp);
  sm_lda_dp(ctx, kRaceTypeDp);
  sm_sta_dp(ctx, kGameSubmodeDp, (uint8_t)ctx->a);
  sm_sta_dp(ctx, kGameStepDp, 0x00);
  ZV_RTL(0x038869);
}
