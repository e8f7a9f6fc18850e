// The whole-line renderer (render_flags bit 0 clear): the same picture-unit states drawn by it
// and by the line renderer give the same rows wherever both know what is drawn; the per-pixel
// window test; and by hand, what only the whole-line renderer knows (hi-res, offset-per-tile
// of Mode 4, EXTBG, direct colour) and the Part's own cases.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "hw/ppu_whole_line.h"
#include "ppu_fixture.h"

namespace {

// A small deterministic generator so that every scene is the same on every run.
struct Lcg {
  uint32_t s;
  explicit Lcg(uint32_t seed) : s(seed) {}
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  int below(int n) { return (int)(next() % (uint32_t)n); }
};

// Random tiles, maps, colours and sprites: every tile row, flip, palette and priority bit
// occurs. Maps at $0000-$1FFF, characters at $2000 (BG1, BG3) and $4000 (BG2, BG4), sprites at
// $6000.
void whole_line_random_memories(PpuScene &s, uint32_t seed) {
  Lcg g(seed);
  for (int i = 0; i < 0x2000; i++) s.p->vram[i] = (uint16_t)((g.below(64) + 1) | (g.next() & 0xFC00));
  for (int i = 0x2000; i < 0x8000; i++) {
    // Tiles half transparent: every other plane word cleared now and then.
    uint16_t w = (uint16_t)g.next();
    s.p->vram[i] = g.below(4) == 0 ? 0 : w;
  }
  for (int i = 0; i < 256; i++) s.p->cgram[i] = (uint16_t)(g.next() & 0x7FFF);
  s.hide_sprites();
  for (int sp = 0; sp < 24; sp++) {
    const int x = g.below(300) - 20, y = g.below(200);
    const uint16_t attr = (uint16_t)(g.below(256) | (g.below(8) << 9) | (g.below(4) << 12) | (g.below(4) << 14));
    s.sprite(sp, x & 0x1FF, y, attr, g.below(2));
  }
  PpuRegs *r = &s.p->regs;
  r->bgsc[0] = 0x00;  // map $0000, 32 x 32
  r->bgsc[1] = 0x05;  // map $0400, 64 x 32
  r->bgsc[2] = 0x0A;  // map $0800, 32 x 64
  r->bgsc[3] = 0x13;  // map $1000, 64 x 64
  r->bg12nba = 0x42;
  r->bg34nba = 0x42;
  r->obsel = 0x03;  // sprite characters at $6000, 8 and 16 pixels
  for (int l = 0; l < 4; l++) {
    r->hofs[l] = (uint16_t)g.below(1024);
    r->vofs[l] = (uint16_t)g.below(1024);
  }
}

struct StateCase {
  const char *name;
  int extra;
  std::function<void(PpuScene &)> apply;
  int min_colours = 32;  // distinct output colours the scene must show, so that it tests something
};

// Draws lines 0-224 twice over copies of one state, with the line renderer and with the
// whole-line renderer, and compares every pixel of the rows.
void expect_same_frames(const StateCase &c, uint32_t seed) {
  PpuScene line_r(c.extra), whole_r(c.extra);
  whole_line_random_memories(line_r, seed);
  c.apply(line_r);
  // The same state in the second scene (memories, registers and widescreen settings).
  Ppu *p = whole_r.p;
  uint32_t *pixels = p->pixels;
  const int32_t pitch = p->pitch;
  memcpy(p, line_r.p, sizeof *p);
  p->pixels = pixels;
  p->pitch = pitch;
  p->render_flags = 0;
  line_r.frame_lines();
  whole_r.frame_lines();
  std::set<uint32_t> colours(line_r.frame.begin(), line_r.frame.end());
  EXPECT_GE((int)colours.size(), c.min_colours) << c.name;
  int mismatches = 0;
  for (int row = 0; row < 224 && mismatches < 5; row++) {
    for (int x = -c.extra; x < 256 + c.extra && mismatches < 5; x++) {
      if (line_r.px(row, x) != whole_r.px(row, x)) {
        ADD_FAILURE() << c.name << ": row " << row << " x " << x << std::hex << " line renderer " << line_r.px(row, x)
                      << " whole-line " << whole_r.px(row, x);
        mismatches++;
      }
    }
  }
}

TEST(PpuWholeLine, AgreesWithTheLineRendererOnTheSameStates) {
  const StateCase cases[] = {
      {"Mode 1, three layers and sprites", 0, [](PpuScene &s) {
         s.p->regs.bgmode = 0x01;
         s.p->regs.tm = 0x17;
       }},
      {"Mode 1 with BG3 in front", 0, [](PpuScene &s) {
         s.p->regs.bgmode = 0x09;
         s.p->regs.tm = 0x17;
       }},
      {"Mode 0, four layers", 0, [](PpuScene &s) {
         s.p->regs.bgmode = 0x00;
         s.p->regs.tm = 0x1F;
       }},
      {"16 x 16 tiles on BG1 and BG3", 0, [](PpuScene &s) {
         s.p->regs.bgmode = 0x51;
         s.p->regs.tm = 0x17;
       }},
      {"windows on layers and sprites, colour window clipping", 0, [](PpuScene &s) {
         PpuRegs *r = &s.p->regs;
         r->bgmode = 0x01;
         r->tm = 0x17;
         r->tmw = 0x13;
         r->w12sel = 0x3A;  // BG1 windows 1 and 2, BG2 window 1 inverted
         r->wobjsel = 0x82;  // sprites window 1, colour window 2
         r->wbglog = 0x02;  // BG1 XOR
         r->wh[0] = 40, r->wh[1] = 120, r->wh[2] = 100, r->wh[3] = 200;
         r->cgwsel = 0x40;  // clip outside the colour window
       }},
      {"sub screen added and halved, math inside the window only", 0, [](PpuScene &s) {
         PpuRegs *r = &s.p->regs;
         r->bgmode = 0x01;
         r->tm = 0x13;
         r->ts = 0x04;
         r->cgwsel = 0x12;
         r->cgadsub = 0x73;  // half, backdrop, sprites... BG1, BG2
         r->wobjsel = 0x20;
         r->wh[0] = 30, r->wh[1] = 180;
         r->fixed_color = 3 | 9 << 5 | 27 << 10;
       }},
      {"fixed colour subtracted, brightness 7", 0, [](PpuScene &s) {
         PpuRegs *r = &s.p->regs;
         r->bgmode = 0x00;
         r->tm = 0x1F;
         r->cgadsub = 0xBF;
         r->fixed_color = 12 | 3 << 5 | 20 << 10;
         r->inidisp = 0x07;
       }},
      {"Mode 7 rotated, sprites around it", 0, [](PpuScene &s) {
         PpuRegs *r = &s.p->regs;
         r->bgmode = 0x07;
         r->tm = 0x11;
         r->m7a = 0x00B5, r->m7b = (int16_t)0xFF4B, r->m7c = 0x00B5, r->m7d = 0x00B5;
         r->m7x = 0x0080, r->m7y = 0x0070, r->m7hofs = 0x1F90, r->m7vofs = 0x0030;
       }},
      {"Mode 7 flipped, outside transparent", 0, [](PpuScene &s) {
         PpuRegs *r = &s.p->regs;
         r->bgmode = 0x07;
         r->tm = 0x11;
         r->m7sel = 0x83;
         r->m7a = 0x0300, r->m7d = 0x0300;
         r->m7hofs = 0x0100;
       }},
      {"Mode 7 outside as tile 0, colour math on BG1", 0, [](PpuScene &s) {
         PpuRegs *r = &s.p->regs;
         r->bgmode = 0x07;
         r->tm = 0x11;
         r->m7sel = 0xC0;
         r->m7a = 0x0400, r->m7d = 0x0200;
         r->m7hofs = 0x1E00;
         r->cgadsub = 0x01;
         r->fixed_color = 8 | 8 << 5 | 8 << 10;
       }},
      // Modes 2 and 3 order sprites and both layers differently in the two renderers (the line
      // renderer keeps the Mode 1 ranks), so one layer alone is compared.
      {"Mode 2, BG1 with offset-per-tile", 0, [](PpuScene &s) {
         s.p->regs.bgmode = 0x02;
         s.p->regs.tm = 0x01;
       }},
      {"Mode 3, the 8-bit BG1", 0, [](PpuScene &s) {
         s.p->regs.bgmode = 0x03;
         s.p->regs.tm = 0x01;
       }},
      {"forced blank", 0, [](PpuScene &s) {
         s.p->regs.bgmode = 0x01;
         s.p->regs.tm = 0x17;
         s.p->regs.inidisp = 0x8F;
       }, 1},
      {"margins of 71 on BG1, BG2 and the sprites", 71, [](PpuScene &s) {
         s.p->regs.bgmode = 0x01;
         s.p->regs.tm = 0x13;
       }},
      {"an anchor band on BG1 within the margins", 71, [](PpuScene &s) {
         s.p->regs.bgmode = 0x01;
         s.p->regs.tm = 0x13;
         PpuSetWidescreenLayerAnchorBand(s.p, 0, 20, 120, 64, 192);
       }},
  };
  for (const StateCase &c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t seed : {1u, 77u}) expect_same_frames(c, seed);
  }
}

