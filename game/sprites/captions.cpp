// The course caption: the zero-ended sprite string of the course value $0CF5 copied from ROM
// into the staging buffer ($0480-$04FF), its first character made the course number, its
// attribute byte taken from $00:AD15, and a trailing blank ($FF) turned into one narrow glyph
// ($FE), or two for course value 7 with an even $0CFF. Three forms draw it through the
// sprite-string writer: as built, after a header of two ROM strings and eight fixed sprites
// (entries 120-127), or from offset 3 at a fixed place with the course group's attribute.
//
// The copy stops at the end of the staging buffer: a string without a zero in the first 128
// bytes ends there (its last byte becomes the terminator), and the two-glyph patch that
// lengthens the caption by one byte is left out when the terminator is already the buffer's
// last byte, so nothing outside $0480-$04FF is written (a terminator at offset 0 has no byte
// before it to patch).
//
// D = 0 and DB = $00 by the callers' contract. The outer routines, the header sprites and the draw
// step fill $AB7F-$ABCA and $AC22-$AC2C exactly (exact charges); the build and the fixed-position
// form are worked out from their steps (estimates, est.), and the fixed-position form continues in
// the draw step's call at $AC27. Block heads inside the worked-out lists check the watchdog only.
// Calls and block moves check the watchdog but never yield (game/sprites/status_ops.h): yields
// happen only at the routines' entries. In ROM address order: $AB7F, $AB8A, $AB9C, $ABA7, $ABCB,
// $AC22, $AC2D.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/effects_ops.h"

using namespace fx;

namespace {

enum { kCaptionPtrDp = 0x00 };
enum {
  kCaption = 0x0480, kCaptionEnd = 0x0500, kCaptionAttribute = 0x0482, kCaptionFirst = 0x0483,
  kFixedForm = 0x0483, kFixedFormAttribute = 0x0485, kHeaderEntries = 0x03E0, kHeaderHigh = 0x041E,
  kCaptionTable = 0xAC42, kCaptionAttributes = 0xAD15, kHeaderText1 = 0xACF5, kHeaderText2 = 0xAD06,
};
enum : uint32_t { kHeaderSprites = 0x0BEC44 };
enum { kBlankCode = 0xFF, kNarrowCode = 0xFE, kTwoGlyphCourse = 7, kFixedFormXY = 0x5010 };

}  // namespace

// ---- $AB7F: caption ----
// Builds the caption and draws it at the OAM write cursor. Caller's P restored.
ZevazeResult bank_00_AB7F_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AB7F);
  // [$AB7F] PHP (3) SEP #$30 (3) JSR $ABCB (6) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x30);
  ZV_JSR_WATCH(0x00AB82, 0x00ABCB, bank_00_ABCB);
  ZV_CHARGE(6);  // [$AB85] JSR $AC22 (6)
  ZV_JSR_WATCH(0x00AB85, 0x00AC22, bank_00_AC22);
  ZV_CHARGE(10);  // [$AB88] PLP (4) RTS (6) = 10
  op_plp(ctx);
  ZV_RTS(0x00AB89);
}

// ---- $AB8A: caption with its header ----
// Outside a demo (DP $5B = 0): the header sprites, then the caption; in a demo nothing.
// Caller's P restored.
ZevazeResult bank_00_AB8A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AB8A);
  // [$AB8A] PHP (3) SEP #$30 (3) LDA $5B (3) BNE (2) = 11
  ZV_CHARGE(11);
  op_php(ctx);
  op_sep(ctx, 0x30);
  so_lda_dp(ctx, kAttractModeDp);
  OP_BRANCH(!ctx->flag_z, done);
  ZV_CHARGE(6);  // [$AB91] JSR $ABA7 (6)
  ZV_JSR_WATCH(0x00AB91, 0x00ABA7, bank_00_ABA7);
  ZV_CHARGE(6);  // [$AB94] JSR $ABCB (6)
  ZV_JSR_WATCH(0x00AB94, 0x00ABCB, bank_00_ABCB);
  ZV_CHARGE(6);  // [$AB97] JSR $AC22 (6)
  ZV_JSR_WATCH(0x00AB97, 0x00AC22, bank_00_AC22);
done:
  // [$AB9A] PLP (4) RTS (6) = 10
  ZV_BLOCK_WATCH(10);
  op_plp(ctx);
  ZV_RTS(0x00AB9B);
}

// ---- $AB9C: caption at the fixed place ----
// Builds the caption and draws its fixed-position form. Caller's P restored.
ZevazeResult bank_00_AB9C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AB9C);
  // [$AB9C] PHP (3) SEP #$30 (3) JSR $ABCB (6) = 12
  ZV_CHARGE(12);
  op_php(ctx);
  op_sep(ctx, 0x30);
  ZV_JSR_WATCH(0x00AB9F, 0x00ABCB, bank_00_ABCB);
  ZV_CHARGE(6);  // [$ABA2] JSR $AC2D (6)
  ZV_JSR_WATCH(0x00ABA2, 0x00AC2D, bank_00_AC2D);
  ZV_CHARGE(10);  // [$ABA5] PLP (4) RTS (6) = 10
  op_plp(ctx);
  ZV_RTS(0x00ABA6);
}

