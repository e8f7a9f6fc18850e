// The entry aliases of the placement, field-window, sound-value and indicator routines: the
// variant each M/X state runs, or the interpreter at the alias's own address.
#include "game/routines.h"
#include "runtime/dispatch.h"
#include "tests/game/dispatch_entry.h"
#include "tests/game/service_call.h"

namespace {

struct ProgressAlias {
  const char *name;
  GhAlias *alias;
  uint32_t addr;
  ZevazeFn *variant[4];  // M0X0, M0X1, M1X0, M1X1
};

const ProgressAlias kProgressAliases[] = {
    {"bank_00_D8BF", bank_00_D8BF, 0x00D8BF, {nullptr, bank_00_D8BF_M0X1, nullptr, bank_00_D8BF_M1X1}},
    {"bank_00_D996", bank_00_D996, 0x00D996, {nullptr, nullptr, nullptr, bank_00_D996_M1X1}},
    {"bank_00_DED0", bank_00_DED0, 0x00DED0, {nullptr, nullptr, nullptr, bank_00_DED0_M1X1}},
    {"bank_00_DFC5", bank_00_DFC5, 0x00DFC5, {nullptr, nullptr, nullptr, bank_00_DFC5_M1X1}},
    {"bank_00_E1AE", bank_00_E1AE, 0x00E1AE, {nullptr, nullptr, nullptr, bank_00_E1AE_M1X1}},
    {"bank_00_E2C6", bank_00_E2C6, 0x00E2C6, {nullptr, nullptr, nullptr, bank_00_E2C6_M1X1}},
    {"bank_00_E9B0", bank_00_E9B0, 0x00E9B0, {nullptr, nullptr, nullptr, bank_00_E9B0_M1X1}},
    {"bank_00_EA56", bank_00_EA56, 0x00EA56, {nullptr, bank_00_EA56_M0X1, nullptr, bank_00_EA56_M1X1}},
};

struct ProgressAliasTest : GameTest {};

TEST_F(ProgressAliasTest, EachStateRunsItsVariantOrTheInterpreter) {
  for (const ProgressAlias &row : kProgressAliases) {
    SCOPED_TRACE(row.name);
    const DispatchEntry *e = dispatch_entry_at(row.addr);
    ASSERT_NE(e, nullptr);
    for (int mx = 0; mx < 4; mx++) {
      SCOPED_TRACE(mx);
      EXPECT_EQ(e->variant[mx], row.variant[mx]);
      gh_poke(0x7E1054, {0x05});  // the placement returns at once
      gh_poke(0x7E00F3, {0x01});  // the indicators return at once
      gh_poke(0x7E1065, {0x01});  // a plain lapped vehicle
      expect_alias_run(row.alias, row.addr, mx, !row.variant[mx]);
    }
  }
}

}  // namespace
