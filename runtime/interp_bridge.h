// The interpreter bridge and scheduler: runs 65816 code in the interpreter where the generated
// routines do not reach, bounces every interpreted call whose target has a dispatch entry into
// the generated routine, and takes yields from generated code back into interpretation. The
// host's frame entry runs the game's top level through interp_bridge_run_scheduler; the
// interpreter tiers run stretches of code through interp_bridge_enter.
//
// Bridge result of every run: 0 = bailed (step cap, or a contained unwind in a scheduler run);
// 1 = ended normally; k + 2 = a bounced routine answered ZevazeResult k >= 1 inside a nested
// plain run (the caller returns k). A yield is signalled by g_bridge_yield_pending, never by
// the result.
//
// Main thread only. Runs nest (a bounced routine may call a tier, which starts a nested run);
// the module state is saved and restored around each run and each bounce. When the watchdog
// long-jumps out of a run, the outermost run catches the jump on its way through, clears the
// run state (so nothing later mistakes the abandoned run for a live one) and passes the jump on.
#pragma once
#include <stdint.h>

#include "runtime/cpu_context.h"

// ---- module state (read by generated code, the tiers, the bus and snapshots) ----
extern int g_bridge_lle_depth;          // scheduler and until-quiescent runs in progress
extern int g_bridge_nesting;            // runs in progress of any kind
extern uint8_t g_bridge_active;         // 1 while any run is in progress
extern uint16_t g_bridge_exit_s;        // exit S of the innermost run
extern uint8_t g_bridge_scheduler_mode; // the innermost run is a scheduler-kind run
extern int g_bridge_bounce_frame;       // ZevazeStack depth when the innermost bounce began; -1
extern int g_bridge_bounce_depth;       // g_bridge_nesting when it began; 0 when none
extern uint32_t g_bridge_resume_pc;     // where the caller should resume the scheduler
extern uint32_t g_bridge_took_wai;
extern uint8_t g_bridge_took_quiescent;
extern uint64_t g_bridge_master_deadline;  // 0 = none
extern uint8_t g_bridge_deadline_hit;
extern uint8_t g_bridge_yield_pending;
extern uint32_t g_bridge_yield_resume_pc;
extern int g_bridge_yield_depth;
extern uint32_t g_bridge_yield_by_deadline;
extern int g_bridge_aot_policy;         // -1 = the environment decides, 0 = no bounces, 1 = bounce
extern int g_bridge_lle_interp_target;  // a PC never bounced into; -1 = none
extern int g_interp_apu_driving;        // 1 while interpreted code runs, 0 during a bounce
extern uint32_t g_interp_wlog_pc24;     // PC of the interpreted instruction (LUMACART_WLOG_STATE)

// ---- entry points ----
// A plain run from pc: ends when an RTS or RTL leaves S above the S at entry.
int interp_bridge_run(CpuContext *cpu, uint32_t pc);
// A scheduler run from pc: ends at poll_pc once the byte at poll_addr is 0, at WAI or at a
// recognised idle loop.
int interp_bridge_run_scheduler(CpuContext *cpu, uint32_t pc, uint32_t poll_pc, uint32_t poll_addr);
// The same with the wanted poll value given.
int interp_bridge_run_loop(CpuContext *cpu, uint32_t pc, uint32_t poll_pc, uint32_t poll_addr,
                           uint8_t want);
// A scheduler-kind run without a poll point (poll PC -2) that runs until the code stops making
// progress: it ends with 1 at a due interrupt (I = 0), at the master deadline, at WAI or at an
// idle loop (runtime/quiescent.h; g_bridge_resume_pc tells where to go on), and with 0 at the
// step cap, which counts only steps since the last write or changing hardware read.
int interp_bridge_run_until_quiescent(CpuContext *cpu, uint32_t pc);
// An interrupt run: ends at RTI; RTS and RTL do not end it.
int interp_bridge_run_interrupt(CpuContext *cpu, uint32_t pc);
// A plain run with the resume flag and a list of PCs at which it stops.
int interp_bridge_resume_task(CpuContext *cpu, uint32_t pc, uint16_t exit_s,
                              const uint32_t *stop_pcs, int stop_count);
// The common entry: poll_pc is 0 (plain or interrupt), -2 (until quiescent) or a 24-bit PC
// (scheduler). out_first_pc receives the PC after the first instruction, out_return_pc the PC
// at which a plain run returned; both may be null.
int interp_bridge_enter(CpuContext *cpu, uint32_t pc, uint16_t exit_s, uint32_t *out_first_pc,
                        uint32_t *out_return_pc, int32_t poll_pc, uint32_t poll_addr, uint8_t want,
                        int resume, const uint32_t *stop_pcs, int stop_count, int interrupt);

// ---- for generated code ----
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

// ---- accessors and settings ----
uint32_t interp_bridge_lle_resume_pc(void);
void interp_bridge_set_lle_resume_pc(uint32_t pc);
// Why the last scheduler run ended; each returns its flag and clears it.
uint32_t interp_bridge_lle_took_wai(void);
int interp_bridge_lle_took_quiescent(void);
// Master-clock deadline of scheduler runs inside bounces; 0 turns it off.
void interp_bridge_set_master_deadline(uint64_t deadline);
// Negative: the environment (LUMACART_LLE_BOUNCE) decides; 0: scheduler runs never bounce;
// positive: they bounce.
void interp_bridge_set_scheduler_aot_policy(int policy);
// PCs that calls are never bounced into: keeps the first min(count, 16), masked to 24 bits.
void interp_bridge_set_lle_bounce_exclusions(const uint32_t *pcs, int count);
// A function run before the instruction at pc (bit 23 ignored). A null hook clears the whole
// table; a pc already present gets the new hook; a full table (192) ignores the request with
// one message.
typedef void InterpBridgePreOpcodeHook(CpuContext *cpu, uint32_t pc);
void interp_bridge_set_pre_opcode_hook(uint32_t pc, InterpBridgePreOpcodeHook *hook);
// For a hook: continue the step at pc instead.
void interp_bridge_pre_opcode_redirect(uint32_t pc);
// 1 when pc is listed in the LLE target file (LUMACART_LLE_INTERP_TARGET_FILE, loaded on
// first use; a file that cannot be read lists nothing and lines without a hex number are
// skipped), else 0.
int rtl_aot_node_denied(uint32_t pc);
// An empty opcode hook; returns 0.
int interp816_opcode_hook(void);
