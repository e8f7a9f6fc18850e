// Rewind over the synthetic game: configuration from the environment, capture on the interval,
// stepping, committing (and refused restores), slots that outgrow their first size, the
// thumbnails and the 512 x 176 overlay.
#include "host/features/rewind.h"

#include <stdlib.h>

#include "host/features/osd.h"
#include "host/features/overlay_canvas.h"
#include "runtime/snapshot.h"
#include "tests/host_features/feature_console.h"
#include "tests/support/env_guard.h"

namespace {

struct RewindTest : FeatureConsoleTest {
  EnvGuard env;
  void SetUp() override {
    FeatureConsoleTest::SetUp();
    // The shutdown undoes any earlier configuration, and the variables are unset so that the
    // defaults apply. The EnvGuard puts them back in TearDown.
    snes_rewind_shutdown();
    snes_osd_reset_for_tests();
    env.unset("LUMACART_REWIND");
    env.unset("LUMACART_REWIND_DEPTH");
    env.unset("LUMACART_REWIND_INTERVAL");
  }
  void TearDown() override {
    snes_rewind_shutdown();
    // This removes any failing realloc hook a test installed.
    snes_rewind_set_realloc_for_tests(nullptr);
    snes_osd_reset_for_tests();
    env.restore();
    FeatureConsoleTest::TearDown();
  }
  static std::string Configure(void) {
    // Returns whatever the configuration printed to stderr.
    testing::internal::CaptureStderr();
    snes_rewind_configure();
    return testing::internal::GetCapturedStderr();
  }
  static SnesRewindInfo Info(void) {
    SnesRewindInfo info;
    snes_rewind_info(&info);
    return info;
  }
  // A game frame followed by the rewind's capture, with a picture whose colour is the pass count.
  static void Frame(void) {
    RtlRunFrame(0);
    static uint32_t picture[64 * 56];
    // The pass count sits in the low bits, and the top byte is 0. This lets a thumbnail show both
    // which frame it came from and that its alpha was forced.
    for (uint32_t &p : picture) p = 0x00100000u | (uint32_t)passes();
    Present(picture, 64, 56);
  }
  // The picture of the frame just run handed in, then the frame's capture.
  static void Present(const uint32_t *pixels, int width, int height) {
    // The picture is noted before the capture, so a snapshot taken on this call gets a thumbnail.
    // Stderr is swallowed because the first snapshot prints its size.
    snes_rewind_note_framebuffer(pixels, width, height);
    testing::internal::CaptureStderr();
    snes_rewind_note_frame();
    testing::internal::GetCapturedStderr();
  }
};

TEST_F(RewindTest, ConfigurationReadsTheEnvironment) {
  struct Case {
    const char *on, *depth, *interval;  // null: unset
    int enabled, want_depth, want_interval;
    const char *message;
  } cases[] = {
      {nullptr, nullptr, nullptr, 1, 60, 6, "[snes_rewind] 60 snapshots every 6 frames (6.0s of history)\n"},
      {"1", "2", "0", 1, 4, 1, "[snes_rewind] 4 snapshots every 1 frames (0.1s of history)\n"},
      {"", "500", "90", 1, 240, 60, "[snes_rewind] 240 snapshots every 60 frames (240.0s of history)\n"},
      {"0", "10", "10", 0, 240, 60, ""},  // off: depth and interval keep their values
      {"0ff", nullptr, nullptr, 0, 240, 60, ""},
      {nullptr, "", "", 1, 60, 6, "[snes_rewind] 60 snapshots every 6 frames (6.0s of history)\n"},
  };
  for (const Case &c : cases) {
    auto set = [this](const char *name, const char *value) { env.set(name, value); };
    set("LUMACART_REWIND", c.on);
    set("LUMACART_REWIND_DEPTH", c.depth);
    set("LUMACART_REWIND_INTERVAL", c.interval);
    // The shutdown is needed between cases because a second configure does nothing.
    snes_rewind_shutdown();
    EXPECT_EQ(Configure(), c.message);
    EXPECT_EQ(snes_rewind_enabled(), c.enabled);
    EXPECT_EQ(Info().depth, c.want_depth);
    EXPECT_EQ(Info().interval, c.want_interval);
    EXPECT_EQ(Configure(), "") << "a second configuration does nothing";
  }
}

TEST_F(RewindTest, CapturesOnTheIntervalAndMeasuresOnce) {
  Configure();
  for (int i = 1; i <= 5; i++) Frame();
  EXPECT_EQ(Info().count, 0);
  RtlRunFrame(0);
  testing::internal::CaptureStderr();
  snes_rewind_note_frame();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Info().count, 1) << "the sixth call takes the first snapshot";
  const uint64_t size = Info().snapshot_size;
  ASSERT_GT(size, 0u);
  char expected[128];
  // The ring size is the snapshot size × 60 (the default depth), in MB of 1,048,576 bytes.
  snprintf(expected, sizeof expected, "[snes_rewind] snapshot is %zu bytes; ring is %.1f MB\n", (size_t)size,
           (double)size * 60 / 1048576.0);
  EXPECT_EQ(err, expected);
  int valid, thumb;
  uint64_t length, capacity;
  ASSERT_EQ(snes_rewind_slot_info(0, &valid, &thumb, &length, &capacity), 1);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(thumb, 1);
  EXPECT_EQ(length, size);
  // Each slot is allocated with slack: size + size / 8 + 4096. For 80,000 bytes that gives 94,096.
  EXPECT_EQ(capacity, size + size / 8 + 4096);

