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
