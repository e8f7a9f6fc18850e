// The HUD-extraction and widescreen statistics the host prints at shutdown.
#include <stdio.h>

#include "tests/host_app/app_fixture.h"

TEST_F(AppTest, ShutdownPrintsTheHudAndWidescreenStatistics) {
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  write_support_file("config.ini", "[Settings]\nWidescreen=1\n");
  AppRun r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "4"}, {"SDL_VIDEODRIVER", "dummy"}}, digest);
  ASSERT_EQ(r.status, 0) << r.output;
  // The fixture's game state has no HUD to separate: every drawn line is protected whole.
  const size_t at = r.output.find("[Video] HUD extraction: ");
  ASSERT_NE(at, std::string::npos) << r.output;
  // lines starts at 1 so that the expected 0 can only come from the parsed text.
  unsigned long lines = 1, pixels = 0, protected_lines = 0;
  ASSERT_EQ(sscanf(r.output.c_str() + at, "[Video] HUD extraction: %lu lines, %lu pixels, %lu fully protected lines",
                   &lines, &pixels, &protected_lines),
            3);
  EXPECT_EQ(lines, 0u);
  EXPECT_GT(protected_lines, 0u);
  EXPECT_EQ(protected_lines % 224, 0u);
  // For example, two frames give 448 protected lines and 448 * 256 = 114688 pixels.
  EXPECT_EQ(pixels, protected_lines * 256);
  for (const char *line : {"[Video] Widescreen backgrounds: 0 captured lines\n",
                           "[Video] Widescreen ground: 0 course lines, 0 corrected tile samples, 0 split passes\n",
                           "[Video] Widescreen vehicles: 0/0 projections matched, 0 left and 0 right reconstructions\n",
                           "[Video] Widescreen jumps: 0 side departures reprojected\n"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
}
