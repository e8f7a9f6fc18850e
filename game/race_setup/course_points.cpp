// Course point tables: the course's section list in ROM bank $02 decoded into up to 255
// points (X and Y words from signed 8-pixel deltas, a flag byte and three attribute bytes per
// point, the start point as entry -1), the course's last main point, first fork point, first
// branch point and progress-handler byte; the direction of one segment for the direction pass
// of the vehicle slot start; and the x16 helper of the level tables.
//
// The build runs with the data bank $02 (whose $0000-$1FFF reach the same work RAM). Cycle
// charges are per-block estimates where the instruction sequence is not fixed (the build, the
// section decoder and the x16 helper), exact base-cycle sums elsewhere. Loop heads at
// addresses of no known instruction boundary check the watchdog only; deadline yields happen
// at the entries.
// In ROM address order: $D5E2, $D5EA, $D609, $D694, $D70D.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

inline void loop_head(CpuContext *ctx, uint32_t n) {
  WatchdogCheck();
  zv_charge(ctx, n);
}

enum {
  kCourseIndexedHandler = 0x00DAC6,  // progress-handler byte per course index
  kSectionLists = 0xE0F9,            // bank $02: section list address per course index
  kLevelByte = 0xFBDA,               // bank $02: $1066 per course index (race type 0)
  kLevelCell = 0x1066,
};
// Work cells of the build.
enum {
  kStreamsDp = 0x10, kRecordKindDp = 0x24, kHeaderDp = 0x26, kStreamRangeDp = 0x28,
  kSectionXDp = 0x2A, kSectionYDp = 0x2C, kLastStreamDp = 0x2E, kListDp = 0x30, kNextPointDp = 0x32,
};

}  // namespace

// ---- $D5E2: A := (A AND $FF) x 16 ----
ZevazeResult bank_00_D5E2_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00D5E2);
  // [$D5E2] AND #$00FF (3) ASL A (2) ASL A (2) ASL A (2) ASL A (2) RTS (6) = 17
  ZV_CHARGE(17);
  op_and(ctx, 0x00FF);
  for (int i = 0; i < 4; i++) op_asl_a(ctx);
  ZV_RTS(0x00D5E9);
}

// ---- $D5EA: direction of the segment from entry i-1 to point i (Y = 2i) ----
// Hands both points to the two halves of the vector-direction routine, which leave the
// direction byte in DP $1C. Returns with 16-bit registers, Y restored, X untouched.
ZevazeResult bank_00_D5EA_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x00D5EA);
  // [$D5EA] LDA $1200,Y (6) STA $24 (4) LDA $1400,Y (6) STA $26 (4) LDA $11FE,Y (6)
  //         STA $28 (4) LDA $13FE,Y (6) STA $2A (4) PHY (4) JSR $E7A8 (6) = 50
  ZV_CHARGE(50);
  for (int i = 0; i < 4; i++) zv_dp_cycle(ctx);
  zv_index_cycle(ctx, kCoursePointX, ctx->y);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kCoursePointX)));
  dp16w(ctx, 0x24, ctx->a);
  zv_index_cycle(ctx, kCoursePointY, ctx->y);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kCoursePointY)));
  dp16w(ctx, 0x26, ctx->a);
  zv_index_cycle(ctx, kCourseStartX, ctx->y);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kCourseStartX)));
  dp16w(ctx, 0x28, ctx->a);
  zv_index_cycle(ctx, kCourseStartY, ctx->y);
  op_lda(ctx, rd16(ctx, ea_absy(ctx, kCourseStartY)));
  dp16w(ctx, 0x2A, ctx->a);
  op_phy(ctx);
  ZV_JSR(0x00D5FF, 0x00E7A8, bank_00_E7A8);
  // Widths M1X1: $E7A8 returns with 8-bit registers.
  // [$D602] JSR $E85E (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x00D602, 0x00E85E, bank_00_E85E);
  // [$D605] REP #$30 (3) PLY (5) RTS (6) = 14
  ZV_CHARGE(14);
  op_rep(ctx, 0x30);
  op_ply(ctx);
  ZV_RTS(0x00D608);
}

