// Background layers of the line renderer: tilemap and tile addressing, the 2-, 4- and 8-bit
// layer families (8 x 8, 16 x 16, mosaic), offset-per-tile, Mode 7, the widescreen margin
// policies applied around a layer, and the Mode 1/Mode 2 layer capture.
//
// Sections:
//   [fetch]     tilemap entry and tile row decoding shared by every tiled layer
//   [plans]     span adjustments: anchor bands, margin gap, BG3 HUD split, viewport test
//   [tiled]     the tiled layer renderer
//   [policies]  margin composition through a private line (elastic, world mirror, stretch, ...)
//   [opt]       Mode 2 offset-per-tile
//   [mode3]     the 8-bit layer
//   [mode7]     Mode 7
//   [capture]   layer capture of Mode 1
//   [modes]     ppu_renderLine and the sprite merge
#include <string.h>

#include "hw/ppu_internal.h"
#if PPU_AVX2_FORMS
#include <immintrin.h>
#endif

// ---------------------------------------------------------------------------------------------
// [fetch]

typedef struct BgLayer {
  const uint16_t *vram;
  int layer;
  int map_base, sc;
  int chr_base;
  int words_per_tile;
  int bpp;
  int big;
  int hofs, vofs;
} BgLayer;

static void bg_setup(BgLayer *L, const Ppu *ppu, int layer, int bpp) {
  const PpuRegs *r = &ppu->regs;
  L->vram = ppu_vram_src(ppu);
  L->layer = layer;
  L->sc = r->bgsc[layer];
  L->map_base = (r->bgsc[layer] >> 2) * 1024;
  int nba = layer < 2 ? r->bg12nba : r->bg34nba;
  L->chr_base = ((layer & 1) ? (nba >> 4) : (nba & 15)) << 12;
  L->bpp = bpp;
  L->words_per_tile = bpp * 4;
  L->big = (r->bgmode >> (4 + layer)) & 1;
  L->hofs = r->hofs[layer];
  L->vofs = r->vofs[layer];
}

static inline int bg_map_addr(const BgLayer *L, int bx, int by) {
  int ts = 3 + L->big;
  int addr = L->map_base + ((by >> ts) & 31) * 32 + ((bx >> ts) & 31);
  if ((L->sc & 1) && ((bx >> (ts + 5)) & 1)) addr += 1024;
  if ((L->sc & 2) && ((by >> (ts + 5)) & 1)) addr += (L->sc & 1) ? 2048 : 1024;
  return addr & 0x7FFF;
}

// Planar decoding: entry b spreads the 8 bits of a plane byte over 8 byte lanes, leftmost pixel
// (bit 7) in lane 0; the second table is the mirror image for horizontal flips.
struct PlanarTables {
  uint64_t lanes[2][256];  // [0] normal, [1] flipped
  PlanarTables() {
    for (int b = 0; b < 256; b++) {
      uint64_t n = 0, f = 0;
      for (int c = 0; c < 8; c++) {
        if ((b >> (7 - c)) & 1) n |= 1ull << (8 * c);
        if ((b >> c) & 1) f |= 1ull << (8 * c);
      }
      lanes[0][b] = n;
      lanes[1][b] = f;
    }
  }
};
static const PlanarTables kPlanar;

// The word address of the tile row's first two planes for map entry `e` (background x `bx`,
// row `by`).
template <int BPP, bool BIG>
static inline int bg_tile_row_addr(int chr_base, uint16_t e, int bx, int by) {
  int tile = e & 0x3FF;
  if (BIG) {
    const int hflip = (e >> 14) & 1, vflip = (e >> 15) & 1;
    int ch = ((bx >> 3) & 1) ^ hflip, rh = ((by >> 3) & 1) ^ vflip;
    tile += ch + 16 * rh;
  }
  const int row = (e & 0x8000) ? 7 - (by & 7) : (by & 7);
  return chr_base + tile * (BPP * 4) + row;
}

// Colours of the 8-pixel tile group that holds background x `bx` on background row `by`, left to
// right, for map entry `e`.
// BIG: the layer's 16 x 16 tiles, known at compile time.
// The same from the layer's VRAM and character base directly (kept in registers by the span
// loop, whose pixel stores the compiler cannot tell apart from the layer record).
template <int BPP, bool BIG>
static inline uint64_t bg_tile_cols_at(const uint16_t *v, int chr_base, uint16_t e, int bx, int by) {
  const int hflip = (e >> 14) & 1;
  const int addr = bg_tile_row_addr<BPP, BIG>(chr_base, e, bx, by);
  const uint64_t *t = kPlanar.lanes[hflip];
  uint64_t c = 0;
  for (int k = 0; k < BPP / 2; k++) {
    const uint32_t w = v[(addr + 8 * k) & 0x7FFF];
    c |= (t[w & 0xFF] | t[w >> 8] << 1) << (2 * k);
  }
  return c;
}

template <int BPP, bool BIG>
static inline uint64_t bg_tile_cols_sized(const BgLayer *L, uint16_t e, int bx, int by) {
  return bg_tile_cols_at<BPP, BIG>(L->vram, L->chr_base, e, bx, by);
}

template <int BPP>
static inline uint64_t bg_tile_cols(const BgLayer *L, uint16_t e, int bx, int by) {
  return L->big ? bg_tile_cols_sized<BPP, true>(L, e, bx, by) : bg_tile_cols_sized<BPP, false>(L, e, bx, by);
}

template <int BPP>
static inline void bg_tile_row(const BgLayer *L, uint16_t e, int bx, int by, uint8_t out[8]) {
  uint64_t c = bg_tile_cols<BPP>(L, e, bx, by);
  memcpy(out, &c, 8);
}

// Palette offset of a map entry: 4 colours per palette at 2 bits, 16 at 4 bits, none at 8.
static inline int pal_offset(int bpp, uint16_t e) {
  return bpp == 2 ? ((e >> 10) & 7) << 2 : bpp == 4 ? ((e >> 10) & 7) << 4 : 0;
}

// ---------------------------------------------------------------------------------------------
// [plans]

static int single_unmasked(const PpuLineSpans *sp) { return sp->count == 1 && !(sp->mask & 1); }

static void five_spans(PpuLineSpans *sp, int n, int left, int right, int o) {
  int e[6] = {-n, left - n, left, right, right + o, 256 + o};
  for (int i = 0; i < 6; i++) {
    if (e[i] < -kPpuLineOrigin) e[i] = -kPpuLineOrigin;
    if (e[i] > kPpuLineBufferSize - kPpuLineOrigin) e[i] = kPpuLineBufferSize - kPpuLineOrigin;
    if (i && e[i] < e[i - 1]) e[i] = e[i - 1];
    sp->edges[i] = (int16_t)e[i];
  }
  sp->count = 5;
  sp->mask = 0x02 | 0x08;
  sp->shift[0] = (int16_t)n;
  sp->shift[1] = 0;
  sp->shift[2] = 0;
  sp->shift[3] = 0;
  sp->shift[4] = (int16_t)-o;
}

