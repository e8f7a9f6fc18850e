// The joypad reader: controller_words (DP $63-$6A) from the first controller, once per full
// NMI, so that the pressed and released edges last exactly one pass of the main loop. $8140
// reads JOY1; $8139 computes the same edges from a held word that the demo playback stored.
// Both work on all 16 bits whatever the caller's widths and give the caller's P back.
//
// Cycle charges are the 65816 base cycles of the instructions of each block with the 16-bit
// accumulator extras and the run-time direct-page extra.
#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"

// The shared tail from $8148 (each entry runs its own copy): changed := held XOR previous,
// kept on the stack; pressed := changed AND held; released := changed AND previous;
// previous := held; PLP; RTL.
#define PAD_EDGES_TAIL()                                                                  \
  do {                                                                                    \
    /* [$8148] EOR $63 (4) PHA (4) AND $65 (4) STA $67 (4) PLA (5) AND $63 (4) STA $69 (4) \
       LDA $65 (4) STA $63 (4) PLP (4) RTL (6) = 47 */                                    \
    ZV_BLOCK(0x008148, 47);                                                               \
    for (int i = 0; i < 7; i++) zv_dp_cycle(ctx);                                         \
    op_eor(ctx, dp16(ctx, kPadPreviousDp));                                               \
    op_pha(ctx);                                                                          \
    op_and(ctx, dp16(ctx, kPadHeldDp));                                                   \
    dp16w(ctx, kPadPressedDp, ctx->a);                                                    \
    op_pla(ctx);                                                                          \
    op_and(ctx, dp16(ctx, kPadPreviousDp));                                               \
    dp16w(ctx, kPadReleasedDp, ctx->a);                                                   \
    op_lda(ctx, dp16(ctx, kPadHeldDp));                                                   \
    dp16w(ctx, kPadPreviousDp, ctx->a);                                                   \
    op_plp(ctx);                                                                          \
    ZV_RTL(0x008159);                                                                     \
  } while (0)

// ---- $8139: edges from the stored held word ----
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult pad_edges_from_held(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x008139, 0));
  // [$8139] PHP (3) REP #$30 (3) LDA $65 (4) BRA (3) = 13
  ZV_CHARGE(13);
  zv_dp_cycle(ctx);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_lda(ctx, dp16(ctx, kPadHeldDp));
  PAD_EDGES_TAIL();
}
ZevazeResult bank_00_8139_M0X0(CpuContext *ctx) { return pad_edges_from_held(ctx, __func__); }
ZevazeResult bank_00_8139_M1X1(CpuContext *ctx) { return pad_edges_from_held(ctx, __func__); }

// ---- $8140: read JOY1, then the edges ----
// Entry widths M*X* (the accumulator and the index registers as each caller has them).
static ZevazeResult pad_read(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x008140, 0));
  // [$8140] PHP (3) REP #$30 (3) LDA $4218 (5) STA $65 (4) = 15
  ZV_CHARGE(15);
  zv_dp_cycle(ctx);
  op_php(ctx);
  op_rep(ctx, 0x30);
  op_lda(ctx, abs16(ctx, 0x4218));
  dp16w(ctx, kPadHeldDp, ctx->a);
  PAD_EDGES_TAIL();
}
ZevazeResult bank_00_8140_M0X0(CpuContext *ctx) { return pad_read(ctx, __func__); }
ZevazeResult bank_00_8140_M1X1(CpuContext *ctx) { return pad_read(ctx, __func__); }
