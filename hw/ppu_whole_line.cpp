// The whole-line renderer. See hw/ppu_whole_line.h.
//
// Everything is decided per pixel: the front pixel of each screen comes from walking the
// mode's priority list front to back, fetching each background layer's pixel at x (each layer
// once per x and screen); windows, colour math and brightness follow.
#include "hw/ppu_whole_line.h"

#include <string.h>

#include "hw/ppu_internal.h"

namespace {

enum { kObj = 4 };

struct Entry {
  int8_t layer;  // 0-3 BG, 4 sprites; -1 ends the list
  int8_t prio;
};

// Priority lists by mode index (BGMODE bits 0-2; 8 = Mode 1 with BG3 in front, 9 = Mode 7
// EXTBG), front to back.
const Entry kLists[10][13] = {
    {{4, 3}, {0, 1}, {1, 1}, {4, 2}, {0, 0}, {1, 0}, {4, 1}, {2, 1}, {3, 1}, {4, 0}, {2, 0}, {3, 0}, {-1, 0}},
    {{4, 3}, {0, 1}, {1, 1}, {4, 2}, {0, 0}, {1, 0}, {4, 1}, {2, 1}, {4, 0}, {2, 0}, {-1, 0}},
    {{4, 3}, {0, 1}, {4, 2}, {1, 1}, {4, 1}, {0, 0}, {4, 0}, {1, 0}, {-1, 0}},
    {{4, 3}, {0, 1}, {4, 2}, {1, 1}, {4, 1}, {0, 0}, {4, 0}, {1, 0}, {-1, 0}},
    {{4, 3}, {0, 1}, {4, 2}, {1, 1}, {4, 1}, {0, 0}, {4, 0}, {1, 0}, {-1, 0}},
    {{4, 3}, {0, 1}, {4, 2}, {1, 1}, {4, 1}, {0, 0}, {4, 0}, {1, 0}, {-1, 0}},
    {{4, 3}, {0, 1}, {4, 2}, {4, 1}, {0, 0}, {4, 0}, {-1, 0}},
    {{4, 3}, {4, 2}, {4, 1}, {0, 0}, {4, 0}, {-1, 0}},
    {{2, 1}, {4, 3}, {0, 1}, {1, 1}, {4, 2}, {0, 0}, {1, 0}, {4, 1}, {4, 0}, {2, 0}, {-1, 0}},
    {{4, 3}, {4, 2}, {1, 1}, {4, 1}, {0, 0}, {4, 0}, {1, 0}, {-1, 0}},
};

// Bits per pixel by mode index and layer; 7 is the EXTBG layer (colour in bits 0-6).
const uint8_t kBpp[10][4] = {
    {2, 2, 2, 2}, {4, 4, 2, 0}, {4, 4, 0, 0}, {8, 4, 0, 0}, {8, 2, 0, 0},
    {4, 2, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0}, {4, 4, 2, 0}, {8, 7, 0, 0},
};

int mode_index(const PpuRegs *r) {
  const int m = r->bgmode & 7;
  if (m == 1 && (r->bgmode & 8)) return 8;
  if (m == 7 && (r->setini & 0x40)) return 9;
  return m;
}

inline int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int floor_mod(int a, int b) { return a - floor_div(a, b) * b; }
inline int sext13(uint16_t v) { return (int)((int32_t)((uint32_t)v << 19) >> 19); }
inline int clip10(int d) { return d < 0 ? ((d & 0x3FF) | ~0x3FF) : (d & 0x3FF); }

// One layer's pixel at x: colour 0 is transparent.
struct LayerPixel {
  int colour;   // raw colour bits (for direct colour), 0 = transparent
  int index;    // CGRAM index
  int palette;  // tilemap palette bits
  int prio;
  int direct;   // 1: an 8-bit layer under direct colour
};

inline const uint16_t *vram_of(const Ppu *ppu) { return ppu->vram_override ? ppu->vram_override : ppu->vram; }

int layer_mosaic(const Ppu *ppu, int layer) {
  const int size = (ppu->regs.mosaic >> 4) + 1;
  return size > 1 && ((ppu->regs.mosaic >> layer) & 1) ? size : 0;
}

// Anchor bands: the x to read for layer at x, or INT_MIN-ish (returns 0) when the layer shows
// nothing there.
int anchor_x(const Ppu *ppu, int layer, int line, int screen, int x, int *out) {
  *out = x;
  const uint8_t win = screen ? ppu->regs.tsw : ppu->regs.tmw;
  const int el = ppu->extra_left, er = ppu->extra_right;
  if (((win >> layer) & 1) || (!el && !er)) return 1;
  for (int s = 0; s < 2; s++) {
    const PpuAnchorBand *a = &ppu->anchor[s][layer];
    if (!ppu_band_covers(a->first, a->end, line) || !(0 < a->left && a->left < a->right)) continue;
    if (x < a->left - el) *out = x + el;
    else if (x < a->left) return 0;
    else if (x >= a->right + er) *out = x - er;
    else if (x >= a->right) return 0;
    return 1;
  }
  return 1;
}

// Tilemap word address of background position (bx, by), as the line renderer addresses it.
inline int map_addr(int sc, int big, int bx, int by) {
  const int ts = 3 + big;
  int addr = (sc >> 2) * 1024 + ((by >> ts) & 31) * 32 + ((bx >> ts) & 31);
  if ((sc & 1) && ((bx >> (ts + 5)) & 1)) addr += 1024;
  if ((sc & 2) && ((by >> (ts + 5)) & 1)) addr += (sc & 1) ? 2048 : 1024;
  return addr & 0x7FFF;
}

// Colour bits of a tiled layer's pixel at background position (bx, by) for map word e.
int tile_colour(const Ppu *ppu, int layer, int bpp, int big, uint16_t e, int bx, int by) {
  const PpuRegs *r = &ppu->regs;
  const int nba = layer < 2 ? r->bg12nba : r->bg34nba;
  const int chr = ((layer & 1) ? (nba >> 4) : (nba & 15)) << 12;
  int tile = e & 0x3FF;
  const int hflip = (e >> 14) & 1, vflip = (e >> 15) & 1;
  if (big) tile += (((bx >> 3) & 1) ^ hflip) + 16 * (((by >> 3) & 1) ^ vflip);
  const int row = vflip ? 7 - (by & 7) : (by & 7);
  const int col = hflip ? 7 - (bx & 7) : (bx & 7);
  const int addr = chr + tile * (bpp * 4) + row;
  const uint16_t *v = vram_of(ppu);
  int c = 0;
  for (int k = 0; k < bpp / 2; k++) {
    const uint16_t w = v[(addr + 8 * k) & 0x7FFF];
    c |= ((w >> (7 - col)) & 1) << (2 * k);
    c |= ((w >> (15 - col)) & 1) << (2 * k + 1);
  }
  return c;
}

// The offset-per-tile scroll of layer at screen x in Modes 2, 4 and 6: the first, partial tile
// keeps the layer's own scroll; every later tile takes BG3's entries for its column.
void opt_scroll(const Ppu *ppu, int mode, int layer, int x, int *hofs, int *vofs) {
  const PpuRegs *r = &ppu->regs;
  const int fine = *hofs & 7;
  if (x < 8 - fine) return;
  const int big3 = (r->bgmode >> 6) & 1, ts = 3 + big3, wrap = big3 ? 1024 : 512;
  const int tile_x = floor_div(x + fine, 8) * 8 - fine;  // where this tile starts on the screen
  const int col = floor_mod(tile_x + r->hofs[2] - 1, wrap);
  const int hrow = ((r->vofs[2] - 1) >> ts) << ts, vrow = ((r->vofs[2] + 7) >> ts) << ts;
  const uint16_t *v = vram_of(ppu);
  const uint16_t enable = layer == 0 ? 0x2000 : 0x4000;
  const uint16_t he = v[map_addr(r->bgsc[2], big3, col, hrow & 0x3FF)];
  if (mode == 4) {
    if (!(he & enable)) return;
    if (he & 0x8000) *vofs = he + 1;
    else *hofs = (he & 0xFFF8) | fine;
    return;
  }
  const uint16_t ve = v[map_addr(r->bgsc[2], big3, col, vrow & 0x3FF)];
  if (he & enable) *hofs = (he & 0xFFF8) | fine;
  if (ve & enable) *vofs = ve + 1;
}

// Mode 7 colour byte at screen x for layer (BG1, or BG2 of EXTBG): 0 = transparent.
int mode7_colour(const Ppu *ppu, int layer, int x) {
  const PpuRegs *r = &ppu->regs;
  const int size = layer_mosaic(ppu, layer);
  if (size) x = floor_div(x, size) * size;
  const int u = (r->m7sel & 1) ? 255 - x : x;
  const int cx = ppu->m7_start_x + u * r->m7a, cy = ppu->m7_start_y + u * r->m7c;
  const int outside = r->m7sel >> 6;
  const uint16_t *v = vram_of(ppu);
  int tile;
  if (outside >= 2 && ((unsigned)cx > 0x3FFFF || (unsigned)cy > 0x3FFFF)) {
    if (outside != 3) return 0;
    tile = 0;
  } else {
    tile = v[((cy >> 11) & 0x7F) * 128 + ((cx >> 11) & 0x7F)] & 0xFF;
  }
  return v[(tile * 64 + ((cy >> 8) & 7) * 8 + ((cx >> 8) & 7)) & 0x7FFF] >> 8;
}

// Pixel of BG layer at x on the given screen; false when the layer has nothing there.
bool bg_pixel(const Ppu *ppu, int idx, int layer, int line, int x, int screen, LayerPixel *out) {
  const PpuRegs *r = &ppu->regs;
  const int bpp = kBpp[idx][layer];
  if (!bpp) return false;
  const int mode = r->bgmode & 7;
  memset(out, 0, sizeof *out);
  if (mode == 7) {
    const int c = mode7_colour(ppu, layer, x);
    if (layer == 1) {  // EXTBG: bit 7 is the priority
      if (!(c & 0x7F)) return false;
      out->colour = out->index = c & 0x7F;
      out->prio = (c >> 7) & 1;
      return true;
    }
    if (!c) return false;
    out->colour = out->index = c;
    out->direct = (r->cgwsel & 1) != 0;
    return true;
  }
  int xs;
  if (!anchor_x(ppu, layer, line, screen, x, &xs)) return false;
  int y = line;
  const int size = layer_mosaic(ppu, layer);
  if (size) {
    y = line - floor_mod(line - ppu->mosaic_start_line, size);
    xs = floor_div(xs, size) * size;
  }
  int hofs = r->hofs[layer], vofs = r->vofs[layer];
  if (mode == 2 || mode == 4 || mode == 6) opt_scroll(ppu, mode, layer, xs, &hofs, &vofs);
  int bx, by;
  if (mode == 5 || mode == 6) {
    const int field = screen == 0 ? (ppu->field & 1) : 0;
    bx = 2 * xs + field + hofs;
    by = ((r->setini & 1) ? 2 * y + field : y) + vofs;
  } else {
    bx = xs + hofs;
    by = y + vofs;
  }
  bx &= 0x3FF;
  by &= 0x3FF;
  const int big = (r->bgmode >> (4 + layer)) & 1;
  const uint16_t e = vram_of(ppu)[map_addr(r->bgsc[layer], big, bx, by)];
  const int c = tile_colour(ppu, layer, bpp, big, e, bx, by);
  if (!c) return false;
  const int pal = (e >> 10) & 7;
  out->colour = c;
  out->palette = pal;
  out->prio = (e >> 13) & 1;
  if (bpp == 2) out->index = c + 4 * pal + (mode == 0 ? 32 * layer : 0);
  else if (bpp == 4) out->index = c + 16 * pal;
  else {
    out->index = c;
    out->direct = (r->cgwsel & 1) != 0;
  }
  return true;
}

PpuLegacyPixel colour_of(const Ppu *ppu, int layer, const LayerPixel *p) {
  PpuLegacyPixel o;
  o.layer = (uint8_t)layer;
  if (p->direct) {
    const int c = p->colour, q = p->palette;
    o.r = (uint8_t)((c & 7) << 2 | (q & 1) << 1);
    o.g = (uint8_t)(((c >> 3) & 7) << 2 | (q & 2));
    o.b = (uint8_t)(((c >> 6) & 3) << 3 | (q & 4));
    return o;
  }
  const uint16_t w = ppu->cgram[p->index & 0xFF];
  o.r = (uint8_t)(w & 31);
  o.g = (uint8_t)((w >> 5) & 31);
  o.b = (uint8_t)((w >> 10) & 31);
  return o;
}

void mode7_start(Ppu *ppu, int line) {
  const PpuRegs *r = &ppu->regs;
  int y = line;
  const int size = layer_mosaic(ppu, 0);
  if (size) y = line - floor_mod(line - ppu->mosaic_start_line, size);
  if (r->m7sel & 2) y = 255 - y;
  const int A = r->m7a, B = r->m7b, C = r->m7c, D = r->m7d;
  const int x0 = sext13(r->m7x), y0 = sext13(r->m7y);
  const int dh = clip10(sext13(r->m7hofs) - x0), dv = clip10(sext13(r->m7vofs) - y0);
  ppu->m7_start_x = ((dh * A) & ~63) + ((dv * B) & ~63) + ((y * B) & ~63) + x0 * 256;
  ppu->m7_start_y = ((dh * C) & ~63) + ((dv * D) & ~63) + ((y * D) & ~63) + y0 * 256;
}

inline int expand(int c) { return (c << 3) | (c >> 2); }
inline int clamp31(int c) { return c < 0 ? 0 : c > 31 ? 31 : c; }

}  // namespace

