// The host program end to end over the fixture ROM: bounded runs headless and in a window,
// presentation validation, the screenshot of the real window, and the start-up's refusals.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_app.h"
#include "host/rom_resolve.h"
#include "tests/host_app/app_fixture.h"

// The window test asks for one screenshot once the game has run two main-loop passes.
static bool s_want_screenshot;
static bool take_screenshot_request(HovraRuntimeUiContext *) {
  extern uint8_t g_ram[0x20000];
  if (!s_want_screenshot || g_ram[0x100] < 2) return false;
  s_want_screenshot = false;
  return true;
}
[[maybe_unused]] static const bool s_screenshot_installed = [] {
  g_hovra_overlay_ops.take_screenshot_request = take_screenshot_request;
  return true;
}();

TEST_F(AppTest, BoundedHeadlessRunBootsPlaysAndRemembersTheRom) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  AppRun r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "6"}, {"SDL_VIDEODRIVER", "dummy"},
                                   {"LUMACART_VALIDATE_PRESENTATION", "1"}}, digest);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("init: SnesInit ok"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("entering main loop"), std::string::npos);
  // Every presented frame validated (the default style, "Enhanced", filters the scene).
  EXPECT_EQ(count_of(r.output, "validation failed"), 0);
  EXPECT_NE(r.output.find("[Video] RGB validation: 0 full frames, "), std::string::npos) << r.output;
  EXPECT_EQ(count_of(r.output, " 0 HUD-only frames matched"), 0) << r.output;
  EXPECT_EQ(read_support_file("rom.cfg"), path + "\n");
  // Six steps: the first boots, five run the NMI and one main-loop pass each (the fixture
  // counts both into battery RAM, written to save.srm at exit).
  const std::vector<uint8_t> save = read_bytes(support + "/saves/save.srm");
  ASSERT_EQ(save.size(), 2048u);
  EXPECT_EQ(save[5], 5);
  EXPECT_EQ(save[6], 5);
  EXPECT_TRUE(support_file_exists("keybinds.ini"));
}

TEST_F(AppTest, ValidationHoldsForEveryVisualStyleAndWidth) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  struct Case {
    int style, widescreen;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {1, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " widescreen " << c.widescreen);
    write_support_file("config.ini", "[Settings]\nVisualStyle=" + std::to_string(c.style) +
                                         "\nWidescreen=" + std::to_string(c.widescreen) + "\n");
    AppRun r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "3"}, {"SDL_VIDEODRIVER", "dummy"},
                                     {"LUMACART_VALIDATE_PRESENTATION", "1"}}, digest);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(count_of(r.output, "validation failed"), 0) << r.output;
    const std::string line = c.style != 0 ? "[Video] RGB validation: 0 full frames, " : "HUD-only frames matched";
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    EXPECT_EQ(count_of(r.output, c.style != 0 ? " 0 HUD-only" : " 0 full frames"), 0) << r.output;
  }
}

TEST_F(AppTest, WindowScreenshotShowsTheFixturePicture) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  write_support_file("config.ini", "[Settings]\nWindowScale=1\nWidescreen=0\nVisualStyle=0\nEnableAudio=0\n");
  s_want_screenshot = true;
  AppRun r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "4"}, {"LUMACART_VALIDATE_PRESENTATION", "1"}}, digest);
  s_want_screenshot = false;
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_NE(r.output.find("[Screenshot] Saved screenshots/Hovra_"), std::string::npos) << r.output;
  std::string shot;
  if (DIR *d = opendir((support + "/screenshots").c_str())) {
    while (dirent *e = readdir(d))
      if (strstr(e->d_name, ".png")) shot = support + "/screenshots/" + e->d_name;
    closedir(d);
  }
  ASSERT_FALSE(shot.empty());
  EXPECT_NE(shot.find("_0000.png"), std::string::npos) << shot;
  RgbImage img;
  ASSERT_TRUE(decode_host_png(read_bytes(shot), &img));
  ASSERT_EQ(img.width, 256);
  ASSERT_EQ(img.height, 224);
  // Rows 0-63 full brightness green, 64-127 dimmed by HDMA, 128-149 full again, from the
  // raster interrupt's line on red.
  const uint32_t bright = img.at(128, 10);
  const uint32_t dim = img.at(128, 100);
  EXPECT_EQ(bright & 0xFF00FF, 0u) << std::hex << bright;
  EXPECT_GT((bright >> 8) & 0xFF, 0xF0u) << std::hex << bright;
  EXPECT_EQ(dim & 0xFF00FF, 0u) << std::hex << dim;
  EXPECT_LT((dim >> 8) & 0xFF, (bright >> 8) & 0xFF);
  EXPECT_GT((dim >> 8) & 0xFF, 0x40u);
  EXPECT_EQ(img.at(5, 140), bright);
  EXPECT_EQ(img.at(128, kFixtureIrqLine - 1), bright);
  const uint32_t red = img.at(200, 200);
  EXPECT_EQ(red & 0x00FFFF, 0u) << std::hex << red;
  EXPECT_GT(red >> 16, 0xF0u);
  EXPECT_EQ(img.at(0, kFixtureIrqLine), red);
  EXPECT_EQ(img.at(255, 223), red);
}

