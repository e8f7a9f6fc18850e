// The interpreter bridge and scheduler: the frame hand-shake, bounces into generated routines,
// yields back into interpretation, run ends, the step cap, switches and the watchdog.
#include <gtest/gtest.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "game/entry_aliases.h"
#include "tests/runtime/bridge_fixture.h"

namespace {

// Reset code at $0200 and a main loop at $0400 that waits on the hand-shake byte $40: the
// loop body bounces into $0800, calls $0810 (which yields to interpreted code at $0300:
// INC $0112; RTS), clears the hand-shake and goes back to wait.
void load_game(void) {
  // Reset: SEP #$30 makes A and the index registers 8-bit, the hand-shake byte is cleared, $0800
  // is called once, then control jumps to the main loop's wait.
  BridgeTest::code(0x0200, {0xE2, 0x30,         // SEP #$30
                            0xA9, 0x00,         // LDA #0
                            0x85, 0x40,         // STA $40
                            0x20, 0x00, 0x08,   // JSR $0800
                            0x4C, 0x00, 0x04}); // JMP $0400
  // BEQ $FC branches from $0404 back to $0400, so the loop spins on LDA $40 while the hand-shake
  // is zero; that spot is where the scheduler stops.
  BridgeTest::code(0x0400, {0xA5, 0x40,         // LDA $40
                            0xF0, 0xFC,         // BEQ $0400
                            0x20, 0x00, 0x08,   // JSR $0800
                            0x20, 0x10, 0x08,   // JSR $0810
                            0x64, 0x40,         // STZ $40
                            0x4C, 0x00, 0x04}); // JMP $0400
  BridgeTest::code(0x0300, {0xEE, 0x12, 0x01, 0x60});  // INC $0112; RTS
  // Stores $99 where the bounced routine stores $42, so $0110 tells whether $0800 was bounced or
  // interpreted.
  BridgeTest::code(0x0800, {0xA9, 0x99, 0x8D, 0x10, 0x01, 0x60});  // interpreted form of $0800
}

TEST_F(BridgeTest, SchedulerRunsResetThenOneMainLoopPassPerHandshake) {
  load_game();
  // The reset run ends at the first wait: resume pc $0400, S back at $01FF since every JSR met its
  // return.
  EXPECT_EQ(interp_bridge_run_scheduler(&g_cpu, 0x000200, 0x000400, 0x0040), 1);
  EXPECT_EQ(g_ram[0x0110], 0x42) << "the reset code's call was bounced into the generated routine";
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x000400u);
  EXPECT_EQ(g_cpu.s, 0x01FF);
  EXPECT_EQ(g_bridge_nesting, 0);
  EXPECT_EQ(g_bridge_lle_depth, 0);

  for (int frame = 1; frame <= 3; frame++) {
    g_ram[0x0110] = 0;
    // A nonzero hand-shake lets the BEQ fall through, so exactly one loop body runs before STZ $40
    // sends it back to wait.
    g_ram[0x0040] = 0xFF;  // what the NMI handler leaves
    EXPECT_EQ(interp_bridge_run_scheduler(&g_cpu, 0x000400, 0x000400, 0x0040), 1);
    EXPECT_EQ(g_ram[0x0110], 0x42) << "frame " << frame;
    // INC $0112 runs once per pass via the yield, so the byte counts passes: 1, 2, 3.
    EXPECT_EQ(g_ram[0x0112], frame) << "the yield resumed interpreted at $0300, once per pass";
    EXPECT_EQ(g_ram[0x0040], 0) << "the pass ends back at the wait with the hand-shake clear";
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
  EXPECT_EQ(g_bridge_yield_pending, 0);
}

TEST_F(BridgeTest, SchedulerStartedAtSatisfiedPollRunsNothing) {
  load_game();
  uint64_t cycles = g_cpu.cycles;
  // Started at the wait with $40 still zero, the poll is already satisfied, so no instruction runs
  // and the cycle count stays put.
  EXPECT_EQ(interp_bridge_run_scheduler(&g_cpu, 0x000400, 0x000400, 0x0040), 1);
  EXPECT_EQ(g_cpu.cycles, cycles);
}

TEST_F(BridgeTest, InterpretedCyclesAdvanceTheClocks) {
  code(0x0500, {0xEA, 0xEA, 0x60});  // NOP NOP RTS
  push_return(0x0600);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x000500), 1);
  // Two NOPs at 2 cycles each and an RTS at 6 give 10.
  EXPECT_EQ(g_cpu.cycles, 2u + 2u + 6u);
  EXPECT_GT(g_cpu.master_clock, 0u);
}

