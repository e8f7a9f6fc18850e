/*
 * Decodes CPU accesses to the cartridge by board kind and serves them from ROM, battery RAM or the
 * board's coprocessor. cart_decode is the side-effect-free address map. cart_read and cart_write
 * first catch the clocked chips up to the master clock through catch_up, then decode and dispatch
 * either to the ROM and RAM arrays or to coproc_read and coproc_write. rom_offset is the ROM rule
 * shared by rom_or_open and cart_getRomPtr. cart_load owns the buffers and creates the chip, and
 * g_cart_epoch changes on every init, load and free.
 */
#include "hw/cart.h"

#include <stdlib.h>
#include <string.h>

#include "coproc/cx4.h"
#include "coproc/sa1.h"
#include "coproc/superfx.h"
#include "hw/snes.h"

// ---- address rules ---------------------------------------------------------------------------

static inline uint32_t lorom_offset(uint8_t bank, uint16_t addr) {
  // Each bank gives 32 KiB of ROM, taken from its upper half. Bit 7 of the bank is dropped, so
  // $80-$FF mirror $00-$7F. Bank $81, address $9234: 1 << 15 | $1234 = $9234.
  return ((uint32_t)(bank & 0x7F) << 15) | (addr & 0x7FFF);
}

static inline uint32_t hirom_offset(uint8_t bank, uint16_t addr) {
  // Each bank gives 64 KiB over the low six bank bits, so $00, $40, $80 and $C0 share one image.
  // Bank $C1, address $2345 gives $12345; the address itself is not masked.
  return ((uint32_t)(bank & 0x3F) << 16) | addr;
}

static inline bool lorom_is_rom(uint8_t bank, uint16_t addr) {
  // ROM where the address is in $8000-$FFFF, or anywhere in banks $40-$7F and $C0-$FF.
  return addr >= 0x8000 || (bank & 0x7F) >= 0x40;
}

static inline bool hirom_is_rom(uint8_t bank, uint16_t addr) {
  // Same upper-half rule, plus all of every bank with bit 6 set.
  return addr >= 0x8000 || (bank & 0x40) != 0;
}

static inline bool in_lorom_ram(const Cart *cart, uint8_t bank, uint16_t addr) {
  // Battery window in the lower half of banks $70-$7D and $F0-$FF. It is never present without
  // RAM, which keeps the ram_size - 1 mask below from becoming all ones.
  return cart->ram_size != 0 && addr < 0x8000 &&
         ((bank >= 0x70 && bank <= 0x7D) || bank >= 0xF0);
}

static inline uint32_t lorom_ram_index(const Cart *cart, uint8_t bank, uint16_t addr) {
  // The bank's low four bits pick a 32 KiB slice. The mask needs ram_size to be a power of two and
  // mirrors a small RAM: with 8 KiB, bank $71 address $0123 gives $8123 & $1FFF = $0123.
  return (((uint32_t)(bank & 0x0F) << 15) | addr) & (cart->ram_size - 1);
}

static inline bool in_hirom_ram(const Cart *cart, uint8_t bank, uint16_t addr) {
  // $6000-$7FFF in banks $00-$3F and $80-$BF.
  return cart->ram_size != 0 && (bank & 0x7F) < 0x40 && addr >= 0x6000 && addr < 0x8000;
}

static inline uint32_t hirom_ram_index(const Cart *cart, uint8_t bank, uint16_t addr) {
  // 8 KiB per bank. Bank $21 address $6010 with 32 KiB: $42000 | $0010 masked to $2010.
  return (((uint32_t)(bank & 0x3F) << 13) | (addr & 0x1FFF)) & (cart->ram_size - 1);
}

static inline bool in_dsp1_port(uint8_t bank, uint16_t addr) {
  // Chip port at $6000-$7FFF in banks $00-$1F and $80-$9F.
  return (bank & 0x60) == 0 && addr >= 0x6000 && addr < 0x8000;
}

static inline bool in_dsp1_ram(const Cart *cart, uint8_t bank, uint16_t addr) {
  // Banks $20-$3F and $A0-$BF at $6000-$7FFF, only when RAM exists.
  return cart->ram_size != 0 && (bank & 0x60) == 0x20 && addr >= 0x6000 && addr < 0x8000;
}

static inline bool in_sdd1_regs(uint8_t bank, uint16_t addr) {
  // Eight registers at $4800-$4807 in banks whose bit 6 is clear.
  return (bank & 0x40) == 0 && addr >= 0x4800 && addr <= 0x4807;
}

