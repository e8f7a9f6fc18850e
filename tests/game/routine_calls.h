// Helpers for tests that call game routines directly or run them from interpreted fixtures:
// a JSR-style call of a variant with a pushed return address, fixture code in any bank, the
// ordered names of the stand-ins that were called, and the interpreter-fallback counter.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/interp_bridge.h"
#include "runtime/interp_tier.h"
#include "tests/support/game_harness.h"

// Calls `fn` as a JSR from $00:8FFD would: the return address $8FFF pushed, pushed-return size
// 2. The caller sets the registers first. Returns the routine's result.
static inline ZevazeResult jsr_call(ZevazeFn *fn) {
  zv_push16(&g_cpu, 0x8FFF);
  g_cpu.pushed_return_size = 2;
  return fn(&g_cpu);
}
// The same for a JSL from $00:8FFC (return $00:8FFF, pushed-return size 3).
static inline ZevazeResult jsl_call(ZevazeFn *fn) {
  zv_push8(&g_cpu, 0x00);
  zv_push16(&g_cpu, 0x8FFF);
  g_cpu.pushed_return_size = 3;
  return fn(&g_cpu);
}
// The handler state: 8-bit registers, D = 0, DB = $00, S = $01FF.
static inline void handler_state(void) {
  g_cpu.flag_m = g_cpu.flag_x = 1;
  g_cpu.d = 0;
  g_cpu.db = 0;
  g_cpu.pb = 0;
  g_cpu.s = 0x01FF;
}
// Runs `code` placed at bank:addr in the interpreter (it must end with RTS or RTL as its
// caller expects; the interpreter run ends at the return).
static inline void run_at(uint8_t bank, uint16_t addr, std::initializer_list<uint8_t> code) {
  gh_put(bank, addr, code);
  interp_bridge_run(&g_cpu, (uint32_t)bank << 16 | addr);
}
// The names of the stand-ins called since recording started, in order.
static inline std::vector<std::string> stub_calls(void) {
  std::vector<std::string> out;
  for (int i = 0; i < gh_log_count(); i++)
    if (gh_log()[i].is_stub) out.push_back(gh_log()[i].routine);
  return out;
}
// The same by the four hex digits of each stand-in's address ("B61B", ...).
static inline std::vector<std::string> short_calls(void) {
  std::vector<std::string> out;
  for (const std::string &s : stub_calls()) out.push_back(s.substr(8, 4));
  return out;
}
// Number of calls of the stand-in whose name starts with `prefix`.
static inline int stub_count(const char *prefix) {
  int n = 0;
  for (int i = 0; i < gh_log_count(); i++)
    if (gh_log()[i].is_stub && std::string(gh_log()[i].routine).rfind(prefix, 0) == 0) n++;
  return n;
}
// Installs RTS stand-ins at each bank-$00 address (RTL for bank $03 and above $02).
static inline void stub_all(std::initializer_list<uint32_t> addrs) {
  for (uint32_t a : addrs) gh_stub(a, (a >> 16) ? kGhRtl : kGhRts);
}
