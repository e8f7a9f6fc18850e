// The two sequence-script interpreters of bank $03 and the long-call veneers they use.
//
// Script 1 ($9A29, ROM script at $02:C6BE) types out the race-end results, one item per call:
// characters, BCD digits of result_entry ($0960 up), decimal digits of the result numbers
// ($0F30 up) and the commands F0-F9 through the handler table at $03:9A46. Script 2 ($9D5B, ROM
// script at $03:9DF1) fades in the demo race texts over 121 calls and then runs one item every
// 8th frame through the command table at $03:9D8A. Both draw 8 x 8 sprites through the glyph
// writer $9B74 into sprites 0-63 and keep their state in sequence_script_state ($0972-$0978).
// Everything runs with 8-bit registers, D = $0000 and DB = $00; calls come by JSL and end by
// RTL. A command byte whose table word is none of the known handlers (script-1 bytes $FA-$FF,
// script-2 commands 6-15 read past the tables) goes to the runtime's indirect-jump fallback.
//
// Cycle charges: the 65816 base cycles of the instructions of each block as reconstructed from
// the routines' steps (estimates where the instruction choice is not known), D = 0; the
// veneers' PEA and JML are exact.
// Blocks marked est. are sequences worked out from the steps: their cycle charges are estimates.
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {
enum : uint16_t {
  kSoundCommandDp = 0x46, kSoundCommand2Dp = 0x48, kOamCursorDp = 0x4B, kFrameCounterDp = 0x51,
  kCourseChoiceDp = 0x53, kInidispDp = 0x5D, kCountdownDp = 0xBE, kEnergyHighDp = 0xCA,
  kResultEntry = 0x0960, kTallGlyph = 0x0972, kWait = 0x0973, kStep = 0x0974, kPosition = 0x0975,
  kAttributes = 0x0976, kCursorX = 0x0977, kCursorY = 0x0978, kColourSplit = 0x0DCC,
  kFixedColour = 0x0E2F, kResultNumbers = 0x0F30, kResultSlots = 0x0F00,
};
constexpr uint32_t kScript1 = 0x02C6BE;
constexpr uint32_t kScript2 = 0x039DF1;
constexpr uint16_t kCommandTable1 = 0x9A46;
constexpr uint16_t kCommandTable2 = 0x9D8A;

inline void inc_abs(CpuContext *ctx, uint16_t a) { abs8w(ctx, a, (uint8_t)op_inc(ctx, abs8(ctx, a))); }
inline void dec_abs(CpuContext *ctx, uint16_t a) { abs8w(ctx, a, (uint8_t)op_dec(ctx, abs8(ctx, a))); }
// The word of a JMP (abs,X) table in the program bank.
inline uint16_t table_word(CpuContext *ctx, uint16_t table) {
  return rd16(ctx, a24(ctx->pb, (uint16_t)(table + ctx->x)));
}
// Cursor X + 8 and the script position + 1: a drawn or blank cell.
inline void step_cursor(CpuContext *ctx) {
  op_lda(ctx, abs8(ctx, kCursorX));
  op_clc(ctx);
  op_adc(ctx, 0x08);
  abs8w(ctx, kCursorX, (uint8_t)ctx->a);
  inc_abs(ctx, kPosition);
}
// LDX $0975, LDA script+1,X, STA cell, INX, INX, STX $0975: a command with one operand.
inline void take_operand(CpuContext *ctx, uint32_t script, uint16_t cell) {
  op_ldx(ctx, abs8(ctx, kPosition));
  op_lda(ctx, rd8(ctx, ea_longx(ctx, script + 1)));
  abs8w(ctx, cell, (uint8_t)ctx->a);
  op_inx(ctx);
  op_inx(ctx);
  abs8w(ctx, kPosition, (uint8_t)ctx->x);
}
// The operands x y to $0977/$0978 and the position past the command.
inline void take_cursor(CpuContext *ctx, uint32_t script) {
  op_ldx(ctx, abs8(ctx, kPosition));
  op_lda(ctx, rd8(ctx, ea_longx(ctx, script + 1)));
  abs8w(ctx, kCursorX, (uint8_t)ctx->a);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, script + 2)));
  abs8w(ctx, kCursorY, (uint8_t)ctx->a);
  for (int i = 0; i < 3; i++) op_inx(ctx);
  abs8w(ctx, kPosition, (uint8_t)ctx->x);
}
}  // namespace

