// The course colour-math values (8-bit and 16-bit index forms), the low-energy grey blink and
// its restore, and the two map markers.
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

// Fills bank $0F:C220 so each byte names its own entry and position (entry n, byte k holds $10 × k
// + n) and starts each test in the handler state.
struct ColourMarkersTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Course entries: byte k of entry n is $10 x k + n (entries 0-63), and entry $43 of the
    // 16-bit form's second page distinct again.
    for (int n = 0; n < 64; n++)
      for (int k = 0; k < 4; k++) gh_put_byte(0x0F, (uint16_t)(0xC220 + 4 * n + k), (uint8_t)(0x10 * k + n));
    // $0F:C32C lies $100 past entry 3's bytes, so only a lookup that adds A's high byte $01 as a
    // page reads $A0-$A3 here.
    for (int k = 0; k < 4; k++) gh_put_byte(0x0F, (uint16_t)(0xC320 + 12 + k), (uint8_t)(0xA0 + k));
    handler_state();
  }
  // Calls fn as a JSR and requires it to finish without the interpreter, with S back at $01FF and
  // both widths 8-bit.
  static void run(ZevazeFn *fn) {
    uint64_t hits = interp_tier_hit_count();
    ASSERT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
  // Seeds the five colour shadows: $0E25, the three bytes $0E2A-$0E2C and the 16-bit colour at
  // $0506; expect_shadows reads back the same places.
  static void shadows(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t colour) {
    gh_poke(0x7E0E25, {a});
    gh_poke(0x7E0E2A, {b, c, d});
    gh_poke(0x7E0506, {(uint8_t)colour, (uint8_t)(colour >> 8)});
  }
  static void expect_shadows(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t colour) {
    EXPECT_EQ(gh_peek(0x7E0E25), a);
    EXPECT_EQ(gh_peek(0x7E0E2A), b);
    EXPECT_EQ(gh_peek(0x7E0E2B), c);
    EXPECT_EQ(gh_peek(0x7E0E2C), d);
    EXPECT_EQ(gh_peek16(0x7E0506), colour);
  }
};

TEST_F(ColourMarkersTest, CourseValuesByIndexWidth) {
  struct Case {
    const char *name;
    ZevazeFn *fn;
    uint8_t set, x_flag, a_high;
    uint8_t want[4];
  } cases[] = {
      {"entry 3", bank_00_AA35_M1X1, 3, 1, 0x01, {0x03, 0x13, 0x23, 0x33}},
      {"entry 67 wraps to 3", bank_00_AA35_M1X1, 67, 1, 0x00, {0x03, 0x13, 0x23, 0x33}},
      {"16-bit index: the high byte of A", bank_00_AA35_M1X0, 3, 0, 0x01, {0xA0, 0xA1, 0xA2, 0xA3}},
  };
  // In the 8-bit form only the low byte of 4 × set counts: set 67 gives 268 = $10C, offset $0C,
  // entry 3. With a 16-bit index, set 3 and A = $0155 read $0F:C32C instead.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    handler_state();
    g_cpu.flag_x = c.x_flag;
    g_cpu.a = (uint16_t)(c.a_high << 8 | 0x55);
    gh_poke(0x7E0ADD, {c.set});
    shadows(0, 0, 0, 0, 0x7FFF);
    GhStateGuard g;
    run(c.fn);
    // Every lookup writes exactly the four value bytes and the colour word ($0018 in each row).
    g.expect_only({gh_wram(0x0E25), gh_wram(0x0E2A, 0x0E2C), gh_wram(0x0506, 0x0507)});
    expect_shadows(c.want[0], c.want[1], c.want[2], c.want[3], 0x0018);
  }
}

