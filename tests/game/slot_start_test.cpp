// Vehicle slot start ($D2CF): the direction pass, the start grid of both race types (alone and
// with a second machine), the start order list, the segment tables, the course bits and the
// level parameter tables, and the calls it makes; checked cell by cell against a model of
// the routine's steps over a fixture ROM with distinct bytes.
#include <map>

#include "game/cells.h"
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/service_call.h"

namespace {

// The grid tables $02:FFC0-$02:FFFF: X offsets (17 entries from $FFC0), Y offsets by machine
// ($FFD0), sprite low bytes ($FFD2 + 2 x slot), second-machine bytes ($FFDA), machines
// ($FFDE, 17 entries), start places ($FFF6) and group bases ($FFFA). The tables overlap as
// they do in the game.
uint8_t grid(uint16_t a) {
  static const uint8_t kMachines[17] = {1, 3, 0, 2, 2, 0, 1, 3, 3, 2, 1, 0, 0, 1, 2, 3, 1};
  static const uint8_t kYOffsets[4] = {0x40, 0x51, 0x62, 0x73};
  static const uint8_t kSecond[4] = {0xC5, 0x41, 0x82, 0x0E};
  static const uint8_t kPlaces[4] = {3, 1, 4, 2};
  static const uint8_t kBases[3] = {0, 15, 30};
  if (a >= 0xFFC0 && a <= 0xFFCF) return (uint8_t)(0x18 + 0x0B * (a - 0xFFC0));
  if (a >= 0xFFD0 && a <= 0xFFD3) return kYOffsets[a - 0xFFD0];
  if (a >= 0xFFDA && a <= 0xFFDD) return kSecond[a - 0xFFDA];
  if (a >= 0xFFDE && a <= 0xFFEE) return kMachines[a - 0xFFDE];
  if (a >= 0xFFF6 && a <= 0xFFF9) return kPlaces[a - 0xFFF6];
  if (a >= 0xFFFA && a <= 0xFFFC) return kBases[a - 0xFFFA];
  return (uint8_t)(0xA0 + (a & 0x1F));  // sprite low bytes and filler
}
// Level tables $02:FB20-$02:FC2F.
uint8_t level_byte(uint16_t a) { return (uint8_t)(a * 7 + 3); }
const uint8_t kHandling[4] = {0x11, 0x22, 0x33, 0x44};

// The stand-ins for the point build (points are poked by the test; it leaves 16-bit
// registers as the build does) and the two halves of the vector direction.
ZevazeResult fake_d609(CpuContext *ctx) {
  ZV_ENTER(0x00D609);
  ZV_CHARGE(6);
  op_rep(ctx, 0x30);
  ZV_RTS(0x00D693);
}
uint8_t fake_direction(uint16_t x1, uint16_t y1, uint16_t x0, uint16_t y0) {
  return (uint8_t)(x1 - x0 + 5 * (y1 - y0));
}
ZevazeResult fake_e7a8(CpuContext *ctx) {
  ZV_ENTER(0x00E7A8);
  ZV_CHARGE(6);
  cpu_write8(ctx, 0, 0x0010, fake_direction(gh_peek16(0x7E0024), gh_peek16(0x7E0026),
                                            gh_peek16(0x7E0028), gh_peek16(0x7E002A)));
  ctx->y = 0x55;
  op_sep(ctx, 0x30);
  ZV_RTS(0x00E7A8);
}
ZevazeResult fake_e85e(CpuContext *ctx) {
  ZV_ENTER(0x00E85E);
  ZV_CHARGE(6);
  cpu_write8(ctx, 0, 0x001C, cpu_read8(ctx, 0, 0x0010));
  ZV_RTS(0x00E85E);
}

uint16_t point_x(int i) { return (uint16_t)(0x1000 + 0x0123 * i); }
uint16_t point_y(int i) { return (uint16_t)(0x0400 + 0x0031 * i); }

struct Inputs {
  uint8_t v, race_type, second, level, course, group;
  uint16_t sx, sy;
  uint8_t last;
};

// What the routine's steps write, cell by cell (bank $00 addresses).
std::map<uint16_t, uint8_t> model(const Inputs &in, uint8_t dp_d9) {
  std::map<uint16_t, uint8_t> m;
  auto w = [&](int a, int v) { m[(uint16_t)a] = (uint8_t)v; };
  uint8_t sxl = (uint8_t)in.sx, sxh = (uint8_t)(in.sx >> 8), syl = (uint8_t)in.sy,
          syh = (uint8_t)(in.sy >> 8);
  for (int s = 0; s < 5; s++) {
    int x = 4 * in.v + s, y = 2 * s;
    int sum = sxl + grid((uint16_t)(0xFFC0 + x));
    w(0x0B70 + y, sum);
    for (int a : {0x0BD0, 0x0BE0, 0x1130, 0x0B20, 0x0B21, 0x0C11, 0x0B00, 0x0B10}) w(a + y, 0);
    w(0x0C10 + y, 0xFF);
    w(0x1140 + y, 0xFF);
    w(0x0B71 + y, 0xFF + sxh + (sum >> 8));
    uint8_t k = grid((uint16_t)(0xFFDE + x));
    w(0x1131 + y, k);
    w(0x0C41 + y, (2 * k) | 8);
    w(0x0C40 + y, grid((uint16_t)(0xFFD2 + y)));
    int a = syl - 0x30 - (1 - (k >> 7));
    int carry = a >= 0;
    w(0x0B90 + y, (a & 0xFF) + grid((uint16_t)(0xFFD0 + k)) + carry);
    w(0x0B91 + y, syh);
    w(0x0D71 + y, kHandling[k]);
    w(0x0D00 + y, in.last);
    for (int b : {0x0BD1, 0x0BE1, 0x1E01}) w(b + y, 0x30);
    w(0x0CB0 + y, 0x83);
    w(0x0CB1 + y, 0xFC);
    if (in.race_type == 0) {
      w(0x0B00 + y, 0x80);
      w(0x0B01 + y, 0x04);
    }
  }
  w(0x0B08, 0);
  w(0x0B0A, 0);
  w(0x0B00, 0x88);
  if (in.race_type != 0) {
    w(0x0B81, 0);
    w(0x0BA1, 0);
    w(0x0C41, 8);
    int d = sxl - 0x10;
    int c1 = d >= 0;
    w(0x0B70, d);
    w(0x0B71, sxh);
    if (in.second & 0x80) {
      w(0x0B90, syl);
      w(0x0B91, syh);
    } else {
      w(0x1133, in.second);
      w(0x0C43, 0x0A);
      w(0x0B02, 0x80);
      w(0x0B03, 0x0C);
      w(0x0B72, m[0x0B70]);
      w(0x0B73, m[0x0B71]);
      int a = syl - 0x10 - (1 - c1);
      int c2 = a >= 0;
      w(0x0B92, a);
      w(0x0B90, (a & 0xFF) + 0x20 + c2);
      w(0x0B91, syh);
      w(0x0B93, syh);
    }
  } else {
    w(0x0B08, 0xC0);
    w(0x0B09, 0);
    w(0x1139, 0);
    w(0x0C48, 0x60);
    w(0x0C49, 0);
    w(0x1138, 1);
    w(0x0D79, 0x13);
    uint16_t x = (uint16_t)(in.sx - 0x160);
    w(0x0B78, x);
    w(0x0B79, x >> 8);
    w(0x0B98, syl);
    w(0x0B99, syh);
  }
  // Course bits from the front end's level.
  int i = (5 * in.level + in.course + grid((uint16_t)(0xFFFA + in.group))) & 0xFF;
  uint8_t bits = level_byte((uint16_t)(0xFB95 + i));
  w(0x1066, level_byte((uint16_t)(0xFBDA + i)));
  w(0x1065, level_byte((uint16_t)(0xFBDA + i)));
  for (int n = 0; n < 5; n++) w(0x104E + n, (bits >> n) & 1 ? 4 : 0);
  for (int a : {0x10D4, 0x10D5, 0x1062, 0x10BE, 0x1139}) w(a, 0);
  uint8_t k0 = m[0x1131];
  if (in.race_type == 0) {
    w(0x0DC8, grid((uint16_t)(0xFFF6 + k0)));
    w(0x1060, 3);
    w(0x10E1, 0);
    for (int x = 0; x < 8; x += 2) {
      int r = (grid((uint16_t)(0xFFF6 + m[(uint16_t)(0x1131 + x)])) - 1) & 0xFF;
      int e = (2 * r) & 0xFF;
      w(0x1150 + e, x);
      w(0x1160 + e, m[(uint16_t)(0x0D00 + x)]);
      w(0x1161 + e, 0xFF);
    }
    w(0x1158, 8);
    w(0x1168, m[0x0D08]);
    w(0x1169, 0xFF);
  } else {
    w(0x0DC8, 1);
    for (int x = 0; x < 12; x += 2) {
      w(0x1150 + x, x);
      w(0x1160 + x, x);
      w(0x1161 + x, x);
    }
  }
  for (int x = 0; x < 10; x += 2) {
    w(0x109C + x, 0);
    w(0x10AA + x, 0x10);
    w(0x10AB + x, 3);
    w(0x109D + x, 0x30);
    w(0x1080 + x, sxl);
    w(0x1081 + x, sxh);
    w(0x108E + x, m[(uint16_t)(0x0B90 + x)]);
    w(0x108F + x, m[(uint16_t)(0x0B91 + x)]);
  }
  w(0xAE, sxh);  // lap_line_block
  w(0xAF, syh);
  // Finish segment: point last - 1 (entry -1 for last = 0).
  int p = in.last - 1;
  uint16_t fx = p < 0 ? in.sx : point_x(p), fy = p < 0 ? in.sy : point_y(p);
  w(0x108C, fx);
  w(0x108D, fx >> 8);
  w(0x109A, fy);
  w(0x109B, fy >> 8);
  for (int a : {0x10B6, 0x107E, 0x10DE, 0x1057}) w(a, 0);
  w(0x10A9, 0x30);
  for (int a : {0x10DF, 0x1064, 0x10F0}) w(a, 4);
  int level = in.level;
  if (in.race_type != 0) {
    w(0x0D73, in.second == 0xFF ? 0x9B : kHandling[in.second]);
    uint8_t b = in.second == 0xFF ? dp_d9 : grid((uint16_t)(0xFFDA + in.second));
    w(0x105D, b & 0x0F);
    level = b >> 6;
    w(kLevelChoiceDp, level);
  }
  // Level tables: indices from the word level | race_type << 8, low byte only.
  int word = level | in.race_type << 8;
  auto x16 = [](uint16_t a) { return level_byte(a) * 16; };
  auto put16 = [&](int a, int v) {
    w(a, v);
    w(a + 1, v >> 8);
  };
  for (int j = 0; j < 3; j++) put16(0x1000 + 2 * j, x16((uint16_t)(0xFB38 + ((3 * word + j) & 0xFF))));
  for (int j = 0; j < 8; j++) put16(0x1026 + 2 * j, x16((uint16_t)(0xFB20 + ((8 * word + j) & 0xFF))));
  for (int j = 0; j < 16; j++)
    put16(0x1006 + 2 * j, x16((uint16_t)(0xFB41 + ((16 * (word & 0xFF) + j) & 0xFF))));
  for (int j = 0; j < 4; j++) {
    int x = (4 * word + j) & 0xFF;
    put16(0x1036 + 2 * j, x16((uint16_t)(0xFB71 + x)));
    put16(0x103E + 2 * j, x16((uint16_t)(0xFB7D + x)));
    put16(0x1046 + 2 * j, x16((uint16_t)(0xFB89 + x)));
    uint16_t a = (uint16_t)(0xFBC2 + ((2 * x) & 0xFF));
    put16(0x1076 + 2 * j, level_byte(a) | level_byte((uint16_t)(a + 1)) << 8);
  }
  return m;
}

struct SlotStartTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    for (uint32_t a = 0xFFC0; a <= 0xFFFF; a++) gh_put_byte(0x02, (uint16_t)a, grid((uint16_t)a));
    for (uint32_t a = 0xFB20; a <= 0xFC2F; a++) gh_put_byte(0x02, (uint16_t)a, level_byte((uint16_t)a));
    gh_put(0x00, 0xFA79, {0x11, 0x22, 0x33, 0x44});
    gh_put_byte(0x00, 0xFB78, 0x9B);
    gh_stub_fn(0x00D609, fake_d609);
    gh_stub_fn(0x00E7A8, fake_e7a8);
    gh_stub_fn(0x00E85E, fake_e85e);
    gh_stub(0x00D71D, kGhRts);
    for (int i = 0; i < 256; i++) {
      gh_poke(0x7E1200 + 2 * i, {(uint8_t)point_x(i), (uint8_t)(point_x(i) >> 8)});
      gh_poke(0x7E1400 + 2 * i, {(uint8_t)point_y(i), (uint8_t)(point_y(i) >> 8)});
    }
    // Cells the routine must leave alone.
    for (int s = 0; s < 6; s++) {
      gh_poke(0x7E0B80 + 2 * s, {0xE1, 0xE2});
      gh_poke(0x7E0BA0 + 2 * s, {0xE3, 0xE4});
      gh_poke(0x7E1E00 + 2 * s, {0xE5});
      gh_poke(0x7E0B01 + 2 * s, {0xE6});
    }
    gh_poke(0x7E10A8, {0xE7});
    gh_poke(0x7E10B7, {0xE8});
    gh_poke(0x7E0B0B, {0xE9});
  }
  static void choose(const Inputs &in) {
    gh_poke(0x7E0000 | kVehicleChoiceDp, {in.v});
    gh_poke(0x7E0000 | kRaceTypeDp, {in.race_type});
    gh_poke(0x7E0000 | kLevelChoiceDp, {in.level});
    gh_poke(0x7E0000 | kCourseChoiceDp, {in.course});
    gh_poke(0x7E0000 | kCourseGroupChoiceDp, {in.group});
    gh_poke(0x7E0000 | kSecondVehicleChoice, {in.second});
    gh_poke(0x7E11FE, {(uint8_t)in.sx, (uint8_t)(in.sx >> 8)});
    gh_poke(0x7E13FE, {(uint8_t)in.sy, (uint8_t)(in.sy >> 8)});
    gh_poke(0x7E0000 | kCourseLastPointDp, {in.last, 0x77});
  }
  static void run(uint8_t m) {
    set_widths(m, 1);
    g_cpu.db = 0x00;
    g_cpu.flag_c = 1;
    g_cpu.flag_v = 1;
    gh_record(true);
    uint64_t hits = interp_tier_hit_count();
    call_jsr(bank_00_D2CF);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
  }
  static void expect_cells(const std::map<uint16_t, uint8_t> &m) {
    int bad = 0;
    for (const auto &[a, v] : m)
      if (gh_peek(0x7E0000 | a) != v && bad++ < 12)
        ADD_FAILURE() << std::hex << "cell $" << a << " = $" << int(gh_peek(0x7E0000 | a)) << ", want $"
                      << int(v);
  }
  static void expect_exit(uint8_t m) {
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.flag_m, m) << "P restored";
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1);
    EXPECT_EQ(g_cpu.flag_v, 1);
    // The widget lists come last, with data bank $00 and 16-bit A, 8-bit index.
    int d71d = gh_find_stub("bank_00_D71D", 0);
    ASSERT_GE(d71d, 0);
    EXPECT_EQ(gh_log()[d71d].mx, 1);
    EXPECT_EQ(gh_log()[d71d].value, 0x00);
    EXPECT_EQ(gh_find_stub("bank_00_D71D", d71d + 1), -1);
  }
};