TEST_F(BridgeTest, PlainRunEndsOnlyWhenAReturnLeavesSAboveExit) {
  // $0520 has no dispatch entry, so its RTS is interpreted; it returns S only to the exit value,
  // not above it, so the run continues to LDA #7.
  code(0x0500, {0x20, 0x20, 0x05,   // JSR $0520 (no entry: interpreted)
                0xA9, 0x07,         // LDA #7
                0x60});             // RTS
  code(0x0520, {0x60});             // RTS back to exit S: the run goes on
  push_return(0x0650);
  uint32_t ret = 0;
  // The current S is passed as the exit S; the final RTS pops $064F from push_return, adds one and
  // leaves S above the exit, ending the run with ret = $0650.
  EXPECT_EQ(interp_bridge_enter(&g_cpu, 0x000500, g_cpu.s, NULL, &ret, 0, 0, 0, 0, NULL, 0, 0), 1);
  EXPECT_EQ(g_cpu.a & 0xFF, 7);
  EXPECT_EQ(ret, 0x000650u);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

TEST_F(BridgeTest, BounceResultsDecideWhereInterpretationGoesOn) {
  struct Row {
    const char *name;
    uint16_t target;
    int sched;
    int want_result;
    uint8_t want_0113;  // the code after the call stores $55 in $0113
  } rows[] = {
      {"0: continue after the call", 0x0800, 0, 1, 0x55},
      {"inline argument bytes are skipped", 0x0840, 0, 1, 0x55},
      {"1 with S below the exit: continue", 0x0820, 0, 1, 0x55},
      {"k in the outermost plain run: ends with 1", 0x0830, 0, 1, 0x00},
      {"k in a scheduler run: contained bail", 0x0830, 1, 0, 0x00},
  };
  for (const Row &row : rows) {
    // SetUp again per row clears RAM, CPU state and bridge settings; saved_snes keeps the value
    // taken when the test began.
    SetUp();
    // JSR with the row's target, low byte first.
    code(0x0500, {0x20, (uint8_t)row.target, (uint8_t)(row.target >> 8)});
    // The two inline argument bytes of $0840 follow its JSR, so the code after the call starts at
    // $0505 rather than $0503.
    uint16_t after = row.target == 0x0840 ? 0x0505 : 0x0503;
    code(after, {0xA9, 0x55, 0x8D, 0x13, 0x01, 0x60});  // LDA #$55; STA $0113; RTS
    // A branch to itself at the main-loop address handed to the scheduler row.
    code(0x0400, {0x80, 0xFE});
    push_return(0x0650);
    // Captured because the scheduler row's bail prints the message checked below.
    testing::internal::CaptureStderr();
    int r = row.sched ? interp_bridge_run_scheduler(&g_cpu, 0x000500, 0x000400, 0x0040)
                      : interp_bridge_run(&g_cpu, 0x000500);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, row.want_result) << row.name;
    EXPECT_EQ(g_ram[0x0113], row.want_0113) << row.name;
    if (row.sched) {
      // _air=5 is the value $0830 answered.
      EXPECT_NE(err.find("[interp_bridge] yield-mode NLR exit (non-unwind) _air=5"), std::string::npos);
    }
  }
}

TEST_F(BridgeTest, NestedPlainRunPassesTheRoutineResultUp) {
  // $0890 runs $0600 as a nested plain run; there $0830 answers 5 and the nested run hands back 5
  // + 2 = 7, while fx_0890 drops its own return address so the outer RTS still works.
  code(0x0500, {0x20, 0x90, 0x08, 0x60});  // JSR $0890; RTS
  code(0x0600, {0x20, 0x30, 0x08, 0x60});  // JSR $0830 (answers 5)
  push_return(0x0650);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x000500), 1);
  EXPECT_EQ(g_fixture_nested, 7) << "k + 2 from a nested plain run";
}

