// A whole console over g_ram with a plain LoROM cartridge, and small serializers, for the
// console, DMA and register tests.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "hw/apu.h"
#include "hw/cart.h"
#include "hw/cpu_regs.h"
#include "hw/dma.h"
#include "hw/joypad.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/cpu_context.h"

struct ConsoleFixture {
  Snes *snes = nullptr;
  ConsoleFixture() {
    snes = snes_init(g_ram);
    EXPECT_NE(snes, nullptr);
    std::vector<uint8_t> rom(0x8000);
    for (size_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i * 3);
    EXPECT_EQ(cart_load(snes->cart, kCartLoRom, rom.data(), (uint32_t)rom.size(), 0x800), 1);
    snes_reset(snes, true);
    g_snes = snes;
    cpu_state_init(&g_cpu, g_ram);
    g_snes_beam_hold = 0;
  }
  ~ConsoleFixture() {
    g_snes = nullptr;
    snes_free(snes);
  }
  SnesTiming &tm() { return snes->timing; }
  Dma *dma() { return snes->dma; }
  Ppu *ppu() { return snes->ppu; }
  void poke(uint32_t addr, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) snes_write(snes, addr++, b);
  }
  // Programs channel `ch` through its registers.
  void channel(int ch, uint8_t dmap, uint8_t b_addr, uint32_t a, uint16_t count) {
    uint16_t base = (uint16_t)(0x4300 + ch * 16);
    snes_write(snes, base + 0, dmap);
    snes_write(snes, base + 1, b_addr);
    snes_write(snes, base + 2, (uint8_t)a);
    snes_write(snes, base + 3, (uint8_t)(a >> 8));
    snes_write(snes, base + 4, (uint8_t)(a >> 16));
    snes_write(snes, base + 5, (uint8_t)count);
    snes_write(snes, base + 6, (uint8_t)(count >> 8));
  }
};

// Counts the bytes a saveload transfers.
struct CountingSerializer {
  SnapshotSerializer base;
  size_t total;
};
inline void counting_io(SnapshotSerializer *ser, void *, size_t size) { ((CountingSerializer *)ser)->total += size; }
template <typename Fn>
size_t saveload_size(Fn fn) {
  CountingSerializer ser = {{counting_io}, 0};
  fn(&ser.base);
  return ser.total;
}

// Saves into or loads from a growing byte buffer.
struct VectorSerializer {
  SnapshotSerializer base;
  std::vector<uint8_t> *bytes;
  size_t pos;
  bool save;
};
inline void vector_io(SnapshotSerializer *s, void *data, size_t size) {
  VectorSerializer *v = (VectorSerializer *)s;
  if (v->save) {
    v->bytes->insert(v->bytes->end(), (uint8_t *)data, (uint8_t *)data + size);
  } else {
    memcpy(data, v->bytes->data() + v->pos, size);
  }
  v->pos += size;
}
