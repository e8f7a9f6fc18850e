/*
 * Checks that cpu_state_init gives the reset state, and that unpacking then repacking the P flags
 * restores each of the 256 values.
 */
#include <gtest/gtest.h>
#include "runtime/cpu_context.h"

TEST(CpuContext, InitSetsResetState) {
  CpuContext c;
  cpu_state_init(&c, g_ram);
  EXPECT_EQ(c.s, 0x01FF);
  EXPECT_EQ(c.p, 0x34);
  EXPECT_TRUE(c.flag_m && c.flag_x && c.flag_e && c.flag_i);
  EXPECT_EQ(c.wram, g_ram);
}

TEST(CpuContext, PackUnpackRoundTrip) {
  CpuContext c;
  cpu_state_init(&c, g_ram);
  for (int p = 0; p < 256; p++) {
    c.p = (uint8_t)p;
    cpu_unpack_flags(&c);
    c.p = 0;
    cpu_pack_flags(&c);
    EXPECT_EQ(c.p, p);
  }
}
