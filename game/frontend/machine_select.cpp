// Machine selection and its confirmation. The selection step moves a cursor over four
// entries, each move picking the entry's machine, its three background colours, background 2's
// scroll and a fresh machine sprite. The confirmation step turns the machine one step every
// six frames while its engine revs, and offers go on / back.
//
// Cycle charges: the blocks of $8AB6, $8AD9 and $88EA are base-cycle sums of instruction
// sequences worked out to fill their ROM spans exactly; the two steps' blocks, $86F9 and the
// shared tail at $8AF0 are estimates of sequences fitted around their fixed returns and
// confirm paths, so their calls do not yield (the watch-only forms) except the first calls of
// the two steps, at their entries. Only the shared tail's head at $8AF0 is a fixed address,
// so the other branch targets check the watchdog only.
// In ROM address order: $863C, $8695, $86F9, $88EA, $8AB6, $8AD9 (tail $8AF0).
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kMsPadHighDp = 0x68, kMsChoiceDp = 0xF0, kMsIdleHighDp = 0xF1, kMsSoundBytes = 0x0047,
  kMsBg1HScrollDp = 0x75, kMsBg1VScrollDp = 0x77, kMsBg2HScrollDp = 0x79, kMsBg2VScrollDp = 0x7B,
  kMsWindowCount = 0x0DE7, kMsPaletteColour3 = 0x0506,
  kMsMachineOfEntry = 0x867B, kMsMachineColours = 0x8901, kMsBg2HScrollHigh = 0x8AD1,
  kMsBg2VScrollHigh = 0x8AD5, kMsSpriteY = 0x8B0A,
  kMsTurnFirst = 0x0B, kMsTurnPastLast = 0xF3, kMsTurnFrames = 6, kMsEntryLast = 3,
};

// A byte of a bank-$03 table (LDA $03xxxx,X).
inline uint8_t rom03_8(CpuContext *ctx, uint16_t table, uint16_t index) {
  return rd8(ctx, a24_add(a24(0x03, table), index));
}
inline void lda_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_lda(ctx, dpm(ctx, off));
}
inline void sta_dp(CpuContext *ctx, uint8_t off, uint16_t v) {
  zv_dp_cycle(ctx);
  dpmw(ctx, off, v);
}

}  // namespace

// ---- $863C: machine selection step ----
// A, B or Start confirm the entry; otherwise Select (wrapping), Up or Down move the cursor.
ZevazeResult bank_03_863C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x03863C);
  // [$863C] JSR $8085 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x03863C, 0x038085, bank_03_8085);
  // est. [$863F] BCS $867F (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, confirm);
  // est. [$8641] LDA $68 (3) BIT #$20 (2) BNE (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kMsPadHighDp);
  op_bit_imm(ctx, 0x20);
  OP_BRANCH(!ctx->flag_z, select);
  // est. [$8647] BIT #$08 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, up);
  // est. [$864B] BIT #$04 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x04);
  OP_BRANCH(!ctx->flag_z, down);
  // [$864F] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x03864F);
no_move:
  // [$864F] RTL (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTL(0x03864F);
select:
  // LDA $5A (3) CMP #$03 (2) BNE (2) = 7 (estimate)
  ZV_BLOCK_WATCH(7);
  lda_dp(ctx, kMenuCursorDp);
  op_cmp(ctx, kMsEntryLast);
  OP_BRANCH(!ctx->flag_z, next_entry);
  // est. LDA #$00 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, 0x00);
  goto move;
next_entry:
  // est. INC A (2) BRA (3) = 5
  ZV_BLOCK_WATCH(5);
  op_inc_a(ctx);
  goto move;
up:
  // est. LDA $5A (3) BEQ $864F (2) = 5
  ZV_BLOCK_WATCH(5);
  lda_dp(ctx, kMenuCursorDp);
  OP_BRANCH(ctx->flag_z, no_move);
  // est. DEC A (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_dec_a(ctx);
  goto move;
down:
  // est. LDA $5A (3) CMP #$03 (2) BEQ $864F (2) = 7
  ZV_BLOCK_WATCH(7);
  lda_dp(ctx, kMenuCursorDp);
  op_cmp(ctx, kMsEntryLast);
  OP_BRANCH(ctx->flag_z, no_move);
  // est. INC A (2) = 2
  ZV_CHARGE(2);
  op_inc_a(ctx);