int ppu_legacyWindowTest(const Ppu *ppu, int layer, int x) {
  const PpuRegs *r = &ppu->regs;
  const uint8_t sel = layer < 2 ? r->w12sel : layer < 4 ? r->w34sel : r->wobjsel;
  const int nib = (sel >> ((layer & 1) ? 4 : 0)) & 15;
  const int en1 = (nib >> 1) & 1, en2 = (nib >> 3) & 1;
  if (!en1 && !en2) return 0;
  const int in1 = (r->wh[0] <= x && x <= r->wh[1]) ^ (nib & 1);
  const int in2 = (r->wh[2] <= x && x <= r->wh[3]) ^ ((nib >> 2) & 1);
  if (!(en1 && en2)) return en1 ? in1 : in2;
  const int logic = layer < 4 ? (r->wbglog >> (2 * layer)) & 3 : layer == 4 ? r->wobjlog & 3 : (r->wobjlog >> 2) & 3;
  switch (logic) {
    case 0: return in1 | in2;
    case 1: return in1 & in2;
    case 2: return in1 ^ in2;
    default: return !(in1 ^ in2);
  }
}

PpuLegacyPixel ppu_legacyLayerPixel(const Ppu *ppu, int line, int x, int screen) {
  const PpuRegs *r = &ppu->regs;
  const int idx = mode_index(r);
  const int enabled = (screen ? r->ts : r->tm) & (int)g_snes_ppu_dbg_layer_mask;
  const uint8_t win = screen ? r->tsw : r->tmw;
  // Each layer is fetched at most once per call: 0 not yet, 1 has a pixel, 2 has none.
  uint8_t state[4] = {0, 0, 0, 0};
  LayerPixel pix[4];
  for (const Entry *e = kLists[idx]; e->layer >= 0; e++) {
    const int l = e->layer;
    if (!((enabled >> l) & 1)) continue;
    if (((win >> l) & 1) && ppu_legacyWindowTest(ppu, l, x)) continue;
    if (l == kObj) {
      if (x < -kPpuLineOrigin || x >= kPpuLineBufferSize - kPpuLineOrigin) continue;
      const uint16_t w = ppu->obj_line[x + kPpuLineOrigin];
      const int kind = (w >> 8) & 15;
      if ((kind != kPpuLayerObjHigh && kind != kPpuLayerObjLow) || (w >> 12) != 2 + 4 * e->prio) continue;
      LayerPixel sp = {};
      sp.index = w & 0xFF;
      return colour_of(ppu, sp.index >= 192 ? kPpuLayerObjHigh : kPpuLayerObjLow, &sp);
    }
    if (!state[l]) state[l] = bg_pixel(ppu, idx, l, line, x, screen, &pix[l]) ? 1 : 2;
    if (state[l] == 1 && pix[l].prio == e->prio) return colour_of(ppu, l, &pix[l]);
  }
  LayerPixel back = {};
  return colour_of(ppu, kPpuLayerBackdrop, &back);
}

