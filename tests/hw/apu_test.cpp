// The sound unit: boot ROM protocol, port-write queue and its clock, timers, the S-SMP's
// I/O page, halting, and snapshots.
#include <gtest/gtest.h>

#include "tests/hw/apu_fixture.h"

namespace {

// mov $F6,#$5A ; loop: mov a,$F4 ; mov $F7,a ; bra loop
const std::vector<uint8_t> kEchoProgram = {0x8F, 0x5A, 0xF6, 0xE4, 0xF4, 0xC4, 0xF7, 0x2F, 0xFA};

// ---------------------------------------------------------------------------------------
// Boot ROM
// ---------------------------------------------------------------------------------------

TEST_F(ApuTest, BootRomShowsReadyPatternAfterReset) {
  // Reset starts the S-SMP at the boot ROM entry $FFC0. The ROM then shows its ready pattern, $AA
  // on port 0 and $BB on port 1, with the stack at $EF.
  EXPECT_EQ(apu->spc->pc, 0xFFC0);
  ASSERT_TRUE(run_until_out(1, 0xBB, 20000));
  EXPECT_EQ(apu->out_ports[0], 0xAA);
  EXPECT_EQ(apu->spc->sp, 0xEF);
}

TEST_F(ApuTest, BootRomEchoesKickAndRunsUploadedProgram) {
  // The echo program writes $5A to port 2, then keeps copying input port 0 to output port 3.
  ASSERT_TRUE(ipl_upload(0x0200, kEchoProgram, 0x0200));
  for (size_t i = 0; i < kEchoProgram.size(); i++) EXPECT_EQ(apu->ram[0x0200 + i], kEchoProgram[i]);
  ASSERT_TRUE(run_until_out(2, 0x5A, 1000));
  apu_writePortNow(apu, 0, 0x37);
  EXPECT_TRUE(run_until_out(3, 0x37, 1000));
  // The loop spans $0200-$0208, so the PC stays inside it.
  EXPECT_GE(apu->spc->pc, 0x0200);
  EXPECT_LT(apu->spc->pc, 0x0209);
}

TEST_F(ApuTest, UploadCrossingAPageKeepsEveryByte) {
  // 300 bytes are more than the 8-bit transfer index can count, so the index wraps after 255, and
  // the block crosses into page $11 at $1100.
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i * 7 + 3);
  data[0] = 0x2F;  // bra to itself: the program parks once started
  data[1] = 0xFE;
  ASSERT_TRUE(ipl_upload(0x1080, data, 0x1080));
  for (size_t i = 2; i < data.size(); i++) ASSERT_EQ(apu->ram[0x1080 + i], data[i]) << i;
}

// The same protocol driven the way the CPU side drives it in a frame: every port write is
// queued with a guest time stamp and the unit is only run up to guest times.
TEST_F(ApuTest, UploadThroughTheQueueReachesTheBootRom) {
  uint64_t guest = 0;
  // This advances guest time 16 cycles at a time until the port shows the value. It gives up after
  // 2000 steps or when a run stops at its budget.
  auto wait_out = [&](int port, uint8_t value) {
    for (int i = 0; i < 2000 && apu->out_ports[port] != value; i++) {
      guest += 16;
      if (!apu_runToGuestCycle(apu, guest, 1 << 20)) return false;
    }
    return apu->out_ports[port] == value;
  };
  auto send = [&](int port, uint8_t value) {
    // Each write comes 6 guest cycles after the last, so the stamps keep rising.
    guest += 6;
    ASSERT_TRUE(apu_schedulePortWrite(apu, (uint8_t)port, value, guest));
  };
  send(0, 0);  // first write anchors the guest clock
  ASSERT_TRUE(wait_out(1, 0xBB));
  send(2, 0x00);
  send(3, 0x02);
  send(1, 1);
  send(0, 0xCC);
  ASSERT_TRUE(wait_out(0, 0xCC));
  uint8_t index = 0;
  for (uint8_t byte : kEchoProgram) {
    send(1, byte);
    send(0, index);
    ASSERT_TRUE(wait_out(0, index));
    index++;
  }
  send(2, 0x00);
  send(3, 0x02);
  send(1, 0);
  // The kick is the index plus two, here 9 + 2 = 11.
  send(0, (uint8_t)(index + 2));
  ASSERT_TRUE(wait_out(0, (uint8_t)(index + 2)));
  ASSERT_TRUE(wait_out(2, 0x5A));
  send(0, 0x6B);
  EXPECT_TRUE(wait_out(3, 0x6B));
  // Every queued write has been applied by the time the echo appears.
  EXPECT_EQ(apu_portQueueDepth(apu), 0u);
}

