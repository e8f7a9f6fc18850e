// Small drawing helpers the launcher's pages share: a theme colour as an ImGui colour, and text
// lines drawn in one colour.
#pragma once

#include "imgui.h"
#include "launcher/launcher_theme.h"

namespace launcher_ui {

inline ImVec4 v4(const launcher_color &c) { return ImVec4(c.r, c.g, c.b, c.a); }

inline void text_in(const launcher_color &c, const char *text) {
  ImGui::PushStyleColor(ImGuiCol_Text, v4(c));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

inline void wrapped_in(const launcher_color &c, const char *text) {
  ImGui::PushStyleColor(ImGuiCol_Text, v4(c));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

}  // namespace launcher_ui
