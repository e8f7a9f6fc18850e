// Course set-up ($9F08): the set-up values from the course byte, the records-slot call, the
// build decision, the straight and unpacked copies into bank $7F (with the segment change),
// the patched block map and the block-map base; and the tile index rule on the built map.
#include "game/cells.h"
#include "game/routines.h"
#include "tests/game/rom_bytes.h"
#include "tests/game/service_call.h"

namespace {

// Fixture ROM. Segment s lies in bank kSegBank[s]. Map kind k: straight part at paragraph
// $1800 + $40k (bank $05, $8000 + $400k), 36 groups (block map and the row pointers of blocks
// 0 and 1); packed stream at paragraph $2800 + $10k (bank $06, $8000 + $100k), 4 groups.
const uint8_t kSegBank[16] = {0x0E, 0x05, 0x06, 0x07, 0x0D, 0x0E, 0x0E, 0x0E,
                              0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E};
uint8_t block_byte(int k, int i) { return (uint8_t)(i * 5 + k * 11 + (i >> 8) * 3); }
uint16_t row_pointer(int k, int b, int r) { return (uint16_t)(0x7000 + 2 * ((b * 3 + r + k) % 20)); }
uint16_t packed_word(int k, int j) { return (uint16_t)(j * 0x0123 + k * 0x0411); }
// The unpacked stream of kind k as the format describes it: per group, 8 words >> 2 and a word
// of their low bit pairs (word n's bits at 2n and 2n + 1).
uint16_t unpacked_word(int k, int w) {
  int g = w / 9, n = w % 9;
  if (n < 8) return (uint16_t)(packed_word(k, 8 * g + n) >> 2);
  uint16_t bits = 0;
  for (int m = 0; m < 8; m++) bits |= (uint16_t)((packed_word(k, 8 * g + m) & 3) << (2 * m));
  return bits;
}
// Patch set s: one record at $0C:E948 + 12s {O = $100 + 2s, top, bottom} and its end word.
uint16_t patch_offset(int s) { return (uint16_t)(0x100 + 2 * s); }
uint16_t patch_top(int s) { return (uint16_t)(0xA000 + 0x0101 * s); }
uint16_t patch_bottom(int s) { return (uint16_t)(0xB000 + 0x0101 * s); }

struct CourseSetupTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    for (int s = 0; s < 16; s++) gh_put_byte(0x00, (uint16_t)(0xA486 + s), kSegBank[s]);
    for (int k = 0; k < 9; k++) {
      put16(0x03, (uint16_t)(0x9F00 + 8 * k), (uint16_t)(0x1800 + 0x40 * k));
      put16(0x03, (uint16_t)(0x9F02 + 8 * k), 36);
      put16(0x03, (uint16_t)(0x9F04 + 8 * k), (uint16_t)(0x2800 + 0x10 * k));
      put16(0x03, (uint16_t)(0x9F06 + 8 * k), 4);
      uint16_t base = (uint16_t)(0x8000 + 0x400 * k);
      for (int i = 0; i < 512; i++) gh_put_byte(0x05, (uint16_t)(base + i), block_byte(k, i));
      for (int b = 0; b < 2; b++)
        for (int r = 0; r < 16; r++) put16(0x05, (uint16_t)(base + 512 + 32 * b + 2 * r), row_pointer(k, b, r));
      for (int j = 0; j < 32; j++) put16(0x06, (uint16_t)(0x8000 + 0x100 * k + 2 * j), packed_word(k, j));
    }
    for (int s = 0; s < 10; s++) {
      gh_put_byte(0x0C, (uint16_t)(0xE93E + s), (uint8_t)(12 * s));
      uint16_t rec = (uint16_t)(0xE948 + 12 * s);
      put16(0x0C, rec, patch_offset(s));
      put16(0x0C, (uint16_t)(rec + 2), patch_top(s));
      put16(0x0C, (uint16_t)(rec + 4), patch_bottom(s));
      put16(0x0C, (uint16_t)(rec + 6), 0xFFFF);
    }
    // Course bytes: every entry a different kind so that a wrong index shows.
    for (int i = 0; i < 20; i++) gh_put_byte(0x02, (uint16_t)(0xE129 + i), (uint8_t)(0xF0 | (i % 9)));
    gh_stub(0x02C300, kGhRtl);
    gh_poke(0x7E0000 | kGameModeDp, {1});
  }
  static void choose(uint8_t race_type, uint8_t group, uint8_t course) {
    gh_poke(0x7E0000 | kRaceTypeDp, {race_type});
    gh_poke(0x7E0000 | kCourseGroupChoiceDp, {group});
    gh_poke(0x7E0000 | kCourseChoiceDp, {course});
  }
  static void run() {
    set_widths(1, 1);
    g_cpu.flag_c = 1;
    g_cpu.flag_v = 1;
    call_jsr(bank_00_9F08);
  }
};

