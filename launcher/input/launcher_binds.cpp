// Binding dispatch between the launcher model and the key-binds store, and the labels.
#include <stdio.h>
#include <string.h>

#include "launcher/binds/snes_keybinds.h"
#include "launcher/input/launcher_binds.h"
#include "launcher/input/launcher_console_binds.h"
#include "launcher/stores/psx_binds.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keyboard.h>
#endif

namespace {

const int kRows[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
const int kGbaRows[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};

const char *console_id(const launcher_model *m) {
  return m && m->console && m->console->id ? m->console->id : "";
}

int is_id(const launcher_model *m, const char *id) { return strcmp(console_id(m), id) == 0; }

// Consoles whose binding stores belong to other hosts; this build has none of them.
int has_foreign_store(const launcher_model *m) {
  static const char *const kIds[] = {"psx", "n64", "nes", "genesis", "gb", "gbc"};
  for (const char *id : kIds)
    if (is_id(m, id)) return 1;
  return 0;
}

void put_label(char *label, const char *text) {
  launcher_copy_text(label, LAUNCHER_LABEL_SIZE, text);
}

const char *scancode_name(int32_t code) {
#if defined(HOVRA_HAVE_SDL3)
  if (code > 0 && code < SDL_SCANCODE_COUNT) return SDL_GetScancodeName((SDL_Scancode)code);
#else
  (void)code;
#endif
  return NULL;
}

}  // namespace

int launcher_console_is_n64(const launcher_model *m) { return is_id(m, "n64"); }
int launcher_console_is_gb(const launcher_model *m) { return is_id(m, "gb") || is_id(m, "gbc"); }
int launcher_console_is_snes(const launcher_model *m) { return is_id(m, "snes"); }

const int *launcher_keybinds_rows(const launcher_model *m, int *count) {
  int gba = is_id(m, "gba");
  if (count) *count = gba ? 10 : 12;
  return gba ? kGbaRows : kRows;
}

const char *launcher_bind_code_label(int32_t code) {
  static const char *const kMouse[5] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};
  if (code >= 513 && code <= 517) return kMouse[code - 513];
  const char *name = scancode_name(code);
  return name && name[0] ? name : "(unbound)";
}

const char *launcher_pad_input_label(int kind, int index, int direction,
                                     char dest[LAUNCHER_LABEL_SIZE]) {
  static char buffer[LAUNCHER_LABEL_SIZE];
  const char *name = NULL;
#if defined(HOVRA_HAVE_SDL3)
  if (kind == 2) name = SDL_GetGamepadStringForAxis((SDL_GamepadAxis)index);
  if (kind == 1) name = SDL_GetGamepadStringForButton((SDL_GamepadButton)index);
#endif
  if (kind == 2)
    snprintf(buffer, sizeof buffer, "%s%c", name && name[0] ? name : "axis",
             direction < 0 ? '-' : '+');
  else
    launcher_copy_text(buffer, sizeof buffer, kind == 1 && name && name[0] ? name : "(unbound)");
  if (dest) launcher_copy_text(dest, LAUNCHER_LABEL_SIZE, buffer);
  return buffer;
}

void launcher_binds_refresh_player(launcher_model *m, int player) {
  if (is_id(m, "psx")) {
    launcher_binds_refresh_psx_player(m, player);
    return;
  }
  if (!m || player < 1 || player > 2 || has_foreign_store(m)) return;
  int count = 0;
  const int *rows = launcher_keybinds_rows(m, &count);
  int i = player - 1;
  for (int b = 0; b < count; b++)
    put_label(m->bind_labels[0][i][b],
              launcher_bind_code_label(panekit_keybinds_get_button(player, (unsigned)rows[b])));
  if (launcher_console_is_snes(m)) {
    launcher_pad_slots tokens;
    launcher_gamepad_map_read_display(i, tokens);
    for (int b = 0; b < LAUNCHER_PAD_SLOTS; b++)
      launcher_pad_button_label(tokens[b], m->bind_labels[2][i][b]);
  }
}

