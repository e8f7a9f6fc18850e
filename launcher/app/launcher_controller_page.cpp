// The controller configuration page (view 2) for the model's config_player: input source and
// deadzone, the mouse and motion options where the host has them, the key binding table (one
// flowing table, or the psx grid with primary and alternate keys), and the assist or host
// shortcuts. Captures are started here and ended by the event loop's capture path. Also the
// texts that name gamepad bindings.
#include <stdio.h>
#include <string.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_cards.h"
#include "launcher/app/launcher_periphery.h"
#include "launcher/app/launcher_services.h"
#include "launcher/extras/launcher_extras.h"
#include "launcher/input/launcher_binds.h"
#include "launcher/input/launcher_console_binds.h"
#include "launcher/input/launcher_pads.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL.h>
#endif
#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"
#include "launcher/app/launcher_imgui_text.h"
#endif

// ---- binding texts ----

const char *launcher_gamepad_button_name(int button) {
  // Without SDL3, or when SDL has no name, every button reads "button".
  const char *s = NULL;
#if defined(HOVRA_HAVE_SDL3)
  s = SDL_GetGamepadStringForButton((SDL_GamepadButton)button);
#else
  (void)button;
#endif
  if (!s || !s[0]) return "button";
  // Maps SDL's names to the labels used here, for example leftshoulder to l1. Names not listed are
  // returned as SDL gives them.
  static const char *const kRenames[][2] = {{"back", "select"},         {"leftstick", "l3"},
                                            {"rightstick", "r3"},       {"leftshoulder", "l1"},
                                            {"rightshoulder", "r1"}};
  for (const auto &r : kRenames)
    if (strcmp(s, r[0]) == 0) return r[1];
  return s;
}

// Decodes code ranges. 1..99 is button code-1. 100..999 is axis (code-100)/2, with odd codes '+'
// and even '-', so 105 is axis 2 '+'. 1000 and up is a mask of held buttons, code-1000, joined
// with " + ". Zero and negatives read "(unbound)".
void launcher_binding_label(int32_t code, char out[48]) {
  char text[96] = "";
  if (code >= 1 && code <= 99) {
    snprintf(text, sizeof text, "%s", launcher_gamepad_button_name(code - 1));
  } else if (code >= 100 && code <= 999) {
    const char *axis = NULL;
#if defined(HOVRA_HAVE_SDL3)
    axis = SDL_GetGamepadStringForAxis((SDL_GamepadAxis)((code - 100) / 2));
#endif
    snprintf(text, sizeof text, "%s%c", axis && axis[0] ? axis : "axis", (code & 1) ? '+' : '-');
  } else if (code >= 1000) {
    const uint32_t mask = (uint32_t)(code - 1000);
    size_t n = 0;
    // snprintf returns the untruncated length, so n is clamped once the text fills the buffer, and
    // the loop stops there.
    for (int i = 0; i < 32; i++) {
      if (!(mask & (1u << i))) continue;
      const int w = snprintf(text + n, sizeof text - n, "%s%s", n ? " + " : "",
                             launcher_gamepad_button_name(i));
      if (w < 0) break;
      n += (size_t)w;
      if (n >= sizeof text - 1) {
        n = sizeof text - 1;
        break;
      }
    }
  }
  if (!text[0]) snprintf(text, sizeof text, "%s", "(unbound)");
  // Fits the text into the 48-byte output, dropping anything past 47 characters.
  snprintf(out, 48, "%.47s", text);
}

// How many whole cells fit, clamped to 1..4. A cell width of zero or less gives 1. Example: 900 px
// and 300-px cells give 3.
int launcher_bind_table_columns(float available, float cell) {
  int c = cell > 0 ? (int)(available / cell) : 1;
  return c < 1 ? 1 : c > 4 ? 4 : c;
}

#if defined(HOVRA_HAVE_IMGUI)

