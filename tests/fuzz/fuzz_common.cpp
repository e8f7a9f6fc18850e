#include "fuzz_common.h"

#include <dirent.h>
#include <limits.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fileio.h"

static char g_scratch[256];

// The program's file table without the flushes to the disk: durability is not what the targets
// look at, and a flush per input would slow them a hundredfold.
static int no_fsync(int) { return 0; }
static HovraFileOps g_fast_ops;

static int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  remove(path);
  return 0;
}

static void remove_scratch(void) {
  if (g_scratch[0] && chdir("/") == 0) nftw(g_scratch, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void FuzzEnterScratchFolder(int *argc, char ***argv, const char *name) {
  if (g_scratch[0]) return;
  for (int i = 1; argc && argv && i < *argc; i++) {
    const char *arg = (*argv)[i];
    char real[PATH_MAX];
    if (arg[0] != '-' && arg[0] != '/' && realpath(arg, real)) (*argv)[i] = strdup(real);
  }
  // A memory file system where there is one: replacing files on a disk's journal costs far
  // more than the code under test.
  const char *tmp = getenv("TMPDIR");
  if (!tmp || !*tmp) tmp = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  snprintf(g_scratch, sizeof g_scratch, "%s/hovra-fuzz-%s-XXXXXX", tmp, name);
  if (!mkdtemp(g_scratch) || chdir(g_scratch) != 0) {
    fprintf(stderr, "cannot make a scratch folder %s\n", g_scratch);
    abort();
  }
  atexit(remove_scratch);
  g_fast_ops = kHovraPosixFileOps;
  g_fast_ops.fsync = no_fsync;
  g_hovra_file_ops = &g_fast_ops;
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
