// Until-quiescent runs; see runtime/quiescent.h.
#include "runtime/quiescent.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hw/cart.h"
#include "hw/snes.h"
#include "runtime/bridge_bus.h"
#include "runtime/interp_bridge.h"

enum {
  kD9LoopCycles = 3,
  kD9LoopMaster = 18,
  kD9ExitCycles = 2,
  kD9ExitMaster = 12,
  kD9IterationCap = 2 * kSnesMasterPerFrame / (2 * kD9LoopMaster),  // two frames of waiting
  kVblankLine = 225,
  kApuFeedChunk = 188220,
  kApuFeedChunks = 64,
};

static int s_no_d9 = -1, s_no_vff = -1, s_vff_log = -1;
static int s_d9_bytes = -1;  // -1 not yet tested

static int switch_set(int *cache, const char *name) {
  if (*cache < 0) {
    const char *v = getenv(name);
    *cache = v && *v && v[0] != '0';
  }
  return *cache;
}

void quiescent_reset_for_tests(void) { s_no_d9 = s_no_vff = s_vff_log = s_d9_bytes = -1; }

static uint32_t pbpc(const Interp816 *it) { return (uint32_t)it->regs.pb << 16 | it->regs.pc; }

static uint8_t peek_keep_latch(CpuContext *cpu, uint32_t addr) {
  const uint8_t latch = cpu->open_bus;
  const uint8_t v = interp_bridge_bus_read8(cpu, addr & 0xFFFFFF);
  cpu->open_bus = latch;
  return v;
}

static QuiescentAction end_run(CpuContext *cpu, const Interp816 *it, uint32_t resume) {
  g_bridge_resume_pc = resume;
  interp_bridge_regs_to_cpu(it, cpu);
  interp_bridge_flush_apu(cpu);
  return kQuiescentEnd;
}

void quiescent_run_begin(QuiescentRun *q) {
  memset(q->ring, 0, sizeof q->ring);
  q->epoch = g_interp_bridge_write_epoch;
  q->changes = g_bridge_volatile_changes;
}

static int interrupt_due(void) {
  if (!g_snes) return 0;
  return g_snes->timing.irq_flag || cart_coproc_irq_pending(g_snes->cart);
}

static int deadline_passed(const CpuContext *cpu) {
  return g_bridge_master_deadline && cpu->master_clock >= g_bridge_master_deadline;
}

static void charge(CpuContext *cpu, int cycles, int master) {
  cpu->cycles += (uint64_t)cycles;
  cpu->master_clock += (uint64_t)master;
  snes_sync_master_clock(g_snes, cpu->master_clock);
  cart_sync_coprocessors(g_snes->cart, cpu->master_clock);
  cpu->block_start_clock = cpu->master_clock;
}

// ---- the DP $D9 wait at $C0:84B2: LDA $D9 / BEQ back ----
static QuiescentAction d9_skip(CpuContext *cpu, Interp816 *it) {
  Interp816Regs *r = &it->regs;
  if (switch_set(&s_no_d9, "LUMACART_NO_D9FF")) return kQuiescentContinue;
  if (!g_snes || r->flag_i || g_bridge_in_instruction || !r->flag_m || r->flag_e || r->d != 0 || r->pb != 0xC0 ||
      (r->pc != 0x84B2 && r->pc != 0x84B4))
    return kQuiescentContinue;
  if (!g_snes->timing.v_irq_enabled || g_snes->timing.vtime != 216) return kQuiescentContinue;
  if (s_d9_bytes < 0)
    s_d9_bytes = peek_keep_latch(cpu, 0xC084B2) == 0xA5 && peek_keep_latch(cpu, 0xC084B3) == 0xD9 &&
                 peek_keep_latch(cpu, 0xC084B4) == 0xF0 && peek_keep_latch(cpu, 0xC084B5) == 0xFC;
  if (!s_d9_bytes) return kQuiescentContinue;
  for (int n = 0; n < kD9IterationCap; n++) {
    if (interrupt_due() || deadline_passed(cpu)) return end_run(cpu, it, pbpc(it));
    if (r->pc == 0x84B2) {
      const uint8_t v = cpu->wram[0xD9];
      r->a = (uint16_t)((r->a & 0xFF00) | v);
      r->flag_z = v == 0;
      r->flag_n = v >> 7;
      r->pc = 0x84B4;
      charge(cpu, kD9LoopCycles, kD9LoopMaster);
      if (interrupt_due() || deadline_passed(cpu)) return end_run(cpu, it, pbpc(it));
    }
    if (!r->flag_z) {
      r->pc = 0x84B5;
      charge(cpu, kD9ExitCycles, kD9ExitMaster);
      return kQuiescentStepDone;
    }
    r->pc = 0x84B2;
    charge(cpu, kD9LoopCycles, kD9LoopMaster);
  }
  return kQuiescentStepDone;  // still waiting after two frames: let the step cap count it
}

