// The damage events: the energy rule's states, each entry's amount table and sound bits, the
// full entry's amount from both machines' speeds and directions, and the BCD display
// accumulator.
#include "tests/game/game_fixture.h"
#include "tests/game/stub_calls.h"

namespace {

struct DamageTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Per-machine tables at $00:FAB1-$FAC4, vehicle_choice 1 picks the second byte of each.
    gh_put(0x00, 0xFAB1, {0x11, 0xC8, 0x33, 0x44});
    gh_put(0x00, 0xFAB5, {0x01, 0x15, 0x02, 0x03});
    gh_put(0x00, 0xFAB9, {0x04, 0x16, 0x05, 0x06});
    gh_put(0x00, 0xFABD, {0x07, 0x17, 0x08, 0x09});
    gh_put(0x00, 0xFAC1, {0x0A, 0x18, 0x0B, 0x0C});
    gh_poke(0x7E0052, {1});
    // Bank-$08 angle tables: a pattern everywhere, the used entries set by the tests.
    for (int d = 0; d < 0xC0; d++) {
      gh_put_byte(0x08, 0xEC30 + d, (uint8_t)(0x40 + (d * 7 & 0x3F)));
      gh_put_byte(0x08, 0xED20 + d, (uint8_t)(d & 1));
    }
    gh_poke(0x7E0D40, {0x5C, 0x80});
  }
  static void set_energy(uint16_t e) { gh_poke(0x7E00C9, {(uint8_t)e, (uint8_t)(e >> 8)}); }
  static uint16_t energy() { return gh_peek16(0x7E00C9); }
  // Calls an entry by JSR from interpreted code with X = x.
  static void event(uint16_t entry, uint8_t x = 0x04) {
    gh_poke(0x7E00B8, {0x01});
    gh_poke(0x7E00C3, {0x02});
    gh_poke(0x7E00CF, {0x00});
    gh_poke(0x7E0F38, {0x00});
    gh_poke(0x7E0AD2, {0x01});
    gh_poke(0x7E0048, {0x04});
    uint64_t hits = interp_tier_hit_count();
    // LDX #x; SEP #$40 (V, to see P restored); JSR entry; RTS
    run_from_top({0xA2, x, 0xE2, 0x40, 0x20, (uint8_t)entry, (uint8_t)(entry >> 8), 0x60});
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.x, x) << "X kept";
    EXPECT_EQ(g_cpu.flag_v, 1) << "P restored";
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.s, kBalancedS);
    g_cpu.flag_v = 0;
  }
};

TEST_F(DamageTest, EnergyRuleStates) {
  // Entry $881B with amount $16 (vehicle 1); rows change the energy, then the amount table.
  struct Case {
    uint16_t energy;
    uint8_t amount;
    uint16_t want;
    bool low_flag, exhausted;
  };
  const Case cases[] = {
      {0x0800, 0x16, 0x07EA, false, false},  // full stays full
      {0x0200, 0x01, 0x01FF, true, false},   // full to low: race_flags bit 6
      {0x0215, 0x16, 0x01FF, true, false},
      {0x0216, 0x16, 0x0200, false, false},  // $0200 is still full
      {0x0200, 0x00, 0x0200, false, false},
      {0x01FF, 0x16, 0x01E9, false, false},  // low: no flag
      {0x0005, 0x16, 0xFFEF, false, false},  // low to negative: race_status untouched yet
      {0x8000, 0x16, 0x8000, false, true},   // negative: never subtracted
      {0xFFEF, 0x16, 0xFFEF, false, true},
      {0x7FFF, 0xFF, 0x7F00, false, false},
  };
  for (const Case &c : cases) {
    gh_put(0x00, 0xFABA, {c.amount});
    set_energy(c.energy);
    event(0x881B);
    EXPECT_EQ(energy(), c.want) << std::hex << c.energy;
    EXPECT_EQ(gh_peek(0x7E00B8), c.low_flag ? 0x41 : 0x01) << std::hex << c.energy;
    EXPECT_EQ(gh_peek(0x7E00C3), c.exhausted ? 0x42 : 0x02) << std::hex << c.energy;
    EXPECT_EQ(gh_peek(0x7E00CF), c.exhausted ? 6 : 0) << std::hex << c.energy;
    EXPECT_EQ(gh_peek(0x7E0F38), c.exhausted ? 0x5C : 0) << std::hex << c.energy;
  }
}

