// The launcher driven by the keyboard alone, drawn by a Dear ImGui context without backends with
// keyboard navigation on, as the launcher runs it: from the first frame Tab reaches every
// control of the dashboard in reading order, Space toggles the skip checkbox, Escape closes its
// confirmation, and key presses alone choose a ROM in the built-in browser and start it.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/launcher_handoff.h"
#include "host/launcher_host_config.h"
#include "host/save_file.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_services.h"
#include "launcher/platform/launcher_platform.h"
#include "tests/launcher/launcher_model_fixture.h"
#include "tests/launcher/launcher_page_context.h"

namespace {

const ImVec2 kDisplay(1100, 880);

struct Keyboard : lmtest::TempDir {
  ImGuiContext *ctx = nullptr;
  launcher_theme theme;
  lmtest::Digests digests;
  launcher_host_config host;
  lmtest::ModelPtr model = lmtest::new_model();
  std::string rom, saves;
  char msg[1024];

  void SetUp() override {
    TempDir::SetUp();
    ASSERT_TRUE(env_.chdir(dir_));  // the save folder's setting (config.ini) is written here
    ctx = lmtest::page_context(&theme);
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    HovraLauncherHostConfig(&host, NULL);
    rom = verified_rom(&host, &digests);
    host.box_art_path = NULL;
    memset(g_launcher_textures, 0, sizeof g_launcher_textures);
    launcher_picker_reset();
    // A save in a folder of its own, so that Clear and the folder's Default are enabled.
    saves = path("saves");
    ASSERT_EQ(mkdir(saves.c_str(), 0755), 0);
    ASSERT_EQ(HovraSaveLocationSelect(saves.c_str(), msg, sizeof msg), 1) << msg;
    FILE *f = fopen(HovraSaveFile(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(std::string(2048, 'x').c_str(), f);
    fclose(f);
    host.save_path = HovraSaveFile();
    env_.set("HOME", dir_);  // the browser starts here, where game.sfc is
  }
  void TearDown() override {
    HovraSaveLocationSelect("", msg, sizeof msg);
    launcher_picker_reset();
    g_th = nullptr;
    ImGui::DestroyContext(ctx);
    TempDir::TearDown();
  }
  void frame() {
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = kDisplay;
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    launcher_draw_frame(model.get(), &theme, (int)kDisplay.x);
    ImGui::Render();
  }
  void key(ImGuiKey k, bool shift = false) {
    ImGuiIO &io = ImGui::GetIO();
    if (shift) io.AddKeyEvent(ImGuiMod_Shift, true);
    io.AddKeyEvent(k, true);
    frame();
    io.AddKeyEvent(k, false);
    if (shift) io.AddKeyEvent(ImGuiMod_Shift, false);
    frame();
  }
  ImGuiWindow *win(const char *part) {
    ImGuiWindow *w = lmtest::window_named(ctx, part);
    EXPECT_NE(w, nullptr) << part;
    return w;
  }
  ImGuiID id_in(const char *part, const char *label) {
    ImGuiWindow *w = win(part);
    return w ? w->GetID(label) : 0;
  }
  // An item of player i's card (drawn under PushID(i)).
  ImGuiID player_item(int i, const char *label) {
    char part[16];
    snprintf(part, sizeof part, "/player%d_", i);
    ImGuiWindow *w = win(part);
    return w ? ImHashStr(label, 0, w->GetID(i)) : 0;
  }
  // Tab (or Shift+Tab) until the item has the keyboard focus, at most `presses` times.
  bool tab_to(ImGuiID id, bool back = false, int presses = 40) {
    for (int i = 0; i < presses; i++) {
      if (ctx->NavId == id && ctx->NavCursorVisible) return true;
      key(ImGuiKey_Tab, back);
    }
    return ctx->NavId == id && ctx->NavCursorVisible;
  }
};

TEST_F(Keyboard, TabReachesEveryDashboardControlInReadingOrderFromTheFirstFrame) {
  launcher_settings block = {};
  launcher_model_init(model.get(), &block, &host, rom.c_str());
  model->save_ops = &kHovraLauncherSaveOps;  // as the host's launcher run hands them in
  frame();
  const struct {
    const char *name;
    ImGuiID id;
  } controls[] = {
      {"Settings", id_in("##launcher", "Settings")},
      {"Browse For ROM", id_in("/game_", "Browse For ROM")},
      {"Import", id_in("/game_", "Import")},
      {"Clear", id_in("/game_", "Clear")},
      {"Browse (save folder)", id_in("/game_", "Browse##savefolder")},
      {"Default (save folder)", id_in("/game_", "Default##savefolder")},
      {"player 1's input source", player_item(0, "##src")},
      {"Configure", player_item(0, "Configure")},
      {"Skip launcher on boot", id_in("##launcher", "Skip launcher on boot")},
      {"PLAY", id_in("##launcher", "##play")},
  };
  // One round of Tab from the first frame: the focus visits each control once, in this order.
  std::vector<ImGuiID> visited;
  for (int i = 0; i < 30; i++) {
    key(ImGuiKey_Tab);
    if (!visited.empty() && ctx->NavId == visited[0]) break;
    visited.push_back(ctx->NavId);
  }
  // The round starts at PLAY, the window's default focus; read from the top bar it is the
  // page's reading order.
  for (size_t i = 0; i < visited.size() && visited[0] != controls[0].id; i++)
    std::rotate(visited.begin(), visited.begin() + 1, visited.end());
  size_t at = 0;
  for (const auto &c : controls) {
    SCOPED_TRACE(c.name);
    size_t found = at;
    while (found < visited.size() && visited[found] != c.id) found++;
    EXPECT_LT(found, visited.size()) << "not reached, or out of reading order";
    if (found < visited.size()) at = found + 1;
  }
  // Space toggles the checkbox; turning skipping on asks first, and Escape closes the question
  // as Cancel does.
  ASSERT_TRUE(tab_to(controls[8].id));
  key(ImGuiKey_Space);
  frame();
  EXPECT_EQ(model->skip_confirm_open, 1);
  EXPECT_EQ(ctx->OpenPopupStack.Size, 1);
  key(ImGuiKey_Escape);
  frame();
  EXPECT_EQ(model->skip_confirm_open, 0);
  EXPECT_EQ(ctx->OpenPopupStack.Size, 0);
  EXPECT_EQ(model->settings.skip_launcher, 0);
}

TEST_F(Keyboard, KeysAloneChooseARomInTheBuiltInBrowserAndPlay) {
  g_launcher_dialog_ops = &kLauncherSdlDialogs;  // no display here: the built-in browser opens
  if (launcher_native_file_picker_available()) GTEST_SKIP() << "a desktop dialog would open";
  launcher_settings block = {};
  launcher_model_init(model.get(), &block, &host, nullptr);
  frame();
  ASSERT_TRUE(tab_to(id_in("/game_", "Browse For ROM")));
  key(ImGuiKey_Enter);
  frame();
  ASSERT_EQ(g_launcher_picker.picker_open, 1);
  EXPECT_EQ(std::string(g_launcher_picker.picker_directory), dir_);
  // The file field has the focus; the list's last row is game.sfc, one Shift+Tab away.
  frame();
  const std::string row = "game.sfc##" + rom;
  ASSERT_TRUE(tab_to(id_in("##builtin_picker_entries", row.c_str()), true, 6));
  key(ImGuiKey_Enter);
  frame();
  EXPECT_EQ(g_launcher_picker.picker_open, 0);
  EXPECT_STREQ(launcher_model_rom_path(model.get()), rom.c_str());
  ASSERT_EQ(launcher_model_rom_verified(model.get()), 1);
  ASSERT_TRUE(tab_to(id_in("##launcher", "##play")));
  key(ImGuiKey_Enter);
  EXPECT_EQ(model->launcher_result, 1);
}

}  // namespace
