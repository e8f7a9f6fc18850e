// The whole launcher through its entry, in a real window (Mesa's software renderer under Xvfb):
// the smoke-frame limit, a screenshot checked region by region, PLAY by a scripted click,
// closing the window, and a window that cannot open.
//
// Needs an X display: without one (DISPLAY unset) the tests skip, unless HOVRA_REQUIRE_DISPLAY
// is set, which makes a missing display a failure.
#include <gtest/gtest.h>

#if defined(HOVRA_HAVE_SDL3) && defined(HOVRA_HAVE_IMGUI)
#include <SDL3/SDL.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#undef STB_IMAGE_IMPLEMENTATION
#undef STB_IMAGE_STATIC

#include "launcher/app/launcher_app.h"
#include "launcher/platform/launcher_platform.h"
#include "host/launcher_host_config.h"
#include "tests/launcher/launcher_model_fixture.h"

namespace {

struct Rgb {
  int r, g, b;
};

struct Shot {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  Rgb at(int x, int y) const {
    const uint8_t *p = &px[((size_t)y * w + x) * 3];
    return {p[0], p[1], p[2]};
  }
  int brightness(int x, int y) const {
    Rgb c = at(x, y);
    return c.r + c.g + c.b;
  }
  // The largest brightness difference inside a box: text and outlines make it large.
  int contrast(int x0, int y0, int x1, int y1) const {
    int lo = 1000, hi = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
        const int b = brightness(x, y);
        lo = b < lo ? b : lo;
        hi = b > hi ? b : hi;
      }
    return hi - lo;
  }
};

class LauncherRunWindow : public lmtest::TempDir {
 protected:
  void SetUp() override {
    const char *display = getenv("DISPLAY");
    if (!display || !*display) {
      const char *require = getenv("HOVRA_REQUIRE_DISPLAY");
      if (require && *require) FAIL() << "HOVRA_REQUIRE_DISPLAY is set but there is no X display";
      GTEST_SKIP() << "no X display: run under xvfb-run";
    }
    TempDir::SetUp();
    ASSERT_TRUE(env_.chdir(dir_));  // the launcher writes its keybinds.ini here
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
    zevaze_launcher_set_preserve_sdl(0);
    const std::vector<uint8_t> bytes = lmtest::synthetic_rom(512 * 1024);
    lmtest::digests_of(bytes, 0, &digests_);
    rom_ = write("game.sfc", bytes);
    HovraLauncherHostConfig(&host_, NULL);
    host_.sha256_list = digests_.sha256;
    host_.sha1_hex_list = digests_.sha1_list;
    memset(&block_, 0, sizeof block_);
    block_.volume = 70;
    block_.window_scale = 3;
    block_.player_source[0] = 1;
  }
  void TearDown() override {
    if (!dir_.empty()) TempDir::TearDown();
  }
  int run(const char *rom) {
    snprintf(out_, sizeof out_, "untouched");
    return zevaze_launcher_run_window("Hovra Launcher", &block_, &host_, nullptr, ".", rom, out_, sizeof out_);
  }
  lmtest::Digests digests_;
  launcher_host_config host_;
  launcher_settings block_;
  std::string rom_;
  char out_[1024];
};

