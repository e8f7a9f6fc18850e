// PlayStation gamepad players tied to pads by GUID, the pad profiles in input.ini, and the
// NES light-gun options written by the model's toggles.
#include <limits.h>

#include "launcher/extras/launcher_extras.h"
#include "launcher/input/launcher_binds.h"
#include "launcher/input/launcher_console_binds.h"
#include "launcher/input/launcher_pads.h"
#include "launcher/stores/nes_binds.h"
#include "launcher/stores/psx_binds.h"
#include "launcher_model_fixture.h"

namespace {

using lmtest::new_model;

launcher_pad_snapshot psx_pad(int id, const char *name, const char *guid) {
  launcher_pad_snapshot p;
  memset(&p, 0, sizeof p);
  p.instance_id = id;
  snprintf(p.name, sizeof p.name, "%s", name);
  snprintf(p.guid, sizeof p.guid, "%s", guid);
  return p;
}

const char kGuidA[] = "03000000de280000ff11000001000000";
const char kGuidB[] = "0300000054040000cc09000011810000";

class PsxPadAssign : public lmtest::TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    ASSERT_TRUE(env_.chdir(dir_));
    keybinds_ = path("keybinds.ini");
    memset(&host_, 0, sizeof host_);
    host_.console_name = "PLAYSTATION";
    host_.max_players = 2;
    host_.keybinds_path = keybinds_.c_str();
  }
  void TearDown() override {
    g_launcher_keybinds_path = NULL;
    g_launcher_config_path = NULL;
    TempDir::TearDown();
  }
  launcher_model *init() {
    m_ = new_model();
    launcher_model_init(m_.get(), nullptr, &host_, nullptr);
    launcher_binds_load(m_.get(), NULL, keybinds_.c_str());
    return m_.get();
  }
  std::string ini() const { return path("input.ini"); }
  launcher_host_config host_;
  std::string keybinds_;
  lmtest::ModelPtr m_;
};

TEST_F(PsxPadAssign, InputIniPathAndFallbackNames) {
  init();
  EXPECT_EQ(std::string(launcher_psx_input_ini_path()), ini());
  g_launcher_keybinds_path = "keys.ini";
  EXPECT_STREQ(launcher_psx_input_ini_path(), "input.ini");
  char name[64];
  launcher_psx_fallback_pad_name("abcde", name, sizeof name);
  EXPECT_STREQ(name, "Controller abcde");
  launcher_psx_fallback_pad_name(kGuidA, name, sizeof name);
  EXPECT_STREQ(name, "Controller ...01000000");
  launcher_psx_fallback_pad_name("", name, sizeof name);
  EXPECT_STREQ(name, "Controller");
}

// Two gamepad players without pads get the two connected pads in order; with one pad both get
// it; a reconnected pad is found again by GUID with its new instance id.
TEST_F(PsxPadAssign, SyncAssignsByGuid) {
  launcher_model *m = init();
  m->settings.player_source[0] = m->settings.player_source[1] = 2;
  const launcher_pad_snapshot two[2] = {psx_pad(11, "Pad One", kGuidA), psx_pad(12, "Pad Two", kGuidB)};
  launcher_binds_sync_psx_pad_sources(m, two, 2);
  EXPECT_STREQ(m->settings.pad_guid[0], kGuidA);
  EXPECT_STREQ(m->settings.pad_guid[1], kGuidB);
  EXPECT_EQ(m->pad_instance_ids[1], 12);
  EXPECT_STREQ(m->pad_names[1], "Pad Two");

  // Reconnected under a new id: followed by GUID, not by slot.
  const launcher_pad_snapshot again[2] = {psx_pad(40, "Pad Two", kGuidB), psx_pad(41, "Pad One", kGuidA)};
  launcher_binds_sync_psx_pad_sources(m, again, 2);
  EXPECT_STREQ(m->settings.pad_guid[0], kGuidA);
  EXPECT_EQ(m->pad_instance_ids[0], 41);
  EXPECT_EQ(m->pad_instance_ids[1], 40);

  m = init();
  m->settings.player_source[0] = m->settings.player_source[1] = 2;
  launcher_binds_sync_psx_pad_sources(m, two, 1);
  EXPECT_STREQ(m->settings.pad_guid[0], kGuidA);
  EXPECT_STREQ(m->settings.pad_guid[1], kGuidA);

  // Keyboard players are left alone; a psx-only operation does nothing on another console.
  m = init();
  launcher_binds_sync_psx_pad_sources(m, two, 2);
  EXPECT_STREQ(m->settings.pad_guid[0], "");
}

