// The records' way back to battery RAM, one course at a time: the erase of the current
// course (records_slot) in sram_working_copy, and the write-back that copies the course's 33
// bytes to battery RAM and renews its course-group block's sum in both copies. The sum is
// taken over the battery RAM after the copy, as a plain (not decimal) addition: the decimal
// flag is clear whenever these run. Both save P, run with an 8-bit accumulator and 16-bit
// index registers, and restore P.
//
// Cycle charges: the instructions of each routine are worked out from its steps and fill its
// ROM extent exactly; each block is charged the sum of its list, written next to it. Blocks
// inside a routine check the watchdog without a deadline yield (ZV_BLOCK_WATCH). D = 0 and
// DB = $00 on entry. In ROM address order: $C59C, $C5C1.
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/routines.h"
#include "game/sound/records_ops.h"

namespace {
enum : uint8_t { kSumHighDp = 0xF8 };
enum : uint16_t { kCourseBytes = 33, kCourseEntries = 11, kGroupBlockBytes = 165 };
}  // namespace

// ---- $C59C: course erase in the working copy ----
// The course's eleven entries become the filler $09 $59 $99; battery RAM untouched.
// X = course offset + 33, Y = 0.
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult course_clear(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x02C59C, 0));
  ZV_CHARGE(15);  // [$C59C] PHP (3) SEP #$20 (3) REP #$10 (3) JSR $C603 (6) = 15
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  ZV_JSR(0x02C5A1, 0x02C603, bank_02_C603);
  ZV_CHARGE(3);  // [$C5A4] LDY #$000B (3)
  op_ldy(ctx, kCourseEntries);
fill:
  // [$C5A7] LDA #$09 (2) STA $7F4800,X (5) LDA #$59 (2) STA $7F4801,X (5) LDA #$99 (2)
  //         STA $7F4802,X (5) INX (2) INX (2) INX (2) DEY (2) BNE (2) = 31
  ZV_BLOCK_WATCH(31);
  op_lda(ctx, 0x09);
  rec_long_x_w(ctx, kSramCopyLong, ctx->a);
  op_lda(ctx, 0x59);
  rec_long_x_w(ctx, kSramCopyLong + 1, ctx->a);
  op_lda(ctx, 0x99);
  rec_long_x_w(ctx, kSramCopyLong + 2, ctx->a);
  op_inx(ctx);
  op_inx(ctx);
  op_inx(ctx);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_z, fill);
  ZV_CHARGE(10);  // [$C5BF] PLP (4) RTS (6) = 10
  op_plp(ctx);
  ZV_RTS(0x02C5C0);
}
ZevazeResult bank_02_C59C_M1X0(CpuContext *ctx) { return course_clear(ctx, __func__); }
ZevazeResult bank_02_C59C_M1X1(CpuContext *ctx) { return course_clear(ctx, __func__); }

// ---- $C5C1: course write-back ----
// The course's 33 bytes from the working copy to battery RAM (lowest first), then the group
// block's sum over battery RAM, stored low byte then high byte, each first in the working
// copy and then in battery RAM. DP $F8 and A = the sum's high byte; X = block start + 165.
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult course_write_back(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x02C5C1, 0));
  ZV_CHARGE(15);  // [$C5C1] PHP (3) SEP #$20 (3) REP #$10 (3) JSR $C603 (6) = 15
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  ZV_JSR(0x02C5C6, 0x02C603, bank_02_C603);
  ZV_CHARGE(3);  // est. [$C5C9] LDY #$0021 (3)
  op_ldy(ctx, kCourseBytes);
copy:
  // est. [$C5CC] LDA $7F4800,X (5) STA $700000,X (5) INX (2) DEY (2) BNE (2) = 16
  ZV_BLOCK_WATCH(16);
  op_lda(ctx, rec_long_x(ctx, kSramCopyLong));
  rec_long_x_w(ctx, kBatteryRamLong, ctx->a);
  op_inx(ctx);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_z, copy);
  ZV_CHARGE(6);  // est. [$C5D8] JSR $C617 (6)
  ZV_JSR_WATCH(0x02C5D8, 0x02C617, bank_02_C617);
  ZV_CHARGE(8);  // est. [$C5DB] LDY #$00A5 (3) LDA #$00 (2) STZ $F8 (3) = 8
  op_ldy(ctx, kGroupBlockBytes);
  op_lda(ctx, 0x00);
  rec_stz_dp(ctx, kSumHighDp);
sum:
  ZV_BLOCK_WATCH(9);  // est. [$C5E2] CLC (2) ADC $700000,X (5) BCC (2) = 9
  op_clc(ctx);
  op_adc(ctx, rec_long_x(ctx, kBatteryRamLong));
  OP_BRANCH(!ctx->flag_c, next);
  ZV_CHARGE(5);  // est. [$C5E9] INC $F8 (5)
  rec_inc_dp(ctx, kSumHighDp);
next:
  ZV_BLOCK_WATCH(6);  // est. [$C5EB] INX (2) DEY (2) BNE (2) = 6
  op_inx(ctx);
  op_dey(ctx);
  OP_BRANCH(!ctx->flag_z, sum);
  // est. [$C5EF] STA $7F4800,X (5) STA $700000,X (5) LDA $F8 (3) STA $7F4801,X (5)
  //         STA $700001,X (5) PLP (4) RTS (6) = 33
  ZV_CHARGE(33);
  rec_long_x_w(ctx, kSramCopyLong, ctx->a);
  rec_long_x_w(ctx, kBatteryRamLong, ctx->a);
  rec_lda_dp(ctx, kSumHighDp);
  rec_long_x_w(ctx, kSramCopyLong + 1, ctx->a);
  rec_long_x_w(ctx, kBatteryRamLong + 1, ctx->a);
  op_plp(ctx);
  ZV_RTS(0x02C602);
}
ZevazeResult bank_02_C5C1_M1X0(CpuContext *ctx) { return course_write_back(ctx, __func__); }
ZevazeResult bank_02_C5C1_M1X1(CpuContext *ctx) { return course_write_back(ctx, __func__); }