TEST_F(CourseSetupTest, CourseByteGivesTheSetUpValuesBaseAndPatchSet) {
  struct Case {
    uint8_t course_byte, kind, variant, set, base_hi, patch_set, map_kind;
  } cases[] = {
      {0xC3, 3, 0, 3, 0x4C, 3, 3},
      {0xD5, 5, 1, 10, 0x4C, 9, 5},
      {0xE7, 7, 2, 13, 0x4E, 7, 7},
      {0xF6, 6, 3, 6, 0x4E, 9, 6},
      {0xC1, 1, 0, 1, 0x4C, 1, 2},   // kind 1 builds kind 2's map with its own patch set
      {0xE2, 2, 2, 2, 0x4E, 2, 2},   // kinds below 3 ignore the variant
      {0xF8, 8, 3, 15, 0x4E, 9, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.course_byte));
    TearDown();
    SetUp();
    gh_put_byte(0x02, 0xE129 + 14, c.course_byte);  // group 2, course 4
    choose(0, 2, 4);
    gh_record(true);
    run();
    EXPECT_EQ(gh_peek(0x7E0000 | kCourseId), c.course_byte);
    EXPECT_EQ(gh_peek(0x7E0000 | kCourseKind), c.kind);
    EXPECT_EQ(gh_peek(0x7E0000 | kCourseVariant), c.variant);
    EXPECT_EQ(gh_peek(0x7E0000 | kCourseSet), c.set);
    EXPECT_EQ(gh_peek16(0x7E0000 | kBlockMapBaseDp), c.base_hi << 8);
    // The records slot was asked for once, with 8-bit registers, after the values were set.
    ASSERT_EQ(gh_find_stub("bank_02_C300", 0), 0);
    EXPECT_EQ(gh_log()[0].mx, 3);
    // Block map as loaded, row pointers, unpacked stream.
    int bad = 0;
    for (int i = 0; i < 512 && bad < 3; i++)
      if (gh_peek(0x7F4E00 + i) != block_byte(c.map_kind, i)) bad++, ADD_FAILURE() << "block map byte " << i;
    for (int b = 0; b < 2; b++)
      for (int r = 0; r < 16; r++) EXPECT_EQ(gh_peek16(0x7F5000 + 32 * b + 2 * r), row_pointer(c.map_kind, b, r));
    for (int w = 0; w < 36 && bad < 6; w++)
      if (gh_peek16(0x7F7000 + 2 * w) != unpacked_word(c.map_kind, w)) bad++, ADD_FAILURE() << "stream word " << w;
    EXPECT_EQ(gh_peek16(0x7F7048), 0x0000) << "nothing past the last group";
    // Patched copy: the 2 x 2 square of the patch record, the rest as loaded.
    uint16_t o = patch_offset(c.patch_set);
    for (int i = 0; i < 512; i++) {
      uint8_t want = block_byte(c.map_kind, i);
      if (i == o) want = (uint8_t)patch_top(c.patch_set);
      if (i == o + 1) want = (uint8_t)(patch_top(c.patch_set) >> 8);
      if (i == o + 32) want = (uint8_t)patch_bottom(c.patch_set);
      if (i == o + 33) want = (uint8_t)(patch_bottom(c.patch_set) >> 8);
      if (gh_peek(0x7F4C00 + i) != want && bad++ < 9) ADD_FAILURE() << "patched byte " << i;
    }
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1) << "entry flags restored";
    EXPECT_EQ(g_cpu.flag_v, 1);
  }
}

TEST_F(CourseSetupTest, CourseIndexComesFromGroupAndCourseOrTheRaceTypeEntries) {
  struct Case {
    uint8_t race_type, group, course, entry;
  } cases[] = {{0, 2, 4, 14}, {0, 0, 0, 0}, {0, 1, 3, 8}, {1, 2, 0, 15}, {0x80, 1, 4, 19}};
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.entry));
    choose(c.race_type, c.group, c.course);
    gh_poke(0x7E0000 | kGameModeDp, {0});
    gh_poke(0x7E0000 | kGameSubmodeDp, {1});  // values only
    run();
    EXPECT_EQ(gh_peek(0x7E0000 | kCourseId), 0xF0 | (c.entry % 9));
  }
}

