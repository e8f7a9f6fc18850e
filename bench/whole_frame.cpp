// One whole frame of a synthetic game through RtlRunFrame: the main loop's pass (a sprite
// table copied from ROM, a work-RAM loop calling a multiplier subroutine, two scroll writes;
// about 12,000 65816 instructions) interpreted through the scheduler on a LoROM console, the
// game's NMI handler on its full path, 225 Mode 1 lines drawn and the sound unit playing eight
// voices with echo for the frame. The "x_realtime" counter is how many times faster than real
// time (60.0988 frames per second) one core runs it. BM_WholeFrameHost is the same game frame as
// the host runs it: the game step without the bench's own line loop, then the host's draw of
// the 225 lines (HDMA walkers, raster IRQ, the HUD-layer planes), the "Enhanced" style over the
// 256-wide scene and the audio render of one frame at 48 kHz. BM_RaceFrameHost is that host
// frame in a race shown at 16:9: the race's HUD flags set (the HUD told by OAM ranges and
// anchored), the separation building the 256 and 398 planes, the style over the 398-wide scene
// and the upload of both plane pairs to a presentation (SDL's dummy video driver).
#include <benchmark/benchmark.h>
#include <SDL3/SDL.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "bench/apu_scene.h"
#include "bench/host_frame_loop.h"
#include "bench/mix_program.h"
#include "bench/ppu_scene.h"
#include "bench/race_scene.h"
#include "game/entry_aliases.h"
#include "game/routines.h"
#include "host/frame_entries.h"
#include "host/host_app.h"
#include "host/hud_layers.h"
#include "host/presentation.h"
#include "host/visual_style.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "runtime/dispatch.h"
#include "runtime/audio_render.h"
#include "runtime/frame_driver.h"
#include "runtime/interp816.h"
#include "runtime/interp_bridge.h"
#include "runtime/rtl_game.h"
#include "runtime/routine.h"
#include "runtime/zevaze_stack.h"

// The NMI's services that other code builds: each returns at once. They stand in for the
// game's own routines at those addresses through the call-override seam (runtime/dispatch.h),
// which the game starts with and the bench's end takes away; a routine defined twice would not
// link.
#define BENCH_STUB(addr)                              \
  static ZevazeResult bench_stub_##addr(CpuContext *ctx) { \
    ZV_ENTER(0x00##addr);                              \
    ZV_CHARGE(6);                                      \
    BENCH_STUB_RETURN_##addr(0x00##addr);              \
  }
#define BENCH_STUB_RETURN_8566 ZV_RTS
#define BENCH_STUB_RETURN_829B ZV_RTL
#define BENCH_STUB_RETURN_8302 ZV_RTS
#define BENCH_STUB_RETURN_815A ZV_RTS
#define BENCH_STUB_RETURN_83B5 ZV_RTS
#define BENCH_STUB_RETURN_8140 ZV_RTL
#define BENCH_STUB_RETURN_85BF ZV_RTS
BENCH_STUB(8566)
BENCH_STUB(829B)
BENCH_STUB(8302)
BENCH_STUB(815A)
BENCH_STUB(83B5)
BENCH_STUB(8140)
BENCH_STUB(85BF)

// The stubs in the M1X1 state the game calls them in; every other call runs what the game has.
static ZevazeFn *bench_services(uint32_t target, int mx) {
  if (mx != 3) return nullptr;
  switch (target) {
    case 0x008566: return bench_stub_8566;
    case 0x00829B: return bench_stub_829B;
    case 0x008302: return bench_stub_8302;
    case 0x00815A: return bench_stub_815A;
    case 0x0083B5: return bench_stub_83B5;
    case 0x008140: return bench_stub_8140;
    case 0x0085BF: return bench_stub_85BF;
  }
  return nullptr;
}

