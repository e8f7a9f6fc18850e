/*
 * Fills the launcher's descriptor for Hovra with fixed values and the expected ROM digest table,
 * and exports that table and its count for other host code.
 */
#include "host/launcher_host_config.h"

#include <string.h>

#include "game/game_info.h"

const uint8_t kHovraExpectedRomSha256[][32] = {
    {0xbf, 0x16, 0xc3, 0xc8, 0x67, 0xc5, 0x8e, 0x2a, 0xb0, 0x61, 0xc7, 0x0d, 0xe9, 0x29, 0x5b, 0x69,
     0x30, 0xd6, 0x3f, 0x29, 0xf8, 0x1c, 0xc9, 0x86, 0xf5, 0xec, 0xae, 0x03, 0xe0, 0xad, 0x18, 0xd2},
};
// Derived from the array size, so a new digest row raises the count with no further edit.
const int kHovraExpectedRomSha256Count =
    (int)(sizeof kHovraExpectedRomSha256 / sizeof kHovraExpectedRomSha256[0]);

void HovraLauncherHostConfig(launcher_host_config *c, const char *save_path) {
  if (!c) return;
  // Fields not set below stay zero or NULL.
  memset(c, 0, sizeof *c);
  c->title = "Hovra";
  c->region = "(USA)";
  c->sha256_list = kHovraExpectedRomSha256;
  c->sha256_count = (uint64_t)kHovraExpectedRomSha256Count;
  c->sha1_hex_list = kHovraExpectedRomSha1;
  c->sha1_count = (uint64_t)kHovraExpectedRomSha1Count;
  c->widescreen_offered = 1;
  c->max_players = 1;
  c->save_path = save_path;
  c->console_name = "SUPER NINTENDO";
  c->config_path = "config.ini";
  c->media_noun = "ROM";
  c->box_art_path = "assets/img/boxart.png";
}
