/*
 * Routes the console's bus traffic: snes_read and snes_write split a 24-bit address into bank and
 * offset, send work RAM straight to snes->ram, $21xx to the B-bus handlers, $4016-$4017 and
 * $4200-$421F to the CPU register handlers and $4300-$437F to the DMA controller, and give the
 * rest to the cartridge. The register handlers keep their state in snes->timing, and reading $4210
 * or $4211 clears the flag it reports. A $420B write charges the transfer's master cycles to
 * g_cpu, brings the beam up to that time and then runs the whole DMA, whose bytes come back
 * through snes_read and snes_writeBBus.
 */
#include "hw/cpu_regs.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hw/apu.h"
#include "hw/cart.h"
#include "hw/dma.h"
#include "hw/joypad.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/cpu_context.h"

// Written on each $420C write, just before the channels' HDMA state changes.
uint8_t g_lumacart_last_hdmaen;

// LUMACART_REG_TRACE: on when set, non-empty and not beginning with "0"; read once.
static int g_reg_trace = -1;
// Counts of printed trace lines; the $4200 trace stops after 20 lines and the $420B trace after 30
// writes.
static int g_trace_4200_lines, g_trace_420b_writes;

static bool reg_trace(void) {
  if (g_reg_trace < 0) {
    const char *v = getenv("LUMACART_REG_TRACE");
    g_reg_trace = (v && v[0] && v[0] != '0') ? 1 : 0;
  }
  return g_reg_trace == 1;
}

uint8_t snes_readReg(Snes *snes, uint16_t addr) {
  SnesTiming *tm = &snes->timing;
  switch (addr) {
    case 0x4016:
    case 0x4017:
      return joypad_read_port(snes, addr - 0x4016);
    case 0x4210: {
      // Bit 7 is the NMI flag and the low bits read as 2; the read acknowledges the NMI, so a
      // second read gives $02 until the flag is set again.
      uint8_t v = (uint8_t)(tm->nmi_flag << 7 | 2);
      tm->nmi_flag = 0;
      return v;
    }
    case 0x4211: {
      // Same acknowledge-on-read rule as $4210, with the IRQ flag in bit 7 and nothing else set.
      uint8_t v = (uint8_t)(tm->irq_flag << 7);
      tm->irq_flag = 0;
      return v;
    }
    case 0x4212:
      // A polling loop in generated code must see time pass; the interpreter paces the beam itself.
      if (!g_interp_apu_driving) snes_stepBeam(snes, 64, false);
      // Example: a line past the last visible one with h_pos 1100 and no auto joypad read running
      // gives $80 | $40 = $C0.
      return (uint8_t)(((tm->in_vblank || tm->v_pos > kSnesLastVisibleLine) ? 0x80 : 0) |
                       (tm->h_pos > 1023 ? 0x40 : 0) | (tm->auto_joypad_busy ? 0x01 : 0));
    case 0x4213:
      return joypad_read_iobit();
    // $4214-$4215 give the quotient; $4216-$4217 give the product, or after a division the
    // remainder, since both results share mult_result.
    case 0x4214: return (uint8_t)tm->div_result;
    case 0x4215: return (uint8_t)(tm->div_result >> 8);
    case 0x4216: return (uint8_t)tm->mult_result;
    case 0x4217: return (uint8_t)(tm->mult_result >> 8);
    default:
      if (addr >= 0x4218 && addr <= 0x421F) return joypad_auto_read_reg_addr(snes, addr);
      return 0;
  }
}

// General DMA: charge the transfer's time to the CPU, let the beam catch up (HDMA and IRQs that
// fall inside the transfer fire now), then move every byte.
static void start_general_dma(Snes *snes, uint8_t value) {
  Dma *dma = snes->dma;
  if (value && reg_trace() && g_trace_420b_writes < 30) {
    g_trace_420b_writes++;
    for (int i = 0; i < 8; i++) {
      const DmaChannel *c = &dma->channel[i];
      if ((value >> i) & 1)
        fprintf(stderr, "[DMA_TRIG] ch%d bAdr=$%02X src=%02X:%04X size=$%04X\n", i, c->b_addr, c->a_bank,
                c->a_addr, c->size);
    }
  }
  // Twelve master cycles of set-up, then per enabled channel 8 plus 8 per byte, a size of 0
  // counting as 65,536 bytes. Example: one channel of $0200 bytes costs 12 + 8 + 8 * 512 = 4,116.
  uint64_t cost = 12;
  for (int i = 0; i < 8; i++) {
    if (!((value >> i) & 1)) continue;
    const DmaChannel *c = &dma->channel[i];
    g_rtl_host.ppudma_record_dma(i, c->from_b, c->a_bank, c->a_addr, c->b_addr, c->size);
    cost += 8 + 8 * (uint64_t)(c->size ? c->size : 0x10000);
  }
  // The clock moves before any byte does; dma_run then drains the channels at once and throws its
  // own countdown away, so the time is not charged twice.
  g_cpu.master_clock += cost;
  snes_sync_master_clock(snes, g_cpu.master_clock);
  dma_startDma(dma, value, false);
  dma_run(dma);
}

