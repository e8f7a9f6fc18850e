// Address decode of every board kind: ROM, cartridge RAM, mirrors, chip windows and open space.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include "hw/cart.h"
#include "hw/snes.h"
#include "snes_fixture.h"

namespace {

constexpr uint32_t kRomSize = 0x200000;  // 2 MiB: big enough to show the bank bits and mirrors
// Marks a case with no direct ROM pointer, which cart_getRomPtr must answer with null.
constexpr int kNone = -1;

// Owns a 2 MiB ROM image and a cartridge loaded from it, freeing both on destruction; each case
// builds its own, so no RAM or chip state leaks between cases.
struct CartFixture {
  Cart *cart = nullptr;
  uint8_t *rom = nullptr;
  CartFixture(CartType type, uint32_t ram_size) {
    rom = (uint8_t *)malloc(kRomSize);
    // Mixing in the bank bits makes bytes differ between offsets that share low address bits, so a
    // decode that lands on the wrong mirror or bank usually reads a different byte.
    for (uint32_t i = 0; i < kRomSize; i++) rom[i] = (uint8_t)(i ^ (i >> 8) ^ (i >> 16));
    // No console is attached, so these boards decode without one.
    cart = cart_init(nullptr);
    EXPECT_EQ(cart_load(cart, type, rom, kRomSize, ram_size), 1);
  }
  ~CartFixture() {
    cart_free(cart);
    free(rom);
  }
};

// One address probe: the region a read must decode to, the ROM or RAM index, the expected direct
// ROM pointer, and chip_read for coprocessor answers, where -1 means the ROM byte at offset.
struct MapCase {
  const char *what;
  CartType type;
  uint32_t ram_size;
  uint8_t bank;
  uint16_t addr;
  CartRegion read_region;
  int64_t offset;      // ROM or RAM index for those regions
  int64_t rom_ptr;     // cart_getRomPtr as a ROM offset, or kNone
  int chip_read = 0;   // what a read answers where the coprocessor serves it
};

// Worked numbers: LoROM $70:8005 gives bank $70 times 0x8000 plus 0x0005, 0x380005, wrapped at 2
// MiB to 0x180005; DSP-1 LoROM $60:6000 gives 0x300000 plus 0x6000, wrapped to 0x106000. HiROM RAM
// takes 0x2000 per bank from $20 plus the offset from $6000: $21:6001 is 0x2001 and $A1:7001 is
// 0x3001. Rows with type 9 use a kind no board matches.
const MapCase kMapCases[] = {
    // LoROM with 2 KiB of battery RAM.
    {"lorom bank 0 ROM", kCartLoRom, 0x800, 0x00, 0x8000, kCartRegionRom, 0, 0},
    {"lorom low half of bank 0 is not ROM", kCartLoRom, 0x800, 0x00, 0x6000, kCartRegionOpen, 0, kNone},
    {"lorom $40 low half is ROM", kCartLoRom, 0x800, 0x40, 0x1000, kCartRegionRom, 0x1000, 0x1000},
    {"lorom $40 high half mirrors the low half", kCartLoRom, 0x800, 0x40, 0x9000, kCartRegionRom, 0x1000, 0x1000},
    {"lorom $80 mirrors bank 0", kCartLoRom, 0x800, 0x80, 0x8000, kCartRegionRom, 0, 0},
    {"lorom $C0 wraps at the ROM size", kCartLoRom, 0x800, 0xC0, 0x0000, kCartRegionRom, 0, 0},
    {"lorom RAM $70", kCartLoRom, 0x800, 0x70, 0x0005, kCartRegionRam, 5, kNone},
    {"lorom RAM mirrors within the window", kCartLoRom, 0x800, 0x70, 0x0805, kCartRegionRam, 5, kNone},
    {"lorom RAM bank $71", kCartLoRom, 0x800, 0x71, 0x0005, kCartRegionRam, 5, kNone},
    {"lorom RAM bank $F0", kCartLoRom, 0x800, 0xF0, 0x0005, kCartRegionRam, 5, kNone},
    {"lorom RAM bank $7D", kCartLoRom, 0x800, 0x7D, 0x0005, kCartRegionRam, 5, kNone},
    {"lorom $70 upper half is ROM", kCartLoRom, 0x800, 0x70, 0x8005, kCartRegionRom, 0x180005, 0x180005},
    {"lorom bank $7E is never ROM", kCartLoRom, 0x800, 0x7E, 0x8000, kCartRegionOpen, 0, kNone},
    {"lorom bank $7F is never ROM", kCartLoRom, 0x800, 0x7F, 0x0000, kCartRegionOpen, 0, kNone},
    {"lorom without RAM: $70 low half is ROM", kCartLoRom, 0, 0x70, 0x0000, kCartRegionRom, 0x180000, 0x180000},
    // HiROM with 64 KiB of RAM, so the bank bits of the RAM index show.
    {"hirom $C0 low half", kCartHiRom, 0x10000, 0xC0, 0x6000, kCartRegionRom, 0x6000, 0x6000},
    {"hirom bank 0 upper half", kCartHiRom, 0x10000, 0x00, 0x8000, kCartRegionRom, 0x8000, 0x8000},
    {"hirom last byte wraps", kCartHiRom, 0x10000, 0xFF, 0xFFFF, kCartRegionRom, 0x1FFFFF, 0x1FFFFF},
    {"hirom RAM $20:6000", kCartHiRom, 0x10000, 0x20, 0x6000, kCartRegionRam, 0x0000, kNone},
    {"hirom RAM takes bank bits", kCartHiRom, 0x10000, 0x21, 0x6001, kCartRegionRam, 0x2001, kNone},
    {"hirom RAM mirror in $A1", kCartHiRom, 0x10000, 0xA1, 0x7001, kCartRegionRam, 0x3001, kNone},
    {"hirom $00:4000 is open", kCartHiRom, 0x10000, 0x00, 0x4000, kCartRegionOpen, 0, kNone},
    {"hirom without RAM: $20:6000 is open", kCartHiRom, 0, 0x20, 0x6000, kCartRegionOpen, 0, kNone},
    // SuperFX: the GSU answers its window, its RAM banks and all ROM; no direct ROM pointer.
    {"superfx register window", kCartSuperFx, 0x10000, 0x00, 0x3000, kCartRegionCoproc, 0, kNone},
    {"superfx RAM bank $71", kCartSuperFx, 0x10000, 0x71, 0x1234, kCartRegionCoproc, 0, kNone},
    {"superfx ROM through the GSU", kCartSuperFx, 0x10000, 0x00, 0x8000, kCartRegionCoproc, 0, kNone},
    {"superfx HiROM-style ROM", kCartSuperFx, 0x10000, 0x40, 0x0000, kCartRegionCoproc, 0, kNone},
    {"superfx $00:6000 is open", kCartSuperFx, 0x10000, 0x00, 0x6000, kCartRegionOpen, 0, kNone},
    // CX4 on LoROM.
    {"cx4 window", kCartCx4, 0, 0x00, 0x6000, kCartRegionCoproc, 0, kNone},
    {"cx4 window top", kCartCx4, 0, 0xBF, 0x7FFF, kCartRegionCoproc, 0, kNone},
    {"cx4 $40 is plain LoROM", kCartCx4, 0, 0x40, 0x6000, kCartRegionRom, 0x6000, 0x6000},
    {"cx4 vectors from ROM while it does not own the bus", kCartCx4, 0, 0x00, 0xFFEA, kCartRegionRom, 0x7FEA, 0x7FEA},
    // DSP-1 on LoROM with 2 KiB of RAM.
    {"dsp1 lorom data port", kCartDsp1LoRom, 0x800, 0x00, 0x6000, kCartRegionCoproc, 0, kNone},
    {"dsp1 lorom status port", kCartDsp1LoRom, 0x800, 0x00, 0x7000, kCartRegionCoproc, 0, kNone, 0x84},
    {"dsp1 lorom port mirror in $90", kCartDsp1LoRom, 0x800, 0x90, 0x6FFF, kCartRegionCoproc, 0, kNone, 0x00},
    {"dsp1 lorom RAM window", kCartDsp1LoRom, 0x800, 0x20, 0x6000, kCartRegionRam, 0, kNone},
    {"dsp1 lorom RAM window has no bank bits", kCartDsp1LoRom, 0x800, 0x3F, 0x6801, kCartRegionRam, 1, kNone},
    {"dsp1 lorom battery window", kCartDsp1LoRom, 0x800, 0x70, 0x0003, kCartRegionRam, 3, kNone},
    {"dsp1 lorom ROM", kCartDsp1LoRom, 0x800, 0x00, 0x8000, kCartRegionRom, 0, 0},
    {"dsp1 lorom $60:6000 is ROM", kCartDsp1LoRom, 0x800, 0x60, 0x6000, kCartRegionRom, 0x106000, 0x106000},
    {"dsp1 lorom without RAM: RAM window is open", kCartDsp1LoRom, 0, 0x20, 0x6000, kCartRegionOpen, 0, kNone},
    // DSP-1 on HiROM with 2 KiB of RAM.
    {"dsp1 hirom data port", kCartDsp1HiRom, 0x800, 0x00, 0x6000, kCartRegionCoproc, 0, kNone},
    {"dsp1 hirom RAM window", kCartDsp1HiRom, 0x800, 0xA0, 0x6000, kCartRegionRam, 0, kNone},
    {"dsp1 hirom ROM $C0", kCartDsp1HiRom, 0x800, 0xC0, 0x0000, kCartRegionRom, 0, 0},
    {"dsp1 hirom ROM bank 0", kCartDsp1HiRom, 0x800, 0x00, 0x8000, kCartRegionRom, 0x8000, 0x8000},
    {"dsp1 hirom $40:6000 is ROM", kCartDsp1HiRom, 0x800, 0x40, 0x6000, kCartRegionRom, 0x6000, 0x6000},
    // SA-1: everything goes to the chip.
    {"sa1 ROM", kCartSa1, 0x2000, 0x00, 0x8000, kCartRegionCoproc, 0, 0, -1},
    {"sa1 registers", kCartSa1, 0x2000, 0x00, 0x2200, kCartRegionCoproc, 0, kNone, 0xFF},
    // The chip's I-RAM and BW-RAM have direct pointers of their own, but they are not ROM.
    {"sa1 I-RAM is not ROM", kCartSa1, 0x2000, 0x00, 0x3000, kCartRegionCoproc, 0, kNone},
    {"sa1 BW-RAM block is not ROM", kCartSa1, 0x2000, 0x00, 0x6000, kCartRegionCoproc, 0, kNone},
    {"sa1 BW-RAM bank $40 is not ROM", kCartSa1, 0x2000, 0x40, 0x0010, kCartRegionCoproc, 0, kNone},
    {"sa1 ROM bank $C0", kCartSa1, 0x2000, 0xC0, 0x0010, kCartRegionCoproc, 0x10, 0x10, -1},
    // S-DD1: registers go to the chip, banks $C0-$FF through its bank registers (all 0 until the
    // first reset), the rest is LoROM.
    {"sdd1 registers", kCartSdd1, 0x2000, 0x00, 0x4800, kCartRegionCoproc, 0, kNone},
    {"sdd1 registers need bit 6 clear", kCartSdd1, 0x2000, 0x40, 0x4800, kCartRegionRom, 0x4800, 0x4800},
    {"sdd1 LoROM", kCartSdd1, 0x2000, 0x00, 0x8000, kCartRegionRom, 0, 0},
    {"sdd1 MMC bank $C0", kCartSdd1, 0x2000, 0xC0, 0x8000, kCartRegionCoproc, 0x8000, 0x8000, -1},
    {"sdd1 battery RAM", kCartSdd1, 0x2000, 0x70, 0x0001, kCartRegionRam, 1, kNone},
    {"sdd1 $F0 is the MMC window, not RAM", kCartSdd1, 0x2000, 0xF0, 0x0002, kCartRegionCoproc, 2, 2, -1},
    // An unknown board maps nothing.
    {"unknown kind ROM area", 9, 0x800, 0x00, 0x8000, kCartRegionOpen, 0, kNone},
    {"unknown kind RAM area", 9, 0x800, 0x70, 0x0000, kCartRegionOpen, 0, kNone},
};

TEST(CartMapping, EveryBoardKindDecodesAsItsMap) {
  for (const MapCase &c : kMapCases) {
    SCOPED_TRACE(c.what);
    CartFixture f(c.type, c.ram_size);
    // The false flag decodes as a read; the write test decodes the same addresses with true.
    CartDecode d = cart_decode(f.cart, c.bank, c.addr, false);
    EXPECT_EQ(d.region, c.read_region);
    if (c.read_region == kCartRegionRom || c.read_region == kCartRegionRam) {
      EXPECT_EQ(d.offset, c.offset);
    }
    uint8_t *p = cart_getRomPtr(f.cart, c.bank, c.addr);
    if (c.rom_ptr == kNone) EXPECT_EQ(p, nullptr);
    else EXPECT_EQ(p - f.cart->rom, c.rom_ptr);
    // Coprocessor rows expect chip_read, or the ROM byte when it is -1; open rows fall through to
    // the default chip_read of 0. ROM and RAM rows then override this below.
    uint8_t expect = c.chip_read < 0 ? f.rom[c.offset] : (uint8_t)c.chip_read;
    if (c.read_region == kCartRegionRom) expect = f.rom[c.offset];
    if (c.read_region == kCartRegionRam) {
      // RAM is seeded with a marker first, so a read that hit some other index or returned open
      // bus would not match.
      f.cart->ram[c.offset] = 0xA5;
      expect = 0xA5;
    }
    EXPECT_EQ(cart_read(f.cart, c.bank, c.addr), expect);
  }
}

// For every row, a write-side decode must never be ROM, the write must leave the cartridge ROM
// equal to the fixture's image, and a RAM decode must take the byte at its index.
TEST(CartMapping, WritesReachRamOnlyAndNeverRom) {
  for (const MapCase &c : kMapCases) {
    SCOPED_TRACE(c.what);
    CartFixture f(c.type, c.ram_size);
    CartDecode d = cart_decode(f.cart, c.bank, c.addr, true);
    EXPECT_NE(d.region, kCartRegionRom);
    cart_write(f.cart, c.bank, c.addr, 0x5A);
    EXPECT_EQ(memcmp(f.cart->rom, f.rom, kRomSize), 0) << "ROM was written";
    if (d.region == kCartRegionRam) {
      EXPECT_EQ(f.cart->ram[d.offset], 0x5A);
    }
  }
}

// With 2 KiB of RAM the index is the address modulo 0x800, so $70:0805 reaches index 5, and banks
// $71 and $F0 reach the same bytes. A write to the ROM half $70:8005 reads back unchanged and
// leaves RAM index 5 holding 0x11.
TEST(CartMapping, LoRomBatteryRamMirrors) {
  CartFixture f(kCartLoRom, 0x800);
  cart_write(f.cart, 0x70, 0x0005, 0x11);
  EXPECT_EQ(cart_read(f.cart, 0x70, 0x0805), 0x11);
  EXPECT_EQ(cart_read(f.cart, 0x71, 0x0005), 0x11);
  EXPECT_EQ(cart_read(f.cart, 0xF0, 0x0005), 0x11);
  cart_write(f.cart, 0xF0, 0x0006, 0x22);
  EXPECT_EQ(cart_read(f.cart, 0x70, 0x0006), 0x22);
  uint8_t rom_byte = cart_read(f.cart, 0x70, 0x8005);
  cart_write(f.cart, 0x70, 0x8005, (uint8_t)~rom_byte);
  EXPECT_EQ(cart_read(f.cart, 0x70, 0x8005), rom_byte);
  EXPECT_EQ(f.cart->ram[5], 0x11);
}

TEST(CartMapping, SuperFxCx4AndSdd1BoardsCarryTheirChips) {
  {
    CartFixture f(kCartSuperFx, 0x800);
    EXPECT_EQ(cart_read(f.cart, 0x00, 0x8003), f.rom[3]);  // ROM through the GSU
    EXPECT_EQ(cart_read(f.cart, 0x00, 0x303B), 4);         // its version register
    // While the GSU runs and owns ROM and RAM (SCMR bits 4 and 3), the CPU reads the fixed
    // pattern from ROM and the open-bus value the cartridge hands over, 0, from RAM.
    cart_write(f.cart, 0x70, 0x0005, 0x11);
    // 0x18 sets SCMR bits 4 and 3, giving the GSU ROM and RAM before it is started.
    cart_write(f.cart, 0x00, 0x303A, 0x18);
    cart_write(f.cart, 0x00, 0x301F, 0x90);  // R15 high: GO
    EXPECT_EQ(cart_read(f.cart, 0x70, 0x0005), 0x00);
    // While the GSU runs, ROM reads return a fixed pattern instead of the image bytes, in bank 0
    // and in the HiROM-style banks alike.
    EXPECT_EQ(cart_read(f.cart, 0x00, 0x8004), 4);
    EXPECT_EQ(cart_read(f.cart, 0x40, 0x000A), 8);
    cart_write(f.cart, 0x00, 0x3030, 0x00);  // GO cleared
    // Once the GSU stops, RAM and ROM read as before, with the byte written earlier still in RAM.
    EXPECT_EQ(cart_read(f.cart, 0x70, 0x0005), 0x11);
    EXPECT_EQ(cart_read(f.cart, 0x00, 0x8004), f.rom[4]);
  }
  {
    CartFixture f(kCartCx4, 0x800);
    cart_write(f.cart, 0x00, 0x6001, 0x77);
    EXPECT_EQ(cart_read(f.cart, 0x00, 0x6001), 0x77);  // the chip's data RAM
  }
  {
    CartFixture f(kCartSdd1, 0x800);
    // The S-DD1 register write must be readable at the same address.
    cart_write(f.cart, 0x00, 0x4801, 0x77);
    EXPECT_EQ(cart_read(f.cart, 0x00, 0x4801), 0x77);
  }
}

// Both DSP-1 hosts answer 0x84 at the status port right after loading, while the data port reads
// 0.
TEST(CartMapping, DspOneAndSaOneBoardsCarryTheirChips) {
  {
    CartFixture f(kCartDsp1LoRom, 0x800);
    EXPECT_EQ(cart_read(f.cart, 0x00, 0x7000), 0x84);  // status: request set, 8-bit transfers
    EXPECT_EQ(cart_read(f.cart, 0x00, 0x6000), 0x00);
  }
  {
    CartFixture f(kCartDsp1HiRom, 0x800);
    EXPECT_EQ(cart_read(f.cart, 0x00, 0x7000), 0x84);
  }
  {
    CartFixture f(kCartSa1, 0x2000);
    EXPECT_EQ(cart_read(f.cart, 0x00, 0x8005), f.rom[5]);  // ROM through the SA-1 mapper
    cart_write(f.cart, 0x00, 0x2229, 0x01);                 // SNES I-RAM page 0 writable
    cart_write(f.cart, 0x00, 0x3004, 0x5A);
    // The byte goes into I-RAM through the SA-1 and reads back only because page 0 was made
    // writable first.
    EXPECT_EQ(cart_read(f.cart, 0x00, 0x3004), 0x5A);
  }
}

// Null cartridges must be accepted by the pointer, sync, bus-note and clock-source calls. A
// freshly initialised one is kCartNone, reads 0, has no ROM pointer and takes writes without
// effect.
TEST(CartMapping, NullAndEmptyCartridgesAreTolerated) {
  EXPECT_EQ(cart_getRomPtr(nullptr, 0, 0x8000), nullptr);
  cart_sync_coprocessors(nullptr, 100);
  cart_note_cpu_bus(nullptr, 1, 2);
  cart_set_master_clock_source(nullptr, nullptr);
  Cart *cart = cart_init(nullptr);
  EXPECT_EQ(cart->type, kCartNone);
  EXPECT_EQ(cart_read(cart, 0x00, 0x8000), 0);
  EXPECT_EQ(cart_getRomPtr(cart, 0x00, 0x8000), nullptr);
  cart_write(cart, 0x70, 0x0000, 1);
  cart_free(cart);
}

TEST(CartMapping, ReloadReplacesRomRamAndKind) {
  CartFixture f(kCartLoRom, 0x800);
  f.cart->ram[0] = 9;
  uint8_t small[0x8000];
  memset(small, 0xEE, sizeof(small));
  // The load replaces a LoROM with 2 KiB of RAM by a 32 KiB HiROM with 8 KiB, so type, RAM size
  // and RAM contents must all change.
  ASSERT_EQ(cart_load(f.cart, kCartHiRom, small, sizeof(small), 0x2000), 1);
  EXPECT_EQ(f.cart->type, kCartHiRom);
  EXPECT_EQ(f.cart->ram_size, 0x2000u);
  EXPECT_EQ(f.cart->ram[0], 0) << "new RAM starts zeroed";
  // A 32 KiB image wraps across HiROM bank $C0, so $C0:1234 lands inside it and reads 0xEE.
  EXPECT_EQ(cart_read(f.cart, 0xC0, 0x1234), 0xEE);
  cart_note_cpu_bus(f.cart, 0x12, 0x3456);
  // Bank and address pack into one 24-bit value: 0x12 shifted up 16 bits plus 0x3456 is 0x123456.
  EXPECT_EQ(f.cart->last_cpu_bus_addr, 0x123456u);
}

// Counts every byte cart_saveload passes through the serializer; for a plain LoROM board the total
// must equal the RAM size, so 0 with no RAM and nothing extra besides RAM.
TEST(CartSnapshot, PlainBoardTransfersExactlyItsRam) {
  const uint32_t sizes[] = {0, 0x800, 0x8000};
  for (uint32_t ram : sizes) {
    CartFixture f(kCartLoRom, ram);
    CountingSerializer ser = {{counting_io}, 0};
    cart_saveload(f.cart, &ser.base);
    EXPECT_EQ(ser.total, ram);
  }
}

}  // namespace
