// The visual styles as they stood before the per-run and per-table work on them, kept as the
// oracle of tests/host/visual_style_differential_test.cpp. Do not change it.
#include "tests/host/visual_style_reference.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace style_reference {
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

struct Entry {
  uint32_t key;       // pixel | 1 << 24 (0 = empty)
  uint32_t packed;    // the finished pixel when there is no glow to add
  int32_t graded[3];  // Enhanced before the glow, 16.16
  uint16_t glow[3];   // the pixel's glow source, colour x weight x 512
  uint16_t bright;    // any glow source at all
  uint32_t stamp;     // the call that pinned the slot (see pin)
};

enum { kCacheBits = 13, kMaxProbes = 32 };
Entry g_cache[1 << kCacheBits];
int g_cache_style = -1;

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

inline uint8_t to_byte(int64_t v);

void enhanced_entry(uint32_t p, Entry *e) {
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
    e->graded[k] = v;
    packed |= (uint32_t)to_byte(v) << (16 - 8 * k);
    e->glow[k] = (uint16_t)((c * w + kOne / 2) >> 16);
  }
  e->packed = packed;
  e->bright = (uint16_t)(e->glow[0] | e->glow[1] | e->glow[2]);
}

void compute(int style, uint32_t p, Entry *e) {
  const float c[3] = {g_unit[(p >> 16) & 255], g_unit[(p >> 8) & 255], g_unit[p & 255]};
  const float l = luma(c[0], c[1], c[2]);
  e->key = (p & 0xFFFFFF) | 0x1000000u;
  memset(e->glow, 0, sizeof e->glow);
  e->bright = 0;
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
    enhanced_entry(p, e);
  } else {
    e->packed = p | 0xFF000000u;
  }
}

// The entry stays valid only until the next lookup, which may take its slot for another colour.
inline const Entry &lookup(int style, uint32_t p) {
  const uint32_t key = (p & 0xFFFFFF) | 0x1000000u;
  Entry &e = g_cache[((key * 2654435761u) >> (32 - kCacheBits))];
  if (e.key != key) compute(style, p, &e);
  return e;
}

// The end of the run of p = src[x]: the first column after x that differs, or width. Long runs
// go 32 columns at a time, each block compared with the block one column before it.
inline int run_end(const uint32_t *src, int x, int width, uint32_t p) {
  x++;
  if (x < width && src[x] != p) return x;
  while (x + 32 <= width && memcmp(src + x, src + x - 1, 32 * sizeof *src) == 0) x += 32;
  while (x < width && src[x] == p) x++;
  return x;
}

// One row of finished pixels without glow; returns whether any pixel is a glow source.
bool plain_row(int style, const uint32_t *src, uint32_t *dst, int width) {
  unsigned bright = 0;
  for (int x = 0; x < width;) {
    const uint32_t p = src[x];
    const Entry &e = lookup(style, p);
    const uint32_t packed = e.packed;
    bright |= e.bright;
    const int end = run_end(src, x, width, p);
    for (; x < end; x++) dst[x] = packed;
  }
  return bright != 0;
}

inline uint8_t to_byte(int64_t v) {
  const int32_t c = (int32_t)std::min<int64_t>(std::max<int64_t>(v, 0), kOne);
  return (uint8_t)((c * 255 + kOne / 2) >> 16);
}

// A graded channel plus its glow (a tap sum), as a byte. Plain 32-bit steps: the graded
// values stay within +-2^17 and the glow within 2^14.
inline uint32_t glow_byte(int32_t graded, uint16_t sum) {
  int32_t v = graded + (int32_t)(((uint32_t)sum * kGlowFactor) >> 16);
  v = v < 0 ? 0 : v;
  v = v > kOne ? kOne : v;
  return (uint32_t)(v * 255 + kOne / 2) >> 16;
}

