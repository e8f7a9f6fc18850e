// Host file operations behind a replaceable table, the one writer every stored file goes
// through, and the small helpers the settings and save code build on. Every file the program
// keeps (config.ini, keybinds.ini, save.srm and its siblings, snapshots, the runtime's save
// file, the tier-2 journal and manifest) is written here through g_hovra_file_ops, so a test can
// make any single step fail and check that nothing already saved is lost. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

// The POSIX calls the file code uses. Each entry behaves like the POSIX call of the same name:
// -1 (or a negative count) with errno set on failure.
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
  int (*link)(const char *from, const char *to);
  int (*fstat)(int fd, struct stat *st);
  int (*ftruncate)(int fd, off_t length);
  int (*lstat)(const char *path, struct stat *st);  // a symbolic link itself, not what it names
  ssize_t (*readlink)(const char *path, char *buf, size_t size);  // a link's text, not NUL-ended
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

// Like HovraFileReadAll for a regular file only: the file is opened without waiting (a FIFO
// or a device never holds the call) and, once open, must be a regular file, else 0 with errno
// EINVAL and the error text "Not a regular file".
int HovraFileReadRegular(const char *path, size_t max_size, uint8_t **data, size_t *size);
// Reads an open file from its current offset to its end, as HovraFileReadAll does (the
// descriptor stays open).
int HovraFileReadFd(int fd, size_t max_size, uint8_t **data, size_t *size);

// Writes all bytes to fd, retrying partial writes. Returns 1, or 0 with the error text set (a
// write that makes no progress counts as an I/O error).
int HovraFileWriteAll(int fd, const void *data, size_t size);

// Creates path for writing with exclusive create (mode 0644). A file already there is a
// temporary an earlier run left behind: it is removed and the create tried once more.
// Returns the descriptor, or -1 with the error text set.
int HovraFileCreateTemp(const char *path);

// ---- The writer ----
//
// A file is replaced in these steps: its temporary is created exclusively, every write is
// checked, the temporary is flushed to the disk (fsync) and closed, the previous file is kept as
// the backup when one is asked for (a hard link, never a rewrite), the temporary is renamed over
// the file and the folder is flushed. Until the rename the file is untouched; every failure
// removes the temporary, so a failed write leaves the old file byte for byte as it was.

// The step that failed, for the callers' messages.
typedef enum HovraWriteStep {
  kHovraWriteCreate,  // creating the temporary
  kHovraWriteData,    // a write, a short write included
  kHovraWriteSync,    // flushing the temporary to the disk
  kHovraWriteClose,   // closing the temporary (where deferred write errors show)
  kHovraWriteBackup,  // keeping the previous file as the backup
  kHovraWriteRename,  // putting the temporary in place of the file
  kHovraWriteMemory,  // the content could not be built (out of memory)
} HovraWriteStep;

enum { kHovraStagedPathMax = 4224 };

// One replacement in progress.
typedef struct HovraStagedFile {
  int fd;                               // the temporary while open, else -1
  HovraWriteStep step;                  // what failed
  char temp[kHovraStagedPathMax];       // the temporary's path
} HovraStagedFile;

// Creates the temporary of path: temp_path, or "<path>.tmp" when it is null. Returns 1, or 0 with
// the step and the error text set (nothing is left behind).
int HovraStageOpen(HovraStagedFile *f, const char *path, const char *temp_path);
// Creates a temporary beside path under a name only this program makes,
// "<path>.<tag>-<process id>-<n>", created exclusively; a name already taken is passed over,
// never removed, so a file that is not this program's is never touched. For files in folders
// the program does not own (the file a linked save leads to). Returns 1, or 0 as HovraStageOpen.
int HovraStageOpenUnique(HovraStagedFile *f, const char *path, const char *tag);
// Appends bytes to the temporary; 0 with the step and the error text set (then only
// HovraStageAbort is useful).
int HovraStageWrite(HovraStagedFile *f, const void *data, size_t size);
// Flushes the temporary to the disk and closes it.
int HovraStageFinish(HovraStagedFile *f);
// Puts the finished temporary in place of path. With a backup path, an existing previous file
// becomes that backup first (an older backup is replaced; the previous file is linked, or copied
// through a temporary of its own where the file system has no hard links). Then the temporary
// is renamed over path and the folder flushed. 1, or 0 with the step and error text set: the
// temporary is then removed and path is as it was.
int HovraStageCommit(HovraStagedFile *f, const char *path, const char *backup_path);
// Like HovraStageCommit without a backup, but path must not exist: an existing file is never
// replaced (EEXIST).
int HovraStageCommitNew(HovraStagedFile *f, const char *path);
// Closes and removes the temporary (after a failure, or to give up). Keeps errno and the error
// text.
void HovraStageAbort(HovraStagedFile *f);

