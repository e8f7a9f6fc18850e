// What the two keyboard binding stores kept in keybinds.ini share: the launcher's sixteen-button
// store (snes_keybinds.h) and the twelve-button store for hosts (runtime_keybinds.h) settle the
// file's path the same way, read its lines by the same rules (those of the game's own
// keybinds.ini reader), write it whole through the shared file writer and make pad words from the
// keyboard state. A store describes itself in a KeybindsStore; everything else is here.
// Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "base/fileio.h"

enum {
  kKeybindsPathSize = 512,
  kKeybindsErrorSize = 256,
  kKeybindsPadButtons = 12,  // a b x y l r start select up down left right, the pad's buttons
};

typedef struct KeybindsStore {
  const char *header;                // the file's comment block, written in front of the sections
  const char *const *names;          // the file keys in button order
  int count;                         // buttons per player
  const char *const *foreign;        // keys the other store writes into the same file: read
  int foreign_count;                 // without effect and without a word
  int aliases;                       // also take the short names SDL does not know ("enter", ...)
  int report;                        // say on standard error what is wrong with the file
  int32_t *players[2];               // the two records, count scancodes each; 0 = unbound
  char *path;                        // kKeybindsPathSize bytes; "" until init
  char *error;                       // kKeybindsErrorSize bytes: the reason of the last failure
  char *unread;                      // kKeybindsErrorSize bytes: why the file that init found
                                     // could not be read; "" when it was read or did not exist
} KeybindsStore;

// Settles the path (the directory of a non-empty hint whose last "/" or "\" stands at index 497
// or before, followed by "keybinds.ini"; otherwise "keybinds.ini" in the working directory),
// then reads the file, or creates it from the records when it does not exist. A file that exists
// but cannot be read is left alone and the records keep their values; saving is then refused
// until an init reads the file. Prints
// "[Keybinds] Loaded %s\n" or "[Keybinds] Wrote %s\n" on standard output and returns the
// character count of that line, or 0 after a failure (the reason in store->error, and with
// report also on standard error).
int keybinds_store_init(const KeybindsStore *store, const char *path_hint);

// The file the store reads and writes ("keybinds.ini" before init).
const char *keybinds_store_path(const KeybindsStore *store);

// Replaces the file ("keybinds.ini" before init) with one written from the records: the header,
// then the [player1] and [player2] sections. A failed write leaves the old file whole; a file
// that init found but could not read is not written at all (the reason says so). Returns the
// character count of the "[Keybinds] Wrote %s\n" line it prints on standard output, or 0 (with
// the reason as for init).
int keybinds_store_save(const KeybindsStore *store);

// Appends one section to out: "[section]", one "%-7s = %s" line per button (SDL's scancode name,
// or "None" for 0 and for a scancode without a name), then an empty line.
void keybinds_format_section(HovraTextOut *out, const char *section,
                             const char *const *names, int count, const int32_t *scancodes);
// The same section written to an open file.
void keybinds_write_section(FILE *file, const char *section, const char *const *names, int count,
                            const int32_t *scancodes);

// The SnesPadBits word of the first twelve scancodes (the pad's buttons in file order) from
// SDL's keyboard state (one byte per scancode, non-zero = held). A scancode of 0, or of 512 and
// above, never sets its bit; a NULL state gives 0.
unsigned keybinds_pad_word(const int32_t *scancodes, const uint8_t *keyboard_state);
// The same word in the joypad register's order: bit 0 R, 1 L, 2 X, 3 A, 4 Right, 5 Left,
// 6 Down, 7 Up, 8 Start, 9 Select, 10 Y, 11 B (the SnesPadBits word with its twelve bits
// reversed).
unsigned keybinds_pad_word_register_order(const int32_t *scancodes, const uint8_t *keyboard_state);

// Removes isspace() characters from both ends of `text` in place, moving the kept part to the
// start of the buffer. NULL is ignored.
void keybinds_trim(char *text);
