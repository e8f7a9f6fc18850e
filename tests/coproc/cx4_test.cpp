// The CX4: hand-assembled programs on the synthesized data ROM, cache pages, DMA, IRQ, the
// SNES-side registers, the clock and the data ROM file check.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "coproc/cx4.h"
#include "hw/cart.h"
#include "tests/coproc/coproc_fixture.h"
#include "tests/support/env_guard.h"

namespace {

// Instruction words are one of these bases ORed with an operand in the low bits: an immediate, a
// register number or a target index, as in kLdiA | 0x12. kGpr0 + n names general register n.
enum : uint16_t {
  kLdA = 0x6000, kLdMdr = 0x6100, kLdiA = 0x6400, kLdiP = 0x6700, kSt = 0xE000, kStMdr = 0xE100, kAddi = 0x8400, kHalt = 0xFC00,
  kJmp = 0x0800, kCall = 0x2800, kRet = 0x3C00, kRdromA = 0x7000, kRdrom = 0x7400, kLsri = 0xC400, kAsri = 0xCC00,
  kShli = 0xDC00, kSext8 = 0x5900, kMul = 0x9800, kStRam = 0xE800, kAdd = 0x8000, kXchg = 0xF000,
  // register numbers
  kRegMulHi = 0x01, kRegMulLo = 0x02, kRegMdr = 0x03, kRegRom = 0x08, kRegRam = 0x0C, kGpr0 = 0x60,
};

// Owns a 64 KiB ROM and 8 KiB of cartridge RAM and creates the chip over their buffers. The tests
// write program words into rom after creation and the chip runs them. t is the master clock time
// reached so far.
struct Cx4Rig {
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x10000, 0);
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x2000, 0);
  Cx4 *c = nullptr;
  uint64_t t = 0;
  // firmware = false leaves the data ROM unsynthesized, as
  // RdromBeforeLoadReadsZeroWarnsOnceAndCounts needs.
  explicit Cx4Rig(bool firmware = true) {
    c = cx4_create(rom.data(), (uint32_t)rom.size(), ram.data(), (uint32_t)ram.size());
    if (firmware) cx4_synthesize_data_rom(c);
    // Cache base $00:8000, so page n is ROM offset n * 512.
    cx4_write(c, 0x7F49, 0x00);
    cx4_write(c, 0x7F4A, 0x80);
    cx4_write(c, 0x7F4B, 0x00);
  }
  ~Cx4Rig() { cx4_destroy(c); }
  // Stores 16-bit words little-endian from page * 512 + index * 2: page 1, index 3 starts at ROM
  // offset 518.
  void put(int page, int index, std::initializer_list<uint16_t> words) {
    int at = page * 512 + index * 2;
    for (uint16_t w : words) {
      rom[at++] = (uint8_t)w;
      rom[at++] = (uint8_t)(w >> 8);
    }
  }
  // PB low, then PB high, then PC. The PC write at $7F4F starts the program, so it must come last
  // for the program to begin in the named page.
  void start(uint8_t pc, uint16_t pb = 0) {
    cx4_write(c, 0x7F4D, (uint8_t)pb);
    cx4_write(c, 0x7F4E, (uint8_t)(pb >> 8));
    cx4_write(c, 0x7F4F, pc);
  }
  // t accumulates, so each call syncs the chip further forward by master cycles rather than to a
  // fixed time.
  void run(uint64_t master = 200000) { cx4_sync(c, t += master); }
  // GPR n is three bytes, little-endian, at $7F80 + 3n. GPR 1, for example, spans $7F83-$7F85.
  uint32_t gpr_via_window(int n) {
    uint16_t base = (uint16_t)(0x7F80 + n * 3);
    return cx4_read(c, base) | cx4_read(c, base + 1) << 8 | (uint32_t)cx4_read(c, base + 2) << 16;
  }
};

