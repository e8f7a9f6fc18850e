/*
 * Tests how the host loads keyboard bindings, reads the FPS-readout hotkey and reports keys that
 * serve two uses. The binding table is indexed by scancode, and each entry is the OR of the button
 * bits bound to that key. The Load helper fills the table with defaults and then applies a
 * keybinds.ini file, so each case checks what the file changed. The hotkey is read from the
 * [KeyMap] section of config.ini. The conflict describer takes a loaded table plus the readout's
 * scancode and names each key that is also reserved by the host or claimed twice.
 */
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/keynames.h"
#include "host/keybinds.h"
#include "host_fixture.h"

namespace {

class KeyBindsTest : public HostFilesTest {};

// Button bits as the table stores them; the twelve buttons together cover 0xFFF.
enum { A = 0x100, B = 0x001, X = 0x200, START = 0x008, UP = 0x010 };
// Scancodes from the built-in name table, where A is 4, so Z is 29 and F5 is 62.
enum { kZ = 29, kX = 27, kReturn = 40, kS = 22, kF5 = 62 };

std::vector<int32_t> Load(const std::string &file) {
  std::vector<int32_t> t(kHovraKeyBindTableSize);
  HovraKeyBindsDefaults(t.data(), (int)t.size());
  WriteText("keybinds.ini", file);
  HovraKeyBindsLoad("keybinds.ini", t.data(), (int)t.size());
  return t;
}

// The table starts at -1, so the OR being exactly 0xFFF proves every unbound entry was cleared to
// 0, and 12 nonzero entries mean one key per button.
TEST(KeyBindDefaults, BindEachButtonToItsKey) {
  std::vector<int32_t> t(kHovraKeyBindTableSize, -1);
  HovraKeyBindsDefaults(t.data(), (int)t.size());
  int32_t all = 0;
  int bound = 0;
  for (int32_t v : t) {
    all |= v;
    bound += v != 0;
  }
  EXPECT_EQ(all, 0xFFF);
  EXPECT_EQ(bound, 12);
  EXPECT_EQ(t[kX], A);
  EXPECT_EQ(t[kReturn], START);
  // A short table keeps only the defaults that fit.
  std::vector<int32_t> small(30, -1);
  HovraKeyBindsDefaults(small.data(), (int)small.size());
  EXPECT_EQ(small[kZ], B);
  EXPECT_EQ(small[4], 0x002);
  EXPECT_EQ(small[20], 0x400);  // Q is L; Return (40) and the arrows lie beyond the table
}

struct BindsLoadCase {
  const char *name;
  const char *file;
  int scancode;
  int32_t expected;
};

// Worked case: by default S holds X (0x200) and the Up key holds UP. "up = S" makes S hold X|UP,
// and "up = Z" then takes UP away again, leaving S with 0x200 and Z with B|UP.
TEST_F(KeyBindsTest, LoadAppliesPlayerOneLines) {
  const BindsLoadCase cases[] = {
      {"two buttons on one key", "[player1]\na = Z\nb = Z\n", kZ, A | B},
      {"moved button leaves its old key", "[player1]\na = Z\nb = Z\n", kX, 0},
      {"None unbinds", "[player1]\nstart = None\n", kReturn, 0},
      {"None in any case", "[player1]\nstart = nOnE\n", kReturn, 0},
      {"misspelt key keeps the default", "[player1]\nstart = Retrun\n", kReturn, START},
      {"player2 is never applied", "[player2]\nstart = Z\n", kZ, B},
      {"section name in any case", "[PLAYER1]\nx = F5\n", kF5, X},
      {"blanks inside brackets are not ignored", "[ player1 ]\nx = F5\n", kF5, 0},
      {"later line replaces earlier", "[player1]\nup = S\nup = Z\n", kS, 0x200},
      {"later line replaces earlier (new key)", "[player1]\nup = S\nup = Z\n", kZ, B | UP},
      {"unknown button skipped", "[player1]\nturbo = Z\n", kZ, B},
      {"comments and blanks", "\n  # a = Z\n[player1]\n\t; b = X\n  a\t=  z  \r\n", kZ, A | B},
      {"key name with inner blanks", "[player1]\nl = Left Shift\n", 225, 0x400},
      {"key named by the equals sign", "[player1]\nr = =\n", 46, 0x800},
      {"rebinding clears the default key", "[player1]\nr = Right GUI\n", 8, 0},
      {"key names without regard to case", "[player1]\nselect = return\n", kReturn, START | 0x004},
      {"over-long line skipped", "[player1]\na = Z                                                                                                                                                                                                                                                                   #\n", kZ, B},
  };
  // Each case reloads from defaults, so cases cannot affect one another.
  for (const BindsLoadCase &c : cases) EXPECT_EQ(Load(c.file)[c.scancode], c.expected) << c.name;
}

// Lines of up to 255 characters are read, whatever ends them (LF, CRLF or the end of the file);
// a longer one is skipped whole.
TEST_F(KeyBindsTest, LineLimitIs255Characters) {
  // The empty end string stands for a last line with no terminator.
  for (const char *end : {"\n", "\r\n", ""}) {
    for (size_t length : {(size_t)254, (size_t)255, (size_t)256}) {
      SCOPED_TRACE(std::to_string(length) + (end[0] == '\r' ? " CRLF" : end[0] ? " LF" : " last"));
      // The padding makes the line exactly length characters long without its end: length - 5
      // blanks plus the 5 of "a = Z". Leading blanks are trimmed, so only the length decides.
      const std::string line = std::string(length - 5, ' ') + "a = Z";
      // The header always ends in CRLF, so only the binding line's end varies.
      EXPECT_EQ(Load("[player1]\r\n" + line + end)[kZ], length <= 255 ? A | B : B);
    }
  }
  // A file of CRLF lines whose binding line is 255 characters long.
  const std::string file = ReadText(std::string(HOVRA_TESTDATA_DIR) + "/config/keybinds-255-chars-crlf.ini");
  // Pins the fixture's byte count, so a copy whose line ends were converted fails here before the
  // binding checks.
  ASSERT_EQ(file.size(), 268u);
  // P's scancode, counted from A at 4.
  enum { kP = 19 };
  EXPECT_EQ(Load(file)[kP], A);
  // X held only A by default, so moving A to P leaves X at 0.
  EXPECT_EQ(Load(file)[kX], 0) << "the default key of A is free again";
}

// The DisplayPerf reader of config.ini counts lines the same way, up to 4,095 characters.
TEST_F(KeyBindsTest, HotkeyLineLimitIs4095Characters) {
  for (const char *end : {"\n", "\r\n", ""}) {
    for (size_t length : {(size_t)4095, (size_t)4096}) {
      SCOPED_TRACE(std::to_string(length) + (end[0] == '\r' ? " CRLF" : end[0] ? " LF" : " last"));
      // "DisplayPerf = G" is 15 characters, so the padding brings the line to exactly length.
      WriteText("config.ini", "[KeyMap]\r\n" + std::string(length - 15, ' ') + "DisplayPerf = G" + end);
      EXPECT_EQ(HovraFpsHotkeyLoad("config.ini").key, length <= 4095 ? 'g' : 'f');
    }
  }
}

// The file is never written here, and the table must come back identical to its copy.
TEST_F(KeyBindsTest, MissingFileChangesNothing) {
  std::vector<int32_t> t(kHovraKeyBindTableSize);
  HovraKeyBindsDefaults(t.data(), (int)t.size());
  std::vector<int32_t> before = t;
  HovraKeyBindsLoad("keybinds.ini", t.data(), (int)t.size());
  EXPECT_EQ(t, before);
}

TEST_F(KeyBindsTest, DefaultFileReadsBackAsDefaults) {
  ASSERT_EQ(HovraKeyBindsWriteDefaults("keybinds.ini"), 1);
  std::string text = ReadText("keybinds.ini");
  EXPECT_EQ(text.rfind("# Controller Keybinds\n", 0), 0u);
  int comments = 0;
  // Counts comment lines that follow a newline; the first line begins at offset 0 without one,
  // hence the +1 that gives six.
  for (size_t p = 0; (p = text.find("\n# ", p)) != std::string::npos; p++) comments++;
  EXPECT_EQ(comments + 1, 6);
  // The doubled newline requires a blank line before each section header.
  EXPECT_NE(text.find("\n\n[player1]\na       = X\nb       = Z\n"), std::string::npos);
  EXPECT_NE(text.find("start   = Return\nselect  = Backspace\nup      = Up\n"), std::string::npos);
  EXPECT_NE(text.find("\n\n[player2]\na       = None\n"), std::string::npos);
  // "right   = None\n" is 15 characters long, so the file must end with it.
  EXPECT_EQ(text.substr(text.size() - 15), "right   = None\n");

  // The table starts all-zero, so loading the written file must bind every default and leave the
  // all-None player2 section without effect.
  std::vector<int32_t> t(kHovraKeyBindTableSize, 0), want(kHovraKeyBindTableSize);
  HovraKeyBindsDefaults(want.data(), (int)want.size());
  HovraKeyBindsLoad("keybinds.ini", t.data(), (int)t.size());
  EXPECT_EQ(t, want);
}

struct HotkeyCase {
  const char *name;
  const char *file;  // nullptr: no file
  int32_t key;
  uint16_t mods;
};

// Modifier bits follow from the cases: Ctrl alone is 0x00C0, Ctrl+Shift is 0x00C3, so Shift is
// 0x0003, and adding Alt gives 0x03C3, so Alt is 0x0300. F5 has no character, so it comes back as
// its scancode 62 with bit 30 set.
TEST_F(KeyBindsTest, FpsHotkey) {
  const HotkeyCase cases[] = {
      {"no file", nullptr, 'f', 0},
      {"empty file", "", 'f', 0},
      {"no DisplayPerf", "[KeyMap]\nScreenshot = F12\n", 'f', 0},
      {"ctrl and shift prefixes", "[KeyMap]\nDisplayPerf = Ctrl+Shift+P\n", 'p', 0x00C3},
      {"prefixes in any order and case", "[keymap]\ndisplayperf = shift+ALT+ctrl+F5 ; note\n",
       (1 << 30) | 62, 0x03C3},
      {"empty value disables", "[KeyMap]\nDisplayPerf =\n", 0, 0},
      {"unknown name disables", "[KeyMap]\nDisplayPerf = Ctrl+Nope\n", 0, 0x00C0},
      {"last line wins with fresh modifiers", "[KeyMap]\nDisplayPerf = Ctrl+P\nDisplayPerf = Q\n", 'q', 0},
      {"other sections ignored", "[Settings]\nDisplayPerf = Q\n", 'f', 0},
  };
  for (const HotkeyCase &c : cases) {
    // Removed first, so the "no file" case and every write start from a missing file.
    unlink("config.ini");
    if (c.file) WriteText("config.ini", c.file);
    HovraFpsHotkey h = HovraFpsHotkeyLoad("config.ini");
    EXPECT_EQ(h.key, c.key) << c.name;
    EXPECT_EQ(h.mods, c.mods) << c.name;
  }
}

TEST(KeyNames, BuiltinTableMatchesScancodes) {
  const struct {
    const char *name;
    int scancode;
  } cases[] = {{"A", 4}, {"z", 29}, {"1", 30}, {"0", 39}, {"Return", 40}, {"Escape", 41},
               {"Backspace", 42}, {"Tab", 43}, {"Space", 44}, {"F1", 58}, {"F12", 69},
               {"Right", 79}, {"Left", 80}, {"Down", 81}, {"Up", 82}, {"keypad 0", 98},
               {"Keypad 1", 89}, {"Right Shift", 229}, {"\\", 49}, {"PageDown", 78}, {"Nope", 0}};
  for (const auto &c : cases) {
    EXPECT_EQ(kHovraBuiltinKeyNames.scancode_from_name(c.name), c.scancode) << c.name;
    // Round trip through the name; scancode 0 is the not-found answer, so it is skipped.
    if (c.scancode) {
      EXPECT_EQ(kHovraBuiltinKeyNames.scancode_from_name(kHovraBuiltinKeyNames.scancode_name(c.scancode)), c.scancode);
    }
  }
  // A scancode beyond the table names nothing and yields an empty string rather than null.
  EXPECT_STREQ(kHovraBuiltinKeyNames.scancode_name(300), "");
}

}  // namespace

