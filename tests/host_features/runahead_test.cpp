// Run-ahead over the synthetic game: one frame of progress per call, the picture of frame
// real + N, the frame counter and the sound producer put back, and the ways it turns itself off.
#include "host/runahead.h"

#include <stdlib.h>

#include "runtime/snapshot.h"
#include "tests/host_features/feature_console.h"
#include "tests/support/env_guard.h"

namespace {

// Filled by Capture. flags keeps every callback flag in call order. The -1 defaults stay when flag
// 1 never arrives, and cursor_after_real stays 0 when flag 0 never arrives.
struct CaptureLog {
  std::vector<int> flags;
  int passes_at_present = -1;
  int32_t counter_at_present = -1;
  uint32_t cursor_after_real = 0;
};

// Installed through snes_runahead_set_capture, with context pointing at the fixture's CaptureLog.
// Flag 0 records the audio producer cursor. Flag 1 records the pass count and the frame counter as
// they stand when the picture is presented.
void Capture(void *context, int flag) {
  CaptureLog *log = (CaptureLog *)context;
  log->flags.push_back(flag);
  if (flag == 0) log->cursor_after_real = RtlAudioProducerCursor();
  if (flag == 1) {
    // g_ram is read as one byte here, so the refusal test compares against passes() masked with
    // 0xFF.
    log->passes_at_present = g_ram[0x100];
    log->counter_at_present = snes_frame_counter;
  }
}

// A zero extra bound is what the refusal tests feed run-ahead. Each such frame presents only the
// real picture.
size_t RefuseBound(void) { return 0; }
size_t SmallBound(void) { return 16; }
// A bound that wraps the runtime's total to zero.
size_t WrappingBound(void) { return (size_t)0 - kRollbackSnapshotBound; }
// Reports zero bytes saved. Run-ahead then presents the real frame after the capture flag 0 and
// stays on.
size_t FailingSave(uint8_t *, size_t) { return 0; }
// Writes one marker byte so the extra save yields a non-zero length. The capacity check keeps a
// zero-sized buffer from being written.
size_t OneByteSave(uint8_t *buffer, size_t capacity) {
  if (capacity < 1) return 0;
  buffer[0] = 0x5A;
  return 1;
}
// Makes the rollback load fail after the speculative frames have already run.
int RefusingLoad(const uint8_t *, size_t) { return 0; }

// Run-ahead state is global: frames, capture, refusal count, buffer and allocator. Each test
// therefore starts and ends with a reset.
struct RunaheadTest : FeatureConsoleTest {
  CaptureLog log;
  // Restores LUMACART_RUNAHEAD after the environment cases set or unset it.
  EnvGuard env;
  void SetUp() override {
    FeatureConsoleTest::SetUp();
    snes_runahead_reset_for_tests();
  }
  void TearDown() override {
    snes_runahead_reset_for_tests();
    env.restore();
    FeatureConsoleTest::TearDown();
  }
  // Frame count changes print to stderr, so the message is captured and discarded here. Each call
  // also reinstalls Capture with this fixture's log, which tests that clear the capture rely on.
  void Enable(int frames) {
    testing::internal::CaptureStderr();
    snes_runahead_set_frames(frames);
    testing::internal::GetCapturedStderr();
    snes_runahead_set_capture(Capture, &log);
  }
};

// The cases run in order on one stored value. 9 clamps to 4. Setting 2 twice prints only once, and
// -3 clamps to 0 with "(off)".
TEST_F(RunaheadTest, SetFramesClampsAndReportsOnlyChanges) {
  struct Case {
    int request;
    int stored;
    const char *message;
  } cases[] = {
      {9, 4, "[runahead] 4 frame(s)\n"},
      {2, 2, "[runahead] 2 frame(s)\n"},
      {2, 2, ""},
      {-3, 0, "[runahead] 0 frame(s) (off)\n"},
      {0, 0, ""},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    snes_runahead_set_frames(c.request);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.request;
    EXPECT_EQ(snes_runahead_frames(), c.stored) << c.request;
  }
}

// Each case first stores `before`, so a message appears only when the configured value differs
// from it. For example, "7x" with before 1 becomes 4, while "fast" with before 0 prints nothing.
TEST_F(RunaheadTest, ConfigureReadsTheEnvironment) {
  struct Case {
    const char *value;  // null: unset
    int before;
    int after;
    const char *message;
  } cases[] = {
      {nullptr, 2, 2, ""},
      {"", 2, 2, ""},
      {"3", 0, 3, "[runahead] 3 frame(s)\n"},
      {"7x", 1, 4, "[runahead] 4 frame(s)\n"},
      {"fast", 2, 0, "[runahead] 0 frame(s) (off)\n"},
      {"fast", 0, 0, ""},
  };
  for (const Case &c : cases) {
    Enable(c.before);
    if (c.value)
      env.set("LUMACART_RUNAHEAD", c.value);
    else
      env.unset("LUMACART_RUNAHEAD");
    testing::internal::CaptureStderr();
    snes_runahead_configure();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(snes_runahead_frames(), c.after);
  }
}

// Active needs both a non-zero frame count and a non-null g_snes. The console pointer is put back
// so TearDown still finds it.
TEST_F(RunaheadTest, ActiveNeedsFramesAndAConsole) {
  EXPECT_EQ(snes_runahead_active(), 0);
  Enable(2);
  EXPECT_EQ(snes_runahead_active(), 1);
  Snes *console = g_snes;
  g_snes = nullptr;
  EXPECT_EQ(snes_runahead_active(), 0);
  EXPECT_EQ(snes_runahead_run_frame(0), 0) << "nothing to run without a console";
  g_snes = console;
}

// Without Enable the frame count is 0. Nothing runs, the counter stays and the capture is never
// called.
TEST_F(RunaheadTest, OffRunsNothing) {
  snes_runahead_set_capture(Capture, &log);
  const int32_t counter = snes_frame_counter;
  EXPECT_EQ(snes_runahead_run_frame(0), 0);
  EXPECT_EQ(snes_frame_counter, counter);
  EXPECT_TRUE(log.flags.empty());
}

// With no capture, run-ahead turns itself off before running a frame. Passes, counter and
// frames_run are all unchanged.
TEST_F(RunaheadTest, MissingCaptureDisablesWithoutRunningAndWarnsOnce) {
  Enable(2);
  snes_runahead_set_capture(nullptr, nullptr);
  const int32_t counter = snes_frame_counter;
  const int before = passes();
  testing::internal::CaptureStderr();
  EXPECT_EQ(snes_runahead_run_frame(0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[runahead] host provided no frame capture; disabling run-ahead\n");
  EXPECT_EQ(snes_runahead_frames(), 0);
  EXPECT_EQ(snes_frame_counter, counter);
  EXPECT_EQ(passes(), before);
  EXPECT_TRUE(frames_run.empty());

  // A second missing capture in the same process is disabled silently.
  Enable(1);
  snes_runahead_set_capture(nullptr, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(snes_runahead_run_frame(0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the warning is printed once per process";
}

// For n = 2 the calls run the real frame, then two speculative ones, and present at passes
// before+3 and counter+3. State then returns to before+1, counter+1 and the audio cursor seen
// after the real frame. Three calls per n check that this repeats.
TEST_F(RunaheadTest, AdvancesOneFramePresentsFrameAheadAndPutsStateBack) {
  for (int n = 1; n <= 4; n++) {
    Enable(n);
    for (int call = 0; call < 3; call++) {
      log = CaptureLog{};
      frames_run.clear();
      const int32_t counter = snes_frame_counter;
      const int before = passes();
      // Cleared so the restore check below sees the value it started with; the next test covers a
      // starting value of 1.
      g_snes->intermediate_frame = 0;
      ASSERT_EQ(snes_runahead_run_frame(0), 1);
      EXPECT_EQ(log.flags, (std::vector<int>{0, 1})) << n;
      EXPECT_EQ(passes(), before + 1) << "exactly one frame of progress with " << n;
      EXPECT_EQ(snes_frame_counter, counter + 1);
      EXPECT_EQ(log.passes_at_present, before + 1 + n) << "the presented picture is frame real+" << n;
      EXPECT_EQ(log.counter_at_present, counter + 1 + n);
      EXPECT_EQ(RtlAudioProducerCursor(), log.cursor_after_real) << "the speculative sound is dropped";
      EXPECT_EQ(RtlSpeculativeFrame(), 0);
      EXPECT_EQ(g_snes->intermediate_frame, 0);
      ASSERT_EQ(frames_run.size(), (size_t)(1 + n));
      EXPECT_EQ(frames_run[0].speculative, 0) << "the real frame";
      EXPECT_EQ(frames_run[0].intermediate, 0);
      for (int i = 1; i <= n; i++) {
        EXPECT_EQ(frames_run[i].speculative, 1);
        // Only the final speculative frame, whose picture is presented, runs with
        // intermediate_frame 0.
        EXPECT_EQ(frames_run[i].intermediate, i < n ? 1 : 0) << "speculative frame " << i << " of " << n;
      }
    }
    EXPECT_EQ(snes_runahead_frames(), n);
  }
}

// The saved flag of 1 is restored after the call. The last speculative frame (index 3 of 3) still
// runs with 0.
TEST_F(RunaheadTest, TheIntermediateFlagComesBackAsItWas) {
  Enable(3);
  g_snes->intermediate_frame = 1;
  ASSERT_EQ(snes_runahead_run_frame(0), 1);
  EXPECT_EQ(g_snes->intermediate_frame, 1);
  EXPECT_EQ(frames_run[3].intermediate, 0);
}

TEST_F(RunaheadTest, MatchesAPlainRunFrameByFrame) {
  // The game state after run-ahead frames equals the state after plain frames.
  std::vector<uint8_t> plain_image(RtlRollbackSnapshotBound());
  // The bound gives enough room for the snapshot; only the returned length is kept as the start
  // image.
  const size_t start_len = RtlRollbackSaveToMemory(plain_image.data(), plain_image.size());
  ASSERT_GT(start_len, 0u);
  std::vector<uint8_t> start(plain_image.begin(), plain_image.begin() + start_len);
  for (int i = 0; i < 4; i++) RtlRunFrame(0);
  std::vector<uint8_t> plain_ram(g_ram, g_ram + 0x20000);
  const int32_t plain_counter = snes_frame_counter;

  // Both runs begin from the same snapshot. RAM and counter after four run-ahead calls must equal
  // four plain frames.
  ASSERT_EQ(RtlRollbackLoadFromMemory(start.data(), start.size()), 1);
  Enable(2);
  for (int i = 0; i < 4; i++) ASSERT_EQ(snes_runahead_run_frame(0), 1);
  EXPECT_EQ(snes_frame_counter, plain_counter);
  EXPECT_TRUE(memcmp(g_ram, plain_ram.data(), plain_ram.size()) == 0);
}

// Each of the first 119 refusals presents the real frame with only flag 1 and stays silent. The
// 120th warns and sets frames to 0, after which run_frame returns 0.
TEST_F(RunaheadTest, RefusalsPresentTheRealFrameUntilTheHundredTwentiethTurnsItOff) {
  game.rollback_extra_bound = RefuseBound;
  Enable(2);
  testing::internal::CaptureStderr();
  for (int call = 1; call <= 119; call++) {
    log = CaptureLog{};
    const int before = passes();
    ASSERT_EQ(snes_runahead_run_frame(0), 1);
    ASSERT_EQ(log.flags, (std::vector<int>{1}));
    ASSERT_EQ(log.passes_at_present, (before + 1) & 0xFF) << "the real frame is presented";
    ASSERT_EQ(snes_runahead_frames(), 2) << call;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  log = CaptureLog{};
  EXPECT_EQ(snes_runahead_run_frame(0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[runahead] this build cannot rewind the game's execution position; disabling run-ahead\n");
  EXPECT_EQ(log.flags, (std::vector<int>{1}));
  EXPECT_EQ(snes_runahead_frames(), 0);
  EXPECT_EQ(snes_runahead_run_frame(0), 0);

  // The count is not cleared by turning run-ahead on again: the next refusal stops it.
  Enable(1);
  // The refusal count is already 120, so this one refusal turns run-ahead off again.
  testing::internal::CaptureStderr();
  EXPECT_EQ(snes_runahead_run_frame(0), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(snes_runahead_frames(), 0);
}

// One accepted frame after 100 refusals resets the count. Without the reset, 100 + 119 refusals
// would pass 120 and disable run-ahead.
TEST_F(RunaheadTest, AcceptedFramesClearTheRefusalCount) {
  game.rollback_extra_bound = RefuseBound;
  Enable(1);
  for (int i = 0; i < 100; i++) snes_runahead_run_frame(0);
  game.rollback_extra_bound = SmallBound;
  game.rollback_save_extra = OneByteSave;
  // Lets the rollback load succeed so this frame counts as accepted.
  game.rollback_load_extra = [](const uint8_t *, size_t) { return 1; };
  ASSERT_EQ(snes_runahead_run_frame(0), 1);
  game.rollback_extra_bound = RefuseBound;
  for (int i = 0; i < 119; i++) snes_runahead_run_frame(0);
  EXPECT_EQ(snes_runahead_frames(), 1);
}

TEST_F(RunaheadTest, FailuresBeforeTheSpeculativeFramesPresentTheRealFrameAndStayOn) {
  struct Case {
    const char *name;
    size_t (*bound)(void);
    size_t (*save)(uint8_t *, size_t);
    std::vector<int> flags;
    // Null leaves the normal allocator in place; each case ends by setting null again.
    SnesRunaheadReallocFn *alloc;
    const char *message;
  } cases[] = {
      {"zero bound", WrappingBound, nullptr, {1}, nullptr, "[runahead] no snapshot buffer; running normally\n"},
      {"failed allocation", SmallBound, nullptr, {1}, [](void *, size_t) -> void * { return nullptr; },
       "[runahead] no snapshot buffer; running normally\n"},
      {"failed save", SmallBound, FailingSave, {0, 1}, nullptr, "[runahead] snapshot buffer is 1067132 bytes\n"},
  };
  for (const Case &c : cases) {
    // A fresh reset per case lets each case print its buffer message once.
    snes_runahead_reset_for_tests();
    snes_runahead_set_realloc_for_tests(c.alloc);
    game.rollback_extra_bound = c.bound;
    game.rollback_save_extra = c.save;
    Enable(2);
    for (int call = 0; call < 2; call++) {
      log = CaptureLog{};
      frames_run.clear();
      const int32_t counter = snes_frame_counter;
      const int before = passes();
      testing::internal::CaptureStderr();
      EXPECT_EQ(snes_runahead_run_frame(0), 1) << c.name;
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(err, call == 0 ? c.message : "") << c.name << " says it once";
      EXPECT_EQ(log.flags, c.flags) << c.name;
      EXPECT_EQ(log.passes_at_present, before + 1) << c.name;
      EXPECT_EQ(frames_run.size(), 1u) << c.name << ": only the real frame ran";
      EXPECT_EQ(snes_frame_counter, counter + 1);
      EXPECT_EQ(snes_runahead_frames(), 2) << c.name;
    }
    snes_runahead_set_realloc_for_tests(nullptr);
  }
}

// The load fails after three speculative frames. Run-ahead turns off with passes at before+4 (one
// real plus three speculative frames), but the frame counter is put back to counter+1.
TEST_F(RunaheadTest, AFailedRollbackLoadTurnsItOffWithTheGuestAhead) {
  game.rollback_extra_bound = SmallBound;
  game.rollback_save_extra = OneByteSave;
  game.rollback_load_extra = RefusingLoad;
  Enable(3);
  const int32_t counter = snes_frame_counter;
  const int before = passes();
  testing::internal::CaptureStderr();
  EXPECT_EQ(snes_runahead_run_frame(0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[runahead] snapshot buffer is 1067132 bytes\n"
            "[runahead] rollback load FAILED; disabling run-ahead (the guest has advanced 3 extra frame(s))\n");
  EXPECT_EQ(snes_runahead_frames(), 0);
  EXPECT_EQ(passes(), before + 4) << "the machine stays after the last speculative frame";
  EXPECT_EQ(snes_frame_counter, counter + 1) << "the frame counter is put back";
  EXPECT_EQ(log.flags, (std::vector<int>{0, 1}));
}

// The buffer size message appears once across two calls. Shutdown frees the buffer but keeps the
// frame count and capture, so the next call grows it again and repeats the message.
TEST_F(RunaheadTest, TheBufferIsReportedOnceAndShutdownFreesIt) {
  Enable(1);
  testing::internal::CaptureStderr();
  snes_runahead_run_frame(0);
  snes_runahead_run_frame(0);
  const std::string err = testing::internal::GetCapturedStderr();
  char expected[96];
  snprintf(expected, sizeof expected, "[runahead] snapshot buffer is %zu bytes\n", RtlRollbackSnapshotBound());
  EXPECT_EQ(err, expected);
  snes_runahead_shutdown();
  EXPECT_EQ(snes_runahead_frames(), 1) << "the frame count stays";
  testing::internal::CaptureStderr();
  EXPECT_EQ(snes_runahead_run_frame(0), 1) << "the callback stays";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << "the buffer is grown again";
}

}  // namespace
