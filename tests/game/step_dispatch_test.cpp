// The race-preparation step machines' dispatch: steps 0-2 tail-call their state routines, which
// return to the dispatcher's caller; a larger step runs the ROM's target in the interpreter.
#include "tests/game/game_fixture.h"
#include "game/routines.h"
#include "tests/game/stub_calls.h"

namespace {

struct StepDispatchTest : GameTest {};

TEST_F(StepDispatchTest, StepsZeroToTwoReachTheirStates) {
  struct Machine {
    uint16_t entry;
    uint32_t states[3];
  };
  const Machine machines[] = {{0x88EF, {0x0088FC, 0x008A06, 0x008A43}}, {0x8AC0, {0x008ACD, 0x008B14, 0x008B9C}}};
  for (const Machine &m : machines) {
    for (uint32_t s : m.states) gh_stub(s, kGhRts);
    for (int step = 0; step < 3; step++) {
      gh_poke(0x7E0056, {(uint8_t)step});
      gh_poke(0x7E0100, {0});
      gh_record(true);
      uint64_t hits = interp_tier_hit_count();
      // JSR entry; LDA #$77; STA $0100; RTS: the state's RTS comes back here.
      run_from_top({0x20, (uint8_t)m.entry, (uint8_t)(m.entry >> 8), 0xA9, 0x77, 0x8D, 0x00, 0x01, 0x60});
      EXPECT_EQ(interp_tier_hit_count(), hits);
      char want[24];
      snprintf(want, sizeof want, "bank_00_%04X_M1X1", m.states[step] & 0xFFFF);
      EXPECT_EQ(stub_calls(), std::vector<std::string>{want});
      EXPECT_EQ(gh_peek(0x7E0100), 0x77) << "one call, one state, back to the caller";
      EXPECT_EQ(g_cpu.s, kBalancedS);
    }
  }
}

TEST_F(StepDispatchTest, DispatchCostsItsFourInstructions) {
  gh_stub(0x008A06, kGhRts);
  gh_poke(0x7E0056, {1});
  zv_push16(&g_cpu, 0x8FFF);
  g_cpu.pushed_return_size = 2;
  uint64_t before = g_cpu.cycles;
  EXPECT_EQ(bank_00_88EF_M1X1(&g_cpu), 0);
  // LDA $56 (3) ASL A (2) TAX (2) JMP ($88F6,X) (6), then the stand-in's 6
  EXPECT_EQ(g_cpu.cycles - before, 13u + 6u);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

TEST_F(StepDispatchTest, StepThreeOrMoreRunsTheRomTargetInTheInterpreter) {
  struct Machine {
    ZevazeFn *fn;
    uint16_t table;
  };
  for (Machine m : {Machine{bank_00_88EF_M1X1, 0x88F6}, Machine{bank_00_8AC0_M1X1, 0x8AC7}}) {
    // The word beyond the three entries, and fixture code at its target.
    gh_put(0x00, m.table + 6, {0x00, 0xA0});
    gh_put(0x00, 0xA000, {0xA9, 0x5A, 0x8D, 0x01, 0x01, 0x60});  // LDA #$5A; STA $0101; RTS
    gh_poke(0x7E0056, {3});
    gh_poke(0x7E0101, {0});
    g_cpu.s = 0x01FF;
    zv_push16(&g_cpu, 0x8FFF);
    g_cpu.pushed_return_size = 2;
    uint64_t hits = interp_tier_hit_count();
    EXPECT_EQ(m.fn(&g_cpu), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits + 1) << "one interpreter tail";
    EXPECT_EQ(gh_peek(0x7E0101), 0x5A) << "the target ran";
    EXPECT_EQ(g_cpu.s, 0x01FF) << "and returned past the dispatcher's frame";
  }
}

}  // namespace