// The whole replacement in one call: HovraStageOpen, HovraStageWrite, HovraStageFinish and
// HovraStageCommit without a backup (temp_path null: "<path>.tmp"). Returns 1, or 0 with the
// error text set and *failed_step (when given) set to the HovraWriteStep that failed.
int HovraFileReplace(const char *path, const char *temp_path, const void *data, size_t size,
                     int *failed_step);
// The same, keeping an existing previous file as backup_path (see HovraStageCommit).
int HovraFileReplaceKeepingBackup(const char *path, const char *temp_path, const void *data,
                                  size_t size, const char *backup_path, int *failed_step);

// Makes the existing file path also reachable as backup_path, replacing an older backup in one
// step (hard link through "<backup_path>.tmp"; where the file system has no hard links, a copy
// written through the same temporary). The file is opened first (without waiting) and must be a
// regular file; what is kept is that opened file: a path that is a symbolic link, or a file with
// another name besides path, is copied from the open descriptor rather than linked (a link of a
// symbolic link is the link itself, and another name is a file some other program may rewrite in
// place, either of which would make the backup follow the file it should keep), and a link whose
// new name turns out not to be that very file (path replaced in between) is dropped for a copy.
// A backup_path held by anything but a regular file or a symbolic link (a folder, a FIFO, a
// device) is never replaced: 0 with the error text "It is a folder, not a file" and the like.
// Returns 1, or 0 with the error text set: an older backup is then as it was.
int HovraFileKeepBackup(const char *path, const char *backup_path);
// HovraFileKeepBackup's first question, asked alone: 1 when backup_path may be replaced (nothing
// there, a regular file or a symbolic link), else 0 with the error text it would give.
int HovraFileBackupReplaceable(const char *backup_path);

// Appends data to the end of an open file (opened with O_APPEND) as one piece, all of it or
// none, and flushes it to the disk. A failed or short write or a failed flush is undone by
// cutting the file back to its previous length. Returns 1, or 0 with the error text set.
int HovraFileAppend(int fd, const void *data, size_t size);

// Flushes the directory that holds path, so that a rename into it survives a power loss.
// Best effort: the rename it follows has already happened, so a directory that cannot be opened
// or flushed is left as it is and reported to nobody.
void HovraFileSyncParent(const char *path);

// 1 when the path exists, 0 when it does not, -1 on any other error (error text set).
// *st receives the status when given and the path exists.
int HovraFileStatus(const char *path, struct stat *st);

// What a file's mode says it is, for messages: "a regular file", "a folder", "a FIFO", "a
// device", "a socket" or "a symbolic link".
const char *HovraFileKindName(mode_t mode);

// Creates a folder (mode) unless it exists; 1 when it is there afterwards, else 0 (error text
// set).
int HovraFileMakeDir(const char *path, int mode);

// Writes "what: platform error" into msg (capacity cap); a zero capacity writes nothing.
void HovraFileMessage(char *msg, size_t cap, const char *what);

// CRC-32 (reflected polynomial $EDB88320, initial value $FFFFFFFF, result complemented).
uint32_t HovraFileCrc32(const void *data, size_t size);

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