static int elastic_slot(const Ppu *ppu, int layer, int line) {
  for (int s = 0; s < 6; s++) {
    const PpuElasticBand *e = &ppu->elastic[s][layer];
    if (e->count && ppu_band_covers(e->first, e->end, line)) return s;
  }
  return -1;
}

static int layer_has_margins(const Ppu *ppu, int layer, int line) {
  int l, r;
  ppu_layerExtent(ppu, layer, line, ppu->extra_left, ppu->extra_right, &l, &r);
  return l || r;
}

// Applies the layer's anchor band; returns 1 when the plan was replaced.
static int apply_anchor(const Ppu *ppu, PpuLineSpans *sp, int layer, int line) {
  if (!single_unmasked(sp) || elastic_slot(ppu, layer, line) >= 0) return 0;
  for (int s = 0; s < 2; s++) {
    const PpuAnchorBand *a = &ppu->anchor[s][layer];
    if (!ppu_band_covers(a->first, a->end, line) || !(0 < a->left && a->left < a->right)) continue;
    int av = (ppu->hud_split & 0x80) && ppu->extra_space;
    int n = av ? ppu->extra_space : ppu->extra_left;
    int o = av ? ppu->extra_space : ppu->extra_right;
    if (!n && !o) return 0;
    five_spans(sp, n, a->left, a->right, o);
    return 1;
  }
  return 0;
}

static void apply_margin_gap(const Ppu *ppu, PpuLineSpans *sp, int layer) {
  int g = ppu->gap_left[layer], h = ppu->gap_right[layer];
  if ((!g && !h) || (!ppu->extra_left && !ppu->extra_right)) return;
  PpuLineSpans out;
  memset(&out, 0, sizeof(out));
  int n = 0;
  out.edges[0] = sp->edges[0];
  for (int i = 0; i < sp->count; i++) {
    int a = sp->edges[i], b = sp->edges[i + 1];
    int m = (sp->mask >> i) & 1;
    int cuts[3], nc = 0;
    if (a < 0 && b > 0) cuts[nc++] = 0;
    if (a < 256 && b > 256) cuts[nc++] = 256;
    cuts[nc++] = b;
    int start = a;
    for (int k = 0; k < nc && n < 7; k++) {
      int end = cuts[k];
      int shift = sp->shift[i];
      if (end <= 0) shift -= g;
      else if (start >= 256) shift += h;
      out.shift[n] = (int16_t)shift;
      if (m) out.mask |= (uint8_t)(1 << n);
      out.edges[++n] = (int16_t)end;
      start = end;
    }
  }
  out.count = (uint8_t)n;
  *sp = out;
}

// The x range [lo, hi] a span may draw in while a line enhancer is installed (and the render
// flags do not keep the viewport); returns 0 when the layer is not limited.
static int viewport_limits(const Ppu *ppu, int layer, int shift, int *lo, int *hi) {
  if (!ppu->line_enhancer || (ppu->render_flags & kPpuEnhancerKeepsViewport)) return 0;
  int il = ppu->inset_left[layer], ir = ppu->inset_right[layer];
  if (!il && !ir) {
    if (layer != 0) return 0;
    *lo = 0;
    *hi = 255;
    return 1;
  }
  *lo = il - shift;
  *hi = 255 - ir - shift;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// [tiled]

enum {
  kDrawMosaic = 1,     // horizontal and vertical mosaic
  kDrawViewport = 2,   // line-enhancer viewport test
  kDrawShadow = 4,     // shadow world map on every tile
  kDrawShadowOut = 8,  // shadow world map outside x 0-255 (16 x 16 family)
  kDrawMargins = 16,   // only the columns ppu_wanted_margins names
  kDrawPiece = 32,     // a piece of a span that meets the wanted columns (short: few tiles)
};

static inline void put_pixel(uint16_t *dst, int x, int c, uint16_t base) {
  if (!c) return;
  uint16_t *d = &dst[x + kPpuLineOrigin];
  if (*d < base) *d = (uint16_t)(base + c);
}

static uint16_t shadow_word(const BgLayer *L, int x, int by, int addr, uint16_t e) {
  return WsShadowTile(L->layer, x, by, L->hofs, (uint16_t)addr, e);
}

// Pixels x..x1-1 of a tiled layer without mosaic, starting at background column `bx`.
template <int BPP, bool BIG>
static inline void tiled_span(const BgLayer *L, uint16_t *dst, int x, int x1, int bx, int by, uint16_t hi,
                              uint16_t lo, int shadow) {
  // The map row is the same for the whole span; only the column and the horizontal screen
  // change from tile to tile.
  const int ts = 3 + BIG;
  int row_addr = L->map_base + ((by >> ts) & 31) * 32;
  if ((L->sc & 2) && ((by >> (ts + 5)) & 1)) row_addr += (L->sc & 1) ? 2048 : 1024;
  const int h_screens = L->sc & 1;
  // Word base per map entry bits 10-13 (palette, priority).
  uint16_t bases[16];
  for (int i = 0; i < 16; i++) bases[i] = (uint16_t)((i & 8 ? hi : lo) + pal_offset(BPP, (uint16_t)(i << 10)));
  const uint16_t *const vram = L->vram;
  const int chr_base = L->chr_base;
  uint16_t *const d0 = dst + kPpuLineOrigin;
  while (x < x1) {
    int b = bx & 0x3FF;
    int off = b & 7;
    if (!off && x1 - x >= 8) {
      // Whole tiles, 8 pixels each; with 8 x 8 tiles the map entries of one screen's row follow
      // each other.
      do {
        b = bx & 0x3FF;
        const int first = row_addr + ((b >> ts) & 31) + (((b >> (ts + 5)) & h_screens) << 10);
        int run = BIG ? 1 : 32 - ((b >> 3) & 31);
        if (run > (x1 - x) >> 3) run = (x1 - x) >> 3;
        for (int t = 0; t < run; t++) {
          const int addr = (first + t) & 0x7FFF;
          uint16_t e = vram[addr];
          if (shadow) e = shadow_word(L, x, by, addr, e);
          const uint64_t cols = bg_tile_cols_at<BPP, BIG>(vram, chr_base, e, bx & 0x3FF, by);
          if (cols) ppu_put8_ranked(d0 + x, cols, bases[(e >> 10) & 15]);
          x += 8;
          bx += 8;
        }
      } while (x1 - x >= 8);
      continue;
    }
    int n = 8 - off;
    if (n > x1 - x) n = x1 - x;
    int addr = (row_addr + ((b >> ts) & 31) + ((h_screens && ((b >> (ts + 5)) & 1)) ? 1024 : 0)) & 0x7FFF;
    uint16_t e = vram[addr];
    if (shadow) e = shadow_word(L, x, by, addr, e);
    uint64_t cols = bg_tile_cols_at<BPP, BIG>(vram, chr_base, e, b, by);
    if (cols) {
      const uint16_t base = bases[(e >> 10) & 15];
      uint16_t *d = d0 + x;
      cols >>= 8 * off;
      for (int k = 0; k < n; k++, cols >>= 8) {
        int c = (int)(cols & 0xFF);
        uint16_t old = d[k];
        d[k] = (c != 0 && old < base) ? (uint16_t)(base + c) : old;
      }
    }
    x += n;
    bx += n;
  }
}

#if PPU_AVX2_FORMS
// Whole 8 x 8 tiles of a 2- or 4-bit layer two at a time in 16-bit lanes: map entries first ..
// first + run - 1 (one screen's row) drawn at d[0 ..]; returns the tiles done (an even count).
// Each tile's plane bytes are spread over its eight lanes and tested against the lane's bit.
template <int BPP>
__attribute__((target("avx2"))) static int tile_pairs_avx2(const uint16_t *vram, int chr_base, int first, int run,
                                                           int by, uint16_t *d, uint16_t hi, uint16_t lo) {
  alignas(16) static const uint16_t kBits[2][8] = {
      {0x8080, 0x4040, 0x2020, 0x1010, 0x0808, 0x0404, 0x0202, 0x0101},
      {0x0101, 0x0202, 0x0404, 0x0808, 0x1010, 0x2020, 0x4040, 0x8080}};
  const __m256i planes01 = _mm256_set1_epi16(0x0100), planes23 = _mm256_set1_epi16(0x0302);
  const __m256i weights01 = _mm256_set1_epi16(0x0201), weights23 = _mm256_set1_epi16(0x0804);
  const __m256i ones = _mm256_set1_epi8(1), zero = _mm256_setzero_si256();
  int t = 0;
  for (; t + 2 <= run; t += 2) {
    uint32_t pw[2];
    uint16_t base[2];
    int flip[2];
    for (int k = 0; k < 2; k++) {
      const uint16_t e = vram[(first + t + k) & 0x7FFF];
      const int addr = bg_tile_row_addr<BPP, false>(chr_base, e, 0, by);
      pw[k] = vram[addr & 0x7FFF];
      if (BPP == 4) pw[k] |= (uint32_t)vram[(addr + 8) & 0x7FFF] << 16;
      base[k] = (uint16_t)(((e & 0x2000) ? hi : lo) + pal_offset(BPP, e));
      flip[k] = (e >> 14) & 1;
    }
    const __m256i p = _mm256_set_m128i(_mm_cvtsi32_si128((int)pw[1]), _mm_cvtsi32_si128((int)pw[0]));
    const __m256i bits = _mm256_set_m128i(_mm_load_si128((const __m128i *)kBits[flip[1]]),
                                          _mm_load_si128((const __m128i *)kBits[flip[0]]));
    // Byte 2i of a lane holds plane 0 (2) of its pixel, byte 2i + 1 plane 1 (3); the weights put
    // each plane's bit where it goes and the pair sum joins the lane's two bytes.
    __m256i s = _mm256_and_si256(_mm256_shuffle_epi8(p, planes01), bits);
    __m256i c = _mm256_and_si256(_mm256_cmpeq_epi8(s, bits), weights01);
    if (BPP == 4) {
      s = _mm256_and_si256(_mm256_shuffle_epi8(p, planes23), bits);
      c = _mm256_or_si256(c, _mm256_and_si256(_mm256_cmpeq_epi8(s, bits), weights23));
    }
    c = _mm256_maddubs_epi16(c, ones);
    const __m256i b = _mm256_set_m128i(_mm_set1_epi16((short)base[1]), _mm_set1_epi16((short)base[0]));
    const __m256i old = _mm256_loadu_si256((const __m256i *)(d + 8 * t));
    const __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi16(c, zero),
                                         _mm256_cmpeq_epi16(_mm256_max_epu16(old, b), old));
    _mm256_storeu_si256((__m256i *)(d + 8 * t), _mm256_blendv_epi8(_mm256_add_epi16(c, b), old, keep));
  }
  return t;
}
#endif

