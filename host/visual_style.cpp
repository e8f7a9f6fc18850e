// The visual styles over a scene plane. See host/visual_style.h.
//
// Every style is a function of the pixel's own colour, plus (for "Enhanced") a 5 x 5 tent of
// the bright pixels around it. The picture unit's colours are its five-bit channels widened to
// eight bits (the low three bits repeat the top three), so each style keeps a table of all 32,768
// of them, filled once, and a row of such pixels needs no check; other colours go through a small
// cache checked against the whole pixel. "Enhanced" runs row by row in 16-bit fixed point, each
// pixel's channels side by side in four lanes (blue, green, red, alpha, the order of the output's
// bytes): the glow sources of a row, their horizontal tent into a ring of eight rows, and the
// vertical tent of the ring added to the graded colour of the row two behind (with AVX2 of the
// four rows up to it at once, each tent row loaded once for the four). The row loops take
// eight pixels at a time with AVX2 where the processor has it (found at run time), else two or
// four with SSE2, else one: the same bytes each way.
#include "host/visual_style.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The AVX2 paths are built beside SSE2 only: its work rows start on the 64-byte boundaries they
// take for granted.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define HOVRA_STYLE_AVX2 1
#define AVX2 __attribute__((target("avx2")))
#endif

namespace {

float g_unit[256];  // byte -> 0..1
bool g_unit_ready;

void init_tables() {
  if (g_unit_ready) return;
  for (int i = 0; i < 256; i++) g_unit[i] = (float)i / 255.0f;
  g_unit_ready = true;
}

inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline uint32_t pack(float r, float g, float b) {
  const uint32_t R = (uint32_t)(clamp01(r) * 255.0f + 0.5f), G = (uint32_t)(clamp01(g) * 255.0f + 0.5f),
                 B = (uint32_t)(clamp01(b) * 255.0f + 0.5f);
  return 0xFF000000u | (R << 16) | (G << 8) | B;
}
inline float luma(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
inline float smoothstep(float e0, float e1, float x) {
  const float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

// Fixed point: 16 fractional bits for colour values (1.0 = 65,536).
constexpr int32_t kOne = 65536, kGlowScale = 512;
// 0.18 / 81 of a tap sum whose unit is 1 / 512, in 16.16 units, scaled by 2^16.
const uint32_t kGlowFactor = 18641;

// One colour's values. The lanes of glow, pos and neg are blue, green, red and alpha.
struct alignas(32) Colour {
  uint16_t pos[4];   // the graded colour in 16.16 clamped to 0..65,535 (alpha 65,535), less 32,768 as a signed word
  uint16_t neg[4];   // minus the graded colour clamped to 0..65,535 (alpha 0)
  uint16_t glow[4];  // "Enhanced": the glow source, colour x weight x 512 (alpha 0)
  uint32_t packed;   // the finished pixel when there is no glow to add
  uint32_t key;      // in the cache: the colour | 1 << 24 (0 = empty)
};
static_assert(sizeof(Colour) == 32, "a colour is half a cache line");
constexpr size_t kGlowAt = offsetof(Colour, glow);

// The widened colours by their five-bit channels: "Enhanced" in full, the other styles' pixels.
Colour g_enhanced[1 << 15];
uint32_t g_packed[kHovraStyleCount][1 << 15];
bool g_filled[kHovraStyleCount];
// Any other colour (say, of a picture dimmed by the brightness) for the style last used, two
// places for each hash.
enum { kCacheBits = 13 };
Colour g_cache[1 << kCacheBits];
int g_cache_style = -1;

// The byte offset of a widened colour's Colour in its table (a packed pixel's is an eighth of
// it): its top five bits of each channel, folded into 15 bits in four steps, one slot for each
// of the 32,768 widened colours.
inline uint32_t colour_offset(uint32_t p) { return ((p << 5) ^ ((p & 0xFFFFFF) >> 6)) & 0xFFFE0; }
// A widened colour (the top byte is not part of the colour).
inline bool widened(uint32_t p) { return (((p & 0xFFFFFF) ^ (p & 0xFFFFFF) >> 5) & 0x070707) == 0; }
inline uint32_t widen(uint32_t i) {
  const uint32_t r = (i >> 10) & 31, g = (i >> 5) & 31, b = i & 31;
  return (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
}
inline uint32_t key_of(uint32_t p) { return (p & 0xFFFFFF) | 1u << 24; }

// "Enhanced" per colour in 16.16 fixed point: graded = l + 1.10 (c - l), then the contrast
// (graded - 0.5) x 0.055 x min(4 l, 1) and the tint (-0.010, +0.003, +0.018) x l (1 - l); the glow
// source is c x smoothstep(0.65, 1, max channel).
int32_t g_contrast[1025];   // by l / 64
int32_t g_tint[3][1025];
uint16_t g_glow_weight[256];  // by the brightest byte, 0..512
int32_t g_c16[256];           // byte / 255 in 16.16
bool g_fixed_ready;

void init_fixed() {
  if (g_fixed_ready) return;
  static const double kTint[3] = {-0.010, 0.003, 0.018};
  for (int i = 0; i <= 1024; i++) {
    const double l = i / 1024.0;
    g_contrast[i] = (int32_t)(0.055 * std::min(4.0 * l, 1.0) * kOne + 0.5);
    for (int k = 0; k < 3; k++) g_tint[k][i] = (int32_t)(kTint[k] * l * (1.0 - l) * kOne + (kTint[k] < 0 ? -0.5 : 0.5));
  }
  for (int m = 0; m < 256; m++) g_c16[m] = (m * kOne + 127) / 255;
  for (int m = 0; m < 256; m++) g_glow_weight[m] = (uint16_t)(smoothstep(0.65f, 1.0f, g_unit[m]) * kGlowScale + 0.5f);
  g_fixed_ready = true;
}

inline uint8_t to_byte(int32_t v) {
  const int32_t c = std::min(std::max(v, 0), kOne);
  return (uint8_t)((c * 255 + kOne / 2) >> 16);
}

void enhanced_colour(uint32_t p, Colour *e) {
  const int rgb[3] = {(int)((p >> 16) & 255), (int)((p >> 8) & 255), (int)(p & 255)};
  const int32_t c16[3] = {g_c16[rgb[0]], g_c16[rgb[1]], g_c16[rgb[2]]};
  const int32_t l = (int32_t)(((int64_t)13933 * c16[0] + (int64_t)46871 * c16[1] + (int64_t)4732 * c16[2] + 32768) >> 16);
  const int li = l >> 6;
  const int w = g_glow_weight[std::max(rgb[0], std::max(rgb[1], rgb[2]))];
  uint32_t packed = 0xFF000000u;
  for (int k = 0; k < 3; k++) {
    const int32_t c = c16[k];
    const int32_t g = c + ((6554 * (c - l)) >> 16);
    const int32_t v = g + (int32_t)(((int64_t)(g - kOne / 2) * g_contrast[li]) >> 16) + g_tint[k][li];
    packed |= (uint32_t)to_byte(v) << (16 - 8 * k);
    e->pos[2 - k] = (uint16_t)(std::min(std::max(v, 0), 65535) ^ 0x8000);
    e->neg[2 - k] = (uint16_t)std::min(std::max(-v, 0), 65535);
    e->glow[2 - k] = (uint16_t)((c * w + kOne / 2) >> 16);
  }
  e->pos[3] = 65535 ^ 0x8000, e->neg[3] = 0, e->glow[3] = 0;
  e->packed = packed;
}

void compute(int style, uint32_t p, Colour *e) {
  const float c[3] = {g_unit[(p >> 16) & 255], g_unit[(p >> 8) & 255], g_unit[p & 255]};
  const float l = luma(c[0], c[1], c[2]);
  if (style == 3 || style == 4) {
    e->packed = pack(l, l, l);
  } else if (style == 2) {
    const float peak = std::max(c[0], std::max(c[1], c[2]));
    const float low = std::min(c[0], std::min(c[1], c[2]));
    const float amount = std::min(1.85f, peak / std::max(peak - low, 0.00001f));
    float v[3];
    for (int k = 0; k < 3; k++) {
      v[k] = clamp01(peak + (c[k] - peak) * amount);
      v[k] += 0.22f * (v[k] - 0.5f) * 4.0f * v[k] * (1.0f - v[k]);
    }
    e->packed = pack(v[0], v[1], v[2]);
  } else if (style == 1) {
    enhanced_colour(p, e);
  } else {
    e->packed = p | 0xFF000000u;
  }
}

void fill(int style) {
  if (g_filled[style]) return;
  for (uint32_t i = 0; i < (1u << 15); i++) {
    const uint32_t p = widen(i), slot = colour_offset(p) / sizeof(Colour);  // one colour a slot
    Colour *e = &g_enhanced[slot];
    Colour c;
    compute(style, p, style == 1 ? e : &c);
    g_packed[style][slot] = style == 1 ? e->packed : c.packed;
  }
  g_filled[style] = true;
}

// A colour that is not a widened one, through the cache.
const Colour &cached(int style, uint32_t p) {
  const uint32_t key = key_of(p);
  Colour *set = &g_cache[((key * 2654435761u) >> (32 - kCacheBits)) & ~1u];  // two places, the newer first
  Colour &e = set[0], &other = set[1];
  if (e.key == key) return e;
  if (other.key == key) return other;
  other = e;
  compute(style, p, &e);
  e.key = key;
  return e;
}

// The widest vectors in use: 2 AVX2, 1 SSE2, 0 none (what the processor has, capped by
// HovraStyleLimitSimd).
int g_simd_cap = 2, g_simd;

void set_simd() {
  static int found = -1;
  if (found < 0) {
    found = 0;
#if defined(__SSE2__)
    found = 1;
#endif
#if defined(HOVRA_STYLE_AVX2)
    if (__builtin_cpu_supports("avx2")) found = 2;
#endif
  }
  g_simd = std::min(found, g_simd_cap);
}

#if defined(HOVRA_STYLE_AVX2)
// Two pixels' offsets in one load (the first in the low half): one load less than two.
inline uint64_t two_offsets(const uint32_t *off) {
  uint64_t o;
  memcpy(&o, off, 8);
  return o;
}

// offsets() eight pixels at a time, with the glow sources or without; returns the columns done.
template <bool kGlow>
AVX2 int offsets_avx2(const uint32_t *src, uint32_t *off, uint16_t *glow, int width, uint32_t *odd, uint64_t *lit) {
  const char *g = (const char *)g_enhanced + kGlowAt;
  const __m256i colour = _mm256_set1_epi32(0xFFFFFF), mask = _mm256_set1_epi32(0xFFFE0);
  __m256i bad = _mm256_setzero_si256(), on = _mm256_setzero_si256();
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i p = _mm256_and_si256(_mm256_loadu_si256((const __m256i *)(src + x)), colour);
    const __m256i o = _mm256_and_si256(_mm256_xor_si256(_mm256_slli_epi32(p, 5), _mm256_srli_epi32(p, 6)), mask);
    _mm256_storeu_si256((__m256i *)(off + x), o);
    bad = _mm256_or_si256(bad, _mm256_xor_si256(p, _mm256_srli_epi32(p, 5)));
    if (kGlow) {  // four pixels' sources a gather and a store
      const __m256i a = _mm256_i32gather_epi64((const long long *)g, _mm256_castsi256_si128(o), 1);
      const __m256i b = _mm256_i32gather_epi64((const long long *)g, _mm256_extracti128_si256(o, 1), 1);
      _mm256_storeu_si256((__m256i *)(glow + 4 * x), a);
      _mm256_storeu_si256((__m256i *)(glow + 4 * x + 16), b);
      on = _mm256_or_si256(on, _mm256_or_si256(a, b));
    }
  }
  uint32_t lanes[8];
  _mm256_storeu_si256((__m256i *)lanes, bad);
  for (uint32_t v : lanes) *odd |= v;
  _mm256_storeu_si256((__m256i *)lanes, on);
  for (uint32_t v : lanes) *lit |= v;
  return x;
}
#endif

// The table offsets of a row's pixels; for "Enhanced" (glow set) also their glow sources from
// the table and in *any whether one is not zero. Returns whether the pixels are all widened
// colours (else neither is of use).
bool offsets(const uint32_t *src, uint32_t *off, uint16_t *glow, int width, bool *any) {
  if (!widened(src[0])) return false;  // a plane of other colours shows it at once
  int x = 0;
  uint32_t odd = 0;
  uint64_t lit = 0;
  const char *table = (const char *)g_enhanced;
#if defined(HOVRA_STYLE_AVX2)
  if (g_simd >= 2) x = glow ? offsets_avx2<true>(src, off, glow, width, &odd, &lit) : offsets_avx2<false>(src, off, glow, width, &odd, &lit);
#endif
#if defined(__SSE2__)
  if (g_simd == 1) {
    const __m128i colour = _mm_set1_epi32(0xFFFFFF), mask = _mm_set1_epi32(0xFFFE0);
    __m128i bad = _mm_setzero_si128(), on = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4) {
      const __m128i p = _mm_and_si128(_mm_loadu_si128((const __m128i *)(src + x)), colour);
      _mm_storeu_si128((__m128i *)(off + x), _mm_and_si128(_mm_xor_si128(_mm_slli_epi32(p, 5), _mm_srli_epi32(p, 6)), mask));
      bad = _mm_or_si128(bad, _mm_xor_si128(p, _mm_srli_epi32(p, 5)));
      if (glow) {  // two pixels' sources a store
        const char *g = table + kGlowAt;
        const __m128i a = _mm_castps_si128(
            _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i *)(g + off[x]))), (const __m64 *)(g + off[x + 1])));
        const __m128i b = _mm_castps_si128(
            _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i *)(g + off[x + 2]))), (const __m64 *)(g + off[x + 3])));
        _mm_storeu_si128((__m128i *)(glow + 4 * x), a);
        _mm_storeu_si128((__m128i *)(glow + 4 * x + 8), b);
        on = _mm_or_si128(on, _mm_or_si128(a, b));
      }
    }
    uint32_t lanes[4];
    _mm_storeu_si128((__m128i *)lanes, bad);
    odd = lanes[0] | lanes[1] | lanes[2] | lanes[3];
    _mm_storeu_si128((__m128i *)lanes, on);
    lit = lanes[0] | lanes[1] | lanes[2] | lanes[3];
  }
