// keybinds.ini as the launcher's store writes it must bind the same keys when the game host
// reads it at start, although the two readers differ on hand-edited files.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "host/keybinds.h"
#include "launcher/binds/snes_keybinds.h"

namespace {

struct Binding {
  unsigned button;
  int scancode;
};

struct RoundTrip : ::testing::Test {
  std::string dir, path;
  void SetUp() override {
    char tmpl[] = "/tmp/hovra-keybinds-rt-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    path = dir + "/keybinds.ini";
    panekit_keybinds_reset_player(1);
    panekit_keybinds_reset_player(2);
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }
  void quiet_init() {
    ::testing::internal::CaptureStdout();
    panekit_keybinds_init((dir + "/x").c_str());
    ::testing::internal::GetCapturedStdout();
  }
};

// The host's table for the store's player 1: every SNES button (store buttons 0-11 are the
// host's buttons in the same order) on its scancode.
void expected_table(int32_t *table) {
  memset(table, 0, sizeof(int32_t) * kHovraKeyBindTableSize);
  for (int b = 0; b < kHovraKeyBindButtonCount; b++) {
    int sc = panekit_keybinds_get_button(1, (unsigned)b);
    if (sc > 0 && sc < kHovraKeyBindTableSize) table[sc] |= kHovraKeyBindButtons[b].bit;
  }
}

TEST_F(RoundTrip, StoreWrittenFileReadsTheSameInTheHost) {
  struct Case {
    const char *what;
    std::vector<Binding> player1, player2;
  } cases[] = {
      {"store defaults", {}, {}},
      {"every button moved, names with blanks and punctuation",
       {{PANEKIT_KEYBIND_A, 224 /* Left Ctrl */},  {PANEKIT_KEYBIND_B, 226 /* Left Alt */},
        {PANEKIT_KEYBIND_X, 46 /* = */},           {PANEKIT_KEYBIND_Y, 49 /* \ */},
        {PANEKIT_KEYBIND_L, 51 /* ; */},           {PANEKIT_KEYBIND_R, 88 /* Keypad Enter */},
        {PANEKIT_KEYBIND_START, 44 /* Space */},   {PANEKIT_KEYBIND_SELECT, 42 /* Backspace */},
        {PANEKIT_KEYBIND_UP, 26 /* W */},          {PANEKIT_KEYBIND_DOWN, 22 /* S */},
        {PANEKIT_KEYBIND_LEFT, 4 /* A */},         {PANEKIT_KEYBIND_RIGHT, 7 /* D */},
        {PANEKIT_KEYBIND_L2, 58 /* F1 */}},
       {{PANEKIT_KEYBIND_A, 89 /* Keypad 1 */}}},
      {"unbound buttons and two buttons on one key",
       {{PANEKIT_KEYBIND_START, 0}, {PANEKIT_KEYBIND_SELECT, 0}, {PANEKIT_KEYBIND_B, 27},
        {PANEKIT_KEYBIND_L3, 30}},
       {{PANEKIT_KEYBIND_START, 40}, {PANEKIT_KEYBIND_UP, 82}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    panekit_keybinds_reset_player(1);
    panekit_keybinds_reset_player(2);
    unlink(path.c_str());
    quiet_init();
    for (const Binding &b : c.player1) panekit_keybinds_set_button(1, b.button, b.scancode);
    for (const Binding &b : c.player2) panekit_keybinds_set_button(2, b.button, b.scancode);
    ::testing::internal::CaptureStdout();
    ASSERT_GT(panekit_keybinds_save(), 0);
    ::testing::internal::GetCapturedStdout();

    static int32_t host[kHovraKeyBindTableSize], want[kHovraKeyBindTableSize];
    HovraKeyBindsDefaults(host, kHovraKeyBindTableSize);
    HovraKeyBindsLoad(path.c_str(), host, kHovraKeyBindTableSize);
    expected_table(want);
    for (int sc = 0; sc < kHovraKeyBindTableSize; sc++)
      EXPECT_EQ(host[sc], want[sc]) << "scancode " << sc;

    // And the store reads its own file back to the same records.
    panekit_keybinds_player saved[2];
    memcpy(saved, panekit_keybinds_get(), sizeof saved);
    panekit_keybinds_reset_player(1);
    panekit_keybinds_reset_player(2);
    quiet_init();
    EXPECT_EQ(memcmp(saved, panekit_keybinds_get(), sizeof saved), 0);
  }
}

TEST_F(RoundTrip, HostDefaultsFileReadsAsTheHostsDefaultsInTheStore) {
  ASSERT_EQ(HovraKeyBindsWriteDefaults(path.c_str()), 1);
  quiet_init();
  for (int b = 0; b < kHovraKeyBindButtonCount; b++) {
    SCOPED_TRACE(kHovraKeyBindButtons[b].name);
    EXPECT_STREQ(panekit_keybinds_button_name((unsigned)b), kHovraKeyBindButtons[b].name);
    EXPECT_EQ(panekit_keybinds_get_button(1, (unsigned)b), kHovraKeyBindButtons[b].default_scancode);
    EXPECT_EQ(panekit_keybinds_get_button(2, (unsigned)b), 0);
  }
  // Keys the host's file does not name keep the store's values (l2 starts unbound).
  EXPECT_EQ(panekit_keybinds_get_button(1, PANEKIT_KEYBIND_L2), 0);
}

}  // namespace
