// The on-screen display with its clocks under the test's control: the frame-rate ring, the FPS
// line and toasts and their picture, the volume bar, the present bookkeeping and the SDL drawing.
#include "host/features/osd.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "host/features/font8x8.h"

namespace {

// Fake clocks that the tests move by hand. SetUp installs them through Ms, Counter and Frequency,
// so the display reads only these values and never the real time.
uint64_t g_ms, g_counter, g_frequency;
uint64_t Ms(void) { return g_ms; }
uint64_t Counter(void) { return g_counter; }
uint64_t Frequency(void) { return g_frequency; }

struct OsdTest : ::testing::Test {
  void SetUp() override {
    // The frequency is 6,000 ticks per second. This divides evenly by both 60 and 30, so Frames
    // steps exactly 100 or 200 ticks per frame and the expected rates come out exact.
    g_ms = 100000, g_counter = 5000000, g_frequency = 6000;
    // The reset comes before the clocks are installed, so no ring, toast, turbo or visibility
    // state carries over from an earlier test.
    snes_osd_reset_for_tests();
    snes_osd_set_clocks_for_tests(Ms, Counter, Frequency);
  }
  void TearDown() override {
    snes_osd_reset_for_tests();
    snes_osd_set_clocks_for_tests(nullptr, nullptr, nullptr);
  }
  // n frames at `rate` per second of the counter.
  static void Frames(int n, int rate) {
    for (int i = 0; i < n; i++) {
      // Each frame advances the counter by frequency / rate ticks, for example 6000 / 60 = 100.
      // This is integer division, so a rate that does not divide 6,000 gives a rounded step.
      g_counter += g_frequency / rate;
      snes_osd_note_frame();
    }
  }
  static int Width(void) {
    int w = 0, h = 0;
    // A null pixel pointer still yields the picture's size in w and h.
    snes_osd_image(nullptr, &w, &h);
    return w;
  }
  static int Height(void) {
    int w = 0, h = 0;
    snes_osd_image(nullptr, &w, &h);
    return h;
  }
  // The characters of a picture row band, read back by matching the doubled font.
  static bool TextAt(const uint32_t *px, int width, int height, int x, int y, const std::string &text) {
    for (size_t i = 0; i < text.size(); i++) {
      const uint8_t *g = font8x8_glyph((unsigned char)text[i]);
      for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++) {
          const int px_x = x + 16 * (int)i + 2 * c, px_y = y + 2 * r;
          if (px_x < 0 || px_x >= width || px_y >= height) continue;
          const bool on = px[px_y * width + px_x] == 0xFFFFFFFFu;
          if (on != ((g[r] >> c & 1) != 0)) return false;
        }
    }
    return true;
  }
};

TEST_F(OsdTest, FrameRateNeedsTwoFramesAndAveragesOverTheSamplesTaken) {
  snes_osd_toggle_fps();
  EXPECT_EQ(snes_osd_fps_visible(), 1);
  snes_osd_note_frame();
  // One frame gives no interval yet, so the rate stays 0.
  EXPECT_EQ(snes_osd_fps(), 0.0f) << "the first frame only records the counter";
  // Ten intervals of 100 ticks give ten samples. The mean is taken over those ten only, which
  // gives 6000 / 100 = 60.
  Frames(10, 60);
  EXPECT_NEAR(snes_osd_fps(), 60.0f, 0.01f) << "average x 64 / 10 before the ring fills";
  // Sixty-four intervals of 200 ticks fill the 64-entry ring and push out every 60-FPS sample, so
  // the mean is 6000 / 200 = 30.
  Frames(64, 30);
  EXPECT_NEAR(snes_osd_fps(), 30.0f, 0.01f) << "the full ring's mean";
  const uint32_t *px;
  int w, h;
  ASSERT_EQ(snes_osd_image(&px, &w, &h), 1);
  // The width is a 4-pixel margin on each side plus 16 pixels per character: "30 FPS" gives 8 + 96
  // = 104. The height is 4 + 16 + 4.
  EXPECT_EQ(w, 8 + 16 * 6);
  EXPECT_EQ(h, 24);
  EXPECT_TRUE(TextAt(px, w, h, 4, 4, "30 FPS"));

  // Hiding and showing again empties the ring.
  snes_osd_toggle_fps();
  snes_osd_set_fps_visible(1);
  EXPECT_EQ(snes_osd_fps(), 0.0f);
  snes_osd_note_frame();
  // After showing again, the next frame is treated as a first frame and yields no interval.
  EXPECT_EQ(snes_osd_fps(), 0.0f) << "the counter was forgotten as well";
}