#endif
  for (; x < width; x++) {
    const uint32_t p = src[x] & 0xFFFFFF;
    off[x] = colour_offset(p);
    odd |= p ^ p >> 5;
    if (glow) {
      uint64_t g;
      memcpy(&g, table + off[x] + kGlowAt, 8);
      memcpy(glow + 4 * x, &g, 8);
      lit |= g;
    }
  }
  if (any) *any = lit != 0;
  return (odd & 0x070707) == 0;
}

// Work rows, grown to the widest plane seen and kept (main thread only): for each of the last
// six rows read, the byte offsets of its pixels' colours from a base (the table, or for a row
// with other colours a copy of its colours); in four lanes a pixel, the glow sources of the row
// being read, the horizontal tents of the last eight rows and a row of zeros.
struct ReadRow {
  const char *base;
  const uint32_t *offsets;  // own, or for copies g_copy_offsets
  uint32_t *own;
  Colour *copies;
};
ReadRow g_read[6];
uint32_t *g_copy_offsets;  // of copies[x]: 32 x
// Lanes past a row's end, which the tent's vector loops may read and write.
constexpr int kSlack = 64;
uint16_t *g_glow;
uint16_t *g_tent[8];
uint16_t *g_zero;
int g_work_width;

// Rows start on a 64-byte boundary, so that two pixels' lanes at an even column are aligned.
void *row_alloc(size_t bytes) {
#if defined(__SSE2__)
  return _mm_malloc(bytes, 64);
#else
  return malloc(bytes);
#endif
}
void row_free(void *p) {
#if defined(__SSE2__)
  _mm_free(p);
#else
  free(p);
#endif
}

