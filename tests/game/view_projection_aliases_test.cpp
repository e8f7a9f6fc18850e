// The dispatch entries and entry aliases of the player's view, contact, service, race-state and
// landing-check routines: the variant bound for each M/X state, and the interpreter at the
// alias's own address in every other state.
#include "game/routines.h"
#include "runtime/dispatch.h"
#include "tests/game/dispatch_entry.h"
#include "tests/game/service_call.h"

namespace {

struct ViewAlias {
  const char *name;
  GhAlias *alias;
  uint32_t addr;
  ZevazeFn *m0x1, *m1x1;
};

#define M1(a) {"bank_00_" #a, bank_00_##a, 0x00##a, nullptr, bank_00_##a##_M1X1}
#define M0(a) {"bank_00_" #a, bank_00_##a, 0x00##a, bank_00_##a##_M0X1, nullptr}
const ViewAlias kViewAliases[] = {
    M1(B2F4), M1(B3B6), M1(B3EF), M1(B4DC), M1(B529), M1(B61B), M1(BB66), M1(BB94), M0(BCA2),
    M0(BCB0), M0(BCBE), M0(BCCC), M0(BCDA), M0(BCE8), M0(BD30), M0(BD3F), M1(BD51), M0(BDA7),
    M0(BDC4), M0(BDD9), M0(BDF3), M1(BE02), M1(C3FF), M1(C428), M1(C43E), M1(C476),
    {"bank_00_D952", bank_00_D952, 0x00D952, bank_00_D952_M0X1, bank_00_D952_M1X1},
    M0(D978), M0(D985), M1(D9C8), M0(DA0B), M0(DA25), M0(DA3A), M0(DA58), M0(DA80), M0(DA8C),
    M1(DADC), M0(DBC4), M0(DCD9), M0(DCE3),
};
#undef M1
#undef M0

struct ViewAliasTest : GameTest {};

TEST_F(ViewAliasTest, VariantsBoundAndOtherStatesInterpreted) {
  for (const ViewAlias &row : kViewAliases) {
    SCOPED_TRACE(row.name);
    const DispatchEntry *e = dispatch_entry_at(row.addr);
    ASSERT_NE(e, nullptr);
    ZevazeFn *bound[4] = {nullptr, row.m0x1, nullptr, row.m1x1};
    for (int mx = 0; mx < 4; mx++) {
      SCOPED_TRACE(mx);
      EXPECT_EQ(e->variant[mx], bound[mx]);
      if (!bound[mx]) expect_alias_run(row.alias, row.addr, mx, true);
    }
  }
}

}  // namespace
