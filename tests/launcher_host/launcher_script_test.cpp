// The scripted driver end to end in a real window (under Xvfb): a ZPT_SCRIPT run switches the
// view, waits, writes a PNG of the window and quits with the quit result; unknown commands are
// reported and skipped.
//
// Needs an X display: without one the test skips, unless HOVRA_REQUIRE_DISPLAY is set.
#include <gtest/gtest.h>

#if defined(HOVRA_HAVE_SDL3) && defined(HOVRA_HAVE_IMGUI)
#include <SDL3/SDL.h>
#include <limits.h>

#include "host/launcher_handoff.h"
#include "host/launcher_host_config.h"
#include "host/save_file.h"
#include "launcher/app/launcher_app.h"
#include "tests/launcher/launcher_model_fixture.h"

namespace {

uint32_t be32(const std::vector<uint8_t> &b, size_t at) {
  return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

class LauncherScriptWindow : public lmtest::TempDir {
 protected:
  void SetUp() override {
    const char *display = getenv("DISPLAY");
    if (!display || !*display) {
      const char *require = getenv("HOVRA_REQUIRE_DISPLAY");
      if (require && *require) FAIL() << "HOVRA_REQUIRE_DISPLAY is set but there is no X display";
      GTEST_SKIP() << "no X display: run under xvfb-run";
    }
    TempDir::SetUp();
    ASSERT_TRUE(env_.chdir(dir_));  // "shot:a.png" lands here
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
    zevaze_launcher_set_preserve_sdl(0);
  }
  void TearDown() override {
    if (dir_.empty()) return;
    TempDir::TearDown();
  }
  // One run of `script` in a real 1100 x 880 launcher window (with the host's save page when
  // `saves`): the run's result, what it wrote to standard error, the model after it and the
  // window's size in pixels.
  struct Run {
    int result = -1;
    std::string err;
    lmtest::ModelPtr m;
    int width = 0, height = 0;
  };
  Run run(const char *script, bool saves = false) {
    Run r;
    env_.set("ZPT_SCRIPT", script);
    launcher_host_config host;
    HovraLauncherHostConfig(&host, NULL);
    if (saves) host.save_path = HovraSaveFile();
    launcher_window window;
    memset(&window, 0, sizeof window);
    if (launcher_platform_open(&window, "Launcher", 1100, 880) != 1) {
      ADD_FAILURE() << "the launcher window did not open";
      return r;
    }
    r.m = lmtest::new_model();
    launcher_model_init(r.m.get(), nullptr, &host, nullptr);
    if (saves) r.m->save_ops = &kHovraLauncherSaveOps;
    launcher_theme theme;
    launcher_theme_for_host(&host, &theme);
    testing::internal::CaptureStderr();
    r.result = launcher_backend_run(&window, r.m.get(), &theme);
    r.err = testing::internal::GetCapturedStderr();
    r.width = window.pixel_width;
    r.height = window.pixel_height;
    launcher_platform_close(&window);
    return r;
  }
};

TEST_F(LauncherScriptWindow, SettingsShotThenQuit) {
  Run r = run("view:settings; wait:2;bogus:1;shot:a.png;quit");
  ASSERT_TRUE(r.m);
  const int result = r.result, width = r.width, height = r.height;
  const std::string &err = r.err;
  const lmtest::ModelPtr &m = r.m;

  EXPECT_EQ(result, 2);
  EXPECT_EQ(m->view, 1);
  EXPECT_NE(err.find("[dbg] script: 5 commands"), std::string::npos) << err;
  EXPECT_NE(err.find("[dbg] unknown command: bogus:1"), std::string::npos) << err;
  EXPECT_NE(err.find("[dbg] shot -> a.png ("), std::string::npos) << err;
  const std::vector<uint8_t> png = read(path("a.png"));
  ASSERT_GT(png.size(), 24u);
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(memcmp(png.data(), signature, 8), 0);
  EXPECT_EQ(be32(png, 16), (uint32_t)width);
  EXPECT_EQ(be32(png, 20), (uint32_t)height);
  EXPECT_GT(be32(png, 16), 0u);
}

// A check that fails ends the run before the shot after it; Tab reaches a control by name and
// Return presses it, and a control Tab cannot reach fails as a check does.
TEST_F(LauncherScriptWindow, ChecksStopTheRunBeforeAShotOfTheWrongPage) {
  struct {
    const char *script;
    const char *failure;  // "" when every check holds
    int view;
  } cases[] = {
      {"wait:2;expect:view:dashboard;expect:popup:none;expect:browser:none;tab:##launcher|Settings;"
       "key:Return;wait:4;expect:view:settings;shot:a.png;quit",
       "", 1},
      {"wait:2;expect:view:settings;shot:a.png;quit", "[dbg] expect FAILED: expect:view:settings (view 0)", 0},
      {"wait:2;tab:/game_|No Such Button;shot:a.png;quit",
       "[dbg] expect FAILED: tab:/game_|No Such Button (not reached by Tab)", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.script);
    unlink(path("a.png").c_str());
    Run r = run(c.script);
    ASSERT_TRUE(r.m);
    const std::string &err = r.err;
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.m->view, c.view);
    if (c.failure[0]) {
      EXPECT_NE(err.find(c.failure), std::string::npos) << err;
      EXPECT_FALSE(exists(path("a.png"))) << "a shot after a failed check";
    } else {
      EXPECT_EQ(err.find("expect FAILED"), std::string::npos) << err;
      EXPECT_TRUE(exists(path("a.png")));
    }
  }
}

// Text typed by the script goes to the control with the keyboard focus: Import's browser opens
// with it on the file field, and a name typed there and Return give the browser's complaint.
TEST_F(LauncherScriptWindow, TextGoesToTheFocusedField) {
  ASSERT_EQ(mkdir(path("saves").c_str(), 0755), 0);
  char msg[1024];
  ASSERT_EQ(HovraSaveLocationSelect(path("saves").c_str(), msg, sizeof msg), 1) << msg;
  Run r = run("wait:2;tab:/game_|Import;key:Return;wait:4;expect:browser:file;"
              "text:Hovra Zevaze - battery save from my old PC.srm;wait:2;key:Return;wait:4;quit",
              true);
  HovraSaveLocationSelect("", msg, sizeof msg);
  ASSERT_TRUE(r.m);
  EXPECT_EQ(r.err.find("expect FAILED"), std::string::npos) << r.err;
  EXPECT_EQ(g_launcher_picker.picker_open, 1);
  EXPECT_STREQ(g_launcher_picker.picker_selected, "Hovra Zevaze - battery save from my old PC.srm");
  EXPECT_STREQ(g_launcher_picker.picker_message, "Hovra Zevaze - battery save from my old PC.srm does not exist.");
  launcher_picker_reset();
}

}  // namespace

#endif
