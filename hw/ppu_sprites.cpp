// The sprite line: the widescreen OAM history kept once per frame, evaluation of the OAM
// entries that reach the line (from lists rebuilt when OAM changes) with the 32-sprite and
// 34-sliver limits, the widescreen placement rules, the tile fetch into ppu->obj_line and the
// sprite capture of overlay slot 4.
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hw/ppu_internal.h"

static const uint8_t kSpriteSizes[8][2] = {{8, 16},  {8, 32},  {8, 64},  {16, 32},
                                           {16, 64}, {32, 64}, {16, 32}, {16, 32}};

// Byte lane c of entry b holds bit 7 - c of b (bit c when mirrored).
struct SliverTables {
  uint64_t lanes[2][256];
};
static constexpr SliverTables make_sliver_tables() {
  SliverTables t{};
  for (int b = 0; b < 256; b++) {
    for (int c = 0; c < 8; c++) {
      if ((b >> (7 - c)) & 1) t.lanes[0][b] |= 1ull << (8 * c);
      if ((b >> c) & 1) t.lanes[1][b] |= 1ull << (8 * c);
    }
  }
  return t;
}
static constexpr SliverTables kSliver = make_sliver_tables();

// The 8 colours of a 4-bit sprite row from its two plane words.
static inline uint64_t decode_sliver(uint32_t w0, uint32_t w1, int hflip) {
  const uint64_t *t = kSliver.lanes[hflip];
  return t[w0 & 0xFF] | t[w0 >> 8] << 1 | t[w1 & 0xFF] << 2 | t[w1 >> 8] << 3;
}

// The pixel word base of a sprite from attribute bits 9-13 (palette, priority): rank, layer
// (palettes 4-7 take part in colour math) and the CGRAM offset of the palette.
struct SpriteWords {
  uint16_t w[32];
};
static constexpr SpriteWords make_sprite_words() {
  SpriteWords t{};
  for (int i = 0; i < 32; i++) {
    const int pal = i & 7, prio = i >> 3;
    t.w[i] = (uint16_t)(((2 + 4 * prio) << 12) | ((pal >= 4 ? 4 : 6) << 8) | (128 + 16 * pal));
  }
  return t;
}
static constexpr SpriteWords kSpriteWords = make_sprite_words();

static inline int bit_of(const uint8_t *map, int s) { return (map[s >> 3] >> (s & 7)) & 1; }

static inline int sprite_size(const Ppu *ppu, int s) {
  int large = (ppu->oam_high[s >> 2] >> ((s & 3) * 2 + 1)) & 1;
  return kSpriteSizes[ppu->regs.obsel >> 5][large];
}

int ppu_spriteEffectiveX(const Ppu *ppu, int s) {
  int xhi = (ppu->oam_high[s >> 2] >> ((s & 3) * 2)) & 1;
  int x = (xhi << 8) | (ppu->oam[s * 2] & 0xFF);
  if (x >= 256 + ppu->extra_right) return x - 512;
  if (xhi && ppu->right_hints_valid && !bit_of(ppu->right_hints, s)) return x - 512;
  return x;
}

// Eight sprites at a time, so that their byte of hist_known and of the right hints stays in a
// register; X as ppu_spriteEffectiveX gives it. Every sprite is known afterwards.
void ppu_updateOamHistory(Ppu *ppu) {
  const int wrap = 256 + ppu->extra_right;
  const int hints = ppu->right_hints_valid;
#if defined(__SSE2__) && defined(__x86_64__)
  // Lane j of 8 (16 bits) or of 4 (32 bits, two halves) is sprite 8g + j.
  const __m128i lane_bit = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
  const __m128i xhi_bit = _mm_setr_epi16(1, 4, 16, 64, 256, 1024, 4096, 16384);
  const __m128i large_bit = _mm_slli_epi16(xhi_bit, 1);
  const __m128i wrap1 = _mm_set1_epi16((short)(wrap - 1)), low8 = _mm_set1_epi16(0xFF);
  const __m128i x512 = _mm_set1_epi16(512), four = _mm_set1_epi16(4), one = _mm_set1_epi16(1);
  const __m128i zero = _mm_setzero_si128();
  for (int g = 0; g < 16; g++) {
    const __m128i v0 = _mm_loadu_si128((const __m128i *)(ppu->oam + 16 * g));  // X/Y word | attributes << 16
    const __m128i v1 = _mm_loadu_si128((const __m128i *)(ppu->oam + 16 * g + 8));
    const __m128i w = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(v0, 16), 16),
                                      _mm_srai_epi32(_mm_slli_epi32(v1, 16), 16));
    uint16_t high2;
    memcpy(&high2, ppu->oam_high + 2 * g, 2);
    const __m128i high = _mm_set1_epi16((short)high2);
    const __m128i xhi = _mm_cmpeq_epi16(_mm_and_si128(high, xhi_bit), xhi_bit);
    const __m128i large = _mm_cmpeq_epi16(_mm_and_si128(high, large_bit), large_bit);
    const __m128i right = _mm_set1_epi16((short)(hints ? ppu->right_hints[g] : 0xFF));
    const __m128i no_hint = _mm_cmpeq_epi16(_mm_and_si128(right, lane_bit), zero);
    __m128i x = _mm_or_si128(_mm_and_si128(w, low8), _mm_and_si128(xhi, _mm_set1_epi16(0x100)));
    const __m128i wraps = _mm_or_si128(_mm_cmpgt_epi16(x, wrap1), _mm_and_si128(xhi, no_hint));
    x = _mm_sub_epi16(x, _mm_and_si128(wraps, x512));
    // sig = attributes << 8 | Y | size bit << 24, four sprites a half.
    const __m128i large32_0 = _mm_and_si128(_mm_unpacklo_epi16(large, large), _mm_set1_epi32(1 << 24));
    const __m128i large32_1 = _mm_and_si128(_mm_unpackhi_epi16(large, large), _mm_set1_epi32(1 << 24));
    const __m128i sig0 = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(v0, 16), 8),
                                                   _mm_and_si128(_mm_srli_epi32(v0, 8), _mm_set1_epi32(0xFF))),
                                      large32_0);
    const __m128i sig1 = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(v1, 16), 8),
                                                   _mm_and_si128(_mm_srli_epi32(v1, 8), _mm_set1_epi32(0xFF))),
                                      large32_1);
    const __m128i old0 = _mm_loadu_si128((const __m128i *)(ppu->hist_sig + 8 * g));
    const __m128i old1 = _mm_loadu_si128((const __m128i *)(ppu->hist_sig + 8 * g + 4));
    const __m128i same_sig = _mm_packs_epi32(_mm_cmpeq_epi32(old0, sig0), _mm_cmpeq_epi32(old1, sig1));
    const __m128i known = _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16(ppu->hist_known[g]), lane_bit), lane_bit);
    const __m128i same = _mm_and_si128(known, same_sig);
    const __m128i old_x = _mm_loadu_si128((const __m128i *)(ppu->hist_x + 8 * g));
    const __m128i still = _mm_cmpeq_epi16(old_x, x);
    uint64_t slide8;
    memcpy(&slide8, ppu->hist_slide + 8 * g, 8);
    const __m128i slide = _mm_unpacklo_epi8(_mm_cvtsi64_si128((long long)slide8), zero);
    const __m128i moved = _mm_or_si128(_mm_and_si128(still, _mm_subs_epu16(slide, one)), _mm_andnot_si128(still, four));
    const __m128i next = _mm_and_si128(same, moved);
    slide8 = (uint64_t)_mm_cvtsi128_si64(_mm_packus_epi16(next, zero));
    memcpy(ppu->hist_slide + 8 * g, &slide8, 8);
    _mm_storeu_si128((__m128i *)(ppu->hist_x + 8 * g), x);
    _mm_storeu_si128((__m128i *)(ppu->hist_sig + 8 * g), sig0);
    _mm_storeu_si128((__m128i *)(ppu->hist_sig + 8 * g + 4), sig1);
    ppu->hist_known[g] = 0xFF;
  }
