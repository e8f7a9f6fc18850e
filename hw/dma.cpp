/*
 * Runs the eight DMA channels for block transfers and HDMA. Register writes land in channel
 * fields; a $420B write arms channels in dma_startDma, and each dma_doDma step either takes 2 off
 * the pacing countdown or moves one byte of the lowest-numbered armed channel, while dma_run
 * ignores the countdown. HDMA is driven by hdma_active and the pending-init bits: dma_initHdma
 * loads each enabled channel's first table entry, and dma_doHdma sends each line's unit and counts
 * its line counter down, fetching the next entry when it runs out. Every byte passes through
 * dma_transferByte, which reads the console bus or an S-DD1 stream and writes the B bus.
 */
#include "hw/dma.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hw/cart.h"
#include "hw/cpu_regs.h"
#include "hw/ppu.h"
#include "hw/snes.h"

Dma *g_dma;

// B-bus offset of each byte of a unit, by mode: mode 1 alternates b_addr and b_addr + 1, mode 4
// walks four registers, and rows 5-7 repeat rows 1-3.
static const uint8_t kBOffsets[8][4] = {
    {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
    {0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
};
// Bytes per HDMA line unit by mode; general DMA does not use it and cycles offset_index through
// all four offsets.
static const uint8_t kUnitLength[8] = {1, 2, 2, 4, 4, 4, 2, 4};

static DmaVramNotifyFn *g_vram_notify;
// Makes the off-map warning print at most once per process.
static bool g_offmap_warned;

// LUMACART_DMA_DEBUG: on when present, whatever its value; read once.
static int g_dma_debug = -1;
static bool dma_debug(void) {
  if (g_dma_debug < 0) g_dma_debug = getenv("LUMACART_DMA_DEBUG") ? 1 : 0;
  return g_dma_debug == 1;
}

// Line caps of the debug messages.
static int g_cfg_lines[3], g_arm_lines, g_ch_lines, g_sdd1_lines, g_cgram_lines;

static inline Cart *dma_cart(const Dma *dma) { return dma->snes ? dma->snes->cart : nullptr; }

// Null unless the board is S-DD1 and its chip exists.
static inline Sdd1 *dma_sdd1(const Dma *dma) {
  Cart *cart = dma_cart(dma);
  return cart && cart->type == kCartSdd1 ? cart->sdd1 : nullptr;
}

Dma *dma_init(Snes *snes) {
  // calloc leaves every register 0; dma_reset sets the power-on values.
  Dma *dma = (Dma *)calloc(1, sizeof(Dma));
  if (dma) dma->snes = snes;
  return dma;
}

void dma_free(Dma *dma) { free(dma); }

void dma_reset(Dma *dma) {
  for (int i = 0; i < 8; i++) {
    DmaChannel *c = &dma->channel[i];
    memset(c, 0, sizeof(*c));
    c->b_addr = 0xFF;
    c->a_addr = 0xFFFF;
    c->a_bank = 0xFF;
    c->size = 0xFFFF;
    c->ind_bank = 0xFF;
    c->table_addr = 0xFFFF;
    c->rep_count = 0xFF;
    c->unused_byte = 0xFF;
    c->mode = 7;
    c->fixed = c->decrement = c->indirect = c->from_b = c->unused_bit = 1;
  }
  dma->hdma_pending_init = 0;
  dma->countdown = 0;
  dma->busy = 0;
}

void dma_saveload(Dma *dma, SnapshotSerializer *ser) {
  // Layout: 208 bytes of channels, 2 of padding, 4 of countdown, 1 of busy and 7 of padding make
  // the 222 bytes of kDmaSnapshotSize; pad is cleared again because a load fills it.
  uint8_t pad[7] = {0};
  snapshot_transfer(ser, dma->channel, sizeof(dma->channel));
  snapshot_transfer(ser, pad, 2);
  snapshot_transfer(ser, &dma->countdown, sizeof(dma->countdown));
  snapshot_transfer(ser, &dma->busy, 1);
  memset(pad, 0, sizeof(pad));
  snapshot_transfer(ser, pad, 7);
}

int dma_state_valid(const Dma *dma, char *why, size_t cap) {
  for (int i = 0; i < 8; i++) {
    const DmaChannel *c = &dma->channel[i];
    // A loaded snapshot can hold any byte here, and both fields index the transfer tables.
    if (c->mode > 7) {
      snprintf(why, cap, "DMA channel %d has transfer mode %u (0-7)", i, c->mode);
      return 0;
    }
    if (c->offset_index > 3) {
      snprintf(why, cap, "DMA channel %d has unit index %u (0-3)", i, c->offset_index);
      return 0;
    }
  }
  return 1;
}

uint8_t dma_read(Dma *dma, uint16_t addr) {
  // Bits 4-6 pick the channel and bits 0-3 the register: $4325 is channel 2's size low byte.
  const DmaChannel *c = &dma->channel[(addr >> 4) & 7];
  switch (addr & 0xF) {
    case 0x0:
      return (uint8_t)(c->mode | c->fixed << 3 | c->decrement << 4 | c->unused_bit << 5 | c->indirect << 6 |
                       c->from_b << 7);
    case 0x1: return c->b_addr;
    case 0x2: return (uint8_t)c->a_addr;
    case 0x3: return (uint8_t)(c->a_addr >> 8);
    case 0x4: return c->a_bank;
    case 0x5: return (uint8_t)c->size;
    case 0x6: return (uint8_t)(c->size >> 8);
    case 0x7: return c->ind_bank;
    case 0x8: return (uint8_t)c->table_addr;
    case 0x9: return (uint8_t)(c->table_addr >> 8);
    case 0xA: return c->rep_count;
    case 0xB:
    case 0xF: return c->unused_byte;
    default: return 0;
  }
}

void dma_write(Dma *dma, uint16_t addr, uint8_t value) {
  int ch = (addr >> 4) & 7;
  int reg = addr & 0xF;
  DmaChannel *c = &dma->channel[ch];
  // Kept only so the bank debug line can show the old value.
  uint8_t old_bank = c->a_bank;
  switch (reg) {
    case 0x0:
      c->mode = value & 7;
      c->fixed = (value >> 3) & 1;
      c->decrement = (value >> 4) & 1;
      c->unused_bit = (value >> 5) & 1;
      c->indirect = (value >> 6) & 1;
      c->from_b = (value >> 7) & 1;
      break;
    case 0x1: c->b_addr = value; break;
    case 0x2: c->a_addr = (uint16_t)((c->a_addr & 0xFF00) | value); break;
    case 0x3: c->a_addr = (uint16_t)((c->a_addr & 0x00FF) | value << 8); break;
    case 0x4: c->a_bank = value; break;
    case 0x5: c->size = (uint16_t)((c->size & 0xFF00) | value); break;
    case 0x6: c->size = (uint16_t)((c->size & 0x00FF) | value << 8); break;
    case 0x7: c->ind_bank = value; break;
    case 0x8: c->table_addr = (uint16_t)((c->table_addr & 0xFF00) | value); break;
    case 0x9: c->table_addr = (uint16_t)((c->table_addr & 0x00FF) | value << 8); break;
    case 0xA: c->rep_count = value; break;
    case 0xB:
    case 0xF: c->unused_byte = value; break;
    default: break;
  }
  // Registers 2, 3 and 4 each have their own cap of 40 lines.
  if (reg >= 2 && reg <= 4 && dma_debug() && g_cfg_lines[reg - 2] < 40) {
    g_cfg_lines[reg - 2]++;
    if (reg == 2)
      fprintf(stderr, "[DMA_CFG] ch%d $43%01X(aAdr_lo)=$%02X -> aAdr=$%04X\n", ch, reg, value, c->a_addr);
    else if (reg == 3)
      fprintf(stderr, "[DMA_CFG] ch%d $43%01X(aAdr_hi)=$%02X -> aAdr=$%04X\n", ch, reg, value, c->a_addr);
    else
      fprintf(stderr, "[DMA_CFG] ch%d $43%01X(bank)=$%02X (was $%02X) src=$%02X:%04X\n", ch, reg, value,
              old_bank, value, c->a_addr);
  }
}

bool dma_source_is_offmap(uint8_t board_type, bool from_b, uint8_t bank, uint16_t addr) {
  // Example: on a LoROM board $80:1234 is off-map, while $80:8000 and $00:1234 are not.
  return (board_type == kCartLoRom || board_type == kCartDsp1LoRom) && !from_b && bank >= 0x80 &&
         addr < 0x8000;
}

void dma_startDma(Dma *dma, uint8_t value, bool hdma) {
  // A channel newly turned on gets a pending-init bit so dma_doHdma initialises it on its next
  // line; turning one off drops the bit, and one that stays on keeps its table position.
  if (hdma) {
    for (int i = 0; i < 8; i++) {
      DmaChannel *c = &dma->channel[i];
      bool on = (value >> i) & 1;
      if (on && !c->hdma_active) dma->hdma_pending_init |= (uint8_t)(1 << i);
      if (!on) dma->hdma_pending_init &= (uint8_t)~(1 << i);
      c->hdma_active = on;
    }
    return;
  }
  Cart *cart = dma_cart(dma);
  if (!g_offmap_warned && cart) {
    for (int i = 0; i < 8; i++) {
      const DmaChannel *c = &dma->channel[i];
      if (!((value >> i) & 1) || !dma_source_is_offmap(cart->type, c->from_b, c->a_bank, c->a_addr)) continue;
      fprintf(stderr, "[dma] channel %d armed from $%02X:%04X, which is not ROM on this cartridge (%u bytes to $21%02X)\n",
              i, c->a_bank, c->a_addr, (unsigned)c->size, c->b_addr);
      g_offmap_warned = true;
      break;
    }
  }
  // Each write replaces the armed set: 0 disarms all channels and clears busy, while a non-zero
  // value adds 16 to the countdown.
  for (int i = 0; i < 8; i++) dma->channel[i].dma_active = (value >> i) & 1;
  dma->busy = value != 0;
  if (value) dma->countdown += 16;

  Sdd1 *sdd1 = dma_sdd1(dma);
  if (cart && cart->type == kCartSdd1 && dma_debug() && g_arm_lines < 20) {
    for (int i = 0; i < 8; i++) {
      const DmaChannel *c = &dma->channel[i];
      if (!c->dma_active) continue;
      g_arm_lines++;
      fprintf(stderr, "[DMA_SDD1_ARM] ch%d mode=%d bAdr=$%02X src=%02X:%04X size=$%04X r4800=$%02X r4801=$%02X\n", i,
              c->mode, c->b_addr, c->a_bank, c->a_addr, c->size, sdd1 ? sdd1_read(sdd1, 0x4800) : 0,
              sdd1 ? sdd1_read(sdd1, 0x4801) : 0);
    }
  }
  // S-DD1 streams are set up for channels reading banks $C0-$FF, from their source address and
  // size.
  if (sdd1) {
    for (int i = 0; i < 8; i++) {
      const DmaChannel *c = &dma->channel[i];
      if (c->dma_active && !c->from_b && c->a_bank >= 0xC0)
        sdd1_dma_init(sdd1, i, (uint32_t)c->a_bank << 16 | c->a_addr, c->size);
    }
  }
  Ppu *ppu = dma->snes ? dma->snes->ppu : nullptr;
  if (value && ppu) {
    for (int i = 0; i < 8; i++) {
      const DmaChannel *c = &dma->channel[i];
      if (!c->dma_active) continue;
      // The hook sees the VRAM address before any byte of the transfer moves it.
      if (g_vram_notify && (c->b_addr == 0x18 || c->b_addr == 0x19))
        g_vram_notify(c->a_bank, c->a_addr, ppu->vram_addr, c->size);
      if (dma_debug() && g_ch_lines < 50 &&
          (c->b_addr == 0x18 || c->b_addr == 0x19 || c->b_addr == 0x21 || c->b_addr == 0x22)) {
        g_ch_lines++;
        fprintf(stderr, "[DMA_CH%d] mode=%d bAdr=$%02X src=%02X:%04X size=$%04X vmadd=$%04X fixed=%d dec=%d fromB=%d\n",
                i, c->mode, c->b_addr, c->a_bank, c->a_addr, c->size, ppu->vram_addr, c->fixed, c->decrement,
                c->from_b);
      }
    }
  }
}

bool dma_cycle(Dma *dma) {
  bool was_busy = dma->busy != 0;
  if (was_busy) dma_doDma(dma);
  return was_busy;
}

void dma_run(Dma *dma) {
  while (dma->busy) {
    // The countdown's steps only count down: nothing runs between them here.
    dma->countdown = 0;
    dma_doDma(dma);
  }
}

void dma_doDma(Dma *dma) {
  // While the countdown runs a step only takes 2 off it, so the 16 of a start costs 8 steps before
  // the first byte moves.
  if (dma->countdown) {
    dma->countdown = dma->countdown >= 2 ? dma->countdown - 2 : 0;
    return;
  }
  int i = 0;
  while (i < 8 && !dma->channel[i].dma_active) i++;
  if (i == 8) {
    dma->busy = 0;
    return;
  }
  DmaChannel *c = &dma->channel[i];
  dma_transferByte(dma, c->a_addr, c->a_bank, (uint8_t)(c->b_addr + kBOffsets[c->mode][c->offset_index]),
                   c->from_b, i);
  c->offset_index = (c->offset_index + 1) & 3;
  dma->countdown += 6;
  if (!c->fixed) c->a_addr = (uint16_t)(c->a_addr + (c->decrement ? -1 : 1));
  uint16_t before = c->size;
  // A size of 0 wraps to $FFFF, so the channel moves 65,536 bytes before a step starting at 1 ends
  // it.
  c->size = (uint16_t)(c->size - 1);
  if (before == 1) {
    c->offset_index = 0;
    c->dma_active = 0;
    dma->countdown += 8;
  }
}

void dma_transferByte(Dma *dma, uint16_t a_addr, uint8_t a_bank, uint8_t b_addr, bool from_b, int channel) {
  Snes *snes = dma->snes;
  uint32_t full = (uint32_t)a_bank << 16 | a_addr;
  if (from_b) {
    // B-to-A bytes are written through snes_write, so they also reach the cartridge.
    snes_write(snes, full, snes_readBBus(snes, b_addr));
    return;
  }
  Sdd1 *sdd1 = dma_sdd1(dma);
  // An active S-DD1 stream supplies the byte and the A-bus source is not read.
  if (sdd1 && channel >= 0 && channel < 8 && sdd1_dma_active(sdd1, channel)) {
    uint8_t byte = sdd1_dma_get_byte(sdd1, channel);
    if (dma_debug() && g_sdd1_lines < 30) {
      g_sdd1_lines++;
      fprintf(stderr, "[SDD1_DMA] ch%d bAdr=$%02X val=$%02X\n", channel, b_addr, byte);
    }
    snes_writeBBus(snes, b_addr, byte);
    return;
  }
  uint8_t byte = snes_read(snes, full);
  if (dma_debug() && (b_addr == 0x21 || b_addr == 0x22) && g_cgram_lines < 30) {
    g_cgram_lines++;
    fprintf(stderr, "[DMA_CGRAM] ch%d bAdr=$%02X val=$%02X src=%02X:%04X fullAddr=%06X\n", channel, b_addr, byte,
            a_bank, a_addr, full);
  }
  snes_writeBBus(snes, b_addr, byte);
}

void dma_hdmaFetchEntry(Dma *dma, int channel) {
  DmaChannel *c = &dma->channel[channel];
  c->rep_count = snes_read(dma->snes, (uint32_t)c->a_bank << 16 | c->table_addr);
  c->table_addr++;
  // A line counter of 0 ends the channel's table for the frame; after a fetch the first line
  // always transfers.
  c->terminated = c->rep_count == 0;
  // An indirect entry carries a two-byte address after the counter; it is kept in size and
  // advanced by each byte sent.
  if (c->indirect && !c->terminated) {
    uint8_t lo = snes_read(dma->snes, (uint32_t)c->a_bank << 16 | c->table_addr);
    c->table_addr++;
    uint8_t hi = snes_read(dma->snes, (uint32_t)c->a_bank << 16 | c->table_addr);
    c->table_addr++;
    c->size = (uint16_t)(lo | hi << 8);
  }
  c->do_transfer = !c->terminated;
}

void dma_initHdma(Dma *dma) {
  for (int i = 0; i < 8; i++) {
    DmaChannel *c = &dma->channel[i];
    if (!c->hdma_active) continue;
    dma->hdma_pending_init &= (uint8_t)~(1 << i);
    // The table restarts at the channel's A address.
    c->table_addr = c->a_addr;
    dma_hdmaFetchEntry(dma, i);
    c->offset_index = 0;
  }
}

// Sends one HDMA line's unit of `channel` from its table (or indirect address) to the B bus.
static void hdma_transfer_unit(Dma *dma, int channel) {
  DmaChannel *c = &dma->channel[channel];
  for (int k = 0; k < kUnitLength[c->mode]; k++) {
    uint16_t from;
    uint8_t bank;
    if (c->indirect) {
      from = c->size++;
      bank = c->ind_bank;
    } else {
      from = c->table_addr++;
      bank = c->a_bank;
    }
    dma_transferByte(dma, from, bank, (uint8_t)(c->b_addr + kBOffsets[c->mode][k]), false, channel);
  }
}

void dma_doHdma(Dma *dma) {
  for (int i = 0; i < 8; i++) {
    DmaChannel *c = &dma->channel[i];
    if (!c->hdma_active) continue;
    // The initialising line only fetches the entry and moves no bytes.
    if (dma->hdma_pending_init & (1 << i)) {
      dma->hdma_pending_init &= (uint8_t)~(1 << i);
      c->table_addr = c->a_addr;
      dma_hdmaFetchEntry(dma, i);
      c->offset_index = 0;
      continue;
    }
    if (c->terminated) continue;
    if (c->do_transfer) hdma_transfer_unit(dma, i);
    // Bit 7 of the entry makes every line transfer, else only the first: $83 gives 3 lines all
    // transferring and $03 gives 3 lines with one transfer, the next fetch coming when the low
    // seven bits reach 0.
    c->rep_count--;
    c->do_transfer = (c->rep_count & 0x80) != 0;
    if ((c->rep_count & 0x7F) == 0) dma_hdmaFetchEntry(dma, i);
  }
}

void dma_primeHdmaFirstLine(Dma *dma) {
  for (int i = 0; i < 8; i++) {
    DmaChannel *c = &dma->channel[i];
    if (!c->hdma_active || c->terminated || !c->do_transfer) continue;
    // The saved copy is restored so table address, indirect address and counters are unchanged;
    // only the B-bus writes remain.
    DmaChannel saved = *c;
    hdma_transfer_unit(dma, i);
    *c = saved;
  }
}

uint8_t dma_hdma_pending_init_get(const Dma *dma) { return dma ? dma->hdma_pending_init : 0; }

void dma_hdma_pending_init_set(Dma *dma, uint8_t bits) {
  if (dma) dma->hdma_pending_init = bits;
}

uint32_t dma_hdmaMasterEstimate(const Dma *dma) {
  uint32_t sum = 0;
  bool any = false;
  for (int i = 0; i < 8; i++) {
    const DmaChannel *c = &dma->channel[i];
    if (!c->hdma_active) continue;
    any = true;
    // Per channel, 8 cycles per unit byte, 16 more when indirect and 8 of overhead, over 224 lines
    // plus 4,160: one direct mode-1 channel gives 4,160 + 224 * 24 = 9,536.
    sum += 8u * kUnitLength[c->mode] + 16u * c->indirect + 8u;
  }
  return any ? 4160 + 224 * sum : 0;
}

void dma_set_vram_notify_hook(DmaVramNotifyFn *fn) { g_vram_notify = fn; }
