// Shared pieces of the fuzz targets: a private working folder, file helpers and the check that
// stops the run when an invariant breaks. Each target is one libFuzzer program.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

// Creates a private temporary folder, makes it the working directory and removes it at exit.
// The corpus folders and files named on the command line are made absolute first, so they
// still work from there. The program's files are written without flushes to the disk.
// Standard output goes to /dev/null (the code under test logs every
// load there). Call it from LLVMFuzzerInitialize with its arguments.
void FuzzEnterScratchFolder(int *argc, char ***argv, const char *name);

// Stops the run with a message when cond is false (libFuzzer then keeps the input).
#define FUZZ_CHECK(cond, what)                                                   \
  do {                                                                           \
    if (!(cond)) FuzzFail(__FILE__, __LINE__, #cond, what);                      \
  } while (0)
[[noreturn]] void FuzzFail(const char *file, int line, const char *cond, const char *what);

void FuzzWriteFile(const char *path, const uint8_t *data, size_t size);
// The file's bytes, "" when it is missing.
std::string FuzzReadFile(const char *path);
bool FuzzFileExists(const char *path);
// Removes every entry of a folder (not the folder itself).
void FuzzEmptyFolder(const char *path);
