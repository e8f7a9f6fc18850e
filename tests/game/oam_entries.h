// The OAM buffer's entries as the sprite tests read them back: entry n from $7E:0200 + 4n
// with its two bits of the high table at $7E:0400.
#pragma once
#include <stdint.h>

#include <ostream>
#include <vector>

#include "tests/support/game_harness.h"

struct Oam {
  int x, y, tile, attr, high;  // high: the entry's two high-table bits (X bit 8, size)
  bool operator==(const Oam &) const = default;
};
inline std::ostream &operator<<(std::ostream &os, const Oam &e) {
  return os << std::hex << "{x " << e.x << " y " << e.y << " tile " << e.tile << " attr " << e.attr << " high "
            << e.high << "}";
}
const Oam kOffScreen = {0x80, 0x80, 0x00, 0x00, 3};

inline Oam entry(int n) {
  uint32_t a = 0x7E0200 + 4 * n;
  return {gh_peek(a), gh_peek(a + 1), gh_peek(a + 2), gh_peek(a + 3), gh_peek(0x7E0400 + n / 4) >> (2 * (n % 4)) & 3};
}
inline std::vector<Oam> entries(int from, int count) {
  std::vector<Oam> v;
  for (int n = from; n < from + count; n++) v.push_back(entry(n));
  return v;
}
