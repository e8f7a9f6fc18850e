/*
 * Brings the sound unit up to the CPU's time in one of two ways, chosen by s_timeline. Before the
 * first rtl_apu_frame_start, catch-up debt is built from cycle estimates and wall-clock time and
 * spent by snes_catchupApu. Once the frame timeline is on, the unit is run to a guest-cycle target
 * worked out from the master clock, and port writes are queued with that stamp. Frame start
 * records the master-clock mark, and frame end runs the unit to the frame's target, which extended
 * timing can stretch past one frame. Observers can replace a read byte or consume a write, and the
 * snapshot, restore and reset calls save or rewind the pacing state.
 */
#include "runtime/apu_pacing.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "hw/apu.h"
#include "hw/dsp.h"
#include "hw/snes.h"
#include "runtime/bus.h"
#include "runtime/interp816.h"
#include "runtime/watchdog.h"

uint64_t g_apu_last_sync_cycles;
uint64_t g_apu_last_sync_master;
int g_interp_apu_driving;

// Set by rtl_apu_frame_start and cleared only by reset or restore. It selects guest-clock
// placement over debt catch-up.
static uint8_t s_timeline;
// Master clock at the start of the current frame; guest cycles within the frame are measured from
// it.
static uint64_t s_frame_mark;
static uint8_t s_extended;
// Extended-timing marks: the master clock and guest cycle at frame start, the guest target the
// last frame end reached, and that frame's grant. Each frame's guest start is the previous frame's
// end, so the guest clock has no gaps across stretched frames.
static uint64_t s_ext_master_start, s_ext_guest_start, s_ext_guest_end, s_ext_last_grant;
static uint8_t s_speculative;
// Negative until the first catch-up reads LUMACART_APU_TOUCH_CYCLES.
static double s_touch = -1.0;
// Wall times of the last grant and of the last change seen in the DSP ring's read position; zero
// means none yet.
static uint64_t s_last_grant_ms, s_ring_change_ms;
static uint32_t s_ring_seen;
static uint64_t s_generation;
// Totals reported by rtl_apu_perf_snapshot.
static uint64_t s_phase_ns, s_phase_count;

static RtlApuPortReadObserver *s_read_obs[kApuObserversMax];
static int s_read_count;
static RtlApuPortWriteObserver *s_write_obs[kApuObserversMax];
static int s_write_count;

// ---- observers ----
int RtlAddApuPortReadObserver(RtlApuPortReadObserver *fn) {
  if (!fn) return 0;
  // A duplicate returns 1 without a second entry, so each observer is called at most once per
  // access.
  for (int i = 0; i < s_read_count; i++)
    if (s_read_obs[i] == fn) return 1;
  if (s_read_count == kApuObserversMax) return 0;
  s_read_obs[s_read_count++] = fn;
  return 1;
}
void RtlRemoveApuPortReadObserver(RtlApuPortReadObserver *fn) {
  for (int i = 0; i < s_read_count; i++) {
    if (s_read_obs[i] != fn) continue;
    // Shifts the later entries down, which keeps the call order; adding rejects duplicates, so the
    // first match is the only one.
    for (int j = i + 1; j < s_read_count; j++) s_read_obs[j - 1] = s_read_obs[j];
    s_read_count--;
    return;
  }
}
int RtlAddApuPortObserver(RtlApuPortWriteObserver *fn) {
  if (!fn) return 0;
  for (int i = 0; i < s_write_count; i++)
    if (s_write_obs[i] == fn) return 1;
  if (s_write_count == kApuObserversMax) return 0;
  s_write_obs[s_write_count++] = fn;
  return 1;
}
void RtlRemoveApuPortObserver(RtlApuPortWriteObserver *fn) {
  for (int i = 0; i < s_write_count; i++) {
    if (s_write_obs[i] != fn) continue;
    for (int j = i + 1; j < s_write_count; j++) s_write_obs[j - 1] = s_write_obs[j];
    s_write_count--;
    return;
  }
}
uint8_t rtl_apu_port_observers_read(uint32_t addr, uint8_t value) {
  for (int i = 0; i < s_read_count; i++)
    if (s_read_obs[i]((uint16_t)addr, &value)) break;
  return value;
}
int rtl_apu_port_observers_filter(uint32_t addr, uint8_t value) {
  int consumed = 0;
  for (int i = 0; i < s_write_count; i++)
    if (s_write_obs[i]((uint16_t)addr, value)) consumed = 1;
  return consumed;
}

