// The interpreter bridge's bus: the four Interp816 callbacks (the CPU context is the host
// pointer), which reach the console through the generated code's bus, measure each
// interpreted instruction's bus time, keep the sound unit caught up around sound-port
// accesses, count writes and remember hardware-register reads; the bridge's sound-unit feed;
// the register copies between CpuContext and Interp816; the rollback blob of the bridge's
// timing state; and the bridge's diagnostic switches. Main thread only.
#pragma once
#include <stdint.h>

#include "hw/cart.h"
#include "hw/snes.h"
#include "runtime/bus.h"
#include "runtime/bus_pages.h"
#include "runtime/cpu_context.h"
#include "runtime/interp816.h"
#include "runtime/watchdog.h"

// ---- timing and cache state ----
extern uint32_t g_bridge_in_instruction;  // transfers are counted only while set
extern uint32_t g_bridge_bus_xfers;       // bytes moved by the current instruction
extern uint64_t g_bridge_bus_master;      // their master cycles
extern uint64_t g_bridge_apu_pend;        // master cycles not yet given to the sound unit
extern uint64_t g_interp_bridge_write_epoch;
extern uint64_t g_bridge_volatile_reads;
extern uint64_t g_bridge_volatile_changes;

typedef struct BridgeVolatileSlot {
  uint32_t addr;
  uint8_t value;
  uint8_t valid;
  uint8_t spare[2];
} BridgeVolatileSlot;
enum { kBridgeVolatileSlots = 64, kInterpBridgeRbStateSize = 584 };
extern BridgeVolatileSlot g_bridge_volatile_table[kBridgeVolatileSlots];

// ---- the callbacks ----
uint8_t interp_bridge_bus_read8(void *cpu, uint32_t addr);
void interp_bridge_bus_write8(void *cpu, uint32_t addr, uint8_t value);
// Serve word accesses only in the I/O window ($2000-$5FFE of the banks without bit 22, high
// byte at low + 1; writes only when not high-first); return 0 to let the interpreter fall
// back to two byte accesses.
int interp_bridge_bus_read16(void *cpu, uint32_t addr_lo, uint32_t addr_hi, uint16_t *out);
int interp_bridge_bus_write16(void *cpu, uint32_t addr_lo, uint32_t addr_hi, uint16_t value,
                              int high_first);
// 1 when a read of addr can answer differently without a write by the CPU (hardware registers
// the code polls), else 0.
int interp_bridge_addr_volatile(uint32_t addr);

// ---- the interpreter's direct pages ----
// Work RAM (where its reads are plain) and the bus's fast pages, for the bridge's interpreter:
// an access there does exactly what the callbacks would do on that page. Rebuilt whenever the
// bus pages, the console's cartridge or the context's work RAM change.
typedef struct BridgePages {
  Interp816Page page[2048];
  const Cart *cart;
  const uint8_t *wram;
  uint32_t builds;       // the bus map's build the pages copy
  uint8_t valid;
  uint8_t coprocessors;  // the board has a coprocessor to sync after each step
  uint8_t sa1;           // the board is an SA-1 board with its processor
  uint32_t *noted;       // the cartridge's noted bus address (a spare word without one)
} BridgePages;
extern BridgePages g_bridge_pages;
// 0 turns the direct pages off (every access through the callbacks, the reference the
// direct pages are compared against); 1, the default, turns them on.
void interp_bridge_set_direct_pages(int on);
extern uint8_t g_bridge_direct_off;
void interp_bridge_pages_rebuild(CpuContext *cpu, Cart *cart, const CpuBusMap *map);

// Brings the pages up to date for cpu and the console's board.
static inline const BridgePages *interp_bridge_pages(CpuContext *cpu) {
  Cart *cart = cpu_bus_cart();
  const CpuBusMap *m = cpu_bus_map(cart);
  BridgePages *bp = &g_bridge_pages;
  if (__builtin_expect(!bp->valid || m->builds != bp->builds || cart != bp->cart || cpu->wram != bp->wram, 0))
    interp_bridge_pages_rebuild(cpu, cart, m);
  return bp;
}

// Points it at the pages for its next step (with the present FastROM setting and store rules).
static inline void interp_bridge_attach_pages(CpuContext *cpu, Interp816 *it) {
  const BridgePages *bp = interp_bridge_pages(cpu);
  it->pages = g_bridge_direct_off ? (const Interp816Page *)0 : bp->page;
  it->latch = &cpu->open_bus;
  it->noted = bp->noted;
  it->speed_row = g_memsel & 1;
  it->direct_stores = !(g_wlog_active | g_cpu_bus_store_watch);
}

// Adds the direct accesses of the step just run to the bridge's counts and clears them.
static inline void interp_bridge_collect_direct(Interp816 *it) {
  g_bridge_bus_xfers += (uint32_t)(it->bus_acc >> 32);
  g_bridge_bus_master += (uint32_t)it->bus_acc;
  g_interp_bridge_write_epoch += it->stores;
  it->bus_acc = 0;
  it->stores = 0;
}

