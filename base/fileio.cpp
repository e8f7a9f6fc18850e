// Host file operations: the POSIX table and the helpers built on it.
#include "base/fileio.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/rom_hash.h"

static int posix_open(const char *path, int flags, int mode) { return open(path, flags, mode); }
static int posix_mkdir(const char *path, int mode) { return mkdir(path, (mode_t)mode); }

const HovraFileOps kHovraPosixFileOps = {
    posix_open, read, write, fsync, close, rename, unlink, stat, posix_mkdir, link, fstat, ftruncate, lstat, readlink,
};
// Every helper here reads this pointer each time it runs, so pointing it at another table
// redirects all later file calls, including those already inside a staged write.
const HovraFileOps *g_hovra_file_ops = &kHovraPosixFileOps;

// One shared buffer: each failure overwrites the text of the one before, and texts longer than 255
// bytes are cut short.
static char g_file_error[256] = "";

const char *HovraFileError(void) { return g_file_error; }

void HovraFileSetError(const char *text) {
  // A null text empties the message instead of printing "(null)".
  snprintf(g_file_error, sizeof g_file_error, "%s", text ? text : "");
}

void HovraFileSetErrno(int err) { HovraFileSetError(strerror(err)); }

void HovraFileMessage(char *msg, size_t cap, const char *what) {
  // The current error text is read at the moment of the call, so this must come after the failing
  // step and before any other failure replaces the text.
  if (cap) snprintf(msg, cap, "%s: %s", what, g_file_error);
}

