// Lap line, lap records and the finish: lap-line crossings of the player and a computer slot,
// the race clock kept per lap, every finish case, the place limit, the race-end marker and the
// player's position takeover; and a scripted race whose records the host's records book takes.
#include <string.h>

#include <string>
#include <vector>

#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"
#include "tests/game/service_call.h"
#include "tests/host/records_fixture.h"

#include "game/routines.h"
#include "host/records_hooks.h"

namespace {

// Writes a 16-bit value, low byte first, at a full 24-bit address.
void poke16(uint32_t a, uint16_t v) { gh_poke(a, {(uint8_t)v, (uint8_t)(v >> 8)}); }

// Column and row of the lap line, stored at $00AE. The area checks in LapLineArea sit around them.
enum { kLineColumn = 0x10, kLineRow = 0x05 };

// Every slot starts before the start line: counter $FF and lap-line state $80 at $0D40, the same
// at $0F80, and all sixteen record bytes $FF. Place is 2 in $0DC8 and course 2 in $0053, and four
// routines are stubbed so the tests see their calls in order.
struct LapsTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
    // Place table: limits $9B21-$9B25, points, bonus high and low bytes, status tiles.
    gh_put(0x00, 0x9B21, {0x07, 0x06, 0x05, 0x04, 0x03, 0x50, 0x40, 0x30, 0x10, 0x08, 0x04,
                          0x00, 0x50, 0x25, 0xEE, 0xA1, 0xA2, 0xA3, 0xA4});
    stub_all({0x00E8D1, 0x00A8B1, 0x00B074, 0x039159});
    gh_poke(0x0000AE, {kLineColumn, kLineRow});
    // Race start: counters $FF, lap-line states $80, records $FF.
    for (int x = 0; x < 12; x += 2) {
      gh_poke(0x7E0D40 + x, {0xFF, 0x80});
      gh_poke(0x7E0F80 + x, {0xFF, 0x80});
    }
    for (int i = 0; i < 16; i++) gh_poke(0x7E0E90 + i, {0xFF});
    gh_poke(0x7E0DC8, {0x02});
    gh_poke(0x000053, {0x02});
    gh_record(true);
  }
  // The slot at whole position (x, y); one lap-line step.
  static void at(uint8_t slot, uint16_t x, uint16_t y) {
    // Slots are even offsets into word tables. The whole X and Y go to $0B70 and $0B90, then the
    // lap-line step $00:9968 runs at 8-bit widths with V clear and must return with X still
    // holding the slot.
    poke16(0x7E0B70 + slot, x);
    poke16(0x7E0B90 + slot, y);
    g_cpu.x = slot;
    set_widths(1, 1);
    g_cpu.flag_v = 0;  // as the position add leaves it
    uint64_t hits = interp_tier_hit_count();
    EXPECT_EQ(jsr_call(bank_00_9968_M1X1), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.x, slot);
  }
  // Low side, high side, then out of the area: one forward crossing, the order that counts a lap.
  static void cross(uint8_t slot) {
    at(slot, 0x1070, 0x0540);
    at(slot, 0x1090, 0x0540);
    at(slot, 0x0F00, 0x0540);
  }
  // Race clock at $00C0-$00C2 as minutes, seconds and hundredths, read as BCD digits in the
  // scripted race's times.
  static void clock(uint8_t m, uint8_t s, uint8_t h) { gh_poke(0x0000C0, {m, s, h}); }
  // Lap counter of a slot, $FF before the start crossing.
  static uint8_t lap(uint8_t slot) { return gh_peek(0x7E0D40 + slot); }
};

TEST_F(LapsTest, LapLineArea) {
  struct Case {
    uint16_t x, y;
    uint8_t state;
  };
  // Inside the area, X below $1080 gives state $80 and X from $1080 gives $40. X $0F7F or $1100,
  // and Y $04FF or $0700, are outside and give 0.
  const Case kCases[] = {{0x107F, 0x0500, 0x80}, {0x1080, 0x0600, 0x40}, {0x1080, 0x0700, 0x00},
                         {0x0F7F, 0x0500, 0x00}, {0x1100, 0x0500, 0x00}, {0x1000, 0x04FF, 0x00}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.x << " " << c.y);
    // Counter 5 with state 0 before each case, so any change comes from this one step.
    gh_poke(0x7E0D44, {0x05, 0x00});
    at(4, c.x, c.y);
    EXPECT_EQ(gh_peek(0x7E0D45), c.state);
    EXPECT_EQ(lap(4), 0x05) << "entering counts nothing";
  }
  // Entered on the high side and left: nothing; from the low side across: one lap.
  at(4, 0x1090, 0x0500);
  at(4, 0x0F00, 0x0500);
  EXPECT_EQ(lap(4), 0x05);
  cross(4);
  EXPECT_EQ(lap(4), 0x06);
  // The copy at $0F80 follows the counter upward.
  EXPECT_EQ(gh_peek(0x7E0F84), 0x06);
}

