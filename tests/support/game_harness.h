// Test harness for game routines: a synthetic LoROM image (2 KiB battery RAM) built with
// gh_put, the console built from it over g_ram, work-RAM pokes, an ordered recorder of the
// register writes of generated code and of the calls of recording stubs, and read-back of
// VRAM, CGRAM and OAM. Main thread only; one harness at a time.
//
//   gh_reset();                            // empty 512 KiB image, recorder cleared
//   gh_put(0x00, 0x851D, {0, 8, 16});      // ROM bytes at bank:address (LoROM $8000-$FFFF)
//   gh_console_start();                    // console + cartridge + g_cpu (native, S = $01FF)
//   gh_poke(0x7E0040, {0});                // work RAM
//   gh_record(true); ... gh_log() ...      // what was written, in order
//   gh_console_stop();
//
// Recording stubs stand in for routines that other code builds; define them in a test file
// with GH_STUB_RTS / GH_STUB_RTL. They are weak definitions, so a real routine linked into
// the game library takes their place.
#pragma once
#include <stdint.h>

#include <initializer_list>

#include "hw/snes.h"
#include "runtime/cpu_context.h"
#include "runtime/routine.h"

enum { kGhRomSize = 0x80000, kGhSramSize = 0x800, kGhLogCapacity = 8192 };

// One recorded event: a register write (addr, value) or a stub call (is_stub, addr 0). routine
// is the innermost running generated routine (for a stub, the stub itself).
typedef struct GhEvent {
  uint16_t addr;
  uint8_t value;
  bool is_stub;
  uint8_t mx;        // stub calls: M x 2 + X at the call (addr = D, value = DB there)
  const char *routine;
} GhEvent;

// Clears the ROM image (to $00) and the recorder.
void gh_reset(void);
// Writes bytes into the image at LoROM bank:address (address $8000-$FFFF); bytes past the
// image or below $8000 are dropped (the test's fault, reported by an EXPECT). After
// gh_console_start the cartridge's copy is patched too.
void gh_put(uint8_t bank, uint16_t addr, std::initializer_list<uint8_t> bytes);
void gh_put_byte(uint8_t bank, uint16_t addr, uint8_t value);
// Builds the console from the image: g_snes, the cartridge, g_cpu over g_ram (native mode,
// 8-bit registers, S = $01FF, D = 0, DB = 0, PB = 0), work RAM cleared. 1 on success.
int gh_console_start(void);
void gh_console_stop(void);
Snes *gh_snes(void);
// Work-RAM bytes at a 24-bit address in banks $7E/$7F (or $00-$3F:$0000-$1FFF).
void gh_poke(uint32_t addr24, std::initializer_list<uint8_t> bytes);
uint8_t gh_peek(uint32_t addr24);
uint16_t gh_peek16(uint32_t addr24);

// Recording on/off; starting clears the log.
void gh_record(bool on);
int gh_log_count(void);
const GhEvent *gh_log(void);
// Called by recording stubs: records the call with the stub's D, DB and M/X state.
void gh_record_stub(const char *name, const CpuContext *ctx);
// Index of the first register write to addr at or after `from`, or -1.
int gh_find_write(uint16_t addr, int from);
// Index of the first call of the stub whose name starts with `prefix`, or -1.
int gh_find_stub(const char *prefix, int from);
// Number of register writes to addresses in [lo, hi].
int gh_count_writes(uint16_t lo, uint16_t hi);
// The routines that wrote registers or were stub calls, in order, runs of one name collapsed,
// each shortened to its address ("8566"), joined by spaces.
void gh_routine_sequence(char *out, int size);

// Picture-unit memories.
uint16_t gh_vram(uint16_t word);
// Seeds `count` VRAM words from `word` with `value` (directly, no register writes).
void gh_vram_fill(uint16_t word, int count, uint16_t value);
uint16_t gh_cgram(uint16_t colour);
uint8_t gh_oam_byte(uint16_t index);  // 0-511 low table, 512-543 high table

