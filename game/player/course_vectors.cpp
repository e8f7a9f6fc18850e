// Direction of the vector between two course-plane points: the class of the vector
// ($00:E7A8: one of eight octants, or an exact axis or diagonal direction) with the point
// test in the carry, and the direction byte of the class ($00:E85E: 24 sectors of the turn
// plus the eight exact directions, from ROM tables).
//
// The vector runs from B (DP $28, DP $2A) to A (DP $24, DP $26); differences are plain 16-bit
// differences of the stored coordinates. DP $10-$1C hold the results; coinciding points leave
// DP $10-$14 and DP $1A as they were.
//
// Cycle charges: worked out from the step addresses; blocks the addresses do not settle carry
// an estimate of the described instructions (marked "est."). In $E85E the sequences fill the
// spans between the step addresses and the tables at $E8B1, $E8B5 and $E8B9 exactly: the
// exact classes share the store and return at $E8AE.
#include "game/player/player_ops.h"

using namespace player;

namespace {

enum {
  kAbsDxDp = 0x10, kAbsDyDp = 0x12, kDiffDp = 0x14, kClassDp = 0x16, kExactDp = 0x17,
  kSubSectorDp = 0x18, kSmallerDp = 0x1A, kDirectionDp = 0x1C, kAxDp = 0x24, kAyDp = 0x26,
  kBxDp = 0x28, kByDp = 0x2A, kTestSetDp = 0x2C,
};
// ROM tables of bank $00 (read through the data bank).
enum {
  kExactMasks = 0xE846, kOctantMasks = 0xE84E, kSetMasks = 0xE856, kAxisDirections = 0xE8B1,
  kDiagonalDirections = 0xE8B5, kSectorDirections = 0xE8B9,
};

}  // namespace

// ---- $E7A8: class of the vector from B to A, and the point test ----
// DP $16/$17 := the class; DP $12 := |dy|, DP $10 := |dx|, DP $14 := larger - smaller and DP
// $1A := smaller as far as they are defined. Carry := the class lies in the set DP $2C picks;
// coinciding points give carry set and class 0. Returns with 8-bit registers.
// Entry widths M0X* (the index registers as each caller has them).
static ZevazeResult vector_class(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00E7A8, 0));
  // [$E7A8] SEP #$10 (3) STZ $16 (4) = 7
  ZV_CHARGE(7);
  op_sep(ctx, 0x10);
  stz_dp(ctx, kClassDp);
  // [$E7AC] LDA $26 (4) SEC (2) SBC $2A (4) BNE (2) = 12
  ZV_CHARGE(12);
  lda_dp(ctx, kAyDp);
  op_sec(ctx);
  sbc_dp(ctx, kByDp);
  OP_BRANCH(!ctx->flag_z, dy_nonzero);
  // [$E7B3] LDA $24 (4) SEC (2) SBC $28 (4) BEQ (2) = 12
  ZV_BLOCK(0x00E7B3, 12);
  lda_dp(ctx, kAxDp);
  op_sec(ctx);
  sbc_dp(ctx, kBxDp);
  OP_BRANCH(ctx->flag_z, coincide);
  // [$E7BA] BCC (2) = 2
  ZV_BLOCK(0x00E7BA, 2);
  OP_BRANCH(!ctx->flag_c, dx_axis_negative);
  // [$E7BC] LDA #$8500 (3) STA $16 (4) BRA (3) = 10
  ZV_BLOCK(0x00E7BC, 10);
  op_lda(ctx, 0x8500);
  sta_dp(ctx, kClassDp);
  goto test;
dx_axis_negative:
  // [$E7C1] LDA #$8701 (3) STA $16 (4) BRA (3) = 10
  ZV_BLOCK(0x00E7C1, 10);
  op_lda(ctx, 0x8701);
  sta_dp(ctx, kClassDp);
  goto test;
coincide:
  // [$E7C8] SEP #$20 (3) SEC (2) RTS (6) = 11
  ZV_BLOCK(0x00E7C8, 11);
  op_sep(ctx, 0x20);
  op_sec(ctx);
  ZV_RTS(0x00E7CB);
dy_nonzero:
  // [$E7CC] BCS (2) = 2
  ZV_BLOCK(0x00E7CC, 2);
  OP_BRANCH(ctx->flag_c, dy_store);
  // [$E7CE] EOR #$FFFF (3) INC A (2) PHA (4) LDA #$0002 (3) TSB $16 (7) PLA (5) = 24 est.
  ZV_BLOCK_WATCH(24);
  op_eor(ctx, 0xFFFF);
  op_inc_a(ctx);
  op_pha(ctx);
  op_lda(ctx, 0x0002);
  tsb_dp(ctx, kClassDp);
  op_pla(ctx);
