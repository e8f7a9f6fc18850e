// Race screen mode set-up: Mode 7 with the race layers and the top-of-screen colour math, the
// 256 Mode 7 characters (208 shared, 48 of the course kind) unpacked from their 33-byte ROM
// form into the high bytes of VRAM $0000-$3FFF, the palette buffers of the course and the
// machines with the course colour set, the whole Mode 7 tile map by the ground view's full
// build, and then the course map's modifiable rows, replacement metatiles and the template of
// the VRAM patch request.
//
// Cycle charges are per-block estimates (the instruction sequences are worked out from the
// steps); loop heads at addresses of no known instruction boundary check the watchdog only,
// and the call and block-move sites are estimated.
// In ROM address order: $A073, $A0B0, $A0DF, $A10D, $A1AF, $A30D.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kSharedCharacters = 0x0C8000, kKindCharacters = 0xA450, kColourSetOfVariant = 0xA462,
  kBackgroundColours = 0xA465, kGroundColourMath = 0xA47B, kRowLists = 0x0CE880,
  kReplacementMetatiles = 0xA37B, kPatchTemplate = 0xA367,
};
// Work cells: character count, 24-bit character source, base byte of the current character;
// 24-bit address of the row being copied; 24-bit address of the row list.
enum { kCountDp = 0x00, kSourceDp = 0x04, kBaseByteDp = 0x07, kRowDp = 0x09, kRowListDp = 0x20 };
// The modifiable rows fill $7F:4000-$47FF: at most 64 rows of 32 bytes.
enum { kModifiableRows = 0x4000, kMaxModifiableRows = 64 };

