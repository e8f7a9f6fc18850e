// File steps made to fail for the launcher's writers: the host's file-operation table with
// one call replaced while a FileFault is alive.
#pragma once
#include <errno.h>
#include <string.h>

#include "base/fileio.h"

namespace lmtest {

enum FaultKind { kFailCreateTemp, kFailRename, kFailRead };

inline FaultKind &fault_kind() {
  static FaultKind kind;
  return kind;
}

inline int fault_open(const char *path, int flags, int mode) {
  size_t n = strlen(path);
  if (fault_kind() == kFailCreateTemp && n > 4 && strcmp(path + n - 4, ".tmp") == 0) {
    errno = EACCES;
    return -1;
  }
  return kHovraPosixFileOps.open(path, flags, mode);
}

inline int fault_rename(const char *from, const char *to) {
  if (fault_kind() == kFailRename) {
    errno = EXDEV;
    return -1;
  }
  return kHovraPosixFileOps.rename(from, to);
}

inline ssize_t fault_read(int fd, void *buf, size_t count) {
  if (fault_kind() == kFailRead) {
    errno = EIO;
    return -1;
  }
  return kHovraPosixFileOps.read(fd, buf, count);
}

struct FileFault {
  HovraFileOps ops;
  explicit FileFault(FaultKind kind) : ops(kHovraPosixFileOps) {
    fault_kind() = kind;
    ops.open = fault_open;
    ops.rename = fault_rename;
    ops.read = fault_read;
    g_hovra_file_ops = &ops;
  }
  ~FileFault() { g_hovra_file_ops = &kHovraPosixFileOps; }
};

}  // namespace lmtest
