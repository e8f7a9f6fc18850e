/*
 * Checks how the picture unit draws sprites, using the PpuScene fixture. Each case builds a fresh
 * SpriteScene, places OAM entries with sprite(), draws lines with line(), and reads back either
 * the sprite word per column (obj_at) or the merged main-screen word (main_at). Several tests call
 * line() more than once on one scene, so frame-level state carries between those calls: limit
 * flags in register 0x3E and the per-sprite slide history. The cases cover OBSEL sizes and name
 * tables, attribute bits and flips, the per-line sprite and sliver limits, OBJ interlace, priority
 * rotation, windows, widescreen margin placement and overlay capture.
 */
#include <gtest/gtest.h>

#include "ppu_fixture.h"

namespace {

// Sprite tiles at word 0x6000 (OBSEL name base 3); every tile of the first 256 is solid colour
// 1 unless a test writes its own.
struct SpriteScene : PpuScene {
  // Starting from hide_sprites means only the sprites a test places should draw. OBSEL 0x03
  // selects 8 / 16 sizes with name base 3, and TM 0x10 puts only sprites on the main screen.
  explicit SpriteScene(int extra = 0) : PpuScene(extra) {
    hide_sprites();
    p->regs.obsel = 0x03;
    p->regs.tm = 0x10;
    for (int t = 0; t < 256; t++) tile(0x6000 + t * 16, 4, 1);
  }
  // Counts every column, margins included, whose sprite word differs from 0x0500, the word these
  // tests read where no sprite pixel lands. For an unflipped square sprite lying fully on the
  // line, this equals its size.
  int drawn_width(int line_no) {
    line(line_no);
    int n = 0;
    for (int x = -p->extra_space; x < 256 + p->extra_space; x++) n += obj_at(x) != 0x0500;
    return n;
  }
};

TEST(PpuSprite, SizesForEveryObselPair) {
  // Indexed by OBSEL bits 5-7, then by the large flag. Rows 6 and 7 both expect 16 / 32.
  const int sizes[8][2] = {{8, 16}, {8, 32}, {8, 64}, {16, 32}, {16, 64}, {32, 64}, {16, 32}, {16, 32}};
  for (int o = 0; o < 8; o++) {
    for (int large = 0; large < 2; large++) {
      SpriteScene s;
      s.p->regs.obsel = (uint8_t)(0x03 | o << 5);
      s.sprite(5, 40, 10, 0, large);
      int size = sizes[o][large];
      EXPECT_EQ(s.drawn_width(11), size) << o << " " << large;
      EXPECT_EQ(s.drawn_width(10 + size), size) << o << " " << large;  // last row
      EXPECT_EQ(s.drawn_width(11 + size), 0) << o << " " << large;
    }
  }
}

TEST(PpuSprite, WordsCarryRankLayerAndPalette) {
  struct Case { int pal, prio; uint16_t first; };
  // Tile 1 pixel x has colour x + 1, so the low byte is 128 + 16 x palette + colour. For palette 5
  // that gives 0xD0 + 1 = 0xD1 at x 0. The high byte follows priority as the table lists.
  const Case cases[] = {{2, 1, 0x66A0}, {5, 3, 0xE4D0}, {0, 0, 0x2680}, {7, 2, 0xA4F0}};
  for (const Case &c : cases) {
    SpriteScene s;
    uint8_t pix[8][8];
    for (int r = 0; r < 8; r++)
      for (int x = 0; x < 8; x++) pix[r][x] = (uint8_t)(x + 1);
    s.tile(0x6000 + 16, 4, 0, pix);
    // Attribute word: tile number in the low bits, palette from bit 9, priority from bit 12.
    s.sprite(0, 0, 0, (uint16_t)(1 | c.pal << 9 | c.prio << 12));
    s.line(1);
    for (int x = 0; x < 8; x++) EXPECT_EQ(s.obj_at(x), c.first + x + 1) << c.pal << " " << x;
  }
}

TEST(PpuSprite, FlipsAndTileLayout) {
  // A 16 x 16 sprite: its four tiles are 0x20, 0x21, 0x30, 0x31 with colours 2, 3, 4, 5.
  struct Case { const char *name; uint16_t flags; int line, x, colour; };
  // Tile 0x21 sits right of 0x20 and 0x30 below it. Flipping both ways brings the bottom-left tile
  // (colour 4) to the top-right column 15.
  const Case cases[] = {
      {"top left", 0, 1, 0, 2},         {"top right", 0, 1, 8, 3},
      {"bottom left", 0, 9, 0, 4},      {"hflip top left", 0x4000, 1, 0, 3},
      {"vflip top left", 0x8000, 1, 0, 4}, {"both flips", 0xC000, 1, 15, 4},
  };
  for (const Case &c : cases) {
    SpriteScene s;
    s.p->regs.obsel = 0x03;  // 8 / 16
    s.tile(0x6000 + 0x20 * 16, 4, 2);
    s.tile(0x6000 + 0x21 * 16, 4, 3);
    s.tile(0x6000 + 0x30 * 16, 4, 4);
    s.tile(0x6000 + 0x31 * 16, 4, 5);
    s.sprite(0, 0, 0, (uint16_t)(0x20 | c.flags), 1);
    s.line(c.line);
    EXPECT_EQ(s.obj_at(c.x) & 15, c.colour) << c.name;
  }
}

TEST(PpuSprite, PixelColumnsAndHorizontalFlip) {
  SpriteScene s;
  uint8_t pix[8][8];
  for (int r = 0; r < 8; r++)
    for (int x = 0; x < 8; x++) pix[r][x] = (uint8_t)(x < 7 ? x + 1 : 0);
  s.tile(0x6000 + 16, 4, 0, pix);
  s.sprite(0, 100, 0, 1 | 0x4000);
  s.line(1);
  EXPECT_EQ(s.obj_at(100), 0x0500);  // column 7 transparent, now on the left
  // Flipped, column x shows source column 7 - x. At x 1 that is source column 6, colour 7.
  for (int x = 1; x < 8; x++) EXPECT_EQ(s.obj_at(100 + x) & 15, 8 - x) << x;
}

TEST(PpuSprite, NameSelectAndTableBase) {
  SpriteScene s;
  s.p->regs.obsel = 0x01 | 0x08;  // table 0x2000, second table at +4096 x 2
  // Attribute bit 8 picks the second table. Tile 5 then reads from the base plus the table offset
  // plus 5 x 16 words.
  s.tile(0x2000 + 4096 * 2 + 5 * 16, 4, 9);
  s.sprite(0, 0, 0, 5 | 0x100);
  s.line(1);
  EXPECT_EQ(s.obj_at(0) & 15, 9);
}

TEST(PpuSprite, ThirtyTwoSpriteLimit) {
  for (int unlimited = 0; unlimited < 2; unlimited++) {
    SpriteScene s;
    s.p->render_flags = unlimited ? 9 : 1;
    // 33 sprites, 7 apart. The 33rd starts at x 224, and column 231 is covered by it alone.
    for (int i = 0; i < 33; i++) s.sprite(i, i * 7, 0, 1);
    s.frame_lines(0);
    s.line(1);
    // Limited rendering drops sprite 32, and register 0x3E shows bit 6 (0x41). With render_flags 9
    // the sprite draws and the flag stays clear.
    EXPECT_EQ(s.obj_at(32 * 7 + 7), unlimited ? 0x2681 : 0x0500);
    EXPECT_EQ(ppu_read(s.p, 0x3E), unlimited ? 0x01 : 0x41);
    s.line(0);  // a new frame clears the flags
    EXPECT_EQ(ppu_read(s.p, 0x3E), 0x01);
  }
}

TEST(PpuSprite, ThirtyFourSliverLimit) {
  for (int unlimited = 0; unlimited < 2; unlimited++) {
    SpriteScene s;
    s.p->render_flags = unlimited ? 9 : 1;
    s.p->regs.obsel = 0x03 | 3 << 5;  // 16 / 32
    for (int i = 0; i < 20; i++) s.sprite(i, i * 8, 0, 1);  // 40 slivers, the last sprites fetched first
    s.line(1);
    EXPECT_EQ(s.obj_at(0), unlimited ? 0x2681 : 0x0500);  // sprites 0-2 lost
    // Column 24 belongs to sprites 2 and 3, and sprite 3 survives in both modes.
    EXPECT_EQ(s.obj_at(24), 0x2681);
    // Losing slivers sets bit 7 of 0x3E rather than bit 6.
    EXPECT_EQ(ppu_read(s.p, 0x3E), unlimited ? 0x01 : 0x81);
  }
}

// Exactly 34 slivers are all drawn without time-over; with a 35th the last one fetched (sprite
// 0's second sliver: the last accepted sprite is fetched first) is dropped and time-over set.
TEST(PpuSprite, ThirtyFourSliversExactly) {
  for (int slivers = 34; slivers <= 35; slivers++) {
    SCOPED_TRACE(slivers);
    SpriteScene s;
    s.p->render_flags = 1;
    s.p->regs.obsel = 0x03 | 3 << 5;  // 16 / 32: two slivers per small sprite
    s.sprite(0, 0, 0, 1 | 2 << 9);    // palette 2, on top of the others
    for (int i = 1; i < 17; i++) s.sprite(i, i * 8, 0, 1);
    if (slivers == 35) s.sprite(17, 248, 0, 1);  // one sliver left of the right edge
    s.line(1);
    EXPECT_EQ(ppu_read(s.p, 0x3E) & 0x80, slivers == 34 ? 0x00 : 0x80);
    EXPECT_EQ((s.obj_at(0) >> 4) & 7, 2);
    // Column 8 is covered by sprite 0 (palette 2) and sprite 1 (palette 0). Once sprite 0's second
    // sliver is dropped, sprite 1's palette shows there.
    EXPECT_EQ((s.obj_at(8) >> 4) & 7, slivers == 34 ? 2 : 0);
  }
}

// With OBJ interlace a sprite shows half its height, taking rows (2r + field) XOR 1.
TEST(PpuSprite, ObjInterlaceTakesEveryOtherRowByField) {
  struct Row {
    int field, line, colour;  // colour 0 = nothing drawn
  } rows[] = {{0, 1, 2}, {0, 2, 4}, {0, 4, 8}, {1, 1, 1}, {1, 2, 3}, {1, 4, 7}, {0, 5, 0}, {1, 5, 0}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.field);
    SCOPED_TRACE(r.line);
    SpriteScene s;
    for (int row = 0; row < 8; row++) {  // tile 0: row n in colour n + 1
      int c = row + 1;
      // Overwrites tile 0 row by row: a 0xFF byte sets one bitplane for all eight pixels. Planes 0
      // and 1 sit in the low and high bytes of the first eight words, planes 2 and 3 eight words
      // later.
      s.p->vram[0x6000 + row] = (uint16_t)((c & 1 ? 0x00FF : 0) | (c & 2 ? 0xFF00 : 0));
      s.p->vram[0x6008 + row] = (uint16_t)((c & 4 ? 0x00FF : 0) | (c & 8 ? 0xFF00 : 0));
    }
    s.p->regs.setini = 0x02;
    s.p->field = (uint8_t)r.field;
    // Attribute 0 uses tile 0, which the loop above rewrote.
    s.sprite(0, 0, 0, 0);
    s.line(r.line);
    if (r.colour) EXPECT_EQ(s.obj_at(3) & 0x0F, r.colour);
    else EXPECT_EQ(s.obj_at(3), 0x0500);
  }
}

