// The race's colour effects on the CGRAM buffer: the palette set-up's saved colours and fade
// ramps, the white flash and the dimming frame by frame, and the vehicle flash step with its
// two row copies (the counter sequences, the status test, row type 3 and a zero count).
#include <vector>

#include "game/routines.h"
#include "tests/game/long_call.h"
#include "tests/game/ram_cells.h"
#include "tests/game/routine_calls.h"

namespace {

struct PaletteTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Machine words, distinct per entry.
    gh_put(0x00, 0xBE96, {0x11, 0xA1, 0x22, 0xB2, 0x33, 0xC3, 0x44, 0xD4});
    set_mx(1, 1);
  }
  static void setup_colours(std::initializer_list<uint16_t> c18_22, uint16_t c25, uint16_t c26, uint16_t c39) {
    int i = 0;
    for (uint16_t c : c18_22) put_word((uint16_t)(0x0524 + 2 * i++), c);
    put_word(0x0532, c25);
    put_word(0x0534, c26);
    put_word(0x054E, c39);
  }
};

// ---- palette set-up ----

TEST_F(PaletteTest, SetUpSavesColoursAndBuildsTheFiveRamps) {
  setup_colours({0x0000, 0x001F, 0x7FFF, 0x1234, 0x03E0}, 0x1234, 0x7FFF, 0x0C63);
  gh_poke(0x7E0052, {2});
  gh_poke(0x7E00E1, {0x55});
  gh_poke(0x7E009A, {0x66});
  cycles_of(bank_00_BE45_M1X1);
  EXPECT_EQ(words(0x0900, 3), (std::vector<uint16_t>{0x1234, 0x7FFF, 0x0C63}));
  EXPECT_EQ(words(0x0908, 3), (std::vector<uint16_t>{0x090A, 0x3DEF, 0x0421}));
  const std::vector<uint16_t> ramps[5] = {
      {0x0000, 0x1CE7, 0x3DEF, 0x5AD6, 0x7FFF, 0x7FFF, 0x7FFF, 0x3DEF},
      {0x001F, 0x1CFF, 0x3DFF, 0x5ADF, 0x7FFF, 0x7FFF, 0x7FFF, 0x3DFF},
      {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF},
      {0x1234, 0x2A96, 0x4719, 0x5F7B, 0x7FFF, 0x7FFF, 0x7FFF, 0x4719},
      {0x03E0, 0x1FE7, 0x3FEF, 0x5BF6, 0x7FFF, 0x7FFF, 0x7FFF, 0x3FEF},
  };
  for (int r = 0; r < 5; r++) EXPECT_EQ(words((uint16_t)(0x0910 + 16 * r), 8), ramps[r]) << "ramp " << r;
  // h and q of the last colour ($03E0) stay in the scratch words.
  EXPECT_EQ(peek16(0x0002), 0x3C0F);
  EXPECT_EQ(peek16(0x0004), 0x1C07);
  EXPECT_EQ(peek16(0x00E6), 0xC333);
  EXPECT_EQ(gh_peek(0x7E00E1), 0);
  EXPECT_EQ(gh_peek(0x7E009A), 0);
}

TEST_F(PaletteTest, SetUpGivesBackTheCallersState) {
  for (uint8_t m : {0, 1}) {
    SCOPED_TRACE(m ? "M1X1" : "M0X1");
    set_mx(m, 1);
    g_cpu.flag_c = 1;
    g_cpu.flag_d = 1;
    g_cpu.flag_v = 1;
    cpu_pack_flags(&g_cpu);
    uint8_t p = g_cpu.p;
    cycles_of(m ? bank_00_BE45_M1X1 : bank_00_BE45_M0X1);
    cpu_pack_flags(&g_cpu);
    EXPECT_EQ(g_cpu.p, p);
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(g_cpu.db, 0);
  }
}

// ---- race palette step ----