#else
  for (int g = 0; g < 16; g++) {
    unsigned known = ppu->hist_known[g];
    const unsigned right = hints ? ppu->right_hints[g] : 0xFFu;
    for (int j = 0; j < 8; j++) {
      const int s = g * 8 + j;
      const int high = ppu->oam_high[s >> 2] >> ((s & 3) * 2);
      const uint16_t w = ppu->oam[s * 2];
      int x = (high & 1) << 8 | (w & 0xFF);
      if (x >= wrap || ((high & 1) && !((right >> j) & 1))) x -= 512;
      const uint32_t sig = (uint32_t)ppu->oam[s * 2 + 1] << 8 | (uint32_t)(w >> 8) | (uint32_t)((high >> 1) & 1) << 24;
      const unsigned bit = 1u << j;
      uint8_t slide = ppu->hist_slide[s];
      if ((known & bit) && ppu->hist_sig[s] == sig) {
        if (ppu->hist_x[s] != x) slide = 4;
        else if (slide) slide--;
      } else {
        slide = 0;
        known |= bit;
      }
      ppu->hist_slide[s] = slide;
      ppu->hist_x[s] = (int16_t)x;
      ppu->hist_sig[s] = sig;
    }
    ppu->hist_known[g] = (uint8_t)known;
  }
#endif
}

void ppu_spritesOnLine(const Ppu *ppu, int line, uint64_t bits[2]) {
  const int interlace = (ppu->regs.setini >> 1) & 1;
  const int rows_small = kSpriteSizes[ppu->regs.obsel >> 5][0] >> interlace;
  const int rows_large = kSpriteSizes[ppu->regs.obsel >> 5][1] >> interlace;
#if defined(__SSE2__)
  // 16 sprites at a time: (line - 1 - Y) & 255 <= rows - 1, in bytes.
  const __m128i line1 = _mm_set1_epi8((char)(line - 1));
  const __m128i small1 = _mm_set1_epi8((char)(rows_small - 1));
  const __m128i large1 = _mm_set1_epi8((char)(rows_large - 1));
  const __m128i size_bits = _mm_set1_epi32((int)0x80200802u);  // bit 2j + 1 of byte j of 4
  const __m128i low = _mm_set1_epi32(0xFF);
  const uint8_t *oam = (const uint8_t *)ppu->oam;
  uint32_t found[8];
  for (int g = 0; g < 8; g++) {
    __m128i y[4];
    for (int q = 0; q < 4; q++) {
      const __m128i w = _mm_loadu_si128((const __m128i *)(oam + 64 * g + 16 * q));
      y[q] = _mm_and_si128(_mm_srli_epi32(w, 8), low);
    }
    const __m128i ys = _mm_packus_epi16(_mm_packs_epi32(y[0], y[1]), _mm_packs_epi32(y[2], y[3]));
    uint32_t high;
    memcpy(&high, ppu->oam_high + 4 * g, 4);
    __m128i h = _mm_cvtsi32_si128((int)high);
    h = _mm_unpacklo_epi8(h, h);
    h = _mm_unpacklo_epi16(h, h);  // byte j: the high-table byte of sprite 16g + j
    const __m128i large = _mm_cmpeq_epi8(_mm_and_si128(h, size_bits), size_bits);
    const __m128i rows1 = _mm_or_si128(_mm_and_si128(large, large1), _mm_andnot_si128(large, small1));
    const __m128i d = _mm_sub_epi8(line1, ys);
    found[g] = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(d, rows1), rows1));
  }
  for (int k = 0; k < 2; k++)
    bits[k] = (uint64_t)found[4 * k] | (uint64_t)found[4 * k + 1] << 16 | (uint64_t)found[4 * k + 2] << 32 |
              (uint64_t)found[4 * k + 3] << 48;
