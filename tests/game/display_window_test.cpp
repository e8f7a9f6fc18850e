// Colour-math and window values of the race screen: the window data block by height, the
// fixed-colour flash by frame, the steady place colour (place 0 included), and the finish
// window table with its place runs, the colour-math switch and a run too long for the table.
#include <vector>

#include "game/routines.h"
#include "tests/game/long_call.h"
#include "tests/game/routine_calls.h"

namespace {

struct WindowEffectsTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    set_mx(1, 1);
    // Place colours (places 1-3), and the byte that place 0 reads.
    gh_put(0x00, 0xB0C5, {0x3A, 0x5B, 0x9C});
    gh_put(0x00, 0xB1C4, {0x77});
    // Window run tables: last index and last data index of runs 0-3, then the run data.
    gh_put(0x00, 0xB1E5, {0x02, 0x03, 0x01, 0x02});
    gh_put(0x00, 0xB1E9, {0x02, 0x06, 0x08, 0x0B});
    for (int i = 0; i < 16; i++) gh_put_byte(0x00, (uint16_t)(0xB1ED + i), (uint8_t)(0xC0 + i));
    for (int i = 0; i < 0x20; i++) gh_poke(0x7E0DD0 + i, {(uint8_t)(0x40 + i)});
    for (int i = 0; i < 0x10; i++) gh_poke(0x7E0DF0 + i, {0xEE});
    for (int i = 0; i < 8; i++) gh_poke(0x7E0E00 + i, {0x99});
  }
  static std::vector<int> bytes(uint16_t addr, int n) {
    std::vector<int> v;
    for (int i = 0; i < n; i++) v.push_back(gh_peek(0x7E0000 | (uint16_t)(addr + i)));
    return v;
  }
  static uint8_t packed_p() {
    cpu_pack_flags(&g_cpu);
    return g_cpu.p;
  }
};

TEST_F(WindowEffectsTest, WindowDataBlockByHeight) {
  const struct {
    uint8_t height;
    uint16_t block;
  } rows[] = {{0, 0xEEB4}, {9, 0xEEB4}, {10, 0xEED4}, {19, 0xEED4}, {20, 0xEEF4}, {0x80, 0xEEF4}, {0xFF, 0xEEF4}};
  for (ZevazeFn *fn : {bank_00_C2ED_M0X1, bank_00_C2ED_M1X1}) {
    for (const auto &r : rows) {
      SCOPED_TRACE(testing::Message() << "height " << (int)r.height);
      gh_poke(0x7E0BC1, {r.height});
      set_mx(fn == bank_00_C2ED_M1X1, 1);
      g_cpu.x = 1;
      g_cpu.flag_c = 1;
      uint8_t p = packed_p();
      cycles_of(fn);
      EXPECT_EQ(gh_peek16(0x7E0E20), r.block);
      EXPECT_EQ(g_cpu.a, r.block);
      EXPECT_EQ(g_cpu.y, r.height);
      EXPECT_EQ(g_cpu.x, 1);
      EXPECT_EQ(packed_p(), p);
    }
  }
}

TEST_F(WindowEffectsTest, FlashAlternatesEveryEightFrames) {
  const struct {
    uint8_t frame, place, colour;
    int x;  // -1: unchanged
  } rows[] = {{7, 2, 0xEF, -1}, {8, 2, 0x5B, 1}, {15, 1, 0x3A, 0}, {16, 3, 0xEF, -1}, {0x48, 3, 0x9C, 2}, {8, 0, 0x77, 0xFF}};
  for (ZevazeFn *fn : {bank_00_B0A6_M0X1, bank_00_B0A6_M1X1}) {
    for (const auto &r : rows) {
      SCOPED_TRACE(testing::Message() << "frame " << (int)r.frame << " place " << (int)r.place);
      gh_poke(0x7E0051, {r.frame});
      gh_poke(0x7E0DCC, {r.place});
      set_mx(fn == bank_00_B0A6_M1X1, 1);
      g_cpu.a = 0xAB00;
      g_cpu.x = 0x33;
      g_cpu.y = 0x44;
      g_cpu.flag_d = 1;
      uint8_t p = packed_p();
      cycles_of(fn);
      EXPECT_EQ(gh_peek(0x7E0E2F), r.colour);
      EXPECT_EQ(g_cpu.a, 0xAB00 | r.colour) << "A's high byte kept";
      EXPECT_EQ(g_cpu.x, r.x < 0 ? 0x33 : r.x);
      EXPECT_EQ(g_cpu.y, 0x44);
      EXPECT_EQ(packed_p(), p);
    }
  }
}

