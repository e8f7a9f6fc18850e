// S-SMP results that the reference vectors leave open, and its snapshot image.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "hw/spc.h"
#include "tests/hw/apu_fixture.h"

namespace {

struct Machine {
  std::vector<uint8_t> mem = std::vector<uint8_t>(0x10000);
  Spc spc = {};
  // Places `code` at $0400 and runs one instruction; returns its cycles.
  int step(const std::vector<uint8_t> &code) {
    memcpy(&mem[0x0400], code.data(), code.size());
    spc.pc = 0x0400;
    return spc_runOpcodeOnMemory(&spc, mem.data());
  }
};

struct DivCase {
  const char *name;
  uint8_t y, a, x;
  uint8_t want_a, want_y, want_v;
};

TEST(Spc, DivideCoversZeroAndOverflowingQuotients) {
  const DivCase cases[] = {
      {"ordinary", 0x01, 0x34, 0x10, 0x13, 0x04, 0},
      {"quotient above 255 while Y < 2X keeps its low byte", 0x12, 0x34, 0x10, 0x23, 0x04, 1},
      // X = 0 follows the overflow rule (division by 256): A = 255 - Y, Y = the old A.
      {"divide by zero", 0x12, 0x34, 0x00, 0xED, 0x34, 1},
      {"divide zero by zero", 0x00, 0x00, 0x00, 0xFF, 0x00, 1},
      {"quotient above 255 with Y >= 2X saturates", 0x20, 0x00, 0x10, 0xFF, 0x10, 1},
      {"quotient just fits", 0x0F, 0xFF, 0x10, 0xFF, 0x0F, 0},
  };
  for (const DivCase &c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.spc.y = c.y;
    m.spc.a = c.a;
    m.spc.x = c.x;
    EXPECT_EQ(m.step({0x9E}), 12);
    EXPECT_EQ(m.spc.a, c.want_a);
    EXPECT_EQ(m.spc.y, c.want_y);
    EXPECT_EQ(m.spc.v, c.want_v);
    EXPECT_EQ(m.spc.n, c.want_a >> 7);
    EXPECT_EQ(m.spc.z, c.want_a == 0);
  }
}

TEST(Spc, IndirectPointerWrapsWithinTheDirectPage) {
  Machine m;
  m.spc.p = 1;  // direct page $0100
  m.spc.x = 0;
  m.mem[0x01FF] = 0x34;
  m.mem[0x0100] = 0x12;
  m.mem[0x0200] = 0x99;  // what a pointer that left the page would take
  m.mem[0x1234] = 0x5A;
  m.step({0xE7, 0xFF});  // mov a,[$FF+x]
  EXPECT_EQ(m.spc.a, 0x5A);
}

TEST(Spc, BrkAndTcallUseTheVectorTable) {
  Machine m;
  m.mem[0xFFDE] = 0x00;
  m.mem[0xFFDF] = 0x30;
  m.mem[0xFFDA] = 0x00;  // TCALL 2
  m.mem[0xFFDB] = 0x50;
  m.spc.sp = 0xEF;
  m.spc.i = 1;
  EXPECT_EQ(m.step({0x0F}), 8);
  EXPECT_EQ(m.spc.pc, 0x3000);
  EXPECT_EQ(m.spc.b, 1);
  EXPECT_EQ(m.spc.i, 0);
  EXPECT_EQ(m.mem[0x01EF], 0x04);  // return address high byte first
  EXPECT_EQ(m.mem[0x01EE], 0x01);
  EXPECT_EQ(m.spc.sp, 0xEC);
  EXPECT_EQ(m.step({0x21}), 8);
  EXPECT_EQ(m.spc.pc, 0x5000);
  EXPECT_EQ(m.step({0x4F, 0x20}), 6);  // PCALL $20
  EXPECT_EQ(m.spc.pc, 0xFF20);
}

// Extra reads that the hardware makes, seen through the timer counters, which clear on a read.
TEST_F(ApuTest, TcallReadsTheByteAfterItsOpcode) {
  // The opcode is fetched from timer 1's counter ($FE: TCALL 0), the extra read hits $FF.
  apu->timers[1].counter = 0x01;
  apu->timers[2].counter = 0x05;
  apu->spc->pc = 0x00FE;
  apu->spc->sp = 0xEF;
  EXPECT_EQ(spc_runOpcode(apu->spc), 8);
  EXPECT_EQ(apu->timers[2].counter, 0) << "the byte after the opcode was read";
  EXPECT_EQ(apu->ram[0x01EF], 0x00);  // return address $00FF
  EXPECT_EQ(apu->ram[0x01EE], 0xFF);
}

TEST_F(ApuTest, TestAndSetReadsItsTargetTwice) {
  struct Row {
    const char *name;
    uint8_t op;
  } rows[] = {{"TSET1", 0x0E}, {"TCLR1", 0x4E}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    apu->timers[0].counter = 0x03;
    apu->ram[0x0400] = r.op;  // op !$00FD
    apu->ram[0x0401] = 0xFD;
    apu->ram[0x0402] = 0x00;
    apu->spc->pc = 0x0400;
    apu->spc->a = 0x00;
    EXPECT_EQ(spc_runOpcode(apu->spc), 6);
    // The first read cleared the counter, so the compare saw A - 0.
    EXPECT_EQ(apu->spc->z, 1);
    EXPECT_EQ(apu->spc->n, 0);
    EXPECT_EQ(apu->timers[0].counter, 0);
  }
}

TEST(Spc, SnapshotIsFifteenBytesAndNormalisesFlags) {
  Spc spc = {};
  spc.a = 1;
  spc.x = 2;
  spc.y = 3;
  spc.sp = 4;
  spc.pc = 0xBEEF;
  spc.c = 1;
  spc.b = 1;
  spc.stopped = 1;
  MemorySerializer ser;
  spc_saveload(&spc, &ser.base);
  ASSERT_EQ(ser.sizes, (std::vector<size_t>{15}));
  EXPECT_EQ(ser.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 0xEF, 0xBE, 1, 0, 0, 0, 0, 0, 0, 1, 1}));
  ser.bytes[7] = 0x80;  // a corrupt Z byte
  Spc other = {};
  ser.rewind_for_load();
  spc_saveload(&other, &ser.base);
  EXPECT_EQ(other.pc, 0xBEEF);
  EXPECT_EQ(other.z, 1);
  EXPECT_EQ(spc_getPsw(&other), 0x13);
}

}  // namespace