// ---- $9A14, $9A1B, $9A22: long-call veneers ----
// PEA $86FB, then JML into a bank-$00 routine that ends in RTS: its RTS lands on the RTL at
// $00:86FC, which returns to the veneer's caller.
ZevazeResult bank_03_9A14_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039A14);
  // [$9A14] PEA $86FB (5) JML $00B074 (4) = 9
  ZV_CHARGE(9);
  op_pea(ctx, 0x86FB);
  ZV_JMP(0x039A17, 0x00B074, bank_00_B074);
}
ZevazeResult bank_03_9A1B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039A1B);
  // [$9A1B] PEA $86FB (5) JML $00B0B6 (4) = 9
  ZV_CHARGE(9);
  op_pea(ctx, 0x86FB);
  ZV_JMP(0x039A1E, 0x00B0B6, bank_00_B0B6);
}
ZevazeResult bank_03_9A22_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039A22);
  // [$9A22] PEA $86FB (5) JML $00B0DD (4) = 9
  ZV_CHARGE(9);
  op_pea(ctx, 0x86FB);
  ZV_JMP(0x039A25, 0x00B0DD, bank_00_B0DD);
}

// The command jump of script 1 (JMP ($9A46,X) at $9A43, X = command x 2).
static ZevazeResult script1_command(CpuContext *ctx, ZvFrame &zv_frame) {
  uint16_t target = table_word(ctx, kCommandTable1);
  switch (target) {
    case 0x9A87: ZV_JMP(0x039A43, 0x039A87, bank_03_9A87);
    case 0x9AC1: ZV_JMP(0x039A43, 0x039AC1, bank_03_9AC1);
    case 0x9ADB: ZV_JMP(0x039A43, 0x039ADB, bank_03_9ADB);
    case 0x9AED: ZV_JMP(0x039A43, 0x039AED, bank_03_9AED);
    case 0x9B0E: ZV_JMP(0x039A43, 0x039B0E, bank_03_9B0E);
    case 0x9B3F: ZV_JMP(0x039A43, 0x039B3F, bank_03_9B3F);
    case 0x9B30: ZV_JMP(0x039A43, 0x039B30, bank_03_9B30);
    case 0x9A94: ZV_JMP(0x039A43, 0x039A94, bank_03_9A94);
    case 0x9AAF: ZV_JMP(0x039A43, 0x039AAF, bank_03_9AAF);
    case 0x9AFD: ZV_JMP(0x039A43, 0x039AFD, bank_03_9AFD);
    default: break;
  }
  ZV_JMP_COMPUTED(0x039A43, (uint32_t)ctx->pb << 16 | target);
}

// Script 1 from the fetch at $9A32 to the end of the item: the interpreter's own code, and the
// copy that commands F1 and F2 carry after their JMP $9A32.
// Entry widths M1X1.
static ZevazeResult script1_item(CpuContext *ctx, ZvFrame &zv_frame) {
  // [$9A32] LDX $0975 (4) LDA $02C6BE,X (5) BPL (2) = 11
  ZV_BLOCK(0x039A32, 11);
  op_ldx(ctx, abs8(ctx, kPosition));
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kScript1)));
  OP_BRANCH(!ctx->flag_n, draw);
  // est. [$9A3B] CMP #$F0 (2) BCC (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0xF0);
  OP_BRANCH(!ctx->flag_c, digits);
  // est. [$9A3F] AND #$0F (2) ASL A (2) TAX (2) JMP ($9A46,X) (6) = 12
  ZV_CHARGE(12);
  op_and(ctx, 0x0F);
  op_asl_a(ctx);
  op_tax(ctx);
  return script1_command(ctx, zv_frame);

