// Dear ImGui renderer of the runtime settings menu. Stateless between frames: every frame it
// builds the theme from the descriptor's console id, lays the window out for the display and
// draws the menu state, changing the menu only through its operations and the navigation
// fields (section_index, item_index, in_section, text_editing, status_frames).
#include "launcher/menu/runtime_ui.h"

#include <stdio.h>
#include <string.h>

void zevaze_runtime_ui_imgui_value_text(zevaze_runtime_ui *ui, const zevaze_runtime_ui_item *item,
                                        char *out, size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  if (!item) return;
  if (item->kind == ZEVAZE_RUNTIME_UI_TEXT) {
    char text[128];
    zevaze_runtime_ui_current_text(ui, item, text, sizeof text);
    snprintf(out, size, "%s", text[0] ? text : "(not set)");
    return;
  }
  if (item->kind == ZEVAZE_RUNTIME_UI_ACTION) return;  // an action has no value to show
  int value = 0;
  if (!zevaze_runtime_ui_current_value(ui, item, &value)) {
    snprintf(out, size, "Unavailable");
    return;
  }
  if (item->kind == ZEVAZE_RUNTIME_UI_TOGGLE) {
    snprintf(out, size, "%s", value ? "On" : "Off");
    return;
  }
  if (item->kind == ZEVAZE_RUNTIME_UI_CHOICE && item->options) {
    long long n = item->option_count ? (long long)item->option_count
                                     : (long long)item->max - item->min + 1;
    long long index = -1;
    if (item->option_values) {
      for (long long i = 0; i < n; i++) {
        if (item->option_values[i] == value) {
          index = i;
          break;
        }
      }
    } else if ((long long)value - item->min >= 0 && (long long)value - item->min < n) {
      index = (long long)value - item->min;
    }
    const char *label = index >= 0 ? item->options[index] : NULL;
    snprintf(out, size, "%s", label ? label : "Unavailable");
    return;
  }
  if (item->id && strcmp(item->id, "input.gyro_sensitivity") == 0) {
    snprintf(out, size, "%.2fx", value / 100.0);
    return;
  }
  snprintf(out, size, "%d", value);
}

#if defined(HOVRA_HAVE_IMGUI)

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/launcher_theme.h"

