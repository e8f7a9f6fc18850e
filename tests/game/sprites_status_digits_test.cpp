// The race clock's sprite digits (with its exact cycle sum), the speed digits from the hardware
// multiplier, the number display's digits, leading-zero mask, colour forms and blink cycle, and
// the palette flip of the status-layer cell.
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

// The fixture fills 0x7E0200-0x7E041F with 0x33 so any sprite byte not written still reads 0x33.
// run returns the cycles one call took and requires M and X both set on return.
struct StatusDigitsTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
    for (int i = 0; i < 0x220; i++) gh_poke(0x7E0200 + i, {0x33});
  }
  static uint64_t run(ZevazeFn *fn) {
    handler_state();
    uint64_t hits = interp_tier_hit_count();
    uint64_t c0 = g_cpu.cycles;
    EXPECT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    return g_cpu.cycles - c0;
  }
  // Sprite entries are four bytes from 0x0200, with the tile at byte 2 and the attribute at byte
  // 3; entry 32's tile is at 0x0282.
  static int tile(int entry) { return gh_peek(0x7E0202 + 4 * entry); }
  static int attr(int entry) { return gh_peek(0x7E0203 + 4 * entry); }
};

// Each digit d becomes an upper tile 0x80+d and a lower tile 0x90+d. The first time byte shows
// only its low digit (0x09 gives 0x89, 0x99 in entries 32-33), and the next two bytes show both
// digits. Entries 34 and 39 stay untouched between the groups.
TEST_F(StatusDigitsTest, ClockWritesSpriteDigitTiles) {
  struct Case {
    uint8_t time[3];
    int tiles[10];  // entries 32, 33, 35, 36, 37, 38, 40, 41, 42, 43
  } cases[] = {
      {{0x09, 0x59, 0x99}, {0x89, 0x99, 0x85, 0x95, 0x89, 0x99, 0x89, 0x99, 0x89, 0x99}},
      {{0x10, 0x07, 0x30}, {0x80, 0x90, 0x80, 0x90, 0x87, 0x97, 0x83, 0x93, 0x80, 0x90}},
  };
  const int entries[10] = {32, 33, 35, 36, 37, 38, 40, 41, 42, 43};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.time[0]);
    gh_poke(0x7E00C0, {c.time[0], c.time[1], c.time[2]});
    // LDX (2) LDA (3) JSR (6) + $A8A3 (18 + RTS 6) + LDX (2) LDA (3) JSR (6) + $A892 (28 + 18 +
    // 6) + LDX (2) LDA (3) + 28 + 18 + RTS (6) = 155
    GhStateGuard g;
    EXPECT_EQ(run(bank_00_A880_M1X1), 155u);
    g.expect_only({gh_wram(0x0282), gh_wram(0x0286), gh_wram(0x028E), gh_wram(0x0292), gh_wram(0x0296), gh_wram(0x029A),
                   gh_wram(0x02A2), gh_wram(0x02A6), gh_wram(0x02AA), gh_wram(0x02AE)});
    for (int k = 0; k < 10; k++) EXPECT_EQ(tile(entries[k]), c.tiles[k]) << entries[k];
    EXPECT_EQ(tile(34), 0x33);
    EXPECT_EQ(tile(39), 0x33);
    for (int e = 32; e < 44; e++) {
      EXPECT_EQ(attr(e), 0x33) << "tile bytes only";
      EXPECT_EQ(gh_peek(0x7E0200 + 4 * e), 0x33);
    }
    // The last writer leaves X at 0xA2 and Y holding the third time byte.
    EXPECT_EQ(g_cpu.x, 0xA2);
    EXPECT_EQ(g_cpu.y, c.time[2]);
  }
}

