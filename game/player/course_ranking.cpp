// Race order of the five vehicles in the slots: the ranking at a completed player lap
// ($00:E8D1) and the ranking ($00:E8E4), an insertion sort of race_order_list by lap count and
// course point, which also marks each computer-driven slot as ahead of or behind the player
// and keeps the player's place.
//
// Keys compare by the sign of their 16-bit difference, so the order holds across the key's
// wrap; equal keys keep their order.
//
// Cycle charges: worked out from the step addresses; blocks the addresses do not settle carry
// an estimate of the described instructions (marked "est.").
#include "game/player/player_ops.h"

using namespace player;

namespace {

enum { kStatusHigh = kSlotStatusHigh, kSpeedHigh = 0x0B21, kPlaceChanges = kPlaceChangeCount, kKeys = kStartOrderProgress };
enum { kEntryDp = 0x30 };

// The ranking key of slot Y into $1160,X/$1161,X: course point low, lap count high ($0D40
// for the player, $0F80,Y for the others). The callers charge the part both ways share
// (kStoreKeyCycles); each way charges its own load and store.
// Entry widths M1X1.
void store_key(CpuContext *ctx) {
  lda_y(ctx, kSlotCoursePointIndex);
  sta_x(ctx, kKeys);
  op_cpy(ctx, 0x00);
  if (ctx->flag_z) {
    // est. LDA $0D40 (4) STA $1161,X (5) = 9
    ZV_CHARGE(9);
    lda(ctx, kSlotLap);
    sta_x(ctx, kKeys + 1);
  } else {
    zv_cycle(ctx);
    // est. LDA $0F80,Y (4) STA $1161,X (5) = 9
    ZV_CHARGE(9);
    lda_y(ctx, kSlotRankLap);
    sta_x(ctx, kKeys + 1);
  }
}
// est. LDA $0D00,Y (4) STA $1160,X (5) CPY #$00 (2) BNE (2) = 13
enum { kStoreKeyCycles = 13 };


}  // namespace

// ---- $E8D1: ranking with the player's course point taken as 0 ----
ZevazeResult bank_00_E8D1_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00E8D1);
  // [$E8D1] PHP (3) SEP #$30 (3) LDA $0D00 (4) PHA (3) STZ $0D00 (4) JSR $E8E4 (6) = 23
  ZV_CHARGE(23);
  op_php(ctx);
  op_sep(ctx, 0x30);
  lda(ctx, kSlotCoursePointIndex);
  op_pha(ctx);
  stz(ctx, kSlotCoursePointIndex);
  ZV_JSR(0x00E8DB, 0x00E8E4, bank_00_E8E4);
  // [$E8DE] PLA (4) STA $0D00 (4) PLP (4) RTS (6) = 18
  ZV_CHARGE(18);
  op_pla(ctx);
  sta(ctx, kSlotCoursePointIndex);
  op_plp(ctx);
  ZV_RTS(0x00E8E3);
}

// ---- $E8E4: ranking of the five slots ----
// Sorts race_order_list (leader first) with its keys, clears $0B01 bit 0 of the slots ahead of
// the player and sets it for those behind, stores the player's list offset and place, and
// updates the player's place in the field unless in the air at speed.
ZevazeResult bank_00_E8E4_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00E8E4);
  // est. [$E8E4] SEP #$30 (3) LDX #$00 (2) LDY $1150 (4) = 9 + 13 (the key's shared part)
  ZV_CHARGE(9 + kStoreKeyCycles);
  op_sep(ctx, 0x30);
  op_ldx(ctx, 0x00);
  ldy(ctx, kRaceOrderList);
  store_key(ctx);
  // [$E8FC] LDA #$02 (2) STA $30 (3) = 5
  ZV_BLOCK(0x00E8FC, 5);
  op_lda(ctx, 0x02);
  sta_dp(ctx, kEntryDp);
insert:
  // est. [$E900] SEP #$30 (3) LDX $30 (3) LDY $1150,X (4) = 10 + 13 (the key's shared part)
  ZV_BLOCK_WATCH(10 + kStoreKeyCycles);
  op_sep(ctx, 0x30);
  ldx_dp(ctx, kEntryDp);
  ldy_x(ctx, kRaceOrderList);
  store_key(ctx);
