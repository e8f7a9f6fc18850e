// The rival place marker and rear-vehicle indicator ($E9B0) with the indicator's smoothing
// step ($EA56).
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/ram_cells.h"

namespace {

struct IndicatorTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Blink masks by distance class 0-2, marker Y offsets by size class 5-7, tiles by place.
    gh_put(0x00, 0xEB49, {0x01, 0x02, 0x04, 0xF0, 0xF4, 0xF8, 0xD1, 0xD2, 0xD3});
    // Smoothing-rate thresholds: the words at $EA73 and $EA75.
    gh_put(0x00, 0xEA71, {0xEE, 0xEE, 0x00, 0x08, 0x00, 0x20});
    w16(0x1076, 0x4000);
    for (int i = 0; i < 16; i++) w8((uint16_t)(0x02D0 + i), 0x99);
    w8(0x040D, 0x5A);
    w8(0x10D1, 0xFE);
  }
  static uint64_t run() {
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    uint64_t n = cycles_of(bank_00_E9B0_M1X1);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    return n;
  }
  static void order(std::initializer_list<uint8_t> offsets) {
    int k = 0;
    for (uint8_t o : offsets) w16((uint16_t)(0x1150 + 2 * k++), o);
  }
  // A rival at slot offset x: status, size class, screen X, drawing Y.
  static void rival(uint16_t x, uint8_t status, uint8_t size, uint16_t screen_x, uint8_t y) {
    w8((uint16_t)(0x0B00 + x), status);
    w8((uint16_t)(0x0C31 + x), size);
    w16((uint16_t)(0x0C50 + x), screen_x);
    w8((uint16_t)(0x0C80 + x), y);
  }
  static std::vector<uint8_t> oam() { return std::vector<uint8_t>(g_ram + 0x02D0, g_ram + 0x02E0); }
};

TEST_F(IndicatorTest, GateLeavesEverySpriteAlone) {
  struct Case {
    uint8_t service, status;
    uint64_t cycles;
  } cases[] = {
      // [$E9B0] SEP (3) LDA (4) BNE (2) + taken 1; [$E9AF] RTS (6).
      {0x01, 0x00, 9 + 1 + 6},
      // ... BNE not taken; [$E9B7] LDA (4) BNE (2) + taken 1; [$E9AF] RTS (6).
      {0x00, 0x02, 9 + 6 + 1 + 6},
  };
  for (const Case &c : cases) {
    w8(0x00F3, c.service);
    w8(0x00C3, c.status);
    std::vector<uint8_t> before = oam();
    EXPECT_EQ(run(), c.cycles);
    EXPECT_EQ(oam(), before);
    EXPECT_EQ(r8(0x040D), 0x5A);
  }
}

