// The host's frame as its main loop runs it, timed part by part: the game step, the draw of the
// 225 lines, the "Enhanced" style over the 256-wide scene plane and the audio render of one
// frame at 48 kHz. Counters: step_ms, draw_ms, style_ms and audio_ms (a frame's share) and
// x_realtime (game frames per second of processor time over 60.098812).
#pragma once
#include <benchmark/benchmark.h>
#include <time.h>

#include <vector>

#include "host/frame_entries.h"
#include "host/hud_layers.h"
#include "host/visual_style.h"
#include "runtime/audio_render.h"
#include "runtime/frame_driver.h"

inline double bench_now_ms(void) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline void run_host_frames(benchmark::State &state, const HovraLayers *layers) {
  std::vector<uint32_t> styled(256 * 224);
  std::vector<int16_t> audio(800 * 2);
  double part[4] = {0, 0, 0, 0};
  for (auto _ : state) {
    const double t0 = bench_now_ms();
    RtlRunFrame(0);
    const double t1 = bench_now_ms();
    HovraDrawPpuFrame();
    const double t2 = bench_now_ms();
    HovraStyleApply(1, layers->scene_256, styled.data(), 256, 224, 0);
    const double t3 = bench_now_ms();
    RtlRenderAudio(audio.data(), 800, 2);
    const double t4 = bench_now_ms();
    part[0] += t1 - t0, part[1] += t2 - t1, part[2] += t3 - t2, part[3] += t4 - t3;
    benchmark::DoNotOptimize(styled.data());
    benchmark::DoNotOptimize(audio.data());
  }
  const double iters = (double)state.iterations();
  state.counters["step_ms"] = part[0] / iters;
  state.counters["draw_ms"] = part[1] / iters;
  state.counters["style_ms"] = part[2] / iters;
  state.counters["audio_ms"] = part[3] / iters;
  state.counters["x_realtime"] =
      benchmark::Counter((double)state.iterations() / 60.098812, benchmark::Counter::kIsRate);
}
