// The palette animation: the level-to-colour ramp, the computer-vehicle and player glows, the
// colour cycling of the course's colours (pairs, colour 47, rotated runs by course value), the
// blinking sprite row and the driver's order of steps.
#include <string>
#include <vector>

#include "game/routines.h"
#include "tests/game/long_call.h"
#include "tests/game/ram_cells.h"
#include "tests/game/routine_calls.h"

namespace {

struct AnimationTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Every test starts from 8-bit A and index registers; ramp() and the driver test set their own
    // widths over this.
    set_mx(1, 1);
    // The player glow test relies on these four bytes being taken by the phase at $ED in order:
    // phase 0 gets $80, 1 gets $40, 2 gets $FF and 3 gets $10.
    gh_put(0x00, 0xC2E9, {0x80, 0x40, 0xFF, 0x10});  // glow factors
  }
  // Runs the ramp in the variant that matches the accumulator width m, always with 8-bit index
  // registers, and returns A as the colour.
  static uint16_t ramp(uint16_t a, uint8_t m) {
    set_mx(m, 1);
    g_cpu.a = a;
    cycles_of(m ? bank_00_C61C_M1X1 : bank_00_C61C_M0X1);
    return g_cpu.a;
  }
  // Fills vehicle slot n's three fields: status at $0B00+2n, the row byte at $0C41+2n (row in bits
  // 1 up, bit 0 set) and the speed word at $0B20+2n. For example, slot(1, 0x88, 5, s) puts $0B at
  // $0C43.
  static void slot(int n, uint8_t status, uint8_t row, uint16_t speed) {
    gh_poke(0x7E0B00 + 2 * n, {status});
    gh_poke(0x7E0C41 + 2 * n, {(uint8_t)(row << 1 | 0x01)});
    put_word((uint16_t)(0x0B20 + 2 * n), speed);
  }
  // Row r's glow colour is the word at $060E + 32r, so row 5 reads $06AE.
  static uint16_t glow(int row) { return peek16((uint16_t)(0x060E + 32 * row)); }
};

// ---- level-to-colour ramp ----

TEST_F(AnimationTest, RampLevels) {
  const struct {
    uint8_t level;
    uint16_t colour;
  } rows[] = {{0, 0x0000},  {16, 0x0010}, {31, 0x001F}, {32, 0x003F}, {50, 0x027F},  {62, 0x03FF},
              {63, 0x07FF}, {80, 0x4BFF}, {93, 0x7FFF}, {94, 0x03FF}, {255, 0x07FF}};
  // Each level is tried with both accumulator widths and three high bytes, so a correct colour
  // shows the ramp reads only A's low byte.
  for (const auto &r : rows) {
    for (uint8_t m : {0, 1}) {
      for (uint16_t high : {0x0000, 0xA500, 0xFF00}) {
        SCOPED_TRACE(testing::Message() << "level " << (int)r.level << " m " << (int)m << " high " << high);
        // X, Y and the carry get marked values so the checks below can show the ramp gives them
        // back unchanged, along with P.
        g_cpu.x = 0x37;
        g_cpu.y = 0x48;
        g_cpu.flag_c = 1;
        set_mx(m, 1);
        uint8_t p = g_cpu.p;
        EXPECT_EQ(ramp((uint16_t)(high | r.level), m), r.colour);
        cpu_pack_flags(&g_cpu);
        EXPECT_EQ(g_cpu.p, p);
        EXPECT_EQ(g_cpu.x, 0x37);
        EXPECT_EQ(g_cpu.y, 0x48);
      }
    }
  }
}

// ---- computer-vehicle glow ----

TEST_F(AnimationTest, ComputerGlowLevelBySpeed) {
  const struct {
    uint16_t speed, colour;
  } rows[] = {{0x0000, 0x001E}, {0x04FF, 0x001E}, {0x0500, 0x001E}, {0x0600, 0x01FF},
              {0x08FE, 0x7FFF}, {0x08FF, 0x7FFF}, {0x8000, 0x7FFF}};
  // Per the table, speeds up to $0500 all give $001E and speeds from $08FE up give $7FFF, so the
  // level saturates at both ends.
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "speed " << r.speed);
    slot(1, 0x88, 5, r.speed);
    gh_poke(0x7E0051, {0});
    // The row is preset to $1111 so that a missing write shows as a wrong colour.
    put_word(0x060E + 32 * 5, 0x1111);
    cycles_of(bank_00_C249_M1X1);
    EXPECT_EQ(glow(5), r.colour);
  }
}

