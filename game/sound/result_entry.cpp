// The race result entry: turns the five running totals of one race_result_slots slot
// ($0E30 + 16 x DP $53; slot 6 at $0E90 is the running race's own list) into result_entry
// ($0960-$0971): lap 1 is the first running total, laps 2-5 the BCD differences of
// consecutive totals, and the total is the fifth running total.
//
// Cycle charges: the instructions are worked out from the routine's steps; the list fills its
// ROM extent exactly and puts the block heads at the addresses where it resumes after a yield.
// Each block is charged the sum of its list, with the page-crossing extra of the 8-bit
// indexed loads. D = 0 and DB = $00 on entry.
#include "game/routines.h"
#include "game/sound/records_ops.h"

// abs,X / abs,Y loads with their page-crossing extra (8-bit index registers).
static inline uint8_t rec_ld_absx(CpuContext *ctx, uint16_t base) {
  zv_index_cycle(ctx, base, ctx->x);
  return (uint8_t)rec_abs_x(ctx, base);
}
static inline uint8_t rec_ld_absy(CpuContext *ctx, uint16_t base) {
  zv_index_cycle(ctx, base, ctx->y);
  return (uint8_t)rec_abs_y(ctx, base);
}

// ---- $C33C: result entry builder ----
// Lap k (k = 2-5): running total k minus running total k - 1 in decimal mode, hundredths
// first with the borrow carried up to the minutes. A seconds byte that borrowed has come out
// as 100 plus the difference; 40 taken away leaves the 60-based seconds. The minutes get no
// correction. P restored (the decimal flag with it); X = 16 x DP $53 + 12, Y = 15.
ZevazeResult bank_02_C33C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x02C33C);
  // [$C33C] PHP (3) SEP #$20 (3) LDA $53 (3) ASL A (2) ASL A (2) ASL A (2) ASL A (2) TAX (2)
  //         LDA $0E30,X (4) STA $0960 (4) LDA $0E31,X (4) STA $0961 (4) LDA $0E32,X (4)
  //         STA $0962 (4) LDA $0E3C,X (4) STA $096F (4) LDA $0E3D,X (4) STA $0970 (4)
  //         LDA $0E3E,X (4) STA $0971 (4) LDY #$03 (2) SED (2) = 71
  ZV_CHARGE(71);
  op_php(ctx);
  op_sep(ctx, 0x20);
  rec_lda_dp(ctx, kCourseChoiceDp);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  op_tax(ctx);
  for (int i = 0; i < 3; i++) {
    op_lda(ctx, rec_ld_absx(ctx, (uint16_t)(kRecResultSlots + i)));
    abs8w(ctx, (uint16_t)(kRecResultEntry + i), (uint8_t)ctx->a);
  }
  for (int i = 0; i < 3; i++) {
    op_lda(ctx, rec_ld_absx(ctx, (uint16_t)(kRecResultSlots + 12 + i)));
    abs8w(ctx, (uint16_t)(kRecResultTotal + i), (uint8_t)ctx->a);
  }
  op_ldy(ctx, 0x03);
  ctx->flag_d = 1;

lap:
  // [$C36D] SEC (2) LDA $0E35,X (4) SBC $0E32,X (4) STA $0962,Y (5) LDA $0E34,X (4)
  //         SBC $0E31,X (4) STA $0961,Y (5) PHP (3) LDA $0E33,X (4) SBC $0E30,X (4)
  //         STA $0960,Y (5) INX (2) INX (2) INX (2) PLP (4) BCS (2) = 56
  ZV_BLOCK(0x02C36D, 56);
  op_sec(ctx);
  op_lda(ctx, rec_ld_absx(ctx, kRecResultSlots + 5));
  op_sbc(ctx, rec_ld_absx(ctx, kRecResultSlots + 2));
  rec_abs_y_w(ctx, kRecResultEntry + 2, ctx->a);
  op_lda(ctx, rec_ld_absx(ctx, kRecResultSlots + 4));
  op_sbc(ctx, rec_ld_absx(ctx, kRecResultSlots + 1));
  rec_abs_y_w(ctx, kRecResultEntry + 1, ctx->a);
  op_php(ctx);
  op_lda(ctx, rec_ld_absx(ctx, kRecResultSlots + 3));
  op_sbc(ctx, rec_ld_absx(ctx, kRecResultSlots));
  rec_abs_y_w(ctx, kRecResultEntry, ctx->a);
  op_inx(ctx);
  op_inx(ctx);
  op_inx(ctx);
  op_plp(ctx);
  OP_BRANCH(ctx->flag_c, next_lap);
  // [$C390] LDA $0961,Y (4) SEC (2) SBC #$40 (2) STA $0961,Y (5) = 13
  ZV_CHARGE(13);
  op_lda(ctx, rec_ld_absy(ctx, kRecResultEntry + 1));
  op_sec(ctx);
  op_sbc(ctx, 0x40);
  rec_abs_y_w(ctx, kRecResultEntry + 1, ctx->a);
next_lap:
  ZV_BLOCK(0x02C399, 10);  // [$C399] INY (2) INY (2) INY (2) CPY #$0F (2) BNE (2) = 10
  op_iny(ctx);
  op_iny(ctx);
  op_iny(ctx);
  op_cpy(ctx, 0x0F);
  OP_BRANCH(!ctx->flag_z, lap);
  ZV_CHARGE(10);  // [$C3A0] PLP (4) RTL (6) = 10
  op_plp(ctx);
  ZV_RTL(0x02C3A1);
}