// ---- the V-blank waits on $4212 ----
static const uint32_t kVblankWaitPcs[] = {
    0xC084A1, 0xC084A3, 0xC0849E, 0xC084A6, 0xC20B51, 0xC20B57, 0xC20B82, 0xC20B87,
    0xC2DB39, 0xC2DB3E, 0xC618D1, 0xC618D6, 0xC8F40F, 0xC8F414, 0xC8F425, 0xC8F42A,
    0xCA6D13, 0xCA6D18, 0xCC0538, 0xCC053D, 0xCC054E, 0xCC0553,
};

static int listed_wait_pc(uint32_t pc) {
  for (uint32_t p : kVblankWaitPcs)
    if (p == pc) return 1;
  return 0;
}

static void feed_skipped(CpuContext *cpu, uint64_t skipped) {
  uint64_t pending = g_bridge_apu_pend + skipped;
  for (int i = 0; i < kApuFeedChunks && pending; i++) {
    const uint64_t chunk = pending < (uint64_t)kApuFeedChunk ? pending : (uint64_t)kApuFeedChunk;
    g_bridge_apu_pend = chunk;
    interp_bridge_flush_apu(cpu);
    pending -= chunk;
  }
  g_bridge_apu_pend = pending;
}

static void vblank_skip(CpuContext *cpu, Interp816 *it) {
  const Interp816Regs *r = &it->regs;
  if (switch_set(&s_no_vff, "LUMACART_NO_VBLANK_FF")) return;
  const uint32_t pc = pbpc(it);
  if (!g_snes || r->flag_i || g_bridge_master_deadline || !listed_wait_pc(pc)) return;
  const SnesTiming *tm = &g_snes->timing;
  const int log = switch_set(&s_vff_log, "LUMACART_VFF_LOG");
  if (log)
    fprintf(stderr, "[VFF] entry f=%d pc=%06X m=%llu intra=%llu v=%u h=%u beamML=%llu apu_pend=%llu\n",
            snes_frame_counter, pc, (unsigned long long)cpu->master_clock,
            (unsigned long long)((uint64_t)tm->v_pos * kSnesDotsPerLine + tm->h_pos), tm->v_pos, tm->h_pos,
            (unsigned long long)snes_master_clocks_until_line(g_snes, kVblankLine),
            (unsigned long long)g_bridge_apu_pend);
  if (snes_frame_counter <= 10 || tm->h_irq_enabled) return;
  uint64_t loop_step;
  int branch_at;
  const uint8_t op = peek_keep_latch(cpu, pc);
  if (op == 0xAD && peek_keep_latch(cpu, pc + 1) == 0x12 && peek_keep_latch(cpu, pc + 2) == 0x42) {
    loop_step = 42;
    branch_at = 3;
  } else if (op == 0xAF && peek_keep_latch(cpu, pc + 1) == 0x12 && peek_keep_latch(cpu, pc + 2) == 0x42) {
    loop_step = 48;
    branch_at = 4;
  } else {
    return;
  }
  const uint8_t branch = peek_keep_latch(cpu, (pc & 0xFF0000) | (uint16_t)(pc + branch_at));
  const int line = tm->v_pos;
  const int virq_line = tm->v_irq_enabled ? tm->vtime : -1;
  uint64_t steps = 0;
  if (branch == 0x10 && line >= 1 && line <= kSnesLastVisibleLine) {
    if (virq_line > line && virq_line < kVblankLine) {
      const uint64_t dist = snes_master_clocks_until_line(g_snes, virq_line);
      steps = dist > 0 ? (dist - 1) / loop_step : 0;
    } else {
      const uint64_t dist = snes_master_clocks_until_line(g_snes, kVblankLine);
      steps = (dist + loop_step - 1) / loop_step;
    }
  } else if (branch == 0x30 && line >= kVblankLine && line < kSnesLinesPerFrame &&
             !(virq_line >= line && virq_line < kSnesLinesPerFrame)) {
    const uint64_t dist = (uint64_t)(kSnesLinesPerFrame - line) * kSnesDotsPerLine - tm->h_pos;
    steps = dist / loop_step;
  }
  if (steps < 1) return;
  const uint64_t skipped = steps * loop_step;
  const uint64_t target = cpu->master_clock + skipped;
  feed_skipped(cpu, skipped);
  cpu->master_clock = target;
  snes_sync_master_clock(g_snes, target);
  if (log)
    fprintf(stderr, "[VFF] fire f=%d pc=%06X m=%llu v=%u h=%u d=%llu target=%llu skip=%llu\n", snes_frame_counter,
            pc, (unsigned long long)cpu->master_clock, g_snes->timing.v_pos, g_snes->timing.h_pos,
            (unsigned long long)skipped, (unsigned long long)target, (unsigned long long)steps);
}

