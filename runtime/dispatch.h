// The dispatch table from 24-bit program addresses to generated routines, and the lookups that
// pick the variant for the current M/X state, retry the FastROM mirror and fall back to the
// interpreter tiers. Main thread only.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "runtime/cpu_context.h"

typedef ZevazeResult ZevazeFn(CpuContext *ctx);

// Test seam: when set, it is asked on every call and tail jump of the routine template, on
// every entry alias and on every dispatch lookup; a function it answers for (target,
// M x 2 + X) runs in place of what the table holds. Null in the program; tests install
// recording stand-ins with it. Main thread only.
typedef ZevazeFn *ZvCallOverrideFn(uint32_t target, int mx);
extern ZvCallOverrideFn *g_zv_call_override;

// One known routine address. variant[(M << 1) | X] is null where no variant exists (or its
// routine is not linked in); bit i of variant_set says that variant i was generated for it.
typedef struct DispatchEntry {
  uint32_t pc;
  ZevazeFn *variant[4];
  uint8_t inline_arg_bytes;
  uint8_t variant_set;
} DispatchEntry;
static_assert(sizeof(DispatchEntry) == 48, "DispatchEntry is a 48-byte record");

// A work-RAM routine guard: FNV-1a of the `length` bytes the generated body was made from.
typedef struct RamRoutineGuard {
  uint32_t address;
  uint32_t length;
  uint32_t expected_hash;
} RamRoutineGuard;

// The game's table (sorted by pc, no duplicates) and its guards (sorted by address).
extern const DispatchEntry g_dispatch_table[];
extern const int32_t g_dispatch_table_count;
extern const RamRoutineGuard g_ram_routine_guards[];
extern const int32_t g_ram_routine_guard_count;

// Continues at pc after a return whose target is not the static caller; S is the stack after
// the return, site the returning instruction. With no entry for pc or its mirror: sets S and
// PB and returns 0 (the caller goes on).
ZevazeResult cpu_dispatch_pc_from(CpuContext *ctx, uint32_t pc, uint16_t s, uint32_t site);
// cpu_dispatch_pc_from with site $FFFFFF.
ZevazeResult cpu_dispatch_pc(CpuContext *ctx, uint32_t pc, uint16_t s);
// A JSR from site: pushes site + 2 and calls target's variant or the interpreter.
ZevazeResult cpu_dispatch_call_pc(CpuContext *ctx, uint32_t target, uint32_t site);
// A call whose return address (pushed_size 2 or 3) the caller already pushed.
ZevazeResult cpu_dispatch_call_pc_pushed(CpuContext *ctx, uint32_t target, uint32_t site,
                                         int pushed_size, uint32_t *out_return_pc);
// A call made by the interpreter bridge; 0 when no variant can run.
ZevazeResult cpu_dispatch_pc_paired(CpuContext *ctx, uint32_t target, int pushed_size);
// 1 when a guarded variant exists for target (or its mirror) in ctx's M/X state, else 0.
int cpu_dispatch_has_entry(CpuContext *ctx, uint32_t target);
// The entry's inline-argument byte count for target or its mirror; 0 without an entry.
int cpu_dispatch_inline_arg_bytes(uint32_t target);
// 1 to refuse a work-RAM routine whose bytes no longer match its guard (or have none).
int cpu_dispatch_ram_guard_reject(CpuContext *ctx, uint32_t pc);
// Installs another program's tables for every lookup; a null table restores the game's.
void cpu_select_program(const DispatchEntry *table, int32_t count, const RamRoutineGuard *guards,
                        int32_t guard_count);
// The found and missing counters (null outputs are skipped).
void cpu_dispatch_found_totals(uint64_t *found, uint64_t *missing);
// The dispatch event log is compiled out.
int cpu_dispatch_log_count(void);
const void *cpu_dispatch_log_at(int index);
void CpuDispatchLogDumpJson(FILE *file);
