// The decimal split ($03:9140), the result-slot copy ($03:9159) and the status-layer screen
// step ($03:99C5).
#include "tests/game/long_call.h"

namespace {

// Plain game fixture; the longer tests call SetUp and TearDown themselves so that each case starts
// from fresh state.
struct ResultsTest : GameTest {};

// $03:9140 counts tens in X and leaves the ones at $F8, returning A = X shifted left four bits OR
// the ones, kept to a byte: 123 gives X 12 and A $C3, and 255 gives X 25 and A $95, so A holds
// packed decimal digits only below 100.
TEST_F(ResultsTest, DecimalSplitGivesPackedDigitsAndRestoresTheCallersFlags) {
  const struct {
    uint8_t value, a, x, ones;
  } cases[] = {{0, 0x00, 0, 0}, {9, 0x09, 0, 9}, {10, 0x10, 1, 0}, {99, 0x99, 9, 9}, {123, 0xC3, 12, 3},
               {255, 0x95, 25, 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    {
      g_cpu.s = 0x01FF;
      set_mx(1, 1);
      // Set C, Z and N and pack them with M and X into P; the routine's PHP/PLP must return this
      // exact P even though its subtraction changes the flags.
      g_cpu.flag_c = 1;
      g_cpu.flag_z = 1;
      g_cpu.flag_n = 1;
      cpu_pack_flags(&g_cpu);
      uint8_t p = g_cpu.p;
      // The high byte $77 is the hidden B half of the accumulator, which the 8-bit operations must
      // leave alone.
      g_cpu.a = (uint16_t)(0x7700 | c.value);
      call_long(bank_03_9140, 0x03);
      cpu_pack_flags(&g_cpu);
      EXPECT_EQ(g_cpu.a & 0xFF, c.a);
      EXPECT_EQ(g_cpu.a >> 8, 0x77) << "the hidden accumulator byte is kept";
      EXPECT_EQ(g_cpu.x, c.x);
      EXPECT_EQ(gh_peek(0x7E00F8), c.ones);
      EXPECT_EQ(g_cpu.p, p);
      EXPECT_EQ(g_cpu.s, 0x01FF);
    }
  }
}

TEST_F(ResultsTest, DecimalSplitCycles) {
  set_mx(1, 1);
  g_cpu.a = 23;
  uint64_t c0 = g_cpu.cycles;
  call_long(bank_03_9140, 0x03);
  // PHP (3) SEP (3) LDX # (2) SEC (2) = 10; three passes of INX (2) SBC # (2) BCS (2) = 18,
  // two of them taken (+2); ADC # (2) STA abs (4) TXA (2) ASL A x4 (8) ORA dp (3) PLP (4)
  // RTL (6) = 29.
  EXPECT_EQ(g_cpu.cycles - c0, 10u + 18u + 2u + 29u);
}

// Each course's slot gets the 15 lap-clock bytes and the 6 result bytes; the slot bytes the
// copy does not own stay. Courses 5 and 6 do what the 8-bit index arithmetic does.
TEST_F(ResultsTest, ResultSlotCopyPerCourse) {
  // Clock slots step $10 per course and result slots step 8; the sources are the 15 bytes at $0E90
  // and the 6 at $0F30, captured before the call, so course 6's slot is its own source.
  const struct {
    uint8_t course;
    uint16_t clocks_to, results_to;
  } cases[] = {{0, 0x0E30, 0x0F00}, {2, 0x0E50, 0x0F10}, {4, 0x0E70, 0x0F20},
               {5, 0x0E80, 0x0F28}, {6, 0x0E90, 0x0F30}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.course);
    // Fresh fixture state for each course; the TearDown at the end of the pass pairs with it.
    SetUp();
    // Distinct patterns in the two areas make any byte copied to the wrong place show.
    for (int i = 0; i < 0x80; i++) gh_poke(0x7E0E30 + i, {(uint8_t)(0xA0 ^ i)});
    for (int i = 0; i < 0x38; i++) gh_poke(0x7E0F00 + i, {(uint8_t)(0x50 ^ i)});
    uint8_t clocks[15], results[6], before_e[0x80], before_f[0x38];
    for (int i = 0; i < 15; i++) clocks[i] = gh_peek(0x7E0E90 + i);
    for (int i = 0; i < 6; i++) results[i] = gh_peek(0x7E0F30 + i);
    for (int i = 0; i < 0x80; i++) before_e[i] = gh_peek(0x7E0E30 + i);
    for (int i = 0; i < 0x38; i++) before_f[i] = gh_peek(0x7E0F00 + i);
    gh_poke(0x7E0053, {c.course});
    set_mx(1, 1);
    GhStateGuard g;
    call_long(bank_03_9159, 0x03);
    g.expect_only({gh_wram(c.clocks_to, c.clocks_to + 14u), gh_wram(c.results_to, c.results_to + 5u)});
    for (int i = 0; i < 0x80; i++) {
      uint16_t a = (uint16_t)(0x0E30 + i);
      bool ours = a >= c.clocks_to && a < c.clocks_to + 15;
      EXPECT_EQ(gh_peek(0x7E0000 + a), ours ? clocks[a - c.clocks_to] : before_e[i]) << std::hex << a;
    }
    for (int i = 0; i < 0x38; i++) {
      uint16_t a = (uint16_t)(0x0F00 + i);
      bool ours = a >= c.results_to && a < c.results_to + 6;
      EXPECT_EQ(gh_peek(0x7E0000 + a), ours ? results[a - c.results_to] : before_f[i]) << std::hex << a;
    }
    EXPECT_EQ(g_cpu.s, 0x01FF);
    TearDown();
  }
}

// The status-layer step in its two display states and two race types.
TEST_F(ResultsTest, StatusLayerStep) {
  // Eight bytes at $03:9A0C that a race type 0 pass copies into the queue entry at $0420; they are
  // written again after each SetUp.
  gh_put(0x03, 0x9A0C, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  const struct {
    const char *name;
    uint8_t inidisp, race_type, mode_before, mode_after, window_after;
    bool cleared;
  } cases[] = {
      {"race type 1, display on", 0x0F, 1, 0x05, 0x81, 0x09, false},
      {"race type 0, forced blank", 0x80, 0, 0x05, 0x87, 0x00, true},
      {"race type 0, display on", 0x0F, 0, 0x05, 0x85, 0x09, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    gh_put(0x03, 0x9A0C, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    gh_stub(0x038015, kGhRtl);
    // $5D is $80 for forced blank; every case must end with $0F there, $50 cleared and $56 stepped
    // from 3 to 4.
    gh_poke(0x7E005D, {c.inidisp});
    // The mode byte $5F starts at $05 and ends at $81 for race type 1, $85 for race type 0, or $87
    // for race type 0 in forced blank; the window byte $6B keeps $09 except in forced blank, where
    // it becomes 0.
    gh_poke(0x7E005F, {c.mode_before});
    gh_poke(0x7E0058, {c.race_type});
    gh_poke(0x7E006B, {0x09});
    gh_poke(0x7E0050, {0x01});
    gh_poke(0x7E0056, {0x03});
    // $0A00-$0A7F start as $EE: race type 0 zeroes them except $0A22-$0A26, and race type 1 leaves
    // them.
    for (int i = 0; i < 0x80; i++) gh_poke(0x7E0A00 + i, {0xEE});
    // Zeroed so the race type 1 case shows that no entry was copied; race type 0 copies the $9A0C
    // bytes and sets $9F to $82.
    gh_poke(0x7E0420, {0, 0, 0, 0, 0, 0, 0, 0});
    gh_record(true);
    set_mx(1, 1);
    uint64_t hits = interp_tier_hit_count();
    call_long(bank_03_99C5, 0x03);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(gh_peek(0x7E005F), c.mode_after);
    EXPECT_EQ(gh_peek(0x7E006B), c.window_after);
    for (int i = 0; i < 0x80; i++) {
      bool kept = !c.cleared || (i >= 0x22 && i <= 0x26);
      EXPECT_EQ(gh_peek(0x7E0A00 + i), kept ? 0xEE : 0x00) << i;
    }
    EXPECT_EQ(gh_peek(0x7E0420), c.cleared ? 0x11 : 0x00);
    EXPECT_EQ(gh_peek(0x7E0427), c.cleared ? 0x88 : 0x00);
    EXPECT_EQ(gh_peek(0x7E009F), c.cleared ? 0x82 : 0x00);
    EXPECT_EQ(gh_peek(0x7E0050), 0);
    EXPECT_EQ(gh_find_stub("bank_03_8015_M1X1", 0), 0);
    EXPECT_EQ(gh_peek(0x7E005D), 0x0F);
    EXPECT_EQ(gh_peek(0x7E0056), 0x04);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    TearDown();
  }
}

}  // namespace
