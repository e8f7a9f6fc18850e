// The entry aliases of the placement, field-window, sound-value and indicator routines: the
// variant each M/X state runs, or the interpreter at the alias's own address.
#include "game/routines.h"
#include "runtime/dispatch.h"
#include "tests/game/service_call.h"

namespace {

struct ProgressAlias {
  const char *name;
  GhAlias *alias;
  uint32_t addr;
  ZevazeFn *variant[4];  // M0X0, M0X1, M1X0, M1X1
};

const ProgressAlias kAliases[] = {
    {"bank_00_D8BF", bank_00_D8BF, 0x00D8BF, {nullptr, bank_00_D8BF_M0X1, nullptr, bank_00_D8BF_M1X1}},
    {"bank_00_D996", bank_00_D996, 0x00D996, {nullptr, nullptr, nullptr, bank_00_D996_M1X1}},
    {"bank_00_DED0", bank_00_DED0, 0x00DED0, {nullptr, nullptr, nullptr, bank_00_DED0_M1X1}},
    {"bank_00_DFC5", bank_00_DFC5, 0x00DFC5, {nullptr, nullptr, nullptr, bank_00_DFC5_M1X1}},
    {"bank_00_E1AE", bank_00_E1AE, 0x00E1AE, {nullptr, nullptr, nullptr, bank_00_E1AE_M1X1}},
    {"bank_00_E2C6", bank_00_E2C6, 0x00E2C6, {nullptr, nullptr, nullptr, bank_00_E2C6_M1X1}},
    {"bank_00_E9B0", bank_00_E9B0, 0x00E9B0, {nullptr, nullptr, nullptr, bank_00_E9B0_M1X1}},
    {"bank_00_EA56", bank_00_EA56, 0x00EA56, {nullptr, bank_00_EA56_M0X1, nullptr, bank_00_EA56_M1X1}},
};

const DispatchEntry *entry_at(uint32_t pc) {
  for (int i = 0; i < g_dispatch_table_count; i++)
    if (g_dispatch_table[i].pc == pc) return &g_dispatch_table[i];
  return nullptr;
}

struct ProgressAliasTest : GameTest {};

TEST_F(ProgressAliasTest, EachStateRunsItsVariantOrTheInterpreter) {
  for (const ProgressAlias &row : kAliases) {
    SCOPED_TRACE(row.name);
    const DispatchEntry *e = entry_at(row.addr);
    ASSERT_NE(e, nullptr);
    for (int mx = 0; mx < 4; mx++) {
      SCOPED_TRACE(mx);
      EXPECT_EQ(e->variant[mx], row.variant[mx]);
      // Fixture code at the address (INC $0F60; RTS) shows an interpreted run.
      gh_put(0x00, (uint16_t)row.addr, {0xEE, 0x60, 0x0F, 0x60});
      gh_poke(0x7E0F60, {0, 0});
      gh_poke(0x7E1054, {0x05});  // the placement returns at once
      gh_poke(0x7E00F3, {0x01});  // the indicators return at once
      gh_poke(0x7E1065, {0x01});  // a plain lapped vehicle
      g_cpu.s = 0x01FF;
      set_widths((uint8_t)(mx >> 1), (uint8_t)(mx & 1));
      uint64_t hits = interp_tier_hit_count();
      call_jsr(row.alias);
      EXPECT_EQ(g_cpu.s, 0x01FF);
      if (row.variant[mx]) {
        EXPECT_EQ(interp_tier_hit_count(), hits);
        EXPECT_EQ(gh_peek(0x7E0F60), 0);
      } else {
        EXPECT_EQ(interp_tier_hit_count(), hits + 1);
        EXPECT_EQ(gh_peek(0x7E0F60), 1);
      }
    }
  }
}

}  // namespace
