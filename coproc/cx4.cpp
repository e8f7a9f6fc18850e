// The CX4: a 24-bit processor at 20 MHz running 16-bit instructions from a two-page program
// cache filled from ROM, with 3 KB of data RAM shared with the SNES, a data ROM of math tables
// computed at start, one pending bus access with wait states, a DMA engine and an IRQ line.
//
// [SECTION] Record and lifecycle
// [SECTION] Memory view and cycles
// [SECTION] Cache, DMA and halting
// [SECTION] Instructions
// [SECTION] Clock
// [SECTION] SNES side
// [SECTION] Data ROM
// [SECTION] Snapshot and statistics
#include "coproc/cx4.h"

#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "coproc/coproc_clock.h"

// ---------------------------------------------------------------------------------------
// [SECTION] Record and lifecycle
// ---------------------------------------------------------------------------------------

enum { kPageUnloaded = 0xFFFFFFFFu };

// The register block as snapshots carry it: three pieces of 112, 84 and 32 bytes.
typedef struct Cx4Regs {
  // Program bank: cache_load fetches the page at cache_base + pb * 512, masked to 24 bits, so a
  // base of 0x008000 with pb 2 gives page address 0x008400.
  uint16_t pb;
  // Word index into the current 256-word cache page; advance_pc wraps it from 255 to 0 and moves
  // to the next page.
  uint8_t pc;
  // n, z, c and v are set by set_nz, add24 and sub24; i is raised by halt unless irq_disable is
  // set and shows as bit 1 of the status byte.
  uint8_t n, z, c, v, i;
  uint32_t a;
  // p is 15 bits wide; a jump with bit 9 set copies it into pb, and advance_pc copies it when
  // execution runs past page 0.
  uint16_t p, pad0;
  // 48-bit product of the multiply instructions; register numbers 0x01 and 0x02 read and write its
  // upper and lower 24 bits.
  uint64_t mul;
  // mdr carries the data of a bus access, rom takes each RDROM result, ram collects the bytes of
  // data RAM loads, mar is the bus address and dpr the base of direct data RAM addressing.
  uint32_t mdr, rom, ram, mar, dpr;
  // Reached by register numbers 0x60 to 0x7F through n & 15, so two numbers name each register,
  // and by the SNES at 0x380 onward, three bytes each.
  uint32_t gpr[16];
  // Padding brings the first piece to exactly 112 bytes, which the first static_assert checks.
  uint32_t pad1;
  // second piece
  uint8_t lock, halt, irq_disable, rom_select;
  // Plain storage the SNES reads and writes at register indices 0x360 to 0x37F.
  uint8_t vectors[32];
  // Wait states 0 to 7 as set through register 0x350; one access costs the wait plus 1 cycle.
  uint8_t rom_wait, ram_wait;
  // suspend_duration 0 with suspend_enable set means suspended until the SNES writes 0x35D.
  uint8_t suspend_enable, suspend_duration;
  // A load is requested by the SNES writing 0x348 while halted; cx4_state_valid rejects any
  // cache_page other than 0 or 1.
  uint8_t cache_load_requested, cache_page, page_lock[2];
  // Bus address each page was filled from, or kPageUnloaded, which no masked 24-bit address can
  // equal.
  uint32_t page_addr[2];
  // cache_base, cache_pb and cache_pc are set by the SNES; start_program copies cache_pb and
  // cache_pc into pb and pc.
  uint32_t cache_base;
  uint16_t cache_pb;
  uint8_t cache_pc, pad2;
  uint8_t dma_requested, pad3[3];
  uint32_t dma_source, dma_target;
  uint16_t dma_length, pad4;
  // One pending bus access: bus_countdown holds the cycles left before spend performs it.
  uint8_t bus_enable, bus_reading, bus_writing, bus_countdown;
  uint32_t bus_address;
  // third piece
  uint32_t stack[8];
} Cx4Regs;
// cx4_saveload transfers the register block as fixed 112, 84 and 32 byte pieces, so these asserts
// must hold for snapshots to line up with the fields.
static_assert(offsetof(Cx4Regs, lock) == 112, "first register piece is 112 bytes");
static_assert(offsetof(Cx4Regs, stack) == 196, "second register piece is 84 bytes");

// The chip record: program cache, data ROM, shared RAM and registers, plus pointers to the
// cartridge ROM and RAM, which the record stores and never frees.
struct Cx4 {
  // Two pages of 256 16-bit instruction words, filled by cache_load.
  uint16_t cache[2][256];
  // Filled by cx4_synthesize_data_rom or cx4_load_data_rom_file; each entry is kept to 24 bits.
  uint32_t data_rom[kCx4DataRomEntries];
  uint8_t ram[3072];
  Cx4Regs r;
  uint8_t *rom;
  uint32_t rom_size;
  uint8_t *cart_ram;
  uint32_t cart_ram_size;
  // Kept apart from r.i: cx4_irq_acknowledge clears only this line, and register 0x35E clears only
  // r.i.
  uint8_t irq_line;
  uint8_t data_rom_present;
  CoprocFracClock clock;
  // Ring of program starts; entry ring_count % kCx4RunRingSize is overwritten on each start.
  Cx4RunEntry ring[kCx4RunRingSize];
  uint32_t ring_count;  // starts recorded
  // statistics
  uint64_t instructions;
  // RDROM statistics, none of which is saved in snapshots; rdrom_blocks counts hits per 256-entry
  // quarter of the table.
  uint32_t rdrom_hits;
  uint8_t rdrom_warned;
  uint8_t rdrom_bitmap[kCx4DataRomEntries / 8];
  uint32_t rdrom_blocks[4];
  uint32_t rdrom_lowest, rdrom_highest;
  uint8_t rdrom_range_set;
};

// Shared by every Cx4 in the process, so the guard message prints at most once however many chips
// run.
static bool s_guard_reported;

// Power-on register state: all zero except halted, rom_select 1, both wait states 3 and both pages
// marked unloaded.
static void power_on_registers(Cx4 *c) {
  memset(&c->r, 0, sizeof c->r);
  c->r.halt = 1;
  c->r.rom_select = 1;
  c->r.rom_wait = 3;
  c->r.ram_wait = 3;
  // Unloaded markers make the first cache_load fill a page from the bus rather than match stale
  // words.
  c->r.page_addr[0] = c->r.page_addr[1] = kPageUnloaded;
}

// calloc zeroes the clock, statistics and run ring; a null ROM or RAM pointer gets size 0, so bus
// accesses to it read 0 and drop writes.
Cx4 *cx4_create(uint8_t *rom, uint32_t rom_size, uint8_t *ram, uint32_t ram_size) {
  Cx4 *c = (Cx4 *)calloc(1, sizeof(Cx4));
  if (!c) return nullptr;
  c->rom = rom;
  c->rom_size = rom ? rom_size : 0;
  c->cart_ram = ram;
  c->cart_ram_size = ram ? ram_size : 0;
  power_on_registers(c);
  return c;
}

