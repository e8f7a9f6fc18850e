// HUD-layer separation and the wide lines. Every rendered line is split into a scene plane and
// a HUD plane at 256 pixels, and rebuilt 398 and 796 pixels wide (again as scene and HUD planes)
// by re-rendering it on private copies of the picture unit with margins, with the HUD sprites
// moved out of the way, the panorama continued, the vehicles and the ground widened, and the
// HUD anchored to the outer edges. The real unit is only read, but for the panorama's map
// words, which a pass writes into the unit's VRAM for its render and puts back right after it.
// A wide width named in skip_wide is left out altogether (the main loop builds only the width
// it presents).
//
// A copy takes the unit's registers, OAM, CGRAM and caches (of the sprite line lists only the
// one of its line, made after the pass has changed OAM, and none when the render is told with
// kPpuNoLineSprites to leave every sprite out); it reads the unit's VRAM in place
// unless a pass changes VRAM of its own (rebuilt vehicle graphics, or the panorama of a unit
// that reads VRAM it does not own). Such a pass runs on ppu_copy_a or ppu_copy_b with VRAM of
// their own, refreshed from the unit at the first line of each frame (or when the unit's VRAM
// address moved) and otherwise put back word by word from the log of what the previous pass
// changed. The OAM-range captures need no copy: the unit's sprites of the range alone are
// evaluated again, read-only.
#include <stddef.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/hud_layers.h"

namespace {

enum { kOrigin = kPpuLineOrigin, kPitch796 = kHovraWidth796 * 4, kWordBg3 = 0x0200, kShiftPrepass = 199 };


inline bool is_bg3(uint16_t w) { return (w & 0x0F00) == kWordBg3; }
inline bool is_sprite(uint16_t w) { return (w & 0x0D00) == 0x0400; }
inline uint16_t main_word(const Ppu *p, int x) { return p->main_line[x + kOrigin]; }

inline int sprite_x9(const Ppu *p, int s) {
  return (p->oam[2 * s] & 0xFF) | ((p->oam_high[s >> 2] >> ((s & 3) * 2)) & 1) << 8;
}
inline void set_sprite_x9(Ppu *p, int s, int x9) {
  p->oam[2 * s] = (uint16_t)((p->oam[2 * s] & 0xFF00) | (x9 & 0xFF));
  const int sh = (s & 3) * 2;
  p->oam_high[s >> 2] = (uint8_t)((p->oam_high[s >> 2] & ~(1 << sh)) | ((x9 >> 8) & 1) << sh);
}
inline bool sprite_covers(const Ppu *p, int s, int line) {
  const int y = p->oam[2 * s] >> 8;
  const int large = (p->oam_high[s >> 2] >> ((s & 3) * 2 + 1)) & 1;
  const int h = PpuSpriteSize(p->regs.obsel, large) >> ((p->regs.setini >> 1) & 1);
  return ((line - 1 - y) & 255) < h;
}
// X = -256: off every line.
inline void park(Ppu *p, int s) { set_sprite_x9(p, s, 0x100); }
// X 0 and a Y that keeps the sprite off this line.
inline uint16_t hide_word(int line) { return (uint16_t)((line + 64) * 256); }
inline void set_bit(uint8_t *map, int s) { map[s >> 3] |= (uint8_t)(1 << (s & 7)); }
inline bool bit_of(const uint8_t *map, int s) { return (map[s >> 3] >> (s & 7)) & 1; }

// The bits of sprites first .. end - 1 in the 64-sprite word of sprites lo .. lo + 63.
inline uint64_t range_bits(int first, int end, int lo) {
  const int a = first < lo ? 0 : first - lo, b = end > lo + 64 ? 64 : end - lo;
  if (b <= a) return 0;
  return (b - a == 64 ? ~0ull : (1ull << (b - a)) - 1) << a;
}

typedef uint16_t Words8 __attribute__((vector_size(16)));
typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef uint32_t Cols4 __attribute__((vector_size(16)));
typedef uint8_t Bytes4 __attribute__((vector_size(4)));
typedef uint16_t Words4 __attribute__((vector_size(8)));

inline Cols4 load4(const uint32_t *p) {
  Cols4 v;
  memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(uint32_t *p, Cols4 v) { memcpy(p, &v, sizeof v); }
// All ones in the lanes whose byte of m[0..3] (0 or 1) is 1.
inline Cols4 widen_mask(const uint8_t *m) {
  Bytes4 b;
  memcpy(&b, m, 4);
  return (Cols4){} - __builtin_convertvector(b, Cols4);
}
// Bit k - k0 for each 8-byte group k (k0 <= k < k1) of v that is not all zero.
inline uint32_t group_bits(const uint8_t *v, int k0, int k1) {
  uint32_t bits = 0;
  for (int k = k0; k < k1; k++) {
    uint64_t q;
    memcpy(&q, v + 8 * k, 8);
    bits |= (uint32_t)(q != 0) << (k - k0);
  }
  return bits;
}

// The margin sprite tags laid over a line buffer's words `plain` into `dst` (the same or another
// buffer) for columns x0 .. x1 - 1: a tag wins where it has a colour and outranks the word.
void lay_tags(uint16_t *dst, const uint16_t *plain, const uint16_t *tags, int x0, int x1) {
  int x = x0;
#if defined(__SSE2__)
  // The larger of the word and the tag without colour (0): b + (a - b saturated) is max(a, b).
  const __m128i colour = _mm_set1_epi16(0xFF), zero = _mm_setzero_si128();
  for (; x + 8 <= x1; x += 8) {
    const __m128i t = _mm_loadu_si128((const __m128i *)(tags + x));
    const __m128i p = _mm_loadu_si128((const __m128i *)(plain + x));
    const __m128i tc = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(t, colour), zero), t);
    _mm_storeu_si128((__m128i *)(dst + x), _mm_add_epi16(tc, _mm_subs_epu16(p, tc)));
  }
#endif
  for (; x < x1; x++) {
    const uint16_t t = tags[x], p = plain[x];
    dst[x] = ((t & 0xFF) && t > p) ? t : p;
  }
}

// The split of a line's 256 columns by `mask` (1: HUD) into `hud` and `scene` and, when given,
// the middles of the wide planes; returns the number of HUD columns.
template <bool W398, bool W796>
int split_centre(const uint32_t *src, const uint8_t *mask, uint32_t *hud, uint32_t *scene, uint32_t *hud_398,
                 uint32_t *scene_398, uint32_t *hud_796, uint32_t *scene_796) {
  Cols4 counts = {0, 0, 0, 0};
  for (int x = 0; x < 256; x += 4) {
    const Cols4 keep = widen_mask(mask + x);  // all ones for a HUD column
    counts -= keep;
    const Cols4 p = load4(src + x);
    const Cols4 h = (p | 0xFF000000u) & keep, sc = p & ~keep;
    store4(hud + x, h), store4(scene + x, sc);
    if (W398) store4(hud_398 + x, h), store4(scene_398 + x, sc);
    if (W796) store4(hud_796 + x, h), store4(scene_796 + x, sc);
  }
  return (int)(counts[0] + counts[1] + counts[2] + counts[3]);
}

// dst[x] |= src[x] for x in x0 .. x1 - 1, both multiples of 8.
inline void or_bytes(uint8_t *dst, const uint8_t *src, int x0, int x1) {
  for (int x = x0; x < x1; x += 8) {
    uint64_t d, v;
    memcpy(&d, dst + x, 8);
    memcpy(&v, src + x, 8);
    d |= v;
    memcpy(dst + x, &d, 8);
  }
}

inline const uint16_t *vram_of(const Ppu *p) { return p->vram_override ? p->vram_override : p->vram; }

// Everything of the unit but the frame's layer captures, the renderer caches, the line buffers
// (every render fills what it reads of them) and VRAM. A copy keeps caches of its own: every
// render of a copy first makes its sprite list of the line from its OAM (prepare()), and the
// colour cache is checked against CGRAM and the brightness before every use.
//
// With `margins` (not 0) the copy gets that much extra space and no margin policies instead of the
// unit's (as PpuSetExtraSpace gives), which are then not copied.
void copy_state(Ppu *dst, const Ppu *src, unsigned margins = 0) {
  auto span = [&](size_t from, size_t to) { memcpy((uint8_t *)dst + from, (const uint8_t *)src + from, to - from); };
  span(0, offsetof(Ppu, layer_capture));
  const size_t policies = offsetof(Ppu, bg1_palette) + sizeof src->bg1_palette;
  const size_t policies_end = offsetof(Ppu, win_expand_mode) + sizeof src->win_expand_mode;
  span(margins ? policies_end : policies, offsetof(Ppu, cache));
  span(offsetof(Ppu, obj_capture) + sizeof src->obj_capture, offsetof(Ppu, vram));
  dst->render_flags &= ~(uint32_t)(kPpuKeepBgWords | kPpuNoLineSprites);
  if (margins) PpuSetExtraSpace(dst, margins);
}

