// The front-end screens' fixed set-up: the screen graphics (a background tile set, a 256-tile
// 3-plane set expanded twice to 4 planes, and two batches of four sprite-graphics uploads), the
// full palette from ROM (with or without the entry menu's own first palette), the clearing of
// the two background maps, the OAM buffer and the scroll values, and the records overview of
// the 15 courses (its map, a blank row for every course without a stored time, the header
// sprite string and a mark for every course with a new race total or a new best lap). Each
// runs once while a screen is built and writes VRAM through the picture unit's ports.
//
// The instruction bytes are worked out from the steps: the sequences fill the routines' ROM
// spans and end on their returns, but the call and block-move sites inside them are estimates
// and do not yield (the watch-only forms); only $8C4D's first call, at its entry, does. The
// cycle charges are documented estimates; branch targets check the watchdog only.
// In ROM address order: $8B4A, $8BD5, $8C4D, $8C61, $8C96, $8CA3.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kSgVmain = 0x2115, kSgVmadd = 0x2116, kSgVmdata = 0x2118, kSgBg3hofs = 0x2111, kSgBg3vofs = 0x2112,
  kSgSpriteUploads = 0x0AE0,     // sprite_graphics_uploads: four word tables of four entries
  kSgSpriteUploadCountDp = 0x92,
  kSgSpriteBatch1 = 0x8B95,      // bank $03
  kSgSpriteBatch2 = 0x8BB5,
  kSgCgram = 0x0500,             // cgram_buffer
  kSgRecordOffsets = 0x8874,     // word per course: offset of its 33 record bytes
  kSgSramCopyLongM1 = 0x7F47FF,  // sram_working_copy - 1: a word read there has byte 0 high
  kSgCellVramLong = 0x0383A0,    // VRAM word address of each course cell
  kSgHeaderString = 0x873E,      // sprite_string of the overview's header
  kSgMarkXLong = 0x038D0C,       // screen X of each course's mark
  kSgMarkYLong = 0x038D1B,       // screen Y
  kSgSpriteTextXDp = 0x3C, kSgSpriteTextYDp = 0x3D,
};

inline void sg_sta_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  dpmw(ctx, off, ctx->a);
}

// $8B4A's body (the caller's P saved and put back).
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
ZevazeResult sg_screen_graphics(CpuContext *ctx, ZvFrame &zv_frame) {
  // est. [$8B4A] PHP (3) REP #$30 (3) LDX #$4400 (3) LDY #$0000 (3) PHK (3) JSR $9717 (6) = 21
  ZV_CHARGE(21);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_ldx(ctx, 0x4400);
  op_ldy(ctx, 0x0000);
  op_phk(ctx);
  ZV_JSR_WATCH(0x038B54, 0x039717, bank_03_9717);
  // est. [$8B57] LDX #$3000 (3) PHK (3) JSR $98EE (6) = 12
  ZV_CHARGE(12);
  op_ldx(ctx, 0x3000);
  op_phk(ctx);
  ZV_JSR_WATCH(0x038B5B, 0x0398EE, bank_03_98EE);
  // est. [$8B5E] LDX #$5000 (3) PHK (3) JSR $98EE (6) = 12
  ZV_CHARGE(12);
  op_ldx(ctx, 0x5000);
  op_phk(ctx);
  ZV_JSR_WATCH(0x038B62, 0x0398EE, bank_03_98EE);
  // est. [$8B65] LDX #$8B95 (3) LDY #$0AE0 (3) LDA #$001F (3) MVN (7) SEP #$20 (3) LDA #$04 (2)
  // STA $92 (3) JSL $038007 (8) = 32
  ZV_CHARGE(32);
  op_ldx(ctx, kSgSpriteBatch1);
  op_ldy(ctx, kSgSpriteUploads);
  op_lda(ctx, 32 - 1);
  ZV_MVN_WATCH(0x038B6E, 0x00, 0x03);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x04);
  sg_sta_dp(ctx, kSgSpriteUploadCountDp);
  ZV_JSL_WATCH(0x038B77, 0x038007, bank_03_8007);
  // est. [$8B7B] REP #$20 (3) LDX #$8BB5 (3) LDY #$0AE0 (3) LDA #$001F (3) MVN (7) SEP #$20 (3)
  // LDA #$04 (2) STA $92 (3) JSL $038007 (8) = 35
  ZV_CHARGE(35);
  op_rep(ctx, 0x20);
  op_ldx(ctx, kSgSpriteBatch2);
  op_ldy(ctx, kSgSpriteUploads);
  op_lda(ctx, 32 - 1);
  ZV_MVN_WATCH(0x038B86, 0x00, 0x03);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x04);
  sg_sta_dp(ctx, kSgSpriteUploadCountDp);
  ZV_JSL_WATCH(0x038B8F, 0x038007, bank_03_8007);
  // est. [$8B93] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x038B94);
}

