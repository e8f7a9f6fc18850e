// The scanline renderer: per line it fills the sprite, main and sub line buffers with pixel words
// (rank << 12 | layer << 8 | CGRAM index), resolves them by unsigned maximum, and composes the
// row with windows, colour math and brightness into the host's render target. The compose loop
// works span by span (colour window, margins) from colour tables rebuilt when CGRAM or the
// brightness change.
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hw/ppu_internal.h"

#if PPU_AVX2_FORMS
#include <immintrin.h>

int g_ppu_avx2 = -1;
static int g_ppu_avx2_allowed = 1;

int ppu_probeAvx2(void) {
  g_ppu_avx2 = g_ppu_avx2_allowed && __builtin_cpu_supports("avx2");
  return g_ppu_avx2;
}

void ppu_allowAvx2(int allowed) {
  g_ppu_avx2_allowed = allowed != 0;
  g_ppu_avx2 = -1;
}
#else
void ppu_allowAvx2(int allowed) { (void)allowed; }
#endif

// ---------------------------------------------------------------------------------------------
// Extents and window plans

void ppu_layerExtent(const Ppu *ppu, int layer, int line, int offered_left, int offered_right, int *left,
                     int *right) {
  *left = offered_left;
  *right = offered_right;
  if (layer >= 4) return;
  const int bit = 1 << layer;
  int none = 0;
  if (ppu->ws_layer_mask && !(ppu->ws_layer_mask & bit)) none = 1;
  else if ((ppu->clamp_mask | ppu->mirror_mask | ppu->repeat_mask) & bit) none = 1;
  else if (ppu_band_covers(ppu->clamp_band_first[layer], ppu->clamp_band_end[layer], line) ||
           ppu_band_covers(ppu->repeat_band_first[layer], ppu->repeat_band_end[layer], line) ||
           ppu_band_covers(ppu->stretch_band_first[layer], ppu->stretch_band_end[layer], line))
    none = 1;
  else if (layer == 2 && (ppu->bg3_widen_line == 0 || line < ppu->bg3_widen_line))
    none = 1;
  if (none) *left = *right = 0;
}

static int clamp_extent(int v) { return v < 0 ? 0 : v > kPpuMaxExtraSpace ? kPpuMaxExtraSpace : v; }

void ppu_computeLayerSpan(PpuLineSpans *sp, const Ppu *ppu, int layer, int line) {
  int l, r;
  ppu_layerExtent(ppu, layer, line, ppu->extra_left, ppu->extra_right, &l, &r);
  memset(sp, 0, sizeof(*sp));
  sp->count = 1;
  sp->edges[0] = (int16_t)-clamp_extent(l);
  sp->edges[1] = (int16_t)(256 + clamp_extent(r));
}

// The spans of one layer from the window registers, the offered extents L and R and the layer's
// own extents el and er.
static __attribute__((noinline)) void build_window_spans(PpuLineSpans *sp, const Ppu *ppu, int layer, int nib,
                                                         int logic, int L, int R, int el, int er) {
  const PpuRegs *r = &ppu->regs;
  const int first = -el, last = 256 + er;
  int wl[2] = {r->wh[0], r->wh[2]}, wr[2] = {r->wh[1], r->wh[3]};
  if (el || er) {
    for (int w = 0; w < 2; w++) {
      if (wl[w] == 0) wl[w] = -el;
      if (wr[w] == 255) wr[w] = 255 + er;
    }
  }
  if ((ppu->win_expand_mask >> layer) & 1) {
    for (int w = 0; w < 2; w++) {
      if (!((ppu->win_expand_mode >> w) & 1) || r->wh[2 * w + 1] < r->wh[2 * w]) continue;
      wl[w] -= L;
      wr[w] += R;
      if (wl[w] < first) wl[w] = first;
      if (wr[w] > last - 1) wr[w] = last - 1;
    }
  }
  int inv[2] = {nib & 1, (nib >> 2) & 1}, en[2] = {(nib >> 1) & 1, (nib >> 3) & 1};

  int edges[8], n = 0;
  edges[n++] = first;
  edges[n++] = last;
  for (int w = 0; w < 2; w++) {
    if (!en[w] || wl[w] > wr[w]) continue;
    int cand[2] = {wl[w], wr[w] + 1};
    for (int c = 0; c < 2; c++) {
      int v = cand[c];
      if (v <= first || v >= last) continue;
      int k = 0;
      while (k < n && edges[k] < v) k++;
      if (k < n && edges[k] == v) continue;
      for (int j = n; j > k; j--) edges[j] = edges[j - 1];
      edges[k] = v;
      n++;
    }
  }
  memset(sp, 0, sizeof(*sp));
  sp->count = (uint8_t)(n - 1);
  for (int i = 0; i < n; i++) sp->edges[i] = (int16_t)edges[i];
  for (int i = 0; i < n - 1; i++) {
    int x = edges[i];
    int in[2];
    for (int w = 0; w < 2; w++) in[w] = en[w] ? ((wl[w] <= x && x <= wr[w]) ^ inv[w]) : 0;
    int v;
    if (en[0] && en[1]) {
      switch (logic) {
        case 0: v = in[0] | in[1]; break;
        case 1: v = in[0] & in[1]; break;
        case 2: v = in[0] ^ in[1]; break;
        default: v = !(in[0] ^ in[1]); break;
      }
    } else {
      v = in[0] | in[1];
    }
    if (v) sp->mask |= (uint8_t)(1 << i);
  }
}