// ZPT_SMOKE_FRAMES=3 ends the third pass as a quit; the shot of the second pass is checked
// for the header, the top bar, the dashboard cards and the footer.
TEST_F(LauncherRunWindow, SmokeRunShowsHeaderTopBarDashboardAndFooter) {
  const std::string png = path("launcher.png");
  env_.set("ZPT_SMOKE_FRAMES", "3");
  env_.set("ZPT_SCRIPT", ("wait:1;shot:" + png + ";wait:100").c_str());
  block_.volume = 250;  // the model clamps it; a quit writes nothing back
  ASSERT_EQ(run(rom_.c_str()), 1);
  EXPECT_EQ(block_.volume, 250);
  EXPECT_STREQ(out_, "untouched");
  Shot s;
  int n = 0;
  uint8_t *data = stbi_load(png.c_str(), &s.w, &s.h, &n, 3);
  ASSERT_NE(data, nullptr) << png;
  s.px.assign(data, data + (size_t)s.w * s.h * 3);
  stbi_image_free(data);
  ASSERT_EQ(s.w, 1100);
  ASSERT_EQ(s.h, 880);
  launcher_theme th;
  launcher_theme_for_console(NULL, &th);
  // Scanlines: every third row is darker than the two below it (an empty stretch of the
  // right column, under the controller card).
  const int x = 800;
  for (int y = 600; y < 612; y += 3) {
    EXPECT_LT(s.brightness(x, y), s.brightness(x, y + 1)) << y;
    EXPECT_EQ(s.brightness(x, y + 1), s.brightness(x, y + 2)) << y;
  }
  // Header: the title's letters at the top left; the "Settings" button at the top right, its
  // label over the panel fill.
  EXPECT_GT(s.contrast(24, 26, 110, 52), 200);
  EXPECT_GT(s.contrast(980, 38, 1060, 58), 150);
  const Rgb button = s.at(972, 37);
  EXPECT_NEAR(button.b, (int)(th.panel_fill.b * 255), 12);
  // Dashboard: the game card's picture (box art, or the drawn cartridge) and the controller card.
  EXPECT_GT(s.contrast(100, 150, 350, 520), 150);
  EXPECT_GT(s.contrast(456, 150, 600, 180), 150);
  // Footer: the skip checkbox and its label at the left, PLAY's highlight fill at the right.
  EXPECT_GT(s.contrast(24, 800, 270, 838), 150);
  const Rgb play = s.at(1100 - 24 - 30, 830);
  EXPECT_GT(play.b, 150);
  EXPECT_GT(play.b, play.g + 60);
  EXPECT_GT(play.r, play.g);
}

Shot load_shot(const std::string &png) {
  Shot s;
  int n = 0;
  uint8_t *data = stbi_load(png.c_str(), &s.w, &s.h, &n, 3);
  if (!data) return s;
  s.px.assign(data, data + (size_t)s.w * s.h * 3);
  stbi_image_free(data);
  return s;
}

// Pixels in a box whose colour lies within 24 of the theme colour on every channel.
int count_near(const Shot &s, const launcher_color &c, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      const Rgb p = s.at(x, y);
      if (abs(p.r - (int)(c.r * 255)) < 24 && abs(p.g - (int)(c.g * 255)) < 24 &&
          abs(p.b - (int)(c.b * 255)) < 24)
        n++;
    }
  return n;
}

