// The SuperFX: synthetic GSU programs for the registers, the cache, the buffers and PLOT/RPIX,
// the SNES-side window, the clock, and the widescreen re-plot and presentation replay.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "coproc/superfx.h"
#include "hw/cart.h"
#include "tests/coproc/coproc_fixture.h"

namespace {

struct GsuRig {
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x10000, 0x01);
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000, 0);
  SuperFx *g = nullptr;
  uint64_t t = 0;
  GsuRig() { g = superfx_create(rom.data(), (uint32_t)rom.size(), ram.data(), (uint32_t)ram.size()); }
  ~GsuRig() { superfx_destroy(g); }
  // Code at $00:8000 is ROM offset 0.
  void load(std::vector<uint8_t> code, uint32_t at = 0) { memcpy(&rom[at], code.data(), code.size()); }
  void reg(int n, uint16_t v) {
    superfx_cpu_write_io(g, (uint16_t)(0x3000 + 2 * n), (uint8_t)v);
    superfx_cpu_write_io(g, (uint16_t)(0x3001 + 2 * n), (uint8_t)(v >> 8));
  }
  void start(uint16_t pc = 0x8000) {
    superfx_cpu_write_io(g, 0x301E, (uint8_t)pc);
    superfx_cpu_write_io(g, 0x301F, (uint8_t)(pc >> 8));
  }
  void run(uint64_t master = 200000) { superfx_sync(g, t += master); }
  uint16_t read_reg(int n) {
    return (uint16_t)(superfx_cpu_read_io(g, (uint16_t)(0x3000 + 2 * n)) |
                      superfx_cpu_read_io(g, (uint16_t)(0x3001 + 2 * n)) << 8);
  }
};

enum : uint16_t { kZ = 1 << 1, kCy = 1 << 2, kS = 1 << 3, kOv = 1 << 4, kGo = 1 << 5 };