static inline bool in_superfx_io(uint8_t bank, uint16_t addr) {
  // $3000-$32FF in banks whose bit 6 is clear.
  return (bank & 0x40) == 0 && addr >= 0x3000 && addr < 0x3300;
}

static inline bool in_superfx_ram(uint8_t bank) {
  return (bank & 0x7E) == 0x70;  // $70, $71, $F0, $F1
}

// ROM offset of a plain-ROM read, or -1. Offsets wrap at the ROM size.
static int64_t rom_offset(const Cart *cart, uint8_t bank, uint16_t addr) {
  // Banks $7E-$7F are never ROM, and without a ROM image no kind yields an offset.
  if (!cart || !cart->rom || cart->rom_size == 0 || bank == 0x7E || bank == 0x7F) return -1;
  int64_t off = -1;
  switch (cart->type) {
    case kCartLoRom:
      // lorom_is_rom counts banks $70-$7D as ROM, so the battery window must be excluded first.
      if (in_lorom_ram(cart, bank, addr)) return -1;
      if (lorom_is_rom(bank, addr)) off = lorom_offset(bank, addr);
      break;
    case kCartHiRom:
      if (hirom_is_rom(bank, addr)) off = hirom_offset(bank, addr);
      break;
    // CX4 ROM follows the LoRom rule; its register window and vector reads are split off by
    // cart_decode instead.
    case kCartCx4:
      if (lorom_is_rom(bank, addr)) off = lorom_offset(bank, addr);
      break;
    case kCartDsp1LoRom:
    case kCartDsp1HiRom:
      // The chip port and chip RAM never yield a ROM offset.
      if (in_dsp1_port(bank, addr) || in_dsp1_ram(cart, bank, addr)) return -1;
      // A read of the battery window returns RAM, so no ROM pointer is handed out there.
      if (cart->type == kCartDsp1LoRom ? in_lorom_ram(cart, bank, addr) : in_hirom_ram(cart, bank, addr)) return -1;
      if (cart->type == kCartDsp1LoRom) {
        if (lorom_is_rom(bank, addr)) off = lorom_offset(bank, addr);
      } else if (hirom_is_rom(bank, addr)) {
        off = hirom_offset(bank, addr);
      }
      break;
    case kCartSdd1:
      if (in_sdd1_regs(bank, addr)) return -1;
      // Below $C0, a non-negative result of sdd1_lorom_window_offset is used unwrapped and
      // rejected when it lies past the ROM. Otherwise the LoRom rule applies.
      if (bank < 0xC0) {
        if (in_lorom_ram(cart, bank, addr)) return -1;
        int64_t w = cart->sdd1 ? sdd1_lorom_window_offset(cart->sdd1, bank, addr) : -1;
        if (w >= 0) return w < cart->rom_size ? w : -1;
        if (lorom_is_rom(bank, addr)) off = lorom_offset(bank, addr);
      } else {
        // From $C0 upward only sdd1_mmc_offset gives an offset, with the same range check and no
        // plain-ROM fallback.
        int64_t m = cart->sdd1 ? sdd1_mmc_offset(cart->sdd1, ((uint32_t)bank << 16) | addr) : -1;
        return m >= 0 && m < cart->rom_size ? m : -1;
      }
      break;
    default:
      return -1;  // SuperFX ROM goes through the GSU; SA-1 has its own pointer; unknown kinds
  }
  // Mirrors by size: a 512 KiB ROM read at bank $90 address $8000 gives $80000 % $80000 = 0.
  return off < 0 ? -1 : (int64_t)((uint32_t)off % cart->rom_size);
}

// ---- life cycle ------------------------------------------------------------------------------

uint32_t g_cart_epoch;

Cart *cart_init(Snes *snes) {
  // The epoch is bumped before allocating, so it changes even when allocation fails.
  g_cart_epoch++;
  Cart *cart = (Cart *)calloc(1, sizeof(Cart));
  if (!cart) return nullptr;
  cart->snes = snes;
  // Without a console there is no clock source, and catch_up then syncs to time 0.
  cart->clock_source = snes ? &snes->master_clock : nullptr;
  return cart;
}

