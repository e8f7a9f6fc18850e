// Bytes of the fixture ROM as the tests lay them out: a little-endian word at bank:address,
// and a distinct pattern byte for each graphics source address.
#pragma once
#include <stdint.h>

#include "tests/support/game_harness.h"

inline void put16(uint8_t bank, uint16_t a, uint16_t v) {
  gh_put_byte(bank, a, (uint8_t)v);
  gh_put_byte(bank, (uint16_t)(a + 1), (uint8_t)(v >> 8));
}
inline uint8_t gfx(uint8_t bank, uint16_t a) { return (uint8_t)(a * 7 + (a >> 8) * 3 + bank * 41); }
