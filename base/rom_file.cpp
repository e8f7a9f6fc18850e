/*
 * Classifies a path offered as a ROM using stat and one trial open, and turns the result into the
 * end of a sentence for messages. The checks run in a fixed order: empty path, stat failure,
 * folder, non-regular file, open failure, then size. A path is therefore opened only once it is
 * known to be a regular file.
 */
#include "base/rom_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

HovraRomFile HovraRomFileJudge(const char *path) {
  HovraRomFile r = {HOVRA_ROM_FILE_OK, 0, 0};
  struct stat st;
  if (!path || !path[0]) {
    r.kind = HOVRA_ROM_FILE_MISSING, r.error = ENOENT;
    return r;
  }
  if (stat(path, &st) != 0) {
    r.error = errno;
    // ENOTDIR counts as missing because a part of the path is no folder; every other stat error
    // counts as unreadable.
    r.kind = r.error == ENOENT || r.error == ENOTDIR ? HOVRA_ROM_FILE_MISSING : HOVRA_ROM_FILE_UNREADABLE;
    return r;
  }
  if (S_ISDIR(st.st_mode)) {
    r.kind = HOVRA_ROM_FILE_FOLDER;
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.kind = HOVRA_ROM_FILE_NOT_REGULAR;
    return r;
  }
  // Recorded before the open, so an unreadable regular file still reports its size.
  r.size = (int64_t)st.st_size;
  // Opened once to see that it can be read (a regular file does not block on opening).
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    r.kind = HOVRA_ROM_FILE_UNREADABLE, r.error = errno;
    return r;
  }
  close(fd);
  // Size is judged only after the open succeeds, so an empty file that cannot be opened is
  // reported as unreadable, not empty.
  if (r.size == 0) r.kind = HOVRA_ROM_FILE_EMPTY;
  else if (r.size > HOVRA_ROM_MAX_BYTES) r.kind = HOVRA_ROM_FILE_TOO_LARGE;
  return r;
}

const char *HovraRomFileReason(const HovraRomFile *j, char *out, size_t size) {
  // Returns out unchanged when there is no room; otherwise out starts as "" so that OK or a null
  // judgement yields an empty reason.
  if (!out || !size) return out;
  out[0] = 0;
  if (!j) return out;
  switch (j->kind) {
    case HOVRA_ROM_FILE_OK: break;
    case HOVRA_ROM_FILE_MISSING:
    case HOVRA_ROM_FILE_UNREADABLE: snprintf(out, size, "%s", strerror(j->error)); break;
    case HOVRA_ROM_FILE_FOLDER: snprintf(out, size, "%s", "it is a folder, not a ROM file"); break;
    case HOVRA_ROM_FILE_NOT_REGULAR: snprintf(out, size, "%s", "it is not a regular file"); break;
    case HOVRA_ROM_FILE_EMPTY: snprintf(out, size, "%s", "the file is empty"); break;
    case HOVRA_ROM_FILE_TOO_LARGE:
      // A file of 20,000,000 bytes gives "it holds 20000000 bytes; a ROM holds at most 16777216".
      snprintf(out, size, "it holds %lld bytes; a ROM holds at most %d", (long long)j->size, HOVRA_ROM_MAX_BYTES);
      break;
  }
  return out;
}
