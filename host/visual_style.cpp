// The visual styles over a scene plane. See host/visual_style.h.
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

void grey(const uint32_t *src, uint32_t *dst, int n) {
  for (int i = 0; i < n; i++) {
    const uint32_t p = src[i];
    const float l = luma(g_unit[(p >> 16) & 255], g_unit[(p >> 8) & 255], g_unit[p & 255]);
    dst[i] = pack(l, l, l);
  }
}

void vivid(const uint32_t *src, uint32_t *dst, int n) {
  for (int i = 0; i < n; i++) {
    const uint32_t p = src[i];
    float c[3] = {g_unit[(p >> 16) & 255], g_unit[(p >> 8) & 255], g_unit[p & 255]};
    const float peak = std::max(c[0], std::max(c[1], c[2]));
    const float low = std::min(c[0], std::min(c[1], c[2]));
    const float amount = std::min(1.85f, peak / std::max(peak - low, 0.00001f));
    for (float &v : c) {
      v = clamp01(peak + (v - peak) * amount);
      v += 0.22f * (v - 0.5f) * 4.0f * v * (1.0f - v);
    }
    dst[i] = pack(c[0], c[1], c[2]);
  }
}

// The glow source of one pixel: its colour weighted by how bright its brightest channel is.
struct Rgb {
  float r, g, b;
};

void enhanced(const uint32_t *src, uint32_t *dst, int width, int rows, int margin) {
  const int n = width * rows;
  // The work buffers grow to the largest plane seen and are kept (the main thread only).
  static Rgb *s_work;
  static int s_work_pixels;
  if (s_work_pixels < n) {
    Rgb *grown = (Rgb *)realloc(s_work, sizeof(Rgb) * (size_t)n * 2);
    if (!grown) {
      for (int i = 0; i < n; i++) dst[i] = src[i] | 0xFF000000u;
      return;
    }
    s_work = grown;
    s_work_pixels = n;
  }
  Rgb *glow = s_work;
  Rgb *hpass = glow + n;
  bool any = false;
  for (int i = 0; i < n; i++) {
    const uint32_t p = src[i];
    const float r = g_unit[(p >> 16) & 255], g = g_unit[(p >> 8) & 255], b = g_unit[p & 255];
    const float w = smoothstep(0.65f, 1.0f, std::max(r, std::max(g, b)));
    glow[i] = Rgb{r * w, g * w, b * w};
    any |= w > 0.0f;
  }
  // The 5 x 5 tent (3 - |x|)(3 - |y|) / 81 is separable: rows first, clamped to the pixel's own
  // region (the central picture or the whole row), then columns, clamped to the plane.
  if (any) {
    for (int y = 0; y < rows; y++) {
      const Rgb *in = glow + y * width;
      Rgb *out = hpass + y * width;
      for (int x = 0; x < width; x++) {
        int lo = 0, hi = width - 1;
        if (margin > 0 && x >= margin && x < margin + 256) lo = margin, hi = margin + 255;
        Rgb s = {0, 0, 0};
        for (int dx = -2; dx <= 2; dx++) {
          const int xx = std::min(hi, std::max(lo, x + dx));
          const float k = (float)(3 - abs(dx));
          s.r += in[xx].r * k;
          s.g += in[xx].g * k;
          s.b += in[xx].b * k;
        }
        out[x] = s;
      }
    }
  }
  for (int y = 0; y < rows; y++) {
    for (int x = 0; x < width; x++) {
      const uint32_t p = src[y * width + x];
      const float c[3] = {g_unit[(p >> 16) & 255], g_unit[(p >> 8) & 255], g_unit[p & 255]};
      const float l = luma(c[0], c[1], c[2]);
      static const float kTint[3] = {-0.010f, 0.003f, 0.018f};
      const float contrast = 0.055f * std::min(4.0f * l, 1.0f);
      float out[3];
      for (int k = 0; k < 3; k++) {
        float v = l + 1.10f * (c[k] - l);
        v += (v - 0.5f) * contrast;
        v += kTint[k] * l * (1.0f - l);
        out[k] = v;
      }
      if (any) {
        Rgb s = {0, 0, 0};
        for (int dy = -2; dy <= 2; dy++) {
          const int yy = std::min(rows - 1, std::max(0, y + dy));
          const float k = (float)(3 - abs(dy));
          const Rgb &h = hpass[yy * width + x];
          s.r += h.r * k;
          s.g += h.g * k;
          s.b += h.b * k;
        }
        const float scale = 0.18f / 81.0f;
        out[0] += s.r * scale;
        out[1] += s.g * scale;
        out[2] += s.b * scale;
      }
      dst[y * width + x] = pack(out[0], out[1], out[2]);
    }
  }
}

}  // namespace

void HovraStyleApply(int style, const uint32_t *src, uint32_t *dst, int width, int rows, int margin) {
  init_tables();
  const int n = width * rows;
  switch (style) {
    case 1: enhanced(src, dst, width, rows, margin); break;
    case 2: vivid(src, dst, n); break;
    case 3:
    case 4: grey(src, dst, n); break;
    default:
      for (int i = 0; i < n; i++) dst[i] = src[i] | 0xFF000000u;
      break;
  }
}