TEST(PpuWholeLine, WindowTestPerPixel) {
  struct Case {
    const char *name;
    int layer;
    uint8_t sel, log;
    int x;
    int covered;
  };
  // Window 1 = 10..20, window 2 = 15..30.
  const Case cases[] = {
      {"no window enabled", 0, 0x00, 0, 12, 0},
      {"window 1 inside", 0, 0x02, 0, 12, 1},
      {"window 1 right edge is inside", 0, 0x02, 0, 20, 1},
      {"window 1 outside", 0, 0x02, 0, 21, 0},
      {"window 1 inverted", 0, 0x03, 0, 21, 1},
      {"both AND in the overlap", 0, 0x0A, 1, 17, 1},
      {"both AND outside the overlap", 0, 0x0A, 1, 12, 0},
      {"both XOR in the overlap", 0, 0x0A, 2, 17, 0},
      {"both XNOR outside both", 0, 0x0A, 3, 40, 1},
      {"BG4 high nibble of W34SEL", 3, 0x80, 3 << 6, 25, 1},
      {"sprites: WOBJSEL low nibble", 4, 0x02, 0, 12, 1},
      {"colour window: WOBJSEL high nibble", 5, 0x20, 0, 12, 1},
      {"a margin pixel is left of every window", 0, 0x02, 0, -5, 0},
  };
  for (const Case &c : cases) {
    PpuScene s;
    PpuRegs *r = &s.p->regs;
    r->wh[0] = 10, r->wh[1] = 20, r->wh[2] = 15, r->wh[3] = 30;
    if (c.layer < 2) r->w12sel = c.sel;
    else if (c.layer < 4) r->w34sel = c.sel;
    else r->wobjsel = c.sel;
    r->wbglog = c.log;
    r->wobjlog = c.log;
    EXPECT_EQ(ppu_legacyWindowTest(s.p, c.layer, c.x), c.covered) << c.name;
  }
}

