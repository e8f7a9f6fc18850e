// The host's keys against the keys the controller page and the hotkeys card bind.
#include "launcher/input/launcher_host_keys.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "base/host_keys.h"
#include "launcher/binds/snes_keybinds.h"
#include "launcher/input/launcher_binds.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL_keyboard.h>
#endif

namespace {

// The hotkey key whose binding the host reads for its FPS readout. fps_index finds it by this name
// in the hotkey table rather than by a fixed index, so the table's order can change without
// breaking these checks.
const char kFpsHotkey[] = "DisplayPerf";

// Linear search over the names from launcher_hotkey_key. It returns -1 when no entry matches, and
// launcher_host_keys_fps_scancode then answers 0.
int fps_index(void) {
  for (int i = 0; i < LAUNCHER_HOTKEYS; i++)
    if (strcmp(launcher_hotkey_key(i), kFpsHotkey) == 0) return i;
  return -1;
}

// "Player 1's A button".
void button_text(int player, int input, char *out, size_t cap) {
  // launcher_button_name gives the page input's name. snprintf cuts the sentence to cap, and both
  // callers pass 64-byte buffers.
  snprintf(out, cap, "Player %d's %s button", player, launcher_button_name(input));
}

// The first game button of `player` on `scancode` in page order, or -1.
int button_on(const launcher_model *m, int player, int scancode) {
  // rows lists the keybind store's button ids in page order. The returned b is therefore a page
  // input index that button_text can name.
  int count = 0;
  const int *rows = launcher_keybinds_rows(m, &count);
  for (int b = 0; b < count; b++)
    if (panekit_keybinds_get_button(player, (unsigned)rows[b]) == scancode)
      return b;
  return -1;
}

// Writes the refusal sentence and always returns 1, so callers can return its result directly.
// When holder equals key (a host key) the sentence says "it is the key for"; otherwise it names
// the holder, e.g. key "P", holder "Player 2's B button".
int refuse(char *why, size_t cap, const char *key, const char *target, const char *holder,
           const char *use) {
  // Without a buffer the key is still refused (1), just without a sentence.
  if (!why || !cap) return 1;
  if (strcmp(holder, key) == 0)
    snprintf(why, cap, "%s cannot be the key for %s: it is the key for %s.", key, target, use);
  else
    snprintf(why, cap, "%s cannot be the key for %s: %s is the key for %s.", key, target, holder,
             use);
  return 1;
}

}  // namespace

int32_t launcher_host_keys_fps_scancode(const launcher_model *m) {
  const int index = fps_index();
  if (!m || index < 0) return 0;
  // The label as shown, e.g. "Ctrl+Shift+F". The loop strips these prefixes in any order and any
  // number of times, leaving "F", so a button on F conflicts whatever modifiers the hotkey uses.
  const char *name = m->hotkey_labels[index];
  for (;;) {
    if (strncasecmp(name, "Ctrl+", 5) == 0) name += 5;
    else if (strncasecmp(name, "Alt+", 4) == 0) name += 4;
    else if (strncasecmp(name, "Shift+", 6) == 0) name += 6;
    else break;
  }
  // An empty label or the "(unbound)" text that launcher_binds_set_hotkey shows means no key. The
  // result 0 never matches, because callers reject scancode <= 0 first.
  if (!name[0] || strcmp(name, "(unbound)") == 0) return 0;
#if defined(HOVRA_HAVE_SDL3)
  // SDL resolves the text as a key name, then maps that key to a scancode; a name SDL does not
  // know gives 0.
  const SDL_Keycode key = SDL_GetKeyFromName(name);
  return key == SDLK_UNKNOWN ? 0 : (int32_t)SDL_GetScancodeFromKey(key, NULL);
#else
  // Without SDL no label resolves, so the FPS hotkey never blocks a button.
  return 0;
#endif
}

int launcher_host_keys_refuse_button(const launcher_model *m, int player, int input,
                                     int32_t scancode, char *why, size_t cap) {
  // Non-SNES models, players other than 1 and 2, and scancodes <= 0 all count as free (0).
  if (!m || !launcher_console_is_snes(m) || player < 1 || player > 2 || scancode <= 0) return 0;
  const char *key = launcher_bind_code_label(scancode);
  char target[64];
  button_text(player, input, target, sizeof target);
  // Host keys are checked first, so a key that is both a host key and the FPS hotkey is reported
  // as the host's.
  if (const HovraHostKey *host = HovraHostKeyOf(scancode))
    return refuse(why, cap, key, target, key, host->use);
  // Compares with the FPS binding held in the model's labels, which launcher_binds_read_hotkeys
  // and launcher_binds_set_hotkey keep in step with config.ini.
  if (scancode == launcher_host_keys_fps_scancode(m))
    return refuse(why, cap, key, target, m->hotkey_labels[fps_index()], kHovraFpsHotkeyUse);
  return 0;
}

int launcher_host_keys_refuse_hotkey(const launcher_model *m, int index, int32_t scancode,
                                     int32_t keycode, uint16_t mods, char *why, size_t cap) {
  // Every hotkey but the FPS readout is free, as is anything on a non-SNES model.
  if (!m || !launcher_console_is_snes(m) || index != fps_index() || scancode <= 0) return 0;
  char chord[64];
  launcher_hotkey_text(keycode, mods, chord, sizeof chord);
  const char *key = launcher_bind_code_label(scancode);
  // The sentence names the chord with its modifiers (e.g. "Ctrl+F") when SDL gives a key name,
  // else the bare scancode label.
  const char *shown = chord[0] ? chord : key;
  char target[64];
  snprintf(target, sizeof target, "%s", kHovraFpsHotkeyUse);
  if (const HovraHostKey *host = HovraHostKeyOf(scancode))
    return refuse(why, cap, shown, target, key, host->use);
  for (int player = 1; player <= 2; player++) {
    // Only players whose player_source is 1 are checked; buttons of other players never block the
    // hotkey.
    if (m->settings.player_source[player - 1] != 1) continue;
    const int input = button_on(m, player, scancode);
    if (input < 0) continue;
    char holder[64];
    button_text(player, input, holder, sizeof holder);
    // Stops at the first conflict: player 1 before player 2, and within a player the first button
    // in page order.
    return refuse(why, cap, shown, target, key, holder);
  }
  return 0;
}
