// Binding dispatch between the launcher model and the binding store of its console (the
// key-binds store for the SNES and every console without a store of its own), and the labels.
#include <stdio.h>
#include <string.h>

#include "launcher/binds/snes_keybinds.h"
#include "launcher/input/launcher_binds.h"
#include "launcher/stores/genesis_gb_binds.h"
#include "launcher/stores/n64_binds.h"
#include "launcher/stores/nes_binds.h"
#include "launcher/stores/psx_binds.h"
#include "launcher/stores/store_text.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keyboard.h>
#endif

namespace {

// Label position b of a key-binds console shows store row kRows[b]. The gba table has ten entries
// and leaves rows 2 and 3 out.
const int kRows[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
const int kGbaRows[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};

// A NULL model, console or id reads as "", which matches no id and so selects the key-binds store.
const char *console_id(const launcher_model *m) {
  return m && m->console && m->console->id ? m->console->id : "";
}

int is_id(const launcher_model *m, const char *id) { return strcmp(console_id(m), id) == 0; }

// The binding store of the model's console; the key-binds store for every console not listed
// and for a model without one.
enum Store { kKeybinds, kPsx, kN64, kNes, kGenesis, kGb };

// gb and gbc share one store. snes, gba and every unlisted id fall through to the key-binds store.
Store store_of(const launcher_model *m) {
  if (is_id(m, "psx")) return kPsx;
  if (is_id(m, "n64")) return kN64;
  if (is_id(m, "nes")) return kNes;
  if (is_id(m, "genesis")) return kGenesis;
  if (is_id(m, "gb") || is_id(m, "gbc")) return kGb;
  return kKeybinds;
}

// The file a store call names: the host's key-binds path when it has one, else the store's own
// default file.
const char *store_path(Store store) {
  // When the host gives a key-binds path, every store names that same file. The per-store defaults
  // apply only without one.
  if (g_launcher_keybinds_path && g_launcher_keybinds_path[0]) return g_launcher_keybinds_path;
  switch (store) {
    case kN64: return "input.cfg";
    case kGenesis: return "settings.ini";
    case kGb: return "runtime_prefs.ini";
    default: return "keybinds.ini";
  }
}

// The n64 device a player's bindings live on: the pad device for a gamepad player.
unsigned n64_device(const launcher_model *m, int index) {
  // player_source 2 picks the gamepad device and anything else the keyboard device, so players
  // with the same source share one device's bindings.
  return m->settings.player_source[index] == 2 ? PNK_N64_GAMEPAD : PNK_N64_KEYBOARD;
}

// Treats an empty name and the placeholder "Gamepad" alike as having no real controller name.
int pad_name_missing(const char *name) { return !name[0] || strcmp(name, "Gamepad") == 0; }

void put_label(char *label, const char *text) {
  launcher_copy_text(label, LAUNCHER_LABEL_SIZE, text);
}

const char *scancode_name(int32_t code) {
#if defined(HOVRA_HAVE_SDL3)
  // The range check keeps 0 and out-of-range codes away from SDL. Without SDL3 no code has a name,
  // so every non-mouse code is labelled "(unbound)".
  if (code > 0 && code < SDL_SCANCODE_COUNT) return SDL_GetScancodeName((SDL_Scancode)code);
#else
  (void)code;
#endif
  return NULL;
}

}  // namespace

void launcher_binds_show_store_error(launcher_model *m) {
  if (m) pnk_store::take_error(m->message, sizeof m->message);
}

int launcher_console_is_n64(const launcher_model *m) { return is_id(m, "n64"); }
int launcher_console_is_gb(const launcher_model *m) { return is_id(m, "gb") || is_id(m, "gbc"); }
int launcher_console_is_snes(const launcher_model *m) { return is_id(m, "snes"); }

const int *launcher_keybinds_rows(const launcher_model *m, int *count) {
  int gba = is_id(m, "gba");
  // count is optional. gba yields 10 rows and every other console 12.
  if (count) *count = gba ? 10 : 12;
  return gba ? kGbaRows : kRows;
}

const char *launcher_bind_code_label(int32_t code) {
  static const char *const kMouse[5] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};
  // Codes 513 to 517 are the five mouse buttons, so 515 gives "Mouse3". Any other code uses its
  // SDL scancode name, and a missing or empty name shows as "(unbound)".
  if (code >= 513 && code <= 517) return kMouse[code - 513];
  const char *name = scancode_name(code);
  return name && name[0] ? name : "(unbound)";
}

