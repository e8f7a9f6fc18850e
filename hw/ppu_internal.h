// Shared between the picture unit's own files: pixel-word constants, band tests and the entry
// points of the widescreen shadow world map that the renderer consults.
#pragma once
#include <stdint.h>
#include <string.h>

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

// The AVX2 forms of some loops: built on x86-64 with GCC or Clang (as functions with their own
// target), taken when ppu_avx2() says the processor has AVX2 and ppu_allowAvx2 did not turn
// them off.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PPU_AVX2_FORMS 1
extern int g_ppu_avx2;  // -1 until probed
int ppu_probeAvx2(void);
static inline int ppu_avx2(void) { return g_ppu_avx2 >= 0 ? g_ppu_avx2 : ppu_probeAvx2(); }
#else
#define PPU_AVX2_FORMS 0
#endif

static inline const uint16_t *ppu_vram_src(const Ppu *ppu) {
  return ppu->vram_override ? ppu->vram_override : ppu->vram;
}

static inline void ppu_fill_words(uint16_t *buf, int x0, int x1, uint16_t word) {
  if (x0 < -kPpuLineOrigin) x0 = -kPpuLineOrigin;
  if (x1 > kPpuLineBufferSize - kPpuLineOrigin) x1 = kPpuLineBufferSize - kPpuLineOrigin;
  uint16_t *d = buf + kPpuLineOrigin + x0;
  const int n = x1 - x0;
  const uint64_t four = word * 0x0001000100010001ull;
  int i = 0;
  for (; i + 4 <= n; i += 4) memcpy(d + i, &four, 8);
  for (; i < n; i++) d[i] = word;
}

// The columns a render needs of its row (BUFFERS 0) or of its line buffers (1, where a Mode 7
// line with mosaic keeps them whole). Returns 0 when it needs every column; else 1 with the
// wanted columns x < *left_end and x >= *right_start (kPpuMarginsOnly on a line with margins; an
// unwanted side's bound lies beyond the buffer).
template <bool BUFFERS = true>
static inline int ppu_wanted_margins(const Ppu *ppu, int *left_end, int *right_start) {
  const uint32_t f = ppu->render_flags;
  if (!(f & kPpuMarginsOnly) || !ppu->extra_space) return 0;
  if (BUFFERS && (ppu->regs.bgmode & 7) >= 4 && (ppu->regs.mosaic & 1) && (ppu->regs.mosaic >> 4)) return 0;
  *left_end = (f & kPpuMarginsRightOnly) ? -kPpuLineOrigin : 0;
  *right_start = (f & kPpuMarginsLeftOnly) ? kPpuLineBufferSize - kPpuLineOrigin : 256;
  return 1;
}

// Eight pixel words at once. `cols` holds 8 colour numbers, byte lane k = pixel k.
typedef uint16_t PpuWords8 __attribute__((vector_size(16)));

// `word` into d[0 .. n - 1]: eight at a time (the last eight where they end) when n >= 8.
static inline void ppu_fill_words8(uint16_t *d, int n, uint16_t word) {
  if (n < 8) {
    for (int i = 0; i < n; i++) d[i] = word;
    return;
  }
  const PpuWords8 v = {word, word, word, word, word, word, word, word};
  int i = 0;
  for (; i + 8 <= n; i += 8) memcpy(d + i, &v, 16);
  if (i < n) memcpy(d + n - 8, &v, 16);
}
typedef uint8_t PpuBytes16 __attribute__((vector_size(16)));
typedef uint64_t PpuQuads2 __attribute__((vector_size(16)));

// Interleaves the 8 bytes with zeros (one unpack; a vector conversion from 8 bytes compiles to
// a longer shuffle sequence).
static inline PpuWords8 ppu_widen8(uint64_t cols) {
  const PpuQuads2 q = {cols, 0};
  const PpuBytes16 b = (PpuBytes16)q, z = {0};
#if defined(__clang__)
  return (PpuWords8)__builtin_shufflevector(b, z, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
#else
  return (PpuWords8)__builtin_shuffle(b, z, (PpuBytes16){0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23});
#endif
}

// d[k] = word + c for every nonzero colour c (sprites: the later one drawn wins).
static inline void ppu_put8_opaque(uint16_t *d, uint64_t cols, uint16_t word) {
  const PpuWords8 c = ppu_widen8(cols);
  PpuWords8 old;
  memcpy(&old, d, 16);
  const PpuWords8 keep = (PpuWords8)(c == 0);
  const PpuWords8 v = (PpuWords8)(c + word);
  old = v ^ ((v ^ old) & keep);
  memcpy(d, &old, 16);
}

// d[k] = base + c for every nonzero colour c where the word there is below base (layers: the
// higher rank wins).
static inline void ppu_put8_ranked_words(uint16_t *d, PpuWords8 c, uint16_t base) {
  PpuWords8 old;
  memcpy(&old, d, 16);
  const PpuWords8 b = {base, base, base, base, base, base, base, base};
  const PpuWords8 keep = (PpuWords8)((c == 0) | (old >= b));
  const PpuWords8 v = (PpuWords8)(c + b);
  old = v ^ ((v ^ old) & keep);
  memcpy(d, &old, 16);
}
static inline void ppu_put8_ranked(uint16_t *d, uint64_t cols, uint16_t base) {
  ppu_put8_ranked_words(d, ppu_widen8(cols), base);
}

// Layer extent of BG layer 0-3 on a line: how many extra pixels it gets left and right.
void ppu_layerExtent(const Ppu *ppu, int layer, int line, int offered_left, int offered_right, int *left,
                     int *right);

// Sprites of one line into ppu->obj_line; the OAM history once per frame.
void ppu_evaluateSprites(Ppu *ppu, int line);
void ppu_updateOamHistory(Ppu *ppu);
int ppu_spriteEffectiveX(const Ppu *ppu, int s);
// bits[s >> 6] bit s & 63: sprite s reaches `line` (its rows as OBSEL and interlace give them).
void ppu_spritesOnLine(const Ppu *ppu, int line, uint64_t bits[2]);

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
