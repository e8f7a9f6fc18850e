// The interpreter bridge's calls for generated code: the scheduler deadline, yields back to
// the scheduler and the tests that decide whether a return belongs to interpreted code.
#pragma once
#include <stdint.h>

#include "runtime/cpu_context.h"

// 1 (and notes that the deadline asked for the yield) when a scheduler run is in progress
// inside a bounce, a master-clock deadline is set and ctx's master clock has reached it;
// 0 otherwise, also for a null context.
int interp_bridge_lle_master_deadline_reached(CpuContext *ctx);
// Starts a yield that the scheduler resumes at resume_pc; returns kZevazeYield.
ZevazeResult interp_bridge_lle_yield_unwind(CpuContext *ctx, uint32_t resume_pc);
// 1 while a scheduler (or until-quiescent) run is in progress.
int interp_bridge_in_lle_scheduler(void);
// 1 when a return with S s_before before its pull and s_after after it belongs to the
// interpreted code that bounced into the running generated routines.
int interp_bridge_return_targets_owner(uint16_t s_before, uint16_t s_after);
// 1 when a bounce is in progress and the recompiled frames above it all share its entry S.
int interp_bridge_has_direct_paired_bounce(void);
