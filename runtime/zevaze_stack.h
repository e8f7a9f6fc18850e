// The runtime's record of generated-routine activations in progress: one frame per active
// routine, pushed at its entry and popped on every way out. It names the running routine,
// keeps each activation's entry S and return bookkeeping for non-local returns, and lets the
// watchdog and the stack-cap abort print the chain of active routines. Main thread only.
#pragma once
#include <stdint.h>
#include <stdio.h>

enum { kZevazeStackCapacity = 64 };

// Depth: the number of recorded frames, 0 to 64. The innermost frame is at depth - 1.
extern int32_t g_zevaze_stack_top;
// Per frame: the routine's name (not copied: generated names are constant strings).
extern const char *g_zevaze_stack[kZevazeStackCapacity];
// Per frame: entry S (replaced by the inherited S for a routine entered by a tail jump).
extern uint16_t g_cpu_entry_s[kZevazeStackCapacity];
// Per frame: 1 until a yield begins in that frame; only such frames take non-local returns.
extern uint8_t g_zevaze_host_return_valid[kZevazeStackCapacity];
// Per frame: 1 when the routine was entered by a tail jump.
extern uint8_t g_zevaze_tail[kZevazeStackCapacity];
// Per frame: the pushed-return size at the push (2 or 3, else 0).
extern uint8_t g_zevaze_pushed_size[kZevazeStackCapacity];
// Activations that found the stack full and were not recorded. Their pops are matched
// against this count first, so a routine above the cap never removes a recorded frame.
extern int32_t g_zevaze_stack_unrecorded;
// The running routine's name; "(none)" when no frame is active.
extern const char *g_last_zevaze_func;

// Pushes one frame for `name`, recording g_cpu's S and pushed-return size. With the stack
// full: aborts through zevaze_stack_cap_abort when LUMACART_STACK_CAP_ABORT is present in
// the environment, else records nothing (the activation is counted as unrecorded) and only
// renames g_last_zevaze_func.
void ZevazeStackPush(const char *name);
// Pops the innermost activation: an unrecorded one first, else the innermost frame.
// At depth 0 it only sets g_last_zevaze_func to "(none)".
void ZevazeStackPop(void);
// The same as ZevazeStackPop, under the name used on yield paths.
void ZevazeStackPopYield(void);
// 1 when the innermost activation owns the innermost recorded frame (the stack holds a
// frame and no activation above it went unrecorded), else 0.
int zevaze_stack_top_is_current(void);
// Clears the whole stack (depth 0, no unrecorded activations, "(none)"). Called at each
// frame start.
void zevaze_stack_reset(void);
// Prints "Zevaze call stack (%d deep):" and one line per frame, innermost first, to stderr.
void ZevazeStackDump(void);
// Prints "[recomp-stack-cap]" with the name that did not fit, the dump, and aborts.
[[noreturn]] void zevaze_stack_cap_abort(const char *name, int depth);
// Report hooks of the stack-balance auditor, which is switched off: they only say so.
void ZevazeStackBalDumpStderr(void);
void ZevazeStackBalDumpJson(FILE *file);
