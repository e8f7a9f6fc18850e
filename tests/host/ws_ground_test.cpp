// Widescreen ground: the course map copy, the world lookup, the true tiles of a wide Mode 7
// line's margins (and the passes aliasing cells would need), and every way the line is declined.
#include <gtest/gtest.h>

#include <vector>

#include "tests/host/ws_fixture.h"

using namespace wsfix;

namespace {

struct GroundTest : ::testing::Test {
  std::vector<uint8_t> wram = std::vector<uint8_t>(0x20000);
  HovraGround *ground = (HovraGround *)calloc(1, sizeof(HovraGround));
  Ppu *copy = ppu_init();
  std::vector<uint32_t> out = std::vector<uint32_t>(796 * 224);
  void SetUp() override { ground_wram(wram.data()); }
  void TearDown() override {
    ppu_free(copy);
    free(ground);
  }
  // A wide copy of the Mode 7 fixture (matrix scale 1 or 2) drawing into `out`.
  void wide_copy(int width, int scale) {
    mode7_ground(copy, scale);
    PpuBeginDrawing(copy, out.data(), width * 4, 1);
    PpuSetExtraSpace(copy, (unsigned)margin_of(width));
    ppu_runLine(copy, 0);
  }
};

TEST_F(GroundTest, PrepareCopiesTheCourseOnlyOnQualifyingFrames) {
  HovraGroundPrepare(ground, wram.data());
  ASSERT_EQ(ground->valid, 1);
  EXPECT_EQ(ground->block_map_base, 0x4C00);
  EXPECT_EQ(ground->view_x, 512);
  EXPECT_EQ(ground->view_y, 512);
  EXPECT_EQ(memcmp(ground->map_copy, wram.data() + 0x10000, 65536), 0);
  uint8_t tile = 0;
  ASSERT_TRUE(HovraGroundTile(ground, 3 * 256 + 5, 77, &tile));
  EXPECT_EQ(tile, 2);
  struct Case {
    const char *what;
    uint16_t addr;
    uint8_t value;
  } refusals[] = {{"not the race's HUD frame", 0x54, 5}, {"block map low byte set", 0xB0, 0x01},
                  {"block map below $4C00", 0xB1, 0x4B}, {"block map above $4F00", 0xB1, 0x50}};
  for (const Case &c : refusals) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> w = wram;
    w[c.addr] = c.value;
    HovraGroundPrepare(ground, w.data());
    EXPECT_EQ(ground->valid, 0);
    EXPECT_FALSE(HovraGroundTile(ground, 0, 0, &tile));
  }
  HovraGroundPrepare(ground, NULL);
  EXPECT_EQ(ground->valid, 0);
}

// The identity matrix at 398: the margins show the course's true tiles, no cell aliases.
TEST_F(GroundTest, MarginsShowTheTrueCourseInOnePass) {
  HovraGroundPrepare(ground, wram.data());
  wide_copy(398, 1);
  const std::vector<uint16_t> vram(copy->vram, copy->vram + 0x8000);
  ASSERT_TRUE(HovraGroundRenderLine(ground, copy, 100));
  const uint32_t *row = &out[99 * 398];
  for (int col = 0; col < 398; col++) {
    const int e = col - 71;  // screen x; world x = 1024 + e
    const uint32_t want = (col >= 71 && col < 327) ? kGrey : tile_colour(ground_tile_at(1024 + e));
    ASSERT_EQ(row[col], want) << col;
  }
  EXPECT_EQ(ground->course_lines, 1u);
  EXPECT_EQ(ground->corrected_samples, 142u);  // tiles 2 and 4 where the hardware has 1
  EXPECT_EQ(ground->split_passes, 0u);
  // The true tiles went to the renderer: the copy's map is as it was.
  EXPECT_TRUE(std::equal(vram.begin(), vram.end(), copy->vram));
  EXPECT_EQ(copy->m7_margin_colours, nullptr);
}

// Zoomed out twice the 796 line spans more than the 1,024-pixel map window: left and right
// margin samples fall on the same hardware cells with different tiles, so the line is drawn
// in several passes and every margin pixel still shows its own tile.
TEST_F(GroundTest, AliasingCellsSplitThePasses) {
  HovraGroundPrepare(ground, wram.data());
  wide_copy(796, 2);
  ASSERT_TRUE(HovraGroundRenderLine(ground, copy, 60));
  const uint32_t *row = &out[59 * 796];
  for (int col = 0; col < 796; col++) {
    if (col >= 270 && col < 526) continue;
    const int e = col - 270;
    ASSERT_EQ(row[col], tile_colour(ground_tile_at(1024 + 2 * e))) << col;
  }
  EXPECT_GT(ground->split_passes, 0u);
  const uint64_t splits = ground->split_passes;
  // The stamps carry over: the next line starts a new pass number and splits the same way.
  ASSERT_TRUE(HovraGroundRenderLine(ground, copy, 61));
  EXPECT_EQ(ground->split_passes, 2 * splits);
  EXPECT_EQ(ground->course_lines, 2u);
}

