/*
 * Builds a 32768-entry table that turns a 15-bit color into packed 8-bit RGB for one of three
 * screen models, and applies it to 32-bit pixels. The table and the active flag are file state
 * shared by every call. snes_color_lut_setup or snes_color_lut_setup_kind must succeed before
 * snes_color_lut_map converts anything. Until then, or after a failed or raw setup, mapping copies
 * pixels unchanged.
 */
#include "hw/color_lut.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// 32768 packed RGB entries indexed by 15-bit color; null until the first non-raw setup.
static uint32_t *s_table;
// 1 only after a setup has filled the table.
static uint8_t s_active;

// The kind is the name's index, matched case-sensitively against lowercase names. An unknown or
// null name returns 0 and leaves kind untouched.
int snes_color_lut_kind_from_name(const char *name, int *kind) {
  static const char *const kNames[] = {"raw", "crt", "composite", "trinitron"};
  if (!name || !kind) return 0;
  for (int i = 0; i < 4; i++) {
    if (strcmp(name, kNames[i]) == 0) {
      *kind = i;
      return 1;
    }
  }
  return 0;
}

const char *snes_color_lut_kind_name(int kind) {
  static const char *const kNames[] = {"Raw", "CRT", "Composite", "Trinitron"};
  // Out-of-range kinds are reported as Raw.
  return kind >= 0 && kind <= 3 ? kNames[kind] : "Raw";
}

int snes_color_lut_active(void) { return s_active; }

// out = a x b for 3x3 matrices.
static void mul3(double out[9], const double a[9], const double b[9]) {
  double r[9];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  memcpy(out, r, sizeof r);
}

static int invert3(double out[9], const double m[9]) {
  // Inverts by cofactors over the determinant. A determinant below 1e-12 in size returns 0 and
  // leaves out untouched.
  double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (fabs(det) < 1e-12) return 0;
  out[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  out[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  out[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  out[3] = (m[5] * m[6] - m[3] * m[8]) / det;
  out[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  out[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  out[6] = (m[3] * m[7] - m[4] * m[6]) / det;
  out[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  out[8] = (m[0] * m[4] - m[1] * m[3]) / det;
  return 1;
}

static double srgb_encode(double v) {
  if (v <= 0.0) return 0.0;
  if (v >= 1.0) return 1.0;
  // sRGB transfer curve: linear up to 0.0031308, power 1/2.4 above, with inputs clamped to 0..1.
  return v <= 0.0031308 ? 12.92 * v : 1.055 * pow(v, 1.0 / 2.4) - 0.055;
}

static double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

int snes_color_lut_setup_kind(int kind) {
  // Cleared first, so any failed setup leaves mapping as a plain copy.
  s_active = 0;
  if (kind == kColorLutRaw) return 0;
  if (kind < 0 || kind > 3) return -1;
  // Allocated once and reused by later setups.
  if (!s_table) {
    s_table = (uint32_t *)malloc(32768 * sizeof *s_table);
    if (!s_table) return -1;
  }
  static const struct { double red_x, green_x, gamma, gain, black; } kModels[4] = {
      {0, 0, 0, 0, 0}, {0.63, 0.31, 2.4, 0.92, 0.004}, {0.63, 0.31, 2.5, 0.9, 0.012}, {0.625, 0.28, 2.35, 0.95, 0.002},
  };
  const auto &k = kModels[kind];
  const double prim[3][2] = {{k.red_x, 0.340}, {k.green_x, 0.595}, {0.155, 0.070}};
  const double white[2] = {0.3127, 0.3290};
  // Primaries as XYZ columns (Y = 1), scaled so that RGB (1, 1, 1) is the white point.
  double p[9];
  // Each primary's chromaticity x, y becomes the XYZ column (x/y, 1, (1-x-y)/y).
  for (int c = 0; c < 3; c++) {
    double x = prim[c][0], y = prim[c][1];
    p[c] = x / y;
    p[3 + c] = 1.0;
    p[6 + c] = (1.0 - x - y) / y;
  }
  double w[3] = {white[0] / white[1], 1.0, (1.0 - white[0] - white[1]) / white[1]};
  double pinv[9];
  if (!invert3(pinv, p)) return -1;
  double s[3];
  // Solving p · s = white gives a scale per primary, so full RGB lands on the white point.
  for (int i = 0; i < 3; i++) s[i] = pinv[3 * i] * w[0] + pinv[3 * i + 1] * w[1] + pinv[3 * i + 2] * w[2];
  double rgb_to_xyz[9];
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) rgb_to_xyz[3 * r + c] = p[3 * r + c] * s[c];
  static const double kXyzToSrgb[9] = {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570};
  double m[9];
  // kXyzToSrgb takes XYZ to linear sRGB, so m maps the model's linear RGB to linear sRGB.
  mul3(m, kXyzToSrgb, rgb_to_xyz);
  double level[32];
  for (int c = 0; c < 32; c++) {
    // Each 5-bit level is raised to the model's gamma and scaled by its gain, capped at 1; for
    // kind 1, level 31 is 0.92.
    double v = k.gain * pow(c / 31.0, k.gamma);
    level[c] = v > 1.0 ? 1.0 : v;
  }
  for (int i = 0; i < 32768; i++) {
    double in[3] = {level[i & 31], level[(i >> 5) & 31], level[(i >> 10) & 31]};
    uint32_t bytes[3];
    for (int r = 0; r < 3; r++) {
      double v = clamp01(m[3 * r] * in[0] + m[3 * r + 1] * in[1] + m[3 * r + 2] * in[2]);
      // Lifts black: 0 becomes the model's black level while 1 stays 1.
      v = clamp01(k.black + (1.0 - k.black) * v);
      bytes[r] = (uint32_t)(srgb_encode(v) * 255.0 + 0.5);
    }
    // Bits 0-4 of i are red, 5-9 green and 10-14 blue; the entry is 0x00RRGGBB.
    s_table[i] = bytes[0] << 16 | bytes[1] << 8 | bytes[2];
  }
  s_active = 1;
  return 1;
}

int snes_color_lut_setup(void) {
  const char *screen = getenv("LUMACART_SCREEN");
  int kind;
  // An unset, empty, unknown or raw setting leaves mapping inactive and returns 0.
  if (!screen || !*screen || !snes_color_lut_kind_from_name(screen, &kind) || kind == kColorLutRaw) {
    s_active = 0;
    return 0;
  }
  return snes_color_lut_setup_kind(kind) == 1;
}

void snes_color_lut_map(const uint32_t *src, uint32_t *dst, int count) {
  if (!s_active || !s_table) {
    // memmove lets dst overlap src.
    if (src != dst && count > 0) memmove(dst, src, (size_t)count * sizeof *dst);
    return;
  }
  for (int i = 0; i < count; i++) {
    uint32_t px = src[i];
    // Takes the top five bits of each 8-bit channel: red 0x80 gives 16, green 0x40 gives 8, blue
    // 0xFF gives 31. Alpha is kept as it is.
    uint32_t index = ((px >> 19) & 31) | ((px >> 11) & 31) << 5 | ((px >> 3) & 31) << 10;
    dst[i] = (px & 0xFF000000u) | s_table[index];
  }
}
