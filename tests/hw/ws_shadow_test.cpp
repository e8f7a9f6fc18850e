// The widescreen shadow world map: game writes recorded at world positions, the per-frame
// capture, the margin lookups (hits, misses, periodic fold, blank tile), host prefills and
// forced writes, reset, allocation failure, and the retaining slot's vertical realignment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "hw/ppu.h"
#include "hw/ws_shadow.h"
#include "runtime/cpu_context.h"
#include "tests/hw/ppu_fixture.h"
#include "tests/support/env_guard.h"

namespace {

struct WsShadowTest : ::testing::Test {
  Ppu *ppu = nullptr;
  void SetUp() override {
    WsShadowClearForTests();
    ppu = ppu_init();
    g_ram[0x51] = 0;
  }
  void TearDown() override {
    WsShadowClearForTests();
    WsShadowSetAllocatorForTests(nullptr);
    ppu_free(ppu);
  }
  // Requests slot 0 at (x, y) with BG1's map at `sc` and 8 x 8 (or 16 x 16) tiles, then runs the
  // frame step: the slot is active for this frame.
  void activate(uint32_t x, uint32_t y, uint8_t sc, bool big = false) {
    ppu->regs.bgsc[0] = sc;
    ppu->regs.bgmode = big ? 0x11 : 0x01;
    WsShadowSetWorld(0, x, y);
    WsShadowFrame(ppu);
  }
  static uint16_t at(int col, int row) {
    uint16_t w = 0xFFFF;
    EXPECT_TRUE(WsShadowLookupWorldTile(0, col, row, &w)) << "col " << col << " row " << row;
    return w;
  }
  static bool known(int col, int row) { return WsShadowLookupWorldTile(0, col, row, nullptr); }
};

TEST_F(WsShadowTest, InertUntilASlotIsRequested) {
  ppu->regs.bgsc[0] = 0x04;
  WsShadowFrame(ppu);
  // A game write through the picture unit's VRAM port into BG1's map.
  ppu_write(ppu, 0x15, 0x80);
  ppu_write(ppu, 0x16, 0x00);
  ppu_write(ppu, 0x17, 0x04);
  ppu_write(ppu, 0x18, 0x34);
  ppu_write(ppu, 0x19, 0x12);
  EXPECT_FALSE(WsShadowLayerActive(0));
  EXPECT_FALSE(WsShadowLayerActive(1));
  EXPECT_EQ(WsShadowTile(0, -8, 0, 0, 0x0400, 0x1234), 0x1234);
  int cells = 0;
  for (int c = 0; c < 64; c++)
    for (int r = 0; r < 64; r++) cells += WsShadowDebugCell(0, c, r, nullptr);
  EXPECT_EQ(cells, 0);
  // Slots other than 0 and 1 are ignored.
  WsShadowSetWorld(2, 100, 100);
  WsShadowSetPeriodicFold(-1);
  EXPECT_FALSE(WsShadowLayerActive(2));
  EXPECT_EQ(WsShadowWorldX(2), 0u);
  WsShadowMarginStats st;
  memset(&st, 0xAB, sizeof st);
  WsShadowGetMarginStats(3, &st);
  EXPECT_EQ(st.left_hits + st.right_unfilled + st.prefills_written, 0u);
}

TEST_F(WsShadowTest, GameWritesLandAtTheWorldPositionTheHostGave) {
  struct Case {
    const char *name;
    uint32_t previous_x;  // an earlier world x (for the direction); 0 = none
    uint32_t x, y;
    uint8_t sc;
    bool big;
    int d;  // word offset of the write from the map base
    int col, row;  // -1: not recorded
  } cases[] = {
      {"narrow map, 8 x 8", 0, 808, 100, 0x04, false, 5 * 32 + 7, 103, 37},
      {"wide map, second screen matching the view's block", 1000, 808, 0, 0x05, false, 1024 + 3, 99, 0},
      {"wide map, other screen: one block in the direction of travel", 1000, 808, 0, 0x05, false, 3, 67, 0},
      {"wide map moving east", 500, 808, 0, 0x05, false, 3, 131, 0},
      {"16 x 16 tiles", 0, 808, 100, 0x04, true, 7, 39, 32},
      {"past a narrow map", 0, 808, 100, 0x04, false, 1024, -1, -1},
      {"past a wide map", 0, 808, 100, 0x05, false, 2048, -1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WsShadowClearForTests();
    if (c.previous_x) WsShadowSetWorld(0, c.previous_x, c.y);
    activate(c.x, c.y, c.sc, c.big);
    // Forget what the frame step captured, so that only the write shows.
    for (int col = 0; col < 200; col++)
      for (int row = 0; row < 64; row++) WsShadowInvalidateTile(0, col, row);
    const uint16_t base = (uint16_t)((c.sc >> 2) * 1024);
    WsShadowOnVramWrite((uint16_t)(base + c.d), 0x4321);
    if (c.col < 0) {
      int cells = 0;
      for (int col = 0; col < 200; col++)
        for (int row = 0; row < 64; row++) cells += known(col, row);
      EXPECT_EQ(cells, 0);
    } else {
      EXPECT_EQ(at(c.col, c.row), 0x4321);
      EXPECT_EQ(WsShadowDebugCell(0, c.col, c.row, nullptr), 1) << "a game write is not forced";
    }
  }
}

TEST_F(WsShadowTest, PictureUnitWritesReachTheMap) {
  activate(0, 0, 0x04);
  ppu_write(ppu, 0x15, 0x80);  // increment after the high byte
  ppu_write(ppu, 0x16, 0x21);  // word $0421: map row 1, column 1
  ppu_write(ppu, 0x17, 0x04);
  ppu_write(ppu, 0x18, 0x34);
  ppu_write(ppu, 0x19, 0x12);
  EXPECT_EQ(at(1, 1), 0x1234);
}

TEST_F(WsShadowTest, FrameStepCapturesTheVisibleMap) {
  for (int r = 0; r < 32; r++)
    for (int c = 0; c < 32; c++) ppu->vram[0x0400 + r * 32 + c] = (uint16_t)(0x1000 + r * 32 + c);
  struct Case {
    const char *name;
    uint32_t x;
    int capture_cols;
    int last_col;  // the last world column captured
  } cases[] = {
      {"view on a tile edge: 32 columns", 16, 0, 33},
      {"view between tiles: 33 wanted, at most 32", 20, 0, 33},
      {"more columns asked: at most 32", 16, 40, 33},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WsShadowClearForTests();
    WsShadowSetWorld(0, c.x, 8);
    WsShadowSetCaptureCols(0, c.capture_cols);
    ppu->regs.bgsc[0] = 0x04;
    ppu->regs.bgmode = 0x01;
    WsShadowFrame(ppu);
    EXPECT_TRUE(WsShadowLayerActive(0));
    EXPECT_EQ(at(2, 1), 0x1000 + 1 * 32 + 2);
    EXPECT_EQ(at(c.last_col, 29), 0x1000 + 29 * 32 + c.last_col % 32) << "29 rows, map columns wrap";
    EXPECT_FALSE(known(c.last_col + 1, 1));
    EXPECT_FALSE(known(2, 30));
  }
  // The slot lasts one frame per request.
  WsShadowFrame(ppu);
  EXPECT_FALSE(WsShadowLayerActive(0));
}

TEST_F(WsShadowTest, MarginLookupsHitMissBlankOrFallBack) {
  activate(800, 40, 0x04);  // world tile column 100, row 5 at the view's top left
  WsShadowForceTile(0, 99, 6, 0x0ABC);
  // Left margin, the tile at x -8 of layer row y = scroll y + 8 is world column 99, row 6.
  EXPECT_EQ(WsShadowTile(0, -8, 48, 0, 0x0400, 0x1111), 0x0ABC);
  EXPECT_EQ(WsShadowTile(0, 100, 48, 0, 0x0400, 0x1111), 0x1111) << "inside the picture: the hardware's word";
  EXPECT_EQ(WsShadowTile(0, -8, 48 + 8, 0, 0x0400, 0x1111), 0x1111) << "unknown, no fallback";
  WsShadowSetBlankTile(0, 0x0DAE);
  EXPECT_EQ(WsShadowTile(0, 300, 48, 0, 0x0400, 0x1111), 0x0DAE) << "unknown right: the blank tile";
  WsShadowSetBlankTile(0, 65536);
  EXPECT_EQ(WsShadowTile(0, 300, 48, 0, 0x0400, 0x1111), 0x1111) << "65,536 turns the blank tile off";
  WsShadowForceTile(0, 131, 6, 0x0CCC);
  EXPECT_EQ(WsShadowTile(0, 250, 48, 0, 0x0400, 0x1111), 0x0CCC) << "a tile reaching past x 255 is a margin tile";
  WsShadowMarginStats st;
  WsShadowGetMarginStats(0, &st);
  EXPECT_EQ(st.left_hits, 1u);
  EXPECT_EQ(st.left_misses, 1u);
  EXPECT_EQ(st.left_unfilled, 1u);
  EXPECT_EQ(st.right_hits, 1u);
  EXPECT_EQ(st.right_misses, 2u);
  EXPECT_EQ(st.right_blank_fills, 1u);
  EXPECT_EQ(st.right_unfilled, 1u);
}

TEST_F(WsShadowTest, PeriodicFoldRepeatsTheRowsOwnPeriod) {
  // A two-screen map at $0800; map row 3 of the first screen repeats every 4 columns (and so
  // every 8), row 4 repeats every 16, row 5 never. The second screen holds other words.
  for (int c = 0; c < 32; c++) {
    ppu->vram[0x0800 + 3 * 32 + c] = (uint16_t)(0x100 + c % 4);
    ppu->vram[0x0800 + 4 * 32 + c] = (uint16_t)(0x200 + c % 16);
    ppu->vram[0x0800 + 5 * 32 + c] = (uint16_t)(0x300 + c);
    for (int r = 3; r < 6; r++) ppu->vram[0x0C00 + r * 32 + c] = 0x7777;
  }
  ppu->regs.bgsc[0] = 0x09;
  WsShadowSetPeriodicFold(0);
  WsShadowFrame(ppu);
  ASSERT_TRUE(WsShadowLayerActive(0)) << "a fold alone needs no world map";
  struct Case {
    const char *name;
    int row, col;  // map row and column (0-63) the hardware would show at x -8
    uint16_t want;
  } cases[] = {
      {"period 4: column 63 folds onto column 3", 3, 63, 0x103},
      {"period 4: column 62 onto 2", 3, 62, 0x102},
      {"period 16", 4, 63, 0x20F},
      {"no period: the hardware's word", 5, 63, 0x7777},
      {"a column of the view itself", 3, 30, 0x102},
  };
  for (const Case &c : cases) {
    const uint16_t addr = (uint16_t)(0x0800 + (c.col & 32 ? 0x400 : 0) + c.row * 32 + (c.col & 31));
    EXPECT_EQ(WsShadowTile(0, -8, 0, 0, addr, ppu->vram[addr]), c.want) << c.name;
  }
  WsShadowMarginStats st;
  WsShadowGetMarginStats(0, &st);
  EXPECT_EQ(st.left_fold_fills, 3u);
}

TEST_F(WsShadowTest, PrefillsAndForcedWrites) {
  activate(0, 0, 0x04);
  WsShadowMarginStats st;
  // Prefill: unknown entries only; a forced one may be replaced; a game entry is kept.
  WsShadowPrefillTile(0, 200, 10, 0x0111);
  EXPECT_EQ(WsShadowDebugCell(0, 200, 10, nullptr), 2);
  WsShadowPrefillTile(0, 200, 10, 0x0222);
  EXPECT_EQ(at(200, 10), 0x0222);
  WsShadowPrefillTile(0, 200, 10, 0x0222);  // the same word: nothing to replace
  WsShadowForceTile(0, 201, 10, 0x0333);
  EXPECT_EQ(WsShadowDebugCell(0, 201, 10, nullptr), 1) << "a forced write counts as the game's";
  WsShadowPrefillTile(0, 201, 10, 0x0444);
  EXPECT_EQ(at(201, 10), 0x0333);
  WsShadowPrefillTile(0, 5000, 10, 0x0555);  // out of range: counted, nothing stored
  WsShadowGetMarginStats(0, &st);
  EXPECT_EQ(st.prefills_written, 2u);
  EXPECT_EQ(st.prefills_replaced, 1u);
  WsShadowInvalidateTile(0, 201, 10);
  EXPECT_FALSE(known(201, 10));
}

TEST_F(WsShadowTest, ForcedWritesRespectRecentGameWrites) {
  struct Case {
    int frames_ago;
    bool applied;
  } cases[] = {{3, false}, {5, false}, {6, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.frames_ago);
    WsShadowClearForTests();
    activate(0, 0, 0x04);
    WsShadowSetRespectGameWrites(0, 5);
    g_ram[0x51] = 250;
    WsShadowOnVramWrite(0x0400 + 2 * 32 + 3, 0x0AAA);  // world column 3, row 2
    g_ram[0x51] = (uint8_t)(250 + c.frames_ago);     // wraps past 255
    WsShadowForceTile(0, 3, 2, 0x0BBB);
    EXPECT_EQ(at(3, 2), c.applied ? 0x0BBB : 0x0AAA);
  }
}

TEST_F(WsShadowTest, FillsNeedARequestedSlotAndTheRightHistoryMode) {
  activate(256, 0, 0x04);
  WsShadowFrame(ppu);  // not requested again: inactive
  WsShadowPrefillTile(0, 10, 10, 0x0111);
  WsShadowForceTile(0, 11, 10, 0x0111);
  EXPECT_FALSE(known(10, 10));
  EXPECT_FALSE(known(11, 10));
  WsShadowSetWorld(0, 256, 0);  // requested counts
  WsShadowForceTile(0, 11, 10, 0x0111);
  EXPECT_TRUE(known(11, 10));
  // The west viewport fills are for retaining slots, west of the view and within its rows.
  WsShadowForceWestViewportTile(0, 5, 5, 0x0222);
  EXPECT_FALSE(known(5, 5));
  WsShadowSetRetainHistory(0, 1);
  WsShadowPrefillTile(0, 12, 10, 0x0111);
  EXPECT_FALSE(known(12, 10)) << "plain prefills are off while history is retained";
  WsShadowForceWestViewportTile(0, 5, 5, 0x0222);
  WsShadowForceWestViewportTile(0, 32, 5, 0x0222);  // not west of world column 32
  WsShadowForceWestViewportTile(0, 5, 29, 0x0222);  // below the 29 rows
  EXPECT_EQ(at(5, 5), 0x0222);
  EXPECT_EQ(at(32, 5), 0) << "the captured word stays";
  EXPECT_FALSE(known(5, 29));
  WsShadowPrefillWestViewportTile(0, 5, 5, 0x0333);
  WsShadowPrefillWestViewportTile(0, 6, 5, 0x0333);
  EXPECT_EQ(at(5, 5), 0x0222);
  EXPECT_EQ(at(6, 5), 0x0333);
  EXPECT_EQ(WsShadowDebugCell(0, 6, 5, nullptr), 1);
}

TEST_F(WsShadowTest, ResetForgetsTheMapButKeepsSettings) {
  activate(0, 0, 0x04);
  WsShadowSetBlankTile(0, 0x0042);
  WsShadowForceTile(0, 3, 3, 0x0111);
  WsShadowReset();
  EXPECT_FALSE(WsShadowLayerActive(0));
  EXPECT_FALSE(known(3, 3));
  activate(0, 0, 0x04);
  EXPECT_EQ(WsShadowTile(0, -8, 300, 0, 0x0400, 0x1111), 0x0042) << "the blank tile is still set";
}

void *fail_third(size_t count, size_t size) {
  static int calls;
  return ++calls % 4 == 3 ? nullptr : calloc(count, size);
}

TEST_F(WsShadowTest, AllocationFailureLeavesTheSlotCleared) {
  WsShadowSetBlankTile(0, 0x0042);
  WsShadowSetAllocatorForTests(fail_third);
  WsShadowSetWorld(0, 500, 60);
  WsShadowSetAllocatorForTests(nullptr);
  EXPECT_EQ(WsShadowWorldX(0), 0u);
  EXPECT_EQ(WsShadowWorldY(0), 0u);
  WsShadowFrame(ppu);
  EXPECT_FALSE(WsShadowLayerActive(0));
  EXPECT_EQ(WsShadowTile(0, -8, 0, 0, 0x0400, 0x1111), 0x1111);
  // A later request allocates afresh.
  activate(500, 60, 0x04);
  EXPECT_TRUE(WsShadowLayerActive(0));
}

TEST_F(WsShadowTest, RetainingSlotMovesItsWestColumnsWithTheView) {
  // A 32 x 32 map at $0400 whose every word is distinct and not empty.
  for (int r = 0; r < 32; r++)
    for (int c = 0; c < 32; c++) ppu->vram[0x0400 + r * 32 + c] = (uint16_t)(0x1000 | r << 5 | c);
  auto map_word = [](int r, int c) { return (uint16_t)(0x1000 | (r & 31) << 5 | (c & 31)); };
  ppu->regs.bgsc[0] = 0x04;
  ppu->regs.bgmode = 0x01;
  WsShadowSetRetainHistory(0, 1);
  WsShadowSetWestKeep(0, 4);
  WsShadowSetWorld(0, 256, 0);  // view at world column 32
  WsShadowFrame(ppu);
  EXPECT_EQ(at(32, 0), map_word(0, 0));
  EXPECT_EQ(WsShadowPresentWorldY(0), 0);
  // The host's west columns 28-31 (and a far one at 20), one word per view row.
  auto west_word = [](int c, int r) { return (uint16_t)(0x2000 | c << 5 | r); };
  for (int c = 28; c < 32; c++)
    for (int r = 0; r < 29; r++) WsShadowForceWestViewportTile(0, c, r, west_word(c, r));
  WsShadowForceWestViewportTile(0, 20, 0, 0x0999);
  // The view scrolls down two rows.
  EnvGuard env;
  env.set("LUMACART_WS_YLOG", "1");
  testing::internal::CaptureStderr();
  WsShadowSetWorld(0, 256, 0);
  WsShadowSetScroll(0, 256, 16);
  WsShadowFrame(ppu);
  const std::string log = testing::internal::GetCapturedStderr();
  env.unset("LUMACART_WS_YLOG");
  EXPECT_NE(log.find("[ws_ylog] est=2 "), std::string::npos) << log;
  EXPECT_NE(log.find(" apply=-2 "), std::string::npos) << log;
  // View row 0 now shows map row 2; what the west columns held moved up with it.
  EXPECT_EQ(at(32, 0), map_word(2, 0));
  EXPECT_EQ(at(30, 3), west_word(30, 5));
  EXPECT_EQ(at(28, 0), west_word(28, 2));
  EXPECT_EQ(at(30, 27), map_word(29, 0)) << "rows the move opened come from the nearest captured column";
  EXPECT_EQ(at(30, 28), map_word(30, 0));
  EXPECT_FALSE(known(20, 0)) << "16 columns west of the kept ones are forgotten";
  EXPECT_EQ(WsShadowPresentWorldY(0), 16);
  // A lookup in the left margin reads the view row of layer row y.
  EXPECT_EQ(WsShadowTile(0, 8 * 30 - 256, 16 + 8 * 3, 0, 0x0400, 0), west_word(30, 5));
  // A moved map forgets everything.
  ppu->regs.bgsc[0] = 0x08;
  WsShadowSetWorld(0, 256, 0);
  WsShadowFrame(ppu);
  EXPECT_FALSE(known(30, 3));
}

TEST_F(WsShadowTest, LineRendererDrawsKnownWorldTilesInTheMargins) {
  // BG1 shows tile 1 (red) everywhere; the world left of the view holds tile 2 (green) at
  // world column 99, so the 8 pixels left of x 0 are green and those further out red again.
  PpuScene s(71);
  PpuRegs *r = &s.p->regs;
  r->bgmode = 0x01;
  r->tm = 0x01;
  r->bgsc[0] = 0x04;
  r->bg12nba = 0x01;
  s.tile(0x1000 + 16, 4, 1);
  s.tile(0x1000 + 32, 4, 2);
  s.fill_map(0x0400, 1);
  s.color(1, 31, 0, 0);
  s.color(2, 0, 31, 0);
  s.hide_sprites();
  WsShadowSetWorld(0, 800, 0);
  WsShadowFrame(s.p);
  WsShadowForceTile(0, 99, 0, 2);
  s.line(0);
  s.line(1);
  EXPECT_EQ(s.px(0, -8), rgb15(0, 31, 0));
  EXPECT_EQ(s.px(0, -1), rgb15(0, 31, 0));
  EXPECT_EQ(s.px(0, -9), rgb15(31, 0, 0));
  EXPECT_EQ(s.px(0, 0), rgb15(31, 0, 0));
}

}  // namespace
