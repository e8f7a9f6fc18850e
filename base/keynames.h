// Key-name lookups for keybinds.ini and the FPS hotkey. The host reads SDL key names; the
// lookups sit behind this table so the files can be read and written without a window or an
// SDL build. The built-in table knows the keys of a standard keyboard by SDL's names and codes
// (letters, digits, F1-F12, arrows, Return, Tab, Space, Backspace, Escape, punctuation, the
// editing block, the keypad and the modifier keys). A program linked with SDL points
// g_hovra_key_names at a table of SDL_GetScancodeFromName, SDL_GetScancodeName and
// SDL_GetKeyFromName (HovraKeyNamesUseSdl does so in a build that defines HOVRA_HAVE_SDL3).
#pragma once
#include <stdint.h>

typedef struct HovraKeyNameOps {
  // The scancode of a key name (without regard to case), 0 when the name is unknown.
  int (*scancode_from_name)(const char *name);
  // The name of a scancode, "" when it has none. Never null.
  const char *(*scancode_name)(int scancode);
  // The key code of a key name (without regard to case), 0 when the name is unknown.
  int32_t (*key_from_name)(const char *name);
} HovraKeyNameOps;

extern const HovraKeyNameOps kHovraBuiltinKeyNames;
// The lookups in use (the built-in table unless replaced).
extern const HovraKeyNameOps *g_hovra_key_names;

// Installs SDL's lookups when this build has SDL3; returns 1 then, else 0 (built-in kept).
int HovraKeyNamesUseSdl(void);
