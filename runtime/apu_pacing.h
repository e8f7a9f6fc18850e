// Pacing of the sound unit against the emulated CPU. The unit does not run in lock-step with
// the game's code: it is brought up to the CPU's time when the CPU reads a sound port, when it
// writes one (the write is queued with its guest-clock stamp) and at the end of every frame.
// The guest clock turns the CPU's master-clock position into APU cycles: 17,088 per emulated
// frame of 357,368 master cycles. Main thread only, except where a function says it takes the
// APU lock (g_rtl_host.RtlApuLock, runtime/rtl_links.h); observers are called on the main
// thread.
#pragma once
#include <stdint.h>

#include "runtime/rtl_links.h"

enum {
  kApuGuestCyclesPerFrame = 17088,
  kApuMasterPerFrame = 357368,
  kApuSyncBudget = 1048576,
  kApuObserversMax = 8,
};

// Catch-up estimates of the last sync and the master clock at the last catch-up.
extern uint64_t g_apu_last_sync_cycles;
extern uint64_t g_apu_last_sync_master;
// Non-zero while the 65816 interpreter runs and paces the sound unit itself.
extern int g_interp_apu_driving;

// A read observer sees (port address, byte) and returns non-zero when it handled the byte
// (it may have replaced it). A write observer sees (port address, value) and returns non-zero
// when it consumed the write.
typedef int RtlApuPortReadObserver(uint16_t addr, uint8_t *value);
typedef int RtlApuPortWriteObserver(uint16_t addr, uint8_t value);
// Registers an observer: 1 when added or already registered; 0 for null or when 8 are
// registered. Removing an absent observer does nothing.
int RtlAddApuPortReadObserver(RtlApuPortReadObserver *fn);
void RtlRemoveApuPortReadObserver(RtlApuPortReadObserver *fn);
int RtlAddApuPortObserver(RtlApuPortWriteObserver *fn);
void RtlRemoveApuPortObserver(RtlApuPortWriteObserver *fn);
// Offers the byte to the read observers in order until one handles it; returns the byte.
uint8_t rtl_apu_port_observers_read(uint32_t addr, uint8_t value);
// Calls every write observer; 1 when any consumed the write.
int rtl_apu_port_observers_filter(uint32_t addr, uint8_t value);

// The CPU's write of a sound port ($2140-$217F): offered to the write observers, then queued
// with the guest-clock stamp (frame timeline on) or written at once. Takes the APU lock.
void RtlApuWrite(uint32_t addr, uint8_t value);
// With the APU lock held: brings the sound unit up to the CPU's present.
void rtl_sync_apu_to_cpu_locked(void);
// Converts new CPU activity and wall-clock time into catch-up debt.
void rtl_accumulate_apu_catchup(void);
// Syncs the unit when the master clock is more than 1,023 cycles past the last catch-up.
void rtl_apu_pace_check(void);
// Guest cycles (APU cycles) of the CPU's present at master clock `master`.
uint64_t rtl_apu_guest_cycles(uint64_t master);

// The frame timeline as the frame driver uses it: start, before the game's frame runs; end,
// after the frame counter has been advanced: runs the unit to the frame's guest target under
// the APU lock (nothing while the speculative-frame flag is set).
void rtl_apu_frame_start(void);
void rtl_apu_frame_end(void);

int rtl_apu_frame_timeline_active(void);
int rtl_apu_extended_frame_timing(void);
void RtlEnableExtendedFrameTiming(void);
// Switches extended timing off again (the program never does).
void rtl_apu_extended_frame_timing_reset_for_tests(void);
// With extended timing and a non-zero grant, the last frame's grant / 17,088; else 1.0.
double RtlLastFramePeriods(void);
// Reads (null outputs skipped) or sets the frame-start mark and the frame-timeline flag.
void rtl_apu_snapshot_pacing(uint64_t *mark, uint8_t *flag);
void rtl_apu_restore_pacing(uint64_t mark, uint8_t flag);
// Resets the pacing (frame counter, timeline, marks, estimates, refresh) to the master clock.
void rtl_reset_host_pacing(void);
uint64_t RtlStateGeneration(void);
// Advances the state generation (reset, snapshot load).
void rtl_apu_advance_state_generation(void);
void RtlSetSpeculativeFrame(int flag);
int RtlSpeculativeFrame(void);
// Nanoseconds spent in frame-boundary runs and their count (with LUMACART_PHASE_MS present).
void rtl_apu_perf_snapshot(uint64_t *total_ns, uint64_t *count);
void RtlNetplayAudioReset(void);
// Wall-clock source of the catch-up accounting in milliseconds; null restores the monotonic
// clock. Forgets the last grant and consumer times. For tests.
typedef uint64_t RtlApuWallClockFn(void);
void rtl_apu_set_wall_clock(RtlApuWallClockFn *fn);
