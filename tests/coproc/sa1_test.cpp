// The SA-1 board: a 65816 program from a synthetic ROM after reset release, the ROM mapper,
// BW-RAM protection, arithmetic, the timer latch, vector substitution, normal DMA, both
// character conversions, interrupts and the snapshot.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "coproc/sa1.h"
#include "tests/coproc/coproc_fixture.h"

namespace {

enum { kRomSize = 4 << 20, kBwSize = 0x2000 };

// A tiny assembler for 8-bit emulation-mode code.
struct Asm {
  std::vector<uint8_t> code;
  Asm &lda(uint8_t v) { code.insert(code.end(), {0xA9, v}); return *this; }
  Asm &sta(uint16_t a) { code.insert(code.end(), {0x8D, (uint8_t)a, (uint8_t)(a >> 8)}); return *this; }
  Asm &ldabs(uint16_t a) { code.insert(code.end(), {0xAD, (uint8_t)a, (uint8_t)(a >> 8)}); return *this; }
  Asm &put(uint16_t reg, uint8_t v) { return lda(v).sta(reg); }
  Asm &copy(uint16_t from, uint16_t to) { return ldabs(from).sta(to); }
  Asm &idle() { code.insert(code.end(), {0x80, 0xFE}); return *this; }
};

struct Sa1Test : ::testing::Test {
  std::vector<uint8_t> rom = std::vector<uint8_t>(kRomSize);
  std::vector<uint8_t> bw = std::vector<uint8_t>(kBwSize);
  Sa1 *s = nullptr;
  void SetUp() override {
    for (size_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i * 7 + (i >> 12));
    rom[0x7FFC] = 0x00;  // reset vector $8000
    rom[0x7FFD] = 0x80;
  }
  void TearDown() override { sa1_destroy(s); }
  void start(const Asm &program, bool with_bw = true) {
    memcpy(rom.data(), program.code.data(), program.code.size());
    s = sa1_create(rom.data(), kRomSize, with_bw ? bw.data() : nullptr, with_bw ? kBwSize : 0);
    ASSERT_NE(s, nullptr);
    sa1_cpu_write(s, 0x00, 0x2203, 0x00);  // CRV = $8000
    sa1_cpu_write(s, 0x00, 0x2204, 0x80);
    sa1_cpu_write(s, 0x00, 0x2200, 0x00);  // release the reset
    sa1_sync(s, 400000);
  }
  uint8_t iram(uint16_t at) { return sa1_cpu_read(s, 0x00, (uint16_t)(0x3000 + at), 0xEE); }
};

TEST_F(Sa1Test, RunsAProgramAfterResetRelease) {
  Asm a;
  a.put(0x222A, 0xFF)  // SA-1 I-RAM writes
      .put(0x3000, 0x42)
      // -7 / 2 in divide mode: quotient -4, remainder 1
      .put(0x2250, 0x01).put(0x2251, 0xF9).put(0x2252, 0xFF).put(0x2253, 0x02).put(0x2254, 0x00)
      .copy(0x2306, 0x3001).copy(0x2307, 0x3002).copy(0x2308, 0x3003)
      // -1 x 1 in multiply mode: bits 31-0 set, 39-32 clear
      .put(0x2250, 0x00).put(0x2251, 0xFF).put(0x2252, 0xFF).put(0x2253, 0x01).put(0x2254, 0x00)
      .copy(0x2309, 0x3004).copy(0x230A, 0x3005)
      // divide by zero
      .put(0x2250, 0x01).put(0x2251, 0x05).put(0x2252, 0x00).put(0x2253, 0x00).put(0x2254, 0x00)
      .copy(0x2306, 0x3006)
      // the SNES-side NMI vector
      .put(0x220C, 0x34).put(0x220D, 0x12).put(0x2209, 0x10)
      // the timer latch, 8 master cycles after the counters were cleared
      .put(0x2211, 0x00).copy(0x2302, 0x3007).copy(0x2303, 0x3008)
      .idle();
  start(a);
  EXPECT_EQ(iram(0), 0x42);
  EXPECT_EQ(iram(1), 0xFC);  // quotient low byte
  EXPECT_EQ(iram(2), 0xFF);
  EXPECT_EQ(iram(3), 0x01);  // remainder
  EXPECT_EQ(iram(4), 0xFF);  // MR byte 3 of -1
  EXPECT_EQ(iram(5), 0x00);  // MR byte 4
  EXPECT_EQ(iram(6), 0x00);  // x / 0 = 0
  EXPECT_EQ(iram(7), 2);     // H = 8 master cycles -> HCR = 2
  EXPECT_EQ(iram(8), 0);
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0xFFEA, 0), 0x34);
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0xFFEB, 0), 0x12);
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0xFFEE, 0), rom[0x7FEE]);  // IVSW clear: the ROM byte
  EXPECT_EQ(sa1_cpu_memory_ptr(s, 0x00, 0xFFEA), nullptr);
  EXPECT_GT(sa1_instructions_executed(s), 40u);
}

