/*
 * Checks how the main CPU's master clock is mapped onto the sound unit's own cycles, one frame of
 * 357368 master cycles giving 17088 unit cycles. After rtl_apu_frame_start, writes to $2140-$2143
 * are queued with the unit cycle they map to, reads run the unit up to the present, and frame end
 * runs it to the frame's target; without a frame start a write lands in the port at once.
 * Observers can consume writes or answer reads before the unit sees them, and the catch-up debt
 * grows from port touches and wall time. The fixture zeroes the pacing mark and speculative flag
 * first, and afterwards removes the fake wall clock and the frame counter the tests set.
 */
#include <gtest/gtest.h>

#include "bus_fixture.h"
#include "runtime/apu_pacing.h"
#include "runtime/bridge_bus.h"

namespace {

// SetUp zeroes the mark and its flag and turns speculation off, so no test starts with a frame
// already anchored.
struct ApuPacingTest : BusConsole {
  void SetUp() override {
    BusConsole::SetUp();
    rtl_reset_host_pacing();
    rtl_apu_restore_pacing(0, 0);
    RtlSetSpeculativeFrame(0);
  }
  void TearDown() override {
    rtl_apu_set_wall_clock(NULL);
    snes_frame_counter = 0;
    BusConsole::TearDown();
  }
  // Runs the sound unit single cycles until its cycle count reaches `cycle`.
  void run_apu_to(uint64_t cycle) {
    while (console->apu->apu_cycles < cycle) apu_cycle(console->apu);
  }
};

// Guest cycles are the frame counter times 17088 plus floor((master - mark) x 17088 / 357368),
// held at 17087 within a frame. For example master 178684 from mark 0 gives 8544, 900000 still
// gives 17087, a clock behind its mark gives 17087, and frame 3 adds 3 x 17088.
TEST_F(ApuPacingTest, GuestClockMapsTheFramesMasterCycles) {
  const struct {
    const char *what;
    int32_t frame;
    uint64_t mark, master, guest;
  } cases[] = {
      {"frame start", 0, 1000, 1000, 0},
      {"half a frame", 0, 0, 178684, 8544},
      {"last master cycle of the frame", 0, 0, 357367, 17087},
      {"more than a frame past the mark", 0, 0, 900000, 17087},
      {"clock behind the mark", 0, 5000, 10, 17087},
      {"third frame", 3, 0, 178684, 3 * 17088 + 8544},
  };
  for (const auto &c : cases) {
    snes_frame_counter = c.frame;
    rtl_apu_restore_pacing(c.mark, 1);
    EXPECT_EQ(rtl_apu_guest_cycles(c.master), c.guest) << c.what;
  }
}

// The first write anchors guest 0 to the unit's present cycle; each later write is delivered on
// the step past anchor plus its guest offset. At anchor + 8544 port 1 still reads 0, and one more
// cycle brings 0x22.
TEST_F(ApuPacingTest, PortWritesReachTheSmpAtTheirMappedCycle) {
  g_cpu.master_clock = 0;
  rtl_apu_frame_start();
  cpu_write8(&g_cpu, 0x00, 0x2140, 0x11);  // anchors guest 0 to the present APU cycle
  uint64_t anchor = console->apu->apu_cycles;
  g_cpu.master_clock = 178684;             // guest +8544
  cpu_write8(&g_cpu, 0x00, 0x2141, 0x22);
  g_cpu.master_clock = 178684 + 41820;     // guest +10543 (floor of 41820 x 17088 / 357368 = 1999)
  cpu_write8(&g_cpu, 0x00, 0x2140, 0x33);
  // Nothing is delivered at write time: all three wait in the queue until the unit runs.
  ASSERT_EQ(apu_portQueueDepth(console->apu), 3u);
  run_apu_to(anchor + 1);
  EXPECT_EQ(console->apu->in_ports[0], 0x11);
  run_apu_to(anchor + 8544);
  EXPECT_EQ(console->apu->in_ports[1], 0);
  apu_cycle(console->apu);
  EXPECT_EQ(console->apu->in_ports[1], 0x22);
  run_apu_to(anchor + 8544 + 1999);
  // Port 0 keeps the first write's value until the third write's cycle has passed.
  EXPECT_EQ(console->apu->in_ports[0], 0x11);
  apu_cycle(console->apu);
  EXPECT_EQ(console->apu->in_ports[0], 0x33);
}

// A 16-bit write to $2140 queues two byte writes with the one for $2141 (0x12) first; the read
// index wraps by masking with kApuPortQueueSize - 1.
TEST_F(ApuPacingTest, WordWriteSendsTheHighByteFirst) {
  rtl_apu_frame_start();
  cpu_write16(&g_cpu, 0x00, 0x2140, 0x1234);
  ASSERT_EQ(apu_portQueueDepth(console->apu), 2u);
  const ApuPortWrite &first = console->apu->queue[console->apu->queue_read & (kApuPortQueueSize - 1)];
  EXPECT_EQ(first.port, 1);
  EXPECT_EQ(first.value, 0x12);
}

// Reading the ports at master 178684 first runs the unit to at least anchor + 8544, so the values
// set in out_ports are what the read returns: port 1 in the high byte (0xBBAA), which is also left
// on the open bus.
TEST_F(ApuPacingTest, PortReadCatchesTheUnitUp) {
  g_cpu.master_clock = 0;
  rtl_apu_frame_start();
  cpu_write8(&g_cpu, 0x00, 0x2140, 0x01);
  uint64_t anchor = console->apu->apu_cycles;
  g_cpu.master_clock = 178684;
  console->apu->out_ports[0] = 0xAA;
  console->apu->out_ports[1] = 0xBB;
  EXPECT_EQ(cpu_read16(&g_cpu, 0x00, 0x2140), 0xBBAA);
  EXPECT_GE(console->apu->apu_cycles, anchor + 8544);
  EXPECT_LE(console->apu->apu_cycles, anchor + 8544 + 16);  // at most one instruction beyond
  EXPECT_EQ(g_cpu.open_bus, 0xBB);
}

// Frame end runs the unit a whole frame (17088 cycles) past the anchor even though the code
// stopped at master 1000, and empties the queue.
TEST_F(ApuPacingTest, FrameEndRunsTheUnitToTheFramesTarget) {
  g_cpu.master_clock = 0;
  rtl_apu_frame_start();
  cpu_write8(&g_cpu, 0x00, 0x2140, 0x01);
  uint64_t anchor = console->apu->apu_cycles;
  g_cpu.master_clock = 1000;  // the frame's code ended early
  snes_frame_counter = 1;
  rtl_apu_frame_end();
  EXPECT_GE(console->apu->apu_cycles, anchor + 17088);
  EXPECT_LE(console->apu->apu_cycles, anchor + 17088 + 16);
  EXPECT_EQ(apu_portQueueDepth(console->apu), 0u);
  // A speculative frame runs nothing; the next normal frame end catches up.
  g_cpu.master_clock = 357368;
  rtl_apu_frame_start();
  snes_frame_counter = 2;
  // A speculative frame end runs nothing; the normal frame end that follows catches the unit up to
  // two frames past the anchor.
  RtlSetSpeculativeFrame(1);
  uint64_t before = console->apu->apu_cycles;
  rtl_apu_frame_end();
  EXPECT_EQ(console->apu->apu_cycles, before);
  RtlSetSpeculativeFrame(0);
  rtl_apu_frame_end();
  EXPECT_GE(console->apu->apu_cycles, anchor + 2 * 17088);
}

// RtlLastFramePeriods reports the last frame's master cycles in frames: 1.0 before any frame, and
// 2.0 for a frame that ran 2 x 357368 cycles.
TEST_F(ApuPacingTest, ExtendedTimingGrantsAtLeastOneFrame) {
  RtlEnableExtendedFrameTiming();
  EXPECT_EQ(rtl_apu_extended_frame_timing(), 1);
  EXPECT_EQ(RtlLastFramePeriods(), 1.0);
  g_cpu.master_clock = 0;
  rtl_apu_frame_start();
  cpu_write8(&g_cpu, 0x00, 0x2140, 0x01);
  g_cpu.master_clock = 2 * 357368;  // a frame that ran twice as long
  snes_frame_counter = 1;
  rtl_apu_frame_end();
  EXPECT_DOUBLE_EQ(RtlLastFramePeriods(), 2.0);
}

// Each N is a distinct function, giving nine observers to register; only N == 1 handles a read
// (answering 0x42) or consumes a write.
int g_observer_calls;
template <int N>
int read_observer(uint16_t addr, uint8_t *value) {
  g_observer_calls++;
  if (N == 1) {
    *value = 0x42;
    return 1;
  }
  return 0;
}
template <int N>
int write_observer(uint16_t addr, uint8_t value) {
  g_observer_calls++;
  return N == 1;
}

// NULL is refused and eight of each kind are accepted. Adding one already present returns 1
// without using a slot, since the ninth is still refused afterwards; removing one frees a slot for
// it.
TEST_F(ApuPacingTest, AtMostEightObserversOfEachKind) {
  EXPECT_EQ(RtlAddApuPortObserver(NULL), 0);
  RtlApuPortWriteObserver *w[9] = {write_observer<10>, write_observer<11>, write_observer<12>, write_observer<13>,
                                   write_observer<14>, write_observer<15>, write_observer<16>, write_observer<17>,
                                   write_observer<18>};
  for (int i = 0; i < 8; i++) EXPECT_EQ(RtlAddApuPortObserver(w[i]), 1) << i;
  EXPECT_EQ(RtlAddApuPortObserver(w[3]), 1);  // already there: no duplicate
  EXPECT_EQ(RtlAddApuPortObserver(w[8]), 0);  // the ninth is refused
  g_observer_calls = 0;
  // Eight non-consuming observers are each called once for the write and none consumes it, so the
  // result is 0.
  EXPECT_EQ(rtl_apu_port_observers_filter(0x2140, 1), 0);
  EXPECT_EQ(g_observer_calls, 8);
  RtlRemoveApuPortObserver(w[0]);
  EXPECT_EQ(RtlAddApuPortObserver(w[8]), 1);
  for (int i = 1; i < 9; i++) RtlRemoveApuPortObserver(w[i]);
  RtlRemoveApuPortObserver(w[0]);

  RtlApuPortReadObserver *r[9] = {read_observer<20>, read_observer<21>, read_observer<22>, read_observer<23>,
                                  read_observer<24>, read_observer<25>, read_observer<26>, read_observer<27>,
                                  read_observer<28>};
  EXPECT_EQ(RtlAddApuPortReadObserver(NULL), 0);
  for (int i = 0; i < 8; i++) EXPECT_EQ(RtlAddApuPortReadObserver(r[i]), 1) << i;
  EXPECT_EQ(RtlAddApuPortReadObserver(r[8]), 0);
  for (int i = 0; i < 8; i++) RtlRemoveApuPortReadObserver(r[i]);
}

// A write observer that returns 1 keeps the write off the queue; once it is removed the same write
// is queued.
TEST_F(ApuPacingTest, ConsumingWriteObserverKeepsTheWriteFromTheUnit) {
  rtl_apu_frame_start();
  ASSERT_EQ(RtlAddApuPortObserver(write_observer<1>), 1);
  cpu_write8(&g_cpu, 0x00, 0x2140, 0x99);
  EXPECT_EQ(apu_portQueueDepth(console->apu), 0u);
  RtlRemoveApuPortObserver(write_observer<1>);
  cpu_write8(&g_cpu, 0x00, 0x2140, 0x99);
  EXPECT_EQ(apu_portQueueDepth(console->apu), 1u);
}

// Read observers are asked in the order added until one handles the byte: <0> passes, <1> answers
// 0x42, <2> is never called. A word read asks for each byte, and with none registered the passed
// value comes back.
TEST_F(ApuPacingTest, ReadObserversSeeEachByteUntilOneHandlesIt) {
  ASSERT_EQ(RtlAddApuPortReadObserver(read_observer<0>), 1);
  ASSERT_EQ(RtlAddApuPortReadObserver(read_observer<1>), 1);
  ASSERT_EQ(RtlAddApuPortReadObserver(read_observer<2>), 1);
  g_observer_calls = 0;
  EXPECT_EQ(rtl_apu_port_observers_read(0x2140, 0x10), 0x42);
  EXPECT_EQ(g_observer_calls, 2);
  EXPECT_EQ(cpu_read16(&g_cpu, 0x00, 0x2142), 0x4242);
  RtlRemoveApuPortReadObserver(read_observer<0>);
  RtlRemoveApuPortReadObserver(read_observer<1>);
  RtlRemoveApuPortReadObserver(read_observer<2>);
  EXPECT_EQ(rtl_apu_port_observers_read(0x2140, 0x10), 0x10);
}

// Lets the test step wall time by hand, in milliseconds.
uint64_t g_wall_ms;
uint64_t fake_wall(void) { return g_wall_ms; }

// Debt is 1024 per millisecond of wall time, from the second call on and at most 32 ms per call,
// so 10 then 100 ms give (10 + 32) x 1024. A port touch estimate of 256 adds 256 x 2 / 7. While
// the interpreter drives the unit, neither another 256 nor 10 ms adds anything.
TEST_F(ApuPacingTest, CatchUpDebtFromPortTouchesAndStaleWallTime) {
  rtl_apu_set_wall_clock(fake_wall);
  g_wall_ms = 5000;
  console->timing.apu_catchup_debt = 0;
  rtl_accumulate_apu_catchup();  // first grant time only
  EXPECT_DOUBLE_EQ(console->timing.apu_catchup_debt, 0.0);
  g_wall_ms += 10;               // no consumer drains the ring: wall time is granted
  rtl_accumulate_apu_catchup();
  EXPECT_DOUBLE_EQ(console->timing.apu_catchup_debt, 10 * 1024.0);
  g_wall_ms += 100;              // the grant is capped at 32 ms
  rtl_accumulate_apu_catchup();
  EXPECT_DOUBLE_EQ(console->timing.apu_catchup_debt, (10 + 32) * 1024.0);
  console->timing.apu_catchup_debt = 0;
  g_apu_pace_cycles_estimate += 256;  // one sound-port touch by generated code
  rtl_accumulate_apu_catchup();
  EXPECT_NEAR(console->timing.apu_catchup_debt, 256 * 2 / 7.0, 1e-9);
  g_interp_apu_driving = 1;      // the interpreter paces the unit itself
  g_apu_pace_cycles_estimate += 256;
  g_wall_ms += 10;
  rtl_accumulate_apu_catchup();
  EXPECT_NEAR(console->timing.apu_catchup_debt, 256 * 2 / 7.0, 1e-9);
  g_interp_apu_driving = 0;
}

// Reset puts the mark, the last sync master and the refresh point at the master clock (123456),
// clears the flag, frame counter and cycle estimates. Restore keeps the flag as 0 or 1: 7 reads
// back as 1.
TEST_F(ApuPacingTest, ResetPutsThePacingAtTheMasterClock) {
  g_cpu.master_clock = 123456;
  snes_frame_counter = 9;
  g_main_cpu_cycles_estimate = g_apu_pace_cycles_estimate = 77;
  rtl_apu_frame_start();
  rtl_reset_host_pacing();
  uint64_t mark;
  uint8_t flag;
  rtl_apu_snapshot_pacing(&mark, &flag);
  EXPECT_EQ(mark, 123456u);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(snes_frame_counter, 0);
  EXPECT_EQ(g_main_cpu_cycles_estimate + g_apu_pace_cycles_estimate + g_apu_last_sync_cycles, 0u);
  EXPECT_EQ(g_apu_last_sync_master, 123456u);
  uint64_t acc, upto;
  snes_refresh_state_get(&acc, &upto);
  EXPECT_EQ(upto, 123456u);
  rtl_apu_restore_pacing(5, 7);
  rtl_apu_snapshot_pacing(&mark, &flag);
  EXPECT_EQ(mark, 5u);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(g_rtl_host.snes_runahead_active(), 0);  // no host: run-ahead reads as off
}

// With no frame start since the fixture's reset, a write goes straight into in_ports and nothing
// is queued.
TEST_F(ApuPacingTest, TimelineOffWritesThePortAtOnce) {
  cpu_write8(&g_cpu, 0x00, 0x2143, 0x5C);
  EXPECT_EQ(console->apu->in_ports[3], 0x5C);
  EXPECT_EQ(apu_portQueueDepth(console->apu), 0u);
}

// Under the frame timeline with extended timing the bridge's feed leaves the sound unit to be
// placed by guest time, but only once the unit has a guest-time anchor; before that the pending
// time is caught up at once.
TEST_F(ApuPacingTest, BridgeFeedUnderTheFrameTimelineNeedsTheGuestTimeAnchor) {
  // With extended timing and the flag set, the bridge's pending 20000 master cycles (about 956.3
  // unit cycles) are run at once only while the unit has no anchor. An anchored unit gets no
  // catch-up call, but in both cases the pending count is cleared and the last sync master follows
  // the master clock.
  RtlEnableExtendedFrameTiming();
  rtl_apu_restore_pacing(0, 1);
  struct Row {
    const char *name;
    uint8_t anchor;
    bool caught_up;
  } rows[] = {{"no anchor yet: caught up", 0, true}, {"anchored: placed by guest time", 1, false}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Apu *apu = console->apu;
    apu->anchor_valid = r.anchor;
    apu->anchor_guest = apu->anchor_apu = apu->apu_cycles;
    uint64_t calls0, cycles0, calls1, cycles1;
    snes_catchup_stats(&calls0, &cycles0);
    g_bridge_apu_pend = 20000;  // 956.3 S-SMP cycles
    g_cpu.master_clock = 0;
    interp_bridge_flush_apu(&g_cpu);
    snes_catchup_stats(&calls1, &cycles1);
    if (r.caught_up) {
      EXPECT_GE(calls1, calls0 + 1);
      EXPECT_GE(cycles1 - cycles0, 956u);
    } else {
      EXPECT_EQ(calls1, calls0);
    }
    EXPECT_EQ(g_apu_last_sync_master, 0u);
    EXPECT_EQ(g_bridge_apu_pend, 0u);
  }
  // Returns the mark and flag to the fixture's starting state.
  rtl_apu_restore_pacing(0, 0);
}

}  // namespace