move:
  // The calls lie right before the fixed RTL at $867A.
  // est. STA $5A (3) TAX (2) LDA $03867B,X (5) STA $52 (3) JSL $03805B (8) = 21
  ZV_BLOCK_WATCH(21);
  sta_dp(ctx, kMenuCursorDp, am(ctx));
  op_tax(ctx);
  op_lda(ctx, rom03_8(ctx, kMsMachineOfEntry, ctx->x));
  sta_dp(ctx, kVehicleChoiceDp, am(ctx));
  ZV_JSL_WATCH(0x038670, 0x03805B, bank_03_805B);
  // est. JSR $8AB6 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x038674, 0x038AB6, bank_03_8AB6);
  // est. JSR $88EA (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x038677, 0x0388EA, bank_03_88EA);
  // [$867A] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x03867A);
confirm:
  // est. [$867F] STZ $F0 (3) JSR $886A (6) = 9
  ZV_BLOCK_WATCH(9);
  sta_dp(ctx, kMsChoiceDp, 0x00);
  ZV_JSR_WATCH(0x038681, 0x03886A, bank_03_886A);
  // est. [$8684] STZ $0B20 (4) STZ $0B21 (4) LDA #$06 (2) STA $CD (3) LDA #$01 (2) STA $F1 (3)
  // INC $55 (5) RTL (6) = 29
  ZV_CHARGE(29);
  abs8w(ctx, kSlotSpeed, 0x00);
  abs8w(ctx, kSlotSpeed + 1, 0x00);
  op_lda(ctx, kMsTurnFrames);
  sta_dp(ctx, kStepTimerDp, kMsTurnFrames);
  op_lda(ctx, 0x01);
  sta_dp(ctx, kMsIdleHighDp, 0x01);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kGameSubmodeDp);
  ZV_RTL(0x038694);
}

// ---- $8695: machine confirmation step ----
// Turns and revs the machine; Select, Right or Left pick go on (0) or back (2), A, B or Start
// take the choice: back returns to the selection step, go on switches the windows off and
// hands background 2's scroll to background 1.
ZevazeResult bank_03_8695_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038695);
  // [$8695] JSR $86F9 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x038695, 0x0386F9, bank_03_86F9);
  // [$8698] JSR $8085 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x038698, 0x038085, bank_03_8085);
  // est. [$869B] BCS $86C3 (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_c, confirm);
  // est. [$869D] LDA $68 (3) BIT #$20 (2) BEQ (2) = 7
  ZV_CHARGE(7);
  lda_dp(ctx, kMsPadHighDp);
  op_bit_imm(ctx, 0x20);
  OP_BRANCH(ctx->flag_z, not_select);
  // LDY #$02 (2) LDA $F0 (3) BEQ (2) = 7 (estimate)
  ZV_CHARGE(7);
  op_ldy(ctx, 0x02);
  lda_dp(ctx, kMsChoiceDp);
  OP_BRANCH(ctx->flag_z, picked);
  // est. LDY #$00 (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_ldy(ctx, 0x00);
  goto picked;
not_select:
  // est. LDY #$02 (2) BIT #$01 (2) BNE (2) = 6
  ZV_BLOCK_WATCH(6);
  op_ldy(ctx, 0x02);
  op_bit_imm(ctx, 0x01);
  OP_BRANCH(!ctx->flag_z, picked);
  // est. LDY #$00 (2) BIT #$02 (2) BEQ (2) = 6
  ZV_CHARGE(6);
  op_ldy(ctx, 0x00);
  op_bit_imm(ctx, 0x02);
  OP_BRANCH(ctx->flag_z, highlight);
picked:
  // est. CPY $F0 (3) BEQ (2) = 5
  ZV_BLOCK_WATCH(5);
  zv_dp_cycle(ctx);
  op_cpy(ctx, dp8(ctx, kMsChoiceDp));
  OP_BRANCH(ctx->flag_z, highlight);
  // est. STY $F0 (3) JSL $03805B (8) = 11
  ZV_CHARGE(11);
  zv_dp_cycle(ctx);
  dp8w(ctx, kMsChoiceDp, (uint8_t)ctx->y);
  ZV_JSL_WATCH(0x0386BB, 0x03805B, bank_03_805B);
  // est. [$86BF] JSR $886A (6) = 6
  ZV_CHARGE(6);
  goto blink_call;
highlight:
  // est. [$86BF] JSR $886A (6) = 6
  ZV_BLOCK_WATCH(6);
blink_call:
  ZV_JSR_WATCH(0x0386BF, 0x03886A, bank_03_886A);
  // [$86C2] RTL (6) = 6
  ZV_CHARGE(6);
  ZV_RTL(0x0386C2);
