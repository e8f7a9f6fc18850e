// The scheduler on a console with a synthetic LoROM cartridge: reset code at $00:8000 and a
// main loop at $00:803A that waits on the frame hand-shake byte (direct page $40) and calls
// generated routines, as the host's frame entry runs the game.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "hw/apu.h"
#include "hw/cart.h"
#include "hw/dma.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "runtime/bus.h"
#include "runtime/routine.h"
#include "tests/runtime/bridge_fixture.h"

namespace {

// $00:9000: writes $42 to $0110 and returns with RTL.
ZevazeResult rom_9000(CpuContext *ctx) {
  ZV_ENTER(0x009000);
  ZV_CHARGE(6);
  cpu_write8(ctx, 0, 0x0110, 0x42);
  ZV_RTL(0x009005);
}

// $00:9010: yields; the scheduler goes on interpreting at $00:A000.
ZevazeResult rom_9010(CpuContext *ctx) {
  ZV_ENTER(0x009010);
  ZV_CHARGE(2);
  return zv_yield(ctx, 0x00A000);
}

const DispatchEntry kRomTable[] = {
    {0x009000, {rom_9000, rom_9000, rom_9000, rom_9000}, 0, 0xF},
    {0x009010, {rom_9010, rom_9010, rom_9010, rom_9010}, 0, 0xF},
};

struct RomScheduler : BridgeTest {
  Snes snes;
  std::vector<uint8_t> rom;

  void SetUp() override {
    BridgeTest::SetUp();
    cpu_select_program(kRomTable, 2, NULL, 0);
    rom.assign(0x40000, 0xEA);
    const uint8_t reset[] = {0x78,                    // SEI
                             0x18, 0xFB,              // CLC XCE
                             0xC2, 0x30,              // REP #$30
                             0xA2, 0xFF, 0x01, 0x9A,  // LDX #$01FF; TXS
                             0xE2, 0x30,              // SEP #$30
                             0xA9, 0x00, 0x85, 0x40,  // LDA #0; STA $40
                             0x22, 0x00, 0x90, 0x00,  // JSL $00:9000
                             0x4C, 0x3A, 0x80};       // JMP $803A
    const uint8_t loop[] = {0xA5, 0x40,               // $803A: LDA $40
                            0xF0, 0xFC,               // BEQ $803A
                            0x22, 0x00, 0x90, 0x00,   // JSL $00:9000
                            0x20, 0x10, 0x90,         // JSR $9010 (yields to $A000)
                            0x64, 0x40,               // STZ $40
                            0x4C, 0x3A, 0x80};        // JMP $803A
    const uint8_t resumed[] = {0xEE, 0x12, 0x01, 0x60};  // $A000: INC $0112; RTS
    memcpy(&rom[0x0000], reset, sizeof reset);
    memcpy(&rom[0x003A], loop, sizeof loop);
    memcpy(&rom[0x2000], resumed, sizeof resumed);
    memset(&snes, 0, sizeof snes);
    snes.ram = g_ram;
    snes.cart = cart_init(&snes);
    snes.apu = apu_init();
    snes.ppu = ppu_init();
    snes.dma = dma_init(&snes);  // the beam runs HDMA at each visible line's HDMA dot
    ASSERT_TRUE(snes.cart && snes.apu && snes.ppu && snes.dma);
    apu_reset(snes.apu);
    ppu_reset(snes.ppu);
    dma_reset(snes.dma);
    ASSERT_EQ(cart_load(snes.cart, kCartLoRom, rom.data(), (uint32_t)rom.size(), 2048), 1);
    g_snes = &snes;
    cpu_state_init(&g_cpu, g_ram);
  }
  void TearDown() override {
    g_snes = NULL;
    cart_free(snes.cart);
    apu_free(snes.apu);
    ppu_free(snes.ppu);
    dma_free(snes.dma);
    BridgeTest::TearDown();
  }
};

TEST_F(RomScheduler, ResetThenMainLoopPassesEndAtTheHandshake) {
  ASSERT_EQ(cpu_read8(&g_cpu, 0x00, 0x8000), 0x78) << "the bus reads the cartridge's first byte (SEI) at $00:8000";
  EXPECT_EQ(interp_bridge_run_scheduler(&g_cpu, 0x008000, 0x00803A, 0x0040), 1);
  EXPECT_EQ(g_ram[0x0110], 0x42) << "the reset code's JSL bounced into the generated routine";
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x00803Au);
  EXPECT_EQ(g_cpu.flag_e, 0);
  EXPECT_EQ(g_cpu.s, 0x01FF);
  uint64_t clock = g_cpu.master_clock;
  EXPECT_GT(clock, 0u);

  for (int frame = 1; frame <= 2; frame++) {
    g_ram[0x0110] = 0;
    g_ram[0x0040] = 0xFF;  // the NMI handler's V-blank work is done
    EXPECT_EQ(interp_bridge_run_scheduler(&g_cpu, 0x00803A, 0x00803A, 0x0040), 1);
    EXPECT_EQ(g_ram[0x0110], 0x42) << "frame " << frame;
    EXPECT_EQ(g_ram[0x0112], frame) << "the yield resumed interpreted at $00:A000";
    EXPECT_EQ(g_ram[0x0040], 0);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_GT(g_cpu.master_clock, clock);
    clock = g_cpu.master_clock;
  }
  EXPECT_EQ(g_bridge_nesting, 0);
  EXPECT_EQ(g_bridge_yield_pending, 0);
}

TEST_F(RomScheduler, SoundPortWordAccesses) {
  struct Row {
    const char *name;
    std::vector<uint8_t> code;
    uint64_t volatile_reads, writes;
  } rows[] = {
      {"16-bit LDA $2140 reads both ports as one word", {0xC2, 0x20, 0xAD, 0x40, 0x21, 0x60}, 1, 0},
      {"8-bit LDA $2140 is one byte", {0xAD, 0x40, 0x21, 0x60}, 1, 0},
      {"16-bit INC $2140 writes back byte by byte", {0xC2, 0x20, 0xEE, 0x40, 0x21, 0x60}, 1, 2},
      {"16-bit STA $2140 is one word write", {0xC2, 0x20, 0x8D, 0x40, 0x21, 0x60}, 0, 1},
  };
  for (const Row &row : rows) {
    memcpy(&g_ram[0x0500], row.code.data(), row.code.size());
    g_cpu.s = 0x01FF;
    push_return(0x0650);
    g_cpu.flag_m = g_cpu.flag_x = 1;
    g_cpu.flag_e = 0;
    g_bridge_apu_pend = 500;
    uint64_t reads = g_bridge_volatile_reads, epoch = g_interp_bridge_write_epoch;
    EXPECT_EQ(interp_bridge_run(&g_cpu, 0x000500), 1) << row.name;
    EXPECT_EQ(g_bridge_volatile_reads - reads, row.volatile_reads) << row.name;
    EXPECT_EQ(g_interp_bridge_write_epoch - epoch, row.writes) << row.name;
    EXPECT_EQ(g_bridge_apu_pend, 0u) << row.name << ": the sound unit was fed";
  }
}

}  // namespace
