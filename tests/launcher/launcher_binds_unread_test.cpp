// A binding store never writes over a file it could not read. When the load found the file but
// could not read it, every edit of every console's store is refused: the file keeps its bytes,
// and the model's message line, which the controller page shows, names the file and the reason.
// A later load that reads the file lifts the refusal.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_cards.h"
#include "launcher/input/launcher_binds.h"
#include "launcher_model_fixture.h"
#include "launcher_page_context.h"
#include "support/file_faults.h"

namespace {

constexpr int32_t kUnreadSpace = 44;
const char kPadGuid[] = "030000005e0400008e02000014010000";

class LauncherBindsUnread : public lmtest::BindsDir {
 protected:
  void TearDown() override {
    FaultUninstall();
    BindsDir::TearDown();
  }
  void load(const char *console) {
    m->console = launcher_console_by_id(console);
    ASSERT_NE(m->console, nullptr);
    launcher_binds_load(m.get(), cfg.c_str(), kb.c_str());
  }
  // Player 1 on the keyboard, or on a pad with a GUID for the pad-profile store.
  template <typename Case>
  void use_player_one_for(const Case &c) {
    m->settings.player_source[0] = 1;
    if (strcmp(c.file, "input.ini") == 0) {
      m->settings.player_source[0] = 2;
      snprintf(m->settings.pad_guid[0], sizeof m->settings.pad_guid[0], "%s", kPadGuid);
    }
  }
  std::string slurp(const std::string &p) {
    std::vector<uint8_t> v = read(p);
    return std::string(v.begin(), v.end());
  }
};

// Each console's stores and an edit that writes each of them.
struct StoreCase {
  const char *name;
  const char *console;
  const char *file;  // in the test folder, beside keybinds.ini
  void (*edit)(launcher_model *m);
};

const StoreCase kStores[] = {
    {"snes keys", "snes", "keybinds.ini",
     [](launcher_model *m) { launcher_binds_set_button(m, 1, 4, kUnreadSpace); }},
    {"snes reset", "snes", "keybinds.ini", [](launcher_model *m) { launcher_binds_reset_player(m, 1); }},
    {"psx keys", "psx", "keybinds.ini",
     [](launcher_model *m) { launcher_binds_set_button_slot(m, 1, 6, 1, kUnreadSpace); }},
    {"psx pad profile", "psx", "input.ini",
     [](launcher_model *m) { launcher_binds_set_pad_button(m, 1, 0, 1, 3, 0); }},
    {"n64", "n64", "keybinds.ini",
     [](launcher_model *m) { launcher_binds_set_field(m, 1, 0, 1, 1, kUnreadSpace); }},
    {"nes keys", "nes", "keybinds.ini", [](launcher_model *m) { launcher_binds_set_button(m, 1, 4, kUnreadSpace); }},
    {"nes camera", "nes", "keybinds.ini", [](launcher_model *m) { launcher_binds_set_camera(m, 0, kUnreadSpace); }},
    {"genesis keys", "genesis", "keybinds.ini",
     [](launcher_model *m) { launcher_binds_set_button(m, 2, 4, kUnreadSpace); }},
    {"genesis pad", "genesis", "keybinds.ini",
     [](launcher_model *m) { launcher_binds_set_pad_button(m, 1, 4, 1, 3, 0); }},
    {"gb", "gb", "keybinds.ini", [](launcher_model *m) { launcher_binds_set_button(m, 1, 4, kUnreadSpace); }},
};

TEST_F(LauncherBindsUnread, NoStoreWritesOverAFileItCouldNotRead) {
  for (const StoreCase &c : kStores) {
    SCOPED_TRACE(c.name);
    use_player_one_for(c);
    const std::string file = path(c.file);
    const std::string mine = "# my own bindings, kept by hand\n[player1]\nstart = Tab\n";
    (void)remove(kb.c_str());
    write_text(c.file, mine);
    // The load finds the file and cannot read it; later it could be read again, but what the
    // store holds is not what the file holds.
    FaultInstall(kFaultOpen, 1, EACCES, file.c_str());
    load(c.console);
    EXPECT_EQ(FaultTriggered(), 1);
    FaultUninstall();
    m->message[0] = 0;
    c.edit(m.get());
    EXPECT_EQ(slurp(file), mine);
    EXPECT_FALSE(exists(file + ".tmp"));
    EXPECT_EQ(std::string(m->message), "Could not save " + file +
                                           ": the file could not be read (Permission denied), so it "
                                           "is not written over");
    // A load that reads the file lifts the refusal.
    load(c.console);
    m->message[0] = 0;
    c.edit(m.get());
    EXPECT_STREQ(m->message, "");
    EXPECT_NE(slurp(file), mine);
  }
}

// The file missing is no reason to refuse: the edit creates it.
TEST_F(LauncherBindsUnread, AMissingFileIsCreatedByTheFirstEdit) {
  for (const StoreCase &c : kStores) {
    SCOPED_TRACE(c.name);
    use_player_one_for(c);
    const std::string file = path(c.file);
    (void)remove(kb.c_str());
    (void)remove(path("input.ini").c_str());
    load(c.console);
    (void)remove(file.c_str());  // some stores create their file at load
    m->message[0] = 0;
    c.edit(m.get());
    EXPECT_STREQ(m->message, "");
    EXPECT_TRUE(exists(file));
  }
}

// What the controller page drew as text in the last frame.
std::string g_drawn;
void logged_controller_page(launcher_model *m, const launcher_theme *th) {
  ImGui::LogToBuffer();
  launcher_controller_page(m, th);
  g_drawn = ImGui::GetCurrentContext()->LogBuffer.c_str();
  ImGui::LogFinish();
}

// A keybinds.ini the user cannot read (mode 000): a rebind on the controller page leaves its
// mode and bytes as they were and the page says why.
TEST_F(LauncherBindsUnread, RebindOnThePageLeavesAnUnreadableKeybindsFileAlone) {
  launcher_theme theme;
  ImGuiContext *ctx = lmtest::page_context(&theme);
  const std::string mine = "# my own bindings\n[player1]\nstart = Tab\n";
  write_text("keybinds.ini", mine);
  ASSERT_EQ(chmod(kb.c_str(), 0), 0);
  m->settings.player_source[0] = 1;
  // Mode 000 stops everyone but the superuser; for one, the refusal the others get is made.
  if (geteuid() == 0) FaultInstall(kFaultOpen, 1, EACCES, kb.c_str());
  load("snes");
  FaultUninstall();

  lmtest::page_frame(logged_controller_page, m.get(), &theme, 420);
  ImGuiWindow *w = lmtest::window_named(ctx, "/cfg_binds_");
  ASSERT_NE(w, nullptr);
  const std::string before = m->bind_labels[0][0][4];
  char label[64];
  snprintf(label, sizeof label, "%s##key", m->bind_labels[0][0][4]);  // A
  ImGui::ActivateItemByID(ImHashStr(label, 0, ImHashData((const int[]){4}, sizeof(int),
                                                         ImHashStr("binds", 0, w->ID))));
  lmtest::page_frame(logged_controller_page, m.get(), &theme, 420);
  lmtest::page_frame(logged_controller_page, m.get(), &theme, 420);
  ASSERT_EQ(m->capturing, 1);
  launcher_capture_event e = {};
  e.kind = LAUNCHER_EV_KEY_DOWN;
  e.scancode = 16;  // M
  e.keycode = 'm';
  ASSERT_EQ(launcher_capture_handle(m.get(), &e), 1);
  lmtest::page_frame(logged_controller_page, m.get(), &theme, 420);

  const std::string said = "Could not save " + kb +
                           ": the file could not be read (Permission denied), so it is not "
                           "written over";
  EXPECT_EQ(std::string(m->message), said);
  EXPECT_NE(g_drawn.find(said), std::string::npos) << g_drawn;
  EXPECT_EQ(m->bind_labels[0][0][4], before);
  struct stat st;
  ASSERT_EQ(stat(kb.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0u);
  ASSERT_EQ(chmod(kb.c_str(), 0644), 0);
  EXPECT_EQ(slurp(kb), mine);
  EXPECT_FALSE(exists(kb + ".tmp"));
  g_th = nullptr;
  ImGui::DestroyContext(ctx);
}

// The psx page's Save Profile: refused for a keybinds.ini the load could not read, so no
// "Saved" notice, and the reason on the page.
TEST_F(LauncherBindsUnread, PsxSaveProfileOfAnUnreadableFileSaysWhyAndNotSaved) {
  launcher_theme theme;
  ImGuiContext *ctx = lmtest::page_context(&theme);
  const std::string mine = "# my own bindings\n[player1]\ncross = Tab\n";
  write_text("keybinds.ini", mine);
  m->settings.player_source[0] = 1;
  FaultInstall(kFaultOpen, 1, EACCES, kb.c_str());
  load("psx");
  FaultUninstall();
  lmtest::page_frame(logged_controller_page, m.get(), &theme, 1100);
  ImGuiWindow *w = lmtest::window_named(ctx, "/cfg_binds_");
  ASSERT_NE(w, nullptr);
  ImGui::ActivateItemByID(ImHashStr("Save Profile", 0, w->ID));
  lmtest::page_frame(logged_controller_page, m.get(), &theme, 1100);
  lmtest::page_frame(logged_controller_page, m.get(), &theme, 1100);
  EXPECT_EQ(g_drawn.find("Saved"), std::string::npos) << g_drawn;
  EXPECT_NE(g_drawn.find("Could not save " + kb + ": the file could not be read (Permission denied)"),
            std::string::npos)
      << g_drawn;
  EXPECT_EQ(slurp(kb), mine);
  g_th = nullptr;
  ImGui::DestroyContext(ctx);
}

}  // namespace
