// The widened ground as the separation's reference drew it: the copy's Mode 7 map patched with
// the true tiles, one render per set of patches that do not contradict each other (the cells it
// patched go to `patched` for the caller to put back).
#include <stddef.h>
#include <string.h>

#include "tests/host/hud_layers_reference.h"

namespace hud_reference {
namespace {

inline int sext13(uint16_t v) { return (int)((int32_t)((uint32_t)v << 19) >> 19); }
inline int clip10(int d) { return d < 0 ? ((d & 0x3FF) | ~0x3FF) : (d & 0x3FF); }

int32_t next_pass(HovraGround *g) {
  if (g->pass_counter == -1) {
    memset(g->stamps, 0, sizeof g->stamps);
    g->pass_counter = 1;
  } else {
    g->pass_counter = (int32_t)((uint32_t)g->pass_counter + 1u);
  }
  return g->pass_counter;
}

}  // namespace

bool ground_render_line(HovraGround *g, Ppu *copy, int line, uint16_t *patched, uint32_t *patched_count) {
  *patched_count = 0;
  if (!g || !copy) return false;
  const PpuRegs *r = &copy->regs;
  const int m = copy->extra_space;
  // 1. Only a plain Mode 7 line of a wide copy over a map window that sits on a 1,024 grid.
  if (line < 1 || line > 224 || !g->valid || (r->bgmode & 7) != 7 || (r->setini & 0x40) || r->m7sel > 63 ||
      (r->mosaic & 1) || (r->obsel & 0x1F) != 2 || (m != kHovraMargin796 && m != kHovraMargin398))
    return false;
  const int m7x = sext13(r->m7x), m7y = sext13(r->m7y);
  const int cx = g->view_x - m7x + 512, cy = g->view_y - m7y + 512;
  if ((cx & 1023) || (cy & 1023)) return false;
  // 2. The line's origin in the plane (1/256 pixel).
  const int A = r->m7a, B = r->m7b, C = r->m7c, D = r->m7d;
  const int t = (r->m7sel & 2) ? 255 - line : line;
  const int u = clip10(sext13(r->m7hofs) - m7x), v = clip10(sext13(r->m7vofs) - m7y);
  const int X0 = ((t * B) & ~63) + 256 * m7x + ((A * u) & ~63) + ((B * v) & ~63);
  const int Y0 = ((t * D) & ~63) + 256 * m7y + ((C * u) & ~63) + ((D * v) & ~63);
  // 3. Every margin sample: its hardware map cell and the true tile there.
  uint16_t cells[kHovraGroundMaxSamples];
  uint8_t tiles[kHovraGroundMaxSamples];
  const int n = 2 * m;
  const uint16_t *vram_now = copy->vram_override ? copy->vram_override : copy->vram;
  uint64_t differing = 0;
  const int flip = r->m7sel & 1;
  uint32_t last_key = 0xFFFFFFFFu;  // neighbouring samples mostly share a world tile
  int tile = -1;
  for (int i = 0; i < n; i++) {
    int e = i < m ? i - m : i - m + 256;
    if (flip) e = 255 - e;
    const int X = X0 + A * e, Y = Y0 + C * e;
    const uint16_t cell = (uint16_t)(((X >> 11) & 0x7F) + 128 * ((Y >> 11) & 0x7F));
    const uint32_t wx = (uint32_t)(cx + (X >> 8)) & 0xFFFF, wy = (uint32_t)(cy + (Y >> 8)) & 0xFFFF;
    const uint32_t key = (wx >> 3) | (wy >> 3) << 13;
    if (key != last_key) {
      uint8_t t8 = 0;
      tile = HovraGroundTile(g, (int)wx, (int)wy, &t8) ? t8 : -1;
      last_key = key;
    }
    if (tile < 0) return false;
    cells[i] = cell;
    tiles[i] = (uint8_t)tile;
    differing += (vram_now[cell] & 0xFF) != tile;
  }
  if (copy->vram_override) {  // patches need VRAM of the copy's own
    memcpy(copy->vram, copy->vram_override, sizeof copy->vram);
    copy->vram_override = NULL;
  }
  // 4. Patch in passes; a sample whose cell this pass already set to another tile starts a new one.
  uint32_t *row = copy->pixels ? (uint32_t *)((uint8_t *)copy->pixels + (ptrdiff_t)(line - 1) * copy->pitch) : NULL;
  uint32_t saved[kHovraGroundMaxSamples];
  int32_t H = next_pass(g);
  int from = 0;
  for (int j = 0; j <= n; j++) {
    const bool last = j == n;
    if (!last) {
      const uint16_t cell = cells[j];
      if (!(g->stamps[cell] == H && (copy->vram[cell] & 0xFF) != tiles[j])) {
        g->stamps[cell] = H;
        copy->vram[cell] = (uint16_t)((copy->vram[cell] & 0xFF00) | tiles[j]);
        patched[(*patched_count)++] = cell;
        continue;
      }
    }
    ppu_runLine(copy, line);
    if (row)
      for (int k = from; k < j; k++) saved[k] = row[k < m ? k : k + 256];
    from = j;
    if (last) break;
    g->split_passes++;
    H = next_pass(g);
    g->stamps[cells[j]] = H;
    copy->vram[cells[j]] = (uint16_t)((copy->vram[cells[j]] & 0xFF00) | tiles[j]);
  }
  // 5. The margins of every pass into the row; the centre is the last render's.
  if (row)
    for (int k = 0; k < n; k++) row[k < m ? k : k + 256] = saved[k];
  g->course_lines++;
  g->corrected_samples += differing;
  return true;
}

}  // namespace hud_reference
