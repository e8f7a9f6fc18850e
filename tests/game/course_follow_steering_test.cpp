// Steering toward the course targets: the forward point test and target update ($E5CF), the
// player's backward test ($E67B), the travel-direction step by surface, the angular distance
// ($E759) and the midpoint ($E778).
#include "game/routines.h"
#include "tests/game/follow_points.h"
#include "tests/game/game_fixture.h"
#include "tests/game/ram_cells.h"

namespace {

struct CourseSteeringTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // No set meets any class, so only coinciding points count as passed. Directions: axes
    // $A0-$A3, diagonals $B0-$B3, sectors $40 + index.
    for (int i = 0; i < 4; i++) {
      gh_put_byte(0x00, (uint16_t)(0xE8B1 + i), (uint8_t)(0xA0 + i));
      gh_put_byte(0x00, (uint16_t)(0xE8B5 + i), (uint8_t)(0xB0 + i));
    }
    for (int i = 0; i < 24; i++) gh_put_byte(0x00, (uint16_t)(0xE8B9 + i), (uint8_t)(0x40 + i));
    for (int i = 0; i < 8; i++) {
      w16((uint16_t)(0x1200 + 2 * i), follow_point_x(i));
      w16((uint16_t)(0x1400 + 2 * i), follow_point_y(i));
      w8((uint16_t)(0x1600 + i), (uint8_t)(0x10 + i));
      w8((uint16_t)(0x1700 + i), (uint8_t)(0x08 + i));  // class i & 7, bit 3 marks the point
    }
    w8(0x00AD, 0x07);
  }
  // Slot X stands at (x, y) aiming at target (tx, ty) with course point index `index`.
  static void slot(uint8_t x, uint16_t px, uint16_t py, uint16_t tx, uint16_t ty, uint8_t index) {
    w8((uint16_t)(0x0B00 + x), 0x80);
    w16((uint16_t)(0x0B70 + x), px);
    w16((uint16_t)(0x0B90 + x), py);
    w16((uint16_t)(0x1080 + x), tx);
    w16((uint16_t)(0x108E + x), ty);
    w8((uint16_t)(0x0D00 + x), index);
  }
  static void run(ZevazeFn *fn, uint8_t x) {
    g_cpu.flag_m = 0;
    g_cpu.flag_x = 1;
    g_cpu.x = x;
    cycles_of(fn);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.x, x);
  }
};