// ---- $D609: course-point build ----
// From race_type, course_group_choice and course_choice; returns with 16-bit registers and
// the data bank $00. A, X and Y are not preserved.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult course_point_build(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00D609, 0));
  // SEP #$30 (3) PEA $0002 (5) PLB (4) STZ $106C (4) LDA $58 (3) BNE (2) = 21
  ZV_CHARGE(21);
  zv_dp_cycle(ctx);
  op_sep(ctx, 0x30);
  op_pea(ctx, 0x0002);
  op_plb(ctx);
  abs8w(ctx, kCourseProgressCounter, 0x00);
  op_lda(ctx, dp8(ctx, kRaceTypeDp));
  if (ctx->flag_z) {
    // LDA $90 (3) ASL A (2) ASL A (2) CLC (2) ADC $90 (3) CLC (2) ADC $53 (3) TAX (2)
    // LDA $FBDA,X (4) STA $1066 (4) LDA $00DAC6,X (5) STA $1075 (4) TXA (2) ASL A (2)
    // TAX (2) REP #$20 (3) LDA $E0F9,X (5) = 50
    ZV_CHARGE(50);
    for (int i = 0; i < 3; i++) zv_dp_cycle(ctx);
    op_lda(ctx, dp8(ctx, kCourseGroupChoiceDp));
    op_asl_a(ctx);
    op_asl_a(ctx);
    op_clc(ctx);
    op_adc(ctx, dp8(ctx, kCourseGroupChoiceDp));
    op_clc(ctx);
    op_adc(ctx, dp8(ctx, kCourseChoiceDp));
    op_tax(ctx);
    zv_index_cycle(ctx, kLevelByte, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kLevelByte)));
    abs8w(ctx, kLevelCell, (uint8_t)ctx->a);
    op_lda(ctx, rd8(ctx, ea_longx(ctx, kCourseIndexedHandler)));
    abs8w(ctx, kCourseProgressHandler, (uint8_t)ctx->a);
    op_txa(ctx);
    op_asl_a(ctx);
    op_tax(ctx);
    op_rep(ctx, 0x20);
    zv_index_cycle(ctx, kSectionLists, ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, kSectionLists)));
  } else {
    // LDX $53 (3) LDA $00DAD5,X (5) STA $1075 (4) TXA (2) ASL A (2) TAX (2) REP #$20 (3)
    // LDA $E117,X (5) = 26
    zv_cycle(ctx);  // the taken BNE before
    loop_head(ctx, 26);
    zv_dp_cycle(ctx);
    op_ldx(ctx, dp8(ctx, kCourseChoiceDp));
    op_lda(ctx, rd8(ctx, ea_longx(ctx, kCourseIndexedHandler + 15)));
    abs8w(ctx, kCourseProgressHandler, (uint8_t)ctx->a);
    op_txa(ctx);
    op_asl_a(ctx);
    op_tax(ctx);
    op_rep(ctx, 0x20);
    zv_index_cycle(ctx, kSectionLists + 30, ctx->x);
    op_lda(ctx, rd16(ctx, ea_absx(ctx, kSectionLists + 30)));
  }
  // STA $30 (4) STZ $32 (4) STZ $10DA (5) REP #$10 (3) LDY #$0000 (3) = 19
  loop_head(ctx, 19);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  dp16w(ctx, kListDp, ctx->a);
  dp16w(ctx, kNextPointDp, 0x0000);
  abs16w(ctx, kCourseForkFlag, 0x0000);
  op_rep(ctx, 0x10);
  op_ldy(ctx, 0x0000);
  for (;;) {
    // est. LDA ($30),Y (7) STA $24 (4) INY (2) 4 x (LDA ($30),Y (7) STA dp (4) INY (2) INY (2))
    // SEP #$20 (3) LDA $24 (3) BEQ (2) = 81
    loop_head(ctx, 81);
    for (int i = 0; i < 11; i++) zv_dp_cycle(ctx);
    zv_index_cycle(ctx, dp16(ctx, kListDp), ctx->y);
    op_lda(ctx, rd16(ctx, ea_dp_ind_y(ctx, kListDp)));
    dp16w(ctx, kRecordKindDp, ctx->a);
    op_iny(ctx);
    for (uint8_t dp = kHeaderDp; dp <= kSectionYDp; dp = (uint8_t)(dp + 2)) {
      zv_index_cycle(ctx, dp16(ctx, kListDp), ctx->y);
      op_lda(ctx, rd16(ctx, ea_dp_ind_y(ctx, kListDp)));
      dp16w(ctx, dp, ctx->a);
      op_iny(ctx);
      op_iny(ctx);
    }
    op_sep(ctx, 0x20);
    op_lda(ctx, dp8(ctx, kRecordKindDp));
    if (ctx->flag_z) {
      zv_cycle(ctx);
      break;
    }
    // CMP #$FF (2) BEQ (2) = 4
    ZV_CHARGE(4);
    op_cmp(ctx, 0xFF);
    if (ctx->flag_z) {
      // REP #$20 (3) LDA $32 (4) PHA (4) INC A (2) STA $10D8 (5) STA $32 (4) JSR $D694 (6) = 28
      zv_cycle(ctx);  // the taken BEQ
      loop_head(ctx, 28);
      zv_dp_cycle(ctx);
      zv_dp_cycle(ctx);
      op_rep(ctx, 0x20);
      op_lda(ctx, dp16(ctx, kNextPointDp));
      op_pha(ctx);
      op_inc_a(ctx);
      abs16w(ctx, kCourseBranchFirstPoint, ctx->a);
      dp16w(ctx, kNextPointDp, ctx->a);
      ZV_JSR_WATCH(0x00D67B, 0x00D694, bank_00_D694);
      // PLA (5) STA $32 (4) = 9
      ZV_CHARGE(9);
      zv_dp_cycle(ctx);
      op_pla(ctx);
      dp16w(ctx, kNextPointDp, ctx->a);
      break;
    }
    // REP #$20 (3) PHY (4) JSR $D694 (6) = 13
    ZV_CHARGE(13);
    op_rep(ctx, 0x20);
    op_phy(ctx);
    ZV_JSR_WATCH(0x00D66C, 0x00D694, bank_00_D694);
    // PLY (5) BRA (3) = 8
    ZV_CHARGE(8);
    op_ply(ctx);
  }
  // REP #$20 (3) LDA $32 (4) DEC A (2) STA $AD (4) PLB (4) RTS (6) = 23
  loop_head(ctx, 23);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  op_rep(ctx, 0x20);
  op_lda(ctx, dp16(ctx, kNextPointDp));
  op_dec_a(ctx);
  dp16w(ctx, kCourseLastPointDp, ctx->a);
  op_plb(ctx);
  ZV_RTS(0x00D693);
}
ZevazeResult bank_00_D609_M0X1(CpuContext *ctx) { return course_point_build(ctx, __func__); }
ZevazeResult bank_00_D609_M1X1(CpuContext *ctx) { return course_point_build(ctx, __func__); }

