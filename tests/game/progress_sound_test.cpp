// The nearby-vehicle sound value ($D8BF) and the choice of the nearby vehicle ($D996).
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/ram_cells.h"

namespace {

uint8_t lateral_entry(int i) { return (uint8_t)(0x20 + i); }
uint8_t depth_entry(int i) { return (uint8_t)(0x40 + 2 * i); }

struct NearbySoundTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    for (int i = 0; i < 32; i++) gh_put_byte(0x00, (uint16_t)(0xD91A + i), lateral_entry(i));
    for (int i = 0; i < 24; i++) gh_put_byte(0x00, (uint16_t)(0xD93A + i), depth_entry(i));
    gh_put_byte(0x00, 0xD952, 0xEE);
  }
  static uint64_t run_value() {
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    return cycles_of(bank_00_D8BF_M1X1);
  }
  // Slot 2 (offset 4) is the first drawn vehicle, drawn large, active, remembered.
  static void nearby_slot_2(uint16_t lateral, uint16_t depth) {
    w8(0x10DC, 0x04);
    w8(0x0C35, 0x00);
    w8(0x0B04, 0x80);
    w8(0x1057, 0x04);
    w16(0x1174, lateral);
    w16(0x1184, depth);
    w8(0x1058, 0x77);
    w8(0x004A, 0x66);
  }
};

