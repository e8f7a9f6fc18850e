/*
 * Loads a cartridge image into the Snes. The header is scored at four positions (LoROM and HiROM,
 * each with and without a 512-byte copier header), and the best candidate is kept. From it the
 * board kind and RAM size are chosen, then the image is padded to a power of two by mirroring and
 * given to cart_load. snes_scoreHeader fills the SnesRomCandidate that pick_board and
 * pick_ram_size read. Every failure prints a message and returns 0.
 */
#include "hw/rom_load.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hw/cart.h"
#include "hw/snes.h"

enum {
  kMinRomSize = 0x8000,
  kCopierHeader = 512,
  kMaxRomSize = 0x80000000u,  // the padded size must fit the cartridge's 32-bit size
  kMaxCartRam = 256 * 1024,   // the most battery RAM a board carries
};

// Titles that pick a board the header bytes alone do not tell apart: {title, compared length,
// board kind}. A DSP-1 entry applies only to map mode $31 with chipset $05; an S-DD1 entry
// forces kind 8 whatever the header says. No such title is recorded in this build.
typedef struct KnownTitle {
  const char *title;
  int length;
  CartType type;
} KnownTitle;
// The null title ends the table, and title_matches stops there.
static const KnownTitle kKnownTitles[] = {{nullptr, 0, kCartNone}};

static bool title_matches(const char *title, CartType type, bool whole) {
  for (const KnownTitle *k = kKnownTitles; k->title; k++) {
    if (k->type != type) continue;
    // whole compares the full 21-character header title; otherwise the entry's own length is used
    // as a prefix.
    int n = whole ? 21 : k->length;
    if (strncmp(title, k->title, (size_t)n) == 0) return true;
  }
  return false;
}

static inline uint16_t read16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }

void snes_scoreHeader(const uint8_t *rom, size_t length, uint32_t base, SnesRomCandidate *cand) {
  const uint8_t *h = rom + base;
  // Bytes outside printable ASCII become '.', so the title prints safely and always ends at index
  // 21.
  for (int i = 0; i < 21; i++) cand->title[i] = (h[i] >= 0x20 && h[i] <= 0x7E) ? (char)h[i] : '.';
  cand->title[21] = 0;
  cand->map_hi = h[21] >> 4;
  cand->map_lo = h[21] & 15;
  cand->chip_family = h[22] >> 4;
  cand->chip_layout = h[22] & 15;
  cand->ram_size_byte = h[24];
  // The size is 1024 << byte, so 3 gives 8 KiB. From 54 upward the shift would exceed 64 bits, so
  // UINT64_MAX is stored instead.
  cand->ram_size = h[24] < 54 ? (uint64_t)1024 << h[24] : UINT64_MAX;
  cand->maker = h[26];
  // The smallest base is 0x7FC0, so h[-1] is always inside the image.
  cand->subtype = (h[26] == 0x33 || h[20] == 0) ? h[-1] : 0;
  // Bases below 0x9000 (0x7FC0 and 0x81C0) are the LoROM positions.
  cand->default_type = base < 0x9000 ? kCartLoRom : kCartHiRom;

  int score = 0;
  score += (h[21] & 0xE0) == 0x20 ? 5 : -4;
  score += (cand->map_lo < 4 || cand->map_lo == 5) ? 5 : -2;
  score += (h[22] < 0x60 || h[22] >= 0xE0) ? 5 : -2;
  score += (cand->chip_layout < 7 || cand->chip_layout == 9 || cand->chip_layout == 10) ? 5 : -2;
  score += h[25] < 21 ? 5 : -2;
  score += (uint32_t)read16(h + 28) + read16(h + 30) == 0xFFFF ? 8 : -6;
  uint16_t reset = read16(h + 60);
  score += reset >= 0x8000 ? 8 : -20;
  // Turns the reset vector into a file offset: the header base minus 0x7FC0 plus the vector's low
  // 15 bits. LoROM base 0x7FC0 with reset 0x8000 gives offset 0; HiROM 0xFFC0 with reset 0x8123
  // gives 0x8123.
  size_t op_at = (size_t)(base - 0x7FC0) + (reset & 0x7FFF);
  uint8_t op = 0xFF;
  if (op_at >= length) {
    score -= 14;
  } else {
    op = rom[op_at];
    if (op == 0x78 || op == 0x18) score += 6;
  }
  // A reset vector pointing past the file leaves op at 0xFF, so it costs 6 more on top of the 14.
  if (op == 0x4C || op == 0x5C || op == 0x9C) score += 3;
  if (op == 0x00 || op == 0xFF || op == 0xDB) score -= 6;
  cand->score = (int16_t)score;
}

