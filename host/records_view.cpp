// The records screen's two line hooks: the records view, which redraws lines 57-224 of the
// game's own records screen from the host's book (ten race totals and five laps per machine or
// for all machines together), and the records backdrop, which paints the screen's course
// picture into the widescreen margins of lines 1-56. Both build their picture in one scratch
// copy of the picture unit and draw from it, so the game's own state is never touched; the copy
// includes the render target, so a line drawn from it lands where the live unit draws.
#include "host/records_view.h"

#include <string.h>

#include <initializer_list>

#include "host/frame_entries.h"
#include "host/records_book.h"
#include "hw/ppu.h"

// The scratch picture unit and the flag that is set while the view lines come from it.
typedef struct HovraRecordsScratch {
  // The copy that both hooks draw from; it must stay the first member, because view_flag casts the
  // Ppu pointer back to the whole struct.
  Ppu ppu;
  uint8_t view_drawn;
} HovraRecordsScratch;

static HovraRecordsScratch s_scratch;
Ppu *g_hovra_records_scratch_ppu = &s_scratch.ppu;

// This is only valid for g_hovra_records_scratch_ppu, which points at the first member of
// s_scratch.
static uint8_t *view_flag(Ppu *scratch) { return &((HovraRecordsScratch *)(void *)scratch)->view_drawn; }

// ---- the records view ----

enum : uint16_t {
  kBlankTile = 0x0100,
  kDashTile = 0x09FF,  // BG3 character 511, redefined as a dash
  kBg3Map = 0x2000,
  kRankDot = 0x0C5A,
};

// Row-major into the 32-column BG3 map; row 8, column 20 is word 0x2114. The mask keeps the index
// inside the 32K-word VRAM.
static void put(Ppu *p, int row, int column, uint16_t word) { p->vram[(kBg3Map + 32 * row + column) & 0x7FFF] = word; }

static void fill(Ppu *p, int row, int first, int last, uint16_t word) {
  for (int c = first; c <= last; c++) put(p, row, c, word);
}

// Seven tiles: the minutes, a separator, two second digits, a separator and two hundredth digits,
// with each digit drawn as 0x0800 plus its value. For example, t = 8345 gives 1, 23 and 45. An
// empty slot is shown as seven dashes.
static void put_time(Ppu *p, int row, int column, uint16_t t) {
  uint16_t w[7];
  if (t == kHovraRecordEmpty) {
    for (uint16_t &x : w) x = kDashTile;
  } else {
    const unsigned secs = (t / 100u) % 60u, hund = t % 100u;
    w[0] = (uint16_t)(0x0800 + t / 6000u);
    w[1] = 0x082A;
    w[2] = (uint16_t)(0x0800 + secs / 10);
    w[3] = (uint16_t)(0x0800 + secs % 10);
    w[4] = 0x082B;
    w[5] = (uint16_t)(0x0800 + hund / 10);
    w[6] = (uint16_t)(0x0800 + hund % 10);
  }
  for (int i = 0; i < 7; i++) put(p, row, column + i, w[i]);
}

static void put_text(Ppu *p, int row, int column, const char *text) {
  for (; *text; text++, column++) {
    const char c = *text;
    // Characters other than space and '?' map to tiles by a fixed offset from their code.
    put(p, row, column, c == ' ' ? (uint16_t)kBlankTile : c == '?' ? (uint16_t)0x0C5B : (uint16_t)(c + 0x0BFF));
  }
}

// Sprite e at (x, y) with its tile word; `large` sets its size bit, x bit 8 is cleared.
static void put_sprite(Ppu *p, int e, int x, int y, uint16_t tile_word, bool large) {
  // The low word holds x's low eight bits and y. In the high table, each sprite has two bits: bit
  // 0 is x bit 8, cleared here, and bit 1 is the size. Sprite 5 uses byte 1 at shift 2.
  p->oam[2 * e] = (uint16_t)((x & 0xFF) | ((y & 0xFF) << 8));
  p->oam[2 * e + 1] = tile_word;
  const int shift = (e & 3) * 2;
  uint8_t &high = p->oam_high[e >> 2];
  high = (uint8_t)((high & ~(3 << shift)) | ((large ? 2 : 0) << shift));
}

static bool shows_records_screen(const Ppu *p) {
  // The records screen is recognised by mode 1, the BG3 map and character bases, and two map words
  // the screen is known to hold.
  return (p->regs.bgmode & 7) == 1 && p->regs.bgsc[2] == 0x23 && p->regs.bg12nba == 0x33 &&
         p->regs.bg34nba == 0x44 && p->vram[0x2109] == 0x0C27 && p->vram[0x210C] == 0x0C51;
}