TEST_F(LapsTest, BackwardCrossings) {
  // Player at lap 2 recorded, a computer slot at lap 2.
  gh_poke(0x7E0D40, {0x02, 0x40});
  gh_poke(0x7E0F53, {0x02});
  gh_poke(0x7E0D42, {0x02, 0x40});
  gh_poke(0x7E0F82, {0x02});
  // Each slot crosses backward twice. The player's counter drops once, and the computer slot's
  // drops twice, from 2 to 0.
  for (uint8_t s : {0, 2}) {
    at(s, 0x1070, 0x0540);  // backward crossing
    at(s, 0x0F00, 0x0540);
    at(s, 0x1090, 0x0540);  // re-entered on the high side
    at(s, 0x1070, 0x0540);  // backward again
  }
  EXPECT_EQ(lap(0), 0x01) << "the player drops only from laps_completed";
  EXPECT_EQ(lap(2), 0x00);
  EXPECT_EQ(gh_peek(0x7E0F82), 0x02) << "the copy is not lowered";
  // Forward again: lap 2 is recorded already, nothing is scored twice.
  gh_poke(0x7E0E93, {0x00});
  at(0, 0x1090, 0x0540);
  EXPECT_EQ(lap(0), 0x02);
  EXPECT_EQ(stub_count("bank_00_E8D1"), 0);
}

TEST_F(LapsTest, CounterPastSixStillCounts) {
  // The compare with 7 is followed by a branch on V, which the position add left clear.
  gh_stub(0x0099C0, kGhRts);
  // Slot 6 at lap 6 on the low side. One step onto the high side counts lap 7 and calls the
  // stubbed finish routine $00:99C0 once.
  gh_poke(0x7E0D46, {0x06, 0x80});
  at(6, 0x1090, 0x0540);
  EXPECT_EQ(lap(6), 0x07);
  EXPECT_EQ(gh_peek(0x7E0F86), 0x07);
  EXPECT_EQ(stub_count("bank_00_99C0"), 1);
  EXPECT_EQ(gh_peek(0x7E0D47), 0x40);
}

