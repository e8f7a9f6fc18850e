// The bank-$03 confirm test, the first records cell holding a time, and the entry menu's three
// steps: the set-up (choices reset, race scene behind the menu, menu sprites and palette rows,
// records cursor), the per-frame menu (two or three entries, blinking highlight, idle timeout
// into the attract demo) and the screen-mode step that hands the rest of the screen set-up to
// the game's code at $03:8236.
//
// Cycle charges: $81F4 and $820B are the base-cycle sums of instruction sequences that fill
// their ROM spans exactly; $8085's sequence, worked out from its steps, is an estimate and its
// sound request does not yield. $8227's listings are estimates too, except its jump at $822B,
// the clean-up at $8B0E it reaches and the call at $8233 before the hand-over at $8236; only
// those yield. $8097 and $8127 are per-block estimates of sequences worked out from
// what they do (only their entries are fixed), so their branch targets check the watchdog only
// and their call and return sites are those of the worked-out sequence. $820B's loop tail is
// worked out from its steps too: its charges are estimates.
// In ROM address order: $8085, $8097, $8127, $81F4, $820B, $8227.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kEmScratchDp = 0x00, kEmSoundPort0Dp = 0x46, kEmPadHighDp = 0x68, kEmIdleLowDp = 0xF0,
  kEmIdleHighDp = 0xF1, kEmRecordsCursorDp = 0xF2, kEmFadeDelayDp = 0x61,
  kEmWindowModeDp = 0x6B,
  kEmCountingDisplay = 0x097A, kEmExtraLevelCount = 0x0F3D, kEmRecordMarks = 0x0F60,
  kEmCursorSpriteY = 0x02CD, kEmCursorSprite2Y = 0x02D1, kEmOamHigh8 = 0x0408,
  kEmOamHigh9 = 0x0409, kEmColour39 = 0x054E, kEmColour46 = 0x055C, kEmColour47 = 0x055E,
  kEmDemoCell1 = 0x0DCF, kEmDemoCell2 = 0x0DCB, kEmDemoCell3 = 0x0EE8, kEmLapCounter0 = 0x0D40,
  kEmRecordOffsets = 0x8874, kEmGroupOffsets = 0x870F, kEmGroupCounts = 0x8712,
  kEmGroupAttributes = 0x8715,
  kEmNoRecordCell = 15,
};

inline void lda_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_lda(ctx, dpm(ctx, off));
}
// STA/STZ dp at the accumulator's width.
inline void sta_dp(CpuContext *ctx, uint8_t off, uint16_t v) {
  zv_dp_cycle(ctx);
  dpmw(ctx, off, v);
}
inline void inc_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, off);
}
// MVN dst,src of A + 1 bytes from src:X to dst:Y, 7 cycles for each byte after the first (the
// block charge holds the first). The move's own address in this routine is not fixed, so it
// offers no yield point: it runs whole.
inline void block_move(CpuContext *ctx, uint8_t dst, uint8_t src) {
  ctx->db = dst;
  for (;;) {
    wr8(ctx, a24(dst, ctx->y), rd8(ctx, a24(src, ctx->x)));
    ctx->x = (uint16_t)(ctx->x + 1);
    ctx->y = (uint16_t)(ctx->y + 1);
    ctx->a = (uint16_t)(ctx->a - 1);
    if (ctx->a == 0xFFFF) return;
    ctx->cycles += 7;
    ctx->master_clock += 56;
  }
}

}  // namespace

// ---- $8085: confirm test ----
// Carry set when A, B or Start is newly pressed; B and Start request the confirm sound, A does
// not. Both index widths share the body (only the accumulator width matters).
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult confirm_test(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. [$8085] LDA $67 (3) BMI $8093 (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kPadPressedDp);
  OP_BRANCH(ctx->flag_n, confirmed);
  // est. [$8089] LDA $68 (3) AND #$90 (2) BEQ $8095 (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kEmPadHighDp);
  op_and(ctx, 0x90);
  OP_BRANCH(ctx->flag_z, not_confirmed);
  // est. [$808F] JSL $03805B (8) = 8
  ZV_CHARGE(8);
  ZV_JSL_WATCH(0x03808F, 0x03805B, bank_03_805B);
  // est. [$8093] SEC (2) RTS (6) = 8
  ZV_CHARGE(8);
  op_sec(ctx);
  ZV_RTS(0x038094);
confirmed:
  // est. [$8093] SEC (2) RTS (6) = 8
  ZV_BLOCK_WATCH(8);
  op_sec(ctx);
  ZV_RTS(0x038094);
not_confirmed:
  // est. [$8095] CLC (2) RTS (6) = 8
  ZV_BLOCK_WATCH(8);
  op_clc(ctx);
  ZV_RTS(0x038096);
}