void HovraRecordsViewSetup(Ppu *scratch, int selection) {
  static const int kIconX[4] = {4, 21, 38, 55};
  // Each icon's tile word selects sprite palette 4 + m, whose colours 1-15 are the CGRAM entries
  // 193 + 16 m onward that are greyed below.
  for (int m = 0; m < 4; m++) put_sprite(scratch, m, kIconX[m], 56, (uint16_t)(2 * m | (0x39 + 2 * m) << 8), true);
  // 0xAA sets the size bit and clears x bit 8 for each of sprites 0-3.
  scratch->oam_high[0] = 0xAA;
  if (selection < 0 || selection > 3) return;
  for (int m = 0; m < 4; m++) {
    if (m == selection) continue;
    for (int c = 1; c <= 15; c++) {
      uint16_t &colour = scratch->cgram[193 + 16 * m + c - 1];
      const int r = colour & 31, g = (colour >> 5) & 31, b = (colour >> 10) & 31;
      // The luma weights sum to 256, and the result is then cut to three quarters. White (31, 31,
      // 31) gives 31, then 23, in all three channels. Colour 0 of each palette is left alone.
      int l = (r * 77 + g * 150 + b * 29) >> 8;
      l = (l * 3) >> 2;
      colour = (uint16_t)(l | l << 5 | l << 10);
    }
  }
}

// The place (1-based) of machine L's r-th entry in a mixed list of n places; 0 when none.
static int mixed_place(const uint8_t *machines, int n, int machine, int r) {
  if (r < 1) return 0;
  // For example, with machines {2, 0, 2}, machine 2 and r = 2, the walk returns place 3.
  for (int p = 0; p < n; p++)
    if (machines[p] == machine && --r == 0) return p + 1;
  return 0;
}

