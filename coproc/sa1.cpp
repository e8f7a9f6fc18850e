// The SA-1: a second 65816 (the runtime's interpreter) at half the master clock with 2 KB of
// I-RAM, the board's BW-RAM, a ROM mapper, interrupts and messages with the SNES CPU, a timer,
// an arithmetic unit, a variable-length bit reader and a DMA unit with character conversion.
//
// [SECTION] Record and lifecycle
// [SECTION] Memory: ROM mapper, BW-RAM, bitmap views
// [SECTION] Timer and arithmetic
// [SECTION] DMA and character conversion
// [SECTION] Registers
// [SECTION] The SA-1's bus
// [SECTION] The SNES CPU's side
// [SECTION] Clock and snapshot
#include "coproc/sa1.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/interp816.h"

// ---------------------------------------------------------------------------------------
// [SECTION] Record and lifecycle
// ---------------------------------------------------------------------------------------

// The register block as snapshots carry it (128 bytes, this order).
typedef struct Sa1Regs {
  // Bit 7 and bit 4 of $2200 also set snes_irq_flag and nmi_flag; only the SA-1's $220B write
  // clears them.
  uint8_t snes_irq_req, wait, reset, nmi_req, msg_to_sa1;  // $2200
  uint8_t irq_to_snes_en, cdma_irq_en;                      // $2201
  uint8_t pad0;
  // crv becomes the SA-1's program counter when reset is released; cnv and civ are answered for
  // its NMI and IRQ vector fetches while an interrupt note is set.
  uint16_t crv, cnv, civ;                                   // $2203-$2208
  uint8_t irq_to_snes_req, ivsw, nvsw, msg_to_snes;         // $2209
  uint8_t snes_irq_en, timer_irq_en, dma_irq_en, nmi_en;    // $220A
  // snv and siv replace the SNES CPU's NMI and IRQ vectors at $00:FFEA/B and $00:FFEE/F while nvsw
  // and ivsw are set.
  uint16_t snv, siv;                                        // $220C-$220F
  uint8_t linear, v_enable, h_enable;                       // $2210
  uint8_t pad1;
  uint16_t hcnt, vcnt;                                      // $2212-$2215
  // A set projection bit lets quarter n of the banks $00-$3F/$80-$BF ROM space take mmc_block[n]
  // instead of its own megabyte.
  uint8_t mmc_projection[4];                                // $2220-$2223 bit 7
  uint8_t mmc_block[4];                                     // $2220-$2223 bits 2-0
  uint8_t snes_bw_block;                                    // $2224
  // bitmap_window switches the SA-1's $6000-$7FFF window from bytes to packed pixels; sa1_bw_block
  // selects the 8 KB block.
  uint8_t bitmap_window, sa1_bw_block;                      // $2225
  uint8_t snes_bw_we, sa1_bw_we;                            // $2226, $2227
  // Offsets below 256 << bw_protect in each 256 KB window refuse writes unless a write-enable bit
  // is set.
  uint8_t bw_protect;                                       // $2228
  uint8_t snes_iram_we, sa1_iram_we;                        // $2229, $222A
  uint8_t dma_enable, dma_priority, char_conv, conv_type1, dst_bwram, src_device;  // $2230
  uint8_t conv_end, cpl_code, depth_code;                   // $2231
  uint8_t pad2;
  // sda and dda are 24-bit; each byte a normal transfer moves increments both, with wrap at
  // $FFFFFF.
  uint32_t sda, dda;                                        // $2232-$2237
  // A count of 0 transfers 65,536 bytes.
  uint16_t dtc;                                             // $2238-$2239
  uint8_t bitmap_2bpp;                                      // $223F
  // Two eight-pixel buffers, one pixel per byte: $2240-$2247 and $2248-$224F.
  uint8_t brf[16];                                          // $2240-$224F
  uint8_t cumulative, divide;                               // $2250
  uint8_t pad3;
  uint16_t ma, mb;                                          // $2251-$2254
  uint8_t pad4[2];
  // Holds a 32-bit product, a 16-bit remainder and 16-bit quotient, or a 40-bit running sum.
  uint64_t mr;
  uint8_t of;
  // bit_length runs 1-16 and bit_position 0-7; vda is the byte address the variable-length reader
  // starts at.
  uint8_t auto_increment, bit_length, bit_position;         // $2258
  uint32_t vda;                                             // $2259-$225B
  uint8_t irq_to_snes_flag, cdma_flag;
  uint8_t snes_irq_flag, timer_flag, dma_flag, nmi_flag;
  // Latched from the timer only by a read of $2302, so $2303-$2305 return that latch.
  uint16_t hcr, vcr;
  uint8_t nmi_taken;  // the NMI for the current flag has been requested
  uint8_t pad5[5];
} Sa1Regs;
// Snapshots carry this block byte for byte in host byte order, so its size and field offsets fix
// the snapshot format; moving a field breaks older snapshots.
static_assert(sizeof(Sa1Regs) == 128, "the SA-1 register block is a 128-byte snapshot record");
static_assert(offsetof(Sa1Regs, sda) == 60 && offsetof(Sa1Regs, mr) == 96 && offsetof(Sa1Regs, hcr) == 118,
              "SA-1 register block layout");

// Set by sa1_sync for the single instruction that follows an interrupt request, so that the vector
// fetch in sa1_bus_read answers cnv (NMI) or civ (IRQ); kNoteNone lets those addresses read ROM as
// usual.
enum { kNoteNone = 0, kNoteNmi = 1, kNoteIrq = 2 };