#else
  for (int k = 0; k < 2; k++) {
    uint64_t b = 0;
    for (int j = 0; j < 64; j++) {
      const int s = k * 64 + j;
      const int y = ppu->oam[s * 2] >> 8;
      const int large = (ppu->oam_high[s >> 2] >> ((s & 3) * 2 + 1)) & 1;
      b |= (uint64_t)(((line - 1 - y) & 255) < (large ? rows_large : rows_small)) << j;
    }
    bits[k] = b;
  }
#endif
}

typedef struct AcceptedSprite {
  int16_t x;
  uint8_t index, size, row;
  int16_t left_extent, right_extent;
} AcceptedSprite;

static inline int in_shift_range(const Ppu *ppu, int s) {
  return (ppu->oam_shift_count && s >= ppu->oam_shift_first && s < ppu->oam_shift_first + ppu->oam_shift_count) ||
         (ppu->oam_shift2_count && s >= ppu->oam_shift2_first && s < ppu->oam_shift2_first + ppu->oam_shift2_count);
}

// The lines each sprite reaches, rebuilt only when OAM, the sprite sizes or interlace changed
// since the last build.
static void refresh_line_lists(Ppu *ppu) {
  PpuRenderCache *c = &ppu->cache;
  const int interlace = (ppu->regs.setini >> 1) & 1;
  const uint8_t key = (uint8_t)((ppu->regs.obsel >> 5) | interlace << 3);
  if (c->obj_valid && c->obj_key == key && memcmp(c->obj_oam, ppu->oam, sizeof(c->obj_oam)) == 0 &&
      memcmp(c->obj_high, ppu->oam_high, sizeof(c->obj_high)) == 0)
    return;
  memcpy(c->obj_oam, ppu->oam, sizeof(c->obj_oam));
  memcpy(c->obj_high, ppu->oam_high, sizeof(c->obj_high));
  c->obj_key = key;
  c->obj_valid = 1;
  memset(c->obj_lines, 0, sizeof(c->obj_lines));
  for (int s = 0; s < 128; s++) {
    const int y = ppu->oam[s * 2] >> 8;
    const int rows = sprite_size(ppu, s) >> interlace;
    const uint64_t bit = 1ull << (s & 63);
    for (int r = 0; r < rows; r++) {
      const int line = (y + 1 + r) & 255;
      if (line >= 1 && line <= 224) c->obj_lines[line][s >> 6] |= bit;
    }
  }
}

// The sprites marked in `m` (bit s of m[s >> 6]) as OAM indices in evaluation order, from
// sprite `start` on: indices start..127 first, then 0..start-1. Returns their number.
static int ordered_sprites(const uint64_t m[2], int start, uint8_t *out) {
  int n = 0;
  for (int pass = 0; pass < 2; pass++) {
    const int from = pass ? 0 : start, to = pass ? start : 128;
    for (int w = from >> 6; w <= (to - 1) >> 6 && from < to; w++) {
      uint64_t bits = m[w];
      const int lo = w * 64;
      if (from > lo) bits &= ~0ull << (from - lo);
      if (to < lo + 64) bits &= (1ull << (to - lo)) - 1;
      while (bits) {
        out[n++] = (uint8_t)(lo + __builtin_ctzll(bits));
        bits &= bits - 1;
      }
    }
  }
  return n;
}

// The sprites reaching `line`, as OAM indices in evaluation order (from the first sprite of the
// priority rotation on). Returns their number.
static int line_candidates(Ppu *ppu, int line, int start, uint8_t *out) {
  if (line < 1 || line > 224) {
    for (int i = 0; i < 128; i++) out[i] = (uint8_t)((start + i) & 127);
    return 128;
  }
  refresh_line_lists(ppu);
  return ordered_sprites(ppu->cache.obj_lines[line], start, out);
}

// Where sprite s (`size` pixels, on the line) lies under the widescreen placement rules with
// margins of es (the HUD band's shifted sprites while always visible), el and er pixels: its X
// and the margins its slivers may reach. 0 when it takes no part in the line.
static inline int place_sprite(const Ppu *ppu, int s, int size, int es, int el0, int er0, int av, int band,
                               AcceptedSprite *a) {
  const int y = ppu->oam[s * 2] >> 8;
  int x = ppu_spriteEffectiveX(ppu, s);
  const int hud = band && (y < band || y >= 0xE0);
  const int in_range = hud && in_shift_range(ppu, s);
  const int el = (in_range && av) ? es : el0;
  const int er = (in_range && av) ? es : er0;
  if (ppu->left_hints_valid && x < 0 && x + size <= 0 && x + size > -el) {
    if (!bit_of(ppu->left_hints, s) && !ppu->hist_slide[s]) return 0;
  }
  if (in_range) {
    if (x >= 0 && x < ppu->hud_left_end) x -= av ? es : el0;
    else if (x >= ppu->hud_right_start && x <= 255) x += av ? es : er0;
  }
  if (x + size <= -el) return 0;
  a->x = (int16_t)x;
  a->left_extent = (int16_t)el;
  a->right_extent = (int16_t)er;
  return 1;
}

// The tile row an accepted sprite shows on the line: sliver k (k = 0 at the left) reads tile
// column (col0 + k * dcol) & 15 of the row, counted from the right edge when flipped.
typedef struct SpriteRow {
  int row_tiles, row_base, col0, dcol, hflip;
  uint16_t word;
} SpriteRow;

