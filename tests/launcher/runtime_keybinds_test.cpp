// The hosts' twelve-button keybinds store: its file, its reading of hand-edited and
// launcher-written files, what it says about lines it cannot use, its pad words and its faults.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "launcher/binds/runtime_keybinds.h"
#include "launcher/binds/snes_keybinds.h"
#include "store_fixture.h"

namespace {

// Header a new file starts with; the tests compare whole files against it byte for byte, so any
// change to the store's wording must be copied here exactly.
const char kHeader[] =
    "# SNES Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# Both players default to the same keys. Only a player whose Input\n"
    "# source is Keyboard reads them, so this is not a conflict unless you\n"
    "# put BOTH players on the keyboard -- rebind one if you do.\n"
    "\n";

// One player's section as written on the defaults: the button name padded to eight columns, then
// "= " and the key name, with a blank line closing the section. The save and write tests patch
// single lines of it with replace(), and the lengths they pass follow this padding.
const char kDefaultSection[] =
    "a       = X\n"
    "b       = Z\n"
    "x       = S\n"
    "y       = A\n"
    "l       = C\n"
    "r       = V\n"
    "start   = Return\n"
    "select  = Right Shift\n"
    "up      = Up\n"
    "down    = Down\n"
    "left    = Left\n"
    "right   = Right\n"
    "\n";

// The record the default section reads back to, as the reload in the first test checks; its twelve
// scancodes follow the section's button order, which the pad-word test relies on when it presses
// kDefaults.scancode[button].
const keybinds_player kDefaults = {{27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79}};

// One captured call: on success result equals the length of out, on failure it is 0 and out is
// empty.
struct Printed {
  int result;
  std::string out, err;
};

// The keybind records live outside the fixture and persist from test to test, so SetUp resets both
// players before every test.
struct RuntimeKeybinds : StoreDir {
  std::string path;
  void SetUp() override {
    StoreDir::SetUp();
    // The store keeps keybinds.ini in the folder of the config path given to keybinds_init, so
    // this is where init() finds and writes it.
    path = at("keybinds.ini");
    keybinds_reset_player(1);
    keybinds_reset_player(2);
  }
  // Runs fn with both standard streams captured and returns its result with the two texts; fn runs
  // before either capture is read, so everything it prints is collected.
  template <typename Fn>
  static Printed capture(Fn fn) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int r = fn();
    std::string err = ::testing::internal::GetCapturedStderr();
    return {r, ::testing::internal::GetCapturedStdout(), err};
  }
  Printed init() {
    // Only the folder of this hint matters: the store reads and writes keybinds.ini beside it.
    return capture([&] { return keybinds_init(at("host-config.ini").c_str()); });
  }
  static Printed save() { return capture([] { return keybinds_save(); }); }
  // memcmp compares whole records as raw bytes, so expected records are either zero-initialised or
  // copied from real ones.
  static void expect_records(const keybinds_player &p1, const keybinds_player &p2) {
    EXPECT_EQ(memcmp(&keybinds_get()[0], &p1, sizeof p1), 0);
    EXPECT_EQ(memcmp(&keybinds_get()[1], &p2, sizeof p2), 0);
  }
};

TEST_F(RuntimeKeybinds, MissingFileIsCreatedWithTheHeaderAndBothPlayersOnTheDefaults) {
  // Guards the copy of the header: an accidental edit to kHeader changes its length and fails here
  // before the whole-file comparisons.
  ASSERT_EQ(strlen(kHeader), 497u);
  const std::string whole =
      std::string(kHeader) + "[player1]\n" + kDefaultSection + "[player2]\n" + kDefaultSection;
  // No file exists yet, so the first init writes both players' default sections and reports
  // "Wrote".
  Printed p = init();
  EXPECT_EQ(p.out, "[Keybinds] Wrote " + path + "\n");
  EXPECT_EQ(p.result, (int)p.out.size());
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(read(path), whole);
  // A successful write leaves no .tmp companion beside the file.
  EXPECT_FALSE(exists(path + ".tmp"));

  // Loaded again: nothing changes, the file included.
  p = init();
  EXPECT_EQ(p.out, "[Keybinds] Loaded " + path + "\n");
  EXPECT_EQ(p.result, (int)p.out.size());
  EXPECT_EQ(p.err, "");
  expect_records(kDefaults, kDefaults);
  EXPECT_EQ(read(path), whole);

  // Without a hint the file is keybinds.ini in the working folder.
  ASSERT_EQ(mkdir(at("work").c_str(), 0755), 0);
  // An empty subfolder, so the relative keybinds.ini written next cannot be confused with the file
  // already in the test folder.
  ASSERT_TRUE(env.chdir(at("work")));
  p = capture([] { return keybinds_init(nullptr); });
  // Without a hint the message names the bare relative file name rather than a full path.
  EXPECT_EQ(p.out, "[Keybinds] Wrote keybinds.ini\n");
  // Only the location differs: the content is the same as the hinted file's.
  EXPECT_EQ(read("keybinds.ini"), whole);
}