TEST(PpuSprite, LowestIndexOnTopAndPriorityRotation) {
  struct Case { uint8_t oamaddl, oamaddh; int top_palette; };
  // OAMADDL 0x20 with OAMADDH bit 7 set makes sprite 16 outrank sprite 0, two OAM words per
  // sprite. Without bit 7, sprite 0 stays on top, even though sprite 16 has priority 3.
  const Case cases[] = {{0x00, 0x00, 1}, {0x20, 0x80, 2}, {0x20, 0x00, 1}};
  for (const Case &c : cases) {
    SpriteScene s;
    s.sprite(0, 10, 0, 1 | 1 << 9);
    s.sprite(16, 10, 0, 1 | 2 << 9 | 3 << 12);
    s.p->regs.oamaddl = c.oamaddl;
    s.p->regs.oamaddh = c.oamaddh;
    s.line(1);
    EXPECT_EQ((s.obj_at(12) >> 4) & 7, c.top_palette) << (int)c.oamaddl << " " << (int)c.oamaddh;
  }
}

TEST(PpuSprite, VerticalWrapAndNegativeX) {
  SpriteScene s;
  s.p->regs.obsel = 0x03 | 3 << 5;  // 16 / 32
  s.sprite(0, 0x1F8, 250, 1, 0);  // x = -8, y = 250: rows 6.. show at the top
  EXPECT_EQ(s.drawn_width(1), 8);
  EXPECT_EQ(s.obj_at(0), 0x2681);
  EXPECT_EQ(s.obj_at(8), 0x0500);
}

