// The class of a vector between two course-plane points with its point test ($E7A8), and the
// direction byte of the class ($E85E).
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/ram_cells.h"

namespace {

const uint16_t kUnset = 0xEEEE;

struct CourseVectorsTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Masks: an exact code k meets set s only when k = s; an octant o meets set s only when
    // o = (s + 3) & 7.
    for (int i = 0; i < 8; i++) {
      gh_put_byte(0x00, (uint16_t)(0xE846 + i), (uint8_t)(1 << i));
      gh_put_byte(0x00, (uint16_t)(0xE84E + i), (uint8_t)(1 << i));
      gh_put_byte(0x00, (uint16_t)(0xE856 + i), (uint8_t)(1 << ((i + 3) & 7)));
    }
    for (int i = 0; i < 4; i++) {
      gh_put_byte(0x00, (uint16_t)(0xE8B1 + i), (uint8_t)(0xA0 + i));
      gh_put_byte(0x00, (uint16_t)(0xE8B5 + i), (uint8_t)(0xB0 + i));
    }
    for (int i = 0; i < 24; i++) gh_put_byte(0x00, (uint16_t)(0xE8B9 + i), (uint8_t)(0x40 + i));
  }
  static uint64_t classify(uint16_t ax, uint16_t ay, uint16_t bx, uint16_t by, uint8_t set) {
    for (uint16_t a = 0x10; a <= 0x1A; a += 2) w16(a, kUnset);
    w16(0x0024, ax);
    w16(0x0026, ay);
    w16(0x0028, bx);
    w16(0x002A, by);
    w16(0x002C, set);
    g_cpu.flag_m = 0;
    g_cpu.flag_x = 0;
    g_cpu.x = 0x1234;
    uint64_t cycles = cycles_of(bank_00_E7A8_M0X0);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.x, 0x34) << "X keeps its low byte";
    return cycles;
  }
};