// The units writer puts A's low digit at X+8 and X+0x0C: with A 0x47 and X 0x10, 0x87 goes to
// 0x0218 and 0x97 to 0x021C. It returns 0x97 with carry clear.
TEST_F(StatusDigitsTest, DigitWritersReturnValues) {
  g_cpu.a = 0x47;
  g_cpu.x = 0x10;
  {
    GhStateGuard g;
    EXPECT_EQ(run(bank_00_A8A3_M1X1), 18u + 6);
    g.expect_only({gh_wram(0x0218), gh_wram(0x021C)});
  }
  EXPECT_EQ(gh_peek(0x7E0218), 0x87);
  EXPECT_EQ(gh_peek(0x7E021C), 0x97);
  EXPECT_EQ(g_cpu.a & 0xFF, 0x97);
  EXPECT_EQ(g_cpu.flag_c, 0);
  g_cpu.a = 0x62;
  g_cpu.x = 0x00;
  {
    GhStateGuard g;
    // The tens writer takes its own 28 cycles, then the units writer's 18, then a single RTS. It
    // puts the high digit at X and X+4 and the low digit at X+8 and X+0x0C, and Y keeps the input
    // byte.
    EXPECT_EQ(run(bank_00_A892_M1X1), 28u + 18 + 6);
    g.expect_only({gh_wram(0x0200), gh_wram(0x0204), gh_wram(0x0208), gh_wram(0x020C)});
  }
  EXPECT_EQ(gh_peek(0x7E0200), 0x86);
  EXPECT_EQ(gh_peek(0x7E0204), 0x96);
  EXPECT_EQ(gh_peek(0x7E0208), 0x82);
  EXPECT_EQ(gh_peek(0x7E020C), 0x92);
  EXPECT_EQ(g_cpu.y, 0x62);
}

// The speed word at 0x0B24 yields three digits at 0x0A58-0x0A5A, with the bytes on either side
// kept at 0x55. Large speeds cap the display at 9, 9, 9.
TEST_F(StatusDigitsTest, SpeedDigitsFromTheMultiplier) {
  struct Case {
    uint16_t speed;
    uint8_t digits[3];
    uint16_t v;
  } cases[] = {
      {0x0000, {0, 0, 0}, 0x0000},
      // V = $0420 (1056): 103.1
      {0x0300, {1, 0, 3}, 0x0420},
      // S_hi 2, S_lo $34: T = $040A, P3 = $68, U = $026D, V = $02CF (719): 70.2
      {0x0234, {0, 7, 0}, 0x02CF},
      {0x2800, {9, 9, 9}, 0},
      {0x0F00, {9, 9, 9}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.speed);
    gh_poke(0x7E0DCD, {4});
    gh_poke(0x7E0B24, {(uint8_t)c.speed, (uint8_t)(c.speed >> 8)});
    gh_poke(0x7E0B20, {0x77, 0x77});
    gh_poke(0x7E0A57, {0x55, 0x55, 0x55, 0x55, 0x55});
    run(bank_00_A98A_M1X1);
    for (int k = 0; k < 3; k++) EXPECT_EQ(gh_peek(0x7E0A58 + k), c.digits[k]) << k;
    EXPECT_EQ(gh_peek(0x7E0A57), 0x55);
    EXPECT_EQ(gh_peek(0x7E0A5B), 0x55);
    // The word at 0x0002 is checked only when the digits are not the 999 cap.
    if (c.digits[0] != 9) {
      EXPECT_EQ(gh_peek16(0x7E0002), c.v);
    }
  }
}

struct RaceNumberTest : StatusDigitsTest {
  // Writes the value to 0x0DC8 with 1 in 0x0DC9, the cell a redraw clears, and the limit to
  // 0x0CF0. hidden() reports 0xFF in 0x040C.
  static void number(uint8_t value, uint8_t limit) {
    gh_poke(0x7E0DC8, {value, 1});
    gh_poke(0x7E0CF0, {limit});
  }
  static bool hidden() { return gh_peek(0x7E040C) == 0xFF; }
};