// A file written by the launcher's panekit store holds extra buttons such as l2 and r3; this store
// must read it without a single message.
TEST_F(RuntimeKeybinds, FileOfTheLaunchersStoreLoadsWithoutAWord) {
  // The launcher's store writes sixteen keys per player and "None" for its unbound player 2.
  ::testing::internal::CaptureStdout();
  // Stdout is captured only to keep the panekit store's messages out of the test output; the text
  // is thrown away.
  panekit_keybinds_init(at("launcher.ini").c_str());
  // Both panekit players are reset so the file holds their defaults apart from the two changes
  // below.
  panekit_keybinds_reset_player(1);
  panekit_keybinds_reset_player(2);
  panekit_keybinds_set_button(1, PANEKIT_KEYBIND_A, 20);   // Q
  panekit_keybinds_set_button(1, PANEKIT_KEYBIND_L2, 8);   // E: no button of this store
  panekit_keybinds_save();
  ::testing::internal::GetCapturedStdout();
  // Both stores name the file the same in the same folder, so path is the launcher's file; the l2
  // line proves it holds a key this store has no button for.
  ASSERT_NE(read(path).find("l2      = E\n"), std::string::npos);

  Printed p = init();
  EXPECT_EQ(p.out, "[Keybinds] Loaded " + path + "\n");
  EXPECT_EQ(p.err, "");
  // p2 stays all zero: the launcher's player 2 is written as None for every key, which reads as
  // unbound here.
  keybinds_player p1 = {}, p2 = {};
  // Copies only as many scancodes as this store's record holds from the launcher's player 1, so
  // the comparison holds only while the two tables share the order of their leading buttons; A
  // should read 20 (Q) and L2's E has no place.
  memcpy(p1.scancode, panekit_keybinds_get()[0].scancode, sizeof p1.scancode);
  EXPECT_EQ(p1.scancode[KEYBIND_A], 20);
  expect_records(p1, p2);
}

