// Instructions per second of one core for the 65816 interpreter on a tight loop of loads,
// stores, adds and branches over work RAM, behind plain byte callbacks.
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>

#include "runtime/interp816.h"

namespace {

uint8_t *g_mem;

uint8_t flat_read8(void *, uint32_t a) { return g_mem[a & 0xFFFFFF]; }
void flat_write8(void *, uint32_t a, uint8_t v) { g_mem[a & 0xFFFFFF] = v; }

void BM_InterpLoop(benchmark::State &state) {
  g_mem = new uint8_t[1 << 24]();
  static const uint8_t prog[] = {
      0x18, 0xFB, 0xC2, 0x30,        // CLC XCE REP #$30
      0xA2, 0x00, 0x00,              // restart: LDX #0
      0xBF, 0x00, 0x00, 0x7E,        // loop: LDA $7E0000,X
      0x18, 0x65, 0x20,              // CLC ADC $20
      0x9F, 0x00, 0x10, 0x7E,        // STA $7E1000,X
      0xE6, 0x22,                    // INC $22
      0xE8, 0xE8,                    // INX INX
      0xE0, 0x00, 0x08,              // CPX #$0800
      0xD0, 0xEC,                    // BNE loop
      0x80, 0xE7,                    // BRA restart
  };
  memcpy(g_mem + 0x8000, prog, sizeof prog);
  for (int i = 0; i < 0x800; i++) g_mem[0x7E0000 + i] = (uint8_t)(i * 7);
  Interp816 *cpu = interp816_init(nullptr, flat_read8, flat_write8);
  cpu->regs.pc = 0x8000;
  cpu->regs.s = 0x01FF;
  cpu->regs.flag_e = cpu->regs.flag_m = cpu->regs.flag_x = 1;
  const int kStepsPerIteration = 100000;
  uint64_t steps = 0;
  for (auto _ : state) {
    for (int i = 0; i < kStepsPerIteration; i++) interp816_runOpcode(cpu);
    steps += kStepsPerIteration;
  }
  if (cpu->regs.pb != 0 || cpu->regs.pc < 0x8004 || cpu->regs.pc > 0x801C)
    state.SkipWithError("the loop left its code");
  benchmark::DoNotOptimize(cpu->regs.a);
  state.counters["insns_per_second"] = benchmark::Counter((double)steps, benchmark::Counter::kIsRate);
  interp816_free(cpu);
  delete[] g_mem;
}

}  // namespace

BENCHMARK(BM_InterpLoop);