// ---- whole-state check: "only these cells changed" ----
// A guard made after gh_console_start snapshots work RAM, VRAM, OAM and CGRAM and records
// every register write and work-RAM store from then on; expect_only then fails (one failure
// per stray cell or register, the first few of each memory shown) on any change the test did
// not name, and on any work-RAM store to a cell not named even when it left the value as it
// was. Work RAM from $0100 up to the S at the guard's making (at most $01FF) is the free
// stack and is left out. One guard at a time.
//
//   GhStateGuard g;
//   run the routine ...
//   g.expect_only({gh_wram(0x0200, 0x021F), gh_wram(0x009F), gh_regs(0x2116, 0x2119)});
//   g.expect_store_order({0x7E02F4, 0x7E02F8});   // first stores to these cells, in this order
enum GhSpace { kGhWram, kGhVram, kGhOam, kGhCgram, kGhRegs };
typedef struct GhCells {
  GhSpace space;
  uint32_t lo, hi;  // inclusive: work-RAM addresses (24-bit, as gh_poke), VRAM words, OAM bytes
                    // (0-543 as gh_oam_byte), CGRAM colours, register addresses
} GhCells;
inline GhCells gh_wram(uint32_t lo, uint32_t hi = 0xFFFFFFFF) {
  return GhCells{kGhWram, lo, hi == 0xFFFFFFFF ? lo : hi};
}
inline GhCells gh_vram_words(uint32_t lo, uint32_t hi) { return GhCells{kGhVram, lo, hi}; }
inline GhCells gh_oam_bytes(uint32_t lo, uint32_t hi) { return GhCells{kGhOam, lo, hi}; }
inline GhCells gh_cgram_colours(uint32_t lo, uint32_t hi) { return GhCells{kGhCgram, lo, hi}; }
inline GhCells gh_regs(uint32_t lo, uint32_t hi = 0xFFFFFFFF) {
  return GhCells{kGhRegs, lo, hi == 0xFFFFFFFF ? lo : hi};
}

struct GhStateGuard {
  GhStateGuard();
  ~GhStateGuard();
  GhStateGuard(const GhStateGuard &) = delete;
  GhStateGuard &operator=(const GhStateGuard &) = delete;
  // Fails on every changed cell and every register written outside `named`. A named register
  // range allows writes to it; a named memory range allows changes (and no change).
  void expect_only(std::initializer_list<GhCells> named) const;
  // Work-RAM stores since the guard was made, in order: their 24-bit addresses (bank $7E or
  // $7F) and bytes.
  int store_count(void) const;
  uint32_t store_addr(int i) const;
  uint8_t store_value(int i) const;
  // Index of the first store to addr24 (any mirror of it) at or after `from`, or -1.
  int find_store(uint32_t addr24, int from = 0) const;
  // The first stores to the listed cells came in the listed order (each cell stored).
  void expect_store_order(std::initializer_list<uint32_t> cells) const;
  // Register writes since the guard was made.
  int reg_count(void) const;
  uint16_t reg_addr(int i) const;
  uint8_t reg_value(int i) const;
};

// Pushes the host's interrupt frame (PB in native mode, $0000, P) as before an NMI.
void gh_push_interrupt_frame(void);

// Stand-ins installed at run time through the call-override seam: they take the place of the
// routine at addr24 in every M/X state, whether or not a real routine is linked, for every
// call, tail jump, alias and dispatch lookup, until gh_stubs_clear (gh_reset and
// gh_console_stop clear them too: install them after gh_console_start). Up to kGhStubSlots.
//   gh_stub(0x00C33C, kGhRtl);             // records "bank_00_C33C_MmXx", 6 cycles, RTL
//   gh_stub_fn(0x00DADC, my_fake_dadc);    // any routine body of the test's own
enum { kGhRts = 2, kGhRtl = 3, kGhStubSlots = 64 };
void gh_stub(uint32_t addr24, int return_kind);
void gh_stub_fn(uint32_t addr24, ZevazeFn *fn);
void gh_stubs_clear(void);

// A recording stub for variant `fn` at address `addr24` that returns by RTS or RTL.
#define GH_STUB_RTS(fn, addr24)                              \
  __attribute__((weak)) ZevazeResult fn(CpuContext *ctx) { \
    ZV_ENTER(addr24);                                        \
    ZV_CHARGE(6);                                            \
    gh_record_stub(#fn, ctx);                                     \
    ZV_RTS(addr24);                                          \
  }
#define GH_STUB_RTL(fn, addr24)                              \
  __attribute__((weak)) ZevazeResult fn(CpuContext *ctx) { \
    ZV_ENTER(addr24);                                        \
    ZV_CHARGE(6);                                            \
    gh_record_stub(#fn, ctx);                                     \
    ZV_RTL(addr24);                                          \
  }
