// The slot update driver $9144: which slots get the chain, the sinking step or nothing, the
// order of the steps and of the post-loop steps with their X, the per-frame direct-page
// presets, the hold countdown, the contact tile update and non-local returns of a step.
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

#include <utility>
#include <vector>

#include "game/routines.h"

namespace {

const uint32_t kDriverChain[17] = {0x009377, 0x0098A4, 0x00981C, 0x0091BC, 0x009264, 0x00930D,
                                   0x009D9E, 0x009B4F, 0x00938D, 0x00953A, 0x009503, 0x009589,
                                   0x0095E7, 0x009672, 0x0096F2, 0x009753, 0x009968};
const uint32_t kAfter[3] = {0x009EC6, 0x0097BC, 0x00980E};

typedef std::vector<std::pair<uint32_t, uint8_t>> DriverCalls;
DriverCalls g_driver_calls;
int g_store_contact_for = -1;  // the wall-contact stand-in stores X in DP $2D for this mask
int g_hold_for = -1;           // the wall-contact stand-in sets $0D20,X := $20 for this X

template <uint32_t Addr>
ZevazeResult noted(CpuContext *ctx) {
  ZV_ENTER(Addr);
  ZV_CHARGE(6);
  g_driver_calls.push_back({Addr, (uint8_t)ctx->x});
  EXPECT_EQ(ctx->flag_m, 1) << std::hex << Addr;
  EXPECT_EQ(ctx->flag_x, 1) << std::hex << Addr;
  if (Addr == 0x009D9E) {
    if (g_store_contact_for >= 0 && (g_store_contact_for >> (ctx->x / 2) & 1)) gh_poke(0x00002D, {(uint8_t)ctx->x});
    if (g_hold_for == ctx->x) gh_poke(0x7E0D20 + ctx->x, {0x20});
  }
  ZV_RTS(Addr);
}
// A step that leaves by a non-local return or a yield result (g_leave_with).
ZevazeResult g_leave_with = 2;
ZevazeResult leaving_step(CpuContext *ctx) {
  ZV_ENTER(0x00938D);
  ZV_CHARGE(6);
  (void)zv_frame;
  g_driver_calls.push_back({0x00938D, (uint8_t)ctx->x});
  ZevazeStackPop();
  return g_leave_with;
}

inline void set_widths_for(int mx) {
  g_cpu.flag_m = (uint8_t)(mx >> 1);
  g_cpu.flag_x = (uint8_t)(mx & 1);
}

#define NOTED(a) gh_stub_fn(a, noted<a>)

struct DriverTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    g_driver_calls.clear();
    g_store_contact_for = -1;
    g_hold_for = -1;
    NOTED(0x009377); NOTED(0x0098A4); NOTED(0x00981C); NOTED(0x0091BC); NOTED(0x009264);
    NOTED(0x00930D); NOTED(0x009D9E); NOTED(0x009B4F); NOTED(0x00938D); NOTED(0x00953A);
    NOTED(0x009503); NOTED(0x009589); NOTED(0x0095E7); NOTED(0x009672); NOTED(0x0096F2);
    NOTED(0x009753); NOTED(0x009968); NOTED(0x009D88); NOTED(0x009EC6); NOTED(0x0097BC);
    NOTED(0x00980E); NOTED(0x00A38B);
    handler_state();
  }
  static void status(std::initializer_list<uint8_t> by_slot) {
    int n = 0;
    for (uint8_t s : by_slot) gh_poke(0x7E0B00 + 2 * n++, {s});
  }
  static void chain(DriverCalls &want, uint8_t x) {
    for (uint32_t a : kDriverChain) want.push_back({a, x});
  }
  static void after(DriverCalls &want) {
    for (uint32_t a : kAfter) want.push_back({a, 0xFE});
  }
};
#undef NOTED

