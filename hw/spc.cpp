// SPC700 core of the sound unit.
//
// [SECTION] Cycle table
// [SECTION] Trace
// [SECTION] Buses
// [SECTION] Instruction core
// [SECTION] Public entry points
//
// The core is one template over the bus so that the unit's bus (with its I/O page and boot
// ROM) and a plain 64 KB array share every line of the instruction code.
#include "hw/spc.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hw/apu.h"

// The snapshot moves 15 bytes starting at a, so stopped must sit exactly 14 bytes past a, as the
// last byte of that image.
static_assert(offsetof(Spc, stopped) - offsetof(Spc, a) == 14, "15-byte snapshot image");

// ---------------------------------------------------------------------------------------
// [SECTION] Cycle table
// ---------------------------------------------------------------------------------------

// Published base cycle counts; taken conditional branches add 2.
static const uint8_t kSpcCycles[256] = {
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 6, 8,   // 0x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 4, 6,   // 1x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 5, 4,   // 2x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 3, 8,   // 3x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 6, 6,   // 4x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 4, 5, 2, 2, 4, 3,   // 5x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 5, 5,   // 6x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 6,   // 7x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 2, 4, 5,   // 8x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 12, 5,  // 9x
    3, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 2, 4, 4,   // Ax
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 4,   // Bx
    3, 8, 4, 5, 4, 5, 4, 7, 2, 5, 6, 4, 5, 2, 4, 9,   // Cx
    2, 8, 4, 5, 5, 6, 6, 7, 4, 5, 5, 5, 2, 2, 6, 3,   // Dx
    2, 8, 4, 5, 3, 4, 3, 6, 2, 4, 5, 3, 4, 3, 4, 3,   // Ex
    2, 8, 4, 5, 4, 5, 5, 6, 3, 4, 5, 4, 2, 2, 4, 3,   // Fx
};

// ---------------------------------------------------------------------------------------
// [SECTION] Trace
// ---------------------------------------------------------------------------------------

enum { kSpcTraceSize = 65536 };

// One ring slot per executed opcode: the address it was fetched from and the opcode byte.
typedef struct SpcTraceEntry {
  uint16_t pc;
  uint8_t opcode;
} SpcTraceEntry;

// The environment variable is read only on the first step and the result is cached. Setting or
// clearing the variable later has no effect.
static int g_spc_trace_state = -1;  // -1 not yet read, 0 off, 1 on
static SpcTraceEntry *g_spc_trace_ring;
static uint32_t g_spc_trace_next, g_spc_trace_count;

static bool spc_trace_on(void) {
  if (g_spc_trace_state < 0) {
    g_spc_trace_state = getenv("LUMACART_SPC_TRACE") != nullptr;
    if (g_spc_trace_state) {
      g_spc_trace_ring = (SpcTraceEntry *)calloc(kSpcTraceSize, sizeof(SpcTraceEntry));
      // If the ring cannot be allocated, tracing stays off for the rest of the run instead of
      // writing through NULL.
      if (!g_spc_trace_ring) g_spc_trace_state = 0;
    }
  }
  return g_spc_trace_state == 1;
}

static void spc_trace_record(uint16_t pc, uint8_t opcode) {
  // kSpcTraceSize is a power of two, so masking with size - 1 wraps the index. After slot 65,535
  // the next write goes to slot 0 over the oldest entry, and count stops rising at 65,536.
  g_spc_trace_ring[g_spc_trace_next] = {pc, opcode};
  g_spc_trace_next = (g_spc_trace_next + 1) & (kSpcTraceSize - 1);
  if (g_spc_trace_count < kSpcTraceSize) g_spc_trace_count++;
}