void ppu_computeWindowSpans(PpuLineSpans *sp, const Ppu *ppu, int layer, int line, int left_extent,
                            int right_extent) {
  const PpuRegs *r = &ppu->regs;
  int L = clamp_extent(left_extent), R = clamp_extent(right_extent);
  int el, er;
  ppu_layerExtent(ppu, layer, line, L, R, &el, &er);
  static const uint8_t kShift[6] = {0, 4, 0, 4, 0, 4};
  const uint8_t *sel = layer < 2 ? &r->w12sel : layer < 4 ? &r->w34sel : &r->wobjsel;
  int nib = (*sel >> kShift[layer]) & 15;
  int logic = layer < 4 ? (r->wbglog >> (2 * layer)) & 3 : layer == 4 ? r->wobjlog & 3 : (r->wobjlog >> 2) & 3;
  // The spans follow from the window registers, the extents and the layer's settings alone:
  // lines that repeat them (most lines) take the last result for the layer.
  uint32_t wh;
  memcpy(&wh, r->wh, 4);
  const uint64_t key0 = (uint64_t)wh | (uint64_t)nib << 32 | (uint64_t)logic << 36 |
                        (uint64_t)((ppu->win_expand_mask >> layer) & 1) << 38 |
                        (uint64_t)(ppu->win_expand_mode & 3) << 39 | 1ull << 41;
  const uint64_t key1 = (uint64_t)(uint16_t)L | (uint64_t)(uint16_t)R << 16 | (uint64_t)(uint16_t)el << 32 |
                        (uint64_t)(uint16_t)er << 48;
  // A few results per layer: a line drawn again with margins (or by another unit) between two
  // lines of the same unit keeps both unit's results.
  enum { kWays = 4 };
  struct WindowMemo {
    uint64_t key0, key1;
    PpuLineSpans spans;
  };
  static thread_local WindowMemo s_memo[6][kWays];
  static thread_local uint8_t s_next[6];
  if (layer < 0 || layer >= 6) {
    build_window_spans(sp, ppu, layer, nib, logic, L, R, el, er);
    return;
  }
  WindowMemo *ways = s_memo[layer];
  for (int i = 0; i < kWays; i++) {
    if (ways[i].key0 == key0 && ways[i].key1 == key1) {
      *sp = ways[i].spans;
      return;
    }
  }
  build_window_spans(sp, ppu, layer, nib, logic, L, R, el, er);
  WindowMemo *memo = &ways[s_next[layer]];
  s_next[layer] = (uint8_t)((s_next[layer] + 1) % kWays);
  memo->key0 = key0;
  memo->key1 = key1;
  memo->spans = *sp;
}

// ---------------------------------------------------------------------------------------------
// Tables

static void build_brightness(Ppu *ppu) {
  int b = ppu->regs.inidisp & 15;
  if (b == ppu->bright_key) return;
  for (int i = 0; i < 63; i++) {
    int c = i < 31 ? i : 31;
    ppu->bright_a[i] = (uint8_t)(((c << 3) | (c >> 2)) * b / 15);
  }
  for (int i = 0; i < 64; i++) ppu->bright_b[i] = ppu->bright_a[i >> 1];
  ppu->bright_key = (uint8_t)b;
}

static void build_mosaic(Ppu *ppu) {
  int s = (ppu->regs.mosaic >> 4) + 1;
  if (ppu->mosaic_key == s) return;
  for (int i = 0; i < 256; i++) ppu->mosaic_table[i] = (uint8_t)(i - i % s);
  ppu->mosaic_key = (uint8_t)s;
}

// ---------------------------------------------------------------------------------------------
// The line

static int any_band_covers(const Ppu *ppu, int line) {
  for (int l = 0; l < 4; l++) {
    if (ppu_band_covers(ppu->repeat_band_first[l], ppu->repeat_band_end[l], line) ||
        ppu_band_covers(ppu->stretch_band_first[l], ppu->stretch_band_end[l], line))
      return 1;
  }
  return 0;
}

// Red, green and blue of a colour at bits 0, 10 and 20: one addition or one guarded subtraction
// does the colour math of all three.
static inline uint32_t wide_colour(uint16_t c) {
  return (uint32_t)(c & 31) | (uint32_t)((c >> 5) & 31) << 10 | (uint32_t)((c >> 10) & 31) << 20;
}

// Red, green and blue times 8 in bytes 2, 1 and 0 (where the output colour holds them).
static inline uint32_t byte_colour(uint16_t c) {
  return (uint32_t)(c & 31) << 19 | (uint32_t)((c >> 5) & 31) << 11 | (uint32_t)((c >> 10) & 31) << 3;
}