// Every chip pointer is nulled after destruction, so cart_reset, cart_sync_coprocessors and a
// later cart_load never reach a destroyed chip.
static void destroy_coprocessors(Cart *cart) {
  superfx_destroy(cart->superfx);
  cx4_destroy(cart->cx4);
  dsp1_destroy(cart->dsp1);
  sa1_destroy(cart->sa1);
  sdd1_destroy(cart->sdd1);
  cart->superfx = nullptr;
  cart->cx4 = nullptr;
  cart->dsp1 = nullptr;
  cart->sa1 = nullptr;
  cart->sdd1 = nullptr;
}

void cart_free(Cart *cart) {
  if (!cart) return;
  g_cart_epoch++;
  // Chips are destroyed before the ROM and RAM buffers they were created with are freed.
  destroy_coprocessors(cart);
  free(cart->rom);
  free(cart->ram);
  free(cart);
}

int cart_load(Cart *cart, CartType type, const uint8_t *rom, uint32_t rom_size, uint32_t ram_size) {
  g_cart_epoch++;
  // The old state is torn down first, so a failed allocation leaves kind none with no ROM or RAM.
  // The new buffers are installed only once both allocations succeeded.
  destroy_coprocessors(cart);
  free(cart->rom);
  free(cart->ram);
  cart->rom = nullptr;
  cart->ram = nullptr;
  cart->rom_size = 0;
  cart->ram_size = 0;
  cart->type = kCartNone;
  uint8_t *new_rom = rom_size ? (uint8_t *)malloc(rom_size) : nullptr;
  uint8_t *new_ram = ram_size ? (uint8_t *)calloc(1, ram_size) : nullptr;
  if ((rom_size && !new_rom) || (ram_size && !new_ram)) {
    free(new_rom);
    free(new_ram);
    return 0;
  }
  if (rom_size) memcpy(new_rom, rom, rom_size);
  cart->type = type;
  cart->rom = new_rom;
  cart->rom_size = rom_size;
  cart->ram = new_ram;
  cart->ram_size = ram_size;
  // Each chip except DSP-1 is created over the cartridge's own ROM and RAM buffers. A failed
  // creation leaves the pointer null while cart_load still returns 1; the accessors then answer 0
  // in that chip's windows.
  switch (type) {
    case kCartSuperFx:
      cart->superfx = superfx_create(new_rom, rom_size, new_ram, ram_size);
      break;
    case kCartCx4:
      cart->cx4 = cx4_create(new_rom, rom_size, new_ram, ram_size);
      if (cart->cx4) cx4_load_firmware(cart->cx4, nullptr);
      break;
    case kCartDsp1LoRom:
    case kCartDsp1HiRom:
      cart->dsp1 = dsp1_create();
      if (cart->dsp1) dsp1_load_firmware(cart->dsp1, nullptr);
      break;
    case kCartSa1:
      cart->sa1 = sa1_create(new_rom, rom_size, new_ram, ram_size);
      break;
    case kCartSdd1:
      cart->sdd1 = sdd1_create(new_rom, rom_size, new_ram, ram_size);
      break;
    default:
      break;
  }
  return 1;
}

void cart_reset(Cart *cart) {
  // Only chips are reset; ROM, RAM, kind and last_cpu_bus_addr stay as they are.
  if (!cart) return;
  if (cart->superfx) superfx_reset(cart->superfx);
  if (cart->cx4) cx4_reset(cart->cx4);
  if (cart->dsp1) dsp1_reset(cart->dsp1);
  if (cart->sa1) sa1_reset(cart->sa1);
  if (cart->sdd1) sdd1_reset(cart->sdd1);
}

void cart_saveload(Cart *cart, SnapshotSerializer *ser) {
  // Save and load walk the same sequence, so the block order here is the stream format: RAM,
  // SuperFX, CX4, DSP-1, S-DD1, then SA-1.
  if (cart->ram && cart->ram_size) snapshot_transfer(ser, cart->ram, cart->ram_size);
  // The SuperFX block moves only when snes_saveload_get_version reports 9 or more, so a stream of
  // a lower version is read without one.
  if (cart->superfx && snes_saveload_get_version() >= 9) superfx_saveload(cart->superfx, ser);
  if (cart->cx4) cx4_saveload(cart->cx4, ser);
  if (cart->dsp1) dsp1_saveload(cart->dsp1, ser);
  if (cart->sdd1) sdd1_saveload(cart->sdd1, ser);
  if (cart->sa1) {
    // The noted bus address precedes the SA-1 state because cart_sync_coprocessors hands it to the
    // chip before each sync.
    snapshot_transfer(ser, &cart->last_cpu_bus_addr, sizeof(cart->last_cpu_bus_addr));
    sa1_saveload(cart->sa1, ser);
  }
}