// A copy renders only the line it was made for: its sprite list of that line alone is brought
// up to its OAM, instead of the lists of all lines.
void prepare(Ppu *c, int line) { PpuWsPrepareLineSprites(c, line); }
// The same, with the parked sprites (bits clear in `keep`) left out of the line's list: parked at
// X -256 they take no part in a line whose margins are at most 192 pixels wide (not even in the
// sprite limits), so the copy's evaluation need not look at them.
void prepare_kept(Ppu *c, int line, const uint8_t keep[16]) {
  prepare(c, line);
  if (line < 1 || line > 224 || c->extra_space > 192) return;
  uint64_t k[2] = {0, 0};
  for (int j = 0; j < 16; j++) k[j >> 3] |= (uint64_t)keep[j] << (8 * (j & 7));
  c->cache.obj_lines[line][0] &= k[0];
  c->cache.obj_lines[line][1] &= k[1];
}

// A copy that reads `src`'s VRAM in place (with `margins`, see copy_state).
void begin_shared(Ppu *dst, const Ppu *src, unsigned margins = 0) {
  copy_state(dst, src, margins);
  dst->vram_override = vram_of(src);
}

// A copy with VRAM of its own equal to the unit's (slot 0 = ppu_copy_a, 1 = ppu_copy_b), with
// `margins` of extra space (see copy_state).
void begin_writable(HovraLayers *L, int slot, Ppu *dst, const Ppu *src, unsigned margins) {
  auto &st = L->vram_state[slot];
  const uint16_t *v = vram_of(src);
  copy_state(dst, src, margins);
  if (st.source != src || st.source_vram_addr != src->vram_addr || st.overflow) {
    memcpy(dst->vram, v, sizeof dst->vram);
    st.source = src;
    st.source_vram_addr = src->vram_addr;
    st.overflow = 0;
  } else {
    for (uint32_t i = 0; i < st.count; i++) {
      const uint32_t a = st.start[i], n = st.length[i];
      if (n == 1) dst->vram[a] = v[a];
      else memcpy(dst->vram + a, v + a, (size_t)n * 2);
    }
  }
  st.count = 0;
  dst->vram_override = NULL;
}

void log_vram(HovraLayers *L, int slot, uint32_t start, uint32_t length) {
  auto &st = L->vram_state[slot];
  start &= 0x7FFF;
  if (length == 1 && st.count < 2048) {
    st.start[st.count] = (uint16_t)start;
    st.length[st.count++] = 1;
    return;
  }
  if (start + length > 0x8000) {  // wraps: two pieces
    const uint32_t first = 0x8000 - start;
    log_vram(L, slot, start, first);
    log_vram(L, slot, 0, length - first);
    return;
  }
  if (st.count >= 2048) {
    st.overflow = 1;
    return;
  }
  st.start[st.count] = (uint16_t)start;
  st.length[st.count] = (uint16_t)length;
  st.count++;
}

void log_vehicle_graphics(HovraLayers *L, int slot) {
  for (const HovraVehicleRecord &r : L->vehicles.records)
    if (r.valid && r.reconstructed) log_vram(L, slot, (uint32_t)r.graphics_vram, 512);
}

// The HUD sprites of the game's composition go off the line: sprites 0-67, sprites 68-115 at Y 0
// and the $8080 placeholders with X bit 8. `keep` receives the others.
void park_hud_sprites_now(Ppu *c, uint8_t keep[16]) {
  memset(keep, 0, 16);
  // Sprites 0-67 whole, four at a time (X low byte 0, X bits 8 set).
  for (int g = 0; g < 17; g++) {
    Words8 v;
    memcpy(&v, c->oam + 8 * g, 16);
    v &= (Words8){0xFF00, 0xFFFF, 0xFF00, 0xFFFF, 0xFF00, 0xFFFF, 0xFF00, 0xFFFF};
    memcpy(c->oam + 8 * g, &v, 16);
    c->oam_high[g] |= 0x55;
  }
#if defined(__SSE2__)
  // Sprites 4g .. 4g + 3: their first words are words 0, 2, 4 and 6 of eight OAM words, and
  // their X bits 8 bits 0, 2, 4 and 6 of one high-table byte.
  const __m128i first_words = _mm_set_epi16(0, -1, 0, -1, 0, -1, 0, -1);
  const __m128i x8_bits = _mm_set_epi16(0, 64, 0, 16, 0, 4, 0, 1);
  const __m128i placeholder = _mm_set1_epi16((short)0x8080), low_byte = _mm_set1_epi16(0x00FF);
  uint64_t kept = 0;  // bit s - 64: sprite s is kept
  for (int g = 17; g < 32; g++) {
    __m128i v = _mm_loadu_si128((const __m128i *)(c->oam + 8 * g));
    const uint8_t hb = c->oam_high[g];
    const __m128i x8 = _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16(hb), x8_bits), x8_bits);
    __m128i hud = _mm_and_si128(_mm_cmpeq_epi16(v, placeholder), x8);
    if (g < 29) hud = _mm_or_si128(hud, _mm_cmpeq_epi16(_mm_srli_epi16(v, 8), _mm_setzero_si128()));
    hud = _mm_and_si128(hud, first_words);
    v = _mm_andnot_si128(_mm_and_si128(hud, low_byte), v);
    _mm_storeu_si128((__m128i *)(c->oam + 8 * g), v);
    // Bytes 0, 2, 4 and 6 of the packed lanes: the parked sprites' X bits 8.
    const unsigned parked = (unsigned)_mm_movemask_epi8(_mm_packs_epi16(hud, hud)) & 0x55;
    c->oam_high[g] = (uint8_t)(hb | parked);
    unsigned h = (parked | parked >> 1) & 0x33;
    h = (h | h >> 2) & 0x0F;  // bit k: sprite 4g + k parks
    kept |= (uint64_t)(~h & 15) << (4 * g - 64);
  }
  for (int j = 0; j < 8; j++) keep[8 + j] = (uint8_t)(kept >> (8 * j));
#else
  for (int s = 68; s < 128; s++) {
    const uint16_t w = c->oam[2 * s];
    const bool hud = (s <= 115 && (w >> 8) == 0) || (w == 0x8080 && (sprite_x9(c, s) & 0x100));
    if (hud) park(c, s);
    else set_bit(keep, s);
  }
#endif
}

// The same, remembering the last OAM parked and its result: the OAM seldom changes between the
// lines of a frame.
void park_hud_sprites(Ppu *c, uint8_t keep[16]) {
  struct ParkedOam {
    bool valid;
    uint16_t oam[256], parked[256];
    uint8_t high[32], parked_high[32], keep[16];
  };
  static thread_local ParkedOam s_last;
  ParkedOam &m = s_last;
  if (m.valid && memcmp(m.oam, c->oam, sizeof m.oam) == 0 && memcmp(m.high, c->oam_high, sizeof m.high) == 0) {
    memcpy(c->oam, m.parked, sizeof m.parked);
    memcpy(c->oam_high, m.parked_high, sizeof m.parked_high);
    memcpy(keep, m.keep, sizeof m.keep);
    return;
  }
  memcpy(m.oam, c->oam, sizeof m.oam);
  memcpy(m.high, c->oam_high, sizeof m.high);
  park_hud_sprites_now(c, keep);
  memcpy(m.parked, c->oam, sizeof m.parked);
  memcpy(m.parked_high, c->oam_high, sizeof m.parked_high);
  memcpy(m.keep, keep, sizeof m.keep);
  m.valid = true;
}

// A copy wanted in its margins only and without sprite limits needs no sprite that lies wholly
// between the margins: such sprites leave the line's list (not while the HUD band shifts
// sprites, which may move them out).
void drop_centre_sprites(Ppu *c, int line) {
  if (!(c->render_flags & 8) || !(c->render_flags & kPpuMarginsOnly) || c->hud_oam_band_line) return;
  for (int w = 0; w < 2; w++) {
    uint64_t &bits = c->cache.obj_lines[line][w];
    for (uint64_t b = bits; b; b &= b - 1) {
      const int s = w * 64 + __builtin_ctzll(b);
      const int x9 = sprite_x9(c, s);
      const int large = (c->oam_high[s >> 2] >> ((s & 3) * 2 + 1)) & 1;
      if (x9 + PpuSpriteSize(c->regs.obsel, large) <= 256) bits &= ~(1ull << (s & 63));
    }
  }
}

// ---- the 796 margin-sprite pre-pass ----

// The pre-pass on a copy of the unit (below).
bool prepass_on_copy(HovraLayers *L, const Ppu *ppu, int line, bool vehicles);

// The sprites 68-127 the game's composition has for the HUD (park_hud_sprites parks them).
inline bool hud_sprite(const Ppu *p, int s) {
  const uint16_t w = p->oam[2 * s];
  return (s <= 115 && (w >> 8) == 0) || (w == 0x8080 && (sprite_x9(p, s) & 0x100));
}

// Columns -71 .. 198 of a side's picture (shifted right by 199) are the left margin, columns
// 57 .. 326 (shifted left) the right one.
inline int prepass_x0(int side) { return side == 0 ? -kHovraMargin398 : 256 + kHovraMargin398 - kHovraMargin796; }