TEST_F(ApuTest, TransferReadyAndHleTerminatorStartTheProgram) {
  // This waits for the loader's ready state, and the program is then copied into RAM directly
  // rather than byte by byte.
  ASSERT_TRUE(apu_waitForTransferReady(apu, 1, 0, 20000));
  memcpy(&apu->ram[0x0300], kEchoProgram.data(), kEchoProgram.size());
  // The terminator sends the start address $0300 and the kick, after which every input port reads
  // 0 and the program runs.
  ASSERT_TRUE(apu_finishHleTransfer(apu, 0x0300, 20000));
  for (int p = 0; p < 4; p++) EXPECT_EQ(apu->in_ports[p], 0) << p;
  EXPECT_TRUE(run_until_out(2, 0x5A, 1000));
}

TEST_F(ApuTest, TransferWaitsGiveUpWithinBudget) {
  apu->spc->stopped = 1;  // nobody answers
  // With no answer, 0x42 is still left on port 1 and exactly the 500-cycle budget is spent.
  EXPECT_FALSE(apu_waitForTransferReady(apu, 1, 0x42, 500));
  EXPECT_EQ(apu->in_ports[1], 0x42);
  EXPECT_EQ(apu->apu_cycles, 500u);
  // The terminator's port writes are made before the wait: the $CC kick on port 0 and $1234 split
  // low and high over ports 2 and 3.
  EXPECT_FALSE(apu_finishHleTransfer(apu, 0x1234, 300));
  EXPECT_EQ(apu->in_ports[0], 0xCC);
  EXPECT_EQ(apu->in_ports[2], 0x34);
  EXPECT_EQ(apu->in_ports[3], 0x12);
}

// ---------------------------------------------------------------------------------------
// Port-write queue
// ---------------------------------------------------------------------------------------

TEST_F(ApuTest, QueuedWritesAreStampedAgainstTheFirstWrite) {
  // After 100 cycles the first write anchors guest 5000 to unit cycle 100, so 5300 maps to 100 +
  // 300 = 400.
  run(100);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 0x11, 5000));
  ASSERT_TRUE(apu_schedulePortWrite(apu, 1, 0x22, 5300));
  EXPECT_EQ(apu->queue[0].stamp, 100u);
  EXPECT_EQ(apu->queue[1].stamp, 400u);
  // A run to an earlier guest time still reaches every queued write.
  ASSERT_TRUE(apu_runToGuestCycle(apu, 5150, 100000));
  EXPECT_EQ(apu->apu_cycles, 401u);
  EXPECT_EQ(apu->in_ports[0], 0x11);
  EXPECT_EQ(apu->in_ports[1], 0x22);
  EXPECT_EQ(apu_portQueueDepth(apu), 0u);
  // 6000 maps to 100 + 1000 = 1100.
  ASSERT_TRUE(apu_runToGuestCycle(apu, 6000, 100000));
  EXPECT_EQ(apu->apu_cycles, 1100u);
  // 5500 maps to 600, which is already behind the count.
  ASSERT_TRUE(apu_runToGuestCycle(apu, 5500, 100000));
  EXPECT_EQ(apu->apu_cycles, 1100u) << "never runs backwards";
}

TEST_F(ApuTest, WriteBecomesVisibleOnTheCycleOfItsStamp) {
  // The first write anchors guest 0 at cycle 0, so the second is stamped 40.
  ASSERT_TRUE(apu_schedulePortWrite(apu, 2, 0x99, 0));
  ASSERT_TRUE(apu_schedulePortWrite(apu, 2, 0x77, 40));
  run(40);
  EXPECT_EQ(apu->in_ports[2], 0x99);
  apu_cycle(apu);  // the cycle at count 40 applies it before anything else
  EXPECT_EQ(apu->in_ports[2], 0x77);
}

struct StampCase {
  const char *name;
  uint64_t run_before_second;  // APU cycles run between the two writes
  uint64_t first_guest, second_guest;
  uint64_t want_second_stamp;
};