digits:
  // est. [$9A5A] CMP #$C0 (2) BCS (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cmp(ctx, 0xC0);
  OP_BRANCH(ctx->flag_c, numbers);
  // est. [$9A5E] AND #$3F (2) LSR A (2) TAX (2) LDA $0960,X (4) BCS (2) = 12
  ZV_CHARGE(12);
  op_and(ctx, 0x3F);
  op_lsr_a(ctx);
  op_tax(ctx);
  zv_index_cycle(ctx, kResultEntry, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kResultEntry)));
  OP_BRANCH(ctx->flag_c, low_digit);
  // est. [$9A67] LSR A (2) LSR A (2) LSR A (2) LSR A (2) = 8
  ZV_CHARGE(8);
  goto high_digit_body;
high_digit:
  // charged 8: [$9A67], the listing above, for the way in by the branch
  ZV_BLOCK_WATCH(8);
high_digit_body:
  for (int i = 0; i < 4; i++) op_lsr_a(ctx);
low_digit:
  // est. [$9A6B] AND #$0F (2) ORA #$40 (2) BRA (3) = 7
  ZV_BLOCK_WATCH(7);
  op_and(ctx, 0x0F);
  op_ora(ctx, 0x40);
  zv_cycle(ctx);
  goto draw;

numbers:
  // est. [$9A71] AND #$3F (2) LSR A (2) TAX (2) PHP (3) LDA $0F30,X (4) PHK (3) JSR $9140 (6) = 22
  ZV_BLOCK_WATCH(22);
  op_and(ctx, 0x3F);
  op_lsr_a(ctx);
  op_tax(ctx);
  op_php(ctx);
  zv_index_cycle(ctx, kResultNumbers, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kResultNumbers)));
  op_phk(ctx);
  ZV_JSR_WATCH(0x039A7A, 0x039140, bank_03_9140);
  // est. [$9A7D] PLP (4) BCS (2) = 6
  ZV_CHARGE(6);
  op_plp(ctx);
  OP_BRANCH(ctx->flag_c, low_digit);
  // est. [$9A80] CMP #$10 (2) BCS (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x10);
  OP_BRANCH(ctx->flag_c, high_digit);
  // est. [$9A82] BRA $9A87 (3) = 3: a tens digit of 0 draws nothing
  ZV_CHARGE(3);
  goto advance;

draw:
  // [$9A84] JSR $9B74 (6) = 6
  ZV_BLOCK(0x039A84, 6);
  ZV_JSR(0x039A84, 0x039B74, bank_03_9B74);
  // [$9A87] LDA $0977 (4) CLC (2) ADC #$08 (2) STA $0977 (4) INC $0975 (6) RTL (6) = 24
  ZV_CHARGE(24);
  goto advance_body;
advance:
  // charged 24: [$9A87], the listing above, for the way in by the branch
  ZV_BLOCK(0x039A87, 24);
advance_body:
  step_cursor(ctx);
  ZV_RTL(0x039A93);
}

// ---- $9A29: sequence-script interpreter 1 ----
// One item per call; a running wait counter only counts down.
ZevazeResult bank_03_9A29_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039A29);
  // [$9A29] LDA $0973 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, abs8(ctx, kWait));
  if (ctx->flag_z) {
    zv_cycle(ctx);  // the taken BEQ to $9A32
    return script1_item(ctx, zv_frame);
  }
  // [$9A2E] DEC $0973 (6) RTL (6) = 12
  ZV_CHARGE(12);
  dec_abs(ctx, kWait);
  ZV_RTL(0x039A31);
}