confirm:
  // est. [$86C3] JSR $8873 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x0386C3, 0x038873, bank_03_8873);
  // est. [$86C6] JSR $8AB6 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x0386C6, 0x038AB6, bank_03_8AB6);
  // est. [$86C9] LDA $F0 (3) BEQ $86D4 (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kMsChoiceDp);
  OP_BRANCH(ctx->flag_z, go_on);
  // est. [$86CD] DEC $55 (5) LDA #$02 (2) STA $F1 (3) RTL (6) = 16
  ZV_CHARGE(16);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kGameSubmodeDp);
  op_lda(ctx, 0x02);
  sta_dp(ctx, kMsIdleHighDp, 0x02);
  ZV_RTL(0x0386D3);
go_on:
  // est. [$86D4] STZ $71 (3) STZ $6E (3) STZ $5E (3) STZ $6B (3) REP #$20 (3) LDA $79 (4)
  // STA $75 (4) LDA $7B (4) STA $77 (4) LDA #$0000 (3) LDX $58 (3) BNE (2) = 39
  ZV_BLOCK_WATCH(39);
  sta_dp(ctx, kWindowW12selDp, 0x00);
  sta_dp(ctx, kWindowTmwDp, 0x00);
  sta_dp(ctx, kHdmaEnableShadowDp, 0x00);
  sta_dp(ctx, kWindowModeDp, 0x00);
  op_rep(ctx, 0x20);
  lda_dp(ctx, kMsBg2HScrollDp);
  sta_dp(ctx, kMsBg1HScrollDp, ctx->a);
  lda_dp(ctx, kMsBg2VScrollDp);
  sta_dp(ctx, kMsBg1VScrollDp, ctx->a);
  op_lda(ctx, 0x0000);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kRaceTypeDp));
  OP_BRANCH(!ctx->flag_z, scroll_set);
  // est. [$86EC] LDA #$0100 (3) = 3
  ZV_CHARGE(3);
  op_lda(ctx, 0x0100);
scroll_set:
  // est. [$86EF] STA $79 (4) STZ $7B (4) SEP #$20 (3) INC $55 (5) RTL (6) = 22
  ZV_BLOCK_WATCH(22);
  sta_dp(ctx, kMsBg2HScrollDp, ctx->a);
  sta_dp(ctx, kMsBg2VScrollDp, 0x0000);
  op_sep(ctx, 0x20);
  zv_dp_cycle(ctx);
  op_inc_dp(ctx, kGameSubmodeDp);
  ZV_RTL(0x0386F8);
}

// ---- $86F9: machine display frame ----
// Counts the window-table cell up to $E1, turns and draws the machine, revs its engine and
// sets bit 7 of the sound byte.
ZevazeResult bank_03_86F9_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0386F9);
  // est. [$86F9] LDA $0DE7 (4) CMP #$E1 (2) BEQ $8703 (2) = 8
  ZV_CHARGE(8);
  op_lda(ctx, abs8(ctx, kMsWindowCount));
  op_cmp(ctx, 0xE1);
  OP_BRANCH(ctx->flag_z, turn);
  // est. [$8700] INC $0DE7 (6) = 6
  ZV_CHARGE(6);
  op_inc_abs(ctx, kMsWindowCount);
turn:
  // est. [$8703] JSR $8AD9 (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_JSR_WATCH(0x038703, 0x038AD9, bank_03_8AD9);
  // est. [$8706] LDA #$80 (2) JSL $03800E (8) = 10
  ZV_CHARGE(10);
  op_lda(ctx, 0x80);
  ZV_JSL_WATCH(0x038708, 0x03800E, bank_03_800E);
  // est. [$870C] LDA #$80 (2) TSB $0047 (6) RTS (6) = 14
  ZV_CHARGE(14);
  op_lda(ctx, 0x80);
  abs8w(ctx, kMsSoundBytes, (uint8_t)op_tsb(ctx, abs8(ctx, kMsSoundBytes)));
  ZV_RTS(0x038711);
}

// ---- $88EA: machine colours ----
// Copies the three background colours of machine `vehicle_choice` to colours 3-5.
ZevazeResult bank_03_88EA_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0388EA);
  // [$88EA] LDA $52 (3) ASL A (2) ADC $52 (3) ASL A (2) TAX (2) LDY #$00 (2) = 14
  ZV_CHARGE(14);
  lda_dp(ctx, kVehicleChoiceDp);
  op_asl_a(ctx);
  zv_dp_cycle(ctx);
  op_adc(ctx, dp8(ctx, kVehicleChoiceDp));
  op_asl_a(ctx);
  op_tax(ctx);
  op_ldy(ctx, 0x00);
