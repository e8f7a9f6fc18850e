// Entries 18-19 after the lap line: the 32-frame course of a display started at $20, the
// switch-off by race_status and by the countdown, the holding values 2-4 and the palette
// destinations.
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

enum { kNoPalette = -1, kEven = 0, kOdd = 1 };

struct LapFlashTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // vehicle_choice 1: offsets $40 (even frames) and $A0 (odd frames).
    gh_put(0x00, 0xC810, {0x00, 0x40, 0x60, 0x80, 0x20, 0xA0, 0xC0, 0xE0});
    for (int i = 0; i < 0x100 + 0x20; i++) gh_put_byte(0x0F, (uint16_t)(0xCD80 + i), (uint8_t)(i ^ 0x5A));
    gh_poke(0x7E0052, {0x01});
    gh_poke(0x7E0C41, {0x0D});  // bits 1-2 = 2: palette 6 at $06C0 (bits 0 and 3 ignored)
    interp_tier2_reset_records();
  }
  static void step() {
    handler_state();
    g_cpu.flag_c = 1;
    uint64_t hits = interp_tier_hit_count();
    GhStateGuard g;
    ASSERT_EQ(jsr_call(bank_00_C782_M1X1), 0);
    // The countdown, entries 18-19, their high-table byte and palette 6 only.
    g.expect_only({gh_wram(0x0CFE), gh_wram(0x0248, 0x024F), gh_wram(0x0404), gh_wram(0x06C0, 0x06DF)});
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_c, 1) << "caller's P back";
    EXPECT_EQ(g_cpu.db, 0);
  }
  // Which ROM palette palette 6 holds since it was cleared, or kNoPalette.
  static int copied() {
    int which = kNoPalette;
    for (int kind = kEven; kind <= kOdd; kind++) {
      int t = kind == kEven ? 0x40 : 0xA0;
      bool all = true;
      for (int i = 0; i < 32; i++) all = all && gh_peek(0x7E06C0 + i) == (uint8_t)((t + i) ^ 0x5A);
      if (all) which = kind;
    }
    return which;
  }
  static void clear_palettes() {
    for (int i = 0; i < 0x80; i++) gh_poke(0x7E0680 + i, {0xEE});
  }
};

// Frame 1 writes the fixed pair; frames with n & 3 = 3 copy the odd palette and n & 3 = 2 the
// even one, down to n = 6; frames 29-31 only hold Y; frame 32 switches off.
TEST_F(LapFlashTest, ThirtyTwoFrameCourse) {
  gh_poke(0x7E0248, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
  gh_poke(0x7E0404, {0x5F});
  gh_poke(0x7E0CFE, {0x20});
  int copies = 0;
  for (int frame = 1; frame <= 32; frame++) {
    SCOPED_TRACE(frame);
    clear_palettes();
    step();
    int n = 0x20 - frame;
    if (frame == 32) {
      EXPECT_EQ(gh_peek(0x7E0CFE), 0);
      EXPECT_EQ(gh_peek(0x7E0404), 0);
      EXPECT_EQ(gh_peek(0x7E0249), 0xF0);
      EXPECT_EQ(gh_peek(0x7E024D), 0xF0);
      EXPECT_EQ(copied(), kNoPalette);
      break;
    }
    EXPECT_EQ(gh_peek(0x7E0CFE), n);
    EXPECT_EQ(gh_peek(0x7E0249), 0x84);
    EXPECT_EQ(gh_peek(0x7E024D), 0x84);
    int want = n >= 4 && (n & 2) ? (n & 1 ? kOdd : kEven) : kNoPalette;
    EXPECT_EQ(copied(), want);
    if (want != kNoPalette) copies++;
    for (int i = 0; i < 0x80; i++) {
      if (i >= 0x40 && i < 0x60) continue;
      ASSERT_EQ(gh_peek(0x7E0680 + i), 0xEE) << "only palette 6";
    }
    if (frame == 1) {
      const uint8_t fixed[8] = {0x70, 0x84, 0x6C, 0x31, 0x80, 0x84, 0xA6, 0x31};
      for (int i = 0; i < 8; i++) EXPECT_EQ(gh_peek(0x7E0248 + i), fixed[i]) << i;
      EXPECT_EQ(gh_peek(0x7E0404), 0xA0);
      // Another writer's X for the next frames: kept.
      gh_poke(0x7E0248, {0x99});
      gh_poke(0x7E0404, {0x0F});
    } else {
      EXPECT_EQ(gh_peek(0x7E0248), 0x99);
      EXPECT_EQ(gh_peek(0x7E0404), 0x0F);
    }
    if (n == 6) {
      EXPECT_EQ(copied(), kEven) << "the last copy";
    }
  }
  EXPECT_EQ(copies, 14);
  step();
  EXPECT_EQ(gh_peek(0x7E0249), 0xF0) << "off: nothing written";
}

// Switch-off by race_status whatever the countdown, by a countdown of 1; 0 writes nothing;
// 2-4 hold Y for a - 1 frames without copies or fixed values.
TEST_F(LapFlashTest, SwitchOffAndHolding) {
  const struct {
    const char *name;
    uint8_t countdown, status;
    uint8_t after, y, high;
  } rows[] = {
      {"race_status set", 0x12, 0x01, 0x00, 0xF0, 0x00},
      {"countdown 1", 0x01, 0x00, 0x00, 0xF0, 0x00},
      {"countdown 0", 0x00, 0x40, 0x00, 0x33, 0x5F},
      {"countdown 4", 0x04, 0x00, 0x03, 0x84, 0x5F},
      {"countdown 2", 0x02, 0x00, 0x01, 0x84, 0x5F},
      {"countdown 7: n = 6 copies the even palette", 0x07, 0x00, 0x06, 0x84, 0x5F},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    clear_palettes();
    gh_poke(0x7E0248, {0x01, 0x33, 0x03, 0x04, 0x05, 0x33, 0x07, 0x08});
    gh_poke(0x7E0404, {0x5F});
    gh_poke(0x7E0CFE, {r.countdown});
    gh_poke(0x7E00C3, {r.status});
    step();
    EXPECT_EQ(gh_peek(0x7E0CFE), r.after);
    EXPECT_EQ(gh_peek(0x7E0249), r.y);
    EXPECT_EQ(gh_peek(0x7E024D), r.y);
    EXPECT_EQ(gh_peek(0x7E0404), r.high);
    EXPECT_EQ(gh_peek(0x7E0248), 0x01);
    EXPECT_EQ(copied(), r.countdown == 7 ? kEven : kNoPalette);
  }
}

}  // namespace
