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
  uint32_t builds;     // rebuilds so far (the copies of the pages compare it)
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

// The byte behind bank:addr when the full decode would give exactly it without side effects
// (work RAM on boards where its reads are plain, or a fast page); null otherwise. Nothing is
// noted and the open-bus latch is left alone.
static inline const uint8_t *cpu_bus_plain_ptr(const CpuContext *ctx, const Cart *cart, uint8_t bank,
                                               uint16_t addr) {
  if ((bank & 0xFE) == 0x7E || (!(bank & 0x40) && addr < 0x2000)) {
    if (cart && !cpu_bus_map(cart)->wram_plain) return 0;
    return ctx->wram + ((bank == 0x7F ? 0x10000u : 0u) + ((bank & 0xFE) == 0x7E ? addr : (addr & 0x1FFF)));
  }
  if (!cart) return 0;
  const CpuBusPage *pg = &cpu_bus_map(cart)->pages[(uint32_t)bank << 3 | addr >> 13];
  return pg->rd ? pg->rd + (addr & 0x1FFF) : 0;
}

// Master cycles per byte at a 24-bit address (cpu_region_speed): the region rules, and by
// 8 KiB page for each FastROM setting (0 where a page mixes speeds: $4000-$5FFF).
static constexpr inline int cpu_bus_speed_rule(uint32_t addr24, int fast_rom) {
  uint8_t bank = (uint8_t)(addr24 >> 16);
  uint16_t addr = (uint16_t)addr24;
  if (bank >= 0x40 && bank <= 0x7F) return 8;
  if (bank >= 0xC0) return fast_rom ? 6 : 8;
  if (addr < 0x2000) return 8;
  if (addr < 0x4000) return 6;
  if (addr < 0x4200) return 12;
  if (addr < 0x6000) return 6;
  if (addr < 0x8000) return 8;
  return (bank >= 0x80 && fast_rom) ? 6 : 8;
}

struct CpuBusSpeeds {
  uint8_t page[2][2048];
  constexpr CpuBusSpeeds() : page() {
    for (int fast = 0; fast < 2; fast++)
      for (uint32_t i = 0; i < 2048; i++) {
        int first = cpu_bus_speed_rule(i << 13, fast), last = cpu_bus_speed_rule((i << 13) | 0x1FFF, fast);
        page[fast][i] = (uint8_t)(first == last && (i & 7) != 2 ? first : 0);
      }
  }
};
inline constexpr CpuBusSpeeds kCpuBusSpeeds;

static inline int cpu_bus_speed(uint32_t addr24) {
  int fast = g_memsel & 1;
  int s = kCpuBusSpeeds.page[fast][(addr24 >> 13) & 2047];
  return s ? s : cpu_bus_speed_rule(addr24, fast);
}
