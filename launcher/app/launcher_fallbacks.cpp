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


#if defined(HOVRA_HAVE_SDL3)



#else
#endif


// ---- gamepads ----


// ---- binding dispatch ----

WEAK void launcher_binds_sync_psx_pad_sources(launcher_model *, const launcher_pad_snapshot *, int) {}
WEAK void launcher_binds_prepare_psx_launch(launcher_model *, const launcher_pad_snapshot *, int) {}

// ---- model controls ----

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

WEAK void launcher_panel_identity_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("identity", "ONLINE NAME");
}
WEAK void launcher_panel_save_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("save", "SAVES");
}
WEAK void launcher_panel_tpak_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("tpak", "TRANSFER PAK");
}
WEAK void launcher_panel_system_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("system", "SYSTEM");
}
WEAK void launcher_panel_solar_draw(launcher_model *, const launcher_theme *) {
  placeholder_card("solar", "SOLAR SENSOR");
}
#else
WEAK void launcher_panel_identity_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_save_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_tpak_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_system_draw(launcher_model *, const launcher_theme *) {}
WEAK void launcher_panel_solar_draw(launcher_model *, const launcher_theme *) {}
#endif
