#include <gtest/gtest.h>

#include "bench/ppu_scene.h"
#include "hw/ws_shadow.h"
#include "ppu_fixture.h"

namespace {

// Mode 1 with BG1 and BG3 showing a pattern that tells most source columns apart: BG1 tile
// column c uses palette c & 7 and pixel colours (x & 7) + 1 + 7 x ((c >> 3) & 1). BG3 shows colour 1.
struct WideScene : PpuScene {
  uint16_t ref[256];
  explicit WideScene(int extra) : PpuScene(extra) {
    hide_sprites();
    p->regs.bgmode = 1;
    p->regs.bgsc[0] = 0x00;
    p->regs.bgsc[2] = 0x08;
    p->regs.bg12nba = 0x02;
    p->regs.bg34nba = 0x04;
    p->regs.obsel = 0x03;
    for (int half = 0; half < 2; half++) {
      uint8_t pix[8][8];
      for (int r = 0; r < 8; r++)
        for (int x = 0; x < 8; x++) pix[r][x] = (uint8_t)(x + 1 + 7 * half);
      tile(0x2000 + (half + 1) * 16, 4, 0, pix);
    }
    for (int row = 0; row < 32; row++)
      for (int col = 0; col < 32; col++) map(0, col, row, (uint16_t)((1 + ((col >> 3) & 1)) | (col & 7) << 10));
    tile(0x4000 + 8, 2, 1);
    fill_map(0x0800, 1);
    p->regs.tm = 0x01;
    for (int x = 0; x < 256; x++) ref[x] = (uint16_t)(0x8000 + ((x >> 3) & 7) * 16 + (x & 7) + 1 + 7 * ((x >> 6) & 1));
  }
  uint16_t src(int s) const { return ref[((s % 256) + 256) % 256]; }
};

TEST(PpuWidescreen, SetterClampsAndRefusals) {
  PpuScene s;
  Ppu *p = s.p;
  PpuSetExtraSpace(p, 1000);
  EXPECT_EQ(p->extra_space, 272);
  EXPECT_EQ(p->extra_left, 272);
  EXPECT_EQ(p->extra_right, 272);
  PpuSetExtraSideSpace(p, 300, -4, 20);
  EXPECT_EQ(p->extra_left, 272);
  EXPECT_EQ(p->extra_right, 0);
  EXPECT_EQ(p->extra_bottom, 16);
  PpuSetExtraSpaceCentered(p, 71);
  EXPECT_EQ(p->extra_space, 71);
  EXPECT_EQ(p->extra_left + p->extra_right, 0);

  PpuSetWsHudOamShiftRange(p, 120, 20);
  EXPECT_EQ(p->oam_shift_first, 120);
  EXPECT_EQ(p->oam_shift_count, 8);
  PpuSetWsHudOamShiftRange(p, 128, 5);
  EXPECT_EQ(p->oam_shift_first + p->oam_shift_count, 0);
  PpuSetWsHudOamShiftRange2(p, 3, 0);
  EXPECT_EQ(p->oam_shift2_count, 0);
  PpuSetWsHudOamShift(p, 500);
  EXPECT_EQ(p->oam_shift_count, 128);

  PpuSetWidescreenHudAlwaysVisible(p, 1);
  PpuSetWidescreenHudSplit(p, 40, 0, 200);
  EXPECT_EQ(p->hud_split, 0x80);
  EXPECT_EQ(p->hud_oam_band_line, 0);
  EXPECT_EQ(p->hud_left_end, 0);
  EXPECT_EQ(p->hud_right_start, 200);
  PpuSetWidescreenHudSplit(p, 0xC8, 32, 224);
  EXPECT_EQ(p->hud_split, 0x80 | 0x48);
  EXPECT_EQ(p->hud_oam_band_line, 0x48);

  PpuElasticSegment bad[2] = {{0, 128, -71, 100}, {128, 256, 90, 327}};
  PpuSetWidescreenLayerElasticBandSlot(p, 2, 1, 0, 224, bad, 2);
  EXPECT_EQ(p->elastic[2][1].count, 0);
  PpuElasticSegment good[2] = {{0, 128, -71, 100}, {128, 256, 100, 327}};
  PpuSetWidescreenLayerElasticBandSlot(p, 2, 1, 0, 224, good, 2);
  EXPECT_EQ(p->elastic[2][1].count, 2);
  PpuSetWidescreenLayerElasticBandSlot(p, 2, 1, 0, 224, good, 9);  // too many: cleared
  EXPECT_EQ(p->elastic[2][1].count, 0);
  PpuSetWidescreenLayerElasticBandSlot(p, 6, 1, 0, 224, good, 2);  // bad slot: ignored
  PpuSetWidescreenLayerElasticBandSlot(p, 0, 4, 0, 224, good, 2);  // bad layer: ignored
  PpuElasticSegment wide_src[1] = {{0, 300, 0, 256}};
  PpuSetWidescreenLayerElasticBand(p, 0, 0, 224, wide_src, 1);
  EXPECT_EQ(p->elastic[0][0].count, 0);
  EXPECT_EQ(PpuSetWidescreenLayerElasticSplitBandSlot(p, 0, 0, 0, 224, 40, 24, 216, 232), 0);
  EXPECT_EQ(PpuSetWidescreenLayerElasticSplitBandSlot(p, 0, 0, 0, 224, 0, 0, 0, 0), 1);
  EXPECT_EQ(p->elastic[0][0].count, 1);

  PpuSetWidescreenLayerAnchorBand(p, 1, 0, 30, 0, 100);  // left must be above 0
  EXPECT_EQ(p->anchor[0][1].end, 0);
  PpuSetWidescreenLayerAnchorBandSlot(p, 1, 1, 0, 30, 10, 100);
  EXPECT_EQ(p->anchor[1][1].right, 100);
  PpuSetWidescreenLayerWorldMirrorBand(p, 1, 5, 5, 0, 10);
  EXPECT_EQ(p->world_mirror[0][1].end, 0);
  PpuSetWidescreenLayerMask(p, 0xFF);
  EXPECT_EQ(p->ws_layer_mask, 0x0F);
  PpuSetWidescreenWindowExpansion(p, 0xFF, 0xFF);
  EXPECT_EQ(p->win_expand_mask, 0x3F);
  EXPECT_EQ(p->win_expand_mode, 3);
  PpuSetWidescreenLineEnhancer(p, nullptr, p);
  EXPECT_EQ(p->line_enhancer_ctx, nullptr);

  uint8_t hints[16];
  memset(hints, 0xFF, 16);
  PpuWsSetOamLeftHints(p, hints);
  EXPECT_EQ(p->left_hints_valid, 1);
  PpuWsSetOamLeftHints(p, nullptr);
  EXPECT_EQ(p->left_hints_valid, 0);
  EXPECT_EQ(p->left_hints[15], 0);

  // Setting the extra space again clears the per-layer policies but keeps the HUD settings.
  PpuSetWidescreenLayerClamp(p, 3);
  PpuSetExtraSpace(p, 71);
  EXPECT_EQ(p->clamp_mask, 0);
  EXPECT_EQ(p->anchor[1][1].right, 0);
  EXPECT_EQ(p->hud_split, 0x80 | 0x48);
}

TEST(PpuWidescreen, MarginPoliciesForBg1) {
  enum Policy { kContinue, kClamp, kMirror, kRepeat, kStretch, kRepeatBand, kClampBand, kMaskOther, kSplit };
  struct Case {
    const char *name;
    int extra;
    Policy policy;
    int x;
    int source;  // -1000: backdrop
  };
  const Case cases[] = {
      {"continue left 71", 71, kContinue, -1, 255},
      {"continue left edge 71", 71, kContinue, -71, 185},
      {"continue right 71", 71, kContinue, 326, 70},
      {"continue left edge 270", 270, kContinue, -270, -270},
      {"continue right edge 270", 270, kContinue, 525, 525},
      {"clamp", 71, kClamp, -1, -1000},
      {"clamp band", 71, kClampBand, 300, -1000},
      {"layer mask without the layer", 71, kMaskOther, -5, -1000},
      {"mirror near", 71, kMirror, -1, 0},
      {"mirror far", 71, kMirror, -71, 70},
      {"mirror right", 71, kMirror, 256, 255},
      {"mirror beyond 256 shows nothing", 270, kMirror, 525, -1000},
      {"repeat", 71, kRepeat, -1, 255},
      {"repeat right", 71, kRepeat, 300, 44},
      {"repeat band uses extra_space", 71, kRepeatBand, -60, 196},
      {"stretch left edge", 71, kStretch, -71, 0},
      {"stretch right edge", 71, kStretch, 326, 255},
      {"stretch middle", 71, kStretch, 128, 128},
      {"stretch 270 left", 270, kStretch, -270, 0},
      {"split left edge", 71, kSplit, -71, 0},
      {"split right edge", 71, kSplit, 326, 255},
      {"split middle", 71, kSplit, 100, 100},
  };
  for (const Case &c : cases) {
    WideScene s(c.extra);
    switch (c.policy) {
      case kContinue: break;
      case kClamp: PpuSetWidescreenLayerClamp(s.p, 1); break;
      case kClampBand: PpuSetWidescreenLayerClampBand(s.p, 0, 0, 100); break;
      case kMaskOther: PpuSetWidescreenLayerMask(s.p, 2); break;
      case kMirror: PpuSetWidescreenLayerMirror(s.p, 1); break;
      case kRepeat: PpuSetWidescreenLayerRepeat(s.p, 1); break;
      case kRepeatBand: PpuSetWidescreenLayerRepeatBand(s.p, 0, 0, 100); break;
      case kStretch: PpuSetWidescreenLayerStretchBand(s.p, 0, 0, 100); break;
      case kSplit: ASSERT_EQ(PpuSetWidescreenLayerElasticSplitBandSlot(s.p, 0, 0, 0, 100, 24, 40, 216, 232), 1); break;
    }
    s.line(5);
    if (c.source == -1000) EXPECT_EQ(s.main_at(c.x), 0x0500) << c.name;
    else EXPECT_EQ(s.main_at(c.x), s.src(c.source)) << c.name;
  }
}

TEST(PpuWidescreen, MarginsReachTheOutputRow) {
  WideScene s(270);
  s.color(6 * 16 + 10, 31, 0, 0);  // source 242: palette 6, colour 10
  s.line(1);
  EXPECT_EQ(s.px(0, -270), 0xFF0000u);
  EXPECT_NE(s.frame[0], 0xDEADBEEF);
  EXPECT_NE(s.frame[795], 0xDEADBEEF);
}

TEST(PpuWidescreen, Bg3MarginsOnlyFromTheWidenLine) {
  WideScene s(71);
  s.p->regs.tm = 0x04;
  s.line(5);
  EXPECT_EQ(s.main_at(-10), 0x0500);
  EXPECT_EQ(s.main_at(10), 0x1201);
  PpuSetWidescreenBg3Widen(s.p, 5);
  s.line(4);
  EXPECT_EQ(s.main_at(-10), 0x0500);
  s.line(5);
  EXPECT_EQ(s.main_at(-10), 0x1201);
}

TEST(PpuWidescreen, AnchorBandMovesHudPartsToTheEdges) {
  WideScene s(71);
  PpuSetWidescreenLayerAnchorBand(s.p, 0, 0, 40, 32, 224);
  s.line(5);
  struct Row { int x, source; };
  const Row rows[] = {{-71, 0}, {-40, 31}, {-39, -1000}, {31, -1000}, {32, 32}, {223, 223},
                      {224, -1000}, {294, -1000}, {295, 224}, {326, 255}};
  for (const Row &r : rows) {
    if (r.source == -1000) EXPECT_EQ(s.main_at(r.x), 0x0500) << r.x;
    else EXPECT_EQ(s.main_at(r.x), s.src(r.source)) << r.x;
  }
  s.line(50);  // outside the band the layer simply continues
  EXPECT_EQ(s.main_at(-39), s.src(-39));
}

TEST(PpuWidescreen, MarginGapShiftsTheMargins) {
  WideScene s(71);
  PpuSetWidescreenLayerMarginGap(s.p, 0, 8, 16);
  s.line(5);
  EXPECT_EQ(s.main_at(-1), s.src(-9));
  EXPECT_EQ(s.main_at(0), s.src(0));
  EXPECT_EQ(s.main_at(255), s.src(255));
  EXPECT_EQ(s.main_at(256), s.src(272));
}

TEST(PpuWidescreen, Bg3HudSplitAndHudRowVisibility) {
  WideScene s(71);
  PpuSetExtraSideSpace(s.p, 0, 0, 0);  // no game margins: only the HUD reaches the edges
  s.p->regs.tm = 0x05;
  s.color(1, 31, 31, 31);  // BG3 colour
  PpuSetWidescreenHudAlwaysVisible(s.p, 1);
  PpuSetWidescreenHudSplit(s.p, 20, 32, 224);
  s.line(5);
  EXPECT_EQ(s.main_at(-71), 0x1201);  // HUD left part at the left edge
  EXPECT_EQ(s.main_at(-30), 0x0500 | 0);
  EXPECT_EQ(s.px(4, -71), 0xFFFFFFu);
  EXPECT_EQ(s.px(4, -30), 0u);  // outside the picture and not BG3: black
  EXPECT_EQ(s.px(4, 300), 0xFFFFFFu);
  s.line(30);  // below the split: the margins keep what they held
  EXPECT_EQ(s.px(29, -71), 0xDEADBEEFu);
}

TEST(PpuWidescreen, WindowExpansionAndMarginEdges) {
  WideScene s(71);
  s.p->regs.w12sel = 0x02;
  s.p->regs.wh[0] = 0;
  s.p->regs.wh[1] = 255;
  PpuLineSpans sp;
  ppu_computeWindowSpans(&sp, s.p, 0, 5, 71, 71);
  EXPECT_EQ(sp.count, 1);  // a full-width window covers the margins too
  EXPECT_EQ(sp.mask, 1);
  s.p->regs.wh[0] = 10;
  s.p->regs.wh[1] = 20;
  PpuSetWidescreenWindowExpansion(s.p, 1, 1);
  ppu_computeWindowSpans(&sp, s.p, 0, 5, 71, 71);
  ASSERT_EQ(sp.count, 3);  // 10..20 grown by 71 on each side
  EXPECT_EQ(sp.edges[1], -61);
  EXPECT_EQ(sp.edges[2], 92);
  EXPECT_EQ(sp.mask, 2);
  s.p->regs.wh[0] = 200;
  s.p->regs.wh[1] = 255;
  ppu_computeWindowSpans(&sp, s.p, 0, 5, 71, 71);
  ASSERT_EQ(sp.count, 2);  // clamped to the line's right edge
  EXPECT_EQ(sp.edges[1], 129);
  EXPECT_EQ(sp.mask, 2);
}

void record_enhancer(Ppu *ppu, int line, int screen, void *ctx) {
  int *calls = (int *)ctx;
  calls[screen]++;
  ppu->main_line[kPpuLineOrigin - 1] = 0x0777;
}

TEST(PpuWidescreen, LineEnhancerAndViewportInsets) {
  WideScene s(71);
  int calls[2] = {0, 0};
  PpuSetWidescreenLineEnhancer(s.p, record_enhancer, calls);
  s.p->regs.ts = 0x01;
  s.p->regs.cgwsel = 0x02;
  s.p->regs.cgadsub = 0x01;
  s.line(5);
  EXPECT_EQ(calls[0], 1);
  EXPECT_EQ(calls[1], 1);
  EXPECT_EQ(s.main_at(-1), 0x0777);   // BG1 margins left to the enhancer
  EXPECT_EQ(s.main_at(-2), 0x0500);
  PpuSetWidescreenLayerViewportInset(s.p, 0, 16, 8);
  s.line(5);
  EXPECT_EQ(s.main_at(15), 0x0500);
  EXPECT_EQ(s.main_at(16), s.src(16));
  EXPECT_EQ(s.main_at(247), s.src(247));
  EXPECT_EQ(s.main_at(248), 0x0500);
  // Render flags that keep the viewport: the enhancer sees every layer in the margins and the
  // insets, as drawn without it.
  s.p->render_flags |= kPpuEnhancerKeepsViewport;
  s.line(5);
  EXPECT_EQ(calls[0], 3);
  EXPECT_EQ(s.main_at(-1), 0x0777);
  EXPECT_EQ(s.main_at(15), s.src(15));
  EXPECT_EQ(s.main_at(248), s.src(248));
  EXPECT_EQ(s.main_at(-2), s.src(-2));
}

TEST(PpuWidescreen, WorldMirrorReflectsAtBothEdges) {
  WideScene s(71);
  PpuSetWidescreenLayerWorldMirrorBand(s.p, 0, 0, 100, 0, 256);
  s.line(5);
  EXPECT_EQ(s.main_at(-1), s.src(0));
  EXPECT_EQ(s.main_at(-71), s.src(70));
  EXPECT_EQ(s.main_at(256), s.src(255));
  EXPECT_EQ(s.main_at(100), s.src(100));
}

// A Mode 7 line with margins, sprites and colour math with the sub screen, drawn whole and with
// kPpuMarginsOnly: the margins of the row and of the main line buffer agree, the centre of the
// row is left as it was (with mosaic the line buffer is still drawn whole). Without margins, kPpuKeepBgWords keeps the
// background words before the sprites, and a second unit given them by bg_words_from draws the
// same line without sprites of its own.
TEST(PpuWidescreen, Mode7MarginsOnlyAndKeptBackgroundWords) {
  struct Case {
    const char *name;
    uint8_t mosaic, m7sel, window;
  };
  const Case cases[] = {
      {"plain", 0x00, 0x00, 0}, {"flipped, outside transparent", 0x00, 0x81, 0},
      {"windowed", 0x00, 0xC0, 1}, {"mosaic", 0x31, 0x00, 0},
  };
  auto setup = [](PpuScene &s, const Case &c) {
    s.p->regs.bgmode = 7;
    s.p->regs.m7sel = c.m7sel;
    s.p->regs.mosaic = c.mosaic;
    s.p->regs.m7a = 0x0130;
    s.p->regs.m7b = 0x0021;
    s.p->regs.m7c = (uint16_t)-0x0040;
    s.p->regs.m7d = 0x00F0;
    s.p->regs.m7x = 0x0080;
    s.p->regs.m7y = 0x0070;
    s.p->regs.m7hofs = 0x1F05;
    s.p->regs.m7vofs = 0x0011;
    for (int i = 0; i < 0x4000; i++) s.p->vram[i] = (uint16_t)((i * 7 + (i >> 7) * 3) & 0xFF);
    for (int i = 0; i < 0x4000; i++) s.p->vram[i] |= (uint16_t)(((i * 13 + (i >> 6)) & 0xFF) << 8);
    for (int i = 0; i < 256; i++) s.color(i, i & 31, (i * 3) & 31, (i * 7) & 31);
    s.p->regs.tm = 0x11;
    s.p->regs.ts = 0x01;
    s.p->regs.cgwsel = 0x02;
    s.p->regs.cgadsub = 0x41;
    if (c.window) {
      s.p->regs.w12sel = 0x03;
      s.p->regs.wh[0] = 40;
      s.p->regs.wh[1] = 200;
      s.p->regs.tmw = 0x01;
    }
    s.p->regs.obsel = 0x03;
    s.hide_sprites();
    s.tile(0x6000 + 16, 4, 5);
    for (int k = 0; k < 6; k++) s.sprite(k, k * 50 - 20, 0, 0x3001);
  };
  for (const Case &c : cases) {
    PpuScene whole(71), part(71);
    setup(whole, c);
    setup(part, c);
    part.p->render_flags |= kPpuMarginsOnly;
    whole.line(0), part.line(0);
    whole.line(3), part.line(3);
    for (int x = -71; x < 0; x++) ASSERT_EQ(part.main_at(x), whole.main_at(x)) << c.name << " " << x;
    for (int x = 256; x < 256 + 71; x++) ASSERT_EQ(part.main_at(x), whole.main_at(x)) << c.name << " " << x;
    for (int x = 0; x < 398; x++) {
      if (x < 71 || x >= 71 + 256) {
        ASSERT_EQ(part.frame[2 * 398 + x], whole.frame[2 * 398 + x]) << c.name << " " << x;
      } else {
        ASSERT_EQ(part.frame[2 * 398 + x], 0xDEADBEEFu) << c.name << " " << x;
      }
    }
    for (int x = 0; x < 256 && c.mosaic; x++) ASSERT_EQ(part.main_at(x), whole.main_at(x)) << c.name << " " << x;

    PpuScene keep(0), take(0), plain(0);
    setup(keep, c), setup(take, c), setup(plain, c);
    keep.p->render_flags |= kPpuKeepBgWords;
    plain.hide_sprites();
    take.hide_sprites();
    keep.line(0), take.line(0), plain.line(0);
    keep.line(3);
    ASSERT_EQ(keep.p->bg_words_line, 3) << c.name;
    take.p->bg_words_from = keep.p->bg_words;
    take.line(3), plain.line(3);
    int sprite_columns = 0;
    for (int x = 0; x < 256; x++) sprite_columns += keep.main_at(x) != plain.main_at(x);
    ASSERT_GT(sprite_columns, 0) << c.name << ": the sprites show on the line";
    for (int x = 0; x < 256; x++) {
      ASSERT_EQ(take.main_at(x), plain.main_at(x)) << c.name << " " << x;
      ASSERT_EQ(take.px(2, x), plain.px(2, x)) << c.name << " " << x;
    }
    keep.p->regs.bgmode = 0;
    keep.line(4);
    EXPECT_EQ(keep.p->bg_words_line, 0) << c.name << ": a Mode 0 line keeps none";
  }
}

// A range capture is what a copy of the unit with every other sprite off the line captures in
// overlay slot 4 over columns 0-255: on crowded lines (the 32-sprite and 34-sliver limits bite
// inside a range), with the widescreen placement rules, rotation, interlace and no limits, and
// with one evaluation of the line serving a row of ranges.
TEST(PpuWidescreen, SpriteRangeCaptureIsTheRangeAlone) {
  uint32_t rng = 0x5EED1234u;
  auto next = [&rng]() {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return rng;
  };
  auto pick = [&next](int n) { return (int)(next() % (uint32_t)n); };
  std::vector<uint32_t> surf(256 * 224);
  int limited = 0;
  for (int c = 0; c < 60; c++) {
    SCOPED_TRACE(testing::Message() << "case " << c);
    PpuScene s(pick(3) == 0 ? 0 : pick(100));
    Ppu *p = s.p;
    for (int i = 0; i < 0x8000; i++) p->vram[i] = (uint16_t)(pick(4) ? next() : 0);
    p->regs.obsel = (uint8_t)next();
    p->regs.tm = 0x10;
    p->regs.setini = (uint8_t)(pick(5) == 0 ? 2 : 0);
    p->field = (uint8_t)pick(2);
    if (pick(3) == 0) p->regs.oamaddh = 0x80, p->regs.oamaddl = (uint8_t)next();
    if (pick(4) == 0) p->render_flags |= 8;
    if (pick(2)) {
      PpuSetExtraSideSpace(p, pick(p->extra_space + 1), pick(p->extra_space + 1), 0);
      PpuSetWsHudOamBand(p, pick(120), 1 + pick(100), 150 + pick(100));
      PpuSetWsHudOamShiftRange(p, pick(128), 1 + pick(60));
      PpuSetWidescreenHudAlwaysVisible(p, pick(2));
      uint8_t hints[16];
      for (uint8_t &h : hints) h = (uint8_t)next();
      PpuWsSetOamLeftHints(p, hints);
      for (uint8_t &h : hints) h = (uint8_t)next();
      PpuWsSetOamRightHints(p, pick(2) ? hints : nullptr);
    }
    const int line = 1 + pick(224);
    for (int sp = 0; sp < 128; sp++) {
      const int y = pick(4) ? (line - 1 - pick(32)) & 255 : (int)(next() & 255);
      s.sprite(sp, (int)(next() & 0x1FF), y, (uint16_t)next(), pick(2));
    }
    for (int l = 0; l < line; l++) ppu_runLine(p, l);  // the history of the frame so far
    PpuWsSpriteLine sl;
    PpuWsBeginSpriteLine(p, line, &sl);
    for (int k = 0; k < 8; k++) {
      const int first = pick(128), count = 1 + pick(128 - first);
      // got starts as a pattern that must survive outside the span.
      uint16_t got[256], alone[256];
      for (int x = 0; x < 256; x++) got[x] = (uint16_t)(0xE000 + x);
      int end = -1;
      const int begin = PpuWsCaptureSpriteLineRange(p, &sl, first, count, got, &end);
      ASSERT_TRUE(0 <= begin && begin <= end && end <= 256 && begin % 8 == 0 && end % 8 == 0);
      for (int x = 0; x < 256; x++) {
        if (x >= begin && x < end) continue;
        ASSERT_EQ(got[x], 0xE000 + x) << "outside the span, x " << x;
        got[x] = 0;
      }
      PpuWsCaptureSpriteRange(p, line, first, count, alone);
      Ppu *copy = ppu_init();
      memcpy(copy, p, sizeof *copy);
      for (int sp = 0; sp < 128; sp++)
        if (sp < first || sp >= first + count) copy->oam[2 * sp] = (uint16_t)(((line + 64) & 255) << 8);
      ASSERT_EQ(PpuBindOverlaySurface(copy, 4, surf.data(), 1024), 1);
      ASSERT_EQ(PpuSetOverlayCapture(copy, 4, 0, 0, 256, 224, 0), 1);
      copy->hist_last_line = (int16_t)(line - 1);
      ppu_runLine(copy, line);
      limited += copy->range_over || copy->time_over;
      for (int x = 0; x < 256; x++) {
        ASSERT_EQ(got[x], copy->obj_capture[kPpuLineOrigin + x]) << "range " << first << "+" << count << " x " << x;
        ASSERT_EQ(alone[x], got[x]) << "range " << first << "+" << count << " x " << x;
      }
      ppu_free(copy);
    }
  }
  EXPECT_GT(limited, 20);  // the limits bit often enough to be tested
}

// Tile-mode lines with margins drawn whole and with kPpuMarginsOnly (both margins, or one side
// alone): over the wanted columns the main and sub line buffers and the row agree, and the rest
// of the row is left as it was. The cases take every route the tile layers have into the
// margins: mosaic blocks of 3 and 5 (not dividing 256), 16 x 16 tiles, Modes 0 and 3, windows
// with sub-screen math, anchor bands, margin gaps, the policies drawn through a private line, an
// overlay capture slot, the BG3 HUD split, the shadow world map and the enhancer's viewport.
TEST(PpuWidescreen, TileLayersMarginsOnly) {
  struct Case {
    const char *name;
    void (*setup)(PpuScene &s);
    // The colour window allows colour math in the left or right margin (else nowhere there).
    bool math_left = false, math_right = false;
  };
  // Overlay surfaces of the scene being built (0 whole, 1 margins only).
  static std::vector<uint32_t> surfaces[2][2];
  static int building;
  const Case cases[] = {
      {"mode 1", [](PpuScene &) {}},
      {"mode 1, mosaic 3", [](PpuScene &s) { s.p->regs.mosaic = 0x27; }},
      {"16 x 16 tiles, mosaic 5", [](PpuScene &s) {
         s.p->regs.bgmode |= 0x70;
         s.p->regs.mosaic = 0x43;
       }},
      {"mode 0", [](PpuScene &s) {
         s.p->regs.bgmode = 0;
         s.p->regs.tm = 0x1F;
         s.p->regs.ts = 0x0A;
       }},
      {"mode 3", [](PpuScene &s) {
         s.p->regs.bgmode = 3;
         s.p->regs.ts = 0x03;
       }},
      {"anchor band and margin gap", [](PpuScene &s) {
         PpuSetWidescreenLayerAnchorBand(s.p, 0, 0, 100, 61, 183);
         PpuSetWidescreenLayerMarginGap(s.p, 1, 13, 21);
       }},
      {"mirror, repeat and elastic", [](PpuScene &s) {
         PpuSetWidescreenLayerMirror(s.p, 1);
         PpuSetWidescreenLayerRepeatBand(s.p, 1, 0, 100);
         PpuSetWidescreenLayerElasticSplitBandSlot(s.p, 0, 2, 0, 100, 40, 90, 150, 220);
         PpuSetWidescreenBg3Widen(s.p, 1);
       }},
      {"overlay capture", [](PpuScene &s) {
         for (int i = 0; i < 2; i++) {
           std::vector<uint32_t> &surface = surfaces[building][i];
           surface.assign((size_t)800 * 224, 0);
           ASSERT_EQ(PpuBindOverlaySurface(s.p, i, surface.data(), 3200), 1);
           ASSERT_EQ(PpuSetOverlayCapture(s.p, i, i ? -40 : 200, 0, 120, 100, i), 1);
         }
       }},
      {"BG3 HUD split", [](PpuScene &s) {
         PpuSetWidescreenHudSplit(s.p, 40, 70, 190);
         PpuSetWidescreenHudAlwaysVisible(s.p, 1);
       }},
      {"shadow world map", [](PpuScene &s) {
         WsShadowSetWorld(0, 4000, 64);
         WsShadowFrame(s.p);
         for (int c = 400; c < 700; c++)
           for (int r = 0; r < 512; r++) WsShadowPrefillTile(0, c, r, (uint16_t)(c * 7 + r * 131));
         WsShadowSetWorld(0, 4000, 64);
         WsShadowFrame(s.p);
       }},
      {"viewport insets", [](PpuScene &s) {
         PpuSetWidescreenLineEnhancer(s.p, [](Ppu *, int, int, void *) {}, nullptr);
         PpuSetWidescreenLayerViewportInset(s.p, 1, 9, 22);
       }},
      {"colour math in the margins", [](PpuScene &s) { s.p->regs.wobjsel = 0x30; }, true, true},
      {"colour math in the left margin", [](PpuScene &s) { s.p->regs.wh[0] = 0; }, true, false},
  };
  auto build = [](PpuScene &s, const Case &c) {
    uint32_t rng = 0x2F6B1D3u;
    auto next = [&rng] {
      rng ^= rng << 13, rng ^= rng >> 17, rng ^= rng << 5;
      return rng;
    };
    for (uint16_t &v : s.p->vram) v = (uint16_t)next();
    for (uint16_t &v : s.p->cgram) v = (uint16_t)(next() & 0x7FFF);
    PpuRegs *r = &s.p->regs;
    r->bgmode = 0x09;
    r->bgsc[0] = 0x01, r->bgsc[1] = 0x09, r->bgsc[2] = 0x12, r->bgsc[3] = 0x1B;
    r->bg12nba = 0x32, r->bg34nba = 0x05;
    r->obsel = 0x63;
    for (int l = 0; l < 4; l++) r->hofs[l] = (uint16_t)(next() & 0x3FF), r->vofs[l] = (uint16_t)(next() & 0x3FF);
    r->tm = 0x17, r->ts = 0x12;
    r->cgwsel = 0x12, r->cgadsub = 0x43;
    r->w12sel = 0x23, r->w34sel = 0x02, r->wobjsel = 0x20;
    r->wh[0] = 40, r->wh[1] = 200, r->wh[2] = 90, r->wh[3] = 170;
    r->wbglog = 0x04, r->tmw = 0x02, r->tsw = 0x12;
    for (int k = 0; k < 128; k++) s.sprite(k, (int)(next() % 512), (int)(next() % 8), (uint16_t)next(), (int)(next() & 1));
    c.setup(s);
  };
  const uint32_t sides[3] = {0, kPpuMarginsLeftOnly, kPpuMarginsRightOnly};
  // With kPpuRowOnly the sub screen is drawn only when the row reads it somewhere, and else
  // its line buffer is left as it was.
  const uint16_t kUntouched = 0xABCD;
  for (const Case &c : cases) {
    for (int extra : {71, 270}) {
      for (uint32_t side : sides) {
        for (uint32_t row_only : {0u, (uint32_t)kPpuRowOnly}) {
          SCOPED_TRACE(testing::Message() << c.name << ", extra " << extra << ", sides " << side << ", row only "
                                          << (row_only != 0));
          WsShadowClearForTests();
          for (auto &scene_surfaces : surfaces)
            for (std::vector<uint32_t> &surface : scene_surfaces) surface.clear();
          PpuScene whole(extra), part(extra);
          building = 0;
          build(whole, c);
          building = 1;
          build(part, c);
          part.p->render_flags |= kPpuMarginsOnly | side | row_only;
          whole.line(0), part.line(0);
          for (uint16_t &v : part.p->sub_line) v = kUntouched;
          whole.line(5), part.line(5);
          const int w = 256 + 2 * extra;
          const bool sub_drawn = !row_only || (side != kPpuMarginsRightOnly && c.math_left) ||
                                 (side != kPpuMarginsLeftOnly && c.math_right);
          for (int x = -extra; x < 256 + extra; x++) {
            const bool wanted = x < 0 ? side != kPpuMarginsRightOnly : x >= 256 && side != kPpuMarginsLeftOnly;
            const uint32_t got = part.frame[4 * w + extra + x];
            if (!wanted) {
              ASSERT_EQ(got, 0xDEADBEEFu) << x;
              continue;
            }
            ASSERT_EQ(part.main_at(x), whole.main_at(x)) << x;
            const uint16_t sub = part.p->sub_line[x + kPpuLineOrigin];
            ASSERT_EQ(sub, sub_drawn ? whole.p->sub_line[x + kPpuLineOrigin] : kUntouched) << x;
            ASSERT_EQ(got, whole.frame[4 * w + extra + x]) << x;
          }
          for (int i = 0; i < 2; i++) ASSERT_EQ(surfaces[1][i], surfaces[0][i]) << "overlay " << i;
        }
      }
    }
  }
  WsShadowClearForTests();
}

}  // namespace

