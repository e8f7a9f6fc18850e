// The race frame's fixed call list under each condition, with stand-ins for every callee, its
// own bookkeeping (impact countdown, exit switch), and where it hands over to the scheduler's
// interpreter when the frame's deadline passes.
#include "game/routines.h"
#include "runtime/watchdog.h"
#include "runtime/zevaze_stack.h"
#include "tests/game/game_fixture.h"
#include "tests/game/stub_calls.h"

namespace {

// Steps 1-32 of the race frame: the callee and whether it is called long.
struct Step {
  uint32_t addr;
  int kind;
};
const Step kSteps[33] = {
    {0, 0},
    {0x03909F, kGhRtl}, {0x00C8F0, kGhRts}, {0x00AD80, kGhRts}, {0x00A1C0, kGhRts},
    {0x008DDE, kGhRts}, {0x00DD20, kGhRts}, {0x00B29C, kGhRts}, {0x009144, kGhRts},
    {0x009031, kGhRts}, {0x039243, kGhRtl}, {0x0394CF, kGhRtl}, {0x00BA70, kGhRts},
    {0x00EB52, kGhRts}, {0x008F43, kGhRts}, {0x00C2ED, kGhRts}, {0x00C507, kGhRts},
    {0x00C818, kGhRts}, {0x00BED7, kGhRts}, {0x00BF83, kGhRts}, {0x00C339, kGhRts},
    {0x00BF5F, kGhRts}, {0x00C0AC, kGhRts}, {0x00ADE4, kGhRts}, {0x00C152, kGhRts},
    {0x00A856, kGhRts}, {0x008ECE, kGhRts}, {0x008F18, kGhRts}, {0x00C782, kGhRts},
    {0x00A60C, kGhRts}, {0x0097E3, kGhRts}, {0x0089C4, kGhRts}, {0x00F8C6, kGhRts},
};

// The address of each step's call instruction.
const uint16_t kSites[33] = {
    0,      0x8D53, 0x8D5B, 0x8D61, 0x8D64, 0x8D67, 0x8D6A, 0x8D6D, 0x8D70, 0x8D73, 0x8D76,
    0x8D7A, 0x8D7E, 0x8D81, 0x8D84, 0x8D8F, 0x8D92, 0x8D95, 0x8D98, 0x8D9B, 0x8D9E, 0x8DA1,
    0x8DA4, 0x8DA7, 0x8DAA, 0x8DAD, 0x8DB0, 0x8DB3, 0x8DB6, 0x8DB9, 0x8DBC, 0x8DC5, 0x8DC8,
};

std::string name_of(int step) {
  char buf[24];
  snprintf(buf, sizeof buf, "bank_%02X_%04X_M1X1", kSteps[step].addr >> 16, kSteps[step].addr & 0xFFFF);
  return buf;
}

// The step whose stand-in sets the scheduler's deadline (0: none), at its own master clock
// plus s_armed_slack: with 0 the deadline has passed when the stand-in returns, with 1 the
// race frame's next charge passes it.
int s_armed_step;
uint64_t s_armed_slack;
void arm_deadline(const CpuContext *ctx, int step) {
  if (step != s_armed_step) return;
  g_bridge_master_deadline = ctx->master_clock + s_armed_slack;
  // A fresh refresh line from here, so that the earlier tests' cycles (the refresh phase they
  // leave) cannot move where the deadline passes.
  snes_refresh_state_set(0, ctx->master_clock);
}

// The Start handling's stand-in: returns with the carry of s_pause.
uint8_t s_pause;
ZevazeResult fake_start_handling(CpuContext *ctx) {
  ZV_ENTER(0x00C8F0);
  ZV_CHARGE(6);
  gh_record_stub(zv_mx(ctx) == 3 ? "bank_00_C8F0_M1X1" : "bank_00_C8F0_other", ctx);
  ctx->flag_c = s_pause;
  arm_deadline(ctx, 2);
  ZV_RTS(0x00C8F0);
}

// The armed step's stand-in (any step but 2): records the step and sets the deadline.
char s_armed_name[24];
ZevazeResult armed_step(CpuContext *ctx) {
  const Step &st = kSteps[s_armed_step];
  ZV_ENTER(st.addr);
  ZV_CHARGE(6);
  gh_record_stub(s_armed_name, ctx);
  arm_deadline(ctx, s_armed_step);
  if (st.kind == kGhRtl) ZV_RTL(st.addr);
  ZV_RTS(st.addr);
}

// Leaves the scheduler state that the yield tests set up.
void leave_scheduler() {
  g_bridge_lle_depth = 0;
  g_bridge_bounce_depth = 0;
  g_bridge_bounce_frame = -1;
  g_bridge_master_deadline = 0;
  g_bridge_yield_pending = 0;
  g_bridge_yield_depth = 0;
  g_bridge_yield_by_deadline = 0;
  g_bridge_deadline_hit = 0;
}

struct RaceFrameTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    for (int i = 1; i <= 32; i++)
      if (i != 2) gh_stub(kSteps[i].addr, kSteps[i].kind);
    gh_stub_fn(0x00C8F0, fake_start_handling);
    s_pause = 0;
    s_armed_step = 0;
  }
  void TearDown() override {
    leave_scheduler();
    GameTest::TearDown();
  }
  // One race frame called by JSR from interpreted code, as the main loop's tables call it.
  std::vector<std::string> frame() {
    gh_record(true);
    uint64_t hits = interp_tier_hit_count();
    run_from_top({0x20, 0x4B, 0x8D, 0x60});  // JSR $8D4B; RTS
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no callee ran in the interpreter";
    EXPECT_EQ(g_cpu.s, kBalancedS);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(g_cpu.db, 0);
    return stub_calls();
  }
  static std::vector<std::string> steps(std::initializer_list<std::pair<int, int>> ranges) {
    std::vector<std::string> out;
    for (auto [from, to] : ranges)
      for (int s = from; s <= to; s++) out.push_back(name_of(s));
    return out;
  }
};

