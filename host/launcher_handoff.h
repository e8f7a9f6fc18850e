// The host's side of the launcher: the settings block and the extra video record filled from
// the host's settings before the launcher runs, and the player's choices taken back after PLAY.
#pragma once
#include <stdint.h>

#include "host/settings.h"
#include "launcher/model/launcher_model.h"

// What the launcher's settings block has no room for; its video card edits it in place.
typedef struct HovraExtraSettings {
  int32_t widescreen;    // 0 "Original", 1 "16:9", 2 "32:9"
  int32_t visual_style;  // 0 "Original", 1 "Enhanced", 2 "Vivid", 3 "Black & White"
  int32_t show_fps;      // 0/1
} HovraExtraSettings;

HovraExtraSettings *HovraLauncherExtraSettings(void);

// Zeroes the block, then copies the host's settings into it and into the extra record.
void HovraLauncherSettingsBegin(const HovraSettings *settings, launcher_settings *block);
// Takes the launcher's choices back into the host's settings and range-checks them.
void HovraLauncherSettingsAccept(HovraSettings *settings, const launcher_settings *block);