const char *launcher_pad_input_label(int kind, int index, int direction,
                                     char dest[LAUNCHER_LABEL_SIZE]) {
  // The returned pointer is this shared static buffer, so each call overwrites the previous
  // result. dest receives a private copy when one is given.
  static char buffer[LAUNCHER_LABEL_SIZE];
  const char *name = NULL;
#if defined(HOVRA_HAVE_SDL3)
  if (kind == 2) name = SDL_GetGamepadStringForAxis((SDL_GamepadAxis)index);
  if (kind == 1) name = SDL_GetGamepadStringForButton((SDL_GamepadButton)index);
#endif
  // kind 2 is an axis shown with its sign: a negative direction gives '-' and zero or positive
  // gives '+', for example "axis+" when SDL has no name. kind 1 is a button name. Any other kind,
  // or an unnamed button, shows "(unbound)".
  if (kind == 2)
    snprintf(buffer, sizeof buffer, "%s%c", name && name[0] ? name : "axis",
             direction < 0 ? '-' : '+');
  else
    launcher_copy_text(buffer, sizeof buffer, kind == 1 && name && name[0] ? name : "(unbound)");
  if (dest) launcher_copy_text(dest, LAUNCHER_LABEL_SIZE, buffer);
  return buffer;
}

void launcher_binds_refresh_player(launcher_model *m, int player) {
  if (!m || player < 1 || player > LAUNCHER_MAX_PLAYERS) return;
  Store store = store_of(m);
  const char *path = store_path(store);
  int i = player - 1;
  // In bind_labels, row 0 holds primary keys, row 1 alternate keys and row 2 pad inputs, each
  // indexed by zero-based player.
  char(*keys)[LAUNCHER_LABEL_SIZE] = m->bind_labels[0][i];
  char(*alts)[LAUNCHER_LABEL_SIZE] = m->bind_labels[1][i];
  char(*pads)[LAUNCHER_LABEL_SIZE] = m->bind_labels[2][i];
  switch (store) {
    case kPsx: {
      const char *ini = launcher_psx_input_ini_path();
      for (unsigned n = 0; n < PNK_PSX_INPUTS; n++) {
        put_label(keys[n], launcher_bind_code_label(pnk_psx_binds_get_slot(path, i, n, 0)));
        put_label(alts[n], launcher_bind_code_label(pnk_psx_binds_get_slot(path, i, n, 1)));
        // psx pad labels come from the input.ini store, keyed by the player's controller GUID, and
        // not from the key store at path.
        pnk_psx_pad_binds_label(ini, m->settings.pad_guid[i], n, pads[n], LAUNCHER_LABEL_SIZE);
      }
      return;
    }
    case kNes:
      for (unsigned n = 0; n < PNK_NES_BUTTONS; n++)
        put_label(keys[n], launcher_bind_code_label(pnk_nes_binds_get(path, i, n)));
      return;
    case kGenesis:
      for (unsigned n = 0; n < PNK_GENESIS_BUTTONS; n++) {
        put_label(keys[n], launcher_bind_code_label(pnk_genesis_binds_get_key(path, i, n)));
        int kind = 0, index = 0, direction = 0;
        pnk_genesis_binds_get_pad(path, i, n, &kind, &index, &direction);
        launcher_pad_input_label(kind, index, direction, pads[n]);
      }
      return;
    case kGb:
      // The gb store holds a single player, so other players' labels are left as they are.
      if (player != 1) return;
      for (unsigned n = 0; n < PNK_GB_BUTTONS; n++)
        put_label(keys[n], launcher_bind_code_label(pnk_gb_binds_get(path, n)));
      return;
    case kN64: {
      unsigned device = n64_device(m, i);
      for (unsigned n = 0; n < PNK_N64_INPUTS; n++) {
        for (unsigned slot = 0; slot < PNK_N64_SLOTS; slot++) {
          uint32_t kind = 0;
          int32_t value = -1;
          pnk_n64_binds_get(path, device, n, slot, &kind, &value);
          // Slot 0 goes to the primary column and every later slot to the alternate column. A
          // label the store cannot produce (a non-positive return) is emptied.
          char *label = slot ? alts[n] : keys[n];
          if (pnk_n64_binds_label(kind, value, label, LAUNCHER_LABEL_SIZE) <= 0) label[0] = 0;
        }
      }
      return;
    }
    case kKeybinds: break;
  }
  // The key-binds store holds two players, so labels for players 3 and up are not touched.
  if (player > 2) return;
  int count = 0;
  const int *rows = launcher_keybinds_rows(m, &count);
  for (int b = 0; b < count; b++)
    put_label(keys[b],
              launcher_bind_code_label(panekit_keybinds_get_button(player, (unsigned)rows[b])));
  // Only snes also shows gamepad labels, which are read from the gamepad map as tokens.
  if (launcher_console_is_snes(m)) {
    launcher_pad_slots tokens;
    launcher_gamepad_map_read_display(i, tokens);
    for (int b = 0; b < LAUNCHER_PAD_SLOTS; b++) launcher_pad_button_label(tokens[b], pads[b]);
  }
}

