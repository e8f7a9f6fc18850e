/*
 * Tests the detector that decides when an interpreted run through the bridge may stop.
 * quiescent_step_top is called at the top of each step and returns kQuiescentEnd on an idle loop,
 * an unmasked pending IRQ or a reached master deadline. quiescent_after_step restarts the step
 * count when a write or a volatile change is seen. Quiescent builds a console from the fixture
 * ROM, copies g_cpu's registers into a zeroed Interp816 hosted on g_cpu, and begins a run before
 * each test. QuiescentBridge drives whole interp_bridge_run_until_quiescent runs, turning the
 * V-blank and $D9 skip paths on or off through environment switches.
 */
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "hw/cart.h"
#include "hw/rom_fixture.h"
#include "hw/snes.h"
#include "runtime/bridge_bus.h"
#include "runtime/cpu_context.h"
#include "runtime/interp_bridge.h"
#include "runtime/quiescent.h"
#include "runtime/rtl_game.h"
#include "support/env_guard.h"
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh console from SnesInit, an interpreter copy of g_cpu's registers and a
// begun run record q; step_top and after_step read and update q.
struct Quiescent : ::testing::Test {
  Snes *snes = nullptr;
  Interp816 it;
  QuiescentRun q;
  void SetUp() override {
    auto rom = rom_image(0x8000, 0x7FC0, RomHeaderSpec());
    snes = SnesInit(rom.data(), rom.size());
    ASSERT_NE(snes, nullptr);
    quiescent_reset_for_tests();
    // Zeroing first means any interpreter field that interp_bridge_regs_to_interp does not copy
    // starts at zero rather than as garbage.
    memset(&it, 0, sizeof it);
    it.host = &g_cpu;
    interp_bridge_regs_to_interp(&g_cpu, &it);
    it.regs.flag_i = 0;
    // Both bridge globals are cleared so a deadline or took-quiescent flag from an earlier test
    // cannot end or mark this run.
    g_bridge_master_deadline = 0;
    g_bridge_took_quiescent = 0;
    // The run must be begun after the registers are in place and before the first
    // quiescent_step_top call.
    quiescent_run_begin(&q);
  }
  void TearDown() override {
    // g_snes is cleared before snes_free so no global still names the freed console, and the frame
    // counter goes back to 0 because the V-blank tests set it to 11.
    g_bridge_master_deadline = 0;
    snes_frame_counter = 0;
    g_snes = nullptr;
    snes_free(snes);
  }
  // Writes straight into cartridge ROM. A failed ASSERT returns only from this helper, so the
  // remaining bytes are skipped while the test goes on, marked failed.
  void code(uint8_t bank, uint16_t addr, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
      uint8_t *p = cart_getRomPtr(snes->cart, bank, addr++);
      ASSERT_NE(p, nullptr);
      *p = b;
    }
  }
  // Sets only PB and PC; the other registers keep what SetUp copied.
  void at(uint8_t bank, uint16_t pc) {
    it.regs.pb = bank;
    it.regs.pc = pc;
  }
  // Runs step-top checks without executing anything until the run ends; returns the step.
  long steps_until_end(long limit, void (*between)(void) = nullptr) {
    // Nothing is executed, so the PC never moves and each top sees the same loop; between() lets a
    // test bump bridge counters between tops. Returns -1 when no top ends the run within limit.
    for (uint64_t step = 0; step < (uint64_t)limit; step++) {
      if (quiescent_step_top(&q, &g_cpu, &it, step) == kQuiescentEnd) return (long)step;
      if (between) between();
    }
    return -1;
  }
};

