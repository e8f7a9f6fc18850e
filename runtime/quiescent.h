// Until-quiescent runs: the bridge run kind (poll PC -2) that interprets until the code stops
// making progress. These are the checks such a run makes at the top of each step and after
// each executed instruction:
// - it ends when an interrupt is due (console timer IRQ, or a coprocessor's IRQ, with I = 0)
//   or the master-clock deadline has passed;
// - two hardware wait loops are not interpreted: the DP $D9 wait at $C0:84B2 is executed
//   directly, and the V-blank waits on $4212 at the listed PCs move the master clock over the
//   loop in whole loop steps;
// - an idle loop (the same state seen three times within 256 steps without a memory write or a
//   changing hardware read) ends the run at the loop's branch target.
// Switches read once: LUMACART_NO_D9FF and LUMACART_NO_VBLANK_FF (set and not starting with
// "0" turn a skip off) and LUMACART_VFF_LOG. Main thread only.
#pragma once
#include <stdint.h>

#include "runtime/cpu_context.h"
#include "runtime/interp816.h"

enum { kQuiescentRingSize = 64, kQuiescentWindow = 256 };

typedef struct QuiescentSnap {
  uint32_t pbpc;
  uint16_t a, x, y, s, d;
  uint8_t db, pb;
  uint8_t c, z, v, n, i, dflag, m, xf, e;
  uint64_t write_epoch;
  uint64_t volatile_reads;
  uint64_t step;
  uint32_t repeat;
} QuiescentSnap;

typedef struct QuiescentRun {
  QuiescentSnap ring[kQuiescentRingSize];
  uint64_t epoch;    // write epoch remembered at the start and after each restart
  uint64_t changes;  // volatile-change count remembered likewise
} QuiescentRun;

// What the step-top check tells the run loop.
typedef enum QuiescentAction {
  kQuiescentContinue = 0,  // interpret the instruction at the (possibly moved) PC
  kQuiescentEnd = 1,       // end the run with result 1; registers copied, *resume_pc set
  kQuiescentStepDone = 2,  // a wait-loop skip executed this step; count it and go on
} QuiescentAction;

// Zeroes the ring and remembers the live write epoch and volatile-change count.
void quiescent_run_begin(QuiescentRun *q);
// The checks at the top of step `step` (the run's step counter, 0 for the first step). May
// change the interpreter's registers and the master clock (wait-loop skips). On kQuiescentEnd
// the registers are in cpu and g_bridge_resume_pc holds the resume PC.
QuiescentAction quiescent_step_top(QuiescentRun *q, CpuContext *cpu, Interp816 *it, uint64_t step);
// After an executed instruction: on progress (a write, or a hardware read that changed) feeds
// the sound unit, remembers the new values and restarts *step at 0. Returns 1 on progress.
int quiescent_after_step(QuiescentRun *q, CpuContext *cpu, uint64_t *step);
// Forgets the cached switches and the byte test of the DP $D9 loop. For tests.
void quiescent_reset_for_tests(void);