// The output colour and the math form of every CGRAM entry, rebuilt when CGRAM or the
// brightness changed.
static void refresh_colours(Ppu *ppu) {
  PpuRenderCache *c = &ppu->cache;
  const uint8_t bright = ppu->bright_key;
  if (c->cg_valid && c->cg_bright == bright && memcmp(c->cg_src, ppu->cgram, sizeof(c->cg_src)) == 0) return;
  memcpy(c->cg_src, ppu->cgram, sizeof(c->cg_src));
  c->cg_bright = bright;
  c->cg_valid = 1;
  const uint8_t *A = ppu->bright_a;
  for (int i = 0; i < 256; i++) {
    const uint16_t v = ppu->cgram[i];
    c->cg_rgb[i] = (uint32_t)A[v & 31] << 16 | (uint32_t)A[(v >> 5) & 31] << 8 | A[(v >> 10) & 31];
    c->cg_wide[i] = wide_colour(v);
    c->cg_byte[i] = byte_colour(v);
  }
}

// How colour math treats the pixels of one layer.
typedef struct ComposeLayer {
  uint32_t mask;                // all ones when colour math applies
  const uint8_t *t_sub;         // brightness table with a sub-screen addend
  const uint8_t *t_fixed;       // with the fixed colour (or a transparent sub screen)
} ComposeLayer;

// What the compose loop needs of one line.
typedef struct ComposeLine {
  const uint32_t *rgb, *wide;   // CGRAM as output colours and in math form
  const uint32_t *bytes;        // CGRAM in byte form
  uint32_t fixed;               // the fixed colour in math form
  uint32_t fixed_bytes;         // and in byte form
  ComposeLayer layer[16];
  uint32_t math_mask[16];       // layer[].mask, packed
  uint8_t hidden[16];           // per layer: drawn black in the margins of a full row
  int subtract, use_sub, clip;
  int full_bright;              // brightness 15: the output colour follows from the sum directly
  int half;                     // the sum is halved (where the sub screen is not transparent)
} ComposeLine;

// Output pixels x0..x1-1 of the row without colour math. MARGIN: the part lies outside the
// picture's extent on a full row, where `hidden` layers are drawn black.
template <bool MARGIN>
static inline void compose_plain(const ComposeLine *k, uint32_t *out, const uint16_t *mainl, int x0, int x1) {
  const uint32_t *rgb = k->rgb;
  if (k->clip) {
    for (int x = x0; x < x1; x++) out[x] = 0;
    return;
  }
  for (int x = x0; x < x1; x++) {
    const uint16_t m = mainl[x];
    uint32_t v = rgb[m & 0xFF];
    if (MARGIN && k->hidden[(m >> 8) & 15]) v = 0;
    out[x] = v;
  }
}

typedef uint32_t ComposeU4 __attribute__((vector_size(16)));
typedef int32_t ComposeI4 __attribute__((vector_size(16)));
typedef float ComposeF4 __attribute__((vector_size(16)));
typedef uint16_t ComposeW8 __attribute__((vector_size(16)));
typedef uint64_t ComposeQ2 __attribute__((vector_size(16)));

// Four 16-bit entries p[0..3] widened to 32 bits (one unpack with zeros).
static inline ComposeU4 compose_widen4(const uint16_t *p) {
  uint64_t w;
  memcpy(&w, p, 8);
  const ComposeQ2 q = {w, 0};
  const ComposeW8 z = {0};
#if defined(__clang__)
  return (ComposeU4)__builtin_shufflevector((ComposeW8)q, z, 0, 8, 1, 9, 2, 10, 3, 11);
#else
  return (ComposeU4)__builtin_shuffle((ComposeW8)q, z, (ComposeW8){0, 8, 1, 9, 2, 10, 3, 11});
#endif
}

// The constants of one full-brightness colour math part.
typedef struct ComposeFull {
  ComposeU4 clip, halve, fixed, layers;  // layers: bit n set when layer n takes part in the math
} ComposeFull;

