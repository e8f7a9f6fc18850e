// A console for bus tests: a LoROM cartridge with 2 KiB of cartridge RAM and a synthetic ROM
// whose byte at image offset i is (i * 7 + i / 256) & 0xFF, a sound unit and a picture unit.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "hw/apu.h"
#include "hw/cart.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "runtime/bus.h"
#include "runtime/host_regs.h"
#include "runtime/watchdog.h"

inline uint8_t synthetic_rom_byte(uint32_t i) { return (uint8_t)(i * 7 + i / 256); }

struct BusConsole : ::testing::Test {
  Snes snes;
  std::vector<uint8_t> rom;
  uint32_t rom_size = 0x40000;  // 256 KiB: eight LoROM banks

  void SetUp() override {
    memset(&snes, 0, sizeof snes);
    memset(g_ram, 0, sizeof g_ram);
    snes.ram = g_ram;
    snes.cart = cart_init(&snes);
    snes.apu = apu_init();
    snes.ppu = ppu_init();
    ASSERT_TRUE(snes.cart && snes.apu && snes.ppu);
    apu_reset(snes.apu);
    ppu_reset(snes.ppu);
    rom.resize(rom_size);
    for (uint32_t i = 0; i < rom_size; i++) rom[i] = synthetic_rom_byte(i);
    ASSERT_EQ(cart_load(snes.cart, kCartLoRom, rom.data(), rom_size, 2048), 1);
    g_snes = &snes;
    cpu_state_init(&g_cpu, g_ram);
    g_memsel = 0;
    g_fail = 0;
    snes_frame_counter = 0;
    WatchdogFrameStart();
  }
  void TearDown() override {
    g_snes = NULL;
    cart_free(snes.cart);
    apu_free(snes.apu);
    ppu_free(snes.ppu);
    g_memsel = 0;
  }
  uint8_t *sram() { return snes.cart->ram; }
};
