// Fixture routines written with the routine template, and what they must do on every way in
// and out. Fixtures live in bank $05, which the game does not use.
#include <gtest/gtest.h>
#include <string.h>

#include "runtime/routine.h"

namespace {

// ---- what the fixtures saw ----
struct Probe {
  uint16_t s;
  uint8_t stack[4];  // bytes at S+1..S+4 on entry
  uint8_t pb, size;
  int32_t expected;
  int32_t depth;
  uint16_t recorded_entry_s;
  uint8_t tail;
};
Probe g_routine_probe;
int g_levels_left, g_drop, g_resumed[128], g_resumed_count, g_rest_ran;

void probe(CpuContext *ctx, const ZvFrame *f) {
  g_routine_probe.s = ctx->s;
  for (int i = 0; i < 4; i++) g_routine_probe.stack[i] = ctx->wram[(uint16_t)(ctx->s + 1 + i)];
  g_routine_probe.pb = ctx->pb;
  g_routine_probe.size = ctx->pushed_return_size;
  g_routine_probe.expected = f->expected;
  g_routine_probe.depth = g_zevaze_stack_top;
  g_routine_probe.recorded_entry_s = g_cpu_entry_s[g_zevaze_stack_top - 1];
  g_routine_probe.tail = g_zevaze_tail[g_zevaze_stack_top - 1];
}

}  // namespace

ZV_DECLARE(bank_05_8000);
ZV_DECLARE(bank_05_8100);
ZV_DECLARE(bank_05_8200);
ZV_DECLARE(bank_05_8300);
ZV_DECLARE(bank_05_8400);
ZV_DECLARE(bank_05_8500);
ZV_DECLARE(bank_05_8600);
ZV_DECLARE(bank_05_8700);
ZV_DECLARE(bank_05_8800);
ZV_DECLARE(bank_05_8900);

// Leaf: probes its entry and returns by RTS.
ZevazeResult bank_05_8100_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x058100);
  ZV_CHARGE(2);
  probe(ctx, &zv_frame);
  ZV_RTS(0x058101);
}
// Leaf in bank $05 returning by RTL, in three M/X states.
#define RTL_LEAF(variant)                 \
  ZevazeResult variant(CpuContext *ctx) { \
    ZV_ENTER(0x058200);                   \
    ZV_CHARGE(2);                         \
    probe(ctx, &zv_frame);                \
    ZV_RTL(0x058201);                     \
  }
RTL_LEAF(bank_05_8200_M1X1)
RTL_LEAF(bank_05_8200_M0X0)
RTL_LEAF(bank_05_8200_M0X1)
#undef RTL_LEAF

// JSR from $00:8120 to the RTS leaf, as seen from bank $00 (with the call form given).
#define JSR_FIXTURE(name, call)                  \
  ZevazeResult name(CpuContext *ctx) {           \
    ZV_ENTER(0x008110);                          \
    ZV_CHARGE(3);                                \
    call(0x008120, 0x008100, bank_05_8100);      \
    ZV_CHARGE(2);                                \
    g_rest_ran = 1;                              \
    ZV_RTS(0x008123);                            \
  }
JSR_FIXTURE(bank_05_8000_M1X1, ZV_JSR)
// JSL from $00:80B9 to the RTL leaf.
ZevazeResult bank_05_8000_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x0080B0);
  ZV_CHARGE(3);
  ZV_JSL(0x0080B9, 0x058200, bank_05_8200);
  ZV_CHARGE(2);
  g_rest_ran = 1;
  ZV_RTS(0x0080BD);
}
// PHK, then JSR to a routine that ends with RTL.
ZevazeResult bank_05_8000_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x058000);
  ZV_CHARGE(3);
  zv_push8(ctx, ctx->pb);
  ZV_JSR(0x058001, 0x058200, bank_05_8200);
  ZV_CHARGE(2);
  g_rest_ran = 1;
  ZV_RTS(0x058004);
}

// A chain that calls itself g_levels_left more times; the innermost level drops g_drop return
// addresses from the stack before its RTS. Each level that resumes after its call records itself.
ZevazeResult bank_05_8300_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x058300);
  ZV_CHARGE(2);
  int level = g_routine_probe.depth++;
  if (g_levels_left > 0) {
    g_levels_left--;
    ZV_JSR(0x058302, 0x058300, bank_05_8300);
    ZV_CHARGE(2);
    g_resumed[g_resumed_count++] = level;
    ZV_RTS(0x058305);
  }
  for (int i = 0; i < g_drop; i++) zv_pull16(ctx);
  ZV_RTS(0x058310);
}