// Scenes drawn by the whole-line renderer only.
struct WholeScene : PpuScene {
  explicit WholeScene(int extra = 0) : PpuScene(extra) {
    hide_sprites();
    p->render_flags = 0;
  }
};

TEST(PpuWholeLine, Mode1WithBg3InFrontCoversTopPrioritySprites) {
  WholeScene s;
  PpuRegs *r = &s.p->regs;
  r->bgmode = 0x09;
  r->tm = 0x14;
  r->bgsc[2] = 0x04;  // map $0400
  r->bg34nba = 0x02;  // BG3 characters at $2000
  r->obsel = 0x03;
  s.tile(0x2000 + 8, 2, 1);
  s.fill_map(0x0400, 1 | 0x2000);  // tile 1, priority 1
  s.map(0x0400, 5, 0, 1);          // tile 1 without priority at x 40-47
  s.tile(0x6000 + 16, 4, 2);
  s.sprite(0, 32, 0, 1 | 3 << 12);  // priority 3 over x 32-39
  s.sprite(1, 40, 0, 1 | 3 << 12);  // priority 3 over x 40-47
  s.color(1, 31, 0, 0);
  s.color(128 + 2, 0, 31, 0);
  s.line(0);
  s.line(1);
  EXPECT_EQ(s.px(0, 35), rgb15(31, 0, 0)) << "BG3 priority 1 in front of a priority-3 sprite";
  EXPECT_EQ(s.px(0, 43), rgb15(0, 31, 0)) << "BG3 priority 0 behind it";
}