TEST_F(LapsTest, LapsPassedAndThePlaceLimit) {
  // Points at $097D start from 0, so the additions below can be read off directly.
  poke16(0x7E097D, 0x0000);
  cross(0);
  EXPECT_EQ(lap(0), 0x00) << "the start crossing";
  EXPECT_EQ(stub_calls().size(), 0u);
  // Clock 0:20.10 becomes lap 1's record at $0E90-$0E92.
  clock(0, 0x20, 0x10);
  gh_record(true);
  cross(0);
  // Lap 1 calls $00:E8D1, then $00:A8B1, and raises laps completed at $0F53 to 1.
  EXPECT_EQ(stub_calls(), (std::vector<std::string>{"bank_00_E8D1_M1X1", "bank_00_A8B1_M1X1"}));
  EXPECT_EQ(gh_peek(0x7E0F53), 1);
  EXPECT_EQ(gh_peek(0x7E0E90), 0x00);
  EXPECT_EQ(gh_peek(0x7E0E91), 0x20);
  EXPECT_EQ(gh_peek(0x7E0E92), 0x10);
  EXPECT_EQ(gh_peek(0x7E0F30), 0x02);
  EXPECT_EQ(gh_peek(0x7E0AD4), 0xA1);
  EXPECT_EQ(gh_peek(0x7E0CF0), 0x06);
  EXPECT_EQ(gh_peek16(0x7E097D), 0x0040) << "points of place 2";
  EXPECT_EQ(gh_peek(0x0000B8), 0x10);
  EXPECT_EQ(gh_peek(0x7E0CFE), 0x20);
  EXPECT_EQ(gh_peek(0x7E0CF8), 0x01);
  EXPECT_EQ(gh_peek(0x7E0EEF), 0x00);
  EXPECT_EQ(gh_peek(0x0000C3), 0x00);
  // Place 5 on lap 2 (limit 6) goes on with $20 points; place 5 on lap 3 (limit 5) ends.
  gh_poke(0x7E0DC8, {0x05});
  cross(0);
  EXPECT_EQ(gh_peek16(0x7E097D), 0x0060);
  EXPECT_EQ(gh_peek(0x0000C3), 0x00);
  gh_poke(0x7E0CF3, {0x03});
  gh_poke(0x7E0CFE, {0x00});
  gh_record(true);
  clock(1, 0x05, 0x27);
  // Lap 3's time is kept at $0E96-$0E98. Place 5 is over lap 3's limit, so the race ends, $03:9159
  // is called and no points are added.
  cross(0);
  EXPECT_EQ(gh_peek(0x7E0E96), 0x01);
  EXPECT_EQ(gh_peek(0x7E0E97), 0x05);
  EXPECT_EQ(gh_peek(0x7E0E98), 0x27);
  EXPECT_EQ(stub_calls(),
            (std::vector<std::string>{"bank_00_E8D1_M1X1", "bank_00_A8B1_M1X1", "bank_03_9159_M1X1"}));
  EXPECT_EQ(gh_peek(0x0000C3), 0x80) << "ended through $9B34";
  EXPECT_EQ(gh_peek(0x7E0F38), 0x03);
  EXPECT_EQ(gh_peek(0x7E0F39), 0x05);
  EXPECT_EQ(gh_peek(0x7E0F3A), 0x04);
  EXPECT_EQ(gh_peek(0x7E0CF9), 0x0A);
  EXPECT_EQ(gh_peek(0x7E0EEF), 0xFF);
  EXPECT_EQ(gh_peek(0x0000CD), 0xB4);
  EXPECT_EQ(gh_peek(0x7E040D), 0xFF);
  EXPECT_EQ(gh_peek(0x7E040F), 0xFF);
  EXPECT_EQ(gh_peek16(0x7E097D), 0x0060) << "no points";
  EXPECT_EQ(gh_peek(0x7E0CFE), 0x00);
  // The race is over: further laps are not kept.
  cross(0);
  // $0E99 is lap 4's first record byte and stays $FF.
  EXPECT_EQ(gh_peek(0x7E0E99), 0xFF);
}

// With race type 1 in $0058, lap 4 writes $6C to $0F3B and sets bit $08 of $00B8, while lap 1
// writes $16 and sets bit $10. Only $00:E8D1 is called, and $0AD4 stays 0.
TEST_F(LapsTest, LapSoundsOutsideTheNormalRace) {
  gh_poke(0x000058, {0x01});
  for (uint8_t L : {1, 4}) {
    gh_poke(0x7E0D40, {(uint8_t)(L - 1), 0x80});
    gh_poke(0x7E0AD4, {0x00});
    gh_record(true);
    at(0, 0x1090, 0x0540);
    EXPECT_EQ(gh_peek(0x7E0F3B), L == 4 ? 0x6C : 0x16);
    EXPECT_EQ(gh_peek(0x7E0AD4), 0x00);
    EXPECT_EQ(stub_calls(), (std::vector<std::string>{"bank_00_E8D1_M1X1"}));
    EXPECT_EQ(gh_peek(0x0000B8) & (L == 4 ? 0x08 : 0x10), L == 4 ? 0x08 : 0x10);
  }
}