TEST_F(ColourMarkersTest, LowEnergyBlinksGreyEveryEightFrames) {
  enum { kCourse, kGrey, kNothing };
  struct Case {
    uint16_t energy;
    uint8_t frame;
    uint8_t blue_before;
    int result;
  } cases[] = {
      {0x01FF, 8, 0x00, kGrey},     {0x01FF, 24, 0x00, kGrey},    {0x01FF, 40, 0x00, kGrey},
      {0x01FF, 0, 0x98, kCourse},   {0x0000, 16, 0x98, kCourse},  {0x01FF, 32, 0x98, kCourse},
      {0x01FF, 9, 0x98, kNothing},  {0x01FF, 15, 0x00, kNothing}, {0x0200, 3, 0x98, kCourse},
      {0x0200, 3, 0x97, kNothing},  {0xFFF0, 8, 0x98, kCourse},   {0x0800, 8, 0x00, kNothing},
  };
  // With energy at $00C9 low ($01FF or 0), a frame whose low three bits are 0 picks grey when bit
  // 3 is set (8, 24, 40) and course set 5 when it is clear (0, 16, 32); other frames change
  // nothing. With energy $0200, $0800 or $FFF0, course values return only when $0E2C holds $98,
  // the grey blue, whatever the frame.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.energy << " frame " << std::dec << (int)c.frame);
    handler_state();
    gh_poke(0x7E00C9, {(uint8_t)c.energy, (uint8_t)(c.energy >> 8)});
    gh_poke(0x7E0051, {c.frame});
    gh_poke(0x7E0ADD, {5});
    shadows(0x77, 0x77, 0x77, c.blue_before, 0x1234);
    GhStateGuard g;
    run(bank_00_AA06_M1X1);
    if (c.result == kNothing)
      g.expect_only({});
    else
      g.expect_only({gh_wram(0x0E25), gh_wram(0x0E2A, 0x0E2C), gh_wram(0x0506, 0x0507)});
    if (c.result == kGrey) expect_shadows(0x23, 0x38, 0x58, 0x98, 0x6318);
    if (c.result == kCourse) expect_shadows(0x05, 0x15, 0x25, 0x35, 0x0018);
    if (c.result == kNothing) expect_shadows(0x77, 0x77, 0x77, c.blue_before, 0x1234);
  }
}

TEST_F(ColourMarkersTest, MarkersShowSlotsOnTheFoldedMap) {
  struct Case {
    const char *name;
    ZevazeFn *fn;
    uint8_t a, frame;
    int entry, x, y;
  } cases[] = {
      {"A = 0: slot 0", bank_00_AA6C_M1X1, 0x00, 0, 20, 0x74, 0x61},
      {"A = 3: slot 1", bank_00_AA6C_M1X1, 0x03, 0, 21, 0x50 + 0x3F, 0x80},
      {"frame 1: slot 0", bank_00_AA6A_M1X1, 0xFF, 1, 20, 0x74, 0x61},
      {"frame 2: slot 1", bank_00_AA6A_M1X1, 0x00, 2, 21, 0x50 + 0x3F, 0x80},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    handler_state();
    // Fills OAM entries 20 and 21 ($0250-$0257) and $0405 with $33, so any write beyond the chosen
    // marker's X and Y bytes shows.
    for (int i = 0x0250; i < 0x0258; i++) gh_poke(0x7E0000 + i, {0x33});
    gh_poke(0x7E0405, {0x33});
    // X = $50 + (world Y >> 7 AND $3F) and Y = $80 - (world X >> 7 AND $3F): slot 0 gives $50 +
    // $24 = $74 and $80 - $1F = $61.
    gh_poke(0x7E0AD9, {0x50, 0x01, 0x80, 0x00});
    // Slot 0: world Y $1234 (>> 7 = $24), world X $0FFF (>> 7 = $1F). Slot 1: world Y $3FFF
    // (>> 7 AND $3F = $3F), world X $2000 (folds to 0).
    gh_poke(0x7E0B90, {0x34, 0x12, 0xFF, 0x3F});
    gh_poke(0x7E0B70, {0xFF, 0x0F, 0x00, 0x20});
    // AA6C picks its slot from A (0 → slot 0, 3 → slot 1); AA6A picks it from the frame at $0051
    // (1 → slot 0, 2 → slot 1).
    g_cpu.a = c.a;
    gh_poke(0x7E0051, {c.frame});
    GhStateGuard g;
    run(c.fn);
    // The marker's X and Y bytes only.
    g.expect_only({gh_wram(0x0200u + 4 * c.entry, 0x0201u + 4 * c.entry)});
    int other = c.entry == 20 ? 21 : 20;
    EXPECT_EQ(gh_peek(0x7E0200 + 4 * c.entry), c.x);
    EXPECT_EQ(gh_peek(0x7E0201 + 4 * c.entry), c.y);
    EXPECT_EQ(gh_peek(0x7E0202 + 4 * c.entry), 0x33);
    EXPECT_EQ(gh_peek(0x7E0200 + 4 * other), 0x33);
    EXPECT_EQ(gh_peek(0x7E0405), 0x33);
    // Y ends as the slot times 2 and X as the slot times 4.
    EXPECT_EQ(g_cpu.y, c.entry == 20 ? 0 : 2);
    EXPECT_EQ(g_cpu.x, c.entry == 20 ? 0 : 4);
  }
}

}  // namespace
