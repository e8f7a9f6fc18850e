// The game card's MSU-1 patch offer: a patched copy of the selected ROM is written beside it
// (the original is never modified) and selected, or the offer is dismissed.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host/fileio.h"
#include "launcher/input/launcher_binds.h"
#include "launcher/model/launcher_model.h"
#include "launcher/patch/rom_patch.h"

// While the flag is set, later launcher_model_set_rom calls leave the offer off.
void launcher_model_skip_msu1_patch(launcher_model *m) {
  if (!m) return;
  m->msu1_patch_offer = 0;
  m->msu1_patch_dismissed = 1;
}

int launcher_model_apply_msu1_patch(launcher_model *m) {
  if (!m || !m->media_selected || !m->msu1_patch_path || !m->msu1_patch_path[0]) return 0;
  uint8_t *rom = NULL, *patch = NULL, *out = NULL;
  size_t rom_len = 0, patch_len = 0, out_len = 0;
  // Both the ROM and the patch are read with the same size cap.
  if (!HovraFileReadAll(m->media_path, PANEKIT_PATCH_MAX_TARGET, &rom, &rom_len)) {
    fprintf(stderr, "launcher: cannot read ROM for MSU-1 patch: %s\n", HovraFileError());
    return 0;
  }
  if (!HovraFileReadAll(m->msu1_patch_path, PANEKIT_PATCH_MAX_TARGET, &patch, &patch_len)) {
    fprintf(stderr, "launcher: cannot read MSU-1 patch: %s\n", HovraFileError());
    free(rom);
    return 0;
  }
  const int ok = ips_apply(rom, rom_len, patch, patch_len, &out, &out_len);
  free(rom);
  free(patch);
  if (!ok) {
    fprintf(stderr, "launcher: MSU-1 IPS patch failed\n");
    return 0;
  }
  // <dir><stem>.msu1<ext>
  char target[LAUNCHER_PATH_SIZE];
  const char *slash = strrchr(m->media_path, '/');
  const char *dot = strrchr(m->media_path, '.');
  // A dot that appears only in a folder name is ignored, so "/roms/v1.2/Game" gives
  // "/roms/v1.2/Game.msu1", while "/roms/Game.sfc" gives "/roms/Game.msu1.sfc".
  if (dot && slash && dot < slash) dot = NULL;
  const int stem = dot ? (int)(dot - m->media_path) : (int)strlen(m->media_path);
  const int n = snprintf(target, sizeof target, "%.*s.msu1%s", stem, m->media_path, dot ? dot : "");
  char message[256];
  if (n <= 0 || n >= (int)sizeof target ||
      !launcher_store_file(target, out, out_len, message, sizeof message)) {
    fprintf(stderr, "launcher: could not write MSU-1 patched ROM: %s\n",
            n > 0 && n < (int)sizeof target ? message : "path too long");
    free(out);
    return 0;
  }
  free(out);
  fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", target);
  // set_rom recomputes the offer for the new file, so the offer is cleared afterwards and marked
  // dismissed.
  launcher_model_set_rom(m, target);
  m->msu1_patch_offer = 0;
  m->msu1_patch_dismissed = 1;
  return 1;
}
