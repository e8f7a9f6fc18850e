#include <gtest/gtest.h>

#include "ppu_fixture.h"

namespace {

// A Mode 1 scene: BG1 map at word 0x0000 (chr 0x2000), BG2 map at 0x0400 (chr 0x3000), BG3 map at
// 0x0800 (chr 0x4000). Tiles: 1 = colour 1, 2 = colour 2, ...
struct Mode1 : PpuScene {
  explicit Mode1(int extra = 0) : PpuScene(extra) {
    p->regs.bgmode = 1;
    p->regs.bgsc[0] = 0x00;
    p->regs.bgsc[1] = 0x04;
    p->regs.bgsc[2] = 0x08;
    p->regs.bg12nba = 0x32;
    p->regs.bg34nba = 0x04;
    for (int t = 1; t < 16; t++) {
      tile(0x2000 + t * 16, 4, t);
      tile(0x3000 + t * 16, 4, t);
      tile(0x4000 + t * 8, 2, t & 3);
    }
    p->regs.obsel = 0x03;  // sprite tiles at word 0x6000
    hide_sprites();
  }
};

TEST(PpuBg, BrightnessTables) {
  struct Case { int b, comp; uint8_t out; };
  const Case cases[] = {{15, 31, 255}, {15, 1, 8}, {15, 0, 0}, {0, 31, 0}, {7, 31, 119}, {15, 62, 255}};
  for (const Case &c : cases) {
    PpuScene s;
    s.p->regs.inidisp = (uint8_t)c.b;
    s.line(0);
    s.line(1);
    EXPECT_EQ(s.p->bright_a[c.comp], c.out) << c.b << " " << c.comp;
  }
}

TEST(PpuBg, Mode1Bg2WordsByPriority) {
  Mode1 s;
  s.p->regs.tm = 0x02;
  s.fill_map(0x0400, (uint16_t)(5 | 3 << 10));
  s.line(1);
  EXPECT_EQ(s.main_at(0), 0x7135);
  s.fill_map(0x0400, (uint16_t)(5 | 3 << 10 | 0x2000));
  s.line(1);
  EXPECT_EQ(s.main_at(100), 0xB135);
}

// Which source shows when BG1, BG2, BG3 and a sprite all cover x 0..7.
TEST(PpuBg, PriorityOrders) {
  struct Case {
    const char *name;
    int mode, bg1_hi, bg2_hi, bg3_hi, obj_prio, bg3_top;
    int winner;  // layer nibble of the winning word
  };
  const Case cases[] = {
      {"m1 obj3 over bg1 hi", 1, 1, 1, 0, 3, 0, 4},
      {"m1 bg1 hi over obj2", 1, 1, 0, 0, 2, 0, 0},
      {"m1 obj2 over bg1 lo", 1, 0, 0, 0, 2, 0, 4},
      {"m1 bg2 hi over obj1", 1, 0, 1, 0, 1, 0, 1},
      {"m1 bg1 lo over obj1", 1, 0, 0, 0, 1, 0, 0},
      {"m1 bg1 lo over obj0", 1, 0, 0, 0, 0, 0, 0},
      {"m1 bg3 top over obj3", 1, 1, 1, 1, 3, 1, 2},
      {"m1 bg3 hi without top under obj3", 1, 0, 0, 1, 3, 0, 4},
      {"m7 obj0 behind bg1", 7, 0, 0, 0, 0, 0, 0},
      {"m7 obj1 in front", 7, 0, 0, 0, 1, 0, 4},
      {"m5 drawn as m7", 5, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    Mode1 s;
    s.p->regs.bgmode = (uint8_t)(c.mode | (c.bg3_top ? 8 : 0));
    s.p->regs.tm = 0x17;
    s.fill_map(0x0000, (uint16_t)(1 | (c.bg1_hi ? 0x2000 : 0)));
    s.fill_map(0x0400, (uint16_t)(2 | (c.bg2_hi ? 0x2000 : 0)));
    s.fill_map(0x0800, (uint16_t)(1 | (c.bg3_hi ? 0x2000 : 0)));
    if (c.mode >= 4) {
      s.p->regs.m7a = s.p->regs.m7d = 0x100;
      for (int i = 0; i < 0x4000; i++) s.p->vram[i] = (uint16_t)((s.p->vram[i] & 0xFF) | 0x0100);  // colour 1
    }
    s.tile(0x6000 + 0x10 * 16, 4, 7);
    s.sprite(0, 0, 0, (uint16_t)(0x10 | 4 << 9 | c.obj_prio << 12));
    s.line(1);
    EXPECT_EQ((s.main_at(3) >> 8) & 15, c.winner) << c.name;
  }
}

TEST(PpuBg, Mode0PaletteBlocksAndOrder) {
  PpuScene s;
  s.hide_sprites();
  s.p->regs.bgmode = 0;
  s.p->regs.tm = 0x0F;
  for (int l = 0; l < 4; l++) {
    s.p->regs.bgsc[l] = (uint8_t)((l + 1) << 2);
    s.tile(0x4000 + 8, 2, 3);
    s.fill_map((l + 1) * 1024, (uint16_t)(1 | 2 << 10));
  }
  s.p->regs.bg12nba = 0x44;
  s.p->regs.bg34nba = 0x44;
  struct Case { int tm; uint16_t word; };
  const Case cases[] = {{0x0F, 0x800B}, {0x0E, 0x712B}, {0x0C, 0x124B}, {0x08, 0x116B}};
  for (const Case &c : cases) {
    s.p->regs.tm = (uint8_t)c.tm;
    s.line(1);
    EXPECT_EQ(s.main_at(10), c.word) << c.tm;
  }
}

TEST(PpuBg, FlipsAndLargeTiles) {
  // Tile 1: pixel colour = column + 1 on row 0, 9 elsewhere; tiles 2, 3 (+1), 0x11 (+16), 0x12
  // (+17) are solid colours 2, 3, 4, 5 for the 16 x 16 quadrants of tile 2.
  uint8_t pix[8][8];
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++) pix[r][c] = (uint8_t)(r == 0 ? c + 1 : 9);
  struct Case {
    const char *name;
    uint16_t entry;
    int big, line, x;
    int colour;
  };
  const Case cases[] = {
      {"plain row 0", 1, 0, 1, 0, 1},
      {"plain row 0 col 7", 1, 0, 1, 7, 8},
      {"hflip", 1 | 0x4000, 0, 1, 0, 8},
      {"vflip row 0 reads row 7", 1 | 0x8000, 0, 1, 0, 9},
      {"vflip row 7 reads row 0", 1 | 0x8000, 0, 8, 2, 3},
      {"16x16 top left", 2, 1, 1, 0, 2},
      {"16x16 top right", 2, 1, 1, 8, 3},
      {"16x16 bottom left", 2, 1, 9, 0, 4},
      {"16x16 vflip top is lower tile", 2 | 0x8000, 1, 1, 0, 4},
      {"16x16 hflip left is right tile", 2 | 0x4000, 1, 1, 0, 3},
      {"16x16 both flips", 2 | 0xC000, 1, 1, 15, 4},
  };
  for (const Case &c : cases) {
    Mode1 s;
    s.tile(0x2000 + 16, 4, 0, pix);
    s.tile(0x2000 + 2 * 16, 4, 2);
    s.tile(0x2000 + 3 * 16, 4, 3);
    s.tile(0x2000 + 0x12 * 16, 4, 4);
    s.tile(0x2000 + 0x13 * 16, 4, 5);
    s.p->regs.tm = 1;
    s.p->regs.bgmode = (uint8_t)(1 | (c.big ? 0x10 : 0));
    s.p->regs.vofs[0] = 0x3FF;  // y = line - 1 so that line 1 shows row 0
    s.fill_map(0, c.entry);
    s.line(c.line);
    EXPECT_EQ(s.main_at(c.x) & 0xFF, c.colour) << c.name;
  }
}

TEST(PpuBg, ScrollingAndMapScreens) {
  struct Case {
    const char *name;
    uint8_t sc;
    int hofs, vofs, big;
    int expect_tile;
  };
  // The map entry at each screen is a distinct tile: screen n (word offset n x 1024) holds tile n + 1.
  const Case cases[] = {
      {"32x32 wraps at 256", 0x00, 256, 0, 0, 1},
      {"64 wide second screen", 0x01, 256, 0, 0, 2},
      {"64 tall second screen", 0x02, 0, 255, 0, 2},
      {"64x64 lower right", 0x03, 256, 255, 0, 4},
      {"64x64 upper right", 0x03, 256, 0, 0, 2},
      {"16x16 64 wide at 512", 0x01, 512, 0, 1, 2},
      {"16x16 32 wide at 256 stays", 0x01, 256, 0, 1, 1},
  };
  for (const Case &c : cases) {
    Mode1 s;
    s.p->regs.tm = 1;
    s.p->regs.bgmode = (uint8_t)(1 | (c.big ? 0x10 : 0));
    s.p->regs.bgsc[0] = (uint8_t)(0x10 | c.sc);  // base 4 x 1024
    for (int n = 0; n < 4; n++) s.fill_map(0x1000 + n * 1024, (uint16_t)(n + 1));
    for (int t = 1; t < 24; t++) s.tile(0x2000 + t * 16, 4, t);
    s.p->regs.hofs[0] = (uint16_t)c.hofs;
    s.p->regs.vofs[0] = (uint16_t)c.vofs;
    s.line(1);
    EXPECT_EQ(s.main_at(0) & 0xFF, c.expect_tile) << c.name;
  }
}

TEST(PpuBg, HorizontalScrollMovesPixels) {
  Mode1 s;
  uint8_t pix[8][8];
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++) pix[r][c] = (uint8_t)(c + 1);
  s.tile(0x2000 + 16, 4, 0, pix);
  s.fill_map(0, 1);
  s.p->regs.tm = 1;
  for (int h = 0; h < 8; h++) {
    s.p->regs.hofs[0] = (uint16_t)h;
    s.line(1);
    for (int x = 0; x < 16; x++) ASSERT_EQ(s.main_at(x) & 0xFF, ((x + h) & 7) + 1) << h << " " << x;
  }
}

