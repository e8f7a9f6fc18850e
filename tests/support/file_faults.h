// A file-operations table that makes one chosen step of the shared writer fail, for the tests
// that show a failed write loses nothing already stored. Every file the program keeps goes
// through g_hovra_file_ops (base/fileio.h), so any test area can use it.
#pragma once
#include <string>

#include "base/fileio.h"

// Which call of the file table fails.
enum FaultOp { kFaultNone, kFaultOpen, kFaultRead, kFaultWrite, kFaultShortWrite, kFaultFsync,
               kFaultClose, kFaultRename, kFaultUnlink, kFaultStat, kFaultMkdir, kFaultLink,
               kFaultFstat, kFaultFtruncate, kFaultLstat, kFaultReadlink };

// Installs a table that forwards to POSIX but makes the nth call (1-based, counted from now) of
// op fail with err; a short write writes one byte less than asked and fails the call after it
// with ENOSPC. Only calls whose path contains path_filter (when non-empty) count for the path
// operations (for rename and link, the target path). Each entry of the table has its own op, so a
// fault meant for one call (stat, say) never fires at another (lstat). Uninstall restores the
// POSIX table.
void FaultInstall(FaultOp op, int nth, int err, const char *path_filter = "");
void FaultUninstall();
int FaultTriggered();  // how many times the fault fired

// The steps of one replacement by the shared writer, each made to fail in turn by the
// fault-injection tests: {name, op, nth call, errno, path filter}.
struct WriterFault {
  const char *name;
  FaultOp op;
  int nth;
  int err;
  const char *filter;
};
// create (the temporary), write, short write, fsync, close, rename: the steps every writer has.
extern const WriterFault kWriterFaults[6];

// Reads a whole file ("" when missing) and writes one.
std::string FaultReadFile(const std::string &path);
void FaultWriteFile(const std::string &path, const std::string &content);