// The operands of four pixels' colour math: the main-screen colours c (clipped), what is added
// or subtracted (the sub screen, the fixed colour where the sub screen is clear, nothing on
// layers without math) and the halving mask h. A pixel's layer mask is 1 << layer (made exact
// through a float's exponent) tested against the layer bits; `table` gives each colour number
// its colour in the caller's form.
template <bool USE_SUB>
static inline void compose_operands4(const ComposeFull *f, const uint32_t *table, const uint16_t *mp,
                                     const uint16_t *sp, ComposeU4 *c_out, ComposeU4 *add_out,
                                     ComposeU4 *h_out) {
  const ComposeU4 zero = {0, 0, 0, 0};
  const ComposeU4 mv = compose_widen4(mp);
  const ComposeU4 expo = (((mv >> 8) & 15u) + 127u) << 23;
  ComposeF4 bitf;
  memcpy(&bitf, &expo, 16);
  const ComposeU4 bit = (ComposeU4)__builtin_convertvector(bitf, ComposeI4);
  const ComposeU4 lm = (ComposeU4)((bit & f->layers) == bit);
  ComposeU4 c = {table[mp[0] & 0xFF], table[mp[1] & 0xFF], table[mp[2] & 0xFF], table[mp[3] & 0xFF]};
  c &= f->clip;
  ComposeU4 h = lm & f->halve, add;
  if (USE_SUB) {
    const ComposeU4 si = compose_widen4(sp) & 0xFFu;
    const ComposeU4 a = {table[sp[0] & 0xFF], table[sp[1] & 0xFF], table[sp[2] & 0xFF], table[sp[3] & 0xFF]};
    const ComposeU4 clear = (ComposeU4)(si == zero);  // transparent sub-screen pixels
    add = (f->fixed & clear) | (a & ~clear);
    h &= ~clear;
  } else {
    add = f->fixed;
  }
  *c_out = c;
  *add_out = add & lm;
  *h_out = h;
}

// Four output pixels of colour math at full brightness from main and sub entries mp[0..3] and
// sp[0..3], with the colours of the table in 5-bit lanes.
template <bool USE_SUB, bool SUBTRACT>
static inline ComposeU4 compose_full4(const ComposeFull *f, const uint32_t *wide, const uint16_t *mp,
                                      const uint16_t *sp) {
  const uint32_t lanes = 1u | 1u << 10 | 1u << 20;
  const ComposeU4 zero = {0, 0, 0, 0};
  const ComposeU4 guard = zero + (1u << 9 | 1u << 19 | 1u << 29);
  const ComposeU4 m5 = zero + 31u * lanes, l4 = zero + lanes, lo3 = zero + 0x070707u;
  const ComposeU4 r5 = zero + 31u, g5 = zero + (31u << 10), b5 = zero + (31u << 20);
  ComposeU4 c, add, h;
  compose_operands4<USE_SUB>(f, wide, mp, sp, &c, &add, &h);
  ComposeU4 v;
  if (SUBTRACT) {
    const ComposeU4 t = (c | guard) - add;
    const ComposeU4 keep = (t >> 9) & l4;
    v = t & ((keep << 9) - keep);
  } else {
    v = c + add;
  }
  // Each lane holds at most 62: halving leaves at most 31, else anything above 31 clamps.
  const ComposeU4 halved = (v >> 1) & m5;
  const ComposeU4 over = (v >> 5) & l4;
  const ComposeU4 clamped = (v | ((over << 5) - over)) & m5;
  const ComposeU4 q = (halved & h) | (clamped & ~h);
  const ComposeU4 e = (q & r5) << 19 | (q & g5) << 1 | (q & b5) >> 17;
  return e | ((e >> 5) & lo3);
}

#if defined(__SSE2__)
// The same with the colours in byte form, where byte-wise saturating sums and differences clamp
// each component: every byte is a multiple of 8, so the sum clamps to 248 through the saturation
// at 255 and the mask 0xF8, and halving (an average, or a shift of the difference) stays in its
// byte.
template <bool USE_SUB, bool SUBTRACT>
static inline ComposeU4 compose_bytes4(const ComposeFull *f, const uint32_t *bytes, const uint16_t *mp,
                                       const uint16_t *sp) {
  const ComposeU4 zero = {0, 0, 0, 0};
  const ComposeU4 f8 = zero + 0xF8F8F8u, lo3 = zero + 0x070707u;
  ComposeU4 c, add, h;
  compose_operands4<USE_SUB>(f, bytes, mp, sp, &c, &add, &h);
  ComposeU4 q;
  if (SUBTRACT) {
    const ComposeU4 v = (ComposeU4)_mm_subs_epu8((__m128i)c, (__m128i)add);
    q = ((v >> 1) & h) | (v & ~h);
  } else {
    const ComposeU4 v = (ComposeU4)_mm_adds_epu8((__m128i)c, (__m128i)add);
    const ComposeU4 avg = (ComposeU4)_mm_avg_epu8((__m128i)c, (__m128i)add);
    q = (avg & h) | (v & ~h);
  }
  q &= f8;
  return q | ((q >> 5) & lo3);
}
#endif

