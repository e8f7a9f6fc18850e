// The three clock models the coprocessors run by against the console's master clock of
// 21,477,272 Hz. Each chip keeps one of these records inside its own state and calls the sync
// from its *_sync operation; the record's fields are the chip's to save in its snapshot.
#pragma once
#include <stdint.h>

enum { kCoprocMasterHz = 21477272 };

// Fractional model (DSP-1 at 7,600,000 Hz, CX4 at 20,000,000 Hz): master time converted to chip
// cycles with the remainder carried, so syncs over the halves of a span give exactly the cycles
// of one sync over the whole span.
typedef struct CoprocFracClock {
  uint64_t mark;       // master time caught up to
  uint64_t remainder;  // below kCoprocMasterHz
  int64_t pending;     // chip cycles owed; the chip's steps take their cycles off
  uint8_t busy;        // set while a sync runs, so a nested sync returns at once
} CoprocFracClock;

// One instruction or idle step of the chip; returns the cycles it took. The fractional and budget
// models take 0 (or less) as no time passing, which their step guards bound.
typedef int CoprocStepFn(void *chip);

// Adds the chip cycles of (mark, time] at `rate_hz` to the pending count and moves the mark. A
// time at or before the mark only sets the mark to it.
void coproc_frac_clock_advance(CoprocFracClock *clock, uint64_t time, uint32_t rate_hz);

// Advances to `time`, then runs `step` while cycles are pending, at most pending + 4,096 steps.
// When the guard runs out the pending cycles are dropped and `guard_message` is printed to
// stderr once per process (*guard_reported remembers it); the result is then 0, else 1. A sync
// made from inside a step returns 1 at once without running anything.
int coproc_frac_clock_sync(CoprocFracClock *clock, uint64_t time, uint32_t rate_hz, CoprocStepFn *step,
                           void *chip, const char *guard_message, bool *guard_reported);

// Budget model (SuperFX): a signed budget of master cycles.
typedef struct CoprocBudgetClock {
  uint64_t mark;
  int64_t budget;
} CoprocBudgetClock;

// A time below the mark resets the mark to it and the budget to 0. Otherwise the budget grows by
// the elapsed master cycles and `step` (returning the master cycles it took) runs
// while at least 6 remain, at most 2,000,000 steps per call. Returns the steps run.
uint32_t coproc_budget_clock_sync(CoprocBudgetClock *clock, uint64_t time, CoprocStepFn *step, void *chip);

// Own-clock model (SA-1): the chip's own clock in master cycles; `step` (returning chip cycles;
// fewer than 1 count as 1) runs while the clock is below `time`, each chip cycle taking 2 master cycles. A
// time in the past runs nothing. Returns the steps run.
uint64_t coproc_own_clock_sync(uint64_t *clock, uint64_t time, CoprocStepFn *step, void *chip);
