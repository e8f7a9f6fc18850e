// Contacts between computer-driven vehicles: once per race frame, every pair of slots 1-5
// whose first slot is one of slots 1-4 is tested on the drawing positions; a close overlap
// brakes one of the two, a side overlap turns both 4 steps apart. Bit 0 of $0B01 mirrors
// which slot is braked and which way the pair turns.
//
// Cycle charges: per-block estimates from the instruction sequences worked out from the
// steps (inner block heads check the watchdog only; inner call sites are estimated). Return
// sites follow those sequences, except the last: $9143 is the routine's last byte.
// In ROM address order: $9031, $9058, $9073.
#include "game/vehicles/vehicle_ops.h"

using namespace vehicles;

namespace {

enum { kSideDp = 0x10, kBrakedDp = 0x12 };

inline void lda_iy(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->y);
  op_lda(ctx, rdm(ctx, ea_absy(ctx, a)));
}
inline void sta_iy(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_absy(ctx, a), ctx->a); }
inline void cmp_iy(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->y);
  op_cmp(ctx, rdm(ctx, ea_absy(ctx, a)));
}
inline void sbc_iy(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->y);
  op_sbc(ctx, rdm(ctx, ea_absy(ctx, a)));
}

}  // namespace

// ---- $9031: contacts pass ----
ZevazeResult bank_00_9031_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009031);
  // est. PHP (3) SEP #$30 (3) LDX #$02 (2) = 8
  ZV_CHARGE(8);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_ldx(ctx, 0x02);
first_slot:
  // est. LDA $0B00,X (4) AND #$88 (2) CMP #$88 (2) BNE (2) = 10
  ZV_BLOCK_WATCH(10);
  lda_x(ctx, kSlotStatus);
  op_and(ctx, 0x88);
  op_cmp(ctx, 0x88);
  OP_BRANCH(!ctx->flag_z, next_first);
  // est. LDA $0BC1,X (4) CMP #$10 (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kHeightWhole);
  op_cmp(ctx, 0x10);
  OP_BRANCH(ctx->flag_c, next_first);
  // est. LDA $0C60,X (4) CMP #$40 (2) BCC (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kScreenY);
  op_cmp(ctx, 0x40);
  OP_BRANCH(!ctx->flag_c, next_first);
  // est. JSR $9058 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00904D, 0x009058, bank_00_9058);
next_first:
  // est. INX (2) INX (2) CPX #$0A (2) BNE (2) = 8
  ZV_BLOCK_WATCH(8);
  op_inx(ctx);
  op_inx(ctx);
  op_cpx(ctx, 0x0A);
  OP_BRANCH(!ctx->flag_z, first_slot);
  // est. PLP (4) RTS (6) = 10
  ZV_CHARGE(10);
  op_plp(ctx);
  ZV_RTS(0x009057);
}

// ---- $9058: pair loop (X = first slot; returns with Y = 10) ----
ZevazeResult bank_00_9058_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009058);
  // est. TXY (2) = 2
  ZV_CHARGE(2);
  op_txy(ctx);
next_second:
  // est. INY (2) INY (2) LDA $0B00,Y (4) AND #$88 (2) CMP #$88 (2) BNE (2) = 14
  ZV_BLOCK_WATCH(14);
  op_iny(ctx);
  op_iny(ctx);
  lda_iy(ctx, kSlotStatus);
  op_and(ctx, 0x88);
  op_cmp(ctx, 0x88);
  OP_BRANCH(!ctx->flag_z, loop_end);
  // est. LDA $0BC1,X (4) CMP #$10 (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda_x(ctx, kHeightWhole);
  op_cmp(ctx, 0x10);
  OP_BRANCH(ctx->flag_c, loop_end);
  // est. JSR $9073 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR_WATCH(0x00906B, 0x009073, bank_00_9073);
loop_end:
  // est. CPY #$0A (2) BNE (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cpy(ctx, 0x0A);
  OP_BRANCH(!ctx->flag_z, next_second);
  // est. RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x009072);
}

