// The entry aliases of the player's frame and controls and of the course-following routines:
// the variant each M/X state runs, or the interpreter at the alias's own address.
#include "game/routines.h"
#include "runtime/dispatch.h"
#include "tests/game/dispatch_entry.h"
#include "tests/game/service_call.h"

namespace {

// One row per alias: the name for the trace, the alias to call, the address its dispatch entry is
// looked up at, and the expected variant for each M/X state. A null slot means there is no
// compiled variant for that state, so the alias must run the interpreter.
struct PlayerAlias {
  const char *name;
  GhAlias *alias;
  uint32_t addr;
  ZevazeFn *variant[4];  // M0X0, M0X1, M1X0, M1X1
};

// Stringizes base for the name and pastes _M1X1 for the last slot, so ONLY_M1X1(bank_00_B29C,
// 0x00B29C) gives a row whose only variant is bank_00_B29C_M1X1.
#define ONLY_M1X1(base, addr) {#base, base, addr, {nullptr, nullptr, nullptr, base##_M1X1}}
const PlayerAlias kPlayerAliases[] = {
    ONLY_M1X1(bank_00_B29C, 0x00B29C), ONLY_M1X1(bank_00_B5EC, 0x00B5EC),
    ONLY_M1X1(bank_00_B60B, 0x00B60B), ONLY_M1X1(bank_00_B7CB, 0x00B7CB),
    ONLY_M1X1(bank_00_B817, 0x00B817), ONLY_M1X1(bank_00_B85E, 0x00B85E),
    ONLY_M1X1(bank_00_B874, 0x00B874), ONLY_M1X1(bank_00_B881, 0x00B881),
    ONLY_M1X1(bank_00_B94E, 0x00B94E), ONLY_M1X1(bank_00_BA13, 0x00BA13),
    ONLY_M1X1(bank_00_BA70, 0x00BA70), ONLY_M1X1(bank_00_DD20, 0x00DD20),
    {"bank_00_DE07", bank_00_DE07, 0x00DE07, {nullptr, bank_00_DE07_M0X1, nullptr, bank_00_DE07_M1X1}},
    ONLY_M1X1(bank_00_DE57, 0x00DE57), ONLY_M1X1(bank_00_E309, 0x00E309),
    {"bank_00_E588", bank_00_E588, 0x00E588, {nullptr, bank_00_E588_M0X1, nullptr, nullptr}},
    {"bank_00_E5CF", bank_00_E5CF, 0x00E5CF, {nullptr, bank_00_E5CF_M0X1, nullptr, bank_00_E5CF_M1X1}},
    ONLY_M1X1(bank_00_E67B, 0x00E67B), ONLY_M1X1(bank_00_E759, 0x00E759),
    ONLY_M1X1(bank_00_E778, 0x00E778),
    {"bank_00_E7A8", bank_00_E7A8, 0x00E7A8, {bank_00_E7A8_M0X0, bank_00_E7A8_M0X1, nullptr, nullptr}},
    ONLY_M1X1(bank_00_E85E, 0x00E85E), ONLY_M1X1(bank_00_E8D1, 0x00E8D1),
    ONLY_M1X1(bank_00_E8E4, 0x00E8E4),
};
#undef ONLY_M1X1

struct PlayerAliasTest : GameTest {};

TEST_F(PlayerAliasTest, EachStateRunsItsVariantOrTheInterpreter) {
  // Callees of other subsystems stand in as plain returns.
  for (uint32_t a : {0x00B61Bu, 0x00BB66u, 0x00E9B0u, 0x00DED0u, 0x00D9C8u, 0x00D8BFu}) gh_stub(a, kGhRts);
  for (const PlayerAlias &row : kPlayerAliases) {
    SCOPED_TRACE(row.name);
    // An alias address without a dispatch entry ends the whole test here.
    const DispatchEntry *e = dispatch_entry_at(row.addr);
    ASSERT_NE(e, nullptr);
    for (int mx = 0; mx < 4; mx++) {
      SCOPED_TRACE(mx);
      EXPECT_EQ(e->variant[mx], row.variant[mx]);
      // X is zeroed before every run so each state starts from the same index register.
      g_cpu.x = 0;
      // The last argument is true exactly where the row's slot is null, so one call checks both a
      // compiled run and an interpreted one.
      expect_alias_run(row.alias, row.addr, mx, !row.variant[mx]);
    }
  }
}

}  // namespace