// The cumulative sum keeps 40 bits; OF tells whether the signed sum left them. 3 x 5 = 15 fits;
// adding -7 x 4 gives -13, whose bits above bit 39 are set.
TEST_F(Sa1Test, CumulativeSumSetsOverflowWhenItLeavesFortyBits) {
  Asm a;
  a.put(0x222A, 0xFF)
      .put(0x2250, 0x02)  // cumulative mode, MR cleared
      .put(0x2251, 0x03).put(0x2252, 0x00).put(0x2253, 0x05).put(0x2254, 0x00)
      .copy(0x230B, 0x3000).copy(0x2306, 0x3001).copy(0x230A, 0x3002)
      .put(0x2251, 0xF9).put(0x2252, 0xFF).put(0x2253, 0x04).put(0x2254, 0x00)
      .copy(0x230B, 0x3003).copy(0x2306, 0x3004).copy(0x230A, 0x3005)
      .idle();
  start(a);
  EXPECT_EQ(iram(0) & 0x80, 0x00) << "15 fits";
  EXPECT_EQ(iram(1), 15);
  EXPECT_EQ(iram(2), 0x00);
  EXPECT_EQ(iram(3) & 0x80, 0x80) << "-13 does not";
  EXPECT_EQ(iram(4), 0xF3) << "MR keeps the low 40 bits of -13";
  EXPECT_EQ(iram(5), 0xFF);
}

TEST_F(Sa1Test, HeldInResetUntilReleasedOnce) {
  Asm a;
  a.put(0x222A, 0xFF).put(0x3000, 0x01).idle();
  memcpy(rom.data(), a.code.data(), a.code.size());
  s = sa1_create(rom.data(), kRomSize, bw.data(), kBwSize);
  sa1_sync(s, 10000);
  EXPECT_EQ(sa1_instructions_executed(s), 0u);
  EXPECT_EQ(sa1_master_clock(s), 10000u);
  sa1_cpu_write(s, 0x00, 0x2203, 0x00);
  sa1_cpu_write(s, 0x00, 0x2204, 0x80);
  sa1_cpu_write(s, 0x00, 0x2200, 0x00);
  sa1_sync(s, 20000);
  uint64_t ran = sa1_instructions_executed(s);
  EXPECT_GT(ran, 0u);
  sa1_cpu_write(s, 0x00, 0x2200, 0x20);  // held again, not reset
  sa1_sync(s, 30000);
  EXPECT_EQ(sa1_instructions_executed(s), ran);
  EXPECT_EQ(iram(0), 0x01);
}

TEST_F(Sa1Test, RomMapperProjectsQuartersAndBanksC0) {
  Asm a;
  a.idle();
  start(a);
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0x8010, 0), rom[0x10]);
  EXPECT_EQ(sa1_cpu_read(s, 0x80, 0x8010, 0), rom[0x200010]);
  EXPECT_EQ(sa1_cpu_read(s, 0xC0, 0x0010, 0), rom[0x000010]);
  EXPECT_EQ(sa1_cpu_read(s, 0xD0, 0x0010, 0), rom[0x100010]);
  sa1_cpu_write(s, 0x00, 0x2220, 0x83);  // quarter 0 projected to block 3
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0x8010, 0), rom[0x300010]);
  EXPECT_EQ(sa1_cpu_read(s, 0xC0, 0x0010, 0), rom[0x300010]);
  sa1_cpu_write(s, 0x00, 0x2220, 0x03);  // block kept, projection off
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0x8010, 0), rom[0x10]);
  EXPECT_EQ(sa1_cpu_read(s, 0xC0, 0x0010, 0), rom[0x300010]);
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0x2301, 0x5A), 0x5A);  // not a SNES-side register
  EXPECT_EQ(*sa1_cpu_memory_ptr(s, 0xC0, 0x0010), rom[0x300010]);
}

