// The jump landing check ($D9C8) with its course checks ($DA0B-$DA8C) and the shared reset,
// and a scripted return carry from a landing through the service sequence ($B61B).
#include <string>
#include <vector>

#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/stub_calls.h"
#include "tests/game/ram_cells.h"

namespace {

const uint16_t kCheckTable[7] = {0xDA8C, 0xDA0B, 0xDA25, 0xDA3A, 0xDA58, 0xDA80, 0xDA8C};

// The segment setup's stand-in: the new current point Y and the one before it; registers
// 8-bit afterwards, X = 0, Y = the previous point.
std::vector<int> s_setup_points;
uint16_t s_point_x = 0x1FF0, s_prev_x = 0x1FFA, s_point_y = 0x0520, s_prev_y = 0x0500;
ZevazeResult fake_segment_setup(CpuContext *ctx) {
  ZV_ENTER(0x00DE07);
  ZV_CHARGE(6);
  gh_record_stub(zv_mx(ctx) == 1 ? "bank_00_DE07_M0X1" : "bank_00_DE07_other", ctx);
  s_setup_points.push_back(ctx->y & 0xFF);
  w16(0x1080, s_point_x);
  w16(0x108C, s_prev_x);
  w16(0x108E, s_point_y);
  w16(0x109A, s_prev_y);
  w8(0x109D, (uint8_t)(0x40 + (ctx->y & 0xFF)));
  op_sep(ctx, 0x30);
  ctx->x = 0;
  ctx->y = (uint16_t)((ctx->y - 1) & 0xFF);
  ZV_RTS(0x00DE07);
}

struct ReturnCarryTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    g_cpu.d = 0;
    g_cpu.db = 0;
    for (int i = 0; i < 7; i++)
      gh_put(0x00, (uint16_t)(0xDAB8 + 2 * i), {(uint8_t)kCheckTable[i], (uint8_t)(kCheckTable[i] >> 8)});
    gh_stub_fn(0x00DE07, fake_segment_setup);
    s_setup_points.clear();
  }
  static void check() {
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    gh_record(true);
    cycles_of(bank_00_D9C8_M1X1);
  }
  // A recorded take-off at (tx, ty) and the player now on the ground at (lx, ly).
  static void landing(uint8_t number, uint16_t tx, uint16_t ty, uint16_t lx, uint16_t ly) {
    w8(0x1075, number);
    w8(0x106C, 0xFF);
    w16(0x106D, tx);
    w16(0x106F, ty);
    w8(0x0D51, 0x00);
    w8(0x00C3, 0x00);
    w16(0x0B70, lx);
    w16(0x0B90, ly);
    w8(0x0EE6, 0x00);
    w8(0x0D00, 0x77);
  }
};