int cart_state_valid(const Cart *cart, char *why, size_t cap) {
  // The checks stop at the first failing chip, leaving that chip's fault in why. Each pointer is
  // passed even when it is null.
  return superfx_state_valid(cart->superfx, why, cap) && cx4_state_valid(cart->cx4, why, cap) &&
         dsp1_state_valid(cart->dsp1, why, cap) && sdd1_state_valid(cart->sdd1, why, cap);
}

void cart_set_master_clock_source(Cart *cart, const uint64_t *counter) {
  if (cart) cart->clock_source = counter;
}

void cart_note_cpu_bus(Cart *cart, uint8_t bank, uint16_t addr) {
  // Packs bank:addr as bank << 16 | addr, the form the SA-1 receives at sync and the snapshot
  // stores.
  if (cart) cart->last_cpu_bus_addr = ((uint32_t)bank << 16) | addr;
}

void cart_sync_coprocessors(Cart *cart, uint64_t master_time) {
  if (!cart) return;
  // The beam keeps pace with a coprocessor's clock: a CPU that only polls the chip's status
  // still sees V-blank and the timer IRQ come on time. Only forward, never back.
  const bool chip = cart->superfx || cart->cx4 || cart->dsp1 || cart->sdd1 || cart->sa1;
  // The console clock is advanced before any chip runs, and only when a chip is present.
  if (chip && cart->snes && master_time > cart->snes->master_clock) snes_sync_master_clock(cart->snes, master_time);
  if (cart->superfx) superfx_sync(cart->superfx, master_time);
  if (cart->cx4) cx4_sync(cart->cx4, master_time);
  if (cart->dsp1) dsp1_sync(cart->dsp1, master_time);
  if (cart->sdd1) sdd1_sync(cart->sdd1, master_time);
  if (cart->sa1) {
    // The SA-1 gets the CPU's last bus address before it runs up to master_time.
    sa1_set_cpu_bus_address(cart->sa1, cart->last_cpu_bus_addr);
    sa1_sync(cart->sa1, master_time);
  }
}

// The coprocessor's IRQ line to the SNES CPU: the GSU after STOP, the CX4 after a halt, the
// SA-1's IRQ-to-SNES or character-DMA interrupt.
int cart_coproc_irq_pending(const Cart *cart) {
  if (!cart) return 0;
  return superfx_irq_pending(cart->superfx) || cx4_irq_pending(cart->cx4) ||
         (cart->sa1 && sa1_cpu_irq_pending(cart->sa1));
}

static void catch_up(Cart *cart) {
  // The clock is read through clock_source on every access, so a counter swapped in by
  // cart_set_master_clock_source takes effect at once.
  cart_sync_coprocessors(cart, cart->clock_source ? *cart->clock_source : 0);
}

// ---- decode ----------------------------------------------------------------------------------

static inline CartDecode region(CartRegion r, uint32_t offset) {
  CartDecode d;
  d.region = r;
  d.offset = offset;
  return d;
}

static inline CartDecode rom_or_open(const Cart *cart, uint8_t bank, uint16_t addr, bool write) {
  // Writes never land in ROM. Reads land there only where rom_offset finds an offset, so open
  // space and the windows rom_offset excludes read as open.
  if (write) return region(kCartRegionOpen, 0);
  int64_t off = rom_offset(cart, bank, addr);
  return off < 0 ? region(kCartRegionOpen, 0) : region(kCartRegionRom, (uint32_t)off);
}