TEST(PpuWholeLine, DirectColourOfAnEightBitLayer) {
  WholeScene s;
  PpuRegs *r = &s.p->regs;
  r->bgmode = 0x03;
  r->tm = 0x01;
  r->bg12nba = 0x01;  // BG1 characters at $1000
  r->cgwsel = 0x01;
  s.tile(0x1000 + 32, 8, 0xFF);
  s.fill_map(0x0000, 1 | 7 << 10);  // tile 1, palette 7
  s.line(0);
  s.line(1);
  EXPECT_EQ(s.px(0, 100), rgb15(30, 30, 28));
  r->cgwsel = 0;
  s.color(0xFF, 1, 2, 3);
  s.line(1);
  EXPECT_EQ(s.px(0, 100), rgb15(1, 2, 3)) << "without direct colour the index reads CGRAM";
}

TEST(PpuWholeLine, HiResReadsTheLayerAtTwiceX) {
  // Mode 5: BG1 4-bit; column 2k + 1 of the background (the main screen in field 1) shows.
  WholeScene s;
  PpuRegs *r = &s.p->regs;
  r->bgmode = 0x05;
  r->tm = 0x01;
  r->bg12nba = 0x01;
  const uint8_t stripes[8][8] = {{1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2},
                                 {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2},
                                 {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2}};
  s.tile(0x1000 + 16, 4, 0, stripes);
  s.fill_map(0x0000, 1);
  s.color(1, 31, 0, 0);
  s.color(2, 0, 0, 31);
  s.line(0);  // field 1
  ASSERT_EQ(s.p->field & 1, 1);
  s.line(1);
  EXPECT_EQ(s.px(0, 0), rgb15(0, 0, 31)) << "x 0 reads background x 1";
  EXPECT_EQ(s.px(0, 3), rgb15(0, 0, 31));
  r->tm = 0;
  r->ts = 0x01;
  r->cgwsel = 0x02;
  r->cgadsub = 0x20;  // backdrop + sub screen: the sub screen reads background x 2x
  s.color(0, 0, 0, 0);
  s.line(1);
  EXPECT_EQ(s.px(0, 3), rgb15(31, 0, 0));
}

TEST(PpuWholeLine, Mode4OffsetPerTileOneEntrySelectsDirection) {
  // BG1 8-bit, 64 columns wide, its left half colour 1 and its right half colour 2. BG3's row 0
  // entry for a column moves BG1's horizontal scroll by 256 (bit 15 clear) or, with bit 15
  // set, its vertical scroll (leaving the horizontal one).
  struct Case {
    const char *name;
    uint16_t entry;
    uint32_t second_tile;
  } cases[] = {
      {"no enable bit: own scroll", 0x0100, rgb15(31, 0, 0)},
      {"horizontal entry", 0x2100, rgb15(0, 31, 0)},
      {"vertical entry", 0xA100, rgb15(31, 0, 0)},
  };
  for (const Case &c : cases) {
    WholeScene s;
    PpuRegs *r = &s.p->regs;
    r->bgmode = 0x04;
    r->tm = 0x01;
    r->bgsc[0] = 0x01;  // map $0000, two screens across
    r->bgsc[2] = 0x10;  // BG3 map $1000
    r->bg12nba = 0x02;  // BG1 characters at $2000
    s.tile(0x2000 + 32, 8, 1);
    s.tile(0x2000 + 64, 8, 2);
    s.fill_map(0x0000, 1);
    s.fill_map(0x0400, 2);
    s.fill_map(0x1000, 0);
    r->vofs[2] = 1;  // the horizontal entries come from BG3 row (1 - 1) >> 3 = 0
    s.map(0x1000, 0, 0, c.entry);  // the entry of screen tile 1 (x 8-15): column (8 - 1) >> 3 = 0
    s.color(1, 31, 0, 0);
    s.color(2, 0, 31, 0);
    s.line(0);
    s.line(1);
    EXPECT_EQ(s.px(0, 3), rgb15(31, 0, 0)) << c.name << ": the first tile keeps its scroll";
    EXPECT_EQ(s.px(0, 10), c.second_tile) << c.name;
  }
}

