// The dispatch table seen from the tests: the bits of the register-width states, the entry for
// a program address, and the check of one entry alias in one register-width state.
#pragma once
#include "runtime/dispatch.h"
#include "tests/game/service_call.h"

// The bit of each register-width state (1 << (M << 1 | X)) in a set of states.
enum : uint8_t { kM0X0 = 1, kM0X1 = 2, kM1X0 = 4, kM1X1 = 8 };

// The entry for pc, or null when the table has none.
inline const DispatchEntry *dispatch_entry_at(uint32_t pc) {
  for (int32_t i = 0; i < g_dispatch_table_count; i++)
    if (g_dispatch_table[i].pc == pc) return &g_dispatch_table[i];
  return nullptr;
}

// Puts fixture code at the alias's bank-$00 address (INC $0F60; RTS), calls the alias by JSR
// from S = $01FF with the widths of mx (M = bit 1, X = bit 0) and checks that S comes back.
// `interpreted`: the interpreter ran the fixture once; otherwise the alias ran its variant and
// neither the interpreter nor the fixture ran.
inline void expect_alias_run(GhAlias *alias, uint32_t addr, int mx, bool interpreted) {
  gh_put(0x00, (uint16_t)addr, {0xEE, 0x60, 0x0F, 0x60});
  gh_poke(0x7E0F60, {0, 0});
  g_cpu.s = 0x01FF;
  set_widths((uint8_t)(mx >> 1), (uint8_t)(mx & 1));
  const uint64_t hits = interp_tier_hit_count();
  call_jsr(alias);
  EXPECT_EQ(g_cpu.s, 0x01FF);
  EXPECT_EQ(interp_tier_hit_count(), interpreted ? hits + 1 : hits);
  EXPECT_EQ(gh_peek(0x7E0F60), interpreted ? 1 : 0);
}
