// Shared set-up of the host file tests: a fresh temporary working directory per test, small
// file helpers, and a file-operations table that fails one chosen step.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "host/fileio.h"

std::string ReadText(const std::string &path);  // "" when missing
bool FileExists(const std::string &path);
void WriteText(const std::string &path, const std::string &content);

// Every test runs inside its own temporary directory (the working directory), removed after.
class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string dir_;
  std::string old_cwd_;
};

// Which call of the file table fails.
enum FaultOp { kFaultNone, kFaultOpen, kFaultRead, kFaultWrite, kFaultShortWrite, kFaultFsync,
               kFaultClose, kFaultRename, kFaultUnlink, kFaultStat, kFaultMkdir };

// Installs a table that forwards to POSIX but makes the nth call (1-based, counted from now) of
// op fail with err; a short write writes one byte less than asked and fails the call after it
// with ENOSPC. Only calls whose path contains path_filter (when non-empty) count for the path
// operations. Uninstall restores the POSIX table.
void FaultInstall(FaultOp op, int nth, int err, const char *path_filter = "");
void FaultUninstall();
int FaultTriggered();  // how many times the fault fired
