// Perspective HDMA set-up and the view values of each race frame: the four Mode 7 matrix
// channels 4-7 and their double-buffered perspective_tables, the refill of the copy V-blank
// is not using, the Mode 7 scroll and rotation centre from the ground-view origin, and the
// panorama scroll of BG1/BG2 from the view angle (which also flips view_hdma_select).
//
// Cycle charges: $A2E6 and $97E3 are base-cycle sums of instruction sequences that fill their
// ROM spans exactly; $A27B and $A60C are per-block estimates of sequences whose inner
// addresses are not known, so their loop heads and branch targets check the watchdog only.
// In ROM address order: $97E3, $A27B, $A2E6, $A60C.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

enum {
  kPerspectiveTables = 0x0A80,  // table A copies $0A80/$0A90, table B copies $0AA0/$0AB0
  kPerspectiveSelectDp = 0x82, kPerspectiveStepDp = 0x83,
  kIndirectBank4Dp = 0x84, kIndirectBank5Dp = 0x85, kIndirectBank6Dp = 0x86, kIndirectBank7Dp = 0x87,
  kTableATemplate = 0xA2C2, kTableBTemplate = 0xA2C9, kChannel4Params = 0xA2D2,
  kRefillTemplate = 0xA301, kBg1RowScroll = 0xA69F, kBg2RowScroll = 0xA6A0,
  kGroundOriginXDp = 0xA2, kGroundOriginYDp = 0xA6,
  kAngleOffsetDp = 0xB4, kPositionOffsetDp = 0xB6, kViewAngleDp = 0x10,
  kPlayerHeading = 0x0BD0, kPlayerX = 0x0B70,
};

// LDA abs,X (8-bit index) with its page-crossing extra.
inline void lda_absx(CpuContext *ctx, uint16_t base) {
  zv_index_cycle(ctx, base, ctx->x);
  op_lda(ctx, rdm(ctx, ea_absx(ctx, base)));
}
// LDA dp with the direct-page extra.
inline void lda_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  op_lda(ctx, dpm(ctx, off));
}
inline void sta_dp(CpuContext *ctx, uint8_t off) {
  zv_dp_cycle(ctx);
  dpmw(ctx, off, ctx->a);
}

}  // namespace

// ---- $97E3: Mode 7 scroll and rotation centre ----
// h = (origin X + $180) mod 1024 and v = (origin Y + $150) mod 1024 into the ground entry of
// the view_hdma_tables copy in use; the centre (h + $80, v + $B0), not reduced.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult mode7_centre(CpuContext *ctx) {
  // PHP (3) REP #$20 (3) LDY $74 (3) LDA $A2 (4) CLC (2) ADC #$0180 (3) AND #$03FF (3)
  // STA $0EA6,Y (6) CLC (2) ADC #$0080 (3) STA $7D (4) LDA $A6 (4) CLC (2) ADC #$0150 (3)
  // AND #$03FF (3) STA $0EA8,Y (6) CLC (2) ADC #$00B0 (3) STA $7F (4) PLP (4) RTS (6) = 73
  ZV_CHARGE(73);
  op_php(ctx);
  op_rep(ctx, 0x20);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dpx(ctx, kViewOffsetDp));
  lda_dp(ctx, kGroundOriginXDp);
  op_clc(ctx);
  op_adc(ctx, 0x0180);
  op_and(ctx, 0x03FF);
  wrm(ctx, ea_absy(ctx, kViewHdmaTables + 6), ctx->a);
  op_clc(ctx);
  op_adc(ctx, 0x0080);
  sta_dp(ctx, kMode7CentreDp);
  lda_dp(ctx, kGroundOriginYDp);
  op_clc(ctx);
  op_adc(ctx, 0x0150);
  op_and(ctx, 0x03FF);
  wrm(ctx, ea_absy(ctx, kViewHdmaTables + 8), ctx->a);
  op_clc(ctx);
  op_adc(ctx, 0x00B0);
  sta_dp(ctx, kMode7CentreDp + 2);
  op_plp(ctx);
  return kZvGoOn;
}

ZevazeResult bank_00_97E3_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x0097E3);
  ZV_TRY(mode7_centre(ctx));
  ZV_RTS(0x00980D);
}

// The same body entered with an 8-bit accumulator (P restored on the way out).
ZevazeResult bank_00_97E3_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x0097E3);
  ZV_TRY(mode7_centre(ctx));
  ZV_RTS(0x00980D);
}