void launcher_binds_refresh(launcher_model *m) {
  for (int p = 1; p <= LAUNCHER_MAX_PLAYERS; p++) launcher_binds_refresh_player(m, p);
}

void launcher_binds_load(launcher_model *m, const char *config_path, const char *keybinds_path) {
  g_launcher_config_path = config_path;
  g_launcher_keybinds_path = keybinds_path;
  if (!m) return;
  // The store keeps keybinds.ini in the folder of the host's key-binds path, where the game
  // reads it; without a path it is the working directory's.
  if (!has_foreign_store(m)) panekit_keybinds_init(keybinds_path);
  if (is_id(m, "psx")) {
    pnk_psx_binds_init(keybinds_path && keybinds_path[0] ? keybinds_path : "keybinds.ini");
    pnk_psx_pad_binds_init(launcher_psx_input_ini_path());
    launcher_binds_hydrate_psx_pad_names(m);
  }
  launcher_binds_refresh(m);
  launcher_binds_read_hotkeys(m);
}

void launcher_binds_set_button(launcher_model *m, int player, int input, int32_t code) {
  if (!m || player < 1 || player > 2 || has_foreign_store(m)) return;
  int count = 0;
  const int *rows = launcher_keybinds_rows(m, &count);
  if (input < 0 || input >= count) return;
  if (code != 0) {
    const char *name = scancode_name(code);
    if (!name || !name[0]) {
      if (code >= 513 && code <= 517)
        snprintf(m->message, sizeof m->message,
                 "%s cannot be bound here: keybinds.ini holds keyboard keys only.",
                 launcher_bind_code_label(code));
      else
        snprintf(m->message, sizeof m->message,
                 "That key cannot be bound here: it has no name keybinds.ini can hold.");
      return;
    }
  }
  unsigned row = (unsigned)rows[input];
  int old = panekit_keybinds_get_button(player, row);
  panekit_keybinds_set_button(player, row, code);
  if (!panekit_keybinds_save()) {
    panekit_keybinds_set_button(player, row, old);
    snprintf(m->message, sizeof m->message, "Could not save %s: %s", panekit_keybinds_path(),
             panekit_keybinds_error());
    return;
  }
  put_label(m->bind_labels[0][player - 1][input], launcher_bind_code_label(code));
}

void launcher_binds_set_pad_button(launcher_model *m, int player, int input, int kind,
                                   int index, int direction) {
  if (!m || !launcher_console_is_snes(m) || player < 1 || player > 2) return;
  if (input < 0 || input >= LAUNCHER_PAD_SLOTS) return;
  const char *token = NULL;
  if (kind == 1) token = launcher_pad_button_token(index);
  if (kind == 2 && direction >= 0) token = index == 4 ? "L2" : index == 5 ? "R2" : NULL;
  if (!token) return;
  launcher_pad_slots slots;
  launcher_gamepad_map_read(player - 1, slots);
  launcher_copy_text(slots[launcher_pad_page_slot(input)], LAUNCHER_PAD_TOKEN_SIZE, token);
  if (!launcher_gamepad_map_write(player - 1, slots, m->message, sizeof m->message)) return;
  launcher_pad_button_label(token, m->bind_labels[2][player - 1][input]);
}

void launcher_binds_reset_player(launcher_model *m, int player) {
  if (!m || player < 1 || player > 2 || has_foreign_store(m)) return;
  panekit_keybinds_player before = panekit_keybinds_get()[player - 1];
  panekit_keybinds_reset_player(player);
  if (!panekit_keybinds_save()) {
    panekit_keybinds_get()[player - 1] = before;
    snprintf(m->message, sizeof m->message, "Could not save %s: %s", panekit_keybinds_path(),
             panekit_keybinds_error());
  }
  if (launcher_console_is_snes(m)) launcher_gamepad_map_reset(player - 1, m->message,
                                                              sizeof m->message);
  launcher_binds_refresh_player(m, player);
}

int launcher_binds_wants_pad_capture(const launcher_model *m, int player) {
  if (!m || player < 1 || player > LAUNCHER_MAX_PLAYERS || !launcher_console_is_n64(m)) return 0;
  return m->settings.player_source[player - 1] == 2;
}
