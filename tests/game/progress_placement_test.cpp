// Placement around the player and the race field window ($DED0) with the distance test
// ($DFC5), the kind of a lapped vehicle ($E1AE) and the rivals' speed-index offsets ($E2C6).
#include <algorithm>
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/stub_calls.h"
#include "tests/game/ram_cells.h"

namespace {

// The target fetch's stand-in: the target point of course point Y for slot X is
// ($4000 + 16 Y, $6000 + Y) with direction Y XOR $5A; it keeps X and the point's flags.
struct FetchCall {
  int calls;
  uint8_t x, y;
};
FetchCall s_fetch;
ZevazeResult fake_e309(CpuContext *ctx) {
  ZV_ENTER(0x00E309);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_E309_M1X1", ctx);
  uint8_t x = (uint8_t)ctx->x, y = (uint8_t)ctx->y;
  s_fetch = {s_fetch.calls + 1, x, y};
  w16((uint16_t)(0x1080 + x), (uint16_t)(0x4000 + 16 * y));
  w16((uint16_t)(0x108E + x), (uint16_t)(0x6000 + y));
  w8((uint16_t)(0x109D + x), (uint8_t)(y ^ 0x5A));
  ZV_RTS(0x00E309);
}

struct PlacementTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Place limits per lap 0-4, target ranks per lapped count, lapped vehicles due per lap,
    // points ahead per lapped counter (its last three bytes are the list offsets by count).
    gh_put(0x00, 0xDECB, {0x09, 0x06, 0x07, 0x08, 0x0A});
    gh_put(0x00, 0xDFBD, {0x03, 0x02, 0x03, 0x00, 0x01, 0x02, 0x02, 0x02});
    gh_put(0x00, 0xE134, {0x02, 0x03, 0x05, 0x04, 0x07, 0x06, 0x08, 0x04});
    s_fetch = {};
    gh_stub_fn(0x00E309, fake_e309);
    gh_stub(0x00E8E4, kGhRts);
    // Thresholds $1076/$1078/$107A/$107C.
    w16(0x1076, 0x1211);
    w16(0x1078, 0x2221);
    w16(0x107A, 0x3231);
    w16(0x107C, 0x4241);
    w8(0x00AD, 0x40);  // course point bound
    w8(0x0058, 0x01);  // not the field window unless a test says so
  }
  static void order(std::initializer_list<uint8_t> offsets) {
    int k = 0;
    for (uint8_t o : offsets) w16((uint16_t)(0x1150 + 2 * k++), o);
  }
  static uint64_t run() {
    set_mx();
    return cycles_of(bank_00_DED0_M1X1);
  }
  static void set_mx() {
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
  }
  static void expect_exit() {
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(g_cpu.db, 0);
  }
};

// ---- the frame's threshold and the early returns ----

TEST_F(PlacementTest, ThresholdOfTheFrameFromFlagsLapAndPlace) {
  struct Case {
    const char *name;
    uint8_t flags, lap, place;
    uint16_t expect;
  } cases[] = {
      {"course point flag bit 7", 0x80, 0x01, 0x09, 0x4241},
      {"before the first lap line", 0x00, 0xFF, 0x09, 0x1211},
      {"place 5", 0x00, 0x01, 0x05, 0x1211},
      {"place 6, lap limit 6", 0x00, 0x01, 0x06, 0x3231},
      {"place 6, lap limit 7", 0x00, 0x02, 0x06, 0x2221},
      {"place 7, lap limit 7", 0x00, 0x02, 0x07, 0x3231},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w8(0x10AA, c.flags);
    w8(0x0D40, c.lap);
    w8(0x0DC8, c.place);
    // The player slides fast: step 5 ends the frame right after the threshold.
    w8(0x0D51, 0x80);
    w8(0x0B21, 0x05);
    w8(0x0DCA, 0x77);
    run();
    expect_exit();
    EXPECT_EQ(r16(0x003E), c.expect);
    EXPECT_EQ(r8(0x0DCA), 0x77) << "returned before the half-course flag";
  }
}

TEST_F(PlacementTest, AllInViewDoesNothingAtAll) {
  order({2, 4, 0, 6, 8});
  w8(0x0B02, 0x80);
  w8(0x0B04, 0x80);
  w8(0x1060, 0x03);
  w8(0x1054, 0x05);
  w8(0x0D12, 0x99);
  w8(0x0DCA, 0x77);
  w16(0x003E, 0xBEEF);
  std::vector<uint8_t> before(g_ram, g_ram + 0x2000);
  // [$DED0] SEP (3) LDA (4) CMP (2) BNE (2) = 11; [$DED9] RTS (6) = 6
  EXPECT_EQ(run(), 11u + 6u);
  std::vector<uint8_t> after(g_ram, g_ram + 0x2000);
  for (int a = 0; a < 0x2000; a++) {
    if (a >= 0x100 && a < 0x200) continue;
    ASSERT_EQ(after[a], before[a]) << "cell $" << std::hex << a;
  }
}