TEST_F(IndicatorTest, MarkerOnTheFirstQualifyingRivalAhead) {
  struct Case {
    const char *name;
    uint8_t status, size;  // of the rival in place 3 (slot offset 6)
    bool on_place_3;
  } cases[] = {
      {"not drawn", 0x88, 8, false},
      {"drawn small", 0x88, 4, false},
      {"out of view", 0x80, 6, false},
      {"hidden", 0x8C, 6, false},
      {"size class 5", 0x88, 5, true},
      {"size class 7", 0x88, 7, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // The player last ($105E = 8, place 5); the walk skips place 4 (slot offset 8).
    order({2, 4, 6, 8, 0});
    w8(0x105E, 0x08);
    w8(0x0DC8, 0x05);
    rival(8, 0x88, 7, 0x0010, 0x10);
    rival(6, c.status, c.size, 0x0040, 0x30);
    rival(4, 0x88, 5, 0x00F8, 0x60);
    run();
    if (c.on_place_3) {
      uint8_t y = (uint8_t)(0x30 + (c.size == 5 ? 0xF0 : 0xF8));
      EXPECT_EQ(oam(), (std::vector<uint8_t>{0x40, y, 0xCE, 0x31, 0x48, y, 0xD3, 0x31, 0x80, 0x99, 0x99,
                                             0x99, 0x80, 0x99, 0x99, 0x99}));
      EXPECT_EQ(r8(0x040D), 0x50) << "marker X bit 8 clear; rear hidden";
    } else {
      // Place 2: X $0F8 and $100 (bit 2), Y $60 + $F0 wrapped to $50, the place-2 tile.
      EXPECT_EQ(oam(), (std::vector<uint8_t>{0xF8, 0x50, 0xCE, 0x31, 0x00, 0x50, 0xD2, 0x31, 0x80, 0x99, 0x99,
                                             0x99, 0x80, 0x99, 0x99, 0x99}));
      EXPECT_EQ(r8(0x040D), 0x54);
    }
  }
}

TEST_F(IndicatorTest, MarkerHiddenOrWrappedOnScreen) {
  // The player in place 1: nobody ahead.
  order({0, 2, 4, 6, 8});
  w8(0x105E, 0x00);
  w8(0x0DC8, 0x01);
  w8(0x040D, 0xA0);
  w8(0x1062, 0x02);  // the rival behind is being placed: rear hidden too
  run();
  EXPECT_EQ(r8(0x02D0), 0x80);
  EXPECT_EQ(r8(0x02D4), 0x80);
  EXPECT_EQ(r8(0x02D1), 0x99);
  EXPECT_EQ(r8(0x040D), 0x55) << "($A0 | $0F) & $F5, then the rear's ($A5 & $0F) | $50";

  // A negative screen X sets X bit 8 of both halves.
  SetUp();
  order({2, 0, 4, 6, 8});
  w8(0x105E, 0x02);
  w8(0x0DC8, 0x02);
  rival(2, 0x88, 6, 0xFFF0, 0x20);
  w8(0x0B04, 0x00);
  run();
  EXPECT_EQ(r8(0x02D0), 0xF0);
  EXPECT_EQ(r8(0x02D4), 0xF8);
  EXPECT_EQ(r8(0x02D1), 0x14);
  EXPECT_EQ(r8(0x02D6), 0xD1);
  EXPECT_EQ(r8(0x040D), 0x55);
}

struct RearTest : IndicatorTest {
  void SetUp() override {
    IndicatorTest::SetUp();
    // The player second; the rival behind is slot 2 (offset 4), out of view and near.
    order({2, 0, 4, 6, 8});
    w8(0x105E, 0x02);
    w8(0x0DC8, 0x02);
    w8(0x0B02, 0x80);  // the rival ahead is out of view: no marker
    w8(0x0B04, 0x80);
    w8(0x0B05, 0x00);
    w16(0x11A4, 0x3000);
    w8(0x0051, 0x00);
  }
};

TEST_F(RearTest, NewRivalJumpsToTheClampedTarget) {
  struct Case {
    const char *name;
    uint16_t lateral;
    uint8_t target, drawn;
  } cases[] = {
      {"centre right", 0x0008, 0xA0, 0xA0},
      {"far left", 0xFFD0, 0x10, 0x10},
      {"far right", 0x0040, 0xF0, 0xF0},
      {"right, drawn at the edge", 0x001F, 0xFC, 0xF0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    w16(0x1174, c.lateral);
    w16(0x10D2, 0x1234);
    run();
    EXPECT_EQ(r8(0x10D1), 0x04);
    EXPECT_EQ(r8(0x10D2), 0x00);
    EXPECT_EQ(r8(0x10D3), c.drawn);
    EXPECT_EQ(oam(), (std::vector<uint8_t>{0x80, 0x99, 0x99, 0x99, 0x80, 0x99, 0x99, 0x99, c.drawn, 0xC2, 0xCC,
                                           0x31, (uint8_t)(c.drawn - 0x10), 0xC2, 0xCA, 0x31}));
    EXPECT_EQ(r8(0x040D), 0xA5) << "marker hidden ($55), then rear large with X bit 8 clear";
  }
}

TEST_F(RearTest, SameRivalMovesByTheStepOfItsDistanceClass) {
  struct Case {
    const char *name;
    uint16_t from, lateral, distance;
    uint8_t frame;
    uint16_t to;
    uint8_t attr;
  } cases[] = {
      // T = $A000, e = $50; class 2: e x 8 = $280.
      {"far: e / 32", 0x5000, 0x0008, 0x3000, 0x03, 0x5280, 0x31},
      {"far, blinking", 0x5000, 0x0008, 0x2000, 0x04, 0x5280, 0x37},
      {"middle: e / 16", 0x5000, 0x0008, 0x1FFF, 0x02, 0x5500, 0x37},
      {"near: e / 8", 0x5000, 0x0008, 0x07FF, 0x02, 0x5A00, 0x31},
      {"near, blinking", 0x5000, 0x0008, 0x0000, 0x01, 0x5A00, 0x37},
      // T = $6000 - $A000 borrows: e = $FFC0, x 8 = $FE00.
      {"moving left", 0xA000, 0xFFF8, 0x3000, 0x00, 0x9E00, 0x31},
      // T = $FC00, e = 3; near: x 32 = $60; $F960 is drawn from $F0, which is stored.
      {"held at the right edge", 0xF900, 0x001F, 0x0000, 0x00, 0xF060, 0x31},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    w8(0x10D1, 0x04);
    w16(0x10D2, c.from);
    w16(0x1174, c.lateral);
    w16(0x11A4, c.distance);
    w8(0x0051, c.frame);
    run();
    EXPECT_EQ(r16(0x10D2), c.to);
    EXPECT_EQ(r8(0x02DB), c.attr);
    EXPECT_EQ(r8(0x02DF), c.attr);
    uint8_t p = (uint8_t)(c.to >> 8);
    EXPECT_EQ(r8(0x02D8), p);
    EXPECT_EQ(r8(0x02DC), (uint8_t)(p - 0x10));
  }
}

TEST_F(RearTest, HiddenWhenTheRivalBehindDoesNotQualify) {
  struct Case {
    const char *name;
    uint16_t cell;
    uint16_t value;
    bool word;
  } cases[] = {
      {"being placed", 0x1062, 0x04, false},
      {"inactive", 0x0B04, 0x40, false},
      {"in view", 0x0B04, 0x88, false},
      {"marked by bit 1", 0x0B05, 0x02, false},
      {"at the threshold", 0x11A4, 0x4000, true},
      {"drawn", 0x11A4, 0xFFFF, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    w16(0x10D2, 0x5566);
    w8(0x10D1, 0x04);
    if (c.word) {
      w16(c.cell, c.value);
    } else {
      w8(c.cell, (uint8_t)c.value);
    }
    run();
    EXPECT_EQ(r8(0x02D8), 0x80);
    EXPECT_EQ(r8(0x02DC), 0x80);
    EXPECT_EQ(r8(0x02D9), 0x99);
    EXPECT_EQ(r8(0x040D), 0x55) << "marker hidden: ($5A | $0F) & $F5; rear hidden: & $0F | $50";
    EXPECT_EQ(r16(0x10D2), 0x5566);
    EXPECT_EQ(r8(0x10D1), 0x04);
  }
}

TEST_F(IndicatorTest, SmoothingStepInBothWidths) {
  struct Case {
    uint16_t distance;
    uint16_t step;
    uint8_t cls;
    uint64_t cycles;
  } cases[] = {
      // [$EA56] ASL x3 (6) STA (4) PHX (3) LDA (5) LDX (2) = 20; [$EA61] CMP (5) BCS (2);
      // [$EA66] ASL (7) DEX DEX BNE (6); [$EA6C] TXA LSR TAY PLX RTS (16).
      {0x2000, 0x0280, 2, 20 + 7 + 1 + 16},
      {0x0800, 0x0500, 1, 20 + 7 + 13 + 1 + 7 + 1 + 16},
      {0x07FF, 0x0A00, 0, 20 + 7 + 13 + 1 + 7 + 13 + 16},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    w16(0x11A6, c.distance);
    g_cpu.flag_m = 0;
    g_cpu.flag_x = 1;
    g_cpu.a = 0x0050;
    g_cpu.x = 0x06;
    g_cpu.y = 0x33;
    EXPECT_EQ(cycles_of(bank_00_EA56_M0X1), c.cycles);
    EXPECT_EQ(r16(0x0002), c.step);
    EXPECT_EQ(g_cpu.y, c.cls);
    EXPECT_EQ(g_cpu.a, c.cls);
    EXPECT_EQ(g_cpu.x, 0x06);
  }
  // The 8-bit form: byte thresholds and distance, an 8-bit step.
  gh_put(0x00, 0xEA73, {0x10, 0xEE, 0x40});
  w16(0x0002, 0x7777);
  w16(0x11A6, 0x2020);
  g_cpu.flag_m = 1;
  g_cpu.flag_x = 1;
  g_cpu.a = 0xAB05;
  g_cpu.x = 0x06;
  cycles_of(bank_00_EA56_M1X1);
  EXPECT_EQ(r8(0x0002), 0x50) << "5 x 8 x 2";
  EXPECT_EQ(r8(0x0003), 0x77);
  EXPECT_EQ(g_cpu.y, 1);
  EXPECT_EQ(g_cpu.a & 0xFF, 1);
  EXPECT_EQ(g_cpu.x, 0x06);
}

}  // namespace