static void build_view(Ppu *s, const HovraRecords *book, const Ppu *live) {
  // BG3 character 511: a dash in colour 3 on row 3.
  for (int i = 0; i < 8; i++) s->vram[0x4FF8 + i] = i == 3 ? 0x3C3C : 0;
  fill(s, 8, 0, 8, kBlankTile);
  fill(s, 8, 18, 31, kBlankTile);
  for (int row : {12, 13}) {
    fill(s, row, 0, 1, kBlankTile);
    fill(s, row, 14, 31, kBlankTile);
  }
  for (int row = 9; row <= 11; row++) fill(s, row, 0, 31, kBlankTile);
  for (int row = 14; row <= 27; row++) fill(s, row, 0, 31, kBlankTile);
  // Row 15, columns 2-7 of the live map move to row 16, columns 9-14.
  for (int c = 0; c < 6; c++) put(s, 16, 9 + c, live->vram[kBg3Map + 32 * 15 + 2 + c]);

  // HovraRecordsViewLine has already checked both values against their ranges, so they can index
  // the book directly.
  const int course = book->view_course, shown = book->shown_selection;
  const bool mixed = shown == 4;
  uint16_t race[kHovraRaceSlots], lap[kHovraLapSlots];
  HovraRecordsMixedList list;
  if (mixed) {
    HovraRecordsMixed(book->times, course, &list);
    memcpy(race, list.race, sizeof race);
    memcpy(lap, list.lap, sizeof lap);
  } else {
    // A machine's row holds the kHovraRaceSlots race totals first and its laps after them.
    memcpy(race, book->times[course][shown], sizeof race);
    memcpy(lap, book->times[course][shown] + kHovraRaceSlots, sizeof lap);
  }
  for (int p = 1; p <= kHovraRaceSlots; p++) {
    const int row = 8 + 2 * (p - 1);
    // Place 10 needs two digit tiles, 1 and 0, so it starts one column further left. The tile word
    // of a digit equals the digit.
    if (p == 10) {
      put(s, row, 19, 1);
      put(s, row, 20, 0);
    } else {
      put(s, row, 20, (uint16_t)p);
    }
    put(s, row, 21, kRankDot);
    put_time(s, row, 22, race[p - 1]);
    put(s, row + 1, 19, 0x000D);
    fill(s, row + 1, 20, 27, 0x000E);
    put(s, row + 1, 28, 0x000F);
  }
  for (int q = 1; q <= kHovraLapSlots; q++) {
    const int row = 18 + 2 * (q - 1);
    put(s, row, 7, (uint16_t)q);
    put(s, row, 8, kRankDot);
    put_time(s, row, 9, lap[q - 1]);
    put(s, row + 1, 6, 0x000D);
    fill(s, row + 1, 7, 14, 0x000E);
    put(s, row + 1, 15, 0x000F);
  }
  const bool erase = book->erase_screen != 0;
  // The prompt covers columns 18-31 of rows 22-27, where race places 8-10 sit (rows 22, 24, 26).
  // For that reason, their icons and mark are skipped below. Rows 24 and 26 keep the live tiles in
  // columns 25-31.
  if (erase) {
    for (int row : {22, 23, 25, 27}) fill(s, row, 18, 31, kBlankTile);
    for (int row : {24, 26}) {
      fill(s, row, 18, 24, kBlankTile);
      for (int c = 25; c <= 31; c++) put(s, row, c, live->vram[kBg3Map + 32 * row + c]);
    }
    put_text(s, 22, 22, "ERASE?");
    put_text(s, 23, 20, "ALL CARS");
  }

  // A y of 0xF0 (240) puts sprites 0-10 and 64-80 below the 224 visible lines.
  // HovraRecordsViewSetup then brings back icons 0-3.
  for (int e = 0; e <= 10; e++) s->oam[2 * e] = 0xF000;
  for (int e = 64; e <= 80; e++) s->oam[2 * e] = 0xF000;
  HovraRecordsViewSetup(s, shown);

  if (mixed) {
    for (int p = 1; p <= kHovraRaceSlots; p++) {
      const int m = list.race_machine[p - 1];
      if (m >= 4 || (erase && p >= 8)) continue;
      // Race icons use sprites 64-73 and lap icons sprites 74-78. A machine of 4 or more marks an
      // empty place, which gets no icon.
      put_sprite(s, 63 + p, 236, 40 + 16 * p, (uint16_t)(2 * m | (0x39 + 2 * m) << 8), true);
    }
    for (int q = 1; q <= kHovraLapSlots; q++) {
      const int m = list.lap_machine[q - 1];
      if (m >= 4) continue;
      put_sprite(s, 73 + q, 128, 120 + 16 * q, (uint16_t)(2 * m | (0x39 + 2 * m) << 8), true);
    }
  }

  // The mark on the last result blinks with the game's cursor sprite (its palette bit).
  const HovraRecordsLastResult &last = book->last_result[course];
  int race_place = 0, lap_place = 0;
  if (mixed) {
    race_place = mixed_place(list.race_machine, kHovraRaceSlots, last.machine, last.race_rank);
    lap_place = mixed_place(list.lap_machine, kHovraLapSlots, last.machine, last.lap_rank);
  } else if (last.machine == shown) {
    race_place = last.race_rank >= 1 && last.race_rank <= kHovraRaceSlots ? last.race_rank : 0;
    lap_place = last.lap_rank >= 1 && last.lap_rank <= kHovraLapSlots ? last.lap_rank : 0;
  }
  // Bit 9 of the attribute word, taken from live sprite 64, is the palette bit that makes the mark
  // blink.
  const uint16_t mark = (uint16_t)(0x3163 | (live->oam[2 * 64 + 1] & 0x0200));
  if (race_place && !(erase && race_place >= 8))
    put_sprite(s, 79, race_place == 10 ? 144 : 152, 47 + 16 * race_place, mark, false);
  if (lap_place) put_sprite(s, 80, 48, 127 + 16 * lap_place, mark, false);
}

void HovraRecordsViewLine(Ppu *scratch, HovraRecords *book, Ppu *ppu, int line) {
  if (!scratch || !ppu) return;
  uint8_t *drawn = view_flag(scratch);
  if (line == 1) {
    *drawn = 0;
    return;
  }
  if (line >= 58 && line <= 224) {
    if (*drawn) ppu_runLine(scratch, line);
    return;
  }
  if (line != 57 || !book || !book->active || !book->view_active || !shows_records_screen(ppu)) return;
  if (book->view_course < 0 || book->view_course >= kHovraCourseCount || book->shown_selection < 0 ||
      book->shown_selection > 4)
    return;
  // The whole unit is copied, including its pixel target, so the scratch lines overwrite the live
  // unit's output for the same lines.
  memcpy(scratch, ppu, sizeof *ppu);
  build_view(scratch, book, ppu);
  *drawn = 1;
  ppu_runLine(scratch, 57);
}

// ---- the records backdrop ----