TEST_F(NearbySoundTest, ChoiceOfTheNearbyVehicle) {
  struct Case {
    const char *name;
    uint8_t drawn, size;
    uint16_t d[5];  // slots 1-5
    uint8_t expect;
  } cases[] = {
      {"nothing drawn, all far", 0, 0, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0x02},
      {"nearest, lower slot on a tie", 0, 0, {0x0500, 0x0300, 0x0300, 0x0400, 0xFFFF}, 0x04},
      {"nearest is slot 5", 0, 0, {0x0500, 0x0300, 0x0300, 0x0400, 0x02FF}, 0x0A},
      {"first drawn at size class 2", 0x06, 2, {0x0100, 0x0100, 0xFFFF, 0x0100, 0x0100}, 0x06},
      {"first drawn at size class 3", 0x06, 3, {0x0500, 0x0300, 0x0200, 0x0400, 0xFFFF}, 0x06},
      {"first drawn small", 0x08, 3, {0x0500, 0x0300, 0x0300, 0x0400, 0xFFFF}, 0x04},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w8(0x10DC, c.drawn);
    w8((uint16_t)(0x0C31 + c.drawn), c.size);
    for (int s = 1; s <= 5; s++) w16((uint16_t)(0x11A0 + 2 * s), c.d[s - 1]);
    g_cpu.flag_m = 1;
    g_cpu.flag_x = 1;
    cycles_of(bank_00_D996_M1X1);
    EXPECT_EQ(g_cpu.x, c.expect);
    EXPECT_EQ(r8(0x1056), c.expect);
    bool direct = c.drawn && c.size < 3;
    EXPECT_EQ(g_cpu.flag_m, direct ? 1 : 0) << "16-bit A after the search";
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

TEST_F(NearbySoundTest, SearchCycles) {
  for (int s = 1; s <= 5; s++) w16((uint16_t)(0x11A0 + 2 * s), 0xFFFF);
  g_cpu.flag_m = 1;
  g_cpu.flag_x = 1;
  // [$D996] LDX (4) BEQ (2) + taken 1; [$D9A4] REP (3) LDX (2) STX (3) LDA (5) STA (4) LDX (2)
  // = 19; four passes of [$D9B1] LDA (5) CMP (4) BCS (2) + taken 1 and [$D9BC] INX INX CPX BNE
  // (8), three of them taken; [$D9C2] LDX (3); [$D9C4] STX (4) RTS (6).
  EXPECT_EQ(cycles_of(bank_00_D996_M1X1), 7u + 19 + 4 * (12 + 8) + 3 + 3 + 10);
}

TEST_F(NearbySoundTest, ValueFromTheLateralAndDepthBands) {
  struct Case {
    const char *name;
    uint16_t lateral, depth;
    int lateral_index, depth_index;  // -1: outside the box
  } cases[] = {
      {"centre", 0x0000, 0x0000, 16, 16},
      {"lateral -$100", 0xFF00, 0x0010, 0, 17},
      {"lateral +$FF", 0x00FF, 0xFFF0, 31, 15},
      {"depth -$100", 0x0020, 0xFF00, 18, 0},
      {"depth +$7F", 0xFFE0, 0x007F, 14, 23},
      {"lateral +$100", 0x0100, 0x0000, -1, 0},
      {"lateral -$101", 0xFEFF, 0x0000, -1, 0},
      {"depth +$80", 0x0000, 0x0080, 16, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    nearby_slot_2(c.lateral, c.depth);
    w8(0x0049, 0x55);
    run_value();
    EXPECT_EQ(g_cpu.flag_x, 1);
    if (c.lateral_index >= 0 && c.depth_index >= 0) {
      EXPECT_EQ(r8(0x0049), lateral_entry(c.lateral_index) | depth_entry(c.depth_index));
      EXPECT_EQ(r8(0x1057), 0x04);
      EXPECT_EQ(r8(0x004A), 0x66);
      EXPECT_EQ(g_cpu.flag_m, 1);
    } else {
      // Outside the box: the slot is forgotten, with word stores (16-bit A).
      EXPECT_EQ(r8(0x0049), 0x00);
      EXPECT_EQ(r8(0x004A), 0x00);
      EXPECT_EQ(r8(0x1057), 0x00);
      EXPECT_EQ(r8(0x1058), 0x00);
      EXPECT_EQ(g_cpu.flag_m, 0);
    }
  }
}

TEST_F(NearbySoundTest, NewSlotWaitsOneFrame) {
  nearby_slot_2(0x0000, 0x0000);
  w8(0x1057, 0x06);
  w8(0x0049, 0x55);
  // [$D8BF] 9; $D996 direct: [$D996] 6, [$D99B] 8, [$D9A2] BRA 3, [$D9C4] 10; [$D8C4] SEP CPX
  // BEQ 9; [$D8CB] LDA BPL 6; [$D8D0] CPX BNE 6 + taken 1; [$D90F] STX BRA 7; [$D917] STZ RTS 9.
  EXPECT_EQ(run_value(), 9u + 27 + 9 + 6 + 7 + 7 + 9);
  EXPECT_EQ(r8(0x1057), 0x04);
  EXPECT_EQ(r8(0x0049), 0x00);
  EXPECT_EQ(r8(0x004A), 0x66) << "a byte store";
  // The next frame the value follows the slot.
  run_value();
  EXPECT_EQ(r8(0x0049), lateral_entry(16) | depth_entry(16));
}

TEST_F(NearbySoundTest, PlacedOrInactiveSlotGivesNothing) {
  for (int placed = 0; placed < 2; placed++) {
    SCOPED_TRACE(placed ? "slot being placed" : "inactive slot");
    nearby_slot_2(0x0000, 0x0000);
    if (placed) {
      w8(0x1062, 0x04);
    } else {
      w8(0x1062, 0x00);
      w8(0x0B04, 0x7F);
    }
    w8(0x0049, 0x55);
    run_value();
    EXPECT_EQ(r8(0x0049), 0x00);
    EXPECT_EQ(r8(0x1057), 0x00);
    EXPECT_EQ(r8(0x004A), 0x66) << "byte stores";
    EXPECT_EQ(r8(0x1058), 0x77);
  }
}

TEST_F(NearbySoundTest, RaceEndUsesSlotFivesPosition) {
  nearby_slot_2(0x0100, 0x0100);
  w8(0x00C3, 0x10);
  w16(0x117A, 0x0030);
  w16(0x118A, 0xFFD0);
  run_value();
  EXPECT_EQ(r8(0x0049), lateral_entry(19) | depth_entry(13));
  EXPECT_EQ(r8(0x1057), 0x04);
  EXPECT_EQ(r8(0x1056), 0x04);
}

}  // namespace