// Storing before launch writes the profiles; after a restart without pads the players get the
// known profiles back, named from them; rename, delete and the user-chosen flag.
TEST_F(PsxPadAssign, ProfilesSurviveRestartRenameAndDelete) {
  launcher_model *m = init();
  m->settings.player_source[0] = m->settings.player_source[1] = 2;
  m->settings.deadzone_pct[0] = 25;
  const launcher_pad_snapshot two[2] = {psx_pad(11, "Pad One", kGuidA), psx_pad(12, "Pad Two", kGuidB)};
  launcher_binds_prepare_psx_launch(m, two, 2);
  EXPECT_STREQ(m->settings.pad_guid[1], kGuidB);
  EXPECT_EQ(launcher_binds_psx_known_count(), 2);
  EXPECT_EQ(pnk_psx_pad_binds_deadzone(ini().c_str(), kGuidA), 25);
  char name[64];
  pnk_psx_pad_binds_name(ini().c_str(), kGuidB, name, sizeof name);
  EXPECT_STREQ(name, "Pad Two");

  // A new run, no pads connected: the first free profiles, in file order.
  m = init();
  m->settings.player_source[0] = m->settings.player_source[1] = 2;
  launcher_binds_sync_psx_pad_sources(m, NULL, 0);
  EXPECT_STREQ(m->settings.pad_guid[0], kGuidA);
  EXPECT_STREQ(m->settings.pad_guid[1], kGuidB);
  EXPECT_STREQ(m->pad_names[0], "Pad One");
  EXPECT_EQ(m->pad_instance_ids[0], 0);

  // A user-chosen name wins over the pad's own.
  launcher_binds_rename_psx_gamepad(m, 1, "");  // ignored
  EXPECT_STREQ(m->pad_names[0], "Pad One");
  launcher_binds_rename_psx_gamepad(m, 1, "Left hand");
  EXPECT_EQ(launcher_binds_psx_name_is_custom(kGuidA), 1);
  launcher_binds_sync_psx_pad_sources(m, two, 2);
  EXPECT_STREQ(m->pad_names[0], "Left hand");
  EXPECT_EQ(m->pad_instance_ids[0], 11);

  // Deleting the profile of a pad two players use sends both to the keyboard.
  m->settings.player_source[1] = 2;
  snprintf(m->settings.pad_guid[1], sizeof m->settings.pad_guid[1], "%s", kGuidA);
  launcher_binds_delete_psx_gamepad(m, 1);
  EXPECT_EQ(m->settings.player_source[0], 1);
  EXPECT_EQ(m->settings.player_source[1], 1);
  EXPECT_STREQ(m->settings.pad_guid[0], "");
  EXPECT_EQ(launcher_binds_psx_known_count(), 1);
  char guid[40];
  ASSERT_EQ(launcher_binds_psx_known_at(0, guid, sizeof guid, name, sizeof name), 1);
  EXPECT_STREQ(guid, kGuidB);
}

TEST_F(PsxPadAssign, LabelsComeFromTheStores) {
  launcher_model *m = init();
  // Player 1's cross key and the pad mapping's default token.
  const int cross = pnk_psx_binds_get_slot(keybinds_.c_str(), 0, PNK_PSX_CROSS, 0);
  EXPECT_STREQ(m->bind_labels[0][0][PNK_PSX_CROSS], launcher_bind_code_label(cross));
  EXPECT_STREQ(m->bind_labels[2][0][PNK_PSX_CROSS], "a");
  EXPECT_STREQ(m->bind_labels[0][6][PNK_PSX_CROSS], "(unbound)");  // the store keeps 5
}

TEST_F(PsxPadAssign, ZapperTogglesWriteTheNesFile) {
  host_.console_name = "NINTENDO";
  host_.zapper_offered = 1;
  launcher_model *m = init();
  m->zapper_mouse_aim = 0;
  m->zapper_crosshair = 1;
  launcher_model_toggle_zapper_mouse(m);
  int mouse = -1, cross = -1;
  pnk_nes_binds_init(keybinds_.c_str());
  pnk_nes_zapper_get(keybinds_.c_str(), &mouse, &cross);
  EXPECT_EQ(mouse, 1);
  EXPECT_EQ(cross, 1);
  launcher_model_toggle_zapper_crosshair(m);
  pnk_nes_binds_init(keybinds_.c_str());
  pnk_nes_zapper_get(keybinds_.c_str(), &mouse, &cross);
  EXPECT_EQ(cross, 0);
}

}  // namespace
