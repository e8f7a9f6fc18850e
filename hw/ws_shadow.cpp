// The widescreen shadow world map. See hw/ws_shadow.h.
//
// [SECTION] Slots and settings
// [SECTION] Map entries and the tools
// [SECTION] Game writes and the renderer's lookups
// [SECTION] The frame step
#include "hw/ws_shadow.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/cpu_context.h"

// ---------------------------------------------------------------------------------------
// [SECTION] Slots and settings
// ---------------------------------------------------------------------------------------

enum {
  kCols = 4096,
  kRows = 512,
  kEntries = kCols * kRows,
  kDeck = 32,
  kFrameCounterDp = 0x51,  // the game's frame counter: stamps of its tile-map writes
  kYlogLines = 200,
};

typedef struct Deck {
  uint16_t words[kDeck][kDeck];  // [row][column]
  uint8_t occupied[kDeck][kDeck];
  int cols, rows;
  int32_t first_col;
  int32_t scroll_y;
} Deck;

typedef struct FoldRow {
  uint8_t valid;
  int start;
  int period;
} FoldRow;

typedef struct WsShadowWorld {
  // requested is set by WsShadowSetWorld or WsShadowSetPeriodicFold and is consumed by the next
  // frame step, which copies it into active. A slot therefore stays active only while it is
  // requested again before each frame step.
  uint8_t requested, active, wide_map, periodic_fold, fresh_world;
  // Sign of the last change of world_x: -1 for a move west, 1 for a move east. It keeps its value
  // when world_x is set to the same number again.
  int32_t x_direction;
  uint8_t tile_shift;
  uint32_t world_x, world_y;
  int32_t scroll_x, scroll_y;
  uint16_t map_base;
  uint16_t *tiles;
  uint8_t *known, *forced, *stamps;
  // The blank tile word plus one, so 0 means no blank tile.
  int32_t blank_tile;
  // respect_game_writes is a window in frames (0..250): a forced write skips an entry stamped by a
  // game write that is at most this many frames old.
  int32_t capture_cols, west_keep, east_keep, respect_game_writes;
  uint8_t reject_east_echo, retain_history;
  uint16_t last_map_base;
  uint8_t last_map_base_valid;
  Deck deck;
  uint8_t deck_valid;
  // capture_col and capture_row are the world column and row of the top-left cell captured by the
  // last frame step.
  int32_t capture_col, capture_row;
  // Set only by a frame step of a slot with periodic_fold; the fold never reads it otherwise.
  const uint16_t *vram;
  FoldRow fold[32];
  WsShadowMarginStats stats;
} WsShadowWorld;

// The slot index doubles as the background layer index in frame_slot (bgsc[slot] and mode bit 4 +
// slot).
static WsShadowWorld s_slot[2];
static int s_ylog_lines;

// Every public entry point goes through this and ignores indices other than 0 and 1.
static WsShadowWorld *slot_of(int slot) { return slot == 0 || slot == 1 ? &s_slot[slot] : NULL; }

// Testing tiles alone is enough: WsShadowSetWorld keeps either all four arrays or none.
static bool has_arrays(const WsShadowWorld *w) { return w->tiles != NULL; }

static void release_arrays(WsShadowWorld *w) {
  free(w->tiles);
  free(w->known);
  free(w->forced);
  free(w->stamps);
  w->tiles = NULL;
  w->known = w->forced = w->stamps = NULL;
}

// Clears known, forced and stamps but leaves the tile words in place; with every known bit at 0 no
// stale word can be read.
static void clear_entries(WsShadowWorld *w) {
  if (!has_arrays(w)) return;
  memset(w->known, 0, kEntries / 8);
  memset(w->forced, 0, kEntries / 8);
  memset(w->stamps, 0, kEntries);
}

static inline uint8_t frame_stamp(void) { return g_ram[kFrameCounterDp]; }
static inline int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
// Rounds toward minus infinity for a positive b, e.g. floor_div(-1, 8) = -((1 + 7) / 8) = -1.
static inline int floor_div(int64_t a, int64_t b) { return (int)(a >= 0 ? a / b : -((-a + b - 1) / b)); }
// Result lies in 0..b-1 for a positive b, e.g. floor_mod(-1, 32) = -1 - (-1 * 32) = 31.
static inline int floor_mod(int64_t a, int64_t b) { return (int)(a - (int64_t)floor_div(a, b) * b); }

// Tests may swap in a failing allocator; passing NULL restores calloc, whose zeroed memory gives
// fresh arrays no known entries.
static void *(*s_alloc)(size_t, size_t) = calloc;
void WsShadowSetAllocatorForTests(void *(*fn)(size_t count, size_t size)) { s_alloc = fn ? fn : calloc; }

