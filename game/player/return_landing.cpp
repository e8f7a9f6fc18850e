// The player's jump landing check: the take-off and landing positions of each jump are
// recorded, and on landing the course's check (chosen by $1075 through the ROM table $00:DAB8)
// tests them against the zones of that course. A hit puts the player back on a fixed course
// point and starts the return carry: the return flag $0EE6, the return heading and the return
// point (the midpoint of the segment that ends at the new point) are set, and the service
// sequence carries the vehicle there.
//
// Cycle charges: the instruction sequences are worked out from the step addresses (every
// label falls on an instruction boundary); the sums in the block comments are those
// instructions' base cycles with their width extras.
// In ROM address order: $D9C8, $DA0B, $DA25, $DA3A, $DA58, $DA80, $DA8C (with the reset $DA8D).
// Listings marked est. are sequences worked out from the steps, not known instruction by
// instruction: their addresses and cycle charges are estimates, and the calls, block moves
// and block heads inside them do not yield.
#include "game/player/view_ops.h"

using namespace pview;

namespace {

enum {
  kJumpRecorded = kCourseProgressCounter, kTakeOffX = 0x106D, kTakeOffY = 0x106F,
  kLandingX = 0x1071, kLandingY = 0x1073, kCheckNumber = kCourseProgressHandler,
  kCheckTable = 0xDAB8, kLaneSelect = 0x1130, kPrevPointX = 0x108C, kPrevPointY = 0x109A,
  kReturnFlag = kPlayerStateCell,
};

// $DA8D: the shared reset of the checks. Y = the new course point.
// Entry widths M0X1.
ZevazeResult landing_reset(CpuContext *ctx, ZvFrame &zv_frame) {
  // [$DA8D] STY $0D00 (4) STZ $1130 (5) JSR $DE07 (6) = 15
  ZV_BLOCK(0x00DA8D, 15);
  sty(ctx, kSlotCoursePointIndex);
  stz(ctx, kLaneSelect);
  ZV_JSR(0x00DA93, 0x00DE07, bank_00_DE07);
  // Widths M1X1: $DE07 returns with SEP #$30 done.
  // [$DA96] DEC $0EE6 (6) LDA $109D (4) STA $0EE5 (4) = 14
  ZV_CHARGE(14);
  op_dec_abs(ctx, kReturnFlag);
  lda(ctx, kSlotTargetDirection);
  sta(ctx, kReturnHeading);
  // [$DA9F] REP #$20 (3) LDA $1080 (5) CLC (2) ADC $108C (5) LSR A (2) STA $0EE2 (5)
  //         LDA $108E (5) CLC (2) ADC $109A (5) LSR A (2) STA $0EE0 (5) RTS (6) = 47
  ZV_BLOCK(0x00DA9F, 47);
  op_rep(ctx, 0x20);
  lda(ctx, kSlotTargetX);
  op_clc(ctx);
  adc(ctx, kPrevPointX);
  op_lsr_a(ctx);
  sta(ctx, kReturnPointX);
  lda(ctx, kSlotTargetY);
  op_clc(ctx);
  adc(ctx, kPrevPointY);
  op_lsr_a(ctx);
  sta(ctx, kReturnPointY);
  ZV_RTS(0x00DAB7);
}

// A check's exit without a reset: the RTS at $DA8C (or the check's own).
#define NO_RESET(site)   \
  do {                   \
    ZV_BLOCK_WATCH(6);   \
    ZV_RTS(site);        \
  } while (0)

}  // namespace

// ---- $D9C8: jump landing check ----
// Records the take-off while $0D51 bit 7 (in the air) is set with bit 0 clear; on the first
// frame back on the ground, unless race_status bit 6 holds the record, records the landing and
// runs the course's check.
ZevazeResult bank_00_D9C8_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00D9C8);
  // [$D9C8] LDA $106C (4) BNE (2) = 6
  ZV_CHARGE(6);
  lda(ctx, kJumpRecorded);
  OP_BRANCH(!ctx->flag_z, recorded);
  // [$D9CD] LDA $0D51 (4) BPL (2) = 6
  ZV_BLOCK(0x00D9CD, 6);
  lda(ctx, kSlotStateFlags);
  if (!ctx->flag_n) {
    zv_cycle(ctx);
    // [$D9E7] RTS (6) = 6
    ZV_BLOCK_WATCH(6);
    ZV_RTS(0x00D9E7);
  }
  // AND #$01 (2) BNE (2) = 4
  ZV_CHARGE(4);
  op_and(ctx, 0x01);
  if (!ctx->flag_z) {
    zv_cycle(ctx);
    // [$D9E7] RTS (6) = 6
    ZV_BLOCK_WATCH(6);
    ZV_RTS(0x00D9E7);
  }
  // [$D9D6] DEC $106C (6) REP #$20 (3) LDA $0B70 (5) STA $106D (5) LDA $0B90 (5)
  //         STA $106F (5) RTS (6) = 35
  ZV_BLOCK(0x00D9D6, 35);
  op_dec_abs(ctx, kJumpRecorded);
  op_rep(ctx, 0x20);
  lda(ctx, kPosX);
  sta(ctx, kTakeOffX);
  lda(ctx, kPosY);
  sta(ctx, kTakeOffY);
  ZV_RTS(0x00D9E7);
