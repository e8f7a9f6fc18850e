// Construction, reset, snapshot order and the sound unit's catch-up of the console.
#include "hw/snes.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hw/apu.h"
#include "hw/cart.h"
#include "hw/dma.h"
#include "hw/joypad.h"
#include "hw/ppu.h"
#include "runtime/apu_pacing.h"

// Running totals read by snes_catchup_stats. They are file-wide, so every console adds to the same
// pair, and snes_reset never clears them.
static uint64_t g_catchup_calls, g_catchup_cycles;

Snes *snes_init(uint8_t *ram) {
  // calloc zeroes the record, so the timing block, master clock, pad words and intermediate-frame
  // flag start at 0 before any unit exists.
  Snes *snes = (Snes *)calloc(1, sizeof(Snes));
  if (!snes) return nullptr;
  snes->ram = ram;
  snes->cpu = cpu_init();
  snes->apu = apu_init();
  snes->dma = dma_init(snes);
  snes->ppu = ppu_init();
  snes->cart = cart_init(snes);
  // Every init call runs before this check, so any mix of built and NULL units can reach
  // snes_free. It passes each unit pointer to that unit's free function and then frees the record.
  if (!snes->cpu || !snes->apu || !snes->dma || !snes->ppu || !snes->cart) {
    snes_free(snes);
    return nullptr;
  }
  return snes;
}

void snes_free(Snes *snes) {
  if (!snes) return;
  cpu_free(snes->cpu);
  apu_free(snes->apu);
  dma_free(snes->dma);
  ppu_free(snes->ppu);
  cart_free(snes->cart);
  free(snes);
}

void snes_reset(Snes *snes, bool hard) {
  cart_reset(snes->cart);
  cpu_reset(snes->cpu);
  apu_reset(snes->apu);
  dma_reset(snes->dma);
  ppu_reset(snes->ppu);
  // 0x20000 is 131,072 bytes, the whole work RAM. A soft reset leaves its contents as they were.
  if (hard) memset(snes->ram, 0, 0x20000);
  SnesTiming *tm = &snes->timing;
  snes->wram_port_addr = 0;
  tm->h_pos = tm->v_pos = 0;
  tm->apu_catchup_debt = 0;
  tm->h_irq_enabled = tm->v_irq_enabled = tm->nmi_enabled = 0;
  // 0x1FF keeps both timers inert until written. htime * 4 = 2,044 is past the 1,364-dot line, so
  // snes_irq_point rejects the H point. A vtime of 511 matches no line from 0 to 261.
  tm->htime = tm->vtime = 0x1FF;
  tm->nmi_flag = tm->irq_flag = 0;
  tm->in_vblank = 0;
  tm->auto_joypad_enabled = 0;
  tm->auto_joypad_busy = 0;
  snes->joypad_strobe = 0;
  snes->joypad_read_count1 = snes->joypad_read_count2 = 0;
  snes->joypad_latched1 = snes->joypad_latched2 = 0;
  joypad_reset_state();
  tm->wrio_latch_bit = 0;
  // The math results agree with the operands: 0xFF * 0xFF = 0xFE01 goes in RDMPY, and 0xFFFF /
  // 0xFF = 0x0101 goes in RDDIV.
  tm->multiplicand = 0xFF;
  tm->mult_result = 0xFE01;
  tm->dividend = 0xFFFF;
  tm->div_result = 0x0101;
}

void snes_saveload(Snes *snes, SnapshotSerializer *ser) {
  // Save and load run the same sequence of transfers, so this order is the stream layout. The
  // version gates below decide which fields an older stream holds.
  uint32_t version = snes_saveload_get_version();
  cpu_saveload(snes->cpu, ser);
  apu_saveload(snes->apu, ser);
  dma_saveload(snes->dma, ser);
  ppu_saveload(snes->ppu, ser);
  cart_saveload(snes->cart, ser);
  // The 96-byte timing block exists only from version 6 on. Loading an older stream keeps whatever
  // timing the record already held.
  if (version >= 6) snapshot_transfer(ser, &snes->timing, sizeof(snes->timing));
  snapshot_transfer(ser, snes->ram, 0x20000);
  snapshot_transfer(ser, &snes->wram_port_addr, sizeof(snes->wram_port_addr));
  if (version >= 7) {
    snapshot_transfer(ser, &snes->joypad_strobe, 1);
    snapshot_transfer(ser, &snes->joypad_read_count1, 1);
    snapshot_transfer(ser, &snes->joypad_read_count2, 1);
    // The latch words move as 2 bytes and the strobe and counts as 1 byte, matching the field
    // types.
    snapshot_transfer(ser, &snes->joypad_latched1, 2);
    snapshot_transfer(ser, &snes->joypad_latched2, 2);
  } else {
    // Older streams carry no latches; a load starts them from zero (a save writes nothing).
    snes->joypad_strobe = 0;
    snes->joypad_read_count1 = snes->joypad_read_count2 = 0;
    snes->joypad_latched1 = snes->joypad_latched2 = 0;
  }
  if (version >= 8) joypad_saveload(ser);
  snes->cpu->e = 0;
}

int snes_state_valid(const Snes *snes, char *why, size_t cap) {
  const SnesTiming *tm = &snes->timing;
  if (tm->h_pos >= kSnesDotsPerLine || tm->v_pos >= kSnesLinesPerFrame) {
    snprintf(why, cap, "the beam is at dot %u of line %u (a frame has %d lines of %d dots)", tm->h_pos, tm->v_pos,
             (int)kSnesLinesPerFrame, (int)kSnesDotsPerLine);
    return 0;
  }
  return dma_state_valid(snes->dma, why, cap) && apu_state_valid(snes->apu, why, cap) &&
         ppu_state_valid(snes->ppu, why, cap) && cart_state_valid(snes->cart, why, cap);
}

void snes_catchupApu(Snes *snes) {
  SnesTiming *tm = &snes->timing;
  // The clamp and the subtraction below leave the debt at 0 whenever it was above 10,000. The
  // excess is dropped, not carried to the next call.
  if (tm->apu_catchup_debt > 10000) tm->apu_catchup_debt = 10000;
  // A fractional debt is truncated. A debt of 2.7 runs 2 cycles and leaves 0.7 for the next call,
  // while a negative debt runs nothing.
  int n = tm->apu_catchup_debt > 0 ? (int)tm->apu_catchup_debt : 0;
  // The producer mark is 1 only while the catch-up run is in progress and goes back to 0 right
  // after it.
  g_rtl_host.audio_trace_set_producer(1);
  apu_run_cycles(snes->apu, (uint64_t)n);
  g_rtl_host.audio_trace_set_producer(0);
  tm->apu_catchup_debt -= n;
  // When the debt was negative, n was 0 and nothing ran. The debt is set to 0 here, so a negative
  // debt never builds up across calls.
  if (tm->apu_catchup_debt < 0) tm->apu_catchup_debt = 0;
  g_catchup_calls++;
  g_catchup_cycles += (uint64_t)n;
}

void snes_catchup_stats(uint64_t *calls, uint64_t *cycles) {
  if (calls) *calls = g_catchup_calls;
  if (cycles) *cycles = g_catchup_cycles;
}
