// The frame driver: RtlRunFrame advances the emulated game by one frame. It stores the
// controller state, runs the game's frame work inside the per-frame watchdog, lets the frame
// dump and the memory traces look at the finished frame, advances the frame counter and brings
// the sound unit to the end of the frame. RtlReset puts the running console back to its
// power-on state between frames; the pad accessors give hosts the joypad model under runtime
// names.
//
// Diagnostic switches, each read once: LUMACART_WRAM_TRACE_FILE, LUMACART_APURAM_TRACE_FILE
// and LUMACART_DSPREG_TRACE_FILE (JSON lines of changed bytes), LUMACART_DSPOUT (raw S-DSP
// output), LUMACART_FPS (a frames-per-second line each wall-clock second) and SNES_MULTITAP.
// Main thread only; whatever touches the sound unit runs under the APU lock.
#pragma once
#include <stdint.h>

// Input word: player 1's SnesPadBits in bits 0-11, player 2's in bits 12-23.
enum {
  kPadUp = 0x010,
  kPadDown = 0x020,
  kPadLeft = 0x040,
  kPadRight = 0x080,
};

// Runs one frame. Requires SnesInit and a registered game; always returns 0. A watchdog trip
// ends only the game's part of the frame; the watchdog is disarmed when that part ends, so
// what the host runs afterwards (the frame drawer and its raster interrupts) is not watched.
int RtlRunFrame(uint32_t input);
// Soft power cycle: pacing, console and picture unit back to power-on, work RAM cleared; bit 0
// of `mode` set keeps the cartridge RAM, clear zeroes it. g_cpu is left alone.
void RtlReset(int mode);

// Clears Up+Down and Left+Right pressed together, keeps 12 bits and stores the word for
// `player` (and in the console's pad word of port 1 or 2 for players 0 and 1).
void RtlSetPadState(int player, uint16_t word);
uint16_t RtlGetPadState(int player);
void RtlSetPadConnected(int player, int connected);
int RtlGetPadConnected(int player);
void RtlSetMultitap(int port, int on);
int RtlGetMultitap(int port);
int RtlPlayerCount(void);

// The 12 bits of one pad word with opposite directions pressed together cleared.
uint16_t rtl_clear_opposite_directions(uint16_t word);

// Called once per frame with (frame counter, work RAM) when set; see runtime/frame_dump.h.
typedef void RtlFrameDumpFn(uint32_t frame, const uint8_t *wram);
extern RtlFrameDumpFn *g_framedump_callback;

// Closes the trace and dump files and forgets every cached switch and the SNES_MULTITAP
// once-flag, so they are read again. For tests.
void rtl_frame_driver_reset_for_tests(void);
