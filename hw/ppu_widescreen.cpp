// Widescreen settings of the picture unit: margin widths, HUD split and sprite band, per-layer
// margin policies and the line enhancer. Every setter clamps or refuses its input so that the
// renderer's spans stay inside the 800-entry line buffers.
#include <stdlib.h>
#include <string.h>

#include "hw/ppu_internal.h"

// Assumes lo <= hi. In PpuSetExtraSideSpace hi is the current extra_space, so left 300 with
// extra_space 64 stores 64.
static int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
// Only the four BG layers have per-layer policy slots. Every setter that uses this returns without
// change for any other index, sprites (4) included.
static int valid_layer(int layer) { return layer >= 0 && layer < 4; }
// Saturates instead of wrapping: 300 stores 255 and -5 stores 0, so an end past the last line
// still lands on 255.
static uint8_t line_byte(int v) { return (uint8_t)clampi(v, 0, 255); }

// Called whenever a new total margin is set, so no band, gap, inset, elastic segment or window
// expansion chosen for the old width stays in force. ws_layer_mask, the HUD split, OAM shift
// ranges, hints, extra_bottom and the line enhancer are not touched.
static void clear_policies(Ppu *ppu) {
  ppu->clamp_mask = ppu->mirror_mask = ppu->repeat_mask = 0;
  memset(ppu->clamp_band_first, 0, sizeof(ppu->clamp_band_first));
  memset(ppu->clamp_band_end, 0, sizeof(ppu->clamp_band_end));
  memset(ppu->repeat_band_first, 0, sizeof(ppu->repeat_band_first));
  memset(ppu->repeat_band_end, 0, sizeof(ppu->repeat_band_end));
  memset(ppu->stretch_band_first, 0, sizeof(ppu->stretch_band_first));
  memset(ppu->stretch_band_end, 0, sizeof(ppu->stretch_band_end));
  memset(ppu->anchor, 0, sizeof(ppu->anchor));
  memset(ppu->gap_left, 0, sizeof(ppu->gap_left));
  memset(ppu->gap_right, 0, sizeof(ppu->gap_right));
  memset(ppu->world_mirror, 0, sizeof(ppu->world_mirror));
  memset(ppu->elastic, 0, sizeof(ppu->elastic));
  memset(ppu->inset_left, 0, sizeof(ppu->inset_left));
  memset(ppu->inset_right, 0, sizeof(ppu->inset_right));
  ppu->win_expand_mask = ppu->win_expand_mode = 0;
}

void PpuSetExtraSpace(Ppu *ppu, unsigned n) {
  // The width is clamped before narrowing to 16 bits, so a huge n cannot wrap. Both sides get the
  // full width.
  uint16_t v = (uint16_t)(n > (unsigned)kPpuMaxExtraSpace ? (unsigned)kPpuMaxExtraSpace : n);
  ppu->extra_space = ppu->extra_left = ppu->extra_right = v;
  clear_policies(ppu);
}

void PpuSetExtraSpaceCentered(Ppu *ppu, unsigned n) {
  // Only the total is recorded here, and both sides stay 0 until PpuSetExtraSideSpace splits it.
  ppu->extra_space = (uint16_t)(n > (unsigned)kPpuMaxExtraSpace ? (unsigned)kPpuMaxExtraSpace : n);
  ppu->extra_left = ppu->extra_right = 0;
  clear_policies(ppu);
}

// Each side is clamped to the current extra_space, so one of the two setters above must run first;
// with extra_space 0 both sides become 0. Bottom is limited to 0-16, and no policies are cleared.
void PpuSetExtraSideSpace(Ppu *ppu, int left, int right, int bottom) {
  ppu->extra_left = (uint16_t)clampi(left, 0, ppu->extra_space);
  ppu->extra_right = (uint16_t)clampi(right, 0, ppu->extra_space);
  ppu->extra_bottom = (uint8_t)clampi(bottom, 0, 16);
}

