// The twelve buttons of the game's pad as keybinds.ini names them, with their pad bits and the
// keys they default to. The game's key bindings and the launcher's binding page both start from
// this table, so a fresh install binds the same keys in both.
#pragma once
#include <stdint.h>

// One button of keybinds.ini, in file order.
typedef struct HovraKeyBindButton {
  const char *name;  // "a", "b", "x", "y", "l", "r", "start", "select", "up", "down", "left", "right"
  int32_t bit;       // its SnesPadBits value
  int default_scancode;
} HovraKeyBindButton;

enum { kHovraKeyBindButtonCount = 12 };
extern const HovraKeyBindButton kHovraKeyBindButtons[kHovraKeyBindButtonCount];

// The 16 bits of a pad word in reverse order: the bit order of the joypad registers, where bit 15
// holds the pad word's bit 0.
uint16_t HovraPadWordReversed(uint16_t word);
