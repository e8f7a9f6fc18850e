// The runtime settings menu drawn straight into a 32-bit pixel buffer, for hosts that present
// the game through a software frame and have no Dear ImGui context. Pixels are words with alpha
// in bits 24-31, red 16-23, green 8-15, blue 0-7, rows `pitch` bytes apart; every pixel written
// has alpha 0xFF. Text uses a built-in 5 x 7 font.
#pragma once
#include <stdint.h>

#include "launcher/menu/runtime_ui.h"

// Dims the picture and draws the open menu over it: a framed panel with the title, the section
// or item list with values, a hint line and the status flash (counting its frames down). Draws
// nothing unless ui, pixels and positive sizes are given, the menu is open and pitch is at
// least 4 x width. Lengths scale by height / 224 (1 below 224 rows).
void zevaze_runtime_ui_render_argb8888(zevaze_runtime_ui *ui, uint32_t *pixels, int width,
                                       int height, int pitch);

// Draws text with its top-left corner at (x, y): each font pixel a scale x scale square in
// colour (alpha forced to 0xFF), clipped to the buffer; characters advance by 6 x scale. Lower
// case draws as upper case; characters without a glyph draw a question mark; bytes from 0x80
// upwards are skipped without advancing. Stops before the first character whose right edge
// (x + 5 x scale) would pass right_limit. A NULL text draws nothing.
void zevaze_runtime_ui_draw_text(uint32_t *pixels, int width, int height, int pitch, int x, int y,
                                 int scale, uint32_t colour, const char *text, int right_limit);

// The font pattern of a character (35 bits: row r in bits 5r..5r+4, bit 4 the leftmost column).
uint64_t zevaze_runtime_ui_glyph(unsigned char c);