// ---- $9A87: command F0 (script 2: command 0), advance ----
// A blank cell: cursor X + 8, position + 1.
ZevazeResult bank_03_9A87_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039A87);
  // [$9A87] LDA $0977 (4) CLC (2) ADC #$08 (2) STA $0977 (4) INC $0975 (6) RTL (6) = 24
  ZV_CHARGE(24);
  step_cursor(ctx);
  ZV_RTL(0x039A93);
}

// ---- $9A94: command F7, tall glyph ----
// Tile $0972 at the cursor and tile $0972 | $10 eight lines below; Y stays 8 lower.
ZevazeResult bank_03_9A94_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039A94);
  // [$9A94] LDA $0972 (4) JSR $9B74 (6) = 10
  ZV_CHARGE(10);
  op_lda(ctx, abs8(ctx, kTallGlyph));
  ZV_JSR_WATCH(0x039A97, 0x039B74, bank_03_9B74);
  // est. [$9A9A] LDA $0978 (4) CLC (2) ADC #$08 (2) STA $0978 (4) LDA $0972 (4) ORA #$10 (2)
  //         JSR $9B74 (6) = 24
  ZV_CHARGE(24);
  op_lda(ctx, abs8(ctx, kCursorY));
  op_clc(ctx);
  op_adc(ctx, 0x08);
  abs8w(ctx, kCursorY, (uint8_t)ctx->a);
  op_lda(ctx, abs8(ctx, kTallGlyph));
  op_ora(ctx, 0x10);
  ZV_JSR_WATCH(0x039AA8, 0x039B74, bank_03_9B74);
  // est. [$9AAB] INC $0975 (6) RTL (6) = 12
  ZV_CHARGE(12);
  inc_abs(ctx, kPosition);
  ZV_RTL(0x039AAE);
}

// ---- $9AAF: command F8, colour set-up ----
// $0DCC := $0F35, then the colour-split set-up and the fixed colour through the veneers.
ZevazeResult bank_03_9AAF_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039AAF);
  // [$9AAF] LDA $0F35 (4) STA $0DCC (4) JSL $039A14 (8) = 16
  ZV_CHARGE(16);
  op_lda(ctx, abs8(ctx, 0x0F35));
  abs8w(ctx, kColourSplit, (uint8_t)ctx->a);
  ZV_JSL_WATCH(0x039AB5, 0x039A14, bank_03_9A14);
  // est. [$9AB9] JSL $039A1B (8) = 8
  ZV_CHARGE(8);
  ZV_JSL_WATCH(0x039AB9, 0x039A1B, bank_03_9A1B);
  // est. [$9ABD] INC $0975 (6) RTL (6) = 12
  ZV_CHARGE(12);
  inc_abs(ctx, kPosition);
  ZV_RTL(0x039AC0);
}

// ---- $9AC1: command F1 x y, place the cursor ----
// The next item follows in the same call.
ZevazeResult bank_03_9AC1_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039AC1);
  // [$9AC1] LDX $0975 (4) LDA $02C6BF,X (5) STA $0977 (4) LDA $02C6C0,X (5) STA $0978 (4)
  //         INX (2) INX (2) INX (2) STX $0975 (4) JMP $9A32 (3) = 35
  ZV_CHARGE(35);
  take_cursor(ctx, kScript1);
  return script1_item(ctx, zv_frame);
}

// ---- $9ADB: command F2 a, sprite attributes ----
// The next item follows in the same call.
ZevazeResult bank_03_9ADB_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039ADB);
  // [$9ADB] LDX $0975 (4) LDA $02C6BF,X (5) STA $0976 (4) INX (2) INX (2) STX $0975 (4)
  //         JMP $9A32 (3) = 24
  ZV_CHARGE(24);
  take_operand(ctx, kScript1, kAttributes);
  return script1_item(ctx, zv_frame);
}

