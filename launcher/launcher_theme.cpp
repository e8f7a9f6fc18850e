/*
 * Maps a console id to one of nine palettes and expands a palette into a full launcher_theme.
 * launcher_palette_for_console reads at most the first three characters of the id.
 * launcher_theme_make picks the kPalettes row for the palette, makes its thirteen triples opaque,
 * and adds the colours and sizes that all palettes share. launcher_theme_for_console just chains
 * the two.
 */
#include "launcher/launcher_theme.h"

namespace {

// One row per palette in launcher_palette order: the thirteen colours that differ between
// palettes, each red green blue with alpha 1.
struct PaletteColors {
  float window_bg[3], window_bg_alt[3], card_bg[3], frame_bg[3], panel_fill[3], panel_hover[3],
      border[3], highlight[3], highlight_strong[3], on_highlight[3], accent[3], text[3],
      text_dim[3];
  // Copied unchanged to the theme's scanlines; it is 1 in the default, genesis and nes rows and 0
  // in the rest.
  int32_t scanlines;
};

// Row i serves launcher_palette value i, so a new enum value needs a row at the same position;
// launcher_theme_make takes row 0 for any value past the last row.
const PaletteColors kPalettes[] = {
    // default
    {{0.039f, 0.051f, 0.086f}, {0.071f, 0.09f, 0.145f}, {0.078f, 0.102f, 0.157f},
     {0.125f, 0.165f, 0.243f}, {0.106f, 0.137f, 0.208f}, {0.145f, 0.188f, 0.278f},
     {0.169f, 0.208f, 0.314f}, {0.604f, 0.361f, 1.0f}, {0.431f, 0.247f, 0.812f},
     {1.0f, 1.0f, 1.0f}, {0.604f, 0.361f, 1.0f}, {0.925f, 0.933f, 0.965f},
     {0.529f, 0.565f, 0.659f}, 1},
    // psx
    {{0.039f, 0.047f, 0.078f}, {0.063f, 0.078f, 0.122f}, {0.071f, 0.094f, 0.149f},
     {0.11f, 0.153f, 0.251f}, {0.086f, 0.114f, 0.18f}, {0.129f, 0.176f, 0.271f},
     {0.157f, 0.196f, 0.282f}, {0.18f, 0.49f, 1.0f}, {0.102f, 0.353f, 0.839f},
     {1.0f, 1.0f, 1.0f}, {0.18f, 0.49f, 1.0f}, {0.91f, 0.925f, 0.961f},
     {0.494f, 0.541f, 0.639f}, 0},
    // gba
    {{0.047f, 0.043f, 0.09f}, {0.082f, 0.075f, 0.145f}, {0.094f, 0.086f, 0.165f},
     {0.145f, 0.133f, 0.247f}, {0.118f, 0.11f, 0.2f}, {0.161f, 0.149f, 0.271f},
     {0.204f, 0.188f, 0.325f}, {0.463f, 0.427f, 0.945f}, {0.325f, 0.29f, 0.741f},
     {1.0f, 1.0f, 1.0f}, {0.463f, 0.427f, 0.945f}, {0.922f, 0.918f, 0.957f},
     {0.525f, 0.51f, 0.647f}, 0},
    // gbc
    {{0.055f, 0.039f, 0.063f}, {0.09f, 0.063f, 0.102f}, {0.102f, 0.071f, 0.114f},
     {0.157f, 0.106f, 0.176f}, {0.129f, 0.09f, 0.145f}, {0.18f, 0.125f, 0.204f},
     {0.235f, 0.161f, 0.263f}, {0.859f, 0.239f, 0.616f}, {0.643f, 0.157f, 0.451f},
     {1.0f, 1.0f, 1.0f}, {0.604f, 0.361f, 1.0f}, {0.937f, 0.918f, 0.945f},
     {0.596f, 0.541f, 0.62f}, 0},
    // gb
    {{0.043f, 0.055f, 0.031f}, {0.071f, 0.09f, 0.051f}, {0.082f, 0.102f, 0.059f},
     {0.122f, 0.153f, 0.086f}, {0.098f, 0.125f, 0.071f}, {0.141f, 0.176f, 0.098f},
     {0.18f, 0.22f, 0.125f}, {0.545f, 0.675f, 0.059f}, {0.376f, 0.51f, 0.098f},
     {0.043f, 0.055f, 0.031f}, {0.604f, 0.361f, 1.0f}, {0.914f, 0.929f, 0.878f},
     {0.545f, 0.573f, 0.475f}, 0},
    // genesis
    {{0.035f, 0.047f, 0.075f}, {0.059f, 0.082f, 0.129f}, {0.067f, 0.094f, 0.149f},
     {0.106f, 0.153f, 0.235f}, {0.082f, 0.114f, 0.176f}, {0.122f, 0.173f, 0.263f},
     {0.149f, 0.204f, 0.298f}, {0.09f, 0.635f, 0.902f}, {0.055f, 0.451f, 0.702f},
     {1.0f, 1.0f, 1.0f}, {0.09f, 0.635f, 0.902f}, {0.914f, 0.929f, 0.961f},
     {0.498f, 0.545f, 0.643f}, 1},
    // nes
    {{0.051f, 0.055f, 0.063f}, {0.086f, 0.094f, 0.106f}, {0.098f, 0.106f, 0.118f},
     {0.149f, 0.161f, 0.18f}, {0.125f, 0.137f, 0.153f}, {0.173f, 0.188f, 0.212f},
     {0.2f, 0.216f, 0.239f}, {0.898f, 0.196f, 0.153f}, {0.659f, 0.118f, 0.09f},
     {1.0f, 1.0f, 1.0f}, {0.898f, 0.196f, 0.153f}, {0.925f, 0.925f, 0.933f},
     {0.541f, 0.557f, 0.588f}, 1},
    // n64
    {{0.075f, 0.078f, 0.086f}, {0.106f, 0.11f, 0.122f}, {0.098f, 0.102f, 0.114f},
     {0.145f, 0.153f, 0.169f}, {0.125f, 0.129f, 0.145f}, {0.176f, 0.184f, 0.204f},
     {0.204f, 0.212f, 0.235f}, {0.878f, 0.227f, 0.184f}, {0.686f, 0.145f, 0.114f},
     {1.0f, 1.0f, 1.0f}, {0.204f, 0.451f, 0.878f}, {0.929f, 0.933f, 0.945f},
     {0.541f, 0.557f, 0.596f}, 0},
    // nds
    {{0.035f, 0.043f, 0.055f}, {0.059f, 0.071f, 0.086f}, {0.075f, 0.086f, 0.102f},
     {0.114f, 0.133f, 0.157f}, {0.094f, 0.11f, 0.129f}, {0.133f, 0.165f, 0.192f},
     {0.204f, 0.235f, 0.267f}, {0.078f, 0.788f, 0.886f}, {0.047f, 0.553f, 0.667f},
     {0.02f, 0.043f, 0.055f}, {0.329f, 0.573f, 0.929f}, {0.925f, 0.941f, 0.957f},
     {0.557f, 0.596f, 0.639f}, 0},
};

// Alpha is fixed at 1 here, so no palette colour can be translucent.
launcher_color opaque(const float c[3]) { return launcher_color{c[0], c[1], c[2], 1.0f}; }

// ASCII-only case fold: digits and other bytes pass through unchanged, and no locale is consulted.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

}  // namespace

