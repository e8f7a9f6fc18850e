// The runtime SRAM file; see runtime/sram_file.h.
#include "runtime/sram_file.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fileio.h"
#include "runtime/rtl_game.h"

enum { kSaveRootMax = 95 };

static char s_root[kSaveRootMax + 1] = "saves";

void RtlSetSaveRoot(const char *path) {
  if (!path || !*path) {
    snprintf(s_root, sizeof s_root, "saves");
    return;
  }
  snprintf(s_root, sizeof s_root, "%s", path);
  size_t n = strlen(s_root);
  while (n > 1 && (s_root[n - 1] == '/' || s_root[n - 1] == '\\')) s_root[--n] = 0;
}

const char *RtlSaveRoot(void) { return s_root; }

void RtlSramFilePath(char *out, size_t capacity) {
  if (out && capacity) snprintf(out, capacity, "%s/save.srm", s_root);
}

static int root_is_default(void) { return strcmp(s_root, "saves") == 0; }

static void make_root(void) {
  if (strncmp(s_root, "saves/", 6) == 0) HovraFileMakeDir("saves", 0755);
  HovraFileMakeDir(s_root, 0755);
}

// The runtime's save file is exactly the cartridge RAM; this is far above any board's.
static const size_t kMaxSramFile = 16u << 20;

void RtlMigrateLegacySram(const char *title) {
  if (!title || !*title || !root_is_default()) return;
  const char *save_path = "saves/save.srm";
  if (HovraFileStatus(save_path, NULL) != 0) return;
  char legacy[80];
  snprintf(legacy, sizeof legacy, "saves/%.63s.srm", title);
  if (strcmp(legacy, save_path) == 0) return;
  uint8_t *data;
  size_t size;
  if (!HovraFileReadAll(legacy, kMaxSramFile, &data, &size)) {
    if (errno != ENOENT) fprintf(stderr, "Error reading %s\n", legacy);
    return;
  }
  make_root();
  // Written whole through a temporary and put in place only when complete; an existing save
  // is never replaced.
  HovraStagedFile f;
  int ok = HovraStageOpen(&f, save_path, NULL);
  if (ok && !HovraStageWrite(&f, data, size)) {
    HovraStageAbort(&f);
    ok = 0;
  }
  if (ok) ok = HovraStageCommitNew(&f, save_path);
  free(data);
  if (!ok) {
    fprintf(stderr, "Unable to write %s\n", save_path);
    return;
  }
  fprintf(stderr, "[saves] migrated legacy %s -> %s\n", legacy, save_path);
}

void RtlReadSram(void) {
  if (!g_sram || g_sram_size < 1) return;
  RtlMigrateLegacySram(rtl_game_title());
  char path[128];
  RtlSramFilePath(path, sizeof path);
  uint8_t *data;
  size_t size;
  if (!HovraFileReadAll(path, kMaxSramFile, &data, &size)) {
    if (errno != ENOENT) fprintf(stderr, "Error reading %s\n", path);
    return;
  }
  // All of the cartridge RAM from the file, or none of it: a file too short to fill it is
  // damaged and leaves the RAM as it was.
  if (size < (size_t)g_sram_size)
    fprintf(stderr, "Error reading %s\n", path);
  else
    memcpy(g_sram, data, (size_t)g_sram_size);
  free(data);
}

void RtlWriteSram(void) {
  if (!g_sram || g_sram_size < 1) return;
  make_root();
  char path[128], bak[136];
  RtlSramFilePath(path, sizeof path);
  snprintf(bak, sizeof bak, "%s.bak", path);
  // The previous file becomes the backup by a hard link, so the save file itself never goes
  // missing; the rename of the complete temporary then replaces it in one step.
  if (!HovraFileReplaceKeepingBackup(path, NULL, g_sram, (size_t)g_sram_size, bak, NULL))
    fprintf(stderr, "Unable to write %s\n", path);
}