// ---- $9073: pair test (X = first slot, Y = second slot) ----
ZevazeResult bank_00_9073_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009073);
  // est. LDA $0C60,Y (4) CMP #$40 (2) BCS (2) = 8
  ZV_CHARGE(8);
  lda_iy(ctx, kScreenY);
  op_cmp(ctx, 0x40);
  OP_BRANCH(ctx->flag_c, rows);
  // est. RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00907A);
rows:
  // est. LDA $0C60,Y (4) SEC (2) SBC $0C60,X (4) BCC (2) = 12
  ZV_BLOCK_WATCH(12);
  lda_iy(ctx, kScreenY);
  op_sec(ctx);
  sbc_x(ctx, kScreenY);
  OP_BRANCH(!ctx->flag_c, row_below);
  // est. STY $12 (3) = 3
  ZV_CHARGE(3);
  zv_dp_cycle(ctx);
  dp8w(ctx, kBrakedDp, (uint8_t)ctx->y);
  // est. PHA (3) LDA $0B01 (4) LSR (2) PLA (4) BCC (2) = 15
  ZV_CHARGE(15);
  op_pha(ctx);
  lda_abs(ctx, kSlotStatusHigh);
  op_lsr_a(ctx);
  op_pla(ctx);
  if (ctx->flag_c) {
    // est. STX $12 (3) = 3
    ZV_CHARGE(3);
    zv_dp_cycle(ctx);
    dp8w(ctx, kBrakedDp, (uint8_t)ctx->x);
  } else {
    zv_cycle(ctx);
  }
  // est. BRA (3) = 3
  ZV_CHARGE(3);
  goto row_gap;
row_below:
  // est. LDA $0C60,X (4) SEC (2) SBC $0C60,Y (4) STX $12 (3) PHA (3) LDA $0B01 (4) LSR (2)
  // est. PLA (4) BCC (2) = 28
  ZV_BLOCK_WATCH(28);
  lda_x(ctx, kScreenY);
  op_sec(ctx);
  sbc_iy(ctx, kScreenY);
  zv_dp_cycle(ctx);
  dp8w(ctx, kBrakedDp, (uint8_t)ctx->x);
  op_pha(ctx);
  lda_abs(ctx, kSlotStatusHigh);
  op_lsr_a(ctx);
  op_pla(ctx);
  if (ctx->flag_c) {
    // est. STY $12 (3) = 3
    ZV_CHARGE(3);
    zv_dp_cycle(ctx);
    dp8w(ctx, kBrakedDp, (uint8_t)ctx->y);
  } else {
    zv_cycle(ctx);
  }
row_gap:
  // est. CMP #$11 (2) BCC (2) = 4
  ZV_BLOCK_WATCH(4);
  op_cmp(ctx, 0x11);
  OP_BRANCH(!ctx->flag_c, columns);
  // est. RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x0090A9);
columns:
  // est. REP #$20 (3) LDA $0B01 (5) AND #$0001 (3) STA $10 (4) LDA $0C50,Y (5) SEC (2)
  // SBC $0C50,X (5) BPL (2) = 29
  ZV_BLOCK_WATCH(29);
  op_rep(ctx, 0x20);
  lda_abs(ctx, kSlotStatusHigh);
  op_and(ctx, 0x0001);
  sta_dp(ctx, kSideDp);
  lda_iy(ctx, kScreenX);
  op_sec(ctx);
  sbc_x(ctx, kScreenX);
  OP_BRANCH(!ctx->flag_n, column_gap);
  // est. EOR #$FFFF (3) INC A (2) PHA (4) LDA $10 (4) EOR #$0001 (3) STA $10 (4) PLA (5) = 25
  ZV_CHARGE(25);
  op_eor(ctx, 0xFFFF);
  op_inc_a(ctx);
  op_pha(ctx);
  lda_dp(ctx, kSideDp);
  op_eor(ctx, 0x0001);
  sta_dp(ctx, kSideDp);
  op_pla(ctx);
