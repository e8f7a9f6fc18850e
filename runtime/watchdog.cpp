/*
 * Runs the per-frame watchdog and charges DRAM refresh time to the emulated master clock.
 * WatchdogCheck settles refresh on every call, but reads the replaceable processor-time clock only
 * on every 10,000th. Past 5 s since WatchdogFrameStart, it prints the active routine chain and
 * long-jumps out. The refresh phase is shared with the header's inline fast path.
 */
#include "runtime/watchdog.h"

#include <stdio.h>
#include <time.h>

#include "runtime/cpu_context.h"
#include "runtime/return_context.h"
#include "runtime/zevaze_stack.h"

jmp_buf g_watchdog_jmp;
int32_t g_watchdog_tripped;
uint64_t g_refresh_charged_upto;

uint64_t g_refresh_acc;
static uint64_t s_frame_start_us;
static uint8_t s_armed;
static int32_t s_calls;         // calls since the last processor-time test
static uint32_t s_tests;        // processor-time tests this frame

// Processor time, not wall time: clock() ticks scaled to microseconds through a double.
static uint64_t default_clock(void) {
  return (uint64_t)((double)clock() * (1000000.0 / (double)CLOCKS_PER_SEC));
}
static WatchdogClockFn *s_clock = default_clock;

void watchdog_set_clock(WatchdogClockFn *fn) { s_clock = fn ? fn : default_clock; }

// Charges whole lines only and keeps the remainder: acc 0 with 3,000 cycles elapsed gives q = 2,
// acc 272 and 80 cycles added. A zero baseline, or one later than now, only rebaselines and
// charges nothing. charged_upto is set after the charge, so the added cycles are not counted as
// elapsed next time.
static inline void refresh_charge(void) {
  uint64_t now = g_cpu.master_clock;
  uint64_t last = g_refresh_charged_upto;
  if (last != 0 && last <= now) {
    g_refresh_acc += now - last;
    if (g_refresh_acc >= (uint64_t)kRefreshDropSpan) {
      g_refresh_acc = 0;
    } else if (g_refresh_acc >= (uint64_t)kRefreshMasterPerLine) {
      uint64_t q = g_refresh_acc / kRefreshMasterPerLine;
      g_refresh_acc -= q * kRefreshMasterPerLine;
      now += q * kRefreshMasterPerCharge;
      g_cpu.master_clock = now;
    }
  }
  g_refresh_charged_upto = now;
}

int snes_refresh_charge(int cycles) {
  refresh_charge();
  return cycles;
}

void snes_refresh_exempt(void) { g_refresh_charged_upto = g_cpu.master_clock; }

void snes_refresh_state_get(uint64_t *accumulator, uint64_t *charged_upto) {
  if (accumulator) *accumulator = g_refresh_acc;
  if (charged_upto) *charged_upto = g_refresh_charged_upto;
}

void snes_refresh_state_set(uint64_t accumulator, uint64_t charged_upto) {
  g_refresh_acc = accumulator;
  g_refresh_charged_upto = charged_upto;
}

void WatchdogFrameStart(void) {
  s_frame_start_us = s_clock();
  s_armed = 1;
  g_watchdog_tripped = 0;
  s_calls = 0;
  s_tests = 0;
  zevaze_stack_reset();
  cpu_return_context_reset();
}

void WatchdogFrameEnd(void) { s_armed = 0; }

[[noreturn]] static void watchdog_trip(double elapsed) {
  // The call count shown is the number of calls made this frame up to this test.
  fprintf(stderr,
          "\n=== WATCHDOG: Frame %d exceeded %.1fs ===\nGame mode: %d | WatchdogCheck calls: %d\n"
          "Call stack (most recent first):\n",
          snes_frame_counter, elapsed, g_ram[0x0100], (int)(s_tests * (uint32_t)kWatchdogTestEvery));
  int32_t depth = g_zevaze_stack_top;
  if (depth == 0) fprintf(stderr, "  (empty — last was %s)\n", g_last_zevaze_func);
  for (int32_t i = depth - 1; i >= 0; i--)
    fprintf(stderr, "  [%d] %s\n", depth - 1 - i, g_zevaze_stack[i] ? g_zevaze_stack[i] : "(null)");
  fputc('\n', stderr);
  ZevazeStackBalDumpStderr();
  fflush(stderr);
  // Disarmed first, so any check before the next WatchdogFrameStart only charges refresh.
  s_armed = 0;
  g_watchdog_tripped = 1;
  longjmp(g_watchdog_jmp, 1);
}

void WatchdogCheck(void) {
  refresh_charge();
  // No timing while the counter is 0 or outside the armed part of a frame.
  if (snes_frame_counter == 0 || !s_armed) return;
  if (s_calls < kWatchdogTestEvery - 1) {
    s_calls++;
    return;
  }
  s_calls = 0;
  s_tests++;
  uint64_t t = s_clock();
  if (snes_frame_counter == 0) return;
  // The difference is taken as signed, so a clock that goes backwards gives a negative time, which
  // never trips.
  double elapsed = (double)(int64_t)(t - s_frame_start_us) / 1000000.0;
  if (elapsed > 5.0) watchdog_trip(elapsed);
}