TEST_F(Sa1Test, BwRamProtection) {
  Asm a;
  a.idle();
  start(a);
  sa1_cpu_write(s, 0x00, 0x6010, 0x11);  // everything protected after power-on
  EXPECT_EQ(bw[0x10], 0x00);
  sa1_cpu_write(s, 0x00, 0x2228, 0x00);  // protect the first 256 bytes
  sa1_cpu_write(s, 0x00, 0x6010, 0x22);
  sa1_cpu_write(s, 0x00, 0x6100, 0x33);
  EXPECT_EQ(bw[0x10], 0x00);
  EXPECT_EQ(bw[0x100], 0x33);
  sa1_cpu_write(s, 0x00, 0x2226, 0x80);  // SNES write enable
  sa1_cpu_write(s, 0x40, 0x0010, 0x44);
  EXPECT_EQ(bw[0x10], 0x44);
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0x6010, 0), 0x44);
  EXPECT_EQ(sa1_cpu_read(s, 0x41, 0x0010, 0), 0x44);  // bank $41 wraps modulo 8 KiB
}

TEST_F(Sa1Test, MissingMemoryIsOpenBus) {
  s = sa1_create(nullptr, 0, nullptr, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0x8000, 0x5C), 0x5C);
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0x6000, 0x5D), 0x5D);
  sa1_cpu_write(s, 0x00, 0x2226, 0x80);
  sa1_cpu_write(s, 0x00, 0x6000, 0x12);
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0x6000, 0x5E), 0x5E);
  EXPECT_EQ(sa1_cpu_memory_ptr(s, 0x00, 0x8000), nullptr);
  sa1_sync(s, 1000);  // held in reset: only the clock moves
}

TEST_F(Sa1Test, NormalDmaAndTypeTwoConversion) {
  Asm a;
  a.put(0x222A, 0xFF)
      // ROM $00:9000 -> I-RAM $3100, 4 bytes
      .put(0x2230, 0x80).put(0x2238, 0x04).put(0x2239, 0x00)
      .put(0x2232, 0x00).put(0x2233, 0x90).put(0x2234, 0x00)
      .put(0x2235, 0x00).put(0x2236, 0x31)
      .copy(0x2301, 0x3010).copy(0x2238, 0x3011)
      // type 2 at 4 bits per pixel into $3200: pixel x = x
      .put(0x2230, 0xA0).put(0x2231, 0x01).put(0x2235, 0x00).put(0x2236, 0x32);
  for (int x = 0; x < 8; x++) a.put((uint16_t)(0x2240 + x), (uint8_t)x);  // $2247 converts row 0
  for (int x = 0; x < 8; x++) a.put((uint16_t)(0x2248 + x), (uint8_t)(15 - x));  // $224F: row 1
  a.idle();
  start(a);
  for (int i = 0; i < 4; i++) EXPECT_EQ(iram((uint16_t)(0x100 + i)), rom[0x1000 + i]) << i;
  EXPECT_EQ(iram(0x10) & 0x20, 0x20);  // DMA flag
  // Row 0: plane 0 = pixels 1,3,5,7; plane 1 = 2,3,6,7; plane 2 = 4-7; plane 3 none.
  EXPECT_EQ(iram(0x200), 0x55);
  EXPECT_EQ(iram(0x201), 0x33);
  EXPECT_EQ(iram(0x210), 0x0F);
  EXPECT_EQ(iram(0x211), 0x00);
  // Row 1 (pixels 15 - x): the complements, two bytes on.
  EXPECT_EQ(iram(0x202), 0xAA);
  EXPECT_EQ(iram(0x203), 0xCC);
  EXPECT_EQ(iram(0x212), 0xF0);
  EXPECT_EQ(iram(0x213), 0xFF);
}

