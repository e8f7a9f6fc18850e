// The HUD-layer separation against its reference (tests/host/hud_layers_reference.cpp): the same
// picture unit, line by line, through both, and every scene and HUD plane compared pixel for
// pixel at 256, 398 and 796, with the statistics. The states are the benchmarks' race frame and
// seeded random ones: registers, OAM, the frame's flags, widescreen vehicles and ground. A
// block that leaves widths out must still build the others exactly.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "bench/race_scene.h"
#include "host/hud_layers.h"
#include "hw/ppu.h"
#include "tests/host/hud_layers_reference.h"

namespace {

struct Blocks {
  HovraLayers *ref = (HovraLayers *)calloc(1, sizeof(HovraLayers));
  HovraLayers *all = (HovraLayers *)calloc(1, sizeof(HovraLayers));
  HovraLayers *some = (HovraLayers *)calloc(1, sizeof(HovraLayers));
  ~Blocks() {
    free(ref);
    free(all);
    free(some);
  }
  Blocks() = default;
  Blocks(const Blocks &) = delete;
  Blocks &operator=(const Blocks &) = delete;
  // The same frame data on all three; `skip` on the one that leaves widths out.
  void set_up(const HovraLayers &from, uint8_t skip) {
    for (HovraLayers *l : {ref, all, some}) {
      l->flags = from.flags;
      l->vehicles = from.vehicles;
      l->ground = from.ground;
      l->captured_lines = l->hud_lines = l->protected_lines = l->hud_pixels = 0;  // this frame's counts
    }
    some->skip_wide = skip;
  }
  void line(Ppu *ppu, int n) {
    for (HovraLayers *l : {ref, all, some}) {
      if (l == ref) hud_reference::process_line(l, ppu, n, l->flags.hud_active, l->flags.hud_by_oam_ranges);
      else HovraLayersProcessLine(l, ppu, n, l->flags.hud_active, l->flags.hud_by_oam_ranges);
    }
  }
};

// The first differing pixel of a plane over the rows given, as text (empty when equal).
std::string first_difference(const char *what, const uint32_t *want, const uint32_t *got, int width,
                             const std::vector<int> &lines) {
  for (int line : lines)
    for (int x = 0; x < width; x++) {
      const size_t k = (size_t)(line - 1) * width + x;
      if (want[k] != got[k]) {
        char text[160];
        snprintf(text, sizeof text, "%s line %d column %d: %08x, reference %08x", what, line, x, got[k], want[k]);
        return text;
      }
    }
  return "";
}

// The planes of the widths not in `skip`, and with `stats` the statistics.
void expect_same_planes(const HovraLayers *want, const HovraLayers *got, uint8_t skip, const std::vector<int> &lines,
                        bool stats = true) {
  struct Plane {
    const char *what;
    const uint32_t *want, *got;
    int width;
    uint8_t skip_bit;
  } planes[] = {
      {"scene 256", want->scene_256, got->scene_256, 256, 0},
      {"HUD 256", want->hud_256, got->hud_256, 256, 0},
      {"scene 398", want->scene_398, got->scene_398, 398, kHovraSkip398},
      {"HUD 398", want->hud_398, got->hud_398, 398, kHovraSkip398},
      {"scene 796", want->scene_796, got->scene_796, 796, kHovraSkip796},
      {"HUD 796", want->hud_796, got->hud_796, 796, kHovraSkip796},
  };
  for (const Plane &p : planes) {
    if (skip & p.skip_bit) continue;
    EXPECT_EQ(first_difference(p.what, p.want, p.got, p.width, lines), "");
  }
  if (!stats) return;
  EXPECT_EQ(got->hud_lines, want->hud_lines);
  EXPECT_EQ(got->hud_pixels, want->hud_pixels);
  EXPECT_EQ(got->protected_lines, want->protected_lines);
  if (!(skip & kHovraSkip398)) {
    EXPECT_EQ(got->captured_lines, want->captured_lines);
  }
  if (!skip) {
    EXPECT_EQ(got->ground.course_lines, want->ground.course_lines);
    EXPECT_EQ(got->ground.corrected_samples, want->ground.corrected_samples);
    EXPECT_EQ(got->ground.split_passes, want->ground.split_passes);
  }
}

void race_frame_in_every_width() {
  const uint8_t skips[] = {0, kHovraSkip796, kHovraSkip398, kHovraSkip398 | kHovraSkip796};
  for (uint8_t skip : skips) {
    SCOPED_TRACE(testing::Message() << "skip " << (int)skip);
    RaceScene race;
    Blocks b;
    b.set_up(*race.layers, skip);
    std::vector<int> lines;
    for (int line = 1; line <= 224; line++) lines.push_back(line);
    // Two frames (the second starts from what the first left in the planes), then one that
    // builds every width again: the widths left out before come out whole.
    for (int frame = 0; frame < 3; frame++) {
      if (frame == 2) b.some->skip_wide = 0;
      ppu_runLine(race.ppu, 0);
      for (int line : lines) {
        race.before_line(line);
        ppu_runLine(race.ppu, line);
        b.line(race.ppu, line);
      }
      if (frame == 0) continue;
      expect_same_planes(b.ref, b.all, 0, lines);
      if (frame == 1) expect_same_planes(b.ref, b.some, skip, lines);
    }
    expect_same_planes(b.ref, b.some, 0, lines, false);
  }
}

TEST(HudLayersDifferential, TheRaceFrameInEveryWidth) { race_frame_in_every_width(); }

uint32_t hud_next(uint32_t *rng) { return scene_next(rng); }
int pick(uint32_t *rng, int n) { return (int)(hud_next(rng) % (uint32_t)n); }

// A random picture-unit state near the race's: mostly Mode 1 or Mode 7 with sprites that reach
// the chosen lines, random windows and colour math, sometimes the panorama's map settings,
// another mode, forced blank or sprite interlace.
void random_unit(Ppu *p, uint32_t *rng, const std::vector<int> &lines) {
  const bool mode7 = pick(rng, 3) == 0;
  memset(&p->regs, 0, sizeof p->regs);
  if (mode7) scene_mode7(p, hud_next(rng));
  else scene_mode1(p, hud_next(rng));
  PpuRegs *r = &p->regs;
  r->obsel = (uint8_t)((pick(rng, 8) << 5) | (hud_next(rng) & 0x1B));
  r->tm = (uint8_t)(hud_next(rng) & 0x1F) | (pick(rng, 4) ? 0x10 : 0);
  r->ts = (uint8_t)(hud_next(rng) & 0x1F);
  r->cgwsel = (uint8_t)(hud_next(rng) & 0xF3);
  r->cgadsub = (uint8_t)hud_next(rng);
  r->fixed_color = (uint16_t)(hud_next(rng) & 0x7FFF);
  r->wobjsel = (uint8_t)hud_next(rng);
  r->wobjlog = (uint8_t)(hud_next(rng) & 15);
  r->tmw = (uint8_t)(hud_next(rng) & 0x1F);
  r->tsw = (uint8_t)(hud_next(rng) & 0x1F);
  for (uint8_t &w : r->wh) w = (uint8_t)hud_next(rng);
  if (pick(rng, 3) == 0) r->wh[0] = 0;
  if (pick(rng, 3) == 0) r->wh[1] = 255;
  if (!mode7 && pick(rng, 3) == 0) {  // the panorama's maps
    r->bgmode &= (uint8_t)~0x30;
    r->bgsc[0] = 0x79, r->bgsc[1] = 0x71;
    r->hofs[0] = (uint16_t)pick(rng, 300), r->hofs[1] = (uint16_t)pick(rng, 300);
    r->vofs[0] = (uint16_t)(36 + 56 * pick(rng, 4) + (pick(rng, 2) ? 0 : pick(rng, 56)));
    r->vofs[1] = (uint16_t)(92 + 56 * pick(rng, 3) + (pick(rng, 2) ? 0 : pick(rng, 56)));
  }
  if (mode7) r->m7sel = (uint8_t)(pick(rng, 2) ? 0 : hud_next(rng) & 0xC3);
  if (pick(rng, 12) == 0) r->bgmode = (uint8_t)(pick(rng, 7) + 1);
  if (pick(rng, 12) == 0) r->inidisp = 0x80;
  else if (pick(rng, 6) == 0) r->inidisp = (uint8_t)pick(rng, 15);
  if (pick(rng, 12) == 0) r->setini = 2;
  if (pick(rng, 4) == 0) r->oamaddh = 0x80, r->oamaddl = (uint8_t)hud_next(rng);
  for (int s = 0; s < 128; s++) {
    const int line = lines[(size_t)pick(rng, (int)lines.size())];
    int y = (line - 1 - pick(rng, 40)) & 255;
    int x = (int)(hud_next(rng) & 0x1FF);
    if (pick(rng, 4) == 0) x = 256 + pick(rng, 71);  // 256-326: a right-margin position
    if (s >= 68 && s <= 115 && pick(rng, 6) == 0) y = 0;
    p->oam[2 * s] = (uint16_t)((x & 0xFF) | y << 8);
    p->oam[2 * s + 1] = (uint16_t)hud_next(rng);
    const int sh = (s & 3) * 2;
    p->oam_high[s >> 2] =
        (uint8_t)((p->oam_high[s >> 2] & ~(3 << sh)) | ((x >> 8) & 1) << sh | (hud_next(rng) & 2) << sh);
    if (pick(rng, 40) == 0) {  // a placeholder
      p->oam[2 * s] = 0x8080;
      p->oam_high[s >> 2] |= (uint8_t)(1 << sh);
    }
  }
}

// Random frame flags, and now and then vehicles with pieces of their own.
void random_frame(HovraLayers *l, uint32_t *rng) {
  uint8_t *f = (uint8_t *)&l->flags;
  for (size_t i = 0; i < sizeof l->flags; i++) f[i] = (uint8_t)(pick(rng, 2));
  l->flags.hud_active = (uint8_t)(pick(rng, 8) != 0);
  memset(&l->vehicles, 0, sizeof l->vehicles);
  if (pick(rng, 4) == 0) {
    l->vehicles.active = 1;
    for (int k = 0; k < 6; k++) {
      HovraVehicleRecord &v = l->vehicles.records[k];
      v.valid = (uint8_t)pick(rng, 2);
      v.reconstructed = (uint8_t)pick(rng, 2);
      v.x = pick(rng, 1200) - 470;
      v.y = pick(rng, 224);
      v.size_class = pick(rng, 9);
      v.piece_count = pick(rng, 9);
      for (uint16_t &w : v.pieces) w = (uint16_t)hud_next(rng);
      v.piece_high = (uint16_t)hud_next(rng);
      for (uint8_t &g : v.graphics) g = (uint8_t)hud_next(rng);
      v.graphics_vram = (int32_t)(hud_next(rng) & 0x7E00);
    }
  }
}

// `cases` random states from `seed`, each changed further by `extra` when given. With
// `oam_between_lines`, some lines start with a few sprites' X bits 8 and sizes (the high table
// alone) or their first words written.
void random_cases(uint32_t seed, int cases, void (*extra)(Ppu *, uint32_t *), bool oam_between_lines = false) {
  RaceScene race;  // its course map serves the ground
  uint32_t rng = seed;
  const uint8_t skips[] = {kHovraSkip796, kHovraSkip398, kHovraSkip398 | kHovraSkip796};
  // The blocks live from case to case, as from frame to frame: nothing a frame leaves (the rows
  // known to be blank or transparent) may show in the next.
  Blocks b;
  for (int c = 0; c < cases; c++) {
    SCOPED_TRACE(testing::Message() << "case " << c);
    // A few lines of one frame: line 1, the anchored HUD's lines 19-30, the band to 48, below.
    std::vector<int> lines = {1};
    const int bands[][2] = {{2, 18}, {19, 30}, {31, 48}, {49, 224}};
    for (const auto &band : bands)
      if (pick(&rng, 3)) lines.push_back(band[0] + pick(&rng, band[1] - band[0] + 1));
    Ppu *ppu = race.ppu;
    random_unit(ppu, &rng, lines);
    random_frame(race.layers, &rng);
    if (extra) extra(ppu, &rng);
    const uint8_t skip = skips[c % 3];
    b.set_up(*race.layers, skip);
    ppu_runLine(ppu, 0);
    for (int line : lines) {
      if (line > 48 && (ppu->regs.bgmode & 7) == 7) scene_mode7_hdma_line(ppu, line);
      if (pick(&rng, 3) == 0) {  // colours and brightness written between lines
        for (int k = 0; k < 8; k++) ppu->cgram[pick(&rng, 256)] = (uint16_t)(hud_next(&rng) & 0x7FFF);
        if (!(ppu->regs.inidisp & 0x80)) ppu->regs.inidisp = (uint8_t)pick(&rng, 16);
      }
      if (oam_between_lines && pick(&rng, 2) == 0) {
        const bool high_only = pick(&rng, 2);
        for (int k = 0; k < 4; k++) {
          const int s = pick(&rng, 128);
          if (high_only) ppu->oam_high[s >> 2] ^= (uint8_t)((1 + pick(&rng, 3)) << ((s & 3) * 2));
          else ppu->oam[2 * s] = (uint16_t)hud_next(&rng);
        }
      }
      ppu_runLine(ppu, line);
      b.line(ppu, line);
    }
    expect_same_planes(b.ref, b.all, 0, lines);
    expect_same_planes(b.ref, b.some, skip, lines);
    if (testing::Test::HasFailure()) break;
  }
}

TEST(HudLayersDifferential, RandomStatesFlagsAndOamRanges) { random_cases(0xC0FFEE11u, 240, NULL); }

// OAM written between the lines of a frame, now and then in the high table alone: what the
// copies derive from one line's OAM must not outlive it.
TEST(HudLayersDifferential, RandomStatesWithOamWrittenBetweenLines) { random_cases(0x0A3F7B29u, 160, NULL, true); }

// The unit with a HUD sprite band whose shift ranges move sprites by the margins: the copies
// of the 796 margin sprites move them too.
TEST(HudLayersDifferential, RandomStatesWithAHudSpriteBand) {
  random_cases(0x5EED0B17u, 120, [](Ppu *p, uint32_t *rng) {
    PpuSetWsHudOamBand(p, 20 + pick(rng, 220), 1 + pick(rng, 128), 129 + pick(rng, 126));
    PpuSetWsHudOamShiftRange(p, 68 + pick(rng, 40), 1 + pick(rng, 60));
    PpuSetWsHudOamShiftRange2(p, pick(rng, 128), pick(rng, 3) ? 0 : 1 + pick(rng, 40));
    PpuSetWidescreenHudAlwaysVisible(p, pick(rng, 2));
  });
}

// The panorama over maps whose words repeat (one word for both maps, or one a map row), where
// the two margins of a 796 line may read the same words and share one render.
TEST(HudLayersDifferential, RandomStatesWithARepeatingPanorama) {
  random_cases(0x9A0BA3A5u, 120, [](Ppu *p, uint32_t *rng) {
    if ((p->regs.bgmode & 7) != 1) return;
    PpuRegs *r = &p->regs;
    r->bgmode &= (uint8_t)~0x30;
    r->bgsc[0] = 0x79, r->bgsc[1] = 0x71;
    r->hofs[0] = (uint16_t)pick(rng, 256), r->hofs[1] = (uint16_t)pick(rng, 256);
    r->vofs[0] = (uint16_t)(36 + 56 * pick(rng, 4));
    r->vofs[1] = (uint16_t)(92 + 56 * pick(rng, 3));
    const int kind = pick(rng, 3);
    const uint16_t word = (uint16_t)hud_next(rng);
    for (int a = 0x7000; a < 0x8000; a++) {
      if (kind == 0) p->vram[a] = word;
      else if (kind == 1 && (a & 31) == 0) p->vram[a] = (uint16_t)hud_next(rng);
      else if (kind == 1) p->vram[a] = p->vram[a - 1];
    }
  });
}

// Every line of a race frame through the three blocks (`narrow`: 1 the SSE2 ground sampling, 2 the
// plain one),
// `matrix` setting the ground's registers on each line below the HUD band; then the planes and
// statistics compared, and the reference block for more checks.
template <typename Matrix> void ground_frame(uint8_t narrow, Matrix matrix, void (*check)(const HovraLayers *ref)) {
  RaceScene race;
  Blocks b;
  b.set_up(*race.layers, 0);
  for (HovraLayers *l : {b.ref, b.all, b.some}) l->ground.narrow_sampling = narrow;
  std::vector<int> lines;
  for (int line = 1; line <= 224; line++) lines.push_back(line);
  ppu_runLine(race.ppu, 0);
  for (int line : lines) {
    race.before_line(line);
    if (line > 48) matrix(&race.ppu->regs, line);
    ppu_runLine(race.ppu, line);
    b.line(race.ppu, line);
  }
  expect_same_planes(b.ref, b.all, 0, lines);
  check(b.ref);
}

// The ground zoomed out along X only, so that margin samples alias the same hardware cells with
// other tiles (the passes a patched map would need are counted), plain and flipped either way.
void ground_zoomed_out_and_flipped() {
  for (int flip = 0; flip < 4; flip++) {
    SCOPED_TRACE(testing::Message() << "M7SEL " << flip);
    ground_frame(
        0,
        [flip](PpuRegs *r, int line) {
          r->m7sel = (uint8_t)flip;
          r->m7a = (int16_t)(0x200 + 4 * line), r->m7b = 0;
          r->m7c = 0, r->m7d = (int16_t)(0x100 + line);
        },
        [](const HovraLayers *ref) {
          EXPECT_GT(ref->ground.split_passes, 0u);
          EXPECT_GT(ref->ground.course_lines, 100u);
        });
  }
}

// Lines at the edge of aliasing, on every sampling (AVX2, SSE2, plain): the ground's x tiles span 127
// or 128 cells over a line (its first and last samples reach the same cell, or just miss it),
// at 796 and at 398; and lines turned so little that samples 128 cells apart in x can share their
// y (|A| from just below 127 |C| to 129 |C|). The passes are counted as the patched map needs.
TEST(HudLayersDifferential, TheGroundAtTheEdgeOfAliasing) {
  for (int narrow = 0; narrow < 3; narrow++) {
    SCOPED_TRACE(narrow == 2 ? "plain sampling" : narrow ? "SSE2 sampling" : "widest sampling");
    ground_frame(
        (uint8_t)narrow,
        [](PpuRegs *r, int line) {
          const int j = line - 49;
          r->m7sel = (uint8_t)(j / 3 % 4);
          r->m7hofs = (uint16_t)((j * 37) & 0x3FF);  // moves the samples against the tile grid
          r->m7b = 0, r->m7d = 0x100;
          if (j % 4 == 0) r->m7a = (int16_t)(326 + j / 4 % 8), r->m7c = 0;       // 796 spans 126-129 cells
          else if (j % 4 == 2) r->m7a = (int16_t)(655 + j / 4 % 8), r->m7c = 0;  // 398 spans 126-129 cells
          else {
            const int c = 40 + j % 9 * 23, a = 127 * c - 3 + (j * 13) % (2 * c + 4);
            r->m7a = (int16_t)(j % 8 == 1 ? -a : a), r->m7c = (int16_t)(j % 16 < 8 ? c : -c);
          }
        },
        [](const HovraLayers *ref) {
          EXPECT_GT(ref->ground.split_passes, 0u);
          EXPECT_GT(ref->ground.course_lines, 300u);  // both widths
        });
  }
}

TEST(HudLayersDifferential, TheGroundZoomedOutAndFlipped) { ground_zoomed_out_and_flipped(); }

// The same frames with the renderer kept to the loops it has for processors without AVX2.
TEST(HudLayersDifferential, WithoutTheAvx2Forms) {
  struct Narrow {
    Narrow() { ppu_allowAvx2(0); }
    ~Narrow() { ppu_allowAvx2(1); }
  } narrow;
  race_frame_in_every_width();
  ground_zoomed_out_and_flipped();
  random_cases(0xA5F00D17u, 80, NULL);
}

}  // namespace
