// What a file offered as the game's ROM is, told before anything reads it: the launcher's game
// card and the command line judge a path by this one rule, so that both say the same thing of
// the same file. Only a regular, readable file of 1 to HOVRA_ROM_MAX_BYTES bytes is worth
// reading and hashing; a device, a pipe or a folder is never opened for reading.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum { HOVRA_ROM_MAX_BYTES = 16 * 1024 * 1024 };

typedef enum HovraRomFileKind {
  HOVRA_ROM_FILE_OK = 0,
  HOVRA_ROM_FILE_MISSING,     // nothing there (or a path part is no folder)
  HOVRA_ROM_FILE_UNREADABLE,  // there but cannot be looked at or opened: `error` says why
  HOVRA_ROM_FILE_FOLDER,
  HOVRA_ROM_FILE_NOT_REGULAR,  // a device, a pipe, a socket
  HOVRA_ROM_FILE_EMPTY,
  HOVRA_ROM_FILE_TOO_LARGE,
} HovraRomFileKind;

typedef struct HovraRomFile {
  HovraRomFileKind kind;
  int error;     // the system's error number for MISSING and UNREADABLE, else 0
  int64_t size;  // the file's size in bytes where it is a regular file, else 0
} HovraRomFile;

HovraRomFile HovraRomFileJudge(const char *path);

// Why the file is no ROM, as the end of a sentence: the system's error text, "it is a folder,
// not a ROM file", "it is not a regular file", "the file is empty" or "it holds N bytes; a ROM
// holds at most 16777216"; "" for a file that is fine. Returns `out`.
const char *HovraRomFileReason(const HovraRomFile *judged, char *out, size_t size);
