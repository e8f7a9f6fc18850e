// Slot 5 and the object order list, run by the composition root between the projection and
// the graphics request: slot 5 takes over the player's vehicle while race_status bit 5 asks
// for it (and when the vehicle-loss sequence starts), and every slot drawn in this frame is
// listed by its screen Y, lowest on the screen first, for the OAM block order routine that
// puts the vehicle blocks into OAM.
//
// D = 0 and DB = $00 by the callers' contract. The routines of $F043-$F127 are laid out
// instruction by instruction (their code fills the span exactly), so the charges are the
// base-cycle sums of those lists; block heads inside a routine check the watchdog only.
// Listings marked est. hold a call or block head at an address the steps do not give: it
// only watches the deadline (no yield there), and the listing is worked out, not known.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {

// The slot-5 take-over's cells (slot 0's as the source, slot 5's as the copy).
enum {
  kGraphicsFirstSlot = 0x1053, kStateHandlerSlot = 0x0DCD, kSlot5Status = 0x0B0A,
  kSlot5GraphicNumber = 0x114A, kSlot5CoursePointLow = 0x113A, kSlot5CoursePointHigh = 0x113B,
  kSlot5Progress = 0x0D0A, kSlot5PointWord109C = 0x10A6, kSlot5PointWord10AA = 0x10B4,
  kSlot5TargetHigh = 0x0D7B, kSlot5SpriteWord = 0x0C4A, kSlot0SpriteHigh = 0x0C41,
  kSlot0HeadingHigh = 0x0BD1, kSlot5HeadingHigh = 0x0BDB, kSlot0DirectionHigh = 0x0BE1,
  kSlot5DirectionHigh = 0x0BEB,
};
// Word copies slot 0 -> slot 5: position X and Y, the two course-point words, speed,
// projected screen X and Y.
const uint16_t kSlot5Words[7][2] = {
    {0x0B70, 0x0B7A}, {0x0B90, 0x0B9A}, {0x1080, 0x108A}, {0x108E, 0x1098},
    {0x0B20, 0x0B2A}, {0x0C50, 0x0C5A}, {0x0C60, 0x0C6A},
};
enum { kRaceStatusTakeOver = 0x20 };
enum { kProjectedY = 0x0C60, kListedCount = 0x1054, kSoundSlot = 0x10DC };

inline void sta(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_abs(ctx, a), ctx->a); }
inline void stz(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_abs(ctx, a), 0); }

// The copy itself, from $F051 on (one block: stores in ROM order, then the word copies with a
// 16-bit accumulator). Leaves M = 0.
void slot5_copy(CpuContext *ctx) {
  op_lda(ctx, 0x0A);
  sta(ctx, kGraphicsFirstSlot);
  sta(ctx, kStateHandlerSlot);
  op_lda(ctx, 0x88);
  sta(ctx, kSlot5Status);
  sta(ctx, kSlot5GraphicNumber);
  stz(ctx, kSlot5CoursePointLow);
  stz(ctx, kSlot5Progress);
  stz(ctx, kSlot5PointWord109C);
  op_lda(ctx, 0x30);
  sta(ctx, kSlot5PointWord109C + 1);
  stz(ctx, kSlot5PointWord10AA);
  op_lda(ctx, 0x03);
  sta(ctx, kSlot5PointWord10AA + 1);
  op_lda(ctx, 0x13);
  sta(ctx, kSlot5TargetHigh);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kVehicleChoiceDp));
  sta(ctx, kSlot5CoursePointHigh);
  op_lda(ctx, 0x80);
  sta(ctx, kSlot5SpriteWord);
  op_lda(ctx, abs8(ctx, kSlot0SpriteHigh));
  sta(ctx, kSlot5SpriteWord + 1);
  op_lda(ctx, abs8(ctx, kSlot0HeadingHigh));
  sta(ctx, kSlot5HeadingHigh);
  op_lda(ctx, abs8(ctx, kSlot0DirectionHigh));
  sta(ctx, kSlot5DirectionHigh);
  op_rep(ctx, 0x20);
  for (const auto &w : kSlot5Words) {
    op_lda(ctx, abs16(ctx, w[0]));
    sta(ctx, w[1]);
  }
}

// The copy: [$F051], in bank_00_F051_M1X1 below.
enum { kSlot5CopyCycles = 170 };

}  // namespace