bool grow(int width) {
  if (g_work_width >= width) return true;
  const size_t lanes = 4 * (size_t)width + kSlack;
  uint16_t **rows[] = {&g_glow, &g_tent[0], &g_tent[1], &g_tent[2], &g_tent[3], &g_tent[4], &g_tent[5], &g_tent[6], &g_tent[7], &g_zero};
  bool ok = true;
  for (uint16_t **r : rows) {
    row_free(*r);
    *r = (uint16_t *)row_alloc(lanes * sizeof(uint16_t));
    if (*r) memset(*r, 0, lanes * sizeof(uint16_t));
    ok = ok && *r;
  }
  for (ReadRow &r : g_read) {
    row_free(r.own);
    row_free(r.copies);
    r.own = (uint32_t *)row_alloc(sizeof(uint32_t) * (size_t)width);
    r.copies = (Colour *)row_alloc(sizeof(Colour) * (size_t)width);
    ok = ok && r.own && r.copies;
  }
  row_free(g_copy_offsets);
  g_copy_offsets = (uint32_t *)row_alloc(sizeof(uint32_t) * (size_t)width);
  ok = ok && g_copy_offsets;
  for (int x = 0; ok && x < width; x++) g_copy_offsets[x] = (uint32_t)(sizeof(Colour) * x);
  g_work_width = ok ? width : 0;
  return ok;
}

