// The entry aliases of the race sprite composition ($00:EB52-$F778 and $03:907E): every
// state runs the routine's variant when the routine has one for it, and the interpreter at
// the alias's own address otherwise; a non-zero result reaching an alias ends the program
// with the alias's name and the result.
#include <string>

#include "game/routines.h"
#include "runtime/dispatch.h"
#include "tests/game/dispatch_entry.h"
#include "tests/game/long_call.h"
#include "tests/game/service_call.h"

namespace {

struct SpriteAlias {
  const char *name;
  GhAlias *alias;
  uint32_t addr;
  uint8_t states;        // bit (M << 1 | X) for each state with a variant
  ZevazeFn *variant[4];  // M0X0, M0X1, M1X0, M1X1: the weak references, null until defined
};

#define ROW(aaaa, states)                                                                  \
  {"bank_00_" #aaaa, bank_00_##aaaa, 0x00##aaaa, states,                                  \
   {ZV_WEAK(bank_00_##aaaa##_M0X0), ZV_WEAK(bank_00_##aaaa##_M0X1), ZV_WEAK(bank_00_##aaaa##_M1X0), \
    ZV_WEAK(bank_00_##aaaa##_M1X1)}}

const SpriteAlias kSpriteAliases[] = {
    ROW(EB52, kM1X1),          ROW(ECC5, kM0X1 | kM1X1), ROW(ED36, kM1X1),
    ROW(ED61, kM1X1),          ROW(EE78, kM1X1),         ROW(EE93, kM1X1),
    ROW(EED2, kM1X0 | kM1X1),  ROW(EF28, kM1X1),         ROW(EFD4, kM1X1),
    ROW(F043, kM1X1),         ROW(F051, kM1X1),        ROW(F0C5, kM0X1 | kM1X1),
    ROW(F101, kM1X1),         ROW(F128, kM0X1 | kM1X1), ROW(F188, kM1X1),
    ROW(F228, kM1X1),          ROW(F28B, kM1X1),         ROW(F338, kM0X1 | kM1X1),
    ROW(F415, kM1X1),         ROW(F43F, kM1X1),        ROW(F468, kM0X1 | kM1X1),
    ROW(F4E9, kM1X1),         ROW(F67A, kM1X0 | kM1X1), ROW(F6BA, kM1X0 | kM1X1),
    ROW(F6DC, kM1X0 | kM1X1), ROW(F6FB, kM1X0 | kM1X1), ROW(F70D, kM1X0),
    ROW(F738, kM1X0),         ROW(F753, kM1X0 | kM1X1), ROW(F778, kM1X0 | kM1X1),
    {"bank_03_907E", bank_03_907E, 0x03907E, kM1X1,
     {ZV_WEAK(bank_03_907E_M0X0), ZV_WEAK(bank_03_907E_M0X1), ZV_WEAK(bank_03_907E_M1X0),
      ZV_WEAK(bank_03_907E_M1X1)}},
};
#undef ROW

struct SpriteAliasTest : GameTest {
  // Runs the alias in state mx with fixture code at its address (INC $0F60, then RTS or, in
  // bank $03, RTL): the fixture runs only when the alias takes the interpreter. Returns
  // whether it did (the interpreter's first site is the alias's own address), checking that
  // the fixture ran and nothing else was interpreted then.
  bool interpreted(const SpriteAlias &row, int mx) {
    TearDown();
    SetUp();
    uint8_t bank = (uint8_t)(row.addr >> 16);
    gh_put(bank, (uint16_t)row.addr, {0xEE, 0x60, 0x0F, (uint8_t)(bank ? 0x6B : 0x60)});
    g_cpu.s = 0x01FF;
    set_widths((uint8_t)(mx >> 1), (uint8_t)(mx & 1));
    interp_tier2_reset_records();
    uint64_t hits = interp_tier_hit_count();
    if (bank) call_long(row.alias, bank);
    else call_jsr(row.alias);
    EXPECT_EQ(g_cpu.s, 0x01FF) << "balanced";
    const auto *first = interp_tier2_site_at(0);
    bool ran = first && first->target == (int32_t)row.addr;
    if (ran) {
      EXPECT_EQ(gh_peek(0x7E0F60), 1) << "the fixture at the alias's address ran";
      EXPECT_EQ(interp_tier_hit_count(), hits + 1);
      EXPECT_EQ(interp_tier2_site_at(1), nullptr) << "nothing else interpreted";
    } else {
      // The variant ran; callees it reaches on this empty state may fall back, never the alias.
      for (int i = 0; interp_tier2_site_at(i); i++)
        EXPECT_NE(interp_tier2_site_at(i)->target, (int32_t)row.addr) << "the alias itself interpreted";
    }
    return ran;
  }
};

// Each alias and state: the dispatch entry binds the variants the list gives, the alias runs a
// defined variant without the interpreter and falls back to it for every other state (M0X0
// always, and for $F70D/$F738 M1X1 too).
TEST_F(SpriteAliasTest, EveryStatePicksTheVariantOrTheInterpreter) {
  for (const SpriteAlias &row : kSpriteAliases) {
    SCOPED_TRACE(row.name);
    const DispatchEntry *e = dispatch_entry_at(row.addr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->variant_set, row.states);
    for (int mx = 0; mx < 4; mx++) {
      SCOPED_TRACE(mx);
      bool listed = (row.states >> mx) & 1;
      EXPECT_EQ(e->variant[mx], row.variant[mx]);
      if (!listed) {
        EXPECT_EQ(row.variant[mx], nullptr);
        EXPECT_TRUE(interpreted(row, mx));
        continue;
      }
      ASSERT_NE(row.variant[mx], nullptr) << "the variant is defined";
      EXPECT_FALSE(interpreted(row, mx)) << "the variant ran";
    }
  }
}

ZevazeResult s_leak;
ZevazeResult leaking(CpuContext *ctx) {
  ZV_ENTER(0x000000);
  ZV_CHARGE(2);
  (void)zv_frame;
  ZevazeStackPop();
  return s_leak;
}

// A variant or interpreted run that hands a non-zero result (a skip count or the yield
// result) to the alias ends the program with the exact message.
TEST_F(SpriteAliasTest, ALeakedResultEndsTheProgramWithTheAliasName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int n = 0;
  for (const SpriteAlias &row : kSpriteAliases) {
    SCOPED_TRACE(row.name);
    n++;
    s_leak = n == 31 ? kZevazeYield : n;
    gh_stubs_clear();
    gh_stub_fn(row.addr, leaking);
    set_widths(1, 1);
    std::string msg = "\\[recomp\\] non-local-return SKIP_" + std::to_string((int)s_leak) +
                      " leaked past void alias " + row.name + "\n";
    uint8_t bank = (uint8_t)(row.addr >> 16);
    if (bank) {
      EXPECT_DEATH(call_long(row.alias, bank), msg);
    } else {
      EXPECT_DEATH(call_jsr(row.alias), msg);
    }
  }
  gh_stubs_clear();
}


// The status, effect, warning, attached-sprite, lap-line, pause and caption routines: every
// variant their entries list is defined and bound (a misnamed variant would stay null).
TEST_F(SpriteAliasTest, TheRaceSpriteRoutinesOutsideTheStretchAreBound) {
  const struct {
    uint32_t addr;
    ZevazeFn *variant[4];
  } rows[] = {
      {0x00A7C7, {nullptr, nullptr, nullptr, bank_00_A7C7_M1X1}},
      {0x00A807, {nullptr, bank_00_A807_M0X1, nullptr, bank_00_A807_M1X1}},
      {0x00A856, {nullptr, nullptr, nullptr, bank_00_A856_M1X1}},
      {0x00AB7F, {nullptr, nullptr, nullptr, bank_00_AB7F_M1X1}},
      {0x00AB8A, {nullptr, nullptr, nullptr, bank_00_AB8A_M1X1}},
      {0x00AB9C, {nullptr, nullptr, nullptr, bank_00_AB9C_M1X1}},
      {0x00ABA7, {nullptr, nullptr, nullptr, bank_00_ABA7_M1X1}},
      {0x00ABCB, {nullptr, nullptr, nullptr, bank_00_ABCB_M1X1}},
      {0x00AC22, {nullptr, nullptr, nullptr, bank_00_AC22_M1X1}},
      {0x00AC2D, {nullptr, bank_00_AC2D_M0X1, nullptr, bank_00_AC2D_M1X1}},
      {0x00BED7, {nullptr, nullptr, nullptr, bank_00_BED7_M1X1}},
      {0x00BF83, {nullptr, nullptr, nullptr, bank_00_BF83_M1X1}},
      {0x00C507, {nullptr, nullptr, nullptr, bank_00_C507_M1X1}},
      {0x00C5E2, {nullptr, bank_00_C5E2_M0X1, nullptr, nullptr}},
      {0x00C64F, {nullptr, nullptr, nullptr, bank_00_C64F_M1X1}},
      {0x00C68C, {nullptr, nullptr, nullptr, bank_00_C68C_M1X1}},
      {0x00C6BB, {nullptr, nullptr, nullptr, bank_00_C6BB_M1X1}},
      {0x00C6E7, {nullptr, nullptr, nullptr, bank_00_C6E7_M1X1}},
      {0x00C716, {nullptr, nullptr, nullptr, bank_00_C716_M1X1}},
      {0x00C735, {nullptr, bank_00_C735_M0X1, nullptr, bank_00_C735_M1X1}},
      {0x00C782, {nullptr, nullptr, nullptr, bank_00_C782_M1X1}},
      {0x00C818, {nullptr, nullptr, nullptr, bank_00_C818_M1X1}},
      {0x00C87E, {nullptr, nullptr, nullptr, bank_00_C87E_M1X1}},
      {0x00C891, {nullptr, nullptr, nullptr, bank_00_C891_M1X1}},
      {0x00C8F0, {nullptr, nullptr, nullptr, bank_00_C8F0_M1X1}},
      {0x00C90A, {nullptr, nullptr, nullptr, bank_00_C90A_M1X1}},
      {0x00C9C0, {nullptr, nullptr, nullptr, bank_00_C9C0_M1X1}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.addr);
    const DispatchEntry *e = dispatch_entry_at(r.addr);
    ASSERT_NE(e, nullptr);
    for (int mx = 0; mx < 4; mx++) {
      EXPECT_EQ(((e->variant_set >> mx) & 1) != 0, r.variant[mx] != nullptr) << mx;
      EXPECT_EQ(e->variant[mx], r.variant[mx]) << mx;
    }
  }
}

}  // namespace