TEST(PpuSprite, SpritesMergeWithPriorityAgainstBackground) {
  SpriteScene s;
  s.p->regs.bgmode = 1;
  s.p->regs.tm = 0x11;
  s.p->regs.bgsc[0] = 0x00;
  s.p->regs.bg12nba = 0x02;
  s.tile(0x2000 + 16, 4, 2);
  s.fill_map(0, 1 | 0x2000);  // BG1 high priority
  s.sprite(0, 0, 0, 1 | 2 << 12);
  s.sprite(1, 8, 0, 1 | 3 << 12);
  s.line(1);
  EXPECT_EQ(s.main_at(0) >> 8, 0xC0);  // BG1 high above priority 2
  EXPECT_EQ(s.main_at(8) >> 12, 0xE);  // priority 3 above BG1 high
}

TEST(PpuSprite, SpriteWindow) {
  SpriteScene s;
  s.sprite(0, 0, 0, 1, 0);
  s.sprite(1, 8, 0, 1, 0);
  s.p->regs.tmw = 0x10;
  // WOBJSEL 0x02 turns on window 1 for sprites, and TMW 0x10 masks them on the main screen. The
  // window covers x 0-7, hiding sprite 0 but not sprite 1.
  s.p->regs.wobjsel = 0x02;
  s.p->regs.wh[0] = 0;
  s.p->regs.wh[1] = 7;
  s.line(1);
  EXPECT_EQ(s.main_at(0), 0x0500);
  EXPECT_EQ(s.main_at(8), 0x2681);
}

