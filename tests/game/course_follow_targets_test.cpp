// The target fetch ($E309): target point with lane and side offsets, target speed, turn step,
// held targets, the alternate branch and the player's bare point; the multiply by three
// ($E588) and the player's segment setup ($DE07).
#include "game/routines.h"
#include "tests/game/follow_points.h"
#include "tests/game/game_fixture.h"
#include "tests/game/ram_cells.h"

namespace {

// Offset vectors by direction class c: set A (+$0100 + c, +$0200 + c), set B (-3 - $10 c,
// +3 + $10 c).
uint16_t set_ax(int c) { return (uint16_t)(0x0100 + c); }
uint16_t set_ay(int c) { return (uint16_t)(0x0200 + c); }
// Set B's X is $FFFD - $10 c in 16 bits, so it works as a negative offset: c = 1 gives $FFED,
// which is -19, and set B's Y for c = 1 is $13.
uint16_t set_bx(int c) { return (uint16_t)(0xFFFD - 0x10 * c); }
uint16_t set_by(int c) { return (uint16_t)(0x0003 + 0x10 * c); }
// Parameter words $1000-$104D hold $5000 + their offset.
uint16_t param(uint16_t addr) { return (uint16_t)(0x5000 + (addr - 0x1000)); }

// The fixture fills the ROM offset tables, the course point tables and the parameter words before
// each test, so each case writes only the point, slot and race cells it varies and then runs the
// fetch.
struct CourseTargetsTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    for (int c = 0; c < 8; c++) {
      // Each table entry is a little-endian word, two bytes per direction class, so the four
      // tables of eight words start 16 bytes apart from $E58F.
      gh_put(0x00, (uint16_t)(0xE58F + 2 * c), {(uint8_t)set_ax(c), (uint8_t)(set_ax(c) >> 8)});
      gh_put(0x00, (uint16_t)(0xE59F + 2 * c), {(uint8_t)set_ay(c), (uint8_t)(set_ay(c) >> 8)});
      gh_put(0x00, (uint16_t)(0xE5AF + 2 * c), {(uint8_t)set_bx(c), (uint8_t)(set_bx(c) >> 8)});
      gh_put(0x00, (uint16_t)(0xE5BF + 2 * c), {(uint8_t)set_by(c), (uint8_t)(set_by(c) >> 8)});
    }
    // Course point i: X and Y as follow_points.h lays them out, direction $10 + i.
    for (int i = 0; i < 0x20; i++) {
      // Point X words sit at $1200 and Y words at $1400, indexed by twice the point number;
      // direction bytes sit at $1600, indexed by the point number itself.
      w16((uint16_t)(0x1200 + 2 * i), follow_point_x(i));
      w16((uint16_t)(0x1400 + 2 * i), follow_point_y(i));
      w8((uint16_t)(0x1600 + i), (uint8_t)(0x10 + i));
    }
    for (uint16_t a = 0x1000; a < 0x104E; a += 2) w16(a, param(a));
    // Eight per-lap bytes from $104E hold 1 through 8, right after the last parameter word at
    // $104C.
    for (int lap = 0; lap < 8; lap++) w8((uint16_t)(0x104E + lap), (uint8_t)(lap + 1));
    w8(0x00AD, 0x07);
  }
  // Point i with flags, and the three lane bytes.
  static void point(int i, uint8_t flags, uint8_t l0, uint8_t l1 = 0, uint8_t l2 = 0) {
    // Point bytes sit in four tables 256 bytes apart, all indexed by the point: flags at $1700,
    // then the lane bytes at $1800, $1900 and $1A00.
    w8((uint16_t)(0x1700 + i), flags);
    w8((uint16_t)(0x1800 + i), l0);
    w8((uint16_t)(0x1900 + i), l1);
    w8((uint16_t)(0x1A00 + i), l2);
  }
  static void fetch(uint8_t x, uint8_t y) {
    g_cpu.flag_m = 0;  // the caller's widths come back
    g_cpu.flag_x = 1;
    g_cpu.x = x;
    g_cpu.y = y;
    // Runs the fetch for the slot offset in X and the point in Y, and requires the routine to
    // return with 16-bit A, 8-bit index registers and the slot offset still in X.
    cycles_of(bank_00_E309_M1X1);
    EXPECT_EQ(g_cpu.flag_m, 0);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.x, x);
  }
};

