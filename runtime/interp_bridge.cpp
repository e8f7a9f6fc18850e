// The interpreter bridge and scheduler.
//
// [SECTION] Module state
// [SECTION] Switches, the LLE target list, run names, pre-opcode hooks
// [SECTION] Calls from generated code
// [SECTION] The run loop
// [SECTION] Entering a run and the entry points
#include "runtime/interp_bridge.h"

#include <errno.h>
#include <setjmp.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hw/cart.h"
#include "hw/snes.h"
#include "runtime/bridge_bus.h"
#include "runtime/bus_pages.h"
#include "runtime/dispatch.h"
#include "runtime/interp816.h"
#include "runtime/interp_tier.h"
#include "runtime/quiescent.h"
#include "runtime/return_context.h"
#include "runtime/watchdog.h"
#include "runtime/zevaze_stack.h"

// Together with the SA-1 check, these two decide whether a step's master delta goes into
// g_bridge_apu_pend: it does unless the board has an SA-1, the frame timeline is active and
// extended frame timing is off.
int rtl_apu_frame_timeline_active(void);
int rtl_apu_extended_frame_timing(void);

// ---------------------------------------------------------------------------------------
// [SECTION] Module state
// ---------------------------------------------------------------------------------------

int g_bridge_lle_depth;
// Depth of interp_bridge_enter calls now on the stack; 1 marks the outermost run, the only one
// that installs the watchdog landing.
int g_bridge_nesting;
// 1 while any run is in progress, restored on exit; interp_bridge_return_targets_owner answers 0
// while it is clear.
uint8_t g_bridge_active;
// The innermost run's exit S, compared against S as a signed 16-bit difference by the bounce code
// and interp_bridge_return_targets_owner.
uint16_t g_bridge_exit_s;
// 1 while the innermost run has a poll_pc (scheduler, loop or until-quiescent), 0 for plain,
// interrupt and resumed runs.
uint8_t g_bridge_scheduler_mode;
// g_zevaze_stack_top at the innermost bounce into generated code, -1 when no bounce is active;
// saved and restored around each bounce.
int g_bridge_bounce_frame = -1;
// g_bridge_nesting of the run that made the innermost bounce, 0 outside any bounce; deadlines and
// yields need it above 0.
int g_bridge_bounce_depth;
// Where a scheduler-kind run stopped (idle loop, poll point, WAI, deadline yield) or where a
// non-interrupt run hit the step cap.
uint32_t g_bridge_resume_pc;
// Set when a scheduler-kind run ended at WAI; interp_bridge_lle_took_wai reads and clears it.
uint32_t g_bridge_took_wai;
// Read and cleared by interp_bridge_lle_took_quiescent.
uint8_t g_bridge_took_quiescent;
// Master clock at which a bounced call inside a scheduler-kind run should yield; 0 disables the
// check.
uint64_t g_bridge_master_deadline;
// Latched by interp_bridge_lle_master_deadline_reached and moved into g_bridge_yield_by_deadline
// when the yield is recorded.
uint8_t g_bridge_deadline_hit;
// A yield recorded by interp_bridge_lle_yield_unwind and not yet taken by the run that owns it;
// the next three fields describe it.
uint8_t g_bridge_yield_pending;
uint32_t g_bridge_yield_resume_pc;
int g_bridge_yield_depth;
uint32_t g_bridge_yield_by_deadline;
// -1 defers to LUMACART_LLE_BOUNCE; 0 keeps scheduler-kind runs interpreting into called code, 1
// lets them bounce.
int g_bridge_aot_policy = -1;
// A single 24-bit call target always interpreted rather than bounced, from
// LUMACART_LLE_INTERP_TARGET; -1 when none.
int g_bridge_lle_interp_target = -1;

// PB:PC of the step in progress, stored only while LUMACART_WLOG_STATE is set.
uint32_t g_interp_wlog_pc24;

// Sorted 24-bit addresses from LUMACART_LLE_INTERP_TARGET_FILE, owned for the life of the process;
// the load happens once, on first need.
static uint32_t *s_lle_targets;
static int s_lle_target_count;
static int s_lle_loaded;

// Exclusion list size, pre-opcode hook table size and run-name hash table size (a power of two, so
// the modulo in run_name stays cheap).
enum { kMaxExclusions = 16, kMaxPreOpcodeHooks = 192, kRunNameSlots = 4096 };
static uint32_t s_exclusions[kMaxExclusions];
static int s_exclusion_count;

// A callback run before the opcode at pc; the match ignores bit 23 of the address.
typedef struct PreOpcodeHook {
  uint32_t pc;  // 23 bits
  InterpBridgePreOpcodeHook *hook;
} PreOpcodeHook;
static PreOpcodeHook s_hooks[kMaxPreOpcodeHooks];
static int s_hook_count;
static int s_hook_full_reported;
// Set by interp_bridge_pre_opcode_redirect from inside a hook; the run loop clears it before each
// hook call and then moves PC to s_redirect_pc.
static uint8_t s_redirect_requested;
static uint32_t s_redirect_pc;

// One slot of the open-addressed table in run_name; name holds "interp@$XXXXXX" and its terminator
// within 20 bytes.
typedef struct RunName {
  uint8_t used;
  uint32_t pc;
  char name[20];
} RunName;
static RunName s_run_names[kRunNameSlots];

// Line counters that cap each kind of diagnostic print.
static int s_nlr_lines;
static int s_cap_lines;
// Starts at a value no 24-bit PC can equal, so the first cap report always prints its [diag] line.
static uint32_t s_last_diag_pc = 0xFFFFFFFF;
static int s_yield_diag_lines;
static int s_low_exec_lines;
static int s_cop_lines;
static int s_c2_lines;

// The trace ring's entries before step `steps`, oldest first, at most `max` of them.
static void print_prior(const InterpBridgeTraceEntry *ring, long steps, int max) {
  // The ring holds 256 entries indexed by step & 255; with steps = 100 and max = 64 it prints
  // steps 36 to 99.
  long from = steps > max ? steps - max : 0;
  for (long i = from; i < steps; i++) fprintf(stderr, " $%06X/%02X", ring[i & 255].pc, ring[i & 255].op);
  fprintf(stderr, "\n");
}

// Prints the three code bytes after pc (wrapping inside the bank) and, on S-DD1 carts only, the
// bytes at $004804-$004807, else $FF for each.
static void c2_watch_line(CpuContext *cpu, const Interp816 *it, uint32_t pc, uint8_t op) {
  uint8_t b[3], r[4];
  for (int i = 0; i < 3; i++)
    b[i] = interp_bridge_bus_read8(cpu, (pc & 0xFF0000) | (uint16_t)(pc + 1 + i));
  int sdd1 = g_snes && g_snes->cart && g_snes->cart->type == kCartSdd1;
  for (int i = 0; i < 4; i++) r[i] = sdd1 ? interp_bridge_bus_read8(cpu, 0x004804 + (uint32_t)i) : 0xFF;
  fprintf(stderr,
          "[c2w] f=%d pc=$%06X m=%u x=%u e=%u db=$%02X sp=$%04X a=$%04X b=%02X %02X %02X %02X r4804=%02X "
          "r4805=%02X r4806=%02X r4807=%02X\n",
          snes_frame_counter, pc, it->regs.flag_m, it->regs.flag_x, it->regs.flag_e, it->regs.db, it->regs.s,
          it->regs.a, op, b[0], b[1], b[2], r[0], r[1], r[2], r[3]);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Switches, the LLE target list, run names, pre-opcode hooks
// ---------------------------------------------------------------------------------------

static long step_cap(void) {
  // Parsed once and cached; unset or empty gives 2,000,000 steps, and anything at or below 1000
  // (including text that strtol reads as 0) becomes 1000.
  static long cap = -1;
  if (cap < 0) {
    const char *v = getenv("LUMACART_INTERP_STEP_CAP");
    long n = v && *v ? strtol(v, NULL, 10) : 2000000;
    cap = n <= 1000 ? 1000 : n;
  }
  return cap;
}

// Cached; set when the variable exists with a value not beginning with '0', which turns off the
// idle-loop detector of scheduler runs.
static int no_pollgate(void) {
  static int v = -1;
  if (v < 0) {
    const char *e = getenv("LUMACART_NO_POLLGATE");
    v = e && e[0] != '0';
  }
  return v;
}

// Cached; bouncing is on unless the variable's value begins with '0'.
static int env_lle_bounce(void) {
  static int v = -1;
  if (v < 0) {
    const char *e = getenv("LUMACART_LLE_BOUNCE");
    v = !(e && e[0] == '0');
  }
  return v;
}

// Three-way compare without subtraction, so values far apart cannot overflow the int result.
static int cmp_u32(const void *a, const void *b) {
  uint32_t x = *(const uint32_t *)a, y = *(const uint32_t *)b;
  return x < y ? -1 : x > y;
}

// Runs once per process even if the file is missing; lines that do not parse as hex are skipped
// and each value is masked to 24 bits.
static void load_lle_targets(void) {
  if (s_lle_loaded) return;
  s_lle_loaded = 1;
  const char *t = getenv("LUMACART_LLE_INTERP_TARGET");
  if (t && *t) g_bridge_lle_interp_target = (int)(strtoul(t, NULL, 16) & 0xFFFFFF);
  const char *path = getenv("LUMACART_LLE_INTERP_TARGET_FILE");
  if (!path || !*path) return;
  FILE *f = fopen(path, "r");
  if (!f) {
    fprintf(stderr, "[interp_bridge] LLE target file %s: %s\n", path, strerror(errno));
    return;
  }
  // Starts with 256 entries and doubles; if malloc fails the loop never runs and nothing is
  // installed.
  int capacity = 256;
  uint32_t *list = (uint32_t *)malloc(sizeof(uint32_t) * (size_t)capacity);
  int count = 0;
  char line[64];
  while (list && fgets(line, sizeof line, f)) {
    unsigned long v;
    if (sscanf(line, "%lx", &v) != 1) continue;
    if (count == capacity) {
      uint32_t *grown = (uint32_t *)realloc(list, sizeof(uint32_t) * (size_t)capacity * 2);
      // On a failed realloc the entries read so far are kept and reading stops.
      if (!grown) break;
      list = grown;
      capacity *= 2;
    }
    list[count++] = (uint32_t)(v & 0xFFFFFF);
  }
  fclose(f);
  // An empty file leaves the list unset, so in_target_list answers 0.
  if (!list || count == 0) {
    free(list);
    return;
  }
  // Sorted so in_target_list can binary-search; duplicates do no harm to the search.
  qsort(list, (size_t)count, sizeof *list, cmp_u32);
  s_lle_targets = list;
  s_lle_target_count = count;
}

// Binary search on the sorted list; a zero count answers 0 without touching the array.
static int in_target_list(uint32_t pc) {
  int lo = 0, hi = s_lle_target_count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (s_lle_targets[mid] < pc)
      lo = mid + 1;
    else if (s_lle_targets[mid] > pc)
      hi = mid;
    else
      return 1;
  }
  return 0;
}

