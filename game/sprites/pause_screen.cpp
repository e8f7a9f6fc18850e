// START during a race: the pause screen. START handling saves the sprites the pause screen
// uses (entries 0-19 and 52-59 and the high-table bytes $0400-$040F into the staging buffer
// $0480-$04FF), hides them by their high-table bits, draws the pause texts and the two-position
// cursor (entries 56-59) and switches game_submode to 5; during an attract-mode demo START ends
// the demo instead. The pause mode handler then moves and blinks the cursor, and on START
// resumes (the saved sprites back, game_submode 3) or leaves the race (result cells, one tile
// upload, a fade-out, sound bit 7, game_submode 4).
//
// D = 0 and DB = $00 by the callers' contract. START handling's first part fills $C8F0-$C909 and
// the demo tail $C90A-$C915 exactly (exact charges); the pause opening that follows the tail and
// the mode handler are worked out from their steps: their charges are estimates (est.), their call
// sites are placed in code order, and their block heads check the watchdog only. The three block
// copies run as MVN does (A = $FFFF, X and Y past the areas, DB = $00 after) at 7 cycles a byte,
// without a yield inside them, since their ROM addresses are not known. Calls and block moves check
// the watchdog but never yield (game/sprites/status_ops.h): yields happen only at the routines'
// entries. In ROM address order: $C8F0, $C90A, $C9C0.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/effects_ops.h"

using namespace fx;

namespace {

enum { kPadPressedHighDp = kPadPressedDp + 1, kRaceFlagFdDp = 0xFD, kRaceFlagF6Dp = 0xF6 };
enum {
  kStartButton = 0x10, kLeftButton = 0x02, kRightButton = 0x01, kCursorLeft = 0x48, kCursorRight = 0x8C,
  kCursorSpan = 0x1C, kPauseSubmode = 5, kResumeSubmode = 3, kLeaveSubmode = 4, kDemoEndCursor = 5,
};
enum {
  kEntries0 = 0x0200, kEntries52 = 0x02D0, kCursorEntries = 0x02E0, kSaveEntries0 = 0x0480,
  kSaveEntries52 = 0x04D0, kSaveHigh = 0x04F0, kHighEntries16 = 0x0404, kHighEntries52 = 0x040D,
  kHighEntries56 = 0x040E,
};
enum { kTopTexts = 0xC98C, kLowerTexts = 0xC992, kCursorSprites = 0xC9B0 };

// A block move of bank $00 with 16-bit registers: A + 1 bytes from X to Y, as MVN $00,$00.
void copy_block(CpuContext *ctx, uint16_t count_less_one, uint16_t from, uint16_t to) {
  op_lda(ctx, count_less_one);
  op_ldx(ctx, from);
  op_ldy(ctx, to);
  so_mvn(ctx, 0x00, 0x00);
}
// LDA #n-1 (3) LDX #from (3) LDY #to (3) MVN (7) = 16, then 7 per further byte.
enum { kCopyCycles = 16 };

}  // namespace

// ---- $C8F0: START handling ----
// Nothing to do (carry clear) without a new START, or while race_status is non-zero outside a
// demo; in a demo, ends it through $C90A (the carry as the caller had it); otherwise opens the
// pause screen and returns with the carry set. Caller's P restored in all three cases.
ZevazeResult bank_00_C8F0_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C8F0);
  // [$C8F0] PHP (3) SEP #$30 (3) LDA $5B (3) BNE (2) = 11
  ZV_CHARGE(11);
  op_php(ctx);
  op_sep(ctx, 0x30);
  so_lda_dp(ctx, kAttractModeDp);
  OP_BRANCH(!ctx->flag_z, start_press);
  // [$C8F7] LDA $C3 (3) BNE (2) = 5
  ZV_CHARGE(5);
  so_lda_dp(ctx, kRaceStatusDp);
  OP_BRANCH(!ctx->flag_z, nothing);