// Ties the chip's state together: the register block, I-RAM, the interpreter that runs the SA-1's
// code, and the bookkeeping that sa1_sync and the two bus handlers share for one instruction at a
// time.
struct Sa1 {
  // The ROM and BW-RAM buffers come from the caller; sa1_destroy frees only the interpreter and
  // this record.
  uint8_t *rom;
  uint32_t rom_size;
  uint8_t *bwram;
  uint32_t bwram_size;
  // The SA-1 sees I-RAM at $0000-$07FF and $3000-$37FF of the system banks, the SNES CPU only at
  // $3000-$37FF.
  uint8_t iram[2048];
  Interp816 *cpu;
  Sa1Regs r;
  // Counted in master cycles; every SA-1 cycle adds 2.
  uint64_t clock;
  uint64_t instructions;
  // The timer's position in master cycles: h runs 0-1363 per line over 262 lines, or 0-2047 over
  // 512 lines in linear mode.
  uint32_t h;
  uint16_t v;
  // The next row, 0-15, that a type 2 conversion writes; two eight-row tiles make one pass.
  uint8_t type2_row;
  // While set, SNES CPU reads of BW-RAM go through type1_read and sa1_cpu_memory_ptr returns no
  // pointer for BW-RAM.
  uint8_t type1_active;
  // The last byte seen on either bus, answered for reads that find nothing mapped.
  uint8_t last_bus;
  uint8_t note;
  // Wait cycles that bus accesses and DMA add to the current instruction; sa1_sync zeroes it
  // before each one.
  uint32_t extra_cycles;
  // The SNES CPU's latest address; while it lies in ROM, some SA-1 accesses cost an extra cycle.
  uint32_t snes_bus_address;
};

static uint8_t sa1_bus_read(void *host, uint32_t addr);
static void sa1_bus_write(void *host, uint32_t addr, uint8_t value);

// Restores power-on state: identity ROM blocks 0-3, full BW-RAM protection, 16-bit reader steps,
// and reset held so the SA-1 runs nothing until the SNES CPU clears bit 5 of $2200.
static void power_on(Sa1 *s) {
  memset(&s->r, 0, sizeof s->r);
  memset(s->iram, 0, sizeof s->iram);
  s->clock = 0;
  s->instructions = 0;
  s->h = 0;
  s->v = 0;
  s->type2_row = 0;
  s->type1_active = 0;
  s->note = kNoteNone;
  s->extra_cycles = 0;
  s->snes_bus_address = 0;
  s->last_bus = 0xFF;
  for (int i = 0; i < 4; i++) s->r.mmc_block[i] = (uint8_t)i;
  s->r.bw_protect = 15;
  s->r.bit_length = 16;
  interp816_reset(s->cpu);
  // Set after the memset, which would otherwise clear it; release_reset is entered only when this
  // flag goes from 1 to 0.
  s->r.reset = 1;
}

// A buffer without a size, or a size without a buffer, is stored as NULL with size 0, so later
// code tests only the size. Returns NULL if the record or the interpreter cannot be allocated.
Sa1 *sa1_create(uint8_t *rom, uint32_t rom_size, uint8_t *ram, uint32_t ram_size) {
  Sa1 *s = (Sa1 *)calloc(1, sizeof *s);
  if (!s) return NULL;
  s->rom = rom_size ? rom : NULL;
  s->rom_size = rom ? rom_size : 0;
  s->bwram = ram_size ? ram : NULL;
  s->bwram_size = ram ? ram_size : 0;
  s->cpu = interp816_init(s, sa1_bus_read, sa1_bus_write);
  if (!s->cpu) {
    free(s);
    return NULL;
  }
  interp816_set_brk_hook_enabled(s->cpu, 0);
  power_on(s);
  return s;
}

void sa1_reset(Sa1 *s) {
  if (s) power_on(s);
}

void sa1_destroy(Sa1 *s) {
  if (!s) return;
  interp816_free(s->cpu);
  free(s);
}

