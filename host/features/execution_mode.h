// The execution-mode policy: which policy governs optimized replacements of the faithful
// execution path (the "floor"), decided once per run from a build default and the
// environment (LUMACART_EXECUTION_MODE, LUMACART_FORCE_FLOOR); a registry of the optimizations
// a build provides; and a count of fallbacks from an optimized path to the floor. Diagnostics
// go to stderr with the tag "[execution_mode]". Main thread only.
#pragma once
#include <stdint.h>

enum {
  kExecutionModeOff = 0,
  kExecutionModeOn = 1,
  kExecutionModeForce = 2,
  kExecutionModeVerify = 3,
  kExecutionModeAuto = 4,
};
enum { kExecutionModeMaxNames = 32 };

// Decides the policy on the first call (printing the decision) and answers the decided value
// on every later call, whatever the argument.
int lumacart_execution_mode(int build_default);
// "on", "force", "verify", "auto" for 1-4; "off" for anything else.
const char *lumacart_execution_mode_name(int policy);
int lumacart_execution_optimized_allowed(int policy);
int lumacart_execution_publishes_floor(int policy);
int lumacart_execution_fallback_is_failure(int policy);
// Stores a name (the first 32; referenced, not copied) and counts every registration; a NULL
// or empty name is ignored.
void lumacart_execution_register_optimization(const char *name);
unsigned lumacart_execution_optimization_count(void);
// Counts a fallback and returns the new total; totals up to 8 and multiples of 256 are printed.
uint32_t lumacart_execution_note_fallback(const char *name);
uint32_t lumacart_execution_fallback_count(void);
// Forgets the decision, the registry and the fallback count (tests only).
void lumacart_execution_reset_for_tests(void);