TEST_F(ApuTest, StampsNeverFallBehindTheUnitOrThePreviousWrite) {
  // In the first case the stamp is 1300 - 1000 = 300. In the second, 100 would lie behind the 500
  // cycles already run, so it rises to 500. A backwards guest time gives the current count, 0 or
  // 50.
  const StampCase cases[] = {
      {"in the future", 0, 1000, 1300, 300},
      {"unit already ran past it", 500, 1000, 1100, 500},
      {"guest time went backwards", 0, 1000, 400, 0},
      {"backwards after running", 50, 1000, 400, 50},
  };
  for (const StampCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Reset comes before each case, so the two writes fill queue entries 0 and 1.
    apu_reset(apu);
    ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 1, c.first_guest));
    run(c.run_before_second);
    ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 2, c.second_guest));
    EXPECT_EQ(apu->queue[1].stamp, c.want_second_stamp);
    EXPECT_GE(apu->queue[1].stamp, apu->queue[0].stamp);
  }
}

TEST_F(ApuTest, ReanchoredWritesKeepStampsRising) {
  // Guest 1000 anchors at cycle 0.
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 1, 1000));
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 2, 1600));  // stamp 600
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 3, 200));   // backwards: re-anchored at 0
  // Guest 200 is anchored at cycle 0, but the stamp cannot drop below the previous 600.
  EXPECT_EQ(apu->queue[2].stamp, 600u);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 4, 300));   // 100 past the new anchor
  // 100 is still below 600, so the stamp stays at 600.
  EXPECT_EQ(apu->queue[3].stamp, 600u);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 5, 1000));
  // 1000 is 800 past the new anchor, so the stamp rises to 800.
  EXPECT_EQ(apu->queue[4].stamp, 800u);
}

TEST_F(ApuTest, SameStampWritesApplyInOrderWithinOneCycle) {
  // Both writes are stamped 0: the first anchors guest 10 at cycle 0, and the second has the same
  // guest time.
  ASSERT_TRUE(apu_schedulePortWrite(apu, 3, 0x01, 10));
  ASSERT_TRUE(apu_schedulePortWrite(apu, 3, 0x02, 10));
  apu_cycle(apu);
  EXPECT_EQ(apu_portQueueDepth(apu), 0u);
  // Both writes apply in queue order, so the later value wins.
  EXPECT_EQ(apu->in_ports[3], 0x02);
}

TEST_F(ApuTest, FullQueueRefusesWritesUntilOneIsApplied) {
  for (int i = 0; i < kApuPortQueueSize; i++)
    ASSERT_TRUE(apu_schedulePortWrite(apu, 0, (uint8_t)i, 100 + (uint64_t)i)) << i;
  EXPECT_EQ(apu_portQueueDepth(apu), 1024u);
  uint64_t last_stamp = apu->last_apu_stamp;
  // A write to a full queue is refused and changes neither the queue nor the last APU stamp.
  EXPECT_FALSE(apu_schedulePortWrite(apu, 1, 0xEE, 5000));
  EXPECT_EQ(apu_portQueueDepth(apu), 1024u);
  EXPECT_EQ(apu->last_apu_stamp, last_stamp);
  // The last accepted guest time, 100 + 1023, is kept as well.
  EXPECT_EQ(apu->last_guest_stamp, 100u + 1023);
  apu_cycle(apu);  // applies the write stamped 0
  EXPECT_EQ(apu_portQueueDepth(apu), 1023u);
  EXPECT_TRUE(apu_schedulePortWrite(apu, 1, 0xEE, 5000));
  EXPECT_EQ(apu_portQueueDepth(apu), 1024u);
}

TEST_F(ApuTest, RunsWithoutAnchorOrBudget) {
  // No write has been queued, so there is no anchor to convert guest time through. The call
  // succeeds without running.
  EXPECT_TRUE(apu_runToGuestCycle(apu, 100000, 100000));
  EXPECT_EQ(apu->apu_cycles, 0u) << "no anchor: nothing runs";
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 1, 10));
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 2, 910));
  // Guest 910 is stamped 900. Guest 2000 maps to 1990, far beyond a budget of 100, so the run
  // stops after 100 cycles and reports failure.
  EXPECT_FALSE(apu_runToGuestCycle(apu, 2000, 100));
  EXPECT_EQ(apu->apu_cycles, 100u);
  EXPECT_TRUE(apu_runToGuestCycle(apu, 5, 100000)) << "below the anchor: nothing to do";
  EXPECT_EQ(apu->apu_cycles, 100u);
  // 100 more cycles reach only 200, short of the write stamped 900.
  EXPECT_FALSE(apu_runUntilPortQueueEmpty(apu, 100));
  // The write at 900 is applied on the cycle that brings the count to 901.
  EXPECT_TRUE(apu_runUntilPortQueueEmpty(apu, 100000));
  EXPECT_EQ(apu->apu_cycles, 901u);
}