TEST_F(AppTest, BadCommandLinesAndRomsAreRefused) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string good = write_file("fixture.sfc", rom);
  const std::string empty = write_file("empty.sfc", {});
  std::vector<uint8_t> big(16 * 1024 * 1024 + 1024, 0);
  const std::string huge = write_file("huge.sfc", big);
  uint8_t big_digest[32];
  sha256_of(big, big_digest);
  const std::string folder = dir + "/folder.sfc";
  mkdir(folder.c_str(), 0755);
  const std::string missing = dir + "/missing.sfc";
  struct Case {
    std::vector<std::string> args;
    const char *frames;
    const uint8_t *digest;
    int status;
    std::string message;
    std::string reason;  // the line before it that says why, or ""
  } cases[] = {
      {{"hovra", "-x"}, "2", digest, 2, "usage: hovra [ROM]", ""},
      {{"hovra", good, good}, "2", digest, 2, "usage: hovra [ROM]", ""},
      {{"hovra", good}, "2", nullptr, 1, "ROM verification failed: " + good, ""},
      {{"hovra", empty}, "2", digest, 1, "ROM verification failed: " + empty,
       "[Launcher] Cannot open '" + empty + "': the file is empty"},
      {{"hovra", folder}, "2", digest, 1, "ROM verification failed: " + folder,
       "[Launcher] Cannot open '" + folder + "': it is a folder, not a ROM file"},
      {{"hovra", missing}, "2", digest, 1, "ROM verification failed: " + missing,
       "[Launcher] Cannot open '" + missing + "': No such file or directory"},
      // Judged as the launcher's game card judges it, before it is read or hashed.
      {{"hovra", huge}, "2", big_digest, 1, "ROM verification failed: " + huge,
       "[Launcher] Cannot open '" + huge + "': it holds 16778240 bytes; a ROM holds at most 16777216"},
      {{"hovra", "/dev/zero"}, "2", digest, 1, "ROM verification failed: /dev/zero",
       "[Launcher] Cannot open '/dev/zero': it is not a regular file"},
      {{"hovra"}, "5", digest, 1, "No ROM supplied or cached for the bounded run", ""},
      {{"hovra", good}, "abc", digest, 1,
       "LUMACART_MAX_FRAMES must be a whole number of game frames, 1 or more, not \"abc\"", ""},
      {{"hovra", good}, "5x", digest, 1,
       "LUMACART_MAX_FRAMES must be a whole number of game frames, 1 or more, not \"5x\"", ""},
      {{"hovra", good}, "0", digest, 1,
       "LUMACART_MAX_FRAMES must be a whole number of game frames, 1 or more, not \"0\"", ""},
      {{"hovra", good}, "-3", digest, 1,
       "LUMACART_MAX_FRAMES must be a whole number of game frames, 1 or more, not \"-3\"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    unlink((support + "/rom.cfg").c_str());
    AppRun r = run(c.args, {{"LUMACART_MAX_FRAMES", c.frames}, {"SDL_VIDEODRIVER", "dummy"}}, c.digest);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_EQ(count_of(r.output, c.message + "\n"), 1) << r.output;
    if (!c.reason.empty()) {
      EXPECT_EQ(count_of(r.output, c.reason + "\n"), 1) << r.output;
    }
    EXPECT_EQ(count_of(r.output, "init: SnesInit ok"), 0);
  }
}

TEST_F(AppTest, RememberedRomWithUnprintableBytesIsToldOnceEscaped) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  write_support_file("rom.cfg", "\x1b[31m/no/rom\x01.sfc\n");
  AppRun r = run({"hovra"}, {{"LUMACART_MAX_FRAMES", "2"}, {"SDL_VIDEODRIVER", "dummy"}}, digest);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find('\x01'), std::string::npos) << r.output;
  const std::string shown = "\\x1B[31m/no/rom\\x01.sfc";
  EXPECT_EQ(count_of(r.output, "[Launcher] Cannot open '" + shown + "': No such file or directory\n"), 1) << r.output;
  EXPECT_EQ(count_of(r.output, "ROM verification failed: " + shown + "\n"), 1) << r.output;
  EXPECT_EQ(count_of(r.output, "/no/rom"), 2) << r.output;
}