// Colour math at full brightness, where the brightness table is the 5-to-8-bit expansion of the
// clamped (or halved) sum: summed, clamped, halved and expanded four pixels at a time.
template <bool USE_SUB, bool SUBTRACT>
static void compose_math_full(const ComposeLine *k, uint32_t *out, const uint16_t *mainl, const uint16_t *subl,
                              int x0, int x1) {
  const ComposeU4 zero = {0, 0, 0, 0};
  ComposeFull f;
  f.clip = k->clip ? zero : ~zero;
  f.halve = k->half ? ~zero : zero;
  uint32_t layers = 0;
  for (int l = 0; l < 16; l++) layers |= (k->math_mask[l] & 1u) << l;
  f.layers = zero + layers;
#if defined(__SSE2__)
  const uint32_t *const table = k->bytes;
  f.fixed = zero + k->fixed_bytes;
#define COMPOSE_FULL4 compose_bytes4
#else
  const uint32_t *const table = k->wide;
  f.fixed = zero + k->fixed;
#define COMPOSE_FULL4 compose_full4
#endif
  int x = x0;
  for (; x + 4 <= x1; x += 4) {
    const ComposeU4 o = COMPOSE_FULL4<USE_SUB, SUBTRACT>(&f, table, mainl + x, subl + x);
    memcpy(out + x, &o, 16);
  }
  if (x < x1) {
    // The last one to three pixels: the lanes past the part's end are computed but never stored.
    uint16_t mt[4] = {0, 0, 0, 0}, st[4] = {0, 0, 0, 0};
    const int n = x1 - x;
    for (int j = 0; j < n; j++) {
      mt[j] = mainl[x + j];
      if (USE_SUB) st[j] = subl[x + j];
    }
    const ComposeU4 o = COMPOSE_FULL4<USE_SUB, SUBTRACT>(&f, table, mt, st);
#undef COMPOSE_FULL4
    uint32_t tail[4];
    memcpy(tail, &o, 16);
    for (int j = 0; j < n; j++) out[x + j] = tail[j];
  }
}

// The same with colour math: USE_SUB adds (or subtracts) the sub screen where it is not
// transparent, else the fixed colour.
template <bool MARGIN, bool USE_SUB, bool SUBTRACT>
static void compose_math(const ComposeLine *k, uint32_t *out, const uint16_t *mainl, const uint16_t *subl, int x0,
                         int x1) {
  const uint32_t guard = 1u << 9 | 1u << 19 | 1u << 29;
  const uint32_t lanes = 1u | 1u << 10 | 1u << 20;
  const uint32_t clip_mask = k->clip ? 0 : 0xFFFFFFFFu;
  const uint32_t *wide = k->wide;
  const uint32_t fixed = k->fixed;
  if (!MARGIN && k->full_bright) {
    compose_math_full<USE_SUB, SUBTRACT>(k, out, mainl, subl, x0, x1);
    return;
  }
  for (int x = x0; x < x1; x++) {
    const uint16_t m = mainl[x];
    const int layer = (m >> 8) & 15;
    if (MARGIN && k->hidden[layer]) {
      out[x] = 0;
      continue;
    }
    const ComposeLayer *L = &k->layer[layer];
    const uint32_t c = wide[m & 0xFF] & clip_mask;
    uint32_t add = fixed;
    const uint8_t *T = L->t_fixed;
    if (USE_SUB) {
      const int s_idx = subl[x] & 0xFF;
      if (s_idx) {
        add = wide[s_idx];
        T = L->t_sub;
      }
    }
    add &= L->mask;
    uint32_t v;
    if (SUBTRACT) {
      const uint32_t t = (c | guard) - add;
      v = t & (((t >> 9) & lanes) * 0x1FF);
    } else {
      v = c + add;
    }
    out[x] = (uint32_t)T[v & 63] << 16 | (uint32_t)T[(v >> 10) & 63] << 8 | T[(v >> 20) & 63];
  }
}

// Inlined at every call: the middle part is composed in two places.
template <bool MARGIN>
static inline __attribute__((always_inline)) void compose_part(const ComposeLine *k, int math, uint32_t *out,
                                                               const uint16_t *mainl, const uint16_t *subl, int x0,
                                                               int x1) {
  if (x0 >= x1) return;
  if (!math) compose_plain<MARGIN>(k, out, mainl, x0, x1);
  else if (k->use_sub && k->subtract) compose_math<MARGIN, true, true>(k, out, mainl, subl, x0, x1);
  else if (k->use_sub) compose_math<MARGIN, true, false>(k, out, mainl, subl, x0, x1);
  else if (k->subtract) compose_math<MARGIN, false, true>(k, out, mainl, subl, x0, x1);
  else compose_math<MARGIN, false, false>(k, out, mainl, subl, x0, x1);
}

#if PPU_AVX2_FORMS
// Columns x0.. of compose_plain_wanted eight at a time, the colours gathered; returns the first
// column not done (fewer than eight are left).
__attribute__((target("avx2"))) static int compose_plain_avx2(const uint32_t *rgb, uint32_t *out,
                                                              const uint16_t *mainl, int x0, int x1) {
  const __m256i low = _mm256_set1_epi32(0xFF);
  int x = x0;
  for (; x + 8 <= x1; x += 8) {
    const __m256i m = _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i *)(mainl + x)));
    const __m256i v = _mm256_i32gather_epi32((const int *)rgb, _mm256_and_si256(m, low), 4);
    _mm256_storeu_si256((__m256i *)(out + x), v);
  }
  return x;
}
#endif