TEST_F(PaletteTest, WhiteFlashRunsEightFramesBackToTheSavedColour) {
  setup_colours({0x0000, 0x001F, 0x7FFF, 0x1234, 0x03E0}, 0, 0, 0);
  cycles_of(bank_00_BE45_M1X1);
  gh_poke(0x7E00E8, {8});
  const uint16_t c18[] = {0x3DEF, 0x7FFF, 0x7FFF, 0x7FFF, 0x5AD6, 0x3DEF, 0x1CE7, 0x0000};
  const uint16_t c19[] = {0x3DFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x5ADF, 0x3DFF, 0x1CFF, 0x001F};
  for (int f = 0; f < 8; f++) {
    cycles_of(bank_00_BF5F_M1X1);
    EXPECT_EQ(peek16(0x0524), c18[f]) << "frame " << f + 1;
    EXPECT_EQ(peek16(0x0526), c19[f]) << "frame " << f + 1;
    EXPECT_EQ(gh_peek(0x7E00E8), 7 - f);
  }
  put_word(0x0524, 0x1111);
  cycles_of(bank_00_BF5F_M1X1);
  EXPECT_EQ(peek16(0x0524), 0x1111) << "a ninth frame leaves the colour alone";
  EXPECT_EQ(gh_peek(0x7E00E8), 0);
}

TEST_F(PaletteTest, DimmingDimsOnTheFirstFrameAndRestoresOnTheNinth) {
  setup_colours({0, 0, 0, 0, 0}, 0x1234, 0x7FFF, 0x0C63);
  cycles_of(bank_00_BE45_M1X1);
  gh_poke(0x7E00F5, {9});
  cycles_of(bank_00_BF5F_M1X1);
  EXPECT_EQ((std::vector<uint16_t>{peek16(0x0532), peek16(0x0534), peek16(0x054E)}),
            (std::vector<uint16_t>{0x090A, 0x3DEF, 0x0421}));
  // Other code changes the colours in between; frames 2-8 leave them, frame 9 undoes them.
  put_word(0x0532, 0x5555);
  put_word(0x054E, 0x6666);
  for (int f = 2; f <= 8; f++) {
    cycles_of(bank_00_BF5F_M1X1);
    EXPECT_EQ(peek16(0x0532), 0x5555) << "frame " << f;
    EXPECT_EQ(gh_peek(0x7E00F5), 9 - f);
  }
  cycles_of(bank_00_BF5F_M1X1);
  EXPECT_EQ((std::vector<uint16_t>{peek16(0x0532), peek16(0x0534), peek16(0x054E)}),
            (std::vector<uint16_t>{0x1234, 0x7FFF, 0x0C63}));
  EXPECT_EQ(gh_peek(0x7E00F5), 0);
}

TEST_F(PaletteTest, ShortDimCountOnlyRestores) {
  setup_colours({0, 0, 0, 0, 0}, 0x1234, 0x7FFF, 0x0C63);
  cycles_of(bank_00_BE45_M1X1);
  put_word(0x0532, 0x5555);
  gh_poke(0x7E00F5, {1});
  cycles_of(bank_00_BF5F_M1X1);
  EXPECT_EQ(peek16(0x0532), 0x1234);
  EXPECT_EQ(gh_peek(0x7E00F5), 0);
}

TEST_F(PaletteTest, PaletteStepKeepsP) {
  gh_poke(0x7E00E8, {3});
  gh_poke(0x7E00F5, {8 + 1});
  set_mx(0, 0);
  g_cpu.flag_c = 1;
  cpu_pack_flags(&g_cpu);
  uint8_t p = g_cpu.p;
  cycles_of(bank_00_BF5F_M1X1);
  cpu_pack_flags(&g_cpu);
  EXPECT_EQ(g_cpu.p, p);
}

// ---- fade step copy ----