TEST(PpuWholeLine, ExtbgSecondLayerCarriesItsPriorityInBitSeven) {
  // Mode 7 EXTBG: BG2's pixel is the colour byte with bit 7 as priority: priority 1 goes in
  // front of priority-1 sprites, priority 0 behind them.
  WholeScene s;
  PpuRegs *r = &s.p->regs;
  r->bgmode = 0x07;
  r->setini = 0x40;
  r->tm = 0x12;
  r->m7a = 0x0100, r->m7d = 0x0100;
  r->obsel = 0x03;
  for (int i = 0; i < 128 * 128; i++) s.p->vram[i] = 0;  // every map cell is tile 0
  for (int i = 0; i < 64; i++) s.p->vram[i] = (uint16_t)((s.p->vram[i] & 0xFF) | ((i & 4) ? 0x85 : 0x05) << 8);
  s.color(5, 31, 31, 0);
  s.tile(0x6000 + 16, 4, 1);
  s.color(128 + 1, 0, 0, 31);
  s.sprite(0, 0, 0, 1 | 1 << 12);  // priority 1 over x 0-7
  s.line(0);
  s.line(1);
  EXPECT_EQ(s.px(0, 1), rgb15(0, 0, 31)) << "tile column 1 has bit 7 clear: behind the sprite";
  EXPECT_EQ(s.px(0, 5), rgb15(31, 31, 0)) << "column 5 has bit 7 set: in front";
}

TEST(PpuWholeLine, MosaicBlocksCountFromTheMosaicStartLine) {
  // Size 4 on BG1: lines 1-4 show background row 1 and lines 5-8 row 5 (blocks from the start
  // line 1 that line 0 sets); x is rounded down to a multiple of 4.
  uint8_t rows[8][8], cols[8][8];
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++) {
      rows[r][c] = (uint8_t)(r + 1);
      cols[r][c] = (uint8_t)(c + 1);
    }
  for (int which = 0; which < 2; which++) {
    WholeScene s;
    PpuRegs *r = &s.p->regs;
    r->bgmode = 0x01;
    r->tm = 0x01;
    r->mosaic = 0x31;
    r->bg12nba = 0x01;
    s.tile(0x1000 + 16, 4, 0, which ? cols : rows);
    s.fill_map(0x0000, 1);
    for (int i = 1; i <= 8; i++) s.color(i, i, 0, 0);
    for (int l = 0; l <= 8; l++) s.line(l);
    if (!which) {
      EXPECT_EQ(s.px(0, 0), rgb15(2, 0, 0));
      EXPECT_EQ(s.px(3, 0), rgb15(2, 0, 0));
      EXPECT_EQ(s.px(4, 0), rgb15(6, 0, 0));
      EXPECT_EQ(s.px(7, 0), rgb15(6, 0, 0));
    } else {
      EXPECT_EQ(s.px(0, 3), rgb15(1, 0, 0));
      EXPECT_EQ(s.px(0, 5), rgb15(5, 0, 0));
      EXPECT_EQ(s.px(0, 7), rgb15(5, 0, 0));
    }
  }
}

TEST(PpuWholeLine, OverlaysUntouchedAndSpriteLimitsStillApply) {
  WholeScene s;
  PpuRegs *r = &s.p->regs;
  r->bgmode = 0x01;
  r->tm = 0x10;
  r->obsel = 0x03;
  std::vector<uint32_t> surface(256 * 224, 0x12345678);
  ASSERT_EQ(PpuBindOverlaySurface(s.p, 0, surface.data(), 1024), 1);
  ASSERT_EQ(PpuSetOverlayCapture(s.p, 0, 0, 0, 256, 224, 0), 1);
  s.tile(0x6000 + 16, 4, 1);
  s.color(128 + 1, 31, 31, 31);
  for (int i = 0; i < 33; i++) s.sprite(i, i * 7, 0, 1);
  PpuBeginDrawing(s.p, s.frame.data(), 1024, 0);
  s.line(0);
  s.line(1);
  EXPECT_EQ(s.p->range_over, 1) << "33 sprites on the line";
  EXPECT_EQ(s.px(0, 32 * 7 + 3), rgb15(0, 0, 0)) << "the 33rd is not drawn";
  EXPECT_EQ(s.px(0, 3), rgb15(31, 31, 31));
  EXPECT_EQ(surface[0], 0x12345678u) << "overlay rows neither cleared nor written";
}

}  // namespace
