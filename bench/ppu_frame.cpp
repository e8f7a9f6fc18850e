// One full 224-line frame of the line renderer: a Mode 1 scene (three layers, 128 sprites of
// both sizes, windows on the main and sub screens, colour math with the sub screen) and a
// rotated Mode 7 scene whose matrix changes before every line, each at 256 and at 398 pixels a
// row (71 extra pixels on each side).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "bench/ppu_scene.h"
#include "hw/ppu.h"

namespace {

Ppu *make_mode1(int extra) {
  Ppu *p = ppu_init();
  scene_mode1(p, 0x9E3779B9u);
  PpuSetExtraSpace(p, (unsigned)extra);
  return p;
}

Ppu *make_mode7(int extra) {
  Ppu *p = ppu_init();
  scene_mode7(p, 0x2545F491u);
  PpuSetExtraSpace(p, (unsigned)extra);
  return p;
}

void run_frames(benchmark::State &state, Ppu *(*make)(int), bool hdma) {
  const int extra = (int)state.range(0);
  Ppu *p = make(extra);
  const int width = 256 + 2 * extra;
  std::vector<uint32_t> frame((size_t)width * 224);
  PpuBeginDrawing(p, frame.data(), width * 4, 1);
  for (auto _ : state) {
    for (int line = 0; line <= 224; line++) {
      if (hdma) scene_mode7_hdma_line(p, line);
      ppu_runLine(p, line);
    }
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["frames_per_s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  ppu_free(p);
}

void BM_Mode1Frame(benchmark::State &state) { run_frames(state, make_mode1, false); }
void BM_Mode7Frame(benchmark::State &state) { run_frames(state, make_mode7, true); }

BENCHMARK(BM_Mode1Frame)->Arg(0)->Arg(71)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mode7Frame)->Arg(0)->Arg(71)->Unit(benchmark::kMicrosecond);

}  // namespace
