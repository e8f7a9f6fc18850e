// The per-frame watchdog and the console's DRAM refresh, both driven by WatchdogCheck, which
// every generated routine calls at its entry, at every block head and after every call.
// Main thread only.
#pragma once
#include <setjmp.h>
#include <stdint.h>

#include "runtime/cpu_context.h"

// Frames completed since the last reset; defined with the console record, advanced by the
// frame driver.
extern int32_t snes_frame_counter;

// The jump buffer that the frame driver fills with setjmp right after WatchdogFrameStart.
// A trip long-jumps to it with value 1, only while the watchdog is armed (between
// WatchdogFrameStart and WatchdogFrameEnd): nothing with a destructor may be live in the native
// frames between that setjmp and any WatchdogCheck.
extern jmp_buf g_watchdog_jmp;
// 1 after a trip, until the next WatchdogFrameStart.
extern int32_t g_watchdog_tripped;
// The master-clock value up to which refresh has been settled; 0 = none yet.
extern uint64_t g_refresh_charged_upto;

enum {
  kRefreshMasterPerLine = 1364,
  kRefreshMasterPerCharge = 40,
  kRefreshDropSpan = 5588308,   // 4,097 lines: longer gaps are dropped uncharged
  kWatchdogTestEvery = 10000,
};

// Processor time in microseconds. The default reads clock(); tests install their own.
typedef uint64_t WatchdogClockFn(void);
// Installs the processor-time source; null restores the default.
void watchdog_set_clock(WatchdogClockFn *fn);

// Arms the watchdog for a new frame and clears the per-frame runtime state: the
// recompiled-call stack, the pending tail-call context and the interrupt-context depth.
void WatchdogFrameStart(void);
// Disarms the watchdog when the game's part of the frame is over: g_watchdog_jmp is live only
// until RtlRunFrame returns, so code run after that (the host's frame drawer with its raster
// interrupts) is not watched, and WatchdogCheck there only charges refresh.
void WatchdogFrameEnd(void);
// Refresh charge, then the watchdog test: on every 10,000th call of a frame (while the frame
// counter is not 0) reads the processor time and, past 5 s since the frame start, prints the
// report and long-jumps to g_watchdog_jmp. Returns normally otherwise.
void WatchdogCheck(void);
// The refresh charge alone: adds 40 master cycles to g_cpu's master clock per whole scan line
// of 1,364 master cycles elapsed since the last charge. Returns its argument untouched.
int snes_refresh_charge(int cycles);
// The same, with the common case (less than a line since the last charge) inline.
extern uint64_t g_refresh_acc;
static inline void snes_refresh_charge_inline(void) {
  uint64_t now = g_cpu.master_clock;
  uint64_t last = g_refresh_charged_upto;
  if (last != 0 && last <= now && g_refresh_acc + (now - last) < (uint64_t)kRefreshMasterPerLine) {
    g_refresh_acc += now - last;
    g_refresh_charged_upto = now;
    return;
  }
  snes_refresh_charge(0);
}
// Settles refresh up to the current master clock without charging the time since the last one.
void snes_refresh_exempt(void);
// Reads the refresh phase (null outputs are skipped) / puts a saved phase back.
void snes_refresh_state_get(uint64_t *accumulator, uint64_t *charged_upto);
void snes_refresh_state_set(uint64_t accumulator, uint64_t charged_upto);
