// Snapshots, the execution state and rollback images.
//
// A snapshot is the whole emulated console as one byte stream, to a file (save slots) or to a
// memory buffer: the magic "SLTR", a version, the console stream of snes_saveload and the
// game's save_extra bytes. Memory images are written at version 9, the layout rollback and
// run-ahead keep. Files are written at version 10, a container for the same version-9 stream:
// after the magic and the version come the stream's length (u32) and its CRC-32 (u32), then the
// stream, so a file that was cut, grew or had a bit flipped is refused. Versions 6-10 are read,
// from files and from memory alike.
//
// Every load checks the whole image before the console takes anything from it, and saves the
// console aside first: a load that fails leaves the running game exactly as it was. That
// includes an image read whole whose units hold a value no running console can (a field that
// indexes a table or bounds a loop out of its range, snes_state_valid; a sound-port queue
// fuller than its slots in the execution state): it is refused with "<what>: <the value
// found>; nothing was loaded" on standard output, <what> being "Save file <path>", "Snapshot"
// or "Rollback image".
//
// The execution state (18,536 bytes, magic "RBRS", version 6) holds what the recompiled game
// keeps outside the console: the CpuContext, the sound-port write queue, the pacing clocks, the
// interpreter bridge, the DRAM refresh and a few latches. A rollback image is a (version-9)
// snapshot, the game's rollback extra, its length as a u32, then the execution state; loading
// one leaves the audio already produced untouched.
//
// Main thread, between frames; every part that touches the console runs under the APU lock.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "base/snapshot_serializer.h"

enum {
  kSnapshotMagic = 0x52544C53,         // "SLTR"
  kSnapshotVersion = 9,                // memory images, and the stream inside a file container
  kSnapshotFileVersion = 10,           // files: the checksummed container
  kSnapshotOldestVersion = 6,
  kSnapshotHeaderSize = 8,             // magic, version
  kSnapshotFileHeaderSize = 16,        // magic, version, stream length, stream CRC-32
  kExecStateMagic = 0x53524252,        // "RBRS"
  kExecStateVersion = 6,
  kExecStateSize = 18536,
  kRollbackTailSize = kExecStateSize + 4,
  kRollbackSnapshotBound = 1048576 + kRollbackTailSize,  // 1,067,116
};

// File form: transfers to or from `file`; after a short transfer the sticky error flag is set
// and nothing more is transferred.
typedef struct RtlFileSerializer {
  SnapshotTransferFn *func;
  void *file;  // FILE *
  int saving;
  int error;
} RtlFileSerializer;
// Memory form: copies to (save) or from (load) buffer[pos]; a null buffer in the save direction
// only counts. Any transfer past the capacity sets the sticky overflow flag.
typedef struct RtlMemSerializer {
  SnapshotTransferFn *func;
  uint8_t *buffer;
  size_t capacity;
  size_t pos;
  int saving;
  int overflow;
} RtlMemSerializer;
void rtl_snapshot_file_io(SnapshotSerializer *ser, void *data, size_t size);
void rtl_snapshot_mem_io(SnapshotSerializer *ser, void *data, size_t size);
// A ready memory serializer over buffer (null with saving = count only).
RtlMemSerializer rtl_mem_serializer(uint8_t *buffer, size_t capacity, int saving);

// Writes the version-10 file container through the shared writer (a temporary renamed over the
// path, so a failed write leaves an older file as it was). 1 on success; 0 with "Failed fopen
// for save: <path>" when the file cannot be created, "Save write error: <path>" otherwise.
int RtlSaveSnapshot(const char *path);
// Reads the whole file, checks it, then loads it. 1 on success; 0 with the console unchanged and
// a message on standard output ("bad magic/version" for a short header, a wrong magic, a version
// outside 6-10 or below the game's minimum; "checksum mismatch" for a damaged container; "Save
// read error" for a cut file or a read error; the refusal line above for a value out of
// range), except a file that cannot be opened (silent).
int RtlLoadSnapshot(const char *path);
// Writes a version-9 image. Bytes written (a null buffer returns the size needed), 0 on overflow.
size_t RtlSaveSnapshotToMemory(uint8_t *buffer, size_t capacity);
// 1 or 0 (null buffer, length below 8, wrong magic or version, a damaged container, a stream
// that does not fill the image exactly, a value out of range with the refusal line); on 0 the
// console is unchanged.
int RtlLoadSnapshotFromMemory(const uint8_t *buffer, size_t length);

// Writes the length word 18,536, the execution-state record and the CX4 clock mark (boards
// with a CX4 only).
void RtlSaveExecutionState(SnapshotSerializer *ser);
// Reads a record into the pending buffer; 1 when it is valid (magic, version, and a sound-port
// queue within its slots). A length word other than 18,536
// returns 0 without reading further and leaves nothing pending.
int RtlLoadExecutionState(SnapshotSerializer *ser);
// Applies the pending record, if any, and clears the pending flag.
void RtlApplyExecutionState(void);
// Builds the record from the live state into out (kExecStateSize bytes).
void rtl_build_execution_state(uint8_t *out);

// A buffer size that always holds a rollback image.
size_t RtlRollbackSnapshotBound(void);
// The image length, or 0 (no buffer or console, overflow, capacity too small, extra failed).
size_t RtlRollbackSaveToMemory(uint8_t *buffer, size_t capacity);
// 1 when the snapshot (and the game's extra, when present) loaded. Refuses lengths of 18,540 or
// less, a bad execution state, a bad extra length or a bad snapshot part before touching
// anything (an execution state or snapshot part with a value out of range with the refusal
// line); a snapshot part that cannot be read whole, or an extra the game refuses, puts the
// console back as it was.
int RtlRollbackLoadFromMemory(const uint8_t *buffer, size_t length);

// The S-DSP output ring's write cursor (0 without a console), and moving it back (never below
// the read cursor). Both take the APU lock.
uint32_t RtlAudioProducerCursor(void);
void RtlAudioRewindProducer(uint32_t cursor);

// "<root>/<prefix><slot>.sav", else "<root>/<title>_save<slot>.sav", else "<root>/save<slot>.sav";
// returns the formatted length.
int RtlSaveSlotPath(int slot, char *buffer, size_t size);
// Creates the save root (and "saves" first for a root under it); existing folders are fine.
void RtlEnsureSaveDir(void);
// Command 1 saves to the slot, anything else loads from it; returns that result.
int RtlSaveLoad(int command, int slot);

// Copies count bytes (nothing for a count below 1).
void MemCpy(void *dst, const void *src, int32_t count);
// Prints "Unreachable!", marks work-RAM byte $7F:FFFF with 1 and returns 0.
int Unreachable(void);
