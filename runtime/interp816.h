// The 65816 interpreter: one instruction per call against a 24-bit address space that it
// reaches only through the owner's callbacks. The interpreter bridge runs one on its own
// stack for every interpreted run; the SA-1 board owns another.
//
// What this interpreter decides on top of the data sheet:
// - Interrupts (NMI, IRQ) use the native vectors ($FFEA, $FFEE) and push PB in emulation
//   mode too; the pushed P has no break bit there. Entry costs 8 cycles.
// - BRK is a one-byte, 7-cycle no-op while `brk_hook_enabled` is set.
// - Direct-page forms never wrap inside a page, also in emulation mode; TCS and TXS copy all
//   16 bits into S even in emulation mode (pushes, pulls and interp816_setFlags keep S in
//   page 1 there).
// - Every 16-bit data access (operands with M = 0 or X = 0, 16-bit immediates, pointers,
//   vectors, indirect jump targets) is first offered to the optional word hooks.
//
// All functions are for the thread that owns the context; the module totals and the
// sampling tables are plain globals of the main thread.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "base/snapshot_serializer.h"

// Byte read of a 24-bit address.
typedef uint8_t Interp816Read8Fn(void *host, uint32_t addr);
// Byte write of a 24-bit address.
typedef void Interp816Write8Fn(void *host, uint32_t addr, uint8_t value);
// Word read of the pair (low byte address, high byte address); returns nonzero when it
// served the read into *out, 0 to let the interpreter read the two bytes itself.
typedef int Interp816Read16Fn(void *host, uint32_t addr_lo, uint32_t addr_hi, uint16_t *out);
// Word write; `high_first` is 1 for the write-back of a read-modify-write (which the byte
// fallback does high byte first). Returns nonzero when it served the write.
typedef int Interp816Write16Fn(void *host, uint32_t addr_lo, uint32_t addr_hi, uint16_t value,
                               int high_first);

// The register block: exactly what snapshots carry (28 bytes, this order).
// Flags are separate bytes holding 0 or 1.
typedef struct Interp816Regs {
  uint16_t a, x, y, s, pc, d;
  uint8_t pb, db;
  uint8_t flag_c, flag_z, flag_v, flag_n, flag_i, flag_d, flag_x, flag_m, flag_e;
  uint8_t irq_wanted;        // an IRQ request; consumed when taken (only with I = 0)
  uint8_t nmi_wanted;        // an NMI request; consumed at the next step
  uint8_t waiting;           // WAI executed; cleared by an interrupt request
  uint8_t stopped;           // STP executed; only a reset clears it
  uint8_t brk_hook_enabled;  // BRK is a one-byte no-op while set
} Interp816Regs;

static_assert(sizeof(Interp816Regs) == 28, "the register block is a 28-byte snapshot unit");

// One 8 KiB page of the 24-bit space that the interpreter reaches directly instead of through
// the callbacks: plain memory whose accesses have no side effects beyond the owner's bus
// bookkeeping, which the interpreter does itself (the byte count and master cycles in
// bus_acc, the byte in *latch, the address in *noted; stores also count in `stores`).
typedef struct Interp816Page {
  const uint8_t *rd;  // byte of addr at rd[addr & 0x1FFF]; null = read8
  uint8_t *wr;        // store target the same way; null = write8
  uint64_t cost[2];   // added to bus_acc per access (1 << 32 | master cycles), by speed_row
} Interp816Page;

typedef struct Interp816 {
  void *host;  // first argument of every callback
  Interp816Read8Fn *read8;
  Interp816Write8Fn *write8;
  Interp816Read16Fn *read16;    // may be null
  Interp816Write16Fn *write16;  // may be null
  Interp816Regs regs;
  uint8_t cycles_used;  // cycles of the step in progress or last completed
  uint8_t last_op;      // the opcode the last step fetched (unchanged by interrupt and idle steps)
  uint8_t speed_row;    // the cost[] column of direct accesses
  uint8_t direct_stores;  // 0: every store goes to write8, also on pages with wr set
  // Direct pages: null, or 2048 entries (one per 8 KiB page). A word access whose low byte
  // lies on a direct page is not offered to the word hooks: the owner's hooks must decline
  // such words anyway. latch and noted must be valid while pages is set.
  const Interp816Page *pages;
  uint8_t *latch;
  uint32_t *noted;
  uint64_t bus_acc;  // direct accesses since the owner last cleared it
  uint64_t stores;   // direct stores since the owner last cleared it
  // The last direct access's byte and address, not yet in *latch and *noted (they are put
  // there before any callback runs and when the step ends).
  uint8_t owed_latch;
  uint8_t owed;
  uint32_t owed_noted;
} Interp816;

// 24-bit PB:PC of the opcode byte of the instruction executing (or last executed).
extern uint32_t g_interp816_cur_pc;

// Base cycles per opcode: 8-bit A and index registers, page-aligned direct page, branch
// not taken. interp816_runOpcode adds the rest.
extern const uint8_t interp816_cycles_per_opcode[256];

// Allocates a zeroed context holding the three arguments, no word hooks and
// brk_hook_enabled = 1. Returns NULL when memory runs out.
Interp816 *interp816_init(void *host, Interp816Read8Fn *read8, Interp816Write8Fn *write8);
// Frees a context from interp816_init; NULL is ignored.
void interp816_free(Interp816 *ctx);
// Power-on state: A = X = Y = D = 0, S = $0100, PB = DB = 0, emulation with M = X = I = 1,
// other flags, requests, WAI and STP cleared, PC from the reset vector $00:FFFC read through
// read8 (so the callbacks must already work). brk_hook_enabled keeps its value.
void interp816_reset(Interp816 *ctx);
// Stores the BRK-hook switch; a NULL context is ignored.
void interp816_set_brk_hook_enabled(Interp816 *ctx, int enabled);
// Hands the 28-byte register block to the serializer (save or load).
void interp816_saveload(Interp816 *ctx, SnapshotSerializer *ser);
// Runs one step: a pending NMI, an IRQ with I = 0, a WAI/STP idle step or one instruction.
// Returns the cycles the step took (at least 1).
int interp816_runOpcode(Interp816 *ctx);
// The same step when the caller already read its opcode byte `op` at PB:PC from the direct
// page pg (pages[PB:PC >> 13], rd set) and no request is pending (not stopped, not waiting,
// no NMI or IRQ wanted): what interp816_runOpcode would do then, without its checks.
int interp816_runDirect(Interp816 *ctx, const Interp816Page *pg, uint8_t op);
// The packed P byte: N V M X D I Z C.
uint8_t interp816_getFlags(const Interp816 *ctx);
// Stores all eight flags from P; in emulation mode forces M = X = 1 and S into page 1; in
// emulation mode or with X = 1 clears the high bytes of X and Y.
void interp816_setFlags(Interp816 *ctx, uint8_t p);

// Instructions and cycles executed by every context of the process (interrupt entries and
// WAI/STP idle steps not counted).
uint64_t interp816_insns_total(void);
uint64_t interp816_cycles_total(void);
// Prints to stderr and clears the PC samples (taken with LUMACART_PHASE_MS set) and the
// opcode timing histogram (LUMACART_INTERP_OPCODE_HIST).
void interp816_perf_dump(void);
void interp816_opcode_hist_dump(void);

// The host's monotonic clock in nanoseconds.
uint64_t lumacart_host_now_ns(void);
