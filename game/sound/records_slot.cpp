// The records slot and its two offset lookups. records_slot ($0EEB group, $0EEC course,
// $0EED-$0EEE the course's offset in the battery RAM image) names the course that every
// best-time operation works on; it is filled once per race start. The offsets come from the
// ROM tables $00:8874 (fifteen words, one per records index 5 x group + course) and $00:886E
// (three words, one per course group), read through the data bank.
//
// Cycle charges: the instructions of each routine are worked out from its steps; the lists
// fill the routines' ROM extents exactly and put every block head at the address where the
// routine resumes after a yield. Each block is charged the sum of its list, written next to
// it. D = 0 and DB = $00 on entry (the callers' convention). In ROM address order: $C300,
// $C603, $C617.
#include "game/routines.h"
#include "game/sound/records_ops.h"

namespace {
enum : uint16_t { kCourseOffsetTable = 0x8874, kGroupOffsetTable = 0x886E };
constexpr uint32_t kCourseValueTable = 0x02E129;  // one course value per records index
}  // namespace

// ---- $C300: records slot ----
// Race type 0: the front-end choices (DP $90 group, DP $53 course) as they are. Otherwise the
// course value $0ADE is looked up in $02:E129 from index 14 down (the 8-bit index wraps to 255
// and on until a byte matches; a value held twice is found at its higher index), and the
// index is split into group and course by subtracting 5. Then the course's offset. P restored.
ZevazeResult bank_02_C300_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x02C300);
  // [$C300] PHP (3) SEP #$30 (3) LDA $58 (3) BNE (2) = 11
  ZV_CHARGE(11);
  op_php(ctx);
  op_sep(ctx, 0x30);
  rec_lda_dp(ctx, kRaceTypeDp);
  OP_BRANCH(!ctx->flag_z, by_course_value);
  // [$C307] LDA $90 (3) STA $0EEB (4) LDA $53 (3) STA $0EEC (4) BRA (3) = 17
  ZV_CHARGE(17);
  rec_lda_dp(ctx, kCourseGroupChoiceDp);
  abs8w(ctx, kRecSlotGroup, (uint8_t)ctx->a);
  rec_lda_dp(ctx, kCourseChoiceDp);
  abs8w(ctx, kRecSlotCourse, (uint8_t)ctx->a);
  goto offset;

by_course_value:
  ZV_BLOCK(0x02C313, 6);  // [$C313] LDA $0ADE (4) LDX #$0E (2) = 6
  op_lda(ctx, abs8(ctx, kCourseId));
  op_ldx(ctx, 0x0E);
search:
  ZV_BLOCK(0x02C318, 7);  // [$C318] CMP $02E129,X (5) BEQ (2) = 7
  op_cmp(ctx, rec_long_x(ctx, kCourseValueTable));
  OP_BRANCH(ctx->flag_z, found);
  ZV_CHARGE(5);  // [$C31E] DEX (2) BRA (3) = 5
  op_dex(ctx);
  goto search;

found:
  ZV_BLOCK(0x02C321, 6);  // [$C321] TXA (2) LDX #$FF (2) SEC (2) = 6
  op_txa(ctx);
  op_ldx(ctx, 0xFF);
  op_sec(ctx);
divide:
  ZV_BLOCK(0x02C325, 6);  // [$C325] INX (2) SBC #$05 (2) BCS (2) = 6
  op_inx(ctx);
  op_sbc(ctx, 0x05);
  OP_BRANCH(ctx->flag_c, divide);
  ZV_CHARGE(10);  // [$C32A] ADC #$05 (2) STA $0EEC (4) STX $0EEB (4) = 10
  op_adc(ctx, 0x05);
  abs8w(ctx, kRecSlotCourse, (uint8_t)ctx->a);
  abs8w(ctx, kRecSlotGroup, (uint8_t)ctx->x);

offset:
  ZV_BLOCK(0x02C332, 9);  // [$C332] REP #$10 (3) JSR $C603 (6) = 9
  op_rep(ctx, 0x10);
  ZV_JSR(0x02C334, 0x02C603, bank_02_C603);
  ZV_CHARGE(15);  // [$C337] STX $0EED (5) PLP (4) RTL (6) = 15
  abs16w(ctx, kRecSlotOffset, ctx->x);
  op_plp(ctx);
  ZV_RTL(0x02C33B);
}

// ---- $C603: course records offset ----
// X := the word at $00:8874 + 2 x (5 x $0EEB + $0EEC); Y and A (B = 0) := 2 x that index.
// The two additions take the carry that the shifts leave (0 for the 15 courses).
ZevazeResult bank_02_C603_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x02C603);
  // [$C603] LDA #$00 (2) XBA (3) LDA $0EEB (4) ASL A (2) ASL A (2) ADC $0EEB (4)
  //         ADC $0EEC (4) ASL A (2) TAY (2) LDX $8874,Y (6) RTS (6) = 37
  ZV_CHARGE(37);
  op_lda(ctx, 0x00);
  op_xba(ctx);
  op_lda(ctx, abs8(ctx, kRecSlotGroup));
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_adc(ctx, abs8(ctx, kRecSlotGroup));
  op_adc(ctx, abs8(ctx, kRecSlotCourse));
  op_asl_a(ctx);
  op_tay(ctx);
  op_ldx(ctx, rdx(ctx, ea_absy(ctx, kCourseOffsetTable)));
  ZV_RTS(0x02C616);
}

// ---- $C617: course-group block offset ----
// X := the word at $00:886E + 2 x $0EEB; Y and A (B = 0) := 2 x the group.
ZevazeResult bank_02_C617_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x02C617);
  // [$C617] LDA #$00 (2) XBA (3) LDA $0EEB (4) ASL A (2) TAY (2) LDX $886E,Y (6) RTS (6) = 25
  ZV_CHARGE(25);
  op_lda(ctx, 0x00);
  op_xba(ctx);
  op_lda(ctx, abs8(ctx, kRecSlotGroup));
  op_asl_a(ctx);
  op_tay(ctx);
  op_ldx(ctx, rdx(ctx, ea_absy(ctx, kGroupOffsetTable)));
  ZV_RTS(0x02C622);
}
