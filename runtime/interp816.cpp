// 65816 interpreter.
//
// [SECTION] Module state and diagnostics switches
// [SECTION] Bus, fetch and stack helpers
// [SECTION] Flags and context lifecycle
// [SECTION] Addressing modes
// [SECTION] Operations
// [SECTION] The step: interrupts, fetch and the opcode switch
// [SECTION] Sampling diagnostics
#include "runtime/interp816.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// ---------------------------------------------------------------------------------------
// [SECTION] Module state and diagnostics switches
// ---------------------------------------------------------------------------------------

uint32_t g_interp816_cur_pc;
// Totals over every interpreter context, read through interp816_insns_total and
// interp816_cycles_total and never reset.
static uint64_t s_insns_total;
static uint64_t s_cycles_total;

enum { kPcSlots = 4096 };
// PC sampling table for LUMACART_PHASE_MS: hits per hash slot and the last PC that landed in it.
// The total and the 1-in-8 subcounter feed the percentages in interp816_perf_dump.
static uint32_t s_pc_hits[kPcSlots];
static uint32_t s_pc_last[kPcSlots];
static uint32_t s_pc_sample_total;
static uint32_t s_pc_subcounter;

// Opcode timing for LUMACART_INTERP_OPCODE_HIST: sampled executions per opcode and their host
// nanoseconds; s_hist_calls picks one step in 64.
static uint32_t s_hist_count[256];
static uint32_t s_hist_ns[256];
static uint32_t s_hist_calls;

// -1 = not read yet, 0 = off, 1 = on; s_diag_switches is 0 only once both read off.
static int s_phase_sampling = -1;
static int s_opcode_hist = -1;
static int s_diag_switches = -1;

// Base cycles per opcode, charged before execute. The width, direct-page, index, branch and
// interrupt extras are added on top. LDA abs ($AD) has 4 here and gets 5 with a 16-bit
// accumulator.
const uint8_t interp816_cycles_per_opcode[256] = {
    7, 6, 7, 4, 5, 3, 5, 6, 3, 2, 2, 4, 6, 4, 6, 5,  // 0
    2, 5, 5, 7, 5, 4, 6, 6, 2, 4, 2, 2, 6, 4, 7, 5,  // 1
    6, 6, 8, 4, 3, 3, 5, 6, 4, 2, 2, 5, 4, 4, 6, 5,  // 2
    2, 5, 5, 7, 4, 4, 6, 6, 2, 4, 2, 2, 4, 4, 7, 5,  // 3
    6, 6, 2, 4, 7, 3, 5, 6, 3, 2, 2, 3, 3, 4, 6, 5,  // 4
    2, 5, 5, 7, 7, 4, 6, 6, 2, 4, 3, 2, 4, 4, 7, 5,  // 5
    6, 6, 6, 4, 3, 3, 5, 6, 4, 2, 2, 6, 5, 4, 6, 5,  // 6
    2, 5, 5, 7, 4, 4, 6, 6, 2, 4, 4, 2, 6, 4, 7, 5,  // 7
    3, 6, 4, 4, 3, 3, 3, 6, 2, 2, 2, 3, 4, 4, 4, 5,  // 8
    2, 6, 5, 7, 4, 4, 4, 6, 2, 5, 2, 2, 4, 5, 5, 5,  // 9
    2, 6, 2, 4, 3, 3, 3, 6, 2, 2, 2, 4, 4, 4, 4, 5,  // A
    2, 5, 5, 7, 4, 4, 4, 6, 2, 4, 2, 2, 4, 4, 4, 5,  // B
    2, 6, 3, 4, 3, 3, 5, 6, 2, 2, 2, 3, 4, 4, 6, 5,  // C
    2, 5, 5, 7, 6, 4, 6, 6, 2, 4, 3, 3, 6, 4, 7, 5,  // D
    2, 6, 3, 4, 3, 3, 5, 6, 2, 2, 2, 3, 4, 4, 6, 5,  // E
    2, 5, 5, 7, 5, 4, 6, 6, 2, 4, 4, 2, 8, 4, 7, 5,  // F
};

static void read_switches(void) {
  // LUMACART_PHASE_MS counts when set at all. The histogram switch needs a non-empty value not
  // starting with '0'. s_diag_switches becomes 0 only when both are off, which lets
  // interp816_runOpcode take its fast path from then on.
  s_phase_sampling = getenv("LUMACART_PHASE_MS") != NULL;
  const char *h = getenv("LUMACART_INTERP_OPCODE_HIST");
  s_opcode_hist = h && h[0] && h[0] != '0';
  s_diag_switches = s_phase_sampling | s_opcode_hist;
}

uint64_t lumacart_host_now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Bus, fetch and stack helpers
// ---------------------------------------------------------------------------------------

#define R (c->regs)
// Adds to the current step's cycle count, which step resets at its start.
#define CYC(n) (c->cycles_used += (n))

// The direct page behind a, or null when the callbacks serve it.
static inline const Interp816Page *direct_page(const Interp816 *c, uint32_t a) {
  // The pages table has 2048 entries of 8 KiB each, covering the 24-bit space; $7E2000 uses entry
  // $3F1. A page without a read pointer is served by the callbacks.
  if (!c->pages) return NULL;
  const Interp816Page *pg = &c->pages[(a >> 13) & 2047];
  return pg->rd ? pg : NULL;
}

// Charges the page's cost for the current speed row. The latch and address are only stored in the
// context as owed, and settle_direct hands them to the owner later.
static inline void direct_note(Interp816 *c, const Interp816Page *pg, uint32_t a, uint8_t v) {
  c->bus_acc += pg->cost[c->speed_row];
  c->owed_latch = v;
  c->owed_noted = a & 0xFFFFFF;
  c->owed = 1;
}

// Puts the last direct access's latch and address where the owner keeps them.
static inline void settle_direct(Interp816 *c) {
  // Must run before any callback access and at the end of each step. Otherwise the owner would see
  // the latch and address of an earlier access.
  if (c->owed) {
    c->owed = 0;
    *c->latch = c->owed_latch;
    *c->noted = c->owed_noted;
  }
}

static inline uint8_t rd8(Interp816 *c, uint32_t a) {
  const Interp816Page *pg = direct_page(c, a);
  if (__builtin_expect(pg != NULL, 1)) {
    uint8_t v = pg->rd[a & 0x1FFF];
    direct_note(c, pg, a, v);
    return v;
  }
  // Settles first so the host's callback sees the latch and address of the last direct access.
  settle_direct(c);
  return c->read8(c->host, a);
}

static inline void wr8(Interp816 *c, uint32_t a, uint8_t v) {
  // Direct stores need direct_stores on and a page with a write pointer; a read-only page still
  // stores through write8.
  const Interp816Page *pg = c->direct_stores ? direct_page(c, a) : NULL;
  if (pg && pg->wr) {
    pg->wr[a & 0x1FFF] = v;
    c->stores++;
    direct_note(c, pg, a, v);
    return;
  }
  settle_direct(c);
  c->write8(c->host, a, v);
}

// 1 when hi is the byte after lo on the same 8 KiB page.
static inline int same_page_pair(uint32_t lo, uint32_t hi) { return hi == lo + 1 && (lo & 0x1FFF) != 0x1FFF; }

static inline uint16_t rd16(Interp816 *c, uint32_t lo, uint32_t hi) {
  uint16_t w;
  const Interp816Page *pg = direct_page(c, lo);
  // A word on one direct page is charged as two byte reads, and the latch ends as the high byte at
  // the high address, as rd8 would leave it.
  if (pg && same_page_pair(lo, hi)) {
    // What two direct byte reads do: both counted, the high byte and its address noted last.
    const uint8_t *p = pg->rd + (lo & 0x1FFF);
    const uint8_t l = p[0], h = p[1];
    c->bus_acc += 2 * pg->cost[c->speed_row];
    c->owed_latch = h;
    c->owed_noted = hi & 0xFFFFFF;
    c->owed = 1;
    return (uint16_t)(l | h << 8);
  }
  // The word hook is tried only when the low byte isn't direct. If it is absent or returns 0, the
  // word falls back to two rd8 calls.
  if (c->read16 && !pg) {
    settle_direct(c);
      if (c->read16(c->host, lo, hi, &w)) return w;
  }
  // The low byte is read in its own statement because the operands of | have no fixed evaluation
  // order; this keeps the low-then-high access order.
  uint8_t l = rd8(c, lo);
  return (uint16_t)(l | rd8(c, hi) << 8);
}