// Step A of each ramp into colours 18-22, and nothing else: the colours on either side (17 and
// 23), the ramps themselves and the words past the fifth ramp keep their values.
TEST_F(PaletteTest, FadeStepCopiesStepAOfTheFiveRampsIntoColours18To22) {
  // Ramp r, step k at $0910 + 16r + 2k: $r k A5 + r; the words after the ramps likewise.
  auto ramp_word = [](int r, int k) { return (uint16_t)(0x1000 * r + 0x100 * k + 0xA5 + r); };
  for (int r = 0; r < 6; r++)
    for (int k = 0; k < 8; k++) put_word((uint16_t)(0x0910 + 16 * r + 2 * k), ramp_word(r, k));
  for (uint8_t step : {0, 3, 7}) {
    SCOPED_TRACE((int)step);
    for (int c = 0; c < 128; c++) put_word((uint16_t)(0x0500 + 2 * c), (uint16_t)(0x4A00 + c));
    set_mx(1, 1);
    g_cpu.a = 0x5A00 | step;  // the high byte is not part of the step
    g_cpu.x = 0xEE;
    g_cpu.y = 0x33;
    g_cpu.flag_c = 1;
    g_cpu.flag_v = 1;
    cpu_pack_flags(&g_cpu);
    uint8_t p = g_cpu.p;
    GhStateGuard g;
    cycles_of(bank_00_C057_M1X1);
    g.expect_only({gh_wram(0x7E0524, 0x7E052D)});
    for (int r = 0; r < 5; r++) EXPECT_EQ(peek16((uint16_t)(0x0524 + 2 * r)), ramp_word(r, step)) << "colour " << 18 + r;
    EXPECT_EQ(peek16(0x0522), 0x4A11) << "colour 17";
    EXPECT_EQ(peek16(0x052E), 0x4A17) << "colour 23";
    cpu_pack_flags(&g_cpu);
    EXPECT_EQ(g_cpu.p, p) << "P as at entry";
    EXPECT_EQ(g_cpu.a, ramp_word(4, step)) << "the last colour read, left in A and B";
    EXPECT_EQ(g_cpu.x, 2 * step);
    EXPECT_EQ(g_cpu.y, 0x33);
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(g_cpu.db, 0);
  }
}

// ---- vehicle flash step and row copies ----

enum Copy { kNoCopy, kAlternate, kNormal };

struct FlashTest : PaletteTest {
  void SetUp() override {
    PaletteTest::SetUp();
    // Row part offsets and colour counts by row type; entry 3 must never be used.
    gh_put(0x00, 0xC142, {0x02, 0x24, 0x46, 0x00, 0x88, 0xAA, 0xCC, 0xE0});
    gh_put(0x00, 0xC14A, {0x01, 0x02, 0x03, 0x10, 0x04, 0x05, 0x06, 0x07});
    for (int i = 0; i < 256; i++) {
      gh_poke(0x7E0700 + i, {(uint8_t)i});
      gh_poke(0x7E0800 + i, {(uint8_t)(i ^ 0xFF)});
    }
    mark_rows();
  }
  static void mark_rows() {
    for (int i = 0; i < 256; i++) gh_poke(0x7E0600 + i, {0x5A});
  }
  static void slot(int n, uint8_t status, uint8_t row_type, uint8_t counter) {
    gh_poke(0x7E0B00 + 2 * n, {status});
    gh_poke(0x7E0C41 + 2 * n, {(uint8_t)(row_type << 1 | 0x11)});  // bits 0 and 4 are not the row
    gh_poke(0x7E0D90 + 2 * n, {counter});
  }
  // What the sprite half holds in row type t's part (offset, count from the tables above).
  static Copy part(int t) {
    const int off[] = {0x02, 0x24, 0x46, 0, 0x88, 0xAA, 0xCC, 0xE0};
    const int count[] = {1, 2, 3, 0, 4, 5, 6, 7};
    bool alt = true, normal = true, none = true;
    for (int i = off[t]; i < off[t] + 2 * count[t]; i++) {
      uint8_t b = gh_peek(0x7E0600 + i);
      alt &= b == (uint8_t)(i ^ 0xFF);
      normal &= b == (uint8_t)i;
      none &= b == 0x5A;
    }
    // The bytes around the part are never touched.
    EXPECT_EQ(gh_peek(0x7E0600 + off[t] - 1), 0x5A);
    EXPECT_EQ(gh_peek(0x7E0600 + off[t] + 2 * count[t]), 0x5A);
    return none ? kNoCopy : alt ? kAlternate : normal ? kNormal : (Copy)-1;
  }
  static void frame() {
    mark_rows();
    cycles_of(bank_00_C0AC_M1X1);
  }
};

