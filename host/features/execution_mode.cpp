/*
 * Decides the execution policy once per run and then answers with it, keeps a bounded list of
 * registered optimization names, and counts fallbacks to the floor, all in plain statics with no
 * locking. lumacart_execution_mode starts from the build default. A recognised
 * LUMACART_EXECUTION_MODE overrides it, and a LUMACART_FORCE_FLOOR that does not start with '0'
 * overrides both to off. The decision and the registered names are printed only on that first
 * call, so only registrations made before it are listed.
 */
#include "host/features/execution_mode.h"

#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

// Once set, lumacart_execution_mode returns s_policy without reading its argument or the
// environment again.
static int s_decided;
static int s_policy;
static const char *s_names[kExecutionModeMaxNames];
// Counts every registration, including those past the 32 stored names.
static unsigned s_registered;
static uint32_t s_fallbacks;

const char *lumacart_execution_mode_name(int policy) {
  switch (policy) {
    case kExecutionModeOn: return "on";
    case kExecutionModeForce: return "force";
    case kExecutionModeVerify: return "verify";
    case kExecutionModeAuto: return "auto";
    // Any value outside 1..4, such as 7 or -1, is named "off".
    default: return "off";
  }
}

// Every policy except off allows optimized paths, unknown values included.
int lumacart_execution_optimized_allowed(int policy) { return policy != kExecutionModeOff; }
// Only off and verify publish the floor's result.
int lumacart_execution_publishes_floor(int policy) {
  return policy == kExecutionModeOff || policy == kExecutionModeVerify;
}
int lumacart_execution_fallback_is_failure(int policy) { return policy == kExecutionModeForce; }

static int parse_mode(const char *text, int *out) {
  static const struct { const char *name; int policy; } kModes[] = {
      {"off", kExecutionModeOff},       {"on", kExecutionModeOn},     {"force", kExecutionModeForce},
      {"verify", kExecutionModeVerify}, {"auto", kExecutionModeAuto}, {"lle", kExecutionModeOff},
      {"hle", kExecutionModeOn},
  };
  for (const auto &m : kModes) {
    // Case-insensitive, so "HLE" and "hle" both mean on and "LLE" means off.
    if (strcasecmp(text, m.name) == 0) {
      *out = m.policy;
      return 1;
    }
  }
  return 0;
}

int lumacart_execution_mode(int build_default) {
  if (s_decided) return s_policy;
  int policy = build_default;
  const char *source = "build default";
  const char *mode = getenv("LUMACART_EXECUTION_MODE");
  if (mode && *mode) {
    int parsed;
    if (parse_mode(mode, &parsed)) {
      policy = parsed;
      source = "LUMACART_EXECUTION_MODE";
    } else {
      fprintf(stderr,
              "[execution_mode] ignoring LUMACART_EXECUTION_MODE='%s' (expected "
              "off|on|force|verify|auto)\n",
              mode);
    }
  }
  const char *floor = getenv("LUMACART_FORCE_FLOOR");
  // Any non-empty value not starting with '0' forces off, e.g. "1" or "yes"; "0" or "00" leave the
  // policy as it is.
  if (floor && *floor && floor[0] != '0') {
    policy = kExecutionModeOff;
    source = "LUMACART_FORCE_FLOOR";
  }
  fprintf(stderr,
          "[execution_mode] policy=%s (default %s, from %s) \u2014 optimized=%s publishes=%s "
          "registered=%u\n",
          lumacart_execution_mode_name(policy), lumacart_execution_mode_name(build_default), source,
          lumacart_execution_optimized_allowed(policy) ? "allowed" : "blocked",
          lumacart_execution_publishes_floor(policy) ? "floor" : "optimized", s_registered);
  // Only the first 32 names were stored: with 40 registrations, 32 names are listed while
  // registered=40 is printed.
  unsigned listed = s_registered < (unsigned)kExecutionModeMaxNames ? s_registered : (unsigned)kExecutionModeMaxNames;
  for (unsigned i = 0; i < listed; i++) fprintf(stderr, "[execution_mode]   optimization[%u]=%s\n", i, s_names[i]);
  if (s_registered == 0)
    fprintf(stderr,
            "[execution_mode] no optimized replacements are registered in this build \u2014 every "
            "policy runs the faithful floor.\n");
  s_policy = policy;
  s_decided = 1;
  return s_policy;
}

void lumacart_execution_register_optimization(const char *name) {
  if (!name || !*name) return;
  // Past capacity the name is not stored but is still counted and printed.
  if (s_registered < kExecutionModeMaxNames) s_names[s_registered] = name;
  s_registered++;
  fprintf(stderr, "[execution_mode] registered optimization: %s\n", name);
}
unsigned lumacart_execution_optimization_count(void) { return s_registered; }

uint32_t lumacart_execution_note_fallback(const char *name) {
  uint32_t total = ++s_fallbacks;
  // Printed for totals 1 to 8, then 256, 512 and so on; the totals in between are only counted.
  if (total <= 8 || total % 256 == 0)
    fprintf(stderr, "[execution_mode] FALLBACK to floor: %s (total %u)\n", name ? name : "(unnamed)",
            (unsigned)total);
  return total;
}
uint32_t lumacart_execution_fallback_count(void) { return s_fallbacks; }

void lumacart_execution_reset_for_tests(void) {
  // s_names is left as it is; with s_registered at zero its old entries are no longer read.
  s_decided = 0;
  s_policy = 0;
  s_registered = 0;
  s_fallbacks = 0;
}