typedef struct BackdropCheck {
  // The VRAM word address and the word it must hold for a layout to apply.
  uint16_t address, word;
} BackdropCheck;

typedef struct BackdropLayout {
  // Map columns of the live first screen that feed each margin tile column, chosen by the column's
  // position modulo nine.
  uint8_t bg1[18];  // nine source columns for the left margin, then nine for the right
  uint8_t bg2[18];
  // Three VRAM words that must match before the layout is used, so that a different picture never
  // gets these columns.
  BackdropCheck checks[3];
  uint8_t bg2_top_single;  // BG2 rows 0-3 take one tile
} BackdropLayout;

static const uint8_t kCourseLayout[kHovraCourseCount] = {0, 1, 2, 3, 4, 0, 5, 6, 0, 0, 0, 3, 5, 6, 7};

// Nine consecutive column numbers starting at a.
#define RUN9(a) a, a + 1, a + 2, a + 3, a + 4, a + 5, a + 6, a + 7, a + 8
static const BackdropLayout kLayouts[8] = {
    {{RUN9(23), RUN9(23)}, {RUN9(23), RUN9(23)}, {{0x006A, 0x18D5}, {0x006B, 0x18D6}, {0x1040, 0x181C}}, 0},
    {{25, 26, 27, 28, 29, 30, 31, 0, 1, RUN9(0)},
     {27, 28, 29, 30, 31, 0, 1, 2, 3, RUN9(0)},
     {{0x006B, 0x18BC}, {0x0083, 0x18A7}, {0x104F, 0x18C7}},
     0},
    {{RUN9(19), 5, 6, 7, 8, 9, 10, 11, 12, 16},
     {0, 1, 2, 3, 4, 0, 1, 2, 3, 29, 30, 31, 29, 30, 31, 29, 30, 31},
     {{0x008D, 0x18CA}, {0x008E, 0x18CB}, {0x1046, 0x185D}},
     0},
    {{RUN9(23), RUN9(0)},
     {RUN9(9), 24, 25, 26, 27, 28, 29, 30, 31, 31},
     {{0x0090, 0x185B}, {0x0091, 0x183F}, {0x1080, 0x1838}},
     0},
    {{RUN9(10), RUN9(0)}, {RUN9(0), RUN9(22)}, {{0x0069, 0x18A5}, {0x0085, 0x18B6}, {0x1053, 0x1C85}}, 0},
    {{RUN9(21), RUN9(21)}, {RUN9(1), RUN9(6)}, {{0x006D, 0x1810}, {0x006E, 0x1811}, {0x1000, 0x1C01}}, 1},
    {{25, 26, 27, 28, 29, 30, 31, 0, 1, RUN9(0)},
     {RUN9(9), 24, 25, 26, 27, 28, 29, 30, 31, 31},
     {{0x006B, 0x18BC}, {0x0083, 0x18A7}, {0x1080, 0x1838}},
     0},
    {{RUN9(15), RUN9(15)},
     {5, 0, 1, 2, 3, 4, 5, 0, 1, RUN9(19)},
     {{0x0083, 0x1870}, {0x0084, 0x1872}, {0x1040, 0x182D}},
     0},
};
#undef RUN9

static bool backdrop_applies(const HovraRecords *book, const Ppu *p, int line, int margin) {
  if (!book || !book->active || !book->view_active) return false;
  // Only the 71- and 270-pixel margins are drawn.
  if (line < 1 || line > 56 || (margin != 71 && margin != 270)) return false;
  if (book->view_course < 0 || book->view_course > 14) return false;
  const PpuRegs &r = p->regs;
  // Mask 0x37 requires mode 1 with 8 x 8 tiles on BG1 and BG2, and INIDISP bit 7 clear means the
  // display is not forced blank. The unit must also have no extra space set of its own.
  if ((r.bgmode & 0x37) != 1 || (r.inidisp & 0x80) || p->extra_space != 0 || (r.setini & 2) ||
      !(p->render_flags & 1))
    return false;
  if (r.bgsc[0] != 0x03 || r.bgsc[1] != 0x13 || r.bgsc[2] != 0x23 || r.bg12nba != 0x33 || r.bg34nba != 0x44)
    return false;
  // Any scroll would make the copied margin columns disagree with the picture, so the backdrop is
  // drawn only when unscrolled.
  if (r.hofs[0] || r.hofs[1] || r.vofs[0] || r.vofs[1]) return false;
  if (p->vram[0x2109] != 0x0C27 || p->vram[0x210C] != 0x0C51) return false;
  const BackdropLayout &layout = kLayouts[kCourseLayout[book->view_course]];
  for (const BackdropCheck &c : layout.checks)
    if (p->vram[c.address] != c.word) return false;
  return true;
}