TEST(PpuSprite, WidescreenPlacement) {
  struct Case {
    const char *name;
    int extra_right;
    int x9;        // 9-bit OAM X
    int right_hints;  // -1 none, 0 hint clear, 1 hint set
    int expect_x;  // where its first pixel lands, or 999 for nowhere
  };
  // With a 71 right margin, x 300 lies before 256 + 71 and stays unless a right hint clears it. x
  // 330 or no margin wraps to x - 512, which is off the left edge. With 270 a clear hint gives 500
  // - 512 = -12.
  const Case cases[] = {
      {"right margin without hints", 71, 300, -1, 300},
      {"right margin hint set", 71, 300, 1, 300},
      {"right margin hint clear wraps left", 71, 300, 0, 999},
      {"past the margin wraps", 71, 330, -1, 999},
      {"no margin wraps", 0, 300, -1, 999},
      {"270 margin keeps x 500", 270, 500, -1, 500},
      {"270 margin hint clear wraps", 270, 500, 0, -12},
  };
  for (const Case &c : cases) {
    SpriteScene s(c.extra_right > 71 ? 270 : 71);
    PpuSetExtraSideSpace(s.p, s.p->extra_space, c.extra_right, 0);
    // One bit per sprite: bit i & 7 of byte i >> 3, so hints[0] bit 0 is sprite 0.
    uint8_t hints[16] = {0};
    if (c.right_hints == 1) hints[0] = 1;
    if (c.right_hints >= 0) PpuWsSetOamRightHints(s.p, hints);
    s.sprite(0, c.x9, 0, 1);
    s.line(1);
    int first = 999;
    for (int x = -s.p->extra_space; x < 256 + s.p->extra_space && first == 999; x++)
      if (s.obj_at(x) != 0x0500) first = x;
    EXPECT_EQ(first, c.expect_x) << c.name;
  }
}

TEST(PpuSprite, LeftHintsDropParkedSpritesUnlessHintedOrSliding) {
  struct Case { const char *name; int hinted, slide; int drawn; };
  const Case cases[] = {{"parked dropped", 0, 0, 0}, {"hinted kept", 1, 0, 1}, {"sliding kept", 0, 3, 1}};
  for (const Case &c : cases) {
    SpriteScene s(71);
    s.p->regs.obsel = 0x03;  // 8 / 16
    uint8_t hints[16] = {0};
    // Bit 2 of the first byte marks sprite 2.
    hints[0] = (uint8_t)(c.hinted << 2);
    PpuWsSetOamLeftHints(s.p, hints);
    s.sprite(2, 512 - 32, 0, 1, 1);  // x -32, 16 pixels: entirely in the left margin
    s.line(0);
    s.p->hist_slide[2] = (uint8_t)c.slide;
    s.line(1);
    EXPECT_EQ(s.obj_at(-30) != 0x0500, c.drawn == 1) << c.name;
  }
}

