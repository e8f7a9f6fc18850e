// Vehicle slot start ($D2CF): the direction pass, the start grid of both race types (alone and
// with a second machine), the start order list, the segment tables, the course bits and the
// level parameter tables, and the calls it makes; checked cell by cell against a model of
// the routine's steps over a fixture ROM with distinct bytes.
#include "tests/game/race_setup_fixture.h"

namespace {

using namespace race_setup_fixture;

struct SlotStartTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    install_slot_start();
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
      gh_poke(0x7E1139, {0xEB});  // slot 4's machine byte, cleared by the routine
      gh_poke(0x7E1129, {0xEA});  // the byte 16 below it, not the routine's
      run(m);
      expect_cells(model(in, 0));
      expect_exit(m);
      // Cells it does not write.
      for (int s = 0; s < 5; s++) {
        EXPECT_EQ(gh_peek16(0x7E0B80 + 2 * s), in.race_type != 0 && s == 0 ? 0x00E1 : 0xE2E1);
        EXPECT_EQ(gh_peek16(0x7E0BA0 + 2 * s), in.race_type != 0 && s == 0 ? 0x00E3 : 0xE4E3);
        EXPECT_EQ(gh_peek(0x7E1E00 + 2 * s), 0xE5);
        if (in.race_type != 0) {
          EXPECT_EQ(gh_peek(0x7E0B01 + 2 * s), s == 1 && in.second < 0x80 ? 0x0C : 0xE6);
        }
      }
      EXPECT_EQ(gh_peek(0x7E0B0B), 0xE9) << "slot 5 apart from its status";
      EXPECT_EQ(gh_peek(0x7E1129), 0xEA);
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