TEST_F(Sa1Test, TypeOneConversionOnSnesReads) {
  bw[0x100] = 0x01;  // row 0: pixel 0 = 1
  bw[0x102] = 0x02;  // row 1: pixel 0 = 2
  Asm a;
  a.put(0x2230, 0xB0).put(0x2231, 0x02)  // type 1, 2 bits per pixel, one character per line
      .put(0x2232, 0x00).put(0x2233, 0x01).put(0x2234, 0x00)
      .put(0x2235, 0x00).put(0x2236, 0x33)
      .idle();
  start(a);
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0x2300, 0) & 0x20, 0x20);  // character DMA flag
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0x6100, 0), 0x80);         // converts character 0
  bw[0x100] = 0xFF;                                           // not converted again
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0x6101, 0), 0x00);
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0x6103, 0), 0x80);
  EXPECT_EQ(sa1_cpu_memory_ptr(s, 0x00, 0x6100), nullptr);
  sa1_cpu_write(s, 0x00, 0x2231, 0x82);  // conversion end
  EXPECT_EQ(sa1_cpu_read(s, 0x00, 0x6100, 0), 0xFF);
  sa1_cpu_write(s, 0x00, 0x2201, 0x20);  // character DMA IRQ to the SNES
  EXPECT_EQ(sa1_cpu_irq_pending(s), 1);
  sa1_cpu_write(s, 0x00, 0x2202, 0x20);
  EXPECT_EQ(sa1_cpu_irq_pending(s), 0);
}

TEST_F(Sa1Test, NmiIsTakenOncePerFlagAndSnapshotsRoundTrip) {
  Asm a;
  a.put(0x222A, 0xFF).put(0x220A, 0x10).idle();  // NMI enable
  // The NMI handler at $8100: INC $3010; RTI.
  const uint8_t handler[] = {0xEE, 0x10, 0x30, 0x40};
  memcpy(rom.data() + 0x100, handler, sizeof handler);
  start(a);
  sa1_cpu_write(s, 0x00, 0x2205, 0x00);
  sa1_cpu_write(s, 0x00, 0x2206, 0x81);
  std::vector<uint8_t> before = save_chip(s, sa1_saveload);
  EXPECT_EQ(before.size(), 28u + 128 + 2048 + 8 + 8 + 4 + 2 + 4 + 4 + 4);
  sa1_cpu_write(s, 0x00, 0x2200, 0x10);  // NMI flag, never acknowledged
  sa1_sync(s, 800000);
  EXPECT_EQ(iram(0x10), 1);  // the handler ran once and returned to the idle loop
  sa1_cpu_write(s, 0x00, 0x2200, 0x10);  // still set: no second entry
  sa1_sync(s, 900000);
  EXPECT_EQ(iram(0x10), 1);
  load_chip(s, sa1_saveload, before);
  EXPECT_EQ(save_chip(s, sa1_saveload), before);
  EXPECT_EQ(iram(0x10), 0);
}

// The NMI the SNES raises through $2200 bit 4 is taken only while $220A bit 4 enables it; the
// other enable bits do not stand in for it.
TEST_F(Sa1Test, NmiWaitsForItsEnableBit) {
  const struct {
    uint8_t enables;
    int entries;
  } cases[] = {{0x00, 0}, {0xE0, 0}, {0x10, 1}, {0xF0, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "enables $" << std::hex << int(c.enables));
    sa1_destroy(s);
    s = nullptr;
    Asm a;
    a.put(0x222A, 0xFF).put(0x220A, c.enables).idle();
    const uint8_t handler[] = {0xEE, 0x10, 0x30, 0x40};  // $8100: INC $3010; RTI
    memcpy(rom.data() + 0x100, handler, sizeof handler);
    start(a);
    sa1_cpu_write(s, 0x00, 0x2205, 0x00);
    sa1_cpu_write(s, 0x00, 0x2206, 0x81);
    sa1_cpu_write(s, 0x00, 0x2200, 0x10);
    sa1_sync(s, 800000);
    EXPECT_EQ(iram(0x10), c.entries);
  }
}