TEST_F(CourseSteeringTest, PassedTargetAdvancesTheSlot) {
  struct Case {
    const char *name;
    uint8_t index, player_index, next;
    bool one_ahead;
  } cases[] = {
      {"last point wraps to 0, player on the last", 7, 7, 0, true},
      {"last point wraps to 0, player on 6", 7, 6, 0, false},
      {"to the player's index + 1", 2, 2, 3, true},
      {"two ahead", 3, 2, 4, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    slot(0x04, 0x0500, 0x0600, 0x0500, 0x0600, c.index);
    w8(0x0D00, c.player_index);
    w8(0x0B05, 0x13);
    w8(0x000A, 0x00);
    w8(0x0CC4, 0x00);
    run(bank_00_E5CF_M1X1, 0x04);
    EXPECT_EQ(r8(0x0D04), c.next);
    EXPECT_EQ(r8(0x000A), 0xFF);
    EXPECT_EQ(r8(0x0B05), c.one_ahead ? 0x03 : 0x13);
    EXPECT_EQ(r8(0x1194), 0x10 + c.next) << "the new point's direction";
    EXPECT_EQ(r8(0x10AE), 0x08 + c.next);
    EXPECT_EQ(r8(0x10A1), 0x10 + c.next);
  }
}

TEST_F(CourseSteeringTest, TargetDirectionWhileAhead) {
  // +X axis from the slot to its target: direction $A1.
  slot(0x02, 0x0100, 0x0200, 0x0180, 0x0200, 4);
  w8(0x1192, 0x33);
  run(bank_00_E5CF_M1X1, 0x02);
  EXPECT_EQ(r8(0x1192), 0xA1);
  EXPECT_EQ(r8(0x0D02), 4);
  // The player takes it only while not going the wrong way.
  slot(0x00, 0x0100, 0x0200, 0x0100, 0x0100, 4);
  w8(0x1190, 0x33);
  w8(0x0B01, 0x01);
  run(bank_00_E5CF_M0X1, 0x00);
  EXPECT_EQ(r8(0x1190), 0x33);
  w8(0x0B01, 0x00);
  run(bank_00_E5CF_M0X1, 0x00);
  EXPECT_EQ(r8(0x1190), 0xA2) << "-Y axis";
}

TEST_F(CourseSteeringTest, PlayerSegmentMovesForwardAndBack) {
  w16(0x108C, 0x1111);
  w16(0x109A, 0x2222);
  w8(0x10A9, 0x33);
  w8(0x10B6, 0x44);
  w8(0x109D, 0x55);
  w8(0x10AA, 0x66);
  w8(0x1190, 0x77);
  slot(0x00, 0x0300, 0x0300, 0x0300, 0x0300, 7);
  run(bank_00_E5CF_M1X1, 0x00);
  EXPECT_EQ(r8(0x0D00), 0);
  EXPECT_EQ(r16(0x108C), 0x0300);
  EXPECT_EQ(r16(0x109A), 0x0300);
  EXPECT_EQ(r8(0x10A9), 0x55);
  EXPECT_EQ(r8(0x10B6), 0x66);
  EXPECT_EQ(r16(0x1080), follow_point_x(0));
  EXPECT_EQ(r16(0x108E), follow_point_y(0));
  EXPECT_EQ(r8(0x109D), 0x10);
  EXPECT_EQ(r8(0x10AA), 0x08);
  EXPECT_EQ(r8(0x1190), 0x77) << "no target direction in a frame with a change";
  // Backward: the player stands away from its previous point (no set meets the class).
  struct Case {
    uint8_t index, back, fetched;
  } cases[] = {{0, 7, 6}, {1, 0, 7}, {5, 4, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE((int)c.index);
    w16(0x108C, 0x0AAA);
    w16(0x109A, 0x0BBB);
    w8(0x10A9, 0x3C);
    w8(0x10B6, 0x4D);
    w8(0x0D00, c.index);
    w16(0x0B70, 0x0100);
    w16(0x0B90, 0x0100);
    w8(0x000A, 0x02);
    run(bank_00_E67B_M1X1, 0x00);
    EXPECT_EQ(r8(0x0D00), c.back);
    EXPECT_EQ(r8(0x000A), 0x01);
    EXPECT_EQ(r16(0x1080), 0x0AAA);
    EXPECT_EQ(r16(0x108E), 0x0BBB);
    EXPECT_EQ(r8(0x109D), 0x3C);
    EXPECT_EQ(r8(0x10AA), 0x4D);
    EXPECT_EQ(r16(0x108C), follow_point_x(c.fetched));
    EXPECT_EQ(r16(0x109A), follow_point_y(c.fetched));
    EXPECT_EQ(r8(0x10A9), 0x10 + c.fetched);
    EXPECT_EQ(r8(0x10B6), 0x08 + c.fetched);
  }
}

TEST_F(CourseSteeringTest, PlayerOnItsPreviousPoint) {
  // Coinciding with the previous point: not gone back. With the wrong-way flag the target
  // direction comes from octant 0 of whatever DP $14 and DP $1A hold.
  w16(0x108C, 0x0400);
  w16(0x109A, 0x0500);
  w16(0x0B70, 0x0400);
  w16(0x0B90, 0x0500);
  w8(0x0D00, 3);
  w16(0x0014, 0x0001);
  w16(0x001A, 0x0002);
  w8(0x1190, 0x99);
  run(bank_00_E67B_M1X1, 0x00);
  EXPECT_EQ(r8(0x0D00), 3);
  EXPECT_EQ(r8(0x1190), 0x99);
  w8(0x0B01, 0x01);
  run(bank_00_E67B_M1X1, 0x00);
  EXPECT_EQ(r8(0x1190), 0x42) << "M < 2m: sub-sector 2";
  EXPECT_EQ(r16(0x0014), 0x0001);
}

TEST_F(CourseSteeringTest, TravelDirectionBySurface) {
  struct Case {
    const char *name;
    uint8_t surface, target, travel, segment;
    uint16_t expect;
  } cases[] = {
      {"ordinary surface", 0x00, 0xA1, 0x30, 0x70, 0x3055},
      {"bit 7 wins", 0xE0, 0xA1, 0x30, 0x70, 0xA100},
      {"bit 6 over bit 5: midpoint past $C0", 0x60, 0xA1, 0x31, 0x70, 0x0800},
      {"bit 5: mirror nearer", 0x20, 0xA1, 0x30, 0x70, 0xB000},
      {"bit 5: travel nearer, midpoint", 0x20, 0x35, 0x30, 0x70, 0x3200},
      {"bit 5: segment below $60", 0x20, 0xA1, 0x30, 0x10, 0xB000},
      {"bit 5: across the wrap, travel nearer", 0x20, 0x05, 0x00, 0x5F, 0x0200},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    gh_put_byte(0x00, 0xE8B2, c.target);  // the +X axis direction
    slot(0x06, 0x0100, 0x0200, 0x0180, 0x0200, 4);
    w8(0x0CC6, c.surface);
    w16(0x0BE6, (uint16_t)(c.travel << 8 | 0x55));
    w8(0x10A3, c.segment);
    run(bank_00_E5CF_M1X1, 0x06);
    EXPECT_EQ(r8(0x1196), c.target);
    EXPECT_EQ(r16(0x0BE6), c.expect);
  }
}

TEST_F(CourseSteeringTest, DistanceAndMidpoint) {
  // Each way charged its own instructions: SEC SBC BCC (8), on a borrow the taken BCC (1) and
  // EOR INC (4); CMP BCC (4) and, below $60, the taken BCC (1), else STA LDA SEC SBC (10);
  // RTS (6).
  struct Distance {
    uint8_t u, target, expect;
    uint64_t cycles;
  } distances[] = {{0x10, 0xB0, 0x20, 33}, {0xB0, 0x10, 0x20, 28}, {0x00, 0x5F, 0x5F, 24},
                   {0x00, 0x60, 0x60, 33}, {0x00, 0x61, 0x5F, 33}, {0x40, 0x40, 0x00, 19}};
  for (const Distance &d : distances) {
    w8(0x1192, d.target);
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    g_cpu.x = 2;
    g_cpu.a = d.u;
    EXPECT_EQ(cycles_of(bank_00_E759_M1X1), d.cycles) << (int)d.u << " " << (int)d.target;
    EXPECT_EQ(g_cpu.a & 0xFF, d.expect) << (int)d.u << " " << (int)d.target;
  }

  struct Midpoint {
    uint8_t target, travel, expect;
  } midpoints[] = {{0xBE, 0x02, 0x00}, {0x20, 0x10, 0x18}, {0x10, 0x20, 0x18}, {0x00, 0x80, 0xA0}};
  for (const Midpoint &m : midpoints) {
    w8(0x1192, m.target);
    w8(0x001E, m.travel);
    w16(0x0BE2, 0xFFFF);
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    g_cpu.x = 2;
    cycles_of(bank_00_E778_M1X1);
    EXPECT_EQ(g_cpu.a & 0xFF, m.expect) << (int)m.target << " " << (int)m.travel;
    EXPECT_EQ(r16(0x0BE2), m.expect << 8);
  }
}

}  // namespace
