// The overlay canvas: clipping of every operation, disc and glyph shapes, the blended copy, the
// aspect fit and the frame scale.
#include "host/features/overlay_canvas.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/features/font8x8.h"

namespace {

// No canvas operation produces kInk unless asked to, so counting kInk pixels counts exactly the
// pixels that were drawn.
constexpr uint32_t kBg = 0xFF000000u, kInk = 0xFF12AB34u;

struct Canvas {
  int w, h;
  std::vector<uint32_t> px;
  // Pixels are stored row-major, with the pitch equal to the width. The size is computed in size_t
  // so that width × height cannot overflow an int.
  Canvas(int width, int height, uint32_t fill = kBg) : w(width), h(height), px((size_t)width * height, fill) {}
  uint32_t at(int x, int y) const { return px[(size_t)y * w + x]; }
  int count(uint32_t colour) const {
    int n = 0;
    for (uint32_t p : px) n += p == colour;
    return n;
  }
  // The bounding box of the pixels of one colour: x0, y0, x1, y1 inclusive.
  void bounds(uint32_t colour, int *x0, int *y0, int *x1, int *y1) const {
    *x0 = w, *y0 = h, *x1 = -1, *y1 = -1;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (at(x, y) == colour) {
          if (x < *x0) *x0 = x;
          if (y < *y0) *y0 = y;
          if (x > *x1) *x1 = x;
          if (y > *y1) *y1 = y;
        }
  }
};

TEST(OverlayCanvas, FillRectClipsToTheCanvas) {
  struct Case {
    int x, y, w, h;
    int expected;
  } cases[] = {
      {2, 3, 4, 5, 20},
      {-2, -3, 6, 5, 4 * 2},      // half outside to the top-left
      {14, 10, 10, 10, 2 * 2},    // half outside to the bottom-right (16 x 12 canvas)
      {16, 0, 4, 4, 0},           // entirely outside
      {-10, -10, 5, 5, 0},
      {0, 0, 0, 5, 0},            // no width
      {0, 0, 5, -1, 0},
      {-1000000000, -1000000000, 2000000000, 2000000000, 16 * 12},
  };
  for (const Case &c : cases) {
    Canvas cv(16, 12);
    snes_ovl_fill_rect(cv.px.data(), cv.w, cv.h, c.x, c.y, c.w, c.h, kInk);
    EXPECT_EQ(cv.count(kInk), c.expected) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
}

TEST(OverlayCanvas, StrokeRectDrawsAOnePixelOutline) {
  Canvas cv(16, 12);
  snes_ovl_stroke_rect(cv.px.data(), cv.w, cv.h, 2, 2, 5, 4, kInk);
  // A 5 x 4 outline has top and bottom rows of 5 pixels each, plus 2 inner pixels on each side: 14
  // in total. Its corners are (2, 2) and (6, 5).
  EXPECT_EQ(cv.count(kInk), 2 * 5 + 2 * 2);
  EXPECT_EQ(cv.at(2, 2), kInk);
  EXPECT_EQ(cv.at(6, 5), kInk);
  EXPECT_EQ(cv.at(4, 3), kBg) << "the inside stays";

  Canvas clipped(16, 12);
  snes_ovl_stroke_rect(clipped.px.data(), clipped.w, clipped.h, -2, -2, 6, 6, kInk);
  // The rectangle spans −2 to 3. Only row 3 (columns 0–3, 4 pixels) and column 3 (rows 0–2, 3
  // pixels) fall on the canvas, 7 pixels in all.
  EXPECT_EQ(clipped.count(kInk), 4 + 3) << "only the bottom row and right column are inside";
}

TEST(OverlayCanvas, DiscsCoverThePixelsWithinTheRadius) {
  struct Case {
    int r;
    int expected;
  } cases[] = {{-1, 0}, {0, 1}, {1, 5}, {2, 13}};
  for (const Case &c : cases) {
    Canvas cv(32, 32);
    snes_ovl_fill_disc(cv.px.data(), cv.w, cv.h, 10, 10, c.r, kInk);
    EXPECT_EQ(cv.count(kInk), c.expected) << c.r;
  }
  Canvas cv(32, 32);
  snes_ovl_fill_disc(cv.px.data(), cv.w, cv.h, 15, 15, 9, kInk);
  int row = 0;
  for (int x = 0; x < 32; x++) row += cv.at(x, 15) == kInk;
  // A radius of 9 gives the middle row 19 pixels, from 6 to 24. On the top row, y = 6, only the
  // centre column qualifies, since 1 + 81 > 81.
  EXPECT_EQ(row, 19);
  int top = 0;
  for (int x = 0; x < 32; x++) top += cv.at(x, 6) == kInk;
  EXPECT_EQ(top, 1);
  EXPECT_EQ(cv.at(15, 6), kInk);
  EXPECT_EQ(cv.at(15, 5), kBg);

  Canvas edge(8, 8);
  snes_ovl_fill_disc(edge.px.data(), edge.w, edge.h, 0, 0, 1, kInk);
  // The centre, the pixel to its right and the pixel below it lie on the canvas; the pixels at −1
  // are cut.
  EXPECT_EQ(edge.count(kInk), 3) << "a disc at the corner draws its inside part";
}

TEST(OverlayCanvas, TextUsesUpperCaseGlyphsAndQuestionMarks) {
  Canvas ab(64, 24), AB(64, 24);
  snes_ovl_draw_text(ab.px.data(), ab.w, ab.h, 0, 2, "ab", kInk, 2);
  snes_ovl_draw_text(AB.px.data(), AB.w, AB.h, 0, 2, "AB", kInk, 2);
  EXPECT_EQ(ab.px, AB.px) << "lower case draws the upper-case glyphs";
  // "B" starts 16 pixels after "A": its glyph's set bits, doubled.
  const uint8_t *b = font8x8_glyph('B');
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++)
      ASSERT_EQ(ab.at(16 + 2 * c + 1, 2 + 2 * r + 1) == kInk, (b[r] >> c & 1) != 0) << r << "," << c;

  for (const char *odd : {"{", "\x7f", "\x90", "\x01"}) {
    Canvas q(8, 8), mark(8, 8);
    snes_ovl_draw_text(q.px.data(), q.w, q.h, 0, 0, odd, kInk, 1);
    snes_ovl_draw_text(mark.px.data(), mark.w, mark.h, 0, 0, "?", kInk, 1);
    // Each of these characters draws exactly the same pixels as "?".
    EXPECT_EQ(q.px, mark.px) << (int)(unsigned char)odd[0];
  }

  Canvas none(8, 8);
  // A null text draws nothing, and scale 0 draws nothing.
  snes_ovl_draw_text(none.px.data(), none.w, none.h, 0, 0, nullptr, kInk, 1);
  snes_ovl_draw_char(none.px.data(), none.w, none.h, 0, 0, 'A', kInk, 0);
  // At scale 3 this text's columns reach x = 212 and so cross the canvas. Its rows, however, run
  // from −100 to −77, entirely above it, so nothing is drawn.
  snes_ovl_draw_text(none.px.data(), none.w, none.h, -100, -100, "AAAAAAAAAAAAA", kInk, 3);
  EXPECT_EQ(none.count(kInk), 0);
}

// Text that starts left of the canvas draws the columns that fall inside it: "*" has its only
// column-7 pixel in row 3, so with the glyph's last column alone inside, that one square shows.
TEST(OverlayCanvas, TextPartlyLeftOfTheCanvasDrawsItsInsideColumns) {
  ASSERT_EQ(font8x8_glyph('*')[3], 0xFF);
  // This checks the font precondition the cases rely on: row 3 of "*" is full, and bit 7 (the last
  // column) is set in no other row.
  for (int k = 0; k < 8; k++) ASSERT_EQ(font8x8_glyph('*')[k] & 0x80, k == 3 ? 0x80 : 0) << k;
  const struct {
    const char *text;
    int x, scale;
    int squares;  // ink pixels: the last column's one square
  } cases[] = {
      {"*", -7, 1, 1},
      {"*", -14, 2, 4},
      {"*", -21, 3, 9},
      {"**", -15, 1, 1},  // the first glyph wholly outside, the second's last column inside
      {"*", -8, 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.x << " scale " << c.scale);
    Canvas cv(16, 32);
    snes_ovl_draw_text(cv.px.data(), cv.w, cv.h, c.x, 4, c.text, kInk, c.scale);
    EXPECT_EQ(cv.count(kInk), c.squares);
    if (c.squares) {
      int x0, y0, x1, y1;
      cv.bounds(kInk, &x0, &y0, &x1, &y1);
      EXPECT_EQ(x0, 0);
      EXPECT_EQ(x1, c.scale - 1);
      // Row 3 of the glyph covers rows 4 + 3 × scale through 4 + 4 × scale − 1.
      EXPECT_EQ(y0, 4 + 3 * c.scale);
      EXPECT_EQ(y1, 4 + 4 * c.scale - 1);
    }
  }
}

TEST(OverlayCanvas, ButtonIsARingAroundADarkDiscWithItsLetter) {
  Canvas cv(24, 24);
  snes_ovl_draw_button(cv.px.data(), cv.w, cv.h, 2, 2, 'A', kInk);
  int x0, y0, x1, y1;
  cv.bounds(kInk, &x0, &y0, &x1, &y1);
  EXPECT_EQ(x0, 2);
  EXPECT_EQ(y0, 2);
  // The ink spans columns and rows 2 through 20, a ring 19 pixels across with its centre at (11,
  // 11).
  EXPECT_EQ(x1, 20);
  EXPECT_EQ(y1, 20);
  EXPECT_EQ(cv.at(11, 2), kInk) << "the ring's top";
  EXPECT_EQ(cv.at(11, 3), 0xFF171B25u) << "the dark disc inside";
  // The letter at (x + 5, y + 5).
  const uint8_t *a = font8x8_glyph('A');
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++)
      if (a[r] >> c & 1) {
        // The letter starts 5 pixels inside the button's corner, (2 + 5, 2 + 5), and is drawn at
        // scale 1.
        ASSERT_EQ(cv.at(7 + c, 7 + r), kInk);
      }
}

