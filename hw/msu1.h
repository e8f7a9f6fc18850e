// The MSU-1: a cartridge-side streaming device with eight registers at $2000-$2007 through
// which a game reads bytes from a data file ("%s.msu") and plays CD-quality tracks
// ("%s-%u.pcm", 44,100 Hz stereo, optional "MSU1" header with a loop point) from a pack beside
// the ROM, mixed into the host output. Off unless LUMACART_MSU1 enables it. Register access
// takes the APU lock; msu1_mix runs under the caller's lock.
#pragma once
#include <stdint.h>

// Clears the device (volume 255) and reads LUMACART_MSU1: absent or empty leaves it off;
// "1", "on", "auto", "true" (any case) enable it awaiting the ROM path; any other value is the
// pack's base path (a folder is searched for the pack's prefix).
void msu1_init(void);
// Takes the base from the ROM path (its extension removed) when still awaiting it.
void msu1_set_rom_path(const char *rom_path);
// Enabled with a known base.
int msu1_enabled(void);
uint8_t msu1_read(uint16_t addr);
void msu1_write(uint16_t addr, uint8_t value);
// Adds the playing track to an interleaved stereo buffer of `frames` frames.
void msu1_mix(int16_t *out, int frames);
// The folder scan for the most common "<prefix>-<n>.pcm" prefix.
void msu1_autodetect_base(void);
// The base path ("" when unknown), for tests and diagnostics.
const char *msu1_base_path(void);
