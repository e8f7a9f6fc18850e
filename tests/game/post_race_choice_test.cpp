// Post-race choice steps and the shared press test: $CE56, $CAB0/$CB16, $CB9F, $CFF0/$D05B.
#include "tests/game/service_call.h"

namespace {

struct PostRaceChoiceTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    gh_put(0x00, 0xCB8C, {0x5C, 0x6C});
    gh_put(0x00, 0xD0A6, {0x51, 0x62, 0x73, 0x84});
    for (uint32_t a : {0x0086A9u, 0x00B164u, 0x00D193u, 0x00D107u, 0x00D0F5u, 0x00F9D9u}) gh_stub(a, kGhRts);
  }
  // One call with the newly pressed buttons; the number of sound requests it made.
  static int step(GhAlias *alias, uint8_t p67, uint8_t p68) {
    gh_poke(0x7E0067, {p67, p68});
    set_widths(1, 1);
    gh_record(true);
    uint64_t hits = interp_tier_hit_count();
    call_jsr(alias);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    int n = 0;
    for (int i = gh_find_stub("bank_00_F9D9", 0); i >= 0; i = gh_find_stub("bank_00_F9D9", i + 1)) n++;
    return n;
  }
};

TEST_F(PostRaceChoiceTest, PressTest) {
  struct {
    uint8_t p67, p68;
    int carry, sounds;
  } const kCases[] = {{0x80, 0x00, 1, 0}, {0x80, 0x80, 1, 0}, {0x00, 0x80, 1, 1}, {0x00, 0x10, 1, 1},
                      {0x7F, 0x6F, 0, 0}, {0x00, 0x00, 0, 0}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::Message() << int(c.p67) << "/" << int(c.p68));
    GhStateGuard g;
    uint64_t c0 = g_cpu.cycles;
    EXPECT_EQ(step(bank_00_CE56, c.p67, c.p68), c.sounds);
    // The exact list: LDA BMI 5, taken (1) into SEC RTS 8; or LDA AND BEQ 7, taken (1) into
    // CLC RTS 8, or JSR 6 + the stand-in's 6 and SEC RTS 8.
    EXPECT_EQ(g_cpu.cycles - c0, c.p67 & 0x80 ? 5u + 1 + 8 : c.sounds ? 5u + 7 + 6 + 6 + 8 : 5u + 7 + 1 + 8);
    g.expect_only({gh_wram(0x0067, 0x0068)});  // the test's own buttons
    EXPECT_EQ(g.find_store(0x7E0067), -1);
    EXPECT_EQ(g.find_store(0x7E0068), -1);
    EXPECT_EQ(g_cpu.flag_c, c.carry);
  }
}

TEST_F(PostRaceChoiceTest, TwoEntryChoiceMovesAndLeaves) {
  struct {
    uint8_t cursor, p68;
    uint8_t want;
    int sounds;
  } const kMoves[] = {{0, 0x08, 0, 0}, {1, 0x04, 1, 0}, {0, 0x04, 1, 1}, {1, 0x08, 0, 1},
                      {0, 0x0C, 0, 0}, {1, 0x0C, 0, 1}, {0, 0x20, 1, 1}, {1, 0x20, 0, 1},
                      {1, 0x24, 1, 0}, {0, 0x40, 0, 0}};
  for (const auto &c : kMoves) {
    SCOPED_TRACE(testing::Message() << int(c.cursor) << " " << int(c.p68));
    gh_poke(0x7E0059, {2});
    gh_poke(0x7E005A, {c.cursor});
    gh_poke(0x7E0201, {0xEE});
    gh_poke(0x7E0055, {0, 5});
    GhStateGuard g;
    EXPECT_EQ(step(bank_00_CB16, 0, c.p68), c.sounds);
    // A move changes the cursor and entry 0's Y byte only (the buttons are the test's).
    g.expect_only({gh_wram(0x005A), gh_wram(0x0201), gh_wram(0x0067, 0x0068)});
    EXPECT_EQ(gh_peek(0x7E005A), c.want);
    EXPECT_EQ(gh_peek(0x7E0201), c.sounds ? (c.want ? 0x6C : 0x5C) : 0xEE);
    EXPECT_EQ(gh_peek(0x7E0055), 0) << "no exit";
    EXPECT_EQ(gh_peek(0x7E0056), 5);
  }
  // Confirm with A: the sound through the choice step itself; exit index = cursor.
  gh_poke(0x7E005A, {1});
  gh_poke(0x7E0046, {0x05});
  EXPECT_EQ(step(bank_00_CB16, 0x80, 0), 1);
  EXPECT_EQ(gh_peek(0x7E0056), 1);
  EXPECT_EQ(gh_peek(0x7E0055), 5);
  EXPECT_EQ(gh_peek(0x7E0060), 2);
  EXPECT_EQ(gh_peek(0x7E0046), 0x85);
}

