/*
 * Tests return-context bookkeeping on the recompiled-call frame stack. build_frames pushes frames
 * outermost first and sets each frame's tail and host-return-valid bytes. Frames are then resolved
 * by entry S for ancestor and post-return skips. Other cases cover the one-shot handoff of
 * tail-call context, interrupt depth, the unresolved-abandon reports and counters, and the frame
 * dump. WatchdogFrameStart clears the frame stack, the pending tail-call context and the interrupt
 * depth, so each test starts and ends with it.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/cpu_context.h"
#include "runtime/return_context.h"
#include "runtime/watchdog.h"
#include "runtime/zevaze_stack.h"

namespace {

// entry_s and size become the frame's recorded entry S and pushed return size. tail marks a frame
// entered by a tail jump, and hrv is the host-return-valid byte.
struct FrameSpec {
  uint16_t entry_s;
  uint8_t size;
  uint8_t tail;
  uint8_t hrv;
};

// Builds the recompiled-call stack from the outermost frame inward.
void build_frames(std::initializer_list<FrameSpec> frames) {
  // Starting from an empty stack keeps frame indices at 0, 1, … for each call.
  WatchdogFrameStart();
  for (const FrameSpec &f : frames) {
    g_cpu.s = f.entry_s;
    g_cpu.pushed_return_size = f.size;
    ZevazeStackPush("frame");
    // ZevazeStackPush takes S and size from g_cpu. tail and hrv are written to the new top frame
    // afterwards.
    g_zevaze_tail[g_zevaze_stack_top - 1] = f.tail;
    g_zevaze_host_return_valid[g_zevaze_stack_top - 1] = f.hrv;
  }
}

struct ReturnContextTest : ::testing::Test {
  void SetUp() override {
    cpu_state_init(&g_cpu, g_ram);
    WatchdogFrameStart();
  }
  void TearDown() override { WatchdogFrameStart(); }
};

// A match on C1's entry S unwinds R only (skip 1), and C0's entry S unwinds R and C1 (skip 2).
// When R replaced C1 by tail jump, C0's entry S needs only skip 1. A frame with hrv 0 is never
// chosen.
TEST_F(ReturnContextTest, AncestorSkipCountsTheFramesThatUnwind) {
  // C0 at $01F0, C1 at $01EE, R at $01EC; all entered by JSR.
  const struct {
    const char *name;
    uint8_t r_tail, c1_hrv;
    uint16_t s0;
    int32_t skip;
  } cases[] = {
      {"to C1's caller", 0, 1, 0x01EE, 1},
      {"to C0's caller", 0, 1, 0x01F0, 2},
      {"no frame has that S", 0, 1, 0x01E0, -1},
      {"R entered by tail jump from C1", 1, 1, 0x01F0, 1},
      {"a yielded frame is never the target", 0, 0, 0x01EE, -1},
  };
  for (const auto &c : cases) {
    build_frames({{0x01F0, 2, 0, 1}, {0x01EE, 2, 0, c.c1_hrv}, {0x01EC, 2, c.r_tail, 1}});
    EXPECT_EQ(cpu_resolve_ancestor_skip(c.s0), c.skip) << c.name;
  }
}

// A single frame has no caller to return to, so both searches answer -1.
TEST_F(ReturnContextTest, SearchesNeedTwoFrames) {
  build_frames({{0x01F0, 2, 0, 1}});
  EXPECT_EQ(cpu_resolve_ancestor_skip(0x01F0), -1);
  EXPECT_EQ(cpu_resolve_post_return_skip(0x01F2), -1);
}

// The target S is a frame's entry S plus its pushed size: $01ED + 2 = $01EF picks frame 1, and
// $01F0 + 3 = $01F3 picks frame 0.
TEST_F(ReturnContextTest, PostReturnSkipFindsTheFrameWhoseReturnWasConsumed) {
  build_frames({{0x01F0, 3, 0, 1}, {0x01ED, 2, 0, 1}, {0x01EB, 2, 0, 1}});
  EXPECT_EQ(cpu_resolve_post_return_skip(0x01EF), 1);  // the innermost's caller: $01ED + 2
  EXPECT_EQ(cpu_resolve_post_return_skip(0x01F3), 2);  // $01F0 + 3
  EXPECT_EQ(cpu_resolve_post_return_skip(0x01ED), -1);
}

// With nothing inherited, take answers 0 and leaves both outputs as they were. After inherit it
// answers once with S and size and marks the top frame as a tail frame.
TEST_F(ReturnContextTest, TailCallContextIsTakenOnce) {
  build_frames({{0x01F0, 2, 0, 1}});
  uint16_t s = 0x1234;
  uint8_t size = 9;
  EXPECT_EQ(cpu_take_tailcall_return_context(&s, &size), 0);
  EXPECT_EQ(s, 0x1234);
  EXPECT_EQ(size, 9);
  cpu_tailcall_inherit_return_context(0x01F0, 3);
  EXPECT_EQ(cpu_take_tailcall_return_context(&s, &size), 1);
  EXPECT_EQ(s, 0x01F0);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(g_zevaze_tail[0], 1);
  EXPECT_EQ(cpu_take_tailcall_return_context(&s, &size), 0);
}

// Taking with NULL outputs is the yield form: it consumes the context, clears the top frame's host
// return and sets no tail mark.
TEST_F(ReturnContextTest, YieldFormDropsContextAndHostReturn) {
  build_frames({{0x01F0, 2, 0, 1}});
  cpu_tailcall_inherit_return_context(0x01E0, 2);
  EXPECT_EQ(cpu_take_tailcall_return_context(NULL, NULL), 1);
  EXPECT_EQ(g_zevaze_host_return_valid[0], 0);
  EXPECT_EQ(g_zevaze_tail[0], 0);
  EXPECT_EQ(cpu_take_tailcall_return_context(NULL, NULL), 0);
}

// save copies the pending context, and save(NULL) is accepted. WatchdogFrameStart clears the
// context, and restore brings it back.
TEST_F(ReturnContextTest, SaveRestoreAndFrameStart) {
  cpu_tailcall_inherit_return_context(0x01E0, 3);
  CpuTailcallContext saved;
  cpu_tailcall_context_save(&saved);
  cpu_tailcall_context_save(NULL);
  WatchdogFrameStart();
  uint16_t s = 0;
  EXPECT_EQ(cpu_take_tailcall_return_context(&s, NULL), 0);
  cpu_tailcall_context_restore(&saved);
  EXPECT_EQ(cpu_take_tailcall_return_context(&s, NULL), 1);
  EXPECT_EQ(s, 0x01E0);
}

// leave at depth 0 keeps the depth at 0. Two enters and one leave leave it active, and frame start
// clears it.
TEST_F(ReturnContextTest, InterruptDepthNeverGoesNegative) {
  EXPECT_FALSE(cpu_interrupt_context_active());
  cpu_interrupt_context_leave();
  EXPECT_FALSE(cpu_interrupt_context_active());
  cpu_interrupt_context_enter();
  cpu_interrupt_context_enter();
  cpu_interrupt_context_leave();
  EXPECT_TRUE(cpu_interrupt_context_active());
  WatchdogFrameStart();
  EXPECT_FALSE(cpu_interrupt_context_active());
}

// S is restored to entry S plus size for sizes 2 and 3. Sizes 0 and 1 leave it at entry S, $01F0.
TEST_F(ReturnContextTest, AbandonRestoresTheCallersStack) {
  const struct {
    uint32_t site;
    uint8_t size;
    uint16_t s_after;
  } cases[] = {{0x05A000, 3, 0x01F3}, {0x05A001, 2, 0x01F2}, {0x05A002, 0, 0x01F0}, {0x05A003, 1, 0x01F0}};
  for (const auto &c : cases) {
    g_cpu.s = 0x0100;
    testing::internal::CaptureStderr();
    EXPECT_EQ(cpu_unresolved_abandon_balanced(&g_cpu, c.site, 0x01F0, c.size), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_cpu.s, c.s_after) << std::hex << c.site;
    EXPECT_NE(err.find("[unresolved-abandon] first hit site=$"), std::string::npos);
  }
}

// Only the first hit on a site prints. Each hit adds to the site count and the total. The report's
// hrv field shows the size argument, 2 here.
TEST_F(ReturnContextTest, AbandonReportsASiteOnceAndCountsEveryHit) {
  uint64_t total0;
  cpu_unresolved_abandon_totals(&total0, NULL, NULL);
  testing::internal::CaptureStderr();
  cpu_unresolved_abandon_balanced(&g_cpu, 0x05B000, 0x01F0, 2);
  cpu_unresolved_abandon_balanced(&g_cpu, 0x05B000, 0x01F0, 2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[unresolved-abandon] first hit site=$05B000 frame=0 entry_s=$01F0 hrv=2 (handler side "
            "effects SKIPPED — authorize this dispatch)\n");
  EXPECT_EQ(cpu_unresolved_abandon_site_hits(0x05B000), 2u);
  uint64_t total;
  cpu_unresolved_abandon_totals(&total, NULL, NULL);
  EXPECT_EQ(total, total0 + 2);
}

// Size 1 triggers the LEGACY warning, and at most one copy appears in the capture.
TEST_F(ReturnContextTest, LegacySizeWarningIsPrintedOncePerProcess) {
  testing::internal::CaptureStderr();
  cpu_unresolved_abandon_balanced(&g_cpu, 0x05C000, 0x01F0, 1);
  cpu_unresolved_abandon_balanced(&g_cpu, 0x05C001, 0x01F0, 1);
  std::string err = testing::internal::GetCapturedStderr();
  size_t first = err.find("[abandon_balanced] LEGACY");
  // Another test in this process may have printed it already; never twice.
  if (first != std::string::npos) {
    EXPECT_EQ(err.find("[abandon_balanced] LEGACY", first + 1), std::string::npos);
  }
}

// The dump lists innermost first and marks tail frames. It also marks the frame whose entry S
// equals the argument. Its hrv column shows each frame's pushed size.
TEST_F(ReturnContextTest, FrameDumpMarksInnermostTailAndMatch) {
  build_frames({{0x01F0, 2, 0, 1}, {0x01EE, 3, 1, 1}});
  char buf[512] = {0};
  FILE *f = fmemopen(buf, sizeof buf, "w");
  zevaze_dump_frame_array(f, 0x01F0);
  fclose(f);
  EXPECT_STREQ(buf,
               "    [ 1] entry_s=$01EE hrv=3 frame (tail)   <- innermost\n"
               "    [ 0] entry_s=$01F0 hrv=2 frame   <== MATCH\n");
}

// The JSON lists each site with its hit count, first and last frame, and the last size passed,
// shown as last_hrv.
TEST_F(ReturnContextTest, AbandonJsonListsSites) {
  testing::internal::CaptureStderr();
  cpu_unresolved_abandon_balanced(&g_cpu, 0x05D000, 0x01F0, 3);
  testing::internal::GetCapturedStderr();
  char buf[16384] = {0};
  FILE *f = fmemopen(buf, sizeof buf, "w");
  CpuUnresolvedAbandonDumpJson(f);
  fclose(f);
  std::string j = buf;
  EXPECT_EQ(j.rfind("  \"unresolved_abandons\": {\n", 0), 0u);
  EXPECT_NE(j.find("{\"site\": \"0x05D000\", \"hits\": 1, \"first_frame\": 0, \"last_frame\": 0, \"last_hrv\": 3}"),
            std::string::npos);
  EXPECT_TRUE(j.ends_with("    ]\n  },\n"));
}

}  // namespace