void launcher_binds_refresh(launcher_model *m) {
  for (int p = 1; p <= LAUNCHER_MAX_PLAYERS; p++) launcher_binds_refresh_player(m, p);
}

// Places "input.ini" in the folder of the key-binds path: "/cfg/keys.ini" gives "/cfg/input.ini",
// and a path without '/' gives "input.ini". Only '/' separates folders here, and the result lives
// in a static buffer that every call reuses.
const char *launcher_psx_input_ini_path(void) {
  static char path[1024];
  const char *keybinds = g_launcher_keybinds_path && g_launcher_keybinds_path[0]
                             ? g_launcher_keybinds_path : "keybinds.ini";
  const char *slash = strrchr(keybinds, '/');
  size_t folder = slash ? (size_t)(slash - keybinds) + 1 : 0;
  // Caps the folder part at 1023 bytes, so the snprintf below always has room for at least its
  // terminator.
  if (folder > sizeof path - 1) folder = sizeof path - 1;
  memcpy(path, keybinds, folder);
  snprintf(path + folder, sizeof path - folder, "%s", "input.ini");
  return path;
}

// Names a controller from its GUID. An empty GUID gives "Controller", a GUID under 8 characters is
// shown whole, and a longer one only by its last 8, so "0300abcd12345678" gives "Controller
// ...12345678".
void launcher_psx_fallback_pad_name(const char *guid, char *out, size_t size) {
  if (!out || size == 0) return;
  size_t length = guid ? strlen(guid) : 0;
  if (length == 0)
    snprintf(out, size, "Controller");
  else if (length < 8)
    snprintf(out, size, "Controller %s", guid);
  else
    snprintf(out, size, "Controller ...%s", guid + length - 8);
}

void launcher_binds_hydrate_psx_pad_names(launcher_model *m) {
  if (!m) return;
  const char *ini = launcher_psx_input_ini_path();
  for (int i = 0; i < LAUNCHER_MAX_PLAYERS; i++) {
    const char *guid = m->settings.pad_guid[i];
    // Fills only gamepad players that have a GUID and whose shown name is empty or the "Gamepad"
    // placeholder. The store's remembered name is tried first, then the fallback.
    if (m->settings.player_source[i] != 2 || !guid[0] || !pad_name_missing(m->pad_names[i]))
      continue;
    char name[sizeof m->pad_names[i]] = "";
    pnk_psx_pad_binds_name(ini, guid, name, (int)sizeof name);
    if (pad_name_missing(name)) launcher_psx_fallback_pad_name(guid, name, sizeof name);
    launcher_copy_text(m->pad_names[i], sizeof m->pad_names[i], name);
  }
}

