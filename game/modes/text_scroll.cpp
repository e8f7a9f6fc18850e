// Front-end sub-mode 6 (bank $03): its step dispatcher, step 0 (leave, text scroll set-up or
// demo race start), step 1 (the text scroll: sprite lines from the ROM script at $02:C74F move
// up the screen), step 2 (wait for a button) and the scroll character writer. The front end
// calls the dispatcher by JSL every frame of the sub-mode with 8-bit registers, D = $0000 and
// DB = $00; every step returns by RTL straight to that caller.
//
// Cycle charges: the 65816 base cycles of the instructions of each block as reconstructed from
// the routine's steps (estimates where the instruction choice is not known), D = 0.
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {
enum : uint16_t {
  kSoundCommandDp = 0x46, kOamCursorDp = 0x4B, kFrameCounterDp = 0x51, kVehicleChoiceDp = 0x52,
  kCourseChoiceDp = 0x53, kGameModeDp = 0x54, kGameSubmodeDp = 0x55, kGameStepDp = 0x56,
  kFrontChoiceDp = 0x57, kRaceTypeDp = 0x58, kAttractDp = 0x5B, kScreenLayoutDp = 0x5C,
  kInidispDp = 0x5D, kHdmaEnableDp = 0x5E, kStatusLayerModeDp = 0x5F, kFadeRequestDp = 0x60,
  kFadeDelayDp = 0x61, kWindowModeDp = 0x6B, kWindowTmwDp = 0x6E, kWindowCgwselDp = 0x70,
  kWindowW12selDp = 0x71, kViewFlagDp = 0x81, kViewScaleDp = 0x8E, kViewScaleHiDp = 0x8F,
  kCourseGroupDp = 0x90, kColourMathDp = 0x9B,
  kScrollWait = 0x0973, kScrollPos = 0x0974, kScrollAttr = 0x0976, kScrollX = 0x0977,
  kScriptWait = 0x0973, kScriptStep = 0x0974, kScriptPosition = 0x0975,
  kOldCourseGroups = 0x0F54, kTextOrDemo = 0x0F3D, kSavedVehicle = 0x0F51,
  kDemoRaceNumber = 0x0F50,
};
constexpr uint32_t kStepTable = 0x039B99;
constexpr uint32_t kGroupBits = 0x039C0D;
constexpr uint32_t kDemoCourses = 0x039D58;
constexpr uint32_t kDemoDmaSetup = 0x039D46;
constexpr uint32_t kScrollScript = 0x02C74F;
constexpr uint32_t kCourseGroupsWorking = 0x7F49FA;  // sram_working_copy + $1FA
constexpr uint32_t kCourseGroupsBattery = 0x7001FA;  // battery RAM offset $1FA
}  // namespace

// The short leave ($9C7A): sub-mode 5, step 4, sound command bit 7; RTL at $9C86. Each caller
// that jumps here carries this copy.
#define LEAVE_SHORT()                                                  \
  do {                                                                 \
    /* [$9C7A] LDA #$05 (2) STA $55 (3) LDA #$04 (2) STA $56 (3)      \
               LDA #$80 (2) TSB $46 (5) RTL (6) = 23 */                \
    ZV_BLOCK(0x039C7A, 23);                                            \
    op_lda(ctx, 0x05);                                                 \
    dp8w(ctx, kGameSubmodeDp, 0x05);                                   \
    op_lda(ctx, 0x04);                                                 \
    dp8w(ctx, kGameStepDp, 0x04);                                      \
    op_lda(ctx, 0x80);                                                 \
    dp8w(ctx, kSoundCommandDp, (uint8_t)op_tsb(ctx, dp8(ctx, kSoundCommandDp))); \
    ZV_RTL(0x039C86);                                                  \
  } while (0)