// The same as tiled_span for a piece of a margin: a few tiles, so no table of word bases set up
// ahead; a cut tile group is written eight words at a time, its other lanes left as they are,
// where the line buffer holds the group's eight columns.
template <int BPP, bool BIG>
static void tiled_piece(const BgLayer *L, uint16_t *dst, int x, int x1, int bx, int by, uint16_t hi, uint16_t lo,
                        int shadow) {
  const int ts = 3 + BIG;
  int row_addr = L->map_base + ((by >> ts) & 31) * 32;
  if ((L->sc & 2) && ((by >> (ts + 5)) & 1)) row_addr += (L->sc & 1) ? 2048 : 1024;
  const int h_screens = L->sc & 1;
  const uint16_t *const vram = L->vram;
  const int chr_base = L->chr_base;
  uint16_t *const d0 = dst + kPpuLineOrigin;
  while (x < x1) {
    const int b = bx & 0x3FF, off = b & 7;
    const int first = row_addr + ((b >> ts) & 31) + (((b >> (ts + 5)) & h_screens) << 10);
    if (!off && x1 - x >= 8) {
      int run = BIG ? 1 : 32 - ((b >> 3) & 31);
      if (run > (x1 - x) >> 3) run = (x1 - x) >> 3;
      int t = 0;
#if PPU_AVX2_FORMS
      if (!BIG && BPP <= 4 && !shadow && run >= 2 && ppu_avx2())
        t = tile_pairs_avx2<BPP>(vram, chr_base, first, run, by, d0 + x, hi, lo);
#endif
      for (; t < run; t++) {
        const int addr = (first + t) & 0x7FFF;
        uint16_t e = vram[addr];
        if (shadow) e = shadow_word(L, x + 8 * t, by, addr, e);
        const uint64_t cols = bg_tile_cols_at<BPP, BIG>(vram, chr_base, e, (bx + 8 * t) & 0x3FF, by);
        if (cols) ppu_put8_ranked(d0 + x + 8 * t, cols, (uint16_t)(((e & 0x2000) ? hi : lo) + pal_offset(BPP, e)));
      }
      x += 8 * run;
      bx += 8 * run;
      continue;
    }
    int n = 8 - off;
    if (n > x1 - x) n = x1 - x;
    const int addr = first & 0x7FFF;
    uint16_t e = vram[addr];
    if (shadow) e = shadow_word(L, x, by, addr, e);
    const uint64_t cols = bg_tile_cols_at<BPP, BIG>(vram, chr_base, e, b, by);
    const uint16_t base = (uint16_t)(((e & 0x2000) ? hi : lo) + pal_offset(BPP, e));
    const int p = x - off;
    if (!cols) {
    } else if (p >= -kPpuLineOrigin && p + 8 <= kPpuLineBufferSize - kPpuLineOrigin) {
      // Lanes off .. off + n - 1 only: the others' colours cleared.
      const uint64_t keep = (~0ull << (8 * off)) & (~0ull >> (64 - 8 * (off + n)));
      ppu_put8_ranked(d0 + p, cols & keep, base);
    } else {
      uint64_t c8 = cols >> (8 * off);
      for (int k = 0; k < n; k++, c8 >>= 8) {
        const int c = (int)(c8 & 0xFF);
        uint16_t *d = d0 + x + k;
        if (c && *d < base) *d = (uint16_t)(base + c);
      }
    }
    x += n;
    bx += n;
  }
}