// The environment is read only on the first call. -2 means not read yet, -1 means unset or empty,
// and otherwise the value is clamped to 0..kPpuMaxExtraSpace. Non-numeric text parses as 0, and
// later changes to the variable are not seen.
int PpuWsExtraOverride(void) {
  static int cached = -2;
  if (cached == -2) {
    const char *s = getenv("LUMACART_WS_EXTRA");
    if (!s || !*s) {
      cached = -1;
    } else {
      long v = strtol(s, NULL, 10);
      cached = v > kPpuMaxExtraSpace ? kPpuMaxExtraSpace : v < 0 ? 0 : (int)v;
    }
  }
  return cached;
}

// The line count takes the low 7 bits of hud_split, so 200 stores 72, while bit 7 (always visible)
// is preserved. Unless 0 < left_end < right_start the count becomes 0, but both edges are still
// stored. The same count also becomes the OAM band line.
void PpuSetWidescreenHudSplit(Ppu *ppu, int lines, int left_end, int right_start) {
  int ok = 0 < left_end && left_end < right_start;
  uint8_t count = ok ? (uint8_t)(lines & 0x7F) : 0;
  ppu->hud_split = (uint8_t)((ppu->hud_split & 0x80) | count);
  ppu->hud_oam_band_line = count;
  ppu->hud_left_end = line_byte(left_end);
  ppu->hud_right_start = line_byte(right_start);
}

// Only bit 7 changes, so this call and PpuSetWidescreenHudSplit can come in either order.
void PpuSetWidescreenHudAlwaysVisible(Ppu *ppu, int on) {
  ppu->hud_split = (uint8_t)((ppu->hud_split & 0x7F) | (on ? 0x80 : 0));
}

// Uses the same validity test as the split and shares its two edge fields, so whichever of the two
// calls comes last sets the edges.
void PpuSetWsHudOamBand(Ppu *ppu, int line, int left_end, int right_start) {
  ppu->hud_oam_band_line = (0 < left_end && left_end < right_start) ? line_byte(line) : 0;
  ppu->hud_left_end = line_byte(left_end);
  ppu->hud_right_start = line_byte(right_start);
}

// Ranges lie in OAM entries 0-127. A bad start or a count of zero or less clears both fields. A
// count past the table end is cut: first 120 with count 20 stores 8.
static void set_range(uint8_t *first_out, uint8_t *count_out, int first, int count) {
  if (first < 0 || first >= 128 || count <= 0) {
    *first_out = *count_out = 0;
    return;
  }
  *first_out = (uint8_t)first;
  *count_out = (uint8_t)(count > 128 - first ? 128 - first : count);
}

void PpuSetWsHudOamShift(Ppu *ppu, int count) { set_range(&ppu->oam_shift_first, &ppu->oam_shift_count, 0, count); }

void PpuSetWsHudOamShiftRange(Ppu *ppu, int first, int count) {
  set_range(&ppu->oam_shift_first, &ppu->oam_shift_count, first, count);
}

// A second, independent range with its own fields.
void PpuSetWsHudOamShiftRange2(Ppu *ppu, int first, int count) {
  set_range(&ppu->oam_shift2_first, &ppu->oam_shift2_count, first, count);
}

void PpuSetWidescreenBg3Widen(Ppu *ppu, int line) { ppu->bg3_widen_line = line_byte(line); }

// map16 must point to at least 16 bytes. NULL zeroes the map and marks it invalid.
void PpuWsSetOamLeftHints(Ppu *ppu, const uint8_t *map16) {
  ppu->left_hints_valid = map16 != NULL;
  if (map16) memcpy(ppu->left_hints, map16, 16); else memset(ppu->left_hints, 0, 16);
}

void PpuWsSetOamRightHints(Ppu *ppu, const uint8_t *map16) {
  ppu->right_hints_valid = map16 != NULL;
  if (map16) memcpy(ppu->right_hints, map16, 16); else memset(ppu->right_hints, 0, 16);
}

// The layer mask keeps the four BG bits; the clamp, mirror and repeat masks keep the low 8 bits as
// given.
void PpuSetWidescreenLayerMask(Ppu *ppu, int mask) { ppu->ws_layer_mask = (uint8_t)(mask & 0xF); }
void PpuSetWidescreenLayerClamp(Ppu *ppu, int mask) { ppu->clamp_mask = (uint8_t)mask; }
void PpuSetWidescreenLayerMirror(Ppu *ppu, int mask) { ppu->mirror_mask = (uint8_t)mask; }
void PpuSetWidescreenLayerRepeat(Ppu *ppu, int mask) { ppu->repeat_mask = (uint8_t)mask; }