TEST_F(CourseVectorsTest, ClassAndDifferences) {
  struct Case {
    const char *name;
    uint16_t ax, ay, bx, by;
    uint8_t cls, exact;
    uint16_t adx, ady, diff, smaller;
  } cases[] = {
      {"coinciding", 100, 200, 100, 200, 0x00, 0x00, kUnset, kUnset, kUnset, kUnset},
      {"+X axis", 110, 200, 100, 200, 0x00, 0x85, kUnset, kUnset, kUnset, kUnset},
      {"-X axis", 90, 200, 100, 200, 0x01, 0x87, kUnset, kUnset, kUnset, kUnset},
      {"-X axis, no world wrap", 0x0000, 0, 0xFFFF, 0, 0x01, 0x87, kUnset, kUnset, kUnset, kUnset},
      {"+Y axis", 100, 210, 100, 200, 0x00, 0x84, kUnset, 10, kUnset, kUnset},
      {"-Y axis", 100, 190, 100, 200, 0x02, 0x86, kUnset, 10, kUnset, kUnset},
      {"diagonal -X +Y", 95, 205, 100, 200, 0x01, 0x81, 5, 5, kUnset, kUnset},
      {"diagonal -X -Y", 95, 195, 100, 200, 0x03, 0x83, 5, 5, kUnset, kUnset},
      {"X larger, -Y", 120, 195, 100, 200, 0x06, 0x00, 20, 5, 15, 5},
      {"Y larger, -X", 97, 209, 100, 200, 0x01, 0x00, 3, 9, 6, 3},
      {"X larger, -X -Y", 0x0100, 0x0100, 0x0300, 0x0101, 0x07, 0x00, 0x0200, 1, 0x01FF, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    classify(c.ax, c.ay, c.bx, c.by, 0);
    EXPECT_EQ(r8(0x0016), c.cls);
    EXPECT_EQ(r8(0x0017), c.exact);
    EXPECT_EQ(r16(0x0010), c.adx);
    EXPECT_EQ(r16(0x0012), c.ady);
    EXPECT_EQ(r16(0x0014), c.diff);
    EXPECT_EQ(r16(0x001A), c.smaller);
  }
}

TEST_F(CourseVectorsTest, PointTestBySet) {
  // Coinciding points: always passed.
  for (uint8_t s = 0; s < 8; s++) {
    classify(5, 5, 5, 5, s);
    EXPECT_EQ(g_cpu.flag_c, 1) << (int)s;
  }
  // Octant 6 meets only set 3; the exact code $85 (k = 5) only set 5, $81 only set 1.
  for (uint8_t s = 0; s < 8; s++) {
    SCOPED_TRACE(s);
    classify(120, 195, 100, 200, s);
    EXPECT_EQ(g_cpu.flag_c, s == 3);
    classify(110, 200, 100, 200, s);
    EXPECT_EQ(g_cpu.flag_c, s == 5);
    classify(95, 205, 100, 200, s);
    EXPECT_EQ(g_cpu.flag_c, s == 1);
  }
}

// The general test branches to the SEC shared with the exact test and falls into the CLC;
// the exact test falls into the SEC and branches to the CLC. So with the same class path a
// hit costs one cycle more than a miss in the general test and one less in the exact test.
TEST_F(CourseVectorsTest, PointTestCyclesFollowTheBranchSense) {
  struct Case {
    const char *name;
    uint16_t ax, ay;
    uint8_t hit_set, miss_set;
    int hit_minus_miss;
  } cases[] = {
      {"octant 6", 120, 195, 3, 0, 1},
      {"exact +X", 110, 200, 5, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t hit = classify(c.ax, c.ay, 100, 200, c.hit_set);
    EXPECT_EQ(g_cpu.flag_c, 1);
    uint64_t miss = classify(c.ax, c.ay, 100, 200, c.miss_set);
    EXPECT_EQ(g_cpu.flag_c, 0);
    EXPECT_EQ((int64_t)hit - (int64_t)miss, c.hit_minus_miss);
  }
}

TEST_F(CourseVectorsTest, DirectionByte) {
  struct Case {
    const char *name;
    uint8_t cls, exact;
    uint16_t diff, smaller;
    uint8_t expect, sector;
  } cases[] = {
      {"+Y axis", 0x00, 0x84, 0, 0, 0xA0, 0x00},
      {"+X axis", 0x00, 0x85, 0, 0, 0xA1, 0x00},
      {"-Y axis", 0x02, 0x86, 0, 0, 0xA2, 0x02},
      {"-X axis", 0x01, 0x87, 0, 0, 0xA3, 0x01},
      {"diagonal 1", 0x01, 0x81, 0, 0, 0xB1, 0x01},
      {"diagonal 3", 0x03, 0x83, 0, 0, 0xB3, 0x03},
      {"M = 2m - 1", 0x06, 0x00, 19 - 10, 10, 0x40 + 18 + 2, 18 + 2},
      {"M = 2m", 0x06, 0x00, 20 - 10, 10, 0x40 + 18 + 1, 18 + 1},
      {"M = 4m - 1", 0x06, 0x00, 39 - 10, 10, 0x40 + 18 + 1, 18 + 1},
      {"M = 4m", 0x06, 0x00, 40 - 10, 10, 0x40 + 18 + 0, 18 + 0},
      {"octant 7, far from the diagonal", 0x07, 0x00, 0x0800, 0x0001, 0x40 + 21, 21},
      {"octant 0 from coinciding points", 0x00, 0x00, 0x0003, 0x0002, 0x40 + 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_ram[0x0016] = c.cls;
    g_ram[0x0017] = c.exact;
    w16(0x0014, c.diff);
    w16(0x001A, c.smaller);
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    g_cpu.x = 0x0A;
    cycles_of(bank_00_E85E_M1X1);
    EXPECT_EQ(r8(0x001C), c.expect);
    EXPECT_EQ(g_cpu.a & 0xFF, c.expect);
    EXPECT_EQ(r8(0x0016), c.sector);
    EXPECT_EQ(g_cpu.x, 0x0A);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
}

TEST_F(CourseVectorsTest, CoincidingPointsLeaveTheDifferences) {
  // A following direction lookup reads octant 0 from whatever DP $14 and DP $1A held.
  classify(300, 300, 300, 300, 2);
  EXPECT_EQ(g_cpu.flag_c, 1);
  EXPECT_EQ(r16(0x0016), 0x0000);
  w16(0x0014, 0x0010);
  w16(0x001A, 0x0004);
  g_cpu.flag_m = 1;
  cycles_of(bank_00_E85E_M1X1);
  EXPECT_EQ(r8(0x001C), 0x40 + 0) << "M = 20 >= 4m: sub-sector 0";
}

}  // namespace
