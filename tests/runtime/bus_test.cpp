/*
 * Drives the CPU bus through the BusConsole fixture. Byte and word reads and writes are checked
 * against the LoROM map of work RAM, its low mirror, cartridge RAM and the synthetic ROM. The
 * open-bus byte takes the value of every access that lands on something and is left alone by
 * accesses that land on nothing. Later cases cover access speeds under MEMSEL, master-clock
 * charges of paced accesses, the catch-up estimates bumped by I/O reads, and routing to the
 * picture unit, DMA, the work-RAM port and the sound ports. Further cases cover RomPtr off the
 * map, the stage-window store hook and the cartridge-RAM offset. Each case relies on the fixture
 * setting g_snes and clearing the shared globals before it runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "bus_fixture.h"
#include "support/env_guard.h"
#include "runtime/apu_pacing.h"

namespace {

using BusTest = BusConsole;

// Work RAM is one 128 KiB array, so bank $7F starts at g_ram[0x10000] and $7F:ABCD is
// g_ram[0x1ABCD]. With 2 KiB of cartridge RAM, $70:0923 lands on offset $0923 & $7FF = $123. In
// LoROM, $83:9234 is image offset 3 * $8000 + ($9234 - $8000) = $19234. $08:8000 would be offset
// $40000, exactly the image size, so it wraps to offset 0.
TEST_F(BusTest, ReadsDecodeTheLoRomMap) {
  g_ram[0x0123] = 0x11;
  g_ram[0x1FFF] = 0x12;
  g_ram[0x5678] = 0x13;
  g_ram[0x1ABCD] = 0x14;
  sram()[0x000] = 0x21;
  sram()[0x7FF] = 0x22;
  sram()[0x123] = 0x23;
  const struct {
    const char *what;
    uint8_t bank;
    uint16_t addr;
    uint8_t value;
  } cases[] = {
      {"WRAM bank $7E", 0x7E, 0x0123, 0x11},
      {"WRAM above the low mirror", 0x7E, 0x5678, 0x13},
      {"WRAM bank $7F", 0x7F, 0xABCD, 0x14},
      {"low mirror in bank $00", 0x00, 0x0123, 0x11},
      {"low mirror in bank $3F", 0x3F, 0x1FFF, 0x12},
      {"low mirror in bank $80", 0x80, 0x0123, 0x11},
      {"low mirror in bank $BF", 0xBF, 0x1FFF, 0x12},
      {"cartridge RAM $70:0000", 0x70, 0x0000, 0x21},
      {"cartridge RAM $70:07FF", 0x70, 0x07FF, 0x22},
      {"cartridge RAM mirrors every 2 KiB", 0x70, 0x0923, 0x23},
      {"cartridge RAM in bank $7D", 0x7D, 0x0123, 0x23},
      {"cartridge RAM in bank $F0", 0xF0, 0x0000, 0x21},
      {"cartridge RAM in bank $FE (the cartridge's map)", 0xFE, 0x07FF, 0x22},
      {"ROM $00:8000", 0x00, 0x8000, synthetic_rom_byte(0)},
      {"ROM $00:FFFF", 0x00, 0xFFFF, synthetic_rom_byte(0x7FFF)},
      {"ROM $01:8000", 0x01, 0x8000, synthetic_rom_byte(0x8000)},
      {"FastROM mirror $80:8000", 0x80, 0x8000, synthetic_rom_byte(0)},
      {"FastROM mirror $83:9234", 0x83, 0x9234, synthetic_rom_byte(3 * 0x8000 + 0x1234)},
      {"ROM wraps at the image size", 0x08, 0x8000, synthetic_rom_byte(0)},
      {"ROM lower half of bank $40", 0x40, 0x1000, synthetic_rom_byte(0x1000)},
  };
  for (const auto &c : cases) {
    // $EE is a value no case expects, so the second check proves that the read replaced the open
    // bus rather than leaving it.
    g_cpu.open_bus = 0xEE;
    EXPECT_EQ(cpu_read8(&g_cpu, c.bank, c.addr), c.value) << c.what;
    EXPECT_EQ(g_cpu.open_bus, c.value) << c.what;
  }
}

// Each address here maps to nothing, so the read answers whatever is already on the open bus.
// $2181 is one of the work-RAM port's address registers, which answer writes only.
TEST_F(BusTest, UnmappedReadsGiveTheOpenBusAndLeaveIt) {
  const struct {
    const char *what;
    uint8_t bank;
    uint16_t addr;
  } cases[] = {
      {"LoROM window $00:6000", 0x00, 0x6000}, {"LoROM window $BF:7FFF", 0xBF, 0x7FFF},
      {"MSU-1 off", 0x00, 0x2000},              {"unused B bus", 0x00, 0x2190},
      {"unused I/O", 0x00, 0x4400},            {"unused I/O end", 0x80, 0x5FFF},
      {"WRAM port data port only", 0x00, 0x2181},
  };
  for (const auto &c : cases) {
    g_cpu.open_bus = 0x5A;
    EXPECT_EQ(cpu_read8(&g_cpu, c.bank, c.addr), 0x5A) << c.what;
    EXPECT_EQ(g_cpu.open_bus, 0x5A) << c.what;
  }
}

// Only work RAM and cartridge RAM keep what is written. The ROM and LoROM-window stores must leave
// the image and the map unchanged.
TEST_F(BusTest, WritesReachWramAndCartridgeRamAndDropTheRest) {
  cpu_write8(&g_cpu, 0x80, 0x0042, 0x01);
  cpu_write8(&g_cpu, 0x7F, 0x0042, 0x02);
  cpu_write8(&g_cpu, 0x71, 0x0010, 0x03);  // 2 KiB RAM: offset $10
  cpu_write8(&g_cpu, 0x00, 0x8000, 0x04);  // ROM
  cpu_write8(&g_cpu, 0x00, 0x6000, 0x05);  // LoROM window
  cpu_write8(&g_cpu, 0xC0, 0x0000, 0x06);  // ROM bank
  EXPECT_EQ(g_ram[0x0042], 0x01);
  EXPECT_EQ(g_ram[0x10042], 0x02);
  EXPECT_EQ(sram()[0x10], 0x03);
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x8000), synthetic_rom_byte(0));
  EXPECT_EQ(cpu_read8(&g_cpu, 0xC0, 0x0000), synthetic_rom_byte(0));
  // The last access was the ROM read, so the open bus holds the ROM byte, not the value written
  // before it.
  EXPECT_EQ(g_cpu.open_bus, synthetic_rom_byte(0));
  // A write to unused I/O stores nothing, yet its value still reaches the open bus.
  cpu_write8(&g_cpu, 0x00, 0x4400, 0x77);
  EXPECT_EQ(g_cpu.open_bus, 0x77);
}

// The high byte comes from addr + 1 within the same bank. $7E:FFFF therefore pairs g_ram[0xFFFF]
// with g_ram[0x0000], giving $0201. $00:2000 maps to nothing, so it repeats the open bus the low
// byte just set, giving $0707. Cartridge RAM offset $800 mirrors offset 0, giving $0908.
TEST_F(BusTest, WordReadsAcrossPageAndBankEdges) {
  g_ram[0xFFFF] = 0x01;
  g_ram[0x0000] = 0x02;
  g_ram[0x1FFFF] = 0x03;
  g_ram[0x10000] = 0x04;
  g_ram[0x00FF] = 0x05;
  g_ram[0x0100] = 0x06;
  g_ram[0x1FFF] = 0x07;
  sram()[0x7FF] = 0x08;
  sram()[0x000] = 0x09;
  const struct {
    const char *what;
    uint8_t bank;
    uint16_t addr;
    uint16_t value;
  } cases[] = {
      {"$7E:FFFF wraps within the bank", 0x7E, 0xFFFF, 0x0201},
      {"$7F:FFFF wraps within the bank", 0x7F, 0xFFFF, 0x0403},
      {"page edge in WRAM", 0x00, 0x00FF, 0x0605},
      {"$00:1FFF takes its high byte from $2000 (open bus)", 0x00, 0x1FFF, 0x0707},
      {"cartridge RAM wraps at its size", 0x70, 0x07FF, 0x0908},
      {"ROM bank edge: consecutive image bytes", 0x00, 0xFFFF,
       (uint16_t)(synthetic_rom_byte(0x7FFF) | synthetic_rom_byte(0x8000) << 8)},
      {"FastROM mirror", 0x81, 0x8000, (uint16_t)(synthetic_rom_byte(0x8000) | synthetic_rom_byte(0x8001) << 8)},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(cpu_read16(&g_cpu, c.bank, c.addr), c.value) << c.what;
    // After a word read the open bus holds the high byte, the last byte read.
    EXPECT_EQ(g_cpu.open_bus, c.value >> 8) << c.what;
  }
}

TEST_F(BusTest, WordReadFromCartridgeRamIntoRom) {
  sram()[0x7FF] = 0x08;
  // $70:7FFF is cartridge RAM offset $7FF, while $70:8000 is already in the ROM half of the bank.
  // The expected high byte is therefore taken through RomPtr.
  EXPECT_EQ(cpu_read16(&g_cpu, 0x70, 0x7FFF), (uint16_t)(*RomPtr(0x708000) << 8 | 0x08));
}

// $87:FFFF is image offset 7 * $8000 + $7FFF = $3FFFF. The expected high byte equals the low byte,
// not synthetic_rom_byte(0) at the image start.
TEST_F(BusTest, WordReadOfTheLastRomByteStaysInTheImage) {
  // $87:FFFF is the image's last byte; the high byte must not come from past the image.
  uint16_t v = cpu_read16(&g_cpu, 0x87, 0xFFFF);
  EXPECT_EQ(v & 0xFF, synthetic_rom_byte(rom_size - 1));
  EXPECT_EQ(v >> 8, synthetic_rom_byte(rom_size - 1));
}

// Word writes split at the same edges as word reads: bank wrap in work RAM, the $2000 register
// past the low mirror, and the cartridge-RAM mirror.
TEST_F(BusTest, WordWritesAcrossEdges) {
  cpu_write16(&g_cpu, 0x7E, 0xFFFF, 0xBBAA);
  EXPECT_EQ(g_ram[0xFFFF], 0xAA);
  EXPECT_EQ(g_ram[0x0000], 0xBB);
  cpu_write16(&g_cpu, 0x7F, 0xFFFF, 0xDDCC);
  EXPECT_EQ(g_ram[0x1FFFF], 0xCC);
  EXPECT_EQ(g_ram[0x10000], 0xDD);
  g_ram[0x2000] = 0x99;
  cpu_write16(&g_cpu, 0x00, 0x1FFF, 0x1122);  // the high byte goes to register $2000
  EXPECT_EQ(g_ram[0x1FFF], 0x22);
  // g_ram[0x2000] keeps $99 because the high byte went to the register at $00:2000, not into work
  // RAM.
  EXPECT_EQ(g_ram[0x2000], 0x99);
  cpu_write16(&g_cpu, 0x70, 0x07FF, 0x3344);
  EXPECT_EQ(sram()[0x7FF], 0x44);
  EXPECT_EQ(sram()[0x000], 0x33);
  // The open bus ends at $33, the high byte of the last word written.
  EXPECT_EQ(g_cpu.open_bus, 0x33);
  cpu_write16(&g_cpu, 0x00, 0x6000, 0x5566);  // nothing at the low byte: nothing written
  // $7E:1234 and $00:1234 are the same work-RAM byte through the low mirror, so the word reads
  // back unchanged.
  cpu_write16(&g_cpu, 0x7E, 0x1234, 0x7788);
  EXPECT_EQ(cpu_read16(&g_cpu, 0x00, 0x1234), 0x7788);
}

// The edge cases of a word write are two byte writes through cpu_write8, so the cartridge's
// bus note ends at the high byte's address as for any byte write there.
TEST_F(BusConsole, WordWritesAtTheEdgesGoThroughByteWrites) {
  // last_note is the address of the high byte's write. For $7E:FFFF this is $7E0000, because the
  // high byte wraps within the bank.
  struct Row {
    const char *name;
    uint8_t bank;
    uint16_t addr;
    uint32_t last_note;
  } rows[] = {
      {"end of bank $7E", 0x7E, 0xFFFF, 0x7E0000},
      {"end of bank $7F", 0x7F, 0xFFFF, 0x7F0000},
      {"end of the low mirror", 0x00, 0x1FFF, 0x002000},
      {"cartridge RAM into ROM", 0x70, 0x7FFF, 0x708000},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // Clearing the note first makes any stale value from an earlier row fail the check.
    console->cart->last_cpu_bus_addr = 0;
    cpu_write16(&g_cpu, r.bank, r.addr, 0x1234);
    EXPECT_EQ(console->cart->last_cpu_bus_addr, r.last_note);
    // $12 is the high byte of $1234, the second of the two byte writes.
    EXPECT_EQ(g_cpu.open_bus, 0x12);
  }
}

// Speeds are master cycles per access. Work RAM, the low mirror, $6000-$7FFF and SlowROM banks
// cost 8. $2000-$3FFF and $4200-$5FFF cost 6, and $4016-$41FF costs 12. ROM in banks $80 and up
// costs 6 only while g_memsel is 1, so $00:8000 stays 8 and $80:6000 stays 8.
TEST_F(BusTest, RegionSpeeds) {
  const struct {
    uint32_t addr;
    uint8_t memsel;
    int speed;
  } cases[] = {
      {0x000000, 0, 8}, {0x001FFF, 0, 8}, {0x002000, 0, 6}, {0x003FFF, 0, 6}, {0x004016, 0, 12},
      {0x0041FF, 0, 12}, {0x004200, 0, 6}, {0x005FFF, 0, 6}, {0x006000, 0, 8}, {0x008000, 1, 8},
      {0x808000, 0, 8}, {0x808000, 1, 6}, {0xBFFFFF, 1, 6}, {0x806000, 1, 8}, {0x7E0000, 1, 8},
      {0x400000, 1, 8}, {0xC00000, 0, 8}, {0xC00000, 1, 6}, {0xFFFFFF, 1, 6},
  };
  for (const auto &c : cases) {
    g_memsel = c.memsel;
    EXPECT_EQ(cpu_region_speed(c.addr), c.speed) << std::hex << c.addr << " memsel " << int(c.memsel);
  }
}

TEST_F(BusTest, MemselWriteSwitchesFastRomSpeed) {
  // Bit 0 of the $420D write sets g_memsel. This holds both through WriteReg and through a bus
  // write; $FE has bit 0 clear and turns it off.
  WriteReg(0x420D, 0x01);
  EXPECT_EQ(g_memsel, 1);
  EXPECT_EQ(cpu_region_speed(0x808000), 6);
  cpu_write8(&g_cpu, 0x00, 0x420D, 0xFE);
  EXPECT_EQ(g_memsel, 0);
  EXPECT_EQ(cpu_region_speed(0x808000), 8);
}

// A word access charges the speed of each of its two bytes. Work RAM costs 8 + 8 = 16. $1FFF then
// $2000 costs 8 + 6 = 14. $41FF then $4200 costs 12 + 6 = 18.
TEST_F(BusTest, PacedAccessesChargeTheirSpeed) {
  g_memsel = 1;
  const struct {
    const char *what;
    int kind;
    uint8_t bank;
    uint16_t addr;
    uint64_t charged;
  } cases[] = {
      {"r8 FastROM", 0, 0x80, 0x8000, 6},    {"r8 slow I/O", 0, 0x00, 0x4016, 12},
      {"r16 WRAM", 1, 0x7E, 0x0000, 16},     {"r16 across $1FFF", 1, 0x00, 0x1FFF, 14},
      {"w8 WRAM", 2, 0x00, 0x0010, 8},       {"w16 across $41FF", 3, 0x00, 0x41FF, 18},
  };
  for (const auto &c : cases) {
    uint64_t before = g_cpu.master_clock;
    switch (c.kind) {
      case 0: cpu_read8_paced(&g_cpu, c.bank, c.addr); break;
      case 1: cpu_read16_paced(&g_cpu, c.bank, c.addr); break;
      case 2: cpu_write8_paced(&g_cpu, c.bank, c.addr, 1); break;
      default: cpu_write16_paced(&g_cpu, c.bank, c.addr, 1); break;
    }
    EXPECT_EQ(g_cpu.master_clock - before, c.charged) << c.what;
  }
}

// An I/O read adds 256 to the main estimate, and a sound-port read adds 256 to the sound estimate
// too. A word read of $2140-$2141 adds 256 once, not twice. A work-RAM read adds nothing.
TEST_F(BusTest, IoAccessesAdvanceTheCatchUpEstimates) {
  const struct {
    const char *what;
    int word;
    uint16_t addr;
    uint64_t main, apu;
  } cases[] = {
      {"register read", 0, 0x2137, 256, 0},
      {"sound port read", 0, 0x2140, 256, 256},
      {"sound port word read counts once", 1, 0x2140, 256, 256},
      {"WRAM read", 0, 0x0100, 0, 0},
  };
  for (const auto &c : cases) {
    // Both estimates are zeroed per case so each expectation is just that case's increment.
    g_main_cpu_cycles_estimate = g_apu_pace_cycles_estimate = 0;
    if (c.word) cpu_read16(&g_cpu, 0x00, c.addr);
    else cpu_read8(&g_cpu, 0x00, c.addr);
    EXPECT_EQ(g_main_cpu_cycles_estimate, c.main) << c.what;
    EXPECT_EQ(g_apu_pace_cycles_estimate, c.apu) << c.what;
  }
}

TEST_F(BusTest, PictureUnitRegistersAreRoutedBothWays) {
  // M7A = $0102 (written twice, low byte first), M7B = $03: the signed product appears in
  // MPYL/M/H ($2134-$2136).
  cpu_write8(&g_cpu, 0x00, 0x211B, 0x02);
  // The second write to $211B supplies M7A's high byte, completing $0102.
  cpu_write8(&g_cpu, 0x00, 0x211B, 0x01);
  cpu_write8(&g_cpu, 0x80, 0x211C, 0x03);
  // $0102 * 3 = $0306, so MPYL reads $06 and MPYM reads $03.
  uint32_t product = 0x0102 * 3;
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x2134), product & 0xFF);
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x2135), (product >> 8) & 0xFF);
  // A word read at $2134 pairs MPYL with MPYM.
  EXPECT_EQ(cpu_read16(&g_cpu, 0x00, 0x2134), product & 0xFFFF);
}

TEST_F(BusTest, VramWordStoreAdvancesTheAddress) {
  // Bit 15 of vram_addr is dropped when indexing, so the word lands at vram[0x0010]. The stored
  // address still advances from $8030's base $8010 by vram_inc to $8030.
  console->ppu->vram_addr = 0x8010;  // only 15 bits address VRAM
  console->ppu->vram_inc = 32;
  cpu_write16(&g_cpu, 0x00, 0x2118, 0xBEEF);
  EXPECT_EQ(console->ppu->vram[0x0010], 0xBEEF);
  EXPECT_EQ(console->ppu->vram_addr, 0x8030);
}

// With the environment switch set, the first off-map RomPtr call prints one line and sets g_fail.
// The second off-map call adds no line. Both calls answer the image start.
TEST_F(BusTest, RomPtrOffTheMapIsReportedOnceAndAnswersTheImageStart) {
  EnvGuard env;
  env.set("LUMACART_OFFRAILS_STDERR", "1");
  testing::internal::CaptureStderr();
  const uint8_t *p = RomPtr(0x7E0000);
  const uint8_t *q = RomPtr(0x7F1234);
  std::string err = testing::internal::GetCapturedStderr();
  env.unset("LUMACART_OFFRAILS_STDERR");
  EXPECT_EQ(p, console->cart->rom);
  EXPECT_EQ(q, console->cart->rom);
  EXPECT_EQ(g_fail, 1);
  // The register fields in the report are those left by cpu_state_init in the fixture.
  EXPECT_EQ(err, "[off-rails-romptr] addr=$7E0000 PB=$00 DB=$00 S=$01FF func=<none> interp=$000000\n");
  // An on-map address still resolves normally afterwards: $01:8000 is image offset $8000.
  EXPECT_EQ(RomPtr(0x018000), console->cart->rom + 0x8000);
}

TEST_F(BusTest, WithoutRomNothingDereferencesNull) {
  // Loading a NULL, zero-length image leaves no ROM. ROM reads must then answer the open bus
  // without reading through a null pointer.
  ASSERT_EQ(cart_load(console->cart, kCartLoRom, NULL, 0, 2048), 1);
  EXPECT_EQ(RomPtr(0x008000), nullptr);
  g_cpu.open_bus = 0x3C;
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x8000), 0x3C);
  // Both bytes of the word come from the open bus, giving $3C3C.
  EXPECT_EQ(cpu_read16(&g_cpu, 0x80, 0xFFFF), 0x3C3C);
  // With g_snes NULL, ROM and sound-port reads still answer the open bus.
  g_snes = NULL;  // no console at all
  EXPECT_EQ(RomPtr(0x008000), nullptr);
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x8000), 0x3C);
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x2140), 0x3C);
  g_snes = console;
}

uint32_t g_hook_calls, g_hook_offset;
// The hook records each call and returns $5A, which the store then returns to its caller.
uint8_t store_hook(uint32_t offset, uint32_t pc) {
  g_hook_calls++;
  g_hook_offset = offset;
  return 0x5A;
}

// The window is the eight bytes $1E72-$1E79 in bank $7E and its low mirrors ($00, $80); bank $7F
// is outside it. A word store at $1E71 touches the window only with its high byte, so there is one
// call at offset $1E72.
TEST_F(BusTest, StageWindowStoreHookSeesItsEightBytes) {
  cpu_set_stage_window_store_hook(store_hook);
  const struct {
    int word;
    uint8_t bank;
    uint16_t addr;
    uint32_t calls, offset;
  } cases[] = {
      {0, 0x7E, 0x1E72, 1, 0x1E72}, {0, 0x00, 0x1E79, 1, 0x1E79}, {0, 0x7E, 0x1E71, 0, 0},
      {0, 0x7E, 0x1E7A, 0, 0},      {1, 0x7E, 0x1E71, 1, 0x1E72}, {1, 0x80, 0x1E75, 1, 0x1E75},
      {1, 0x7E, 0x1E7A, 0, 0},      {0, 0x7F, 0x1E72, 0, 0},
  };
  for (const auto &c : cases) {
    g_hook_calls = g_hook_offset = 0;
    uint8_t r = c.word ? cpu_write16(&g_cpu, c.bank, c.addr, 0x0101) : cpu_write8(&g_cpu, c.bank, c.addr, 1);
    EXPECT_EQ(g_hook_calls, c.calls) << std::hex << c.addr;
    EXPECT_EQ(g_hook_offset, c.offset) << std::hex << c.addr;
    // A store answers the hook's value only when the hook ran, and 0 otherwise.
    EXPECT_EQ(r, c.calls ? 0x5A : 0);
  }
  // Clearing the hook keeps later stores in this process from calling it.
  cpu_set_stage_window_store_hook(NULL);
}

// Offsets follow the cartridge's own map. $70:0801 mirrors to 1, and $7D:7FFF is the last byte
// $7FF. $70:8000 is ROM, bank $6F and the LoROM window are not RAM, and all three answer -1.
TEST_F(BusTest, SramOffsetUsesTheCartridgeDecode) {
  const struct {
    uint8_t bank;
    uint16_t addr;
    int32_t offset;
  } cases[] = {{0x70, 0x0000, 0}, {0x70, 0x0801, 1}, {0x7D, 0x7FFF, 0x7FF}, {0xFF, 0x0005, 5},
               {0x70, 0x8000, -1}, {0x6F, 0x0000, -1}, {0x00, 0x6000, -1}};
  for (const auto &c : cases) EXPECT_EQ(cpu_sram_offset(c.bank, c.addr), c.offset) << std::hex << int(c.bank) << ":" << c.addr;
  // With no console there is no cartridge to ask, and the answer is -1.
  g_snes = NULL;
  EXPECT_EQ(cpu_sram_offset(0x70, 0x0000), -1);
  g_snes = console;
}

TEST_F(BusTest, DebugNameHookReturnsItsArgument) {
  const char *n = "bank_00_808C_M1X1";
  EXPECT_EQ(cpu_dbg_funcname(n), n);
}

}  // namespace

namespace {

// DMA registers keep what is written, as bytes and as words.
TEST_F(BusConsole, ConsoleRegistersAreRoutedBothWays) {
  // DMA registers.
  cpu_write8(&g_cpu, 0x00, 0x4312, 0x34);
  EXPECT_EQ(cpu_read8(&g_cpu, 0x80, 0x4312), 0x34);
  cpu_write16(&g_cpu, 0x00, 0x4322, 0xBEEF);
  EXPECT_EQ(cpu_read16(&g_cpu, 0x00, 0x4322), 0xBEEF);
  // The work-RAM port: address $2181-$2183, data $2180.
  cpu_write8(&g_cpu, 0x00, 0x2181, 0x00);
  cpu_write8(&g_cpu, 0x00, 0x2182, 0x40);
  cpu_write8(&g_cpu, 0x00, 0x2183, 0x01);
  cpu_write8(&g_cpu, 0x00, 0x2180, 0x5D);
  // The three address bytes form $014000, which is work-RAM index $14000.
  EXPECT_EQ(g_ram[0x14000], 0x5D);
  // The data-port write advanced the port address, so the next read answers g_ram[0x14001].
  g_ram[0x14001] = 0x6E;
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x2180), 0x6E);
  // A sound port byte read answers the unit's output port: the boot program, once it has
  // cleared its page, waits with $AA $BB in ports 0 and 1.
  for (int i = 0; i < 20000; i++) apu_cycle(console->apu);
  // 20000 sound-unit steps let its boot program reach its wait loop.
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x2140), 0xAA);
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x2141), 0xBB);
  // $2145 is port 1 again.
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x2145), 0xBB);  // ports mirror every four bytes
  EXPECT_EQ(cpu_read16(&g_cpu, 0x00, 0x2140), 0xBBAA);
}

TEST_F(BusConsole, RdnmiTakesBitsFourToSixFromTheOpenBus) {
  const struct {
    uint8_t open, nmi;
  } cases[] = {{0xFF, 1}, {0x00, 1}, {0x50, 0}, {0x8F, 0}};
  for (const auto &c : cases) {
    console->timing.nmi_flag = c.nmi;
    // Bit 7 is the NMI flag and bits 4-6 come from the open bus. $50 keeps $50, and $8F keeps none
    // of those bits.
    uint8_t v = ReadRegOpenBus(0x4210, c.open);
    EXPECT_EQ(v & 0x70, c.open & 0x70) << int(c.open);
    EXPECT_EQ(v >> 7, c.nmi) << int(c.open);
  }
}

}  // namespace