// Only the low 24 bits are kept; snes_bus_in_rom reads the bank from bits 23-16.
void sa1_set_cpu_bus_address(Sa1 *s, uint32_t addr) {
  if (s) s->snes_bus_address = addr & 0xFFFFFF;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Memory: ROM mapper, BW-RAM, bitmap views
// ---------------------------------------------------------------------------------------

static inline int system_bank(uint8_t bank) { return (bank & 0x40) == 0; }
// Wraps an offset into a buffer; the size must be nonzero, which every caller checks first.
// Power-of-two sizes use a mask, others a remainder: size 0x30000 and offset 0x34000 give 0x4000.
static inline uint32_t wrap(uint64_t offset, uint32_t size) {
  return (size & (size - 1)) == 0 ? (uint32_t)(offset & (size - 1)) : (uint32_t)(offset % size);
}

// The ROM offset of bank:addr through the mapper, or -1 where no ROM is mapped.
static int64_t rom_offset(const Sa1 *s, uint8_t bank, uint16_t addr) {
  // Banks $C0-$FF map through mmc_block by megabyte: bank $D2, address $3456 uses mmc_block[1] and
  // offset $23456 within it. LoROM banks take 32 KB per bank: $81:9234 becomes $209234, quarter 2,
  // which projection can move to mmc_block[2]. Everything else has no ROM.
  if (!s->rom_size) return -1;
  uint32_t off;
  if (bank >= 0xC0) {
    off = (uint32_t)s->r.mmc_block[(bank >> 4) & 3] << 20 | ((((uint32_t)bank << 16 | addr) - 0xC00000u) & 0xFFFFF);
  } else if (system_bank(bank) && addr >= 0x8000) {
    off = (bank & 0x80 ? 0x200000u : 0) | (uint32_t)(bank & 0x7F) << 15 | (addr & 0x7FFF);
    // off is at most $3FFFFF here, so quarter is always 0-3.
    int quarter = (int)(off >> 20);
    if (s->r.mmc_projection[quarter]) off = (uint32_t)s->r.mmc_block[quarter] << 20 | (off & 0xFFFFF);
  } else {
    return -1;
  }
  return wrap(off, s->rom_size);
}

// With bw_protect 3 and both enables clear, offsets $000-$7FF refuse writes and $800 onward accept
// them; at 15 the limit exceeds any 18-bit offset, so nothing is writable.
static int bw_writable(const Sa1 *s, uint32_t offset) {
  return s->r.snes_bw_we || s->r.sa1_bw_we || (offset & 0x3FFFF) >= (256u << s->r.bw_protect);
}

// Without BW-RAM the caller's open-bus value is returned.
static uint8_t bw_read(const Sa1 *s, uint64_t offset, uint8_t open_bus) {
  return s->bwram_size ? s->bwram[wrap(offset, s->bwram_size)] : open_bus;
}
static void bw_write(Sa1 *s, uint64_t offset, uint8_t value) {
  if (s->bwram_size && bw_writable(s, (uint32_t)offset)) s->bwram[wrap(offset, s->bwram_size)] = value;
}

// Pixels are packed low bits first: in 2bpp pixel 5 is bits 3-2 of byte 1, in 4bpp it is the high
// nibble of byte 2.
static uint8_t bitmap_read(const Sa1 *s, uint32_t pixel) {
  if (!s->bwram_size) return s->last_bus;
  if (s->r.bitmap_2bpp) return (uint8_t)((bw_read(s, pixel >> 2, 0) >> ((pixel & 3) * 2)) & 3);
  return (uint8_t)((bw_read(s, pixel >> 1, 0) >> ((pixel & 1) * 4)) & 15);
}
// Read-modify-write of only the pixel's bits; value bits beyond the depth are masked away, and the
// protection check uses the unwrapped byte offset.
static void bitmap_write(Sa1 *s, uint32_t pixel, uint8_t value) {
  if (!s->bwram_size) return;
  uint32_t byte = s->r.bitmap_2bpp ? pixel >> 2 : pixel >> 1;
  if (!bw_writable(s, byte)) return;
  int shift = s->r.bitmap_2bpp ? (pixel & 3) * 2 : (pixel & 1) * 4;
  uint8_t mask = (uint8_t)((s->r.bitmap_2bpp ? 3 : 15) << shift);
  uint8_t *p = &s->bwram[wrap(byte, s->bwram_size)];
  *p = (uint8_t)((*p & ~mask) | ((value << shift) & mask));
}

// ---------------------------------------------------------------------------------------
// [SECTION] Timer and arithmetic
// ---------------------------------------------------------------------------------------

static void timer_step(Sa1 *s, uint32_t cycles) {
  uint32_t h_max = s->r.linear ? 2047 : 1363;
  if (!s->r.h_enable && !s->r.v_enable) {
    uint64_t h = (uint64_t)s->h + cycles;
    uint64_t lines = h / (h_max + 1);
    s->h = (uint32_t)(h % (h_max + 1));
    if (s->r.linear) s->v = (uint16_t)((s->v + lines) & 511);
    else s->v = (uint16_t)((s->v + lines) % 262);
    return;
  }
  for (uint32_t i = 0; i < cycles; i++) {
    int wrapped = 0;
    if (++s->h > h_max) {
      s->h = 0;
      wrapped = 1;
      s->v = s->r.linear ? (uint16_t)((s->v + 1) & 511) : (uint16_t)(s->v + 1 > 261 ? 0 : s->v + 1);
    }
    if (s->r.h_enable) {
      // hcnt is compared at four h units per count, the same scale as hcr = h >> 2; with v_enable
      // also set, the line must equal vcnt too.
      if (s->h == (uint32_t)s->r.hcnt * 4 && (!s->r.v_enable || s->v == s->r.vcnt)) s->r.timer_flag = 1;
    } else if (wrapped && s->v == s->r.vcnt) {
      s->r.timer_flag = 1;
    }
  }
}

// Runs on the $2254 write. Multiplying gives the signed 32-bit product: ma -3, mb 5 give mr
// $FFFFFFF1. Cumulative mode wins when both mode bits are set. Divides clear ma and mb; the other
// two modes clear only mb.
static void arithmetic(Sa1 *s) {
  Sa1Regs *r = &s->r;
  int32_t ma = (int16_t)r->ma;
  if (r->cumulative) {
    int64_t sum = (int64_t)r->mr + (int64_t)ma * (int16_t)r->mb;
    // of is set whenever the 64-bit sum has any bit above bit 39, which includes every negative
    // sum: mr 0 plus product -1 gives of 1 and mr $FFFFFFFFFF.
    r->of = ((uint64_t)sum >> 40) != 0;
    r->mr = (uint64_t)sum & 0xFFFFFFFFFFull;
    r->mb = 0;
  } else if (r->divide) {
    // Dividend signed, divisor unsigned, remainder made non-negative: ma -7, mb 2 give C quotient
    // -3 and remainder -1, raised to 1, so q is -4 and mr $0001FFFC. A zero divisor yields mr 0.
    uint32_t mb = r->mb;
    if (mb == 0) {
      r->mr = 0;
    } else {
      int32_t rem = ma - (ma / (int32_t)mb) * (int32_t)mb;
      if (rem < 0) rem += (int32_t)mb;
      int32_t q = (ma - rem) / (int32_t)mb;
      r->mr = (uint64_t)((uint32_t)(rem & 0xFFFF) << 16 | (uint32_t)(q & 0xFFFF));
    }
    r->ma = 0;
    r->mb = 0;
  } else {
    r->mr = (uint32_t)(ma * (int16_t)r->mb);
    r->mb = 0;
  }
}

// ---------------------------------------------------------------------------------------
// [SECTION] DMA and character conversion
// ---------------------------------------------------------------------------------------

static void normal_transfer(Sa1 *s) {
  Sa1Regs *r = &s->r;
  uint32_t length = r->dtc ? r->dtc : 65536;
  for (uint32_t i = 0; i < length; i++) {
    uint8_t b;
    switch (r->src_device) {
      case 0: {
        int64_t off = rom_offset(s, (uint8_t)(r->sda >> 16), (uint16_t)r->sda);
        b = off >= 0 ? s->rom[off] : s->last_bus;
        break;
      }
      case 1: b = bw_read(s, r->sda, s->last_bus); break;
      case 2: b = s->iram[r->sda & 0x7FF]; break;
      default: b = s->last_bus; break;
    }
    if (r->dst_bwram) bw_write(s, r->dda, b);
    else s->iram[r->dda & 0x7FF] = b;
    r->sda = (r->sda + 1) & 0xFFFFFF;
    r->dda = (r->dda + 1) & 0xFFFFFF;
    // ROM to I-RAM costs one extra cycle per byte, every other pairing two, charged through
    // extra_cycles.
    s->extra_cycles += (r->src_device == 0 && !r->dst_bwram) ? 1 : 2;
  }
  r->dtc = 0;
  r->dma_flag = 1;
}

// Type 1: the SNES CPU reads BW-RAM offset w while a conversion is active.
static uint8_t type1_read(Sa1 *s, uint32_t w) {
  Sa1Regs *r = &s->r;
  int c = r->depth_code;
  uint32_t size = 1u << (6 - c);
  uint32_t y = w % size;
  if (y) return s->iram[(r->dda + y) & 0x7FF];
  uint32_t bw = s->bwram_size ? s->bwram_size : 1;
  // The tile number comes from the distance to sda modulo the BW-RAM size, so a source near the
  // end of BW-RAM wraps to its start.
  int64_t diff = ((int64_t)w - (int64_t)(r->sda % bw)) % (int64_t)bw;
  if (diff < 0) diff += bw;
  uint32_t n = (uint32_t)diff >> (6 - c);
  int l = r->cpl_code;
  uint32_t line = (8u << l) >> c;
  uint64_t row = (uint64_t)r->sda + ((n & ((1u << l) - 1)) << (3 - c)) + (uint64_t)line * 8 * (n >> l);
  int p = 8 >> c;
  for (int yy = 0; yy < 8; yy++) {
    uint64_t bits = 0;
    for (int i = 0; i < p; i++) bits |= (uint64_t)bw_read(s, row + i, s->last_bus) << (8 * i);
    for (int k = 0; k < p; k++) {
      uint8_t plane = 0;
      // Each of the 8 pixels in a row occupies p bits of the packed value; bit k of pixel x
      // becomes bit 7 - x of plane k.
      for (int x = 0; x < 8; x++) plane |= (uint8_t)(((bits >> (x * p + k)) & 1) << (7 - x));
      // Planes go out in pairs per row: planes 0-1 at 2 * row, planes 2-3 sixteen bytes later, and
      // so on.
      s->iram[(r->dda + 2 * yy + (k >> 1) * 16 + (k & 1)) & 0x7FF] = plane;
    }
    row += line;
  }
  return s->iram[r->dda & 0x7FF];
}

// Type 2: one row of eight pixels from the bitmap register file.
static void type2_row(Sa1 *s) {
  Sa1Regs *r = &s->r;
  int c = r->depth_code;
  int p = 8 >> c;
  uint32_t row = s->type2_row;
  const uint8_t *px = r->brf + ((row & 1) ? 8 : 0);
  uint32_t base = ((row & 8) << (3 - c)) + (row & 7) * 2 + (r->dda & ~((1u << (7 - c)) - 1));
  for (int k = 0; k < p; k++) {
    uint8_t plane = 0;
    for (int x = 0; x < 8; x++) plane |= (uint8_t)(((px[x] >> k) & 1) << (7 - x));
    s->iram[(base + (k >> 1) * 16 + (k & 1)) & 0x7FF] = plane;
  }
  s->type2_row = (uint8_t)((row + 1) & 15);
}

// $2231-$2237, written by either CPU.
static void dma_register_write(Sa1 *s, uint16_t addr, uint8_t v) {
  Sa1Regs *r = &s->r;
  switch (addr) {
    case 0x2231: {
      int depth = v & 3;
      int cpl = (v >> 2) & 7;
      // A depth field of 3 is treated as 2, and line codes above 5 as 5, keeping the shifts in
      // type1_read within range.
      r->depth_code = (uint8_t)(depth == 3 ? 2 : depth);
      r->cpl_code = (uint8_t)(cpl > 5 ? 5 : cpl);
      r->conv_end = v >> 7;
      if (v & 0x80) s->type1_active = 0;
      break;
    }
    case 0x2232: r->sda = (r->sda & 0xFFFF00) | v; break;
    case 0x2233: r->sda = (r->sda & 0xFF00FF) | (uint32_t)v << 8; break;
    case 0x2234: r->sda = (r->sda & 0x00FFFF) | (uint32_t)v << 16; break;
    case 0x2235: r->dda = (r->dda & 0xFFFF00) | v; break;
    case 0x2236:
      r->dda = (r->dda & 0xFF00FF) | (uint32_t)v << 8;
      if (r->dma_enable) {
        if (r->char_conv && r->conv_type1) {
          // Type 1 moves no data now; conversion happens tile by tile as the SNES CPU reads
          // BW-RAM.
          s->type1_active = 1;
          r->cdma_flag = 1;
        } else if (!r->char_conv && !r->dst_bwram) {
          normal_transfer(s);
        }
      }
      break;
    case 0x2237:
      r->dda = (r->dda & 0x00FFFF) | (uint32_t)v << 16;
      if (r->dma_enable && !r->char_conv && r->dst_bwram) normal_transfer(s);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Registers
// ---------------------------------------------------------------------------------------

static void advance_reader(Sa1 *s) {
  Sa1Regs *r = &s->r;
  uint32_t total = r->bit_position + r->bit_length;
  r->vda = (r->vda + (total >> 3)) & 0xFFFFFF;
  r->bit_position = total & 7;
}

// The SA-1 restarts at crv in bank 0 with wait and stop cleared; its I-RAM write enables are
// cleared, so its I-RAM writes are refused until $222A is written again.
static void release_reset(Sa1 *s) {
  interp816_reset(s->cpu);
  s->cpu->regs.pc = s->r.crv;
  s->cpu->regs.pb = 0;
  s->cpu->regs.waiting = 0;
  s->cpu->regs.stopped = 0;
  s->r.sa1_iram_we = 0;
}

// Only SNES-writable registers are handled; other addresses, apart from the shared DMA registers
// $2231-$2237, are ignored.
static void snes_register_write(Sa1 *s, uint16_t addr, uint8_t v) {
  Sa1Regs *r = &s->r;
  switch (addr) {
    case 0x2200:
      // Tested before r->reset is overwritten, so only a 1-to-0 change of bit 5 restarts the SA-1.
      if (r->reset && !(v & 0x20)) release_reset(s);
      r->snes_irq_req = v >> 7;
      r->wait = (v >> 6) & 1;
      r->reset = (v >> 5) & 1;
      r->nmi_req = (v >> 4) & 1;
      r->msg_to_sa1 = v & 15;
      if (v & 0x80) r->snes_irq_flag = 1;
      if (v & 0x10) r->nmi_flag = 1;
      break;
    case 0x2201:
      r->irq_to_snes_en = v >> 7;
      r->cdma_irq_en = (v >> 5) & 1;
      break;
    case 0x2202:
      // Set bits acknowledge; zero bits leave the flags as they are.
      if (v & 0x20) r->cdma_flag = 0;
      if (v & 0x80) r->irq_to_snes_flag = 0;
      break;
    case 0x2203: r->crv = (uint16_t)((r->crv & 0xFF00) | v); break;
    case 0x2204: r->crv = (uint16_t)((r->crv & 0x00FF) | v << 8); break;
    case 0x2205: r->cnv = (uint16_t)((r->cnv & 0xFF00) | v); break;
    case 0x2206: r->cnv = (uint16_t)((r->cnv & 0x00FF) | v << 8); break;
    case 0x2207: r->civ = (uint16_t)((r->civ & 0xFF00) | v); break;
    case 0x2208: r->civ = (uint16_t)((r->civ & 0x00FF) | v << 8); break;
    case 0x2220: case 0x2221: case 0x2222: case 0x2223:
      r->mmc_projection[addr - 0x2220] = v >> 7;
      r->mmc_block[addr - 0x2220] = v & 7;
      break;
    case 0x2224: r->snes_bw_block = v & 0x1F; break;
    case 0x2225:
      r->bitmap_window = v >> 7;
      r->sa1_bw_block = v & 0x7F;
      break;
    case 0x2226: r->snes_bw_we = v >> 7; break;
    case 0x2227: r->sa1_bw_we = v >> 7; break;
    case 0x2228: r->bw_protect = v & 15; break;
    // Kept as a raw byte: bit n enables the 256-byte I-RAM page n, so $3500 depends on bit 5.
    case 0x2229: r->snes_iram_we = v; break;
    default:
      if (addr >= 0x2231 && addr <= 0x2237) dma_register_write(s, addr, v);
      break;
  }
}

// Only SA-1-writable registers are handled; $2231-$2237 and the bitmap register file fall to the
// default branch.
static void sa1_register_write(Sa1 *s, uint16_t addr, uint8_t v) {
  Sa1Regs *r = &s->r;
  switch (addr) {
    case 0x2209:
      r->irq_to_snes_req = v >> 7;
      r->ivsw = (v >> 6) & 1;
      r->nvsw = (v >> 4) & 1;
      r->msg_to_snes = v & 15;
      if (v & 0x80) r->irq_to_snes_flag = 1;
      break;
    case 0x220A:
      r->snes_irq_en = v >> 7;
      r->timer_irq_en = (v >> 6) & 1;
      r->dma_irq_en = (v >> 5) & 1;
      r->nmi_en = (v >> 4) & 1;
      break;
    case 0x220B:
      if (v & 0x80) r->snes_irq_flag = 0;
      if (v & 0x40) r->timer_flag = 0;
      if (v & 0x20) r->dma_flag = 0;
      if (v & 0x10) r->nmi_flag = 0;
      break;
    case 0x220C: r->snv = (uint16_t)((r->snv & 0xFF00) | v); break;
    case 0x220D: r->snv = (uint16_t)((r->snv & 0x00FF) | v << 8); break;
    case 0x220E: r->siv = (uint16_t)((r->siv & 0xFF00) | v); break;
    case 0x220F: r->siv = (uint16_t)((r->siv & 0x00FF) | v << 8); break;
    case 0x2210:
      r->linear = v >> 7;
      r->v_enable = (v >> 1) & 1;
      r->h_enable = v & 1;
      break;
    case 0x2211:
      // Restarts the timer's count; the counter settings are kept.
      s->h = 0;
      s->v = 0;
      break;
    case 0x2212: r->hcnt = (uint16_t)((r->hcnt & 0xFF00) | v); break;
    case 0x2213: r->hcnt = (uint16_t)((r->hcnt & 0x00FF) | v << 8); break;
    case 0x2214: r->vcnt = (uint16_t)((r->vcnt & 0xFF00) | v); break;
    case 0x2215: r->vcnt = (uint16_t)((r->vcnt & 0x00FF) | v << 8); break;
    case 0x2225:
      r->bitmap_window = v >> 7;
      r->sa1_bw_block = v & 0x7F;
      break;
    case 0x2227: r->sa1_bw_we = v >> 7; break;
    case 0x222A: r->sa1_iram_we = v; break;
    case 0x2230:
      r->dma_enable = v >> 7;
      r->dma_priority = (v >> 6) & 1;
      r->char_conv = (v >> 5) & 1;
      r->conv_type1 = (v >> 4) & 1;
      r->dst_bwram = (v >> 2) & 1;
      r->src_device = v & 3;
      // Stopping DMA sends the next type 2 conversion back to row 0.
      if (!(v & 0x80)) s->type2_row = 0;
      break;
    case 0x2238: r->dtc = (uint16_t)((r->dtc & 0xFF00) | v); break;
    case 0x2239: r->dtc = (uint16_t)((r->dtc & 0x00FF) | v << 8); break;
    case 0x223F: r->bitmap_2bpp = v >> 7; break;
    case 0x2250:
      r->cumulative = (v >> 1) & 1;
      r->divide = v & 1;
      // Selecting cumulative mode clears the sum so accumulation starts fresh.
      if (v & 2) r->mr = 0;
      break;
    case 0x2251: r->ma = (uint16_t)((r->ma & 0xFF00) | v); break;
    case 0x2252: r->ma = (uint16_t)((r->ma & 0x00FF) | v << 8); break;
    case 0x2253: r->mb = (uint16_t)((r->mb & 0xFF00) | v); break;
    case 0x2254:
      r->mb = (uint16_t)((r->mb & 0x00FF) | v << 8);
      // The high byte of mb starts the operation, so ma and the low byte of mb must be written
      // first.
      arithmetic(s);
      break;
    case 0x2258:
      r->auto_increment = v >> 7;
      // A length field of 0 means 16 bits. With bit 7 clear the write itself advances the reader
      // by the new length.
      r->bit_length = (uint8_t)((v & 15) ? (v & 15) : 16);
      if (!(v & 0x80)) advance_reader(s);
      break;
    case 0x2259: r->vda = (r->vda & 0xFFFF00) | v; break;
    case 0x225A: r->vda = (r->vda & 0xFF00FF) | (uint32_t)v << 8; break;
    case 0x225B:
      r->vda = (r->vda & 0x00FFFF) | (uint32_t)v << 16;
      // Writing the bank byte restarts at bit 0, so vda is written in the order $2259, $225A,
      // $225B.
      r->bit_position = 0;
      break;
    default:
      if (addr >= 0x2231 && addr <= 0x2237) {
        dma_register_write(s, addr, v);
      } else if (addr >= 0x2240 && addr <= 0x224F) {
        r->brf[addr - 0x2240] = v;
        // A row is converted only once its eight-pixel buffer is complete, and only during type 2
        // conversion.
        if ((addr == 0x2247 || addr == 0x224F) && r->dma_enable && r->char_conv && !r->conv_type1) type2_row(s);
      }
      break;
  }
}

// ---------------------------------------------------------------------------------------
// [SECTION] The SA-1's bus
// ---------------------------------------------------------------------------------------

// A byte as the SA-1 sees it without side effects (the variable-length reader's source).
static uint8_t sa1_peek(const Sa1 *s, uint32_t a) {
  uint8_t bank = (uint8_t)(a >> 16);
  uint16_t addr = (uint16_t)a;
  if (system_bank(bank)) {
    if (addr < 0x0800 || (addr >= 0x3000 && addr < 0x3800)) return s->iram[addr & 0x7FF];
    if (addr >= 0x6000 && addr < 0x8000 && !s->r.bitmap_window)
      return bw_read(s, (uint32_t)s->r.sa1_bw_block * 0x2000 + (addr & 0x1FFF), 0xFF);
  }
  if (bank >= 0x40 && bank <= 0x4F) return bw_read(s, a - 0x400000, 0xFF);
  int64_t off = rom_offset(s, bank, addr);
  return off >= 0 ? s->rom[off] : 0xFF;
}

// Reads 24 bits from vda, shifts out bit_position bits, and returns the low byte ($230C) or the
// next byte ($230D). At position 3, $230C holds stream bits 3-10 and $230D bits 11-18; only the
// $230D read auto-advances.
static uint8_t variable_length(Sa1 *s, int high) {
  Sa1Regs *r = &s->r;
  uint32_t bits = (uint32_t)sa1_peek(s, r->vda) | (uint32_t)sa1_peek(s, (r->vda + 1) & 0xFFFFFF) << 8 |
                  (uint32_t)sa1_peek(s, (r->vda + 2) & 0xFFFFFF) << 16;
  bits >>= r->bit_position;
  uint8_t value = high ? (uint8_t)(bits >> 8) : (uint8_t)bits;
  if (high && r->auto_increment) advance_reader(s);
  return value;
}

static uint8_t sa1_register_read(Sa1 *s, uint16_t addr) {
  Sa1Regs *r = &s->r;
  switch (addr) {
    case 0x2301:
      return (uint8_t)(r->snes_irq_flag << 7 | r->timer_flag << 6 | r->dma_flag << 5 | r->nmi_flag << 4 | r->msg_to_sa1);
    case 0x2302:
      // Reading $2302 latches both counters, so it must be read before $2303-$2305.
      r->hcr = (uint16_t)(s->h >> 2);
      r->vcr = s->v;
      return (uint8_t)r->hcr;
    case 0x2303: return (uint8_t)(r->hcr >> 8);
    case 0x2304: return (uint8_t)r->vcr;
    case 0x2305: return (uint8_t)(r->vcr >> 8);
    case 0x2306: case 0x2307: case 0x2308: case 0x2309: case 0x230A:
      // $2306-$230A give the five bytes of mr, low first.
      return (uint8_t)(r->mr >> (8 * (addr - 0x2306)));
    case 0x230B: return (uint8_t)(r->of << 7);
    case 0x230C: return variable_length(s, 0);
    case 0x230D: return variable_length(s, 1);
    default: return 0xFF;
  }
}

// True for banks $C0-$FF and the upper halves of the system banks.
static inline int snes_bus_in_rom(const Sa1 *s) {
  uint8_t bank = (uint8_t)(s->snes_bus_address >> 16);
  return bank >= 0xC0 || (system_bank(bank) && (s->snes_bus_address & 0x8000));
}

// Checked in order: I-RAM, registers, interrupt vectors, BW-RAM window, BW-RAM banks $40-$5F,
// bitmap banks $60-$6F, then ROM. BW-RAM and bitmap reads cost one extra cycle and return early,
// so they never pay the ROM-sharing cycle.
static uint8_t sa1_bus_read(void *host, uint32_t a) {
  Sa1 *s = (Sa1 *)host;
  uint8_t bank = (uint8_t)(a >> 16);
  uint16_t addr = (uint16_t)a;
  uint8_t value;
  if (system_bank(bank) && (addr < 0x0800 || (addr >= 0x3000 && addr < 0x3800))) {
    value = s->iram[addr & 0x7FF];
  } else if (system_bank(bank) && addr >= 0x2200 && addr < 0x2400) {
    value = sa1_register_read(s, addr);
  } else {
    // Only during the instruction after sa1_sync raised an interrupt do these native and emulation
    // vector addresses answer cnv or civ; even addresses give the low byte.
    if (bank == 0x00 && s->note != kNoteNone &&
        (addr == 0xFFEA || addr == 0xFFEB || addr == 0xFFEE || addr == 0xFFEF || addr == 0xFFFA ||
         addr == 0xFFFB || addr == 0xFFFE || addr == 0xFFFF)) {
      uint16_t vec = s->note == kNoteNmi ? s->r.cnv : s->r.civ;
      value = (addr & 1) ? (uint8_t)(vec >> 8) : (uint8_t)vec;
    } else if (system_bank(bank) && addr >= 0x6000 && addr < 0x8000) {
      s->extra_cycles++;
      uint32_t off = (uint32_t)s->r.sa1_bw_block * 0x2000 + (addr & 0x1FFF);
      // The window offset is at most $FFFFF, well inside the 21-bit pixel mask.
      value = s->r.bitmap_window ? bitmap_read(s, off & 0x1FFFFF) : bw_read(s, off, s->last_bus);
      s->last_bus = value;
      return value;
    } else if (bank >= 0x40 && bank <= 0x5F) {
      s->extra_cycles++;
      value = bw_read(s, a - 0x400000, s->last_bus);
      s->last_bus = value;
      return value;
    } else if (bank >= 0x60 && bank <= 0x6F) {
      s->extra_cycles++;
      value = bitmap_read(s, a - 0x600000);
      s->last_bus = value;
      return value;
    } else {
      int64_t off = rom_offset(s, bank, addr);
      value = off >= 0 ? s->rom[off] : s->last_bus;
    }
    // Vector, ROM and unmapped reads cost one more cycle while the SNES CPU's address is in ROM.
    if (snes_bus_in_rom(s)) s->extra_cycles++;
  }
  s->last_bus = value;
  return value;
}

// Writes to ROM or unmapped addresses store nothing but may still pay the ROM-sharing cycle; I-RAM
// writes need the page's bit in sa1_iram_we.
static void sa1_bus_write(void *host, uint32_t a, uint8_t value) {
  Sa1 *s = (Sa1 *)host;
  uint8_t bank = (uint8_t)(a >> 16);
  uint16_t addr = (uint16_t)a;
  s->last_bus = value;
  if (system_bank(bank) && (addr < 0x0800 || (addr >= 0x3000 && addr < 0x3800))) {
    if (s->r.sa1_iram_we & (1u << ((addr >> 8) & 7))) s->iram[addr & 0x7FF] = value;
    return;
  }
  if (system_bank(bank) && addr >= 0x2200 && addr < 0x2400) {
    sa1_register_write(s, addr, value);
    return;
  }
  if (system_bank(bank) && addr >= 0x6000 && addr < 0x8000) {
    s->extra_cycles++;
    uint32_t off = (uint32_t)s->r.sa1_bw_block * 0x2000 + (addr & 0x1FFF);
    if (s->r.bitmap_window) bitmap_write(s, off & 0x1FFFFF, value);
    else bw_write(s, off, value);
    return;
  }
  if (bank >= 0x40 && bank <= 0x5F) {
    s->extra_cycles++;
    bw_write(s, a - 0x400000, value);
    return;
  }
  if (bank >= 0x60 && bank <= 0x6F) {
    s->extra_cycles++;
    bitmap_write(s, a - 0x600000, value);
    return;
  }
  if (snes_bus_in_rom(s)) s->extra_cycles++;
}

// ---------------------------------------------------------------------------------------
// [SECTION] The SNES CPU's side
// ---------------------------------------------------------------------------------------

// The BW-RAM offset of a SNES-side address, or -1.
static int64_t snes_bw_offset(const Sa1 *s, uint8_t bank, uint16_t addr) {
  if (system_bank(bank) && addr >= 0x6000 && addr < 0x8000) return (uint32_t)s->r.snes_bw_block * 0x2000 + (addr & 0x1FFF);
  if (bank >= 0x40 && bank <= 0x4F) return (uint32_t)(bank & 0x0F) << 16 | addr;
  return -1;
}

// Only bank 0 is substituted, and only while the SA-1 has set the matching switch.
static int substituted_vector(const Sa1 *s, uint8_t bank, uint16_t addr, uint8_t *out) {
  if (bank != 0x00) return 0;
  if ((addr == 0xFFEA || addr == 0xFFEB) && s->r.nvsw) {
    *out = (addr & 1) ? (uint8_t)(s->r.snv >> 8) : (uint8_t)s->r.snv;
    return 1;
  }
  if ((addr == 0xFFEE || addr == 0xFFEF) && s->r.ivsw) {
    *out = (addr & 1) ? (uint8_t)(s->r.siv >> 8) : (uint8_t)s->r.siv;
    return 1;
  }
  return 0;
}

// Of the register range only $2300 is readable from this side; every other register address, and
// anything unmapped, returns open_bus. During type 1 conversion BW-RAM reads produce converted
// tile data.
uint8_t sa1_cpu_read(Sa1 *s, uint8_t bank, uint16_t addr, uint8_t open_bus) {
  if (!s) return open_bus;
  uint8_t value = open_bus;
  int64_t bw;
  if (system_bank(bank) && addr >= 0x2200 && addr < 0x2400) {
    const Sa1Regs *r = &s->r;
    if (addr == 0x2300)
      value = (uint8_t)(r->irq_to_snes_flag << 7 | r->ivsw << 6 | r->cdma_flag << 5 | r->nvsw << 4 | r->msg_to_snes);
  } else if (system_bank(bank) && addr >= 0x3000 && addr < 0x3800) {
    value = s->iram[addr & 0x7FF];
  } else if ((bw = snes_bw_offset(s, bank, addr)) >= 0) {
    if (!s->bwram_size) value = open_bus;
    else if (s->type1_active) value = type1_read(s, wrap((uint64_t)bw, s->bwram_size));
    else value = s->bwram[wrap((uint64_t)bw, s->bwram_size)];
  } else if (!substituted_vector(s, bank, addr, &value)) {
    int64_t off = rom_offset(s, bank, addr);
    if (off >= 0) value = s->rom[off];
  }
  s->last_bus = value;
  return value;
}

// ROM writes are dropped; I-RAM writes need the page's bit in snes_iram_we, and BW-RAM writes pass
// through the protection check.
void sa1_cpu_write(Sa1 *s, uint8_t bank, uint16_t addr, uint8_t value) {
  if (!s) return;
  s->last_bus = value;
  if (system_bank(bank) && addr >= 0x2200 && addr < 0x2400) {
    snes_register_write(s, addr, value);
    return;
  }
  if (system_bank(bank) && addr >= 0x3000 && addr < 0x3800) {
    if (s->r.snes_iram_we & (1u << ((addr >> 8) & 7))) s->iram[addr & 0x7FF] = value;
    return;
  }
  int64_t bw = snes_bw_offset(s, bank, addr);
  if (bw >= 0) bw_write(s, (uint64_t)bw, value);
}

// Returns a pointer only where a plain byte backs the address: NULL for registers, BW-RAM during
// type 1 conversion or when absent, substituted vectors and unmapped addresses.
uint8_t *sa1_cpu_memory_ptr(Sa1 *s, uint8_t bank, uint16_t addr) {
  if (!s) return NULL;
  if (system_bank(bank) && addr >= 0x2200 && addr < 0x2400) return NULL;
  if (system_bank(bank) && addr >= 0x3000 && addr < 0x3800) return &s->iram[addr & 0x7FF];
  int64_t bw = snes_bw_offset(s, bank, addr);
  if (bw >= 0) return s->bwram_size && !s->type1_active ? &s->bwram[wrap((uint64_t)bw, s->bwram_size)] : NULL;
  uint8_t dummy;
  if (substituted_vector(s, bank, addr, &dummy)) return NULL;
  int64_t off = rom_offset(s, bank, addr);
  return off >= 0 ? &s->rom[off] : NULL;
}

// A level, not an edge: it stays pending until the SNES CPU acknowledges the flags through $2202.
int sa1_cpu_irq_pending(const Sa1 *s) {
  if (!s) return 0;
  return (s->r.irq_to_snes_en && s->r.irq_to_snes_flag) || (s->r.cdma_irq_en && s->r.cdma_flag);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Clock and snapshot
// ---------------------------------------------------------------------------------------

void sa1_sync(Sa1 *s, uint64_t master_time) {
  if (!s) return;
  while (s->clock < master_time) {
    Sa1Regs *r = &s->r;
    if (r->reset || r->wait) {
      s->clock += 2;
      timer_step(s, 2);
      continue;
    }
    // The NMI is taken once per raised flag: renewing the request before every instruction
    // would enter the handler forever without ever running it (the interpreter spends a step
    // on each entry, and an NMI has no mask).
    if (!(r->nmi_en && r->nmi_flag)) r->nmi_taken = 0;
    if (r->nmi_en && r->nmi_flag && !r->nmi_taken) {
      s->cpu->regs.nmi_wanted = 1;
      r->nmi_taken = 1;
      s->note = kNoteNmi;
    } else if ((r->timer_irq_en && r->timer_flag) || (r->dma_irq_en && r->dma_flag) ||
               (r->snes_irq_en && r->snes_irq_flag)) {
      s->cpu->regs.irq_wanted = 1;
      s->note = kNoteIrq;
    }
    s->extra_cycles = 0;
    int cycles = interp816_runOpcode(s->cpu);
    // Each SA-1 cycle is two master cycles, with at least one cycle per instruction: 3 cycles plus
    // one BW-RAM access give (3 + 1) * 2 = 8.
    uint64_t spent = ((uint64_t)(cycles > 1 ? cycles : 1) + s->extra_cycles) * 2;
    s->clock += spent;
    timer_step(s, (uint32_t)spent);
    s->instructions++;
    // Cleared at once, so only the instruction that took the interrupt sees substituted vectors.
    s->note = kNoteNone;
  }
}

uint64_t sa1_instructions_executed(const Sa1 *s) { return s ? s->instructions : 0; }
uint64_t sa1_master_clock(const Sa1 *s) { return s ? s->clock : 0; }

// The same call saves and loads, so the order of transfers is the snapshot format. The ROM, BW-RAM
// and interpreter pointers stay as they are; only the interpreter's state is carried.
void sa1_saveload(Sa1 *s, SnapshotSerializer *ser) {
  if (!s || !ser) return;
  interp816_saveload(s->cpu, ser);
  snapshot_transfer(ser, &s->r, sizeof s->r);
  snapshot_transfer(ser, s->iram, sizeof s->iram);
  snapshot_transfer(ser, &s->clock, sizeof s->clock);
  snapshot_transfer(ser, &s->instructions, sizeof s->instructions);
  snapshot_transfer(ser, &s->h, sizeof s->h);
  snapshot_transfer(ser, &s->v, sizeof s->v);
  snapshot_transfer(ser, &s->type2_row, 1);
  snapshot_transfer(ser, &s->type1_active, 1);
  snapshot_transfer(ser, &s->last_bus, 1);
  snapshot_transfer(ser, &s->note, 1);
  snapshot_transfer(ser, &s->extra_cycles, sizeof s->extra_cycles);
  snapshot_transfer(ser, &s->snes_bus_address, sizeof s->snes_bus_address);
  // Loaded values that index host buffers are kept in range.
  s->r.depth_code = s->r.depth_code > 2 ? 2 : s->r.depth_code;
  s->r.cpl_code = s->r.cpl_code > 5 ? 5 : s->r.cpl_code;
  s->r.bw_protect &= 15;
  s->type2_row &= 15;
  for (int i = 0; i < 4; i++) s->r.mmc_block[i] &= 7;
  // Matches the $2258 rule, where a zero length field means 16.
  if (s->r.bit_length == 0 || s->r.bit_length > 16) s->r.bit_length = 16;
  s->r.bit_position &= 7;
}
