// One full 224-line frame of the line renderer: a Mode 1 scene (three layers, 128 sprites, colour
// math with the sub screen) and a rotated Mode 7 scene, each at 256 and at 398 pixels a row.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "hw/ppu.h"

namespace {

uint32_t rng = 0x9E3779B9u;
uint32_t next() {
  rng ^= rng << 13;
  rng ^= rng >> 17;
  rng ^= rng << 5;
  return rng;
}

Ppu *make_mode1(int extra) {
  Ppu *p = ppu_init();
  for (uint16_t &v : p->vram) v = (uint16_t)next();
  for (uint16_t &c : p->cgram) c = (uint16_t)(next() & 0x7FFF);
  PpuRegs *r = &p->regs;
  r->inidisp = 0x0F;
  r->bgmode = 0x09;  // Mode 1, BG3 on top
  r->bgsc[0] = 0x00 | 0x01;
  r->bgsc[1] = 0x08 | 0x01;
  r->bgsc[2] = 0x10;
  r->bg12nba = 0x32;
  r->bg34nba = 0x05;
  r->obsel = 0x63;  // 16 / 32 sprites at 0x6000
  r->hofs[0] = 37;
  r->vofs[0] = 11;
  r->hofs[1] = 301;
  r->vofs[1] = 90;
  r->tm = 0x15;
  r->ts = 0x02;
  r->cgwsel = 0x02;
  r->cgadsub = 0x43;
  r->w12sel = 0x02;
  r->wh[0] = 40;
  r->wh[1] = 200;
  r->tmw = 0x00;
  for (int s = 0; s < 128; s++) {
    p->oam[s * 2] = (uint16_t)((next() & 0xFF) | ((s * 7) % 224) << 8);
    p->oam[s * 2 + 1] = (uint16_t)(next() & 0xFFFF);
  }
  for (int i = 0; i < 32; i++) p->oam_high[i] = (uint8_t)(next() & 0xAA);
  PpuSetExtraSpace(p, (unsigned)extra);
  return p;
}

Ppu *make_mode7(int extra) {
  Ppu *p = ppu_init();
  for (uint16_t &v : p->vram) v = (uint16_t)next();
  for (uint16_t &c : p->cgram) c = (uint16_t)(next() & 0x7FFF);
  PpuRegs *r = &p->regs;
  r->inidisp = 0x0F;
  r->bgmode = 7;
  r->tm = 0x11;
  r->m7a = 0x00DD;
  r->m7b = 0x0080;
  r->m7c = -0x0080;
  r->m7d = 0x00DD;
  r->m7x = 512;
  r->m7y = 512;
  r->m7hofs = 384;
  r->m7vofs = 400;
  r->m7sel = 0x80;
  r->obsel = 0x63;
  for (int s = 0; s < 128; s++) {
    p->oam[s * 2] = (uint16_t)((next() & 0xFF) | ((s * 7) % 224) << 8);
    p->oam[s * 2 + 1] = (uint16_t)(next() & 0xFFFF);
  }
  PpuSetExtraSpace(p, (unsigned)extra);
  return p;
}

void run_frames(benchmark::State &state, Ppu *(*make)(int)) {
  const int extra = (int)state.range(0);
  Ppu *p = make(extra);
  const int width = 256 + 2 * extra;
  std::vector<uint32_t> frame((size_t)width * 224);
  PpuBeginDrawing(p, frame.data(), width * 4, 1);
  for (auto _ : state) {
    for (int line = 0; line <= 224; line++) ppu_runLine(p, line);
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["frames_per_s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  ppu_free(p);
}

void BM_Mode1Frame(benchmark::State &state) { run_frames(state, make_mode1); }
void BM_Mode7Frame(benchmark::State &state) { run_frames(state, make_mode7); }

BENCHMARK(BM_Mode1Frame)->Arg(0)->Arg(71)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mode7Frame)->Arg(0)->Arg(71)->Unit(benchmark::kMicrosecond);

}  // namespace
