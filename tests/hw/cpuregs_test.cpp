// CPU I/O registers, the B bus and the console bus.
#include "snes_fixture.h"

namespace {

// Each case gets a fresh console, so no earlier result carries over. Writing $4203 after $4202
// puts the 16-bit product at $4216 (low) and $4217 (high). For example, $FF × $FF = 65025 = $FE01.
TEST(CpuRegs, MultiplyAndDivide) {
  const struct {
    const char *what;
    uint8_t a, b;
    uint16_t product;
  } mul[] = {{"$FF x $FF", 0xFF, 0xFF, 0xFE01}, {"x 0", 0x12, 0x00, 0}, {"$10 x $10", 0x10, 0x10, 0x100}};
  for (const auto &c : mul) {
    ConsoleFixture f;
    snes_write(f.snes, 0x4202, c.a);
    snes_write(f.snes, 0x4203, c.b);
    EXPECT_EQ(snes_read(f.snes, 0x4216) | snes_read(f.snes, 0x4217) << 8, c.product) << c.what;
  }
  // The dividend goes low then high into $4204/$4205, and the divisor into $4206. The quotient is
  // read from $4214/$4215 and the remainder from $4216/$4217. Worked case: $FFFF / 7 = 9362 =
  // $2492, remainder 65535 − 7 × 9362 = 1. Dividing by zero expects quotient $FFFF with the
  // dividend left as the remainder.
  const struct {
    const char *what;
    uint16_t dividend;
    uint8_t divisor;
    uint16_t quotient, remainder;
  } div[] = {{"by zero", 0x1234, 0, 0xFFFF, 0x1234},
             {"exact", 0x1000, 0x10, 0x0100, 0},
             {"with remainder", 0xFFFF, 0x07, 0x2492, 0x0001},
             {"smaller than divisor", 0x0005, 0x09, 0, 5}};
  for (const auto &c : div) {
    ConsoleFixture f;
    snes_write(f.snes, 0x4204, (uint8_t)c.dividend);
    snes_write(f.snes, 0x4205, (uint8_t)(c.dividend >> 8));
    // The divisor write comes last, and the results are read straight after it, so this write is
    // what produces them.
    snes_write(f.snes, 0x4206, c.divisor);
    EXPECT_EQ(snes_read(f.snes, 0x4214) | snes_read(f.snes, 0x4215) << 8, c.quotient) << c.what;
    EXPECT_EQ(snes_read(f.snes, 0x4216) | snes_read(f.snes, 0x4217) << 8, c.remainder) << c.what;
  }
}

TEST(CpuRegs, StatusFlagsClearOnRead) {
  ConsoleFixture f;
  f.tm().nmi_flag = 1;
  // Bit 7 is the NMI flag and is cleared by the read. The low bits ($02) stay set across reads.
  EXPECT_EQ(snes_readReg(f.snes, 0x4210), 0x82);
  EXPECT_EQ(snes_readReg(f.snes, 0x4210), 0x02);
  f.tm().irq_flag = 1;
  // $4211 works the same way: bit 7 mirrors irq_flag and the read clears it.
  EXPECT_EQ(snes_readReg(f.snes, 0x4211), 0x80);
  EXPECT_EQ(snes_readReg(f.snes, 0x4211), 0x00);
  // Clearing both timer enables drops a pending IRQ flag.
  f.tm().irq_flag = 1;
  // $10 leaves one timer enable set, so the pending IRQ survives. $81 clears both timer bits,
  // which drops it, and sets the NMI and auto-joypad enables.
  snes_writeReg(f.snes, 0x4200, 0x10);
  EXPECT_EQ(f.tm().irq_flag, 1);
  snes_writeReg(f.snes, 0x4200, 0x81);
  EXPECT_EQ(f.tm().irq_flag, 0);
  EXPECT_EQ(f.tm().nmi_enabled, 1);
  EXPECT_EQ(f.tm().auto_joypad_enabled, 1);
  f.tm().auto_joypad_busy = 100;
  // Disabling auto-joypad also cancels a read that is still in progress.
  snes_writeReg(f.snes, 0x4200, 0x00);
  EXPECT_EQ(f.tm().auto_joypad_busy, 0);
}

// While the interpreter is not driving the APU, each $4212 read advances h_pos by 64 and leaves
// master_clock alone. Sixteen reads therefore reach dot 1024, and the next read reports bit 6 set.
TEST(CpuRegs, HvbjoyPollingMovesTheBeamOnlyInGeneratedCode) {
  ConsoleFixture f;
  g_interp_apu_driving = 0;
  uint64_t clock = f.snes->master_clock;
  for (int i = 0; i < 16; i++) snes_readReg(f.snes, 0x4212);
  EXPECT_EQ(f.tm().h_pos, 16 * 64);
  EXPECT_EQ(f.snes->master_clock, clock) << "the master clock stays";
  EXPECT_EQ(snes_readReg(f.snes, 0x4212) & 0x40, 0x40) << "dot above 1023 after this read";
  // With the interpreter driving, a poll leaves the beam where it is.
  g_interp_apu_driving = 1;
  uint16_t h = f.tm().h_pos;
  snes_readReg(f.snes, 0x4212);
  EXPECT_EQ(f.tm().h_pos, h);
  g_interp_apu_driving = 0;
  f.tm().v_pos = 230;
  EXPECT_EQ(snes_readReg(f.snes, 0x4212) & 0x80, 0x80);
}

// The polling steps run with events off: an H-IRQ point that the beam passes raises nothing,
// while the line still wraps.
TEST(CpuRegs, HvbjoyPollingStepsWithEventsOff) {
  ConsoleFixture f;
  g_interp_apu_driving = 0;
  snes_writeReg(f.snes, 0x4207, 100);
  snes_writeReg(f.snes, 0x4208, 0);
  snes_writeReg(f.snes, 0x4200, 0x10);  // H-IRQ at dot 100 of every line
  uint16_t v = f.tm().v_pos;
  for (int i = 0; i < 24; i++) snes_readReg(f.snes, 0x4212);  // 1,536 master cycles: a line
  EXPECT_EQ(f.tm().irq_flag, 0) << "no timer IRQ while polling";
  // 1,536 exceeds the 1,364-cycle line by 172, so exactly one wrap happens.
  EXPECT_EQ(f.tm().v_pos, v + 1) << "the line wrap still happens";
}

// $4207 sets the low 8 bits of htime, and only bit 0 of $4208 counts: $34 | ($FF & 1) << 8 = $134.
// A later write to $4207 replaces just the low byte.
TEST(CpuRegs, TimersAndLateVtimeWrites) {
  ConsoleFixture f;
  snes_writeReg(f.snes, 0x4207, 0x34);
  snes_writeReg(f.snes, 0x4208, 0xFF);
  EXPECT_EQ(f.tm().htime, 0x134);
  snes_writeReg(f.snes, 0x4207, 0x12);
  EXPECT_EQ(f.tm().htime, 0x112) << "bit 8 kept";
  snes_writeReg(f.snes, 0x420A, 0x00);
  snes_writeReg(f.snes, 0x4200, 0x20);
  f.tm().v_pos = 100;
  snes_writeReg(f.snes, 0x4209, 50);
  EXPECT_EQ(f.tm().vtime, 50);
  EXPECT_EQ(f.tm().vtime_late_writes, 1u);
  EXPECT_EQ(f.tm().vtime_late_line, 100);
  snes_writeReg(f.snes, 0x4209, 150);
  EXPECT_EQ(f.tm().vtime_late_writes, 1u) << "ahead of the beam";
}

TEST(CpuRegs, WrioFallingEdgeLatchesTheCounters) {
  ConsoleFixture f;
  // Bit 7 of $4201 goes from 1 here to 0 at the second write. That falling edge latches the
  // counters; no latch happens before it.
  snes_writeReg(f.snes, 0x4201, 0xC0);
  snes_sync_master_clock(f.snes, 3 * 1364 + 400);
  EXPECT_EQ(f.ppu()->counters_latched, 0);
  snes_writeReg(f.snes, 0x4201, 0x40);
  EXPECT_EQ(f.ppu()->counters_latched, 1);
  EXPECT_EQ(f.ppu()->h_latch, 100);
  EXPECT_EQ(f.ppu()->v_latch, 3);
  EXPECT_EQ(snes_readReg(f.snes, 0x4213), 0x40);
}

TEST(CpuRegs, UnmappedRegistersReadZeroAndIgnoreWrites) {
  ConsoleFixture f;
  // These registers are write-only or unmapped, and each reads 0.
  const uint16_t regs[] = {0x4200, 0x4201, 0x4202, 0x4203, 0x4206, 0x420B, 0x420C, 0x420D, 0x420F, 0x4220, 0x4100};
  for (uint16_t r : regs) EXPECT_EQ(snes_readReg(f.snes, r), 0) << std::hex << r;
  SnesTiming before = f.tm();
  snes_writeReg(f.snes, 0x420D, 0xFF);
  snes_writeReg(f.snes, 0x4210, 0xFF);
  snes_writeReg(f.snes, 0x4218, 0xFF);
  // Writes to read-only or unmapped registers must leave every byte of the timing state unchanged.
  EXPECT_EQ(memcmp(&before, &f.tm(), sizeof(before)), 0);
  // Through the bus: $4100 and $5000 are neither registers nor LoROM ROM.
  EXPECT_EQ(snes_read(f.snes, 0x004100), 0);
  EXPECT_EQ(snes_read(f.snes, 0x005000), 0);
  EXPECT_EQ(snes_readBBus(f.snes, 0x84), 0);
}

TEST(CpuRegs, WorkRamPortWrapsAtTheEndOfWorkRam) {
  ConsoleFixture f;
  g_ram[0x1FFFF] = 0x5A;
  g_ram[0] = 0xA5;
  snes_write(f.snes, 0x002181, 0xFF);
  snes_write(f.snes, 0x002182, 0xFF);
  snes_write(f.snes, 0x002183, 0x01);
  // The port address is set to $1FFFF. Reading $2180 returns that byte and wraps the 17-bit
  // address to 0.
  EXPECT_EQ(snes_read(f.snes, 0x002180), 0x5A);
  EXPECT_EQ(f.snes->wram_port_addr, 0u);
  EXPECT_EQ(snes_read(f.snes, 0x802180), 0xA5) << "bank $80 mirrors the B bus";
  snes_write(f.snes, 0x002183, 0xFE);
  // After the two reads the address is 1. Bit 0 of $FE is 0, so bit 16 stays clear.
  EXPECT_EQ(f.snes->wram_port_addr, 0x00001u) << "only bit 0 of $2183 counts";
}

TEST(CpuRegs, ConsoleBusMap) {
  ConsoleFixture f;
  const struct {
    const char *what;
    uint32_t addr;
    uint8_t *backing;
  } ram[] = {{"low RAM", 0x000123, g_ram + 0x123},  {"low RAM mirror", 0xBF1FFF, g_ram + 0x1FFF},
             {"bank $7E", 0x7E8000, g_ram + 0x8000}, {"bank $7F", 0x7FFFFF, g_ram + 0x1FFFF},
             {"battery RAM", 0x700005, nullptr}};
  // Each address is written through the bus and checked in its backing store. The store is then
  // changed directly and read back through the bus, which checks both directions. Battery RAM at
  // $70:0005 maps to cartridge RAM offset 5.
  for (const auto &c : ram) {
    uint8_t *p = c.backing ? c.backing : f.snes->cart->ram + 5;
    snes_write(f.snes, c.addr, 0x3C);
    EXPECT_EQ(*p, 0x3C) << c.what;
    *p = 0xC3;
    EXPECT_EQ(snes_read(f.snes, c.addr), 0xC3) << c.what;
  }
  // The expected ROM bytes are the offset times 3, truncated to 8 bits. $00:8003 expects 9, and
  // $40:2000 expects $6000 & $FF = 0.
  EXPECT_EQ(snes_read(f.snes, 0x008003), (uint8_t)(3 * 3)) << "ROM";
  EXPECT_EQ(snes_read(f.snes, 0x402000), (uint8_t)(0x2000 * 3)) << "bank $40 low half is ROM, not low RAM";
  snes_write(f.snes, 0x4016, 1);
  EXPECT_EQ(f.snes->joypad_strobe, 1);
  snes_write(f.snes, 0x4016, 0);
  snes_write(f.snes, 0x4305, 0x77);
  EXPECT_EQ(f.dma()->channel[0].size & 0xFF, 0x77);
  // $4305 is channel 0's size low byte, and it reads back through the bank $80 mirror too.
  EXPECT_EQ(snes_read(f.snes, 0x804305), 0x77);
  snes_write(f.snes, 0x002122, 0x1F);
  // Two writes to $2122 form one colour word, low byte first.
  snes_write(f.snes, 0x002122, 0x00);
  EXPECT_EQ(f.ppu()->cgram[0], 0x001F) << "B bus reaches the picture unit";
}

}  // namespace