namespace {

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float maxf(float a, float b) { return a > b ? a : b; }
float minf(float a, float b) { return a < b ? a : b; }

ImVec4 col(const launcher_color &c, float alpha) { return ImVec4(c.r, c.g, c.b, alpha); }
ImVec4 col(const launcher_color &c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Below this width or height (in pixels) the small layout is used.
const float kCompactBelow = 400.0f;

// Everything the layout of one frame depends on, derived from the display and the flags.
struct Layout {
  bool large;
  bool compact;  // a small window (the game's at 1x): tight spacing, a smaller font, and the
                 // help line only under the selected row
  float s;       // layout scale
  float margin;
  ImVec2 window;
  float padding, spacing, scrollbar, grab_min;
  float row;     // row height u
  float two_pane_min_width;
  float section_pane_width;
};

Layout make_layout(bool large, ImVec2 display, const ImGuiStyle &style) {
  Layout l;
  l.large = large;
  const float m = minf(display.x, display.y);
  l.s = large ? clampf(m * 0.085f, 92.0f, 124.0f) / 44.0f : 1.0f;
  l.compact = !large && (display.x < kCompactBelow || display.y < kCompactBelow);
  l.margin = large ? maxf(m * 0.025f, 20.0f) : l.compact ? 6.0f : 24.0f;
  if (large) {
    l.window = ImVec2(display.x - 2 * l.margin, display.y - 2 * l.margin);
  } else {
    l.window = ImVec2(minf(780.0f, display.x - 2 * l.margin), minf(680.0f, display.y - 2 * l.margin));
  }
  l.padding = (l.compact ? 8.0f : 24.0f) * l.s;
  l.spacing = (l.compact ? 4.0f : 8.0f) * l.s;
  l.scrollbar = large ? maxf(1.5f * l.padding, 30.0f) : style.ScrollbarSize;
  l.grab_min = large ? maxf(1.5f * l.padding, 30.0f) : style.GrabMinSize;
  l.row = (l.compact ? 26.0f : 44.0f) * l.s;
  l.two_pane_min_width = large ? 900.0f : 640.0f;
  l.section_pane_width = large ? clampf(l.window.x * 0.2f, 280.0f, 520.0f) : 190.0f;
  return l;
}

// Scrolls the current region so that the selected row (its rectangle given) is wholly in view,
// when the selection or the region's height changed since the frame before; in between the
// player may scroll freely. `key` names the selection; the first row scrolls to the top, so
// that what stands above it shows too.
void keep_in_view(ImVec2 row_min, ImVec2 row_max, int key, bool first) {
  ImGuiStorage *st = ImGui::GetStateStorage();
  const ImGuiID key_id = ImGui::GetID("##shown_row"), height_id = ImGui::GetID("##shown_height");
  const float height = ImGui::GetWindowHeight();
  if (st->GetInt(key_id, -1) == key && st->GetFloat(height_id, -1.0f) == height) return;
  st->SetInt(key_id, key);
  st->SetFloat(height_id, height);
  if (first) ImGui::SetScrollY(0.0f);
  else ImGui::ScrollToRect(ImGui::GetCurrentWindow(), ImRect(row_min, row_max), ImGuiScrollFlags_KeepVisibleEdgeY);
}

// Hover selects only while the pointer moves, so a resting pointer does not fight keyboard
// and gamepad navigation.
bool hover_selects() {
  const ImVec2 d = ImGui::GetIO().MouseDelta;
  return ImGui::IsItemHovered() && (d.x != 0.0f || d.y != 0.0f);
}

// A row under a resting pointer keeps its own look (lit when selected, else plain): the hover
// colour shows only while the pointer moves, when hovering selects, so that a row the keys
// or the gamepad have moved away from does not stay lit under the pointer. Pop after the row.
void push_row_hover_colour(bool selected) {
  const ImVec2 d = ImGui::GetIO().MouseDelta;
  const ImVec4 *c = ImGui::GetStyle().Colors;
  const ImVec4 resting = selected ? c[ImGuiCol_Header] : ImVec4(0.0f, 0.0f, 0.0f, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, d.x != 0.0f || d.y != 0.0f ? c[ImGuiCol_HeaderHovered] : resting);
}

void draw_sections(zevaze_runtime_ui *ui, const Layout &l, bool enter) {
  for (size_t i = 0; i < ui->section_count; i++) {
    ImGui::PushID((int)i);
    const bool selected = ui->section_index == i;
    push_row_hover_colour(selected);
    const bool pressed = ImGui::Selectable(ui->sections[i], selected, 0, ImVec2(0.0f, l.row));
    ImGui::PopStyleColor();
    if (pressed) {
      ui->section_index = i;
      if (enter) zevaze_runtime_ui_enter_section(ui, i);
    } else if (hover_selects()) {
      ui->section_index = i;
    }
    const ImVec2 row_min = ImGui::GetItemRectMin(), row_max = ImGui::GetItemRectMax();
    ImGui::PopID();
    if (selected) keep_in_view(row_min, row_max, (int)i, i == 0);
  }
}

void draw_items(zevaze_runtime_ui *ui, const Layout &l, const launcher_theme &th) {
  const size_t count = zevaze_runtime_ui_section_item_count(ui, ui->section_index);
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const float line = ImGui::GetTextLineHeight();
  bool cursor_moved = false;
  for (size_t i = 0; i < count; i++) {
    const zevaze_runtime_ui_item *item = zevaze_runtime_ui_section_item(ui, ui->section_index, i);
    if (!item) continue;
    char value[128];
    zevaze_runtime_ui_imgui_value_text(ui, item, value, sizeof value);
    const bool enabled = zevaze_runtime_ui_item_enabled(ui, item) != 0;
    const bool selected = ui->in_section && ui->item_index == i;
    const bool is_range = item->kind == ZEVAZE_RUNTIME_UI_RANGE;
    const bool is_text = item->kind == ZEVAZE_RUNTIME_UI_TEXT;
    const bool has_help = item->help && item->help[0] && (selected || !l.compact);
    const bool editing = is_text && selected && ui->text_editing && enabled;

    // The buttons' size comes from the one-line row; the help wraps clear of them, and the row
    // grows by the lines it takes beyond the first.
    const float d1 = th.row_height + (has_help ? th.gap : 0.0f);
    const float f = l.large ? maxf(0.9f * d1, 76.0f) : l.compact ? 24.0f : 38.0f;
    const float h = l.large ? 12.0f : l.compact ? 4.0f : 6.0f;
    const float r = is_range ? th.gap + 2 * f + h : 0.0f;
    const float field_h = l.large ? maxf(ImGui::GetFrameHeight(), 0.72f * d1) : ImGui::GetFrameHeight();
    const float row_w = ImGui::GetContentRegionAvail().x;
    const float help_w = maxf(row_w - 2 * th.label_gap - r, 1.0f);
    const float help_h = has_help ? ImGui::CalcTextSize(item->help, NULL, false, help_w).y : 0.0f;
    const float d = d1 + maxf(help_h - line, 0.0f);

    ImGui::PushID((int)i);
    if (!enabled) ImGui::BeginDisabled();
    const ImVec2 row_min = ImGui::GetCursorScreenPos();
    const float row_right = row_min.x + row_w;
    const ImGuiSelectableFlags flags = (is_range || is_text) ? ImGuiSelectableFlags_AllowOverlap : 0;
    push_row_hover_colour(selected);
    const bool pressed = ImGui::Selectable("##setting", selected, flags, ImVec2(0.0f, d));
    ImGui::PopStyleColor();
    if (pressed) {
      ui->item_index = i;
      ui->in_section = 1;
      if (!is_range) zevaze_runtime_ui_adjust_current(ui, 1, 1, 0);
    } else if (hover_selects()) {
      ui->item_index = i;
      ui->in_section = 1;
    }
    const ImVec2 after_row = ImGui::GetCursorScreenPos();
    const ImVec2 row_max = ImGui::GetItemRectMax();

    ImVec4 label_col = enabled ? col(th.text) : col(th.text_dim, th.text_dim.a * 0.65f);
    dl->AddText(ImVec2(row_min.x + th.label_gap, row_min.y + th.gap),
                ImGui::ColorConvertFloat4ToU32(label_col), item->label ? item->label : "");
    if (!editing) {
      const float w = ImGui::CalcTextSize(value).x;
      ImVec4 value_col = (selected && enabled) ? col(th.accent) : col(th.text_dim);
      dl->AddText(ImVec2(row_right - th.label_gap - w - r, row_min.y + th.gap),
                  ImGui::ColorConvertFloat4ToU32(value_col), value);
    }
    if (has_help) {
      dl->AddText(NULL, 0.0f, ImVec2(row_min.x + th.label_gap, row_min.y + th.gap + line + 2.0f),
                  ImGui::ColorConvertFloat4ToU32(col(th.text_dim)), item->help, NULL, help_w);
    }

    // Taller fields and buttons in the large layout come from a larger vertical frame padding.
    const bool pad_field = l.large && field_h > ImGui::GetFrameHeight();
    if (pad_field) {
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                          ImVec2(ImGui::GetStyle().FramePadding.x, (field_h - ImGui::GetFontSize()) * 0.5f));
    }
    const float field_y = row_min.y + (d - field_h) * 0.5f;
    if (editing) {
      const float field_w = l.large ? clampf(row_w * 0.42f, 240.0f, 520.0f) : 200.0f;
      ImGui::SetCursorScreenPos(ImVec2(row_right - th.label_gap - field_w, field_y));
      ImGui::SetNextItemWidth(field_w);
      if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
      const bool entered = ImGui::InputText(
          "##edit", ui->text_buffer, sizeof ui->text_buffer,
          ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_EnterReturnsTrue);
      if (entered) {
        zevaze_runtime_ui_commit_text(ui, item, ui->text_buffer);
        ui->text_editing = 0;
      } else if (ImGui::IsKeyPressed(ImGuiKey_Escape)) {
        ui->text_editing = 0;
      } else if (!ImGui::IsItemActive() && ImGui::IsAnyItemActive()) {
        ui->text_editing = 0;
      }
      ImGui::SetCursorScreenPos(after_row);
      cursor_moved = true;
    }
    if (is_range && enabled) {
      ImGui::SetCursorScreenPos(ImVec2(row_right - th.gap - 2 * f - h, field_y));
      if (ImGui::Button("-", ImVec2(f, field_h))) {
        ui->item_index = i;
        ui->in_section = 1;
        zevaze_runtime_ui_adjust_current(ui, -1, 1, 0);
      }
      ImGui::SameLine(0.0f, h);
      if (ImGui::Button("+", ImVec2(f, field_h))) {
        ui->item_index = i;
        ui->in_section = 1;
        zevaze_runtime_ui_adjust_current(ui, 1, 1, 0);
      }
      ImGui::SetCursorScreenPos(after_row);
      cursor_moved = true;
    }
    if (pad_field) ImGui::PopStyleVar();
    if (!enabled) ImGui::EndDisabled();
    ImGui::PopID();
    if (selected) keep_in_view(row_min, row_max, (int)((1 + ui->section_index) * 4096 + i), i == 0);
  }
  // A cursor put back below the last row must be confirmed by an item before the child ends.
  if (cursor_moved) ImGui::Dummy(ImVec2(0.0f, 0.0f));
}

const char *section_name(const zevaze_runtime_ui *ui) {
  return ui->section_index < ui->section_count ? ui->sections[ui->section_index] : "";
}

}  // namespace

