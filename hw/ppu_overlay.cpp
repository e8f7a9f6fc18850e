// The drawing target and the overlay captures: host surfaces that receive single layers or a
// range of sprites while a line is drawn, and the per-frame layer capture of BG1 or BG2.
#include <stdlib.h>
#include <string.h>

#include "hw/ppu_internal.h"

// All bits are set by default. PpuBeginDrawing replaces the value once from the
// LUMACART_LAYER_MASK environment variable, which strtoul reads with base 0, so decimal, octal or
// hex forms work.
uint32_t g_snes_ppu_dbg_layer_mask = 0xFF;

void PpuBeginDrawing(Ppu *ppu, uint32_t *pixels, int pitch, uint32_t flags) {
  // The environment is read on the first call only; later calls leave the mask as it stands.
  static int mask_read;
  if (!mask_read) {
    mask_read = 1;
    const char *s = getenv("LUMACART_LAYER_MASK");
    if (s && *s) g_snes_ppu_dbg_layer_mask = (uint32_t)strtoul(s, NULL, 0);
  }
  ppu->pixels = pixels;
  ppu->pitch = pitch;
  ppu->render_flags = flags;
}

void PpuClearOverlayCaptures(Ppu *ppu) { memset(ppu->overlay, 0, sizeof(ppu->overlay)); }

// Unbinds every surface and empties every capture rectangle, which makes ppu_overlaySlotActive
// false for all slots. Flags and the OAM range are left as they are.
void PpuClearOverlayBindings(Ppu *ppu) {
  memset(ppu->overlay_pixels, 0, sizeof(ppu->overlay_pixels));
  memset(ppu->overlay_pitch, 0, sizeof(ppu->overlay_pitch));
  for (int i = 0; i < kPpuOverlaySlots; i++) {
    PpuOverlaySlot *s = &ppu->overlay[i];
    s->left = s->right = s->first_line = s->end_line = 0;
  }
}

int PpuBindOverlaySurface(Ppu *ppu, int slot, uint32_t *pixels, int pitch) {
  if (slot < 0 || slot >= kPpuOverlaySlots) return 0;
  if (pixels) {
    // The pitch is in bytes: 1024 to 3200 bytes, in steps of 4, gives 256 to 800 pixels per row.
    if (pitch < 1024 || pitch > 3200 || (pitch & 3)) return 0;
    ppu->overlay_pixels[slot] = pixels;
    ppu->overlay_pitch[slot] = (uint32_t)pitch;
    return 1;
  }
  // Binding NULL also empties the rectangle, so the slot stays inactive until a new capture is
  // set.
  ppu->overlay_pixels[slot] = NULL;
  ppu->overlay_pitch[slot] = 0;
  PpuOverlaySlot *s = &ppu->overlay[slot];
  s->left = s->right = s->first_line = s->end_line = 0;
  return 1;
}

int PpuSetOverlayCapture(Ppu *ppu, int slot, int x, int y, int width, int height, int flags) {
  if (slot < 0 || slot >= kPpuOverlaySlots || width <= 0 || height <= 0) return 0;
  long left = x < -272 ? -272 : x;
  long right = (long)x + width > 528 ? 528 : (long)x + width;
  long first = y < 0 ? 0 : y;
  long end = (long)y + height > 240 ? 240 : (long)y + height;
  if (left >= right || first >= end) return 0;
  PpuOverlaySlot *s = &ppu->overlay[slot];
  s->left = (int16_t)left;
  s->right = (int16_t)right;
  s->first_line = (int16_t)first;
  s->end_line = (int16_t)end;
  s->flags = (uint8_t)(flags & 1);
  s->oam_first = 0;
  // Slot 4 starts out taking all 128 sprites; the other slots take none.
  s->oam_count = slot == 4 ? 128 : 0;
  return 1;
}

int PpuSetOverlayOamRange(Ppu *ppu, int first, int count) {
  PpuOverlaySlot *s = &ppu->overlay[4];
  if (first < 0 || first >= 128 || count < 1 || first + count > 128) return 0;
  // A range is accepted only after slot 4 has a nonempty capture rectangle.
  if (s->left >= s->right || s->first_line >= s->end_line) return 0;
  s->oam_first = (uint8_t)first;
  s->oam_count = (uint8_t)count;
  return 1;
}

void PpuSetMode2LayerCapture(Ppu *ppu, int layer) {
  // Stores layer + 1, so 0 means no capture.
  ppu->layer_capture_sel = (layer == 0 || layer == 1) ? (uint8_t)(layer + 1) : 0;
}

const uint8_t *PpuGetMode2LayerCapture(const Ppu *ppu) {
  return ppu->layer_capture_sel ? &ppu->layer_capture[0][0] : NULL;
}

const uint8_t *PpuGetMode2Bg1Palette(const Ppu *ppu) { return &ppu->bg1_palette[0][0]; }

int ppu_overlaySlotActive(const Ppu *ppu, int slot, int line) {
  const PpuOverlaySlot *s = &ppu->overlay[slot];
  // Line n writes surface row n - 1, so this covers rows first_line .. end_line - 1.
  return ppu->overlay_pixels[slot] && ppu->overlay_pitch[slot] && s->left < s->right && s->first_line < line &&
         line <= s->end_line;
}

void ppu_copyLayerToOverlay(Ppu *ppu, int slot, int line, const uint16_t *capture) {
  if (!ppu_overlaySlotActive(ppu, slot, line) || line < 1 || line > 224) return;
  const PpuOverlaySlot *s = &ppu->overlay[slot];
  int w = (int)(ppu->overlay_pitch[slot] / 4);
  // Centres the 256-pixel picture on the surface: pitch 1600 gives w = 400 and c = 72, so x =
  // -72..327 fills columns 0..399.
  int c = (w - 256) / 2;
  int x0 = s->left > -c ? s->left : -c;
  int x1 = s->right < w - c ? s->right : w - c;
  if (x1 > 528 || x0 < -272) return;
  if (x1 > kPpuLineBufferSize - kPpuLineOrigin) x1 = kPpuLineBufferSize - kPpuLineOrigin;
  uint32_t *row = (uint32_t *)((uint8_t *)ppu->overlay_pixels[slot] + (size_t)(line - 1) * ppu->overlay_pitch[slot]);
  const uint8_t *A = ppu->bright_a;
  for (int x = x0; x < x1; x++) {
    // The low byte of the word is the CGRAM index; index 0 is written as a fully transparent 0.
    uint8_t idx = (uint8_t)capture[x + kPpuLineOrigin];
    uint32_t px = 0;
    if (idx) {
      uint16_t col = ppu->cgram[idx];
      px = 0xFF000000u | (uint32_t)A[col & 31] << 16 | (uint32_t)A[(col >> 5) & 31] << 8 | A[(col >> 10) & 31];
    }
    row[x + c] = px;
  }
}
