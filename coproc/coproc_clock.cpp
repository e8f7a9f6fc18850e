/*
 * Three ways to run a chip's step function until it has caught up with a master-clock time. The
 * fractional clock turns master ticks into chip cycles at a given rate, the budget clock spends
 * master ticks directly, and the own clock counts two master ticks per chip cycle.
 */
#include "coproc/coproc_clock.h"

#include <stdio.h>

void coproc_frac_clock_advance(CoprocFracClock *clock, uint64_t time, uint32_t rate_hz) {
  // A time at or before the mark only moves the mark; nothing runs.
  if (time <= clock->mark) {
    clock->mark = time;
    return;
  }
  // The 128-bit product cannot overflow, and the remainder carries fractions forward: at half of
  // kCoprocMasterHz, 3 ticks give 1 cycle and keep half a cycle.
  unsigned __int128 total = (unsigned __int128)(time - clock->mark) * rate_hz + clock->remainder;
  clock->pending += (int64_t)(total / kCoprocMasterHz);
  clock->remainder = (uint64_t)(total % kCoprocMasterHz);
  clock->mark = time;
}

int coproc_frac_clock_sync(CoprocFracClock *clock, uint64_t time, uint32_t rate_hz, CoprocStepFn *step,
                           void *chip, const char *guard_message, bool *guard_reported) {
  // A sync re-entered from inside step returns at once.
  if (clock->busy) return 1;
  clock->busy = 1;
  coproc_frac_clock_advance(clock, time, rate_hz);
  // Steps that answer 0 or less never lower pending, so pending plus 4096 steps bounds the loop;
  // past that, pending is dropped, 0 is returned and the message prints once per flag.
  int64_t guard = clock->pending > 0 ? clock->pending + 4096 : 0;
  int ok = 1;
  while (clock->pending > 0) {
    if (guard-- <= 0) {
      if (guard_message && guard_reported && !*guard_reported) {
        *guard_reported = true;
        fprintf(stderr, "%s", guard_message);
      }
      clock->pending = 0;
      ok = 0;
      break;
    }
    int cycles = step(chip);
    if (cycles > 0) clock->pending -= cycles;
  }
  clock->busy = 0;
  return ok;
}

uint32_t coproc_budget_clock_sync(CoprocBudgetClock *clock, uint64_t time, CoprocStepFn *step, void *chip) {
  if (time < clock->mark) {
    clock->mark = time;
    clock->budget = 0;
    return 0;
  }
  clock->budget += (int64_t)(time - clock->mark);
  clock->mark = time;
  uint32_t steps = 0;
  // Leftover budget under 6 ticks carries to the next call; each call runs at most 2,000,000
  // steps.
  while (clock->budget >= 6 && steps < 2000000) {
    int cycles = step(chip);
    if (cycles > 0) clock->budget -= cycles;
    steps++;
  }
  return steps;
}

uint64_t coproc_own_clock_sync(uint64_t *clock, uint64_t time, CoprocStepFn *step, void *chip) {
  uint64_t steps = 0;
  while (*clock < time) {
    int cycles = step(chip);
    *clock += 2 * (uint64_t)(cycles > 0 ? cycles : 1);
    steps++;
  }
  return steps;
}
