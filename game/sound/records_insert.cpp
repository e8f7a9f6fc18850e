// Records insertion after a race and the course erase. The course's eleven record_time
// entries live in sram_working_copy at $7F:4800 + its offset (ten race totals, fastest first,
// then the best lap); the race total of result_entry enters the top ten when it is strictly
// faster than an entry, pushing the slower ones down, and the fastest of the five laps
// replaces the best lap when it is strictly faster. A change is written back to battery RAM
// with the course group's new sum, and for race type 0 the course gets its new-record marks.
// Scratch: DP $F8 (the record's minutes, then the flag byte's fixed part; the place's offset
// as a word during the insert), DP $FA-$FB (offset + 30) and DP $FC (lap counter 0-4).
//
// Cycle charges: the instructions of each routine are worked out from its steps; the lists
// fill the routines' ROM extents exactly and put every block head at the address where the
// routine resumes after a yield, except the records insert's lap-search set-up at $C3F9, whose
// eleven bytes are one plausible reading (its charge is an estimate). Each block is charged
// the sum of its list, written next to it. D = 0 and DB = $00 on entry. In ROM address order:
// $C3A2, $C3C6, $C3CD, $C42A, $C45E, $C47D, $C49F.
#include "game/routines.h"
#include "game/sound/records_ops.h"

namespace {
enum : uint8_t { kMinutesDp = 0xF8, kInsertOffsetDp = 0xF8, kBestLapOffsetDp = 0xFA, kLapCounterDp = 0xFC };
}  // namespace

// ---- $C3A2: record compare ----
// The time at $0960 + Y against the record at $7F:4800 + X: minutes (the record's low nibble),
// then seconds, then hundredths, as unsigned bytes; the flags are those of the last byte
// compared (carry clear: strictly faster; Z: equal). The record's flag bits take no part.
ZevazeResult bank_02_C3A2_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x02C3A2);
  ZV_CHARGE(6);  // [$C3A2] SEP #$20 (3) REP #$10 (3) = 6
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  // [$C3A6] LDA $7F4800,X (5) AND #$0F (2) STA $F8 (3) LDA $0960,Y (5) CMP $F8 (3) BNE (2) = 20
  ZV_BLOCK(0x02C3A6, 20);
  op_lda(ctx, rec_long_x(ctx, kSramCopyLong));
  op_and(ctx, 0x0F);
  rec_sta_dp(ctx, kMinutesDp);
  op_lda(ctx, rec_abs_y(ctx, kRecResultEntry));
  rec_cmp_dp(ctx, kMinutesDp);
  OP_BRANCH(!ctx->flag_z, done);
  ZV_CHARGE(12);  // [$C3B5] LDA $0961,Y (5) CMP $7F4801,X (5) BNE (2) = 12
  op_lda(ctx, rec_abs_y(ctx, kRecResultEntry + 1));
  op_cmp(ctx, rec_long_x(ctx, kSramCopyLong + 1));
  OP_BRANCH(!ctx->flag_z, done);
  ZV_CHARGE(10);  // [$C3BE] LDA $0962,Y (5) CMP $7F4802,X (5) = 10
  op_lda(ctx, rec_abs_y(ctx, kRecResultEntry + 2));
  op_cmp(ctx, rec_long_x(ctx, kSramCopyLong + 2));
done:
  ZV_BLOCK(0x02C3C5, 6);  // [$C3C5] RTS (6)
  ZV_RTS(0x02C3C5);
}

// ---- $C3C6: course erase ----
// The course that records_slot names becomes eleven fillers in the working copy, then goes to
// battery RAM with its group's new sum. The callees run in this routine's entry state.
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult course_erase(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x02C3C6, 0));
  ZV_CHARGE(6);  // [$C3C6] JSR $C59C (6)
  ZV_JSR(0x02C3C6, 0x02C59C, bank_02_C59C);
  ZV_CHARGE(6);  // [$C3C9] JSR $C5C1 (6)
  ZV_JSR(0x02C3C9, 0x02C5C1, bank_02_C5C1);
  ZV_CHARGE(6);  // [$C3CC] RTL (6)
  ZV_RTL(0x02C3CC);
}
ZevazeResult bank_02_C3C6_M1X0(CpuContext *ctx) { return course_erase(ctx, __func__); }
ZevazeResult bank_02_C3C6_M1X1(CpuContext *ctx) { return course_erase(ctx, __func__); }