// Board kind of the winning candidate, or 0 for an unsupported DSP-1 form (already reported).
static CartType pick_board(const SnesRomCandidate *c) {
  CartType type = c->default_type;
  if (c->chip_family == 1) {
    type = kCartSuperFx;
  } else if (c->chip_family == 3) {
    type = kCartSa1;
  } else if (c->chip_family == 15) {
    // Family 15 maps only sub-type 0x10 to CX4; any other sub-type keeps the default type after
    // the warning.
    if (c->subtype == 0x10)
      type = kCartCx4;
    else
      printf("Warning! Unmodelled custom coprocessor ($FFBF sub-type %02x) — its register window is "
             "unbacked; expect off-rails reads.\n", c->subtype);
  } else if (c->chip_family == 0 && (c->chip_layout == 3 || c->chip_layout == 5)) {
    uint8_t map = (uint8_t)(c->map_hi << 4 | c->map_lo);
    uint8_t chips = (uint8_t)(c->chip_family << 4 | c->chip_layout);
    if (map == 0x20 && chips == 0x03) {
      type = kCartDsp1LoRom;
    } else if (map == 0x31 && chips == 0x05 && title_matches(c->title, kCartDsp1HiRom, true)) {
      type = kCartDsp1HiRom;
    } else {
      printf("Failed to load rom: unsupported NEC DSP board (map=%x, cartridge type=%02x)\n", map,
             c->chip_layout);
      return kCartNone;
    }
  }
  // The S-DD1 test runs after every other choice, so it overrides them.
  if ((c->chip_family == 4 && (c->chip_layout == 3 || c->chip_layout == 5) && c->maker == 0x33) ||
      title_matches(c->title, kCartSdd1, false))
    type = kCartSdd1;
  return type;
}

// Cartridge RAM for the board (the header's size may be anything up to UINT64_MAX).
static uint64_t pick_ram_size(const SnesRomCandidate *c, CartType type) {
  uint64_t header = c->ram_size;
  switch (type) {
    case kCartSuperFx:
      // SuperFX boards get 64 KiB unless the header asks for more than 1 KiB.
      return header > 1024 ? header : 64 * 1024;
    case kCartCx4:
      return 0;
    case kCartDsp1LoRom:
    case kCartDsp1HiRom:
    case kCartSa1:
    case kCartSdd1:
      return header > 1024 ? header : 0;
    default:
      // Other boards get the header's size only when the chip layout is non-zero.
      return c->chip_layout != 0 ? header : 0;
  }
}

int snes_loadRom(Snes *snes, const uint8_t *rom, size_t length) {
  if (length < kMinRomSize) {
    printf("Failed to load rom: rom to small (%d bytes)\n", (int)length);
    return 0;
  }
  if (length > kMaxRomSize) {
    printf("Failed to load rom: rom too large (%zu bytes)\n", length);
    return 0;
  }
  static const uint32_t kBases[4] = {0x7FC0, 0x81C0, 0xFFC0, 0x101C0};
  static const uint32_t kNeeded[4] = {0x8000, 0x8200, 0x10000, 0x10200};
  SnesRomCandidate cands[4];
  memset(cands, 0, sizeof(cands));
  for (int i = 0; i < 4; i++) {
    // A candidate the file is too short to hold keeps -50 and so never wins.
    cands[i].score = -50;
    if (length >= kNeeded[i]) snes_scoreHeader(rom, length, kBases[i], &cands[i]);
  }
  int win = 0;
  // Candidate 0 is the fallback, with its score floored at 0. Another candidate must score
  // strictly higher, so ties go to the lower index.
  int16_t best = cands[0].score < 0 ? 0 : cands[0].score;
  for (int i = 1; i < 4; i++) {
    if (cands[i].score > best) {
      best = cands[i].score;
      win = i;
    }
  }
  const SnesRomCandidate *c = &cands[win];
  // Odd indices are the copier-header positions, so their first 512 bytes are skipped. Length
  // stays at least 0x8000 because those candidates needed 0x8200.
  if (win == 1 || win == 3) {
    rom += kCopierHeader;
    length -= kCopierHeader;
  }

  CartType type = pick_board(c);
  if (type == kCartNone) return 0;
  printf("[snes_load] name=%s coproc=%d chips=%d maker=%02x -> cartType=%d\n", c->title,
         c->chip_family, c->chip_layout, c->maker, type);
  uint64_t ram_size = pick_ram_size(c, type);
  // A header may ask for up to 2^63 bytes; no board carries more than 256 KiB, and the
  // cartridge RAM's users index it with signed 32-bit sizes.
  if (ram_size > kMaxCartRam) {
    printf("Failed to load rom: cartridge RAM size byte $%02X is out of range\n", c->ram_size_byte);
    return 0;
  }

  // The length fits 32 bits because it was checked against kMaxRomSize, and padded doubles from 32
  // KiB until it covers it.
  uint32_t len = (uint32_t)length;
  uint32_t padded = kMinRomSize;
  while (padded < len) padded <<= 1;
  uint8_t *buf = (uint8_t *)malloc(padded);
  if (!buf) {
    printf("Failed to load rom: out of memory (%u bytes)\n", padded);
    return 0;
  }
  memcpy(buf, rom, len);
  // Each step mirrors the block the size of len's lowest set bit that sits just below len. For
  // 0x30000 bytes, bit is 0x10000, so 0x20000-0x2FFFF is copied to 0x30000, and len reaches
  // 0x40000 and stops.
  while (len < padded) {
    uint32_t bit = len & (0u - len);
    memcpy(buf + len, buf + len - bit, bit);
    len += bit;
  }
  int ok = cart_load(snes->cart, type, buf, padded, (uint32_t)ram_size);
  // The padded buffer is freed as soon as cart_load returns, whatever the result.
  free(buf);
  if (!ok) {
    printf("Failed to load rom: out of memory (%u bytes of cartridge RAM)\n", (uint32_t)ram_size);
    return 0;
  }
  return 1;
}