TEST(SuperFxProgram, RegistersAndAlu) {
  const struct {
    const char *what;
    std::vector<std::pair<int, uint16_t>> setup;
    std::vector<uint8_t> code;
    int reg;
    uint16_t value;
    uint16_t flags_mask, flags;
  } cases[] = {
      {"IBT, IWT and ADD", {}, {0xA1, 0x05, 0xF2, 0x34, 0x12, 0x21, 0x52}, 1, 0x1239, kZ | kCy | kS, 0},
      {"DIV2 of $FFFF gives 0", {{0, 0xFFFF}}, {0x3D, 0x96}, 0, 0x0000, kZ, kZ},
      {"ASR of $FFFF stays $FFFF", {{0, 0xFFFF}}, {0x96}, 0, 0xFFFF, kS | kCy, kS | kCy},
      {"MERGE sets S, OV, CY and Z", {{7, 0x8000}, {8, 0x0000}}, {0x70}, 0, 0x8000, kS | kOv | kCy | kZ,
       kS | kOv | kCy | kZ},
      {"SUB borrows", {{0, 5}, {3, 7}}, {0x63}, 0, 0xFFFE, kCy | kS | kZ, kS},
      {"CMP leaves the register", {{0, 5}, {3, 5}}, {0x3F, 0x63}, 0, 5, kCy | kZ, kCy | kZ},
      {"ADC adds the carry", {{0, 0xFFFF}, {3, 1}}, {0x53, 0x3D, 0x53}, 0, 0x0002, kCy, 0},
      {"signed MULT", {{0, 0x00FE}, {3, 3}}, {0x83}, 0, 0xFFFA, kS, kS},
      {"UMULT", {{0, 0x00FE}, {3, 3}}, {0x3D, 0x83}, 0, 0x02FA, kS, 0},
      {"FMULT", {{0, 0x4000}, {6, 0x4000}}, {0x9F}, 0, 0x1000, kZ | kS, 0},
      {"FMULT of a negative product sets S", {{0, 0xC000}, {6, 0x4000}}, {0x9F}, 0, 0xF000, kZ | kS, kS},
      {"LMULT low word to R4", {{0, 0x4001}, {6, 0x0002}}, {0x3D, 0x9F}, 4, 0x8002, kCy | kS, kCy},
      {"LMULT of a negative product sets S", {{0, 0xFFFF}, {6, 0x0002}}, {0x3D, 0x9F}, 4, 0xFFFE, kCy | kS,
       kCy | kS},
      {"SWAP", {{0, 0x1234}}, {0x4D}, 0, 0x3412, 0, 0},
      {"FROM, TO and HIB", {{5, 0xAB12}}, {0xB5, 0x16, 0xC0}, 6, 0x00AB, kS, kS},
      {"MOVES sets OV from bit 7", {{9, 0x0080}}, {0x22, 0xB9}, 2, 0x0080, kOv | kZ, kOv},
      {"SEX", {{0, 0x0080}}, {0x95}, 0, 0xFF80, kS, kS},
      {"LOB", {{0, 0x1280}}, {0x9E}, 0, 0x0080, kS, kS},
      {"INC and DEC", {{4, 0xFFFF}}, {0xD4, 0xD4, 0xE4}, 4, 0x0000, kZ, kZ},
      {"BIC immediate", {{0, 0x00FF}}, {0x3F, 0x7F}, 0, 0x00F0, 0, 0},
      {"XOR", {{0, 0x0F0F}, {1, 0x00FF}}, {0x3D, 0xC1}, 0, 0x0FF0, 0, 0},
      {"ROL through the carry", {{0, 0x8001}}, {0x04}, 0, 0x0002, kCy, kCy},
      {"LINK", {}, {0x01, 0x93}, 11, 0x8005, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    GsuRig rig;
    std::vector<uint8_t> code = c.code;
    code.push_back(0x00);
    code.push_back(0x01);
    rig.load(code);
    for (auto &s : c.setup) rig.reg(s.first, s.second);
    rig.start();
    rig.run();
    EXPECT_EQ(superfx_sfr(rig.g) & kGo, 0) << "stopped";
    EXPECT_EQ(rig.read_reg(c.reg), c.value);
    EXPECT_EQ(superfx_sfr(rig.g) & c.flags_mask, c.flags);
  }
}

TEST(SuperFxProgram, BranchesRunTheirDelaySlotAndLoopCounts) {
  {
    GsuRig rig;
    // BRA +2 over INC R2; the INC R1 in the delay slot runs.
    rig.load({0x05, 0x02, 0xD1, 0xD2, 0xD3, 0x00, 0x01});
    rig.start();
    rig.run();
    EXPECT_EQ(rig.read_reg(1), 1);
    EXPECT_EQ(rig.read_reg(2), 0);
    EXPECT_EQ(rig.read_reg(3), 1);
  }
  {
    GsuRig rig;
    // R12 = 3, R13 = loop; loop: INC R1; LOOP; NOP.
    rig.load({0xAC, 0x03, 0xFD, 0x05, 0x80, 0xD1, 0x3C, 0x01, 0x00, 0x01});
    rig.start();
    rig.run();
    EXPECT_EQ(rig.read_reg(1), 3);
    EXPECT_EQ(rig.read_reg(12), 0);
  }
}

TEST(SuperFxProgram, StopRaisesIrqUntilTheSnesReadsSfrHigh) {
  GsuRig rig;
  rig.load({0x00, 0x01});
  rig.start();
  rig.run();
  EXPECT_EQ(superfx_irq_pending(rig.g), 1);
  EXPECT_EQ(superfx_cpu_read_io(rig.g, 0x3031) & 0x80, 0x80) << "bit 7 as it was";
  EXPECT_EQ(superfx_irq_pending(rig.g), 0);
  EXPECT_EQ(superfx_cpu_read_io(rig.g, 0x3031) & 0x80, 0) << "cleared by the read";
  // With CFGR bit 7 the STOP raises nothing.
  superfx_cpu_write_io(rig.g, 0x3037, 0xFF);
  rig.start();
  rig.run();
  EXPECT_EQ(superfx_irq_pending(rig.g), 0);
}

TEST(SuperFxBuffers, RamWritesAreBufferedAndRomBufferFollowsR14) {
  GsuRig rig;
  rig.rom[0x100] = 0x5C;
  rig.rom[0x101] = 0x80;
  rig.load({0xF1, 0x00, 0x01,  // IWT R1, #$0100
            0xF0, 0xEF, 0xBE,  // IWT R0, #$BEEF
            0x31,              // STW (R1)
            0x13, 0x41,        // TO R3; LDW (R1)
            0xFE, 0x00, 0x81,  // IWT R14, #$8100
            0x15, 0xEF,        // TO R5; GETB
            0xDE,              // INC R14 (a written R14 reloads the buffer)
            0x16, 0x3F, 0xEF,  // TO R6; GETBS
            0x00, 0x01});
  rig.start();
  rig.run();
  EXPECT_EQ(rig.read_reg(3), 0xBEEF);
  EXPECT_EQ(rig.ram[0x100], 0xEF);
  EXPECT_EQ(rig.ram[0x101], 0xBE);
  EXPECT_EQ(rig.read_reg(5), 0x5C);
  EXPECT_EQ(rig.read_reg(6), 0xFF80);
  EXPECT_EQ(superfx_sfr(rig.g) & (1 << 6), 0) << "no load pending";
}

TEST(SuperFxCache, LineValidOnlyOnceItsLastByteIsWritten) {
  for (int written : {16, 15}) {
    SCOPED_TRACE(written);
    GsuRig rig;
    // Code at $00:0000 is ROM offset 0 as well; with CBR 0 it runs from the cache.
    rig.load({0xA1, 0x11, 0x00, 0x01});
    const uint8_t cached[16] = {0xA1, 0x55, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01,
                                0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    for (int i = 0; i < written; i++) superfx_cpu_write_io(rig.g, (uint16_t)(0x3100 + i), cached[i]);
    EXPECT_EQ(superfx_cpu_read_io(rig.g, 0x3100), 0xA1);
    rig.start(0x0000);
    rig.run();
    EXPECT_EQ(rig.read_reg(1), written == 16 ? 0x55 : 0x11);
    EXPECT_EQ(superfx_cpu_read_io(rig.g, 0x3101), written == 16 ? 0x55 : 0x11) << "an invalid line fills from ROM";
  }
  // CACHE sets CBR to R15's line and runs the rest from the cache it fills.
  GsuRig rig;
  rig.load({0x02, 0xD1, 0xD1, 0x00, 0x01});
  rig.start();
  rig.run();
  EXPECT_EQ(rig.read_reg(1), 2);
  EXPECT_EQ(superfx_cpu_read_io(rig.g, 0x303E), 0x00);
  EXPECT_EQ(superfx_cpu_read_io(rig.g, 0x303F), 0x80);
  EXPECT_EQ(superfx_cpu_read_io(rig.g, 0x3100), 0x02);
  // Changing PBR invalidates; clearing GO through $3030 drops CBR to 0.
  superfx_cpu_write_io(rig.g, 0x3030, 0x20);
  superfx_cpu_write_io(rig.g, 0x3030, 0x00);
  EXPECT_EQ(superfx_cpu_read_io(rig.g, 0x303F), 0x00);
}

TEST(SuperFxPlot, EightPixelsMoveTheRowToTheSecondaryCacheAndRpixFlushes) {
  GsuRig rig;
  superfx_cpu_write_io(rig.g, 0x303A, 0x01);  // 4 planes, 128 lines
  rig.load({0xA0, 0x05, 0x4E, 0xA1, 0x00, 0xA2, 0x00, 0x4C, 0x4C, 0x4C, 0x4C, 0x4C, 0x4C, 0x4C, 0x4C, 0x00, 0x01});
  rig.start();
  rig.run();
  EXPECT_EQ(rig.read_reg(1), 8);
  for (int i = 0; i < 32; i++) ASSERT_EQ(rig.ram[i], 0) << "nothing written before the next flush";
  rig.load({0xA1, 0x03, 0x3D, 0x4C, 0x00, 0x01}, 0x100);
  rig.start(0x8100);
  rig.run();
  EXPECT_EQ(rig.read_reg(0), 5);
  EXPECT_EQ(rig.ram[0], 0xFF);
  EXPECT_EQ(rig.ram[1], 0x00);
  EXPECT_EQ(rig.ram[16], 0xFF);
  EXPECT_EQ(rig.ram[17], 0x00);
}

TEST(SuperFxPlot, CharacterLayoutsTransparencyAndPartialRows) {
  const struct {
    const char *what;
    uint8_t scmr, por, colour;
    uint16_t x, y;
    uint32_t offset;
    uint8_t byte;
  } cases[] = {
      {"128 lines", 0x00, 0x00, 1, 8, 0, 256, 0x80},
      {"160 lines", 0x04, 0x00, 1, 8, 0, 320, 0x80},
      {"192 lines", 0x20, 0x00, 1, 8, 0, 384, 0x80},
      {"OBJ mode by SCMR", 0x24, 0x00, 1, 8, 0, 16, 0x80},
      {"OBJ mode by POR", 0x00, 0x10, 1, 8, 0, 16, 0x80},
      {"row within a character", 0x00, 0x00, 1, 2, 9, 18, 0x20},
      {"colour 0 is transparent", 0x00, 0x00, 0, 0, 0, 0, 0x00},
      {"POR bit 0 plots colour 0", 0x00, 0x01, 0x10, 0, 0, 0, 0x00},
      {"high nibble only is transparent in 2 planes", 0x00, 0x00, 0x10, 0, 0, 0, 0x00},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    GsuRig rig;
    memset(rig.ram.data(), 0, rig.ram.size());
    rig.ram[c.offset] = c.colour == 0x10 && c.por == 0x01 ? 0xFF : 0x00;  // an opaque 0 clears the bit
    superfx_cpu_write_io(rig.g, 0x303A, c.scmr);
    rig.reg(1, c.x);
    rig.reg(2, c.y);
    rig.load({0xA0, c.por, 0x3D, 0x4E, 0xA0, c.colour, 0x4E, 0x4C, 0x3D, 0x4C, 0x00, 0x01});
    rig.start();
    rig.run();
    uint8_t expect = c.colour == 0x10 && c.por == 0x01 ? 0x7F : c.byte;
    EXPECT_EQ(rig.ram[c.offset], expect);
  }
}

TEST(SuperFxWindow, SnesSideRegistersAndBusOwnership) {
  GsuRig rig;
  EXPECT_EQ(superfx_cpu_read_io(rig.g, 0x303B), 4) << "VCR";
  superfx_cpu_write_io(rig.g, 0x3034, 0xFF);
  EXPECT_EQ(superfx_cpu_read_io(rig.g, 0x3034), 0x7F);
  superfx_cpu_write_io(rig.g, 0x3034, 0x00);
  EXPECT_EQ(superfx_cpu_read_io(rig.g, 0x3035), 0) << "unlisted registers read 0";
  rig.ram[0x1234] = 0x66;
  rig.rom[4] = 0x99;
  EXPECT_EQ(superfx_cpu_read_ram(rig.g, 0x1234, 0xEE), 0x66);
  EXPECT_EQ(superfx_cpu_read_rom(rig.g, 4, 0), 0x99);
  superfx_cpu_write_io(rig.g, 0x303A, 0x18);  // the GSU owns ROM and RAM
  superfx_cpu_write_io(rig.g, 0x3030, 0x20);  // GO
  EXPECT_EQ(superfx_cpu_read_rom(rig.g, 4, 0), 4);
  EXPECT_EQ(superfx_cpu_read_rom(rig.g, 10, 0), 8);
  EXPECT_EQ(superfx_cpu_read_ram(rig.g, 0x1234, 0xEE), 0xEE);
  superfx_cpu_write_ram(rig.g, 0x1235, 0x77);
  superfx_cpu_write_io(rig.g, 0x3030, 0x00);
  EXPECT_EQ(superfx_cpu_read_ram(rig.g, 0x1235, 0xEE), 0x77) << "SNES writes always land";
  // Through the cartridge: the register window, the RAM banks and the ROM.
  Cart *cart = cart_init(nullptr);
  ASSERT_TRUE(cart_load(cart, kCartSuperFx, rig.rom.data(), (uint32_t)rig.rom.size(), 0x10000));
  ASSERT_NE(cart->superfx, nullptr);
  cart_write(cart, 0x70, 0x0042, 0x24);
  EXPECT_EQ(cart_read(cart, 0xF0, 0x0042), 0x24);
  EXPECT_EQ(cart_read(cart, 0x00, 0x8004), 0x99);
  EXPECT_EQ(cart_read(cart, 0x00, 0x303B), 4);
  cart_write(cart, 0x00, 0x3000, 0x12);
  EXPECT_EQ(cart_read(cart, 0x80, 0x3000), 0x12);
  cart_free(cart);
}

TEST(SuperFxClock, BudgetRulesAndTheStepLimit) {
  GsuRig rig;
  rig.run(1000);
  EXPECT_LT(superfx_budget(rig.g), 6);
  superfx_sync(rig.g, 10);  // behind the mark
  EXPECT_EQ(superfx_budget(rig.g), 0);
  // A runaway program (BRA to itself) stops at 2,000,000 steps in one call.
  rig.load({0x05, 0xFE, 0x01});
  rig.start();
  uint64_t before = superfx_steps(rig.g);
  superfx_sync(rig.g, 10 + 100000000ull);
  EXPECT_EQ(superfx_steps(rig.g) - before, 2000000u);
  EXPECT_NE(superfx_sfr(rig.g) & kGo, 0);
  EXPECT_GT(superfx_budget(rig.g), 5);
}

TEST(SuperFxSnapshot, CoreIs696BytesAndResetKeepsMemory) {
  GsuRig rig;
  rig.load({0xA3, 0x42, 0x00, 0x01});
  rig.start();
  rig.run();
  std::vector<uint8_t> image = save_chip(rig.g, superfx_saveload);
  EXPECT_EQ(image.size(), 696u);
  GsuRig other;
  load_chip(other.g, superfx_saveload, image);
  EXPECT_EQ(other.read_reg(3), 0x42);
  EXPECT_EQ(save_chip(other.g, superfx_saveload), image);
  superfx_reset(other.g);
  EXPECT_EQ(other.read_reg(3), 0);
  EXPECT_EQ(superfx_cpu_read_io(other.g, 0x303B), 4);
  other.load({0xA3, 0x07, 0x00, 0x01});
  other.start();
  other.run();
  EXPECT_EQ(other.read_reg(3), 7) << "memory still attached after reset";
  superfx_sync(nullptr, 5);
  EXPECT_EQ(superfx_cpu_read_io(nullptr, 0x3030), 0);
  superfx_destroy(nullptr);
}

// The saved core's layout: the registers (4 bytes each: value, written flag, pad), SFR at 64,
// the bank and screen registers from 66, the pipeline at 80, the cache at 103, its line flags at
// 615, the pixel caches at 648 and 660, the clock mark, the budget and the IRQ line at 672-688.
TEST(SuperFxSnapshot, CoreLayout) {
  GsuRig rig;
  rig.load({0xA3, 0x42, 0x00, 0x01});  // IBT R3, #$42; STOP
  superfx_cpu_write_io(rig.g, 0x3038, 0x12);  // SCBR
  superfx_cpu_write_io(rig.g, 0x303A, 0x15);  // SCMR
  superfx_cpu_write_io(rig.g, 0x3037, 0x20);  // CFGR: fast multiply, IRQ unmasked
  superfx_cpu_write_io(rig.g, 0x3039, 0x01);  // CLSR
  superfx_cpu_write_io(rig.g, 0x3033, 0x01);  // BRAMR
  rig.start();
  rig.run();
  superfx_cpu_write_io(rig.g, 0x310F, 0x77);  // the last byte of cache line 0
  const std::vector<uint8_t> image = save_chip(rig.g, superfx_saveload);
  ASSERT_EQ(image.size(), 696u);
  auto le = [&](size_t at, int n) { return stream_le(image, at, n); };
  EXPECT_EQ(le(12, 2), 0x42u) << "R3";
  EXPECT_EQ(le(60, 2), rig.read_reg(15)) << "R15";
  EXPECT_EQ(le(64, 2), superfx_sfr(rig.g));
  EXPECT_EQ(image[65] & 0x80, 0x80) << "the IRQ flag of SFR";
  EXPECT_EQ(image[72], 0x12);
  EXPECT_EQ(image[73], 0x15);
  EXPECT_EQ(image[76], 0x01);
  EXPECT_EQ(image[77], 4) << "VCR";
  EXPECT_EQ(image[78], 0x20);
  EXPECT_EQ(image[79], 0x01);
  EXPECT_EQ(image[80], 0x01) << "the pipeline holds a NOP after STOP";
  EXPECT_EQ(image[103 + 15], 0x77) << "cache byte 15";
  EXPECT_EQ(image[615], 1) << "cache line 0 valid";
  EXPECT_EQ(le(648, 2), 0xFFFFu) << "primary pixel cache empty";
  EXPECT_EQ(le(660, 2), 0xFFFFu) << "secondary pixel cache empty";
  EXPECT_EQ(le(672, 8), rig.t) << "clock mark";
  EXPECT_EQ((int64_t)le(680, 8), superfx_budget(rig.g));
  EXPECT_EQ(image[688], 1) << "IRQ line";
}

// ---- widescreen re-plot and presentation replay ----

// Draws a line at y = 0 from the left word ($1000) to the right word ($1002) in the colour of
// the word at $1004.
const std::vector<uint8_t> kLineProgram = {
    0x3D, 0xF3, 0x00, 0x10,  // LM R3, ($1000)
    0x3D, 0xF4, 0x02, 0x10,  // LM R4, ($1002)
    0x3D, 0xF0, 0x04, 0x10,  // LM R0, ($1004)
    0x4E,                    // COLOR
    0xA2, 0x00,              // IBT R2, #0
    0x23, 0x11,              // MOVE R1, R3
    0x4C,                    // loop: PLOT
    0xB4, 0x3F, 0x61,        // CMP R4, R1
    0x06, 0xFA,              // BGE loop
    0x01,                    // NOP
    0x00, 0x01,              // STOP
};

struct WideRig : GsuRig {
  explicit WideRig(uint16_t left = 0, uint16_t right = 7) {
    superfx_cpu_write_io(g, 0x303A, 0x01);
    load(kLineProgram);
    put_word(0x1000, left);
    put_word(0x1002, right);
    put_word(0x1004, 1);
    put_word(0x1006, 1);
  }
  void put_word(uint32_t at, uint16_t v) {
    ram[at] = (uint8_t)v;
    ram[at + 1] = (uint8_t)(v >> 8);
  }
  SuperFx *configure(uint16_t extra, uint16_t rows = 8) {
    superfx_set_enhancement_mode(g, kSuperFxModeWidescreen);
    return superfx_set_widescreen(g, extra, 0x00, 0x8000, 0x1000, 0x1002, rows);
  }
};

TEST(SuperFxWidescreen, ConfigurationLimits) {
  WideRig rig;
  superfx_set_widescreen(rig.g, 64, 0, 0x8000, 0x1000, 0x1002, 100);
  EXPECT_EQ(superfx_widescreen_extra(rig.g), 0) << "outside mode 1 the extra stays 0";
  ASSERT_NE(rig.configure(300, 224), nullptr);
  EXPECT_EQ(superfx_widescreen_extra(rig.g), 288);
  EXPECT_EQ(superfx_widescreen_rows(rig.g), 192);
  superfx_set_enhancement_mode(rig.g, 7);
  EXPECT_EQ(superfx_get_enhancement_mode(rig.g), 0) << "modes above 2 switch off";
  EXPECT_EQ(superfx_widescreen_extra(rig.g), 0);
}

TEST(SuperFxWidescreen, AllocationFailureSwitchesWidescreenOff) {
  WideRig rig;
  g_superfx_alloc = failing_alloc;
  EXPECT_EQ(rig.configure(64), nullptr);
  g_superfx_alloc = calloc;
  EXPECT_EQ(superfx_widescreen_extra(rig.g), 0);
  superfx_set_enhancement_mode(rig.g, kSuperFxModeReplay);
  g_superfx_alloc = failing_alloc;
  EXPECT_EQ(superfx_set_presentation_replay(rig.g, 0, 0x8000, nullptr, nullptr, nullptr), 0);
  g_superfx_alloc = calloc;
}

TEST(SuperFxWidescreen, TriggerComputesStrideOrSkipsTooWideFrames) {
  const struct {
    uint16_t left, right, extra;
    bool captured;
    uint16_t stride;
  } cases[] = {{0, 255, 64, true, 384}, {0, 700, 64, false, 0}, {10, 5, 16, false, 0}, {0, 511, 144, true, 800}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.right);
    WideRig rig(c.left, c.right);
    ASSERT_NE(rig.configure(c.extra), nullptr);
    rig.start(0x8002);  // not the trigger
    EXPECT_FALSE(superfx_widescreen_capture_pending(rig.g));
    superfx_cpu_write_io(rig.g, 0x3030, 0x00);
    rig.start();
    EXPECT_EQ(superfx_widescreen_capture_pending(rig.g), c.captured ? 1 : 0);
    if (c.captured) {
      EXPECT_EQ(superfx_widescreen_stride(rig.g), c.stride);
    }
  }
}

TEST(SuperFxWidescreen, ReplotDrawsTheWidenedViewportIntoTheBackFrame) {
  superfx_latch_widescreen_frame(nullptr);
  WideRig rig;
  ASSERT_NE(rig.configure(16), nullptr);
  superfx_latch_widescreen_frame(rig.g);
  EXPECT_EQ(superfx_get_widescreen_frame(rig.g, nullptr, nullptr, nullptr, nullptr), 0)
      << "a latch without a finished re-plot changes nothing";
  rig.start();
  rig.run();
  EXPECT_EQ(superfx_sfr(rig.g) & kGo, 0);
  EXPECT_EQ(rig.read_reg(1), 8) << "the live GSU drew the game's own viewport";
  superfx_latch_widescreen_frame(rig.g);
  const uint8_t *colour = nullptr, *coverage = nullptr;
  uint16_t stride = 0;
  uint8_t rows = 0;
  ASSERT_EQ(superfx_get_widescreen_frame(rig.g, &colour, &coverage, &stride, &rows), 1);
  EXPECT_EQ(stride, 7 + 2 * 16 + 1);
  EXPECT_EQ(rows, 8);
  for (int x = 0; x < stride; x++) {
    bool drawn = x >= 16 && x <= 7 + 32;
    EXPECT_EQ(colour[x], drawn ? 1 : 0) << x;
    EXPECT_EQ(coverage[x], drawn ? 1 : 0) << x;
  }
  EXPECT_EQ(coverage[stride], 0) << "row 1 untouched";
  // The front frame stays valid across latches until extra changes.
  superfx_latch_widescreen_frame(rig.g);
  EXPECT_EQ(superfx_get_widescreen_frame(rig.g, nullptr, nullptr, nullptr, nullptr), 1);
  superfx_set_widescreen(rig.g, 32, 0x00, 0x8000, 0x1000, 0x1002, 8);
  EXPECT_EQ(superfx_get_widescreen_frame(rig.g, nullptr, nullptr, nullptr, nullptr), 0);
}

// The re-plot widens the viewport on both sides: the left word becomes extra + left and the
// right word right + 2 x extra, so the replayed line covers columns extra + left to the new
// right edge, and the game's own pixels are copied in shifted by extra.
TEST(SuperFxWidescreen, ReplotMovesBothViewportEdges) {
  const struct {
    uint16_t left, right, extra;
  } cases[] = {{0, 7, 16}, {2, 7, 16}, {5, 9, 3}, {1, 6, 8}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "left " << c.left << " right " << c.right << " extra " << c.extra);
    WideRig rig(c.left, c.right);
    ASSERT_NE(rig.configure(c.extra), nullptr);
    rig.start();
    rig.run();
    superfx_latch_widescreen_frame(rig.g);
    const uint8_t *colour = nullptr, *coverage = nullptr;
    uint16_t stride = 0;
    uint8_t rows = 0;
    ASSERT_EQ(superfx_get_widescreen_frame(rig.g, &colour, &coverage, &stride, &rows), 1);
    ASSERT_EQ(stride, c.right + 2 * c.extra + 1);
    for (int x = 0; x < stride; x++) {
      const bool replayed = x >= c.extra + c.left && x <= c.right + 2 * c.extra;
      const bool copied = x >= c.extra + c.left && x <= c.extra + c.right;
      EXPECT_EQ(coverage[x], replayed ? 1 : 0) << x;
      EXPECT_EQ(colour[x], replayed || copied ? 1 : 0) << x;
    }
  }
}

