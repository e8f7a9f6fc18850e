// Widescreen ground: the picture unit's VRAM holds only a 1,024-pixel window of the Mode 7
// course, which wraps, so widened lines would show the wrong ground in the margins. The course
// map in work RAM bank $7F is copied once per frame; a wide line's margin samples are looked up
// there and the renderer draws the true tiles in the margins, as if the copy's Mode 7 map were
// patched (the passes such patches would need are counted).
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/frame_entries.h"
#include "host/hud_layers.h"

namespace {

inline int sext13(uint16_t v) { return (int)((int32_t)((uint32_t)v << 19) >> 19); }
// Low 10 bits kept, every higher bit set for a negative difference.
inline int clip10(int d) { return d < 0 ? ((d & 0x3FF) | ~0x3FF) : (d & 0x3FF); }

// The next pass number; a counter that wraps through -1 starts again at 1 with clear stamps.
int32_t next_pass(HovraGround *g) {
  if (g->pass_counter == -1) {
    memset(g->stamps, 0, sizeof g->stamps);
    g->pass_counter = 1;
  } else {
    g->pass_counter = (int32_t)((uint32_t)g->pass_counter + 1u);
  }
  return g->pass_counter;
}

}  // namespace

void HovraGroundPrepare(HovraGround *g, const uint8_t *wram) {
  if (!g) return;
  g->valid = 0;
  if (!wram) return;
  if (!HovraComputeLayerFlags(wram).hud_active) return;
  const uint16_t base = (uint16_t)(wram[0xB0] | wram[0xB1] << 8);
  if (wram[0xB0] != 0 || base < 0x4C00 || base > 0x4F00) return;
  g->block_map_base = base;
  g->view_x = (uint16_t)(wram[0xA2] | wram[0xA3] << 8);
  g->view_y = (uint16_t)(wram[0xA6] | wram[0xA7] << 8);
  memcpy(g->map_copy, wram + 0x10000, sizeof g->map_copy);
  g->valid = 1;
}

// The course tile at world x, y (taken modulo 65,536); -1 when a pointer leaves the bank.
static inline int world_tile(const HovraGround *g, uint32_t x, uint32_t y) {
  const uint32_t ux = x & 0xFFFF, uy = y & 0xFFFF;
  const uint8_t *m = g->map_copy;
  const uint8_t block = m[(g->block_map_base + ((uy >> 8) & 15) * 32 + ((ux >> 8) & 31)) & 0xFFFF];
  const uint32_t rp_at = 0x5000u + 32u * block + 2u * ((uy & 255) >> 4);
  const uint32_t row_ptr = m[rp_at] | (uint32_t)m[rp_at + 1] << 8;
  const uint32_t mt_at = row_ptr + 2u * ((ux >> 4) & 15);
  if (mt_at > 0xFFFE) return -1;
  const uint32_t metatile = m[mt_at] | (uint32_t)m[mt_at + 1] << 8;
  if (metatile > 0xFFFC) return -1;
  return m[metatile + 2u * ((ux >> 3) & 1) + ((uy >> 3) & 1)];
}

bool HovraGroundTile(const HovraGround *g, int x, int y, uint8_t *out_tile) {
  if (!g || !g->valid) return false;
  const int t = world_tile(g, (uint32_t)x, (uint32_t)y);
  if (t < 0) return false;
  if (out_tile) *out_tile = (uint8_t)t;
  return true;
}

