// Work-RAM bytes by their bank-$7E address and the cartridge's battery RAM, as the front-end
// records tests set them up and check them.
#pragma once
#include <stdint.h>

#include "hw/cart.h"
#include "tests/support/game_harness.h"

inline uint8_t peek(uint16_t a) { return gh_peek(0x7E0000 + a); }
inline uint8_t *battery(void) { return gh_snes()->cart->ram; }
