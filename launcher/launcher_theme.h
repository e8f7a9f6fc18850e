// The launcher's colour and size record, one of nine palettes chosen by console id. The
// launcher front end draws every page with it and the runtime settings menu's Dear ImGui
// renderer builds the same record from its own console id.
#pragma once
#include <stdint.h>

typedef struct launcher_color {
  float r, g, b, a;  // each 0..1
} launcher_color;

// Colours by role, then sizes in pixels, then the scanline flag; the order is fixed.
typedef struct launcher_theme {
  launcher_color window_bg, window_bg_alt, card_bg, frame_bg, panel_fill, panel_hover, border,
      highlight, highlight_strong, on_highlight, accent, text, text_dim, good, warn, focus,
      shadow;
  float pad_small, gap, label_gap, gap_large, rounding, window_rounding, row_height, font_size,
      large_size, small_size, focus_outline;
  int32_t scanlines;  // non-zero: a scanline pattern is laid over the launcher window
} launcher_theme;

typedef enum launcher_palette {
  LAUNCHER_PALETTE_DEFAULT,
  LAUNCHER_PALETTE_PSX,
  LAUNCHER_PALETTE_GBA,
  LAUNCHER_PALETTE_GBC,
  LAUNCHER_PALETTE_GB,
  LAUNCHER_PALETTE_GENESIS,
  LAUNCHER_PALETTE_NES,
  LAUNCHER_PALETTE_N64,
  LAUNCHER_PALETTE_NDS,
} launcher_palette;

// Picks the palette of a console id from its first three characters ("psx", "gba", "gbc",
// "gb", "genesis", "nes", "n64", "nds", letters matched case-blind except the digits of n64).
// NULL, an empty id and any id it does not know ("snes" included) give the default palette.
launcher_palette launcher_palette_for_console(const char *console_id);

// Fills `out` with the colours and sizes of a palette (an unknown value gives the default).
void launcher_theme_make(launcher_palette palette, launcher_theme *out);

// launcher_theme_make of launcher_palette_for_console(console_id).
void launcher_theme_for_console(const char *console_id, launcher_theme *out);