// Columns x0..x1 - 1 of a tiled layer (inside the line buffer and the viewport) with the span's
// horizontal shift `shift`; `by` is the background row to fetch.
template <int BPP>
static inline void draw_tiled_range(const Ppu *ppu, const BgLayer *L, uint16_t *dst, int by, uint16_t hi,
                                    uint16_t lo, int x0, int x1, int shift, int flags) {
  if (L->big && (flags & (kDrawMosaic | kDrawShadowOut))) {
    // 16 x 16 tiles, pixel by pixel: mosaic through the table of x clamped to 0-255, and the
    // shadow world map's tile and world position for x outside 0-255.
    for (int x = x0; x < x1; x++) {
      int xs = x;
      if (flags & kDrawMosaic) xs = ppu->mosaic_table[x < 0 ? 0 : x > 255 ? 255 : x];
      int bx = (xs + shift + L->hofs) & 0x3FF;
      int addr = bg_map_addr(L, bx, by);
      uint16_t e = L->vram[addr];
      int colx = bx, rowy = by;
      if ((flags & kDrawShadowOut) && (x < 0 || x > 255)) {
        e = shadow_word(L, x, by, addr, e);
        int wy = ((by - WsShadowScrollY(L->layer)) & 0x3FF) + WsShadowPresentWorldY(L->layer);
        int wx = x + (int)WsShadowWorldX(L->layer);
        if (wy >= 0) rowy = wy;
        if (wx >= 0) colx = wx;
      }
      uint64_t cols = bg_tile_cols<BPP>(L, e, colx, rowy);
      int c = (int)(cols >> (8 * (colx & 7))) & 0xFF;
      put_pixel(dst, x, c, (uint16_t)(((e & 0x2000) ? hi : lo) + pal_offset(BPP, e)));
    }
    return;
  }
  if (flags & kDrawMosaic) {
    const int msize = (ppu->regs.mosaic >> 4) + 1;
    uint8_t px[8];
    int x = x0;
    while (x < x1) {
      int q = x >= 0 ? x / msize : -((-x + msize - 1) / msize);
      int bend = (q + 1) * msize;
      if (bend > x1) bend = x1;
      int bx = (x + shift + L->hofs) & 0x3FF;
      int addr = bg_map_addr(L, bx, by);
      uint16_t e = L->vram[addr];
      if (flags & kDrawShadow) e = shadow_word(L, x, by, addr, e);
      bg_tile_row<BPP>(L, e, bx, by, px);
      int c = px[bx & 7];
      uint16_t base = (uint16_t)(((e & 0x2000) ? hi : lo) + pal_offset(BPP, e));
      for (int xx = x; xx < bend; xx++) put_pixel(dst, xx, c, base);
      x = bend;
    }
    return;
  }
  const int bx = x0 + shift + L->hofs, shadow = flags & kDrawShadow;
  if (flags & kDrawPiece) {
    if (L->big) tiled_piece<BPP, true>(L, dst, x0, x1, bx, by, hi, lo, shadow);
    else tiled_piece<BPP, false>(L, dst, x0, x1, bx, by, hi, lo, shadow);
  } else if (L->big) {
    tiled_span<BPP, true>(L, dst, x0, x1, bx, by, hi, lo, shadow);
  } else {
    tiled_span<BPP, false>(L, dst, x0, x1, bx, by, hi, lo, shadow);
  }
}

// Draws the unmasked spans of a tiled layer; `ybg` is the background row to fetch. With
// kDrawMargins a span is drawn only in the pieces where it meets the wanted columns, each
// starting where the whole span's walk has a step of its own (a mosaic block, or a tile, where
// the shadow map is fetched at the tile's first column): every pixel comes out as over the
// whole span.
template <int BPP>
static void draw_tiled_bpp(const Ppu *ppu, const BgLayer *L, uint16_t *dst, int ybg, uint16_t hi, uint16_t lo,
                           const PpuLineSpans *sp, int flags) {
  const int by = ybg & 0x3FF;
  int left_end = 0, right_start = 0;
  const int pieces = (flags & kDrawMargins) && ppu_wanted_margins(ppu, &left_end, &right_start);
  for (int i = 0; i < sp->count; i++) {
    if ((sp->mask >> i) & 1) continue;
    int x0 = sp->edges[i], x1 = sp->edges[i + 1];
    int shift = sp->shift[i];
    if (x0 < -kPpuLineOrigin) x0 = -kPpuLineOrigin;
    if (x1 > kPpuLineBufferSize - kPpuLineOrigin) x1 = kPpuLineBufferSize - kPpuLineOrigin;
    if (flags & kDrawViewport) {
      int lo_x, hi_x;
      if (viewport_limits(ppu, L->layer, shift, &lo_x, &hi_x)) {
        if (x0 < lo_x) x0 = lo_x;
        if (x1 > hi_x + 1) x1 = hi_x + 1;
      }
    }
    if (x0 >= x1) continue;
    if (pieces) {
      // [x0, a) and [b, x1); the unwanted columns between them are left out.
      const int msize = (ppu->regs.mosaic >> 4) + 1;
      int b = right_start;
      if (!(L->big && (flags & (kDrawMosaic | kDrawShadowOut))))
        b -= (flags & kDrawMosaic) ? b % msize : (b + shift + L->hofs) & 7;
      int a = x1 < left_end ? x1 : left_end;
      if (a < x0) a = x0;
      if (b < a) b = a;
      if (b > x1) b = x1;
      const int pf = (flags & ~kDrawMargins) | kDrawPiece;
      if (x0 < a) draw_tiled_range<BPP>(ppu, L, dst, by, hi, lo, x0, a, shift, pf);
      if (b < x1) draw_tiled_range<BPP>(ppu, L, dst, by, hi, lo, b, x1, shift, pf);
      continue;
    }
    draw_tiled_range<BPP>(ppu, L, dst, by, hi, lo, x0, x1, shift, flags);
  }
}

static void draw_tiled(const Ppu *ppu, const BgLayer *L, uint16_t *dst, int ybg, uint16_t hi, uint16_t lo,
                       const PpuLineSpans *sp, int flags) {
  if (L->bpp == 2) draw_tiled_bpp<2>(ppu, L, dst, ybg, hi, lo, sp, flags);
  else if (L->bpp == 4) draw_tiled_bpp<4>(ppu, L, dst, ybg, hi, lo, sp, flags);
  else draw_tiled_bpp<8>(ppu, L, dst, ybg, hi, lo, sp, flags);
}

static inline int layer_mosaic(const Ppu *ppu, int layer) {
  return (ppu->regs.mosaic >> 4) && ((ppu->regs.mosaic >> layer) & 1);
}

