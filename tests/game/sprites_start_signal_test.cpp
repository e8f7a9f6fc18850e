// The start signal: its set-up (queue append and its refusal when the queue is full, OAM copy,
// high table, delay), the timeline of 33 steps after it, the end actions (once only, also for
// offsets that are not multiples of 4), the demo race's silent end and the five-sprite set-up.
#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

struct StartSignalTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Queue entries, OAM entries and the step table: distinct bytes.
    for (int i = 0; i < 16; i++) gh_put_byte(0x00, (uint16_t)(0xAD70 + i), (uint8_t)(0xC0 + i));
    // Eight OAM entries copied by the set-up.
    for (int i = 0; i < 32; i++) gh_put_byte(0x0B, (uint16_t)(0xEC14 + i), (uint8_t)(0x40 + i));
    // Five OAM entries for the five-sprite set-up.
    for (int i = 0; i < 20; i++) gh_put_byte(0x0B, (uint16_t)(0xEC00 + i), (uint8_t)(0x90 + i));
    // 27 step records of 4 bytes: base X, the X of entries 6-7 and the two high-table bytes.
    for (int k = 0; k < 27; k++) gh_put(0x0A, (uint16_t)(0xEF80 + 4 * k), {base(k), (uint8_t)(0x11 + k), (uint8_t)(0x20 + k), (uint8_t)(0x60 + k)});
    handler_state();
  }
  // Record k's base X: near the top of the byte, so +$10 and +$20 wrap for some records.
  static uint8_t base(int k) { return (uint8_t)(0xD3 + 3 * k); }
  // P is packed before and after so bits $30, the M and X widths, can be compared.
  static void call(ZevazeFn *fn, uint8_t m, uint8_t x) {
    g_cpu.flag_m = m;
    g_cpu.flag_x = x;
    cpu_pack_flags(&g_cpu);
    uint8_t p = g_cpu.p;
    uint64_t hits = interp_tier_hit_count();
    ASSERT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(g_cpu.db, 0);
    cpu_pack_flags(&g_cpu);
    EXPECT_EQ(g_cpu.p & 0x30, p & 0x30) << "widths back as entered";
  }
  static void step() { call(bank_00_AD80_M1X1, 1, 1); }
};

TEST_F(StartSignalTest, SetUpAppendsTwoQueueEntriesCopiesOamAndStartsTheDelay) {
  struct Case {
    const char *name;
    ZevazeFn *fn;
    uint8_t m, x, count;
  } cases[] = {
      {"empty queue, M1X1", bank_00_AD35_M1X1, 1, 1, 0},
      {"three queued, M0X0", bank_00_AD35_M0X0, 0, 0, 3},
      {"six queued: the last two places", bank_00_AD35_M1X1, 1, 1, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0x0420; i < 0x0460; i++) gh_poke(0x7E0000 + i, {0x5A});
    gh_poke(0x7E009F, {c.count, 0x77});
    gh_poke(0x7E00CD, {0, 0x33});
    call(c.fn, c.m, c.x);
    // Eight 8-byte places fill $0420-$045F; count 6 puts the two entries at $0450-$045F.
    int at = 0x0420 + 8 * c.count;
    for (int i = 0x0420; i < 0x0460; i++) {
      uint8_t want = i >= at && i < at + 16 ? (uint8_t)(0xC0 + i - at) : 0x5A;
      EXPECT_EQ(gh_peek(0x7E0000 + i), want) << std::hex << i;
    }
    EXPECT_EQ(gh_peek(0x7E009F), c.count + 2);
    // $A0 keeps $77 even under M0X0, so the count is raised as a byte.
    EXPECT_EQ(gh_peek(0x7E00A0), 0x77) << "count raised as a byte";
    for (int i = 0; i < 32; i++) EXPECT_EQ(gh_peek(0x7E0200 + i), 0x40 + i);
    EXPECT_EQ(gh_peek16(0x7E0400), 0xAAAA);
    EXPECT_EQ(gh_peek(0x7E00CD), 5);
    EXPECT_EQ(gh_peek(0x7E00CE), 0);
  }
}

TEST_F(StartSignalTest, SetUpAppendsAtTheCountWhateverItIsAndWritesNothingElse) {
  // Past the eighth entry the append still lands at $0420 + 8 x count, in work RAM, and the
  // count goes on as a byte.
  const struct {
    uint8_t count, after;
  } cases[] = {{0, 2}, {7, 9}, {8, 10}, {0xFF, 0x01}};
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.count));
    gh_poke(0x7E009F, {c.count});
    gh_poke(0x7E00CE, {0x6D});
    // Count $FF gives $0420 + $7F8 = $0C18, while the count wraps to 1.
    uint16_t at = (uint16_t)(0x0420 + 8 * c.count);
    for (int i = -4; i < 20; i++) gh_poke(0x7E0000u + (uint16_t)(at + i), {0x5A});
    GhStateGuard g;
    call(bank_00_AD35_M1X1, 1, 1);
    for (int i = -4; i < 20; i++)
      EXPECT_EQ(gh_peek(0x7E0000u + (uint16_t)(at + i)), i >= 0 && i < 16 ? 0xC0 + i : 0x5A) << i;
    EXPECT_EQ(gh_peek(0x7E009F), c.after);
    EXPECT_EQ(gh_peek(0x7E0200), 0x40);
    EXPECT_EQ(gh_peek(0x7E00CD), 5);
    EXPECT_EQ(gh_peek(0x7E00CE), 0);
    g.expect_only({gh_wram(at, at + 15u), gh_wram(0x009F), gh_wram(0x0200, 0x021F), gh_wram(0x0400, 0x0401),
                   gh_wram(0x00CD, 0x00CE)});
  }
}