ZevazeResult bank_03_8085_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x038085);
  return confirm_test(ctx, zv_frame);
}
ZevazeResult bank_03_8085_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038085);
  return confirm_test(ctx, zv_frame);
}

// ---- $8097: entry-menu set-up ----
// Resets the player's choices, prepares the race scene shown behind the menu, uploads the
// fixed graphics, loads the menu's sprites and sprite palette rows, picks the records cursor
// (hiding entry 2 when no course holds a record time), clears the new-record marks and moves
// on to the menu sub-mode.
ZevazeResult bank_03_8097_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038097);
  // LDA $5B (3) BNE (2) = 5 (estimate)
  ZV_CHARGE(5);
  lda_dp(ctx, kDemoModeDp);
  OP_BRANCH(!ctx->flag_z, choices);
  // INC $5B (5) = 5
  ZV_CHARGE(5);
  inc_dp(ctx, kDemoModeDp);
choices:
  // STZ $0F50 (4) STZ $52 (3) LDA #$FF (2) STA $0CF2 (4) STZ $59 (3) STZ $0F3D (4) STZ $5A (3)
  // LDA #$06 (2) STA $53 (3) LDA #$01 (2) STA $58 (3) LDX #$05 (2) = 35 (estimate)
  ZV_BLOCK_WATCH(35);
  abs8w(ctx, kDemoSelector, 0x00);
  sta_dp(ctx, kVehicleChoiceDp, 0x00);
  op_lda(ctx, 0xFF);
  abs8w(ctx, kSecondVehicleChoice, 0xFF);
  sta_dp(ctx, kReserveCountDp, 0x00);
  abs8w(ctx, kEmExtraLevelCount, 0x00);
  sta_dp(ctx, kMenuCursorDp, 0x00);
  op_lda(ctx, 0x06);
  sta_dp(ctx, kCourseChoiceDp, 0x06);
  op_lda(ctx, 0x01);
  sta_dp(ctx, kRaceTypeDp, 0x01);
  op_ldx(ctx, 0x05);
clear_display:
  // STZ $097A,X (5) DEX (2) BPL (2) = 9
  ZV_BLOCK_WATCH(9);
  wr8(ctx, ea_absx(ctx, kEmCountingDisplay), 0x00);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, clear_display);
  // JSL $038054 (8) = 8
  ZV_CHARGE(8);
  ZV_JSL_WATCH(0x0380BE, 0x038054, bank_03_8054);
  // PHK (3) JSR $992A (6) = 9
  ZV_CHARGE(9);
  op_phk(ctx);
  ZV_JSR_WATCH(0x0380C3, 0x03992A, bank_03_992A);
  // REP #$30 (3) LDA $054E (5) STA $055C (5) STA $055E (5) LDA #$007F (3) LDX #$C2E0 (3)
  // LDY #$0600 (3) MVN (7) = 34
  ZV_CHARGE(34);
  op_rep(ctx, 0x30);
  op_lda(ctx, abs16(ctx, kEmColour39));
  abs16w(ctx, kEmColour46, ctx->a);
  abs16w(ctx, kEmColour47, ctx->a);
  op_lda(ctx, 0x007F);
  op_ldx(ctx, 0xC2E0);
  op_ldy(ctx, 0x0600);
  block_move(ctx, 0x00, 0x0F);
  // LDA #$00DF (3) LDX #$EE94 (3) LDY #$0200 (3) MVN (7) = 16
  ZV_CHARGE(16);
  op_lda(ctx, 0x00DF);
  op_ldx(ctx, 0xEE94);
  op_ldy(ctx, 0x0200);
  block_move(ctx, 0x00, 0x0B);
  // LDA #$000D (3) LDX #$EF68 (3) LDY #$0400 (3) MVN (7) = 16
  ZV_CHARGE(16);
  op_lda(ctx, 0x000D);
  op_ldx(ctx, 0xEF68);
  op_ldy(ctx, 0x0400);
  block_move(ctx, 0x00, 0x0B);
  // SEP #$30 (3) JSR $820B (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x30);
  ZV_JSR_WATCH(0x0380F7, 0x03820B, bank_03_820B);
  // STA $F2 (3) CMP #$0F (2) BNE (2) = 7
  ZV_CHARGE(7);
  sta_dp(ctx, kEmRecordsCursorDp, am(ctx));
  op_cmp(ctx, kEmNoRecordCell);
  OP_BRANCH(!ctx->flag_z, marks);
  // LDA #$FE (2) STA $0408 (4) LDA #$0B (2) STA $0409 (4) = 12
  ZV_CHARGE(12);
  op_lda(ctx, 0xFE);
  abs8w(ctx, kEmOamHigh8, 0xFE);
  op_lda(ctx, 0x0B);
  abs8w(ctx, kEmOamHigh9, 0x0B);
