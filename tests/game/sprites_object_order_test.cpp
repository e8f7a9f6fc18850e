// Slot 5's take-over of the player's vehicle and the object order list: which slots are
// listed, their order by screen Y (equal keys: the higher slot first), the count, the slot
// chosen for the nearby-vehicle sound and the accumulator width each path leaves.
#include <vector>

#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"
#include "tests/game/service_call.h"

namespace {

// Stand-in for the distance routine: records the call and the slot it got (by marking
// $11A0,X) and leaves a 16-bit accumulator, as the real one does.
ZevazeResult fake_distance(CpuContext *ctx) {
  ZV_ENTER(0x00D952);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_D952_M1X1", ctx);
  wr16(ctx, 0x11A0 + ctx->x, 0xD952);
  op_rep(ctx, 0x20);
  ZV_RTS(0x00D952);
}

struct ObjectOrderTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
    gh_stub_fn(0x00D952, fake_distance);
    gh_record(true);
  }
  static void slot(int s, uint8_t status, uint8_t key) {
    gh_poke(0x7E0B00 + 2 * s, {status});
    gh_poke(0x7E0C60 + 2 * s, {key});
  }
  // The list's first n pairs.
  static std::vector<std::pair<int, int>> list(int n) {
    std::vector<std::pair<int, int>> out;
    for (int e = 0; e < n; e++) out.push_back({gh_peek(0x7E0DA0 + 2 * e), gh_peek(0x7E0DA1 + 2 * e)});
    return out;
  }
};

