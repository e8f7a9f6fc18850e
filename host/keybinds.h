// Player 1's keyboard bindings (keybinds.ini) and the FPS-readout hotkey (config.ini, section
// KeyMap, key DisplayPerf). Key names are resolved through g_hovra_key_names
// (base/keynames.h). Main thread only.
#pragma once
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
