// The binding dispatch on the SNES console: keybinds.ini edits the game reads back, the
// [GamepadMap] pad bindings, refusals and failed writes; and one set of hand-edited keybinds.ini
// files read by both the game's reader and the launcher's store.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "base/keynames.h"
#include "host/keybinds.h"
#include "launcher/binds/snes_keybinds.h"
#include "launcher/input/launcher_binds.h"
#include "tests/launcher/launcher_file_faults.h"
#include "tests/launcher/launcher_model_fixture.h"

namespace {

// Reads the file as raw bytes. A file that cannot be opened yields "<missing>", which differs from
// any content the tests compare.
std::string read_text(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string s;
  int c;
  while ((c = fgetc(f)) != EOF) s += (char)c;
  fclose(f);
  return s;
}

// The m model and the cfg and kb paths used below come from BindsDir.
class LauncherBinds : public lmtest::BindsDir {
 protected:
  void SetUp() override {
    lmtest::BindsDir::SetUp();
    // The store's player records are not held by the fixture and keep their values between tests,
    // so both players are reset first.
    panekit_keybinds_reset_player(1);
    panekit_keybinds_reset_player(2);
  }
  void load() {
    ::testing::internal::CaptureStdout();
    launcher_binds_load(m.get(), cfg.c_str(), kb.c_str());
    ::testing::internal::GetCapturedStdout();
  }
  // Runs one of the model's setters that take player, input and code, with stdout silenced in the
  // same way.
  void quiet(void (*fn)(launcher_model *, int, int, int32_t), int p, int n, int32_t c) {
    ::testing::internal::CaptureStdout();
    fn(m.get(), p, n, c);
    ::testing::internal::GetCapturedStdout();
  }
  // The game's table after reading keybinds.ini.
  std::vector<int32_t> host_table() {
    std::vector<int32_t> t(kHovraKeyBindTableSize);
    HovraKeyBindsDefaults(t.data(), (int)t.size());
    HovraKeyBindsLoad(kb.c_str(), t.data(), (int)t.size());
    return t;
  }
};

// Table 0 holds keyboard labels and table 2 holds pad labels. Both are indexed by zero-based
// player and page input.
const char *label(const launcher_model *m, int table, int player, int input) {
  return m->bind_labels[table][player][input];
}

TEST_F(LauncherBinds, LoadBuildsLabelsFromTheGamesDefaults) {
  load();
  EXPECT_TRUE(exists(kb));
  EXPECT_EQ(m->console, launcher_console_by_id("snes"));
  // Page order Up Down Left Right A B X Y L R Start Select, on the game's default keys.
  const char *keys[12] = {"Up", "Down", "Left", "Right", "X", "Z",
                          "S",  "A",    "Q",    "E",     "Return", "Backspace"};
  const char *pads[12] = {"D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right", "B", "A",
                          "Y",        "X",          "L1",         "R1",          "Start", "Back"};
  // Player 2 starts with no keys, while player 1's keys and pads follow the game's defaults.
  for (int b = 0; b < 12; b++) {
    SCOPED_TRACE(b);
    EXPECT_STREQ(label(m.get(), 0, 0, b), keys[b]);
    EXPECT_STREQ(label(m.get(), 0, 1, b), "(unbound)");
    EXPECT_STREQ(label(m.get(), 2, 0, b), pads[b]);
  }
  EXPECT_STREQ(m->hotkey_labels[9], "F");
  // The game's own table agrees with the store's file.
  std::vector<int32_t> want(kHovraKeyBindTableSize);
  HovraKeyBindsDefaults(want.data(), (int)want.size());
  // HovraKeyBindsDefaults fills the table the game would use with no file. Equality means the
  // store's file only restates those defaults.
  EXPECT_EQ(host_table(), want);
}

TEST_F(LauncherBinds, KeyRebindRewritesKeybindsForTheGame) {
  load();
  // Page input 11 is Select (row 7), page input 4 is A (row 0).
  quiet(launcher_binds_set_button, 1, 11, 44 /* Space */);
  quiet(launcher_binds_set_button, 1, 4, 26 /* W */);
  EXPECT_STREQ(label(m.get(), 0, 0, 11), "Space");
  EXPECT_STREQ(label(m.get(), 0, 0, 4), "W");
  std::vector<int32_t> t = host_table();
  // 0x004 is the game's select bit and 0x100 its a bit, now on Space (44) and W (26).
  EXPECT_EQ(t[44], 0x004);  // select
  EXPECT_EQ(t[26], 0x100);  // a
  // The old keys, Backspace (42) and X (27), lose their bits.
  EXPECT_EQ(t[42], 0);      // Backspace no longer select
  EXPECT_EQ(t[27], 0);      // X no longer a

  // Unbinding writes None, which the game reads as unbound.
  quiet(launcher_binds_set_button, 1, 0, 0);
  EXPECT_STREQ(label(m.get(), 0, 0, 0), "(unbound)");
  // Scancode 82, Up's default key, no longer carries any bit.
  EXPECT_EQ(host_table()[82], 0);

  // Player 2 goes to its own section, which the game leaves alone.
  quiet(launcher_binds_set_button, 2, 10, 40);
  // Page input 10 is Start, which the store keeps for player 2 as well.
  EXPECT_EQ(panekit_keybinds_get_button(2, PANEKIT_KEYBIND_START), 40);
  EXPECT_STREQ(label(m.get(), 0, 1, 10), "Return");

  // Out-of-range players and inputs change nothing.
  std::string before = read_text(kb);
  // Valid players are 1 and 2 and valid page inputs are 0 to 11, so none of these calls writes.
  quiet(launcher_binds_set_button, 3, 0, 4);
  quiet(launcher_binds_set_button, 0, 0, 4);
  quiet(launcher_binds_set_button, 1, 12, 4);
  quiet(launcher_binds_set_button, 1, -1, 4);
  EXPECT_EQ(read_text(kb), before);
}

TEST_F(LauncherBinds, CodesTheFileCannotHoldAreRefused) {
  load();
  std::string before = read_text(kb);
  // Mouse codes and 0x7FFF have no key name the game's file can hold. Each set is refused: the
  // label and the store stay on X (27) and a message is set.
  for (int32_t code : {513, 515, 517, 0x7FFF}) {
    SCOPED_TRACE(code);
    m->message[0] = '\0';
    quiet(launcher_binds_set_button, 1, 4, code);
    EXPECT_STREQ(label(m.get(), 0, 0, 4), "X");
    EXPECT_EQ(panekit_keybinds_get_button(1, PANEKIT_KEYBIND_A), 27);
    EXPECT_NE(m->message[0], '\0');
  }
  quiet(launcher_binds_set_button, 1, 4, 515);
  // The refusal message names the code by its label, here Mouse3.
  EXPECT_NE(std::string(m->message).find("Mouse3"), std::string::npos) << m->message;
  EXPECT_EQ(read_text(kb), before);
  EXPECT_EQ(read_text(kb).find("None\n[player2]"), std::string::npos);
}

TEST_F(LauncherBinds, FailedWritesKeepLabelsStoreAndFiles) {
  load();
  // Binds pad button 3 (Y) on page A before the faults, so the pad label has a known value to
  // keep.
  launcher_binds_set_pad_button(m.get(), 1, 4, 1, 3, 0);
  const std::string keys = read_text(kb), config = read_text(cfg);
  {
    // While the fault is in scope every rename fails, so no save can replace either kb or cfg.
    lmtest::FileFault fault(lmtest::kFailRename);
    quiet(launcher_binds_set_button, 1, 4, 26);
    EXPECT_STREQ(label(m.get(), 0, 0, 4), "X");
    EXPECT_EQ(panekit_keybinds_get_button(1, PANEKIT_KEYBIND_A), 27);
    // The failed key save puts back both the label and the store value, and the message names the
    // file.
    EXPECT_EQ(std::string(m->message).rfind("Could not save " + kb + ": ", 0), 0u) << m->message;

    m->message[0] = '\0';
    launcher_binds_set_pad_button(m.get(), 1, 4, 1, 0, 0);
    // The pad label keeps the Y from the earlier successful set, and the message names the config
    // file instead.
    EXPECT_STREQ(label(m.get(), 2, 0, 4), "Y");
    EXPECT_EQ(std::string(m->message).rfind("Could not save " + cfg + ": ", 0), 0u)
        << m->message;

    m->message[0] = '\0';
    quiet(launcher_binds_set_button, 1, 4, 26);
    ::testing::internal::CaptureStdout();
    // Resetting also fails to save and must set a message.
    launcher_binds_reset_player(m.get(), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(m->message[0], '\0');
  }
  EXPECT_EQ(read_text(kb), keys);
  EXPECT_EQ(read_text(cfg), config);
  // No temp file is left beside keybinds.ini.
  EXPECT_FALSE(exists(kb + ".tmp"));
}

TEST_F(LauncherBinds, PadBindingsGoToTheGamepadMap) {
  load();
  struct Case {
    const char *what;
    // Kind 1 is a pad button and kind 2 an axis, as in launcher_pad_input_label.
    int player, input, kind, index, direction;
    const char *label;  // nullptr: ignored
  } cases[] = {
      {"button 0 on page A", 1, 4, 1, 0, 0, "A"},
      {"right trigger as R2", 1, 9, 2, 5, 1, "R2"},
      {"left trigger as L2", 2, 8, 2, 4, 0, "L2"},
      {"guide on Select", 2, 11, 1, 5, 0, "Guide"},
      {"trigger pulled negative", 1, 8, 2, 4, -1, nullptr},
      {"stick axis", 1, 8, 2, 0, 1, nullptr},
      {"button above 14", 1, 8, 1, 15, 0, nullptr},
      {"player 3", 3, 0, 1, 0, 0, nullptr},
      {"input 12", 1, 12, 1, 0, 0, nullptr},
      {"unknown kind", 1, 0, 3, 0, 0, nullptr},
  };
  // Refused cases are triggers pulled negative, stick axes, buttons above 14, player 3, input 12
  // and kind 3. Each must leave the config byte-identical and the label unchanged.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string before = read_text(cfg);
    char old[32] = "";
    // Only an in-range player and input have a label to snapshot. Otherwise old stays empty and
    // the label check is skipped.
    if (c.player >= 1 && c.player <= 2 && c.input < 12)
      snprintf(old, sizeof old, "%s", label(m.get(), 2, c.player - 1, c.input));
    launcher_binds_set_pad_button(m.get(), c.player, c.input, c.kind, c.index, c.direction);
    if (!c.label) {
      EXPECT_EQ(read_text(cfg), before);
      if (old[0]) {
        EXPECT_STREQ(label(m.get(), 2, c.player - 1, c.input), old);
      }
      continue;
    }
    EXPECT_STREQ(label(m.get(), 2, c.player - 1, c.input), c.label);
  }
  launcher_pad_slots s;
  // Reads back the [GamepadMap] slots of player index 0 from the config file.
  launcher_gamepad_map_read(0, s);
  EXPECT_STREQ(s[6], "A");   // page A lives in slot 6
  EXPECT_STREQ(s[11], "R2");  // page R in slot 11
  launcher_gamepad_map_read(1, s);
  // Player 2's L2 landed in slot 10, and Guide, from page Select, landed in slot 4.
  EXPECT_STREQ(s[10], "L2");
  EXPECT_STREQ(s[4], "Guide");

  // Labels rebuilt from the file match.
  launcher_binds_refresh(m.get());
  EXPECT_STREQ(label(m.get(), 2, 0, 9), "R2");
  EXPECT_STREQ(label(m.get(), 2, 1, 11), "Guide");
}

TEST_F(LauncherBinds, ResetRestoresKeysAndPadLine) {
  load();
  quiet(launcher_binds_set_button, 1, 4, 26);
  launcher_binds_set_pad_button(m.get(), 1, 4, 1, 3, 0);
  ::testing::internal::CaptureStdout();
  launcher_binds_reset_player(m.get(), 1);
  ::testing::internal::GetCapturedStdout();
  // The reset puts A back on X and pad B, gives X (27) the a bit 0x100 in the game's table, and
  // restores the default Controls line in the config.
  EXPECT_STREQ(label(m.get(), 0, 0, 4), "X");
  EXPECT_STREQ(label(m.get(), 2, 0, 4), "B");
  EXPECT_EQ(host_table()[27], 0x100);
  EXPECT_NE(read_text(cfg).find("Controls = DpadUp, DpadDown"), std::string::npos);
}

TEST_F(LauncherBinds, LabelsOfCodesAndPadInputs) {
  // A code with no name, such as 0x7FFF, is labelled "(unbound)" just like 0.
  EXPECT_STREQ(launcher_bind_code_label(0), "(unbound)");
  EXPECT_STREQ(launcher_bind_code_label(515), "Mouse3");
  EXPECT_STREQ(launcher_bind_code_label(4), "A");
  EXPECT_STREQ(launcher_bind_code_label(0x7FFF), "(unbound)");
  char dest[32];
  // An axis label is the axis name plus the direction's sign. The text is also copied into dest
  // when dest is given.
  EXPECT_STREQ(launcher_pad_input_label(2, 4, -1, dest), "lefttrigger-");
  EXPECT_STREQ(dest, "lefttrigger-");
  // An unknown axis index gets the generic name "axis".
  EXPECT_STREQ(launcher_pad_input_label(2, 99, 1, nullptr), "axis+");
  EXPECT_STREQ(launcher_pad_input_label(1, 0, 0, nullptr), "a");
  // Kind 0 means unbound.
  EXPECT_STREQ(launcher_pad_input_label(0, 0, 0, nullptr), "(unbound)");
  int count = 0;
  const int *rows = launcher_keybinds_rows(m.get(), &count);
  EXPECT_EQ(count, 12);
  // The row table maps page inputs to store rows; page input 11, Select, is row 7.
  EXPECT_EQ(rows[11], 7);
  EXPECT_TRUE(launcher_console_is_snes(m.get()));
  EXPECT_FALSE(launcher_binds_wants_pad_capture(m.get(), 1));
}

// ---------------------------------------------------------------------------------------------
// One set of keybinds.ini files, each with the bindings of player 1's twelve SNES buttons that
// both readers must arrive at (starting from the defaults).

struct ReaderCase {
  const char *what;
  std::string file;
  std::map<int, int> changed;  // button -> scancode; the other buttons keep their defaults
};

// Indices follow kHovraKeyBindButtons: 0 a, 1 b, 2 x, 5 r, 6 start, 7 select, 8 up. A line of 250
// blanks plus "a = Q" is exactly 255 characters and is read, while 300 blanks push the line over
// the limit.
std::vector<ReaderCase> reader_cases() {
  return {
      {"plain lines", "[player1]\na = Z\nb = X\n", {{0, 29}, {1, 27}}},
      {"CRLF and blanks", "[player1]\r\n\t a\t=  Space  \r\n", {{0, 44}}},
      {"section name in any case", "[PLAYER1]\nx = F5\n", {{2, 62}}},
      {"blanks inside brackets name another section", "[ player1 ]\nx = F5\n", {}},
      {"header without ']' ends the section", "[player1]\n[player1\nx = F5\n", {}},
      {"'#' and ';' comment lines", "[player1]\n# a = Q\n  ; b = W\n", {}},
      {"key names in any case", "[player1]\nSTART = return\nSelect = left shift\n",
       {{6, 40}, {7, 225}}},
      {"None in any case unbinds", "[player1]\nstart = nOnE\n", {{6, 0}}},
      {"unknown key name keeps the binding", "[player1]\nstart = Retrun\n", {}},
      {"empty value keeps the binding", "[player1]\nstart =\n", {}},
      {"unknown button skipped", "[player1]\nturbo = Z\n", {}},
      {"later line wins", "[player1]\nup = S\nup = W\n", {{8, 26}}},
      {"value '=' is the equals key", "[player1]\nr = =\n", {{5, 46}}},
      {"lines before a header are ignored", "a = Q\n[player1]\n", {}},
      {"player2 leaves player 1 alone", "[player2]\na = Q\n", {}},
      {"line over 255 characters skipped whole",
       "[player1]\n" + std::string(300, ' ') + "a = Q\n", {}},
      {"255 characters still read", "[player1]\n" + std::string(250, ' ') + "a = Q\n", {{0, 20}}},
      {"last line without a newline", "[player1]\nb = Y", {{1, 28}}},
      {"byte-order mark before the first header", "\xEF\xBB\xBF[player1]\na = Q\n", {{0, 20}}},
      {"line holding a NUL skipped, the next one read",
       "[player1]\n" + std::string("a = Q\0", 6) + "\nb = W\n", {{1, 26}}},
      {"header holding a NUL names no section",
       std::string("[player1]\0\n", 11) + "a = Q\n", {}},
  };
}

class KeybindsReaders : public lmtest::TempDir {};

TEST_F(KeybindsReaders, GameAndLauncherReadTheSameFilesAlike) {
  HovraKeyNamesUseSdl();
  const std::string kb = path("keybinds.ini");
  for (const ReaderCase &c : reader_cases()) {
    SCOPED_TRACE(c.what);
    write_text("keybinds.ini", c.file);
    // The expected scancode per button is the case's change if listed, otherwise the game's
    // default.
    int want[12];
    for (int b = 0; b < 12; b++) {
      auto it = c.changed.find(b);
      want[b] = it != c.changed.end() ? it->second : kHovraKeyBindButtons[b].default_scancode;
    }
    // The game: a scancode-indexed table of button bits.
    std::vector<int32_t> t(kHovraKeyBindTableSize);
    HovraKeyBindsDefaults(t.data(), (int)t.size());
    HovraKeyBindsLoad(kb.c_str(), t.data(), (int)t.size());
    for (int b = 0; b < 12; b++) {
      int found = 0;
      // Scans from scancode 1 for the button's bit. found ends on the highest key carrying it, and
      // stays 0 when the button is unbound.
      for (int sc = 1; sc < kHovraKeyBindTableSize; sc++)
        if (t[sc] & kHovraKeyBindButtons[b].bit) found = sc;
      EXPECT_EQ(found, want[b]) << "game, button " << kHovraKeyBindButtons[b].name;
    }
    // The launcher's store.
    panekit_keybinds_reset_player(1);
    ::testing::internal::CaptureStdout();
    // init must report success (a value above 0) on every file, including the malformed ones.
    EXPECT_GT(panekit_keybinds_init(kb.c_str()), 0);
    ::testing::internal::GetCapturedStdout();
    for (int b = 0; b < 12; b++)
      EXPECT_EQ(panekit_keybinds_get_button(1, (unsigned)b), want[b])
          << "launcher, button " << kHovraKeyBindButtons[b].name;
  }
}

}  // namespace
