// Instructions per second of one core for the 65816 interpreter on a varied mix (ROM code,
// work-RAM data, 8- and 16-bit modes, data-dependent branches, a subroutine): the core alone
// behind flat byte callbacks and with flat direct pages, and the same code through the interpreter bridge and the real
// bus of a LoROM console (with the beam, the coprocessor sync and the sound-unit feed).
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>

#include <vector>

#include "bench/mix_program.h"
#include "hw/cart.h"
#include "hw/snes.h"
#include "runtime/bus.h"
#include "runtime/dispatch.h"
#include "runtime/interp816.h"
#include "runtime/interp_bridge.h"
#include "runtime/watchdog.h"

namespace {

uint8_t *g_mem;
uint8_t flat_read8(void *, uint32_t a) { return g_mem[a & 0xFFFFFF]; }
void flat_write8(void *, uint32_t a, uint8_t v) { g_mem[a & 0xFFFFFF] = v; }

void BM_InterpMixCore(benchmark::State &state) {
  g_mem = new uint8_t[1 << 24]();
  std::vector<uint8_t> main_code = mix_main_code(), sub_code = mix_sub_code();
  memcpy(g_mem + kMixEntry, main_code.data(), main_code.size());
  memcpy(g_mem + kMixSub, sub_code.data(), sub_code.size());
  mix_fill_data(g_mem + 0x7E0000);
  Interp816 *cpu = interp816_init(nullptr, flat_read8, flat_write8);
  uint64_t steps = 0;
  for (auto _ : state) {
    cpu->regs.pb = 0;
    cpu->regs.pc = kMixEntry;
    cpu->regs.s = 0x01FF;
    cpu->regs.db = 0x7E;
    cpu->regs.flag_e = 0;
    cpu->regs.flag_m = cpu->regs.flag_x = 1;
    // Runs until the final RTS pulls the zero return address (PC $0001).
    g_mem[0x01FF] = 0;
    g_mem[0x01FE] = 0;
    cpu->regs.s = 0x01FD;
    while (!(cpu->regs.pb == 0 && cpu->regs.pc == 0x0001)) {
      interp816_runOpcode(cpu);
      steps++;
    }
  }
  benchmark::DoNotOptimize(cpu->regs.a);
  state.counters["insns_per_second"] = benchmark::Counter((double)steps, benchmark::Counter::kIsRate);
  interp816_free(cpu);
  delete[] g_mem;
}
BENCHMARK(BM_InterpMixCore)->Unit(benchmark::kMicrosecond);

// The core alone with the whole flat space as direct pages (no callback on the way).
void BM_InterpMixCoreDirect(benchmark::State &state) {
  g_mem = new uint8_t[1 << 24]();
  std::vector<uint8_t> main_code = mix_main_code(), sub_code = mix_sub_code();
  memcpy(g_mem + kMixEntry, main_code.data(), main_code.size());
  memcpy(g_mem + kMixSub, sub_code.data(), sub_code.size());
  mix_fill_data(g_mem + 0x7E0000);
  static Interp816Page pages[2048];
  for (int i = 0; i < 2048; i++) pages[i] = {g_mem + (size_t)i * 0x2000, g_mem + (size_t)i * 0x2000, {1ull << 32 | 8, 1ull << 32 | 6}};
  static uint8_t latch;
  static uint32_t noted;
  Interp816 *cpu = interp816_init(nullptr, flat_read8, flat_write8);
  cpu->pages = pages;
  cpu->latch = &latch;
  cpu->noted = &noted;
  cpu->direct_stores = 1;
  uint64_t steps = 0;
  for (auto _ : state) {
    cpu->regs.pb = 0;
    cpu->regs.pc = kMixEntry;
    cpu->regs.db = 0x7E;
    cpu->regs.flag_e = 0;
    cpu->regs.flag_m = cpu->regs.flag_x = 1;
    g_mem[0x01FF] = 0;
    g_mem[0x01FE] = 0;
    cpu->regs.s = 0x01FD;
    while (!(cpu->regs.pb == 0 && cpu->regs.pc == 0x0001)) {
      interp816_runOpcode(cpu);
      steps++;
    }
    cpu->bus_acc = 0;
  }
  benchmark::DoNotOptimize(cpu->regs.a);
  state.counters["insns_per_second"] = benchmark::Counter((double)steps, benchmark::Counter::kIsRate);
  interp816_free(cpu);
  delete[] g_mem;
}
BENCHMARK(BM_InterpMixCoreDirect)->Unit(benchmark::kMicrosecond);

void BM_InterpMixBridge(benchmark::State &state) {
  std::vector<uint8_t> rom(0x80000, 0);
  std::vector<uint8_t> main_code = mix_main_code(), sub_code = mix_sub_code();
  memcpy(&rom[kMixEntry - 0x8000], main_code.data(), main_code.size());
  memcpy(&rom[kMixSub - 0x8000], sub_code.data(), sub_code.size());
  memset(g_ram, 0, sizeof g_ram);
  Snes *snes = snes_init(g_ram);
  cart_load(snes->cart, kCartLoRom, rom.data(), (uint32_t)rom.size(), 0x800);
  snes_reset(snes, true);
  g_snes = snes;
  g_snes_beam_hold = 0;
  cpu_state_init(&g_cpu, g_ram);
  cpu_select_program(nullptr, 0, nullptr, 0);
  mix_fill_data(g_ram);
  uint64_t insns_before = interp816_insns_total();
  for (auto _ : state) {
    WatchdogFrameStart();
    g_cpu.flag_e = 0;
    g_cpu.flag_m = g_cpu.flag_x = 1;
    g_cpu.s = 0x01FF;
    g_cpu.d = 0;
    g_cpu.db = 0x7E;
    g_cpu.pb = 0;
    // A return address for the final RTS to leave the plain run through.
    g_ram[0x01FF] = 0x00;
    g_ram[0x01FE] = 0x00;
    g_cpu.s = 0x01FD;
    uint16_t exit_s = 0x01FD;
    interp_bridge_enter(&g_cpu, kMixEntry, exit_s, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, 0);
  }
  uint64_t insns = interp816_insns_total() - insns_before;
  if (g_cpu.s != 0x01FF) state.SkipWithError("the run did not return");
  state.counters["insns_per_second"] = benchmark::Counter((double)insns, benchmark::Counter::kIsRate);
  state.counters["insns_per_run"] = (double)insns / (double)state.iterations();
  g_snes = nullptr;
  snes_free(snes);
}
BENCHMARK(BM_InterpMixBridge)->Unit(benchmark::kMicrosecond);

}  // namespace