TEST_F(PostRaceChoiceTest, SingleTextWaitEndsOnThe256thCallOrAPress) {
  gh_poke(0x7E0059, {0});
  gh_poke(0x7E0056, {4});
  gh_poke(0x7E005A, {3});
  EXPECT_EQ(step(bank_00_CAB0, 0, 0), 0);
  EXPECT_EQ(gh_peek(0x7E005F), 3);
  EXPECT_EQ(gh_peek(0x7E00CD), 0);
  EXPECT_EQ(gh_peek(0x7E0056), 5);
  EXPECT_GE(gh_find_stub("bank_00_D107", 0), 0);
  EXPECT_EQ(gh_find_stub("bank_00_B164", 0), -1);
  for (int i = 1; i < 256; i++) {
    ASSERT_EQ(step(bank_00_CB16, 0, 0x6F), 0) << i;  // no confirming button
    ASSERT_EQ(gh_peek(0x7E0055), 0) << i;
  }
  EXPECT_EQ(step(bank_00_CB16, 0, 0), 0);
  EXPECT_EQ(gh_peek(0x7E0055), 5);
  EXPECT_EQ(gh_peek(0x7E0056), 1);
  EXPECT_EQ(gh_peek(0x7E0060), 2);
  EXPECT_EQ(gh_peek(0x7E0046) & 0x80, 0x80);
  // A confirms silently, B with the sound.
  for (uint8_t p67 : {0x80, 0x00}) {
    gh_poke(0x7E0055, {0, 0});
    gh_poke(0x7E00CD, {0x40});
    EXPECT_EQ(step(bank_00_CB16, p67, p67 ? 0 : 0x80), p67 ? 0 : 1);
    EXPECT_EQ(gh_peek(0x7E0055), 5);
    EXPECT_EQ(gh_peek(0x7E0056), 1);
  }
}

TEST_F(PostRaceChoiceTest, SetUpSteps) {
  gh_poke(0x7E0059, {1});
  gh_poke(0x7E0056, {4});
  gh_poke(0x7E005A, {1});
  step(bank_00_CAB0, 0, 0);
  EXPECT_EQ(gh_peek16(0x7E003C), 0x5C50);
  EXPECT_EQ(gh_peek(0x7E005A), 0);
  EXPECT_EQ(gh_peek(0x7E0056), 5);
  int reset = gh_find_stub("bank_00_86A9_M0X1", 0), marks = gh_find_stub("bank_00_B164_M0X1", 0),
      oam = gh_find_stub("bank_00_D193_M0X1", 0), list = gh_find_stub("bank_00_D0F5_M0X1", 0);
  EXPECT_TRUE(reset >= 0 && reset < marks && marks < oam && oam < list);
  gh_poke(0x7E005A, {2});
  step(bank_00_CFF0, 0, 0);
  EXPECT_EQ(gh_peek16(0x7E003C), 0x5C40);
  EXPECT_EQ(gh_peek(0x7E005A), 0);
  EXPECT_EQ(gh_peek(0x7E0056), 6);
  EXPECT_EQ(gh_find_stub("bank_00_B164", 0), -1);
  EXPECT_GE(gh_find_stub("bank_00_D0F5_M0X1", 0), 0);
}

