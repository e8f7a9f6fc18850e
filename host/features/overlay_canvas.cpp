/*
 * Implements the canvas primitives on one clipping helper: every filled shape is broken into
 * horizontal runs that clip_span trims to the canvas and fill_row stores, so nothing is written
 * outside width x height. Text goes character by character through canvas_glyph, then square by
 * square through the rectangle fill. The panel copies and the frame upscale pick source pixels by
 * nearest neighbour on byte-pitched destinations, and only the panel copies mix colours, through
 * blend.
 */
#include "host/features/overlay_canvas.h"

#include <stddef.h>

#include "host/features/font8x8.h"

namespace {

// The span [lo, lo + len) clipped to [0, limit); false when nothing is left.
bool clip_span(int64_t lo, int64_t len, int limit, int *from, int *to) {
  int64_t a = lo < 0 ? 0 : lo;
  // Worked in 64 bits so lo + len cannot overflow; lo = -3, len = 10, limit = 5 gives [0, 5).
  int64_t b = lo + len;
  if (b > limit) b = limit;
  if (a >= b) return false;
  *from = (int)a;
  *to = (int)b;
  return true;
}

void fill_row(uint32_t *row, int from, int to, uint32_t colour) {
  for (int x = from; x < to; x++) row[x] = colour;
}

// Folding lower case to upper case and everything outside space to 'Z' to '?' means the font is
// only asked for glyphs in that range.
const uint8_t *canvas_glyph(char ch) {
  unsigned char c = (unsigned char)ch;
  if (c >= 'a' && c <= 'z') c = (unsigned char)(c - 'a' + 'A');
  if (c < 32 || c > 'Z') c = '?';
  return font8x8_glyph(c);
}

// Mixes blue, green and red by the source alpha, rounding down, and always returns an opaque word;
// with a = 128 a source channel of 255 over 0 gives 255 * 128 / 255 = 128.
uint32_t blend(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    out |= ((sc * a + dc * (255 - a)) / 255) << shift;
  }
  return out;
}

}  // namespace

void snes_ovl_fill_rect(uint32_t *pixels, int width, int height, int x, int y, int w, int h, uint32_t colour) {
  if (!pixels || w < 1 || h < 1) return;
  int x0, x1, y0, y1;
  if (!clip_span(x, w, width, &x0, &x1) || !clip_span(y, h, height, &y0, &y1)) return;
  for (int row = y0; row < y1; row++) fill_row(pixels + (size_t)row * width, x0, x1, colour);
}

void snes_ovl_stroke_rect(uint32_t *pixels, int width, int height, int x, int y, int w, int h, uint32_t colour) {
  if (!pixels) return;
  const int64_t right = (int64_t)x + w - 1, bottom = (int64_t)y + h - 1;
  int from, to;
  // Top and bottom rows span the clipped columns and are drawn only when on the canvas; for h = 1
  // both entries name the same row.
  if (w >= 1 && clip_span(x, w, width, &from, &to)) {
    const int64_t rows[2] = {y, bottom};
    for (int k = 0; k < 2; k++)
      if (rows[k] >= 0 && rows[k] < height) fill_row(pixels + (size_t)rows[k] * width, from, to, colour);
  }
  if (h >= 1 && clip_span(y, h, height, &from, &to)) {
    const int64_t cols[2] = {x, right};
    for (int k = 0; k < 2; k++) {
      if (cols[k] < 0 || cols[k] >= width) continue;
      for (int row = from; row < to; row++) pixels[(size_t)row * width + cols[k]] = colour;
    }
  }
}

void snes_ovl_fill_disc(uint32_t *pixels, int width, int height, int cx, int cy, int r, uint32_t colour) {
  if (!pixels || r < 0) return;
  const int64_t rr = (int64_t)r * r;
  for (int64_t dy = -r; dy <= r; dy++) {
    const int64_t py = cy + dy;
    if (py < 0 || py >= height) continue;
    // The widest dx with dx^2 + dy^2 <= r^2.
    int64_t half = 0;
    while ((half + 1) * (half + 1) + dy * dy <= rr) half++;
    int from, to;
    if (clip_span((int64_t)cx - half, 2 * half + 1, width, &from, &to)) fill_row(pixels + (size_t)py * width, from, to, colour);
  }
}

void snes_ovl_draw_char(uint32_t *pixels, int width, int height, int x, int y, char ch, uint32_t colour, int scale) {
  if (!pixels || scale < 1) return;
  const uint8_t *glyph = canvas_glyph(ch);
  for (int r = 0; r < 8; r++) {
    for (int c = 0; c < 8; c++) {
      // Bit c of glyph row r is column c from the left, so the lowest bit is the leftmost pixel.
      if (!(glyph[r] >> c & 1)) continue;
      const int64_t px = (int64_t)x + (int64_t)c * scale, py = (int64_t)y + (int64_t)r * scale;
      // Squares wholly off the canvas are skipped here, which also keeps px and py in int range
      // for the cast; partly visible ones are clipped by the rectangle fill.
      if (px >= width || py >= height || px + scale <= 0 || py + scale <= 0) continue;
      snes_ovl_fill_rect(pixels, width, height, (int)px, (int)py, scale, scale, colour);
    }
  }
}