dy_store:
  // STA $12 (4) = 4
  ZV_BLOCK_WATCH(4);
  sta_dp(ctx, kAbsDyDp);
  // est. [$E7D9] LDA $24 (4) SEC (2) SBC $28 (4) BNE (2) = 12
  ZV_BLOCK(0x00E7D9, 12);
  lda_dp(ctx, kAxDp);
  op_sec(ctx);
  sbc_dp(ctx, kBxDp);
  OP_BRANCH(!ctx->flag_z, dx_nonzero);
  // est. [$E7E2] SEP #$20 (3) LDA $16 (3) ORA #$84 (2) STA $17 (3) BRA (3) = 14
  ZV_BLOCK(0x00E7E2, 14);
  op_sep(ctx, 0x20);
  lda_dp(ctx, kClassDp);
  op_ora(ctx, 0x84);
  sta_dp(ctx, kExactDp);
  goto test;
dx_nonzero:
  // [$E7EC] BCS (2) = 2
  ZV_BLOCK(0x00E7EC, 2);
  OP_BRANCH(ctx->flag_c, dx_store);
  // [$E7EE] EOR #$FFFF (3) INC A (2) PHA (4) LDA #$0001 (3) TSB $16 (7) PLA (5) = 24 est.
  ZV_BLOCK_WATCH(24);
  op_eor(ctx, 0xFFFF);
  op_inc_a(ctx);
  op_pha(ctx);
  op_lda(ctx, 0x0001);
  tsb_dp(ctx, kClassDp);
  op_pla(ctx);
dx_store:
  // [$E7F9] STA $10 (4) SEC (2) SBC $12 (4) BNE (2) = 12
  ZV_BLOCK(0x00E7F9, 12);
  sta_dp(ctx, kAbsDxDp);
  op_sec(ctx);
  sbc_dp(ctx, kAbsDyDp);
  OP_BRANCH(!ctx->flag_z, general);
  // [$E800] SEP #$20 (3) LDA $16 (3) ORA #$80 (2) STA $17 (3) BRA (3) = 14
  ZV_BLOCK(0x00E800, 14);
  op_sep(ctx, 0x20);
  lda_dp(ctx, kClassDp);
  op_ora(ctx, 0x80);
  sta_dp(ctx, kExactDp);
  goto test;
general:
  // [$E80A] BCC (2) = 2
  ZV_BLOCK(0x00E80A, 2);
  OP_BRANCH(!ctx->flag_c, dy_larger);
  // [$E80C] STA $14 (4) LDA $12 (4) STA $1A (4) LDA #$0004 (3) TSB $16 (7) BRA (3) = 25
  ZV_BLOCK(0x00E80C, 25);
  sta_dp(ctx, kDiffDp);
  lda_dp(ctx, kAbsDyDp);
  sta_dp(ctx, kSmallerDp);
  op_lda(ctx, 0x0004);
  tsb_dp(ctx, kClassDp);
  goto test;
dy_larger:
  // [$E819] EOR #$FFFF (3) INC A (2) STA $14 (4) LDA $10 (4) STA $1A (4) = 17
  ZV_BLOCK(0x00E819, 17);
  op_eor(ctx, 0xFFFF);
  op_inc_a(ctx);
  sta_dp(ctx, kDiffDp);
  lda_dp(ctx, kAbsDxDp);
  sta_dp(ctx, kSmallerDp);
test:
  // [$E823] SEP #$30 (3) LDA $17 (3) BNE (2) = 8
  ZV_BLOCK(0x00E823, 8);
  op_sep(ctx, 0x30);
  lda_dp(ctx, kExactDp);
  OP_BRANCH(!ctx->flag_z, exact);
  // [$E829] LDY $16 (3) LDA $E84E,Y (4) LDY $2C (3) AND $E856,Y (4) BNE (2) = 16
  ZV_BLOCK(0x00E829, 16);
  ldy_dp(ctx, kClassDp);
  lda_y(ctx, kOctantMasks);
  ldy_dp(ctx, kTestSetDp);
  and_y(ctx, kSetMasks);
  OP_BRANCH(!ctx->flag_z, hit);
miss:
  // [$E835] CLC (2) RTS (6) = 8
  ZV_BLOCK(0x00E835, 8);
  op_clc(ctx);
  ZV_RTS(0x00E836);
exact:
  // [$E837] AND #$7F (2) TAY (2) LDA $E846,Y (4) LDY $2C (3) AND $E84E,Y (4) BEQ (2) = 17
  ZV_BLOCK(0x00E837, 17);
  op_and(ctx, 0x7F);
  op_tay(ctx);
  lda_y(ctx, kExactMasks);
  ldy_dp(ctx, kTestSetDp);
  and_y(ctx, kOctantMasks);
  OP_BRANCH(ctx->flag_z, miss);