TEST_F(BridgeTest, YieldRecordedByAnOuterRunIsHandledThere) {
  // The scheduler bounces into $0860, which starts a yield and then interprets $0700, whose
  // call passes the yield up: the inner run ends and the scheduler resumes at $0300.
  code(0x0200, {0x20, 0x60, 0x08,   // JSR $0860
                0x4C, 0x00, 0x04}); // JMP $0400
  // JSR $0850; RTS: $0850 answers kZevazeYield - 1, so this call passes the pending yield from
  // $0860 up and the inner run ends.
  code(0x0700, {0x20, 0x50, 0x08, 0x60});
  code(0x0300, {0xEE, 0x12, 0x01, 0x60});
  EXPECT_EQ(interp_bridge_run_scheduler(&g_cpu, 0x000200, 0x000400, 0x0040), 1);
  // One increment shows the scheduler resumed at $0300 exactly once.
  EXPECT_EQ(g_ram[0x0112], 1);
  EXPECT_EQ(g_bridge_yield_pending, 0);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

TEST_F(BridgeTest, StaleYieldAtSchedulerExitIsClearedWithAMessage) {
  // $0870 leaves a yield recorded but answers 0, so interpretation carries on to JMP $0400 and the
  // yield is still pending when the scheduler returns.
  code(0x0200, {0x20, 0x70, 0x08, 0x4C, 0x00, 0x04});  // JSR $0870; JMP $0400
  testing::internal::CaptureStderr();
  EXPECT_EQ(interp_bridge_run_scheduler(&g_cpu, 0x000200, 0x000400, 0x0040), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[interp_bridge] stale LLE yield unwind cleared at scheduler exit (pc=$000300)"),
            std::string::npos)
      << err;
  EXPECT_EQ(g_bridge_yield_pending, 0);
}

TEST_F(BridgeTest, DeadlineYieldEndsTheSchedulerAtTheRoutine) {
  load_game();
  g_ram[0x0040] = 0xFF;
  // With the deadline at 1 the first bounced routine, $0800, is expected to yield at its entry
  // before doing any work.
  interp_bridge_set_master_deadline(1);
  EXPECT_EQ(interp_bridge_run_scheduler(&g_cpu, 0x000400, 0x000400, 0x0040), 1);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x000800u) << "resume where the routine yielded";
  EXPECT_EQ(g_ram[0x0110], 0) << "the routine ran none of its body";
  EXPECT_EQ(g_bridge_yield_pending, 0);
}

TEST_F(BridgeTest, PolicyOffInterpretsSchedulerCallsButPlainRunsStillBounce) {
  load_game();
  // 0 stops the scheduler from bouncing; SetUp and TearDown put -1 back.
  interp_bridge_set_scheduler_aot_policy(0);
  EXPECT_EQ(interp_bridge_run_scheduler(&g_cpu, 0x000200, 0x000400, 0x0040), 1);
  EXPECT_EQ(g_ram[0x0110], 0x99) << "the scheduler interpreted $0800";
  code(0x0500, {0x20, 0x00, 0x08, 0x60});
  push_return(0x0650);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x000500), 1);
  EXPECT_EQ(g_ram[0x0110], 0x42) << "a plain run bounced";
}

TEST_F(BridgeTest, BounceExclusionsAreInterpreted) {
  load_game();
  // $800800 matches the routine at $000800 because the exclusion compares 23 bits.
  uint32_t excl[] = {0x800800};  // bit 23 is ignored
  interp_bridge_set_lle_bounce_exclusions(excl, 1);
  EXPECT_EQ(interp_bridge_run_scheduler(&g_cpu, 0x000200, 0x000400, 0x0040), 1);
  EXPECT_EQ(g_ram[0x0110], 0x99);
  interp_bridge_set_lle_bounce_exclusions(NULL, 0);
}