// ---- $A27B: perspective channels 4-7 ----
// Both copies of both perspective tables from their ROM templates, the four channels'
// parameter blocks, the step value and the channels' indirect banks.
ZevazeResult bank_00_A27B_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A27B);
  // est. PHP (3) SEP #$30 (3) LDX #$09 (2) = 8
  ZV_CHARGE(8);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_ldx(ctx, 0x09);
  for (;;) {
    // LDA $A2C2,X (4) STA $0A80,X (5) STA $0A90,X (5) LDA $A2C9,X (4) STA $0AA0,X (5)
    // STA $0AB0,X (5) DEX (2) BPL (2) = 32
    ZV_BLOCK_WATCH(32);
    lda_absx(ctx, kTableATemplate);
    wr8(ctx, ea_absx(ctx, kPerspectiveTables), (uint8_t)ctx->a);
    wr8(ctx, ea_absx(ctx, kPerspectiveTables + 0x10), (uint8_t)ctx->a);
    lda_absx(ctx, kTableBTemplate);
    wr8(ctx, ea_absx(ctx, kPerspectiveTables + 0x20), (uint8_t)ctx->a);
    wr8(ctx, ea_absx(ctx, kPerspectiveTables + 0x30), (uint8_t)ctx->a);
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // LDX #$04 (2) = 2
  ZV_CHARGE(2);
  op_ldx(ctx, 0x04);
  for (;;) {
    // LDA $A2D2,X (4) STA $4340,X (5) LDA $A2D7,X (4) STA $4350,X (5) LDA $A2DC,X (4)
    // STA $4360,X (5) LDA $A2E1,X (4) STA $4370,X (5) DEX (2) BPL (2) = 40
    ZV_BLOCK_WATCH(40);
    for (int ch = 0; ch < 4; ch++) {
      lda_absx(ctx, (uint16_t)(kChannel4Params + 5 * ch));
      wr8(ctx, ea_absx(ctx, (uint16_t)(0x4340 + 0x10 * ch)), (uint8_t)ctx->a);
    }
    op_dex(ctx);
    if (ctx->flag_n) break;
    zv_cycle(ctx);
  }
  // STZ $83 (3) STZ $84 (3) STZ $87 (3) LDA #$0E (2) STA $86 (3) LDA #$7E (2) STA $85 (3)
  // PLP (4) RTS (6) = 29
  ZV_CHARGE(29);
  zv_dp_cycle(ctx);
  dp8w(ctx, kPerspectiveStepDp, 0);
  zv_dp_cycle(ctx);
  dp8w(ctx, kIndirectBank4Dp, 0);
  zv_dp_cycle(ctx);
  dp8w(ctx, kIndirectBank7Dp, 0);
  op_lda(ctx, 0x0E);
  sta_dp(ctx, kIndirectBank6Dp);
  op_lda(ctx, 0x7E);
  sta_dp(ctx, kIndirectBank5Dp);
  op_plp(ctx);
  ZV_RTS(0x00A2C1);
}

// ---- $A2E6: refill of the spare perspective copy ----
// Ten template bytes into both tables of the copy DP $82 does not select.
ZevazeResult bank_00_A2E6_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A2E6);
  // [$A2E6] PHP (3) SEP #$30 (3) LDA $82 (3) EOR #$10 (2) TAY (2) LDX #$00 (2) = 15
  ZV_CHARGE(15);
  op_php(ctx);
  op_sep(ctx, 0x30);
  lda_dp(ctx, kPerspectiveSelectDp);
  op_eor(ctx, 0x10);
  op_tay(ctx);
  op_ldx(ctx, 0x00);
  for (;;) {
    // [$A2F0] LDA $A301,X (4) STA $0A80,Y (5) STA $0AA0,Y (5) INY (2) INX (2) CPX #$0A (2)
    //         BNE (2) = 22
    ZV_BLOCK_WATCH(22);
    lda_absx(ctx, kRefillTemplate);
    wr8(ctx, ea_absy(ctx, kPerspectiveTables), (uint8_t)ctx->a);
    wr8(ctx, ea_absy(ctx, kPerspectiveTables + 0x20), (uint8_t)ctx->a);
    op_iny(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x0A);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // [$A2FF] PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x00A300);
}

// ---- $A60C: panorama scroll from the view angle ----
// The angle (heading, heading plus the angle offset, or 1.5 x X less the position offset) in
// DP $10; BG1 from seven eighths of a third of it (through the divider), BG2 from a / 64;
// flips view_hdma_select and writes the BG1 values into the newly selected copy.
ZevazeResult bank_00_A60C_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00A60C);
  // est. PHP (3) LDA $C3 (3) LSR A (2) BCS (2) = 10
  ZV_CHARGE(10);
  op_php(ctx);
  lda_dp(ctx, kRaceStatusDp);
  op_lsr_a(ctx);
  OP_BRANCH(ctx->flag_c, offset_angle);
  // REP #$20 (3) LDA $0BD0 (5) BRA (3) = 11
  ZV_CHARGE(11);
  op_rep(ctx, 0x20);
  op_lda(ctx, abs16(ctx, kPlayerHeading));
  goto have_angle;