recorded:
  // [$D9E8] LDA $0D51 (4) BMI (2) = 6
  ZV_BLOCK(0x00D9E8, 6);
  lda(ctx, kSlotStateFlags);
  if (ctx->flag_n) {
    zv_cycle(ctx);
    // [$DA0A] RTS (6) = 6
    ZV_BLOCK_WATCH(6);
    ZV_RTS(0x00DA0A);
  }
  // [$D9ED] LDA $C3 (3) AND #$40 (2) BNE (2) = 7
  ZV_BLOCK(0x00D9ED, 7);
  lda_dp(ctx, kRaceStatusDp);
  op_and(ctx, 0x40);
  if (!ctx->flag_z) {
    zv_cycle(ctx);
    // [$DA0A] RTS (6) = 6
    ZV_BLOCK_WATCH(6);
    ZV_RTS(0x00DA0A);
  }
  // [$D9F3] STZ $106C (4) REP #$20 (3) LDA $0B70 (5) STA $1071 (5) LDA $0B90 (5)
  //         STA $1073 (5) LDX $1075 (4) JSR ($DAB8,X) (8) = 39
  ZV_BLOCK(0x00D9F3, 39);
  stz(ctx, kJumpRecorded);
  op_rep(ctx, 0x20);
  lda(ctx, kPosX);
  sta(ctx, kLandingX);
  lda(ctx, kPosY);
  sta(ctx, kLandingY);
  ldx(ctx, kCheckNumber);
  switch (rd16(ctx, a24(0x00, (uint16_t)(kCheckTable + ctx->x)))) {
    case 0xDA0B: ZV_JSR(0x00DA07, 0x00DA0B, bank_00_DA0B); break;
    case 0xDA25: ZV_JSR(0x00DA07, 0x00DA25, bank_00_DA25); break;
    case 0xDA3A: ZV_JSR(0x00DA07, 0x00DA3A, bank_00_DA3A); break;
    case 0xDA58: ZV_JSR(0x00DA07, 0x00DA58, bank_00_DA58); break;
    case 0xDA80: ZV_JSR(0x00DA07, 0x00DA80, bank_00_DA80); break;
    case 0xDA8C: ZV_JSR(0x00DA07, 0x00DA8C, bank_00_DA8C); break;
    default:
      ZV_JSR_INTERPRETED(0x00DA07, a24(0x00, rd16(ctx, a24(0x00, (uint16_t)(kCheckTable + ctx->x)))));
      break;
  }
  // [$DA0A] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00DA0A);
}

// ---- $DA0B: landing check 2 ----
// Landing Y $0400 or more: course point $0F for a take-off X in $1300-$167F, else $14.
ZevazeResult bank_00_DA0B_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00DA0B);
  // [$DA0B] CMP #$0400 (3) BCC (2) = 5
  ZV_CHARGE(5);
  op_cmp(ctx, 0x0400);
  if (!ctx->flag_c) {
    zv_cycle(ctx);
    NO_RESET(0x00DA8C);
  }
  // est. [$DA10] LDA $106D (5) CMP #$1300 (3) BCC (2) = 10
  ZV_CHARGE(10);
  lda(ctx, kTakeOffX);
  op_cmp(ctx, 0x1300);
  if (ctx->flag_c) {
    // CMP #$1680 (3) BCS (2) = 5
    ZV_CHARGE(5);
    op_cmp(ctx, 0x1680);
    if (!ctx->flag_c) {
      // LDY #$0F (2) BRA (3) = 5
      ZV_CHARGE(5);
      op_ldy(ctx, 0x0F);
      return landing_reset(ctx, zv_frame);
    }
  }
  zv_cycle(ctx);
  // est. [$DA21] LDY #$14 (2) BRA (3) = 5
  ZV_BLOCK_WATCH(5);
  op_ldy(ctx, 0x14);
  return landing_reset(ctx, zv_frame);
}

// ---- $DA25: landing check 4 ----
// Landing X $1700 or more with landing Y below $0A00: course point $1A.
ZevazeResult bank_00_DA25_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00DA25);
  // [$DA25] LDA $1071 (5) CMP #$1700 (3) BCC (2) = 10
  ZV_CHARGE(10);
  lda(ctx, kLandingX);
  op_cmp(ctx, 0x1700);
  if (ctx->flag_c) {
    // LDA $1073 (5) CMP #$0A00 (3) BCS (2) = 10
    ZV_CHARGE(10);
    lda(ctx, kLandingY);
    op_cmp(ctx, 0x0A00);
    if (!ctx->flag_c) {
      // est. [$DA35] LDY #$1A (2) BRA (3) = 5
      ZV_BLOCK_WATCH(5);
      op_ldy(ctx, 0x1A);
      return landing_reset(ctx, zv_frame);
    }
  }
  zv_cycle(ctx);
  // est. [$DA39] RTS (6) = 6
  ZV_BLOCK(0x00DA39, 6);
  ZV_RTS(0x00DA39);
}

