// The host's side of the launcher: the settings block and the extra video record filled from
// the host's settings before the launcher runs, and the player's choices taken back after PLAY.
#pragma once
#include <stdint.h>

#include "host/settings.h"
#include "launcher/launcher_host.h"
#include "launcher/model/launcher_model.h"

// Zeroes the block, then copies the host's settings into it and into the extra record.
void HovraLauncherSettingsBegin(const HovraSettings *settings, launcher_settings *block);
// Takes the launcher's choices back into the host's settings and range-checks them.
void HovraLauncherSettingsAccept(HovraSettings *settings, const launcher_settings *block);

// The save card's operations on the host's save code (HovraImportSave, HovraClearSave,
// HovraSaveLocationSelect and the folder queries); HovraRunLauncher installs it.
extern const LauncherSaveOps kHovraLauncherSaveOps;
