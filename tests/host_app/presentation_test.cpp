// The visual styles on pixels computed by hand, and the presentation on SDL's dummy video
// driver: composition, validation, the legacy picture's place and screenshot names.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <SDL3/SDL.h>

#include <string>
#include <vector>

#include "host/presentation.h"
#include "host/visual_style.h"
#include "tests/host_app/app_fixture.h"
#include "tests/support/env_guard.h"

// Tests the visual styles and the SDL presentation. Style checks run HovraStyleApply on small
// planes and compare against colours computed by hand, within 1 per channel. Presentation checks
// open a window on SDL's dummy video driver, upload the game picture and HUD, and draw. The
// presentation then compares what it drew with the expected pixels, reporting the first difference
// through SDL_GetError. The last test saves screenshots and decodes one to check the legacy
// picture's centring and the file names.
static uint32_t rgb(int r, int g, int b) { return (uint32_t)(r << 16 | g << 8 | b); }

// One colour over a whole 256 x 224 plane, styled; the pixel at the centre.
static uint32_t styled_uniform(int style, uint32_t colour) {
  // A uniform plane gives every pixel the same neighbourhood, so the centre pixel shows the colour
  // transform plus the glow of a uniform field, far from any edge.
  std::vector<uint32_t> src(256 * 224, colour), dst(256 * 224);
  HovraStyleApply(style, src.data(), dst.data(), 256, 224, 0);
  return dst[112 * 256 + 128];
}

// Allows 1 per colour channel for rounding and requires the output alpha to be opaque.
static void expect_near(uint32_t got, uint32_t want) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int g = (int)((got >> shift) & 255), w = (int)((want >> shift) & 255);
    EXPECT_LE(abs(g - w), 1) << std::hex << got << " vs " << want;
  }
  EXPECT_EQ(got >> 24, 0xFFu);
}