static inline SpriteRow sprite_row(const Ppu *ppu, int s, int size, int r, int interlace) {
  const uint16_t attr = ppu->oam[s * 2 + 1];
  const int obsel = ppu->regs.obsel;
  int row = interlace ? ((r * 2 + (ppu->field & 1)) ^ 1) : r;
  if (attr & 0x8000) row = size - 1 - row;
  SpriteRow w;
  w.hflip = (attr >> 14) & 1;
  w.word = kSpriteWords.w[(attr >> 9) & 31];
  const int base = ((obsel & 3) << 13) + ((attr & 0x100) ? ((obsel >> 3) & 3) * 4096 + 4096 : 0);
  const int tile0 = attr & 0xFF;
  w.row_tiles = (tile0 & 0xF0) + 16 * (row >> 3);
  w.row_base = base + (row & 7);
  w.col0 = tile0 + (w.hflip ? size / 8 - 1 : 0);
  w.dcol = w.hflip ? -1 : 1;
  return w;
}

static inline uint64_t row_sliver(const uint16_t *vram, const SpriteRow *w, int col) {
  const int tile = w->row_tiles | (col & 0x0F);
  const int addr = (w->row_base + 16 * tile) & 0x7FFF;
  return decode_sliver(vram[addr], vram[(addr + 8) & 0x7FFF], w->hflip);
}

// Where one evaluation's pixels go: obj (null: nowhere) and, for the sprites of the capture's
// OAM range, objcap within [cap_left, cap_right) (exclusive: there only). Both are indexed by
// column. The evaluation reports the limits it reached.
typedef struct SpriteLineTarget {
  uint16_t *obj, *objcap;
  int capture, cap_left, cap_right, cap_first, cap_count, exclusive;
  int extra_space, extra_left, extra_right;
  int range_over, time_over, slivers;
} SpriteLineTarget;

// The sprites `order` (OAM indices in evaluation order) on `line`, with the 32-sprite and
// 34-sliver limits.
static void evaluate_line(const Ppu *ppu, int line, const uint8_t *order, int candidates, SpriteLineTarget *t) {
  AcceptedSprite acc[128];
  int n = 0;
  const int no_limits = (ppu->render_flags >> 3) & 1;
  const int interlace = (ppu->regs.setini >> 1) & 1;
  const int av = ppu->hud_split >> 7;
  const int band = ppu->hud_oam_band_line;
  for (int i = 0; i < candidates; i++) {
    int s = order[i];
    int y = ppu->oam[s * 2] >> 8;
    int size = sprite_size(ppu, s);
    int r = (line - 1 - y) & 255;
    if (r >= (size >> interlace)) continue;
    AcceptedSprite a;
    if (!place_sprite(ppu, s, size, t->extra_space, t->extra_left, t->extra_right, av, band, &a)) continue;
    if (n == 32 && !no_limits) {
      t->range_over = 1;
      break;
    }
    a.index = (uint8_t)s;
    a.size = (uint8_t)size;
    a.row = (uint8_t)r;
    acc[n++] = a;
  }

  const int capture = t->capture;
  const uint16_t *vram = ppu_vram_src(ppu);
  uint16_t *obj = t->obj;
  uint16_t *objcap = t->objcap;
  int slivers = 0;
  const int sliver_limit = no_limits ? -1 : 34;  // -1: never reached
  for (int a = n - 1; a >= 0; a--) {
    const AcceptedSprite *sp = &acc[a];
    int s = sp->index;
    const SpriteRow w = sprite_row(ppu, s, sp->size, sp->row, interlace);
    const uint16_t word = w.word;
    int in_cap_range = capture && s >= t->cap_first && s < t->cap_first + t->cap_count;
    int exclusive = in_cap_range && t->exclusive;
    // The slivers that reach the line's extent, left to right.
    const int sx_lo = -sp->left_extent - 8, sx_hi = 256 + sp->right_extent;
    const int x0 = sp->x, columns = sp->size / 8;
    int col = w.col0;
    for (int k = 0; k < columns; k++, col += w.dcol) {
      const int sx = x0 + 8 * k;
      if (!(sx_lo < sx && sx < sx_hi)) continue;
      if (slivers == sliver_limit) {
        t->time_over = 1;
        goto done;
      }
      slivers++;
      uint64_t cols = row_sliver(vram, &w, col);
      if (!cols) continue;
      if (!in_cap_range && sx >= -kPpuLineOrigin && sx + 8 <= kPpuLineBufferSize - kPpuLineOrigin) {
        if (obj) ppu_put8_opaque(obj + sx, cols, word);
        continue;
      }
      for (int i = 0; i < 8; i++) {
        int c = (int)(cols >> (8 * i)) & 0xFF;
        int x = sx + i;
        if (!c || x < -kPpuLineOrigin || x >= kPpuLineBufferSize - kPpuLineOrigin) continue;
        uint16_t v = (uint16_t)(word + c);
        if (in_cap_range && x >= t->cap_left && x < t->cap_right) {
          objcap[x] = v;
          if (exclusive) continue;
        }
        if (obj) obj[x] = v;
      }
    }
  }
done:
  t->slivers = slivers;
}

static inline int rotation_start(const Ppu *ppu) {
  return (ppu->regs.oamaddh & 0x80) ? (ppu->regs.oamaddl >> 1) : 0;
}

void ppu_evaluateSprites(Ppu *ppu, int line) {
  uint8_t order[128];
  const int candidates = line_candidates(ppu, line, rotation_start(ppu), order);
  const PpuOverlaySlot *cap = &ppu->overlay[4];
  SpriteLineTarget t;
  t.obj = ppu->obj_line + kPpuLineOrigin;
  t.objcap = ppu->obj_capture + kPpuLineOrigin;
  t.capture = ppu->overlay_pixels[4] && ppu->overlay_pitch[4] && cap->left < cap->right &&
              cap->first_line < line && line <= cap->end_line && cap->oam_count;
  t.cap_left = cap->left;
  t.cap_right = cap->right;
  t.cap_first = cap->oam_first;
  t.cap_count = cap->oam_count;
  t.exclusive = cap->flags & 1;
  t.extra_space = ppu->extra_space;
  t.extra_left = ppu->extra_left;
  t.extra_right = ppu->extra_right;
  t.range_over = t.time_over = 0;
  evaluate_line(ppu, line, order, candidates, &t);
  if (t.range_over) ppu->range_over = 1;
  if (t.time_over) ppu->time_over = 1;
  ppu->line_has_sprites = t.slivers > 0;
}