// ---- $F043: slot 5 takes over the player's vehicle ----
// While slot 0 is active and race_status bit 5 is set: slot 0's status low byte := 0 and the
// copy of $F051. Returns with M = 0 after a copy, M = 1 otherwise.
ZevazeResult bank_00_F043_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F043);
  // [$F043] LDA $0B00 (4) BPL $F0C4 (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, abs8(ctx, kSlotStatus));
  OP_BRANCH(!ctx->flag_n, LF0C4);
  // [$F048] LDA $C3 (3) AND #$20 (2) BEQ $F0C4 (2) = 7
  ZV_CHARGE(7);
  zv_dp_cycle(ctx);
  op_lda(ctx, dp8(ctx, kRaceStatusDp));
  op_and(ctx, kRaceStatusTakeOver);
  OP_BRANCH(ctx->flag_z, LF0C4);
  // [$F04E] STZ $0B00 (4) = 4
  ZV_CHARGE(4);
  stz(ctx, kSlotStatus);
  // On into the copy of $F051:
  // charged 170: [$F051], the copy
  ZV_BLOCK_WATCH(kSlot5CopyCycles);
  slot5_copy(ctx);
  ZV_RTS(0x00F0C4);
LF0C4:
  // [$F0C4] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00F0C4);
}

// ---- $F051: slot 5 := a copy of the player's vehicle ----
// Slot 5 becomes active with the player's position, speed, heading, direction, projected
// screen position and sprite palette, showing the player's machine; the next graphics request
// serves slot 5 first. Returns with M = 0.
ZevazeResult bank_00_F051_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F051);
  // [$F051] LDA #$0A (2) STA $1053 (4) STA $0DCD (4) LDA #$88 (2) STA $0B0A (4) STA $114A (4)
  //         STZ $113A (4) STZ $0D0A (4) STZ $10A6 (4) LDA #$30 (2) STA $10A7 (4) STZ $10B4 (4)
  //         LDA #$03 (2) STA $10B5 (4) LDA #$13 (2) STA $0D7B (4) LDA $52 (3) STA $113B (4)
  //         LDA #$80 (2) STA $0C4A (4) LDA $0C41 (4) STA $0C4B (4) LDA $0BD1 (4) STA $0BDB (4)
  //         LDA $0BE1 (4) STA $0BEB (4) REP #$20 (3) 7 x (LDA abs (5) STA abs (5))
  //         RTS (6) = 170
  ZV_CHARGE(kSlot5CopyCycles);
  slot5_copy(ctx);
  ZV_RTS(0x00F0C4);
}

// ---- $F0C5: object order list ----
// Lists every slot that is active, drawn in this frame and not excluded (status bits 7 and 3
// set, bit 2 clear), slots 0-5 in turn, sorted by screen Y; counts them in $1054; when any is
// listed, the first listed slot that is not the player's (or, with the player first, the
// second entry as it stands, even from an earlier frame) becomes the nearby-vehicle sound's
// slot and has its squared distance recomputed. Returns with M = 0 when the list is not
// empty (the width the distance routine leaves), M = 1 when it is; X = 1.
// Entry widths M*X1 (the accumulator as each caller has them).
static ZevazeResult object_order(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x00F0C5, 0));
  // [$F0C5] SEP #$30 (3) STZ $4A (3) STZ $10DC (4) STZ $1054 (4) LDX #$00 (2) = 16
  ZV_CHARGE(16);
  zv_dp_cycle(ctx);
  op_sep(ctx, 0x30);
  dp8w(ctx, kObjectOrderLengthDp, 0);
  stz(ctx, kSoundSlot);
  stz(ctx, kListedCount);
  op_ldx(ctx, 0x00);
  for (;;) {
    // [$F0D1] LDA $0B00,X (4) BPL $F0E7 (2) = 6
    ZV_BLOCK_WATCH(6);
    zv_index_cycle(ctx, kSlotStatus, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kSlotStatus)));
    OP_BRANCH(!ctx->flag_n, LF0E7);
    // [$F0D6] BIT #$08 (2) BEQ $F0E7 (2) = 4
    ZV_CHARGE(4);
    op_bit_imm(ctx, 0x08);
    OP_BRANCH(ctx->flag_z, LF0E7);
    // [$F0DA] BIT #$04 (2) BNE $F0E7 (2) = 4
    ZV_CHARGE(4);
    op_bit_imm(ctx, 0x04);
    OP_BRANCH(!ctx->flag_z, LF0E7);
    // est. [$F0DE] INC $1054 (6) LDA $0C60,X (4) JSR $F101 (6) = 16
    ZV_CHARGE(16);
    op_inc_abs(ctx, kListedCount);
    zv_index_cycle(ctx, kProjectedY, ctx->x);
    op_lda(ctx, rd8(ctx, ea_absx(ctx, kProjectedY)));
    ZV_JSR_WATCH(0x00F0E4, 0x00F101, bank_00_F101);
  LF0E7:
    // [$F0E7] INX (2) INX (2) CPX #$0C (2) BNE $F0D1 (2) = 8
    ZV_BLOCK_WATCH(8);
    op_inx(ctx);
    op_inx(ctx);
    op_cpx(ctx, 0x0C);
    if (ctx->flag_z) break;
    zv_cycle(ctx);
  }
  // [$F0ED] LDA $1054 (4) BEQ $F100 (2) = 6
  ZV_CHARGE(6);
  op_lda(ctx, abs8(ctx, kListedCount));
  OP_BRANCH(ctx->flag_z, LF100);
  // [$F0F2] LDX $0DA0 (4) BNE $F0FA (2) = 6
  ZV_CHARGE(6);
  op_ldx(ctx, abs8(ctx, kObjectOrderList));
  OP_BRANCH(!ctx->flag_z, LF0FA);
  // [$F0F7] LDX $0DA2 (4) = 4
  ZV_CHARGE(4);
  op_ldx(ctx, abs8(ctx, kObjectOrderList + 2));