void snes_ovl_draw_text(uint32_t *pixels, int width, int height, int x, int y, const char *text, uint32_t colour,
                        int scale) {
  if (!text || scale < 1) return;
  int64_t px = x;
  for (const char *p = text; *p; p++, px += (int64_t)8 * scale) {
    if (px >= width) break;
    if (px + (int64_t)8 * scale <= 0) continue;
    snes_ovl_draw_char(pixels, width, height, (int)px, y, *p, colour, scale);
  }
}

void snes_ovl_draw_button(uint32_t *pixels, int width, int height, int x, int y, char ch, uint32_t colour) {
  // The radius-8 disc over the radius-9 disc leaves a one-pixel ring in colour; the glyph at
  // offset 5 covers 5 to 12, around the centre at 9.
  snes_ovl_fill_disc(pixels, width, height, x + 9, y + 9, 9, colour);
  snes_ovl_fill_disc(pixels, width, height, x + 9, y + 9, 8, 0xFF171B25u);
  snes_ovl_draw_char(pixels, width, height, x + 5, y + 5, ch, colour, 1);
}

void snes_ovl_blit_panel_rect(uint32_t *dst, int dst_pitch, int dst_width, int dst_height, const uint32_t *src,
                              int src_width, int src_height, int x, int y, int w, int h) {
  if (!dst || !src || dst_pitch < 1 || dst_width < 1 || dst_height < 1 || src_width < 1 || src_height < 1 || w < 1 ||
      h < 1)
    return;
  const uint32_t dw = (uint32_t)dst_width, dh = (uint32_t)dst_height, sw = (uint32_t)src_width,
                 sh = (uint32_t)src_height, uw = (uint32_t)w, uh = (uint32_t)h, ux = (uint32_t)x, uy = (uint32_t)y;
  // The unsigned casts make a negative x or y wrap to large values, so positions left of or above
  // the destination compare at or above its size and are skipped, while later ones wrap back to
  // their true place.
  for (uint32_t i = 0; i < uh; i++) {
    const uint32_t row = uy + i;
    if (row >= dh) continue;
    uint32_t *out = (uint32_t *)((uint8_t *)dst + (size_t)row * (size_t)dst_pitch);
    const uint32_t *in = src + (size_t)((uint64_t)sh * i / uh) * sw;
    for (uint32_t k = 0; k < uw; k++) {
      const uint32_t col = ux + k;
      if (col >= dw) continue;
      out[col] = blend(in[(uint64_t)k * sw / uw], out[col]);
    }
  }
}

void snes_ovl_blit_panel(uint32_t *dst, int dst_pitch, int dst_width, int dst_height, const uint32_t *src,
                         int src_width, int src_height) {
  if (!dst || !src || dst_pitch < 1 || dst_width < 1 || dst_height < 1 || src_width < 1 || src_height < 1) return;
  const uint32_t dw = (uint32_t)dst_width, dh = (uint32_t)dst_height, sw = (uint32_t)src_width,
                 sh = (uint32_t)src_height;
  // sh * dw < sw * dh means the source is wider in proportion, so it takes the full width;
  // otherwise the width follows from the full height. For 256 x 224 into 512 x 176: 114688 is not
  // below 45056, so w = 45056 / 224 = 201, h = 201 * 224 / 256 = 175, placed at x = 155, y = 0.
  uint32_t w = sh * dw < sw * dh ? dw : (sw * dh) / sh;
  uint32_t h = w * sh / sw;
  // Rounding can leave the width-fitted height above dh; the height-fitted size is used then.
  if (h > dh) {
    w = (sw * dh) / sh;
    h = dh;
  }
  if (w < 1 || h < 1) return;
  snes_ovl_blit_panel_rect(dst, dst_pitch, dst_width, dst_height, src, src_width, src_height, (int)((dw - w) / 2),
                           (int)((dh - h) / 2), (int)w, (int)h);
}

void snes_ovl_upscale_frame(uint32_t *dst, int dst_pitch, int dst_width, int dst_height, const uint32_t *src,
                            int src_pitch, int src_width, int src_height) {
  if (!dst || dst_pitch < 1 || dst_width < 1 || dst_height < 1 || src_pitch < 1 || src_width < 1 || src_height < 1)
    return;
  if (!src) return;
  const uint32_t dw = (uint32_t)dst_width, dh = (uint32_t)dst_height, sw = (uint32_t)src_width,
                 sh = (uint32_t)src_height;
  for (uint32_t i = 0; i < dh; i++) {
    uint32_t *out = (uint32_t *)((uint8_t *)dst + (size_t)i * (size_t)dst_pitch);
    // Destination row i reads source row sh * i / dh and column j reads sw * j / dw; scaling 256
    // to 512 reads each source pixel twice.
    const uint32_t *in = (const uint32_t *)((const uint8_t *)src + (size_t)((uint64_t)sh * i / dh) * (size_t)src_pitch);
    for (uint32_t j = 0; j < dw; j++) out[j] = in[(uint64_t)sw * j / dw];
  }
}
