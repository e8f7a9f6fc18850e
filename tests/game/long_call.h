// Long calls of bank-$02/$03 routines the way a JSL makes them: the caller's PB ($00) and
// $8FFF pushed, PB set to the routine's bank, the entry alias run; PB back to $00 after.
#pragma once
#include "tests/game/service_call.h"

inline void call_long(GhAlias *alias, uint8_t bank) {
  zv_push8(&g_cpu, 0x00);
  zv_push16(&g_cpu, 0x8FFF);
  g_cpu.pushed_return_size = 3;
  g_cpu.pb = bank;
  alias(&g_cpu);
  g_cpu.pb = 0x00;
}
// The CPU's P with M and X as given (the other flags kept).
inline void set_mx(uint8_t m, uint8_t x) {
  set_widths(m, x);
  cpu_pack_flags(&g_cpu);
}
