// Hand-built picture-unit states for the HUD-layer and widescreen tests, with colours chosen so
// that every source of a pixel can be told apart:
// - a Mode 1 race HUD: BG1 in 8-pixel stripes of red and green (map column even / odd), BG3
//   HUD blocks in blue on tile rows 0-1 (lines 1-15) over x 16-47 and 208-239, and two
//   sprites on lines 2-9: sprite 3 (a HUD sprite) white at x 100-107, sprite 70 (a scene
//   sprite) yellow at x 150-157;
// - a Mode 7 ground: every hardware map cell tile 1 (grey), tiles 2-4 cyan, magenta and
//   orange, with an identity or 2x matrix.
#pragma once
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "host/hud_layers.h"
#include "hw/ppu.h"

namespace wsfix {

// Output colours (brightness 15).
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kYellow = 0xFFFF00;
constexpr uint32_t kGrey = 0x848484, kCyan = 0x00FFFF, kMagenta = 0xFF00FF, kOrange = 0xFF8400;
constexpr uint32_t kOpaque = 0xFF000000u;

inline uint16_t bgr15(uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return (uint16_t)((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10);
}

// BG1's colour at screen x (hofs 0, the 32-column map repeats every 256 pixels).
inline uint32_t bg1_at(int x) { return ((((x % 256) + 256) % 256) / 8) % 2 ? kGreen : kRed; }
inline bool bg3_hud_at(int x, int line) { return line <= 15 && ((x >= 16 && x < 48) || (x >= 208 && x < 240)); }

inline void put_sprite(Ppu *p, int s, int x, int y, uint16_t second, bool large) {
  p->oam[2 * s] = (uint16_t)((x & 0xFF) | (y & 0xFF) << 8);
  p->oam[2 * s + 1] = second;
  const int sh = (s & 3) * 2;
  p->oam_high[s >> 2] = (uint8_t)((p->oam_high[s >> 2] & ~(3 << sh)) | (((x >> 8) & 1) | (large ? 2 : 0)) << sh);
}

inline void mode1_race(Ppu *p) {
  PpuRegs *r = &p->regs;
  r->inidisp = 0x0F;
  r->bgmode = 0x09;  // Mode 1, BG3 priority on top
  // Everything above $4000, so that a Mode 7 ground can share the VRAM.
  r->bgsc[0] = 0x50;  // BG1 map at $5000, 32 x 32
  r->bgsc[2] = 0x58;  // BG3 map at $5800
  r->bg12nba = 0x06;  // BG1 tiles at $6000
  r->bg34nba = 0x07;  // BG3 tiles at $7000
  r->obsel = 0x02;    // sprites 8/16 at $4000
  r->tm = 0x15;
  p->cgram[1] = bgr15(kRed);
  p->cgram[2] = bgr15(kGreen);
  p->cgram[5] = bgr15(kBlue);       // BG3 palette 1, colour 1
  p->cgram[129] = bgr15(kWhite);    // sprite palette 0
  p->cgram[145] = bgr15(kYellow);   // sprite palette 1
  // BG1 tiles 1 (colour 1) and 2 (colour 2), 4 bits per pixel.
  for (int row = 0; row < 8; row++) {
    p->vram[0x6000 + 16 + row] = 0x00FF;
    p->vram[0x6000 + 32 + row] = 0xFF00;
  }
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) p->vram[0x5000 + y * 32 + x] = (uint16_t)(1 + (x & 1));
  // BG3 tile 1 (colour 1), 2 bits per pixel, palette 1, high priority.
  for (int row = 0; row < 8; row++) p->vram[0x7000 + 8 + row] = 0x00FF;
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 32; x++)
      if ((x >= 2 && x < 6) || (x >= 26 && x < 30)) p->vram[0x5800 + y * 32 + x] = 0x2401;
  // Sprite tile 1 (colour 1).
  for (int row = 0; row < 8; row++) p->vram[0x4000 + 16 + row] = 0x00FF;
  for (int s = 0; s < 128; s++) put_sprite(p, s, 0, 0xE0, 0, false);
  put_sprite(p, 3, 100, 1, 0x3001, false);   // palette 0, priority 3
  put_sprite(p, 70, 150, 1, 0x3201, false);  // palette 1
}

