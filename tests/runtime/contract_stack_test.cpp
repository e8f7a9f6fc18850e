/*
 * Tests the Zevaze call stack. Each entered routine gets one frame holding its name, the stack
 * pointer and the pushed return-address size, and each pop names the caller. Pushes beyond the
 * 64-frame cap are only counted as unrecorded and are popped first, so the recorded frames stay
 * balanced. WatchdogFrameStart clears both the frames and that count. SetUp relies on it, and
 * TearDown on zevaze_stack_reset, so each test starts with an empty stack.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "runtime/cpu_context.h"
#include "runtime/watchdog.h"
#include "runtime/zevaze_stack.h"

namespace {

struct ZevazeStackTest : ::testing::Test {
  void SetUp() override {
    cpu_state_init(&g_cpu, g_ram);
    WatchdogFrameStart();
  }
  void TearDown() override { zevaze_stack_reset(); }
};

TEST_F(ZevazeStackTest, PushRecordsContextAndPopNamesTheCaller) {
  // Each push copies the current S and pushed_return_size into its own slot, so the second push
  // must leave the first frame's values as they were.
  g_cpu.s = 0x01F0;
  g_cpu.pushed_return_size = 2;
  ZevazeStackPush("outer");
  g_cpu.s = 0x01EE;
  g_cpu.pushed_return_size = 3;
  ZevazeStackPush("inner");
  EXPECT_EQ(g_zevaze_stack_top, 2);
  EXPECT_STREQ(g_last_zevaze_func, "inner");
  EXPECT_EQ(g_cpu_entry_s[0], 0x01F0);
  EXPECT_EQ(g_cpu_entry_s[1], 0x01EE);
  EXPECT_EQ(g_zevaze_pushed_size[0], 2);
  EXPECT_EQ(g_zevaze_pushed_size[1], 3);
  EXPECT_EQ(g_zevaze_host_return_valid[1], 1);
  EXPECT_EQ(g_zevaze_tail[1], 0);
  ZevazeStackPop();
  EXPECT_STREQ(g_last_zevaze_func, "outer");
  // PopYield also removes a frame; once the stack is empty the last name falls back to "(none)",
  // and a further Pop keeps the depth at zero.
  ZevazeStackPopYield();
  EXPECT_EQ(g_zevaze_stack_top, 0);
  EXPECT_STREQ(g_last_zevaze_func, "(none)");
  ZevazeStackPop();
  EXPECT_EQ(g_zevaze_stack_top, 0);
  EXPECT_STREQ(g_last_zevaze_func, "(none)");
}

TEST_F(ZevazeStackTest, OnlyJsrAndJslSizesAreRecorded) {
  // Only 2 and 3, the return-address sizes of JSR and JSL, are kept; any other size is stored as
  // 0. The six pushes are never popped here, so TearDown has to reset them.
  const struct { uint8_t size, recorded; } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 0}, {255, 0}};
  for (const auto &c : cases) {
    g_cpu.pushed_return_size = c.size;
    ZevazeStackPush("r");
    EXPECT_EQ(g_zevaze_pushed_size[g_zevaze_stack_top - 1], c.recorded) << "size " << int(c.size);
  }
}

TEST_F(ZevazeStackTest, PushesPastTheCapStayBalanced) {
  // Static, so every pushed name outlives the loop and stays valid for the checks below.
  static char names[70][16];
  for (int i = 0; i < 70; i++) {
    snprintf(names[i], sizeof names[i], "r%d", i);
    ZevazeStackPush(names[i]);
  }
  EXPECT_EQ(g_zevaze_stack_top, 64);
  EXPECT_STREQ(g_zevaze_stack[63], "r63");
  EXPECT_STREQ(g_last_zevaze_func, "r69");
  // Six pushes did not fit, so the top recorded frame is not the routine now running, even though
  // the last name already follows the newest push.
  EXPECT_FALSE(zevaze_stack_top_is_current());
  // The six unrecorded activations leave first and never remove a recorded frame.
  for (int i = 69; i >= 64; i--) {
    ZevazeStackPop();
    EXPECT_EQ(g_zevaze_stack_top, 64);
  }
  EXPECT_TRUE(zevaze_stack_top_is_current());
  ZevazeStackPop();
  EXPECT_EQ(g_zevaze_stack_top, 63);
  EXPECT_STREQ(g_last_zevaze_func, "r62");
}

TEST_F(ZevazeStackTest, FrameStartClearsUnrecordedActivations) {
  // Two of the 66 pushes go past the cap and are only counted as unrecorded.
  for (int i = 0; i < 66; i++) ZevazeStackPush("r");
  WatchdogFrameStart();
  EXPECT_EQ(g_zevaze_stack_top, 0);
  EXPECT_EQ(g_zevaze_stack_unrecorded, 0);
  ZevazeStackPush("fresh");
  EXPECT_TRUE(zevaze_stack_top_is_current());
}

TEST_F(ZevazeStackTest, DumpListsInnermostFirst) {
  ZevazeStackPush("A");
  ZevazeStackPush("B");
  testing::internal::CaptureStderr();
  ZevazeStackDump();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Zevaze call stack (2 deep):\n  [0] B\n  [1] A\n");
}

TEST_F(ZevazeStackTest, BalanceAuditorHooksSayItIsOff) {
  testing::internal::CaptureStderr();
  ZevazeStackBalDumpStderr();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "=== stack-balance auditor: disabled ===\n");
  char buf[256] = {0};
  FILE *f = fmemopen(buf, sizeof buf, "w");
  ZevazeStackBalDumpJson(f);
  fclose(f);
  EXPECT_STREQ(buf, "  \"stack_balance\": [],\n  \"stack_balance_disabled\": true,\n");
}

TEST(ZevazeStackDeathTest, CapAbortPrintsTheNameThatDidNotFit) {
  // The setenv runs only inside the death test's child, so the cap abort is switched on there and
  // not for the other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        setenv("LUMACART_STACK_CAP_ABORT", "", 1);
        zevaze_stack_reset();
        for (int i = 0; i < 64; i++) ZevazeStackPush("deep");
        ZevazeStackPush("one_too_many");
      },
      "\\[recomp-stack-cap\\] next=one_too_many depth=64\nZevaze call stack \\(64 deep\\):");
}

}  // namespace