TEST(PpuBg, MosaicBlocks) {
  Mode1 s;
  uint8_t pix[8][8];
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++) pix[r][c] = (uint8_t)(c + 1 + (r & 1) * 8 > 15 ? 15 : c + 1 + (r & 1) * 8);
  s.tile(0x2000 + 16, 4, 0, pix);
  s.fill_map(0, 1);
  s.p->regs.tm = 1;
  s.p->regs.tmw = 1;
  s.p->regs.w12sel = 0x02;  // window 1 on BG1, from x 0 to 1: the span starts at x 2
  s.p->regs.wh[0] = 0;
  s.p->regs.wh[1] = 1;
  s.p->regs.mosaic = 0x31;  // size 4, BG1
  s.frame_lines(0);
  s.line(2);                // mosaic row of line 2 is line 0: row 0 of the tile (y = line)
  const int expect[] = {0, 0, 3, 3, 5, 5, 5, 5, 1, 1, 1, 1};
  for (int x = 0; x < 12; x++) EXPECT_EQ(s.main_at(x) & 0xFF, expect[x] ? expect[x] : 0) << x;
  s.line(5);  // mosaic line 4: row 4 (even)
  EXPECT_EQ(s.main_at(4) & 0xFF, 5);
  // 16 x 16 tiles take the mosaic table of x itself: x 2-3 show the colour fetched at x 0.
  s.p->regs.bgmode = 0x11;
  s.line(2);
  const int expect16[] = {0, 0, 1, 1, 5, 5, 5, 5, 2, 2, 2, 2};  // x 8: the right half, tile 2
  for (int x = 0; x < 12; x++) EXPECT_EQ(s.main_at(x) & 0xFF, expect16[x]) << "16x16 " << x;
}