namespace {

using launcher_ui::v4;
ImU32 u32(const launcher_color &c) { return ImGui::GetColorU32(v4(c)); }

// Clamps config_player to 0..7, since the per-player settings arrays are indexed by it.
int player_of(const launcher_model *m) {
  return m->config_player < 0 ? 0 : m->config_player > 7 ? 7 : m->config_player;
}
bool is_psx(const launcher_model *m) {
  return m->console && m->console->id && strcmp(m->console->id, "psx") == 0;
}

// Only positive codes with a non-empty SDL name are named; everything else, and all codes without
// SDL3, read "(unbound)".
const char *scancode_label(int32_t code) {
#if defined(HOVRA_HAVE_SDL3)
  if (code > 0) {
    const char *name = SDL_GetScancodeName((SDL_Scancode)code);
    if (name && name[0]) return name;
  }
#else
  (void)code;
#endif
  return "(unbound)";
}

// Draws a dim label and leaves the cursor on the same line for the widget that follows.
void labelled(const char *label, const launcher_theme *th) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(v4(th->text_dim), "%s", launcher_i18n_text(label));
  ImGui::SameLine(0.0f, th->label_gap);
}

// A bordered, auto-height section; NavFlattened lets keyboard and gamepad navigation move across
// sections. Every caller ends it with EndChild whatever this returns, as ImGui requires.
bool begin_section(const char *id) {
  return ImGui::BeginChild(id, ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
}

// A button drawn in the highlight colour while it captures.
bool capture_button(const char *label, ImVec2 size, bool capturing, const launcher_theme *th) {
  // Pushes and pops only while capturing, so the style stack stays balanced.
  if (capturing) ImGui::PushStyleColor(ImGuiCol_Button, v4(th->highlight));
  const bool pressed = ImGui::Button(label, size);
  if (capturing) ImGui::PopStyleColor();
  return pressed;
}

// The page's own state for the whole launcher run: the rename popup and the time (UI clock)
// until which the saved-profile notice shows.
bool g_rename_open = false;
char g_rename_buf[64] = "";
// Compared against ImGui::GetTime in psx_grid; 0 means the notice was never shown.
double g_saved_until = 0.0;
int g_saved_ok = 0;  // what the last Save Profile came to

// Driven by g_rename_open. The modal is reopened while the flag is set, and the close box clears
// the flag through the pointer. Cancel or Escape closes without renaming. Enter or OK renames the
// gamepad of the 1-based player.
void rename_popup(launcher_model *m, int p) {
  const char *title = launcher_i18n_text("Rename Gamepad");
  if (!g_rename_open) return;
  if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(title, &g_rename_open, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::TextUnformatted(launcher_i18n_text("Display name for this gamepad:"));
  ImGui::SetNextItemWidth(320);
  bool confirm = ImGui::InputText("##rename_pad", g_rename_buf, sizeof g_rename_buf,
                                  ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(120, 0)) || launcher_escape_pressed()) {
    g_rename_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  ImGui::BeginDisabled(!g_rename_buf[0]);
  if (ImGui::Button("OK", ImVec2(120, 0))) confirm = true;
  ImGui::EndDisabled();
  // Checking g_rename_open skips the rename when Cancel was pressed in the same frame as Enter; an
  // empty name never confirms.
  if (confirm && g_rename_open && g_rename_buf[0]) {
    launcher_binds_rename_psx_gamepad(m, p + 1, g_rename_buf);
    g_rename_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void source_section(launcher_model *m, const launcher_theme *th, int p) {
  const bool psx = is_psx(m);
  // A pad counts only for source 2 with a stored GUID. On psx, missing pad names are loaded on
  // demand before the section draws.
  const bool has_pad = m->settings.player_source[p] == 2 && m->settings.pad_guid[p][0];
  if (psx && has_pad && !m->pad_names[p][0]) launcher_binds_hydrate_psx_pad_names(m);
  begin_section("cfg_src");
  ImGui::TextColored(v4(th->accent), "%s %d", launcher_i18n_text("CONTROLLER - PLAYER"), p + 1);
  ImGui::Spacing();
  labelled("Input source", th);
  ImGui::SetNextItemWidth(200);
  if (ImGui::BeginCombo("##csrc", launcher_i18n_text(launcher_model_player_src_label(m, p)))) {
    launcher_source_items(m, p);
    ImGui::EndCombo();
  }
  if (psx) {
    ImGui::SameLine();
    ImGui::BeginDisabled(!has_pad);
    // The guards repeat the disabled state for activations that bypass it (keyboard or tests).
    if (ImGui::Button(launcher_i18n_text("Rename Gamepad")) && has_pad) {
      snprintf(g_rename_buf, sizeof g_rename_buf, "%s", m->pad_names[p]);
      g_rename_open = true;
    }
    ImGui::SameLine();
    // Pushes Delete Gamepad to the right edge, leaving its 130-px width.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - 130.0f);
    if (ImGui::Button(launcher_i18n_text("Delete Gamepad"), ImVec2(130, 0)) && has_pad)
      launcher_binds_delete_psx_gamepad(m, p + 1);
    ImGui::EndDisabled();
  }
  labelled("Deadzone", th);
  // The stepper only reports a step; the model applies it to the player's deadzone.
  int delta = 0;
  launcher_stepper("dz", m->settings.deadzone_pct[p], &delta);
  if (delta) launcher_model_deadzone_delta(m, p, delta);
  ImGui::EndChild();
}

void mouse_section(launcher_model *m, const launcher_theme *th) {
  begin_section("cfg_mouse");
  launcher_card_header("MOUSE");
  labelled("Sensitivity", th);
  ImGui::SetNextItemWidth(200);
  float sens = m->settings.mouse_sensitivity;
  if (ImGui::SliderFloat("##msens", &sens, 0.01f, 0.5f, "%.2f"))
    launcher_model_set_mouse_sensitivity(m, sens);
  bool ix = m->settings.mouse_invert_x != 0, iy = m->settings.mouse_invert_y != 0;
  if (ImGui::Checkbox("Invert X", &ix)) launcher_model_toggle_mouse_invert_x(m);
  ImGui::SameLine();
  if (ImGui::Checkbox("Invert Y", &iy)) launcher_model_toggle_mouse_invert_y(m);
  static const char *const kSlots[3] = {"Left click", "Right click", "Middle click"};
  const launcher_console_desc *c = m->console;
  // With no console buttons the count is 0, so every combo offers only None.
  const int count = c && c->buttons ? c->button_count : 0;
  for (int s = 0; s < 3; s++) {
    ImGui::PushID(s);
    labelled(kSlots[s], th);
    const int32_t bind = m->settings.mouse_binds[s];
    // Out-of-range binds show None instead of indexing past the button list.
    const bool bound = bind >= 0 && bind < count;
    ImGui::SetNextItemWidth(200);
    if (ImGui::BeginCombo("##mbtn", bound ? c->buttons[bind].name : "None")) {
      // None stores -1; any other choice stores the button index.
      if (ImGui::Selectable("None", bind < 0)) launcher_model_set_mouse_bind(m, s, -1);
      for (int b = 0; b < count; b++) {
        ImGui::PushID(b);
        if (ImGui::Selectable(c->buttons[b].name, bind == b)) launcher_model_set_mouse_bind(m, s, b);
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
}

void motion_section(launcher_model *m, const launcher_theme *th) {
  begin_section("cfg_motion");
  launcher_card_header("MOTION");
  labelled("Gyro sensitivity", th);
  ImGui::SetNextItemWidth(200);
  float sens = m->settings.gyro_sensitivity;
  if (ImGui::SliderFloat("##gyrosens", &sens, 0.25f, 4.0f, "%.2fx"))
    launcher_model_set_gyro_sensitivity(m, sens);
  // Only player 0 is matched. A matching instance id or GUID picks the pad, and the first match
  // ends the search.
  const launcher_pad_snapshot *pad = NULL;
  if (m->settings.player_source[0] == 2) {
    for (int i = 0; i < g_launcher_pad_count && i < 8 && !pad; i++) {
      const launcher_pad_snapshot &s = g_launcher_pads[i];
      if (m->pad_instance_ids[0] != 0 && s.instance_id == m->pad_instance_ids[0]) pad = &s;
      else if (m->settings.pad_guid[0][0] && s.guid[0] && strcmp(s.guid, m->settings.pad_guid[0]) == 0)
        pad = &s;
    }
  }
  const float reading = pad && pad->gyro_present ? pad->gyro : 0.0f;
  // Output is reading × -128 × sensitivity, clamped to ±1536. Example: 2.0 rad/s at 1.0 gives
  // -256, while 15 rad/s clamps to -1536.
  float out = reading * -128.0f * m->settings.gyro_sensitivity;
  out = out < -1536.0f ? -1536.0f : out > 1536.0f ? 1536.0f : out;
  ImGui::TextUnformatted(!pad ? "No gyro controller detected"
                         : !pad->gyro_present ? "Selected controller has no gyro sensor"
                                              : pad->name);
  float w = ImGui::GetContentRegionAvail().x;
  w = w < 360.0f ? w : 360.0f;
  const ImVec2 a = ImGui::GetCursorScreenPos();
  // Reserves the meter's area in the layout; the draw list then paints over it.
  ImGui::InvisibleButton("##gyro_meter", ImVec2(w > 1 ? w : 1, 26));
  const ImVec2 b(a.x + w, a.y + 26);
  ImDrawList *dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, b, u32(th->panel_fill), th->rounding);
  dl->AddRect(a, b, u32(th->border), th->rounding, 0, 1.0f);
  const float cx = a.x + w / 2.0f;
  // Five ticks at -40%, -20%, 0, 20% and 40% of the width; the centre tick is thicker and dimmer.
  for (int k = -2; k <= 2; k++) {
    const float x = cx + (float)k * 0.2f * w;
    dl->AddLine(ImVec2(x, a.y + 7), ImVec2(x, b.y - 7), u32(k == 0 ? th->text_dim : th->border),
                k == 0 ? 2.0f : 1.0f);
  }
  // The needle moves half the width at full output. Example: -256 on a 360-px meter sits 30 px
  // left of centre.
  const float nx = cx + (out / 1536.0f) * w * 0.5f;
  if (out != 0.0f)
    dl->AddRectFilled(ImVec2(cx < nx ? cx : nx, a.y + 9), ImVec2(cx < nx ? nx : cx, b.y - 9),
                      u32(th->highlight), 3.0f);
  // The needle turns to the warn colour when there is no pad or it has no gyro, so a zero reading
  // reads as missing rather than still.
  dl->AddLine(ImVec2(nx, a.y + 3), ImVec2(nx, b.y - 3),
              u32(pad && pad->gyro_present ? th->good : th->warn), 3.0f);
  ImGui::Text("Output %+.0f / 1536   Sensor %+.2f rad/s", out, reading);
  ImGui::PushStyleColor(ImGuiCol_Text, v4(th->text_dim));
  ImGui::TextWrapped("%s", "A compatible controller motion sensor is used automatically. Mouse drag "
                           "remains available as a fallback.");
  ImGui::PopStyleColor();
  ImGui::EndChild();
}

// A single key column is used when assist binds are offered or the console has fewer than two
// slots. Otherwise labels are refreshed and one button is drawn per slot. The name column is the
// widest name plus 20, at least 70. Cells add 170 in single mode, or two 118-px buttons with 6 and
// 16 px of spacing.
void flowing_table(launcher_model *m, const launcher_theme *th, int p) {
  const launcher_console_desc *c = m->console;
  const int slots = c ? c->bind_slots : 0;
  const bool single = m->assist_binds_offered || slots < 2;
  if (!single) launcher_binds_refresh(m);
  ImGui::TextColored(v4(th->accent), "KEYBOARD BINDINGS - PLAYER %d", p + 1);
  ImGui::Spacing();
  const int n = launcher_model_active_button_count(m, p);
  auto name_of = [&](int i) {
    // Uses the console's name when the index is in range, or else launcher_button_name.
    return c && c->buttons && i < c->button_count ? c->buttons[i].name : launcher_button_name(i);
  };
  float L = 70.0f;
  for (int i = 0; i < n; i++) {
    const float w = ImGui::CalcTextSize(name_of(i)).x + 20.0f;
    L = w > L ? w : L;
  }
  const float C = single ? L + 170.0f : L + 118.0f + 6.0f + 118.0f + 16.0f;
  // Each column also takes the table's cell padding on both sides.
  const int cols = launcher_bind_table_columns(ImGui::GetContentRegionAvail().x,
                                               C + 2.0f * ImGui::GetStyle().CellPadding.x);
  // Pad and assist captures are excluded, so they never highlight a key cell.
  const bool key_capture = m->capturing && !m->capture_pad && !m->assist_capture;
  if (ImGui::BeginTable("binds", cols, ImGuiTableFlags_SizingFixedFit)) {
    for (int k = 0; k < cols; k++) ImGui::TableSetupColumn(NULL, ImGuiTableColumnFlags_WidthFixed, C);
    for (int i = 0; i < n; i++) {
      // Cells fill row by row: with 3 columns, buttons 0 to 2 share the first row.
      if (i % cols == 0) ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::PushID(i);
      const float x = ImGui::GetCursorPosX();
      ImGui::AlignTextToFramePadding();
      ImGui::TextColored(v4(th->text_dim), "%s", name_of(i));
      ImGui::SameLine(0.0f, 0.0f);
      ImGui::SetCursorPosX(x + L);
      if (single) {
        const bool cap = key_capture && m->capture_index == i;
        const char *text = cap ? "Press a key"
                           : m->assist_binds_offered ? scancode_label(m->settings.key_codes[p][i])
                                                     : m->bind_labels[0][p][i];
        char label[64];
        // The ##key suffix keeps the id stable while the visible text changes, for example to
        // "Press a key".
        snprintf(label, sizeof label, "%s##key", text);
        if (capture_button(label, ImVec2(160, 0), cap, th)) launcher_model_begin_capture(m, i);
      } else {
        for (int s = 0; s < slots; s++) {
          if (s) ImGui::SameLine(0.0f, 6.0f);
          ImGui::PushID(s);
          const bool cap = key_capture && m->capture_index == i && m->capture_slot == s;
          char label[64];
          snprintf(label, sizeof label, "%s##slot",
                   cap ? "Press a key" : m->bind_labels[s == 0 ? 0 : 1][p][i]);
          if (capture_button(label, ImVec2(118, 0), cap, th)) launcher_model_begin_capture_slot(m, i, s);
          ImGui::PopID();
        }
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  if (ImGui::Button("Reset to Defaults")) {
    // The reset path follows the same assist-mode split as the labels; the binds call takes a
    // 1-based player.
    if (m->assist_binds_offered) launcher_model_reset_player_bindings(m, p);
    else launcher_binds_reset_player(m, p + 1);
  }
  if (m->capturing) ImGui::TextColored(v4(th->warn), "%s", "Listening... (Esc cancels)");
  if (m->message[0]) ImGui::TextColored(v4(th->warn), "%s", m->message);
}

// The psx grid's inputs row by row.
const int kPsxGrid[8][3] = {{0, 6, 8},   {1, 5, 9},   {2, 7, 10},  {3, 4, 11},
                            {16, 20, 14}, {17, 21, 15}, {18, 22, 12}, {19, 23, 13}};

// Draws the 24 psx buttons in a fixed 3-column grid. Left click captures the primary key (slot 0)
// and right click the alternate (slot 1). Both clear map_all_active first, so a single-cell
// capture runs outside Map All. Columns are the widest name plus 20 (at least 90), plus the 140-px
// button and 16 px.
void psx_grid(launcher_model *m, const launcher_theme *th, int p) {
  const launcher_console_desc *c = m->console;
  auto name_of = [&](int b) { return c && c->buttons && b < c->button_count ? c->buttons[b].name : "?"; };
  ImGui::TextColored(v4(th->accent), "KEYBOARD BINDINGS - PLAYER %d", p + 1);
  ImGui::SameLine();
  ImGui::TextColored(v4(th->text_dim), "%s", "  (right-click a bind for an alternate)");
  ImGui::Spacing();
  float W = 90.0f;
  for (int b = 0; b < 24; b++) {
    const float w = ImGui::CalcTextSize(name_of(b)).x + 20.0f;
    W = w > W ? w : W;
  }
  // Here any capture that is not a pad capture marks a key cell.
  const bool key_capture = m->capturing && !m->capture_pad;
  if (ImGui::BeginTable("psx_key_binds", 3, ImGuiTableFlags_SizingFixedFit)) {
    for (int k = 0; k < 3; k++) ImGui::TableSetupColumn(NULL, ImGuiTableColumnFlags_WidthFixed, W + 156.0f);
    for (int r = 0; r < 8; r++) {
      ImGui::TableNextRow();
      for (int col = 0; col < 3; col++) {
        ImGui::TableNextColumn();
        const int b = kPsxGrid[r][col];
        ImGui::PushID(b);
        const float x = ImGui::GetCursorPosX();
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(v4(th->text_dim), "%s", name_of(b));
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::SetCursorPosX(x + W);
        const bool cap = key_capture && m->capture_index == b;
        const char *primary = m->bind_labels[0][p][b][0] ? m->bind_labels[0][p][b] : "(unbound)";
        char label[64];
        snprintf(label, sizeof label, "%s##cell",
                 cap ? (m->capture_slot == 1 ? "Press an alt key" : "Press a key") : primary);
        if (capture_button(label, ImVec2(140, 0), cap, th)) {
          m->map_all_active = 0;
          launcher_model_begin_capture_slot(m, b, 0);
        }
        if (ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
          m->map_all_active = 0;
          launcher_model_begin_capture_slot(m, b, 1);
        }
        const char *alt = m->bind_labels[1][p][b];
        // An alternate counts as bound only when its label is non-empty and is not the "(unbound)"
        // text.
        const bool alt_bound = alt[0] && strcmp(alt, "(unbound)") != 0;
        if (ImGui::IsItemHovered()) {
          if (alt_bound) ImGui::SetTooltip("Alternate: %s\nRight-click to rebind it (key or mouse button)", alt);
          else ImGui::SetTooltip("%s", "No alternate bound\nRight-click to set one (key or mouse button)");
        }
        // A small dot in the top-right corner marks cells with an alternate; it is hidden while
        // that cell captures.
        if (alt_bound && !cap) {
          const ImVec2 mx = ImGui::GetItemRectMax(), mn = ImGui::GetItemRectMin();
          ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(mx.x - 6, mn.y + 6), 2.5f, u32(th->accent));
        }
        ImGui::PopID();
      }
    }
    ImGui::EndTable();
  }
  if (ImGui::Button("Map All Bindings")) launcher_model_begin_map_all(m);
  ImGui::SameLine();
  if (ImGui::Button("Reset to Defaults")) launcher_binds_reset_player(m, p + 1);
  ImGui::SameLine();
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - 120.0f);
  // The save result shows for 2.5 s in UI-clock time: accent on success, warn on failure.
  if (ImGui::Button("Save Profile", ImVec2(120, 0))) {
    g_saved_ok = launcher_binds_save_psx_keyboard(m, p + 1);
    g_saved_until = ImGui::GetTime() + 2.5;
  }
  if (key_capture) {
    const char *target = m->capture_slot == 1 ? "an alternate key / mouse button" : "a key";
    // A capture index outside 0..23 names the target "?".
    const char *name = m->capture_index >= 0 && m->capture_index < 24 ? name_of(m->capture_index) : "?";
    ImGui::TextColored(v4(th->warn), "Map %s to %s (Esc cancels)%s", target, name,
                       m->map_all_active ? " - Map All" : "");
  }
  if (ImGui::GetTime() < g_saved_until)
    ImGui::TextColored(v4(g_saved_ok ? th->accent : th->warn), "%s",
                       g_saved_ok ? "Input Profile Saved!" : "Input profile not saved");
  if (m->message[0]) ImGui::TextColored(v4(th->warn), "%s", m->message);
}

// The 3D camera actions of a camera mod: name and gamepad default.
const char *const kCameraActions[LAUNCHER_CAMERA_ACTIONS][2] = {
    {"Look up", "Right stick up"},   {"Look down", "Right stick down"},
    {"Look left", "Right stick left"}, {"Look right", "Right stick right"},
    {"Roll left", "-"},              {"Roll right", "-"},
    {"Zoom in", "-"},                {"Zoom out", "-"},
    {"Sprites smaller", "-"},        {"Sprites larger", "-"},
    {"Reset view", "-"},             {"Toggle Ziziz 3D", "-"},
};

// Refreshes the camera labels each frame before drawing. Each action row has a keyboard button
// that starts a camera capture, and a fixed gamepad default.
void camera_section(launcher_model *m, const launcher_theme *th) {
  launcher_binds_refresh_camera(m);
  begin_section("cfg_camera");
  launcher_card_header("3D CAMERA");
  ImGui::TextColored(v4(th->text_dim), "%s",
                     "Active while the enabled Ziziz mod is running. Right-stick look is the "
                     "gamepad default; keyboard actions use the numpad.");
  ImGui::Spacing();
  if (ImGui::BeginTable("camera_binds", 3,
                        ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.2f);
    ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn("Gamepad default", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    for (int j = 0; j < LAUNCHER_CAMERA_ACTIONS; j++) {
      ImGui::PushID(j);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(kCameraActions[j][0]);
      ImGui::TableNextColumn();
      const bool cap = m->camera_capture && m->camera_index == j;
      char label[64];
      // The label shows the prompt while that row captures; the ##cam suffix keeps the id stable.
      snprintf(label, sizeof label, "%s##cam", cap ? "Press a key" : m->camera_labels[j]);
      if (capture_button(label, ImVec2(-1, 0), cap, th)) launcher_model_begin_camera_capture(m, j);
      ImGui::TableNextColumn();
      ImGui::TextColored(v4(th->text_dim), "%s", kCameraActions[j][1]);
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  if (ImGui::Button("Reset Camera Bindings")) launcher_binds_reset_camera(m);
  if (m->camera_capture) ImGui::TextColored(v4(th->warn), "%s", "Listening... (Esc cancels)");
  ImGui::EndChild();
}

void zapper_section(launcher_model *m, const launcher_theme *th) {
  begin_section("cfg_zapper");
  ImGui::TextColored(v4(th->highlight), "%s", "ZAPPER (LIGHT GUN)");
  ImGui::Spacing();
  ImGui::TextColored(v4(th->text_dim), "%s", "The mouse is the Zapper: move to aim, left-click to fire.");
  ImGui::Dummy(ImVec2(0, 4));
  // The checkboxes edit copies; the model toggles apply the change.
  bool aim = m->zapper_mouse_aim != 0, cross = m->zapper_crosshair != 0;
  if (ImGui::Checkbox("Mouse acts as the Zapper", &aim)) launcher_model_toggle_zapper_mouse(m);
  if (ImGui::Checkbox("Show crosshair (hides the OS cursor)", &cross))
    launcher_model_toggle_zapper_crosshair(m);
  ImGui::EndChild();
}

// The title depends on whether assist tools are offered. Rows are clamped to 0..8, and null names
// show blank. The keyboard column starts a capture with 0 and the controller column with 1.
// capture_pad decides which of the two cells shows the prompt.
void assist_section(launcher_model *m, const launcher_theme *th) {
  begin_section("cfg_assist_binds");
  const bool tools = m->assist_tools_offered != 0;
  ImGui::TextColored(v4(th->accent), "%s", tools ? "ASSIST SHORTCUTS" : "HOST SHORTCUTS");
  ImGui::SameLine();
  ImGui::TextColored(v4(th->text_dim), "%s",
                     tools ? "(global; requires Assist Tools)" : "(keyboard and controller)");
  if (ImGui::BeginTable("controller_assist_binds", 3,
                        ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.1f);
    ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn("Controller", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    const int count = m->assist_bind_count < 0 ? 0 : m->assist_bind_count > 8 ? 8 : m->assist_bind_count;
    for (int i = 0; i < count; i++) {
      ImGui::PushID(i);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      const char *name = m->assist_bind_names && m->assist_bind_names[i] ? m->assist_bind_names[i] : "";
      ImGui::TextUnformatted(name);
      const bool cap = m->capturing && m->assist_capture && m->capture_index == i;
      ImGui::TableNextColumn();
      char label[80];
      snprintf(label, sizeof label, "%s##k",
               cap && !m->capture_pad ? "[ key... ]" : scancode_label(m->settings.assist_keys[i]));
      if (ImGui::Button(label, ImVec2(-1, 0))) launcher_model_begin_assist_capture(m, i, 0);
      ImGui::TableNextColumn();
      char pad[48];
      launcher_binding_label(m->settings.assist_pad_codes[i], pad);
      snprintf(label, sizeof label, "%s##p", cap && m->capture_pad ? "[ button... ]" : pad);
      if (ImGui::Button(label, ImVec2(-1, 0))) launcher_model_begin_assist_capture(m, i, 1);
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  if (m->capturing && m->assist_capture)
    ImGui::TextColored(v4(th->warn), "%s", "Listening... (Esc cancels)");
  ImGui::EndChild();
}

}  // namespace

// Sections are drawn in order. Source and the rename popup always show. The Transfer Pak slot
// shows when the player index is below the slot count. Mouse needs source 1, and motion and the
// camera need player 0. bindings_hidden stops before the binding table. Source 1 gets the psx grid
// or the flowing table, plus zapper and assist. Source 2 gets a note.
void launcher_controller_page(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  const int p = player_of(m);
  const int32_t src = m->settings.player_source[p];
  source_section(m, th, p);
  // Runs right after the source section, so a Rename Gamepad press opens the modal in the same
  // frame.
  rename_popup(m, p);
  if (p < m->tpak_slot_count) {
    begin_section("cfg_tpak");
    launcher_tpak_slot(m, th, p);
    ImGui::EndChild();
  }
  if (m->mouse_offered && src == 1) mouse_section(m, th);
  if (m->motion_offered && p == 0) motion_section(m, th);
  if (p == 0 && launcher_camera_mod_enabled(m)) camera_section(m, th);
  if (m->bindings_hidden) return;
  if (src == 1) {
    begin_section("cfg_binds");
    if (is_psx(m)) psx_grid(m, th, p);
    else flowing_table(m, th, p);
    ImGui::EndChild();
    if (m->zapper_offered) zapper_section(m, th);
    if (m->assist_binds_offered) assist_section(m, th);
  } else if (src == 2) {
    ImGui::TextWrapped("%s", "Uses the first connected gamepad with standard SNES button positions. "
                             "Button remapping is available for Keyboard.");
  }
}

// The panel entry draws the same page.
void launcher_panel_controller_config_draw(launcher_model *m, const launcher_theme *th) {
  launcher_controller_page(m, th);
}

#else

// Builds without ImGui keep both entry points, but they draw nothing.
void launcher_controller_page(launcher_model *, const launcher_theme *) {}
void launcher_panel_controller_config_draw(launcher_model *, const launcher_theme *) {}

#endif
