// The runtime SRAM file; see runtime/sram_file.h.
#include "runtime/sram_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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
  if (strncmp(s_root, "saves/", 6) == 0) mkdir("saves", 0755);
  mkdir(s_root, 0755);
}

static int file_exists(const char *path) {
  struct stat st;
  return stat(path, &st) == 0;
}

void RtlMigrateLegacySram(const char *title) {
  if (!title || !*title || !root_is_default()) return;
  const char *save_path = "saves/save.srm";
  if (file_exists(save_path)) return;
  char legacy[80];
  snprintf(legacy, sizeof legacy, "saves/%.63s.srm", title);
  if (strcmp(legacy, save_path) == 0) return;
  FILE *in = fopen(legacy, "rb");
  if (!in) return;
  make_root();
  FILE *out = fopen(save_path, "wb");
  if (!out) {
    fclose(in);
    return;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, in)) > 0) fwrite(buf, 1, n, out);
  fclose(in);
  fclose(out);
  fprintf(stderr, "[saves] migrated legacy %s -> %s\n", legacy, save_path);
}

void RtlReadSram(void) {
  if (!g_sram || g_sram_size < 1) return;
  RtlMigrateLegacySram(rtl_game_title());
  char path[128];
  RtlSramFilePath(path, sizeof path);
  FILE *f = fopen(path, "rb");
  if (!f) return;
  size_t got = fread(g_sram, 1, (size_t)g_sram_size, f);
  fclose(f);
  if (got < (size_t)g_sram_size) fprintf(stderr, "Error reading %s\n", path);
}

// Writes the whole RAM to a new temporary file and makes it durable. 1 on success; on failure
// the temporary file is removed.
static int write_temp(const char *tmp) {
  unlink(tmp);
  int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return 0;
  FILE *f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlink(tmp);
    return 0;
  }
  int ok = fwrite(g_sram, 1, (size_t)g_sram_size, f) == (size_t)g_sram_size;
  ok = ok && fflush(f) == 0 && fsync(fileno(f)) == 0;
  ok = (fclose(f) == 0) && ok;
  if (!ok) unlink(tmp);
  return ok;
}

// Copies src to a new file dst; 1 on success (a partial dst is removed).
static int copy_file(const char *src, const char *dst) {
  FILE *in = fopen(src, "rb");
  if (!in) return 0;
  FILE *out = fopen(dst, "wb");
  int ok = out != NULL;
  char buf[4096];
  size_t n;
  while (ok && (n = fread(buf, 1, sizeof buf, in)) > 0) ok = fwrite(buf, 1, n, out) == n;
  ok = ok && !ferror(in);
  fclose(in);
  if (out && fclose(out) != 0) ok = 0;
  if (!ok) unlink(dst);
  return ok;
}

void RtlWriteSram(void) {
  if (!g_sram || g_sram_size < 1) return;
  make_root();
  char path[128], tmp[136], bak[136];
  RtlSramFilePath(path, sizeof path);
  snprintf(tmp, sizeof tmp, "%s.tmp", path);
  snprintf(bak, sizeof bak, "%s.bak", path);
  if (!write_temp(tmp)) {
    fprintf(stderr, "Unable to write %s\n", path);
    return;
  }
  // The previous file becomes the backup by a hard link, so the save file itself never goes
  // missing; the rename then replaces it in one step.
  if (file_exists(path)) {
    char bak_tmp[144];
    snprintf(bak_tmp, sizeof bak_tmp, "%s.tmp", bak);
    unlink(bak_tmp);
    if (link(path, bak_tmp) == 0 || copy_file(path, bak_tmp)) rename(bak_tmp, bak);
  }
  if (rename(tmp, path) != 0) {
    unlink(tmp);
    fprintf(stderr, "Unable to write %s\n", path);
  }
}