// BRA to itself makes no write and no hardware read, so the top for step 65 (the sixty-sixth call,
// counting from 0) ends the run and the resume PC is the branch itself.
TEST_F(Quiescent, BranchToItselfIsIdleAtTheSixtySixthStep) {
  code(0x00, 0x8002, {0x80, 0xFE});  // BRA $8002
  at(0x00, 0x8002);
  EXPECT_EQ(steps_until_end(400), 65);
  EXPECT_EQ(g_bridge_resume_pc, 0x008002u);
  EXPECT_EQ(interp_bridge_lle_took_quiescent(), 1);
  EXPECT_EQ(interp_bridge_lle_took_quiescent(), 0) << "reading clears the flag";
}

// An idle backward branch resumes at its target ($8004 branches back to $8000), while a non-branch
// resumes at its own address. q is zeroed here rather than begun again.
TEST_F(Quiescent, IdleAtABackwardBranchResumesAtItsTarget) {
  code(0x00, 0x8004, {0xD0, 0xFA});  // BNE $8000
  at(0x00, 0x8004);
  EXPECT_GE(steps_until_end(400), 2);
  EXPECT_EQ(g_bridge_resume_pc, 0x008000u);
  code(0x00, 0x8010, {0xEA});  // a NOP: the detected PC itself
  memset(&q, 0, sizeof q);
  at(0x00, 0x8010);
  EXPECT_GE(steps_until_end(400), 2);
  EXPECT_EQ(g_bridge_resume_pc, 0x008010u);
}

// A hardware read counted between every pair of tops keeps the loop from ever looking idle, so
// 1000 tops pass without an end.
TEST_F(Quiescent, HardwareReadsKeepTheLoopAlive) {
  code(0x00, 0x8002, {0x80, 0xFE});
  at(0x00, 0x8002);
  EXPECT_EQ(steps_until_end(1000, [] { g_bridge_volatile_reads++; }), -1);
}

// after_step returns 1 and zeroes the step only when the write epoch or the volatile-change count
// has moved since its last call. Traced: 40 stays 40; after epoch++ it becomes 0; a second call
// sees the same epoch and returns 0.
TEST_F(Quiescent, ProgressRestartsTheStepCounter) {
  uint64_t step = 40;
  EXPECT_EQ(quiescent_after_step(&q, &g_cpu, &step), 0);
  EXPECT_EQ(step, 40u);
  g_interp_bridge_write_epoch++;
  EXPECT_EQ(quiescent_after_step(&q, &g_cpu, &step), 1);
  EXPECT_EQ(step, 0u);
  EXPECT_EQ(quiescent_after_step(&q, &g_cpu, &step), 0) << "the new epoch is remembered";
  step = 7;
  g_bridge_volatile_changes++;
  EXPECT_EQ(quiescent_after_step(&q, &g_cpu, &step), 1);
  EXPECT_EQ(step, 0u);
}

TEST_F(Quiescent, InterruptAndDeadlineEndTheRun) {
  at(0x00, 0x8100);
  snes->timing.irq_flag = 1;
  EXPECT_NE(quiescent_step_top(&q, &g_cpu, &it, 0), kQuiescentEnd) << "not on the first step";
  it.regs.flag_i = 1;
  EXPECT_NE(quiescent_step_top(&q, &g_cpu, &it, 1), kQuiescentEnd) << "masked";
  it.regs.flag_i = 0;
  EXPECT_EQ(quiescent_step_top(&q, &g_cpu, &it, 1), kQuiescentEnd);
  EXPECT_EQ(g_bridge_resume_pc, 0x008100u);
  snes->timing.irq_flag = 0;
  g_bridge_master_deadline = g_cpu.master_clock + 1;
  EXPECT_NE(quiescent_step_top(&q, &g_cpu, &it, 2), kQuiescentEnd);
  g_cpu.master_clock++;
  EXPECT_EQ(quiescent_step_top(&q, &g_cpu, &it, 3), kQuiescentEnd);
}