void launcher_binds_load(launcher_model *m, const char *config_path, const char *keybinds_path) {
  // The globals are set before the NULL check and before store_path runs, so the paths used here
  // and by every later call follow the new key-binds path.
  g_launcher_config_path = config_path;
  g_launcher_keybinds_path = keybinds_path;
  if (!m) return;
  Store store = store_of(m);
  const char *path = store_path(store);
  switch (store) {
    case kPsx:
      pnk_psx_binds_init(path);
      pnk_psx_pad_binds_init(launcher_psx_input_ini_path());
      launcher_binds_hydrate_psx_pad_names(m);
      break;
    case kN64: pnk_n64_binds_init(path); break;
    case kNes: {
      pnk_nes_binds_init(path);
      int mouse = 0, crosshair = 0;
      pnk_nes_zapper_get(path, &mouse, &crosshair);
      m->zapper_mouse_aim = mouse != 0;
      m->zapper_crosshair = crosshair != 0;
      break;
    }
    case kGenesis: pnk_genesis_binds_init(path); break;
    case kGb: pnk_gb_binds_init(path); break;
    // The store keeps keybinds.ini in the folder of the host's key-binds path, where the game
    // reads it; without a path it is the working directory's.
    case kKeybinds: panekit_keybinds_init(keybinds_path); break;
  }
  // Labels are refreshed only after the store is initialized, and any error the init left is shown
  // last.
  launcher_binds_refresh(m);
  launcher_binds_refresh_camera(m);
  launcher_binds_read_hotkeys(m);
  launcher_binds_show_store_error(m);
}

