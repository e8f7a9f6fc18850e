// The SuperFX: a GSU graphics processor that runs its own program from ROM, cartridge RAM or
// its 512-byte instruction cache, plots into bit-planar characters in cartridge RAM through two
// pixel caches, and raises the SNES CPU's IRQ when it stops. It runs on a budget of master
// cycles; every memory access, cache fill and buffer wait is charged to that budget.
//
// [SECTION] Record and lifecycle
// [SECTION] Memory, time and buffers
// [SECTION] Plotting
// [SECTION] Instructions
// [SECTION] Clock and SNES side
// [SECTION] Widescreen re-plot and presentation replay
// [SECTION] Snapshot and accessors
#include "coproc/superfx.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The allocator for the widescreen buffers, the re-plot's working copies and the replay record,
// which are all released with free(), so a replacement must hand back memory that free() accepts.
// The chip record itself comes from calloc directly.
SuperFxAllocFn *g_superfx_alloc = calloc;
// The step limit that run_to_stop gets from the widescreen re-plot, the presentation replay and
// superfx_replay_snapshot.
uint32_t g_superfx_replay_step_guard = kSuperFxReplayStepGuard;

// ---------------------------------------------------------------------------------------
// [SECTION] Record and lifecycle
// ---------------------------------------------------------------------------------------

enum {
  // Status register bits. GO means the core is running; R means a ROM buffer load is still
  // counting down; ALT1 and ALT2 pick instruction variants; B is set by the 0x2n prefix and turns
  // 0x1n and 0xBn into moves; IRQ is set by stop and cleared when the SNES reads the high byte.
  kSfrZ = 1 << 1,
  kSfrCy = 1 << 2,
  kSfrS = 1 << 3,
  kSfrOv = 1 << 4,
  kSfrGo = 1 << 5,
  kSfrR = 1 << 6,
  kSfrAlt1 = 1 << 8,
  kSfrAlt2 = 1 << 9,
  kSfrB = 1 << 12,
  kSfrIrq = 1 << 15,
};

// `written` records that the current instruction assigned the register: step_core uses it for R15
// to skip the automatic advance and for R14 to start a ROM buffer load.
typedef struct GsuReg {
  uint16_t value;
  uint8_t written;
  uint8_t pad;
} GsuReg;

// One 8-pixel row of one character waiting to be written to RAM. The key packs the character
// column and the pixel row: x = 20, y = 3 gives 2 | 96 = 98. The key never exceeds 0x1FFF, so
// 0xFFFF can never match. Entry 7 holds the leftmost pixel, matching the bit order of the plane
// bytes.
typedef struct PixelCache {
  uint16_t offset;  // (x >> 3) | (y << 5); 0xFFFF for none
  uint8_t mask;     // pending pixels, bit e for entry e
  uint8_t colour[8];  // entry 7 - (x & 7)
  uint8_t pad;
} PixelCache;

// The saved core: the snapshot's 696-byte format, host byte order.
typedef struct GsuCore {
  // Sixteen 4-byte registers fill bytes 0-63, which puts sfr at 64 as asserted below.
  GsuReg r[16];
  uint16_t sfr;
  uint8_t pbr, rombr, rambr, pad0;
  uint16_t cbr;
  uint8_t scbr, scmr, colr, por, bramr, vcr, cfgr, clsr;
  // The opcode byte already fetched for the next step. 0x01 runs as a no-op, so the first step
  // after power-on or stop only primes it.
  uint8_t pipeline, pad1;
  uint16_t ram_addr;
  uint8_t sreg, dreg;
  uint16_t pad2;
  // Master cycles left before the ROM buffer load completes; it only counts down while R is set.
  uint32_t rom_delay;
  uint8_t rom_byte, pad3[3];
  // Master cycles left before the buffered RAM write at ram_buf_addr lands; 0 means no write is
  // pending.
  uint32_t ram_delay;
  uint16_t ram_buf_addr;
  uint8_t ram_buf_byte;
  // The 512-byte instruction cache, indexed by address & 0x1FF, with one valid flag per 16-byte
  // line (32 lines).
  uint8_t cache[512];
  uint8_t line_valid[32];
  uint8_t pad4;
  PixelCache primary, secondary;
  // `mark` is the master time of the last sync. `budget` is the cycles the core may still spend;
  // it goes negative when an instruction overruns and is paid back from the next sync.
  uint64_t mark;
  int64_t budget;
  uint8_t irq, pad5[7];
} GsuCore;
// superfx_saveload transfers this struct as raw bytes, so its size and field offsets are the
// snapshot format; moving or resizing a field makes older snapshots unreadable.
static_assert(sizeof(GsuCore) == 696, "the saved core is a 696-byte snapshot record");
static_assert(offsetof(GsuCore, sfr) == 64 && offsetof(GsuCore, cbr) == 70 && offsetof(GsuCore, pipeline) == 80 &&
                  offsetof(GsuCore, rom_delay) == 88 && offsetof(GsuCore, ram_delay) == 96 &&
                  offsetof(GsuCore, cache) == 103 && offsetof(GsuCore, line_valid) == 615 &&
                  offsetof(GsuCore, primary) == 648 && offsetof(GsuCore, mark) == 672 && offsetof(GsuCore, irq) == 688,
              "saved core layout");

// One entry of a 256-entry ring of recent instructions, written at index steps & 255.
typedef struct TraceEntry {
  uint64_t step;
  uint16_t r15, sfr;
  uint8_t pbr, opcode, pad[2];
} TraceEntry;

typedef struct SuperFxReplay SuperFxReplay;

// The ROM and RAM buffers belong to the caller and are never freed here. Only `c` is saved; the
// step count, the trace and everything below are runtime state.
struct SuperFx {
  uint8_t *rom;
  uint32_t rom_size, rom_mask;
  uint8_t *ram;
  uint32_t ram_size, ram_mask;
  GsuCore c;
  uint64_t steps;
  TraceEntry trace[256];
  // enhancement (not part of the snapshot)
  uint8_t mode;
  // The back buffers receive the re-plot and the front buffers hold the latched frame;
  // superfx_latch_widescreen_frame swaps the two pairs.
  uint8_t *back_colour, *back_coverage, *front_colour, *front_coverage;
  // The core record and the RAM contents as they stood when the program was started at the
  // widescreen trigger address.
  SuperFx *core_copy;
  uint8_t *ram_copy;
  // `extra` is the number of columns added on each side; `stride` is the row length of the wide
  // buffers, right + 2 * extra + 1.
  uint16_t stride, extra;
  uint8_t rows;
  uint8_t capture_pending, replot_requested, replot_active, front_valid, back_valid;
  uint8_t zero_count;
  // RAM words that the re-plot sets to 0 in its working copy before running.
  uint16_t zero_offsets[8];
  uint16_t left, right;
  uint16_t last_start_pc;
  uint16_t trigger_pc;
  uint8_t trigger_pbr;
  // RAM offsets of the words that hold the program's left and right drawing bounds.
  uint16_t left_offset, right_offset;
  SuperFxReplay *replay;
};

// `core` and `ram` are a private copy taken when the program started at the trigger address.
// `armed` means the capture callback accepted that copy. `request` means the live core has since
// stopped and the copy should be run.
struct SuperFxReplay {
  SuperFx core;
  uint8_t *ram;
  uint8_t trigger_pbr;
  uint16_t trigger_pc;
  uint8_t armed, request;
  SuperFxCaptureFn *capture;
  SuperFxDoneFn *done;
  void *user;
};

// Returns the largest power of two not above `size`, minus 1, so addresses wrap within that
// prefix. For 0x180000 bytes, m climbs to 0x200000, which is not equal to size, so the result is
// 0xFFFFF. For 0x100000 it is also 0xFFFFF, and for 0 it is 0.
static uint32_t mask_for(uint32_t size) {
  if (!size) return 0;
  uint32_t m = 1;
  while (m < size) m <<= 1;
  return m == size ? size - 1 : (m >> 1) - 1;
}

// vcr is the version answered at register 0x3B. The pipeline holds the no-op, and both pixel
// caches start keyed 0xFFFF so the first plot always opens a new row.
static void core_power_on(GsuCore *c) {
  memset(c, 0, sizeof *c);
  c->vcr = 4;
  c->pipeline = 0x01;
  c->primary.offset = 0xFFFF;
  c->secondary.offset = 0xFFFF;
}

