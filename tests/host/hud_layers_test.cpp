// HUD-layer separation on hand-built picture-unit states: the scene and HUD rows at 256, 398 and
// 796 pixels for protected lines, tag mode, OAM-range mode and the anchored HUD, the margin
// sprites of the wide pictures and the statistics.
#include <gtest/gtest.h>

#include "tests/host/ws_fixture.h"

using namespace wsfix;

namespace {

constexpr int kWidths[2] = {398, 796};

TEST(HudLayers, LinesOutsideThePictureAreIgnored) {
  Scene s;
  mode1_race(s.ppu);
  s.layers->flags.hud_active = 1;
  memset(s.layers->hud_256, 0x5A, sizeof s.layers->hud_256);
  ppu_runLine(s.ppu, 0);
  ppu_runLine(s.ppu, 1);
  for (int line : {0, 225, -3, 1000}) HovraLayersProcessLine(s.layers, s.ppu, line, 1, 0);
  EXPECT_EQ(s.layers->hud_256[0], 0x5A5A5A5Au);
  EXPECT_EQ(s.layers->protected_lines + s.layers->hud_pixels + s.layers->captured_lines, 0u);
}

// Lines that cannot or need not be separated stay whole in the HUD plane; the wide pictures
// get black HUD margins around the protected row.
TEST(HudLayers, ProtectedLinesKeepTheWholeRowInTheHudPlane) {
  struct Case {
    const char *what;
    int hud_active;
    uint8_t bgmode, inidisp;
  } cases[] = {{"no HUD this frame", 0, 0x09, 0x0F}, {"Mode 2", 1, 0x02, 0x0F}, {"forced blank", 1, 0x09, 0x8F},
               {"mode 1 without a way to tell the HUD", 1, 0x09, 0x0F}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    mode1_race(s.ppu);
    s.ppu->regs.bgmode = c.bgmode;
    s.ppu->regs.inidisp = c.inidisp;
    s.layers->flags.hud_active = (uint8_t)c.hud_active;
    s.frame_lines(1, 5);
    const uint32_t *row = &s.frame[4 * 256];
    for (int x = 0; x < 256; x++) {
      ASSERT_EQ(s.hud256(x, 5), row[x] | kOpaque) << x;
      ASSERT_EQ(s.scene256(x, 5), 0u) << x;
    }
    // An eligible line renders its margins (all HUD without tags or ranges); the others stay black.
    const bool eligible = c.hud_active && c.bgmode == 0x09 && c.inidisp == 0x0F;
    for (int w : kWidths) {
      const int m = margin_of(w);
      for (int col = 0; col < w; col++) {
        const bool centre = col >= m && col < m + 256;
        const uint32_t margin = eligible ? bg1_at(col - m) | kOpaque : kOpaque;
        ASSERT_EQ(s.hud_w(w, col, 5), centre ? row[col - m] | kOpaque : margin) << w << " " << col;
        ASSERT_EQ(s.scene_w(w, col, 5), 0u) << w << " " << col;
      }
    }
    EXPECT_EQ(s.layers->protected_lines, 5u);
    EXPECT_EQ(s.layers->hud_pixels, 5u * 256);
    EXPECT_EQ(s.layers->hud_lines, 0u);
    EXPECT_EQ(s.layers->captured_lines, eligible ? 5u : 0u);
  }
}

// Frames that switch between no wide render, the wide render of a whole-HUD line and the tag
// split: each frame's planes are its own, never what an earlier frame left.
TEST(HudLayers, EachFrameWritesItsOwnPlanesWhateverTheFrameBeforeLeft) {
  enum Kind { kOff, kWhole, kTags };
  Scene s;
  mode1_race(s.ppu);
  for (Kind k : {kOff, kOff, kWhole, kOff, kTags, kOff, kTags, kWhole, kWhole, kTags, kOff}) {
    SCOPED_TRACE(testing::Message() << "frame kind " << k);
    s.layers->flags.hud_active = k != kOff;
    s.layers->flags.race_hud_tags = k == kTags;
    s.frame_lines(1, 5);
    const uint32_t centre = s.frame[4 * 256 + 60];
    EXPECT_EQ(s.hud256(60, 5), k == kTags ? 0u : centre | kOpaque);
    EXPECT_EQ(s.scene256(60, 5), k == kTags ? bg1_at(60) : 0u);
    for (int w : kWidths) {
      const int m = margin_of(w);
      EXPECT_EQ(s.hud_w(w, m + 60, 5), k == kTags ? 0u : centre | kOpaque) << w;
      EXPECT_EQ(s.scene_w(w, m + 60, 5), k == kTags ? bg1_at(60) : 0u) << w;
      for (int col = 0; col < w; col++) {
        if (col >= m && col < m + 256) continue;
        const uint32_t bg1 = bg1_at(col - m);
        ASSERT_EQ(s.hud_w(w, col, 5), k == kOff ? kOpaque : k == kWhole ? bg1 | kOpaque : 0u) << w << " " << col;
        ASSERT_EQ(s.scene_w(w, col, 5), k == kTags ? bg1 : 0u) << w << " " << col;
      }
    }
  }
}

// Tag mode: BG3 and the sprites 0-67 are HUD, sprites from 68 and the backgrounds are scene;
// the margins continue BG1 in the scene planes.
TEST(HudLayers, TagModeSplitsBg3AndTheHudSpritesFromTheScene) {
  Scene s;
  mode1_race(s.ppu);
  s.layers->flags.hud_active = 1;
  s.layers->flags.race_hud_tags = 1;
  s.frame_lines(1, 30);
  struct Pixel {
    int x;
    uint32_t colour;
    bool hud;
  } pixels[] = {{20, kBlue, true}, {230, kBlue, true}, {100, kWhite, true}, {150, kYellow, false},
                {60, bg1_at(60), false}};
  for (const Pixel &p : pixels) {
    SCOPED_TRACE(p.x);
    EXPECT_EQ(s.hud256(p.x, 5), p.hud ? p.colour | kOpaque : 0u);
    EXPECT_EQ(s.scene256(p.x, 5), p.hud ? 0u : p.colour);
    for (int w : kWidths) {
      EXPECT_EQ(s.hud_w(w, margin_of(w) + p.x, 5), p.hud ? p.colour | kOpaque : 0u) << w;
      EXPECT_EQ(s.scene_w(w, margin_of(w) + p.x, 5), p.hud ? 0u : p.colour) << w;
    }
  }
  for (int w : kWidths) {
    const int m = margin_of(w);
    for (int col = 0; col < w; col++) {
      if (col >= m && col < m + 256) continue;
      const int x = col - m;
      ASSERT_EQ(s.scene_w(w, col, 5), bg1_at(x)) << w << " " << col;
      ASSERT_EQ(s.hud_w(w, col, 5), 0u) << w << " " << col;
      // BG3 keeps out of the margins on the HUD rows.
      ASSERT_EQ(s.scene_w(w, col, 10), bg1_at(x)) << w << " " << col;
    }
  }
  EXPECT_EQ(s.layers->captured_lines, 30u);
  EXPECT_EQ(s.layers->protected_lines, 0u);
  EXPECT_EQ(s.layers->hud_lines, 15u);  // BG3 on lines 1-15
  EXPECT_EQ(s.layers->hud_pixels, 15u * 64 + 8 * 8);
}

// With the whole OAM uploaded by the game every sprite pixel counts as HUD.
TEST(HudLayers, TagModeWithTheWholeOamMakesEverySpriteHud) {
  Scene s;
  mode1_race(s.ppu);
  s.layers->flags = {};
  s.layers->flags.hud_active = 1;
  s.layers->flags.screen_hud_tags = 1;
  s.layers->flags.oam_whole_upload = 1;
  s.frame_lines(1, 5);
  EXPECT_EQ(s.hud256(100, 5), kWhite | kOpaque);
  EXPECT_EQ(s.hud256(150, 5), kYellow | kOpaque);
  EXPECT_EQ(s.scene256(60, 5), bg1_at(60));
}

// OAM-range mode: sprites 0-46 (and 48-51 where 47 does not cover them) are HUD, BG3 on the top
// 48 lines, columns 174-241 on lines 19-30; the margins always go to the scene planes.
TEST(HudLayers, OamRangeModeTakesTheHudSpriteRanges) {
  struct Case {
    const char *what;
    int sprite;
    bool keep_47_51;
    bool hud;
  } cases[] = {{"sprite 3", 3, false, true},     {"sprite 46", 46, false, true}, {"sprite 48", 48, false, true},
               {"sprite 48 kept", 48, true, false}, {"sprite 47", 47, false, false}, {"sprite 60", 60, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    mode1_race(s.ppu);
    put_sprite(s.ppu, 3, 0, 0xE0, 0, false);
    put_sprite(s.ppu, c.sprite, 100, 1, 0x3001, false);
    s.layers->flags.hud_active = 1;
    s.layers->flags.hud_by_oam_ranges = 1;
    s.layers->flags.keep_sprites_47_51 = c.keep_47_51;
    s.frame_lines(1, 20);
    EXPECT_EQ(s.hud256(100, 5), c.hud ? kWhite | kOpaque : 0u);
    EXPECT_EQ(s.scene256(100, 5), c.hud ? 0u : kWhite);
    EXPECT_EQ(s.hud256(20, 5), kBlue | kOpaque);  // BG3
    EXPECT_EQ(s.hud256(180, 20), bg1_at(180) | kOpaque);  // the status column block
    EXPECT_EQ(s.scene256(173, 20), bg1_at(173));
    for (int w : kWidths) {
      EXPECT_EQ(s.scene_w(w, 3, 5), bg1_at(3 - margin_of(w))) << w;
      EXPECT_EQ(s.hud_w(w, 3, 5), 0u) << w;
    }
  }
}

// Anchoring moves the line's HUD to the outer edges of the wide pictures and shows the scene
// behind it in the centre.
TEST(HudLayers, AnchoredHudSticksToTheOuterEdges) {
  Scene s;
  mode1_race(s.ppu);
  s.layers->flags.hud_active = 1;
  s.layers->flags.race_hud_tags = 1;
  s.layers->flags.anchor_hud = 1;
  s.frame_lines(1, 5);
  for (int w : kWidths) {
    SCOPED_TRACE(w);
    const int m = margin_of(w);
    // The left half of the HUD at the left edge, the right half at the right edge.
    EXPECT_EQ(s.hud_w(w, 20, 5), kBlue | kOpaque);
    EXPECT_EQ(s.hud_w(w, 230 + (w - 256), 5), kBlue | kOpaque);
    // Behind it the re-rendered centre shows BG1.
    EXPECT_EQ(s.hud_w(w, m + 20, 5), 0u);
    EXPECT_EQ(s.scene_w(w, m + 20, 5), bg1_at(20));
    EXPECT_EQ(s.scene_w(w, m + 230, 5), bg1_at(230));
    // Sprites 0-19 are never moved.
    EXPECT_EQ(s.hud_w(w, m + 100, 5), kWhite | kOpaque);
    EXPECT_EQ(s.scene_w(w, m + 150, 5), kYellow);
  }
  // The 256 planes are not anchored.
  EXPECT_EQ(s.hud256(20, 5), kBlue | kOpaque);
}

// Scene sprites beyond the 256 view are drawn in the margins: X 256-326 on the right of the 398
// picture, and through the margin pre-pass further out in the 796 picture on both sides.
TEST(HudLayers, SceneSpritesOutsideTheViewShowInTheMargins) {
  struct Case {
    int x9;        // the sprite's 9-bit X
    int screen_x;  // where it lies on the wide line
    bool in_398;
  } cases[] = {{300, 300, true}, {412, -100, false}, {270, 270, true}, {480, -32, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x9);
    Scene s;
    mode1_race(s.ppu);
    put_sprite(s.ppu, 70, c.x9, 1, 0x3201, false);
    s.layers->flags.hud_active = 1;
    s.layers->flags.race_hud_tags = 1;
    s.frame_lines(1, 11);
    if (c.in_398) {
      EXPECT_EQ(s.scene_w(398, 71 + c.screen_x + 2, 5), kYellow);
    }
    EXPECT_EQ(s.scene_w(796, 270 + c.screen_x + 2, 5), kYellow);
    EXPECT_EQ(s.hud_w(796, 270 + c.screen_x + 2, 5), 0u);
    EXPECT_EQ(s.scene_w(796, 270 + c.screen_x + 2, 11), bg1_at(c.screen_x + 2));  // below the sprite
  }
}

// A sprite the game parks for the HUD filter (sprite index 0-67) never reaches the margins.
TEST(HudLayers, HudSpritesStayOutOfTheMargins) {
  Scene s;
  mode1_race(s.ppu);
  put_sprite(s.ppu, 3, 300, 1, 0x3001, false);
  s.layers->flags.hud_active = 1;
  s.layers->flags.race_hud_tags = 1;
  s.frame_lines(1, 5);
  EXPECT_EQ(s.scene_w(398, 71 + 302, 5), bg1_at(302));
  EXPECT_EQ(s.scene_w(796, 270 + 302, 5), bg1_at(302));
}

TEST(HudLayers, CaptureOamMarksOnlyTheRangesVisiblePixels) {
  Scene s;
  mode1_race(s.ppu);
  put_sprite(s.ppu, 10, 16, 1, 0x3001, false);  // under BG3 at x 16-23: not visible
  ppu_runLine(s.ppu, 0);
  ppu_runLine(s.ppu, 5);
  uint8_t mask[256] = {0};
  HovraLayersCaptureOam(s.layers, s.ppu, 5, 0, 68, mask);
  for (int x = 0; x < 256; x++) ASSERT_EQ(mask[x], x >= 100 && x < 108 ? 1 : 0) << x;
  uint8_t none[256] = {0};
  HovraLayersCaptureOam(s.layers, s.ppu, 5, 68, 60, none);  // sprite 70
  HovraLayersCaptureOam(s.layers, s.ppu, 5, 120, 20, none);  // a range past 127: refused
  int marked = 0;
  for (uint8_t m : none) marked += m;
  EXPECT_EQ(marked, 8);  // sprite 70 at 150-157
  // Without sprites on the main screen nothing is captured.
  s.ppu->regs.tm = 0x05;
  uint8_t off[256] = {0};
  HovraLayersCaptureOam(s.layers, s.ppu, 5, 0, 128, off);
  for (uint8_t m : off) ASSERT_EQ(m, 0);
}

// The panorama above the horizon is folded into BG1's 64-column map as bands of seven tile rows;
// the wide lines show its continuation: band row 5 holds part 0, rows 12, 19 and 26 parts 1-3.
// The 796 line renders twice: its left margin from pass 0, its right margin from pass 1.
TEST(HudLayers, PanoramaContinuesIntoTheMargins) {
  Scene s;
  mode1_race(s.ppu);
  Ppu *p = s.ppu;
  p->regs.bgsc[0] = 0x79;  // map at $7800, 64 x 32
  p->regs.vofs[0] = 36;    // band 0: line 5 shows tile row 5
  p->cgram[3] = bgr15(kMagenta);
  p->cgram[4] = bgr15(kCyan);
  for (int row = 0; row < 8; row++) {
    p->vram[0x6000 + 48 + row] = 0xFFFF;     // tile 3: colour 3
    p->vram[0x6000 + 64 + 8 + row] = 0x00FF;  // tile 4: colour 4
  }
  for (int part = 0; part < 4; part++)
    for (int k = 0; k < 32; k++) p->vram[0x7800 + 32 * (5 + 7 * part) + k] = (uint16_t)(1 + part);
  s.layers->flags.hud_active = 1;
  s.layers->flags.race_hud_tags = 1;
  s.frame_lines(1, 5);
  const uint32_t part_colour[4] = {kRed, kGreen, kMagenta, kCyan};
  struct Case {
    int width, x, part;
  } cases[] = {{398, -10, 3}, {398, 60, 0}, {398, 300, 1}, {796, -260, 2}, {796, -10, 3},
               {796, 300, 1}, {796, 520, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.x);
    EXPECT_EQ(s.scene_w(c.width, margin_of(c.width) + c.x, 5), part_colour[c.part]);
  }
  // The real unit's map is untouched.
  EXPECT_EQ(p->vram[0x7800 + 160 + 0x400], 0);
}

}  // namespace
