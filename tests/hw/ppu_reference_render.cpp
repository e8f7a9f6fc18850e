// Reference copy of the line renderer for the differential test (see ppu_reference.h).
// The scanline renderer: per line it fills the sprite, main and sub line buffers with pixel words
// (rank << 12 | layer << 8 | CGRAM index), resolves them by unsigned maximum, and composes the
// row with windows, colour math and brightness into the host's render target.
#include <string.h>

#include "hw/ppu_internal.h"
#include "ppu_reference.h"

// ---------------------------------------------------------------------------------------------
// Extents and window plans

void ref_ppu_layerExtent(const Ppu *ppu, int layer, int line, int offered_left, int offered_right, int *left,
                     int *right) {
  *left = offered_left;
  *right = offered_right;
  // Layers 4 and up keep the offered extents; the checks below decide only for the four
  // backgrounds whether they may draw into the side margins at all.
  if (layer >= 4) return;
  const int bit = 1 << layer;
  int none = 0;
  // A zero ws_layer_mask passes every background on; a nonzero mask without this layer's bit
  // removes its margins. A clamp, mirror or repeat flag, or a clamp, repeat or stretch band over
  // this line, does the same.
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

// One span covering everything the layer may draw, with mask 0. With l = 64 and r = 32 the edges
// are -64 and 288.
void ref_ppu_computeLayerSpan(PpuLineSpans *sp, const Ppu *ppu, int layer, int line) {
  int l, r;
  ref_ppu_layerExtent(ppu, layer, line, ppu->extra_left, ppu->extra_right, &l, &r);
  memset(sp, 0, sizeof(*sp));
  sp->count = 1;
  sp->edges[0] = (int16_t)-clamp_extent(l);
  sp->edges[1] = (int16_t)(256 + clamp_extent(r));
}

// Builds the sorted boundaries of the layer's window segments and sets mask bit i when segment i
// is inside the combined window. At most six edges and five segments can result, so the mask fits
// in eight bits.
void ref_ppu_computeWindowSpans(PpuLineSpans *sp, const Ppu *ppu, int layer, int line, int left_extent,
                            int right_extent) {
  const PpuRegs *r = &ppu->regs;
  int L = clamp_extent(left_extent), R = clamp_extent(right_extent);
  int el, er;
  ref_ppu_layerExtent(ppu, layer, line, L, R, &el, &er);
  const int first = -el, last = 256 + er;
  int wl[2] = {r->wh[0], r->wh[2]}, wr[2] = {r->wh[1], r->wh[3]};
  // With margins present, a window that starts at 0 or ends at 255 is carried out to the margin
  // edge. With el = 64, a 0..255 window becomes -64..319.
  if (el || er) {
    for (int w = 0; w < 2; w++) {
      if (wl[w] == 0) wl[w] = -el;
      if (wr[w] == 255) wr[w] = 255 + er;
    }
  }
  // Expansion widens by the full clamped L and R, not by the layer's own extents, then clips to
  // the drawn range. Windows whose raw right lies before their left are left empty.
  if ((ppu->win_expand_mask >> layer) & 1) {
    for (int w = 0; w < 2; w++) {
      if (!((ppu->win_expand_mode >> w) & 1) || r->wh[2 * w + 1] < r->wh[2 * w]) continue;
      wl[w] -= L;
      wr[w] += R;
      if (wl[w] < first) wl[w] = first;
      if (wr[w] > last - 1) wr[w] = last - 1;
    }
  }
  // Even layers read the low nibble and odd layers the high one; layer 5 is the colour window,
  // read from wobjsel. Nibble bits are invert W1, enable W1, invert W2, enable W2.
  static const uint8_t kShift[6] = {0, 4, 0, 4, 0, 4};
  const uint8_t *sel = layer < 2 ? &r->w12sel : layer < 4 ? &r->w34sel : &r->wobjsel;
  int nib = (*sel >> kShift[layer]) & 15;
  int inv[2] = {nib & 1, (nib >> 2) & 1}, en[2] = {(nib >> 1) & 1, (nib >> 3) & 1};

  int edges[8], n = 0;
  edges[n++] = first;
  edges[n++] = last;
  for (int w = 0; w < 2; w++) {
    if (!en[w] || wl[w] > wr[w]) continue;
    int cand[2] = {wl[w], wr[w] + 1};
    for (int c = 0; c < 2; c++) {
      int v = cand[c];
      // A boundary at or beyond the range ends adds no edge, since segments already start and stop
      // there.
      if (v <= first || v >= last) continue;
      int k = 0;
      while (k < n && edges[k] < v) k++;
      // Duplicate edges are skipped so that no segment is empty.
      if (k < n && edges[k] == v) continue;
      for (int j = n; j > k; j--) edges[j] = edges[j - 1];
      edges[k] = v;
      n++;
    }
  }
  // Backgrounds take two bits each from wbglog; layer 4 takes wobjlog bits 0-1 and layer 5 bits
  // 2-3.
  int logic = layer < 4 ? (r->wbglog >> (2 * layer)) & 3 : layer == 4 ? r->wobjlog & 3 : (r->wobjlog >> 2) & 3;
  memset(sp, 0, sizeof(*sp));
  sp->count = (uint8_t)(n - 1);
  for (int i = 0; i < n; i++) sp->edges[i] = (int16_t)edges[i];
  // Each segment is tested at its left edge, which is enough because every window boundary is an
  // edge. With only W1 at 50..99 over 0..256, the edges are 0, 50, 100, 256 and the mask is 0b010.
  for (int i = 0; i < n - 1; i++) {
    int x = edges[i];
    int in[2];
    for (int w = 0; w < 2; w++) in[w] = en[w] ? ((wl[w] <= x && x <= wr[w]) ^ inv[w]) : 0;
    int v;
    // The combine logic applies only when both windows are enabled. One enabled window decides
    // alone; none gives mask 0.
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

// ---------------------------------------------------------------------------------------------
// Tables

static void build_brightness(Ppu *ppu) {
  // The tables are rebuilt only when the 4-bit brightness changes.
  int b = ppu->regs.inidisp & 15;
  if (b == ppu->bright_key) return;
  // Entries run to 62 because an addition can reach 31 + 31; anything above 31 saturates. Each
  // 5-bit value is widened to 8 bits and scaled, so 31 at brightness 15 gives 255.
  for (int i = 0; i < 63; i++) {
    int c = i < 31 ? i : 31;
    ppu->bright_a[i] = (uint8_t)(((c << 3) | (c >> 2)) * b / 15);
  }
  // The halving table: bright_b[50] = bright_a[25], so a sum is halved at lookup time.
  for (int i = 0; i < 64; i++) ppu->bright_b[i] = ppu->bright_a[i >> 1];
  ppu->bright_key = (uint8_t)b;
}

static void build_mosaic(Ppu *ppu) {
  // The block size runs from 1 to 16, so a mosaic_key of 0 always means the table is unbuilt. Each
  // x rounds down to its block start: with size 4, 7 becomes 4.
  int s = (ppu->regs.mosaic >> 4) + 1;
  if (ppu->mosaic_key == s) return;
  for (int i = 0; i < 256; i++) ppu->mosaic_table[i] = (uint8_t)(i - i % s);
  ppu->mosaic_key = (uint8_t)s;
}

// ---------------------------------------------------------------------------------------------
// The line

static int any_band_covers(const Ppu *ppu, int line) {
  // Only repeat and stretch bands count here; clamp bands do not.
  for (int l = 0; l < 4; l++) {
    if (ppu_band_covers(ppu->repeat_band_first[l], ppu->repeat_band_end[l], line) ||
        ppu_band_covers(ppu->stretch_band_first[l], ppu->stretch_band_end[l], line))
      return 1;
  }
  return 0;
}

// On a row composed across the whole extra space: 1 when the pixel of layer at x lies outside
// [xl, xr) and is none of what such a row shows there (BG3 on a HUD row, the anchored layer,
// sprites on a sprite-band row), so it is drawn black.
static inline int margin_hidden(int x, int layer, int xl, int xr, int hud_row, int band_row,
                                int anchor_layer) {
  return !(x >= xl && x < xr) && !(hud_row && layer == 2) && layer != anchor_layer &&
         !(band_row && (layer == kPpuLayerObjHigh || layer == kPpuLayerObjLow));
}

void ref_ppu_runLine(Ppu *ppu, int line) {
  if (line < 0 || line > 224) return;
  // OAM history is refreshed when no line has run yet, or when the line number did not advance,
  // which means a new frame.
  if (ppu->hist_last_line < 0 || ppu->hist_last_line >= line) ref_ppu_updateOamHistory(ppu);
  ppu->hist_last_line = (int16_t)line;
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
  // Clamping the side extents to extra_space keeps xl..xr inside the line buffers.
  if (ppu->extra_space > kPpuMaxExtraSpace) ppu->extra_space = kPpuMaxExtraSpace;
  const int es = ppu->extra_space;
  if (ppu->extra_left > es) ppu->extra_left = (uint16_t)es;
  if (ppu->extra_right > es) ppu->extra_right = (uint16_t)es;
  const int xl = -(int)ppu->extra_left, xr = 256 + ppu->extra_right;

  // The sprite line is reset even under forced blank, so no earlier line's sprites are left in it.
  ppu_fill_words(ppu->obj_line, -es, 256 + es, kPpuBackdropWord);
  // obj_capture is cleared only when overlay slot 4 is bound, since the copy at the end feeds that
  // slot.
  if (ppu->overlay_pixels[4]) memset(ppu->obj_capture, 0, sizeof(ppu->obj_capture));
  if (!(r->inidisp & 0x80)) ref_ppu_evaluateSprites(ppu, line);
  else ppu->line_has_sprites = 0;

  // With render_flags bit 0 clear, the legacy path may draw the whole line; when it returns
  // nonzero, nothing below runs.
  if (!(ppu->render_flags & 1) && ppu_draw_whole_line_legacy(ppu, line)) return;

  for (int s = 0; s < kPpuOverlaySlots; s++) {
    if (ppu->overlay_pixels[s] && ppu->overlay_pitch[s])
      memset((uint8_t *)ppu->overlay_pixels[s] + (size_t)(line - 1) * ppu->overlay_pitch[s], 0, ppu->overlay_pitch[s]);
  }
  // With no render target the layers are still rendered; only composing is skipped.
  uint32_t *row = ppu->pixels ? (uint32_t *)((uint8_t *)ppu->pixels + (ptrdiff_t)(line - 1) * ppu->pitch) : NULL;
  if (r->inidisp & 0x80) {
    // Forced blank writes black across the full 256 + 2*es row and returns before the sprite
    // overlay copy.
    if (row) memset(row, 0, (size_t)(256 + 2 * es) * 4);
    return;
  }

  ppu_fill_words(ppu->main_line, -es, 256 + es, kPpuBackdropWord);
  ref_ppu_renderLine(ppu, line, 0);
  const int margins = ppu->extra_left || ppu->extra_right;
  if (ppu->line_enhancer && margins) ppu->line_enhancer(ppu, line, 0, ppu->line_enhancer_ctx);
  int sub_rendered = 0;
  // The sub screen is rendered only if colour math is not disabled everywhere, sub-screen addition
  // is selected and some layer has math. sub_rendered later tells whether sub colours can matter.
  if ((r->cgwsel & 0x30) != 0x30 && (r->cgwsel & 2) && (r->cgadsub & 0x3F)) {
    ppu_fill_words(ppu->sub_line, -es, 256 + es, kPpuBackdropWord);
    if (r->ts) {
      ref_ppu_renderLine(ppu, line, 1);
      sub_rendered = 1;
      if (ppu->line_enhancer && margins) ppu->line_enhancer(ppu, line, 1, ppu->line_enhancer_ctx);
    }
  }

  // Bit 7 of hud_split is the always-visible flag and the low seven bits are the split line.
  const int av = ppu->hud_split >> 7;
  const int split = ppu->hud_split & 0x7F;
  const int band = ppu->hud_oam_band_line;
  const int hud_row = av && split && line < split && es;
  const int band_row = av && band && (line < band || line > 223) &&
                       (ppu->oam_shift_count || ppu->oam_shift2_count) && es;
  // The first background whose anchor band, in either slot, covers this line with 0 < left <
  // right.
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
  ref_ppu_computeWindowSpans(&cw, ppu, 5, line, ppu->extra_left, ppu->extra_right);
  int full_row = 0;
  if (hud_row || band_row || anchor_layer >= 0) {
    // HUD, band and anchor rows are composed across the whole extra space. margin_hidden then
    // blacks out what such rows must not show.
    ref_ppu_computeWindowSpans(&cw, ppu, 5, line, es, es);
    full_row = 1;
  } else if (((split && line < split) || any_band_covers(ppu, line)) && es && cw.count == 1 && !(cw.mask & 1)) {
    cw.edges[0] = (int16_t)-es;
    cw.edges[1] = (int16_t)(256 + es);
    full_row = 1;
  }

  if (row) {
    const uint8_t *A = ppu->bright_a, *B = ppu->bright_b;
    const uint16_t *cg = ppu->cgram;
    const uint16_t fixed = r->fixed_color;
    const int half = (r->cgadsub >> 6) & 1, subtract = r->cgadsub >> 7;
    const int use_sub = (r->cgwsel >> 1) & 1;
    // Sixteen entries cover any 4-bit layer field, so sprite and backdrop layer numbers index it
    // safely.
    uint8_t math_layer[16] = {0};
    for (int l = 0; l < 6; l++) math_layer[l] = (r->cgadsub >> l) & 1;
    const int math_possible = (r->cgadsub & 0x3F) && (fixed || sub_rendered || half);
    // Both line buffers are offset so that x may run from -es; out is shifted so that x = -es
    // lands on row[0].
    const uint16_t *mainl = ppu->main_line + kPpuLineOrigin, *subl = ppu->sub_line + kPpuLineOrigin;
    uint32_t *out = row + es;
    for (int i = 0; i < cw.count; i++) {
      int x0 = cw.edges[i], x1 = cw.edges[i + 1];
      if (x0 < -es) x0 = -es;
      if (x1 > 256 + es) x1 = 256 + es;
      int inside = (cw.mask >> i) & 1;
      int clip_mode = r->cgwsel >> 6, math_mode = (r->cgwsel >> 4) & 3;
      // Clip modes (cgwsel bits 6-7) are never, outside, inside and always; a clipped main colour
      // is black. Math modes (bits 4-5) are always, inside, outside and never.
      int clip = clip_mode == 3 || (clip_mode == 1 && !inside) || (clip_mode == 2 && inside);
      int allowed = math_mode == 0 || (math_mode == 1 && inside) || (math_mode == 2 && !inside);
      int do_math = math_possible && allowed;
      if (!do_math) {
        for (int x = x0; x < x1; x++) {
          uint16_t m = mainl[x];
          int layer = (m >> 8) & 15;
          if (full_row && margin_hidden(x, layer, xl, xr, hud_row, band_row, anchor_layer)) {
            out[x] = 0;
            continue;
          }
          uint16_t c = clip ? 0 : cg[m & 0xFF];
          // BGR555 becomes 0xRRGGBB, with red from bits 0-4 placed in bits 16-23.
          out[x] = (uint32_t)A[c & 31] << 16 | (uint32_t)A[(c >> 5) & 31] << 8 | A[(c >> 10) & 31];
        }
        continue;
      }
      for (int x = x0; x < x1; x++) {
        uint16_t m = mainl[x];
        int layer = (m >> 8) & 15;
        if (full_row && margin_hidden(x, layer, xl, xr, hud_row, band_row, anchor_layer)) {
          out[x] = 0;
          continue;
        }
        // Branch-free: the addend is masked to 0 for layers without math, which leaves the main
        // colour unchanged both for addition and for subtraction.
        uint16_t c = clip ? 0 : cg[m & 0xFF];
        int s_idx = use_sub ? (subl[x] & 0xFF) : 0;
        // Sub index 0 (the sub backdrop) falls back to the fixed colour.
        int from_sub = use_sub & (s_idx != 0);
        uint16_t a = from_sub ? cg[s_idx] : fixed;
        int mm = -(int)math_layer[layer];
        int ar = (a & 31) & mm, ag = ((a >> 5) & 31) & mm, ab = ((a >> 10) & 31) & mm;
        int cr = c & 31, cgc = (c >> 5) & 31, cb = (c >> 10) & 31;
        if (subtract) {
          cr -= ar;
          cgc -= ag;
          cb -= ab;
          // The sign mask turns negative differences into 0; sums may reach 62, which the tables
          // cover.
          cr &= ~(cr >> 31);
          cgc &= ~(cgc >> 31);
          cb &= ~(cb >> 31);
        } else {
          cr += ar;
          cgc += ag;
          cb += ab;
        }
        // Halving applies only to math layers, and only when the addend came from the sub screen
        // or from the fixed colour with no sub source selected. Red 20 + 30 = 50 then maps through
        // B to A[25].
        const uint8_t *T = (half & (from_sub | !use_sub) & -mm) ? B : A;
        out[x] = (uint32_t)T[cr] << 16 | (uint32_t)T[cgc] << 8 | T[cb];
      }
    }
  }
  // Runs after composition, so slot 4 gets this line's captured sprites.
  ppu_copyLayerToOverlay(ppu, 4, line, ppu->obj_capture);
}