// ---- $ABA7: header sprites ----
// Draws the ROM strings $00:ACF5 and $00:AD06, copies eight sprites from $0B:EC44 to entries
// 120-127 (last word first) and makes them large ($041E-$041F := $AA). Returns with an 8-bit
// accumulator.
ZevazeResult bank_00_ABA7_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00ABA7);
  // [$ABA7] REP #$20 (3) LDA #$ACF5 (3) JSR $D107 (6) = 12
  ZV_CHARGE(12);
  op_rep(ctx, 0x20);
  op_lda(ctx, kHeaderText1);
  ZV_JSR_WATCH(0x00ABAC, 0x00D107, bank_00_D107);
  // [$ABAF] LDA #$AD06 (3) JSR $D107 (6) = 9
  ZV_CHARGE(9);
  op_lda(ctx, kHeaderText2);
  ZV_JSR_WATCH(0x00ABB2, 0x00D107, bank_00_D107);
  // [$ABB5] LDX #$1E (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x1E);
  for (;;) {
    // [$ABB7] LDA $0BEC44,X (6) STA $03E0,X (6) DEX (2) DEX (2) BPL (2) = 18
    ZV_BLOCK_WATCH(18);
    lda_long_x(ctx, kHeaderSprites);
    so_sta_x(ctx, kHeaderEntries);
    op_dex(ctx);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // [$ABC2] LDA #$AAAA (3) STA $041E (5) SEP #$20 (3) RTS (6) = 17
  ZV_CHARGE(17);
  op_lda(ctx, 0xAAAA);
  so_sta(ctx, kHeaderHigh);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00ABCA);
}

// ---- $ABCB: caption build ----
// Copies the caption of $0CF5 (address at $00:AC42 + 2 x $0CF5, 8-bit) to $0480 up to and
// including its zero, at most the buffer's 128 bytes; with $0CFF non-zero a trailing $FF
// becomes $FE, and for $0CF5 = 7 with $0CFF even the old terminator becomes a second $FE.
// Then the first character := course_choice + $81 and the attribute := $00:AD15[DP $57 in
// race type 0, else 0]. 8-bit registers.
ZevazeResult bank_00_ABCB_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00ABCB);
  // est. LDX $0CFF (4) LDA $0CF5 (4) ASL A (2) TAY (2) LDA $AC42,Y (4) STA $00 (3)
  //      LDA $AC43,Y (4) STA $01 (3) LDY #$00 (2) = 28
  ZV_CHARGE(28);
  ldx(ctx, kCourseVariant);
  so_lda(ctx, kCourseKind);
  op_asl_a(ctx);
  op_tay(ctx);
  so_lda_y(ctx, kCaptionTable);
  so_sta_dp(ctx, kCaptionPtrDp);
  so_lda_y(ctx, kCaptionTable + 1);
  so_sta_dp(ctx, kCaptionPtrDp + 1);
  op_ldy(ctx, 0x00);
  for (;;) {
    // est. LDA ($00),Y (5) STA $0480,Y (5) BEQ (2) = 12
    ZV_BLOCK_WATCH(12);
    zv_dp_cycle(ctx);
    zv_index_cycle(ctx, dp16(ctx, kCaptionPtrDp), ctx->y);
    op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kCaptionPtrDp)));
    wr8(ctx, ea_absy(ctx, kCaption), (uint8_t)ctx->a);
    if (ctx->flag_z) {
      zv_cycle(ctx);
      break;
    }
    // est. INY (2) BPL (2) = 4
    ZV_CHARGE(4);
    op_iny(ctx);
    if (ctx->flag_n) {
      // No zero in the buffer: the caption ends at its last byte.
      // est. DEY (2) LDA #$00 (2) STA $0480,Y (5) = 9
      ZV_CHARGE(9);
      op_dey(ctx);
      op_lda(ctx, 0x00);
      wr8(ctx, ea_absy(ctx, kCaption), 0x00);
      break;
    }
    zv_cycle(ctx);
  }
  // Y = the terminator's index. The end patch (never before the buffer either).
  // est. CPX #$00 (2) BEQ (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpx(ctx, 0x00);
  OP_BRANCH(ctx->flag_z, number);
  // est. CPY #$00 (2) BEQ (2) = 4
  ZV_CHARGE(4);
  op_cpy(ctx, 0x00);
  OP_BRANCH(ctx->flag_z, number);
  // est. LDA $047F,Y (4) CMP #$FF (2) BNE (2) = 8
  ZV_CHARGE(8);
  zv_index_cycle(ctx, kCaption - 1, ctx->y);
  op_lda(ctx, rd8(ctx, ea_absy(ctx, kCaption - 1)));
  op_cmp(ctx, kBlankCode);
  OP_BRANCH(!ctx->flag_z, number);
  // est. LDA #$FE (2) STA $047F,Y (5) LDA $0CF5 (4) CMP #$07 (2) BNE (2) = 15
  ZV_CHARGE(15);
  op_lda(ctx, kNarrowCode);
  wr8(ctx, ea_absy(ctx, kCaption - 1), (uint8_t)ctx->a);
  so_lda(ctx, kCourseKind);
  op_cmp(ctx, kTwoGlyphCourse);
  OP_BRANCH(!ctx->flag_z, number);
  // est. TXA (2) LSR A (2) BCS (2) = 6
  ZV_CHARGE(6);
  op_txa(ctx);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, number);
  // est. CPY #$7F (2) BCS (2) = 4
  ZV_CHARGE(4);
  op_cpy(ctx, kCaptionEnd - kCaption - 1);
  OP_BRANCH(ctx->flag_c, number);
  // est. LDA #$FE (2) STA $0480,Y (5) LDA #$00 (2) STA $0481,Y (5) = 14
  ZV_CHARGE(14);
  op_lda(ctx, kNarrowCode);
  wr8(ctx, ea_absy(ctx, kCaption), (uint8_t)ctx->a);
  op_lda(ctx, 0x00);
  wr8(ctx, ea_absy(ctx, kCaption + 1), (uint8_t)ctx->a);