TEST_F(ApuTest, ClearingTheQueueKeepsTheClock) {
  run(77);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 1, 5));
  // Clearing drops the queued write and the anchor, while the cycle count of 77 stays.
  apu_clearPortQueue(apu);
  EXPECT_EQ(apu_portQueueDepth(apu), 0u);
  EXPECT_EQ(apu->anchor_valid, 0);
  EXPECT_EQ(apu->apu_cycles, 77u);
}

TEST_F(ApuTest, PortScheduleImageRoundTrips) {
  run(33);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 1, 0xAB, 1000));
  ASSERT_TRUE(apu_schedulePortWrite(apu, 2, 0xCD, 1010));
  // The block is prefilled with $FF so that bytes the save skips stand out.
  std::vector<uint8_t> block(kApuPortSchedBlockSize, 0xFF);
  apu_port_sched_save(apu, block.data());
  // Entries are 16 bytes each, and entry 1's port and value sit at bytes 8 and 9 of it.
  EXPECT_EQ(block[16 * 1 + 8], 2);     // port of entry 1
  EXPECT_EQ(block[16 * 1 + 9], 0xCD);  // value of entry 1
  EXPECT_EQ(block[16 * 1 + 10], 0);    // padding written as zero
  // 1024 entries of 16 bytes fill the first 16384 bytes, and the counters follow at fixed offsets.
  EXPECT_EQ(block[16384 + 4], 2);      // write index
  EXPECT_EQ(block[16392], 33);         // APU cycle count
  EXPECT_EQ(block[16432], 1);          // anchor valid
  EXPECT_EQ(block[16433], 0);

  Apu *other = apu_init();
  apu_reset(other);
  apu_port_sched_restore(other, block.data());
  EXPECT_EQ(apu_portQueueDepth(other), 2u);
  EXPECT_EQ(other->apu_cycles, 33u);
  // Entry 1 was stamped 33 + (1010 - 1000) = 43.
  EXPECT_EQ(other->queue[1].stamp, 43u);
  // Calls with a null unit or a null block return without crashing.
  apu_port_sched_save(nullptr, block.data());
  apu_port_sched_restore(other, nullptr);
  apu_free(other);
}

// ---------------------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------------------

struct TimerCase {
  const char *name;
  int timer;
  uint8_t target;
  uint64_t cycles;
  uint8_t want;
};

TEST_F(ApuTest, TimersCountAtTheirRates) {
  // Timers 0 and 1 tick every 128 cycles and timer 2 every 16, and the 4-bit output rises once per
  // `target` ticks. So 16 x 17 cycles at target 1 give 17, which reads as 1, and target 0 means
  // 256 ticks.
  const TimerCase cases[] = {
      {"timer 2 ticks every 16 cycles", 2, 4, 16 * 4 * 3, 3},
      {"timer 0 ticks every 128 cycles", 0, 2, 128 * 2 * 5, 5},
      {"timer 1 with target 1", 1, 1, 128 * 7, 7},
      {"4-bit output wraps", 2, 1, 16 * 17, 1},
      {"target 0 counts 256 ticks", 2, 0, 16 * 256, 1},
      {"target 0, not yet", 2, 0, 16 * 255, 0},
  };
  for (const TimerCase &c : cases) {
    SCOPED_TRACE(c.name);
    apu_reset(apu);
    // The halted S-SMP cannot touch the timer registers during the run.
    apu->spc->stopped = 1;
    // Targets sit at $FA-$FC and outputs at $FD-$FF.
    apu_cpuWrite(apu, 0xFA + c.timer, c.target);
    // Control bits 0-2 enable timers 0-2.
    apu_cpuWrite(apu, 0xF1, (uint8_t)(1 << c.timer));
    run(c.cycles);
    EXPECT_EQ(apu_cpuRead(apu, 0xFD + c.timer), c.want);
    EXPECT_EQ(apu_cpuRead(apu, 0xFD + c.timer), 0) << "reading clears the output";
  }
}

