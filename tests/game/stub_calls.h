// The recorded stand-in calls of a run, for the tests of routines that call others.
#pragma once
#include <string>
#include <vector>

#include "runtime/interp_bridge.h"
#include "tests/game/routine_calls.h"
#include "tests/support/game_harness.h"

// How many of the recorded stand-in calls are sound requests ($03:805B).
static inline int sound_requests() {
  int n = 0;
  for (const std::string &s : stub_calls())
    if (s.rfind("bank_03_805B", 0) == 0) n++;
  return n;
}

// Runs interpreted fixture code from $00:9000 (ending in RTS) with S = $01FF; its closing RTS
// pulls the two bytes above the start, so a balanced run ends with S = $0201.
static inline void run_from_top(std::initializer_list<uint8_t> code) {
  g_cpu.s = 0x01FF;
  gh_put(0x00, 0x9000, code);
  interp_bridge_run(&g_cpu, 0x009000);
}
enum { kBalancedS = 0x0201 };
