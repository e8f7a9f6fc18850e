// The template every generated routine `bank_BB_AAAA_MmXx` follows: entry, block charges and
// yield points, calls, tail jumps, returns and block moves. A routine is written as
//
//   ZevazeResult bank_00_9000_M1X1(CpuContext *ctx) {
//     ZV_ENTER(0x009000);                 // first statement: names the routine by __func__
//     ZV_CHARGE(6);                       // the entry block's cycles
//     ZV_JSR(0x009003, 0x009100, bank_00_9100);
//     ZV_CHARGE(2);                       // the block after a call (the call did the checks)
//     if (ctx->flag_z) goto L900A;
//     ...
//   L900A:
//     ZV_BLOCK(0x00900A, 4);              // any other block head
//     ZV_RTS(0x00900C);
//   }
//
// The macros use the parameter `ctx` and the frame record that ZV_ENTER declares, so they
// cannot be used outside a routine or before its entry. Every macro that can end the routine
// returns from it itself; a routine ends only through ZV_RTS, ZV_RTL, ZV_RTI, ZV_JMP*,
// ZV_ABANDON or ZV_CONTINUE_INTERPRETED. Addresses are 24-bit (bank << 16 | offset).
//
// WatchdogCheck may long-jump out of any routine back to the frame driver: nothing with a
// destructor may live in a routine body (plain locals only), and nothing is allocated.
//
// Each block's charge comes with its listing, the comment naming the instructions it stands
// for and their cycles; the forms (listings, "est.", "charged N: <why>", "Entry widths",
// "Widths M1X1:", "(charged at $ADDR by the callers)", "no page cross: <why>") are written
// down in game/LISTINGS.md, which the listing check holds every routine to.
#pragma once
#include <stdint.h>

#include "runtime/bus.h"
#include "runtime/cpu_context.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "runtime/interp_tier.h"
#include "runtime/return_context.h"
#include "runtime/watchdog.h"
#include "runtime/zevaze_stack.h"

// Declares the four variants of the routine at one address, each twice over:
//  - by its own name, `bank_BB_AAAA_MmXx`, with C linkage: a plain declaration, so a routine
//    file's definition is a strong symbol and a second definition of the same variant
//    anywhere in the program fails the link;
//  - as a weak reference, ZV_WEAK(bank_BB_AAAA_MmXx), which is null while no file defines
//    the variant: the call and jump macros below reach their callee through it, and a call to
//    a variant that does not exist goes to the interpreter.
// A file that only lists variants (the dispatch table, an alias table, a test looking at
// slots) and defines none may define ZV_WEAK_VARIANTS before its first include: its plain
// names are then weak references as well. A routine file never does.
#ifdef ZV_WEAK_VARIANTS
#define ZV_VARIANT_LINKAGE_ __attribute__((weak))
#else
#define ZV_VARIANT_LINKAGE_
#endif
#define ZV_WEAK(name) zv_weak_##name
#define ZV_DECLARE_VARIANT_(name)                                  \
  extern "C" ZevazeResult name(CpuContext *) ZV_VARIANT_LINKAGE_; \
  static ZevazeResult zv_weak_##name(CpuContext *) __attribute__((unused, weakref(#name)))