// ---- $C3CD: records insert ----
// Ranks result_entry against the course in records_slot. $0AD6 := the place the total took
// (10: none), $0AD7 := the number of the lap that set a new best lap (0: none); each lap is
// compared with the best lap stored after the earlier ones, so of equal laps the earliest
// stands. When either changed: the course's write-back, then the new-record marks. P restored.
ZevazeResult bank_02_C3CD_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x02C3CD);
  // [$C3CD] PHP (3) SEP #$20 (3) REP #$10 (3) JSR $C603 (6) = 15
  ZV_CHARGE(15);
  op_php(ctx);
  op_sep(ctx, 0x20);
  op_rep(ctx, 0x10);
  ZV_JSR(0x02C3D2, 0x02C603, bank_02_C603);
  // [$C3D5] REP #$21 (3) TXA (2) ADC #$001E (3) STA $FA (4) SEP #$20 (3) LDY #$000F (3)
  //         STZ $0AD6 (4) = 22
  ZV_CHARGE(22);
  op_rep(ctx, 0x21);
  op_txa(ctx);
  op_adc(ctx, 0x001E);
  rec_sta_dp(ctx, kBestLapOffsetDp);
  op_sep(ctx, 0x20);
  op_ldy(ctx, 0x000F);
  abs8w(ctx, kRecInsertPlace, 0);

top_ten:
  ZV_BLOCK(0x02C3E5, 6);  // [$C3E5] JSR $C3A2 (6)
  ZV_JSR(0x02C3E5, 0x02C3A2, bank_02_C3A2);
  ZV_CHARGE(2);  // [$C3E8] BCC (2)
  OP_BRANCH(!ctx->flag_c, place_found);
  // [$C3EA] INC $0AD6 (6) INX (2) INX (2) INX (2) CPX $FA (4) BNE (2) = 18
  ZV_CHARGE(18);
  op_inc_abs(ctx, kRecInsertPlace);
  op_inx(ctx);
  op_inx(ctx);
  op_inx(ctx);
  rec_cpx_dp(ctx, kBestLapOffsetDp);
  OP_BRANCH(!ctx->flag_z, top_ten);
  ZV_CHARGE(3);  // [$C3F4] BRA (3)
  goto laps;
place_found:
  ZV_BLOCK(0x02C3F6, 6);  // [$C3F6] JSR $C42A (6)
  ZV_JSR(0x02C3F6, 0x02C42A, bank_02_C42A);

laps:
  // [$C3F9] LDX $FA (4) LDY #$0000 (3) TYA (2) STA $0AD7 (4) STA $FC (3) = 16
  ZV_BLOCK(0x02C3F9, 16);
  rec_ldx_dp(ctx, kBestLapOffsetDp);
  op_ldy(ctx, 0x0000);
  op_tya(ctx);
  abs8w(ctx, kRecInsertLap, (uint8_t)ctx->a);
  rec_sta_dp(ctx, kLapCounterDp);
lap:
  ZV_BLOCK(0x02C404, 6);  // [$C404] JSR $C3A2 (6)
  ZV_JSR(0x02C404, 0x02C3A2, bank_02_C3A2);
  ZV_CHARGE(2);  // [$C407] BCS (2)
  OP_BRANCH(ctx->flag_c, next_lap);
  ZV_CHARGE(6);  // [$C409] JSR $C45E (6)
  ZV_JSR(0x02C409, 0x02C45E, bank_02_C45E);
next_lap:
  // [$C40C] INY (2) INY (2) INY (2) INC $FC (5) CPY #$000F (3) BNE (2) = 16
  ZV_BLOCK(0x02C40C, 16);
  op_iny(ctx);
  op_iny(ctx);
  op_iny(ctx);
  rec_inc_dp(ctx, kLapCounterDp);
  op_cpy(ctx, 0x000F);
  OP_BRANCH(!ctx->flag_z, lap);

  ZV_CHARGE(8);  // [$C416] LDA $0AD6 (4) CMP #$0A (2) BCC (2) = 8
  op_lda(ctx, abs8(ctx, kRecInsertPlace));
  op_cmp(ctx, 0x0A);
  OP_BRANCH(!ctx->flag_c, write_back);
  ZV_CHARGE(6);  // [$C41D] LDA $0AD7 (4) BEQ (2) = 6
  op_lda(ctx, abs8(ctx, kRecInsertLap));
  OP_BRANCH(ctx->flag_z, done);
