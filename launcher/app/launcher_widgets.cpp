// Small drawing routines the launcher's cards, popups and setup pages share. They keep no
// state; colours and spacings come from the active theme.
#include <stdio.h>
#include <string.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_services.h"

#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"
#include "launcher/app/launcher_imgui_text.h"

namespace {
using launcher_ui::v4;
// Three dots: the built-in font has no ellipsis character.
const char kEllipsis[] = "...";
// UTF-8 continuation bytes have the bit pattern 10xxxxxx, so masking the top two bits and
// comparing with 0x80 picks them out; for example 0xA9 is a continuation byte and 'A' (0x41) is
// not.
bool continuation(char c) { return ((unsigned char)c & 0xC0) == 0x80; }
}  // namespace

// Draws a thin accent bar, then the translated title one byte at a time with 2.2 px of extra
// tracking. It uses the theme's accent colour, or the plain text colour when no theme is active.
void launcher_card_header(const char *title) {
  const launcher_theme *th = g_th;
  const float L = ImGui::GetTextLineHeight();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImU32 accent = th ? ImGui::GetColorU32(v4(th->accent)) : ImGui::GetColorU32(ImGuiCol_Text);
  dl->AddRectFilled(ImVec2(at.x, at.y + 0.12f * L), ImVec2(at.x + 3, at.y + 0.9f * L), accent, 1.5f);
  const char *text = launcher_i18n_text(title);
  float x = at.x + 10.0f;
  for (const char *c = text; *c; c++) {
    dl->AddText(ImVec2(x, at.y), accent, c, c + 1);
    x += ImGui::CalcTextSize(c, c + 1).x + 2.2f;
  }
  // Draw-list calls do not move the layout cursor, so this reserves the drawn width and one line
  // height for the next widget.
  ImGui::Dummy(ImVec2(x - at.x, L));
  ImGui::Spacing();
}

// Fits the texture inside max_w by max_h while keeping its aspect ratio, then centres it in
// avail_w. For example, a 200x100 texture with a 100x100 box gives sx=0.5 and sy=1, so s=0.5 and
// the image is drawn at 100x50. Smaller textures are scaled up the same way.
void launcher_centered_image(const launcher_texture *t, float max_w, float max_h, float avail_w) {
  ImVec2 size(max_w, max_h);
  const bool usable = launcher_texture_drawable(t);
  if (usable) {
    const float sx = max_w / (float)t->width, sy = max_h / (float)t->height;
    const float s = sx < sy ? sx : sy;
    size = ImVec2((float)t->width * s, (float)t->height * s);
  }
  const float indent = (avail_w - size.x) / 2.0f;
  // A negative indent, when the image is wider than the space, is skipped, so the image then
  // starts at the current cursor.
  if (indent > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
  if (usable) {
    ImGui::Image((ImTextureID)(intptr_t)t->id, size, ImVec2(0, 0), ImVec2(1, 1));
    return;
  }
  // No picture: an empty frame holds its place.
  ImGui::Dummy(ImVec2(max_w, max_h));
  const launcher_theme *th = g_th;
  const ImU32 edge = th ? ImGui::GetColorU32(v4(th->border)) : ImGui::GetColorU32(ImGuiCol_Border);
  ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), edge, 4.0f, 0, 1.0f);
}

// Lists the three input sources as selectables, one per stored source value: 0 None, 1 Keyboard, 2
// Gamepad. The player index is clamped to 0..7, so 9 becomes 7 and -1 becomes 0.
void launcher_source_items(launcher_model *m, int player) {
  if (!m) return;
  const int p = player < 0 ? 0 : player > 7 ? 7 : player;
  const char *names[3] = {"None", "Keyboard", "Gamepad"};
  for (int s = 0; s < 3; s++) {
    if (ImGui::Selectable(launcher_i18n_text(names[s]), m->settings.player_source[p] == s))
      launcher_model_set_source(m, p, s, 0, NULL, NULL);
  }
}

