// The interpreter tiers and their tier-2 site records.
//
// [SECTION] Site and work-RAM routine records
// [SECTION] Tiers
#include "runtime/interp_tier.h"

#include <stdlib.h>
#include <string.h>

#include "hw/snes.h"
#include "runtime/bus.h"
#include "runtime/interp_bridge.h"
#include "runtime/return_context.h"
#include "runtime/zevaze_stack.h"

// The discovery journal and the game's title.
int tier2_capture_append_discovery(const char *title, uint32_t site, uint32_t target, const char *entry_mx,
                                   const char *kind, int outcome, int frame);
const char *rtl_game_title(void);

// ---------------------------------------------------------------------------------------
// [SECTION] Site and work-RAM routine records
// ---------------------------------------------------------------------------------------

enum { kSiteHashSlots = 1024, kRamRoutineSlots = 64, kRamRoutineBytes = 512 };

static Tier2Site *s_sites;
static int s_site_capacity;
static int s_site_hash[kSiteHashSlots];  // record index + 1; 0 = empty
static Tier2RamRoutine s_ram[kRamRoutineSlots];
static int s_ram_count;
static Tier2Counters s_counters;

const char *tier2_site_kind_name(int kind) {
  switch (kind) {
    case kTier2IndirectGoto: return "indirect_goto";
    case kTier2BankMiss: return "bank_miss";
    case kTier2CallGap: return "call_gap";
    case kTier2GotoGap: return "goto_gap";
    default: return "indirect_dispatch";
  }
}

const char *tier2_entry_mx_name(int entry_mx) {
  static const char *names[4] = {"M0X0", "M0X1", "M1X0", "M1X1"};
  return names[entry_mx & 3];
}

static inline uint32_t fold(uint32_t pc) {
  pc &= 0xFFFFFF;
  return pc >= 0x800000 && pc < 0xC00000 ? pc - 0x800000 : pc;
}

static inline unsigned site_slot(uint32_t site, uint32_t target, int mx, int kind) {
  return ((uint32_t)kind ^ (target * 433u ^ ((uint32_t)mx << 8) ^ site)) % kSiteHashSlots;
}

static inline int site_matches(const Tier2Site *s, uint32_t site, uint32_t target, int mx, int kind) {
  return s->site == (int32_t)site && s->target == (int32_t)target && s->entry_mx == mx && s->kind == kind;
}

int interp_tier_note_site(uint32_t site, uint32_t target, int entry_mx, int kind, int outcome) {
  site = fold(site);
  target = fold(target);
  entry_mx &= 3;
  kind &= 0xFF;
  unsigned slot = site_slot(site, target, entry_mx, kind);
  int idx = s_site_hash[slot] - 1;
  if (idx >= 0 && site_matches(&s_sites[idx], site, target, entry_mx, kind)) return idx;
  for (int i = 0; i < s_counters.distinct_sites; i++) {
    if (site_matches(&s_sites[i], site, target, entry_mx, kind)) {
      s_site_hash[slot] = i + 1;
      return i;
    }
  }
  if (s_counters.distinct_sites == s_site_capacity) {
    int capacity = s_site_capacity ? s_site_capacity * 2 : 256;
    Tier2Site *grown = (Tier2Site *)realloc(s_sites, sizeof(Tier2Site) * (size_t)capacity);
    if (!grown) {
      s_counters.overflowed_tuples++;
      return -1;
    }
    s_sites = grown;
    s_site_capacity = capacity;
  }
  idx = s_counters.distinct_sites++;
  Tier2Site *s = &s_sites[idx];
  memset(s, 0, sizeof *s);
  s->site = (int32_t)site;
  s->target = (int32_t)target;
  s->entry_mx = (uint8_t)entry_mx;
  s->kind = (uint8_t)kind;
  s->first_frame = s->last_frame = snes_frame_counter;
  if (!tier2_capture_append_discovery(rtl_game_title(), site, target, tier2_entry_mx_name(entry_mx),
                                      tier2_site_kind_name(kind), outcome, snes_frame_counter))
    s_counters.journal_write_failures++;
  s_site_hash[slot] = idx + 1;
  return idx;
}

