// This game's host descriptor for the launcher: what the launcher offers for Hovra and the
// digests of the one supported cartridge revision.
#pragma once
#include <stdint.h>

#include "launcher/model/launcher_model.h"

// The SHA-256 digests of the supported ROM (without a copier header).
extern const uint8_t kHovraExpectedRomSha256[][32];
extern const int kHovraExpectedRomSha256Count;

// Zero-fills the descriptor and sets what this host offers: title "Hovra", region "(USA)",
// one SHA-256 digest and one SHA-1 text, the widescreen toggle, one player, the battery save
// at save_path (kept as a pointer: the text must outlive the launcher run; NULL = none),
// console "SUPER NINTENDO", config.ini, media noun "ROM" and the box art. Nothing for NULL.
void HovraLauncherHostConfig(launcher_host_config *config, const char *save_path);