TEST_F(RuntimeKeybinds, ReadingRulesAndWhatIsSaidAboutEachLineLeftUnused) {
  // Each case writes a whole file, loads it into freshly reset records, and checks one button and
  // the exact complaint. A rejected line leaves the default, so cases with a message expect 27 on
  // a or 229 on select.
  struct Case {
    const char *what;
    // Length limit worked through: 250 spaces plus "a = Q" make 255 characters, which are read;
    // 251 spaces make 256 and the line is rejected.
    std::string file;
    // Player and button pick the value checked; for "player 2 lines leave player 1 alone" the
    // checked player differs from the section written.
    int player;
    // In the NUL case button b is checked: the rejected NUL line does not stop reading, so the
    // next line still binds W (26).
    unsigned button;
    // The scancode the button must hold after init, for example 44 for space or 0 for None.
    int expect;
    // Escaping in the messages: control bytes such as ESC show as \x1B and a quote as \", bytes of
    // C1 controls show as \xNN even inside UTF-8, while é passes through unchanged.
    std::string said;  // after "[Keybinds] <path>, line "; empty: nothing on standard error
  } cases[] = {
      {"an SDL name", "[player1]\na = space\n", 1, KEYBIND_A, 44, ""},
      {"alias enter", "[player1]\na = enter\n", 1, KEYBIND_A, 40, ""},
      {"alias in any case", "[player1]\nselect = LShift\n", 1, KEYBIND_SELECT, 225, ""},
      {"alias esc for player 2", "[player2]\nx = esc\n", 2, KEYBIND_X, 41, ""},
      {"the header's Backslash", "[player1]\ny = Backslash\n", 1, KEYBIND_Y, 49, ""},
      {"None unbinds", "[player1]\nselect = None\n", 1, KEYBIND_SELECT, 0, ""},
      {"player 2 lines leave player 1 alone", "[player2]\nup = I\n", 1, KEYBIND_UP, 82, ""},
      {"the launcher's extra keys", "[player1]\nl2 = Q\nr3 = None\n", 1, KEYBIND_L, 6, ""},
      {"section names without regard to case", "[Player1]\na = Q\n", 1, KEYBIND_A, 20, ""},
      {"later line wins", "[player1]\na = Q\na = W\n", 1, KEYBIND_A, 26, ""},
      {"unknown key name keeps the binding", "[player1]\nselect = NoSuchKey\n", 1,
       KEYBIND_SELECT, 229, "2: \"NoSuchKey\" is not a key name; select keeps Right Shift.\n"},
      {"empty value keeps the binding", "[player1]\n\nselect =\n", 1, KEYBIND_SELECT, 229,
       "3: no key is given for select; it keeps Right Shift (write None to unbind it).\n"},
      {"key outside the table", "[player1]\nturbo = Q\n", 1, KEYBIND_A, 27,
       "2: \"turbo\" is not a button (a, b, x, y, l, r, start, select, up, down, left, right); "
       "the line is ignored.\n"},
      {"line without =", "# keys\n[player1]\na Q\n", 1, KEYBIND_A, 27,
       "3: \"a Q\" has no \"=\"; it is ignored.\n"},
      {"line before any section", "a = Q\n[player1]\n", 1, KEYBIND_A, 27,
       "1: the line stands before the first section; it is ignored.\n"},
      {"another section, said once for its lines", "[player1]\n[ player1 ]\na = Q\nb = W\n", 1,
       KEYBIND_A, 27,
       "2: [ player1 ] is not [player1] or [player2]; the lines up to the next section are "
       "ignored.\n"},
      {"header without ]", "[player1\na = Q\n", 1, KEYBIND_A, 27,
       "1: \"[player1\" has no closing \"]\"; the lines up to the next section are ignored.\n"},
      {"line of 255 characters", "[player1]\n" + std::string(250, ' ') + "a = Q\n", 1, KEYBIND_A,
       20, ""},
      {"line of 256 characters", "[player1]\n" + std::string(251, ' ') + "a = Q\n", 1,
       KEYBIND_A, 27, "2: the line is longer than 255 characters; it is ignored.\n"},
      {"form feed and vertical tab are white space", "[player1]\v\n\f a\v=\fQ \f\n", 1, KEYBIND_A,
       20, ""},
      {"line with a NUL byte", "[player1]\n" + std::string("a = Q\0", 6) + "\nb = W\n", 1,
       KEYBIND_B, 26, "2: the line holds a NUL byte; it is ignored.\n"},
      {"control bytes and quotes are escaped", "[player1]\na = \x1b[2J\"Q\"\n", 1, KEYBIND_A, 27,
       "2: \"\\x1B[2J\\\"Q\\\"\" is not a key name; a keeps X.\n"},
      {"C1 controls are escaped, lone or in UTF-8", "[player1]\na = \x9B" "2J\xC2\x9B" "2J\xC3\xA9\n", 1,
       KEYBIND_A, 27, "2: \"\\x9B2J\\xC2\\x9B2J\xC3\xA9\" is not a key name; a keeps X.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Reset before each case so a binding left by the previous case cannot pass for the expected
    // default.
    keybinds_reset_player(1);
    keybinds_reset_player(2);
    // write replaces the whole file, so each case sees only its own lines.
    write(path, c.file);
    Printed p = init();
    // A load that reads the file succeeds even when lines are rejected: the result is positive in
    // every case.
    EXPECT_GT(p.result, 0);
    EXPECT_EQ(keybinds_get_button(c.player, c.button), c.expect);
    EXPECT_EQ(p.err, c.said.empty() ? "" : "[Keybinds] " + path + ", line " + c.said);
    EXPECT_EQ(read(path), c.file) << "reading never changes the file";
  }
}

// With a bare config name the file sits in the working folder: stdout keeps the short name, but
// complaints must give the absolute path.
TEST_F(RuntimeKeybinds, MessagesNameTheFullPathOfAFileInTheWorkingFolder) {
  ASSERT_TRUE(env.chdir(dir));
  write("keybinds.ini", "[player1]\nturbo = Q\n");
  Printed p = capture([] { return keybinds_init("config.ini"); });
  // Restored before any check, so a failing ASSERT cannot return early and leave the process
  // inside the test folder.
  env.restore();
  EXPECT_EQ(p.out, "[Keybinds] Loaded keybinds.ini\n");
  char real[4096];
  // The store's message holds the resolved path, so the expected prefix is built from dir passed
  // through realpath.
  ASSERT_TRUE(realpath(dir.c_str(), real));
  // rfind(prefix, 0) == 0 checks that err begins with the prefix; the rest of the message is left
  // free.
  EXPECT_EQ(p.err.rfind("[Keybinds] " + std::string(real) + "/keybinds.ini, line 2: ", 0), 0u)
      << p.err;
}

// Two ways a read fails: an injected EIO on the first read, and a folder in the file's place.
// Either way init returns 0, keeps the records and remembers the failure, so a later save refuses
// to overwrite a file whose contents were never read.
TEST_F(RuntimeKeybinds, FileThatCannotBeReadIsLeftAloneAndTheKeysStay) {
  struct Case {
    const char *what;
    bool folder;  // keybinds.ini is a folder; otherwise reading the file fails
    // strerror text of the failure, as it appears in both the load and the save message.
    const char *reason;
  } cases[] = {
      {"read error", false, "Input/output error"},
      {"a folder", true, "Is a directory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A non-default binding that the failed load must not overwrite.
    keybinds_set_button(1, KEYBIND_A, 20);
    if (c.folder) {
      // Drops the file left by the read-error case so mkdir can create the folder under the same
      // name.
      unlink(path.c_str());
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else {
      write(path, "[player1]\na = W\n");
      // Fails the first read with EIO, after the file itself has been written normally.
      FaultInstall(kFaultRead, 1, EIO);
    }
    Printed p = init();
    // Removed straight after init, so the save below runs without injected faults and its refusal
    // comes only from the store remembering the failed read.
    FaultUninstall();
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "[Keybinds] Cannot read " + path + ": " + c.reason +
                         ". The file is left as it is and the keys stay as they were.\n");
    EXPECT_EQ(keybinds_get_button(1, KEYBIND_A), 20);
    // Nor is it written over by a save, even once it could be read.
    Printed saved = save();
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(saved.out, "");
    EXPECT_EQ(saved.err, "[Keybinds] Cannot write " + path + ": the file could not be read (" + c.reason +
                             "), so it is not written over. The file is left as it is.\n");
    if (!c.folder) {
      EXPECT_EQ(read(path), "[player1]\na = W\n");
    }
    // Neither the failed load nor the refused save creates the .tmp companion.
    EXPECT_FALSE(exists(path + ".tmp"));
  }
  // A load that reads it lifts the refusal.
  rmdir(path.c_str());
  write(path, "[player1]\na = W\n");
  // A successful load clears the remembered failure, so the save that follows writes again.
  EXPECT_GT(init().result, 0);
  EXPECT_GT(save().result, 0);
}

// A save writes every button of both players, a scancode with no key name is written as None, and
// reading the file back gives the records with that button as 0.
TEST_F(RuntimeKeybinds, SaveWritesTheRecordsAndReadsBackTheSame) {
  init();
  keybinds_set_button(1, KEYBIND_A, 4);       // A
  keybinds_set_button(2, KEYBIND_START, 44);  // Space
  keybinds_set_button(2, KEYBIND_RIGHT, 0);
  keybinds_set_button(2, KEYBIND_LEFT, 0x7FFF);  // no name: written as None
  Printed p = save();
  EXPECT_EQ(p.out, "[Keybinds] Wrote " + path + "\n");
  EXPECT_EQ(p.result, (int)p.out.size());
  std::string p2 = kDefaultSection;
  // Each replace length equals the old line's length, 16 for "start   = Return", so only the value
  // changes and the padding stays.
  p2.replace(p2.find("start   = Return"), 16, "start   = Space");
  p2.replace(p2.find("left    = Left"), 14, "left    = None");
  p2.replace(p2.find("right   = Right"), 15, "right   = None");
  std::string p1 = kDefaultSection;
  // The first 11 characters of the section are its "a       = X" line, now A.
  p1.replace(0, 11, "a       = A");
  EXPECT_EQ(read(path), std::string(kHeader) + "[player1]\n" + p1 + "[player2]\n" + p2);

  keybinds_player want[2];
  memcpy(want, keybinds_get(), sizeof want);
  // None reads back as unbound (0), not as the 0x7FFF that was saved.
  want[1].scancode[KEYBIND_LEFT] = 0;
  // Reset before reloading so matching records can only come from the file.
  keybinds_reset_player(1);
  keybinds_reset_player(2);
  init();
  expect_records(want[0], want[1]);
}

// Each writer fault from the fixture's list fails one step of a save: the previous file must stay
// as it was, no .tmp may remain, and the records keep the unsaved change.
TEST_F(RuntimeKeybinds, FailedWriteKeepsThePreviousFileAndSaysWhy) {
  init();
  const std::string original = read(path);
  keybinds_set_button(1, KEYBIND_A, 4);
  for (const WriterFault &f : kWriterFaults) {
    SCOPED_TRACE(f.name);
    FaultInstall(f.op, f.nth, f.err, f.filter);
    Printed p = save();
    FaultUninstall();
    // Confirms the fault was actually hit, so a step the save does not reach cannot pass
    // unnoticed.
    EXPECT_EQ(FaultTriggered(), 1);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.out, "");
    // Only the opening and the closing sentence are fixed; the reason between them is not checked.
    EXPECT_EQ(p.err.rfind("[Keybinds] Cannot write " + path + ": ", 0), 0u) << p.err;
    EXPECT_NE(p.err.find(". The file is left as it was.\n"), std::string::npos) << p.err;
    EXPECT_EQ(read(path), original);
    EXPECT_FALSE(exists(path + ".tmp"));
    EXPECT_EQ(keybinds_get_button(1, KEYBIND_A), 4) << "the records keep the change";
  }
  // A missing file that cannot be created: nothing is left behind.
  unlink(path.c_str());
  // With no file, init tries to create one; failing the open of the .tmp with EACCES must leave
  // neither the file nor the .tmp behind.
  FaultInstall(kFaultOpen, 1, EACCES, ".tmp");
  Printed p = init();
  FaultUninstall();
  EXPECT_EQ(p.result, 0);
  // A file that cannot be created is reported with the same closing sentence as a failed save.
  EXPECT_EQ(p.err, "[Keybinds] Cannot write " + path + ": " + strerror(EACCES) +
                       ". The file is left as it was.\n");
  EXPECT_FALSE(exists(path));
}

TEST_F(RuntimeKeybinds, ButtonsPlayersAndReset) {
  EXPECT_EQ(keybinds_button_count(), 12u);
  EXPECT_STREQ(keybinds_button_name(KEYBIND_A), "a");
  EXPECT_STREQ(keybinds_button_name(KEYBIND_RIGHT), "right");
  // Index 12 is one past the twelve buttons: its name is "?" and it reads 0 for every player.
  EXPECT_STREQ(keybinds_button_name(12), "?");
  EXPECT_EQ(keybinds_get_button(1, 12), 0);
  keybinds_set_button(1, 12, 99);  // ignored: the next record is untouched
  expect_records(kDefaults, kDefaults);
  // Any player other than 2 is player 1.
  keybinds_set_button(7, KEYBIND_B, 10);
  // Player 0 is also player 1, so the value set through player 7 reads back here.
  EXPECT_EQ(keybinds_get_button(0, KEYBIND_B), 10);
  keybinds_set_button(2, KEYBIND_B, 11);
  EXPECT_EQ(keybinds_get()[1].scancode[KEYBIND_B], 11);
  EXPECT_EQ(keybinds_get()[0].scancode[KEYBIND_B], 10);
  keybinds_reset_player(2);
  // Resetting player 2 returns its b to the default 29 and leaves player 1's change of 10 in
  // place.
  EXPECT_EQ(keybinds_get_button(2, KEYBIND_B), 29);
  EXPECT_EQ(keybinds_get_button(1, KEYBIND_B), 10);
  // Resetting with -1 returns player 1's b to its default, so both records match kDefaults again.
  keybinds_reset_player(-1);
  expect_records(kDefaults, kDefaults);
}

TEST_F(RuntimeKeybinds, PadWordsInBothOrders) {
  // One byte per scancode, 512 in all; a byte other than 0 means the key is held.
  uint8_t keys[512] = {};
  keys[27] = keys[229] = 1;  // X and Right Shift: a and select
  // Runner word: a is 0x100 and select 0x004, giving 0x104. Register word: a is bit 3 (0x8) and
  // select bit 9 (0x200), giving 0x208.
  EXPECT_EQ(keybinds_read_player_runner(keys, 1), 0x104u);
  EXPECT_EQ(keybinds_read_player(keys, 1), 0x208u);

  struct Case {
    unsigned button, runner, reg;
  } cases[] = {
      {KEYBIND_A, 0x100, 1u << 3},     {KEYBIND_B, 0x001, 1u << 11},
      {KEYBIND_X, 0x200, 1u << 2},     {KEYBIND_Y, 0x002, 1u << 10},
      {KEYBIND_L, 0x400, 1u << 1},     {KEYBIND_R, 0x800, 1u << 0},
      {KEYBIND_START, 0x008, 1u << 8}, {KEYBIND_SELECT, 0x004, 1u << 9},
      {KEYBIND_UP, 0x010, 1u << 7},    {KEYBIND_DOWN, 0x020, 1u << 6},
      {KEYBIND_LEFT, 0x040, 1u << 5},  {KEYBIND_RIGHT, 0x080, 1u << 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(keybinds_button_name(c.button));
    memset(keys, 0, sizeof keys);
    // Holds only the button's default key; this relies on SetUp having reset player 1.
    keys[kDefaults.scancode[c.button]] = 1;
    EXPECT_EQ(keybinds_read_player_runner(keys, 1), c.runner);
    EXPECT_EQ(keybinds_read_player(keys, 1), c.reg);
  }

  // Every byte set, so every bound key of either player reads as held.
  memset(keys, 1, sizeof keys);
  // A null key state yields 0 for both words instead of being read.
  EXPECT_EQ(keybinds_read_player_runner(nullptr, 1), 0u);
  EXPECT_EQ(keybinds_read_player(nullptr, 1), 0u);
  // Player 2 on the defaults holds all twelve buttons: 0xFFF.
  EXPECT_EQ(keybinds_read_player_runner(keys, 2), 0xFFFu);
  // Unbound (0, although the state has a byte for it) and out-of-range codes are never held.
  keybinds_set_button(2, KEYBIND_B, 0);
  keybinds_set_button(2, KEYBIND_R, 512);
  keybinds_set_button(2, KEYBIND_L, -5);
  // B, R and L taken out of the runner word: 0xFFF without 0x001, 0x800 and 0x400 is 0x3FE.
  EXPECT_EQ(keybinds_read_player_runner(keys, 2), 0xFFFu & ~0x001u & ~0x800u & ~0x400u);
  // In the register word B is bit 11, R bit 0 and L bit 1, so the word is 0x7FC.
  EXPECT_EQ(keybinds_read_player(keys, 2), 0xFFFu & ~(1u << 11) & ~1u & ~2u);
  EXPECT_EQ(keybinds_read_player_runner(keys, 1), 0xFFFu) << "player 1 has its own record";
}

// keybinds_write_player writes one section to any open stream under the given name; a null record
// adds nothing, since the text holds only the [pad] section.
TEST_F(RuntimeKeybinds, WritePlayerWritesOneSection) {
  FILE *f = tmpfile();
  ASSERT_TRUE(f);
  keybinds_player p = kDefaults;
  p.scancode[KEYBIND_UP] = 0;
  keybinds_write_player(f, "pad", &p);
  keybinds_write_player(f, "none", nullptr);
  std::string text(4096, '\0');
  // The writes left the position at the end, so the stream is rewound before reading.
  rewind(f);
  // Reads at most 4096 bytes, and resize trims the string to the count fread returned.
  text.resize(fread(&text[0], 1, text.size(), f));
  fclose(f);
  std::string want = kDefaultSection;
  want.replace(want.find("up      = Up"), 12, "up      = None");
  EXPECT_EQ(text, "[pad]\n" + want);
}

}  // namespace
