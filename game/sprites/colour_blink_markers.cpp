// Two small services of the race status display: the colour-math values of the race picture
// and the two map markers. The course values (four bytes of ROM $0F:C220 per course entry into
// the CGADSUB and COLDATA shadows, colour 3 := red 24) alternate every 8 frames with a fixed
// grey set while the player's energy is low; markers 20 and 21 show slots 0 and 1 on the
// course map, positions scaled down by 128 and folded into 64 x 64 pixels.
//
// D = 0 and DB = $00 by the callers' contract. The instruction sequences are worked out from
// the routines' steps (the per-frame marker's LDA $51 runs on into the marker at $AA6C); the
// charges are estimates in line with them, and block heads past the entries check the
// watchdog only.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "game/sprites/status_ops.h"

namespace {

const uint32_t kCourseColourMath = 0x0FC220;
enum {
  kColdataGreen = 0x0E2B, kColdataBlue = 0x0E2C, kColourThree = 0x0506, kMapOriginX = 0x0AD9,
  kMapOriginY = 0x0ADB, kMarkerOam = 0x0250, kSlotPosX = 0x0B70, kSlotPosY = 0x0B90,
};
enum { kGreyBlue = 0x98, kCourseColourThree = 0x0018, kGreyColourThree = 0x6318 };

// The course values, for either index width (16-bit: the accumulator's high byte is the
// index's high byte). Returns with 8-bit index registers.
// Entry widths M1X* (the index registers as each caller has them).
ZevazeResult course_values(CpuContext *ctx, ZvFrame &zv_frame) {
  // LDA $0ADD (4) ASL A (2) ASL A (2) TAX (2) 4 x (LDA $0FC22n,X (5) STA abs (4))
  // REP #$10 (3) LDX #$0018 (3) STX $0506 (5) SEP #$10 (3) RTS (6) = 66
  ZV_CHARGE(66);
  so_lda(ctx, kCourseColourSet);
  op_asl_a(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  const uint16_t shadows[4] = {kCgadsubLayout1, kColdataTopRgb, kColdataGreen, kColdataBlue};
  for (int k = 0; k < 4; k++) {
    op_lda(ctx, rd8(ctx, ea_longx(ctx, kCourseColourMath + k)));
    so_sta(ctx, shadows[k]);
  }
  op_rep(ctx, 0x10);
  op_ldx(ctx, kCourseColourThree);
  wrx(ctx, ea_abs(ctx, kColourThree), ctx->x);
  op_sep(ctx, 0x10);
  ZV_RTS(0x00AA61);
}

// The marker of slot (A AND 2) / 2 in OAM entry 20 + slot. Returns with an 8-bit accumulator,
// Y = 0 or 2, X = 0 or 4.
// Entry widths M1X1.
ZevazeResult map_marker(CpuContext *ctx, ZvFrame &zv_frame) {
  // AND #$02 (2) TAY (2) ASL A (2) TAX (2) REP #$20 (3) LDA $0B90,Y (5) LSR A x7 (14)
  // AND #$003F (3) CLC (2) ADC $0AD9 (5) STA $0250,X (6) LDA $0B70,Y (5) LSR A x7 (14)
  // AND #$003F (3) EOR #$FFFF (3) SEC (2) ADC $0ADB (5) SEP #$20 (3) STA $0251,X (5)
  // RTS (6) = 92
  ZV_CHARGE(92);
  op_and(ctx, 0x02);
  op_tay(ctx);
  op_asl_a(ctx);
  op_tax(ctx);
  op_rep(ctx, 0x20);
  zv_index_cycle(ctx, kSlotPosY, ctx->y);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kSlotPosY)));
  for (int i = 0; i < 7; i++) op_lsr_a(ctx);
  op_and(ctx, 0x003F);
  op_clc(ctx);
  op_adc(ctx, abs16(ctx, kMapOriginX));
  so_sta_x(ctx, kMarkerOam);
  zv_index_cycle(ctx, kSlotPosX, ctx->y);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kSlotPosX)));
  for (int i = 0; i < 7; i++) op_lsr_a(ctx);
  op_and(ctx, 0x003F);
  op_eor(ctx, 0xFFFF);
  op_sec(ctx);
  op_adc(ctx, abs16(ctx, kMapOriginY));
  op_sep(ctx, 0x20);
  so_sta_x(ctx, kMarkerOam + 1);
  ZV_RTS(0x00AAAA);
}

}  // namespace