// The leave with fade ($9C70): 8-bit index, DP $5B := 1, fade request 2, then the short leave.
#define LEAVE_WITH_FADE()                                              \
  do {                                                                 \
    /* [$9C70] SEP #$10 (3) LDA #$01 (2) STA $5B (3) LDA #$02 (2) STA $60 (3) = 13 */ \
    ZV_BLOCK(0x039C70, 13);                                            \
    op_sep(ctx, 0x10);                                                 \
    op_lda(ctx, 0x01);                                                 \
    dp8w(ctx, kAttractDp, 0x01);                                       \
    op_lda(ctx, 0x02);                                                 \
    dp8w(ctx, kFadeRequestDp, 0x02);                                   \
    LEAVE_SHORT();                                                     \
  } while (0)

// ---- $9B92: sub-mode 6 dispatcher ----
// Jumps through the step table at $03:9B99 by game_step x 2. A step the table does not hold
// (game_step 3 and up reads past it) goes to the runtime's indirect-jump fallback.
ZevazeResult bank_03_9B92_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039B92);
  // [$9B92] LDA $56 (3) ASL A (2) TAX (2) JMP ($9B99,X) (6) = 13
  ZV_CHARGE(13);
  op_lda(ctx, dp8(ctx, kGameStepDp));
  op_asl_a(ctx);
  op_tax(ctx);
  uint16_t target = rd16(ctx, a24(ctx->pb, (uint16_t)(kStepTable + ctx->x)));
  switch (target) {
    case 0x9B9F: ZV_JMP(0x039B96, 0x039B9F, bank_03_9B9F);
    case 0x9C10: ZV_JMP(0x039B96, 0x039C10, bank_03_9C10);
    case 0x9C6B: ZV_JMP(0x039B96, 0x039C6B, bank_03_9C6B);
    default: break;
  }
  ZV_JMP_COMPUTED(0x039B96, (uint32_t)ctx->pb << 16 | target);
}

// ---- $9B9F: step 0 ----
// DP $57 = 2 and $0F3D = 0: text scroll set-up; DP $57 = 2 otherwise: demo race start; any
// other DP $57: leave at once.
ZevazeResult bank_03_9B9F_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039B9F);
  // [$9B9F] LDA $57 (3) CMP #$02 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  op_lda(ctx, dp8(ctx, kFrontChoiceDp));
  op_cmp(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, chosen);
  // est. [$9BA5] JMP $9C7A (3) = 3
  ZV_CHARGE(3);
  LEAVE_SHORT();
chosen:
  // est. [$9BA8] LDA $0F3D (4) BEQ (2) = 6
  ZV_BLOCK_WATCH(6);
  op_lda(ctx, abs8(ctx, kTextOrDemo));
  OP_BRANCH(ctx->flag_z, scroll_setup);
  // est. [$9BAD] JMP $9CB2 (3) = 3
  ZV_CHARGE(3);
  goto demo_start;