// ---- clocks ----
static uint64_t default_wall_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}
static RtlApuWallClockFn *s_wall_ms = default_wall_ms;
void rtl_apu_set_wall_clock(RtlApuWallClockFn *fn) {
  s_wall_ms = fn ? fn : default_wall_ms;
  // Times taken from the other clock mean nothing on this one.
  s_last_grant_ms = s_ring_change_ms = 0;
}

uint64_t rtl_apu_guest_cycles(uint64_t master) {
  if (s_extended) {
    uint64_t g = s_ext_guest_start;
    if (master >= s_ext_master_start)
      g += (master - s_ext_master_start) * kApuGuestCyclesPerFrame / kApuMasterPerFrame;
    return g;
  }
  uint64_t into = master - s_frame_mark;  // a clock behind the mark counts as the frame's end
  // Clamped to the frame's last master cycle. For frame 10 with into at 357,367, the result is
  // 170,880 + 357,367 * 17,088 / 357,368 = 170,880 + 17,087 = 187,967, still short of the next
  // frame's 187,968.
  if (into > kApuMasterPerFrame - 1) into = kApuMasterPerFrame - 1;
  return (uint64_t)(uint32_t)snes_frame_counter * kApuGuestCyclesPerFrame +
         into * kApuGuestCyclesPerFrame / kApuMasterPerFrame;
}

static inline Apu *console_apu(void) { return g_snes ? g_snes->apu : NULL; }

// Runs the unit to `target` guest cycles; returns whether it got there within the budget.
static int run_to_guest(Apu *apu, uint64_t target, int frame_boundary) {
  // The producer flag brackets the run for the audio trace, and the trace also gets the number of
  // APU cycles the run advanced.
  uint64_t before = apu->apu_cycles;
  g_rtl_host.audio_trace_set_producer(1);
  // The budget limits one call's work; a zero result means the unit stopped short of the target.
  int ok = apu_runToGuestCycle(apu, target, kApuSyncBudget);
  g_rtl_host.audio_trace_on_guest_sync(frame_boundary, apu->apu_cycles - before);
  g_rtl_host.audio_trace_set_producer(0);
  return ok;
}

