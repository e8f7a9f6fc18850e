// Shared between the picture unit's own files: pixel-word constants, band tests and the entry
// points of the widescreen shadow world map that the renderer consults.
#pragma once
#include <stdint.h>

#include "hw/ppu.h"

enum {
  kPpuBackdropWord = 0x0500,
  kPpuLayerBackdrop = 5,
  kPpuLayerObjHigh = 4,  // sprite with palette 4-7 (takes part in colour math)
  kPpuLayerObjLow = 6,   // sprite with palette 0-3
};

static inline int ppu_band_covers(int first, int end, int line) {
  return first < end && first <= line && line < end;
}

static inline const uint16_t *ppu_vram_src(const Ppu *ppu) {
  return ppu->vram_override ? ppu->vram_override : ppu->vram;
}

static inline void ppu_fill_words(uint16_t *buf, int x0, int x1, uint16_t word) {
  if (x0 < -kPpuLineOrigin) x0 = -kPpuLineOrigin;
  if (x1 > kPpuLineBufferSize - kPpuLineOrigin) x1 = kPpuLineBufferSize - kPpuLineOrigin;
  for (int x = x0; x < x1; x++) buf[x + kPpuLineOrigin] = word;
}

// The 8 colours of a tile row from `words` plane words (2 bits each), byte lane c = pixel c from
// the left, mirrored when `hflip`.
uint64_t ppu_decodePlanes(const uint16_t *planes, int words, int hflip);

// Layer extent of BG layer 0-3 on a line: how many extra pixels it gets left and right.
void ppu_layerExtent(const Ppu *ppu, int layer, int line, int offered_left, int offered_right, int *left,
                     int *right);

// Sprites of one line into ppu->obj_line; the OAM history once per frame.
void ppu_evaluateSprites(Ppu *ppu, int line);
void ppu_updateOamHistory(Ppu *ppu);
int ppu_spriteEffectiveX(const Ppu *ppu, int s);

// The background layers and sprites of the current mode into one screen's line buffer.
void ppu_renderLine(Ppu *ppu, int line, int screen);
void ppu_mergeSpriteLine(Ppu *ppu, int line, int screen, int first);

// Overlay helpers.
int ppu_overlaySlotActive(const Ppu *ppu, int slot, int line);
void ppu_copyLayerToOverlay(Ppu *ppu, int slot, int line, const uint16_t *capture);
void ppu_captureLayerLine(Ppu *ppu, int line);

// The per-pixel renderer selected when render_flags bit 0 is clear (hw/ppu_whole_line.h).
// Returns 1 when it drew the row.
int ppu_draw_whole_line_legacy(Ppu *ppu, int line);

// Widescreen shadow world map (slot 0 = BG1, slot 1 = BG2; hw/ws_shadow.h). The renderer
// consults these for a layer whose slot is active.
void WsShadowOnVramWrite(uint16_t word_address, uint16_t value);
bool WsShadowLayerActive(int slot);
uint16_t WsShadowTile(int slot, int x, int y, int hofs, uint16_t map_address, uint16_t map_word);
uint32_t WsShadowWorldX(int slot);
int32_t WsShadowScrollY(int slot);
int32_t WsShadowPresentWorldY(int slot);

// The console's beam position (master cycles into the line, line) for the counter latch.
void ppu_beamPosition(uint16_t *dot, uint16_t *line);
