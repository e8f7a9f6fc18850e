// The status layer's cells: the energy meter by case (and its bound for indexes past the
// meter), the counter digits at both accumulator widths, the counter step with its milestones
// and wrap, the best time from the records' working copy, and the two-digit writer's forms.
#include <string>
#include <vector>

#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

// The fixture stubs 0x00B0C8 as a bare RTS, so a milestone call from the counter step returns at
// once. It fills 0x7E0A00-0x7E0A7F with 0x5A, so any cell a routine leaves alone still reads 0x5A.
struct StatusCellsTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    gh_stub(0x00B0C8, kGhRts);
    for (int i = 0; i < 0x80; i++) gh_poke(0x7E0A00 + i, {0x5A});
    handler_state();
  }
  // Runs fn with the given widths; P must come back as entered (unless keeps_p is false).
  static void run(ZevazeFn *fn, uint8_t m = 1, uint8_t x = 1, bool keeps_p = true) {
    handler_state();
    g_cpu.flag_m = m;
    g_cpu.flag_x = x;
    g_cpu.flag_d = 0;
    // Clearing decimal and setting carry gives P a known value, so the packed comparison below
    // catches a routine that leaves either flag changed.
    g_cpu.flag_c = 1;
    cpu_pack_flags(&g_cpu);
    uint8_t p = g_cpu.p;
    // An unchanged interpreter-tier hit count means the whole call ran without reaching the
    // interpreter tier.
    uint64_t hits = interp_tier_hit_count();
    ASSERT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    // S back at 0x01FF means the routine's pushes and pulls balance.
    EXPECT_EQ(g_cpu.s, 0x01FF);
    cpu_pack_flags(&g_cpu);
    if (keeps_p) {
      EXPECT_EQ(g_cpu.p, p);
    }
  }
  // Reads bank 0x7E at offset a, so cell(0x0A16) is WRAM 0x7E0A16.
  static int cell(int a) { return gh_peek(0x7E0000 + a); }
};