// The capture's margins: the unit's, within the line buffers.
static inline int capture_space(const Ppu *ppu) {
  return ppu->extra_space > (int)kPpuMaxExtraSpace ? (int)kPpuMaxExtraSpace : (int)ppu->extra_space;
}

void PpuWsBeginSpriteLine(const Ppu *ppu, int line, PpuWsSpriteLine *sl) {
  sl->count = 0;
  sl->sliver_count = 0;
  sl->on_line[0] = sl->on_line[1] = 0;
  sl->line = (int16_t)line;
  sl->no_limits = (uint8_t)((ppu->render_flags >> 3) & 1);
  sl->empty = line < 1 || line > 224 || (ppu->regs.inidisp & 0x80);
  if (sl->empty) return;
  ppu_spritesOnLine(ppu, line, sl->on_line);
  sl->rotation = (uint8_t)rotation_start(ppu);
  sl->count = (uint8_t)ordered_sprites(sl->on_line, sl->rotation, sl->index);
  for (int i = 0; i < sl->count; i++) sl->pos[sl->index[i]] = (uint8_t)i;
  memset(sl->state, 0, sl->count);
}

// The slivers k0 <= k < k1 of a sprite at x, `size` pixels wide, that reach the extent: those
// with -left_extent - 8 < x + 8k < 256 + right_extent.
static inline void sliver_span(int x, int size, int left_extent, int right_extent, int *k0, int *k1) {
  const int lo = ((-left_extent - 8 - x) >> 3) + 1, hi = (256 + right_extent - x + 7) >> 3;
  *k0 = lo < 0 ? 0 : lo;
  *k1 = hi > size / 8 ? size / 8 : hi;
}

// Places sprite n of the line (state 1: it takes part, with its X, extent and sliver count;
// state 2: it does not), the first time a range asks for it.
static void place_line_sprite(const Ppu *ppu, PpuWsSpriteLine *sl, int n) {
  const int s = sl->index[n];
  const int size = sprite_size(ppu, s);
  const int es = capture_space(ppu);
  const int el0 = ppu->extra_left > es ? es : ppu->extra_left;
  const int er0 = ppu->extra_right > es ? es : ppu->extra_right;
  AcceptedSprite a;
  if (!place_sprite(ppu, s, size, es, el0, er0, ppu->hud_split >> 7, ppu->hud_oam_band_line, &a)) {
    sl->state[n] = 2;
    return;
  }
  sl->state[n] = 1;
  sl->size[n] = (uint8_t)size;
  sl->row[n] = (uint8_t)((sl->line - 1 - (ppu->oam[s * 2] >> 8)) & 255);
  sl->x[n] = a.x;
  sl->left_extent[n] = a.left_extent;
  sl->right_extent[n] = a.right_extent;
  int k0, k1;
  sliver_span(a.x, size, a.left_extent, a.right_extent, &k0, &k1);
  sl->slivers[n] = (uint8_t)(k1 > k0 ? k1 - k0 : 0);
  sl->first_sliver[n] = 0xFFFF;
}

// The slivers of sprite n of the line that reach the line's extent, left to right.
static void fetch_slivers(const Ppu *ppu, PpuWsSpriteLine *sl, int n) {
  const SpriteRow w = sprite_row(ppu, sl->index[n], sl->size[n], sl->row[n], (ppu->regs.setini >> 1) & 1);
  const uint16_t *vram = ppu_vram_src(ppu);
  int k0, k1;
  sliver_span(sl->x[n], sl->size[n], sl->left_extent[n], sl->right_extent[n], &k0, &k1);
  int f = sl->sliver_count;
  sl->first_sliver[n] = (uint16_t)f;
  for (int k = k0; k < k1; k++, f++) {
    sl->sliver_x[f] = (int16_t)(sl->x[n] + 8 * k);
    sl->sliver_cols[f] = row_sliver(vram, &w, w.col0 + k * w.dcol);
  }
  sl->sliver_count = (uint16_t)f;
}

// Whether the sprites of `set` on the line that take part are at most 32 with at most 34 slivers
// in all, so that neither limit can bite (or the line has none). For a unit without margins
// (capture_space 0): there a sprite takes part exactly when x + size > 0 (x as
// ppu_spriteEffectiveX gives it; no hint or HUD-band shift applies without margins), and only
// its slivers at -8 < x + 8k < 256 count, as the evaluation counts them.
static inline bool within_limits(const Ppu *ppu, const PpuWsSpriteLine *sl, const uint64_t set[2]) {
  if (sl->no_limits) return true;
  const uint64_t on[2] = {sl->on_line[0] & set[0], sl->on_line[1] & set[1]};
  // At most size / 8 slivers a sprite, whether or not it takes part.
  int sprites = 0, slivers = 0;
  for (int w = 0; w < 2; w++) {
    for (uint64_t bits = on[w]; bits; bits &= bits - 1) {
      sprites++;
      slivers += sprite_size(ppu, 64 * w + __builtin_ctzll(bits)) / 8;
    }
  }
  if (sprites <= 32 && slivers <= 34) return true;
  sprites = slivers = 0;
  for (int w = 0; w < 2; w++) {
    for (uint64_t bits = on[w]; bits; bits &= bits - 1) {
      const int s = 64 * w + __builtin_ctzll(bits);
      const int x = ppu_spriteEffectiveX(ppu, s), size = sprite_size(ppu, s);
      if (x + size <= 0) continue;
      int k0, k1;
      sliver_span(x, size, 0, 0, &k0, &k1);
      sprites++;
      if (k1 > k0) slivers += k1 - k0;
    }
  }
  return sprites <= 32 && slivers <= 34;
}