// Reads fd to its end into a malloc'd buffer; 0 with errno kept and the error text set.
int HovraFileReadFd(int fd, size_t max_size, uint8_t **data, size_t *size) {
  // The table is read once, so the whole read uses the same table even if the global changes
  // midway.
  const HovraFileOps *ops = g_hovra_file_ops;
  *data = NULL;
  *size = 0;
  // The buffer starts at 4096 bytes and doubles, and each allocation is one byte larger than cap
  // so the trailing NUL always fits.
  size_t cap = 4096, len = 0;
  uint8_t *buf = (uint8_t *)malloc(cap + 1);
  int err = 0;
  for (;;) {
    if (!buf) {
      err = ENOMEM;
      break;
    }
    if (len == cap) {
      // The size limit is checked only when the buffer is full. With max_size 5000, the first 4096
      // bytes fill it, 4096 is below 5001 so it grows to 8192, and a file over 8192 bytes fails
      // here at the next fill without being read further.
      if (cap >= max_size + 1) {
        err = EFBIG;
        break;
      }
      size_t next = cap * 2;
      uint8_t *grown = (uint8_t *)realloc(buf, next + 1);
      if (!grown) {
        err = ENOMEM;
        break;
      }
      buf = grown;
      cap = next;
    }
    // Only the free room is asked for, so a short read just loops to read again.
    ssize_t got = ops->read(fd, buf + len, cap - len);
    if (got < 0) {
      // A read cut off by a signal is retried, not reported.
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (got == 0) break;
    len += (size_t)got;
  }
  // This catches a file that ends between max_size and the next fill. With max_size 5000, a
  // 6000-byte file reaches its end at len 6000 inside the 8192-byte buffer and fails here with
  // EFBIG.
  if (!err && len > max_size) err = EFBIG;
  if (err) {
    free(buf);
    HovraFileSetErrno(err);
    // errno is set last so the caller sees err, whatever the error-text calls did to errno.
    errno = err;
    return 0;
  }
  // The buffer holds cap + 1 bytes, so index len is valid even when len equals cap.
  buf[len] = 0;
  *data = buf;
  *size = len;
  return 1;
}

// Opens path for reading without waiting (a FIFO or a device answers at once) and keeps it only
// when it is a regular file, its status in *st. The descriptor, or -1 with errno kept (EINVAL: not
// a regular file) and the error text set.
static int open_regular(const char *path, struct stat *st) {
  const HovraFileOps *ops = g_hovra_file_ops;
  // O_NONBLOCK lets the open return at once for a FIFO with no writer. It does not change reads of
  // a regular file, which is the only kind kept. O_NOCTTY stops a terminal opened here from
  // becoming the controlling terminal.
  const int fd = ops->open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  // errno is captured before any later call can change it.
  int err = errno, not_regular = 0;
  if (fd >= 0) {
    if (ops->fstat(fd, st) != 0) err = errno;
    else if (S_ISREG(st->st_mode)) return fd;
    else err = EINVAL, not_regular = 1;
    // Both failure paths close the descriptor. err was saved first, so the close cannot replace
    // the reason.
    ops->close(fd);
  }
  if (not_regular) HovraFileSetError("Not a regular file");
  else HovraFileSetErrno(err);
  errno = err;
  return -1;
}

// Opens, reads and closes; regular_only: opened without waiting and refused unless a regular file.
static int read_all(const char *path, size_t max_size, uint8_t **data, size_t *size, int regular_only) {
  const HovraFileOps *ops = g_hovra_file_ops;
  *data = NULL;
  *size = 0;
  struct stat st;
  // open_regular sets its own error text. A plain open does not, which is why only the plain path
  // sets the text below.
  int fd = regular_only ? open_regular(path, &st) : ops->open(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    int err = errno;
    if (!regular_only) HovraFileSetErrno(err);
    errno = err;
    return 0;
  }
  int ok = HovraFileReadFd(fd, max_size, data, size);
  int err = ok ? 0 : errno;
  // A close that fails after a good read turns the result into a failure and frees the buffer.
  // After a failed read, the close result is ignored and the read's errno stays.
  if (ops->close(fd) != 0 && ok) {
    err = errno;
    free(*data);
    *data = NULL;
    *size = 0;
    ok = 0;
    HovraFileSetErrno(err);
  }
  if (!ok) errno = err;
  return ok;
}

int HovraFileReadAll(const char *path, size_t max_size, uint8_t **data, size_t *size) {
  return read_all(path, max_size, data, size, 0);
}

int HovraFileReadRegular(const char *path, size_t max_size, uint8_t **data, size_t *size) {
  return read_all(path, max_size, data, size, 1);
}

const char *HovraFileKindName(mode_t mode) {
  // S_ISLNK can be true only for a mode that came from lstat. Any mode not matched, character and
  // block devices included, is named "a device".
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

int HovraFileWriteAll(int fd, const void *data, size_t size) {
  const uint8_t *p = (const uint8_t *)data;
  while (size) {
    ssize_t put = g_hovra_file_ops->write(fd, p, size);
    // A write cut off by a signal before it wrote anything is retried.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that returns 0 is reported as EIO, so the loop cannot spin forever without
      // progress.
      HovraFileSetErrno(put == 0 ? EIO : errno);
      return 0;
    }
    p += put;
    size -= (size_t)put;
  }
  return 1;
}

int HovraFileCreateTemp(const char *path) {
  const HovraFileOps *ops = g_hovra_file_ops;
  int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = ops->open(path, flags, 0644);
  // Exclusive create fails with EEXIST when the name is taken. The old file is removed and the
  // create tried exactly once more. ENOENT means the file vanished in between, which also allows
  // the retry.
  if (fd < 0 && errno == EEXIST) {
    // Left behind by a run that stopped mid-write: its content was never the save.
    if (ops->unlink(path) == 0 || errno == ENOENT) fd = ops->open(path, flags, 0644);
    else errno = EEXIST;
  }
  if (fd < 0) HovraFileSetErrno(errno);
  return fd;
}

// ---- the writer ----

int HovraStageOpen(HovraStagedFile *f, const char *path, const char *temp_path) {
  // fd and step are set before anything can fail, so f is always in a state HovraStageAbort
  // accepts.
  f->fd = -1;
  f->step = kHovraWriteCreate;
  int n = temp_path ? snprintf(f->temp, sizeof f->temp, "%s", temp_path)
                    : snprintf(f->temp, sizeof f->temp, "%s.tmp", path);
  // The name must fit with its NUL. A 4221-byte path plus ".tmp" needs 4226 bytes, more than the
  // 4224 available, so it fails with ENAMETOOLONG.
  if (n < 0 || (size_t)n >= sizeof f->temp) {
    f->temp[0] = 0;
    HovraFileSetErrno(ENAMETOOLONG);
    return 0;
  }
  f->fd = HovraFileCreateTemp(f->temp);
  if (f->fd < 0) {
    f->temp[0] = 0;  // nothing of ours to remove
    return 0;
  }
  f->step = kHovraWriteData;
  return 1;
}

int HovraStageOpenUnique(HovraStagedFile *f, const char *path, const char *tag) {
  const HovraFileOps *ops = g_hovra_file_ops;
  f->fd = -1;
  f->step = kHovraWriteCreate;
  // At most 100 names are tried, n from 0 to 99. For path "a/save.srm", tag "x" and process 812,
  // the first name is "a/save.srm.x-812-0".
  for (unsigned n = 0; n < 100; n++) {
    const int len = snprintf(f->temp, sizeof f->temp, "%s.%s-%ld-%u", path, tag, (long)getpid(), n);
    if (len < 0 || (size_t)len >= sizeof f->temp) {
      HovraFileSetErrno(ENAMETOOLONG);
      break;
    }
    // Unlike HovraFileCreateTemp, an existing name is never unlinked here; the next n is tried
    // instead.
    f->fd = ops->open(f->temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (f->fd >= 0) {
      f->step = kHovraWriteData;
      return 1;
    }
    if (errno != EEXIST) {
      HovraFileSetErrno(errno);
      break;
    }
    // If all 100 names are taken, the failure reads as EEXIST.
    HovraFileSetErrno(EEXIST);  // a name taken by someone: the next one
  }
  f->temp[0] = 0;  // nothing of ours to remove
  return 0;
}

int HovraStageWrite(HovraStagedFile *f, const void *data, size_t size) {
  // The step is set before the check, so a failure here reports the data step.
  f->step = kHovraWriteData;
  // With no temporary open (never opened, or already finished), the write fails with EBADF.
  if (f->fd < 0) {
    HovraFileSetErrno(EBADF);
    return 0;
  }
  return HovraFileWriteAll(f->fd, data, size);
}

int HovraStageFinish(HovraStagedFile *f) {
  const HovraFileOps *ops = g_hovra_file_ops;
  if (f->fd < 0) {
    HovraFileSetErrno(EBADF);
    return 0;
  }
  // The step is advanced before each call, so on failure it names the call that failed.
  f->step = kHovraWriteSync;
  if (ops->fsync(f->fd) != 0) {
    HovraFileSetErrno(errno);
    return 0;
  }
  f->step = kHovraWriteClose;
  int fd = f->fd;
  // fd is cleared before the close, so a failed close is not followed by a second close in
  // HovraStageAbort.
  f->fd = -1;
  if (ops->close(fd) != 0) {
    HovraFileSetErrno(errno);
    return 0;
  }
  return 1;
}

void HovraStageAbort(HovraStagedFile *f) {
  // close and unlink may change errno; it is restored at the end, and the error text is never
  // touched here.
  int saved = errno;
  if (f->fd >= 0) g_hovra_file_ops->close(f->fd);
  f->fd = -1;
  // An empty temp means there is nothing of ours to remove. Failed opens and successful commits
  // both empty it.
  if (f->temp[0]) g_hovra_file_ops->unlink(f->temp);
  f->temp[0] = 0;
  errno = saved;
}

// Errors of link() that mean "this file system has no hard links" rather than a real failure.
static int link_unsupported(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS || err == EMLINK;
}

// The bytes of the open file fd as a file of their own at backup_path, written and renamed
// through temp like every other file.
static int copy_backup(int fd, const char *backup_path, const char *temp) {
  uint8_t *data;
  size_t size;
  // The descriptor comes fresh from open_regular, so the read starts at offset 0. The limit is 1
  // << 30 bytes (1 GiB), and a larger file fails with EFBIG.
  if (!HovraFileReadFd(fd, (size_t)1 << 30, &data, &size)) return 0;
  // The copy goes through the ordinary replace with temp as its temporary and no backup of its
  // own, so an older backup changes only at the final rename.
  int ok = HovraFileReplace(backup_path, temp, data, size, NULL);
  free(data);
  return ok;
}

static int same_inode(const struct stat *a, const struct stat *b) {
  // Device and inode together identify one file, whatever name reaches it.
  return a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

// HovraFileKeepBackup once the file is open as fd (a regular file, status st).
static int keep_open_file(const char *path, int fd, const struct stat *st, const char *backup_path, const char *temp) {
  const HovraFileOps *ops = g_hovra_file_ops;
  struct stat ls;
  // Only a file of one name, that name itself (no symbolic link), is linked; what the link
  // made is checked to be the file that was opened, so a path replaced in between is copied
  // from the descriptor instead.
  if (ops->lstat(path, &ls) != 0) {
    HovraFileSetErrno(errno);
    return 0;
  }
  // st_nlink comes from the opened file. A count other than 1 means the file has another name.
  if (!S_ISREG(ls.st_mode) || !same_inode(&ls, st) || st->st_nlink != 1) return copy_backup(fd, backup_path, temp);
  // The new hard link goes to the temporary name first, so the older backup stays until the
  // rename.
  if (ops->link(path, temp) != 0) {
    int err = errno;
    if (!link_unsupported(err)) {
      HovraFileSetErrno(err);
      return 0;
    }
    return copy_backup(fd, backup_path, temp);  // no hard links here: a copy
  }
  struct stat ts;
  // The linked name is checked against the opened file. If path was replaced between open and
  // link, the wrong link is dropped and the descriptor is copied instead.
  if (ops->lstat(temp, &ts) != 0 || !S_ISREG(ts.st_mode) || !same_inode(&ts, st)) {
    ops->unlink(temp);
    return copy_backup(fd, backup_path, temp);
  }
  // rename replaces an older backup in one step, so backup_path always names either the old backup
  // or the new one.
  if (ops->rename(temp, backup_path) != 0) {
    HovraFileSetErrno(errno);
    ops->unlink(temp);
    return 0;
  }
  return 1;
}

int HovraFileBackupReplaceable(const char *backup_path) {
  struct stat st;
  // lstat makes a symbolic link at backup_path count as itself. The final rename replaces the
  // link, not the file it names.
  if (g_hovra_file_ops->lstat(backup_path, &st) == 0) {
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return 1;
    char why[64];
    // For a folder the text reads "It is a folder, not a file".
    snprintf(why, sizeof why, "It is %s, not a file", HovraFileKindName(st.st_mode));
    HovraFileSetError(why);
    return 0;
  }
  // A missing backup may be created, so ENOENT counts as replaceable.
  if (errno == ENOENT) return 1;
  HovraFileSetErrno(errno);
  return 0;
}

int HovraFileKeepBackup(const char *path, const char *backup_path) {
  const HovraFileOps *ops = g_hovra_file_ops;
  char temp[kHovraStagedPathMax];
  // The temporary is "<backup_path>.tmp" and must fit in kHovraStagedPathMax bytes.
  int n = snprintf(temp, sizeof temp, "%s.tmp", backup_path);
  if (n < 0 || (size_t)n >= sizeof temp) {
    HovraFileSetErrno(ENAMETOOLONG);
    return 0;
  }
  // The backup target is checked before any file is touched.
  if (!HovraFileBackupReplaceable(backup_path)) return 0;
  // Removing a leftover temporary first keeps the link call below from failing on a name that is
  // already taken.
  if (ops->unlink(temp) != 0 && errno != ENOENT) {  // a leftover of an interrupted backup
    HovraFileSetErrno(errno);
    return 0;
  }
  struct stat st;
  const int fd = open_regular(path, &st);
  if (fd < 0) return 0;
  const int ok = keep_open_file(path, fd, &st, backup_path, temp);
  // errno is saved so the close cannot replace the reason keep_open_file returned.
  const int saved = errno;
  ops->close(fd);  // read only: nothing of the backup depends on this close
  errno = saved;
  return ok;
}

int HovraStageCommit(HovraStagedFile *f, const char *path, const char *backup_path) {
  const HovraFileOps *ops = g_hovra_file_ops;
  // An fd that is still open means the temporary was not finished yet;
  // HovraFileReplaceKeepingBackup has already finished it, so fd is -1 there and this is skipped.
  if (f->fd >= 0 && !HovraStageFinish(f)) {
    HovraStageAbort(f);
    return 0;
  }
  if (backup_path) {
    f->step = kHovraWriteBackup;
    // Status -1 already set the error text. 0 means there is no previous file, so no backup is
    // made. 1 means the previous file is kept.
    int status = HovraFileStatus(path, NULL);
    if (status < 0 || (status == 1 && !HovraFileKeepBackup(path, backup_path))) {
      HovraStageAbort(f);
      return 0;
    }
  }
  f->step = kHovraWriteRename;
  // Until this rename, path is untouched; after it, path holds the new content.
  if (ops->rename(f->temp, path) != 0) {
    HovraFileSetErrno(errno);
    HovraStageAbort(f);
    return 0;
  }
  // Once renamed, the temporary name no longer belongs to this write, so emptying temp stops a
  // later HovraStageAbort from unlinking it.
  f->temp[0] = 0;
  HovraFileSyncParent(path);
  return 1;
}

int HovraStageCommitNew(HovraStagedFile *f, const char *path) {
  const HovraFileOps *ops = g_hovra_file_ops;
  if (f->fd >= 0 && !HovraStageFinish(f)) {
    HovraStageAbort(f);
    return 0;
  }
  f->step = kHovraWriteRename;
  // A link never replaces an existing file; the temporary name is then dropped.
  if (ops->link(f->temp, path) == 0) {
    ops->unlink(f->temp);
  } else {
    int err = errno;
    if (!link_unsupported(err)) {
      HovraFileSetErrno(err);
      HovraStageAbort(f);
      return 0;
    }
    // Without hard links, the existence check and rename take the link's place. Status 1 fails
    // with EEXIST; status -1 already set the error text.
    int status = HovraFileStatus(path, NULL);
    if (status == 1) HovraFileSetErrno(EEXIST);
    if (status != 0 || ops->rename(f->temp, path) != 0) {
      // Only a failed rename still needs its own error text here.
      if (status == 0) HovraFileSetErrno(errno);
      HovraStageAbort(f);
      return 0;
    }
  }
  f->temp[0] = 0;
  HovraFileSyncParent(path);
  return 1;
}

int HovraFileReplace(const char *path, const char *temp_path, const void *data, size_t size,
                     int *failed_step) {
  return HovraFileReplaceKeepingBackup(path, temp_path, data, size, NULL, failed_step);
}

int HovraFileReplaceKeepingBackup(const char *path, const char *temp_path, const void *data,
                                  size_t size, const char *backup_path, int *failed_step) {
  HovraStagedFile f;
  int ok = HovraStageOpen(&f, path, temp_path);
  // Finish runs only after a successful write. Any failure removes the temporary before Commit is
  // reached.
  if (ok && !(HovraStageWrite(&f, data, size) && HovraStageFinish(&f))) {
    HovraStageAbort(&f);
    ok = 0;
  }
  // The temporary is already closed (fd -1), so Commit goes straight to the backup and rename.
  if (ok) ok = HovraStageCommit(&f, path, backup_path);
  // f.step is set even when HovraStageOpen fails. For example, a failed fsync leaves
  // kHovraWriteSync here.
  if (!ok && failed_step) *failed_step = f.step;
  return ok;
}

int HovraFileAppend(int fd, const void *data, size_t size) {
  const HovraFileOps *ops = g_hovra_file_ops;
  struct stat st;
  // The current size is recorded first; it is the length the file is cut back to if the append
  // fails.
  if (ops->fstat(fd, &st) != 0) {
    HovraFileSetErrno(errno);
    return 0;
  }
  int ok = HovraFileWriteAll(fd, data, size);
  if (ok && ops->fsync(fd) != 0) {
    HovraFileSetErrno(errno);
    ok = 0;
  }
  if (!ok) {
    // Cut back to where the piece began, so no torn or unsynced piece stays behind.
    int saved = errno;
    char error[256];
    snprintf(error, sizeof error, "%s", HovraFileError());
    // The truncate's own result is ignored. The first failure's text and errno are restored around
    // it, so they are what the caller sees.
    ops->ftruncate(fd, st.st_size);
    HovraFileSetError(error);
    errno = saved;
  }
  return ok;
}

int HovraFileMakeDir(const char *path, int mode) {
  // mkdir failing with EEXIST counts as success.
  if (g_hovra_file_ops->mkdir(path, mode) == 0 || errno == EEXIST) return 1;
  HovraFileSetErrno(errno);
  return 0;
}

// The checksum comes from panekit_crc32_compute; this only forwards to it.
uint32_t HovraFileCrc32(const void *data, size_t size) { return panekit_crc32_compute(data, size); }

void HovraFileSyncParent(const char *path) {
  char dir[4200];
  const char *slash = strrchr(path, '/');
  // The folder is the part before the last slash: "save.srm" gives ".", "/x" gives "/", and
  // "a/b/c" gives "a/b". A prefix too long for dir returns without any flush.
  if (!slash) snprintf(dir, sizeof dir, ".");
  else if (slash == path) snprintf(dir, sizeof dir, "/");
  else if ((size_t)(slash - path) < sizeof dir) snprintf(dir, sizeof dir, "%.*s", (int)(slash - path), path);
  else return;
  // errno is kept for the caller because this step reports nothing.
  int saved = errno;
  int fd = g_hovra_file_ops->open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd >= 0) {
    g_hovra_file_ops->fsync(fd);
    g_hovra_file_ops->close(fd);
  }
  errno = saved;
}

int HovraFileStatus(const char *path, struct stat *st) {
  struct stat local;
  // A local struct lets st be null. stat follows symbolic links, so a link to a missing file
  // counts as missing.
  if (g_hovra_file_ops->stat(path, st ? st : &local) == 0) return 1;
  if (errno == ENOENT) return 0;
  HovraFileSetErrno(errno);
  return -1;
}

int HovraTextNextLine(const char *text, size_t size, size_t *pos, HovraTextLine *line) {
  // For "ab\ncd", calls give "ab" (has_newline 1, pos 3), then "cd" (pos 5), then 0. A buffer
  // ending in "\n" yields no empty last line, and a "\r" before the "\n" stays in the line.
  if (*pos >= size) return 0;
  const char *start = text + *pos;
  const char *nl = (const char *)memchr(start, '\n', size - *pos);
  line->start = start;
  if (nl) {
    line->length = (size_t)(nl - start);
    line->has_newline = 1;
    *pos += line->length + 1;
  } else {
    line->length = size - *pos;
    line->has_newline = 0;
    *pos = size;
  }
  return 1;
}

void HovraTextAppend(HovraTextOut *out, const char *data, size_t size) {
  // failed is sticky: once an allocation fails, every later append is ignored.
  if (out->failed) return;
  // The + 1 reserves the NUL that is written after the content.
  if (out->size + size + 1 > out->capacity) {
    // Capacity starts at 1024 and doubles until it is enough. Appending 1500 bytes to an empty
    // buffer goes 1024, then 2048.
    size_t cap = out->capacity ? out->capacity : 1024;
    while (cap < out->size + size + 1) cap *= 2;
    char *grown = (char *)realloc(out->data, cap);
    if (!grown) {
      out->failed = 1;
      return;
    }
    out->data = grown;
    out->capacity = cap;
  }
  memcpy(out->data + out->size, data, size);
  out->size += size;
  out->data[out->size] = 0;
}

void HovraTextAppendStr(HovraTextOut *out, const char *text) {
  HovraTextAppend(out, text, strlen(text));
}

void HovraTextPrintf(HovraTextOut *out, const char *format, ...) {
  char small[512];
  va_list ap;
  va_start(ap, format);
  // Most results fit in 512 bytes and cost no allocation. n is the full length even when the
  // result is cut short.
  int n = vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) {
    out->failed = 1;
    return;
  }
  if ((size_t)n < sizeof small) {
    HovraTextAppend(out, small, (size_t)n);
    return;
  }
  char *big = (char *)malloc((size_t)n + 1);
  if (!big) {
    out->failed = 1;
    return;
  }
  // A va_list cannot be reused after vsnprintf has consumed it, so it is started again for the
  // second, full-size pass.
  va_start(ap, format);
  vsnprintf(big, (size_t)n + 1, format, ap);
  va_end(ap);
  HovraTextAppend(out, big, (size_t)n);
  free(big);
}

void HovraTextFree(HovraTextOut *out) {
  // Every field is reset, failed included, so the buffer can be used again from empty.
  free(out->data);
  out->data = NULL;
  out->size = out->capacity = 0;
  out->failed = 0;
}