// Unlike WsShadowReset, this frees the arrays and zeroes every setting of both slots.
void WsShadowClearForTests(void) {
  for (WsShadowWorld &w : s_slot) {
    release_arrays(&w);
    memset(&w, 0, sizeof w);
  }
  s_ylog_lines = 0;
}

void WsShadowSetWorld(int slot, uint32_t world_x, uint32_t world_y) {
  WsShadowWorld *w = slot_of(slot);
  if (!w) return;
  // The arrays are allocated on first use and kept for later calls.
  if (!has_arrays(w)) {
    w->tiles = (uint16_t *)s_alloc(kEntries, sizeof(uint16_t));
    w->known = (uint8_t *)s_alloc(kEntries / 8, 1);
    w->forced = (uint8_t *)s_alloc(kEntries / 8, 1);
    w->stamps = (uint8_t *)s_alloc(kEntries, 1);
    // If any allocation fails, all of them are freed and the whole slot is zeroed, settings
    // included, so it is left unrequested.
    if (!w->tiles || !w->known || !w->forced || !w->stamps) {
      release_arrays(w);
      memset(w, 0, sizeof *w);
      return;
    }
  }
  w->requested = 1;
  w->fresh_world = 1;
  if (world_x != w->world_x) w->x_direction = world_x < w->world_x ? -1 : 1;
  w->world_x = world_x;
  w->world_y = world_y;
  // Scroll starts at the world position; a later WsShadowSetScroll overrides it.
  w->scroll_x = (int32_t)world_x;
  w->scroll_y = (int32_t)world_y;
}

void WsShadowSetScroll(int slot, int32_t x, int32_t y) {
  if (WsShadowWorld *w = slot_of(slot)) {
    w->scroll_x = x;
    w->scroll_y = y;
  }
}

// Requests the slot without allocating, so the fold alone can make a layer active (see
// WsShadowLayerActive).
void WsShadowSetPeriodicFold(int slot) {
  if (WsShadowWorld *w = slot_of(slot)) {
    w->requested = 1;
    w->periodic_fold = 1;
  }
}

void WsShadowSetBlankTile(int slot, uint32_t word) {
  if (WsShadowWorld *w = slot_of(slot)) w->blank_tile = word < 65536 ? (int32_t)word + 1 : 0;
}
void WsShadowSetRetainHistory(int slot, int on) {
  if (WsShadowWorld *w = slot_of(slot)) w->retain_history = on != 0;
}
void WsShadowSetCaptureCols(int slot, int cols) {
  if (WsShadowWorld *w = slot_of(slot)) w->capture_cols = cols;
}
void WsShadowSetWestKeep(int slot, int cols) {
  // 0 selects the default of 12 columns through keep_of.
  if (WsShadowWorld *w = slot_of(slot)) w->west_keep = clampi(cols, 0, 32);
}
void WsShadowSetEastKeep(int slot, int cols) {
  if (WsShadowWorld *w = slot_of(slot)) w->east_keep = clampi(cols, 0, 32);
}
void WsShadowSetRejectEastEcho(int slot, int on) {
  if (WsShadowWorld *w = slot_of(slot)) w->reject_east_echo = on != 0;
}
void WsShadowSetRespectGameWrites(int slot, int frames) {
  // Clamped to 250 so the window stays within the one-byte stamp age it is compared with.
  if (WsShadowWorld *w = slot_of(slot)) w->respect_game_writes = clampi(frames, 0, 250);
}
void WsShadowExtendEdges(int, int) {}
void WsShadowExtendSolidEdges(int, int) {}
void WsShadowContinueSeam(int, int) {}

