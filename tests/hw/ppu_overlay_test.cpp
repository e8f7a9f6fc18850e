/*
 * Checks the overlay capture path: binding surfaces to slots with pitch checks, setting capture
 * rectangles and a sprite range, and what one rendered line writes into the bound surfaces and
 * into the picture. Slots 0-3 follow BG1-BG4 and slot 4 carries an OAM range. An exclusive capture
 * also cuts its layer out of the picture.
 */
#include <gtest/gtest.h>

#include "ppu_fixture.h"

namespace {

// BG1 (CGRAM 1, red) over BG2 (CGRAM 17, green) in Mode 1.
struct OverlayScene : PpuScene {
  // Same layout as the compose scene, but BG1 is red and BG2 (palette 1) is green. tm 0x03 puts
  // both layers on main, with BG1 in front.
  explicit OverlayScene(int extra = 0) : PpuScene(extra) {
    hide_sprites();
    p->regs.bgmode = 1;
    p->regs.bgsc[0] = 0x00;
    p->regs.bgsc[1] = 0x04;
    p->regs.bg12nba = 0x32;
    p->regs.obsel = 0x03;
    tile(0x2000 + 16, 4, 1);
    tile(0x3000 + 16, 4, 1);
    fill_map(0x0000, 1 | 0 << 10);
    fill_map(0x0400, 1 | 1 << 10);
    color(1, 31, 0, 0);
    color(17, 0, 31, 0);
    p->regs.tm = 0x03;
  }
};

TEST(PpuOverlay, BindingChecksPitchAndSlot) {
  struct Case { int slot, pitch; bool with_pixels; int result; };
  // Accepted pitches are 1024, 1592 and 3184 bytes (256, 398 and 796 pixels). Refused are 1000
  // (250 pixels), 1026 (not a whole pixel) and 3204 (801 pixels), as are slots 5 and -1. A null
  // surface with pitch 0 is accepted.
  const Case cases[] = {{0, 1000, true, 0}, {0, 3204, true, 0}, {0, 1026, true, 0}, {0, 1024, true, 1},
                        {1, 1592, true, 1}, {2, 3184, true, 1}, {5, 1024, true, 0}, {-1, 1024, true, 0},
                        {3, 0, false, 1}};
  uint32_t dummy[4];
  for (const Case &c : cases) {
    PpuScene s;
    EXPECT_EQ(PpuBindOverlaySurface(s.p, c.slot, c.with_pixels ? dummy : nullptr, c.pitch), c.result)
        << c.slot << " " << c.pitch;
  }
  PpuScene s;
  ASSERT_EQ(PpuBindOverlaySurface(s.p, 0, dummy, 1024), 1);
  EXPECT_EQ(PpuBindOverlaySurface(s.p, 0, dummy, 1000), 0);
  EXPECT_EQ(s.p->overlay_pitch[0], 1024u);  // a refused bind changes nothing
}

TEST(PpuOverlay, CaptureRectanglesAndOamRange) {
  PpuScene s;
  struct Case { int slot, x, y, w, h; int result; int16_t left, right, first, end; };
  const Case cases[] = {
      {4, 0, 9, 256, 1, 1, 0, 256, 9, 10},
      {0, -400, -5, 1000, 300, 1, -272, 528, 0, 240},
      {1, 600, 0, 10, 10, 0, 0, 0, 0, 0},
      {1, 0, 0, 0, 10, 0, 0, 0, 0, 0},
      {1, 0, 250, 10, 10, 0, 0, 0, 0, 0},
      {5, 0, 0, 10, 10, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    PpuClearOverlayCaptures(s.p);
    EXPECT_EQ(PpuSetOverlayCapture(s.p, c.slot, c.x, c.y, c.w, c.h, 1), c.result) << c.slot << " " << c.x;
    if (c.result) {
      const PpuOverlaySlot &o = s.p->overlay[c.slot];
      EXPECT_EQ(o.left, c.left);
      EXPECT_EQ(o.right, c.right);
      EXPECT_EQ(o.first_line, c.first);
      EXPECT_EQ(o.end_line, c.end);
      EXPECT_EQ(o.oam_count, c.slot == 4 ? 128 : 0);
    }
  }
  PpuClearOverlayCaptures(s.p);
  EXPECT_EQ(PpuSetOverlayOamRange(s.p, 0, 8), 0);  // no rectangle yet
  ASSERT_EQ(PpuSetOverlayCapture(s.p, 4, 0, 9, 256, 1, 0), 1);
  // 120 + 9 = 129 runs past the 128 sprites, while 120 + 8 ends exactly at 128.
  EXPECT_EQ(PpuSetOverlayOamRange(s.p, 120, 9), 0);
  EXPECT_EQ(PpuSetOverlayOamRange(s.p, 120, 8), 1);
  EXPECT_EQ(PpuSetOverlayOamRange(s.p, 3, 0), 0);
  EXPECT_EQ(s.p->overlay[4].oam_first, 120);
  EXPECT_EQ(s.p->overlay[4].oam_count, 8);
}

TEST(PpuOverlay, ExclusiveBgCaptureCutsTheLayerOut) {
  for (int exclusive = 0; exclusive < 2; exclusive++) {
    OverlayScene s;
    std::vector<uint32_t> surf(224 * 256, 0x5555);
    ASSERT_EQ(PpuBindOverlaySurface(s.p, 0, surf.data(), 1024), 1);
    ASSERT_EQ(PpuSetOverlayCapture(s.p, 0, 0, 0, 64, 224, exclusive), 1);
    s.line(1);
    EXPECT_EQ(surf[10], 0xFFFF0000u);  // BG1 pixels with brightness, no colour math
    // x 64 is the first column outside, and the 0x5555 fill there is still replaced by 0.
    EXPECT_EQ(surf[64], 0u);           // outside the rectangle nothing is captured
    EXPECT_EQ(s.px(0, 10), exclusive ? 0x00FF00u : 0xFF0000u);
    EXPECT_EQ(s.px(0, 64), 0xFF0000u);
  }
}

TEST(PpuOverlay, UnbindingClearsTheRectangle) {
  OverlayScene s;
  std::vector<uint32_t> surf(224 * 256, 0);
  ASSERT_EQ(PpuBindOverlaySurface(s.p, 0, surf.data(), 1024), 1);
  ASSERT_EQ(PpuSetOverlayCapture(s.p, 0, 0, 0, 64, 224, 1), 1);
  // Unbinding drops the rectangle too, so after rebinding nothing is captured and BG1 stays in the
  // picture.
  ASSERT_EQ(PpuBindOverlaySurface(s.p, 0, nullptr, 0), 1);
  ASSERT_EQ(PpuBindOverlaySurface(s.p, 0, surf.data(), 1024), 1);
  s.line(1);
  EXPECT_EQ(surf[10], 0u);
  EXPECT_EQ(s.px(0, 10), 0xFF0000u);
  ASSERT_EQ(PpuSetOverlayCapture(s.p, 0, 0, 0, 64, 224, 1), 1);
  PpuClearOverlayBindings(s.p);
  EXPECT_EQ(s.p->overlay_pixels[0], nullptr);
  EXPECT_EQ(s.p->overlay[0].right, 0);
}

TEST(PpuOverlay, WideSurfaceIsCentredOnThePicture) {
  OverlayScene s(71);
  std::vector<uint32_t> surf(224 * 398, 0);
  ASSERT_EQ(PpuBindOverlaySurface(s.p, 1, surf.data(), 1592), 1);
  ASSERT_EQ(PpuSetOverlayCapture(s.p, 1, -272, 0, 800, 224, 0), 1);
  s.p->regs.tm = 0x02;
  s.line(3);
  EXPECT_EQ(surf[2 * 398 + 0], 0xFF00FF00u);    // screen x -71
  EXPECT_EQ(surf[2 * 398 + 397], 0xFF00FF00u);  // screen x 326
  EXPECT_EQ(surf[1 * 398], 0u);
}

TEST(PpuOverlay, EachLayerFillsItsOwnSlotInMode0) {
  for (int layer = 0; layer < 4; layer++) {
    PpuScene s;
    s.hide_sprites();
    s.p->regs.bgmode = 0;
    s.p->regs.tm = 0x0F;
    for (int l = 0; l < 4; l++) {
      s.p->regs.bgsc[l] = (uint8_t)((8 + l) << 2);
      s.fill_map(0x2000 + l * 0x400, (uint16_t)(l == layer ? 1 : 0));  // the other layers transparent
    }
    s.tile(8, 2, 2);
    // In Mode 0 each BG has its own 32-entry CGRAM block, hence layer * 32 + 2.
    s.color(layer * 32 + 2, 31, 31, 0);
    std::vector<uint32_t> surf[4];
    for (int l = 0; l < 4; l++) {
      surf[l].assign(224 * 256, 7);
      ASSERT_EQ(PpuBindOverlaySurface(s.p, l, surf[l].data(), 1024), 1);
      ASSERT_EQ(PpuSetOverlayCapture(s.p, l, 0, 0, 256, 224, 0), 1);
    }
    s.line(1);
    for (int l = 0; l < 4; l++) EXPECT_EQ(surf[l][5], l == layer ? 0xFFFFFF00u : 0u) << layer << " " << l;
    EXPECT_EQ(s.px(0, 5), 0xFFFF00u) << layer;  // shared capture: still in the picture
  }
}

TEST(PpuOverlay, Mode7Bg1Capture) {
  PpuScene s;
  s.hide_sprites();
  s.p->regs.bgmode = 7;
  s.p->regs.tm = 1;
  // 0x100 on the diagonal is the identity matrix.
  s.p->regs.m7a = s.p->regs.m7d = 0x100;
  for (int i = 0; i < 0x4000; i++) s.p->vram[i] = 0x0300;  // tile 0 everywhere, colour 3
  s.color(3, 0, 0, 31);
  std::vector<uint32_t> surf(224 * 256, 0);
  ASSERT_EQ(PpuBindOverlaySurface(s.p, 0, surf.data(), 1024), 1);
  ASSERT_EQ(PpuSetOverlayCapture(s.p, 0, 100, 0, 10, 224, 1), 1);
  s.line(1);
  EXPECT_EQ(surf[105], 0xFF0000FFu);
  EXPECT_EQ(s.px(0, 105), 0u);  // cut out: the backdrop (CGRAM 0, black) shows
  EXPECT_EQ(s.px(0, 95), 0x0000FFu);
}

TEST(PpuOverlay, LayerCaptureRowsMode1AndMode2) {
  for (int mode = 1; mode <= 2; mode++) {
    for (int sel = 0; sel < 2; sel++) {
      OverlayScene s;
      s.p->regs.bgmode = (uint8_t)mode;
      // The capture byte is palette << 4 | colour, so colour 1 gives 0x21 for BG1 (palette 2) and
      // 0x51 for BG2 (palette 5).
      s.fill_map(0x0000, 1 | 2 << 10);
      s.fill_map(0x0400, 1 | 5 << 10);
      s.map(0x0000, 3, 0, 0);  // tile 0 (transparent) at x 24..31 of BG1
      s.p->regs.vofs[0] = s.p->regs.vofs[1] = 0x3FF;
      PpuSetMode2LayerCapture(s.p, sel);
      ASSERT_NE(PpuGetMode2LayerCapture(s.p), nullptr);
      // The 0x77 fill shows which bytes the line left unwritten, since each row holds 256 bytes.
      memset(s.p->layer_capture, 0x77, sizeof(s.p->layer_capture));
      s.line(1);
      const uint8_t *cap = PpuGetMode2LayerCapture(s.p);
      const uint8_t *pal = PpuGetMode2Bg1Palette(s.p);
      EXPECT_EQ(cap[0], sel == 0 ? 0x21 : 0x51) << mode << " " << sel;
      EXPECT_EQ(cap[26], sel == 0 ? 0x00 : 0x51) << mode << " " << sel;
      EXPECT_EQ(pal[0], 0x20) << mode;
      EXPECT_EQ(cap[256], 0x77);  // the next row waits for its line
    }
  }
  OverlayScene s;
  PpuSetMode2LayerCapture(s.p, 2);
  EXPECT_EQ(PpuGetMode2LayerCapture(s.p), nullptr);
}

}  // namespace
