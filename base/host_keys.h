// The keys the game's host acts on itself while the game runs: F1 opens and closes the in-game
// menu, F12 takes a screenshot, Escape quits (with the menu closed), and the FPS hotkey of
// config.ini flips the FPS readout. The game reads the keyboard's state at the same time, so a
// game button on one of these keys would do both at every press. The host's overlay and main
// loop act on these scancodes, the launcher refuses them for game buttons, and the host's
// start-up names any key that serves two uses; all three read this one table.
#pragma once
#include <stdint.h>

// Keyboard scancodes (the USB usage codes SDL uses).
enum {
  kHovraMenuScancode = 58,        // F1
  kHovraScreenshotScancode = 69,  // F12
  kHovraQuitScancode = 41,        // Escape
};

typedef struct HovraHostKey {
  int scancode;
  const char *key_name;  // as keybinds.ini writes it
  const char *use;       // what the key is for, after "the key for"
} HovraHostKey;

enum { kHovraHostKeyCount = 3 };
extern const HovraHostKey kHovraHostKeys[kHovraHostKeyCount];

// What the FPS hotkey is for, in the same form as HovraHostKey.use.
extern const char kHovraFpsHotkeyUse[];

// The host key on that scancode, or NULL.
const HovraHostKey *HovraHostKeyOf(int scancode);
