// Launcher pages drawn without a window: a Dear ImGui context without backends, styled by the
// launcher's default theme, one page per frame in a window at the origin, and lookup of the
// windows (child regions) a frame drew by part of their name.
#pragma once
#include <string.h>

#include <string>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/app/launcher_app.h"

namespace lmtest {

// A new current context with the default font; `theme` becomes the launcher's theme (g_th).
inline ImGuiContext *page_context(launcher_theme *theme) {
  ImGuiContext *ctx = ImGui::CreateContext();
  ImGuiIO &io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  io.Fonts->AddFontDefault();
  launcher_theme_for_console(NULL, theme);
  g_th = theme;
  launcher_style_from_theme(theme);
  return ctx;
}

// One frame on an 1100 x 880 display with `draw` alone in a window `width` points wide; with
// `text`, every text the frame drew, one line each.
inline void page_frame(void (*draw)(launcher_model *, const launcher_theme *), launcher_model *model,
                       const launcher_theme *theme, float width, float dt = 1.0f / 60.0f,
                       std::string *text = nullptr) {
  ImGuiIO &io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1100, 880);
  io.DeltaTime = dt;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(width, 860));
  ImGui::Begin("t", nullptr, ImGuiWindowFlags_NoDecoration);
  if (text) ImGui::LogToBuffer();
  draw(model, theme);
  if (text) {
    *text = GImGui->LogBuffer.c_str();
    ImGui::LogFinish();
  }
  ImGui::End();
  ImGui::Render();
}
// The texts of one page_frame.
inline std::string page_text(void (*draw)(launcher_model *, const launcher_theme *),
                             launcher_model *model, const launcher_theme *theme, float width,
                             float dt = 1.0f / 60.0f) {
  std::string text;
  page_frame(draw, model, theme, width, dt, &text);
  return text;
}

// The first active window whose name contains `part`, or null.
inline ImGuiWindow *window_named(ImGuiContext *ctx, const char *part) {
  for (ImGuiWindow *w : ctx->Windows)
    if (w->Active && strstr(w->Name, part)) return w;
  return nullptr;
}

}  // namespace lmtest