TEST_F(DamageTest, EachEntryTakesItsOwnAmountAndSoundBits) {
  struct Case {
    uint16_t entry;
    uint16_t want;
    uint8_t want_ad2, want_48;
  };
  const Case cases[] = {
      {0x8808, 0x0800 - 0x15, 0x81, 0x05},
      {0x881B, 0x0800 - 0x16, 0x01, 0x04},
      {0x8825, 0x0800 - 0x17, 0x01, 0x04},
      {0x882F, 0x0800 - 0x18, 0x01, 0x04},
  };
  for (const Case &c : cases) {
    set_energy(0x0800);
    event(c.entry);
    EXPECT_EQ(energy(), c.want) << std::hex << c.entry;
    EXPECT_EQ(gh_peek(0x7E0AD2), c.want_ad2) << std::hex << c.entry;
    EXPECT_EQ(gh_peek(0x7E0048), c.want_48) << std::hex << c.entry;
  }
  // The sound bits come before the rule, so they sound with an exhausted reserve too.
  set_energy(0x9000);
  event(0x8808);
  EXPECT_EQ(gh_peek(0x7E0AD2), 0x81);
  EXPECT_EQ(gh_peek(0x7E00C3), 0x42);
}

TEST_F(DamageTest, ContactAmountFromBothMachines) {
  struct Case {
    const char *what;
    uint16_t player_speed, other_speed;
    uint8_t player_dir, other_dir, d, factor, sign;
    uint16_t want;  // energy from $0800
  };
  const Case cases[] = {
      // $F9 = $09, WRMPYA $35, d = 0 - $10 + $C0 = $B0, $35 x $10 -> 3; 9 - 3 = 6; 6 x $C8 -> 4
      {"subtract", 0x0120, 0x0350, 0x10, 0x00, 0xB0, 0x10, 0x00, 0x0800 - 4},
      // $F9 = $01, 1 - 3 borrows: r = 2; 2 x $C8 -> 1
      {"absolute difference", 0x0020, 0x0350, 0x00, 0x20, 0x20, 0x10, 0x00, 0x0800 - 1},
      // $F9 = $70, $FF x $20 -> $1F, d = $20 - $50 + $C0 = $90; $70 + $1F = $8F -> $7F; $7F x $C8 -> $63
      {"add and clamp at $7F", 0x0E00, 0x0FF0, 0x50, 0x20, 0x90, 0x20, 0x01, 0x0800 - 0x63},
      {"both speeds 0", 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x10, 0x00, 0x0800},
  };
  for (const Case &c : cases) {
    gh_poke(0x7E0B20, {(uint8_t)c.player_speed, (uint8_t)(c.player_speed >> 8)});
    gh_poke(0x7E0B24, {(uint8_t)c.other_speed, (uint8_t)(c.other_speed >> 8)});
    gh_poke(0x7E0BE0, {c.player_dir});
    gh_poke(0x7E0BE4, {c.other_dir});
    gh_put_byte(0x08, 0xEC30 + c.d, c.factor);
    gh_put_byte(0x08, 0xED20 + c.d, c.sign);
    set_energy(0x0800);
    event(0x87A3, 0x04);
    EXPECT_EQ(energy(), c.want) << c.what;
    EXPECT_EQ(gh_peek16(0x7E00F8), (uint16_t)(c.player_speed << 3)) << c.what;
    EXPECT_EQ(gh_peek(0x7E0AD2), 0x81) << c.what;
    EXPECT_EQ(gh_peek(0x7E0048), 0x07) << c.what;
  }
}

TEST_F(DamageTest, DisplayAccumulatorAddsBcd) {
  struct Case {
    uint16_t target, amount, want;
  };
  const Case cases[] = {{0x9990, 0x0025, 0x0015}, {0x0000, 0x0150, 0x0150}, {0x1234, 0x0866, 0x2100}};
  for (const Case &c : cases) {
    gh_poke(0x7E097D, {(uint8_t)c.target, (uint8_t)(c.target >> 8)});
    gh_poke(0x7E00F8, {(uint8_t)c.amount, (uint8_t)(c.amount >> 8)});
    run_from_top({0x20, 0x82, 0x87, 0x60});  // JSR $8782; RTS
    EXPECT_EQ(gh_peek16(0x7E097D), c.want) << std::hex << c.target;
    EXPECT_EQ(g_cpu.flag_d, 0);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
}

}  // namespace
