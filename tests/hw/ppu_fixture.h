// Small picture-unit scenes for the renderer tests: a PPU with its own frame, helpers that put
// tiles, map entries, colours and sprites straight into the memories, and readers for the line
// buffers and the output row.
#pragma once
#include <string.h>

#include <vector>

#include "hw/ppu.h"

struct PpuScene {
  Ppu *p;
  std::vector<uint32_t> frame;
  int width = 256;

  explicit PpuScene(int extra = 0) {
    p = ppu_init();
    PpuSetExtraSpace(p, (unsigned)extra);
    width = 256 + 2 * p->extra_space;
    frame.assign((size_t)width * 224, 0xDEADBEEF);
    PpuBeginDrawing(p, frame.data(), width * 4, 1);
    p->regs.inidisp = 0x0F;
  }
  ~PpuScene() { ppu_free(p); }

  void color(int index, int r, int g, int b) { p->cgram[index] = (uint16_t)(r | g << 5 | b << 10); }

  // A tile whose every pixel is `c` (or pix[row][col] when given), `bpp` 2, 4 or 8, at VRAM word
  // `addr`.
  void tile(int addr, int bpp, int c, const uint8_t (*pix)[8] = nullptr) {
    for (int row = 0; row < 8; row++) {
      uint16_t planes[4] = {0, 0, 0, 0};
      for (int col = 0; col < 8; col++) {
        int v = pix ? pix[row][col] : c;
        int bit = 7 - col;
        for (int pl = 0; pl < bpp; pl++)
          if ((v >> pl) & 1) planes[pl / 2] |= (uint16_t)(1 << (bit + ((pl & 1) ? 8 : 0)));
      }
      for (int k = 0; k < bpp / 2; k++) p->vram[(addr + row + 8 * k) & 0x7FFF] = planes[k];
    }
  }

  // Fills a 32 x 32 map at VRAM word `base` with entry `e`.
  void fill_map(int base, uint16_t e) {
    for (int i = 0; i < 1024; i++) p->vram[(base + i) & 0x7FFF] = e;
  }
  void map(int base, int col, int row, uint16_t e) { p->vram[(base + row * 32 + col) & 0x7FFF] = e; }

  // Sprite s at (x, y) with attribute word `attr`; `large` picks the second OBSEL size.
  void sprite(int s, int x, int y, uint16_t attr, int large = 0) {
    p->oam[s * 2] = (uint16_t)((x & 0xFF) | (y & 0xFF) << 8);
    p->oam[s * 2 + 1] = attr;
    int sh = (s & 3) * 2;
    p->oam_high[s >> 2] = (uint8_t)((p->oam_high[s >> 2] & ~(3 << sh)) | (((x >> 8) & 1) << sh) | (large << (sh + 1)));
  }
  // Moves every sprite off the picture (Y 240, X -256).
  void hide_sprites() {
    for (int s = 0; s < 128; s++) sprite(s, 256, 240, 0);
  }

  void line(int l) { ppu_runLine(p, l); }
  void frame_lines(int last = 224) {
    for (int l = 0; l <= last; l++) ppu_runLine(p, l);
  }
  uint16_t main_at(int x) const { return p->main_line[x + kPpuLineOrigin]; }
  uint16_t obj_at(int x) const { return p->obj_line[x + kPpuLineOrigin]; }
  // Output pixel at picture x (x 0 = first game pixel) of row `r` (line r + 1).
  uint32_t px(int r, int x) const { return frame[(size_t)r * width + x + p->extra_space]; }
};

// 0x00RRGGBB of a 5-bit colour at brightness 15.
inline uint32_t rgb15(int r, int g, int b) {
  auto e = [](int c) { return (uint32_t)((c << 3) | (c >> 2)); };
  return e(r) << 16 | e(g) << 8 | e(b);
}