// Each kind tests in a fixed order: chip windows, then chip or battery RAM, then ROM. An address
// inside an earlier window never reaches a later rule.
CartDecode cart_decode(const Cart *cart, uint8_t bank, uint16_t addr, bool write) {
  if (!cart) return region(kCartRegionOpen, 0);
  switch (cart->type) {
    case kCartLoRom:
      if (in_lorom_ram(cart, bank, addr)) return region(kCartRegionRam, lorom_ram_index(cart, bank, addr));
      return rom_or_open(cart, bank, addr, write);
    case kCartHiRom:
      if (in_hirom_ram(cart, bank, addr)) return region(kCartRegionRam, hirom_ram_index(cart, bank, addr));
      return rom_or_open(cart, bank, addr, write);
    case kCartSuperFx:
      // The SuperFX register window and RAM banks go to the chip for reads and writes. Reads of
      // ROM space also go to the chip, and all other writes are dropped.
      if (in_superfx_io(bank, addr) || in_superfx_ram(bank)) return region(kCartRegionCoproc, 0);
      if (!write && (addr >= 0x8000 || (bank & 0x40))) return region(kCartRegionCoproc, 0);
      return region(kCartRegionOpen, 0);
    case kCartCx4:
      if ((bank & 0x40) == 0 && addr >= 0x6000 && addr < 0x8000) return region(kCartRegionCoproc, 0);
      // Reads of $FFC0-$FFFF in banks $00 and $80 go to the chip, served by
      // cx4_read_vector_override, while cx4_owns_bus holds. Otherwise they read plain ROM.
      if (!write && (bank & 0x7F) == 0 && addr >= 0xFFC0 && cart->cx4 && cx4_owns_bus(cart->cx4))
        return region(kCartRegionCoproc, 0);
      if (in_lorom_ram(cart, bank, addr)) return region(kCartRegionRam, lorom_ram_index(cart, bank, addr));
      return rom_or_open(cart, bank, addr, write);
    case kCartDsp1LoRom:
    case kCartDsp1HiRom:
      if (in_dsp1_port(bank, addr)) return region(kCartRegionCoproc, 0);
      // The chip RAM ignores the bank and keeps address bits 0-12 masked by the RAM size, so every
      // bank of the window mirrors one block of at most 8 KiB.
      if (in_dsp1_ram(cart, bank, addr)) return region(kCartRegionRam, addr & 0x1FFF & (cart->ram_size - 1));
      if (cart->type == kCartDsp1LoRom) {
        if (in_lorom_ram(cart, bank, addr)) return region(kCartRegionRam, lorom_ram_index(cart, bank, addr));
      } else if (in_hirom_ram(cart, bank, addr)) {
        return region(kCartRegionRam, hirom_ram_index(cart, bank, addr));
      }
      return rom_or_open(cart, bank, addr, write);
    case kCartSa1:
      // The SA-1 board decodes every address through the chip.
      return region(kCartRegionCoproc, 0);
    case kCartSdd1:
      if (in_sdd1_regs(bank, addr)) return region(kCartRegionCoproc, 0);
      // Reads from bank $C0 up go to the chip only when it exists. Without it they fall to
      // rom_offset, which yields no ROM there.
      if (!write && bank >= 0xC0 && cart->sdd1) return region(kCartRegionCoproc, 0);
      if (in_lorom_ram(cart, bank, addr)) return region(kCartRegionRam, lorom_ram_index(cart, bank, addr));
      return rom_or_open(cart, bank, addr, write);
    default:
      return region(kCartRegionOpen, 0);
  }
}

uint8_t *cart_getRomPtr(Cart *cart, uint8_t bank, uint16_t addr) {
  if (!cart) return nullptr;
  if (cart->type == kCartSa1) {
    if (!cart->rom || !cart->rom_size || bank == 0x7E || bank == 0x7F || !cart->sa1) return nullptr;
    // The chip's direct pointer also covers its I-RAM and BW-RAM; only a ROM byte is one here.
    uint8_t *p = sa1_cpu_memory_ptr(cart->sa1, bank, addr);
    // The unsigned subtraction also rejects a pointer below the ROM start.
    const uintptr_t at = (uintptr_t)p, rom = (uintptr_t)cart->rom;
    return p && at >= rom && at - rom < cart->rom_size ? p : nullptr;
  }
  int64_t off = rom_offset(cart, bank, addr);
  // Offsets from rom_offset are already below rom_size.
  return off < 0 ? nullptr : cart->rom + off;
}

// ---- access ----------------------------------------------------------------------------------

static uint8_t superfx_read(Cart *cart, uint8_t bank, uint16_t addr) {
  if (!cart->superfx) return 0;
  if (in_superfx_io(bank, addr)) return superfx_cpu_read_io(cart->superfx, addr);
  // Bank bit 0 selects the first or second 64 KiB of chip RAM: $70/$F0 or $71/$F1.
  if (in_superfx_ram(bank)) return superfx_cpu_read_ram(cart->superfx, ((uint32_t)(bank & 1) << 16) | addr, 0);
  // Banks $40-$7F and $C0-$FF map linearly from ROM offset 0, so bank $41 address $1234 gives
  // $11234. Lower banks use the LoRom rule, and the chip receives the offset unwrapped.
  uint32_t off = (bank & 0x7F) >= 0x40 ? ((((uint32_t)(bank & 0x7F)) << 16) | addr) - 0x400000
                                       : lorom_offset(bank, addr);
  return superfx_cpu_read_rom(cart->superfx, off, 0);
}