TEST_F(PlacementTest, FastSlideCycles) {
  gh_stub(0x00E2C6, kGhRts);
  w8(0x10AA, 0x80);
  w8(0x0D51, 0x80);
  w8(0x0B21, 0x05);
  // [$DED0] 11 + taken 1; [$DEDA] JSR (6) + stand-in (6); [$DEDD] LDY (2) LDA (4) BPL (2) = 8;
  // [$DEE4] LDY (2) BRA (3) = 5; [$DEFD] LDA (4) STA (3) LDA (4) STA (3) LDX (4) BNE (2) = 20;
  // [$DF0C] LDA (4) BPL (2) = 6; [$DF11] LDA (4) CMP (2) BCS (2) = 8 + taken 1; [$DF2F] RTS 6.
  EXPECT_EQ(run(), 11u + 1 + 6 + 6 + 8 + 5 + 20 + 6 + 8 + 1 + 6);
}

// ---- the speed-index offsets of the rivals ($E2C6) ----

TEST_F(PlacementTest, RivalSpeedOffsetsByOrder) {
  struct Case {
    const char *name;
    uint8_t rivals, rank, place;
    std::initializer_list<uint8_t> list;
    uint8_t generic_mask;  // slots (bit = slot) with status bit 6
    uint8_t expect[5];     // $0D10 + 2 x slot for slots 0-4 ($EE = untouched)
  } cases[] = {
      {"three rivals", 3, 3, 3, {2, 4, 0, 6, 8}, 1 << 4, {0xEE, 0x08, 0x04, 0x00, 0xEE}},
      {"two rivals, rank 3", 2, 3, 3, {2, 4, 0, 6, 8}, 1 << 4 | 1 << 3, {0xEE, 0x04, 0x00, 0xEE, 0xEE}},
      {"two rivals, rank 2", 2, 2, 2, {2, 0, 4, 6, 8}, 1 << 4 | 1 << 3, {0xEE, 0x08, 0x04, 0xEE, 0xEE}},
      {"one rival, place 2", 1, 2, 2, {4, 0, 2, 6, 8}, 0x1C, {0xEE, 0x08, 0xEE, 0xEE, 0xEE}},
      {"one rival, place 3", 1, 3, 3, {4, 6, 0, 2, 8}, 0x1C, {0xEE, 0x00, 0xEE, 0xEE, 0xEE}},
      {"offsets wrap below 0", 0, 1, 4, {0, 8, 6, 4, 2}, 0x00, {0xEE, 0xF4, 0xF8, 0xFC, 0x00}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int s = 0; s < 5; s++) {
      w8((uint16_t)(0x0D10 + 2 * s), 0xEE);
      w8((uint16_t)(0x0B00 + 2 * s), (c.generic_mask >> s & 1) ? 0xC0 : 0x80);
    }
    w8(0x1060, c.rivals);
    w8(0x10E0, c.rank);
    w8(0x0DC8, c.place);
    order(c.list);
    set_mx();
    cycles_of(bank_00_E2C6_M1X1);
    EXPECT_EQ(g_cpu.x, 0x0A);
    for (int s = 0; s < 5; s++) EXPECT_EQ(r8((uint16_t)(0x0D10 + 2 * s)), c.expect[s]) << "slot " << s;
  }
}

// ---- the distance test ($DFC5) ----

