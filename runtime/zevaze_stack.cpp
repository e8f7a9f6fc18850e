/*
 * Keeps the stack of active generated routines in parallel fixed arrays of 64 slots, indexed by
 * depth. A push past capacity is only counted, and pops drain that count before touching recorded
 * frames, so names and entry S values stay paired with their activations. A push also opens a
 * write-log scope at the first frame whose name starts with a configured prefix; that frame's pop
 * closes it.
 */
#include "runtime/zevaze_stack.h"

#include <stdlib.h>
#include <string.h>

#include "runtime/bus.h"
#include "runtime/cpu_context.h"

int32_t g_zevaze_stack_top;
const char *g_zevaze_stack[kZevazeStackCapacity];
uint16_t g_cpu_entry_s[kZevazeStackCapacity];
uint8_t g_zevaze_host_return_valid[kZevazeStackCapacity];
uint8_t g_zevaze_tail[kZevazeStackCapacity];
uint8_t g_zevaze_pushed_size[kZevazeStackCapacity];
int32_t g_zevaze_stack_unrecorded;
const char *g_last_zevaze_func = "(none)";

static int32_t s_wlog_scope_frame = -1;
static int s_wlog_prefix_read;
static const char *s_wlog_prefix;
static size_t s_wlog_prefix_len;

// Only one scope is open at a time: s_wlog_scope_frame holds the depth index of the frame that
// opened it, or -1 when none is open. The prefix is read from the environment once per process,
// and an unset or empty value gives the default.
static void wlog_scope_on_push(const char *name, int32_t frame) {
  if (s_wlog_scope_frame >= 0 || !wlog_scope_available()) return;
  if (!s_wlog_prefix_read) {
    const char *env = getenv("LUMACART_WLOG_FUNC_PREFIX");
    s_wlog_prefix = (env && *env) ? env : "vram_payload_handler_M";
    s_wlog_prefix_len = strlen(s_wlog_prefix);
    s_wlog_prefix_read = 1;
  }
  if (name && strncmp(name, s_wlog_prefix, s_wlog_prefix_len) == 0) {
    s_wlog_scope_frame = frame;
    wlog_scope_enter(name);
  }
}

void ZevazeStackPush(const char *name) {
  int32_t depth = g_zevaze_stack_top;
  // Full when depth is 64; only indices 0 to 63 are used.
  if (depth > kZevazeStackCapacity - 1) {
    if (getenv("LUMACART_STACK_CAP_ABORT") != NULL) zevaze_stack_cap_abort(name, depth);
    g_zevaze_stack_unrecorded++;
    g_last_zevaze_func = name;
    return;
  }
  g_zevaze_stack[depth] = name;
  g_zevaze_stack_top = depth + 1;
  // Called after the top moves, with this frame's index, which ZevazeStackPop matches as index +
  // 1.
  wlog_scope_on_push(name, depth);
  uint8_t size = g_cpu.pushed_return_size;
  // Any other size is stored as 0.
  g_zevaze_pushed_size[depth] = (size == 2 || size == 3) ? size : 0;
  g_cpu_entry_s[depth] = g_cpu.s;
  g_zevaze_host_return_valid[depth] = 1;
  g_zevaze_tail[depth] = 0;
  g_last_zevaze_func = name;
}

void ZevazeStackPop(void) {
  if (g_zevaze_stack_unrecorded > 0) {
    // The routine leaving was never recorded; the innermost recorded frame is still live.
    g_zevaze_stack_unrecorded--;
    // The count only grows while the stack is full, and pops drain it first, so the depth is 64
    // here and index 63 is valid.
    g_last_zevaze_func = g_zevaze_stack[g_zevaze_stack_top - 1];
    return;
  }
  int32_t depth = g_zevaze_stack_top;
  if (depth >= 1) {
    // Closes the scope when the frame that opened it leaves: a scope opened at index 3 closes on
    // the pop made at depth 4.
    if (depth == s_wlog_scope_frame + 1) {
      wlog_scope_exit();
      s_wlog_scope_frame = -1;
    }
    g_zevaze_stack_top = --depth;
    g_last_zevaze_func = depth > 0 ? g_zevaze_stack[depth - 1] : "(none)";
    return;
  }
  // A pop at depth 0 changes nothing else.
  g_last_zevaze_func = "(none)";
}

void ZevazeStackPopYield(void) { ZevazeStackPop(); }

int zevaze_stack_top_is_current(void) {
  return g_zevaze_stack_top > 0 && g_zevaze_stack_unrecorded == 0;
}

void zevaze_stack_reset(void) {
  g_zevaze_stack_top = 0;
  g_zevaze_stack_unrecorded = 0;
  g_last_zevaze_func = "(none)";
}

void ZevazeStackDump(void) {
  int32_t depth = g_zevaze_stack_top;
  fprintf(stderr, "Zevaze call stack (%d deep):\n", depth);
  for (int32_t i = depth - 1; i >= 0; i--) {
    const char *n = g_zevaze_stack[i];
    fprintf(stderr, "  [%d] %s\n", depth - 1 - i, n ? n : "(null)");
  }
}

void zevaze_stack_cap_abort(const char *name, int depth) {
  fprintf(stderr, "\n[recomp-stack-cap] next=%s depth=%d\n", name ? name : "(null)", depth);
  ZevazeStackDump();
  fflush(stderr);
  abort();
}

void ZevazeStackBalDumpStderr(void) {
  fputs("=== stack-balance auditor: disabled ===\n", stderr);
  fflush(stderr);
}

// Both members end with a comma, so the caller must write another member after them.
void ZevazeStackBalDumpJson(FILE *file) {
  if (!file) return;
  fputs("  \"stack_balance\": [],\n", file);
  fputs("  \"stack_balance_disabled\": true,\n", file);
}