// The sprites the pre-pass keeps for each side, whatever the line (bit s of kept[side][s >> 6]),
// and their X there (what the copy's placement would give), for one OAM and the frame's flags.
// Without the HUD band's shift a side keeps only the sprites whose columns reach its margin:
// the others draw nothing there, and the sprites' order among those that do stays the same.
struct PrepassSprites {
  bool valid;
  uint16_t oam[256];
  uint8_t high[32], obsel, interlace, whole_upload, hide_wrapped, band;
  uint64_t kept[2][2];
  int16_t xs[2][128];
  // The sprites kept for a side, with their Y and rows (sprite s reaches line l when
  // (l - 1 - y) & 255 < rows, as PpuWsSpritesOnLine has it).
  int count;
  uint8_t list[128], y[128], rows[128];
};

// The last OAM's (the OAM seldom changes between the lines of a frame).
const PrepassSprites &prepass_sprites(const Ppu *ppu, const HovraLayerFlags &f) {
  static thread_local PrepassSprites s_last;
  PrepassSprites &m = s_last;
  const uint8_t band = ppu->hud_oam_band_line != 0, interlace = (ppu->regs.setini >> 1) & 1;
  if (m.valid && m.obsel == ppu->regs.obsel && m.interlace == interlace && m.whole_upload == f.oam_whole_upload &&
      m.hide_wrapped == f.hide_wrapped_sprites && m.band == band && memcmp(m.oam, ppu->oam, sizeof m.oam) == 0 &&
      memcmp(m.high, ppu->oam_high, sizeof m.high) == 0)
    return m;
  memcpy(m.oam, ppu->oam, sizeof m.oam);
  memcpy(m.high, ppu->oam_high, sizeof m.high);
  m.obsel = ppu->regs.obsel, m.whole_upload = f.oam_whole_upload, m.hide_wrapped = f.hide_wrapped_sprites;
  m.band = band, m.interlace = interlace;
  m.valid = true;
  memset(m.kept, 0, sizeof m.kept);
  m.count = 0;
  const int limit = f.oam_whole_upload ? 256 : 327;
  for (int s = 0; s < 128; s++) {
    if (!f.oam_whole_upload && (s < 68 || hud_sprite(ppu, s))) continue;
    const int x9 = sprite_x9(ppu, s);
    const int x = x9 >= limit ? x9 - 512 : x9;
    if (x == -256 || (f.hide_wrapped_sprites && (x9 & 0x100))) continue;
    const int large = (ppu->oam_high[s >> 2] >> ((s & 3) * 2 + 1)) & 1;
    const int size = PpuSpriteSize(ppu->regs.obsel, large);
    for (int side = 0; side < 2; side++) {
      const int nx = x + (side == 0 ? kShiftPrepass : -kShiftPrepass);
      if (nx < -134 || nx > 326) continue;
      const int x0 = prepass_x0(side);
      if (!band && (nx + size <= x0 || nx >= x0 + kHovraMargin796)) continue;
      m.kept[side][s >> 6] |= 1ull << (s & 63);
      m.xs[side][s] = (int16_t)nx;
    }
    if ((m.kept[0][s >> 6] | m.kept[1][s >> 6]) >> (s & 63) & 1) {
      m.list[m.count++] = (uint8_t)s;
      m.y[s] = (uint8_t)(ppu->oam[2 * s] >> 8);
      m.rows[s] = (uint8_t)(size >> interlace);
    }
  }
  return m;
}

// The sprite words of the margins (the backdrop word but for the sprites' pixels; a side whose
// bit of margin_sprite_sides is clear has no sprite pixel, and its words are not read): per
// side, the sprites kept for the margins moved by kShiftPrepass towards it and drawn 398 wide,
// as on a copy of the unit with every other sprite off the line. True when a sprite pixel lands
// in a margin.
//
// With the vehicles' records (they write sprites and graphics of their own) or a unit that renders
// its margins only, the sides are drawn on a copy; otherwise from the unit alone: only the
// sprites that reach the line take part, and their Y and size stay as they are.
bool margin_sprite_prepass(HovraLayers *L, const Ppu *ppu, int line) {
  const HovraLayerFlags &f = L->flags;
  const bool vehicles = !f.oam_whole_upload && L->vehicles.active;
  if (!((ppu->regs.tm | ppu->regs.ts) & 0x10) || vehicles || (ppu->render_flags & kPpuMarginsOnly)) {
    memset(L->margin_sprite_tags, 0, sizeof L->margin_sprite_tags);
    L->margin_sprite_sides = 3;
    if (!((ppu->regs.tm | ppu->regs.ts) & 0x10)) return false;
    return prepass_on_copy(L, ppu, line, vehicles);
  }
  const PrepassSprites &ps = prepass_sprites(ppu, f);
  // The kept sprites that reach the line.
  uint64_t on[2] = {0, 0};
  for (int i = 0; i < ps.count; i++) {
    const int s = ps.list[i];
    if (((line - 1 - ps.y[s]) & 255) < ps.rows[s]) on[s >> 6] |= 1ull << (s & 63);
  }
  L->margin_sprite_sides = 0;
  // A side's tags are read only where its bit is set.
  for (int side = 0; side < 2; side++) {
    const uint64_t kept[2] = {on[0] & ps.kept[side][0], on[1] & ps.kept[side][1]};
    if (!(kept[0] | kept[1])) continue;
    uint16_t *tags = L->margin_sprite_tags + (side == 0 ? 0 : kHovraMargin796 + 256);
    const int x0 = prepass_x0(side);
    // A sprite word's colour byte is never 0, the backdrop word's always.
    if (PpuWsMovedSpriteLine(ppu, line, kept, ps.xs[side], kHovraMargin398, x0, x0 + kHovraMargin796, tags))
      L->margin_sprite_sides |= (uint8_t)(1 << side);
  }
  return L->margin_sprite_sides != 0;
}

bool prepass_on_copy(HovraLayers *L, const Ppu *ppu, int line, bool vehicles) {
  const HovraLayerFlags &f = L->flags;
  for (int side = 0; side < 2; side++) {
    const int shift = side == 0 ? -kShiftPrepass : kShiftPrepass;
    // A side none of whose sprites reaches the line needs no copy.
    if (vehicles && !HovraVehiclesReachLine(&L->vehicles, shift, kHovraMargin398, &ppu->regs, line)) continue;
    Ppu *c = &L->ppu_copy_b;
    if (vehicles) begin_writable(L, 1, c, ppu, kHovraMargin398);
    else begin_shared(c, ppu, kHovraMargin398);
    PpuClearOverlayBindings(c);
    PpuSetWidescreenLineEnhancer(c, NULL, NULL);
    c->pixels = L->wide_796;
    c->pitch = kPitch796;
    bool covering = false;
    if (vehicles) {
      HovraVehiclesApplyOffset(&L->vehicles, c, shift);
      log_vehicle_graphics(L, 1);
      for (int s = 0; s < 128; s++)
        if (bit_of(c->left_hints, s) && sprite_covers(c, s, line)) covering = true;
    } else {
      uint8_t cand[16];
      if (f.oam_whole_upload) {
        memset(cand, 0xFF, sizeof cand);
      } else {
        park_hud_sprites(c, cand);
        c->render_flags |= 8;
      }
      uint8_t left[16] = {0}, right[16] = {0};
      const int limit = f.oam_whole_upload ? 256 : 327;
      const uint16_t hide = hide_word(line);
      for (int s = 0; s < 128; s++) {
        const int x9 = sprite_x9(c, s);
        const int x = x9 >= limit ? x9 - 512 : x9;
        if (!bit_of(cand, s) || x == -256 || (f.hide_wrapped_sprites && (x9 & 0x100))) {
          c->oam[2 * s] = hide;
          continue;
        }
        const int nx = x - shift;
        if (nx < -134 || nx > 326) {
          c->oam[2 * s] = hide;
          continue;
        }
        set_sprite_x9(c, s, nx & 0x1FF);
        set_bit(left, s);
        if (nx >= 256) set_bit(right, s);
        if (sprite_covers(c, s, line)) covering = true;
      }
      PpuWsSetOamLeftHints(c, left);
      PpuWsSetOamRightHints(c, right);
    }
    if (!covering) continue;
    // The history decides nothing: every sprite left on the line is in the left hints.
    if (!vehicles) c->hist_last_line = (int16_t)(line - 1);
    c->regs.tm = c->regs.ts = c->regs.cgadsub = 0;
    c->render_flags |= 8;
    c->pixels = NULL;
    // Only the sprite line buffer is wanted.
    prepare(c, line);
    PpuWsRunSpriteLine(c, line);
    // Copy entry index = column + 272 of the copy, whose picture is shifted by `shift`.
    if (side == 0)
      memcpy(L->margin_sprite_tags, c->obj_line + (-kHovraMargin796 + 471), kHovraMargin796 * 2);
    else
      memcpy(L->margin_sprite_tags + kHovraMargin796 + 256, c->obj_line + (256 + 73), kHovraMargin796 * 2);
  }
  unsigned colours = 0;
  for (uint16_t w : L->margin_sprite_tags) colours |= w & 0xFFu;
  return colours != 0;
}