// Each case gets a fresh rig, writes its words from page 0 index 0 and runs until the halt.
// Traces: $12 + 5 = $17. $80 << 16 = $800000, and an arithmetic shift right by 24 fills every bit
// with the sign, giving $FFFFFF. 3 times $FF sign-extended (-1) is -3: the low half is $FFFFFD and
// the high half $FFFFFF.
TEST(Cx4Program, InstructionsOnTheSynthesizedDataRom) {
  const struct {
    const char *what;
    std::vector<uint16_t> words;
    int gpr;
    uint32_t value;
    // -1 means the case checks only one register.
    int other_gpr = -1;  // a second register the case checks
    uint32_t other_value = 0;
  } cases[] = {
      {"add immediate", {kLdiA | 0x12, kAddi | 0x05, kSt | kGpr0, kHalt}, 0, 0x17},
      {"shift left by 16", {kLdiA | 0x80, kShli | 16, kSt | kGpr0, kHalt}, 0, 0x800000},
      {"logical shift by 25 leaves A", {kLdiA | 0x80, kLsri | 25, kSt | kGpr0, kHalt}, 0, 0x80},
      {"arithmetic shift by 24 spreads the sign", {kLdiA | 0x80, kShli | 16, kAsri | 24, kSt | kGpr0, kHalt}, 0,
       0xFFFFFF},
      // A takes GPR 3's $34 (stored to GPR 4) and GPR 3 the old A's $12.
      {"exchange A with a register", {kLdiA | 0x34, kSt | (kGpr0 + 3), kLdiA | 0x12, kXchg | 3, kSt | (kGpr0 + 4),
                                      kHalt}, 4, 0x34, 3, 0x12},
      {"sign extend a byte", {kLdiA | 0xFF, kSext8, kSt | kGpr0, kHalt}, 0, 0xFFFFFF},
      {"data ROM by A", {kLdiA | 0x01, kRdromA, kLdA | kRegRom, kSt | kGpr0, kHalt}, 0, 0x800000},
      {"data ROM by opcode: the exact tangent entry", {kRdrom | 0x340, kLdA | kRegRom, kSt | (kGpr0 + 1), kHalt}, 1,
       0x010000},
      {"signed multiply", {kLdiA | 0x03, kSt | kGpr0, kLdiA | 0xFF, kSext8, kMul | kGpr0, kLdA | kRegMulLo,
                           kSt | (kGpr0 + 2), kHalt}, 2, 0xFFFFFD},
      {"multiply high half of a negative product", {kLdiA | 0x03, kSt | kGpr0, kLdiA | 0xFF, kSext8, kMul | kGpr0,
                                                     kLdA | kRegMulHi, kSt | (kGpr0 + 2), kHalt}, 2, 0xFFFFFF},
      // GPR 2 takes MDR's $5A, not A's $11; GPR 5 keeps A's $11 by the plain store.
      {"store MDR into a register", {kLdiA | 0x5A, kSt | kRegMdr, kLdiA | 0x11, kStMdr | (kGpr0 + 2),
                                     kSt | (kGpr0 + 5), kHalt}, 2, 0x5A, 5, 0x11},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    Cx4Rig rig;
    int i = 0;
    for (uint16_t w : k.words) rig.put(0, i++, {w});
    rig.start(0);
    rig.run();
    EXPECT_TRUE(cx4_halted(rig.c));
    EXPECT_EQ(cx4_gpr(rig.c, k.gpr), k.value);
    // The same value must also read back through the SNES-side window.
    EXPECT_EQ(rig.gpr_via_window(k.gpr), k.value);
    if (k.other_gpr >= 0) {
      EXPECT_EQ(cx4_gpr(rig.c, k.other_gpr), k.other_value);
    }
  }
}

// The code at page 0, index 0 stores $5A in GPR 1 and halts. GPR 1 holding $5A shows that the
// chain of returns ended there.
TEST(Cx4Program, NineCallsThenNineReturnsEndAtPageZeroIndexZero) {
  Cx4Rig rig;
  rig.put(0, 0, {kLdiA | 0x5A, kSt | (kGpr0 + 1), kHalt});
  // Calls at 10, 20, ... 90, each followed by a RET; the innermost target 100 returns at once.
  for (int k = 1; k <= 9; k++) rig.put(0, k * 10, {(uint16_t)(kCall | (k * 10 + 10)), kRet});
  rig.put(0, 100, {kRet});
  // Starts at the outermost call, index 10.
  rig.start(10);
  rig.run();
  EXPECT_EQ(cx4_gpr(rig.c, 1), 0x5Au) << "the ninth RET popped an empty slot: page 0, index 0";
}

// The program puts $55 in the RAM register and $10 in A. The RAM store then leaves $55 at data RAM
// offset $10, which the SNES side sees at $6010.
TEST(Cx4Program, DataRamAndWindowShareBytes) {
  Cx4Rig rig;
  rig.put(0, 0, {kLdiA | 0x55, kSt | kRegRam, kLdiA | 0x10, kStRam, kHalt});
  // $6BFF is the last data RAM byte below the register quarter at $6C00.
  cx4_write(rig.c, 0x6BFF, 0x77);
  rig.start(0);
  rig.run();
  EXPECT_EQ(cx4_read(rig.c, 0x6010), 0x55);
  EXPECT_EQ(cx4_read(rig.c, 0x7010), 0x55) << "$7000 mirrors the data RAM";
  EXPECT_EQ(*cx4_ram_ptr(rig.c, 0x6010), 0x55);
  EXPECT_EQ(cx4_ram_ptr(rig.c, 0x6C00), nullptr) << "the register quarter has no RAM pointer";
  EXPECT_EQ(cx4_read(rig.c, 0x6BFF), 0x77);
  // The window's register quarter answers from $6C00 too; GPR 1's middle byte is $7F84.
  cx4_write(rig.c, 0x7F83, 0x56);
  cx4_write(rig.c, 0x7F84, 0x34);
  cx4_write(rig.c, 0x7F85, 0x12);
  // The three window bytes $56, $34 and $12 make up $123456, low byte first.
  EXPECT_EQ(cx4_gpr(rig.c, 1), 0x123456u);
  EXPECT_EQ(cx4_read(rig.c, 0x7F84), 0x34);
  // $6F84 answers like $7F84.
  EXPECT_EQ(cx4_read(rig.c, 0x6F84), 0x34);
}

