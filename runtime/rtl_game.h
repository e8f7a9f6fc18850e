// Game registration and console construction. The runtime serves one game at a time; the game
// describes itself with one constant RtlGameInfo, registered once at start-up, and every
// runtime service that needs something game-specific (the frame's work, the title for file
// names, snapshot extras, rollback hooks) reads it from there. SnesInit then builds the console
// from the ROM image. Main thread only; the objects built here live until exit.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "base/snapshot_serializer.h"

struct Snes;
struct Ppu;
struct Dma;

// 14 eight-byte slots in this order. A null function slot means the hook is absent; a null
// text slot means the text is not given.
typedef struct RtlGameInfo {
  const char *title;                                     // lower-case game name
  void (*on_rom_loaded)(void);                           // SnesInit, once the cartridge exists
  void (*run_one_frame)(void);                           // RtlRunFrame, inside the watchdog
  void (*draw_ppu_frame)(void);                          // the host after each game step
  const void *reserved5;
  const char *save_prefix;                               // save-slot file names
  void (*save_extra)(SnapshotSerializer *ser);           // game bytes after a snapshot's stream
  void (*load_extra)(SnapshotSerializer *ser, int version);
  void (*after_load)(int version);                       // after every successful snapshot load
  const void *reserved10;
  uint32_t tier2_capture_default;                        // non-zero: tier-2 capture on by default
  uint32_t min_snapshot_version;                         // snapshot loads refuse older versions
  size_t (*rollback_extra_bound)(void);                  // most bytes rollback_save_extra writes
  size_t (*rollback_save_extra)(uint8_t *buffer, size_t capacity);  // bytes written, 0 = failure
  int (*rollback_load_extra)(const uint8_t *buffer, size_t length);  // 1 = accepted
} RtlGameInfo;
static_assert(sizeof(RtlGameInfo) == 14 * 8, "RtlGameInfo is 14 eight-byte slots");
static_assert(offsetof(RtlGameInfo, tier2_capture_default) == 80 &&
                  offsetof(RtlGameInfo, min_snapshot_version) == 84 &&
                  offsetof(RtlGameInfo, rollback_extra_bound) == 88,
              "slot 11 holds two 32-bit words");

// The registered game (null before registration).
extern const RtlGameInfo *g_rtl_game_info;
// The cartridge's ROM image after a successful SnesInit with a ROM; null otherwise.
extern uint8_t *g_rom;
// The cartridge RAM and its size in bytes, set by SnesInit.
extern uint8_t *g_sram;
extern int g_sram_size;

// Registers `info` (null accepted: nothing registered), passes its tier-2 capture default to
// the tier-2 module, initialises the MSU-1 and, when tier-2 capture is enabled, arranges once
// per process for the coverage manifest to be written at exit. A second call replaces the
// record and repeats the default and the MSU-1 initialisation.
void RtlRegisterGame(const RtlGameInfo *info);
// The registered title; "unknown" when nothing is registered or the title is not given.
const char *rtl_game_title(void);
// Writes the default tier-2 coverage manifest with the registered title ("unknown" without).
void rtl_write_coverage_manifest_at_exit(void);
// 1 once the exit handler has been registered in this process.
int rtl_coverage_exit_handler_registered(void);

// Builds the console over g_ram and points g_cpu at the same work RAM. With a ROM (length
// non-zero) loads the cartridge, calls the game's ROM-loaded hook, hard-resets the console,
// resets the sound pacing and puts the console's CPU into native mode. Without one the
// cartridge gets 2,048 bytes of zeroed RAM and only the picture unit and DMA are reset.
// Returns the console, or null when the console cannot be built or the ROM does not load
// (g_snes and the unit pointers may then already point at the partial console).
struct Snes *SnesInit(const uint8_t *rom, size_t length);
