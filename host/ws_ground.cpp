// Widescreen ground: the picture unit's VRAM holds only a 1,024-pixel window of the Mode 7
// course, which wraps, so widened lines would show the wrong ground in the margins. The course
// map in work RAM bank $7F is copied once per frame; a wide line's margin samples are looked up
// there and the renderer draws the true tiles in the margins, as if the copy's Mode 7 map were
// patched (the passes such patches would need are counted).
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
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
  g->view_x = (uint16_t)(wram[0xA2] | wram[0xA3] << 8);
  g->view_y = (uint16_t)(wram[0xA6] | wram[0xA7] << 8);
  // The cached tiles were looked up in the copy and with the block map base as they stand; they
  // hold while the course map does (during a race it does not change).
  // Otherwise a new generation of entries starts (the older ones no longer match); the cache is
  // emptied when the generation number wraps.
  if (base != g->block_map_base || memcmp(g->map_copy, wram + 0x10000, sizeof g->map_copy)) {
    g->block_map_base = base;
    memcpy(g->map_copy, wram + 0x10000, sizeof g->map_copy);
    g->cache_generation = (uint16_t)((g->cache_generation + 1) & 0x7FF);
    if (!g->cache_generation) memset(g->tile_cache, 0, sizeof g->tile_cache);
  }
  g->valid = 1;
}

// The address of the course's 2 x 2 metatile holding world x, y (taken modulo 65,536) in the map
// copy; -1 when a pointer leaves the bank. Tile x / 8 % 2, y / 8 % 2 of it is at 2 (x / 8 % 2) +
// y / 8 % 2.
static inline int metatile_at(const HovraGround *g, uint32_t x, uint32_t y) {
  const uint32_t ux = x & 0xFFFF, uy = y & 0xFFFF;
  const uint8_t *m = g->map_copy;
  const uint8_t block = m[(g->block_map_base + ((uy >> 8) & 15) * 32 + ((ux >> 8) & 31)) & 0xFFFF];
  const uint32_t rp_at = 0x5000u + 32u * block + 2u * ((uy & 255) >> 4);
  const uint32_t row_ptr = m[rp_at] | (uint32_t)m[rp_at + 1] << 8;
  const uint32_t mt_at = row_ptr + 2u * ((ux >> 4) & 15);
  if (mt_at > 0xFFFE) return -1;
  const uint32_t metatile = m[mt_at] | (uint32_t)m[mt_at + 1] << 8;
  if (metatile > 0xFFFC) return -1;
  return (int)metatile;
}

// The course tile at world x, y (taken modulo 65,536); -1 when a pointer leaves the bank.
static inline int world_tile(const HovraGround *g, uint32_t x, uint32_t y) {
  const int metatile = metatile_at(g, x, y);
  if (metatile < 0) return -1;
  return g->map_copy[(uint32_t)metatile + 2u * ((x >> 3) & 1) + ((y >> 3) & 1)];
}

// A sample key's entry in the tile cache: the world tile's x and y modulo 256 (its cell and the
// next bit of each, so that tiles 128 apart on one cell, which the frame's far lines reach, keep
// entries of their own) as x | y << 8.
static inline uint32_t cache_index(uint32_t key) {
  return (key & 0x7F) | ((key >> 7) & 0x80) | ((key << 1) & 0x7F00) | ((key >> 5) & 0x8000);
}

// The bits every entry of the cache's generation has: 1 << 31 | generation << 13.
static inline uint32_t entry_top(const HovraGround *g) { return 0x80000000u | (uint32_t)g->cache_generation << 13; }

// A key's entry but for the tile: entry_top | (x / 256 % 32) << 8 | (y / 256 % 32) << 24 of the
// world tile's x and y.
static inline uint32_t entry_want(const HovraGround *g, uint32_t key) {
  return entry_top(g) | ((key >> 7) & 0x1F00) | ((key << 3) & 0x1F000000);
}