// ---- the panorama above the horizon ----

struct PanoramaLayer {
  uint8_t tile16_bit, sc;
  int vbase, vmax, row_lo, row_hi, width;
  uint16_t map;
};
const PanoramaLayer kPanorama[2] = {{0x10, 0x79, 36, 223, 4, 10, 896, 0x7800}, {0x20, 0x71, 92, 167, 11, 17, 768, 0x7000}};

// True when the panorama rewrites map row R (row of the line) of `layer`, whose piece is J.
bool panorama_row(const HovraLayers *L, const PpuRegs *r, int layer, int line, int *J, int *R) {
  const PanoramaLayer &P = kPanorama[layer];
  const int H = r->hofs[layer], V = r->vofs[layer];
  if ((r->bgmode & P.tile16_bit) || r->bgsc[layer] != P.sc || H > 255 || V < P.vbase || V - P.vbase > P.vmax)
    return false;
  if ((V - P.vbase) % 56 && !L->flags.race_hud_tags) return false;
  *J = (V - P.vbase) / 56, *R = (line + V) / 8;
  return *R - 7 * *J >= P.row_lo && *R - 7 * *J <= P.row_hi;
}

// True when the panorama rewrites anything of the line's map rows (a Mode 1 line 1-47).
bool panorama_rewrites(const HovraLayers *L, const Ppu *real, int line) {
  int J, R;
  return panorama_row(L, &real->regs, 0, line, &J, &R) || panorama_row(L, &real->regs, 1, line, &J, &R);
}

// Map words of the panorama, in the order they are written: at most 69 a layer (34 of the
// first range of two passes and 35 of the second, 50 of one pass 71 wide). `old` keeps what
// they replaced.
struct PanoramaWrites {
  int count;
  uint16_t addr[160], word[160], old[160];
};

// The words of the first range of columns (bit 0 of `ranges`: all of one pass, or of the first
// of two passes) and of the second (bit 1: what the second of two passes adds), layer by layer.
// They come from the unit's VRAM as it stands (the panorama is made of its own map rows).
//
// A layer's map rows lie in a map of its own: BG1's rows R with R - 7J <= 10 and J <= 3 in
// $7800-$7FFF, BG2's (R - 7J <= 17, J <= 2) in $7000-$77FF. A range spans fewer than 64 map
// columns, so it writes no address twice.
void panorama(const HovraLayers *L, const Ppu *real, int line, int m, bool two_pass, int ranges, PanoramaWrites *w) {
  const PpuRegs *r = &real->regs;
  const uint16_t *rv = vram_of(real);
  w->count = 0;
  for (int layer = 0; layer < 2; layer++) {
    const PanoramaLayer &P = kPanorama[layer];
    const int H = r->hofs[layer];
    int J, R;
    if (!panorama_row(L, r, layer, line, &J, &R)) continue;
    auto rewrite = [&](int k) {
      int x = (256 * J + 8 * k) % P.width;
      if (x < 0) x += P.width;
      const int h = x / 256;
      const uint32_t dst = (uint32_t)(P.map + 32 * R + (k & 31) + ((k & 32) ? 0x400 : 0)) & 0x7FFF;
      const uint32_t src = (uint32_t)(P.map + 32 * (R - 7 * J + 7 * h) + (x % 256) / 8) & 0x7FFF;
      w->addr[w->count] = (uint16_t)dst;
      w->word[w->count++] = rv[src];
    };
    const int c0 = (H - m + 512) / 8;
    const int E = two_pass ? (H - 1) / 8 : (H + m + 255) / 8;
    if ((ranges & 1) && c0 - 64 <= E)
      for (int k = c0 - 64; k == c0 - 64 || k <= E - 1; k++) rewrite(k);
    if (two_pass && (ranges & 2)) {
      const int k0 = H / 8 + 32, k1 = (H + 525) / 8;
      for (int k = k0; k <= k1; k++) rewrite(k);
    }
  }
}

// Writes them into `vram`, keeping what they replace.
void panorama_apply(PanoramaWrites *w, uint16_t *vram) {
  for (int i = 0; i < w->count; i++) {
    w->old[i] = vram[w->addr[i]];
    vram[w->addr[i]] = w->word[i];
  }
}
// Last first: a word written twice gets back what it held before the first write.
void panorama_undo(const PanoramaWrites *w, uint16_t *vram) {
  for (int i = w->count - 1; i >= 0; i--) vram[w->addr[i]] = w->old[i];
}
// True when every word is the one `vram` already holds at its address.
bool panorama_in_place(const PanoramaWrites *w, const uint16_t *vram) {
  for (int i = 0; i < w->count; i++)
    if (vram[w->addr[i]] != w->word[i]) return false;
  return true;
}

// ---- margin split ----

void split_margin(const HovraLayers *L, const Ppu *c, const uint32_t *wide, uint32_t *scene, uint32_t *hud, int m,
                  int x0, int x1, int by_oam) {
  const HovraLayerFlags &f = L->flags;
  const bool tags = f.race_hud_tags || f.screen_hud_tags;
  const uint16_t *words = c->main_line + kOrigin - m;  // indexed by wide column
  if (by_oam || !tags) {  // the whole margin goes one way
    if (by_oam) {
      // The HUD's margins are cleared by the caller.
      memcpy(scene + x0, wide + x0, (size_t)(x1 - x0) * 4);
    } else {
      for (int x = x0; x < x1; x++) hud[x] = wide[x] | 0xFF000000u;
      memset(scene + x0, 0, (size_t)(x1 - x0) * 4);
    }
    return;
  }
  const uint32_t sprites = f.oam_whole_upload ? 1u : 0u;
  for (int x = x0; x < x1; x++) {
    const uint16_t w = words[x];
    const uint32_t to_hud = 0u - ((uint32_t)is_bg3(w) | ((uint32_t)is_sprite(w) & sprites));
    const uint32_t p = wide[x];
    hud[x] = (p | 0xFF000000u) & to_hud;
    scene[x] = p & ~to_hud;
  }
}