TEST_F(PlacementTest, DistanceTestComparesWholeWords) {
  struct Case {
    uint16_t distance, threshold;
    uint8_t carry, zero;
  } cases[] = {
      {0x1A00, 0x19FF, 1, 0}, {0x19FF, 0x1A00, 0, 0}, {0x1A00, 0x1A00, 1, 1},
      {0x1A01, 0x1A02, 0, 0}, {0xFFFF, 0x0000, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    w16(0x11A6, c.distance);
    w16(0x003E, c.threshold);
    set_mx();
    g_cpu.x = 0x06;
    uint64_t cycles = cycles_of(bank_00_DFC5_M1X1);
    EXPECT_EQ(g_cpu.flag_c, c.carry);
    EXPECT_EQ(g_cpu.flag_z, c.zero);
    // High bytes differ: LDA (4) CMP (3) BEQ (2) RTS (6) = 15; equal: 9 + taken 1 +
    // LDA (4) CMP (3) RTS (6) = 23.
    EXPECT_EQ(cycles, (c.distance >> 8) == (c.threshold >> 8) ? 23u : 15u);
  }
}

// ---- the pull-up ----

struct PullUpTest : PlacementTest {
  void SetUp() override {
    PlacementTest::SetUp();
    // Player second; slot 2 (offset 4) right behind, out of view and far enough.
    order({2, 0, 4, 6, 8});
    w8(0x10E0, 0x02);
    w8(0x0D00, 0x14);
    w8(0x0D40, 0x02);
    w8(0x0B04, 0x80);
    w8(0x0B05, 0x00);
    w8(0x0D04, 0x0A);
    w8(0x11A5, 0x0A);
    w16(0x0B24, 0x0733);
    w8(0x0D45, 0x01);
    w8(0x0CF2, 0x00);
    w8(0x105D, 0x0C);
  }
};

TEST_F(PullUpTest, VehicleBehindLandsOnePointBehindThePlayer) {
  run();
  expect_exit();
  EXPECT_EQ(r8(0x0D12), 0x0C) << "slot 1's offset outside race type 0";
  EXPECT_EQ(r8(0x1055), 0x04);
  EXPECT_EQ(r8(0x106A), 0x04);
  EXPECT_EQ(r8(0x106B), 0x14);
  EXPECT_EQ(r8(0x0B05), 0xA0) << "pulled up and behind";
  EXPECT_EQ(r8(0x0D04), 0x13);
  EXPECT_EQ(r8(0x0D44), 0x02);
  EXPECT_EQ(r8(0x0F84), 0x02);
  EXPECT_EQ(r8(0x0D45), 0x00);
  EXPECT_EQ(s_fetch.calls, 1);
  EXPECT_EQ(s_fetch.x, 0x04);
  EXPECT_EQ(s_fetch.y, 0x13);
  EXPECT_EQ(r16(0x0B74), 0x4000 + 16 * 0x13);
  EXPECT_EQ(r16(0x0B94), 0x6000 + 0x13);
  EXPECT_EQ(r16(0x0B24), 0x0000);
  EXPECT_EQ(r8(0x1062), 0x04);
  EXPECT_EQ(r8(0x0B04), 0x84);
  EXPECT_EQ(r8(0x0DCA), 0x00) << "player below half the course";
}

TEST_F(PullUpTest, ConditionsThatKeepTheVehicleWhereItIs) {
  struct Case {
    const char *name;
    uint16_t cell;
    uint8_t value;
  } cases[] = {
      {"in view", 0x0B05, 0x08},
      {"on the player's course point", 0x0D04, 0x14},
      {"too near", 0x11A5, 0x09},
      {"player travels the wrong way", 0x0B01, 0x01},
      {"player's course point flag bit 7", 0x10AA, 0x80},
      {"player last in the window: the list end reads the player", 0x10E0, 0x05},
      {"front-end byte bit 7", 0x0CF2, 0x80},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    w8(c.cell, c.value);
    run();
    EXPECT_EQ(s_fetch.calls, 0);
    EXPECT_EQ(r8(0x1062), 0x00);
    EXPECT_EQ(r8(0x0D04), c.cell == 0x0D04 ? 0x14 : 0x0A);
  }
}

TEST_F(PullUpTest, SameVehicleWaitsUntilThePlayerMovesOn) {
  w8(0x106A, 0x04);
  w8(0x106B, 0x14);
  run();
  EXPECT_EQ(s_fetch.calls, 0) << "player still on the point of the last pull-up";
  w8(0x0B04, 0x00);
  w8(0x0D00, 0x15);
  run();
  EXPECT_EQ(s_fetch.calls, 0) << "that vehicle's slot is inactive";
  w8(0x0B04, 0x80);
  run();
  EXPECT_EQ(s_fetch.calls, 1);
  EXPECT_EQ(r8(0x0D04), 0x14);
  EXPECT_EQ(r8(0x106B), 0x15);
  // The half-course flag: $40 / 2 = $20 is not below $15.
  EXPECT_EQ(r8(0x0DCA), 0x00);
  w8(0x1062, 0x00);
  w8(0x0D00, 0x21);
  w8(0x0D04, 0x00);
  w8(0x0B05, 0x00);
  run();
  EXPECT_EQ(r8(0x0DCA), 0xFF);
}

// ---- the slot being placed ----

struct PlacedCase {
  const char *name;
  uint8_t status, flags, point, in_order_point, hi, lo, target_flags, lap;
  // Results: 'B' one point back, 'F' one point forward, 'R' released.
  char action;
  uint8_t new_point, new_lap;
};

TEST_F(PlacementTest, PlacedSlotStepsOrIsReleased) {
  // Slot 3 (offset 6) is placed; the player was second at the pull-up ($1055 = 4), so the
  // vehicle two places later is at list offset 6: slot 4 (offset 8).
  const PlacedCase cases[] = {
      {"pulled up, in view", 0x84, 0xA8, 0x10, 0x30, 0xFF, 0xFF, 0, 2, 'B', 0x0F, 2},
      {"pulled up, in view at point 0", 0x84, 0xA8, 0x00, 0x30, 0xFF, 0xFF, 0, 0, 'B', 0x3F, 0xFF},
      {"pulled up, on the later vehicle's point", 0x84, 0xA0, 0x10, 0x10, 0x00, 0x00, 0, 2, 'R', 0x10, 2},
      {"pulled up, at the threshold", 0x84, 0xA0, 0x10, 0x30, 0x12, 0x11, 0, 2, 'R', 0x10, 2},
      {"pulled up, below the threshold", 0x84, 0xA0, 0x10, 0x30, 0x12, 0x10, 0, 2, 'B', 0x0F, 2},
      {"behind, in view", 0x84, 0x28, 0x10, 0x30, 0xFF, 0xFF, 0, 2, 'B', 0x0F, 2},
      {"behind, below the threshold", 0x84, 0x20, 0x10, 0x10, 0x11, 0xFF, 0, 2, 'B', 0x0F, 2},
      {"behind, above the threshold", 0x84, 0x20, 0x10, 0x10, 0x13, 0x00, 0, 2, 'R', 0x10, 2},
      {"ahead, in view", 0x84, 0x48, 0x10, 0x30, 0xFF, 0xFF, 0, 2, 'F', 0x11, 2},
      {"ahead, near", 0x84, 0x40, 0x10, 0x30, 0x1A, 0xFF, 0, 2, 'F', 0x11, 2},
      {"ahead, far enough", 0x84, 0x40, 0x10, 0x30, 0x1B, 0x00, 0, 2, 'R', 0x10, 2},
      {"ahead, too far", 0x84, 0x40, 0x10, 0x30, 0xFF, 0xFF, 0, 2, 'R', 0x10, 2},
      {"ahead, special on a flag-3 point", 0xE5, 0x40, 0x10, 0x30, 0xFF, 0xFF, 0x08, 2, 'F', 0x11, 2},
      {"ahead, plain on a flag-3 point", 0xC4, 0x40, 0x10, 0x30, 0xFF, 0xFF, 0x08, 2, 'R', 0x10, 2},
      {"ahead at the last point", 0x84, 0x48, 0x3F, 0x30, 0xFF, 0xFF, 0, 0xFF, 'F', 0x00, 0x00},
  };
  for (const PlacedCase &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    order({2, 0, 4, 8, 6});
    w8(0x1055, 0x04);
    w8(0x1062, 0x06);
    w8(0x0B06, c.status);
    w8(0x0B07, c.flags | 0x13);
    w8(0x0D06, c.point);
    w8(0x0D08, c.in_order_point);
    w8(0x11A7, c.hi);
    w8(0x11A6, c.lo);
    w8(0x10B0, c.target_flags);
    w8(0x0D46, c.lap);
    w8(0x0F86, c.lap);
    w8(0x0D47, 0x05);
    w8(0x0D57, 0x66);
    w8(0x0B16, 0x81);
    w8(0x10A3, 0x2B);
    w16(0x0BD6, 0x1111);
    w16(0x0BE6, 0x2222);
    w16(0x0B26, 0x0000);
    w8(0x0DCA, 0x77);
    w8(0x0B02, 0xC0);  // slot 1 generic: the rivals' offsets leave it alone
    w8(0x0D12, 0x99);
    gh_record(true);
    run();
    expect_exit();
    EXPECT_EQ(r8(0x0DCA), 0x77) << "no placement start while a slot is placed";
    EXPECT_EQ(r8(0x0D12), 0x99);
    EXPECT_EQ(r8(0x0D06), c.new_point);
    EXPECT_EQ(r8(0x0D46), c.new_lap);
    EXPECT_EQ(r8(0x0F86), c.new_lap);
    if (c.action == 'R') {
      EXPECT_EQ(s_fetch.calls, 0);
      EXPECT_EQ(r8(0x1062), 0x00);
      EXPECT_EQ(r8(0x0B07), 0x13);
      EXPECT_EQ(r8(0x0B06), c.status & 0xE1);
      EXPECT_EQ(r8(0x0D57), 0x00);
      EXPECT_EQ(r8(0x0B16), 0x00);
      if (c.status & 0x20) {
        EXPECT_EQ(r16(0x0BD6), 0x1111);
        EXPECT_EQ(r16(0x0BE6), 0x2222);
        EXPECT_EQ(r16(0x0B26), 0x0000);
      } else {
        EXPECT_EQ(r16(0x0BD6), 0x2B11);
        EXPECT_EQ(r16(0x0BE6), 0x2B22);
        EXPECT_EQ(r16(0x0B26), 0x0800);
      }
      EXPECT_EQ(stub_calls().back(), "bank_00_E8E4_M1X1");
    } else {
      EXPECT_EQ(s_fetch.calls, 1);
      EXPECT_EQ(s_fetch.y, c.new_point);
      EXPECT_EQ(r8(0x1062), 0x06);
      EXPECT_EQ(r8(0x0B07), c.flags | 0x13) << "marks kept while placed";
      EXPECT_EQ(r8(0x0B16), 0x81) << "control bits kept while placed";
      EXPECT_EQ(r16(0x0B76), 0x4000 + 16 * c.new_point);
      EXPECT_EQ(r16(0x0B96), 0x6000 + c.new_point);
      bool wrapped = c.new_lap != c.lap;
      EXPECT_EQ(r8(0x0D47), wrapped ? 0x00 : 0x05);
      EXPECT_EQ(gh_find_stub("bank_00_E8E4", 0), -1);
    }
  }
}

TEST_F(PlacementTest, StepForwardCycles) {
  gh_stub(0x00E2C6, kGhRts);
  w8(0x0D40, 0xFF);
  w8(0x1062, 0x06);
  w8(0x0B06, 0x84);
  w8(0x0B07, 0x48);
  w8(0x0D06, 0x10);
  // [$DED0] 11 + 1; [$DEDA] JSR 6 + stand-in 6; [$DEDD] 8 + 1; [$DEE8] LDX BMI 6 + 1;
  // [$DEFD] 20 + 1; [$DF6A] LDA BPL 6 + 1; [$DF87] BIT BNE 4; [$DF8B] BIT BNE 4 + 1;
  // [$DFAB] JMP 3; [$E244] LDA INC CMP BCC 11 + 1; [$E257] TAY STA BRA 10;
  // [$E275] JSR 6 + stand-in 6; [$E278] REP LDA STA LDA STA STZ STX SEP LDA ORA STA RTS 55.
  EXPECT_EQ(run(), 12u + 12 + 9 + 7 + 21 + 7 + 4 + 5 + 3 + 12 + 10 + 12 + 55);
  EXPECT_EQ(r8(0x0D06), 0x11);
}

TEST_F(PlacementTest, PulledUpWhenThePlayerWasFourthReadsThePlayerAfterTheList) {
  // $1055 = 8: the place two after the player's is the word after the list ($115A = 0).
  struct Case {
    uint8_t point, hi;
    bool released;
  } cases[] = {{0x20, 0x00, true}, {0x21, 0x00, false}, {0x21, 0x13, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.point);
    SetUp();
    order({2, 4, 6, 0, 8});
    w8(0x1055, 0x08);
    w8(0x1062, 0x08);
    w8(0x0B08, 0x84);
    w8(0x0B09, 0xA0);
    w8(0x0D00, 0x20);
    w8(0x0D08, c.point);
    w8(0x11A9, c.hi);
    run();
    EXPECT_EQ(r8(0x1062), c.released ? 0x00 : 0x08);
    EXPECT_EQ(r8(0x0D08), c.released ? c.point : (uint8_t)(c.point - 1));
  }
}

TEST_F(PlacementTest, ReleaseWithSpecialStatusKeepsHeading) {
  order({2, 0, 4, 8, 6});
  w8(0x1062, 0x06);
  w8(0x0B06, 0xA4);
  w8(0x0B07, 0x40);
  w8(0x11A7, 0x1B);
  w16(0x0BD6, 0x1111);
  w16(0x0B26, 0x0000);
  run();
  EXPECT_EQ(r8(0x0B06), 0xA0);
  EXPECT_EQ(r16(0x0BD6), 0x1111);
  EXPECT_EQ(r16(0x0B26), 0x0000);
}

// ---- the field window (race type 0) ----

struct WindowTest : PlacementTest {
  void SetUp() override {
    PlacementTest::SetUp();
    w8(0x0058, 0x00);
    // Race setup: three rivals in slots 1-3 with models $0A, $0B, $0C, one generic in slot 4.
    for (int s = 1; s <= 4; s++) {
      w8((uint16_t)(0x0B00 + 2 * s), s == 4 ? 0xC0 : 0x80);
      w8((uint16_t)(0x1131 + 2 * s), s == 4 ? 0x01 : (uint8_t)(0x09 + s));
      w8((uint16_t)(0x11A1 + 2 * s), 0xFF);
      w8((uint16_t)(0x0D00 + 2 * s), (uint8_t)(0x10 + s));
      w8((uint16_t)(0x0D40 + 2 * s), 0x01);
    }
    w8(0x1060, 0x03);
    w8(0x1064, 0x04);
    w8(0x1065, 0x02);
    w8(0x1066, 0x03);
    w8(0x0D40, 0x00);
    w8(0x0D00, 0x20);
    w8(0x0B00, 0x80);
  }
};

TEST_F(WindowTest, LeaderParkedAndNewVehiclesPlacedBehind) {
  // Player third, rank above the target 3 for lap 0 ... no: rank 4 > 3, so the leader goes.
  order({2, 4, 6, 0, 8});
  w8(0x10E0, 0x04);
  run();
  EXPECT_EQ(r8(0x10D4), 0x01);
  EXPECT_EQ(r8(0x1101), 0x80) << "parked status";
  EXPECT_EQ(r8(0x1119), 0x0A) << "parked model";
  EXPECT_EQ(r8(0x1060), 0x02);
  // A new generic vehicle, first after race setup: model 1, lane 2, palette 2.
  EXPECT_EQ(r8(0x0B02), 0xC4);
  EXPECT_EQ(r8(0x1133), 0x01);
  EXPECT_EQ(r8(0x1132), 0x02);
  EXPECT_EQ(r8(0x0C43), 0x02);
  EXPECT_EQ(r8(0x10BE), 0xFF);
  // Placed 3 points behind the vehicle at list offset $E139 + 0 = 6 (slot 0: the player).
  EXPECT_EQ(r8(0x0D02), 0x1D);
  EXPECT_EQ(r8(0x0B03), 0x20);
  EXPECT_EQ(r8(0x1062), 0x02);

  // The next removal: the leader is now slot 2; model 0, lane 1, palette 0.
  w8(0x1062, 0x00);
  order({4, 6, 2, 0, 8});
  run();
  EXPECT_EQ(r8(0x10D4), 0x02);
  EXPECT_EQ(r8(0x1102), 0x80);
  EXPECT_EQ(r8(0x111A), 0x0B);
  EXPECT_EQ(r8(0x1060), 0x01);
  EXPECT_EQ(r8(0x1135), 0x00);
  EXPECT_EQ(r8(0x1134), 0x01);
  EXPECT_EQ(r8(0x0C45), 0x00);
  // Behind the vehicle at list offset 6 (slot 0).
  EXPECT_EQ(r8(0x0D04), 0x1D);
}

TEST_F(WindowTest, RemovalTakesARivalFromTheRivalStack) {
  order({2, 4, 6, 0, 8});
  w8(0x10E0, 0x04);
  w8(0x10E1, 0x02);
  w8(0x10E3, 0x0E);
  w8(0x10E4, 0x0D);
  w8(0x1060, 0x01);
  run();
  EXPECT_EQ(r8(0x10E1), 0x01);
  EXPECT_EQ(r8(0x1060), 0x01) << "one rival left, one came back";
  EXPECT_EQ(r8(0x0B02), 0x84);
  EXPECT_EQ(r8(0x1133), 0x0D);
  EXPECT_EQ(r8(0x1132), 0x00);
  EXPECT_EQ(r8(0x0C43), (0x0D | 4) * 2);
}

TEST_F(WindowTest, LeaderStaysWhenItCannotLeave) {
  struct Case {
    const char *name;
    uint16_t cell;
    uint8_t value;
  } cases[] = {
      {"in view", 0x0B02, 0x88},
      {"near", 0x11A3, 0x1A},
      {"course point flag bit 7", 0x10AC, 0x80},
      {"parked stack full", 0x10D4, 23},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    order({2, 4, 6, 0, 8});
    w8(0x10E0, 0x04);
    w8(c.cell, c.value);
    uint8_t parked = r8(0x10D4);
    run();
    EXPECT_EQ(r8(0x10D4), parked);
    EXPECT_EQ(r8(0x1060), 0x03);
    EXPECT_EQ(r8(0x1062), 0x00);
    EXPECT_EQ(s_fetch.calls, 0);
  }
}

TEST_F(WindowTest, ParkedVehiclesComeBackAheadOfTheLeader) {
  // Rank 2 below the target 3: a parked vehicle takes the slot at list offset $E139 = 6.
  order({2, 0, 4, 6, 8});
  w8(0x10E0, 0x02);
  w8(0x10D4, 0x02);
  w8(0x1101, 0xC0);
  w8(0x1119, 0x07);
  w8(0x1102, 0x80);
  w8(0x111A, 0x0F);
  w8(0x0D02, 0x3E);
  w8(0x0D42, 0x03);
  run();
  // Slot 3 (a rival, model $0C) goes onto the rival stack; the parked rival returns.
  EXPECT_EQ(r8(0x10E1), 0x01);
  EXPECT_EQ(r8(0x10E3), 0x0C);
  EXPECT_EQ(r8(0x10D4), 0x01);
  EXPECT_EQ(r8(0x1060), 0x03);
  EXPECT_EQ(r8(0x0B06), 0x84);
  EXPECT_EQ(r8(0x1137), 0x0F);
  EXPECT_EQ(r8(0x1136), 0x00);
  EXPECT_EQ(r8(0x0C47), 0x1E);
  // Three points ahead of the leader at point $3E: past the bound, point 0 of the next lap.
  EXPECT_EQ(r8(0x0D06), 0x00);
  EXPECT_EQ(r8(0x0D46), 0x04);
  EXPECT_EQ(r8(0x0F86), 0x04);
  EXPECT_EQ(r8(0x0B07), 0x40);

  // The parked generic vehicle: a new model from $10BE, not its parked one.
  w8(0x1062, 0x00);
  order({6, 2, 0, 8, 4});
  w8(0x0D06, 0x05);
  w8(0x0B06, 0x80);
  run();
  EXPECT_EQ(r8(0x10D4), 0x00);
  EXPECT_EQ(r8(0x0B08), 0xC4);
  EXPECT_EQ(r8(0x1139), 0x01);
  EXPECT_EQ(r8(0x1138), 0x02);
  EXPECT_EQ(r8(0x0C49), 0x02);
  EXPECT_EQ(r8(0x0D08), 0x08);
  EXPECT_EQ(r8(0x0D48), 0x04) << "on the leader's lap";
}

TEST_F(WindowTest, PlacementAheadComparesAfterTheEightBitWrap) {
  // Bound $FF, leader on point $FE: $FE + 3 wraps to 1, which is below the bound: point 1 on
  // the leader's own lap.
  w8(0x00AD, 0xFF);
  order({2, 0, 4, 6, 8});
  w8(0x10E0, 0x02);
  w8(0x10D4, 0x01);
  w8(0x1101, 0xC0);
  w8(0x0D02, 0xFE);
  w8(0x0D42, 0x03);
  run();
  EXPECT_EQ(r8(0x1062), 0x06);
  EXPECT_EQ(r8(0x0D06), 0x01);
  EXPECT_EQ(r8(0x0D46), 0x03);
}

TEST_F(WindowTest, NothingParkedRunsThePullUp) {
  order({2, 0, 4, 6, 8});
  w8(0x10E0, 0x02);
  w8(0x0D04, 0x0A);
  w8(0x11A5, 0x0A);
  run();
  EXPECT_EQ(r8(0x0B05), 0xA0);
  EXPECT_EQ(r8(0x0D04), 0x1F);
  EXPECT_EQ(r8(0x1062), 0x04);
}

TEST_F(WindowTest, LappedVehiclesAndTheirKinds) {
  // Lap 2, one lapped vehicle due ($DFC0 + 2 = 2), none brought in: the vehicle at list offset
  // $E139 = 6 (slot 3, a rival) becomes a plain lapped vehicle.
  order({2, 0, 4, 6, 8});
  w8(0x0D40, 0x02);
  w8(0x10E0, 0x02);
  w8(0x1061, 0x00);
  w8(0x0D00, 0x3D);
  run();
  EXPECT_EQ(r8(0x10D5), 0x01);
  EXPECT_EQ(r8(0x10E1), 0x01);
  EXPECT_EQ(r8(0x10E3), 0x0C);
  EXPECT_EQ(r8(0x1060), 0x02);
  EXPECT_EQ(r8(0x0B06), 0xC4) << "$C0 AND $DC, then being placed";
  EXPECT_EQ(r8(0x0C47), 0x04);
  EXPECT_EQ(r8(0x1065), 0x01);
  // $1061 - 1 = $FF: points $E134 + 7 = 4, model 1, lane 2.
  EXPECT_EQ(r8(0x1061), 0xFF);
  EXPECT_EQ(r8(0x1137), 0x01);
  EXPECT_EQ(r8(0x1136), 0x02);
  EXPECT_EQ(r8(0x0B07), 0x53);
  // From the player's point $3D by 4: past the bound, point 0 on the player's own lap.
  EXPECT_EQ(r8(0x0D06), 0x00);
  EXPECT_EQ(r8(0x0D46), 0x02);
  EXPECT_EQ(r8(0x0F86), 0x02);

  // A special one: $1065 = 0 and $1064 = 1.
  SetUp();
  order({2, 0, 4, 6, 8});
  w8(0x0D40, 0x02);
  w8(0x10E0, 0x02);
  w8(0x1065, 0x00);
  w8(0x1064, 0x01);
  w8(0x0051, 0x81);
  w8(0x1061, 0x03);
  w8(0x0D00, 0x10);
  run();
  EXPECT_EQ(r8(0x0B06), 0xE5);
  EXPECT_EQ(r8(0x0C47), 0x06);
  EXPECT_EQ(r8(0x1064), 0x04);
  EXPECT_EQ(r8(0x1065), 0x03 + 1 + 1);
  // $1061 - 1 = 2: points $E134 + 2 = 5, model 0, lane 1.
  EXPECT_EQ(r8(0x1137), 0x00);
  EXPECT_EQ(r8(0x1136), 0x01);
  EXPECT_EQ(r8(0x0D06), 0x15);
  EXPECT_EQ(r8(0x0D46), 0x01);
}

TEST_F(WindowTest, LappedStepFindsThePlayerOrAVehicleInView) {
  // The player holds list offset 6: the removal is tried instead (rank 4 is not the target).
  order({2, 4, 6, 0, 8});
  w8(0x0D40, 0x02);
  w8(0x10E0, 0x04);
  run();
  EXPECT_EQ(r8(0x10D5), 0x00);
  EXPECT_EQ(r8(0x10D4), 0x01);
  // The vehicle there is in view: nothing.
  SetUp();
  order({2, 0, 4, 6, 8});
  w8(0x0D40, 0x02);
  w8(0x0B06, 0x88);
  run();
  EXPECT_EQ(r8(0x10D5), 0x00);
  EXPECT_EQ(r8(0x1062), 0x00);
}

TEST_F(WindowTest, RecyclingLooksAtPlaceFourOrFive) {
  struct Case {
    const char *name;
    uint8_t frame, flags, hi;
    bool recycled;
  } cases[] = {
      {"place 4, bit 4 clear, at 4", 0x00, 0x03, 0x04, true},
      {"place 4, bit 4 clear, at 3", 0x00, 0x03, 0x03, false},
      {"place 4, not lapped", 0x00, 0x01, 0x20, false},
      {"place 4, in view", 0x00, 0x0B, 0x20, false},
      {"place 4, bit 4 set, near", 0x00, 0x13, 0xFE, false},
      {"place 4, bit 4 set, too far", 0x00, 0x13, 0xFF, true},
      {"place 5 with frame bit 7", 0x80, 0x03, 0x04, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Lap 1 with its one lapped vehicle brought in; slot 3 at place 4, slot 4 at place 5.
    order({2, 0, 4, 6, 8});
    w8(0x0D40, 0x01);
    w8(0x10D5, 0x01);
    w8(0x0051, c.frame);
    uint16_t slot = c.frame & 0x80 ? 8 : 6;
    w8((uint16_t)(0x0B00 + slot), 0xC0);
    w8((uint16_t)(0x0B01 + slot), c.flags);
    w8((uint16_t)(0x11A1 + slot), c.hi);
    run();
    EXPECT_EQ(r8(0x10D5), 0x01) << "recycling counts nothing";
    EXPECT_EQ(r8(0x1062), c.recycled ? slot : 0);
  }
}

TEST_F(WindowTest, RankComparedWithTheTargetOfTheLappedCount) {
  // $10D5 = 1 with frame bit 1 set: the rank is compared with $DFBD + 1 = 2; rank 3 removes.
  order({2, 4, 0, 6, 8});
  w8(0x0D40, 0x01);
  w8(0x10D5, 0x01);
  w8(0x10E0, 0x03);
  w8(0x0051, 0x02);
  run();
  EXPECT_EQ(r8(0x10D4), 0x01);
}

// ---- the rival invariant over a scripted race ----

TEST_F(WindowTest, RivalsAreNeverLostOverTwoHundredFrames) {
  uint32_t seed = 0x1234567;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const uint8_t kDistances[] = {0x00, 0x05, 0x0A, 0x1B, 0x40, 0xFF};
  int placed_frames = 0, removals = 0, returns = 0, lapped = 0;
  for (int frame = 0; frame < 200; frame++) {
    SCOPED_TRACE(frame);
    // The player's lap goes from before the first line to 4; its rank and the window order
    // shuffle; the vehicles' views and distances change.
    w8(0x0D40, (uint8_t)(frame / 40 - 1));
    w8(0x0051, (uint8_t)frame);
    uint8_t rank = (uint8_t)(1 + next(5));
    uint8_t slots[4] = {2, 4, 6, 8};
    for (int i = 3; i > 0; i--) std::swap(slots[i], slots[next(i + 1)]);
    int k = 0;
    for (int place = 1; place <= 5; place++) w16((uint16_t)(0x1150 + 2 * (place - 1)), place == rank ? 0 : slots[k++]);
    w8(0x10E0, rank);
    w8(0x0DC8, (uint8_t)(rank + r8(0x10D4)));
    w8(0x1054, (uint8_t)next(6));
    for (int s = 1; s <= 4; s++) {
      uint16_t x = (uint16_t)(2 * s);
      w8((uint16_t)(0x11A1 + x), kDistances[next(6)]);
      w8((uint16_t)(0x0B00 + x), (uint8_t)((r8((uint16_t)(0x0B00 + x)) & ~0x08) | (next(4) == 0 ? 0x08 : 0)));
      w8((uint16_t)(0x0B01 + x), (uint8_t)((r8((uint16_t)(0x0B01 + x)) & ~0x18) | (next(4) == 0 ? 0x08 : 0)));
    }
    uint8_t parked_before = r8(0x10D4);
    run();
    if (r8(0x1062)) placed_frames++;
    if (r8(0x10D4) > parked_before) removals++;
    if (r8(0x10D4) < parked_before) returns++;
    lapped = r8(0x10D5);

    // The rivals' models: in rival slots, on the rival stack and parked rivals.
    std::vector<uint8_t> models;
    int in_slots = 0;
    for (int s = 1; s <= 4; s++) {
      uint16_t x = (uint16_t)(2 * s);
      if (!(r8((uint16_t)(0x0B00 + x)) & 0x40)) {
        in_slots++;
        models.push_back(r8((uint16_t)(0x1131 + x)));
      }
    }
    for (int i = 1; i <= r8(0x10E1); i++) models.push_back(r8((uint16_t)(0x10E2 + i)));
    for (int i = 1; i <= r8(0x10D4); i++)
      if (!(r8((uint16_t)(0x1100 + i)) & 0x40)) models.push_back(r8((uint16_t)(0x1118 + i)));
    std::sort(models.begin(), models.end());
    ASSERT_EQ(in_slots, r8(0x1060));
    ASSERT_EQ(models, (std::vector<uint8_t>{0x0A, 0x0B, 0x0C}));
    ASSERT_LE(r8(0x10D4), 23);
    ASSERT_EQ(r8(0x0B00), 0x80) << "the player's slot is never given away";
  }
  EXPECT_GT(placed_frames, 0);
  EXPECT_GT(removals, 0);
  EXPECT_GT(returns, 0);
  EXPECT_GT(lapped, 0);
}

}  // namespace
