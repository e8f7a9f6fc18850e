// The visual styles over a scene plane. See host/visual_style.h.
//
// Every style is a function of the pixel's own colour, plus (for "Enhanced") a 5 x 5 tent of
// the bright pixels around it. A game frame holds few distinct colours, so the per-colour part
// is computed once per colour in a small cache; the glow runs in fixed point as two separable
// passes, only on rows that have a bright pixel within reach.
#include "host/visual_style.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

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
enum { kOne = 65536, kGlowScale = 512 };
// 0.18 / 81 of a tap sum whose unit is 1 / 512, in 16.16 units, scaled by 2^16.
const uint32_t kGlowFactor = 18641;

struct Entry {
  uint32_t key;       // pixel | 1 << 24 (0 = empty)
  uint32_t packed;    // the finished pixel when there is no glow to add
  int32_t graded[3];  // Enhanced before the glow, 16.16
  uint16_t glow[3];   // the pixel's glow source, colour x weight x 512
  uint16_t pad;
};

enum { kCacheBits = 13 };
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
}

void compute(int style, uint32_t p, Entry *e) {
  const float c[3] = {g_unit[(p >> 16) & 255], g_unit[(p >> 8) & 255], g_unit[p & 255]};
  const float l = luma(c[0], c[1], c[2]);
  e->key = (p & 0xFFFFFF) | 0x1000000u;
  memset(e->glow, 0, sizeof e->glow);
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

inline const Entry &lookup(int style, uint32_t p) {
  const uint32_t key = (p & 0xFFFFFF) | 0x1000000u;
  Entry &e = g_cache[((key * 2654435761u) >> (32 - kCacheBits))];
  if (e.key != key) compute(style, p, &e);
  return e;
}

inline uint8_t to_byte(int64_t v) {
  const int32_t c = (int32_t)std::min<int64_t>(std::max<int64_t>(v, 0), kOne);
  return (uint8_t)((c * 255 + kOne / 2) >> 16);
}

// Work planes, grown to the largest plane seen and kept (main thread only). The glow source
// and the row sums are planes of 16-bit words per channel (at most 81 x 512 after both passes),
// so the tent loops vectorise.
uint16_t *g_src[3];
uint16_t *g_hsum[3];
uint16_t *g_vsum[3];
uint16_t *g_zero;
uint8_t *g_row_bright;
const Entry **g_entry;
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
    ok = ok && a && b && c;
  }
  uint16_t *z = (uint16_t *)realloc(g_zero, sizeof(uint16_t) * (size_t)width);
  if (z) g_zero = z;
  uint8_t *r = (uint8_t *)realloc(g_row_bright, (size_t)rows);
  if (r) g_row_bright = r;
  const Entry **e = (const Entry **)realloc((void *)g_entry, sizeof(Entry *) * (size_t)n);
  if (e) g_entry = e;
  if (!ok || !z || !r || !e) return false;
  memset(g_zero, 0, sizeof(uint16_t) * (size_t)width);
  g_work_pixels = n;
  g_work_rows = rows;
  g_work_width = width;
  return true;
}

// One row of the horizontal tent 1 2 3 2 1 over [lo, hi], clamped at both ends.
void tent_row(const uint16_t *in, uint16_t *out, int lo, int hi) {
  auto at = [&](int x) { return (uint32_t)in[x < lo ? lo : (x > hi ? hi : x)]; };
  for (int x = lo; x <= hi && x < lo + 2; x++)
    out[x] = (uint16_t)(at(x - 2) + 2 * at(x - 1) + 3 * at(x) + 2 * at(x + 1) + at(x + 2));
  for (int x = lo + 2; x <= hi - 2; x++)
    out[x] = (uint16_t)(in[x - 2] + 2 * in[x - 1] + 3 * in[x] + 2 * in[x + 1] + in[x + 2]);
  for (int x = hi - 1 > lo + 1 ? hi - 1 : lo + 2; x <= hi; x++)
    out[x] = (uint16_t)(at(x - 2) + 2 * at(x - 1) + 3 * at(x) + 2 * at(x + 1) + at(x + 2));
}

void enhanced(const uint32_t *src, uint32_t *dst, int width, int rows, int margin) {
  const int n = width * rows;
  if (!grow(n, rows, width)) {
    for (int i = 0; i < n; i++) dst[i] = lookup(1, src[i]).packed;
    return;
  }
  bool any = false;
  for (int y = 0; y < rows; y++) {
    uint16_t bright = 0;
    for (int x = 0; x < width; x++) {
      const int i = y * width + x;
      const Entry &e = lookup(1, src[i]);
      g_entry[i] = &e;
      g_src[0][i] = e.glow[0];
      g_src[1][i] = e.glow[1];
      g_src[2][i] = e.glow[2];
      bright |= (uint16_t)(e.glow[0] | e.glow[1] | e.glow[2]);
    }
    g_row_bright[y] = bright != 0;
    any |= bright != 0;
  }
  if (!any) {
    for (int i = 0; i < n; i++) dst[i] = g_entry[i]->packed;
    return;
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
        for (int x = 0; x < width; x++) {
          if (x >= margin && x < margin + 256) continue;
          auto at = [&](int xx) { return (uint32_t)in[xx < 0 ? 0 : (xx >= width ? width - 1 : xx)]; };
          out[x] = (uint16_t)(at(x - 2) + 2 * at(x - 1) + 3 * at(x) + 2 * at(x + 1) + at(x + 2));
        }
        tent_row(in, out, margin, margin + 255);
      } else {
        tent_row(in, out, 0, width - 1);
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
    uint32_t *row_out = dst + y * width;
    const Entry *const *row_entry = g_entry + y * width;
    if (!near) {
      for (int x = 0; x < width; x++) row_out[x] = row_entry[x]->packed;
      continue;
    }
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
    for (int x = 0; x < width; x++) {
      const Entry &e = *row_entry[x];
      const uint32_t s0 = g_vsum[0][x], s1 = g_vsum[1][x], s2 = g_vsum[2][x];
      const uint8_t r = to_byte(e.graded[0] + (int32_t)((s0 * kGlowFactor) >> 16));
      const uint8_t g = to_byte(e.graded[1] + (int32_t)((s1 * kGlowFactor) >> 16));
      const uint8_t b = to_byte(e.graded[2] + (int32_t)((s2 * kGlowFactor) >> 16));
      row_out[x] = 0xFF000000u | ((uint32_t)r << 16) | ((uint32_t)g << 8) | b;
    }
  }
}

}  // namespace

void HovraStyleApply(int style, const uint32_t *src, uint32_t *dst, int width, int rows, int margin) {
  init_tables();
  init_fixed();
  if (style < 0 || style >= kHovraStyleCount) style = 0;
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
  for (int i = 0; i < n; i++) dst[i] = lookup(style, src[i]).packed;
}
