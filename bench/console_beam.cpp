// Console hot paths: the cartridge decode on every ROM read, and the beam walking whole frames
// with HDMA on every visible line.
#include <benchmark/benchmark.h>

#include <vector>

#include "hw/cart.h"
#include "hw/cpu_regs.h"
#include "hw/dma.h"
#include "hw/snes.h"
#include "runtime/cpu_context.h"

static void BM_CartReadLoRom(benchmark::State &state) {
  std::vector<uint8_t> rom(0x100000, 0x5A);
  Cart *cart = cart_init(nullptr);
  cart_load(cart, kCartLoRom, rom.data(), (uint32_t)rom.size(), 0x800);
  uint32_t addr = 0x808000;
  uint32_t sum = 0;
  for (auto _ : state) {
    sum += cart_read(cart, (uint8_t)(addr >> 16), (uint16_t)addr);
    addr = (addr + 0x1235) | 0x8000;
  }
  benchmark::DoNotOptimize(sum);
  cart_free(cart);
}
BENCHMARK(BM_CartReadLoRom);

static void BM_BeamFrameWithHdma(benchmark::State &state) {
  Snes *snes = snes_init(g_ram);
  std::vector<uint8_t> rom(0x8000);
  cart_load(snes->cart, kCartLoRom, rom.data(), (uint32_t)rom.size(), 0);
  snes_reset(snes, true);
  g_snes = snes;
  // One channel sending two bytes to BG1HOFS on every visible line.
  const uint8_t table[] = {0xFF, 1, 2, 0xFF, 1, 2, 0};
  for (int i = 0; i < (int)sizeof(table); i++) g_ram[0x1000 + i] = table[i];
  snes_write(snes, 0x4300, 0x02);
  snes_write(snes, 0x4301, 0x0D);
  snes_write(snes, 0x4302, 0x00);
  snes_write(snes, 0x4303, 0x10);
  snes_write(snes, 0x4304, 0x7E);
  snes_writeReg(snes, 0x420C, 0x01);
  uint64_t t = 0;
  for (auto _ : state) {
    t += kSnesMasterPerFrame;
    snes_sync_master_clock(snes, t);
  }
  g_snes = nullptr;
  snes_free(snes);
}
BENCHMARK(BM_BeamFrameWithHdma);
