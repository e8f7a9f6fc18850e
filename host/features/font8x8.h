// The public-domain 8 x 8 basic-Latin font shared by the overlay pictures: eight bytes per
// character from 32 (space) to 126 ('~'), byte 0 the top row, bit 0 of a byte the leftmost pixel.
#pragma once
#include <stdint.h>

enum { kFont8x8First = 32, kFont8x8Last = 126 };
extern const uint8_t kFont8x8Basic[kFont8x8Last - kFont8x8First + 1][8];

// The rows of ch: its own glyph for 32..126, the glyph of '?' for every other byte.
const uint8_t *font8x8_glyph(unsigned char ch);
