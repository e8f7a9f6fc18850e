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

// Channel 0 running HDMA as a game would leave it between frames: mode 0 to the fixed-colour
// register ($2132), direct, from the table at $7E:1000, its first entry fetched.
inline DmaChannel *start_hdma_channel0(Snes *snes) {
  DmaChannel *c = &snes->dma->channel[0];
  c->hdma_active = 1;
  c->mode = 0;
  c->indirect = 0;
  c->b_addr = 0x32;
  c->a_bank = 0x7E;
  c->a_addr = 0x1000;
  dma_initHdma(snes->dma);
  return c;
}

// Where a unit's block starts in a memory snapshot image of `snes` (the 8-byte header, then the
// console stream in its order), for tests that change one field of an image.
enum SnapshotBlock { kSnapshotBlockApu, kSnapshotBlockDma, kSnapshotBlockPpu, kSnapshotBlockTiming };
inline size_t snapshot_block_offset(Snes *snes, SnapshotBlock block) {
  const uint32_t version = snes_saveload_get_version();
  snes_saveload_set_version(9);
  size_t at = 8 + saveload_size([&](SnapshotSerializer *s) { cpu_saveload(snes->cpu, s); });
  if (block > kSnapshotBlockApu) at += saveload_size([&](SnapshotSerializer *s) { apu_saveload(snes->apu, s); });
  if (block > kSnapshotBlockDma) at += saveload_size([&](SnapshotSerializer *s) { dma_saveload(snes->dma, s); });
  if (block > kSnapshotBlockPpu) {
    at += saveload_size([&](SnapshotSerializer *s) { ppu_saveload(snes->ppu, s); });
    at += saveload_size([&](SnapshotSerializer *s) { cart_saveload(snes->cart, s); });
  }
  snes_saveload_set_version(version);
  return at;
}