void wide_line(HovraLayers *L, Ppu *ppu, int line, bool eligible, int width, int by_oam) {
  const HovraLayerFlags &f = L->flags;
  const int row = line - 1;
  const bool w398 = width == kHovraWidth398;
  if (L->skip_wide & (w398 ? kHovraSkip398 : kHovraSkip796)) return;
  const int m = w398 ? kHovraMargin398 : kHovraMargin796;
  uint32_t *scene = (w398 ? L->scene_398 : L->scene_796) + row * width;
  uint32_t *hud = (w398 ? L->hud_398 : L->hud_796) + row * width;
  // The copies draw into one row (pitch 0), split from there into the planes.
  uint32_t *trow = L->wide_row;
  const uint8_t blank_bit = w398 ? kHovraBlankMargins398 : kHovraBlankMargins796;
  const uint8_t clear_bit = w398 ? kHovraClearHudMargins398 : kHovraClearHudMargins796;
  if (!eligible) {
    L->blank_rows[row] &= (uint8_t)~clear_bit;
    // The margins stay empty: no scene, an opaque black HUD.
    if (!(L->blank_rows[row] & blank_bit)) {
      static uint32_t opaque_black[kHovraMargin796];
      if (!opaque_black[0])
        for (uint32_t &p : opaque_black) p = 0xFF000000u;
      memset(scene, 0, (size_t)m * 4);
      memset(scene + m + 256, 0, (size_t)(width - m - 256) * 4);
      memcpy(hud, opaque_black, (size_t)m * 4);
      memcpy(hud + m + 256, opaque_black, (size_t)(width - m - 256) * 4);
      L->blank_rows[row] |= blank_bit;
    }
  } else {
    L->blank_rows[row] &= (uint8_t)~blank_bit;
    if (!by_oam) {
      L->blank_rows[row] &= (uint8_t)~clear_bit;
    } else if (!(L->blank_rows[row] & clear_bit)) {
      // The margins go to the scene whole: the HUD's stay transparent.
      memset(hud, 0, (size_t)m * 4);
      memset(hud + m + 256, 0, (size_t)(width - m - 256) * 4);
      L->blank_rows[row] |= clear_bit;
    }
    // Every margin pixel is split below: [0, m) after the first pass, [m + 256, width) after
    // the last.
    const int mode = ppu->regs.bgmode & 7;
    const bool margin_sprites = !w398 && margin_sprite_prepass(L, ppu, line);
    // Where the panorama rewrites map rows, the two margins of a 796 line read different words
    // of the same map entries (the map is 512 pixels wide): each margin gets a render of its
    // own. Without rewrites one render draws both.
    const bool rewrites = mode == 1 && line <= 47 && panorama_rewrites(L, ppu, line);
    int passes = (!w398 && rewrites) ? 2 : 1;
    // Only the panorama and the vehicles write the copy's VRAM: without them it reads the unit's.
    // The panorama alone writes into the unit's own VRAM for the render and puts the words back
    // after it (nothing else reads that VRAM meanwhile).
    const bool writes_vram = (rewrites && ppu->vram_override) || (w398 && !f.oam_whole_upload && L->vehicles.active);
    const bool in_place = rewrites && !writes_vram;
    // In place, the words of the first range and those the second pass adds, taken before any
    // is written. The second pass's VRAM is the first pass's with the added words written over
    // it (the old order, layer by layer, is the same: the layers write different maps). Where
    // the added words are those the first pass leaves already, both passes read the same VRAM:
    // one render of it draws both margins.
    PanoramaWrites first, added;
    first.count = added.count = 0;
    if (in_place) {
      panorama(L, ppu, line, m, passes == 2, 1, &first);
      if (passes == 2) {
        panorama(L, ppu, line, m, true, 2, &added);
        panorama_apply(&first, ppu->vram);
        if (panorama_in_place(&added, ppu->vram)) passes = 1;
        panorama_undo(&first, ppu->vram);
      }
    }
    for (int pass = 0; pass < passes; pass++) {
      Ppu *c = &L->ppu_copy_a;
      if (writes_vram) begin_writable(L, 0, c, ppu, (unsigned)m);
      else begin_shared(c, ppu, (unsigned)m);
      c->pixels = trow;
      c->pitch = 0;
      // The centre comes from the unit's own line; of the copy's line buffers only the main
      // screen is read (split_margin).
      c->render_flags |= kPpuMarginsOnly | kPpuRowOnly;
      if (passes == 2) c->render_flags |= pass == 0 ? kPpuMarginsLeftOnly : kPpuMarginsRightOnly;
      PpuClearOverlayBindings(c);
      PpuSetWidescreenLayerClamp(c, line <= 48 ? 4 : 0);
      PpuSetWidescreenLineEnhancer(c, NULL, NULL);
      if (in_place) {
        panorama_apply(&first, ppu->vram);
        if (pass == 1) panorama_apply(&added, ppu->vram);
      } else if (rewrites) {
        PanoramaWrites pano;
        panorama(L, ppu, line, m, passes == 2, passes == 2 && pass == 1 ? 3 : 1, &pano);
        for (int i = 0; i < pano.count; i++) {
          c->vram[pano.addr[i]] = pano.word[i];
          log_vram(L, 0, pano.addr[i], 1);
        }
      }
      if (!w398) {
        if (margin_sprites) {
          PpuSetWidescreenLineEnhancer(c, HovraLayersLineEnhancer, L);
          // The copy draws BG1's margins itself, so its line buffers are the plain line.
          c->render_flags |= kPpuEnhancerKeepsViewport;
        }
      } else if (f.oam_whole_upload) {
        const uint8_t none[16] = {0};
        PpuWsSetOamLeftHints(c, none);
        PpuWsSetOamRightHints(c, none);
        c->render_flags |= 8;
        if (f.hide_wrapped_sprites) {
          const uint16_t hide = hide_word(line);
          for (int s = 0; s < 128; s++)
            if (sprite_x9(c, s) & 0x100) c->oam[2 * s] = hide;
        }
      } else if (L->vehicles.active) {
        HovraVehiclesApply(&L->vehicles, c);
        log_vehicle_graphics(L, 0);
      }
      uint8_t keep[16];
      const bool parking = w398 && !f.oam_whole_upload && !L->vehicles.active;
      if (parking) {
        park_hud_sprites(c, keep);
        PpuWsSetOamLeftHints(c, keep);
        PpuWsSetOamRightHints(c, keep);
        c->render_flags |= 8;
      }
      // No sprite is evaluated (796), or every sprite that may reach this line is in the left
      // hints: the sprite history, which only lets sprites outside the hints into the left
      // margin, decides nothing.
      if (!w398 || parking) c->hist_last_line = (int16_t)(line - 1);
      if (!w398) {
        // The line is drawn without its sprites, which are not even evaluated (the margin
        // sprites come from the pre-pass).
        c->render_flags |= kPpuNoLineSprites;
      } else {
        if (parking) {
          prepare_kept(c, line, keep);
          drop_centre_sprites(c, line);
        } else {
          prepare(c, line);
        }
        if (!(c->cache.obj_lines[line][0] | c->cache.obj_lines[line][1])) c->render_flags |= kPpuNoLineSprites;
      }
      if (!HovraGroundRenderLine(&L->ground, c, line)) ppu_runLine(c, line);
      if (in_place) {
        if (pass == 1) panorama_undo(&added, ppu->vram);
        panorama_undo(&first, ppu->vram);
      }
      if (passes == 1) {
        split_margin(L, c, trow, scene, hud, m, 0, m, by_oam);
        split_margin(L, c, trow, scene, hud, m, m + 256, width, by_oam);
      } else if (pass == 0) {
        split_margin(L, c, trow, scene, hud, m, 0, m, by_oam);
      } else {
        split_margin(L, c, trow, scene, hud, m, m + 256, width, by_oam);
      }
    }
    if (w398) L->captured_lines++;
  }
}

// ---- HUD anchoring ----

// The line's sprites, evaluated once for every capture of the line (and the anchoring).
PpuWsSpriteLine *line_sprites(HovraLayers *L, const Ppu *ppu, int line) {
  auto &cache = L->capture_cache;
  PpuWsSpriteLine *sl = &cache.sprites;
  if (!cache.active || !cache.sprites_ready || cache.sprites_unit != ppu || cache.sprites_line != line) {
    PpuWsBeginSpriteLine(ppu, line, sl);
    cache.tags_state = 0;  // the tags are made from these sprites
    cache.sprites_ready = cache.active;
    cache.sprites_unit = ppu;
    cache.sprites_line = (int16_t)line;
  }
  return sl;
}

bool anchor_masks_from_tags(HovraLayers *L, const Ppu *ppu, int line, uint8_t n[256], uint8_t a[256]);

// The anchoring's re-rendered columns (scratch, its words cw) in the 8-column groups of redo
// into the middles of a wide scene and HUD row: to the HUD where TO_HUD (with U, where the word
// is BG3's or a sprite's), else to the scene.
template <bool U, bool TO_HUD>
void redo_columns(uint32_t *s_mid, uint32_t *h_mid, const uint32_t *scratch, const uint16_t *cw, const uint8_t *redo,
                  uint32_t groups) {
  for (uint32_t bits = groups; bits; bits &= bits - 1) {
    for (int x = 8 * __builtin_ctz(bits), e = x + 8; x < e; x += 4) {
      Cols4 to_hud = (Cols4){} + (TO_HUD ? ~0u : 0u);
      if (U) {
        Words4 w;
        memcpy(&w, cw + x, 8);
        const Cols4 w32 = __builtin_convertvector(w, Cols4);
        to_hud = (Cols4)(((w32 & 0x0F00) == (uint32_t)kWordBg3) | ((w32 & 0x0D00) == 0x0400));
      }
      const Cols4 keep = widen_mask(redo + x), p = load4(scratch + x);
      store4(h_mid + x, (load4(h_mid + x) & ~keep) | ((p | 0xFF000000u) & to_hud & keep));
      store4(s_mid + x, (load4(s_mid + x) & ~keep) | (p & ~to_hud & keep));
    }
  }
}

bool corner_hud_sprite(const Ppu *p, int s) {
  const int x9 = sprite_x9(p, s), y = p->oam[2 * s] >> 8;
  return !(x9 & 0x100) && x9 >= 192 && y >= 184 && y <= 215;
}