TEST_F(SlotStartTest, GridOfBothRaceTypesForEveryMachine) {
  const Inputs cases[] = {
      // v, race type, second, level, course, group, SX, SY, last point
      {2, 0, 0x01, 1, 3, 2, 0x1234, 0x0856, 9},    // the four machines and the special vehicle
      {0, 0, 0xFF, 0, 0, 0, 0x0C10, 0x0F20, 40},   // Y low byte $20: the subtraction borrows
      {3, 0, 0x00, 2, 4, 1, 0x1FF0, 0x0123, 200},  // the X sums carry into the high byte
      {1, 1, 0xFF, 2, 2, 1, 0x0A08, 0x0310, 5},    // alone; the X step borrows
      {1, 1, 0x02, 1, 1, 0, 0x0A48, 0x0305, 6},    // second machine; the Y step borrows
      {3, 1, 0x03, 0, 4, 2, 0x0A48, 0x0380, 1},    // last point 1: finish segment is point 0
      {0, 2, 0x01, 2, 0, 2, 0x1111, 0x0222, 0},    // race type 2; last point 0 reads entry -1
  };
  for (uint8_t m : {1, 0}) {
    for (const Inputs &in : cases) {
      SCOPED_TRACE(testing::Message() << "M" << int(m) << " v " << int(in.v) << " race type "
                                      << int(in.race_type) << " second " << int(in.second));
      TearDown();
      SetUp();
      choose(in);
      gh_poke(0x7E001D, {0xD1});
      run(m);
      expect_cells(model(in, 0));
      expect_exit(m);
      // Cells it does not write.
      for (int s = 0; s < 5; s++) {
        EXPECT_EQ(gh_peek16(0x7E0B80 + 2 * s), in.race_type != 0 && s == 0 ? 0x00E1 : 0xE2E1);
        EXPECT_EQ(gh_peek16(0x7E0BA0 + 2 * s), in.race_type != 0 && s == 0 ? 0x00E3 : 0xE4E3);
        EXPECT_EQ(gh_peek(0x7E1E00 + 2 * s), 0xE5);
        if (in.race_type != 0) EXPECT_EQ(gh_peek(0x7E0B01 + 2 * s), s == 1 && in.second < 0x80 ? 0x0C : 0xE6);
      }
      EXPECT_EQ(gh_peek(0x7E0B0B), 0xE9) << "slot 5 apart from its status";
      EXPECT_EQ(gh_peek(0x7E10A8), 0xE7);
      EXPECT_EQ(gh_peek(0x7E10B7), 0xE8);
      // The direction pass: entries 0-254 from point i and its predecessor; $16FF = DP $1D.
      for (int i = 0; i < 255; i++) {
        uint16_t x0 = i ? point_x(i - 1) : in.sx, y0 = i ? point_y(i - 1) : in.sy;
        if (gh_peek(0x7E1600 + i) != fake_direction(point_x(i), point_y(i), x0, y0)) {
          ADD_FAILURE() << "direction " << i;
          break;
        }
      }
      EXPECT_EQ(gh_peek(0x7E16FF), 0xD1);
    }
  }
}