// One row of finished pixels without glow.
void plain_row(int style, const uint32_t *src, uint32_t *dst, int width, uint32_t *off) {
  if (off && width >= 16 && offsets(src, off, nullptr, width, nullptr)) {
    const char *table = (const char *)g_packed[style];
    for (int x = 0; x < width; x++) memcpy(&dst[x], table + off[x] / 8, 4);
    return;
  }
  for (int x = 0; x < width;) {  // a run of one colour looks it up once
    const uint32_t p = src[x];
    const uint32_t packed = widened(p) ? g_packed[style][colour_offset(p) / 32] : cached(style, p).packed;
    for (dst[x++] = packed; x < width && src[x] == p; x++) dst[x] = packed;
  }
}

#if defined(HOVRA_STYLE_AVX2)
// The copies of a row's colours and their glow sources (read_row() for a row with other colours)
// eight pixels at a time; returns the columns done.
AVX2 int copies_avx2(const uint32_t *src, Colour *copies, uint16_t *glow, int width, uint64_t *lit) {
  const __m256i colour = _mm256_set1_epi32(0xFFFFFF), mask = _mm256_set1_epi32(0xFFFE0), low = _mm256_set1_epi32(0x070707);
  const __m256i keyed = _mm256_set1_epi32(1 << 24), golden = _mm256_set1_epi32((int)2654435761u);
  const __m256i set = _mm256_set1_epi32((int)(~1u << 5));
  const char *table = (const char *)g_enhanced, *cache = (const char *)g_cache;
  __m256i on = _mm256_setzero_si256();
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i p = _mm256_and_si256(_mm256_loadu_si256((const __m256i *)(src + x)), colour);
    const __m256i wide = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_xor_si256(p, _mm256_srli_epi32(p, 5)), low), _mm256_setzero_si256());
    const __m256i key = _mm256_or_si256(p, keyed);
    // A widened colour's place in the table, another's first place in the cache (as cached()).
    const __m256i at = _mm256_blendv_epi8(
        _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(key, golden), 32 - kCacheBits - 5), set),
        _mm256_and_si256(_mm256_xor_si256(_mm256_slli_epi32(p, 5), _mm256_srli_epi32(p, 6)), mask), wide);
    uint32_t keys[8], places[8];
    _mm256_storeu_si256((__m256i *)keys, key);
    _mm256_storeu_si256((__m256i *)places, at);
    const int widened_lanes = _mm256_movemask_ps(_mm256_castsi256_ps(wide));
    for (int k = 0; k < 8; k++) {
      const Colour *e = (const Colour *)((widened_lanes >> k & 1 ? table : cache) + places[k]);
      if (!(widened_lanes >> k & 1) && e->key != keys[k]) e = e[1].key == keys[k] ? e + 1 : &cached(1, src[x + k]);
      const __m256i c = _mm256_load_si256((const __m256i *)e);
      _mm256_store_si256((__m256i *)&copies[x + k], c);
      const __m128i g = _mm_loadl_epi64((const __m128i *)e->glow);
      _mm_storel_epi64((__m128i *)(glow + 4 * (x + k)), g);
      on = _mm256_or_si256(on, _mm256_castsi128_si256(g));
    }
  }
  uint64_t lanes[4];
  _mm256_storeu_si256((__m256i *)lanes, on);
  *lit |= lanes[0];
  return x;
}
#endif