// Work planes, grown to the largest plane seen and kept (main thread only). The glow source
// and the row sums are planes of 16-bit words per channel (at most 81 x 512 after both passes),
// so the tent loops vectorise; only rows with a bright pixel fill them.
uint16_t *g_src[3];
uint16_t *g_hsum[3];
uint16_t *g_vsum[3];
int32_t *g_graded[3];  // one row
uint16_t *g_zero;
uint8_t *g_row_bright;
uint16_t *g_index;  // the pinned slot of each pixel
int *g_row_slot;    // the pinned slot of a row of one colour, or -1
int g_work_pixels, g_work_rows, g_work_width;

bool grow(int n, int rows, int width) {
  if (g_work_pixels >= n && g_work_rows >= rows && g_work_width >= width) return true;
  bool ok = true;
  for (int k = 0; k < 3; k++) {
    uint16_t *a = (uint16_t *)realloc(g_src[k], sizeof(uint16_t) * (size_t)n);
    if (a) g_src[k] = a;
    uint16_t *b = (uint16_t *)realloc(g_hsum[k], sizeof(uint16_t) * (size_t)n);
    if (b) g_hsum[k] = b;
    uint16_t *c = (uint16_t *)realloc(g_vsum[k], sizeof(uint16_t) * (size_t)width);
    if (c) g_vsum[k] = c;
    int32_t *d = (int32_t *)realloc(g_graded[k], sizeof(int32_t) * (size_t)width);
    if (d) g_graded[k] = d;
    ok = ok && a && b && c && d;
  }
  uint16_t *z = (uint16_t *)realloc(g_zero, sizeof(uint16_t) * (size_t)width);
  if (z) g_zero = z;
  uint8_t *r = (uint8_t *)realloc(g_row_bright, (size_t)rows);
  if (r) g_row_bright = r;
  uint16_t *ix = (uint16_t *)realloc(g_index, sizeof(uint16_t) * (size_t)n);
  if (ix) g_index = ix;
  int *rs = (int *)realloc(g_row_slot, sizeof(int) * (size_t)rows);
  if (rs) g_row_slot = rs;
  if (!ok || !z || !r || !ix || !rs) return false;
  memset(g_zero, 0, sizeof(uint16_t) * (size_t)width);
  g_work_pixels = n;
  g_work_rows = rows;
  g_work_width = width;
  return true;
}

// The horizontal tent 1 2 3 2 1 of one row at columns [x0, x1], its taps clamped to [lo, hi].
void tent_span(const uint16_t *in, uint16_t *out, int x0, int x1, int lo, int hi) {
  auto at = [&](int x) { return (uint32_t)in[x < lo ? lo : (x > hi ? hi : x)]; };
  const int a = std::max(x0, lo + 2), b = std::min(x1, hi - 2);  // no clamping within [a, b]
  for (int x = x0; x <= x1 && x < a; x++)
    out[x] = (uint16_t)(at(x - 2) + 2 * at(x - 1) + 3 * at(x) + 2 * at(x + 1) + at(x + 2));
  for (int x = a; x <= b; x++)
    out[x] = (uint16_t)(in[x - 2] + 2 * in[x - 1] + 3 * in[x] + 2 * in[x + 1] + in[x + 2]);
  for (int x = std::max(a, b + 1); x <= x1; x++)
    out[x] = (uint16_t)(at(x - 2) + 2 * at(x - 1) + 3 * at(x) + 2 * at(x + 1) + at(x + 2));
}

// Slots pinned for one plane: a slot taken in this call keeps its colour to the end of the call,
// so a plane of slot numbers can stand for the pixels. Linear probing past the pinned slots; a
// colour that finds no slot within a few probes (a plane of very many colours) is refused (-1).
uint32_t g_stamp;

inline int pin(uint32_t p) {
  const uint32_t key = (p & 0xFFFFFF) | 0x1000000u;
  uint32_t h = (key * 2654435761u) >> (32 - kCacheBits);
  for (int probe = 0; probe < kMaxProbes; probe++) {
    Entry &e = g_cache[h];
    if (e.key == key) {
      e.stamp = g_stamp;
      return (int)h;
    }
    if (e.stamp != g_stamp) {
      compute(1, p, &e);
      e.stamp = g_stamp;
      return (int)h;
    }
    h = (h + 1) & ((1u << kCacheBits) - 1);
  }
  return -1;
}