static void capture_bytes(uint32_t pc, uint8_t *bytes, uint16_t *likely, uint32_t *hash) {
  uint8_t bank = (uint8_t)(pc >> 16);
  *likely = 0;
  for (int i = 0; i < kRamRoutineBytes; i++) {
    bytes[i] = cpu_read8(&g_cpu, bank, (uint16_t)(pc + i));
    if (!*likely && (bytes[i] == 0x40 || bytes[i] == 0x60 || bytes[i] == 0x6B)) *likely = (uint16_t)(i + 1);
  }
  int n = *likely ? (int)*likely : (int)kRamRoutineBytes;
  uint32_t h = 0x811C9DC5u;
  for (int i = 0; i < n; i++) {
    h ^= bytes[i];
    h *= 16777619u;
  }
  *hash = h;
}

static void note_ram_routine(uint32_t site, uint32_t target, int entry_mx) {
  Tier2RamRoutine *r = NULL;
  for (int i = 0; i < s_ram_count; i++)
    if (s_ram[i].entry_pc == target) r = &s_ram[i];
  if (r) {
    if (r->hits <= 63 && !r->nondeterministic) {
      uint8_t bytes[kRamRoutineBytes];
      uint16_t likely;
      uint32_t hash;
      capture_bytes(target, bytes, &likely, &hash);
      if (likely != r->likely_length || hash != r->hash) r->nondeterministic = 1;
    }
  } else {
    if (s_ram_count == kRamRoutineSlots) {
      s_counters.ram_routine_overflow++;
      return;
    }
    r = &s_ram[s_ram_count++];
    memset(r, 0, sizeof *r);
    r->entry_pc = target;
    r->first_caller = site;
    r->entry_mx = (uint8_t)entry_mx;
    r->first_frame = snes_frame_counter;
    capture_bytes(target, r->bytes, &r->likely_length, &r->hash);
  }
  r->hits++;
}

void interp_tier_note_outcome(uint32_t site, uint32_t target, int entry_mx, int kind, int bridge_result) {
  int idx = interp_tier_note_site(site, target, entry_mx, kind, bridge_result != 0 ? 1 : 0);
  if (idx < 0) return;
  Tier2Site *s = &s_sites[idx];
  if (bridge_result != 0)
    s->clean_hits++;
  else
    s->bail_hits++;
  s->last_frame = snes_frame_counter;
  uint32_t t = fold(target);
  if (t >= 0x7E0000 && t <= 0x7FFFFF) note_ram_routine(fold(site), t, entry_mx & 3);
}

uint64_t interp_tier_hit_count(void) { return s_counters.total_tier_hits; }

void interp_tier2_stats(int *distinct_sites, uint64_t *clean_hits, uint64_t *bail_hits) {
  uint64_t clean = 0, bail = 0;
  for (int i = 0; i < s_counters.distinct_sites; i++) {
    clean += s_sites[i].clean_hits;
    bail += s_sites[i].bail_hits;
  }
  if (distinct_sites) *distinct_sites = s_counters.distinct_sites;
  if (clean_hits) *clean_hits = clean;
  if (bail_hits) *bail_hits = bail;
}