// A reset keeps the widescreen buffers (the RAM copy among them): after it, with the trigger
// given again, the next frame is captured and re-plotted as before.
TEST(SuperFxWidescreen, ResetKeepsTheBuffersForTheNextFrame) {
  WideRig rig(0, 7);
  ASSERT_NE(rig.configure(16), nullptr);
  superfx_reset(rig.g);
  EXPECT_EQ(superfx_widescreen_extra(rig.g), 16);
  superfx_cpu_write_io(rig.g, 0x303A, 0x01);
  ASSERT_NE(superfx_set_widescreen(rig.g, 16, 0x00, 0x8000, 0x1000, 0x1002, 8), nullptr);
  rig.start();
  EXPECT_EQ(superfx_widescreen_capture_pending(rig.g), 1);
  rig.run();
  superfx_latch_widescreen_frame(rig.g);
  const uint8_t *coverage = nullptr;
  uint16_t stride = 0;
  ASSERT_EQ(superfx_get_widescreen_frame(rig.g, nullptr, &coverage, &stride, nullptr), 1);
  ASSERT_EQ(stride, 40);
  for (int x = 0; x < stride; x++) EXPECT_EQ(coverage[x], x >= 16 ? 1 : 0) << x;
}

// The re-plot drops pixels outside its frame: one past the stride on row 0 (which would land
// in row 1) and one on the row below the last. Nothing is drawn anywhere, inside the frame or
// past it.
TEST(SuperFxWidescreen, ReplotDropsPixelsOutsideItsFrame) {
  WideRig rig;
  rig.load({0xA0, 0x01, 0x4E,        // IBT R0, #1; COLOR
            0xF1, 0x2D, 0x00,        // IWT R1, #45 (the stride is 40)
            0xA2, 0x00, 0x4C,        // IBT R2, #0; PLOT
            0xA1, 0x03, 0xA2, 0x08,  // IBT R1, #3; IBT R2, #8 (8 rows)
            0x4C,                    // PLOT
            0x00, 0x01});            // STOP; NOP
  ASSERT_NE(rig.configure(16), nullptr);
  rig.start();
  rig.run();
  superfx_latch_widescreen_frame(rig.g);
  const uint8_t *colour = nullptr, *coverage = nullptr;
  uint16_t stride = 0;
  uint8_t rows = 0;
  ASSERT_EQ(superfx_get_widescreen_frame(rig.g, &colour, &coverage, &stride, &rows), 1);
  ASSERT_EQ(stride, 40);
  ASSERT_EQ(rows, 8);
  for (int i = 0; i < stride * (rows + 1); i++) EXPECT_EQ(coverage[i], 0) << i;
}