// Whether a sliver at column sx (-8 < sx < 256) touches an 8-column group of `groups2` (bit
// k + 1: columns 8k .. 8k + 7).
static inline int sliver_in_groups(uint64_t groups2, int sx) {
  const int a = (sx + 8) >> 3, b = (sx + 15) >> 3;
  return (int)((groups2 >> a) & (b > a ? 3u : 1u)) != 0;
}

// The set's sprites as the evaluation takes them: the first 32 of the line's in the set, the
// last of them drawn first, and no sliver after the 34th. Draws into pad (columns -8 to 263, all
// zero) only the slivers that touch the groups (bit k: columns 8k .. 8k + 7) and gives the span
// [*x0, *x1) of what it drew.
static void capture_line_set(const Ppu *ppu, PpuWsSpriteLine *sl, const uint64_t set[2], uint32_t groups,
                             uint16_t pad[8 + 256 + 8], int *x0_out, int *x1_out) {
  const bool all = groups == 0xFFFFFFFFu;
  if (capture_space(ppu) == 0 && within_limits(ppu, sl, set)) {
    // No limit can bite: every sprite that takes part is drawn whole, so only those that touch
    // the groups are looked at. Without margins a sprite takes part unless it lies wholly left
    // of the line, its X is as ppu_spriteEffectiveX gives it and its slivers are those at
    // -8 < x + 8k < 256 (place_line_sprite gives the same). A sprite not fetched yet is not
    // placed either: only its slivers that touch the groups are decoded.
    const uint64_t groups2 = (uint64_t)groups << 1;
    const int interlace = (ppu->regs.setini >> 1) & 1;
    const uint16_t *vram = ppu_vram_src(ppu);
    int x0 = 256, x1 = 0;
    for (int i = sl->count - 1; i >= 0; i--) {
      const int s = sl->index[i];
      if (!((set[s >> 6] >> (s & 63)) & 1)) continue;
      const int x = ppu_spriteEffectiveX(ppu, s), size = sprite_size(ppu, s);
      if (x + size <= 0 || x > 255) continue;
      const int lo = x < 0 ? 0 : x, hi = x + size - 1 > 255 ? 255 : x + size - 1;
      if (!((groups >> (lo >> 3)) & (uint32_t)((2ull << ((hi >> 3) - (lo >> 3))) - 1))) continue;
      int k0, k1;
      sliver_span(x, size, 0, 0, &k0, &k1);
      if (k1 <= k0) continue;
      const uint16_t word = kSpriteWords.w[(ppu->oam[s * 2 + 1] >> 9) & 31];
      if (sl->state[i] == 1 && sl->first_sliver[i] != 0xFFFF) {
        const int f0 = sl->first_sliver[i], e = f0 + sl->slivers[i];
        for (int k = f0; k < e; k++) {
          const int sx = sl->sliver_x[k];
          const uint64_t cols = sl->sliver_cols[k];
          if (!cols || sx <= -8 || sx >= 256 || !sliver_in_groups(groups2, sx)) continue;
          ppu_put8_opaque(pad + 8 + sx, cols, word);
        }
      } else {
        const SpriteRow w = sprite_row(ppu, s, size, (sl->line - 1 - (ppu->oam[s * 2] >> 8)) & 255, interlace);
        for (int k = k0; k < k1; k++) {
          const int sx = x + 8 * k;
          if (!sliver_in_groups(groups2, sx)) continue;
          const uint64_t cols = row_sliver(vram, &w, w.col0 + k * w.dcol);
          if (cols) ppu_put8_opaque(pad + 8 + sx, cols, word);
        }
      }
      if (x + 8 * k0 < x0) x0 = x + 8 * k0;
      if (x + 8 * k1 > x1) x1 = x + 8 * k1;
    }
    *x0_out = x0;
    *x1_out = x1;
    return;
  }
  // The set's sprites on the line in evaluation order: sprites rotation .. 127, then 0 ..
  // rotation - 1.
  uint8_t acc[128];
  int n = 0;
  for (int pass = 0; pass < 2; pass++) {
    const int from = pass ? 0 : sl->rotation, to = pass ? sl->rotation : 128;
    for (int w = 0; w < 2; w++) {
      uint64_t bits = sl->on_line[w] & set[w];
      const int lo = 64 * w;
      if (from > lo) bits &= from - lo >= 64 ? 0 : ~0ull << (from - lo);
      if (to < lo + 64) bits &= to <= lo ? 0 : (1ull << (to - lo)) - 1;
      for (; bits; bits &= bits - 1) {
        const int i = sl->pos[lo + __builtin_ctzll(bits)];
        if (!sl->state[i]) place_line_sprite(ppu, sl, i);
        if (sl->state[i] == 2) continue;
        if (n == 32 && !sl->no_limits) goto accepted;
        acc[n++] = (uint8_t)i;
      }
    }
  }
accepted:
  const uint64_t groups2 = (uint64_t)groups << 1;
  int x0 = 256, x1 = 0;
  int left = sl->no_limits ? 128 * 8 : 34;
  for (int a = n - 1; a >= 0; a--) {
    const int i = acc[a];
    const int ns = sl->slivers[i];
    if (!ns) continue;
    const int take = ns < left ? ns : left;
    // A sprite that touches no group is not fetched (its slivers still count).
    int touches = all;
    if (!touches) {
      int lo = sl->x[i], hi = sl->x[i] + sl->size[i] - 1;
      lo = lo < 0 ? 0 : lo;
      hi = hi > 255 ? 255 : hi;
      touches = lo <= hi && ((groups >> (lo >> 3)) & (uint32_t)(((2ull << ((hi >> 3) - (lo >> 3))) - 1)));
    }
    if (touches) {
      if (sl->first_sliver[i] == 0xFFFF) fetch_slivers(ppu, sl, i);
      const uint16_t word = kSpriteWords.w[(ppu->oam[sl->index[i] * 2 + 1] >> 9) & 31];
      const int k0 = sl->first_sliver[i], e = k0 + take;
      for (int k = k0; k < e; k++) {
        const int sx = sl->sliver_x[k];
        const uint64_t cols = sl->sliver_cols[k];
        if (!cols || sx <= -8 || sx >= 256) continue;
        if (!all && !sliver_in_groups(groups2, sx)) continue;
        ppu_put8_opaque(pad + 8 + sx, cols, word);
      }
      // The span of the slivers taken (left to right), whether drawn or not.
      if (take) {
        if (sl->sliver_x[k0] < x0) x0 = sl->sliver_x[k0];
        if (sl->sliver_x[e - 1] + 8 > x1) x1 = sl->sliver_x[e - 1] + 8;
      }
    }
    if (take < ns) break;
    left -= take;
  }
  *x0_out = x0;
  *x1_out = x1;
}

