// A console for bus tests (built by snes_init): a LoROM cartridge with 2 KiB of cartridge RAM and a synthetic ROM
// whose byte at image offset i is (i * 7 + i / 256) & 0xFF, a sound unit and a picture unit.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "hw/apu.h"
#include "hw/cart.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/bus.h"
#include "runtime/host_regs.h"
#include "runtime/watchdog.h"

inline uint8_t synthetic_rom_byte(uint32_t i) { return (uint8_t)(i * 7 + i / 256); }

struct BusConsole : ::testing::Test {
  Snes *console = NULL;
  std::vector<uint8_t> rom;
  uint32_t rom_size = 0x40000;  // 256 KiB: eight LoROM banks

  void SetUp() override {
    memset(g_ram, 0, sizeof g_ram);
    console = snes_init(g_ram);
    ASSERT_TRUE(console && console->cart && console->apu && console->ppu);
    snes_reset(console, true);
    rom.resize(rom_size);
    for (uint32_t i = 0; i < rom_size; i++) rom[i] = synthetic_rom_byte(i);
    ASSERT_EQ(cart_load(console->cart, kCartLoRom, rom.data(), rom_size, 2048), 1);
    g_snes = console;
    cpu_state_init(&g_cpu, g_ram);
    g_memsel = 0;
    g_fail = 0;
    snes_frame_counter = 0;
    rtl_reset_host_pacing();
    rtl_apu_extended_frame_timing_reset_for_tests();
    rtl_apu_set_wall_clock(NULL);
    WatchdogFrameStart();
  }
  void TearDown() override {
    g_snes = NULL;
    snes_free(console);
    g_memsel = 0;
  }
  uint8_t *sram() { return console->cart->ram; }
};