TEST_F(Quiescent, VblankWaitStopsJustBeforeAnEarlierIrqLine) {
  code(0xC0, 0x849E, {0xAD, 0x12, 0x42, 0x10, 0xFB});  // LDA $4212 / BPL
  at(0xC0, 0x849E);
  snes_frame_counter = 11;
  snes->master_clock = g_cpu.master_clock;
  snes_sync_master_clock(snes, g_cpu.master_clock + 40 * 1364);
  g_cpu.master_clock = snes->master_clock;
  ASSERT_EQ(snes->timing.v_pos, 40);
  snes->timing.v_irq_enabled = 1;
  snes->timing.vtime = 100;
  const uint64_t before = g_cpu.master_clock;
  quiescent_step_top(&q, &g_cpu, &it, 0);
  const uint64_t moved = g_cpu.master_clock - before;
  EXPECT_EQ(moved % 42, 0u) << "whole loop steps";
  EXPECT_EQ(snes->timing.v_pos, 99);
  const uint64_t left = snes_master_clocks_until_line(snes, 100);
  EXPECT_GE(left, 1u);
  EXPECT_LT(left, 43u);
}

TEST_F(Quiescent, VblankWaitRunsToTheStartOfVblank) {
  code(0xC0, 0x849E, {0xAD, 0x12, 0x42, 0x10, 0xFB});
  at(0xC0, 0x849E);
  snes_frame_counter = 11;
  snes->master_clock = g_cpu.master_clock;
  snes_sync_master_clock(snes, g_cpu.master_clock + 200 * 1364 + 5);
  g_cpu.master_clock = snes->master_clock;
  quiescent_step_top(&q, &g_cpu, &it, 0);
  EXPECT_EQ(snes->timing.v_pos, 225) << "the smallest number of steps that reaches line 225";
  EXPECT_LT(snes->timing.h_pos, 42);
}

// Frame 10, an unlisted PC or an enabled H-IRQ each leave the master clock where it was, so that
// wait is interpreted.
TEST_F(Quiescent, VblankWaitNeedsItsConditions) {
  code(0xC0, 0x849E, {0xAD, 0x12, 0x42, 0x10, 0xFB});
  code(0xC0, 0x8500, {0xAD, 0x12, 0x42, 0x10, 0xFB});
  struct Case {
    const char *what;
    int frame;
    uint16_t pc;
    uint8_t hirq;
  } cases[] = {
      {"frame 10", 10, 0x849E, 0},
      {"PC not listed", 11, 0x8500, 0},
      {"H-IRQ enabled", 11, 0x849E, 1},
  };
  for (const Case &c : cases) {
    snes_frame_counter = c.frame;
    at(0xC0, c.pc);
    snes->timing.h_irq_enabled = c.hirq;
    // The console is first brought level with g_cpu, then moved 3 lines on, and g_cpu takes its
    // clock back, so both agree before the top.
    snes->master_clock = g_cpu.master_clock;
    snes_sync_master_clock(snes, g_cpu.master_clock + 1364 * 3);
    g_cpu.master_clock = snes->master_clock;
    const uint64_t before = g_cpu.master_clock;
    quiescent_step_top(&q, &g_cpu, &it, 0);
    EXPECT_EQ(g_cpu.master_clock, before) << c.what;
  }
}

// For LDA $D9 / BEQ with a nonzero value, one pass is executed directly and reported as StepDone,
// costing 30 master clocks and setting A and N.
TEST_F(Quiescent, DpD9WaitIsExecutedDirectly) {
  code(0xC0, 0x84B2, {0xA5, 0xD9, 0xF0, 0xFC});  // LDA $D9 / BEQ $84B2
  at(0xC0, 0x84B2);
  it.regs.flag_m = 1;
  it.regs.flag_e = 0;
  it.regs.d = 0;
  snes->timing.v_irq_enabled = 1;
  snes->timing.vtime = 216;
  g_ram[0xD9] = 0x81;
  const uint64_t before = g_cpu.master_clock;
  EXPECT_EQ(quiescent_step_top(&q, &g_cpu, &it, 0), kQuiescentStepDone);
  EXPECT_EQ(it.regs.pc, 0x84B5);
  EXPECT_EQ(it.regs.a & 0xFF, 0x81);
  EXPECT_EQ(it.regs.flag_n, 1);
  EXPECT_EQ(g_cpu.master_clock - before, 30u) << "one load (18) and the branch not taken (12)";

  g_ram[0xD9] = 0;  // waits until the V-IRQ at line 216 raises the IRQ flag
  at(0xC0, 0x84B2);
  // The console is brought level with g_cpu so the direct execution counts lines from the same
  // clock. The resume PC may be either the LDA or the BEQ, depending on where the IRQ lands.
  snes->master_clock = g_cpu.master_clock;
  EXPECT_EQ(quiescent_step_top(&q, &g_cpu, &it, 0), kQuiescentEnd);
  EXPECT_EQ(snes->timing.irq_flag, 1);
  EXPECT_TRUE(g_bridge_resume_pc == 0xC084B2u || g_bridge_resume_pc == 0xC084B4u);
}

