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
}  // namespace

// ---- window shell ----


#if defined(HOVRA_HAVE_SDL3)



#else
#endif


// ---- gamepads ----


// ---- binding dispatch ----


// ---- model controls ----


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
