// The keyboard binding store for hosts: two players' SDL scancodes (0 = unbound) for the pad's
// twelve buttons, kept in keybinds.ini, and the pad word of the current keyboard state in either
// bit order a host may need. It is the twelve-button twin of the launcher's store
// (snes_keybinds.h): the same path beside a hint, the same reading rules and messages, written
// whole through the host's file writer. It differs in its buttons, its header, its defaults (the
// same keys for both players) and in two reading points: the short key names "enter", "return",
// "tab", "space", "lshift", "rshift", "lctrl", "rctrl", "backslash", "escape", "esc" and
// "backspace" are taken where SDL knows no such name, and every line it ignores or value it
// cannot use is named on standard error ("[Keybinds] <file>, line <n>: ..."); the launcher's
// "l2", "r2", "l3" and "r3" lines are ignored without a word. The file itself is only ever
// changed by init (when it is missing) and save.
//
// This game's host reads keybinds.ini with its own reader and does not call
// this store. Main thread only: the records and the path are unguarded process-wide state.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "launcher/binds/keybinds_file.h"  // keybinds_trim

enum { KEYBINDS_BUTTONS = 12 };

// Button numbers of every operation, in file order.
enum {
  KEYBIND_A, KEYBIND_B, KEYBIND_X, KEYBIND_Y, KEYBIND_L, KEYBIND_R,
  KEYBIND_START, KEYBIND_SELECT, KEYBIND_UP, KEYBIND_DOWN, KEYBIND_LEFT, KEYBIND_RIGHT,
};

typedef struct keybinds_player {
  int32_t scancode[KEYBINDS_BUTTONS];  // SDL scancodes in button order; 0 = unbound
} keybinds_player;

// Settles the path as the launcher's store does, then loads the file or, when it does not exist,
// creates it from the records (a 497-byte header, then [player1] and [player2]). A file that
// exists but cannot be read is left alone, the records keep their values and the reason is
// printed on standard error. Returns the character count of the "[Keybinds] Loaded %s\n" or
// "[Keybinds] Wrote %s\n" line printed on standard output, or 0 on failure.
int keybinds_init(const char *path_hint);

// Replaces the file with one written from the records (a failed write leaves the old file whole
// and says why on standard error; a file that init found but could not read is not written
// over). Returns the character count of the "[Keybinds] Wrote %s\n" line, or 0.
int keybinds_save(void);

// The two player records, player 1 first.
keybinds_player *keybinds_get(void);

// 12.
unsigned keybinds_button_count(void);

// The file key of a button ("a" ... "right"); "?" above 11.
const char *keybinds_button_name(unsigned button);

// Scancode of a button; player 2 selects the second record, every other value the first.
// 0 for a button above 11.
int keybinds_get_button(int player, unsigned button);

// Stores a scancode (same player rule); a button above 11 is ignored. Does not write the file.
void keybinds_set_button(int player, unsigned button, int scancode);

// The defaults for the player (the second record for 2, the first for any other value): a X,
// b Z, x S, y A, l C, r V, start Return, select Right Shift and the arrow keys. No file write.
void keybinds_reset_player(int player);

// The player's pad word from SDL's keyboard state (one byte per scancode, non-zero = held) in
// the runtime's input-word order: B 0x001, Y 0x002, Select 0x004, Start 0x008, Up 0x010,
// Down 0x020, Left 0x040, Right 0x080, A 0x100, X 0x200, L 0x400, R 0x800. An unbound button and
// a scancode of 512 or more never count as held; a NULL state gives 0.
unsigned keybinds_read_player_runner(const uint8_t *keyboard_state, int player);

// The same in the joypad register's order: bit 0 R, 1 L, 2 X, 3 A, 4 Right, 5 Left, 6 Down,
// 7 Up, 8 Start, 9 Select, 10 Y, 11 B.
unsigned keybinds_read_player(const uint8_t *keyboard_state, int player);

// Writes one section: "[section]", twelve "%-7s = %s" lines in button order (SDL's scancode
// name, or "None"), then an empty line.
void keybinds_write_player(FILE *file, const char *section, const keybinds_player *player);
