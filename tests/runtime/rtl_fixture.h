// A console over g_ram for the frame driver, audio, snapshot and upload tests, with helpers to
// fill the S-DSP output ring.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "hw/apu.h"
#include "hw/cart.h"
#include "hw/dsp.h"
#include "hw/snes.h"
#include "runtime/cpu_context.h"
#include "runtime/rtl_game.h"

// The game's title and save prefix without its frame entries (those are the host's): the
// record the runtime's tests register, or start from.
inline RtlGameInfo rtl_titled_game(void) {
  RtlGameInfo g = {};
  g.title = "hovra";
  g.save_prefix = "save";
  return g;
}

struct RtlConsole {
  Snes *snes = nullptr;
  Snes *saved = nullptr;
  RtlConsole() {
    saved = g_snes;
    snes = snes_init(g_ram);
    EXPECT_NE(snes, nullptr);
    snes_reset(snes, true);
    g_snes = snes;
    cpu_state_init(&g_cpu, g_ram);
  }
  ~RtlConsole() {
    g_snes = saved;
    snes_free(snes);
  }
  Dsp *dsp() { return snes->apu->dsp; }
  // Empties the ring, then appends frames {left(i), right(i)} for i in [0, count).
  template <class F>
  void fill_ring(uint32_t count, F value) {
    Dsp *d = dsp();
    d->ring_read = d->ring_write = 0;
    push_ring(count, value);
  }
  template <class F>
  void push_ring(uint32_t count, F value) {
    Dsp *d = dsp();
    for (uint32_t i = 0; i < count; i++) {
      int16_t l, r;
      value(d->ring_write, &l, &r);
      d->ring[d->ring_write & (kDspRingFrames - 1)][0] = l;
      d->ring[d->ring_write & (kDspRingFrames - 1)][1] = r;
      d->ring_write++;
    }
  }
};

