// Start-up over the player's own files when they hold what the program cannot use: it goes on,
// says once what it skipped, and leaves the files as they were.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/host_app/app_fixture.h"

TEST_F(AppTest, BadLinesOfTheSettingsFilesAreToldOnceAndTheRunGoesOn) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  const std::string config = "[Save]\n# " + std::string(9000, 'x') + "\n[Settings]\nVolume = 150\n";
  const std::string binds = "[player1]\nstart = Retrun\n";
  write_support_file("config.ini", config);
  write_support_file("keybinds.ini", binds);
  AppRun r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "2"}, {"SDL_VIDEODRIVER", "dummy"}}, digest);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(count_of(r.output, "[Config] " + support + "/config.ini line 2: longer than 4095 characters; line ignored\n"), 1)
      << r.output;
  EXPECT_EQ(count_of(r.output, "[Config] " + support + "/config.ini line 4: Volume 150 is out of range (0 to 100); 100 is used\n"), 1)
      << r.output;
  EXPECT_EQ(count_of(r.output, "[Keybinds] " + support + "/keybinds.ini line 2: unknown key name \"Retrun\"; start keeps its key\n"), 1)
      << r.output;
  // The save-folder check passed: it says nothing (its message would begin "[Save] ").
  EXPECT_EQ(count_of(r.output, "[Save] "), 0) << r.output;
  EXPECT_EQ(read_support_file("config.ini"), config);
  EXPECT_EQ(read_support_file("keybinds.ini"), binds);
}

TEST_F(AppTest, SaveFolderLineTooLongToReadStopsTheStart) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  // An earlier Folder line must not stand in for the one that cannot be read.
  const std::string config = "[Save]\nFolder = " + dir + "\nFolder = /" + std::string(4100, 'y') + "\n";
  write_support_file("config.ini", config);
  AppRun r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "2"}, {"SDL_VIDEODRIVER", "dummy"}}, digest);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(count_of(r.output, "[Save] Save folder setting in config.ini is invalid.\n"), 1) << r.output;
  EXPECT_EQ(count_of(r.output, "init: SnesInit ok"), 0) << r.output;
  EXPECT_EQ(read_support_file("config.ini"), config);
}

TEST_F(AppTest, UnreadableKeyBindsAreLeftAloneAndTheDefaultsPlay) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  // A folder where the file should be cannot be read (nor replaced).
  ASSERT_EQ(mkdir((support + "/keybinds.ini").c_str(), 0755), 0);
  AppRun r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "2"}, {"SDL_VIDEODRIVER", "dummy"}}, digest);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(count_of(r.output, "[Keybinds] Could not read " + support +
                                   "/keybinds.ini: Is a directory; the file is left as it is and the default keys are used\n"),
            1)
      << r.output;
  struct stat st;
  ASSERT_EQ(stat((support + "/keybinds.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(AppTest, UnreadableRomCfgIsToldOnceWithTheReason) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  ASSERT_EQ(mkdir((support + "/rom.cfg").c_str(), 0755), 0);
  AppRun r = run({"hovra"}, {{"LUMACART_MAX_FRAMES", "2"}, {"SDL_VIDEODRIVER", "dummy"}}, digest);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(count_of(r.output, "[Config] Could not read " + support + "/rom.cfg: Is a directory\n"), 1) << r.output;
  EXPECT_EQ(count_of(r.output, "No ROM supplied or cached for the bounded run\n"), 1) << r.output;
}

// A save folder the program cannot write in is told before the game starts, once, with its
// path; saving is off for the run, so no save fails later. (/sys refuses new files even to
// root.)
TEST_F(AppTest, UnwritableSaveFolderIsToldOnceAtTheStart) {
  const int probe = open("/sys/save.srm.write-test", O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (probe >= 0) {
    close(probe);
    unlink("/sys/save.srm.write-test");
    GTEST_SKIP() << "/sys takes new files here";
  }
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  write_support_file("config.ini", "[Save]\nFolder = /sys\n");
  AppRun r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "30"}, {"SDL_VIDEODRIVER", "dummy"}}, digest);
  ASSERT_EQ(r.status, 0) << r.output;
  const size_t told = r.output.find("[Save] Saves cannot be written in /sys: ");
  ASSERT_NE(told, std::string::npos) << r.output;
  EXPECT_EQ(count_of(r.output, "[Save] "), 1) << r.output;
  EXPECT_NE(r.output.find("; saving is disabled for this run.\n", told), std::string::npos) << r.output;
  EXPECT_LT(told, r.output.find("init: runtime settings overlay ready")) << "told before the game runs";
}

// Start-up failures name the file or folder and the reason, on standard error and in an error
// box.
TEST_F(AppTest, StartUpFailuresNameTheFileAndTheReason) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  // config.ini that cannot be read.
  ASSERT_EQ(mkdir((support + "/config.ini").c_str(), 0755), 0);
  AppRun r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "2"}, {"SDL_VIDEODRIVER", "dummy"}}, digest);
  EXPECT_EQ(r.status, 1) << r.output;
  const std::string unread = "Cannot read the save folder setting in " + support + "/config.ini: Is a directory";
  EXPECT_EQ(count_of(r.output, "[Save] " + unread + "\n"), 1) << r.output;
  EXPECT_EQ(r.boxes, "[error] Save folder error: " + unread + "\n");
  // An application-support directory that cannot be made: its parent is a file. With a display
  // (no dummy video driver) the reason is shown in a box too.
  const std::string blocker = write_file("not-a-folder", {'x'});
  r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "2"}, {"XDG_DATA_HOME", blocker.c_str()}}, digest);
  EXPECT_EQ(r.status, 1) << r.output;
  const std::string lead = "Cannot make the HovraZevaze application support directory: ";
  EXPECT_EQ(count_of(r.output, lead), 1) << r.output;
  const size_t at = r.output.find(lead);
  ASSERT_NE(at, std::string::npos) << r.output;
  const std::string told = r.output.substr(at, r.output.find('\n', at) - at);
  EXPECT_NE(told.find(blocker + "/HovraZevaze"), std::string::npos) << "the folder is named: " << told;
  EXPECT_NE(told.find(strerror(ENOTDIR)), std::string::npos) << "and why it cannot be made: " << told;
  EXPECT_EQ(r.boxes, "[error] Cannot start: " + told + "\n");
}

// No display at all: the launcher cannot open, and no file chooser is looked for; the program
// says the video cannot start and stops.
TEST_F(AppTest, WithoutADisplayTheProgramSaysSoAndStops) {
  AppRun r = run({"hovra"}, {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"PATH", "/nonexistent"}}, nullptr);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(count_of(r.output, "Cannot start the video ("), 1) << r.output;
  EXPECT_NE(r.output.find("); the game needs a display to run.\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("zenity"), std::string::npos) << r.output;
}
