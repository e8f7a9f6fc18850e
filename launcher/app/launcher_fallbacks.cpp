// Weak stand-ins for the window shell, gamepads, binding dispatch, model controls and cards
// that other modules of the launcher define. Each gives way to the real definition when that is
// linked; until then it keeps the front end whole: a plain SDL window with an OpenGL 3.3 core
// context, no gamepads, no pictures, capture state kept in the model, minimal cards.
// This file is meant to shrink to nothing as those modules land.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_services.h"
#include "launcher/input/launcher_pads.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL.h>
#endif
#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"
#endif

// Marks a definition as a weak symbol (GCC/Clang). When another object in the link defines the
// same function strongly, the linker keeps that one and drops this one, so each WEAK function
// below runs only when no strong definition is linked.
#define WEAK __attribute__((weak))


namespace {
int g_quit_sdl_flag = 1;
// Pins v into [lo, hi]: below lo gives lo and above hi gives hi, so clampi(0, 1, 8) is 1 and
// clampi(12, 1, 8) is 8.
int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

// ---- window shell ----


#if defined(HOVRA_HAVE_SDL3)



#else
#endif


// ---- gamepads ----


// ---- binding dispatch ----

WEAK void launcher_binds_sync_psx_pad_sources(launcher_model *, const launcher_pad_snapshot *, int) {}
WEAK void launcher_binds_prepare_psx_launch(launcher_model *, const launcher_pad_snapshot *, int) {}
// Turns a binding code into text by range. 0 or below is unbound, 1..99 are buttons numbered from
// zero, 100..999 are axes with the direction in the low bit, and 1000 and up are chords. The text
// lives in one static buffer, so each call overwrites the text the previous call returned.
WEAK const char *launcher_binding_label(int32_t code) {
  static char text[32];
  if (code <= 0) return "(unbound)";
  // Worked codes: 5 gives "Button 4", 101 gives "Axis 0+" (odd means plus), 104 gives "Axis 2-"
  // and 1003 gives "Chord 3".
  if (code < 100) snprintf(text, sizeof text, "Button %d", code - 1);
  else if (code < 1000) snprintf(text, sizeof text, "Axis %d%c", (code - 100) / 2, code % 2 ? '+' : '-');
  else snprintf(text, sizeof text, "Chord %d", code - 1000);
  return text;
}

// ---- model controls ----

WEAK int launcher_model_visible_player_count(const launcher_model *m) {
  // The count follows max_players clamped to 1..8, and a null model counts as one player.
  return m ? clampi(m->max_players, 1, 8) : 1;
}
// Both multitap queries return 0 here, meaning not available.
WEAK int launcher_model_multitap_available(const launcher_model *) { return 0; }
WEAK int launcher_model_multitap_analog_available(const launcher_model *) { return 0; }
WEAK int launcher_model_virtual_stylus_available(const launcher_model *m) {
  return m && m->virtual_stylus_offered;
}
// Returns 1 (go ahead) when there is no model, or the patch is not offered, or it is not enabled.
// Otherwise it writes a message into rom_patch_message and returns 0, and launcher_play_pressed
// answers that by switching to view 4 instead of starting.
WEAK int launcher_model_prepare_rom_patch(launcher_model *m) {
  if (!m || !m->rom_patch_offered || !m->settings.rom_patch_enabled) return 1;
  launcher_copy_text(m->rom_patch_message, sizeof m->rom_patch_message,
                     "ROM patches are not available in this build.");
  return 0;
}
// With this definition BIOS never blocks play, so launcher_play_pressed never reaches the prompt
// below. The prompt only raises bios_play_prompt_open for whatever draws it.
WEAK int launcher_model_bios_blocks_play(const launcher_model *) { return 0; }
WEAK void launcher_model_bios_play_prompt(launcher_model *m) {
  if (m) m->bios_play_prompt_open = 1;
}
// Passes the path straight to launcher_model_set_bios_path without checking the file.
WEAK void launcher_model_request_bios_path(launcher_model *m, const char *path) {
  launcher_model_set_bios_path(m, path);
}

// ---- cards ----

#if defined(HOVRA_HAVE_IMGUI)
namespace {
ImVec4 v4(const launcher_color &c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Opens a bordered card child, and every call needs a matching ImGui::EndChild by the caller. With
// fill, the 0,0 size makes the child take all remaining space. Without it, AutoResizeY makes the
// height follow the content.
void card_begin(const char *id, const char *title, bool fill) {
  ImGui::BeginChild(id, ImVec2(0, 0), fill ? ImGuiChildFlags_Borders
                                           : ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  launcher_card_header(title);
}

// A card that does not fill, showing only its header and a disabled "not available" line.
void placeholder_card(const char *id, const char *title) {
  card_begin(id, title, false);
  ImGui::TextDisabled("%s", "Not available in this build.");
  ImGui::EndChild();
}
}  // namespace

// Dereferences m and th without checks, so callers must pass both.
WEAK void launcher_panel_game_draw(launcher_model *m, const launcher_theme *th) {
  card_begin("game", "GAME", g_launcher_game_card_fill != 0);
  const float w = ImGui::GetContentRegionAvail().x;
  launcher_centered_image(&g_launcher_textures[LAUNCHER_TEX_BOXART], w, 248, w);
  ImGui::Dummy(ImVec2(0, 10));
  // Falls back to "ROM" when the console gives no media noun or an empty one.
  const char *noun = m->media_noun && m->media_noun[0] ? m->media_noun : "ROM";
  const int verified = launcher_model_rom_verified(m);
  char status[64];
  // No media wins over the verdict and gives "No ROM loaded"; otherwise the text is "ROM verified"
  // or "ROM not recognized". The mark and colour still follow the verdict even when nothing is
  // loaded.
  if (!m->media_selected) snprintf(status, sizeof status, "No %s loaded", noun);
  else snprintf(status, sizeof status, verified ? "%s verified" : "%s not recognized", noun);
  launcher_verdict_mark(verified, th);
  ImGui::SameLine(0.0f, 6.0f);
  ImGui::TextColored(v4(verified ? th->good : th->warn), "%s", status);
  ImGui::Dummy(ImVec2(0, 10));
  if (m->region && m->region[0]) {
    launcher_field_label("Region", th, 76);
    ImGui::TextUnformatted(m->region);
  }
  launcher_field_label("File", th, 76);
  ImGui::TextUnformatted(m->media_file_name);
  ImGui::Dummy(ImVec2(0, 12));
  char label[48];
  // Both halves go through the translation lookup. With a 48-byte buffer, snprintf cuts a long
  // translation short.
  snprintf(label, sizeof label, "%s %s", launcher_i18n_text("Browse For"), launcher_i18n_text(noun));
  // The button spans the full width. Kind 0 asks for a game file, and from_setup 0 keeps the
  // picker out of the setup flow.
  if (ImGui::Button(label, ImVec2(w, 34))) {
    char title[64];
    snprintf(title, sizeof title, "Select %s", noun);
    const launcher_console_desc *c = m->console;
    // Uses the console's file patterns only when it lists at least one; otherwise the picker gets
    // no patterns.
    if (c && c->file_patterns && c->file_pattern_count > 0)
      launcher_request_file(m, 0, title, c->file_patterns, c->file_pattern_count, c->file_type_label, 0);
    else
      launcher_request_file(m, 0, title, NULL, 0, NULL, 0);
  }
  if (m->message[0]) {
    ImGui::PushStyleColor(ImGuiCol_Text, v4(th->warn));
    ImGui::TextWrapped("%s", m->message);
    ImGui::PopStyleColor();
  }
  ImGui::EndChild();
}

WEAK void launcher_panel_controller_draw(launcher_model *m, const launcher_theme *th) {
  card_begin("controller", "CONTROLLER", false);
  launcher_field_label("Player 1", th, 0);
  // player_source 2 is Gamepad, 1 is Keyboard, and any other value is None.
  ImGui::TextUnformatted(m->settings.player_source[0] == 2   ? "Gamepad"
                         : m->settings.player_source[0] == 1 ? "Keyboard"
                                                             : "None");
  // Width -1 stretches the button to the right edge. The button opens the configuration for player
  // index 0.
  if (ImGui::Button(launcher_i18n_text("Configure"), ImVec2(-1, 34))) launcher_model_open_config(m, 0);
  ImGui::EndChild();
}

WEAK void launcher_panel_identity_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("identity", "ONLINE NAME");
}
WEAK void launcher_panel_save_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("save", "SAVES");
}
WEAK void launcher_panel_tpak_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("tpak", "TRANSFER PAK");
}
WEAK void launcher_panel_video_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("video", "VIDEO");
}
WEAK void launcher_panel_audio_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("audio", "AUDIO");
}
WEAK void launcher_panel_input_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("input", "INPUT");
}
WEAK void launcher_panel_system_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("system", "SYSTEM");
}
WEAK void launcher_panel_solar_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("solar", "SOLAR SENSOR");
}
WEAK void launcher_panel_hotkeys_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("hotkeys", "HOTKEYS");
}
WEAK void launcher_panel_controller_config_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("controller_config", "CONTROLLER CONFIGURATION");
}
#else
// Without ImGui every card draws nothing.
WEAK void launcher_panel_game_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_controller_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_identity_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_save_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_tpak_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_video_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_audio_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_input_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_system_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_solar_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_hotkeys_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_controller_config_draw(launcher_model *, const launcher_theme *) {}
#endif

