// $03:A52C: an entry whose bytes run out without a return abandons its frame: S back above
// the caller's return address, result 0, one abandon counted, and no interpreter run.
#include "tests/game/long_call.h"

namespace {

struct UnreachedEntryTest : GameTest {};

TEST_F(UnreachedEntryTest, DataEntryAbandonsItsFrame) {
  uint64_t before = 0;
  cpu_unresolved_abandon_totals(&before, NULL, NULL);
  g_cpu.s = 0x01FF;
  set_mx(1, 1);
  uint64_t hits = interp_tier_hit_count();
  call_long(bank_03_A52C, 0x03);
  EXPECT_EQ(g_cpu.s, 0x01FF) << "the JSL's three bytes are dropped";
  EXPECT_EQ(interp_tier_hit_count(), hits);
  uint64_t after = 0;
  cpu_unresolved_abandon_totals(&after, NULL, NULL);
  EXPECT_EQ(after, before + 1);
}

}  // namespace