// ---- $9AED: command F3 n, wait ----
// The next n calls only count down.
ZevazeResult bank_03_9AED_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039AED);
  // [$9AED] LDX $0975 (4) LDA $02C6BF,X (5) STA $0973 (4) INX (2) INX (2) STX $0975 (4)
  //         RTL (6) = 27
  ZV_CHARGE(27);
  take_operand(ctx, kScript1, kWait);
  ZV_RTL(0x039AFC);
}

// ---- $9AFD: command F9, end ----
// Limits the race-end countdown DP $BE to 60 frames; the position stays on the command.
ZevazeResult bank_03_9AFD_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039AFD);
  // [$9AFD] REP #$20 (3) LDA $BE (4) CMP #$003C (3) BCC (2) = 12
  ZV_CHARGE(12);
  op_rep(ctx, 0x20);
  op_lda(ctx, dp16(ctx, kCountdownDp));
  op_cmp(ctx, 0x003C);
  OP_BRANCH(!ctx->flag_c, done);
  // est. [$9B06] LDA #$003C (3) STA $BE (4) = 7
  ZV_CHARGE(7);
  op_lda(ctx, 0x003C);
  dp16w(ctx, kCountdownDp, 0x003C);
done:
  // est. [$9B0B] SEP #$20 (3) RTL (6) = 9
  ZV_BLOCK_WATCH(9);
  op_sep(ctx, 0x20);
  ZV_RTL(0x039B0D);
}

// ---- $9B0E: command F4 (script 2: command 3), clear ----
// Sprites 0-63 to Y $F0 with their high-table bits cleared, fixed colour $E0, position + 1,
// glyph cursor 0.
ZevazeResult bank_03_9B0E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039B0E);
  // [$9B0E] LDX #$FC (2) LDA #$F0 (2) = 4
  ZV_CHARGE(4);
  op_ldx(ctx, 0xFC);
  op_lda(ctx, 0xF0);
  for (;;) {
    // est. [$9B12] STA $0201,X (5) DEX (2) DEX (2) DEX (2) DEX (2) CPX #$FC (2) BNE (2) = 17
    ZV_BLOCK_WATCH(17);
    wr8(ctx, ea_absx(ctx, 0x0201), (uint8_t)ctx->a);
    for (int i = 0; i < 4; i++) op_dex(ctx);
    op_cpx(ctx, 0xFC);
    if (ctx->flag_z) break;
    zv_cycle(ctx);  // the taken BNE
  }
  // est. [$9B1D] LDX #$0F (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x0F);
  for (;;) {
    // est. [$9B1F] STZ $0400,X (5) DEX (2) BPL (2) = 9
    ZV_BLOCK_WATCH(9);
    wr8(ctx, ea_absx(ctx, 0x0400), 0);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);  // the taken BPL
  }
  // est. [$9B25] LDA #$E0 (2) STA $0E2F (4) INC $0975 (6) STZ $4B (3) RTL (6) = 21
  ZV_CHARGE(21);
  op_lda(ctx, 0xE0);
  abs8w(ctx, kFixedColour, 0xE0);
  inc_abs(ctx, kPosition);
  dp8w(ctx, kOamCursorDp, 0);
  ZV_RTL(0x039B2F);
}

// ---- $9B30: command F6, loop over the five course slots ----
ZevazeResult bank_03_9B30_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039B30);
  // [$9B30] LDA $0974 (4) CMP #$05 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  op_lda(ctx, abs8(ctx, kStep));
  op_cmp(ctx, 0x05);
  OP_BRANCH(ctx->flag_z, past);
  // est. [$9B37] STZ $0975 (4) RTL (6) = 10
  ZV_CHARGE(10);
  abs8w(ctx, kPosition, 0);
  ZV_RTL(0x039B3A);
past:
  // est. [$9B3B] INC $0975 (6) RTL (6) = 12
  ZV_BLOCK_WATCH(12);
  inc_abs(ctx, kPosition);
  ZV_RTL(0x039B3E);
}