int PpuWsCaptureSpriteLineRange(const Ppu *ppu, PpuWsSpriteLine *sl, int first, int count, uint16_t out[256],
                                int *end) {
  if (end) *end = 0;
  if (sl->empty || first < 0 || count < 1 || first + count > 128) return 0;
  uint64_t set[2];
  for (int k = 0; k < 2; k++) {
    const int a = first < 64 * k ? 0 : first - 64 * k, b = first + count > 64 * k + 64 ? 64 : first + count - 64 * k;
    set[k] = b <= a ? 0 : (b - a == 64 ? ~0ull : ((1ull << (b - a)) - 1) << a);
  }
  // Columns -8 to 263: a sliver that reaches 0-255 is drawn whole.
  uint16_t pad[8 + 256 + 8];
  memset(pad, 0, sizeof pad);
  int x0, x1;
  capture_line_set(ppu, sl, set, 0xFFFFFFFFu, pad, &x0, &x1);
  if (x0 < 0) x0 = 0;
  if (x1 > 256) x1 = 256;
  if (x0 >= x1) return 0;
  x0 &= ~7;
  x1 = (x1 + 7) & ~7;
  memcpy(out + x0, pad + 8 + x0, (size_t)(x1 - x0) * sizeof *out);
  if (end) *end = x1;
  return x0;
}

static const PpuWords8 kFree8 = {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF};

int PpuWsSpriteLineTags(const Ppu *ppu, PpuWsSpriteLine *sl, const uint64_t set[2], const uint16_t real[256],
                        uint8_t tags[256], int *x0_out, int *x1_out, uint8_t pairs[][2], int max_pairs) {
  *x0_out = *x1_out = 0;
  if (sl->empty) return 0;
  if (capture_space(ppu) != 0 || !within_limits(ppu, sl, set)) return -1;
  // Every sprite of the set that takes part is drawn whole (as capture_line_set draws it without
  // limits and margins), the first in evaluation order on top: drawn first, onto free columns.
  // Without margins a sprite takes part unless it lies wholly left of the line, and its slivers
  // are those at -8 < x + 8k < 256 (as place_line_sprite gives them); they are decoded as they
  // are drawn.
  uint8_t drawn[128], span0[128], span1[128];
  int16_t drawn_x[128];
  int n = 0, lo = 256, hi = 0;
  for (int i = 0; i < sl->count; i++) {
    const int s = sl->index[i];
    if (!((set[s >> 6] >> (s & 63)) & 1)) continue;
    const int x = ppu_spriteEffectiveX(ppu, s), size = sprite_size(ppu, s);
    if (x + size <= 0 || x > 255) continue;
    int k0, k1;
    sliver_span(x, size, 0, 0, &k0, &k1);
    if (k1 <= k0) continue;
    if (x + 8 * k0 < lo) lo = x + 8 * k0;
    if (x + 8 * k1 > hi) hi = x + 8 * k1;
    drawn_x[n] = (int16_t)x;
    span0[n] = (uint8_t)k0;
    span1[n] = (uint8_t)k1;
    drawn[n++] = (uint8_t)i;
  }
  // The columns the slivers reach within 0-255, in whole groups of 16.
  const int x0 = lo < 0 ? 0 : lo & ~15, x1 = hi > 256 ? 256 : (hi + 15) & ~15;
  if (x0 >= x1) return 0;
  // Columns -8 to 263 (only x0 - 8 .. x1 + 7 are used): top holds the sprite on top, plus 0x100
  // where its word differs from real, 0x7FFF while free; real's copy is 0 (no sprite's word)
  // outside 0-255.
  uint16_t top[8 + 256 + 8], line[8 + 256 + 8];
  for (int x = x0; x < x1 + 16; x += 8) memcpy(top + x, &kFree8, 16);
  memset(line + x0, 0, 16);
  memcpy(line + 8 + x0, real + x0, (size_t)(x1 - x0) * 2);
  memset(line + 8 + x1, 0, 16);
  int pair_count = 0;
  const int interlace = (ppu->regs.setini >> 1) & 1;
  const uint16_t *vram = ppu_vram_src(ppu);
  for (int a = 0; a < n; a++) {
    const int i = drawn[a], s = sl->index[i];
    const int size = sprite_size(ppu, s);
    const SpriteRow w = sprite_row(ppu, s, size, (sl->line - 1 - (ppu->oam[s * 2] >> 8)) & 255, interlace);
    const uint16_t word = w.word;
    const PpuWords8 s8 = (PpuWords8){} + (uint16_t)s;
    for (int k = span0[a]; k < span1[a]; k++) {
      const int sx = drawn_x[a] + 8 * k;
      const uint64_t cols = row_sliver(vram, &w, w.col0 + k * w.dcol);
      if (!cols) continue;
      uint16_t *t = top + 8 + sx;
      const PpuWords8 c = ppu_widen8(cols), v = c + word;
      PpuWords8 t8, r8;
      memcpy(&t8, t, 16);
      memcpy(&r8, line + 8 + sx, 16);
      const PpuWords8 opaque = (PpuWords8)(c != 0), free8 = (PpuWords8)(t8 == 0x7FFF);
      const PpuWords8 put = opaque & free8, match = (PpuWords8)(v == r8);
      const PpuWords8 mine = s8 | (~match & 0x100), now = (t8 & ~put) | (mine & put);
      memcpy(t, &now, 16);
      // A covered sprite whose word matches the line: a range holding it but not the sprite on
      // top sees it.
      const PpuWords8 seen = opaque & ~free8 & match;
      uint64_t any[2];
      memcpy(any, &seen, 16);
      if (!(any[0] | any[1])) continue;
      for (int j = 0; j < 8; j++) {
        if (!seen[j]) continue;
        const uint8_t over = (uint8_t)t8[j];
        if (pair_count && pairs[pair_count - 1][0] == over && pairs[pair_count - 1][1] == s) continue;
        if (pair_count == max_pairs) return -1;
        pairs[pair_count][0] = over;
        pairs[pair_count][1] = (uint8_t)s;
        pair_count++;
      }
    }
  }
  // The sprite on top where its word matches, else 0xFF (both marks saturate).
  for (int x = x0; x < x1; x += 16) {
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128((const __m128i *)(top + 8 + x));
    const __m128i b = _mm_loadu_si128((const __m128i *)(top + 16 + x));
    _mm_storeu_si128((__m128i *)(tags + x), _mm_packus_epi16(a, b));
#else
    for (int j = 0; j < 16; j++) tags[x + j] = top[8 + x + j] > 255 ? 255 : (uint8_t)top[8 + x + j];
#endif
  }
  *x0_out = x0;
  *x1_out = x1;
  return pair_count;
}