  // Calls while the overlay is open are not counted.
  for (int i = 0; i < 6; i++) Frame();
  ASSERT_EQ(Info().count, 2);
  ASSERT_EQ(snes_rewind_open(), 1);
  // While the overlay is open, frames are neither counted nor captured. Closing resets
  // frames_since to 0.
  for (int i = 0; i < 20; i++) snes_rewind_note_frame();
  snes_rewind_close();
  EXPECT_EQ(Info().count, 2);
  EXPECT_EQ(Info().frames_since, 0);
}

TEST_F(RewindTest, TheRingWrapsAtItsDepth) {
  env.set("LUMACART_REWIND_DEPTH", "4");
  env.set("LUMACART_REWIND_INTERVAL", "1");
  Configure();
  for (int i = 0; i < 6; i++) Frame();
  EXPECT_EQ(Info().count, 4);
  // Six captures into four slots leave count 4 and head 6 mod 4 = 2.
  EXPECT_EQ(Info().head, 2);
}

TEST_F(RewindTest, OpeningNeedsTwoSnapshotsAndStepsStayInTheHistory) {
  env.set("LUMACART_REWIND_INTERVAL", "1");
  EXPECT_EQ(snes_rewind_open(), 0) << "not configured";
  Configure();
  Frame();
  EXPECT_EQ(snes_rewind_open(), 0) << "one snapshot";
  EXPECT_EQ(snes_rewind_is_open(), 0);
  for (int i = 0; i < 4; i++) Frame();
  ASSERT_EQ(snes_rewind_open(), 1);
  snes_rewind_step(1);
  EXPECT_EQ(Info().selected, 0) << "forward at the newest stays";
  for (int i = 0; i < 9; i++) snes_rewind_step(-1);
  // Age 0 is the newest snapshot. Stepping back stops at count − 1 = 4, and stepping forward stops
  // at 0.
  EXPECT_EQ(Info().selected, 4) << "back past the oldest stays at count - 1";
  snes_rewind_step(0);
  EXPECT_EQ(Info().selected, 3) << "zero counts as forward";
  // Three snapshots back at 1 frame each is 3 / 60 seconds.
  EXPECT_FLOAT_EQ(snes_rewind_selected_seconds(), 3.0f / 60.0f);
  snes_rewind_close();
  EXPECT_EQ(snes_rewind_is_open(), 0);
  EXPECT_EQ(Info().selected, 0);
  snes_rewind_step(-1);
  EXPECT_EQ(Info().selected, 0) << "no steps while closed";
}

TEST_F(RewindTest, CommitRestoresTheSelectedSnapshotAndDropsNewerOnes) {
  env.set("LUMACART_REWIND_INTERVAL", "1");
  Configure();
  for (int i = 0; i < 10; i++) Frame();
  const int newest = passes();
  const int head = Info().head;
  ASSERT_EQ(snes_rewind_open(), 1);
  for (int i = 0; i < 3; i++) snes_rewind_step(-1);
  snes_rewind_commit();
  EXPECT_EQ(snes_rewind_is_open(), 0);
  // With interval 1, each snapshot is one pass, so selection 3 puts the game three passes back.
  // The three newer snapshots are dropped: count falls from 10 to 7 and head moves back by 3.
  EXPECT_EQ(passes(), newest - 3) << "the game is back three snapshots";
  EXPECT_EQ(Info().count, 7);
  EXPECT_EQ(Info().head, head - 3);
  EXPECT_EQ(Info().selected, 0);
  EXPECT_EQ(Info().frames_since, 0);
  Frame();
  EXPECT_EQ(Info().count, 8) << "the next capture follows the restored snapshot";
}

