// The bus's direct pages against the full decode: the same random accesses on every board
// kind and cartridge-RAM size give the same values, open-bus latches, noted bus addresses and
// memory contents with the pages on and off.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "hw/cart.h"
#include "hw/snes.h"
#include "runtime/bus.h"
#include "runtime/host_regs.h"

namespace {

// One planned bus access; value is what write kinds store and is unused by reads.
struct Access {
  uint8_t kind;  // 0 read8, 1 read16, 2 write8, 3 write16
  uint8_t bank;
  uint16_t addr;
  uint16_t value;
};

// What one access leaves behind: the value read (0 for writes), the open-bus latch and the
// cartridge's last noted CPU bus address.
struct AccessOutcome {
  uint16_t value;
  uint8_t open_bus;
  uint32_t bus_addr;
  bool operator==(const AccessOutcome &o) const {
    return value == o.value && open_bus == o.open_bus && bus_addr == o.bus_addr;
  }
};

uint32_t g_rng;
// 32-bit xorshift with shifts 13, 17 and 5; a fixed seed makes the list repeatable.
uint32_t next_random() {
  g_rng ^= g_rng << 13;
  g_rng ^= g_rng >> 17;
  g_rng ^= g_rng << 5;
  return g_rng;
}

// Random accesses outside the I/O area, many at page, bank and image edges.
std::vector<Access> random_accesses(int count) {
  // Nine edge addresses, matching the % 9 below.
  static const uint16_t kEdges[] = {0x1FFF, 0x5FFF, 0x6000, 0x7FFF, 0x8000, 0x9FFF, 0xDFFF, 0xFFFF, 0x0000};
  std::vector<Access> list;
  while ((int)list.size() < count) {
    uint32_t r = next_random();
    Access a;
    a.kind = (uint8_t)(r & 3);
    a.bank = (uint8_t)(r >> 8);
    // When the top two bits are zero (one draw in four) an edge address is used, else a random
    // one.
    a.addr = (r >> 30) == 0 ? kEdges[(r >> 4) % 9] : (uint16_t)next_random();
    a.value = (uint16_t)next_random();
    // Skips $2000-$5FFF in banks with bit 6 clear, the I/O area there.
    if (!(a.bank & 0x40) && a.addr >= 0x2000 && a.addr < 0x6000) continue;
    // A word access at $1FFF would read or write its high byte at $2000.
    if (!(a.bank & 0x40) && a.kind & 1 && a.addr == 0x1FFF) continue;  // the word's high byte is I/O
    list.push_back(a);
  }
  return list;
}

struct AccessRun {
  std::vector<AccessOutcome> outcomes;
  std::vector<uint8_t> cart_ram, wram;
};

// Builds a fresh console per run so fast and reference runs start from equal state: work RAM
// filled with $3C, cartridge RAM with i * 5 + 1 (byte 3 holds 16), open bus $A5.
AccessRun run_accesses(CartType type, const std::vector<uint8_t> &rom, uint32_t ram_size, bool fast,
                 const std::vector<Access> &list) {
  AccessRun run;
  static uint8_t wram[0x20000];
  memset(wram, 0x3C, sizeof wram);
  Snes *snes = snes_init(wram);
  EXPECT_TRUE(snes);
  if (!snes) return run;
  EXPECT_EQ(cart_load(snes->cart, type, rom.data(), (uint32_t)rom.size(), ram_size), 1);
  for (uint32_t i = 0; i < ram_size; i++) snes->cart->ram[i] = (uint8_t)(i * 5 + 1);
  Snes *saved = g_snes;
  g_snes = snes;
  g_fail = 0;
  // Switched only for this run; the pages are turned back on before returning.
  cpu_bus_set_fast_pages(fast);
  CpuContext ctx;
  cpu_state_init(&ctx, wram);
  ctx.open_bus = 0xA5;
  for (const Access &a : list) {
    // Writes leave value 0, so only the latch and bus address can differ for them.
    AccessOutcome o = {0, 0, 0};
    switch (a.kind) {
      case 0: o.value = cpu_read8(&ctx, a.bank, a.addr); break;
      case 1: o.value = cpu_read16(&ctx, a.bank, a.addr); break;
      case 2: cpu_write8(&ctx, a.bank, a.addr, (uint8_t)a.value); break;
      default: cpu_write16(&ctx, a.bank, a.addr, a.value); break;
    }
    o.open_bus = ctx.open_bus;
    o.bus_addr = snes->cart->last_cpu_bus_addr;
    run.outcomes.push_back(o);
  }
  if (ram_size) run.cart_ram.assign(snes->cart->ram, snes->cart->ram + ram_size);
  run.wram.assign(wram, wram + sizeof wram);
  // Restores the pages to on whatever this run used, so later code sees the default.
  cpu_bus_set_fast_pages(1);
  g_snes = saved;
  snes_free(snes);
  return run;
}

TEST(BusFastPages, MatchTheFullDecodeOnEveryBoardKind) {
  const CartType kinds[] = {kCartNone, kCartLoRom, kCartHiRom, kCartSuperFx, kCartCx4,
                            kCartDsp1LoRom, kCartDsp1HiRom, kCartSa1, kCartSdd1};
  const uint32_t ram_sizes[] = {0, 0x800, 0x2000, 0x8000};
  const uint32_t rom_sizes[] = {0x8000, 0x60000, 0x100000};
  g_rng = 0x2468ACE1u;
  for (CartType kind : kinds)
    for (uint32_t ram : ram_sizes)
      for (uint32_t rom_size : rom_sizes) {
        SCOPED_TRACE(testing::Message() << "board " << kind << " ram " << ram << " rom " << rom_size);
        std::vector<uint8_t> rom(rom_size);
        // i * 7 + i / 251 differs between pages, so a wrong offset reads a wrong byte: i = 251
        // gives 1758, byte $DE.
        for (uint32_t i = 0; i < rom_size; i++) rom[i] = (uint8_t)(i * 7 + i / 251);
        // g_rng carries over between combinations, yet both runs of one combination get the same
        // list.
        std::vector<Access> list = random_accesses(3000);
        AccessRun fast = run_accesses(kind, rom, ram, true, list);
        AccessRun ref = run_accesses(kind, rom, ram, false, list);
        // ASSERT stops at the first mismatch, so a single bad decode doesn't flood the log.
        ASSERT_EQ(fast.outcomes.size(), ref.outcomes.size());
        for (size_t i = 0; i < list.size(); i++)
          ASSERT_TRUE(fast.outcomes[i] == ref.outcomes[i])
              << "access " << i << " kind " << (int)list[i].kind << " at $" << std::hex << (int)list[i].bank << ":"
              << list[i].addr << " fast " << fast.outcomes[i].value << " ref " << ref.outcomes[i].value;
        EXPECT_EQ(fast.cart_ram, ref.cart_ram);
        EXPECT_EQ(fast.wram, ref.wram);
      }
}

// What the page map relies on: on the fixed-map boards a page's ROM or battery-RAM decode is
// linear on every byte exactly when its last byte lands at the first byte's place + $1FFF,
// also where the ROM size or a small RAM wraps inside a page.
TEST(BusFastPages, ThePageEndsTellWhetherTheDecodeIsLinear) {
  const CartType kinds[] = {kCartLoRom, kCartHiRom, kCartDsp1LoRom, kCartDsp1HiRom};
  const uint32_t ram_sizes[] = {0, 0x800, 0x8000};
  // $9000 and $61000 are not multiples of a bank, so the ROM wraps inside some pages.
  const uint32_t rom_sizes[] = {0x9000, 0x61000, 0x100000};
  const uint8_t banks[] = {0x00, 0x21, 0x3F, 0x40, 0x70, 0x7D, 0x80, 0xA1, 0xC0, 0xF0, 0xFF};
  static uint8_t wram[0x20000];
  for (CartType kind : kinds)
    for (uint32_t ram : ram_sizes)
      for (uint32_t rom_size : rom_sizes) {
        SCOPED_TRACE(testing::Message() << "board " << kind << " ram " << ram << " rom " << rom_size);
        Snes *snes = snes_init(wram);
        ASSERT_TRUE(snes);
        std::vector<uint8_t> rom(rom_size, 0x5A);
        ASSERT_EQ(cart_load(snes->cart, kind, rom.data(), rom_size, ram), 1);
        Snes *saved = g_snes;
        g_snes = snes;
        int linear_rom = 0, linear_ram = 0, broken = 0;
        for (uint8_t bank : banks)
          for (uint32_t base = 0; base < 0x10000; base += 0x2000) {
            // The page's last byte: $2000 - 1 past its base.
            const uint16_t last = (uint16_t)(base + 0x1FFF);
            const uint8_t *p0 = cart_getRomPtr(snes->cart, bank, (uint16_t)base);
            if (p0) {
              bool every = true;
              for (uint32_t d = 1; d < 0x2000 && every; d++)
                every = cart_getRomPtr(snes->cart, bank, (uint16_t)(base + d)) == p0 + d;
              // The page map's rule: every byte is linear exactly when the last byte's pointer is
              // the first's plus $1FFF.
              EXPECT_EQ(every, cart_getRomPtr(snes->cart, bank, last) == p0 + 0x1FFF)
                  << "ROM page $" << std::hex << (int)bank << ":" << base;
              (every ? linear_rom : broken)++;
            }
            const int32_t r0 = cpu_sram_offset(bank, (uint16_t)base);
            // A page counts when either end decodes to battery RAM, catching pages whose first
            // byte falls outside it.
            if (r0 >= 0 || cpu_sram_offset(bank, last) >= 0) {
              bool every = r0 >= 0;
              for (uint32_t d = 1; d < 0x2000 && every; d++)
                every = cpu_sram_offset(bank, (uint16_t)(base + d)) == r0 + (int32_t)d;
              EXPECT_EQ(every, r0 >= 0 && cpu_sram_offset(bank, last) == r0 + 0x1FFF)
                  << "RAM page $" << std::hex << (int)bank << ":" << base;
              (every ? linear_ram : broken)++;
            }
          }
        EXPECT_GT(linear_rom, 0);
        // Only RAM of at least $2000 bytes can fill a whole page linearly; $800 repeats inside
        // each page.
        if (ram >= 0x2000) {
          EXPECT_GT(linear_ram, 0);
        }
        // These sizes must yield at least one non-linear page, showing the wraps were actually
        // checked.
        if (rom_size == 0x9000 || ram == 0x800) {
          EXPECT_GT(broken, 0);  // the wraps were met
        }
        g_snes = saved;
        snes_free(snes);
      }
}

TEST(BusFastPages, FollowACartridgeReload) {
  static uint8_t wram[0x20000];
  Snes *snes = snes_init(wram);
  ASSERT_TRUE(snes);
  Snes *saved = g_snes;
  g_snes = snes;
  CpuContext ctx;
  cpu_state_init(&ctx, wram);
  std::vector<uint8_t> a(0x8000, 0x11), b(0x10000, 0x22);
  ASSERT_EQ(cart_load(snes->cart, kCartLoRom, a.data(), (uint32_t)a.size(), 0x2000), 1);
  EXPECT_EQ(cpu_read8(&ctx, 0x00, 0x8000), 0x11);
  // $70:0010 is battery RAM on the LoROM board with $2000 bytes of RAM.
  cpu_write8(&ctx, 0x70, 0x0010, 0x99);
  EXPECT_EQ(cpu_read8(&ctx, 0x70, 0x0010), 0x99);
  ASSERT_EQ(cart_load(snes->cart, kCartHiRom, b.data(), (uint32_t)b.size(), 0), 1);
  // After the HiROM reload the same address reads the new image, so the pages were rebuilt rather
  // than kept.
  EXPECT_EQ(cpu_read8(&ctx, 0x00, 0x8000), 0x22);
  // Both bytes of the word come from the new 64 KiB image of $22.
  EXPECT_EQ(cpu_read16(&ctx, 0xC0, 0x1234), 0x2222);
  g_snes = saved;
  snes_free(snes);
}

}  // namespace
