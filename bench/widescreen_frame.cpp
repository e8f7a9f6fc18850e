// One race frame through the HUD-layer separation and the widescreen reconstruction: a Mode 1
// HUD band (three layers, 128 sprites) over lines 1-48 and a Mode 7 course with a perspective
// matrix fed before every line below, the frame flags of a race (the HUD told by OAM ranges and
// anchored at the edges) and a course map in work RAM for the widened ground.
//
// BM_UnitFrame is the picture unit alone drawing the 256-pixel frame. BM_WidescreenFrame/W is
// the host's frame for the presented width W: the unit's lines, each handed to
// HovraLayersProcessLine (which builds the 256, 398 and 796 planes of every line whatever the
// width shown), then the "Enhanced" style over the presented scene plane. "vs_256" is the time
// (processor time) over that of BM_WidescreenFrame/256 measured in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <vector>

#include "bench/ppu_scene.h"
#include "host/frame_entries.h"
#include "host/hud_layers.h"
#include "host/visual_style.h"
#include "hw/ppu.h"

namespace {

struct Race {
  Ppu *ppu = ppu_init();
  HovraLayers *layers = (HovraLayers *)calloc(1, sizeof(HovraLayers));
  std::vector<uint32_t> frame = std::vector<uint32_t>(256 * 224);
  std::vector<uint8_t> wram = std::vector<uint8_t>(0x20000);
  PpuRegs hud{}, ground{};

  Race() {
    uint32_t rng = 0x1234567u;
    scene_mode7(ppu, 0x2545F491u);
    ppu->regs.m7sel = 0;      // wrap: the ground's margins are rebuilt from the course
    ppu->regs.obsel = 0x62;   // 16/32 sprites at $4000
    ground = ppu->regs;
    scene_mode1(ppu, 0x9E3779B9u);
    ppu->regs.obsel = 0x62;
    hud = ppu->regs;
    PpuBeginDrawing(ppu, frame.data(), 1024, 1);
    // A race in progress: the HUD told by OAM ranges and anchored, the course map in bank $7F.
    uint8_t *w = wram.data();
    w[0x54] = 2, w[0x55] = 3, w[0x5C] = 1, w[0x5F] = 4, w[0x50] = 1, w[0xC3] = 0;
    w[0xB0] = 0x00, w[0xB1] = 0x4C;
    w[0xA2] = 0x00, w[0xA3] = 0x04;  // view 1,024, 1,024 over M7X/M7Y 512
    w[0xA6] = 0x00, w[0xA7] = 0x04;
    uint8_t *m = w + 0x10000;
    for (int i = 0; i < 512; i++) m[0x4C00 + i] = (uint8_t)scene_next(&rng);
    for (int i = 0x5000; i < 0x7000; i += 2) {
      const uint16_t p = (uint16_t)(0x7000 + (scene_next(&rng) & 0xFE0));
      m[i] = (uint8_t)p, m[i + 1] = (uint8_t)(p >> 8);
    }
    for (int i = 0x7000; i < 0x8000; i += 2) {
      const uint16_t p = (uint16_t)(0x8000 + (scene_next(&rng) & 0x7FFC));
      m[i] = (uint8_t)p, m[i + 1] = (uint8_t)(p >> 8);
    }
    for (int i = 0x8000; i < 0x10000; i++) m[i] = (uint8_t)scene_next(&rng);
    layers->flags = HovraComputeLayerFlags(w);
    HovraGroundPrepare(&layers->ground, w);
    HovraVehiclesPrepare(&layers->vehicles, w, NULL, 0);
  }
  ~Race() {
    ppu_free(ppu);
    free(layers);
  }

  void draw(bool separate) {
    ppu_runLine(ppu, 0);
    for (int line = 1; line <= 224; line++) {
      ppu->regs = line <= 48 ? hud : ground;
      if (line > 48) scene_mode7_hdma_line(ppu, line);
      ppu_runLine(ppu, line);
      if (separate) HovraLayersProcessLine(layers, ppu, line, layers->flags.hud_active, layers->flags.hud_by_oam_ranges);
    }
  }
};

double g_time_256;

void BM_UnitFrame(benchmark::State &state) {
  Race race;
  for (auto _ : state) {
    race.draw(false);
    benchmark::DoNotOptimize(race.frame.data());
  }
  state.counters["frames_per_s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnitFrame)->Unit(benchmark::kMillisecond);

void BM_WidescreenFrame(benchmark::State &state) {
  const int width = (int)state.range(0);
  const int margin = width == 256 ? 0 : width == 398 ? kHovraMargin398 : kHovraMargin796;
  Race race;
  const HovraLayers *l = race.layers;
  const uint32_t *scene = width == 256 ? l->scene_256 : width == 398 ? l->scene_398 : l->scene_796;
  std::vector<uint32_t> styled((size_t)width * 224);
  double total = 0;
  for (auto _ : state) {
    timespec a, b;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    race.draw(true);
    HovraStyleApply(1, scene, styled.data(), width, 224, margin);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    total += (double)(b.tv_sec - a.tv_sec) + (double)(b.tv_nsec - a.tv_nsec) * 1e-9;
    benchmark::DoNotOptimize(styled.data());
  }
  const double per_frame = total / (double)state.iterations();
  if (width == 256) g_time_256 = per_frame;
  if (g_time_256 > 0) state.counters["vs_256"] = per_frame / g_time_256;
  const double frames = (double)(state.iterations() ? state.iterations() : 1);
  state.counters["ground_lines"] = (double)l->ground.course_lines / frames;
  state.counters["ground_splits"] = (double)l->ground.split_passes / frames;
}
BENCHMARK(BM_WidescreenFrame)->Arg(256)->Arg(398)->Arg(796)->Unit(benchmark::kMillisecond);

}  // namespace