// Loads the list lazily, so this works before any run has started.
int rtl_aot_node_denied(uint32_t pc) {
  load_lle_targets();
  return in_target_list(pc & 0xFFFFFF);
}

// Linear probing from slot (pc * 2481) mod 4096; e.g. pc $008000 starts at slot 0. Names are never
// removed, so a returned pointer stays valid for ZevazeStackPush and g_last_zevaze_func.
static const char *run_name(uint32_t pc) {
  for (uint32_t i = 0; i < kRunNameSlots; i++) {
    RunName *slot = &s_run_names[(pc * 2481u + i) % kRunNameSlots];
    if (!slot->used) {
      slot->used = 1;
      slot->pc = pc;
      snprintf(slot->name, sizeof slot->name, "interp@$%06X", pc);
      return slot->name;
    }
    if (slot->pc == pc) return slot->name;
  }
  // Reached only when all 4096 slots hold other PCs; every such PC shares this one name.
  return "interp@(table full)";
}

// A null hook clears every registered hook, not only the one at pc.
void interp_bridge_set_pre_opcode_hook(uint32_t pc, InterpBridgePreOpcodeHook *hook) {
  if (!hook) {
    s_hook_count = 0;
    return;
  }
  // Masked to 23 bits, matching how the run loop compares hooks against PB:PC.
  pc &= 0x7FFFFF;
  for (int i = 0; i < s_hook_count; i++) {
    if (s_hooks[i].pc == pc) {
      s_hooks[i].hook = hook;
      return;
    }
  }
  // A full table ignores the new hook and reports it once per process.
  if (s_hook_count == kMaxPreOpcodeHooks) {
    if (!s_hook_full_reported) {
      s_hook_full_reported = 1;
      fprintf(stderr, "[interp_bridge] pre-opcode hook table full (%d); pc=$%06X ignored\n",
              kMaxPreOpcodeHooks, pc);
    }
    return;
  }
  s_hooks[s_hook_count].pc = pc;
  s_hooks[s_hook_count].hook = hook;
  s_hook_count++;
}

// Has an effect only when called from a hook the run loop is invoking; the loop then restarts hook
// matching at the new address.
void interp_bridge_pre_opcode_redirect(uint32_t pc) {
  s_redirect_pc = pc & 0xFFFFFF;
  s_redirect_requested = 1;
}

// Always answers 0.
int interp816_opcode_hook(void) { return 0; }

uint32_t interp_bridge_lle_resume_pc(void) { return g_bridge_resume_pc; }
void interp_bridge_set_lle_resume_pc(uint32_t pc) { g_bridge_resume_pc = pc & 0xFFFFFF; }
// Read-and-clear, so each WAI end is reported to one caller.
uint32_t interp_bridge_lle_took_wai(void) {
  uint32_t v = g_bridge_took_wai;
  g_bridge_took_wai = 0;
  return v;
}
int interp_bridge_lle_took_quiescent(void) {
  int v = g_bridge_took_quiescent;
  g_bridge_took_quiescent = 0;
  return v;
}
void interp_bridge_set_master_deadline(uint64_t deadline) { g_bridge_master_deadline = deadline; }
// Clamps to -1, 0 or 1.
void interp_bridge_set_scheduler_aot_policy(int policy) {
  g_bridge_aot_policy = policy < 0 ? -1 : policy > 0 ? 1 : 0;
}
// A null list or negative count empties the list; more than 16 entries are cut to 16.
void interp_bridge_set_lle_bounce_exclusions(const uint32_t *pcs, int count) {
  if (!pcs || count < 0) count = 0;
  if (count > kMaxExclusions) count = kMaxExclusions;
  for (int i = 0; i < count; i++) s_exclusions[i] = pcs[i] & 0xFFFFFF;
  s_exclusion_count = count;
}