// The character loop: DP $00 characters of 33 bytes from the source at DP $04-$06, each a base
// byte and 32 bytes of two pixels (high nibble first), one pixel per VMDATAH write. Entered
// with A = count and 8-bit registers; ends with 8-bit index registers, then RTS at $A10C.
// Entry widths M1X* (the index registers as each caller has them).
ZevazeResult character_loop(CpuContext *ctx, ZvFrame &zv_frame) {
  // [$A0DF] STA $00 (3) REP #$10 (3) LDY #$0000 (3) = 9
  zv_charge(ctx, 9);
  zv_dp_cycle(ctx);
  dp8w(ctx, kCountDp, (uint8_t)ctx->a);
  op_rep(ctx, 0x10);
  op_ldy(ctx, 0x0000);
  for (;;) {
    // LDA [$04],Y (6) STA $07 (3) INY (2) LDX #$0020 (3) = 14
    ZV_BLOCK_WATCH(14);
    zv_dp_cycle(ctx);
    zv_dp_cycle(ctx);
    op_lda(ctx, rd8(ctx, ea_dp_long_y(ctx, kSourceDp)));
    dp8w(ctx, kBaseByteDp, (uint8_t)ctx->a);
    op_iny(ctx);
    op_ldx(ctx, 0x0020);
    for (;;) {
      // LDA [$04],Y (6) LSR A x4 (8) ORA $07 (3) STA $2119 (4) LDA [$04],Y (6) AND #$0F (2)
      // ORA $07 (3) STA $2119 (4) INY (2) DEX (2) BNE (2) = 42
      ZV_BLOCK_WATCH(42);
      for (int i = 0; i < 4; i++) zv_dp_cycle(ctx);
      uint8_t v = rd8(ctx, ea_dp_long_y(ctx, kSourceDp));
      op_lda(ctx, v);
      for (int i = 0; i < 4; i++) op_lsr_a(ctx);
      op_ora(ctx, dp8(ctx, kBaseByteDp));
      abs8w(ctx, 0x2119, (uint8_t)ctx->a);
      op_lda(ctx, rd8(ctx, ea_dp_long_y(ctx, kSourceDp)));
      op_and(ctx, 0x0F);
      op_ora(ctx, dp8(ctx, kBaseByteDp));
      abs8w(ctx, 0x2119, (uint8_t)ctx->a);
      op_iny(ctx);
      op_dex(ctx);
      if (ctx->flag_z) break;
      zv_cycle(ctx);
    }
    // DEC $00 (5) BNE (2) = 7
    zv_charge(ctx, 7);
    zv_dp_cycle(ctx);
    {
      uint8_t n = (uint8_t)(dp8(ctx, kCountDp) - 1);
      dp8w(ctx, kCountDp, n);
      op_nz8(ctx, n);
    }
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // SEP #$10 (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  op_sep(ctx, 0x10);
  return kZvGoOn;
}

// Source DP $04-$06 := bank:addr. LDA #bank (2) STA $06 (3) REP #$20 (3) LDA #addr (3)
// STA $04 (4) SEP #$20 (3)
void set_source(CpuContext *ctx, uint8_t bank, uint16_t addr) {
  op_lda(ctx, bank);
  dp8w(ctx, kSourceDp + 2, bank);
  op_rep(ctx, 0x20);
  op_lda(ctx, addr);
  dp16w(ctx, kSourceDp, addr);
  op_sep(ctx, 0x20);
}

// The sprite palette row of machine A (low two bits) in the 256-byte block at X, 32 bytes to Y.
// Entry widths M0X0.
ZevazeResult machine_row(CpuContext *ctx, ZvFrame &zv_frame, uint32_t site, uint16_t machine_cell,
                         uint16_t table, uint8_t bank, uint16_t dest) {
  // est. LDA abs (5) LDX #$nnnn (3) JSR $A1AF (6) = 14 (the machine's cell, the table)
  ZV_BLOCK_WATCH(14);
  op_lda(ctx, abs16(ctx, machine_cell));
  op_ldx(ctx, table);
  ZV_JSR_WATCH(site, 0x00A1AF, bank_00_A1AF);
  // est. LDY #$nnnn (3) MVN $00,bank (7)
  zv_charge(ctx, 3 + 7);
  op_ldy(ctx, dest);
  ZV_MVN_WATCH(zv_next(site, 6), 0x00, bank);
  return kZvGoOn;
}

// The course-map completion both variants share.
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
ZevazeResult map_completion(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00A30D, 0));
  // est. [$A30D] REP #$30 (3) LDA $0CF5 (5) AND #$00FF (3) ASL A (2) TAX (2) LDA $0CE880,X (6)
  //   STA $20 (4) LDA #$000C (3) STA $22 (4) LDA #$007F (3) STA $0B (4) LDX #$0000 (3)
  //   LDY #$0000 (3) = 45
  ZV_CHARGE(45);
  for (int i = 0; i < 3; i++) zv_dp_cycle(ctx);
  op_rep(ctx, 0x30);
  op_lda(ctx, abs16(ctx, kCourseKind));
  op_and(ctx, 0x00FF);
  op_asl_a(ctx);
  op_tax(ctx);
  op_lda(ctx, rd16(ctx, ea_longx(ctx, kRowLists)));
  dp16w(ctx, kRowListDp, ctx->a);
  op_lda(ctx, 0x000C);
  dp16w(ctx, kRowListDp + 2, ctx->a);
  op_lda(ctx, 0x007F);
  dp16w(ctx, kRowDp + 2, ctx->a);
  op_ldx(ctx, 0x0000);
  op_ldy(ctx, 0x0000);
  for (;;) {
    // LDA [$20],Y (7) BEQ (2) = 9
    ZV_BLOCK_WATCH(9);
    zv_dp_cycle(ctx);
    op_lda(ctx, rd16(ctx, ea_dp_long_y(ctx, kRowListDp)));
    if (ctx->flag_z) {
      zv_cycle(ctx);
      break;
    }
    // The row list is not bounded in ROM; past 64 rows a copy would run into the battery
    // working copy at $7F:4800, so the list ends there.
    if (ctx->x >= 32 * kMaxModifiableRows) break;
    // STA $09 (4) PHY (4) LDY #$0000 (3) = 11
    zv_charge(ctx, 11);
    zv_dp_cycle(ctx);
    dp16w(ctx, kRowDp, ctx->a);
    op_phy(ctx);
    op_ldy(ctx, 0x0000);
    for (;;) {
      // LDA [$09],Y (7) STA $7F4000,X (6) INX (2) INX (2) INY (2) INY (2) CPY #$0020 (3)
      // BNE (2) = 26
      ZV_BLOCK_WATCH(26);
      zv_dp_cycle(ctx);
      op_lda(ctx, rd16(ctx, ea_dp_long_y(ctx, kRowDp)));
      wr16(ctx, ea_longx(ctx, 0x7F0000 | kModifiableRows), ctx->a);
      op_inx(ctx);
      op_inx(ctx);
      op_iny(ctx);
      op_iny(ctx);
      op_cpy(ctx, 0x0020);
      if (ctx->flag_z) break;
      zv_cycle(ctx);
    }
    // PLY (5) INY (2) INY (2) BRA (3) = 12
    zv_charge(ctx, 12);
    op_ply(ctx);
    op_iny(ctx);
    op_iny(ctx);
  }
  // Replacement metatiles, highest word first.
  // SEP #$10 (3) LDX #$0E (2) = 5
  ZV_BLOCK_WATCH(5);
  op_sep(ctx, 0x10);
  op_ldx(ctx, 0x0E);
  for (;;) {
    // LDA $A37B,X (5) STA $7F3FF0,X (6) DEX (2) DEX (2) BPL (2) = 17
    ZV_BLOCK_WATCH(17);
    zv_index_cycle(ctx, kReplacementMetatiles, ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, kReplacementMetatiles)));
    wr16(ctx, ea_longx(ctx, 0x7F3FF0), ctx->a);
    op_dex(ctx);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // The patch request template, highest word first.
  // LDX #$12 (2) = 2
  zv_charge(ctx, 2);
  op_ldx(ctx, 0x12);
  for (;;) {
    // LDA $A367,X (5) STA $0EC0,X (6) DEX (2) DEX (2) BPL (2) = 17
    ZV_BLOCK_WATCH(17);
    zv_index_cycle(ctx, kPatchTemplate, ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, kPatchTemplate)));
    wr16(ctx, ea_absx(ctx, kVramPatchRequest), ctx->a);
    op_dex(ctx);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // SEP #$20 (3) RTS (6) = 9
  zv_charge(ctx, 9);
  op_sep(ctx, 0x20);
  ZV_RTS(0x00A366);
}

}  // namespace