TEST_F(BridgeTest, WaiIsANoOpInPlainRunsAndEndsSchedulerRuns) {
  // In a plain run WAI changes nothing: LDA #3 still runs and no WAI is recorded.
  code(0x0500, {0xCB, 0xA9, 0x03, 0x60});  // WAI; LDA #3; RTS
  push_return(0x0650);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x000500), 1);
  EXPECT_EQ(g_cpu.a & 0xFF, 3);
  EXPECT_EQ(interp_bridge_lle_took_wai(), 0u);
  // WAI then BRA *: the scheduler stops right after WAI, so the resume pc is $0201 and the spin
  // never runs.
  code(0x0200, {0xCB, 0x80, 0xFE});
  EXPECT_EQ(interp_bridge_run_scheduler(&g_cpu, 0x000200, 0x000400, 0x0040), 1);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x000201u);
  EXPECT_EQ(interp_bridge_lle_took_wai(), 1u);
  // The flag is cleared on read, which is also why SetUp calls this once to drop leftovers.
  EXPECT_EQ(interp_bridge_lle_took_wai(), 0u) << "read and cleared";
}

TEST_F(BridgeTest, InterruptRunEndsAtRtiNotRts) {
  // The inner RTS from $0520 must not end an interrupt run; only the RTI does.
  code(0x0500, {0x20, 0x20, 0x05, 0x40});  // JSR $0520; RTI
  code(0x0520, {0x60});
  // The interrupt frame: P, PC, PB.
  g_ram[0x01FF] = 0x00;
  g_ram[0x01FE] = 0x06;
  g_ram[0x01FD] = 0x50;
  g_ram[0x01FC] = 0x30;
  g_cpu.s = 0x01FB;
  EXPECT_EQ(interp_bridge_run_interrupt(&g_cpu, 0x000500), 1);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

TEST_F(BridgeTest, StepCapBailsWithRegistersCopiedBack) {
  // BRA * never returns, so only the step cap can end the run, with result 0.
  code(0x0500, {0xA9, 0x12, 0x80, 0xFE});  // LDA #$12; BRA *
  push_return(0x0650);
  testing::internal::CaptureStderr();
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x000500), 0);
  std::string err = testing::internal::GetCapturedStderr();
  // sp $01FD is $01FF less the two bytes push_return stored; last and op name the spinning branch.
  EXPECT_NE(err.find("[interp_cap] entry=$000500 last=$000502 op=$80 m=1 x=1 db=$00 sp=$01FD a=$0012 flag=$00"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[interp_cap] head: $000500/A9 $000502/80 $000502/80"), std::string::npos);
  EXPECT_EQ(g_cpu.a & 0xFF, 0x12);
  // The resume pc is the spinning branch's address, as reported in the message.
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x000502u);
  EXPECT_EQ(g_bridge_nesting, 0);
}

