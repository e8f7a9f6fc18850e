// The genesis store ([input.p1]/[input.p2] of settings.ini) and the Game Boy store
// (keyboard.<button>.0 lines of runtime_prefs.ini): both keep every foreign line.
#include <gtest/gtest.h>

#include <string>

#include "launcher/stores/genesis_gb_binds.h"
#include "store_fixture.h"

namespace {

// Each case gets a fresh settings.ini in its own folder.
struct GenesisStore : StoreDir {
  std::string path;
  void SetUp() override {
    StoreDir::SetUp();
    path = at("settings.ini");
  }
};

TEST_F(GenesisStore, MissingSectionIsAppendedAndForeignLinesStay) {
  // The CRLF ending and the inline comment are foreign to the store; the expected text shows the
  // CRLF becomes LF and the comment stays.
  write(path, "[video]\r\nscale = 3 ; mine\n\n[input.p1]\nkey.Up = 4\n");
  pnk_genesis_binds_init(path.c_str());
  // Only player index 1 changes, so [input.p2] is appended with every binding, while the p1
  // section keeps its single line as written.
  pnk_genesis_binds_set_key(path.c_str(), 1, 4, 44);
  std::string text = read(path);
  EXPECT_EQ(text.rfind("[video]\nscale = 3 ; mine\n\n[input.p1]\nkey.Up = 4\n\n[input.p2]\n"
                       "key.Up = 12\nkey.Down = 14\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("key.A = 44\n"), std::string::npos);
  EXPECT_NE(text.find("key.Mode = 56\npad.Up = button:11\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 20), "pad.Mode = button:4\n");
  // 5 original lines + 1 blank separator + 1 section header + 24 lines of key and pad bindings =
  // 31 newlines.
  EXPECT_EQ(count(text, "\n"), 5 + 1 + 1 + 24);
}

TEST_F(GenesisStore, SectionLinesAreReplacedWhereTheyStand) {
  write(path,
        "[input.p1]\n  key.Start   = 1\nother = x\npad.B=axis:1:-\n\n[next]\nkey.Up = 9\n");
  pnk_genesis_binds_init(path.c_str());
  // A negative direction is written as "-" after the axis index, and other lines of the section
  // are only reformatted to "name = value".
  pnk_genesis_binds_set_pad(path.c_str(), 0, 0, 2, 3, -7);
  std::string text = read(path);
  // Missing bindings are appended at the end of the existing section, before its blank line and
  // the next section.
  EXPECT_EQ(text.rfind("[input.p1]\nkey.Start = 1\nother = x\npad.B = axis:1:-\nkey.Up = 82\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("pad.Up = axis:3:-\npad.Down = button:12\n"), std::string::npos) << text;
  EXPECT_NE(text.find("pad.Mode = button:4\n\n[next]\nkey.Up = 9\n"), std::string::npos) << text;
}

TEST_F(GenesisStore, ReadingRules) {
  write(path,
        "[input.p1]\n"
        "key.Up = 4\n"
        "key.up = 5\n"            // names are case-sensitive
        "key.Down = nope\n"       // no number: 0
        "pad.A = axis:1:-\n"
        "pad.B = axis:1\n"
        "pad.C = button:x\n"
        "pad.X = trigger\n"
        "[input.P2]\nkey.Up = 7\n"
        "[input.p2]\n\tkey.Left = 9 \r\n");
  pnk_genesis_binds_init(path.c_str());
  // key.up does not match key.Down (names are case-sensitive), and "nope" parses as 0.
  EXPECT_EQ(pnk_genesis_binds_get_key(path.c_str(), 0, 0), 4);
  EXPECT_EQ(pnk_genesis_binds_get_key(path.c_str(), 0, 1), 0);
  // [input.P2] is not the p2 section, so p2 Up keeps its default 12, while the tab and CRLF around
  // key.Left are trimmed.
  EXPECT_EQ(pnk_genesis_binds_get_key(path.c_str(), 1, 0), 12);
  EXPECT_EQ(pnk_genesis_binds_get_key(path.c_str(), 1, 2), 9);
  EXPECT_EQ(pnk_genesis_binds_get_key(path.c_str(), 2, 0), 0);
  struct Case {
    unsigned player, button;
    int kind, index, direction;
  } cases[] = {{0, 4, 2, 1, -1}, {0, 5, 2, 1, 1}, {0, 6, 1, 0, 0}, {0, 8, 0, 0, 0},
               {1, 4, 1, 1, 0},  {0, 12, 0, 0, 0}, {2, 0, 0, 0, 0}};
  for (const Case &c : cases) {
    // The -9 starting values show that every out-parameter is written, even for out-of-range
    // players and buttons.
    int kind = -9, index = -9, direction = -9;
    pnk_genesis_binds_get_pad(path.c_str(), c.player, c.button, &kind, &index, &direction);
    EXPECT_EQ(kind, c.kind) << c.player << "/" << c.button;
    EXPECT_EQ(index, c.index) << c.player << "/" << c.button;
    EXPECT_EQ(direction, c.direction) << c.player << "/" << c.button;
  }
}

TEST_F(GenesisStore, ResetAndOutOfRangeAndFailedWrite) {
  pnk_genesis_binds_init(path.c_str());
  pnk_genesis_binds_set_key(path.c_str(), 0, 0, 4);
  const std::string before = read(path);
  pnk_genesis_binds_set_key(path.c_str(), 2, 0, 4);
  pnk_genesis_binds_set_key(path.c_str(), 0, 12, 4);
  pnk_genesis_binds_reset(path.c_str(), 2);
  // Out-of-range players and buttons leave the file exactly as it was.
  EXPECT_EQ(read(path), before);
  FaultInstall(kFaultWrite, 1, ENOSPC);
  pnk_genesis_binds_reset(path.c_str(), 0);
  FaultUninstall();
  EXPECT_EQ(read(path), before);
  // The failed write leaves the old file, but the in-memory reset stays, so key 0/0 reads its
  // default 82.
  EXPECT_EQ(pnk_genesis_binds_get_key(path.c_str(), 0, 0), 82) << "memory keeps the reset";
}

struct GbStore : StoreDir {
  std::string path;
  void SetUp() override {
    StoreDir::SetUp();
    path = at("runtime_prefs.ini");
  }
};

TEST_F(GbStore, ReadingRules) {
  // Only key:<n> and none change a button: A is the wrong case, pad:3 is ignored so select keeps
  // 42, and the commented line keeps up at 82.
  write(path,
        "keyboard.a.0=key:4\n"
        "  keyboard.b.0 = none\n"
        "keyboard.A.0=key:9\n"
        "[anything]\n"
        "keyboard.start.0=key:44\n"
        "keyboard.select.0=pad:3\n"
        "# keyboard.up.0=key:5\n");
  pnk_gb_binds_init(path.c_str());
  EXPECT_EQ(pnk_gb_binds_get(path.c_str(), 4), 4);
  EXPECT_EQ(pnk_gb_binds_get(path.c_str(), 5), 0);
  EXPECT_EQ(pnk_gb_binds_get(path.c_str(), 6), 44) << "sections do not matter";
  EXPECT_EQ(pnk_gb_binds_get(path.c_str(), 7), 42);
  EXPECT_EQ(pnk_gb_binds_get(path.c_str(), 0), 82);
  // Index 8 is past the eight buttons (up, down, left, right, a, b, start, select), so it reads 0.
  EXPECT_EQ(pnk_gb_binds_get(path.c_str(), 8), 0);
}

TEST_F(GbStore, ButtonLinesAreReplacedWhereTheyStandOrAppended) {
  write(path, "volume=3\r\n keyboard.b.0 = key:1\nzoom=2\n");
  pnk_gb_binds_init(path.c_str());
  pnk_gb_binds_set(path.c_str(), 7, 0);
  // The existing b line is rewritten in place without blanks, CRLF becomes LF, and the other
  // buttons are appended in table order.
  EXPECT_EQ(read(path),
            "volume=3\nkeyboard.b.0=key:1\nzoom=2\nkeyboard.up.0=key:82\nkeyboard.down.0=key:81\n"
            "keyboard.left.0=key:80\nkeyboard.right.0=key:79\nkeyboard.a.0=key:29\n"
            "keyboard.start.0=key:40\nkeyboard.select.0=none\n");
}

// With a null path, set and reset change memory only and never create a file in the working
// folder.
TEST_F(GbStore, NullPathChangesMemoryOnly) {
  pnk_gb_binds_init(nullptr);
  pnk_gb_binds_set(nullptr, 0, 4);
  EXPECT_EQ(pnk_gb_binds_get(nullptr, 0), 4);
  pnk_gb_binds_reset(nullptr);
  EXPECT_EQ(pnk_gb_binds_get(nullptr, 0), 82);
  EXPECT_FALSE(exists("runtime_prefs.ini"));
}

TEST_F(GbStore, UnreadableFileIsLeftAlone) {
  write(path, "volume=3\n");
  pnk_gb_binds_init(path.c_str());
  FaultInstall(kFaultRead, 1, EIO);
  pnk_gb_binds_set(path.c_str(), 0, 4);
  FaultUninstall();
  // A read fault during set leaves the file's text as it was.
  EXPECT_EQ(read(path), "volume=3\n");
}

}  // namespace
