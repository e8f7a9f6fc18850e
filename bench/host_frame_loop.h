// The host's frame as its main loop runs it, timed part by part: the game step, the draw of the
// 225 lines, the "Enhanced" style over the presented scene plane (256 or 398 wide), the upload
// of the planes the frame built (when a presentation is given) and the audio render of one
// frame at 48 kHz. Counters: step_ms, draw_ms, style_ms, upload_ms and audio_ms (a frame's
// share) and x_realtime (game frames per second of processor time over 60.098812).
#pragma once
#include <benchmark/benchmark.h>
#include <time.h>

#include <vector>

#include "host/frame_entries.h"
#include "host/hud_layers.h"
#include "host/presentation.h"
#include "host/visual_style.h"
#include "runtime/audio_render.h"
#include "runtime/frame_driver.h"

inline double bench_now_ms(void) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline void run_host_frames(benchmark::State &state, const HovraLayers *layers, int width = 256,
                            HovraPresentation *presentation = nullptr) {
  const bool wide = width == kHovraWidth398;
  const uint32_t *scene = wide ? layers->scene_398 : layers->scene_256;
  std::vector<uint32_t> styled((size_t)width * 224);
  std::vector<int16_t> audio(800 * 2);
  double part[5] = {0, 0, 0, 0, 0};
  bool uploaded = true;
  for (auto _ : state) {
    const double t0 = bench_now_ms();
    RtlRunFrame(0);
    const double t1 = bench_now_ms();
    HovraDrawPpuFrame();
    const double t2 = bench_now_ms();
    HovraStyleApply(1, scene, styled.data(), width, 224, wide ? kHovraMargin398 : 0);
    const double t3 = bench_now_ms();
    if (presentation) {
      uploaded = uploaded && HovraPresentationUpload(presentation, layers->scene_256, layers->hud_256);
      if (wide) uploaded = uploaded && HovraPresentationUploadWide(presentation, layers->scene_398, layers->hud_398);
    }
    const double t4 = bench_now_ms();
    RtlRenderAudio(audio.data(), 800, 2);
    const double t5 = bench_now_ms();
    part[0] += t1 - t0, part[1] += t2 - t1, part[2] += t3 - t2, part[3] += t4 - t3, part[4] += t5 - t4;
    benchmark::DoNotOptimize(styled.data());
    benchmark::DoNotOptimize(audio.data());
  }
  if (!uploaded) state.SkipWithError("a texture upload failed");
  const double iters = (double)state.iterations();
  state.counters["step_ms"] = part[0] / iters;
  state.counters["draw_ms"] = part[1] / iters;
  state.counters["style_ms"] = part[2] / iters;
  if (presentation) state.counters["upload_ms"] = part[3] / iters;
  state.counters["audio_ms"] = part[4] / iters;
  state.counters["x_realtime"] =
      benchmark::Counter((double)state.iterations() / 60.098812, benchmark::Counter::kIsRate);
}