scroll_setup:
  // est. [$9BB0] REP #$30 (3) LDA #$F700 (3) STA $0200 (5) LDA #$3100 (3) STA $0202 (5)
  //         LDA #$01FB (3) LDX #$0200 (3) LDY #$0204 (3) MVN $00,$00 (7) = 35
  ZV_BLOCK(0x039BB0, 35);
  op_rep(ctx, 0x30);
  op_lda(ctx, 0xF700);
  abs16w(ctx, 0x0200, ctx->a);
  op_lda(ctx, 0x3100);
  abs16w(ctx, 0x0202, ctx->a);
  op_lda(ctx, 0x01FB);
  op_ldx(ctx, 0x0200);
  op_ldy(ctx, 0x0204);
  ZV_MVN_WATCH(0x039BC8, 0x00, 0x00);
  // est. [$9BCB] LDA #$0000 (3) STA $0400 (5) LDA #$001D (3) LDX #$0400 (3) LDY #$0402 (3)
  //         MVN $00,$00 (7) = 24
  ZV_CHARGE(24);
  op_lda(ctx, 0x0000);
  abs16w(ctx, 0x0400, ctx->a);
  op_lda(ctx, 0x001D);
  op_ldx(ctx, 0x0400);
  op_ldy(ctx, 0x0402);
  ZV_MVN_WATCH(0x039BDA, 0x00, 0x00);
  // est. [$9BDD] STZ $4B (4) STZ $0974 (5) SEP #$30 (3) LDA #$20 (2) STA $0973 (4)
  //         LDA $7F49FA (5) STA $0F54 (4) LDX $90 (3) ORA $039C0D,X (5) STA $7F49FA (5)
  //         STA $7001FA (5) LDA #$10 (2) STA $212C (4) LDA #$0F (2) STA $5D (3) INC $56 (5)
  //         RTL (6) = 67
  ZV_CHARGE(67);
  dp16w(ctx, kOamCursorDp, 0);
  abs16w(ctx, kScrollPos, 0);
  op_sep(ctx, 0x30);
  op_lda(ctx, 0x20);
  abs8w(ctx, kScrollWait, 0x20);
  op_lda(ctx, rd8(ctx, kCourseGroupsWorking));
  abs8w(ctx, kOldCourseGroups, (uint8_t)ctx->a);
  op_ldx(ctx, dp8(ctx, kCourseGroupDp));
  op_ora(ctx, rd8(ctx, ea_longx(ctx, kGroupBits)));
  wr8(ctx, kCourseGroupsWorking, (uint8_t)ctx->a);
  wr8(ctx, kCourseGroupsBattery, (uint8_t)ctx->a);
  op_lda(ctx, 0x10);
  abs8w(ctx, 0x212C, 0x10);
  op_lda(ctx, 0x0F);
  dp8w(ctx, kInidispDp, 0x0F);
  dp8w(ctx, kGameStepDp, (uint8_t)op_inc(ctx, dp8(ctx, kGameStepDp)));
  ZV_RTL(0x039C0C);