// Two direct byte stores of a word on one page in the given order; 0 when they are not that.
static inline int wr16_direct(Interp816 *c, const Interp816Page *pg, uint32_t lo, uint32_t hi, uint16_t v,
                              int high_first) {
  // With high_first the low byte is the last one stored, so the latch is the low byte and the
  // noted address is lo; otherwise both are the high byte's.
  if (!c->direct_stores || !pg || !pg->wr || !same_page_pair(lo, hi)) return 0;
  uint8_t *p = pg->wr + (lo & 0x1FFF);
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  c->stores += 2;
  c->bus_acc += 2 * pg->cost[c->speed_row];
  c->owed_latch = high_first ? (uint8_t)v : (uint8_t)(v >> 8);
  c->owed_noted = (high_first ? lo : hi) & 0xFFFFFF;
  c->owed = 1;
  return 1;
}

// Plain word store: low byte first, through the direct page, the write16 hook with high_first 0,
// or two wr8 calls.
static inline void wr16(Interp816 *c, uint32_t lo, uint32_t hi, uint16_t v) {
  const Interp816Page *pg = direct_page(c, lo);
  if (wr16_direct(c, pg, lo, hi, v, 0)) return;
  if (c->write16 && !pg) {
    settle_direct(c);
      if (c->write16(c->host, lo, hi, v, 0)) return;
  }
  wr8(c, lo, (uint8_t)v);
  wr8(c, hi, (uint8_t)(v >> 8));
}

// Write-back of a 16-bit read-modify-write: high byte first.
static inline void wr16_rmw(Interp816 *c, uint32_t lo, uint32_t hi, uint16_t v) {
  // Same paths as wr16, but every one of them stores the high byte first.
  const Interp816Page *pg = direct_page(c, lo);
  if (wr16_direct(c, pg, lo, hi, v, 1)) return;
  if (c->write16 && !pg) {
    settle_direct(c);
      if (c->write16(c->host, lo, hi, v, 1)) return;
  }
  wr8(c, hi, (uint8_t)(v >> 8));
  wr8(c, lo, (uint8_t)v);
}

static inline uint32_t pbpc(Interp816 *c) { return (uint32_t)R.pb << 16 | R.pc; }

// PC wraps within the program bank; PB never changes on a fetch.
static inline uint8_t fetch8(Interp816 *c) {
  uint8_t v = rd8(c, pbpc(c));
  R.pc++;
  return v;
}

// Two operand bytes forming an address (not data).
static inline uint16_t fetch16(Interp816 *c) {
  // Operand bytes are fetched one at a time through rd8, without the word hook. The separate
  // statement fixes the low-then-high order.
  uint8_t lo = fetch8(c);
  return (uint16_t)(lo | fetch8(c) << 8);
}

static inline uint32_t fetch24(Interp816 *c) {
  uint16_t lo = fetch16(c);
  return lo | (uint32_t)fetch8(c) << 16;
}

// A 16-bit immediate is data: offered to the word hook.
static inline uint16_t fetch_imm16(Interp816 *c) {
  // Both bytes come from the program bank with PC wrapping at 16 bits. Unlike fetch16 the read
  // goes through rd16, so direct pages and the read16 hook see it as one word.
  uint32_t bank = (uint32_t)R.pb << 16;
  uint16_t pc = R.pc;
  R.pc = (uint16_t)(pc + 2);
  return rd16(c, bank | pc, bank | (uint16_t)(pc + 1));
}

// Stores at S, then decrements. In emulation mode S stays in page 1: a push at $0100 leaves S at
// $01FF.
static inline void push8(Interp816 *c, uint8_t v) {
  wr8(c, R.s, v);
  R.s--;
  if (R.flag_e) R.s = (uint16_t)(0x100 | (R.s & 0xFF));
}

// Increments first, then reads; in emulation mode the same page-1 wrap applies.
static inline uint8_t pull8(Interp816 *c) {
  R.s++;
  if (R.flag_e) R.s = (uint16_t)(0x100 | (R.s & 0xFF));
  return rd8(c, R.s);
}

// High byte first, so the word lies little-endian at S+1 and S+2 after the push.
static inline void push16(Interp816 *c, uint16_t v) {
  push8(c, (uint8_t)(v >> 8));
  push8(c, (uint8_t)v);
}

static inline uint16_t pull16(Interp816 *c) {
  uint8_t lo = pull8(c);
  return (uint16_t)(lo | pull8(c) << 8);
}

// Word from a bank-0 address whose second byte wraps at 16 bits (vectors, direct page).
static inline uint16_t rd16_bank0(Interp816 *c, uint16_t a) { return rd16(c, a, (uint16_t)(a + 1)); }

// ---------------------------------------------------------------------------------------
// [SECTION] Flags and context lifecycle
// ---------------------------------------------------------------------------------------

uint8_t interp816_getFlags(const Interp816 *c) {
  // Packs the flags into P as N V M X D I Z C from bit 7 down. With only N and C set the result is
  // $81.
  return (uint8_t)(R.flag_n << 7 | R.flag_v << 6 | R.flag_m << 5 | R.flag_x << 4 | R.flag_d << 3 |
                   R.flag_i << 2 | R.flag_z << 1 | R.flag_c);
}

// In emulation mode M and X are forced to 1 and S back into page 1. Once X is set the high bytes
// of X and Y are cleared, and a later REP does not bring them back.
void interp816_setFlags(Interp816 *c, uint8_t p) {
  R.flag_c = p & 1;
  R.flag_z = (p >> 1) & 1;
  R.flag_i = (p >> 2) & 1;
  R.flag_d = (p >> 3) & 1;
  R.flag_x = (p >> 4) & 1;
  R.flag_m = (p >> 5) & 1;
  R.flag_v = (p >> 6) & 1;
  R.flag_n = (p >> 7) & 1;
  if (R.flag_e) {
    R.flag_m = R.flag_x = 1;
    R.s = (uint16_t)(0x100 | (R.s & 0xFF));
  }
  if (R.flag_x) {
    R.x &= 0xFF;
    R.y &= 0xFF;
  }
}

Interp816 *interp816_init(void *host, Interp816Read8Fn *read8, Interp816Write8Fn *write8) {
  // calloc leaves every hook, the pages table and the counters zero, so accesses go through
  // read8/write8 until the owner fills them in. The BRK hook starts enabled.
  Interp816 *c = (Interp816 *)calloc(1, sizeof(Interp816));
  if (!c) return NULL;
  c->host = host;
  c->read8 = read8;
  c->write8 = write8;
  R.brk_hook_enabled = 1;
  return c;
}

void interp816_free(Interp816 *c) { free(c); }

void interp816_reset(Interp816 *c) {
  // Clears every register except the BRK hook setting, then enters emulation mode with I, X and M
  // set and S at $0100. PC comes from the reset vector at $FFFC-$FFFD.
  uint8_t brk = R.brk_hook_enabled;
  memset(&R, 0, sizeof R);
  R.brk_hook_enabled = brk;
  R.s = 0x0100;
  R.flag_i = R.flag_x = R.flag_m = R.flag_e = 1;
  c->cycles_used = 0;
  uint8_t lo = rd8(c, 0xFFFC);
  R.pc = (uint16_t)(lo | rd8(c, 0xFFFD) << 8);
}