// Whole until-quiescent runs of the bridge on the console above, native mode, 8-bit A and I = 0.
struct QuiescentBridge : Quiescent {
  // The guard records environment changes; TearDown restores them before the detector is reset, so
  // a switch does not carry into the next test.
  EnvGuard env;
  void SetUp() override {
    Quiescent::SetUp();
    // run_until_quiescent starts from g_cpu, so its flags are set here rather than on the
    // interpreter copy.
    g_cpu.flag_e = 0;
    g_cpu.flag_m = g_cpu.flag_x = 1;
    g_cpu.flag_i = 0;
    g_cpu.d = 0;
    interp_bridge_set_master_deadline(0);
    interp_bridge_lle_took_wai();
  }
  void TearDown() override {
    env.restore();
    quiescent_reset_for_tests();
    interp_bridge_set_master_deadline(0);
    Quiescent::TearDown();
  }
  // Moves the beam to the start of the next `line` (in this frame or the next).
  void beam_to_line(int line) {
    // The console is first brought level with g_cpu, then moved by the clocks until line, and
    // g_cpu takes its clock back; the ASSERT checks the landing line.
    snes->master_clock = g_cpu.master_clock;
    snes_sync_master_clock(snes, g_cpu.master_clock + snes_master_clocks_until_line(snes, line));
    g_cpu.master_clock = snes->master_clock;
    ASSERT_EQ(snes->timing.v_pos, line);
  }
  // on means the skip runs, done by unsetting its disable variable; off sets it to "1". The
  // detector is reset after each change.
  void skip_switch(const char *name, bool on) {
    if (on)
      env.unset(name);
    else
      env.set(name, "1");
    quiescent_reset_for_tests();
  }
};

// A write, then an idle branch: the run returns 1 and marks quiescent, not WAI, and resumes at the
// BRA's target.
TEST_F(QuiescentBridge, RunEndsAtAnIdleLoopAfterTheLastWrite) {
  code(0x00, 0x8000, {0xA9, 0x05,         // LDA #5
                      0x8D, 0x00, 0x01,   // STA $0100
                      0x80, 0xFE});       // BRA $8005
  const uint64_t cycles = g_cpu.cycles;
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x008000), 1);
  EXPECT_EQ(interp_bridge_lle_took_quiescent(), 1);
  EXPECT_EQ(interp_bridge_lle_took_wai(), 0);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x008005u) << "the branch target of the idle BRA";
  EXPECT_EQ(g_ram[0x0100], 5);
  EXPECT_EQ(g_cpu.a & 0xFF, 5) << "registers are copied back";
  // The write restarts the step count, so the BRA runs at steps 1..64 and the run ends at the
  // top of step 65: LDA (2) + STA (4) + 64 taken branches (3 each).
  EXPECT_EQ(g_cpu.cycles - cycles, 2u + 4u + 64u * 3u);
  // Bridge depth and nesting return to 0 once the run is over.
  EXPECT_EQ(g_bridge_lle_depth, 0);
  EXPECT_EQ(g_bridge_nesting, 0);
}

