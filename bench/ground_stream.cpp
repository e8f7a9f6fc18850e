// One streaming frame of the Mode 7 ground: the frame update $03:9243 (window target, movement
// limit, one metatile row and one metatile column filled from the course map) and its V-blank
// upload $00:829B (the row and both tile columns into VRAM), on a LoROM console over a course
// map in bank $7F, with the view moving 9 pixels right and 5 down each frame.
#include <benchmark/benchmark.h>
#include <string.h>

#include <vector>

#include "game/routines.h"
#include "hw/cart.h"
#include "hw/snes.h"
#include "runtime/cpu_context.h"
#include "runtime/routine.h"
#include "runtime/watchdog.h"
#include "runtime/zevaze_stack.h"

namespace {

void put16(uint32_t offset, uint16_t v) {
  g_ram[offset] = (uint8_t)v;
  g_ram[offset + 1] = (uint8_t)(v >> 8);
}

// Block map at $7F:4400, row pointers at $7F:5000, row arrays at $7F:7000, metatiles at
// $7F:8000; window offsets at $0A:ED00.
void build_course(std::vector<uint8_t> &rom) {
  for (int i = 0; i < 512; i++) g_ram[0x14400 + i] = (uint8_t)(i * 37 + 11);
  for (int b = 0; b < 256; b++)
    for (int r = 0; r < 16; r++) put16(0x15000 + 32 * b + 2 * r, (uint16_t)(0x7000 + 32 * ((b * 7 + r * 13) & 127)));
  for (int a = 0; a < 128; a++)
    for (int c = 0; c < 16; c++) put16(0x17000 + 32 * a + 2 * c, (uint16_t)(0x8000 + 4 * ((a * 19 + c * 5) & 1023)));
  for (int i = 0; i < 0x1000; i++) g_ram[0x18000 + i] = (uint8_t)(i * 13 + 1);
  put16(0xB0, 0x4400);
  for (int h = 0; h < 192; h++) {
    uint16_t v = (uint16_t)(h * 29 - 2800);
    rom[0x0A * 0x8000 + 0x6D00 + 2 * h] = (uint8_t)v;
    rom[0x0A * 0x8000 + 0x6D01 + 2 * h] = (uint8_t)(v >> 8);
  }
}

// A long call of variant fn from bank $00 (PB and $8FFF pushed).
ZevazeResult long_call(ZevazeFn *fn, uint8_t bank) {
  g_cpu.s = 0x01FF;
  zv_push8(&g_cpu, 0x00);
  zv_push16(&g_cpu, 0x8FFF);
  g_cpu.pushed_return_size = 3;
  g_cpu.pb = bank;
  ZevazeResult r = fn(&g_cpu);
  g_cpu.pb = 0x00;
  return r;
}

void BM_GroundStreamingFrame(benchmark::State &state) {
  std::vector<uint8_t> rom(0x80000, 0);
  memset(g_ram, 0, sizeof g_ram);
  build_course(rom);
  Snes *snes = snes_init(g_ram);
  if (!snes || cart_load(snes->cart, kCartLoRom, rom.data(), (uint32_t)rom.size(), 0x800) != 1) {
    state.SkipWithError("console set-up failed");
    return;
  }
  snes_reset(snes, true);
  g_snes = snes;
  cpu_state_init(&g_cpu, g_ram);
  g_cpu.flag_e = 0;
  g_cpu.flag_m = g_cpu.flag_x = 1;
  g_cpu.d = 0;
  g_cpu.db = 0;
  zevaze_stack_reset();
  WatchdogFrameStart();
  uint16_t ox = 0x0100, oy = 0x0200;
  put16(0xA2, ox);
  put16(0xA6, oy);
  long_call(bank_03_920B_M1X1, 0x03);
  for (auto _ : state) {
    ox = (uint16_t)((ox + 9) & 0x1FFF);
    oy = (uint16_t)((oy + 5) & 0x0FFF);
    put16(0xA2, ox);
    put16(0xA6, oy);
    WatchdogFrameStart();
    g_cpu.flag_m = g_cpu.flag_x = 1;
    benchmark::DoNotOptimize(long_call(bank_03_9243_M1X1, 0x03));
    benchmark::DoNotOptimize(long_call(bank_00_829B_M1X1, 0x00));
  }
  if (g_ram[0x93] != 0) state.SkipWithError("the upload did not run");
  g_snes = nullptr;
  snes_free(snes);
}
BENCHMARK(BM_GroundStreamingFrame);

}  // namespace
