// The race frame's fixed call list under each condition, with stand-ins for every callee, and
// its own bookkeeping (impact countdown, exit switch).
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

std::string name_of(int step) {
  char buf[24];
  snprintf(buf, sizeof buf, "bank_%02X_%04X_M1X1", kSteps[step].addr >> 16, kSteps[step].addr & 0xFFFF);
  return buf;
}

// The Start handling's stand-in: returns with the carry of s_pause.
uint8_t s_pause;
ZevazeResult fake_start_handling(CpuContext *ctx) {
  ZV_ENTER(0x00C8F0);
  ZV_CHARGE(6);
  gh_record_stub(zv_mx(ctx) == 3 ? "bank_00_C8F0_M1X1" : "bank_00_C8F0_other", ctx);
  ctx->flag_c = s_pause;
  ZV_RTS(0x00C8F0);
}

struct RaceFrameTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    for (int i = 1; i <= 32; i++)
      if (i != 2) gh_stub(kSteps[i].addr, kSteps[i].kind);
    gh_stub_fn(0x00C8F0, fake_start_handling);
    s_pause = 0;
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

}  // namespace