void zevaze_runtime_ui_render_imgui(zevaze_runtime_ui *ui) {
  if (!ui || !ui->open || !ImGui::GetCurrentContext()) return;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (!(display.x > 0.0f) || !(display.y > 0.0f)) return;

  const bool large = (ui->desc.flags & ZEVAZE_RUNTIME_UI_FLAG_LARGE) != 0;
  const Layout l = make_layout(large, display, ImGui::GetStyle());
  launcher_theme th;
  launcher_theme_for_console(ui->desc.console_id, &th);
  if (l.compact) {
    th.gap = 3.0f;
    th.label_gap = 6.0f;
    th.row_height = 24.0f;
  }
  if (large) {
    th.gap *= l.s;
    th.label_gap *= l.s;
    th.gap_large *= l.s;
    th.rounding *= l.s;
    th.window_rounding *= l.s;
    th.row_height *= l.s;
  }

  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0.0f, 0.0f), display, IM_COL32(0, 0, 0, 150));
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(l.window, ImGuiCond_Always);

  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 14.0f * l.s);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6.0f * l.s);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6.0f * l.s);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(l.padding, l.padding));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(l.spacing, l.spacing));
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, l.scrollbar);
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, l.grab_min);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, col(th.window_bg, 0.98f));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, col(th.card_bg, 0.96f));
  ImGui::PushStyleColor(ImGuiCol_Border, col(th.border, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_Text, col(th.text, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, col(th.text_dim, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_Header, col(th.panel_hover, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, col(th.frame_bg, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, col(th.highlight_strong, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_Button, col(th.panel_fill, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, col(th.panel_hover, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, col(th.highlight_strong, 1.0f));

  const ImGuiWindowFlags window_flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin("##recomp-runtime-ui", nullptr, window_flags)) {
    // The large layout sizes the font for the display; the factor is taken against the font
    // size with every global scale applied, and set as a new base size.
    bool font_pushed = false;
    if (large) {
      const float m = minf(display.x, display.y);
      const float target = clampf(m * 0.036f, 34.0f, 48.0f);
      const float factor = clampf(target / ImGui::GetFontSize(), 1.0f, 4.0f);
      ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * factor);
      font_pushed = true;
    } else if (l.compact) {
      ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * 0.75f);
      font_pushed = true;
    }
    const ImGuiStyle &style = ImGui::GetStyle();
    const float window_w = ImGui::GetWindowWidth();
    const float resume_h = large ? maxf(ImGui::GetFrameHeight(), 0.82f * l.row) : 0.0f;

    ImGui::TextColored(col(th.accent), "%s", ui->desc.title ? ui->desc.title : "Settings");
    if (ui->desc.subtitle && ui->desc.subtitle[0]) {
      ImGui::SameLine();
      ImGui::SetCursorPosX(window_w - style.WindowPadding.x - ImGui::CalcTextSize(ui->desc.subtitle).x);
      ImGui::TextDisabled("%s", ui->desc.subtitle);
    }
    ImGui::Separator();

    const float footer = large ? 2 * style.ItemSpacing.y + resume_h
                               : l.padding + ImGui::GetTextLineHeightWithSpacing() + 2.0f;
    const float content_h = maxf(ImGui::GetContentRegionAvail().y - footer, 1.0f);

    if (window_w >= l.two_pane_min_width) {
      ImGui::BeginChild("##sections", ImVec2(l.section_pane_width, content_h), ImGuiChildFlags_Borders);
      draw_sections(ui, l, false);
      ImGui::EndChild();
      ImGui::SameLine();
      ImGui::BeginChild("##items", ImVec2(0.0f, content_h), ImGuiChildFlags_Borders);
      ImGui::TextColored(col(th.accent), "%s", section_name(ui));
      ImGui::Separator();
      draw_items(ui, l, th);
      ImGui::EndChild();
    } else {
      ImGui::BeginChild("##content", ImVec2(0.0f, content_h), ImGuiChildFlags_Borders);
      if (ui->in_section) {
        if (ImGui::SmallButton("< Back")) zevaze_runtime_ui_leave_section(ui);
        ImGui::SameLine();
        ImGui::TextColored(col(th.accent), "%s", section_name(ui));
        ImGui::Separator();
        draw_items(ui, l, th);
      } else {
        draw_sections(ui, l, true);
      }
      ImGui::EndChild();
    }

    ImGui::Separator();
    float resume_w = ImGui::CalcTextSize("Resume").x + 2 * l.padding;
    if (large) resume_w = maxf(resume_w, 320.0f);
    // The hint and the status line share the room left of Resume: the hint drops its parts
    // from the end (all of them at last) where the whole does not fit.
    const char *accept = ui->desc.accept_label ? ui->desc.accept_label : "Select";
    const char *back = ui->desc.back_label ? ui->desc.back_label : "Back";
    const bool status = ui->status_frames != 0;
    float room = window_w - 2 * style.WindowPadding.x - resume_w - style.ItemSpacing.x;
    if (status) room -= ImGui::CalcTextSize(ui->status_text).x + style.ItemSpacing.x;
    char hint[160] = "";
    if (large) {
      snprintf(hint, sizeof hint, "Tap a section or setting");
    } else {
      snprintf(hint, sizeof hint, "%s  Select    %s  Back    D-pad / Arrows  Navigate", accept, back);
      if (ImGui::CalcTextSize(hint).x > room) snprintf(hint, sizeof hint, "%s  Select    %s  Back", accept, back);
      if (ImGui::CalcTextSize(hint).x > room) snprintf(hint, sizeof hint, "%s  Select", accept);
    }
    if (ImGui::CalcTextSize(hint).x > room) hint[0] = '\0';
    bool line_started = false;
    if (hint[0]) {
      ImGui::TextDisabled("%s", hint);
      line_started = true;
    }
    if (status) {
      if (line_started) ImGui::SameLine();
      ImGui::TextColored(col(th.accent), "%s", ui->status_text);
      ui->status_frames--;
      line_started = true;
    }
    if (line_started) ImGui::SameLine();
    ImGui::SetCursorPosX(window_w - style.WindowPadding.x - resume_w);
    if (ImGui::Button("Resume", ImVec2(resume_w, resume_h))) zevaze_runtime_ui_close(ui);
    if (font_pushed) ImGui::PopFont();
  }
  ImGui::End();
  ImGui::PopStyleColor(11);
  ImGui::PopStyleVar(7);
}

#endif  // HOVRA_HAVE_IMGUI