// Releasing the reset starts the SA-1 at CRV, not at the ROM's reset vector: here the ROM
// vector points at a program that marks I-RAM with 1 and CRV at one that marks it with 2.
TEST_F(Sa1Test, ResetReleaseStartsAtCrv) {
  Asm at_rom_vector, at_crv;
  at_rom_vector.put(0x222A, 0xFF).put(0x3000, 0x01).idle();
  at_crv.put(0x222A, 0xFF).put(0x3000, 0x02).idle();
  memcpy(rom.data(), at_rom_vector.code.data(), at_rom_vector.code.size());
  memcpy(rom.data() + 0x0400, at_crv.code.data(), at_crv.code.size());
  s = sa1_create(rom.data(), kRomSize, bw.data(), kBwSize);
  ASSERT_NE(s, nullptr);
  sa1_cpu_write(s, 0x00, 0x2203, 0x00);  // CRV = $8400
  sa1_cpu_write(s, 0x00, 0x2204, 0x84);
  sa1_cpu_write(s, 0x00, 0x2200, 0x00);
  sa1_sync(s, 400000);
  EXPECT_EQ(iram(0), 0x02);
}

// SNES writes reach I-RAM only at $3000-$37FF of the system banks, under the write enables; the
// byte after the window ($3800) and the byte before it leave I-RAM alone.
TEST_F(Sa1Test, SnesIramWritesStayInTheirWindow) {
  Asm a;
  a.idle();
  start(a);
  sa1_cpu_write(s, 0x00, 0x2229, 0xFF);
  const struct {
    uint8_t bank;
    uint16_t addr;
    int lands;  // I-RAM byte written, or -1
  } writes[] = {{0x00, 0x3000, 0x000}, {0x00, 0x37FF, 0x7FF}, {0x80, 0x3123, 0x123}, {0x00, 0x3800, -1},
                {0x80, 0x3800, -1},   {0x3F, 0x3801, -1},    {0x00, 0x2FFF, -1},    {0x00, 0x3FFF, -1}};
  for (const auto &w : writes) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << int(w.bank) << ":" << w.addr);
    std::vector<uint8_t> before(0x800), after(0x800);
    for (uint16_t i = 0; i < 0x800; i++) before[i] = iram(i);
    sa1_cpu_write(s, w.bank, w.addr, (uint8_t)(before[w.lands < 0 ? 0 : w.lands] ^ 0x5A));
    for (uint16_t i = 0; i < 0x800; i++) after[i] = iram(i);
    for (int i = 0; i < 0x800; i++)
      EXPECT_EQ(after[i], i == w.lands ? (uint8_t)(before[i] ^ 0x5A) : before[i]) << "I-RAM byte " << i;
  }
}

// IVSW and NVSW replace only the vector bytes of bank $00: every other ROM byte, and the
// vectors of the other banks, read as the ROM holds them.
TEST_F(Sa1Test, VectorSubstitutionCoversOnlyTheVectors) {
  Asm a;
  a.put(0x220C, 0x34).put(0x220D, 0x12).put(0x220E, 0x78).put(0x220F, 0x56).put(0x2209, 0x50).idle();
  start(a);
  const struct {
    uint8_t bank;
    uint16_t addr;
    int value;  // -1: the ROM byte
  } reads[] = {
      {0x00, 0xFFEA, 0x34}, {0x00, 0xFFEB, 0x12}, {0x00, 0xFFEE, 0x78}, {0x00, 0xFFEF, 0x56},
      {0x00, 0xFFE9, -1},   {0x00, 0xFFEC, -1},   {0x00, 0xFFED, -1},   {0x00, 0xFFF0, -1},
      {0x00, 0xFFFE, -1},   {0x00, 0x9000, -1},   {0x00, 0xC123, -1},   {0x80, 0xFFEE, -1},
      {0x80, 0xFFEA, -1},
  };
  for (const auto &r : reads) {
    SCOPED_TRACE(testing::Message() << std::hex << int(r.bank) << ":" << r.addr);
    uint32_t offset = (r.bank & 0x80 ? 0x200000u : 0u) | (r.addr & 0x7FFFu);
    uint8_t want = r.value >= 0 ? (uint8_t)r.value : rom[offset];
    EXPECT_EQ(sa1_cpu_read(s, r.bank, r.addr, 0), want);
  }
}