demo_start:
  // The demo race start ($9CB2), this routine's copy.
  // [$9CB2] LDA $52 (3) STA $0F51 (4) STZ $52 (3) LDA #$FF (2) STA $0CF2 (4) LDA #$01 (2)
  //         STA $58 (3) LDA $90 (3) INC A (2) STA $0F50 (4) LDX $90 (3) LDA $039D58,X (5)
  //         STA $53 (3) INC $5B (5) JSL $038054 (8) = 54
  ZV_BLOCK(0x039CB2, 54);
  op_lda(ctx, dp8(ctx, kVehicleChoiceDp));
  abs8w(ctx, kSavedVehicle, (uint8_t)ctx->a);
  dp8w(ctx, kVehicleChoiceDp, 0);
  op_lda(ctx, 0xFF);
  abs8w(ctx, 0x0CF2, 0xFF);
  op_lda(ctx, 0x01);
  dp8w(ctx, kRaceTypeDp, 0x01);
  op_lda(ctx, dp8(ctx, kCourseGroupDp));
  op_inc_a(ctx);
  abs8w(ctx, kDemoRaceNumber, (uint8_t)ctx->a);
  op_ldx(ctx, dp8(ctx, kCourseGroupDp));
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kDemoCourses)));
  dp8w(ctx, kCourseChoiceDp, (uint8_t)ctx->a);
  dp8w(ctx, kAttractDp, (uint8_t)op_inc(ctx, dp8(ctx, kAttractDp)));
  ZV_JSL_WATCH(0x039CD2, 0x038054, bank_03_8054);
  // est. [$9CD6] JSR $96F3 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x039CD6, 0x0396F3, bank_03_96F3);
  // est. [$9CD9] STZ $5C (3) STZ $5F (3) LDA #$02 (2) STA $81 (3) LDA #$40 (2) STA $8E (3)
  //         LDA #$01 (2) STA $8F (3) STZ $70 (3) LDA #$90 (2) STA $9B (3) LDA #$04 (2)
  //         STA $0E27 (4) STA $0E28 (4) STA $0E29 (4) LDX #$04 (2) = 45
  ZV_CHARGE(45);
  dp8w(ctx, kScreenLayoutDp, 0);
  dp8w(ctx, kStatusLayerModeDp, 0);
  op_lda(ctx, 0x02);
  dp8w(ctx, kViewFlagDp, 0x02);
  op_lda(ctx, 0x40);
  dp8w(ctx, kViewScaleDp, 0x40);
  op_lda(ctx, 0x01);
  dp8w(ctx, kViewScaleHiDp, 0x01);
  dp8w(ctx, kWindowCgwselDp, 0);
  op_lda(ctx, 0x90);
  dp8w(ctx, kColourMathDp, 0x90);
  op_lda(ctx, 0x04);
  abs8w(ctx, 0x0E27, 0x04);
  abs8w(ctx, 0x0E28, 0x04);
  abs8w(ctx, 0x0E29, 0x04);
  op_ldx(ctx, 0x04);
  for (;;) {
    // est. [$9CFC] LDA $039D46,X (5) STA $4370,X (5) DEX (2) BPL (2) = 14
    ZV_BLOCK_WATCH(14);
    op_lda(ctx, rd8(ctx, ea_longx(ctx, kDemoDmaSetup)));
    wr8(ctx, ea_absx(ctx, 0x4370), (uint8_t)ctx->a);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);  // the taken BPL
  }
  // The routine ends before the DMA table at $03:9D46, so the ROM's sequence is a few bytes
  // shorter than this estimate of it.
  // est. LDA #$02 (2) STA $6B (3) LDA #$03 (2) STA $71 (3) LDA #$01 (2) STA $6E (3)
  //         LDA #$80 (2) STA $5E (3) INC $5B (5) STZ $0DCF (4) STZ $0DCB (4) STZ $0EE8 (4)
  //         STZ $0D40 (4) STZ $0F52 (4) LDA #$31 (2) STA $0976 (4) STZ $0975 (4)
  //         STZ $0974 (4) STZ $0973 (4) LDA #$80 (2) STA $46 (3) LDA #$02 (2) STA $54 (3)
  //         LDA #$01 (2) STA $55 (3) STA $56 (3) INC $61 (5) STZ $60 (3) RTL (6) = 95
  ZV_CHARGE(95);
  op_lda(ctx, 0x02);
  dp8w(ctx, kWindowModeDp, 0x02);
  op_lda(ctx, 0x03);
  dp8w(ctx, kWindowW12selDp, 0x03);
  op_lda(ctx, 0x01);
  dp8w(ctx, kWindowTmwDp, 0x01);
  op_lda(ctx, 0x80);
  dp8w(ctx, kHdmaEnableDp, 0x80);
  dp8w(ctx, kAttractDp, (uint8_t)op_inc(ctx, dp8(ctx, kAttractDp)));
  abs8w(ctx, 0x0DCF, 0);
  abs8w(ctx, 0x0DCB, 0);
  abs8w(ctx, 0x0EE8, 0);
  abs8w(ctx, 0x0D40, 0);
  abs8w(ctx, 0x0F52, 0);
  op_lda(ctx, 0x31);
  abs8w(ctx, kScrollAttr, 0x31);
  abs8w(ctx, kScriptPosition, 0);
  abs8w(ctx, kScriptStep, 0);
  abs8w(ctx, kScriptWait, 0);
  op_lda(ctx, 0x80);
  dp8w(ctx, kSoundCommandDp, 0x80);
  op_lda(ctx, 0x02);
  dp8w(ctx, kGameModeDp, 0x02);
  op_lda(ctx, 0x01);
  dp8w(ctx, kGameSubmodeDp, 0x01);
  dp8w(ctx, kGameStepDp, 0x01);
  dp8w(ctx, kFadeDelayDp, (uint8_t)op_inc(ctx, dp8(ctx, kFadeDelayDp)));
  dp8w(ctx, kFadeRequestDp, 0);
  ZV_RTL(0x039D45);
}

