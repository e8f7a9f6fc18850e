// The visual styles against their reference (tests/host/visual_style_reference.cpp): every
// style byte for byte on the race frame's scene planes at 256, 398 and 796, on a plane of every
// colour the picture unit makes, and on seeded random planes of runs, lone pixels, bright spots,
// uniform rows and more colours than the colour cache holds, at every width and margin. Planes follow each other through both, as frames do, so the
// colour caches carry over. The narrower vector paths (SSE2 and none) get the same planes.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "bench/race_scene.h"
#include "host/hud_layers.h"
#include "host/visual_style.h"
#include "tests/host/visual_style_reference.h"

namespace {

std::string compare(int style, const std::vector<uint32_t> &src, int width, int rows, int margin) {
  std::vector<uint32_t> want(src.size(), 0x12345678u), got(src.size(), 0x87654321u);
  style_reference::apply(style, src.data(), want.data(), width, rows, margin);
  HovraStyleApply(style, src.data(), got.data(), width, rows, margin);
  for (size_t i = 0; i < src.size(); i++) {
    if (want[i] == got[i]) continue;
    char text[160];
    snprintf(text, sizeof text, "style %d, %d wide: row %d column %d: %08x, reference %08x", style, width,
             (int)(i / (size_t)width), (int)(i % (size_t)width), got[i], want[i]);
    return text;
  }
  return "";
}

uint32_t style_next(uint32_t *s) {
  *s ^= *s << 13;
  *s ^= *s >> 17;
  *s ^= *s << 5;
  return *s;
}

// A random plane: rows of one colour, runs from a small palette, lone pixels of any colour,
// bright spots near the edges and the margins' borders, and (when `many`) a colour per pixel.
std::vector<uint32_t> random_plane(uint32_t seed, int width, int rows, bool many) {
  uint32_t s = seed * 2654435761u + 1;
  std::vector<uint32_t> palette(24);
  for (uint32_t &c : palette) c = style_next(&s) & 0xFFFFFF;
  palette[0] = 0xFFFFFF, palette[1] = 0, palette[2] = 0xF0E0D0;
  std::vector<uint32_t> p((size_t)width * rows);
  for (int y = 0; y < rows; y++) {
    uint32_t *row = &p[(size_t)y * width];
    const int kind = (int)(style_next(&s) % 6);
    for (int x = 0; x < width;) {
      if (kind == 0 && x == 0) {
        const uint32_t c = palette[style_next(&s) % palette.size()];
        for (; x < width; x++) row[x] = c;
        break;
      }
      const int run = kind == 1 ? 1 : 1 + (int)(style_next(&s) % 40);
      const uint32_t c = many || kind == 1 ? (style_next(&s) & 0xFFFFFF) : palette[style_next(&s) % palette.size()];
      for (int k = 0; k < run && x < width; k++) row[x++] = c;
    }
    if (style_next(&s) % 4 == 0) {
      static const int kSpots[] = {0, 1, 70, 71, 72, 269, 270, 271, 326, 327, 396, 397, 525, 526, 794, 795};
      for (int x : kSpots)
        if (x < width) row[x] = 0xFFFFFF - (style_next(&s) & 0x0F0F0F);
    }
  }
  return p;
}

// One frame of the race scene through the separation, which builds its planes.
void draw(RaceScene *race) {
  HovraLayers *l = race->layers;
  ppu_runLine(race->ppu, 0);
  for (int line = 1; line <= 224; line++) {
    race->before_line(line);
    ppu_runLine(race->ppu, line);
    HovraLayersProcessLine(l, race->ppu, line, l->flags.hud_active, l->flags.hud_by_oam_ranges);
  }
}

// Every colour of five-bit channels widened to eight bits (the picture unit's colours), in order.
std::vector<uint32_t> widened_colours() {
  std::vector<uint32_t> src(1 << 15);
  for (uint32_t i = 0; i < src.size(); i++) {
    const uint32_t r = i >> 10, g = (i >> 5) & 31, b = i & 31;
    src[i] = (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
  }
  return src;
}

TEST(VisualStyleDifferential, TheRaceFrameInEveryWidth) {
  RaceScene race;
  HovraLayers *l = race.layers;
  for (int frame = 0; frame < 2; frame++) {
    draw(&race);
    const struct {
      const uint32_t *plane;
      int width, margin;
    } planes[] = {{l->scene_256, 256, 0}, {l->scene_398, 398, kHovraMargin398}, {l->scene_796, 796, kHovraMargin796},
                  {l->hud_398, 398, kHovraMargin398}};
    for (const auto &p : planes)
      for (int style = 0; style < kHovraStyleCount; style++) {
        const std::vector<uint32_t> src(p.plane, p.plane + (size_t)p.width * kHovraPlaneRows);
        EXPECT_EQ(compare(style, src, p.width, kHovraPlaneRows, p.margin), "") << "frame " << frame;
      }
  }
}

// Every colour of five-bit channels widened to eight bits (the picture unit's colours), once
// each in a shuffled plane, in every style.
TEST(VisualStyleDifferential, EveryWidenedColour) {
  std::vector<uint32_t> src = widened_colours();
  uint32_t s = 0x6B43A9B5u;
  for (size_t i = src.size() - 1; i > 0; i--) std::swap(src[i], src[style_next(&s) % (i + 1)]);
  for (int style = 0; style < kHovraStyleCount; style++) EXPECT_EQ(compare(style, src, 256, 128, 0), "");
}

TEST(VisualStyleDifferential, RandomPlanes) {
  const struct {
    int width, rows, margin;
  } shapes[] = {{256, 224, 0}, {398, 224, kHovraMargin398}, {796, 224, kHovraMargin796}, {5, 3, 0}, {1, 1, 0},
                {398, 7, kHovraMargin398}};
  for (uint32_t seed = 1; seed <= 24; seed++)
    for (const auto &shape : shapes) {
      const bool many = seed % 6 == 0;
      const std::vector<uint32_t> src = random_plane(seed, shape.width, shape.rows, many);
      for (int style : {1, 2, 3, (int)(seed % kHovraStyleCount), -1, (int)kHovraStyleCount})
        ASSERT_EQ(compare(style, src, shape.width, shape.rows, shape.margin), "") << "seed " << seed;
    }
}

// The paths a processor without AVX2, or without any vectors, takes: the race frame's planes,
// every widened colour and random planes, in every style.
TEST(VisualStyleDifferential, NarrowerVectorPaths) {
  RaceScene race;
  HovraLayers *l = race.layers;
  draw(&race);
  const struct {
    std::vector<uint32_t> plane;
    int width, rows, margin;
  } planes[] = {
      {std::vector<uint32_t>(l->scene_398, l->scene_398 + 398 * kHovraPlaneRows), 398, kHovraPlaneRows, kHovraMargin398},
      {std::vector<uint32_t>(l->scene_796, l->scene_796 + 796 * kHovraPlaneRows), 796, kHovraPlaneRows, kHovraMargin796},
      {widened_colours(), 256, 128, 0},
      {random_plane(3, 398, 224, false), 398, 224, kHovraMargin398},
      {random_plane(6, 796, 224, true), 796, 224, kHovraMargin796},
      {random_plane(7, 5, 3, false), 5, 3, 0},
      {random_plane(8, 398, 7, false), 398, 7, kHovraMargin398},
  };
  for (int level : {1, 0}) {
    HovraStyleLimitSimd(level);
    for (const auto &p : planes)
      for (int style = 0; style < kHovraStyleCount; style++)
        EXPECT_EQ(compare(style, p.plane, p.width, p.rows, p.margin), "") << "vector level " << level;
  }
  HovraStyleLimitSimd(2);
}

}  // namespace