write_back:
  ZV_BLOCK(0x02C422, 6);  // [$C422] JSR $C5C1 (6)
  ZV_JSR(0x02C422, 0x02C5C1, bank_02_C5C1);
  ZV_CHARGE(6);  // [$C425] JSR $C47D (6)
  ZV_JSR(0x02C425, 0x02C47D, bank_02_C47D);
  // Widths M1X1: the new-record marks return with both widths 8 bits; the PLP puts P back
done:
  ZV_BLOCK(0x02C428, 10);  // [$C428] PLP (4) RTL (6) = 10
  op_plp(ctx);
  ZV_RTL(0x02C429);
}

// ---- $C42A: top-ten insert ----
// The total of result_entry into place $0AD6 at offset X: the entries from that place to the
// ninth move down one place (highest byte first; the old tenth is lost), except at place 9,
// which is simply replaced. Byte 0 gets the flag byte with the total's minutes. X unchanged.
ZevazeResult bank_02_C42A_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x02C42A);
  // [$C42A] STX $F8 (4) LDA $0AD6 (4) CMP #$09 (2) BEQ (2) = 12
  ZV_CHARGE(12);
  rec_stx_dp(ctx, kInsertOffsetDp);
  op_lda(ctx, abs8(ctx, kRecInsertPlace));
  op_cmp(ctx, 0x09);
  OP_BRANCH(ctx->flag_z, store);
  ZV_CHARGE(10);  // [$C433] LDX $FA (4) DEX (2) DEX (2) DEX (2) = 10
  rec_ldx_dp(ctx, kBestLapOffsetDp);
  op_dex(ctx);
  op_dex(ctx);
  op_dex(ctx);
shift:
  // [$C438] DEX (2) LDA $7F4800,X (5) STA $7F4803,X (5) CPX $F8 (4) BNE (2) = 18
  ZV_BLOCK(0x02C438, 18);
  op_dex(ctx);
  op_lda(ctx, rec_long_x(ctx, kSramCopyLong));
  rec_long_x_w(ctx, kSramCopyLong + 3, ctx->a);
  rec_cpx_dp(ctx, kInsertOffsetDp);
  OP_BRANCH(!ctx->flag_z, shift);
store:
  ZV_BLOCK(0x02C445, 6);  // [$C445] JSR $C49F (6)
  ZV_JSR(0x02C445, 0x02C49F, bank_02_C49F);
  // [$C448] ORA $096F (4) STA $7F4800,X (5) LDA $0970 (4) STA $7F4801,X (5) LDA $0971 (4)
  //         STA $7F4802,X (5) RTS (6) = 33
  ZV_CHARGE(33);
  op_ora(ctx, abs8(ctx, kRecResultTotal));
  rec_long_x_w(ctx, kSramCopyLong, ctx->a);
  op_lda(ctx, abs8(ctx, kRecResultTotal + 1));
  rec_long_x_w(ctx, kSramCopyLong + 1, ctx->a);
  op_lda(ctx, abs8(ctx, kRecResultTotal + 2));
  rec_long_x_w(ctx, kSramCopyLong + 2, ctx->a);
  ZV_RTS(0x02C45D);
}

// ---- $C45E: best-lap store ----
// $0AD7 := lap counter + 1; the lap at $0960 + Y becomes the best lap at offset X, byte 0 with
// the flag byte. X and Y unchanged.
ZevazeResult bank_02_C45E_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x02C45E);
  ZV_CHARGE(9);  // [$C45E] LDA $FC (3) INC A (2) STA $0AD7 (4) = 9
  rec_lda_dp(ctx, kLapCounterDp);
  op_inc_a(ctx);
  abs8w(ctx, kRecInsertLap, (uint8_t)ctx->a);
  ZV_BLOCK(0x02C464, 6);  // [$C464] JSR $C49F (6)
  ZV_JSR(0x02C464, 0x02C49F, bank_02_C49F);
  // [$C467] ORA $0960,Y (5) STA $7F4800,X (5) LDA $0961,Y (5) STA $7F4801,X (5)
  //         LDA $0962,Y (5) STA $7F4802,X (5) RTS (6) = 36
  ZV_CHARGE(36);
  op_ora(ctx, rec_abs_y(ctx, kRecResultEntry));
  rec_long_x_w(ctx, kSramCopyLong, ctx->a);
  op_lda(ctx, rec_abs_y(ctx, kRecResultEntry + 1));
  rec_long_x_w(ctx, kSramCopyLong + 1, ctx->a);
  op_lda(ctx, rec_abs_y(ctx, kRecResultEntry + 2));
  rec_long_x_w(ctx, kSramCopyLong + 2, ctx->a);
  ZV_RTS(0x02C47C);
}