// ---- the beam and the refresh over quiet steps ----
// The bridge's quick loop moves the beam lazily over steps whose spans are quiet (see
// snes_quiet_span): g_bridge_beam_owed is the master clock the beam still owes a quiet advance
// to (0: none), g_bridge_beam_horizon the clock below which a span from the beam's clock stays
// quiet (0: not known). The refresh accumulator is owed the same way while it stays under a
// line: g_bridge_refresh_owed (g_cpu's master clock, 0: none) below g_bridge_refresh_horizon.
// Anything that may look at or change either (every bus callback, the sound-unit flush, the end
// of the quick loop) settles the debts first and forgets the horizons.
extern uint64_t g_bridge_beam_owed;
extern uint64_t g_bridge_beam_horizon;
extern uint64_t g_bridge_refresh_owed;
extern uint64_t g_bridge_refresh_horizon;
// Set by the settle: the quick loop reads the FastROM setting and the store rules again.
extern uint8_t g_bridge_quick_reload;
static inline void interp_bridge_settle_owed(void) {
  g_bridge_quick_reload = 1;
  g_bridge_beam_horizon = 0;
  g_bridge_refresh_horizon = 0;
  if (__builtin_expect(g_bridge_refresh_owed != 0, 0)) {
    g_refresh_acc += g_bridge_refresh_owed - g_refresh_charged_upto;
    g_refresh_charged_upto = g_bridge_refresh_owed;
    g_bridge_refresh_owed = 0;
  }
  if (__builtin_expect(g_bridge_beam_owed != 0, 0)) {
    uint64_t to = g_bridge_beam_owed;
    g_bridge_beam_owed = 0;
    if (g_snes) snes_quiet_advance(g_snes, to);
  }
}

// Hands the pending master cycles to the sound unit (nothing when none are pending).
void interp_bridge_flush_apu(CpuContext *cpu);
// The flush threshold of g_bridge_apu_pend (LUMACART_LLE_APU_FLUSH_THRESH, default 1,024).
uint64_t interp_bridge_apu_flush_threshold(void);
// Charges one interpreted instruction of `cycles` CPU cycles to cpu's clocks: every counted
// bus byte its region's speed, every other cycle 6 master cycles. Returns the master delta.
static inline uint64_t interp_bridge_charge_step(CpuContext *cpu, int cycles) {
  if (cycles < 1) cycles = 1;
  cpu->cycles += (uint64_t)cycles;
  uint64_t internal = (uint32_t)cycles > g_bridge_bus_xfers ? (uint32_t)cycles - g_bridge_bus_xfers : 0;
  uint64_t delta = g_bridge_bus_master + 6 * internal;
  cpu->master_clock += delta;
  return delta;
}

// Register copies; the copy to the CPU context rebuilds its P byte.
void interp_bridge_regs_to_interp(const CpuContext *cpu, Interp816 *it);
void interp_bridge_regs_to_cpu(const Interp816 *it, CpuContext *cpu);

// Clears the volatile table, both volatile counters and the write epoch.
void interp_bridge_reset_dynamic_cache(void);
// The 584-byte rollback blob ("SRBI"). Save zero-fills and writes it; load ignores a null
// buffer or a wrong magic and otherwise restores every field. Null buffers are ignored.
int interp_bridge_rb_state_size(void);
void interp_bridge_rb_state_save(uint8_t *buffer);
void interp_bridge_rb_state_load(const uint8_t *buffer);

// One traced step of a run.
typedef struct InterpBridgeTraceEntry {
  uint32_t pc;
  uint8_t op;
} InterpBridgeTraceEntry;
// Prints a bailed run's path: its first steps and the last min(total, 48) of the 256-entry ring
// (null ring: none).
void interp_bridge_dump_trace(uint32_t entry_pc, const InterpBridgeTraceEntry *head, int head_count,
                              const InterpBridgeTraceEntry *ring, long total_steps);

// ---- diagnostic switches (read once) ----
typedef struct InterpBridgeDiag {
  uint8_t trace;        // LUMACART_INTERP_TRACE
  uint8_t dtrace;       // LUMACART_INTERP_DTRACE
  uint8_t yield_diag;   // LUMACART_YIELD_DIAG
  uint8_t xce_trace;    // LUMACART_XCE_TRACE
  uint8_t trap_badpb;   // LUMACART_TRAP_BADPB
  uint8_t apu_port;     // LUMACART_APU_PORT_DIAG
  uint8_t cyc_watch;    // LUMACART_CYC_WATCH given
  uint32_t cyc_lo, cyc_hi;
  uint8_t ibr_watch;    // LUMACART_IBRWATCH given
  uint32_t ibr_lo, ibr_hi;
  int32_t ibr_frame;    // LUMACART_IBRWATCH_FRAME; -1 = every frame
  uint8_t c2_watch;     // LUMACART_C2WATCH
} InterpBridgeDiag;
const InterpBridgeDiag *interp_bridge_diag(void);
// Forgets the diagnostic switches and the flush threshold read from the environment, so that
// the next use reads them again.
void interp_bridge_env_reset_for_tests(void);
// The bad-program-bank trap: with LUMACART_TRAP_BADPB set and PB in $40-$7D or $C0-$FF,
// prints the "[trap-badpb]" line and the trace, then exits with status 43.
void interp_bridge_trap_badpb(uint32_t pc, uint8_t op, uint16_t s, uint32_t entry_pc,
                              const InterpBridgeTraceEntry *head, int head_count,
                              const InterpBridgeTraceEntry *ring, long total_steps);