void anchor_hud(HovraLayers *L, const Ppu *ppu, int line, int by_oam) {
  const HovraLayerFlags &f = L->flags;
  const int mode = ppu->regs.bgmode & 7;
  const bool tags = f.race_hud_tags || f.screen_hud_tags;
  const bool whole = f.oam_whole_upload;
  const bool u = whole && tags;
  const bool t = !whole && f.screen_hud_tags && line > 48;
  // T[i]: sprite 20 + i moves out with the HUD (bit 20 + i of t_bits). Without the screen's
  // tags every one of them does but 47 (and 48-51 when kept).
  uint8_t T[32];
  uint64_t t_bits = range_bits(20, f.keep_sprites_47_51 ? 47 : 52, 0) & ~(1ull << 47);
  if (t) {
    t_bits = 0;
    for (int i = 0; i < 32; i++) {
      const int s = 20 + i;
      if (s == 47 || (s >= 48 && f.keep_sprites_47_51)) {
        T[i] = 0;
        continue;
      }
      int x = sprite_x9(ppu, s);
      if (x >= 256) x -= 512;
      T[i] = x < 48 || x > 183;
      t_bits |= (uint64_t)T[i] << s;
    }
  }
  const bool v = whole && !f.keep_sprites_47_51;
  uint8_t A[256] = {0}, N[256] = {0};
  bool hide126, hide127;
  if (u) {
    HovraLayersCaptureOam(L, ppu, line, 0, 126, N);
    hide126 = corner_hud_sprite(ppu, 126);
    hide127 = corner_hud_sprite(ppu, 127);
    HovraLayersCaptureOam(L, ppu, line, 126, 1, hide126 ? A : N);
    HovraLayersCaptureOam(L, ppu, line, 127, 1, hide127 ? A : N);
  } else {
    hide126 = hide127 = v;
    if (!t) {
      if (!anchor_masks_from_tags(L, ppu, line, N, A)) {
        HovraLayersCaptureOam(L, ppu, line, 0, 20, N);
        HovraLayersCaptureHudOam(L, ppu, line, 20, A);
      }
    } else {
      HovraLayersCaptureOam(L, ppu, line, 0, 20, N);
      for (int i = 0; i < 32;) {
        int j = i;
        while (j < 32 && T[j] == T[i]) j++;
        HovraLayersCaptureOam(L, ppu, line, 20 + i, j - i, T[i] ? A : N);
        i = j;
      }
      HovraLayersCaptureOam(L, ppu, line, 52, 16, N);
    }
  }
  const bool F = (mode == 1 && u) ? (f.screen_hud_tags && line <= 32) : (mode == 1 && line <= 48);
  const bool g = F && !u && line >= 19 && line <= 30;
  const bool fade = g && line < 29;
  uint32_t a_bits;  // the 8-column groups that hold a column of A, one bit each
  {
    const uint16_t *words = ppu->main_line + kOrigin;
    const int bg3_end = !F ? 0 : u ? 64 : 256;  // the columns where BG3 moves out
    uint8_t *__restrict a = A;
    const uint8_t *__restrict n = N;
    for (int x = 0; x < bg3_end; x++) a[x] = (uint8_t)((a[x] | ((words[x] & 0x0F00) == kWordBg3)) & (n[x] ^ 1u));
    for (int x = bg3_end; x < 256; x++) a[x] = (uint8_t)(a[x] & (n[x] ^ 1u));
    a_bits = group_bits(a, 0, 32);
  }
  if (!g && !a_bits) return;
  const int row = line - 1;
  // Which columns are drawn again: A, but in the status box (174-241 on the lines of g) every
  // column but the plain OAM-range ones, where a fade adds the window's columns to A.
  uint8_t redo_box[256];
  const uint8_t *redo = A;
  // The 8-column groups that hold a column of redo (of A), one bit each.
  uint32_t redo_groups = a_bits, a_groups = a_bits;
  if (g) {
    memcpy(redo_box, A, sizeof redo_box);
    const int wh0 = ppu->regs.wh[0], wh1 = ppu->regs.wh[1];
    for (int x = 174; x <= 241; x++) {
      redo_box[x] = (uint8_t)!(N[x] && !A[x]);
      if (fade && !N[x] && x >= wh0 && x <= wh1) A[x] = 1;
    }
    redo = redo_box;
    redo_groups = group_bits(redo_box, 0, 32);
    a_groups = group_bits(A, 0, 32);
  }
  // A line with nothing to redraw writes nothing (A lies within redo), and its rows keep what
  // they are known to hold.
  if (!redo_groups) return;
  L->blank_rows[row] = 0;
  // The centre without the HUD that moves out, composed only in the groups of redo.
  Ppu *c = &L->ppu_copy_a;
  begin_shared(c, ppu);
  c->pixels = L->scratch_256;
  c->pitch = kHovraWidth256 * 4;
  PpuClearOverlayBindings(c);
  // Its sprites are the unit's but the parked ones, taken from the line's captures (exact in
  // the groups of redo).
  uint64_t parked[2] = {0, 0};
  if (!u) parked[0] = t_bits;
  if (hide126) parked[1] |= 1ull << 62;
  if (hide127) parked[1] |= 1ull << 63;
  PpuWsSpriteLine *sl = line_sprites(L, ppu, line);
  const uint64_t kept_sprites[2] = {sl->on_line[0] & ~parked[0], sl->on_line[1] & ~parked[1]};
  uint16_t obj_words[256];
  PpuWsSpriteLineWords(ppu, sl, kept_sprites, redo_groups, obj_words);
  c->obj_words_from = obj_words;
  c->compose_groups = redo_groups;
  if (F) {
    c->regs.tm &= (uint8_t)~4;
    c->regs.ts &= (uint8_t)~4;
  }
  if (fade) {
    c->regs.cgwsel &= 0x0F;
    c->regs.cgadsub = 0;
    c->regs.fixed_color = 0;
  }
  // No margins on this line (the unit's extra space is 0), so the sprite history, which only
  // decides sprites in a left margin, would change nothing here: left as the unit's.
  c->hist_last_line = (int16_t)(line - 1);
  // Only OAM (and in Mode 1 BG3 and colour math) differ from the unit: the line takes the
  // background words the unit kept while it drew this line (in Mode 1 without BG3 when it goes).
  const bool kept = (ppu->render_flags & kPpuKeepBgWords) != 0;
  if (kept && mode >= 4 && ppu->bg_words_line == line) c->bg_words_from = ppu->bg_words;
  if (kept && mode == 1 && ppu->bg_words_line == line) c->bg_words_from = F ? ppu->bg_words_no_bg3 : ppu->bg_words;
  if (kept && mode == 1 && ppu->bg_sub_words_line == line)
    c->bg_sub_words_from = F ? ppu->bg_sub_words_no_bg3 : ppu->bg_sub_words;
  ppu_runLine(c, line);
  c->obj_words_from = NULL;
  c->compose_groups = 0;
  const uint32_t *scratch = L->scratch_256 + row * kHovraWidth256;
  const uint32_t *real = (const uint32_t *)((const uint8_t *)ppu->pixels + (ptrdiff_t)row * ppu->pitch);
  const uint16_t *cw = c->main_line + kOrigin;
  const auto put_redo = u ? redo_columns<true, false>
                        : !(by_oam || tags) ? redo_columns<false, true> : redo_columns<false, false>;
  for (int wi = 0; wi < 2; wi++) {
    if (L->skip_wide & (wi == 0 ? kHovraSkip398 : kHovraSkip796)) continue;
    const int width = wi == 0 ? kHovraWidth398 : kHovraWidth796, m = wi == 0 ? kHovraMargin398 : kHovraMargin796;
    uint32_t *scene = (wi == 0 ? L->scene_398 : L->scene_796) + row * width;
    uint32_t *hud = (wi == 0 ? L->hud_398 : L->hud_796) + row * width;
    put_redo(scene + m, hud + m, scratch, cw, redo, redo_groups);
    // Columns 0-127 go to the left edge, 128-255 to the right one.
    uint32_t *h_left = hud, *h_right = hud + (width - 256);
    for (uint32_t bits = a_groups; bits; bits &= bits - 1) {
      const int x0 = 8 * __builtin_ctz(bits);
      uint32_t *h = x0 < 128 ? h_left : h_right;
      for (int x = x0; x < x0 + 8; x += 4) {
        const Cols4 keep = widen_mask(A + x);
        store4(h + x, (load4(h + x) & ~keep) | ((load4(real + x) | 0xFF000000u) & keep));
      }
    }
  }
}

// Whether the sprite window covers the left (or right) edge of the picture.
bool sprite_window_covers(const PpuRegs *r, bool left) {
  const int sel = r->wobjsel & 15;
  const bool en1 = sel & 2, en2 = sel & 8;
  const bool w1 = (left ? r->wh[0] == 0 : r->wh[1] == 255) ^ (bool)(sel & 1);
  const bool w2 = (left ? r->wh[2] == 0 : r->wh[3] == 255) ^ (bool)(sel & 4);
  if (en1 && en2) {
    switch (r->wobjlog & 3) {
      case 0: return w1 || w2;
      case 1: return w1 && w2;
      case 2: return w1 != w2;
      default: return w1 == w2;
    }
  }
  return (en1 && w1) || (en2 && w2);
}

}  // namespace

