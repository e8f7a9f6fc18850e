// The constant table of the launcher's cards: id, view, column, availability and draw function.
// The console rows' page lists name the ids each console shows.
#include <string.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_services.h"

int launcher_panel_identity_available(const launcher_model *m) {
  return m && m->identity_name_offered;
}
// The save card shows when the console's save_kind is 2, or when it is 1 and the model has a save
// path. For example, save_kind 1 without a path gives 0, and any other kind gives 0. A null model
// or console also gives 0.
int launcher_panel_save_available(const launcher_model *m) {
  if (!m || !m->console) return 0;
  return m->console->save_kind == 2 || (m->console->save_kind == 1 && m->has_save_path);
}
int launcher_panel_tpak_available(const launcher_model *m) { return m && m->tpak_slot_count > 0; }
// Available when any one of the three model checks passes; unlike its neighbours, this passes the
// model on without a null check.
int launcher_panel_input_available(const launcher_model *m) {
  return launcher_model_multitap_available(m) || launcher_model_multitap_analog_available(m) ||
         launcher_model_virtual_stylus_available(m);
}
int launcher_panel_system_available(const launcher_model *m) { return m && m->bios_required; }
int launcher_panel_solar_available(const launcher_model *m) { return m && m->solar_offered; }

namespace {

// The NULL id entry is the sentinel that marks the table's end for launcher_panel_find and for
// anyone walking launcher_panels_all, so it must stay last. A NULL availability callback means the
// card always shows.
const launcher_panel kPanels[] = {
    {"game", 0, 0, NULL, launcher_panel_game_draw},
    {"controller", 0, 1, NULL, launcher_panel_controller_draw},
    {"identity", 0, 1, launcher_panel_identity_available, launcher_panel_identity_draw},
    {"save", 0, 2, launcher_panel_save_available, launcher_panel_save_draw},
    {"tpak", 0, 2, launcher_panel_tpak_available, launcher_panel_tpak_draw},
    {"video", 1, 0, NULL, launcher_panel_video_draw},
    {"audio", 1, 1, NULL, launcher_panel_audio_draw},
    {"input", 1, 1, launcher_panel_input_available, launcher_panel_input_draw},
    {"system", 1, 1, launcher_panel_system_available, launcher_panel_system_draw},
    {"solar", 1, 1, launcher_panel_solar_available, launcher_panel_solar_draw},
    {"hotkeys", 1, 2, NULL, launcher_panel_hotkeys_draw},
    {"controller_config", 2, 2, NULL, launcher_panel_controller_config_draw},
    {NULL, 0, 0, NULL, NULL},
};

}  // namespace

const launcher_panel *launcher_panels_all(void) { return kPanels; }

// A linear strcmp scan that returns the first match, so a duplicated id would hide later entries;
// a null or unknown id gives NULL.
const launcher_panel *launcher_panel_find(const char *id) {
  if (!id) return NULL;
  for (const launcher_panel *p = kPanels; p->id; p++)
    if (strcmp(p->id, id) == 0) return p;
  return NULL;
}

int launcher_panel_available(const launcher_panel *p, const launcher_model *m) {
  if (!p) return 0;
  // Cards without an availability callback are always available; otherwise any nonzero callback
  // result is normalized to 1.
  if (!p->available) return 1;
  return p->available(m) ? 1 : 0;
}

// The list must end with a NULL pointer; returns 1 on the first exact match and 0 for a null list,
// a null id or no match.
int launcher_panel_listed(const char *const *list, const char *id) {
  if (!list || !id) return 0;
  for (int i = 0; list[i]; i++)
    if (strcmp(list[i], id) == 0) return 1;
  return 0;
}