// $8BD5 from its REP #$30 on: colour 0 black, colours 1-127 and 128-255 from ROM.
ZevazeResult sg_full_palette(CpuContext *ctx, ZvFrame &zv_frame) {
  op_rep(ctx, 0x30);
  abs16w(ctx, kSgCgram, 0x0000);
  op_lda(ctx, 254 - 1);
  op_ldx(ctx, 0xE102);
  op_ldy(ctx, kSgCgram + 2);
  ZV_MVN_WATCH(0x038BE7, 0x00, 0x0E);
  op_lda(ctx, 256 - 1);
  op_ldx(ctx, 0xCD00);
  op_ldy(ctx, kSgCgram + 0x100);
  ZV_MVN_WATCH(0x038BF3, 0x00, 0x0F);
  op_sep(ctx, 0x30);
  ZV_RTS(0x038BF8);
}

}  // namespace

// ---- $8B4A: front-end screen graphics ----
// The tile stream at $0F:8000 to VRAM $4400 on, the 3-plane tiles of $0E:E800 expanded to
// $3000 and again to $5000, and the two batches of sprite-graphics uploads made at once.
ZevazeResult bank_03_8B4A_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x038B4A);
  return sg_screen_graphics(ctx, zv_frame);
}
ZevazeResult bank_03_8B4A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038B4A);
  return sg_screen_graphics(ctx, zv_frame);
}

// ---- $8BD5: full palette ----
// cgram_buffer from ROM; entered with 8-bit A it also requests the upload. With 16-bit A the
// first bytes read as LDA #$9801 and TYA, so no request is made.
ZevazeResult bank_03_8BD5_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x038BD5);
  // [$8BD5] LDA #$9801 (3) TYA (2) REP #$30 (3) STZ $0500 (5) LDA #$00FD (3) LDX #$E102 (3)
  // LDY #$0502 (3) MVN (7) LDA #$00FF (3) LDX #$CD00 (3) LDY #$0600 (3) MVN (7) SEP #$30 (3)
  // RTS (6) = 54
  ZV_CHARGE(54);
  op_lda(ctx, 0x9801);
  op_tya(ctx);
  return sg_full_palette(ctx, zv_frame);
}
ZevazeResult bank_03_8BD5_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038BD5);
  // [$8BD5] LDA #$01 (2) STA $98 (3) REP #$30 (3) STZ $0500 (5) LDA #$00FD (3) LDX #$E102 (3)
  // LDY #$0502 (3) MVN (7) LDA #$00FF (3) LDX #$CD00 (3) LDY #$0600 (3) MVN (7) SEP #$30 (3)
  // RTS (6) = 54
  ZV_CHARGE(54);
  op_lda(ctx, 0x01);
  sg_sta_dp(ctx, kPaletteUploadRequestDp);
  return sg_full_palette(ctx, zv_frame);
}

