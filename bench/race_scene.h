// The race frame of the widescreen benchmarks and of the separation's differential test: a Mode 1
// HUD band (three layers, 128 sprites) over lines 1-48 and a Mode 7 course with a perspective
// matrix fed before every line below, the frame flags of a race (the HUD told by OAM ranges and
// anchored at the edges) and a course map in work RAM for the widened ground.
#pragma once
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "bench/ppu_scene.h"
#include "host/frame_entries.h"
#include "host/hud_layers.h"
#include "hw/ppu.h"

struct RaceScene {
  Ppu *ppu = ppu_init();
  HovraLayers *layers = (HovraLayers *)calloc(1, sizeof(HovraLayers));
  std::vector<uint32_t> frame = std::vector<uint32_t>(256 * 224);
  std::vector<uint8_t> wram = std::vector<uint8_t>(0x20000);
  PpuRegs hud{}, ground{};

  RaceScene() {
    uint32_t rng = 0x1234567u;
    scene_mode7(ppu, 0x2545F491u);
    ppu->regs.m7sel = 0;      // wrap: the ground's margins are rebuilt from the course
    ppu->regs.obsel = 0x62;   // 16/32 sprites at $4000
    ground = ppu->regs;
    scene_mode1(ppu, 0x9E3779B9u);
    ppu->regs.obsel = 0x62;
    hud = ppu->regs;
    PpuBeginDrawing(ppu, frame.data(), 1024, 1);
    race_wram(wram.data(), &rng);
    prepare(layers);
  }
  ~RaceScene() {
    ppu_free(ppu);
    free(layers);
  }
  RaceScene(const RaceScene &) = delete;
  RaceScene &operator=(const RaceScene &) = delete;

  // A race in progress: the HUD told by OAM ranges and anchored, the course map in bank $7F.
  static void race_wram(uint8_t *w, uint32_t *rng) {
    w[0x54] = 2, w[0x55] = 3, w[0x5C] = 1, w[0x5F] = 4, w[0x50] = 1, w[0xC3] = 0;
    w[0xB0] = 0x00, w[0xB1] = 0x4C;
    w[0xA2] = 0x00, w[0xA3] = 0x04;  // view 1,024, 1,024 over M7X/M7Y 512
    w[0xA6] = 0x00, w[0xA7] = 0x04;
    uint8_t *m = w + 0x10000;
    for (int i = 0; i < 512; i++) m[0x4C00 + i] = (uint8_t)scene_next(rng);
    for (int i = 0x5000; i < 0x7000; i += 2) {
      const uint16_t p = (uint16_t)(0x7000 + (scene_next(rng) & 0xFE0));
      m[i] = (uint8_t)p, m[i + 1] = (uint8_t)(p >> 8);
    }
    for (int i = 0x7000; i < 0x8000; i += 2) {
      const uint16_t p = (uint16_t)(0x8000 + (scene_next(rng) & 0x7FFC));
      m[i] = (uint8_t)p, m[i + 1] = (uint8_t)(p >> 8);
    }
    for (int i = 0x8000; i < 0x10000; i++) m[i] = (uint8_t)scene_next(rng);
  }

  // The frame's flags, ground and vehicles on a HUD-layer block.
  void prepare(HovraLayers *l) const {
    l->flags = HovraComputeLayerFlags(wram.data());
    HovraGroundPrepare(&l->ground, wram.data());
    HovraVehiclesPrepare(&l->vehicles, wram.data(), NULL, 0);
  }

  // The unit's state before line `line` (the HUD band, or the ground with its matrix).
  void before_line(int line) {
    ppu->regs = line <= 48 ? hud : ground;
    if (line > 48) scene_mode7_hdma_line(ppu, line);
  }
};