TEST_F(OsdTest, TheFpsLineFollowsVisibilityAndTurbo) {
  struct Case {
    int visible, turbo;
    const char *text;  // null: nothing shown
  } cases[] = {{1, 1, "0 FPS  TURBO"}, {1, 0, "0 FPS"}, {0, 1, "TURBO"}, {0, 0, nullptr}};
  for (const Case &c : cases) {
    snes_osd_set_fps_visible(c.visible);
    snes_osd_set_turbo(c.turbo);
    EXPECT_EQ(snes_osd_turbo(), c.turbo);
    const uint32_t *px;
    int w, h;
    const int shown = snes_osd_image(&px, &w, &h);
    ASSERT_EQ(shown, c.text != nullptr) << c.visible << c.turbo;
    if (!c.text) {
      // When nothing is shown, the outputs are cleared: the pointer is null and the width is 0.
      EXPECT_EQ(px, nullptr);
      EXPECT_EQ(w, 0);
      continue;
    }
    EXPECT_EQ(w, 8 + 16 * (int)strlen(c.text));
    EXPECT_TRUE(TextAt(px, w, h, 4, 4, c.text)) << c.text;
    // The picture's top-left pixel lies in the margin and has the opaque dark-grey background.
    EXPECT_EQ(px[0], 0xFF202020u);
  }
}

TEST_F(OsdTest, TurboOffWithTheLineHiddenAsksForOneClearingPresent) {
  snes_osd_set_turbo(1);
  EXPECT_EQ(snes_osd_needs_present(), 1);
  snes_osd_set_turbo(0);
  // Turning turbo off still asks for one more present, so that the stale TURBO line is drawn away.
  // present_done then clears the request.
  EXPECT_EQ(snes_osd_needs_present(), 1) << "one present clears the line";
  snes_osd_present_done();
  EXPECT_EQ(snes_osd_needs_present(), 0);
}

// Showing the readout again starts an empty ring: a ring that was full before counts its new
// samples by how many were taken, not as a full ring.
TEST_F(OsdTest, ShowingTheReadoutAgainStartsTheRingEmpty) {
  // The test runs twice. The first pass shows the readout again with the toggle, the second with
  // set_fps_visible(1); both must start the ring empty.
  for (int again = 0; again < 2; again++) {
    SCOPED_TRACE(again ? "set visible" : "toggle");
    snes_osd_set_fps_visible(1);
    snes_osd_note_frame();
    // Seventy 30-FPS intervals wrap the 64-entry ring.
    Frames(70, 30);  // wraps the ring
    EXPECT_NEAR(snes_osd_fps(), 30.0f, 0.01f);
    snes_osd_set_fps_visible(0);
    if (again)
      snes_osd_set_fps_visible(1);
    else
      snes_osd_toggle_fps();
    snes_osd_note_frame();
    Frames(10, 60);
    // If the ring still counted itself full, its 54 old 30-FPS samples would pull this mean away
    // from 60.
    EXPECT_NEAR(snes_osd_fps(), 60.0f, 0.01f) << "ten samples of a fresh ring";
    Frames(54, 60);
    EXPECT_NEAR(snes_osd_fps(), 60.0f, 0.01f) << "the ring full again";
    snes_osd_set_fps_visible(0);
  }
}