// Slot offsets step by two. Each expected offset combines the lane's set with the point's side
// set. For example, slot 2 with lane $80 and flags $01 expects 2 x set B(1) + set A(1): X is 2 x
// $FFED + $0101 = $00DB and Y is 2 x $13 + $0201 = $0227, both in 16 bits.
TEST_F(CourseTargetsTest, TargetPointWithLaneAndSideOffsets) {
  struct Case {
    const char *name;
    uint8_t x, status, frame, point_flags, lane;
    int16_t dx, dy;
  } cases[] = {
      {"slot 1: set A lane, no side", 0x02, 0x80, 0, 0x02, 0x45, (int16_t)set_ax(2), (int16_t)set_ay(2)},
      {"slot 2: set B lane doubled, side A", 0x04, 0x80, 0, 0x01, 0x80,
       (int16_t)(2 * set_bx(1) + set_ax(1)), (int16_t)(2 * set_by(1) + set_ay(1))},
      {"slot 3: set A tripled, side B", 0x06, 0x80, 0, 0x03, 0x48,
       (int16_t)(3 * set_ax(3) + set_bx(3)), (int16_t)(3 * set_ay(3) + set_by(3))},
      {"slot 4: bits 7 and 6 give set B, times four", 0x08, 0x80, 0, 0x00, 0xCC,
       (int16_t)(4 * set_bx(0)), (int16_t)(4 * set_by(0))},
      {"slot 2, no side offset at the point", 0x04, 0x80, 0, 0x41, 0x00, 0, 0},
      {"slot 5 special: side B halved", 0x0A, 0xA0, 0x80, 0x40, 0x00, -2, 1},
      {"slot 1 special: side A halved", 0x02, 0xA0, 0x00, 0x00, 0x00,
       (int16_t)(set_ax(0) >> 1), (int16_t)(set_ay(0) >> 1)},
  };
  // In the two status $A0 cases only the side offset is added, halved arithmetically; frame byte
  // $80 picks set B and 0 picks set A. Set B for class 0 is -3 and +3, which halve to -2 and 1.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int i = 3;
    // Every case uses point 3, so each expected target is point 3's own coordinate plus the case's
    // offset, summed as a 16-bit word.
    point(i, c.point_flags, c.lane);
    w8((uint16_t)(0x0B00 + c.x), c.status);
    w8((uint16_t)(0x0B01 + c.x), 0x08);
    w8((uint16_t)(0x1130 + c.x), 0x00);
    w8(0x0051, c.frame);
    fetch(c.x, i);
    EXPECT_EQ(r16((uint16_t)(0x1080 + c.x)), (uint16_t)(follow_point_x(i) + c.dx));
    EXPECT_EQ(r16((uint16_t)(0x108E + c.x)), (uint16_t)(follow_point_y(i) + c.dy));
    EXPECT_EQ(r16(0x0026), follow_point_y(i)) << "DP $26 keeps the point's own Y";
    // The point's direction, flags and lane bytes are copied unchanged into the slot's cells at
    // $109D, $10AA and $10AB.
    EXPECT_EQ(r8((uint16_t)(0x109D + c.x)), 0x10 + i);
    EXPECT_EQ(r8((uint16_t)(0x10AA + c.x)), c.point_flags);
    EXPECT_EQ(r8((uint16_t)(0x10AB + c.x)), c.lane);
  }
}

