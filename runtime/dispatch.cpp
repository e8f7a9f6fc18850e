/*
 * Resolves 24-bit program addresses to generated routines by binary search over a pc-sorted table
 * (the game's, or one installed by cpu_select_program), picks the variant for the current M and X
 * flags, and retries the other half of a mirrored bank pair. Routines in work-RAM banks $7E/$7F
 * run only while their live bytes still hash to the guard record; refused or missing routines go
 * to the interpreter tier. A four-slot memo caches recent lookups, and counters plus a bounded
 * refusal table record outcomes.
 */
#include "runtime/dispatch.h"

#include <string.h>

#include "runtime/bus.h"
#include "runtime/interp_tier.h"

// Null means the game's table and guards are in use (active_table, guard_for).
static const DispatchEntry *s_table;
static int32_t s_count;
static const RamRoutineGuard *s_guards;
static int32_t s_guard_count;
static uint64_t s_found, s_missing;

enum { kGuardSites = 32 };
// Refusal counts for up to 32 distinct pcs; once full, any new pc shares slot 0's counter.
static struct {
  uint32_t pc;
  uint64_t refusals;
} s_guard_sites[kGuardSites];
static int32_t s_guard_site_count;

// The last few answers of search: the interpreter asks about the same call targets (and
// their mirrors) over and over. Cleared when another program is selected.
enum { kSearchMemo = 4 };
static struct {
  const DispatchEntry *table;
  int32_t count;
  uint32_t key;
  const DispatchEntry *found;
} s_search_memo[kSearchMemo];
// Round-robin: the slot written is next % 4, so the oldest answer is replaced.
static uint32_t s_search_memo_next;

void cpu_select_program(const DispatchEntry *table, int32_t count, const RamRoutineGuard *guards,
                        int32_t guard_count) {
  s_table = table;
  s_count = table ? count : 0;
  s_guards = table ? guards : NULL;
  // Guards are kept only alongside a table; a null guard array forces a count of 0.
  s_guard_count = table && guards ? guard_count : 0;
  memset(s_search_memo, 0, sizeof s_search_memo);
}

static inline const DispatchEntry *active_table(int32_t *count) {
  if (s_table) {
    *count = s_count;
    return s_table;
  }
  *count = g_dispatch_table_count;
  return g_dispatch_table;
}

static const DispatchEntry *search(uint32_t key) {
  int32_t count;
  const DispatchEntry *t = active_table(&count);
  // A hit also needs the same table pointer and count, so an answer from another table is never
  // reused; not-found results are memoized too.
  for (int i = 0; i < kSearchMemo; i++)
    if (s_search_memo[i].key == key && s_search_memo[i].table == t && s_search_memo[i].count == count && t)
      return s_search_memo[i].found;
  // Lower-bound search: with pcs {$008000, $008100, $00C000} and key $008100, lo goes 0, hi 1,
  // then lo 1, and t[1] matches.
  int32_t lo = 0, hi = count;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (t[mid].pc < key) lo = mid + 1;
    else hi = mid;
  }
  const DispatchEntry *found = (lo < count && t[lo].pc == key) ? &t[lo] : NULL;
  uint32_t slot = s_search_memo_next++ % kSearchMemo;
  s_search_memo[slot].table = t;
  s_search_memo[slot].count = count;
  s_search_memo[slot].key = key;
  s_search_memo[slot].found = found;
  return found;
}

ZvCallOverrideFn *g_zv_call_override;

// Banks with bit 22 clear ($00-$3F, $80-$BF) pair across bit 23, e.g. $008000 with $808000;
// $40-$7F and $C0-$FF get no mirror retry.
static inline int has_mirror(uint32_t pc) { return !(pc & 0x400000u); }
static inline uint32_t mirror_of(uint32_t pc) { return pc ^ 0x800000u; }
static inline ZevazeFn *variant_of(const DispatchEntry *e, const CpuContext *ctx) {
  // Index is M * 2 + X, e.g. M=1, X=0 selects variant[2].
  return e ? e->variant[((ctx->flag_m & 1) << 1) | (ctx->flag_x & 1)] : NULL;
}