TEST_F(RewindTest, ARefusedRestoreKeepsTheHistory) {
  env.set("LUMACART_REWIND_INTERVAL", "1");
  Configure();
  for (int i = 0; i < 5; i++) Frame();
  const int now = passes();
  // A version floor above the snapshots' version makes the restore fail.
  game.min_snapshot_version = 10;  // memory images (version 9) are now refused
  ASSERT_EQ(snes_rewind_open(), 1);
  snes_rewind_step(-1);
  snes_rewind_step(-1);
  testing::internal::CaptureStderr();
  snes_rewind_commit();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[snes_rewind] snapshot 2 refused; staying put\n"), std::string::npos) << err;
  EXPECT_EQ(snes_rewind_is_open(), 0);
  EXPECT_EQ(passes(), now);
  EXPECT_EQ(Info().count, 5);
  // The failed commit closes the overlay but keeps the selection at 2. A plain close, by contrast,
  // resets it to 0.
  EXPECT_EQ(Info().selected, 2) << "the history and the selection are unchanged";

  // A commit while closed restores nothing.
  game.min_snapshot_version = 0;
  snes_rewind_close();
  snes_rewind_commit();
  EXPECT_EQ(passes(), now);
}

TEST_F(RewindTest, ASlotThatOutgrowsItsFirstSizeGrowsOnce) {
  env.set("LUMACART_REWIND_INTERVAL", "1");
  Configure();
  Frame();
  const uint64_t real = Info().snapshot_size;
  // Later slots are sized from 1000: 1000 + 125 + 4096 = 5221 bytes, which the real snapshot does
  // not fit.
  snes_rewind_set_snapshot_size_for_tests(1000);  // the next slots start far too small
  Frame();
  int valid;
  uint64_t length, capacity;
  ASSERT_EQ(snes_rewind_slot_info(0, &valid, nullptr, &length, &capacity), 1);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(length, real);
  // The slot grows to exactly the snapshot's length, with no slack added.
  EXPECT_EQ(capacity, real) << "grown to the snapshot's size";
  EXPECT_EQ(Info().count, 2);
  EXPECT_EQ(Info().snapshot_size, real) << "later slots start at the size seen";
}

TEST_F(RewindTest, AFailedGrowthSkipsTheSnapshotAndSaysSo) {
  env.set("LUMACART_REWIND_INTERVAL", "1");
  Configure();
  Frame();
  snes_rewind_set_snapshot_size_for_tests(1000);
  snes_rewind_set_realloc_for_tests([](void *block, uint64_t size) -> void * {
    // The hook allows the 5,221-byte first allocation but refuses any growth beyond it.
    return size > 4096 + 1000 + 125 ? nullptr : realloc(block, (size_t)size);
  });
  testing::internal::CaptureStderr();
  RtlRunFrame(0);
  snes_rewind_note_frame();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[snes_rewind] could not grow a snapshot slot"), std::string::npos) << err;
  EXPECT_EQ(Info().count, 1) << "no snapshot this time";
  // The failure is also pushed to the on-screen display as a toast.
  EXPECT_EQ(snes_osd_image(nullptr, nullptr, nullptr), 1) << "the display shows it";
  // Once memory is there again the same slot is grown and used.
  snes_rewind_set_realloc_for_tests(nullptr);
  Frame();
  EXPECT_EQ(Info().count, 2);
}

TEST_F(RewindTest, SnapshotsTakenWithoutAPictureHaveNoThumbnail) {
  env.set("LUMACART_REWIND_INTERVAL", "1");
  Configure();
  // No picture yet: the snapshot has no thumbnail.
  RtlRunFrame(0);
  snes_rewind_note_frame();
  int thumb;
  ASSERT_EQ(snes_rewind_slot_info(0, nullptr, &thumb, nullptr, nullptr), 1);
  EXPECT_EQ(thumb, 0);
  // A null picture and a zero width are both ignored, so the next capture still has no thumbnail.
  snes_rewind_note_framebuffer(nullptr, 64, 56);
  snes_rewind_note_framebuffer((const uint32_t *)&thumb, 0, 56);
  snes_rewind_note_frame();
  ASSERT_EQ(snes_rewind_slot_info(0, nullptr, &thumb, nullptr, nullptr), 1);
  EXPECT_EQ(thumb, 0) << "bad pictures are ignored";
}