TEST_F(AnimationTest, ComputerGlowLightsOneSlotAndBlacksOutTheOneTwoOn) {
  slot(1, 0x88, 2, 0x0600);
  slot(3, 0x98, 6, 0x08FF);
  // Every row starts at $2222; only rows 2 and 6, owned by slots 1 and 3, may change.
  for (int row = 0; row < 8; row++) put_word((uint16_t)(0x060E + 32 * row), 0x2222);
  gh_poke(0x7E0051, {0x40});  // low bits 0: slot 1 lit, slot 3 dark
  cycles_of(bank_00_C249_M1X1);
  EXPECT_EQ(glow(2), 0x01FF);
  EXPECT_EQ(glow(6), 0x0000);
  gh_poke(0x7E0051, {0x42});  // low bits 2: slot 3 lit, slot 1 dark
  cycles_of(bank_00_C249_M1X1);
  EXPECT_EQ(glow(6), 0x7FFF);
  EXPECT_EQ(glow(2), 0x0000);
  for (int row : {0, 1, 3, 4, 5, 7}) EXPECT_EQ(glow(row), 0x2222) << row;
}

TEST_F(AnimationTest, SlotsOutOfTheGlowStateKeepTheirColour) {
  slot(2, 0x80, 1, 0x0600);  // bit 3 clear
  slot(4, 0x08, 3, 0x0600);  // bit 7 clear
  put_word(0x060E + 32 * 1, 0x3333);
  put_word(0x060E + 32 * 3, 0x4444);
  gh_poke(0x7E0051, {1});  // slot 2 to light, slot 4 to black out
  cycles_of(bank_00_C249_M1X1);
  // Neither row is written, neither with a lit colour nor with black.
  EXPECT_EQ(glow(1), 0x3333);
  EXPECT_EQ(glow(3), 0x4444);
}

// ---- player glow ----

TEST_F(AnimationTest, PlayerGlowFollowsSpeedTimesTheFactorOfEachCall) {
  gh_poke(0x7E0C41, {0x05});  // bits 1-2 = 2: row 6, colour 7 at $06CE
  const struct {
    uint16_t speed;
    uint8_t phase;
    uint16_t colour;
    uint8_t next;
  } rows[] = {
      {0x0400, 0, 0x0BFF, 1},  // v $80, factor $80: level 64
      {0x0400, 1, 0x003F, 2},  // v $80, factor $40: level 32
      {0x07FE, 2, 0x03FF, 3},  // v $FF, factor $FF: level 254, the blue channel wrapped to 0
      {0x07FF, 3, 0x000F, 0},  // v 255, factor $10: level 15
      {0xFFFF, 0, 0x07FF, 1},  // v 255, factor $80: level 127, blue 1 after the wrap
  };
  // The phase byte is set per row rather than carried over, so each row checks one factor and the
  // advance to the next phase.
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "speed " << r.speed << " phase " << (int)r.phase);
    put_word(0x0B20, r.speed);
    gh_poke(0x7E00ED, {r.phase});
    // The preset $5555 makes sure the colour checked was written by this call.
    put_word(0x06CE, 0x5555);
    set_mx(1, 1);
    cycles_of(bank_00_C2A8_M1X1);
    EXPECT_EQ(peek16(0x06CE), r.colour);
    EXPECT_EQ(gh_peek(0x7E00ED), r.next);
  }
  EXPECT_EQ(peek16(0x068E), 0x0000) << "row 4 untouched";
}

// ---- colour cycling ----

