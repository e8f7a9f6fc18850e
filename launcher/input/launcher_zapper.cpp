// The Zapper options of the nes console's key-binds file: aiming with the mouse and the
// crosshair, flipped in the model and written at once.
#include "launcher/input/launcher_binds.h"
#include "launcher/stores/nes_binds.h"

namespace {
const char *zapper_file() {
  return g_launcher_keybinds_path && g_launcher_keybinds_path[0] ? g_launcher_keybinds_path
                                                                 : "keybinds.ini";
}
}  // namespace

void launcher_model_toggle_zapper_mouse(launcher_model *m) {
  if (!m) return;
  m->zapper_mouse_aim = m->zapper_mouse_aim ? 0 : 1;
  pnk_nes_zapper_set(zapper_file(), m->zapper_mouse_aim, m->zapper_crosshair);
}

void launcher_model_toggle_zapper_crosshair(launcher_model *m) {
  if (!m) return;
  m->zapper_crosshair = m->zapper_crosshair ? 0 : 1;
  pnk_nes_zapper_set(zapper_file(), m->zapper_mouse_aim, m->zapper_crosshair);
}
