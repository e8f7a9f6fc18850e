// The cost of one host frame with run-ahead against one without, over the host tests' synthetic
// game: argument 0 is RtlRunFrame and the draw of the picture; 1 and 2 are snes_runahead_run_frame
// with one and two speculative frames, whose capture callback draws the presented picture. Each
// run-ahead frame adds the rollback image (save and load) and the speculative frames.
// "x_realtime" is host frames per second of processor time over 60.098812.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <vector>

#include "game/game_info.h"
#include "host/frame_entries.h"
#include "host/host_app.h"
#include "host/runahead.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "runtime/frame_driver.h"
#include "runtime/rtl_game.h"
#include "tests/support/host_fixture_rom.h"

namespace {

void DrawOnPresent(void *context, int flag) {
  if (flag == 1) HovraDrawPpuFrame();
}

void BM_RunaheadFrame(benchmark::State &state) {
  const int frames = (int)state.range(0);
  static std::vector<uint8_t> rom = host_fixture_rom();
  HovraFrameEntriesResetForTests();
  RtlRegisterGame(&kHovraGameInfo);
  if (!SnesInit(rom.data(), rom.size())) {
    state.SkipWithError("SnesInit failed");
    return;
  }
  HovraLayers *layers = (HovraLayers *)calloc(1, sizeof(HovraLayers));
  HovraSetLayers(layers);
  PpuBeginDrawing(g_ppu, g_hovra_frame_buffer, 1024, 1);
  RtlRunFrame(0);  // boot
  snes_runahead_reset_for_tests();
  snes_runahead_set_frames(frames);
  snes_runahead_set_capture(DrawOnPresent, nullptr);
  for (auto _ : state) {
    if (!snes_runahead_run_frame(0)) {
      RtlRunFrame(0);
      HovraDrawPpuFrame();
    }
    benchmark::DoNotOptimize(g_hovra_frame_buffer[0]);
  }
  if (snes_runahead_frames() != frames) state.SkipWithError("run-ahead turned itself off");
  state.counters["x_realtime"] =
      benchmark::Counter((double)state.iterations() / 60.098812, benchmark::Counter::kIsRate);
  snes_runahead_reset_for_tests();
  HovraSetLayers(nullptr);
  free(layers);
  RtlRegisterGame(nullptr);
  snes_free(g_snes);
  g_snes = nullptr;
}
BENCHMARK(BM_RunaheadFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("runahead")->Unit(benchmark::kMillisecond);

}  // namespace