// ---- $A073: race screen mode set-up ----
ZevazeResult bank_00_A073_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A073);
  // est. [$A073] PHP (3) SEP #$30 (3) LDA #$0F (2) STA $2105 (4) STZ $211A (4) STZ $2106 (4)
  //   LDA #$13 (2) STA $212C (4) STZ $212D (4) LDA #$A3 (2) STA $9B (3) LDA #$1F (2)
  //   STA $0E27 (4) STA $0E28 (4) STA $0E29 (4) JSR $A0B0 (6) = 55
  ZV_CHARGE(55);
  zv_dp_cycle(ctx);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_lda(ctx, 0x0F);
  abs8w(ctx, 0x2105, 0x0F);
  abs8w(ctx, 0x211A, 0x00);
  abs8w(ctx, 0x2106, 0x00);
  op_lda(ctx, 0x13);
  abs8w(ctx, 0x212C, 0x13);
  abs8w(ctx, 0x212D, 0x00);
  op_lda(ctx, 0xA3);
  dp8w(ctx, kCgadsubShadowDp, 0xA3);
  op_lda(ctx, 0x1F);
  abs8w(ctx, kFixedColourRgb, 0x1F);
  abs8w(ctx, kFixedColourRgb + 1, 0x1F);
  abs8w(ctx, kFixedColourRgb + 2, 0x1F);
  ZV_JSR_WATCH(0x00A098, 0x00A0B0, bank_00_A0B0);
  // JSR $A10D (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00A09B, 0x00A10D, bank_00_A10D);
  // JSL $03920B (8) = 8
  ZV_CHARGE(8);
  ZV_JSL_WATCH(0x00A09E, 0x03920B, bank_03_920B);
  // JSR $A30D (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00A0A2, 0x00A30D, bank_00_A30D);
  // est. PLP (4) RTS (6) = 10; the routine is taken to end right before $A0B0.
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00A0AF);
}