// ---- $9C10: step 1, the text scroll ----
// Every fourth frame: every sprite not parked (Y $F7) moves up one line, and when the wait
// runs out the next script line is placed at Y $F0 (script end: step 2). When the course-group
// byte was already non-zero before the set-up, A, B or Start leaves with a fade.
ZevazeResult bank_03_9C10_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039C10);
  // [$9C10] REP #$10 (3) LDA $51 (3) AND #$03 (2) BNE (2) = 10
  ZV_CHARGE(10);
  op_rep(ctx, 0x10);
  op_lda(ctx, dp8(ctx, kFrameCounterDp));
  op_and(ctx, 0x03);
  OP_BRANCH(!ctx->flag_z, buttons);
  // est. [$9C18] LDX #$01FC (3) = 3
  ZV_CHARGE(3);
  op_ldx(ctx, 0x01FC);
  for (;;) {
    // est. [$9C1B] LDA $0201,X (5) CMP #$F7 (2) BEQ (2) = 9
    ZV_BLOCK_WATCH(9);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, 0x0201)));
    op_cmp(ctx, 0xF7);
    if (ctx->flag_z) {
      zv_cycle(ctx);  // the taken BEQ
    } else {
      // est. [$9C22] DEC $0201,X (7) = 7
      ZV_CHARGE(7);
      uint32_t ea = ea_absx(ctx, 0x0201);
      wr8(ctx, ea, (uint8_t)op_dec(ctx, rd8(ctx, ea)));
    }
    // est. [$9C25] DEX (2) DEX (2) DEX (2) DEX (2) BPL (2) = 10
    ZV_BLOCK_WATCH(10);
    for (int i = 0; i < 4; i++) op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);  // the taken BPL
  }
  // est. [$9C2B] DEC $0973 (6) BNE (2) = 8
  ZV_CHARGE(8);
  abs8w(ctx, kScrollWait, (uint8_t)op_dec(ctx, abs8(ctx, kScrollWait)));
  OP_BRANCH(!ctx->flag_z, buttons);
  // est. [$9C30] LDA #$04 (2) STA $46 (3) LDX $0974 (5) LDA $02C74F,X (5) BNE (2) = 17
  ZV_CHARGE(17);
  op_lda(ctx, 0x04);
  dp8w(ctx, kSoundCommandDp, 0x04);
  op_ldx(ctx, abs16(ctx, kScrollPos));
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kScrollScript)));
  OP_BRANCH(!ctx->flag_z, line);
  // est. [$9C3D] INC $56 (5) SEP #$30 (3) RTL (6) = 14
  ZV_CHARGE(14);
  dp8w(ctx, kGameStepDp, (uint8_t)op_inc(ctx, dp8(ctx, kGameStepDp)));
  op_sep(ctx, 0x30);
  ZV_RTL(0x039C41);
line:
  // est. [$9C42] STA $0977 (4) INX (2) = 6
  ZV_BLOCK_WATCH(6);
  abs8w(ctx, kScrollX, (uint8_t)ctx->a);
  op_inx(ctx);
  for (;;) {
    // est. [$9C46] LDA $02C74F,X (5) BEQ (2) = 7
    ZV_BLOCK_WATCH(7);
    op_lda(ctx, rd8(ctx, ea_longx(ctx, kScrollScript)));
    if (ctx->flag_z) break;
    // est. [$9C4C] JSR $9C87 (6) = 6
    ZV_CHARGE(6);
    ZV_JSR_WATCH(0x039C4C, 0x039C87, bank_03_9C87);
    // est. [$9C4F] INX (2) BRA (3) = 5
    ZV_CHARGE(5);
    op_inx(ctx);
  }
  zv_cycle(ctx);  // the taken BEQ
  // est. [$9C52] INX (2) LDA $02C74F,X (5) STA $0973 (4) INX (2) STX $0974 (5) = 18
  ZV_BLOCK_WATCH(18);
  op_inx(ctx);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kScrollScript)));
  abs8w(ctx, kScrollWait, (uint8_t)ctx->a);
  op_inx(ctx);
  abs16w(ctx, kScrollPos, ctx->x);
