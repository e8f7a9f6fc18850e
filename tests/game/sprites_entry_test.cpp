// Every variant of the vehicle OAM writers, the player's sprite and its block writers and the
// object order routines: bound into the dispatch table with its variant set, reached through
// its entry alias in that M/X state without the interpreter, and back with S, D, DB and the
// call-frame stack as they were, leaving the widths its callers rely on.
#include "game/routines.h"
#include "runtime/dispatch.h"
#include "runtime/zevaze_stack.h"
#include "tests/game/dispatch_entry.h"
#include "tests/game/game_fixture.h"
#include "tests/game/service_call.h"

namespace {

struct SpritesEntryTest : GameTest {};

TEST_F(SpritesEntryTest, EveryVariantIsBoundAndReturnsCleanly) {
  struct Case {
    uint32_t pc;
    uint8_t variants;  // bit (M << 1 | X)
    GhAlias *alias;
  } cases[] = {
      {0x00F043, 0x8, bank_00_F043}, {0x00F051, 0x8, bank_00_F051}, {0x00F0C5, 0xA, bank_00_F0C5},
      {0x00F101, 0x8, bank_00_F101}, {0x00F415, 0x8, bank_00_F415}, {0x00F43F, 0x8, bank_00_F43F},
      {0x00F468, 0xA, bank_00_F468}, {0x00F4E9, 0x8, bank_00_F4E9}, {0x00F67A, 0xC, bank_00_F67A},
      {0x00F6BA, 0xC, bank_00_F6BA}, {0x00F6DC, 0xC, bank_00_F6DC}, {0x00F6FB, 0xC, bank_00_F6FB},
      {0x00F70D, 0x4, bank_00_F70D}, {0x00F738, 0x4, bank_00_F738}, {0x00F753, 0xC, bank_00_F753},
      {0x00F778, 0xC, bank_00_F778},
  };
  // With work RAM cleared every routine takes its shortest path; all return 8-bit A but $F051.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pc);
    const DispatchEntry *e = dispatch_entry_at(c.pc);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->variant_set, c.variants);
    for (int v = 0; v < 4; v++) {
      EXPECT_EQ(e->variant[v] != nullptr, ((c.variants >> v) & 1) != 0) << v;
      if (!((c.variants >> v) & 1)) continue;
      SCOPED_TRACE(v);
      TearDown();
      SetUp();
      g_cpu.s = 0x01FF;
      set_widths((uint8_t)(v >> 1), (uint8_t)(v & 1));
      int depth = g_zevaze_stack_top;
      uint64_t hits = interp_tier_hit_count();
      uint64_t c0 = g_cpu.cycles;
      call_jsr(c.alias);
      EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
      EXPECT_GT(g_cpu.cycles, c0) << "charged";
      EXPECT_EQ(g_zevaze_stack_top, depth);
      EXPECT_EQ(g_cpu.s, 0x01FF);
      EXPECT_EQ(g_cpu.d, 0x0000);
      EXPECT_EQ(g_cpu.db, 0x00);
      EXPECT_EQ(g_cpu.flag_m, c.pc == 0x00F051 ? 0 : 1);
    }
  }
}

}  // namespace