each_byte:
  // [$88F3] LDA $038901,X (5) STA $0506,Y (5) INX (2) INY (2) CPY #$06 (2) BNE $88F3 (2) = 18
  ZV_BLOCK_WATCH(18);
  op_lda(ctx, rom03_8(ctx, kMsMachineColours, ctx->x));
  wr8(ctx, ea_absy(ctx, kMsPaletteColour3), (uint8_t)am(ctx));
  op_inx(ctx);
  op_iny(ctx);
  op_cpy(ctx, 0x06);
  OP_BRANCH(!ctx->flag_z, each_byte);
  // [$8900] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x038900);
}

namespace {

// The tail at $8AF0 shared by $8AB6 and $8AD9: draws the machine at X $34 and the entry's Y
// in turn step A, then sets the OAM block order; P comes back.
// Entry widths M1X1.
ZevazeResult machine_sprite_tail(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. [$8AF0] REP #$20 (3) AND #$00FF (3) PHA (4) LDX $5A (3) LDA $038B0A,X (6) TAY (2)
  // LDX #$34 (2) PLA (5) JSL $03801C (8) = 36 (charged at $8AF0 by the callers)
  op_rep(ctx, 0x20);
  op_and(ctx, 0x00FF);
  op_pha(ctx);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kMenuCursorDp));
  op_lda(ctx, rd16(ctx, a24_add(a24(0x03, kMsSpriteY), ctx->x)));
  op_tay(ctx);
  op_ldx(ctx, 0x34);
  op_pla(ctx);
  ZV_JSL_WATCH(0x038B00, 0x03801C, bank_03_801C);
  // est. [$8B04] JSL $038023 (8) = 8
  ZV_CHARGE(8);
  ZV_JSL_WATCH(0x038B04, 0x038023, bank_03_8023);
  // est. [$8B08] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x038B09);
}

}  // namespace

// ---- $8AB6: machine display start ----
// Scrolls background 2 to the entry, restarts the turn at step 8 and draws at once.
ZevazeResult bank_03_8AB6_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038AB6);
  // [$8AB6] PHP (3) SEP #$30 (3) LDX $5A (3) LDA $038AD1,X (5) STA $7A (3) STZ $79 (3)
  // LDA $038AD5,X (5) STA $7C (3) STZ $7B (3) LDA #$08 (2) STA $CE (3) BRA $8AF0 (3) = 39
  ZV_CHARGE(39);
  op_php(ctx);
  op_sep(ctx, 0x30);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kMenuCursorDp));
  op_lda(ctx, rom03_8(ctx, kMsBg2HScrollHigh, ctx->x));
  sta_dp(ctx, kMsBg2HScrollDp + 1, am(ctx));
  sta_dp(ctx, kMsBg2HScrollDp, 0x00);
  op_lda(ctx, rom03_8(ctx, kMsBg2VScrollHigh, ctx->x));
  sta_dp(ctx, kMsBg2VScrollDp + 1, am(ctx));
  sta_dp(ctx, kMsBg2VScrollDp, 0x00);
  op_lda(ctx, 0x08);
  sta_dp(ctx, kListRowDp, 0x08);
  // [$8AF0] = 36 (see the tail)
  ZV_BLOCK(0x038AF0, 36);
  return machine_sprite_tail(ctx, zv_frame);
}

// ---- $8AD9: machine sprite turn ----
// Every sixth call turns the machine one step (11 down to -12, then 11 again) and redraws it.
ZevazeResult bank_03_8AD9_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038AD9);
  // [$8AD9] PHP (3) SEP #$30 (3) DEC $CD (5) BNE $8B08 (2) = 13
  ZV_CHARGE(13);
  op_php(ctx);
  op_sep(ctx, 0x30);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kStepTimerDp);
  OP_BRANCH(!ctx->flag_z, wait);
  // [$8AE0] LDA #$06 (2) STA $CD (3) DEC $CE (5) LDA $CE (3) CMP #$F3 (2) BNE $8AF0 (2) = 17
  ZV_CHARGE(17);
  op_lda(ctx, kMsTurnFrames);
  sta_dp(ctx, kStepTimerDp, kMsTurnFrames);
  zv_dp_cycle(ctx);
  op_dec_dp(ctx, kListRowDp);
  lda_dp(ctx, kListRowDp);
  op_cmp(ctx, kMsTurnPastLast);
  OP_BRANCH(!ctx->flag_z, draw);
  // [$8AEC] LDA #$0B (2) STA $CE (3) = 5
  ZV_CHARGE(5);
  op_lda(ctx, kMsTurnFirst);
  sta_dp(ctx, kListRowDp, kMsTurnFirst);
draw:
  // [$8AF0] = 36 (see the tail)
  ZV_BLOCK(0x038AF0, 36);
  return machine_sprite_tail(ctx, zv_frame);
wait:
  // [$8B08] PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x038B09);
}