marks:
  // LDX #$1F (2) LDA #$FF (2) = 4
  ZV_BLOCK_WATCH(4);
  op_ldx(ctx, 0x1F);
  op_lda(ctx, 0xFF);
clear_marks:
  // STA $0F60,X (5) DEX (2) BPL (2) = 9
  ZV_BLOCK_WATCH(9);
  wr8(ctx, ea_absx(ctx, kEmRecordMarks), (uint8_t)am(ctx));
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, clear_marks);
  // BIT $46 (3) BPL (2) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_bit(ctx, dp8(ctx, kEmSoundPort0Dp));
  OP_BRANCH(!ctx->flag_n, leave);
  // LDA #$7F (2) TRB $46 (5) = 7
  ZV_CHARGE(7);
  op_lda(ctx, 0x7F);
  zv_dp_cycle(ctx);
  dp8w(ctx, kEmSoundPort0Dp, (uint8_t)op_trb(ctx, dp8(ctx, kEmSoundPort0Dp)));
leave:
  // LDA #$02 (2) STA $5B (3) INC $61 (5) INC $55 (5) STZ $56 (3) RTL (6) = 24
  ZV_BLOCK_WATCH(24);
  op_lda(ctx, 0x02);
  sta_dp(ctx, kDemoModeDp, 0x02);
  inc_dp(ctx, kEmFadeDelayDp);
  inc_dp(ctx, kGameSubmodeDp);
  sta_dp(ctx, kGameStepDp, 0x00);
  ZV_RTL(0x038126);
}

// ---- $8127: entry-menu step ----
// One frame of the entry menu: a confirm leaves (entry 2 to the next sub-mode, entries 0 and 1
// to a new game of that race type), Up/Down/Select move the cursor sprites, 1,280 idle frames
// start the attract demo, and the current entry's sprite group blinks.
ZevazeResult bank_03_8127_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038127);
  // LDA #$04 (2) STA $46 (3) LDA $67 (3) BMI (2) = 10 (estimate)
  ZV_CHARGE(10);
  op_lda(ctx, 0x04);
  sta_dp(ctx, kEmSoundPort0Dp, 0x04);
  lda_dp(ctx, kPadPressedDp);
  OP_BRANCH(ctx->flag_n, confirm);
  // LDA $68 (3) AND #$90 (2) BNE (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kEmPadHighDp);
  op_and(ctx, 0x90);
  OP_BRANCH(!ctx->flag_z, confirm);
  // LDA $68 (3) AND #$2C (2) BNE (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kEmPadHighDp);
  op_and(ctx, 0x2C);
  OP_BRANCH(!ctx->flag_z, keys);
  // INC $F0 (5) BNE (2) = 7
  ZV_CHARGE(7);
  inc_dp(ctx, kEmIdleLowDp);
  OP_BRANCH(!ctx->flag_z, blink);
  // INC $F1 (5) LDA $F1 (3) CMP #$05 (2) BNE (2) = 12
  ZV_CHARGE(12);
  inc_dp(ctx, kEmIdleHighDp);
  lda_dp(ctx, kEmIdleHighDp);
  op_cmp(ctx, 0x05);
  OP_BRANCH(!ctx->flag_z, blink);
  // STZ $0DCF (4) STZ $0DCB (4) STZ $0EE8 (4) LDA #$03 (2) STA $0D40 (4) LDA #$02 (2)
  // STA $54 (3) LDA #$01 (2) STA $55 (3) STA $56 (3) RTL (6) = 37
  ZV_CHARGE(37);
  abs8w(ctx, kEmDemoCell1, 0x00);
  abs8w(ctx, kEmDemoCell2, 0x00);
  abs8w(ctx, kEmDemoCell3, 0x00);
  op_lda(ctx, 0x03);
  abs8w(ctx, kEmLapCounter0, 0x03);
  op_lda(ctx, 0x02);
  sta_dp(ctx, kGameModeDp, 0x02);
  op_lda(ctx, 0x01);
  sta_dp(ctx, kGameSubmodeDp, 0x01);
  sta_dp(ctx, kGameStepDp, 0x01);
  ZV_RTL(0x03816C);