TEST_F(WindowEffectsTest, SteadyPlaceColourIgnoresTheFrame) {
  const struct {
    uint8_t place, colour, x;
  } rows[] = {{1, 0x3A, 0}, {2, 0x5B, 1}, {3, 0x9C, 2}, {0, 0x77, 0xFF}};
  for (const auto &r : rows) {
    for (uint8_t frame : {0x00, 0x08}) {
      gh_poke(0x7E0051, {frame});
      gh_poke(0x7E0DCC, {r.place});
      set_mx(1, 1);
      uint8_t p = packed_p();
      cycles_of(bank_00_B0B6_M1X1);
      EXPECT_EQ(gh_peek(0x7E0E2F), r.colour) << (int)r.place;
      EXPECT_EQ(g_cpu.x, r.x);
      EXPECT_EQ(packed_p(), p);
    }
  }
}

TEST_F(WindowEffectsTest, FinishSetUpBuildsTheTableOfThePlace) {
  const struct {
    uint8_t place, colour;
    std::vector<int> tail;  // $0DFC-$0DFF
  } rows[] = {
      {1, 0x3A, {0xC3, 0xC4, 0xC5, 0xC6}},  // run 1: data 3-6
      {2, 0x5B, {0xC7, 0xC8, 0xEE, 0xEE}},  // run 2: data 7-8
      {3, 0x9C, {0xC9, 0xCA, 0xCB, 0xEE}},  // run 3: data 9-11
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << "place " << (int)r.place);
    SetUp();
    gh_poke(0x7E0DCC, {r.place});
    gh_poke(0x7E0051, {0x08});
    gh_poke(0x7E009D, {0xA1});
    set_mx(0, 0);
    g_cpu.flag_c = 1;
    uint8_t p = packed_p();
    cycles_of(bank_00_B074_M1X1);
    EXPECT_EQ(bytes(0x0DF0, 12), bytes(0x0DD0, 12));
    EXPECT_EQ(bytes(0x0DFC, 4), r.tail);
    EXPECT_EQ(bytes(0x0E00, 8), std::vector<int>(8, 0x99));
    EXPECT_EQ(gh_peek(0x7E009D), 0x31);
    EXPECT_EQ(gh_peek16(0x7E006C), 0x0DF0);
    EXPECT_EQ(gh_peek(0x7E0E2F), r.colour);
    EXPECT_EQ(g_cpu.a, 0x0DF0);
    EXPECT_EQ(packed_p(), p);
  }
}

TEST_F(WindowEffectsTest, FinishSetUpOnAGreyFrameLeavesTheGrey) {
  gh_poke(0x7E0DCC, {1});
  gh_poke(0x7E0051, {0x07});
  cycles_of(bank_00_B074_M1X1);
  EXPECT_EQ(gh_peek(0x7E0E2F), 0xEF);
}

TEST_F(WindowEffectsTest, RunLongerThanTheTableStopsAtItsEnd) {
  gh_put(0x00, 0xB1E5 + 2, {0x06});  // run 2: seven bytes, data 2-8
  gh_poke(0x7E0DCC, {2});
  cycles_of(bank_00_B074_M1X1);
  EXPECT_EQ(bytes(0x0DFC, 4), (std::vector<int>{0xC2, 0xC3, 0xC4, 0xC5}));
  EXPECT_EQ(bytes(0x0E00, 8), std::vector<int>(8, 0x99)) << "nothing written past the table";
  EXPECT_EQ(g_cpu.x, 0x01) << "X as the game leaves it";
  EXPECT_EQ(g_cpu.y, 0xFF);
}

}  // namespace

namespace {

// The sequence-script command's road: a JSL to the veneer $03:9A14, the finish set-up's RTS
// onto the RTL at $00:86FC, back to the long caller with the stack balanced.
TEST_F(WindowEffectsTest, FinishSetUpThroughTheLongCallVeneer) {
  gh_put(0x00, 0x86FB, {0xFA, 0x6B});  // PLX ; RTL (only the RTL at $86FC is reached)
  gh_poke(0x7E0DCC, {1});
  gh_poke(0x7E0051, {0x08});
  set_mx(1, 1);
  g_cpu.pb = 0x03;
  uint16_t s = g_cpu.s;
  call_long(bank_03_9A14, 0x03);
  EXPECT_EQ(g_cpu.s, s);
  EXPECT_EQ(bytes(0x0DFC, 4), (std::vector<int>{0xC3, 0xC4, 0xC5, 0xC6}));
  EXPECT_EQ(gh_peek(0x7E0E2F), 0x3A);
  EXPECT_EQ(gh_peek16(0x7E006C), 0x0DF0);
}

}  // namespace
