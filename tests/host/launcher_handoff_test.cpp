// The host's side of the launcher: its settings into the launcher's block and extra record,
// and the player's choices back, range-checked.
#include <gtest/gtest.h>

#include <string.h>

#include "host/launcher_handoff.h"
#include "host/settings.h"

namespace {

TEST(LauncherHandoff, BlockCarriesTheSettingsAndTheExtraRecordTheRest) {
  HovraSettings s;
  HovraSettingsDefaults(&s);
  s.Widescreen = 2;
  s.VisualStyle = 3;
  s.ShowFPS = 1;
  s.Volume = 40;
  s.Player1Source = 2;
  s.Deadzone1 = 25;
  s.SkipLauncher = 1;
  launcher_settings block;
  memset(&block, 0x5A, sizeof block);
  HovraLauncherSettingsBegin(&s, &block);
  EXPECT_EQ(block.widescreen, 1);
  EXPECT_EQ(block.volume, 40);
  EXPECT_EQ(block.player_source[0], 2);
  EXPECT_EQ(block.deadzone_pct[0], 25);
  EXPECT_EQ(block.skip_launcher, 1);
  EXPECT_EQ(block.msu1_on, 0);  // everything else zero
  EXPECT_EQ(block.key_codes[7][23], 0);
  EXPECT_EQ(HovraLauncherExtraSettings()->widescreen, 2);
  EXPECT_EQ(HovraLauncherExtraSettings()->visual_style, 3);

  // Widescreen 2 survives the launcher when it leaves widescreen on...
  HovraSettings back;
  HovraSettingsDefaults(&back);
  HovraLauncherSettingsAccept(&back, &block);
  EXPECT_EQ(back.Widescreen, 2);
  EXPECT_EQ(back.VisualStyle, 3);
  EXPECT_EQ(back.ShowFPS, 1);
  EXPECT_EQ(back.Volume, 40);
  EXPECT_EQ(back.SkipLauncher, 1);
  // ...and turning it off gives 0 whatever the record holds; flags become 0/1; ranges hold.
  block.widescreen = 0;
  block.fullscreen = 7;
  block.window_scale = 20;
  block.volume = 400;
  HovraLauncherSettingsAccept(&back, &block);
  EXPECT_EQ(back.Widescreen, 0);
  EXPECT_EQ(back.Fullscreen, 1);
  EXPECT_EQ(back.WindowScale, 8);
  EXPECT_EQ(back.Volume, 100);
}

}  // namespace