confirm:
  // JSL $03805B (8) = 8
  ZV_BLOCK_WATCH(8);
  ZV_JSL_WATCH(0x03816D, 0x03805B, bank_03_805B);
  // LDA $5A (3) CMP #$02 (2) BNE (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kMenuCursorDp);
  op_cmp(ctx, 0x02);
  OP_BRANCH(!ctx->flag_z, new_game);
  // LDA #$02 (2) STA $60 (3) LDA #$80 (2) TSB $46 (5) LDA #$01 (2) STA $5B (3) STZ $58 (3)
  // INC $55 (5) RTL (6) = 31
  ZV_CHARGE(31);
  op_lda(ctx, 0x02);
  sta_dp(ctx, kFadeRequestDp, 0x02);
  op_lda(ctx, 0x80);
  zv_dp_cycle(ctx);
  dp8w(ctx, kEmSoundPort0Dp, (uint8_t)op_tsb(ctx, dp8(ctx, kEmSoundPort0Dp)));
  op_lda(ctx, 0x01);
  sta_dp(ctx, kDemoModeDp, 0x01);
  sta_dp(ctx, kRaceTypeDp, 0x00);
  inc_dp(ctx, kGameSubmodeDp);
  ZV_RTL(0x038187);
new_game:
  // STA $58 (3) LDA #$03 (2) STA $59 (3) STZ $57 (3) STZ $90 (3) STZ $53 (3) STZ $5B (3)
  // STZ $52 (3) STZ $0CF2 (4) STZ $F0 (3) STZ $F1 (3) LDA #$02 (2) STA $60 (3) INC $54 (5)
  // STZ $55 (3) RTL (6) = 52
  ZV_BLOCK_WATCH(52);
  sta_dp(ctx, kRaceTypeDp, am(ctx));
  op_lda(ctx, 0x03);
  sta_dp(ctx, kReserveCountDp, 0x03);
  sta_dp(ctx, kLevelChoiceDp, 0x00);
  sta_dp(ctx, kCourseGroupChoiceDp, 0x00);
  sta_dp(ctx, kCourseChoiceDp, 0x00);
  sta_dp(ctx, kDemoModeDp, 0x00);
  sta_dp(ctx, kVehicleChoiceDp, 0x00);
  abs8w(ctx, kSecondVehicleChoice, 0x00);
  sta_dp(ctx, kEmIdleLowDp, 0x00);
  sta_dp(ctx, kEmIdleHighDp, 0x00);
  op_lda(ctx, 0x02);
  sta_dp(ctx, kFadeRequestDp, 0x02);
  inc_dp(ctx, kGameModeDp);
  sta_dp(ctx, kGameSubmodeDp, 0x00);
  ZV_RTL(0x0381AB);

keys:
  // LDX #$02 (2) LDA $F2 (3) CMP #$0F (2) BNE (2) = 9
  ZV_BLOCK_WATCH(9);
  op_ldx(ctx, 0x02);
  lda_dp(ctx, kEmRecordsCursorDp);
  op_cmp(ctx, kEmNoRecordCell);
  OP_BRANCH(!ctx->flag_z, last_known);
  // DEX (2) = 2
  ZV_CHARGE(2);
  op_dex(ctx);