// The grey cases are the channel times its luminance weight: 255 × 0.2126 = 54.2, 255 × 0.7152 =
// 182.4 and 255 × 0.0722 = 18.4, giving the expected 54, 182 and 18.
TEST(VisualStyle, HandComputedPixels) {
  struct Case {
    int style;
    uint32_t in, out;
  } cases[] = {
      {0, rgb(12, 34, 56), rgb(12, 34, 56)},
      {3, rgb(255, 0, 0), rgb(54, 54, 54)},      // 0.2126
      {3, rgb(0, 255, 0), rgb(182, 182, 182)},   // 0.7152
      {4, rgb(0, 0, 255), rgb(18, 18, 18)},      // 0.0722
      {2, rgb(200, 100, 50), rgb(211, 56, 0)},   // amount 4/3, then the contrast curve
      {2, rgb(30, 60, 90), rgb(0, 34, 82)},      // amount capped at 1.85
      {2, rgb(255, 0, 0), rgb(255, 0, 0)},
      {1, rgb(50, 100, 150), rgb(41, 99, 158)},  // graded only: no channel above 0.65
      {1, rgb(100, 150, 200), rgb(99, 161, 223)},// graded plus the glow of a uniform field
      {1, rgb(255, 255, 255), rgb(255, 255, 255)},
      {1, rgb(0, 0, 0), rgb(0, 0, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " in " << std::hex << c.in);
    expect_near(styled_uniform(c.style, c.in), c.out);
  }
}

// On a 398-wide plane the last argument, 71, marks where the 256-pixel central picture starts;
// glow spreads from margin pixels into the margin and from central pixels around them, but never
// from a margin pixel into the central picture.
TEST(VisualStyle, GlowOfTheCentralPictureNeverTakesMarginPixels) {
  std::vector<uint32_t> src(398 * 224, 0), dst(398 * 224);
  src[100 * 398 + 70] = 0xFFFFFF;  // a bright margin pixel beside the central picture
  src[100 * 398 + 200] = 0xFFFFFF;
  HovraStyleApply(1, src.data(), dst.data(), 398, 224, 71);
  EXPECT_EQ(dst[100 * 398 + 71] & 0xFFFFFF, 0u) << "column 71 is central: no glow from column 70";
  expect_near(dst[100 * 398 + 69], rgb(3, 3, 3));  // 0.18 x 6 / 81
  expect_near(dst[100 * 398 + 201], rgb(3, 3, 3));
  expect_near(dst[101 * 398 + 201], rgb(2, 2, 2));  // 0.18 x 4 / 81
  EXPECT_EQ(dst[100 * 398 + 203] & 0xFFFFFF, 0u) << "the tent reaches two pixels";
}

// A plane of many distinct colours: every pixel gets its own colour's result, whichever colours
// share a place in the style's colour cache. The colours stay below the glow threshold.
TEST(VisualStyle, EveryPixelTakesItsOwnColoursResult) {
  // 300 colours repeat often and 40,000 fill the plane with many distinct ones, so cache places
  // are shared and replaced; each pixel is then restyled alone on a 1 × 1 plane as the reference.
  for (int colours : {300, 40000}) {
    std::vector<uint32_t> src(256 * 224), dst(src.size());
    for (size_t i = 0; i < src.size(); i++) {
      const uint32_t k = (uint32_t)((i * 2654435761u) % (uint32_t)colours);
      // For these counts red and green stay below 160 and blue below 20, all under 0.65 × 255 ≈
      // 166, so no pixel glows and neighbours cannot change a result.
      src[i] = rgb((int)(k % 160), (int)(k / 160 % 160), (int)(k / 25600 % 160 + (k % 7) * 3));
    }
    for (int style = 1; style <= 3; style++) {
      SCOPED_TRACE(testing::Message() << colours << " colours, style " << style);
      HovraStyleApply(style, src.data(), dst.data(), 256, 224, 0);
      int wrong = 0;
      // Stops after five mismatches per style to keep the failure output short.
      for (size_t i = 0; i < src.size() && wrong < 5; i++) {
        uint32_t alone = 0;
        HovraStyleApply(style, &src[i], &alone, 1, 1, 0);
        if (dst[i] != alone) {
          ADD_FAILURE() << "pixel " << i << ": " << std::hex << dst[i] << " vs " << alone;
          wrong++;
        }
      }
    }
  }
}

// open sets SDL_VIDEODRIVER to dummy through the env guard, which TearDown restores after
// SDL_Quit, and fixes the logical size to the picture width by 224 with integer scaling.
struct PresentationTest : AppTest {
  SDL_Window *window = nullptr;
  HovraPresentation *p = nullptr;
  EnvGuard env;
  void open(int width, bool legacy) {
    env.set("SDL_VIDEODRIVER", "dummy");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    window = SDL_CreateWindow("test", width, 224, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    p = HovraPresentationCreate(window, legacy);
    ASSERT_NE(p, nullptr) << SDL_GetError();
    SDL_SetRenderLogicalPresentation(HovraPresentationRenderer(p), width, 224, SDL_LOGICAL_PRESENTATION_INTEGER_SCALE);
  }
  // Destroys the presentation before the window it draws into, then shuts SDL down.
  void TearDown() override {
    HovraPresentationDestroy(p);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    env.restore();
    AppTest::TearDown();
  }
};

TEST_F(PresentationTest, CompositeShowsHudOverStyledSceneAndValidationFindsDifferences) {
  open(256, false);
  std::vector<uint32_t> frame(256 * 224), hud(256 * 224, 0);
  for (int i = 0; i < 256 * 224; i++) frame[i] = rgb(i % 256, (i / 256) % 256, 90);
  hud[10 * 256 + 20] = 0xFF000000u | rgb(1, 2, 3);
  // The frame has the HUD's colour under the one opaque HUD pixel, so the Original comparison,
  // given no HUD, still matches where the HUD covers the scene.
  frame[10 * 256 + 20] = rgb(1, 2, 3);
  EXPECT_TRUE(HovraPresentationHasShader(p));
  for (int style = 0; style < kHovraStyleCount; style++) {
    SCOPED_TRACE(style);
    ASSERT_TRUE(HovraPresentationUpload(p, frame.data(), hud.data()));
    HovraPresentationSetStyle(p, style);
    ASSERT_TRUE(HovraPresentationDraw(p)) << SDL_GetError();
    // Styled draws are compared with the HUD passed in, Original with the frame alone.
    EXPECT_TRUE(HovraPresentationMatchesMasked(p, frame.data(), style ? hud.data() : nullptr)) << SDL_GetError();
  }
  HovraPresentationSetStyle(p, 0);
  ASSERT_TRUE(HovraPresentationDraw(p));
  std::vector<uint32_t> other = frame;
  // Flipping one bit at column 7, row 5 must fail, and the message gives the pixel as (x,y).
  other[5 * 256 + 7] ^= 0x10;
  EXPECT_FALSE(HovraPresentationMatches(p, other.data()));
  EXPECT_NE(std::string(SDL_GetError()).find("Presentation RGB differs at (7,5)"), std::string::npos) << SDL_GetError();
  HovraPresentationSetStyle(p, 9);
  EXPECT_EQ(HovraPresentationStyle(p), 0) << "an unknown style draws as Original";
}

TEST_F(PresentationTest, WideValidationUnfilteredAndFiltered) {
  open(398, false);
  std::vector<uint32_t> scene(398 * 224, rgb(40, 80, 120)), hud(398 * 224, 0);
  hud[3 * 398 + 5] = 0xFF000000u | rgb(250, 0, 0);
  hud[4 * 398 + 5] = rgb(0, 250, 0);  // alpha 0: ignored, the scene shows
  std::vector<uint32_t> small(256 * 224, 0);
  ASSERT_TRUE(HovraPresentationUpload(p, small.data(), small.data()));
  ASSERT_TRUE(HovraPresentationUploadWide(p, scene.data(), hud.data()));
  HovraPresentationSetWidescreen(p, 1);
  for (int style : {0, 1}) {
    HovraPresentationSetStyle(p, style);
    ASSERT_TRUE(HovraPresentationDraw(p));
    // The last argument selects the filtered comparison for the styled draw and the exact one for
    // Original.
    EXPECT_TRUE(HovraPresentationMatchesWide(p, scene.data(), hud.data(), style != 0)) << SDL_GetError();
  }
  scene[0] = 0;
  // Changing the scene's first pixel makes even the filtered comparison fail, at (0,0).
  EXPECT_FALSE(HovraPresentationMatchesWide(p, scene.data(), hud.data(), true));
  EXPECT_NE(std::string(SDL_GetError()).find("Wide presentation RGB differs at (0,0)"), std::string::npos);
}

TEST_F(PresentationTest, LegacyPictureIsCentredAndScreenshotsCountWithinASecond) {
  open(398, true);
  // The legacy presentation has no shader, so the requested style 3 falls back to 0.
  EXPECT_FALSE(HovraPresentationHasShader(p));
  HovraPresentationSetStyle(p, 3);
  EXPECT_EQ(HovraPresentationStyle(p), 0);
  std::vector<uint32_t> frame(256 * 224, rgb(0, 0, 200));
  ASSERT_TRUE(HovraPresentationUpload(p, frame.data(), nullptr));
  ASSERT_TRUE(HovraPresentationUploadWide(p, nullptr, nullptr));
  HovraPresentationSetWidescreen(p, 1);
  SDL_Renderer *r = HovraPresentationRenderer(p);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  ASSERT_TRUE(HovraPresentationDraw(p));
  // Two shots within one second count _0000 and _0001; an attempt that straddles a second
  // boundary is retried in a fresh folder, where the count starts again at _0000.
  std::string folder;
  char a[256], b[256];
  for (int attempt = 0; attempt < 3; attempt++) {
    folder = dir + "/shots" + std::to_string(attempt);
    ASSERT_TRUE(HovraScreenshotSave(r, folder.c_str(), a, sizeof a)) << SDL_GetError();
    ASSERT_TRUE(HovraScreenshotSave(r, folder.c_str(), b, sizeof b)) << SDL_GetError();
    // Names are compared without the 9-character counter suffix; if the second shot fell into the
    // next second its prefix differs, and the loop retries in a new folder.
    if (std::string(a).substr(0, strlen(a) - 9) == std::string(b).substr(0, strlen(b) - 9)) break;
  }
  const std::string sa = a, sb = b;
  EXPECT_EQ(sa.rfind(folder + "/Hovra_", 0), 0u) << sa;
  EXPECT_EQ(sa.substr(sa.size() - 9), "_0000.png") << sa;
  EXPECT_EQ(sb.substr(sb.size() - 9), "_0001.png") << sb;
  // The folder is followed by "/Hovra_" (7 characters), so the dash after the year sits 4
  // characters later and the seconds' Z 19 characters later.
  EXPECT_EQ(sa[folder.size() + 7 + 4], '-');                 // %Y-
  EXPECT_EQ(sa[folder.size() + 7 + 19], 'Z');                // ..._%H-%M-%SZ
  RgbImage img;
  ASSERT_TRUE(decode_host_png(read_bytes(sa), &img));
  ASSERT_EQ(img.width, 398);
  // The 256-wide picture is centred in 398: (398 − 256) / 2 = 71, so columns 71 to 326 hold it and
  // columns 70 and 327 keep the cleared black.
  EXPECT_EQ(img.at(70, 100), 0u) << "left margin";
  EXPECT_EQ(img.at(71, 100), rgb(0, 0, 200));
  EXPECT_EQ(img.at(326, 100), rgb(0, 0, 200));
  EXPECT_EQ(img.at(327, 100), 0u) << "right margin";
  char tiny[8];
  // An 8-byte buffer cannot hold the path, so the save fails with that message and leaves the
  // buffer empty.
  EXPECT_FALSE(HovraScreenshotSave(r, folder.c_str(), tiny, sizeof tiny));
  EXPECT_STREQ(SDL_GetError(), "Screenshot path is too long");
  EXPECT_STREQ(tiny, "");
}