// Values above 20 show as 20 (21 and 255 give tiles 2 and 0). A value below 10 leaves the tens
// entries untouched and sets the mask 0x0F in 0x00D2. Each redraw clears 0x0DC9 and sets 0x21 in
// 0x0AD1.
TEST_F(RaceNumberTest, RedrawWritesDigitsAndTheLeadingZeroMask) {
  struct Case {
    uint8_t value;
    int tens_upper, tens_lower, units_upper, units_lower, mask;
  } cases[] = {
      {5, 0x33, 0x33, 0x85, 0x95, 0x0F},
      {20, 0x82, 0x92, 0x80, 0x90, 0x00},
      {21, 0x82, 0x92, 0x80, 0x90, 0x00},
      {255, 0x82, 0x92, 0x80, 0x90, 0x00},
      {13, 0x81, 0x91, 0x83, 0x93, 0x00},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    for (int i = 0x2C0; i < 0x2D0; i++) gh_poke(0x7E0000 + i, {0x33});
    number(c.value, 0);  // y >= L for y >= 3: the blink; the digits do not depend on it
    gh_poke(0x7E0AD1, {0x01});
    gh_poke(0x7E00D2, {0x77});
    GhStateGuard g;
    run(bank_00_A8B1_M1X1);
    // The digits and colours of entries 48-51, their high bits, the mask, the redraw, blink and
    // sound cells, the flipped cell attribute and the divider's registers.
    g.expect_only({gh_wram(0x02C2, 0x02CF), gh_wram(0x040C), gh_wram(0x00D2), gh_wram(0x0DC9), gh_wram(0x0CF9),
                   gh_wram(0x0AD1), gh_wram(0x00B8), gh_wram(0x0AD5), gh_regs(0x4204, 0x4206)});
    // find_store of -1 means byte 0 of entries 48-51 is never written.
    for (int e = 48; e < 52; e++) EXPECT_EQ(g.find_store(0x7E0200 + 4 * e), -1) << "X bytes not stored";
    EXPECT_EQ(tile(48), c.tens_upper);
    EXPECT_EQ(tile(49), c.tens_lower);
    EXPECT_EQ(tile(50), c.units_upper);
    EXPECT_EQ(tile(51), c.units_lower);
    EXPECT_EQ(gh_peek(0x7E00D2), c.mask);
    EXPECT_EQ(gh_peek(0x7E0DC9), 0);
    EXPECT_EQ(gh_peek(0x7E0AD1) & 0x21, 0x21);
  }
}

TEST_F(RaceNumberTest, SteadyShowsInPaletteZeroWithTheMask) {
  number(5, 0x10);
  gh_poke(0x7E0CF9, {7});
  run(bank_00_A8B1_M1X1);
  for (int e = 48; e < 52; e++) EXPECT_EQ(attr(e), 0x31) << e;
  EXPECT_EQ(gh_peek(0x7E040C), 0x0F) << "entries 48-49 pushed off";
  EXPECT_EQ(gh_peek(0x7E0CF9), 0);
  EXPECT_EQ(gh_peek(0x7E00B8), 0);
}

// With race type 1 only the division runs: 17/10 leaves quotient 1 in 0x4214 and remainder 7 in
// 0x4216. The redraw flag, 0x0AD5, the tiles and 0x040C all stay as they were.
TEST_F(RaceNumberTest, OutsideRaceTypeZeroOnlyTheDivisionStarts) {
  number(17, 0x10);
  gh_poke(0x7E0058, {1});
  gh_poke(0x7E0051, {0x40});
  gh_poke(0x7E0AD5, {0x21});
  run(bank_00_A8B1_M1X1);
  EXPECT_EQ(rd8(&g_cpu, 0x004214), 1);
  EXPECT_EQ(rd8(&g_cpu, 0x004216), 7);
  EXPECT_EQ(gh_peek(0x7E0DC9), 1);
  EXPECT_EQ(gh_peek(0x7E0AD5), 0x21);
  EXPECT_EQ(tile(50), 0x33);
  EXPECT_EQ(gh_peek(0x7E040C), 0x33);
}

// Steady cases keep attribute 0x31 and count 0. Warning cases (4 to 9 against 6) start hidden on
// their first call, with count 1 and 0x20 in 0x00B8.
TEST_F(RaceNumberTest, FormByValueAgainstTheLimit) {
  struct Case {
    uint8_t value, limit;
    int attribute;  // 0: a warning form, hidden on its first call
    uint8_t count_after;
  } cases[] = {
      {2, 3, 0x31, 0}, {3, 8, 0x31, 0}, {4, 6, 0, 1}, {6, 6, 0, 1}, {9, 6, 0, 1}, {5, 6, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (int)c.value << " vs " << (int)c.limit);
    number(c.value, c.limit);
    gh_poke(0x7E0CF9, {0});
    gh_poke(0x7E00B8, {0});
    run(bank_00_A8B1_M1X1);
    EXPECT_EQ(hidden(), c.attribute == 0);
    if (c.attribute) {
      EXPECT_EQ(attr(50), c.attribute);
    }
    EXPECT_EQ(gh_peek(0x7E0CF9), c.count_after);
    EXPECT_EQ(gh_peek(0x7E00B8), c.attribute ? 0 : 0x20);
  }
}