// Compares only the low 23 bits of each stored address.
static int excluded(uint32_t t23) {
  for (int i = 0; i < s_exclusion_count; i++)
    if ((s_exclusions[i] & 0x7FFFFF) == t23) return 1;
  return 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Calls from generated code
// ---------------------------------------------------------------------------------------

int interp_bridge_lle_master_deadline_reached(CpuContext *ctx) {
  // True only inside a scheduler-kind run that is bouncing into generated code, with a nonzero
  // deadline the master clock has reached; latches g_bridge_deadline_hit for the yield that should
  // follow.
  if (!ctx) return 0;
  if (g_bridge_lle_depth > 0 && g_bridge_bounce_depth > 0 && g_bridge_master_deadline &&
      ctx->master_clock >= g_bridge_master_deadline) {
    g_bridge_deadline_hit = 1;
    return 1;
  }
  return 0;
}

static void yield_clear(void) {
  g_bridge_yield_pending = 0;
  g_bridge_yield_depth = 0;
  g_bridge_yield_by_deadline = 0;
  g_bridge_deadline_hit = 0;
}

// LUMACART_TRAP_YIELD is read once as a hex range "lo-hi"; yields whose resume PC falls in it are
// printed.
ZevazeResult interp_bridge_lle_yield_unwind(CpuContext *ctx, uint32_t resume_pc) {
  static int trap_read;
  static unsigned long trap_lo, trap_hi;
  static int trap_on;
  if (!trap_read) {
    trap_read = 1;
    const char *v = getenv("LUMACART_TRAP_YIELD");
    trap_on = v && sscanf(v, "%lx-%lx", &trap_lo, &trap_hi) == 2;
  }
  resume_pc &= 0xFFFFFF;
  if (trap_on && resume_pc >= trap_lo && resume_pc <= trap_hi)
    fprintf(stderr, "[trap-yield] f%d resume=$%06X S=$%04X func=%s deadline=%d depth=%d\n",
            snes_frame_counter, resume_pc, ctx ? ctx->s : 0, g_last_zevaze_func, g_bridge_deadline_hit,
            g_bridge_bounce_depth);
  // Drops any pending tail-call return context before the generated code unwinds.
  cpu_take_tailcall_return_context(NULL, NULL);
  g_bridge_yield_pending = 1;
  g_bridge_yield_resume_pc = resume_pc;
  // Records which nesting level owns the yield, so only the run at that level in
  // interp_bridge_run_core takes it; runs above it pass it outward.
  g_bridge_yield_depth = g_bridge_bounce_depth;
  g_bridge_yield_by_deadline = g_bridge_deadline_hit;
  g_bridge_deadline_hit = 0;
  return kZevazeYield;
}

int interp_bridge_in_lle_scheduler(void) { return g_bridge_lle_depth > 0; }

// 1 when a bounce is active and its frame is unset or just below the stack top; otherwise 1 only
// if every frame from the bounce frame to the top was entered with the same S.
int interp_bridge_has_direct_paired_bounce(void) {
  if (g_bridge_bounce_depth < 1) return 0;
  int bf = g_bridge_bounce_frame;
  int top = g_zevaze_stack_top;
  if (bf == -1 || bf == top - 1) return 1;
  if (bf < 0 || bf >= top) return 0;
  for (int i = bf; i < top; i++)
    if (g_cpu_entry_s[i] != g_cpu_entry_s[bf]) return 0;
  return 1;
}

// Needs an active bounce with a valid frame inside an active run, and s_before strictly above the
// bounce frame's entry S; e.g. entry S $01F0 with s_before $01EE gives a signed difference of -2
// and answers 0.
int interp_bridge_return_targets_owner(uint16_t s_before, uint16_t s_after) {
  int bf = g_bridge_bounce_frame;
  if (g_bridge_bounce_depth < 1 || bf < 0 || bf >= g_zevaze_stack_top || !g_bridge_active) return 0;
  uint16_t be = g_cpu_entry_s[bf];
  if (s_before == be || (int16_t)(uint16_t)(s_before - be) < 0) return 0;
  // In scheduler mode that is enough; otherwise S after the return must also be at or below the
  // run's exit S.
  if (g_bridge_scheduler_mode) return 1;
  return (int16_t)(uint16_t)(s_after - g_bridge_exit_s) <= 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] The run loop
// ---------------------------------------------------------------------------------------

static inline uint32_t pbpc(const Interp816 *it) { return (uint32_t)it->regs.pb << 16 | it->regs.pc; }

// Splits a 24-bit address into PB and PC; bits above 23 are dropped.
static inline void set_pbpc(Interp816 *it, uint32_t pc) {
  it->regs.pb = (uint8_t)(pc >> 16);
  it->regs.pc = (uint16_t)pc;
}

// Code byte n after pc in the same bank, read without timing.
static inline uint8_t peek(CpuContext *cpu, uint32_t pc, int n) {
  // The offset wraps inside the bank: pc $80FFFF with n = 1 reads $800000.
  return interp_bridge_bus_read8(cpu, (pc & 0xFF0000) | (uint16_t)(pc + n));
}

// Every normal end copies the registers back to the CPU context and flushes pending sound cycles
// before returning.
static inline int finish(CpuContext *cpu, const Interp816 *it, int result) {
  interp_bridge_regs_to_cpu(it, cpu);
  interp_bridge_flush_apu(cpu);
  return result;
}

// Two-bit M/X index (M in bit 1, X in bit 0) handed to interp_tier_note_outcome.
static inline int mx_of(const CpuContext *cpu) { return (cpu->flag_m ? 2 : 0) | (cpu->flag_x ? 1 : 0); }

static int sa1_board_present(void) {
  return g_snes && g_snes->cart && g_snes->cart->type == kCartSa1 && g_snes->cart->sa1;
}

// Idle loops the scheduler leaves instead of interpreting: 1 with *resume set when the code at
// pc is one; *target_exit is set for the joypad-wait form, which ends at the branch target.
// 0 when idle_loop_exit at pc, whose first byte is b0, surely answers 0 after its first
// peek alone.
// The addresses among them (all in $E000-$FFFF of a bank); the rest are told by b0 and Z.
static inline int idle_loop_pc(uint32_t pc) {
  // One unsigned compare rejects everything outside $E02C-$E609: lo = $8000 gives $8000 - $E02C =
  // $9FD4 as uint16, above $05DD, so 0.
  uint16_t lo = (uint16_t)pc;
  if ((uint16_t)(lo - 0xE02C) > 0xE609 - 0xE02C) return 0;
  return lo == 0xE02C || lo == 0xE06B || lo == 0xE50D || lo == 0xE526 || lo == 0xE609;
}

// A prefilter for idle_loop_exit: when it answers 0, neither of idle_loop_exit's byte-driven forms
// can match and pc is none of its listed addresses.
static inline int idle_loop_candidate(uint32_t pc, uint8_t b0, int flag_z) {
  if (b0 == 0xCD || (b0 == 0xF0 && flag_z)) return 1;
  return idle_loop_pc(pc);
}

static int idle_loop_exit(CpuContext *cpu, Interp816 *it, uint32_t pc, uint32_t *resume,
                          int *target_exit) {
  uint16_t lo = (uint16_t)pc;
  uint8_t b0 = peek(cpu, pc, 0);
  // First form: LDA or BIT absolute, then BPL or BMI with offset $FB (-5), which branches from pc
  // + 5 back to pc. It exits when bit 7 of the byte at DB:operand+1 would keep the branch taken,
  // so the loop would spin.
  if (lo == 0xE02C || lo == 0xE06B || lo == 0xE50D || lo == 0xE526 || lo == 0xE609) {
    uint8_t b3 = peek(cpu, pc, 3), b4 = peek(cpu, pc, 4);
    if ((b0 == 0xAD || b0 == 0x2C) && (b3 == 0x10 || b3 == 0x30) && b4 == 0xFB) {
      uint16_t operand = (uint16_t)(peek(cpu, pc, 1) | peek(cpu, pc, 2) << 8);
      uint32_t hi_addr = ((uint32_t)it->regs.db << 16 | operand) + 1;
      int bit15 = interp_bridge_bus_read8(cpu, hi_addr & 0xFFFFFF) >> 7;
      if ((b3 == 0x30 && bit15) || (b3 == 0x10 && !bit15)) {
        *resume = pc;
        return 1;
      }
    }
  }
  // Second form: CMP absolute then BEQ -5; A (only its low byte with M = 1) equal to memory means
  // the branch would be taken again.
  if (b0 == 0xCD && peek(cpu, pc, 3) == 0xF0 && peek(cpu, pc, 4) == 0xFB) {
    uint16_t operand = (uint16_t)(peek(cpu, pc, 1) | peek(cpu, pc, 2) << 8);
    uint32_t addr = (uint32_t)it->regs.db << 16 | operand;
    uint16_t mem = interp_bridge_bus_read8(cpu, addr);
    uint16_t a = it->regs.a;
    if (!it->regs.flag_m) {
      mem |= (uint16_t)(interp_bridge_bus_read8(cpu, (addr + 1) & 0xFFFFFF) << 8);
    } else {
      a &= 0xFF;
    }
    if (a == mem) {
      *resume = pc;
      return 1;
    }
  }
  // Third form: a taken backward BEQ preceded by the eight bytes in before[]; the run resumes at
  // the branch target, e.g. pc $00E100 with offset -10 gives $00E0F8.
  if (b0 == 0xF0 && it->regs.flag_z) {
    int8_t off = (int8_t)peek(cpu, pc, 1);
    static const uint8_t before[8] = {0xAD, 0x18, 0x42, 0xD0, 0x05, 0xAD, 0x19, 0x42};
    int match = off < 0;
    for (int i = 0; match && i < 8; i++) match = peek(cpu, pc, i - 8) == before[i];
    if (match) {
      *resume = (pc & 0xFF0000) | (uint16_t)(pc + 2 + off);
      *target_exit = 1;
      return 1;
    }
  }
  return 0;
}

// Ends a run that reached the step cap with result 0; the first 32 caps print the entry, last PC,
// poll flag and first eight steps.
static int bail_at_cap(CpuContext *cpu, Interp816 *it, uint32_t entry_pc, int sched, uint32_t poll_addr,
                       int interrupt, const InterpBridgeTraceEntry *head, int head_count,
                       const InterpBridgeTraceEntry *ring, long steps) {
  uint32_t pc = pbpc(it);
  uint8_t op = peek(cpu, pc, 0);
  const Interp816Regs *r = &it->regs;
  if (s_cap_lines < 32) {
    s_cap_lines++;
    uint8_t flag = sched ? interp_bridge_bus_read8(cpu, poll_addr & 0xFFFFFF) : 0;
    fprintf(stderr, "[interp_cap] entry=$%06X last=$%06X op=$%02X m=%u x=%u db=$%02X sp=$%04X a=$%04X flag=$%02X\n",
            entry_pc, pc, op, r->flag_m, r->flag_x, r->db, r->s, r->a, flag);
    fprintf(stderr, "[interp_cap] head:");
    for (int i = 0; i < head_count; i++) fprintf(stderr, " $%06X/%02X", head[i].pc, head[i].op);
    fprintf(stderr, "\n");
  }
  if (interp_bridge_diag()->trace) interp_bridge_dump_trace(entry_pc, head, head_count, ring, steps);
  // Interrupt runs leave g_bridge_resume_pc untouched.
  if (!interrupt) g_bridge_resume_pc = pc;
  interp_bridge_regs_to_cpu(it, cpu);
  interp_bridge_flush_apu(cpu);
  // The [diag] line prints only when the cap PC differs from the previous cap's, so a run stuck at
  // one place reports it once.
  if (pc != s_last_diag_pc) {
    s_last_diag_pc = pc;
    fprintf(stderr, "[diag] PC=$%06X op=$%02X m=%u x=%u db=$%02X a=$%04X x16=$%04X y16=$%04X sp=$%04X\n", pc,
            op, r->flag_m, r->flag_x, r->db, r->a, r->x, r->y, r->s);
    if (op == 0xCD) {
      uint16_t operand = (uint16_t)(peek(cpu, pc, 1) | peek(cpu, pc, 2) << 8);
      fprintf(stderr, "  -> CMP $%04X mem=$%02X\n", operand,
              interp_bridge_bus_read8(cpu, (uint32_t)r->db << 16 | operand));
    }
  }
  return 0;
}

// What the run loop looks at after an instruction: indirect jumps (JMP (a), JMP (a,X),
// JML [a]), calls (JSR, JSL, JSR (a,X)) and returns (RTS, RTL, RTI); everything else is plain.
enum { kOpPlain = 0, kOpJumpIndirect, kOpCall, kOpReturn };
// Built at compile time; every opcode not listed stays kOpPlain.
struct OpKinds {
  uint8_t kind[256];
  constexpr OpKinds() : kind() {
    kind[0x6C] = kind[0x7C] = kind[0xDC] = kOpJumpIndirect;
    kind[0x20] = kind[0x22] = kind[0xFC] = kOpCall;
    kind[0x60] = kind[0x6B] = kind[0x40] = kOpReturn;
  }
};
static constexpr OpKinds kOpKinds;
#define kOpKind kOpKinds.kind

// The opcodes the quick road runs: everything the run loop has nothing to do after, less
// WAI and STP (whose requests the full loop handles). Nonzero is runnable: kQuickIdleOp and
// kQuickIdleOpWithZ mark the opcodes idle_loop_candidate takes (always, or with Z set).
enum : uint8_t { kQuickRun = 1, kQuickIdleOp = 2, kQuickIdleOpWithZ = 3 };
struct QuickOps {
  uint8_t ok[256];
  constexpr QuickOps() : ok() {
    // Starts from every plain opcode, so calls, returns and indirect jumps leave the quick road.
    for (int i = 0; i < 256; i++) ok[i] = kOpKinds.kind[i] == kOpPlain;
    // WAI and STP set request bytes the full loop must see.
    ok[0xCB] = ok[0xDB] = 0;
    ok[0xCD] = kQuickIdleOp;
    ok[0xF0] = kQuickIdleOpWithZ;
  }
};
static constexpr QuickOps kQuickOpTable;
// Both idle-loop opcodes must stay plain, or their quick-table marks would be lost.
static_assert(kOpKinds.kind[0xCD] == kOpPlain && kOpKinds.kind[0xF0] == kOpPlain, "CMP abs and BEQ run quick");
#define kQuickOp kQuickOpTable.ok

// The same with the returns: a run that is neither plain nor an interrupt's has nothing to do
// after RTS, RTL or RTI either.
struct QuickOpsWithReturns {
  uint8_t ok[256];
  constexpr QuickOpsWithReturns() : ok() {
    for (int i = 0; i < 256; i++) ok[i] = kQuickOpTable.ok[i];
    // Returns matter only to plain runs (which may end at RTS/RTL) and interrupt runs (which end
    // at RTI).
    ok[0x60] = ok[0x6B] = ok[0x40] = 1;
  }
};
static constexpr QuickOpsWithReturns kQuickOpWithReturnsTable;

// The time of a step on direct pages: the clocks, the refresh, the beam, the coprocessors and
// the sound unit's pending cycles. Returns the master delta.
static inline __attribute__((always_inline)) uint64_t step_time(CpuContext *cpu, int cycles,
                                                                uint64_t flush_thresh) {
  // Charges the step to the CPU clock, then the refresh; the beam and, when present, the
  // coprocessors are synced to the new master clock.
  uint64_t delta = interp_bridge_charge_step(cpu, cycles);
  snes_refresh_charge_inline();
  cpu->block_start_clock = cpu->master_clock;
  if (g_snes) {
    snes_sync_master_clock_inline(g_snes, cpu->master_clock);
    if (g_bridge_pages.coprocessors) cart_sync_coprocessors(g_snes->cart, cpu->master_clock);
  }
  if (!g_bridge_pages.sa1 || rtl_apu_extended_frame_timing() || !rtl_apu_frame_timeline_active())
    g_bridge_apu_pend += delta;
  // Sound cycles flush once they pass the threshold, not every step.
  if (g_bridge_apu_pend >= flush_thresh) interp_bridge_flush_apu(cpu);
  return delta;
}

// Any of the four request bytes (irq_wanted, nmi_wanted, waiting, stopped) set.
static inline int requests_pending(const Interp816Regs *r) {
  // The four request bytes are read as one 32-bit word, which relies on their adjacency checked
  // here.
  static_assert(offsetof(Interp816Regs, nmi_wanted) == offsetof(Interp816Regs, irq_wanted) + 1 &&
                    offsetof(Interp816Regs, waiting) == offsetof(Interp816Regs, irq_wanted) + 2 &&
                    offsetof(Interp816Regs, stopped) == offsetof(Interp816Regs, irq_wanted) + 3,
                "the request bytes are adjacent");
  uint32_t four;
  memcpy(&four, &r->irq_wanted, 4);
  return four != 0;
}

// The clock below which a span from the beam's present clock is quiet (snes_quiet_span), or 0.
static inline uint64_t quiet_horizon(const Snes *snes) {
  // Returns 0 while the beam is held, at dot 0, or when an enabled H or V IRQ has a point on this
  // line; otherwise the end of the line, moved earlier to the HDMA dot on visible lines that have
  // not reached it.
  const SnesTiming *tm = &snes->timing;
  const uint32_t h = tm->h_pos, v = tm->v_pos;
  if (g_snes_beam_hold || h == 0) return 0;
  uint32_t t;
  if ((tm->h_irq_enabled || tm->v_irq_enabled) && snes_irq_point(tm, v, &t)) return 0;
  uint64_t limit = (uint32_t)(kSnesDotsPerLine - h);
  if (v <= kSnesLastVisibleLine && h < kSnesHdmaDot && kSnesHdmaDot - h < limit) limit = kSnesHdmaDot - h;
  return snes->master_clock + limit;
}

// The refresh's and the beam's part of a quick step, each owed where it can be. The refresh is
// owed while less than a line gathers since its last charge (what snes_refresh_charge_inline
// adds up step by step).
static inline __attribute__((always_inline)) void quick_step_debts(CpuContext *cpu, uint64_t now) {
  // While now is before the horizon and not behind the last charge, the refresh charge is only
  // remembered as owed.
  if (now < g_bridge_refresh_horizon && now >= g_refresh_charged_upto) {
    g_bridge_refresh_owed = now;
  } else {
    // Otherwise the owed span is added to g_refresh_acc first, so the charge that follows starts
    // where the last owed step left off.
    if (g_bridge_refresh_owed) {
      g_refresh_acc += g_bridge_refresh_owed - g_refresh_charged_upto;
      g_refresh_charged_upto = g_bridge_refresh_owed;
      g_bridge_refresh_owed = 0;
    }
    snes_refresh_charge_inline();
    const uint64_t last = g_refresh_charged_upto;
    // New horizon: the clock at which a whole line of refresh would have gathered, or 0 (no owing)
    // when there is no last charge or a line has already gathered.
    g_bridge_refresh_horizon =
        last != 0 && g_refresh_acc < (uint64_t)kRefreshMasterPerLine ? last + (kRefreshMasterPerLine - g_refresh_acc) : 0;
  }
  cpu->block_start_clock = cpu->master_clock;
  if (g_snes) {
    const uint64_t target = cpu->master_clock;
    // With coprocessors the beam is synced every step, since they run against it.
    if (g_bridge_pages.coprocessors) {
      snes_sync_master_clock_inline(g_snes, target);
      cart_sync_coprocessors(g_snes->cart, target);
    } else if (target > g_snes->master_clock && target < g_bridge_beam_horizon) {
      g_bridge_beam_owed = target;
    } else {
      interp_bridge_settle_owed();
      snes_sync_master_clock_inline(g_snes, target);
      g_bridge_beam_horizon = quiet_horizon(g_snes);
    }
  }
}

// step_time for the quick loop: on boards without a coprocessor a quiet span of the beam is
// owed (g_bridge_beam_owed) rather than walked; owed quiet spans add up to one quiet span, so
// settling the debt later leaves the beam as the step-by-step advances would.
//
// *owed_below (0: none) is a clock below which a step takes both owed branches: while nothing
// settles the debts (which sets g_bridge_quick_reload, and the loop then clears the bound),
// the horizons, the refresh's last charge and the beam's clock stay put, and each check holds
// for a later clock as it did for the one the bound was taken at.
static inline __attribute__((always_inline)) void quick_step_time(CpuContext *cpu, int cycles,
                                                                  uint64_t flush_thresh,
                                                                  uint64_t *owed_below) {
  // Charges the CPU clock every step; only the refresh and beam work is deferred.
  uint64_t delta = interp_bridge_charge_step(cpu, cycles);
  const uint64_t now = g_cpu.master_clock;
  // Below the bound and with no reload pending, the step records both debts at now without
  // consulting the horizons.
  if (now < *owed_below && !g_bridge_quick_reload) {
    g_bridge_refresh_owed = now;
    cpu->block_start_clock = now;
    g_bridge_beam_owed = now;
  } else {
    quick_step_debts(cpu, now);
    *owed_below = 0;
    // A new bound is taken only for the main CPU context on boards without coprocessors, with
    // neither the refresh nor the beam ahead of now; a zero horizon makes the bound 0, which turns
    // the short path off.
    if (cpu == &g_cpu && g_snes && !g_bridge_pages.coprocessors && g_refresh_charged_upto <= now &&
        g_snes->master_clock <= now)
      *owed_below = g_bridge_refresh_horizon < g_bridge_beam_horizon ? g_bridge_refresh_horizon : g_bridge_beam_horizon;
  }
  if (!g_bridge_pages.sa1 || rtl_apu_extended_frame_timing() || !rtl_apu_frame_timeline_active())
    g_bridge_apu_pend += delta;
  if (g_bridge_apu_pend >= flush_thresh) interp_bridge_flush_apu(cpu);
}

static int interp_bridge_run_core(CpuContext *cpu, uint32_t pc, uint16_t exit_s, uint32_t *out_first_pc,
                                  uint32_t *out_return_pc, int32_t poll_pc, uint32_t poll_addr,
                                  uint8_t want, int resume, const uint32_t *stop_pcs, int stop_count,
                                  int interrupt) {
  // A fresh context on this stack frame; zeroing leaves pages null, so nothing is direct until
  // interp_bridge_attach_pages runs.
  Interp816 it;
  memset(&it, 0, sizeof it);
  it.host = cpu;
  it.read8 = interp_bridge_bus_read8;
  it.write8 = interp_bridge_bus_write8;
  it.read16 = interp_bridge_bus_read16;
  it.write16 = interp_bridge_bus_write16;
  interp_bridge_regs_to_interp(cpu, &it);
  // Set for each run, so BRK is a one-byte no-op here.
  it.regs.brk_hook_enabled = 1;
  set_pbpc(&it, pc & 0xFFFFFF);

  const InterpBridgeDiag *diag = interp_bridge_diag();
  const int wlog_state = getenv("LUMACART_WLOG_STATE") != NULL;
  const long cap = step_cap();
  const uint64_t flush_thresh = interp_bridge_apu_flush_threshold();
  // poll_pc 0: plain, interrupt or resumed run; -2: until-quiescent; any other value: a poll point
  // at that address.
  const int lle = poll_pc != 0;                   // scheduler or until quiescent
  const int sched = poll_pc != 0 && poll_pc != -2;  // has a poll point
  const int plain = !lle && !interrupt;
  const int pollgate = sched && !no_pollgate();
  const int quiescent = poll_pc == -2;
  // Off when any fetch-watching diagnostic is on; the opcode is then always read through peek so
  // diagnostics see bus effects.
  const int quiet_fetch = !diag->trace && !diag->c2_watch && !diag->trap_badpb && !diag->xce_trace;
  const int step_diag = diag->cyc_watch || diag->dtrace;
  const int direct = !g_bridge_direct_off;
  // Direct stores bypass write8, so store watches are settled before the first step.
  if (direct) cpu_bus_store_watch_settle();
  // The pages are attached at the start, after anything that can run other code (hooks,
  // bounces, the until-quiescent checks) and so possibly another run on another context.
  int attach_due = 1;
  QuiescentRun qrun;  // filled only for until-quiescent runs
  if (quiescent) quiescent_run_begin(&qrun);
  // head records the first eight steps for cap reports; ring keeps the last 256 only while
  // tracing.
  InterpBridgeTraceEntry head[8];
  int head_count = 0;
  InterpBridgeTraceEntry ring[256];
  long steps = 0;
  int poll_pattern_seen = 0;
  uint32_t prev_pc = 0xFFFFFFFF;
  uint8_t prev_op = 0;
  // Watches runs entered inside the configured address range, limited to one frame when ibr_frame
  // is not negative.
  const int ibr = diag->ibr_watch && (pc & 0xFFFFFF) >= diag->ibr_lo && (pc & 0xFFFFFF) <= diag->ibr_hi &&
                  (diag->ibr_frame < 0 || diag->ibr_frame == snes_frame_counter);
  if (ibr)
    fprintf(stderr, "[ibr] ENTER frame=%d pc=$%06X s_exit=$%04X cpu->S=$%04X\n", snes_frame_counter,
            pc & 0xFFFFFF, exit_s, cpu->s);

  // The quick road: a run with nothing that watches single steps (no diagnostics, stop list,
  // write-log state or until-quiescent checks) takes its plain instructions on direct pages in
  // a tight loop that does exactly what the loop below does for them; anything else (a
  // callback page, a call, return, indirect jump, WAI or STP, an idle-loop candidate, the
  // poll point, a pending request, a hook, the first eight steps) goes round the full loop.
  // Returns count as plain where the run does not end or look at them (not a plain run's or an
  // interrupt's).
  const int quick = direct && !quiescent && quiet_fetch && !step_diag && !wlog_state && stop_count == 0 && !ibr;
  // Runs that are neither plain nor interrupt runs have nothing to do after a return, so returns
  // may run quick for them.
  const uint8_t *const quick_ops = !plain && !interrupt ? kQuickOpWithReturnsTable.ok : kQuickOp;
  // Index of the poll point's 8 KiB page within its 23 bits, or a value no 10-bit index can equal
  // when there is no poll point.
  const uint32_t poll_page = sched ? ((uint32_t)poll_pc >> 13) & 1023 : 0xFFFFFFFFu;

  for (;;) {
    // The quick road needs attached pages, the eight head entries filled, no hooks, and not the
    // first step when its PC is wanted.
    if (quick && !attach_due && head_count == 8 && !s_hook_count && (steps || !out_first_pc)) {
      const Interp816Page *pages = it.pages;
      // Forces the first quick step to reload speed_row and direct_stores and to drop any owed
      // bound.
      g_bridge_quick_reload = 1;
      uint64_t owed_below = 0;
      for (;;) {
        const uint32_t at = pbpc(&it);
        // 2048 entries of 8 KiB cover the 24-bit space.
        const Interp816Page *pg = &pages[at >> 13 & 2047];
        // A callback page or an unmarked opcode leaves for the full loop, which handles it with
        // all its checks.
        if (!pg->rd) break;
        const uint8_t b0 = pg->rd[at & 0x1FFF];
        const uint8_t quick_kind = quick_ops[b0];
        if (!quick_kind) break;
        // idle_loop_candidate by the opcode, then by the address: those addresses and the poll
        // point lie on two 8 KiB pages of a bank's range.
        if (quick_kind != kQuickRun && pollgate && (quick_kind == kQuickIdleOp || it.regs.flag_z)) break;
        // Cheap address filter first: the listed idle addresses lie in $E000-$FFFF of a bank and
        // the poll point on poll_page.
        if ((at & 0xE000) == 0xE000 || ((at >> 13) & 1023) == poll_page) {
          if (pollgate && idle_loop_pc(at)) break;
          if (sched && !((at ^ (uint32_t)poll_pc) & 0x7FFFFF)) break;
        }
        if (requests_pending(&it.regs)) break;
        // Set again whenever the debts are settled elsewhere, so the memory speed, store mode and
        // owed bound are reread.
        if (g_bridge_quick_reload) {
          g_bridge_quick_reload = 0;
          owed_below = 0;
          it.speed_row = g_memsel & 1;
          it.direct_stores = !(g_wlog_active | g_cpu_bus_store_watch);
        }
        g_bridge_bus_xfers = 0;
        g_bridge_bus_master = 0;
        g_bridge_in_instruction = 1;
        cpu->block_start_clock = cpu->master_clock;
        int cycles = interp816_runDirect(&it, pg, b0);
        g_bridge_in_instruction = 0;
        // Moves the direct accesses' bus bookkeeping into the bridge before time is charged.
        interp_bridge_collect_direct(&it);
        quick_step_time(cpu, cycles, flush_thresh, &owed_below);
        // Owed beam and refresh debts are settled before the cap path copies state out.
        if (++steps >= cap) {
          interp_bridge_settle_owed();
          return bail_at_cap(cpu, &it, pc, sched, poll_addr, interrupt, head, head_count, NULL, steps);
        }
        // A hook added during the step sends the next step through the full loop, where hooks are
        // checked.
        if (s_hook_count) break;
      }
      // Leaving the quick road always settles the owed debts so the full loop sees a current beam
      // and refresh.
      interp_bridge_settle_owed();
    }

    // Interrupt and deadline ends, wait-loop skips and the idle-loop detector.
    if (quiescent) {
      // The until-quiescent checks may end the run or take the step themselves, which still counts
      // toward the cap.
      QuiescentAction qa = quiescent_step_top(&qrun, cpu, &it, (uint64_t)steps);
      if (qa == kQuiescentEnd) return 1;
      if (qa == kQuiescentStepDone) {
        if (++steps >= cap)
          return bail_at_cap(cpu, &it, pc, sched, poll_addr, interrupt, head, head_count,
                             diag->trace ? ring : NULL, steps);
        continue;
      }
    }

    uint32_t cur = pbpc(&it);

    // Pre-opcode hooks.
    if (s_hook_count) {
      // Each hook sees the registers in the CPU context and may change them; a redirect moves PC
      // and matching goes on with the later table entries against the new address.
      for (int i = 0; i < s_hook_count; i++) {
        if ((s_hooks[i].pc ^ cur) & 0x7FFFFF) continue;
        interp_bridge_regs_to_cpu(&it, cpu);
        s_redirect_requested = 0;
        s_hooks[i].hook(cpu, cur);
        // A hook may run other code, so pages are attached again before the next direct step.
        attach_due = 1;
        interp_bridge_regs_to_interp(cpu, &it);
        if (!s_redirect_requested) break;
        cur = s_redirect_pc;
        set_pbpc(&it, cur);
        s_redirect_requested = 0;
      }
    }

    // With direct pages, the step's own fetch answers most of the questions the code bytes at
    // cur raise before it: a peek there that the fetch would overwrite (latch and noted
    // address alike) is owed, and made only where something could see it first.
    if (direct) {
      if (attach_due) {
        interp_bridge_attach_pages(cpu, &it);
        // Until-quiescent runs reattach before every step; other runs only after something else
        // ran.
        attach_due = quiescent;
      } else {
        // The memory speed and the store watches can change between steps, so both are refreshed.
        it.speed_row = g_memsel & 1;
        it.direct_stores = !(g_wlog_active | g_cpu_bus_store_watch);
      }
    }
    const Interp816Page *cur_page = direct ? &it.pages[cur >> 13 & 2047] : NULL;
    if (cur_page && !cur_page->rd) cur_page = NULL;
    // Set when the detector's peek at cur was skipped; it is made only if something reads the bus
    // before this step's own fetch.
    int owed = 0;

    // Idle loops of the scheduler.
    if (pollgate && cur_page && !idle_loop_candidate(cur, cur_page->rd[cur & 0x1FFF], it.regs.flag_z)) {
      owed = 1;
    } else if (pollgate) {
      uint32_t resume_at;
      int target_exit = 0;
      if (idle_loop_exit(cpu, &it, cur, &resume_at, &target_exit)) {
        g_bridge_resume_pc = resume_at;
        return finish(cpu, &it, 1);
      }
    }

    // The poll point.
    if (sched && !((cur ^ (uint32_t)poll_pc) & 0x7FFFFF)) {
      // The owed peek comes first so the poll read sees the latch the full sequence would leave.
      if (owed) {
        peek(cpu, cur, 0);
        owed = 0;
      }
      uint8_t v = interp_bridge_bus_read8(cpu, poll_addr & 0xFFFFFF);
      // The poll loop form: LDA of poll_addr then BNE -5 back to itself.
      int pattern = peek(cpu, cur, 0) == 0xAD && peek(cpu, cur, 1) == (uint8_t)poll_addr &&
                    peek(cpu, cur, 2) == (uint8_t)(poll_addr >> 8) && peek(cpu, cur, 3) == 0xD0 &&
                    peek(cpu, cur, 4) == 0xFB;
      if (pattern) poll_pattern_seen = 1;
      // The flag reached the wanted value: the run ends at the poll point, to resume there.
      if (v == want) {
        g_bridge_resume_pc = cur;
        return finish(cpu, &it, 1);
      }
      // With the loop recognised, the next pass through it runs with 8-bit A and DB equal to PB.
      if (pattern) {
        it.regs.flag_m = 1;
        it.regs.db = it.regs.pb;
      }
      if (steps > 16 && diag->yield_diag && s_yield_diag_lines < 64) {
        s_yield_diag_lines++;
        fprintf(stderr, "[yield_diag] pc=$%06X flag=$%02X want=$%02X m=%u x=%u db=$%02X sp=$%04X a=$%04X z=%u\n",
                cur, v, want, it.regs.flag_m, it.regs.flag_x, it.regs.db, it.regs.s, it.regs.a,
                it.regs.flag_z);
      }
      // Once the loop form has been seen and more than 16 steps have run, any visit to the poll
      // point ends the run.
      if (poll_pattern_seen && steps > 16) return finish(cpu, &it, 1);
    }

    // Stop list.
    for (int i = 0; i < stop_count; i++) {
      // A stop PC ends the run with result 1; if generated code exists for it, that code is
      // dispatched before returning.
      if ((stop_pcs[i] ^ cur) & 0x7FFFFF) continue;
      if (owed) peek(cpu, cur, 0);
      interp_bridge_regs_to_cpu(&it, cpu);
      interp_bridge_flush_apu(cpu);
      if (cpu_dispatch_has_entry(cpu, cur)) cpu_dispatch_pc_paired(cpu, cur, 0);
      return 1;
    }

    // The opcode byte. Where it is plain memory and the step will fetch it first thing (no
    // interrupt or wait pending, no diagnostics reading around it), the step's own fetch
    // leaves the latch and the noted address as a peek would.
    // With direct pages the step's fetch is the opcode byte itself (the step reports it).
    uint8_t op;
    // Bitwise OR of the four request bytes: any one set means the step will not start with an
    // opcode fetch.
    const int pending = it.regs.stopped | it.regs.nmi_wanted | it.regs.waiting | it.regs.irq_wanted;
    const int own_fetch = quiet_fetch && cur_page && !pending;
    if (own_fetch) {
      op = cur_page->rd[cur & 0x1FFF];
    } else {
      // Without direct pages a plain memory pointer may serve the byte; otherwise peek reads it
      // with its bus effects.
      const uint8_t *op_at = quiet_fetch && !pending && !direct
                                 ? cpu_bus_plain_ptr(cpu, cpu_bus_cart(), (uint8_t)(cur >> 16), (uint16_t)cur)
                                 : NULL;
      op = op_at ? *op_at : peek(cpu, cur, 0);
    }
    // The first eight steps are recorded whatever the diagnostics.
    if (head_count < 8) head[head_count++] = {cur, op};
    if (__builtin_expect(!quiet_fetch, 0)) {
      if (diag->trace) {
        // Reports the first eight jumps from an address with bit 15 set to one without, with up to
        // 64 prior steps.
        if (prev_pc != 0xFFFFFFFF && (prev_pc & 0x8000) && !(cur & 0x8000) && s_low_exec_lines < 8) {
          s_low_exec_lines++;
          fprintf(stderr, "[interp_low_exec] from=$%06X/%02X to=$%06X m=%u x=%u db=$%02X sp=$%04X a=$%04X prior:",
                  prev_pc, prev_op, cur, it.regs.flag_m, it.regs.flag_x, it.regs.db, it.regs.s, it.regs.a);
          print_prior(ring, steps, 64);
        }
        // Opcode $02 (COP) is reported with the 16 prior steps, at most eight times.
        if (op == 0x02 && s_cop_lines < 8) {
          s_cop_lines++;
          fprintf(stderr, "[interp_cop] pc=$%06X m=%u x=%u db=$%02X sp=$%04X a=$%04X prior:", cur, it.regs.flag_m,
                  it.regs.flag_x, it.regs.db, it.regs.s, it.regs.a);
          print_prior(ring, steps, 16);
        }
        ring[steps & 255] = {cur, op};
      }
      prev_pc = cur;
      prev_op = op;
      // Prints at most 3000 lines for PCs in this fixed range.
      if (diag->c2_watch && cur >= 0xC2FC40 && cur <= 0xC2FF00 && s_c2_lines < 3000) {
        s_c2_lines++;
        c2_watch_line(cpu, &it, cur, op);
      }
      if (diag->trap_badpb) interp_bridge_trap_badpb(cur, op, it.regs.s, pc, head, head_count, ring, steps);
      if (diag->xce_trace && op == 0xFB)
        fprintf(stderr, "[xce] f=%d pc=$%06X e=%d->%d sp=$%04X\n", snes_frame_counter, cur, it.regs.flag_e,
                it.regs.flag_c, it.regs.s);
    }

    // Execute.
    uint16_t d_before = it.regs.d, s_before = it.regs.s;
    g_bridge_bus_xfers = 0;
    g_bridge_bus_master = 0;
    g_bridge_in_instruction = 1;
    // The write log needs the CPU context current before each step, along with the step's PC.
    if (wlog_state) {
      interp_bridge_regs_to_cpu(&it, cpu);
      g_interp_wlog_pc24 = cur;
    }
    cpu->block_start_clock = cpu->master_clock;
    int cycles = interp816_runOpcode(&it);
    g_bridge_in_instruction = 0;
    if (direct) {
      interp_bridge_collect_direct(&it);
      // With the step's own fetch, the opcode it actually fetched replaces the one read above.
      if (own_fetch) op = it.last_op;
    }

    // Time.
    uint64_t delta;
    // Without direct pages, coprocessors are synced only when the cart has one, and the SA-1 test
    // goes through the cart.
    if (direct) {
      delta = step_time(cpu, cycles, flush_thresh);
    } else {
      delta = interp_bridge_charge_step(cpu, cycles);
      snes_refresh_charge_inline();
      cpu->block_start_clock = cpu->master_clock;
      if (g_snes) {
        snes_sync_master_clock(g_snes, cpu->master_clock);
        const Cart *c = g_snes->cart;
        if (c && (c->superfx || c->cx4 || c->dsp1 || c->sdd1 || c->sa1))
          cart_sync_coprocessors(g_snes->cart, cpu->master_clock);
      }
      if (!sa1_board_present() || rtl_apu_extended_frame_timing() || !rtl_apu_frame_timeline_active())
        g_bridge_apu_pend += delta;
      if (g_bridge_apu_pend >= flush_thresh) interp_bridge_flush_apu(cpu);
    }
    if (__builtin_expect(step_diag, 0)) {
      if (diag->cyc_watch && cur >= diag->cyc_lo && cur <= diag->cyc_hi) {
        // A step counts as at least one cycle; cycles not spent on bus transfers are reported as
        // internal.
        int c = cycles < 1 ? 1 : cycles;
        unsigned internal = (unsigned)c > g_bridge_bus_xfers ? (unsigned)c - g_bridge_bus_xfers : 0;
        fprintf(stderr, "[cyc] f=%d pc=$%06X op=$%02X cyc=%d bus_xfers=%u bus_master=%llu internal=%u master_delta=%llu\n",
                snes_frame_counter, cur, op, c, g_bridge_bus_xfers, (unsigned long long)g_bridge_bus_master,
                internal, (unsigned long long)delta);
      }
      if (diag->dtrace && it.regs.d != d_before)
        fprintf(stderr, "[interp_d] f=%d pc=$%06X op=$%02X D=$%04X->$%04X S=$%04X->$%04X\n", snes_frame_counter,
                cur, op, d_before, it.regs.d, s_before, it.regs.s);
    }

    // Progress (a write or a changing hardware read) restarts the step count.
    if (quiescent) {
      // A step that made progress may restart the count, so the cap measures steps without
      // progress.
      uint64_t qsteps = (uint64_t)steps;
      if (quiescent_after_step(&qrun, cpu, &qsteps)) steps = (long)qsteps;
    }

    // WAI: a no-op except in scheduler-kind runs, which end there.
    if (it.regs.waiting) {
      // WAI is a no-op in plain and interrupt runs; scheduler-kind runs end there and resume at
      // the PB:PC the step left.
      it.regs.waiting = 0;
      if (lle) {
        g_bridge_resume_pc = pbpc(&it);
        g_bridge_took_wai = 1;
        return finish(cpu, &it, 1);
      }
    }
    // An interrupt run ends at its first RTI.
    if (interrupt && op == 0x40) return finish(cpu, &it, 1);
    // The PB:PC after the first step, before any bounce can move it.
    if (steps == 0 && out_first_pc) *out_first_pc = pbpc(&it);

    const uint8_t op_kind = kOpKind[op];
    if (op_kind == kOpPlain) {
      // Nothing for the bridge to do after this instruction.
    } else if (op_kind == kOpJumpIndirect) {
      // An indirect jump to an address without generated code is noted to the interp tier with the
      // site and M/X.
      interp_bridge_regs_to_cpu(&it, cpu);
      uint32_t to = pbpc(&it);
      if (!cpu_dispatch_has_entry(cpu, to)) interp_tier_note_outcome(cur, to, mx_of(cpu), 4, 1);
    } else if (op_kind == kOpCall) {
      interp_bridge_regs_to_cpu(&it, cpu);
      uint32_t target = pbpc(&it);
      int bounce = 1;
      if (lle) {
        // In scheduler-kind runs with bouncing off, every call is interpreted into the callee.
        int policy = g_bridge_aot_policy >= 0 ? g_bridge_aot_policy : env_lle_bounce();
        if (!policy) {
          if (!cpu_dispatch_has_entry(cpu, target)) interp_tier_note_outcome(cur, target, mx_of(cpu), 3, 1);
          bounce = 0;
        }
      }
      if (bounce) {
        load_lle_targets();
        uint32_t t23 = target & 0x7FFFFF;
        int has = cpu_dispatch_has_entry(cpu, target);
        // The call is interpreted instead of bounced when its target is the single env target,
        // excluded, on the target list, or has no dispatch entry.
        if ((g_bridge_lle_interp_target >= 0 && ((uint32_t)g_bridge_lle_interp_target & 0x7FFFFF) == t23) ||
            excluded(t23) || in_target_list(target) || !has) {
          if (!has) interp_tier_note_outcome(cur, target, mx_of(cpu), 3, 1);
          bounce = 0;
        }
      }
      if (!bounce && ibr)
        fprintf(stderr, "[ibr] call op=$%02X pc=$%06X -> $%06X (interp into target) sp=$%04X\n", op, cur, target,
                it.regs.s);
      if (bounce) {
        uint16_t sp_pre = it.regs.s;
        // Pending sound cycles over the threshold are flushed before generated code runs.
        if (g_bridge_apu_pend >= flush_thresh) interp_bridge_flush_apu(cpu);
        int saved_driving = g_interp_apu_driving;
        int saved_frame = g_bridge_bounce_frame;
        int saved_depth = g_bridge_bounce_depth;
        g_interp_apu_driving = 0;
        // The bounce frame and depth tell deadline checks and yields which run owns this call; the
        // previous values are restored afterwards.
        g_bridge_bounce_frame = g_zevaze_stack_top;
        g_bridge_bounce_depth = g_bridge_nesting;
        // 3 for JSL, 2 for the JSR forms.
        ZevazeResult r = cpu_dispatch_pc_paired(cpu, target, op == 0x22 ? 3 : 2);
        // Generated code may have run other runs, so pages must be reattached.
        attach_due = 1;
        g_interp_apu_driving = saved_driving;
        g_bridge_bounce_frame = saved_frame;
        g_bridge_bounce_depth = saved_depth;
        interp_bridge_regs_to_interp(cpu, &it);
        if (ibr)
          fprintf(stderr, "[ibr] call op=$%02X pc=$%06X -> $%06X sp_pre=$%04X aot_ret=%d sp_post=$%04X\n", op, cur,
                  target, sp_pre, r, it.regs.s);
        int n = cpu_dispatch_inline_arg_bytes(target);
        // The return site: call address plus instruction length plus the callee's inline argument
        // bytes, within the bank; a JSL at $028000 with 2 inline bytes returns to $028006.
        uint32_t after = (cur & 0xFF0000) | (uint16_t)(cur + (op == 0x22 ? 4 : 3) + n);
        // Result 0 is a normal return; resumed runs also restart their step count.
        if (r == 0) {
          set_pbpc(&it, after);
          if (resume) {
            steps = 0;
            continue;
          }
        } else if (g_bridge_yield_pending) {
          // A yield owned by an outer run is passed up with registers copied and the pending state
          // left set.
          if (g_bridge_yield_depth != g_bridge_nesting) {
            interp_bridge_regs_to_cpu(&it, cpu);
            return 1;
          }
          // A deadline yield ends a scheduler-kind run at the yield's resume PC.
          if (g_bridge_yield_by_deadline) {
            g_bridge_resume_pc = g_bridge_yield_resume_pc;
            yield_clear();
            return finish(cpu, &it, 1);
          }
          // Any other yield for this run continues interpreting at its resume PC.
          uint32_t at = g_bridge_yield_resume_pc;
          yield_clear();
          if (getenv("LUMACART_YIELD_STACK_DIAG") && snes_frame_counter >= 5390)
            fprintf(stderr, "[yield_stack] frame=%d bounce=$%06X sp_pre=$%04X sp_unwind=$%04X resume=$%06X\n",
                    snes_frame_counter, target, sp_pre, it.regs.s, at);
          if (ibr) fprintf(stderr, "[ibr] yield-unwind -> $%06X sp=$%04X\n", at, it.regs.s);
          set_pbpc(&it, at);
        } else if (r == 1 && (lle || (int16_t)(uint16_t)(it.regs.s - g_bridge_exit_s) <= 0)) {
          set_pbpc(&it, after);
        } else if (lle) {
          if (s_nlr_lines < 8) {
            s_nlr_lines++;
            fprintf(stderr,
                    "[interp_bridge] yield-mode NLR exit (non-unwind) _air=%d target=$%06X frame=%d site=$%06X "
                    "sp_pre=$%04X sp=$%04X s_enter=$%04X - contained bail\n",
                    r, target, snes_frame_counter, cur, sp_pre, it.regs.s, exit_s);
          }
          // Otherwise a scheduler-kind run ends with result 0.
          return finish(cpu, &it, 0);
        } else {
          interp_bridge_regs_to_cpu(&it, cpu);
          // The outermost run reports 1; nested runs pass r + 2 to their caller.
          return g_bridge_nesting < 2 ? 1 : r + 2;
        }
      }
    } else if (plain && (op == 0x60 || op == 0x6B)) {
      // The run ends once a return lifts S above its exit S: exit_s $01F0 with S $01F2 after RTS
      // ends it.
      int ends = it.regs.s > exit_s;
      if (ibr)
        fprintf(stderr, "[ibr] ret  op=$%02X pc=$%06X sp=$%04X (s_enter=$%04X exit=%d)\n", op, cur, it.regs.s,
                exit_s, ends);
      if (ends) {
        if (out_return_pc) *out_return_pc = pbpc(&it);
        return finish(cpu, &it, 1);
      }
    }

    // Runaway runs stop at the cap with result 0.
    if (++steps >= cap)
      return bail_at_cap(cpu, &it, pc, sched, poll_addr, interrupt, head, head_count, diag->trace ? ring : NULL,
                         steps);
  }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Entering a run and the entry points
// ---------------------------------------------------------------------------------------

// Clears what an abandoned run leaves behind: a long jump out of the outermost run (the
// watchdog's) skips every restore of the nesting state.
static void reset_run_state(int apu_driving) {
  // Puts every nesting and bounce global back to its idle value and drops any pending yield.
  g_bridge_lle_depth = 0;
  g_bridge_nesting = 0;
  g_bridge_active = 0;
  g_bridge_exit_s = 0;
  g_bridge_scheduler_mode = 0;
  g_bridge_bounce_frame = -1;
  g_bridge_bounce_depth = 0;
  g_bridge_in_instruction = 0;
  yield_clear();
  g_interp_apu_driving = apu_driving;
}

int interp_bridge_enter(CpuContext *cpu, uint32_t pc, uint16_t exit_s, uint32_t *out_first_pc,
                        uint32_t *out_return_pc, int32_t poll_pc, uint32_t poll_addr, uint8_t want,
                        int resume, const uint32_t *stop_pcs, int stop_count, int interrupt) {
  // Saves the global run state and restores it on return, so runs nested through bounces each see
  // their own exit S, mode and name.
  const int lle = poll_pc != 0;
  const int saved_driving = g_interp_apu_driving;
  // Sound cycles are driven by this run while it lasts.
  g_interp_apu_driving = 1;
  if (lle) g_bridge_lle_depth++;
  const uint16_t saved_exit_s = g_bridge_exit_s;
  const uint8_t saved_active = g_bridge_active;
  const uint8_t saved_mode = g_bridge_scheduler_mode;
  g_bridge_exit_s = exit_s;
  g_bridge_active = 1;
  g_bridge_scheduler_mode = (uint8_t)lle;
  g_bridge_nesting++;
  const char *saved_func = g_last_zevaze_func;
  // The run's name is pushed on the zevaze stack and stays valid after the pop, since run_name
  // never frees it.
  const char *name = run_name(pc & 0xFFFFFF);
  g_last_zevaze_func = name;
  ZevazeStackPush(name);

  int r;
  // Only the outermost run installs a landing: a watchdog long jump restores the outer buffer,
  // clears the run state and jumps on to the outer handler.
  if (g_bridge_nesting == 1) {
    jmp_buf outer;
    memcpy(outer, g_watchdog_jmp, sizeof outer);
    if (setjmp(g_watchdog_jmp)) {
      memcpy(g_watchdog_jmp, outer, sizeof outer);
      reset_run_state(saved_driving);
      longjmp(g_watchdog_jmp, 1);
    }
    r = interp_bridge_run_core(cpu, pc, exit_s, out_first_pc, out_return_pc, poll_pc, poll_addr, want,
                               resume, stop_pcs, stop_count, interrupt);
    // On a normal return the outer handler is reinstalled.
    memcpy(g_watchdog_jmp, outer, sizeof outer);
  } else {
    r = interp_bridge_run_core(cpu, pc, exit_s, out_first_pc, out_return_pc, poll_pc, poll_addr, want,
                               resume, stop_pcs, stop_count, interrupt);
  }

  ZevazeStackPop();
  g_last_zevaze_func = saved_func;
  g_bridge_exit_s = saved_exit_s;
  g_bridge_active = saved_active;
  g_bridge_scheduler_mode = saved_mode;
  g_bridge_nesting--;
  if (lle) {
    g_bridge_lle_depth--;
    // A yield still pending when a scheduler-kind run exits is cleared and reported.
    if (g_bridge_yield_pending) {
      uint32_t at = g_bridge_yield_resume_pc;
      yield_clear();
      fprintf(stderr, "[interp_bridge] stale LLE yield unwind cleared at scheduler exit (pc=$%06X)\n", at);
    }
  }
  g_interp_apu_driving = saved_driving;
  return r;
}

// A plain run from the current S: it ends at an RTS or RTL that lifts S above that value.
int interp_bridge_run(CpuContext *cpu, uint32_t pc) {
  return interp_bridge_enter(cpu, pc, cpu->s, NULL, NULL, 0, 0, 0, 0, NULL, 0, 0);
}

// A scheduler run with wanted flag value 0.
int interp_bridge_run_scheduler(CpuContext *cpu, uint32_t pc, uint32_t poll_pc, uint32_t poll_addr) {
  return interp_bridge_enter(cpu, pc, cpu->s, NULL, NULL, (int32_t)(poll_pc & 0xFFFFFF), poll_addr, 0, 0,
                             NULL, 0, 0);
}

int interp_bridge_run_loop(CpuContext *cpu, uint32_t pc, uint32_t poll_pc, uint32_t poll_addr, uint8_t want) {
  return interp_bridge_enter(cpu, pc, cpu->s, NULL, NULL, (int32_t)(poll_pc & 0xFFFFFF), poll_addr, want, 0,
                             NULL, 0, 0);
}

// poll_pc -2 selects the until-quiescent checks.
int interp_bridge_run_until_quiescent(CpuContext *cpu, uint32_t pc) {
  return interp_bridge_enter(cpu, pc, cpu->s, NULL, NULL, -2, 0, 0, 0, NULL, 0, 0);
}

// An interrupt run, ended by its first RTI.
int interp_bridge_run_interrupt(CpuContext *cpu, uint32_t pc) {
  return interp_bridge_enter(cpu, pc, cpu->s, NULL, NULL, 0, 0, 0, 0, NULL, 0, 1);
}

// resume = 1: after a bounced call returns normally the step count restarts; stop_pcs end the run.
int interp_bridge_resume_task(CpuContext *cpu, uint32_t pc, uint16_t exit_s, const uint32_t *stop_pcs,
                              int stop_count) {
  return interp_bridge_enter(cpu, pc, exit_s, NULL, NULL, 0, 0, 0, 1, stop_pcs, stop_count, 0);
}