namespace {

typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// 0xFF for the tags of sprites first .. first + count - 1, else 0: tag - first < count, as
// signed bytes (tags and first + count are at most 128; 0xFF is no sprite).
inline Bytes16 tags_in(Bytes16 t, int first, int count) {
  typedef int8_t Signed16 __attribute__((vector_size(16)));
  const Bytes16 bias = (Bytes16){} + (uint8_t)(first + 128);
  const Signed16 limit = (Signed16){} + (int8_t)(count - 128);
  return (Bytes16)((Signed16)(t - bias) < limit);
}

// Whether the capture of range first .. first + count - 1 can be read off the line's sprite
// tags (made on the first call of the line): the range lies in the tagged set, the set is within
// the sprite limits, and no pair has its covered sprite in the range but not the one on top.
bool range_tags(HovraLayers *L, const Ppu *ppu, PpuWsSpriteLine *sl, int first, int count) {
  auto &cache = L->capture_cache;
  if (!cache.tags_state) {
    // The HUD's ranges: sprites 0-51 (0-67 with tags) and 126-127.
    const bool tags = L->flags.race_hud_tags || L->flags.screen_hud_tags;
    cache.tag_set[0] = tags ? ~0ull : (1ull << 52) - 1;
    cache.tag_set[1] = (tags ? 15ull : 0) | 3ull << 62;
    int x0, x1;
    const int n = PpuWsSpriteLineTags(ppu, sl, cache.tag_set, ppu->main_line + kOrigin, cache.tags, &x0, &x1,
                                      cache.pairs, 16);
    cache.tags_state = n < 0 ? 2 : 1;
    cache.pair_count = (uint8_t)(n < 0 ? 0 : n);
    cache.tags_x0 = (uint16_t)x0;
    cache.tags_x1 = (uint16_t)x1;
  }
  if (cache.tags_state != 1) return false;
  const int end = first + count;
  if ((range_bits(first, end, 0) & ~cache.tag_set[0]) | (range_bits(first, end, 64) & ~cache.tag_set[1])) return false;
  for (int i = 0; i < cache.pair_count; i++) {
    const int top = cache.pairs[i][0], covered = cache.pairs[i][1];
    if (covered >= first && covered < end && !(top >= first && top < end)) return false;
  }
  return true;
}

// HovraLayersCaptureOam of sprites 0-19 into n and HovraLayersCaptureHudOam from sprite 20 on
// into a (both all zero before), read off the line's tags in one pass; false, with nothing
// written, where the tags cannot serve either of them.
bool anchor_masks_from_tags(HovraLayers *L, const Ppu *ppu, int line, uint8_t n[256], uint8_t a[256]) {
  auto &cache = L->capture_cache;
  if (!cache.active || !(ppu->regs.tm & 0x10) || L->flags.keep_sprites_47_51) return false;
  const bool whole = L->flags.oam_whole_upload;
  PpuWsSpriteLine *sl = line_sprites(L, ppu, line);
  if (!range_tags(L, ppu, sl, 0, 20) || !range_tags(L, ppu, sl, 20, 27) || !range_tags(L, ppu, sl, 47, 1) ||
      !range_tags(L, ppu, sl, 48, 4) || (whole && !range_tags(L, ppu, sl, 126, 2)))
    return false;
  for (int x = cache.tags_x0; x < cache.tags_x1; x += 16) {
    Bytes16 t;
    memcpy(&t, cache.tags + x, 16);
    Bytes16 hud = tags_in(t, 20, 27) | tags_in(t, 48, 4);
    if (whole) hud |= tags_in(t, 126, 2);
    const Bytes16 low = tags_in(t, 0, 20) & 1;
    hud &= 1;
    memcpy(n + x, &low, 16);
    memcpy(a + x, &hud, 16);
  }
  return true;
}

// The capture of OAM range first .. first + count - 1 on the line: *got[x] (0 or 1) for the
// columns x0 <= x < *x1 (multiples of 8; x0 is returned), 0 elsewhere. *got points into the
// line's capture cache or into buf.
int capture_range(HovraLayers *L, const Ppu *ppu, int line, int first, int count, uint8_t buf[256],
                  const uint8_t **got, int *x1) {
  *x1 = 0;
  if (!(ppu->regs.tm & 0x10) || count < 1 || first < 0 || first + count > 128) return 0;
  auto &cache = L->capture_cache;
  PpuWsSpriteLine *sl = line_sprites(L, ppu, line);
  // Nothing to capture when no sprite of the range reaches the line.
  const int end = first + count;
  if (!(sl->on_line[0] & range_bits(first, end, 0)) && !(sl->on_line[1] & range_bits(first, end, 64))) return 0;
  // A range captured before on this line (the anchoring asks again for the HUD ranges).
  if (cache.active) {
    for (int i = 0; i < cache.count; i++) {
      const auto &e = cache.entry[i];
      if (e.first != first || e.count != count) continue;
      *got = e.mask;
      *x1 = e.x1;
      return e.x0;
    }
  }
  uint8_t *out = buf;
  auto keep = [&](int x0, int x1) {
    if (cache.active && cache.count < 8) {
      auto &e = cache.entry[cache.count++];
      e.first = (uint8_t)first;
      e.count = (uint8_t)count;
      e.x0 = (uint16_t)x0;
      e.x1 = (uint16_t)x1;
      out = e.mask;
    }
  };
  // Within the sprite limits a range's capture is read off the line's sprite tags.
  if (cache.active && range_tags(L, ppu, sl, first, count)) {
    const int x0 = cache.tags_x0, tx1 = cache.tags_x1;
    if (x0 >= tx1) return 0;
    keep(x0, tx1);
    for (int x = x0; x < tx1; x += 16) {
      Bytes16 t;
      memcpy(&t, cache.tags + x, 16);
      const Bytes16 hit = tags_in(t, first, count) & 1;
      memcpy(out + x, &hit, 16);
    }
    *got = out;
    *x1 = tx1;
    return x0;
  }
  // Only the captured sprites matter: the comparison with the real line rejects anything the
  // real unit's sprite limits dropped. cap and the result are written only over the range's span.
  uint16_t cap[256];
  int end_x;
  const int x0 = PpuWsCaptureSpriteLineRange(ppu, sl, first, count, cap, &end_x);
  keep(x0, end_x);
  const uint16_t *real = ppu->main_line + kOrigin;
  for (int x = x0; x < end_x; x += 8) {
    Words8 c, r;
    memcpy(&c, cap + x, 16);
    memcpy(&r, real + x, 16);
    const Words8 hit = (Words8)((c & 0xFF) != 0) & (Words8)(c == r) & 1;
    const Bytes8 b = __builtin_convertvector(hit, Bytes8);
    memcpy(out + x, &b, 8);
  }
  *got = out;
  *x1 = end_x;
  return x0;
}

// v[x] of a capture over [x0, x1), else 0.
inline uint64_t captured8(const uint8_t *v, int x0, int x1, int x) {
  uint64_t q = 0;
  if (x >= x0 && x < x1) memcpy(&q, v + x, 8);
  return q;
}

}  // namespace

void HovraLayersCaptureOam(HovraLayers *L, const Ppu *ppu, int line, int first, int count, uint8_t *mask) {
  if (!L || !ppu || !mask) return;
  uint8_t buf[256];
  const uint8_t *got;
  int x1;
  const int x0 = capture_range(L, ppu, line, first, count, buf, &got, &x1);
  or_bytes(mask, got, x0, x1);
}

void HovraLayersCaptureHudOam(HovraLayers *L, const Ppu *ppu, int line, int first, uint8_t *mask) {
  if (!L || !ppu || !mask) return;
  const bool whole = L->flags.oam_whole_upload;
  if (L->capture_cache.active && (ppu->regs.tm & 0x10) && first >= 0 && first < 47 && !L->flags.keep_sprites_47_51) {
    // Read off the line's tags, each column's one sprite: 48-51 and 47 never both.
    PpuWsSpriteLine *sl = line_sprites(L, ppu, line);
    if (range_tags(L, ppu, sl, first, 47 - first) && range_tags(L, ppu, sl, 47, 1) && range_tags(L, ppu, sl, 48, 4) &&
        (!whole || range_tags(L, ppu, sl, 126, 2))) {
      const auto &cache = L->capture_cache;
      for (int x = cache.tags_x0; x < cache.tags_x1; x += 16) {
        Bytes16 t, m;
        memcpy(&t, cache.tags + x, 16);
        memcpy(&m, mask + x, 16);
        Bytes16 hit = tags_in(t, first, 47 - first) | tags_in(t, 48, 4);
        if (whole) hit |= tags_in(t, 126, 2);
        m |= hit & 1;
        memcpy(mask + x, &m, 16);
      }
      return;
    }
  }
  HovraLayersCaptureOam(L, ppu, line, first, 47 - first, mask);
  if (L->flags.keep_sprites_47_51) return;
  uint8_t b47[256], b48[256], b126[256];
  const uint8_t *s47, *s48, *s126 = NULL;
  int e47, e48, e126 = 0;
  const int a47 = capture_range(L, ppu, line, 47, 1, b47, &s47, &e47);
  const int a48 = capture_range(L, ppu, line, 48, 4, b48, &s48, &e48);
  const int a126 = whole ? capture_range(L, ppu, line, 126, 2, b126, &s126, &e126) : 0;
  // mask[x] := 1 where sprites 48-51 (126-127) and not sprite 47 (all 0 or 1), 8 columns at a time.
  const int lo = e126 > a126 && a126 < a48 ? a126 : a48, hi = e126 > e48 ? e126 : e48;
  for (int x = lo; x < hi; x += 8) {
    uint64_t m;
    memcpy(&m, mask + x, 8);
    const uint64_t set = (captured8(s48, a48, e48, x) | captured8(s126, a126, e126, x)) & ~captured8(s47, a47, e47, x);
    m = (m & ~(set * 0xFF)) | set;
    memcpy(mask + x, &m, 8);
  }
}

