// The low-energy warning: the 32-frame blink of mask $1F and the 16-frame one of mask $0F,
// the timer, the high-energy reset, what DP $E9, race_status and $040F hold back, the colour
// write's palette and the warning figure's positions and tiles.
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

enum : uint32_t { kColour1 = 0x7E0602 + 32 * 5 };  // $0C41 = $0B: sprite palette 5
enum { kUnchanged = 0x1234 };

struct WarningTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    gh_put(0x00, 0xC8E8, {0x00, 0x00, 0x10, 0x00, 0x00, 0x10, 0x10, 0x10});
    // Frames of $0F:C24C: {tile, attr} x 2 per frame, distinct.
    for (int i = 0; i < 16; i++) gh_put_byte(0x0F, (uint16_t)(0xC24C + i), (uint8_t)(0x60 + 3 * i));
    gh_poke(0x7E0C41, {0x0B});
    gh_poke(0x7E0C70, {0x80});
    gh_poke(0x7E0C80, {0x90});
    interp_tier2_reset_records();
  }
  struct Seen {
    int colour;  // $FFFF, 0 or kUnchanged
    bool sound, figure;
  };
  // One step with the colour and the figure reset first.
  static Seen step() {
    gh_poke(0x7E0000 | kColour1, {0x34, 0x12});
    gh_poke(0x7E0046, {0x81});
    gh_poke(0x7E040F, {0xFF});
    handler_state();
    uint64_t hits = interp_tier_hit_count();
    EXPECT_EQ(jsr_call(bank_00_C818_M1X1), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(gh_peek(0x7E0046) & 0xBF, 0x81) << "the other bits stay";
    return {gh_peek16(kColour1), (gh_peek(0x7E0046) & 0x40) != 0, gh_peek(0x7E040F) == 0x00};
  }
};

// Energy high byte 1: four flashes in 16 frames, then 16 quiet frames, D0 running 0-31.
// Energy 0 (and negative, and the timer): the 16-frame pattern without pause.
TEST_F(WarningTest, BlinkPatternsOfBothMasks) {
  const struct {
    const char *name;
    uint8_t energy_high, timer;
    int period;
  } rows[] = {
      {"energy 1: 32 frames", 0x01, 0, 32},
      {"energy 0: 16 frames", 0x00, 0, 16},
      {"negative energy: 16 frames", 0xF0, 0, 16},
      {"timer with high energy: 16 frames", 0x05, 40, 16},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    gh_poke(0x7E00CA, {r.energy_high});
    gh_poke(0x7E0F3C, {r.timer});
    gh_poke(0x7E00D0, {0x00});
    for (int f = 0; f < 32; f++) {
      SCOPED_TRACE(f);
      int d = f % r.period;
      bool white = d < 16 && (d & 3) == 0;
      bool black = d < 16 && (d & 3) == 1;
      Seen s = step();
      EXPECT_EQ(s.colour, white ? 0xFFFF : black ? 0x0000 : kUnchanged);
      EXPECT_EQ(s.sound, white);
      EXPECT_EQ(s.figure, white);
      EXPECT_EQ(gh_peek(0x7E00D0), (d + 1) % r.period);
      EXPECT_EQ(gh_peek(0x7E0000), r.period - 1) << "the mask in DP $00";
    }
    EXPECT_EQ(gh_peek(0x7E0F3C), r.timer ? r.timer - 32 : 0);
  }
}

// The timer's last count still blinks fast; the next call takes the high-energy path, which
// blacks out colour 1 once and leaves D0 at 0.
TEST_F(WarningTest, HighEnergyEndsTheBlinkOnce) {
  gh_poke(0x7E00CA, {0x02});
  gh_poke(0x7E0F3C, {0x01});
  gh_poke(0x7E00D0, {0x03});
  Seen s = step();
  EXPECT_EQ(gh_peek(0x7E0F3C), 0);
  EXPECT_EQ(gh_peek(0x7E00D0), 4);
  EXPECT_EQ(s.colour, kUnchanged);
  s = step();
  EXPECT_EQ(gh_peek(0x7E00D0), 0);
  EXPECT_EQ(s.colour, 0x0000);
  EXPECT_FALSE(s.sound);
  s = step();
  EXPECT_EQ(s.colour, kUnchanged) << "D0 already 0: nothing";
  EXPECT_EQ(gh_peek(0x7E00D0), 0);
  gh_poke(0x7E00CA, {0x7F});
  gh_poke(0x7E00D0, {0x01});
  EXPECT_EQ(step().colour, 0x0000);
}