// ---- $8C4D: full palette with the entry menu's first palette ----
// The full palette without the upload request, then colours 1-15 from $0E:DDC2. The caller
// requests the upload.
ZevazeResult bank_03_8C4D_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x038C4D);
  // [$8C4D] JSR $8BD5 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x038C4D, 0x038BD5, bank_03_8BD5);
  // Widths M1X1: the full palette returns with both widths 8 bits
  // est. [$8C50] REP #$30 (3) LDA #$001D (3) LDX #$DDC2 (3) LDY #$0502 (3) MVN (7) SEP #$30 (3)
  // RTS (6) = 28
  ZV_CHARGE(28);
  op_rep(ctx, 0x30);
  op_lda(ctx, 30 - 1);
  op_ldx(ctx, 0xDDC2);
  op_ldy(ctx, kSgCgram + 2);
  ZV_MVN_WATCH(0x038C5B, 0x00, 0x0E);
  op_sep(ctx, 0x30);
  ZV_RTS(0x038C60);
}

// ---- $8C61: map and scroll reset ----
// OAM buffer reset, the BG1 and BG2 maps at VRAM $0000 and $1000 filled with $0180, the BG1
// and BG2 scroll values zeroed and BG3 scrolled to (0, 0). The caller's P comes back.
ZevazeResult bank_03_8C61_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x038C61);
  // est. [$8C61] PHP (3) SEP #$30 (3) JSL $038015 (8) = 14
  ZV_CHARGE(14);
  op_php(ctx);
  op_sep(ctx, 0x30);
  ZV_JSL_WATCH(0x038C64, 0x038015, bank_03_8015);
  // est. [$8C68] LDA #$80 (2) STA $2115 (4) REP #$30 (3) LDA #$0180 (3) LDY #$0000 (3)
  // JSR $8C96 (6) = 21
  ZV_CHARGE(21);
  op_lda(ctx, 0x80);
  abs8w(ctx, kSgVmain, 0x80);
  op_rep(ctx, 0x30);
  op_lda(ctx, 0x0180);
  op_ldy(ctx, 0x0000);
  ZV_JSR_WATCH(0x038C75, 0x038C96, bank_03_8C96);
  // est. [$8C78] LDY #$1000 (3) JSR $8C96 (6) = 9
  ZV_CHARGE(9);
  op_ldy(ctx, 0x1000);
  ZV_JSR_WATCH(0x038C7B, 0x038C96, bank_03_8C96);
  // est. [$8C7E] STZ $75 (4) STZ $77 (4) STZ $79 (4) STZ $7B (4) SEP #$20 (3) STZ $2111 (4)
  // STZ $2111 (4) STZ $2112 (4) STZ $2112 (4) PLP (4) RTS (6) = 45
  ZV_CHARGE(45);
  for (uint8_t off = kBg1ScrollDp; off < kBg1ScrollDp + 8; off += 2) {
    zv_dp_cycle(ctx);
    dp16w(ctx, off, 0x0000);
  }
  op_sep(ctx, 0x20);
  abs8w(ctx, kSgBg3hofs, 0x00);
  abs8w(ctx, kSgBg3hofs, 0x00);
  abs8w(ctx, kSgBg3vofs, 0x00);
  abs8w(ctx, kSgBg3vofs, 0x00);
  op_plp(ctx);
  ZV_RTS(0x038C95);
}

// ---- $8C96: map fill ----
// 1024 VRAM words of A from the word address in Y; Y ends at 0.
ZevazeResult bank_03_8C96_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x038C96);
  // [$8C96] STY $2116 (5) LDY #$0400 (3) = 8
  ZV_CHARGE(8);
  abs16w(ctx, kSgVmadd, ctx->y);
  op_ldy(ctx, 0x0400);
fill:
  // [$8C9C] STA $2118 (5) DEY (2) BNE $8C9C (2) = 9
  ZV_BLOCK_WATCH(9);
  abs16w(ctx, kSgVmdata, ctx->a);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_z, fill);
  // [$8CA2] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x038CA2);
}

// ---- $8CA3: records overview ----
// The overview map from $0C:EA00; every course whose best race total is not in use gets its
// row blanked; the header string; a mark sprite for every course with a new race total or a
// new best lap, courses 14 down to 0. The caller's P comes back.
ZevazeResult bank_03_8CA3_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x038CA3);
  // est. [$8CA3] PHP (3) REP #$30 (3) LDA #$000C (3) LDX #$6A00 (3) LDY #$2000 (3) PHK (3)
  // JSR $9892 (6) = 24
  ZV_CHARGE(24);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_lda(ctx, 0x000C);
  op_ldx(ctx, 0x6A00);
  op_ldy(ctx, 0x2000);
  op_phk(ctx);
  ZV_JSR_WATCH(0x038CB0, 0x039892, bank_03_9892);
  // est. [$8CB3] LDY #$001C (3) = 3
  ZV_CHARGE(3);
  op_ldy(ctx, 0x001C);