TEST(Cx4Program, PageWrapMovesToPageOneAtP) {
  // The same program runs once with page 1 free and once with page 1 locked.
  for (bool lock_page_one : {false, true}) {
    SCOPED_TRACE(lock_page_one);
    Cx4Rig rig;
    rig.put(0, 0, {kLdiP | 0x01});  // the rest of page 0 is no-ops
    rig.put(1, 0, {kLdiA | 0x42, kSt | (kGpr0 + 2), kHalt});
    // A load fills the page other than the current one: asking with page 1 current puts the
    // program in page 0.
    cx4_write(rig.c, 0x7F48, 0x01);
    rig.run();
    // $7F48 reads 0 once the requested load has finished.
    EXPECT_EQ(cx4_read(rig.c, 0x7F48), 0);
    // $7F4C = 2 locks page 1, which the assertion below relies on.
    if (lock_page_one) cx4_write(rig.c, 0x7F4C, 0x02);
    rig.start(0);
    rig.run();
    EXPECT_TRUE(cx4_halted(rig.c));
    if (lock_page_one) {
      EXPECT_EQ(cx4_gpr(rig.c, 2), 0u) << "a locked page 1 halts at the wrap";
    } else {
      EXPECT_EQ(cx4_gpr(rig.c, 2), 0x42u);
      EXPECT_EQ(cx4_pb(rig.c), 1);
    }
    // In both runs the program was started once, so the ring holds a single entry. The wrap to
    // page 1 does not count as a start.
    EXPECT_EQ(cx4_run_ring_count(rig.c), 1u);
    Cx4RunEntry e[2];
    ASSERT_EQ(cx4_run_ring_copy(rig.c, e, 2), 1u);
    EXPECT_EQ(e[0].pc, 0);
    EXPECT_EQ(e[0].cache_base, 0x008000u);
  }
}

TEST(Cx4Program, BothPagesLockedFailsTheLoadAndHalts) {
  Cx4Rig rig;
  rig.put(0, 0, {kLdiA | 0x01, kSt | kGpr0, kHalt});
  // $7F4C = 3 locks both pages, so no page can take the program.
  cx4_write(rig.c, 0x7F4C, 0x03);
  rig.start(0);
  rig.run();
  EXPECT_TRUE(cx4_halted(rig.c));
  EXPECT_EQ(cx4_gpr(rig.c, 0), 0u);
  // No instruction runs at all, so GPR 0 keeps its 0.
  EXPECT_EQ(cx4_instructions_executed(rig.c), 0u);
  EXPECT_EQ(cx4_irq_pending(rig.c), 1) << "a failed load halts with the IRQ";
}

TEST(Cx4Program, RequestedCacheLoadFillsTheNamedPage) {
  Cx4Rig rig;
  rig.put(0, 0, {kHalt});
  cx4_write(rig.c, 0x7F48, 0x01);
  // A requested load takes the bus at once, before any sync.
  EXPECT_TRUE(cx4_owns_bus(rig.c));
  EXPECT_EQ(cx4_read(rig.c, 0x7F5E) & 0xC0, 0xC0) << "busy while a load is requested";
  rig.run();
  EXPECT_FALSE(cx4_owns_bus(rig.c));
  // After the load, $7F5E reads 0: no busy bits, no IRQ and no suspend.
  EXPECT_EQ(cx4_read(rig.c, 0x7F5E), 0x00);
}

