// Drawing on a plain 32-bit canvas for the overlays hosts lay over the game (the save-state
// menu, the rewind strip): rectangles, discs, the 8 x 8 font (upper case; lower case draws as
// upper case and anything outside space to 'Z' as '?'), pad-button glyphs, a blended and
// aspect-fitted picture copy and a nearest-neighbour scale of the game frame. Colour words are
// alpha 24-31, red 16-23, green 8-15, blue 0-7; only the picture copy blends, everything else
// stores the colour as given. Every pixel is clipped to the canvas, so any coordinates may be
// passed. Canvas pixel (x, y) is word y * width + x; the copies take row pitches in bytes.
#pragma once
#include <stdint.h>

void snes_ovl_fill_rect(uint32_t *pixels, int width, int height, int x, int y, int w, int h, uint32_t colour);
// One-pixel outline: rows y and y + h - 1 (when w >= 1), columns x and x + w - 1 (when h >= 1).
void snes_ovl_stroke_rect(uint32_t *pixels, int width, int height, int x, int y, int w, int h, uint32_t colour);
// Every pixel within distance r of the centre (r = 0: the centre alone; nothing for r < 0).
void snes_ovl_fill_disc(uint32_t *pixels, int width, int height, int cx, int cy, int r, uint32_t colour);
// Each font pixel as a scale x scale square (nothing for scale < 1).
void snes_ovl_draw_char(uint32_t *pixels, int width, int height, int x, int y, char ch, uint32_t colour, int scale);
// Characters 8 x scale apart; nothing for a null text.
void snes_ovl_draw_text(uint32_t *pixels, int width, int height, int x, int y, const char *text, uint32_t colour,
                        int scale);
// A 19 x 19 button glyph at (x, y): a ring in colour around a dark disc holding ch.
void snes_ovl_draw_button(uint32_t *pixels, int width, int height, int x, int y, char ch, uint32_t colour);
// The whole source (rows of src_width words) scaled into the w x h rectangle at (x, y), blended
// by the source alpha (0 keeps the destination, 255 replaces it).
void snes_ovl_blit_panel_rect(uint32_t *dst, int dst_pitch, int dst_width, int dst_height, const uint32_t *src,
                              int src_width, int src_height, int x, int y, int w, int h);
// The same, fitted to the destination with the aspect kept and centred.
void snes_ovl_blit_panel(uint32_t *dst, int dst_pitch, int dst_width, int dst_height, const uint32_t *src,
                         int src_width, int src_height);
// Fills the whole destination with the source scaled by nearest neighbour.
void snes_ovl_upscale_frame(uint32_t *dst, int dst_pitch, int dst_width, int dst_height, const uint32_t *src,
                            int src_pitch, int src_width, int src_height);