// Reads a row's colours into *row and its glow sources; returns whether any pixel is a glow source.
bool read_row(const uint32_t *src, ReadRow *row, uint16_t *glow, int width) {
  bool any = false;
  if (offsets(src, row->own, glow, width, &any)) {
    row->base = (const char *)g_enhanced, row->offsets = row->own;
    return any;
  }
  uint64_t lit = 0;
  Colour *copies = row->copies;
  int x = 0;
#if defined(HOVRA_STYLE_AVX2)
  if (g_simd >= 2) x = copies_avx2(src, copies, glow, width, &lit);
#endif
  for (; x < width; x++) {
    const uint32_t p = src[x];
    const Colour &e = widened(p) ? g_enhanced[colour_offset(p) / 32] : cached(1, p);
    copies[x] = e;
    uint64_t g;
    memcpy(&g, e.glow, 8);
    memcpy(glow + 4 * x, &g, 8);
    lit |= g;
  }
  row->base = (const char *)copies, row->offsets = g_copy_offsets;
  return lit != 0;
}

#if defined(__SSE2__)
// The unclamped tent of two pixels' lanes from lane i.
inline void tent2(const uint16_t *in, uint16_t *out, int i) {
  const __m128i l2 = _mm_loadu_si128((const __m128i *)(in + i - 8)), l1 = _mm_loadu_si128((const __m128i *)(in + i - 4));
  const __m128i c = _mm_loadu_si128((const __m128i *)(in + i)), r1 = _mm_loadu_si128((const __m128i *)(in + i + 4));
  const __m128i r2 = _mm_loadu_si128((const __m128i *)(in + i + 8));
  const __m128i t = _mm_add_epi16(_mm_add_epi16(l1, r1), c);
  _mm_storeu_si128((__m128i *)(out + i), _mm_add_epi16(_mm_slli_epi16(t, 1), _mm_add_epi16(_mm_add_epi16(l2, r2), c)));
}
#endif

#if defined(HOVRA_STYLE_AVX2)
// The unclamped tent of four pixels' lanes from lane i, a multiple of 16 (the row's lanes there
// on a 32-byte boundary): the taps a pixel away come from the three loads of the rest.
AVX2 inline void tent4_aligned(const uint16_t *__restrict in, uint16_t *__restrict out, int i) {
  const __m256i c = _mm256_load_si256((const __m256i *)(in + i));
  const __m256i l2 = _mm256_loadu_si256((const __m256i *)(in + i - 8)), r2 = _mm256_loadu_si256((const __m256i *)(in + i + 8));
  const __m256i l1 = _mm256_alignr_epi8(c, l2, 8), r1 = _mm256_alignr_epi8(r2, c, 8);
  const __m256i t = _mm256_add_epi16(_mm256_add_epi16(l1, r1), c);
  _mm256_store_si256((__m256i *)(out + i), _mm256_add_epi16(_mm256_slli_epi16(t, 1), _mm256_add_epi16(_mm256_add_epi16(l2, r2), c)));
}
// The unclamped tent of lanes [8, end) and on past end (at most 31 lanes more).
AVX2 void tent_past_avx2(const uint16_t *__restrict in, uint16_t *__restrict out, int end) {
  tent2(in, out, 8);
  for (int i = 16; i < end; i += 32) tent4_aligned(in, out, i), tent4_aligned(in, out, i + 16);
}
#endif

// The tent at the two columns of a region's left edge lo (left) or right edge hi, the region being
// at least four columns wide: with a b c d from the edge inwards, 6a + 2b + c and 3a + 3b + 2c + d.
void edge_pair(const uint16_t *in, uint16_t *out, int x, bool left) {
  const int step = left ? 4 : -4;
  const uint16_t *a = in + 4 * x, *b = a + step, *c = b + step, *d = c + step;
  uint16_t *near = out + 4 * x, *far = near + step;
#if defined(__SSE2__)
  if (g_simd >= 1) {
    const __m128i va = _mm_loadl_epi64((const __m128i *)a), vb = _mm_loadl_epi64((const __m128i *)b);
    const __m128i vc = _mm_loadl_epi64((const __m128i *)c), vd = _mm_loadl_epi64((const __m128i *)d);
    const __m128i ab = _mm_add_epi16(va, vb), abc = _mm_add_epi16(ab, vc);
    const __m128i n = _mm_add_epi16(_mm_add_epi16(abc, ab), _mm_slli_epi16(va, 2));
    const __m128i f = _mm_add_epi16(_mm_add_epi16(abc, abc), _mm_add_epi16(ab, vd));
    _mm_storel_epi64((__m128i *)near, n);
    _mm_storel_epi64((__m128i *)far, f);
    return;
  }
#endif
  for (int k = 0; k < 4; k++) {
    near[k] = (uint16_t)(6 * a[k] + 2 * b[k] + c[k]);
    far[k] = (uint16_t)(3 * a[k] + 3 * b[k] + 2 * c[k] + d[k]);
  }
}