// Both ends saturate to 0-255, and first < end is not checked here.
void PpuSetWidescreenLayerClampBand(Ppu *ppu, int layer, int first, int end) {
  if (!valid_layer(layer)) return;
  ppu->clamp_band_first[layer] = line_byte(first);
  ppu->clamp_band_end[layer] = line_byte(end);
}

void PpuSetWidescreenLayerRepeatBand(Ppu *ppu, int layer, int first, int end) {
  if (!valid_layer(layer)) return;
  ppu->repeat_band_first[layer] = line_byte(first);
  ppu->repeat_band_end[layer] = line_byte(end);
}

void PpuSetWidescreenLayerStretchBand(Ppu *ppu, int layer, int first, int end) {
  if (!valid_layer(layer)) return;
  ppu->stretch_band_first[layer] = line_byte(first);
  ppu->stretch_band_end[layer] = line_byte(end);
}

// Each BG layer has two anchor slots. A band is kept only when 0 <= first < end and 0 < left <
// right <= 255; any other input clears the slot, so all zeros removes it.
void PpuSetWidescreenLayerAnchorBandSlot(Ppu *ppu, int slot, int layer, int first, int end, int left,
                                         int right) {
  if (slot < 0 || slot > 1 || !valid_layer(layer)) return;
  PpuAnchorBand *a = &ppu->anchor[slot][layer];
  if (first < end && 0 < left && left < right && right <= 255 && first >= 0) {
    a->first = line_byte(first);
    a->end = line_byte(end);
    a->left = (uint8_t)left;
    a->right = (uint8_t)right;
  } else {
    memset(a, 0, sizeof(*a));
  }
}

void PpuSetWidescreenLayerAnchorBand(Ppu *ppu, int layer, int first, int end, int left, int right) {
  PpuSetWidescreenLayerAnchorBandSlot(ppu, 0, layer, first, end, left, right);
}

// Gap and inset widths saturate to 0-255.
void PpuSetWidescreenLayerMarginGap(Ppu *ppu, int layer, int left, int right) {
  if (!valid_layer(layer)) return;
  ppu->gap_left[layer] = line_byte(left);
  ppu->gap_right[layer] = line_byte(right);
}

void PpuSetWidescreenLayerViewportInset(Ppu *ppu, int layer, int left, int right) {
  if (!valid_layer(layer)) return;
  ppu->inset_left[layer] = line_byte(left);
  ppu->inset_right[layer] = line_byte(right);
}

void PpuSetWidescreenLayerWorldMirrorBandSlot(Ppu *ppu, int slot, int layer, int first, int end, int left,
                                              int right) {
  if (slot < 0 || slot > 1 || !valid_layer(layer)) return;
  PpuWorldMirrorBand *m = &ppu->world_mirror[slot][layer];
  // Unlike anchor bands, left and right may be negative or beyond 255 and are kept as signed
  // 16-bit values; they only need left < right.
  if (first < end && left < right && first >= 0) {
    m->first = line_byte(first);
    m->end = line_byte(end);
    m->left = (int16_t)clampi(left, -32768, 32767);
    m->right = (int16_t)clampi(right, -32768, 32767);
  } else {
    memset(m, 0, sizeof(*m));
  }
}

void PpuSetWidescreenLayerWorldMirrorBand(Ppu *ppu, int layer, int first, int end, int left, int right) {
  PpuSetWidescreenLayerWorldMirrorBandSlot(ppu, 0, layer, first, end, left, right);
}

// Stores a validated segment list; returns 1 when stored, else clears the slot and returns 0.
static int store_elastic(PpuElasticBand *e, int first, int end, const PpuElasticSegment *segs, int count) {
  // Each source span must be non-empty and lie within 0-256, and each destination must be
  // non-empty. Destinations must run left to right without overlap (dst_left >= previous
  // dst_right), while sources may overlap. The slot is zeroed before the result is checked, so a
  // rejected list also erases what was there.
  int ok = first < end && first >= 0 && segs != NULL && count >= 1 && count <= 8;
  for (int i = 0; ok && i < count; i++) {
    const PpuElasticSegment *s = &segs[i];
    if (!(0 <= s->src_left && s->src_left < s->src_right && s->src_right <= 256)) ok = 0;
    if (!(s->dst_left < s->dst_right)) ok = 0;
    if (i > 0 && s->dst_left < segs[i - 1].dst_right) ok = 0;
  }
  memset(e, 0, sizeof(*e));
  if (!ok) return 0;
  e->first = line_byte(first);
  e->end = line_byte(end);
  e->count = (uint8_t)count;
  memcpy(e->seg, segs, sizeof(PpuElasticSegment) * (size_t)count);
  return 1;
}

