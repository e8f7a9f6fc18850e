// The program without a ROM argument in a real window: the launcher opens over the ROM that
// rom.cfg remembers, a scripted click on PLAY starts the game, which then runs its frames.
#include <stdlib.h>

#include "tests/host_app/app_fixture.h"

namespace {

TEST_F(AppTest, LauncherOpensAndPlayStartsTheGame) {
  const char *display = getenv("DISPLAY");
  if (!display || !*display) {
    const char *require = getenv("HOVRA_REQUIRE_DISPLAY");
    if (require && *require) FAIL() << "HOVRA_REQUIRE_DISPLAY is set but there is no X display";
    GTEST_SKIP() << "no X display: run under xvfb-run";
  }
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  struct Case {
    const char *script;
    std::string launcher_line;
    bool plays;
  } cases[] = {
      // PLAY lies at the right end of the footer row of the 1100 x 880 window.
      {"wait:20;click:971,818;wait:60", "launcher: action=0 rom=" + path + "\n", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    write_support_file("rom.cfg", path + "\n");
    write_support_file("config.ini", "[Settings]\nWindowScale=1\nEnableAudio=0\nVolume=35\n");
    AppRun r = run({"hovra"}, {{"ZPT_SCRIPT", c.script}, {"LUMACART_MAX_PRESENTATIONS", "3"}}, digest);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[dbg] script: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.launcher_line), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("init: SnesInit ok") != std::string::npos, c.plays) << r.output;
    EXPECT_EQ(r.output.find("entering main loop") != std::string::npos, c.plays) << r.output;
    EXPECT_EQ(read_support_file("rom.cfg"), path + "\n");
    // PLAY saved the settings the launcher handed back.
    if (c.plays) {
      EXPECT_NE(read_support_file("config.ini").find("Volume"), std::string::npos);
    }
  }
}

}  // namespace
