// Race screen mode set-up ($A073 with $A0B0/$A0DF, $A10D/$A1AF and $A30D): the picture-unit
// registers, the 256 Mode 7 characters in the VRAM high bytes, the palette buffers and colour
// set, the full ground build before the modifiable rows, the rows, replacement metatiles and
// patch template.
#include "tests/game/race_setup_fixture.h"

namespace {

using namespace race_setup_fixture;

struct RaceScreenTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    install_race_screen();
  }
  static void choose(uint8_t kind, uint8_t variant, uint8_t race_type, uint8_t demo, uint8_t v,
                     uint8_t second) {
    gh_poke(0x7E0000 | kCourseKind, {kind});
    gh_poke(0x7E0000 | kCourseVariant, {variant});
    gh_poke(0x7E0000 | kRaceTypeDp, {race_type});
    gh_poke(0x7E0000 | kDemoSelector, {demo});
    gh_poke(0x7E0000 | kVehicleChoiceDp, {v});
    gh_poke(0x7E0000 | kSecondVehicleChoice, {second});
  }
  static void run() {
    set_widths(1, 1);
    g_cpu.flag_c = 1;
    gh_record(true);
    uint64_t hits = interp_tier_hit_count();
    call_jsr(bank_00_A073);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1) << "P restored";
    EXPECT_EQ(g_cpu.db, 0x00);
  }
};

TEST_F(RaceScreenTest, ModeCharactersPalettesAndTheCourseMap) {
  choose(3, 1, 1, 0, 2, 0xFF);
  run();
  // Registers in order, then the character upload's set-up.
  GhWrites w = recorded_writes();
  ASSERT_GE(w.size(), 8u);
  GhWrites head(w.begin(), w.begin() + 8);
  EXPECT_EQ(head, (GhWrites{{0x2105, 0x0F}, {0x211A, 0x00}, {0x2106, 0x00}, {0x212C, 0x13},
                            {0x212D, 0x00}, {0x2115, 0x80}, {0x2116, 0x00}, {0x2117, 0x00}}));
  EXPECT_EQ(gh_peek(0x7E009B), 0xA3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(gh_peek(0x7E0E27 + i), 0x1F);
  expect_mode7_characters(3);
  // Colour set 3 (kind 3), ground colour math, rows of machine 2 and of $FF (row 3).
  EXPECT_EQ(gh_peek(0x7E0ADD), 3);
  EXPECT_EQ(gh_peek(0x7E009C), kGroundMath[3]);
  expect_palettes(3, 2, 3);
  // The full build ran once, with 8-bit registers, before the rest of the course map.
  EXPECT_EQ(g_build.calls, 1);
  EXPECT_EQ(g_build.mx, 3);
  EXPECT_FALSE(g_build.rows_written);
  EXPECT_FALSE(g_build.metatiles_written);
  EXPECT_FALSE(g_build.template_written);
  // Rows 2, 0, 5 at $7F:4000, $4020, $4040; nothing after them.
  const int rows[3] = {2, 0, 5};
  for (int i = 0; i < 3; i++)
    for (int b = 0; b < 32; b++) ASSERT_EQ(gh_peek(0x7F4000 + 32 * i + b), rows[i] * 32 + b + 1) << i;
  EXPECT_EQ(gh_peek(0x7F4060), 0xEE);
  for (int i = 0; i < 16; i++) EXPECT_EQ(gh_peek(0x7F3FF0 + i), 0xC0 + i);
  for (int i = 0; i < 20; i++) EXPECT_EQ(gh_peek(0x7E0EC0 + i), 0xD0 + i);
}

TEST_F(RaceScreenTest, ColourSetOfKindSevenComesFromItsVariant) {
  struct Case {
    uint8_t kind, variant, set;
  } cases[] = {{7, 0, 8}, {7, 1, 9}, {7, 2, 10}, {0, 2, 0}, {6, 1, 6}, {8, 0, 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << "/" << int(c.variant));
    choose(c.kind, c.variant, 0, 0, 1, 2);
    set_widths(1, 1);
    call_jsr(bank_00_A10D);
    EXPECT_EQ(gh_peek(0x7E0ADD), c.set);
    EXPECT_EQ(gh_peek(0x7E009C), kGroundMath[c.set]);
    EXPECT_EQ(gh_peek(0x7E0520), rom(0x0F, colour_run(c.set)));
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
  // Variant 3 reads one past the three entries: the low byte of the first $A465 word ($00).
  choose(7, 3, 0, 0, 1, 2);
  call_jsr(bank_00_A10D);
  EXPECT_EQ(gh_peek(0x7E0ADD), 0x00);
}

TEST_F(RaceScreenTest, MachineRowsOnlyOutsideTheDemoWithRaceTypeOne) {
  struct Case {
    uint8_t race_type, demo, v, second;
    int row4, row5;
  } cases[] = {
      {0, 0, 2, 1, -1, -1},     // race type 0: the block's own rows
      {1, 3, 2, 1, -1, -1},     // demo race
      {1, 0, 2, 0xFF, 2, 3},    // second machine none: its low two bits, row 3
      {2, 0, 5, 0x01, 1, 1},    // machine 5 acts as 1
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.race_type) << "/" << int(c.demo) << "/" << int(c.v));
    for (int i = 0; i < 0x400; i++) gh_poke(0x7E0500 + i, {0xEE});
    choose(4, 0, c.race_type, c.demo, c.v, c.second);
    set_widths(1, 1);
    uint64_t hits = interp_tier_hit_count();
    call_jsr(bank_00_A10D);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    expect_palettes(4, c.row4, c.row5);
  }
}