namespace {

enum : uint16_t { kMainLoop = 0x8000, kWorkLoop = 0xA000, kMultiply = 0xA800 };
enum { kWorkPasses = 280 };
uint16_t g_poll_pc;
std::vector<uint32_t> g_picture(256 * 224);
double g_draw_ms;  // the 225 lines' share, summed over the frames

std::vector<uint8_t> main_loop_code(void) {
  MixAsm a{{}, kMainLoop};
  // The sprite table: 544 bytes from ROM $01:8000 to work RAM $0200.
  a.b({0xC2, 0x30});              // REP #$30
  a.b({0xA2, 0x00, 0x00});        // LDX #0
  uint16_t copy = a.here();
  a.b({0xBF, 0x00, 0x80, 0x01});  // LDA $018000,X
  a.b({0x9D, 0x00, 0x02});        // STA $0200,X
  a.b({0xE8, 0xE8});              // INX INX
  a.b({0xE0, 0x20, 0x02});        // CPX #$0220
  a.branch_back(0xD0, copy);      // BNE copy
  // The work-RAM loop with DB = $7E.
  a.b({0xE2, 0x30});              // SEP #$30
  a.b({0xA9, 0x7E, 0x48, 0xAB});  // LDA #$7E PHA PLB
  a.b({0x20, (uint8_t)kWorkLoop, (uint8_t)(kWorkLoop >> 8)});  // JSR work loop
  a.b({0xA9, 0x00, 0x48, 0xAB});  // LDA #$00 PHA PLB
  // Two scroll writes.
  a.b({0xA5, 0x20, 0x8D, 0x0D, 0x21});  // LDA $20 STA BG1HOFS
  a.b({0xA5, 0x21, 0x8D, 0x0D, 0x21});  // LDA $21 STA BG1HOFS
  // The pass is complete; wait for the NMI.
  a.b({0x64, 0x40});              // STZ $40
  g_poll_pc = a.here();
  a.b({0xAD, 0x40, 0x00});        // wait: LDA $0040
  a.branch_back(0xD0, g_poll_pc); // BNE wait
  a.b({0x80, 0xFE});              // BRA *
  return a.code;
}

void put(std::vector<uint8_t> &rom, uint8_t bank, uint16_t addr, const std::vector<uint8_t> &bytes) {
  memcpy(&rom[(size_t)bank * 0x8000 + (addr - 0x8000)], bytes.data(), bytes.size());
}

int g_bench_draws = 1;  // 0: the host draws the lines

void bench_run_one_frame(void) {
  g_cpu.flag_e = 0;
  g_cpu.flag_m = g_cpu.flag_x = 1;
  g_cpu.s = 0x01FF;
  g_cpu.d = 0;
  g_cpu.db = 0;
  g_cpu.pb = 0;
  interp_bridge_run_scheduler(&g_cpu, kMainLoop, g_poll_pc, 0x000040);
  // The NMI at the start of V-blank.
  g_ram[0x5D] = 0x0F;  // INIDISP shadow: full brightness
  cpu_pack_flags(&g_cpu);
  zv_push8(&g_cpu, g_cpu.pb);
  zv_push16(&g_cpu, g_poll_pc);
  zv_push8(&g_cpu, g_cpu.p);
  bank_00_80D9(&g_cpu);
  if (!g_bench_draws) return;
  Ppu *ppu = g_snes->ppu;
  double t0 = bench_now_ms();
  for (int line = 0; line <= 224; line++) ppu_runLine(ppu, line);
  g_draw_ms += bench_now_ms() - t0;
}

// The synthetic game's ROM, registered and started; false when the console did not start.
bool start_game(void) {
  std::vector<uint8_t> rom(0x80000, 0);
  put(rom, 0, kMainLoop, main_loop_code());
  put(rom, 0, kWorkLoop, mix_main_code(kWorkLoop, kMultiply, kWorkPasses));
  put(rom, 0, kMultiply, mix_sub_code(kMultiply));
  for (int i = 0; i < 0x220; i++) rom[0x8000 + i] = (uint8_t)(i * 13 + 5);
  // A LoROM header for the loader: title, map mode $20, ROM kind 2 (battery RAM), 512 KiB, 2 KiB RAM.
  memcpy(&rom[0x7FC0], "BENCH GAME           ", 21);
  rom[0x7FD5] = 0x20;
  rom[0x7FD6] = 0x02;
  rom[0x7FD7] = 0x09;
  rom[0x7FD8] = 0x01;
  rom[0x7FDC] = 0xCB;  // checksum complement and checksum
  rom[0x7FDD] = 0xED;
  rom[0x7FDE] = 0x34;
  rom[0x7FDF] = 0x12;
  rom[0x7FFC] = 0x00;
  rom[0x7FFD] = 0x80;

  static RtlGameInfo game;
  game = RtlGameInfo{};
  game.title = "bench";
  game.run_one_frame = bench_run_one_frame;
  RtlRegisterGame(&game);
  g_zv_call_override = bench_services;
  if (!SnesInit(rom.data(), rom.size())) return false;
  cpu_select_program(nullptr, 0, nullptr, 0);
  mix_fill_data(g_ram);
  scene_mode1(g_snes->ppu, 0x9E3779B9u);
  apu_scene_setup(g_snes->apu);
  return true;
}

void BM_WholeFrame(benchmark::State &state) {
  g_bench_draws = 1;
  if (!start_game()) {
    state.SkipWithError("the console did not start");
    return;
  }
  PpuBeginDrawing(g_snes->ppu, g_picture.data(), 256 * 4, 1);

  uint64_t insns_before = interp816_insns_total();
  g_draw_ms = 0;
  double t0 = bench_now_ms();
  for (auto _ : state) RtlRunFrame(0);
  double total_ms = bench_now_ms() - t0;
  uint64_t insns = interp816_insns_total() - insns_before;
  if (g_ram[0x40] != 0xFF) state.SkipWithError("the NMI did not take its full path");
  state.counters["x_realtime"] =
      benchmark::Counter((double)state.iterations() / 60.0988, benchmark::Counter::kIsRate);
  state.counters["insns_per_frame"] = (double)insns / (double)state.iterations();
  // The frame without the picture unit's lines (the game step and the sound unit).
  state.counters["draw_ms"] = g_draw_ms / (double)state.iterations();
  state.counters["rest_ms"] = (total_ms - g_draw_ms) / (double)state.iterations();
  RtlRegisterGame(nullptr);
  g_zv_call_override = nullptr;
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMicrosecond);

void BM_WholeFrameHost(benchmark::State &state) {
  g_bench_draws = 0;
  if (!start_game()) {
    state.SkipWithError("the console did not start");
    return;
  }
  HovraLayers *layers = (HovraLayers *)calloc(1, sizeof(HovraLayers));
  HovraSetLayers(layers);
  PpuBeginDrawing(g_snes->ppu, g_hovra_frame_buffer, 1024, 1);
  RtlSetAudioOutputRate(48000);
  run_host_frames(state, layers);
  if (g_ram[0x40] != 0xFF) state.SkipWithError("the NMI did not take its full path");
  HovraSetLayers(nullptr);
  free(layers);
  RtlRegisterGame(nullptr);
  g_zv_call_override = nullptr;
  g_bench_draws = 1;
}
BENCHMARK(BM_WholeFrameHost)->Unit(benchmark::kMicrosecond);

void BM_RaceFrameHost(benchmark::State &state) {
  g_bench_draws = 0;
  if (!start_game()) {
    state.SkipWithError("the console did not start");
    return;
  }
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (!SDL_Init(SDL_INIT_VIDEO)) {
    state.SkipWithError("SDL video did not start");
    return;
  }
  SDL_Window *window = SDL_CreateWindow("bench", kHovraWidth398, 224, 0);
  HovraPresentation *presentation = window ? HovraPresentationCreate(window, false) : nullptr;
  HovraLayers *layers = (HovraLayers *)calloc(1, sizeof(HovraLayers));
  if (!presentation || !layers) {
    state.SkipWithError("no presentation");
  } else {
    std::vector<uint8_t> race_wram(0x20000);
    uint32_t rng = 0x1234567u;
    RaceScene::race_wram(race_wram.data(), &rng);
    layers->flags = HovraComputeLayerFlags(race_wram.data());
    layers->skip_wide = HovraLayersSkipFor(1);
    HovraPresentationSetWidescreen(presentation, 1);
    HovraSetLayers(layers);
    PpuBeginDrawing(g_snes->ppu, g_hovra_frame_buffer, 1024, 1);
    RtlSetAudioOutputRate(48000);
    run_host_frames(state, layers, kHovraWidth398, presentation);
    if (g_ram[0x40] != 0xFF) state.SkipWithError("the NMI did not take its full path");
    HovraSetLayers(nullptr);
  }
  free(layers);
  HovraPresentationDestroy(presentation);
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  RtlRegisterGame(nullptr);
  g_zv_call_override = nullptr;
  g_bench_draws = 1;
}
BENCHMARK(BM_RaceFrameHost)->Unit(benchmark::kMicrosecond);

}  // namespace
