// Work-RAM cells by their bank-$7E address, read and written straight in the harness's RAM
// (no bus access, no cycles): for setting up a routine's state and checking what it left.
#pragma once
#include <stdint.h>

#include "tests/support/game_harness.h"

inline uint8_t r8(uint16_t a) { return g_ram[a]; }
inline uint16_t r16(uint16_t a) { return (uint16_t)(g_ram[a] | g_ram[a + 1] << 8); }
inline void w8(uint16_t a, uint8_t v) { g_ram[a] = v; }
inline void w16(uint16_t a, uint16_t v) {
  g_ram[a] = (uint8_t)v;
  g_ram[a + 1] = (uint8_t)(v >> 8);
}
