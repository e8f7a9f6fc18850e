// The interpreter bridge on g_cpu with no console: code and data live in the low work-RAM
// mirror of bank $00 ($0000-$1FFF), and a small dispatch table of fixture routines (also at
// low work-RAM addresses, so that the same address can be interpreted when a call is not
// bounced) replaces the game's.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <initializer_list>

#include "hw/snes.h"
#include "runtime/bridge_bus.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "runtime/interp_tier.h"
#include "runtime/routine.h"

// Fixture routines, by address:
//   $0800 writes $42 to $0110 and returns (its interpretable code writes $99 there instead)
//   $0810 yields; the scheduler resumes interpreted at $0300
//   $0820 answers 1, $0830 answers 5 (without touching the stack)
//   $0840 has 2 inline argument bytes; writes 1 to $0111 and returns
//   $0850 answers kZevazeYield - 1 without starting a yield (a yield passing through)
//   $0860 starts a yield to $0300, then runs $0700 through interp_tier_dispatch
//   $0870 starts a yield to $0300 and still answers 0 (a stale yield)
//   $0880 calls WatchdogCheck forever
//   $0890 runs a nested plain run from $0600 and keeps its bridge result in g_fixture_nested
extern int g_fixture_nested;
extern const DispatchEntry kBridgeFixtureTable[];
extern const int32_t kBridgeFixtureTableCount;

struct BridgeTest : ::testing::Test {
  // Taken once, when the test starts: a test may call SetUp again for each of its rows.
  Snes *saved_snes = g_snes;

  void SetUp() override {
    g_snes = NULL;
    memset(g_ram, 0, sizeof g_ram);
    cpu_state_init(&g_cpu, g_ram);
    g_cpu.flag_e = 0;
    g_cpu.s = 0x01FF;
    snes_frame_counter = 0;
    WatchdogFrameStart();
    cpu_select_program(kBridgeFixtureTable, kBridgeFixtureTableCount, NULL, 0);
    interp_bridge_set_scheduler_aot_policy(-1);
    interp_bridge_set_lle_bounce_exclusions(NULL, 0);
    interp_bridge_set_master_deadline(0);
    interp_bridge_lle_took_wai();
    g_fixture_nested = -1;
  }
  void TearDown() override {
    cpu_select_program(NULL, 0, NULL, 0);
    interp_bridge_set_scheduler_aot_policy(-1);
    interp_bridge_set_master_deadline(0);
    g_snes = saved_snes;
  }
  static void code(uint16_t addr, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) g_ram[addr++] = b;
  }
  // A return address on the stack for a plain run to return through: RTS lands at ret.
  static void push_return(uint16_t ret) {
    uint16_t v = (uint16_t)(ret - 1);
    g_ram[g_cpu.s] = (uint8_t)(v >> 8);
    g_ram[(uint16_t)(g_cpu.s - 1)] = (uint8_t)v;
    g_cpu.s = (uint16_t)(g_cpu.s - 2);
  }
};
