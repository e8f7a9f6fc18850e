// Indexed and stack-relative instructions, counted as the 65816 counts them. An indexed read
// (abs,X, abs,Y, (dp),Y) pays one cycle more when base + index lies in another page or when
// the index registers are 16 bits wide (once, not twice); a store or a read-modify-write
// through an index pays its fixed count whatever the page and the width; dp,X, dp,Y, long,X,
// [dp],Y, (dp,X), sr,S and (sr,S),Y never pay for the index. Every count below was worked out
// by hand from the processor's cycle notes: the base count, one more for a 16-bit operand
// (two for a read-modify-write), one more with D's low byte set for the direct-page modes.
//
// Each case runs through both tiers: the interpreter, one instruction at a time, and the way a
// recompiled routine counts it (its block charge, then zv_dp_cycle and zv_index_cycle at run
// time).
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "runtime/routine.h"
#include "tests/runtime/interp_fixture.h"

namespace {

enum Mode { kAbsX, kAbsY, kDpIndY, kDpX, kDpY, kLongX, kDpLongY, kDpIndX, kSr, kSrIndY };
enum Kind { kRead, kStore, kModify };
enum Width { kAccWidth, kIndexWidth };  // the flag that sets the operand's width: M or X
enum Cross { kSamePage, kNextPage, kNextBank };

const uint8_t kDataBank = 0x7E;

bool direct_page_mode(Mode m) { return m == kDpIndY || m == kDpX || m == kDpY || m == kDpLongY || m == kDpIndX; }
// The modes whose reads pay for the index (the recompiled routines call zv_index_cycle there).
bool index_read_mode(Mode m) { return m == kAbsX || m == kAbsY || m == kDpIndY; }

struct CpuState {
  int m16 = 0, x16 = 0;
  Cross cross = kSamePage;
  uint16_t d = 0;
};

// Where an instruction's index lands: what zv_index_cycle is handed.
struct Placed {
  uint16_t base, index;
};

// Places the instruction at $00:8000 with its operand, pointer and registers so that the index
// (or, for sr,S, the offset) stays in the page or carries into the next page or bank. The
// index is $20 in every mode.
Placed place(InterpMachine &mc, uint8_t op, Mode mode, const CpuState &st) {
  Interp816Regs &r = mc.r();
  memset(&r, 0, sizeof r);
  r.pc = 0x8000;
  r.s = 0x01F0;
  r.d = st.d;
  r.db = kDataBank;
  r.flag_m = (uint8_t)!st.m16;
  r.flag_x = (uint8_t)!st.x16;
  r.brk_hook_enabled = 1;
  r.x = r.y = 0x20;
  const uint16_t target = st.cross == kNextBank ? 0xFFF0 : st.cross == kNextPage ? 0x12F0 : 0x1200;
  const uint8_t dp_off = st.cross == kSamePage ? 0x10 : 0xF0;  // dp,X etc.: D + $F0 + X leaves the page
  auto at_dp = [&](uint8_t off) { return (uint16_t)(st.d + off); };
  switch (mode) {
    case kAbsX:
    case kAbsY:
      mc.poke(0x8000, {op, (uint8_t)target, (uint8_t)(target >> 8)});
      return {target, 0x20};
    case kDpIndY:
      mc.poke(0x8000, {op, 0x10});
      mc.poke16(at_dp(0x10), target);
      return {target, 0x20};
    case kDpX:
    case kDpY:
      mc.poke(0x8000, {op, dp_off});
      return {0, 0};
    case kLongX:
      mc.poke(0x8000, {op, (uint8_t)target, (uint8_t)(target >> 8), kDataBank});
      return {0, 0};
    case kDpLongY:
      mc.poke(0x8000, {op, 0x10});
      mc.poke(at_dp(0x10), {(uint8_t)target, (uint8_t)(target >> 8), kDataBank});
      return {0, 0};
    case kDpIndX:
      mc.poke(0x8000, {op, dp_off});
      mc.poke16((uint16_t)(st.d + dp_off + 0x20), 0x1200);
      return {0, 0};
    case kSr:  // S + $05 stays in page 1, S + $20 reaches page 2
      mc.poke(0x8000, {op, st.cross == kSamePage ? (uint8_t)0x05 : (uint8_t)0x20});
      return {0, 0};
    case kSrIndY:
      mc.poke(0x8000, {op, 0x05});
      mc.poke16(0x01F5, target);
      return {0, 0};
  }
  return {0, 0};
}

struct Instr {
  const char *name;
  uint8_t op;
  Mode mode;
  Kind kind;
  Width width;
};

int interpreter_count(InterpMachine &mc, const Instr &in, const CpuState &st) {
  place(mc, in.op, in.mode, st);
  return mc.step();
}

// A recompiled routine's count: the block charge holds the base count, the width extras and,
// for an indexed read with 16-bit index registers, the index extra; the direct-page extra and
// the page-crossing extra of an 8-bit index are paid at run time.
int recompiled_count(InterpMachine &mc, const Instr &in, const CpuState &st) {
  const Placed p = place(mc, in.op, in.mode, st);
  CpuContext ctx;
  memset(&ctx, 0, sizeof ctx);
  ctx.flag_m = (uint8_t)!st.m16;
  ctx.flag_x = (uint8_t)!st.x16;
  ctx.d = st.d;
  const bool index_read = in.kind == kRead && index_read_mode(in.mode);
  uint32_t charge = interp816_cycles_per_opcode[in.op];
  if (in.width == kAccWidth ? st.m16 : st.x16) charge += in.kind == kModify ? 2 : 1;
  if (index_read && st.x16) charge += 1;
  zv_charge(&ctx, charge);
  if (direct_page_mode(in.mode)) zv_dp_cycle(&ctx);
  if (index_read) zv_index_cycle(&ctx, p.base, p.index);
  return (int)ctx.cycles;
}

std::string label(const Instr &in, const CpuState &st) {
  static const char *const cross[] = {"same page", "next page", "next bank"};
  std::string s = in.name;
  s += st.m16 ? ", 16-bit A" : ", 8-bit A";
  s += st.x16 ? ", 16-bit X" : ", 8-bit X";
  s += ", ";
  s += cross[st.cross];
  if (st.d & 0xFF) s += ", D low byte set";
  return s;
}

// The counts of each instruction at (A width, X width, page) in this order:
// 8-bit A 8-bit X same, next page | 8-bit A 16-bit X same, next page |
// 16-bit A 8-bit X same, next page | 16-bit A 16-bit X same, next page.
struct WidthRow {
  Instr in;
  int want[8];
};

const WidthRow kWidthRows[] = {
    // abs,X
    {{"LDA abs,X", 0xBD, kAbsX, kRead, kAccWidth}, {4, 5, 5, 5, 5, 6, 6, 6}},
    {{"BIT abs,X", 0x3C, kAbsX, kRead, kAccWidth}, {4, 5, 5, 5, 5, 6, 6, 6}},
    {{"LDY abs,X", 0xBC, kAbsX, kRead, kIndexWidth}, {4, 5, 6, 6, 4, 5, 6, 6}},
    {{"STA abs,X", 0x9D, kAbsX, kStore, kAccWidth}, {5, 5, 5, 5, 6, 6, 6, 6}},
    {{"STZ abs,X", 0x9E, kAbsX, kStore, kAccWidth}, {5, 5, 5, 5, 6, 6, 6, 6}},
    {{"INC abs,X", 0xFE, kAbsX, kModify, kAccWidth}, {7, 7, 7, 7, 9, 9, 9, 9}},
    {{"ASL abs,X", 0x1E, kAbsX, kModify, kAccWidth}, {7, 7, 7, 7, 9, 9, 9, 9}},
    // abs,Y
    {{"LDA abs,Y", 0xB9, kAbsY, kRead, kAccWidth}, {4, 5, 5, 5, 5, 6, 6, 6}},
    {{"LDX abs,Y", 0xBE, kAbsY, kRead, kIndexWidth}, {4, 5, 6, 6, 4, 5, 6, 6}},
    {{"STA abs,Y", 0x99, kAbsY, kStore, kAccWidth}, {5, 5, 5, 5, 6, 6, 6, 6}},
    // (dp),Y
    {{"LDA (dp),Y", 0xB1, kDpIndY, kRead, kAccWidth}, {5, 6, 6, 6, 6, 7, 7, 7}},
    {{"CMP (dp),Y", 0xD1, kDpIndY, kRead, kAccWidth}, {5, 6, 6, 6, 6, 7, 7, 7}},
    {{"STA (dp),Y", 0x91, kDpIndY, kStore, kAccWidth}, {6, 6, 6, 6, 7, 7, 7, 7}},
    // dp,X and dp,Y
    {{"LDA dp,X", 0xB5, kDpX, kRead, kAccWidth}, {4, 4, 4, 4, 5, 5, 5, 5}},
    {{"LDY dp,X", 0xB4, kDpX, kRead, kIndexWidth}, {4, 4, 5, 5, 4, 4, 5, 5}},
    {{"STA dp,X", 0x95, kDpX, kStore, kAccWidth}, {4, 4, 4, 4, 5, 5, 5, 5}},
    {{"STY dp,X", 0x94, kDpX, kStore, kIndexWidth}, {4, 4, 5, 5, 4, 4, 5, 5}},
    {{"INC dp,X", 0xF6, kDpX, kModify, kAccWidth}, {6, 6, 6, 6, 8, 8, 8, 8}},
    {{"LDX dp,Y", 0xB6, kDpY, kRead, kIndexWidth}, {4, 4, 5, 5, 4, 4, 5, 5}},
    {{"STX dp,Y", 0x96, kDpY, kStore, kIndexWidth}, {4, 4, 5, 5, 4, 4, 5, 5}},
    // long,X
    {{"LDA long,X", 0xBF, kLongX, kRead, kAccWidth}, {5, 5, 5, 5, 6, 6, 6, 6}},
    {{"STA long,X", 0x9F, kLongX, kStore, kAccWidth}, {5, 5, 5, 5, 6, 6, 6, 6}},
    // [dp],Y
    {{"LDA [dp],Y", 0xB7, kDpLongY, kRead, kAccWidth}, {6, 6, 6, 6, 7, 7, 7, 7}},
    {{"STA [dp],Y", 0x97, kDpLongY, kStore, kAccWidth}, {6, 6, 6, 6, 7, 7, 7, 7}},
    // (dp,X)
    {{"LDA (dp,X)", 0xA1, kDpIndX, kRead, kAccWidth}, {6, 6, 6, 6, 7, 7, 7, 7}},
    {{"STA (dp,X)", 0x81, kDpIndX, kStore, kAccWidth}, {6, 6, 6, 6, 7, 7, 7, 7}},
    // sr,S
    {{"LDA sr,S", 0xA3, kSr, kRead, kAccWidth}, {4, 4, 4, 4, 5, 5, 5, 5}},
    {{"STA sr,S", 0x83, kSr, kStore, kAccWidth}, {4, 4, 4, 4, 5, 5, 5, 5}},
    // (sr,S),Y
    {{"LDA (sr,S),Y", 0xB3, kSrIndY, kRead, kAccWidth}, {7, 7, 7, 7, 8, 8, 8, 8}},
    {{"STA (sr,S),Y", 0x93, kSrIndY, kStore, kAccWidth}, {7, 7, 7, 7, 8, 8, 8, 8}},
};

// Each instruction at both widths of A and X, in the same page and across a page.
TEST(IndexCycles, EveryIndexedModeAtBothWidthsAndAcrossPages) {
  InterpMachine mc;
  for (const WidthRow &row : kWidthRows) {
    for (int i = 0; i < 8; i++) {
      CpuState st;
      st.m16 = (i >> 2) & 1;
      st.x16 = (i >> 1) & 1;
      st.cross = (i & 1) ? kNextPage : kSamePage;
      EXPECT_EQ(interpreter_count(mc, row.in, st), row.want[i]) << "interpreter: " << label(row.in, st);
      EXPECT_EQ(recompiled_count(mc, row.in, st), row.want[i]) << "recompiled: " << label(row.in, st);
    }
  }
}

// The direct-page extra on top of the index rules (only the direct-page modes pay it), and an
// index carrying into the next bank, which crosses a page too.
TEST(IndexCycles, DirectPageOffBoundaryAndBankCarry) {
  struct Row {
    Instr in;
    CpuState st;
    int want;
  } rows[] = {
      {{"LDA dp,X", 0xB5, kDpX, kRead, kAccWidth}, {.d = 0x0001}, 5},
      {{"INC dp,X", 0xF6, kDpX, kModify, kAccWidth}, {.m16 = 1, .cross = kNextPage, .d = 0x0001}, 9},
      {{"LDY dp,X", 0xB4, kDpX, kRead, kIndexWidth}, {.x16 = 1, .d = 0x0001}, 6},
      {{"LDA (dp),Y", 0xB1, kDpIndY, kRead, kAccWidth}, {.cross = kNextPage, .d = 0x0001}, 7},
      {{"LDA (dp),Y", 0xB1, kDpIndY, kRead, kAccWidth}, {.m16 = 1, .x16 = 1, .d = 0x0001}, 8},
      {{"STA (dp),Y", 0x91, kDpIndY, kStore, kAccWidth}, {.x16 = 1, .cross = kNextPage, .d = 0x0001}, 7},
      {{"LDA [dp],Y", 0xB7, kDpLongY, kRead, kAccWidth}, {.d = 0x0001}, 7},
      {{"STA (dp,X)", 0x81, kDpIndX, kStore, kAccWidth}, {.m16 = 1, .d = 0x0001}, 8},
      {{"LDA abs,X", 0xBD, kAbsX, kRead, kAccWidth}, {.d = 0x0001}, 4},
      {{"LDA long,X", 0xBF, kLongX, kRead, kAccWidth}, {.d = 0x0001}, 5},
      {{"LDA sr,S", 0xA3, kSr, kRead, kAccWidth}, {.d = 0x0001}, 4},
      {{"STA (sr,S),Y", 0x93, kSrIndY, kStore, kAccWidth}, {.d = 0x0001}, 7},
      {{"LDA abs,X", 0xBD, kAbsX, kRead, kAccWidth}, {.cross = kNextBank}, 5},
      {{"LDA (dp),Y", 0xB1, kDpIndY, kRead, kAccWidth}, {.cross = kNextBank}, 6},
      {{"STA abs,Y", 0x99, kAbsY, kStore, kAccWidth}, {.cross = kNextBank}, 5},
      {{"INC abs,X", 0xFE, kAbsX, kModify, kAccWidth}, {.m16 = 1, .cross = kNextBank}, 9},
  };
  InterpMachine mc;
  for (const Row &row : rows) {
    EXPECT_EQ(interpreter_count(mc, row.in, row.st), row.want) << "interpreter: " << label(row.in, row.st);
    EXPECT_EQ(recompiled_count(mc, row.in, row.st), row.want) << "recompiled: " << label(row.in, row.st);
  }
}

}  // namespace