void cx4_destroy(Cx4 *cx4) { free(cx4); }

// Clears registers, cache, data RAM, the IRQ line and the clock's mark and remainder; the data
// ROM, statistics and run ring are kept.
void cx4_reset(Cx4 *cx4) {
  if (!cx4) return;
  power_on_registers(cx4);
  memset(cx4->cache, 0, sizeof cx4->cache);
  memset(cx4->ram, 0, sizeof cx4->ram);
  cx4->irq_line = 0;
  cx4->clock.mark = 0;
  cx4->clock.remainder = 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Memory view and cycles
// ---------------------------------------------------------------------------------------

enum MemKind { kMemRom, kMemCartRam, kMemWindow, kMemNone };

// Maps a 24-bit SNES address to a region and index: ROM is banks 0xC0 and up, or 0x8000-0xFFFF in
// banks with bit 6 clear, at 32 KB per bank (0x018000 gives index 0x8000; bank 0xC0 masks to 0, so
// 0xC01234 gives 0x1234); cart RAM is banks 0x70-0x77 below 0x8000; the window is 0x6000-0x7FFF in
// banks with bit 6 clear.
static MemKind classify(uint32_t addr, uint32_t *index) {
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t a = (uint16_t)addr;
  if (bank >= 0xC0 || ((a & 0x8000) && (bank & 0x40) == 0)) {
    *index = (((uint32_t)bank << 15) & 0x1FFFFF) | (a & 0x7FFF);
    return kMemRom;
  }
  if (bank >= 0x70 && bank <= 0x77 && a < 0x8000) {
    *index = ((uint32_t)(bank & 7) << 15) | (a & 0x7FFF);
    return kMemCartRam;
  }
  if ((bank & 0x40) == 0 && a >= 0x6000 && a < 0x8000) {
    *index = a;
    return kMemWindow;
  }
  return kMemNone;
}

// Declared ahead because bus accesses to the window reach the register file defined in the SNES
// side section.
static uint8_t window_read(Cx4 *c, uint16_t addr);
static void window_write(Cx4 *c, uint16_t addr, uint8_t value);

// Index modulo size mirrors a ROM or RAM smaller than the mapped space; an empty one reads 0.
static uint8_t bus_read(Cx4 *c, uint32_t addr) {
  uint32_t i = 0;
  switch (classify(addr & 0xFFFFFF, &i)) {
    case kMemRom: return c->rom_size ? c->rom[i % c->rom_size] : 0;
    case kMemCartRam: return c->cart_ram_size ? c->cart_ram[i % c->cart_ram_size] : 0;
    case kMemWindow: return window_read(c, (uint16_t)i);
    default: return 0;
  }
}

static void bus_write(Cx4 *c, uint32_t addr, uint8_t value) {
  uint32_t i = 0;
  switch (classify(addr & 0xFFFFFF, &i)) {
    case kMemCartRam:
      if (c->cart_ram_size) c->cart_ram[i % c->cart_ram_size] = value;
      break;
    case kMemWindow:
      window_write(c, (uint16_t)i, value);
      break;
    default:
      break;  // ROM and unmapped space ignore writes
  }
}

// Cycles of one access at addr: ROM and cart RAM pay their wait state plus 1, the window and
// unmapped space 1.
static int wait_of(const Cx4 *c, uint32_t addr) {
  uint32_t i = 0;
  switch (classify(addr & 0xFFFFFF, &i)) {
    case kMemRom: return c->r.rom_wait + 1;
    case kMemCartRam: return c->r.ram_wait + 1;
    default: return 1;
  }
}

// Takes cycles off the pending count and runs down the pending bus access; when cycles reach the
// countdown the access happens at once, a read filling mdr and a write storing mdr's low byte, and
// any surplus cycles are not carried. A countdown of 4 completes on the fourth spend(c, 1) or on a
// single spend(c, 4).
static void spend(Cx4 *c, int64_t cycles) {
  c->clock.pending -= cycles;
  Cx4Regs *r = &c->r;
  if (!r->bus_enable) return;
  if (cycles >= r->bus_countdown) {
    r->bus_countdown = 0;
    r->bus_enable = 0;
    if (r->bus_reading) r->mdr = bus_read(c, r->bus_address);
    else if (r->bus_writing) bus_write(c, r->bus_address, (uint8_t)r->mdr);
    r->bus_reading = r->bus_writing = 0;
  } else {
    r->bus_countdown = (uint8_t)(r->bus_countdown - cycles);
  }
}

// Begins an access at mar that spend completes after `wait` cycles; starting one while another is
// pending replaces it.
static void start_bus(Cx4 *c, bool write, int wait) {
  Cx4Regs *r = &c->r;
  r->bus_enable = 1;
  r->bus_reading = write ? 0 : 1;
  r->bus_writing = write ? 1 : 0;
  r->bus_countdown = (uint8_t)wait;
  r->bus_address = r->mar & 0xFFFFFF;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Cache, DMA and halting
// ---------------------------------------------------------------------------------------

static void halt(Cx4 *c) {
  // Raises the IRQ only while interrupts are not disabled through register 0x351.
  c->r.halt = 1;
  if (!c->r.irq_disable) {
    c->r.i = 1;
    c->irq_line = 1;
  }
}

// Makes the page for PB current, filling it from the bus when neither page holds it; false
// when both candidate pages are locked.
static bool cache_load(Cx4 *c) {
  // Looks at the current page, then the other, leaving cache_page on whichever matched; on a miss
  // the other page is filled unless locked, in which case the first is tried, and false means both
  // are locked.
  Cx4Regs *r = &c->r;
  uint32_t addr = (r->cache_base + (uint32_t)r->pb * 512u) & 0xFFFFFF;
  if (r->page_addr[r->cache_page] == addr) return true;
  r->cache_page ^= 1;
  if (r->page_addr[r->cache_page] == addr) return true;
  if (r->page_lock[r->cache_page]) {
    r->cache_page ^= 1;
    if (r->page_lock[r->cache_page]) return false;
  }
  uint16_t *page = c->cache[r->cache_page];
  // One wait is spent per word although two bytes are read; the bytes go straight through
  // bus_read, not through the pending-access path.
  for (int w = 0; w < 256; w++) {
    uint32_t a = (addr + (uint32_t)w * 2) & 0xFFFFFF;
    spend(c, wait_of(c, a));
    uint8_t lo = bus_read(c, a);
    uint8_t hi = bus_read(c, (a + 1) & 0xFFFFFF);
    page[w] = (uint16_t)(lo | hi << 8);
  }
  r->page_addr[r->cache_page] = addr;
  return true;
}

// Copies dma_length bytes one at a time, charging source and destination waits; a length of 0
// copies nothing and just clears the request, and writes aimed at ROM are dropped by bus_write.
static void run_dma(Cx4 *c) {
  Cx4Regs *r = &c->r;
  for (uint32_t i = 0; i < r->dma_length; i++) {
    uint32_t src = (r->dma_source + i) & 0xFFFFFF, dst = (r->dma_target + i) & 0xFFFFFF;
    uint32_t dummy;
    MemKind ks = classify(src, &dummy), kd = classify(dst, &dummy);
    // Stops partway on the first such byte, so bytes already copied stay written.
    if ((ks == kMemRom && kd == kMemRom) || (ks == kMemCartRam && kd == kMemCartRam)) {
      // A transfer the bus cannot make locks the chip until the SNES halts it or it resets.
      r->lock = 1;
      r->dma_requested = 0;
      return;
    }
    spend(c, wait_of(c, src));
    uint8_t v = bus_read(c, src);
    spend(c, wait_of(c, dst));
    bus_write(c, dst, v);
  }
  r->dma_requested = 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Instructions
// ---------------------------------------------------------------------------------------

static const uint32_t kConstants[15] = {0xFFFFFF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00, 0x800000, 0x7FFFFF, 0x008000,
                                        0x007FFF, 0xFF7FFF, 0xFFFF7F, 0x010000, 0xFEFFFF, 0x000100, 0x00FEFF};

// Reads a register by number: 0x2E and 0x2F start a bus read with the ROM or RAM wait and yield 0,
// the data arriving in mdr when spend completes it; 0x51 to 0x5F come from kConstants; unknown
// numbers read 0.
static uint32_t read_reg(Cx4 *c, unsigned n) {
  Cx4Regs *r = &c->r;
  switch (n) {
    case 0x01: return (uint32_t)(r->mul >> 24) & 0xFFFFFF;
    case 0x02: return (uint32_t)r->mul & 0xFFFFFF;
    case 0x03: return r->mdr;
    case 0x08: return r->rom;
    case 0x0C: return r->ram;
    case 0x13: return r->mar;
    case 0x1C: return r->dpr;
    case 0x20: return r->pc;
    case 0x28: return r->p;
    case 0x2E: start_bus(c, false, r->rom_wait + 1); return 0;
    case 0x2F: start_bus(c, false, r->ram_wait + 1); return 0;
    default:
      if (n >= 0x51 && n <= 0x5F) return kConstants[n - 0x51];
      if (n >= 0x60 && n <= 0x7F) return r->gpr[n & 15];
      return 0;
  }
}

// Values are cut to 24 bits; 0x2E and 0x2F start a bus write of mdr's low byte and ignore v.
static void write_reg(Cx4 *c, unsigned n, uint32_t v) {
  Cx4Regs *r = &c->r;
  v &= 0xFFFFFF;
  switch (n) {
    case 0x01: r->mul = (r->mul & 0xFFFFFFull) | ((uint64_t)v << 24); break;
    case 0x02: r->mul = (r->mul & 0xFFFFFF000000ull) | v; break;
    case 0x03: r->mdr = v; break;
    case 0x08: r->rom = v; break;
    case 0x0C: r->ram = v; break;
    case 0x13: r->mar = v; break;
    case 0x1C: r->dpr = v; break;
    case 0x20: r->pc = (uint8_t)v; break;
    case 0x28: r->p = (uint16_t)(v & 0x7FFF); break;
    case 0x2E: start_bus(c, true, r->rom_wait + 1); break;
    case 0x2F: start_bus(c, true, r->ram_wait + 1); break;
    default:
      if (n >= 0x60 && n <= 0x7F) r->gpr[n & 15] = v;
      break;
  }
}

// Sign-extends bit 23 to 32 bits, so 0x800001 becomes 0xFF800001 while 0x7FFFFF stays as it is.
static inline uint32_t sign24(uint32_t v) { return (v & 0x800000) ? (v | 0xFF000000u) : (v & 0xFFFFFF); }

static void set_nz(Cx4Regs *r, uint32_t v) {
  r->n = (v >> 23) & 1;
  r->z = (v & 0xFFFFFF) == 0;
}

// Carry is bit 24 of the sum; overflow is set when both operands share bit 23 and the sum's bit 23
// differs, so 0x7FFFFF + 1 gives 0x800000 with c 0, v 1 and n 1.
static uint32_t add24(Cx4Regs *r, uint32_t a, uint32_t b) {
  uint32_t sum = (a & 0xFFFFFF) + (b & 0xFFFFFF);
  r->c = sum > 0xFFFFFF;
  r->v = ((~(a ^ b) & (a ^ sum)) >> 23) & 1;
  sum &= 0xFFFFFF;
  set_nz(r, sum);
  return sum;
}

// Carry means no borrow (a >= b): 1 - 2 gives 0xFFFFFF with c 0, n 1 and v 0.
static uint32_t sub24(Cx4Regs *r, uint32_t a, uint32_t b) {
  a &= 0xFFFFFF;
  b &= 0xFFFFFF;
  uint32_t diff = (a - b) & 0xFFFFFF;
  r->c = a >= b;
  r->v = (((a ^ b) & (a ^ diff)) >> 23) & 1;
  set_nz(r, diff);
  return diff;
}

// Keeps 12 bits and folds 0xC00-0xFFF down by 0x400 onto 0x800-0xBFF, so 0xC10 becomes 0x810 and
// every index lands inside the 3 KB RAM.
static uint32_t data_ram_index(uint32_t index) {
  index &= 0xFFF;
  return index >= 0xC00 ? index - 0x400 : index;
}

// Advances PC; a wrap past page 0 moves to page 1 (PB = P), past page 1 halts.
static void advance_pc(Cx4 *c) {
  Cx4Regs *r = &c->r;
  r->pc = (uint8_t)(r->pc + 1);
  if (r->pc != 0) return;
  // Running past the end of page 1 has no next page to go to, so the chip halts.
  if (r->cache_page == 1) {
    halt(c);
    return;
  }
  r->cache_page = 1;
  if (r->page_lock[1]) {
    halt(c);
    return;
  }
  // Page 1 runs the bank held in P; if cache_load cannot place it the chip halts.
  r->pb = r->p;
  if (!cache_load(c)) halt(c);
}

// Bit 9 makes the jump far by loading PB from P; the low byte is the new PC, and the jump costs 2
// cycles on top of the 1 of the fetch.
static void jump(Cx4 *c, uint16_t op) {
  if (op & 0x200) c->r.pb = c->r.p;
  c->r.pc = (uint8_t)op;
  spend(c, 2);
}

static void rdrom(Cx4 *c, unsigned index);

// Decodes on the top six bits; bits 8-9 choose a shift of A by 0, 1, 8 or 16 into ash, so op
// 0x8160 sets A to (A << 1) + gpr[0] with flags.
static void execute(Cx4 *c, uint16_t op) {
  Cx4Regs *r = &c->r;
  static const int kShift[4] = {0, 1, 8, 16};
  int s = (op >> 8) & 3;
  uint32_t imm = op & 0xFF;
  unsigned reg = op & 0x7F;
  uint32_t ash = (r->a << kShift[s]) & 0xFFFFFF;
  switch (op & 0xFC00) {
    case 0x0800: jump(c, op); return;
    case 0x0C00: if (r->z) jump(c, op); return;
    case 0x1000: if (r->c) jump(c, op); return;
    case 0x1400: if (r->n) jump(c, op); return;
    case 0x1800: if (r->v) jump(c, op); return;
    // Waits out a pending bus access by spending its remaining countdown, which completes it.
    case 0x1C00: if (r->bus_enable) spend(c, r->bus_countdown); return;
    // Skip: when the flag chosen by bits 8-9 (0x27 tests N) equals bit 0, the next instruction is
    // passed over for one more cycle.
    case 0x2400: {
      uint8_t flag = 0;
      switch (op >> 8) {
        case 0x24: flag = r->v; break;
        case 0x25: flag = r->c; break;
        case 0x26: flag = r->z; break;
        default: flag = r->n; break;
      }
      if (flag == (op & 1)) {
        advance_pc(c);
        spend(c, 1);
      }
      return;
    }
    // Calls, always or on a flag, push onto an eight-entry stack whose oldest entry falls off the
    // end.
    case 0x2800: case 0x2C00: case 0x3000: case 0x3400: case 0x3800: {
      bool taken = true;
      switch (op & 0xFC00) {
        case 0x2C00: taken = r->z; break;
        case 0x3000: taken = r->c; break;
        case 0x3400: taken = r->n; break;
        case 0x3800: taken = r->v; break;
        default: break;
      }
      if (!taken) return;
      memmove(&r->stack[1], &r->stack[0], 7 * sizeof r->stack[0]);
      // PC has already moved past the call, so this is the return address.
      r->stack[0] = ((uint32_t)r->pb << 8) | r->pc;
      jump(c, op);
      return;
    }
    // Returns pop the newest entry, fill the bottom slot with 0 and keep PB to 15 bits.
    case 0x3C00: {
      uint32_t v = r->stack[0];
      memmove(&r->stack[0], &r->stack[1], 7 * sizeof r->stack[0]);
      r->stack[7] = 0;
      r->pb = (uint16_t)((v >> 8) & 0x7FFF);
      r->pc = (uint8_t)v;
      spend(c, 2);
      return;
    }
    case 0x4000: r->mar = (r->mar + 1) & 0xFFFFFF; return;
    // Compares run sub24 only for its flags, with the operands in either order; A is unchanged.
    case 0x4800: sub24(r, read_reg(c, reg), ash); return;
    case 0x4C00: sub24(r, imm, ash); return;
    case 0x5000: sub24(r, ash, read_reg(c, reg)); return;
    case 0x5400: sub24(r, ash, imm); return;
    // 0x59 sign-extends the low byte of A and 0x5A its low 16 bits, both to 24 bits; the group's
    // other opcodes do nothing.
    case 0x5800:
      if ((op >> 8) == 0x59) r->a = sign24((uint32_t)(int32_t)(int8_t)r->a) & 0xFFFFFF;
      else if ((op >> 8) == 0x5A) r->a = (uint32_t)(int32_t)(int16_t)r->a & 0xFFFFFF;
      else return;
      set_nz(r, r->a);
      return;
    case 0x6000:
      switch (op >> 8) {
        case 0x60: r->a = read_reg(c, reg) & 0xFFFFFF; break;
        case 0x61: r->mdr = read_reg(c, reg) & 0xFFFFFF; break;
        case 0x62: r->mar = read_reg(c, reg) & 0xFFFFFF; break;
        // 0x63 loads P from the low 15 bits of the general register in the low four bits.
        default: r->p = (uint16_t)(r->gpr[op & 15] & 0x7FFF); break;
      }
      return;
    case 0x6400:
      switch (op >> 8) {
        case 0x64: r->a = imm; break;
        case 0x65: r->mdr = imm; break;
        case 0x66: r->mar = imm; break;
        default: r->p = (uint16_t)imm; break;
      }
      return;
    // Loads one data RAM byte into byte s of the ram register, addressed by dpr + imm when bit 10
    // is set or by A otherwise; op 0x6D10 reads dpr + 0x10 into bits 8-15, and s of 3 does
    // nothing.
    case 0x6800:
    case 0x6C00: {
      if (s == 3) return;
      uint32_t index = (op & 0x0400) ? r->dpr + imm : r->a;
      uint32_t i = data_ram_index(index);
      uint32_t byte = i < 3072 ? c->ram[i] : 0;
      r->ram = (r->ram & ~(0xFFu << (8 * s))) | (byte << (8 * s));
      return;
    }
    // RDROM takes its index from the low 10 bits of A or of the opcode.
    case 0x7000: rdrom(c, r->a & 0x3FF); return;
    case 0x7400: rdrom(c, op & 0x3FF); return;
    // 0x7C replaces P's low byte, 0x7D its upper seven bits.
    case 0x7C00:
      if ((op >> 8) == 0x7C) r->p = (uint16_t)((r->p & 0x7F00) | imm);
      else if ((op >> 8) == 0x7D) r->p = (uint16_t)((r->p & 0x00FF) | ((imm & 0x7F) << 8));
      return;
    case 0x8000: r->a = add24(r, ash, read_reg(c, reg)); return;
    case 0x8400: r->a = add24(r, ash, imm); return;
    case 0x8800: r->a = sub24(r, read_reg(c, reg), ash); return;
    case 0x8C00: r->a = sub24(r, imm, ash); return;
    case 0x9000: r->a = sub24(r, ash, read_reg(c, reg)); return;
    case 0x9400: r->a = sub24(r, ash, imm); return;
    // Signed 24 by 24 bit product kept to 48 bits: A of 0xFFFFFF (-1) times 2 gives
    // 0xFFFFFFFFFFFE.
    case 0x9800: {
      int64_t p = (int64_t)(int32_t)sign24(r->a) * (int64_t)(int32_t)sign24(read_reg(c, reg));
      r->mul = (uint64_t)p & 0xFFFFFFFFFFFFull;
      return;
    }
    case 0x9C00: {
      int64_t p = (int64_t)(int32_t)sign24(r->a) * (int64_t)imm;
      r->mul = (uint64_t)p & 0xFFFFFFFFFFFFull;
      return;
    }
    // XNOR, then XOR, AND and OR, each with a register or immediate and setting N and Z.
    case 0xA000: r->a = ~(ash ^ read_reg(c, reg)) & 0xFFFFFF; set_nz(r, r->a); return;
    case 0xA400: r->a = ~(ash ^ imm) & 0xFFFFFF; set_nz(r, r->a); return;
    case 0xA800: r->a = (ash ^ read_reg(c, reg)) & 0xFFFFFF; set_nz(r, r->a); return;
    case 0xAC00: r->a = (ash ^ imm) & 0xFFFFFF; set_nz(r, r->a); return;
    case 0xB000: r->a = ash & read_reg(c, reg) & 0xFFFFFF; set_nz(r, r->a); return;
    // The result fits in 8 bits, so N is 0 either way.
    case 0xB400: r->a = ash & imm; set_nz(r, r->a); r->n = 0; return;
    case 0xB800: r->a = (ash | read_reg(c, reg)) & 0xFFFFFF; set_nz(r, r->a); return;
    case 0xBC00: r->a = (ash | imm) & 0xFFFFFF; set_nz(r, r->a); return;
    // Shift count is the low 5 bits of the opcode when bit 10 is set, else of a register; bits
    // 11-12 pick logical right, arithmetic right, 24-bit rotate right or left, so rotating
    // 0x000001 by 4 gives 0x100000.
    case 0xC000: case 0xC400: case 0xC800: case 0xCC00:
    case 0xD000: case 0xD400: case 0xD800: case 0xDC00: {
      unsigned n = (op & 0x0400) ? (op & 0x1F) : (read_reg(c, reg) & 0x1F);
      uint32_t a = r->a & 0xFFFFFF;
      switch (op & 0xF800) {
        // Counts above 24 leave A unchanged; a logical right by exactly 24 gives 0.
        case 0xC000: r->a = n > 24 ? a : a >> n; break;
        // A count of 24 shifts by 23, filling A with its sign bit.
        case 0xC800: r->a = n > 24 ? a : (uint32_t)((int32_t)sign24(a) >> (n >= 24 ? 23 : n)) & 0xFFFFFF; break;
        case 0xD000: r->a = (n == 0 || n >= 24) ? a : ((a >> n) | (a << (24 - n))) & 0xFFFFFF; break;
        default: r->a = n >= 24 ? 0 : (a << n) & 0xFFFFFF; break;
      }
      set_nz(r, r->a);
      return;
    }
    // 0xE0 writes A and 0xE1 writes mdr to a register number, so these can also start a bus write.
    case 0xE000:
      if ((op >> 8) == 0xE0) write_reg(c, reg, r->a);
      else if ((op >> 8) == 0xE1) write_reg(c, reg, r->mdr);
      return;
    // Stores byte s of the ram register to data RAM, addressed as the loads are; s of 3 does
    // nothing.
    case 0xE800:
    case 0xEC00: {
      if (s == 3) return;
      uint32_t index = (op & 0x0400) ? r->dpr + imm : r->a;
      uint32_t i = data_ram_index(index);
      if (i < 3072) c->ram[i] = (uint8_t)(r->ram >> (8 * s));
      return;
    }
    // Swaps A with a general register, both kept to 24 bits.
    case 0xF000: {
      uint32_t t = r->a;
      r->a = r->gpr[op & 15] & 0xFFFFFF;
      r->gpr[op & 15] = t & 0xFFFFFF;
      return;
    }
    case 0xF800: r->a = 0; r->p = 0; r->ram = 0; r->dpr = 0; return;
    case 0xFC00: halt(c); return;
    default: return;
  }
}

// PC moves past the fetched word before execution, so calls push the next address and jumps
// overwrite it; a page that cannot be placed halts without executing.
static void step_instruction(Cx4 *c) {
  Cx4Regs *r = &c->r;
  if (!cache_load(c)) {
    halt(c);
    return;
  }
  uint16_t op = c->cache[r->cache_page][r->pc];
  advance_pc(c);
  spend(c, 1);
  c->instructions++;
  execute(c, op);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Clock
// ---------------------------------------------------------------------------------------

static bool idle(const Cx4 *c) {
  // True when the chip has nothing to do but let time pass: halted with no request, bus access,
  // lock or suspend outstanding.
  const Cx4Regs *r = &c->r;
  return r->halt && !r->cache_load_requested && !r->dma_requested && !r->bus_enable && !r->lock &&
         !r->suspend_enable;
}

// Catches the chip up to master_time. Each pass serves, in order, a cache load request, a DMA
// request, a halt with a bus access to finish, or one instruction; a suspend with a duration
// spends it once, and a lock or open-ended suspend spends all pending cycles. A step can overdraw
// pending below zero, and the next advance pays that debt first.
void cx4_sync(Cx4 *cx4, uint64_t master_time) {
  // busy makes a sync started while one is running return without doing anything.
  if (!cx4 || cx4->clock.busy) return;
  uint64_t old = cx4->clock.mark;
  // Advancing before the time check moves the mark even for a time at or before it.
  coproc_frac_clock_advance(&cx4->clock, master_time, kCx4Hz);
  if (master_time <= old) return;
  // An idle chip drops its owed cycles at once instead of looping through them.
  if (cx4->clock.pending > 0 && idle(cx4)) {
    cx4->clock.pending = 0;
    return;
  }
  cx4->clock.busy = 1;
  // The guard allows one pass per owed cycle plus 4,096, since each pass spends at least one cycle
  // unless an instruction charges nothing.
  int64_t guard = cx4->clock.pending + 4096;
  Cx4Regs *r = &cx4->r;
  while (cx4->clock.pending >= 1 && guard-- > 0) {
    if (!r->lock && !r->suspend_enable) {
      if (r->cache_load_requested) {
        bool ok = cache_load(cx4);
        // The request is cleared even when both pages were locked; that failure halts the chip if
        // it was still running.
        r->cache_load_requested = 0;
        if (!ok && !r->halt) halt(cx4);
      } else if (r->dma_requested) {
        run_dma(cx4);
      } else if (r->halt) {
        // Nothing changes while halted but a pending bus access, which spending all at once
        // completes just as one cycle at a time would.
        spend(cx4, cx4->clock.pending);
      } else {
        step_instruction(cx4);
      }
    } else if (r->suspend_enable && r->suspend_duration && !r->lock) {
      // The whole duration is spent in one pass, such as 64 cycles for register 0x357, even beyond
      // what is pending.
      spend(cx4, r->suspend_duration);
      r->suspend_enable = 0;
      r->suspend_duration = 0;
    } else {
      spend(cx4, cx4->clock.pending);  // locked or suspended until resumed: time just passes
    }
  }
  // Cycles still owed mean the guard ran out; they are dropped and the message printed once per
  // process.
  if (cx4->clock.pending > 0) {
    if (!s_guard_reported) {
      s_guard_reported = true;
      fprintf(stderr, "[cx4] sync guard tripped — DSP is not converging\n");
    }
    cx4->clock.pending = 0;
  }
  cx4->clock.busy = 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] SNES side
// ---------------------------------------------------------------------------------------

static uint8_t status_byte(const Cx4 *c) {
  // Bit 0 is suspend and bit 1 the IRQ flag; bits 6 and 7 are both set while a cache load or DMA
  // waits, else bit 7 marks a bus access and bit 6 a bus access or a running program.
  const Cx4Regs *r = &c->r;
  uint8_t s = (uint8_t)((r->suspend_enable ? 1 : 0) | (r->i ? 2 : 0));
  if (r->cache_load_requested || r->dma_requested) {
    s |= 0xC0;
  } else {
    if (r->bus_enable) s |= 0x80;
    if (r->bus_enable || !r->halt) s |= 0x40;
  }
  return s;
}

static inline uint8_t byte_of(uint32_t v, int i) { return (uint8_t)(v >> (8 * i)); }
static inline uint32_t set_byte(uint32_t v, int i, uint8_t b) {
  return (v & ~(0xFFu << (8 * i))) | ((uint32_t)b << (8 * i));
}

// Indices 0x380-0x3EF whose low six bits are below 0x30 reach the general registers, three
// little-endian bytes each, so 0x385 is byte 2 of gpr[1] and 0x3C0-0x3EF repeat 0x380-0x3AF.
static uint8_t reg_read(Cx4 *c, unsigned index) {
  Cx4Regs *r = &c->r;
  index &= 0x3FF;
  if (index >= 0x380 && index < 0x3F0 && (index & 0x3F) < 0x30) {
    unsigned k = index & 0x3F;
    return byte_of(r->gpr[k / 3], (int)(k % 3));
  }
  switch (index) {
    case 0x340: case 0x341: case 0x342: return byte_of(r->dma_source, (int)(index - 0x340));
    case 0x343: case 0x344: return byte_of(r->dma_length, (int)(index - 0x343));
    case 0x345: case 0x346: case 0x347: return byte_of(r->dma_target, (int)(index - 0x345));
    case 0x348: return r->cache_page;
    case 0x349: case 0x34A: case 0x34B: return byte_of(r->cache_base, (int)(index - 0x349));
    case 0x34C: return (uint8_t)((r->page_lock[0] ? 1 : 0) | (r->page_lock[1] ? 2 : 0));
    case 0x34D: return (uint8_t)r->cache_pb;
    case 0x34E: return (uint8_t)((r->cache_pb >> 8) & 0x7F);
    case 0x34F: return r->cache_pc;
    // RAM wait in bits 0-2 and ROM wait in bits 4-6, the same packing register writes use.
    case 0x350: return (uint8_t)((r->ram_wait & 7) | ((r->rom_wait & 7) << 4));
    case 0x351: return r->irq_disable;
    case 0x352: return r->rom_select;
    // These two read 0 although their neighbours in 0x353-0x35F read the status byte.
    case 0x358: case 0x35A: return 0;
    default:
      if (index >= 0x353 && index <= 0x35F) return status_byte(c);
      if (index >= 0x360 && index <= 0x37F) return r->vectors[index - 0x360];
      return 0;
  }
}

// Starts execution at cache_pb and pc, and records the start in the run ring with its sequence
// number.
static void start_program(Cx4 *c, uint8_t pc) {
  Cx4Regs *r = &c->r;
  r->halt = 0;
  r->pb = r->cache_pb;
  r->pc = pc;
  Cx4RunEntry *e = &c->ring[c->ring_count % kCx4RunRingSize];
  e->sequence = c->ring_count;
  e->pb = r->pb;
  e->pc = pc;
  e->pad = 0;
  e->cache_base = r->cache_base;
  c->ring_count++;
}

static void reg_write(Cx4 *c, unsigned index, uint8_t v) {
  Cx4Regs *r = &c->r;
  index &= 0x3FF;
  if (index >= 0x380 && index < 0x3F0 && (index & 0x3F) < 0x30) {
    unsigned k = index & 0x3F;
    r->gpr[k / 3] = set_byte(r->gpr[k / 3], (int)(k % 3), v) & 0xFFFFFF;
    return;
  }
  switch (index) {
    case 0x340: case 0x341: case 0x342:
      r->dma_source = set_byte(r->dma_source, (int)(index - 0x340), v) & 0xFFFFFF;
      return;
    case 0x343: case 0x344:
      r->dma_length = (uint16_t)set_byte(r->dma_length, (int)(index - 0x343), v);
      return;
    case 0x345: case 0x346: case 0x347:
      r->dma_target = set_byte(r->dma_target, (int)(index - 0x345), v) & 0xFFFFFF;
      // Only the write of the top byte of the target requests a transfer, and only while halted;
      // other writes just store.
      if (index == 0x347 && r->halt) r->dma_requested = 1;
      return;
    case 0x348:
      r->cache_page = v & 1;
      // Selecting a page while halted requests a load, which the next sync performs.
      if (r->halt) r->cache_load_requested = 1;
      return;
    case 0x349: case 0x34A: case 0x34B:
      r->cache_base = set_byte(r->cache_base, (int)(index - 0x349), v) & 0xFFFFFF;
      return;
    case 0x34C:
      r->page_lock[0] = v & 1;
      r->page_lock[1] = (v >> 1) & 1;
      return;
    case 0x34D: r->cache_pb = (uint16_t)((r->cache_pb & 0x7F00) | v); return;
    case 0x34E: r->cache_pb = (uint16_t)((r->cache_pb & 0x00FF) | ((v & 0x7F) << 8)); return;
    case 0x34F:
      r->cache_pc = v;
      // Writing the start PC launches the program only when halted; while running it just stores
      // the value.
      if (r->halt) start_program(c, v);
      return;
    case 0x350:
      r->ram_wait = v & 7;
      r->rom_wait = (v >> 4) & 7;
      return;
    case 0x351:
      r->irq_disable = v & 1;
      // Disabling interrupts also drops any raised IRQ.
      if (v & 1) {
        r->i = 0;
        c->irq_line = 0;
      }
      return;
    case 0x352: r->rom_select = v & 1; return;
    // The only write that clears a DMA lock.
    case 0x353:
      r->halt = 1;
      r->lock = 0;
      return;
    // An open-ended suspend, which sync pays for with all pending cycles until 0x35D ends it.
    case 0x355:
      r->suspend_enable = 1;
      r->suspend_duration = 0;
      return;
    case 0x356: case 0x357: case 0x358: case 0x359: case 0x35A: case 0x35B: case 0x35C:
      r->suspend_enable = 1;
      // 32 cycles per step above 0x355: 0x356 gives 32 and 0x35C gives 224, still within a byte.
      r->suspend_duration = (uint8_t)((index - 0x355) * 32);
      return;
    case 0x35D:
      r->suspend_enable = 0;
      r->suspend_duration = 0;
      return;
    // Clears only the status flag; the IRQ line stays until acknowledged.
    case 0x35E: r->i = 0; return;
    default:
      if (index >= 0x360 && index <= 0x37F) r->vectors[index - 0x360] = v;
      return;
  }
}

// Window offsets with bits 10 and 11 set go to registers, so 0x6F40 and 0x7F40 both reach register
// 0x340; others index RAM by their low 12 bits, so 0x7000 reads the same byte as 0x6000.
static uint8_t window_read(Cx4 *c, uint16_t addr) {
  if ((addr & 0xC00) == 0xC00) return reg_read(c, addr & 0x3FF);
  unsigned i = addr & 0xFFF;
  return i < 3072 ? c->ram[i] : 0;
}

static void window_write(Cx4 *c, uint16_t addr, uint8_t value) {
  if ((addr & 0xC00) == 0xC00) {
    reg_write(c, addr & 0x3FF, value);
    return;
  }
  unsigned i = addr & 0xFFF;
  if (i < 3072) c->ram[i] = value;
}

uint8_t cx4_read(Cx4 *cx4, uint16_t addr) { return cx4 ? window_read(cx4, addr) : 0; }

void cx4_write(Cx4 *cx4, uint16_t addr, uint8_t value) {
  if (cx4) window_write(cx4, addr, value);
}

// A direct pointer into data RAM for window RAM addresses; register addresses and anything outside
// 0x6000-0x7FFF give null.
uint8_t *cx4_ram_ptr(Cx4 *cx4, uint16_t addr) {
  if (!cx4 || addr < 0x6000 || addr >= 0x8000 || (addr & 0xC00) == 0xC00) return nullptr;
  unsigned i = addr & 0xFFF;
  return i < 3072 ? &cx4->ram[i] : nullptr;
}

// True while a cache load or DMA request or a bus access is outstanding.
bool cx4_owns_bus(Cx4 *cx4) {
  return cx4 && (cx4->r.cache_load_requested || cx4->r.dma_requested || cx4->r.bus_enable);
}

// Uses the low six bits of addr as an index from 0x340, so 0xFFEA reads register 0x36A, which is
// vectors[10].
uint8_t cx4_read_vector_override(Cx4 *cx4, uint16_t addr) {
  return cx4 ? reg_read(cx4, 0x340 + (addr & 0x3F)) : 0;
}

int cx4_irq_pending(const Cx4 *cx4) { return cx4 ? cx4->irq_line : 0; }

void cx4_irq_acknowledge(Cx4 *cx4) {
  if (cx4) cx4->irq_line = 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Data ROM
// ---------------------------------------------------------------------------------------

static uint32_t isqrt64(uint64_t v) {
  uint64_t j = (uint64_t)sqrt((double)v);
  while (j * j > v) j--;
  while ((j + 1) * (j + 1) <= v) j++;
  return (uint32_t)j;
}

// Builds the 1,024-entry table: reciprocals at 0-255 (t[2] = 0x400000), square roots at 256-511
// (t[257] = 0x100000), then sine, arcsine, tangent and cosine blocks of 128 each from 512.
static void synthesize(uint32_t *t) {
  const double pi = 3.14159265358979323846;
  t[0] = 0xFFFFFF;
  for (uint32_t i = 1; i < 256; i++) t[i] = 0x800000 / i;
  t[256] = 0;
  for (uint64_t i = 1; i < 256; i++) t[256 + i] = isqrt64(i << 40);
  for (int i = 0; i < 128; i++) t[512 + i] = (uint32_t)(int64_t)floor(sin(i * pi / 256) * 16777216.0);
  for (int i = 0; i < 128; i++) t[640 + i] = (uint32_t)(int64_t)floor(asin(i / 128.0) * 5340353.715440872);
  for (int i = 0; i < 128; i++) t[768 + i] = (uint32_t)(int64_t)floor(tan(i * pi / 256) * 65536.0);
  // Pins tan at index 64, a quarter turn's half, to exactly 0x010000, which floor of a floating
  // product near 65536 could place one lower.
  t[768 + 64] = 0x010000;
  for (int i = 0; i < 128; i++) {
    double v = floor(cos(i * pi / 256) * 16777216.0);
    // cos(0) times 2^24 is 16,777,216, one past 24 bits, so it is clamped to 0xFFFFFF.
    t[896 + i] = v > 16777215.0 ? 0xFFFFFF : (uint32_t)(int64_t)v;
  }
  for (int i = 0; i < kCx4DataRomEntries; i++) t[i] &= 0xFFFFFF;
}

void cx4_synthesize_data_rom(Cx4 *cx4) {
  if (!cx4) return;
  synthesize(cx4->data_rom);
  cx4->data_rom_present = 1;
}

// Reads three little-endian bytes per entry; a short or missing file returns 0 and leaves the
// table as it was, while a full one returns 1 and installs the synthesized table if every entry
// matches, else the file's.
int cx4_load_data_rom_file(Cx4 *cx4, const char *path) {
  if (!cx4 || !path) return 0;
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  uint8_t bytes[kCx4DataRomFileSize];
  size_t n = fread(bytes, 1, sizeof bytes, f);
  fclose(f);
  if (n < sizeof bytes) {
    fprintf(stderr, "[cx4] %s is %u bytes, expected 3072 — ignoring\n", path, (unsigned)n);
    return 0;
  }
  uint32_t file[kCx4DataRomEntries], synth[kCx4DataRomEntries];
  synthesize(synth);
  unsigned differ = 0, first = 0;
  for (int i = 0; i < kCx4DataRomEntries; i++) {
    file[i] = bytes[3 * i] | (uint32_t)bytes[3 * i + 1] << 8 | (uint32_t)bytes[3 * i + 2] << 16;
    // Counts all differing entries and keeps the index of the first for the message.
    if (file[i] != synth[i] && differ++ == 0) first = (unsigned)i;
  }
  if (!differ) {
    fprintf(stderr, "[cx4] data ROM synthesis VERIFIED bit-exact against %s (1024/1024)\n", path);
    memcpy(cx4->data_rom, synth, sizeof synth);
  } else {
    fprintf(stderr,
            "\n[cx4] ***  SYNTHESIS MISMATCH  ***\n[cx4] %u of 1024 synthesized entries differ from %s (first at "
            "%u:\n[cx4] synth=%#08x file=%#08x). Trusting the FILE and continuing.\n[cx4] This means the "
            "closed-form model is wrong on this platform's\n[cx4] libm — please report it; see "
            "tests/test_cx4_datarom.\n\n",
            differ, path, first, synth[first], file[first]);
    memcpy(cx4->data_rom, file, sizeof file);
  }
  cx4->data_rom_present = 1;
  return 1;
}

// Synthesizes first so a table exists whatever follows, then tries the file named by the
// environment variable, three fixed relative names and cx4.rom beside path; returns 1 for any
// non-null chip.
int cx4_load_firmware(Cx4 *cx4, const char *path) {
  if (!cx4) return 0;
  cx4_synthesize_data_rom(cx4);
  const char *env = getenv("LUMACART_CX4_ROM");
  if (env && *env && cx4_load_data_rom_file(cx4, env)) return 1;
  static const char *const kNames[] = {"cx4.rom", "cx4.data.rom", "firmware/cx4.rom"};
  for (const char *name : kNames)
    if (cx4_load_data_rom_file(cx4, name)) return 1;
  // A limit of 1,007 characters keeps the directory plus the 8 bytes of "cx4.rom" and its
  // terminator within the 1,024-byte buffer.
  if (path && strlen(path) <= 1007) {
    const char *slash = strrchr(path, '/');
    const char *back = strrchr(path, '\\');
    // Whichever separator comes last marks the end of the directory.
    if (back && (!slash || back > slash)) slash = back;
    if (slash) {
      char joined[1024];
      size_t dir = (size_t)(slash - path) + 1;
      memcpy(joined, path, dir);
      memcpy(joined + dir, "cx4.rom", 8);
      if (cx4_load_data_rom_file(cx4, joined)) return 1;
    }
  }
  fprintf(stderr,
          "[cx4] data ROM synthesized from closed forms (no cx4.rom present to cross-check against; none is "
          "required)\n");
  return 1;
}

int cx4_firmware_loaded(const Cx4 *cx4) { return cx4 ? cx4->data_rom_present : 0; }

// Indices past the table read 0.
uint32_t cx4_data_rom_entry(const Cx4 *cx4, unsigned index) {
  return cx4 && index < kCx4DataRomEntries ? cx4->data_rom[index] : 0;
}

// Records the index for the statistics, then loads the entry into the rom register; with no data
// ROM the warning prints once per chip and the entry read is still 0.
static void rdrom(Cx4 *c, unsigned index) {
  index &= 0x3FF;
  c->rdrom_hits++;
  c->rdrom_bitmap[index >> 3] |= (uint8_t)(1u << (index & 7));
  // The masked index is at most 0x3FF, so index >> 8 is 0 to 3.
  c->rdrom_blocks[index >> 8]++;
  if (!c->rdrom_range_set) {
    c->rdrom_lowest = c->rdrom_highest = index;
    c->rdrom_range_set = 1;
  } else {
    if (index < c->rdrom_lowest) c->rdrom_lowest = index;
    if (index > c->rdrom_highest) c->rdrom_highest = index;
  }
  if (!c->data_rom_present && !c->rdrom_warned) {
    c->rdrom_warned = 1;
    fprintf(stderr,
            "[cx4] RDROM executed before the HG51B S169 data ROM was initialized —\n[cx4] every result derived "
            "from it will be wrong (reading zeros).\n[cx4] Call cx4_load_firmware() during cartridge "
            "initialization.\n");
  }
  c->r.rom = c->data_rom[index] & 0xFFFFFF;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Snapshot and statistics
// ---------------------------------------------------------------------------------------

void cx4_saveload(Cx4 *cx4, SnapshotSerializer *ser) {
  // Transfers cache, data RAM, the three register pieces, the IRQ line, pending cycles and the
  // remainder as 32 bits; the mark goes through cx4_saveload_clock, and the data ROM and
  // statistics are not saved.
  if (!cx4 || !ser) return;
  snapshot_transfer(ser, cx4->cache, sizeof cx4->cache);
  snapshot_transfer(ser, cx4->ram, sizeof cx4->ram);
  uint8_t *regs = (uint8_t *)&cx4->r;
  snapshot_transfer(ser, regs, 112);
  snapshot_transfer(ser, regs + 112, 84);
  snapshot_transfer(ser, regs + 196, 32);
  snapshot_transfer(ser, &cx4->irq_line, 1);
  snapshot_transfer(ser, &cx4->clock.pending, 8);
  uint32_t rem = (uint32_t)cx4->clock.remainder;
  snapshot_transfer(ser, &rem, 4);
  // Reducing modulo the master rate keeps a loaded remainder below kCoprocMasterHz, as the
  // fractional clock requires.
  cx4->clock.remainder = rem % kCoprocMasterHz;
}

// Checks only the cache page, since the chip indexes its cache with it; a null chip counts as
// valid.
int cx4_state_valid(const Cx4 *cx4, char *why, size_t cap) {
  if (!cx4) return 1;
  if (cx4->r.cache_page > 1) {
    snprintf(why, cap, "the CX4 program cache page is %u (0-1)", cx4->r.cache_page);
    return 0;
  }
  return 1;
}

void cx4_saveload_clock(Cx4 *cx4, SnapshotSerializer *ser) {
  if (!cx4 || !ser) return;
  snapshot_transfer(ser, &cx4->clock.mark, 8);
}

uint64_t cx4_instructions_executed(const Cx4 *cx4) { return cx4 ? cx4->instructions : 0; }
int cx4_locked(const Cx4 *cx4) { return cx4 ? cx4->r.lock : 0; }
uint32_t cx4_run_ring_count(const Cx4 *cx4) { return cx4 ? cx4->ring_count : 0; }

// Copies the newest n starts, oldest first: with 10 starts and capacity 1 it returns the entry of
// sequence 9.
uint32_t cx4_run_ring_copy(const Cx4 *cx4, Cx4RunEntry *out, uint32_t capacity) {
  if (!cx4 || !out) return 0;
  uint32_t n = cx4->ring_count < (uint32_t)kCx4RunRingSize ? cx4->ring_count : (uint32_t)kCx4RunRingSize;
  if (capacity < n) n = capacity;
  for (uint32_t k = 0; k < n; k++) out[k] = cx4->ring[(cx4->ring_count - n + k) % kCx4RunRingSize];
  return n;
}

uint32_t cx4_rdrom_hits(const Cx4 *cx4) { return cx4 ? cx4->rdrom_hits : 0; }
uint32_t cx4_rdrom_block_hits(const Cx4 *cx4, int block) {
  return cx4 && block >= 0 && block < 4 ? cx4->rdrom_blocks[block] : 0;
}
uint32_t cx4_rdrom_distinct(const Cx4 *cx4) {
  if (!cx4) return 0;
  uint32_t n = 0;
  // Each set bit marks one table index read at least once.
  for (uint8_t b : cx4->rdrom_bitmap) n += (uint32_t)__builtin_popcount(b);
  return n;
}
// Both bounds read 0 before any RDROM has run.
void cx4_rdrom_index_range(const Cx4 *cx4, uint32_t *lowest, uint32_t *highest) {
  bool set = cx4 && cx4->rdrom_range_set;
  if (lowest) *lowest = set ? cx4->rdrom_lowest : 0;
  if (highest) *highest = set ? cx4->rdrom_highest : 0;
}

uint32_t cx4_reg_a(const Cx4 *cx4) { return cx4 ? cx4->r.a : 0; }
uint32_t cx4_gpr(const Cx4 *cx4, int index) { return cx4 && index >= 0 && index < 16 ? cx4->r.gpr[index] : 0; }
uint16_t cx4_pb(const Cx4 *cx4) { return cx4 ? cx4->r.pb : 0; }
uint8_t cx4_pc(const Cx4 *cx4) { return cx4 ? cx4->r.pc : 0; }
int cx4_halted(const Cx4 *cx4) { return cx4 ? cx4->r.halt : 0; }
// May be negative after a step overdraws what was owed.
int64_t cx4_pending_cycles(const Cx4 *cx4) { return cx4 ? cx4->clock.pending : 0; }
