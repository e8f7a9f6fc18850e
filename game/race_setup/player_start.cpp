// Player vehicle parameters: the start values of the player's machine that do not come from
// the course: the screen anchor of its sprite, its energy, the counters and state bytes of the
// player control steps, and two handling bytes per machine from ROM ($00:FA79, $00:FA7D).
//
// The cycle charge is an estimate: the base cycles of the instruction sequence the routine is
// taken to hold (its entry and return addresses are fixed, the instructions between are not).
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

namespace {
enum { kHandlingA = 0xFA79, kHandlingB = 0xFA7D };
}  // namespace

// ---- $B236: player vehicle start values ----
// 8-bit registers inside; P restored. Leaves A = the $FA7D byte, X = vehicle_choice and
// Y = 2 x vehicle_choice.
ZevazeResult bank_00_B236_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x00B236);
  // [$B236] PHP (3) SEP #$30 (3) LDA #$05 (2) STA $DD (3) STZ $E0 (3) LDA #$03 (2) STA $DE (3)
  //   STZ $0CF3 (4) STZ $0CF8 (4) STZ $DF (3) STZ $D9 (3) STZ $0DCD (4) STZ $F3 (3) STZ $CC (3)
  //   STZ $0EE6 (4) STZ $0CFE (4) STZ $0F3C (4) LDA #$07 (2) STA $F0 (3) LDA #$10 (2)
  //   STA $0CF0 (4) STZ $0EEF (4) LDA $52 (3) ASL A (2) STA $D1 (3) REP #$20 (3)
  //   LDA #$0080 (3) STA $0C50 (5) LDA #$00BC (3) STA $0C60 (5) STZ $D5 (4) LDA #$0100 (3)
  //   STA $D7 (4) LDA #$0800 (3) STA $C9 (4) SEP #$30 (3) LDX $52 (3) TXA (2) ASL A (2)
  //   TAY (2) LDA $FA79,X (4) STA $0D71 (4) LDA $FA7D,X (4) STA $EF (3) PLP (4) RTS (6)
  //   = 152 (estimate)
  ZV_CHARGE(152);
  for (int i = 0; i < 15; i++) zv_dp_cycle(ctx);
  op_php(ctx);
  op_sep(ctx, 0x30);
  op_lda(ctx, 0x05);
  dp8w(ctx, 0xDD, 0x05);
  dp8w(ctx, 0xE0, 0x00);
  op_lda(ctx, 0x03);
  dp8w(ctx, 0xDE, 0x03);
  abs8w(ctx, 0x0CF3, 0);
  abs8w(ctx, 0x0CF8, 0);
  dp8w(ctx, 0xDF, 0);
  dp8w(ctx, 0xD9, 0);
  abs8w(ctx, 0x0DCD, 0);
  dp8w(ctx, 0xF3, 0);
  dp8w(ctx, 0xCC, 0);
  abs8w(ctx, kPlayerStateCell, 0);
  abs8w(ctx, 0x0CFE, 0);
  abs8w(ctx, 0x0F3C, 0);
  op_lda(ctx, 0x07);
  dp8w(ctx, 0xF0, 0x07);
  op_lda(ctx, 0x10);
  abs8w(ctx, 0x0CF0, 0x10);
  abs8w(ctx, 0x0EEF, 0);
  op_lda(ctx, dp8(ctx, kVehicleChoiceDp));
  op_asl_a(ctx);
  dp8w(ctx, 0xD1, (uint8_t)ctx->a);
  op_rep(ctx, 0x20);
  op_lda(ctx, 0x0080);
  abs16w(ctx, 0x0C50, ctx->a);
  op_lda(ctx, 0x00BC);
  abs16w(ctx, 0x0C60, ctx->a);
  dp16w(ctx, 0xD5, 0x0000);
  op_lda(ctx, 0x0100);
  dp16w(ctx, 0xD7, ctx->a);
  op_lda(ctx, 0x0800);
  dp16w(ctx, kPlayerEnergyDp, ctx->a);
  op_sep(ctx, 0x30);
  op_ldx(ctx, dp8(ctx, kVehicleChoiceDp));
  op_txa(ctx);
  op_asl_a(ctx);
  op_tay(ctx);
  zv_index_cycle(ctx, kHandlingA, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kHandlingA)));
  abs8w(ctx, 0x0D71, (uint8_t)ctx->a);
  zv_index_cycle(ctx, kHandlingB, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, kHandlingB)));
  dp8w(ctx, 0xEF, (uint8_t)ctx->a);
  op_plp(ctx);
  ZV_RTS(0x00B29B);
}