TEST_F(SlotStartTest, CaseValuesOfTheGridAndTheLists) {
  // v = 2, race type 0: slots 0-3 take entries 8-11 (X offsets $70, $7B, $86, $91; machines
  // 3, 2, 1, 0), slot 4 entry 12 before the special vehicle replaces it.
  Inputs in = {2, 0, 0xFF, 1, 3, 2, 0x12F0, 0x0820, 9};
  choose(in);
  run(1);
  EXPECT_EQ(gh_peek16(0x7E0B70), 0x1260) << "$12F0 + $70 - $100";
  EXPECT_EQ(gh_peek(0x7E1131), 3);
  EXPECT_EQ(gh_peek16(0x7E0B00), 0x0488);
  EXPECT_EQ(gh_peek16(0x7E0B02), 0x0480);
  EXPECT_EQ(gh_peek16(0x7E0B06), 0x0480);
  EXPECT_EQ(gh_peek16(0x7E0B08), 0x00C0);
  EXPECT_EQ(gh_peek(0x7E0B0A), 0x00);
  EXPECT_EQ(gh_peek16(0x7E0B78), 0x1190) << "SX - $160";
  // Y of slot 0 (machine 3, Y offset $73): $20 - $31 = $EF (borrow), $EF + $73 + 0 = $62.
  EXPECT_EQ(gh_peek16(0x7E0B90), 0x0862);
  EXPECT_EQ(gh_peek(0x7E0C41), 0x0E) << "2 x 3 OR 8";
  // Machine 3 starts in place 2. The order list by places holds 2 x slot: slot 2 (machine 1,
  // place 1), slot 0 (place 2), slot 3 (machine 0, place 3), slot 1 (machine 2, place 4),
  // then slot 4.
  EXPECT_EQ(gh_peek(0x7E0DC8), 2);
  EXPECT_EQ(gh_peek(0x7E1150), 4);
  EXPECT_EQ(gh_peek(0x7E1152), 0);
  EXPECT_EQ(gh_peek(0x7E1154), 6);
  EXPECT_EQ(gh_peek(0x7E1156), 2);
  EXPECT_EQ(gh_peek(0x7E1158), 8);
  EXPECT_EQ(gh_peek16(0x7E1160), 0xFF09);
  // Course bits: I = 5 + 3 + 30 = 38; $02:FB95 + 38 = $FBBB.
  uint8_t bits = level_byte(0xFBBB);
  for (int n = 0; n < 5; n++) EXPECT_EQ(gh_peek(0x7E104E + n), (bits >> n) & 1 ? 4 : 0);
  EXPECT_EQ(gh_peek(0x7E1065), level_byte(0xFBDA + 38));
  EXPECT_EQ(gh_peek16(0x7E00AE), 0x0812);
}