static void spc_report_halt(uint16_t pc, uint8_t opcode) {
  const char *what = opcode == 0xEF ? "SLEEP" : opcode == 0xFF ? "STOP" : "other";
  fprintf(stderr, "[spc] HALT at pc=%04x opcode=%02x (%s) after %u traced insns\n", pc,
          opcode, what, g_spc_trace_count);
  // The oldest entry sits count slots behind next, computed with unsigned wrap and then masked.
  // For example, next = 5 with a full ring of 65,536 gives first = 5, the slot the next record
  // would overwrite.
  uint32_t first = (g_spc_trace_next - g_spc_trace_count) & (kSpcTraceSize - 1);
  for (uint32_t i = 0; i < g_spc_trace_count; i++) {
    const SpcTraceEntry *e = &g_spc_trace_ring[(first + i) & (kSpcTraceSize - 1)];
    fprintf(stderr, "[spc] %04x: %02x\n", e->pc, e->opcode);
  }
  // Resetting the count means a later halt prints only instructions traced after this report. The
  // ring bytes themselves are left in place.
  g_spc_trace_count = 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Buses
// ---------------------------------------------------------------------------------------

namespace {

// The unit's bus with the plain-RAM case inline: only the I/O page and the boot ROM
// window need apu_cpuRead / apu_cpuWrite.
struct ApuBus {
  Apu *apu;
  uint8_t read(uint16_t a) {
    // $00F0-$00FF and $FFC0-$FFFF go through apu_cpuRead, and all other reads hit RAM directly.
    // Writes divert only the $F0 page, so a write to $FFC0-$FFFF lands in RAM even while reads
    // there go through apu_cpuRead.
    if ((a & 0xFFF0) == 0x00F0 || a >= 0xFFC0) return apu_cpuRead(apu, a);
    return apu->ram[a];
  }
  void write(uint16_t a, uint8_t v) {
    if ((a & 0xFFF0) == 0x00F0) {
      apu_cpuWrite(apu, a, v);
    } else {
      apu->ram[a] = v;
    }
  }
};

struct FlatBus {
  uint8_t *mem;
  // Any 16-bit address indexes mem directly, so the array handed in must hold 65,536 bytes.
  uint8_t read(uint16_t a) { return mem[a]; }
  void write(uint16_t a, uint8_t v) { mem[a] = v; }
};

// ---------------------------------------------------------------------------------------
// [SECTION] Instruction core
// ---------------------------------------------------------------------------------------

enum { kOr, kAnd, kEor, kCmp, kAdc, kSbc };
enum { kAsl, kRol, kLsr, kRor, kDec, kInc };

// A Core is built for each step or each spc_doOpcode call. It holds the register record by pointer
// and the bus by value, and keeps no state of its own between instructions.
template <class Bus>
struct Core {
  Spc *s;
  Bus bus;

  uint8_t rd(uint16_t a) { return bus.read(a); }
  void wr(uint16_t a, uint8_t v) { bus.write(a, v); }
  // Reads the byte at pc and advances pc with 16-bit wrap. Each operand fetch moves pc, so
  // operands are consumed in the order the helpers are called.
  uint8_t imm() { return rd(s->pc++); }
  uint16_t immw() {
    uint8_t lo = imm();
    // The low byte is read in its own statement, which fixes the order of the two fetches. The
    // second fetch becomes the high byte.
    return (uint16_t)(lo | imm() << 8);
  }
  // The P flag picks the page: P = 0 gives $00xx, and P = 1 gives $01xx. For example, offset $20
  // with P set is $0120.
  uint16_t dp(uint8_t off) { return (uint16_t)((s->p ? 0x100 : 0) | off); }
  // A pointer or word in the direct page: the high byte's offset wraps within the page.
  uint16_t rd16dp(uint8_t off) {
    uint8_t lo = rd(dp(off));
    // For example, offset $FF with P = 0 reads the low byte from $00FF and the high byte from
    // $0000, not from $0100.
    return (uint16_t)(lo | rd(dp((uint8_t)(off + 1))) << 8);
  }

  uint16_t a_dp() { return dp(imm()); }
  // The index is added in 8 bits. Offset $F0 plus X = $20 gives $10, which stays in the same
  // direct page.
  uint16_t a_dpx() { return dp((uint8_t)(imm() + s->x)); }
  uint16_t a_dpy() { return dp((uint8_t)(imm() + s->y)); }
  uint16_t a_abs() { return immw(); }
  uint16_t a_absx() { return (uint16_t)(immw() + s->x); }
  uint16_t a_absy() { return (uint16_t)(immw() + s->y); }
  uint16_t a_ix() { return dp(s->x); }
  // For [dp+X] the index is added before the pointer is read. For [dp]+Y the pointer is read at
  // the offset, and Y is added to the full 16-bit pointer, which may cross pages.
  uint16_t a_idpx() { return rd16dp((uint8_t)(imm() + s->x)); }
  uint16_t a_idpy() { return (uint16_t)(rd16dp(imm()) + s->y); }

  void nz(uint8_t v) {
    s->n = v >> 7;
    s->z = v == 0;
  }
  void nzw(uint16_t v) {
    s->n = v >> 15;
    s->z = v == 0;
  }

  void push(uint8_t v) {
    // The stack lives in page 1. push writes at $0100+SP and then decrements, while pop increments
    // first and then reads, so pop returns the byte last pushed.
    wr((uint16_t)(0x100 | s->sp), v);
    s->sp--;
  }
  uint8_t pop() {
    s->sp++;
    return rd((uint16_t)(0x100 | s->sp));
  }
  void pushw(uint16_t v) {
    // The high byte is pushed first, which leaves the low byte at the lower address. popw then
    // reads low before high and gets the word back.
    push((uint8_t)(v >> 8));
    push((uint8_t)v);
  }
  uint16_t popw() {
    uint8_t lo = pop();
    return (uint16_t)(lo | pop() << 8);
  }

  uint8_t adc(uint8_t a, uint8_t b) {
    int r = a + b + s->c;
    // V is set when a and b share a sign that the result lacks; for example, 0x70 + 0x10 = 0x80
    // sets V. H is the carry out of bit 3; for example, 0x0F + 0x01 sets H.
    s->v = ((~(a ^ b) & (a ^ r)) & 0x80) != 0;
    s->h = ((a & 15) + (b & 15) + s->c) > 15;
    s->c = r > 0xFF;
    nz((uint8_t)r);
    return (uint8_t)r;
  }
  void cmp(uint8_t a, uint8_t b) {
    int r = a - b;
    // C means no borrow, that is a >= b. For example, 5 - 7 gives r = -2, so C = 0 and N = 1 from
    // the byte 0xFE.
    s->c = r >= 0;
    nz((uint8_t)r);
  }
  // OR/AND/EOR/CMP/ADC/SBC of a and b; CMP leaves a as it is.
  uint8_t alu(int kind, uint8_t a, uint8_t b) {
    switch (kind) {
      case kOr: a |= b; nz(a); return a;
      case kAnd: a &= b; nz(a); return a;
      case kEor: a ^= b; nz(a); return a;
      case kCmp: cmp(a, b); return a;
      case kAdc: return adc(a, b);
      // SBC is ADC with the operand inverted, which computes a - b - (1 - C). For example, a = 5,
      // b = 3, C = 1 gives 5 + 0xFC + 1 = 0x102, so the result is 2 with C = 1.
      default: return adc(a, (uint8_t)~b);
    }
  }
  // Memory-target form: the target is read, combined and (except for CMP) written back.
  void alu_mem(int kind, uint16_t target, uint8_t operand) {
    // The target is read once even for CMP, but only the other kinds write back, so a memory CMP
    // changes nothing but flags.
    uint8_t r = alu(kind, rd(target), operand);
    if (kind != kCmp) wr(target, r);
  }

  uint8_t shift(int kind, uint8_t v) {
    switch (kind) {
      case kAsl: s->c = v >> 7; v = (uint8_t)(v << 1); break;
      case kRol: { uint8_t c = s->c; s->c = v >> 7; v = (uint8_t)(v << 1 | c); break; }
      case kLsr: s->c = v & 1; v >>= 1; break;
      case kRor: { uint8_t c = s->c; s->c = v & 1; v = (uint8_t)(v >> 1 | c << 7); break; }
      // DEC and INC leave C alone; only N and Z follow the result.
      case kDec: v--; break;
      default: v++; break;
    }
    nz(v);
    return v;
  }
  void shift_mem(int kind, uint16_t a) { wr(a, shift(kind, rd(a))); }

  void branch(bool taken) {
    // The offset byte is always fetched, so pc moves past it whether or not the branch is taken.
    // The offset counts from the address after the operand, and a taken branch adds 2 to the
    // table's cycle count.
    int8_t rel = (int8_t)imm();
    if (taken) {
      s->pc = (uint16_t)(s->pc + rel);
      s->cycles += 2;
    }
  }
  // Stores of a register read the target first; the value is dropped.
  void store(uint16_t a, uint8_t v) {
    // Through ApuBus this extra read reaches apu_cpuRead for $00F0-$00FF, so any effect of reading
    // there happens before the write.
    rd(a);
    wr(a, v);
  }
  void call(uint16_t target) {
    // The pushed pc already points past the operands, which is where a return picks up.
    pushw(s->pc);
    s->pc = target;
  }
  // MOV1-family operand: 13-bit address, bit number in the top three bits.
  void bit_operand(uint16_t *addr, int *bit) {
    // For example, the word $4123 gives address $0123 and bit 2.
    uint16_t w = immw();
    *addr = w & 0x1FFF;
    *bit = w >> 13;
  }

  void exec(uint8_t op);
};

// In each group, +4 to +8 and +$14 to +$17 combine A with an operand. At +9 the first operand byte
// is the source and the second the destination, because a_dp runs in that order. At +$19 the
// direct-page byte at X is combined with the one at Y.
#define ALU_GROUP(base, kind)                                                        \
  case base + 0x04: s->a = alu(kind, s->a, rd(a_dp())); break;                       \
  case base + 0x05: s->a = alu(kind, s->a, rd(a_abs())); break;                      \
  case base + 0x06: s->a = alu(kind, s->a, rd(a_ix())); break;                       \
  case base + 0x07: s->a = alu(kind, s->a, rd(a_idpx())); break;                     \
  case base + 0x08: s->a = alu(kind, s->a, imm()); break;                            \
  case base + 0x09: { uint8_t v = rd(a_dp()); alu_mem(kind, a_dp(), v); break; }     \
  case base + 0x14: s->a = alu(kind, s->a, rd(a_dpx())); break;                      \
  case base + 0x15: s->a = alu(kind, s->a, rd(a_absx())); break;                     \
  case base + 0x16: s->a = alu(kind, s->a, rd(a_absy())); break;                     \
  case base + 0x17: s->a = alu(kind, s->a, rd(a_idpy())); break;                     \
  case base + 0x18: { uint8_t v = imm(); alu_mem(kind, a_dp(), v); break; }          \
  case base + 0x19: { uint8_t v = rd(dp(s->y)); alu_mem(kind, dp(s->x), v); break; }

// Each group covers dp, abs, dp+X and A. The memory forms read, shift and write back the same
// address.
#define SHIFT_GROUP(base, kind)                                  \
  case base + 0x0B: shift_mem(kind, a_dp()); break;              \
  case base + 0x0C: shift_mem(kind, a_abs()); break;             \
  case base + 0x1B: shift_mem(kind, a_dpx()); break;             \
  case base + 0x1C: s->a = shift(kind, s->a); break;

// The bit number sits in the top three opcode bits. For n = 5, $A2 sets bit 5, $B2 clears it, $A3
// branches if it is set and $B3 branches if it is clear. The set and clear forms change no flags.
#define BIT_GROUP(n)                                                                 \
  case (n << 5) | 0x02: { uint16_t a = a_dp(); wr(a, rd(a) | (1 << n)); break; }    \
  case (n << 5) | 0x12: { uint16_t a = a_dp(); wr(a, rd(a) & ~(1 << n)); break; }   \
  case (n << 5) | 0x03: { uint8_t v = rd(a_dp()); branch((v >> n) & 1); break; }    \
  case (n << 5) | 0x13: { uint8_t v = rd(a_dp()); branch(!((v >> n) & 1)); break; }

// TCALL reads the byte after its opcode once without using it, as the hardware does.
#define TCALL(n)                                                                    \
  case (n << 4) | 0x01:                                                             \
    rd(s->pc);                                                                      \
    call((uint16_t)(rd(0xFFDE - 2 * n) | rd(0xFFDF - 2 * n) << 8));                 \
    break;

template <class Bus>
void Core<Bus>::exec(uint8_t op) {
  // The table count is stored before the opcode runs, so a taken branch can add to it. spc_step
  // returns whatever s->cycles holds at the end, and TCALL n reads its vector from $FFDE - 2n, so
  // TCALL 15 uses $FFC0/$FFC1.
  s->cycles = kSpcCycles[op];
  switch (op) {
    ALU_GROUP(0x00, kOr)
    ALU_GROUP(0x20, kAnd)
    ALU_GROUP(0x40, kEor)
    ALU_GROUP(0x60, kCmp)
    ALU_GROUP(0x80, kAdc)
    ALU_GROUP(0xA0, kSbc)
    SHIFT_GROUP(0x00, kAsl)
    SHIFT_GROUP(0x20, kRol)
    SHIFT_GROUP(0x40, kLsr)
    SHIFT_GROUP(0x60, kRor)
    SHIFT_GROUP(0x80, kDec)
    SHIFT_GROUP(0xA0, kInc)
    BIT_GROUP(0) BIT_GROUP(1) BIT_GROUP(2) BIT_GROUP(3)
    BIT_GROUP(4) BIT_GROUP(5) BIT_GROUP(6) BIT_GROUP(7)
    TCALL(0) TCALL(1) TCALL(2) TCALL(3) TCALL(4) TCALL(5) TCALL(6) TCALL(7)
    TCALL(8) TCALL(9) TCALL(10) TCALL(11) TCALL(12) TCALL(13) TCALL(14) TCALL(15)

    // Flag operations and relative branches.
    case 0x00: break;
    // Clearing or setting P switches every direct-page access that dp() makes between page 0 and
    // page 1.
    case 0x20: s->p = 0; break;
    case 0x40: s->p = 1; break;
    case 0x60: s->c = 0; break;
    case 0x80: s->c = 1; break;
    case 0xA0: s->i = 1; break;
    case 0xC0: s->i = 0; break;
    case 0xE0: s->v = 0; s->h = 0; break;
    case 0xED: s->c ^= 1; break;
    case 0x10: branch(!s->n); break;
    case 0x30: branch(s->n); break;
    case 0x50: branch(!s->v); break;
    case 0x70: branch(s->v); break;
    case 0x90: branch(!s->c); break;
    case 0xB0: branch(s->c); break;
    case 0xD0: branch(!s->z); break;
    case 0xF0: branch(s->z); break;
    // The unconditional branch adds nothing to s->cycles, so its whole cost comes from the table.
    case 0x2F: { int8_t rel = (int8_t)imm(); s->pc = (uint16_t)(s->pc + rel); break; }

    // Compare-and-branch, decrement-and-branch.
    case 0x2E: { uint8_t v = rd(a_dp()); branch(s->a != v); break; }
    case 0xDE: { uint8_t v = rd(a_dpx()); branch(s->a != v); break; }
    // The decremented byte is written back before the test, and N/Z are not updated.
    case 0x6E: {
      uint16_t a = a_dp();
      uint8_t v = (uint8_t)(rd(a) - 1);
      wr(a, v);
      branch(v != 0);
      break;
    }
    case 0xFE: s->y--; branch(s->y != 0); break;

    // Moves into registers.
    case 0xE4: s->a = rd(a_dp()); nz(s->a); break;
    case 0xF4: s->a = rd(a_dpx()); nz(s->a); break;
    case 0xE5: s->a = rd(a_abs()); nz(s->a); break;
    case 0xF5: s->a = rd(a_absx()); nz(s->a); break;
    case 0xE6: s->a = rd(a_ix()); nz(s->a); break;
    case 0xF6: s->a = rd(a_absy()); nz(s->a); break;
    case 0xE7: s->a = rd(a_idpx()); nz(s->a); break;
    case 0xF7: s->a = rd(a_idpy()); nz(s->a); break;
    case 0xE8: s->a = imm(); nz(s->a); break;
    // A is read from the direct-page byte at X before X is incremented, and the flags come from A,
    // not from X.
    case 0xBF: s->a = rd(a_ix()); s->x++; nz(s->a); break;
    case 0xCD: s->x = imm(); nz(s->x); break;
    case 0xF8: s->x = rd(a_dp()); nz(s->x); break;
    case 0xF9: s->x = rd(a_dpy()); nz(s->x); break;
    case 0xE9: s->x = rd(a_abs()); nz(s->x); break;
    case 0x8D: s->y = imm(); nz(s->y); break;
    case 0xEB: s->y = rd(a_dp()); nz(s->y); break;
    case 0xFB: s->y = rd(a_dpx()); nz(s->y); break;
    case 0xEC: s->y = rd(a_abs()); nz(s->y); break;
    case 0x5D: s->x = s->a; nz(s->x); break;
    case 0x7D: s->a = s->x; nz(s->a); break;
    case 0xDD: s->a = s->y; nz(s->a); break;
    case 0xFD: s->y = s->a; nz(s->y); break;
    case 0x9D: s->x = s->sp; nz(s->x); break;
    // Unlike the other register transfers, moving X into SP sets no flags.
    case 0xBD: s->sp = s->x; break;

    // Moves into memory.
    case 0xC4: store(a_dp(), s->a); break;
    case 0xD4: store(a_dpx(), s->a); break;
    case 0xC5: store(a_abs(), s->a); break;
    case 0xD5: store(a_absx(), s->a); break;
    case 0xC6: store(a_ix(), s->a); break;
    case 0xD6: store(a_absy(), s->a); break;
    case 0xC7: store(a_idpx(), s->a); break;
    case 0xD7: store(a_idpy(), s->a); break;
    case 0xD8: store(a_dp(), s->x); break;
    case 0xD9: store(a_dpy(), s->x); break;
    case 0xC9: store(a_abs(), s->x); break;
    case 0xCB: store(a_dp(), s->y); break;
    case 0xDB: store(a_dpx(), s->y); break;
    case 0xCC: store(a_abs(), s->y); break;
    // This autoincrement store writes without the dummy read that store() does.
    case 0xAF: wr(a_ix(), s->a); s->x++; break;
    case 0x8F: { uint8_t v = imm(); store(a_dp(), v); break; }
    // The first operand byte names the source and the second the destination. The destination gets
    // no dummy read, and no flags change.
    case 0xFA: { uint8_t v = rd(a_dp()); wr(a_dp(), v); break; }

    // Register compares, increments and decrements.
    case 0xC8: cmp(s->x, imm()); break;
    case 0x3E: cmp(s->x, rd(a_dp())); break;
    case 0x1E: cmp(s->x, rd(a_abs())); break;
    case 0xAD: cmp(s->y, imm()); break;
    case 0x7E: cmp(s->y, rd(a_dp())); break;
    case 0x5E: cmp(s->y, rd(a_abs())); break;
    case 0x1D: s->x--; nz(s->x); break;
    case 0x3D: s->x++; nz(s->x); break;
    case 0xDC: s->y--; nz(s->y); break;
    case 0xFC: s->y++; nz(s->y); break;

    // Stack.
    case 0x0D: push(spc_getPsw(s)); break;
    case 0x2D: push(s->a); break;
    case 0x4D: push(s->x); break;
    case 0x6D: push(s->y); break;
    case 0x8E: spc_setPsw(s, pop()); break;
    case 0xAE: s->a = pop(); break;
    case 0xCE: s->x = pop(); break;
    case 0xEE: s->y = pop(); break;

    // Jumps, calls and returns.
    case 0x5F: s->pc = a_abs(); break;
    // The table address wraps at 16 bits, and the high byte comes from a + 1 with a full 16-bit
    // carry, unlike the page-wrapped rd16dp.
    case 0x1F: {
      uint16_t a = a_absx();
      uint8_t lo = rd(a);
      s->pc = (uint16_t)(lo | rd((uint16_t)(a + 1)) << 8);
      break;
    }
    case 0x3F: call(a_abs()); break;
    // The call target lies in page $FF; for example, operand $10 calls $FF10.
    case 0x4F: call((uint16_t)(0xFF00 | imm())); break;
    case 0x6F: s->pc = popw(); break;
    // PSW is popped before PC, the reverse of the order 0x0F pushes them.
    case 0x7F: spc_setPsw(s, pop()); s->pc = popw(); break;
    case 0x0F:
      pushw(s->pc);
      push(spc_getPsw(s));
      s->i = 0;
      s->b = 1;
      s->pc = (uint16_t)(rd(0xFFDE) | rd(0xFFDF) << 8);
      break;

    // Test-and-set, memory bits.
    case 0x0E: case 0x4E: {
      // The hardware reads the target twice before the write (which matters on the I/O
      // page, where a counter read clears the counter); the second read is the one used.
      uint16_t a = a_abs();
      rd(a);
      uint8_t v = rd(a);
      // N and Z come from A minus the memory byte, as in a compare, while C is left alone. $0E ORs
      // A's bits into memory, and $4E clears them.
      nz((uint8_t)(s->a - v));
      wr(a, op == 0x0E ? (uint8_t)(v | s->a) : (uint8_t)(v & ~s->a));
      break;
    }
    case 0x0A: case 0x2A: case 0x4A: case 0x6A: case 0x8A: case 0xAA: {
      uint16_t a;
      int bit;
      bit_operand(&a, &bit);
      // Only C changes. $0A and $2A OR the bit into C, and $4A and $6A AND it in, where $2A and
      // $6A use the inverted bit. $8A XORs the bit into C, and $AA copies it.
      uint8_t m = (rd(a) >> bit) & 1;
      if (op == 0x2A || op == 0x6A) m ^= 1;
      if (op == 0x0A || op == 0x2A) s->c |= m;
      else if (op == 0x4A || op == 0x6A) s->c &= m;
      else if (op == 0x8A) s->c ^= m;
      else s->c = m;
      break;
    }
    case 0xCA: case 0xEA: {
      uint16_t a;
      int bit;
      bit_operand(&a, &bit);
      uint8_t v = rd(a);
      // $EA flips the bit, and $CA writes C into it. For example, v = 0xFF, bit 3 and C = 0 gives
      // 0xF7.
      if (op == 0xEA) v ^= (uint8_t)(1 << bit);
      else v = (uint8_t)((v & ~(1 << bit)) | s->c << bit);
      wr(a, v);
      break;
    }

    // 16-bit operations on YA and direct-page words.
    case 0x1A: case 0x3A: {
      uint8_t off = imm();
      // The word is read with page wrap, moved by one with 16-bit wrap, and written back low byte
      // first. N/Z come from the whole word and C is untouched; for example, $FFFF + 1 gives $0000
      // with Z = 1.
      uint16_t w = (uint16_t)(rd16dp(off) + (op == 0x3A ? 1 : -1));
      wr(dp(off), (uint8_t)w);
      wr(dp((uint8_t)(off + 1)), (uint8_t)(w >> 8));
      nzw(w);
      break;
    }
    case 0xBA: {
      uint16_t w = rd16dp(imm());
      // A takes the low byte and Y the high byte, and N/Z come from the 16-bit value.
      s->a = (uint8_t)w;
      s->y = (uint8_t)(w >> 8);
      nzw(w);
      break;
    }
    case 0xDA: {
      uint8_t off = imm();
      // Only the low byte is read before both bytes are written, and no flags change.
      rd(dp(off));
      wr(dp(off), s->a);
      wr(dp((uint8_t)(off + 1)), s->y);
      break;
    }
    case 0x5A: case 0x7A: case 0x9A: {
      uint16_t m = rd16dp(imm());
      uint16_t ya = (uint16_t)(s->y << 8 | s->a);
      // C is set when YA >= m, and N/Z come from the difference. V, H, A and Y stay as they are.
      if (op == 0x5A) {
        s->c = ya >= m;
        nzw((uint16_t)(ya - m));
        break;
      }
      uint32_t r;
      if (op == 0x7A) {
        r = (uint32_t)ya + m;
        s->c = r > 0xFFFF;
        // The 16-bit add takes no carry in. H is the carry out of bit 11; for example, $0FFF +
        // $0001 sets H.
        s->v = ((~(ya ^ m) & (ya ^ r)) & 0x8000) != 0;
        s->h = (ya & 0x0FFF) + (m & 0x0FFF) > 0x0FFF;
      } else {
        r = (uint32_t)ya - m;
        s->c = ya >= m;
        s->v = (((ya ^ m) & (ya ^ r)) & 0x8000) != 0;
        // H is set when there is no borrow out of bit 11. V is set when the operands differ in
        // sign and the result's sign differs from YA's.
        s->h = (ya & 0x0FFF) >= (m & 0x0FFF);
      }
      s->a = (uint8_t)r;
      s->y = (uint8_t)(r >> 8);
      nzw((uint16_t)r);
      break;
    }

    // Multiply, divide, decimal adjust, nibble exchange.
    case 0xCF: {
      // N and Z follow Y, the high byte, alone. For example, $10 * $10 = $0100 gives A = 0 and Y =
      // 1, so Z = 0.
      uint16_t r = (uint16_t)(s->y * s->a);
      s->a = (uint8_t)r;
      s->y = (uint8_t)(r >> 8);
      nz(s->y);
      break;
    }
    case 0x9E: {
      uint16_t ya = (uint16_t)(s->y << 8 | s->a);
      uint8_t x = s->x;
      // H and V are taken from the inputs before either branch overwrites A and Y.
      s->h = (x & 15) <= (s->y & 15);
      s->v = s->y >= x;
      // X = 0 takes the overflow rule too: A = 255 - Y, Y = the old A (division by 256).
      if (s->y < 2 * x) {
        s->a = (uint8_t)(ya / x);
        s->y = (uint8_t)(ya % x);
      } else {
        // The hardware's divider runs out of quotient bits here; this is what it leaves.
        uint32_t rest = ya - (x << 9);
        s->a = (uint8_t)(255 - rest / (256 - x));
        s->y = (uint8_t)(x + rest % (256 - x));
      }
      nz(s->a);
      break;
    }
    case 0xDF:
      // For example, A = $1C with C = 0 and H = 0 is not above $99, but its low nibble $C is above
      // 9, so adding 6 gives $22.
      if (s->a > 0x99 || s->c) {
        s->a += 0x60;
        s->c = 1;
      }
      if ((s->a & 15) > 9 || s->h) s->a += 6;
      nz(s->a);
      break;
    case 0xBE:
      // Here C and H act as inverted borrow flags. For example, A = $1C with C = 1 and H = 1 skips
      // the $60 step, and its low nibble $C above 9 subtracts 6 to give $16.
      if (s->a > 0x99 || !s->c) {
        s->a -= 0x60;
        s->c = 0;
      }
      if ((s->a & 15) > 9 || !s->h) s->a -= 6;
      nz(s->a);
      break;
    // The nibbles swap; for example, $3A becomes $A3.
    case 0x9F: s->a = (uint8_t)(s->a >> 4 | s->a << 4); nz(s->a); break;

    // Halt.
    case 0xEF: case 0xFF: s->stopped = 1; break;
  }
}

#undef ALU_GROUP
#undef SHIFT_GROUP
#undef BIT_GROUP
#undef TCALL

template <class Bus>
int spc_step(Spc *s, Bus bus) {
  // cycles is cleared first, so a stopped core leaves 0 in s->cycles while spc_step returns 1.
  s->cycles = 0;
  if (s->stopped) return 1;
  Core<Bus> core{s, bus};
  uint16_t pc = s->pc;
  // The fetch advances pc before exec runs. pc is saved first so the trace records the opcode's
  // own address.
  uint8_t op = core.imm();
  bool trace = spc_trace_on();
  if (trace) spc_trace_record(pc, op);
  core.exec(op);
  // The report prints only on the step that halts, because later steps return before reaching this
  // point.
  if (trace && s->stopped) spc_report_halt(pc, op);
  return s->cycles;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// [SECTION] Public entry points
// ---------------------------------------------------------------------------------------

Spc *spc_init(Apu *apu) {
  Spc *spc = (Spc *)calloc(1, sizeof(Spc));
  // calloc zeroes every register and flag, and apu is set only when the allocation succeeds.
  if (spc) spc->apu = apu;
  return spc;
}

void spc_free(Spc *spc) { free(spc); }

void spc_reset(Spc *spc) {
  spc->a = spc->x = spc->y = spc->sp = 0;
  spc->c = spc->z = spc->v = spc->n = spc->i = spc->h = spc->p = spc->b = 0;
  spc->stopped = 0;
  // PC comes from $FFFE/$FFFF through apu_cpuRead, low byte first, which is the same path ApuBus
  // reads take for $FFC0 and up.
  uint8_t lo = apu_cpuRead(spc->apu, 0xFFFE);
  spc->pc = (uint16_t)(lo | apu_cpuRead(spc->apu, 0xFFFF) << 8);
}

// Both run functions share spc_step and differ only in the bus built for the call.
int spc_runOpcode(Spc *spc) { return spc_step(spc, ApuBus{spc->apu}); }

int spc_runOpcodeOnMemory(Spc *spc, uint8_t *memory) { return spc_step(spc, FlatBus{memory}); }

// This executes a caller-given opcode without fetching it, tracing it or checking stopped. pc is
// not moved past any opcode byte, so operands are read starting at the current pc.
void spc_doOpcode(Spc *spc, uint8_t opcode) {
  Core<ApuBus> core{spc, ApuBus{spc->apu}};
  core.exec(opcode);
}

uint8_t spc_getPsw(const Spc *s) {
  // Bit 7 down to bit 0: N V P B H I Z C.
  return (uint8_t)(s->n << 7 | s->v << 6 | s->p << 5 | s->b << 4 | s->h << 3 | s->i << 2 |
                   s->z << 1 | s->c);
}

void spc_setPsw(Spc *s, uint8_t psw) {
  s->n = psw >> 7 & 1;
  s->v = psw >> 6 & 1;
  s->p = psw >> 5 & 1;
  s->b = psw >> 4 & 1;
  s->h = psw >> 3 & 1;
  s->i = psw >> 2 & 1;
  s->z = psw >> 1 & 1;
  s->c = psw & 1;
}

void spc_saveload(Spc *spc, SnapshotSerializer *ser) {
  snapshot_transfer(ser, &spc->a, 15);
  uint8_t *flags = &spc->c;  // C Z V N I H P B: any nonzero byte loads as 1
  // getPsw shifts each flag byte into its bit, so a loaded flag of 2 would spill into the next bit
  // up; C = 2, for example, would show as Z. Forcing every flag to 0 or 1 prevents that.
  for (int i = 0; i < 8; i++) flags[i] = flags[i] != 0;
  spc->stopped = spc->stopped != 0;
}