TEST(PpuBg, OffsetPerTile) {
  struct Case {
    const char *name;
    uint16_t hentry, ventry;
    int x;
    int colour;
    uint16_t hofs;  // BG1's own horizontal scroll
  };
  // BG1 shows tile (column + 1) per 8 pixels at its own scroll; an offset entry with bit 13
  // scrolls the columns after the first by 16 pixels (2 tiles).
  const Case cases[] = {
      // With HOFS & 7 = 3 the first tile is 5 pixels wide: x 4 still at its own scroll
      // (4 + 3 -> tile 1), x 5 already offset ((16 & ~7 | 3) + 5 = 24 -> tile 4).
      {"partial first tile keeps own scroll", 0x2000 | 16, 0, 4, 1, 3},
      {"tile after the partial one is offset", 0x2000 | 16, 0, 5, 4, 3},
      // The vertical entry counts one more: 14 + 1 + line 1 = 16, tile row 2.
      {"vertical entry plus one", 0, 0x2000 | 14, 8, 14},
      {"first tile keeps own scroll", 0x2000 | 16, 0, 0, 1},
      {"later tile offset", 0x2000 | 16, 0, 8, 4},
      {"no enable bit keeps scroll", 16, 0, 8, 2},
      {"bg2 enable bit ignored by bg1", 0x4000 | 16, 0, 8, 2},
      {"vertical offset to row 2 tiles", 0, 0x2000 | 15, 8, 14},
  };
  for (const Case &c : cases) {
    Mode1 s;
    s.p->regs.bgmode = 2;
    s.p->regs.tm = 1;
    for (int col = 0; col < 32; col++) {
      s.map(0, col, 0, (uint16_t)(col + 1));
      s.map(0, col, 2, (uint16_t)(col + 17));
    }
    for (int t = 1; t < 64; t++) s.tile(0x2000 + t * 16, 4, t & 15 ? t & 15 : 1);
    for (int t = 17; t < 40; t++) s.tile(0x2000 + t * 16, 4, 15);
    s.tile(0x2000 + 18 * 16, 4, 14);
    // BG3 offset rows: horizontal entries on row (vofs3 - 1) >> 3, vertical on (vofs3 + 7) >> 3.
    s.p->regs.vofs[2] = 1;
    for (int col = 0; col < 32; col++) {
      s.map(0x0800, col, 0, c.hentry);
      s.map(0x0800, col, 1, c.ventry);
    }
    s.p->regs.vofs[0] = 0x3FF;
    s.p->regs.hofs[0] = c.hofs;
    s.line(1);
    EXPECT_EQ(s.main_at(c.x) & 0xFF, c.colour) << c.name;
  }
}

