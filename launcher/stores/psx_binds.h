// The binding stores of the "psx" console: the keyboard store (keybinds.ini in its own
// five-player layout, a primary and an alternate key for each of 24 inputs) and the gamepad
// profiles store (input.ini: one shared pad mapping and up to 16 per-pad profiles keyed by the
// pad's GUID text). Both rewrite their files whole through the program's one atomic writer, so
// a failed write leaves the file as it was while memory keeps the change. A file that exists but
// could not be read when the store loaded it is never written: every write is refused, with the
// reason as the stores' last error (launcher/stores/store_text.h).
//
// Main thread only: the tables are process-wide and unguarded.
#pragma once
#include <stdint.h>

enum { PNK_PSX_PLAYERS = 5, PNK_PSX_INPUTS = 24, PNK_PSX_PAD_PROFILES = 16 };

// Input numbers, in file order.
enum {
  PNK_PSX_UP, PNK_PSX_DOWN, PNK_PSX_LEFT, PNK_PSX_RIGHT,
  PNK_PSX_TRIANGLE, PNK_PSX_CIRCLE, PNK_PSX_CROSS, PNK_PSX_SQUARE,
  PNK_PSX_L1, PNK_PSX_L2, PNK_PSX_R1, PNK_PSX_R2, PNK_PSX_L3, PNK_PSX_R3,
  PNK_PSX_START, PNK_PSX_SELECT,
  PNK_PSX_LS_UP, PNK_PSX_LS_DOWN, PNK_PSX_LS_LEFT, PNK_PSX_LS_RIGHT,
  PNK_PSX_RS_UP, PNK_PSX_RS_DOWN, PNK_PSX_RS_LEFT, PNK_PSX_RS_RIGHT,
};

// The file key of input 0..23 ("up" ... "rs_right"); NULL above.
const char *pnk_psx_input_key(unsigned input);

// ---- Keyboard store (keybinds.ini) ----
//
// Key codes: 0 unbound, an SDL scancode, or 513..517 for mouse buttons 1..5 ("Mouse1".."Mouse5").
// Every operation but init loads the file first when the store is not loaded yet.

// Loads the file into the tables (defaults first). A file that cannot be read, is empty or
// binds none of triangle, circle, cross, square, l1, r1 and the stick directions (a file in the
// SNES layout) is replaced by one holding the five players' defaults. Otherwise players whose
// 24 primary keys are all unbound get the default keys back, and the file stays as it is.
// Returns 1 when the file is in place as read or written, 0 when a needed write failed.
int pnk_psx_binds_init(const char *path);
// The primary key; 0 for a player above 4 or an input above 23.
int pnk_psx_binds_get(const char *path, unsigned player, unsigned input);
// The alternate key for slot 1, else the primary; 0 out of range.
int pnk_psx_binds_get_slot(const char *path, unsigned player, unsigned input, int slot);
// Stores the primary key and rewrites the file; out of range does nothing.
void pnk_psx_binds_set(const char *path, unsigned player, unsigned input, int code);
// Stores into the alternate (slot 1) or the primary (any other slot) and rewrites the file.
void pnk_psx_binds_set_slot(const char *path, unsigned player, unsigned input, int slot,
                            int code);
// Rewrites the file from the tables; 1 when written.
int pnk_psx_binds_save(const char *path);
// The default primary keys and no alternates for the player, then a rewrite; a player above 4
// does nothing.
void pnk_psx_binds_reset(const char *path, unsigned player);
// Writes the whole file from the tables; 1 when written, 0 with the file as it was.
int pnk_psx_keybinds_write(const char *path);
// The key code of a file value: SDL's scancode names, then "enter"/"return", "tab", "space",
// "lshift", "rshift", "lctrl", "rctrl", "lalt", "ralt", "backslash", "escape"/"esc",
// "backspace", "none", "mouse1".."mouse5", "lmb", "mmb", "rmb" without regard to case; else 0.
int pnk_psx_key_from_name(const char *text);
// The file name of a key code: "None", "Mouse1".."Mouse5" or SDL's scancode name.
const char *pnk_psx_key_name(int code);

// ---- Gamepad profiles store (input.ini) ----
//
// Tokens are SDL gamepad names ("a", "dpup", "leftshoulder", "leftx+", "righty-", ...), at most
// 47 characters, "" for unbound. Keys are GUID texts (39 characters at most), display names at
// most 63 characters. Every operation but init reloads when the store was loaded from another
// path (a NULL path means "input.ini"). A 17th pad gets no profile: the operations that would
// create one do nothing for it.

void pnk_psx_pad_binds_init(const char *path);
void pnk_psx_pad_binds_remember(const char *path, const char *key, const char *name,
                                int deadzone);
void pnk_psx_pad_binds_save_profile(const char *path, const char *key, const char *name,
                                    int custom, int deadzone);
void pnk_psx_pad_binds_rename(const char *path, const char *key, const char *name);
void pnk_psx_pad_binds_delete(const char *path, const char *key);
// kind 1: SDL gamepad button `index`; kind 2: axis `index`, '-' for a negative direction else
// '+'; any other kind unbinds the input.
void pnk_psx_pad_binds_set(const char *path, const char *key, unsigned input, int kind,
                           int index, int direction);
void pnk_psx_pad_binds_reset(const char *path, const char *key);
// The token of an input: the profile's, else the shared mapping's, else the default;
// "(unbound)" for an input above 23. Nothing for a missing output or a capacity below 1.
void pnk_psx_pad_binds_label(const char *path, const char *key, unsigned input, char *out,
                             int capacity);
int pnk_psx_pad_binds_known_count(const char *path);
// The n-th profile in use (slot order): its key and a label (the display name unless empty or
// "Gamepad"; else "Controller ..." and the key's last eight characters; else "Controller").
int pnk_psx_pad_binds_known_at(const char *path, int n, char *key_out, int key_capacity,
                               char *label_out, int label_capacity);
void pnk_psx_pad_binds_name(const char *path, const char *key, char *out, int capacity);
int pnk_psx_pad_binds_name_is_custom(const char *path, const char *key);
// The profile's deadzone 0..100, 10 without a profile.
int pnk_psx_pad_binds_deadzone(const char *path, const char *key);