TEST(BridgeSwitches, StepCapBelowOneThousandBecomesOneThousand) {
  // Each case runs in a child process, so the setenv there reaches the switches on their first
  // read without touching the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the switches are read once per process
  // A cap of 5 is raised to 1000 steps of the 3-cycle taken BRA at $0500, giving 1000 × 3 = 3000
  // cycles.
  EXPECT_EXIT(
      {
        setenv("LUMACART_INTERP_STEP_CAP", "5", 1);
        memset(g_ram, 0, sizeof g_ram);
        cpu_state_init(&g_cpu, g_ram);
        g_ram[0x0500] = 0x80;
        g_ram[0x0501] = 0xFE;
        int r = interp_bridge_run(&g_cpu, 0x000500);
        exit(r == 0 && g_cpu.cycles == 3000 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Entering with program bank $C0 while the trap switch is set must print the trap line and exit
// with 43 before exit(0) is reached.
TEST(BridgeSwitches, BadProgramBankTrapExitsWith43) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the switches are read once per process
  EXPECT_EXIT(
      {
        setenv("LUMACART_TRAP_BADPB", "1", 1);
        cpu_state_init(&g_cpu, g_ram);
        interp_bridge_run(&g_cpu, 0xC01234);
        exit(0);
      },
      testing::ExitedWithCode(43), "\\[trap-badpb\\] interp entered PB=\\$C0 at pc=\\$C01234");
}

// Lines read: "garbage", blank, ";comment" and the 200-character line are skipped; "0x00800A", a
// number with leading spaces and trailing words, and "C08000" are listed; $80800A stays allowed,
// so here all 24 bits are compared.
TEST(BridgeSwitches, LleTargetFileSkipsBadLines) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the switches are read once per process
  EXPECT_EXIT(
      {
        char path[] = "/tmp/hovra_lle_targetsXXXXXX";
        int fd = mkstemp(path);
        FILE *f = fdopen(fd, "w");
        fprintf(f, "garbage\n0x00800A\n  7E1234 trailing words\n\n;comment\n%s\nC08000\n",
                std::string(200, 'z').c_str());
        fclose(f);
        setenv("LUMACART_LLE_INTERP_TARGET_FILE", path, 1);
        int ok = rtl_aot_node_denied(0x00800A) && rtl_aot_node_denied(0x7E1234) &&
                 rtl_aot_node_denied(0xC08000) && !rtl_aot_node_denied(0x008000) &&
                 !rtl_aot_node_denied(0x80800A);
        remove(path);
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A missing file prints a message naming the path and denies nothing.
TEST(BridgeSwitches, UnreadableLleTargetFileListsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the switches are read once per process
  EXPECT_EXIT(
      {
        setenv("LUMACART_LLE_INTERP_TARGET_FILE", "/nonexistent/hovra/targets.txt", 1);
        exit(rtl_aot_node_denied(0x008000) ? 1 : 0);
      },
      testing::ExitedWithCode(0), "\\[interp_bridge\\] LLE target file /nonexistent/hovra/targets.txt");
}

// ---------------------------------------------------------------------------------------
// The watchdog inside a scheduler run
// ---------------------------------------------------------------------------------------

uint64_t s_fake_us;
// Each read moves the clock on by 1000000, so a spin in generated code soon looks like a stalled
// frame to the watchdog.
uint64_t stepping_clock(void) { return s_fake_us += 1000000; }

// An interrupt sub-handler that must run interpreted while the scheduler is active: it yields,
// which an interrupt alias cannot pass on.
ZevazeResult fx_irq_sub(CpuContext *ctx) {
  // The pop and answer 0 run only when this entry lets the body execute; the check at the end of
  // WatchdogTripInsideSchedulerLeavesNoRunBehind expects 0.
  ZV_ENTER_INTERPRETED_IN_SCHEDULER(0x008616);
  ZV_CHARGE(2);
  ZevazeStackPop();
  return 0;
}

TEST_F(BridgeTest, WatchdogTripInsideSchedulerLeavesNoRunBehind) {
  // $0880 calls WatchdogCheck forever, so the only way out is the watchdog's longjmp to
  // g_watchdog_jmp.
  code(0x0200, {0x20, 0x80, 0x08, 0x4C, 0x00, 0x04});  // JSR $0880 (spins in generated code)
  watchdog_set_clock(stepping_clock);
  // A nonzero frame counter and a fresh frame start arm the watchdog against the stepping clock.
  snes_frame_counter = 1;
  WatchdogFrameStart();
  testing::internal::CaptureStderr();
  // volatile because it is set after setjmp returns from a longjmp and read afterwards.
  volatile int tripped = 0;
  if (setjmp(g_watchdog_jmp) == 0) {
    interp_bridge_run_scheduler(&g_cpu, 0x000200, 0x000400, 0x0040);
  } else {
    tripped = 1;
  }
  std::string err = testing::internal::GetCapturedStderr();
  // The clock and frame counter are restored before any ASSERT, since a failing ASSERT returns
  // early and would leave them set for later tests.
  watchdog_set_clock(NULL);
  snes_frame_counter = 0;
  ASSERT_EQ(tripped, 1);
  EXPECT_NE(err.find("=== WATCHDOG"), std::string::npos);
  // After the longjmp every bridge depth and nesting counter must be back at rest and the bounce
  // frame at -1.
  EXPECT_EQ(g_bridge_lle_depth, 0);
  EXPECT_EQ(g_bridge_nesting, 0);
  EXPECT_EQ(g_bridge_active, 0);
  EXPECT_EQ(g_bridge_bounce_depth, 0);
  EXPECT_EQ(g_bridge_bounce_frame, -1);
  EXPECT_EQ(interp_bridge_in_lle_scheduler(), 0);
  // A later interrupt handler that yields inside the scheduler now runs normally.
  ZevazeFn *const variants[4] = {fx_irq_sub, fx_irq_sub, fx_irq_sub, fx_irq_sub};
  // With no scheduler state left behind, the alias runs the sub-handler as usual and answers 0.
  EXPECT_EQ(zevaze_interrupt_alias_run(&g_cpu, variants, 0x008616), 0);
}

}  // namespace

namespace {

// Runs in the child: trace on, cap 2000, two NOPs then BRA *, so the run bails after 2000 steps
// and the trace is printed; exit(0) keeps the result out of the exit code.
void run_traced_spin(void) {
  setenv("LUMACART_INTERP_TRACE", "1", 1);
  setenv("LUMACART_INTERP_STEP_CAP", "2000", 1);
  memset(g_ram, 0, sizeof g_ram);
  cpu_state_init(&g_cpu, g_ram);
  const uint8_t code[] = {0xEA, 0xEA, 0x80, 0xFE};  // NOP; NOP; BRA *
  memcpy(&g_ram[0x0500], code, sizeof code);
  interp_bridge_run(&g_cpu, 0x000500);
  exit(0);
}

TEST(BridgeSwitches, InterpTraceDumpsTheBailedRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Expected: the BAIL line, the first three steps of the entry path, then any text, then the
  // last-48-steps block starting at the spinning BRA.
  EXPECT_EXIT(run_traced_spin(), testing::ExitedWithCode(0),
              "\\[interp_trace\\] BAIL entry=\\$000500 total_steps=2000\n"
              "\\[interp_trace\\] entry path:\n"
              "    \\[0\\] \\$000500 op=\\$EA\n"
              "    \\[1\\] \\$000501 op=\\$EA\n"
              "    \\[2\\] \\$000502 op=\\$80\n"
              "(.|\n)*\\[interp_trace\\] last 48 steps \\(the spin\\):\n"
              "    \\$000502 op=\\$80\n");
}

}  // namespace

namespace {

int s_hook_calls;
uint32_t s_hook_pc;
// Records the call, sets A to $66 and sends execution to $0510, so the STP at $0502 never runs.
void redirect_hook(CpuContext *cpu, uint32_t pc) {
  s_hook_calls++;
  s_hook_pc = pc;
  cpu->a = 0x66;
  interp_bridge_pre_opcode_redirect(0x000510);
}
void count_hook(CpuContext *cpu, uint32_t pc) { s_hook_calls++; }

TEST_F(BridgeTest, PreOpcodeHooksRunBeforeTheirInstructionAndMayRedirect) {
  code(0x0500, {0xEA, 0xEA, 0xDB});  // NOP NOP STP: the hook at $0502 skips the STP
  code(0x0510, {0x8D, 0x15, 0x01, 0x60});  // STA $0115; RTS
  push_return(0x0650);
  s_hook_calls = 0;
  // Stored as 23 bits, so $800502 fires at $000502.
  interp_bridge_set_pre_opcode_hook(0x800502, redirect_hook);  // stored as 23 bits
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x000500), 1);
  EXPECT_EQ(s_hook_calls, 1);
  EXPECT_EQ(s_hook_pc, 0x000502u);
  EXPECT_EQ(g_ram[0x0115], 0x66) << "the hook's register change reached the interpreter";
  // Pc 0 with a NULL hook empties the table, so the second run below calls nothing.
  interp_bridge_set_pre_opcode_hook(0, NULL);  // clears the table
  code(0x0500, {0xEA, 0xEA, 0x60});
  push_return(0x0650);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x000500), 1);
  EXPECT_EQ(s_hook_calls, 1);
}

TEST_F(BridgeTest, PreOpcodeHookTableFullIgnoresMoreWithOneMessage) {
  // 192 distinct addresses fill the table.
  for (uint32_t i = 0; i < 192; i++) interp_bridge_set_pre_opcode_hook(0x010000 + i, count_hook);
  interp_bridge_set_pre_opcode_hook(0x010000, count_hook);  // already present: replaced, not added
  testing::internal::CaptureStderr();
  // The first extra address prints one message; the second is dropped silently, which the exact
  // string match proves.
  interp_bridge_set_pre_opcode_hook(0x020000, count_hook);
  interp_bridge_set_pre_opcode_hook(0x020001, count_hook);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[interp_bridge] pre-opcode hook table full (192); pc=$020000 ignored\n");
  interp_bridge_set_pre_opcode_hook(0, NULL);
}

}  // namespace