TEST_F(RaceScreenTest, RowListEdges) {
  // Kind 7: an empty list copies no row; metatiles and template written all the same.
  choose(7, 0, 0, 0, 0, 0);
  run();
  EXPECT_EQ(gh_peek(0x7F4000), 0xEE);
  EXPECT_EQ(gh_peek(0x7F3FFF), 0xCF);
  EXPECT_EQ(gh_peek(0x7E0ED3), 0xE3);
  // A list of 70 rows: 64 are copied ($7F:4000-$47FF); the battery working copy at $7F:4800
  // is not touched.
  for (int i = 0; i < 70; i++) put16(0x0C, (uint16_t)(row_list(3) + 2 * i), source_row(i % 8));
  put16(0x0C, (uint16_t)(row_list(3) + 140), 0x0000);
  for (int m = 0; m < 2; m++) {
    set_widths((uint8_t)m, (uint8_t)m);
    gh_poke(0x7E0000 | kCourseKind, {3});
    call_jsr(bank_00_A30D);
    EXPECT_EQ(gh_peek(0x7F47E0), (63 % 8) * 32 + 1);
    EXPECT_EQ(gh_peek(0x7F47FF), (uint8_t)((63 % 8) * 32 + 32));
    for (int i = 0; i < 0x100; i++) ASSERT_EQ(gh_peek(0x7F4800 + i), 0xEE) << i;
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

TEST_F(RaceScreenTest, CharacterPixelsAreTheBaseOrEachNibble) {
  // One character with base $30 and pixel bytes $A5: pixels $3A, $35 alternately.
  gh_put_byte(0x0D, 0x9000, 0x30);
  for (int j = 0; j < 32; j++) gh_put_byte(0x0D, (uint16_t)(0x9001 + j), 0xA5);
  gh_poke(0x7E0004, {0x00, 0x90, 0x0D});
  cpu_write8(&g_cpu, 0x00, 0x2115, 0x80);
  cpu_write8(&g_cpu, 0x00, 0x2116, 0x00);
  cpu_write8(&g_cpu, 0x00, 0x2117, 0x00);
  set_widths(1, 1);
  g_cpu.a = 1;
  call_jsr(bank_00_A0DF);
  for (int w = 0; w < 64; w++) ASSERT_EQ(gh_vram((uint16_t)w) >> 8, w & 1 ? 0x35 : 0x3A) << w;
  EXPECT_EQ(gh_vram(64) >> 8, 0x00);
  EXPECT_EQ(g_cpu.flag_x, 1);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

}  // namespace
