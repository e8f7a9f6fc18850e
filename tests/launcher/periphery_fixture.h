// A Dear ImGui context without backends for drawing one launcher page per frame, with items
// pressed by id (ImGui::ActivateItemByID), keyboard text typed into the focused field, and the
// desktop file dialog replaced by one that answers at once with a chosen path.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_periphery.h"
#include "launcher/platform/launcher_platform.h"
#include "tests/launcher/launcher_model_fixture.h"
#include "tests/launcher/launcher_page_context.h"

namespace ptest {

// The answer of the next file dialogs (NULL: cancelled) and the titles they were opened with.
inline const char *g_answer = nullptr;
inline std::vector<std::string> g_dialog_titles;
inline void answer_show(int, const char *title, const char *const *, int, const char *,
                        launcher_dialog_done_fn done, void *user) {
  g_dialog_titles.push_back(title ? title : "");
  done(user, g_answer, 0);
}
inline void answer_pump() {}
inline void answer_warn(const char *, const char *) {}
inline const launcher_dialog_ops kAnswerOps = {answer_show, answer_pump, answer_warn};

struct Page : lmtest::TempDir {
  ImGuiContext *ctx = nullptr;
  launcher_theme theme;
  lmtest::ModelPtr model = lmtest::new_model();
  void (*draw)(launcher_model *, const launcher_theme *) = nullptr;
  float width = 900;

  void SetUp() override {
    TempDir::SetUp();
    ctx = lmtest::page_context(&theme);
    g_answer = nullptr;
    g_dialog_titles.clear();
    g_launcher_dialog_ops = &kAnswerOps;
    launcher_picker_reset();
    memset(g_launcher_textures, 0, sizeof g_launcher_textures);
    g_launcher_tpak_popup_request = -1;
    g_launcher_tpak_popup_port = -1;
    launcher_model_init(model.get(), nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    launcher_mod_editors_reset();
    g_launcher_dialog_ops = &kLauncherSdlDialogs;
    g_th = nullptr;
    ImGui::DestroyContext(ctx);
    TempDir::TearDown();
  }
  void frame() { lmtest::page_frame(draw, model.get(), &theme, width); }
  ImGuiWindow *window_named(const char *part) { return lmtest::window_named(ctx, part); }
  // The id of `label` in the window whose name holds `part`, inside the id scopes `scopes`.
  ImGuiID id_in(const char *part, const char *label, std::initializer_list<const char *> scopes = {}) {
    ImGuiWindow *w = window_named(part);
    EXPECT_NE(w, nullptr) << part;
    if (!w) return 0;
    ImGuiID seed = w->ID;
    for (const char *s : scopes) seed = ImHashStr(s, 0, seed);
    return ImHashStr(label, 0, seed);
  }
  static ImGuiID int_scope(ImGuiID seed, int n) { return ImHashData(&n, sizeof n, seed); }
  void press_id(ImGuiID id) {
    ImGui::ActivateItemByID(id);
    frame();
    frame();
  }
  void press(const char *part, const char *label, std::initializer_list<const char *> scopes = {}) {
    press_id(id_in(part, label, scopes));
  }
  void type(const char *text) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frame();
  }
  void key(ImGuiKey k) {
    ImGui::GetIO().AddKeyEvent(k, true);
    frame();
    ImGui::GetIO().AddKeyEvent(k, false);
    frame();
  }
  bool popup_open(const char *name) {
    for (const ImGuiPopupData &p : ctx->OpenPopupStack)
      if (p.Window && strstr(p.Window->Name, name)) return true;
    return false;
  }
};

}  // namespace ptest