// compose_plain<false> for a margin, four columns a step (eight with AVX2).
static inline void compose_plain_wanted(const ComposeLine *k, uint32_t *out, const uint16_t *mainl, int x0,
                                        int x1) {
  if (x0 >= x1) return;
  if (k->clip) {
    memset(out + x0, 0, (size_t)(x1 - x0) * 4);
    return;
  }
  const uint32_t *rgb = k->rgb;
  int x = x0;
#if PPU_AVX2_FORMS
  if (x1 - x0 >= 8 && ppu_avx2()) x = compose_plain_avx2(rgb, out, mainl, x0, x1);
#endif
  for (; x + 4 <= x1; x += 4) {
    const uint32_t v0 = rgb[mainl[x] & 0xFF], v1 = rgb[mainl[x + 1] & 0xFF];
    const uint32_t v2 = rgb[mainl[x + 2] & 0xFF], v3 = rgb[mainl[x + 3] & 0xFF];
    out[x] = v0;
    out[x + 1] = v1;
    out[x + 2] = v2;
    out[x + 3] = v3;
  }
  for (; x < x1; x++) out[x] = rgb[mainl[x] & 0xFF];
}

// The columns x0..x1 of a line without margins that lie in the 8-column groups of `groups`.
static __attribute__((noinline)) void compose_groups(const ComposeLine *k, int math, uint32_t *out,
                                                     const uint16_t *mainl, const uint16_t *subl, int x0, int x1,
                                                     uint32_t groups) {
  uint64_t bits = groups;
  while (bits) {
    const int g0 = __builtin_ctzll(bits), len = __builtin_ctzll(~(bits >> g0));
    bits &= ~(((1ull << len) - 1) << g0);
    const int a = 8 * g0 > x0 ? 8 * g0 : x0, b = 8 * (g0 + len) < x1 ? 8 * (g0 + len) : x1;
    compose_part<false>(k, math, out, mainl, subl, a, b);
  }
}

// The parts x0..a (outside the extent), a..b and b..x1 (outside again) of one colour-window
// span, composed only over the wanted columns x < left_end and x >= right_start.
static __attribute__((noinline)) void compose_wanted(const ComposeLine *k, int math, uint32_t *out,
                                                     const uint16_t *mainl, const uint16_t *subl, int x0, int a,
                                                     int b, int x1, int left_end, int right_start) {
  for (int side = 0; side < 2; side++) {
    const int lo = side ? right_start : -kPpuLineOrigin, hi = side ? x1 : left_end;
    const int p0 = x0 > lo ? x0 : lo, p1 = x1 < hi ? x1 : hi;
    if (p0 >= p1) continue;
    const int pa = a < p0 ? p0 : a > p1 ? p1 : a, pb = b < pa ? pa : b > p1 ? p1 : b;
    compose_part<true>(k, math, out, mainl, subl, p0, pa);
    if (math) compose_part<false>(k, math, out, mainl, subl, pa, pb);
    else compose_plain_wanted(k, out, mainl, pa, pb);
    compose_part<true>(k, math, out, mainl, subl, pb, p1);
  }
}

// True when a colour-window span of `cw` that allows colour math (CGWSEL bits 4-5) reaches a
// composed column: x < left_end or x >= right_start, within -es .. 256 + es - 1.
static int math_in_wanted(const PpuLineSpans *cw, uint8_t cgwsel, int es, int left_end, int right_start) {
  const int math_mode = (cgwsel >> 4) & 3;
  for (int i = 0; i < cw->count; i++) {
    int x0 = cw->edges[i], x1 = cw->edges[i + 1];
    if (x0 < -es) x0 = -es;
    if (x1 > 256 + es) x1 = 256 + es;
    if (x0 >= x1 || (x0 >= left_end && x1 <= right_start)) continue;
    const int inside = (cw->mask >> i) & 1;
    if (math_mode == 0 || (math_mode == 1 && inside) || (math_mode == 2 && !inside)) return 1;
  }
  return 0;
}

static inline void begin_line(Ppu *ppu, int line) {
  if (ppu->hist_last_line < 0 || ppu->hist_last_line >= line) ppu_updateOamHistory(ppu);
  ppu->hist_last_line = (int16_t)line;
}

static inline void clamp_extra_space(Ppu *ppu) {
  if (ppu->extra_space > kPpuMaxExtraSpace) ppu->extra_space = kPpuMaxExtraSpace;
  const int es = ppu->extra_space;
  if (ppu->extra_left > es) ppu->extra_left = (uint16_t)es;
  if (ppu->extra_right > es) ppu->extra_right = (uint16_t)es;
}