TEST_F(OsdTest, ToastsExpireAndAZeroDurationMeansTwoSeconds) {
  // A null toast and an empty toast both add nothing, so no picture is produced.
  snes_osd_push(nullptr, 100);
  snes_osd_push("", 100);
  EXPECT_EQ(snes_osd_image(nullptr, nullptr, nullptr), 0);
  snes_osd_push("Hello", 0);
  EXPECT_EQ(snes_osd_needs_present(), 1);
  // A zero duration means 2,000 ms. At 1,999 ms the toast still shows; at 2,000 ms it is gone.
  g_ms += 1999;
  const uint32_t *px;
  int w, h;
  ASSERT_EQ(snes_osd_image(&px, &w, &h), 1);
  EXPECT_TRUE(TextAt(px, w, h, 4, 4, "Hello")) << "lower case has its own glyphs";
  g_ms += 1;
  // After the toast expires, one present is still requested so the screen can be cleared. The
  // image is already empty at that point.
  EXPECT_EQ(snes_osd_needs_present(), 1) << "the clearing present";
  EXPECT_EQ(snes_osd_image(&px, &w, &h), 0);
  snes_osd_present_done();
  EXPECT_EQ(snes_osd_needs_present(), 0);
}

TEST_F(OsdTest, FpsLineAndToastMakeTwoLines) {
  snes_osd_set_fps_visible(1);
  snes_osd_push("12345678901234567890", 500);
  const uint32_t *px;
  int w, h;
  ASSERT_EQ(snes_osd_image(&px, &w, &h), 1);
  // Two lines are drawn, and the wider toast sets the width: 8 + 16 x 20 = 328. The height is 4 +
  // 16 + 2 + 16 + 4 = 42, so the toast's row band starts at y = 22.
  EXPECT_EQ(w, 328);
  EXPECT_EQ(h, 42);
  EXPECT_TRUE(TextAt(px, w, h, 4, 4, "0 FPS"));
  EXPECT_TRUE(TextAt(px, w, h, 4, 22, "12345678901234567890"));

  std::string long_text(80, 'W');
  snes_osd_push(long_text.c_str(), 500);
  snes_osd_set_fps_visible(0);
  ASSERT_EQ(snes_osd_image(&px, &w, &h), 1);
  // An 80-character toast is cut to 63 characters. The height of 24 shows a single line, so the
  // second push replaced the first toast even though it had not expired.
  EXPECT_EQ(w, 8 + 16 * 63) << "a toast is cut to 63 characters";
  EXPECT_EQ(h, 24);
}

TEST_F(OsdTest, SlotToastsNameTheSlot) {
  struct Case {
    void (*push)(int);
    const char *text;
  } cases[] = {{snes_osd_push_slot_saved, "Slot 0 saved"},
               {snes_osd_push_slot_loaded, "Slot 3 loaded"},
               {snes_osd_push_slot_empty, "Slot 11 empty"}};
  const int slots[] = {0, 3, 11};
  for (int i = 0; i < 3; i++) {
    cases[i].push(slots[i]);
    const uint32_t *px;
    int w, h;
    ASSERT_EQ(snes_osd_image(&px, &w, &h), 1);
    EXPECT_EQ(w, 8 + 16 * (int)strlen(cases[i].text));
    EXPECT_TRUE(TextAt(px, w, h, 4, 4, cases[i].text)) << cases[i].text;
    // Slot toasts last the default 2,000 ms: they show at +1,999 ms and are gone at +2,000 ms.
    // Each case therefore ends with no toast, and the next case starts clean.
    g_ms += 1999;
    EXPECT_EQ(snes_osd_image(nullptr, nullptr, nullptr), 1);
    g_ms += 1;
    EXPECT_EQ(snes_osd_image(nullptr, nullptr, nullptr), 0);
  }
}

