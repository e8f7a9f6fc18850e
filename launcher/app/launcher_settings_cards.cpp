// The settings view's cards: DISPLAY (the window and picture settings, and this game's own
// aspect ratio, race filter and FPS readout in the host's extra record), AUDIO (rate, volume,
// output device, high-quality SPU, MSU-1 music, language) and HOTKEYS (the in-game keys; the
// FPS-readout key can be rebound).
#include <stdio.h>
#include <string.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_cards.h"
#include "launcher/app/launcher_services.h"
#include "launcher/extras/launcher_extras.h"
#include "launcher/launcher_host.h"
#include "launcher/platform/launcher_platform.h"

#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"
#include "launcher/app/launcher_imgui_text.h"

namespace {
using launcher_ui::v4;

// Indexed by extra->widescreen, which the clamp in launcher_panel_video_draw keeps at 0..2 so the
// combo preview never reads past the three names.
const char *const kAspectNames[] = {"Original", "16:9", "32:9"};
// Indexed by extra->visual_style, kept at 0..3 by the same clamp.
const char *const kRaceFilterNames[] = {"Original", "Enhanced", "Vivid", "Black & White"};

// Clamps v into [lo, hi]; for example clampi(5, 0, 2) gives 2 and clampi(-1, 0, 3) gives 0.
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// A checkbox over an int flag: written only when toggled this frame.
void flag_box(const char *id, int32_t *field) {
  // Any nonzero value shows as checked, so a stored 2 displays as on and only becomes 1 or 0 once
  // the box is clicked.
  bool on = *field != 0;
  if (ImGui::Checkbox(id, &on)) *field = on ? 1 : 0;
}
}  // namespace

