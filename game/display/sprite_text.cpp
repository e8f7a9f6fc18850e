// Sprite text: the list writer draws a zero-ended list of sprite strings, the string writer one
// string with its own X, Y and attribute, the character writer one character code as one or two
// OAM entries through the sprite writer. Strings and lists are read through DB; the text
// position is DP $3C/$3D, the attribute rides in B. Codes $00-$5F are tiles c + $80 (the four
// codes $1B/$2B draw only their lower half, $2A/$3A add a flipped lower half), $60-$FF are
// tiles c over c + $10; the lower tile takes in the carry of Y + 8, so it is one higher when
// Y is $F8 or more.
//
// Cycle charges: the instructions fill $D0F5-$D192 exactly with the block heads at the
// addresses the routines resume at, and each block is charged the base-cycle sum of its list.
// D = 0 (the callers' convention): no direct-page extra; the (dp),Y reads add their page
// crossing. In ROM address order: $D0F5, $D107, $D146.
// Listings marked est. hold a call or block head at an address the steps do not give: it
// only watches the deadline (no yield there), and the listing is worked out, not known.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

// LDA (dp),Y at the accumulator's width, with the page-crossing extra of an 8-bit index.
void lda_dp_ind_y(CpuContext *ctx, uint8_t off) {
  uint32_t base = ea_dp_ind(ctx, off);
  zv_index_cycle(ctx, (uint16_t)base, ctx->y);
  op_lda(ctx, rdm(ctx, a24_add(base, ctx->y)));
}

// LDA $3C ; CLC ; ADC #step ; STA $3C ; INY: the next character's X, wrapping at 256.
void step_text_x(CpuContext *ctx, uint8_t step) {
  op_lda(ctx, dp8(ctx, kTextXDp));
  op_clc(ctx);
  op_adc(ctx, step);
  dp8w(ctx, kTextXDp, (uint8_t)ctx->a);
  op_iny(ctx);
}

// LDA $3D ; PHA ; CLC ; ADC #$08 ; STA $3D: the lower row, the upper row's Y kept on the stack.
void lower_row(CpuContext *ctx) {
  op_lda(ctx, dp8(ctx, kTextYDp));
  op_pha(ctx);
  op_clc(ctx);
  op_adc(ctx, 0x08);
  dp8w(ctx, kTextYDp, (uint8_t)ctx->a);
}

// Entry widths M*X1 (the accumulator as each caller has them).
ZevazeResult string_writer(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00D107, 0));
  // [$D107] PHP (3) LDY #$00 (2) STA $3A (3, 4 with a 16-bit accumulator) SEP #$20 (3)
  //         LDA ($3A),Y (5) STA $3C (3) INY (2) LDA ($3A),Y (5) STA $3D (3) INY (2)
  //         LDA ($3A),Y (5) XBA (3) INY (2) = 41 / 42
  ZV_CHARGE(ctx->flag_m ? 41 : 42);
  op_php(ctx);
  op_ldy(ctx, 0x00);
  dpmw(ctx, kTextStringDp, ctx->a);
  op_sep(ctx, 0x20);
  lda_dp_ind_y(ctx, kTextStringDp);
  dp8w(ctx, kTextXDp, (uint8_t)ctx->a);
  op_iny(ctx);
  lda_dp_ind_y(ctx, kTextStringDp);
  dp8w(ctx, kTextYDp, (uint8_t)ctx->a);
  op_iny(ctx);
  lda_dp_ind_y(ctx, kTextStringDp);
  op_xba(ctx);
  op_iny(ctx);
next_code:
  // [$D11C] LDA ($3A),Y (5) BEQ (2) = 7
  ZV_BLOCK(0x00D11C, 7);
  lda_dp_ind_y(ctx, kTextStringDp);
  OP_BRANCH(ctx->flag_z, done);
  // [$D120] CMP #$FF (2) BEQ (2) = 4
  ZV_BLOCK(0x00D120, 4);
  op_cmp(ctx, 0xFF);
  OP_BRANCH(ctx->flag_z, step8);
  // [$D124] CMP #$FE (2) BEQ (2) = 4
  ZV_BLOCK(0x00D124, 4);
  op_cmp(ctx, 0xFE);
  OP_BRANCH(ctx->flag_z, narrow);
  // [$D128] JSR $D146 (6)
  ZV_BLOCK(0x00D128, 6);
  ZV_JSR(0x00D128, 0x00D146, bank_00_D146);
step8:
  // [$D12B] LDA $3C (3) CLC (2) ADC #$08 (2) STA $3C (3) INY (2) BRA (3) = 15
  ZV_BLOCK(0x00D12B, 15);
  step_text_x(ctx, 0x08);
  goto next_code;
narrow:
  // [$D135] LDA #$8E (2) JSR $D146 (6) = 8
  ZV_BLOCK(0x00D135, 8);
  op_lda(ctx, 0x8E);
  ZV_JSR(0x00D137, 0x00D146, bank_00_D146);
  // [$D13A] LDA $3C (3) CLC (2) ADC #$05 (2) STA $3C (3) INY (2) BRA (3) = 15
  ZV_CHARGE(15);
  step_text_x(ctx, 0x05);
  goto next_code;
done:
  // [$D144] PLP (4) RTS (6) = 10
  ZV_BLOCK(0x00D144, 10);
  op_plp(ctx);
  ZV_RTS(0x00D145);
}

}  // namespace

// ---- $D0F5: list writer ----
// Draws every string of the list at A (16-bit addresses in DB, ended by a 0 word) in order.
// Returns A = 0, Y = the offset of the 0 word; P not saved.
ZevazeResult bank_00_D0F5_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00D0F5);
  // [$D0F5] LDY #$00 (2) STA $38 (4) = 6
  ZV_CHARGE(6);
  op_ldy(ctx, 0x00);
  dp16w(ctx, kTextListDp, ctx->a);