TEST_F(ApuTest, ControlRegisterResetsOnlyNewlyEnabledTimers) {
  apu->spc->stopped = 1;
  apu_cpuWrite(apu, 0xFC, 1);
  apu_cpuWrite(apu, 0xF1, 0x04);
  // 48 cycles are three timer 2 ticks at target 1, so the output reaches 3.
  run(16 * 3);
  apu->in_ports[0] = 1;
  apu->in_ports[1] = 2;
  apu->in_ports[2] = 3;
  apu_cpuWrite(apu, 0xF1, 0x14);  // timer 2 stays on, ports 0/1 cleared
  // Bit 2 stayed set, so timer 2 was not newly enabled and keeps its output.
  EXPECT_EQ(apu->timers[2].counter, 3);
  EXPECT_EQ(apu->in_ports[0], 0);
  EXPECT_EQ(apu->in_ports[1], 0);
  EXPECT_EQ(apu->in_ports[2], 3);
  apu_cpuWrite(apu, 0xF1, 0x20);  // timer 2 off, ports 2/3 cleared
  EXPECT_EQ(apu->in_ports[2], 0);
  // Turning a timer off keeps its output.
  EXPECT_EQ(apu->timers[2].counter, 3);
  apu_cpuWrite(apu, 0xF1, 0x04);  // enabled again: counter restarts
  EXPECT_EQ(apu->timers[2].counter, 0);
  // Control bit 7 was clear in every write, so the boot ROM window is off.
  EXPECT_EQ(apu->rom_enabled, 0);
}

// ---------------------------------------------------------------------------------------
// I/O page and the boot ROM window
// ---------------------------------------------------------------------------------------

TEST_F(ApuTest, IoPageReadsAndWrites) {
  // The RAM under $F0 and $FA is set so the reads show it is not returned: these registers read 0.
  apu->ram[0x00F0] = 0x55;
  apu->ram[0x00FA] = 0x66;
  EXPECT_EQ(apu_cpuRead(apu, 0xF0), 0);
  EXPECT_EQ(apu_cpuRead(apu, 0xF1), 0);
  EXPECT_EQ(apu_cpuRead(apu, 0xFA), 0);
  // $F8 and $F9 read back what was written.
  apu_cpuWrite(apu, 0xF8, 0x12);
  apu_cpuWrite(apu, 0xF9, 0x34);
  EXPECT_EQ(apu_cpuRead(apu, 0xF8), 0x12);
  EXPECT_EQ(apu_cpuRead(apu, 0xF9), 0x34);
  // $F5 is output port 1.
  apu_cpuWrite(apu, 0xF5, 0x9A);
  EXPECT_EQ(apu->out_ports[1], 0x9A);
  EXPECT_EQ(apu->ram[0x00F5], 0x9A) << "writes land in RAM too";
  // $F7 reads CPU-side input port 3.
  apu->in_ports[3] = 0x4E;
  EXPECT_EQ(apu_cpuRead(apu, 0xF7), 0x4E);
}

TEST_F(ApuTest, DspRegistersThroughF2F3) {
  // $F2 selects S-DSP register $0C, which the unit holds as master_left, and $F3 writes it.
  apu_cpuWrite(apu, 0xF2, 0x0C);
  apu_cpuWrite(apu, 0xF3, 0x7F);
  EXPECT_EQ(apu->dsp->master_left, 0x7F);
  EXPECT_EQ(apu_cpuRead(apu, 0xF3), 0x7F);
  uint8_t before[128];
  memcpy(before, apu->dsp->regs, sizeof(before));
  apu_cpuWrite(apu, 0xF2, 0x8C);  // at $80 and above: no S-DSP effect
  apu_cpuWrite(apu, 0xF3, 0x11);
  EXPECT_EQ(memcmp(before, apu->dsp->regs, sizeof(before)), 0);
  EXPECT_EQ(apu->dsp->master_left, 0x7F);
  // The ignored write still lands in RAM at $F3.
  EXPECT_EQ(apu->ram[0x00F3], 0x11);
  EXPECT_EQ(apu_cpuRead(apu, 0xF3), 0x7F) << "reads mirror $00-$7F";
  // $F2 keeps the full written value, bit 7 included.
  EXPECT_EQ(apu_cpuRead(apu, 0xF2), 0x8C);
}