TEST_F(FlashTest, CounterSequences) {
  const struct {
    const char *name;
    uint8_t start;
    std::vector<std::pair<int, Copy>> frames;  // counter after the frame, copy made
  } rows[] = {
      {"short flash from 9",
       9,
       {{8, kAlternate}, {7, kNoCopy}, {6, kNormal}, {5, kNoCopy}, {4, kNoCopy}, {3, kNoCopy}, {2, kNoCopy}, {1, kNoCopy},
        {0, kNoCopy}, {0, kNoCopy}}},
      {"long flash from $85", 0x85, {{0x84, kAlternate}, {0x83, kNoCopy}, {0x82, kNoCopy}, {0x81, kNoCopy}, {0, kNormal}, {0, kNoCopy}}},
      {"$80 runs on as a short flash from $7F", 0x80, {{0x7F, kNoCopy}, {0x7E, kNoCopy}}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    slot(2, 0x88, 5, r.start);
    int f = 1;
    for (const auto &[counter, copy] : r.frames) {
      frame();
      EXPECT_EQ(gh_peek(0x7E0D94), counter) << "frame " << f;
      EXPECT_EQ(part(5), copy) << "frame " << f;
      f++;
    }
  }
}

TEST_F(FlashTest, SlotOutOfTheFlashStateIsClearedAndRestored) {
  const struct {
    uint8_t status, counter;
  } rows[] = {{0x8C, 0x05}, {0x08, 0x05}, {0x8C, 0x85}, {0x80, 0xC3}};
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "status " << (int)r.status << " counter " << (int)r.counter);
    slot(4, r.status, 6, r.counter);
    frame();
    EXPECT_EQ(gh_peek(0x7E0D98), 0);
    EXPECT_EQ(part(6), kNormal);
  }
}

TEST_F(FlashTest, SlotsRunFromFiveDownToZero) {
  // Both slots own row type 1: slot 5 copies the alternate form, then slot 0 the normal one.
  slot(5, 0x88, 1, 9);
  slot(0, 0x08, 1, 1);
  frame();
  EXPECT_EQ(part(1), kNormal);
  EXPECT_EQ(gh_peek(0x7E0D9A), 8);
  EXPECT_EQ(gh_peek(0x7E0D90), 0);
}

TEST_F(FlashTest, RowTypeThreeWritesNothingAndTheStepGoesOn) {
  slot(3, 0x88, 3, 9);
  slot(1, 0x88, 7, 9);
  frame();
  for (int i = 0; i < 256; i++)
    if (i < 0xE0 || i >= 0xEE) {
      ASSERT_EQ(gh_peek(0x7E0600 + i), 0x5A) << i;
    }
  EXPECT_EQ(gh_peek(0x7E0D96), 8);
  EXPECT_EQ(part(7), kAlternate) << "slot 1 after the type-3 slot";
}

TEST_F(FlashTest, RowTypeThreeReturnsToTheCopysCallerWithItsP) {
  slot(2, 0x88, 3, 0);
  for (ZevazeFn *fn : {bank_00_C101_M1X1, bank_00_C116_M1X1}) {
    set_mx(1, 1);
    g_cpu.x = 4;
    g_cpu.flag_c = 1;
    g_cpu.flag_d = 1;
    g_cpu.flag_n = 1;
    cpu_pack_flags(&g_cpu);
    uint8_t p = g_cpu.p;
    cycles_of(fn);  // returns 0 with S balanced, no interpreter run
    cpu_pack_flags(&g_cpu);
    EXPECT_EQ(g_cpu.p, p);
    for (int i = 0; i < 256; i++) ASSERT_EQ(gh_peek(0x7E0600 + i), 0x5A) << i;
  }
}

TEST_F(FlashTest, CopiesGiveTheLookupsRegistersAndKeepP) {
  slot(2, 0x88, 4, 0);
  set_mx(1, 1);
  g_cpu.x = 4;
  g_cpu.flag_c = 1;
  cpu_pack_flags(&g_cpu);
  uint8_t p = g_cpu.p;
  cycles_of(bank_00_C101_M1X1);
  EXPECT_EQ(part(4), kAlternate);
  EXPECT_EQ(g_cpu.x, 0x88 + 8) << "X past the part";
  EXPECT_EQ(g_cpu.y, 0);
  cpu_pack_flags(&g_cpu);
  EXPECT_EQ(g_cpu.p, p);
}

TEST_F(FlashTest, ZeroCountCopiesTheWholeAreaWrappingInside) {
  gh_put(0x00, 0xC14A + 6, {0x00});  // row type 6: offset $CC, count 0
  gh_poke(0x7E05FF, {0x77});
  slot(1, 0x88, 6, 0);
  g_cpu.x = 2;
  cycles_of(bank_00_C116_M1X1);
  for (int i = 0; i < 256; i++) ASSERT_EQ(gh_peek(0x7E0600 + i), (uint8_t)i) << i;
  EXPECT_EQ(gh_peek(0x7E05FF), 0x77);
  EXPECT_EQ(gh_peek(0x7E0700), 0x00);
  EXPECT_EQ(g_cpu.x, 0xCC);
}

}  // namespace