// Value equal to limit blinks in attribute 0x33 every 25 calls; 4 against 6 uses 0x35 every 41.
// The count in 0x0CF9 runs 1 to period and then writes 0. The number shows from count 9 up to
// period-1, and the sound bit 0x10 is set only at count 10.
TEST_F(RaceNumberTest, WarningFormsRepeatWithTheirPeriods) {
  struct Case {
    uint8_t value, limit;
    int attribute, period;
  } cases[] = {{6, 6, 0x33, 25}, {4, 6, 0x35, 41}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.period);
    number(c.value, c.limit);
    gh_poke(0x7E0CF9, {0});
    gh_poke(0x7E0EEF, {1});
    gh_poke(0x7E00B8, {0});
    for (int call = 1; call <= c.period + 9; call++) {
      SCOPED_TRACE(call);
      // Example: with period 25, call 26 is count 1 again.
      int count = (call - 1) % c.period + 1;  // 1..period
      gh_poke(0x7E0AD1, {0});
      for (int e = 48; e < 52; e++) gh_poke(0x7E0203 + 4 * e, {0x44});
      run(bank_00_A8B1_M1X1);
      bool shown = count >= 9 && count < c.period;
      EXPECT_EQ(hidden(), !shown);
      EXPECT_EQ(attr(49), shown ? c.attribute : 0x44);
      EXPECT_EQ(gh_peek(0x7E0AD1) & 0x10, count == 10 ? 0x10 : 0);
      EXPECT_EQ(gh_peek(0x7E0CF9), count == c.period ? 0 : count);
    }
    EXPECT_EQ(gh_peek(0x7E00B8), 0) << "$0EEF set: no warning flag";
  }
}

// A count preset to 10 shows at once and moves to 11, so the count-10 sound never fires. With
// 0x0DC9 at 0 no redraw happens.
TEST_F(RaceNumberTest, PresetCountShowsAtOnceWithoutTheSound) {
  number(6, 6);
  gh_poke(0x7E0DC9, {0});
  gh_poke(0x7E0CF9, {10});
  run(bank_00_A8B1_M1X1);
  EXPECT_FALSE(hidden());
  EXPECT_EQ(gh_peek(0x7E0CF9), 11);
  EXPECT_EQ(gh_peek(0x7E0AD1), 0);
  EXPECT_EQ(tile(50), 0x33) << "no redraw asked";
}

// race_status 0x80 redraws on every call even with 0x0DC9 clear. 0x02CA is entry 50's tile, zeroed
// so the second call must rewrite it with 0x87.
TEST_F(RaceNumberTest, RaceStatusRedrawsEveryCall) {
  number(7, 0x10);
  gh_poke(0x7E0DC9, {0});
  gh_poke(0x7E00C3, {0x80});
  for (int k = 0; k < 2; k++) {
    gh_poke(0x7E0AD1, {0});
    gh_poke(0x7E02CA, {0});
    run(bank_00_A8B1_M1X1);
    EXPECT_EQ(tile(50), 0x87);
    EXPECT_EQ(gh_peek(0x7E0AD1), 0x20);
  }
}

// When the frame byte AND 0x1F is 0, 0x0AD5 is XORed with 0x0C (0x21 and 0x2D swap); otherwise
// nothing is stored.
TEST_F(StatusDigitsTest, PaletteFlipEveryThirtyTwoFrames) {
  struct Case {
    uint8_t frame, before, after;
  } cases[] = {{0x00, 0x21, 0x2D}, {0x20, 0x2D, 0x21}, {0x21, 0x21, 0x21}, {0x1F, 0x21, 0x21}};
  for (const Case &c : cases) {
    gh_poke(0x7E0051, {c.frame});
    gh_poke(0x7E0AD5, {c.before});
    GhStateGuard g;
    // LDA AND BNE 7; the BNE taken (1) or LDA EOR STA 10; RTS 6.
    EXPECT_EQ(run(bank_00_A97B_M1X1), (c.frame & 0x1F) ? 7u + 1 + 6 : 7u + 10 + 6);
    g.expect_only({gh_wram(0x0AD5)});
    if (c.frame & 0x1F) {
      EXPECT_EQ(g.find_store(0x7E0AD5), -1);
    }
    EXPECT_EQ(gh_peek(0x7E0AD5), c.after) << (int)c.frame;
  }
}

}  // namespace
