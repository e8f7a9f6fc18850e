// The psx keyboard store (keybinds.ini, five players) and gamepad profiles store (input.ini).
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "launcher/stores/psx_binds.h"
#include "store_fixture.h"

namespace {

struct PsxKeys : StoreDir {
  std::string path;
  void SetUp() override {
    StoreDir::SetUp();
    path = at("keybinds.ini");
  }
};

// A file in the SNES layout, with [player1] keys a, b, x, y, l and r, which the psx store does not
// keep.
const char kSnesLayout[] =
    "[player1]\na = X\nb = Z\nx = S\ny = A\nl = Q\nr = E\nstart = Return\nselect = Backspace\n"
    "up = Up\ndown = Down\nleft = Left\nright = Right\n\n[player2]\na = None\n";

TEST_F(PsxKeys, MissingOrSnesLayoutFileIsReplacedByTheFivePlayerDefaults) {
  // nullptr means no file at all: remove() deletes the previous round's file and nothing is
  // written.
  for (const char *content : {(const char *)nullptr, "", kSnesLayout}) {
    SCOPED_TRACE(content ? content : "(missing)");
    remove(path.c_str());
    if (content) write(path, content);
    EXPECT_EQ(pnk_psx_binds_init(path.c_str()), 1);
    std::string text = read(path);
    EXPECT_EQ(text.rfind("# DiscWeaver Keyboard Keybinds (keyboard -> DualShock).\n", 0), 0u);
    for (int p = 1; p <= 5; p++)
      EXPECT_NE(text.find("[player" + std::to_string(p) + "]\n"), std::string::npos);
    // Key names are padded to ten columns before "= ". For example, "triangle" (8 characters) gets
    // two blanks and "select" (6) gets four.
    EXPECT_NE(text.find("triangle  = A\n"), std::string::npos);
    EXPECT_NE(text.find("select    = Right Shift\n"), std::string::npos);
    EXPECT_NE(text.find("rs_right  = None\n"), std::string::npos);
    // No line of the SNES layout survives the rewrite.
    EXPECT_EQ(text.find("a = X"), std::string::npos);
    // All five players get the same defaults: cross on X (27) and left-stick up on 82.
    for (unsigned p = 0; p < 5; p++) {
      EXPECT_EQ(pnk_psx_binds_get(path.c_str(), p, PNK_PSX_CROSS), 27);
      EXPECT_EQ(pnk_psx_binds_get(path.c_str(), p, PNK_PSX_LS_UP), 82);
    }
  }
}

TEST_F(PsxKeys, ReadingRules) {
  // Covers an uppercase key with outer blanks and CRLF, two comma-separated names, an unknown
  // name, no blanks around '=', out-of-range and capitalised headers, and one player that sets
  // every input to None.
  write(path,
        "# comment\n"
        "[player1]\n"
        "  CROSS = x, mouse1  \r\n"
        "circle = NoSuchKey\n"
        "l1=Q\n"
        "[player6]\n"
        "cross = Z\n"
        "[player0]\n"
        "cross = Z\n"
        "[Player2]\n"
        "cross = Z\n"
        "[player3]\n" +
            [] {
              std::string s;
              // Writes one "name = None" line per input, using the store's own input names, so
              // player 3 unbinds everything.
              for (int i = 0; i < PNK_PSX_INPUTS; i++)
                s += std::string(pnk_psx_input_key((unsigned)i)) + " = None\n";
              return s;
            }());
  const std::string before = read(path);
  pnk_psx_binds_init(path.c_str());
  EXPECT_EQ(read(path), before) << "a file of this layout is not rewritten at load";
  // "x, mouse1" fills two slots: slot 0 gets X (27) and slot 1 gets Mouse1 (513). The case of key
  // and value does not matter.
  EXPECT_EQ(pnk_psx_binds_get_slot(path.c_str(), 0, PNK_PSX_CROSS, 0), 27);
  EXPECT_EQ(pnk_psx_binds_get_slot(path.c_str(), 0, PNK_PSX_CROSS, 1), 513);
  EXPECT_EQ(pnk_psx_binds_get_slot(path.c_str(), 0, PNK_PSX_CROSS, 2), 27) << "slot 2 is the primary";
  EXPECT_EQ(pnk_psx_binds_get(path.c_str(), 0, PNK_PSX_CIRCLE), 0) << "an unknown name unbinds";
  // "l1=Q" has no blanks around '=' and still parses; Q is 20.
  EXPECT_EQ(pnk_psx_binds_get(path.c_str(), 0, PNK_PSX_L1), 20);
  // player6, player0 and Player2 select nobody; player 2 keeps the defaults.
  EXPECT_EQ(pnk_psx_binds_get(path.c_str(), 1, PNK_PSX_CROSS), 27);
  EXPECT_EQ(pnk_psx_binds_get(path.c_str(), 4, PNK_PSX_CROSS), 27);
  // Player 3 said None for all 24 inputs: the defaults come back.
  EXPECT_EQ(pnk_psx_binds_get(path.c_str(), 2, PNK_PSX_TRIANGLE), 4);
  // Player 9 and input 24 are out of range and read as 0.
  EXPECT_EQ(pnk_psx_binds_get(path.c_str(), 9, PNK_PSX_CROSS), 0);
  EXPECT_EQ(pnk_psx_binds_get(path.c_str(), 0, 24), 0);
}

TEST_F(PsxKeys, SetWritesBothNamesAndResetRestores) {
  pnk_psx_binds_init(path.c_str());
  // Setting slot 1 rewrites the whole line with both names, X then Mouse1, each in its canonical
  // spelling.
  pnk_psx_binds_set_slot(path.c_str(), 0, PNK_PSX_CROSS, 1, 513);
  EXPECT_NE(read(path).find("cross     = X, Mouse1\n"), std::string::npos);
  pnk_psx_binds_set(path.c_str(), 1, PNK_PSX_START, 44);
  // A fresh init must read both changes back from disk.
  pnk_psx_binds_init(path.c_str());
  EXPECT_EQ(pnk_psx_binds_get_slot(path.c_str(), 0, PNK_PSX_CROSS, 1), 513);
  EXPECT_EQ(pnk_psx_binds_get(path.c_str(), 1, PNK_PSX_START), 44);

  const std::string before = read(path);
  pnk_psx_binds_reset(path.c_str(), 5);  // no such player: nothing written
  pnk_psx_binds_set(path.c_str(), 0, 24, 4);
  EXPECT_EQ(read(path), before);
  // Resetting player 0 also clears the second slot, leaving only the default X on the line.
  pnk_psx_binds_reset(path.c_str(), 0);
  EXPECT_EQ(pnk_psx_binds_get_slot(path.c_str(), 0, PNK_PSX_CROSS, 1), 0);
  EXPECT_NE(read(path).find("cross     = X\n"), std::string::npos);
}

TEST(PsxKeyNames, ValueParser) {
  struct Case {
    const char *text;
    int code;
  } cases[] = {
      {"", 0},          {"X", 27},       {"Left Ctrl", 224}, {"ENTER", 40},  {"lalt", 226},
      {"RAlt", 230},    {"esc", 41},     {"none", 0},        {"Mouse5", 517}, {"mouse6", 0},
      {"mouse12", 0},   {"LMB", 513},    {"rmb", 515},       {"mmb", 514},   {"bogus", 0},
  };
  // Mouse codes are 512 plus the button number. Mouse5 is 517, while Mouse6 and above give 0. LMB,
  // MMB and RMB alias Mouse1, Mouse2 and Mouse3 (513, 514, 515).
  for (const Case &c : cases) EXPECT_EQ(pnk_psx_key_from_name(c.text), c.code) << c.text;
  // key_name maps the other way, and code 0 is named "None".
  EXPECT_STREQ(pnk_psx_key_name(0), "None");
  EXPECT_STREQ(pnk_psx_key_name(514), "Mouse2");
}

TEST_F(PsxKeys, FailedWriteKeepsTheFileAndTheChangeInMemory) {
  pnk_psx_binds_init(path.c_str());
  const std::string before = read(path);
  // Each writer fault from the shared table is tried in turn, and square is set to 44 under each
  // one.
  for (const WriterFault &f : kWriterFaults) {
    FaultInstall(f.op, f.nth, f.err, f.filter);
    pnk_psx_binds_set(path.c_str(), 0, PNK_PSX_SQUARE, 44);
    FaultUninstall();
    // After each fault the file is unchanged and no .tmp file remains beside it. The new binding
    // still reads back from memory.
    EXPECT_EQ(read(path), before) << f.name;
    EXPECT_FALSE(exists(path + ".tmp")) << f.name;
    EXPECT_EQ(pnk_psx_binds_get(path.c_str(), 0, PNK_PSX_SQUARE), 44) << f.name;
  }
}

// ---- Gamepad profiles ----

struct PsxPads : StoreDir {
  std::string path;
  void SetUp() override {
    StoreDir::SetUp();
    path = at("input.ini");
  }
  // Returns one input's label for a profile key. A NULL key reads the shared [mapping] section.
  std::string label(const char *key, unsigned input) {
    char out[48];
    pnk_psx_pad_binds_label(path.c_str(), key, input, out, sizeof out);
    return out;
  }
};

TEST_F(PsxPads, MissingFileGetsThePreambleAndDefaultMapping) {
  pnk_psx_pad_binds_init(path.c_str());
  std::string text = read(path);
  EXPECT_EQ(text.rfind("; DiscWeaver input mapping. PSX buttons are active when any listed\n", 0), 0u);
  EXPECT_NE(text.find("[controller]\nenabled = true\ndevice = 0\ndeadzone = 3277\n\n[mapping]\n"
                      "up        = dpup\n"),
            std::string::npos);
  EXPECT_NE(text.find("rs_right  = rightx+\n"), std::string::npos);
  // The leading newline makes each search match only a header at the start of a line. With no pads
  // remembered, neither [gamepads] nor any [mapping.<key>] section is written.
  EXPECT_EQ(text.find("\n[gamepads]"), std::string::npos);
  EXPECT_EQ(text.find("\n[mapping."), std::string::npos);
  EXPECT_EQ(pnk_psx_pad_binds_known_count(path.c_str()), 0);
  // Loading again from the same path changes nothing.
  pnk_psx_pad_binds_init(path.c_str());
  EXPECT_EQ(read(path), text);
}

TEST_F(PsxPads, OldFileIsRewrittenKeepingForeignSections) {
  // The [controller] header ends in CRLF, and [extra] is a section this store does not own.
  write(path, "[controller]\r\nenabled = false\n\n[mapping]\nup = dpup\n[extra]\nkeep = me\n");
  pnk_psx_pad_binds_init(path.c_str());
  std::string text = read(path);
  // [controller] is copied byte for byte, CRLF included, and the blank line after it is dropped.
  // [extra] is kept ahead of [mapping], which is rewritten with every input.
  EXPECT_EQ(text.rfind("[controller]\r\nenabled = false\n[extra]\nkeep = me\n[mapping]\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("ls_up     = lefty-\n"), std::string::npos);
}

TEST_F(PsxPads, DpadRepairAndTokenRules) {
  // In the shared [mapping], up and down both say dpdown. Profile abc has a two-token value,
  // disabling tokens, an over-range deadzone and a repeated name.
  write(path,
        "[mapping]\nup = dpdown\ndown = dpdown\nls_up = lefty-\n"
        "[mapping.abc]\ncross = X, leftshoulder\ncircle = Disabled\nsquare = NONE\n"
        "deadzone = 250\nname = First\nname = Second\n"
        "[mapping.def]\ndeadzone = -5\n");
  pnk_psx_pad_binds_init(path.c_str());
  // Up, which duplicated down's dpdown, goes back to its default dpup, while down keeps dpdown.
  EXPECT_EQ(label(NULL, PNK_PSX_UP), "dpup") << "repaired";
  EXPECT_NE(read(path).find("[mapping]\nup        = dpup\ndown      = dpdown\n"), std::string::npos)
      << "the repair is written";
  // Only the first token of "X, leftshoulder" shows, in lower case.
  EXPECT_EQ(label("abc", PNK_PSX_CROSS), "x");
  // An unbound profile token falls back to the shared mapping, then the default.
  EXPECT_EQ(label("abc", PNK_PSX_CIRCLE), "b");
  // Input 24 is out of range.
  EXPECT_EQ(label("abc", 24), "(unbound)");
  // The profile's Disabled token is stored back as the lower-case token none.
  EXPECT_NE(read(path).find("circle    = none\n"), std::string::npos);
  // Deadzones are clamped, so 250 becomes 100 and -5 becomes 0. A profile that does not exist
  // reads 10.
  EXPECT_EQ(pnk_psx_pad_binds_deadzone(path.c_str(), "abc"), 100);
  EXPECT_EQ(pnk_psx_pad_binds_deadzone(path.c_str(), "def"), 0);
  EXPECT_EQ(pnk_psx_pad_binds_deadzone(path.c_str(), "nobody"), 10);
  char name[64];
  pnk_psx_pad_binds_name(path.c_str(), "abc", name, sizeof name);
  // When name appears twice, the first line wins.
  EXPECT_STREQ(name, "First");
}

TEST_F(PsxPads, ProfilesRememberRenameDeleteAndSlots) {
  pnk_psx_pad_binds_init(path.c_str());
  const std::string guid32 = "030000005e0400008e02000010010000";
  pnk_psx_pad_binds_remember(path.c_str(), guid32.c_str(), "Gamepad", 250);
  pnk_psx_pad_binds_remember(path.c_str(), "short1", "Pad Two", -1);
  char key[48], lab[80];
  // The pad remembered as "Gamepad" is listed as "Controller ..." plus the last eight characters
  // of its 32-character key.
  ASSERT_EQ(pnk_psx_pad_binds_known_at(path.c_str(), 0, key, sizeof key, lab, sizeof lab), 1);
  EXPECT_EQ(key, guid32);
  EXPECT_EQ(std::string(lab), "Controller ...10010000");
  // The 250 passed to remember is clamped to 100, as it is on load.
  EXPECT_EQ(pnk_psx_pad_binds_deadzone(path.c_str(), guid32.c_str()), 100);
  pnk_psx_pad_binds_remember(path.c_str(), "shrt", "", 5);
  ASSERT_EQ(pnk_psx_pad_binds_known_at(path.c_str(), 2, key, sizeof key, lab, sizeof lab), 1);
  // The four-character key with an empty name gets plain "Controller".
  EXPECT_STREQ(lab, "Controller");
  // Three pads are known, so index 3 and index -1 both report 0.
  EXPECT_EQ(pnk_psx_pad_binds_known_at(path.c_str(), 3, key, sizeof key, lab, sizeof lab), 0);
  EXPECT_EQ(pnk_psx_pad_binds_known_at(path.c_str(), -1, key, sizeof key, lab, sizeof lab), 0);

  // A custom name survives remember.
  pnk_psx_pad_binds_rename(path.c_str(), "short1", "Mine");
  // rename marks the name as custom, so a later remember with another name still leaves "Mine".
  pnk_psx_pad_binds_remember(path.c_str(), "short1", "Other", -1);
  EXPECT_EQ(pnk_psx_pad_binds_name_is_custom(path.c_str(), "short1"), 1);
  pnk_psx_pad_binds_name(path.c_str(), "short1", lab, sizeof lab);
  EXPECT_STREQ(lab, "Mine");

  // Deleting frees the slot; the next pad takes it and [gamepads] follows the slots.
  pnk_psx_pad_binds_rename(path.c_str(), guid32.c_str(), "Big");
  // Deleting guid32 empties slot 0, which newpad takes. shrt, remembered with an empty name, gets
  // no line in [gamepads].
  pnk_psx_pad_binds_delete(path.c_str(), guid32.c_str());
  pnk_psx_pad_binds_remember(path.c_str(), "newpad", "New", -1);
  ASSERT_EQ(pnk_psx_pad_binds_known_at(path.c_str(), 0, key, sizeof key, lab, sizeof lab), 1);
  EXPECT_STREQ(key, "newpad");
  std::string text = read(path);
  EXPECT_NE(text.find("[gamepads]\nnewpad = New\nshort1 = Mine\n\n"), std::string::npos) << text;

  // What was written reads back.
  pnk_psx_pad_binds_set(path.c_str(), "newpad", PNK_PSX_L1, 2, 4, 1);
  pnk_psx_pad_binds_set(path.c_str(), "newpad", PNK_PSX_R1, 2, 1, -1);
  pnk_psx_pad_binds_set(path.c_str(), "newpad", PNK_PSX_CROSS, 1, 3, 0);
  pnk_psx_pad_binds_set(path.c_str(), "newpad", PNK_PSX_SQUARE, 9, 0, 0);
  pnk_psx_pad_binds_init(path.c_str());
  EXPECT_EQ(label("newpad", PNK_PSX_L1), "lefttrigger+");
  EXPECT_EQ(label("newpad", PNK_PSX_R1), "lefty-");
  EXPECT_EQ(label("newpad", PNK_PSX_CROSS), "y");
  EXPECT_EQ(label("newpad", PNK_PSX_SQUARE), "x") << "unbound in the profile: the default shows";
  pnk_psx_pad_binds_name(path.c_str(), "newpad", lab, sizeof lab);
  // The custom name "Big" went away with the deleted pad, so newpad keeps the name it was
  // remembered with.
  EXPECT_STREQ(lab, "New");
  EXPECT_EQ(pnk_psx_pad_binds_name_is_custom(path.c_str(), "short1"), 1);
}

TEST_F(PsxPads, SeventeenthPadGetsNoProfile) {
  pnk_psx_pad_binds_init(path.c_str());
  // Fills all 16 profile slots with pad0 to pad15, which leaves pad16 as a seventeenth pad with no
  // slot.
  for (int i = 0; i < PNK_PSX_PAD_PROFILES; i++)
    pnk_psx_pad_binds_remember(path.c_str(), ("pad" + std::to_string(i)).c_str(), "", -1);
  const std::string before = read(path);
  pnk_psx_pad_binds_set(path.c_str(), "pad16", PNK_PSX_CROSS, 1, 3, 0);
  pnk_psx_pad_binds_rename(path.c_str(), "pad16", "Seventeen");
  // Setting or renaming a pad with no slot writes nothing, and its cross label falls back to the
  // default token a.
  EXPECT_EQ(read(path), before);
  EXPECT_EQ(pnk_psx_pad_binds_known_count(path.c_str()), 16);
  EXPECT_EQ(label("pad16", PNK_PSX_CROSS), "a");
}

TEST_F(PsxPads, UnreadableFileIsNotReplaced) {
  write(path, "[controller]\nenabled = true\n");
  // The first read fails with EIO, so init must leave the existing file alone rather than write
  // defaults over it.
  FaultInstall(kFaultRead, 1, EIO);
  pnk_psx_pad_binds_init(path.c_str());
  FaultUninstall();
  EXPECT_EQ(read(path), "[controller]\nenabled = true\n");
}

}  // namespace