// A tile-cache miss for a sample key (see sample_runs): the four tiles of its metatile go into
// the cache at once (they share the key's higher bits, their cells differ in the low bit of x and
// y). Gives the key's own entry, or 0 when a pointer leaves the bank (nothing is cached then).
static __attribute__((noinline)) uint32_t cache_metatile(HovraGround *g, uint32_t key, uint32_t want) {
  const uint32_t wx = (key & 0x7F) | ((key >> 7) & 0x1F80), wy = ((key >> 7) & 0x7F) | ((key >> 13) & 0x1F80);
  const int metatile = metatile_at(g, wx << 3, wy << 3);
  if (metatile < 0) return 0;
  const uint8_t *tiles = g->map_copy + metatile;
  uint32_t *cells = g->tile_cache + (cache_index(key) & ~0x101u);  // the metatile's top left cell
  cells[0] = want | tiles[0], cells[256] = want | tiles[1];
  cells[1] = want | tiles[2], cells[257] = want | tiles[3];
  return want | tiles[2 * (wx & 1) + (wy & 1)];
}

bool HovraGroundTile(const HovraGround *g, int x, int y, uint8_t *out_tile) {
  if (!g || !g->valid) return false;
  const int t = world_tile(g, (uint32_t)x, (uint32_t)y);
  if (t < 0) return false;
  if (out_tile) *out_tile = (uint8_t)t;
  return true;
}

// A sample's key (see sample_runs) from its positions W and H (1/256 pixel, modulo 2^32).
static inline uint32_t sample_key_at(uint32_t w, uint32_t h) {
  return ((w >> 11) & 0x7F) | ((h >> 4) & 0x3F80) | ((w >> 4) & 0xFC000) | ((h << 2) & 0x3F00000);
}

// The run starts from `i` on: bit i of `starts` is set where sample i's key differs from sample
// i - 1's (sample_key[i + 1] against sample_key[i]); bit n ends the last run. The 16 entries
// after sample n - 1's are read (and set to 0 first).
static inline void starts_from(uint32_t *sample_key, uint64_t *starts, int i, int n, bool plain) {
  (void)plain;
  memset(sample_key + n + 1, 0, 16 * sizeof *sample_key);
#if defined(__SSE2__)
  // Sixteen samples at a time: the four compares packed to bytes, one bit each (none past n).
  for (; !plain && i < n; i += 16) {
    const uint32_t *k = sample_key + i;
    const __m128i s0 = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(k + 1)), _mm_loadu_si128((const __m128i *)k));
    const __m128i s1 = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(k + 5)), _mm_loadu_si128((const __m128i *)(k + 4)));
    const __m128i s2 = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(k + 9)), _mm_loadu_si128((const __m128i *)(k + 8)));
    const __m128i s3 = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(k + 13)), _mm_loadu_si128((const __m128i *)(k + 12)));
    uint32_t set = ~(uint32_t)_mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3))) & 0xFFFF;
    if (n - i < 16) set &= (1u << (n - i)) - 1;
    starts[i >> 6] |= (uint64_t)set << (i & 63);
  }
#endif
  for (; i < n; i++) starts[i >> 6] |= (uint64_t)(sample_key[i + 1] != sample_key[i]) << (i & 63);
  starts[n >> 6] |= 1ull << (n & 63);
}