// C1 of the tail case: JMP to the innermost routine, which drops C1's return and returns.
ZevazeResult bank_05_8400_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x058400);
  ZV_CHARGE(3);
  ZV_JMP(0x058403, 0x058500, bank_05_8500);
}
ZevazeResult bank_05_8500_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x058500);
  ZV_CHARGE(2);
  probe(ctx, &zv_frame);
  for (int i = 0; i < g_drop; i++) zv_pull16(ctx);
  ZV_RTS(0x058502);
}
// C0 of the tail case: JSR to C1, records whether it resumed.
ZevazeResult bank_05_8600_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x058600);
  ZV_CHARGE(3);
  ZV_JSR(0x058600, 0x058400, bank_05_8400);
  ZV_CHARGE(2);
  g_resumed[g_resumed_count++] = 0;
  ZV_RTS(0x058605);
}

// A routine that only yields, standing in for one stopped by the scheduler's deadline.
ZevazeResult bank_05_8700_M1X1(CpuContext *ctx) { return kZevazeYield; }
// Calls itself g_levels_left times and then the yielding routine.
ZevazeResult bank_05_8800_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x058800);
  ZV_CHARGE(2);
  if (g_levels_left-- > 0) {
    ZV_JSR(0x058802, 0x058800, bank_05_8800);
  } else {
    ZV_JSR(0x058805, 0x058700, bank_05_8700);
  }
  g_rest_ran = 1;
  ZV_RTS(0x058808);
}

// Interrupt handler: changes flags, then RTI.
ZevazeResult bank_05_8900_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x058900);
  ZV_CHARGE(2);
  ctx->flag_c = 1;
  ctx->flag_m = 0;
  ZV_RTI();
}
// Block moves: MVN $7E,$7E at $05:8950 (M1X1 state) and MVP (M0X0 state).
ZevazeResult bank_05_8900_M0X1(CpuContext *ctx) {
  ZV_ENTER(0x058950);
  ZV_CHARGE(7);
  ZV_MVN(0x058950, 0x7E, 0x7E);
  ZV_BLOCK(0x058953, 2);
  ZV_RTS(0x058953);
}
ZevazeResult bank_05_8900_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x058960);
  ZV_CHARGE(7);
  ZV_MVP(0x058960, 0x7E, 0x7F);
  ZV_RTS(0x058963);
}
// The watch-only forms of the calls and block moves, in routines of their own: the JSR of
// bank_05_8000_M1X1 and the MVN of bank_05_8900_M0X1 without their deadline points.
JSR_FIXTURE(jsr_watch_fixture, ZV_JSR_WATCH)
#undef JSR_FIXTURE
#define MOVE_FIXTURE(name, move)     \
  ZevazeResult name(CpuContext *ctx) { \
    ZV_ENTER(0x058950);                \
    ZV_CHARGE(7);                      \
    move(0x058950, 0x7E, 0x7E);        \
    ZV_CHARGE(2);                      \
    g_rest_ran = 1;                    \
    ZV_RTS(0x058953);                  \
  }
MOVE_FIXTURE(mvn_fixture, ZV_MVN)
MOVE_FIXTURE(mvn_watch_fixture, ZV_MVN_WATCH)
#undef MOVE_FIXTURE
// A routine whose code runs out: abandoned.
ZevazeResult bank_05_8900_M1X0(CpuContext *ctx) {
  ZV_ENTER(0x058970);
  ZV_CHARGE(2);
  zv_push16(ctx, 0xBEEF);
  ZV_ABANDON();
}