TEST(PpuBg, Mode3EightBitLayer) {
  PpuScene s;
  s.hide_sprites();
  s.p->regs.bgmode = 3;
  s.p->regs.tm = 1;
  s.p->regs.bgsc[0] = 0x04;
  s.p->regs.bg12nba = 0x02;
  s.tile(0x2000 + 32, 8, 0xC5);
  s.fill_map(0x0400, 1 | 0x2000 | 7 << 10);  // palette bits ignored at 8 bits
  s.line(1);
  EXPECT_EQ(s.main_at(0), 0xC0C5);
}

struct Mode7 : PpuScene {
  Mode7() {
    hide_sprites();
    p->regs.bgmode = 7;
    p->regs.tm = 0x11;
    p->regs.m7a = p->regs.m7d = 0x100;  // identity
    // Tile n has colour n + 1 at every pixel; the map holds tile (column + row) & 63.
    for (int t = 0; t < 64; t++)
      for (int i = 0; i < 64; i++) p->vram[t * 64 + i] = (uint16_t)((p->vram[t * 64 + i] & 0xFF) | (t + 1) << 8);
    for (int row = 0; row < 128; row++)
      for (int col = 0; col < 128; col++) {
        uint16_t &w = p->vram[row * 128 + col];
        w = (uint16_t)((w & 0xFF00) | ((col + row) & 63));
      }
  }
};

TEST(PpuBg, Mode7Transforms) {
  struct Case {
    const char *name;
    int16_t a, b, c, d;
    uint8_t sel;
    uint16_t hofs, vofs;
    int line, x;
    int colour;  // 0 = transparent (backdrop)
  };
  const Case cases[] = {
      {"identity origin", 0x100, 0, 0, 0x100, 0x00, 0, 0, 1, 0, 1},  // y = line 1, tile row 0
      {"identity column 3", 0x100, 0, 0, 0x100, 0x00, 0, 0, 1, 24, 4},
      {"identity row 1", 0x100, 0, 0, 0x100, 0x00, 0, 0, 8, 0, 2},
      {"scrolled", 0x100, 0, 0, 0x100, 0x00, 16, 0, 1, 0, 3},
      {"half scale", 0x80, 0, 0, 0x100, 0x00, 0, 0, 1, 16, 2},
      {"x flip", 0x100, 0, 0, 0x100, 0x01, 0, 0, 1, 255, 1},
      {"y flip", 0x100, 0, 0, 0x100, 0x02, 0, 0, 200, 0, 7},
      {"wrap past 1024", 0x100, 0, 0, 0x100, 0x00, 1024 - 8, 0, 1, 8, 1},
      {"outside transparent", 0x100, 0, 0, 0x100, 0x80, 1024 - 8, 0, 1, 8, 0},
      {"outside tile 0", 0x100, 0, 0, 0x100, 0xC0, 1024 - 8, 0, 1, 8, 1},
      {"rotation 90", 0, 0x100, -0x100, 0, 0x00, 0, 0, 1, 16, 63},
      // Each start term is rounded down to 1/64 pixel before the sum: 8 x $FF = 2040 -> 1984
      // and 1 x 60 -> 0 put pixel 0 in tile column 0 (unrounded, 2100 would reach column 1).
      {"start terms rounded to 64ths", 0xFF, 60, 0, 0x100, 0x00, 8, 0, 1, 0, 1},
  };
  for (const Case &c : cases) {
    Mode7 s;
    s.p->regs.m7a = c.a;
    s.p->regs.m7b = c.b;
    s.p->regs.m7c = c.c;
    s.p->regs.m7d = c.d;
    s.p->regs.m7sel = c.sel;
    s.p->regs.m7hofs = c.hofs;
    s.p->regs.m7vofs = c.vofs;
    s.line(c.line);
    uint16_t w = s.main_at(c.x);
    if (c.colour) EXPECT_EQ(w, 0x5000 | c.colour) << c.name;
    else EXPECT_EQ(w, 0x0500) << c.name;
  }
}

