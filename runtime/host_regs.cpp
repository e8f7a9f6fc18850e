/*
 * Sends each register access of the game's code to the console unit that answers it, chosen by
 * address and by cartridge type. The SA-1, Super FX and S-DD1 register windows go to the cartridge
 * after its coprocessors catch up to g_cpu's master clock. $2000-$2007 go to the MSU-1,
 * $2140-$217F to the sound unit, $2100-$213F to the picture unit, and $4200-$421F, $4300-$437F and
 * the joypad ports to the console's CPU and DMA units. Every write first brings the console's beam
 * to g_cpu's master clock, and every read returns the caller's open-bus value where nothing
 * answers. RomPtr and the IndirPtr helpers turn 24-bit addresses into host pointers into ROM or
 * work RAM.
 */
#include "runtime/host_regs.h"

#include <stdio.h>
#include <stdlib.h>

#include "hw/apu.h"
#include "hw/cart.h"
#include "hw/cpu_regs.h"
#include "hw/dma.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/bus.h"
#include "runtime/host_links.h"
#include "runtime/interp_bridge.h"
#include "runtime/zevaze_stack.h"

// Bit 0 of the last value written to MEMSEL ($420D).
uint8_t g_memsel;
// Set once by RomPtr; while it is set, later off-rails addresses are not reported again.
uint8_t g_fail;

static inline Cart *console_cart(void) { return g_snes ? g_snes->cart : NULL; }
// The SA-1 owns $2200-$23FF and $3000-$37FF only when the cartridge is SA-1 and has its SA-1 unit.
static inline int sa1_window(const Cart *cart, uint16_t addr) {
  return cart && cart->type == kCartSa1 && cart->sa1 &&
         ((addr >= 0x2200 && addr <= 0x23FF) || (addr >= 0x3000 && addr <= 0x37FF));
}
static inline int is_type(const Cart *cart, CartType type) { return cart && cart->type == type; }
// The current beam line for raster records; 0 without a console.
static inline int current_line(void) { return g_snes ? g_snes->timing.v_pos : 0; }

void zevaze_write_internal_reg(uint16_t addr, uint8_t value) {
  if (g_snes) snes_writeReg(g_snes, addr, value);
}
uint8_t zevaze_read_internal_reg(uint16_t addr) { return g_snes ? snes_readReg(g_snes, addr) : 0; }

void WriteReg(uint16_t addr, uint8_t value) {
  if (!g_snes) return;
  snes_sync_master_clock(g_snes, g_cpu.master_clock);
  Cart *cart = console_cart();
  // The order of tests matters. The SA-1 window is checked first, so on an SA-1 cartridge
  // $3000-$32FF goes to the SA-1 and never reaches the Super FX test. On a plain cartridge $3000
  // is dropped, and $2140 goes to the sound unit on any cartridge.
  if (sa1_window(cart, addr)) {
    // Coprocessors are brought up to the CPU's clock before they see the write.
    cart_sync_coprocessors(cart, g_cpu.master_clock);
    cart_write(cart, 0, addr, value);
  } else if (addr >= 0x2000 && addr <= 0x2007) {
    // MSU-1 writes are dropped while it is disabled.
    if (msu1_enabled()) msu1_write(addr, value);
  } else if (addr >= 0x3000 && addr <= 0x32FF && is_type(cart, kCartSuperFx)) {
    cart_sync_coprocessors(cart, g_cpu.master_clock);
    cart_write(cart, 0, addr, value);
  } else if (addr >= 0x2140 && addr <= 0x217F) {
    RtlApuWrite(addr, value);
  } else if (addr >= 0x2100 && addr <= 0x213F) {
    if (g_snes->ppu) ppu_write(g_snes->ppu, (uint8_t)addr, value);
    // Every picture-unit register write is also handed to the raster recorder with the current
    // beam line, whether or not a picture unit exists.
    ppu_rasterRecord(addr, current_line(), value);
  } else if (addr >= 0x2180 && addr <= 0x2183) {
    snes_writeBBus(g_snes, (uint8_t)addr, value);
  } else if (addr >= 0x4200 && addr <= 0x421F) {
    if (addr == 0x420D) g_memsel = value & 1;
    // HDMAEN is remembered and raster-recorded before the write reaches the console's CPU
    // registers, as every $4200-$421F write does.
    if (addr == 0x420C) {
      g_lumacart_last_hdmaen = value;
      ppu_rasterRecord(0x420C, current_line(), value);
    }
    zevaze_write_internal_reg(addr, value);
  } else if (addr >= 0x4300 && addr <= 0x437F) {
    if (g_snes->dma) dma_write(g_snes->dma, addr, value);
  } else if (addr >= 0x4800 && addr <= 0x4807 && is_type(cart, kCartSdd1)) {
    cart_sync_coprocessors(cart, g_cpu.master_clock);
    cart_write(cart, 0, addr, value);
  }
}