// ---- $A0B0: Mode 7 character upload ----
// 208 shared characters from $0C:8000, then the course kind's 48 (bank $0C address from the
// word table $00:A450), from VRAM word 0 on; runs on into the character loop for the 48.
ZevazeResult bank_00_A0B0_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A0B0);
  // est. [$A0B0] LDA #$80 (2) STA $2115 (4) STZ $2116 (4) STZ $2117 (4) LDA #$D0 (2) JSR $A0DF (6)
  //   = 22 + 18 (setting the source)
  ZV_CHARGE(40);
  for (int i = 0; i < 2; i++) zv_dp_cycle(ctx);
  op_lda(ctx, 0x80);
  abs8w(ctx, 0x2115, 0x80);
  abs8w(ctx, 0x2116, 0x00);
  abs8w(ctx, 0x2117, 0x00);
  set_source(ctx, (uint8_t)(kSharedCharacters >> 16), (uint16_t)kSharedCharacters);
  op_lda(ctx, 208);
  ZV_JSR_WATCH(0x00A0C8, 0x00A0DF, bank_00_A0DF);
  // LDA $0CF5 (4) ASL A (2) TAX (2) REP #$20 (3) LDA $A450,X (5) STA $04 (4) SEP #$20 (3)
  // LDA #$30 (2) = 25
  ZV_CHARGE(25);
  zv_dp_cycle(ctx);
  op_lda(ctx, abs8(ctx, kCourseKind));
  op_asl_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x20);
  zv_index_cycle(ctx, kKindCharacters, ctx->x);
  op_lda(ctx, rd16(ctx, ea_absx(ctx, kKindCharacters)));
  dp16w(ctx, kSourceDp, ctx->a);
  op_sep(ctx, 0x20);
  op_lda(ctx, 48);
  ZV_TRY(character_loop(ctx, zv_frame));
  ZV_RTS(0x00A10C);
}

// ---- $A0DF: character loop (A = number of characters) ----
ZevazeResult bank_00_A0DF_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A0DF);
  ZV_TRY(character_loop(ctx, zv_frame));
  ZV_RTS(0x00A10C);
}