TEST(PpuBg, Mode7MosaicBlocks) {
  Mode7 s;
  s.p->regs.mosaic = 0x31;
  s.line(0);
  s.line(3);  // mosaic y 0
  for (int x = 0; x < 12; x++) EXPECT_EQ(s.main_at(x) & 0xFF, 1 + x / 8) << x;
  s.p->regs.m7a = 0x400;  // 4 pixels of map per screen pixel: blocks hold their first sample
  s.line(3);
  const int expect[] = {1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5};
  for (int x = 0; x < 12; x++) EXPECT_EQ(s.main_at(x) & 0xFF, expect[x]) << x;
}

TEST(PpuBg, WhichLayersEachModeDraws) {
  // BG1-BG4 all enabled with solid tiles at every depth; the word at x 0 tells which layer and
  // rank won, and a mask of layers is drawn at all (checked one layer at a time).
  struct Case { int mode; int drawn_mask; uint16_t top; };
  const Case cases[] = {
      {0, 0xF, 0x8000}, {1, 0x7, 0x8000}, {2, 0x3, 0x8000}, {3, 0x3, 0x8000},
      {4, 0x1, 0x5000}, {5, 0x1, 0x5000}, {6, 0x1, 0x5000}, {7, 0x1, 0x5000},
  };
  for (const Case &c : cases) {
    for (int layer = 0; layer < 4; layer++) {
      PpuScene s;
      s.hide_sprites();
      s.p->regs.bgmode = (uint8_t)c.mode;
      for (int l = 0; l < 4; l++) s.p->regs.bgsc[l] = (uint8_t)((8 + l) << 2);  // maps at 0x2000 + l x 0x400
      s.p->regs.bg12nba = 0x00;
      s.p->regs.bg34nba = 0x00;
      for (int l = 0; l < 4; l++) s.fill_map(0x2000 + l * 0x400, 1);
      s.tile(32, 8, 0xFF);  // tile 1 at 8 bits; its first words also make tile 1 solid at 2 and 4 bits
      s.tile(16, 4, 15);
      s.tile(8, 2, 3);
      if (c.mode >= 4) {
        for (int i = 0; i < 0x4000; i++) s.p->vram[i] = (uint16_t)((s.p->vram[i] & 0xFF) | 0x0100);
        s.p->regs.m7a = s.p->regs.m7d = 0x100;
      }
      s.p->regs.tm = (uint8_t)(1 << layer);
      s.line(1);
      bool drawn = s.main_at(0) != 0x0500;
      EXPECT_EQ(drawn, ((c.drawn_mask >> layer) & 1) != 0) << "mode " << c.mode << " layer " << layer;
      if (layer == 0) {
        EXPECT_EQ(s.main_at(0) & 0xF000, c.top & 0xF000) << "mode " << c.mode;
      }
    }
  }
}

TEST(PpuBg, VramIndexStaysMaskedForAnyMapBase) {
  // Character and map bases at the top of VRAM: every fetch wraps inside the 32K words.
  Mode1 s;
  s.p->regs.bgsc[0] = 0xFF;
  s.p->regs.bg12nba = 0xFF;
  s.p->regs.bgmode = 0xF1;
  s.p->regs.tm = 0x1F;
  for (int l = 0; l < 4; l++) s.p->regs.hofs[l] = 0x3FF;
  for (int i = 0; i < 0x8000; i++) s.p->vram[i] = (uint16_t)(i * 40503u);
  s.frame_lines();
  SUCCEED();
}

}  // namespace