int ppu_draw_whole_line_legacy(Ppu *ppu, int line) {
  const PpuRegs *r = &ppu->regs;
  if ((r->bgmode & 7) == 7) mode7_start(ppu, line);
  if (!ppu->pixels || line < 1 || line > 224) return 1;
  uint32_t *row = (uint32_t *)((uint8_t *)ppu->pixels + (ptrdiff_t)(line - 1) * ppu->pitch) + ppu->extra_space;
  const int x0 = -(int)ppu->extra_left, x1 = 256 + ppu->extra_right;
  if (r->inidisp & 0x80) {
    for (int x = x0; x < x1; x++) row[x] = 0;
    return 1;
  }
  const int bright = r->inidisp & 15;
  const int clip_mode = r->cgwsel >> 6, math_mode = (r->cgwsel >> 4) & 3, use_sub = (r->cgwsel >> 1) & 1;
  const int half = (r->cgadsub >> 6) & 1, subtract = r->cgadsub >> 7;
  const uint16_t fixed = r->fixed_color;
  for (int x = x0; x < x1; x++) {
    PpuLegacyPixel m = ppu_legacyLayerPixel(ppu, line, x, 0);
    const int w = ppu_legacyWindowTest(ppu, 5, x);
    int cr = m.r, cg = m.g, cb = m.b;
    if (clip_mode == 3 || (clip_mode == 2 && w) || (clip_mode == 1 && !w)) cr = cg = cb = 0;
    const int prevented = math_mode == 3 || (math_mode == 2 && w) || (math_mode == 1 && !w);
    if (m.layer <= 5 && ((r->cgadsub >> m.layer) & 1) && !prevented) {
      int ar = fixed & 31, ag = (fixed >> 5) & 31, ab = (fixed >> 10) & 31;
      int halve = half;
      if (use_sub) {
        const PpuLegacyPixel s = ppu_legacyLayerPixel(ppu, line, x, 1);
        if (s.layer != kPpuLayerBackdrop) {
          ar = s.r;
          ag = s.g;
          ab = s.b;
        } else {
          halve = 0;
        }
      }
      if (subtract) {
        cr -= ar;
        cg -= ag;
        cb -= ab;
      } else {
        cr += ar;
        cg += ag;
        cb += ab;
      }
      if (halve) {
        cr >>= 1;
        cg >>= 1;
        cb >>= 1;
      }
      cr = clamp31(cr);
      cg = clamp31(cg);
      cb = clamp31(cb);
    }
    row[x] = (uint32_t)(expand(cr) * bright / 15) << 16 | (uint32_t)(expand(cg) * bright / 15) << 8 |
             (uint32_t)(expand(cb) * bright / 15);
  }
  return 1;
}
