#include "fuzz_common.h"

#include <dirent.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char g_scratch[256];

static int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  remove(path);
  return 0;
}

static void remove_scratch(void) {
  if (g_scratch[0] && chdir("/") == 0) nftw(g_scratch, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void FuzzEnterScratchFolder(const char *name) {
  if (g_scratch[0]) return;
  const char *tmp = getenv("TMPDIR");
  snprintf(g_scratch, sizeof g_scratch, "%s/hovra-fuzz-%s-XXXXXX", tmp && *tmp ? tmp : "/tmp", name);
  if (!mkdtemp(g_scratch) || chdir(g_scratch) != 0) {
    fprintf(stderr, "cannot make a scratch folder %s\n", g_scratch);
    abort();
  }
  atexit(remove_scratch);
  if (!freopen("/dev/null", "w", stdout)) abort();
}

void FuzzFail(const char *file, int line, const char *cond, const char *what) {
  fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", file, line, what, cond);
  abort();
}

void FuzzWriteFile(const char *path, const uint8_t *data, size_t size) {
  FILE *f = fopen(path, "wb");
  if (!f || (size && fwrite(data, 1, size, f) != size) || fclose(f) != 0) {
    fprintf(stderr, "cannot write %s\n", path);
    abort();
  }
}

std::string FuzzReadFile(const char *path) {
  std::string out;
  FILE *f = fopen(path, "rb");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

bool FuzzFileExists(const char *path) { return access(path, F_OK) == 0; }

void FuzzEmptyFolder(const char *path) {
  DIR *d = opendir(path);
  if (!d) return;
  while (struct dirent *e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    std::string p = std::string(path) + "/" + e->d_name;
    nftw(p.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  }
  closedir(d);
}