// With SDL in the build, the host's start-up call installs SDL's own lookups, which know keys
// the built-in table lacks; without SDL the built-in table stays.
TEST(KeyNames, HostStartUpInstallsSdlLookupsWhenSdlIsPresent) {
  // The pointer is global, so it is restored at the end and later tests still see the table they
  // expect.
  const HovraKeyNameOps *before = g_hovra_key_names;
  int installed = HovraKeyNamesUseSdl();
#if defined(HOVRA_HAVE_SDL3)
  EXPECT_EQ(installed, 1);
  EXPECT_NE(g_hovra_key_names, &kHovraBuiltinKeyNames);
  EXPECT_EQ(g_hovra_key_names->scancode_from_name("F13"), 104) << "a key only SDL's table names";
  EXPECT_STREQ(g_hovra_key_names->scancode_name(40), "Return");
#else
  EXPECT_EQ(installed, 0);
  EXPECT_EQ(g_hovra_key_names, &kHovraBuiltinKeyNames);
#endif
  g_hovra_key_names = before;
}

namespace {

// Player 1's table from keybinds.ini lines over the defaults.
std::vector<int32_t> Player1(const std::string &lines) {
  return Load("[player1]\n" + lines);
}

// Each named key takes one line, so the returned count must equal the newlines in the text.
std::string Conflicts(const std::vector<int32_t> &table, bool keyboard, int fps_scancode,
                      const char *fps_text) {
  char out[1024];
  const int named = HovraKeyConflictsDescribe(table.data(), (int)table.size(), keyboard,
                                              fps_scancode, fps_text, out, sizeof out);
  std::string s = out;
  EXPECT_EQ(named, (int)std::count(s.begin(), s.end(), '\n')) << s;
  return s;
}

// F is 9 in the same table where A is 4.
enum { kF = 9, kF1 = 58, kF12 = 69, kEscape = 41 };

// Reserved keys are F12 for screenshots, F1 for the menu and Escape for quitting. Buttons count
// only with keyboard set, the readout key counts either way, and a readout scancode of 0 means
// there is none.
TEST_F(KeyBindsTest, StartUpNamesEveryKeyThatServesTwoUses) {
  const char *const tail = ". Choose another key for one of them in the launcher.\n";
  struct Case {
    const char *what, *lines;
    bool keyboard;
    int fps;
    const char *fps_text, *said;
  } cases[] = {
      {"the defaults", "", true, kF, "F", ""},
      {"two buttons on one key", "a = Z\n", true, kF, "F", ""},
      {"a button on F12", "a = F12\n", true, kF, "F",
       "[Keybinds] F12 serves two uses: screenshots and player 1's A button (keybinds.ini)"},
      {"two buttons on F1", "b = F1\nstart = F1\n", true, kF, "F",
       "[Keybinds] F1 serves two uses: the in-game menu and player 1's B and Start buttons (keybinds.ini)"},
      {"Select on Escape", "select = Escape\n", true, kF, "F",
       "[Keybinds] Escape serves two uses: quitting the game and player 1's Select button (keybinds.ini)"},
      {"a button on the readout's key", "up = F\n", true, kF, "Ctrl+F",
       "[Keybinds] F serves two uses: the FPS readout (DisplayPerf = Ctrl+F in config.ini) and "
       "player 1's Up button (keybinds.ini)"},
      {"the readout on F1", "", true, kF1, "F1",
       "[Keybinds] F1 serves two uses: the in-game menu and the FPS readout (DisplayPerf = F1 in config.ini)"},
      {"the readout and a button on F12", "a = F12\n", true, kF12, "F12",
       "[Keybinds] F12 serves three uses: screenshots, the FPS readout (DisplayPerf = F12 in "
       "config.ini) and player 1's A button (keybinds.ini)"},
      {"buttons count only on the keyboard", "a = F12\nup = F\n", false, kF, "F", ""},
      {"the readout on F1 counts on a gamepad too", "", false, kF1, "F1",
       "[Keybinds] F1 serves two uses: the in-game menu and the FPS readout (DisplayPerf = F1 in config.ini)"},
      {"no readout key", "a = F12\n", true, 0, "", 
       "[Keybinds] F12 serves two uses: screenshots and player 1's A button (keybinds.ini)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The launcher hint is appended only when a conflict is expected, and no conflict means an
    // empty string.
    EXPECT_EQ(Conflicts(Player1(c.lines), c.keyboard, c.fps, c.fps_text),
              c.said[0] ? std::string(c.said) + tail : "");
  }
  // Two keys, one line each, in the order F1, F12, Escape, the readout's key.
  const std::string two = Conflicts(Player1("a = Escape\nb = F1\n"), true, kF, "F");
  EXPECT_EQ(two.find("[Keybinds] F1 "), 0u) << two;
  EXPECT_NE(two.find("\n[Keybinds] Escape "), std::string::npos) << two;
  // A short buffer is cut, not overrun.
  char small[24];
  const std::vector<int32_t> t = Player1("a = F12\n");
  // The count stays 1 even though the text is cut: strlen 23 fills the 24-byte buffer minus its
  // terminator.
  EXPECT_EQ(HovraKeyConflictsDescribe(t.data(), (int)t.size(), 1, 0, "", small, sizeof small), 1);
  EXPECT_EQ(strlen(small), sizeof small - 1);
}

TEST_F(KeyBindsTest, StartUpReadsTheReadoutKeyFromConfigIni) {
  // The report takes no table, so the global one is reset to defaults first, leaving X with player
  // 1's A.
  HovraKeyBindsDefaults(g_hovra_key_bind_table, kHovraKeyBindTableSize);
  WriteText("config.ini", "[KeyMap]\nDisplayPerf = Shift+X\n");  // X is player 1's A
  // The report writes to stderr, which is captured to compare its exact text.
  testing::internal::CaptureStderr();
  HovraKeyConflictsReport("config.ini", 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[Keybinds] X serves two uses: the FPS readout (DisplayPerf = Shift+X in config.ini) "
                 "and player 1's A button (keybinds.ini). Choose another key for one of them in "
                 "the launcher.\n");
  // G is bound to no button by default, so nothing is reported.
  WriteText("config.ini", "[KeyMap]\nDisplayPerf = G\n");
  testing::internal::CaptureStderr();
  HovraKeyConflictsReport("config.ini", 1);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
}

}  // namespace