// The meter is eight cells mirrored in two rows, 0x0A16-0x0A1D and 0x0A36-0x0A3D. Each case lists
// the only cells that may change; every other cell in both rows must keep 0x5A. Example: energy
// 0x0100 with 0 in 0x00F0 gives cell 1 tile 0x18, clears cell 0 to 0x10 and leaves 1 in 0x00F0.
// For energy 0 to 0x0800 the end value is 0xAF plus energy/32 (0x0100 gives 8, so 0xB7). The
// negative and 0x8000 cases both land on cell 0 with 0xB0.
TEST_F(StatusCellsTest, EnergyMeterByCase) {
  struct Case {
    const char *name;
    uint16_t energy;
    uint8_t before;
    std::vector<std::pair<int, int>> cells;  // {meter cell, tile}
    int end, after;
  } cases[] = {
      {"$0000", 0x0000, 0, {{0, 0x18}}, 0xAF, 0},
      {"$00FF", 0x00FF, 0, {{0, 0x11}}, 0xB6, 0},
      {"$0100", 0x0100, 0, {{1, 0x18}, {0, 0x10}}, 0xB7, 1},
      {"$07FF", 0x07FF, 7, {{7, 0x11}}, 0xEE, 7},
      {"$0800", 0x0800, 3, {{7, 0x10}}, 0xEF, 7},
      {"$02E0", 0x02E0, 3, {{2, 0x11}, {3, 0x19}}, 0xC6, 2},
      {"$0500: cell 3 keeps its tile", 0x0500, 2, {{5, 0x18}, {4, 0x10}}, 0xD7, 5},
      {"negative", 0xFF80, 5, {{0, 0x18}}, 0xB0, 0},
      {"$8000", 0x8000, 5, {{0, 0x18}}, 0xB0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a refilled meter, since the previous case wrote its cells.
    for (int i = 0; i < 0x80; i++) gh_poke(0x7E0A00 + i, {0x5A});
    gh_poke(0x7E00C9, {(uint8_t)c.energy, (uint8_t)(c.energy >> 8)});
    gh_poke(0x7E00F0, {c.before});
    // 0x0E23 is cleared so the value read afterwards can only come from the routine.
    gh_poke(0x7E0E23, {0x00});
    GhStateGuard g;
    run(bank_00_AA97_M1X1);
    g.expect_only({gh_wram(0x0A16, 0x0A1D), gh_wram(0x0A36, 0x0A3D), gh_wram(0x0E23), gh_wram(0x00F0)});
    for (int k = 0; k < 8; k++) {
      int want = 0x5A;
      // The last listed tile for cell k wins; cells not named keep 0x5A.
      for (const auto &w : c.cells)
        if (w.first == k) want = w.second;
      EXPECT_EQ(cell(0x0A16 + k), want) << "upper cell " << k;
      EXPECT_EQ(cell(0x0A36 + k), want) << "lower cell " << k;
    }
    EXPECT_EQ(gh_peek(0x7E0E23), c.end);
    EXPECT_EQ(gh_peek(0x7E00F0), c.after);
  }
}

// The low byte is 0x20 and the high byte 9 to 0x7F, which points the index past cell 7. The
// routine still shows cell 7 full, with end 0xEF and index 7, the same as energy 0x0800.
TEST_F(StatusCellsTest, MeterIndexPastTheMeterWritesOnlyMeterCells) {
  for (int index : {9, 0x10, 0x40, 0x7F}) {
    SCOPED_TRACE(index);
    // 0x0900-0x0AFF is poisoned so a store through an unclamped index would show up outside the
    // meter rows.
    for (int i = 0x0900; i < 0x0B00; i++) gh_poke(0x7E0000 + i, {0x5A});
    gh_poke(0x7E00C9, {0x20, (uint8_t)index});
    gh_poke(0x7E00F0, {2});
    GhStateGuard g;
    run(bank_00_AA97_M1X1);
    g.expect_only({gh_wram(0x0A16, 0x0A1D), gh_wram(0x0A36, 0x0A3D), gh_wram(0x0E23), gh_wram(0x00F0)});
    for (int i = 0x0900; i < 0x0B00; i++) {
      bool meter = (i >= 0x0A16 && i <= 0x0A1D) || (i >= 0x0A36 && i <= 0x0A3D);
      if (!meter) {
        EXPECT_EQ(cell(i), 0x5A) << std::hex << i;
      }
    }
    EXPECT_EQ(cell(0x0A1D), 0x10) << "shown full";
    EXPECT_EQ(gh_peek(0x7E0E23), 0xEF);
    EXPECT_EQ(gh_peek(0x7E00F0), 7);
  }
}

// The BCD counter at 0x097A (0x1234, low byte first) becomes one digit per cell at 0x0A22-0x0A25,
// high digit first.
TEST_F(StatusCellsTest, CounterDigitsAtBothWidths) {
  gh_poke(0x7E097A, {0x34, 0x12, 0x00});
  {
    GhStateGuard g;
    run(bank_00_AB00_M1X1);
    g.expect_only({gh_wram(0x0A22, 0x0A25)});
  }
  EXPECT_EQ((std::vector<int>{cell(0x0A22), cell(0x0A23), cell(0x0A24), cell(0x0A25)}), (std::vector<int>{1, 2, 3, 4}));
  for (int i = 0x0A22; i < 0x0A26; i++) gh_poke(0x7E0000 + i, {0x5A});
  // With a 16-bit accumulator the four cells read as the words 0x0001 and 0x0123 stored low byte
  // first. The neighbours 0x0A21 and 0x0A26 must stay 0x5A.
  run(bank_00_AB00_M0X1, 0, 1);
  EXPECT_EQ((std::vector<int>{cell(0x0A22), cell(0x0A23), cell(0x0A24), cell(0x0A25)}),
            (std::vector<int>{0x01, 0x00, 0x23, 0x01}));
  EXPECT_EQ(cell(0x0A26), 0x5A);
  EXPECT_EQ(cell(0x0A21), 0x5A);
}

// A value equal to its target changes nothing at all. Every other case adds one in BCD, including
// values above the target, which wrap 0x9999 to 0x0000. Counting sets 0x40 in 0x0AD1. Reaching
// 0x1000, 0x2000 or 0x3000, but not 0x4000, also sets 0x80, increments the word at 0x0059 and
// calls 0x00B0C8.
TEST_F(StatusCellsTest, CounterStepCountsTowardsItsTarget) {
  struct Case {
    const char *name;
    uint16_t value, target;
    bool counts, milestone;
    uint16_t after;
  } cases[] = {
      {"at its target: nothing", 0x0500, 0x0500, false, false, 0x0500},
      {"one up", 0x0500, 0x0600, true, false, 0x0501},
      {"BCD carry", 0x0199, 0x0600, true, false, 0x0200},
      {"$0999 to $1000: milestone", 0x0999, 0x2000, true, true, 0x1000},
      {"$1999 to $2000: milestone", 0x1999, 0x2500, true, true, 0x2000},
      {"$2999 to $3000: milestone", 0x2999, 0x3500, true, true, 0x3000},
      {"$1000 to $1001", 0x1000, 0x2000, true, false, 0x1001},
      {"$3999 to $4000: not one", 0x3999, 0x5000, true, false, 0x4000},
      {"above its target: wraps through $9999", 0x9999, 0x0003, true, false, 0x0000},
      {"$8999 to $9000", 0x8999, 0x0003, true, false, 0x9000},
  };
  for (const Case &c : cases) {
    for (ZevazeFn *fn : {bank_00_AB03_M1X1, bank_00_AB03_M0X1}) {
      SCOPED_TRACE(c.name);
      // Five bytes: the value word, a zero byte, then the target word at 0x097D.
      gh_poke(0x7E097A, {(uint8_t)c.value, (uint8_t)(c.value >> 8), 0x00, (uint8_t)c.target, (uint8_t)(c.target >> 8)});
      gh_poke(0x7E0AD1, {0x01});
      // 0x04FF makes the milestone increment carry into the high byte, which a byte increment
      // would miss.
      gh_poke(0x7E0059, {0xFF, 0x04});
      for (int i = 0x0A22; i < 0x0A26; i++) gh_poke(0x7E0000 + i, {0x5A});
      gh_record(true);
      GhStateGuard g;
      run(fn, fn == bank_00_AB03_M1X1 ? 1 : 0, 1);
      if (c.counts)
        g.expect_only({gh_wram(0x097A, 0x097B), gh_wram(0x0AD1), gh_wram(0x0059, 0x005A), gh_wram(0x0A22, 0x0A25)});
      else
        g.expect_only({});
      EXPECT_EQ(gh_peek16(0x7E097A), c.after);
      EXPECT_EQ(gh_peek(0x7E0AD1), c.counts ? (c.milestone ? 0x81 : 0x41) : 0x01);
      EXPECT_EQ(gh_peek16(0x7E0059), c.milestone ? 0x0500 : 0x04FF) << "word increment";
      std::vector<std::string> want;
      if (c.milestone) want.push_back("bank_00_B0C8_M0X1");
      EXPECT_EQ(stub_calls(), want);
      if (c.milestone) {
        const GhEvent *e = &gh_log()[gh_find_stub("bank_00_B0C8", 0)];
        EXPECT_EQ(e->mx, 1) << "16-bit accumulator, 8-bit index";
      }
      if (c.counts) {
        // The expected digits of c.after, high first; 0x1000 gives {1, 0, 0, 0}.
        std::vector<int> digits = {c.after >> 12, (c.after >> 8) & 15, (c.after >> 4) & 15, c.after & 15};
        EXPECT_EQ((std::vector<int>{cell(0x0A22), cell(0x0A23), cell(0x0A24), cell(0x0A25)}), digits);
      } else {
        EXPECT_EQ(cell(0x0A22), 0x5A);
      }
    }
  }
}

// Starting at 0x0998 with target 0x1000, the calls step to 0x0999, then 0x1000, then stop at the
// target. The milestone stub therefore fires once, and decimal mode must be off afterwards.
TEST_F(StatusCellsTest, CounterStepEndsDecimalModeAndKeepsTheCallersWidths) {
  gh_poke(0x7E097A, {0x98, 0x09, 0x00, 0x00, 0x10});
  gh_record(true);
  for (int k = 0; k < 3; k++) run(bank_00_AB03_M1X1);
  EXPECT_EQ(gh_peek16(0x7E097A), 0x1000);
  EXPECT_EQ(g_cpu.flag_d, 0);
  EXPECT_EQ(stub_count("bank_00_B0C8"), 1) << "the milestone once";
}

TEST_F(StatusCellsTest, BestTimeFromTheRecordsWorkingCopy) {
  // The index word 0x0142 selects bytes 0x85, 0x42, 0x07 at 0x7F4942. The bytes at offset 0 catch
  // a read that ignores the index.
  gh_poke(0x7E0EED, {0x42, 0x01});
  gh_poke(0x7F4800 + 0x0142, {0x85, 0x42, 0x07});
  gh_poke(0x7F4800, {0x11, 0x22, 0x33});
  GhStateGuard g;
  // keeps_p is false because the routine's P differs on return; M and X must still both end as 1.
  run(bank_00_AB4A_M1X1, 1, 1, false);
  g.expect_only({gh_wram(0x0A42), gh_wram(0x0A44, 0x0A45), gh_wram(0x0A47, 0x0A48)});
  EXPECT_EQ(cell(0x0A42), 5) << "the flag bits dropped";
  EXPECT_EQ(cell(0x0A41), 0x5A);
  EXPECT_EQ(cell(0x0A43), 0x5A) << "the separator is the set-up's";
  EXPECT_EQ(cell(0x0A44), 4);
  EXPECT_EQ(cell(0x0A45), 2);
  EXPECT_EQ(cell(0x0A46), 0x5A);
  EXPECT_EQ(cell(0x0A47), 0);
  EXPECT_EQ(cell(0x0A48), 7);
  EXPECT_EQ(g_cpu.flag_x, 1);
  EXPECT_EQ(g_cpu.flag_m, 1);
}

// The first form writes the high nibble of A to cell Y and the low nibble to Y+1, returning the
// units digit: 0x97 gives 9 and 7.
TEST_F(StatusCellsTest, TwoDigitWriterForms) {
  // 8-bit accumulator, 16-bit index: two cells, A = the units digit.
  handler_state();
  g_cpu.flag_x = 0;
  g_cpu.y = 0x0030;
  g_cpu.a = 0x97;
  {
    GhStateGuard g;
    ASSERT_EQ(jsr_call(bank_00_AB70_M1X0), 0);
    g.expect_only({gh_wram(0x0A30, 0x0A31)});
  }
  EXPECT_EQ(cell(0x0A30), 9);
  EXPECT_EQ(cell(0x0A31), 7);
  EXPECT_EQ(g_cpu.a & 0xFF, 7);
  // The second entry alone.
  handler_state();
  g_cpu.a = 0x3C;
  g_cpu.y = 0x10;
  // Entering at 0xAB79 writes only the units cell Y+1, so 0x3C gives 0x0C at 0x0A11 and cell Y is
  // untouched.
  ASSERT_EQ(jsr_call(bank_00_AB79_M1X1), 0);
  EXPECT_EQ(cell(0x0A10), 0x5A);
  EXPECT_EQ(cell(0x0A11), 0x0C);
  EXPECT_EQ(g_cpu.a & 0xFF, 0x0C);
  // 16-bit accumulator: one word stored, then A := (A AND $990F) ORA ($0A,X).
  handler_state();
  g_cpu.flag_m = 0;
  g_cpu.a = 0xABCD;
  g_cpu.y = 0x40;
  g_cpu.x = 0x02;
  // DP 0x0A plus X 2 reads the pointer 0x1200 at 0x0C, whose word 0x4030 is ORed in. 0xABCD AND
  // 0x990F is 0x890D, so A ends as 0xC93D. The stored word is 0xABCD shifted right four times,
  // 0x0ABC.
  gh_poke(0x7E000C, {0x00, 0x12});
  gh_poke(0x7E1200, {0x30, 0x40});
  GhStateGuard g;
  ASSERT_EQ(jsr_call(bank_00_AB70_M0X1), 0);
  g.expect_only({gh_wram(0x0A40, 0x0A41)});
  EXPECT_EQ(cell(0x0A40), 0xBC);
  EXPECT_EQ(cell(0x0A41), 0x0A);
  EXPECT_EQ(cell(0x0A42), 0x5A);
  EXPECT_EQ(g_cpu.a, (0xABCD & 0x990F) | 0x4030);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

// The exact writers, summed by hand: the two-digit writer PHA LSR x4 STA PLA 20 and the units
// cell AND STA RTS 13 (33; with a 16-bit accumulator PHA 4, LSR x4 8, STA 6, PLA 5, AND# 3,
// ORA (dp,X) 7, RTS 6 = 39); the best time 22 + 13, 14 + 33, 14 + 33, SEP RTS 9.
TEST_F(StatusCellsTest, ExactWriterCycles) {
  const struct {
    const char *name;
    ZevazeFn *fn;
    uint8_t m, x;
    uint64_t cycles;
  } rows[] = {
      {"two digits, 8-bit index", bank_00_AB70_M1X1, 1, 1, 33},
      {"two digits, 16-bit index", bank_00_AB70_M1X0, 1, 0, 33},
      {"two digits, 16-bit accumulator", bank_00_AB70_M0X1, 0, 1, 39},
      {"units cell", bank_00_AB79_M1X1, 1, 1, 13},
      {"units cell, 16-bit index", bank_00_AB79_M1X0, 1, 0, 13},
      {"best time", bank_00_AB4A_M1X1, 1, 1, 22 + 13 + 14 + 33 + 14 + 33 + 9},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    handler_state();
    g_cpu.flag_m = r.m;
    g_cpu.flag_x = r.x;
    // These register values match the writer-form test's inputs, so each row measures the same
    // paths summed in the comment above.
    g_cpu.a = 0x0097;
    g_cpu.x = 0x02;
    g_cpu.y = 0x0030;
    EXPECT_EQ(cycles_of(r.fn), r.cycles);
  }
}

}  // namespace