// One row by pinned slots: the finished pixels without glow, the slot numbers (or for a row of
// one colour, *row_slot) and the glow sources. False when the cache cannot pin every colour;
// *bright: any glow source.
bool pinned_row(const uint32_t *src, uint32_t *dst, uint16_t *index, uint16_t *const glow[3], int width,
                bool *bright, int *row_slot) {
  uint16_t *s0 = glow[0], *s1 = glow[1], *s2 = glow[2];
  const uint32_t first = src[0];
  *row_slot = -1;
  if (run_end(src, 0, width, first) == width) {  // a row of one colour: its slot stands for it
    const int slot = pin(first);
    if (slot < 0) return false;
    const Entry &e = g_cache[slot];
    const uint32_t packed = e.packed;
    const uint16_t g0 = e.glow[0], g1 = e.glow[1], g2 = e.glow[2];
    *bright = e.bright != 0;
    *row_slot = slot;
    for (int x = 0; x < width; x++) dst[x] = packed;
    if (*bright)
      for (int x = 0; x < width; x++) s0[x] = g0, s1[x] = g1, s2[x] = g2;
    return true;
  }
  unsigned any = 0;
  for (int x = 0; x < width; x++) {
    const int slot = pin(src[x]);
    if (slot < 0) return false;
    const Entry &e = g_cache[slot];
    const uint32_t packed = e.packed;
    const uint16_t g0 = e.glow[0], g1 = e.glow[1], g2 = e.glow[2], b = e.bright;
    dst[x] = packed;
    index[x] = (uint16_t)slot;
    s0[x] = g0, s1[x] = g1, s2[x] = g2;
    any |= b;
  }
  *bright = any != 0;
  return true;
}

// The colour entries of one row, in order: by the plane of pinned slots, or by looking each run
// of one colour up again (never holding an entry across a lookup).
struct PinnedRow {
  const uint16_t *index;
  int slot;  // a row of one colour, or -1
  const Entry &at(int x) { return g_cache[slot >= 0 ? slot : index[x]]; }
};
struct LookupRow {
  const uint32_t *src;
  uint32_t last;
  const Entry *e;
  explicit LookupRow(const uint32_t *row) : src(row), last(row[0]), e(&lookup(1, row[0])) {}
  const Entry &at(int x) {
    if (src[x] != last) {
      last = src[x];
      e = &lookup(1, last);
    }
    return *e;
  }
};

