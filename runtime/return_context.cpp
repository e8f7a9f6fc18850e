/*
 * Keeps the pending tail-call return context and the interrupt depth, and works out how many
 * recompiled frames a non-local return must unwind by searching the per-frame arrays from the
 * second-innermost frame outward. cpu_tailcall_inherit_return_context stores one context; the next
 * cpu_take_tailcall_return_context uses it up and marks the taking frame as a tail frame, which
 * the skip counts then leave out. Unresolved abandons are counted per site in a fixed table. An
 * optional trace, set through environment variables, dumps the frame array when a chosen routine
 * is on the stack.
 */
#include "runtime/return_context.h"

#include <stdlib.h>
#include <string.h>

#include "runtime/watchdog.h"
#include "runtime/zevaze_stack.h"

static int32_t s_interrupt_depth;
// There is only one slot, so a second inherit before a take overwrites the first; save and restore
// copy the whole record so that a nested run can put it back.
static CpuTailcallContext s_tail;

void cpu_interrupt_context_enter(void) { s_interrupt_depth++; }
void cpu_interrupt_context_leave(void) {
  // The guard keeps an unmatched leave from driving the depth below zero.
  if (s_interrupt_depth != 0) s_interrupt_depth--;
}
int cpu_interrupt_context_active(void) { return s_interrupt_depth != 0; }

void cpu_tailcall_inherit_return_context(uint16_t s, uint8_t size) {
  s_tail.pending = 1;
  s_tail.s = s;
  s_tail.size = size;
}

int cpu_take_tailcall_return_context(uint16_t *out_s, uint8_t *out_size) {
  int own_frame = zevaze_stack_top_is_current();
  // This runs before the pending check, so the yield form clears the flag even when nothing is
  // pending.
  if (!out_s && own_frame) g_zevaze_host_return_valid[g_zevaze_stack_top - 1] = 0;
  if (!s_tail.pending) return 0;
  if (out_s) *out_s = s_tail.s;
  if (out_size) *out_size = s_tail.size;
  s_tail.pending = 0;
  // skip_above does not count a tail frame, which matches zv_jmp passing its callee's result
  // through unchanged.
  if (out_s && own_frame) g_zevaze_tail[g_zevaze_stack_top - 1] = 1;
  return 1;
}

void cpu_tailcall_context_save(CpuTailcallContext *record) {
  if (record) *record = s_tail;
}
void cpu_tailcall_context_restore(const CpuTailcallContext *record) {
  if (record) s_tail = *record;
}

void cpu_return_context_reset(void) {
  s_tail.pending = 0;
  s_interrupt_depth = 0;
}

// Frames from index `from` to the innermost that unwind (tail frames pass results unchanged).
static int32_t skip_above(int32_t j) {
  // Frame j+1 always counts, then each frame from j+2 to the innermost that is not a tail frame;
  // e.g. top 5, j 1 and frame 4 a tail frame: frames 2 and 3 count, giving 2.
  int32_t k = 1;
  for (int32_t i = j + 2; i < g_zevaze_stack_top; i++)
    if (!g_zevaze_tail[i]) k++;
  return k;
}

// ---- ancestor trace (LUMACART_TRAP_ANCESTOR) ----
static int s_trap_read;
static char s_trap_names[512];
static int32_t s_trap_lo, s_trap_hi;

static void trap_read_settings(void) {
  // The flag is set first, so the environment is read at most once, even when both variables are
  // absent.
  s_trap_read = 1;
  const char *t = getenv("LUMACART_TRAP_ANCESTOR");
  if (t && *t) snprintf(s_trap_names, sizeof s_trap_names, "%s", t);
  const char *f = getenv("LUMACART_TRAP_ANCESTOR_FRAMES");
  // A missing or unparsable range leaves both bounds at 0, which trap_ancestor treats as no frame
  // limit.
  if (!f || sscanf(f, "%d-%d", &s_trap_lo, &s_trap_hi) != 2) s_trap_lo = s_trap_hi = 0;
}

static int trap_name_matches(const char *name) {
  if (!name) return 0;
  const char *p = s_trap_names;
  while (*p) {
    const char *comma = strchr(p, ',');
    // Names are comma-separated substrings of the routine name; empty pieces are skipped, and each
    // piece is cut to 63 bytes before the strstr test.
    size_t len = comma ? (size_t)(comma - p) : strlen(p);
    if (len > 0) {
      char piece[64];
      size_t n = len > 63 ? 63 : len;
      memcpy(piece, p, n);
      piece[n] = 0;
      if (strstr(name, piece)) return 1;
    }
    if (!comma) break;
    p = comma + 1;
  }
  return 0;
}

static void trap_ancestor(uint16_t s0, int32_t result) {
  if (!s_trap_read) trap_read_settings();
  if (!s_trap_names[0]) return;
  // Only a nonzero upper bound turns on the inclusive frame window.
  if (s_trap_hi != 0 && (snes_frame_counter < s_trap_lo || snes_frame_counter > s_trap_hi)) return;
  // At most one report per call, for the outermost matching frame.
  for (int32_t i = 0; i < g_zevaze_stack_top; i++) {
    if (trap_name_matches(g_zevaze_stack[i])) {
      fprintf(stderr, "[trap-anc] f%d ret_s=$%04X top=%d -> skip=%d\n", snes_frame_counter, s0,
              g_zevaze_stack_top, result);
      zevaze_dump_frame_array(stderr, s0);
      return;
    }
  }
}

