// The launcher's binding dispatch and its config.ini editing.
//
// The controller page edits three files the game reads: keybinds.ini (the keyboard store of
// launcher/binds/snes_keybinds.h), and the [KeyMap] hotkeys and [GamepadMap] pad layout of
// config.ini. Every edit is written at once through the one atomic writer, so a crash or a full
// disk never leaves a half-written file; a write that fails leaves the file as it was, puts the
// reason in the model's `message` and leaves the label unchanged.
//
// config.ini is read and written by the host's INI grammar (base/ini.h): ';' and '#' start
// comments, section names compare without regard to case and blanks inside the brackets, a
// "[" line without "]" ends a section without starting one.
//
// Players are numbered 1..8 here (the model's operations number them 0..7). Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/model/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

// The two paths handed in by launcher_binds_load (not copied: the host's texts must outlive the
// launcher run). NULL or empty: "config.ini" / "keybinds.ini" in the working directory.
extern const char *g_launcher_config_path;
extern const char *g_launcher_keybinds_path;

// The config.ini path in use.
const char *launcher_config_path(void);

// ---------------------------------------------------------------------------------------------
// Files

// The whole file as a zero-terminated heap buffer (the caller frees it), its byte count in
// *length when given; NULL (length 0) when the file cannot be read.
char *launcher_read_text_file(const char *path, size_t *length);

// Replaces the file with data atomically (a "<path>.tmp" sibling renamed over it). 1 on
// success; 0 with the file untouched and "Could not save <path>: <reason>" in message (capacity
// cap; NULL to skip) on failure.
int launcher_store_file(const char *path, const void *data, size_t size, char *message,
                        size_t cap);

// Sets the line "key = value" (NULL value: empty) in one section of an INI file and keeps every
// other line: the first line of the section whose key matches (without regard to case; a line
// commented out with '#' or ';' counts) is replaced and later active lines of the same key in
// that section are dropped; without one the line goes right after the section's last non-blank
// line; without the section an empty line (when the file's last line is not empty), the header
// and the line are appended. A missing file starts empty. Lines are written back with '\n'
// ends (a '\r' before '\n' is dropped); a leading byte-order mark stays in front, and a line
// holding a NUL byte (which the game's readers skip) is copied back as it is and never matched. The new line is cut at 767 characters, the header at 95.
// A file holding a line over config.ini's limit (kHovraIniMaxLine, base/ini.h; the line end not
// counted) is not written: its readers skip such a line, a header too, and would not read the
// change back.
// Returns 1 when written; 0 when the file could not be written or was refused (left as it was;
// the reason in message, capacity cap, when given).
int launcher_ini_kv_write(const char *path, const char *section, const char *key,
                          const char *value);
int launcher_ini_kv_write_msg(const char *path, const char *section, const char *key,
                              const char *value, char *message, size_t cap);
// The same for a file whose readers take lines of up to max_line characters (keybinds.ini:
// kHovraKeybindsMaxLine).
int launcher_ini_kv_write_lines(const char *path, const char *section, const char *key,
                                const char *value, size_t max_line, char *message, size_t cap);

// 1 when both texts have the same length and are equal ignoring ASCII case (NULL reads as "").
int launcher_token_ieq(const char *a, const char *b);

// ---------------------------------------------------------------------------------------------
// Hotkeys: config.ini [KeyMap]

// The INI key of hotkey 0..15 ("Fullscreen" ... "SaveStateMenu"); NULL above 15.
const char *launcher_hotkey_key(int index);
// The page label of hotkey 0..15 ("Fullscreen", "Pause (dimmed)", ...); "?" otherwise.
const char *launcher_hotkey_name(int index);

// Sets the sixteen hotkey labels to their defaults, then overlays the [KeyMap] values of the
// config file (a later line wins; values cut at '#' or ';'; at most 31 characters).
void launcher_binds_read_hotkeys(launcher_model *model);

// The shortcut text of a key code and SDL modifier state: "Ctrl+", "Alt+", "Shift+" in that
// order and SDL's key name; "" when the key is 0 or has no name. At most size - 1 characters.
void launcher_hotkey_text(int32_t keycode, uint16_t mods, char *out, size_t size);

// Writes hotkey 0..15 (others ignored) to [KeyMap] and sets its label ("(unbound)" for an empty
// value). A key whose name the file cannot hold (one holding '#' or ';', which start comments)
// is refused with a message; a failed write leaves the label and reports in `message`.
void launcher_binds_set_hotkey(launcher_model *model, int index, int32_t keycode,
                               uint16_t mods);

// ---------------------------------------------------------------------------------------------
// Gamepad map: config.ini [GamepadMap], "Controls" (player 1) and "ControlsP2" (player 2)

enum { LAUNCHER_PAD_SLOTS = 12, LAUNCHER_PAD_TOKEN_SIZE = 48 };
typedef char launcher_pad_slots[LAUNCHER_PAD_SLOTS][LAUNCHER_PAD_TOKEN_SIZE];