namespace {

struct RoutineTest : ::testing::Test {
  void SetUp() override {
    memset(g_ram, 0, sizeof g_ram);
    cpu_state_init(&g_cpu, g_ram);
    g_cpu.flag_e = 0;
    WatchdogFrameStart();
    snes_refresh_state_set(0, 0);  // no refresh owed from where an earlier test left the clock
    memset(&g_routine_probe, 0, sizeof g_routine_probe);
    g_levels_left = g_drop = g_resumed_count = g_rest_ran = 0;
  }
  void TearDown() override { WatchdogFrameStart(); }
};

// Calls fn as a JSR from `site` in bank PB would: pushes site + 2 and sets size 2.
ZevazeResult call_by_jsr(ZevazeFn *fn, uint16_t site) {
  zv_push16(&g_cpu, (uint16_t)(site + 2));
  g_cpu.pushed_return_size = 2;
  return fn(&g_cpu);
}

TEST_F(RoutineTest, JsrPushesItsReturnAndReturnsNormally) {
  g_cpu.pb = 0x00;
  g_cpu.s = 0x01F0;
  EXPECT_EQ(call_by_jsr(bank_05_8000_M1X1, 0x8000), 0);
  // The leaf saw $81, $22 on top of the stack and expected $00:8123.
  EXPECT_EQ(g_routine_probe.stack[0], 0x22);
  EXPECT_EQ(g_routine_probe.stack[1], 0x81);
  EXPECT_EQ(g_routine_probe.size, 2);
  EXPECT_EQ(g_routine_probe.expected, 0x008123);
  EXPECT_EQ(g_routine_probe.depth, 2);
  EXPECT_EQ(g_routine_probe.recorded_entry_s, 0x01EC);
  EXPECT_EQ(g_rest_ran, 1);
  EXPECT_EQ(g_cpu.s, 0x01F0);
  EXPECT_EQ(g_zevaze_stack_top, 0);
  EXPECT_STREQ(g_last_zevaze_func, "(none)");
}

TEST_F(RoutineTest, JslPushesBankAndPutsPbBack) {
  g_cpu.pb = 0x00;
  g_cpu.s = 0x01F0;
  g_cpu.flag_m = g_cpu.flag_x = 0;
  EXPECT_EQ(call_by_jsr(bank_05_8000_M0X0, 0x8000), 0);
  EXPECT_EQ(g_routine_probe.stack[0], 0xBC);
  EXPECT_EQ(g_routine_probe.stack[1], 0x80);
  EXPECT_EQ(g_routine_probe.stack[2], 0x00);
  EXPECT_EQ(g_routine_probe.pb, 0x05);
  EXPECT_EQ(g_routine_probe.size, 3);
  EXPECT_EQ(g_routine_probe.expected, 0x0080BD);
  EXPECT_EQ(g_cpu.pb, 0x00);
  EXPECT_EQ(g_rest_ran, 1);
  EXPECT_EQ(g_cpu.s, 0x01F0);
}

TEST_F(RoutineTest, RtlAfterPhkAndJsrContinuesTheCaller) {
  g_cpu.pb = 0x05;
  g_cpu.s = 0x01F0;
  g_cpu.flag_m = 0;
  EXPECT_EQ(call_by_jsr(bank_05_8000_M0X1, 0x7FF0), 0);
  EXPECT_EQ(g_routine_probe.size, 2);
  EXPECT_EQ(g_rest_ran, 1);
  EXPECT_EQ(g_cpu.pb, 0x05);
  EXPECT_EQ(g_cpu.s, 0x01F0);
  EXPECT_EQ(g_zevaze_stack_top, 0);
}

TEST_F(RoutineTest, BlockChargeAddsEightMasterCyclesPerCycle) {
  g_cpu.pb = 0x00;
  g_cpu.s = 0x01F0;
  g_cpu.master_clock = 1000;
  call_by_jsr(bank_05_8000_M1X1, 0x8000);
  // caller 3 + leaf 2 + caller's block after the call 2
  EXPECT_EQ(g_cpu.cycles, 7u);
  EXPECT_EQ(g_cpu.master_clock, 1000u + 56u);
  EXPECT_EQ(g_cpu.block_start_clock, 1000u + 40u);
}

TEST_F(RoutineTest, NonLocalReturnsUnwindExactlyTheDroppedFrames) {
  // host -> L0 -> L1 -> L2 -> L3; L3 drops `drop` return addresses before its RTS.
  const struct {
    int drop;
    ZevazeResult host_result;
    int resumed_level;  // -1: none
  } cases[] = {{0, 0, 2}, {1, 0, 1}, {2, 0, 0}, {3, 0, -1}};
  for (const auto &c : cases) {
    SetUp();
    g_cpu.pb = 0x05;
    g_cpu.s = 0x01F0;
    g_levels_left = 3;
    g_drop = c.drop;
    ZevazeResult r = call_by_jsr(bank_05_8300_M1X1, 0x7FF0);
    EXPECT_EQ(r, c.host_result) << "drop " << c.drop;
    ASSERT_GE(g_resumed_count, c.resumed_level >= 0 ? 1 : 0);
    if (c.resumed_level >= 0) {
      EXPECT_EQ(g_resumed[0], c.resumed_level) << "drop " << c.drop;
      // Every level below the one that resumed returned normally after it.
      EXPECT_EQ(g_resumed_count, c.resumed_level + 1) << "drop " << c.drop;
    } else {
      EXPECT_EQ(g_resumed_count, 0) << "drop " << c.drop;
    }
    EXPECT_EQ(g_cpu.s, 0x01F0) << "drop " << c.drop;
    EXPECT_EQ(g_zevaze_stack_top, 0) << "drop " << c.drop;
  }
}

TEST_F(RoutineTest, TailJumpPassesTheReturnContextAndTheResult) {
  const struct {
    int drop;
    int c0_resumed;
  } cases[] = {{0, 1}, {1, 0}};
  for (const auto &c : cases) {
    SetUp();
    g_cpu.pb = 0x05;
    g_cpu.s = 0x01F0;
    g_drop = c.drop;
    EXPECT_EQ(call_by_jsr(bank_05_8600_M1X1, 0x7FF0), 0) << "drop " << c.drop;
    // The jumped-to routine runs on C1's entry S and size, marked as a tail frame.
    EXPECT_EQ(g_routine_probe.recorded_entry_s, 0x01EC);
    EXPECT_EQ(g_routine_probe.size, 2);
    EXPECT_EQ(g_routine_probe.tail, 1);
    EXPECT_EQ(g_routine_probe.depth, 3);
    EXPECT_EQ(g_resumed_count, c.c0_resumed) << "drop " << c.drop;
    EXPECT_EQ(g_cpu.s, 0x01F0);
    EXPECT_EQ(g_zevaze_stack_top, 0);
  }
}

TEST_F(RoutineTest, YieldPassesEveryLevelDecrementedByOne) {
  const int levels[] = {0, 1, 5, 62};
  for (int n : levels) {
    SetUp();
    g_cpu.pb = 0x05;
    g_cpu.s = 0x01F0;
    g_levels_left = n;
    ZevazeResult r = call_by_jsr(bank_05_8800_M1X1, 0x7FF0);
    EXPECT_EQ(r, kZevazeYield - (n + 1)) << n;
    EXPECT_EQ(g_rest_ran, 0);
    EXPECT_EQ(g_zevaze_stack_top, 0);
  }
}

TEST_F(RoutineTest, DeepRecursionPastTheCapStaysBalanced) {
  g_cpu.pb = 0x05;
  g_cpu.s = 0x01FF;
  g_levels_left = 80;
  g_drop = 0;
  EXPECT_EQ(call_by_jsr(bank_05_8300_M1X1, 0x7FF0), 0);
  EXPECT_EQ(g_resumed_count, 80);
  EXPECT_EQ(g_zevaze_stack_top, 0);
  EXPECT_EQ(g_zevaze_stack_unrecorded, 0);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

TEST_F(RoutineTest, RtiPullsPAndStepsOverTheReturnAddress) {
  const struct {
    uint8_t e;
    int frame_bytes;
  } cases[] = {{0, 4}, {1, 3}};
  for (const auto &c : cases) {
    SetUp();
    g_cpu.s = 0x01F0;
    g_cpu.flag_e = c.e;
    if (!c.e) zv_push8(&g_cpu, 0x00);
    zv_push16(&g_cpu, 0x8123);
    zv_push8(&g_cpu, 0x31);  // M X C set
    g_cpu.pushed_return_size = 0;
    EXPECT_EQ(bank_05_8900_M1X1(&g_cpu), 0);
    EXPECT_EQ(g_cpu.s, 0x01F0) << "e " << int(c.e);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1);
    EXPECT_EQ(g_cpu.flag_z, 0);
    EXPECT_EQ(g_cpu.flag_e, c.e);
    EXPECT_EQ(g_zevaze_stack_top, 0);
  }
}

TEST_F(RoutineTest, BlockMoveCopiesAndChargesSevenCyclesPerExtraByte) {
  for (int i = 0; i < 5; i++) g_ram[0x1000 + i] = (uint8_t)(0xA0 + i);
  g_cpu.pb = 0x05;
  g_cpu.s = 0x01F0;
  g_cpu.flag_m = 0;
  g_cpu.flag_x = 1;
  g_cpu.a = 4;
  g_cpu.x = 0xFE;
  g_cpu.y = 0x10;
  for (int i = 0; i < 5; i++) g_ram[(0xFE + i) & 0xFF] = (uint8_t)(0xB0 + i);
  EXPECT_EQ(call_by_jsr(bank_05_8900_M0X1, 0x7FF0), 0);
  for (int i = 0; i < 5; i++) EXPECT_EQ(g_ram[0x7E0000 - 0x7E0000 + 0x10 + i], 0xB0 + i) << i;
  EXPECT_EQ(g_cpu.a, 0xFFFF);
  EXPECT_EQ(g_cpu.x, 0x03);  // 8-bit index wrap
  EXPECT_EQ(g_cpu.y, 0x15);
  EXPECT_EQ(g_cpu.db, 0x7E);
  EXPECT_EQ(g_cpu.cycles, 7u + 4 * 7 + 2);
}

TEST_F(RoutineTest, BlockMoveBackwardsAcrossBanks) {
  for (int i = 0; i < 3; i++) g_ram[0x10000 + 0x3000 - i] = (uint8_t)(0xC0 + i);
  g_cpu.pb = 0x05;
  g_cpu.s = 0x01F0;
  g_cpu.flag_m = g_cpu.flag_x = 0;
  g_cpu.a = 2;
  g_cpu.x = 0x3000;
  g_cpu.y = 0x4000;
  EXPECT_EQ(call_by_jsr(bank_05_8900_M0X0, 0x7FF0), 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(g_ram[0x4000 - i], 0xC0 + i);
  EXPECT_EQ(g_cpu.x, 0x2FFD);
  EXPECT_EQ(g_cpu.y, 0x3FFD);
  EXPECT_EQ(g_cpu.cycles, 7u + 2 * 7);
}

TEST_F(RoutineTest, AbandonPutsTheCallersStackBack) {
  g_cpu.pb = 0x05;
  g_cpu.s = 0x01F0;
  g_cpu.flag_x = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(call_by_jsr(bank_05_8900_M1X0, 0x7FF0), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_cpu.s, 0x01F0);
  EXPECT_EQ(cpu_unresolved_abandon_site_hits(0x058970), 1u);
  EXPECT_EQ(g_zevaze_stack_top, 0);
}

}  // namespace

// A routine that the scheduler must interpret whenever it runs.
ZV_DECLARE(bank_05_8A00);
ZevazeResult bank_05_8A00_M1X1(CpuContext *ctx) {
  ZV_ENTER_INTERPRETED_IN_SCHEDULER(0x058A00);
  ZV_CHARGE(2);
  g_rest_ran = 1;
  ZV_RTS(0x058A01);
}

namespace {

// Puts the bridge into a scheduler run with a bounce in progress and the given deadline.
struct SchedulerRoutineTest : RoutineTest {
  void SetUp() override {
    RoutineTest::SetUp();
    g_bridge_lle_depth = 1;
    g_bridge_bounce_depth = 1;
    g_bridge_bounce_frame = -1;
  }
  void TearDown() override {
    g_bridge_lle_depth = 0;
    g_bridge_bounce_depth = 0;
    g_bridge_master_deadline = 0;
    g_bridge_yield_pending = 0;
    g_bridge_deadline_hit = 0;
    g_bridge_yield_depth = 0;
    RoutineTest::TearDown();
  }
};

TEST_F(SchedulerRoutineTest, DeadlineReachedOnEntryYieldsAtTheRoutinesOwnAddress) {
  g_cpu.pb = 0x00;
  g_cpu.s = 0x01F0;
  g_cpu.master_clock = 1000;
  g_bridge_master_deadline = 1000;
  EXPECT_EQ(call_by_jsr(bank_05_8000_M1X1, 0x8000), kZevazeYield);
  EXPECT_EQ(g_bridge_yield_resume_pc, 0x008110u);
  EXPECT_EQ(g_rest_ran, 0);
  EXPECT_EQ(g_routine_probe.depth, 0);  // the callee never ran
  EXPECT_EQ(g_cpu.cycles, 0u);
  EXPECT_EQ(g_zevaze_stack_top, 0);
}

TEST_F(SchedulerRoutineTest, YieldAfterACallResumesAfterTheCallInstruction) {
  const struct {
    ZevazeFn *caller;
    uint8_t m, x;
    uint32_t resume;
  } cases[] = {{bank_05_8000_M1X1, 1, 1, 0x008123}, {bank_05_8000_M0X0, 0, 0, 0x0080BD}};
  for (const auto &c : cases) {
    SetUp();
    g_cpu.pb = 0x00;
    g_cpu.s = 0x01F0;
    g_cpu.flag_m = c.m;
    g_cpu.flag_x = c.x;
    g_cpu.master_clock = 0;
    g_bridge_master_deadline = 30;  // passed by the callee's charge, not before
    EXPECT_EQ(call_by_jsr(c.caller, 0x8000), kZevazeYield);
    EXPECT_EQ(g_bridge_yield_resume_pc, c.resume);
    EXPECT_EQ(g_routine_probe.depth, 2);  // the callee ran
    EXPECT_EQ(g_rest_ran, 0);
    EXPECT_EQ(g_cpu.pb, 0x00);
    EXPECT_EQ(g_zevaze_stack_top, 0);
    TearDown();
  }
}

// A deadline passed inside the call or the move: the yielding forms stop at the return site or
// at the move itself; the watch-only forms run on to the routine's end with the same pushes,
// bytes and cycles.
TEST_F(SchedulerRoutineTest, WatchOnlyFormsRunPastAPassedDeadline) {
  const struct {
    const char *what;
    ZevazeFn *fn;
    bool move;
    ZevazeResult result;
    uint32_t resume;
  } cases[] = {
      {"JSR", bank_05_8000_M1X1, false, kZevazeYield, 0x008123},
      {"JSR_WATCH", jsr_watch_fixture, false, 0, 0},
      {"MVN", mvn_fixture, true, kZevazeYield, 0x058950},
      {"MVN_WATCH", mvn_watch_fixture, true, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    g_cpu.pb = c.move ? 0x05 : 0x00;
    g_cpu.s = 0x01F0;
    g_cpu.flag_m = c.move ? 0 : 1;
    g_cpu.flag_x = 1;
    g_cpu.a = 4;
    g_cpu.x = 0x20;
    g_cpu.y = 0x40;
    for (int i = 0; i < 5; i++) g_ram[0x20 + i] = (uint8_t)(0xB0 + i);
    g_cpu.master_clock = 0;
    g_bridge_master_deadline = c.move ? 50 : 30;  // passed by the entry block or the callee
    EXPECT_EQ(call_by_jsr(c.fn, 0x8000), c.result);
    if (c.result == kZevazeYield) {
      EXPECT_EQ(g_bridge_yield_resume_pc, c.resume);
      EXPECT_EQ(g_rest_ran, 0);
    } else {
      EXPECT_EQ(g_rest_ran, 1);
      if (c.move) {
        for (int i = 0; i < 5; i++) EXPECT_EQ(g_ram[0x40 + i], 0xB0 + i) << i;
        EXPECT_EQ(g_cpu.cycles, 7u + 4 * 7 + 2);
      } else {
        EXPECT_EQ(g_routine_probe.depth, 2);
        EXPECT_EQ(g_routine_probe.stack[0], 0x22);  // the return address pushed is the JSR's: $8122
        EXPECT_EQ(g_routine_probe.stack[1], 0x81);
        EXPECT_EQ(g_cpu.cycles, 3u + 2 + 2);
      }
    }
    EXPECT_EQ(g_zevaze_stack_top, 0);
    TearDown();
  }
}

TEST_F(SchedulerRoutineTest, InterpretedUnderTheSchedulerYieldsAtEntry) {
  g_cpu.pb = 0x05;
  g_cpu.s = 0x01F0;
  EXPECT_EQ(call_by_jsr(bank_05_8A00_M1X1, 0x7FF0), kZevazeYield);
  EXPECT_EQ(g_bridge_yield_resume_pc, 0x058A00u);
  EXPECT_EQ(g_rest_ran, 0);
  g_bridge_lle_depth = 0;  // outside the scheduler it runs natively
  g_bridge_yield_pending = 0;
  g_cpu.s = 0x01F0;
  EXPECT_EQ(call_by_jsr(bank_05_8A00_M1X1, 0x7FF0), 0);
  EXPECT_EQ(g_rest_ran, 1);
}

}  // namespace