// ---- catch-up accounting ----
void rtl_accumulate_apu_catchup(void) {
  // Returns before moving the baseline, so cycles estimated while the interpreter drives the unit
  // are charged on the first call after it stops.
  if (g_interp_apu_driving) return;
  uint64_t delta = g_apu_pace_cycles_estimate - g_apu_last_sync_cycles;
  g_apu_last_sync_cycles = g_apu_pace_cycles_estimate;
  if (s_touch < 0) {
    const char *v = getenv("LUMACART_APU_TOUCH_CYCLES");
    // The value is divided by 256: 512 gives a factor of 2.0. An unset, empty, zero, negative or
    // non-numeric value gives 1.0.
    double t = (v && *v) ? atof(v) / 256.0 : 1.0;
    s_touch = t > 0 ? t : 1.0;
  }
  // The scaled delta is cut to whole cycles before the 2/7 factor. With factor 1.0, 700 new cycles
  // add 200 to the debt.
  if (g_snes) g_snes->timing.apu_catchup_debt += (double)(uint64_t)(s_touch * (double)delta) * 2.0 / 7.0;
  g_apu_last_sync_master = g_cpu.master_clock;
  uint64_t now = s_wall_ms();
  // During runahead the grant time moves to now without a grant, so frames run ahead add no
  // wall-time debt later.
  if (g_rtl_host.snes_runahead_active()) {
    s_last_grant_ms = now;
    g_rtl_host.audio_trace_on_pace(1, 0);
    return;
  }
  Apu *apu = console_apu();
  // A new read position means the consumer pulled samples, so its time becomes the last consumer
  // activity.
  if (apu && apu->dsp && apu->dsp->ring_read != s_ring_seen) {
    s_ring_seen = apu->dsp->ring_read;
    s_ring_change_ms = now;
  }
  // Stale means no consumer activity seen yet, or none for more than 249 ms; only then does wall
  // time itself buy catch-up.
  int stale = s_ring_change_ms == 0 || now - s_ring_change_ms > 249;
  uint64_t grant = 0;
  if (stale && s_last_grant_ms != 0) {
    uint64_t ms = now - s_last_grant_ms;
    // Capped at 32 ms at 1,024 per ms: a 10 ms gap grants 10,240, and a 50 ms gap grants 32,768.
    // The very first call only sets the grant time.
    grant = (ms < 32 ? ms : 32) * 1024;
    if (g_snes) g_snes->timing.apu_catchup_debt += (double)grant;
  }
  s_last_grant_ms = now;
  g_rtl_host.audio_trace_on_pace(!stale, grant);
}

void rtl_sync_apu_to_cpu_locked(void) {
  Apu *apu = console_apu();
  if (!apu) return;
  // Without the frame timeline, the unit spends the debt accrued so far instead of running to a
  // guest target.
  if (!s_timeline) {
    rtl_accumulate_apu_catchup();
    snes_catchupApu(g_snes);
    return;
  }
  if (!run_to_guest(apu, rtl_apu_guest_cycles(g_cpu.master_clock), 0))
    fputs("[apu] CPU-port guest-clock sync timed out\n", stderr);
}

void RtlApuWrite(uint32_t addr, uint8_t value) {
  // A consumed write stops before the lock is taken, so neither the unit nor the trace sees it.
  if (rtl_apu_port_observers_filter(addr, value)) return;
  Apu *apu = console_apu();
  if (!apu) return;
  g_rtl_host.RtlApuLock();
  if (!s_timeline) {
    rtl_accumulate_apu_catchup();
    snes_catchupApu(g_snes);
  }
  // Only the low two bits pick the port, so $2144 reaches port 0 just as $2140 does.
  uint8_t port = addr & 3;
  g_rtl_host.audio_trace_on_cpu_port_write(port, value);
  if (s_timeline) {
    // The write carries the CPU's guest time. While the unit will not accept it, the unit is
    // stepped one cycle at a time until it does.
    uint64_t stamp = rtl_apu_guest_cycles(g_cpu.master_clock);
    while (!apu_schedulePortWrite(apu, port, value, stamp)) apu_cycle(apu);
  } else {
    apu_writePortNow(apu, port, value);
  }
  g_rtl_host.RtlApuUnlock();
}

void rtl_apu_pace_check(void) {
  // Nothing before the first frame, or until more than 1,023 master cycles have passed since the
  // last catch-up.
  if (snes_frame_counter == 0 || g_cpu.master_clock <= g_apu_last_sync_master + 1023) return;
  g_rtl_host.RtlApuLock();
  // The mark moves before the sync, so the next check measures from this one.
  g_apu_last_sync_master = g_cpu.master_clock;
  rtl_sync_apu_to_cpu_locked();
  g_rtl_host.RtlApuUnlock();
}

// ---- frame timeline ----
void rtl_apu_frame_start(void) {
  s_frame_mark = g_cpu.master_clock;
  s_timeline = 1;
  s_ext_master_start = g_cpu.master_clock;
  // The guest start continues from the last frame end's target.
  s_ext_guest_start = s_ext_guest_end;
}

