// The course-progress loop ($DD20): its calls by race state, the player's branch switch,
// wrong-way flag and target update, the slots' branch markers; the computer driver's control
// bits ($DE57); the ranking ($E8E4, $E8D1); and a few frames of the whole loop on a synthetic
// eight-point course.
#include <string>
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"
#include "tests/game/ram_cells.h"

namespace {

// The four routines that follow the per-slot work in the loop. They are stubbed with an RTS so the
// call recorder lists them without their code running; CourseFrameTest stubs only these, so the
// course routines run for real.
const uint32_t kLoopForeign[] = {0x00E9B0, 0x00DED0, 0x00D9C8, 0x00D8BF};

struct CourseLoopTest : GameTest {
  // DD20 is entered with 8-bit accumulator and index registers, so both flags are set before it
  // runs.
  static void run_loop() {
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    cycles_of(bank_00_DD20_M1X1);
  }
  // Every callee that these tests look for becomes a bare RTS. short_calls then gives the exact
  // call order, and no callee can change the cells the tests read back.
  static void stub_loop_callees() {
    for (uint32_t a : kLoopForeign) gh_stub(a, kGhRts);
    for (uint32_t a : {0x00DE07u, 0x00E5CFu, 0x00E67Bu, 0x00E309u, 0x00DE57u, 0x00E8E4u}) gh_stub(a, kGhRts);
  }
};

// Each case has the player active ($0B00 = $80) and past the lap line ($0D41 = 1). It varies the
// race status in $00C3 and the value in $0EE6. A status of 0, or one with only bits 2-0 set, lets
// all four trailing routines run. Any of bits 3-7, or a nonzero $0EE6, leaves only D8BF.
TEST_F(CourseLoopTest, CallsByRaceState) {
  stub_loop_callees();
  struct Case {
    const char *name;
    uint8_t status, carry, changes;
    std::vector<std::string> after_loop;
  } cases[] = {
      {"normal, no change", 0x00, 0x00, 0, {"E9B0", "DED0", "D9C8", "D8BF"}},
      {"normal, bits 2-0 only", 0x07, 0x00, 0, {"E9B0", "DED0", "D9C8", "D8BF"}},
      {"bit 6", 0x40, 0x00, 0, {"D8BF"}},
      {"bit 7", 0x80, 0x00, 0, {"D8BF"}},
      {"bit 5", 0x20, 0x00, 0, {"D8BF"}},
      {"bit 4", 0x10, 0x00, 0, {"D8BF"}},
      {"bit 3", 0x08, 0x00, 0, {"D8BF"}},
      {"return carry", 0x00, 0xFF, 0, {"D8BF"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w8(0x0B00, 0x80);
    w8(0x0D41, 0x01);
    w8(0x00C3, c.status);
    w8(0x0EE6, c.carry);
    gh_record(true);
    run_loop();
    gh_record(false);
    std::vector<std::string> expect;
    // The player's forward test E5CF comes first only while $0EE6 is zero. For example, "return
    // carry" expects just {"D8BF"}.
    if (!c.carry) expect.push_back("E5CF");
    expect.insert(expect.end(), c.after_loop.begin(), c.after_loop.end());
    EXPECT_EQ(short_calls(), expect);
  }
}

// The marker byte is $0D70 and the lane is $1130, where bit 7 means the branch. A $80 marker on
// the branch calls DE07 and clears the lane. A $40 marker on the main course calls DE07 and sets
// bit 7 ($01 becomes $81). The wrong-way test uses the travel direction $0BE1 minus the course
// direction $109D, on a circle of $C0. For example, $B0 - $10 = $A0 is $C0 - $A0 = $20 away. The
// flag is set from $48 and kept down to $18. While it is set, E67B replaces E5CF.
TEST_F(CourseLoopTest, PlayerUpkeep) {
  stub_loop_callees();
  struct Case {
    const char *name;
    uint8_t marker, lane, lap_state, frame, wrong_way, travel, course;
    std::vector<std::string> calls;
    uint8_t lane_after, wrong_way_after;
  } cases[] = {
      {"$80 marker on the branch", 0x80, 0x80, 1, 0, 0, 0x20, 0x20, {"DE07", "E5CF"}, 0x00, 0},
      {"$80 marker on the main course", 0x80, 0x00, 1, 0, 0, 0x20, 0x20, {"E5CF"}, 0x00, 0},
      {"$40 marker on the main course", 0x40, 0x01, 1, 0, 0, 0x20, 0x20, {"DE07", "E5CF"}, 0x81, 0},
      {"$40 marker on the branch", 0x40, 0x81, 1, 0, 0, 0x20, 0x20, {"E5CF"}, 0x81, 0},
      {"other marker byte", 0x20, 0x00, 1, 0, 0, 0x20, 0x20, {"E5CF"}, 0x00, 0},
      {"angle $48 sets the flag", 0x00, 0x00, 1, 0, 0, 0x68, 0x20, {"E67B"}, 0x00, 1},
      {"angle $47 leaves it clear", 0x00, 0x00, 1, 0, 0, 0x67, 0x20, {"E5CF"}, 0x00, 0},
      {"angle $18 keeps it set", 0x00, 0x00, 1, 0, 1, 0x08, 0x20, {"E67B"}, 0x00, 1},
      {"angle $17 clears it", 0x00, 0x00, 1, 0, 1, 0x20, 0x09, {"E5CF"}, 0x00, 0},
      {"difference $A0 is angle $20", 0x00, 0x00, 1, 0, 1, 0xB0, 0x10, {"E67B"}, 0x00, 1},
      {"difference $60 is angle $60", 0x00, 0x00, 1, 0, 0, 0x70, 0x10, {"E67B"}, 0x00, 1},
      {"before the lap line, odd frame", 0x00, 0x00, 0, 1, 1, 0x20, 0x20, {"E5CF"}, 0x00, 0},
      {"before the lap line, even frame", 0x00, 0x00, 0, 2, 0, 0x20, 0x20, {"E67B"}, 0x00, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w8(0x0B00, 0x80);
    w8(0x0D70, c.marker);
    w8(0x1130, c.lane);
    w8(0x0D41, c.lap_state);
    w8(0x0051, c.frame);
    // Bit 6 of $0B01 is written in every case and must survive. Only bit 0, the wrong-way flag,
    // changes between cases.
    w8(0x0B01, (uint8_t)(0x40 | c.wrong_way));
    w8(0x0BE1, c.travel);
    w8(0x109D, c.course);
    w8(0x00C3, 0x40);  // only the sound value after the loop
    gh_record(true);
    run_loop();
    gh_record(false);
    std::vector<std::string> expect = c.calls;
    expect.push_back("D8BF");
    EXPECT_EQ(short_calls(), expect);
    EXPECT_EQ(r8(0x1130), c.lane_after);
    EXPECT_EQ(r8(0x0B01), 0x40 | c.wrong_way_after);
  }
}

// Slots sit at offsets 2 apart. With $1062 = 4, slot 2 at offset 4 is passed over even though its
// status is $80. For each remaining active slot, E309 runs only on a branch switch, and E5CF and
// DE57 follow. Slot 1 ($82 becomes $02) and slot 5 ($02 becomes $82) switch. Slot 4, already on
// the branch with a $40 marker, does not.
TEST_F(CourseLoopTest, SlotsAndTheirMarkers) {
  stub_loop_callees();
  // Slot 1: $80 marker while on the branch; slot 2: being placed; slot 3: inactive; slot 4:
  // $40 marker on the branch already; slot 5: a $01 marker byte counts as $40.
  const uint8_t status[] = {0x00, 0x80, 0x80, 0x00, 0x80, 0x80};
  const uint8_t marker[] = {0x00, 0x80, 0x40, 0x40, 0x40, 0x01};
  const uint8_t lane[] = {0x00, 0x82, 0x00, 0x00, 0x80, 0x02};
  for (int s = 0; s < 6; s++) {
    w8((uint16_t)(0x0B00 + 2 * s), status[s]);
    w8((uint16_t)(0x0D70 + 2 * s), marker[s]);
    w8((uint16_t)(0x1130 + 2 * s), lane[s]);
  }
  w8(0x1062, 0x04);
  w8(0x00C3, 0x40);
  gh_record(true);
  run_loop();
  gh_record(false);
  EXPECT_EQ(short_calls(), (std::vector<std::string>{"E309", "E5CF", "DE57", "E5CF", "DE57", "E309", "E5CF",
                                                     "DE57", "D8BF"}));
  EXPECT_EQ(r8(0x1132), 0x02);
  EXPECT_EQ(r8(0x1134), 0x00) << "the placed slot is skipped";
  EXPECT_EQ(r8(0x1136), 0x00) << "the inactive slot is skipped";
  EXPECT_EQ(r8(0x1138), 0x80);
  EXPECT_EQ(r8(0x113A), 0x82);
}

// DE57 is run for slot 3 (X = 6). Directions wrap at $C0. Bit 0 is set when the target is 2 or
// more above the heading, and bit 1 when it is 3 or more below. So differences from -2 to +1 give
// no turn, and an exact opposite ($60) turns by bit 1. Speed is compared as 16 bits. A speed above
// the target clears bit 7 and sets bit 5, giving $7C. A status of $A0 leaves only $30.
TEST_F(CourseLoopTest, ControlBits) {
  struct Case {
    const char *name;
    uint8_t status, heading, target;
    uint16_t speed, target_speed;
    uint8_t controls;
  } cases[] = {
      {"on the heading", 0x80, 0x50, 0x50, 0x0800, 0x0800, 0xCC},
      {"1 above", 0x80, 0x50, 0x51, 0x0800, 0x0800, 0xCC},
      {"2 above", 0x80, 0x50, 0x52, 0x0800, 0x0800, 0xCD},
      {"1 below", 0x80, 0x50, 0x4F, 0x0800, 0x0800, 0xCC},
      {"2 below", 0x80, 0x50, 0x4E, 0x0800, 0x0800, 0xCC},
      {"3 below", 0x80, 0x50, 0x4D, 0x0800, 0x0800, 0xCE},
      {"opposite, no borrow", 0x80, 0x10, 0x70, 0x0800, 0x0800, 0xCE},
      {"opposite, borrow", 0x80, 0x70, 0x10, 0x0800, 0x0800, 0xCE},
      {"95 above", 0x80, 0x10, 0x6F, 0x0800, 0x0800, 0xCD},
      {"2 above across the wrap", 0x80, 0xBF, 0x01, 0x0800, 0x0800, 0xCD},
      {"2 below across the wrap", 0x80, 0x00, 0xBE, 0x0800, 0x0800, 0xCC},
      {"3 below across the wrap", 0x80, 0x01, 0xBE, 0x0800, 0x0800, 0xCE},
      {"too fast by the low byte", 0x80, 0x50, 0x50, 0x0801, 0x0800, 0x7C},
      {"too fast by the high byte", 0x80, 0x50, 0x50, 0x0900, 0x08FF, 0x7C},
      {"slower by the high byte", 0x80, 0x50, 0x50, 0x07FF, 0x0800, 0xCC},
      {"special slot", 0xA0, 0x50, 0x10, 0x0000, 0x0800, 0x30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t x = 0x06;
    w8((uint16_t)(0x0B00 + x), c.status);
    w8((uint16_t)(0x0BD1 + x), c.heading);
    w8((uint16_t)(0x1190 + x), c.target);
    w16((uint16_t)(0x0B20 + x), c.speed);
    w16((uint16_t)(0x1E00 + x), c.target_speed);
    w8((uint16_t)(0x0B10 + x), 0x5F);  // bits 2, 3 and 6 stay; 4 stays when slowing
    // The routine is entered with 16-bit registers. It must leave them 8-bit, as checked below.
    g_cpu.flag_m = 0;
    g_cpu.flag_x = 0;
    g_cpu.x = x;
    cycles_of(bank_00_DE57_M1X1);
    EXPECT_EQ(r8((uint16_t)(0x0B10 + x)), c.controls);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// Each key is split into a high byte (the lap) and a low byte (the course point). The player's lap
// byte is at $0D40 and the other slots' lap bytes are at $0F80 + 2s. Every course point is at
// $0D00 + 2s. Each list word is tagged $A0 in its high byte, so a sort that moved only the low
// byte would fail the check.
struct RankingTest : CourseLoopTest {
  // Keys (lap x 256 + course point) of slots 0-4; the list starts as slots 0-4 in order.
  static void keys(const uint16_t k[5]) {
    w8(0x0D40, (uint8_t)(k[0] >> 8));
    for (int s = 1; s < 5; s++) w8((uint16_t)(0x0F80 + 2 * s), (uint8_t)(k[s] >> 8));
    for (int s = 0; s < 5; s++) {
      w8((uint16_t)(0x0D00 + 2 * s), (uint8_t)k[s]);
      w16((uint16_t)(0x1150 + 2 * s), (uint16_t)(0xA000 | 2 * s));  // the byte after moves too
      w8((uint16_t)(0x0B01 + 2 * s), 0x40);
    }
  }
  static void rank() {
    g_cpu.flag_m = 0;
    g_cpu.flag_x = 0;
    cycles_of(bank_00_E8E4_M1X1);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
};

// The list at $1150 ends up sorted by descending key, and the sorted keys are stored at $1160.
// Ties keep their list order. Keys compare as if signed, so $FFFF and $FFFE rank below $0001.
// Slots ranked before the player get bit 0 of $0B01 clear, and slots after it get the bit set.
// $0DC8 becomes $10D4 + place (2 + place here). $0DC9 drops by one when $0DC8 changes.
TEST_F(RankingTest, OrderAndMarks) {
  struct Case {
    const char *name;
    uint16_t k[5];
    uint8_t order[5];
    uint8_t place;
  } cases[] = {
      {"player leads", {0x0105, 0x0104, 0x0103, 0x0102, 0x0101}, {0, 2, 4, 6, 8}, 1},
      {"player last", {0x0100, 0x0101, 0x0102, 0x0103, 0x0104}, {8, 6, 4, 2, 0}, 5},
      {"keys across the 16-bit wrap", {0x0050, 0x0001, 0xFFFF, 0xFFFE, 0x0002}, {0, 8, 2, 4, 6}, 1},
      {"ties keep their order", {0x0103, 0x0105, 0x0105, 0x0100, 0x0105}, {2, 4, 8, 0, 6}, 4},
      {"lap before point", {0x0207, 0x0300, 0x01FF, 0x0206, 0x0208}, {2, 8, 0, 6, 4}, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    keys(c.k);
    w8(0x10D4, 0x02);
    w8(0x0DC8, 0x00);
    w8(0x0DC9, 0x50);
    rank();
    int player_at = -1;
    for (int i = 0; i < 5; i++) {
      EXPECT_EQ(r16((uint16_t)(0x1150 + 2 * i)), 0xA000 | c.order[i]) << i;
      EXPECT_EQ(r16((uint16_t)(0x1160 + 2 * i)), c.k[c.order[i] / 2]) << i;
      if (c.order[i] == 0) player_at = i;
    }
    for (int i = 0; i < 5; i++) {
      if (c.order[i] == 0) continue;
      EXPECT_EQ(r8((uint16_t)(0x0B01 + c.order[i])), i < player_at ? 0x40 : 0x41) << "slot " << c.order[i] / 2;
    }
    EXPECT_EQ(r8(0x105E), 2 * (c.place - 1));
    EXPECT_EQ(r8(0x10E0), c.place);
    EXPECT_EQ(r8(0x0DC8), 2 + c.place);
    EXPECT_EQ(r8(0x0DC9), 0x4F);
  }
}

// With the player third, $0DC8 takes the new place and $0DC9 counts the change. The exception is
// when bit 7 of $0D51 is set and the speed's high byte $0B21 is 3 or more: then both are left as
// they were, though $10E0 is still 3.
TEST_F(RankingTest, PlaceUpdate) {
  const uint16_t k[5] = {0x0103, 0x0105, 0x0104, 0x0100, 0x0101};  // the player third
  struct Case {
    const char *name;
    uint8_t flags, speed_high, place;
    uint8_t place_after, changes_after;
  } cases[] = {
      {"unchanged", 0x00, 0x05, 3, 3, 0x50},
      {"changed", 0x00, 0x05, 4, 3, 0x4F},
      {"in the air at speed 3", 0x80, 0x03, 4, 4, 0x50},
      {"in the air below speed 3", 0x80, 0x02, 4, 3, 0x4F},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    keys(k);
    w8(0x10D4, 0x00);
    w8(0x0D51, c.flags);
    w8(0x0B21, c.speed_high);
    w8(0x0DC8, c.place);
    w8(0x0DC9, 0x50);
    rank();
    EXPECT_EQ(r8(0x10E0), 3);
    EXPECT_EQ(r8(0x0DC8), c.place_after);
    EXPECT_EQ(r8(0x0DC9), c.changes_after);
  }
}

// E8D1 ranks with the player's key taken as its lap and point 0. Here $0105 counts as $0100, so
// slot 1 ($0103) goes ahead and the player is second. The stored point $0D00 stays 5.
TEST_F(RankingTest, AtALapThePlayerCountsFromPointZero) {
  const uint16_t k[5] = {0x0105, 0x0103, 0x0001, 0x0002, 0x0003};
  keys(k);
  g_cpu.flag_m = 0;
  g_cpu.flag_x = 0;
  cycles_of(bank_00_E8D1_M1X1);
  EXPECT_EQ(g_cpu.flag_m, 0) << "P restored";
  EXPECT_EQ(r8(0x0D00), 0x05);
  EXPECT_EQ(r16(0x1150), 0xA002);
  EXPECT_EQ(r16(0x1152), 0xA000);
  EXPECT_EQ(r16(0x1162), 0x0100);
  EXPECT_EQ(r8(0x10E0), 2);
}

// A few frames of the loop on an eight-point course: the player and slots 1-3 active, slot 4
// and slot 5 not. The test stands in for the physics: each frame it puts a slot onto its
// target point (passed) on the frames of its schedule and 64 pixels short of it otherwise,
// and it counts a lap when a slot's course point wraps to 0.
struct CourseFrameTest : CourseLoopTest {
  void SetUp() override {
    CourseLoopTest::SetUp();
    for (uint32_t a : kLoopForeign) gh_stub(a, kGhRts);
    // Axis directions $00, $30, $60, $90; no mask meets any class.
    gh_put(0x00, 0xE8B1, {0x00, 0x30, 0x60, 0x90});
    // The eight points run along a straight line: x = $0800 + $80i and y = $0400 + $20i. Each has
    // direction byte $20.
    for (int i = 0; i < 8; i++) {
      w16((uint16_t)(0x1200 + 2 * i), (uint16_t)(0x0800 + 0x80 * i));
      w16((uint16_t)(0x1400 + 2 * i), (uint16_t)(0x0400 + 0x20 * i));
      w8((uint16_t)(0x1600 + i), 0x20);
      w8((uint16_t)(0x1700 + i), 0x40);  // class 0, no side offset
    }
    // The course has eight points. The checks below expect point indexes to wrap from 7 to 0.
    w8(0x00AD, 0x07);
    w16(0x1000, 0x0800);  // speed class 0
    w8(0x0D41, 0x01);
    w8(0x0BE1, 0x20);
    const uint8_t index[4] = {3, 0, 2, 1};
    const uint8_t heading[4] = {0x00, 0x30, 0x10, 0x50};
    const uint16_t speed[4] = {0x0000, 0x0700, 0x0900, 0x0800};
    // Slots 0-3 are active and slots 4-5 are not. Every slot's controls start as $AA, so the final
    // checks show that inactive slots 4 and 5 are never touched.
    for (int s = 0; s < 6; s++) {
      uint16_t x = (uint16_t)(2 * s);
      w8((uint16_t)(0x0B00 + x), s < 4 ? 0x80 : 0x00);
      w8((uint16_t)(0x0B10 + x), 0xAA);
      if (s >= 4) continue;
      w8((uint16_t)(0x0D00 + x), index[s]);
      w8((uint16_t)(0x0BD1 + x), heading[s]);
      w16((uint16_t)(0x0B20 + x), speed[s]);
      w16((uint16_t)(0x1150 + x), x);
    }
    // The fifth list entry is slot 4 (offset 8). Its key of $0000 ranks it last.
    w16(0x1158, 0x0008);
    // The first targets through the real fetch and segment setup.
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    g_cpu.y = 3;
    // DE07 with Y = 3 sets the player's first target from its point 3. E309 then does the same for
    // slots 1-3, with Y set to each slot's point index.
    cycles_of(bank_00_DE07_M1X1);
    for (int s = 1; s < 4; s++) {
      g_cpu.x = (uint16_t)(2 * s);
      g_cpu.y = r8((uint16_t)(0x0D00 + 2 * s));
      cycles_of(bank_00_E309_M1X1);
    }
  }
  // The player passes on every fifth frame and slot s on every (s + 1)th. Over frames 0-19 this
  // gives 4, 10, 7 and 5 passes.
  static bool passes(int s, int f) { return s == 0 ? f % 5 == 0 : f % (s + 1) == 0; }
};

TEST_F(CourseFrameTest, ProgressControlsAndRanking) {
  for (int f = 0; f < 20; f++) {
    SCOPED_TRACE(f);
    uint8_t before[4];
    for (int s = 0; s < 4; s++) {
      uint16_t x = (uint16_t)(2 * s);
      before[s] = r8((uint16_t)(0x0D00 + x));
      uint16_t tx = r16((uint16_t)(0x1080 + x)), ty = r16((uint16_t)(0x108E + x));
      // A passing slot stands exactly on its target. Otherwise it stands $40 to the left, so the
      // target lies along +X.
      w16((uint16_t)(0x0B70 + x), passes(s, f) ? tx : (uint16_t)(tx - 0x40));
      w16((uint16_t)(0x0B90 + x), ty);
    }
    run_loop();
    for (int s = 0; s < 4; s++) {
      uint16_t x = (uint16_t)(2 * s);
      uint8_t now = r8((uint16_t)(0x0D00 + x));
      EXPECT_EQ(now, passes(s, f) ? (before[s] + 1) & 7 : before[s]) << "slot " << s;
      // A new index below the old one means the point wrapped past 7. The test then adds the lap
      // itself, as the physics would.
      if (now < before[s]) {
        uint16_t lap = s ? (uint16_t)(0x0F80 + x) : 0x0D40;
        w8(lap, (uint8_t)(r8(lap) + 1));
      }
      if (s == 0) continue;
      uint8_t c = r8((uint16_t)(0x0B10 + x));
      EXPECT_NE((c & 0x80) != 0, (c & 0x20) != 0) << "slot " << s << ": one of accelerate, slow down";
      EXPECT_NE(c & 0x03, 0x03) << "slot " << s << ": at most one turn bit";
      // On a pass frame the new point's direction byte ($20) is taken. Otherwise the target
      // direction comes from the +X axis entry, $30.
      EXPECT_EQ(r8((uint16_t)(0x1190 + x)), passes(s, f) ? 0x20 : 0x30);
    }
    EXPECT_EQ(r8(0x0B18), 0xAA);
    EXPECT_EQ(r8(0x0B1A), 0xAA);
  }
  // Passes: player 4 (3 -> 7), slot 1 10 (0 -> 2, one lap), slot 2 7 (2 -> 1, one lap), slot 3
  // 5 (1 -> 6). Keys $0007, $0102, $0101, $0006 and slot 4's $0000: slot 1, slot 2, the
  // player, slot 3, slot 4.
  EXPECT_EQ(r8(0x0D00), 7);
  EXPECT_EQ(r8(0x0D02), 2);
  EXPECT_EQ(r8(0x0D04), 1);
  EXPECT_EQ(r8(0x0D06), 6);
  const uint8_t order[5] = {2, 4, 0, 6, 8};
  for (int i = 0; i < 5; i++) EXPECT_EQ(r8((uint16_t)(0x1150 + 2 * i)), order[i]) << i;
  EXPECT_EQ(r8(0x10E0), 3);
  EXPECT_EQ(r8(0x0DC8), 3);
  EXPECT_EQ(r8(0x0B03) & 1, 0);
  EXPECT_EQ(r8(0x0B05) & 1, 0);
  EXPECT_EQ(r8(0x0B07) & 1, 1);
  EXPECT_EQ(r8(0x0B09) & 1, 1);
  // Slot 1 on a frame without a pass: target $30 on heading $30, speed $0700 below $0800.
  EXPECT_EQ(r8(0x0B12) & 0xA3, 0x80);
  // Slot 3 at its target speed with the target $30 20 steps below its heading: turn bit 1.
  EXPECT_EQ(r8(0x0B16) & 0xA3, 0x82);
}

}  // namespace