TEST_F(RaceFrameTest, CallsTheDocumentedListForEachCondition) {
  struct Case {
    const char *what;
    uint8_t attract, cf, status, view, pause;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"normal racing", 0, 0, 0, 1, 0, steps({{2, 30}, {32, 32}})},
      {"attract mode: demo input first", 1, 0, 0, 0, 0, steps({{1, 30}, {32, 32}})},
      {"DP $CF non-zero skips 15-20", 0, 6, 0, 0, 0, steps({{2, 14}, {21, 30}, {32, 32}})},
      {"DP $CF non-zero whatever race_status", 0, 1, 0x80, 0, 0, steps({{2, 14}, {21, 30}, {32, 32}})},
      {"race_status non-zero skips 15-16", 0, 0, 0x04, 0, 0, steps({{2, 14}, {17, 30}, {32, 32}})},
      {"view flag 2 runs the view offset step", 0, 0, 0, 2, 0, steps({{2, 32}})},
      {"view flag 3 does not", 0, 0, 0, 3, 0, steps({{2, 30}, {32, 32}})},
      {"pause ends the frame at step 2", 0, 0, 0, 2, 1, steps({{2, 2}})},
      {"pause in attract mode", 1, 0, 0, 0, 1, steps({{1, 2}})},
  };
  for (const Case &c : cases) {
    gh_poke(0x7E005B, {c.attract});
    gh_poke(0x7E00CF, {c.cf});
    gh_poke(0x7E00C3, {c.status});
    gh_poke(0x7E0081, {c.view});
    s_pause = c.pause;
    EXPECT_EQ(frame(), c.want) << c.what;
  }
}