// ---- the idle-loop detector ----
static void take_snap(QuiescentSnap *s, const Interp816 *it, uint64_t step, uint32_t repeat) {
  const Interp816Regs *r = &it->regs;
  memset(s, 0, sizeof *s);
  s->pbpc = pbpc(it);
  s->a = r->a, s->x = r->x, s->y = r->y, s->s = r->s, s->d = r->d;
  s->db = r->db, s->pb = r->pb;
  s->c = r->flag_c, s->z = r->flag_z, s->v = r->flag_v, s->n = r->flag_n, s->i = r->flag_i;
  s->dflag = r->flag_d, s->m = r->flag_m, s->xf = r->flag_x, s->e = r->flag_e;
  s->write_epoch = g_interp_bridge_write_epoch;
  s->volatile_reads = g_bridge_volatile_reads;
  s->step = step;
  s->repeat = repeat;
}

static int same_state(const QuiescentSnap *a, const QuiescentSnap *b) {
  QuiescentSnap x = *a, y = *b;
  x.step = y.step = 0;
  x.repeat = y.repeat = 0;
  return memcmp(&x, &y, sizeof x) == 0;
}

static QuiescentAction idle_check(QuiescentRun *q, CpuContext *cpu, Interp816 *it, uint64_t step) {
  QuiescentSnap now;
  take_snap(&now, it, step, 0);
  uint32_t repeat = 0;
  for (int i = 0; i < kQuiescentRingSize; i++) {
    const QuiescentSnap *s = &q->ring[i];
    if (s->step == 0 || step - s->step > kQuiescentWindow || s->step > step) continue;
    if (!same_state(s, &now)) continue;
    repeat = s->repeat + 1;
    break;
  }
  now.repeat = repeat;
  q->ring[step % kQuiescentRingSize] = now;
  if (repeat < 2) return kQuiescentContinue;
  const uint32_t pc = pbpc(it);
  const uint8_t op = peek_keep_latch(cpu, pc);
  const int8_t offset = (int8_t)peek_keep_latch(cpu, (pc & 0xFF0000) | (uint16_t)(pc + 1));
  uint32_t resume = pc;
  const int branch = op == 0x10 || op == 0x30 || op == 0x50 || op == 0x70 || op == 0x80 || op == 0x90 ||
                     op == 0xB0 || op == 0xD0 || op == 0xF0;
  if (branch && offset < 0) resume = (pc & 0xFF0000) | (uint16_t)(pc + 2 + offset);
  g_bridge_took_quiescent = 1;
  return end_run(cpu, it, resume);
}

QuiescentAction quiescent_step_top(QuiescentRun *q, CpuContext *cpu, Interp816 *it, uint64_t step) {
  if (step >= 1 && !it->regs.flag_i && interrupt_due()) return end_run(cpu, it, pbpc(it));
  if (deadline_passed(cpu)) return end_run(cpu, it, pbpc(it));
  QuiescentAction a = d9_skip(cpu, it);
  if (a != kQuiescentContinue) return a;
  vblank_skip(cpu, it);
  return idle_check(q, cpu, it, step);
}

int quiescent_after_step(QuiescentRun *q, CpuContext *cpu, uint64_t *step) {
  if (g_interp_bridge_write_epoch == q->epoch && g_bridge_volatile_changes == q->changes) return 0;
  interp_bridge_flush_apu(cpu);
  q->epoch = g_interp_bridge_write_epoch;
  q->changes = g_bridge_volatile_changes;
  if (step) *step = 0;
  return 1;
}