TEST_F(ApuTest, BootRomWindowFollowsControlBit7) {
  // With the boot ROM window on, writes to $FFC0 still go to RAM while reads come from the ROM.
  apu_cpuWrite(apu, 0xFFC0, 0x42);
  EXPECT_EQ(apu->ram[0xFFC0], 0x42);
  EXPECT_EQ(apu_cpuRead(apu, 0xFFC0), kApuBootRom[0]);
  // The ROM's last two bytes are the reset vector $FFC0.
  EXPECT_EQ(apu_cpuRead(apu, 0xFFFE), 0xC0);
  EXPECT_EQ(apu_cpuRead(apu, 0xFFFF), 0xFF);
  // Clearing control bit 7 exposes the RAM underneath, and setting it again brings the ROM back.
  apu_cpuWrite(apu, 0xF1, 0x00);
  EXPECT_EQ(apu_cpuRead(apu, 0xFFC0), 0x42);
  apu_cpuWrite(apu, 0xF1, 0x80);
  EXPECT_EQ(apu_cpuRead(apu, 0xFFC0), kApuBootRom[0]);
}

// ---------------------------------------------------------------------------------------
// S-SMP on the unit's bus
// ---------------------------------------------------------------------------------------

// Places `code` at $0200 and points the S-SMP at it.
static void load_program(Apu *apu, const std::vector<uint8_t> &code) {
  memcpy(&apu->ram[0x0200], code.data(), code.size());
  apu->spc->pc = 0x0200;
}

TEST_F(ApuTest, StoreToTimerOutputReadsAndClearsItFirst) {
  // The store to $FD reads it first, so timer 0's output of 5 is cleared, and the instruction
  // takes 4 cycles.
  load_program(apu, {0xC4, 0xFD});  // mov $FD,a
  apu->timers[0].counter = 5;
  apu->spc->a = 0x3C;
  EXPECT_EQ(spc_runOpcode(apu->spc), 4);
  EXPECT_EQ(apu->timers[0].counter, 0);
  // RAM still receives A.
  EXPECT_EQ(apu->ram[0x00FD], 0x3C);
}

TEST_F(ApuTest, MovDpDpDoesNotReadItsTarget) {
  // This form only writes its target, so timer 1's output at $FE keeps its value of 9.
  load_program(apu, {0xFA, 0x10, 0xFE});  // mov $FE,$10
  apu->timers[1].counter = 9;
  apu->ram[0x0010] = 0x77;
  spc_runOpcode(apu->spc);
  EXPECT_EQ(apu->timers[1].counter, 9);
  EXPECT_EQ(apu->ram[0x00FE], 0x77);
}

struct HaltCase {
  const char *name;
  uint8_t opcode;
};

TEST_F(ApuTest, SleepAndStopHaltUntilReset) {
  const HaltCase cases[] = {{"SLEEP", 0xEF}, {"STOP", 0xFF}};
  for (const HaltCase &c : cases) {
    SCOPED_TRACE(c.name);
    apu_reset(apu);
    load_program(apu, {c.opcode, 0xE8, 0x12});  // the mov a,#$12 after it never runs
    // The halt opcode itself takes 3 cycles.
    EXPECT_EQ(spc_runOpcode(apu->spc), 3);
    EXPECT_EQ(apu->spc->stopped, 1);
    // After the halt, each call spends 1 cycle and leaves the PC just past the halt opcode, at
    // $0201.
    for (int i = 0; i < 10; i++) EXPECT_EQ(spc_runOpcode(apu->spc), 1);
    EXPECT_EQ(apu->spc->pc, 0x0201);
    EXPECT_NE(apu->spc->a, 0x12);
    uint32_t frames = dsp_available(apu->dsp);
    // 64 cycles give 2 more frames, one per 32 cycles.
    run(64);
    EXPECT_EQ(dsp_available(apu->dsp), frames + 2) << "the S-DSP keeps running";
    // Only reset clears the halt and restarts the S-SMP at the boot ROM.
    apu_reset(apu);
    EXPECT_EQ(apu->spc->stopped, 0);
    EXPECT_EQ(apu->spc->pc, 0xFFC0);
  }
}

