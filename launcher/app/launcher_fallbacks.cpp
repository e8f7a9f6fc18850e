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

#define WEAK __attribute__((weak))


namespace {
int g_quit_sdl_flag = 1;
int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

// ---- window shell ----

WEAK void launcher_platform_set_quit_sdl(int flag) { g_quit_sdl_flag = flag; }

#if defined(HOVRA_HAVE_SDL3)
WEAK void launcher_platform_refresh_metrics(launcher_window *w) {
  if (!w || !w->sdl_window) return;
  int a = 0, b = 0;
  SDL_GetWindowSize(w->sdl_window, &a, &b);
  w->width = a, w->height = b;
  SDL_GetWindowSizeInPixels(w->sdl_window, &a, &b);
  w->pixel_width = a, w->pixel_height = b;
  const float s = SDL_GetWindowDisplayScale(w->sdl_window);
  w->scale = s > 0.0f ? s : 1.0f;
}

WEAK int launcher_platform_open(launcher_window *w, const char *title, int width, int height) {
  if (!w) return 0;
  memset(w, 0, sizeof *w);
  launcher_boot_timing_mark("pnk:platform_open:begin");
  if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD | SDL_INIT_EVENTS)) {
    fprintf(stderr, "[launcher] SDL_Init failed: %s\n", SDL_GetError());
    if (g_quit_sdl_flag) SDL_Quit();
    return 0;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  w->sdl_window = SDL_CreateWindow(title ? title : "Launcher", width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
  if (!w->sdl_window) {
    fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", SDL_GetError());
  } else if (!(w->gl_context = SDL_GL_CreateContext(w->sdl_window))) {
    fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", SDL_GetError());
    SDL_DestroyWindow(w->sdl_window);
    w->sdl_window = NULL;
  }
  if (!w->sdl_window) {
    if (g_quit_sdl_flag) SDL_Quit();
    return 0;
  }
  SDL_GL_MakeCurrent(w->sdl_window, w->gl_context);
  SDL_GL_SetSwapInterval(1);
  launcher_platform_refresh_metrics(w);
  launcher_boot_timing_mark("pnk:platform_open:window+gl_ready");
  return 1;
}

WEAK void launcher_platform_present(launcher_window *w) {
  if (w && w->sdl_window) SDL_GL_SwapWindow(w->sdl_window);
}

WEAK void launcher_platform_close(launcher_window *w) {
  if (!w) return;
  if (w->gl_context) SDL_GL_DestroyContext(w->gl_context);
  if (w->sdl_window) SDL_DestroyWindow(w->sdl_window);
  w->gl_context = NULL;
  w->sdl_window = NULL;
  if (g_quit_sdl_flag) SDL_Quit();
}
#else
WEAK void launcher_platform_refresh_metrics(launcher_window *) {}
WEAK int launcher_platform_open(launcher_window *w, const char *, int, int) {
  if (w) memset(w, 0, sizeof *w);
  fprintf(stderr, "[launcher] SDL_Init failed: built without SDL\n");
  return 0;
}
WEAK void launcher_platform_present(launcher_window *) {}
WEAK void launcher_platform_close(launcher_window *) {}
#endif

WEAK void launcher_platform_set_icon(launcher_window *, const char *) {}
WEAK launcher_texture launcher_texture_load(const char *) { return launcher_texture{0, 0, 0}; }
WEAK launcher_texture launcher_texture_load_colorkey(const char *, int) {
  return launcher_texture{0, 0, 0};
}
WEAK void launcher_texture_free(launcher_texture *t) {
  if (t) t->id = 0;
}

// ---- gamepads ----

WEAK int launcher_input_poll(launcher_pad_snapshot *, int, int) { return 0; }
WEAK uint32_t launcher_input_gamepad_button_mask(int32_t) { return 0; }
WEAK int launcher_input_gamepad_at_rest(int32_t) { return 1; }
WEAK void launcher_input_shutdown(void) {}

// ---- binding dispatch ----

WEAK void launcher_binds_load(launcher_model *, const char *, const char *) {}
WEAK void launcher_binds_set_button(launcher_model *, int, int, int32_t) {}
WEAK void launcher_binds_set_pad_button(launcher_model *, int, int, int, int, int) {}
WEAK void launcher_binds_set_hotkey(launcher_model *, int, int32_t, uint16_t) {}
WEAK int launcher_binds_wants_pad_capture(const launcher_model *, int) { return 0; }
WEAK void launcher_binds_set_camera(launcher_model *, int, int32_t) {}
WEAK void launcher_binds_set_button_slot(launcher_model *, int, int, int, int32_t) {}
WEAK void launcher_binds_set_field(launcher_model *, int, int, int, int, int) {}
WEAK void launcher_binds_sync_psx_pad_sources(launcher_model *, const launcher_pad_snapshot *, int) {}
WEAK void launcher_binds_prepare_psx_launch(launcher_model *, const launcher_pad_snapshot *, int) {}
WEAK const char *launcher_binding_label(int32_t code) {
  static char text[32];
  if (code <= 0) return "(unbound)";
  if (code < 100) snprintf(text, sizeof text, "Button %d", code - 1);
  else if (code < 1000) snprintf(text, sizeof text, "Axis %d%c", (code - 100) / 2, code % 2 ? '+' : '-');
  else snprintf(text, sizeof text, "Chord %d", code - 1000);
  return text;
}

// ---- model controls ----

WEAK void launcher_model_request_skip_toggle(launcher_model *m) {
  if (!m) return;
  if (m->settings.skip_launcher) m->settings.skip_launcher = 0;
  else m->skip_confirm_open = 1;
}
WEAK void launcher_model_skip_confirm(launcher_model *m) {
  if (!m) return;
  m->settings.skip_launcher = 1;
  m->skip_confirm_open = 0;
}
WEAK void launcher_model_skip_cancel(launcher_model *m) {
  if (m) m->skip_confirm_open = 0;
}
WEAK void launcher_model_begin_capture(launcher_model *m, int32_t b) {
  if (!m) return;
  const int n = m->console ? clampi(m->console->button_count, 0, LAUNCHER_MAX_INPUTS) : 12;
  if (b < 0 || b >= n) return;
  m->capturing = 1, m->capture_index = b, m->capture_slot = 0, m->capture_mouse_ok = 1;
  m->camera_capture = m->capture_pad = m->assist_capture = m->hotkey_capture = 0;
}
WEAK void launcher_model_begin_hk_capture(launcher_model *m, int32_t hotkey) {
  if (!m || hotkey < 0 || hotkey >= LAUNCHER_HOTKEYS) return;
  m->capturing = m->camera_capture = 0;
  m->hotkey_capture = 1, m->hotkey_index = hotkey;
}
WEAK void launcher_model_begin_assist_capture(launcher_model *m, int32_t index, int32_t pad) {
  if (!m || !m->assist_binds_offered || index < 0 || index >= m->assist_bind_count) return;
  m->capturing = 1, m->assist_capture = 1, m->capture_pad = pad ? 1 : 0;
  m->capture_index = index, m->capture_slot = 0;
}
WEAK void launcher_model_set_captured_key(launcher_model *m, int32_t code) {
  if (!m || !m->capturing || m->capture_pad) return;
  if (m->assist_capture) {
    if (m->capture_index >= 0 && m->capture_index < m->assist_bind_count && m->capture_index < 8)
      m->settings.assist_keys[m->capture_index] = code;
    return;
  }
  const int p = clampi(m->config_player, 0, 7);
  if (m->capture_index >= 0 && m->capture_index < LAUNCHER_MAX_INPUTS) m->settings.key_codes[p][m->capture_index] = code;
}
WEAK void launcher_model_set_captured_pad(launcher_model *m, int32_t code) {
  if (!m || !m->capturing || !m->capture_pad) return;
  if (m->assist_capture) {
    if (m->capture_index >= 0 && m->capture_index < m->assist_bind_count && m->capture_index < 8)
      m->settings.assist_pad_codes[m->capture_index] = code;
    return;
  }
  const int p = clampi(m->config_player, 0, 7);
  if (m->capture_index >= 0 && m->capture_index < LAUNCHER_MAX_INPUTS) m->settings.pad_codes[p][m->capture_index] = code;
}
WEAK void launcher_model_cancel_capture(launcher_model *m) {
  if (!m) return;
  m->capturing = m->capture_pad = m->assist_capture = m->map_all_active = m->map_all_release_wait = 0;
  m->map_all_step = 0;
}
WEAK void launcher_model_map_all_advance(launcher_model *m) { launcher_model_cancel_capture(m); }
WEAK void launcher_model_cancel_hk_capture(launcher_model *m) {
  if (m) m->hotkey_capture = 0;
}
WEAK void launcher_model_cancel_camera_capture(launcher_model *m) {
  if (m) m->camera_capture = 0;
}
WEAK void launcher_model_reset_assist_bindings(launcher_model *m) {
  if (!m || !m->assist_binds_offered) return;
  memcpy(m->settings.assist_keys, m->assist_default_keys, sizeof m->settings.assist_keys);
  memcpy(m->settings.assist_pad_codes, m->assist_default_pad_codes, sizeof m->settings.assist_pad_codes);
}
WEAK void launcher_model_set_source(launcher_model *m, int32_t player, int32_t source, int32_t id,
                                    const char *name, const char *guid) {
  if (!m) return;
  const int p = clampi(player, 0, 7);
  m->settings.player_source[p] = clampi(source, 0, 2);
  m->pad_instance_ids[p] = source == 2 ? id : 0;
  launcher_copy_text(m->pad_names[p], sizeof m->pad_names[p], source == 2 ? (name ? name : "Gamepad") : "");
  launcher_copy_text(m->settings.pad_guid[p], sizeof m->settings.pad_guid[p], source == 2 ? guid : "");
}
WEAK int launcher_model_visible_player_count(const launcher_model *m) {
  return m ? clampi(m->max_players, 1, 8) : 1;
}
WEAK int launcher_model_multitap_available(const launcher_model *) { return 0; }
WEAK int launcher_model_multitap_analog_available(const launcher_model *) { return 0; }
WEAK int launcher_model_virtual_stylus_available(const launcher_model *m) {
  return m && m->virtual_stylus_offered;
}
WEAK int launcher_model_prepare_rom_patch(launcher_model *m) {
  if (!m || !m->rom_patch_offered || !m->settings.rom_patch_enabled) return 1;
  launcher_copy_text(m->rom_patch_message, sizeof m->rom_patch_message,
                     "ROM patches are not available in this build.");
  return 0;
}
WEAK int launcher_model_bios_blocks_play(const launcher_model *) { return 0; }
WEAK void launcher_model_bios_play_prompt(launcher_model *m) {
  if (m) m->bios_play_prompt_open = 1;
}
WEAK void launcher_model_request_bios_path(launcher_model *m, const char *path) {
  launcher_model_set_bios_path(m, path);
}

// ---- cards ----

#if defined(HOVRA_HAVE_IMGUI)
namespace {
ImVec4 v4(const launcher_color &c) { return ImVec4(c.r, c.g, c.b, c.a); }

void card_begin(const char *id, const char *title, bool fill) {
  ImGui::BeginChild(id, ImVec2(0, 0), fill ? ImGuiChildFlags_Borders
                                           : ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  launcher_card_header(title);
}

void placeholder_card(const char *id, const char *title) {
  card_begin(id, title, false);
  ImGui::TextDisabled("%s", "Not available in this build.");
  ImGui::EndChild();
}
}  // namespace

WEAK void launcher_panel_game_draw(launcher_model *m, const launcher_theme *th) {
  card_begin("game", "GAME", g_launcher_game_card_fill != 0);
  const float w = ImGui::GetContentRegionAvail().x;
  launcher_centered_image(&g_launcher_textures[LAUNCHER_TEX_BOXART], w, 248, w);
  ImGui::Dummy(ImVec2(0, 10));
  const char *noun = m->media_noun && m->media_noun[0] ? m->media_noun : "ROM";
  const int verified = launcher_model_rom_verified(m);
  char status[64];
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
  snprintf(label, sizeof label, "%s %s", launcher_i18n_text("Browse For"), launcher_i18n_text(noun));
  if (ImGui::Button(label, ImVec2(w, 34))) {
    char title[64];
    snprintf(title, sizeof title, "Select %s", noun);
    const launcher_console_desc *c = m->console;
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
  ImGui::TextUnformatted(m->settings.player_source[0] == 2   ? "Gamepad"
                         : m->settings.player_source[0] == 1 ? "Keyboard"
                                                             : "None");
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
  launcher_picker_reset();
  launcher_picker_state &s = g_launcher_picker;
  s.picker_open = 1;
  s.picker_embedded = from_setup ? 1 : 0;
  s.picker_kind = kind;
  launcher_copy_text(s.picker_title, sizeof s.picker_title,
                     title && title[0] ? title
                     : kind == 1       ? "Select BIOS file"
                     : kind == 2       ? "Select toolchain zip"
                                       : "Select game file");
  for (int i = 0; patterns && i < count && s.picker_pattern_count < LAUNCHER_PICKER_PATTERNS; i++)
    if (patterns[i]) launcher_copy_text(s.picker_patterns[s.picker_pattern_count++], 32, patterns[i]);
  launcher_copy_text(s.picker_description, sizeof s.picker_description, description);
  struct stat st;
  const char *media = m && kind == 0 ? m->media_path : "";
  if (media[0] && stat(media, &st) == 0 && S_ISREG(st.st_mode)) {
    launcher_copy_text(s.picker_selected, sizeof s.picker_selected, media);
    launcher_copy_text(s.picker_directory, sizeof s.picker_directory, media);
    if (char *slash = strrchr(s.picker_directory, '/')) *(slash == s.picker_directory ? slash + 1 : slash) = 0;
  } else if (const char *home = getenv("HOME")) {
    launcher_copy_text(s.picker_directory, sizeof s.picker_directory, home);
  }
  if (!s.picker_directory[0] || stat(s.picker_directory, &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (!getcwd(s.picker_directory, sizeof s.picker_directory)) s.picker_directory[0] = 0;
  }
  s.picker_focus_file = 1;
}