LF0FA:
  // est. [$F0FA] STX $10DC (4) JSR $D952 (6) = 10
  ZV_BLOCK_WATCH(10);
  wr8(ctx, ea_abs(ctx, kSoundSlot), (uint8_t)ctx->x);
  ZV_JSR_WATCH(0x00F0FD, 0x00D952, bank_00_D952);
  // Widths M0X1: $D952 returns with a 16-bit accumulator.
  // [$F100] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00F100);
LF100:
  // [$F100] RTS (6) = 6
  ZV_BLOCK_WATCH(6);
  ZV_RTS(0x00F100);
}
ZevazeResult bank_00_F0C5_M0X1(CpuContext *ctx) { return object_order(ctx, __func__); }
ZevazeResult bank_00_F0C5_M1X1(CpuContext *ctx) { return object_order(ctx, __func__); }

// ---- $F101: insert one slot into the object order list ----
// A = key (screen Y), X = 2 x slot. The entry goes behind every entry with a larger key and in
// front of every one with an equal or smaller key; DP $4A grows by 2. X is kept, A = X and
// Y = the insertion offset at exit.
ZevazeResult bank_00_F101_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00F101);
  // [$F101] LDY $4A (3) = 3
  ZV_CHARGE(3);
  zv_dp_cycle(ctx);
  op_ldy(ctx, dp8(ctx, kObjectOrderLengthDp));
  for (;;) {
    // [$F103] BEQ $F11C (2) = 2
    ZV_BLOCK_WATCH(2);
    OP_BRANCH(ctx->flag_z, LF11C);
    // [$F105] CMP $0D9F,Y (4) BCC $F11C (2) = 6
    ZV_CHARGE(6);
    zv_index_cycle(ctx, kObjectOrderList - 1, ctx->y);
    op_cmp(ctx, rd8(ctx, ea_absy(ctx, kObjectOrderList - 1)));
    OP_BRANCH(!ctx->flag_c, LF11C);
    // [$F10A] PHA (3) LDA $0D9E,Y (4) STA $0DA0,Y (5) LDA $0D9F,Y (4) STA $0DA1,Y (5) PLA (4)
    //         DEY (2) DEY (2) BRA $F103 (3) = 32
    ZV_CHARGE(32);
    op_pha(ctx);
    zv_index_cycle(ctx, kObjectOrderList - 2, ctx->y);
    op_lda(ctx, rd8(ctx, ea_absy(ctx, kObjectOrderList - 2)));
    wr8(ctx, ea_absy(ctx, kObjectOrderList), (uint8_t)ctx->a);
    zv_index_cycle(ctx, kObjectOrderList - 1, ctx->y);
    op_lda(ctx, rd8(ctx, ea_absy(ctx, kObjectOrderList - 1)));
    wr8(ctx, ea_absy(ctx, kObjectOrderList + 1), (uint8_t)ctx->a);
    op_pla(ctx);
    op_dey(ctx);
    op_dey(ctx);
  }
LF11C:
  // [$F11C] STA $0DA1,Y (5) TXA (2) STA $0DA0,Y (5) INC $4A (5) INC $4A (5) RTS (6) = 28
  ZV_BLOCK_WATCH(28);
  zv_dp_cycle(ctx);
  zv_dp_cycle(ctx);
  wr8(ctx, ea_absy(ctx, kObjectOrderList + 1), (uint8_t)ctx->a);
  op_txa(ctx);
  wr8(ctx, ea_absy(ctx, kObjectOrderList), (uint8_t)ctx->a);
  op_inc_dp(ctx, kObjectOrderLengthDp);
  op_inc_dp(ctx, kObjectOrderLengthDp);
  ZV_RTS(0x00F127);
}
