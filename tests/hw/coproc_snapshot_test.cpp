// A coprocessor's snapshot block with a field that indexes one of its tables out of range is
// found after the load (cart_state_valid), so the snapshot can be refused whole; the largest
// value in range passes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "coproc/dsp1.h"
#include "hw/cart.h"
#include "hw/snes.h"
#include "snes_fixture.h"

namespace {

struct ChipCase {
  const char *name;
  CartType type;
  uint32_t ram_size;
  size_t at;           // offset in the chip's block (after the cartridge RAM); kFromEnd + n: n
                       // bytes before the end of the DSP-1's block, where its engine state lies
  int width;      // bytes, little-endian
  uint64_t value;
  const char *fault;  // null: in range
};

constexpr size_t kFromEnd = 1u << 30;
constexpr size_t kDsp1Engine = kFromEnd + sizeof(Dsp1HleState);
constexpr size_t kCx4CachePage = 2 * 256 * 2 + 3072 + 153;  // program cache, RAM, then the registers
constexpr size_t kSdd1Remaining2 = 6 + 2 * 14 + 9;          // registers, then 14 bytes per channel

const ChipCase kCases[] = {
    {"DSP-1 stack pointer 15", kCartDsp1LoRom, 0x800, 512 + 38, 1, 15, nullptr},
    {"DSP-1 stack pointer 16", kCartDsp1LoRom, 0x800, 512 + 38, 1, 16, "the DSP-1 stack pointer is 16 (0-15)"},
    // The engine's phase, command, input and output counts and input position: taking the two
    // input words (4 bytes) of command 0, at its last byte or past it.
    {"DSP-1 engine at its last input byte", kCartDsp1LoRom, 0x800, kDsp1Engine - 60, 5, 0x0300020001u, nullptr},
    {"DSP-1 engine past its input", kCartDsp1LoRom, 0x800, kDsp1Engine - 60, 5, 0x0400020001u,
     "the DSP-1 command engine is in phase 1 with 4/4 input and 0/0 output bytes"},
    {"DSP-1 engine with eight input words", kCartDsp1LoRom, 0x800, kDsp1Engine - 60, 5, 0x080000u,
     "the DSP-1 command engine is in phase 0 with 0/16 input and 0/0 output bytes"},
    {"CX4 cache page 1", kCartCx4, 0, kCx4CachePage, 1, 1, nullptr},
    {"CX4 cache page 2", kCartCx4, 0, kCx4CachePage, 1, 2, "the CX4 program cache page is 2 (0-1)"},
    {"SuperFX source register 15", kCartSuperFx, 0x10000, 84, 1, 15, nullptr},
    {"SuperFX source register 16", kCartSuperFx, 0x10000, 84, 1, 16,
     "the SuperFX source and destination registers are 16 and 0 (0-15)"},
    {"SuperFX destination register 200", kCartSuperFx, 0x10000, 85, 1, 200,
     "the SuperFX source and destination registers are 0 and 200 (0-15)"},
    {"S-DD1 stream of 65,536 bytes", kCartSdd1, 0x2000, kSdd1Remaining2, 4, 65536, nullptr},
    {"S-DD1 stream of 65,537 bytes", kCartSdd1, 0x2000, kSdd1Remaining2, 4, 65537,
     "the S-DD1 stream of channel 2 has 65537 bytes left (at most 65536)"},
};

TEST(CoprocSnapshot, FieldsThatIndexTablesAreCheckedAfterALoad) {
  std::vector<uint8_t> rom(0x200000);
  for (size_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i * 7);
  const uint32_t version = snes_saveload_get_version();
  snes_saveload_set_version(9);  // the SuperFX core is part of the stream from version 9
  for (const ChipCase &c : kCases) {
    SCOPED_TRACE(c.name);
    Cart *cart = cart_init(nullptr);
    ASSERT_EQ(cart_load(cart, c.type, rom.data(), (uint32_t)rom.size(), c.ram_size), 1);
    cart_reset(cart);
    char why[192] = "";
    ASSERT_EQ(cart_state_valid(cart, why, sizeof why), 1) << why;
    std::vector<uint8_t> block;
    VectorSerializer save = {{vector_io}, &block, 0, true};
    cart_saveload(cart, &save.base);
    const size_t at = c.ram_size + (c.at >= kFromEnd ? block.size() - c.ram_size - (c.at - kFromEnd) : c.at);
    ASSERT_LE(at + (size_t)c.width, block.size());
    memcpy(&block[at], &c.value, (size_t)c.width);
    VectorSerializer load = {{vector_io}, &block, 0, false};
    cart_saveload(cart, &load.base);
    EXPECT_EQ(load.pos, block.size());
    EXPECT_EQ(cart_state_valid(cart, why, sizeof why), c.fault ? 0 : 1) << why;
    if (c.fault) {
      EXPECT_STREQ(why, c.fault);
    }
    cart_free(cart);
  }
  snes_saveload_set_version(version);
}

}  // namespace