// The thumbnail samples rows (height x r) / 112 and columns (width x c) / 128 of the picture and
// reads nothing past it; the strip's copy samples the thumbnail the same way.
TEST_F(RewindTest, ThumbnailSamplesThePictureWithinItsBounds) {
  env.set("LUMACART_REWIND_INTERVAL", "1");
  Configure();
  // Each pixel holds y << 8 | x, so every sampled value shows where in the picture it came from.
  std::vector<uint32_t> picture(100 * 50);  // exactly the picture: a read past it is caught
  for (int y = 0; y < 50; y++)
    for (int x = 0; x < 100; x++) picture[(size_t)y * 100 + x] = (uint32_t)(y << 8 | x);
  for (int i = 0; i < 2; i++) {
    RtlRunFrame(0);
    Present(picture.data(), 100, 50);
  }
  ASSERT_EQ(snes_rewind_open(), 1);
  const uint32_t *px;
  int w, h;
  ASSERT_EQ(snes_rewind_overlay_image(&px, &w, &h), 1);
  // The older snapshot (position 4): its thin frame lies outside the copy, whose corners show.
  const int x4 = 12 + 78 * 4;
  const struct {
    int k, j;        // in the 72 x 63 copy
    uint32_t pixel;  // thumbnail (k x 128 / 72, j x 112 / 63) -> picture (x, y)
  } cases[] = {
      {0, 0, 0xFF000000u},                    // thumbnail (0, 0) -> picture (0, 0)
      {2, 2, 0xFF000000u | 1 << 8 | 2},       // thumbnail (3, 3) -> picture (2, 1)
      {40, 30, 0xFF000000u | 23 << 8 | 55},   // thumbnail (71, 53) -> picture (55, 23)
      {71, 62, 0xFF000000u | 49 << 8 | 98},   // thumbnail (126, 110) -> picture (98, 49)
  };
  for (const auto &c : cases) EXPECT_EQ(px[(42 + c.j) * 512 + x4 + c.k], c.pixel) << c.k << "," << c.j;
}

TEST_F(RewindTest, SlotInfoAnswersOnlyAgesInsideTheRing) {
  env.set("LUMACART_REWIND_DEPTH", "4");
  env.set("LUMACART_REWIND_INTERVAL", "1");
  Configure();
  Frame();
  int valid = 7, thumb = 7;
  uint64_t length = 7, capacity = 7;
  // Ages outside 0 to depth − 1 (here 0–3) return 0 and leave every output at its sentinel value
  // 7.
  for (int age : {-1, -5, 4, 100}) {
    EXPECT_EQ(snes_rewind_slot_info(age, &valid, &thumb, &length, &capacity), 0) << age;
    EXPECT_EQ(valid, 7) << "nothing written for age " << age;
    EXPECT_EQ(length, 7u);
  }
  ASSERT_EQ(snes_rewind_slot_info(0, &valid, &thumb, &length, &capacity), 1);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(thumb, 1);
  EXPECT_GT(length, 0u);
  // Age 3 lies inside the ring but has not been filled yet. Null outputs are accepted.
  EXPECT_EQ(snes_rewind_slot_info(3, &valid, nullptr, nullptr, nullptr), 1) << "the oldest slot of the ring";
  EXPECT_EQ(valid, 0) << "not filled yet";
}