buttons:
  // est. [$9C5E] LDA $0F54 (4) BEQ (2) = 6
  ZV_BLOCK_WATCH(6);
  op_lda(ctx, abs8(ctx, kOldCourseGroups));
  OP_BRANCH(ctx->flag_z, done);
  // est. [$9C63] JSR $8085 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x039C63, 0x038085, bank_03_8085);
  // est. [$9C66] BCS (2) = 2
  ZV_CHARGE(2);
  if (ctx->flag_c) {
    zv_cycle(ctx);  // the taken BCS to $9C70
    LEAVE_WITH_FADE();
  }
  // the fall-through is $9C68 itself
  // est. [$9C68] SEP #$30 (3) RTL (6) = 9
  ZV_CHARGE(9);
  goto done_body;
done:
  // charged 9: [$9C68], the listing above, for the way in by the branch
  ZV_BLOCK_WATCH(9);
done_body:
  op_sep(ctx, 0x30);
  ZV_RTL(0x039C6A);
}

// ---- $9C6B: step 2, wait for a button ----
ZevazeResult bank_03_9C6B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039C6B);
  // [$9C6B] JSR $8085 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x039C6B, 0x038085, bank_03_8085);
  // est. [$9C6E] BCC (2) = 2
  ZV_CHARGE(2);
  if (!ctx->flag_c) {
    zv_cycle(ctx);  // the taken BCC to the RTL at $9C86
    // est. [$9C86] RTL (6) = 6
    ZV_BLOCK_WATCH(6);
    ZV_RTL(0x039C86);
  }
  LEAVE_WITH_FADE();
}

// ---- $9C87: scroll character writer ----
// A = character code ($FF: an empty cell). Places a sprite at (X $0977, Y $F0) with the code
// as tile through the 16-bit cursor DP $4B (wrapping at 128 sprites), then moves $0977 8
// pixels on. X is kept.
ZevazeResult bank_03_9C87_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x039C87);
  // [$9C87] CMP #$FF (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0xFF);
  OP_BRANCH(ctx->flag_z, advance);
  // [$9C8B] PHX (4) LDX $4B (4) STA $0202,X (5) LDA $0977 (4) STA $0200,X (5) LDA #$F0 (2)
  //         STA $0201,X (5) REP #$20 (3) TXA (2) CLC (2) ADC #$0004 (3) AND #$01FF (3)
  //         STA $4B (4) SEP #$20 (3) PLX (5) = 54
  ZV_CHARGE(54);
  op_phx(ctx);
  op_ldx(ctx, dp16(ctx, kOamCursorDp));
  wr8(ctx, ea_absx(ctx, 0x0202), (uint8_t)ctx->a);
  op_lda(ctx, abs8(ctx, kScrollX));
  wr8(ctx, ea_absx(ctx, 0x0200), (uint8_t)ctx->a);
  op_lda(ctx, 0xF0);
  wr8(ctx, ea_absx(ctx, 0x0201), 0xF0);
  op_rep(ctx, 0x20);
  op_txa(ctx);
  op_clc(ctx);
  op_adc(ctx, 0x0004);
  op_and(ctx, 0x01FF);
  dp16w(ctx, kOamCursorDp, ctx->a);
  op_sep(ctx, 0x20);
  op_plx(ctx);
advance:
  // est. [$9CA7] LDA $0977 (4) CLC (2) ADC #$08 (2) STA $0977 (4) RTS (6) = 18
  ZV_BLOCK_WATCH(18);
  op_lda(ctx, abs8(ctx, kScrollX));
  op_clc(ctx);
  op_adc(ctx, 0x08);
  abs8w(ctx, kScrollX, (uint8_t)ctx->a);
  ZV_RTS(0x039CB1);
}