// The speed word lands at $1E00 + X. The lane's low bits act as the class: class 1 reads $1002.
// For class 3 rivals, a set $0F3D or a far behind byte gives the fixed $0900. The ahead and behind
// cases read words from $1026 with the offset held to 0..$0E, so lap $80 reads $1026 and a behind
// offset of $0F reads $1034.
TEST_F(CourseTargetsTest, TargetSpeed) {
  struct Case {
    const char *name;
    uint8_t status, race_status, setting, flags_high, far_high, speed_offset, lap, lane;
    uint16_t speed;
  } cases[] = {
      {"speed class 1", 0x80, 0x00, 0, 0x08, 0x00, 0, 0, 0x01, param(0x1002)},
      {"class 3, race status bit 4", 0x80, 0x10, 0, 0x08, 0x00, 0, 0, 0x03, param(0x102E)},
      {"class 3, setting", 0x80, 0x00, 1, 0x08, 0x00, 0, 0, 0x03, 0x0900},
      {"class 3, in view", 0x80, 0x00, 0, 0x08, 0x00, 1, 2, 0x03, param(0x1026 + 0 + 3 + 1)},
      {"class 3, ahead: -4 clamps to 0", 0x80, 0x00, 0, 0x00, 0x00, 0, 0x80, 0x03, param(0x1026)},
      {"class 3, ahead: index 2", 0x80, 0x00, 0, 0x00, 0x00, 0, 5, 0x03, param(0x1028)},
      {"class 3, behind and far", 0x80, 0x00, 0, 0x01, 0xFF, 9, 0, 0x03, 0x0900},
      {"class 3, behind: $0F clamps to $0E", 0x80, 0x00, 0, 0x01, 0xFE, 0x0A, 2, 0x03, param(0x1034)},
      {"generic, lapped", 0xC0, 0x00, 0, 0x02, 0x00, 0, 0, 0x01, param(0x1006 + 2 + 0x10)},
      {"generic, race status bit 4", 0xC0, 0x10, 0, 0x02, 0x00, 0, 0, 0x01, param(0x1002)},
      {"generic, setting, class 1", 0xC0, 0x00, 1, 0x00, 0x00, 0, 0, 0x01, param(0x1002)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t x = 0x04;
    point(2, 0x40, c.lane);
    w8((uint16_t)(0x0B00 + x), c.status);
    w8((uint16_t)(0x0B01 + x), c.flags_high);
    w8((uint16_t)(0x11A1 + x), c.far_high);
    w8((uint16_t)(0x0D10 + x), c.speed_offset);
    w8((uint16_t)(0x0D40 + x), c.lap);
    w8((uint16_t)(0x1131 + x), 0);
    w8(0x00C3, c.race_status);
    w8(0x0F3D, c.setting);
    fetch(x, 2);
    EXPECT_EQ(r16((uint16_t)(0x1E00 + x)), c.speed);
  }
}

// Generic vehicles (status $C0) at slot 6. A lapped one reads $1006 + 6 + $10 for model 0 and +
// $18 for model 1. Unlapped, place 7 adds 8 where place 6 adds nothing. With the setting byte set,
// place 7 gives $0900 and rewrites lane select $83 to $80, while place 8 gives the word at $1034
// and $81.
TEST_F(CourseTargetsTest, GenericVehicleSpeedAndLane) {
  struct Case {
    const char *name;
    uint8_t flags_high, model, setting, place, lane_select;
    uint16_t speed;
    uint8_t lane_select_after;
  } cases[] = {
      {"lapped, model 0", 0x02, 0, 0, 1, 0x83, param(0x1006 + 6 + 0x10), 0x83},
      {"lapped, model 1", 0x02, 1, 0, 9, 0x83, param(0x1006 + 6 + 0x18), 0x83},
      {"place 7", 0x00, 0, 0, 7, 0x83, param(0x1006 + 6 + 8), 0x83},
      {"place 6", 0x00, 0, 0, 6, 0x83, param(0x1006 + 6), 0x83},
      {"setting, place 7", 0x00, 0, 1, 7, 0x83, 0x0900, 0x80},
      {"setting, place 8", 0x00, 0, 1, 8, 0x83, param(0x1034), 0x81},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t x = 0x06;
    point(4, 0x00, 0x03);
    w8((uint16_t)(0x0B00 + x), 0xC0);
    w8((uint16_t)(0x0B01 + x), c.flags_high);
    w8((uint16_t)(0x1131 + x), c.model);
    w8((uint16_t)(0x1130 + x), c.lane_select);
    w8(0x00C3, 0);
    w8(0x0F3D, c.setting);
    w8(0x0DC8, c.place);
    // Lane select $83 reads the third lane byte.
    w8(0x1A04, 0x03);
    fetch(x, 4);
    EXPECT_EQ(r16((uint16_t)(0x1E00 + x)), c.speed);
    // The lane-select cell changes only in the two setting cases; everywhere else $83 comes back
    // as it went in.
    EXPECT_EQ(r8((uint16_t)(0x1130 + x)), c.lane_select_after);
  }
}

// The turn step word lands at $0C10 + X. For rivals the lane's high nibble picks the word: $20
// reads $1036 + 4 and $30 reads $1036 + 6. Generic vehicles add 8, lapped ones $10, and race
// status bit 4 drops either addition, leaving $1036 + 2.
TEST_F(CourseTargetsTest, TurnStep) {
  struct Case {
    const char *name;
    uint8_t status, race_status, flags_high, lane;
    uint16_t step;
  } cases[] = {
      {"rival, class 2", 0x80, 0x00, 0x08, 0x20, param(0x1036 + 4)},
      {"rival, class 3", 0x80, 0x00, 0x08, 0x30, param(0x1036 + 6)},
      {"generic", 0xC0, 0x00, 0x00, 0x10, param(0x1036 + 8 + 2)},
      {"generic lapped", 0xC0, 0x00, 0x02, 0x10, param(0x1036 + 0x10 + 2)},
      {"generic, race status bit 4", 0xC0, 0x10, 0x02, 0x10, param(0x1036 + 2)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t x = 0x08;
    point(5, 0x00, c.lane);
    w8((uint16_t)(0x0B00 + x), c.status);
    w8((uint16_t)(0x0B01 + x), c.flags_high);
    w8(0x00C3, c.race_status);
    fetch(x, 5);
    EXPECT_EQ(r16((uint16_t)(0x0C10 + x)), c.step);
  }
}

// Stored flags at $10AA + X with bit 4 set make this a held fetch. It writes the new point's flags
// and X target but leaves Y, direction, speed, turn step, DP $2E and $0B01 + X as they were.
TEST_F(CourseTargetsTest, HeldTarget) {
  const uint8_t x = 0x02;
  point(6, 0x12, 0x01);
  w8((uint16_t)(0x0B00 + x), 0x80);
  w8((uint16_t)(0x0B01 + x), 0x04);
  w8((uint16_t)(0x10AA + x), 0x10);
  w16((uint16_t)(0x108E + x), 0xAAAA);
  w8((uint16_t)(0x109D + x), 0x55);
  w16((uint16_t)(0x1E00 + x), 0x1111);
  w16((uint16_t)(0x0C10 + x), 0x2222);
  w8(0x002E, 0x77);
  fetch(x, 6);
  EXPECT_EQ(r8((uint16_t)(0x10AA + x)), 0x12);
  EXPECT_EQ(r16((uint16_t)(0x1080 + x)), follow_point_x(6));
  EXPECT_EQ(r16((uint16_t)(0x108E + x)), 0xAAAA);
  EXPECT_EQ(r8((uint16_t)(0x109D + x)), 0x55);
  EXPECT_EQ(r16((uint16_t)(0x1E00 + x)), 0x1111);
  EXPECT_EQ(r16((uint16_t)(0x0C10 + x)), 0x2222);
  EXPECT_EQ(r8(0x002E), 0x77) << "the held path leaves DP $2E";
  EXPECT_EQ(r8((uint16_t)(0x0B01 + x)), 0x04);
  // The flags just stored (bit 4) hold the next target too; their successor lacks bit 4, so
  // the fetch after it ends the hold and runs in full.
  point(7, 0x00, 0x01);
  fetch(x, 7);
  EXPECT_EQ(r8((uint16_t)(0x10AA + x)), 0x00);
  EXPECT_EQ(r16((uint16_t)(0x1080 + x)), follow_point_x(7));
  EXPECT_EQ(r16((uint16_t)(0x108E + x)), 0xAAAA);
  // This third fetch runs in full: it clears $0B01 + X from $04 to 0, writes $13 to $0D71 + X, and
  // takes point 1's Y and the class 1 speed word at $1002.
  point(1, 0x00, 0x01);
  fetch(x, 1);
  EXPECT_EQ(r8((uint16_t)(0x0B01 + x)), 0x00);
  EXPECT_EQ(r8((uint16_t)(0x0D71 + x)), 0x13);
  EXPECT_EQ(r16((uint16_t)(0x108E + x)), follow_point_y(1));
  EXPECT_EQ(r16((uint16_t)(0x1E00 + x)), param(0x1002));
}

// Slot 0 is the player. Its fetch writes only the bare point to DP $24, $26, $2E and $C5, and
// leaves the slot's target, speed and step cells, seeded with $BEEF, untouched.
TEST_F(CourseTargetsTest, PlayerFetchAndTheAlternateBranch) {
  w8(0x10D6, 0x04);  // first point of the branch stretch
  w8(0x10D8, 0x10);  // its twins from point $10 on
  struct Case {
    const char *name;
    uint8_t fork, lane_select, flags;
    // The point whose X, Y and direction the player fetch is expected to read.
    int expect;
  } cases[] = {
      {"main course", 0x01, 0x00, 0x20, 5},
      {"branch taken, stretch point", 0xFF, 0x80, 0x20, 0x11},
      {"branch taken, outside the stretch", 0xFF, 0x80, 0x00, 5},
      {"no branch on the course", 0x00, 0x80, 0x20, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w8(0x10DA, c.fork);
    w8(0x1130, c.lane_select);
    // Only the case with fork byte $FF, lane select $80 and flag bit 5 moves to the twin. Point 5
    // is one past the stretch's first point 4, so it maps to $10 + 1 = $11.
    point(5, c.flags, 0);
    point(0x11, 0x03, 0);
    w16(0x1080, 0xBEEF);
    w16(0x1E00, 0xBEEF);
    w16(0x0C10, 0xBEEF);
    fetch(0x00, 5);
    EXPECT_EQ(r16(0x0024), follow_point_x(c.expect));
    EXPECT_EQ(r16(0x0026), follow_point_y(c.expect));
    EXPECT_EQ(r8(0x002E), 0x10 + c.expect);
    EXPECT_EQ(r8(0x00C5), 0x10 + c.expect);
    EXPECT_EQ(r16(0x1080), 0xBEEF);
    EXPECT_EQ(r16(0x1E00), 0xBEEF);
    EXPECT_EQ(r16(0x0C10), 0xBEEF);
  }
}

// With Y = 0, the setup fills slot 0's target cells from point 0 and the cells twelve bytes on
// ($108C, $109A, $10A9, $10B6) from point 7, the same value SetUp stores at DP $AD. It returns
// with X = 0 and 8-bit A.
TEST_F(CourseTargetsTest, SegmentSetupAtPointZero) {
  point(0, 0x05, 0);
  point(7, 0x06, 0);
  g_cpu.flag_m = 0;
  g_cpu.flag_x = 1;
  g_cpu.y = 0;
  g_cpu.x = 0x44;
  cycles_of(bank_00_DE07_M0X1);
  EXPECT_EQ(g_cpu.x, 0);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(r16(0x1080), follow_point_x(0));
  EXPECT_EQ(r16(0x108E), follow_point_y(0));
  EXPECT_EQ(r8(0x109D), 0x10);
  EXPECT_EQ(r8(0x10AA), 0x05);
  EXPECT_EQ(r16(0x108C), follow_point_x(7));
  EXPECT_EQ(r16(0x109A), follow_point_y(7));
  EXPECT_EQ(r8(0x10A9), 0x17);
  EXPECT_EQ(r8(0x10B6), 0x06);
  EXPECT_EQ(r8(0x00C5), 0x17) << "the previous point's direction";
}

// The cases check the product modulo $10000 and the carry out. $FFFD x 3 = $2FFF7 leaves $FFF7,
// and $5556 x 3 = $10002 leaves $0002, both with carry set. The carry set on entry does not reach
// $0101 x 3 = $0303.
TEST_F(CourseTargetsTest, MultiplyByThree) {
  struct Case {
    uint16_t a, expect;
    uint8_t carry;
  } cases[] = {{0x0101, 0x0303, 0}, {0xFFFD, 0xFFF7, 1}, {0x5556, 0x0002, 1}};
  for (const Case &c : cases) {
    g_cpu.flag_m = 0;
    g_cpu.flag_x = 1;
    g_cpu.a = c.a;
    g_cpu.flag_c = 1;
    cycles_of(bank_00_E588_M0X1);
    EXPECT_EQ(g_cpu.a, c.expect);
    EXPECT_EQ(g_cpu.flag_c, c.carry);
    // The operand is left in DP $00 as well as being tripled in A.
    EXPECT_EQ(r16(0x0000), c.a);
  }
}

}  // namespace