// Every sample's key and the run starts, both margins (side s from W[s], H[s], stepping by dW,
// dH): four samples at a time where SSE2 is there and not `plain`. A margin's last set of four
// may run up to 3 entries past it (into the next margin's, written after, or the spare entries).
static void keys_and_starts(const uint32_t *W, const uint32_t *H, uint32_t dW, uint32_t dH, int m,
                            uint32_t *sample_key, uint64_t *starts, bool plain) {
  (void)plain;
  sample_key[0] = 0xFFFFFFFFu;
  for (int side = 0; side < 2; side++) {
    uint32_t *key = sample_key + 1 + side * m;
    int k = 0;
#if defined(__SSE2__)
    const uint32_t w = W[side], h = H[side];
    __m128i w4 = _mm_setr_epi32((int)w, (int)(w + dW), (int)(w + 2 * dW), (int)(w + 3 * dW));
    __m128i h4 = _mm_setr_epi32((int)h, (int)(h + dH), (int)(h + 2 * dH), (int)(h + 3 * dH));
    const __m128i dw4 = _mm_set1_epi32((int)(4 * dW)), dh4 = _mm_set1_epi32((int)(4 * dH));
    const __m128i m_cx = _mm_set1_epi32(0x7F), m_cy = _mm_set1_epi32(0x3F80);
    const __m128i m_tx = _mm_set1_epi32(0xFC000), m_ty = _mm_set1_epi32(0x3F00000);
    for (; !plain && k < m; k += 4) {
      const __m128i lo = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(w4, 11), m_cx), _mm_and_si128(_mm_srli_epi32(h4, 4), m_cy));
      const __m128i hi = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(w4, 4), m_tx), _mm_and_si128(_mm_slli_epi32(h4, 2), m_ty));
      _mm_storeu_si128((__m128i *)(key + k), _mm_or_si128(lo, hi));
      w4 = _mm_add_epi32(w4, dw4);
      h4 = _mm_add_epi32(h4, dh4);
    }
#endif
    for (; k < m; k++) key[k] = sample_key_at(W[side] + (uint32_t)k * dW, H[side] + (uint32_t)k * dH);
  }
  starts_from(sample_key, starts, 0, 2 * m, plain);
}

// The colour number of a margin pixel (0 transparent) from its tile and its positions W and H:
// bits 8-10 of each give the pixel in the tile, and those are the plane position's bits (the
// world position differs from it by multiples of 2^18).
static inline uint8_t pixel_colour(const uint16_t *vram_now, uint32_t tile, uint32_t w, uint32_t h) {
  return (uint8_t)(vram_now[tile * 64u | ((h >> 5) & 56u) | ((w >> 8) & 7u)] >> 8);
}

// Every margin sample's colour from its tile, both margins (as keys_and_starts steps them).
static void colours_from_tiles(const uint32_t *W, const uint32_t *H, uint32_t dW, uint32_t dH, int m,
                               const uint16_t *vram_now, const uint8_t *tiles, uint8_t *colours) {
  for (int side = 0; side < 2; side++)
    for (int k = 0; k < m; k++)
      colours[side * m + k] =
          pixel_colour(vram_now, tiles[side * m + k], W[side] + (uint32_t)k * dW, H[side] + (uint32_t)k * dH);
}

#if defined(__x86_64__) || defined(__i386__)
// One sample's tile from the frame's cache, looked up (and cached with the rest of its metatile)
// on a miss; 0 when a pointer leaves the bank.
static inline uint32_t cached_tile(HovraGround *g, uint32_t key) {
  const uint32_t want = entry_want(g, key);
  const uint32_t entry = g->tile_cache[cache_index(key)];
  return __builtin_expect((entry & ~0xFFu) == want, 1) ? entry : cache_metatile(g, key, want);
}

// The tiles and colours of samples `from` to n - 1 of a margin (its first sample at w, h) one by
// one (see tiles_and_colours_avx2): the count of those whose tile differs from the VRAM cell's,
// or -1 when a pointer leaves the bank.
static __attribute__((noinline)) int tiles_one_by_one(HovraGround *g, int from, int n, const uint16_t *vram_now,
                                                      uint32_t w, uint32_t h, uint32_t dW, uint32_t dH, uint8_t *tiles,
                                                      uint8_t *colours) {
  int count = 0;
  for (int i = from; i < n; i++) {
    const uint32_t wi = w + (uint32_t)i * dW, hi = h + (uint32_t)i * dH, key = sample_key_at(wi, hi);
    const uint32_t entry = cached_tile(g, key);
    if (!entry) return -1;
    tiles[i] = (uint8_t)entry;
    colours[i] = pixel_colour(vram_now, (uint8_t)entry, wi, hi);
    count += (uint8_t)vram_now[key & 0x3FFF] != (uint8_t)entry;
  }
  return count;
}