void HovraLayersLineEnhancer(Ppu *copy, int line, int screen, void *context) {
  HovraLayers *L = (HovraLayers *)context;
  if (!L || !copy || (screen != 0 && screen != 1)) return;
  Ppu *c = &L->ppu_copy_c;
  // The enhancer keeps only the tile layers' BG1 out of the margins: a Mode 7 line, or a copy
  // that keeps the viewport, without sprites on it is already the line without the enhancer.
  // (The wide copies that install it and hide every sprite say so with kPpuNoLineSprites.)
  bool drawn_plain = (copy->regs.bgmode & 7) == 7 || (copy->render_flags & kPpuEnhancerKeepsViewport);
  if (drawn_plain && !(copy->render_flags & kPpuNoLineSprites)) {
    uint64_t on_line[2];
    PpuWsSpritesOnLine(copy, line, on_line);
    drawn_plain = !(on_line[0] | on_line[1]);
  }
  if (screen == 0 && !drawn_plain) {
    // The same line without the enhancer: its margins hold every layer.
    begin_shared(c, copy);
    PpuSetWidescreenLineEnhancer(c, NULL, NULL);
    PpuClearOverlayBindings(c);
    c->pixels = NULL;  // only the line buffers are wanted
    prepare(c, line);
    // No sprite reaches the line: the sprite history decides nothing.
    if (!(c->cache.obj_lines[line][0] | c->cache.obj_lines[line][1])) c->hist_last_line = (int16_t)(line - 1);
    ppu_runLine(c, line);
  }
  const PpuRegs *r = &copy->regs;
  uint16_t *dst = (screen ? copy->sub_line : copy->main_line) + kOrigin;
  const uint16_t *plain = drawn_plain ? dst : (screen ? c->sub_line : c->main_line) + kOrigin;
  const int designation = screen ? r->ts : r->tm, window = screen ? r->tsw : r->tmw;
  const uint16_t *tags = L->margin_sprite_tags + kHovraMargin796;  // indexed by column
  for (int side = 0; side < 2; side++) {
    const bool left = side == 0;
    const int x0 = left ? -kHovraMargin796 : 256, x1 = left ? 0 : 256 + kHovraMargin796;
    const bool may = (g_snes_ppu_dbg_layer_mask & 0x10) && (designation & 0x10) &&
                     !((window & 0x10) && sprite_window_covers(r, left));
    // Tags without a sprite pixel leave the words as they are.
    if (!may || !((L->margin_sprite_sides >> side) & 1)) {
      if (plain != dst) memcpy(dst + x0, plain + x0, (size_t)(x1 - x0) * 2);
      continue;
    }
    lay_tags(dst, plain, tags, x0, x1);
  }
}

uint8_t HovraLayersSkipFor(int widescreen) {
  return widescreen == 1 ? kHovraSkip796 : widescreen == 2 ? kHovraSkip398 : kHovraSkip398 | kHovraSkip796;
}

void HovraLayersProcessLine(HovraLayers *L, Ppu *ppu, int line, int hud_active, int by_oam) {
  if (!L || !ppu || line < 1 || line > kHovraPlaneRows || !ppu->pixels) return;
  if (line == 1) L->vram_state[0].source = L->vram_state[1].source = NULL;  // a new frame
  L->capture_cache.active = 1;
  L->capture_cache.count = 0;
  L->capture_cache.sprites_ready = 0;
  L->capture_cache.tags_state = 0;
  const HovraLayerFlags &f = L->flags;
  const PpuRegs *r = &ppu->regs;
  const int mode = r->bgmode & 7;
  const bool eligible = hud_active && (mode == 1 || mode == 7) && !(r->inidisp & 0x80) && ppu->extra_space == 0 &&
                        !(r->setini & 2) && (ppu->render_flags & 1);
  const bool tags = f.race_hud_tags || f.screen_hud_tags;
  const int row = line - 1;
  const uint32_t *src =
      (const uint32_t *)((const uint8_t *)ppu->pixels + (ptrdiff_t)row * ppu->pitch) + ppu->extra_space;

  // 2. Which columns are HUD.
  uint8_t mask[256] = {0};
  bool whole_line_hud = false;
  if (eligible && tags) {
    if (!f.oam_whole_upload) HovraLayersCaptureOam(L, ppu, line, 0, 68, mask);
    const uint16_t *w = ppu->main_line + kOrigin;
    for (int x = 0; x < 256; x++)
      mask[x] |= (uint8_t)(is_bg3(w[x]) || (f.oam_whole_upload && is_sprite(w[x])));
    if (!f.oam_whole_upload && f.anchor_hud && line >= 19 && line <= 30 && mode == 1) memset(mask + 174, 1, 68);
  } else if (eligible && by_oam) {
    HovraLayersCaptureHudOam(L, ppu, line, 0, mask);
    if (line <= 48 && mode == 1) {
      const uint16_t *w = ppu->main_line + kOrigin;
      for (int x = 0; x < 256; x++) mask[x] |= (uint8_t)is_bg3(w[x]);
    }
    if (line >= 19 && line <= 30) memset(mask + 174, 1, 68);
  } else {
    whole_line_hud = true;  // every column
    L->protected_lines++;
  }

  // 3. The split, into the 256 planes and the middles of the wide ones at once.
  uint32_t *__restrict scene = L->scene_256 + row * kHovraWidth256;
  uint32_t *__restrict hud = L->hud_256 + row * kHovraWidth256;
  uint32_t *__restrict scene_398 = L->scene_398 + row * kHovraWidth398 + kHovraMargin398;
  uint32_t *__restrict hud_398 = L->hud_398 + row * kHovraWidth398 + kHovraMargin398;
  uint32_t *__restrict scene_796 = L->scene_796 + row * kHovraWidth796 + kHovraMargin796;
  uint32_t *__restrict hud_796 = L->hud_796 + row * kHovraWidth796 + kHovraMargin796;
  const bool b398 = !(L->skip_wide & kHovraSkip398), b796 = !(L->skip_wide & kHovraSkip796);
  int count = 0;
  // The HUD middles written here: their transparent bits go unless the line leaves them so.
  const uint8_t clear_bits = (uint8_t)(kHovraClearHud256 | (b398 ? kHovraClearHud398 : 0) | (b796 ? kHovraClearHud796 : 0));
  if (whole_line_hud) {
    L->blank_rows[row] &= (uint8_t)~clear_bits;
    for (int x = 0; x < 256; x++) hud[x] = src[x] | 0xFF000000u;
    if (b398) memcpy(hud_398, hud, kHovraWidth256 * 4);
    if (b796) memcpy(hud_796, hud, kHovraWidth256 * 4);
    if (!(L->blank_rows[row] & kHovraBlankScene)) {
      memset(scene, 0, kHovraWidth256 * 4);
      if (b398) memset(scene_398, 0, kHovraWidth256 * 4);
      if (b796) memset(scene_796, 0, kHovraWidth256 * 4);
      // Only when every plane was written.
      if (b398 && b796) L->blank_rows[row] |= kHovraBlankScene;
    }
    count = 256;
  } else {
    L->blank_rows[row] &= (uint8_t)~kHovraBlankScene;
    uint64_t any_hud = 0;
    for (int x = 0; x < 256; x += 8) {
      uint64_t m;
      memcpy(&m, mask + x, 8);
      any_hud |= m;
    }
    if (!any_hud) {  // the whole line is scene
      memcpy(scene, src, kHovraWidth256 * 4);
      if (b398) memcpy(scene_398, src, kHovraWidth256 * 4);
      if (b796) memcpy(scene_796, src, kHovraWidth256 * 4);
      const uint8_t was_clear = L->blank_rows[row];
      if (!(was_clear & kHovraClearHud256)) memset(hud, 0, kHovraWidth256 * 4);
      if (b398 && !(was_clear & kHovraClearHud398)) memset(hud_398, 0, kHovraWidth256 * 4);
      if (b796 && !(was_clear & kHovraClearHud796)) memset(hud_796, 0, kHovraWidth256 * 4);
      L->blank_rows[row] |= clear_bits;
    } else {
      L->blank_rows[row] &= (uint8_t)~clear_bits;
      auto split = b398 ? (b796 ? split_centre<true, true> : split_centre<true, false>)
                        : (b796 ? split_centre<false, true> : split_centre<false, false>);
      count = split(src, mask, hud, scene, hud_398, scene_398, hud_796, scene_796);
    }
  }

  // 4. The wide lines' margins, 6. the anchored HUD.
  wide_line(L, ppu, line, eligible, kHovraWidth398, by_oam);
  wide_line(L, ppu, line, eligible, kHovraWidth796, by_oam);
  // The anchoring writes only the wide planes.
  const bool any_wide = (L->skip_wide & (kHovraSkip398 | kHovraSkip796)) != (kHovraSkip398 | kHovraSkip796);
  if (eligible && f.anchor_hud && any_wide) {
    anchor_hud(L, ppu, line, by_oam);
    // The anchoring of the next lines reuses the unit's background words.
    ppu->render_flags |= kPpuKeepBgWords;
  }

  L->capture_cache.active = 0;

  // 7. Statistics.
  L->hud_pixels += (uint64_t)count;
  if (eligible && count && (by_oam || tags)) L->hud_lines++;
}
