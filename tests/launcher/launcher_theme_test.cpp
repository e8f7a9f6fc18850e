/*
 * Checks how a console id string picks a launcher palette and what the resulting theme holds.
 * launcher_palette_for_console is run against a table of ids, and launcher_theme_make is run over
 * every palette to confirm the sizes they all share and which palettes turn scanlines on.
 */
#include <gtest/gtest.h>

#include "launcher/launcher_theme.h"

namespace {

// Letter case is ignored ("PSX", "NdS"), and null, empty and unknown ids fall back to the default.
// Some short forms still map, such as "gbx" and "GE", while others such as "gx", "n6" and "ne" do
// not.
TEST(LauncherTheme, PaletteFromConsoleId) {
  struct Case {
    const char *id;
    launcher_palette palette;
  } cases[] = {
      {nullptr, LAUNCHER_PALETTE_DEFAULT}, {"", LAUNCHER_PALETTE_DEFAULT},
      {"snes", LAUNCHER_PALETTE_DEFAULT},  {"psx", LAUNCHER_PALETTE_PSX},
      {"PSX", LAUNCHER_PALETTE_PSX},       {"Px", LAUNCHER_PALETTE_DEFAULT},
      {"p", LAUNCHER_PALETTE_DEFAULT},     {"GBA", LAUNCHER_PALETTE_GBA},
      {"gba", LAUNCHER_PALETTE_GBA},       {"gb", LAUNCHER_PALETTE_GB},
      {"gbx", LAUNCHER_PALETTE_GB},        {"gbc", LAUNCHER_PALETTE_GBC},
      {"genesis", LAUNCHER_PALETTE_GENESIS}, {"GE", LAUNCHER_PALETTE_GENESIS},
      {"g", LAUNCHER_PALETTE_DEFAULT},     {"gx", LAUNCHER_PALETTE_DEFAULT},
      {"N64", LAUNCHER_PALETTE_N64},       {"n65", LAUNCHER_PALETTE_DEFAULT},
      {"n6", LAUNCHER_PALETTE_DEFAULT},    {"NES", LAUNCHER_PALETTE_NES},
      {"nds", LAUNCHER_PALETTE_NDS},       {"NdS", LAUNCHER_PALETTE_NDS},
      {"n", LAUNCHER_PALETTE_DEFAULT},     {"ne", LAUNCHER_PALETTE_DEFAULT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id ? c.id : "(null)");
    EXPECT_EQ(launcher_palette_for_console(c.id), c.palette);
  }
}

TEST(LauncherTheme, SizesAreSharedAndScanlinesFollowThePalette) {
  // Steps p through every integer from LAUNCHER_PALETTE_DEFAULT to LAUNCHER_PALETTE_NDS and casts
  // each one to a palette.
  for (int p = LAUNCHER_PALETTE_DEFAULT; p <= LAUNCHER_PALETTE_NDS; p++) {
    launcher_theme t;
    launcher_theme_make((launcher_palette)p, &t);
    EXPECT_EQ(t.gap, 8);
    EXPECT_EQ(t.label_gap, 16);
    EXPECT_EQ(t.row_height, 44);
    EXPECT_EQ(t.window_rounding, 14);
    EXPECT_EQ(t.shadow.a, 0.18f);
    // Only DEFAULT, GENESIS and NES expect scanlines; every other palette must have them off.
    bool lines = p == LAUNCHER_PALETTE_DEFAULT || p == LAUNCHER_PALETTE_GENESIS ||
                 p == LAUNCHER_PALETTE_NES;
    EXPECT_EQ(t.scanlines != 0, lines) << p;
  }
  launcher_theme snes, gbc;
  launcher_theme_for_console("snes", &snes);
  launcher_theme_for_console("gbc", &gbc);
  EXPECT_FLOAT_EQ(snes.accent.r, 0.604f);
  EXPECT_FLOAT_EQ(snes.highlight_strong.g, 0.247f);
  EXPECT_FLOAT_EQ(gbc.highlight.r, 0.859f);
  EXPECT_FLOAT_EQ(gbc.accent.r, 0.604f);  // gbc keeps the default accent
}

}  // namespace
