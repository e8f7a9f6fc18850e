// The coprocessors' clock models: remainders carry, repeated syncs run nothing, guards hold.
#include <gtest/gtest.h>

#include <vector>

#include "coproc/coproc_clock.h"

namespace {

// Test chip that counts its steps and charges cycles_per_step for each; when nested is set, every
// step syncs that clock again and keeps each answer in nested_results.
struct FakeChip {
  int steps = 0;
  int cycles_per_step = 1;
  CoprocFracClock *nested = nullptr;
  std::vector<int> nested_results;  // what each nested sync answered
};

// Step callback for the syncs: its return is the chip cycles this step used, so returning 0 lets
// owed cycles never shrink.
int fake_step(void *p) {
  FakeChip *chip = (FakeChip *)p;
  chip->steps++;
  if (chip->nested)
    chip->nested_results.push_back(
        coproc_frac_clock_sync(chip->nested, 1u << 30, 7600000, fake_step, chip, nullptr, nullptr));
  return chip->cycles_per_step;
}

// Advances a fresh fractional clock through each time without running anything and sums how much
// pending grew, giving the cycles owed for the whole walk from zero.
int64_t cycles_for(const std::vector<uint64_t> &times, uint32_t rate) {
  CoprocFracClock clock = {};
  int64_t total = 0;
  for (uint64_t t : times) {
    int64_t before = clock.pending;
    coproc_frac_clock_advance(&clock, t, rate);
    total += clock.pending - before;
  }
  return total;
}

TEST(CoprocClock, FractionalRemainderCarriesOverSplitSpans) {
  const uint32_t rates[] = {7600000, 20000000};
  for (uint32_t rate : rates) {
    SCOPED_TRACE(rate);
    // Truncated product: 357368 master cycles times the rate over kCoprocMasterHz. The split walks
    // must reach the same integer, so the fraction each division drops has to carry into the next
    // advance.
    int64_t whole = cycles_for({357368}, rate);
    EXPECT_EQ(whole, (int64_t)(357368ull * rate / kCoprocMasterHz));
    EXPECT_EQ(cycles_for({178684, 357368}, rate), whole);
    EXPECT_EQ(cycles_for({1, 2, 3, 100, 5000, 357367, 357368}, rate), whole);
    EXPECT_EQ(cycles_for({357368, 357368, 357368}, rate), whole) << "the same time twice runs nothing";
  }
}

TEST(CoprocClock, FractionalSyncRunsPendingCyclesAndNeverBackwards) {
  CoprocFracClock clock = {};
  FakeChip chip;
  chip.cycles_per_step = 3;
  EXPECT_EQ(coproc_frac_clock_sync(&clock, 21477272, 7600000, fake_step, &chip, nullptr, nullptr), 1);
  // 3-cycle steps keep running while anything is owed, so the count rounds up and the last step
  // may overshoot, leaving pending at zero or below.
  EXPECT_EQ(chip.steps, (7600000 + 2) / 3);
  EXPECT_LE(clock.pending, 0);
  int steps = chip.steps;
  coproc_frac_clock_sync(&clock, 1000, 7600000, fake_step, &chip, nullptr, nullptr);
  EXPECT_EQ(chip.steps, steps);
  EXPECT_EQ(clock.mark, 1000u) << "a time behind the mark only moves the mark";
  // A step that syncs again (nested) does not recurse into running.
  CoprocFracClock c2 = {};
  FakeChip nested;
  nested.nested = &c2;
  EXPECT_EQ(coproc_frac_clock_sync(&c2, 1000, 7600000, fake_step, &nested, nullptr, nullptr), 1);
  // The outer sync owes this many one-cycle steps; each step's inner sync on c2 answers 1 without
  // stepping, so the step count is exactly this.
  const int owed = (int)(1000ull * 7600000 / kCoprocMasterHz);
  EXPECT_EQ(nested.steps, owed);
  EXPECT_EQ(nested.nested_results, std::vector<int>(owed, 1)) << "each nested sync answers 1 at once";
  EXPECT_EQ(c2.mark, 1000u) << "the nested time moved nothing";
}

TEST(CoprocClock, FractionalGuardDropsPendingAndReportsOnce) {
  // A chip whose steps take no cycles would spin forever; the guard stops it after pending +
  // 4,096 steps, drops the pending cycles and says so once per process.
  CoprocFracClock clock = {};
  bool reported = false;
  FakeChip chip;
  chip.cycles_per_step = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(coproc_frac_clock_sync(&clock, 10000, 20000000, fake_step, &chip, "[cx4] sync guard tripped\n", &reported), 0);
  int64_t owed = (int64_t)(10000ull * 20000000 / kCoprocMasterHz);
  EXPECT_EQ(chip.steps, owed + 4096);
  EXPECT_EQ(clock.pending, 0);
  // The guard trips again and returns 0, but reported is already set, so stderr holds the message
  // once.
  EXPECT_EQ(coproc_frac_clock_sync(&clock, 20000, 20000000, fake_step, &chip, "[cx4] sync guard tripped\n", &reported), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[cx4] sync guard tripped\n");
}

TEST(CoprocClock, BudgetAndOwnClockModels) {
  // Budget model: 60 buys ten 6-cycle steps; 65 adds 5, too few for a step, so it carries; 66
  // makes 6 for one more. A time behind the mark runs nothing, moves the mark back and zeroes the
  // budget.
  CoprocBudgetClock b = {};
  FakeChip chip;
  chip.cycles_per_step = 6;
  EXPECT_EQ(coproc_budget_clock_sync(&b, 60, fake_step, &chip), 10u);
  EXPECT_EQ(coproc_budget_clock_sync(&b, 65, fake_step, &chip), 0u) << "5 left: below 6";
  EXPECT_EQ(coproc_budget_clock_sync(&b, 66, fake_step, &chip), 1u);
  EXPECT_EQ(coproc_budget_clock_sync(&b, 10, fake_step, &chip), 0u);
  EXPECT_EQ(b.mark, 10u);
  EXPECT_EQ(b.budget, 0);
  chip.cycles_per_step = 1;
  EXPECT_EQ(coproc_budget_clock_sync(&b, 10 + 10000000, fake_step, &chip), 2000000u) << "per-call step cap";

  uint64_t own = 0;
  chip.cycles_per_step = 3;
  // The own-clock model ends with the counter at the target; a target behind it runs nothing and
  // leaves the counter where it was.
  EXPECT_EQ(coproc_own_clock_sync(&own, 60, fake_step, &chip), 10u);
  EXPECT_EQ(own, 60u);
  EXPECT_EQ(coproc_own_clock_sync(&own, 30, fake_step, &chip), 0u);
  EXPECT_EQ(own, 60u);
}

}  // namespace
