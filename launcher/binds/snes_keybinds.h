// The launcher's keyboard binding store for SNES-style controllers: two keyboard players, each
// with an SDL scancode (0 = unbound) for 16 buttons, kept in keybinds.ini. The game host reads
// the same file at start (player 1's twelve SNES buttons); this store adds "l2", "r2", "l3" and
// "r3", which the host ignores. The store reads a line exactly as the game's reader
// does, and player 1's twelve SNES buttons default to the game's keys (base/keybind_buttons.h).
//
// The file holds SDL scancode names, resolved through the shared key-name lookups
// (base/keynames.h): SDL's own in a build with SDL3, which panekit_keybinds_init installs, the
// host's built-in table of standard keys otherwise.
//
// Main thread only: the records and the path are unguarded process-wide state that lives for
// the whole run.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "launcher/binds/keybinds_file.h"  // keybinds_trim

enum { PANEKIT_KEYBINDS_BUTTONS = 16 };

// Button numbers of every operation, in file order.
enum {
  PANEKIT_KEYBIND_A, PANEKIT_KEYBIND_B, PANEKIT_KEYBIND_X, PANEKIT_KEYBIND_Y,
  PANEKIT_KEYBIND_L, PANEKIT_KEYBIND_R, PANEKIT_KEYBIND_START, PANEKIT_KEYBIND_SELECT,
  PANEKIT_KEYBIND_UP, PANEKIT_KEYBIND_DOWN, PANEKIT_KEYBIND_LEFT, PANEKIT_KEYBIND_RIGHT,
  PANEKIT_KEYBIND_L2, PANEKIT_KEYBIND_R2, PANEKIT_KEYBIND_L3, PANEKIT_KEYBIND_R3,
};

typedef struct panekit_keybinds_player {
  int32_t scancode[PANEKIT_KEYBINDS_BUTTONS];  // SDL scancodes in button order; 0 = unbound
} panekit_keybinds_player;

// Settles the file path (the directory of `path_hint` followed by "keybinds.ini", or
// "keybinds.ini" in the working directory for a NULL or empty hint, a hint without a
// directory, or a directory part longer than 498 characters), then loads the file, or creates
// it from the current records when it does not exist. Lines are read as the game reads them:
// a leading UTF-8 byte-order mark is skipped, and a line holding a NUL byte or longer than 255
// characters is skipped whole. Prints "[Keybinds] Loaded %s\n" or
// "[Keybinds] Wrote %s\n" on standard output and returns the character count of that line;
// returns 0 (printing nothing, records unchanged) when the file exists but cannot be read, or
// cannot be created.
int panekit_keybinds_init(const char *path_hint);

// The file the store reads and writes ("keybinds.ini" before init).
const char *panekit_keybinds_path(void);
// The reason of the last failed init or save, "" before any failure.
const char *panekit_keybinds_error(void);

// The two player records, player 1 first.
panekit_keybinds_player *panekit_keybinds_get(void);

// 16.
unsigned panekit_keybinds_button_count(void);

// The file key of a button ("a" ... "r3"); "?" above 15.
const char *panekit_keybinds_button_name(unsigned button);

// Scancode of a button; player 2 selects the second record, every other value the first.
// 0 for a button above 15.
int panekit_keybinds_get_button(int player, unsigned button);

// Stores a scancode (same player rule); a button above 15 is ignored. Does not write the file:
// the caller saves.
void panekit_keybinds_set_button(int player, unsigned button, int scancode);

// Player 2: all buttons unbound; every other value: player 1's defaults (the game's keys for
// the twelve SNES buttons, l2 to r3 unbound). Does not write the file.
void panekit_keybinds_reset_player(int player);

// Replaces the file with one written from the records (a temporary file renamed over it, so a
// failed write leaves the old file whole). A file that init found but could not read is not
// written over: the save is refused. Returns the character count of the line
// "[Keybinds] Wrote %s\n" it prints on standard output, or 0 (nothing printed; the reason in
// panekit_keybinds_error) on failure.
int panekit_keybinds_save(void);

// The SNES pad word of a player from SDL's keyboard state (one byte per scancode, non-zero =
// held): bit 0 r, 1 l, 2 x, 3 a, 4 right, 5 left, 6 down, 7 up, 8 start, 9 select, 10 y, 11 b.
// Scancodes of 512 and above count as not held. NULL state: 0.
unsigned panekit_keybinds_read_player(const uint8_t *keyboard_state, int player);

// Writes one section: "[name]", one "%-7s = %s" line per button (SDL's scancode name, or
// "None"), then an empty line.
void panekit_keybinds_write_player(FILE *file, const char *section,
                                   const panekit_keybinds_player *player);
