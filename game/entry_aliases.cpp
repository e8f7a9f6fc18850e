// The entry aliases and their abort stubs, one pair per address of the list in
// game/entry_aliases.h. Each alias binds its four variants through the weak references of
// game/routines.h (ZV_WEAK): a variant no routine file defines is null and runs interpreted.
#include "game/entry_aliases.h"

#include <stdio.h>
#include <stdlib.h>

#include "game/routines.h"
#include "runtime/interp_tier.h"
#include "runtime/return_context.h"

void zevaze_print_leaked_skip(ZevazeResult result, const char *alias_name) {
  fprintf(stderr, "[recomp] non-local-return SKIP_%d leaked past void alias %s\n", (int)result, alias_name);
}

// Index is M in bit 1, X in bit 0, using only each flag's low bit: for example M=1, X=0 gives 2,
// the M1X0 slot of the table built by HOVRA_ALIAS_BODY.
static inline ZevazeFn *variant_for(const CpuContext *ctx, ZevazeFn *const variants[4], uint32_t addr) {
  int mx = (ctx->flag_m & 1) << 1 | (ctx->flag_x & 1);
  return zv_pick(variants[mx], addr, mx);
}

// A null variant sends the same address to the interpreter tier, so callers need not care which
// form runs.
ZevazeResult zevaze_alias_run(CpuContext *ctx, ZevazeFn *const variants[4], uint32_t addr) {
  ZevazeFn *fn = variant_for(ctx, variants, addr);
  return fn ? fn(ctx) : interp_tier_dispatch(ctx, addr);
}

// The pushed-return size is cleared for the handler and restored only after the context is left,
// so the interrupted code's value survives.
ZevazeResult zevaze_interrupt_alias_run(CpuContext *ctx, ZevazeFn *const variants[4], uint32_t addr) {
  uint8_t saved = ctx->pushed_return_size;
  ctx->pushed_return_size = 0;
  cpu_interrupt_context_enter();
  ZevazeFn *fn = variant_for(ctx, variants, addr);
  ZevazeResult r = fn ? fn(ctx) : interp_tier_dispatch_interrupt(ctx, addr);
  cpu_interrupt_context_leave();
  ctx->pushed_return_size = saved;
  return r;
}

// For each address, defines a cold abort stub and the alias; the static table's order matches
// variant_for's index, and 0x##bb##aaaa joins bank and address, e.g. (00, 80D9) gives 0x0080D9.
#define HOVRA_ALIAS_BODY(bb, aaaa, RUN)                                                         \
  [[noreturn]] __attribute__((cold, noinline)) void bank_##bb##_##aaaa##_leak_abort(ZevazeResult r) { \
    zevaze_print_leaked_skip(r, "bank_" #bb "_" #aaaa);                                         \
    abort();                                                                                  \
  }                                                                                           \
  void bank_##bb##_##aaaa(CpuContext *ctx) {                                                  \
    static ZevazeFn *const variants[4] = {                                                    \
        ZV_WEAK(bank_##bb##_##aaaa##_M0X0), ZV_WEAK(bank_##bb##_##aaaa##_M0X1),               \
        ZV_WEAK(bank_##bb##_##aaaa##_M1X0), ZV_WEAK(bank_##bb##_##aaaa##_M1X1)};              \
    ZevazeResult r = RUN(ctx, variants, 0x##bb##aaaa);                                        \
    if (r != 0) bank_##bb##_##aaaa##_leak_abort(r);                                           \
  }
#define HOVRA_ALIAS(bb, aaaa) HOVRA_ALIAS_BODY(bb, aaaa, zevaze_alias_run)
#define HOVRA_INTERRUPT_ALIAS(bb, aaaa) HOVRA_ALIAS_BODY(bb, aaaa, zevaze_interrupt_alias_run)

// Expands the list into the generated aliases, with the interrupt form for the XI entries.
HOVRA_ENTRY_ALIASES(HOVRA_ALIAS, HOVRA_INTERRUPT_ALIAS)
