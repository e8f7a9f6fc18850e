/*
 * Holds the twelve keybinds.ini buttons with their pad bits and default scancodes, and reverses
 * the bit order of a pad word.
 */
#include "base/keybind_buttons.h"

const HovraKeyBindButton kHovraKeyBindButtons[kHovraKeyBindButtonCount] = {
    {"a", 0x100, 27},     {"b", 0x001, 29},     {"x", 0x200, 22},    {"y", 0x002, 4},
    {"l", 0x400, 20},     {"r", 0x800, 8},      {"start", 0x008, 40}, {"select", 0x004, 42},
    {"up", 0x010, 82},    {"down", 0x020, 81},  {"left", 0x040, 80}, {"right", 0x080, 79},
};

uint16_t HovraPadWordReversed(uint16_t word) {
  uint16_t r = 0;
  for (int i = 0; i < 16; i++)
    if (word & (1u << i)) r |= (uint16_t)(0x8000u >> i);
  return r;
}