// Each case calls the finish routine $00:99C0 on slot 0 with 5 laps done and the clock at 2:11.22.
// The place, race type and course choose the status in $00C3, the code in $0EE7, the bonus added
// at $097D and the routines called.
TEST_F(LapsTest, FinishCases) {
  struct Case {
    const char *name;
    uint8_t place, race_type, course;
    uint8_t status, finish_code, f38, f39, f3a;
    uint16_t bonus;
    std::vector<std::string> calls;
  };
  // Places 1 to 3 call $00:B074 between $00:E8D1 and $00:A8B1.
  const std::vector<std::string> kPodium = {"bank_00_E8D1_M1X1", "bank_00_B074_M1X1", "bank_00_A8B1_M1X1",
                                            "bank_03_9159_M1X1"};
  // Second place gives status $20 on course 4 but $22 on course 2, and third gives $22 on course
  // 0. Fourth ends the race with $80 and no bonus. Race type 1 adds no bonus, and on course 6 it
  // also skips $03:9159.
  const Case kCases[] = {
      {"first", 1, 0, 2, 0x20, 1, 6, 0, 0, 0x1000, kPodium},
      {"second on course 4", 2, 0, 4, 0x20, 1, 6, 0, 0, 0x0850, kPodium},
      {"second on course 2", 2, 0, 2, 0x22, 2, 6, 0, 0, 0x0850, kPodium},
      {"third", 3, 0, 0, 0x22, 2, 6, 0, 0, 0x0425, kPodium},
      {"fourth", 4, 0, 2, 0x80, 0, 5, 3, 4, 0,
       {"bank_00_E8D1_M1X1", "bank_00_A8B1_M1X1", "bank_03_9159_M1X1"}},
      {"race type 1", 2, 1, 3, 0x22, 0, 6, 0, 0, 0, {"bank_00_E8D1_M1X1", "bank_03_9159_M1X1"}},
      {"race type 1 on course 6", 2, 1, 6, 0x22, 0, 6, 0, 0, 0, {"bank_00_E8D1_M1X1"}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_poke(0x7E0D40, {0x05});
    gh_poke(0x7E0E9C, {0xFF});
    gh_poke(0x0000C3, {0x00});
    gh_poke(0x7E0DC8, {c.place});
    gh_poke(0x000058, {c.race_type});
    gh_poke(0x000053, {c.course});
    gh_poke(0x7E0EE7, {0x33});
    gh_poke(0x7E0F38, {0x00, 0x00, 0x00});
    gh_poke(0x0000E1, {0x55});
    gh_poke(0x7E0E2F, {0x00});
    poke16(0x7E097D, 0x0000);
    clock(2, 0x11, 0x22);
    gh_record(true);
    g_cpu.x = 0;
    set_widths(1, 1);
    EXPECT_EQ(jsr_call(bank_00_99C0_M1X1), 0);
    EXPECT_EQ(g_cpu.x, 0);
    EXPECT_EQ(stub_calls(), c.calls);
    EXPECT_EQ(gh_peek(0x0000C3), c.status);
    EXPECT_EQ(gh_peek(0x7E0EE7), c.finish_code);
    EXPECT_EQ(gh_peek(0x7E0F34), c.place);
    EXPECT_EQ(gh_peek(0x7E0F35), c.place);
    EXPECT_EQ(gh_peek(0x7E0DCC), c.place);
    EXPECT_EQ(gh_peek(0x7E0F38), c.f38);
    EXPECT_EQ(gh_peek(0x7E0F39), c.f39);
    EXPECT_EQ(gh_peek(0x7E0F3A), c.f3a);
    EXPECT_EQ(gh_peek16(0x7E097D), c.bonus);
    EXPECT_EQ(gh_peek(0x7E0E2F), c.race_type ? 0xE0 : 0x00);
    EXPECT_EQ(gh_peek(0x7E0F53), 5);
    // The last lap's time, 2:11.22, is kept at $0E9C, the fifth three-byte record.
    EXPECT_EQ(gh_peek(0x7E0E9C), 0x02);
    EXPECT_EQ(gh_peek(0x7E0E9D), 0x11);
    EXPECT_EQ(gh_peek(0x7E0E9E), 0x22);
    EXPECT_EQ(gh_peek(0x0000E1), 0x00);
    EXPECT_EQ(gh_peek(0x0000CD), 0xB4);
    EXPECT_EQ(gh_peek(0x7E0EEF), 0xFF);
  }
}

// Entered with 16-bit A and index, the marker copies laps completed (4) to $0F38 and sets $00C3 to
// $80. It must return in the widths it was entered with.
TEST_F(LapsTest, RaceEndMarkerRestoresTheWidths) {
  gh_poke(0x7E0F53, {0x04});
  set_widths(0, 0);
  cpu_pack_flags(&g_cpu);
  EXPECT_EQ(jsr_call(bank_00_9B34_M1X1), 0);
  EXPECT_EQ(g_cpu.flag_m, 0);
  EXPECT_EQ(g_cpu.flag_x, 0);
  EXPECT_EQ(g_cpu.a & 0xFF, 0x80);
  EXPECT_EQ(gh_peek(0x7E0F38), 0x04);
  EXPECT_EQ(gh_peek(0x0000C3), 0x80);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

// Copies the whole X and Y of the slot named in $0DCD into the player's $0B70 and $0B90, and
// leaves the fraction at $0B80.
TEST_F(LapsTest, PlayerTakesOverTheNamedSlot) {
  struct Case {
    uint8_t status, slot;
    uint16_t x, y;
  };
  // $0DCD = $FF reads $0C6F/$0C8F through the bus.
  const Case kCases[] = {{0x02, 0x04, 0x1234, 0x0567}, {0x20, 0x04, 0x0111, 0x0222},
                         {0x22, 0x0A, 0x1ABC, 0x0DEF}, {0x02, 0xFF, 0x7766, 0x9988}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.status) << " " << int(c.slot));
    poke16(0x7E0B70, 0x0111);
    poke16(0x7E0B90, 0x0222);
    poke16(0x7E0B80, 0x4444);
    poke16(0x7E0B70 + c.slot, c.x);
    poke16(0x7E0B90 + c.slot, c.y);
    // With status $20, slot 4 is moved away and the player ends at its own position, not slot 4's.
    if (c.status == 0x20) {
      poke16(0x7E0B74, 0x1234);
      poke16(0x7E0B94, 0x0567);
    }
    gh_poke(0x7E0DCD, {c.slot});
    gh_poke(0x0000C3, {c.status});
    set_widths(1, 1);
    EXPECT_EQ(jsr_call(bank_00_9EC6_M1X1), 0);
    EXPECT_EQ(gh_peek16(0x7E0B70), c.x);
    EXPECT_EQ(gh_peek16(0x7E0B90), c.y);
    EXPECT_EQ(gh_peek16(0x7E0B80), 0x4444) << "the fraction stays";
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
}

// A race driven lap by lap through the lap-line step, with the host's records book watching
// work RAM around every frame as the main loop does.
TEST_F(LapsTest, ScriptedRaceEntersTheRecordsBook) {
  // A 2048-byte cart image holds a blank battery image; the book watches g_ram around each frame.
  std::vector<uint8_t> cart(2048, 0);
  BatteryImage img;
  memcpy(cart.data(), img.bytes, sizeof img.bytes);
  static HovraRecords book;
  HovraRecordsStart(&book, cart.data(), cart.size(), 1, kTestSignature);
  gh_poke(0x000054, {0x02, 0x02});  // race mode, racing
  gh_poke(0x00005B, {0x00});
  gh_poke(0x000052, {0x01});        // machine 1
  gh_poke(0x7E0EEB, {0x01, 0x02});  // course group 1, course 2: course 7
  // One frame runs the before hook, a single lap-line step for the player at the given X, then the
  // after hook.
  auto frame = [&](uint16_t x) {
    HovraRecordsBeforeFrame(&book, g_ram, cart.data(), cart.size());
    at(0, x, 0x0540);
    HovraRecordsAfterFrame(&book, g_ram, cart.data(), cart.size());
  };
  const uint8_t kClock[5][3] = {
      {0, 0x20, 0x10}, {0, 0x42, 0x55}, {1, 0x05, 0x27}, {1, 0x27, 0x90}, {1, 0x50, 0x04}};
  for (uint16_t x : {0x1070, 0x1090, 0x0F00}) frame(x);  // the start crossing
  for (int L = 0; L < 5; L++) {
    clock(kClock[L][0], kClock[L][1], kClock[L][2]);
    // One forward crossing per lap, with the clock set just before it.
    for (uint16_t x : {0x1070, 0x1090, 0x0F00}) frame(x);
    EXPECT_EQ(gh_peek(0x7E0F53), L + 1);
  }
  for (int L = 0; L < 5; L++)
    for (int b = 0; b < 3; b++) EXPECT_EQ(gh_peek(0x7E0E90 + 3 * L + b), kClock[L][b]) << L << " " << b;
  EXPECT_EQ(gh_peek(0x0000C3), 0x22) << "second place on course choice 2";
  EXPECT_EQ(book.active, 1);
  EXPECT_EQ(book.race_recorded, 1);
  // Total 1:50.04; laps 20.10, 22.45, 22.72, 22.63, 22.14: the best is the first.
  EXPECT_EQ(book.times[7][1][0], 11004);
  EXPECT_EQ(book.times[7][1][kHovraRaceSlots], 2010);
  EXPECT_EQ(book.times[7][0][0], kHovraRecordEmpty);
  EXPECT_EQ(book.last_result[7].machine, 1);
  EXPECT_EQ(book.last_result[7].race_rank, 1);
  EXPECT_EQ(book.dirty, 1);
}

}  // namespace