// One 2- or 4-bit layer of Modes 0 and 1 drawn straight into `dst` with the plan `sp`; `wanted`
// is kDrawMargins or 0.
static void draw_bg_straight(Ppu *ppu, uint16_t *dst, int line, int layer, int bpp, uint16_t hi, uint16_t lo,
                             PpuLineSpans *sp, int straight_into_screen, int wanted) {
  BgLayer L;
  bg_setup(&L, ppu, layer, bpp);
  int mosaic = layer_mosaic(ppu, layer);
  int ybg = mosaic ? L.vofs + ppu->mosaic_table[line & 255] : line + L.vofs;
  int flags = (mosaic ? kDrawMosaic : 0) | wanted;
  int shadow = layer < 2 && (bpp == 4 || L.big) && WsShadowLayerActive(layer);
  if (L.big) {
    if (shadow) flags |= kDrawShadowOut;
  } else if (bpp == 4) {
    flags |= kDrawViewport;
    if (shadow) flags |= kDrawShadow;
    int anchored = !mosaic && apply_anchor(ppu, sp, layer, line);
    if (!anchored && !mosaic) apply_margin_gap(ppu, sp, layer);
  } else if (!mosaic) {
    int es = ppu->extra_space;
    int split = ppu->hud_split & 0x7F;
    if (layer == 2 && straight_into_screen && line < split && es && ((ppu->hud_split & 0x80) || single_unmasked(sp)))
      five_spans(sp, es, ppu->hud_left_end, ppu->hud_right_start, es);
    else
      apply_margin_gap(ppu, sp, layer);
  }
  draw_tiled(ppu, &L, dst, ybg, hi, lo, sp, flags);
}

// ---------------------------------------------------------------------------------------------
// [policies]

static inline void merge_max(uint16_t *dst, int x, uint16_t v) {
  uint16_t *d = &dst[x + kPpuLineOrigin];
  if (v > *d) *d = v;
}

static int world_mirror_slot(const Ppu *ppu, int layer, int line) {
  for (int s = 0; s < 2; s++) {
    const PpuWorldMirrorBand *m = &ppu->world_mirror[s][layer];
    if (ppu_band_covers(m->first, m->end, line) && m->left < m->right) return s;
  }
  return -1;
}

// A 2- or 4-bit layer of Modes 0 and 1, with the widescreen margin policies around it; with
// `wanted` (kDrawMargins) a layer drawn straight into `dst` leaves out the unwanted columns.
static void draw_bg_layer(Ppu *ppu, uint16_t *dst, int line, int layer, int bpp, uint16_t hi, uint16_t lo,
                          const PpuLineSpans *plan, int wanted) {
  PpuLineSpans sp = *plan;
  const int bit = 1 << layer;
  const int margins = layer_has_margins(ppu, layer, line) && (ppu->extra_left || ppu->extra_right);
  const int el = margins ? elastic_slot(ppu, layer, line) : -1;
  const int wm = margins ? world_mirror_slot(ppu, layer, line) : -1;
  const int repeat_band = ppu_band_covers(ppu->repeat_band_first[layer], ppu->repeat_band_end[layer], line);
  const int stretch_band = ppu_band_covers(ppu->stretch_band_first[layer], ppu->stretch_band_end[layer], line);
  const int mirror = ppu->mirror_mask & bit, repeat = (ppu->repeat_mask & bit) || repeat_band;
  if (!mirror && !repeat && !stretch_band && el < 0 && wm < 0) {
    draw_bg_straight(ppu, dst, line, layer, bpp, hi, lo, &sp, 1, wanted);
    return;
  }
  uint16_t priv[kPpuLineBufferSize];
  for (int i = 0; i < kPpuLineBufferSize; i++) priv[i] = kPpuBackdropWord;
  draw_bg_straight(ppu, priv, line, layer, bpp, hi, lo, &sp, 0, 0);
  const uint16_t *src = priv + kPpuLineOrigin;
  const int xl = -(int)ppu->extra_left, xr = 256 + ppu->extra_right;
  if (el >= 0) {
    const PpuElasticBand *e = &ppu->elastic[el][layer];
    for (int k = 0; k < e->count; k++) {
      const PpuElasticSegment *g = &e->seg[k];
      int a = g->dst_left > xl ? g->dst_left : xl;
      int b = g->dst_right < xr ? g->dst_right : xr;
      int dw = g->dst_right - g->dst_left, sw = g->src_right - g->src_left;
      for (int x = a; x < b; x++) {
        int s = g->src_left + ((2 * (x - g->dst_left) + 1) * sw) / (2 * dw);
        if (s >= 0 && s <= 255) merge_max(dst, x, src[s]);
      }
    }
    return;
  }
  if (wm >= 0) {
    const PpuWorldMirrorBand *m = &ppu->world_mirror[wm][layer];
    int h = ppu->regs.hofs[layer];
    int l = m->left - h, r = m->right - h;
    int ext_l, ext_r;
    ppu_layerExtent(ppu, layer, line, ppu->extra_left, ppu->extra_right, &ext_l, &ext_r);
    for (int x = xl; x < xr; x++) {
      int s = x < l ? 2 * l - 1 - x : x < r ? x : 2 * r - 1 - x;
      if (s >= l && s < r && s >= -ext_l && s < 256 + ext_r) merge_max(dst, x, src[s]);
    }
    return;
  }
  if (stretch_band) {
    int es = ppu->extra_space;
    for (int x = -es; x < 256 + es; x++) {
      int s = ((x + es) * 256) / (256 + 2 * es);
      if (s > 255) s = 255;
      merge_max(dst, x, src[s]);
    }
    return;
  }
  for (int x = 0; x < 256; x++) merge_max(dst, x, src[x]);
  int left = repeat_band ? ppu->extra_space : ppu->extra_left;
  int right = repeat_band ? ppu->extra_space : ppu->extra_right;
  for (int x = -left; x < 0; x++) merge_max(dst, x, src[repeat ? x + 256 : -1 - x]);
  for (int x = 256; x < 256 + right; x++) merge_max(dst, x, src[repeat ? x - 256 : 511 - x]);
}

// ---------------------------------------------------------------------------------------------
// [opt]