// The desktop dialog is not wired in here: every request opens the built-in browser, starting
// in the selected file's folder, else HOME, else the current folder.
WEAK void launcher_request_file(launcher_model *m, int kind, const char *title,
                                const char *const *patterns, int count, const char *description,
                                int from_setup) {
  // Starts from a cleared picker so that patterns, selection and folder from an earlier request do
  // not carry over.
  launcher_picker_reset();
  launcher_picker_state &s = g_launcher_picker;
  s.picker_open = 1;
  s.picker_embedded = from_setup ? 1 : 0;
  s.picker_kind = kind;
  // An empty or null title falls back by kind: 1 is BIOS, 2 is toolchain zip, and anything else is
  // a game file.
  launcher_copy_text(s.picker_title, sizeof s.picker_title,
                     title && title[0] ? title
                     : kind == 1       ? "Select BIOS file"
                     : kind == 2       ? "Select toolchain zip"
                                       : "Select game file");
  // Copies at most LAUNCHER_PICKER_PATTERNS patterns into 32-byte slots. Null entries are skipped
  // without using a slot.
  for (int i = 0; patterns && i < count && s.picker_pattern_count < LAUNCHER_PICKER_PATTERNS; i++)
    if (patterns[i]) launcher_copy_text(s.picker_patterns[s.picker_pattern_count++], 32, patterns[i]);
  launcher_copy_text(s.picker_description, sizeof s.picker_description, description);
  struct stat st;
  // Only a game request (kind 0) with a model starts from the current media. BIOS and toolchain
  // requests go straight to HOME.
  const char *media = m && kind == 0 ? m->media_path : "";
  // The media path counts only if it names an existing regular file. It is then preselected, and
  // its folder becomes the start.
  if (media[0] && stat(media, &st) == 0 && S_ISREG(st.st_mode)) {
    launcher_copy_text(s.picker_selected, sizeof s.picker_selected, media);
    launcher_copy_text(s.picker_directory, sizeof s.picker_directory, media);
    // Cuts the path at its last slash: "/home/u/roms/a.bin" leaves "/home/u/roms", while "/a.bin"
    // keeps the slash and leaves "/". A path with no slash stays whole, fails the directory test
    // below and falls back to the current folder.
    if (char *slash = strrchr(s.picker_directory, '/')) *(slash == s.picker_directory ? slash + 1 : slash) = 0;
  } else if (const char *home = getenv("HOME")) {
    launcher_copy_text(s.picker_directory, sizeof s.picker_directory, home);
  }
  // Whatever was chosen must be an existing directory. If it is not (HOME unset, or the folder
  // gone), the current working folder is used, and an empty string if even that fails.
  if (!s.picker_directory[0] || stat(s.picker_directory, &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (!getcwd(s.picker_directory, sizeof s.picker_directory)) s.picker_directory[0] = 0;
  }
  s.picker_focus_file = 1;
}