// ---- $DA3A: landing check 6 ----
// Take-off X below $1080, landing Y below $09F8 and landing X $0B00 or more: course point
// $2E; otherwise the test of check 4.
ZevazeResult bank_00_DA3A_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00DA3A);
  // [$DA3A] LDA $106D (5) CMP #$1080 (3) BCS (2) = 10
  ZV_CHARGE(10);
  lda(ctx, kTakeOffX);
  op_cmp(ctx, 0x1080);
  if (ctx->flag_c) {
    zv_cycle(ctx);
    ZV_JMP(0x00DA40, 0x00DA25, bank_00_DA25);
  }
  // est. [$DA42] LDA $1073 (5) CMP #$09F8 (3) BCS (2) = 10
  ZV_BLOCK_WATCH(10);
  lda(ctx, kLandingY);
  op_cmp(ctx, 0x09F8);
  if (!ctx->flag_c) {
    // est. LDA $1071 (5) CMP #$0B00 (3) BCC (2) = 10
    ZV_CHARGE(10);
    lda(ctx, kLandingX);
    op_cmp(ctx, 0x0B00);
    if (ctx->flag_c) {
      // est. [$DA52] LDY #$2E (2) BRA (3) = 5
      ZV_BLOCK_WATCH(5);
      op_ldy(ctx, 0x2E);
      return landing_reset(ctx, zv_frame);
    }
  }
  zv_cycle(ctx);
  // est. [$DA56] BRA $DA25 (3) = 3
  ZV_BLOCK(0x00DA56, 3);
  ZV_JMP(0x00DA56, 0x00DA25, bank_00_DA25);
}

// ---- $DA58: landing check 8 ----
// Landing X $1B00 or more with landing Y $0400 or more: course point $1C; else landing X
// $1400 or more with landing Y $0600 or more: $37.
ZevazeResult bank_00_DA58_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00DA58);
  // [$DA58] LDA $1071 (5) CMP #$1B00 (3) BCC (2) = 10
  ZV_CHARGE(10);
  lda(ctx, kLandingX);
  op_cmp(ctx, 0x1B00);
  if (ctx->flag_c) {
    // LDA $1073 (5) CMP #$0400 (3) BCC (2) = 10
    ZV_CHARGE(10);
    lda(ctx, kLandingY);
    op_cmp(ctx, 0x0400);
    if (ctx->flag_c) {
      // est. [$DA68] LDY #$1C (2) BRA (3) = 5
      ZV_BLOCK_WATCH(5);
      op_ldy(ctx, 0x1C);
      return landing_reset(ctx, zv_frame);
    }
  }
  zv_cycle(ctx);
  // est. [$DA6C] LDA $1071 (5) CMP #$1400 (3) BCC (2) = 10
  ZV_BLOCK_WATCH(10);
  lda(ctx, kLandingX);
  op_cmp(ctx, 0x1400);
  if (ctx->flag_c) {
    // est. LDA $1073 (5) CMP #$0600 (3) BCC (2) = 10
    ZV_CHARGE(10);
    lda(ctx, kLandingY);
    op_cmp(ctx, 0x0600);
    if (ctx->flag_c) {
      // est. [$DA7C] LDY #$37 (2) BRA (3) = 5
      ZV_BLOCK_WATCH(5);
      op_ldy(ctx, 0x37);
      return landing_reset(ctx, zv_frame);
    }
  }
  zv_cycle(ctx);
  NO_RESET(0x00DA8C);
}

// ---- $DA80: landing check 10 ----
// Landing X $1E00 or more: course point $4E.
ZevazeResult bank_00_DA80_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00DA80);
  // [$DA80] LDA $1071 (5) CMP #$1E00 (3) BCC (2) = 10
  ZV_CHARGE(10);
  lda(ctx, kLandingX);
  op_cmp(ctx, 0x1E00);
  if (!ctx->flag_c) {
    zv_cycle(ctx);
    NO_RESET(0x00DA8C);
  }
  // [$DA88] LDY #$4E (2) BRA (3) = 5
  ZV_CHARGE(5);
  op_ldy(ctx, 0x4E);
  return landing_reset(ctx, zv_frame);
}

// ---- $DA8C: no landing check ----
ZevazeResult bank_00_DA8C_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x00DA8C);
  // [$DA8C] RTS (6) = 6
  ZV_CHARGE(6);
  ZV_RTS(0x00DA8C);
}
