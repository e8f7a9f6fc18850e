// ROM loading and board detection: finds the internal header among four candidate places,
// scores them, picks the board kind and cartridge RAM size, fills the image up to a power of
// two by mirroring and loads the cartridge.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct Snes;

// The scored view of one header candidate.
typedef struct SnesRomCandidate {
  char title[22];        // 21 characters, bytes outside $20-$7E shown as '.', NUL-terminated
  uint8_t map_hi, map_lo;        // map-mode nibbles
  uint8_t chip_family, chip_layout;  // chipset nibbles: coprocessor family, chip layout
  uint8_t ram_size_byte;         // header RAM size n: 1 KiB << n
  uint64_t ram_size;             // 1 KiB << n, saturated at UINT64_MAX for n >= 54
  uint8_t maker;
  uint8_t subtype;               // extended-header chipset sub-type, or 0
  uint8_t default_type;          // 1 (LoROM) for header bases below $9000, else 2
  int16_t score;
} SnesRomCandidate;

// Fills `cand` from the header at file offset `base` (the title) and scores it. `base` + 64
// must lie within `length`.
void snes_scoreHeader(const uint8_t *rom, size_t length, uint32_t base, SnesRomCandidate *cand);

// Loads `length` bytes of `rom` into the console's cartridge (a copy: the caller keeps its
// bytes). Returns 1 on success. On failure prints one "Failed to load rom: ..." line to standard
// output, returns 0 and leaves the cartridge untouched: an image under 32,768 bytes, over 2 GiB,
// a DSP-1 board of an unsupported form, or a header asking for more cartridge RAM than the
// 256 KiB a real board carries ("cartridge RAM size byte $%02X is out of range").
int snes_loadRom(struct Snes *snes, const uint8_t *rom, size_t length);
