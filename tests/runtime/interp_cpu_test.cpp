// The 65816 interpreter: cycles, arithmetic, addressing and wrapping, word-hook protocol, direct pages,
// interrupts and processor states, block moves, and small programs run to completion.
#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/interp_fixture.h"

namespace {

// Register and flag values that a table row applies to a fresh machine. The defaults are native
// mode (e=0) with an 8-bit accumulator and 8-bit index registers (m=x=1), the stack at $01FF, D
// and DB at zero, and C and D clear. A row therefore names only the fields it changes, through
// designated initializers such as {.xr = 1}.
struct CpuSetup {
  int m = 1, x = 1, e = 0;
  uint16_t a = 0, xr = 0, yr = 0, s = 0x01FF, d = 0;
  uint8_t db = 0;
  int c = 0, dflag = 0;
};

// Writes each field straight into the register block and narrows the ints to the uint8_t flags. It
// does not go through interp816_setFlags, so no width or emulation rule is applied to the values
// given. A row that sets x=1 with a wide xr keeps all 16 bits of X until an instruction acts on
// them.
void apply(InterpMachine &mc, const CpuSetup &st) {
  Interp816Regs &r = mc.r();
  r.flag_m = (uint8_t)st.m;
  r.flag_x = (uint8_t)st.x;
  r.flag_e = (uint8_t)st.e;
  r.a = st.a;
  r.x = st.xr;
  r.y = st.yr;
  r.s = st.s;
  r.d = st.d;
  r.db = st.db;
  r.flag_c = (uint8_t)st.c;
  r.flag_d = (uint8_t)st.dflag;
}

// ---------------------------------------------------------------------------------------
// Reset and flags
// ---------------------------------------------------------------------------------------

TEST(Interp816Reset, LoadsResetVectorAndPowerOnState) {
  InterpMachine mc;
  // The reset vector is little-endian: low byte $00 and high byte $80 give a PC of $8000.
  mc.poke(0xFFFC, {0x00, 0x80});
  // A, stopped and the BRK-hook switch are set away from their power-on values, so the checks
  // below show what reset clears and what it leaves alone.
  mc.r().a = 0x1234;
  mc.r().stopped = 1;
  mc.r().brk_hook_enabled = 0;
  interp816_reset(mc.cpu);
  EXPECT_EQ(mc.r().pc, 0x8000);
  EXPECT_EQ(mc.r().s, 0x0100);
  EXPECT_EQ(mc.r().a, 0);
  EXPECT_EQ(mc.r().stopped, 0);
  EXPECT_EQ(interp816_getFlags(mc.cpu), 0x34);
  EXPECT_EQ(mc.r().flag_e, 1);
  EXPECT_EQ(mc.r().brk_hook_enabled, 0) << "reset keeps the BRK-hook switch";
}

// A freshly built machine has no word hooks installed and has the BRK hook enabled. The setter
// changes only that one switch.
TEST(Interp816Init, HooksNullAndBrkHookOn) {
  InterpMachine mc;
  EXPECT_EQ(mc.cpu->read16, nullptr);
  EXPECT_EQ(mc.cpu->write16, nullptr);
  EXPECT_EQ(mc.r().brk_hook_enabled, 1);
  interp816_set_brk_hook_enabled(mc.cpu, 0);
  EXPECT_EQ(mc.r().brk_hook_enabled, 0);
  // A null CPU pointer must return without being dereferenced. The test passes only if this call
  // does not crash.
  interp816_set_brk_hook_enabled(nullptr, 1);  // tolerated
}

// Each row sets E, seeds both index registers with $ABCD and S with s_in, then writes P through
// interp816_setFlags. In emulation mode P reads back with M and X forced (0x00 becomes 0x30), and
// S is forced into page 1 ($1FF0 becomes $01F0). Whenever the X bit ends up set, including the
// all-ones row, the high bytes of the index registers are cleared ($ABCD becomes $00CD).
TEST(Interp816Flags, SetFlagsForcesEmulationAndIndexWidth) {
  struct Row {
    const char *name;
    int e;
    uint8_t p;
    uint16_t s_in;
    uint8_t want_p;
    uint16_t want_x, want_s;
  } rows[] = {
      {"native 16-bit keeps index high bytes", 0, 0x00, 0x1FF0, 0x00, 0xABCD, 0x1FF0},
      {"native X=1 clears index high bytes", 0, 0x10, 0x1FF0, 0x10, 0x00CD, 0x1FF0},
      {"emulation forces M=X=1 and page 1", 1, 0x00, 0x1FF0, 0x30, 0x00CD, 0x01F0},
      {"all flags round trip", 0, 0xFF, 0x0100, 0xFF, 0x00CD, 0x0100},
  };
  // Each row gets its own machine, so no register state carries over from the previous row.
  for (const Row &row : rows) {
    InterpMachine mc;
    mc.r().flag_e = (uint8_t)row.e;
    mc.r().x = 0xABCD;
    mc.r().y = 0xABCD;
    mc.r().s = row.s_in;
    interp816_setFlags(mc.cpu, row.p);
    EXPECT_EQ(interp816_getFlags(mc.cpu), row.want_p) << row.name;
    EXPECT_EQ(mc.r().x, row.want_x) << row.name;
    EXPECT_EQ(mc.r().y, row.want_x) << row.name;
    EXPECT_EQ(mc.r().s, row.want_s) << row.name;
  }
}

// XCE swaps C and E. CLC then XCE leaves emulation with C=1 holding the old E, and REP #$30 then
// widens A and the index registers. SEC then XCE re-enters emulation, which must force M=X=1, cut
// X to its low byte and pull S back into page 1.
TEST(Interp816Flags, XceSwitchesModes) {
  InterpMachine mc;
  mc.r().flag_e = 1;
  mc.r().s = 0x01F0;
  mc.code({0x18, 0xFB, 0xC2, 0x30, 0x38, 0xFB});  // CLC XCE REP #$30 SEC XCE
  mc.step();
  mc.step();
  EXPECT_EQ(mc.r().flag_e, 0);
  EXPECT_EQ(mc.r().flag_c, 1) << "C takes the old E";
  EXPECT_EQ(mc.r().flag_m, 1) << "M and X stay set on leaving emulation";
  mc.step();
  EXPECT_EQ(mc.r().flag_m, 0);
  // X and S are given values wider than emulation allows just before SEC XCE, so the truncation on
  // re-entry ($1234 to $0034, $1FF0 to $01F0) can be seen.
  mc.r().x = 0x1234;
  mc.r().s = 0x1FF0;
  mc.step();
  mc.step();
  EXPECT_EQ(mc.r().flag_e, 1);
  EXPECT_EQ(mc.r().flag_m, 1);
  EXPECT_EQ(mc.r().flag_x, 1);
  EXPECT_EQ(mc.r().x, 0x0034);
  EXPECT_EQ(mc.r().s, 0x01F0);
}

// ---------------------------------------------------------------------------------------
// Cycle counts
// ---------------------------------------------------------------------------------------

TEST(Interp816Cycles, BaseCountsAndAdditions) {
  // Each row runs one instruction placed at $8000 and checks the cycle count that step returns.
  // For example, LDA abs,X costs 4 cycles, plus 1 when $12FF+1 crosses into page $13. With 16-bit
  // index registers the extra cycle is always paid. A 16-bit accumulator adds a cycle for each
  // extra data byte. A nonzero low byte in D adds 1 to direct-page modes.
  struct Row {
    const char *name;
    CpuSetup st;
    std::vector<uint8_t> code;
    int cycles;
  } rows[] = {
      {"LDA abs,X page change", {.xr = 1}, {0xBD, 0xFF, 0x12}, 5},
      {"LDA abs,X same page", {.xr = 1}, {0xBD, 0x00, 0x12}, 4},
      {"STA abs,X 8-bit index", {.xr = 1}, {0x9D, 0x00, 0x12}, 5},
      {"STA abs,X 16-bit index", {.x = 0, .xr = 1}, {0x9D, 0x00, 0x12}, 5},
      {"LDA abs,X 16-bit index no cross", {.x = 0, .xr = 1}, {0xBD, 0x00, 0x12}, 5},
      {"LDA abs,Y page change", {.yr = 0x10}, {0xB9, 0xF8, 0x12}, 5},
      {"INC abs,X 16-bit index", {.x = 0, .xr = 1}, {0xFE, 0x00, 0x12}, 7},
      {"LDA # 8-bit", {}, {0xA9, 0x01}, 2},
      {"LDA # 16-bit", {.m = 0}, {0xA9, 0x01, 0x00}, 3},
      {"LDX # 16-bit", {.x = 0}, {0xA2, 0x01, 0x00}, 3},
      {"CPY abs 16-bit", {.x = 0}, {0xCC, 0x00, 0x10}, 5},
      {"STZ dp 16-bit", {.m = 0}, {0x64, 0x10}, 4},
      {"BIT # 16-bit", {.m = 0}, {0x89, 0x00, 0x80}, 3},
      {"LDA dp aligned", {}, {0xA5, 0x10}, 3},
      {"LDA dp D low byte nonzero", {.d = 0x0001}, {0xA5, 0x10}, 4},
      {"LDA dp D high byte only", {.d = 0x0100}, {0xA5, 0x10}, 3},
      {"LDA [dp],Y D low nonzero", {.d = 0x0001}, {0xB7, 0x10}, 7},
      {"LDA (dp),Y page change", {.x = 0, .yr = 0x0100}, {0xB1, 0x10}, 6},
      {"INC dp 16-bit", {.m = 0}, {0xE6, 0x10}, 7},
      {"TSB abs 16-bit", {.m = 0}, {0x0C, 0x00, 0x10}, 8},
      {"ASL A 16-bit has no memory penalty", {.m = 0}, {0x0A}, 2},
      {"PHA 16-bit", {.m = 0}, {0x48}, 4},
      {"PLX 16-bit", {.x = 0}, {0xFA}, 5},
      {"PHX 8-bit", {}, {0xDA}, 3},
      {"BNE taken", {}, {0xD0, 0x02}, 3},
      {"BEQ not taken", {}, {0xF0, 0x02}, 2},
      {"BRA never adds", {}, {0x80, 0x02}, 3},
      {"BRL never adds", {}, {0x82, 0x00, 0x10}, 4},
      {"COP", {}, {0x02, 0x00}, 8},
      {"RTI", {}, {0x40}, 7},
      {"BRK as hook", {}, {0x00}, 7},
      {"MVN one byte", {.a = 5}, {0x54, 0x7E, 0x7F}, 7},
      {"JSL", {}, {0x22, 0x00, 0x90, 0x00}, 8},
      {"PEI D low nonzero", {.d = 0x0001}, {0xD4, 0x10}, 7},
      {"XBA", {}, {0xEB}, 3},
  };
  // Rows that need no CpuSetup field use {}, so they run with the native, 8-bit defaults.
  for (const Row &row : rows) {
    InterpMachine mc;
    apply(mc, row.st);
    // The code is poked one byte at a time from $8000, the address where stepping starts in these
    // tests.
    for (size_t i = 0; i < row.code.size(); i++) mc.poke(0x8000 + (uint32_t)i, {row.code[i]});
    // Z is cleared for every row. This makes BNE taken and BEQ not taken, matching the 3-cycle and
    // 2-cycle rows. The other rows do not read Z.
    mc.r().flag_z = 0;  // BNE taken, BEQ not taken
    int got = mc.step();
    EXPECT_EQ(got, row.cycles) << row.name;
    // cycles_used must agree with the value step returned, so both ways the count is reported are
    // checked.
    EXPECT_EQ(mc.cpu->cycles_used, row.cycles) << row.name;
  }
}

// interp816_insns_total and interp816_cycles_total take no CPU argument and keep counting across
// tests. Only the change from the starting values i0 and c0 is checked.
TEST(Interp816Cycles, TotalsCountInstructionsNotIdleSteps) {
  InterpMachine mc;
  mc.code({0xEA, 0xA9, 0x01, 0xCB});  // NOP LDA #1 WAI
  uint64_t i0 = interp816_insns_total(), c0 = interp816_cycles_total();
  mc.step();
  mc.step();
  mc.step();
  // After WAI the CPU idles. Each waiting step returns 1 cycle but adds nothing to either total.
  EXPECT_EQ(mc.step(), 1) << "waiting step";
  EXPECT_EQ(mc.step(), 1);
  EXPECT_EQ(interp816_insns_total() - i0, 3u);
  // The totals are NOP 2 + LDA #1 2 + WAI 3 = 7 cycles over 3 instructions. The two idle steps add
  // nothing.
  EXPECT_EQ(interp816_cycles_total() - c0, 2u + 2u + 3u);
}

// ---------------------------------------------------------------------------------------
// Arithmetic
// ---------------------------------------------------------------------------------------

TEST(Interp816Arith, AdcSbcBinaryAndDecimal) {
  // Each row gives the accumulator width (m), the decimal flag, ADC or SBC, the carry in, A and
  // the operand. It expects A and the C, V, N and Z flags afterwards. For example, decimal
  // $58+$46: the low digits 8+6=14 become 4 with a digit carry, giving an uncorrected $A4. V is
  // taken there (two positive values give a negative one), and the top correction then makes A=$04
  // with C=1.
  struct Row {
    const char *name;
    int m, dflag, sbc, c_in;
    uint16_t a, operand;
    uint16_t want_a;
    int c, v, n, z;
  } rows[] = {
      {"bin add", 1, 0, 0, 0, 0x12, 0x34, 0x46, 0, 0, 0, 0},
      {"bin add carry in", 1, 0, 0, 1, 0x12, 0x34, 0x47, 0, 0, 0, 0},
      {"bin add signed overflow", 1, 0, 0, 0, 0x7F, 0x01, 0x80, 0, 1, 1, 0},
      {"bin add carry out zero", 1, 0, 0, 0, 0xFF, 0x01, 0x00, 1, 0, 0, 1},
      {"bin sub", 1, 0, 1, 1, 0x50, 0x20, 0x30, 1, 0, 0, 0},
      {"bin sub borrow", 1, 0, 1, 1, 0x00, 0x01, 0xFF, 0, 0, 1, 0},
      {"bin sub signed overflow", 1, 0, 1, 1, 0x80, 0x01, 0x7F, 1, 1, 0, 0},
      {"bin add 16", 0, 0, 0, 0, 0x7FFF, 0x0001, 0x8000, 0, 1, 1, 0},
      {"bin add 16 carry", 0, 0, 0, 1, 0xFFFF, 0x0000, 0x0000, 1, 0, 0, 1},
      {"bin sub 16 borrow", 0, 0, 1, 1, 0x0000, 0x0001, 0xFFFF, 0, 0, 1, 0},
      {"dec add", 1, 1, 0, 0, 0x12, 0x34, 0x46, 0, 0, 0, 0},
      {"dec add digit carry, V from the uncorrected top digit", 1, 1, 0, 0, 0x58, 0x46, 0x04, 1, 1, 0, 0},
      {"dec add 99+1", 1, 1, 0, 0, 0x99, 0x01, 0x00, 1, 0, 0, 1},
      {"dec add V before top correction", 1, 1, 0, 1, 0x79, 0x00, 0x80, 0, 1, 1, 0},
      {"dec add 15+26", 1, 1, 0, 0, 0x15, 0x26, 0x41, 0, 0, 0, 0},
      {"dec sub", 1, 1, 1, 1, 0x46, 0x12, 0x34, 1, 0, 0, 0},
      {"dec sub digit borrow", 1, 1, 1, 1, 0x40, 0x13, 0x27, 1, 0, 0, 0},
      {"dec sub below zero", 1, 1, 1, 1, 0x12, 0x21, 0x91, 0, 0, 1, 0},
      {"dec sub 0-1", 1, 1, 1, 1, 0x00, 0x01, 0x99, 0, 0, 1, 0},
      {"dec sub borrow in", 1, 1, 1, 0, 0x50, 0x20, 0x29, 1, 0, 0, 0},
      {"dec add 16", 0, 1, 0, 0, 0x1234, 0x8766, 0x0000, 1, 0, 0, 1},
      {"dec add 16 middle digits", 0, 1, 0, 0, 0x0999, 0x0001, 0x1000, 0, 0, 0, 0},
      {"dec add 16 9999+1", 0, 1, 0, 0, 0x9999, 0x0001, 0x0000, 1, 0, 0, 1},
      {"dec sub 16", 0, 1, 1, 1, 0x1000, 0x0001, 0x0999, 1, 0, 0, 0},
      {"dec sub 16 0-1", 0, 1, 1, 1, 0x0000, 0x0001, 0x9999, 0, 0, 1, 0},
      {"dec sub 16 4321-1234", 0, 1, 1, 1, 0x4321, 0x1234, 0x3087, 1, 0, 0, 0},
  };
  for (const Row &row : rows) {
    InterpMachine mc;
    CpuSetup st;
    st.m = row.m;
    st.dflag = row.dflag;
    st.c = row.c_in;
    // With an 8-bit accumulator the hidden B byte is preset to $AB. The expected A below includes
    // $AB, so ADC and SBC must change only the low byte.
    st.a = row.m ? (uint16_t)(0xAB00 | row.a) : row.a;
    apply(mc, st);
    // Immediate SBC (0xE9) or immediate ADC (0x69). A 16-bit accumulator takes a two-byte
    // little-endian operand, as the branch below builds.
    uint8_t op = row.sbc ? 0xE9 : 0x69;
    if (row.m)
      mc.code({op, (uint8_t)row.operand});
    else
      mc.code({op, (uint8_t)row.operand, (uint8_t)(row.operand >> 8)});
    mc.step();
    uint16_t want = row.m ? (uint16_t)(0xAB00 | row.want_a) : row.want_a;
    EXPECT_EQ(mc.r().a, want) << row.name;
    EXPECT_EQ(mc.r().flag_c, row.c) << row.name;
    EXPECT_EQ(mc.r().flag_v, row.v) << row.name;
    EXPECT_EQ(mc.r().flag_n, row.n) << row.name;
    EXPECT_EQ(mc.r().flag_z, row.z) << row.name;
  }
}

// Each row runs one instruction and checks A, optionally X, and the C, N and Z flags. For example,
// ROL A with $7780 and C=0 shifts bit 7 into C and leaves $7700, so B is unchanged and Z is set
// from the low byte only. TSC copies the whole 16-bit S even while M=1.
TEST(Interp816Arith, LogicShiftsCompareAndTransfers) {
  struct Row {
    const char *name;
    CpuSetup st;
    std::vector<uint8_t> code;
    uint16_t want_a, want_x;
    int c, n, z;
  } rows[] = {
      {"ORA keeps B", {.a = 0x1200}, {0x09, 0x81}, 0x1281, 0, 0, 1, 0},
      {"AND 16", {.m = 0, .a = 0xF0F0}, {0x29, 0x0F, 0xFF}, 0xF000, 0, 0, 1, 0},
      {"EOR to zero", {.a = 0x0055}, {0x49, 0x55}, 0x0000, 0, 0, 0, 1},
      {"ASL A carry out", {.a = 0x0081}, {0x0A}, 0x0002, 0, 1, 0, 0},
      {"ROR A carry in 16", {.m = 0, .a = 0x0002, .c = 1}, {0x6A}, 0x8001, 0, 0, 1, 0},
      {"ROL A 8 keeps B", {.a = 0x7780, .c = 0}, {0x2A}, 0x7700, 0, 1, 0, 1},
      {"LSR A", {.a = 0x0001}, {0x4A}, 0x0000, 0, 1, 0, 1},
      {"CMP equal", {.a = 0x0040}, {0xC9, 0x40}, 0x0040, 0, 1, 0, 1},
      {"CMP less", {.a = 0x0010}, {0xC9, 0x20}, 0x0010, 0, 0, 1, 0},
      {"CPX 16", {.x = 0, .xr = 0x1000}, {0xE0, 0x00, 0x10}, 0, 0x1000, 1, 0, 1},
      {"TAX 8-bit index", {.a = 0x1280}, {0xAA}, 0x1280, 0x0080, 0, 1, 0},
      {"TAX 16-bit index", {.x = 0, .a = 0x1280}, {0xAA}, 0x1280, 0x1280, 0, 0, 0},
      {"TXA 8-bit A keeps B", {.a = 0x1200, .xr = 0x0034}, {0x8A}, 0x1234, 0x0034, 0, 0, 0},
      {"XBA flags from new low", {.a = 0x8012}, {0xEB}, 0x1280, 0, 0, 1, 0},
      {"TSC 16 always", {.s = 0x01F0}, {0x3B}, 0x01F0, 0, 0, 0, 0},
      {"DEX wraps 8-bit", {.xr = 0x0000}, {0xCA}, 0, 0x00FF, 0, 1, 0},
      {"INC A 16", {.m = 0, .a = 0xFFFF}, {0x1A}, 0x0000, 0, 0, 0, 1},
  };
  for (const Row &row : rows) {
    InterpMachine mc;
    apply(mc, row.st);
    for (size_t i = 0; i < row.code.size(); i++) mc.poke(0x8000 + (uint32_t)i, {row.code[i]});
    mc.step();
    EXPECT_EQ(mc.r().a, row.want_a) << row.name;
    // A want_x of zero means X is not checked. Rows that test X all expect a nonzero value.
    if (row.want_x) {
      EXPECT_EQ(mc.r().x, row.want_x) << row.name;
    }
    EXPECT_EQ(mc.r().flag_c, row.c) << row.name;
    EXPECT_EQ(mc.r().flag_n, row.n) << row.name;
    EXPECT_EQ(mc.r().flag_z, row.z) << row.name;
  }
}

// $10 holds $C0 and A=$01. BIT $10 takes N and V from bits 7 and 6, and sets Z because $01 AND $C0
// is zero. TSB ORs A into memory to give $C1, and TRB clears that bit again to give $C0. Both take
// Z from A AND the old memory value: zero before TSB, nonzero before TRB.
TEST(Interp816Arith, BitAndTestSetBits) {
  InterpMachine mc;
  mc.poke(0x10, {0xC0});
  mc.r().a = 0x01;
  mc.code({0x24, 0x10, 0x89, 0x00, 0x04, 0x10, 0x14, 0x10});  // BIT $10; BIT #0; TSB $10; TRB $10
  mc.step();
  EXPECT_EQ(mc.r().flag_n, 1);
  EXPECT_EQ(mc.r().flag_v, 1);
  EXPECT_EQ(mc.r().flag_z, 1);
  // N is cleared by hand so the next BIT # can be seen to leave it alone.
  mc.r().flag_n = 0;
  mc.step();
  EXPECT_EQ(mc.r().flag_n, 0) << "BIT # leaves N and V";
  EXPECT_EQ(mc.r().flag_v, 1);
  mc.step();
  EXPECT_EQ(mc.peek(0x10), 0xC1);
  EXPECT_EQ(mc.r().flag_z, 1);
  mc.step();
  EXPECT_EQ(mc.peek(0x10), 0xC0);
  EXPECT_EQ(mc.r().flag_z, 0);
}

// BIT on memory: N and V from the operand's top two bits (7 and 6, or 15 and 14), Z from
// A AND operand at the accumulator's width. BIT # sets Z only. Each row starts with N and V
// the opposite of what a faulty source bit would leave, where it can.
TEST(Interp816Arith, BitFlagsByWidthAndOperand) {
  // Each row gives the register setup, the code bytes, the memory bytes to preset, and the N and V
  // values to seed before the step. It then expects N, V and Z.
  struct Row {
    const char *name;
    CpuSetup st;
    std::vector<uint8_t> code;
    std::vector<std::pair<uint32_t, uint8_t>> mem;
    int n_before, v_before;
    int n, v, z;
  } rows[] = {
      {"8-bit dp: N and V from bits 7 and 6", {.a = 0x0001}, {0x24, 0x10}, {{0x10, 0xC0}}, 0, 0, 1, 1, 1},
      {"8-bit dp: B and the next byte take no part", {.a = 0xFF01}, {0x24, 0x10},
       {{0x10, 0x01}, {0x11, 0xC0}}, 1, 1, 0, 0, 0},
      {"16-bit dp: V from bit 14", {.m = 0, .a = 0x4000}, {0x24, 0x10}, {{0x10, 0x00}, {0x11, 0x40}}, 0, 0, 0, 1, 0},
      {"16-bit dp: bit 6 sets no V", {.m = 0, .a = 0x0040}, {0x24, 0x10}, {{0x10, 0x40}, {0x11, 0x00}}, 1, 1, 0, 0, 0},
      {"16-bit abs: N from bit 15, Z over both bytes", {.m = 0, .a = 0x00FF, .db = 0x7E}, {0x2C, 0x00, 0x20},
       {{0x7E2000, 0x00}, {0x7E2001, 0x80}}, 0, 1, 1, 0, 1},
      {"16-bit abs: bit 7 sets no N", {.m = 0, .a = 0x0100, .db = 0x7E}, {0x2C, 0x00, 0x20},
       {{0x7E2000, 0x80}, {0x7E2001, 0x00}}, 1, 1, 0, 0, 1},
      {"16-bit dp,X: Z from the high bytes", {.m = 0, .a = 0x0100, .xr = 2}, {0x34, 0x10},
       {{0x12, 0x00}, {0x13, 0x01}}, 1, 1, 0, 0, 0},
      {"8-bit # keeps N and V set", {.a = 0x0001}, {0x89, 0x00}, {}, 1, 1, 1, 1, 1},
      {"8-bit # keeps N and V clear", {.a = 0x00C0}, {0x89, 0xC0}, {}, 0, 0, 0, 0, 0},
      {"16-bit # keeps N and V set", {.m = 0, .a = 0x0001}, {0x89, 0x00, 0x00}, {}, 1, 1, 1, 1, 1},
      {"16-bit # keeps N and V clear, Z over both bytes", {.m = 0, .a = 0xC000}, {0x89, 0x00, 0xC0}, {}, 0, 0, 0, 0, 0},
  };
  for (const Row &row : rows) {
    InterpMachine mc;
    apply(mc, row.st);
    // N and V start from the row's "before" values. Z starts at the opposite of the expected
    // result, so every row proves that Z was written.
    mc.r().flag_n = (uint8_t)row.n_before;
    mc.r().flag_v = (uint8_t)row.v_before;
    mc.r().flag_z = (uint8_t)!row.z;
    for (size_t i = 0; i < row.code.size(); i++) mc.poke(0x8000 + (uint32_t)i, {row.code[i]});
    for (auto &pv : row.mem) mc.poke(pv.first, {pv.second});
    mc.step();
    EXPECT_EQ(mc.r().flag_n, row.n) << row.name;
    EXPECT_EQ(mc.r().flag_v, row.v) << row.name;
    EXPECT_EQ(mc.r().flag_z, row.z) << row.name;
    // BIT must not change A, and PC must end just past the instruction, whose length depends on
    // the width of the immediate operand.
    EXPECT_EQ(mc.r().a, row.st.a) << row.name;
    EXPECT_EQ(mc.r().pc, 0x8000 + row.code.size()) << row.name;
  }
}

// ---------------------------------------------------------------------------------------
// Addressing modes and wrapping
// ---------------------------------------------------------------------------------------

TEST(Interp816Addressing, EffectiveAddressesAndWraps) {
  // Each row runs one load and checks the value fetched from the address built by the addressing
  // mode. Decoy bytes sit where a wrong wrap would read. For example, with D=$FFF0, X=$10 and
  // operand $08 the sum is $10008, which must read $00:0008. A (dp),Y pointer of $FFF0 plus Y=$20
  // carries into bank $7E+1, giving $7F0010.
  struct Row {
    const char *name;
    CpuSetup st;
    std::vector<uint8_t> code;
    std::vector<std::pair<uint32_t, uint8_t>> mem;  // pointers and the operand
    uint16_t want;                                  // loaded into A (or X for LDX)
  } rows[] = {
      {"dp", {}, {0xA5, 0x10}, {{0x0010, 0x5A}}, 0x5A},
      {"dp plus D", {.d = 0x1234}, {0xA5, 0x10}, {{0x1244, 0x5A}}, 0x5A},
      {"dp,X wraps at 16 bits in bank 0", {.xr = 0x10, .d = 0xFFF0}, {0xB5, 0x08}, {{0x0008, 0x5A}}, 0x5A},
      {"emulation dp,X D=0 crosses the page", {.e = 1, .xr = 0x20, .s = 0x01FF}, {0xB5, 0xF0},
       {{0x0110, 0x5A}, {0x0010, 0x11}}, 0x5A},
      {"emulation dp,X D=$0100 crosses the page", {.e = 1, .xr = 0x20, .d = 0x0100}, {0xB5, 0xF0},
       {{0x0210, 0x5A}, {0x0110, 0x11}}, 0x5A},
      {"emulation dp,X D low nonzero", {.e = 1, .xr = 0x20, .d = 0x0101}, {0xB5, 0xF0},
       {{0x0211, 0x5A}}, 0x5A},
      {"emulation (dp) pointer crosses the page", {.e = 1, .d = 0x0000, .db = 0x01}, {0xB2, 0xFF},
       {{0x00FF, 0x34}, {0x0100, 0x12}, {0x0000, 0x99}, {0x011234, 0x5A}}, 0x5A},
      {"dp,Y for LDX", {.yr = 0x05}, {0xB6, 0x10}, {{0x0015, 0x5A}}, 0x5A},
      {"16-bit dp read wraps to $0000", {.m = 0, .d = 0xFF00}, {0xA5, 0xFF},
       {{0xFFFF, 0x34}, {0x0000, 0x12}, {0x010000, 0x77}}, 0x1234},
      {"(dp) pointer wraps at $FFFF", {.d = 0xFF00, .db = 0x7E}, {0xB2, 0xFF},
       {{0xFFFF, 0x00}, {0x0000, 0x20}, {0x7E2000, 0x5A}}, 0x5A},
      {"(dp,X)", {.xr = 0x04, .db = 0x12}, {0xA1, 0x10},
       {{0x0014, 0x00}, {0x0015, 0x30}, {0x123000, 0x5A}}, 0x5A},
      {"(dp),Y carries into the next bank", {.yr = 0x20, .db = 0x7E}, {0xB1, 0x10},
       {{0x0010, 0xF0}, {0x0011, 0xFF}, {0x7F0010, 0x5A}, {0x7E0010, 0x11}}, 0x5A},
      {"[dp]", {}, {0xA7, 0x10}, {{0x0010, 0x00}, {0x0011, 0x40}, {0x0012, 0x05}, {0x054000, 0x5A}}, 0x5A},
      {"[dp],Y carries into the bank", {.yr = 0x01}, {0xB7, 0x10},
       {{0x0010, 0xFF}, {0x0011, 0xFF}, {0x0012, 0x12}, {0x130000, 0x5A}}, 0x5A},
      {"abs uses DB", {.db = 0x7E}, {0xAD, 0x00, 0x20}, {{0x7E2000, 0x5A}}, 0x5A},
      {"abs,X carries into the bank", {.xr = 1, .db = 0x12}, {0xBD, 0xFF, 0xFF}, {{0x130000, 0x5A}}, 0x5A},
      {"16-bit abs second byte carries into the bank", {.m = 0, .db = 0x12}, {0xAD, 0xFF, 0xFF},
       {{0x12FFFF, 0x34}, {0x130000, 0x12}, {0x120000, 0x77}}, 0x1234},
      {"abs,Y", {.x = 0, .yr = 0x0100, .db = 0x01}, {0xB9, 0x00, 0x20}, {{0x012100, 0x5A}}, 0x5A},
      {"long", {}, {0xAF, 0x56, 0x34, 0x12}, {{0x123456, 0x5A}}, 0x5A},
      {"long,X carries over 24 bits", {.xr = 2}, {0xBF, 0xFF, 0xFF, 0x12}, {{0x130001, 0x5A}}, 0x5A},
      {"stack relative", {.s = 0x01F0}, {0xA3, 0x03}, {{0x01F3, 0x5A}}, 0x5A},
      {"stack relative wraps at 16 bits", {.s = 0xFFFF}, {0xA3, 0x02}, {{0x0001, 0x5A}}, 0x5A},
      {"(sr),Y", {.yr = 0x10, .s = 0x01F0, .db = 0x7E}, {0xB3, 0x01},
       {{0x01F1, 0x00}, {0x01F2, 0x30}, {0x7E3010, 0x5A}}, 0x5A},
  };
  // The row names state the expected wrap for each case. For example, in emulation with D=0,
  // $F0+X=$20 must read $0110 and not the page-wrapped $0010.
  for (const Row &row : rows) {
    InterpMachine mc;
    apply(mc, row.st);
    // Emulation rows also force M and X, so the loaded value is 8 bits wide whatever the row's m
    // and x say.
    if (row.st.e) mc.r().flag_m = mc.r().flag_x = 1;
    for (size_t i = 0; i < row.code.size(); i++) mc.poke(0x8000 + (uint32_t)i, {row.code[i]});
    for (auto &pv : row.mem) mc.poke(pv.first, {pv.second});
    mc.step();
    // Opcode 0xB6 is LDX dp,Y, whose result is read from X. With an 8-bit accumulator only the low
    // byte of A is compared, because the load leaves B as it was.
    uint16_t got = row.code[0] == 0xB6 ? mc.r().x : (row.st.m ? (uint16_t)(mc.r().a & 0xFF) : mc.r().a);
    EXPECT_EQ(got, row.want) << row.name;
  }
}

// Each row gets PB=$05, X=2, code at $05:8000 and the listed memory bytes, and checks PB and PC
// after one jump or branch. JMP (abs) must take its pointer from bank 0, not from the decoy at
// $05:3000, while JMP (abs,X) reads bank PB. Branch targets are relative to the next instruction
// and stay in bank $05. For example, BRA $80 gives $8002-$80=$7F82, and BRL $9000 gives
// $8003+$9000=$11003, which wraps to $1003.
TEST(Interp816Addressing, JumpPointerBanks) {
  struct Row {
    const char *name;
    std::vector<uint8_t> code;
    std::vector<std::pair<uint32_t, uint8_t>> mem;
    uint8_t want_pb;
    uint16_t want_pc;
  } rows[] = {
      {"JMP (abs) reads bank 0", {0x6C, 0x00, 0x30}, {{0x003000, 0x34}, {0x003001, 0x12}, {0x053000, 0x99}}, 0x05, 0x1234},
      {"JMP (abs,X) reads bank PB", {0x7C, 0x00, 0x30}, {{0x053002, 0x78}, {0x053003, 0x56}}, 0x05, 0x5678},
      {"JML [abs]", {0xDC, 0x00, 0x30}, {{0x003000, 0x00}, {0x003001, 0x90}, {0x003002, 0x7E}}, 0x7E, 0x9000},
      {"JML long", {0x5C, 0x11, 0x22, 0x33}, {}, 0x33, 0x2211},
      {"JMP abs keeps PB", {0x4C, 0x00, 0xA0}, {}, 0x05, 0xA000},
      {"BRA wraps within the bank", {0x80, 0x80}, {}, 0x05, 0x7F82},
      {"BRL adds its offset to the next instruction", {0x82, 0x10, 0x02}, {}, 0x05, 0x8213},
      {"BRL back by $0100", {0x82, 0x00, 0xFF}, {}, 0x05, 0x7F03},
      {"BRL wraps within the bank", {0x82, 0x00, 0x90}, {}, 0x05, 0x1003},
  };
  for (const Row &row : rows) {
    InterpMachine mc;
    mc.r().pb = 0x05;
    mc.r().x = 2;
    for (size_t i = 0; i < row.code.size(); i++) mc.poke(0x058000 + (uint32_t)i, {row.code[i]});
    for (auto &pv : row.mem) mc.poke(pv.first, {pv.second});
    mc.step();
    EXPECT_EQ(mc.r().pb, row.want_pb) << row.name;
    EXPECT_EQ(mc.r().pc, row.want_pc) << row.name;
  }
}

// JSL $03:9000 pushes PB $02 and then $8003, the address of its last byte, leaving S=$01FC. JSR at
// $9000 pushes $9002. RTS pulls that value and adds one, landing on the RTL at $9003. RTL pulls
// $8003, adds one and restores PB, bringing S back to $01FF.
TEST(Interp816Addressing, CallsPushAndReturnsPull) {
  InterpMachine mc;
  mc.r().pb = 0x02;
  mc.r().s = 0x01FF;
  mc.poke(0x028000, {0x22, 0x00, 0x90, 0x03});  // JSL $03:9000
  mc.poke(0x039000, {0x20, 0x00, 0xA0});        // JSR $A000
  mc.poke(0x03A000, {0x60});                    // RTS
  mc.poke(0x039003, {0x6B});                    // RTL
  mc.step();
  EXPECT_EQ(mc.r().s, 0x01FC);
  EXPECT_EQ(mc.peek(0x01FF), 0x02);
  EXPECT_EQ(mc.peek16(0x01FD), 0x8003) << "JSL pushes the address of its last byte";
  mc.step();
  EXPECT_EQ(mc.peek16(0x01FB), 0x9002);
  mc.step();
  EXPECT_EQ(mc.r().pc, 0x9003);
  mc.step();
  EXPECT_EQ(mc.r().pb, 0x02);
  EXPECT_EQ(mc.r().pc, 0x8004);
  EXPECT_EQ(mc.r().s, 0x01FF);
}

// In emulation S=$0100. PHA writes $0100 and then wraps S to $01FF within page 1. PLA increments S
// back to $0100 and reads the byte from there.
TEST(Interp816Stack, EmulationPageOneAndFullWidthTransfers) {
  InterpMachine mc;
  mc.r().flag_e = 1;
  mc.r().s = 0x0100;
  mc.r().a = 0x42;
  mc.code({0x48, 0x68, 0xA2, 0x80, 0x9A});  // PHA PLA LDX #$80 TXS
  mc.step();
  EXPECT_EQ(mc.r().s, 0x01FF) << "a push at $0100 stays in page 1";
  EXPECT_EQ(mc.peek(0x0100), 0x42);
  mc.r().a = 0;
  mc.step();
  EXPECT_EQ(mc.r().s, 0x0100);
  EXPECT_EQ(mc.r().a, 0x42);
  mc.step();
  // LDX #$80 has just run. X is then widened by hand so TXS can be seen to copy all 16 bits.
  mc.r().x = 0x0280;  // TXS copies all 16 bits even in emulation mode
  mc.step();
  EXPECT_EQ(mc.r().s, 0x0280);
}

// D=$1234, so PEI ($10) reads its pointer $ABCD from $1244. The six pushes stack downward from
// $01FF: D, DB, PB (zero), $C2AF, $ABCD, and PER's target. PER's target is the next instruction at
// $800B plus $10.
TEST(Interp816Stack, PushesPullsAndEffectiveAddressPushes) {
  InterpMachine mc;
  mc.r().d = 0x1234;
  mc.r().db = 0x7E;
  mc.r().y = 0x55;
  mc.poke(0x1244, {0xCD, 0xAB});
  // PHD PHB PHK PEA $C2AF PEI ($10) PER +$10 PEA $C2AE
  mc.code({0x0B, 0x8B, 0x4B, 0xF4, 0xAF, 0xC2, 0xD4, 0x10, 0x62, 0x10, 0x00, 0xF4, 0xAE, 0xC2});
  // These six steps run PHD, PHB, PHK, PEA, PEI and PER, stopping before the second PEA.
  for (int i = 0; i < 6; i++) mc.step();
  EXPECT_EQ(mc.peek16(0x01FE), 0x1234);
  EXPECT_EQ(mc.peek(0x01FD), 0x7E);
  EXPECT_EQ(mc.peek(0x01FC), 0x00);
  EXPECT_EQ(mc.peek16(0x01FA), 0xC2AF);
  EXPECT_EQ(mc.r().y, 0x55) << "PEA $C2AF leaves Y";
  EXPECT_EQ(mc.peek16(0x01F8), 0xABCD);
  EXPECT_EQ(mc.peek16(0x01F6), 0x800B + 0x10);
  mc.step();
  EXPECT_EQ(mc.r().y, 0) << "PEA $C2AE clears Y";
  EXPECT_EQ(mc.peek16(0x01F4), 0xC2AE);
  // Pull them back: PLA(16) PLA PLD
  mc.code({0xC2, 0x20, 0x68, 0x68, 0x68, 0x68, 0xE2, 0x20, 0x68, 0xAB, 0x2B});
  // REP #$20 and then four 16-bit PLAs pull $C2AE, PER's value, $ABCD and finally $C2AF. SEP #$20
  // then narrows A so the next PLA pulls the single PB byte.
  for (int i = 0; i < 5; i++) mc.step();
  EXPECT_EQ(mc.r().a, 0xC2AF);
  mc.step();
  mc.step();
  EXPECT_EQ(mc.r().a & 0xFF, 0x00);
  mc.step();
  EXPECT_EQ(mc.r().db, 0x7E);
  // D is zeroed first so PLD can be seen to restore $1234. This also returns S to its starting
  // $01FF.
  mc.r().d = 0;
  mc.step();
  EXPECT_EQ(mc.r().d, 0x1234);
  EXPECT_EQ(mc.r().s, 0x01FF);
}

// ---------------------------------------------------------------------------------------
// Word hooks
// ---------------------------------------------------------------------------------------

TEST(Interp816WordHooks, OfferedForWordAccessesWithByteFallbackOrder) {
  // Each row offers a 16-bit access to a word hook that either serves or declines it, and compares
  // the data accesses logged after the fetches. 'R' and 'W' are word accesses with both addresses.
  // 'r' and 'w' are single-byte accesses. A declined read goes low then high. A declined 16-bit
  // INC writes the high byte first.
  struct Row {
    const char *name;
    bool serve;
    std::vector<uint8_t> code;
    std::vector<InterpBusAccess> want;  // data accesses after the operand fetches
  } rows[] = {
      {"16-bit load served", true, {0xAD, 0x00, 0x20}, {{'R', 0x7E2000, 0x7E2001, 0xBBAA, 0}}},
      {"16-bit load declined reads low then high", false, {0xAD, 0x00, 0x20},
       {{'r', 0x7E2000, 0, 0xAA, 0}, {'r', 0x7E2001, 0, 0xBB, 0}}},
      {"16-bit store served", true, {0x8D, 0x00, 0x20}, {{'W', 0x7E2000, 0x7E2001, 0x1234, 0}}},
      {"16-bit store declined writes low then high", false, {0x8D, 0x00, 0x20},
       {{'w', 0x7E2000, 0, 0x34, 0}, {'w', 0x7E2001, 0, 0x12, 0}}},
      {"16-bit INC served high-first", true, {0xEE, 0x00, 0x20},
       {{'R', 0x7E2000, 0x7E2001, 0xBBAA, 0}, {'W', 0x7E2000, 0x7E2001, 0xBBAB, 1}}},
      {"16-bit INC declined writes high then low", false, {0xEE, 0x00, 0x20},
       {{'r', 0x7E2000, 0, 0xAA, 0}, {'r', 0x7E2001, 0, 0xBB, 0},
        {'w', 0x7E2001, 0, 0xBB, 0}, {'w', 0x7E2000, 0, 0xAB, 0}}},
  };
  for (const Row &row : rows) {
    InterpMachine mc;
    mc.use_word_hooks(row.serve);
    mc.r().flag_m = 0;
    mc.r().a = 0x1234;
    mc.r().db = 0x7E;
    mc.poke(0x7E2000, {0xAA, 0xBB});
    for (size_t i = 0; i < row.code.size(); i++) mc.poke(0x8000 + (uint32_t)i, {row.code[i]});
    mc.bus.logging = true;
    mc.step();
    // The first three logged accesses are the fetches of the opcode and its two operand bytes.
    // They are dropped so only the data accesses are compared.
    std::vector<InterpBusAccess> got(mc.bus.log.begin() + 3, mc.bus.log.end());
    EXPECT_EQ(got.size(), row.want.size()) << row.name;
    EXPECT_TRUE(got == row.want) << row.name;
  }
}

// In 16-bit mode, the immediate $1234, the pointer read from $0010, the data word at $3000 and the
// COP vector at $FFE4 must each be read through the word hook. That makes four 'R' entries, and
// the vector sends PC to $9000.
TEST(Interp816WordHooks, ImmediatesPointersAndVectorsUseTheHook) {
  InterpMachine mc;
  mc.use_word_hooks(true);
  mc.r().flag_m = 0;
  mc.poke(0x0010, {0x00, 0x30});
  mc.code({0xA9, 0x34, 0x12, 0xB2, 0x10, 0x02, 0x00});  // LDA #$1234; LDA ($10); COP
  mc.poke(0xFFE4, {0x00, 0x90});
  mc.bus.logging = true;
  mc.step();
  mc.step();
  mc.step();
  int words = 0;
  for (auto &a : mc.bus.log)
    if (a.kind == 'R') words++;
  EXPECT_EQ(words, 4) << "immediate, pointer, data and vector";
  EXPECT_EQ(mc.r().pc, 0x9000);
}

// ---------------------------------------------------------------------------------------
// Direct pages
// ---------------------------------------------------------------------------------------

// A 16-bit LDA whose low byte is the last of a direct 8 KiB page ($00:0000-$1FFF, backed by
// the first half of `backing`) takes its high byte from whatever serves the next page: the
// callbacks, or another direct page on other memory. The byte that follows the first page in
// its own backing ($99) must never show.
TEST(Interp816DirectPages, WordAcrossThePageEndReadsTheNextPage) {
  // Page 0 is backed directly by the first $2000 bytes of `backing`. Page 1 is either a second
  // direct window at backing+$4000 or left to the callbacks. Operand $1FFE stays inside page 0 and
  // gives $3477. Operand $1FFF takes its high byte from page 1: $12 through the callbacks, or $56
  // from the other window. The table has 2048 pages because 2048 pages of 8 KiB cover the 24-bit
  // address space.
  struct Row {
    const char *name;
    uint16_t operand;
    bool next_page_direct;  // $00:2000-$3FFF direct (backing + $4000) or through the callbacks
    uint16_t want;
    bool next_page_by_callback;
  } rows[] = {
      {"inside the page", 0x1FFE, false, 0x3477, false},
      {"into a callback page", 0x1FFF, false, 0x1234, true},
      {"into a direct page elsewhere", 0x1FFF, true, 0x5634, false},
  };
  for (const Row &row : rows) {
    InterpMachine mc;
    std::vector<uint8_t> backing(0x6000, 0);
    backing[0x1FFE] = 0x77;
    backing[0x1FFF] = 0x34;
    backing[0x2000] = 0x99;
    backing[0x4000] = 0x56;
    // This byte can be reached only through the callbacks. Finding a logged 'r' at $00:2000 shows
    // the high byte came from there.
    mc.poke(0x002000, {0x12});  // the callbacks' byte at $00:2000
    std::vector<Interp816Page> pages(2048);
    pages[0] = {backing.data(), nullptr, {1, 1}};
    if (row.next_page_direct) pages[1] = {backing.data() + 0x4000, nullptr, {1, 1}};
    uint8_t latch = 0;
    uint32_t noted = 0;
    mc.cpu->pages = pages.data();
    // For direct-page reads, the test expects latch to hold the last byte read and noted to hold
    // its address. Both are checked below when no callback served the high byte.
    mc.cpu->latch = &latch;
    mc.cpu->noted = &noted;
    mc.r().flag_m = 0;
    mc.code({0xAD, (uint8_t)row.operand, (uint8_t)(row.operand >> 8)});  // LDA abs (DB = 0)
    mc.bus.logging = true;
    mc.step();
    EXPECT_EQ(mc.r().a, row.want) << row.name;
    bool by_callback = false;
    for (const InterpBusAccess &a : mc.bus.log)
      if (a.kind == 'r' && a.addr == 0x002000) by_callback = true;
    EXPECT_EQ(by_callback, row.next_page_by_callback) << row.name;
    if (!row.next_page_by_callback) {
      EXPECT_EQ(noted, (uint32_t)row.operand + 1u) << row.name << ": the high byte's address is noted last";
      EXPECT_EQ(latch, (uint8_t)(row.want >> 8)) << row.name;
    }
    // `pages` and `backing` are declared after mc, so they are destroyed before it at the end of
    // the iteration. The machine's page table is cleared first so it does not point into them.
    mc.cpu->pages = nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// Interrupts, BRK, COP, RTI, WAI and STP
// ---------------------------------------------------------------------------------------

TEST(Interp816Interrupts, SoftwareInterruptFrames) {
  // Each row runs BRK or COP with the BRK hook off, so both are taken as real interrupts. It then
  // checks the bytes pushed, the vector used, the cycles, and bit 4 of the pushed P. Native mode
  // pushes PB, PC and P (4 bytes) and costs 8 cycles. Emulation BRK pushes only PC and P, costs 7
  // cycles and sets the break bit.
  struct Row {
    const char *name;
    int e, hook;
    uint8_t op;
    int pushed;
    uint16_t vector;
    int cycles;
    uint8_t p_bit4;  // bit 4 of the pushed P
  } rows[] = {
      {"BRK native pays the pushed bank", 0, 0, 0x00, 4, 0xFFE6, 8, 0x00},
      {"BRK emulation sets the break bit", 1, 0, 0x00, 3, 0xFFFE, 7, 0x10},
      {"COP native", 0, 0, 0x02, 4, 0xFFE4, 8, 0x00},
      {"COP emulation pushes PB too", 1, 0, 0x02, 4, 0xFFE4, 8, 0x10},
  };
  for (const Row &row : rows) {
    InterpMachine mc;
    mc.r().flag_e = (uint8_t)row.e;
    mc.r().flag_d = 1;
    // In native mode X is cleared, so bit 4 of the pushed P is 0 there. In emulation, bit 4
    // reflects only the break bit.
    mc.r().flag_x = row.e ? 1 : 0;
    // A nonzero PB in native mode makes the pushed bank, and its reset to zero on entry, visible.
    // Emulation rows run in bank 0.
    mc.r().pb = row.e ? 0 : 0x03;
    mc.r().s = 0x01FF;
    // The opcode is followed by the signature byte $EE at PB:8001, and the handler address $9500
    // is stored at the row's vector.
    mc.poke((uint32_t)mc.r().pb << 16 | 0x8000, {row.op, 0xEE});
    mc.poke(row.vector, {0x00, 0x95});
    mc.r().brk_hook_enabled = (uint8_t)row.hook;
    int cyc = mc.step();
    EXPECT_EQ(cyc, row.cycles) << row.name;
    EXPECT_EQ(0x01FF - mc.r().s, row.pushed) << row.name;
    EXPECT_EQ(mc.r().pc, 0x9500) << row.name;
    EXPECT_EQ(mc.r().pb, 0) << row.name;
    EXPECT_EQ(mc.r().flag_i, 1) << row.name;
    EXPECT_EQ(mc.r().flag_d, 0) << row.name;
    // With 4 bytes pushed, PB sits at $01FF and PC at $01FD. With 3 bytes, PC sits at $01FE.
    // Either way PC must be $8002, one past the signature byte.
    uint32_t pc_at = 0x01FF - (row.pushed == 4 ? 2 : 1);
    EXPECT_EQ(mc.peek16(pc_at), 0x8002) << row.name << ": return skips the signature byte";
    // P is the last byte pushed, so it sits one above the final S.
    EXPECT_EQ(mc.peek(mc.r().s + 1) & 0x10, row.p_bit4) << row.name;
  }
}

// With the BRK hook on by default, BRK consumes only its opcode. PC moves to $8001, the stack is
// untouched, and the step costs 7 cycles.
TEST(Interp816Interrupts, BrkHookIsOneByteNoOp) {
  InterpMachine mc;
  mc.code({0x00, 0xEA});
  EXPECT_EQ(mc.step(), 7);
  EXPECT_EQ(mc.r().pc, 0x8001);
  EXPECT_EQ(mc.r().s, 0x01FF);
}

TEST(Interp816Interrupts, NmiBeforeIrqAndIrqOnlyWithIClear) {
  InterpMachine mc;
  mc.r().pb = 0x01;
  mc.poke(0xFFEA, {0x00, 0x90});
  mc.poke(0xFFEE, {0x00, 0xA0});
  mc.poke(0x009000, {0xEA, 0x58, 0xEA});  // NOP CLI NOP
  mc.r().nmi_wanted = 1;
  mc.r().irq_wanted = 1;
  mc.r().flag_i = 0;
  EXPECT_EQ(mc.step(), 8);
  EXPECT_EQ(mc.r().pc, 0x9000);
  EXPECT_EQ(mc.r().nmi_wanted, 0);
  EXPECT_EQ(mc.r().irq_wanted, 1) << "the IRQ stays requested";
  EXPECT_EQ(mc.peek(0x01FF), 0x01) << "PB pushed first";
  EXPECT_EQ(mc.peek16(0x01FD), 0x8000);
  EXPECT_EQ(mc.peek(0x01FC) & 0x04, 0) << "pushed P has the old I";
  mc.step();  // NOP: I = 1 holds the IRQ off
  EXPECT_EQ(mc.r().pc, 0x9001);
  mc.step();  // CLI
  EXPECT_EQ(mc.step(), 8);
  EXPECT_EQ(mc.r().pc, 0xA000);
  EXPECT_EQ(mc.r().irq_wanted, 0) << "a taken request is consumed";
}

// In emulation an NMI pushes 4 bytes, $01FF down to $01FB. The pushed P at $01FC must have the
// break bit clear, unlike an emulation BRK.
TEST(Interp816Interrupts, EmulationInterruptPushesPbWithoutBreakBit) {
  InterpMachine mc;
  mc.r().flag_e = 1;
  mc.r().s = 0x01FF;
  mc.poke(0xFFEA, {0x00, 0x90});
  mc.r().nmi_wanted = 1;
  mc.step();
  EXPECT_EQ(mc.r().s, 0x01FB);
  EXPECT_EQ(mc.peek(0x01FC) & 0x10, 0);
  EXPECT_EQ(mc.r().pc, 0x9000);
}

// In native mode RTI pulls P, PCL, PCH and then PB from above S=$01FB, consuming 4 bytes. P reads
// back exactly as stored.
TEST(Interp816Interrupts, RtiRestoresFlagsPcAndBank) {
  InterpMachine mc;
  mc.r().s = 0x01FB;
  mc.poke(0x01FC, {0xC3, 0x34, 0x12, 0x05});  // P, PCL, PCH, PB
  mc.code({0x40});
  EXPECT_EQ(mc.step(), 7);
  EXPECT_EQ(interp816_getFlags(mc.cpu), 0xC3);
  EXPECT_EQ(mc.r().pc, 0x1234);
  EXPECT_EQ(mc.r().pb, 0x05);
  EXPECT_EQ(mc.r().s, 0x01FF);
}

TEST(Interp816Interrupts, WaiAndStp) {
  InterpMachine mc;
  mc.r().flag_i = 1;
  mc.code({0xCB, 0xA9, 0x07, 0xDB});  // WAI LDA #7 STP
  mc.step();
  EXPECT_EQ(mc.r().waiting, 1);
  EXPECT_EQ(mc.step(), 1);
  EXPECT_EQ(mc.r().pc, 0x8001) << "waiting does not advance";
  mc.r().irq_wanted = 1;
  mc.step();
  EXPECT_EQ(mc.r().waiting, 0);
  EXPECT_EQ(mc.r().a, 7) << "with I set the wait ends into the next instruction";
  EXPECT_EQ(mc.r().irq_wanted, 1);
  mc.step();
  EXPECT_EQ(mc.r().stopped, 1);
  mc.r().nmi_wanted = 1;
  EXPECT_EQ(mc.step(), 1);
  EXPECT_EQ(mc.r().pc, 0x8004) << "a stopped CPU takes nothing";
}

// WDM runs as a two-byte no-op, so PC skips its operand byte.
TEST(Interp816Interrupts, WdmSkipsItsOperand) {
  InterpMachine mc;
  mc.code({0x42, 0xFF, 0xEA});
  mc.step();
  EXPECT_EQ(mc.r().pc, 0x8002);
}

// ---------------------------------------------------------------------------------------
// Block moves
// ---------------------------------------------------------------------------------------

TEST(Interp816BlockMove, MvnAndMvpOneBytePerStep) {
  // A=2 moves three bytes, one byte per step at 7 cycles each. PC stays on the opcode until A
  // wraps to $FFFF, then moves past the 3-byte instruction to $8003. The first operand byte is the
  // destination bank ($7E), which ends up in DB. The second is the source bank ($7F). MVN
  // increments X and Y. MVP decrements them, starting at the top of both blocks.
  struct Row {
    const char *name;
    uint8_t op;
    int x8;
    uint16_t x, y;
    uint16_t want_x, want_y;
    uint32_t src0, dst0;
  } rows[] = {
      {"MVN ascends", 0x54, 0, 0x1000, 0x2000, 0x1003, 0x2003, 0x7F1000, 0x7E2000},
      {"MVP descends", 0x44, 0, 0x1002, 0x2002, 0x0FFF, 0x1FFF, 0x7F1000, 0x7E2000},
      {"MVN 8-bit index keeps low bytes", 0x54, 1, 0x00FE, 0x00FE, 0x0001, 0x0001, 0x7F00FE, 0x7E00FE},
  };
  for (const Row &row : rows) {
    InterpMachine mc;
    mc.r().flag_x = (uint8_t)row.x8;
    mc.r().flag_m = 0;
    mc.r().a = 2;
    mc.r().x = row.x;
    mc.r().y = row.y;
    mc.poke(row.src0, {0x11, 0x22, 0x33});
    mc.code({row.op, 0x7E, 0x7F, 0xEA});
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(mc.step(), 7) << row.name;
      EXPECT_EQ(mc.r().pc, i < 2 ? 0x8000 : 0x8003) << row.name;
    }
    EXPECT_EQ(mc.r().a, 0xFFFF) << row.name;
    EXPECT_EQ(mc.r().db, 0x7E) << row.name;
    EXPECT_EQ(mc.r().x, row.want_x) << row.name;
    EXPECT_EQ(mc.r().y, row.want_y) << row.name;
    // In the 8-bit row the third move uses X=$00 and Y=$00, so the copied bytes do not sit at
    // dst0+2. The memory check is skipped for that row.
    if (!row.x8) {
      EXPECT_EQ(mc.peek(row.dst0), 0x11) << row.name;
      EXPECT_EQ(mc.peek(row.dst0 + 1), 0x22) << row.name;
      EXPECT_EQ(mc.peek(row.dst0 + 2), 0x33) << row.name;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Snapshots
// ---------------------------------------------------------------------------------------

struct BufferSerializer {
  // base is the first member, so the SnapshotSerializer pointer passed to the callback can be cast
  // back to the whole struct. buf holds the image and pos is the running offset into it.
  SnapshotSerializer base;
  uint8_t buf[64];
  size_t pos;
  bool saving;
};

// A single callback serves both directions. When saving it copies the data into buf at pos; when
// loading it copies from buf back into the data. Either way it then advances pos by size, so save
// and load must make the same sequence of calls.
void buffer_transfer(SnapshotSerializer *ser, void *data, size_t size) {
  BufferSerializer *b = (BufferSerializer *)ser;
  if (b->saving)
    memcpy(b->buf + b->pos, data, size);
  else
    memcpy(data, b->buf + b->pos, size);
  b->pos += size;
}

TEST(Interp816Snapshot, RegisterBlockRoundTrips) {
  InterpMachine mc;
  mc.r().a = 0x1234;
  mc.r().pc = 0xBEEF;
  mc.r().flag_e = 1;
  mc.r().brk_hook_enabled = 0;
  mc.r().waiting = 1;
  // Aggregate initialization: the callback, a zeroed buffer, offset 0, and save mode.
  BufferSerializer ser = {{buffer_transfer}, {}, 0, true};
  interp816_saveload(mc.cpu, &ser.base);
  // The whole register block serializes to 28 bytes.
  EXPECT_EQ(ser.pos, 28u);
  Interp816Regs saved = mc.r();
  // The registers are wiped and the buffer is rewound, so a load that reads the same 28 bytes in
  // the same order must rebuild the saved block exactly.
  memset(&mc.r(), 0, sizeof(Interp816Regs));
  ser.pos = 0;
  ser.saving = false;
  interp816_saveload(mc.cpu, &ser.base);
  EXPECT_EQ(memcmp(&saved, &mc.r(), sizeof saved), 0);
}

// ---------------------------------------------------------------------------------------
// Programs run to completion
// ---------------------------------------------------------------------------------------

TEST(Interp816Programs, RunToCompletion) {
  // Each row starts in emulation with its code at $8000 and runs until STP, capped at 100000
  // steps. The 16-bit result is read at result_addr. For example, the sum loop adds X from 100
  // down to 1 into A and stores 5050 at $7E:2000. The Fibonacci row calls the step at $01:9000 23
  // times from (0,1), leaving F(24)=46368 at $12. The copy row moves the 8 bytes from $02:A000 to
  // $7E:3000, then reads offset 6 through a long pointer to get $8877.
  struct Row {
    const char *name;
    std::vector<uint8_t> code;
    uint32_t result_addr;
    uint16_t want;
  } rows[] = {
      {"sum 1..100 in 16-bit mode",
       {0x18, 0xFB, 0xC2, 0x30,       // CLC XCE REP #$30
        0xA9, 0x00, 0x00,             // LDA #0
        0xA2, 0x64, 0x00,             // LDX #100
        0x86, 0x10,                   // loop: STX $10
        0x18, 0x65, 0x10,             // CLC ADC $10
        0xCA, 0xD0, 0xF8,             // DEX BNE loop
        0x8F, 0x00, 0x20, 0x7E,       // STA $7E2000
        0xDB},
       0x7E2000, 5050},
      {"decimal counter to 99",
       {0x18, 0xFB, 0xF8,             // CLC XCE SED
        0xA9, 0x00, 0xA2, 0x63,       // LDA #0 LDX #99
        0x18, 0x69, 0x01,             // loop: CLC ADC #1
        0xCA, 0xD0, 0xFA,             // DEX BNE loop
        0x8D, 0x00, 0x20, 0xDB},      // STA $2000 STP
       0x002000, 0x99},
      {"fibonacci through JSL and RTL",
       {0x18, 0xFB, 0xC2, 0x30,       // native, 16-bit
        0xA9, 0x00, 0x00, 0x85, 0x10,  // $10 = 0
        0xA9, 0x01, 0x00, 0x85, 0x12,  // $12 = 1
        0xA0, 0x17, 0x00,             // LDY #23
        0x22, 0x00, 0x90, 0x01,       // loop: JSL $01:9000
        0x88, 0xD0, 0xF9,             // DEY BNE loop
        0xA5, 0x12, 0x8D, 0x00, 0x20, 0xDB},  // LDA $12 STA $2000 STP
       0x002000, 46368},
      {"copy through (dp),Y and MVN",
       {0x18, 0xFB, 0xC2, 0x30,
        0xA9, 0x07, 0x00,             // LDA #7 (8 bytes)
        0xA2, 0x00, 0xA0,             // LDX #$A000
        0xA0, 0x00, 0x30,             // LDY #$3000
        0x54, 0x7E, 0x02,             // MVN $02 -> $7E
        0x4B, 0xAB,                   // PHK PLB
        0xE2, 0x20,                   // SEP #$20
        0xA9, 0x7E, 0x85, 0x22,       // $22 = bank $7E
        0xC2, 0x20,                   // REP #$20
        0xA9, 0x00, 0x30, 0x85, 0x20,  // $20 = $3000
        0xA0, 0x06, 0x00,             // LDY #6
        0xB7, 0x20,                   // LDA [$20],Y
        0x8D, 0x00, 0x20, 0xDB},      // STA $2000 STP
       0x002000, 0x8877},
  };
  for (const Row &row : rows) {
    InterpMachine mc;
    mc.r().flag_e = 1;
    for (size_t i = 0; i < row.code.size(); i++) mc.poke(0x8000 + (uint32_t)i, {row.code[i]});
    // Fibonacci step at $01:9000: $10, $12 := $12, $10 + $12 (16-bit mode).
    mc.poke(0x019000, {0xA5, 0x10, 0x18, 0x65, 0x12, 0xA6, 0x12, 0x86, 0x10, 0x85, 0x12, 0x6B});
    mc.poke(0x02A000, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    long steps = mc.run_to_stop(100000);
    // Reaching the step cap means the program never hit STP. The row then stops here instead of
    // comparing memory.
    ASSERT_LT(steps, 100000) << row.name << " did not stop";
    // Expected values up to $FF are read as one byte. This suits the 8-bit decimal counter, whose
    // $99 is stored with a single-byte STA.
    uint16_t got = row.want > 0xFF ? mc.peek16(row.result_addr) : mc.peek(row.result_addr);
    EXPECT_EQ(got, row.want) << row.name;
  }
}

TEST(Interp816Programs, InterruptHandlerRoundTrip) {
  // Main code counts in a loop; an IRQ handler increments a counter and returns with RTI.
  InterpMachine mc;
  // The IRQ vector at $FFEE points to a handler at $00:9000 that increments $30 and returns with
  // RTI.
  mc.poke(0xFFEE, {0x00, 0x90});
  mc.poke(0x009000, {0xE6, 0x30, 0x40});  // INC $30; RTI
  mc.code({0x58, 0xE8, 0x80, 0xFD});     // CLI; loop: INX; BRA loop
  mc.step();
  // After CLI, ten steps run the INX and BRA loop with IRQs enabled, so the interrupt lands
  // mid-loop.
  for (int i = 0; i < 10; i++) mc.step();
  mc.r().irq_wanted = 1;
  mc.step();
  EXPECT_EQ(mc.r().pc, 0x9000);
  EXPECT_EQ(mc.r().flag_i, 1);
  mc.step();
  mc.step();
  EXPECT_EQ(mc.peek(0x30), 1);
  EXPECT_EQ(mc.r().flag_i, 0) << "RTI restores I";
  // The interrupted instruction is either INX or BRA, so RTI may return to either address. S must
  // come back to $01FF, showing that the 4-byte native frame was fully popped.
  EXPECT_TRUE(mc.r().pc == 0x8001 || mc.r().pc == 0x8002);
  EXPECT_EQ(mc.r().s, 0x01FF);
}

}  // namespace
