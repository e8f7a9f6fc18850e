// The n64 store: input.cfg.
#include <gtest/gtest.h>

#include <string>

#include "launcher/stores/n64_binds.h"
#include "store_fixture.h"

namespace {

struct N64Store : StoreDir {
  std::string path;
  void SetUp() override {
    StoreDir::SetUp();
    path = at("input.cfg");
  }
  // The 99 sentinels show whether get wrote its out-parameters.
  std::pair<uint32_t, int32_t> get(unsigned device, unsigned input, unsigned slot) {
    uint32_t kind = 99;
    int32_t value = 99;
    pnk_n64_binds_get(path.c_str(), device, input, slot, &kind, &value);
    return {kind, value};
  }
};

TEST_F(N64Store, MissingFileIsCreatedByTheFirstSet) {
  pnk_n64_binds_init(path.c_str());
  // Init reads defaults into memory without creating input.cfg; the file first appears when set
  // saves.
  EXPECT_FALSE(exists(path)) << "reading does not create the file";
  EXPECT_EQ(get(0, 2, 1), std::make_pair(1u, 44));
  EXPECT_EQ(get(1, 10, 0), std::make_pair(4u, 3));
  pnk_n64_binds_set(path.c_str(), 0, 0, 0, 1, 27);
  std::string text = read(path);
  EXPECT_EQ(text.rfind("# Veltmoor input bindings - managed by the launcher's\n"
                       "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
                       "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
                       "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n"
                       "kb.A.0=key:27\n",
                       0),
            0u);
  // Counting "\n" before each prefix gives 20 keyboard lines and 19 pad lines, all after the
  // header comment.
  EXPECT_EQ(count(text, "\nkb."), 20);
  EXPECT_EQ(count(text, "\npad."), 19);
  EXPECT_NE(text.find("pad.Z.1=axis+:5\n"), std::string::npos);
  EXPECT_NE(text.find("pad.STICK_LEFT.0=axis-:0\n"), std::string::npos);
}

TEST_F(N64Store, ReadingRules) {
  write(path,
        "# comment\n"
        "kb.a.0=key:4\n"            // lower-case input: ignored
        "kb.B.0 =key:4\n"           // blank before '=': ignored
        "kb.START.1=key:5\n"        // a secondary before its primary is lost
        "kb.START.0=key:6\r\n"
        "pad.A.0=joyaxis-:2\n"
        "pad.B.0=axis:3\n"          // no sign: ignored
        "pad.X.0=button:1\n"        // no such input
        "pad.L.2=button:1\n"        // no such slot
        "joy.L.0=button:1\n"        // no such device
        "kb.R.1=none\n"
        "pad.R.0=joybtn:\n"         // no number
        "kb.L.0=joyaxis+:7\n");
  pnk_n64_binds_init(path.c_str());
  // The lower-case and blank-before-"=" lines are ignored, so A and B keep their defaults 27 and
  // 29.
  EXPECT_EQ(get(0, 0, 0), std::make_pair(1u, 27));
  EXPECT_EQ(get(0, 1, 0), std::make_pair(1u, 29));
  EXPECT_EQ(get(0, 3, 0), std::make_pair(1u, 6));
  // A START.1 line seen before START.0 is lost, so slot 1 stays unbound as kind 0, value -1.
  EXPECT_EQ(get(0, 3, 1), std::make_pair(0u, -1));
  EXPECT_EQ(get(1, 0, 0), std::make_pair(7u, 2));
  EXPECT_EQ(get(1, 1, 0), std::make_pair(2u, 1));
  // "joybtn:" has no number, so R keeps its default.
  EXPECT_EQ(get(1, 9, 0), std::make_pair(2u, 10));
  EXPECT_EQ(get(0, 8, 0), std::make_pair(6u, 7));
  EXPECT_EQ(get(2, 0, 0), std::make_pair(0u, -1));
  EXPECT_EQ(get(0, 18, 0), std::make_pair(0u, -1));
  EXPECT_EQ(get(0, 0, 2), std::make_pair(0u, -1));
}

TEST_F(N64Store, NonePrimaryReadsBackAsTheDefaultAndResetRestoresADevice) {
  pnk_n64_binds_init(path.c_str());
  pnk_n64_binds_set(path.c_str(), 0, 0, 0, 0, -1);
  pnk_n64_binds_set(path.c_str(), 0, 2, 1, 0, -1);
  pnk_n64_binds_set(path.c_str(), 1, 4, 0, 5, 3);
  pnk_n64_binds_init(path.c_str());
  // A primary written as none reads back as its default, while a secondary set to none stays
  // unbound.
  EXPECT_EQ(get(0, 0, 0), std::make_pair(1u, 27));
  EXPECT_EQ(get(0, 2, 1), std::make_pair(0u, -1));
  EXPECT_EQ(get(1, 4, 0), std::make_pair(5u, 3));
  const std::string before = read(path);
  pnk_n64_binds_reset_device(path.c_str(), 2);
  pnk_n64_binds_set(path.c_str(), 0, 18, 0, 1, 4);
  // An out-of-range device and an out-of-range input both leave the file untouched.
  EXPECT_EQ(read(path), before);
  pnk_n64_binds_reset_device(path.c_str(), 1);
  // Resetting device 1 restores the pad defaults only.
  EXPECT_EQ(get(1, 4, 0), std::make_pair(2u, 11));
  EXPECT_EQ(get(0, 2, 1), std::make_pair(0u, -1)) << "the keyboard is untouched";
}

TEST_F(N64Store, FailedWriteKeepsTheFile) {
  pnk_n64_binds_init(path.c_str());
  pnk_n64_binds_set(path.c_str(), 0, 0, 0, 1, 4);
  const std::string before = read(path);
  for (const WriterFault &f : kWriterFaults) {
    FaultInstall(f.op, f.nth, f.err, f.filter);
    pnk_n64_binds_set(path.c_str(), 0, 1, 0, 1, 5);
    FaultUninstall();
    EXPECT_EQ(read(path), before) << f.name;
    // Every fault leaves the file as before, but memory keeps the new binding.
    EXPECT_EQ(get(0, 1, 0), std::make_pair(1u, 5)) << f.name;
  }
}

TEST(N64Labels, Table) {
  struct Case {
    uint32_t kind;
    int32_t value;
    const char *text;
  } cases[] = {
      {1, 27, "X"},         {1, 0, "Key 0"},         {2, 0, "A"},
      {2, 14, "D-Pad Right"}, {2, 15, "Button"},     {2, -1, "Button"},
      {3, 1, "L-Stick Down"}, {3, 6, "Axis+"},       {4, 1, "L-Stick Up"},
      {4, 5, "RT"},         {4, -2, "Axis-"},        {5, 3, "Btn 3"},
      {6, 2, "Axis 2+"},    {7, 2, "Axis 2-"},       {0, -1, "-"},
      {9, 1, "-"},
  };
  for (const Case &c : cases) {
    char out[32];
    // The result is the label's length; kinds 0 and 9 give "-", and button values without a name
    // fall back to "Button".
    int n = pnk_n64_binds_label(c.kind, c.value, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.kind << " " << c.value;
    EXPECT_EQ(n, (int)strlen(c.text));
  }
  // A null output buffer writes nothing and returns 0.
  EXPECT_EQ(pnk_n64_binds_label(1, 4, nullptr, 8), 0);
}

}  // namespace