static void draw_opt(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi, uint16_t lo,
                     PpuLineSpans *sp) {
  BgLayer L, O;
  bg_setup(&L, ppu, layer, 4);
  bg_setup(&O, ppu, 2, 2);
  O.big = (ppu->regs.bgmode >> 6) & 1;
  const int ots = 3 + O.big;
  const int owrap = O.big ? 1024 : 512;
  const uint16_t enable = layer == 0 ? 0x2000 : 0x4000;
  const int capture = screen == 0 && line >= 1 && line <= 224 && ppu->layer_capture_sel;
  const int cap_this = capture && ppu->layer_capture_sel == layer + 1;
  uint8_t *cap_row = NULL, *pal_row = NULL;
  if (capture) {
    cap_row = ppu->layer_capture[line - 1];
    pal_row = ppu->bg1_palette[line - 1];
    if (cap_this) memset(cap_row, 0, 256);
    if (layer == 0) memset(pal_row, 0, 256);
  }
  apply_anchor(ppu, sp, layer, line);
  const int hrow = ((O.vofs - 1) >> ots) << ots, vrow = ((O.vofs + 7) >> ots) << ots;
  uint8_t px[8];
  for (int i = 0; i < sp->count; i++) {
    if ((sp->mask >> i) & 1) continue;
    int x0 = sp->edges[i], x1 = sp->edges[i + 1], shift = sp->shift[i];
    if (x0 < -kPpuLineOrigin) x0 = -kPpuLineOrigin;
    if (x1 > kPpuLineBufferSize - kPpuLineOrigin) x1 = kPpuLineBufferSize - kPpuLineOrigin;
    int lo_x, hi_x;
    if (viewport_limits(ppu, layer, shift, &lo_x, &hi_x)) {
      if (x0 < lo_x) x0 = lo_x;
      if (x1 > hi_x + 1) x1 = hi_x + 1;
    }
    int x = x0;
    while (x < x1) {
      int hofs = L.hofs, vofs = L.vofs;
      if (x + shift >= 8 - (L.hofs & 7)) {
        int col = (((x + shift + O.hofs - 1) % owrap + owrap) % owrap);
        uint16_t he = O.vram[bg_map_addr(&O, col, hrow & 0x3FF)];
        uint16_t ve = O.vram[bg_map_addr(&O, col, vrow & 0x3FF)];
        if (he & enable) hofs = (he & 0xFFF8) | (L.hofs & 7);
        if (ve & enable) vofs = ve + 1;
      }
      int bx = (x + shift + hofs) & 0x3FF;
      int by = (line + vofs) & 0x3FF;
      int n = 8 - (bx & 7);
      if (n > x1 - x) n = x1 - x;
      uint16_t e = L.vram[bg_map_addr(&L, bx, by)];
      bg_tile_row<4>(&L, e, bx, by, px);
      int pal = (e >> 10) & 7;
      uint16_t base = (uint16_t)(((e & 0x2000) ? hi : lo) + (pal << 4));
      for (int k = 0; k < n; k++) {
        int xx = x + k, c = px[(bx & 7) + k];
        put_pixel(dst, xx, c, base);
        if (capture && xx >= 0 && xx < 256) {
          if (cap_this) cap_row[xx] = c ? (uint8_t)(pal << 4 | c) : 0;
          if (layer == 0) pal_row[xx] = (uint8_t)(pal << 4);
        }
      }
      x += n;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// [mode3]

static void draw_bg8(Ppu *ppu, uint16_t *dst, int line, const PpuLineSpans *sp) {
  BgLayer L;
  bg_setup(&L, ppu, 0, 8);
  PpuLineSpans plain = *sp;
  for (int i = 0; i < plain.count; i++) plain.shift[i] = 0;
  draw_tiled(ppu, &L, dst, line + L.vofs, 0xC000, 0x8000, &plain, kDrawMargins);
}

// ---------------------------------------------------------------------------------------------
// [mode7]

static inline int sext13(uint16_t v) { return (int)((int32_t)((uint32_t)v << 19) >> 19); }

static inline int clip10(int d) { return d < 0 ? ((d & 0x3FF) | ~0x3FF) : (d & 0x3FF); }

// One span of Mode 7 pixels without mosaic; `CLIP` when the area outside the 1024 x 1024 map is
// transparent or, with `tile0`, tile 0.
template <bool CLIP>
static inline void mode7_run(const uint16_t *vram, uint16_t *d, int x0, int x1, int cx, int cy, int stepx,
                             int stepy, bool tile0) {
  for (int x = x0; x < x1; x++, cx += stepx, cy += stepy) {
    unsigned tile;
    if (CLIP && ((unsigned)cx > 0x3FFFF || (unsigned)cy > 0x3FFFF)) {
      if (!tile0) continue;
      tile = 0;
    } else {
      tile = vram[(((unsigned)cy >> 4) & 0x3F80u) | (((unsigned)cx >> 11) & 0x7Fu)] & 0xFFu;
    }
    // Tile numbers are below 256: the address stays below 0x4000.
    const int colour = vram[tile * 64u | (((unsigned)cy >> 5) & 56u) | (((unsigned)cx >> 8) & 7u)] >> 8;
    if (colour) d[x] = (uint16_t)(0x5000 | colour);
  }
}

#if PPU_AVX2_FORMS
// The sixteen-column steps of mode7_run_colours (below); returns the first column not done.
__attribute__((target("avx2"))) static int mode7_colours_avx2(uint16_t *d, int x0, int x1, const uint8_t *colours,
                                                              int first) {
  const __m256i opaque = _mm256_set1_epi16(0x5000), zero = _mm256_setzero_si256();
  int x = x0;
  for (; x + 16 <= x1; x += 16) {
    const __m256i c = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i *)(colours + (x - first))));
    const __m256i old = _mm256_loadu_si256((const __m256i *)(d + x));
    const __m256i v = _mm256_blendv_epi8(_mm256_or_si256(c, opaque), old, _mm256_cmpeq_epi16(c, zero));
    _mm256_storeu_si256((__m256i *)(d + x), v);
  }
  return x;
}
#endif

// The same span with the colour number of every column given (0 transparent; the map cells and
// the tiles are not read): column x takes colours[x - first], eight columns a step (sixteen with
// AVX2).
static inline void mode7_run_colours(uint16_t *d, int x0, int x1, const uint8_t *colours, int first) {
  int x = x0;
#if PPU_AVX2_FORMS
  if (x1 - x0 >= 16 && ppu_avx2()) x = mode7_colours_avx2(d, x0, x1, colours, first);
#endif
  for (; x + 8 <= x1; x += 8) {
    uint64_t c8;
    memcpy(&c8, colours + (x - first), 8);
    const PpuWords8 c = ppu_widen8(c8);
    PpuWords8 old;
    memcpy(&old, d + x, 16);
    const PpuWords8 keep = (PpuWords8)(c == 0);
    const PpuWords8 v = c | 0x5000;
    old = v ^ ((v ^ old) & keep);
    memcpy(d + x, &old, 16);
  }
  for (; x < x1; x++) {
    const int colour = colours[x - first];
    if (colour) d[x] = (uint16_t)(0x5000 | colour);
  }
}