struct CyclingTest : AnimationTest {
  void SetUp() override {
    AnimationTest::SetUp();
    // Colours 40 to 71 ($0550 to $058E) hold $1000 plus their distance from colour 40; for
    // example, colour 42 at $0554 holds $1002 and colour 47 at $055E holds $1007.
    for (int i = 0; i < 32; i++) put_word((uint16_t)(0x0550 + 2 * i), (uint16_t)(0x1000 + i));
    gh_poke(0x7E0CF5, {5});  // no run rotates
  }
  static void race_conditions(bool hold) {
    // Lap count 4 passes the colour-47 test and 3 fails it; the placement byte only needs to be
    // non-zero, as Colour47Conditions shows.
    gh_poke(0x7E0D40, {(uint8_t)(hold ? 4 : 3)});
    gh_poke(0x7E0DCA, {0xFF});
  }
};

TEST_F(CyclingTest, PhasesSwapThePairsAndWriteColour47) {
  const struct {
    uint8_t before;
    bool conditions;
    uint16_t c42, c43, c44, c45, c47;
  } rows[] = {
      {3, true, 0x1003, 0x1002, 0x1004, 0x1005, 0x1007},   // 3 -> 4: 42 and 43 swap
      {4, true, 0x1002, 0x1003, 0x1005, 0x1004, 0x1007},   // 4 -> 5: 44 and 45 swap
      {5, true, 0x1002, 0x1003, 0x1004, 0x1005, 0x03E0},   // 5 -> 6: bit 2 set, green
      {6, true, 0x1002, 0x1003, 0x1004, 0x1005, 0x03E0},   // 6 -> 7
      {5, false, 0x1002, 0x1003, 0x1004, 0x1005, 0x0000},  // lap count below 4
      {9, true, 0x1002, 0x1003, 0x1004, 0x1005, 0x0000},   // 9 -> 10: bit 2 clear
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << "DP $9A " << (int)r.before << (r.conditions ? "" : ", conditions fail"));
    // Swaps persist in the buffer, so each row restores the colours and the course value before
    // running.
    SetUp();
    race_conditions(r.conditions);
    gh_poke(0x7E009A, {r.before});
    cycles_of(bank_00_C185_M1X1);
    EXPECT_EQ(gh_peek(0x7E009A), r.before + 1);
    // Colour 46 ($1006) is never part of a pair, so it must come through every phase unchanged.
    EXPECT_EQ(words(0x0554, 6), (std::vector<uint16_t>{r.c42, r.c43, r.c44, r.c45, 0x1006, r.c47}));
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

TEST_F(CyclingTest, Colour47Conditions) {
  const struct {
    const char *name;
    uint8_t lap, placement;
    uint16_t c47;
  } rows[] = {
      {"all hold", 4, 1, 0x03E0},        {"lap count 3", 3, 1, 0x0000},
      {"lap count bit 7", 0x84, 1, 0x0000}, {"placement byte 0", 5, 0, 0x0000},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    gh_poke(0x7E0D40, {r.lap});
    gh_poke(0x7E0DCA, {r.placement});
    // From phase 5 the counter becomes 6, which has bit 2 set, so only the lap and placement bytes
    // decide colour 47.
    gh_poke(0x7E009A, {5});
    cycles_of(bank_00_C185_M1X1);
    EXPECT_EQ(peek16(0x055E), r.c47);
  }
}

TEST_F(CyclingTest, DemoRaceNeverWritesColour47) {
  race_conditions(true);
  gh_poke(0x7E005B, {1});
  // All eight phases are tried, covering both values of bit 2, and colour 47 must keep its $1007
  // from SetUp every time.
  for (uint8_t before = 0; before < 8; before++) {
    gh_poke(0x7E009A, {before});
    cycles_of(bank_00_C185_M1X1);
    EXPECT_EQ(peek16(0x055E), 0x1007) << (int)before;
  }
}

TEST_F(CyclingTest, RunsRotateByTheCourseValue) {
  const uint16_t runs[] = {0x0560, 0x0580, 0x0590, 0x05A0};
  const struct {
    uint8_t course;
    bool rotated[4];
  } rows[] = {
      {0, {true, true, true, true}},   {4, {true, true, true, true}},     {2, {true, true, false, true}},
      {7, {true, true, false, true}},  {8, {true, false, false, false}}, {1, {false, false, false, false}},
      {5, {false, false, false, false}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << "course value " << (int)r.course);
    for (int k = 0; k < 4; k++)
      for (int i = 0; i < 8; i++) put_word((uint16_t)(runs[k] + 2 * i), (uint16_t)(0x100 * (k + 1) + i));
    gh_poke(0x7E0CF5, {r.course});
    cycles_of(bank_00_C185_M1X1);
    for (int k = 0; k < 4; k++) {
      std::vector<uint16_t> want;
      uint16_t b = (uint16_t)(0x100 * (k + 1));
      if (r.rotated[k]) want = {(uint16_t)(b + 7), b, (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 3),
                                (uint16_t)(b + 4), (uint16_t)(b + 5), (uint16_t)(b + 6)};
      else for (int i = 0; i < 8; i++) want.push_back((uint16_t)(b + i));
      EXPECT_EQ(words(runs[k], 8), want) << std::hex << runs[k];
    }
  }
}

// ---- blinking row ----

TEST_F(AnimationTest, BlinkingRowCopiesEveryFourthFrame) {
  for (int i = 0; i < 16; i++) {
    gh_poke(0x7E0760 + i, {(uint8_t)(0x10 + i)});
    gh_poke(0x7E0860 + i, {(uint8_t)(0xA0 + i)});
  }
  for (int f = 0; f < 16; f++) {
    SCOPED_TRACE(testing::Message() << "frame " << f);
    // Marks $065F to $0670, one byte on either side of the sixteen target bytes, so a write
    // outside them is caught.
    for (int i = 0; i < 18; i++) gh_poke(0x7E065F + i, {0x5A});
    gh_poke(0x7E0051, {(uint8_t)f});
    set_mx(1, 1);
    g_cpu.db = 0x00;
    cycles_of(bank_00_C163_M1X1);
    // Only frames with f%4 == 0 copy, and bit 2 of the frame picks the source. Frames 0 and 8 take
    // $10… from $0760; frames 4 and 12 take $A0… from $0860.
    uint8_t first = f % 4 ? 0x5A : (f & 4) ? 0xA0 : 0x10;
    EXPECT_EQ(gh_peek(0x7E0660), first);
    EXPECT_EQ(gh_peek(0x7E066F), f % 4 ? 0x5A : first + 15);
    EXPECT_EQ(gh_peek(0x7E065F), 0x5A);
    EXPECT_EQ(gh_peek(0x7E0670), 0x5A);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// ---- driver ----

TEST_F(AnimationTest, DriverRunsTheFourStepsInOrderAndKeepsP) {
  for (ZevazeFn *fn : {bank_00_C152_M0X1, bank_00_C152_M1X0, bank_00_C152_M1X1}) {
    // The four step addresses are stubbed, so only their order of calls is recorded and none of
    // their effects occur.
    stub_all({0x00C185, 0x00C249, 0x00C2A8, 0x00C163});
    // The accumulator and index widths follow the variant's name: M0X1 clears M and M1X0 clears X.
    set_mx(fn == bank_00_C152_M0X1 ? 0 : 1, fn == bank_00_C152_M1X0 ? 0 : 1);
    g_cpu.flag_c = 1;
    g_cpu.flag_d = 0;
    cpu_pack_flags(&g_cpu);
    uint8_t p = g_cpu.p;
    gh_record(true);
    cycles_of(fn);
    gh_record(false);
    EXPECT_EQ(stub_calls(), (std::vector<std::string>{"bank_00_C185_M1X1", "bank_00_C249_M1X1",
                                                      "bank_00_C2A8_M1X1", "bank_00_C163_M1X1"}));
    cpu_pack_flags(&g_cpu);
    EXPECT_EQ(g_cpu.p, p);
    gh_stubs_clear();
  }
}

TEST_F(AnimationTest, DriverRunsTheRealStepsWithoutTheInterpreter) {
  // With the steps not stubbed, one visible effect of each is checked. Slot 1 glows as in the
  // computer glow test, and both phase counters ($9A and $ED) step from 0 to 1.
  slot(1, 0x88, 2, 0x0600);
  gh_poke(0x7E0CF5, {0});
  gh_poke(0x7E0051, {0});
  cycles_of(bank_00_C152_M1X1);
  EXPECT_EQ(glow(2), 0x01FF);
  EXPECT_EQ(gh_peek(0x7E009A), 1);
  EXPECT_EQ(gh_peek(0x7E00ED), 1);
}

}  // namespace