// The horizontal tent 1 2 3 2 1 of one row's lanes at columns [x0, x1], its taps clamped to [lo, hi].
void tent_span(const uint16_t *in, uint16_t *out, int x0, int x1, int lo, int hi) {
  auto edge = [&](int x) {
    const uint16_t *t[5];
    for (int d = -2; d <= 2; d++) t[d + 2] = in + 4 * std::min(hi, std::max(lo, x + d));
#if defined(__SSE2__)
    if (g_simd >= 1) {
      __m128i v[5];
      for (int d = 0; d < 5; d++) v[d] = _mm_loadl_epi64((const __m128i *)t[d]);
      const __m128i c = _mm_add_epi16(_mm_add_epi16(v[1], v[3]), v[2]);
      _mm_storel_epi64((__m128i *)(out + 4 * x), _mm_add_epi16(_mm_slli_epi16(c, 1), _mm_add_epi16(_mm_add_epi16(v[0], v[4]), v[2])));
      return;
    }
#endif
    for (int k = 0; k < 4; k++) out[4 * x + k] = (uint16_t)(t[0][k] + 2 * t[1][k] + 3 * t[2][k] + 2 * t[3][k] + t[4][k]);
  };
  const int a = std::max(x0, lo + 2), b = std::min(x1, hi - 2);  // no clamping within [a, b]
  for (int x = x0; x <= x1 && x < a; x++) edge(x);
  int i = 4 * a;
  const int end = 4 * (b + 1);
#if defined(__SSE2__)
  if (g_simd >= 1) {
    for (; i + 16 <= end; i += 16) tent2(in, out, i), tent2(in, out, i + 8);
    for (; i + 8 <= end; i += 8) tent2(in, out, i);
  }
#endif
  for (; i < end; i++) out[i] = (uint16_t)(in[i - 8] + 2 * in[i - 4] + 3 * in[i] + 2 * in[i + 4] + in[i + 8]);
  for (int x = std::max(a, b + 1); x <= x1; x++) edge(x);
}

// A row's tent, clamped to the pixel's own region: the central 256 columns of a wide picture,
// each margin, or the whole row.
void tent_row(const uint16_t *in, uint16_t *out, int width, int margin) {
  if (width >= 8) {
    // The unclamped tent of columns 2 to width - 3 (the vector loops go on into the row's
    // slack), then the two columns by each edge of a region clamped to it.
    int i = 8;
    const int end = 4 * (width - 2);
#if defined(HOVRA_STYLE_AVX2)
    if (g_simd >= 2) tent_past_avx2(in, out, end), i = end;
#endif
#if defined(__SSE2__)
    for (; g_simd >= 1 && i < end; i += 8) tent2(in, out, i);
#endif
    for (; i < end; i++) out[i] = (uint16_t)(in[i - 8] + 2 * in[i - 4] + 3 * in[i] + 2 * in[i + 4] + in[i + 8]);
    edge_pair(in, out, 0, true);
    edge_pair(in, out, width - 1, false);
    if (margin > 0) edge_pair(in, out, margin, true), edge_pair(in, out, margin + 255, false);
  } else if (margin > 0) {
    // A margin pixel's taps clamp to the whole row, a central pixel's to the centre.
    tent_span(in, out, 0, margin - 1, 0, width - 1);
    tent_span(in, out, margin + 256, width - 1, 0, width - 1);
    tent_span(in, out, margin, margin + 255, margin, margin + 255);
  } else {
    tent_span(in, out, 0, width - 1, 0, width - 1);
  }
}

// One output channel: the graded value (pos, neg) plus the glow of a tap sum v, as a byte.
//
// The vector forms keep the sum less 32,768 in a signed word u' (the table's pos is stored so):
// the sum's clamp at 65,535 is the signed add's at 32,767, and (u x 255 + 32,768) >> 16 is
// (u' x 255) >> 16, the signed product's high word, plus 128, added to the bytes once packed.
inline uint32_t glow_lane(uint32_t v, uint32_t pos, uint32_t neg) {
  pos ^= 0x8000;
  int32_t u = (int32_t)((v * kGlowFactor) >> 16) - (int32_t)neg;
  u = u < 0 ? 0 : u;
  u += (int32_t)pos;
  u = u > 65535 ? 65535 : u;
  return (uint32_t)(u * 255 + kOne / 2) >> 16;
}

