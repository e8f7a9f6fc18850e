// Player 1's keyboard bindings (keybinds.ini) and the FPS-readout hotkey (config.ini, section
// KeyMap, key DisplayPerf). Key names are resolved through g_hovra_key_names
// (base/keynames.h). Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "base/keybind_buttons.h"

enum { kHovraKeyBindTableSize = 512 };

// Indexed by SDL scancode: the OR of the SnesPadBits bound to that key for player 1.
typedef int32_t HovraKeyBindTable[kHovraKeyBindTableSize];
extern HovraKeyBindTable g_hovra_key_bind_table;

// FPS hotkey modifier bits (SDL key-modifier bits).
enum {
  kHovraModShift = 0x0003,
  kHovraModCtrl = 0x00C0,
  kHovraModAlt = 0x0300,
};

typedef struct HovraFpsHotkey {
  int32_t key;    // SDL key code; 0 matches no key press
  uint16_t mods;  // modifier mask
} HovraFpsHotkey;

// Zeroes the count entries of the table, then stores the default bindings of every button whose
// default scancode is below count.
void HovraKeyBindsDefaults(int32_t *table, int count);

// Writes the default keybinds.ini in place of the file (through "<path>.tmp", so a failed write
// leaves an existing file as it was). Returns 1 when the file is in place, else 0 (no message).
int HovraKeyBindsWriteDefaults(const char *path);

// Applies the file's [player1] section to the table (count entries), which already holds the
// bindings to keep: each valid "button = key" line moves that button to the key ("None" unbinds
// it); unknown buttons, unknown key names, lines over 255 characters (the line end not counted)
// and lines holding a NUL byte are skipped, and a leading UTF-8 byte-order mark is ignored. A missing
// or unreadable file changes nothing. Quiet.
void HovraKeyBindsLoad(const char *path, int32_t *table, int count);
// The same load, with one "[Keybinds] <full path> line <n>: ..." line on standard error for
// every line it skips that is not a comment, a blank line, a [player2] line or one of the
// launcher's own buttons "l2", "r2", "l3" and "r3": what was wrong and what was done. Used
// once per run, with the final key names (a name unknown to the built-in table may be known
// to the window system's).
void HovraKeyBindsLoadReporting(const char *path, int32_t *table, int count);

// Makes the file ready to load: a missing file is written with the defaults (a failure to
// write is not reported); an existing one that cannot be read is left alone, with "[Keybinds]
// Could not read <full path>: <error>; the file is left as it is and the default keys are
// used" on standard error. Returns 0 in that case, else 1.
int HovraKeyBindsPrepare(const char *path);

// The FPS hotkey of config.ini (last DisplayPerf line of KeyMap; "Ctrl+", "Alt+" and "Shift+"
// prefixes in any order and case). Default: "F" without modifiers, also for a missing file.
HovraFpsHotkey HovraFpsHotkeyLoad(const char *path);

// Start-up's note on keys that serve two uses. A keybinds.ini or config.ini written by hand (or
// by an older launcher) may put a game button of player 1 on a key the host keeps for itself
// (base/host_keys.h: F1, F12, Escape), or the FPS hotkey on such a key or on a game button's
// key. Such files are loaded as they are; start-up names each such key once.
//
// HovraKeyConflictsDescribe writes one line per key that serves two or more uses, e.g.
// "[Keybinds] F12 serves two uses: screenshots and player 1's A button (keybinds.ini). Choose
// another key for one of them in the launcher.\n", to out (capacity cap, always terminated
// when cap > 0). `table` is player 1's key-bind table (count entries), whose buttons count only
// when player 1 plays on the keyboard; fps_scancode is the FPS hotkey's key (0: none) and
// fps_text its config.ini value. Returns the number of keys named.
int HovraKeyConflictsDescribe(const int32_t *table, int count, int player1_keyboard,
                              int fps_scancode, const char *fps_text, char *out, size_t cap);
// Describes g_hovra_key_bind_table and the FPS hotkey of config_path on standard error. Uses
// SDL's keyboard map for the hotkey's key (after SDL_Init).
void HovraKeyConflictsReport(const char *config_path, int player1_keyboard);
