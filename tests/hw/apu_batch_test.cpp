// Cycles taken in one go inside an S-SMP instruction (apu_run_cycles, and the catch-up paths
// built on it) against the cycle-by-cycle walk: the same unit, timers, S-DSP output and port
// traffic after every chunk.
#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>

#include "bench/apu_scene.h"
#include "hw/apu.h"
#include "hw/dsp.h"
#include "hw/spc.h"

namespace {

// Both units get the same scene. With timers_on, timer 1 gets target 3 and timer 2 target 0 (256
// ticks), and control $07 enables timers 0 to 2.
Apu *scene_unit(bool timers_on) {
  Apu *apu = apu_init();
  apu_reset(apu);
  apu_scene_setup(apu);
  if (timers_on) {
    apu_cpuWrite(apu, 0xFB, 0x03);
    apu_cpuWrite(apu, 0xFC, 0x00);  // 256 ticks
    apu_cpuWrite(apu, 0xF1, 0x07);
  }
  return apu;
}

void expect_same(const Apu *a, const Apu *b) {
  // Members placed before `ram` are skipped, so the comparison runs from the RAM to the end of the
  // struct. The S-SMP is compared from its `a` register on, and the S-DSP by its output ring and
  // write position.
  const size_t from = offsetof(Apu, ram);
  ASSERT_EQ(memcmp((const uint8_t *)a + from, (const uint8_t *)b + from, sizeof(Apu) - from), 0);
  const Spc *sa = a->spc, *sb = b->spc;
  ASSERT_EQ(memcmp(&sa->a, &sb->a, sizeof(Spc) - offsetof(Spc, a)), 0);
  ASSERT_EQ(a->dsp->ring_write, b->dsp->ring_write);
  ASSERT_EQ(memcmp(a->dsp->ring, b->dsp->ring, sizeof a->dsp->ring), 0);
}

TEST(ApuBatch, RunCyclesMatchesTheCycleWalk) {
  for (bool timers_on : {false, true}) {
    SCOPED_TRACE(timers_on ? "all timers on" : "timer 0 only");
    Apu *walk = scene_unit(timers_on), *batch = scene_unit(timers_on);
    uint32_t rng = 0x1234567u;
    uint64_t guest = 0;
    for (int chunk = 0; chunk < 400; chunk++) {
      // Xorshift from a fixed seed makes the chunk sizes and port writes repeat on every run.
      rng ^= rng << 13;
      rng ^= rng >> 17;
      rng ^= rng << 5;
      // Port writes land inside the next chunk at chosen stamps.
      if (rng & 1) {
        // Guest time grows by 0 to 39 and never decreases.
        guest += rng % 40;
        apu_schedulePortWrite(walk, (uint8_t)(rng >> 8), (uint8_t)(rng >> 16), guest);
        apu_schedulePortWrite(batch, (uint8_t)(rng >> 8), (uint8_t)(rng >> 16), guest);
      }
      // Chunks of 1 to 97 cycles end at arbitrary points inside instructions.
      uint32_t n = 1 + rng % 97;
      for (uint32_t i = 0; i < n; i++) apu_cycle(walk);
      apu_run_cycles(batch, n);
      ASSERT_NO_FATAL_FAILURE(expect_same(walk, batch)) << "chunk " << chunk;
    }
    apu_free(walk);
    apu_free(batch);
  }
}

TEST(ApuBatch, GuestCycleRunsStopWhereTheWalkStops) {
  Apu *walk = scene_unit(true), *batch = scene_unit(true);
  apu_schedulePortWrite(walk, 0, 0x11, 100);
  apu_schedulePortWrite(batch, 0, 0x11, 100);
  apu_schedulePortWrite(walk, 1, 0x22, 700);
  apu_schedulePortWrite(batch, 1, 0x22, 700);
  for (uint64_t target : {50ull, 600ull, 601ull, 5000ull, 17088ull}) {
    SCOPED_TRACE(target);
    // The reference: the same run one cycle at a time.
    if (target >= walk->anchor_guest) {
      uint64_t goal = target + walk->anchor_apu - walk->anchor_guest;
      if (goal < walk->last_apu_stamp) goal = walk->last_apu_stamp;
      for (;;) {
        bool due = walk->queue_read != walk->queue_write &&
                   walk->queue[walk->queue_read & (kApuPortQueueSize - 1)].stamp <= goal;
        if (!due && walk->apu_cycles >= goal) break;
        apu_cycle(walk);
      }
    }
    // The budget of 2^30 cycles is far above what these targets need, so each run must report
    // success.
    EXPECT_EQ(apu_runToGuestCycle(batch, target, 1u << 30), 1);
    ASSERT_NO_FATAL_FAILURE(expect_same(walk, batch));
  }
  EXPECT_EQ(apu_runToGuestCycle(batch, 40000, 7), 0) << "the budget still bounds the run";
  apu_free(walk);
  apu_free(batch);
}

}  // namespace
