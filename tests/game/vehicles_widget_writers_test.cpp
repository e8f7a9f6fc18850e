// The three widget list writers at their contract's edges: packed tile codes, a one-entry
// X/Y run with a carry dropped, and whole entries with the OR word, each run alone.
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"
#include "tests/game/service_call.h"

#include "game/routines.h"

namespace {

// Sets the data bank to $7E and fills $7E1C00-$7E1CDF with $EE, so any byte a writer leaves alone
// still reads $EE.
struct WidgetWritersTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
    g_cpu.db = 0x7E;
    for (int i = 0; i < 0xE0; i++) gh_poke(0x7E1C00 + i, {0xEE});
  }
  // m selects the accumulator width on entry while the index stays 16-bit; every writer must
  // return with a 16-bit accumulator.
  static void run(GhAlias *alias, uint8_t m, uint16_t x, uint16_t y) {
    set_widths(m, 0);
    g_cpu.x = x;
    g_cpu.y = y;
    uint64_t hits = interp_tier_hit_count();
    call_jsr(alias);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.flag_m, 0) << "a 16-bit accumulator on return";
    EXPECT_EQ(g_cpu.s, 0x01FF);
  }
};

TEST_F(WidgetWritersTest, PackedTileCodes) {
  // Each code byte fills the tile and attribute bytes of one 4-byte entry starting at Y = $10. X
  // advances one per code and Y four per entry. The code $FF leaves its tile byte at $EE but still
  // writes its attribute.
  gh_put(0x02, 0x9000, {0x00, 0x01, 0x10, 0xFF});
  gh_poke(0x7E0021, {0x0A});
  gh_poke(0x7E0024, {0x04, 0x77});
  run(bank_00_D86E, 1, 0x9000, 0x0010);
  const uint8_t kTile[] = {0x00, 0x00, 0x00, 0xEE};
  const uint8_t kAttr[] = {0x3A, 0x7A, 0x3B, 0x7B};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(gh_peek(0x7E1C10 + 4 * i), 0xEE) << "offsets untouched";
    EXPECT_EQ(gh_peek(0x7E1C11 + 4 * i), 0xEE);
    EXPECT_EQ(gh_peek(0x7E1C12 + 4 * i), kTile[i]) << i;
    EXPECT_EQ(gh_peek(0x7E1C13 + 4 * i), kAttr[i]) << i;
  }
  EXPECT_EQ(gh_peek(0x7E1C20), 0xEE);
  EXPECT_EQ(g_cpu.x, 0x9004);
  EXPECT_EQ(g_cpu.y, 0x0020);
  EXPECT_EQ(gh_peek(0x7E0024), 0x00);
  EXPECT_EQ(gh_peek(0x7E0025), 0x77) << "only the low byte counts";
}

TEST_F(WidgetWritersTest, OneEntryOfOffsets) {
  // With X = 2 the first byte comes from $7EFC2A. The second comes from $7EFC30 plus $7E0026, so
  // $F0 + $20 = $110 keeps $10.
  gh_poke(0x7EFC2A, {0x11});
  gh_poke(0x7EFC30, {0xF0});
  gh_poke(0x7E0026, {0x20});
  gh_poke(0x7E0024, {0x01});
  run(bank_00_D8A3, 1, 0x0002, 0x0040);
  EXPECT_EQ(gh_peek(0x7E1C40), 0x11);
  EXPECT_EQ(gh_peek(0x7E1C41), 0x10) << "$F0 + $20, carry dropped";
  EXPECT_EQ(gh_peek(0x7E1C42), 0xEE);
  EXPECT_EQ(gh_peek(0x7E1C44), 0xEE);
  EXPECT_EQ(g_cpu.x, 0x0002) << "left at the last entry written";
  EXPECT_EQ(g_cpu.y, 0x0040);
}

TEST_F(WidgetWritersTest, WholeEntriesWithTheOrWord) {
  // Bytes 1 and 2 of each source entry are copied as they are, and bytes 3 and 4 are ORed with the
  // word $0C01 at $0020, so $10 $20 becomes $11 $2C.
  gh_put(0x02, 0xA000, {0x81, 0x82, 0x10, 0x20, 0x83, 0x84, 0x30, 0x40});
  gh_poke(0x7E0020, {0x01, 0x0C});
  gh_poke(0x7E0024, {0x02, 0x00});
  run(bank_00_D851, 0, 0xA000, 0x0018);
  const uint8_t kWant[] = {0x81, 0x82, 0x11, 0x2C, 0x83, 0x84, 0x31, 0x4C};
  for (int i = 0; i < 8; i++) EXPECT_EQ(gh_peek(0x7E1C18 + i), kWant[i]) << i;
  EXPECT_EQ(gh_peek(0x7E1C20), 0xEE);
  EXPECT_EQ(gh_peek(0x7E1C17), 0xEE);
  EXPECT_EQ(g_cpu.x, 0xA008);
  EXPECT_EQ(g_cpu.y, 0x0020);
  EXPECT_EQ(gh_peek16(0x7E0024), 0x0000);
}

// No guard: a count word of 0 runs 65,536 entries, Y and X wrapping at 16 bits and the
// destination carrying into bank $7F.
TEST_F(WidgetWritersTest, WholeEntriesCountZeroRunsTheFullWord) {
  gh_put(0x02, 0xA000, {0x81, 0x82, 0x10, 0x20});
  // After $3FF9 entries, Y is $18 + $FFE4 = $FFFC and X has wrapped from $A000 to $9FE4, so this
  // entry lands at $7F1BFC. After all 65,536 entries, both X and Y are back at their start.
  gh_put(0x02, 0x9FE4, {0x91, 0x92, 0x93, 0x94});
  gh_poke(0x7E0020, {0x00, 0x00});
  gh_poke(0x7E0024, {0x00, 0x00});
  run(bank_00_D851, 0, 0xA000, 0x0018);
  EXPECT_EQ(g_cpu.x, 0xA000);
  EXPECT_EQ(g_cpu.y, 0x0018);
  EXPECT_EQ(gh_peek16(0x7E0024), 0x0000);
  EXPECT_EQ(gh_peek(0x7E1C18), 0x81);
  EXPECT_EQ(gh_peek(0x7E1C1B), 0x20);
  EXPECT_EQ(gh_peek(0x7F1BFC), 0x91) << "Y = $FFFC lands in bank $7F";
  EXPECT_EQ(gh_peek(0x7F1BFF), 0x94);
}

}  // namespace