column_gap:
  // est. CMP #$0008 (3) BCS (2) = 5
  ZV_BLOCK_WATCH(5);
  op_cmp(ctx, 0x0008);
  OP_BRANCH(ctx->flag_c, side);
  // Close contact: the braked slot loses $40.
  // est. PHX (3) LDX $12 (3) LDA $0B20,X (5) SEC (2) SBC #$0040 (3) BCS (2) = 18
  ZV_CHARGE(18);
  op_phx(ctx);
  zv_dp_cycle(ctx);
  op_ldx(ctx, dp8(ctx, kBrakedDp));
  lda_x(ctx, kSpeed);
  op_sec(ctx);
  op_sbc(ctx, 0x0040);
  if (!ctx->flag_c) {
    // est. LDA #$0000 (3) = 3
    ZV_CHARGE(3);
    op_lda(ctx, 0x0000);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $0B20,X (6) PLX (4) SEP #$20 (3) RTS (6) = 19
  ZV_CHARGE(19);
  sta_x(ctx, kSpeed);
  op_plx(ctx);
  op_sep(ctx, 0x20);
  ZV_RTS(0x0090E4);
side:
  // est. CMP #$0018 (3) BCC (2) = 5
  ZV_BLOCK_WATCH(5);
  op_cmp(ctx, 0x0018);
  OP_BRANCH(!ctx->flag_c, turn_apart);
  // est. SEP #$20 (3) RTS (6) = 9
  ZV_CHARGE(9);
  op_sep(ctx, 0x20);
  ZV_RTS(0x0090EC);
turn_apart:
  // est. SEP #$20 (3) LDA $10 (3) BNE (2) = 8
  ZV_BLOCK_WATCH(8);
  op_sep(ctx, 0x20);
  lda_dp(ctx, kSideDp);
  OP_BRANCH(!ctx->flag_z, turn_flipped);
  // est. LDA $0BE1,X (4) SEC (2) SBC #$04 (2) BCS (2) = 10
  ZV_CHARGE(10);
  lda_x(ctx, kDirectionHigh);
  op_sec(ctx);
  op_sbc(ctx, 0x04);
  if (!ctx->flag_c) {
    // est. ADC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_adc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $0BE1,X (5) LDA $0BE1,Y (4) CLC (2) ADC #$04 (2) CMP #$C0 (2) BCC (2) = 17
  ZV_CHARGE(17);
  sta_x(ctx, kDirectionHigh);
  lda_iy(ctx, kDirectionHigh);
  op_clc(ctx);
  op_adc(ctx, 0x04);
  op_cmp(ctx, 0xC0);
  if (ctx->flag_c) {
    // est. SBC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_sbc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $0BE1,Y (5) RTS (6) = 11
  ZV_CHARGE(11);
  sta_iy(ctx, kDirectionHigh);
  ZV_RTS(0x00910F);
turn_flipped:
  // est. LDA $0BE1,Y (4) SEC (2) SBC #$04 (2) BCS (2) = 10
  ZV_BLOCK_WATCH(10);
  lda_iy(ctx, kDirectionHigh);
  op_sec(ctx);
  op_sbc(ctx, 0x04);
  if (!ctx->flag_c) {
    // est. ADC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_adc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $0BE1,Y (5) LDA $0BE1,X (4) CLC (2) ADC #$04 (2) CMP #$C0 (2) BCC (2) = 17
  ZV_CHARGE(17);
  sta_iy(ctx, kDirectionHigh);
  lda_x(ctx, kDirectionHigh);
  op_clc(ctx);
  op_adc(ctx, 0x04);
  op_cmp(ctx, 0xC0);
  if (ctx->flag_c) {
    // est. SBC #$C0 (2) = 2
    ZV_CHARGE(2);
    op_sbc(ctx, 0xC0);
  } else {
    zv_cycle(ctx);
  }
  // est. STA $0BE1,X (5) RTS (6) = 11
  ZV_CHARGE(11);
  sta_x(ctx, kDirectionHigh);
  ZV_RTS(0x009143);
}