// The first guarded variant for target or its mirror, else null.
static ZevazeFn *guarded_variant(CpuContext *ctx, uint32_t target) {
  // An override answer wins over the table and skips the work-RAM guard.
  if (g_zv_call_override) {
    ZevazeFn *o = g_zv_call_override(target, ((ctx->flag_m & 1) << 1) | (ctx->flag_x & 1));
    if (o) return o;
  }
  ZevazeFn *fn = variant_of(search(target), ctx);
  // A refused or absent target variant still lets the mirror be tried.
  if (fn && !cpu_dispatch_ram_guard_reject(ctx, target)) return fn;
  if (has_mirror(target)) {
    uint32_t m = mirror_of(target);
    fn = variant_of(search(m), ctx);
    if (fn && !cpu_dispatch_ram_guard_reject(ctx, m)) return fn;
  }
  return NULL;
}

static inline void enter_at(CpuContext *ctx, uint32_t pc) {
  // 0 tells the routine that no return address was pushed for this entry.
  ctx->pushed_return_size = 0;
  ctx->pb = (uint8_t)(pc >> 16);
}

ZevazeResult cpu_dispatch_pc_from(CpuContext *ctx, uint32_t pc, uint16_t s, uint32_t site) {
  const DispatchEntry *e = search(pc);
  ZevazeFn *fn = variant_of(e, ctx);
  if (fn && !cpu_dispatch_ram_guard_reject(ctx, pc)) {
    s_found++;
    enter_at(ctx, pc);
    return fn(ctx);
  }
  if (has_mirror(pc)) {
    const DispatchEntry *m = search(mirror_of(pc));
    // The mirror branch runs without a guard check: mirror banks are never $7E/$7F. PB still takes
    // the bank of pc, not the mirror's.
    if (m) {
      ZevazeFn *mfn = variant_of(m, ctx);
      enter_at(ctx, pc);
      if (mfn) {
        s_found++;
        return mfn(ctx);
      }
      s_missing++;
      return interp_tier_dispatch_popped_return(ctx, pc, site, s);
    }
  }
  s_missing++;
  // pc has an entry but its variant is absent or guard-refused, so the interpreter runs it.
  if (e) {
    enter_at(ctx, pc);
    return interp_tier_dispatch_popped_return(ctx, pc, site, s);
  }
  // No entry for pc or its mirror: restore S and return 0 so the caller continues itself.
  ctx->s = s;
  ctx->pb = (uint8_t)(pc >> 16);
  return 0;
}

ZevazeResult cpu_dispatch_pc(CpuContext *ctx, uint32_t pc, uint16_t s) {
  return cpu_dispatch_pc_from(ctx, pc, s, 0xFFFFFF);
}

ZevazeResult cpu_dispatch_call_pc(CpuContext *ctx, uint32_t target, uint32_t site) {
  // The return address is site + 2 (the JSR's last byte), pushed high byte first into bank 0 with
  // S decremented after each byte; it is pushed before the lookup so the interpreter fallback also
  // finds it.
  uint16_t ret = (uint16_t)(site + 2);
  cpu_write8(ctx, 0, ctx->s, (uint8_t)(ret >> 8));
  ctx->s--;
  cpu_write8(ctx, 0, ctx->s, (uint8_t)ret);
  ctx->s--;
  ZevazeFn *fn = guarded_variant(ctx, target);
  if (fn) {
    s_found++;
    ctx->pushed_return_size = 2;
    return fn(ctx);
  }
  s_missing++;
  return interp_tier_run_call(ctx, target, site);
}

ZevazeResult cpu_dispatch_call_pc_pushed(CpuContext *ctx, uint32_t target, uint32_t site,
                                         int pushed_size, uint32_t *out_return_pc) {
  ZevazeFn *fn = guarded_variant(ctx, target);
  if (fn) {
    s_found++;
    ctx->pushed_return_size = (uint8_t)pushed_size;
    return fn(ctx);
  }
  s_missing++;
  return interp_tier_run_call_frame(ctx, target, site, pushed_size, out_return_pc);
}