void interp816_set_brk_hook_enabled(Interp816 *c, int enabled) {
  if (c) R.brk_hook_enabled = enabled ? 1 : 0;
}

void interp816_saveload(Interp816 *c, SnapshotSerializer *ser) {
  // Only the register block is transferred; the cycle count, bus accounting and owed latch are
  // not.
  snapshot_transfer(ser, &c->regs, sizeof c->regs);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Addressing modes
// Each returns the 24-bit address of the operand's low byte and stores the address of its
// high byte in *hi (16-bit wrap in bank 0 for direct page and stack, 24-bit carry
// otherwise). `w` is 1 for stores and read-modify-writes, 0 for reads.
// ---------------------------------------------------------------------------------------

static inline void dp_penalty(Interp816 *c) {
  // A direct page register not aligned to 256 costs one cycle: D = $0100 costs nothing, D = $0101
  // costs 1.
  if (R.d & 0xFF) CYC(1);
}

// The index cycle of abs,X, abs,Y and (dp),Y: a read pays it when base + index lies in
// another page, and always with 16-bit index registers; a store or read-modify-write has it
// in its base count, whatever the page and the width.
static inline void index_penalty(Interp816 *c, uint32_t base, uint32_t eff, int w) {
  // A read with 8-bit index registers pays only on a page cross: base $1200F0 plus Y = $20 gives
  // $120110, which crosses, so it pays 1.
  if (!w && (((base ^ eff) & 0xFFFF00) || !R.flag_x)) CYC(1);
}

static inline uint32_t am_dp(Interp816 *c, uint32_t *hi) {
  uint8_t o = fetch8(c);
  dp_penalty(c);
  // Direct page addresses wrap at 16 bits in bank 0: D = $FFF0 with operand $20 gives $0010, and
  // its high byte is at $0011.
  uint16_t a = (uint16_t)(R.d + o);
  *hi = (uint16_t)(a + 1);
  return a;
}

static inline uint32_t am_dp_idx(Interp816 *c, uint32_t *hi, uint16_t idx) {
  uint8_t o = fetch8(c);
  dp_penalty(c);
  // The index may be 16 bits wide, and the sum still wraps within bank 0.
  uint16_t a = (uint16_t)(R.d + o + idx);
  *hi = (uint16_t)(a + 1);
  return a;
}

// The high byte of a long address may carry into the next bank, and $FFFFFF wraps to $000000.
static inline uint32_t long_hi(uint32_t a) { return (a + 1) & 0xFFFFFF; }

// (dp) and (dp,X): a 16-bit pointer in bank 0 to data in bank DB.
static inline uint32_t am_dp_ind(Interp816 *c, uint32_t *hi, uint16_t idx) {
  uint8_t o = fetch8(c);
  dp_penalty(c);
  // The pointer itself comes from bank 0 at D + operand + X; only the data lies in bank DB.
  uint16_t ptr = rd16_bank0(c, (uint16_t)(R.d + o + idx));
  uint32_t a = (uint32_t)R.db << 16 | ptr;
  *hi = long_hi(a);
  return a;
}

static inline uint32_t am_dp_ind_y(Interp816 *c, uint32_t *hi, int w) {
  uint8_t o = fetch8(c);
  dp_penalty(c);
  uint16_t ptr = rd16_bank0(c, (uint16_t)(R.d + o));
  uint32_t base = (uint32_t)R.db << 16 | ptr;
  // Y is added to the full 24-bit base, so DB = $7E, pointer $FFF0 and Y = $20 give $7F0010.
  uint32_t a = (base + R.y) & 0xFFFFFF;
  index_penalty(c, base, a, w);
  *hi = long_hi(a);
  return a;
}

// [dp] and [dp],Y: a 24-bit pointer in bank 0.
static inline uint32_t am_dp_long(Interp816 *c, uint32_t *hi, uint16_t idx) {
  uint8_t o = fetch8(c);
  dp_penalty(c);
  uint16_t p = (uint16_t)(R.d + o);
  uint16_t lo16 = rd16_bank0(c, p);
  // The bank byte sits at pointer + 2, also wrapping in bank 0; the index is added after the three
  // bytes form the address.
  uint32_t a = ((lo16 | (uint32_t)rd8(c, (uint16_t)(p + 2)) << 16) + idx) & 0xFFFFFF;
  *hi = long_hi(a);
  return a;
}

static inline uint32_t am_abs(Interp816 *c, uint32_t *hi) {
  uint32_t a = (uint32_t)R.db << 16 | fetch16(c);
  *hi = long_hi(a);
  return a;
}

static inline uint32_t am_abs_idx(Interp816 *c, uint32_t *hi, uint16_t idx, int w) {
  uint32_t base = (uint32_t)R.db << 16 | fetch16(c);
  uint32_t a = (base + idx) & 0xFFFFFF;
  index_penalty(c, base, a, w);
  *hi = long_hi(a);
  return a;
}

static inline uint32_t am_long(Interp816 *c, uint32_t *hi, uint16_t idx) {
  uint32_t a = (fetch24(c) + idx) & 0xFFFFFF;
  *hi = long_hi(a);
  return a;
}

static inline uint32_t am_sr(Interp816 *c, uint32_t *hi) {
  // The stack-relative operand is an unsigned offset from S, wrapping in bank 0.
  uint16_t a = (uint16_t)(R.s + fetch8(c));
  *hi = (uint16_t)(a + 1);
  return a;
}

static inline uint32_t am_sr_ind_y(Interp816 *c, uint32_t *hi) {
  uint16_t ptr = rd16_bank0(c, (uint16_t)(R.s + fetch8(c)));
  // Y may carry into the next bank here, and no index cycle is charged.
  uint32_t a = (((uint32_t)R.db << 16 | ptr) + R.y) & 0xFFFFFF;
  *hi = long_hi(a);
  return a;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Operations
// ---------------------------------------------------------------------------------------

static inline void nz8(Interp816 *c, uint8_t v) {
  R.flag_z = v == 0;
  R.flag_n = v >> 7;
}

static inline void nz16(Interp816 *c, uint16_t v) {
  R.flag_z = v == 0;
  R.flag_n = v >> 15;
}

static inline void set_a8(Interp816 *c, uint8_t v) {
  // An 8-bit result replaces only the low byte; the high byte B is kept.
  R.a = (uint16_t)((R.a & 0xFF00) | v);
  nz8(c, v);
}

static inline void set_a16(Interp816 *c, uint16_t v) {
  R.a = v;
  nz16(c, v);
}

static inline void op_ora8(Interp816 *c, uint8_t v) { set_a8(c, (uint8_t)(R.a | v)); }
static inline void op_ora16(Interp816 *c, uint16_t v) { set_a16(c, (uint16_t)(R.a | v)); }
static inline void op_and8(Interp816 *c, uint8_t v) { set_a8(c, (uint8_t)(R.a & v)); }
static inline void op_and16(Interp816 *c, uint16_t v) { set_a16(c, (uint16_t)(R.a & v)); }
static inline void op_eor8(Interp816 *c, uint8_t v) { set_a8(c, (uint8_t)(R.a ^ v)); }
static inline void op_eor16(Interp816 *c, uint16_t v) { set_a16(c, (uint16_t)(R.a ^ v)); }
static inline void op_lda8(Interp816 *c, uint8_t v) { set_a8(c, v); }
static inline void op_lda16(Interp816 *c, uint16_t v) { set_a16(c, v); }

static inline void op_ldx8(Interp816 *c, uint8_t v) { R.x = v; nz8(c, v); }
static inline void op_ldx16(Interp816 *c, uint16_t v) { R.x = v; nz16(c, v); }
static inline void op_ldy8(Interp816 *c, uint8_t v) { R.y = v; nz8(c, v); }
static inline void op_ldy16(Interp816 *c, uint16_t v) { R.y = v; nz16(c, v); }

static inline void compare8(Interp816 *c, uint8_t reg, uint8_t v) {
  // C means no borrow. A = $10 compared with $20 gives C = 0 and a difference of $F0, so N = 1 and
  // Z = 0.
  R.flag_c = reg >= v;
  nz8(c, (uint8_t)(reg - v));
}
static inline void compare16(Interp816 *c, uint16_t reg, uint16_t v) {
  R.flag_c = reg >= v;
  nz16(c, (uint16_t)(reg - v));
}
static inline void op_cmp8(Interp816 *c, uint8_t v) { compare8(c, (uint8_t)R.a, v); }
static inline void op_cmp16(Interp816 *c, uint16_t v) { compare16(c, R.a, v); }
static inline void op_cpx8(Interp816 *c, uint8_t v) { compare8(c, (uint8_t)R.x, v); }
static inline void op_cpx16(Interp816 *c, uint16_t v) { compare16(c, R.x, v); }
static inline void op_cpy8(Interp816 *c, uint8_t v) { compare8(c, (uint8_t)R.y, v); }
static inline void op_cpy16(Interp816 *c, uint16_t v) { compare16(c, R.y, v); }

static inline void op_bit8(Interp816 *c, uint8_t v) {
  // N and V come from the operand itself, and only Z from A AND operand.
  R.flag_z = (R.a & v & 0xFF) == 0;
  R.flag_n = v >> 7;
  R.flag_v = (v >> 6) & 1;
}
static inline void op_bit16(Interp816 *c, uint16_t v) {
  R.flag_z = (R.a & v) == 0;
  R.flag_n = v >> 15;
  R.flag_v = (v >> 14) & 1;
}
// BIT # touches only Z.
static inline void op_biti8(Interp816 *c, uint8_t v) { R.flag_z = (R.a & v & 0xFF) == 0; }
static inline void op_biti16(Interp816 *c, uint16_t v) { R.flag_z = (R.a & v) == 0; }

// Binary or decimal add of v (SBC passes the one's complement and sub = 1). In decimal
// mode each digit is corrected in turn; V is taken before the top digit's correction.
static inline void op_adc8_core(Interp816 *c, uint8_t v, int sub) {
  int a = R.a & 0xFF;
  int r;
  if (!R.flag_d) {
    r = a + v + R.flag_c;
    // V is set when both inputs have the same sign and the result's sign differs: $7F + $01 gives
    // $80 with V = 1.
    R.flag_v = ((~(a ^ v) & (a ^ r)) >> 7) & 1;
    R.flag_c = r > 0xFF;
  } else {
    r = (a & 0x0F) + (v & 0x0F) + R.flag_c;
    // Decimal add: $09 + $01 makes the low digit $0A, corrected to $10, so A = $10. Decimal SBC of
    // $10 - $01 with C = 1 passes $FE and gives A = $09 with C = 1.
    if (sub) { if (r <= 0x0F) r -= 0x06; } else if (r > 0x09) r += 0x06;
    int cy = r > 0x0F;
    r = (a & 0xF0) + (v & 0xF0) + (cy << 4) + (r & 0x0F);
    R.flag_v = ((~(a ^ v) & (a ^ r)) >> 7) & 1;
    if (sub) { if (r <= 0xFF) r -= 0x60; } else if (r > 0x9F) r += 0x60;
    R.flag_c = r > 0xFF;
  }
  set_a8(c, (uint8_t)r);
}

static inline void op_adc16_core(Interp816 *c, uint16_t v, int sub) {
  int a = R.a;
  int r;
  if (!R.flag_d) {
    r = a + v + R.flag_c;
    R.flag_v = ((~(a ^ v) & (a ^ r)) >> 15) & 1;
    R.flag_c = r > 0xFFFF;
  } else {
    // Digits are done lowest first. r carries the already corrected lower digits, and cy is the
    // carry into the next digit. $0999 + $0001 gives $1000 with C = 0.
    int cy = R.flag_c;
    r = 0;
    for (int digit = 0; digit < 4; digit++) {
      int shift = digit * 4;
      int dmask = 0xF << shift;
      r = (a & dmask) + (v & dmask) + (cy << shift) + (r & ((1 << shift) - 1));
      // V is taken at the top digit before its decimal correction, as in the 8-bit form.
      if (digit == 3) R.flag_v = ((~(a ^ v) & (a ^ r)) >> 15) & 1;
      int limit = (0x10 << shift) - 1;          // digit overflowed past $F
      int nine = (0x0A << shift) - 1;           // digit above 9 (with lower digits)
      if (sub) { if (r <= limit) r -= 0x6 << shift; } else if (r > nine) r += 0x6 << shift;
      cy = r > limit;
    }
    R.flag_c = cy;
  }
  set_a16(c, (uint16_t)r);
}

static inline void op_adc8(Interp816 *c, uint8_t v) { op_adc8_core(c, v, 0); }
static inline void op_adc16(Interp816 *c, uint16_t v) { op_adc16_core(c, v, 0); }
// Subtraction adds the one's complement with the current carry, so C = 1 means no borrow.
static inline void op_sbc8(Interp816 *c, uint8_t v) { op_adc8_core(c, (uint8_t)~v, 1); }
static inline void op_sbc16(Interp816 *c, uint16_t v) { op_adc16_core(c, (uint16_t)~v, 1); }

// Read-modify-write operations: take the old value, set flags, return the new one.
static inline uint8_t op_asl8(Interp816 *c, uint8_t v) { R.flag_c = v >> 7; v = (uint8_t)(v << 1); nz8(c, v); return v; }
static inline uint16_t op_asl16(Interp816 *c, uint16_t v) { R.flag_c = v >> 15; v = (uint16_t)(v << 1); nz16(c, v); return v; }
// Shifts put the bit shifted out into C; LSR always clears N.
static inline uint8_t op_lsr8(Interp816 *c, uint8_t v) { R.flag_c = v & 1; v >>= 1; nz8(c, v); return v; }
static inline uint16_t op_lsr16(Interp816 *c, uint16_t v) { R.flag_c = v & 1; v >>= 1; nz16(c, v); return v; }
static inline uint8_t op_rol8(Interp816 *c, uint8_t v) {
  // The old carry enters bit 0 (ROL) or the top bit (ROR) before C takes the bit shifted out.
  uint8_t r = (uint8_t)(v << 1 | R.flag_c);
  R.flag_c = v >> 7;
  nz8(c, r);
  return r;
}
static inline uint16_t op_rol16(Interp816 *c, uint16_t v) {
  uint16_t r = (uint16_t)(v << 1 | R.flag_c);
  R.flag_c = v >> 15;
  nz16(c, r);
  return r;
}
static inline uint8_t op_ror8(Interp816 *c, uint8_t v) {
  uint8_t r = (uint8_t)(v >> 1 | R.flag_c << 7);
  R.flag_c = v & 1;
  nz8(c, r);
  return r;
}
static inline uint16_t op_ror16(Interp816 *c, uint16_t v) {
  uint16_t r = (uint16_t)(v >> 1 | R.flag_c << 15);
  R.flag_c = v & 1;
  nz16(c, r);
  return r;
}
static inline uint8_t op_inc8(Interp816 *c, uint8_t v) { v++; nz8(c, v); return v; }
static inline uint16_t op_inc16(Interp816 *c, uint16_t v) { v++; nz16(c, v); return v; }
static inline uint8_t op_dec8(Interp816 *c, uint8_t v) { v--; nz8(c, v); return v; }
static inline uint16_t op_dec16(Interp816 *c, uint16_t v) { v--; nz16(c, v); return v; }
// TSB and TRB set only Z, from A AND the old value; N and V are untouched.
static inline uint8_t op_tsb8(Interp816 *c, uint8_t v) { R.flag_z = (R.a & v & 0xFF) == 0; return (uint8_t)(v | R.a); }
static inline uint16_t op_tsb16(Interp816 *c, uint16_t v) { R.flag_z = (R.a & v) == 0; return (uint16_t)(v | R.a); }
static inline uint8_t op_trb8(Interp816 *c, uint8_t v) { R.flag_z = (R.a & v & 0xFF) == 0; return (uint8_t)(v & ~R.a); }
static inline uint16_t op_trb16(Interp816 *c, uint16_t v) { R.flag_z = (R.a & v) == 0; return (uint16_t)(v & ~R.a); }

// Operation templates over an addressing-mode expression that may use `hi_`. WIDTH_FLAG is
// the width flag (R.flag_m for the accumulator and memory, R.flag_x for the index registers):
// set, one byte; clear, two bytes and one more cycle.
#define READ_W(WIDTH_FLAG, MODE, OP)            \
  do {                                          \
    uint32_t hi_;                               \
    uint32_t lo_ = MODE;                        \
    if (WIDTH_FLAG) {                           \
      OP##8(c, rd8(c, lo_));                    \
    } else {                                    \
      CYC(1);                                   \
      OP##16(c, rd16(c, lo_, hi_));             \
    }                                           \
  } while (0)

// A 16-bit immediate costs one more cycle and is read through fetch_imm16, so it is offered to the
// word hook.
#define IMM_W(WIDTH_FLAG, OP)                   \
  do {                                          \
    if (WIDTH_FLAG) {                           \
      OP##8(c, fetch8(c));                      \
    } else {                                    \
      CYC(1);                                   \
      OP##16(c, fetch_imm16(c));                \
    }                                           \
  } while (0)

// The addressing mode runs before VALUE is evaluated, so operand bytes are fetched first. In 8-bit
// mode only the low byte of VALUE is stored.
#define STORE_W(WIDTH_FLAG, MODE, VALUE)        \
  do {                                          \
    uint32_t hi_;                               \
    uint32_t lo_ = MODE;                        \
    uint16_t v_ = (VALUE);                      \
    if (WIDTH_FLAG) {                           \
      wr8(c, lo_, (uint8_t)v_);                 \
    } else {                                    \
      CYC(1);                                   \
      wr16(c, lo_, hi_, v_);                    \
    }                                           \
  } while (0)

// Accumulator and memory operations follow M; index register loads, stores and compares follow X.
#define READ_M(MODE, OP) READ_W(R.flag_m, MODE, OP)
#define READ_X(MODE, OP) READ_W(R.flag_x, MODE, OP)
#define IMM_M(OP) IMM_W(R.flag_m, OP)
#define IMM_X(OP) IMM_W(R.flag_x, OP)
#define STORE_M(MODE, VALUE) STORE_W(R.flag_m, MODE, VALUE)
#define STORE_X(MODE, VALUE) STORE_W(R.flag_x, MODE, VALUE)

// A 16-bit read-modify-write costs two more cycles and writes back high byte first. The 8-bit form
// reads and writes the same byte.
#define RMW(MODE, OP)                           \
  do {                                          \
    uint32_t hi_;                               \
    uint32_t lo_ = MODE;                        \
    if (R.flag_m) {                             \
      uint8_t v_ = rd8(c, lo_);                 \
      wr8(c, lo_, OP##8(c, v_));                \
    } else {                                    \
      CYC(2);                                   \
      uint16_t v_ = rd16(c, lo_, hi_);          \
      wr16_rmw(c, lo_, hi_, OP##16(c, v_));     \
    }                                           \
  } while (0)

// Accumulator form: no memory access, and in 8-bit mode the high byte B is kept.
#define RMW_A(OP)                                                   \
  do {                                                              \
    if (R.flag_m)                                                   \
      R.a = (uint16_t)((R.a & 0xFF00) | OP##8(c, (uint8_t)R.a));    \
    else                                                            \
      R.a = OP##16(c, R.a);                                         \
  } while (0)

// The eight addressing modes shared by ORA, AND, EOR, ADC, STA, LDA, CMP and SBC, at
// opcodes base+$01, +$03, +$05, +$07, +$0D, +$0F, +$11, +$12, +$13, +$15, +$17, +$19, +$1D,
// +$1F (immediate at +$09 is handled per group).
#define GROUP1_READ(BASE, OP)                                        \
  case BASE + 0x01: READ_M(am_dp_ind(c, &hi_, R.x), OP); break;      \
  case BASE + 0x03: READ_M(am_sr(c, &hi_), OP); break;               \
  case BASE + 0x05: READ_M(am_dp(c, &hi_), OP); break;               \
  case BASE + 0x07: READ_M(am_dp_long(c, &hi_, 0), OP); break;       \
  case BASE + 0x09: IMM_M(OP); break;                                \
  case BASE + 0x0D: READ_M(am_abs(c, &hi_), OP); break;              \
  case BASE + 0x0F: READ_M(am_long(c, &hi_, 0), OP); break;          \
  case BASE + 0x11: READ_M(am_dp_ind_y(c, &hi_, 0), OP); break;      \
  case BASE + 0x12: READ_M(am_dp_ind(c, &hi_, 0), OP); break;        \
  case BASE + 0x13: READ_M(am_sr_ind_y(c, &hi_), OP); break;         \
  case BASE + 0x15: READ_M(am_dp_idx(c, &hi_, R.x), OP); break;      \
  case BASE + 0x17: READ_M(am_dp_long(c, &hi_, R.y), OP); break;     \
  case BASE + 0x19: READ_M(am_abs_idx(c, &hi_, R.y, 0), OP); break;  \
  case BASE + 0x1D: READ_M(am_abs_idx(c, &hi_, R.x, 0), OP); break;  \
  case BASE + 0x1F: READ_M(am_long(c, &hi_, R.x), OP); break;

// Memory read-modify-write at dp, abs, dp,X, abs,X (opcodes base+$06, +$0E, +$16, +$1E)
// and the accumulator form at base+$0A.
#define GROUP_SHIFT(BASE, OP)                                        \
  case BASE + 0x06: RMW(am_dp(c, &hi_), OP); break;                  \
  case BASE + 0x0A: RMW_A(OP); break;                                \
  case BASE + 0x0E: RMW(am_abs(c, &hi_), OP); break;                 \
  case BASE + 0x16: RMW(am_dp_idx(c, &hi_, R.x), OP); break;         \
  case BASE + 0x1E: RMW(am_abs_idx(c, &hi_, R.x, 1), OP); break;

static inline void branch(Interp816 *c, int taken) {
  int8_t off = (int8_t)fetch8(c);
  if (taken) {
    // The signed offset is relative to PC after the operand and wraps within the bank: PC $8002
    // with offset $FE gives $8000. A taken branch costs one more cycle.
    R.pc = (uint16_t)(R.pc + off);
    CYC(1);
  }
}

// Pushes the interrupt frame and enters a handler through a bank-0 vector.
static void enter_vector(Interp816 *c, uint16_t vector, int push_pb, uint8_t p) {
  if (push_pb) push8(c, R.pb);
  push16(c, R.pc);
  push8(c, p);
  R.flag_i = 1;
  R.flag_d = 0;
  R.pb = 0;
  R.pc = rd16_bank0(c, vector);
}

static void do_interrupt(Interp816 *c, uint16_t vector) {
  uint8_t p = interp816_getFlags(c);
  // In emulation mode bit 4 of the pushed P is clear for NMI and IRQ, while BRK pushes it set.
  // do_interrupt always asks for PB to be pushed.
  if (R.flag_e) p &= (uint8_t)~0x10;
  CYC(1);
  enter_vector(c, vector, 1, p);
}

static inline void block_move(Interp816 *c, int step) {
  // The operands are the destination bank, then the source bank, and DB ends as the destination.
  // One byte moves per execution.
  uint8_t dst = fetch8(c);
  uint8_t src = fetch8(c);
  R.db = dst;
  uint8_t v = rd8(c, (uint32_t)src << 16 | R.x);
  wr8(c, (uint32_t)dst << 16 | R.y, v);
  uint16_t old = R.a;
  R.a--;
  R.x = (uint16_t)(R.x + step);
  R.y = (uint16_t)(R.y + step);
  if (R.flag_x) {
    R.x &= 0xFF;
    R.y &= 0xFF;
  }
  // While A was not 0 before its decrement, PC goes back over the three instruction bytes so the
  // move runs again. A = 2 copies three bytes and ends with A = $FFFF; each byte is charged the
  // table's base cycles.
  if (old != 0) R.pc = (uint16_t)(R.pc - 3);
}

// Transfer into an index register: 8 or 16 bits by X.
static inline uint16_t to_index(Interp816 *c, uint16_t v) {
  // With 8-bit index registers only the low byte is kept and flagged.
  if (R.flag_x) {
    nz8(c, (uint8_t)v);
    return v & 0xFF;
  }
  nz16(c, v);
  return v;
}

// Transfer into A: 8 or 16 bits by M.
static inline void to_acc(Interp816 *c, uint16_t v) {
  if (R.flag_m)
    set_a8(c, (uint8_t)v);
  else
    set_a16(c, v);
}

// ---------------------------------------------------------------------------------------
// [SECTION] The step: interrupts, fetch and the opcode switch
// ---------------------------------------------------------------------------------------

static void execute(Interp816 *c, uint8_t op) {
  // An opcode with no case here changes no register and costs only its table cycles.
  switch (op) {
    GROUP1_READ(0x00, op_ora)
    GROUP1_READ(0x20, op_and)
    GROUP1_READ(0x40, op_eor)
    GROUP1_READ(0x60, op_adc)
    GROUP1_READ(0xA0, op_lda)
    GROUP1_READ(0xC0, op_cmp)
    GROUP1_READ(0xE0, op_sbc)
    GROUP_SHIFT(0x00, op_asl)
    GROUP_SHIFT(0x20, op_rol)
    GROUP_SHIFT(0x40, op_lsr)
    GROUP_SHIFT(0x60, op_ror)

    // STA
    case 0x81: STORE_M(am_dp_ind(c, &hi_, R.x), R.a); break;
    case 0x83: STORE_M(am_sr(c, &hi_), R.a); break;
    case 0x85: STORE_M(am_dp(c, &hi_), R.a); break;
    case 0x87: STORE_M(am_dp_long(c, &hi_, 0), R.a); break;
    case 0x8D: STORE_M(am_abs(c, &hi_), R.a); break;
    case 0x8F: STORE_M(am_long(c, &hi_, 0), R.a); break;
    // Stores always have the index cycle in their base count, so w = 1 here and in the other
    // indexed stores.
    case 0x91: STORE_M(am_dp_ind_y(c, &hi_, 1), R.a); break;
    case 0x92: STORE_M(am_dp_ind(c, &hi_, 0), R.a); break;
    case 0x93: STORE_M(am_sr_ind_y(c, &hi_), R.a); break;
    case 0x95: STORE_M(am_dp_idx(c, &hi_, R.x), R.a); break;
    case 0x97: STORE_M(am_dp_long(c, &hi_, R.y), R.a); break;
    case 0x99: STORE_M(am_abs_idx(c, &hi_, R.y, 1), R.a); break;
    case 0x9D: STORE_M(am_abs_idx(c, &hi_, R.x, 1), R.a); break;
    case 0x9F: STORE_M(am_long(c, &hi_, R.x), R.a); break;
    // STZ, STX, STY
    case 0x64: STORE_M(am_dp(c, &hi_), 0); break;
    case 0x74: STORE_M(am_dp_idx(c, &hi_, R.x), 0); break;
    case 0x9C: STORE_M(am_abs(c, &hi_), 0); break;
    case 0x9E: STORE_M(am_abs_idx(c, &hi_, R.x, 1), 0); break;
    case 0x86: STORE_X(am_dp(c, &hi_), R.x); break;
    case 0x8E: STORE_X(am_abs(c, &hi_), R.x); break;
    case 0x96: STORE_X(am_dp_idx(c, &hi_, R.y), R.x); break;
    case 0x84: STORE_X(am_dp(c, &hi_), R.y); break;
    case 0x8C: STORE_X(am_abs(c, &hi_), R.y); break;
    case 0x94: STORE_X(am_dp_idx(c, &hi_, R.x), R.y); break;
    // LDX, LDY, CPX, CPY
    case 0xA2: IMM_X(op_ldx); break;
    case 0xA6: READ_X(am_dp(c, &hi_), op_ldx); break;
    case 0xAE: READ_X(am_abs(c, &hi_), op_ldx); break;
    case 0xB6: READ_X(am_dp_idx(c, &hi_, R.y), op_ldx); break;
    case 0xBE: READ_X(am_abs_idx(c, &hi_, R.y, 0), op_ldx); break;
    case 0xA0: IMM_X(op_ldy); break;
    case 0xA4: READ_X(am_dp(c, &hi_), op_ldy); break;
    case 0xAC: READ_X(am_abs(c, &hi_), op_ldy); break;
    case 0xB4: READ_X(am_dp_idx(c, &hi_, R.x), op_ldy); break;
    case 0xBC: READ_X(am_abs_idx(c, &hi_, R.x, 0), op_ldy); break;
    case 0xE0: IMM_X(op_cpx); break;
    case 0xE4: READ_X(am_dp(c, &hi_), op_cpx); break;
    case 0xEC: READ_X(am_abs(c, &hi_), op_cpx); break;
    case 0xC0: IMM_X(op_cpy); break;
    case 0xC4: READ_X(am_dp(c, &hi_), op_cpy); break;
    case 0xCC: READ_X(am_abs(c, &hi_), op_cpy); break;
    // BIT
    case 0x24: READ_M(am_dp(c, &hi_), op_bit); break;
    case 0x2C: READ_M(am_abs(c, &hi_), op_bit); break;
    case 0x34: READ_M(am_dp_idx(c, &hi_, R.x), op_bit); break;
    case 0x3C: READ_M(am_abs_idx(c, &hi_, R.x, 0), op_bit); break;
    case 0x89: IMM_M(op_biti); break;
    // INC, DEC, TSB, TRB
    case 0x1A: RMW_A(op_inc); break;
    case 0x3A: RMW_A(op_dec); break;
    case 0xE6: RMW(am_dp(c, &hi_), op_inc); break;
    case 0xEE: RMW(am_abs(c, &hi_), op_inc); break;
    case 0xF6: RMW(am_dp_idx(c, &hi_, R.x), op_inc); break;
    case 0xFE: RMW(am_abs_idx(c, &hi_, R.x, 1), op_inc); break;
    case 0xC6: RMW(am_dp(c, &hi_), op_dec); break;
    case 0xCE: RMW(am_abs(c, &hi_), op_dec); break;
    case 0xD6: RMW(am_dp_idx(c, &hi_, R.x), op_dec); break;
    case 0xDE: RMW(am_abs_idx(c, &hi_, R.x, 1), op_dec); break;
    case 0x04: RMW(am_dp(c, &hi_), op_tsb); break;
    case 0x0C: RMW(am_abs(c, &hi_), op_tsb); break;
    case 0x14: RMW(am_dp(c, &hi_), op_trb); break;
    case 0x1C: RMW(am_abs(c, &hi_), op_trb); break;
    // Index increments and transfers
    case 0xE8: R.x = to_index(c, (uint16_t)(R.x + 1)); break;
    case 0xCA: R.x = to_index(c, (uint16_t)(R.x - 1)); break;
    case 0xC8: R.y = to_index(c, (uint16_t)(R.y + 1)); break;
    case 0x88: R.y = to_index(c, (uint16_t)(R.y - 1)); break;
    case 0xAA: R.x = to_index(c, R.a); break;
    case 0xA8: R.y = to_index(c, R.a); break;
    case 0xBA: R.x = to_index(c, R.s); break;
    case 0x9B: R.y = to_index(c, R.x); break;
    case 0xBB: R.x = to_index(c, R.y); break;
    case 0x8A: to_acc(c, R.x); break;
    case 0x98: to_acc(c, R.y); break;
    // TXS and TCS copy all 16 bits and set no flags; TSC and TDC below always move 16 bits
    // whatever M is.
    case 0x9A: R.s = R.x; break;
    case 0x1B: R.s = R.a; break;
    case 0x3B: set_a16(c, R.s); break;
    case 0x5B: R.d = R.a; nz16(c, R.d); break;
    case 0x7B: set_a16(c, R.d); break;
    case 0xEB:
      // XBA swaps the bytes of A and sets N and Z from the new low byte.
      R.a = (uint16_t)(R.a << 8 | R.a >> 8);
      nz8(c, (uint8_t)R.a);
      break;
    // Flags
    case 0x18: R.flag_c = 0; break;
    case 0x38: R.flag_c = 1; break;
    case 0x58: R.flag_i = 0; break;
    case 0x78: R.flag_i = 1; break;
    case 0xB8: R.flag_v = 0; break;
    case 0xD8: R.flag_d = 0; break;
    case 0xF8: R.flag_d = 1; break;
    // REP and SEP go through setFlags so width changes take effect: SEP #$10 clears the high bytes
    // of X and Y.
    case 0xC2: interp816_setFlags(c, (uint8_t)(interp816_getFlags(c) & ~fetch8(c))); break;
    case 0xE2: interp816_setFlags(c, (uint8_t)(interp816_getFlags(c) | fetch8(c))); break;
    case 0xFB: {
      uint8_t t = R.flag_c;
      R.flag_c = R.flag_e;
      R.flag_e = t;
      // XCE swaps C and E, then re-applies P so entering emulation forces M, X and the page-1
      // stack.
      interp816_setFlags(c, interp816_getFlags(c));
      break;
    }
    // Stack
    case 0x48:
      // Pushes and pulls follow M for A and X for X and Y; the 16-bit forms cost one more cycle.
      if (R.flag_m) push8(c, (uint8_t)R.a); else { CYC(1); push16(c, R.a); }
      break;
    case 0x68:
      if (R.flag_m) set_a8(c, pull8(c)); else { CYC(1); set_a16(c, pull16(c)); }
      break;
    case 0xDA:
      if (R.flag_x) push8(c, (uint8_t)R.x); else { CYC(1); push16(c, R.x); }
      break;
    case 0x5A:
      if (R.flag_x) push8(c, (uint8_t)R.y); else { CYC(1); push16(c, R.y); }
      break;
    case 0xFA:
      if (R.flag_x) { R.x = pull8(c); nz8(c, (uint8_t)R.x); } else { CYC(1); R.x = pull16(c); nz16(c, R.x); }
      break;
    case 0x7A:
      if (R.flag_x) { R.y = pull8(c); nz8(c, (uint8_t)R.y); } else { CYC(1); R.y = pull16(c); nz16(c, R.y); }
      break;
    case 0x08: push8(c, interp816_getFlags(c)); break;
    case 0x28: interp816_setFlags(c, pull8(c)); break;
    case 0x8B: push8(c, R.db); break;
    // PLB sets N and Z from 8 bits, and PLD from 16.
    case 0xAB: R.db = pull8(c); nz8(c, R.db); break;
    case 0x0B: push16(c, R.d); break;
    case 0x2B: R.d = pull16(c); nz16(c, R.d); break;
    case 0x4B: push8(c, R.pb); break;
    case 0xF4: {
      uint16_t v = fetch16(c);
      if (v == 0xC2AE) R.y = 0;
      push16(c, v);
      break;
    }
    case 0xD4: {
      uint8_t o = fetch8(c);
      dp_penalty(c);
      // PEI pushes the word read from bank 0 at D + operand.
      push16(c, rd16_bank0(c, (uint16_t)(R.d + o)));
      break;
    }
    case 0x62: {
      uint16_t off = fetch16(c);
      // PER pushes PC after its operand plus the 16-bit offset, wrapping at 16 bits.
      push16(c, (uint16_t)(R.pc + off));
      break;
    }
    // Branches
    case 0x10: branch(c, !R.flag_n); break;
    case 0x30: branch(c, R.flag_n); break;
    case 0x50: branch(c, !R.flag_v); break;
    case 0x70: branch(c, R.flag_v); break;
    case 0x90: branch(c, !R.flag_c); break;
    case 0xB0: branch(c, R.flag_c); break;
    case 0xD0: branch(c, !R.flag_z); break;
    case 0xF0: branch(c, R.flag_z); break;
    case 0x80: {
      // BRA and BRL charge no extra cycle for the taken branch.
      int8_t off = (int8_t)fetch8(c);
      R.pc = (uint16_t)(R.pc + off);
      break;
    }
    case 0x82: {
      uint16_t off = fetch16(c);
      R.pc = (uint16_t)(R.pc + off);
      break;
    }
    // Jumps, calls and returns
    case 0x4C: R.pc = fetch16(c); break;
    case 0x5C: {
      uint32_t t = fetch24(c);
      R.pb = (uint8_t)(t >> 16);
      R.pc = (uint16_t)t;
      break;
    }
    // JMP (abs) reads its pointer from bank 0 and keeps PB; JMP (abs,X) below reads it from the
    // program bank.
    case 0x6C: R.pc = rd16_bank0(c, fetch16(c)); break;
    case 0x7C: {
      uint16_t p = (uint16_t)(fetch16(c) + R.x);
      uint32_t bank = (uint32_t)R.pb << 16;
      R.pc = rd16(c, bank | p, bank | (uint16_t)(p + 1));
      break;
    }
    case 0xDC: {
      // JML [abs]: a 3-byte pointer in bank 0, with the bank byte at pointer + 2.
      uint16_t p = fetch16(c);
      uint16_t lo = rd16_bank0(c, p);
      R.pb = rd8(c, (uint16_t)(p + 2));
      R.pc = lo;
      break;
    }
    case 0x20: {
      uint16_t t = fetch16(c);
      // JSR pushes the address of its last operand byte; RTS adds 1 back.
      push16(c, (uint16_t)(R.pc - 1));
      R.pc = t;
      break;
    }
    case 0x22: {
      uint32_t t = fetch24(c);
      // JSL pushes PB first, then the return address minus 1; RTL pulls them in reverse.
      push8(c, R.pb);
      push16(c, (uint16_t)(R.pc - 1));
      R.pb = (uint8_t)(t >> 16);
      R.pc = (uint16_t)t;
      break;
    }
    case 0xFC: {
      uint16_t p = (uint16_t)(fetch16(c) + R.x);
      uint32_t bank = (uint32_t)R.pb << 16;
      uint16_t t = rd16(c, bank | p, bank | (uint16_t)(p + 1));
      push16(c, (uint16_t)(R.pc - 1));
      R.pc = t;
      break;
    }
    case 0x60: R.pc = (uint16_t)(pull16(c) + 1); break;
    case 0x6B:
      R.pc = (uint16_t)(pull16(c) + 1);
      R.pb = pull8(c);
      break;
    // RTI pulls P, then PC, then PB, undoing enter_vector's pushes.
    case 0x40:
      interp816_setFlags(c, pull8(c));
      CYC(1);
      R.pc = pull16(c);
      R.pb = pull8(c);
      break;
    // Software interrupts and processor states
    case 0x00:
      // While the BRK hook is enabled, BRK changes no register here and PC stays just past the
      // opcode.
      if (R.brk_hook_enabled) break;
      fetch8(c);
      // In native mode the pushed program bank costs its cycle, as COP's does: 8, 7 in
      // emulation mode.
      if (!R.flag_e) CYC(1);
      // Emulation mode uses $FFFE without pushing PB and sets bit 4 of the pushed P (7 cycles).
      // Native mode uses $FFE6 and pushes PB (8 cycles).
      enter_vector(c, R.flag_e ? 0xFFFE : 0xFFE6, !R.flag_e,
                   (uint8_t)(interp816_getFlags(c) | (R.flag_e ? 0x10 : 0)));
      break;
    case 0x02:
      // COP always pushes PB and enters through $FFE4.
      fetch8(c);
      CYC(1);
      enter_vector(c, 0xFFE4, 1, interp816_getFlags(c));
      break;
    // WDM skips its one operand byte.
    case 0x42: fetch8(c); break;
    case 0xCB: R.waiting = 1; break;
    case 0xDB: R.stopped = 1; break;
    case 0xEA: break;
    case 0x54: block_move(c, 1); break;
    case 0x44: block_move(c, -1); break;
  }
}

static void sample_pc(uint32_t pc) {
  // Only every 8th call is sampled. The PC is hashed by a multiply, and the top 12 bits of the
  // 32-bit product pick one of the 4096 slots. PCs sharing a slot add to one count, and s_pc_last
  // keeps the latest of them.
  if (++s_pc_subcounter < 8) return;
  s_pc_subcounter = 0;
  s_pc_sample_total++;
  uint32_t slot = (uint32_t)(pc * 0x9E3779B1u) >> 20;
  s_pc_hits[slot]++;
  s_pc_last[slot] = pc;
}

// One step; `diag` is 1 when the sampling switches may be on (read_switches has run).
static inline __attribute__((always_inline)) int step(Interp816 *c, int diag) {
  c->cycles_used = 0;
  if (diag && s_phase_sampling) sample_pc(pbpc(c));
  // One combined test keeps the common case to a single branch. Stop wins over everything, then
  // NMI, then wait, then IRQ.
  if (__builtin_expect(R.stopped | R.nmi_wanted | R.waiting | R.irq_wanted, 0)) {
    if (R.stopped) {
      c->cycles_used = 1;
      return 1;
    }
    if (R.nmi_wanted) {
      R.waiting = 0;
      R.nmi_wanted = 0;
      c->cycles_used = 7;
      do_interrupt(c, 0xFFEA);
      return c->cycles_used;
    }
    if (R.waiting) {
      if (!R.irq_wanted) {
        c->cycles_used = 1;
        return 1;
      }
      R.waiting = 0;
    }
    if (R.irq_wanted && !R.flag_i) {
      R.irq_wanted = 0;
      c->cycles_used = 7;
      do_interrupt(c, 0xFFEE);
      return c->cycles_used;
    }
  }
  uint32_t at = pbpc(c);
  uint8_t op = rd8(c, at);
  R.pc++;
  g_interp816_cur_pc = at;
  c->last_op = op;
  // The base count is set before execute, which only adds extras to it.
  c->cycles_used = interp816_cycles_per_opcode[op];
  // Only one step in 64 is timed, and each sample's time is capped at 32 bits.
  if (diag && s_opcode_hist && (s_hist_calls++ & 63) == 0) {
    uint64_t t0 = lumacart_host_now_ns();
    execute(c, op);
    uint64_t dt = lumacart_host_now_ns() - t0;
    s_hist_count[op]++;
    s_hist_ns[op] += dt > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)dt;
  } else {
    execute(c, op);
  }
  s_insns_total++;
  s_cycles_total += c->cycles_used;
  return c->cycles_used;
}

static __attribute__((noinline)) int step_with_diagnostics(Interp816 *c) {
  // The switches are read on the first call here; until then s_diag_switches is -1, which sends
  // interp816_runOpcode this way.
  if (s_diag_switches < 0) read_switches();
  int n = step(c, 1);
  settle_direct(c);
  return n;
}

int interp816_runOpcode(Interp816 *c) {
  if (__builtin_expect(s_diag_switches != 0, 0)) return step_with_diagnostics(c);
  int n = step(c, 0);
  settle_direct(c);
  return n;
}

// The caller has already read the opcode from page pg; direct_note charges that read as rd8 would.
// Unlike step, this does not look at stop, wait or pending interrupts. With diagnostics on it
// falls back to a full step, which fetches the opcode itself.
__attribute__((flatten)) int interp816_runDirect(Interp816 *c, const Interp816Page *pg, uint8_t op) {
  if (__builtin_expect(s_diag_switches != 0, 0)) return step_with_diagnostics(c);
  const uint32_t at = pbpc(c);
  direct_note(c, pg, at, op);
  R.pc++;
  g_interp816_cur_pc = at;
  c->last_op = op;
  c->cycles_used = interp816_cycles_per_opcode[op];
  execute(c, op);
  s_insns_total++;
  s_cycles_total += c->cycles_used;
  settle_direct(c);
  return c->cycles_used;
}

uint64_t interp816_insns_total(void) { return s_insns_total; }
uint64_t interp816_cycles_total(void) { return s_cycles_total; }

// ---------------------------------------------------------------------------------------
// [SECTION] Sampling diagnostics
// ---------------------------------------------------------------------------------------

void interp816_perf_dump(void) {
  // Slots are sorted by hits without changing the counters; static to keep the 8 KiB array off the
  // stack.
  static uint16_t order[kPcSlots];
  for (int i = 0; i < kPcSlots; i++) order[i] = (uint16_t)i;
  // Insertion sort by hits, highest first; equal counts keep slot order.
  for (int i = 1; i < kPcSlots; i++) {
    uint16_t k = order[i];
    int j = i - 1;
    while (j >= 0 && s_pc_hits[order[j]] < s_pc_hits[k]) {
      order[j + 1] = order[j];
      j--;
    }
    order[j + 1] = k;
  }
  fprintf(stderr, "[phase] top interp PCs (sampled %u):\n", s_pc_sample_total);
  // Prints at most 16 slots, stopping at the first empty one, then clears the table so the next
  // dump covers a fresh period.
  for (int i = 0; i < 16; i++) {
    uint32_t n = s_pc_hits[order[i]];
    if (!n) break;
    fprintf(stderr, "  $%06X  %u (%.1f%%)\n", s_pc_last[order[i]], n,
            s_pc_sample_total ? n * 100.0 / s_pc_sample_total : 0.0);
  }
  memset(s_pc_hits, 0, sizeof s_pc_hits);
  memset(s_pc_last, 0, sizeof s_pc_last);
  s_pc_sample_total = 0;
}

void interp816_opcode_hist_dump(void) {
  uint64_t samples = 0, total = 0;
  int order[256];
  for (int i = 0; i < 256; i++) {
    samples += s_hist_count[i];
    total += s_hist_ns[i];
    order[i] = i;
  }
  // Opcodes are ranked by total sampled host time, not by count, and the top 24 are printed.
  for (int i = 1; i < 256; i++) {
    int k = order[i];
    int j = i - 1;
    while (j >= 0 && s_hist_ns[order[j]] < s_hist_ns[k]) {
      order[j + 1] = order[j];
      j--;
    }
    order[j + 1] = k;
  }
  fprintf(stderr, "[opcode_hist] samples=%d totalhost_ns=%llu\n", (int)samples,
          (unsigned long long)total);
  // A total of 0 or 1 divides by 1, so no percentage divides by zero.
  double grand = total < 2 ? 1.0 : (double)total;
  for (int i = 0; i < 24; i++) {
    int op = order[i];
    uint32_t n = s_hist_count[op];
    if (!n) break;
    fprintf(stderr, "  op=%02X cnt=%u tot_ns=%u avg=%llu (%.1f%%)\n", op, n, s_hist_ns[op],
            (unsigned long long)(s_hist_ns[op] / n), s_hist_ns[op] * 100.0 / grand);
  }
  // The histogram is cleared after each dump; s_hist_calls keeps counting.
  memset(s_hist_count, 0, sizeof s_hist_count);
  memset(s_hist_ns, 0, sizeof s_hist_ns);
}