last_known:
  // STX $00 (3) LDY $5A (3) LDA $68 (3) BIT #$08 (2) BEQ (2) = 13
  ZV_BLOCK_WATCH(13);
  zv_dp_cycle(ctx);
  dp8w(ctx, kEmScratchDp, (uint8_t)ctx->x);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kMenuCursorDp));
  lda_dp(ctx, kEmPadHighDp);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(ctx->flag_z, not_up);
  // TYA (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_tya(ctx);
  OP_BRANCH(ctx->flag_z, blink);
  // DEC A (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_dec_a(ctx);
  goto moved;
not_up:
  // BIT #$04 (2) BEQ (2) = 4
  ZV_BLOCK_WATCH(4);
  op_bit_imm(ctx, 0x04);
  OP_BRANCH(ctx->flag_z, select);
  // CPY $00 (3) BEQ (2) = 5
  ZV_CHARGE(5);
  zv_dp_cycle(ctx);
  op_cpy(ctx, dp8(ctx, kEmScratchDp));
  OP_BRANCH(ctx->flag_z, blink);
  // TYA (2) INC A (2) BRA (3) = 7
  ZV_CHARGE(7);
  op_tya(ctx);
  op_inc_a(ctx);
  goto moved;
select:
  // TYA (2) INC A (2) CPY $00 (3) BNE (2) = 9
  ZV_BLOCK_WATCH(9);
  op_tya(ctx);
  op_inc_a(ctx);
  zv_dp_cycle(ctx);
  op_cpy(ctx, dp8(ctx, kEmScratchDp));
  OP_BRANCH(!ctx->flag_z, moved);
  // LDA #$00 (2) = 2
  ZV_CHARGE(2);
  op_lda(ctx, 0x00);
moved:
  // STA $5A (3) ASL A (2) ADC $5A (3) ASL A (2) ASL A (2) ASL A (2) ADC #$68 (2)
  // STA $02CD (4) ADC #$08 (2) STA $02D1 (4) PHY (3) JSL $03805B (8) = 37
  // (24 x new: 3 x new, then x 8; new <= 2 leaves the carry clear for each ADC)
  ZV_BLOCK_WATCH(37);
  sta_dp(ctx, kMenuCursorDp, am(ctx));
  {
    uint8_t y = (uint8_t)(0x68 + 24 * am(ctx));
    op_lda(ctx, y);
    abs8w(ctx, kEmCursorSpriteY, y);
    op_lda(ctx, (uint8_t)(y + 8));
    abs8w(ctx, kEmCursorSprite2Y, (uint8_t)(y + 8));
  }
  op_phy(ctx);
  ZV_JSL_WATCH(0x0381D1, 0x03805B, bank_03_805B);
  // STZ $F0 (3) STZ $F1 (3) PLX (4) LDY #$00 (2) PHK (3) JSR $81F4 (6) = 21
  ZV_CHARGE(21);
  sta_dp(ctx, kEmIdleLowDp, 0x00);
  sta_dp(ctx, kEmIdleHighDp, 0x00);
  op_plx(ctx);
  op_ldy(ctx, 0x00);
  op_phk(ctx);
  ZV_JSR_WATCH(0x0381DD, 0x0381F4, bank_03_81F4);
blink:
  // LDX $5A (3) LDA $51 (3) AND #$04 (2) LSR A (2) LSR A (2) TAY (2) = 14; falls into $81F4
  ZV_BLOCK_WATCH(14);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kMenuCursorDp));
  lda_dp(ctx, kFrameCounterDp);
  op_and(ctx, 0x04);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_tay(ctx);
  ZV_JMP(0x0381F3, 0x0381F4, bank_03_81F4);
}

// ---- $81F4: entry sprite attributes ----
// Writes the attribute byte of blink phase Y to every sprite of entry X's sprite group.
ZevazeResult bank_03_81F4_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0381F4);
  // [$81F4] LDA $8715,Y (4) LDY $870F,X (4) PHA (3) LDA $8712,X (4) TAX (2) PLA (4) = 21
  ZV_CHARGE(21);
  zv_index_cycle(ctx, kEmGroupAttributes, ctx->y);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, kEmGroupAttributes)));
  zv_index_cycle(ctx, kEmGroupOffsets, ctx->x);
  op_ldy(ctx, rd8(ctx, ea_absx(ctx, kEmGroupOffsets)));
  op_pha(ctx);
  zv_index_cycle(ctx, kEmGroupCounts, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kEmGroupCounts)));
  op_tax(ctx);
  op_pla(ctx);
