// The keys this game's host keeps for itself (base/host_keys.h: F1, F12, Escape and the FPS
// hotkey of config.ini) against the keys the controller page and the hotkeys card bind. The
// game reads the keyboard while the host acts on the same key, so a game button of either
// player may not take a host key or the FPS hotkey's key, and the FPS hotkey may not take a
// host key or a key that a game button of a keyboard player uses. Two game buttons of one
// player may share a key. Only the SNES console's binds are checked: the other consoles'
// hosts keep other keys. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/model/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

// Why `scancode` cannot be page input `input` (Up ... Select) of player 1 or 2: 1 with the
// sentence the page shows in `why` (capacity cap), e.g. "F12 cannot be the key for Player 1's
// A button: it is the key for screenshots."; 0 when the key is free.
int launcher_host_keys_refuse_button(const launcher_model *model, int player, int input,
                                     int32_t scancode, char *why, size_t cap);

// The same for hotkey `index` (launcher_hotkey_key) pressed as scancode, key code and SDL
// modifier state; only the FPS readout ("DisplayPerf") is read by the host, so every other
// hotkey is free. The game buttons checked are those of players on the keyboard.
int launcher_host_keys_refuse_hotkey(const launcher_model *model, int index, int32_t scancode,
                                     int32_t keycode, uint16_t mods, char *why, size_t cap);

// The scancode of the FPS hotkey the model shows (its label without "Ctrl+", "Alt+" and
// "Shift+"), 0 when it is unbound or names no key.
int32_t launcher_host_keys_fps_scancode(const launcher_model *model);

#ifdef __cplusplus
}
#endif