start_press:
  // [$C8FB] LDA $68 (3) AND #$10 (2) BEQ (2) = 7
  ZV_BLOCK_WATCH(7);
  so_lda_dp(ctx, kPadPressedHighDp);
  op_and(ctx, kStartButton);
  OP_BRANCH(ctx->flag_z, nothing);
  // [$C901] LDA $5B (3) BNE (2) = 5
  ZV_CHARGE(5);
  so_lda_dp(ctx, kAttractModeDp);
  if (!ctx->flag_z) {
    zv_cycle(ctx);
    ZV_JMP(0x00C903, 0x00C90A, bank_00_C90A);
  }
  // [$C905] BRA (3) = 3
  ZV_CHARGE(3);
  goto open_pause;
nothing:
  // [$C907] PLP (4) CLC (2) RTS (6) = 12
  ZV_BLOCK_WATCH(12);
  op_plp(ctx);
  op_clc(ctx);
  ZV_RTS(0x00C909);

open_pause:
  // The pause opening, after the demo tail.
  // est. REP #$30 (3) JSR $F9E5 (6) = 9
  ZV_BLOCK_WATCH(9);
  op_rep(ctx, 0x30);
  ZV_JSR_WATCH(0x00C918, 0x00F9E5, bank_00_F9E5);
  // Save entries 0-19, entries 52-59 and the high-table bytes of entries 0-63.
  // est. charged 48: three block copies (7 a further byte, at run time),
  // + 3 x (LDA #$nnnn (3) LDX #$nnnn (3) LDY #$nnnn (3) MVN (7))
  ZV_CHARGE(3 * kCopyCycles);
  copy_block(ctx, 0x004F, kEntries0, kSaveEntries0);
  copy_block(ctx, 0x001F, kEntries52, kSaveEntries52);
  copy_block(ctx, 0x000F, kOamHighTable, kSaveHigh);
  // Hide them by X bit 8 and the large size.
  // est. SEP #$10 (3) LDA #$FFFF (3) STA $0400 (5) STA $0402 (5) STA $040D (5) SEP #$20 (3)
  //      STA $0404 (4) REP #$20 (3) = 31
  ZV_CHARGE(31);
  op_sep(ctx, 0x10);
  op_lda(ctx, 0xFFFF);
  so_sta(ctx, kOamHighTable);
  so_sta(ctx, kOamHighTable + 2);
  so_sta(ctx, kHighEntries52);
  op_sep(ctx, 0x20);
  so_sta(ctx, kHighEntries16);
  op_rep(ctx, 0x20);
  // The top texts from entry 0, the lower texts from entry 52.
  // est. STZ $4B (4) LDA #$0300 (3) STA $4D (4) LDA #$C98C (3) JSR $D0F5 (6) = 20
  ZV_CHARGE(20);
  stz_dp(ctx, kOamCursorOffsetDp);
  op_lda(ctx, 0x0300);
  so_sta_dp(ctx, kOamCursorByteDp);
  op_lda(ctx, kTopTexts);
  ZV_JSR_WATCH(0x00C95C, 0x00D0F5, bank_00_D0F5);
  // est. LDA #$00D0 (3) STA $4B (4) LDA #$030D (3) STA $4D (4) LDA #$C992 (3) JSR $D0F5 (6)
  //      = 23
  ZV_CHARGE(23);
  op_lda(ctx, 0x00D0);
  so_sta_dp(ctx, kOamCursorOffsetDp);
  op_lda(ctx, 0x030D);
  so_sta_dp(ctx, kOamCursorByteDp);
  op_lda(ctx, kLowerTexts);
  ZV_JSR_WATCH(0x00C96C, 0x00D0F5, bank_00_D0F5);
  // The cursor sprites, last word first.
  // est. LDX #$0E (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x0E);
  for (;;) {
    // est. LDA $C9B0,X (5) STA $02E0,X (6) DEX (2) DEX (2) BPL (2) = 17
    ZV_BLOCK_WATCH(17);
    so_lda_x(ctx, kCursorSprites);
    so_sta_x(ctx, kCursorEntries);
    op_dex(ctx);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // est. SEP #$20 (3) STZ $040E (4) LDA #$05 (2) STA $55 (3) PLP (4) SEC (2) RTS (6) = 24
  ZV_CHARGE(24);
  op_sep(ctx, 0x20);
  so_stz(ctx, kHighEntries56);
  op_lda(ctx, kPauseSubmode);
  so_sta_dp(ctx, kGameSubmodeDp);
  op_plp(ctx);
  op_sec(ctx);
  ZV_RTS(0x00C989);
}