// ---- $D694: decode one section ----
// DP $26 = header address, DP $28 = first/last stream index, DP $2A/$2C = start X/Y,
// DP $32 = first point index (data bank $02). Leaves DP $32 = the next free point, Y = the
// last stream index.
ZevazeResult bank_00_D694_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x00D694);
  // LDY #$0000 (3) = 3
  ZV_CHARGE(3);
  op_ldy(ctx, 0x0000);
  do {
    // LDA ($26),Y (7) TYX (2) STA $10,X (5) INY (2) INY (2) CPY #$000C (3) BNE (2) = 23
    loop_head(ctx, 23);
    zv_dp_cycle(ctx);
    zv_dp_cycle(ctx);
    zv_index_cycle(ctx, dp16(ctx, kHeaderDp), ctx->y);
    op_lda(ctx, rd16(ctx, ea_dp_ind_y(ctx, kHeaderDp)));
    op_tyx(ctx);
    wr16_b0(ctx, (uint16_t)ea_dpx(ctx, kStreamsDp), ctx->a);
    op_iny(ctx);
    op_iny(ctx);
    op_cpy(ctx, 0x000C);
  } while (!ctx->flag_z && (zv_cycle(ctx), true));  // the taken BNE
  // LDA $28 (4) AND #$00FF (3) TAY (2) LDA $28 (4) XBA (3) AND #$00FF (3) STA $2E (4)
  // LDA $32 (4) ASL A (2) TAX (2) LDA $2A (4) STA $11FE,X (6) LDA $2C (4) STA $13FE,X (6) = 51
  ZV_CHARGE(51);
  for (int i = 0; i < 6; i++) zv_dp_cycle(ctx);
  op_lda(ctx, dp16(ctx, kStreamRangeDp));
  op_and(ctx, 0x00FF);
  op_tay(ctx);
  op_lda(ctx, dp16(ctx, kStreamRangeDp));
  op_xba(ctx);
  op_and(ctx, 0x00FF);
  dp16w(ctx, kLastStreamDp, ctx->a);
  op_lda(ctx, dp16(ctx, kNextPointDp));
  op_asl_a(ctx);
  op_tax(ctx);
  op_lda(ctx, dp16(ctx, kSectionXDp));
  wr16(ctx, ea_absx(ctx, kCourseStartX), ctx->a);
  op_lda(ctx, dp16(ctx, kSectionYDp));
  wr16(ctx, ea_absx(ctx, kCourseStartY), ctx->a);
  for (;;) {
    // SEP #$30 (3) LDX $32 (3) LDA ($14),Y (5) STA $1700,X (5) AND #$20 (2) BEQ (2) = 20
    loop_head(ctx, 20);
    zv_dp_cycle(ctx);
    zv_dp_cycle(ctx);
    op_sep(ctx, 0x30);
    op_ldx(ctx, dp8(ctx, kNextPointDp));
    zv_index_cycle(ctx, dp16(ctx, kStreamsDp + 4), ctx->y);
    op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kStreamsDp + 4)));
    wr8(ctx, ea_absx(ctx, kCoursePointFlags), (uint8_t)ctx->a);
    op_and(ctx, 0x20);
    if (!ctx->flag_z) {
      // LDA $10DA (4) BMI (2) = 6
      ZV_CHARGE(6);
      op_lda(ctx, abs8(ctx, kCourseForkFlag));
      if (!ctx->flag_n) {
        // DEC $10DA (6) STX $10D6 (4) = 10
        ZV_CHARGE(10);

        uint8_t v = (uint8_t)(abs8(ctx, kCourseForkFlag) - 1);
        abs8w(ctx, kCourseForkFlag, v);
        op_nz8(ctx, v);
        abs8w(ctx, kCourseForkPoint, (uint8_t)ctx->x);
      } else {
        zv_cycle(ctx);
      }
    } else {
      zv_cycle(ctx);
    }
    // LDA ($16),Y (5) STA $1800,X (5) LDA ($18),Y (5) STA $1900,X (5) LDA ($1A),Y (5)
    // STA $1A00,X (5) REP #$30 (3) TXA (2) ASL A (2) TAX (2) LDA ($10),Y (7) JSR $D70D (6) = 52
    loop_head(ctx, 52);
    for (int i = 0; i < 4; i++) zv_dp_cycle(ctx);
    zv_index_cycle(ctx, dp16(ctx, kStreamsDp + 6), ctx->y);
    op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kStreamsDp + 6)));
    wr8(ctx, ea_absx(ctx, kCoursePointAttr4), (uint8_t)ctx->a);
    zv_index_cycle(ctx, dp16(ctx, kStreamsDp + 8), ctx->y);
    op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kStreamsDp + 8)));
    wr8(ctx, ea_absx(ctx, kCoursePointAttr5), (uint8_t)ctx->a);
    zv_index_cycle(ctx, dp16(ctx, kStreamsDp + 10), ctx->y);
    op_lda(ctx, rd8(ctx, ea_dp_ind_y(ctx, kStreamsDp + 10)));
    wr8(ctx, ea_absx(ctx, kCoursePointAttr6), (uint8_t)ctx->a);
    op_rep(ctx, 0x30);
    op_txa(ctx);
    op_asl_a(ctx);
    op_tax(ctx);
    zv_index_cycle(ctx, dp16(ctx, kStreamsDp), ctx->y);
    op_lda(ctx, rd16(ctx, ea_dp_ind_y(ctx, kStreamsDp)));
    ZV_JSR_WATCH(0x00D6DB, 0x00D70D, bank_00_D70D);
    // ADC $11FE,X (6) STA $1200,X (6) LDA ($12),Y (7) JSR $D70D (6) = 25
    ZV_CHARGE(25);
    zv_dp_cycle(ctx);
    zv_index_cycle(ctx, kCourseStartX, ctx->x);
    op_adc(ctx, rd16(ctx, ea_absx(ctx, kCourseStartX)));
    wr16(ctx, ea_absx(ctx, kCoursePointX), ctx->a);
    zv_index_cycle(ctx, dp16(ctx, kStreamsDp + 2), ctx->y);
    op_lda(ctx, rd16(ctx, ea_dp_ind_y(ctx, kStreamsDp + 2)));
    ZV_JSR_WATCH(0x00D6E6, 0x00D70D, bank_00_D70D);
    // ADC $13FE,X (6) STA $1400,X (6) CPY $2E (4) BEQ (2) = 18
    ZV_CHARGE(18);
    zv_dp_cycle(ctx);
    zv_index_cycle(ctx, kCourseStartY, ctx->x);
    op_adc(ctx, rd16(ctx, ea_absx(ctx, kCourseStartY)));
    wr16(ctx, ea_absx(ctx, kCoursePointY), ctx->a);
    op_cpy(ctx, dp16(ctx, kLastStreamDp));
    if (ctx->flag_z) {
      zv_cycle(ctx);
      break;
    }
    // INC $32 (7) INY (2) BNE (2) = 11
    ZV_CHARGE(11);
    zv_dp_cycle(ctx);
    dp16w(ctx, kNextPointDp, (uint16_t)(dp16(ctx, kNextPointDp) + 1));
    op_iny(ctx);
    if (ctx->flag_z) break;
    zv_cycle(ctx);  // the taken BNE
  }
  // INC $32 (7) RTS (6) = 13
  loop_head(ctx, 13);
  zv_dp_cycle(ctx);
  {
    uint16_t v = (uint16_t)(dp16(ctx, kNextPointDp) + 1);
    dp16w(ctx, kNextPointDp, v);
    op_nz16(ctx, v);
  }
  ZV_RTS(0x00D70C);
}

// ---- $D70D: signed delta byte x 8 ----
// A (low byte) -> the byte sign-extended and shifted left 3 times; carry clear.
ZevazeResult bank_00_D70D_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x00D70D);
  // est. [$D70D] AND #$00FF (3) CMP #$0080 (3) BCC (2) = 8
  ZV_CHARGE(8);
  op_and(ctx, 0x00FF);
  op_cmp(ctx, 0x0080);
  OP_BRANCH(!ctx->flag_c, shift);
  // est. [$D715] ORA #$FF00 (3) = 3
  ZV_CHARGE(3);
  op_ora(ctx, 0xFF00);
shift:
  // est. [$D718] ASL A (2) ASL A (2) ASL A (2) CLC (2) RTS (6) = 14
  ZV_BLOCK_WATCH(14);
  for (int i = 0; i < 3; i++) op_asl_a(ctx);
  op_clc(ctx);
  ZV_RTS(0x00D71C);
}