// Mode 7: the hardware map holds tile 1 in every cell; tile t (1-4) is solid colour 8 + t.
inline void mode7_ground(Ppu *p, int scale) {
  PpuRegs *r = &p->regs;
  r->inidisp = 0x0F;
  r->bgmode = 7;
  r->tm = 0x11;
  r->obsel = 0x02;
  r->m7a = (int16_t)(0x100 * scale);
  r->m7d = 0x100;
  r->m7b = r->m7c = 0;
  r->m7x = r->m7y = 0;
  r->m7hofs = r->m7vofs = 0;
  r->m7sel = 0;
  p->cgram[9] = bgr15(kGrey);
  p->cgram[10] = bgr15(kCyan);
  p->cgram[11] = bgr15(kMagenta);
  p->cgram[12] = bgr15(kOrange);
  for (int i = 0; i < 16384; i++) p->vram[i] = 1;
  for (int t = 1; t <= 4; t++)
    for (int i = 0; i < 64; i++) p->vram[t * 64 + i] = (uint16_t)((p->vram[t * 64 + i] & 0xFF) | (8 + t) << 8);
  for (int s = 0; s < 128; s++) put_sprite(p, s, 0, 0xE0, 0, false);
}

// Work RAM for the ground: a race frame whose course map gives block column c the tile
// 2 + c mod 3 everywhere (so columns 1,024 pixels apart always differ); the view origin is 512, 512 (the map window sits on the 1,024 grid).
inline void ground_wram(uint8_t *wram) {
  wram[0x54] = 2, wram[0x55] = 0, wram[0x5C] = 1;  // a race-setup frame that has the HUD active
  wram[0xB0] = 0x00, wram[0xB1] = 0x4C;            // block map at $4C00
  wram[0xA2] = 0x00, wram[0xA3] = 0x02;            // view X 512
  wram[0xA6] = 0x00, wram[0xA7] = 0x02;            // view Y 512
  uint8_t *m = wram + 0x10000;
  for (int row = 0; row < 16; row++)
    for (int col = 0; col < 32; col++) m[0x4C00 + row * 32 + col] = (uint8_t)(1 + col % 3);
  for (int b = 0; b < 4; b++) {
    for (int r = 0; r < 16; r++) {
      const int ptr = 0x6000 + 0x20 * b;
      m[0x5000 + 32 * b + 2 * r] = (uint8_t)ptr, m[0x5000 + 32 * b + 2 * r + 1] = (uint8_t)(ptr >> 8);
    }
    for (int k = 0; k < 16; k++) {
      const int mt = 0x7000 + 4 * b;
      m[0x6000 + 0x20 * b + 2 * k] = (uint8_t)mt, m[0x6000 + 0x20 * b + 2 * k + 1] = (uint8_t)(mt >> 8);
    }
    for (int i = 0; i < 4; i++) m[0x7000 + 4 * b + i] = (uint8_t)(1 + b);
  }
}
// The tile of the fixture's course at world x.
inline int ground_tile_at(int world_x) { return 2 + ((world_x >> 8) & 31) % 3; }
inline uint32_t tile_colour(int t) {
  const uint32_t c[5] = {0, kGrey, kCyan, kMagenta, kOrange};
  return c[t];
}

// A zeroed HUD-layer block and a unit drawing into a 256-wide frame.
struct Scene {
  HovraLayers *layers = (HovraLayers *)calloc(1, sizeof(HovraLayers));
  Ppu *ppu = ppu_init();
  std::vector<uint32_t> frame = std::vector<uint32_t>(256 * 224);
  Scene() { PpuBeginDrawing(ppu, frame.data(), 1024, 1); }
  ~Scene() {
    ppu_free(ppu);
    free(layers);
  }
  Scene(const Scene &) = delete;
  Scene &operator=(const Scene &) = delete;
  // Renders `line` on the unit and hands it to the separation with the block's flags.
  void line(int n) {
    ppu_runLine(ppu, n);
    HovraLayersProcessLine(layers, ppu, n, layers->flags.hud_active, layers->flags.hud_by_oam_ranges);
  }
  void frame_lines(int first, int last) {
    ppu_runLine(ppu, 0);
    for (int n = first; n <= last; n++) line(n);
  }
  uint32_t scene256(int x, int line) const { return layers->scene_256[(line - 1) * 256 + x]; }
  uint32_t hud256(int x, int line) const { return layers->hud_256[(line - 1) * 256 + x]; }
  uint32_t scene_w(int width, int col, int line) const {
    return (width == 398 ? layers->scene_398 : layers->scene_796)[(line - 1) * width + col];
  }
  uint32_t hud_w(int width, int col, int line) const {
    return (width == 398 ? layers->hud_398 : layers->hud_796)[(line - 1) * width + col];
  }
};

inline int margin_of(int width) { return width == 398 ? kHovraMargin398 : kHovraMargin796; }

}  // namespace wsfix
