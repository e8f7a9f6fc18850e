/*
 * Holds the host's fixed key table, each key with its keybinds.ini name and use, and finds an
 * entry by scancode with a linear scan.
 */
#include "base/host_keys.h"

const HovraHostKey kHovraHostKeys[kHovraHostKeyCount] = {
    {kHovraMenuScancode, "F1", "the in-game menu"},
    {kHovraScreenshotScancode, "F12", "screenshots"},
    {kHovraQuitScancode, "Escape", "quitting the game"},
};

const char kHovraFpsHotkeyUse[] = "the FPS readout";

const HovraHostKey *HovraHostKeyOf(int scancode) {
  for (const HovraHostKey &k : kHovraHostKeys)
    if (k.scancode == scancode) return &k;
  return nullptr;
}