void launcher_binds_set_button(launcher_model *m, int player, int input, int32_t code) {
  if (!m) return;
  Store store = store_of(m);
  // n64 and psx go to their own setters before the two-player limit below, so they accept players
  // up to LAUNCHER_MAX_PLAYERS.
  if (store == kN64) {
    launcher_binds_set_field(m, player, input, 0, PNK_N64_KEY, code);
    return;
  }
  if (store == kPsx) {
    launcher_binds_set_button_slot(m, player, input, 0, code);
    return;
  }
  if (player < 1 || player > 2 || input < 0) return;
  const char *path = store_path(store);
  char(*keys)[LAUNCHER_LABEL_SIZE] = m->bind_labels[0][player - 1];
  switch (store) {
    case kNes:
      if (input >= PNK_NES_BUTTONS) return;
      pnk_nes_binds_set(path, player - 1, input, code);
      launcher_binds_show_store_error(m);
      // The label is read back from the store instead of being built from code, so it shows what
      // the store kept.
      put_label(keys[input], launcher_bind_code_label(pnk_nes_binds_get(path, player - 1, input)));
      return;
    case kGenesis:
      if (input >= PNK_GENESIS_BUTTONS) return;
      pnk_genesis_binds_set_key(path, player - 1, input, code);
      launcher_binds_show_store_error(m);
      put_label(keys[input],
                launcher_bind_code_label(pnk_genesis_binds_get_key(path, player - 1, input)));
      return;
    case kGb:
      if (player != 1 || input >= PNK_GB_BUTTONS) return;
      pnk_gb_binds_set(path, input, code);
      launcher_binds_show_store_error(m);
      put_label(keys[input], launcher_bind_code_label(pnk_gb_binds_get(path, input)));
      return;
    default: break;
  }
  int count = 0;
  const int *rows = launcher_keybinds_rows(m, &count);
  if (input < 0 || input >= count) return;
  // Code 0 unbinds and is always accepted. Any other code needs a scancode name that keybinds.ini
  // can hold, and mouse codes get their own message.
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
  // The old binding is kept so a failed save puts the in-memory store back to what the file still
  // holds, and the label is then left unchanged.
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

void launcher_binds_set_button_slot(launcher_model *m, int player, int input, int slot,
                                    int32_t code) {
  if (!m || store_of(m) != kPsx || player < 1 || player > LAUNCHER_MAX_PLAYERS) return;
  if (input < 0 || input >= PNK_PSX_INPUTS) return;
  const char *path = store_path(kPsx);
  // Slot 1 writes and labels the alternate column, and any other slot labels the primary column.
  int alternate = slot == 1;
  pnk_psx_binds_set_slot(path, player - 1, input, slot, code);
  launcher_binds_show_store_error(m);
  // The label shows what the store now holds (players above its five read as unbound).
  put_label(m->bind_labels[alternate ? 1 : 0][player - 1][input],
            launcher_bind_code_label(pnk_psx_binds_get_slot(path, player - 1, input, alternate)));
}

void launcher_binds_set_field(launcher_model *m, int player, int input, int slot, int kind,
                              int code) {
  if (!m || store_of(m) != kN64 || player < 1 || player > LAUNCHER_MAX_PLAYERS) return;
  if (input < 0 || input >= PNK_N64_INPUTS || slot < 0 || slot >= PNK_N64_SLOTS) return;
  pnk_n64_binds_set(store_path(kN64), n64_device(m, player - 1), input, slot, (uint32_t)kind,
                    code);
  launcher_binds_show_store_error(m);
  // Refreshes every player because the binding went to a device shared by all players with the
  // same source.
  launcher_binds_refresh(m);
}

void launcher_binds_set_pad_button(launcher_model *m, int player, int input, int kind,
                                   int index, int direction) {
  if (!m || player < 1 || player > LAUNCHER_MAX_PLAYERS || input < 0) return;
  Store store = store_of(m);
  if (store == kPsx) {
    // psx pad bindings are stored per controller GUID, so a player without a GUID cannot take one.
    // The controller's name is remembered beside the bindings.
    const char *guid = m->settings.pad_guid[player - 1];
    if (input >= PNK_PSX_INPUTS || !guid[0]) return;
    const char *ini = launcher_psx_input_ini_path();
    pnk_psx_pad_binds_set(ini, guid, input, kind, index, direction);
    pnk_psx_pad_binds_remember(ini, guid, m->pad_names[player - 1], -1);
    launcher_binds_show_store_error(m);
    pnk_psx_pad_binds_label(ini, guid, input, m->bind_labels[2][player - 1][input],
                            LAUNCHER_LABEL_SIZE);
    return;
  }
  if (player > 2) return;
  if (store == kGenesis) {
    if (input >= PNK_GENESIS_BUTTONS) return;
    const char *path = store_path(kGenesis);
    pnk_genesis_binds_set_pad(path, player - 1, input, kind, index, direction);
    launcher_binds_show_store_error(m);
    int k = 0, x = 0, d = 0;
    pnk_genesis_binds_get_pad(path, player - 1, input, &k, &x, &d);
    launcher_pad_input_label(k, x, d, m->bind_labels[2][player - 1][input]);
    return;
  }
  if (!launcher_console_is_snes(m) || input >= LAUNCHER_PAD_SLOTS) return;
  const char *token = NULL;
  // snes maps gamepad inputs to tokens. A button becomes its token, and only a zero or positive
  // direction on axis index 4 or 5 becomes "L2" or "R2". Anything else is ignored.
  if (kind == 1) token = launcher_pad_button_token(index);
  if (kind == 2 && direction >= 0) token = index == 4 ? "L2" : index == 5 ? "R2" : NULL;
  if (!token) return;
  launcher_pad_slots slots;
  // Reads the whole slot map, changes the one slot this input pages to, and writes the map back. A
  // failed write gets m->message for its reason and leaves the label as it was.
  launcher_gamepad_map_read(player - 1, slots);
  launcher_copy_text(slots[launcher_pad_page_slot(input)], LAUNCHER_PAD_TOKEN_SIZE, token);
  if (!launcher_gamepad_map_write(player - 1, slots, m->message, sizeof m->message)) return;
  launcher_pad_button_label(token, m->bind_labels[2][player - 1][input]);
}

void launcher_binds_reset_player(launcher_model *m, int player) {
  if (!m || player < 1 || player > LAUNCHER_MAX_PLAYERS) return;
  Store store = store_of(m);
  const char *path = store_path(store);
  int i = player - 1;
  // n64 resets the whole device, which other players with the same source share, so every player
  // is refreshed.
  if (store == kN64) {
    pnk_n64_binds_reset_device(path, n64_device(m, i));
    launcher_binds_show_store_error(m);
    launcher_binds_refresh(m);
    return;
  }
  if (store == kPsx) {
    const char *guid = m->settings.pad_guid[i];
    // A player with a GUID loses its controller's pad bindings. Without a GUID, its key bindings
    // are reset instead.
    if (guid[0])
      pnk_psx_pad_binds_reset(launcher_psx_input_ini_path(), guid);
    else
      pnk_psx_binds_reset(path, i);
    launcher_binds_show_store_error(m);
    launcher_binds_refresh_player(m, player);
    return;
  }
  if (player > 2) return;
  switch (store) {
    case kNes: pnk_nes_binds_reset(path, i); break;
    case kGenesis: pnk_genesis_binds_reset(path, i); break;
    case kGb:
      if (player != 1) return;
      pnk_gb_binds_reset(path);
      break;
    default: {
      // A snapshot of the player's key rows, written back into the store when the save fails so
      // that memory matches the file.
      panekit_keybinds_player before = panekit_keybinds_get()[i];
      panekit_keybinds_reset_player(player);
      if (!panekit_keybinds_save()) {
        panekit_keybinds_get()[i] = before;
        snprintf(m->message, sizeof m->message, "Could not save %s: %s", panekit_keybinds_path(),
                 panekit_keybinds_error());
      }
      // snes also resets its gamepad map, even after a failed key save.
      if (launcher_console_is_snes(m))
        launcher_gamepad_map_reset(i, m->message, sizeof m->message);
      break;
    }
  }
  launcher_binds_show_store_error(m);
  launcher_binds_refresh_player(m, player);
}

void launcher_binds_refresh_camera(launcher_model *m) {
  // Camera bindings exist only in the NES store. For any other console these labels are left as
  // they are.
  if (!m || store_of(m) != kNes) return;
  for (unsigned a = 0; a < PNK_NES_CAMERA_ACTIONS; a++)
    put_label(m->camera_labels[a],
              launcher_bind_code_label(pnk_nes_camera_bind_get(store_path(kNes), a)));
}

void launcher_binds_set_camera(launcher_model *m, int action, int32_t code) {
  if (!m || store_of(m) != kNes || action < 0 || action >= PNK_NES_CAMERA_ACTIONS) return;
  const char *path = store_path(kNes);
  pnk_nes_camera_bind_set(path, action, code);
  launcher_binds_show_store_error(m);
  put_label(m->camera_labels[action],
            launcher_bind_code_label(pnk_nes_camera_bind_get(path, action)));
}

void launcher_binds_reset_camera(launcher_model *m) {
  if (!m || store_of(m) != kNes) return;
  pnk_nes_camera_bind_reset(store_path(kNes));
  launcher_binds_show_store_error(m);
  launcher_binds_refresh_camera(m);
}

void launcher_binds_set_zapper(int mouse_aim, int crosshair) {
  // Writes to the NES store's file whatever the model's console is. The toggles that call it check
  // zapper_offered first.
  pnk_nes_zapper_set(store_path(kNes), mouse_aim != 0, crosshair != 0);
}

int launcher_binds_wants_pad_capture(const launcher_model *m, int player) {
  // Only n64 players set to a gamepad source capture pad input for binding.
  if (!m || player < 1 || player > LAUNCHER_MAX_PLAYERS || !launcher_console_is_n64(m)) return 0;
  return m->settings.player_source[player - 1] == 2;
}