TEST_F(CourseSetupTest, FrontEndCasesRefreshOnlyTheValues) {
  struct Case {
    uint8_t mode, submode, dp5b;
    bool builds;
  } cases[] = {
      {0, 1, 0, false}, {0, 0, 2, false}, {0, 0x80, 1, false},
      {0, 0, 1, true},  {3, 1, 2, true},  {0, 0, 0xFE, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << "/" << int(c.submode) << "/" << int(c.dp5b));
    TearDown();
    SetUp();
    gh_put_byte(0x02, 0xE129, 0xE7);
    choose(0, 0, 0);
    gh_poke(0x7E0000 | kGameModeDp, {c.mode});
    gh_poke(0x7E0000 | kGameSubmodeDp, {c.submode});
    gh_poke(0x7E0000 | kDemoModeDp, {c.dp5b});
    gh_poke(0x7E0000 | kBlockMapBaseDp, {0x12, 0x34});
    gh_poke(0x7F4E00, {0x99});
    gh_poke(0x7F7000, {0x98});
    gh_record(true);
    run();
    EXPECT_EQ(gh_peek(0x7E0000 | kCourseSet), 13) << "values always";
    EXPECT_EQ(gh_find_stub("bank_02_C300", 0), 0) << "and the records slot";
    if (c.builds) {
      EXPECT_EQ(gh_peek16(0x7E0000 | kBlockMapBaseDp), 0x4E00);
      EXPECT_EQ(gh_peek(0x7F4E00), block_byte(7, 0));
    } else {
      EXPECT_EQ(gh_peek16(0x7E0000 | kBlockMapBaseDp), 0x3412);
      EXPECT_EQ(gh_peek(0x7F4E00), 0x99);
      EXPECT_EQ(gh_peek(0x7F7000), 0x98);
    }
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
}

TEST_F(CourseSetupTest, EmptyPatchListLeavesAnExactCopy) {
  put16(0x0C, 0xE948 + 12 * 3, 0x8000);
  gh_put_byte(0x02, 0xE129, 0xC3);
  choose(0, 0, 0);
  run();
  for (int i = 0; i < 512; i++) ASSERT_EQ(gh_peek(0x7F4C00 + i), gh_peek(0x7F4E00 + i)) << i;
  EXPECT_EQ(gh_peek16(0x7E0000 | kBlockMapBaseDp), 0x4C00);
}

TEST_F(CourseSetupTest, GroupEndingAtTheBankEndContinuesInTheNextSegment) {
  // Kind 3: straight part at paragraph $3FFF: one group at $07:FFF0, the rest from segment 4
  // ($0D:8000 on).
  put16(0x03, 0x9F00 + 8 * 3, 0x3FFF);
  for (int i = 0; i < 16; i++) gh_put_byte(0x07, (uint16_t)(0xFFF0 + i), (uint8_t)(0xE0 + i));
  for (int i = 0; i < 560; i++) gh_put_byte(0x0D, (uint16_t)(0x8000 + i), (uint8_t)(i * 7 + 1));
  gh_put_byte(0x02, 0xE129, 0xE3);
  choose(0, 0, 0);
  run();
  for (int i = 0; i < 16; i++) ASSERT_EQ(gh_peek(0x7F4E00 + i), 0xE0 + i) << i;
  for (int i = 0; i < 560; i++) ASSERT_EQ(gh_peek(0x7F4E10 + i), (uint8_t)(i * 7 + 1)) << i;
}

// The index rule, as every reader of the course map applies it.
uint8_t tile_at(uint16_t x, uint16_t y) {
  x &= 0x1FFF;
  y &= 0x0FFF;
  uint16_t base = gh_peek16(0x7E0000 | kBlockMapBaseDp);
  uint8_t b = gh_peek(0x7F0000 | (uint16_t)(base + 32 * (y >> 8) + (x >> 8)));
  uint16_t row = gh_peek16(0x7F0000 | (uint16_t)(0x5000 + 32 * b + 2 * ((y >> 4) & 15)));
  uint16_t meta = gh_peek16(0x7F0000 | (uint16_t)(row + 2 * ((x >> 4) & 15)));
  return gh_peek(0x7F0000 | (uint16_t)(meta + 2 * ((x >> 3) & 1) + ((y >> 3) & 1)));
}

TEST_F(CourseSetupTest, IndexRuleFindsTheFixtureTilesOnTheBuiltMap) {
  // Kind 7 ($E7, block map as loaded): block (column 2, row 1) is block 1, block (0, 0) block 0.
  gh_put_byte(0x05, 0x8000 + 0x400 * 7 + 34, 1);
  gh_put_byte(0x05, 0x8000 + 0x400 * 7 + 0, 0);
  gh_put_byte(0x02, 0xE129, 0xE7);
  choose(0, 0, 0);
  // (x $258, y $130): block 1, row 3 -> pointer $7000 + 2 x ((3 + 3 + 7) mod 20) = $701A;
  // column 5 -> word $7024 = stream word 18 = group 2 word 0 = ($10 x $123 + 7 x $411) >> 2
  // = $0BA9; right half, top -> byte $0BA9 + 2.
  gh_poke(0x7F0BA9, {0x11, 0x22, 0x5C, 0x33});
  // (x $2007, y $100F) wraps to (7, $F): block 0, row 0 -> $7000 + 2 x 7 = $700E; column 0 ->
  // stream word 7 = (7 x $123 + 7 x $411) >> 2 = $091B; left half, bottom -> $091B + 1.
  gh_poke(0x7F091B, {0x44, 0xA7, 0x55, 0x66});
  run();
  EXPECT_EQ(gh_peek16(0x7F5000 + 32 + 6), 0x701A);
  EXPECT_EQ(gh_peek16(0x7F7024), 0x0BA9);
  EXPECT_EQ(gh_peek16(0x7F700E), 0x091B);
  EXPECT_EQ(tile_at(0x258, 0x130), 0x5C);
  EXPECT_EQ(tile_at(0x2007, 0x100F), 0xA7);
}

}  // namespace