// The SA-1 runs 2 master cycles per cycle of its own: a loop of NOPs (2 cycles each) and a BRA
// back (3 cycles) over 4,000 master cycles after reset release runs a known count, and its clock
// stands where its instructions took it.
TEST_F(Sa1Test, ClockStepsTwoMasterCyclesPerCycle) {
  Asm a;
  for (int i = 0; i < 8; i++) a.code.push_back(0xEA);  // NOP x 8: 16 cycles
  a.code.insert(a.code.end(), {0x80, 0xF6});           // BRA to the first NOP: 3 cycles
  memcpy(rom.data(), a.code.data(), a.code.size());
  s = sa1_create(rom.data(), kRomSize, bw.data(), kBwSize);
  ASSERT_NE(s, nullptr);
  sa1_cpu_write(s, 0x00, 0x2203, 0x00);
  sa1_cpu_write(s, 0x00, 0x2204, 0x80);
  sa1_sync(s, 1001);  // held in reset: the clock counts whole SA-1 cycles
  EXPECT_EQ(sa1_instructions_executed(s), 0u);
  EXPECT_EQ(sa1_master_clock(s), 1002u);
  sa1_cpu_write(s, 0x00, 0x2200, 0x00);
  const uint64_t start = sa1_master_clock(s);
  sa1_sync(s, start + 4000);
  // 4,000 master cycles = 2,000 SA-1 cycles: 105 turns of 19 cycles (1,995), then one NOP more
  // (the clock stops at the first instruction that reaches the target).
  EXPECT_EQ(sa1_instructions_executed(s), 105u * 9 + 3);
  EXPECT_EQ(sa1_master_clock(s), start + 2 * (105 * 19 + 6));
}

// The stream's layout: the interpreter context (28), the register block (128), I-RAM (2,048),
// then the clock, the instruction count, the timer's H (4) and V (2) counters, the type-2 row,
// the type-1 flag, the last bus value, the interrupt being serviced, the extra cycles (4) and the
// SNES CPU's bus address (4).
TEST_F(Sa1Test, SnapshotLayout) {
  Asm a;
  a.put(0x222A, 0xFF).put(0x3000, 0x42).put(0x37FF, 0x43).idle();
  start(a);
  sa1_set_cpu_bus_address(s, 0x00C2DB39);
  sa1_cpu_write(s, 0x00, 0x2206, 0x81);  // the last value on the bus
  const std::vector<uint8_t> image = save_chip(s, sa1_saveload);
  ASSERT_EQ(image.size(), 2238u);
  auto le = [&](size_t at, int n) { return stream_le(image, at, n); };
  EXPECT_EQ(image[156], 0x42) << "I-RAM at 156";
  EXPECT_EQ(image[156 + 0x7FF], 0x43);
  EXPECT_EQ(le(2204, 8), sa1_master_clock(s));
  EXPECT_EQ(le(2212, 8), sa1_instructions_executed(s));
  // No H/V timer set up: the counters run freely with the clock from power-on.
  const uint64_t clock = sa1_master_clock(s);
  EXPECT_EQ(le(2220, 4), clock % 1364);
  EXPECT_EQ(le(2224, 2), clock / 1364 % 262);
  EXPECT_EQ(image[2226], 0) << "type-2 row";
  EXPECT_EQ(image[2227], 0) << "type-1 conversion";
  EXPECT_EQ(image[2228], 0x81) << "last bus value";
  EXPECT_EQ(image[2229], 0) << "no interrupt in service";
  EXPECT_EQ(le(2230, 4), 0u) << "no extra cycles between instructions";
  EXPECT_EQ(le(2234, 4), 0x00C2DB39u);
}

}  // namespace
