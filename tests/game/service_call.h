// Calls of single game routines the way their callers make them: JSR (two-byte return
// address) or JSL (three bytes) from $00:8FFD, through the routine's entry alias, with the
// register widths the test has set. The log of register writes in order, as (address, value).
#pragma once
#include <utility>
#include <vector>

#include "tests/game/game_fixture.h"

typedef void GhAlias(CpuContext *);
typedef std::vector<std::pair<uint16_t, uint8_t>> GhWrites;

inline void call_jsr(GhAlias *alias) {
  zv_push16(&g_cpu, 0x8FFF);
  g_cpu.pushed_return_size = 2;
  alias(&g_cpu);
}
inline void call_jsl(GhAlias *alias) {
  zv_push8(&g_cpu, 0x00);
  zv_push16(&g_cpu, 0x8FFF);
  g_cpu.pushed_return_size = 3;
  alias(&g_cpu);
}
inline void set_widths(uint8_t m, uint8_t x) {
  g_cpu.flag_m = m;
  g_cpu.flag_x = x;
  if (x) {
    g_cpu.x &= 0xFF;
    g_cpu.y &= 0xFF;
  }
}
// The register writes recorded since gh_record(true), stub calls left out.
inline GhWrites recorded_writes(void) {
  GhWrites w;
  for (int i = 0; i < gh_log_count(); i++)
    if (!gh_log()[i].is_stub) w.push_back({gh_log()[i].addr, gh_log()[i].value});
  return w;
}