void snes_writeReg(Snes *snes, uint16_t addr, uint8_t value) {
  SnesTiming *tm = &snes->timing;
  switch (addr) {
    case 0x4016:
      joypad_write_strobe(snes, value);
      break;
    case 0x4200:
      tm->auto_joypad_enabled = value & 1;
      // Turning auto joypad read off also ends a read in progress.
      if (!tm->auto_joypad_enabled) tm->auto_joypad_busy = 0;
      tm->h_irq_enabled = (value >> 4) & 1;
      tm->v_irq_enabled = (value >> 5) & 1;
      if (reg_trace() && g_trace_4200_lines < 20) {
        g_trace_4200_lines++;
        fprintf(stderr, "[CPU_W] $4200=$%02X (NMI=%d IRQ_h=%d IRQ_v=%d AJR=%d)\n", value, value >> 7,
                (value >> 4) & 1, (value >> 5) & 1, value & 1);
      }
      // With both IRQ sources off, a pending IRQ flag is dropped at once.
      tm->nmi_enabled = value >> 7;
      if (!tm->h_irq_enabled && !tm->v_irq_enabled) tm->irq_flag = 0;
      break;
    case 0x4201:
      // Only a 1-to-0 change of bit 7 triggers the read of picture unit register $37; a write that
      // keeps bit 7 at 0 or sets it does not.
      if (tm->wrio_latch_bit && !(value & 0x80) && snes->ppu) ppu_read(snes->ppu, 0x37);
      tm->wrio_latch_bit = value >> 7;
      joypad_write_iobit(snes, value);
      break;
    case 0x4202:
      tm->multiplicand = value;
      break;
    case 0x4203:
      // Writing the multiplier starts the 8-by-8 multiply: $12 * $34 gives $03A8.
      tm->mult_result = (uint16_t)(tm->multiplicand * value);
      break;
    case 0x4204:
      tm->dividend = (uint16_t)((tm->dividend & 0xFF00) | value);
      break;
    case 0x4205:
      tm->dividend = (uint16_t)((tm->dividend & 0x00FF) | value << 8);
      break;
    case 0x4206:
      // Division by zero yields a quotient of $FFFF and the dividend as remainder; otherwise 16 by
      // 8 bits, so $1234 / $10 gives $0123 remainder 4.
      if (value == 0) {
        tm->div_result = 0xFFFF;
        tm->mult_result = tm->dividend;
      } else {
        tm->div_result = (uint16_t)(tm->dividend / value);
        tm->mult_result = (uint16_t)(tm->dividend % value);
      }
      break;
    case 0x4207:
      // H and V times are 9-bit: the low registers keep bit 8, and the high registers supply only
      // bit 0.
      tm->htime = (uint16_t)((tm->htime & 0x100) | value);
      break;
    case 0x4208:
      tm->htime = (uint16_t)((tm->htime & 0xFF) | (value & 1) << 8);
      break;
    case 0x4209:
      tm->vtime = (uint16_t)((tm->vtime & 0x100) | value);
      // A V time written below the current visible line while V IRQ is on is counted as a late
      // write, with its value and the line it came on.
      if (tm->v_irq_enabled == 1 && tm->v_pos <= kSnesLastVisibleLine && tm->vtime < tm->v_pos) {
        tm->vtime_late_writes++;
        tm->vtime_late_value = tm->vtime;
        tm->vtime_late_line = tm->v_pos;
      }
      break;
    case 0x420A:
      tm->vtime = (uint16_t)((tm->vtime & 0xFF) | (value & 1) << 8);
      break;
    case 0x420B:
      start_general_dma(snes, value);
      break;
    case 0x420C:
      g_lumacart_last_hdmaen = value;
      dma_startDma(snes->dma, value, true);
      break;
    default:
      break;
  }
}