TEST(SuperFxWidescreen, ZeroWordsApplyInsideRamOnly) {
  WideRig rig;
  ASSERT_NE(rig.configure(16), nullptr);
  const uint16_t offsets[] = {0x1004, (uint16_t)(rig.ram.size() - 1)};
  rig.ram.back() = 0x5A;
  superfx_set_widescreen_replay_zero_words(rig.g, offsets, 2);
  rig.start();
  rig.run();
  superfx_latch_widescreen_frame(rig.g);
  const uint8_t *coverage = nullptr;
  ASSERT_EQ(superfx_get_widescreen_frame(rig.g, nullptr, &coverage, nullptr, nullptr), 1);
  for (int x = 0; x < 40; x++) ASSERT_EQ(coverage[x], 0) << "the zeroed colour word plots nothing";
  EXPECT_EQ(rig.ram.back(), 0x5A) << "the live RAM is never touched";
  EXPECT_EQ(rig.ram[0x1004], 1);
}

// Zeroing the colour word makes the re-plot draw nothing; a refused list of words to clear
// empties the list, so the line is drawn again.
TEST(SuperFxWidescreen, RefusedZeroWordListsClearNothing) {
  const uint16_t offsets[] = {0x1004};
  const struct {
    const char *what;
    const uint16_t *offsets;
    int count;
  } cases[] = {
      {"a negative count", offsets, -1}, {"a zero count", offsets, 0}, {"no offsets with a count", nullptr, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    WideRig rig;
    ASSERT_NE(rig.configure(16), nullptr);
    superfx_set_widescreen_replay_zero_words(rig.g, offsets, 1);
    superfx_set_widescreen_replay_zero_words(rig.g, c.offsets, c.count);
    rig.start();
    rig.run();
    superfx_latch_widescreen_frame(rig.g);
    const uint8_t *coverage = nullptr;
    ASSERT_EQ(superfx_get_widescreen_frame(rig.g, nullptr, &coverage, nullptr, nullptr), 1);
    EXPECT_EQ(coverage[16], 1) << "the line's first pixel";
  }
}

TEST(SuperFxWidescreen, ReplotThatNeverStopsIsDroppedWithItsMessage) {
  WideRig rig;
  // Spins while the word at $1006 is 0, which only the re-plot's zeroing makes it.
  rig.load({0x3D, 0xF5, 0x06, 0x10, 0x25, 0xB5, 0x09, 0xFE, 0x01, 0x00, 0x01});
  ASSERT_NE(rig.configure(16), nullptr);
  const uint16_t offsets[] = {0x1006};
  superfx_set_widescreen_replay_zero_words(rig.g, offsets, 1);
  uint32_t guard = g_superfx_replay_step_guard;
  g_superfx_replay_step_guard = 5000;
  testing::internal::CaptureStderr();
  rig.start();
  rig.run();
  std::string err = testing::internal::GetCapturedStderr();
  g_superfx_replay_step_guard = guard;
  EXPECT_EQ(superfx_sfr(rig.g) & kGo, 0) << "the live GSU stopped";
  EXPECT_NE(err.find("[superfx] widescreen replay exceeded guard"), std::string::npos);
  superfx_latch_widescreen_frame(rig.g);
  EXPECT_EQ(superfx_get_widescreen_frame(rig.g, nullptr, nullptr, nullptr, nullptr), 0);
}

struct ReplayLog {
  int captures = 0, dones = 0;
  SuperFx *finished = nullptr;
  uint16_t finished_r1 = 0;
};

int on_capture(void *user, SuperFx *, uint8_t *) {
  ((ReplayLog *)user)->captures++;
  return 1;
}

void on_done(void *user, SuperFx *finished) {
  ReplayLog *log = (ReplayLog *)user;
  log->dones++;
  log->finished = finished;
  log->finished_r1 = superfx_reg(finished, 1);
}

TEST(SuperFxReplay, CaptureAtTheTriggerAndReplayAfterStop) {
  WideRig rig;
  ReplayLog log;
  EXPECT_EQ(superfx_set_presentation_replay(rig.g, 0, 0x8000, on_capture, on_done, &log), 0) << "mode 2 only";
  superfx_set_enhancement_mode(rig.g, kSuperFxModeReplay);
  ASSERT_EQ(superfx_set_presentation_replay(rig.g, 0, 0x8000, on_capture, on_done, &log), 1);
  rig.start();
  EXPECT_EQ(log.captures, 1);
  rig.run();
  EXPECT_EQ(log.dones, 1);
  ASSERT_NE(log.finished, nullptr);
  EXPECT_EQ(log.finished_r1, 8);
  // A snapshot of a running GSU runs on the caller's RAM to its own stop.
  std::vector<uint8_t> buffer(rig.ram);
  std::vector<uint8_t> core(superfx_record_size());
  SuperFx *out = (SuperFx *)core.data();
  rig.start();
  EXPECT_EQ(superfx_replay_snapshot(rig.g, rig.ram.data(), out), 0) << "the live RAM is refused";
  EXPECT_EQ(superfx_replay_snapshot(rig.g, buffer.data(), out), 1);
  EXPECT_EQ(superfx_reg(out, 1), 8);
  EXPECT_NE(superfx_sfr(rig.g) & kGo, 0) << "the live GSU is untouched";
  EXPECT_EQ(superfx_reg(rig.g, 1), 8) << "R1 from the first run";
}

}  // namespace
