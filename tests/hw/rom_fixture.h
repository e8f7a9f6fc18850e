// Synthetic ROM images with an internal header at a chosen place, for the loader tests.
#pragma once
#include <stdint.h>
#include <string.h>

#include <vector>

struct RomHeaderSpec {
  const char *title = "SYNTHETIC TEST ROM";
  uint8_t map_mode = 0x20;
  uint8_t chipset = 0x00;
  uint8_t ram_size = 0;
  uint8_t region = 1;
  uint8_t maker = 0x01;
  uint8_t subtype = 0;       // written at base - 1
  bool valid_checksum = true;
  uint16_t reset = 0x8000;
  uint8_t first_opcode = 0x78;  // SEI
};

// Writes the header at file offset `base` (the title) and the first opcode where the reset
// vector points, relative to the header's bank.
inline void rom_write_header(std::vector<uint8_t> &rom, uint32_t base, const RomHeaderSpec &h) {
  uint8_t *p = rom.data() + base;
  memset(p, ' ', 21);
  memcpy(p, h.title, strnlen(h.title, 21));
  p[21] = h.map_mode;
  p[22] = h.chipset;
  p[24] = h.ram_size;
  p[25] = h.region;
  p[26] = h.maker;
  p[-1] = h.subtype;
  uint16_t sum = h.valid_checksum ? 0x1234 : 0x1111;
  uint16_t cpl = (uint16_t)(h.valid_checksum ? 0xFFFF - 0x1234 : 0x1111);
  p[28] = (uint8_t)cpl;
  p[29] = (uint8_t)(cpl >> 8);
  p[30] = (uint8_t)sum;
  p[31] = (uint8_t)(sum >> 8);
  p[60] = (uint8_t)h.reset;
  p[61] = (uint8_t)(h.reset >> 8);
  size_t op = (size_t)(base - 0x7FC0) + (h.reset & 0x7FFF);
  if (op < rom.size()) rom[op] = h.first_opcode;
}

// An image of `size` bytes filled with a pattern that no header scorer likes ($FF), with a
// header at `base`.
inline std::vector<uint8_t> rom_image(size_t size, uint32_t base, const RomHeaderSpec &h) {
  std::vector<uint8_t> rom(size, 0xFF);
  rom_write_header(rom, base, h);
  return rom;
}