void rtl_apu_frame_end(void) {
  // A speculative frame leaves the unit where it is and keeps no extended grant.
  if (s_speculative) return;
  Apu *apu = console_apu();
  if (!apu) return;
  // Only whether LUMACART_PHASE_MS is set matters; its value is never read.
  int phase = getenv("LUMACART_PHASE_MS") != NULL;
  uint64_t t0 = phase ? lumacart_host_now_ns() : 0;
  g_rtl_host.RtlApuLock();
  uint64_t target;
  if (s_extended) {
    // Guest cycles that the master clock covered since frame start; zero when the clock is behind
    // the start.
    uint64_t elapsed = g_cpu.master_clock >= s_ext_master_start
                           ? (g_cpu.master_clock - s_ext_master_start) * kApuGuestCyclesPerFrame / kApuMasterPerFrame
                           : 0;
    // At least one frame: a frame lasting 1.5 frames of master time grants 25,632 cycles, and a
    // shorter one still grants 17,088.
    uint64_t grant = elapsed > (uint64_t)kApuGuestCyclesPerFrame ? elapsed : (uint64_t)kApuGuestCyclesPerFrame;
    target = s_ext_guest_start + grant;
    s_ext_guest_end = target;
    s_ext_last_grant = grant;
  } else {
    // The counter has already advanced, so the end of frame n targets n * 17,088.
    target = (uint64_t)(uint32_t)snes_frame_counter * kApuGuestCyclesPerFrame;
  }
  if (!run_to_guest(apu, target, 1)) fputs("[apu] frame-boundary guest-clock sync timed out\n", stderr);
  g_rtl_host.RtlApuUnlock();
  if (phase) {
    s_phase_ns += lumacart_host_now_ns() - t0;
    s_phase_count++;
  }
}

int rtl_apu_frame_timeline_active(void) { return s_timeline; }
int rtl_apu_extended_frame_timing(void) { return s_extended; }
void RtlEnableExtendedFrameTiming(void) { s_extended = 1; }
void rtl_apu_extended_frame_timing_reset_for_tests(void) { s_extended = 0; }
double RtlLastFramePeriods(void) {
  // A grant of 25,632 reports 1.5.
  if (s_extended && s_ext_last_grant) return (double)s_ext_last_grant / (double)kApuGuestCyclesPerFrame;
  return 1.0;
}

void rtl_apu_snapshot_pacing(uint64_t *mark, uint8_t *flag) {
  if (mark) *mark = s_frame_mark;
  if (flag) *flag = s_timeline;
}
// Restore leaves the extended-timing marks and the catch-up estimates as they are.
void rtl_apu_restore_pacing(uint64_t mark, uint8_t flag) {
  s_frame_mark = mark;
  s_timeline = flag ? 1 : 0;
}

// Leaves extended timing, the speculative flag, the observers and the state generation untouched.
void rtl_reset_host_pacing(void) {
  snes_frame_counter = 0;
  s_timeline = 0;
  s_ext_master_start = s_ext_guest_start = s_ext_guest_end = s_ext_last_grant = 0;
  s_frame_mark = g_cpu.master_clock;
  g_main_cpu_cycles_estimate = g_apu_pace_cycles_estimate = 0;
  g_apu_last_sync_cycles = 0;
  g_apu_last_sync_master = g_cpu.master_clock;
  g_rtl_host.snes_mod_audio_stop_all();
  snes_refresh_state_set(0, g_cpu.master_clock);
}

uint64_t RtlStateGeneration(void) { return s_generation; }
void rtl_apu_advance_state_generation(void) { s_generation++; }
void RtlSetSpeculativeFrame(int flag) { s_speculative = flag ? 1 : 0; }
int RtlSpeculativeFrame(void) { return s_speculative; }
void rtl_apu_perf_snapshot(uint64_t *total_ns, uint64_t *count) {
  if (total_ns) *total_ns = s_phase_ns;
  if (count) *count = s_phase_count;
}
void RtlNetplayAudioReset(void) {}