// The dashboard of this host without box art: the drawn cartridge, "ROM verified" in the good
// colour under it, the Browse For ROM button and the player card; then the controller page:
// the source section's title and the key table's twelve rows, whose capture writes keybinds.ini.
TEST_F(LauncherRunWindow, DashboardAndControllerPageShots) {
  const std::string dash = path("dash.png"), page = path("page.png");
  const std::string kb = path("keybinds.ini"), cfg = path("config.ini");
  host_.keybinds_path = kb.c_str();
  host_.config_path = cfg.c_str();
  host_.box_art_path = "/nonexistent/boxart.png";
  env_.set("ZPT_SCRIPT", ("wait:2;shot:" + dash + ";view:controller;wait:2;shot:" + page +
                        ";capbtn:4;wait:1;key:m;wait:2").c_str());
  ASSERT_EQ(run(rom_.c_str()), 1);
  if (getenv("HOVRA_KEEP_SHOTS")) {
    (void)system(("cp " + dash + " " + page + " /tmp/").c_str());
  }
  launcher_theme th;
  launcher_theme_for_console(NULL, &th);
  const Shot d = load_shot(dash);
  ASSERT_EQ(d.w, 1100);
  ASSERT_EQ(d.h, 880);
  // The cartridge body in the strong highlight colour, centred in the left column.
  EXPECT_GT(count_near(d, th.highlight_strong, 150, 200, 300, 400), 2000);
  // "ROM verified" in the good colour below the picture.
  EXPECT_GT(count_near(d, th.good, 24, 540, 424, 580), 20);
  // The facts table and the browse button's label; the player card's title.
  EXPECT_GT(d.contrast(40, 595, 400, 640), 150);
  EXPECT_GT(d.contrast(60, 670, 390, 698), 150);
  EXPECT_GT(d.contrast(456, 150, 700, 180), 150);
  const Shot c = load_shot(page);
  ASSERT_EQ(c.w, 1100);
  // The source section's title in the accent colour at the top of the body.
  EXPECT_GT(count_near(c, th.accent, 24, 120, 500, 170), 20);
  // Key rows: text in every row band of the table.
  int rows_with_text = 0;
  for (int y = 200; y < 700; y += 20) rows_with_text += c.contrast(24, y, 1076, y + 20) > 150;
  EXPECT_GE(rows_with_text, 6);
  // Three columns of four rows at this width: the third column's first key button and the
  // first column's fourth one are drawn; nothing is left of a fourth column.
  EXPECT_GT(c.contrast(650, 362, 790, 390), 150);
  EXPECT_GT(c.contrast(130, 475, 280, 503), 150);
  EXPECT_LT(c.contrast(900, 362, 1040, 390), 60);
  // The capture of A bound M in the keybinds file.
  FILE *f = fopen(kb.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char text[4096] = "";
  const size_t n = fread(text, 1, sizeof text - 1, f);
  text[n] = 0;
  fclose(f);
  EXPECT_NE(strstr(text, "= M"), nullptr) << text;
}

// The window cannot be made smaller than the size its pages are laid out for: a resize to
// 500 x 380 stops at the minimum, and back at the default size the dashboard is as it was.
TEST_F(LauncherRunWindow, ResizingStopsAtTheMinimumAndComesBack) {
  const std::string start = path("start.png"), small = path("small.png"), back = path("back.png");
  env_.set("ZPT_SCRIPT", ("wait:2;shot:" + start + ";size:500x380;wait:4;shot:" + small +
                        ";size:1900x500;wait:4;size:1100x880;wait:4;shot:" + back).c_str());
  ASSERT_EQ(run(rom_.c_str()), 1);
  const Shot s = load_shot(small);
  EXPECT_EQ(s.w, LAUNCHER_MIN_WIDTH);
  EXPECT_EQ(s.h, LAUNCHER_MIN_HEIGHT);
  const Shot a = load_shot(start), b = load_shot(back);
  ASSERT_EQ(a.w, 1100);
  ASSERT_EQ(b.w, 1100);
  EXPECT_TRUE(a.px == b.px);
}

// Keys alone, in the real window: Tab to "Browse For ROM" (the top bar's Settings comes first),
// Enter opens the launcher's own browser (no desktop dialog under Xvfb) with the keyboard in its
// file field, Up goes to the list's last entry (game.sfc), Enter uses it, Backspace moves to
// PLAY and Enter starts the game with that ROM.
TEST_F(LauncherRunWindow, KeysAloneChooseARomAndPlay) {
  env_.set("HOME", dir_.c_str());
  env_.set("ZPT_SCRIPT",
         "wait:2;key:Tab;wait:2;key:Tab;wait:2;key:Return;wait:6;key:Up;wait:2;key:Return;wait:4;"
         "key:Backspace;wait:2;key:Return;wait:4");
  EXPECT_EQ(run(nullptr), 0);
  EXPECT_STREQ(out_, rom_.c_str());
}

TEST_F(LauncherRunWindow, ScriptedPlayHandsBackSettingsAndTheRom) {
  // PLAY sits at the right end of the footer row; for a ROM that does not verify it stays shut
  // and the script's end quits. The click's motion, press and release are taken over three
  // frames, and the pointer's warp may add one: the script waits longer than that.
  const std::string other = write("other.sfc", lmtest::synthetic_rom(512 * 1024, 3));
  env_.set("ZPT_SCRIPT", "wait:1;click:971,818;wait:8");
  EXPECT_EQ(run(other.c_str()), 1);
  EXPECT_STREQ(out_, "untouched");
  ASSERT_EQ(run(rom_.c_str()), 0);
  EXPECT_STREQ(out_, rom_.c_str());
  EXPECT_EQ(block_.volume, 70);
  EXPECT_EQ(block_.window_scale, 3);
}

TEST_F(LauncherRunWindow, ClosingTheWindowQuits) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) << SDL_GetError();
  SDL_Event quit;
  memset(&quit, 0, sizeof quit);
  quit.type = SDL_EVENT_QUIT;
  ASSERT_TRUE(SDL_PushEvent(&quit));
  EXPECT_EQ(run(rom_.c_str()), 1);
  EXPECT_STREQ(out_, "untouched");
  SDL_Quit();
}

TEST_F(LauncherRunWindow, AWindowThatCannotOpenCommitsNothing) {
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "no-such-driver");
  block_.volume = 250;
  EXPECT_EQ(run(rom_.c_str()), 2);
  EXPECT_EQ(block_.volume, 250);
  EXPECT_STREQ(out_, "untouched");
  char relaunch[8];
  EXPECT_EQ(zevaze_launcher_relaunch_exe(relaunch, sizeof relaunch), 0);
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
}

}  // namespace

#endif