TEST(Cx4Dma, CopiesRomToDataRamAndLocksOnRomToRom) {
  Cx4Rig rig;
  for (int i = 0; i < 32; i++) rig.rom[0x1000 + i] = (uint8_t)(0xA0 + i);
  // Writes a 24-bit source ($7F40-$7F42), a 16-bit length ($7F43-$7F44) and a 24-bit destination
  // ($7F45-$7F47). The transfer is under way right after the last write, as the bus check shows.
  auto dma = [&](uint32_t src, uint32_t dst, uint16_t len) {
    cx4_write(rig.c, 0x7F40, (uint8_t)src);
    cx4_write(rig.c, 0x7F41, (uint8_t)(src >> 8));
    cx4_write(rig.c, 0x7F42, (uint8_t)(src >> 16));
    cx4_write(rig.c, 0x7F43, (uint8_t)len);
    cx4_write(rig.c, 0x7F44, (uint8_t)(len >> 8));
    cx4_write(rig.c, 0x7F45, (uint8_t)dst);
    cx4_write(rig.c, 0x7F46, (uint8_t)(dst >> 8));
    cx4_write(rig.c, 0x7F47, (uint8_t)(dst >> 16));
  };
  // The ROM bytes placed at offset $1000 are read from $00:9000, because the cache base maps
  // $00:8000 to offset 0.
  dma(0x009000, 0x006020, 32);
  EXPECT_TRUE(cx4_owns_bus(rig.c));
  // While the chip owns the bus, the vector at $FFEA reads from its $7F6A.
  EXPECT_EQ(cx4_read_vector_override(rig.c, 0xFFEA), cx4_read(rig.c, 0x7F6A));
  rig.run();
  for (int i = 0; i < 32; i++) ASSERT_EQ(cx4_read(rig.c, 0x6020 + i), 0xA0 + i) << i;
  EXPECT_FALSE(cx4_locked(rig.c));
  // ROM to data RAM to cartridge RAM works; cartridge RAM to cartridge RAM locks.
  dma(0x006020, 0x700010, 4);
  rig.run();
  EXPECT_EQ(rig.ram[0x10], 0xA0);
  dma(0x700000, 0x700100, 4);
  rig.run();
  // A transfer from cartridge RAM to cartridge RAM locks the chip.
  EXPECT_TRUE(cx4_locked(rig.c));
  // While locked nothing runs: a started program stays put.
  rig.put(0, 0, {kLdiA | 0x09, kSt | kGpr0, kHalt});
  rig.start(0);
  rig.run();
  EXPECT_EQ(cx4_gpr(rig.c, 0), 0u);
  cx4_write(rig.c, 0x7F53, 0);  // halt and unlock
  EXPECT_FALSE(cx4_locked(rig.c));
  rig.start(0);
  rig.run();
  EXPECT_EQ(cx4_gpr(rig.c, 0), 9u);
}

TEST(Cx4Registers, IrqStatusSuspendAndRunningStarts) {
  Cx4Rig rig;
  rig.put(0, 0, {kHalt});
  rig.start(0);
  rig.run();
  // Reaching the halt raises the IRQ.
  EXPECT_EQ(cx4_irq_pending(rig.c), 1);
  EXPECT_EQ(cx4_read(rig.c, 0x7F5E) & 0x02, 0x02) << "I in the status";
  // Acknowledging clears the pending line. Writing $7F5E then clears the status bit.
  cx4_irq_acknowledge(rig.c);
  EXPECT_EQ(cx4_irq_pending(rig.c), 0);
  cx4_write(rig.c, 0x7F5E, 0);
  EXPECT_EQ(cx4_read(rig.c, 0x7F5E) & 0x02, 0);
  // With IRQ disable the halt raises nothing.
  cx4_write(rig.c, 0x7F51, 1);
  rig.start(0);
  rig.run();
  EXPECT_EQ(cx4_irq_pending(rig.c), 0);
  EXPECT_EQ(cx4_read(rig.c, 0x7F51), 1);
  // $7F56 suspends for 32 cycles; bit 0 shows until they pass.
  cx4_write(rig.c, 0x7F56, 0);
  EXPECT_EQ(cx4_read(rig.c, 0x7F5E) & 0x01, 0x01);
  EXPECT_EQ(cx4_read(rig.c, 0x7F58), 0) << "$7F58 reads 0";
  // 100 master cycles are about 93 chip cycles (100 x 20,000,000 / 21,477,272), more than the 32
  // of the suspend.
  rig.run(100);
  EXPECT_EQ(cx4_read(rig.c, 0x7F5E) & 0x01, 0);
  // Writing $7F4F while running changes only cache PC.
  rig.put(2, 0, {kJmp | 0x00});  // a page not cached yet
  // The jump to index 0 loops forever, so the chip is still running after 5000 master cycles.
  rig.start(0, 2);
  rig.run(5000);
  EXPECT_FALSE(cx4_halted(rig.c));
  uint64_t started = cx4_run_ring_count(rig.c);
  // The register reads back $33, but no new run is recorded.
  cx4_write(rig.c, 0x7F4F, 0x33);
  EXPECT_EQ(cx4_read(rig.c, 0x7F4F), 0x33);
  EXPECT_EQ(cx4_run_ring_count(rig.c), started);
  rig.run(5000);
  // The loop stays at indexes 0 and 1; the running PC did not move to $33.
  EXPECT_LE(cx4_pc(rig.c), 1);
  // $7F53 halts a running program.
  cx4_write(rig.c, 0x7F53, 0);
  EXPECT_TRUE(cx4_halted(rig.c));
  // Waits read back as written.
  cx4_write(rig.c, 0x7F50, 0x52);
  EXPECT_EQ(cx4_read(rig.c, 0x7F50), 0x52);
}