// The columns the line renderer fills and reads of the line buffers: [-es, want_l) and, on a
// line wanted in part, [want_r, 256 + es).
typedef struct LineWants {
  int es, want_l, want_r, part;
} LineWants;
static inline LineWants line_wants(const Ppu *ppu) {
  LineWants w;
  w.es = ppu->extra_space;
  w.want_l = w.want_r = 256 + w.es;
  w.part = (ppu->render_flags & 1) && ppu_wanted_margins(ppu, &w.want_l, &w.want_r);
  if (w.want_l > 256 + w.es) w.want_l = 256 + w.es;
  return w;
}
// The backdrop over columns x0 .. x1 - 1 of a line buffer (inside it).
static inline void fill_side(uint16_t *buf, int x0, int x1) {
  ppu_fill_words8(buf + kPpuLineOrigin + x0, x1 - x0, kPpuBackdropWord);
}
static inline void fill_wanted(const LineWants &w, uint16_t *buf) {
  // A line wanted in its margins only (the extra space is clamped to the buffers' margins).
  if (w.part) {
    fill_side(buf, -w.es, w.want_l);
    fill_side(buf, w.want_r, 256 + w.es);
    return;
  }
  ppu_fill_words(buf, -w.es, w.want_l, kPpuBackdropWord);
}

// The sprite line buffer of line 1-224, as ppu_runLine leaves it; a `render` without sprites on
// the line (kPpuNoLineSprites) leaves it as it was, as nothing of the render reads it.
static inline void sprite_line(Ppu *ppu, int line, const LineWants &w, bool render) {
  if (!render || !(ppu->render_flags & kPpuNoLineSprites) || ppu->obj_words_from) fill_wanted(w, ppu->obj_line);
  if (ppu->overlay_pixels[4]) memset(ppu->obj_capture, 0, sizeof(ppu->obj_capture));
  if (ppu->obj_words_from && !ppu->extra_space) {
    // Where no sprite is drawn the words are the backdrop's, which no merge takes.
    memcpy(ppu->obj_line + kPpuLineOrigin, ppu->obj_words_from, 256 * sizeof *ppu->obj_line);
    ppu->line_has_sprites = !(ppu->regs.inidisp & 0x80);
  } else if (!(ppu->regs.inidisp & 0x80) && !(ppu->render_flags & kPpuNoLineSprites)) {
    ppu_evaluateSprites(ppu, line);
  } else {
    ppu->line_has_sprites = 0;
  }
}

void PpuWsRunSpriteLine(Ppu *ppu, int line) {
  if (line < 1 || line > 224) return;
  begin_line(ppu, line);
  clamp_extra_space(ppu);
  sprite_line(ppu, line, line_wants(ppu), false);
}