TEST_F(SlotStartTest, CourseBitsAndLevelTablesOfTheRaceTypes) {
  // Course bit byte %00010101 at I = 0 (level 0, course 0, group 0); bits 5-7 ignored.
  gh_put_byte(0x02, 0xFB95, 0xF5);
  Inputs in = {0, 0, 0xFF, 0, 0, 0, 0x1000, 0x1000, 3};
  choose(in);
  run(1);
  const uint8_t want[5] = {4, 0, 4, 0, 4};
  for (int n = 0; n < 5; n++) EXPECT_EQ(gh_peek(0x7E104E + n), want[n]) << n;

  // A table byte of $FF gives $0FF0, whatever the byte after it.
  TearDown();
  SetUp();
  gh_put(0x02, 0xFB38 + 6, {0xFF, 0xAB});
  in = {0, 0, 0xFF, 2, 0, 0, 0x1000, 0x1000, 3};
  choose(in);
  run(1);
  EXPECT_EQ(gh_peek16(0x7E1000), 0x0FF0);

  // Race type 1, second machine 2 ($82: level 2): the word $0102 still gives the indices 6, 16,
  // 32 and 8; the course bits use the front end's level 0.
  TearDown();
  SetUp();
  in = {1, 1, 0x02, 0, 1, 1, 0x1000, 0x1000, 3};
  choose(in);
  run(1);
  EXPECT_EQ(gh_peek(0x7E0000 | kLevelChoiceDp), 2);
  EXPECT_EQ(gh_peek16(0x7E1000), level_byte(0xFB38 + 6) * 16);
  EXPECT_EQ(gh_peek16(0x7E1026), level_byte(0xFB20 + 16) * 16);
  EXPECT_EQ(gh_peek16(0x7E1006), level_byte(0xFB41 + 32) * 16);
  EXPECT_EQ(gh_peek16(0x7E1036), level_byte(0xFB71 + 8) * 16);
  EXPECT_EQ(gh_peek16(0x7E1076), level_byte(0xFBC2 + 16) | level_byte(0xFBC2 + 17) << 8);
  EXPECT_EQ(gh_peek(0x7E1065), level_byte(0xFBDA + 0 + 1 + 15));
  EXPECT_EQ(gh_peek(0x7E105D), 0x02);

  // Second machine 0 ($C5): level 3 reads one row past each level table.
  TearDown();
  SetUp();
  in = {1, 1, 0x00, 0, 1, 1, 0x1000, 0x1000, 3};
  choose(in);
  run(1);
  EXPECT_EQ(gh_peek(0x7E0000 | kLevelChoiceDp), 3);
  EXPECT_EQ(gh_peek16(0x7E1000), level_byte(0xFB38 + 9) * 16) << "the first entry of $FB41";
  EXPECT_EQ(gh_peek16(0x7E1046 + 6), level_byte(0xFB89 + 15) * 16) << "inside the $FB95 table";
  expect_cells(model(in, 0));
}

