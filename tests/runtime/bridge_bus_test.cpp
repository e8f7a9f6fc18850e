// The bridge's bus callbacks, cycle accounting, sound-unit feed, register copies and rollback
// blob.
#include <gtest/gtest.h>

#include "hw/apu.h"
#include "runtime/bus.h"
#include "tests/runtime/bridge_fixture.h"

namespace {

// Each row tries a word read and then a word write. A served access must count two bus transfers
// and advance the write epoch once; an unserved one must do neither. The rows bound the window at
// $5FFF, exclude banks with bit 22 set, accept the $80 mirror bank, and refuse non-adjacent bytes
// and high-byte-first writes.
TEST_F(BridgeTest, WordHooksServeOnlyTheIoWindow) {
  struct Row {
    const char *name;
    uint32_t lo, hi;
    int high_first;
    int served;
  } rows[] = {
      {"work RAM word", 0x7E0000, 0x7E0001, 0, 0},
      {"low RAM mirror", 0x000100, 0x000101, 0, 0},
      {"sound ports", 0x002140, 0x002141, 0, 1},
      {"CPU registers", 0x004216, 0x004217, 0, 1},
      {"last word of the window", 0x005FFE, 0x005FFF, 0, 1},
      {"past the window", 0x005FFF, 0x006000, 0, 0},
      {"bank with bit 22", 0x402140, 0x402141, 0, 0},
      {"FastROM mirror bank", 0x802140, 0x802141, 0, 1},
      {"bytes not adjacent", 0x002140, 0x002142, 0, 0},
      {"read-modify-write goes byte by byte", 0x002140, 0x002141, 1, 0},
  };
  for (const Row &row : rows) {
    uint16_t w = 0;
    // Transfers are only counted while this flag is set, as the transfer-counting test below
    // checks.
    g_bridge_in_instruction = 1;
    g_bridge_bus_xfers = 0;
    // The read hook has no byte-order argument, so high-byte-first rows test only the write.
    if (!row.high_first) {
      EXPECT_EQ(interp_bridge_bus_read16(&g_cpu, row.lo, row.hi, &w), row.served) << row.name;
      EXPECT_EQ(g_bridge_bus_xfers, row.served ? 2u : 0u) << row.name;
    }
    uint64_t epoch = g_interp_bridge_write_epoch;
    EXPECT_EQ(interp_bridge_bus_write16(&g_cpu, row.lo, row.hi, 0, row.high_first), row.served) << row.name;
    EXPECT_EQ(g_interp_bridge_write_epoch - epoch, row.served ? 1u : 0u) << row.name;
    g_bridge_in_instruction = 0;
  }
}

// The rows pin the edges: $2134–$217F, $3000–$32FF, $4016–$4017 and $4212 are volatile, while
// $2133, $2180, $4218, bank $7E and low RAM are not. Bank $80 behaves like bank 0.
TEST_F(BridgeTest, VolatileAddresses) {
  struct Row {
    uint32_t addr;
    int vol;
  } rows[] = {{0x002134, 1}, {0x002133, 0}, {0x00217F, 1}, {0x002180, 0}, {0x003000, 1},
              {0x0032FF, 1}, {0x004016, 1}, {0x004017, 1}, {0x004212, 1}, {0x004218, 0},
              {0x802140, 1}, {0x7E2140, 0}, {0x000100, 0}};
  for (const Row &row : rows) EXPECT_EQ(interp_bridge_addr_volatile(row.addr), row.vol) << std::hex << row.addr;
}

TEST_F(BridgeTest, VolatileReadsRememberChangedValues) {
  uint64_t reads = g_bridge_volatile_reads, changes = g_bridge_volatile_changes;
  interp_bridge_reset_dynamic_cache();
  EXPECT_EQ(g_bridge_volatile_reads, 0u);
  interp_bridge_bus_read8(&g_cpu, 0x004212);
  interp_bridge_bus_read8(&g_cpu, 0x004212);
  interp_bridge_bus_read8(&g_cpu, 0x7E0000);
  EXPECT_EQ(g_bridge_volatile_reads, 2u);
  // The first read of $4212 counts as a change because the remembered table starts empty. The work
  // RAM read is not counted at all.
  EXPECT_EQ(g_bridge_volatile_changes, 1u) << "the second read saw the remembered value";
  (void)reads;
  (void)changes;
}

TEST_F(BridgeTest, TransfersCountOnlyInsideAnInstruction) {
  g_bridge_bus_xfers = 0;
  g_bridge_bus_master = 0;
  interp_bridge_bus_read8(&g_cpu, 0x7E0000);
  EXPECT_EQ(g_bridge_bus_xfers, 0u);
  g_bridge_in_instruction = 1;
  interp_bridge_bus_read8(&g_cpu, 0x7E0000);
  interp_bridge_bus_write8(&g_cpu, 0x004016, 0);
  g_bridge_in_instruction = 0;
  EXPECT_EQ(g_bridge_bus_xfers, 2u);
  // Bus-master time sums the region speed of each address touched inside the instruction.
  EXPECT_EQ(g_bridge_bus_master, (uint64_t)(cpu_region_speed(0x7E0000) + cpu_region_speed(0x004016)));
}

// The charge is bus time plus 6 for each cycle beyond the transfer count, with the cycle count
// raised to at least 1. Row one gives 24 + 6 * (4 - 3) = 30, the empty row gives 0 + 6 * 1 = 6,
// row three adds nothing because 5 > 3, and row four gives 24 + 6 * 5 = 54.
TEST_F(BridgeTest, StepChargeBusTimePlusSixPerInternalCycle) {
  struct Row {
    uint32_t xfers;
    uint64_t bus_master;
    int cycles;
    uint64_t want_delta, want_cycles;
  } rows[] = {
      {3, 24, 4, 30, 4},
      {0, 0, 0, 6, 1},   // at least one cycle
      {5, 40, 3, 40, 3},  // more transfers than cycles: no internal time
      {2, 24, 7, 54, 7},
  };
  for (const Row &row : rows) {
    CpuContext c;
    cpu_state_init(&c, g_ram);
    g_bridge_bus_xfers = row.xfers;
    g_bridge_bus_master = row.bus_master;
    EXPECT_EQ(interp_bridge_charge_step(&c, row.cycles), row.want_delta);
    EXPECT_EQ(c.master_clock, row.want_delta);
    EXPECT_EQ(c.cycles, row.want_cycles);
  }
  g_bridge_bus_xfers = 0;
  g_bridge_bus_master = 0;
}

TEST_F(BridgeTest, RegisterCopiesNormaliseFlagsAndRebuildP) {
  g_cpu.a = 0x1234;
  g_cpu.x = 0x0056;
  g_cpu.y = 0x0078;
  g_cpu.s = 0x01F0;
  g_cpu.d = 0x2100;
  g_cpu.db = 0x7E;
  g_cpu.pb = 0x03;
  g_cpu.flag_n = 2;
  g_cpu.flag_c = 0xFF;
  g_cpu.flag_m = 1;
  g_cpu.flag_x = 1;
  g_cpu.flag_z = g_cpu.flag_v = g_cpu.flag_i = g_cpu.flag_d = g_cpu.flag_e = 0;
  Interp816 it;
  memset(&it, 0, sizeof it);
  interp_bridge_regs_to_interp(&g_cpu, &it);
  EXPECT_EQ(it.regs.flag_n, 1);
  EXPECT_EQ(it.regs.flag_c, 1);
  EXPECT_EQ(it.regs.d, 0x2100);
  EXPECT_EQ(it.regs.pb, 0x03);
  CpuContext back;
  cpu_state_init(&back, g_ram);
  interp_bridge_regs_to_cpu(&it, &back);
  EXPECT_EQ(back.a, 0x1234);
  EXPECT_EQ(back.y, 0x0078);
  EXPECT_EQ(back.db, 0x7E);
  // Any nonzero flag becomes 1. P is rebuilt from N, M, X and C as 0x80 + 0x20 + 0x10 + 0x01 =
  // 0xB1.
  EXPECT_EQ(back.p, 0xB1);
  EXPECT_EQ(back.flag_e, 0);
}

// The 584-byte blob carries the volatile table, pending sound time, resume PC and deadline. A load
// with a wrong magic, or a load or save with NULL, must leave the live state as it was.
TEST_F(BridgeTest, RollbackBlobRoundTripsAndRejectsAWrongMagic) {
  EXPECT_EQ(interp_bridge_rb_state_size(), 584);
  interp_bridge_reset_dynamic_cache();
  interp_bridge_bus_read8(&g_cpu, 0x004212);
  interp_bridge_bus_read8(&g_cpu, 0x002140);
  g_bridge_apu_pend = 777;
  g_bridge_resume_pc = 0x00803A;
  g_bridge_master_deadline = 0x123456789ull;
  BridgeVolatileSlot table[kBridgeVolatileSlots];
  memcpy(table, g_bridge_volatile_table, sizeof table);
  uint8_t blob[584];
  memset(blob, 0xEE, sizeof blob);
  interp_bridge_rb_state_save(blob);
  EXPECT_EQ(memcmp(blob, "SRBI", 4), 0);
  // The four bytes after the "SRBI" magic are zero.
  EXPECT_EQ(blob[4] | blob[5] | blob[6] | blob[7], 0);
  interp_bridge_reset_dynamic_cache();
  g_bridge_apu_pend = 0;
  g_bridge_resume_pc = 0;
  g_bridge_master_deadline = 0;
  interp_bridge_rb_state_load(blob);
  EXPECT_EQ(g_bridge_apu_pend, 777u);
  EXPECT_EQ(g_bridge_resume_pc, 0x00803Au);
  EXPECT_EQ(g_bridge_master_deadline, 0x123456789ull);
  EXPECT_EQ(g_bridge_volatile_reads, 2u);
  EXPECT_EQ(memcmp(table, g_bridge_volatile_table, sizeof table), 0);
  blob[0] = 'X';
  g_bridge_apu_pend = 5;
  interp_bridge_rb_state_load(blob);
  interp_bridge_rb_state_load(NULL);
  interp_bridge_rb_state_save(NULL);
  EXPECT_EQ(g_bridge_apu_pend, 5u);
  g_bridge_apu_pend = 0;
  g_bridge_master_deadline = 0;
}

TEST_F(BridgeTest, FlushHandsThePendingTimeToTheSoundUnit) {
  Snes snes;
  memset(&snes, 0, sizeof snes);
  snes.ram = g_ram;
  snes.apu = apu_init();
  ASSERT_NE(snes.apu, nullptr);
  apu_reset(snes.apu);
  g_snes = &snes;
  uint64_t calls0, cycles0, calls1, cycles1;
  g_bridge_apu_pend = 0;
  snes_catchup_stats(&calls0, &cycles0);
  // With nothing pending, flushing must not start a catch-up.
  interp_bridge_flush_apu(&g_cpu);
  snes_catchup_stats(&calls1, &cycles1);
  EXPECT_EQ(calls1, calls0) << "nothing pending, nothing run";
  g_bridge_apu_pend = 20000;  // 956.3 S-SMP cycles
  g_cpu.master_clock = 99999;
  interp_bridge_flush_apu(&g_cpu);
  snes_catchup_stats(&calls1, &cycles1);
  // The pending time's 956.3 S-SMP cycles, and whatever the pacing's own catch-up adds.
  EXPECT_GE(calls1, calls0 + 1);
  EXPECT_GE(cycles1 - cycles0, 956u);
  // Flushing hands the pending master time to the sound unit and clears it.
  EXPECT_EQ(g_bridge_apu_pend, 0u);
  // The global pointer is cleared before the sound unit is freed, so later tests never reach the
  // freed unit through it.
  g_snes = NULL;
  apu_free(snes.apu);
}

}  // namespace