TEST_F(ReturnCarryTest, TakeOffAndLandingRecords) {
  struct Case {
    const char *name;
    uint8_t recorded, flags, status;
    uint8_t recorded_after;
    bool take_off, landed;
    uint8_t m_after;
  } cases[] = {
      {"in the air: take-off", 0x00, 0x80, 0x00, 0xFF, true, false, 0},
      {"in the air with bit 0: nothing", 0x00, 0x81, 0x00, 0x00, false, false, 1},
      {"on the ground: nothing", 0x00, 0x00, 0x00, 0x00, false, false, 1},
      {"still in the air", 0xFF, 0x80, 0x00, 0xFF, false, false, 1},
      {"landed while bit 6 of race_status: kept", 0xFF, 0x00, 0x40, 0xFF, false, false, 1},
      {"landed", 0xFF, 0x01, 0x20, 0x00, false, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w8(0x1075, 0x00);
    w8(0x106C, c.recorded);
    w8(0x0D51, c.flags);
    w8(0x00C3, c.status);
    w16(0x0B70, 0x1234);
    w16(0x0B90, 0x0567);
    for (uint16_t a = 0x106D; a < 0x1075; a++) w8(a, 0xEE);
    check();
    EXPECT_EQ(r8(0x106C), c.recorded_after);
    EXPECT_EQ(r16(0x106D), c.take_off ? 0x1234 : 0xEEEE);
    EXPECT_EQ(r16(0x106F), c.take_off ? 0x0567 : 0xEEEE);
    EXPECT_EQ(r16(0x1071), c.landed ? 0x1234 : 0xEEEE);
    EXPECT_EQ(r16(0x1073), c.landed ? 0x0567 : 0xEEEE);
    EXPECT_EQ(g_cpu.flag_m, c.m_after);
    EXPECT_TRUE(s_setup_points.empty());
  }
}

TEST_F(ReturnCarryTest, CourseChecks) {
  struct Case {
    const char *name;
    uint8_t number;
    uint16_t tx, lx, ly;
    int point;  // -1: no reset
  } cases[] = {
      {"check 0", 0, 0x1400, 0x1F00, 0x0800, -1},
      {"check 12", 12, 0x1400, 0x1F00, 0x0800, -1},
      {"2: landing Y $03FF", 2, 0x1400, 0x0000, 0x03FF, -1},
      {"2: take-off X $12FF", 2, 0x12FF, 0x0000, 0x0400, 0x14},
      {"2: take-off X $1300", 2, 0x1300, 0x0000, 0x0400, 0x0F},
      {"2: take-off X $167F", 2, 0x167F, 0x0000, 0x0400, 0x0F},
      {"2: take-off X $1680", 2, 0x1680, 0x0000, 0x0400, 0x14},
      {"4: hit", 4, 0x0000, 0x1700, 0x09FF, 0x1A},
      {"4: landing X $16FF", 4, 0x0000, 0x16FF, 0x0000, -1},
      {"4: landing Y $0A00", 4, 0x0000, 0x1700, 0x0A00, -1},
      {"6: own zone", 6, 0x107F, 0x0B00, 0x09F7, 0x2E},
      {"6: take-off X $1080 uses check 4", 6, 0x1080, 0x1700, 0x0000, 0x1A},
      {"6: landing Y $09F8 uses check 4", 6, 0x0000, 0x1700, 0x09F8, 0x1A},
      {"6: landing X $0AFF uses check 4", 6, 0x0000, 0x0AFF, 0x0000, -1},
      {"8: $1B00, $0500", 8, 0x0000, 0x1B00, 0x0500, 0x1C},
      {"8: $1A00, $0500", 8, 0x0000, 0x1A00, 0x0500, -1},
      {"8: $1A00, $0600", 8, 0x0000, 0x1A00, 0x0600, 0x37},
      {"8: $1B00, $03FF", 8, 0x0000, 0x1B00, 0x03FF, -1},
      {"8: $13FF, $0600", 8, 0x0000, 0x13FF, 0x0600, -1},
      {"10: $1DFF", 10, 0x0000, 0x1DFF, 0x0000, -1},
      {"10: $1E00", 10, 0x0000, 0x1E00, 0x0000, 0x4E},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    landing(c.number, c.tx, 0x0100, c.lx, c.ly);
    s_setup_points.clear();
    check();
    EXPECT_EQ(r8(0x106C), 0x00);
    if (c.point < 0) {
      EXPECT_TRUE(s_setup_points.empty());
      EXPECT_EQ(r8(0x0EE6), 0x00);
      EXPECT_EQ(r8(0x0D00), 0x77);
      continue;
    }
    ASSERT_EQ(s_setup_points.size(), 1u);
    EXPECT_EQ(s_setup_points[0], c.point);
    EXPECT_EQ(r8(0x0D00), c.point);
    EXPECT_EQ(r8(0x0EE6), 0xFF);
    EXPECT_EQ(r8(0x0EE5), 0x40 + c.point);
    EXPECT_EQ(g_cpu.flag_m, 0);
  }
}

TEST_F(ReturnCarryTest, ResetSetsTheReturnPoint) {
  struct Case {
    uint16_t px, qx, py, qy;
    uint16_t rx, ry;
  } cases[] = {
      {0x1FF0, 0x1FFA, 0x0520, 0x0500, 0x1FF5, 0x0510},
      {0x0101, 0x0100, 0x0003, 0x0000, 0x0100, 0x0001},
      {0x9000, 0x9000, 0xFFFF, 0x0001, 0x1000, 0x0000},  // the carry out of bit 15 is lost
  };
  for (const Case &c : cases) {
    s_point_x = c.px;
    s_prev_x = c.qx;
    s_point_y = c.py;
    s_prev_y = c.qy;
    landing(10, 0, 0, 0x1E00, 0);
    w16(0x1130, 0xABCD);
    check();
    EXPECT_EQ(r16(0x0EE2), c.rx);
    EXPECT_EQ(r16(0x0EE0), c.ry);
    EXPECT_EQ(r16(0x1130), 0x0000);
  }
  s_point_x = 0x1FF0;
  s_prev_x = 0x1FFA;
  s_point_y = 0x0520;
  s_prev_y = 0x0500;
}

TEST_F(ReturnCarryTest, CheckNumbersOutsideTheTable) {
  // The table word is read at run time: check 2's entry pointing at check 10.
  gh_put(0x00, 0xDABA, {0x80, 0xDA});
  landing(2, 0x1400, 0, 0x1E00, 0x0100);
  check();
  EXPECT_EQ(s_setup_points, std::vector<int>({0x4E}));
  // Check 14: the word after the table, a known check, runs natively.
  gh_put(0x00, 0xDAC6, {0x25, 0xDA});
  landing(14, 0, 0, 0x1700, 0x0100);
  s_setup_points.clear();
  check();
  EXPECT_EQ(s_setup_points, std::vector<int>({0x1A}));
  // Check 16 (and an odd number) point elsewhere: the interpreter runs the ROM code there.
  gh_put(0x00, 0xDAC8, {0x00, 0x91});
  gh_put(0x00, 0x9100, {0xE2, 0x20, 0xA9, 0x5A, 0x8D, 0xF0, 0x0E, 0x60});
  gh_put(0x00, 0xDAB9, {0x00, 0x91});  // odd number 1: the word $9100 across two entries
  for (uint8_t number : {16, 1}) {
    landing(number, 0, 0, 0x1700, 0x0100);
    w8(0x0EF0, 0);
    s_setup_points.clear();
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    uint16_t s = g_cpu.s;
    uint64_t hits = interp_tier_hit_count();
    zv_push16(&g_cpu, 0x8FFF);
    g_cpu.pushed_return_size = 2;
    bank_00_D9C8_M1X1(&g_cpu);
    EXPECT_GT(interp_tier_hit_count(), hits) << (int)number;
    EXPECT_EQ(r8(0x0EF0), 0x5A) << (int)number;
    EXPECT_TRUE(s_setup_points.empty());
    EXPECT_EQ(g_cpu.s, s);
  }
}

TEST_F(ReturnCarryTest, LandingToSetDown) {
  // A jump that lands in check 2's zone: take-off X $1400, landing at ($0003, $0500).
  gh_stub(0x00AA97, kGhRts);
  landing(2, 0x1400, 0x0480, 0x0003, 0x0500);
  w8(0x0BD1, 0x0F);  // $40 steps up to the return heading $4F
  w8(0x0BC1, 0x00);
  w16(0x0B20, 0x0000);
  check();
  EXPECT_EQ(r8(0x0EE6), 0xFF);
  EXPECT_EQ(r8(0x0D00), 0x0F);
  EXPECT_EQ(r16(0x0EE2), 0x1FF5) << "the midpoint, across X = 0 from the player";
  EXPECT_EQ(r16(0x0EE0), 0x0510);
  EXPECT_EQ(r8(0x0EE5), 0x4F);
  // The frames: the controls are $10 while the flag is set, the service sequence carries;
  // between frames the position step keeps X in 13 bits and Y in 12 (as the physics does).
  int frames = 0, top = 0;
  bool turned_before_lowering = false;
  while (r8(0x0EE6) != 0 && frames < 400) {
    w8(0x0B10, 0x10);
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    cycles_of(bank_00_B61B_M1X1);
    w16(0x0B70, r16(0x0B70) & 0x1FFF);
    w16(0x0B90, r16(0x0B90) & 0x0FFF);
    if (r8(0x0BC1) > top) top = r8(0x0BC1);
    if (r8(0x0BC1) < top && r8(0x0BD1) == 0x4F) turned_before_lowering = true;
    frames++;
  }
  EXPECT_EQ(r8(0x0EE6), 0x00) << frames;
  EXPECT_EQ(top, 0x20) << "lifted";
  EXPECT_TRUE(turned_before_lowering);
  EXPECT_EQ(r8(0x0BD1), 0x4F);
  EXPECT_EQ(r16(0x0B70), 0x1FF5);
  EXPECT_EQ(r16(0x0B90), 0x0510);
  EXPECT_EQ(r8(0x0BC1), 0x04) << "set down";
  EXPECT_EQ(r8(0x00F3), 0x23);
}

}  // namespace