TEST_F(SlotStartTest, AloneTheSecondMachineIndexCarriesIntoBankThree) {
  // second_vehicle_choice $FF: $0D73 from $00:FB78, the second-machine byte from $02:FFDA + $FF
  // = $03:00D9, the work RAM cell DP $D9 (0 after the race-start clear: level 0).
  Inputs in = {3, 1, 0xFF, 2, 0, 0, 0x0800, 0x0800, 4};
  for (uint8_t d9 : {0x00, 0xC7}) {
    SCOPED_TRACE(int(d9));
    TearDown();
    SetUp();
    choose(in);
    gh_poke(0x7E00D9, {d9});
    run(1);
    EXPECT_EQ(gh_peek(0x7E0D73), 0x9B);
    EXPECT_EQ(gh_peek(0x7E0000 | kLevelChoiceDp), d9 >> 6);
    EXPECT_EQ(gh_peek(0x7E105D), d9 & 0x0F);
    expect_cells(model(in, d9));
  }
}

TEST_F(SlotStartTest, StartPlaceZeroWritesPastTheListAsTheProcessorWould) {
  // Machine 1 (slot 0 of row 0) with place 0: r = $FF, entry offset $FE in 8 bits.
  gh_put_byte(0x02, 0xFFF6 + 1, 0x00);
  Inputs in = {0, 0, 0xFF, 0, 0, 0, 0x1000, 0x1000, 3};
  choose(in);
  gh_poke(0x7E124E, {0x5A, 0x5A});
  gh_poke(0x7E125E, {0x5A, 0x5A});
  run(1);
  EXPECT_EQ(gh_peek(0x7E0DC8), 0);
  EXPECT_EQ(gh_peek(0x7E1150 + 0xFE), 0x00) << "slot 0";
  EXPECT_EQ(gh_peek(0x7E1160 + 0xFE), 3) << "its course progress";
  EXPECT_EQ(gh_peek(0x7E1161 + 0xFE), 0xFF);
}

}  // namespace
