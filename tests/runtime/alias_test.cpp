// Entry aliases: the variant for the current M/X state, the interpreter for a missing one, the
// interrupt aliases' saved state, the alias list itself, and the abort on a leaked result.
#include <gtest/gtest.h>

#include "game/entry_aliases.h"
#include "tests/runtime/bridge_fixture.h"

namespace {

// Set to -1 before each call; a variant that runs stores its slot in the four-entry variants
// array, so the value tells which one ran.
int s_ran = -1;
ZevazeResult v_m0x0(CpuContext *) { s_ran = 0; return 0; }
ZevazeResult v_m1x1(CpuContext *) { s_ran = 3; return 0; }

// Each row puts INC $0114; RTS at $0500, so only an interpreted run bumps $0114. For example M0X1
// finds a NULL slot, the interpreter runs the code, s_ran stays -1 and $0114 ends at 1, while M1X1
// runs v_m1x1, giving s_ran 3 and $0114 still 0.
TEST_F(BridgeTest, AliasRunsTheVariantForMxOrTheInterpreter) {
  // Like $00:808C: variants for M0X0 and M1X1 only. The interpreted form counts in $0114.
  ZevazeFn *const variants[4] = {v_m0x0, NULL, NULL, v_m1x1};
  struct Row {
    int m, x;
    int want_ran;  // -1: interpreted
  } rows[] = {{0, 0, 0}, {0, 1, -1}, {1, 0, -1}, {1, 1, 3}};
  for (const Row &row : rows) {
    // Called again per row so RAM and CPU state start fresh and the $0114 count begins at 0 for
    // each M/X pair.
    SetUp();
    code(0x0500, {0xEE, 0x14, 0x01, 0x60});  // INC $0114; RTS
    push_return(0x0650);
    g_cpu.flag_m = (uint8_t)row.m;
    g_cpu.flag_x = (uint8_t)row.x;
    s_ran = -1;
    EXPECT_EQ(zevaze_alias_run(&g_cpu, variants, 0x000500), 0);
    EXPECT_EQ(s_ran, row.want_ran) << "M" << row.m << "X" << row.x;
    EXPECT_EQ(g_ram[0x0114], row.want_ran < 0 ? 1 : 0) << "M" << row.m << "X" << row.x;
  }
}

uint8_t s_seen_size;
int s_seen_interrupt;
ZevazeResult v_handler(CpuContext *ctx) {
  s_seen_size = ctx->pushed_return_size;
  s_seen_interrupt = cpu_interrupt_context_active();
  ctx->pushed_return_size = 3;  // the handler changes it
  return 0;
}

// The handler sees pushed_return_size 0 and the interrupt context active, and sets the size to 3;
// afterwards the alias must have put back the caller's 2 and left the interrupt depth at 0.
TEST_F(BridgeTest, InterruptAliasRestoresPushedSizeAndInterruptDepth) {
  ZevazeFn *const variants[4] = {v_handler, v_handler, v_handler, v_handler};
  g_cpu.pushed_return_size = 2;
  EXPECT_EQ(zevaze_interrupt_alias_run(&g_cpu, variants, 0x0080D9), 0);
  EXPECT_EQ(s_seen_size, 0) << "the handler computes no expected return address";
  EXPECT_EQ(s_seen_interrupt, 1);
  EXPECT_EQ(g_cpu.pushed_return_size, 2);
  EXPECT_EQ(cpu_interrupt_context_active(), 0);
}

// HOVRA_ENTRY_ALIASES takes one macro for ordinary aliases and one for interrupt aliases; these
// count entries or paste bank and address into a hex literal, so 00 and 808C become 0x00808C.
#define COUNT_ONE(bb, aaaa) +1
#define COUNT_NONE(bb, aaaa)
#define ADDR_OF(bb, aaaa) 0x##bb##aaaa,

// Each alias address must match a dispatch entry's pc, all but one must have a variant set, and
// the addresses must rise strictly, which also rules out duplicates.
TEST(EntryAliases, ListMatchesTheDispatchTable) {
  EXPECT_EQ(0 HOVRA_ENTRY_ALIASES(COUNT_ONE, COUNT_ONE), 537);
  EXPECT_EQ(0 HOVRA_ENTRY_ALIASES(COUNT_NONE, COUNT_ONE), 2) << "two interrupt aliases";
  static const uint32_t addrs[] = {HOVRA_ENTRY_ALIASES(ADDR_OF, ADDR_OF)};
  int with_variants = 0, in_table = 0;
  for (uint32_t a : addrs) {
    for (int i = 0; i < g_dispatch_table_count; i++) {
      if (g_dispatch_table[i].pc != a) continue;
      in_table++;
      if (g_dispatch_table[i].variant_set) with_variants++;
    }
  }
  EXPECT_EQ(in_table, 537) << "every alias address is a dispatch entry";
  EXPECT_EQ(with_variants, 536) << "all but the reset code have generated variants";
  for (size_t i = 1; i < sizeof addrs / sizeof addrs[0]; i++) EXPECT_LT(addrs[i - 1], addrs[i]);
}

#undef COUNT_ONE
#undef COUNT_NONE
#undef ADDR_OF

// EXPECT_DEATH takes the message as a regular expression, hence the escaped brackets; each stub
// must abort with the SKIP number and the alias name it was given.
TEST(EntryAliasesDeathTest, LeakedResultAbortsWithTheAliasName) {
  struct Row {
    void (*stub)(ZevazeResult);
    ZevazeResult r;
    const char *msg;
  } rows[] = {
      {bank_03_97EA_leak_abort, 3, "\\[recomp\\] non-local-return SKIP_3 leaked past void alias bank_03_97EA"},
      {bank_00_8140_leak_abort, 1, "SKIP_1 leaked past void alias bank_00_8140"},
      {bank_00_8000_leak_abort, kZevazeYield - 2, "SKIP_1073741822 leaked past void alias bank_00_8000"},
  };
  for (const Row &row : rows) EXPECT_DEATH(row.stub(row.r), row.msg);
}

}  // namespace