static void draw_mode7(Ppu *ppu, uint16_t *dst, int line, const PpuLineSpans *sp) {
  const PpuRegs *r = &ppu->regs;
  const uint16_t *vram = ppu_vram_src(ppu);
  int y = (r->mosaic & 1) ? ppu->mosaic_table[line & 255] : line;
  if (r->m7sel & 2) y = 255 - y;
  const int A = r->m7a, B = r->m7b, C = r->m7c, D = r->m7d;
  const int x0c = sext13(r->m7x), y0c = sext13(r->m7y);
  const int dh = clip10(sext13(r->m7hofs) - x0c), dv = clip10(sext13(r->m7vofs) - y0c);
  const int sx = ((dh * A) & ~63) + ((dv * B) & ~63) + ((y * B) & ~63) + x0c * 256;
  const int sy = ((dh * C) & ~63) + ((dv * D) & ~63) + ((y * D) & ~63) + y0c * 256;
  const int flip = r->m7sel & 1;
  const int outside = r->m7sel >> 6;  // 2: transparent, 3: tile 0
  const int msize = (r->mosaic & 1) ? (r->mosaic >> 4) + 1 : 1;
  const int margins_only = (ppu->render_flags & kPpuMarginsOnly) && ppu->extra_space;
  for (int i = 0; i < sp->count; i++) {
    if ((sp->mask >> i) & 1) continue;
    int x0 = sp->edges[i], x1 = sp->edges[i + 1];
    if (x0 < -kPpuLineOrigin) x0 = -kPpuLineOrigin;
    if (x1 > kPpuLineBufferSize - kPpuLineOrigin) x1 = kPpuLineBufferSize - kPpuLineOrigin;
    if (x0 >= x1) continue;
    int u = flip ? 255 - x0 : x0;
    int cx = sx + u * A, cy = sy + u * C;
    int stepx = flip ? -A : A, stepy = flip ? -C : C;
    int x = x0;
    if (msize == 1) {
      // Every column from its own position: a run may start anywhere.
      auto run = [&](int a, int b, const uint8_t *colours, int first) {
        if (a >= b) return;
        const int ua = flip ? 255 - a : a;
        uint16_t *d = dst + kPpuLineOrigin;
        const int ax = sx + ua * A, ay = sy + ua * C;
        if (colours) mode7_run_colours(d, a, b, colours, first);
        else if (outside >= 2) mode7_run<true>(vram, d, a, b, ax, ay, stepx, stepy, outside == 3);
        else mode7_run<false>(vram, d, a, b, ax, ay, stepx, stepy, false);
      };
      // Given margin colours, indexed by column (left margin from -es, right margin from 256).
      const int es = ppu->extra_space;
      const uint8_t *given = ppu->m7_margin_colours && es && outside < 2 ? ppu->m7_margin_colours : NULL;
      const int left_end = given ? -es : 0, right_start = given ? 256 + es : 256;
      run(x0, x1 < left_end ? x1 : left_end, NULL, 0);
      if (given) run(x0 > -es ? x0 : -es, x1 < 0 ? x1 : 0, given, -es);
      if (!margins_only) run(x0 > 0 ? x0 : 0, x1 < 256 ? x1 : 256, NULL, 0);
      if (given) run(x0 > 256 ? x0 : 256, x1 < 256 + es ? x1 : 256 + es, given, 256 - es);
      run(x0 > right_start ? x0 : right_start, x1, NULL, 0);
      continue;
    }
    while (x < x1) {
      int n = 1;
      if (msize > 1) {
        int q = x >= 0 ? x / msize : -((-x + msize - 1) / msize);
        n = (q + 1) * msize - x;
        if (n > x1 - x) n = x1 - x;
      }
      int colour = 0;
      int tile = -1;
      if (outside >= 2 && ((unsigned)cx > 0x3FFFF || (unsigned)cy > 0x3FFFF)) {
        if (outside == 3) tile = 0;
      } else {
        tile = vram[((cy >> 11) & 0x7F) * 128 + ((cx >> 11) & 0x7F)] & 0xFF;
      }
      if (tile >= 0) colour = vram[(tile * 64 + ((cy >> 8) & 7) * 8 + ((cx >> 8) & 7)) & 0x7FFF] >> 8;
      if (colour) {
        for (int k = 0; k < n; k++) dst[x + k + kPpuLineOrigin] = (uint16_t)(0x5000 | colour);
      }
      x += n;
      cx += stepx * n;
      cy += stepy * n;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// [capture]

static void capture_decode(Ppu *ppu, int layer, int line, uint8_t *cap_row, uint8_t *pal_row) {
  const PpuRegs *r = &ppu->regs;
  if (!((r->tm & g_snes_ppu_dbg_layer_mask) >> layer & 1)) return;
  PpuLineSpans sp;
  if ((r->tmw >> layer) & 1) ppu_computeWindowSpans(&sp, ppu, layer, line, ppu->extra_left, ppu->extra_right);
  else ppu_computeLayerSpan(&sp, ppu, layer, line);
  BgLayer L;
  bg_setup(&L, ppu, layer, 4);
  int by = (line + L.vofs) & 0x3FF;
  uint8_t px[8];
  for (int i = 0; i < sp.count; i++) {
    if ((sp.mask >> i) & 1) continue;
    int x0 = sp.edges[i] < 0 ? 0 : sp.edges[i];
    int x1 = sp.edges[i + 1] > 256 ? 256 : sp.edges[i + 1];
    for (int x = x0; x < x1; x++) {
      int bx = (x + sp.shift[i] + L.hofs) & 0x3FF;
      uint16_t e = L.vram[bg_map_addr(&L, bx, by)];
      bg_tile_row<4>(&L, e, bx, by, px);
      int pal = (e >> 10) & 7, c = px[bx & 7];
      if (cap_row && c) cap_row[x] = (uint8_t)(c | pal << 4);
      if (pal_row) pal_row[x] = (uint8_t)(pal << 4);
    }
  }
}

void ppu_captureLayerLine(Ppu *ppu, int line) {
  if (line < 1 || line > 224 || !ppu->layer_capture_sel) return;
  uint8_t *cap = ppu->layer_capture[line - 1];
  uint8_t *pal = ppu->bg1_palette[line - 1];
  memset(cap, 0, 256);
  memset(pal, 0, 256);
  int sel = ppu->layer_capture_sel - 1;
  capture_decode(ppu, 0, line, sel == 0 ? cap : NULL, pal);
  if (sel == 1) capture_decode(ppu, 1, line, cap, NULL);
}

// ---------------------------------------------------------------------------------------------
// [modes]

static void layer_plan(const Ppu *ppu, PpuLineSpans *sp, int layer, int line, int screen) {
  uint8_t w = screen ? ppu->regs.tsw : ppu->regs.tmw;
  if ((w >> layer) & 1) ppu_computeWindowSpans(sp, ppu, layer, line, ppu->extra_left, ppu->extra_right);
  else ppu_computeLayerSpan(sp, ppu, layer, line);
}

// Draws a Mode 0/1 layer, or BG1 in Mode 7, through its overlay capture slot when the slot is
// active on this line.
static void draw_captured(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, int bpp, uint16_t hi,
                          uint16_t lo, const PpuLineSpans *sp) {
  if (!ppu_overlaySlotActive(ppu, layer, line)) {
    if (bpp) draw_bg_layer(ppu, dst, line, layer, bpp, hi, lo, sp, kDrawMargins);
    else draw_mode7(ppu, dst, line, sp);
    return;
  }
  uint16_t *cap = ppu->bg_capture[layer];
  memset(cap, 0, sizeof(ppu->bg_capture[layer]));
  if (bpp) draw_bg_layer(ppu, cap, line, layer, bpp, hi, lo, sp, 0);
  else draw_mode7(ppu, cap, line, sp);
  if (screen == 0) ppu_copyLayerToOverlay(ppu, layer, line, cap);
  const PpuOverlaySlot *s = &ppu->overlay[layer];
  const int es = ppu->extra_space;
  for (int x = -es; x < 256 + es; x++) {
    if ((s->flags & 1) && x >= s->left && x < s->right) continue;
    merge_max(dst, x, cap[x + kPpuLineOrigin]);
  }
}

void ppu_mergeSpriteLine(Ppu *ppu, int line, int screen, int first) {
  const PpuRegs *r = &ppu->regs;
  uint8_t en = screen ? r->ts : r->tm, win = screen ? r->tsw : r->tmw;
  if (!ppu->line_has_sprites || !((en & g_snes_ppu_dbg_layer_mask) & 0x10)) return;
  PpuLineSpans sp;
  if (win & 0x10) {
    ppu_computeWindowSpans(&sp, ppu, 4, line, ppu->extra_left, ppu->extra_right);
  } else {
    memset(&sp, 0, sizeof(sp));
    sp.count = 1;
    sp.edges[0] = (int16_t)-ppu->extra_left;
    sp.edges[1] = (int16_t)(256 + ppu->extra_right);
  }
  int band = ppu->hud_oam_band_line;
  if ((ppu->hud_split & 0x80) && band && (line < band || line > 223) &&
      (ppu->oam_shift_count || ppu->oam_shift2_count) && ppu->extra_space && single_unmasked(&sp)) {
    sp.edges[0] = (int16_t)-ppu->extra_space;
    sp.edges[1] = (int16_t)(256 + ppu->extra_space);
  }
  uint16_t *dst = screen ? ppu->sub_line : ppu->main_line;
  auto merge = [&](int a, int b) {
    if (first) {
      if (b > a) memcpy(dst + a, ppu->obj_line + a, (size_t)(b - a) * 2);
    } else {
      int k = a;
      for (; k + 8 <= b; k += 8) {
        PpuWords8 o, d;
        memcpy(&o, ppu->obj_line + k, 16);
        memcpy(&d, dst + k, 16);
        const PpuWords8 take = (PpuWords8)(o > d);
        d = (o & take) | (d & ~take);
        memcpy(dst + k, &d, 16);
      }
      for (; k < b; k++)
        if (ppu->obj_line[k] > dst[k]) dst[k] = ppu->obj_line[k];
    }
  };
  int left_end = 0, right_start = 0;
  const int pieces = ppu_wanted_margins(ppu, &left_end, &right_start);
  left_end += kPpuLineOrigin;
  right_start += kPpuLineOrigin;
  for (int i = 0; i < sp.count; i++) {
    if ((sp.mask >> i) & 1) continue;
    int a = sp.edges[i] + kPpuLineOrigin, b = sp.edges[i + 1] + kPpuLineOrigin;
    if (a < 0) a = 0;
    if (b > kPpuLineBufferSize) b = kPpuLineBufferSize;
    if (!pieces) {
      merge(a, b);
      continue;
    }
    merge(a, b < left_end ? b : left_end);
    merge(a > right_start ? a : right_start, b);
  }
}

void ppu_renderLine(Ppu *ppu, int line, int screen) {
  const PpuRegs *r = &ppu->regs;
  uint16_t *dst = screen ? ppu->sub_line : ppu->main_line;
  const int en = (screen ? r->ts : r->tm) & (int)g_snes_ppu_dbg_layer_mask;
  const int mode = r->bgmode & 7;
  PpuLineSpans sp;
  if (mode <= 3 && mode != 1) ppu_mergeSpriteLine(ppu, line, screen, 1);
  switch (mode) {
    case 0: {
      static const uint16_t kHi[4] = {0xC000, 0xB120, 0x3240, 0x3160};
      static const uint16_t kLo[4] = {0x8000, 0x7120, 0x1240, 0x1160};
      for (int l = 0; l < 4; l++) {
        if (!((en >> l) & 1)) continue;
        layer_plan(ppu, &sp, l, line, screen);
        draw_captured(ppu, dst, line, screen, l, 2, kHi[l], kLo[l], &sp);
      }
      break;
    }
    case 1: {
      const uint16_t *given = screen ? ppu->bg_sub_words_from : ppu->bg_words_from;
      if (given && ppu->extra_space == 0) {
        memcpy(dst + kPpuLineOrigin, given, sizeof ppu->bg_words);
        ppu_mergeSpriteLine(ppu, line, screen, 0);
        break;
      }
      if (screen == 0 && ppu->layer_capture_sel) ppu_captureLayerLine(ppu, line);
      const int keep = (ppu->render_flags & kPpuKeepBgWords) && ppu->extra_space == 0 &&
                       !ppu_overlaySlotActive(ppu, 0, line) && !ppu_overlaySlotActive(ppu, 1, line) &&
                       !ppu_overlaySlotActive(ppu, 2, line);
      // Kept words need the backgrounds alone: the sprites come after them.
      if (!keep) ppu_mergeSpriteLine(ppu, line, screen, 1);
      const uint16_t hi3 = (r->bgmode & 8) ? 0xF200 : 0x3200;
      const uint16_t kHi[3] = {0xC000, 0xB100, hi3};
      const uint16_t kLo[3] = {0x8000, 0x7100, 0x1200};
      for (int l = 0; l < 3; l++) {
        if (l == 2 && keep)
          memcpy(screen ? ppu->bg_sub_words_no_bg3 : ppu->bg_words_no_bg3, dst + kPpuLineOrigin, sizeof ppu->bg_words);
        if (!((en >> l) & 1)) continue;
        layer_plan(ppu, &sp, l, line, screen);
        draw_captured(ppu, dst, line, screen, l, l == 2 ? 2 : 4, kHi[l], kLo[l], &sp);
      }
      if (keep) {
        memcpy(screen ? ppu->bg_sub_words : ppu->bg_words, dst + kPpuLineOrigin, sizeof ppu->bg_words);
        if (screen) ppu->bg_sub_words_line = line;
        else ppu->bg_words_line = line;
        ppu_mergeSpriteLine(ppu, line, screen, 0);
      }
      break;
    }
    case 2:
      for (int l = 0; l < 2; l++) {
        if (!((en >> l) & 1)) continue;
        layer_plan(ppu, &sp, l, line, screen);
        draw_opt(ppu, dst, line, screen, l, l ? 0xB100 : 0xC000, l ? 0x7100 : 0x8000, &sp);
      }
      break;
    case 3:
      if (en & 1) {
        layer_plan(ppu, &sp, 0, line, screen);
        draw_bg8(ppu, dst, line, &sp);
      }
      if (en & 2) {
        layer_plan(ppu, &sp, 1, line, screen);
        BgLayer L;
        bg_setup(&L, ppu, 1, 4);
        draw_tiled(ppu, &L, dst, line + L.vofs, 0xB100, 0x7100, &sp, kDrawMargins);
      }
      break;
    default:
      if (en & 1) {
        if (screen == 0 && ppu->bg_words_from && ppu->extra_space == 0) {
          memcpy(dst + kPpuLineOrigin, ppu->bg_words_from, sizeof ppu->bg_words);
        } else {
          layer_plan(ppu, &sp, 0, line, screen);
          draw_captured(ppu, dst, line, screen, 0, 0, 0x5000, 0x5000, &sp);
          if (screen == 0 && (ppu->render_flags & kPpuKeepBgWords) && ppu->extra_space == 0 &&
              !ppu_overlaySlotActive(ppu, 0, line)) {
            memcpy(ppu->bg_words, dst + kPpuLineOrigin, sizeof ppu->bg_words);
            ppu->bg_words_line = line;
          }
        }
      }
      ppu_mergeSpriteLine(ppu, line, screen, 0);
      break;
  }
}
