// One race frame through the HUD-layer separation and the widescreen reconstruction: a Mode 1
// HUD band (three layers, 128 sprites) over lines 1-48 and a Mode 7 course with a perspective
// matrix fed before every line below, the frame flags of a race (the HUD told by OAM ranges and
// anchored at the edges) and a course map in work RAM for the widened ground.
//
// BM_UnitFrame is the picture unit alone drawing the 256-pixel frame. BM_WidescreenFrame/W is
// the host's frame for the presented width W: the unit's lines, each handed to
// HovraLayersProcessLine (which builds the 256 planes and those of width W, as the main loop
// asks when W is shown), then the "Enhanced" style over the presented scene plane. "vs_unit"
// and "vs_256" are its processor time over that of BM_UnitFrame and of BM_WidescreenFrame/256
// measured in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <vector>

#include "bench/race_scene.h"
#include "host/frame_entries.h"
#include "host/hud_layers.h"
#include "host/visual_style.h"
#include "hw/ppu.h"

namespace {

struct Race : RaceScene {
  void draw(bool separate) {
    ppu_runLine(ppu, 0);
    for (int line = 1; line <= 224; line++) {
      before_line(line);
      ppu_runLine(ppu, line);
      if (separate) HovraLayersProcessLine(layers, ppu, line, layers->flags.hud_active, layers->flags.hud_by_oam_ranges);
    }
  }
};

double g_time_unit, g_time_256;

// Processor time of the calling thread in seconds.
double thread_seconds(void) {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void BM_UnitFrame(benchmark::State &state) {
  Race race;
  double total = 0;
  for (auto _ : state) {
    const double t0 = thread_seconds();
    race.draw(false);
    total += thread_seconds() - t0;
    benchmark::DoNotOptimize(race.frame.data());
  }
  g_time_unit = total / (double)(state.iterations() ? state.iterations() : 1);
  state.counters["frames_per_s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnitFrame)->Unit(benchmark::kMillisecond);

void BM_WidescreenFrame(benchmark::State &state) {
  const int width = (int)state.range(0);
  const int margin = width == 256 ? 0 : width == 398 ? kHovraMargin398 : kHovraMargin796;
  Race race;
  HovraLayers *l = race.layers;
  l->skip_wide = HovraLayersSkipFor(width == 256 ? 0 : width == 398 ? 1 : 2);
  const uint32_t *scene = width == 256 ? l->scene_256 : width == 398 ? l->scene_398 : l->scene_796;
  std::vector<uint32_t> styled((size_t)width * 224);
  double total = 0;
  for (auto _ : state) {
    const double t0 = thread_seconds();
    race.draw(true);
    HovraStyleApply(1, scene, styled.data(), width, 224, margin);
    total += thread_seconds() - t0;
    benchmark::DoNotOptimize(styled.data());
  }
  const double per_frame = total / (double)(state.iterations() ? state.iterations() : 1);
  if (width == 256) g_time_256 = per_frame;
  if (g_time_256 > 0) state.counters["vs_256"] = per_frame / g_time_256;
  if (g_time_unit > 0) state.counters["vs_unit"] = per_frame / g_time_unit;
  const double frames = (double)(state.iterations() ? state.iterations() : 1);
  state.counters["ground_lines"] = (double)l->ground.course_lines / frames;
  state.counters["ground_splits"] = (double)l->ground.split_passes / frames;
}
BENCHMARK(BM_WidescreenFrame)->Arg(256)->Arg(398)->Arg(796)->Unit(benchmark::kMillisecond);

}  // namespace
