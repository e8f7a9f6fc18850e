// Run-time stand-ins replace linked routines for calls from generated code, from the
// interpreter and through entry aliases, and leave with the stack balanced.
#include <gtest/gtest-spi.h>

#include "tests/game/game_fixture.h"

namespace {

struct StandInTest : GameTest {};

TEST_F(StandInTest, ReplacesALinkedRoutineCalledFromGeneratedCode) {
  gh_stub(0x0081AC, kGhRts);
  gh_poke(0x7E0040, {0});
  gh_record(true);
  nmi();
  EXPECT_GE(gh_find_stub("bank_00_81AC_M1X1", 0), 0);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

TEST_F(StandInTest, ReplacesTheTargetOfAnInterpretedCall) {
  gh_stub(0x00A000, kGhRts);
  gh_record(true);
  run_code({0x20, 0x00, 0xA0, 0xA9, 0x77, 0x8D, 0x00, 0x01, 0x60});  // JSR $A000; LDA #$77; STA $0100; RTS
  EXPECT_EQ(gh_find_stub("bank_00_A000", 0), 0);
  EXPECT_EQ(gh_peek(0x7E0100), 0x77);  // the caller went on after the stand-in's RTS
}

ZevazeResult own_body(CpuContext *ctx) {
  ZV_ENTER(0x00C000);
  ZV_CHARGE(2);
  gh_poke(0x7E0100, {0x5A});
  ZV_RTL(0x00C000);
}

TEST_F(StandInTest, RunsATestsOwnBodyThroughTheAlias) {
  gh_stub_fn(0x0086A9, own_body);
  zv_push8(&g_cpu, 0x00);
  zv_push16(&g_cpu, 0x8FFF);
  g_cpu.pushed_return_size = 3;
  bank_00_86A9(&g_cpu);
  EXPECT_EQ(gh_peek(0x7E0100), 0x5A);
  EXPECT_EQ(g_cpu.s, 0x01FF);
  gh_stubs_clear();
  EXPECT_EQ(g_zv_call_override, nullptr);
}

// The whole-state guard: interpreted code stores and writes registers; what the test names
// passes, a change, a store of the same value, a register write or a VRAM change it does not
// name fails, and pushes below S are the free stack.
struct StateGuardTest : GameTest {
  // STA $0300; STA $0301 (the same value again); PHA; PLA; STA $2116 (VMADDL); RTS
  static void run() {
    g_cpu.s = 0x01FF;
    run_code({0x8D, 0x00, 0x03, 0x8D, 0x01, 0x03, 0x48, 0x68, 0x8D, 0x16, 0x21, 0x60});
  }
};

TEST_F(StateGuardTest, NamedCellsPassAndEveryStrayWriteFails) {
  gh_poke(0x7E0301, {0x44});
  g_cpu.a = 0x44;
  {
    GhStateGuard g;
    run();
    g.expect_only({gh_wram(0x0300, 0x0301), gh_regs(0x2116)});
    g.expect_store_order({0x7E0300, 0x7E0301});
    EXPECT_EQ(g.reg_count(), 1);
  }
  {
    gh_poke(0x7E0300, {0x00});
    GhStateGuard g;
    run();
    EXPECT_NONFATAL_FAILURE(g.expect_only({gh_wram(0x0301), gh_regs(0x2116)}), "$7e0300 changed");
    EXPECT_NONFATAL_FAILURE(g.expect_only({gh_wram(0x0300), gh_regs(0x2116)}), "$7e0301 stored with $44");
    EXPECT_NONFATAL_FAILURE(g.expect_only({gh_wram(0x0300, 0x0301)}), "register $2116 written");
    EXPECT_NONFATAL_FAILURE(g.expect_store_order({0x7E0301, 0x7E0300}), "stored before");
  }
  {
    GhStateGuard g;
    gh_vram_fill(0x1234, 1, 0x5555);
    EXPECT_NONFATAL_FAILURE(g.expect_only({}), "VRAM word $1234 changed");
    g.expect_only({gh_vram_words(0x1234, 0x1234)});
  }
}

}  // namespace