TEST_F(StartSignalTest, SetUpThenThirtyThreeStepsReproduceTheTimeline) {
  gh_poke(0x7E00B8, {0xC1});
  gh_poke(0x7E0CF7, {0});
  call(bank_00_AD35_M1X1, 1, 1);
  uint8_t oam_after_setup[32];
  for (int i = 0; i < 32; i++) oam_after_setup[i] = gh_peek(0x7E0200 + i);
  // Frames 1-5: the delay counts down, nothing else.
  for (int f = 1; f <= 5; f++) {
    step();
    EXPECT_EQ(gh_peek(0x7E00CD), 5 - f);
    EXPECT_EQ(gh_peek(0x7E00CE), 0);
    EXPECT_EQ(gh_peek16(0x7E0400), 0xAAAA);
    EXPECT_EQ(gh_peek(0x7E0200), oam_after_setup[0]);
  }
  // Frames 6-32: record k.
  for (int k = 0; k < 27; k++) {
    SCOPED_TRACE(k);
    step();
    uint8_t b = base(k);
    uint8_t xs[8] = {b, b, (uint8_t)(b + 0x10), (uint8_t)(b + 0x10), (uint8_t)(b + 0x20),
                     (uint8_t)(b + 0x20), (uint8_t)(0x11 + k), (uint8_t)(0x11 + k)};
    for (int e = 0; e < 8; e++) {
      EXPECT_EQ(gh_peek(0x7E0200 + 4 * e), xs[e]) << "X of entry " << e;
      for (int j = 1; j < 4; j++) EXPECT_EQ(gh_peek(0x7E0200 + 4 * e + j), oam_after_setup[4 * e + j]);
    }
    EXPECT_EQ(gh_peek(0x7E0400), 0x20 + k);
    EXPECT_EQ(gh_peek(0x7E0401), 0x60 + k);
    EXPECT_EQ(gh_peek(0x7E00CE), 4 * (k + 1));
    EXPECT_EQ(gh_peek(0x7E00B8), 0xC1);
  }
  // Frame 33: the end.
  step();
  // At offset $6C the end runs once and sets $6D, which later steps neither step from nor end at.
  EXPECT_EQ(gh_peek(0x7E00CE), 0x6D);
  EXPECT_EQ(gh_peek(0x7E00B8), 0xC0);
  EXPECT_EQ(gh_peek16(0x7E0400), 0);
  // The end sets sound $46 to 6, clears bit 0 of $B8 ($C1 to $C0), zeroes the high table and
  // decrements $0CF7 (0 to $FF).
  EXPECT_EQ(gh_peek(0x7E0046), 6);
  EXPECT_EQ(gh_peek(0x7E0CF7), 0xFF);
  EXPECT_EQ(gh_peek(0x7E0200), base(26)) << "the low table keeps the last record";
  // Frame 34 on: nothing.
  gh_poke(0x7E0046, {0});
  // Fresh values show that a step after the end writes nothing.
  gh_poke(0x7E0400, {0x12, 0x34});
  step();
  EXPECT_EQ(gh_peek(0x7E00CE), 0x6D);
  EXPECT_EQ(gh_peek(0x7E0046), 0);
  EXPECT_EQ(gh_peek(0x7E0CF7), 0xFF);
  EXPECT_EQ(gh_peek16(0x7E0400), 0x3412);
}

TEST_F(StartSignalTest, AStepWritesTheEightXBytesAndTheTwoHighTableBytesOnly) {
  for (uint8_t k : {0, 13, 26}) {
    SCOPED_TRACE(int(k));
    gh_poke(0x7E00CD, {0, (uint8_t)(4 * k)});
    GhStateGuard g;
    step();
    g.expect_only({gh_wram(0x0200), gh_wram(0x0204), gh_wram(0x0208), gh_wram(0x020C), gh_wram(0x0210),
                   gh_wram(0x0214), gh_wram(0x0218), gh_wram(0x021C), gh_wram(0x0400, 0x0401), gh_wram(0x00CE)});
    // The eight X bytes go in entry order, then the high table, with the offset written last.
    g.expect_store_order({0x7E0200, 0x7E0204, 0x7E0208, 0x7E020C, 0x7E0210, 0x7E0214, 0x7E0218, 0x7E021C,
                          0x7E0400, 0x7E0401, 0x7E00CE});
    // Example: k = 13 has base $FA, and $FA + $20 wraps to $1A.
    EXPECT_EQ(gh_peek(0x7E0210), (uint8_t)(base(k) + 0x20));
  }
  // A delay frame: the count alone.
  gh_poke(0x7E00CD, {2});
  GhStateGuard g;
  step();
  g.expect_only({gh_wram(0x00CD)});
}