// ---- $9B3F: command F5, load the next course result ----
// result_entry for slot $0974 (through the result-entry builder), its six result bytes to
// $0F30-$0F35, the slot counted and its tall-glyph tile set.
ZevazeResult bank_03_9B3F_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039B3F);
  // [$9B3F] LDA $0974 (4) STA $53 (3) JSL $02C33C (8) = 15
  ZV_CHARGE(15);
  op_lda(ctx, abs8(ctx, kStep));
  dp8w(ctx, kCourseChoiceDp, (uint8_t)ctx->a);
  ZV_JSL_WATCH(0x039B44, 0x02C33C, bank_02_C33C);
  // est. [$9B48] LDA #$04 (2) STA $53 (3) LDA $0974 (4) ASL A (2) ASL A (2) ASL A (2) TAX (2)
  //         LDY #$00 (2) = 19
  ZV_CHARGE(19);
  op_lda(ctx, 0x04);
  dp8w(ctx, kCourseChoiceDp, 0x04);
  op_lda(ctx, abs8(ctx, kStep));
  for (int i = 0; i < 3; i++) op_asl_a(ctx);
  op_tax(ctx);
  op_ldy(ctx, 0x00);
  for (;;) {
    // est. [$9B55] LDA $0F00,X (4) STA $0F30,Y (5) INX (2) INY (2) CPY #$06 (2) BNE (2) = 17
    ZV_BLOCK_WATCH(17);
    zv_index_cycle(ctx, kResultSlots, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kResultSlots)));
    wr8(ctx, ea_absy(ctx, kResultNumbers), (uint8_t)ctx->a);
    op_inx(ctx);
    op_iny(ctx);
    op_cpy(ctx, 0x06);
    if (ctx->flag_z) break;
    zv_cycle(ctx);  // the taken BNE
  }
  // est. [$9B61] INC $0974 (6) LDA $0974 (4) ORA #$80 (2) STA $0972 (4) INC $0975 (6) RTL (6) = 28
  ZV_CHARGE(28);
  inc_abs(ctx, kStep);
  op_lda(ctx, abs8(ctx, kStep));
  op_ora(ctx, 0x80);
  abs8w(ctx, kTallGlyph, (uint8_t)ctx->a);
  inc_abs(ctx, kPosition);
  ZV_RTL(0x039B6F);
}

// ---- $9B74: glyph writer ----
// A = tile: one sprite at the cursor with the attribute byte $0976, through the 8-bit glyph
// cursor DP $4B (sprites 0-63, wrapping to sprite 0 after 64).
ZevazeResult bank_03_9B74_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039B74);
  // [$9B74] LDX $4B (3) STA $0202,X (5) LDA $0976 (4) STA $0203,X (5) LDA $0977 (4)
  //         STA $0200,X (5) LDA $0978 (4) STA $0201,X (5) TXA (2) CLC (2) ADC #$04 (2)
  //         STA $4B (3) RTS (6) = 50
  ZV_CHARGE(50);
  op_ldx(ctx, dp8(ctx, kOamCursorDp));
  wr8(ctx, ea_absx(ctx, 0x0202), (uint8_t)ctx->a);
  op_lda(ctx, abs8(ctx, kAttributes));
  wr8(ctx, ea_absx(ctx, 0x0203), (uint8_t)ctx->a);
  op_lda(ctx, abs8(ctx, kCursorX));
  wr8(ctx, ea_absx(ctx, 0x0200), (uint8_t)ctx->a);
  op_lda(ctx, abs8(ctx, kCursorY));
  wr8(ctx, ea_absx(ctx, 0x0201), (uint8_t)ctx->a);
  op_txa(ctx);
  op_clc(ctx);
  op_adc(ctx, 0x04);
  dp8w(ctx, kOamCursorDp, (uint8_t)ctx->a);
  ZV_RTS(0x039B91);
}