// ---- $AA06: low-energy colour blink, once per race frame ----
// Energy at $0200 or more (or negative): the course values once more if the grey set is in
// force ($0E2C = $98). Energy below $0200: frame 0 of 16 the course values, frame 8 the grey
// set ($23, $38, $58, $98, colour 3 := $6318). Returns with 8-bit registers.
ZevazeResult bank_00_AA06_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AA06);
  // [$AA06] LDA $CA (3) CMP #$02 (2) BCC (2) = 7
  ZV_CHARGE(7);
  so_lda_dp(ctx, kPlayerEnergyDp + 1);
  op_cmp(ctx, 0x02);
  OP_BRANCH(!ctx->flag_c, Llow);
  // LDA $0E2C (4) CMP #$98 (2) BEQ (2) = 8
  ZV_CHARGE(8);
  so_lda(ctx, kColdataBlue);
  op_cmp(ctx, kGreyBlue);
  OP_BRANCH(ctx->flag_z, Lcourse);
  // RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00AA13);
Llow:
  // LDA $51 (3) AND #$0F (2) BEQ (2) = 7
  ZV_BLOCK_WATCH(7);
  so_lda_dp(ctx, kFrameCounterDp);
  op_and(ctx, 0x0F);
  OP_BRANCH(ctx->flag_z, Lcourse);
  // CMP #$08 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_cmp(ctx, 0x08);
  OP_BRANCH(!ctx->flag_z, Lreturn);
  // LDA #$23 (2) STA $0E25 (4) LDA #$38 (2) STA $0E2A (4) LDA #$58 (2) STA $0E2B (4)
  // LDA #$98 (2) STA $0E2C (4) REP #$10 (3) LDX #$6318 (3) STX $0506 (5) SEP #$10 (3)
  // RTS (6) = 44
  ZV_CHARGE(44);
  op_lda(ctx, 0x23);
  so_sta(ctx, kCgadsubLayout1);
  op_lda(ctx, 0x38);
  so_sta(ctx, kColdataTopRgb);
  op_lda(ctx, 0x58);
  so_sta(ctx, kColdataGreen);
  op_lda(ctx, kGreyBlue);
  so_sta(ctx, kColdataBlue);
  op_rep(ctx, 0x10);
  op_ldx(ctx, kGreyColourThree);
  wrx(ctx, ea_abs(ctx, kColourThree), ctx->x);
  op_sep(ctx, 0x10);
  ZV_RTS(0x00AA31);
Lcourse:
  // JMP $AA35 (3) = 3
  ZV_BLOCK_WATCH(3);
  ZV_JMP(0x00AA32, 0x00AA35, bank_00_AA35);
Lreturn:
  // RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00AA34);
}

// ---- $AA35: the course's colour-math values ----
// $0E25, $0E2A-$0E2C from the course's entry of ROM $0F:C220 (index ($0ADD x 4) AND $FF, with
// 16-bit index registers plus the accumulator's high byte x 256); colour 3 := $0018.
ZevazeResult bank_00_AA35_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AA35);
  return course_values(ctx, zv_frame);
}
ZevazeResult bank_00_AA35_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x00AA35);
  return course_values(ctx, zv_frame);
}

// ---- $AA6A: one map marker per race frame ----
// The frame counter's bit 1 picks the marker: entry 20 (slot 0) or 21 (slot 1), two frames
// each in turn.
ZevazeResult bank_00_AA6A_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AA6A);
  // [$AA6A] LDA $51 (3) = 3, then on into $AA6C
  ZV_CHARGE(3);
  so_lda_dp(ctx, kFrameCounterDp);
  return map_marker(ctx, zv_frame);
}

// ---- $AA6C: map marker ----
// A bit 1 clear: slot 0 into entry 20; set: slot 1 into entry 21. X byte := the origin $0AD9
// plus (world Y >> 7) AND $3F, Y byte := $0ADB minus (world X >> 7) AND $3F.
ZevazeResult bank_00_AA6C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00AA6C);
  return map_marker(ctx, zv_frame);
}