// ---- $C47D: new-record marks ----
// Race type 0 only: for the records index 5 x DP $90 + DP $53, $0F60 + i := the new place and
// $0F70 + i := 0 for a new best lap. Leaves both register widths 8 bits.
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult new_record_marks(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x02C47D, 0));
  ZV_CHARGE(8);  // [$C47D] SEP #$30 (3) LDA $58 (3) BNE (2) = 8
  op_sep(ctx, 0x30);
  rec_lda_dp(ctx, kRaceTypeDp);
  OP_BRANCH(!ctx->flag_z, done);
  // [$C483] LDA $90 (3) ASL A (2) ASL A (2) ADC $90 (3) ADC $53 (3) TAX (2) LDA $0AD6 (4)
  //         CMP #$0A (2) BCS (2) = 23
  ZV_CHARGE(23);
  rec_lda_dp(ctx, kCourseGroupChoiceDp);
  op_asl_a(ctx);
  op_asl_a(ctx);
  rec_adc_dp(ctx, kCourseGroupChoiceDp);
  rec_adc_dp(ctx, kCourseChoiceDp);
  op_tax(ctx);
  op_lda(ctx, abs8(ctx, kRecInsertPlace));
  op_cmp(ctx, 0x0A);
  OP_BRANCH(ctx->flag_c, lap_mark);
  ZV_CHARGE(5);  // [$C493] STA $0F60,X (5)
  rec_abs_x_w(ctx, kRecPlaceMarks, ctx->a);
lap_mark:
  ZV_BLOCK(0x02C496, 6);  // [$C496] LDA $0AD7 (4) BEQ (2) = 6
  op_lda(ctx, abs8(ctx, kRecInsertLap));
  OP_BRANCH(ctx->flag_z, done);
  ZV_CHARGE(5);  // [$C49B] STZ $0F70,X (5)
  rec_abs_x_w(ctx, kRecLapMarks, 0);
done:
  ZV_BLOCK(0x02C49E, 6);  // [$C49E] RTS (6)
  ZV_RTS(0x02C49E);
}
ZevazeResult bank_02_C47D_M1X0(CpuContext *ctx) { return new_record_marks(ctx, __func__); }
ZevazeResult bank_02_C47D_M1X1(CpuContext *ctx) { return new_record_marks(ctx, __func__); }

// ---- $C49F: record flag byte ----
// A := $80 + 16 x vehicle_choice, with race_type rotated in: bit 0 to bit 6, bit 1 to bit 7,
// bits 3-7 to bits 0-4 (bit 2 to the carry). DP $F8 := the fixed part ($80 + 16 x vehicle).
// Entry widths M1X* (the index registers as each caller has them).
static ZevazeResult record_flag_byte(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x02C49F, 0));
  // [$C49F] LDA $52 (3) ASL A (2) ASL A (2) ASL A (2) ASL A (2) ORA #$80 (2) STA $F8 (3)
  //         LDA $58 (3) LSR A (2) ROR A (2) ROR A (2) ORA $F8 (3) RTS (6) = 34
  ZV_CHARGE(34);
  rec_lda_dp(ctx, kVehicleChoiceDp);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  op_ora(ctx, 0x80);
  rec_sta_dp(ctx, kMinutesDp);
  rec_lda_dp(ctx, kRaceTypeDp);
  op_lsr_a(ctx);
  op_ror_a(ctx);
  op_ror_a(ctx);
  rec_ora_dp(ctx, kMinutesDp);
  ZV_RTS(0x02C4B0);
}
ZevazeResult bank_02_C49F_M1X0(CpuContext *ctx) { return record_flag_byte(ctx, __func__); }
ZevazeResult bank_02_C49F_M1X1(CpuContext *ctx) { return record_flag_byte(ctx, __func__); }
