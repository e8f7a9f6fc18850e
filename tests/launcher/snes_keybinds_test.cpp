/*
 * Exercises the SNES keybinds store through its C entry points, which share one global set of
 * records for two players. Init takes its folder from a hint path. It writes the header and the
 * default bindings when keybinds.ini is missing and reads the file otherwise, printing one line
 * whose length it returns. Save rewrites the whole file from the records; on failure it returns 0,
 * prints nothing and leaves no .tmp file. Each reading case writes a file, runs init and checks
 * one button, and each save case changes records and then inspects the file text.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher/binds/snes_keybinds.h"
#include "support/env_guard.h"
#include "support/file_faults.h"

namespace {

// An unopenable file yields "<missing>" rather than an empty string, so it can never match
// expected text that happens to be empty.
std::string read_all(const std::string &path) {
  std::string s;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

void write_all(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "wb");
  // A fatal assertion inside a helper only returns from the helper, so the calling test keeps
  // running after a failed open.
  ASSERT_TRUE(f);
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Each test gets fresh records and its own folder, which the store's path points into.
struct KeybindsTest : ::testing::Test {
  std::string dir, path;
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather than a
    // string literal.
    char tmpl[] = "/tmp/hovra-keybinds-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    path = dir + "/keybinds.ini";
    // The records are process-wide and outlive a test, so both players are put back to defaults
    // before each case.
    panekit_keybinds_reset_player(1);
    panekit_keybinds_reset_player(2);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  // Runs init with a hint inside the folder; returns what it printed.
  std::string init(int *result = nullptr) {
    ::testing::internal::CaptureStdout();
    // The hint names a file inside the folder; the store keeps only its directory part, which
    // makes the store's file equal path.
    int r = panekit_keybinds_init((dir + "/launcher-config.ini").c_str());
    std::string out = ::testing::internal::GetCapturedStdout();
    if (result) *result = r;
    return out;
  }
  std::string save(int *result = nullptr) {
    ::testing::internal::CaptureStdout();
    int r = panekit_keybinds_save();
    std::string out = ::testing::internal::GetCapturedStdout();
    if (result) *result = r;
    return out;
  }
};

// The exact bytes the store writes before the bindings. They are compared byte for byte, so any
// change to the store's header must be made here too.
const char kSnesHeader[] =
    "# Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
    "#\n"
    "# Player 2 is unbound by default \xE2\x80\x94 fill in keys to enable a second\n"
    "# keyboard player.\n"
    "\n";

// The body written for a missing file: player 1 gets keyboard keys for the first twelve buttons,
// and every other binding is None.
const char kDefaultFile[] =
    "[player1]\n"
    "a       = X\n"
    "b       = Z\n"
    "x       = S\n"
    "y       = A\n"
    "l       = Q\n"
    "r       = E\n"
    "start   = Return\n"
    "select  = Backspace\n"
    "up      = Up\n"
    "down    = Down\n"
    "left    = Left\n"
    "right   = Right\n"
    "l2      = None\n"
    "r2      = None\n"
    "l3      = None\n"
    "r3      = None\n"
    "\n"
    "[player2]\n"
    "a       = None\n"
    "b       = None\n"
    "x       = None\n"
    "y       = None\n"
    "l       = None\n"
    "r       = None\n"
    "start   = None\n"
    "select  = None\n"
    "up      = None\n"
    "down    = None\n"
    "left    = None\n"
    "right   = None\n"
    "l2      = None\n"
    "r2      = None\n"
    "l3      = None\n"
    "r3      = None\n"
    "\n";

TEST_F(KeybindsTest, MissingFileIsCreatedWithHeaderAndDefaults) {
  int r = 0;
  std::string printed = init(&r);
  EXPECT_EQ(printed, "[Keybinds] Wrote " + path + "\n");
  // The result equals the number of characters printed, so an empty print and a failure both give
  // 0.
  EXPECT_EQ(r, (int)printed.size());
  // Pins the header to 529 bytes, so editing the constant without updating the count fails here
  // first.
  EXPECT_EQ(strlen(kSnesHeader), 529u);
  EXPECT_EQ(read_all(path), std::string(kSnesHeader) + kDefaultFile);
  EXPECT_FALSE(exists(path + ".tmp"));

  // Loading it again changes nothing and says so.
  printed = init(&r);
  EXPECT_EQ(printed, "[Keybinds] Loaded " + path + "\n");
  EXPECT_EQ(r, (int)printed.size());
  // 42 is the stored value for select, which the default file writes as Backspace.
  EXPECT_EQ(panekit_keybinds_get_button(1, PANEKIT_KEYBIND_SELECT), 42);
}

TEST_F(KeybindsTest, ReadingRules) {
  // Button is an index in the order of the default file: 0 is a, 7 select, 8 up, 12 l2, 15 r3. An
  // expect of 27 for a means the default stayed.
  struct Case {
    const char *what;
    const char *file;
    int player;
    unsigned button;
    int expect;
  } cases[] = {
      {"key is lower-cased, name lookup ignores case", "[player1]\nA = x\n", 1, 0, 27},
      {"blanks around key and value", "[player1]\n\t  b   =   Space  \r\n", 1, 1, 44},
      {"no aliases: LShift is no key name", "[player1]\nselect = LShift\n", 1, 7, 42},
      {"no aliases: esc is no key name", "[player1]\nl2 = esc\n", 1, 12, 0},
      {"SDL name with a blank", "[player1]\nselect = Left Ctrl\n", 1, 7, 224},
      {"None unbinds", "[player1]\nselect = None\n", 1, 7, 0},
      {"empty value keeps the binding", "[player1]\nselect =\n", 1, 7, 42},
      {"unknown name keeps the binding", "[player1]\nselect = NoSuchKey\n", 1, 7, 42},
      {"later line wins", "[player1]\na = Q\na = W\n", 1, 0, 26},
      {"player2 section", "[player2]\nup = I\n", 2, 8, 12},
      {"player2 lines leave player1 alone", "[player2]\nup = I\n", 1, 8, 82},
      {"section names without regard to case", "[Player1]\na = Q\n", 1, 0, 20},
      {"blanks inside brackets are not a player section", "[ player1 ]\na = Q\n", 1, 0, 27},
      {"lines before any header are ignored", "a = Q\n[player1]\n", 1, 0, 27},
      {"another section stops player lines", "[player1]\n[other]\na = Q\n", 1, 0, 27},
      {"header without closing bracket", "[player1\na = Q\n", 1, 0, 27},
      {"comment lines", "[player1]\n# a = Q\n; a = W\n", 1, 0, 27},
      {"line without =", "[player1]\na Q\n", 1, 0, 27},
      {"key outside the table", "[player1]\nturbo = Q\n", 1, 0, 27},
      {"keys need an exact match", "[player1]\nstart2 = Q\n", 1, 6, 40},
      {"value with = keeps the rest", "[player1]\nr3 = =\n", 1, 15, 46},
      {"form feed and vertical tab are white space", "[player1]\n\f\va\v = \fQ\f\v\n", 1, 0, 20},
      {"line over 255 characters skipped whole", nullptr, 1, 0, 27},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Resetting inside the loop keeps one case's binding from showing up in the next.
    panekit_keybinds_reset_player(1);
    panekit_keybinds_reset_player(2);
    std::string text;
    if (c.file) {
      text = c.file;
    } else {
      // 300 blanks then "a = Q": too long a line for the game's reader, so for the store too.
      text = "[player1]\n" + std::string(300, ' ') + "a = Q\n";
    }
    write_all(path, text);
    int r = 0;
    init(&r);
    // Init still succeeds when lines are skipped or unknown, so every case expects a positive
    // result.
    EXPECT_GT(r, 0);
    EXPECT_EQ(panekit_keybinds_get_button(c.player, c.button), c.expect);
  }
}

// The game's reader takes lines of up to 255 characters, whatever ends them (LF, CRLF or the end
// of the file); so does the store.
TEST_F(KeybindsTest, LinesOf255CharactersAreReadAndLongerOnesSkipped) {
  // The empty ending stands for a last line with no newline at all.
  for (const char *end : {"\n", "\r\n", ""}) {
    for (size_t length : {(size_t)254, (size_t)255, (size_t)256}) {
      SCOPED_TRACE(std::to_string(length) + (end[0] == '\r' ? " CRLF" : end[0] ? " LF" : " last"));
      panekit_keybinds_reset_player(1);
      // length - 5 blanks plus the five characters of "a = Q" give a line of exactly length
      // characters before its ending; for example, 255 gives 250 blanks.
      write_all(path, "[player1]\r\n" + std::string(length - 5, ' ') + "a = Q" + end);
      int r = 0;
      init(&r);
      EXPECT_GT(r, 0);
      // 20 is the value Q gives a (as in the section-name case above), and 27 is a's default, kept
      // when the line is too long.
      EXPECT_EQ(panekit_keybinds_get_button(1, PANEKIT_KEYBIND_A), length <= 255 ? 20 : 27);
    }
  }
  // A file of CRLF lines whose binding line is 255 characters long binds A to P.
  const std::string file = read_all(std::string(HOVRA_TESTDATA_DIR) + "/config/keybinds-255-chars-crlf.ini");
  // 268 = 11 for "[player1]\r\n" + 255 for the binding line + 2 for its CRLF, so the fixture file
  // holds exactly one maximal line.
  ASSERT_EQ(file.size(), 268u);
  panekit_keybinds_reset_player(1);
  write_all(path, file);
  int r = 0;
  init(&r);
  EXPECT_EQ(panekit_keybinds_get_button(1, PANEKIT_KEYBIND_A), 19);
}

TEST_F(KeybindsTest, SaveRewritesWholeFileAfterChanges) {
  init();
  panekit_keybinds_set_button(1, PANEKIT_KEYBIND_A, 4);        // A
  panekit_keybinds_set_button(2, PANEKIT_KEYBIND_START, 44);   // Space
  // 0x7FFF has no key name, so save writes it as None, which reads back as 0.
  panekit_keybinds_set_button(2, PANEKIT_KEYBIND_R3, 0x7FFF);  // no SDL name: None
  int r = 0;
  std::string printed = save(&r);
  EXPECT_EQ(printed, "[Keybinds] Wrote " + path + "\n");
  EXPECT_EQ(r, (int)printed.size());
  std::string text = read_all(path);
  // sizeof counts the terminating NUL, so 1 is subtracted to compare just the header text.
  EXPECT_EQ(text.compare(0, sizeof kSnesHeader - 1, kSnesHeader), 0);
  // The binding must follow the section line directly, which shows that a is the first line
  // written for player 1.
  EXPECT_NE(text.find("[player1]\na       = A\n"), std::string::npos);
  EXPECT_NE(text.find("start   = Space\n"), std::string::npos);
  EXPECT_NE(text.find("r3      = None\n\n"), std::string::npos);

  // Reading the saved file back gives the same records.
  panekit_keybinds_player before[2];
  memcpy(before, panekit_keybinds_get(), sizeof before);
  // The None that 0x7FFF became reads back as 0, so the snapshot is adjusted to what the reload
  // should produce.
  before[1].scancode[PANEKIT_KEYBIND_R3] = 0;
  panekit_keybinds_reset_player(1);
  panekit_keybinds_reset_player(2);
  // After the reset only the file can restore the changed bindings, so equal records prove the
  // round trip.
  init();
  EXPECT_EQ(memcmp(before, panekit_keybinds_get(), sizeof before), 0);
}

TEST_F(KeybindsTest, FailedSaveKeepsThePreviousFile) {
  init();
  const std::string original = read_all(path);
  panekit_keybinds_set_button(1, PANEKIT_KEYBIND_A, 4);

  // Writes beyond 100 bytes fail: the old file must survive whole and no temporary stays.
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // By default SIGXFSZ ends the process when a write passes the file-size limit; ignoring it makes
  // the write fail with an error instead.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  // 100 bytes is below the 529-byte header alone, so the write fails partway through the header.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int r = -1;
  std::string printed = save(&r);
  // The limit and the handler are restored before any check, so a failed expectation cannot leave
  // them in place for later tests.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(r, 0);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(read_all(path), original);
  EXPECT_FALSE(exists(path + ".tmp"));
  EXPECT_EQ(panekit_keybinds_get_button(1, PANEKIT_KEYBIND_A), 4);  // records keep the change
}

TEST_F(KeybindsTest, StaleTemporaryFromAnInterruptedSaveIsReplaced) {
  init();
  // A leftover temporary must not block the save or survive it.
  write_all(path + ".tmp", "half-written");
  panekit_keybinds_set_button(1, PANEKIT_KEYBIND_B, 5);
  int r = 0;
  save(&r);
  EXPECT_GT(r, 0);
  EXPECT_NE(read_all(path).find("b       = B\n"), std::string::npos);
  EXPECT_FALSE(exists(path + ".tmp"));
}

TEST_F(KeybindsTest, SaveIntoAMissingFolderFails) {
  init();
  // With the folder gone, save cannot create its file, so it must fail quietly with 0.
  ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
  int r = -1;
  EXPECT_EQ(save(&r), "");
  EXPECT_EQ(r, 0);
  // The folder is recreated because the teardown's rm -rf command is asserted to succeed.
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
}

TEST_F(KeybindsTest, PathFromHint) {
  EnvGuard env;
  // Moving into the test folder lets the relative hints and expected paths below resolve inside
  // it.
  ASSERT_TRUE(env.chdir(dir));
  // Directory parts of 497 and 498 characters, in components short enough for the file system.
  const std::string deep = std::string(200, 'a') + "/" + std::string(200, 'b') + "/" +
                           std::string(95, 'c');
  // 200 + 1 + 200 + 1 + 95 = 497, so the separator after deep is at index 497.
  ASSERT_EQ(deep.size(), 497u);
  ASSERT_EQ(system(("mkdir -p '" + deep + "'").c_str()), 0);
  struct Case {
    const char *what;
    std::string hint;
    std::string file;  // where the store writes, relative to the folder
  } cases[] = {
      {"NULL-equivalent empty hint", "", "keybinds.ini"},
      {"no separator", "config.ini", "keybinds.ini"},
      {"backslash separator", "sub\\x.ini", "sub\\keybinds.ini"},
      {"separator at index 497", deep + "/x", deep + "/keybinds.ini"},
      {"separator at index 498", deep + "c/x", "keybinds.ini"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the target first makes every case create the file and print "Wrote", even though
    // three cases share keybinds.ini.
    unlink(c.file.c_str());
    ::testing::internal::CaptureStdout();
    int r = panekit_keybinds_init(c.hint.c_str());
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_GT(r, 0);
    EXPECT_EQ(printed, "[Keybinds] Wrote " + c.file + "\n");
    EXPECT_TRUE(exists(c.file));
  }
  ::testing::internal::CaptureStdout();
  // The earlier cases left keybinds.ini in the working folder, so a null hint loads it rather than
  // writing it.
  panekit_keybinds_init(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[Keybinds] Loaded keybinds.ini\n");
}

TEST_F(KeybindsTest, ButtonsPlayersAndReset) {
  // There are sixteen buttons, so index 16 is out of range: its name is "?", it reads as 0 and
  // setting it has no effect.
  EXPECT_EQ(panekit_keybinds_button_count(), 16u);
  EXPECT_STREQ(panekit_keybinds_button_name(0), "a");
  EXPECT_STREQ(panekit_keybinds_button_name(15), "r3");
  EXPECT_STREQ(panekit_keybinds_button_name(16), "?");
  EXPECT_EQ(panekit_keybinds_get_button(1, 16), 0);
  panekit_keybinds_set_button(1, 16, 99);  // ignored
  EXPECT_EQ(panekit_keybinds_get_button(1, 16), 0);
  // Any player other than 2 is player 1.
  panekit_keybinds_set_button(7, PANEKIT_KEYBIND_A, 10);
  EXPECT_EQ(panekit_keybinds_get_button(1, PANEKIT_KEYBIND_A), 10);
  EXPECT_EQ(panekit_keybinds_get_button(0, PANEKIT_KEYBIND_A), 10);
  // Both calls return the same address, so the records are one shared array, not a copy per call.
  EXPECT_EQ(panekit_keybinds_get(), panekit_keybinds_get());
  panekit_keybinds_set_button(2, PANEKIT_KEYBIND_A, 11);
  EXPECT_EQ(panekit_keybinds_get()[1].scancode[PANEKIT_KEYBIND_A], 11);
  panekit_keybinds_reset_player(2);
  EXPECT_EQ(panekit_keybinds_get_button(2, PANEKIT_KEYBIND_A), 0);
  panekit_keybinds_reset_player(0);
  // 27 is a's default, so resetting "player 0" undid the earlier set on player 1.
  EXPECT_EQ(panekit_keybinds_get_button(1, PANEKIT_KEYBIND_A), 27);
}

TEST_F(KeybindsTest, PadWordFromKeyboardState) {
  // The keyboard state is indexed by scancode, 512 entries long.
  uint8_t keys[512] = {};
  // A null state reads as no buttons pressed.
  EXPECT_EQ(panekit_keybinds_read_player(nullptr, 1), 0u);
  struct Case {
    int scancode;
    unsigned bit;
  } cases[] = {
      {8, 1u << 0},   {20, 1u << 1},  {22, 1u << 2},   {27, 1u << 3},
      {79, 1u << 4},  {80, 1u << 5},  {81, 1u << 6},   {82, 1u << 7},
      {40, 1u << 8},  {42, 1u << 9},  {4, 1u << 10},   {29, 1u << 11},
      {6, 0},         {25, 0},  // keys of no button
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scancode);
    // Exactly one key is down per case, so the expected word shows which single bit that key's
    // button owns.
    memset(keys, 0, sizeof keys);
    keys[c.scancode] = 1;
    EXPECT_EQ(panekit_keybinds_read_player(keys, 1), c.bit);
  }
  memset(keys, 1, sizeof keys);
  // Only twelve of the sixteen buttons are bound by default, so with every key down the word is
  // twelve set bits, 0xFFF.
  EXPECT_EQ(panekit_keybinds_read_player(keys, 1), 0xFFFu);
  EXPECT_EQ(panekit_keybinds_read_player(keys, 2), 0u);  // player 2 unbound
  // 600 lies past the 512-entry state, and the expected word shows it sets no bit.
  panekit_keybinds_set_button(2, PANEKIT_KEYBIND_B, 600);  // beyond the keyboard state
  panekit_keybinds_set_button(2, PANEKIT_KEYBIND_Y, 30);
  // Y lands on bit 10, the same bit player 1's default y key, scancode 4, sets above.
  EXPECT_EQ(panekit_keybinds_read_player(keys, 2), 1u << 10);
}

// Trim removes leading and trailing isspace characters in place, keeps inner blanks, and accepts a
// null pointer.
TEST(KeybindsTrim, TrimsIsspaceFromBothEnds) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"", ""}, {"   ", ""}, {"a", "a"}, {" \t\n\v\f\ra b\r\n", "a b"}, {"x  ", "x"}, {"  x", "x"},
  };
  for (const Case &c : cases) {
    char buf[32];
    strcpy(buf, c.in);
    keybinds_trim(buf);
    EXPECT_STREQ(buf, c.out);
  }
  keybinds_trim(nullptr);
}

TEST_F(KeybindsTest, FailedSaveAtEveryStepKeepsThePreviousFile) {
  init();
  const std::string original = read_all(path);
  panekit_keybinds_set_button(1, PANEKIT_KEYBIND_A, 4);
  for (const WriterFault &f : kWriterFaults) {
    // Each entry fails one step of the save; checking FaultTriggered proves the save reached that
    // step, so the case really tests something.
    FaultInstall(f.op, f.nth, f.err, f.filter);
    int r = -1;
    std::string printed = save(&r);
    FaultUninstall();
    EXPECT_EQ(FaultTriggered(), 1) << f.name;
    EXPECT_EQ(r, 0) << f.name;
    EXPECT_EQ(printed, "") << f.name;
    EXPECT_EQ(read_all(path), original) << f.name;
    EXPECT_FALSE(exists(path + ".tmp")) << f.name;
  }
}

TEST_F(KeybindsTest, ByteOrderMarkIsSkippedAndLinesWithNulAreMalformed) {
  // Files are built with an explicit length so an embedded NUL stays in the text; a string literal
  // would end at the NUL.
  struct Case {
    const char *what;
    std::string file;
    unsigned button;
    int expect;
  } cases[] = {
      {"mark before the first header", "\xEF\xBB\xBF[player1]\na = Q\n", 0, 20},
      {"NUL inside a value", "[player1]\n" + std::string("a = Q\0W", 7) + "\n", 0, 27},
      {"NUL line does not hide the next", "[player1]\n" + std::string("a = Q\0", 6) + "\nb = W\n", 1, 26},
      {"NUL in a header", std::string("[player1]\0", 10) + "\na = Q\n", 0, 27},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    panekit_keybinds_reset_player(1);
    panekit_keybinds_reset_player(2);
    write_all(path, c.file);
    int r = 0;
    init(&r);
    EXPECT_GT(r, 0);
    // A NUL makes only its own line malformed: with it, a keeps its default 27, while the next
    // line's binding is still read.
    EXPECT_EQ(panekit_keybinds_get_button(1, c.button), c.expect);
  }
}

}  // namespace