TEST_F(AppTest, BoundedRunWithoutArgumentTakesRomCfgAndKeepsTheSave) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  write_support_file("rom.cfg", path + "\r\n");
  AppRun r = run({"hovra"}, {{"LUMACART_MAX_FRAMES", "2"}, {"SDL_VIDEODRIVER", "dummy"}}, digest);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("rom loaded: " + path + " (524288 bytes)"), std::string::npos) << r.output;
  // Saving stays enabled and the save is written at exit.
  EXPECT_EQ(read_bytes(support + "/saves/save.srm").size(), 2048u) << r.output;
}

TEST_F(AppTest, MsuPackIsNotLookedForBesideTheRom) {
  // The program never hands the ROM's path to the MSU-1: LUMACART_MSU1 asking for the pack
  // beside the ROM leaves the device without a base, so the game sees open bus at $2002 even
  // with a pack there; a base path given in the variable makes it answer "S". The fixture keeps
  // what it read in battery RAM byte 7.
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  write_file("fixture.msu", {1, 2, 3});
  const std::string base = dir + "/pack";
  struct Case {
    const char *msu;
    bool answers;
  } cases[] = {{"auto", false}, {nullptr, false}, {base.c_str(), true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.msu ? c.msu : "(unset)");
    AppRun r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "3"}, {"SDL_VIDEODRIVER", "dummy"}, {"LUMACART_MSU1", c.msu}},
                   digest);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<uint8_t> save = read_bytes(support + "/saves/save.srm");
    ASSERT_EQ(save.size(), 2048u);
    EXPECT_EQ(save[7] == 'S', c.answers) << (int)save[7];
  }
}

TEST_F(AppTest, SaveIsWrittenWhenADiagnosticTrapEndsTheRun) {
  // The main loop's first pass jumps into bank $40 instead of back to $803A: with
  // LUMACART_TRAP_BADPB the interpreter's trap ends the process there (status 43), and the
  // battery RAM the pass wrote still reaches save.srm.
  std::vector<uint8_t> rom = app_fixture_rom();
  const uint8_t end[] = {0x64, 0x40, 0x4C, 0x3A, 0x80};  // STZ $40; JMP $803A
  auto at = std::search(rom.begin() + 0x3A, rom.begin() + 0x100, std::begin(end), std::end(end));
  ASSERT_NE(at, rom.begin() + 0x100);
  const uint8_t jml[] = {0x5C, 0x00, 0x00, 0x40};  // JML $400000
  std::copy(std::begin(jml), std::end(jml), at + 2);
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("trap.sfc", rom);
  AppRun r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "4"}, {"SDL_VIDEODRIVER", "dummy"}, {"LUMACART_TRAP_BADPB", "1"}},
                 digest);
  ASSERT_EQ(r.status, 43) << r.output;
  const std::vector<uint8_t> save = read_bytes(support + "/saves/save.srm");
  ASSERT_EQ(save.size(), 2048u) << r.output;
  EXPECT_EQ(save[5], 1) << "the one pass that ran";
}

TEST_F(AppTest, UnopenableAudioDeviceLeavesTheGameRunning) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  write_support_file("config.ini", "[Settings]\nEnableAudio=1\n");
  AppRun r = run({"hovra", path},
                 {{"LUMACART_MAX_FRAMES", "2"}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIO_DRIVER", "no-such-driver"}},
                 digest);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Failed to open audio device: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("audio init failed; continuing without audio\n"), std::string::npos);
}

// Skipping the launcher with a remembered ROM that is gone, and no file chooser to pick another
// (none on the PATH, no desktop dialog): the program says the remembered ROM is missing and
// names the choosers it looked for.
TEST_F(AppTest, MissingRememberedRomWithoutAChooserIsToldAsMissing) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string gone = dir + "/gone.sfc";
  write_support_file("rom.cfg", gone + "\n");
  lumacart_set_rom_cache_path_for_tests((dir + "/no-cache.cfg").c_str());
  AppRun r = run({"hovra"},
                 {{"LUMACART_NO_LAUNCHER", "1"}, {"SDL_VIDEODRIVER", nullptr}, {"SDL_VIDEO_DRIVER", "dummy"},
                  {"PATH", "/nonexistent"}},
                 digest);
  lumacart_set_rom_cache_path_for_tests("");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(count_of(r.output, "[Launcher] The remembered ROM is missing: " + gone + " (named in " + support +
                                   "/rom.cfg)\n"),
            1)
      << r.output;
  EXPECT_NE(r.output.find("(install zenity, kdialog or qarma)"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("no cached rom.cfg"), std::string::npos) << r.output;
}
