// The interpreter tiers: where generated code, entry aliases and the dispatch functions fall
// back to the interpreter when control must continue at an address without a generated
// variant for the current M/X state. Each returns a ZevazeResult.
#pragma once
#include <stdint.h>

#include "runtime/cpu_context.h"

// Interprets from pc as a plain run (exit S = S).
ZevazeResult interp_tier_dispatch(CpuContext *ctx, uint32_t pc);
// A tail jump to target made at site by a routine with entry S exit_s and frame size.
ZevazeResult interp_tier_dispatch_tail(CpuContext *ctx, uint32_t target, uint32_t site,
                                       uint16_t exit_s, uint8_t frame_size);
// Continues at target the rest of a routine entered with exit_s and frame_size; a bail is
// settled by cpu_unresolved_abandon_balanced.
ZevazeResult interp_tier_dispatch_balanced(CpuContext *ctx, uint32_t target, uint32_t site,
                                           uint16_t exit_s, uint8_t frame_size);
// A return to target whose return address was rewritten on the emulated stack.
ZevazeResult interp_tier_dispatch_rewritten_return(CpuContext *ctx, uint32_t target,
                                                   uint32_t site);
// A return to target that no routine owns; a bail puts S back to restore_s.
ZevazeResult interp_tier_dispatch_popped_return(CpuContext *ctx, uint32_t target, uint32_t site,
                                                uint16_t restore_s);
// A call to target from site whose return address (pushed_bytes long) is already pushed;
// the PC at which the call returned is stored in out_return_pc when given.
ZevazeResult interp_tier_run_call_frame(CpuContext *ctx, uint32_t target, uint32_t site,
                                        int pushed_bytes, uint32_t *out_return_pc);
// interp_tier_run_call_frame with 2 pushed bytes and no out-parameter.
ZevazeResult interp_tier_run_call(CpuContext *ctx, uint32_t target, uint32_t site);
// Interprets from pc as an interrupt run (ends at RTI) inside an interrupt context.
ZevazeResult interp_tier_dispatch_interrupt(CpuContext *ctx, uint32_t pc);
// Interprets from site, a jump into a bank the dispatch table does not cover; a bail is settled
// by cpu_unresolved_abandon_balanced.
ZevazeResult interp_tier_dispatch_bank_miss(CpuContext *ctx, uint32_t site, uint16_t exit_s,
                                            uint8_t frame_size);

// ---- tier-2 discovery: where the interpreter was needed and how it went ----
typedef enum Tier2SiteKind {
  kTier2IndirectDispatch = 0,
  kTier2IndirectGoto = 1,
  kTier2BankMiss = 2,
  kTier2CallGap = 3,
  kTier2GotoGap = 4,
} Tier2SiteKind;

// One (site, target, entry M/X, kind); PCs with banks $80-$BF folded to $00-$3F.
typedef struct Tier2Site {
  int32_t site;
  int32_t target;
  uint8_t entry_mx;  // M x 2 + X
  uint8_t kind;
  uint64_t clean_hits;
  uint64_t bail_hits;
  int32_t first_frame, last_frame;
} Tier2Site;

// A work-RAM routine that interpreted code ran, with the bytes it was seen with.
typedef struct Tier2RamRoutine {
  uint32_t entry_pc;
  uint32_t first_caller;
  uint8_t entry_mx;
  uint8_t nondeterministic;
  uint16_t likely_length;  // index + 1 of the first RTI/RTS/RTL byte; 0 = none in 512
  uint32_t hash;           // FNV-1a of likely_length bytes (512 when 0)
  uint64_t hits;
  int32_t first_frame;
  uint8_t bytes[512];
} Tier2RamRoutine;

typedef struct Tier2Counters {
  uint64_t total_tier_hits;
  uint64_t overflowed_tuples;
  uint64_t journal_write_failures;
  uint64_t ram_routine_overflow;
  int32_t distinct_sites;
} Tier2Counters;

// "indirect_dispatch", ... "goto_gap" (any other value reads as "indirect_dispatch"), and
// "M0X0" ... "M1X1".
const char *tier2_site_kind_name(int kind);
const char *tier2_entry_mx_name(int entry_mx);

// Finds or creates the site record and returns its index; -1 when it could not be stored.
// outcome: -1 pending, 1 clean, 0 bail (used only for the journal line of a new record).
int interp_tier_note_site(uint32_t site, uint32_t target, int entry_mx, int kind, int outcome);
// Counts one interpretation's outcome (bridge result: 0 = bail, else clean) and the work-RAM
// routine it reached.
void interp_tier_note_outcome(uint32_t site, uint32_t target, int entry_mx, int kind, int bridge_result);
// Total tier hits.
uint64_t interp_tier_hit_count(void);
// Distinct sites and the clean and bail totals over all sites; null outputs are skipped.
void interp_tier2_stats(int *distinct_sites, uint64_t *clean_hits, uint64_t *bail_hits);
// Read-only views for the coverage manifest.
const Tier2Counters *interp_tier2_counters(void);
const Tier2Site *interp_tier2_site_at(int index);  // NULL past the end
// Forgets every site and work-RAM routine record and zeroes the counters. For tests.
void interp_tier2_reset_records(void);
int interp_tier2_ram_routine_count(void);
const Tier2RamRoutine *interp_tier2_ram_routine_at(int index);  // NULL past the end