// DP $E9 set: nothing but the count; race_status bits 3-7: the colour without sound or figure;
// $040F not $FF: colour and sound without the figure; D0 above the mask folds back.
TEST_F(WarningTest, WhatHoldsTheFlashBack) {
  const struct {
    const char *name;
    uint8_t e9, status, high, d0;
    Seen seen;
    uint8_t d0_after;
  } rows[] = {
      {"E9 set", 0x05, 0x00, 0xFF, 0x04, {kUnchanged, false, false}, 0x05},
      {"race_status 8", 0x00, 0x08, 0xFF, 0x00, {0xFFFF, false, false}, 0x01},
      {"race_status $80", 0x00, 0x80, 0xFF, 0x08, {0xFFFF, false, false}, 0x09},
      {"race_status 7", 0x00, 0x07, 0xFF, 0x0C, {0xFFFF, true, true}, 0x0D},
      {"effect visible", 0x00, 0x00, 0x00, 0x04, {0xFFFF, true, false}, 0x05},
      {"D0 $14 folds to 5", 0x00, 0x00, 0xFF, 0x14, {kUnchanged, false, false}, 0x05},
      {"D0 $11: bit 4 set, no action", 0x00, 0x00, 0xFF, 0x11, {kUnchanged, false, false}, 0x02},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    gh_poke(0x7E00CA, {0x00});
    gh_poke(0x7E00E9, {r.e9});
    gh_poke(0x7E00C3, {r.status});
    gh_poke(0x7E00D0, {r.d0});
    gh_poke(0x7E0000 | kColour1, {0x34, 0x12});
    gh_poke(0x7E0046, {0x81});
    gh_poke(0x7E040F, {r.high});
    gh_poke(0x7E02F2, {0xEE});
    handler_state();
    ASSERT_EQ(jsr_call(bank_00_C818_M1X1), 0);
    EXPECT_EQ(gh_peek16(kColour1), r.seen.colour);
    EXPECT_EQ((gh_peek(0x7E0046) & 0x40) != 0, r.seen.sound);
    EXPECT_EQ(gh_peek(0x7E02F2) != 0xEE, r.seen.figure);
    EXPECT_EQ(gh_peek(0x7E040F), r.seen.figure ? 0x00 : r.high);
    EXPECT_EQ(gh_peek(0x7E00D0), r.d0_after);
  }
}

// The colour write: bits 1-3 of $0C41 pick the palette; X = 32 x palette, A kept.
TEST_F(WarningTest, ColourWriteUsesThePlayersPalette) {
  for (uint8_t sel : {0x00, 0x0B, 0xFE}) {
    SCOPED_TRACE(sel);
    int p = (sel >> 1) & 7;
    gh_poke(0x7E0C41, {sel});
    gh_poke(0x7E0600 + 32 * p, {0x11, 0x22, 0x33, 0x44});
    handler_state();
    g_cpu.a = 0xFF;
    GhStateGuard g;
    ASSERT_EQ(jsr_call(bank_00_C87E_M1X1), 0);
    g.expect_only({gh_wram(0x0602u + 32 * p, 0x0603u + 32 * p)});
    EXPECT_EQ(gh_peek16(0x7E0602 + 32 * p), 0xFFFF);
    EXPECT_EQ(gh_peek16(0x7E0600 + 32 * p), 0x2211) << "colour 0 kept";
    EXPECT_EQ(g_cpu.x, 32 * p);
    EXPECT_EQ(g_cpu.a & 0xFF, 0xFF);
  }
}

// Worked by hand: base ($0C70 $10 - $18 = $F8 with a borrow, $0C80 $90 - $20 - 1 = $6F),
// the offsets {0,0} {$10,0} {0,$10} {$10,$10}: entry 61's X sum $108 raises its Y by one.
// Frame D0 & $0C = 8: words $0F:C254/$C256, bit 14 inverted for entries 61 and 63.
TEST_F(WarningTest, FigurePositionsAndMirroredTiles) {
  gh_poke(0x7E0C70, {0x10});
  gh_poke(0x7E00D0, {0x0B});
  handler_state();
  GhStateGuard g;
  ASSERT_EQ(jsr_call(bank_00_C891_M1X1), 0);
  g.expect_only({gh_wram(0x0020, 0x0021), gh_wram(0x02F0, 0x02FF), gh_wram(0x040F)});
  EXPECT_EQ(gh_peek(0x7E0020), 0xF8);
  EXPECT_EQ(gh_peek(0x7E0021), 0x6F);
  EXPECT_EQ(gh_peek16(0x7E02F0), 0x6FF8);
  EXPECT_EQ(gh_peek16(0x7E02F4), 0x7008);
  EXPECT_EQ(gh_peek16(0x7E02F8), 0x7FF8);
  EXPECT_EQ(gh_peek16(0x7E02FC), 0x8008);
  // $0F:C254.. = $78, $7B, $7E, $81.
  EXPECT_EQ(gh_peek16(0x7E02F2), 0x7B78);
  EXPECT_EQ(gh_peek16(0x7E02F6), 0x3B78);
  EXPECT_EQ(gh_peek16(0x7E02FA), 0x817E);
  EXPECT_EQ(gh_peek16(0x7E02FE), 0xC17E);
  EXPECT_EQ(gh_peek(0x7E040F), 0x00);
  EXPECT_EQ(g_cpu.x, 0x08);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

}  // namespace

namespace {

// The colour write and the figure each run one path: 39 and 139 cycles, their lists' sums.
TEST_F(WarningTest, ColourWriteAndFigureCycles) {
  for (uint8_t sel : {0x00, 0x0E}) {
    SCOPED_TRACE(sel);
    gh_poke(0x7E0C41, {sel});
    handler_state();
    EXPECT_EQ(cycles_of(bank_00_C87E_M1X1), 39u);
  }
  for (uint8_t d0 : {0x00, 0x0F}) {
    SCOPED_TRACE(d0);
    gh_poke(0x7E00D0, {d0});
    handler_state();
    EXPECT_EQ(cycles_of(bank_00_C891_M1X1), 139u);
  }
}

}  // namespace
