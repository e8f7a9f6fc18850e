/*
 * Routes file calls through a table of wrappers that forward to POSIX unless the single armed
 * fault matches. FaultInstall arms the fault in the shared g_fault state and points
 * g_hovra_file_ops at that table. Each wrapper asks hit() whether its own operation, its path and
 * the call count match, and FaultUninstall puts the POSIX table back. Installing also resets the
 * count of fired faults and any pending short-write failure.
 */
#include "file_faults.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

// remaining counts matching calls down to the armed one. short_pending carries a short write's
// failure into the next write call.
static struct {
  FaultOp op;
  int remaining;
  int err;
  std::string filter;
  int triggered;
  int short_pending;
} g_fault;

// Each step fails on its first matching call. Only create has a filter, so the open that fails is
// one whose path contains ".tmp".
const WriterFault kWriterFaults[6] = {
    {"create", kFaultOpen, 1, EACCES, ".tmp"},
    {"write", kFaultWrite, 1, ENOSPC, ""},
    {"short write", kFaultShortWrite, 1, 0, ""},
    {"fsync", kFaultFsync, 1, EIO, ""},
    {"close", kFaultClose, 1, EIO, ""},
    {"rename", kFaultRename, 1, EXDEV, ""},
};

// A call counts only if it matches op and, for path calls, the filter. The fault fires when
// remaining drops to zero and never after, because at zero the check returns early. With nth 2,
// the first match leaves 1 and passes; the second leaves 0 and fails. Wrappers without a path pass
// "", so they count only when no filter is set.
static bool hit(FaultOp op, const char *path) {
  if (g_fault.op != op) return false;
  if (path && !g_fault.filter.empty() && !strstr(path, g_fault.filter.c_str())) return false;
  if (g_fault.remaining <= 0 || --g_fault.remaining) return false;
  g_fault.triggered++;
  errno = g_fault.err;
  return true;
}

static int f_open(const char *p, int flags, int mode) { return hit(kFaultOpen, p) ? -1 : open(p, flags, mode); }
static ssize_t f_read(int fd, void *b, size_t n) { return hit(kFaultRead, "") ? -1 : read(fd, b, n); }
// A pending short-write failure takes the very next write, whatever op is armed. Only writes of
// more than one byte are shortened, by exactly one byte.
static ssize_t f_write(int fd, const void *b, size_t n) {
  if (g_fault.short_pending) {
    g_fault.short_pending = 0;
    errno = ENOSPC;
    return -1;
  }
  if (n > 1 && hit(kFaultShortWrite, "")) {
    g_fault.short_pending = 1;
    return write(fd, b, n - 1);
  }
  return hit(kFaultWrite, "") ? -1 : write(fd, b, n);
}
static int f_fsync(int fd) { return hit(kFaultFsync, "") ? -1 : fsync(fd); }
// The descriptor is still closed before the failure is reported, and errno is set again because
// close may change it.
static int f_close(int fd) {
  if (hit(kFaultClose, "")) {
    close(fd);
    errno = g_fault.err;
    return -1;
  }
  return close(fd);
}
// rename and link match the filter against the target path, not the source.
static int f_rename(const char *a, const char *b) { return hit(kFaultRename, b) ? -1 : rename(a, b); }
static int f_unlink(const char *p) { return hit(kFaultUnlink, p) ? -1 : unlink(p); }
static int f_stat(const char *p, struct stat *st) { return hit(kFaultStat, p) ? -1 : stat(p, st); }
static int f_mkdir(const char *p, int mode) { return hit(kFaultMkdir, p) ? -1 : mkdir(p, (mode_t)mode); }
static int f_link(const char *a, const char *b) { return hit(kFaultLink, b) ? -1 : link(a, b); }
static int f_fstat(int fd, struct stat *st) { return hit(kFaultFstat, "") ? -1 : fstat(fd, st); }
static int f_ftruncate(int fd, off_t n) { return hit(kFaultFtruncate, "") ? -1 : ftruncate(fd, n); }
static int f_lstat(const char *p, struct stat *st) { return hit(kFaultLstat, p) ? -1 : lstat(p, st); }
static ssize_t f_readlink(const char *p, char *b, size_t n) { return hit(kFaultReadlink, p) ? -1 : readlink(p, b, n); }

static const HovraFileOps kFaultOps = {f_open,  f_read,   f_write, f_fsync, f_close, f_rename,
                                       f_unlink, f_stat,  f_mkdir, f_link,  f_fstat, f_ftruncate,
                                       f_lstat, f_readlink};

void FaultInstall(FaultOp op, int nth, int err, const char *path_filter) {
  g_fault.op = op;
  g_fault.remaining = nth;
  g_fault.err = err;
  g_fault.filter = path_filter ? path_filter : "";
  g_fault.triggered = 0;
  g_fault.short_pending = 0;
  g_hovra_file_ops = &kFaultOps;
}

// Only op is cleared; the fired count stays readable through FaultTriggered.
void FaultUninstall() {
  g_fault.op = kFaultNone;
  g_hovra_file_ops = &kHovraPosixFileOps;
}

int FaultTriggered() { return g_fault.triggered; }

// Reads in 4 KiB blocks. A missing or unopenable file gives "", the same result as an empty file.
std::string FaultReadFile(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return "";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

// Failures to open are silent; the caller sees them only when reading the file back.
void FaultWriteFile(const std::string &path, const std::string &content) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(content.data(), 1, content.size(), f);
  fclose(f);
}