// The glow over a plane whose plain pixels are in dst and whose bright rows are marked; `row(y)`
// gives the colour entries of row y. have_sources: the bright rows' glow sources are filled in.
template <class RowOf>
void add_glow(RowOf row, bool have_sources, uint32_t *dst, int width, int rows, int margin) {
  // The glow sources of the bright rows.
  for (int y = 0; y < rows && !have_sources; y++) {
    if (!g_row_bright[y]) continue;
    uint16_t *s0 = g_src[0] + y * width, *s1 = g_src[1] + y * width, *s2 = g_src[2] + y * width;
    auto entries = row(y);
    for (int x = 0; x < width; x++) {
      const Entry &e = entries.at(x);
      s0[x] = e.glow[0], s1[x] = e.glow[1], s2[x] = e.glow[2];
    }
  }
  // Rows, clamped to the pixel's own region: the central 256 columns of a wide picture, each
  // margin, or the whole row.
  for (int y = 0; y < rows; y++) {
    if (!g_row_bright[y]) continue;
    for (int k = 0; k < 3; k++) {
      const uint16_t *in = g_src[k] + y * width;
      uint16_t *out = g_hsum[k] + y * width;
      if (margin > 0) {
        // A margin pixel's taps clamp to the whole row, a central pixel's to the centre.
        tent_span(in, out, 0, margin - 1, 0, width - 1);
        tent_span(in, out, margin + 256, width - 1, 0, width - 1);
        tent_span(in, out, margin, margin + 255, margin, margin + 255);
      } else {
        tent_span(in, out, 0, width - 1, 0, width - 1);
      }
    }
  }
  // Columns, clamped to the plane, then the glow added to the graded colour.
  for (int y = 0; y < rows; y++) {
    bool near = false;
    for (int dy = -2; dy <= 2; dy++) {
      const int yy = y + dy;
      if (yy >= 0 && yy < rows && g_row_bright[yy]) near = true;
    }
    if (!near) continue;
    uint32_t *row_out = dst + y * width;
    for (int k = 0; k < 3; k++) {
      const uint16_t *t[5];
      for (int dy = -2; dy <= 2; dy++) {
        const int yy = std::min(rows - 1, std::max(0, y + dy));
        t[dy + 2] = g_row_bright[yy] ? g_hsum[k] + yy * width : g_zero;
      }
      uint16_t *v = g_vsum[k];
      for (int x = 0; x < width; x++)
        v[x] = (uint16_t)(t[0][x] + 2 * t[1][x] + 3 * t[2][x] + 2 * t[3][x] + t[4][x]);
    }
    // The graded colours of the row, then the sums in plain loops the compiler vectorises.
    int32_t *c0 = g_graded[0], *c1 = g_graded[1], *c2 = g_graded[2];
    auto entries = row(y);
    for (int x = 0; x < width; x++) {
      const Entry &e = entries.at(x);
      c0[x] = e.graded[0], c1[x] = e.graded[1], c2[x] = e.graded[2];
    }
    const uint16_t *v0 = g_vsum[0], *v1 = g_vsum[1], *v2 = g_vsum[2];
    for (int x = 0; x < width; x++)
      row_out[x] = 0xFF000000u | glow_byte(c0[x], v0[x]) << 16 | glow_byte(c1[x], v1[x]) << 8 | glow_byte(c2[x], v2[x]);
  }
}

void enhanced(const uint32_t *src, uint32_t *dst, int width, int rows, int margin) {
  const bool work = grow(width * rows, rows, width);
  if (work) {
    if (++g_stamp == 0) {
      for (Entry &e : g_cache) e.stamp = 0;
      g_stamp = 1;
    }
    bool any = false, pinned = true;
    for (int y = 0; y < rows && pinned; y++) {
      bool bright = false;
      uint16_t *const glow[3] = {g_src[0] + y * width, g_src[1] + y * width, g_src[2] + y * width};
      pinned = pinned_row(src + y * width, dst + y * width, g_index + y * width, glow, width, &bright, &g_row_slot[y]);
      g_row_bright[y] = bright;
      any |= bright;
    }
    if (pinned) {
      if (any) add_glow([&](int y) { return PinnedRow{g_index + y * width, g_row_slot[y]}; }, true, dst, width, rows, margin);
      return;
    }
  }
  // Too many colours to pin (or no work planes): every pixel without its glow first, then the
  // glow from looking the colours up again.
  bool any = false;
  for (int y = 0; y < rows; y++) {
    const bool bright = plain_row(1, src + y * width, dst + y * width, width);
    if (work) g_row_bright[y] = bright;
    any |= bright;
  }
  if (work && any) add_glow([&](int y) { return LookupRow(src + y * width); }, false, dst, width, rows, margin);
}

}  // namespace

void apply(int style, const uint32_t *src, uint32_t *dst, int width, int rows, int margin) {
  init_tables();
  init_fixed();
  if (style < 0 || style >= kHovraStyleCount) style = 0;
  if (width <= 0 || rows <= 0) return;
  const int n = width * rows;
  if (style == 0) {
    for (int i = 0; i < n; i++) dst[i] = src[i] | 0xFF000000u;
    return;
  }
  if (g_cache_style != style) {
    memset(g_cache, 0, sizeof g_cache);
    g_cache_style = style;
  }
  if (style == 1) {
    enhanced(src, dst, width, rows, margin);
    return;
  }
  for (int y = 0; y < rows; y++) plain_row(style, src + y * width, dst + y * width, width);
}

}  // namespace style_reference