bool HovraGroundRenderLine(HovraGround *g, Ppu *copy, int line) {
  if (!g || !copy) return false;
  const PpuRegs *r = &copy->regs;
  const int m = copy->extra_space;
  // 1. Only a plain Mode 7 line of a wide copy over a map window that sits on a 1,024 grid.
  if (line < 1 || line > 224 || !g->valid || (r->bgmode & 7) != 7 || (r->setini & 0x40) || r->m7sel > 63 ||
      (r->mosaic & 1) || (r->obsel & 0x1F) != 2 || (m != kHovraMargin796 && m != kHovraMargin398))
    return false;
  const int m7x = sext13(r->m7x), m7y = sext13(r->m7y);
  const int cx = g->view_x - m7x + 512, cy = g->view_y - m7y + 512;
  if ((cx & 1023) || (cy & 1023)) return false;
  // 2. The line's origin in the plane (1/256 pixel).
  const int A = r->m7a, B = r->m7b, C = r->m7c, D = r->m7d;
  const int t = (r->m7sel & 2) ? 255 - line : line;
  const int u = clip10(sext13(r->m7hofs) - m7x), v = clip10(sext13(r->m7vofs) - m7y);
  const int X0 = ((t * B) & ~63) + 256 * m7x + ((A * u) & ~63) + ((B * v) & ~63);
  const int Y0 = ((t * D) & ~63) + 256 * m7y + ((C * u) & ~63) + ((D * v) & ~63);
  // 3. Every margin sample: its hardware map cell and the true tile there. Samples walk each
  // margin in steps of (A, C); a run of samples in one 8 x 8 tile of the plane (the same X / 2048
  // and Y / 2048) shares its cell and its world tile (the world position is the plane position
  // plus a multiple of 1,024, and the lookup reads only bits 3 and up). The plane tiles of the
  // samples and the run starts come four samples at a time, then each run is looked up once.
  const int n = 2 * m;
  uint8_t tiles[kHovraGroundMaxSamples + 8];  // a run writes 8 bytes at a time
  // Entry i + 1 belongs to sample i; entry 0 matches no sample, so sample 0 starts a run.
  alignas(16) int32_t sample_kx[kHovraGroundMaxSamples + 4], sample_ky[kHovraGroundMaxSamples + 4];
  uint64_t starts[kHovraGroundMaxSamples / 64 + 1] = {0};  // bit i: sample i begins a run
  uint16_t run_first[kHovraGroundMaxSamples + 1];
  uint16_t run_cell[kHovraGroundMaxSamples];
  uint8_t run_tile[kHovraGroundMaxSamples];
  const int flip = r->m7sel & 1;
  sample_kx[0] = INT32_MIN, sample_ky[0] = INT32_MIN;
  for (int side = 0; side < 2; side++) {
    const int first = side == 0 ? -m : 256;  // screen x of the side's first sample
    const int e = flip ? 255 - first : first, de = flip ? -1 : 1;
    const int X = X0 + A * e, Y = Y0 + C * e, dX = A * de, dY = C * de;
    int32_t *kx = sample_kx + 1 + side * m, *ky = sample_ky + 1 + side * m;
    int k = 0;
#if defined(__SSE2__)
    __m128i x4 = _mm_setr_epi32(X, X + dX, X + 2 * dX, X + 3 * dX), y4 = _mm_setr_epi32(Y, Y + dY, Y + 2 * dY, Y + 3 * dY);
    const __m128i dx4 = _mm_set1_epi32(4 * dX), dy4 = _mm_set1_epi32(4 * dY);
    for (; k + 4 <= m; k += 4) {
      _mm_storeu_si128((__m128i *)(kx + k), _mm_srai_epi32(x4, 11));
      _mm_storeu_si128((__m128i *)(ky + k), _mm_srai_epi32(y4, 11));
      x4 = _mm_add_epi32(x4, dx4);
      y4 = _mm_add_epi32(y4, dy4);
    }
#endif
    for (; k < m; k++) kx[k] = (X + k * dX) >> 11, ky[k] = (Y + k * dY) >> 11;
  }
  {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
      const __m128i same = _mm_and_si128(
          _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(sample_kx + 1 + i)), _mm_loadu_si128((const __m128i *)(sample_kx + i))),
          _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(sample_ky + 1 + i)), _mm_loadu_si128((const __m128i *)(sample_ky + i))));
      starts[i >> 6] |= (uint64_t)(~_mm_movemask_ps(_mm_castsi128_ps(same)) & 15) << (i & 63);
    }
#endif
    for (; i < n; i++)
      starts[i >> 6] |= (uint64_t)((sample_kx[i + 1] != sample_kx[i]) | (sample_ky[i + 1] != sample_ky[i])) << (i & 63);
  }
  int runs = 0;
  for (int w = 0; w * 64 < n; w++)
    for (uint64_t bits = starts[w]; bits; bits &= bits - 1) run_first[runs++] = (uint16_t)(w * 64 + __builtin_ctzll(bits));
  run_first[runs] = (uint16_t)n;
  const uint16_t *vram_now = copy->vram_override ? copy->vram_override : copy->vram;
  uint64_t differing = 0;
  for (int q = 0; q < runs; q++) {
    const int i = run_first[q], length = run_first[q + 1] - i;
    const int kx = sample_kx[i + 1], ky = sample_ky[i + 1];
    const int tile = world_tile(g, (uint32_t)(cx + kx * 8), (uint32_t)(cy + ky * 8));
    if (tile < 0) return false;
    const uint16_t cell = (uint16_t)((kx & 0x7F) + 128 * (ky & 0x7F));
    run_cell[q] = cell;
    run_tile[q] = (uint8_t)tile;
    if ((vram_now[cell] & 0xFF) != tile) differing += (uint64_t)length;
    // Runs go left to right: what one writes past its end the next writes again.
    const uint64_t eight = 0x0101010101010101ull * (uint8_t)tile;
    if (length <= 8) memcpy(tiles + i, &eight, 8);
    else memset(tiles + i, tile, (size_t)length);
  }
  // 4. The passes a render that patches the map would need: a sample whose cell this pass
  // already set to another tile starts a new one (within a run nothing changes). The renderer
  // takes every margin sample's tile from the list instead, which is the same picture as
  // patching in passes (each sample's pixel reads only its own cell), in one render and with
  // the copy's VRAM untouched.
  int32_t H = next_pass(g);
  for (int q = 0; q < runs; q++) {
    const uint16_t c = run_cell[q];
    if (g->stamps[c] == H && g->stamp_tiles[c] != run_tile[q]) {
      g->split_passes++;
      H = next_pass(g);
    }
    g->stamps[c] = H;
    g->stamp_tiles[c] = run_tile[q];
  }
  copy->m7_margin_tiles = tiles;
  ppu_runLine(copy, line);
  copy->m7_margin_tiles = NULL;
  g->course_lines++;
  g->corrected_samples += differing;
  return true;
}