void ppu_runLine(Ppu *ppu, int line) {
  if (line < 0 || line > 224) return;
  begin_line(ppu, line);
  if (ppu->render_flags & kPpuKeepBgWords) ppu->bg_words_line = ppu->bg_sub_words_line = 0;
  if (ppu->mosaic_key == 0) build_mosaic(ppu);
  if (line == 0) {
    build_mosaic(ppu);
    ppu->mosaic_start_line = 1;
    ppu->time_over = ppu->range_over = 0;
    ppu->field ^= 1;
    return;
  }
  build_brightness(ppu);
  const PpuRegs *r = &ppu->regs;
  clamp_extra_space(ppu);
  const int es = ppu->extra_space;
  const int xl = -(int)ppu->extra_left, xr = 256 + ppu->extra_right;
  // The line renderer fills and reads only the wanted columns of the line buffers, and composes
  // only those of the row.
  const LineWants wants = line_wants(ppu);
  auto fill = [&](uint16_t *buf) { fill_wanted(wants, buf); };

  sprite_line(ppu, line, wants, true);

  if (!(ppu->render_flags & 1) && ppu_draw_whole_line_legacy(ppu, line)) return;

  for (int s = 0; s < kPpuOverlaySlots; s++) {
    if (ppu->overlay_pixels[s] && ppu->overlay_pitch[s])
      memset((uint8_t *)ppu->overlay_pixels[s] + (size_t)(line - 1) * ppu->overlay_pitch[s], 0, ppu->overlay_pitch[s]);
  }
  uint32_t *row = ppu->pixels ? (uint32_t *)((uint8_t *)ppu->pixels + (ptrdiff_t)(line - 1) * ppu->pitch) : NULL;
  if (r->inidisp & 0x80) {
    if (row) memset(row, 0, (size_t)(256 + 2 * es) * 4);
    return;
  }

  fill(ppu->main_line);
  ppu_renderLine(ppu, line, 0);
  const int margins = ppu->extra_left || ppu->extra_right;
  if (ppu->line_enhancer && margins) ppu->line_enhancer(ppu, line, 0, ppu->line_enhancer_ctx);

  const int av = ppu->hud_split >> 7;
  const int split = ppu->hud_split & 0x7F;
  const int band = ppu->hud_oam_band_line;
  const int hud_row = av && split && line < split && es;
  const int band_row = av && band && (line < band || line > 223) &&
                       (ppu->oam_shift_count || ppu->oam_shift2_count) && es;
  int anchor_layer = -1;
  if (av && es) {
    for (int l = 0; l < 4 && anchor_layer < 0; l++) {
      for (int s = 0; s < 2; s++) {
        const PpuAnchorBand *a = &ppu->anchor[s][l];
        if (ppu_band_covers(a->first, a->end, line) && 0 < a->left && a->left < a->right) {
          anchor_layer = l;
          break;
        }
      }
    }
  }

  PpuLineSpans cw;
  ppu_computeWindowSpans(&cw, ppu, 5, line, ppu->extra_left, ppu->extra_right);
  int full_row = 0;
  if (hud_row || band_row || anchor_layer >= 0) {
    ppu_computeWindowSpans(&cw, ppu, 5, line, es, es);
    full_row = 1;
  } else if (((split && line < split) || any_band_covers(ppu, line)) && es && cw.count == 1 && !(cw.mask & 1)) {
    cw.edges[0] = (int16_t)-es;
    cw.edges[1] = (int16_t)(256 + es);
    full_row = 1;
  }

  int row_l = 0, row_r = 0;
  const int margins_only = ppu_wanted_margins<false>(ppu, &row_l, &row_r);
  int sub_rendered = 0;
  // A row composed in its margins alone reads the sub screen only where the colour window
  // allows colour math there (with kPpuRowOnly the line buffers are not wanted themselves).
  if ((r->cgwsel & 0x30) != 0x30 && (r->cgwsel & 2) && (r->cgadsub & 0x3F) &&
      (!(ppu->render_flags & kPpuRowOnly) || !margins_only || !row ||
       math_in_wanted(&cw, r->cgwsel, es, row_l, row_r))) {
    fill(ppu->sub_line);
    if (r->ts) {
      ppu_renderLine(ppu, line, 1);
      sub_rendered = 1;
      if (ppu->line_enhancer && margins) ppu->line_enhancer(ppu, line, 1, ppu->line_enhancer_ctx);
    }
  }
  if (row) {
    refresh_colours(ppu);
    const PpuRenderCache *cc = &ppu->cache;
    ComposeLine k;
    k.rgb = cc->cg_rgb;
    k.wide = cc->cg_wide;
    k.fixed = wide_colour(r->fixed_color);
    k.bytes = cc->cg_byte;
    k.fixed_bytes = byte_colour(r->fixed_color);
    k.subtract = r->cgadsub >> 7;
    k.use_sub = (r->cgwsel >> 1) & 1;
    k.full_bright = ppu->bright_key == 15;
    const int half = (r->cgadsub >> 6) & 1;
    k.half = half;
    for (int l = 0; l < 16; l++) {
      // Halving applies to layers with math, and with the sub screen only where it is not
      // transparent.
      const int on = l < 6 && ((r->cgadsub >> l) & 1);
      k.layer[l].mask = k.math_mask[l] = on ? 0xFFFFFFFFu : 0;
      k.layer[l].t_sub = on && half ? ppu->bright_b : ppu->bright_a;
      k.layer[l].t_fixed = on && half && !k.use_sub ? ppu->bright_b : ppu->bright_a;
      k.hidden[l] = (uint8_t)(!(hud_row && l == 2) && l != anchor_layer &&
                              !(band_row && (l == kPpuLayerObjHigh || l == kPpuLayerObjLow)));
    }
    const int math_possible = (r->cgadsub & 0x3F) && (r->fixed_color || sub_rendered || half);
    const uint16_t *mainl = ppu->main_line + kPpuLineOrigin, *subl = ppu->sub_line + kPpuLineOrigin;
    uint32_t *out = row + es;
    const int clip_mode = r->cgwsel >> 6, math_mode = (r->cgwsel >> 4) & 3;
    const uint32_t groups = es ? 0 : ppu->compose_groups;
    for (int i = 0; i < cw.count; i++) {
      int x0 = cw.edges[i], x1 = cw.edges[i + 1];
      if (x0 < -es) x0 = -es;
      if (x1 > 256 + es) x1 = 256 + es;
      if (x0 >= x1) continue;
      int inside = (cw.mask >> i) & 1;
      int clip = clip_mode == 3 || (clip_mode == 1 && !inside) || (clip_mode == 2 && inside);
      int allowed = math_mode == 0 || (math_mode == 1 && inside) || (math_mode == 2 && !inside);
      k.clip = clip;
      const int do_math = math_possible && allowed;
      // On a full row the parts outside [xl, xr) hide some layers; the middle part never does.
      const int a = full_row ? (x1 < xl ? x1 : xl < x0 ? x0 : xl) : x0;
      const int b = full_row ? (x1 < xr ? x1 : xr < a ? a : xr) : x1;
      if (__builtin_expect(margins_only, 0)) {
        compose_wanted(&k, do_math, out, mainl, subl, x0, a, b, x1, row_l, row_r);
        continue;
      }
      if (__builtin_expect(groups != 0, 0)) {
        compose_groups(&k, do_math, out, mainl, subl, x0, x1, groups);
        continue;
      }
      compose_part<true>(&k, do_math, out, mainl, subl, x0, a);
      compose_part<false>(&k, do_math, out, mainl, subl, a, b);
      compose_part<true>(&k, do_math, out, mainl, subl, b, x1);
    }
  }
  ppu_copyLayerToOverlay(ppu, 4, line, ppu->obj_capture);
}