// Every sample's tile and colour and the count of those whose tile differs from the VRAM cell's
// low byte, eight samples of a margin at a time from the cache and VRAM gathered; a set of eight
// with a cache miss goes one by one, in the samples' order. Samples of
// one run share the key, so each sample looked up after its run's first hits the entry that one
// found: the same tiles, count and cache as looking up each run once.
//
// Everything but the gathers comes from bits 8-23 of each position, a sample's P = W / 256 and
// Q = H / 256 modulo 65,536 in the halves of a 32-bit lane (16-bit arithmetic on both at once):
// the pixel in the tile is P % 8 + 8 (Q % 8), the map cell P / 8 % 128 + 128 (Q / 8 % 128), the
// cache index P / 8 % 256 + 256 (Q / 8 % 256), and P / 2048, Q / 2048 the rest of the entry.
namespace {

// The constants of tiles_and_colours_avx2's steps.
struct GroundSteps {
  __m256i m_cell, cell_weights, m_index, index_weights, m_fine, fine_weights, top8, m_tile, m_colour;
  __m256i tile_colour_bytes, halves;
};

// One step of tiles_and_colours_avx2: samples k to k + 7 of a margin, their positions in w8 and
// h8, whose first `done` are already done. False on a cache miss (nothing is written then).
__attribute__((target("avx2"), always_inline)) inline bool ground_step(const GroundSteps &c, __m256i w8, __m256i h8,
                                                                       const int *cache, const int *vram, int done,
                                                                       uint8_t *out, uint8_t *colour_out,
                                                                       uint64_t *differ) {
  const __m256i pq = _mm256_blend_epi16(_mm256_srli_epi32(w8, 8), _mm256_slli_epi32(h8, 8), 0xAA);
  const __m256i tile_xy = _mm256_srli_epi16(pq, 3);
  const __m256i index = _mm256_madd_epi16(_mm256_and_si256(tile_xy, c.m_index), c.index_weights);
  const __m256i entry = _mm256_i32gather_epi32(cache, index, 4);
  const __m256i want = _mm256_or_si256(c.top8, _mm256_srli_epi16(pq, 11));
  const __m256i hit = _mm256_cmpeq_epi32(_mm256_srli_epi32(entry, 8), want);
  if (__builtin_expect(_mm256_movemask_ps(_mm256_castsi256_ps(hit)) != 0xFF, 0)) return false;
  // VRAM words `cell` and tile * 64 + fine read as the low halves of 32-bit gathers at twice
  // their addresses (inside VRAM: both are below 0x4000).
  const __m256i tile = _mm256_and_si256(entry, c.m_tile);
  const __m256i cell = _mm256_madd_epi16(_mm256_and_si256(tile_xy, c.m_cell), c.cell_weights);
  const __m256i fine = _mm256_madd_epi16(_mm256_and_si256(pq, c.m_fine), c.fine_weights);
  const __m256i low = _mm256_and_si256(_mm256_i32gather_epi32(vram, cell, 2), c.m_tile);
  const __m256i pixel = _mm256_i32gather_epi32(vram, _mm256_or_si256(_mm256_slli_epi32(tile, 6), fine), 2);
  const unsigned same = (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(low, tile)));
  *differ += (uint64_t)__builtin_popcount(~same & (0xFFu << done) & 0xFFu);
  const __m256i tile_colour = _mm256_or_si256(tile, _mm256_and_si256(pixel, c.m_colour));
  const __m256i both = _mm256_shuffle_epi8(tile_colour, c.tile_colour_bytes);
  const __m128i packed = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(both, c.halves));
  _mm_storel_epi64((__m128i *)out, packed);
  _mm_storel_epi64((__m128i *)colour_out, _mm_unpackhi_epi64(packed, packed));
  return true;
}

}  // namespace