// A null ROM or RAM gets size 0 and mask 0, and every accessor then treats that memory as absent.
SuperFx *superfx_create(uint8_t *rom, uint32_t rom_size, uint8_t *ram, uint32_t ram_size) {
  SuperFx *s = (SuperFx *)calloc(1, sizeof(SuperFx));
  if (!s) return nullptr;
  s->rom = rom;
  s->rom_size = rom ? rom_size : 0;
  s->rom_mask = mask_for(s->rom_size);
  s->ram = ram;
  s->ram_size = ram ? ram_size : 0;
  s->ram_mask = mask_for(s->ram_size);
  core_power_on(&s->c);
  return s;
}

// The pointers are nulled so that later checks see the buffers as absent and
// superfx_set_widescreen allocates them afresh.
static void free_wide_buffers(SuperFx *s) {
  free(s->back_colour);
  free(s->back_coverage);
  free(s->front_colour);
  free(s->front_coverage);
  free(s->core_copy);
  free(s->ram_copy);
  s->back_colour = s->back_coverage = s->front_colour = s->front_coverage = nullptr;
  s->core_copy = nullptr;
  s->ram_copy = nullptr;
}

// The replay's RAM copy is freed before the record that points to it.
void superfx_destroy(SuperFx *gsu) {
  if (!gsu) return;
  free_wide_buffers(gsu);
  if (gsu->replay) free(gsu->replay->ram);
  free(gsu->replay);
  free(gsu);
}

