// The long-jump trampolines of bank $00 and the entry aliases of the bank-$03 graphics
// routines, the script routines and the sub-mode 6 and result routines: which variant or the
// interpreter each alias picks per M/X state, the trampolines' tail call, and the abort of an
// alias that a non-zero result reaches.
#include <string.h>

#include "game/routines.h"
#include "runtime/dispatch.h"
#include "tests/game/dispatch_entry.h"
#include "tests/game/long_call.h"

namespace {

// One alias: its function, address and the variant it must run in each state (null: the
// interpreter).
struct TrampolineAlias {
  const char *name;
  GhAlias *alias;
  uint32_t addr;
  ZevazeFn *variant[4];  // M0X0, M0X1, M1X0, M1X1
};

#define ROW_M1X1(bb, aaaa) \
  {"bank_" #bb "_" #aaaa, bank_##bb##_##aaaa, 0x##bb##aaaa, {nullptr, nullptr, nullptr, bank_##bb##_##aaaa##_M1X1}}

const TrampolineAlias kTrampolineAliases[] = {
    // the trampolines
    ROW_M1X1(00, 876A), ROW_M1X1(00, 876E), ROW_M1X1(00, 8772), ROW_M1X1(00, 8776),
    ROW_M1X1(00, 877A), ROW_M1X1(00, 877E), ROW_M1X1(00, 9EE0), ROW_M1X1(00, 9EE4),
    ROW_M1X1(00, 9EE8), ROW_M1X1(00, 9EEC), ROW_M1X1(00, 9EF0), ROW_M1X1(00, 9EF4),
    ROW_M1X1(00, 9EF8), ROW_M1X1(00, 9EFC),
    // the bank-$03 graphics routines
    {"bank_03_9052", bank_03_9052, 0x039052, {nullptr, bank_03_9052_M0X1, nullptr, nullptr}},
    {"bank_03_9680", bank_03_9680, 0x039680, {bank_03_9680_M0X0, bank_03_9680_M0X1, nullptr, bank_03_9680_M1X1}},
    {"bank_03_96F3", bank_03_96F3, 0x0396F3, {nullptr, nullptr, nullptr, bank_03_96F3_M1X1}},
    {"bank_03_9717", bank_03_9717, 0x039717, {bank_03_9717_M0X0, nullptr, bank_03_9717_M1X0, bank_03_9717_M1X1}},
    {"bank_03_9764", bank_03_9764, 0x039764, {nullptr, nullptr, bank_03_9764_M1X0, nullptr}},
    {"bank_03_9779", bank_03_9779, 0x039779, {nullptr, nullptr, bank_03_9779_M1X0, nullptr}},
    {"bank_03_9799", bank_03_9799, 0x039799, {nullptr, nullptr, bank_03_9799_M1X0, nullptr}},
    {"bank_03_97B7", bank_03_97B7, 0x0397B7, {nullptr, nullptr, bank_03_97B7_M1X0, nullptr}},
    {"bank_03_97EA", bank_03_97EA, 0x0397EA, {bank_03_97EA_M0X0, nullptr, nullptr, bank_03_97EA_M1X1}},
    {"bank_03_9806", bank_03_9806, 0x039806, {bank_03_9806_M0X0, nullptr, bank_03_9806_M1X0, bank_03_9806_M1X1}},
    {"bank_03_9881", bank_03_9881, 0x039881, {nullptr, nullptr, bank_03_9881_M1X0, nullptr}},
    {"bank_03_9892", bank_03_9892, 0x039892, {bank_03_9892_M0X0, nullptr, nullptr, nullptr}},
    {"bank_03_98EE", bank_03_98EE, 0x0398EE, {bank_03_98EE_M0X0, nullptr, bank_03_98EE_M1X0, nullptr}},
    {"bank_03_992A", bank_03_992A, 0x03992A, {nullptr, bank_03_992A_M0X1, nullptr, bank_03_992A_M1X1}},
    // the script veneers, interpreters and commands
    ROW_M1X1(03, 9A14), ROW_M1X1(03, 9A1B), ROW_M1X1(03, 9A22), ROW_M1X1(03, 9A29),
    ROW_M1X1(03, 9A87), ROW_M1X1(03, 9A94), ROW_M1X1(03, 9AAF), ROW_M1X1(03, 9AC1),
    ROW_M1X1(03, 9ADB), ROW_M1X1(03, 9AED), ROW_M1X1(03, 9AFD), ROW_M1X1(03, 9B0E),
    ROW_M1X1(03, 9B30), ROW_M1X1(03, 9B3F), ROW_M1X1(03, 9B74), ROW_M1X1(03, 9D5B),
    ROW_M1X1(03, 9DB4), ROW_M1X1(03, 9DC4), ROW_M1X1(03, 9DDC), ROW_M1X1(03, 9DEC),
    // demo input, decimal split, result-slot copy, status-layer step and sub-mode 6
    ROW_M1X1(03, 909F), ROW_M1X1(03, 9109), ROW_M1X1(03, 9140), ROW_M1X1(03, 9159),
    ROW_M1X1(03, 99C5), ROW_M1X1(03, 9B92), ROW_M1X1(03, 9B9F), ROW_M1X1(03, 9C10),
    ROW_M1X1(03, 9C6B),
    {"bank_03_9C87", bank_03_9C87, 0x039C87, {nullptr, nullptr, bank_03_9C87_M1X0, nullptr}},
};
#undef ROW_M1X1

struct AliasTest : GameTest {};

TEST_F(AliasTest, RoutingTablesMatchTheDispatchEntries) {
  EXPECT_EQ(sizeof kTrampolineAliases / sizeof kTrampolineAliases[0], 14u + 14u + 20u + 10u);
  // The routines this work defines are all linked in.
  for (ZevazeFn *fn : {bank_00_876A_M1X1, bank_00_9EFC_M1X1, bank_03_992A_M0X1, bank_03_992A_M1X1,
                       bank_03_9A14_M1X1, bank_03_9A29_M1X1, bank_03_9DEC_M1X1, bank_03_9140_M1X1,
                       bank_03_9159_M1X1, bank_03_99C5_M1X1, bank_03_9B92_M1X1, bank_03_9C87_M1X0})
    EXPECT_NE(fn, nullptr);
  for (const TrampolineAlias &row : kTrampolineAliases) {
    SCOPED_TRACE(row.name);
    const DispatchEntry *e = dispatch_entry_at(row.addr);
    ASSERT_NE(e, nullptr);
    for (int mx = 0; mx < 4; mx++) EXPECT_EQ(e->variant[mx], row.variant[mx]) << "state " << mx;
  }
}

// Every state without a variant runs the interpreter at the alias's own address: a fixture
// there (INC $0F60; RTL) shows it ran, once, and the stack comes back balanced.
TEST_F(AliasTest, StatesWithoutAVariantRunTheInterpreterAtTheAliasAddress) {
  for (const TrampolineAlias &row : kTrampolineAliases) {
    SCOPED_TRACE(row.name);
    gh_put((uint8_t)(row.addr >> 16), (uint16_t)row.addr, {0xEE, 0x60, 0x0F, 0x6B});
    for (int mx = 0; mx < 4; mx++) {
      if (row.variant[mx]) continue;
      SCOPED_TRACE(mx);
      gh_poke(0x7E0F60, {0, 0});
      g_cpu.s = 0x01FF;
      set_mx((uint8_t)(mx >> 1), (uint8_t)(mx & 1));
      uint64_t hits = interp_tier_hit_count();
      call_long(row.alias, (uint8_t)(row.addr >> 16));
      EXPECT_EQ(interp_tier_hit_count(), hits + 1);
      EXPECT_EQ(gh_peek(0x7E0F60), 1);
      EXPECT_EQ(g_cpu.s, 0x01FF);
    }
  }
}

// Trampoline -> target variant as a tail call: the stand-in at the target runs in M1X1 and
// returns by RTL straight to the trampoline's caller; nothing is interpreted.
TEST_F(AliasTest, TrampolinesHandTheirCallerToTheTarget) {
  const struct {
    GhAlias *alias;
    uint32_t target;
    const char *name;
  } rows[] = {
      {bank_00_876A, 0x02C300, "bank_02_C300_M1X1"}, {bank_00_876E, 0x02C4B1, "bank_02_C4B1_M1X1"},
      {bank_00_8772, 0x02C3CD, "bank_02_C3CD_M1X1"}, {bank_00_8776, 0x02C33C, "bank_02_C33C_M1X1"},
      {bank_00_877A, 0x039159, "bank_03_9159_M1X1"}, {bank_00_877E, 0x039140, "bank_03_9140_M1X1"},
      {bank_00_9EE0, 0x03920B, "bank_03_920B_M1X1"}, {bank_00_9EE4, 0x039243, "bank_03_9243_M1X1"},
      {bank_00_9EE8, 0x0394CF, "bank_03_94CF_M1X1"}, {bank_00_9EEC, 0x039489, "bank_03_9489_M1X1"},
      {bank_00_9EF0, 0x0397EA, "bank_03_97EA_M1X1"}, {bank_00_9EF4, 0x039680, "bank_03_9680_M1X1"},
      {bank_00_9EF8, 0x039717, "bank_03_9717_M1X1"}, {bank_00_9EFC, 0x039806, "bank_03_9806_M1X1"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    gh_stub(row.target, kGhRtl);
    gh_record(true);
    g_cpu.s = 0x01FF;
    g_cpu.x = 0x34;
    g_cpu.y = 0x56;
    g_cpu.db = 0x00;
    set_mx(1, 1);
    uint64_t hits = interp_tier_hit_count();
    uint64_t cycles = g_cpu.cycles;
    call_long(row.alias, 0x00);
    EXPECT_EQ(gh_find_stub(row.name, 0), 0);
    EXPECT_EQ(gh_log()[0].mx, 3);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF) << "the target's RTL took the caller's three bytes";
    EXPECT_EQ(g_cpu.x, 0x34);
    EXPECT_EQ(g_cpu.y, 0x56);
    EXPECT_EQ(g_cpu.cycles - cycles, 4u + 6u) << "JML (4), then the stand-in's 6";
    gh_stubs_clear();
  }
}

// Decimal split through its trampoline, with the real target: the caller's JSL frame is the
// one the target's RTL leaves by.
TEST_F(AliasTest, TrampolineToTheDecimalSplitReturnsToItsCaller) {
  set_mx(1, 1);
  g_cpu.a = 0x2A;  // 42
  call_long(bank_00_877E, 0x00);
  EXPECT_EQ(g_cpu.a & 0xFF, 0x42);
  EXPECT_EQ(g_cpu.x, 4);
  EXPECT_EQ(gh_peek(0x7E00F8), 2);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

ZevazeResult leaking_body(CpuContext *ctx) {
  ZV_ENTER(0x039A87);
  ZV_CHARGE(2);
  (void)zv_frame;
  ZevazeStackPop();
  return 3;
}

TEST_F(AliasTest, ANonZeroResultEndsTheProgramWithTheAliasName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gh_stub_fn(0x039A87, leaking_body);
  set_mx(1, 1);
  EXPECT_DEATH(call_long(bank_03_9A87, 0x03),
               "\\[recomp\\] non-local-return SKIP_3 leaked past void alias bank_03_9A87");
  gh_stubs_clear();
  EXPECT_DEATH(bank_03_9C87_leak_abort(1), "SKIP_1 leaked past void alias bank_03_9C87");
  EXPECT_DEATH(bank_00_9EF8_leak_abort(2), "SKIP_2 leaked past void alias bank_00_9EF8");
}

}  // namespace