#define ZV_DECLARE(base)              \
  ZV_DECLARE_VARIANT_(base##_M0X0);   \
  ZV_DECLARE_VARIANT_(base##_M0X1);   \
  ZV_DECLARE_VARIANT_(base##_M1X0);   \
  ZV_DECLARE_VARIANT_(base##_M1X1)

// The call-override seam (runtime/dispatch.h) applied to the variant fn picked for target.
static inline ZevazeFn *zv_pick(ZevazeFn *fn, uint32_t target, int mx) {
  if (__builtin_expect(g_zv_call_override != 0, 0)) {
    ZevazeFn *o = g_zv_call_override(target, mx);
    if (o) return o;
  }
  return fn;
}

// One activation's fixed values: its address, entry S (E), entry pushed-return size (Z) and
// the return address it expects (-1 when none).
typedef struct ZvFrame {
  uint32_t addr;
  int32_t expected;
  uint16_t entry_s;
  uint8_t entry_size;
} ZvFrame;

// Helpers answer kZvGoOn to let the routine go on, or the ZevazeResult to return.
enum { kZvGoOn = -1 };
#define ZV_TRY(expr)                          \
  do {                                        \
    ZevazeResult zv_r_ = (expr);              \
    if (zv_r_ != kZvGoOn) return zv_r_;       \
  } while (0)

// Variant index of the current M/X state: M x 2 + X.
static inline int zv_mx(const CpuContext *ctx) { return ((ctx->flag_m & 1) << 1) | (ctx->flag_x & 1); }
// The address `n` bytes after `pc` in the same bank.
static inline uint32_t zv_next(uint32_t pc, uint32_t n) {
  return (pc & 0xFF0000u) | ((pc + n) & 0xFFFFu);
}
static inline int zv_s_above(uint16_t a, uint16_t b) { return (int16_t)(uint16_t)(a - b) > 0; }

// ---- the emulated stack (bank $00; S moves after a write and before a read) ----
static inline void zv_push8(CpuContext *ctx, uint8_t v) {
  cpu_write8(ctx, 0, ctx->s, v);
  ctx->s--;
}
static inline uint8_t zv_pull8(CpuContext *ctx) {
  ctx->s++;
  return cpu_read8(ctx, 0, ctx->s);
}
static inline void zv_push16(CpuContext *ctx, uint16_t v) {
  zv_push8(ctx, (uint8_t)(v >> 8));
  zv_push8(ctx, (uint8_t)v);
}
static inline uint16_t zv_pull16(CpuContext *ctx) {
  uint8_t lo = zv_pull8(ctx);
  return (uint16_t)(lo | zv_pull8(ctx) << 8);
}

// ---- cycles ----
// The most one block can cost. The longest straight runs of the game's code (table and OAM
// copies written out instruction by instruction, with a call or return at their end) come to
// about 250 cycles; a block of 4,096 cycles would be some 800 instructions without a branch,
// more than any routine holds. A larger charge is a fault in the caller (a negative sum
// turned unsigned, a count taken for a cost) and would jump the master clock ahead.
enum { kZvMaxBlockCycles = 4096 };
#if HOVRA_CHECK_CHARGES
void zv_charge_refused(uint32_t n);  // reports the charge and aborts (runtime/routine.cpp)
#endif
// A block's charge: the block mark, then n CPU cycles of 8 master cycles each. Debug and test
// builds refuse a charge above kZvMaxBlockCycles (negative ones included) and abort with a
// message; release builds charge without the check.
static inline void zv_charge(CpuContext *ctx, uint32_t n) {
#if HOVRA_CHECK_CHARGES
  if (__builtin_expect(n > kZvMaxBlockCycles, 0)) zv_charge_refused(n);
#endif
  ctx->block_start_clock = ctx->master_clock;
  ctx->cycles += n;
  ctx->master_clock += 8ull * n;
}
// One run-time extra cycle (taken branch, page cross, direct page off a page boundary).
static inline void zv_cycle(CpuContext *ctx) {
  ctx->cycles += 1;
  ctx->master_clock += 8;
}
static inline void zv_dp_cycle(CpuContext *ctx) {
  if (ctx->d & 0xFF) zv_cycle(ctx);
}
static inline void zv_page_cycle(CpuContext *ctx, uint16_t base, uint16_t index) {
  if (((uint32_t)base ^ ((uint32_t)base + index)) & 0xFF00u) zv_cycle(ctx);
}
// The index extra of an indexed read (abs,X, abs,Y, (dp),Y), one rule for every routine: with
// 16-bit index registers the read always costs the extra cycle, and it is part of the block's
// charge (the charge comments write such a read with it, LDA abs,X as 5); with 8-bit index
// registers it is paid here, when base + index crosses a page. Stores and read-modify-writes
// have no such extra (their base cycles include it).
static inline void zv_index_cycle(CpuContext *ctx, uint16_t base, uint16_t index) {
  if (ctx->flag_x) zv_page_cycle(ctx, base, index);
}

// ---- yields ----
static inline ZevazeResult zv_yield(CpuContext *ctx, uint32_t resume_pc) {
  ZevazeStackPopYield();
  return interp_bridge_lle_yield_unwind(ctx, resume_pc);
}
static inline ZevazeResult zv_deadline(CpuContext *ctx, uint32_t resume_pc) {
  if (interp_bridge_lle_master_deadline_reached(ctx)) return zv_yield(ctx, resume_pc);
  return kZvGoOn;
}
// WatchdogCheck, then the deadline check: a yield point resuming at resume_pc.
static inline ZevazeResult zv_check(CpuContext *ctx, uint32_t resume_pc) {
  WatchdogCheck();
  return zv_deadline(ctx, resume_pc);
}

// ---- entry ----
static inline ZevazeResult zv_enter(CpuContext *ctx, ZvFrame *f, const char *name, uint32_t addr,
                                    int interpreted_in_scheduler) {
  g_last_zevaze_func = name;
  ZevazeStackPush(name);
  cpu_dbg_funcname(name);
  f->addr = addr;
  ZV_TRY(zv_deadline(ctx, addr));
  if (interpreted_in_scheduler && interp_bridge_in_lle_scheduler()) return zv_yield(ctx, addr);
  uint16_t e = ctx->s;
  uint8_t z = ctx->pushed_return_size;
  if (cpu_take_tailcall_return_context(&e, &z)) ctx->pushed_return_size = z;
  f->entry_s = e;
  f->entry_size = z;
  f->expected = -1;
  if (z == 2 || z == 3) {
    uint8_t lo = cpu_read8(ctx, 0, (uint16_t)(ctx->s + 1));
    uint8_t hi = cpu_read8(ctx, 0, (uint16_t)(ctx->s + 2));
    uint8_t bank = z == 3 ? cpu_read8(ctx, 0, (uint16_t)(ctx->s + 3)) : ctx->pb;
    f->expected = (int32_t)((uint32_t)bank << 16 | (((uint32_t)(hi << 8 | lo) + 1) & 0xFFFFu));
  }
  if (zevaze_stack_top_is_current()) g_cpu_entry_s[g_zevaze_stack_top - 1] = e;
  return zv_check(ctx, addr);
}

// First statement of every routine; `addr` is its own 24-bit address.
#define ZV_ENTER(addr)  \
  ZvFrame zv_frame;     \
  ZV_TRY(zv_enter(ctx, &zv_frame, __func__, (addr), 0))
// The same for a routine that the scheduler must interpret whenever it is active: it yields
// at its own address right after the first deadline check.
#define ZV_ENTER_INTERPRETED_IN_SCHEDULER(addr) \
  ZvFrame zv_frame;                             \
  ZV_TRY(zv_enter(ctx, &zv_frame, __func__, (addr), 1))

// The entry block, or the block right after a call: the charge alone.
#define ZV_CHARGE(n) zv_charge(ctx, (n))
// Any other block head: WatchdogCheck and the deadline check (yielding at pc), then the charge.
#define ZV_BLOCK(pc, n)                \
  do {                                 \
    (void)zv_frame;                    \
    ZV_TRY(zv_check(ctx, (pc)));       \
    zv_charge(ctx, (n));               \
  } while (0)

// ---- calls ----
// After a call: a non-zero result unwinds this routine (its frame popped, result - 1);
// otherwise the post-call yield point, resuming at resume_pc.
static inline ZevazeResult zv_after_call(CpuContext *ctx, ZevazeResult r, uint32_t resume_pc) {
  if (r != 0) {
    ZevazeStackPop();
    return r - 1;
  }
  return zv_check(ctx, resume_pc);
}

// JSR from site to target; variants is the target's four-variant table, or null when the
// target is not known statically (it then always runs interpreted). The call alone: its
// result, before the caller's unwind or yield point.
static inline ZevazeResult zv_jsr_call(CpuContext *ctx, uint32_t site, uint32_t target,
                                       ZevazeFn *const *variants) {
  zv_push16(ctx, (uint16_t)(site + 2));
  ctx->pushed_return_size = 2;
  ZevazeFn *fn = zv_pick(variants ? variants[zv_mx(ctx)] : NULL, target, zv_mx(ctx));
  return fn ? fn(ctx) : interp_tier_run_call_frame(ctx, target, site, 2, NULL);
}
static inline ZevazeResult zv_jsr(CpuContext *ctx, uint32_t site, uint32_t target,
                                  ZevazeFn *const *variants) {
  return zv_after_call(ctx, zv_jsr_call(ctx, site, target, variants), zv_next(site, 3));
}

// JSL from site to target (PB is set to the target's bank for the call and put back after).
static inline ZevazeResult zv_jsl_call(CpuContext *ctx, uint32_t site, uint32_t target,
                                       ZevazeFn *const *variants) {
  zv_push8(ctx, ctx->pb);
  zv_push16(ctx, (uint16_t)(site + 3));
  uint8_t saved_pb = ctx->pb;
  ctx->pb = (uint8_t)(target >> 16);
  ctx->pushed_return_size = 3;
  ZevazeFn *fn = zv_pick(variants ? variants[zv_mx(ctx)] : NULL, target, zv_mx(ctx));
  ZevazeResult r = fn ? fn(ctx) : interp_tier_run_call_frame(ctx, target, site, 3, NULL);
  ctx->pb = saved_pb;
  return r;
}
static inline ZevazeResult zv_jsl(CpuContext *ctx, uint32_t site, uint32_t target,
                                  ZevazeFn *const *variants) {
  return zv_after_call(ctx, zv_jsl_call(ctx, site, target, variants), zv_next(site, 4));
}

// The same calls without the post-call yield point, for routines whose return sites are not
// known to the byte (the interpreter can only take over at an exact address): after the call
// only the watchdog is checked.
static inline ZevazeResult zv_after_call_watch(CpuContext *ctx, ZevazeResult r) {
  (void)ctx;
  if (r != 0) {
    ZevazeStackPop();
    return r - 1;
  }
  WatchdogCheck();
  return kZvGoOn;
}
static inline ZevazeResult zv_jsr_watch(CpuContext *ctx, uint32_t site, uint32_t target,
                                        ZevazeFn *const *variants) {
  return zv_after_call_watch(ctx, zv_jsr_call(ctx, site, target, variants));
}
static inline ZevazeResult zv_jsl_watch(CpuContext *ctx, uint32_t site, uint32_t target,
                                        ZevazeFn *const *variants) {
  return zv_after_call_watch(ctx, zv_jsl_call(ctx, site, target, variants));
}

#define ZV_VARIANTS(base)                                                                  \
  static ZevazeFn *const zv_variants_[4] = {ZV_WEAK(base##_M0X0), ZV_WEAK(base##_M0X1), \
                                            ZV_WEAK(base##_M1X0), ZV_WEAK(base##_M1X1)}
// JSR/JSL to a known routine `base` (declared with ZV_DECLARE) at target; the _WATCH forms
// have no post-call yield point (see zv_after_call_watch).
#define ZV_CALL_KNOWN_(call, site, target, base)          \
  do {                                                    \
    (void)zv_frame;                                       \
    ZV_VARIANTS(base);                                    \
    ZV_TRY(call(ctx, (site), (target), zv_variants_));    \
  } while (0)
#define ZV_JSR(site, target, base) ZV_CALL_KNOWN_(zv_jsr, site, target, base)
#define ZV_JSL(site, target, base) ZV_CALL_KNOWN_(zv_jsl, site, target, base)
#define ZV_JSR_WATCH(site, target, base) ZV_CALL_KNOWN_(zv_jsr_watch, site, target, base)
#define ZV_JSL_WATCH(site, target, base) ZV_CALL_KNOWN_(zv_jsl_watch, site, target, base)
// JSR/JSL to a target without a generated routine, or one computed at run time (JSR (abs,X)
// outside the known targets): always interpreted.
#define ZV_JSR_INTERPRETED(site, target)                    \
  do {                                                      \
    (void)zv_frame;                                         \
    ZV_TRY(zv_jsr(ctx, (site), (target), NULL));            \
  } while (0)
#define ZV_JSL_INTERPRETED(site, target)                    \
  do {                                                      \
    (void)zv_frame;                                         \
    ZV_TRY(zv_jsl(ctx, (site), (target), NULL));            \
  } while (0)
// The same interpreted call without the post-call yield point (a return site not known exactly).
#define ZV_JSR_INTERPRETED_WATCH(site, target)              \
  do {                                                      \
    (void)zv_frame;                                         \
    ZV_TRY(zv_jsr_watch(ctx, (site), (target), NULL));      \
  } while (0)

// ---- tail jumps ----
// A jump from site to a known target: with a variant for the current M/X this routine's
// return context passes to it and its result passes on unchanged; without one the tail tier
// runs it. A null variants table is a computed target outside the known ones.
static inline ZevazeResult zv_jmp(CpuContext *ctx, const ZvFrame *f, uint32_t site, uint32_t target,
                                  ZevazeFn *const *variants) {
  ctx->pb = (uint8_t)(target >> 16);
  ZevazeFn *fn = zv_pick(variants ? variants[zv_mx(ctx)] : NULL, target, zv_mx(ctx));
  ZevazeResult r;
  if (fn) {
    cpu_tailcall_inherit_return_context(f->entry_s, f->entry_size);
    r = fn(ctx);
    ZevazeStackPop();
    return r;
  }
  if (variants) {
    r = interp_tier_dispatch_tail(ctx, target, site, f->entry_s, f->entry_size);
    ZevazeStackPop();
    return r;
  }
  ZevazeStackPop();
  return interp_tier_dispatch_tail(ctx, target, site, f->entry_s, f->entry_size);
}
#define ZV_JMP(site, target, base)                               \
  do {                                                           \
    ZV_VARIANTS(base);                                           \
    return zv_jmp(ctx, &zv_frame, (site), (target), zv_variants_); \
  } while (0)
#define ZV_JMP_COMPUTED(site, target) return zv_jmp(ctx, &zv_frame, (site), (target), NULL)

// ---- returns ----
// RTS (k = 2) or RTL (k = 3) at site: pulls the return address and settles it (see the
// contract's return rules: the normal return, a rewritten return address, a return owned by
// the interpreter, a non-local return to an older caller, a return to unknown code).
static inline ZevazeResult zv_return(CpuContext *ctx, const ZvFrame *f, int k, uint32_t site) {
  uint16_t s0 = ctx->s;
  uint8_t lo = zv_pull8(ctx);
  uint8_t hi = zv_pull8(ctx);
  uint8_t bank = k == 3 ? zv_pull8(ctx) : ctx->pb;
  uint32_t ret = (uint32_t)bank << 16 | (((uint32_t)(hi << 8 | lo) + 1) & 0xFFFFu);
  uint16_t s1 = ctx->s;
  uint16_t e = f->entry_s;
  uint16_t e_k = (uint16_t)(e + k);
  if (f->entry_size == k && s0 == e) {
    if ((int32_t)ret != f->expected && !cpu_dispatch_has_entry(ctx, ret)) {
      ZevazeStackPop();
      return interp_tier_dispatch_rewritten_return(ctx, ret, site);
    }
    if ((int32_t)ret == f->expected) {
      ZevazeStackPop();
      return 0;
    }
  }
  if (s0 == e) {
    ZevazeStackPop();
    return cpu_dispatch_pc_from(ctx, ret, e_k, site);
  }
  if (interp_bridge_return_targets_owner(s0, s1)) return zv_yield(ctx, ret);
  int32_t skip = cpu_resolve_ancestor_skip(s0);
  if (skip >= 0) {
    ZevazeStackPop();
    return skip;
  }
  if (zv_s_above(s0, e)) {
    ZevazeStackPop();
    if (interp_bridge_has_direct_paired_bounce()) return interp_tier_dispatch_rewritten_return(ctx, ret, site);
    return cpu_dispatch_pc_from(ctx, ret, e_k, site);
  }
  if ((s1 == e && interp_bridge_has_direct_paired_bounce()) || zv_s_above(s1, e)) {
    ZevazeStackPop();
    return interp_tier_dispatch_rewritten_return(ctx, ret, site);
  }
  if (cpu_dispatch_has_entry(ctx, ret)) {
    ZevazeStackPop();
    return cpu_dispatch_pc_from(ctx, ret, e_k, site);
  }
  ZevazeStackPop();
  return interp_tier_dispatch_popped_return(ctx, ret, site, e_k);
}
#define ZV_RTS(site) return zv_return(ctx, &zv_frame, 2, (site))
#define ZV_RTL(site) return zv_return(ctx, &zv_frame, 3, (site))

// RTI: pulls P and unpacks it, steps S over the return address (3 bytes in native mode, 2 in
// emulation mode) without using it, and returns 0.
static inline ZevazeResult zv_rti(CpuContext *ctx) {
  ctx->p = zv_pull8(ctx);
  cpu_unpack_flags(ctx);
  ctx->s = (uint16_t)(ctx->s + (ctx->flag_e ? 2 : 3));
  ZevazeStackPop();
  return 0;
}
#define ZV_RTI()          \
  do {                    \
    (void)zv_frame;       \
    return zv_rti(ctx);   \
  } while (0)

// A routine whose code runs out without a return that can be followed: S := E + Z, result 0.
#define ZV_ABANDON()                                                                   \
  do {                                                                                 \
    ZevazeStackPop();                                                                  \
    return cpu_unresolved_abandon_balanced(ctx, zv_frame.addr, zv_frame.entry_s,       \
                                           zv_frame.entry_size);                       \
  } while (0)
// A routine whose rest, from pc on, is left to the interpreter.
#define ZV_CONTINUE_INTERPRETED(pc)                                                         \
  do {                                                                                      \
    ZevazeStackPop();                                                                       \
    return interp_tier_dispatch_balanced(ctx, (pc), (pc), zv_frame.entry_s, zv_frame.entry_size); \
  } while (0)

// ---- block moves ----
// MVN (step +1) or MVP (step -1) at site: copies bytes src:X -> dst:Y until A wraps to $FFFF,
// DB := dst. The first byte is covered by the block charge; each further byte is a deadline
// point (resuming at the move itself, which the interpreter repeats for the rest) and costs
// 7 cycles. X and Y wrap at 8 bits while the X flag is set.
static inline ZevazeResult zv_block_move_(CpuContext *ctx, uint32_t site, uint8_t dst, uint8_t src,
                                          int step, int yields) {
  ctx->db = dst;
  uint16_t mask = (ctx->flag_x & 1) ? 0x00FF : 0xFFFF;
  for (;;) {
    uint8_t b = cpu_read8(ctx, src, ctx->x);
    cpu_write8(ctx, dst, ctx->y, b);
    ctx->x = (uint16_t)((ctx->x + step) & mask);
    ctx->y = (uint16_t)((ctx->y + step) & mask);
    ctx->a = (uint16_t)(ctx->a - 1);
    if (ctx->a == 0xFFFF) return kZvGoOn;
    if (yields) ZV_TRY(zv_deadline(ctx, site));
    ctx->cycles += 7;
    ctx->master_clock += 56;
  }
}
static inline ZevazeResult zv_block_move(CpuContext *ctx, uint32_t site, uint8_t dst, uint8_t src,
                                         int step) {
  return zv_block_move_(ctx, site, dst, src, step, 1);
}
#define ZV_MVN(site, dst, src)                               \
  do {                                                       \
    (void)zv_frame;                                          \
    ZV_TRY(zv_block_move(ctx, (site), (dst), (src), 1));     \
  } while (0)
#define ZV_MVP(site, dst, src)                               \
  do {                                                       \
    (void)zv_frame;                                          \
    ZV_TRY(zv_block_move(ctx, (site), (dst), (src), -1));    \
  } while (0)
// The same moves without the per-byte deadline point, for a move whose address is not known
// to the byte; the move is bounded (at most 65,536 bytes), so only the cycles go on.
#define ZV_MVN_WATCH(site, dst, src)                                  \
  do {                                                                \
    (void)zv_frame;                                                   \
    ZV_TRY(zv_block_move_(ctx, (site), (dst), (src), 1, 0));          \
  } while (0)
#define ZV_MVP_WATCH(site, dst, src)                                  \
  do {                                                                \
    (void)zv_frame;                                                   \
    ZV_TRY(zv_block_move_(ctx, (site), (dst), (src), -1, 0));         \
  } while (0)