// Reads do not sync the beam, except for $2137 below, whose read latches the beam position. The
// address checks run in the same order as in WriteReg.
uint8_t ReadRegOpenBus(uint16_t addr, uint8_t open_bus) {
  if (!g_snes) return open_bus;
  Cart *cart = console_cart();
  if (sa1_window(cart, addr)) {
    cart_sync_coprocessors(cart, g_cpu.master_clock);
    return sa1_cpu_read(cart->sa1, 0, addr, open_bus);
  }
  if (addr >= 0x2000 && addr <= 0x2007) return msu1_enabled() ? msu1_read(addr) : open_bus;
  if (addr == 0x2137) {
    snes_sync_master_clock(g_snes, g_cpu.master_clock);
    return g_snes->ppu ? ppu_read(g_snes->ppu, 0x37) : open_bus;
  }
  if (addr >= 0x3000 && addr <= 0x32FF && is_type(cart, kCartSuperFx)) {
    cart_sync_coprocessors(cart, g_cpu.master_clock);
    return cart_read(cart, 0, addr);
  }
  if (addr >= 0x2140 && addr <= 0x217F) return snes_read(g_snes, addr);
  if (addr >= 0x2100 && addr <= 0x213F) return g_snes->ppu ? ppu_read(g_snes->ppu, (uint8_t)addr) : open_bus;
  // Of the work-RAM port only $2180 is readable; $2181-$2183 fall through to the open bus.
  if (addr == 0x2180) return snes_readBBus(g_snes, 0x80);
  if (addr == 0x4016 || addr == 0x4017) return snes_readReg(g_snes, addr);
  if (addr >= 0x4200 && addr <= 0x421F) {
    uint8_t r = zevaze_read_internal_reg(addr);
    // Bits 4-6 of $4210 come from the open bus. With open_bus $FF and register value $82 the
    // result is $F2.
    return addr == 0x4210 ? (uint8_t)((open_bus & 0x70) | (r & 0x8F)) : r;
  }
  if (addr >= 0x4300 && addr <= 0x437F) return g_snes->dma ? dma_read(g_snes->dma, addr) : open_bus;
  if (addr >= 0x4800 && addr <= 0x4807 && is_type(cart, kCartSdd1)) {
    cart_sync_coprocessors(cart, g_cpu.master_clock);
    return cart_read(cart, 0, addr);
  }
  return open_bus;
}

uint8_t ReadReg(uint16_t addr) { return ReadRegOpenBus(addr, g_cpu.open_bus); }

void WriteRegWord(uint16_t addr, uint16_t value) {
  // A $2118 word store writes the whole VRAM word at vram_addr (masked to 32K words) and advances
  // the address once by vram_inc. It does not go through WriteReg, so there is no beam sync or
  // raster record.
  if (addr == 0x2118) {
    Ppu *ppu = g_snes ? g_snes->ppu : NULL;
    if (!ppu) return;
    uint16_t word = ppu->vram_addr & 0x7FFF;
    ppu->vram[word] = value;
    WsShadowOnVramWrite(word, value);
    ppu->vram_addr = (uint16_t)(ppu->vram_addr + ppu->vram_inc);
    return;
  }
  if (addr >= 0x2140 && addr <= 0x217F) {
    // Sound ports take the high byte first: WriteRegWord($2140, $1234) writes $12 to $2141, then
    // $34 to $2140.
    WriteReg((uint16_t)(addr + 1), (uint8_t)(value >> 8));
    WriteReg(addr, (uint8_t)value);
    return;
  }
  // Other registers take the low byte first: $4202 gets the low byte, then $4203 the high byte.
  WriteReg(addr, (uint8_t)value);
  WriteReg((uint16_t)(addr + 1), (uint8_t)(value >> 8));
}

