// The binding store of the "nes" console: keybinds.ini in its own layout, with keyboard keys for
// two players' eight buttons, the Zapper options (aim with the mouse, show a crosshair) and
// twelve keys of the optional 3D camera. Changes are written key by key through
// launcher_ini_kv_write, which keeps every other line of the file; only the first creation
// writes the whole file (through the program's one atomic writer). A failed write leaves the
// file as it was while memory keeps the change; a file that exists but could not be read at load
// is never written. Either way the reason is the stores' last error (launcher/stores/
// store_text.h). Main thread only: process-wide state.
#pragma once

enum { PNK_NES_PLAYERS = 2, PNK_NES_BUTTONS = 8, PNK_NES_CAMERA_ACTIONS = 12 };

// Loads the file over the defaults, or creates it with the default layout when it does not
// exist; camera keys the file lacks are added to its [camera] section.
void pnk_nes_binds_init(const char *path);
// The key of a button (0 up, 1 down, 2 left, 3 right, 4 a, 5 b, 6 start, 7 select); 0 for a
// player above 1 or a button above 7.
int pnk_nes_binds_get(const char *path, unsigned player, unsigned button);
// Stores the key and writes it into "[player<n>]"; out of range does nothing.
void pnk_nes_binds_set(const char *path, unsigned player, unsigned button, int code);
// The player's defaults, written key by key; a player above 1 does nothing.
void pnk_nes_binds_reset(const char *path, unsigned player);
void pnk_nes_zapper_get(const char *path, int *mouse, int *crosshair);
// Stores both flags (as 0 or 1) and writes "mouse" and "crosshair" into [zapper].
void pnk_nes_zapper_set(const char *path, int mouse, int crosshair);
// The key of camera action 0..11; 0 above.
int pnk_nes_camera_bind_get(const char *path, unsigned action);
void pnk_nes_camera_bind_set(const char *path, unsigned action, int code);
void pnk_nes_camera_bind_reset(const char *path);
// The file key of camera action 0..11 ("look_up" ... "toggle"); NULL above.
const char *pnk_nes_camera_key(unsigned action);
// The key code of a file value: SDL's scancode names, then "enter"/"return", "tab", "space",
// "lshift", "rshift", "lctrl", "rctrl", "backslash", "escape"/"esc", "backspace"; else 0.
int pnk_nes_key_from_name(const char *text);