__attribute__((target("avx2"))) static bool tiles_and_colours_avx2(HovraGround *g, const uint32_t *W,
                                                                   const uint32_t *H, uint32_t dW, uint32_t dH, int m,
                                                                   const uint16_t *vram_now, uint8_t *tiles,
                                                                   uint8_t *colours, uint64_t *count) {
  GroundSteps c;
  c.m_cell = _mm256_set1_epi32(0x007F007F), c.cell_weights = _mm256_set1_epi32(128 << 16 | 1);
  c.m_index = _mm256_set1_epi32(0x00FF00FF), c.index_weights = _mm256_set1_epi32(256 << 16 | 1);
  c.m_fine = _mm256_set1_epi32(0x00070007), c.fine_weights = _mm256_set1_epi32(8 << 16 | 1);
  c.top8 = _mm256_set1_epi32((int)(entry_top(g) >> 8)), c.m_tile = _mm256_set1_epi32(0xFF);
  c.m_colour = _mm256_set1_epi32(0xFF00);
  // Per 128-bit half: its four tiles in bytes 0-3, their colours in bytes 4-7; then the tiles of
  // both halves in the low eight bytes, the colours in the next eight.
  c.tile_colour_bytes = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, -1, -1, -1, -1, -1, -1, -1, -1,
                                         0, 4, 8, 12, 1, 5, 9, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  c.halves = _mm256_setr_epi32(0, 4, 1, 5, 2, 3, 6, 7);
  // Kept as values (in registers or on the stack), not rebuilt on every step.
  __asm__("" : "+x"(c.m_cell), "+x"(c.m_index), "+x"(c.m_fine), "+x"(c.m_tile), "+x"(c.m_colour));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i dw8 = _mm256_set1_epi32((int)(8 * dW)), dh8 = _mm256_set1_epi32((int)(8 * dH));
  const __m256i lanes_w = _mm256_mullo_epi32(lanes, _mm256_set1_epi32((int)dW));
  const __m256i lanes_h = _mm256_mullo_epi32(lanes, _mm256_set1_epi32((int)dH));
  const int *cache = (const int *)g->tile_cache, *vram = (const int *)vram_now;
  uint64_t differ = 0;
  for (int side = 0; side < 2; side++) {
    uint8_t *out = tiles + side * m, *colour_out = colours + side * m;
    const uint32_t w = W[side], h = H[side];
    __m256i w8 = _mm256_add_epi32(_mm256_set1_epi32((int)w), lanes_w);
    __m256i h8 = _mm256_add_epi32(_mm256_set1_epi32((int)h), lanes_h);
    int k = 0;
    for (; k + 8 <= m; k += 8) {
      if (__builtin_expect(!ground_step(c, w8, h8, cache, vram, 0, out + k, colour_out + k, &differ), 0)) {
        const int n = tiles_one_by_one(g, k, k + 8, vram_now, w, h, dW, dH, out, colour_out);
        if (n < 0) return false;
        differ += (uint64_t)n;
      }
      w8 = _mm256_add_epi32(w8, dw8);
      h8 = _mm256_add_epi32(h8, dh8);
    }
    if (k == m) continue;
    // A margin's last set of eight ends at its last sample: its first `done` samples, which the
    // set before did, are neither counted nor looked up one by one again (the rest are rewritten
    // with what they hold). A margin of fewer than eight goes one by one.
    int done = 0, from = k;
    if (m >= 8) {
      done = k - (m - 8), from = m - 8;
      w8 = _mm256_add_epi32(_mm256_set1_epi32((int)(w + (uint32_t)from * dW)), lanes_w);
      h8 = _mm256_add_epi32(_mm256_set1_epi32((int)(h + (uint32_t)from * dH)), lanes_h);
      if (ground_step(c, w8, h8, cache, vram, done, out + from, colour_out + from, &differ)) continue;
    }
    const int n = tiles_one_by_one(g, from + done, m, vram_now, w, h, dW, dH, out, colour_out);
    if (n < 0) return false;
    differ += (uint64_t)n;
  }
  *count += differ;
  return true;
}
#endif

