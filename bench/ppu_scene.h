// Picture-unit scenes shared by the benchmarks: a Mode 1 scene (three layers, 128 sprites of
// both sizes, windows on the main and the sub screen, colour math with the sub screen) and a
// rotated Mode 7 scene whose matrix an HDMA-like feed rewrites before every line.
#pragma once
#include <stdint.h>

#include "hw/ppu.h"

inline uint32_t scene_next(uint32_t *rng) {
  uint32_t r = *rng;
  r ^= r << 13;
  r ^= r >> 17;
  r ^= r << 5;
  return *rng = r;
}

// The Mode 1 registers, VRAM, CGRAM and OAM on an existing unit.
inline void scene_mode1(Ppu *p, uint32_t seed) {
  uint32_t rng = seed;
  for (uint16_t &v : p->vram) v = (uint16_t)scene_next(&rng);
  for (uint16_t &c : p->cgram) c = (uint16_t)(scene_next(&rng) & 0x7FFF);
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
  r->tm = 0x17;
  r->ts = 0x12;
  r->cgwsel = 0x12;
  r->cgadsub = 0x43;
  r->w12sel = 0x23;
  r->w34sel = 0x02;
  r->wobjsel = 0x20;
  r->wh[0] = 40;
  r->wh[1] = 200;
  r->wh[2] = 90;
  r->wh[3] = 170;
  r->wbglog = 0x04;
  r->tmw = 0x03;
  r->tsw = 0x12;
  for (int s = 0; s < 128; s++) {
    p->oam[s * 2] = (uint16_t)((scene_next(&rng) & 0xFF) | ((s * 7) % 224) << 8);
    p->oam[s * 2 + 1] = (uint16_t)(scene_next(&rng) & 0xFFFF);
  }
  for (int i = 0; i < 32; i++) p->oam_high[i] = (uint8_t)(scene_next(&rng) & 0xAA);
}

inline void scene_mode7(Ppu *p, uint32_t seed) {
  uint32_t rng = seed;
  for (uint16_t &v : p->vram) v = (uint16_t)scene_next(&rng);
  for (uint16_t &c : p->cgram) c = (uint16_t)(scene_next(&rng) & 0x7FFF);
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
    p->oam[s * 2] = (uint16_t)((scene_next(&rng) & 0xFF) | ((s * 7) % 224) << 8);
    p->oam[s * 2 + 1] = (uint16_t)(scene_next(&rng) & 0xFFFF);
  }
}

// What an HDMA channel feeding the matrix does before line `line`: a perspective scale
// written to M7A-M7D through the registers (low byte, then high byte).
inline void scene_mode7_hdma_line(Ppu *p, int line) {
  int scale = 0x40 + line * 3;
  int16_t words[4] = {(int16_t)scale, (int16_t)(scale / 4), (int16_t)-(scale / 4), (int16_t)scale};
  for (int k = 0; k < 4; k++) {
    ppu_write(p, (uint8_t)(0x1B + k), (uint8_t)words[k]);
    ppu_write(p, (uint8_t)(0x1B + k), (uint8_t)(words[k] >> 8));
  }
}
