// Start-up's note on keys that serve two uses.
#include "host/keybinds.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <SDL3/SDL_keyboard.h>

#include "base/host_keys.h"
#include "base/keynames.h"

namespace {

// Bounded text builder: `data` holds `cap` bytes and `used` counts the bytes written so far, kept
// at most `cap - 1` so a terminating NUL always fits.
struct Out {
  char *data;
  size_t cap, used;
};

void put(Out *o, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Appends formatted text and cuts it at the end of the buffer. vsnprintf returns the full length
// it wanted, so `used` grows by the smaller of that and the room left minus one. Example: cap 10,
// used 5, text "abcdefg" (n = 7): only "abcd" and the NUL fit, `used` becomes 9, and every later
// call returns at once.
void put(Out *o, const char *format, ...) {
  if (!o->cap || o->used >= o->cap - 1) return;
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(o->data + o->used, o->cap - o->used, format, args);
  va_end(args);
  if (n > 0) o->used += (size_t)n < o->cap - o->used ? (size_t)n : o->cap - 1 - o->used;
}

// "A", "B and X", "Up, Down and Start": the buttons of player 1 among bits.
void put_buttons(Out *o, int32_t bits) {
  // Counts the set bits first so the last button shown gets " and " instead of ", ". Order follows
  // kHovraKeyBindButtons, and each name gets a capital first letter.
  int total = 0, shown = 0;
  for (const HovraKeyBindButton &b : kHovraKeyBindButtons) total += (bits & b.bit) != 0;
  for (const HovraKeyBindButton &b : kHovraKeyBindButtons) {
    if (!(bits & b.bit)) continue;
    shown++;
    put(o, "%s%c%s", shown == 1 ? "" : shown == total ? " and " : ", ", toupper(b.name[0]),
        b.name + 1);
  }
  // The plural is used only when more than one button was listed.
  put(o, " button%s (keybinds.ini)", total > 1 ? "s" : "");
}

// Indexed by `uses`, which is 2 or 3 wherever it is read, because keys with fewer uses are
// skipped.
const char *const kCounts[] = {"no", "one", "two", "three"};

}  // namespace

int HovraKeyConflictsDescribe(const int32_t *table, int count, int player1_keyboard,
                              int fps_scancode, const char *fps_text, char *out, size_t cap) {
  Out o = {out, cap, 0};
  // With nothing to name, the caller still gets an empty string.
  if (cap) out[0] = 0;
  // Only the host's keys and the FPS hotkey's key can serve two uses: buttons may share keys.
  int candidates[kHovraHostKeyCount + 1], n = 0;
  for (const HovraHostKey &k : kHovraHostKeys) candidates[n++] = k.scancode;
  // An FPS key that is also a host key is already in the list; the `s == fps_scancode` test below
  // still marks its FPS use.
  if (fps_scancode > 0 && !HovraHostKeyOf(fps_scancode)) candidates[n++] = fps_scancode;
  int named = 0;
  for (int i = 0; i < n; i++) {
    const int s = candidates[i];
    const HovraHostKey *host = HovraHostKeyOf(s);
    const bool fps = s == fps_scancode;
    // Buttons count only when player 1 plays on the keyboard, a table was given, and the scancode
    // lies inside it.
    const int32_t buttons = player1_keyboard && table && s < count ? table[s] : 0;
    const int uses = (host != nullptr) + fps + (buttons != 0);
    if (uses < 2) continue;
    // Name falls back from the scancode name to the host key's own name, then to "?".
    const char *name = g_hovra_key_names->scancode_name(s);
    put(&o, "[Keybinds] %s serves %s uses: ", name[0] ? name : host ? host->key_name : "?",
        kCounts[uses]);
    int listed = 0;
    // Separator for the next use. Example with three uses: "", then ", ", then " and ". With two
    // uses: "", then " and ". The check reads `listed` after the increment.
    auto next = [&]() { put(&o, "%s", listed++ == 0 ? "" : listed == uses ? " and " : ", "); };
    if (host) next(), put(&o, "%s", host->use);
    if (fps) next(), put(&o, "%s (DisplayPerf = %s in config.ini)", kHovraFpsHotkeyUse, fps_text ? fps_text : "");
    if (buttons) next(), put(&o, "player 1's "), put_buttons(&o, buttons);
    put(&o, ". Choose another key for one of them in the launcher.\n");
    named++;
  }
  return named;
}

void HovraKeyConflictsReport(const char *config_path, int player1_keyboard) {
  const HovraFpsHotkey hotkey = HovraFpsHotkeyLoad(config_path);
  int scancode = 0;
  char text[96] = "";
  if (hotkey.key) {
    // The key code is mapped to a scancode through SDL's current keyboard map, so SDL must be
    // initialised.
    scancode = (int)SDL_GetScancodeFromKey((SDL_Keycode)hotkey.key, NULL);
    snprintf(text, sizeof text, "%s%s%s%s", (hotkey.mods & kHovraModCtrl) ? "Ctrl+" : "",
             (hotkey.mods & kHovraModAlt) ? "Alt+" : "", (hotkey.mods & kHovraModShift) ? "Shift+" : "",
             SDL_GetKeyName((SDL_Keycode)hotkey.key));
  }
  // Text longer than 1023 bytes is cut by put; nothing is printed when no key was named.
  char lines[1024];
  if (HovraKeyConflictsDescribe(g_hovra_key_bind_table, kHovraKeyBindTableSize,
                                player1_keyboard, scancode, text, lines,
                                sizeof lines))
    fputs(lines, stderr);
}