launcher_palette launcher_palette_for_console(const char *id) {
  // NULL and "" both give the default before any character is read.
  if (!id || !id[0]) return LAUNCHER_PALETTE_DEFAULT;
  char c0 = lower(id[0]);
  char c1 = lower(id[1]);
  // id[2] is read only when id[1] is not the terminator, so a one-character id such as "g" stays
  // in bounds with c2 set to '\0'.
  char c2 = c1 ? lower(id[2]) : '\0';
  // Only two characters count here: "ps2" also gives PSX, while "p" alone gives the default.
  if (c0 == 'p') return c1 == 's' ? LAUNCHER_PALETTE_PSX : LAUNCHER_PALETTE_DEFAULT;
  if (c0 == 'g') {
    if (c1 == 'b') {
      if (c2 == 'a') return LAUNCHER_PALETTE_GBA;
      if (c2 == 'c') return LAUNCHER_PALETTE_GBC;
      // Any other id starting "gb" is GB, for example "gb", "GBP" or "gbx".
      return LAUNCHER_PALETTE_GB;
    }
    // Any "ge" prefix counts, for example "gen"; "gg" gives the default.
    return c1 == 'e' ? LAUNCHER_PALETTE_GENESIS : LAUNCHER_PALETTE_DEFAULT;
  }
  if (c0 == 'n') {
    if (c1 == 'd' && c2 == 's') return LAUNCHER_PALETTE_NDS;
    // The digits are compared raw and only the leading letter was folded, so "N64" matches too.
    if (id[1] == '6' && id[2] == '4') return LAUNCHER_PALETTE_N64;
    if (c1 == 'e' && c2 == 's') return LAUNCHER_PALETTE_NES;
  }
  // Reached by unmatched "n" ids such as "ngc", and by ids whose first letter has no branch, such
  // as "snes".
  return LAUNCHER_PALETTE_DEFAULT;
}

void launcher_theme_make(launcher_palette palette, launcher_theme *out) {
  if (!out) return;
  int index = (int)palette;
  // The row count comes from the table itself, so a value outside 0..8, for example a cast 42,
  // silently gets the default row.
  if (index < 0 || index >= (int)(sizeof kPalettes / sizeof kPalettes[0])) index = 0;
  const PaletteColors &p = kPalettes[index];
  out->window_bg = opaque(p.window_bg);
  out->window_bg_alt = opaque(p.window_bg_alt);
  out->card_bg = opaque(p.card_bg);
  out->frame_bg = opaque(p.frame_bg);
  out->panel_fill = opaque(p.panel_fill);
  out->panel_hover = opaque(p.panel_hover);
  out->border = opaque(p.border);
  out->highlight = opaque(p.highlight);
  out->highlight_strong = opaque(p.highlight_strong);
  out->on_highlight = opaque(p.on_highlight);
  out->accent = opaque(p.accent);
  out->text = opaque(p.text);
  out->text_dim = opaque(p.text_dim);
  // good, warn, focus and shadow are the same in every palette; shadow is the only translucent
  // colour, at alpha 0.18.
  out->good = launcher_color{0.275f, 0.89f, 0.608f, 1.0f};
  out->warn = launcher_color{0.961f, 0.698f, 0.235f, 1.0f};
  out->focus = launcher_color{0.22f, 0.882f, 0.902f, 1.0f};
  out->shadow = launcher_color{0.0f, 0.0f, 0.0f, 0.18f};
  // Sizes are fixed as well: only the colours and the scanline flag vary by palette.
  out->pad_small = 4;
  out->gap = 8;
  out->label_gap = 16;
  out->gap_large = 24;
  out->rounding = 6;
  out->window_rounding = 14;
  out->row_height = 44;
  out->font_size = 18;
  out->large_size = 34;
  out->small_size = 13;
  out->focus_outline = 2.5f;
  out->scanlines = p.scanlines;
}

void launcher_theme_for_console(const char *console_id, launcher_theme *out) {
  launcher_theme_make(launcher_palette_for_console(console_id), out);
}
