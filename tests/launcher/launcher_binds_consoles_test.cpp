// The binding dispatch on the consoles that keep stores of their own (psx, n64, nes, genesis,
// gb): each edit reaches the console's store and file, the labels follow, and players, inputs
// and slots a console does not have change nothing.
#include <gtest/gtest.h>

#include <string>

#include "launcher/input/launcher_binds.h"
#include "launcher_model_fixture.h"

namespace {

constexpr int32_t kSpace = 44, kW = 26;

class LauncherBindsConsoles : public lmtest::BindsDir {
 protected:
  void load(const char *console) {
    m->console = launcher_console_by_id(console);
    ASSERT_NE(m->console, nullptr);
    launcher_binds_load(m.get(), cfg.c_str(), kb.c_str());
  }
  const char *key(int player, int input) { return m->bind_labels[0][player][input]; }
  const char *alt(int player, int input) { return m->bind_labels[1][player][input]; }
  const char *pad(int player, int input) { return m->bind_labels[2][player][input]; }
};

// A key bound on each console lands in its store's file and survives a fresh load; a player
// the console does not have is left alone.
TEST_F(LauncherBindsConsoles, KeyEditsReachEachStoreAndSurviveALoad) {
  struct Case {
    const char *console;
    int input;          // page input bound
    int absent_player;  // a player the console ignores (1-based), 0 for none
  } cases[] = {
      {"nes", 7, 3}, {"genesis", 11, 3}, {"gb", 7, 2}, {"n64", 17, 0}, {"psx", 23, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.console);
    (void)remove(kb.c_str());
    load(c.console);
    launcher_binds_set_button(m.get(), 1, c.input, kSpace);
    EXPECT_STREQ(key(0, c.input), "Space");
    EXPECT_TRUE(exists(kb));
    if (c.absent_player) {
      std::string before = key(c.absent_player - 1, 0);
      launcher_binds_set_button(m.get(), c.absent_player, 0, kW);
      EXPECT_EQ(key(c.absent_player - 1, 0), before);
    }
    // An input past the console's last one is ignored.
    launcher_binds_set_button(m.get(), 1, LAUNCHER_MAX_INPUTS, kW);
    memset(m->bind_labels, 0, sizeof m->bind_labels);
    load(c.console);
    EXPECT_STREQ(key(0, c.input), "Space");
  }
}

TEST_F(LauncherBindsConsoles, PsxSlotsMouseButtonsAndPlayersPastTheStore) {
  load("psx");
  launcher_binds_set_button_slot(m.get(), 2, 6, 1, kW);
  EXPECT_STREQ(alt(1, 6), "W");
  launcher_binds_set_button_slot(m.get(), 2, 6, 0, 515);
  EXPECT_STREQ(key(1, 6), "Mouse3");
  EXPECT_STREQ(alt(1, 6), "W");
  // The store keeps five players: player 6 reads as unbound whatever is bound.
  launcher_binds_set_button_slot(m.get(), 6, 0, 0, kW);
  EXPECT_STREQ(key(5, 0), "(unbound)");
  // Input 24 and player 9 do nothing.
  std::string before = key(0, 0);
  launcher_binds_set_button_slot(m.get(), 1, 24, 0, kW);
  launcher_binds_set_button_slot(m.get(), 9, 0, 0, kW);
  EXPECT_EQ(key(0, 0), before);
  // Slot edits are psx only.
  m->console = launcher_console_by_id("nes");
  launcher_binds_set_button_slot(m.get(), 1, 0, 1, kSpace);
  EXPECT_EQ(key(0, 0), before);
}

TEST_F(LauncherBindsConsoles, N64FieldsFollowThePlayersDevice) {
  load("n64");
  m->settings.player_source[0] = 2;  // gamepad
  EXPECT_EQ(launcher_binds_wants_pad_capture(m.get(), 1), 1);
  EXPECT_EQ(launcher_binds_wants_pad_capture(m.get(), 2), m->settings.player_source[1] == 2);
  launcher_binds_set_field(m.get(), 1, 0, 1, 2 /* pad button */, 0);
  EXPECT_STREQ(alt(0, 0), "A");
  launcher_binds_set_field(m.get(), 1, 1, 0, 4 /* axis - */, 1);
  EXPECT_STREQ(key(0, 1), "L-Stick Up");
  // The keyboard device of player 2 is another table.
  m->settings.player_source[1] = 1;
  launcher_binds_set_field(m.get(), 2, 1, 0, 1 /* key */, kSpace);
  EXPECT_STREQ(key(1, 1), "Space");
  EXPECT_STREQ(key(0, 1), "L-Stick Up");
  // Slot 2 and input 18 are out of range.
  std::string before = key(0, 0);
  launcher_binds_set_field(m.get(), 1, 0, 2, 1, kW);
  launcher_binds_set_field(m.get(), 1, 18, 0, 1, kW);
  EXPECT_EQ(key(0, 0), before);
}

TEST_F(LauncherBindsConsoles, NesCameraKeysAndLightGunOptions) {
  write_text("keybinds.ini", "[zapper]\nmouse = true\ncrosshair = false\n");
  load("nes");
  EXPECT_EQ(m->zapper_mouse_aim, 1);
  EXPECT_EQ(m->zapper_crosshair, 0);
  launcher_binds_set_camera(m.get(), 11, kSpace);
  EXPECT_STREQ(m->camera_labels[11], "Space");
  launcher_binds_set_camera(m.get(), 12, kW);  // no action 12
  launcher_binds_set_zapper(0, 1);
  memset(m->camera_labels, 0, sizeof m->camera_labels);
  load("nes");
  EXPECT_STREQ(m->camera_labels[11], "Space");
  EXPECT_EQ(m->zapper_mouse_aim, 0);
  EXPECT_EQ(m->zapper_crosshair, 1);
  launcher_binds_reset_camera(m.get());
  EXPECT_STRNE(m->camera_labels[11], "Space");
  // Camera keys are nes only.
  m->console = launcher_console_by_id("psx");
  launcher_binds_set_camera(m.get(), 0, kSpace);
  EXPECT_STRNE(m->camera_labels[0], "Space");
}

TEST_F(LauncherBindsConsoles, PsxPadProfilesAndNames) {
  m->settings.player_source[0] = 2;
  snprintf(m->settings.pad_guid[0], sizeof m->settings.pad_guid[0], "%s",
           "030000005e0400008e02000014010000");
  m->pad_names[0][0] = 0;
  m->settings.player_source[1] = 2;
  snprintf(m->settings.pad_guid[1], sizeof m->settings.pad_guid[1], "%s", "abc");
  snprintf(m->pad_names[1], sizeof m->pad_names[1], "%s", "Gamepad");
  m->settings.player_source[2] = 1;
  m->settings.pad_guid[2][0] = 0;
  snprintf(m->pad_names[2], sizeof m->pad_names[2], "%s", "Kept");
  load("psx");
  EXPECT_STREQ(m->pad_names[0], "Controller ...14010000");
  EXPECT_STREQ(m->pad_names[1], "Controller abc");
  EXPECT_STREQ(m->pad_names[2], "Kept");
  // A pad binding goes to the profile of the player's GUID in input.ini beside keybinds.ini.
  EXPECT_EQ(std::string(launcher_psx_input_ini_path()), path("input.ini"));
  launcher_binds_set_pad_button(m.get(), 1, 6, 1, 3 /* Y */, 0);
  EXPECT_STREQ(pad(0, 6), "y");
  EXPECT_TRUE(exists(path("input.ini")));
  // A player without a GUID gets nothing.
  std::string before = pad(2, 6);
  launcher_binds_set_pad_button(m.get(), 3, 6, 1, 3, 0);
  EXPECT_EQ(pad(2, 6), before);
}

TEST_F(LauncherBindsConsoles, InputIniPathAndFallbackNames) {
  struct {
    const char *keybinds, *ini;
  } paths[] = {{nullptr, "input.ini"}, {"", "input.ini"}, {"keybinds.ini", "input.ini"},
               {"/a/b/kb.ini", "/a/b/input.ini"}, {"/kb.ini", "/input.ini"}};
  for (auto &p : paths) {
    g_launcher_keybinds_path = p.keybinds;
    EXPECT_STREQ(launcher_psx_input_ini_path(), p.ini) << (p.keybinds ? p.keybinds : "(null)");
  }
  // A folder of 1,023 characters or more leaves no room for the name.
  std::string deep(1100, 'd');
  deep += "/kb.ini";
  g_launcher_keybinds_path = deep.c_str();
  EXPECT_EQ(std::string(launcher_psx_input_ini_path()), deep.substr(0, 1023));
  char name[64];
  struct {
    const char *guid, *name;
  } names[] = {{"", "Controller"}, {nullptr, "Controller"}, {"1234567", "Controller 1234567"},
               {"0123456789", "Controller ...23456789"}};
  for (auto &n : names) {
    launcher_psx_fallback_pad_name(n.guid, name, sizeof name);
    EXPECT_STREQ(name, n.name);
  }
}

}  // namespace
