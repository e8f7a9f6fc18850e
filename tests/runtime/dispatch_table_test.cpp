/*
 * Checks the generated dispatch table for this game, then tests the lookups on a small fixture
 * program chosen with cpu_select_program. Each entry maps a 24-bit address to up to four routine
 * variants, one per M/X width combination, plus a count of inline-argument bytes. A lookup needs
 * the variant that matches the current flags, and banks 0x00 and 0x80 find each other's entries. A
 * work-RAM routine runs only while the FNV-1a hash of its live bytes matches its guard record.
 * Selecting a NULL program brings the game's own table back, which is how TearDown restores it.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <string>

#include "runtime/dispatch.h"
#include "runtime/routine.h"

namespace {

// Bit i of a variant set names the i-th M/X combination, so 0x9 reads "M0X0 M1X1"; an empty set
// reads "none".
std::string set_name(uint8_t set) {
  static const char *names[4] = {"M0X0", "M0X1", "M1X0", "M1X1"};
  std::string s;
  for (int i = 0; i < 4; i++)
    if (set & (1 << i)) s += (s.empty() ? "" : " ") + std::string(names[i]);
  return s.empty() ? "none" : s;
}

TEST(DispatchTable, HoldsTheGamesRoutinesSortedAndUnique) {
  ASSERT_EQ(g_dispatch_table_count, 545);
  std::map<int, int> per_bank;
  for (int i = 0; i < g_dispatch_table_count; i++) {
    const DispatchEntry &e = g_dispatch_table[i];
    if (i > 0) {
      // Strictly increasing addresses also rule out duplicates.
      EXPECT_LT(g_dispatch_table[i - 1].pc, e.pc) << i;
    }
    EXPECT_EQ(e.pc >> 24, 0u);
    EXPECT_EQ(e.inline_arg_bytes, 0);
    for (int v = 0; v < 4; v++)
      if (e.variant[v]) {
        EXPECT_TRUE(e.variant_set & (1 << v)) << std::hex << e.pc;
      }
    per_bank[(int)(e.pc >> 16)]++;
  }
  // 392 + 21 + 132 = 545, so no entry lies in any other bank.
  EXPECT_EQ(per_bank, (std::map<int, int>{{0x00, 392}, {0x02, 21}, {0x03, 132}}));
}

TEST(DispatchTable, VariantSetsHaveTheGeneratedCounts) {
  std::map<std::string, int> counts;
  for (int i = 0; i < g_dispatch_table_count; i++) counts[set_name(g_dispatch_table[i].variant_set)]++;
  // The rows add up to 545, one for each entry.
  const std::map<std::string, int> expected = {
      {"M1X1", 329}, {"M0X1 M1X1", 58}, {"M0X1", 36}, {"M1X0", 33}, {"M1X0 M1X1", 21},
      {"M0X0 M1X1", 15}, {"M0X0", 15}, {"M0X0 M0X1", 9}, {"none", 9}, {"M0X0 M0X1 M1X1", 6},
      {"M0X1 M1X0 M1X1", 5}, {"M0X0 M1X0 M1X1", 4}, {"M0X0 M1X0", 3}, {"M0X0 M0X1 M1X0 M1X1", 2},
  };
  EXPECT_EQ(counts, expected);
}

TEST(DispatchTable, SampleEntries) {
  const struct {
    uint32_t pc;
    const char *set;
  } cases[] = {{0x008000, "none"},          {0x008058, "M1X1"},      {0x0080D9, "M0X0 M0X1 M1X0 M1X1"},
               {0x008612, "M1X0"},          {0x0086FD, "none"},      {0x02C4B1, "M0X0 M1X1"},
               {0x038070, "none"},          {0x03A52C, "M1X1"},      {0x03D0CA, "M1X1"}};
  for (const auto &c : cases) {
    const DispatchEntry *found = NULL;
    for (int i = 0; i < g_dispatch_table_count; i++)
      if (g_dispatch_table[i].pc == c.pc) found = &g_dispatch_table[i];
    ASSERT_NE(found, nullptr) << std::hex << c.pc;
    EXPECT_EQ(set_name(found->variant_set), c.set) << std::hex << c.pc;
  }
  EXPECT_EQ(g_ram_routine_guard_count, 1);
  EXPECT_EQ(g_ram_routine_guards[0].address, 0xFFFFFFFFu);
}

TEST(DispatchTable, NoInlineArgumentsAndUnknownAddressesAnswerZero) {
  // Selecting no program uses the game's table, which has an entry at 0x008058 but no inline
  // arguments in any entry.
  cpu_select_program(NULL, 0, NULL, 0);
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x008058), 0);
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x808058), 0);
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x123456), 0);
}

// ---- lookups on a fixture program ----
struct Called {
  // Records what the most recent fixture variant saw on entry, plus how many variant calls have
  // happened.
  int count;
  uint32_t which;
  uint8_t size, pb;
  uint16_t s;
} g_called;

// Each instantiation stands for one fixture routine. It stamps its own address into g_called,
// copies the return size, program bank and S it was entered with, and returns 0.
template <uint32_t Which>
ZevazeResult record(CpuContext *ctx) {
  g_called.count++;
  g_called.which = Which;
  g_called.size = ctx->pushed_return_size;
  g_called.pb = ctx->pb;
  g_called.s = ctx->s;
  return 0;
}

// Copied to work-RAM offset 0x2000 as the body of the fixture routine at 0x7E2000; SetUp takes its
// guard hash from these bytes.
const uint8_t kWramBody[4] = {0xA9, 0x01, 0x60, 0xEA};
// 32-bit FNV-1a: each byte is xored in and the result multiplied by the FNV prime.
uint32_t fnv(const uint8_t *p, int n) {
  uint32_t h = 0x811C9DC5u;
  for (int i = 0; i < n; i++) h = (h ^ p[i]) * 0x01000193u;
  return h;
}

// Each entry holds an address, variants in M0X0, M0X1, M1X0, M1X1 order, inline-argument bytes and
// a variant set, sorted by address. 0x008100 has no variant. 0x808200 is reached through its
// bank-0x00 mirror and takes 2 inline bytes. 0x7E3000 has no guard record.
const DispatchEntry kProgram[] = {
    {0x008058, {nullptr, nullptr, nullptr, record<0x8058>}, 0, 0x8},
    {0x008100, {nullptr, nullptr, nullptr, nullptr}, 0, 0x0},
    {0x058C00, {record<0x58C00>, nullptr, nullptr, record<0x58C00>}, 0, 0x9},
    {0x7E2000, {nullptr, nullptr, nullptr, record<0x7E2000>}, 0, 0x8},
    {0x7E3000, {nullptr, nullptr, nullptr, record<0x7E3000>}, 0, 0x8},
    {0x808200, {nullptr, nullptr, nullptr, record<0x808200>}, 2, 0x8},
};
// Guards the fixture routine at 0x7E2000; SetUp fills in its expected hash.
RamRoutineGuard g_guards[] = {{0x7E2000, 4, 0}};

struct DispatchLookupTest : ::testing::Test {
  void SetUp() override {
    memset(g_ram, 0, sizeof g_ram);
    cpu_state_init(&g_cpu, g_ram);
    // Native mode, since cpu_state_init starts in emulation mode.
    g_cpu.flag_e = 0;
    memcpy(&g_ram[0x2000], kWramBody, 4);
    g_guards[0].expected_hash = fnv(kWramBody, 4);
    cpu_select_program(kProgram, 6, g_guards, 1);
    memset(&g_called, 0, sizeof g_called);
    // Also empties the Zevaze call stack, which the last test checks afterwards.
    WatchdogFrameStart();
  }
  void TearDown() override { cpu_select_program(NULL, 0, NULL, 0); }
  void counters(uint64_t *found, uint64_t *missing) { cpu_dispatch_found_totals(found, missing); }
};

TEST_F(DispatchLookupTest, HasEntryUsesTheMirrorAndTheCurrentState) {
  const struct {
    uint32_t pc;
    uint8_t m, x;
    int answer;
  } cases[] = {
      {0x008058, 1, 1, 1}, {0x808058, 1, 1, 1}, {0x008058, 0, 1, 0}, {0x008058, 1, 0, 0},
      {0x008100, 1, 1, 0}, {0x008200, 1, 1, 1}, {0x408058, 1, 1, 0}, {0x123456, 1, 1, 0},
  };
  uint64_t f0, m0, f1, m1;
  counters(&f0, &m0);
  for (const auto &c : cases) {
    g_cpu.flag_m = c.m;
    g_cpu.flag_x = c.x;
    // The answer is 1 only for an entry, direct or mirrored, that holds the variant for the
    // current M and X; bank 0x40 has no mirror. A plain query changes neither the found nor the
    // missing count and runs nothing.
    EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, c.pc), c.answer) << std::hex << c.pc;
  }
  counters(&f1, &m1);
  EXPECT_EQ(f1, f0);
  EXPECT_EQ(m1, m0);
  EXPECT_EQ(g_called.count, 0);
}

TEST_F(DispatchLookupTest, RepeatedLookupsFollowTheSelectedProgram) {
  // The same questions asked again after another program (or fewer entries of the same one)
  // is selected get that program's answers, however often they were asked before.
  g_cpu.flag_m = g_cpu.flag_x = 1;
  const uint32_t asked[] = {0x008058, 0x808200, 0x008058, 0x058C00, 0x123456, 0x808058};
  const int with_all[] = {1, 1, 1, 1, 0, 1};
  const int with_two[] = {1, 0, 1, 0, 0, 1};
  const int with_game[] = {1, 0, 1, 0, 0, 1};
  for (int round = 0; round < 3; round++) {
    for (int i = 0; i < 6; i++) EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, asked[i]), with_all[i]) << i;
    // With a count of 2 only 0x008058 and 0x008100 are visible, so 0x058C00 and 0x808200 drop out.
    cpu_select_program(kProgram, 2, g_guards, 1);
    for (int i = 0; i < 6; i++) EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, asked[i]), with_two[i]) << i;
    cpu_select_program(NULL, 0, NULL, 0);
    for (int i = 0; i < 6; i++) EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, asked[i]), with_game[i]) << i;
    // The game's table has no inline arguments here, while the fixture's mirrored entry has 2.
    EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x008200), 0);
    cpu_select_program(kProgram, 6, g_guards, 1);
    EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x008200), 2);
  }
}

TEST_F(DispatchLookupTest, PcFromCallsTheVariantAsAnEntryWithoutReturnAddress) {
  const struct {
    uint32_t pc;
    uint32_t which;
  } cases[] = {{0x008058, 0x8058}, {0x808058, 0x8058}, {0x008200, 0x808200}, {0x058C00, 0x58C00}};
  for (const auto &c : cases) {
    memset(&g_called, 0, sizeof g_called);
    uint64_t f0, m0, f1, m1;
    counters(&f0, &m0);
    g_cpu.pushed_return_size = 3;
    g_cpu.s = 0x01E0;
    // The variant runs with return size 0, because no return address was pushed for it, and the
    // found count rises by one.
    EXPECT_EQ(cpu_dispatch_pc_from(&g_cpu, c.pc, 0x01F0, 0x05FFFF), 0);
    counters(&f1, &m1);
    EXPECT_EQ(g_called.which, c.which) << std::hex << c.pc;
    EXPECT_EQ(g_called.size, 0);
    EXPECT_EQ(g_called.pb, (uint8_t)(c.pc >> 16));  // the bank asked for, not the mirror's
    EXPECT_EQ(f1, f0 + 1);
    EXPECT_EQ(m1, m0);
  }
}

TEST_F(DispatchLookupTest, PcFromWithoutAnyEntrySetsSAndPb) {
  uint64_t f0, m0, f1, m1;
  counters(&f0, &m0);
  g_cpu.s = 0x01E0;
  // With no entry, S takes the given value and PB the requested bank, the missing count rises, and
  // 0 is still returned.
  EXPECT_EQ(cpu_dispatch_pc_from(&g_cpu, 0x049000, 0x01F3, 0x05FFFF), 0);
  counters(&f1, &m1);
  EXPECT_EQ(g_cpu.s, 0x01F3);
  EXPECT_EQ(g_cpu.pb, 0x04);
  EXPECT_EQ(m1, m0 + 1);
  EXPECT_EQ(f1, f0);
}

TEST_F(DispatchLookupTest, PcFromAnEntryWithoutVariantGoesToTheInterpreter) {
  uint64_t f0, m0, f1, m1;
  counters(&f0, &m0);
  g_cpu.pushed_return_size = 2;
  // 0x808100 mirrors 0x008100, which has no variant, so nothing runs; the return size is cleared
  // and PB is still 0x80.
  cpu_dispatch_pc_from(&g_cpu, 0x808100, 0x01F3, 0x05FFFF);
  counters(&f1, &m1);
  EXPECT_EQ(m1, m0 + 1);
  EXPECT_EQ(g_called.count, 0);
  EXPECT_EQ(g_cpu.pushed_return_size, 0);
  EXPECT_EQ(g_cpu.pb, 0x80);
}

TEST_F(DispatchLookupTest, CallPcPushesTheReturnAddress) {
  g_cpu.s = 0x01F0;
  // The pushed return address is the given one plus 2, giving 0x8122: the high byte 0x81 goes to
  // 0x01F0, the low byte 0x22 to 0x01EF, and S drops by 2 to 0x01EE.
  EXPECT_EQ(cpu_dispatch_call_pc(&g_cpu, 0x008058, 0x008120), 0);
  EXPECT_EQ(g_ram[0x01F0], 0x81);
  EXPECT_EQ(g_ram[0x01EF], 0x22);
  EXPECT_EQ(g_cpu.s, 0x01EE);
  EXPECT_EQ(g_called.which, 0x8058u);
  EXPECT_EQ(g_called.size, 2);
  EXPECT_EQ(g_called.pb, 0x00);  // calls leave PB alone
}

TEST_F(DispatchLookupTest, PushedAndPairedCallsTakeTheGivenSize) {
  g_cpu.pb = 0x03;
  // The given size 3 reaches the variant, and PB stays 0x03 instead of taking the target's bank.
  EXPECT_EQ(cpu_dispatch_call_pc_pushed(&g_cpu, 0x808058, 0x038000, 3, NULL), 0);
  EXPECT_EQ(g_called.size, 3);
  EXPECT_EQ(g_called.pb, 0x03);
  uint64_t f0, m0, f1, m1;
  counters(&f0, &m0);
  // A paired lookup without a variant counts as missing; one with a variant counts as found and
  // runs it with the given size.
  EXPECT_EQ(cpu_dispatch_pc_paired(&g_cpu, 0x008100, 2), 0);
  EXPECT_EQ(cpu_dispatch_pc_paired(&g_cpu, 0x008058, 2), 0);
  counters(&f1, &m1);
  EXPECT_EQ(m1, m0 + 1);
  EXPECT_EQ(f1, f0 + 1);
  EXPECT_EQ(g_called.size, 2);
}

TEST_F(DispatchLookupTest, InlineArgumentsFollowTheMirror) {
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x808200), 2);
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x008200), 2);
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x008058), 0);
}

TEST_F(DispatchLookupTest, GuardAcceptsMatchingWorkRamBytes) {
  // An address outside work RAM is not rejected.
  EXPECT_EQ(cpu_dispatch_ram_guard_reject(&g_cpu, 0x7E2000), 0);
  EXPECT_EQ(cpu_dispatch_ram_guard_reject(&g_cpu, 0x008058), 0);
  EXPECT_EQ(cpu_dispatch_pc_from(&g_cpu, 0x7E2000, 0x01F0, 0), 0);
  EXPECT_EQ(g_called.which, 0x7E2000u);
}

TEST_F(DispatchLookupTest, GuardRefusalsReportAtPowersOfTwo) {
  g_ram[0x2001] = 0x02;  // the game rewrote its work-RAM routine
  int printed = 0;
  for (int n = 1; n <= 9; n++) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, 0x7E2000), 0);
    std::string err = testing::internal::GetCapturedStderr();
    // Reports are printed only on refusals 1, 2, 4 and 8, and each one carries the refusal count.
    bool power = (n & (n - 1)) == 0;
    EXPECT_EQ(!err.empty(), power) << n;
    if (power) {
      char want[200];
      snprintf(want, sizeof want,
               "[ram-guard] $7E2000 live WRAM bytes no longer match the recompiled snapshot (expected "
               "FNV %08X, got %08X); running interpreter floor [x%d]\n",
               fnv(kWramBody, 4), [] { uint8_t b[4] = {0xA9, 0x02, 0x60, 0xEA}; return fnv(b, 4); }(), n);
      EXPECT_EQ(err, want);
      printed++;
    }
  }
  EXPECT_EQ(printed, 4);
  // A refused body is never run: the lookup falls to the interpreter.
  uint64_t f0, m0, f1, m1;
  counters(&f0, &m0);
  testing::internal::CaptureStderr();
  cpu_dispatch_pc_from(&g_cpu, 0x7E2000, 0x01F0, 0);
  testing::internal::GetCapturedStderr();
  counters(&f1, &m1);
  EXPECT_EQ(g_called.count, 0);
  EXPECT_EQ(m1, m0 + 1);
}

TEST_F(DispatchLookupTest, WorkRamBodyWithoutGuardRecordIsRefused) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, 0x7E3000), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ram-guard] $7E3000 has an AOT body but no guard record; refusing to bounce, running "
            "interpreter floor [x1]\n");
}

TEST_F(DispatchLookupTest, DispatchLogIsCompiledOut) {
  EXPECT_EQ(cpu_dispatch_log_count(), 0);
  EXPECT_EQ(cpu_dispatch_log_at(0), nullptr);
  char buf[128] = {0};
  FILE *f = fmemopen(buf, sizeof buf, "w");
  CpuDispatchLogDumpJson(f);
  fclose(f);
  EXPECT_STREQ(buf, "  \"dispatch_log\": {\"disabled\":true,\"total\":0,\"shown\":0,\"events\":[]},\n");
}

}  // namespace

// A routine that rewrites its own return address to another known routine, then RTS: the
// return goes through the dispatch table to that routine.
ZV_DECLARE(bank_05_8B00);
ZevazeResult bank_05_8B00_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x058B00);
  ZV_CHARGE(4);
  // Drops the 16-bit return address the caller pushed, so the RTS uses the rewritten one instead.
  zv_pull16(ctx);
  zv_push16(ctx, 0x8BFF);  // RTS goes to $05:8C00
  ZV_RTS(0x058B05);
}

namespace {

TEST_F(DispatchLookupTest, RewrittenReturnToAKnownRoutineIsDispatched) {
  g_cpu.pb = 0x05;
  g_cpu.s = 0x01F0;
  // Any return address will do, because the routine throws it away.
  zv_push16(&g_cpu, 0x7FF2);
  g_cpu.pushed_return_size = 2;
  // The RTS target is dispatched like a jump, so the variant sees return size 0. S is back at
  // 0x01F0 after the pull, the push and the RTS, and the call stack is empty again.
  EXPECT_EQ(bank_05_8B00_M1X1(&g_cpu), 0);
  EXPECT_EQ(g_called.which, 0x58C00u);
  EXPECT_EQ(g_called.size, 0);
  EXPECT_EQ(g_called.s, 0x01F0);
  EXPECT_EQ(g_zevaze_stack_top, 0);
}

}  // namespace
