// Return contexts and non-local returns: the state with which generated code and the
// interpreter tiers settle a routine that was entered by a tail jump, that returns straight to
// an older caller, or whose code ends where no return can be followed. Main thread only.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "runtime/cpu_context.h"

// Interrupt-context depth: entered by the interrupt aliases and tiers, 0 outside handlers.
void cpu_interrupt_context_enter(void);
// Leaves one level; stays at 0 when already 0.
void cpu_interrupt_context_leave(void);
// 1 while the depth is not 0.
int cpu_interrupt_context_active(void);

// Records the pending tail-call return context (S, pushed-return size); a new one replaces
// the old. Generated code calls it right before a tail jump with its own entry S and size.
void cpu_tailcall_inherit_return_context(uint16_t s, uint8_t size);
// Takes the pending context. With out_s null the innermost frame's host-return-valid flag is
// cleared first (the yield path's form). With nothing pending returns 0 and writes nothing;
// otherwise writes S and size where given, clears the pending flag, marks the innermost frame
// as a tail frame when out_s was given, and returns 1.
int cpu_take_tailcall_return_context(uint16_t *out_s, uint8_t *out_size);

// Caller-owned copy of the pending tail-call context.
typedef struct CpuTailcallContext {
  uint8_t pending;
  uint16_t s;
  uint8_t size;
} CpuTailcallContext;
// Copy the pending context into / back from a record; a null record does nothing.
void cpu_tailcall_context_save(CpuTailcallContext *record);
void cpu_tailcall_context_restore(const CpuTailcallContext *record);
// Drops the pending context and the interrupt depth (each frame start).
void cpu_return_context_reset(void);

// Skip count for a return whose S before the pulls (s0) is not the returning routine's entry
// S: the result that makes the frames above the older frame with entry S = s0 unwind, so that
// frame's caller resumes. -1 when the depth is not 2..64 or no such frame exists.
int32_t cpu_resolve_ancestor_skip(uint16_t s0);
// Skip count after interpreted code returned and left S at s1: unwinds to the frame whose
// pushed return address that return consumed (entry S + size = s1). -1 when none.
int32_t cpu_resolve_post_return_skip(uint16_t s1);

// A routine that ended without a return that can be followed: counts the site, reports its
// first hit, sets S := entry_s + frame_size and returns 0 (the caller continues as if it had
// returned). A frame size of 1 is taken as 0 with a once-only warning.
ZevazeResult cpu_unresolved_abandon_balanced(CpuContext *ctx, uint32_t site, uint16_t entry_s,
                                             uint8_t frame_size);
// Writes the abandon statistics as the "unresolved_abandons" member of a JSON report.
void CpuUnresolvedAbandonDumpJson(FILE *file);
// Abandon totals, for reports and tests (null outputs are skipped).
void cpu_unresolved_abandon_totals(uint64_t *total_hits, int32_t *distinct_sites,
                                   uint64_t *overflowed_hits);
// Hits recorded for one site; 0 when the site is not recorded.
uint64_t cpu_unresolved_abandon_site_hits(uint32_t site);

// Prints the recompiled-call frames, innermost first, marking frames whose entry S equals
// match_s (when not 0); flushes the file.
void zevaze_dump_frame_array(FILE *file, uint16_t match_s);
// No call-snapshot ring exists: always 0.
int zevaze_snap_lookup(void);
