// Shared operations of the race status routines (start signal, race messages, clock, speed and
// number digits, colour-math blink, map markers, status-layer cells and energy meter).
//
// Most of these routines are laid out from their described steps, so the ROM addresses of
// their inner instructions are not known to the byte. The interpreter can only take over at an
// exact address, so inside such a routine a call and a block move check the watchdog but never
// yield on the frame deadline: yields happen only at the routines' entries.
#pragma once
#include <stdint.h>

#include "game/cpu_ops.h"

// Calls that only check the watchdog afterwards are the template's ZV_JSR_WATCH and
// ZV_JSL_WATCH (runtime/routine.h).

// A routine entered by a tail jump from one that pushed P first (a shared PLP, RTS tail): its
// return address lies above that P, at the inherited entry S, not at the top of the stack.
static inline void so_expect_from_entry_s(CpuContext *ctx, ZvFrame *f) {
  if (f->entry_size != 2) return;
  uint16_t ret = rd16_b0(ctx, (uint16_t)(f->entry_s + 1));
  f->expected = (int32_t)((uint32_t)ctx->pb << 16 | (uint16_t)(ret + 1));
}

// MVN from bank src to bank dst: copies bytes src:X -> dst:Y until A wraps to $FFFF, DB := dst,
// X and Y stepping at the index width. The first byte is in the block's charge, each further
// one costs 7 cycles; the watchdog is checked once per move.
static inline void so_mvn(CpuContext *ctx, uint8_t dst, uint8_t src) {
  ctx->db = dst;
  uint16_t mask = (ctx->flag_x & 1) ? 0x00FF : 0xFFFF;
  WatchdogCheck();
  for (;;) {
    cpu_write8(ctx, dst, ctx->y, cpu_read8(ctx, src, ctx->x));
    ctx->x = (uint16_t)((ctx->x + 1) & mask);
    ctx->y = (uint16_t)((ctx->y + 1) & mask);
    ctx->a = (uint16_t)(ctx->a - 1);
    if (ctx->a == 0xFFFF) return;
    ctx->cycles += 7;
    ctx->master_clock += 56;
  }
}

// Loads and stores at the current widths, with the direct-page extra cycle.
static inline void so_lda_dp(CpuContext *ctx, uint8_t off) { dp_ops::lda_dp(ctx, off); }
static inline void so_sta_dp(CpuContext *ctx, uint8_t off) { dp_ops::sta_dp(ctx, off); }
static inline void so_lda(CpuContext *ctx, uint16_t a) { op_lda(ctx, rdm(ctx, ea_abs(ctx, a))); }
static inline void so_sta(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_abs(ctx, a), ctx->a); }
static inline void so_stz(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_abs(ctx, a), 0); }
static inline void so_sta_x(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_absx(ctx, a), ctx->a); }
static inline void so_sta_y(CpuContext *ctx, uint16_t a) { wrm(ctx, ea_absy(ctx, a), ctx->a); }
// LDA abs,X / abs,Y (the page-cross extra with an 8-bit index).
static inline void so_lda_x(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->x);
  op_lda(ctx, rdm(ctx, ea_absx(ctx, a)));
}
static inline void so_lda_y(CpuContext *ctx, uint16_t a) {
  zv_index_cycle(ctx, a, ctx->y);
  op_lda(ctx, rdm(ctx, ea_absy(ctx, a)));
}