// Sound-port words sync the sound unit once under the lock and read both bytes from that moment.
// The & 3 wraps a word read at $2143 so its high byte comes from $2140. Port observers run after
// the lock is released.
uint16_t ReadRegWord(uint16_t addr) {
  if (addr >= 0x2140 && addr <= 0x217F) {
    if (!g_snes || !g_snes->apu) return (uint16_t)(g_cpu.open_bus | g_cpu.open_bus << 8);
    g_rtl_host.RtlApuLock();
    rtl_sync_apu_to_cpu_locked();
    uint8_t lo = g_snes->apu->out_ports[addr & 3];
    uint8_t hi = g_snes->apu->out_ports[(addr + 1) & 3];
    g_rtl_host.RtlApuUnlock();
    lo = rtl_apu_port_observers_read(addr, lo);
    hi = rtl_apu_port_observers_read((uint16_t)(addr + 1), hi);
    g_cpu.open_bus = hi;
    return (uint16_t)(lo | hi << 8);
  }
  // The high byte's read sees the low byte as its open-bus value, and g_cpu.open_bus ends as the
  // high byte.
  uint8_t lo = ReadRegOpenBus(addr, g_cpu.open_bus);
  g_cpu.open_bus = lo;
  uint8_t hi = ReadRegOpenBus((uint16_t)(addr + 1), lo);
  g_cpu.open_bus = hi;
  return (uint16_t)(lo | hi << 8);
}

static int offrails_report_on(void) {
  const char *v = getenv("LUMACART_OFFRAILS_STDERR");
  // On when set, non-empty and not starting with '0'.
  return v && *v && *v != '0';
}

const uint8_t *RomPtr(uint32_t addr24) {
  Cart *cart = console_cart();
  uint8_t bank = (uint8_t)(addr24 >> 16);
  uint16_t addr = (uint16_t)addr24;
  // On Cx4 cartridges, banks with bit 6 clear map $6000-$7FFF to the Cx4's RAM when it gives a
  // pointer.
  if (is_type(cart, kCartCx4) && !(bank & 0x40) && addr >= 0x6000 && addr <= 0x7FFF && cart->cx4) {
    const uint8_t *p = cx4_ram_ptr(cart->cx4, addr);
    if (p) return p;
  }
  const uint8_t *p = cart ? cart_getRomPtr(cart, bank, addr) : NULL;
  // A ROM pointer in banks $7E/$7F still counts as off-rails, though it is returned below.
  if (p && bank != 0x7E && bank != 0x7F) return p;
  if (!g_fail) {
    if (offrails_report_on())
      fprintf(stderr, "[off-rails-romptr] addr=$%06X PB=$%02X DB=$%02X S=$%04X func=%s interp=$%06X\n",
              addr24 & 0xFFFFFF, g_cpu.pb, g_cpu.db, g_cpu.s,
              g_zevaze_stack_top > 0 && g_last_zevaze_func ? g_last_zevaze_func : "<none>",
              g_interp_wlog_pc24 & 0xFFFFFF);
    g_fail = 1;
  }
  // Fallback order: the pointer the cartridge gave, else the start of the ROM image, else null
  // without a cartridge.
  if (p) return p;
  return cart ? cart->rom : NULL;
}

const uint8_t *SnesRomPtr(uint32_t addr24) { return RomPtr(addr24); }

const uint8_t *IndirPtr_Slow(uint32_t base24, uint32_t offset) {
  // The offset may carry into the next bank: base $7EFFFF plus 2 gives $7F0001, which is
  // g_ram[$10001].
  uint32_t a = (base24 & 0xFFFFFF) + offset;
  uint8_t bank = (uint8_t)(a >> 16);
  if (bank == 0x7E || bank == 0x7F) return &g_ram[a & 0x1FFFF];
  if ((a & 0xFFFF) >= 0x2000) return RomPtr(a);
  // Below $2000 outside banks $7E/$7F, bit 0 of the bank picks the 64 KiB half: $001234 gives
  // g_ram[$1234] and $011234 gives g_ram[$11234].
  return &g_ram[a & 0x11FFF];
}

const uint8_t *IndirPtrDB(uint32_t index, uint32_t offset) {
  // Little-endian pointer read from work RAM, with each byte's index wrapping at 128 KiB.
  uint16_t ptr = (uint16_t)(g_ram[index & 0x1FFFF] | g_ram[(index + 1) & 0x1FFFF] << 8);
  uint8_t db = g_snes && g_snes->cpu ? g_snes->cpu->db : 0;
  return IndirPtr_Slow((uint32_t)db << 16 | ptr, offset);
}

void SnesEnterNativeMode(void) {
  // Changes the console's CPU, not g_cpu, and does nothing without a console.
  Cpu *cpu = g_snes ? g_snes->cpu : NULL;
  if (!cpu) return;
  cpu->e = 0;
  cpu->sp = 0x01FF;
  cpu->dp = 0;
  cpu->i = 1;
  cpu->d = 0;
  cpu->xf = 0;
  cpu->mf = 0;
}
