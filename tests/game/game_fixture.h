// The console with the game's routines; helpers that run one host NMI, a small interpreted
// caller, or one routine variant as a JSR would (counting the cycles it charges). ServiceTest
// adds recording stand-ins for the NMI's callees outside the V-blank uploads and the sound
// ports, so that tests of those see only their own routines.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "game/entry_aliases.h"
#include "hw/cpu_regs.h"
#include "runtime/interp_bridge.h"
#include "runtime/interp_tier.h"
#include "tests/support/game_harness.h"

struct GameTest : ::testing::Test {
  void SetUp() override {
    gh_reset();
    // The ROM offset tables of the VRAM transfer queue.
    gh_put(0x00, 0x851D, {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38});
    gh_put(0x00, 0x855E, {0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C});
    ASSERT_EQ(gh_console_start(), 1);
  }
  // The NMI's other callees: stand-ins that record their call and return.
  static void stub_foreign_services() {
    gh_stub(0x008566, kGhRts);  // top-of-frame picture mode
    gh_stub(0x00829B, kGhRtl);  // ground-map upload
    gh_stub(0x008302, kGhRts);  // Mode 7 matrix
    gh_stub(0x00815A, kGhRts);  // scroll registers
    gh_stub(0x0083B5, kGhRts);  // window registers
    gh_stub(0x008140, kGhRtl);  // joypad reader
    gh_stub(0x0085BF, kGhRts);  // interrupt setup
  }
  // Runs variant fn as if called by a JSR (return address $00:9000 on the stack, or with
  // rtl a JSL's three bytes) and returns the CPU cycles it charged. The call must return
  // normally and leave S balanced, without any fallback to the interpreter.
  static uint64_t cycles_of(ZevazeFn *fn, bool rtl = false) {
    uint16_t s = g_cpu.s;
    if (rtl) zv_push8(&g_cpu, g_cpu.pb);
    zv_push16(&g_cpu, 0x8FFF);
    g_cpu.pushed_return_size = rtl ? 3 : 2;
    uint64_t hits = interp_tier_hit_count();
    uint64_t c0 = g_cpu.cycles;
    EXPECT_EQ(fn(&g_cpu), 0);
    EXPECT_EQ(g_cpu.s, s);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    return g_cpu.cycles - c0;
  }
  void TearDown() override { gh_console_stop(); }
  // One host NMI: the interrupt frame, then the handler through its alias.
  static void nmi() {
    gh_push_interrupt_frame();
    bank_00_80D9(&g_cpu);
  }
  // Runs `code` placed at $00:9000 in the interpreter (it must end with RTS).
  static void run_code(std::initializer_list<uint8_t> code) {
    gh_put(0x00, 0x9000, code);
    interp_bridge_run(&g_cpu, 0x009000);
  }
  static std::string sequence() {
    char buf[512];
    gh_routine_sequence(buf, sizeof buf);
    return buf;
  }
  // The last byte written to port p ($2140 + p) in the log, or -1.
  static int last_port(int p) {
    int v = -1;
    for (int i = 0; i < gh_log_count(); i++)
      if (!gh_log()[i].is_stub && gh_log()[i].addr == 0x2140 + p) v = gh_log()[i].value;
    return v;
  }
};

struct ServiceTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    stub_foreign_services();
  }
};