TEST_F(ObjectOrderTest, ListsDrawnSlotsByScreenYWithEqualKeysHigherSlotFirst) {
  typedef std::vector<std::pair<int, int>> Pairs;
  struct Case {
    const char *name;
    uint8_t status[6], key[6];
    Pairs want;
    int sound_slot;
  } cases[] = {
      {"equal keys: higher slot first",
       {0x88, 0x88, 0x88, 0x88, 0x00, 0x00}, {0x40, 0x50, 0x50, 0x60, 0x99, 0x99},
       {{6, 0x60}, {4, 0x50}, {2, 0x50}, {0, 0x40}}, 6},
      {"inactive, undrawn and excluded slots are left out",
       {0x08, 0x80, 0x8C, 0x80, 0xFB, 0x88}, {0x70, 0x71, 0x72, 0x73, 0x30, 0x90},
       {{10, 0x90}, {8, 0x30}}, 10},
      {"player first: the second entry's slot gets the sound",
       {0x88, 0x8B, 0x00, 0x00, 0x00, 0x00}, {0xFF, 0x10, 0, 0, 0, 0},
       {{0, 0xFF}, {2, 0x10}}, 2},
      {"all six slots",
       {0x88, 0x88, 0x88, 0x88, 0x88, 0x88}, {0x20, 0xF0, 0x20, 0x00, 0x80, 0x20},
       {{2, 0xF0}, {8, 0x80}, {10, 0x20}, {4, 0x20}, {0, 0x20}, {6, 0x00}}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int s = 0; s < 6; s++) slot(s, c.status[s], c.key[s]);
    gh_poke(0x7E004A, {0x0C});  // an earlier frame's length, cleared by the build
    gh_record(true);
    set_widths(0, 1);
    uint64_t hits = interp_tier_hit_count();
    GhStateGuard g;
    ASSERT_EQ(jsr_call(bank_00_F0C5_M0X1), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    int n = (int)c.want.size();
    g.expect_only({gh_wram(0x0DA0, 0x0D9Fu + 2 * n), gh_wram(0x004A), gh_wram(0x10DC), gh_wram(0x1054),
                   gh_wram(0x11A0u + c.sound_slot, 0x11A1u + c.sound_slot)});
    EXPECT_EQ(list(n), c.want);
    EXPECT_EQ(gh_peek(0x7E004A), 2 * n);
    EXPECT_EQ(gh_peek(0x7E1054), n);
    EXPECT_EQ(gh_peek(0x7E10DC), c.sound_slot);
    EXPECT_EQ(stub_calls(), std::vector<std::string>{"bank_00_D952_M1X1"});
    EXPECT_EQ(gh_peek16(0x7E11A0 + c.sound_slot), 0xD952) << "the chosen slot's distance";
    EXPECT_EQ(g_cpu.flag_m, 0) << "the distance routine's width";
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    gh_poke(0x7E11A0 + c.sound_slot, {0, 0});
    handler_state();
  }
}

TEST_F(ObjectOrderTest, EmptyListReturnsEightBitWithoutDistance) {
  for (int s = 0; s < 6; s++) slot(s, s == 3 ? 0x8C : 0x80, 0x44);
  for (int k = 0; k < 12; k++) gh_poke(0x7E0DA0 + k, {(uint8_t)(0xA0 + k)});
  gh_poke(0x7E004A, {6});
  gh_poke(0x7E10DC, {4});
  gh_poke(0x7E1054, {3});
  GhStateGuard g;
  ASSERT_EQ(jsr_call(bank_00_F0C5_M1X1), 0);
  g.expect_only({gh_wram(0x004A), gh_wram(0x10DC), gh_wram(0x1054)});
  EXPECT_EQ(gh_peek(0x7E004A), 0);
  EXPECT_EQ(gh_peek(0x7E1054), 0);
  EXPECT_EQ(gh_peek(0x7E10DC), 0);
  EXPECT_TRUE(stub_calls().empty());
  for (int k = 0; k < 12; k++) EXPECT_EQ(gh_peek(0x7E0DA0 + k), 0xA0 + k) << "old pairs kept";
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

TEST_F(ObjectOrderTest, OnlyThePlayerListedTakesTheStaleSecondEntry) {
  slot(0, 0x88, 0x55);
  gh_poke(0x7E0DA2, {8, 0x33});  // left by an earlier frame's list
  ASSERT_EQ(jsr_call(bank_00_F0C5_M1X1), 0);
  EXPECT_EQ(gh_peek(0x7E10DC), 8);
  EXPECT_EQ(gh_peek16(0x7E11A8), 0xD952);
  EXPECT_EQ(list(2), (std::vector<std::pair<int, int>>{{0, 0x55}, {8, 0x33}}));
  EXPECT_EQ(g_cpu.flag_m, 0);
}

TEST_F(ObjectOrderTest, InsertionGoesInFrontOfEqualKeys) {
  gh_poke(0x7E0DA0, {2, 0x90, 4, 0x50, 6, 0x50});
  gh_poke(0x7E004A, {6});
  g_cpu.a = 0x50;
  g_cpu.x = 8;
  uint64_t c0 = g_cpu.cycles;
  GhStateGuard g;
  ASSERT_EQ(jsr_call(bank_00_F101_M1X1), 0);
  g.expect_only({gh_wram(0x0DA2, 0x0DA7), gh_wram(0x004A)});
  // LDY $4A (3); twice {BEQ (2) CMP $0D9F,Y (4) BCC (2) PHA (3) LDA (4) STA (5) LDA (4)
  // STA (5) PLA (4) DEY (2) DEY (2) BRA (3)} = 80; BEQ (2) CMP (4) BCC taken (3);
  // STA (5) TXA (2) STA (5) INC $4A (5) INC $4A (5) RTS (6) = 120
  EXPECT_EQ(g_cpu.cycles - c0, 120u);
  EXPECT_EQ(list(4), (std::vector<std::pair<int, int>>{{2, 0x90}, {8, 0x50}, {4, 0x50}, {6, 0x50}}));
  EXPECT_EQ(gh_peek(0x7E004A), 8);
  EXPECT_EQ(g_cpu.x, 8);
  EXPECT_EQ(g_cpu.a & 0xFF, 8);
  EXPECT_EQ(g_cpu.y, 2) << "the insertion offset";
}

// Cycles of the list build, summed by hand (the distance stand-in 6): SEP STZ STZ STZ LDX# 16;
// per slot LDA BPL 6, taken (1) for an inactive slot, else BIT BEQ 4, taken (1) when not drawn,
// else BIT BNE 4, taken (1) when excluded, else INC LDA JSR 16 and the insertion; INX INX CPX
// BNE 8, taken (1) but after the last slot; LDA BEQ 6, taken (1) and RTS 6 for an empty list;
// else LDX BNE 6 (taken: 1, or LDX 4), STX JSR 10 + 6, RTS 6. The insertion into an empty
// list: LDY 3, BEQ taken 3, STA TXA STA INC INC RTS 28 = 34.
TEST_F(ObjectOrderTest, ListBuildCycles) {
  const uint64_t head = 16, loop = 6 * 8 + 5, empty_end = 6 + 1 + 6;
  const struct {
    const char *name;
    uint8_t status[6];
    uint64_t cycles;
  } rows[] = {
      {"no slot active", {0x00, 0x00, 0x00, 0x00, 0x00, 0x7F}, head + 6 * 7 + loop + empty_end},
      {"none drawn, one excluded", {0x80, 0x80, 0x80, 0x8C, 0x80, 0x80}, head + 5 * 11 + 15 + loop + empty_end},
      {"the player alone", {0x88, 0x00, 0x00, 0x00, 0x00, 0x00},
       head + (30 + 34) + 5 * 7 + loop + 6 + 6 + 4 + 10 + 6 + 6},
      {"slot 1 alone", {0x00, 0x88, 0x00, 0x00, 0x00, 0x00},
       head + (30 + 34) + 5 * 7 + loop + 6 + 6 + 1 + 10 + 6 + 6},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    for (int s = 0; s < 6; s++) slot(s, r.status[s], (uint8_t)(0x20 + s));
    gh_poke(0x7E0DA0, {0x00, 0x00, 0x00, 0x00});
    handler_state();
    EXPECT_EQ(cycles_of(bank_00_F0C5_M1X1), r.cycles);
  }
}

struct SlotFiveTest : ObjectOrderTest {
  void SetUp() override {
    ObjectOrderTest::SetUp();
    // Slot 0's cells, distinct bytes.
    gh_poke(0x7E0B70, {0x71, 0x17});
    gh_poke(0x7E0B90, {0x91, 0x19});
    gh_poke(0x7E1080, {0x81, 0x18});
    gh_poke(0x7E108E, {0x8F, 0xE8});
    gh_poke(0x7E0B20, {0x21, 0x12});
    gh_poke(0x7E0C50, {0x51, 0x15});
    gh_poke(0x7E0C60, {0x61, 0x16});
    gh_poke(0x7E0C41, {0x4C});
    gh_poke(0x7E0BD1, {0xD1});
    gh_poke(0x7E0BE1, {0xE1});
    gh_poke(0x7E0052, {3});
  }
  static void expect_copy() {
    const struct {
      uint32_t addr;
      uint8_t value;
    } cells[] = {
        {0x1053, 0x0A}, {0x0DCD, 0x0A}, {0x0B0A, 0x88}, {0x114A, 0x88}, {0x113A, 0x00},
        {0x113B, 0x03}, {0x0D0A, 0x00}, {0x10A6, 0x00}, {0x10A7, 0x30}, {0x10B4, 0x00},
        {0x10B5, 0x03}, {0x0D7B, 0x13}, {0x0C4A, 0x80}, {0x0C4B, 0x4C}, {0x0BDB, 0xD1},
        {0x0BEB, 0xE1}, {0x0B7A, 0x71}, {0x0B7B, 0x17}, {0x0B9A, 0x91}, {0x0B9B, 0x19},
        {0x108A, 0x81}, {0x108B, 0x18}, {0x1098, 0x8F}, {0x1099, 0xE8}, {0x0B2A, 0x21},
        {0x0B2B, 0x12}, {0x0C5A, 0x51}, {0x0C5B, 0x15}, {0x0C6A, 0x61}, {0x0C6B, 0x16},
    };
    for (const auto &c : cells) EXPECT_EQ(gh_peek(0x7E0000 | c.addr), c.value) << std::hex << c.addr;
  }
  // The copy's cells and slot 0's status byte: nothing else stored.
  static void expect_copy_cells_only(const GhStateGuard &g) {
    g.expect_only({gh_wram(0x1053), gh_wram(0x0DCD), gh_wram(0x0B0A), gh_wram(0x114A), gh_wram(0x113A, 0x113B),
                   gh_wram(0x0D0A), gh_wram(0x10A6, 0x10A7), gh_wram(0x10B4, 0x10B5), gh_wram(0x0D7B),
                   gh_wram(0x0C4A, 0x0C4B), gh_wram(0x0BDB), gh_wram(0x0BEB), gh_wram(0x0B7A, 0x0B7B),
                   gh_wram(0x0B9A, 0x0B9B), gh_wram(0x108A, 0x108B), gh_wram(0x1098, 0x1099), gh_wram(0x0B2A, 0x0B2B),
                   gh_wram(0x0C5A, 0x0C5B), gh_wram(0x0C6A, 0x0C6B), gh_wram(0x0B00)});
    EXPECT_EQ(g_cpu.flag_m, 0);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
};

TEST_F(SlotFiveTest, CopyMakesSlotFiveThePlayersVehicle) {
  gh_poke(0x7E0B00, {0x88, 0x44});
  uint64_t c0 = g_cpu.cycles;
  GhStateGuard g;
  ASSERT_EQ(jsr_call(bank_00_F051_M1X1), 0);
  expect_copy_cells_only(g);
  EXPECT_EQ(g.find_store(0x7E0B00), -1);
  // The single block of $F051-$F0C4 (see the routine): 170
  EXPECT_EQ(g_cpu.cycles - c0, 170u);
  expect_copy();
  EXPECT_EQ(gh_peek(0x7E0B00), 0x88) << "the copy alone leaves slot 0 on";
}

TEST_F(SlotFiveTest, TakeOverOnlyWhileActiveAndAsked) {
  struct Case {
    uint8_t status, race_status;
    bool copies;
    uint64_t cycles;
  } cases[] = {
      // LDA $0B00 (4) BPL taken (3) RTS (6) = 13
      {0x08, 0x20, false, 13},
      // LDA (4) BPL (2) LDA $C3 (3) AND (2) BEQ taken (3) RTS (6) = 20
      {0x88, 0xDF, false, 20},
      // 6 + LDA $C3 (3) AND (2) BEQ (2) STZ $0B00 (4) + 170 = 187
      {0x88, 0x20, true, 187},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.copies);
    gh_poke(0x7E0B00, {c.status, 0x44});
    gh_poke(0x7E00C3, {c.race_status});
    gh_poke(0x7E0B0A, {0xEE});
    handler_state();
    uint64_t c0 = g_cpu.cycles;
    GhStateGuard g;
    ASSERT_EQ(jsr_call(bank_00_F043_M1X1), 0);
    if (c.copies)
      expect_copy_cells_only(g);
    else
      g.expect_only({});
    EXPECT_EQ(g_cpu.cycles - c0, c.cycles);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    if (c.copies) {
      expect_copy();
      EXPECT_EQ(gh_peek(0x7E0B00), 0x00);
      EXPECT_EQ(gh_peek(0x7E0B01), 0x44) << "only the low byte cleared";
    } else {
      EXPECT_EQ(gh_peek(0x7E0B0A), 0xEE);
      EXPECT_EQ(gh_peek(0x7E0B00), c.status);
      EXPECT_EQ(g_cpu.flag_m, 1);
    }
  }
}

TEST_F(SlotFiveTest, InterpretedCallerReachesTheListInTheWidthTheCopyLeft) {
  gh_poke(0x7E0B00, {0x88});
  gh_poke(0x7E00C3, {0x20});
  slot(1, 0x88, 0x80);
  gh_poke(0x7E0C6A, {0x00});
  uint64_t hits = interp_tier_hit_count();
  // JSR $F043 ; JSR $F0C5 ; RTS (the second call is made with M = 0)
  g_cpu.s = 0x01FF;
  run_at(0x00, 0x9000, {0x20, 0x43, 0xF0, 0x20, 0xC5, 0xF0, 0x60});
  EXPECT_EQ(interp_tier_hit_count(), hits);
  // Slot 0 was switched off; slot 5 (key = slot 0's screen Y $61) and slot 1 are listed.
  EXPECT_EQ(list(2), (std::vector<std::pair<int, int>>{{2, 0x80}, {10, 0x61}}));
  EXPECT_EQ(gh_peek(0x7E10DC), 2);
  EXPECT_EQ(g_cpu.s, 0x0201) << "the closing RTS pulled the two bytes above the start";
}

}  // namespace