compare:
  // est. [$E919] REP #$20 (3) LDA $1160,X (5) SEC (2) SBC $115E,X (5) BEQ (2) = 17
  ZV_BLOCK(0x00E919, 17);
  op_rep(ctx, 0x20);
  lda_x(ctx, kKeys);
  op_sec(ctx);
  sbc_x(ctx, (uint16_t)(kKeys - 2));
  OP_BRANCH(ctx->flag_z, next);
  // est. BMI (2) = 2
  ZV_CHARGE(2);
  OP_BRANCH(ctx->flag_n, next);
  // Swap the keys and the list words, then the next pair:
  // est. [$E932] 2 x (LDA $1160,X (5) PHA (4) LDA $115E,X (5) STA $1160,X (6) PLA (5)
  // STA $115E,X (6)) DEX (2) DEX (2) BNE (2) = 68
  ZV_BLOCK_WATCH(68);
  for (int i = 0; i < 2; i++) {
    uint16_t base = i ? (uint16_t)kRaceOrderList : (uint16_t)kKeys;
    lda_x(ctx, base);
    op_pha(ctx);
    lda_x(ctx, (uint16_t)(base - 2));
    sta_x(ctx, base);
    op_pla(ctx);
    sta_x(ctx, (uint16_t)(base - 2));
  }
  op_dex(ctx);
  op_dex(ctx);
  OP_BRANCH(!ctx->flag_z, compare);
next:
  // [$E952] SEP #$20 (3) INC $30 (5) INC $30 (5) LDA $30 (3) CMP #$0A (2) BCC (2) = 20
  ZV_BLOCK(0x00E952, 20);
  op_sep(ctx, 0x20);
  inc_dp(ctx, kEntryDp);
  inc_dp(ctx, kEntryDp);
  lda_dp(ctx, kEntryDp);
  op_cmp(ctx, 0x0A);
  OP_BRANCH(!ctx->flag_c, insert);
  // [$E95E] SEP #$30 (3) LDX #$00 (2) = 5
  ZV_BLOCK(0x00E95E, 5);
  op_sep(ctx, 0x30);
  op_ldx(ctx, 0x00);
ahead:
  // [$E962] LDY $1150,X (4) BEQ (2) = 6
  ZV_BLOCK(0x00E962, 6);
  ldy_x(ctx, kRaceOrderList);
  OP_BRANCH(ctx->flag_z, player);
  // LDA $0B01,Y (4) AND #$FE (2) STA $0B01,Y (5) INX (2) INX (2) BRA (3) = 18
  ZV_CHARGE(18);
  lda_y(ctx, kStatusHigh);
  op_and(ctx, 0xFE);
  sta_y(ctx, kStatusHigh);
  op_inx(ctx);
  op_inx(ctx);
  goto ahead;
player:
  // [$E974] STX $105E (4) TXA (2) LSR A (2) INC A (2) STA $10E0 (4) = 14
  ZV_BLOCK(0x00E974, 14);
  stx(ctx, kPlayerListOffset);
  op_txa(ctx);
  op_lsr_a(ctx);
  op_inc_a(ctx);
  sta(ctx, kPlayerWindowRank);
behind:
  // [$E97D] INX (2) INX (2) CPX #$0A (2) BCS (2) = 8
  ZV_BLOCK(0x00E97D, 8);
  op_inx(ctx);
  op_inx(ctx);
  op_cpx(ctx, 0x0A);
  OP_BRANCH(ctx->flag_c, place);
  // LDY $1150,X (4) LDA $0B01,Y (4) ORA #$01 (2) STA $0B01,Y (5) BRA (3) = 18
  ZV_CHARGE(18);
  ldy_x(ctx, kRaceOrderList);
  lda_y(ctx, kStatusHigh);
  op_ora(ctx, 0x01);
  sta_y(ctx, kStatusHigh);
  goto behind;
place:
  // [$E991] LDA $0D51 (4) BPL (2) = 6
  ZV_BLOCK(0x00E991, 6);
  lda(ctx, kSlotStateFlags);
  if (ctx->flag_n) {
    // LDA $0B21 (4) CMP #$03 (2) BCS (2) = 8
    ZV_CHARGE(8);
    lda(ctx, kSpeedHigh);

    op_cmp(ctx, 0x03);
    OP_BRANCH(ctx->flag_c, ret);
  } else {
    zv_cycle(ctx);
  }
  // [$E99D] LDA $10D4 (4) CLC (2) ADC $10E0 (4) CMP $0DC8 (4) BEQ (2) = 16
  ZV_BLOCK(0x00E99D, 16);
  lda(ctx, kParkedCount);
  op_clc(ctx);
  adc(ctx, kPlayerWindowRank);
  cmp(ctx, kPlayerStartPlace);
  OP_BRANCH(ctx->flag_z, ret);
  // [$E9A9] STA $0DC8 (4) DEC $0DC9 (6) = 10
  ZV_BLOCK(0x00E9A9, 10);
  sta(ctx, kPlayerStartPlace);
  op_dec_abs(ctx, kPlaceChanges);
ret:
  // [$E9AF] RTS (6) = 6
  ZV_BLOCK(0x00E9AF, 6);
  ZV_RTS(0x00E9AF);
}
