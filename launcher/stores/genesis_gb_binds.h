// Two small binding stores that write into a settings file owned by the game's own runtime and
// change only their own lines (every other line keeps its text; line ends become '\n'):
// - Genesis: keyboard keys and gamepad sources for two players' twelve buttons, in the sections
//   [input.p1] and [input.p2] of settings.ini (a NULL or empty path means "settings.ini");
// - Game Boy: keyboard keys of one player's eight buttons, as "keyboard.<button>.0" lines of
//   runtime_prefs.ini.
// Files are rewritten through the program's one atomic writer; a failed write (or a file that
// exists but could not be read, at load or when it is rewritten, whose lines would be lost)
// leaves the file as it was while memory keeps the new values. Nothing prints; the reason is the
// stores' last error (launcher/stores/store_text.h). Main thread only: process-wide state.
#pragma once

enum { PNK_GENESIS_PLAYERS = 2, PNK_GENESIS_BUTTONS = 12, PNK_GB_BUTTONS = 8 };

// Genesis buttons: 0 Up, 1 Down, 2 Left, 3 Right, 4 A, 5 B, 6 C, 7 Start, 8 X, 9 Y, 10 Z,
// 11 Mode. Pad kinds: 0 none, 1 SDL gamepad button, 2 SDL gamepad axis (direction -1 or +1).
void pnk_genesis_binds_init(const char *path);
int pnk_genesis_binds_get_key(const char *path, unsigned player, unsigned button);
void pnk_genesis_binds_get_pad(const char *path, unsigned player, unsigned button, int *kind,
                               int *index, int *direction);
void pnk_genesis_binds_set_key(const char *path, unsigned player, unsigned button, int scancode);
void pnk_genesis_binds_set_pad(const char *path, unsigned player, unsigned button, int kind,
                               int index, int direction);
void pnk_genesis_binds_reset(const char *path, unsigned player);
// The button of a file name (case-sensitive: "Up" ... "Mode"), or -1.
int pnk_genesis_button_index(const char *name);
// Rewrites the player's section; 1 when written.
int pnk_genesis_binds_write(const char *path, unsigned player);

// Game Boy buttons: 0 up, 1 down, 2 left, 3 right, 4 a, 5 b, 6 start, 7 select. A NULL path
// keeps everything in memory.
void pnk_gb_binds_init(const char *path);
int pnk_gb_binds_get(const char *path, unsigned button);
void pnk_gb_binds_set(const char *path, unsigned button, int scancode);
void pnk_gb_binds_reset(const char *path);
int pnk_gb_binds_write(const char *path);