TEST_F(DriverTest, MixedSlotsGetChainSinkingStepOrNothingInOrder) {
  // Slots 0-5: active, active with bit 6, bits 0-6 without 7, sinking, inactive, active.
  status({0x80, 0xC0, 0x7F, 0x90, 0x00, 0x80});
  // Hold countdowns: slot 5 counts 3 -> 2; slots 4 and 2 (bit 7 clear) and 3 (sinking) keep theirs;
  // slot 1 stays 0; slot 0 with only the high byte set stays $0100.
  gh_poke(0x7E0D20, {0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x04, 0x00, 0x05, 0x00, 0x03, 0x00});
  gh_poke(0x000019, {0xAA, 0xAA, 0xAA, 0xAA});
  gh_poke(0x000014, {0xAA, 0xAA});
  gh_poke(0x00002D, {0x00});
  g_cpu.flag_c = 1;
  g_cpu.flag_v = 1;
  uint64_t hits = interp_tier_hit_count();
  EXPECT_EQ(jsr_call(bank_00_9144_M1X1), 0);
  EXPECT_EQ(interp_tier_hit_count(), hits);
  DriverCalls want;
  chain(want, 10);
  want.push_back({0x009D88, 6});
  chain(want, 2);
  chain(want, 0);
  after(want);
  EXPECT_EQ(g_driver_calls, want);
  EXPECT_EQ(gh_peek(0x00002D), 0xFF);
  EXPECT_EQ(gh_peek16(0x000019), 0x0004);
  EXPECT_EQ(gh_peek16(0x00001B), 0x0018);
  EXPECT_EQ(gh_peek16(0x000014), 0x0018);
  const uint16_t hold[6] = {0x0100, 0x0000, 0x0007, 0x0004, 0x0005, 0x0002};
  for (int s = 0; s < 6; s++) EXPECT_EQ(gh_peek16(0x7E0D20 + 2 * s), hold[s]) << "slot " << s;
  EXPECT_EQ(g_cpu.s, 0x01FF);
  EXPECT_EQ(g_cpu.flag_c, 1) << "P restored";
  EXPECT_EQ(g_cpu.flag_v, 1);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

TEST_F(DriverTest, NoActiveSlotStillRunsThePostLoopStepsOnce) {
  status({0x7F, 0x10, 0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(jsr_call(bank_00_9144_M1X1), 0);
  DriverCalls want;
  after(want);
  EXPECT_EQ(g_driver_calls, want);
}

TEST_F(DriverTest, LowestContactingSlotGetsTheTileUpdateOnce) {
  status({0x80, 0x80, 0x00, 0x00, 0x00, 0x80});
  g_store_contact_for = 0x22;  // slots 5 and 1
  EXPECT_EQ(jsr_call(bank_00_9144_M1X1), 0);
  ASSERT_GE(g_driver_calls.size(), 1u);
  EXPECT_EQ(g_driver_calls.back(), (std::pair<uint32_t, uint8_t>{0x00A38B, 2}));
  int updates = 0;
  for (auto &c : g_driver_calls) updates += c.first == 0x00A38B;
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(g_driver_calls[g_driver_calls.size() - 2].first, 0x00980E);
}

TEST_F(DriverTest, HoldSetDuringTheFrameIsCountedInThatFrame) {
  status({0x80, 0x00, 0x00, 0x00, 0x00, 0x00});
  g_hold_for = 0;
  EXPECT_EQ(jsr_call(bank_00_9144_M1X1), 0);
  EXPECT_EQ(gh_peek(0x7E0D20), 0x1F);
}

TEST_F(DriverTest, StepLeavingNonLocallyOrYieldingEndsTheDriverAtOnce) {
  // The driver pops its frame and passes the result on, one frame fewer to unwind.
  for (ZevazeResult leave : {(ZevazeResult)2, (ZevazeResult)kZevazeYield}) {
    SCOPED_TRACE(leave);
    SetUp();
    status({0x80, 0x00, 0x00, 0x00, 0x00, 0x80});
    gh_stub_fn(0x00938D, leaving_step);
    g_leave_with = leave;
    gh_poke(0x7E0D2A, {0x03});
    int top = g_zevaze_stack_top;
    EXPECT_EQ(jsr_call(bank_00_9144_M1X1), leave - 1);
    EXPECT_EQ(g_zevaze_stack_top, top) << "the driver's frame popped";
    ASSERT_EQ(g_driver_calls.size(), 9u) << "nothing after the leaving step";
    EXPECT_EQ(g_driver_calls.back(), (std::pair<uint32_t, uint8_t>{0x00938D, 10}));
    EXPECT_EQ(gh_peek(0x7E0D2A), 0x03) << "no countdown";
  }
}

TEST_F(DriverTest, OtherFlagStatesGoToTheInterpreter) {
  // The driver's own ROM code stand-in: INC $1F00; RTS.
  gh_put(0x00, 0x9144, {0xEE, 0x00, 0x1F, 0x60});
  for (int mx : {0, 1, 2}) {
    SCOPED_TRACE(mx);
    gh_poke(0x7E1F00, {0});
    handler_state();
    set_widths_for(mx);
    uint64_t hits = interp_tier_hit_count();
    zv_push16(&g_cpu, 0x8FFF);
    g_cpu.pushed_return_size = 2;
    bank_00_9144(&g_cpu);
    EXPECT_GT(interp_tier_hit_count(), hits);
    EXPECT_EQ(gh_peek(0x7E1F00), 1);
    EXPECT_TRUE(g_driver_calls.empty());
  }
}


TEST_F(DriverTest, CyclesOfAFrameWithoutActiveSlots) {
  status({0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  // PHP SEP LDA STA LDA STA STZ LDA STA STZ STA STZ LDX = 35; per slot LDA abs,X (4) BPL
  // taken (3) and DEX DEX (4) BPL taken (3), the last BPL not taken: 6 x 7 + 5 x 7 + 6 = 83;
  // three JSRs (6) with the stand-ins' 6 each = 36; LDX dp (3) BMI taken (3) = 6; PLP (4)
  // RTS (6) = 10. Sum 170.
  EXPECT_EQ(cycles_of(bank_00_9144_M1X1), 170u);
}

}  // namespace