// Keeps the memory, the mode, the allocated buffers, `extra` and the replay record, and zeroes the
// rest. The trigger address, bound offsets, rows, zero words, trace and step count therefore read
// 0 until they are set again, and a replay capture in progress is disarmed.
void superfx_reset(SuperFx *gsu) {
  if (!gsu) return;
  SuperFx keep = *gsu;
  memset(gsu, 0, sizeof *gsu);
  gsu->rom = keep.rom;
  gsu->rom_size = keep.rom_size;
  gsu->rom_mask = keep.rom_mask;
  gsu->ram = keep.ram;
  gsu->ram_size = keep.ram_size;
  gsu->ram_mask = keep.ram_mask;
  gsu->mode = keep.mode;
  gsu->back_colour = keep.back_colour;
  gsu->back_coverage = keep.back_coverage;
  gsu->front_colour = keep.front_colour;
  gsu->front_coverage = keep.front_coverage;
  gsu->core_copy = keep.core_copy;
  gsu->ram_copy = keep.ram_copy;
  gsu->extra = keep.extra;
  gsu->replay = keep.replay;
  if (gsu->replay) gsu->replay->armed = 0;
  core_power_on(&gsu->c);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Memory, time and buffers
// ---------------------------------------------------------------------------------------

static inline int gsu_cycle(const SuperFx *s) { return s->c.clsr ? 1 : 2; }
// One core cycle is 1 master cycle with clsr set, 2 otherwise; one memory access costs 5 or 6.
static inline int mem_access(const SuperFx *s) { return 5 + (s->c.clsr ? 0 : 1); }

// Banks 0x00-0x3F map 32 KiB halves: bank 1, address 0x8123 gives (1 << 15) | 0x0123 = 0x8123.
// Banks 0x40-0x5F map whole 64 KiB banks, 0x70 and 0x71 map RAM, and every other bank reads 0. All
// offsets wrap by the mask.
static uint8_t code_read(const SuperFx *s, uint8_t bank, uint16_t a) {
  if (bank < 0x40) return s->rom_size ? s->rom[(((uint32_t)bank << 15) | (a & 0x7FFF)) & s->rom_mask] : 0;
  if (bank < 0x60) return s->rom_size ? s->rom[(((uint32_t)bank << 16) | a) & s->rom_mask] : 0;
  if (bank == 0x70 || bank == 0x71) return s->ram_size ? s->ram[(((uint32_t)bank << 16) | a) & s->ram_mask] : 0;
  return 0;
}

// RAMBR picks one of two 64 KiB RAM banks. Null means no RAM or an out-of-range bank, and callers
// then drop the write or read 0.
static inline uint8_t *data_ram_ptr(SuperFx *s, uint16_t a) {
  if (!s->ram_size || s->c.rambr > 1) return nullptr;
  return &s->ram[(((uint32_t)s->c.rambr << 16) | a) & s->ram_mask];
}

// Reads ROMBR:R14 when the delay expires, not when the load started, so the byte follows R14's
// value at completion.
static void complete_rom_load(SuperFx *s) {
  s->c.rom_byte = code_read(s, s->c.rombr, s->c.r[14].value);
  s->c.rom_delay = 0;
  s->c.sfr &= (uint16_t)~kSfrR;
}

static void complete_ram_write(SuperFx *s) {
  uint8_t *p = data_ram_ptr(s, s->c.ram_buf_addr);
  if (p) *p = s->c.ram_buf_byte;
  s->c.ram_delay = 0;
}

// Takes `n` master cycles off the budget and counts both buffer delays down by as much.
static void charge(SuperFx *s, int64_t n) {
  if (n <= 0) return;
  s->c.budget -= n;
  // A load or write completes once the charged time covers its remaining delay: a rom_delay of 6
  // charged 2 leaves 4, and charged 6 or more completes the load at once.
  if (s->c.sfr & kSfrR) {
    if ((int64_t)s->c.rom_delay <= n) complete_rom_load(s);
    else s->c.rom_delay -= (uint32_t)n;
  }
  if (s->c.ram_delay) {
    if ((int64_t)s->c.ram_delay <= n) complete_ram_write(s);
    else s->c.ram_delay -= (uint32_t)n;
  }
}

// Stalls for the rest of the pending load. charge ignores a zero amount, so the second test
// completes a load whose delay already reads 0 while R is still set.
static void wait_rom_buffer(SuperFx *s) {
  if (s->c.sfr & kSfrR) charge(s, s->c.rom_delay ? s->c.rom_delay : 0);
  if (s->c.sfr & kSfrR) complete_rom_load(s);
}

// Stalls until the pending write lands, then completes it if it is still pending.
static void wait_ram_buffer(SuperFx *s) {
  if (s->c.ram_delay) charge(s, s->c.ram_delay);
  if (s->c.ram_delay) complete_ram_write(s);
}

// Called after any instruction that assigns R14; the byte is read when the delay runs out.
static void start_rom_load(SuperFx *s) {
  s->c.sfr |= kSfrR;
  s->c.rom_delay = (uint32_t)mem_access(s);
}

// Waits for a buffered write first, so a read right after a write to the same address sees the new
// byte.
static uint8_t ram_read_byte(SuperFx *s, uint16_t a) {
  wait_ram_buffer(s);
  charge(s, mem_access(s));
  uint8_t *p = data_ram_ptr(s, a);
  return p ? *p : 0;
}

// The high byte comes from a ^ 1, so an odd address pairs downward: 0x0101 reads the low byte at
// 0x0101 and the high byte at 0x0100. ram_addr is kept for the 0x90 store.
static uint16_t ram_read_word(SuperFx *s, uint16_t a) {
  s->c.ram_addr = a;
  uint8_t lo = ram_read_byte(s, a);
  uint8_t hi = ram_read_byte(s, a ^ 1);
  return (uint16_t)(lo | hi << 8);
}

// The buffer holds one write, so a second write stalls until the first has landed.
static void ram_write_byte(SuperFx *s, uint16_t a, uint8_t v) {
  wait_ram_buffer(s);
  s->c.ram_buf_addr = a;
  s->c.ram_buf_byte = v;
  s->c.ram_delay = (uint32_t)mem_access(s);
}

// The second byte waits for the first to land, so a word store always stalls for one access after
// the first byte.
static void ram_write_word(SuperFx *s, uint16_t a, uint16_t v) {
  s->c.ram_addr = a;
  ram_write_byte(s, a, (uint8_t)v);
  ram_write_byte(s, a ^ 1, (uint8_t)(v >> 8));
}

static void invalidate_cache(SuperFx *s) { memset(s->c.line_valid, 0, sizeof s->c.line_valid); }

// The byte at PBR:R15 through the instruction cache or the bus.
static uint8_t fetch_code(SuperFx *s) {
  GsuCore *c = &s->c;
  uint16_t pc = c->r[15].value;
  // Wraps modulo 65,536, so a PC below cbr gives a large offset and is fetched from the bus.
  uint16_t off = (uint16_t)(pc - c->cbr);
  if (off < 512) {
    unsigned pos = (unsigned)(c->cbr + off) & 0x1FF;
    unsigned line = pos >> 4;
    if (c->line_valid[line]) {
      charge(s, gsu_cycle(s));
    } else {
      // A miss fills the whole 16-byte line from the bus, paying one access per byte, before
      // serving the byte from the cache.
      uint16_t base = (uint16_t)(c->cbr + (off & 0x1F0));
      for (unsigned k = 0; k < 16; k++) {
        charge(s, mem_access(s));
        c->cache[(line << 4) | k] = code_read(s, c->pbr, (uint16_t)(base + k));
      }
      c->line_valid[line] = 1;
    }
    return c->cache[pos];
  }
  // An uncached fetch first waits on the buffer of the memory it is about to use: the RAM write
  // buffer for banks 0x60 and up, the ROM load otherwise.
  if (c->pbr >= 0x60) wait_ram_buffer(s);
  else wait_rom_buffer(s);
  charge(s, mem_access(s));
  return code_read(s, c->pbr, pc);
}

// The operand byte in the pipeline; the pipeline refills from the next address.
static uint8_t fetch_operand(SuperFx *s) {
  uint8_t b = s->c.pipeline;
  s->c.r[15].value++;
  s->c.pipeline = fetch_code(s);
  return b;
}

// Marks the register as assigned so step_core can tell apart R14 and R15 writes made by this
// instruction.
static inline void set_reg(SuperFx *s, int n, uint16_t v) {
  s->c.r[n].value = v;
  s->c.r[n].written = 1;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Plotting
// ---------------------------------------------------------------------------------------

static int plane_count(const GsuCore *c) {
  // The low two SCMR bits give 2, 4, 4 or 8 bit-planes.
  static const int kPlanes[4] = {2, 4, 4, 8};
  return kPlanes[c->scmr & 3];
}

// RAM offset of the first plane byte of pixel (x, y)'s row, or all ones for no RAM.
static uint32_t char_row_offset(const SuperFx *s, const GsuCore *c, uint32_t x, uint32_t y) {
  int planes = plane_count(c);
  uint32_t ch;
  // OBJ layout is chosen by both SCMR bits 0x24 or by POR bit 0x10.
  bool obj = ((c->scmr & 0x24) == 0x24) || (c->por & 0x10);
  if (obj) {
    // Four quadrants of 16 x 16 characters: x = 200, y = 100 gives 0xC0 | 9 | 0x100 = 457.
    ch = ((y & 0x78) << 1) | ((x >> 3) & 0x0F) | ((x & 0x80) << 1) | ((y & 0x80) << 2);
  } else if (c->scmr & 0x20) {
    // The other layouts number characters down each column, with columns 24, 20 or 16 characters
    // tall. For the 16 case, x = 20, y = 10 gives 2 * 16 + 1 = 33.
    ch = (x >> 3) * 24 + (y >> 3);
  } else if (c->scmr & 0x04) {
    ch = (x >> 3) * 20 + (y >> 3);
  } else {
    ch = (x >> 3) * 16 + (y >> 3);
  }
  (void)s;
  // SCBR counts 1 KiB units, each character takes planes * 8 bytes and each pixel row 2 bytes.
  // With SCBR 1, 4 planes, character 33 and row 2: 1024 + 1056 + 4 = 2084.
  return (uint32_t)c->scbr * 1024u + ch * (uint32_t)planes * 8u + (y & 7) * 2u;
}

// Planes are paired in 16-byte blocks, interleaved by byte: planes 0, 1, 2, 3 start at offsets 0,
// 1, 16, 17.
static inline uint32_t plane_offset(int k) { return (uint32_t)(k >> 1) * 16u + (uint32_t)(k & 1); }

// Writes one pending row into each plane byte. A partly filled row first reads the old byte, which
// costs one more access, so that pixels never plotted keep their colour. A full row skips the
// read. Without RAM the pixels are dropped.
static void flush_cache(SuperFx *s, PixelCache *pc) {
  if (!pc->mask) return;
  GsuCore *c = &s->c;
  if (!s->ram_size) {
    pc->mask = 0;
    return;
  }
  // The key is turned back into the character's left edge and the pixel row.
  uint32_t x = (uint32_t)(pc->offset & 0x1F) << 3, y = pc->offset >> 5;
  uint32_t row = char_row_offset(s, c, x, y);
  int planes = plane_count(c);
  for (int k = 0; k < planes; k++) {
    uint8_t *p = &s->ram[(row + plane_offset(k)) & s->ram_mask];
    uint8_t byte = 0;
    if (pc->mask != 0xFF) {
      charge(s, mem_access(s));
      byte = (uint8_t)(*p & ~pc->mask);
    }
    for (int e = 0; e < 8; e++)
      if ((pc->mask >> e) & 1) byte |= (uint8_t)(((pc->colour[e] >> k) & 1) << e);
    charge(s, mem_access(s));
    *p = byte;
  }
  pc->mask = 0;
}

// POR bit 0x01 draws every colour. In 256-colour mode only colour 0 is skipped, unless POR bit
// 0x08 reduces the test to the low nibble; the other modes test the low nibble.
static bool transparent(const GsuCore *c, uint8_t colour) {
  if (c->por & 0x01) return false;
  if ((c->scmr & 3) == 3) return (c->por & 0x08) ? (colour & 0x0F) == 0 : colour == 0;
  return (colour & 0x0F) == 0;
}

static uint8_t dithered(const GsuCore *c, uint8_t colour, uint32_t parity) {
  // Dithering applies outside 256-colour mode with POR bit 0x02: odd-parity pixels use the high
  // nibble, even ones the low nibble.
  if ((c->por & 0x02) && (c->scmr & 3) != 3) return parity ? (uint8_t)(colour >> 4) : (uint8_t)(colour & 0x0F);
  return colour;
}

static bool replot_drawing(const SuperFx *s) { return s->mode == kSuperFxModeWidescreen && s->replot_active; }

// During a re-plot, pixels go straight into the wide back buffer with no 8-bit wrap and no RAM
// traffic. Otherwise they go through the two pixel caches. In both paths R1 advances even for
// transparent pixels.
static void plot(SuperFx *s) {
  GsuCore *c = &s->c;
  if (replot_drawing(s)) {
    uint32_t x = c->r[1].value, y = c->r[2].value;
    if (x < s->stride && y < s->rows && !transparent(c, c->colr) && s->back_colour) {
      // Parity is taken on x - extra, so a shifted pixel keeps the dither phase it had at its
      // unshifted position. Coverage marks nonzero colours.
      uint8_t colour = dithered(c, c->colr, (y ^ (x - s->extra)) & 1);
      s->back_colour[y * s->stride + x] = colour;
      s->back_coverage[y * s->stride + x] = colour ? 1 : 0;
    }
    set_reg(s, 1, (uint16_t)(c->r[1].value + 1));
    return;
  }
  uint32_t x = c->r[1].value & 0xFF, y = c->r[2].value & 0xFF;
  if (!transparent(c, c->colr)) {
    uint8_t colour = dithered(c, c->colr, (x ^ y) & 1);
    uint16_t key = (uint16_t)((x >> 3) | (y << 5));
    // A new row pushes the older pending row out to RAM and demotes the current one, so two rows
    // can be pending at once.
    if (key != c->primary.offset) {
      flush_cache(s, &c->secondary);
      c->secondary = c->primary;
      memset(&c->primary, 0, sizeof c->primary);
      c->primary.offset = key;
    }
    int e = 7 - (int)(x & 7);
    c->primary.colour[e] = colour;
    c->primary.mask |= (uint8_t)(1u << e);
    // A full row is handed to the secondary slot at once. The primary keeps its key, so later
    // plots to the same row start a fresh partial row.
    if (c->primary.mask == 0xFF) {
      flush_cache(s, &c->secondary);
      c->secondary = c->primary;
      c->primary.mask = 0;
    }
  }
  set_reg(s, 1, (uint16_t)(c->r[1].value + 1));
}

// Takes RAM as a parameter so the re-plot can read its working copy without charging time. Colour
// bit k is taken from plane k at bit 7 - (x & 7).
static uint8_t read_pixel_ram(SuperFx *s, const GsuCore *c, const uint8_t *ram, uint32_t x, uint32_t y,
                              bool charge_time) {
  if (!s->ram_size) return 0;
  uint32_t row = char_row_offset(s, c, x, y);
  int planes = plane_count(c);
  uint8_t v = 0;
  for (int k = 0; k < planes; k++) {
    if (charge_time) charge(s, mem_access(s));
    uint8_t byte = ram[(row + plane_offset(k)) & s->ram_mask];
    v |= (uint8_t)(((byte >> (7 - (x & 7))) & 1) << k);
  }
  return v;
}

// Both caches are flushed first, older row first, so pending pixels are visible to the read. A
// re-plot reads back the wide buffer instead.
static uint16_t rpix(SuperFx *s) {
  GsuCore *c = &s->c;
  if (replot_drawing(s)) {
    uint32_t x = c->r[1].value, y = c->r[2].value;
    if (x < s->stride && y < s->rows && s->back_colour) return s->back_colour[y * s->stride + x];
    return 0;
  }
  flush_cache(s, &c->secondary);
  flush_cache(s, &c->primary);
  return read_pixel_ram(s, c, s->ram, c->r[1].value & 0xFF, c->r[2].value & 0xFF, true);
}

static void set_colour(GsuCore *c, uint8_t v) {
  // POR bit 0x04 puts the high nibble of v into the low nibble of COLR, and bit 0x08 puts its low
  // nibble there; both keep COLR's high nibble. With POR 0x04, COLR 0x30 and v 0xAB the result is
  // 0x3A.
  if (c->por & 0x04) c->colr = (uint8_t)((c->colr & 0xF0) | (v >> 4));
  else if (c->por & 0x08) c->colr = (uint8_t)((c->colr & 0xF0) | (v & 0x0F));
  else c->colr = v;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Instructions
// ---------------------------------------------------------------------------------------

static inline void set_flag(GsuCore *c, uint16_t flag, bool on) {
  if (on) c->sfr |= flag;
  else c->sfr &= (uint16_t)~flag;
}

static inline void set_sz(GsuCore *c, uint16_t v) {
  set_flag(c, kSfrS, (v & 0x8000) != 0);
  set_flag(c, kSfrZ, v == 0);
}

static void stop(SuperFx *s);

static void widescreen_trigger_at_stop(SuperFx *s);

// Executes `op`; returns true for the prefixes and branches, which keep ALT, B, Sreg and Dreg.
static bool execute(SuperFx *s, uint8_t op) {
  GsuCore *c = &s->c;
  // alt is 1 for ALT1, 2 for ALT2 and 3 for both.
  int alt = ((c->sfr & kSfrAlt1) ? 1 : 0) | ((c->sfr & kSfrAlt2) ? 2 : 0);
  int n = op & 0x0F;
  // The source value is read before the instruction writes anything, so an instruction whose
  // source and destination are the same register still sees the old value.
  uint16_t sreg = c->r[c->sreg].value;
  int d = c->dreg;
  bool cy = (c->sfr & kSfrCy) != 0;
  auto result = [&](uint16_t v) {
    set_reg(s, d, v);
    set_sz(c, v);
  };
  switch (op >> 4) {
    case 0x0:
      switch (op) {
        case 0x00:
          stop(s);
          return false;
        case 0x01:
          return false;
        case 0x02:
          // The cache is only cleared when the aligned base actually moves, so repeating this
          // inside the cached block keeps the filled lines.
          if (c->cbr != (c->r[15].value & 0xFFF0)) {
            c->cbr = c->r[15].value & 0xFFF0;
            invalidate_cache(s);
          }
          return false;
        case 0x03: {
          // Logical shift right: S is always cleared and the bit shifted out goes to CY.
          uint16_t v = sreg >> 1;
          set_flag(c, kSfrCy, sreg & 1);
          set_reg(s, d, v);
          set_flag(c, kSfrS, false);
          set_flag(c, kSfrZ, v == 0);
          return false;
        }
        case 0x04: {
          uint16_t v = (uint16_t)((sreg << 1) | (cy ? 1 : 0));
          set_flag(c, kSfrCy, (sreg & 0x8000) != 0);
          result(v);
          return false;
        }
        default: {
          // The target is the address after the displacement plus the signed displacement: 0x1002
          // with 0xFE gives 0x1000. The byte after the displacement is already in the pipeline, so
          // it runs before the target.
          int8_t disp = (int8_t)fetch_operand(s);
          bool sf = (c->sfr & kSfrS) != 0, ov = (c->sfr & kSfrOv) != 0, z = (c->sfr & kSfrZ) != 0;
          bool taken = false;
          switch (op) {
            case 0x05: taken = true; break;
            case 0x06: taken = sf == ov; break;
            case 0x07: taken = sf != ov; break;
            case 0x08: taken = !z; break;
            case 0x09: taken = z; break;
            case 0x0A: taken = !sf; break;
            case 0x0B: taken = sf; break;
            case 0x0C: taken = !cy; break;
            case 0x0D: taken = cy; break;
            case 0x0E: taken = !ov; break;
            default: taken = ov; break;
          }
          if (taken) set_reg(s, 15, (uint16_t)(c->r[15].value + disp));
          return true;
        }
      }
    case 0x1:
      // After a 0x2n prefix this moves Sreg into Rn; without the prefix it only chooses Dreg and
      // leaves the prefix state for the next instruction.
      if (c->sfr & kSfrB) {
        set_reg(s, n, sreg);
        return false;
      }
      c->dreg = (uint8_t)n;
      return true;
    case 0x2:
      c->sreg = c->dreg = (uint8_t)n;
      c->sfr |= kSfrB;
      return true;
    case 0x3:
      // Stores Sreg to the address in R0-R11: a byte with ALT1, a word otherwise.
      if (op <= 0x3B) {
        uint16_t addr = c->r[n].value;
        if (alt & 1) {
          c->ram_addr = addr;
          ram_write_byte(s, addr, (uint8_t)sreg);
        } else {
          ram_write_word(s, addr, sreg);
        }
        return false;
      }
      switch (op) {
        case 0x3C: {
          // Counts R12 down and jumps to R13 while the count is nonzero; the pipeline byte still
          // runs first.
          uint16_t v = (uint16_t)(c->r[12].value - 1);
          set_reg(s, 12, v);
          set_sz(c, v);
          if (v != 0) set_reg(s, 15, c->r[13].value);
          return false;
        }
        case 0x3D:
          // The ALT prefixes clear B, so a 0x2n prefix followed by one of them no longer turns
          // 0x1n or 0xBn into a move.
          c->sfr = (uint16_t)((c->sfr | kSfrAlt1) & ~kSfrB);
          return true;
        case 0x3E:
          c->sfr = (uint16_t)((c->sfr | kSfrAlt2) & ~kSfrB);
          return true;
        default:
          c->sfr = (uint16_t)((c->sfr | kSfrAlt1 | kSfrAlt2) & ~kSfrB);
          return true;
      }
    case 0x4:
      if (op <= 0x4B) {
        uint16_t addr = c->r[n].value;
        if (alt & 1) {
          c->ram_addr = addr;
          set_reg(s, d, ram_read_byte(s, addr));
        } else {
          set_reg(s, d, ram_read_word(s, addr));
        }
        return false;
      }
      switch (op) {
        // With ALT1 this reads the pixel at R1, R2 into Dreg; otherwise it plots COLR there.
        case 0x4C:
          if (alt & 1) {
            uint16_t v = rpix(s);
            set_reg(s, d, v);
            set_flag(c, kSfrS, false);
            set_flag(c, kSfrZ, v == 0);
          } else {
            plot(s);
          }
          return false;
        case 0x4D:
          result((uint16_t)((sreg >> 8) | (sreg << 8)));
          return false;
        case 0x4E:
          if (alt & 1) c->por = sreg & 0x1F;
          else set_colour(c, (uint8_t)sreg);
          return false;
        default:
          result((uint16_t)~sreg);
          return false;
      }
    case 0x5: {
      // ALT2 adds the nibble n as an immediate and ALT1 adds the carry. OV is set when both
      // operands share a sign that the result lacks: 0x7FFF + 1 gives 0x8000 with OV set and CY
      // clear.
      uint16_t b = (alt & 2) ? (uint16_t)n : c->r[n].value;
      uint32_t sum = (uint32_t)sreg + b + ((alt & 1) && cy ? 1 : 0);
      uint16_t v = (uint16_t)sum;
      set_flag(c, kSfrCy, sum > 0xFFFF);
      set_flag(c, kSfrOv, (~(sreg ^ b) & (sreg ^ v) & 0x8000) != 0);
      result(v);
      return false;
    }
    case 0x6: {
      // Only ALT2 alone takes the immediate; ALT1 alone subtracts a borrow; both together compare,
      // setting flags without writing Dreg. CY means no borrow: 5 - 7 gives 0xFFFE with CY clear.
      uint16_t b = alt == 2 ? (uint16_t)n : c->r[n].value;
      int32_t diff = (int32_t)sreg - (int32_t)b - (alt == 1 && !cy ? 1 : 0);
      uint16_t v = (uint16_t)diff;
      set_flag(c, kSfrCy, diff >= 0);
      set_flag(c, kSfrOv, ((sreg ^ b) & (sreg ^ v) & 0x8000) != 0);
      if (alt == 3) set_sz(c, v);
      else result(v);
      return false;
    }
    case 0x7: {
      if (op == 0x70) {
        // Joins R7's high byte with R8's high byte; S, OV, CY and Z test the top one to four bits
        // of each byte.
        uint16_t v = (uint16_t)((c->r[7].value & 0xFF00) | (c->r[8].value >> 8));
        set_reg(s, d, v);
        set_flag(c, kSfrS, (v & 0x8080) != 0);
        set_flag(c, kSfrOv, (v & 0xC0C0) != 0);
        set_flag(c, kSfrCy, (v & 0xE0E0) != 0);
        set_flag(c, kSfrZ, (v & 0xF0F0) != 0);
        return false;
      }
      uint16_t b = (alt & 2) ? (uint16_t)n : c->r[n].value;
      result((alt & 1) ? (uint16_t)(sreg & ~b) : (uint16_t)(sreg & b));
      return false;
    }
    case 0x8: {
      uint16_t b = (alt & 2) ? (uint16_t)n : c->r[n].value;
      // 8 x 8 multiply, unsigned with ALT1 and signed otherwise: 0xFF times 2 gives 0x01FE
      // unsigned and 0xFFFE signed. Without CFGR bit 0x20 it costs one more core cycle.
      uint16_t v = (alt & 1) ? (uint16_t)((uint8_t)sreg * (uint8_t)b)
                             : (uint16_t)((int8_t)(uint8_t)sreg * (int8_t)(uint8_t)b);
      result(v);
      if (!(c->cfgr & 0x20)) charge(s, gsu_cycle(s));
      return false;
    }
    case 0x9:
      switch (op) {
        case 0x90:
          // Stores to the address most recently used by a RAM word or byte access.
          ram_write_word(s, c->ram_addr, sreg);
          return false;
        case 0x91: case 0x92: case 0x93: case 0x94:
          // R11 gets R15 plus 1 to 4.
          set_reg(s, 11, (uint16_t)(c->r[15].value + (op & 0x0F)));
          return false;
        case 0x95:
          result((uint16_t)(int16_t)(int8_t)(uint8_t)sreg);
          return false;
        case 0x96: {
          // Arithmetic shift right; with ALT1 a value of 0xFFFF gives 0 instead of staying 0xFFFF.
          uint16_t v = (alt & 1) && sreg == 0xFFFF ? 0 : (uint16_t)((int16_t)sreg >> 1);
          set_flag(c, kSfrCy, sreg & 1);
          result(v);
          return false;
        }
        case 0x97: {
          uint16_t v = (uint16_t)((cy ? 0x8000 : 0) | (sreg >> 1));
          set_flag(c, kSfrCy, sreg & 1);
          result(v);
          return false;
        }
        case 0x9E: {
          uint16_t v = sreg & 0xFF;
          set_reg(s, d, v);
          set_flag(c, kSfrS, (v & 0x80) != 0);
          set_flag(c, kSfrZ, v == 0);
          return false;
        }
        case 0x9F: {
          // 16 x 16 signed multiply of Sreg by R6. ALT1 also keeps the low word in R4. CY takes
          // bit 15 of the product, and the cost is 3 or 7 core cycles depending on CFGR bit 0x20.
          // 0x0100 times 0x0200 gives high word 2 and low word 0.
          int32_t product = (int32_t)(int16_t)sreg * (int32_t)(int16_t)c->r[6].value;
          if (alt & 1) set_reg(s, 4, (uint16_t)product);
          uint16_t hi = (uint16_t)((uint32_t)product >> 16);
          set_reg(s, d, hi);
          set_flag(c, kSfrCy, (product & 0x8000) != 0);
          set_flag(c, kSfrS, (product & 0x80000000) != 0);
          set_flag(c, kSfrZ, hi == 0);
          charge(s, (int64_t)((c->cfgr & 0x20) ? 3 : 7) * gsu_cycle(s));
          return false;
        }
        default:  // 0x98-0x9D
          // ALT1 jumps to Sreg in the bank held in Rn and realigns and clears the instruction
          // cache; otherwise it jumps within the bank to Rn.
          if (alt & 1) {
            c->pbr = c->r[n].value & 0x7F;
            set_reg(s, 15, sreg);
            c->cbr = sreg & 0xFFF0;
            invalidate_cache(s);
          } else {
            set_reg(s, 15, c->r[n].value);
          }
          return false;
      }
    case 0xA: {
      uint8_t imm = fetch_operand(s);
      // ALT0 loads the sign-extended byte; the other forms use the byte times two as a RAM word
      // address, so 0x40 addresses 0x80. ALT2 stores Rn there, while ALT1 or both load it.
      switch (alt) {
        case 0: set_reg(s, n, (uint16_t)(int16_t)(int8_t)imm); break;
        case 2: ram_write_word(s, (uint16_t)(imm << 1), c->r[n].value); break;
        default: set_reg(s, n, ram_read_word(s, (uint16_t)(imm << 1))); break;
      }
      return false;
    }
    case 0xB:
      // After a 0x2n prefix this moves Rn into Dreg with S and Z set and OV taken from bit 7;
      // otherwise it only chooses Sreg.
      if (c->sfr & kSfrB) {
        uint16_t v = c->r[n].value;
        set_reg(s, d, v);
        set_sz(c, v);
        set_flag(c, kSfrOv, (v & 0x80) != 0);
        return false;
      }
      c->sreg = (uint8_t)n;
      return true;
    case 0xC: {
      if (op == 0xC0) {
        uint16_t v = sreg >> 8;
        set_reg(s, d, v);
        set_flag(c, kSfrS, (v & 0x80) != 0);
        set_flag(c, kSfrZ, v == 0);
        return false;
      }
      uint16_t b = (alt & 2) ? (uint16_t)n : c->r[n].value;
      result((alt & 1) ? (uint16_t)(sreg ^ b) : (uint16_t)(sreg | b));
      return false;
    }
    case 0xD:
      if (op != 0xDF) {
        // 0xD0-0xDE increment Rn, and 0xE0-0xEE below decrement it.
        uint16_t v = (uint16_t)(c->r[n].value + 1);
        set_reg(s, n, v);
        set_sz(c, v);
        return false;
      }
      // Each form waits on the buffer it depends on: a RAM bank change lets the pending write land
      // in the old bank, a ROM bank change lets the pending load finish, and the colour form needs
      // the loaded byte.
      switch (alt) {
        case 2:
          wait_ram_buffer(s);
          c->rambr = sreg & 1;
          break;
        case 3:
          wait_rom_buffer(s);
          c->rombr = sreg & 0x7F;
          break;
        default:
          wait_rom_buffer(s);
          set_colour(c, c->rom_byte);
          break;
      }
      return false;
    case 0xE:
      if (op != 0xEF) {
        uint16_t v = (uint16_t)(c->r[n].value - 1);
        set_reg(s, n, v);
        set_sz(c, v);
        return false;
      }
      // Waits for the ROM buffer, then writes the byte to Dreg plain, as the high byte, as the low
      // byte or sign-extended.
      wait_rom_buffer(s);
      switch (alt) {
        case 0: set_reg(s, d, c->rom_byte); break;
        case 1: set_reg(s, d, (uint16_t)((c->rom_byte << 8) | (sreg & 0xFF))); break;
        case 2: set_reg(s, d, (uint16_t)((sreg & 0xFF00) | c->rom_byte)); break;
        default: set_reg(s, d, (uint16_t)(int16_t)(int8_t)c->rom_byte); break;
      }
      return false;
    default: {  // 0xF
      // The 16-bit immediate arrives low byte first. It is loaded into Rn (ALT0), used as the
      // address Rn is stored to (ALT2), or used as the address Rn is loaded from (ALT1, or both
      // ALTs).
      uint8_t lo = fetch_operand(s);
      uint8_t hi = fetch_operand(s);
      uint16_t w = (uint16_t)(lo | hi << 8);
      switch (alt) {
        case 0: set_reg(s, n, w); break;
        case 2: ram_write_word(s, w, c->r[n].value); break;
        default: set_reg(s, n, ram_read_word(s, w)); break;
      }
      return false;
    }
  }
}

static void stop(SuperFx *s) {
  GsuCore *c = &s->c;
  // The trigger hooks run before GO clears. The IRQ is raised unless CFGR bit 0x80 masks it, and
  // the pipeline is reset to the no-op.
  widescreen_trigger_at_stop(s);
  if (!(c->cfgr & 0x80)) {
    c->sfr |= kSfrIrq;
    c->irq = 1;
  }
  c->pipeline = 0x01;
  c->sfr &= (uint16_t)~(kSfrGo | kSfrAlt1 | kSfrAlt2 | kSfrB);
}

// One step: idle time while GO is clear, else one instruction. Returns the master cycles used.
static int64_t step_core(SuperFx *s) {
  GsuCore *c = &s->c;
  int64_t before = c->budget;
  // A stopped core spends 6 master cycles per step so that buffer delays keep counting down.
  if (!(c->sfr & kSfrGo)) {
    charge(s, 6);
    return before - c->budget;
  }
  TraceEntry *t = &s->trace[s->steps & 255];
  t->step = s->steps;
  t->r15 = c->r[15].value;
  t->sfr = c->sfr;
  t->pbr = c->pbr;
  t->opcode = c->pipeline;
  s->steps++;
  uint8_t op = c->pipeline;
  // The next byte is fetched before execution. During an instruction at X, R15 holds X + 1, the
  // address of the byte now in the pipeline.
  c->pipeline = fetch_code(s);
  c->r[14].written = 0;
  c->r[15].written = 0;
  bool keep = execute(s, op);
  // An R14 write by this instruction starts the ROM buffer load; the flags are cleared again so
  // writes from the SNES side are not counted twice.
  if (c->r[14].written) start_rom_load(s);
  if (!c->r[15].written) c->r[15].value++;
  c->r[14].written = 0;
  c->r[15].written = 0;
  // Every instruction except a prefix or a branch drops the ALT and B prefixes and resets Sreg and
  // Dreg to R0.
  if (!keep) {
    c->sfr &= (uint16_t)~(kSfrAlt1 | kSfrAlt2 | kSfrB);
    c->sreg = c->dreg = 0;
  }
  return before - c->budget;
}

int superfx_step(SuperFx *gsu) { return gsu ? (int)step_core(gsu) : 0; }

// Steps a private copy until GO clears; true when it stopped within `guard` steps.
static bool run_to_stop(SuperFx *s, uint32_t guard) {
  // The guard bounds how long a private copy may run when its program never stops.
  for (uint32_t i = 0; i < guard && (s->c.sfr & kSfrGo); i++) step_core(s);
  return !(s->c.sfr & kSfrGo);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Clock and SNES side
// ---------------------------------------------------------------------------------------

static void after_step(SuperFx *s);

void superfx_sync(SuperFx *gsu, uint64_t master_time) {
  if (!gsu) return;
  GsuCore *c = &gsu->c;
  // A time earlier than the last mark resets the clock and drops the owed budget rather than
  // running a negative span.
  if (master_time < c->mark) {
    c->mark = master_time;
    c->budget = 0;
    return;
  }
  c->budget += (int64_t)(master_time - c->mark);
  c->mark = master_time;
  uint32_t steps = 0;
  // Steps run while more than 5 cycles are owed, at most 2,000,000 per call.
  while (c->budget > 5 && steps < 2000000) {
    // A pending re-plot or replay request keeps the slow path so that after_step can run it.
    if (!(c->sfr & kSfrGo) && !gsu->replot_requested && !(gsu->replay && gsu->replay->request)) {
      // Idle steps only count the buffer delays down: take them in one go.
      uint32_t k = (uint32_t)((c->budget - 6) / 6 + 1);
      if (k > 2000000 - steps) k = 2000000 - steps;
      charge(gsu, (int64_t)k * 6);
      steps += k;
      continue;
    }
    step_core(gsu);
    steps++;
    after_step(gsu);
  }
}

uint8_t superfx_cpu_read_io(SuperFx *gsu, uint16_t addr) {
  if (!gsu) return 0;
  GsuCore *c = &gsu->c;
  unsigned i = addr & 0x3FF;
  // Addresses 0x100-0x2FF read the instruction cache relative to cbr: with cbr 0, address 0x3200
  // maps to position 0x100.
  if (i >= 0x100 && i < 0x300) return c->cache[((addr ^ 0x100) + c->cbr) & 0x1FF];
  // R0-R15 appear as low and high byte pairs in the first 32 addresses.
  if (i < 0x20) return (uint8_t)(c->r[i >> 1].value >> ((i & 1) * 8));
  switch (i) {
    case 0x30: return (uint8_t)c->sfr;
    // Reading the high status byte acknowledges the IRQ.
    case 0x31: {
      uint8_t v = (uint8_t)(c->sfr >> 8);
      c->sfr &= (uint16_t)~kSfrIrq;
      c->irq = 0;
      return v;
    }
    case 0x34: return c->pbr;
    case 0x36: return c->rombr;
    case 0x3B: return c->vcr;
    case 0x3C: return c->rambr;
    case 0x3E: return (uint8_t)c->cbr;
    case 0x3F: return (uint8_t)(c->cbr >> 8);
    default: return 0;
  }
}

static void widescreen_trigger_at_start(SuperFx *s);

void superfx_cpu_write_io(SuperFx *gsu, uint16_t addr, uint8_t value) {
  if (!gsu) return;
  GsuCore *c = &gsu->c;
  unsigned i = addr & 0x3FF;
  if (i >= 0x100 && i < 0x300) {
    unsigned pos = ((addr ^ 0x100) + c->cbr) & 0x1FF;
    c->cache[pos] = value;
    // A line becomes valid once its last byte is written, so an upload must end on each line's
    // final byte.
    if ((pos & 15) == 15) c->line_valid[pos >> 4] = 1;
    return;
  }
  if (i < 0x20) {
    int n = (int)(i >> 1);
    if (i & 1) c->r[n].value = (uint16_t)((c->r[n].value & 0x00FF) | (value << 8));
    else c->r[n].value = (uint16_t)((c->r[n].value & 0xFF00) | value);
    c->r[n].written = 1;
    // An SNES write to R14 starts a ROM buffer load at the access cost.
    if (n == 14) {
      c->sfr |= kSfrR;
      c->rom_delay = (uint32_t)(5 + (c->clsr ? 0 : 1));
      c->r[14].written = 0;
    }
    // Writing the high byte of R15 starts the program there and fires the start trigger with R15's
    // full value.
    if (i == 0x1F) {
      c->r[15].written = 0;
      c->sfr |= kSfrGo;
      widescreen_trigger_at_start(gsu);
    }
    return;
  }
  switch (i) {
    case 0x30: {
      // Clearing GO from the SNES side resets the cache base and clears the cache.
      bool was_go = (c->sfr & kSfrGo) != 0;
      c->sfr = (uint16_t)((c->sfr & 0xFF00) | value);
      if (was_go && !(c->sfr & kSfrGo)) {
        c->cbr = 0;
        invalidate_cache(gsu);
      }
      return;
    }
    case 0x31: c->sfr = (uint16_t)((c->sfr & 0x00FF) | (value << 8)); return;
    case 0x33: c->bramr = value & 1; return;
    case 0x34:
      c->pbr = value & 0x7F;
      invalidate_cache(gsu);
      return;
    // Only the IRQ mask bit 0x80 and the multiplier speed bit 0x20 are kept.
    case 0x37: c->cfgr = value & 0xA0; return;
    case 0x38: c->scbr = value; return;
    case 0x39: c->clsr = value & 1; return;
    case 0x3A: c->scmr = value & 0x3F; return;
    default: return;
  }
}

uint8_t superfx_cpu_read_rom(SuperFx *gsu, uint32_t offset, uint8_t open_bus) {
  if (!gsu || !gsu->rom_size) return open_bus;
  // While the core runs with SCMR bit 0x10 set, the SNES reads a fixed 16-entry pattern indexed by
  // the offset's low four bits instead of ROM.
  if ((gsu->c.sfr & kSfrGo) && (gsu->c.scmr & 0x10)) {
    static const uint8_t kPattern[16] = {0, 1, 0, 1, 4, 1, 0, 1, 0, 1, 8, 1, 0, 1, 12, 1};
    return kPattern[offset & 15];
  }
  return gsu->rom[offset & gsu->rom_mask];
}

uint8_t superfx_cpu_read_ram(SuperFx *gsu, uint32_t addr, uint8_t open_bus) {
  if (!gsu || !gsu->ram_size) return open_bus;
  // While the core runs with SCMR bit 0x08 set, SNES reads see open bus; writes below go through
  // at any time.
  if ((gsu->c.sfr & kSfrGo) && (gsu->c.scmr & 0x08)) return open_bus;
  return gsu->ram[addr & gsu->ram_mask];
}

void superfx_cpu_write_ram(SuperFx *gsu, uint32_t addr, uint8_t value) {
  if (gsu && gsu->ram_size) gsu->ram[addr & gsu->ram_mask] = value;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Widescreen re-plot and presentation replay
// ---------------------------------------------------------------------------------------

static const size_t kWideBytes = (size_t)kSuperFxWideColumns * kSuperFxWideRows;

// Reads a little-endian word, turning bytes past the end or a null RAM into 0.
static uint16_t ram_word(const uint8_t *ram, uint32_t size, uint32_t off) {
  if (!ram) return 0;
  uint8_t lo = off < size ? ram[off] : 0;
  uint8_t hi = off + 1 < size ? ram[off + 1] : 0;
  return (uint16_t)(lo | hi << 8);
}

// Writes only the bytes that fall inside the buffer.
static void put_ram_word(uint8_t *ram, uint32_t size, uint32_t off, uint16_t v) {
  if (off < size) ram[off] = (uint8_t)v;
  if (off + 1 < size) ram[off + 1] = (uint8_t)(v >> 8);
}

// A private copy: its RAM is `ram`, it owns nothing and triggers nothing.
static void make_private_copy(SuperFx *dst, const SuperFx *src, uint8_t *ram) {
  *dst = *src;
  // The copy still shares the ROM and the widescreen buffer pointers with the source; with mode
  // off and its flags and replay cleared, its plots take the normal path and its stop triggers
  // nothing.
  dst->ram = ram;
  dst->replay = nullptr;
  dst->mode = kSuperFxModeOff;
  dst->capture_pending = dst->replot_requested = dst->replot_active = 0;
}

// Called when the SNES starts the core. In replay mode, a start at the trigger address snapshots
// the RAM and core and asks the capture callback whether to keep them. In widescreen mode it
// records the run for re-plotting.
static void widescreen_trigger_at_start(SuperFx *s) {
  s->last_start_pc = s->c.r[15].value;
  if (s->mode == kSuperFxModeReplay) {
    SuperFxReplay *r = s->replay;
    if (r && r->capture && s->c.pbr == r->trigger_pbr && s->c.r[15].value == r->trigger_pc) {
      if (s->ram_size) memcpy(r->ram, s->ram, s->ram_size);
      make_private_copy(&r->core, s, r->ram);
      r->armed = r->capture(r->user, s, r->ram) ? 1 : 0;
      r->request = 0;
    }
    return;
  }
  // Widescreen capture needs a nonzero extra, the allocated buffers and a start at the trigger
  // bank and address.
  if (s->mode != kSuperFxModeWidescreen || !s->extra || !s->core_copy || !s->back_colour) return;
  if (s->c.pbr != s->trigger_pbr || s->c.r[15].value != s->trigger_pc) return;
  uint16_t left = ram_word(s->ram, s->ram_size, s->left_offset);
  uint16_t right = ram_word(s->ram, s->ram_size, s->right_offset);
  // The bounds are read from the program's RAM and rejected when the wide row would exceed 800
  // columns or right < left. right 255 with extra 64 is kept and gives a stride of 384.
  if ((uint32_t)right + 2u * s->extra > 799 || right < left) return;
  s->left = left;
  s->right = right;
  s->stride = (uint16_t)(right + 2 * s->extra + 1);
  *s->core_copy = *s;
  if (s->ram_size) memcpy(s->ram_copy, s->ram, s->ram_size);
  // The capture stays pending until the run stops, so only completed runs are re-plotted.
  s->capture_pending = 1;
}

// On stop, an accepted replay capture becomes a run request and a pending widescreen capture
// becomes a re-plot request; both are served by after_step.
static void widescreen_trigger_at_stop(SuperFx *s) {
  if (s->replay && s->replay->armed) {
    s->replay->armed = 0;
    s->replay->request = 1;
  }
  if (s->capture_pending) {
    s->capture_pending = 0;
    s->replot_requested = 1;
  }
}

// Runs the captured program again on copies of its starting core and RAM, with the drawing bounds
// widened, so its pixels land in the wide back buffer. The live core and RAM are not touched.
static void replot(SuperFx *s) {
  s->back_valid = 0;
  uint8_t *temp = s->ram_size ? (uint8_t *)g_superfx_alloc(s->ram_size, 1) : nullptr;
  if (s->ram_size && !temp) return;
  if (temp) memcpy(temp, s->ram_copy, s->ram_size);
  SuperFx *core = (SuperFx *)g_superfx_alloc(1, sizeof(SuperFx));
  if (!core) {
    free(temp);
    return;
  }
  *core = *s->core_copy;
  core->ram = temp;
  core->replay = nullptr;
  core->mode = kSuperFxModeWidescreen;
  core->back_colour = s->back_colour;
  core->back_coverage = s->back_coverage;
  core->stride = s->stride;
  core->extra = s->extra;
  core->rows = s->rows;
  core->left = s->left;
  core->right = s->right;
  core->replot_active = 1;
  core->capture_pending = core->replot_requested = 0;
  // Words whose second byte falls outside RAM are left alone.
  for (int i = 0; i < s->zero_count; i++)
    if ((uint32_t)s->zero_offsets[i] + 1 < s->ram_size) put_ram_word(temp, s->ram_size, s->zero_offsets[i], 0);
  // Rows left pending before the start are written into the working RAM so the seeded picture
  // includes them.
  flush_cache(core, &core->c.secondary);
  flush_cache(core, &core->c.primary);
  // Seeds the back buffer with the picture as RAM held it at the start, shifted right by extra
  // columns.
  for (uint32_t y = 0; y < s->rows; y++)
    for (uint32_t x = 0; x <= s->right; x++)
      s->back_colour[y * s->stride + s->extra + x] = read_pixel_ram(core, &core->c, temp, x, y, false);
  // Widens the program's bounds: left 0 and right 255 with extra 64 become 64 and 383, one less
  // than the stride.
  put_ram_word(temp, s->ram_size, s->left_offset, (uint16_t)(s->extra + s->left));
  put_ram_word(temp, s->ram_size, s->right_offset, (uint16_t)(s->right + 2 * s->extra));
  // A run that misses the guard leaves back_valid clear, so that frame is never latched.
  if (run_to_stop(core, g_superfx_replay_step_guard)) s->back_valid = 1;
  else fprintf(stderr, "[superfx] widescreen replay exceeded guard\n");
  free(core);
  free(temp);
}

// A replay request runs the private copy to its stop and hands it to the done callback, or null
// when the guard ran out. A re-plot request first clears both back buffers.
static void after_step(SuperFx *s) {
  if (s->replay && s->replay->request) {
    SuperFxReplay *r = s->replay;
    r->request = 0;
    bool stopped = run_to_stop(&r->core, g_superfx_replay_step_guard);
    if (r->done) r->done(r->user, stopped ? &r->core : nullptr);
  }
  if (s->replot_requested) {
    s->replot_requested = 0;
    if (s->back_colour) {
      memset(s->back_colour, 0, kWideBytes);
      memset(s->back_coverage, 0, kWideBytes);
    }
    if (s->mode == kSuperFxModeWidescreen && s->back_colour && s->core_copy) replot(s);
  }
}

void superfx_set_enhancement_mode(SuperFx *gsu, int mode) {
  if (!gsu) return;
  // Values outside 0-2 select mode 0, and choosing the current mode changes nothing.
  if (mode < 0 || mode > 2) mode = 0;
  if (mode == gsu->mode) return;
  gsu->mode = (uint8_t)mode;
  // A real change disarms the replay and clears the widescreen geometry, zero words and frame
  // flags; allocated buffers stay.
  if (gsu->replay) gsu->replay->armed = 0;
  gsu->stride = 0;
  gsu->extra = 0;
  gsu->replot_active = gsu->front_valid = gsu->back_valid = 0;
  gsu->zero_count = 0;
}

int superfx_get_enhancement_mode(const SuperFx *gsu) { return gsu ? gsu->mode : 0; }

SuperFx *superfx_set_widescreen(SuperFx *gsu, uint16_t extra, uint8_t trigger_pbr, uint16_t trigger_pc,
                                uint16_t left_offset, uint16_t right_offset, uint16_t rows) {
  if (!gsu) return nullptr;
  // Outside widescreen mode the call only clears extra and still reports success.
  if (gsu->mode != kSuperFxModeWidescreen) {
    gsu->extra = 0;
    return gsu;
  }
  if (extra > kSuperFxWideMaxExtra) extra = kSuperFxWideMaxExtra;
  // extra 0 cancels every capture, request and frame; a different nonzero extra only invalidates
  // the frames.
  if (extra == 0) {
    gsu->back_valid = gsu->capture_pending = gsu->replot_requested = gsu->replot_active = gsu->front_valid = 0;
  } else if (extra != gsu->extra) {
    gsu->front_valid = gsu->back_valid = 0;
  }
  gsu->extra = extra;
  gsu->trigger_pbr = trigger_pbr;
  gsu->trigger_pc = trigger_pc;
  gsu->left_offset = left_offset;
  gsu->right_offset = right_offset;
  gsu->rows = (uint8_t)(rows > (uint16_t)kSuperFxWideRows ? (uint16_t)kSuperFxWideRows : rows);
  // Buffers are allocated once, on the first nonzero extra. Any failure frees them all, sets extra
  // to 0 and returns null.
  if (extra && !gsu->back_colour) {
    gsu->back_colour = (uint8_t *)g_superfx_alloc(kWideBytes, 1);
    gsu->back_coverage = (uint8_t *)g_superfx_alloc(kWideBytes, 1);
    gsu->front_colour = (uint8_t *)g_superfx_alloc(kWideBytes, 1);
    gsu->front_coverage = (uint8_t *)g_superfx_alloc(kWideBytes, 1);
    gsu->core_copy = (SuperFx *)g_superfx_alloc(1, sizeof(SuperFx));
    gsu->ram_copy = (uint8_t *)g_superfx_alloc(gsu->ram_size ? gsu->ram_size : 1, 1);
    if (!gsu->back_colour || !gsu->back_coverage || !gsu->front_colour || !gsu->front_coverage || !gsu->core_copy ||
        !gsu->ram_copy) {
      free_wide_buffers(gsu);
      gsu->extra = 0;
      return nullptr;
    }
  }
  return gsu;
}

void superfx_set_widescreen_replay_zero_words(SuperFx *gsu, const uint16_t *offsets, int count) {
  if (!gsu) return;
  if (gsu->mode != kSuperFxModeWidescreen || !offsets || count <= 0) {
    gsu->zero_count = 0;
    return;
  }
  // At most eight offsets are kept; further ones are ignored.
  int n = count > 8 ? 8 : count;
  for (int i = 0; i < n; i++) gsu->zero_offsets[i] = offsets[i];
  gsu->zero_count = (uint8_t)n;
}

void superfx_latch_widescreen_frame(SuperFx *gsu) {
  // Without a finished re-plot the front frame is kept as it was.
  if (!gsu || gsu->mode != kSuperFxModeWidescreen || !gsu->back_valid) return;
  uint8_t *t = gsu->front_colour;
  gsu->front_colour = gsu->back_colour;
  gsu->back_colour = t;
  t = gsu->front_coverage;
  gsu->front_coverage = gsu->back_coverage;
  gsu->back_coverage = t;
  gsu->front_valid = 1;
  gsu->back_valid = 0;
}

int superfx_get_widescreen_frame(SuperFx *gsu, const uint8_t **colour, const uint8_t **coverage, uint16_t *stride,
                                 uint8_t *rows) {
  // Returns 1 and the front buffers, whose rows are `stride` bytes long, only after a frame has
  // been latched.
  if (!gsu || gsu->mode != kSuperFxModeWidescreen || !gsu->front_valid || !gsu->front_colour ||
      !gsu->front_coverage)
    return 0;
  if (colour) *colour = gsu->front_colour;
  if (coverage) *coverage = gsu->front_coverage;
  if (stride) *stride = gsu->stride;
  if (rows) *rows = gsu->rows;
  return 1;
}

uint16_t superfx_widescreen_extra(const SuperFx *gsu) { return gsu ? gsu->extra : 0; }
uint16_t superfx_widescreen_stride(const SuperFx *gsu) { return gsu ? gsu->stride : 0; }
uint8_t superfx_widescreen_rows(const SuperFx *gsu) { return gsu ? gsu->rows : 0; }
int superfx_widescreen_capture_pending(const SuperFx *gsu) { return gsu ? gsu->capture_pending : 0; }

int superfx_set_presentation_replay(SuperFx *gsu, uint8_t trigger_pbr, uint16_t trigger_pc,
                                    SuperFxCaptureFn *capture, SuperFxDoneFn *done, void *user) {
  if (!gsu || gsu->mode != kSuperFxModeReplay) return 0;
  if (!gsu->replay) {
    SuperFxReplay *r = (SuperFxReplay *)g_superfx_alloc(1, sizeof(SuperFxReplay));
    if (!r) return 0;
    r->ram = (uint8_t *)g_superfx_alloc(gsu->ram_size ? gsu->ram_size : 1, 1);
    if (!r->ram) {
      free(r);
      return 0;
    }
    r->trigger_pbr = (uint8_t)~trigger_pbr;  // differs, so the parameters below are stored
    gsu->replay = r;
  }
  SuperFxReplay *r = gsu->replay;
  // Passing the same parameters again leaves a capture already accepted armed; any change disarms
  // it.
  if (r->trigger_pbr == trigger_pbr && r->trigger_pc == trigger_pc && r->capture == capture && r->done == done &&
      r->user == user)
    return 1;
  r->armed = 0;
  r->trigger_pbr = trigger_pbr;
  r->trigger_pc = trigger_pc;
  r->capture = capture;
  r->done = done;
  r->user = user;
  return 1;
}

int superfx_replay_snapshot(SuperFx *gsu, uint8_t *ram_buffer, SuperFx *out_core) {
  if (!gsu || !ram_buffer || !out_core || gsu->mode != kSuperFxModeReplay) return 0;
  // Rejects a RAM buffer or output record that overlaps the live record or its RAM, or each other.
  if ((void *)ram_buffer == (void *)gsu || (void *)out_core == (void *)gsu || (void *)ram_buffer == (void *)out_core ||
      ram_buffer == gsu->ram)
    return 0;
  // The copy uses ram_buffer as its RAM exactly as the caller filled it; no RAM bytes are copied
  // here.
  make_private_copy(out_core, gsu, ram_buffer);
  // A running core is stepped to its stop and the result is 0 if the guard runs out; a stopped
  // core succeeds at once.
  if (out_core->c.sfr & kSfrGo) return run_to_stop(out_core, g_superfx_replay_step_guard) ? 1 : 0;
  return 1;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Snapshot and accessors
// ---------------------------------------------------------------------------------------

void superfx_saveload(SuperFx *gsu, SnapshotSerializer *ser) {
  if (!gsu || !ser) return;
  // Only the 696-byte core is transferred; the ROM and RAM contents, the trace, the step count and
  // the enhancement state are not.
  snapshot_transfer(ser, &gsu->c, sizeof gsu->c);
}

int superfx_state_valid(const SuperFx *gsu, char *why, size_t cap) {
  if (!gsu) return 1;
  // Sreg and Dreg index the 16 registers directly, so loaded values above 15 are refused with a
  // reason.
  if (gsu->c.sreg > 15 || gsu->c.dreg > 15) {
    snprintf(why, cap, "the SuperFX source and destination registers are %u and %u (0-15)", gsu->c.sreg, gsu->c.dreg);
    return 0;
  }
  return 1;
}

int superfx_irq_pending(const SuperFx *gsu) { return gsu ? gsu->c.irq : 0; }
uint16_t superfx_reg(const SuperFx *gsu, int n) { return gsu && n >= 0 && n < 16 ? gsu->c.r[n].value : 0; }
// Unlike set_reg, this leaves the written flag alone, so an R14 write here starts no ROM load.
void superfx_set_reg(SuperFx *gsu, int n, uint16_t value) {
  if (gsu && n >= 0 && n < 16) gsu->c.r[n].value = value;
}
uint16_t superfx_sfr(const SuperFx *gsu) { return gsu ? gsu->c.sfr : 0; }
int64_t superfx_budget(const SuperFx *gsu) { return gsu ? gsu->c.budget : 0; }
uint64_t superfx_steps(const SuperFx *gsu) { return gsu ? gsu->steps : 0; }
size_t superfx_record_size(void) { return sizeof(SuperFx); }