TEST_F(StartSignalTest, EndRunsOnceAndOnlyAtExactlySixC) {
  struct Case {
    const char *name;
    uint8_t offset, demo;
    bool ends;
    uint8_t sound;
  } cases[] = {
      {"end", 0x6C, 0, true, 6},
      {"end in a demo race: no sound", 0x6C, 1, true, 0},
      {"finished", 0x6D, 0, false, 0},
      {"past", 0x70, 0, false, 0},
      {"top", 0xFF, 0, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Only offset $6C ends; $6D, $70 and $FF do nothing at all.
    gh_poke(0x7E00CD, {0, c.offset});
    gh_poke(0x7E00B8, {0x0F});
    gh_poke(0x7E005B, {c.demo});
    gh_poke(0x7E0046, {0});
    gh_poke(0x7E0CF7, {3});
    gh_poke(0x7E0400, {0x12, 0x34});
    GhStateGuard g;
    step();
    if (c.ends)
      g.expect_only({gh_wram(0x00CE), gh_wram(0x00B8), gh_wram(0x0400, 0x0401), gh_wram(0x0046), gh_wram(0x0CF7)});
    else
      g.expect_only({});
    // In a demo race ($5B nonzero) the end runs but leaves the sound at 0.
    EXPECT_EQ(gh_peek(0x7E00CE), c.ends ? 0x6D : c.offset);
    EXPECT_EQ(gh_peek(0x7E00B8), c.ends ? 0x0E : 0x0F);
    EXPECT_EQ(gh_peek16(0x7E0400), c.ends ? 0 : 0x3412);
    EXPECT_EQ(gh_peek(0x7E0046), c.sound);
    EXPECT_EQ(gh_peek(0x7E0CF7), c.ends ? 2 : 3);
  }
}

TEST_F(StartSignalTest, OffsetsOffTheGridStepPastTheEndWithoutEnding) {
  // The last record read starts at $EF80 + $68 + start: bytes of record 26 shifted by start.
  const struct {
    uint8_t start, last_base;
  } cases[] = {{0x01, 0x11 + 26}, {0x02, 0x20 + 26}, {0x03, 0x60 + 26}};
  for (const auto &c : cases) {
    uint8_t start = c.start;
    SCOPED_TRACE(start);
    gh_poke(0x7E00CD, {0, start});
    gh_poke(0x7E00B8, {0x01});
    gh_poke(0x7E0046, {0});
    gh_poke(0x7E0CF7, {0});
    // 40 steps exceed the 27 stepping frames, so each case reaches its resting offset.
    for (int f = 0; f < 40; f++) step();
    EXPECT_GT(gh_peek(0x7E00CE), 0x6C);
    EXPECT_EQ(gh_peek(0x7E00B8), 0x01);
    EXPECT_EQ(gh_peek(0x7E0046), 0);
    EXPECT_EQ(gh_peek(0x7E0CF7), 0);
    EXPECT_EQ(gh_peek(0x7E0200), c.last_base);
  }
}

TEST_F(StartSignalTest, DelayNStepsOnTheNextCall) {
  for (uint8_t delay : {0, 1, 3}) {
    SCOPED_TRACE(delay);
    // Offset 8 is record 2, read on the first step after the delay runs out.
    gh_poke(0x7E00CD, {delay, 8});
    for (int f = 0; f < delay; f++) step();
    EXPECT_EQ(gh_peek(0x7E00CE), 8);
    step();
    EXPECT_EQ(gh_peek(0x7E00CE), 12);
    EXPECT_EQ(gh_peek(0x7E0200), base(2));
  }
}

TEST_F(StartSignalTest, FiveSpriteSetUpKeepsTheStepOffset) {
  gh_poke(0x7E0214, {0xEE});
  gh_poke(0x7E00CD, {0, 0x6D});
  GhStateGuard g;
  uint64_t c0 = g_cpu.cycles;
  call(bank_00_AD18_M0X0, 0, 0);
  // The list's 48 with the first byte's move, 7 for each of the other 19 bytes.
  EXPECT_EQ(g_cpu.cycles - c0, 48u + 19 * 7);
  // The 20 bytes fill entries 0-4 only, so entry 5 at $0214 keeps its $EE.
  g.expect_only({gh_wram(0x0200, 0x0213), gh_wram(0x0400, 0x0401), gh_wram(0x00CD)});
  for (int i = 0; i < 20; i++) EXPECT_EQ(gh_peek(0x7E0200 + i), 0x90 + i);
  EXPECT_EQ(gh_peek(0x7E0214), 0xEE);
  EXPECT_EQ(gh_peek(0x7E0400), 0xAA);
  EXPECT_EQ(gh_peek(0x7E0401), 0xFE);
  // $CD becomes $B4 while $CE keeps $6D.
  EXPECT_EQ(gh_peek(0x7E00CD), 0xB4);
  EXPECT_EQ(gh_peek(0x7E00CE), 0x6D);
}

}  // namespace
