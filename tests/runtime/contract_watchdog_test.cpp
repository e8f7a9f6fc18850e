/*
 * Tests the frame watchdog and the SNES refresh charge it applies. A counting fake clock replaces
 * the processor-time source, which shows that WatchdogCheck samples time on every 10,000th call
 * and never in frame 0. A frame that has used more than five seconds prints the frame, the game
 * mode and the call stack, then long-jumps to g_watchdog_jmp. Later checks in that frame only
 * charge refresh. Refresh is charged in whole lines of 1,364 master-clock cycles at 40 cycles
 * each, and the remainder is kept in an accumulator.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/cpu_context.h"
#include "runtime/watchdog.h"
#include "runtime/zevaze_stack.h"

namespace {

uint64_t g_watchdog_us;
int g_clock_reads;
// Returns the fake time and counts each read, so tests can see exactly when the watchdog samples
// the clock.
uint64_t counting_clock(void) {
  g_clock_reads++;
  return g_watchdog_us;
}

struct WatchdogTest : ::testing::Test {
  void SetUp() override {
    cpu_state_init(&g_cpu, g_ram);
    snes_refresh_state_set(0, 0);
    g_watchdog_us = 1000000;
    g_clock_reads = 0;
    watchdog_set_clock(counting_clock);
    // Any nonzero frame number, because frame 0 never reads the clock.
    snes_frame_counter = 7;
  }
  void TearDown() override {
    watchdog_set_clock(NULL);
    snes_frame_counter = 0;
    // Clears the call stack and the tripped flag a test may have left behind.
    WatchdogFrameStart();
  }
};

TEST_F(WatchdogTest, RefreshChargesWholeLinesInArrears) {
  const struct {
    const char *name;
    uint64_t acc, upto, clock;
    uint64_t clock_after, acc_after, upto_after;
  } cases[] = {
      {"first charge settles only", 0, 0, 5000, 5000, 0, 5000},
      {"one whole line", 0, 1000, 2364, 2404, 0, 2404},
      {"one cycle short of a line", 0, 1000, 2363, 2363, 1363, 2363},
      {"remainder carries over", 1000, 1000, 1364, 1404, 0, 1404},
      {"three lines and a bit", 0, 100, 100 + 3 * 1364 + 5, 100 + 3 * 1364 + 5 + 120, 5, 100 + 3 * 1364 + 125},
      {"a jump of 4,097 lines is dropped", 7, 1000, 1000 + 5588308, 1000 + 5588308, 0, 1000 + 5588308},
      {"just under the drop span", 0, 1000, 1000 + 5588307, 1000 + 5588307 + 4096 * 40, 1363,
       1000 + 5588307 + 4096 * 40},
      {"clock behind the mark settles only", 50, 9000, 8000, 8000, 50, 8000},
  };
  // Worked case: mark 1000 and clock 2364 give 1364 elapsed cycles, which is one line, so the
  // clock gains 40 to 2404 and the mark moves to it. At 2363 nothing is charged and 1363 stays in
  // the accumulator. A jump of 4,097 lines is dropped with no charge, while 4,096 lines and 1,363
  // cycles still charge 4,096 × 40.
  for (const auto &c : cases) {
    snes_refresh_state_set(c.acc, c.upto);
    g_cpu.master_clock = c.clock;
    // The charge returns its argument unchanged.
    EXPECT_EQ(snes_refresh_charge(123), 123);
    uint64_t acc, upto;
    snes_refresh_state_get(&acc, &upto);
    EXPECT_EQ(g_cpu.master_clock, c.clock_after) << c.name;
    EXPECT_EQ(acc, c.acc_after) << c.name;
    EXPECT_EQ(upto, c.upto_after) << c.name;
  }
}

TEST_F(WatchdogTest, ExemptSkipsTheTimeSinceTheLastCharge) {
  snes_refresh_state_set(0, 1000);
  g_cpu.master_clock = 100000;
  // Exempt keeps the 99,000 cycles since the mark from being charged on the next call.
  snes_refresh_exempt();
  snes_refresh_charge(0);
  EXPECT_EQ(g_cpu.master_clock, 100000u);
  // Both outputs may be null.
  snes_refresh_state_get(NULL, NULL);
}

TEST_F(WatchdogTest, ProcessorTimeIsReadOnEveryTenThousandthCall) {
  WatchdogFrameStart();
  int reads_at_start = g_clock_reads;
  for (int call = 1; call <= 30000; call++) {
    WatchdogCheck();
    // Call 10,000 is the first to read the clock and call 20,000 the second.
    int expected = call / 10000;
    ASSERT_EQ(g_clock_reads - reads_at_start, expected) << "call " << call;
  }
}

TEST_F(WatchdogTest, FirstFrameNeverReadsTheClock) {
  snes_frame_counter = 0;
  WatchdogFrameStart();
  int reads = g_clock_reads;
  for (int i = 0; i < 25000; i++) WatchdogCheck();
  EXPECT_EQ(g_clock_reads, reads);
}

// Runs `calls` WatchdogCheck calls with the clock `used_us` past the frame start; answers
// whether the watchdog long-jumped.
// The checks in a frame of their own, so that no local of the caller lives across the jump.
__attribute__((noinline)) bool checks_trip(int calls) {
  // Volatile, because a local changed between setjmp and the long jump has an indeterminate value
  // after the jump.
  volatile bool tripped = false;
  if (setjmp(g_watchdog_jmp) == 0) {
    for (int i = 0; i < calls; i++) WatchdogCheck();
  } else {
    tripped = true;
  }
  return tripped;
}

bool runs_into_trip(uint64_t used_us, int calls, std::string *report) {
  WatchdogFrameStart();
  g_watchdog_us += used_us;
  testing::internal::CaptureStderr();
  const bool tripped = checks_trip(calls);
  *report = testing::internal::GetCapturedStderr();
  return tripped;
}

TEST_F(WatchdogTest, TripsOnlyPastFiveSeconds) {
  const struct {
    uint64_t used_us;
    bool trips;
  } cases[] = {{4999999, false}, {5000000, false}, {5000001, true}, {6000000, true}};
  for (const auto &c : cases) {
    std::string report;
    EXPECT_EQ(runs_into_trip(c.used_us, 10000, &report), c.trips) << c.used_us;
    EXPECT_EQ(g_watchdog_tripped, c.trips ? 1 : 0);
  }
}

TEST_F(WatchdogTest, TripReportsTheFrameAndTheCallStack) {
  g_ram[0x0100] = 2;
  WatchdogFrameStart();
  ZevazeStackPush("bank_05_8000_M1X1");
  ZevazeStackPush("bank_05_8100_M1X1");
  g_watchdog_us += 6000000;
  testing::internal::CaptureStderr();
  volatile int jumped = 0;
  if (setjmp(g_watchdog_jmp) == 0) {
    for (int i = 0; i < 10000; i++) WatchdogCheck();
  } else {
    jumped = 1;
  }
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(jumped, 1);
  // Frame 7 comes from SetUp and game mode 2 from the work-RAM byte set above. The stack prints
  // innermost first and is followed by the balance auditor's line.
  EXPECT_EQ(err,
            "\n=== WATCHDOG: Frame 7 exceeded 6.0s ===\nGame mode: 2 | WatchdogCheck calls: 10000\n"
            "Call stack (most recent first):\n  [0] bank_05_8100_M1X1\n  [1] bank_05_8000_M1X1\n\n"
            "=== stack-balance auditor: disabled ===\n");
  // Reset, so that later tests see game mode 0.
  g_ram[0x0100] = 0;
}

TEST_F(WatchdogTest, EmptyStackReportNamesTheLastRoutine) {
  std::string report;
  WatchdogFrameStart();
  // With nothing pushed, the report instead names the last routine entered, here "(none)".
  ASSERT_TRUE(runs_into_trip(6000000, 10000, &report));
  EXPECT_NE(report.find("  (empty — last was (none))\n"), std::string::npos);
}

TEST_F(WatchdogTest, AfterATripTheFrameOnlyChargesRefresh) {
  std::string report;
  ASSERT_TRUE(runs_into_trip(6000000, 10000, &report));
  int reads = g_clock_reads;
  snes_refresh_state_set(0, 1000);
  // One whole line past the mark. Reaching 2404 shows refresh is still charged after the trip,
  // while the clock count shows the time is never read again.
  g_cpu.master_clock = 2364;
  for (int i = 0; i < 20000; i++) WatchdogCheck();
  EXPECT_EQ(g_clock_reads, reads);
  EXPECT_EQ(g_cpu.master_clock, 2404u);
}

TEST_F(WatchdogTest, FrameStartClearsTheCallStack) {
  ZevazeStackPush("stale");
  WatchdogFrameStart();
  EXPECT_EQ(g_zevaze_stack_top, 0);
  EXPECT_EQ(g_watchdog_tripped, 0);
}

}  // namespace
