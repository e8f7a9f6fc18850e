// The recorded stand-in calls of a run, for the tests of routines that call others.
#pragma once
#include <string>
#include <vector>

#include "runtime/interp_bridge.h"
#include "tests/support/game_harness.h"

// Names of the recorded stand-in calls in order ("bank_00_C8F0_M1X1", ...).
static inline std::vector<std::string> stub_calls() {
  std::vector<std::string> out;
  for (int i = 0; i < gh_log_count(); i++)
    if (gh_log()[i].is_stub) out.push_back(gh_log()[i].routine);
  return out;
}

// Runs interpreted fixture code from $00:9000 (ending in RTS) with S = $01FF; its closing RTS
// pulls the two bytes above the start, so a balanced run ends with S = $0201.
static inline void run_from_top(std::initializer_list<uint8_t> code) {
  g_cpu.s = 0x01FF;
  gh_put(0x00, 0x9000, code);
  interp_bridge_run(&g_cpu, 0x009000);
}
enum { kBalancedS = 0x0201 };