// ---- $A10D: palettes and course colour set ----
// course_colour_set (kind 7 by its variant), ground_colour_math, the background, sprite and
// alternate sprite colours; with a race type other than 0 outside the demo, the rows of the
// player's and the second machine; finally the copy of the sprite colours at $0700.
ZevazeResult bank_00_A10D_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A10D);
  // est. [$A10D] LDA $0CF5 (4) CMP #$07 (2) BNE (2) = 8
  ZV_CHARGE(8);
  op_lda(ctx, abs8(ctx, kCourseKind));
  op_cmp(ctx, 0x07);
  if (ctx->flag_z) {
    // LDX $0CFF (4) LDA $A462,X (4) = 8
    zv_charge(ctx, 8);
    op_ldx(ctx, abs8(ctx, kCourseVariant));
    zv_index_cycle(ctx, kColourSetOfVariant, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kColourSetOfVariant)));
  } else {
    zv_cycle(ctx);
  }
  // STA $0ADD (4) TAX (2) LDA $A47B,X (4) STA $9C (3) REP #$30 (3) LDA $0ADD (5)
  // AND #$00FF (3) ASL A (2) TAX (2) LDA $A465,X (6) TAX (2) LDY #$0520 (3) LDA #$00DF (3)
  // MVN $00,$0F (7) = 49
  ZV_BLOCK_WATCH(49);
  zv_dp_cycle(ctx);
  abs8w(ctx, kCourseColourSet, (uint8_t)ctx->a);
  op_tax(ctx);
  zv_index_cycle(ctx, kGroundColourMath, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kGroundColourMath)));
  dp8w(ctx, kCgadsubMidDp, (uint8_t)ctx->a);
  op_rep(ctx, 0x30);
  op_lda(ctx, abs16(ctx, kCourseColourSet));
  op_and(ctx, 0x00FF);
  op_asl_a(ctx);
  op_tax(ctx);
  op_lda(ctx, rd16(ctx, ea_absx(ctx, kBackgroundColours)));
  op_tax(ctx);
  op_ldy(ctx, 0x0520);
  op_lda(ctx, 0x00DF);
  ZV_MVN_WATCH(0x00A135, 0x00, 0x0F);
  // LDX #$DDE0 (3) LDY #$0500 (3) LDA #$001F (3) MVN $00,$0E (7) LDX #$CD00 (3)
  // LDY #$0600 (3) LDA #$00FF (3) MVN $00,$0F (7) LDX #$EE80 (3) LDY #$0800 (3)
  // LDA #$00FF (3) MVN $00,$0A (7) = 48
  zv_charge(ctx, 48);
  op_ldx(ctx, 0xDDE0);
  op_ldy(ctx, 0x0500);
  op_lda(ctx, 0x001F);
  ZV_MVN_WATCH(0x00A141, 0x00, 0x0E);
  op_ldx(ctx, 0xCD00);
  op_ldy(ctx, 0x0600);
  op_lda(ctx, 0x00FF);
  ZV_MVN_WATCH(0x00A14D, 0x00, 0x0F);
  op_ldx(ctx, 0xEE80);
  op_ldy(ctx, 0x0800);
  op_lda(ctx, 0x00FF);
  ZV_MVN_WATCH(0x00A159, 0x00, 0x0A);
  // LDA $0F50 (5) AND #$00FF (3) BNE (2) = 10
  ZV_BLOCK_WATCH(10);
  op_lda(ctx, abs16(ctx, kDemoSelector));
  op_and(ctx, 0x00FF);
  bool rows = false;
  if (ctx->flag_z) {
    // LDA $58 (4) AND #$00FF (3) BEQ (2) = 9
    ZV_CHARGE(9);
    zv_dp_cycle(ctx);
    op_lda(ctx, dp16(ctx, kRaceTypeDp));
    op_and(ctx, 0x00FF);
    rows = !ctx->flag_z;
  }
  if (!rows) zv_cycle(ctx);  // the BNE or the BEQ taken past the rows

  if (rows) {
    ZV_TRY(machine_row(ctx, zv_frame, 0x00A16E, kVehicleChoiceDp, 0xCD80, 0x0F, 0x0680));
    ZV_TRY(machine_row(ctx, zv_frame, 0x00A17D, kSecondVehicleChoice, 0xCD80, 0x0F, 0x06A0));
    ZV_TRY(machine_row(ctx, zv_frame, 0x00A18C, kVehicleChoiceDp, 0xEF00, 0x0A, 0x0880));
    ZV_TRY(machine_row(ctx, zv_frame, 0x00A19B, kSecondVehicleChoice, 0xEF00, 0x0A, 0x08A0));
  } else {
    zv_cycle(ctx);
  }
  // est. LDX #$0600 (3) LDY #$0700 (3) LDA #$00FF (3) MVN $00,$00 (7) = 16
  ZV_BLOCK_WATCH(16);
  op_ldx(ctx, 0x0600);
  op_ldy(ctx, 0x0700);
  op_lda(ctx, 0x00FF);
  ZV_MVN_WATCH(0x00A1AA, 0x00, 0x00);
  // est. SEP #$30 (3) RTS (6) = 9
  zv_charge(ctx, 9);
  op_sep(ctx, 0x30);
  ZV_RTS(0x00A1AE);
}

// ---- $A1AF: palette row of a machine ----
// A = machine (low two bits), X = table base: X := base + 32 x machine, A := $001F.
ZevazeResult bank_00_A1AF_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x00A1AF);
  // est. [$A1AF] STX $00 (4) AND #$0003 (3) ASL A x5 (10) CLC (2) ADC $00 (4) TAX (2)
  //         LDA #$001F (3) RTS (6) = 34
  ZV_CHARGE(34);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  dp16w(ctx, kCountDp, ctx->x);
  op_and(ctx, 0x0003);
  for (int i = 0; i < 5; i++) op_asl_a(ctx);
  op_clc(ctx);
  op_adc(ctx, dp16(ctx, kCountDp));
  op_tax(ctx);
  op_lda(ctx, 0x001F);
  ZV_RTS(0x00A1C0);
}

// ---- $A30D: course-map completion (identical bodies for both entry states) ----
// The course kind's modifiable rows to $7F:4000 on, the four replacement metatiles to
// $7F:3FF0 and the VRAM patch request template to $0EC0; returns with 8-bit registers.
ZevazeResult bank_00_A30D_M0X0(CpuContext *ctx) { return map_completion(ctx, __func__); }
ZevazeResult bank_00_A30D_M1X1(CpuContext *ctx) { return map_completion(ctx, __func__); }