// With a positive value_column, the next widget starts at that fixed offset from where the label
// began, so values line up across rows. Otherwise it follows after the theme's label gap. th must
// not be null.
void launcher_field_label(const char *text, const launcher_theme *th, float value_column) {
  const float x = ImGui::GetCursorPosX();
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(v4(th->text_dim), "%s", launcher_i18n_text(text));
  if (value_column > 0) ImGui::SameLine(x + value_column);
  else ImGui::SameLine(0.0f, th->label_gap);
}

// Writes -5 or +5 to *delta_out only on the frame a button is clicked and leaves it untouched
// otherwise, so the caller must preset it. PushID keeps the "-" and "+" IDs of several steppers
// apart.
void launcher_stepper(const char *id, int value, int *delta_out) {
  ImGui::PushID(id);
  if (ImGui::Button("-", ImVec2(32, 30)) && delta_out) *delta_out = -5;
  ImGui::SameLine(0.0f, 6.0f);
  const float x = ImGui::GetCursorPosX();
  char text[32];
  snprintf(text, sizeof text, "%d%s", value, "%");
  // Centres the text, for example "75%", in a 58 px column between the two buttons.
  ImGui::SetCursorPosX(x + (58.0f - ImGui::CalcTextSize(text).x) / 2.0f);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text);
  ImGui::SameLine(x + 58.0f + 6.0f);
  if (ImGui::Button("+", ImVec2(32, 30)) && delta_out) *delta_out = 5;
  ImGui::PopID();
}

// Keeps the end of the text and drops leading bytes until "..." plus the remaining tail fits. The
// first fit found is the longest tail; if none fits, the result is "..." alone.
char *launcher_ellipsize(const char *text, char *out, size_t out_size, float max_width) {
  if (!out || !out_size) return out;
  const char *t = text ? text : "";
  if (ImGui::CalcTextSize(t).x <= max_width) {
    launcher_copy_text(out, out_size, t);
    return out;
  }
  const size_t n = strlen(t);
  if (n >= 2) {
    char work[320];
    for (size_t k = 1; k < n; k++) {
      if (continuation(t[k])) continue;  // never inside a character
      // Tails longer than the 320-byte buffer are cut by snprintf before they are measured.
      snprintf(work, sizeof work, "%s%s", kEllipsis, t + k);
      if (ImGui::CalcTextSize(work).x <= max_width) {
        launcher_copy_text(out, out_size, work);
        return out;
      }
    }
  }
  launcher_copy_text(out, out_size, kEllipsis);
  return out;
}

// Keeps the start of the text. For "abcdef" it tries "abcde...", then "abcd...", down to "a...",
// and falls back to "..." alone.
char *launcher_shorten_end(const char *text, char *out, size_t out_size, float max_width) {
  if (!out || !out_size) return out;
  const char *t = text ? text : "";
  if (ImGui::CalcTextSize(t).x <= max_width) return launcher_copy_text(out, out_size, t);
  char work[320];
  // k runs from strlen-1 down to 1, so empty or one-byte text skips the loop. Skipping
  // continuation bytes keeps each cut before the start of a whole UTF-8 character.
  for (size_t k = strlen(t); k-- > 1;) {
    if (continuation(t[k])) continue;
    snprintf(work, sizeof work, "%.*s%s", (int)k, t, kEllipsis);
    if (ImGui::CalcTextSize(work).x <= max_width) return launcher_copy_text(out, out_size, work);
  }
  return launcher_copy_text(out, out_size, kEllipsis);
}