// Drops stored entries, motion state and fold caches, but keeps the arrays, the settings, the
// world position and the scroll.
void WsShadowReset(void) {
  for (WsShadowWorld &w : s_slot) {
    clear_entries(&w);
    w.requested = w.active = w.periodic_fold = 0;
    w.last_map_base_valid = 0;
    w.deck_valid = 0;
    memset(&w.deck, 0, sizeof w.deck);
    w.capture_col = w.capture_row = 0;
    w.fresh_world = 0;
    memset(w.fold, 0, sizeof w.fold);
  }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Map entries and the tools
// ---------------------------------------------------------------------------------------

static inline bool in_map(int col, int row) { return col >= 0 && col < kCols && row >= 0 && row < kRows; }
// Row-major with 4096 columns, e.g. (5, 2) maps to 5 + 8192 = 8197.
static inline int entry(int col, int row) { return col + kCols * row; }
// Bit i lives in byte i >> 3, least significant bit first.
static inline bool bit(const uint8_t *bits, int i) { return (bits[i >> 3] >> (i & 7)) & 1; }
static inline void set_bit(uint8_t *bits, int i, bool on) {
  if (on) bits[i >> 3] |= (uint8_t)(1 << (i & 7));
  else bits[i >> 3] &= (uint8_t)~(1 << (i & 7));
}

// A tile-map word that shows nothing of the world.
static inline bool empty_word(uint16_t w) { return w == 0 || w == 0x0200 || w == 0x0DAE; }

// An entry as the game's own map gives it: known, not forced.
static void store_game(WsShadowWorld *w, int col, int row, uint16_t word) {
  if (!in_map(col, row)) return;
  const int i = entry(col, row);
  w->tiles[i] = word;
  set_bit(w->known, i, true);
  set_bit(w->forced, i, false);
}

static bool known_at(const WsShadowWorld *w, int col, int row) { return in_map(col, row) && bit(w->known, entry(col, row)); }

bool WsShadowLookupWorldTile(int slot, int column, int row, uint16_t *out) {
  WsShadowWorld *w = slot_of(slot);
  // On false, *out is left untouched.
  if (!w || !has_arrays(w) || !known_at(w, column, row)) return false;
  if (out) *out = w->tiles[entry(column, row)];
  return true;
}

int WsShadowDebugCell(int slot, int column, int row, uint16_t *out) {
  WsShadowWorld *w = slot_of(slot);
  if (!w || !has_arrays(w) || !known_at(w, column, row)) return 0;
  const int i = entry(column, row);
  if (out) *out = w->tiles[i];
  // Returns 0 for an unknown entry, 1 for a game entry and 2 for a forced entry.
  return bit(w->forced, i) ? 2 : 1;
}

void WsShadowInvalidateTile(int slot, int column, int row) {
  WsShadowWorld *w = slot_of(slot);
  // Clears only the known bit; the tile word stays but can no longer be read.
  if (w && has_arrays(w) && in_map(column, row)) set_bit(w->known, entry(column, row), false);
}

void WsShadowGetMarginStats(int slot, WsShadowMarginStats *out) {
  if (!out) return;
  WsShadowWorld *w = slot_of(slot);
  if (w) *out = w->stats;
  else memset(out, 0, sizeof *out);
}

// Prefills and forced writes need a requested or active slot with a map.
static WsShadowWorld *fillable(int slot) {
  WsShadowWorld *w = slot_of(slot);
  return w && (w->active || w->requested) && has_arrays(w) ? w : NULL;
}

// A retaining slot ignores prefills. A tile outside the map is counted as written without storing
// anything.
void WsShadowPrefillTile(int slot, int column, int row, uint16_t word) {
  WsShadowWorld *w = fillable(slot);
  if (!w || w->retain_history) return;
  if (!in_map(column, row)) {
    w->stats.prefills_written++;
    return;
  }
  const int i = entry(column, row);
  // An unknown entry takes the word as a forced entry. A forced entry takes a different word,
  // counted as a replacement. A game entry is never touched.
  if (!bit(w->known, i)) {
    w->tiles[i] = word;
    set_bit(w->known, i, true);
    set_bit(w->forced, i, true);
    w->stats.prefills_written++;
  } else if (bit(w->forced, i) && w->tiles[i] != word) {
    w->tiles[i] = word;
    w->stats.prefills_replaced++;
  }
}

// Stores the word as a game entry, overriding forced and game entries alike. It does not update
// the stamp.
void WsShadowForceTile(int slot, int column, int row, uint16_t word) {
  WsShadowWorld *w = fillable(slot);
  if (!w || w->retain_history || !in_map(column, row)) return;
  const int i = entry(column, row);
  const uint8_t s0 = w->stamps[i];
  // A stamp of 0 counts as none. Example: stamp 250, counter 3: the age is (uint8_t)(3 - 250) = 9,
  // so with a window of 10 the write is skipped.
  if (w->respect_game_writes && s0 && (uint8_t)(frame_stamp() - s0) <= w->respect_game_writes) return;
  store_game(w, column, row, word);
}

// The west viewport of a retaining slot: columns left of the view, rows of the captured window.
static WsShadowWorld *west_viewport(int slot, int column, int row) {
  WsShadowWorld *w = fillable(slot);
  if (!w || !w->retain_history || !in_map(column, row)) return NULL;
  const int t = 1 << w->tile_shift;
  // Example: world_x 300 with 8-pixel tiles accepts columns 0..36 (300 / 8 = 37) and rows 0..28;
  // with 16-pixel tiles it accepts rows 0..15.
  if ((uint32_t)column >= w->world_x / (uint32_t)t || row >= (t == 16 ? 16 : 29)) return NULL;
  return w;
}

static void store_as_game_write(WsShadowWorld *w, int column, int row, uint16_t word) {
  store_game(w, column, row, word);
  // Stamping makes later WsShadowForceTile calls respect this entry like a real game write.
  if (w->respect_game_writes) w->stamps[entry(column, row)] = frame_stamp();
}

void WsShadowForceWestViewportTile(int slot, int column, int row, uint16_t word) {
  if (WsShadowWorld *w = west_viewport(slot, column, row)) store_as_game_write(w, column, row, word);
}

void WsShadowPrefillWestViewportTile(int slot, int column, int row, uint16_t word) {
  WsShadowWorld *w = west_viewport(slot, column, row);
  if (w && !bit(w->known, entry(column, row))) store_as_game_write(w, column, row, word);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Game writes and the renderer's lookups
// ---------------------------------------------------------------------------------------

void WsShadowOnVramWrite(uint16_t word_address, uint16_t value) {
  // Both slots inactive is the common case, so this returns before the loop.
  if (!s_slot[0].active && !s_slot[1].active) return;
  for (WsShadowWorld &w : s_slot) {
    if (!w.active || !has_arrays(&w)) continue;
    // The offset wraps as 16 bits, so addresses below map_base give large values and are rejected.
    // One screen holds 1024 words, two screens 2048.
    const int d = (uint16_t)(word_address - w.map_base);
    if (d >= (w.wide_map ? 2048 : 1024)) continue;
    // cx is the 32-column block holding the view's left edge: world_x / (32 * t).
    int cx = (int)(w.world_x >> (w.tile_shift + 5));
    // On a two-screen map, bit 10 of the offset tells which screen was written. If its parity
    // differs from cx, the write belongs to the neighbouring block in the direction of the last
    // move. Example: t 8, world_x 300 gives cx 1; a write at offset 5 (screen 0) becomes cx 2 when
    // moving east, so col = 69.
    if (w.wide_map && ((d >> 10) & 1) != (cx & 1)) cx += w.x_direction;
    const int col = 32 * cx + (d & 31);
    const int r0 = (int)(w.world_y >> w.tile_shift);
    // Places map row d / 32 in the 32-row window starting at world row r0. Example: r0 40 and map
    // row 3 give 40 + floor_mod(-37, 32) = 40 + 27 = 67.
    const int row = r0 + floor_mod(d / 32 - r0, 32);
    if (!in_map(col, row)) continue;
    store_game(&w, col, row, value);
    if (w.respect_game_writes) w.stamps[entry(col, row)] = frame_stamp();
  }
}

bool WsShadowLayerActive(int slot) {
  const WsShadowWorld *w = slot_of(slot);
  return w && w->active && (w->periodic_fold || has_arrays(w));
}

// The word at column c (0-63 on the two-screen map, 0-31 otherwise) of map row r.
static uint16_t map_word(const WsShadowWorld *w, int r, int c) {
  // Bit 5 of the column picks the second 1024-word screen; the address wraps to 15 bits.
  c &= w->wide_map ? 63 : 31;
  return w->vram[(w->map_base + 32 * r + (c & 31) + ((c & 32) ? 0x400 : 0)) & 0x7FFF];
}

// The repeat period (4, 8 or 16 columns; 0 for none) of map row r from column b.
static int fold_period(WsShadowWorld *w, int r, int b) {
  // Cached per map row modulo 32 and keyed by the start column; the frame step clears the cache
  // each frame.
  FoldRow *f = &w->fold[r & 31];
  if (f->valid && f->start == b) return f->period;
  static const int kPeriods[3] = {4, 8, 16};
  int period = 0;
  // Tries 4, then 8, then 16 and takes the first that fits. Fitting means every word from column b
  // through b + 31 - p equals the word p columns further right, with columns wrapping at the map
  // width.
  for (int p : kPeriods) {
    bool same = true;
    for (int i = 0; i < 32 - p && same; i++) same = map_word(w, r, b + i) == map_word(w, r, b + i + p);
    if (same) {
      period = p;
      break;
    }
  }
  f->valid = 1;
  f->start = b;
  f->period = period;
  return period;
}

uint16_t WsShadowTile(int slot, int x, int y, int hofs, uint16_t map_address, uint16_t w0) {
  WsShadowWorld *w = slot_of(slot);
  if (!w || !w->active) return w0;
  const int t = 1 << w->tile_shift;
  // A tile lying wholly within the 256-pixel view is never replaced; only margin tiles are.
  if (x >= 0 && x + t <= 256) return w0;
  const bool left = x < 0;
  WsShadowMarginStats *st = &w->stats;
  // A retaining slot keeps its rows from 0 at the capture top, so v counts from there: the
  // sub-tile scroll plus the screen line. Example: t 8, scroll_y 100, y 100 gives 4 + 0, row 0.
  // Otherwise rows are world rows counted from world_y.
  const int64_t v = w->retain_history ? floor_mod(w->scroll_y, t) + floor_mod((int64_t)y - w->scroll_y, 1024)
                                      : (int64_t)w->world_y + floor_mod((int64_t)y - w->scroll_y, 1024);
  const int64_t u = (int64_t)x + w->world_x;
  if (has_arrays(w) && u >= 0 && v >= 0) {
    // Positions outside the map count as misses. A miss is counted only when the slot has arrays.
    if (u / t <= kCols - 1 && v / t <= kRows - 1) {
      const int i = entry((int)(u / t), (int)(v / t));
      if (bit(w->known, i)) {
        (left ? st->left_hits : st->right_hits)++;
        return w->tiles[i];
      }
    }
    (left ? st->left_misses : st->right_misses)++;
  }
  if (w->periodic_fold && w->vram) {
    // The fold works only for fetches within the layer's two screens, starting at map_base.
    const int dd = (uint16_t)(map_address - w->map_base);
    if (dd < 2048) {
      const int r = (dd / 32) % 32;
      const int c = floor_mod(hofs / t, 64);
      const int period = fold_period(w, r, c);
      if (period) {
        // o is how far the fetched column lies past the scroll column c on the 64-column ring.
        // Columns 0..31 past it are shown as fetched.
        const int o = floor_mod(((dd & 0xFC00) ? 32 : 0) + (dd % 32) - c, 64);
        if (o <= 31) return w0;
        (left ? st->left_fold_fills : st->right_fold_fills)++;
        // Further columns repeat the row's period from c. Example: c 10, fetched column 50 gives o
        // 40; with period 8, o2 = 0 + 10, so column 10's word is used.
        const int o2 = o % period + c % 256;
        return w->vram[(w->map_base + 32 * r + (o2 % 32) + ((o2 & 32) ? 0x400 : 0)) & 0x7FFF];
      }
    }
  }
  if (w->blank_tile) {
    (left ? st->left_blank_fills : st->right_blank_fills)++;
    return (uint16_t)(w->blank_tile - 1);
  }
  (left ? st->left_unfilled : st->right_unfilled)++;
  return w0;
}

uint32_t WsShadowWorldX(int slot) {
  const WsShadowWorld *w = slot_of(slot);
  return w ? w->world_x : 0;
}
uint32_t WsShadowWorldY(int slot) {
  const WsShadowWorld *w = slot_of(slot);
  return w ? w->world_y : 0;
}
int32_t WsShadowScrollX(int slot) {
  const WsShadowWorld *w = slot_of(slot);
  return w ? w->scroll_x : 0;
}
int32_t WsShadowScrollY(int slot) {
  const WsShadowWorld *w = slot_of(slot);
  return w ? w->scroll_y : 0;
}
// Matches the base from which WsShadowTile counts rows: the scroll for a retaining slot, the world
// row otherwise.
int32_t WsShadowPresentWorldY(int slot) {
  const WsShadowWorld *w = slot_of(slot);
  if (!w) return 0;
  return w->retain_history ? w->scroll_y : (int32_t)w->world_y;
}

// ---------------------------------------------------------------------------------------
// [SECTION] The frame step
// ---------------------------------------------------------------------------------------

// The vertical motion of the view between two captures.
typedef struct Motion {
  int estimate;    // the best-scoring shift, in rows (new row j shows old row j + estimate)
  int mass;        // occupied cells of the new deck
  int reveal;      // occupied cells of the new deck in rows that were empty in the old one
  int deck_delta;  // old greatest-occupancy row - new one (0 when either has none)
  int world_dty;   // the scroll change, in rows
  int apply;       // the shift applied to the stored rows
  int best;        // the best score
  int wrap;        // the scroll change crossed the 1,024-pixel wrap
} Motion;

static int row_mass(const Deck *d, int row) {
  int n = 0;
  for (int k = 0; k < d->cols; k++) n += d->occupied[row][k];
  return n;
}

// The row with the most occupied cells (at least 5), or -1.
static int heaviest_row(const Deck *d) {
  // Starting at 4 means a row needs 5 occupied cells; on a tie the earlier row is kept.
  int best = -1, mass = 4;
  for (int j = 0; j < d->rows; j++) {
    const int m = row_mass(d, j);
    if (m > mass) {
      mass = m;
      best = j;
    }
  }
  return best;
}

// Compares the new deck with the previous one for every shift of -8..+8 rows: an equal word
// counts 2, an equal occupancy 1, over the cells both decks hold (same world column); a shift
// needs 16 compared cells to count. The applied shift is the best-scoring one when it beats no
// shift at all; when no shift can be told, the move of the heaviest row stands in; else 0.
static Motion estimate_motion(const Deck *old_deck, const Deck *new_deck, int t) {
  Motion m;
  memset(&m, 0, sizeof m);
  for (int j = 0; j < new_deck->rows; j++) {
    const int mass = row_mass(new_deck, j);
    m.mass += mass;
    if (j >= old_deck->rows || row_mass(old_deck, j) == 0) m.reveal += mass;
  }
  const int h_old = heaviest_row(old_deck), h_new = heaviest_row(new_deck);
  if (h_old >= 0 && h_new >= 0) m.deck_delta = h_old - h_new;
  // The scroll difference is wrapped into -512..511 and floored to rows. Example: dy 1000 gives
  // floor_mod(1512, 1024) - 512 = -24, so world_dty is -3 with t 8, and wrap is 1.
  const int dy = new_deck->scroll_y - old_deck->scroll_y;
  m.wrap = dy > 512 || dy < -512;
  m.world_dty = floor_div(floor_mod(dy + 512, 1024) - 512, t);
  // New column c shows world column first_col + c, which the old deck holds at c + col_shift.
  const int col_shift = new_deck->first_col - old_deck->first_col;
  int best_shift = 0, best_score = -1, zero_score = -1;
  bool any = false;
  for (int k = -8; k <= 8; k++) {
    int compared = 0, score = 0;
    for (int j = 0; j < new_deck->rows; j++) {
      const int oj = j + k;
      if (oj < 0 || oj >= old_deck->rows) continue;
      for (int c = 0; c < new_deck->cols; c++) {
        const int oc = c + col_shift;
        if (oc < 0 || oc >= old_deck->cols) continue;
        compared++;
        if (new_deck->words[j][c] == old_deck->words[oj][oc]) score += 2;
        if (new_deck->occupied[j][c] == old_deck->occupied[oj][oc]) score += 1;
      }
    }
    if (compared < 16) continue;
    if (k == 0) zero_score = score;
    // On equal scores the smaller |k| wins; because k runs upward from -8, a tie between -k and +k
    // keeps the negative one.
    const int ak = k < 0 ? -k : k, ab = best_shift < 0 ? -best_shift : best_shift;
    if (!any || score > best_score || (score == best_score && ak < ab)) {
      best_score = score;
      best_shift = k;
      any = true;
    }
  }
  m.best = any ? best_score : 0;
  m.estimate = any ? best_shift : 0;
  // New row j shows old row j + estimate, so stored rows move by -estimate. If shift 0 had fewer
  // than 16 compared cells, zero_score stays -1 and any counted shift beats it.
  if (any) m.apply = best_score > zero_score ? -best_shift : 0;
  else m.apply = -m.deck_delta;
  m.apply = clampi(m.apply, -8, 8);
  return m;
}

// A keep of 0 means the default of 12 columns.
static int keep_of(int v) { return v > 0 ? v : 12; }

static bool known_nonempty(const WsShadowWorld *w, int col, int row) {
  return known_at(w, col, row) && !empty_word(w->tiles[entry(col, row)]);
}

// Moves the stored rows of the kept west columns by the applied shift and fills what the move
// left open (steps b and c of the retaining frame step).
static void realign_west(WsShadowWorld *w, const Deck *deck, int start, int m, int apply) {
  const int keep = keep_of(w->west_keep);
  // The band is the keep columns just west of the capture start, cut off at column 0.
  const int first = start - keep < 0 ? 0 : start - keep;
  uint16_t words[kDeck];
  uint8_t had[kDeck], was_forced[kDeck];
  for (int col = first; col < start; col++) {
    if (apply != 0) {
      // Every row of the column is first read out and then forgotten, so moved rows cannot
      // overwrite rows that have not been read yet.
      for (int j = 0; j < m; j++) {
        had[j] = known_at(w, col, j);
        words[j] = had[j] ? w->tiles[entry(col, j)] : 0;
        was_forced[j] = had[j] && bit(w->forced, entry(col, j));
        if (in_map(col, j)) set_bit(w->known, entry(col, j), false);
      }
      for (int j = 0; j < m; j++) {
        const int to = j + apply;
        // Rows moved past 0..m-1 are dropped, and each moved row keeps its forced flag.
        if (!had[j] || to < 0 || to >= m || !in_map(col, to)) continue;
        w->tiles[entry(col, to)] = words[j];
        set_bit(w->known, entry(col, to), true);
        set_bit(w->forced, entry(col, to), was_forced[j]);
      }
      // Rows the move left open: the nearest captured column, else the nearest known entry of
      // this column.
      const int lo = apply > 0 ? 0 : m + apply, hi = apply > 0 ? apply : m;
      for (int j = lo; j < hi; j++) {
        if (j < 0 || j >= m || known_at(w, col, j)) continue;
        // Deck column 0 is the capture start column, the nearest captured neighbour of these west
        // columns.
        if (j < deck->rows && deck->cols > 0 && deck->occupied[j][0]) {
          store_game(w, col, j, deck->words[j][0]);
          continue;
        }
        // Searches outward, checking the upper neighbour j - d before j + d. Entries filled
        // earlier in this loop can be copied too.
        for (int d = 1; d < m; d++) {
          const int near[2] = {j - d, j + d};
          bool done = false;
          for (int n : near) {
            if (n >= 0 && n < m && known_nonempty(w, col, n)) {
              store_game(w, col, j, w->tiles[entry(col, n)]);
              done = true;
              break;
            }
          }
          if (done) break;
        }
      }
    }
    // Above and below the column's run of known non-empty entries, from the deck column that
    // matches the run best (or the one at this column's distance from the capture start).
    int top = -1, bottom = -1;
    for (int j = 0; j < m; j++) {
      if (!known_nonempty(w, col, j)) continue;
      if (top < 0) top = j;
      bottom = j;
    }
    if (top < 0 || deck->cols <= 0) continue;
    // Starting at 1 means a deck column must reach 2 to be chosen. Each known non-empty row scores
    // +2 where the column is occupied and -1 where it is empty.
    int pick = -1, pick_score = 1;
    for (int k = 0; k < deck->cols; k++) {
      int score = 0;
      for (int j = top; j <= bottom && j < deck->rows; j++)
        if (known_nonempty(w, col, j)) score += deck->occupied[j][k] ? 2 : -1;
      if (score > pick_score) {
        pick_score = score;
        pick = k;
      }
    }
    if (pick < 0) pick = clampi(start - col, 0, deck->cols - 1);
    const uint16_t top_word = w->tiles[entry(col, top)], bottom_word = w->tiles[entry(col, bottom)];
    for (int j = 0; j < top; j++) {
      if (known_nonempty(w, col, j)) continue;
      const uint16_t word = j < deck->rows && deck->occupied[j][pick] ? deck->words[j][pick] : top_word;
      // Empty words are never stored, so such rows stay unknown.
      if (!empty_word(word)) store_game(w, col, j, word);
    }
    // With east-echo rejection, nothing is filled below the run.
    if (w->reject_east_echo) continue;
    for (int j = bottom + 1; j < m; j++) {
      if (known_nonempty(w, col, j)) continue;
      const uint16_t word = j < deck->rows && deck->occupied[j][pick] ? deck->words[j][pick] : bottom_word;
      if (!empty_word(word)) store_game(w, col, j, word);
    }
  }
}

// A deck column beyond the first view width that repeats one of the view's own columns.
static bool east_echo(const Deck *d, int k, int view_cols) {
  // A column echoes when every row matches one of the first view_cols columns in both word and
  // occupancy.
  for (int v = 0; v < view_cols && v < d->cols; v++) {
    bool same = true;
    for (int j = 0; j < d->rows && same; j++)
      same = d->words[j][k] == d->words[j][v] && d->occupied[j][k] == d->occupied[j][v];
    if (same) return true;
  }
  return false;
}

static void forget_columns(WsShadowWorld *w, int first, int count, int rows) {
  // Rows 0..rows-1 of each column; cells outside the map are skipped.
  for (int col = first; col < first + count; col++)
    for (int j = 0; j < rows; j++)
      if (in_map(col, j)) set_bit(w->known, entry(col, j), false);
}

static bool ylog_on(void) {
  // The variable is read on every call and enables logging only when its value starts with '1'.
  const char *v = getenv("LUMACART_WS_YLOG");
  return v && v[0] == '1';
}

static void ylog(int slot, const WsShadowWorld *w, const Motion *mo, int last_rows) {
  // At most 200 lines in all, reset only by WsShadowClearForTests. After the first 16, motions
  // whose fields are all zero are not logged.
  if (s_ylog_lines >= kYlogLines || !ylog_on()) return;
  if (s_ylog_lines >= 16 && !mo->estimate && !mo->mass && !mo->reveal && !mo->deck_delta && !mo->world_dty &&
      !mo->apply)
    return;
  s_ylog_lines++;
  fprintf(stderr,
          "[ws_ylog] est=%d mass=%d reveal=%d deck_d=%d world_dty=%d apply=%d ldeck=%d best=%d id=%d wy=%u sy=%u "
          "wrap=%d\n",
          mo->estimate, mo->mass, mo->reveal, mo->deck_delta, mo->world_dty, mo->apply, last_rows, mo->best, slot,
          w->world_y, (unsigned)w->scroll_y, mo->wrap);
}

static void frame_slot(int slot, WsShadowWorld *w, const Ppu *ppu) {
  // A slot not requested since the last step turns inactive and keeps its entries untouched.
  w->active = w->requested;
  w->requested = 0;
  if (!w->active) return;
  const PpuRegs *r = &ppu->regs;
  const uint8_t sc = r->bgsc[slot];
  // Bit 0 of the layer's screen register selects the 64-column map. Bit 4 + slot of the mode
  // register selects 16-pixel tiles.
  w->wide_map = sc & 1;
  w->tile_shift = ((r->bgmode >> (4 + slot)) & 1) ? 4 : 3;
  w->fresh_world = 0;
  if (w->periodic_fold) {
    w->vram = ppu->vram;
    memset(w->fold, 0, sizeof w->fold);
  }
  // The map base is in words, e.g. sc 0x11 gives (0x11 >> 2) * 1024 = 0x1000.
  const uint16_t base = (uint16_t)((sc >> 2) * 1024);
  // The fold reads the layer's own map, with or without a world map.
  w->map_base = base;
  if (!has_arrays(w)) return;
  if (w->retain_history) {
    // A retaining slot drops everything stored, and its deck, whenever the layer's map moves.
    if (!w->last_map_base_valid || w->last_map_base != base) {
      clear_entries(w);
      w->deck_valid = 0;
      memset(&w->deck, 0, sizeof w->deck);
    }
    w->last_map_base = base;
    w->last_map_base_valid = 1;
  }
  const int t = 1 << w->tile_shift;
  // One column per tile of the 256-pixel view, plus one when world_x is not tile-aligned. Example:
  // t 8, world_x 300 gives 33, capped to 32; t 16 gives 17. The count is then raised to
  // capture_cols and capped at 32.
  int n = 256 / t + 1 - (w->world_x % (uint32_t)t == 0 ? 1 : 0);
  if (w->capture_cols > n) n = w->capture_cols;
  if (n > kDeck) n = kDeck;
  // 16 rows of 16-pixel tiles or 29 rows of 8-pixel tiles.
  const int m = t == 16 ? 16 : 29;
  const int start = (int)(w->world_x / (uint32_t)t), top = (int)(w->world_y / (uint32_t)t);
  w->capture_col = start;
  w->capture_row = top;
  const int mcols = w->wide_map ? 64 : 32;
  const uint16_t *vram = ppu->vram;
  Deck deck;
  Deck *fresh = &deck;
  memset(fresh, 0, sizeof *fresh);
  fresh->cols = n;
  fresh->rows = m;
  fresh->first_col = start;
  fresh->scroll_y = w->scroll_y;
  for (int k = 0; k < n; k++) {
    // Map column and map row follow the scroll, wrapping at the map width and at 32 rows.
    const int mc = floor_mod(floor_div(w->scroll_x, t) + k, mcols);
    for (int j = 0; j < m; j++) {
      const int mr = floor_mod(floor_div(w->scroll_y, t) + j, 32);
      const uint16_t word = vram[(base + 32 * mr + (mc & 31) + ((mc & 32) ? 0x400 : 0)) & 0x7FFF];
      if (!w->retain_history) store_game(w, start + k, top + j, word);
      else {
        fresh->words[j][k] = word;
        fresh->occupied[j][k] = !empty_word(word);
      }
    }
  }
  if (!w->retain_history) return;
  Motion mo;
  memset(&mo, 0, sizeof mo);
  // The first capture after the deck was dropped has no previous deck, so apply stays 0 and only
  // the mass is counted.
  if (w->deck_valid) mo = estimate_motion(&w->deck, fresh, t);
  else
    for (int j = 0; j < m; j++) mo.mass += row_mass(fresh, j);
  const int last_rows = w->deck_valid ? w->deck.rows : 0;
  // The west band is realigned before the fresh columns are stored, so the band's fill reads the
  // new deck and not entries overwritten this step.
  realign_west(w, fresh, start, m, mo.apply);
  const int view_cols = 256 / t;
  for (int k = 0; k < n; k++) {
    // Echo columns beyond the view width are forgotten instead of stored.
    const bool echo = w->reject_east_echo && k >= view_cols && east_echo(fresh, k, view_cols);
    for (int j = 0; j < m; j++) {
      if (echo) {
        if (in_map(start + k, j)) set_bit(w->known, entry(start + k, j), false);
      } else {
        store_game(w, start + k, j, fresh->words[j][k]);
      }
    }
  }
  const int keep = keep_of(w->west_keep);
  // Forgets 16 columns west of the kept band and 8 beyond east_keep. Example: start 40 and keep 12
  // clear columns 12..27; n 32 and east_keep 0 clear 72..79.
  forget_columns(w, start - keep - 16, 16, m + 3);
  forget_columns(w, start + n + w->east_keep, 8, m + 3);
  // Saved as the previous deck for the next step's motion estimate.
  w->deck = *fresh;
  w->deck_valid = 1;
  ylog(slot, w, &mo, last_rows);
}

void WsShadowFrame(const Ppu *ppu) {
  if (!ppu) return;
  // Slot 0 is stepped before slot 1, each against the same PPU state.
  for (int s = 0; s < 2; s++) frame_slot(s, &s_slot[s], ppu);
}