TEST_F(RaceFrameTest, BookkeepingCountsDownAndSwitchesOnAnExitChoice) {
  struct Case {
    const char *what;
    uint8_t attract, pause, c8, cursor;
    uint8_t want_c8, want_submode, want_step, want_b9;
  };
  const Case cases[] = {
      {"countdown 0 stays 0", 0, 0, 0, 0, 0, 0x33, 0x07, 0xEE},
      {"countdown 1 becomes 0", 0, 0, 1, 0, 0, 0x33, 0x07, 0xEE},
      {"countdown 9 becomes 8", 0, 0, 9, 0, 8, 0x33, 0x07, 0xEE},
      {"exit choice switches to sub-mode 4, step 0", 0, 0, 2, 5, 1, 4, 0, 0xEE},
      {"demo frame stores 1 in DP $B9", 1, 0, 2, 2, 1, 4, 0, 1},
      {"pause: no countdown and no exit switch", 0, 1, 9, 4, 9, 0x33, 0x07, 0xEE},
  };
  for (const Case &c : cases) {
    gh_poke(0x7E005B, {c.attract});
    gh_poke(0x7E00C8, {c.c8});
    gh_poke(0x7E005A, {c.cursor});
    gh_poke(0x7E0055, {0x33, 0x07});
    gh_poke(0x7E00B9, {0xEE});
    s_pause = c.pause;
    frame();
    EXPECT_EQ(gh_peek(0x7E00C8), c.want_c8) << c.what;
    EXPECT_EQ(gh_peek(0x7E0055), c.want_submode) << c.what;
    EXPECT_EQ(gh_peek(0x7E0056), c.want_step) << c.what;
    EXPECT_EQ(gh_peek(0x7E00B9), c.want_b9) << c.what;
    EXPECT_EQ(gh_peek(0x7E005A), c.cursor) << c.what << ": the choice is left for the leave-race handler";
    EXPECT_EQ(g_cpu.flag_m, 1) << c.what;
  }
}

// A callee that leaves a 16-bit accumulator: the exit test still runs 8-bit (SEP #$20 first).
ZevazeResult fake_sound_update_m0(CpuContext *ctx) {
  ZV_ENTER(0x00F8C6);
  ZV_CHARGE(6);
  ctx->flag_m = 0;
  ZV_RTS(0x00F8C6);
}

TEST_F(RaceFrameTest, ExitTestIsEightBitAfterACalleeLeavesSixteen) {
  gh_stub_fn(0x00F8C6, fake_sound_update_m0);
  gh_poke(0x7E005A, {0x00, 0x01});  // menu_cursor 0, the byte above it non-zero
  gh_poke(0x7E0055, {0x33, 0x07});
  frame();
  EXPECT_EQ(gh_peek(0x7E0055), 0x33) << "only the byte at DP $5A is tested";
  EXPECT_EQ(g_cpu.flag_m, 1);
}

// ---- yields ----