// The slots of player index 0 or 1 in file order (Up Down Left Right Select Start A B X Y L R),
// defaults where the file says nothing.
void launcher_gamepad_map_read(int player_index, launcher_pad_slots out);
// The same tokens in page order (Up Down Left Right A B X Y L R Start Select).
void launcher_gamepad_map_read_display(int player_index, launcher_pad_slots out);
// Writes the line of player index 0 ("Controls") or any other ("ControlsP2"); 1 when written.
int launcher_gamepad_map_write(int second_player, const launcher_pad_slots slots, char *message,
                               size_t cap);
// Writes the default line of a player index; 1 when written.
int launcher_gamepad_map_reset(int player_index, char *message, size_t cap);
// The file slot of page button 0..11; -1 otherwise.
int launcher_pad_page_slot(int page_button);
// The token written for SDL gamepad button 0..14; NULL otherwise.
const char *launcher_pad_button_token(int button);
// The display label of a token into out (32 bytes).
void launcher_pad_button_label(const char *token, char out[LAUNCHER_LABEL_SIZE]);

// ---------------------------------------------------------------------------------------------
// Binding dispatch

// Remembers both paths, opens the binding store of the model's console (the key-binds store:
// keybinds.ini in the folder of the key-binds path, or the working directory; psx, n64, nes,
// genesis and gb/gbc: their own stores, at the key-binds path or their default file), builds
// every label and reads the hotkeys.
void launcher_binds_load(launcher_model *model, const char *config_path,
                         const char *keybinds_path);
// Rebuilds the labels of players 1..8, or of one player.
void launcher_binds_refresh(launcher_model *model);
void launcher_binds_refresh_player(launcher_model *model, int player);

// Binds a key code to the primary slot of a page input (n64 and psx: players 1..8 through
// their stores; others: players 1 and 2) and writes the store at once; out of range is ignored.
// In keybinds.ini, mouse buttons (513..517) and keys without a name cannot be stored: they are
// refused with a message and nothing changes.
void launcher_binds_set_button(launcher_model *model, int player, int input, int32_t code);
// psx: one key slot (1 alternate, else primary) of input 0..23 of player 1..8.
void launcher_binds_set_button_slot(launcher_model *model, int player, int input, int slot,
                                    int32_t code);
// n64: one binding (slot 0/1; kind 1 key, 2 pad button, 3/4 axis +/-) of input 0..17 on the
// player's device; every player's labels are rebuilt.
void launcher_binds_set_field(launcher_model *model, int player, int input, int slot, int kind,
                              int code);

// Binds a gamepad input. snes: page input 0..11 of player 1 or 2 in [GamepadMap]; kind 1 is SDL
// gamepad button `index` (0..14), kind 2 an axis, taken only for the triggers (4 "L2", 5 "R2")
// pulled in the positive direction. psx: input 0..23 of the pad profile of the player's GUID.
// genesis: button 0..11 of player 1 or 2. Anything else is ignored.
void launcher_binds_set_pad_button(launcher_model *model, int player, int input, int kind,
                                   int index, int direction);

// Puts the last write that a binding store refused or failed ("Could not save <path>: <reason>";
// a store never writes over a file it could not read) into the model's message line, which the
// controller page shows; nothing when there was none. Every operation here that writes a store
// calls it.
void launcher_binds_show_store_error(launcher_model *model);

// The console's default bindings of one player (saved at once), then its labels; for the SNES
// also the default [GamepadMap] line.
void launcher_binds_reset_player(launcher_model *model, int player);

// 1 for the n64 console when the player (1..8) uses a gamepad.
int launcher_binds_wants_pad_capture(const launcher_model *model, int player);

// nes: the twelve camera labels, one camera key (action 0..11), the default camera keys; the
// light-gun options. Other consoles: nothing.
void launcher_binds_refresh_camera(launcher_model *model);
void launcher_binds_set_camera(launcher_model *model, int action, int32_t code);
void launcher_binds_reset_camera(launcher_model *model);
void launcher_binds_set_zapper(int mouse_aim, int crosshair);

// psx: names gamepad players that have a GUID but no name, from their pad profile or the
// GUID's fallback name.
void launcher_binds_hydrate_psx_pad_names(launcher_model *model);
// The input.ini beside the key-binds path ("input.ini" without a folder); rebuilt per call.
const char *launcher_psx_input_ini_path(void);
// "Controller", "Controller <guid>" (under 8 characters) or "Controller ...<last 8>".
void launcher_psx_fallback_pad_name(const char *guid, char *out, size_t size);

// The page buttons' store rows and their count (10 for gba, else 12).
const int *launcher_keybinds_rows(const launcher_model *model, int *count);

// Label of a stored key code: "(unbound)" for 0 or a nameless code, "Mouse1".."Mouse5" for
// 513..517, else SDL's scancode name.
const char *launcher_bind_code_label(int32_t code);
// Label of a pad input (kind 1 button, 2 axis with '-' or '+'); copied into dest when given.
const char *launcher_pad_input_label(int kind, int index, int direction,
                                     char dest[LAUNCHER_LABEL_SIZE]);


int launcher_console_is_n64(const launcher_model *model);
int launcher_console_is_gb(const launcher_model *model);
int launcher_console_is_snes(const launcher_model *model);

#ifdef __cplusplus
}
#endif