// The tiles looked up on one frame serve the next only while the course map and the block map
// base stay as they were.
TEST_F(GroundTest, ANewCourseMapIsLookedUpAfresh) {
  struct Case {
    const char *what;
    void (*change)(uint8_t *m, uint8_t *wram);
    int (*tile_at)(int world_x);
    bool wrap;  // the first lookups in generation 0, the change wrapping the number to 0 again
  } cases[] = {
      {"same course", [](uint8_t *, uint8_t *) {}, ground_tile_at},
      {"metatiles of blocks 1 and 2 swapped",
       [](uint8_t *m, uint8_t *) {
         for (int i = 0; i < 4; i++) m[0x7004 + i] = 3, m[0x7008 + i] = 2;
       },
       [](int x) { return ground_tile_at(x) == 2 ? 3 : ground_tile_at(x) == 3 ? 2 : ground_tile_at(x); }},
      {"block map base moved to $4D00", [](uint8_t *, uint8_t *wram) { wram[0xB1] = 0x4D; },
       [](int x) { return ground_tile_at(x + 256); }},
      {"block map base moved as the generation wraps", [](uint8_t *, uint8_t *wram) { wram[0xB1] = 0x4D; },
       [](int x) { return ground_tile_at(x + 256); }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    memset(ground, 0, sizeof *ground);
    ground_wram(wram.data());
    // A second block map, one column on, in the course from the start.
    for (int row = 0; row < 16; row++)
      for (int col = 0; col < 32; col++) wram[0x14D00 + row * 32 + col] = (uint8_t)(1 + (col + 1) % 3);
    HovraGroundPrepare(ground, wram.data());
    if (c.wrap) ground->cache_generation = 0;
    wide_copy(398, 1);
    ASSERT_TRUE(HovraGroundRenderLine(ground, copy, 100));
    if (c.wrap) ground->cache_generation = 0x7FF;
    c.change(wram.data() + 0x10000, wram.data());
    HovraGroundPrepare(ground, wram.data());
    ASSERT_TRUE(HovraGroundRenderLine(ground, copy, 100));
    const uint32_t *row = &out[99 * 398];
    for (int col = 0; col < 398; col++) {
      if (col >= 71 && col < 327) continue;
      ASSERT_EQ(row[col], tile_colour(c.tile_at(1024 + col - 71))) << col;
    }
  }
}

TEST_F(GroundTest, HorizontalFlipSamplesTheMirroredScreen) {
  HovraGroundPrepare(ground, wram.data());
  wide_copy(398, 1);
  copy->regs.m7sel = 1;
  ASSERT_TRUE(HovraGroundRenderLine(ground, copy, 100));
  // Screen x e shows plane x 255 - e.
  EXPECT_EQ(out[99 * 398 + 0], tile_colour(ground_tile_at(1024 + 255 + 71)));
  EXPECT_EQ(out[99 * 398 + 397], tile_colour(ground_tile_at(1024 + 255 - 326)));
}

TEST_F(GroundTest, TheCounterWrapsThroughMinusOneWithClearStamps) {
  HovraGroundPrepare(ground, wram.data());
  wide_copy(398, 1);
  ground->pass_counter = -1;
  for (int32_t &s : ground->stamps) s = 1;  // would all conflict with pass 1
  ASSERT_TRUE(HovraGroundRenderLine(ground, copy, 100));
  EXPECT_EQ(ground->pass_counter, 1);
  EXPECT_EQ(ground->split_passes, 0u);
}

TEST_F(GroundTest, DeclinedLinesLeaveTheCopyUntouched) {
  struct Case {
    const char *what;
    void (*change)(Ppu *, HovraGround *, uint8_t *wram);
    int line;
  } cases[] = {
      {"line 0", [](Ppu *, HovraGround *, uint8_t *) {}, 0},
      {"line 225", [](Ppu *, HovraGround *, uint8_t *) {}, 225},
      {"Mode 1", [](Ppu *p, HovraGround *, uint8_t *) { p->regs.bgmode = 1; }, 100},
      {"EXTBG", [](Ppu *p, HovraGround *, uint8_t *) { p->regs.setini = 0x40; }, 100},
      {"screen-over setting", [](Ppu *p, HovraGround *, uint8_t *) { p->regs.m7sel = 0x80; }, 100},
      {"mosaic", [](Ppu *p, HovraGround *, uint8_t *) { p->regs.mosaic = 0x11; }, 100},
      {"other sprite base", [](Ppu *p, HovraGround *, uint8_t *) { p->regs.obsel = 0x03; }, 100},
      {"no margins", [](Ppu *p, HovraGround *, uint8_t *) { PpuSetExtraSpace(p, 0); }, 100},
      {"other margins", [](Ppu *p, HovraGround *, uint8_t *) { PpuSetExtraSpace(p, 64); }, 100},
      {"map window off the grid", [](Ppu *p, HovraGround *, uint8_t *) { p->regs.m7x = 8; }, 100},
      {"no course copy", [](Ppu *, HovraGround *g, uint8_t *) { g->valid = 0; }, 100},
      // Block 1 (column 3)'s rows point where the metatile pointers run past $FFFE.
      {"metatile pointer out of the bank",
       [](Ppu *, HovraGround *g, uint8_t *) {
         for (int r = 0; r < 16; r++) g->map_copy[0x5020 + 2 * r] = 0xF8, g->map_copy[0x5021 + 2 * r] = 0xFF;
       },
       100},
      // Block 1's metatile pointers point above $FFFC.
      {"metatile above $FFFC",
       [](Ppu *, HovraGround *g, uint8_t *) {
         for (int k = 0; k < 16; k++) g->map_copy[0x6020 + 2 * k] = 0xFE, g->map_copy[0x6021 + 2 * k] = 0xFF;
       },
       100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    memset(ground, 0, sizeof *ground);
    HovraGroundPrepare(ground, wram.data());
    wide_copy(398, 1);
    c.change(copy, ground, wram.data());
    std::vector<uint16_t> vram(copy->vram, copy->vram + 0x8000);
    std::fill(out.begin(), out.end(), 0x12345678u);
    EXPECT_FALSE(HovraGroundRenderLine(ground, copy, c.line));
    EXPECT_TRUE(std::equal(vram.begin(), vram.end(), copy->vram));
    EXPECT_EQ(out[99 * 398], 0x12345678u);
    EXPECT_EQ(ground->course_lines + ground->corrected_samples + ground->split_passes, 0u);
  }
}

}  // namespace