int32_t cpu_resolve_ancestor_skip(uint16_t s0) {
  int32_t depth = g_zevaze_stack_top;
  if (depth < 2 || depth > kZevazeStackCapacity) return -1;
  int32_t result = -1;
  // The search starts below the innermost frame, which is the returning routine itself, and takes
  // the newest ancestor whose host return is valid and whose entry S equals s0.
  for (int32_t j = depth - 2; j >= 0; j--) {
    if (g_zevaze_host_return_valid[j] && g_cpu_entry_s[j] == s0) {
      result = skip_above(j);
      break;
    }
  }
  trap_ancestor(s0, result);
  return result;
}

int32_t cpu_resolve_post_return_skip(uint16_t s1) {
  int32_t depth = g_zevaze_stack_top;
  if (depth < 2 || depth > kZevazeStackCapacity) return -1;
  for (int32_t i = depth - 2; i >= 0; i--) {
    // The 16-bit cast wraps the sum the way S wraps: entry S $01FD with size 3 matches s1 $0200.
    if (g_zevaze_host_return_valid[i] && (uint16_t)(g_cpu_entry_s[i] + g_zevaze_pushed_size[i]) == s1)
      return skip_above(i);
  }
  return -1;
}

// ---- abandon statistics ----
enum { kAbandonSites = 256 };
typedef struct AbandonSite {
  uint32_t site;
  uint64_t hits;
  int32_t first_frame, last_frame;
  uint8_t last_size;
} AbandonSite;
static AbandonSite s_abandon[kAbandonSites];
static int32_t s_abandon_count;
static uint64_t s_abandon_total, s_abandon_overflow;
static int s_abandon_legacy_warned;

ZevazeResult cpu_unresolved_abandon_balanced(CpuContext *ctx, uint32_t site, uint16_t entry_s,
                                             uint8_t frame_size) {
  if (frame_size == 1) {
    frame_size = 0;
    if (!s_abandon_legacy_warned) {
      s_abandon_legacy_warned = 1;
      fprintf(stderr,
              "[abandon_balanced] LEGACY hrv==1 seen at $%06X (S=$%04X entry_s=$%04X) — a "
              "host_return_valid setter still writes boolean 1; frame size unknown, restoring entry "
              "baseline only\n",
              site, ctx->s, entry_s);
    }
  }
  s_abandon_total++;
  AbandonSite *rec = NULL;
  for (int32_t i = 0; i < s_abandon_count; i++)
    if (s_abandon[i].site == site) { rec = &s_abandon[i]; break; }
  if (!rec) {
    // Once 256 distinct sites are held, a new site is counted only in the overflow total and gets
    // no record, but S is still restored below.
    if (s_abandon_count < kAbandonSites) {
      rec = &s_abandon[s_abandon_count++];
      rec->site = site;
      rec->hits = 0;
      rec->first_frame = snes_frame_counter;
      fprintf(stderr,
              "[unresolved-abandon] first hit site=$%06X frame=%d entry_s=$%04X hrv=%u (handler "
              "side effects SKIPPED — authorize this dispatch)\n",
              site, snes_frame_counter, entry_s, frame_size);
    } else {
      s_abandon_overflow++;
    }
  }
  if (rec) {
    rec->hits++;
    rec->last_frame = snes_frame_counter;
    rec->last_size = frame_size;
  }
  // S is restored as if the frame's return address had been pulled: entry S $01F0 with size 3
  // gives $01F3.
  ctx->s = (uint16_t)(entry_s + frame_size);
  return 0;
}

void cpu_unresolved_abandon_totals(uint64_t *total_hits, int32_t *distinct_sites,
                                   uint64_t *overflowed_hits) {
  if (total_hits) *total_hits = s_abandon_total;
  if (distinct_sites) *distinct_sites = s_abandon_count;
  if (overflowed_hits) *overflowed_hits = s_abandon_overflow;
}

uint64_t cpu_unresolved_abandon_site_hits(uint32_t site) {
  for (int32_t i = 0; i < s_abandon_count; i++)
    if (s_abandon[i].site == site) return s_abandon[i].hits;
  return 0;
}

void CpuUnresolvedAbandonDumpJson(FILE *file) {
  if (!file) return;
  // The member ends with a trailing comma, so the caller must write it inside an enclosing object
  // and follow it with another member.
  fprintf(file, "  \"unresolved_abandons\": {\n");
  fprintf(file, "    \"total_hits\": %llu,\n", (unsigned long long)s_abandon_total);
  fprintf(file, "    \"distinct_sites\": %d,\n", s_abandon_count);
  fprintf(file, "    \"overflowed_hits\": %llu,\n", (unsigned long long)s_abandon_overflow);
  fprintf(file, "    \"sites\": [\n");
  for (int32_t i = 0; i < s_abandon_count; i++) {
    const AbandonSite *r = &s_abandon[i];
    fprintf(file,
            "      {\"site\": \"0x%06X\", \"hits\": %llu, \"first_frame\": %d, \"last_frame\": %d, "
            "\"last_hrv\": %u}%s\n",
            r->site, (unsigned long long)r->hits, r->first_frame, r->last_frame, r->last_size,
            i + 1 < s_abandon_count ? "," : "");
  }
  fprintf(file, "    ]\n");
  fprintf(file, "  },\n");
}

void zevaze_dump_frame_array(FILE *file, uint16_t match_s) {
  if (!file) return;
  int32_t depth = g_zevaze_stack_top;
  for (int32_t i = depth - 1; i >= 0; i--) {
    fprintf(file, "    [%2d] entry_s=$%04X hrv=%u %s%s%s%s\n", i, g_cpu_entry_s[i],
            g_zevaze_pushed_size[i], g_zevaze_stack[i] ? g_zevaze_stack[i] : "?",
            g_zevaze_tail[i] ? " (tail)" : "", i == depth - 1 ? "   <- innermost" : "",
            (match_s != 0 && match_s == g_cpu_entry_s[i]) ? "   <== MATCH" : "");
  }
  fflush(file);
}

int zevaze_snap_lookup(void) { return 0; }
