// Work-RAM cells by their bank-$7E address, read and written straight in the harness's RAM
// (no bus access, no cycles): for setting up a routine's state and checking what it left.
#pragma once
#include <stdint.h>

#include <initializer_list>
#include <vector>

#include "tests/support/game_harness.h"

inline uint8_t r8(uint16_t a) { return g_ram[a]; }
inline uint16_t r16(uint16_t a) { return (uint16_t)(g_ram[a] | g_ram[a + 1] << 8); }
inline void w8(uint16_t a, uint8_t v) { g_ram[a] = v; }
inline void w16(uint16_t a, uint16_t v) {
  g_ram[a] = (uint8_t)v;
  g_ram[a + 1] = (uint8_t)(v >> 8);
}

// The same through the harness's work-RAM access (a word wraps within the bank).
inline uint8_t peek(uint16_t a) { return gh_peek(0x7E0000 + a); }
inline uint16_t peek16(uint16_t a) { return gh_peek16(0x7E0000 + a); }
inline void poke(uint16_t a, std::initializer_list<uint8_t> v) { gh_poke(0x7E0000 + a, v); }
// Words of bank $7E: one written, and n read in a row from addr.
inline void put_word(uint16_t addr, uint16_t v) { gh_poke(0x7E0000 | addr, {(uint8_t)v, (uint8_t)(v >> 8)}); }
inline std::vector<uint16_t> words(uint16_t addr, int n) {
  std::vector<uint16_t> v;
  for (int i = 0; i < n; i++) v.push_back(peek16((uint16_t)(addr + 2 * i)));
  return v;
}
// A word and a long word at a 24-bit work-RAM address, as gh_poke and gh_peek take it.
inline void poke16(uint32_t a, uint16_t v) { gh_poke(a, {(uint8_t)v, (uint8_t)(v >> 8)}); }
inline uint32_t peek32(uint32_t a) { return gh_peek16(a) | (uint32_t)gh_peek16(a + 2) << 16; }