// $7F4D and $7F4E each replace their own byte of cache PB, in either order; the program
// starts in the page they name.
TEST(Cx4Registers, CachePbBytesAreWrittenApart) {
  const struct {
    const char *what;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    uint8_t low, high;
  } cases[] = {
      {"low byte alone", {{0x7F4D, 0x02}}, 0x02, 0x00},
      {"high byte first, then the low byte", {{0x7F4E, 0x01}, {0x7F4D, 0x03}}, 0x03, 0x01},
      {"a new low byte keeps the high byte", {{0x7F4D, 0x05}, {0x7F4E, 0x01}, {0x7F4D, 0x02}}, 0x02, 0x01},
      {"the high byte keeps 7 bits", {{0x7F4E, 0xFF}, {0x7F4D, 0x00}}, 0x00, 0x7F},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    Cx4Rig rig;
    for (const auto &w : k.writes) cx4_write(rig.c, w.first, w.second);
    EXPECT_EQ(cx4_read(rig.c, 0x7F4D), k.low);
    EXPECT_EQ(cx4_read(rig.c, 0x7F4E), k.high);
  }
  // Page 2 alone: the program runs from ROM offset 2 x 512.
  Cx4Rig rig;
  rig.put(0, 0, {kLdiA | 0x11, kSt | kGpr0, kHalt});
  rig.put(2, 0, {kLdiA | 0x22, kSt | kGpr0, kHalt});
  // Only the low byte is written; the high byte is still 0 from construction, so PB is 2.
  cx4_write(rig.c, 0x7F4D, 0x02);
  cx4_write(rig.c, 0x7F4F, 0x00);
  rig.run();
  EXPECT_TRUE(cx4_halted(rig.c));
  EXPECT_EQ(cx4_pb(rig.c), 2);
  EXPECT_EQ(cx4_gpr(rig.c, 0), 0x22u);
}

// The register accessor answers 0 outside GPR 0-15, whatever lies next to them.
TEST(Cx4Registers, GprAccessorIsBoundedToSixteen) {
  Cx4Rig rig;
  // The first store goes to register $1C; the saved stream later shows it as the word just before
  // GPR 0.
  rig.put(0, 0, {kLdiA | 0x77, kSt | 0x1C, kLdiA | 0x5A, kSt | (kGpr0 + 15), kLdiA | 0x3C, kSt | kGpr0, kHalt});
  rig.start(0);
  rig.run();
  ASSERT_TRUE(cx4_halted(rig.c));
  EXPECT_EQ(cx4_gpr(rig.c, 0), 0x3Cu);
  EXPECT_EQ(cx4_gpr(rig.c, 15), 0x5Au);
  // Every index outside 0-15, and a null chip, reads 0.
  for (int index : {-1, -2, 16, 17, 18, 1000, -1000}) EXPECT_EQ(cx4_gpr(rig.c, index), 0u) << index;
  EXPECT_EQ(cx4_gpr(nullptr, 0), 0u);
  // The words on either side of the sixteen registers in the saved register piece (the pointer
  // register before them, a pad word after) are made non-zero: indexes -1 and 16 still read 0.
  std::vector<uint8_t> image = save_chip(rig.c, cx4_saveload);
  // The same 4337 bytes as in StreamLayout.
  ASSERT_EQ(image.size(), 4337u);
  // Two cache pages and data RAM fill 4096 bytes, and the GPRs start at byte 44 of the first
  // register piece.
  const size_t gprs = 4096 + 44;
  // 16 GPRs of 4 bytes end at gprs + 64, so these four bytes are the pad word after them.
  for (size_t i = 0; i < 4; i++) image[gprs + 64 + i] = 0xA5;
  load_chip(rig.c, cx4_saveload, image);
  EXPECT_EQ(cx4_gpr(rig.c, 15), 0x5Au);
  // The $77 stored to register $1C lies in the four bytes before GPR 0.
  EXPECT_EQ(stream_le(image, gprs - 4, 4), 0x77u) << "the pointer register";
  EXPECT_EQ(cx4_gpr(rig.c, -1), 0u);
  EXPECT_EQ(cx4_gpr(rig.c, 16), 0u);
}

TEST(Cx4Clock, SameTimeRunsNothingIdleDropsAndHalvesMatchTheWhole) {
  Cx4Rig rig;
  // An idle chip synced to 1000 runs nothing and owes nothing.
  cx4_sync(rig.c, 1000);
  EXPECT_EQ(cx4_pending_cycles(rig.c), 0) << "an idle chip drops its cycles";
  // 21,477,272 master cycles are 20,000,000 CX4 cycles: an endless loop costs 3 per pass.
  auto loop_count = [](std::vector<uint64_t> times) {
    Cx4Rig r;
    r.put(0, 0, {kJmp | 0x00});
    r.start(0);
    for (uint64_t t : times) cx4_sync(r.c, t);
    return cx4_instructions_executed(r.c);
  };
  // 2,147,727 master cycles are about 2,000,000 chip cycles at 20,000,000 / 21,477,272.
  uint64_t whole = loop_count({2147727});
  // Syncing to 1,000,000 first and then to the end runs the same count as one sync, so part-cycles
  // carry between calls.
  EXPECT_EQ(loop_count({1000000, 2147727}), whole);
  EXPECT_EQ(loop_count({2147727, 2147727}), whole) << "the same time twice runs nothing";
  // About (2,000,000 - 1,024) / 3 passes: 1,024 cycles of the budget go to no pass, and each pass
  // costs 3.
  EXPECT_NEAR((double)whole, (2000000.0 - 1024.0) / 3.0, 2.0);
}

