// config.ini as the launcher edits it: the key writer on fixture files, the hotkeys read back by
// the game's own reader, the gamepad map lines, and writes that fail.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/keynames.h"
#include "host/keybinds.h"
#include "host/settings.h"
#include "launcher/input/launcher_binds.h"
#include "tests/launcher/launcher_file_faults.h"
#include "tests/launcher/launcher_model_fixture.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL_keycode.h>
#endif

namespace {

// Reads the whole file in binary mode so that CR and NUL bytes come back exactly. A file that
// cannot be opened yields "<missing>" rather than an empty string, so a missing file never
// compares equal to an expected empty text.
std::string ini_slurp(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

// Writes exactly text.size() bytes, so strings built with an explicit length keep their embedded
// NUL bytes. If the ASSERT fails, it returns from this helper only; the calling test goes on.
void spit(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// Each test gets a fresh temporary folder. The global config path points into cfg's buffer, so cfg
// must not be reassigned while a test runs. TearDown clears the global before the folder is
// removed.
class LauncherIni : public lmtest::TempDir {
 protected:
  std::string cfg;
  void SetUp() override {
    lmtest::TempDir::SetUp();
    cfg = path("config.ini");
    g_launcher_config_path = cfg.c_str();
    HovraKeyNamesUseSdl();
  }
  void TearDown() override {
    g_launcher_config_path = nullptr;
    lmtest::TempDir::TearDown();
  }
};

// Each case starts from the given file, or from no file at all, and writes one key. The whole
// resulting file is compared byte for byte. For example, in "new key under the last non-blank
// line" Turbo lands after Reset, ahead of the two blank lines that precede [Save].
TEST_F(LauncherIni, KeyWriterKeepsForeignLinesAndFollowsItsRules) {
  struct Case {
    const char *what;
    const char *before;  // nullptr: no file
    const char *section, *key, *value;
    const char *after;
  } cases[] = {
      {"missing file", nullptr, "KeyMap", "Pause", "Shift+P", "[KeyMap]\nPause = Shift+P\n"},
      {"a longer key is another key", "[KeyMap]\nPauseDimmed = P\n", "KeyMap", "Pause", "F9",
       "[KeyMap]\nPauseDimmed = P\nPause = F9\n"},
      {"commented-out key becomes the active line",
       "[KeyMap]\n# Fullscreen = F11\nReset = Ctrl+R\n", "KeyMap", "Fullscreen", "F11",
       "[KeyMap]\nFullscreen = F11\nReset = Ctrl+R\n"},
      {"';' comments count like '#'", "[KeyMap]\n  ; Fullscreen = F11\n", "KeyMap",
       "Fullscreen", "F2", "[KeyMap]\nFullscreen = F2\n"},
      {"new key under the last non-blank line",
       "[KeyMap]\nReset = Ctrl+R\n\n\n[Save]\nFolder = x\n", "KeyMap", "Turbo", "Tab",
       "[KeyMap]\nReset = Ctrl+R\nTurbo = Tab\n\n\n[Save]\nFolder = x\n"},
      {"section without text gets the line after its header", "[KeyMap]\n\n[Save]\n", "KeyMap",
       "Turbo", "Tab", "[KeyMap]\nTurbo = Tab\n\n[Save]\n"},
      {"missing section appended after an empty line", "[Settings]\nVolume = 5", "GamepadMap",
       "Controls", "A", "[Settings]\nVolume = 5\n\n[GamepadMap]\nControls = A\n"},
      {"missing section after a final empty line", "[Settings]\n\n", "KeyMap", "Reset", "R",
       "[Settings]\n\n[KeyMap]\nReset = R\n"},
      {"CRLF line ends become LF", "[KeyMap]\r\nReset = R\r\n[Save]\r\nx = 1\r\n", "KeyMap",
       "Reset", "Ctrl+R", "[KeyMap]\nReset = Ctrl+R\n[Save]\nx = 1\n"},
      {"section and key names without regard to case, file keeps its case",
       "[keymap]\nRESET = R\n", "KeyMap", "Reset", "F5", "[keymap]\nReset = F5\n"},
      {"blanks inside the brackets as the game reads them", "[ KeyMap ]\nReset = R\n", "KeyMap",
       "Reset", "F5", "[ KeyMap ]\nReset = F5\n"},
      {"a '[' line without ']' ends the section and names none", "[KeyMap\nReset = R\n",
       "KeyMap", "Reset", "F5", "[KeyMap\nReset = R\n\n[KeyMap]\nReset = F5\n"},
      {"only the first matching section is edited", "[KeyMap]\nA = 1\n[KeyMap]\nB = 2\n",
       "KeyMap", "B", "3", "[KeyMap]\nA = 1\nB = 3\n[KeyMap]\nB = 2\n"},
      {"same key elsewhere untouched", "[Other]\nReset = X\n[KeyMap]\n", "KeyMap", "Reset", "R",
       "[Other]\nReset = X\n[KeyMap]\nReset = R\n"},
      {"later active duplicates dropped, comments kept",
       "[KeyMap]\nReset = A\n# Reset = B\nReset = C\nTurbo = Tab\n", "KeyMap", "Reset", "D",
       "[KeyMap]\nReset = D\n# Reset = B\nTurbo = Tab\n"},
      {"NULL value writes an empty one", "[KeyMap]\nReset = R\n", "KeyMap", "Reset", nullptr,
       "[KeyMap]\nReset = \n"},
      {"foreign and odd lines survive", "junk before\n[KeyMap]\nno equals here\n  x=1\n",
       "KeyMap", "Rewind", "F8", "junk before\n[KeyMap]\nno equals here\n  x=1\nRewind = F8\n"},
      {"byte-order mark stays in front", "\xEF\xBB\xBF[KeyMap]\nReset = R\n", "KeyMap", "Reset",
       "F5", "\xEF\xBB\xBF[KeyMap]\nReset = F5\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the file first means a case whose before is nullptr really starts without one, and
    // no case sees the previous case's result.
    unlink(cfg.c_str());
    if (c.before) spit(cfg, c.before);
    EXPECT_EQ(launcher_ini_kv_write(cfg.c_str(), c.section, c.key, c.value), 1);
    EXPECT_EQ(ini_slurp(cfg), c.after);
    // The writer goes through "<path>.tmp"; a successful write must leave none behind.
    EXPECT_FALSE(exists(cfg + ".tmp"));
  }
}

TEST_F(LauncherIni, LinesHoldingNulAreCopiedAndNeverMatched) {
  // A header or key line holding a NUL byte is read by nobody: the writer neither edits it nor
  // takes it for a section, and writes it back byte for byte.
  const std::string nul_header = std::string("[KeyMap]\0x", 10);
  // Both strings are built with an explicit length of 10, because constructing them from a plain
  // literal would stop at the NUL.
  const std::string nul_key = std::string("Reset = R\0", 10);
  // Only the third line is a header the writer honours. The NUL-bearing Reset line under it is not
  // matched, so the new Reset line is appended after it instead of replacing it.
  spit(cfg, nul_header + "\n" + nul_key + "\n[KeyMap]\n" + nul_key + "\n");
  ASSERT_EQ(launcher_ini_kv_write(cfg.c_str(), "KeyMap", "Reset", "F5"), 1);
  EXPECT_EQ(ini_slurp(cfg), nul_header + "\n" + nul_key + "\n[KeyMap]\n" + nul_key + "\nReset = F5\n");
  // The label reader skips them too.
  auto m = lmtest::new_model();
  launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  // The only Reset line holds a NUL and is skipped, so slot 1 keeps its default label, Ctrl+R.
  spit(cfg, "[KeyMap]\n" + std::string("Reset = Q\0", 10) + "\n");
  launcher_binds_read_hotkeys(m.get());
  EXPECT_STREQ(m->hotkey_labels[1], "Ctrl+R");
}

// A 200-character section name and a 2000-character value are written. The file ends up with a
// 94-character section name inside the brackets and a 763-character value after "K = ".
TEST_F(LauncherIni, OverLongValuesAreCut) {
  std::string value(2000, 'v');
  ASSERT_EQ(launcher_ini_kv_write(cfg.c_str(), std::string(200, 's').c_str(), "K", value.c_str()),
            1);
  std::string text = ini_slurp(cfg);
  std::string header = "[" + std::string(94, 's') + "]\n";
  EXPECT_EQ(text, header + "K = " + std::string(763, 'v') + "\n");
}

TEST_F(LauncherIni, UnwritableOrUnreadableConfigKeepsTheOldFile) {
  const std::string before = "[KeyMap]\nReset = R\n[Settings]\nVolume = 5\n";
  struct Case {
    const char *what;
    lmtest::FaultKind fault;
    const char *reason;
  } cases[] = {
      {"temporary not creatable", lmtest::kFailCreateTemp, "Could not save"},
      {"rename fails", lmtest::kFailRename, "Could not save"},
      // An unreadable file is not replaced by one holding only the new line.
      {"old file unreadable", lmtest::kFailRead, "Could not read"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    spit(cfg, before);
    char message[256] = "";
    int r;
    {
      // The fault is scoped to the braces, so it is removed before the file is read back and
      // checked.
      lmtest::FileFault fault(c.fault);
      r = launcher_ini_kv_write_msg(cfg.c_str(), "KeyMap", "Reset", "F5", message,
                                    sizeof message);
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(ini_slurp(cfg), before);
    EXPECT_FALSE(exists(cfg + ".tmp"));
    // rfind with a start position of 0 tests whether message begins with reason, a space, the path
    // and ": ".
    EXPECT_EQ(std::string(message).rfind(std::string(c.reason) + " " + cfg + ": ", 0), 0u)
        << message;
  }
}

TEST_F(LauncherIni, DiskFullDuringTheWriteKeepsTheOldFile) {
  // The file is a header line plus a line of 300 '#', so rewriting it cannot stay under the
  // 100-byte size limit set below.
  std::string before = "[KeyMap]\n" + std::string(300, '#') + "\n";
  spit(cfg, before);
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // SIGXFSZ is ignored so that writing past the limit fails with an error instead of ending the
  // test process.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int r = launcher_ini_kv_write(cfg.c_str(), "KeyMap", "Reset", "F5");
  // The limit and the signal handler are restored straight after the call, before any expectation
  // runs.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(ini_slurp(cfg), before);
  EXPECT_FALSE(exists(cfg + ".tmp"));
}

#if defined(HOVRA_HAVE_SDL3)
// host_key and host_mods are what the game's own loader returns for each binding, compared as raw
// numbers. Slot 9 is DisplayPerf, and the file starts with that key only commented out.
TEST_F(LauncherIni, HotkeyWrittenByTheLauncherIsReadByTheGame) {
  auto m = lmtest::new_model();
  launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  spit(cfg, "[Settings]\nVolume = 70\n[KeyMap]\n# DisplayPerf = F\nFullscreen = Alt+Return\n");
  struct Case {
    int32_t key;
    uint16_t mods;
    const char *label;
    int32_t host_key;
    uint16_t host_mods;
  } cases[] = {
      {SDLK_P, SDL_KMOD_LCTRL | SDL_KMOD_RSHIFT, "Ctrl+Shift+P", SDLK_P, 0x00C3},
      {SDLK_F5, SDL_KMOD_LALT, "Alt+F5", SDLK_F5, 0x0300},
      {SDLK_Q, 0, "Q", SDLK_Q, 0},
      {SDLK_KP_PLUS, SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_SHIFT, "Ctrl+Alt+Shift+Keypad +",
       SDLK_KP_PLUS, 0x03C3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Each call rewrites config.ini, and the game's loader then reads the new line straight back
    // from the file.
    launcher_binds_set_hotkey(m.get(), 9, c.key, c.mods);
    EXPECT_STREQ(m->hotkey_labels[9], c.label);
    HovraFpsHotkey h = HovraFpsHotkeyLoad(cfg.c_str());
    EXPECT_EQ(h.key, c.host_key);
    EXPECT_EQ(h.mods, c.host_mods);
  }
  // After four writes there is a single active DisplayPerf line, standing where the commented-out
  // one was. Fullscreen after it is kept.
  std::string text = ini_slurp(cfg);
  EXPECT_EQ(text, "[Settings]\nVolume = 70\n[KeyMap]\nDisplayPerf = Ctrl+Alt+Shift+Keypad +\n"
                  "Fullscreen = Alt+Return\n");

  // A key without a name unbinds, modifiers dropped; the game then reads no key.
  launcher_binds_set_hotkey(m.get(), 9, 0x7FFFFFF0, SDL_KMOD_CTRL);
  EXPECT_STREQ(m->hotkey_labels[9], "(unbound)");
  EXPECT_EQ(HovraFpsHotkeyLoad(cfg.c_str()).key, 0);
  EXPECT_EQ(HovraFpsHotkeyLoad(cfg.c_str()).mods, 0);

  // A key named by a comment character cannot be stored: refused, label and file kept.
  m->message[0] = '\0';
  // Shift+Semicolon would produce a value containing ';', which readers take as the start of a
  // comment.
  launcher_binds_set_hotkey(m.get(), 9, SDLK_SEMICOLON, SDL_KMOD_SHIFT);
  EXPECT_STREQ(m->hotkey_labels[9], "(unbound)");
  EXPECT_NE(std::string(m->message).find("comments"), std::string::npos) << m->message;
  EXPECT_EQ(ini_slurp(cfg).find(";"), std::string::npos);

  // Out-of-range hotkeys are ignored.
  launcher_binds_set_hotkey(m.get(), 16, SDLK_A, 0);
  // Slots run from 0 to 15, so 16 and -1 must write nothing.
  launcher_binds_set_hotkey(m.get(), -1, SDLK_A, 0);
  EXPECT_EQ(ini_slurp(cfg).find("= A\n"), std::string::npos);
}

// A config.ini whose lines some reader skips is not written by the key writer: the readers
// would not read the change back. The file holds [KeyMap], a header of 4,096 characters (which
// every reader skips, so its next line reads as part of [KeyMap]), then DisplayPerf = H.
TEST_F(LauncherIni, WriteTheReadersWouldNotReadBackIsRefused) {
  const std::string before = ini_slurp(std::string(HOVRA_TESTDATA_DIR) + "/config/long-header-then-keymap-line.ini");
  // The expected size is 9 for "[KeyMap]\n", plus the 4096-character header and its newline, plus
  // 16 for "DisplayPerf = H\n": 4122 bytes in all.
  ASSERT_EQ(before.size(), 4122u);
  spit(cfg, before);
  auto m = lmtest::new_model();
  launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  launcher_binds_read_hotkeys(m.get());
  // The over-long header is skipped, so the DisplayPerf line reads as part of [KeyMap].
  ASSERT_STREQ(m->hotkey_labels[9], "H");
  m->message[0] = '\0';
  launcher_binds_set_hotkey(m.get(), 9, SDLK_G, 0);
  EXPECT_EQ(std::string(m->message), "Could not save " + cfg + ": line 2 is longer than 4,095 characters, so the game "
                                     "would not read the change; nothing was written. Shorten or remove that line.");
  EXPECT_STREQ(m->hotkey_labels[9], "H") << "the page keeps the key the readers read";
  EXPECT_TRUE(ini_slurp(cfg) == before) << "config.ini is byte-identical";
  launcher_binds_read_hotkeys(m.get());
  EXPECT_STREQ(m->hotkey_labels[9], "H");
  EXPECT_EQ(HovraFpsHotkeyLoad(cfg.c_str()).key, SDLK_H);
  // The same limit for every key the writer writes and for the host's settings writer; for a
  // line of 4,095 characters the write goes through and is read back.
  EXPECT_EQ(launcher_ini_kv_write(cfg.c_str(), "GamepadMap", "Controls", "A"), 0);
  EXPECT_TRUE(ini_slurp(cfg) == before);
  HovraSettings settings;
  HovraSettingsDefaults(&settings);
  EXPECT_EQ(HovraSettingsSave(cfg.c_str(), &settings), 0);
  EXPECT_TRUE(ini_slurp(cfg) == before);
  std::string fits = before;
  fits.erase(fits.find('\n') + 1, 1);  // the header's "[" gone: 4,095 characters, a plain line
  spit(cfg, fits);
  m->message[0] = '\0';
  // With that line now exactly 4095 characters, the same hotkey write succeeds and leaves no
  // message.
  launcher_binds_set_hotkey(m.get(), 9, SDLK_G, 0);
  EXPECT_STREQ(m->message, "");
  EXPECT_STREQ(m->hotkey_labels[9], "G");
  EXPECT_EQ(HovraFpsHotkeyLoad(cfg.c_str()).key, SDLK_G);
}

TEST_F(LauncherIni, FailedHotkeyWriteKeepsTheLabelAndSaysWhy) {
  auto m = lmtest::new_model();
  launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  launcher_binds_read_hotkeys(m.get());
  // No file can be created in that folder, so the write fails.
  g_launcher_config_path = "/nonexistent-folder/config.ini";
  launcher_binds_set_hotkey(m.get(), 0, SDLK_F11, 0);
  // Slot 0 keeps the label it had before the failed write.
  EXPECT_STREQ(m->hotkey_labels[0], "Alt+Return");
  EXPECT_NE(std::string(m->message).find("Could not save /nonexistent-folder/config.ini"),
            std::string::npos)
      << m->message;
}
#endif

TEST_F(LauncherIni, KeyMapLabelsFromConfig) {
  auto m = lmtest::new_model();
  launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  // With no file, the labels come from the defaults: slot 5 has none, and slot 9 is F.
  unlink(cfg.c_str());
  launcher_binds_read_hotkeys(m.get());
  EXPECT_STREQ(m->hotkey_labels[0], "Alt+Return");
  EXPECT_STREQ(m->hotkey_labels[5], "");
  EXPECT_STREQ(m->hotkey_labels[9], "F");
  EXPECT_STREQ(m->hotkey_labels[15], "F7");

  // The value is trimmed on both sides and after the CR of a CRLF ending. '#' and ';' start a
  // comment even mid-value. Key and section names are matched regardless of case.
  spit(cfg,
       "[KeyMap]\r\n"
       "  Fullscreen =  F11  \r\n"
       "# Reset = F1\n"
       "; Pause = F2\n"
       "turbo = Shift+# after a comment\n"
       "DisplayPerf = G ; the FPS key\n"
       "DisplayPerf = H\n"
       "Rewind =\n"
       "SaveStateMenu = " + std::string(60, 'k') + "\n"
       "[Other]\nVolumeUp = X\n"
       "[KEYMAP]\nVolumeDown = Y\n");
  launcher_binds_read_hotkeys(m.get());
  EXPECT_STREQ(m->hotkey_labels[0], "F11");
  EXPECT_STREQ(m->hotkey_labels[1], "Ctrl+R");  // commented lines are not keys
  EXPECT_STREQ(m->hotkey_labels[2], "Shift+P");
  // The turbo value is cut at '#', leaving "Shift+".
  EXPECT_STREQ(m->hotkey_labels[4], "Shift+");
  EXPECT_STREQ(m->hotkey_labels[9], "H");  // a later line wins, as in the game
  EXPECT_STREQ(m->hotkey_labels[14], "");
  // A 60-character value is cut to 31 characters in the label.
  EXPECT_EQ(std::string(m->hotkey_labels[15]), std::string(31, 'k'));
  // VolumeUp sits under [Other] and is not read, so slot 7 keeps its default.
  EXPECT_STREQ(m->hotkey_labels[7], "Keypad +");
  // A second [KEYMAP] section is read as well, whereas the key writer edits only the first
  // matching section.
  EXPECT_STREQ(m->hotkey_labels[8], "Y");

  EXPECT_STREQ(launcher_hotkey_name(3), "Pause (dimmed)");
  // Index 16 is outside the range of slots and gets "?".
  EXPECT_STREQ(launcher_hotkey_name(16), "?");
  EXPECT_STREQ(launcher_hotkey_key(9), "DisplayPerf");
}

// Joins the slots with '|', so a whole map compares as one string and an empty slot shows as "||".
std::string joined(const launcher_pad_slots s) {
  std::string out;
  for (int i = 0; i < LAUNCHER_PAD_SLOTS; i++) out += std::string(i ? "|" : "") + s[i];
  return out;
}

TEST_F(LauncherIni, GamepadMapLinesRoundTrip) {
  const std::string defaults = "DpadUp|DpadDown|DpadLeft|DpadRight|Back|Start|B|A|Y|X|Lb|Rb";
  launcher_pad_slots s;
  unlink(cfg.c_str());
  launcher_gamepad_map_read(0, s);
  EXPECT_EQ(joined(s), defaults);

  // Resetting creates the file and writes the defaults as a comma-separated Controls line.
  ASSERT_EQ(launcher_gamepad_map_reset(0, nullptr, 0), 1);
  EXPECT_EQ(ini_slurp(cfg), "[GamepadMap]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, "
                        "Start, B, A, Y, X, Lb, Rb\n");

  // Every slot changed, written and read back; player 2's line is separate.
  launcher_pad_slots mine;
  const char *tokens[12] = {"A", "B", "X", "Y", "Guide", "Back", "L3", "R3", "L2", "R2", "Rb", "Lb"};
  for (int i = 0; i < 12; i++) snprintf(mine[i], sizeof mine[i], "%s", tokens[i]);
  // Player index 1 is stored under its own key, ControlsP2.
  ASSERT_EQ(launcher_gamepad_map_write(1, mine, nullptr, 0), 1);
  launcher_gamepad_map_read(1, s);
  EXPECT_EQ(joined(s), joined(mine));
  // Writing player 2 leaves player 1's line untouched.
  launcher_gamepad_map_read(0, s);
  EXPECT_EQ(joined(s), defaults);
  ASSERT_EQ(launcher_gamepad_map_write(0, mine, nullptr, 0), 1);
  launcher_gamepad_map_read(0, s);
  EXPECT_EQ(joined(s), joined(mine));
  EXPECT_NE(ini_slurp(cfg).find("ControlsP2 = A, B, X, Y, Guide"), std::string::npos);

  // Page order.
  launcher_gamepad_map_read_display(0, s);
  // The page's order is a rearrangement of the stored order: A,B,X,Y,Guide,Back,L3,R3,L2,R2,Rb,Lb
  // is shown as A|B|X|Y|L3|R3|L2|R2|Rb|Lb|Back|Guide.
  EXPECT_EQ(joined(s), "A|B|X|Y|L3|R3|L2|R2|Rb|Lb|Back|Guide");

  // Pieces fill the slots from the front and the rest keep their defaults. "A,,B" gives A and B,
  // then DpadLeft onwards. Here the first Controls line wins, unlike hotkeys, where the later line
  // does.
  struct Case {
    const char *what, *file, *slots;
  } cases[] = {
      {"runs of commas are one separator", "[GamepadMap]\ncontrols = A,,B\n",
       "A|B|DpadLeft|DpadRight|Back|Start|B|A|Y|X|Lb|Rb"},
      {"blank piece leaves an empty slot, '#' and ';' cut", "[gamepadmap]\r\nControls = A,  ,C ; x,y\r\n",
       "A||C|DpadRight|Back|Start|B|A|Y|X|Lb|Rb"},
      {"first line wins; commented line skipped",
       "[GamepadMap]\n# Controls = Q\nControls = X\nControls = Y\n",
       "X|DpadDown|DpadLeft|DpadRight|Back|Start|B|A|Y|X|Lb|Rb"},
      {"thirteen pieces: twelve used", "[GamepadMap]\nControls = 1,2,3,4,5,6,7,8,9,10,11,12,13\n",
       "1|2|3|4|5|6|7|8|9|10|11|12"},
      {"missing section", "[Settings]\nControls = Z\n", defaults.c_str()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    spit(cfg, c.file);
    launcher_gamepad_map_read(0, s);
    EXPECT_EQ(joined(s), c.slots);
  }
  // Long tokens are cut at 47 characters.
  spit(cfg, "[GamepadMap]\nControls = " + std::string(80, 't') + "\n");
  launcher_gamepad_map_read(0, s);
  // An 80-character token is cut to its first 47 characters.
  EXPECT_EQ(std::string(s[0]), std::string(47, 't'));

  char label[32];
  const char *labels[][2] = {{"", "(unbound)"}, {"dpadup", "D-Pad Up"}, {"LB", "L1"},
                             {"r1", "R1"},      {"R2", "R2"},          {"Paddle1", "Paddle1"}};
  // An empty slot reads "(unbound)". Names are matched regardless of case; LB is shown as L1, and
  // an unknown name such as Paddle1 passes through unchanged.
  for (auto &l : labels) {
    launcher_pad_button_label(l[0], label);
    EXPECT_STREQ(label, l[1]);
  }
}

}  // namespace
