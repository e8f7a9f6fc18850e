// The beam stepper and the IRQ-timing queries. The beam advances in whole spans (to the next
// event dot, the line end or the remaining budget), never dot by dot.
#include <algorithm>

#include "hw/dma.h"
#include "hw/joypad.h"
#include "hw/snes.h"

// The picture unit reads its H/V counter latch from here.
void ppu_beamPosition(uint16_t *dot, uint16_t *line) {
  *dot = g_snes ? g_snes->timing.h_pos : 0;
  *line = g_snes ? g_snes->timing.v_pos : 0;
}

uint32_t snes_stepBeam(Snes *snes, uint32_t cycles, bool events) {
  SnesTiming *tm = &snes->timing;
  uint32_t h = tm->h_pos, v = tm->v_pos;
  uint32_t consumed = 0;
  while (cycles) {
    uint32_t step = kSnesDotsPerLine - h;
    if (events && v <= kSnesLastVisibleLine && h < kSnesHdmaDot) step = kSnesHdmaDot - h;
    step = std::min(step, cycles);
    if (tm->auto_joypad_enabled && v == kSnesAutoJoypadLine && h == 0) {
      tm->auto_joypad_busy = kSnesAutoJoypadBusy;
      joypad_auto_read(snes);
    }
    if (tm->auto_joypad_busy) tm->auto_joypad_busy = (uint16_t)(tm->auto_joypad_busy > step ? tm->auto_joypad_busy - step : 0);
    uint32_t t;
    if (events && (tm->h_irq_enabled || tm->v_irq_enabled) && snes_irq_point(tm, v, &t)) {
      uint32_t key = t + v * 65536u;
      if (h > t && !tm->irq_fired_this_frame && key != tm->irq_passed_key) {
        tm->irq_points_passed++;
        tm->irq_passed_key = key;
        tm->irq_passed_line = (uint16_t)v;
        tm->irq_passed_by = (uint16_t)(h - t);
      }
      if (h <= t && t < h + step) {
        tm->irq_flag = 1;
        tm->irqs_raised++;
        tm->irq_fired_this_frame = 1;
        consumed += t - h + 1;
        h = t + 1;
        break;
      }
    }
    consumed += step;
    cycles -= step;
    uint32_t next = h + step;
    if (events && !tm->hdma_beam_off && v <= kSnesLastVisibleLine && next == kSnesHdmaDot) {
      dma_doHdma(snes->dma);
      h = kSnesHdmaDot;
      continue;
    }
    if (next < kSnesDotsPerLine) {
      h = next;
      continue;
    }
    h = 0;
    if (v < kSnesLinesPerFrame - 1) {
      v++;
      continue;
    }
    if (events) {
      if (!tm->hdma_beam_off) dma_initHdma(snes->dma);
      if ((tm->h_irq_enabled || tm->v_irq_enabled == 1) && !tm->irq_fired_this_frame) {
        tm->irq_missed_frames++;
        tm->irq_missed_vtime = tm->vtime;
      }
    }
    tm->irq_fired_this_frame = 0;
    v = 0;
  }
  tm->h_pos = (uint16_t)h;
  tm->v_pos = (uint16_t)v;
  tm->in_vblank = v > kSnesLastVisibleLine;
  return consumed;
}

// Set while a sync or an advance walks the beam: the HDMA it runs reads the cartridge, whose
// coprocessor catch-up brings the beam along too and must not step it from inside the walk.
static bool s_beam_walking;