TEST(Cx4DataRom, SpotEntriesExactAndTrigWithinOne) {
  Cx4Rig rig;
  // Entries 1-255 are $800000 / i, truncated: 253 gives 8,388,608 / 253 = 33,156 ($8184). Entry 0
  // reads $FFFFFF.
  EXPECT_EQ(cx4_data_rom_entry(rig.c, 0), 0xFFFFFFu);
  EXPECT_EQ(cx4_data_rom_entry(rig.c, 1), 0x800000u);
  EXPECT_EQ(cx4_data_rom_entry(rig.c, 253), 0x8184u);
  EXPECT_EQ(cx4_data_rom_entry(rig.c, 255), 0x8080u);
  EXPECT_EQ(cx4_data_rom_entry(rig.c, 256), 0u);
  // Entries 256 + i are floor(sqrt(i << 40)). For i = 1 that is 2^20 = $100000, and entry 256 (i =
  // 0) is 0.
  EXPECT_EQ(cx4_data_rom_entry(rig.c, 257), 0x100000u);
  uint32_t root255 = cx4_data_rom_entry(rig.c, 511);
  EXPECT_LT(root255, 0x1000000u);
  EXPECT_LE((uint64_t)root255 * root255, 255ull << 40);
  EXPECT_GT((uint64_t)(root255 + 1) * (root255 + 1), 255ull << 40);
  // Entry 768 + 64 is the tangent at i = 64: tan(pi/4) x 65536 = $010000 exactly. The loop below
  // skips it so that floorl rounding cannot make it $FFFF.
  EXPECT_EQ(cx4_data_rom_entry(rig.c, 768 + 64), 0x010000u);
  EXPECT_EQ(cx4_data_rom_entry(rig.c, 896), 0xFFFFFFu);
  for (unsigned i = 1; i < 256; i++) {
    EXPECT_EQ(cx4_data_rom_entry(rig.c, i), 0x800000u / i) << i;
    uint64_t j = cx4_data_rom_entry(rig.c, 256 + i), v = (uint64_t)i << 40;
    EXPECT_TRUE(j * j <= v && (j + 1) * (j + 1) > v) << i;
  }
  const long double pi = 3.141592653589793238462643383279502884L;
  // From 512, four blocks of 128 entries: sine, arcsine, tangent and cosine, each within 1 of the
  // floored closed form.
  for (int i = 0; i < 128; i++) {
    long double expect[4] = {floorl(sinl(i * pi / 256) * 16777216.0L), floorl(asinl(i / 128.0L) * 16777216.0L / pi),
                             floorl(tanl(i * pi / 256) * 65536.0L), floorl(cosl(i * pi / 256) * 16777216.0L)};
    if (expect[3] > 16777215.0L) expect[3] = 16777215.0L;
    for (int k = 0; k < 4; k++) {
      unsigned index = 512 + 128 * k + i;
      if (index == 768 + 64) continue;
      EXPECT_NEAR((double)cx4_data_rom_entry(rig.c, index), (double)expect[k], 1.0) << index;
    }
  }
}

// Writes the bytes to a new mkstemp file and returns its path; the caller unlinks it.
std::string write_temp(const std::vector<uint8_t> &bytes) {
  char path[] = "/tmp/cx4romXXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
  close(fd);
  return path;
}

// 1024 entries of 3 little-endian bytes make 3072 bytes, the size the loader asks for.
std::vector<uint8_t> dump_of(const Cx4 *c) {
  std::vector<uint8_t> out;
  for (unsigned i = 0; i < 1024; i++) {
    uint32_t e = cx4_data_rom_entry(c, i);
    out.push_back((uint8_t)e);
    out.push_back((uint8_t)(e >> 8));
    out.push_back((uint8_t)(e >> 16));
  }
  return out;
}