void PpuSetWidescreenLayerElasticBandSlot(Ppu *ppu, int slot, int layer, int first, int end,
                                          const PpuElasticSegment *segments, int count) {
  // There are six elastic slots per layer, and an out-of-range slot or layer leaves everything
  // unchanged.
  if (slot < 0 || slot > 5 || !valid_layer(layer)) return;
  store_elastic(&ppu->elastic[slot][layer], first, end, segments, count);
}

void PpuSetWidescreenLayerElasticBand(Ppu *ppu, int layer, int first, int end, const PpuElasticSegment *segments,
                                      int count) {
  PpuSetWidescreenLayerElasticBandSlot(ppu, 0, layer, first, end, segments, count);
}

int PpuSetWidescreenLayerElasticSplitBandSlot(Ppu *ppu, int slot, int layer, int first, int end, int a, int b,
                                              int c, int d) {
  if (slot < 0 || slot > 5 || !valid_layer(layer)) return 0;
  PpuElasticBand *e = &ppu->elastic[slot][layer];
  PpuElasticSegment segs[5];
  int n = 0;
  // If both pairs are empty, one identity segment is stored. If only one pair is empty, the strict
  // order check fails and the slot is cleared.
  if (a < b || c < d) {
    if (!(0 <= a && a < b && b <= c && c < d && d <= 256)) {
      memset(e, 0, sizeof(*e));
      return 0;
    }
    int L = ppu->extra_left, R = ppu->extra_right;
    if (a > 0) segs[n++] = {0, (int16_t)a, (int16_t)-L, (int16_t)(a - L)};
    segs[n++] = {(int16_t)a, (int16_t)b, (int16_t)(a - L), (int16_t)b};
    if (b < c) segs[n++] = {(int16_t)b, (int16_t)c, (int16_t)b, (int16_t)c};
    segs[n++] = {(int16_t)c, (int16_t)d, (int16_t)c, (int16_t)(d + R)};
    if (d < 256) segs[n++] = {(int16_t)d, 256, (int16_t)(d + R), (int16_t)(256 + R)};
  } else {
    segs[n++] = {0, 256, 0, 256};
  }
  // Returns 1 only when the built list passes store_elastic.
  return store_elastic(e, first, end, segs, n);
}

// Keeps the low 6 bits of mask and the low 2 bits of mode.
void PpuSetWidescreenWindowExpansion(Ppu *ppu, int mask, int mode) {
  ppu->win_expand_mask = (uint8_t)(mask & 0x3F);
  ppu->win_expand_mode = (uint8_t)(mode & 3);
}

// OAM and its high table are copied into the render cache, with a key made of OBSEL's top three
// bits and the interlace bit at bit 3, even when line is outside 1-224. The sprite list is then
// filled only for that one line.
void PpuWsPrepareLineSprites(Ppu *ppu, int line) {
  PpuRenderCache *c = &ppu->cache;
  const int interlace = (ppu->regs.setini >> 1) & 1;
  memcpy(c->obj_oam, ppu->oam, sizeof(c->obj_oam));
  memcpy(c->obj_high, ppu->oam_high, sizeof(c->obj_high));
  c->obj_key = (uint8_t)((ppu->regs.obsel >> 5) | interlace << 3);
  c->obj_valid = 1;
  if (line < 1 || line > 224) return;
  ppu_spritesOnLine(ppu, line, c->obj_lines[line]);
}

// The context is dropped with a NULL callback, so no stale pointer is kept.
void PpuSetWidescreenLineEnhancer(Ppu *ppu, PpuLineEnhancerFn *callback, void *context) {
  ppu->line_enhancer = callback;
  ppu->line_enhancer_ctx = callback ? context : NULL;
}