void snes_sync_master_clock(Snes *snes, uint64_t target) {
  if (g_snes_beam_hold || s_beam_walking) return;
  if (target < snes->master_clock) {
    snes->master_clock = target;
    return;
  }
  uint64_t remaining = target - snes->master_clock;
  if (remaining && snes_quiet_span(&snes->timing, remaining)) {
    SnesTiming *tm = &snes->timing;
    if (tm->auto_joypad_busy)
      tm->auto_joypad_busy = (uint16_t)(tm->auto_joypad_busy > remaining ? tm->auto_joypad_busy - remaining : 0);
    tm->h_pos = (uint16_t)(tm->h_pos + remaining);
    tm->in_vblank = tm->v_pos > kSnesLastVisibleLine;
    snes->master_clock = target;
    return;
  }
  // A timer IRQ that raises the flag ends the sync at its point. A point met while the flag is
  // still raised (the CPU has not taken the last one) changes nothing the CPU can see, so the
  // beam goes on to the target: a CPU that spins with its IRQ pending keeps the beam with it.
  s_beam_walking = true;
  while (remaining > 0) {
    uint32_t n = (uint32_t)std::min<uint64_t>(remaining, 0xFFFFFFFFu);
    const bool raised = snes->timing.irq_flag != 0;
    uint32_t consumed = snes_stepBeam(snes, n, true);
    snes->master_clock += consumed;
    remaining -= consumed;
    if (consumed < n && !raised) break;
  }
  s_beam_walking = false;
}

uint32_t snes_advance_master_cycles(Snes *snes, uint32_t cycles) {
  if (s_beam_walking) return 0;
  s_beam_walking = true;
  uint32_t consumed = snes_stepBeam(snes, cycles, true);
  s_beam_walking = false;
  snes->master_clock += consumed;
  return consumed;
}

void snes_beam_hold(uint32_t flag) { g_snes_beam_hold = flag; }

void snes_set_hdma_beam_enabled(Snes *snes, bool on) { snes->timing.hdma_beam_off = !on; }

uint64_t snes_master_clocks_until_line(const Snes *snes, int line) {
  if (!snes || line < 0 || line >= kSnesLinesPerFrame) return 0;
  int v = snes->timing.v_pos, h = snes->timing.h_pos;
  if (line == v && h == 0) return 0;
  int ahead = line > v ? line - v : line - v + kSnesLinesPerFrame;
  return (uint64_t)ahead * kSnesDotsPerLine - h;
}

uint64_t snes_master_clocks_until_irq(const Snes *snes) {
  if (!snes || snes->timing.irq_flag) return 0;
  const SnesTiming *tm = &snes->timing;
  int64_t h = tm->h_pos, v = tm->v_pos, t = 0;
  if (tm->h_irq_enabled) {
    if (tm->htime > 340) return 0;
    t = tm->htime * 4;
    if (!tm->v_irq_enabled) return (uint64_t)(t > h ? t - h : t - h + kSnesDotsPerLine);
  } else if (!tm->v_irq_enabled) {
    return 0;
  }
  if (tm->vtime > 261) return 0;
  int64_t lines;
  if (tm->vtime > v) lines = tm->vtime - v;
  else if (tm->vtime < v) lines = tm->vtime - v + kSnesLinesPerFrame;
  else if (t > h) return (uint64_t)(t - h);
  else lines = kSnesLinesPerFrame;
  return (uint64_t)std::min<int64_t>(lines * kSnesDotsPerLine - h + t, 0xFFFFFFFFll);
}

int snes_next_irq_master(const Snes *snes, uint64_t now, uint64_t *out) {
  if (!snes || !out) return 0;
  const SnesTiming *tm = &snes->timing;
  uint64_t h = tm->h_pos, v = tm->v_pos, t = 0;
  if (tm->h_irq_enabled) {
    if (tm->htime > 340) return 0;
    t = tm->htime * 4u;
    if (!tm->v_irq_enabled) {
      *out = now + (t >= h ? t - h : kSnesDotsPerLine - h + t);
      return 1;
    }
  } else if (tm->v_irq_enabled != 1) {
    return 0;
  }
  if (v == tm->vtime && t >= h) {
    *out = now + t - h;
    return 1;
  }
  uint64_t distance = kSnesDotsPerLine - h;
  uint64_t line = v;
  for (int i = 0; i < kSnesLinesPerFrame; i++) {
    line = (line + 1) % kSnesLinesPerFrame;
    if (line == tm->vtime) {
      *out = now + distance + t;
      return 1;
    }
    distance += kSnesDotsPerLine;
  }
  return 0;
}