// ---- $C90A: end of a demo race ----
// Reached by a jump after the caller pushed P: menu_cursor := 5, game_submode := 4,
// game_step := 0; pulls that P and returns to the caller's caller.
ZevazeResult bank_00_C90A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C90A);
  // Jumped to from a routine's frame with that routine's P on top: the return this tail makes
  // is the one above the P, at the inherited entry S.
  so_expect_from_entry_s(ctx, &zv_frame);
  // [$C90A] LDA #$05 (2) STA $5A (3) LDA #$04 (2) STA $55 (3) STZ $56 (3) PLP (4) RTS (6) = 23
  ZV_CHARGE(23);
  op_lda(ctx, kDemoEndCursor);
  so_sta_dp(ctx, kMenuCursorDp);
  op_lda(ctx, kLeaveSubmode);
  so_sta_dp(ctx, kGameSubmodeDp);
  stz_dp(ctx, kGameStepDp);
  op_plp(ctx);
  ZV_RTS(0x00C915);
}

// ---- $C9C0: pause mode handler ----
// Once per frame while game_submode is 5. START (after a port-0 pulse): with the cursor at
// $48 leaves the race, otherwise restores the saved sprites and resumes. Without START,
// Right ($8C, winning over Left) or Left ($48) moves the cursor when it is elsewhere, with a
// pulse; then the cursor shows on frames with frame_counter bit 3 set and hides otherwise.
// Returns with 8-bit registers.
ZevazeResult bank_00_C9C0_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00C9C0);
  // est. LDA $68 (3) BIT #$10 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  so_lda_dp(ctx, kPadPressedHighDp);
  op_bit_imm(ctx, kStartButton);
  OP_BRANCH(ctx->flag_z, cursor);
  // est. JSR $F9E5 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00C9C6, 0x00F9E5, bank_00_F9E5);
  // est. LDA $02E0 (4) CMP #$48 (2) BNE (2) = 8
  ZV_CHARGE(8);
  so_lda(ctx, kCursorEntries);
  op_cmp(ctx, kCursorLeft);
  OP_BRANCH(!ctx->flag_z, resume);
  // Leave the race.
  // est. JSL $039159 (8) = 8
  ZV_CHARGE(8);
  ZV_JSL_WATCH(0x00C9D0, 0x039159, bank_03_9159);
  // est. LDA $0D40 (4) STA $0F38 (4) LDA #$80 (2) STA $0F39 (4) STZ $0F3A (4) JSR $B0C8 (6)
  //      = 24
  ZV_CHARGE(24);
  so_lda(ctx, kSlotLap);
  so_sta(ctx, kRaceEndLaps);
  op_lda(ctx, 0x80);
  so_sta(ctx, kRaceEndCount);
  so_stz(ctx, kRaceEndReason);
  ZV_JSR_WATCH(0x00C9E3, 0x00B0C8, bank_00_B0C8);
  // est. LDA $58 (3) ASL A (2) ORA #$01 (2) STA $5A (3) LDA #$04 (2) STA $55 (3) STZ $56 (3)
  //      LDA #$80 (2) TSB $46 (5) LDA #$02 (2) STA $60 (3) RTS (6) = 36
  ZV_CHARGE(36);
  so_lda_dp(ctx, kRaceTypeDp);
  op_asl_a(ctx);
  op_ora(ctx, 0x01);
  so_sta_dp(ctx, kMenuCursorDp);
  op_lda(ctx, kLeaveSubmode);
  so_sta_dp(ctx, kGameSubmodeDp);
  stz_dp(ctx, kGameStepDp);
  op_lda(ctx, 0x80);
  tsb_dp(ctx, kSoundCommandPort0Dp);
  op_lda(ctx, 0x02);
  so_sta_dp(ctx, kFadeRequestDp);
  ZV_RTS(0x00C9FC);