uint8_t snes_readBBus(Snes *snes, uint8_t addr) {
  if (addr < 0x40) return ppu_read(snes->ppu, addr);
  if (addr < 0x80) {
    // The lock covers the sync, the read and the trace so the sound unit cannot move between them;
    // the four ports repeat through $2140-$217F by the low two bits, and with no sound unit they
    // read 0.
    g_rtl_host.RtlApuLock();
    rtl_sync_apu_to_cpu_locked();
    uint8_t v = snes->apu ? snes->apu->out_ports[addr & 3] : 0;
    v = rtl_apu_port_observers_read(0x2100u | addr, v);
    g_rtl_host.audio_trace_on_cpu_port_read(addr & 3, v);
    g_rtl_host.RtlApuUnlock();
    return v;
  }
  if (addr == 0x80) {
    // $2180 reads work RAM at the 17-bit port address and steps it, wrapping from $1FFFF to 0.
    uint8_t v = snes->ram[snes->wram_port_addr & 0x1FFFF];
    snes->wram_port_addr = (snes->wram_port_addr + 1) & 0x1FFFF;
    return v;
  }
  return 0;
}

void snes_writeBBus(Snes *snes, uint8_t addr, uint8_t value) {
  if (addr < 0x40) {
    ppu_write(snes->ppu, addr, value);
  } else if (addr < 0x80) {
    RtlApuWrite(0x2100u | addr, value);
  } else if (addr == 0x80) {
    snes->ram[snes->wram_port_addr & 0x1FFFF] = value;
    snes->wram_port_addr = (snes->wram_port_addr + 1) & 0x1FFFF;
  } else if (addr == 0x81) {
    // $2181-$2183 set the port address a byte at a time; $2183 supplies only bit 16.
    snes->wram_port_addr = (snes->wram_port_addr & 0x1FF00) | value;
  } else if (addr == 0x82) {
    snes->wram_port_addr = (snes->wram_port_addr & 0x100FF) | (uint32_t)value << 8;
  } else if (addr == 0x83) {
    snes->wram_port_addr = (snes->wram_port_addr & 0x0FFFF) | (uint32_t)(value & 1) << 16;
  }
}

static inline bool system_bank(uint8_t bank) { return (bank & 0x40) == 0; }  // $00-$3F, $80-$BF

uint8_t snes_read(Snes *snes, uint32_t addr) {
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t a = (uint16_t)addr;
  // The 17-bit index spans both banks, the 128 KiB of work RAM.
  if (bank == 0x7E || bank == 0x7F) return snes->ram[addr & 0x1FFFF];
  if (system_bank(bank)) {
    // Offsets below $2000 in a system bank reach the first 8 KiB of work RAM.
    if (a < 0x2000) return snes->ram[a];
    if (a >= 0x2100 && a < 0x2200) return snes_readBBus(snes, (uint8_t)a);
    if (a == 0x4016 || a == 0x4017 || (a >= 0x4200 && a < 0x4220)) return snes_readReg(snes, a);
    if (a >= 0x4300 && a < 0x4380) return dma_read(snes->dma, a);
  }
  return cart_read(snes->cart, bank, a);
}

void snes_write(Snes *snes, uint32_t addr, uint8_t value) {
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t a = (uint16_t)addr;
  if (bank == 0x7E || bank == 0x7F) {
    snes->ram[addr & 0x1FFFF] = value;
  } else if (system_bank(bank)) {
    if (a < 0x2000) {
      snes->ram[a] = value;
    } else if (a >= 0x2100 && a < 0x2200) {
      snes_writeBBus(snes, (uint8_t)a, value);
    } else if (a >= 0x4200 && a < 0x4220) {
      snes_writeReg(snes, a, value);
    } else if (a == 0x4016) {
      joypad_write_strobe(snes, value);
    } else if (a >= 0x4300 && a < 0x4380) {
      dma_write(snes->dma, a, value);
      // On an S-DD1 board the chip also sees each DMA register write.
      Cart *cart = snes->cart;
      if (cart && cart->type == kCartSdd1 && cart->sdd1) sdd1_dma_channel_write(cart->sdd1, a, value);
    }
  }
  // Every write, including those handled above, also reaches cart_write.
  cart_write(snes->cart, bank, a, value);
}