TEST(OverlayCanvas, PanelCopyBlendsBySourceAlpha) {
  struct Case {
    uint32_t src, dst, expected;
  } cases[] = {
      {0x80000000u, 0xFFFFFFFFu, 0xFF7F7F7Fu},  // alpha 128 black over white
      {0x00123456u, 0xFF808080u, 0xFF808080u},  // alpha 0 keeps the destination
      {0xFF123456u, 0x00808080u, 0xFF123456u},  // alpha 255 replaces it
      {0x40FF0000u, 0xFF0000FFu, 0xFF4000BFu},
      {0xFE000000u, 0xFFFFFFFFu, 0xFF010101u},  // alpha 254 still blends: floor(255 x 1 / 255)
      {0x01FFFFFFu, 0xFF000000u, 0xFF010101u},  // alpha 1: floor(255 x 1 / 255)
  };
  for (const Case &c : cases) {
    uint32_t dst = c.dst;
    // Arguments: the destination with a pitch of 4 bytes and size 1 x 1, the 1 x 1 source, and the
    // target rectangle at (0, 0) of size 1 x 1.
    snes_ovl_blit_panel_rect(&dst, 4, 1, 1, &c.src, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(dst, c.expected) << std::hex << c.src << " over " << c.dst;
  }
}

TEST(OverlayCanvas, PanelCopyScalesClipsAndRefusesBadSizes) {
  // A 2 x 2 source into 4 x 4 at (3, 3) of a 6 x 6 canvas with a padded pitch.
  const uint32_t src[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
  const int pitch_words = 8;
  std::vector<uint32_t> dst(6 * pitch_words, kBg);
  // The pitch is passed in bytes. The 4 x 4 target at (3, 3) is clipped to columns and rows 3–5,
  // and each source pixel covers 2 x 2: destination (5, 3) is offset (2, 0), which maps to source
  // pixel 1.
  snes_ovl_blit_panel_rect(dst.data(), pitch_words * 4, 6, 6, src, 2, 2, 3, 3, 4, 4);
  auto at = [&](int x, int y) { return dst[(size_t)y * pitch_words + x]; };
  EXPECT_EQ(at(3, 3), src[0]);
  EXPECT_EQ(at(4, 4), src[0]);
  EXPECT_EQ(at(5, 3), src[1]);
  EXPECT_EQ(at(3, 5), src[2]);
  EXPECT_EQ(at(5, 5), src[3]);
  EXPECT_EQ(at(6, 3), kBg) << "the padding beyond the width stays";
  EXPECT_EQ(at(2, 3), kBg);

  std::vector<uint32_t> neg(4 * 4, kBg);
  snes_ovl_blit_panel_rect(neg.data(), 16, 4, 4, src, 2, 2, -2, -2, 4, 4);
  // Destination (0, 0) is offset (2, 2) into the target, which maps to source pixel (1, 1), that
  // is src[3].
  EXPECT_EQ(neg[0], src[3]) << "the part left of and above the canvas is cut";

  std::vector<uint32_t> untouched(4 * 4, kBg);
  // Each call is refused: a zero pitch, a null source, a zero source width, a zero target height,
  // and a negative source height in the fitted copy.
  snes_ovl_blit_panel_rect(untouched.data(), 0, 4, 4, src, 2, 2, 0, 0, 4, 4);
  snes_ovl_blit_panel_rect(untouched.data(), 16, 4, 4, nullptr, 2, 2, 0, 0, 4, 4);
  snes_ovl_blit_panel_rect(untouched.data(), 16, 4, 4, src, 0, 2, 0, 0, 4, 4);
  snes_ovl_blit_panel_rect(untouched.data(), 16, 4, 4, src, 2, 2, 0, 0, 4, 0);
  snes_ovl_blit_panel(untouched.data(), 16, 4, 4, src, 2, -1);
  EXPECT_EQ(untouched, std::vector<uint32_t>(4 * 4, kBg));
}

TEST(OverlayCanvas, PanelFitKeepsTheAspectAndCentres) {
  struct Case {
    int sw, sh, dw, dh;
    int x, y, w, h;
  } cases[] = {
      {256, 224, 512, 512, 0, 32, 512, 448},
      {256, 224, 512, 224, 128, 0, 256, 224},
      {128, 112, 128, 112, 0, 0, 128, 112},
      {4, 2, 7, 7, 0, 2, 7, 3},
  };
  for (const Case &c : cases) {
    std::vector<uint32_t> src((size_t)c.sw * c.sh, kInk);
    Canvas cv(c.dw, c.dh);
    snes_ovl_blit_panel(cv.px.data(), c.dw * 4, c.dw, c.dh, src.data(), c.sw, c.sh);
    int x0, y0, x1, y1;
    cv.bounds(kInk, &x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, c.x) << c.sw << "x" << c.sh << " in " << c.dw << "x" << c.dh;
    EXPECT_EQ(y0, c.y);
    EXPECT_EQ(x1 - x0 + 1, c.w);
    EXPECT_EQ(y1 - y0 + 1, c.h);
    // The count equals w × h, so the copy is a solid rectangle with no gaps or stray pixels.
    EXPECT_EQ(cv.count(kInk), c.w * c.h);
  }
}

TEST(OverlayCanvas, UpscaleFillsTheDestinationByNearestNeighbour) {
  // A 3 x 2 source with a padded pitch into 7 x 5.
  const int src_pitch_words = 4;
  // The source pitch is 16 bytes for 3 used columns. The fourth word of each row is padding and
  // must never be sampled.
  std::vector<uint32_t> src(2 * src_pitch_words, 0);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) src[(size_t)y * src_pitch_words + x] = 0xFF000000u | (uint32_t)(y * 16 + x);
  Canvas cv(7, 5);
  snes_ovl_upscale_frame(cv.px.data(), 28, 7, 5, src.data(), src_pitch_words * 4, 3, 2);
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 7; j++)
      ASSERT_EQ(cv.at(j, i), 0xFF000000u | (uint32_t)((2 * i / 5) * 16 + 3 * j / 7)) << j << "," << i;

  Canvas untouched(7, 5);
  // A null destination must simply return; there is no picture to check.
  snes_ovl_upscale_frame(nullptr, 28, 7, 5, src.data(), 16, 3, 2);
  // Each refused call leaves the whole picture as it was.
  const struct {
    const char *what;
    bool source;
    int dst_pitch, dst_width, dst_height, src_pitch, src_width, src_height;
  } refused[] = {
      {"no source", false, 28, 7, 5, 16, 3, 2},          {"source pitch 0", true, 28, 7, 5, 0, 3, 2},
      {"source width 0", true, 28, 7, 5, 16, 0, 2},      {"source height 0", true, 28, 7, 5, 16, 3, 0},
      {"destination pitch 0", true, 0, 7, 5, 16, 3, 2},  {"destination pitch -28", true, -28, 7, 5, 16, 3, 2},
      {"destination width 0", true, 28, 0, 5, 16, 3, 2}, {"destination height -1", true, 28, 7, -1, 16, 3, 2},
  };
  for (const auto &r : refused) {
    snes_ovl_upscale_frame(untouched.px.data(), r.dst_pitch, r.dst_width, r.dst_height, r.source ? src.data() : nullptr,
                           r.src_pitch, r.src_width, r.src_height);
    // All 7 × 5 = 35 pixels must still be background.
    EXPECT_EQ(untouched.count(kBg), 35) << r.what;
  }
}

}  // namespace
