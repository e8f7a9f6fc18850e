// The course-records cursor moves ($03:82FD up, $831C down, $8340 jump) and the cell split
// ($8420): which cells they skip, where they stop, how many sound requests they make, and the
// record test through the offset table and the battery RAM's working copy.
#include <set>

#include "tests/game/routine_calls.h"
#include "tests/game/service_call.h"

namespace {

// Record offsets of the 15 course cells: a permutation of the 33-byte slots, so that a wrong
// cell index reads another cell's byte (and offsets pass 255).
uint16_t offset_of(int cell) { return (uint16_t)(33 * ((cell * 7 + 3) % 15)); }

struct RecordsCursorTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    for (int cell = 0; cell < 15; cell++) {
      uint16_t off = offset_of(cell);
      gh_put(0x00, (uint16_t)(0x8874 + 2 * cell), {(uint8_t)off, (uint8_t)(off >> 8)});
    }
    gh_stub(0x03805B, kGhRtl);
  }
  // Only the cells in `with` hold a record. Every other cell's first byte has bit 7 clear
  // while its second byte (a later time) has it set, so a test of the wrong byte shows.
  static void records(std::set<int> with) {
    for (int cell = 0; cell < 15; cell++) {
      uint32_t at = 0x7F4800u + offset_of(cell);
      bool has = with.count(cell) != 0;
      gh_poke(at, {(uint8_t)(has ? 0x80 | cell : cell), (uint8_t)(has ? 0x00 : 0x80)});
    }
  }
  // One JSR call with 8-bit registers and the cursor (and A); the sound requests it made.
  static int move(GhAlias *alias, uint8_t cursor, uint8_t a = 0) {
    gh_poke(0x7E00F2, {cursor});
    handler_state();
    g_cpu.a = a;
    gh_record(true);
    uint64_t hits = interp_tier_hit_count();
    call_jsr(alias);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.db, 0);
    int n = stub_count("bank_03_805B_M1X1");
    EXPECT_EQ(n, (int)stub_calls().size()) << "no other calls";
    gh_record(false);
    return n;
  }
};

TEST_F(RecordsCursorTest, UpAndDownSkipCellsWithoutARecord) {
  struct {
    const char *name;
    std::set<int> with;
    GhAlias *alias;
    uint8_t from, to;
    int sounds;
  } const kCases[] = {
      {"none: up walks 14..0, then -1 is the exit cell", {}, bank_03_82FD, 15, 15, 16},
      {"none: down walks 0..14 (16 stored as 0), then 15", {}, bank_03_831C, 15, 15, 16},
      {"only 7: up from the exit cell", {7}, bank_03_82FD, 15, 7, 8},
      {"only 7: down from 7 reaches the exit cell", {7}, bank_03_831C, 7, 15, 8},
      {"only 7: down from the exit cell walks 0-6", {7}, bank_03_831C, 15, 7, 8},
      {"up from 0 never wraps to 14", {14}, bank_03_82FD, 0, 15, 1},
      {"up to the next cell with a record", {3, 4}, bank_03_82FD, 5, 4, 1},
      {"up skips two", {1, 9}, bank_03_82FD, 9, 1, 8},
      {"down to the next cell with a record", {4, 13}, bank_03_831C, 3, 4, 1},
      {"down from 14 to the exit cell", {0, 14}, bank_03_831C, 14, 15, 1},
      {"down from the exit cell to 0", {0}, bank_03_831C, 15, 0, 1},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    records(c.with);
    EXPECT_EQ(move(c.alias, c.from), c.sounds);
    EXPECT_EQ(gh_peek(0x7E00F2), c.to);
  }
}

TEST_F(RecordsCursorTest, JumpTakesOnlyTheExitCellOrACellWithARecord) {
  struct {
    const char *name;
    std::set<int> with;
    uint8_t cursor, target, to;
    int sounds;
  } const kCases[] = {
      {"cursor 0 - 10 wraps negative", {0, 5, 12}, 0, 0xF6, 0, 0},
      {"cursor 9 - 10", {0, 5, 12}, 9, 0xFF, 9, 0},
      {"cursor 6 + 10 = 16", {0, 5, 12}, 6, 16, 6, 0},
      {"cursor 15 + 10 = 25", {0, 5, 12}, 15, 25, 15, 0},
      {"cursor 5 + 10 = the exit cell", {}, 5, 15, 15, 1},
      {"exit cell - 10 with a record on 5", {5}, 15, 5, 5, 1},
      {"exit cell - 10 without one", {12}, 15, 5, 15, 0},
      {"onto a cell with a record", {2, 12}, 2, 12, 12, 1},
      {"onto a cell without one", {12, 13}, 12, 2, 12, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    records(c.with);
    EXPECT_EQ(move(bank_03_8340, c.cursor, c.target), c.sounds);
    EXPECT_EQ(gh_peek(0x7E00F2), c.to);
  }
}

TEST_F(RecordsCursorTest, SplitGivesCourseGroupAndCourse) {
  struct {
    uint8_t cell, group, course;
  } const kCases[] = {{0, 0, 0}, {4, 0, 4}, {5, 1, 0}, {7, 1, 2}, {14, 2, 4}, {15, 3, 0}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(int(c.cell));
    gh_poke(0x7E0053, {0xEE});
    gh_poke(0x7E0090, {0xEE});
    EXPECT_EQ(move(bank_03_8420, c.cell), 0);
    EXPECT_EQ(gh_peek(0x7E0090), c.group);
    EXPECT_EQ(gh_peek(0x7E0053), c.course);
    EXPECT_EQ(gh_peek(0x7E00F2), c.cell);
  }
}

}  // namespace
