// The beam's quiet-span shortcut against the stepper's own walk: random small syncs (as the
// interpreter bridge makes after each instruction) across HDMA lines, timer IRQs, the
// auto-joypad read and frame wraps leave the same beam, IRQ and picture-unit state.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "hw/cart.h"
#include "hw/cpu_regs.h"
#include "hw/dma.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "runtime/cpu_context.h"

namespace {

// The sync as the stepper alone does it.
void reference_sync(Snes *snes, uint64_t target) {
  if (target < snes->master_clock) {
    snes->master_clock = target;
    return;
  }
  uint64_t remaining = target - snes->master_clock;
  while (remaining > 0) {
    uint32_t n = (uint32_t)remaining;
    const bool raised = snes->timing.irq_flag != 0;  // a pending IRQ does not stop the walk
    uint32_t consumed = snes_stepBeam(snes, n, true);
    snes->master_clock += consumed;
    remaining -= consumed;
    if (consumed < n && !raised) return;
  }
}

Snes *console(const std::vector<uint8_t> &rom, uint8_t nmitimen, uint16_t htime, uint16_t vtime) {
  Snes *snes = snes_init(g_ram);
  EXPECT_EQ(cart_load(snes->cart, kCartLoRom, rom.data(), (uint32_t)rom.size(), 0), 1);
  snes_reset(snes, true);
  g_snes = snes;
  snes_write(snes, 0x4300, 0x02);  // HDMA: two bytes to BG1HOFS on every line
  snes_write(snes, 0x4301, 0x0D);
  snes_write(snes, 0x4302, 0x00);
  snes_write(snes, 0x4303, 0x10);
  snes_write(snes, 0x4304, 0x7E);
  snes_writeReg(snes, 0x420C, 0x01);
  snes_writeReg(snes, 0x4207, (uint8_t)htime);
  snes_writeReg(snes, 0x4208, (uint8_t)(htime >> 8));
  snes_writeReg(snes, 0x4209, (uint8_t)vtime);
  snes_writeReg(snes, 0x420A, (uint8_t)(vtime >> 8));
  snes_writeReg(snes, 0x4200, nmitimen);
  return snes;
}

TEST(BeamSpans, SmallSyncsMatchTheStepperWalk) {
  std::vector<uint8_t> rom(0x8000);
  const uint8_t table[] = {0x81, 1, 2, 0x81, 3, 4, 0};
  memset(g_ram, 0, 0x20000);
  memcpy(g_ram + 0x1000, table, sizeof table);
  struct Case {
    uint8_t nmitimen;
    uint16_t htime, vtime;
  } cases[] = {{0x00, 0, 0}, {0x01, 0, 0}, {0x11, 100, 0}, {0x21, 0, 30}, {0x31, 200, 224}, {0x11, 400, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "NMITIMEN " << (int)c.nmitimen << " H " << c.htime << " V " << c.vtime);
    Snes *fast = console(rom, c.nmitimen, c.htime, c.vtime);
    Snes *ref = console(rom, c.nmitimen, c.htime, c.vtime);
    uint32_t rng = 0xC0FFEEu;
    uint64_t t = 0;
    for (int i = 0; i < 60000; i++) {
      rng ^= rng << 13;
      rng ^= rng >> 17;
      rng ^= rng << 5;
      t += 6 + rng % 48;
      if ((rng >> 20) % 512 == 0) t += rng % 5000;  // an occasional long span
      g_snes = fast;
      snes_sync_master_clock(fast, t);
      g_snes = ref;
      reference_sync(ref, t);
      if ((rng >> 8) % 16 == 0) fast->timing.irq_flag = ref->timing.irq_flag = 0;  // TIMEUP read
      const SnesTiming &a = fast->timing, &b = ref->timing;
      ASSERT_EQ(fast->master_clock, ref->master_clock) << "step " << i;
      ASSERT_EQ(memcmp(&a, &b, sizeof a), 0) << "step " << i << " h " << a.h_pos << "/" << b.h_pos << " v "
                                             << a.v_pos << "/" << b.v_pos;
      ASSERT_EQ(fast->ppu->regs.hofs[0], ref->ppu->regs.hofs[0]);
    }
    g_snes = nullptr;
    snes_free(fast);
    snes_free(ref);
  }
}

}  // namespace
