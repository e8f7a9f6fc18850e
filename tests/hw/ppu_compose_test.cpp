#include <gtest/gtest.h>

#include "ppu_fixture.h"

namespace {

// Mode 1 with BG1 (map 0x0000, chr 0x2000) showing CGRAM 1 everywhere and BG2 (map 0x0400, chr
// 0x3000) showing CGRAM 17 (palette 1, colour 1).
struct ComposeScene : PpuScene {
  // bg12nba 0x32 puts BG1 characters at word 0x2000 and BG2 characters at 0x3000. 4bpp tiles take
  // 16 words, so tile 1 sits at base + 16. BG2 reaches the output only through ts.
  explicit ComposeScene(int extra = 0) : PpuScene(extra) {
    hide_sprites();
    p->regs.bgmode = 1;
    p->regs.bgsc[0] = 0x00;
    p->regs.bgsc[1] = 0x04;
    p->regs.bg12nba = 0x32;
    p->regs.obsel = 0x03;
    tile(0x2000 + 16, 4, 1);
    tile(0x3000 + 16, 4, 1);
    fill_map(0x0000, 1);
    fill_map(0x0400, 1 | 1 << 10);
    color(0, 2, 4, 6);     // backdrop
    color(1, 10, 20, 30);  // BG1
    color(17, 8, 8, 8);    // BG2
    p->regs.tm = 0x01;
  }
};

// Clamps at 31 because sums go past it (30 + 5 gives 0xFF), then widens 5 bits to 8, so 10 becomes
// 10 << 3 | 10 >> 2 = 82 = 0x52.
uint32_t out_of(int r, int g, int b) {
  auto e = [](int c) {
    if (c > 31) c = 31;
    return (uint32_t)((c << 3) | (c >> 2));
  };
  return e(r) << 16 | e(g) << 8 | e(b);
}

TEST(PpuCompose, ColourMath) {
  struct Case {
    const char *name;
    uint8_t cgwsel, cgadsub, ts, tm;
    uint16_t fixed;
    uint32_t expect;
  };
  // Five in each of the three 5-bit channels, packed like a CGRAM colour.
  const uint16_t kFixed = 5 | 5 << 5 | 5 << 10;
  // Traces: add half gives (10 + 5) / 2 = 7, the BG2 sub screen (colour 17) gives 10 + 8 = 18,
  // clip to black then add gives 0 + 5, and backdrop math with tm 0 gives 2 + 5 = 7. BG4 on the
  // sub screen (ts 8) draws nothing in Mode 1, so the fixed colour is added unhalved, as with an
  // empty sub screen.
  const Case cases[] = {
      {"no math", 0x00, 0x00, 0, 1, kFixed, out_of(10, 20, 30)},
      {"add fixed", 0x00, 0x01, 0, 1, kFixed, out_of(15, 25, 35)},
      {"add fixed half", 0x00, 0x41, 0, 1, kFixed, out_of(7, 12, 17)},
      {"subtract fixed", 0x00, 0x81, 0, 1, kFixed, out_of(5, 15, 25)},
      {"subtract half", 0x00, 0xC1, 0, 1, kFixed, out_of(2, 7, 12)},
      {"subtract floors at 0", 0x00, 0x81, 0, 1, 31 | 31 << 5 | 31 << 10, out_of(0, 0, 0)},
      {"add sub screen", 0x02, 0x01, 2, 1, 0, out_of(18, 28, 38)},
      {"add sub screen half", 0x02, 0x41, 2, 1, 0, out_of(9, 14, 19)},
      {"empty sub screen adds fixed unhalved", 0x02, 0x41, 0, 1, kFixed, out_of(15, 25, 35)},
      {"transparent sub pixel adds fixed unhalved", 0x02, 0x41, 8, 1, kFixed, out_of(15, 25, 35)},
      {"layer bit not set", 0x00, 0x20, 0, 1, kFixed, out_of(10, 20, 30)},
      {"backdrop bit on backdrop", 0x00, 0x20, 0, 0, kFixed, out_of(7, 9, 11)},
      {"clip main always then add", 0xC0, 0x01, 0, 1, kFixed, out_of(5, 5, 5)},
      {"clip main always no math", 0xC0, 0x00, 0, 1, kFixed, out_of(0, 0, 0)},
      {"math never", 0x30, 0x01, 0, 1, kFixed, out_of(10, 20, 30)},
      {"half with zero fixed still halves", 0x00, 0x41, 0, 1, 0, out_of(5, 10, 15)},
      {"zero fixed no half skips math", 0x00, 0x01, 0, 1, 0, out_of(10, 20, 30)},
  };
  // A fresh scene per case keeps one case's registers from leaking into the next.
  for (const Case &c : cases) {
    ComposeScene s;
    s.p->regs.cgwsel = c.cgwsel;
    s.p->regs.cgadsub = c.cgadsub;
    s.p->regs.ts = c.ts;
    s.p->regs.tm = c.tm;
    s.p->regs.fixed_color = c.fixed;
    s.line(1);
    EXPECT_EQ(s.px(0, 50), c.expect) << c.name;
  }
}

TEST(PpuCompose, ColourWindowRegions) {
  struct Case {
    const char *name;
    uint8_t cgwsel;
    uint32_t inside, outside;
  };
  // Window 1 spans x 0..99, so x 50 is inside and x 150 is outside.
  const uint32_t plain = out_of(10, 20, 30), added = out_of(15, 25, 35), black_add = out_of(5, 5, 5);
  const Case cases[] = {
      {"math only inside", 0x10, added, plain},
      {"math only outside", 0x20, plain, added},
      {"clip outside", 0x40, added, black_add},
      {"clip inside", 0x80, black_add, added},
  };
  for (const Case &c : cases) {
    ComposeScene s;
    s.p->regs.cgwsel = c.cgwsel;
    s.p->regs.cgadsub = 0x01;
    s.p->regs.fixed_color = 5 | 5 << 5 | 5 << 10;
    s.p->regs.wobjsel = 0x20;  // window 1 on the colour window
    s.p->regs.wh[0] = 0;
    s.p->regs.wh[1] = 99;
    s.line(1);
    EXPECT_EQ(s.px(0, 50), c.inside) << c.name;
    EXPECT_EQ(s.px(0, 150), c.outside) << c.name;
  }
}

TEST(PpuCompose, SpritePaletteDecidesMath) {
  ComposeScene s;
  s.tile(0x6000 + 16, 4, 3);
  s.color(128 + 3, 1, 1, 1);
  s.color(128 + 64 + 3, 2, 2, 2);
  // Sprite 0 stays 1,1,1 even though cgadsub 0x10 enables sprite math. Sprite 1, with palette 4,
  // covers x 16..23 and gets 2 + 4 = 6.
  s.sprite(0, 0, 0, 1 | 3 << 12);            // palette 0: never in colour math
  s.sprite(1, 16, 0, 1 | 3 << 12 | 4 << 9);  // palette 4
  s.p->regs.tm = 0x11;
  s.p->regs.cgadsub = 0x10;
  s.p->regs.fixed_color = 4 | 4 << 5 | 4 << 10;
  s.line(1);
  EXPECT_EQ(s.px(0, 3), out_of(1, 1, 1));
  EXPECT_EQ(s.px(0, 19), out_of(6, 6, 6));
}

// Each edges list ends at -1 and gives count + 1 boundaries, and mask bit i covers span [edge i,
// edge i + 1). For windows 10..20 and 15..30 the spans are [0,10) [10,15) [15,21) [21,31)
// [31,256). Window 1 covers spans 1-2 and window 2 covers spans 2-3, so OR gives 0x0E, AND 0x04,
// XOR 0x0A and XNOR 0x15.
TEST(PpuCompose, WindowPlans) {
  struct Case {
    const char *name;
    int layer;
    uint8_t sel, log;
    uint8_t wh[4];
    int edges[7];
    uint8_t mask;
  };
  // Windows 1 = 10..20, 2 = 15..30 unless stated.
  const Case cases[] = {
      {"no window", 0, 0x00, 0, {10, 20, 15, 30}, {0, 256, -1}, 0},
      {"window 1", 0, 0x02, 0, {10, 20, 15, 30}, {0, 10, 21, 256, -1}, 0x2},
      {"window 1 inverted", 0, 0x03, 0, {10, 20, 15, 30}, {0, 10, 21, 256, -1}, 0x5},
      {"both OR", 0, 0x0A, 0, {10, 20, 15, 30}, {0, 10, 15, 21, 31, 256, -1}, 0x0E},
      {"both AND", 0, 0x0A, 1, {10, 20, 15, 30}, {0, 10, 15, 21, 31, 256, -1}, 0x04},
      {"both XOR", 0, 0x0A, 2, {10, 20, 15, 30}, {0, 10, 15, 21, 31, 256, -1}, 0x0A},
      {"both XNOR", 0, 0x0A, 3, {10, 20, 15, 30}, {0, 10, 15, 21, 31, 256, -1}, 0x15},
      {"BG2 high nibble", 1, 0x20, 0, {10, 20, 15, 30}, {0, 10, 21, 256, -1}, 0x2},
      {"BG2 logic bits 2-3", 1, 0xA0, 1 << 2, {10, 20, 15, 30}, {0, 10, 15, 21, 31, 256, -1}, 0x04},
      {"empty window covers nothing", 0, 0x02, 0, {30, 20, 0, 0}, {0, 256, -1}, 0},
      {"empty inverted covers all", 0, 0x03, 0, {30, 20, 0, 0}, {0, 256, -1}, 1},
      {"full window", 0, 0x02, 0, {0, 255, 0, 0}, {0, 256, -1}, 1},
      {"sprites low nibble", 4, 0x02, 0, {10, 20, 15, 30}, {0, 10, 21, 256, -1}, 0x2},
      {"colour high nibble", 5, 0x20, 0, {10, 20, 15, 30}, {0, 10, 21, 256, -1}, 0x2},
      {"colour logic bits 2-3", 5, 0xA0, 2 << 2, {10, 20, 15, 30}, {0, 10, 15, 21, 31, 256, -1}, 0x0A},
  };
  for (const Case &c : cases) {
    PpuScene s;
    // Layers 0-1 use w12sel, layers 2-3 use w34sel, and layers 4 (sprites) and 5 (colour) use
    // wobjsel.
    uint8_t *sel = c.layer < 2 ? &s.p->regs.w12sel : c.layer < 4 ? &s.p->regs.w34sel : &s.p->regs.wobjsel;
    *sel = c.sel;
    if (c.layer < 4) s.p->regs.wbglog = c.log;
    else s.p->regs.wobjlog = c.log;
    memcpy(s.p->regs.wh, c.wh, 4);
    PpuLineSpans sp;
    ppu_computeWindowSpans(&sp, s.p, c.layer, 10, 0, 0);
    int n = 0;
    while (c.edges[n] >= 0) n++;
    // ASSERT ends the test before the loop compares edges that a short plan does not hold.
    ASSERT_EQ(sp.count, n - 1) << c.name;
    for (int i = 0; i < n; i++) EXPECT_EQ(sp.edges[i], c.edges[i]) << c.name << " edge " << i;
    EXPECT_EQ(sp.mask, c.mask) << c.name;
  }
}

// Window bounds are inclusive: x 100 and x 149 show the backdrop, while x 99 and x 150 keep BG1.
TEST(PpuCompose, WindowedLayerIsCutFromTheLine) {
  ComposeScene s;
  s.p->regs.tmw = 0x01;
  s.p->regs.w12sel = 0x02;
  s.p->regs.wh[0] = 100;
  s.p->regs.wh[1] = 149;
  s.line(1);
  EXPECT_EQ(s.px(0, 99), out_of(10, 20, 30));
  EXPECT_EQ(s.px(0, 100), out_of(2, 4, 6));
  EXPECT_EQ(s.px(0, 149), out_of(2, 4, 6));
  EXPECT_EQ(s.px(0, 150), out_of(10, 20, 30));
}

TEST(PpuCompose, ForcedBlankLineZeroAndFrameStart) {
  ComposeScene s(71);
  std::vector<uint32_t> surf(224 * 398, 0x12345678);
  ASSERT_EQ(PpuBindOverlaySurface(s.p, 1, surf.data(), 1592), 1);
  s.line(0);
  for (uint32_t v : s.frame) ASSERT_EQ(v, 0xDEADBEEF);  // line 0 draws nothing
  s.tile(0x6000 + 16, 4, 3);
  s.sprite(0, 0, 0, 1);
  s.p->regs.tm = 0x11;
  s.p->regs.inidisp = 0x8F;
  s.line(1);
  for (int x = 0; x < s.width; x++) ASSERT_EQ(s.frame[x], 0u) << x;
  EXPECT_EQ(s.frame[s.width], 0xDEADBEEF);
  EXPECT_EQ(s.p->line_has_sprites, 0);
  for (int x = 0; x < 398; x++) ASSERT_EQ(surf[x], 0u);
  EXPECT_EQ(surf[398], 0x12345678u);
}

TEST(PpuCompose, BrightnessScalesOutput) {
  struct Case { int b; uint32_t expect; };
  // At brightness 7, channel 31 scales to 255 * 7 / 15 = 119 = 0x77.
  const Case cases[] = {{15, 0xFFFFFF}, {0, 0x000000}, {7, 0x777777}};
  for (const Case &c : cases) {
    ComposeScene s;
    s.color(1, 31, 31, 31);
    s.p->regs.inidisp = (uint8_t)c.b;
    s.line(1);
    EXPECT_EQ(s.px(0, 0), c.expect) << c.b;
  }
}

// A left extent of 20 of the 71 margin columns leaves columns 0..50 untouched. Drawing starts at
// column 51 = 71 - 20 and still reaches column 397 on the right.
TEST(PpuCompose, MarginColumnsOutsideTheExtentKeepTheirPixels) {
  ComposeScene s(71);
  PpuSetExtraSideSpace(s.p, 20, 71, 0);
  s.line(1);
  for (int col = 0; col <= 70 - 20; col++) ASSERT_EQ(s.frame[col], 0xDEADBEEF) << col;
  EXPECT_EQ(s.frame[51], out_of(10, 20, 30));
  EXPECT_EQ(s.frame[397], out_of(10, 20, 30));
}

TEST(PpuCompose, CopiedRecordRendersTheSameRows) {
  ComposeScene s(71);
  s.tile(0x6000 + 16, 4, 3);
  // Forty sprites, some starting left of the picture, with mixed palettes and priorities.
  for (int i = 0; i < 40; i++) s.sprite(i, i * 9 - 60, i * 5, (uint16_t)(1 | (i & 7) << 9 | (i & 3) << 12));
  s.p->regs.tm = 0x13;
  s.p->regs.ts = 0x02;
  s.p->regs.cgwsel = 0x02;
  s.p->regs.cgadsub = 0x43;
  s.p->regs.hofs[0] = 13;
  s.p->regs.mosaic = 0x21;
  s.frame_lines();
  std::vector<uint32_t> first = s.frame;

  // A raw byte copy with pixels redirected must render the same rows after the original is freed.
  Ppu *copy = (Ppu *)malloc(sizeof(Ppu));
  memcpy(copy, s.p, sizeof(Ppu));
  std::vector<uint32_t> other(s.frame.size(), 0);
  copy->pixels = other.data();
  ppu_free(s.p);  // the copy must not lean on the original
  // A new record keeps the fixture destructor from freeing the original twice.
  s.p = ppu_init();
  for (int l = 0; l <= 224; l++) ppu_runLine(copy, l);
  EXPECT_EQ(first, other);
  // The copy came from malloc, so free releases it.
  free(copy);
}

}  // namespace