void launcher_wrapped_tooltip(const char *text) {
  // At most 600 wide, and never wider than the window less the tooltip's padding and a margin
  // on each side, so that the tooltip, which is kept inside the window, is whole.
  const float room = ImGui::GetMainViewport()->Size.x - 2.0f * ImGui::GetStyle().WindowPadding.x - 32.0f;
  // Clamps the wrap width to the range 80..600. For example, a 500-wide viewport with 8 px padding
  // gives room = 500 - 16 - 32 = 452.
  const float wrap = room < 600.0f ? (room > 80.0f ? room : 80.0f) : 600.0f;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(wrap);
  ImGui::TextUnformatted(text ? text : "");
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

float launcher_button_width(const char *label, float at_least) {
  // Passing true drops any "##" suffix from the measured width, as button labels hide it. Padding
  // is then added on both sides.
  const float w = ImGui::CalcTextSize(label ? label : "", NULL, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
  return w > at_least ? w : at_least;
}

int launcher_escape_pressed(void) {
  // Only the first press counts, not key repeat. Focus on a popup opened from this window does not
  // count as focus on this window.
  return ImGui::IsKeyPressed(ImGuiKey_Escape, false) &&
                 ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows | ImGuiFocusedFlags_NoPopupHierarchy)
             ? 1
             : 0;
}

// Draws a tick or a cross scaled to the line height L, then reserves an L by L square. With L=20
// the tick runs from (3.2, cy) to (8, cy+5.2) to (16.8, cy-5.2).
void launcher_verdict_mark(int ok, const launcher_theme *th) {
  const float L = ImGui::GetTextLineHeight();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float x = at.x, cy = at.y + 0.5f * L;
  const ImU32 c = ImGui::GetColorU32(v4(ok ? th->good : th->warn));
  ImDrawList *dl = ImGui::GetWindowDrawList();
  if (ok) {
    dl->AddLine(ImVec2(x + 0.16f * L, cy), ImVec2(x + 0.4f * L, cy + 0.26f * L), c, 2.0f);
    dl->AddLine(ImVec2(x + 0.4f * L, cy + 0.26f * L), ImVec2(x + 0.84f * L, cy - 0.26f * L), c, 2.0f);
  } else {
    dl->AddLine(ImVec2(x + 0.22f * L, cy - 0.24f * L), ImVec2(x + 0.78f * L, cy + 0.24f * L), c, 2.0f);
    dl->AddLine(ImVec2(x + 0.78f * L, cy - 0.24f * L), ImVec2(x + 0.22f * L, cy + 0.24f * L), c, 2.0f);
  }
  ImGui::Dummy(ImVec2(L, L));
}

void launcher_checklist_row(const char *label, const char *value, const launcher_theme *th,
                            int show_mark, int ok) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::TextColored(v4(th->text_dim), "%s", launcher_i18n_text(label));
  ImGui::TableNextColumn();
  ImGui::TextUnformatted(value ? value : "");
  // The third column is advanced even when no mark is shown, so later rows stay aligned.
  ImGui::TableNextColumn();
  if (show_mark) launcher_verdict_mark(ok, th);
}

#else

// Without ImGui these functions draw nothing, escape is never reported, and button width is only
// the minimum.
void launcher_card_header(const char *) {}
void launcher_centered_image(const launcher_texture *, float, float, float) {}
void launcher_source_items(launcher_model *, int) {}
void launcher_field_label(const char *, const launcher_theme *, float) {}
void launcher_stepper(const char *, int, int *) {}
// Copies the text whole, with no shortening, since there is no font to measure it with.
char *launcher_ellipsize(const char *text, char *out, size_t size, float) {
  return launcher_copy_text(out, size, text);
}
char *launcher_shorten_end(const char *text, char *out, size_t size, float) {
  return launcher_copy_text(out, size, text);
}
void launcher_wrapped_tooltip(const char *) {}
float launcher_button_width(const char *, float at_least) { return at_least; }
int launcher_escape_pressed(void) { return 0; }
void launcher_verdict_mark(int, const launcher_theme *) {}
void launcher_checklist_row(const char *, const char *, const launcher_theme *, int, int) {}

#endif
