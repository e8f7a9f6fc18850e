// The bus of generated code: every memory access of a generated routine (and of the
// interpreter bridge) goes through these functions, which decode the console's memory map
// themselves. Work RAM is reached directly, the I/O area ($2000-$5FFF of the low banks)
// through the host-side register functions, cartridge RAM and coprocessor windows through the
// cartridge, ROM through RomPtr. Main thread only.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "runtime/cpu_context.h"

// Catch-up estimates of main-CPU and APU-pacing cycles, advanced by I/O accesses.
extern uint64_t g_main_cpu_cycles_estimate;
extern uint64_t g_apu_pace_cycles_estimate;
// Bit 0 of the last MEMSEL ($420D) write: FastROM speed for banks $80-$FF.
extern uint8_t g_memsel;
// Write logging: 1 while a write-log scope is active / once the log has an output file.
extern int g_wlog_active;
extern int g_wlog_configured;

// Byte read at bank:addr. Unmapped areas answer from RomPtr or with the open-bus latch; the
// value read becomes the latch (except in the LoROM open-bus window).
uint8_t cpu_read8(CpuContext *ctx, uint8_t bank, uint16_t addr);
// Little-endian word read at bank:addr (work RAM wraps within its bank); latch = high byte.
uint16_t cpu_read16(CpuContext *ctx, uint8_t bank, uint16_t addr);
// Byte write at bank:addr; writes reaching nothing are dropped. Returns the stage-window
// store hook's result when it ran, else 0.
uint8_t cpu_write8(CpuContext *ctx, uint8_t bank, uint16_t addr, uint8_t value);
// Word write at bank:addr (low byte first). Same return as cpu_write8.
uint8_t cpu_write16(CpuContext *ctx, uint8_t bank, uint16_t addr, uint16_t value);
// The same accesses after charging their access speed to ctx's master clock.
uint8_t cpu_read8_paced(CpuContext *ctx, uint8_t bank, uint16_t addr);
uint16_t cpu_read16_paced(CpuContext *ctx, uint8_t bank, uint16_t addr);
uint8_t cpu_write8_paced(CpuContext *ctx, uint8_t bank, uint16_t addr, uint8_t value);
uint8_t cpu_write16_paced(CpuContext *ctx, uint8_t bank, uint16_t addr, uint16_t value);
// With 0, every cartridge-side access takes the full decode (the reference the fast pages are
// compared against); 1 (the default) serves plain ROM and battery RAM through direct pages.
void cpu_bus_set_fast_pages(int on);
// Master cycles per byte at a 24-bit address: 6, 8 or 12.
int cpu_region_speed(uint32_t addr24);
// Offset of bank:addr into the cartridge RAM, or -1 when it is not cartridge RAM.
int32_t cpu_sram_offset(uint8_t bank, uint16_t addr);

// Store hook on work-RAM $1E72-$1E79: (offset, interpreted PC) -> value. Null removes it.
typedef uint8_t CpuStageWindowStoreHook(uint32_t offset, uint32_t pc);
void cpu_set_stage_window_store_hook(CpuStageWindowStoreHook *fn);

// Observer of the generated code's register writes (low banks, $2000-$5FFF): called with the
// address and byte before the console sees each byte, a 16-bit write as two calls (low byte
// first). For test recorders; null removes it. Main thread only.
typedef void CpuRegWriteObserver(uint16_t addr, uint8_t value);
void cpu_set_reg_write_observer(CpuRegWriteObserver *fn);

// Observer of the work-RAM stores that pass through the bus (generated code, and the
// interpreter's while it is set): called with the offset in the 128 KiB and the byte after
// each byte is stored, a word as two calls (low byte first). For test recorders; null
// removes it. Main thread only.
typedef void CpuWramWriteObserver(uint32_t offset, uint8_t value);
void cpu_set_wram_write_observer(CpuWramWriteObserver *fn);

// Stores that the fast paths must leave to the full write: bit 0, a store hook is set; bit 1,
// the address-range write log is on (known once cpu_bus_store_watch_settle has run); bit 2, a
// work-RAM write observer is set.
extern uint8_t g_cpu_bus_store_watch;
void cpu_bus_store_watch_settle(void);

// Returns its argument; every generated prologue calls it with the routine's name.
const char *cpu_dbg_funcname(const char *name);

// Write-log scopes, opened and closed around matching routines by the call stack.
int wlog_scope_available(void);
void wlog_scope_enter(const char *name);
void wlog_scope_exit(void);
