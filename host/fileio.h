// Host file operations behind a replaceable table, and the small helpers the settings and
// save code build on. Every file the host keeps for the player (config.ini, keybinds.ini,
// save.srm and its siblings) goes through g_hovra_file_ops, so a test can make any single step
// fail and check that nothing already saved is lost. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

// The POSIX calls the host's file code uses. Each entry behaves like the POSIX call of the same
// name: -1 (or a negative count) with errno set on failure.
typedef struct HovraFileOps {
  int (*open)(const char *path, int flags, int mode);
  ssize_t (*read)(int fd, void *buf, size_t count);
  ssize_t (*write)(int fd, const void *buf, size_t count);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char *from, const char *to);
  int (*unlink)(const char *path);
  int (*stat)(const char *path, struct stat *st);
  int (*mkdir)(const char *path, int mode);
} HovraFileOps;

extern const HovraFileOps kHovraPosixFileOps;
// The table in use; points at kHovraPosixFileOps unless a test swaps it.
extern const HovraFileOps *g_hovra_file_ops;

// The platform error text of the last failed file step: the system's own words for errno, or a
// text the failing code set itself. Never null.
const char *HovraFileError(void);
void HovraFileSetError(const char *text);
// Sets the error text from an errno value (strerror).
void HovraFileSetErrno(int err);

// Reads the whole file into a malloc'd buffer (one extra NUL byte after the data, not counted).
// Returns 1 with *data and *size set, or 0 with errno kept (ENOENT: no such file) and the error
// text set; files above max_size fail with EFBIG.
int HovraFileReadAll(const char *path, size_t max_size, uint8_t **data, size_t *size);

// Writes all bytes to fd, retrying partial writes. Returns 1, or 0 with the error text set (a
// write that makes no progress counts as an I/O error).
int HovraFileWriteAll(int fd, const void *data, size_t size);

// Creates path for writing with exclusive create (mode 0644). A file already there is a
// temporary an earlier run left behind: it is removed and the create tried once more.
// Returns the descriptor, or -1 with the error text set.
int HovraFileCreateTemp(const char *path);

// Writes data as the whole of path: create (exclusive create when exclusive is nonzero, else
// create or truncate), write, flush, close. Returns 1; 0 when the create failed; -1 when writing,
// flushing or closing failed (the file may then be partly written). The error text is set on
// failure.
int HovraFileWriteFile(const char *path, const void *data, size_t size, int exclusive);

// Stores data as path directly: create or truncate, write, flush, close. Returns 1, or 0 with
// the error text set (the file may then be partly written).
int HovraFileWriteWhole(const char *path, const void *data, size_t size);

// Stores data as path atomically through the temporary temp_path: exclusive create, write,
// flush, close, rename over path, flush the directory. Returns 1, or 0 with the error text set; on failure the
// temporary is removed and path is untouched. *failed_step, when given, receives what failed:
// 0 create, 1 write or flush, 2 close, 3 rename.
int HovraFileReplace(const char *path, const char *temp_path, const void *data, size_t size,
                     int *failed_step);

// Flushes the directory that holds path, so that a rename into it survives a power loss.
// Best effort: a directory that cannot be opened or flushed is left as it is.
void HovraFileSyncParent(const char *path);

// 1 when the path exists, 0 when it does not, -1 on any other error (error text set).
// *st receives the status when given and the path exists.
int HovraFileStatus(const char *path, struct stat *st);

// Writes "what: platform error" into msg (capacity cap); a zero capacity writes nothing.
void HovraFileMessage(char *msg, size_t cap, const char *what);

// One line of a text buffer: [start, start + length) without its line end.
typedef struct HovraTextLine {
  const char *start;
  size_t length;
  int has_newline;  // the line ended with "\n" (not at the end of the buffer)
} HovraTextLine;

// Steps through text lines; *pos is the offset of the next line. Returns 1 with the line, or 0
// at the end of the buffer.
int HovraTextNextLine(const char *text, size_t size, size_t *pos, HovraTextLine *line);

// A growing output buffer for the rewriters (malloc'd; no hot path uses it).
typedef struct HovraTextOut {
  char *data;
  size_t size, capacity;
  int failed;  // an allocation failed; the content is incomplete
} HovraTextOut;

void HovraTextAppend(HovraTextOut *out, const char *data, size_t size);
void HovraTextAppendStr(HovraTextOut *out, const char *text);
void HovraTextPrintf(HovraTextOut *out, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void HovraTextFree(HovraTextOut *out);
