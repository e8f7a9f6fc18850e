// An optional colour correction of the picture unit's output: a 32,768-entry table that maps
// every 15-bit colour to the 24-bit colour one of three kinds of television would show
// (LUMACART_SCREEN: "crt", "composite", "trinitron"), applied to finished rows of pixels. The
// table is built once from a display model (primaries, gamma, gain, black level). Main thread.
#pragma once
#include <stdint.h>

enum { kColorLutRaw = 0, kColorLutCrt = 1, kColorLutComposite = 2, kColorLutTrinitron = 3 };

// Reads LUMACART_SCREEN and builds that kind: 1 when a table is now active, else 0.
int snes_color_lut_setup(void);
// 1 built and active; 0 for kind 0 (inactive); -1 for a kind above 3 or out of memory.
int snes_color_lut_setup_kind(int kind);
int snes_color_lut_active(void);
// dst[i] = (src[i] & $FF000000) | table[upper five bits of each channel of src[i]] with an
// active table; a plain copy without one. src and dst may be the same row.
void snes_color_lut_map(const uint32_t *src, uint32_t *dst, int count);
// 1 and the kind for "raw", "crt", "composite", "trinitron"; else 0.
int snes_color_lut_kind_from_name(const char *name, int *kind);
// "Raw", "CRT", "Composite", "Trinitron"; kinds above 3 give "Raw".
const char *snes_color_lut_kind_name(int kind);