const Tier2Counters *interp_tier2_counters(void) { return &s_counters; }
const Tier2Site *interp_tier2_site_at(int index) {
  return index >= 0 && index < s_counters.distinct_sites ? &s_sites[index] : NULL;
}
void interp_tier2_reset_records(void) {
  free(s_sites);
  s_sites = NULL;
  s_site_capacity = 0;
  memset(s_site_hash, 0, sizeof s_site_hash);
  memset(s_ram, 0, sizeof s_ram);
  s_ram_count = 0;
  memset(&s_counters, 0, sizeof s_counters);
}
int interp_tier2_ram_routine_count(void) { return s_ram_count; }
const Tier2RamRoutine *interp_tier2_ram_routine_at(int index) {
  return index >= 0 && index < s_ram_count ? &s_ram[index] : NULL;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Tiers
// ---------------------------------------------------------------------------------------

static inline int mx_of(const CpuContext *ctx) { return (ctx->flag_m & 1) << 1 | (ctx->flag_x & 1); }

static inline int plain_run(CpuContext *ctx, uint32_t pc, uint16_t exit_s, uint32_t *first,
                            uint32_t *ret) {
  return interp_bridge_enter(ctx, pc & 0xFFFFFF, exit_s, first, ret, 0, 0, 0, 0, NULL, 0, 0);
}

// Runs target through the bridge from the current stack, counting the hit and noting the site
// and its outcome under kind. Returns the bridge's result.
static int noted_run(CpuContext *ctx, uint32_t site, uint32_t target, int kind, uint16_t exit_s,
                     uint32_t *ret) {
  s_counters.total_tier_hits++;
  int mx = mx_of(ctx);
  interp_tier_note_site(site, target, mx, kind, -1);
  int r = plain_run(ctx, target, exit_s, NULL, ret);
  interp_tier_note_outcome(site, target, mx, kind, r);
  return r;
}

static uint32_t wlog_interp_target(void) {
  static int64_t target = -1;
  if (target < 0) {
    const char *v = getenv("LUMACART_WLOG_INTERP_TARGET");
    target = v && *v ? (int64_t)(strtoul(v, NULL, 16) & 0xFFFFFF) : 0xBB8CB5;
  }
  return (uint32_t)target;
}

ZevazeResult interp_tier_dispatch(CpuContext *ctx, uint32_t pc) {
  int r = noted_run(ctx, pc, pc, kTier2IndirectDispatch, ctx->s, NULL);
  if (g_bridge_yield_pending) return kZevazeYield;
  return r >= 2 ? r - 2 : 0;
}

ZevazeResult interp_tier_dispatch_interrupt(CpuContext *ctx, uint32_t pc) {
  cpu_interrupt_context_enter();
  s_counters.total_tier_hits++;
  int mx = mx_of(ctx);
  interp_tier_note_site(pc, pc, mx, kTier2IndirectDispatch, -1);
  int r = interp_bridge_enter(ctx, pc & 0xFFFFFF, ctx->s, NULL, NULL, 0, 0, 0, 0, NULL, 0, 1);
  interp_tier_note_outcome(pc, pc, mx, kTier2IndirectDispatch, r);
  cpu_interrupt_context_leave();
  if (r >= 2) return r - 2;
  return g_bridge_yield_pending ? kZevazeYield : 0;
}

ZevazeResult interp_tier_dispatch_balanced(CpuContext *ctx, uint32_t target, uint32_t site, uint16_t exit_s,
                                           uint8_t frame_size) {
  s_counters.total_tier_hits++;
  int mx = mx_of(ctx);
  if (target != site) interp_tier_note_site(site, target, mx, kTier2IndirectDispatch, -1);
  uint32_t first = target;
  int scoped = (target & 0xFFFFFF) == wlog_interp_target();
  if (scoped) wlog_scope_enter("interp:scoped_target");
  int r = plain_run(ctx, target, exit_s, &first, NULL);
  if (scoped) wlog_scope_exit();
  if (target != site)
    interp_tier_note_outcome(site, target, mx, kTier2IndirectDispatch, r);
  else
    interp_tier_note_outcome(site, first, mx, kTier2IndirectGoto, r);
  if (g_bridge_yield_pending) return kZevazeYield;
  if (r >= 2) return r - 2;
  if (r == 1) {
    if (ctx->s != (uint16_t)(exit_s + frame_size)) {
      int32_t k = cpu_resolve_post_return_skip(ctx->s);
      if (k > 0) return k;
    }
    return 0;
  }
  return cpu_unresolved_abandon_balanced(ctx, site, exit_s, frame_size);
}

ZevazeResult interp_tier_dispatch_tail(CpuContext *ctx, uint32_t target, uint32_t site, uint16_t exit_s,
                                       uint8_t frame_size) {
  if (cpu_interrupt_context_active()) return interp_tier_dispatch_interrupt(ctx, target);
  if (g_bridge_bounce_depth < 1) return interp_tier_dispatch_balanced(ctx, target, site, exit_s, frame_size);
  return interp_bridge_lle_yield_unwind(ctx, target);
}

ZevazeResult interp_tier_dispatch_popped_return(CpuContext *ctx, uint32_t target, uint32_t site,
                                                uint16_t restore_s) {
  int r = noted_run(ctx, site, target, kTier2IndirectDispatch, ctx->s, NULL);
  if (g_bridge_yield_pending) return kZevazeYield;
  if (r >= 2) return r - 2;
  if (r == 0) ctx->s = restore_s;
  return 0;
}

// Inside a bounce, a rewritten return may belong to the interpreted code that bounced: then the
// scheduler takes it over at target.
static int rewritten_return_yields(const CpuContext *ctx) {
  int bf = g_bridge_bounce_frame;
  if (bf == -1) return 1;
  for (int i = bf + 1; i < g_zevaze_stack_top; i++)
    if (g_cpu_entry_s[i] != g_cpu_entry_s[bf]) return 0;
  return bf == 0 || !g_bridge_active || g_bridge_scheduler_mode ||
         (int16_t)(uint16_t)(ctx->s - g_bridge_exit_s) <= 0;
}

ZevazeResult interp_tier_dispatch_rewritten_return(CpuContext *ctx, uint32_t target, uint32_t site) {
  if (g_bridge_bounce_depth > 0 && rewritten_return_yields(ctx))
    return interp_bridge_lle_yield_unwind(ctx, target);
  uint16_t s_entry = ctx->s;
  int r = noted_run(ctx, site, target, kTier2IndirectDispatch, ctx->s, NULL);
  if (g_bridge_yield_pending) return kZevazeYield;
  if (r >= 2) return r - 2;
  if (r == 1) {
    int32_t k = cpu_resolve_post_return_skip(ctx->s);
    return k > 1 ? k : 1;
  }
  ctx->s = s_entry;
  return 0;
}

// A call's continuation: the instruction after the JSR (3 bytes) or JSL (4 bytes) at site.
static inline uint32_t call_continuation(uint32_t site, int pushed_bytes) {
  return (site & 0xFF0000u) | ((site + (pushed_bytes == 3 ? 4u : 3u)) & 0xFFFFu);
}

ZevazeResult interp_tier_run_call_frame(CpuContext *ctx, uint32_t target, uint32_t site, int pushed_bytes,
                                        uint32_t *out_return_pc) {
  uint16_t s_entry = ctx->s;
  uint32_t return_pc = 0xFFFFFFFFu;
  int r = noted_run(ctx, site, target, kTier2IndirectDispatch, ctx->s, &return_pc);
  if (out_return_pc && return_pc != 0xFFFFFFFFu) *out_return_pc = return_pc;
  if (g_bridge_yield_pending) return kZevazeYield;
  if (r >= 2) return r - 2;
  uint16_t balanced = (uint16_t)(s_entry + pushed_bytes);
  if (r == 1) {
    if (ctx->s == balanced) return 0;
    // A return of the other size that still lands right after the call (PHK; JSR to code that
    // ends in RTL, which pulls the caller's bank byte too) goes back into the caller, as the
    // processor would, with S where that return left it.
    if ((return_pc & 0xFFFFFFu) == call_continuation(site, pushed_bytes)) return 0;
    int32_t k = cpu_resolve_post_return_skip(ctx->s);
    return k > 1 ? k : 1;
  }
  ctx->s = balanced;
  return 0;
}

ZevazeResult interp_tier_run_call(CpuContext *ctx, uint32_t target, uint32_t site) {
  return interp_tier_run_call_frame(ctx, target, site, 2, NULL);
}

ZevazeResult interp_tier_dispatch_bank_miss(CpuContext *ctx, uint32_t site, uint16_t exit_s, uint8_t frame_size) {
  int r = noted_run(ctx, site, site, kTier2BankMiss, exit_s, NULL);
  if (g_bridge_yield_pending) return kZevazeYield;
  if (r >= 2) return r - 2;
  if (r == 1) return 0;
  return cpu_unresolved_abandon_balanced(ctx, site, exit_s, frame_size);
}
