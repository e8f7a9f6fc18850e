// The interpreter tiers: result mapping, stack repair, yields inside bounces, and the tier-2
// site and work-RAM routine records.
#include <gtest/gtest.h>

#include "tests/runtime/bridge_fixture.h"

namespace {

// Recompiled frames, outermost first, each {entry S, pushed-return size}.
void push_frames(std::initializer_list<std::pair<uint16_t, uint8_t>> frames) {
  uint16_t s = g_cpu.s;
  uint8_t size = g_cpu.pushed_return_size;
  for (auto &f : frames) {
    g_cpu.s = f.first;
    g_cpu.pushed_return_size = f.second;
    ZevazeStackPush("frame");
  }
  g_cpu.s = s;
  g_cpu.pushed_return_size = size;
}

TEST_F(BridgeTest, RunCallFrameBalancedReturnGivesZero) {
  code(0x0500, {0x60});
  push_return(0x0650);
  uint32_t ret = 0;
  EXPECT_EQ(interp_tier_run_call_frame(&g_cpu, 0x000500, 0x000400, 2, &ret), 0);
  EXPECT_EQ(g_cpu.s, 0x01FF);
  EXPECT_EQ(ret, 0x000650u);
}

TEST_F(BridgeTest, RunCallFrameReturnOfTheOtherSizeBackAtTheCallGoesOn) {
  // PHK; JSR $0500 at $0400 into code ending in RTL (the bank byte is pulled too), and a JSL
  // at $0400 into code ending in RTS (the bank byte stays): both land at the call's next
  // instruction, so the caller goes on with S where the return left it.
  struct Row {
    const char *name;
    int pushed;
    uint8_t ret_op;
    uint16_t s_after;
    uint32_t next;
  } rows[] = {
      {"PHK, JSR, RTL", 2, 0x6B, 0x01FF, 0x000403},
      {"JSL, RTS", 3, 0x60, 0x01FE, 0x000404},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    code(0x0500, {r.ret_op});
    g_ram[g_cpu.s] = 0x00;  // PHK or the JSL's bank byte
    g_cpu.s = (uint16_t)(g_cpu.s - 1);
    push_return((uint16_t)(r.pushed == 3 ? 0x0404 : 0x0403));
    push_frames({{0x01F0, 2}});  // an unrelated caller frame must not be unwound
    uint32_t ret = 0;
    EXPECT_EQ(interp_tier_run_call_frame(&g_cpu, 0x000500, 0x000400, r.pushed, &ret), 0);
    EXPECT_EQ(g_cpu.s, r.s_after);
    EXPECT_EQ(ret, r.next);
  }
}

TEST_F(BridgeTest, RunCallFrameReturnPastItsFrameUnwindsToTheOwner) {
  // Two return addresses: the interpreted code drops the inner one and returns through the
  // outer, two bytes above the balanced S.
  push_return(0x0660);
  uint16_t outer_s = g_cpu.s;  // $01FD
  push_return(0x0650);
  code(0x0500, {0x68, 0x68, 0x60});  // PLA PLA RTS
  // F0 owns the outer return address (entry S + 2 = S after the return); F1, F2 inside it.
  push_frames({{(uint16_t)(outer_s), 2}, {0x01F0, 2}, {0x01E0, 2}});
  EXPECT_EQ(interp_tier_run_call_frame(&g_cpu, 0x000500, 0x000400, 2, NULL), 2);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

TEST_F(BridgeTest, TierResultMappingOnCleanEnds) {
  struct Row {
    const char *name;
    int tier;  // 0 balanced, 1 rewritten return, 2 popped return, 3 bank miss, 4 dispatch
    ZevazeResult want;
  } rows[] = {
      {"balanced return at exit S + frame size", 0, 0},
      {"rewritten return with no owning frame is at least 1", 1, 1},
      {"popped return", 2, 0},
      {"bank miss", 3, 0},
      {"dispatch", 4, 0},
  };
  for (const Row &row : rows) {
    SetUp();
    code(0x0500, {0x60});
    push_return(0x0650);
    uint16_t s = g_cpu.s;
    ZevazeResult r = 0;
    switch (row.tier) {
      case 0: r = interp_tier_dispatch_balanced(&g_cpu, 0x000500, 0x000400, s, 2); break;
      case 1: r = interp_tier_dispatch_rewritten_return(&g_cpu, 0x000500, 0x000400); break;
      case 2: r = interp_tier_dispatch_popped_return(&g_cpu, 0x000500, 0x000400, 0x1234); break;
      case 3: r = interp_tier_dispatch_bank_miss(&g_cpu, 0x000500, s, 2); break;
      case 4: r = interp_tier_dispatch(&g_cpu, 0x000500); break;
    }
    EXPECT_EQ(r, row.want) << row.name;
    EXPECT_EQ(g_cpu.s, 0x01FF) << row.name;
  }
}

TEST_F(BridgeTest, BailsRepairTheStack) {
  code(0x0500, {0x48, 0x80, 0xFE});  // PHA; BRA * (the step cap ends it)
  testing::internal::CaptureStderr();
  g_cpu.s = 0x01F0;
  EXPECT_EQ(interp_tier_dispatch_popped_return(&g_cpu, 0x000500, 0x000400, 0x01E8), 0);
  EXPECT_EQ(g_cpu.s, 0x01E8) << "popped return: S := the given value";
  g_cpu.s = 0x01F0;
  EXPECT_EQ(interp_tier_dispatch_balanced(&g_cpu, 0x000500, 0x000402, 0x01F0, 3), 0);
  EXPECT_EQ(g_cpu.s, 0x01F3) << "balanced: abandoned, S := exit S + frame size";
  testing::internal::GetCapturedStderr();
}

TEST_F(BridgeTest, TailInsideABounceYieldsWithoutATierHit) {
  uint64_t hits = interp_tier_hit_count();
  g_bridge_bounce_depth = 1;
  EXPECT_EQ(interp_tier_dispatch_tail(&g_cpu, 0x000500, 0x000400, g_cpu.s, 2), kZevazeYield);
  EXPECT_EQ(interp_tier_hit_count(), hits);
  EXPECT_EQ(g_bridge_yield_pending, 1);
  EXPECT_EQ(g_bridge_yield_resume_pc, 0x000500u);
  g_bridge_bounce_depth = 0;
  g_bridge_yield_pending = 0;
}

TEST_F(BridgeTest, InterruptTierEndsAtRtiInsideAnInterruptContext) {
  code(0x0500, {0x40});
  g_ram[0x01FF] = 0x00;
  g_ram[0x01FE] = 0x06;
  g_ram[0x01FD] = 0x50;
  g_ram[0x01FC] = 0x30;
  g_cpu.s = 0x01FB;
  EXPECT_EQ(interp_tier_dispatch_interrupt(&g_cpu, 0x000500), 0);
  EXPECT_EQ(g_cpu.s, 0x01FF);
  EXPECT_EQ(cpu_interrupt_context_active(), 0);
}

TEST(Tier2Sites, RecordsAreKeyedByFoldedSiteTargetStateAndKind) {
  struct Row {
    const char *name;
    uint32_t site, target;
    int mx, kind;
    int same_as;  // row index whose record this one shares, or -1
  } rows[] = {
      {"first", 0x00A100, 0x00A200, 3, 0, -1},
      {"other entry state", 0x00A100, 0x00A200, 1, 0, -1},
      {"bank $80 folds onto $00", 0x80A100, 0x80A200, 3, 0, 0},
      {"other kind", 0x00A100, 0x00A200, 3, 3, -1},
      {"bank $C0 does not fold", 0xC0A100, 0x00A200, 3, 0, -1},
  };
  int idx[5];
  int before = interp_tier2_counters()->distinct_sites;
  int fresh = 0;
  for (int i = 0; i < 5; i++) {
    idx[i] = interp_tier_note_site(rows[i].site, rows[i].target, rows[i].mx, rows[i].kind, -1);
    ASSERT_GE(idx[i], 0) << rows[i].name;
    if (rows[i].same_as >= 0)
      EXPECT_EQ(idx[i], idx[rows[i].same_as]) << rows[i].name;
    else
      fresh++;
  }
  EXPECT_EQ(interp_tier2_counters()->distinct_sites - before, fresh);
  const Tier2Site *s = interp_tier2_site_at(idx[2]);
  EXPECT_EQ(s->site, 0x00A100);
  EXPECT_EQ(s->target, 0x00A200);
  interp_tier_note_outcome(0x80A100, 0x80A200, 3, 0, 1);
  interp_tier_note_outcome(0x00A100, 0x00A200, 3, 0, 0);
  EXPECT_EQ(s->clean_hits, 1u);
  EXPECT_EQ(s->bail_hits, 1u);
  EXPECT_STREQ(tier2_site_kind_name(9), "indirect_dispatch");
  EXPECT_STREQ(tier2_entry_mx_name(2), "M1X0");
}

uint32_t fnv1a(const uint8_t *p, int n) {
  uint32_t h = 0x811C9DC5u;
  for (int i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
  return h;
}

TEST(Tier2Sites, WorkRamRoutineIsCapturedAndSeenChanging) {
  cpu_state_init(&g_cpu, g_ram);
  interp_tier2_reset_records();  // earlier tests in this process may have noted $7E3000
  uint8_t *code = &g_ram[0x3000];
  memset(code, 0xEA, 16);
  code[9] = 0x60;  // the first RTS is the 10th byte
  interp_tier_note_outcome(0x008123, 0x7E3000, 3, 0, 1);
  const Tier2RamRoutine *r = NULL;
  for (int i = 0; i < interp_tier2_ram_routine_count(); i++)
    if (interp_tier2_ram_routine_at(i)->entry_pc == 0x7E3000) r = interp_tier2_ram_routine_at(i);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->likely_length, 10);
  EXPECT_EQ(r->hash, fnv1a(code, 10));
  EXPECT_EQ(r->first_caller, 0x008123u);
  EXPECT_EQ(r->nondeterministic, 0);
  interp_tier_note_outcome(0x008123, 0x7E3000, 3, 0, 1);
  EXPECT_EQ(r->nondeterministic, 0);
  code[4] = 0xE8;  // the game rewrites byte 5
  interp_tier_note_outcome(0x008123, 0x7E3000, 3, 0, 1);
  EXPECT_EQ(r->nondeterministic, 1);
  EXPECT_EQ(r->hits, 3u);
}

}  // namespace