resume:
  // est. REP #$30 (3) = 3 + 48 (the three block copies, 16 each)
  ZV_BLOCK_WATCH(3 + 3 * kCopyCycles);
  op_rep(ctx, 0x30);
  copy_block(ctx, 0x004F, kSaveEntries0, kEntries0);
  copy_block(ctx, 0x001F, kSaveEntries52, kEntries52);
  copy_block(ctx, 0x000F, kSaveHigh, kOamHighTable);
  // est. SEP #$30 (3) STZ $FD (3) STZ $F6 (3) LDA #$03 (2) STA $55 (3) RTS (6) = 20
  ZV_CHARGE(20);
  op_sep(ctx, 0x30);
  stz_dp(ctx, kRaceFlagFdDp);
  stz_dp(ctx, kRaceFlagF6Dp);
  op_lda(ctx, kResumeSubmode);
  so_sta_dp(ctx, kGameSubmodeDp);
  ZV_RTS(0x00CA29);

cursor:
  // est. LSR A (2) BCC (2) = 4
  ZV_BLOCK_WATCH(4);
  op_lsr_a(ctx);
  OP_BRANCH(!ctx->flag_c, no_right);
  // est. LDA #$8C (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, kCursorRight);
  goto target;
no_right:
  // est. LSR A (2) BCC (2) = 4
  ZV_BLOCK_WATCH(4);
  op_lsr_a(ctx);
  OP_BRANCH(!ctx->flag_c, blink);
  // est. LDA #$48 (2) = 2
  ZV_CHARGE(2);
  op_lda(ctx, kCursorLeft);
target:
  // est. CMP $02E0 (4) BEQ (2) = 6
  ZV_BLOCK_WATCH(6);
  op_cmp(ctx, abs8(ctx, kCursorEntries));
  OP_BRANCH(ctx->flag_z, blink);
  // est. STA $02E0 (4) STA $02E4 (4) CLC (2) ADC #$1C (2) STA $02E8 (4) STA $02EC (4)
  //      JSR $F9E5 (6) = 26
  ZV_CHARGE(26);
  so_sta(ctx, kCursorEntries);
  so_sta(ctx, kCursorEntries + 4);
  op_clc(ctx);
  op_adc(ctx, kCursorSpan);
  so_sta(ctx, kCursorEntries + 8);
  so_sta(ctx, kCursorEntries + 12);
  ZV_JSR_WATCH(0x00CA48, 0x00F9E5, bank_00_F9E5);
blink:
  // est. LDA $51 (3) AND #$08 (2) BEQ (2) = 7
  ZV_BLOCK_WATCH(7);
  so_lda_dp(ctx, kFrameCounterDp);
  op_and(ctx, 0x08);
  OP_BRANCH(ctx->flag_z, hide_cursor);
  // est. STZ $040E (4) RTS (6) = 10
  ZV_CHARGE(10);
  so_stz(ctx, kHighEntries56);
  ZV_RTS(0x00CA54);
hide_cursor:
  // est. LDA #$FF (2) STA $040E (4) RTS (6) = 12
  ZV_BLOCK_WATCH(12);
  op_lda(ctx, 0xFF);
  so_sta(ctx, kHighEntries56);
  ZV_RTS(0x00CA5B);
}
