// One emulated video frame of the sound unit: 17,088 S-SMP cycles with a busy driver loop
// on the S-SMP and all eight voices keyed on, with echo (FIR filter and feedback), pitch
// modulation and noise.
// Real time is 60.0988 frames per second; the "x_realtime" counter is how many times
// faster than that one core runs the unit.
#include <benchmark/benchmark.h>
#include <string.h>

#include "bench/apu_scene.h"
#include "hw/apu.h"
#include "hw/dsp.h"
#include "hw/spc.h"

namespace {

Apu *build_unit() {
  Apu *apu = apu_init();
  apu_reset(apu);
  apu_scene_setup(apu);
  return apu;
}

void BM_ApuFrame(benchmark::State &state) {
  Apu *apu = build_unit();
  for (auto _ : state) {
    apu_run_cycles(apu, kApuCyclesPerFrame);
    dsp_trimSamples(apu->dsp, 0);  // the host drains the ring
  }
  benchmark::DoNotOptimize(apu->ram[0x21]);
  state.counters["frames_per_s"] =
      benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] =
      benchmark::Counter((double)state.iterations() / 60.0988, benchmark::Counter::kIsRate);
  apu_free(apu);
}
BENCHMARK(BM_ApuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
