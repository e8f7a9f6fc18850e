/*
 * Pins CpuContext's contract: its field offsets, the packing of the flag bytes into p and back,
 * and what cpu_state_init resets.
 */
#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>

#include "runtime/cpu_context.h"

namespace {

// The expected offsets are fixed byte positions, so reordering or resizing a field fails here.
TEST(CpuContextLayout, FieldOffsetsMatchTheExecutionStateImage) {
  const struct {
    const char *field;
    size_t offset, expected;
  } cases[] = {
      {"a", offsetof(CpuContext, a), 0},           {"s", offsetof(CpuContext, s), 6},
      {"d", offsetof(CpuContext, d), 8},           {"db", offsetof(CpuContext, db), 10},
      {"pb", offsetof(CpuContext, pb), 11},        {"pushed_return_size", offsetof(CpuContext, pushed_return_size), 12},
      {"p", offsetof(CpuContext, p), 13},          {"flag_m", offsetof(CpuContext, flag_m), 14},
      {"flag_d", offsetof(CpuContext, flag_d), 22}, {"open_bus", offsetof(CpuContext, open_bus), 23},
      {"wram", offsetof(CpuContext, wram), 24},    {"cycles", offsetof(CpuContext, cycles), 32},
      {"master_clock", offsetof(CpuContext, master_clock), 40},
      {"block_start_clock", offsetof(CpuContext, block_start_clock), 48},
  };
  for (const auto &c : cases) EXPECT_EQ(c.offset, c.expected) << c.field;
}

TEST(CpuContextFlags, PackTakesAnyNonZeroByteAsSetAndLeavesEOut) {
  CpuContext c;
  memset(&c, 0, sizeof c);
  // Each flag byte is 2, not 1, to show that packing treats any non-zero byte as set.
  c.flag_m = c.flag_x = c.flag_n = c.flag_v = c.flag_z = c.flag_c = c.flag_i = c.flag_d = 2;
  cpu_pack_flags(&c);
  EXPECT_EQ(c.p, 0xFF);
  memset(&c, 0, sizeof c);
  // p stays 0 with only flag_e set, so E is never packed into p.
  c.flag_e = 1;
  cpu_pack_flags(&c);
  EXPECT_EQ(c.p, 0x00);
}

TEST(CpuContextFlags, UnpackKeepsEAndTheIndexHighBytes) {
  CpuContext c;
  // cpu_state_init sets flag_e to 1, which unpacking must not change.
  cpu_state_init(&c, NULL);
  c.x = 0x1234;
  c.y = 0xABCD;
  c.p = 0x80;
  cpu_unpack_flags(&c);
  EXPECT_EQ(c.flag_n, 1);
  EXPECT_EQ(c.flag_m + c.flag_x + c.flag_v + c.flag_z + c.flag_c + c.flag_i + c.flag_d, 0);
  EXPECT_EQ(c.flag_e, 1);
  EXPECT_EQ(c.x, 0x1234);
  EXPECT_EQ(c.y, 0xABCD);
}

TEST(CpuContextInit, ClearsEverythingElse) {
  CpuContext c;
  // Filling with $A5 first makes any field that init skips show as non-zero.
  memset(&c, 0xA5, sizeof c);
  cpu_state_init(&c, g_ram);
  EXPECT_EQ(c.a | c.x | c.y | c.d | c.db | c.pb | c.pushed_return_size | c.open_bus, 0);
  EXPECT_EQ(c.flag_n | c.flag_v | c.flag_z | c.flag_c | c.flag_d, 0);
  EXPECT_EQ(c.cycles | c.master_clock | c.block_start_clock, 0u);
}

}  // namespace