course:
  // est. [$8CB6] LDX $8874,Y (6) LDA $7F47FF,X (6) BMI $8CD6 (2) = 14
  ZV_BLOCK_WATCH(14);
  op_ldx(ctx, rd16(ctx, ea_absy(ctx, kSgRecordOffsets)));
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kSgSramCopyLongM1)));
  OP_BRANCH(ctx->flag_n, next_course);
  // est. [$8CBF] TYX (2) LDA $0383A0,X (6) INC A (2) INC A (2) INC A (2) STA $2116 (5)
  // LDX #$000B (3) LDA #$0100 (3) = 25
  ZV_CHARGE(25);
  op_tyx(ctx);
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kSgCellVramLong)));
  op_inc_a(ctx);
  op_inc_a(ctx);
  op_inc_a(ctx);
  abs16w(ctx, kSgVmadd, ctx->a);
  op_ldx(ctx, 0x000B);
  op_lda(ctx, 0x0100);
blank:
  // est. [$8CD0] STA $2118 (5) DEX (2) BNE $8CD0 (2) = 9
  ZV_BLOCK_WATCH(9);
  abs16w(ctx, kSgVmdata, ctx->a);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_z, blank);
next_course:
  // est. [$8CD6] DEY (2) DEY (2) BPL $8CB6 (2) = 6
  ZV_BLOCK_WATCH(6);
  op_dey(ctx);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_n, course);
  // est. [$8CDA] SEP #$10 (3) LDA #$873E (3) JSL $038062 (8) = 14
  ZV_CHARGE(14);
  op_sep(ctx, 0x10);
  op_lda(ctx, kSgHeaderString);
  ZV_JSL_WATCH(0x038CDF, 0x038062, bank_03_8062);
  // est. [$8CE3] SEP #$20 (3) LDX #$0E (2) = 5
  ZV_CHARGE(5);
  op_sep(ctx, 0x20);
  op_ldx(ctx, 0x0E);
mark:
  // est. [$8CE7] LDA $0F60,X (4) AND $0F70,X (4) INC A (2) BEQ $8D07 (2) = 12
  ZV_BLOCK_WATCH(12);
  zv_index_cycle(ctx, kRecPlaceMarks, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kRecPlaceMarks)));
  zv_index_cycle(ctx, kRecLapMarks, ctx->x);
  op_and(ctx, rd8(ctx, ea_absx(ctx, kRecLapMarks)));
  op_inc_a(ctx);
  OP_BRANCH(ctx->flag_z, next_mark);
  // est. [$8CF0] LDA $038D0C,X (5) STA $3C (3) LDA $038D1B,X (5) STA $3D (3) PHX (3) LDA #$33 (2)
  // XBA (3) LDA #$63 (2) JSL $038069 (8) = 34
  ZV_CHARGE(34);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kSgMarkXLong)));
  sg_sta_dp(ctx, kSgSpriteTextXDp);
  op_lda(ctx, rd8(ctx, ea_longx(ctx, kSgMarkYLong)));
  sg_sta_dp(ctx, kSgSpriteTextYDp);
  op_phx(ctx);
  op_lda(ctx, 0x33);
  op_xba(ctx);
  op_lda(ctx, 0x63);
  ZV_JSL_WATCH(0x038D02, 0x038069, bank_03_8069);
  // est. [$8D06] PLX (4) = 4
  ZV_CHARGE(4);
  op_plx(ctx);
next_mark:
  // est. [$8D07] DEX (2) BPL $8CE7 (2) = 4
  ZV_BLOCK_WATCH(4);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_n, mark);
  // est. [$8D0A] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x038D0B);
}