TEST_F(PostRaceChoiceTest, NextCourse) {
  for (uint8_t course : {0, 3, 4}) {
    gh_poke(0x7E0053, {course});
    gh_poke(0x7E0059, {1});
    gh_poke(0x7E0055, {0, 4});
    gh_poke(0x7E0046, {0});
    step(bank_00_CB9F, 0, 0);
    EXPECT_EQ(gh_peek(0x7E0053), course + 1);
    EXPECT_EQ(gh_peek(0x7E0059), 2);
    EXPECT_EQ(gh_peek(0x7E0056), course == 4 ? 4 : 0);
    EXPECT_EQ(gh_peek(0x7E0055), 5);
    EXPECT_EQ(gh_peek(0x7E0060), 2);
    EXPECT_EQ(gh_peek(0x7E0046), 0x80);
  }
}

TEST_F(PostRaceChoiceTest, FourEntryChoice) {
  // Cycles: JSR $CE56 6 and its no-press way 21, BCC taken 3, LDA AND BEQ 7; then LDX BIT BEQ
  // 7 (Up: CPX BEQ 4, taken (1) into RTS 6 at the top, or DEX BRA 5), or taken (1) into BIT BEQ
  // 4 (Down: CPX BEQ 4, taken (1) into RTS 6 at the bottom, or INX BRA 5; Select: taken (1)
  // into INX CPX BNE 6, taken (1), or LDX 2 on the wrap); the move is STX LDA STA JSR 17, the
  // stand-in's RTS 6 and RTS 6. No button: BEQ taken (1) into RTS 6.
  struct {
    uint8_t cursor, p68, want;
    int sounds;
    uint64_t cycles;
  } const kMoves[] = {{0, 0x08, 0, 0, 6 + 21 + 3 + 7 + 7 + 4 + 1 + 6},
                      {2, 0x08, 1, 1, 6 + 21 + 3 + 7 + 7 + 4 + 5 + 29},
                      {3, 0x04, 3, 0, 6 + 21 + 3 + 7 + 7 + 1 + 4 + 4 + 1 + 6},
                      {1, 0x04, 2, 1, 6 + 21 + 3 + 7 + 7 + 1 + 4 + 4 + 5 + 29},
                      {0, 0x20, 1, 1, 6 + 21 + 3 + 7 + 7 + 1 + 4 + 1 + 6 + 1 + 29},
                      {2, 0x20, 3, 1, 6 + 21 + 3 + 7 + 7 + 1 + 4 + 1 + 6 + 1 + 29},
                      {3, 0x20, 0, 1, 6 + 21 + 3 + 7 + 7 + 1 + 4 + 1 + 6 + 2 + 29},
                      {2, 0x0C, 1, 1, 6 + 21 + 3 + 7 + 7 + 4 + 5 + 29},
                      {2, 0x00, 2, 0, 6 + 21 + 3 + 7 + 1 + 6}};
  for (const auto &c : kMoves) {
    SCOPED_TRACE(testing::Message() << int(c.cursor) << " " << int(c.p68));
    gh_poke(0x7E005A, {c.cursor});
    gh_poke(0x7E0201, {0xEE});
    gh_poke(0x7E0055, {3});
    GhStateGuard g;
    uint64_t c0 = g_cpu.cycles;
    EXPECT_EQ(step(bank_00_D05B, 0, c.p68), c.sounds);
    EXPECT_EQ(g_cpu.cycles - c0, c.cycles);
    g.expect_only({gh_wram(0x005A), gh_wram(0x0201), gh_wram(0x0067, 0x0068)});
    EXPECT_EQ(gh_peek(0x7E005A), c.want);
    EXPECT_EQ(gh_peek(0x7E0201), c.sounds ? 0x51 + 0x11 * c.want : 0xEE);
    EXPECT_EQ(gh_peek(0x7E0055), 3);
  }
  gh_poke(0x7E005A, {2});
  EXPECT_EQ(step(bank_00_D05B, 0, 0x10), 2) << "Start: the press test's sound and the step's";
  EXPECT_EQ(gh_peek(0x7E0056), 2);
  EXPECT_EQ(gh_peek(0x7E0055), 5);
  EXPECT_EQ(gh_peek(0x7E0060), 2);
}

}  // namespace
