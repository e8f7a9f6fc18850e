// The paths every generated routine takes on every block and memory access: the block head
// (WatchdogCheck, deadline check, charge), a call and normal return, and work-RAM bus access.
#include <benchmark/benchmark.h>

#include "runtime/routine.h"

ZV_DECLARE(bank_05_9100);
ZV_DECLARE(bank_05_9000);

ZevazeResult bank_05_9100_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x059100);
  ZV_CHARGE(6);
  ZV_RTS(0x059105);
}

// A routine of eight blocks and one call.
ZevazeResult bank_05_9000_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x059000);
  ZV_CHARGE(4);
  for (uint16_t i = 0; i < 7; i++) {
    ZV_BLOCK(0x059002 + i, 5);
    cpu_write8(ctx, 0x7E, (uint16_t)(0x0200 + i), (uint8_t)cpu_read8(ctx, 0x00, (uint16_t)(0x0100 + i)));
  }
  ZV_JSR(0x059020, 0x059100, bank_05_9100);
  ZV_CHARGE(2);
  ZV_RTS(0x059023);
}

static void BM_RoutineWithCallAndBlocks(benchmark::State &state) {
  cpu_state_init(&g_cpu, g_ram);
  WatchdogFrameStart();
  for (auto _ : state) {
    g_cpu.s = 0x01F0;
    zv_push16(&g_cpu, 0x8FFF);
    g_cpu.pushed_return_size = 2;
    g_cpu.pb = 0x05;
    benchmark::DoNotOptimize(bank_05_9000_M1X1(&g_cpu));
  }
}
BENCHMARK(BM_RoutineWithCallAndBlocks);

static void BM_WatchdogCheck(benchmark::State &state) {
  cpu_state_init(&g_cpu, g_ram);
  snes_frame_counter = 1;
  WatchdogFrameStart();
  for (auto _ : state) {
    g_cpu.master_clock += 40;
    WatchdogCheck();
  }
  snes_frame_counter = 0;
}
BENCHMARK(BM_WatchdogCheck);

static void BM_WramRead16(benchmark::State &state) {
  cpu_state_init(&g_cpu, g_ram);
  uint16_t a = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cpu_read16(&g_cpu, 0x7E, a));
    a += 2;
  }
}
BENCHMARK(BM_WramRead16);