TEST_F(ApuTest, BranchCyclesOnTheUnitBus) {
  // BNE costs 4 cycles when taken and 2 when not. CBNE compares A with the byte at $20 + X and
  // costs 8 when it differs and branches, 6 when they are equal.
  struct Case {
    const char *name;
    std::vector<uint8_t> code;
    uint8_t a, z;
    int want;
  } cases[] = {
      {"BNE taken", {0xD0, 0x10}, 0, 0, 4},
      {"BNE not taken", {0xD0, 0x10}, 0, 1, 2},
      {"CBNE dp+X taken", {0xDE, 0x20, 0x05}, 1, 0, 8},
      {"CBNE dp+X not taken", {0xDE, 0x20, 0x05}, 0, 0, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    load_program(apu, c.code);
    apu->spc->a = c.a;
    apu->spc->z = c.z;
    // X and $20 are zeroed so the compared byte is 0 in every case.
    apu->spc->x = 0;
    apu->ram[0x0020] = 0;
    EXPECT_EQ(spc_runOpcode(apu->spc), c.want);
  }
}

// ---------------------------------------------------------------------------------------
// Snapshots
// ---------------------------------------------------------------------------------------

TEST_F(ApuTest, SnapshotHasTheDocumentedBlocksAndLayout) {
  ASSERT_TRUE(ipl_upload(0x0200, kEchoProgram, 0x0200));
  ASSERT_TRUE(run_until_out(2, 0x5A, 1000));
  // Timer 1 gets distinct field values, so its third field, 5, can be found as the target.
  apu->timers[1] = {3, 4, 5, 6, 1};
  apu->reg_f8 = 0xA8;
  MemorySerializer ser;
  apu_saveload(apu, &ser.base);
  // There are three transfers: 65576 bytes of unit state, a 33664-byte block, and 15 bytes of
  // S-SMP registers.
  ASSERT_EQ(ser.sizes, (std::vector<size_t>{65576, 33664, 15}));
  const uint8_t *b = ser.bytes.data();
  // The unit block starts with the 64 KiB RAM, so $0200 holds the echo program's first opcode, and
  // the other fields begin at 65536.
  EXPECT_EQ(b[0x0200], 0x8F);
  EXPECT_EQ(b[65536], apu->rom_enabled);
  // The cycle counter is stored little-endian at 65540.
  uint32_t counter = b[65540] | b[65541] << 8 | b[65542] << 16 | (uint32_t)b[65543] << 24;
  EXPECT_EQ(counter, apu->cycle_counter);
  EXPECT_EQ(b[65548], 0xA8);
  EXPECT_EQ(b[65550 + 2], 0x5A);  // sound-to-CPU port 2
  EXPECT_EQ(b[65559 + 2], 5);     // timer 1 target
  EXPECT_EQ(b[65569], apu->spc_countdown);
  // The S-SMP block follows the other two, with SP at byte 3 and the PC little-endian at bytes
  // 4-5.
  const uint8_t *s = b + 65576 + 33664;
  EXPECT_EQ(s[4] | s[5] << 8, apu->spc->pc);
  EXPECT_EQ(s[3], apu->spc->sp);
}

TEST_F(ApuTest, SnapshotRestoresARunningUnit) {
  ASSERT_TRUE(ipl_upload(0x0200, kEchoProgram, 0x0200));
  // Timer 2 at target 3 keeps changing its state during the run.
  apu_cpuWrite(apu, 0xFC, 3);
  apu_cpuWrite(apu, 0xF1, 0x04);
  run(1000);
  MemorySerializer ser;
  apu_saveload(apu, &ser.base);

  Apu *other = apu_init();
  apu_reset(other);
  // Switching to load replays the recorded bytes in the same order.
  ser.rewind_for_load();
  apu_saveload(other, &ser.base);
  // The load consumes exactly the bytes that were saved.
  EXPECT_EQ(ser.pos, ser.bytes.size());

  for (int step = 0; step < 3; step++) {
    // Both units then get the same input and run the same cycles, so everything restored from the
    // snapshot must match for them to stay equal.
    apu_writePortNow(apu, 0, (uint8_t)(0x40 + step));
    apu_writePortNow(other, 0, (uint8_t)(0x40 + step));
    run(2000);
    for (int i = 0; i < 2000; i++) apu_cycle(other);
    ASSERT_EQ(memcmp(apu->ram, other->ram, sizeof(apu->ram)), 0);
    ASSERT_EQ(memcmp(apu->out_ports, other->out_ports, 4), 0);
    ASSERT_EQ(apu->spc->pc, other->spc->pc);
    ASSERT_EQ(apu->timers[2].counter, other->timers[2].counter);
  }
  apu_free(other);
}

}  // namespace