struct RaceFrameYieldTest : RaceFrameTest {
  // The scheduler's view of the frame: a run in progress that bounced into generated code.
  static void enter_scheduler() {
    g_bridge_lle_depth = 1;
    g_bridge_bounce_depth = 1;
    g_bridge_bounce_frame = -1;
  }
  // The main loop's state (8-bit registers, D = 0, DB = PB = $00, S = $01FF), then the race
  // frame called as a JSR from $8FFD would (return address $8FFF pushed). With slack >= 0 the
  // deadline is set that many master cycles after the clock at the call, and the refresh time
  // the test's own clock moves would owe is let off, so that the entry's check sees the clock
  // as it is.
  static ZevazeResult jsr_frame(int slack = -1) {
    g_cpu.flag_m = g_cpu.flag_x = 1;
    g_cpu.d = 0;
    g_cpu.db = 0;
    g_cpu.pb = 0;
    g_cpu.s = 0x01FF;
    zv_push16(&g_cpu, 0x8FFF);
    g_cpu.pushed_return_size = 2;
    if (slack >= 0) {
      snes_refresh_exempt();
      g_bridge_master_deadline = g_cpu.master_clock + (uint64_t)slack;
    }
    return bank_00_8D4B_M1X1(&g_cpu);
  }
  // Arms step k's stand-in (step 2 keeps its own) with the given slack.
  static void arm(int step, uint64_t slack) {
    s_armed_step = step;
    s_armed_slack = slack;
    if (step != 2) {
      snprintf(s_armed_name, sizeof s_armed_name, "%s", name_of(step).c_str());
      gh_stub_fn(kSteps[step].addr, armed_step);
    }
  }
  // One race frame called by JSR (return $8FFF, S = $01FF before the call) with every step
  // enabled: the result, and the checks that the interpreter can take over where it yielded
  // (no cell but DP $B9 written, the registers as the next instruction expects them).
  static ZevazeResult frame_under_deadline() {
    gh_poke(0x7E005B, {1});     // attract mode: step 1 runs
    gh_poke(0x7E0081, {2});     // step 31 runs
    gh_poke(0x7E00B9, {0xEE});  // set only after step 1 returns
    gh_poke(0x7E00C8, {5});
    gh_poke(0x7E005A, {3});
    gh_poke(0x7E0055, {0x33, 0x07});
    gh_record(true);
    enter_scheduler();
    GhStateGuard g;
    ZevazeResult r = jsr_frame();
    g.expect_only({gh_wram(0x7E00B9)});
    EXPECT_EQ(g_cpu.s, 0x01FD) << "the race frame's return address is left for the interpreter";
    EXPECT_EQ(g_cpu.pb, 0x00);
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(g_cpu.db, 0);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_zevaze_stack_top, 0);
    EXPECT_EQ(gh_peek(0x7E00C8), 5) << "the bookkeeping is the interpreter's to do";
    EXPECT_EQ(gh_peek(0x7E0055), 0x33);
    return r;
  }
};

// A deadline passed during any call: the race frame stops as the call returns and hands over
// the address after the call instruction (JSR 3 bytes, JSL 4).
TEST_F(RaceFrameYieldTest, YieldsAfterEachCallAtItsReturnAddress) {
  for (int k = 1; k <= 32; k++) {
    SCOPED_TRACE(name_of(k));
    TearDown();
    SetUp();
    arm(k, 0);
    EXPECT_EQ(frame_under_deadline(), kZevazeYield);
    EXPECT_EQ(g_bridge_yield_resume_pc, (uint32_t)(kSites[k] + (kSteps[k].kind == kGhRtl ? 4 : 3)));
    EXPECT_EQ(g_bridge_yield_by_deadline, 1u);
    EXPECT_EQ(stub_calls(), steps({{1, k}})) << "nothing after the call ran";
    EXPECT_EQ(gh_peek(0x7E00B9), k == 1 ? 0xEE : 0x01) << "DP $B9 is stored after step 1's return";
  }
}

// A deadline passed by a block of the race frame's own: it yields at the next block head
// (or at its entry when the deadline had passed before it ran).
TEST_F(RaceFrameYieldTest, YieldsAtTheBlockHeadsItReaches) {
  struct Case {
    const char *what;
    uint8_t attract;
    int armed;  // 0: the deadline is one master cycle after the call
    uint32_t resume;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"deadline already passed: the entry", 1, -1, 0x008D4B, {}},
      {"attract mode: the demo input's call", 1, 0, 0x008D53, {}},
      {"no attract mode: the Start handling's call", 0, 0, 0x008D5B, {}},
      {"passed by the carry test: the call list", 0, 2, 0x008D61, steps({{2, 2}})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    gh_poke(0x7E005B, {c.attract});
    gh_poke(0x7E00B9, {0xEE});
    g_cpu.master_clock += 1000;  // a deadline of 0 means none
    if (c.armed > 0) arm(c.armed, 1);
    gh_record(true);
    enter_scheduler();
    EXPECT_EQ(jsr_frame(c.armed > 0 ? -1 : c.armed < 0 ? 0 : 1), kZevazeYield);
    EXPECT_EQ(g_bridge_yield_resume_pc, c.resume);
    EXPECT_EQ(stub_calls(), c.calls);
    EXPECT_EQ(g_cpu.s, 0x01FD);
    EXPECT_EQ(g_cpu.pb, 0x00);
    EXPECT_EQ(g_zevaze_stack_top, 0);
    EXPECT_EQ(gh_peek(0x7E00B9), 0xEE);
    leave_scheduler();
    s_armed_step = 0;
  }
}