static uint8_t coproc_read(Cart *cart, uint8_t bank, uint16_t addr) {
  switch (cart->type) {
    case kCartSuperFx:
      return superfx_read(cart, bank, addr);
    case kCartCx4:
      if (!cart->cx4) return 0;
      // Register window; any other address decoded to this chip is the vector area.
      if ((bank & 0x40) == 0 && addr >= 0x6000 && addr < 0x8000) return cx4_read(cart->cx4, addr);
      return cx4_read_vector_override(cart->cx4, addr);
    case kCartDsp1LoRom:
    case kCartDsp1HiRom:
      // Address bit 12 picks the chip port: $6000-$6FFF gives 0, $7000-$7FFF gives 1.
      return cart->dsp1 ? dsp1_read(cart->dsp1, (addr >> 12) & 1) : 0;
    case kCartSa1:
      return cart->sa1 ? sa1_cpu_read(cart->sa1, bank, addr, 0xFF) : 0;
    case kCartSdd1: {
      if (!cart->sdd1) return 0;
      if (in_sdd1_regs(bank, addr)) return sdd1_read(cart->sdd1, addr);
      uint32_t full = ((uint32_t)bank << 16) | addr;
      uint8_t byte = 0;
      // In the upper half, sdd1_cpu_read may supply the byte. When it declines, or below $8000,
      // the read goes to sdd1_mmc_read.
      if (addr >= 0x8000 && sdd1_cpu_read(cart->sdd1, full, &byte)) return byte;
      return sdd1_mmc_read(cart->sdd1, full);
    }
    default:
      return 0;
  }
}

static void coproc_write(Cart *cart, uint8_t bank, uint16_t addr, uint8_t value) {
  switch (cart->type) {
    case kCartSuperFx:
      if (!cart->superfx) return;
      if (in_superfx_io(bank, addr)) superfx_cpu_write_io(cart->superfx, addr, value);
      else superfx_cpu_write_ram(cart->superfx, ((uint32_t)(bank & 1) << 16) | addr, value);
      return;
    case kCartCx4:
      if (cart->cx4) cx4_write(cart->cx4, addr, value);
      return;
    case kCartDsp1LoRom:
    case kCartDsp1HiRom:
      if (cart->dsp1) dsp1_write(cart->dsp1, (addr >> 12) & 1, value);
      return;
    case kCartSa1:
      if (cart->sa1) sa1_cpu_write(cart->sa1, bank, addr, value);
      return;
    case kCartSdd1:
      // Only register writes reach here, since decode sends no other S-DD1 write to the chip. The
      // bank is not passed on.
      if (cart->sdd1) sdd1_write(cart->sdd1, addr, value);
      return;
    default:
      return;
  }
}

static inline bool has_clocked_chip(CartType type) {
  // Covers CX4, both DSP-1 kinds, SA-1 and S-DD1; SuperFX accesses are served without a catch-up.
  return type >= kCartCx4 && type <= kCartSdd1;
}

uint8_t cart_read(Cart *cart, uint8_t bank, uint16_t addr) {
  // Catching up before the decode keeps cx4_owns_bus and the chip's registers current for this
  // access.
  if (has_clocked_chip(cart->type)) catch_up(cart);
  CartDecode d = cart_decode(cart, bank, addr, false);
  switch (d.region) {
    case kCartRegionRom:
      // d.offset is in range because rom_offset wraps or checks against rom_size and the RAM
      // indices are masked by ram_size - 1.
      return cart->rom[d.offset];
    case kCartRegionRam:
      return cart->ram[d.offset];
    case kCartRegionCoproc:
      return coproc_read(cart, bank, addr);
    default:
      return 0;
  }
}

void cart_write(Cart *cart, uint8_t bank, uint16_t addr, uint8_t value) {
  // The catch-up comes first so the chip sees the write at the present master time.
  if (has_clocked_chip(cart->type)) catch_up(cart);
  CartDecode d = cart_decode(cart, bank, addr, true);
  if (d.region == kCartRegionRam) cart->ram[d.offset] = value;
  else if (d.region == kCartRegionCoproc) coproc_write(cart, bank, addr, value);
}
