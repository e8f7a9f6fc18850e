// The console with the game's V-blank services and recording stubs in place of the services
// other code builds; helpers that run one host NMI or a small interpreted caller.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "game/entry_aliases.h"
#include "hw/cpu_regs.h"
#include "runtime/interp_bridge.h"
#include "tests/support/game_harness.h"

struct GameTest : ::testing::Test {
  void SetUp() override {
    gh_reset();
    // The ROM offset tables of the VRAM transfer queue.
    gh_put(0x00, 0x851D, {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38});
    gh_put(0x00, 0x855E, {0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C});
    ASSERT_EQ(gh_console_start(), 1);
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