// The passes a render that patches the map would need: a sample whose cell this pass already
// set to another tile starts a new one (within a run nothing changes).
static void count_line_passes(HovraGround *g, const uint32_t *sample_key, const uint64_t *starts, int n,
                              bool count_passes, const uint8_t *tiles) {
  int32_t H = next_pass(g);
  if (count_passes)
    for (int w = 0; w * 64 < n; w++)
      for (uint64_t b = starts[w]; b; b &= b - 1) {
        const int first = w * 64 + __builtin_ctzll(b);
        if (first == n) break;
        const uint32_t c = sample_key[first + 1] & 0x3FFF;
        if (g->stamps[c] == H && g->stamp_tiles[c] != tiles[first]) {
          g->split_passes++;
          H = next_pass(g);
        }
        g->stamps[c] = H;
        g->stamp_tiles[c] = tiles[first];
      }
}

// Step 3 of HovraGroundRenderLine: every margin sample's world tile. Samples walk each margin in
// steps of (A, C) from the plane position (X, Y); the world position is that plus (cx, cy), and
// the lookup reads only bits 3-15 of it, so a sample's tile depends only on its world tile
// coordinates wx = W / 2048 and wy = H / 2048 modulo 8,192, where W = X + 256 cx and
// H = Y + 256 cy (W0, H0 at screen x 0). As cx and cy are multiples of 1,024, the low 7 bits of
// wx and wy are those of X / 2048 and Y / 2048: the sample's hardware map cell. Each sample gets
// the key cell | (wx / 128 % 64) << 14 | (wy / 128 % 64) << 20, which holds wx and wy modulo
// 8,192 and so fixes both the cell and the tile; a run of samples with one key shares them and
// is looked up once. Fills `tiles` and `colours` (one per sample: its tile, and its pixel's colour
// number in that tile of the copy's VRAM), adds the samples whose tile differs from the VRAM
// cell's low byte to `differing`, and counts the line's passes (walking the stamps only
// with `count_passes`); false, with nothing changed but the cache, when a pointer leaves the bank.
static __attribute__((noinline)) bool sample_runs(HovraGround *g, uint32_t W0, uint32_t H0, int A, int C, int m,
                                                  int flip, bool count_passes, const uint16_t *vram_now,
                                                  uint8_t *tiles, uint8_t *colours, uint64_t *differing) {
  const int n = 2 * m;
  // Entry i + 1 belongs to sample i; entry 0 matches no key, so sample 0 starts a run.
  alignas(32) uint32_t sample_key[kHovraGroundMaxSamples + 17];  // and the spare entries
  // Bit i: sample i begins a run; bit n ends the last one.
  uint64_t starts[kHovraGroundMaxSamples / 64 + 1] = {0};
  uint32_t side_w[2], side_h[2];  // positions of each margin's first sample
  for (int side = 0; side < 2; side++) {
    const int first = side == 0 ? -m : 256;  // screen x of the side's first sample
    const int e = flip ? 255 - first : first;
    side_w[side] = W0 + (uint32_t)(A * e), side_h[side] = H0 + (uint32_t)(C * e);
  }
  const uint32_t dW = (uint32_t)(flip ? -A : A), dH = (uint32_t)(flip ? -C : C);
#if defined(__x86_64__) || defined(__i386__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2 && !g->narrow_sampling) {
    uint64_t count = 0;
    if (!tiles_and_colours_avx2(g, side_w, side_h, dW, dH, m, vram_now, tiles, colours, &count)) return false;
    *differing += count;
    // The keys and run starts only for the stamp walk.
    if (count_passes) keys_and_starts(side_w, side_h, dW, dH, m, sample_key, starts, false);
    count_line_passes(g, sample_key, starts, n, count_passes, tiles);
    return true;
  }