// ---- $9D5B: sequence-script interpreter 2 ----
// The first 121 calls fade in and queue the 46 character tiles; then one item on every call
// whose frame counter has bits 0-2 clear.
ZevazeResult bank_03_9D5B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039D5B);
  // [$9D5B] LDA $0974 (4) CMP #$79 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  op_lda(ctx, abs8(ctx, kStep));
  op_cmp(ctx, 0x79);
  OP_BRANCH(ctx->flag_z, turn);
  // est. [$9D62] STZ $46 (3) CMP #$2E (2) BCS (2) = 7
  ZV_CHARGE(7);
  dp8w(ctx, kSoundCommandDp, 0);
  op_cmp(ctx, 0x2E);
  OP_BRANCH(ctx->flag_c, no_upload);
  // est. [$9D68] JSL $039A22 (8) = 8
  ZV_CHARGE(8);
  ZV_JSL_WATCH(0x039D68, 0x039A22, bank_03_9A22);
  // est. [$9D6C] LDA $0974 (4) BNE (2) = 6
  ZV_CHARGE(6);
  goto fade_body;
no_upload:
  // charged 6: [$9D6C], the listing above, for the way in by the branch
  ZV_BLOCK_WATCH(6);
fade_body:
  op_lda(ctx, abs8(ctx, kStep));
  OP_BRANCH(!ctx->flag_z, brighten);
  // est. [$9D71] INC $0974 (6) JMP $9B0E (3) = 9
  ZV_CHARGE(9);
  inc_abs(ctx, kStep);
  ZV_JMP(0x039D74, 0x039B0E, bank_03_9B0E);
brighten:
  // est. [$9D77] LSR A (2) LSR A (2) LSR A (2) STA $5D (3) INC $0974 (6) RTL (6) = 21
  ZV_BLOCK_WATCH(21);
  for (int i = 0; i < 3; i++) op_lsr_a(ctx);
  dp8w(ctx, kInidispDp, (uint8_t)ctx->a);
  inc_abs(ctx, kStep);
  ZV_RTL(0x039D7F);

command: {
  // est. [$9D80] AND #$0F (2) ASL A (2) TAX (2) JMP ($9D8A,X) (6) = 12
  ZV_BLOCK_WATCH(12);
  op_and(ctx, 0x0F);
  op_asl_a(ctx);
  op_tax(ctx);
  uint16_t target = table_word(ctx, kCommandTable2);
  switch (target) {
    case 0x9A87: ZV_JMP(0x039D84, 0x039A87, bank_03_9A87);
    case 0x9DC4: ZV_JMP(0x039D84, 0x039DC4, bank_03_9DC4);
    case 0x9DDC: ZV_JMP(0x039D84, 0x039DDC, bank_03_9DDC);
    case 0x9B0E: ZV_JMP(0x039D84, 0x039B0E, bank_03_9B0E);
    case 0x9DEC: ZV_JMP(0x039D84, 0x039DEC, bank_03_9DEC);
    case 0x9DB4: ZV_JMP(0x039D84, 0x039DB4, bank_03_9DB4);
    default: break;
  }
  ZV_JMP_COMPUTED(0x039D84, (uint32_t)ctx->pb << 16 | target);
}

turn:
  // [$9D96] LDA $51 (3) AND #$07 (2) BNE (2) = 7
  ZV_BLOCK_WATCH(7);
  op_lda(ctx, dp8(ctx, kFrameCounterDp));
  op_and(ctx, 0x07);
  OP_BRANCH(!ctx->flag_z, done);
  // [$9D9C] LDA $0973 (4) BEQ (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, abs8(ctx, kWait));
  OP_BRANCH(ctx->flag_z, fetch);
  // [$9DA1] DEC $0973 (6) = 6
  ZV_CHARGE(6);
  dec_abs(ctx, kWait);