number:
  // est. LDA $53 (3) CLC (2) ADC #$81 (2) STA $0483 (4) LDX #$00 (2) LDA $58 (3) BNE (2) = 18
  ZV_BLOCK_WATCH(18);
  so_lda_dp(ctx, kCourseChoiceDp);
  op_clc(ctx);
  op_adc(ctx, 0x81);
  so_sta(ctx, kCaptionFirst);
  op_ldx(ctx, 0x00);
  so_lda_dp(ctx, kRaceTypeDp);
  if (ctx->flag_z) {
    // est. LDX $57 (3) = 3
    ZV_CHARGE(3);
    ldx_dp(ctx, kLevelChoiceDp);
  } else {
    zv_cycle(ctx);
  }

  // est. LDA $AD15,X (4) STA $0482 (4) RTS (6) = 14
  ZV_BLOCK_WATCH(14);
  so_lda_x(ctx, kCaptionAttributes);
  so_sta(ctx, kCaptionAttribute);
  ZV_RTS(0x00AC21);
}

// ---- $AC22: caption draw ----
// Draws the string at $0480 with the sprite-string writer. Returns with an 8-bit accumulator.
ZevazeResult bank_00_AC22_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AC22);
  // [$AC22] REP #$20 (3) LDA #$0480 (3) JSR $D107 (6) = 12
  ZV_CHARGE(12);
  op_rep(ctx, 0x20);
  op_lda(ctx, kCaption);
  ZV_JSR_WATCH(0x00AC27, 0x00D107, bank_00_D107);
  // [$AC2A] SEP #$20 (3) RTS (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00AC2C);
}

// ---- $AC2D: fixed-position form ----
// The string from $0483 on: X = $10, Y = $50, attribute $00:AD15[course_group_choice] at
// $0485, its characters those of the caption from $0486. Continues in the draw step's call.
// Returns with an 8-bit accumulator.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult fixed_form(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00AC2D, 0));
  // est. REP #$20 (3) LDX $90 (3) SEP #$20 (3) LDA $AD15,X (4) STA $0485 (4) REP #$20 (3)
  //      LDA #$5010 (3) STA $0483 (5) LDA #$0483 (3) BRA (3) JSR $D107 (6) = 40
  ZV_CHARGE(40);
  op_rep(ctx, 0x20);
  ldx_dp(ctx, kCourseGroupChoiceDp);
  op_sep(ctx, 0x20);
  so_lda_x(ctx, kCaptionAttributes);
  so_sta(ctx, kFixedFormAttribute);
  op_rep(ctx, 0x20);
  op_lda(ctx, kFixedFormXY);
  so_sta(ctx, kFixedForm);
  op_lda(ctx, kFixedForm);
  ZV_JSR_WATCH(0x00AC27, 0x00D107, bank_00_D107);
  // [$AC2A] SEP #$20 (3) RTS (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00AC2C);
}
ZevazeResult bank_00_AC2D_M0X1(CpuContext *ctx) { return fixed_form(ctx, __func__); }
ZevazeResult bank_00_AC2D_M1X1(CpuContext *ctx) { return fixed_form(ctx, __func__); }