// Draws the DISPLAY card; the aspect ratio, race filter and FPS readout rows appear only when the
// host supplies an extra-settings record, and the other rows write straight into m->settings.
void launcher_panel_video_draw(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  HovraExtraSettings *extra = HovraLauncherExtraSettings();
  // The host keeps these in range; a value outside it is brought back before it indexes a table.
  if (extra) {
    extra->widescreen = clampi(extra->widescreen, 0, 2);
    extra->visual_style = clampi(extra->visual_style, 0, 3);
  }
  ImGui::BeginChild("disp", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
  launcher_card_header("DISPLAY");
  // The label column is as wide as the localized "Stretch to Fill" plus 18 px, so every field
  // label lines up with the widest one.
  const float col = ImGui::CalcTextSize(launcher_i18n_text("Stretch to Fill")).x + 18.0f;
  launcher_field_label("Fullscreen", th, col);
  flag_box("##fullscreen", &m->settings.fullscreen);
  if (extra) {
    launcher_field_label("Aspect Ratio", th, col);
    ImGui::SetNextItemWidth(180);
    if (ImGui::BeginCombo("##aspect_ratio", kAspectNames[extra->widescreen])) {
      for (int i = 0; i < 3; i++)
        if (ImGui::Selectable(kAspectNames[i], extra->widescreen == i)) {
          extra->widescreen = i;
          // The model's own widescreen flag only says whether the picture is widened: Original
          // gives 0, and both 16:9 and 32:9 give 1; the exact ratio is kept only in the extra
          // record.
          m->settings.widescreen = i == 0 ? 0 : 1;
        }
      ImGui::EndCombo();
    }
  }
  launcher_field_label("Window Scale", th, col);
  ImGui::SetNextItemWidth(180);
  char preview[16];
  // A scale outside 1..8 still shows in the preview, for example "12x", but no entry in the list
  // is highlighted for it.
  snprintf(preview, sizeof preview, "%dx", m->settings.window_scale);
  if (ImGui::BeginCombo("##scale", preview)) {
    for (int i = 1; i <= 8; i++) {
      char item[16];
      snprintf(item, sizeof item, "%dx", i);
      if (ImGui::Selectable(item, m->settings.window_scale == i)) m->settings.window_scale = i;
    }
    ImGui::EndCombo();
  }
  launcher_field_label("Stretch to Fill", th, col);
  flag_box("##stretch", &m->settings.stretch);
  if (extra) {
    launcher_field_label("Race Filter", th, col);
    ImGui::SetNextItemWidth(180);
    if (ImGui::BeginCombo("##race_filter", kRaceFilterNames[extra->visual_style])) {
      for (int i = 0; i < 4; i++)
        if (ImGui::Selectable(kRaceFilterNames[i], extra->visual_style == i)) extra->visual_style = i;
      ImGui::EndCombo();
    }
    // IsItemHovered refers to the combo just drawn, so this tooltip shows over the Race Filter
    // box.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Original, Enhanced, Vivid or Black & White");
  }
  launcher_field_label("Linear Filter", th, col);
  flag_box("##linear", &m->settings.linear_filter);
  if (extra) {
    launcher_field_label("FPS Readout", th, col);
    flag_box("##fps", &extra->show_fps);
  }
  ImGui::EndChild();
}

// Draws the AUDIO card's contents without opening a child window; launcher_panel_audio_draw
// supplies the bordered child around it.
void launcher_audio_body(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  launcher_card_header("AUDIO");
  // The label column fits "Sample rate", or "High-quality SPU" when that wider row is shown, plus
  // 18 px of padding.
  float col = ImGui::CalcTextSize(launcher_i18n_text("Sample rate")).x;
  if (m->spu_hq_offered) {
    const float hq = ImGui::CalcTextSize(launcher_i18n_text("High-quality SPU")).x;
    col = hq > col ? hq : col;
  }
  col += 18.0f;
  // The rate button is hidden only when a console is known and its rate is fixed; with no console
  // loaded it is shown.
  if (!m->console || !m->console->fixed_audio_rate) {
    launcher_field_label("Sample rate", th, col);
    if (ImGui::Button(launcher_i18n_text(launcher_model_freq_label(m)), ImVec2(120, 30)))
      launcher_model_cycle_freq(m);
  }
  launcher_field_label("Volume", th, col);
  int delta = 0;
  // The stepper only reports a step in delta; the model applies the change, so the volume's range
  // rules stay in one place.
  launcher_stepper("vol", m->settings.volume, &delta);
  if (delta) launcher_model_volume_delta(m, delta);
  // The device list is offered only when the model has both a nonzero count and a names array.
  if (m->audio_device_count > 0 && m->audio_device_names) {
    launcher_field_label("Output device", th, col);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    if (ImGui::BeginCombo("##audiodev", launcher_i18n_text(launcher_model_audio_device_label(m)))) {
      // An empty stored device name means the system default; choosing it passes NULL to the
      // model.
      if (ImGui::Selectable(launcher_i18n_text("(system default)"), m->settings.audio_device[0] == 0))
        launcher_model_set_audio_device(m, NULL);
      for (int i = 0; i < m->audio_device_count; i++) {
        const char *name = m->audio_device_names[i];
        // Null or empty names are skipped; PushID(i) keeps two devices with the same name from
        // sharing one ImGui ID.
        if (!name || !name[0]) continue;
        ImGui::PushID(i);
        if (ImGui::Selectable(name, strcmp(name, m->settings.audio_device) == 0))
          launcher_model_set_audio_device(m, name);
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
  }
  if (m->spu_hq_offered) {
    launcher_field_label("High-quality SPU", th, col);
    bool on = m->settings.spu_hq != 0;
    if (ImGui::Checkbox("##spuhq", &on)) launcher_model_toggle_spu_hq(m);
  }
  if (m->msu1_offered) {
    bool on = m->settings.msu1_on != 0;
    if (ImGui::Checkbox(launcher_i18n_text("Enable MSU-1 music"), &on)) launcher_model_toggle_msu1(m);
    if (m->msu1_patch_note && m->msu1_patch_note[0]) {
      ImGui::SameLine(0.0f, 6.0f);
      ImGui::TextColored(v4(th->highlight), "%s", "(?)");
      if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(360.0f);
        ImGui::TextUnformatted(m->msu1_patch_note);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
      }
    }
    ImGui::SameLine(0.0f, 14.0f);
    // The Browse button sits at x + avail - 78 so its 78 px width ends at the region's right edge;
    // the path text gets the rest less a gap, and never less than 50 px (avail 400 and gap 8 leave
    // 314 px).
    const float x = ImGui::GetCursorPosX(), avail = ImGui::GetContentRegionAvail().x;
    float room = avail - 78.0f - th->gap;
    char shown[192];
    launcher_ellipsize(m->settings.msu1_dir[0] ? m->settings.msu1_dir : "(not set)", shown,
                       sizeof shown, room > 50 ? room : 50);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(v4(th->text_dim), "%s", shown);
    ImGui::SameLine(x + avail - 78.0f);
    if (ImGui::Button("Browse", ImVec2(78, 30))) {
      char path[512];
      // Only an actual choice changes the folder; a cancelled or failed picker leaves msu1_dir as
      // it was.
      if (launcher_pick_folder("Select MSU-1 music folder", path, sizeof path) == LAUNCHER_PICK_CHOSEN)
        launcher_model_set_msu1_dir(m, path);
    }
  }
  if (m->language_count > 0) {
    ImGui::Dummy(ImVec2(0, 6));
    launcher_card_header("LOCALIZATION");
    launcher_field_label("Language", th, 0);
    if (ImGui::Button(launcher_i18n_text(launcher_model_language_label(m)), ImVec2(140, 30)))
      launcher_model_cycle_language(m);
  }
}

void launcher_panel_audio_draw(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  // Tests only the low bit of spu_hq_offered. With extra rows the card grows to fit its contents;
  // otherwise it is a plain bordered child with scrolling turned off.
  const bool extra = (m->spu_hq_offered & 1) || m->language_count > 0 || m->audio_device_count > 0;
  if (extra) ImGui::BeginChild("audio", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
  else
    ImGui::BeginChild("audio", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  launcher_audio_body(m, th);
  ImGui::EndChild();
}

void launcher_panel_hotkeys_draw(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  ImGui::BeginChild("hotkeys", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
  launcher_card_header("HOTKEYS");
  if (ImGui::BeginTable("hovra_hotkeys", 2, ImGuiTableFlags_SizingStretchProp)) {
    ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn("Shortcut", ImGuiTableColumnFlags_WidthStretch, 2.0f);
    // A row with a NULL shortcut leaves its second column open, so the caller can place a widget
    // there, as the FPS binding button does.
    auto row = [&](const char *action, const char *shortcut) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextColored(v4(th->text_dim), "%s", action);
      ImGui::TableNextColumn();
      if (shortcut) ImGui::TextUnformatted(shortcut);
    };
    row("Settings / Resume", "F1");
    row("Screenshot", "F12");
    row("FPS Readout", NULL);
    // The card reads and rebinds hotkey slot 9 for the FPS Readout row; the button says "[
    // press... ]" while the model is capturing a key for that slot.
    const bool capturing = m->hotkey_capture && m->hotkey_index == 9;
    const char *key = m->hotkey_labels[9][0] ? m->hotkey_labels[9] : "(unbound)";
    char label[64];
    // The "##fps_binding" suffix keeps the button's ID fixed while its visible text switches
    // between the key name and the capture prompt.
    snprintf(label, sizeof label, "%s##fps_binding", capturing ? "[ press... ]" : key);
    if (ImGui::Button(label, ImVec2(150, 0))) launcher_model_begin_hk_capture(m, 9);
    row("Quit Game", "Esc (with settings closed)");
    ImGui::EndTable();
  }
  // A refused or failed FPS key says why here, where it was pressed.
  if (m->message[0]) ImGui::TextColored(v4(th->warn), "%s", m->message);
  ImGui::Spacing();
  ImGui::TextWrapped("%s", "Gamepad: Select + Start opens settings. Screenshots can also be taken "
                           "from System in the in-game settings.");
  ImGui::TextWrapped("%s", "F12 saves the game image to the screenshots folder while playing or "
                           "paused. On Mac media keyboards, use Fn + F12.");
  ImGui::EndChild();
}

#else

// Builds without ImGui get empty drawing functions so the panel table and other callers still
// link.
void launcher_panel_video_draw(launcher_model *, const launcher_theme *) {}
void launcher_audio_body(launcher_model *, const launcher_theme *) {}
void launcher_panel_audio_draw(launcher_model *, const launcher_theme *) {}
void launcher_panel_hotkeys_draw(launcher_model *, const launcher_theme *) {}

#endif
