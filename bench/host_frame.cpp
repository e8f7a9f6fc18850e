// The host's share of one game frame on top of the game step: RtlRunFrame over a small ROM
// (boot, then NMI and one main-loop pass), the draw of the 225 lines with the HDMA walkers and
// the raster interrupt into the HUD-layer planes, the "Enhanced" style over the 256-wide scene
// and the audio render of one frame at 48 kHz. "x_realtime" is game frames per second of
// processor time over 60.098812: the goal is at least 25 per core.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "bench/host_frame_loop.h"
#include "game/game_info.h"
#include "host/frame_entries.h"
#include "host/host_app.h"
#include "host/visual_style.h"
#include "hw/ppu.h"
#include "hw/cpu_regs.h"
#include "hw/dma.h"
#include "hw/snes.h"
#include "runtime/audio_render.h"
#include "runtime/cpu_context.h"
#include "runtime/frame_driver.h"
#include "runtime/rtl_game.h"
#include "tests/support/host_fixture_rom.h"

namespace {

uint32_t rng = 0x2545F491u;
uint32_t next() {
  rng ^= rng << 13;
  rng ^= rng >> 17;
  rng ^= rng << 5;
  return rng;
}

// A Mode 1 picture: three layers and 128 sprites over a 256-colour palette, as game frames are
// (colour math is left off: a sum of two random palettes would give every pixel its own colour).
void scene(Ppu *p) {
  for (uint16_t &v : p->vram) v = (uint16_t)next();
  for (uint16_t &c : p->cgram) c = (uint16_t)(next() & 0x7FFF);
  PpuRegs *r = &p->regs;
  r->inidisp = 0x0F;
  r->bgmode = 0x09;
  r->bgsc[0] = 0x01, r->bgsc[1] = 0x09, r->bgsc[2] = 0x10;
  r->bg12nba = 0x32, r->bg34nba = 0x05, r->obsel = 0x63;
  r->tm = 0x15;
  for (int s = 0; s < 128; s++) {
    p->oam[s * 2] = (uint16_t)((next() & 0xFF) | ((s * 7) % 224) << 8);
    p->oam[s * 2 + 1] = (uint16_t)(next() & 0xFFFF);
  }
}

void BM_HostFrame(benchmark::State &state) {
  static std::vector<uint8_t> rom = host_fixture_rom();
  RtlRegisterGame(&kHovraGameInfo);
  if (!SnesInit(rom.data(), rom.size())) {
    state.SkipWithError("SnesInit failed");
    return;
  }
  HovraLayers *layers = (HovraLayers *)calloc(1, sizeof(HovraLayers));
  HovraSetLayers(layers);
  PpuBeginDrawing(g_ppu, g_hovra_frame_buffer, 1024, 1);
  RtlSetAudioOutputRate(48000);
  RtlRunFrame(0);  // boot
  scene(g_ppu);
  // The fixture's main loop keeps HDMA channel 7 (brightness bands) and the raster IRQ at line
  // 150 on; the game's own NMI handler and V-blank services run every frame.
  run_host_frames(state, layers);
  HovraSetLayers(nullptr);
  free(layers);
}
BENCHMARK(BM_HostFrame)->Unit(benchmark::kMillisecond);

void BM_StyleEnhanced(benchmark::State &state) {
  const int width = (int)state.range(0), margin = width == 256 ? 0 : width == 398 ? 71 : 270;
  // A frame's pixels drawn from a palette of 256 colours.
  uint32_t palette[256];
  for (uint32_t &c : palette) c = next() & 0xFFFFFF;
  std::vector<uint32_t> src((size_t)width * 224), dst(src.size());
  for (uint32_t &p : src) p = palette[next() & 255];
  for (auto _ : state) {
    HovraStyleApply(1, src.data(), dst.data(), width, 224, margin);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_StyleEnhanced)->Arg(256)->Arg(398)->Arg(796)->Unit(benchmark::kMillisecond);

}  // namespace