// VRAM word of a 64-column map entry: columns 32-63 are the second 32 x 32 screen.
static uint16_t map_word(uint16_t base, int row, int column) {
  // For example, row 3, column 40 at base 0 is 0x400 + 96 + 8 = 0x468.
  return (uint16_t)(base + (column >= 32 ? 0x400 : 0) + 32 * row + (column & 31));
}

static void fill_margin(Ppu *s, const Ppu *live, const BackdropLayout &layout, int x, int column, bool left) {
  // Keeps k in 0-8 for negative x as well; x = -1 gives 8, the last left-margin source.
  int k = x % 9;
  if (k < 0) k += 9;
  const int list = left ? k : 9 + k;
  for (int row = 0; row < 7; row++) {
    s->vram[map_word(0x0000, row, column)] = live->vram[32 * row + layout.bg1[list]];
    // With bg2_top_single, BG2 rows 0-3 repeat column 0 on the left and column 31 on the right,
    // whatever the list says.
    const int bg2_source = layout.bg2_top_single && row < 4 ? (left ? 0 : 31) : layout.bg2[list];
    s->vram[map_word(0x1000, row, column)] = live->vram[0x1000 + 32 * row + bg2_source];
  }
  // Row 7 of each margin column takes row 7, column 0 of its layer (words 0x00E0 and 0x10E0).
  s->vram[map_word(0x0000, 7, column)] = live->vram[0x00E0];
  s->vram[map_word(0x1000, 7, column)] = live->vram[0x10E0];
}

// Each pass starts from a fresh copy of the live unit, so map writes from the earlier pass do not
// carry over.
static void prepare_pass(Ppu *s, const Ppu *live, uint32_t *target, int pitch, int margin) {
  memcpy(s, live, sizeof *live);
  s->pixels = target;
  s->pitch = pitch;
  PpuClearOverlayBindings(s);
  PpuSetExtraSpace(s, (unsigned)margin);
  // Only BG1 and BG2 stay on the main and sub screens, so sprites and BG3 text do not spill into
  // the margins.
  s->regs.tm &= 3;
  s->regs.ts &= 3;
}

bool HovraRecordsBackdropLineAtMargin(Ppu *scratch, HovraRecords *book, Ppu *ppu, int line, uint32_t *target,
                                      int pitch_bytes, int margin) {
  // The row must hold 256 pixels plus both margins, at four bytes each.
  if (!scratch || !ppu || !target || pitch_bytes < (256 + 2 * margin) * 4) return false;
  if (!backdrop_applies(book, ppu, line, margin)) return false;
  const BackdropLayout &layout = kLayouts[kCourseLayout[book->view_course]];
  // The number of tile columns needed to cover the margin: 9 for 71 pixels and 34 for 270.
  const int n = (margin + 7) / 8;
  uint32_t *row = (uint32_t *)((uint8_t *)target + (size_t)(line - 1) * (size_t)pitch_bytes);
  uint32_t kept[kPpuMaxExtraSpace];

  prepare_pass(scratch, ppu, target, pitch_bytes, margin);
  // Unscrolled, the pixels left of x = 0 come from map columns 63, 62 and so on, which the left
  // pass fills.
  for (int x = -1; x >= -n; x--) fill_margin(scratch, ppu, layout, x, ((x % 64) + 64) % 64, true);
  ppu_runLine(scratch, line);
  // The left margin is saved because the right pass renders the whole row again. That pass needs
  // its own fill, as at 34 columns the left and right fills share map columns.
  memcpy(kept, row, (size_t)margin * 4);

  prepare_pass(scratch, ppu, target, pitch_bytes, margin);
  // The right margin starts at map column 32, just past the 256 visible pixels.
  for (int x = 0; x < n; x++) fill_margin(scratch, ppu, layout, x, (32 + x) % 64, false);
  ppu_runLine(scratch, line);
  memcpy(row, kept, (size_t)margin * 4);
  return true;
}

bool HovraRecordsBackdropLine(Ppu *scratch, HovraRecords *book, Ppu *ppu, int line, uint32_t *target,
                              int pitch_bytes) {
  return HovraRecordsBackdropLineAtMargin(scratch, book, ppu, line, target, pitch_bytes, 71);
}
