// The whole widescreen frame of a race-like fixture (a Mode 1 HUD band over lines 1-48, a Mode 7
// course below), composed from the scene and HUD planes at 398 and 796 pixels, written as PNG
// files and read back; chosen pixels are compared with colours worked out by hand.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/png_write.h"
#include "tests/host/ws_fixture.h"

using namespace wsfix;

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(int x, int y) const {
    const uint8_t *p = &rgb[((size_t)y * width + x) * 3];
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
  }
};

uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// Reads an 8-bit RGB PNG made of stored zlib blocks and unfiltered rows (what the host writes).
bool read_png(const std::string &path, Image *img) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> file;
  uint8_t buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) file.insert(file.end(), buf, buf + n);
  fclose(f);
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  if (file.size() < 8 || memcmp(file.data(), kSig, 8)) return false;
  std::vector<uint8_t> z;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t len = be32(&file[at]);
    if (at + 12 + len > file.size()) return false;
    const uint8_t *type = &file[at + 4], *data = &file[at + 8];
    if (!memcmp(type, "IHDR", 4)) {
      img->width = (int)be32(data);
      img->height = (int)be32(data + 4);
      if (data[8] != 8 || data[9] != 2) return false;
    } else if (!memcmp(type, "IDAT", 4)) {
      z.insert(z.end(), data, data + len);
    }
    at += 12 + len;
  }
  std::vector<uint8_t> raw;
  for (size_t at = 2; at + 5 <= z.size();) {
    const uint8_t head = z[at];
    const size_t len = z[at + 1] | z[at + 2] << 8;
    if ((head & 6) != 0 || at + 5 + len > z.size()) return false;
    raw.insert(raw.end(), &z[at + 5], &z[at + 5] + len);
    at += 5 + len;
    if (head & 1) break;
  }
  const size_t row = (size_t)img->width * 3 + 1;
  if (raw.size() != row * (size_t)img->height) return false;
  for (int y = 0; y < img->height; y++) {
    if (raw[y * row] != 0) return false;
    img->rgb.insert(img->rgb.end(), &raw[y * row + 1], &raw[y * row + row]);
  }
  return true;
}

// The HUD plane drawn over the scene plane, as RGB bytes.
std::vector<uint8_t> compose(const uint32_t *scene, const uint32_t *hud, int width) {
  std::vector<uint8_t> rgb((size_t)width * 224 * 3);
  for (size_t i = 0; i < (size_t)width * 224; i++) {
    const uint32_t p = (hud[i] >> 24) ? hud[i] : scene[i];
    rgb[3 * i] = (uint8_t)(p >> 16), rgb[3 * i + 1] = (uint8_t)(p >> 8), rgb[3 * i + 2] = (uint8_t)p;
  }
  return rgb;
}

TEST(WidescreenPicture, WholeFramesAt398And796AsPng) {
  Scene s;
  mode7_ground(s.ppu, 1);
  const PpuRegs ground = s.ppu->regs;
  mode1_race(s.ppu);
  const PpuRegs hud = s.ppu->regs;
  std::vector<uint8_t> wram(0x20000);
  ground_wram(wram.data());
  HovraGroundPrepare(&s.layers->ground, wram.data());
  s.layers->flags.hud_active = 1;
  s.layers->flags.race_hud_tags = 1;
  ppu_runLine(s.ppu, 0);
  for (int line = 1; line <= 224; line++) {
    s.ppu->regs = line <= 48 ? hud : ground;  // the raster split of a race screen
    s.line(line);
  }
  char dir[] = "/tmp/hovra_ws_picture_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  struct Expect {
    int x, y;
    uint32_t rgb;
  };
  struct Width {
    int width;
    const uint32_t *scene, *hud;
    std::vector<Expect> expect;
  } widths[] = {
      {398, s.layers->scene_398, s.layers->hud_398,
       {{91, 4, kBlue},        // BG3 HUD block at x 20
        {171, 4, kWhite},      // HUD sprite 3 at x 100
        {221, 4, kYellow},     // scene sprite 70 at x 150
        {10, 4, kRed},         // BG1 continued: x -61 is map column 24
        {131, 29, kGreen},     // BG1 at x 60, column 7
        {10, 99, kCyan},       // course x 963: block column 3
        {199, 99, kGrey},      // the hardware's own map in the centre
        {397, 99, kOrange}}},  // course x 1350: block column 5
      {796, s.layers->scene_796, s.layers->hud_796,
       {{290, 4, kBlue},
        {10, 4, kGreen},       // x -260 is map column 31
        {5, 99, kOrange},      // course x 759: block column 2
        {398, 99, kGrey},
        {795, 99, kCyan}}},    // course x 1549: block column 6
  };
  for (const Width &w : widths) {
    SCOPED_TRACE(w.width);
    const std::vector<uint8_t> rgb = compose(w.scene, w.hud, w.width);
    uint8_t *png = NULL;
    size_t size = 0;
    ASSERT_TRUE(HovraPngEncodeRgb(rgb.data(), w.width, 224, w.width * 3, &png, &size));
    const std::string path = std::string(dir) + "/frame_" + std::to_string(w.width) + ".png";
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fwrite(png, 1, size, f), size);
    fclose(f);
    free(png);
    Image img;
    ASSERT_TRUE(read_png(path, &img));
    ASSERT_EQ(img.width, w.width);
    ASSERT_EQ(img.height, 224);
    for (const Expect &e : w.expect) EXPECT_EQ(img.at(e.x, e.y), e.rgb) << e.x << "," << e.y;
    unlink(path.c_str());
  }
  rmdir(dir);
}

}  // namespace