TEST_F(OsdTest, VolumeBarPictureAndLifetime) {
  struct Case {
    int volume;
    int filled_rows;
    const char *text;
    int text_x;
  } cases[] = {{0, 0, "0%", 14}, {-5, 0, "0%", 14}, {50, 64, "50%", 6}, {100, 128, "100%", -2}, {300, 128, "100%", -2}};
  for (const Case &c : cases) {
    snes_osd_note_volume(c.volume);
    const uint32_t *px;
    int w, h;
    ASSERT_EQ(snes_osd_volume_image(&px, &w, &h), 1);
    ASSERT_EQ(w, 60);
    ASSERT_EQ(h, 160);
    int filled = 0;
    // The bar occupies rows 4–131 of column 30.
    for (int row = 4; row <= 131; row++) filled += px[row * 60 + 30] == 0xFFFFFFFFu;
    EXPECT_EQ(filled, c.filled_rows) << c.volume;
    // The bar fills from the bottom up. The lowest row at x = 22 is ink whenever anything is
    // filled, and the top row is ink only at full volume; otherwise it keeps the track grey.
    EXPECT_EQ(px[131 * 60 + 22] == 0xFFFFFFFFu, c.filled_rows > 0);
    EXPECT_EQ(px[4 * 60 + 22], c.filled_rows == 128 ? 0xFFFFFFFFu : 0xFF505050u);
    // The background is translucent, with alpha 0xC0.
    EXPECT_EQ(px[0], 0xC0202020u);
    // These two light-grey pixels are the same at every volume.
    EXPECT_EQ(px[36 * 60 + 20], 0xFFC0C0C0u);
    EXPECT_EQ(px[101 * 60 + 39], 0xFFC0C0C0u);
    EXPECT_TRUE(TextAt(px, w, h, c.text_x, 138, c.text)) << c.volume;
  }
  // Shown for 1,500 ms from the last note.
  EXPECT_EQ(snes_osd_needs_present(), 1);
  // The bar is shown for 1,500 ms from the last note: it is still there at +1,499 ms.
  g_ms += 1499;
  EXPECT_EQ(snes_osd_volume_image(nullptr, nullptr, nullptr), 1);
  g_ms += 1;
  EXPECT_EQ(snes_osd_needs_present(), 1) << "the clearing present";
  // The pointer and width start as junk so the test can check that a call with nothing to show
  // clears them. A null height pointer is accepted.
  const uint32_t *px = (const uint32_t *)1;
  int w = -1;
  EXPECT_EQ(snes_osd_volume_image(&px, &w, nullptr), 0);
  EXPECT_EQ(px, nullptr);
  EXPECT_EQ(w, 0);
  snes_osd_present_done();
  EXPECT_EQ(snes_osd_needs_present(), 0);
}

TEST_F(OsdTest, DrawsThroughAnSdlRenderer) {
  EXPECT_EQ(snes_osd_draw_sdl(nullptr), 0);
  // A software renderer drawing onto an ARGB8888 surface lets the drawn pixels be read back from
  // surface->pixels.
  SDL_Surface *surface = SDL_CreateSurface(320, 120, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer *renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(snes_osd_draw_sdl(renderer), 0) << "nothing to draw";
  snes_osd_push("HI", 1000);
  ASSERT_EQ(snes_osd_draw_sdl(renderer), 1);
  snes_osd_push("HELLO", 1000);
  // "HI" is 40 pixels wide and "HELLO" is 88, so the second draw must cope with a picture of a
  // different size.
  ASSERT_EQ(snes_osd_draw_sdl(renderer), 1) << "a new size makes a new texture";
  SDL_RenderPresent(renderer);
  const uint32_t *pixels = (const uint32_t *)surface->pixels;
  const int pitch = surface->pitch / 4;
  // The top byte (alpha) is masked off. The picture's dark-grey background starts at (8, 8), and
  // the pixel just outside it, at (7, 7), stays 0.
  EXPECT_EQ(pixels[8 * pitch + 8] & 0xFFFFFF, 0x202020u) << "the picture sits at (8, 8)";
  EXPECT_EQ(pixels[7 * pitch + 7] & 0xFFFFFF, 0u);
  SDL_DestroyRenderer(renderer);
  SDL_DestroySurface(surface);
  snes_osd_reset_for_tests();
}

}  // namespace