int PpuWsSpriteLineWords(const Ppu *ppu, PpuWsSpriteLine *sl, const uint64_t set[2], uint32_t groups,
                         uint16_t out[256]) {
  // The slivers are drawn over the backdrop's words (only their opaque pixels are written).
  uint16_t pad[8 + 256 + 8];
  ppu_fill_words8(pad, 8 + 256 + 8, kPpuBackdropWord);
  int x0 = 256, x1 = 0;
  if (!sl->empty && groups) capture_line_set(ppu, sl, set, groups, pad, &x0, &x1);
  memcpy(out, pad + 8, 256 * sizeof *out);
  return x0 < x1;
}

void PpuWsCaptureSpriteRange(const Ppu *ppu, int line, int first, int count, uint16_t out[256]) {
  PpuWsSpriteLine sl;
  PpuWsBeginSpriteLine(ppu, line, &sl);
  memset(out, 0, 256 * sizeof *out);
  PpuWsCaptureSpriteLineRange(ppu, &sl, first, count, out, NULL);
}

int PpuSpriteSize(uint8_t obsel, int large) { return kSpriteSizes[obsel >> 5][large & 1]; }

void PpuWsSpritesOnLine(const Ppu *ppu, int line, uint64_t bits[2]) { ppu_spritesOnLine(ppu, line, bits); }

// evaluate_line with no limits and no capture, over the sprites of `bits` at the given X, with
// place_sprite's rules for margins of es pixels on both sides and every sprite in the left hints.
// Only the slivers that reach columns x0 .. x1 - 1 are fetched, and drawn there alone.
int PpuWsMovedSpriteLine(const Ppu *ppu, int line, const uint64_t bits[2], const int16_t *xs, int es, int x0,
                         int x1, uint16_t *out) {
  ppu_fill_words8(out, x1 - x0, kPpuBackdropWord);
  if (ppu->regs.inidisp & 0x80) return 0;
  uint8_t order[128];
  const int n = ordered_sprites(bits, rotation_start(ppu), order);
  const int interlace = (ppu->regs.setini >> 1) & 1;
  const int band = ppu->hud_oam_band_line;
  const uint16_t *vram = ppu_vram_src(ppu);
  int drawn = 0;
  // The last sprite of the order first: the earlier ones are drawn over it.
  for (int j = n - 1; j >= 0; j--) {
    const int s = order[j];
    const int y = ppu->oam[s * 2] >> 8;
    const int size = sprite_size(ppu, s);
    int x = xs[s];
    if (band && (y < band || y >= 0xE0) && in_shift_range(ppu, s)) {
      if (x >= 0 && x < ppu->hud_left_end) x -= es;
      else if (x >= ppu->hud_right_start && x <= 255) x += es;
    }
    // The columns lie within the extent, so that a sprite the placement drops (x + size <= -es)
    // and every sliver outside the extent miss them.
    if (x + size <= x0 || x >= x1) continue;
    const SpriteRow w = sprite_row(ppu, s, size, (line - 1 - y) & 255, interlace);
    int col = w.col0;
    for (int k = 0; k < size / 8; k++, col += w.dcol) {
      const int sx = x + 8 * k;
      if (sx <= x0 - 8 || sx >= x1) continue;
      const uint64_t cols = row_sliver(vram, &w, col);
      if (!cols) continue;
      if (sx >= x0 && sx + 8 <= x1) {
        ppu_put8_opaque(out + (sx - x0), cols, w.word);
        drawn = 1;
        continue;
      }
      for (int p = 0; p < 8; p++) {
        const int c = (int)(cols >> (8 * p)) & 0xFF;
        if (!c || sx + p < x0 || sx + p >= x1) continue;
        out[sx + p - x0] = (uint16_t)(w.word + c);
        drawn = 1;
      }
    }
  }
  return drawn;
}
