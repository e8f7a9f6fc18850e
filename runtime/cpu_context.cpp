/*
 * Holds the global CPU context and 128 KiB work RAM, resets a context to its power-on state, and
 * converts between the packed P byte and the separate flag bytes that generated code tests.
 */
#include "runtime/cpu_context.h"

CpuContext g_cpu;
uint8_t g_ram[0x20000];

void cpu_state_init(CpuContext *ctx, uint8_t *wram) {
  *ctx = CpuContext{};
  ctx->s = 0x01FF;
  // $34 is M, X and I (bits 5, 4 and 2), the same flags set to 1 on the next line; the emulation
  // flag has no bit in P.
  ctx->p = 0x34;
  ctx->flag_m = ctx->flag_x = ctx->flag_e = ctx->flag_i = 1;
  ctx->wram = wram;
}

void cpu_pack_flags(CpuContext *ctx) {
  ctx->p = (uint8_t)((ctx->flag_n ? 0x80 : 0) | (ctx->flag_v ? 0x40 : 0) | (ctx->flag_m ? 0x20 : 0) |
                     (ctx->flag_x ? 0x10 : 0) | (ctx->flag_d ? 0x08 : 0) | (ctx->flag_i ? 0x04 : 0) |
                     (ctx->flag_z ? 0x02 : 0) | (ctx->flag_c ? 0x01 : 0));
}

void cpu_unpack_flags(CpuContext *ctx) {
  uint8_t p = ctx->p;
  ctx->flag_c = p & 1;
  ctx->flag_z = (p >> 1) & 1;
  ctx->flag_i = (p >> 2) & 1;
  ctx->flag_d = (p >> 3) & 1;
  ctx->flag_x = (p >> 4) & 1;
  ctx->flag_m = (p >> 5) & 1;
  ctx->flag_v = (p >> 6) & 1;
  ctx->flag_n = (p >> 7) & 1;
}