#endif
  keys_and_starts(side_w, side_h, dW, dH, m, sample_key, starts, g->narrow_sampling >= 2);
  // Each run's tile: from the cache when this cell last held the same world tile, else looked up
  // (and cached with the rest of its metatile). A cache entry is entry_want | tile.
  uint64_t count = 0;
  const uint32_t *const keys = sample_key + 1;
  size_t base = 0, first = 0;
  uint64_t bits = starts[0] & ~1ull;  // sample 0 begins the first run
  for (;;) {
    while (!bits) bits = starts[(base += 64) >> 6];  // bit n stops this
    const size_t next = base + (size_t)__builtin_ctzll(bits), length = next - first;
    bits &= bits - 1;
    const uint32_t key = keys[first];
    const uint32_t cell = key & 0x3FFF, want = entry_want(g, key);
    uint32_t entry = g->tile_cache[cache_index(key)];
    if (__builtin_expect((entry & ~0xFFu) != want, 0) && !(entry = cache_metatile(g, key, want))) return false;
    const uint8_t tile = (uint8_t)entry;
    count += (uint8_t)vram_now[cell] != tile ? (uint64_t)length : 0;
    // Runs go left to right: what one writes past its end the next writes again.
    const uint64_t eight = 0x0101010101010101ull * tile;
    uint8_t *to = tiles + first;
    memcpy(to, &eight, 8);
    if (__builtin_expect(length > 8, 0))
      for (size_t k = 8; k < length; k += 8) memcpy(to + k, &eight, 8);
    first = next;
    if (next == (size_t)n) break;
  }
  *differing += count;
  colours_from_tiles(side_w, side_h, dW, dH, m, vram_now, tiles, colours);
  count_line_passes(g, sample_key, starts, n, count_passes, tiles);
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
  // 3. Every margin sample's true tile, and the passes a render that patches the map would need.
  // The renderer takes every margin sample's colour from the list instead (the pixel of its true
  // tile), which is the same picture as patching in passes (each sample's pixel reads only its
  // own cell), in one render and with the copy's VRAM untouched.
  //
  // Often no pass can split, and the stamp walk is skipped. A split needs two samples on one
  // cell with different tiles; their tile positions kx = X / 2048, ky = Y / 2048 then differ by
  // multiples of 128, not both 0 (samples with the same pair share the key, hence the tile).
  // The samples' screen positions run monotonically from -m to 255 + m (either way round with
  // the flip), so X and Y are monotonic along the line, and no two samples' kx differ by more
  // than the span of kx between the line's two ends (ky likewise).
  // - Both spans below 128: no two samples' kx (ky) differ by a non-zero multiple of 128.
  // - Only the ky span below 128: the pair has the same ky, so its screen distance d has
  //   |C| d < 2,048, and kx differs by 128 or more, so |A| d > 127 * 2,048. With 127 |C| >= |A|
  //   that would give |C| d > 2,048: no such pair. The same holds with the roles swapped.
  // The walk's stamps would only have been compared with pass numbers of later lines, which are
  // new numbers (a wrap through -1 clears every stamp), so leaving the older stamps in place
  // changes no later comparison. The pass number still advances, as the walk would advance it.
  const int e_lo = -m, e_hi = 255 + m;
  const int span_x = ((X0 + A * e_hi) >> 11) - ((X0 + A * e_lo) >> 11);
  const int span_y = ((Y0 + C * e_hi) >> 11) - ((Y0 + C * e_lo) >> 11);
  const bool narrow_x = span_x > -128 && span_x < 128, narrow_y = span_y > -128 && span_y < 128;
  const int abs_a = A < 0 ? -A : A, abs_c = C < 0 ? -C : C;
  const bool one_pass = (narrow_x && narrow_y) || (narrow_y && 127 * abs_c >= abs_a) || (narrow_x && 127 * abs_a >= abs_c);
  uint8_t tiles[kHovraGroundMaxSamples + 8];  // a run writes 8 bytes at a time
  uint8_t colours[kHovraGroundMaxSamples];
  uint64_t differing = 0;
  const uint32_t W0 = (uint32_t)X0 + ((uint32_t)cx << 8), H0 = (uint32_t)Y0 + ((uint32_t)cy << 8);
  const uint16_t *vram_now = copy->vram_override ? copy->vram_override : copy->vram;
  if (!sample_runs(g, W0, H0, A, C, m, r->m7sel & 1, !one_pass, vram_now, tiles, colours, &differing)) return false;
  copy->m7_margin_colours = colours;
  ppu_runLine(copy, line);
  copy->m7_margin_colours = NULL;
  g->course_lines++;
  g->corrected_samples += differing;
  return true;
}