// Each pass reads $4212, so the loop never counts as idle and the run only ends at the top of the
// first step at or past the deadline, 20 lines away. It resumes at either the LDA or the BPL.
TEST_F(QuiescentBridge, HardwareReadLoopIsNotIdleAndRunsToTheDeadline) {
  code(0x00, 0x8000, {0xAD, 0x12, 0x42,   // LDA $4212
                      0x10, 0xFB});       // BPL $8000: V-blank is 225 lines away
  const uint64_t deadline = g_cpu.master_clock + 20 * 1364;
  interp_bridge_set_master_deadline(deadline);
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x008000), 1);
  EXPECT_EQ(interp_bridge_lle_took_quiescent(), 0) << "every pass reads the hardware";
  EXPECT_GE(g_cpu.master_clock, deadline);
  EXPECT_LT(g_cpu.master_clock, deadline + 64) << "ends at the first step top past the deadline";
  const uint32_t resume = interp_bridge_lle_resume_pc();
  EXPECT_TRUE(resume == 0x008000u || resume == 0x008003u) << std::hex << resume;
}

TEST_F(QuiescentBridge, VblankWaitIsSkippedNotInterpreted) {
  code(0xC0, 0x849E, {0xAD, 0x12, 0x42,   // LDA $4212
                      0x10, 0xFB});       // BPL $C0:849E
  code(0xC0, 0x84A3, {0x80, 0xFE});       // BRA $C0:84A3 once V-blank has begun
  for (bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "skip on" : "LUMACART_NO_VBLANK_FF=1");
    skip_switch("LUMACART_NO_VBLANK_FF", skip);
    snes_frame_counter = 11;
    beam_to_line(40);
    const uint64_t cycles = g_cpu.cycles;
    EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0xC0849E), 1);
    EXPECT_EQ(interp_bridge_lle_took_quiescent(), 1);
    EXPECT_EQ(interp_bridge_lle_resume_pc(), 0xC084A3u);
    EXPECT_GE(snes->timing.v_pos, 225);
    const uint64_t spent = g_cpu.cycles - cycles;
    if (skip)
      EXPECT_LT(spent, 300u) << "one pass of the wait, then the idle branch";
    else
      EXPECT_GT(spent, 10000u) << "about 185 lines of interpreted polling";
  }
}

TEST_F(QuiescentBridge, DpD9WaitRunsUntilTheVirq) {
  code(0xC0, 0x84B2, {0xA5, 0xD9,         // LDA $D9
                      0xF0, 0xFC});       // BEQ $C0:84B2
  snes->timing.v_irq_enabled = 1;
  snes->timing.vtime = 216;
  g_ram[0xD9] = 0;
  struct Case {
    bool skip;
    int took_quiescent;
    bool at_virq;
  } cases[] = {
      {true, 0, true},    // executed directly until the V-IRQ raises the IRQ flag
      {false, 1, false},  // interpreted, it changes nothing: idle long before line 216
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.skip ? "skip on" : "LUMACART_NO_D9FF=1");
    skip_switch("LUMACART_NO_D9FF", c.skip);
    beam_to_line(0);
    snes->timing.irq_flag = 0;
    EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0xC084B2), 1);
    EXPECT_EQ(interp_bridge_lle_took_quiescent(), c.took_quiescent);
    EXPECT_EQ(snes->timing.irq_flag, c.at_virq ? 1 : 0);
    if (c.at_virq) {
      EXPECT_EQ(snes->timing.v_pos, 216);
      const uint32_t resume = interp_bridge_lle_resume_pc();
      EXPECT_TRUE(resume == 0xC084B2u || resume == 0xC084B4u) << std::hex << resume;
    } else {
      EXPECT_LT(snes->timing.v_pos, 216);
      EXPECT_EQ(interp_bridge_lle_resume_pc(), 0xC084B2u) << "the BEQ's target";
    }
  }
}

}  // namespace