TEST(PpuSprite, OamHistoryCountsSideways) {
  SpriteScene s;
  s.sprite(3, 10, 20, 1);
  s.line(0);
  EXPECT_EQ(s.p->hist_slide[3], 0);
  s.sprite(3, 12, 20, 1);  // moved, same look
  s.line(0);
  // Moving sideways between frames with the same tile and y sets the count to 4, and the next
  // frame without a move takes it to 3.
  EXPECT_EQ(s.p->hist_slide[3], 4);
  s.line(0);
  EXPECT_EQ(s.p->hist_slide[3], 3);
  s.sprite(3, 12, 21, 1);  // changed look
  s.line(0);
  EXPECT_EQ(s.p->hist_slide[3], 0);
  // Lines within one frame do not step the history.
  s.sprite(3, 40, 21, 1);
  s.line(1);
  s.line(2);
  EXPECT_EQ(s.p->hist_slide[3], 0);
  EXPECT_EQ(s.p->hist_last_line, 2);
  s.line(1);  // a line not after the last one starts a new frame
  EXPECT_EQ(s.p->hist_slide[3], 4);
}

TEST(PpuSprite, HudBandShiftsRangeSpritesToTheEdges) {
  struct Case { const char *name; int av, index, y, x; int expect_x; };
  const Case cases[] = {
      {"left part moves by extra_left", 0, 0, 10, 8, 8 - 71},
      {"right part moves out", 0, 0, 10, 230, 230 + 71},
      {"middle stays", 0, 0, 10, 100, 100},
      {"always visible uses extra_space", 1, 0, 10, 8, 8 - 71},
      {"below the band line stays", 0, 0, 60, 8, 8},
      {"outside the range stays", 0, 9, 10, 8, 8},
  };
  for (const Case &c : cases) {
    SpriteScene s(71);
    PpuSetWsHudOamBand(s.p, 40, 32, 224);
    PpuSetWsHudOamShiftRange(s.p, 0, 4);
    PpuSetWidescreenHudAlwaysVisible(s.p, c.av);
    s.sprite(c.index, c.x, c.y, 1);
    s.line(c.y + 1);
    int first = 999;
    for (int x = -s.p->extra_space; x < 256 + s.p->extra_space && first == 999; x++)
      if (s.obj_at(x) != 0x0500) first = x;
    EXPECT_EQ(first, c.expect_x) << c.name;
  }
}

TEST(PpuSprite, SpriteCaptureBySlotAndRange) {
  struct Case { const char *name; int flags, first, count; bool in_picture, in_surface; };
  const Case cases[] = {
      {"shared", 0, 0, 128, true, true},
      {"exclusive", 1, 0, 128, false, true},
      {"outside the OAM range", 1, 5, 10, true, false},
  };
  for (const Case &c : cases) {
    SpriteScene s;
    s.color(129, 31, 0, 0);
    // The 0x11111111 fill shows which pixels the capture leaves alone. The pitch of 1024 bytes is
    // 256 pixels of four bytes each.
    std::vector<uint32_t> surf(224 * 256, 0x11111111);
    ASSERT_EQ(PpuBindOverlaySurface(s.p, 4, surf.data(), 1024), 1);
    ASSERT_EQ(PpuSetOverlayCapture(s.p, 4, 0, 9, 256, 1, c.flags), 1);
    if (c.count != 128) {
      ASSERT_EQ(PpuSetOverlayOamRange(s.p, c.first, c.count), 1);
    }
    s.sprite(0, 20, 9, 1);
    s.line(10);
    EXPECT_EQ(s.main_at(20) != 0x0500, c.in_picture) << c.name;
    EXPECT_EQ(surf[9 * 256 + 20], c.in_surface ? 0xFFFF0000u : 0u) << c.name;
    // Column 30 is inside the captured row but outside the sprite, so it reads 0. Row 8 lies
    // outside the capture and keeps the fill.
    EXPECT_EQ(surf[9 * 256 + 30], 0u) << c.name;
    EXPECT_EQ(surf[8 * 256], 0x11111111u) << c.name;
  }
}

}  // namespace