each_sprite:
  // [$8200] STA $0203,Y (5) INY (2) INY (2) INY (2) INY (2) DEX (2) BNE $8200 (2) = 17
  ZV_BLOCK_WATCH(17);
  wr8(ctx, ea_absy(ctx, 0x0203), (uint8_t)am(ctx));
  op_iny(ctx);
  op_iny(ctx);
  op_iny(ctx);
  op_iny(ctx);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_z, each_sprite);
  // [$820A] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x03820A);
}

// ---- $820B: first used records cell ----
// A := the first of the 15 course cells whose record bytes in the battery RAM image hold a
// time (bit 7 of the first byte), or 15 when none does. The caller's P comes back.
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult first_used_records_cell(CpuContext *ctx, ZvFrame &zv_frame) {
  // [$820B] PHP (3) SEP #$20 (3) REP #$10 (3) LDY #$0000 (3) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  op_ldy(ctx, 0x0000);
each_cell:
  // [$8213] LDX $8874,Y (6) LDA $7F4800,X (5) BMI $8223 (2) = 13
  ZV_BLOCK_WATCH(13);
  op_ldx(ctx, rd16(ctx, ea_absy(ctx, kEmRecordOffsets)));
  op_lda(ctx, rd8(ctx, ea_longx(ctx, 0x7F4800)));
  OP_BRANCH(ctx->flag_n, found);
  // est. [$821C] INY (2) INY (2) CPY #$001E (3) BNE $8213 (2) = 9
  ZV_CHARGE(9);
  op_iny(ctx);
  op_iny(ctx);
  op_cpy(ctx, 0x001E);
  OP_BRANCH(!ctx->flag_z, each_cell);
  // est. [$8223] TYA (2) LSR A (2) PLP (4) RTS (6) = 14
  ZV_CHARGE(14);
  goto done;
found:
  // [$8223] TYA (2) LSR A (2) PLP (4) RTS (6) = 14
  ZV_BLOCK_WATCH(14);
done:
  op_tya(ctx);
  op_lsr_a(ctx);
  op_plp(ctx);
  ZV_RTS(0x038226);
}

ZevazeResult bank_03_820B_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x03820B);
  return first_used_records_cell(ctx, zv_frame);
}
ZevazeResult bank_03_820B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x03820B);
  return first_used_records_cell(ctx, zv_frame);
}

// ---- $8227: screen-mode step ----
// With a Mode 7 view still on, switches it off (layout, window mode and palette request
// cleared) and returns; otherwise programs the menu's screen mode and graphics and leaves the
// rest of the step to the game's code at $8236.
ZevazeResult bank_03_8227_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038227);
  // est. [$8227] LDA $81 (3) BEQ $822E (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kMode7ViewFlagDp);
  OP_BRANCH(ctx->flag_z, set_up);
  // [$822B] JMP $8B0E (3) = 3
  ZV_CHARGE(3);
  // [$8B0E] STZ $5C (3) STZ $81 (3) STZ $6B (3) STZ $98 (3) RTL (6) = 18
  ZV_BLOCK(0x038B0E, 18);
  sta_dp(ctx, kScreenLayoutDp, 0x00);
  sta_dp(ctx, kMode7ViewFlagDp, 0x00);
  sta_dp(ctx, kEmWindowModeDp, 0x00);
  sta_dp(ctx, kPaletteUploadRequestDp, 0x00);
  ZV_RTL(0x038B16);
set_up:
  // est. [$822E] STZ $58 (3) JSR $8B17 (6) = 9
  ZV_BLOCK_WATCH(9);
  sta_dp(ctx, kRaceTypeDp, 0x00);
  ZV_JSR_WATCH(0x038230, 0x038B17, bank_03_8B17);
  // [$8233] JSR $8BF9 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x038233, 0x038BF9, bank_03_8BF9);
  ZV_CONTINUE_INTERPRETED(0x038236);
}