hit:
  // [$E844] SEC (2) RTS (6) = 8
  ZV_BLOCK(0x00E844, 8);
  op_sec(ctx);
  ZV_RTS(0x00E845);
}

ZevazeResult bank_00_E7A8_M0X0(CpuContext *ctx) { return vector_class(ctx, __func__); }
ZevazeResult bank_00_E7A8_M0X1(CpuContext *ctx) { return vector_class(ctx, __func__); }

// ---- $E85E: direction byte of the class ----
// Exact classes index the axis or diagonal table by their low two bits; an octant is split
// into three sectors by the ratio of the larger to the smaller difference (below 2, below 4,
// 4 and more). DP $1C and A := the direction byte.
ZevazeResult bank_00_E85E_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00E85E);
  // [$E85E] LDA $17 (3) BEQ (2) = 5
  ZV_CHARGE(5);
  lda_dp(ctx, kExactDp);
  OP_BRANCH(ctx->flag_z, general);
  // BIT #$04 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_bit_imm(ctx, 0x04);
  OP_BRANCH(!ctx->flag_z, axis);
  // [$E866] AND #$03 (2) TAY (2) LDA $E8B5,Y (4) BRA $E8AE (3) = 11
  ZV_BLOCK(0x00E866, 11);
  op_and(ctx, 0x03);
  op_tay(ctx);
  lda_y(ctx, kDiagonalDirections);
  goto store;
general:
  // [$E86E] REP #$20 (3) STZ $18 (4) LDA $14 (4) SEC (2) SBC $1A (4) BCS (2) = 19
  ZV_BLOCK(0x00E86E, 19);
  op_rep(ctx, 0x20);
  stz_dp(ctx, kSubSectorDp);
  lda_dp(ctx, kDiffDp);
  op_sec(ctx);
  sbc_dp(ctx, kSmallerDp);
  OP_BRANCH(ctx->flag_c, third);
  // [$E879] LDA #$0002 (3) STA $18 (4) BRA (3) = 10
  ZV_BLOCK(0x00E879, 10);
  op_lda(ctx, 0x0002);
  sta_dp(ctx, kSubSectorDp);
  goto sector;
third:
  // [$E880] SEC (2) SBC $1A (4) BCS (2) = 8
  ZV_BLOCK(0x00E880, 8);
  op_sec(ctx);
  sbc_dp(ctx, kSmallerDp);
  OP_BRANCH(ctx->flag_c, fourth);
  // [$E885] LDA #$0001 (3) STA $18 (4) BRA (3) = 10
  ZV_BLOCK(0x00E885, 10);
  op_lda(ctx, 0x0001);
  sta_dp(ctx, kSubSectorDp);
  goto sector;
fourth:
  // [$E88C] SEC (2) SBC $1A (4) BCS (2) = 8
  ZV_BLOCK(0x00E88C, 8);
  op_sec(ctx);
  sbc_dp(ctx, kSmallerDp);
  OP_BRANCH(ctx->flag_c, sector);
  // [$E891] LDA #$0001 (3) STA $18 (4) = 7
  ZV_BLOCK(0x00E891, 7);
  op_lda(ctx, 0x0001);
  sta_dp(ctx, kSubSectorDp);
sector:
  // The octant is at most 7, so neither the shift nor the additions carry.
  // [$E896] SEP #$30 (3) LDA $16 (3) ASL A (2) ADC $16 (3) ADC $18 (3) STA $16 (3) TAY (2)
  // LDA $E8B9,Y (4) STA $1C (3) RTS (6) = 32
  ZV_BLOCK(0x00E896, 32);
  op_sep(ctx, 0x30);
  lda_dp(ctx, kClassDp);
  op_asl_a(ctx);
  adc_dp(ctx, kClassDp);
  adc_dp(ctx, kSubSectorDp);
  sta_dp(ctx, kClassDp);
  op_tay(ctx);
  lda_y(ctx, kSectorDirections);
  sta_dp(ctx, kDirectionDp);
  ZV_RTS(0x00E8A7);
axis:
  // [$E8A8] AND #$03 (2) TAY (2) LDA $E8B1,Y (4) = 8
  ZV_BLOCK(0x00E8A8, 8);
  op_and(ctx, 0x03);
  op_tay(ctx);
  lda_y(ctx, kAxisDirections);
store:
  // [$E8AE] STA $1C (3) RTS (6) = 9
  ZV_BLOCK_WATCH(9);
  sta_dp(ctx, kDirectionDp);
  ZV_RTS(0x00E8B0);
}
