// The whole-line renderer: the per-pixel way of drawing a line that ppu_runLine takes when
// render_flags bit 0 is clear. For every x it walks the priority list of the current mode,
// tests windows per pixel and does colour math per pixel. It knows hi-res Modes 5 and 6,
// offset-per-tile in Modes 2, 4 and 6, Mode 7 EXTBG and direct colour; it knows no overlays,
// layer capture, shadow world map, line enhancer or margin policy other than anchor bands.
#pragma once
#include <stdint.h>

#include "hw/ppu.h"

// The front pixel of one screen at x: its layer (0-3 BG1-BG4, 4 sprite with CGRAM index 192 or
// more, 5 backdrop, 6 sprite below 192) and its 5-bit components.
typedef struct PpuLegacyPixel {
  uint8_t layer;
  uint8_t r, g, b;
} PpuLegacyPixel;

// 1 when the window of layer (0-3 BG, 4 sprites, 5 colour window) covers x.
int ppu_legacyWindowTest(const Ppu *ppu, int layer, int x);

// The front pixel of screen 0 (main: TM, TMW) or 1 (sub: TS, TSW) at x on line. In Mode 7 it
// uses the line's start values, which ppu_draw_whole_line_legacy computes first.
PpuLegacyPixel ppu_legacyLayerPixel(const Ppu *ppu, int line, int x, int screen);

// Draws row line - 1 (line 1-224) from -extra_left to 255 + extra_right with the sprite line
// that ppu_runLine has just filled. Returns 1 (the row is drawn).
int ppu_draw_whole_line_legacy(Ppu *ppu, int line);
