// The bus's fast pages: for each 8 KiB page of the 24-bit space, a direct pointer to plain
// ROM or battery RAM when the whole page is exactly that on the loaded board (LoROM, HiROM
// and the DSP-1 boards), built once from the cartridge's own decode and rebuilt whenever the
// console's cartridge or its load changes. Every other page (I/O, coprocessor windows, open
// bus, the boards whose mapping moves) has no pointer and takes the full decode. Shared by the
// generated code's bus and the interpreter bridge. Main thread only.
#pragma once
#include <stdint.h>

#include "hw/cart.h"
#include "hw/snes.h"
#include "runtime/bus.h"
#include "runtime/cpu_context.h"

typedef struct CpuBusPage {
  const uint8_t *rd;  // byte of bank:addr at rd[addr & 0x1FFF]; null = full decode
  uint8_t *wr;        // battery RAM only; null with rd set = writes are dropped
} CpuBusPage;

typedef struct CpuBusMap {
  const Cart *cart;    // the cartridge the pages were built for
  uint32_t epoch;      // its g_cart_epoch at the build
  uint8_t wram_plain;  // work RAM reads have no side effects on this board
  const uint8_t *rom_last;  // the image's last byte (the word-read open-bus rule)
  CpuBusPage pages[2048];
} CpuBusMap;

extern CpuBusMap g_cpu_bus_map;
void cpu_bus_map_rebuild(const Cart *cart);

static inline const CpuBusMap *cpu_bus_map(const Cart *cart) {
  if (__builtin_expect(cart != g_cpu_bus_map.cart || g_cart_epoch != g_cpu_bus_map.epoch, 0))
    cpu_bus_map_rebuild(cart);
  return &g_cpu_bus_map;
}

static inline Cart *cpu_bus_cart(void) { return g_snes ? g_snes->cart : (Cart *)0; }

// A read served without the full decode: work RAM or a fast page. Notes the address for the
// cartridge, sets the open-bus latch and returns 1; 0 when the full decode must answer
// (nothing touched). `plain` additionally asks that the read has no side effects on the
// board (the interpreter bridge's volatile-read bookkeeping).
static inline int cpu_bus_fast_read8(CpuContext *ctx, Cart *cart, uint8_t bank, uint16_t addr, int plain,
                                     uint8_t *out) {
  const uint8_t *p;
  if ((bank & 0xFE) == 0x7E || (!(bank & 0x40) && addr < 0x2000)) {
    if (plain && cart && !cpu_bus_map(cart)->wram_plain) return 0;
    p = ctx->wram + ((bank == 0x7F ? 0x10000u : 0u) + ((bank & 0xFE) == 0x7E ? addr : (addr & 0x1FFF)));
  } else {
    if (!cart) return 0;
    const CpuBusPage *pg = &cpu_bus_map(cart)->pages[(uint32_t)bank << 3 | addr >> 13];
    if (!pg->rd) return 0;
    p = pg->rd + (addr & 0x1FFF);
  }
  if (cart) cart->last_cpu_bus_addr = (uint32_t)bank << 16 | addr;
  *out = ctx->open_bus = *p;
  return 1;
}

// Master cycles per byte at a 24-bit address (cpu_region_speed).
static inline int cpu_bus_speed(uint32_t addr24) {
  uint8_t bank = (uint8_t)(addr24 >> 16);
  uint16_t addr = (uint16_t)addr24;
  if (bank >= 0x40 && bank <= 0x7F) return 8;
  if (bank >= 0xC0) return (g_memsel & 1) ? 6 : 8;
  if (addr < 0x2000) return 8;
  if (addr < 0x4000) return 6;
  if (addr < 0x4200) return 12;
  if (addr < 0x6000) return 6;
  if (addr < 0x8000) return 8;
  return (bank >= 0x80 && (g_memsel & 1)) ? 6 : 8;
}