// Mode 1 lines that keep their background words draw the same picture as without (the sprites
// merged after the backgrounds), and a unit given those words, with or without BG3 and with some
// sprites gone, draws what it would have drawn itself, on both screens.
TEST(PpuWidescreen, Mode1KeptBackgroundWords) {
  struct Case {
    const char *name;
    uint32_t seed;
    uint8_t bgmode, cgwsel, cgadsub;
  };
  const Case cases[] = {
      {"BG3 on top, sub screen", 0x1234567u, 0x09, 0x12, 0x43},
      {"BG3 below, sub screen", 0x7654321u, 0x01, 0x02, 0x87},
      {"fixed colour only", 0x0BADF00Du, 0x09, 0x00, 0x15},
  };
  for (const Case &c : cases) {
    PpuScene keep(0), plain(0);
    for (PpuScene *s : {&keep, &plain}) {
      scene_mode1(s->p, c.seed);
      s->p->regs.bgmode = c.bgmode;
      s->p->regs.cgwsel = c.cgwsel;
      s->p->regs.cgadsub = c.cgadsub;
      s->p->regs.ts = 0x17;
    }
    keep.p->render_flags |= kPpuKeepBgWords;
    keep.line(0), plain.line(0);
    for (int line = 1; line <= 40; line++) {
      SCOPED_TRACE(testing::Message() << c.name << " line " << line);
      keep.line(line), plain.line(line);
      ASSERT_EQ(keep.p->bg_words_line, line);
      ASSERT_EQ(keep.p->bg_sub_words_line, (c.cgwsel & 2) ? line : 0);
      for (int x = 0; x < 256; x++) {
        ASSERT_EQ(keep.main_at(x), plain.main_at(x)) << x;
        ASSERT_EQ(keep.px(line - 1, x), plain.px(line - 1, x)) << x;
      }
      // Units that differ from the keeper in their sprites and (with `no_bg3`) without BG3.
      for (int no_bg3 = 0; no_bg3 < 2; no_bg3++) {
        PpuScene take(0), whole(0);
        for (PpuScene *s : {&take, &whole}) {
          memcpy(&s->p->regs, &keep.p->regs, sizeof s->p->regs);
          memcpy(s->p->vram, keep.p->vram, sizeof s->p->vram);
          memcpy(s->p->cgram, keep.p->cgram, sizeof s->p->cgram);
          memcpy(s->p->oam, keep.p->oam, sizeof s->p->oam);
          memcpy(s->p->oam_high, keep.p->oam_high, sizeof s->p->oam_high);
          for (int k = 0; k < 128; k += 3) s->sprite(k, 256, 240, 0);
          if (no_bg3) s->p->regs.tm &= (uint8_t)~4, s->p->regs.ts &= (uint8_t)~4;
          s->line(0);
        }
        take.p->bg_words_from = no_bg3 ? keep.p->bg_words_no_bg3 : keep.p->bg_words;
        if (keep.p->bg_sub_words_line == line)
          take.p->bg_sub_words_from = no_bg3 ? keep.p->bg_sub_words_no_bg3 : keep.p->bg_sub_words;
        take.line(line), whole.line(line);
        for (int x = 0; x < 256; x++) {
          ASSERT_EQ(take.main_at(x), whole.main_at(x)) << "without BG3 " << no_bg3 << " column " << x;
          ASSERT_EQ(take.px(line - 1, x), whole.px(line - 1, x)) << "without BG3 " << no_bg3 << " column " << x;
        }
      }
    }
  }
}