#if defined(HOVRA_STYLE_AVX2)
// Four pixels' lanes of finish_row() from column x, their tap sums v.
AVX2 inline __m256i graded4(__m256i v, const char *base, const uint32_t *off, int x) {
  const __m256i factor = _mm256_set1_epi16((short)kGlowFactor), k255 = _mm256_set1_epi16(255);
  // Pixels 0 and 2, 1 and 3 in the two halves, then their pos and neg words.
  const uint64_t o01 = two_offsets(off + x), o23 = two_offsets(off + x + 2);
  const __m256i ac = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_load_si128((const __m128i *)(base + (uint32_t)o01))),
                                             _mm_load_si128((const __m128i *)(base + (uint32_t)o23)), 1);
  const __m256i bd = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_load_si128((const __m128i *)(base + (o01 >> 32)))),
                                             _mm_load_si128((const __m128i *)(base + (o23 >> 32))), 1);
  const __m256i pos = _mm256_unpacklo_epi64(ac, bd), neg = _mm256_unpackhi_epi64(ac, bd);
  const __m256i u = _mm256_adds_epi16(_mm256_subs_epu16(_mm256_mulhi_epu16(v, factor), neg), pos);
  return _mm256_mulhi_epi16(u, k255);
}
// Four pixels' lanes of finish_row() from column x.
AVX2 inline __m256i finish4(const uint16_t *const *t, const char *base, const uint32_t *off, int x) {
  const int i = 4 * x;
  const __m256i h0 = _mm256_load_si256((const __m256i *)(t[0] + i)), h1 = _mm256_load_si256((const __m256i *)(t[1] + i));
  const __m256i h2 = _mm256_load_si256((const __m256i *)(t[2] + i)), h3 = _mm256_load_si256((const __m256i *)(t[3] + i));
  const __m256i h4 = _mm256_load_si256((const __m256i *)(t[4] + i));
  const __m256i c = _mm256_add_epi16(_mm256_add_epi16(h1, h3), h2);
  return graded4(_mm256_add_epi16(_mm256_slli_epi16(c, 1), _mm256_add_epi16(_mm256_add_epi16(h0, h4), h2)), base, off, x);
}
// Eight finished pixels from two fours (the pack interleaves the halves: pixels 0-1, 4-5, 2-3, 6-7).
AVX2 inline __m256i eight(__m256i a, __m256i b) {
  return _mm256_permute4x64_epi64(_mm256_xor_si256(_mm256_packs_epi16(a, b), _mm256_set1_epi8((char)0x80)), 0xD8);
}
// finish_row() eight pixels at a time; returns the columns done.
AVX2 int finish_avx2(const uint16_t *const rows[5], const char *base, const uint32_t *off, uint32_t *out, int width) {
  const uint16_t *const t[5] = {rows[0], rows[1], rows[2], rows[3], rows[4]};  // not reloaded after each store
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    _mm256_storeu_si256((__m256i *)(out + x), eight(finish4(t, base, off, x), finish4(t, base, off, x + 4)));
    _mm256_storeu_si256((__m256i *)(out + x + 8), eight(finish4(t, base, off, x + 8), finish4(t, base, off, x + 12)));
  }
  for (; x + 8 <= width; x += 8) _mm256_storeu_si256((__m256i *)(out + x), eight(finish4(t, base, off, x), finish4(t, base, off, x + 4)));
  return x;
}
// finish_avx2() of the kRows rows from y on at once (row[k], out[k]), from the tents of the rows
// around them (rows[0..kRows + 3], y - 2 to y + kRows + 1), each loaded once for all: the tap
// sums of each row as the box sums of three of the box sums of three rows.
template <int kRows>
AVX2 int finish_rows_avx2(const uint16_t *const rows[], const ReadRow *const row[], uint32_t *const out[], int width) {
  const uint16_t *t[kRows + 4];
  const char *base[kRows];
  const uint32_t *off[kRows];
  for (int k = 0; k < kRows + 4; k++) t[k] = rows[k];
  for (int k = 0; k < kRows; k++) base[k] = row[k]->base, off[k] = row[k]->offsets;
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    __m256i v[2][kRows];
    for (int half = 0; half < 2; half++) {
      const int i = 4 * (x + 4 * half);
      __m256i h[kRows + 4], box[kRows + 2];
      for (int k = 0; k < kRows + 4; k++) h[k] = _mm256_load_si256((const __m256i *)(t[k] + i));
      for (int k = 0; k < kRows + 2; k++) box[k] = _mm256_add_epi16(_mm256_add_epi16(h[k], h[k + 1]), h[k + 2]);
      for (int k = 0; k < kRows; k++) v[half][k] = _mm256_add_epi16(_mm256_add_epi16(box[k], box[k + 1]), box[k + 2]);
    }
    for (int k = 0; k < kRows; k++)
      _mm256_storeu_si256((__m256i *)(out[k] + x), eight(graded4(v[0][k], base[k], off[k], x), graded4(v[1][k], base[k], off[k], x + 4)));
  }
  return x;
}
#endif

