// Race backgrounds, windows and HDMA set-up ($A568 with $A576/$A59E/$A5E6, and $A48C): the
// HDMA parameters, the view_hdma_tables headers, the window table and shadows, and the
// panorama characters and tile maps in VRAM.
#include "tests/game/race_setup_fixture.h"

namespace {

using namespace race_setup_fixture;

struct RaceBackgroundsTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    install_backgrounds();
  }
  static void expect_exit() {
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1) << "P restored";
  }
};

TEST_F(RaceBackgroundsTest, HdmaWindowAndViewTableSetUp) {
  for (uint8_t math : {0x21, 0x80, 0xA3}) {
    SCOPED_TRACE(int(math));
    for (int i = 0; i < 32; i++) gh_poke(0x7E0EA0 + i, {0xEE});
    for (int i = 0; i < 8; i++) gh_poke(0x7E0DD0 + i, {0xEE});
    gh_poke(0x7E0000 | kCgadsubMidDp, {math});
    gh_poke(0x7E006B, {0x5B, 0x66, 0x66, 0x66, 0x66, 0x5C, 0x66, 0x66, 0x66});  // $6B-$73
    set_widths(1, 1);
    g_cpu.flag_c = 1;
    gh_record(true);
    uint64_t hits = interp_tier_hit_count();
    call_jsr(bank_00_A568);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    expect_exit();
    static const uint8_t kAdd[5] = {0x02, 0x32, 0x10, 0xEE, 0x00}, kSub[5] = {0x03, 0x31, 0x20, 0xEF, 0x08};
    const uint8_t *ch3 = math & 0x80 ? kSub : kAdd;
    EXPECT_EQ(recorded_writes(),
              (GhWrites{{0x4314, 0x00}, {0x4313, 0x0E}, {0x4312, 0xA0}, {0x4311, 0x0D}, {0x4310, 0x42},
                        {0x4317, 0x00}, {0x4324, 0x00}, {0x4323, 0x0D}, {0x4322, 0xD0}, {0x4321, 0x26},
                        {0x4320, 0x41}, {0x4327, 0x08}, {0x2128, 0x00}, {0x2129, 0x40}, {0x212A, 0x00},
                        {0x212B, 0x00}, {0x4334, ch3[4]}, {0x4333, ch3[3]}, {0x4332, ch3[2]},
                        {0x4331, ch3[1]}, {0x4330, ch3[0]}}));
    // Both copies of view_hdma_tables: 1, x, x, x, x, 1, x, x, x, x, 0.
    for (int copy = 0; copy < 2; copy++) {
      for (int i = 0; i < 16; i++) {
        uint8_t want = i == 0 || i == 5 ? 1 : i == 10 ? 0 : 0xEE;
        EXPECT_EQ(gh_peek(0x7E0EA0 + 16 * copy + i), want) << copy << "/" << i;
      }
    }
    // Window run: n = 5 copies six bytes.
    for (int i = 0; i < 6; i++) EXPECT_EQ(gh_peek(0x7E0DD0 + i), 0x71 + i);
    EXPECT_EQ(gh_peek(0x7E0DD6), 0xEE);
    EXPECT_EQ(gh_peek16(0x7E0E20), 0xEEB4);
    // Window shadows: $6C = $0DD0, $6E = 0, $71 = 0, $73 = $28; $6B and $70 not written.
    EXPECT_EQ(gh_peek(0x7E006B), 0x5B);
    EXPECT_EQ(gh_peek16(0x7E006C), 0x0DD0);
    EXPECT_EQ(gh_peek16(0x7E006E), 0x0000);
    EXPECT_EQ(gh_peek(0x7E0070), 0x5C);
    EXPECT_EQ(gh_peek16(0x7E0071), 0x0000);
    EXPECT_EQ(gh_peek(0x7E0073), 0x28);
    EXPECT_EQ(gh_peek(0x7E009D), 0xA1);
  }
}

TEST_F(RaceBackgroundsTest, WindowRunOfLengthZeroCopiesOneByte) {
  gh_put_byte(0x00, 0xB1E5, 0);
  gh_poke(0x7E0DD0, {0xEE, 0xEE});
  set_widths(1, 1);
  call_jsr(bank_00_A59E);
  EXPECT_EQ(gh_peek(0x7E0DD0), 0x71);
  EXPECT_EQ(gh_peek(0x7E0DD1), 0xEE);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

TEST_F(RaceBackgroundsTest, PanoramaCharactersAndMaps) {
  for (uint8_t kind : {0, 1, 8}) {
    SCOPED_TRACE(int(kind));
    g_decomp = {};
    gh_vram_fill(0x6000, 0x2000, 0xEEEE);
    gh_poke(0x7E0000 | kCourseKind, {kind});
    set_widths(1, 1);
    g_cpu.flag_c = 1;
    gh_record(true);
    uint64_t hits = interp_tier_hit_count();
    call_jsr(bank_00_A48C);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    expect_exit();
    GhWrites w = recorded_writes();
    ASSERT_GE(w.size(), 3u);
    EXPECT_EQ(GhWrites(w.begin(), w.begin() + 3), (GhWrites{{0x2107, 0x79}, {0x2108, 0x71}, {0x210B, 0x66}}));
    // The two streams of the kind ($B19D/$B19F + 4 x kind), decompressed with M = 1, X = 0.
    ASSERT_EQ(g_decomp.calls, 2);
    EXPECT_EQ(g_decomp.offsets[0], 0x9000 + 0x100 * kind);
    EXPECT_EQ(g_decomp.offsets[1], 0xA000 + 0x100 * kind);
    EXPECT_EQ(g_decomp.mx[0], 2);
    EXPECT_EQ(g_decomp.mx[1], 2);
    expect_panorama(kind);
  }
}

}  // namespace
