// The race set-up after the course, in the order of the race-start initialisation: the
// vehicle slot start (either entry state), the player vehicle parameters, the race screen
// mode set-up, the HDMA and window set-up and the backgrounds, on one fixture, for race type
// 0 and race type 1 alone and with a second machine.
#include "tests/game/race_setup_fixture.h"

namespace {

using namespace race_setup_fixture;

struct RaceSetupSequenceTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    install_slot_start();
    install_race_screen();
    install_backgrounds();
    gh_vram_fill(0x6000, 0x2000, 0xEEEE);
    for (int i = 0; i < 32; i++) gh_poke(0x7E0EA0 + i, {0xEE});
    gh_poke(0x7E0000 | kCourseKind, {3});
    gh_poke(0x7E0000 | kCourseVariant, {1});
  }
  // The calls of the race-start initialisation that belong to these routines, each as a JSR;
  // DP $C0-$F7 cleared first as the initialisation does.
  static void run_sequence(uint8_t m) {
    for (int a = 0xC0; a <= 0xF7; a++) gh_poke(0x7E0000 | a, {0x00});
    uint64_t hits = interp_tier_hit_count();
    set_widths(m, 1);
    call_jsr(bank_00_D2CF);
    EXPECT_EQ(g_cpu.flag_m, m);
    set_widths(1, 1);
    call_jsr(bank_00_B236);
    call_jsr(bank_00_A073);
    gh_record(true);
    call_jsr(bank_00_A568);
    call_jsr(bank_00_A48C);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
};

TEST_F(RaceSetupSequenceTest, EveryRoutineLeavesItsCellsRegistersAndVram) {
  struct Case {
    Inputs in;
    int row4, row5;  // machine palette rows, -1 = the block's own
  } cases[] = {
      {{2, 0, 0xFF, 1, 3, 2, 0x1234, 0x0856, 9}, -1, -1},
      {{1, 1, 0xFF, 2, 2, 1, 0x0A08, 0x0310, 5}, 1, 3},
      {{3, 1, 0x02, 0, 4, 0, 0x0A48, 0x0305, 6}, 3, 2},
  };
  for (uint8_t m : {1, 0}) {
    for (const Case &c : cases) {
      const Inputs &in = c.in;
      SCOPED_TRACE(testing::Message() << "M" << int(m) << " race type " << int(in.race_type) << " second "
                                      << int(in.second));
      TearDown();
      SetUp();
      choose(in);
      run_sequence(m);
      // The slot start's cells; the player vehicle parameters then give slot 0 the handling
      // byte of vehicle_choice.
      std::map<uint16_t, uint8_t> cells = model(in, 0);
      cells[0x0D71] = kHandling[in.v];
      expect_cells(cells);
      EXPECT_EQ(gh_peek(0x7E00EF), 0x55 + 0x11 * in.v);
      EXPECT_EQ(gh_peek(0x7E00D1), 2 * in.v);
      EXPECT_EQ(gh_peek16(0x7E0000 | kPlayerEnergyDp), 0x0800);
      EXPECT_EQ(gh_peek16(0x7E0C50), 0x0080);
      EXPECT_EQ(gh_peek16(0x7E0C60), 0x00BC);
      EXPECT_EQ(gh_peek16(0x7E00D7), 0x0100);
      // The race screen: colour set, colour math, characters, palettes, the course map
      // completed after the full build.
      EXPECT_EQ(gh_peek(0x7E0ADD), 3);
      EXPECT_EQ(gh_peek(0x7E009C), kGroundMath[3]);
      EXPECT_EQ(gh_peek(0x7E009B), 0xA3);
      expect_mode7_characters(3);
      expect_palettes(3, c.row4, c.row5);
      EXPECT_EQ(g_build.calls, 1);
      EXPECT_FALSE(g_build.rows_written) << "the full build runs before the modifiable rows";
      EXPECT_FALSE(g_build.metatiles_written);
      EXPECT_EQ(gh_peek(0x7F4000), 2 * 32 + 1);
      EXPECT_EQ(gh_peek(0x7F3FF0), 0xC0);
      EXPECT_EQ(gh_peek(0x7E0EC0), 0xD0);
      // HDMA, windows, view tables; channel 3 by the ground colour math of set 3 ($A4: the
      // subtraction block).
      GhWrites w = recorded_writes();
      GhWrites hdma(w.begin(), w.begin() + std::min<size_t>(w.size(), 21));
      EXPECT_EQ(hdma, (GhWrites{{0x4314, 0x00}, {0x4313, 0x0E}, {0x4312, 0xA0}, {0x4311, 0x0D},
                                {0x4310, 0x42}, {0x4317, 0x00}, {0x4324, 0x00}, {0x4323, 0x0D},
                                {0x4322, 0xD0}, {0x4321, 0x26}, {0x4320, 0x41}, {0x4327, 0x08},
                                {0x2128, 0x00}, {0x2129, 0x40}, {0x212A, 0x00}, {0x212B, 0x00},
                                {0x4334, 0x08}, {0x4333, 0xEF}, {0x4332, 0x20}, {0x4331, 0x31},
                                {0x4330, 0x03}}));
      EXPECT_EQ(gh_peek(0x7E0EA0), 1);
      EXPECT_EQ(gh_peek(0x7E0EB5), 1);
      EXPECT_EQ(gh_peek(0x7E0EBA), 0);
      EXPECT_EQ(gh_peek16(0x7E006C), 0x0DD0);
      EXPECT_EQ(gh_peek16(0x7E0E20), 0xEEB4);
      // Backgrounds of kind 3.
      int bgsc = gh_find_write(0x2107, 0);
      ASSERT_GE(bgsc, 0);
      EXPECT_EQ(gh_log()[bgsc].value, 0x79);
      expect_panorama(3);
    }
  }
}

}  // namespace