TEST_F(RewindTest, OverlayDrawsLabelBarAndStrip) {
  env.set("LUMACART_REWIND_INTERVAL", "6");
  Configure();
  const uint32_t *px = (const uint32_t *)1;
  int w = -1, h = -1;
  // With the overlay closed, the image call clears all three outputs.
  EXPECT_EQ(snes_rewind_overlay_image(&px, &w, &h), 0);
  EXPECT_EQ(px, nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);

  for (int i = 0; i < 12; i++) Frame();  // two snapshots
  ASSERT_EQ(Info().count, 2);
  ASSERT_EQ(snes_rewind_open(), 1);
  ASSERT_EQ(snes_rewind_overlay_image(&px, &w, &h), 1);
  ASSERT_EQ(w, 512);
  ASSERT_EQ(h, 176);
  auto at = [&](int x, int y) { return px[y * 512 + x]; };
  EXPECT_EQ(at(0, 0), 0xE0101014u);
  EXPECT_EQ(at(0, 140), 0xFF171B25u) << "the hint bar";
  // The bar runs from x = 12. With the newest snapshot selected it reaches x = 499, and x = 500 is
  // background again.
  EXPECT_EQ(at(499, 31), 0xFFE0E0E0u) << "the full bar: the newest snapshot";
  EXPECT_EQ(at(500, 31), 0xE0101014u);
  // Two snapshots: positions 4 (older) and 5 (newest, selected, white frame); 0-3 empty.
  const int x4 = 12 + 78 * 4, x5 = 12 + 78 * 5;
  EXPECT_EQ(at(x5 - 1, 41), 0xFFFFFFFFu);
  // The selected position's 2-pixel white frame starts one pixel outside the copy and overdraws
  // the copy's own edge. The unselected frame is grey.
  EXPECT_EQ(at(x5, 42), 0xFFFFFFFFu) << "the 2-pixel frame covers the copy's edge";
  EXPECT_EQ(at(x4 - 1, 41), 0xFF404048u);
  EXPECT_EQ(at(12 - 1, 41), 0xE0101014u) << "position 0 stays empty";
  // The thumbnails: the picture's colour (pass count) with its top byte forced.
  EXPECT_EQ(at(x5 + 30, 70) & 0xFFFF0000u, 0xFF100000u);
  // Snapshots are 6 passes apart (the interval), with the newer one on the right.
  EXPECT_EQ((at(x5 + 30, 70) & 0xFF) - (at(x4 + 30, 70) & 0xFF), 6u) << "older to the left";

  snes_rewind_step(-1);
  ASSERT_EQ(snes_rewind_overlay_image(&px, &w, &h), 1);
  EXPECT_EQ(at(x4 - 1, 41), 0xFFFFFFFFu) << "the frame follows the selection";
  EXPECT_EQ(at(x5 - 1, 41), 0xFF404048u);
  EXPECT_EQ(at(13, 31), 0xFFE0E0E0u);
  // Selecting the oldest snapshot still leaves a 2-pixel bar, at columns 12–13.
  EXPECT_EQ(at(14, 31), 0xFF303030u) << "the oldest gives the 2-pixel minimum";
}

TEST_F(RewindTest, TheTimeLabelRoundsToTenths) {
  env.set("LUMACART_REWIND_INTERVAL", "6");
  env.set("LUMACART_REWIND_DEPTH", "12");
  Configure();
  // Seventy-two frames at an interval of 6 fill all 12 slots.
  for (int i = 0; i < 6 * 12; i++) Frame();
  ASSERT_EQ(Info().count, 12);
  ASSERT_EQ(snes_rewind_open(), 1);
  // The label's pixels (x 380-511, rows 10-25) against the text drawn alone, ending at x 500.
  auto label_is = [](const char *text) {
    const uint32_t *px;
    int w, h;
    if (!snes_rewind_overlay_image(&px, &w, &h)) return false;
    std::vector<uint32_t> expected(512 * 176, 0);
    // The label is drawn alone on a blank canvas, right-aligned so it ends at x = 500. "-0.7S" is
    // 5 characters, so it starts at 420. Lower case would show as upper case, hence the "S".
    snes_ovl_draw_text(expected.data(), 512, 176, 500 - 16 * (int)strlen(text), 10, text, 0xFFE2E5EBu, 2);
    for (int y = 10; y < 26; y++)
      for (int x = 380; x < 512; x++)
        if ((px[y * 512 + x] == 0xFFE2E5EBu) != (expected[y * 512 + x] == 0xFFE2E5EBu)) return false;
    return true;
  };
  EXPECT_TRUE(label_is("-0.0S"));
  for (int i = 0; i < 7; i++) snes_rewind_step(-1);
  // Seconds = selection × interval / 60, so 7 × 6 / 60 = 0.7 and 10 × 6 / 60 = 1.0.
  EXPECT_NEAR(snes_rewind_selected_seconds(), 0.7f, 1e-6);
  EXPECT_TRUE(label_is("-0.7S"));
  for (int i = 0; i < 3; i++) snes_rewind_step(-1);
  EXPECT_NEAR(snes_rewind_selected_seconds(), 1.0f, 1e-6);
  EXPECT_TRUE(label_is("-1.0S"));
  // This check makes sure the matcher can tell the labels apart, and that 1.0 is not shown as
  // "-0.9S".
  EXPECT_FALSE(label_is("-0.9S"));
}

}  // namespace