ZevazeResult cpu_dispatch_pc_paired(CpuContext *ctx, uint32_t target, int pushed_size) {
  ZevazeFn *fn = guarded_variant(ctx, target);
  if (fn) {
    s_found++;
    ctx->pushed_return_size = (uint8_t)pushed_size;
    return fn(ctx);
  }
  s_missing++;
  return 0;
}

int cpu_dispatch_has_entry(CpuContext *ctx, uint32_t target) {
  return guarded_variant(ctx, target) != NULL;
}

int cpu_dispatch_inline_arg_bytes(uint32_t target) {
  const DispatchEntry *e = search(target);
  // The mirror is tried only when pc has no entry at all, not when a variant is missing.
  if (!e && has_mirror(target)) e = search(mirror_of(target));
  return e ? e->inline_arg_bytes : 0;
}

static const RamRoutineGuard *guard_for(uint32_t pc) {
  const RamRoutineGuard *g = s_table ? s_guards : g_ram_routine_guards;
  int32_t count = s_table ? s_guard_count : g_ram_routine_guard_count;
  if (!g) return NULL;
  int32_t lo = 0, hi = count;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (g[mid].address < pc) lo = mid + 1;
    else hi = mid;
  }
  return (lo < count && g[lo].address == pc) ? &g[lo] : NULL;
}

int cpu_dispatch_ram_guard_reject(CpuContext *ctx, uint32_t pc) {
  uint8_t bank = (uint8_t)(pc >> 16);
  // Only work-RAM banks are guarded; any other pc is never refused.
  if (bank != 0x7E && bank != 0x7F) return 0;
  const RamRoutineGuard *g = guard_for(pc);
  // 32-bit FNV-1a over the live bytes, read through cpu_read8, which also sets the open-bus latch;
  // the address offset wraps within 16 bits.
  uint32_t hash = 0x811C9DC5u;
  if (g) {
    for (uint32_t i = 0; i < g->length; i++) {
      hash ^= cpu_read8(ctx, bank, (uint16_t)(g->address + i));
      hash *= 0x01000193u;
    }
    if (hash == g->expected_hash) return 0;
  }
  int32_t i = 0;
  while (i < s_guard_site_count && s_guard_sites[i].pc != pc) i++;
  if (i == s_guard_site_count) {
    if (s_guard_site_count < kGuardSites) {
      s_guard_sites[i].pc = pc;
      s_guard_sites[i].refusals = 0;
      s_guard_site_count++;
    } else {
      i = 0;
    }
  }
  uint64_t n = ++s_guard_sites[i].refusals;
  // Logs only when n is a power of two (1st, 2nd, 4th, 8th... refusal) so repeated refusals stay
  // quiet.
  if ((n & (n - 1)) == 0) {
    if (!g)
      fprintf(stderr,
              "[ram-guard] $%06X has an AOT body but no guard record; refusing to bounce, running "
              "interpreter floor [x%llu]\n",
              pc, (unsigned long long)n);
    else
      fprintf(stderr,
              "[ram-guard] $%06X live WRAM bytes no longer match the recompiled snapshot (expected FNV "
              "%08X, got %08X); running interpreter floor [x%llu]\n",
              pc, g->expected_hash, hash, (unsigned long long)n);
    fflush(stderr);
  }
  // A work-RAM pc without a guard record is refused like a mismatch.
  return 1;
}

void cpu_dispatch_found_totals(uint64_t *found, uint64_t *missing) {
  if (found) *found = s_found;
  if (missing) *missing = s_missing;
}

int cpu_dispatch_log_count(void) { return 0; }
const void *cpu_dispatch_log_at(int index) { return NULL; }
void CpuDispatchLogDumpJson(FILE *file) {
  // Writes a fixed fragment ending in a comma, meant to sit inside a larger JSON object.
  if (file) fputs("  \"dispatch_log\": {\"disabled\":true,\"total\":0,\"shown\":0,\"events\":[]},\n", file);
}