offset_angle:
  // AND #$04 (2) BEQ (2) = 4
  ZV_BLOCK_WATCH(4);
  op_and(ctx, 0x04);
  OP_BRANCH(ctx->flag_z, position_angle);
  // REP #$20 (3) LDA $B4 (4) CLC (2) ADC $0BD0 (5) CMP #$C000 (3) BCC (2) = 19
  ZV_CHARGE(19);
  op_rep(ctx, 0x20);
  lda_dp(ctx, kAngleOffsetDp);
  op_clc(ctx);
  op_adc(ctx, abs16(ctx, kPlayerHeading));
  op_cmp(ctx, 0xC000);
  OP_BRANCH(!ctx->flag_c, have_angle);
  // SBC #$C000 (3) BRA (3) = 6
  ZV_CHARGE(6);
  op_sbc(ctx, 0xC000);
  goto have_angle;
position_angle:
  // REP #$20 (3) LDA $0B70 (5) LSR A (2) CLC (2) ADC $0B70 (5) SEC (2) SBC $B6 (4) BCS (2) = 25
  ZV_BLOCK_WATCH(25);
  op_rep(ctx, 0x20);
  op_lda(ctx, abs16(ctx, kPlayerX));
  op_lsr_a(ctx);
  op_clc(ctx);
  op_adc(ctx, abs16(ctx, kPlayerX));
  op_sec(ctx);
  zv_dp_cycle(ctx);
  op_sbc(ctx, dp16(ctx, kPositionOffsetDp));
  OP_BRANCH(ctx->flag_c, have_angle);
  // ADC #$C000 (3) = 3 (the borrow leaves the carry clear)
  ZV_CHARGE(3);
  op_adc(ctx, 0xC000);
have_angle:
  // STA $10 (4) STA $4204 (5) SEP #$20 (3) LDA #$03 (2) STA $4206 (4) LDA $74 (3)
  // EOR #$10 (2) STA $74 (3) TAY (2) REP #$20 (3) LDA $4214 (5) LSR A (2) LSR A (2)
  // LSR A (2) EOR #$FFFF (3) SEC (2) ADC $4214 (5) LSR A x4 (8) PHA (4) AND #$00FF (3)
  // STA $75 (4) STA $0EA1,Y (6) PLA (5) XBA (3) AND #$0003 (3) TAX (2) LDA $A69F,X (5)
  // AND #$00FF (3) STA $77 (4) STA $0EA3,Y (6) LDA $10 (4) LSR A x6 (12) AND #$00FF (3)
  // STA $79 (4) LDA $10 (4) ASL A (2) ROL A (2) ROL A (2) AND #$0003 (3) TAX (2)
  // SEP #$20 (3) LDA $A6A0,X (4) STA $7B (3) STZ $7C (3) PLP (4) RTS (6) = 169
  ZV_BLOCK_WATCH(169);
  sta_dp(ctx, kViewAngleDp);
  abs16w(ctx, 0x4204, ctx->a);
  op_sep(ctx, 0x20);
  op_lda(ctx, 0x03);
  abs8w(ctx, 0x4206, 0x03);
  // The quotient is read six instructions later, with no wait: the divider has it by then.
  lda_dp(ctx, kViewOffsetDp);
  op_eor(ctx, 0x10);
  sta_dp(ctx, kViewOffsetDp);
  op_tay(ctx);
  op_rep(ctx, 0x20);
  op_lda(ctx, abs16(ctx, 0x4214));
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_lsr_a(ctx);
  op_eor(ctx, 0xFFFF);
  op_sec(ctx);
  op_adc(ctx, abs16(ctx, 0x4214));
  for (int i = 0; i < 4; i++) op_lsr_a(ctx);
  op_pha(ctx);
  op_and(ctx, 0x00FF);
  sta_dp(ctx, kBg1ScrollDp);
  wr16(ctx, ea_absy(ctx, kViewHdmaTables + 1), ctx->a);
  op_pla(ctx);
  op_xba(ctx);
  op_and(ctx, 0x0003);
  op_tax(ctx);
  op_lda(ctx, rd16(ctx, ea_absx(ctx, kBg1RowScroll)));
  op_and(ctx, 0x00FF);
  sta_dp(ctx, kBg1ScrollDp + 2);
  wr16(ctx, ea_absy(ctx, kViewHdmaTables + 3), ctx->a);
  lda_dp(ctx, kViewAngleDp);
  for (int i = 0; i < 6; i++) op_lsr_a(ctx);
  op_and(ctx, 0x00FF);
  sta_dp(ctx, kBg2ScrollDp);
  lda_dp(ctx, kViewAngleDp);
  op_asl_a(ctx);
  op_rol_a(ctx);
  op_rol_a(ctx);
  op_and(ctx, 0x0003);
  op_tax(ctx);
  op_sep(ctx, 0x20);
  lda_absx(ctx, kBg2RowScroll);
  sta_dp(ctx, kBg2ScrollDp + 2);
  zv_dp_cycle(ctx);
  dp8w(ctx, kBg2ScrollDp + 3, 0);
  op_plp(ctx);
  ZV_RTS(0x00A69E);
}