// The whole hand-over in the scheduler: interpreted code calls the race frame, which yields at
// the deadline; the scheduler's run ends with the resume address, and the next run interprets
// the ROM from there (a stand-in that notes S, P, DB and D, then returns) and goes on with
// the caller.
TEST_F(RaceFrameYieldTest, TheNextRunCarriesOnInTheRomAtTheResumeAddress) {
  struct Case {
    const char *what;
    int armed;
    uint64_t slack;
    uint16_t resume;
  };
  const Case cases[] = {
      {"after the demo input's JSL", 1, 0, 0x8D57},
      {"at the call list's head", 2, 1, 0x8D61},
      {"after the ground view's JSL", 10, 0, 0x8D7A},
      {"after the OAM block order", 14, 0, 0x8D87},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    arm(c.armed, c.slack);
    gh_poke(0x7E005B, {(uint8_t)(c.armed == 1)});
    // TSX; STX $1F11; PHP; PLA; STA $1F12; PHB; PLA; STA $1F13; TDC; STA $1F14; RTS
    gh_put(0x00, c.resume, {0xBA, 0x8E, 0x11, 0x1F, 0x08, 0x68, 0x8D, 0x12, 0x1F, 0x8B, 0x68, 0x8D, 0x13, 0x1F,
                            0x7B, 0x8D, 0x14, 0x1F, 0x60});
    // JSR $8D4B; INC $1F16; STZ $40; JMP $803A (the poll point where a run ends).
    gh_put(0x00, 0x9000, {0x20, 0x4B, 0x8D, 0xEE, 0x16, 0x1F, 0x64, 0x40, 0x4C, 0x3A, 0x80});
    gh_put(0x00, 0x803A, {0x4C, 0x3A, 0x80});
    gh_poke(0x7E0040, {0xFF});
    gh_poke(0x7E1F11, {0x99, 0x99, 0x99, 0x99, 0x99, 0x00});
    g_cpu.s = 0x01FF;
    gh_record(true);
    interp_bridge_run_scheduler(&g_cpu, 0x009000, 0x00803A, 0x0040);
    EXPECT_EQ(interp_bridge_lle_resume_pc(), (uint32_t)c.resume);
    EXPECT_EQ(stub_calls(), steps({{c.armed == 1 ? 1 : 2, c.armed}}));
    EXPECT_EQ(gh_peek(0x7E1F16), 0) << "the caller waits for the next run";
    g_bridge_master_deadline = 0;
    interp_bridge_run_scheduler(&g_cpu, interp_bridge_lle_resume_pc(), 0x00803A, 0x0040);
    EXPECT_EQ(gh_peek(0x7E1F11), 0xFD) << "S: the race frame's return address on the stack";
    EXPECT_EQ(gh_peek(0x7E1F12) & 0x30, 0x30) << "8-bit registers";
    EXPECT_EQ(gh_peek(0x7E1F13), 0x00) << "DB";
    EXPECT_EQ(gh_peek(0x7E1F14), 0x00) << "D";
    EXPECT_EQ(gh_peek(0x7E1F16), 1) << "the race frame returned to its caller";
    EXPECT_EQ(stub_calls(), steps({{c.armed == 1 ? 1 : 2, c.armed}})) << "no generated code after the yield";
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

}  // namespace