next_string:
  // [$D0F9] LDA ($38),Y (6) BEQ (2) = 8
  ZV_BLOCK(0x00D0F9, 8);
  lda_dp_ind_y(ctx, kTextListDp);
  OP_BRANCH(ctx->flag_z, done);
  // est. [$D0FD] PHY (3) JSR $D107 (6) = 9
  ZV_BLOCK(0x00D0FD, 9);
  op_phy(ctx);
  ZV_JSR_WATCH(0x00D0FE, 0x00D107, bank_00_D107);
  // [$D101] PLY (4) INY (2) INY (2) BRA (3) = 11
  ZV_CHARGE(11);
  op_ply(ctx);
  op_iny(ctx);
  op_iny(ctx);
  goto next_string;
done:
  // [$D106] RTS (6)
  ZV_BLOCK(0x00D106, 6);
  ZV_RTS(0x00D106);
}

// ---- $D107: sprite-string writer ----
// Draws the string at A: X, Y, attribute, then codes up to a 0 ($FF = an 8-pixel gap, $FE =
// character $8E with a 5-pixel step). Leaves DP $3C after the last step, B = the attribute,
// Y = the index of the 0; P restored. The 8-bit variant stores only DP $3A.
ZevazeResult bank_00_D107_M0X1(CpuContext *ctx) { return string_writer(ctx, __func__); }
ZevazeResult bank_00_D107_M1X1(CpuContext *ctx) { return string_writer(ctx, __func__); }

// ---- $D146: character writer ----
// Draws code A at DP $3C/$3D with attribute B as one or two entries; DP $3C and $3D, B, Y and
// P come back as they were; X and A's low byte are changed.
ZevazeResult bank_00_D146_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00D146);
  // [$D146] PHP (3) SEP #$30 (3) CMP #$60 (2) BCS (2) = 10
  ZV_CHARGE(10);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_cmp(ctx, 0x60);
  OP_BRANCH(ctx->flag_c, two_rows);
  // [$D14D] ORA #$80 (2) TAX (2) CMP #$9B (2) BEQ (2) = 8
  ZV_BLOCK(0x00D14D, 8);
  op_ora(ctx, 0x80);
  op_tax(ctx);
  op_cmp(ctx, 0x9B);
  OP_BRANCH(ctx->flag_z, lower_tile);
  // [$D154] CMP #$AB (2) BEQ (2) = 4
  ZV_BLOCK(0x00D154, 4);
  op_cmp(ctx, 0xAB);
  OP_BRANCH(ctx->flag_z, lower_tile);
  // est. [$D158] PHX (3) JSR $D193 (6) = 9
  ZV_BLOCK(0x00D158, 9);
  op_phx(ctx);
  ZV_JSR_WATCH(0x00D159, 0x00D193, bank_00_D193);
  // [$D15C] PLX (4) CPX #$AA (2) BEQ (2) = 8
  ZV_CHARGE(8);
  op_plx(ctx);
  op_cpx(ctx, 0xAA);
  OP_BRANCH(ctx->flag_z, flipped_half);
  // [$D161] CPX #$BA (2) BNE (2) = 4
  ZV_BLOCK(0x00D161, 4);
  op_cpx(ctx, 0xBA);
  OP_BRANCH(!ctx->flag_z, done);
flipped_half:
  // The same tile below, vertically flipped.
  // est. [$D165] XBA (3) EOR #$80 (2) XBA (3) LDA $3D (3) PHA (3) CLC (2) ADC #$08 (2) STA $3D (3)
  //         TXA (2) JSR $D193 (6) = 29
  ZV_BLOCK(0x00D165, 29);
  op_xba(ctx);
  op_eor(ctx, 0x80);
  op_xba(ctx);
  lower_row(ctx);
  op_txa(ctx);
  ZV_JSR_WATCH(0x00D172, 0x00D193, bank_00_D193);
  // [$D175] XBA (3) EOR #$80 (2) XBA (3) BRA (3) = 11
  ZV_CHARGE(11);
  op_xba(ctx);
  op_eor(ctx, 0x80);
  op_xba(ctx);
  goto restore_y;
two_rows:
  // est. [$D17B] PHA (3) JSR $D193 (6) = 9
  ZV_BLOCK(0x00D17B, 9);
  op_pha(ctx);
  ZV_JSR_WATCH(0x00D17C, 0x00D193, bank_00_D193);
  // [$D17F] PLX (4)
  ZV_CHARGE(4);
  op_plx(ctx);
lower_tile:
  // Tile X + $10 plus the carry of Y + 8.
  // est. [$D180] LDA $3D (3) PHA (3) CLC (2) ADC #$08 (2) STA $3D (3) TXA (2) ADC #$10 (2)
  //         JSR $D193 (6) = 23
  ZV_BLOCK(0x00D180, 23);
  lower_row(ctx);
  op_txa(ctx);
  op_adc(ctx, 0x10);
  ZV_JSR_WATCH(0x00D18B, 0x00D193, bank_00_D193);
restore_y:
  // [$D18E] PLA (4) STA $3D (3) = 7
  ZV_BLOCK(0x00D18E, 7);
  op_pla(ctx);
  dp8w(ctx, kTextYDp, (uint8_t)ctx->a);
done:
  // [$D191] PLP (4) RTS (6) = 10
  ZV_BLOCK(0x00D191, 10);
  op_plp(ctx);
  ZV_RTS(0x00D192);
}
