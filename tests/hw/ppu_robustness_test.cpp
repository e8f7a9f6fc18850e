// Random registers, memories and widescreen settings: every line must stay inside the line
// buffers, the render target and the overlay surfaces (the sanitizer build checks each access),
// and the pixels outside the row the renderer owns must stay untouched.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "ppu_fixture.h"

namespace {

// Xorshift32; a zero seed would stay zero.
struct RobustRng {
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // Inclusive range by modulo, so hi - lo + 1 must be positive.
  int range(int lo, int hi) { return lo + (int)(next() % (uint32_t)(hi - lo + 1)); }
};

void noop_enhancer(Ppu *, int, int, void *) {}

// Draws every widescreen setter's arguments well past the valid ranges (negative lines, lines past
// 224, layers -1 and 4, slots -1 upward) so that each setter's clamping is exercised.
void random_settings(Ppu *p, RobustRng &r) {
  PpuSetExtraSideSpace(p, r.range(-500, 500), r.range(-500, 500), r.range(-50, 50));
  PpuSetWidescreenHudSplit(p, r.range(-10, 300), r.range(-10, 300), r.range(-10, 300));
  PpuSetWidescreenHudAlwaysVisible(p, r.range(0, 1));
  PpuSetWsHudOamBand(p, r.range(-10, 300), r.range(-10, 300), r.range(-10, 300));
  PpuSetWsHudOamShiftRange(p, r.range(-10, 200), r.range(-10, 200));
  PpuSetWsHudOamShiftRange2(p, r.range(-10, 200), r.range(-10, 200));
  PpuSetWidescreenBg3Widen(p, r.range(-10, 300));
  uint8_t hints[16];
  for (uint8_t &h : hints) h = (uint8_t)r.next();
  PpuWsSetOamLeftHints(p, r.range(0, 1) ? hints : nullptr);
  PpuWsSetOamRightHints(p, r.range(0, 1) ? hints : nullptr);
  if (r.range(0, 3) == 0) PpuSetWidescreenLayerMask(p, (int)r.next());
  PpuSetWidescreenLayerClamp(p, r.range(0, 3) ? 0 : (int)r.next());
  PpuSetWidescreenLayerMirror(p, r.range(0, 2) ? 0 : (int)r.next());
  PpuSetWidescreenLayerRepeat(p, r.range(0, 2) ? 0 : (int)r.next());
  for (int l = -1; l < 5; l++) {
    PpuSetWidescreenLayerClampBand(p, l, r.range(-10, 300), r.range(-10, 300));
    PpuSetWidescreenLayerRepeatBand(p, l, r.range(-10, 300), r.range(-10, 300));
    PpuSetWidescreenLayerStretchBand(p, l, r.range(-10, 300), r.range(-10, 300));
    PpuSetWidescreenLayerAnchorBandSlot(p, r.range(-1, 2), l, r.range(-10, 300), r.range(-10, 300),
                                        r.range(-10, 300), r.range(-10, 300));
    PpuSetWidescreenLayerMarginGap(p, l, r.range(-10, 300), r.range(-10, 300));
    PpuSetWidescreenLayerViewportInset(p, l, r.range(-10, 300), r.range(-10, 300));
    PpuSetWidescreenLayerWorldMirrorBandSlot(p, r.range(-1, 2), l, r.range(-10, 300), r.range(-10, 300),
                                             r.range(-40000, 40000), r.range(-40000, 40000));
    PpuElasticSegment segs[9];
    int n = r.range(0, 9);
    int d = r.range(-400, 0);
    for (int i = 0; i < n; i++) {
      int sl = r.range(-10, 250);
      // Segments may have inverted source or destination ranges; each destination starts where the
      // previous one ended.
      segs[i] = {(int16_t)sl, (int16_t)(sl + r.range(-5, 80)), (int16_t)d, (int16_t)(d + r.range(-5, 200))};
      d = segs[i].dst_right;
    }
    PpuSetWidescreenLayerElasticBandSlot(p, r.range(-1, 6), l, r.range(-10, 300), r.range(-10, 300), segs, n);
    PpuSetWidescreenLayerElasticSplitBandSlot(p, r.range(-1, 6), l, 0, 225, r.range(-10, 300), r.range(-10, 300),
                                              r.range(-10, 300), r.range(-10, 300));
  }
  PpuSetWidescreenWindowExpansion(p, (int)r.next(), (int)r.next());
  PpuSetWidescreenLineEnhancer(p, r.range(0, 1) ? noop_enhancer : nullptr, nullptr);
  PpuSetMode2LayerCapture(p, r.range(-1, 2));
  for (int slot = 0; slot < 5; slot++)
    PpuSetOverlayCapture(p, slot, r.range(-1000, 1000), r.range(-300, 300), r.range(-10, 2000), r.range(-10, 400),
                         (int)r.next());
  PpuSetOverlayOamRange(p, r.range(-5, 140), r.range(-5, 140));
}

TEST(PpuRobustness, RandomStateNeverLeavesItsBuffers) {
  // 5000 goes far past any usable extra space.
  const unsigned extras[] = {0, 71, 270, 272, 5000};
  RobustRng r{0x1234567u};
  for (unsigned extra : extras) {
    for (int round = 0; round < 6; round++) {
      PpuScene s((int)extra);
      const int w = s.width;
      // Guard rows around the frame to catch a row written past its width.
      std::vector<uint32_t> frame((size_t)w * 226, 0xA5A5A5A5u);
      PpuBeginDrawing(s.p, frame.data() + w, w * 4, (round & 1) ? 9 : 1);
      std::vector<uint32_t> surf[5];
      const int pitches[5] = {1024, 1592, 3184, 3200, 1024};
      for (int i = 0; i < 5; i++) {
        // Each surface gets 224 rows of its own pitch.
        surf[i].assign((size_t)pitches[i] / 4 * 224, 0);
        ASSERT_EQ(PpuBindOverlaySurface(s.p, i, surf[i].data(), pitches[i]), 1);
      }
      for (uint16_t &v : s.p->vram) v = (uint16_t)r.next();
      for (uint16_t &v : s.p->cgram) v = (uint16_t)r.next();
      for (uint16_t &v : s.p->oam) v = (uint16_t)r.next();
      for (uint8_t &v : s.p->oam_high) v = (uint8_t)r.next();
      random_settings(s.p, r);
      for (int l = 0; l <= 224; l++) {
        if ((r.next() & 7) == 0) {
          for (int k = 0; k < 8; k++) ppu_write(s.p, (uint8_t)r.range(0, 0x33), (uint8_t)r.next());
        }
        if (l == 100) random_settings(s.p, r);
        uint8_t *regs = (uint8_t *)&s.p->regs;
        // A random byte within the first 64 of the register record is overwritten on each line,
        // bypassing the ports. Forced blank is then set on about one line in 32.
        regs[r.range(0, 63)] = (uint8_t)r.next();
        s.p->regs.inidisp &= 0x7F;
        if ((r.next() & 31) == 0) s.p->regs.inidisp |= 0x80;
        ppu_runLine(s.p, l);
      }
      // Both guard rows must still hold the fill pattern.
      for (int x = 0; x < w; x++) {
        ASSERT_EQ(frame[x], 0xA5A5A5A5u);
        ASSERT_EQ(frame[(size_t)w * 225 + x], 0xA5A5A5A5u);
      }
    }
  }
}

TEST(PpuRobustness, LinesOutsideTheFrameAreIgnored) {
  PpuScene s;
  const int bad[] = {-1, 225, 1000, -100000};
  // Line numbers outside 0 to 224 must leave every frame pixel at 0xDEADBEEF.
  for (int l : bad) ppu_runLine(s.p, l);
  for (uint32_t v : s.frame) ASSERT_EQ(v, 0xDEADBEEF);
}

}  // namespace