done:
  // [$9DA4] RTL (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTL(0x039DA4);
fetch:
  // [$9DA5] LDX $0975 (4) LDA $039DF1,X (5) BMI (2) = 11
  ZV_BLOCK_WATCH(11);
  op_ldx(ctx, abs8(ctx, kPosition));
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kScript2)));
  OP_BRANCH(ctx->flag_n, command);
  // [$9DAC] XBA (3) LDA #$02 (2) TSB $48 (5) XBA (3) JMP $9A84 (3) = 16
  ZV_CHARGE(16);
  op_xba(ctx);
  op_lda(ctx, 0x02);
  dp8w(ctx, kSoundCommand2Dp, (uint8_t)op_tsb(ctx, dp8(ctx, kSoundCommand2Dp)));
  op_xba(ctx);
  // The draw and advance of interpreter 1 ($9A84), this routine's copy.
  // [$9A84] JSR $9B74 (6) = 6
  ZV_BLOCK(0x039A84, 6);
  ZV_JSR(0x039A84, 0x039B74, bank_03_9B74);
  // [$9A87] LDA $0977 (4) CLC (2) ADC #$08 (2) STA $0977 (4) INC $0975 (6) RTL (6) = 24
  ZV_CHARGE(24);
  step_cursor(ctx);
  ZV_RTL(0x039A93);
}

// ---- $9DB4: script 2 command 5, fade-out step ----
// One brightness step down per turn; at 0 the display goes to forced blank and the script
// moves on.
ZevazeResult bank_03_9DB4_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039DB4);
  // [$9DB4] LDA #$80 (2) TSB $46 (5) DEC $5D (5) BNE (2) = 14
  ZV_CHARGE(14);
  op_lda(ctx, 0x80);
  dp8w(ctx, kSoundCommandDp, (uint8_t)op_tsb(ctx, dp8(ctx, kSoundCommandDp)));
  dp8w(ctx, kInidispDp, (uint8_t)op_dec(ctx, dp8(ctx, kInidispDp)));
  OP_BRANCH(!ctx->flag_z, done);
  // est. [$9DBC] LDA #$80 (2) STA $5D (3) INC $0975 (6) = 11
  ZV_CHARGE(11);
  op_lda(ctx, 0x80);
  dp8w(ctx, kInidispDp, 0x80);
  inc_abs(ctx, kPosition);
done:
  // est. [$9DC3] RTL (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTL(0x039DC3);
}

// ---- $9DC4: script 2 command 1 x y, place the cursor ----
ZevazeResult bank_03_9DC4_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039DC4);
  // [$9DC4] LDX $0975 (4) LDA $039DF2,X (5) STA $0977 (4) LDA $039DF3,X (5) STA $0978 (4)
  //         INX (2) INX (2) INX (2) STX $0975 (4) RTL (6) = 38
  ZV_CHARGE(38);
  take_cursor(ctx, kScript2);
  ZV_RTL(0x039DDB);
}

// ---- $9DDC: script 2 command 2 n, wait n turns ----
ZevazeResult bank_03_9DDC_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039DDC);
  // [$9DDC] LDX $0975 (4) LDA $039DF2,X (5) STA $0973 (4) INX (2) INX (2) STX $0975 (4)
  //         RTL (6) = 27
  ZV_CHARGE(27);
  take_operand(ctx, kScript2, kWait);
  ZV_RTL(0x039DEB);
}

// ---- $9DEC: script 2 command 4, end ----
// DP $CA := 7, which makes the demo input hold Start; the position stays on the command.
ZevazeResult bank_03_9DEC_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x039DEC);
  // [$9DEC] LDA #$07 (2) STA $CA (3) RTL (6) = 11
  ZV_CHARGE(11);
  op_lda(ctx, 0x07);
  dp8w(ctx, kEnergyHighDp, 0x07);
  ZV_RTL(0x039DF0);
}