TEST(Cx4DataRom, DumpFileCheckedAgainstTheSynthesis) {
  Cx4Rig rig;
  std::vector<uint8_t> good = dump_of(rig.c);
  std::string same = write_temp(good);
  testing::internal::CaptureStderr();
  // A file equal to the synthesis loads and reports a verified match.
  EXPECT_EQ(cx4_load_data_rom_file(rig.c, same.c_str()), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("VERIFIED bit-exact"), std::string::npos);
  EXPECT_EQ(dump_of(rig.c), good);

  std::vector<uint8_t> longer = good;
  longer.resize(4000, 0xEE);
  // Byte 15 is the low byte of entry 5 (3 x 5).
  longer[3 * 5] ^= 1;  // entry 5 differs
  std::string path_long = write_temp(longer);
  testing::internal::CaptureStderr();
  EXPECT_EQ(cx4_load_data_rom_file(rig.c, path_long.c_str()), 1);
  std::string msg = testing::internal::GetCapturedStderr();
  // Only one of the 1024 entries is counted as differing, so the 928 extra bytes past 3072 do not
  // count.
  EXPECT_NE(msg.find("1 of 1024 synthesized entries differ"), std::string::npos) << msg;
  EXPECT_NE(msg.find("first at 5:"), std::string::npos) << msg;
  EXPECT_EQ(cx4_data_rom_entry(rig.c, 5), (0x800000u / 5) ^ 1) << "the file is trusted";

  std::string short_file = write_temp(std::vector<uint8_t>(100, 0));
  testing::internal::CaptureStderr();
  // 100 bytes is rejected, and the message names both sizes.
  EXPECT_EQ(cx4_load_data_rom_file(rig.c, short_file.c_str()), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is 100 bytes, expected 3072"), std::string::npos);
  EXPECT_EQ(cx4_load_data_rom_file(rig.c, "/nonexistent/cx4.rom"), 0);

  // The environment's path comes first; without any file the synthesis stands.
  EnvGuard env;
  // The environment's path is used when no game path is given.
  env.set("LUMACART_CX4_ROM", same.c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(cx4_load_firmware(rig.c, nullptr), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("VERIFIED"), std::string::npos);
  env.unset("LUMACART_CX4_ROM");
  testing::internal::CaptureStderr();
  // With no environment path and no file beside the game, loading still succeeds with the
  // synthesized entries.
  EXPECT_EQ(cx4_load_firmware(rig.c, "/nonexistent/dir/game.sfc"), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("synthesized from closed forms"), std::string::npos);
  EXPECT_EQ(dump_of(rig.c), good);
  unlink(same.c_str());
  unlink(path_long.c_str());
  unlink(short_file.c_str());
}

TEST(Cx4DataRom, RdromBeforeLoadReadsZeroWarnsOnceAndCounts) {
  Cx4Rig rig(false);
  // Per run: RDROM 1, load, store, RDROM $3FF, RDROM 1. That is three reads a run, six over the
  // two runs, of two distinct indexes.
  rig.put(0, 0, {kRdrom | 0x001, kLdA | kRegRom, kSt | kGpr0, kRdrom | 0x3FF, kRdrom | 0x001, kHalt});
  testing::internal::CaptureStderr();
  rig.start(0);
  rig.run();
  rig.start(0);
  rig.run();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(cx4_gpr(rig.c, 0), 0u);
  size_t first = err.find("RDROM executed before");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(err.find("RDROM executed before", first + 1), std::string::npos) << "warned once";
  EXPECT_EQ(cx4_rdrom_hits(rig.c), 6u);
  EXPECT_EQ(cx4_rdrom_distinct(rig.c), 2u);
  // Index 1 counts four times in block 0. $3FF / 256 = 3, so its two reads fall in block 3.
  EXPECT_EQ(cx4_rdrom_block_hits(rig.c, 0), 4u);
  EXPECT_EQ(cx4_rdrom_block_hits(rig.c, 3), 2u);
  EXPECT_EQ(cx4_rdrom_block_hits(rig.c, 4), 0u);
  // 9 is neither expected bound, so a range left unwritten would show.
  uint32_t lo = 9, hi = 9;
  cx4_rdrom_index_range(rig.c, &lo, &hi);
  EXPECT_EQ(lo, 1u);
  EXPECT_EQ(hi, 0x3FFu);
  EXPECT_FALSE(cx4_firmware_loaded(rig.c));
}

// Runs A = $21, GPR 3 = A, halt; puts $99 in data RAM byte 5; returns the saved stream.
std::vector<uint8_t> saved_after_a_short_program(Cx4Rig &rig) {
  rig.put(0, 0, {kLdiA | 0x21, kSt | (kGpr0 + 3), kHalt});
  rig.start(0);
  rig.run();
  cx4_write(rig.c, 0x6005, 0x99);
  return save_chip(rig.c, cx4_saveload);
}

TEST(Cx4Snapshot, RoundTripsAndResetKeepsTheDataRom) {
  Cx4Rig rig;
  std::vector<uint8_t> image = saved_after_a_short_program(rig);
  // Cache 1024 + data RAM 3072 + registers 112 + 84 + 32 + IRQ 1 + clock 8 + 4 = 4337.
  EXPECT_EQ(image.size(), 1024u + 3072u + 112u + 84u + 32u + 1u + 8u + 4u);
  Cx4Rig other;
  load_chip(other.c, cx4_saveload, image);
  EXPECT_EQ(cx4_gpr(other.c, 3), 0x21u);
  EXPECT_EQ(cx4_read(other.c, 0x6005), 0x99);
  EXPECT_EQ(cx4_irq_pending(other.c), 1);
  // Saving the loaded chip gives back the same bytes.
  EXPECT_EQ(save_chip(other.c, cx4_saveload), image);
  // The clock alone saves its 8-byte pending-cycle count.
  EXPECT_EQ(save_chip(other.c, cx4_saveload_clock).size(), 8u);
  // Reset clears GPRs and data RAM, halts the chip and sets the waits to 3 and 3, but keeps the
  // data ROM.
  cx4_reset(other.c);
  EXPECT_EQ(cx4_gpr(other.c, 3), 0u);
  EXPECT_EQ(cx4_read(other.c, 0x6005), 0);
  EXPECT_TRUE(cx4_halted(other.c));
  EXPECT_EQ(cx4_read(other.c, 0x7F50), 0x33) << "waits back to 3 and 3";
  EXPECT_EQ(cx4_data_rom_entry(other.c, 1), 0x800000u);
  // NULL is tolerated.
  cx4_sync(nullptr, 5);
  EXPECT_EQ(cx4_read(nullptr, 0x6000), 0);
  EXPECT_EQ(cx4_irq_pending(nullptr), 0);
  EXPECT_EQ(cx4_rdrom_hits(nullptr), 0u);
  cx4_destroy(nullptr);
}

// The stream's layout: the two cache pages (1,024), data RAM (3,072), the three register pieces
// (112 + 84 + 32: general registers from byte 44 of the first, lock and halt opening the second),
// the IRQ line, then the clock's pending cycles (8) and remainder (4).
TEST(Cx4Snapshot, StreamLayout) {
  Cx4Rig rig;
  const std::vector<uint8_t> image = saved_after_a_short_program(rig);
  ASSERT_EQ(image.size(), 4337u);
  auto le = [&](size_t at, int n) { return stream_le(image, at, n); };
  // The program written to page 0 sits in cache page 1, the page other than the current one that
  // the load fills.
  EXPECT_EQ(le(512, 2), (uint64_t)(kLdiA | 0x21)) << "cache page 1, word 0: the first load";
  EXPECT_EQ(le(514, 2), (uint64_t)(kSt | (kGpr0 + 3)));
  EXPECT_EQ(image[1024 + 5], 0x99) << "data RAM";
  EXPECT_EQ(le(4096 + 44 + 3 * 4, 4), 0x21u) << "general register 3";
  EXPECT_EQ(le(4096 + 8, 4), 0x21u) << "the accumulator";
  EXPECT_EQ(image[4096 + 112 + 1], 1) << "halted";
  // 1024 + 3072 + 112 + 84 + 32 = 4324.
  EXPECT_EQ(image[4324], 1) << "IRQ line";
  // Pending cycles are read as a signed value; a sync leaves them at zero or below.
  EXPECT_LE((int64_t)le(4325, 8), 0) << "no cycles owed after the sync";
  EXPECT_LT(le(4333, 4), 21477272u) << "remainder below the master rate";
}

TEST(Cx4Cart, BoardCarriesTheChipItsVectorsAndIrq) {
  std::vector<uint8_t> rom(0x10000, 0);
  rom[0x7FEA] = 0x11;
  Cart *cart = cart_init(nullptr);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(cart_load(cart, kCartCx4, rom.data(), (uint32_t)rom.size(), 0x2000));
  // Captures stderr only to drop the chip's messages from the output.
  testing::internal::GetCapturedStderr();
  ASSERT_NE(cart->cx4, nullptr);
  EXPECT_TRUE(cx4_firmware_loaded(cart->cx4));
  cart_write(cart, 0x00, 0x6123, 0x5A);
  // Bank $00 $6123 and bank $80 $7123 reach the same data RAM byte.
  EXPECT_EQ(cart_read(cart, 0x80, 0x7123), 0x5A);
  EXPECT_EQ(cart_read(cart, 0x00, 0xFFEA), 0x11) << "ROM vectors while the chip is off the bus";
  cart_write(cart, 0x00, 0x7F6A, 0x77);
  // While a cache load holds the bus, $FFEA answers with the chip's $7F6A.
  cart_write(cart, 0x00, 0x7F48, 0x00);  // a cache load takes the bus
  EXPECT_EQ(cart_read(cart, 0x00, 0xFFEA), 0x77);
  // A program that halts raises the board's IRQ line.
  cart->rom[0] = 0x00;
  cart->rom[1] = 0xFC;
  uint64_t clock = 0;
  cart_set_master_clock_source(cart, &clock);
  cart_write(cart, 0x00, 0x7F49, 0x00);
  cart_write(cart, 0x00, 0x7F4A, 0x80);
  cart_write(cart, 0x00, 0x7F4B, 0x00);
  clock = 100000;
  cart_write(cart, 0x00, 0x7F4F, 0x00);
  // The sync to 200000 gives the program started at 100000 time to reach its halt.
  clock = 200000;
  cart_sync_coprocessors(cart, clock);
  EXPECT_EQ(cart_coproc_irq_pending(cart), 1);
  cart_free(cart);
}

}  // namespace