// Row y's finished pixels of the columns from x0 on, from the tents of the five rows around it
// (t[0..4], clamped to the plane) and its colours.
void finish_row(const uint16_t *const t[5], const ReadRow &row, uint32_t *out, int width, int x0 = 0) {
  const char *base = row.base;
  const uint32_t *off = row.offsets;
  int x = x0;
#if defined(HOVRA_STYLE_AVX2)
  if (g_simd >= 2 && x == 0) x = finish_avx2(t, base, off, out, width);
#endif
#if defined(__SSE2__)
  if (g_simd >= 1) {
    const __m128i factor = _mm_set1_epi16((short)kGlowFactor), k255 = _mm_set1_epi16(255), k128 = _mm_set1_epi8((char)0x80);
    auto two = [&](int x) {  // two pixels' lanes
      const int i = 4 * x;
      const __m128i h0 = _mm_load_si128((const __m128i *)(t[0] + i)), h1 = _mm_load_si128((const __m128i *)(t[1] + i));
      const __m128i h2 = _mm_load_si128((const __m128i *)(t[2] + i)), h3 = _mm_load_si128((const __m128i *)(t[3] + i));
      const __m128i h4 = _mm_load_si128((const __m128i *)(t[4] + i));
      const __m128i c = _mm_add_epi16(_mm_add_epi16(h1, h3), h2);
      const __m128i v = _mm_add_epi16(_mm_slli_epi16(c, 1), _mm_add_epi16(_mm_add_epi16(h0, h4), h2));
      const __m128i a = _mm_load_si128((const __m128i *)(base + off[x])), b = _mm_load_si128((const __m128i *)(base + off[x + 1]));
      const __m128i pos = _mm_unpacklo_epi64(a, b), neg = _mm_unpackhi_epi64(a, b);
      const __m128i u = _mm_adds_epi16(_mm_subs_epu16(_mm_mulhi_epu16(v, factor), neg), pos);
      return _mm_mulhi_epi16(u, k255);
    };
    for (; x + 4 <= width; x += 4) _mm_storeu_si128((__m128i *)(out + x), _mm_xor_si128(_mm_packs_epi16(two(x), two(x + 2)), k128));
    if (x + 2 <= width) {
      _mm_storel_epi64((__m128i *)(out + x), _mm_xor_si128(_mm_packs_epi16(two(x), _mm_setzero_si128()), k128));
      x += 2;
    }
  }
#endif
  for (; x < width; x++) {
    const Colour *e = (const Colour *)(base + off[x]);
    uint32_t p = 0;
    for (int k = 0; k < 4; k++) {
      const int i = 4 * x + k;
      const uint32_t v = t[0][i] + 2u * t[1][i] + 3u * t[2][i] + 2u * t[3][i] + t[4][i];
      p |= glow_lane(v, e->pos[k], e->neg[k]) << (8 * k);
    }
    out[x] = p;
  }
}

void enhanced(const uint32_t *src, uint32_t *dst, int width, int rows, int margin) {
  if (!grow(width)) {  // no work rows: the pixels without their glow
    for (int y = 0; y < rows; y++) plain_row(1, src + y * width, dst + y * width, width, nullptr);
    return;
  }
  // With AVX2 the rows are finished four at a time, from the eight rows of tents around them.
  const int group = g_simd >= 2 ? 4 : 1;
  bool bright[8] = {};  // by row % 8: the row's tent is not all zero
  for (int r = 0; r < rows + 2; r++) {
    if (r < rows) {  // read row r
      bright[r % 8] = read_row(src + r * width, &g_read[r % 6], g_glow, width);
      if (bright[r % 8]) tent_row(g_glow, g_tent[r % 8], width, margin);
    }
    const int y = r - 2;  // finish the rows from first to y
    if (y < 0 || ((y + 1) % group != 0 && y < rows - 1)) continue;
    const int first = y - y % group;
    const uint16_t *t[8];
    for (int dy = -2; dy <= y - first + 2; dy++) {
      const int yy = std::min(rows - 1, std::max(0, first + dy));
      t[dy + 2] = bright[yy % 8] ? g_tent[yy % 8] : g_zero;
    }
    int x = 0;
#if defined(HOVRA_STYLE_AVX2)
    if (y - first == 3) {
      const ReadRow *read[4] = {&g_read[first % 6], &g_read[(first + 1) % 6], &g_read[(first + 2) % 6], &g_read[y % 6]};
      uint32_t *const out[4] = {dst + first * width, dst + (first + 1) * width, dst + (first + 2) * width, dst + y * width};
      x = finish_rows_avx2<4>(t, read, out, width);
    }
#endif
    for (int k = first; k <= y; k++) finish_row(t + (k - first), g_read[k % 6], dst + k * width, width, x);
  }
}

}  // namespace

void HovraStyleApply(int style, const uint32_t *src, uint32_t *dst, int width, int rows, int margin) {
  init_tables();
  init_fixed();
  set_simd();
  if (style < 0 || style >= kHovraStyleCount) style = 0;
  if (width <= 0 || rows <= 0) return;
  const int n = width * rows;
  if (style == 0) {
    for (int i = 0; i < n; i++) dst[i] = src[i] | 0xFF000000u;
    return;
  }
  fill(style);
  if (g_cache_style != style) {
    memset(g_cache, 0, sizeof g_cache);
    g_cache_style = style;
  }
  if (style == 1) {
    enhanced(src, dst, width, rows, margin);
    return;
  }
  uint32_t *off = grow(width) ? g_read[0].own : nullptr;
  for (int y = 0; y < rows; y++) plain_row(style, src + y * width, dst + y * width, width, off);
}

void HovraStyleLimitSimd(int level) { g_simd_cap = level; }
