/*
 * The main CPU's bus for the generated code. Byte and word reads and writes send each bank:address
 * to work RAM, the hardware registers, a cartridge coprocessor, battery RAM or ROM, and keep the
 * context's open-bus latch up to date. On the fixed-map boards a map of 8 KiB pages lets plain ROM
 * and power-of-two battery RAM be served by pointer; a stale epoch marks the map for rebuilding.
 * Stores can also reach a register observer, a work-RAM observer, a store hook and two write logs
 * set up from the environment. The paced calls add the region's access time to the master clock
 * before they do the access.
 */
#include "runtime/bus.h"
#include "runtime/bus_pages.h"
#include "runtime/host_links.h"

#include <stdlib.h>
#include <string.h>

#include "hw/cart.h"
#include "hw/snes.h"
#include "runtime/host_regs.h"
#include "runtime/interp816.h"
#include "runtime/watchdog.h"
#include "runtime/zevaze_stack.h"

// Rough counters: note_io adds 256 to the first for each register access, and 256 to the second as
// well for the sound ports $2140-$217F.
uint64_t g_main_cpu_cycles_estimate;
uint64_t g_apu_pace_cycles_estimate;
int g_wlog_active;
int g_wlog_configured;

static CpuStageWindowStoreHook *s_store_hook;

// Bits: 1 means a store hook is installed, 2 means the address log is open, 4 means a work-RAM
// observer is installed. Any set bit turns off the interpreter bridge's direct stores, so those
// stores reach these paths.
uint8_t g_cpu_bus_store_watch;

void cpu_set_stage_window_store_hook(CpuStageWindowStoreHook *fn) {
  s_store_hook = fn;
  // Changes only bit 0 and keeps the log and observer bits.
  g_cpu_bus_store_watch = (uint8_t)((g_cpu_bus_store_watch & ~1) | (fn != NULL));
}

static CpuRegWriteObserver *s_reg_observer;
void cpu_set_reg_write_observer(CpuRegWriteObserver *fn) { s_reg_observer = fn; }

static CpuWramWriteObserver *s_wram_observer;
void cpu_set_wram_write_observer(CpuWramWriteObserver *fn) {
  s_wram_observer = fn;
  g_cpu_bus_store_watch = (uint8_t)((g_cpu_bus_store_watch & ~4) | (fn != NULL ? 4 : 0));
}

const char *cpu_dbg_funcname(const char *name) { return name; }

static inline Cart *bus_cart(void) { return g_snes ? g_snes->cart : NULL; }
// Banks with bit 6 clear ($00-$3F, $80-$BF) carry the low work-RAM mirror and the registers below
// $6000.
static inline int low_bank(uint8_t bank) { return !(bank & 0x40); }
static inline int in_6000_7fff(uint16_t addr) { return addr >= 0x6000 && addr < 0x8000; }

static inline void note_io(uint16_t addr) {
  g_main_cpu_cycles_estimate += 256;
  if (addr >= 0x2140 && addr <= 0x217F) g_apu_pace_cycles_estimate += 256;
}

// The coprocessor windows that only the cartridge can serve.
static inline int coproc_window(const Cart *cart, uint8_t bank, uint16_t addr) {
  // SA-1 and SuperFX claim every address, so callers test work RAM and the system area before they
  // ask.
  switch (cart->type) {
    case kCartSa1:
    case kCartSuperFx:
      return 1;
    case kCartCx4:
      return low_bank(bank) && in_6000_7fff(addr);
    case kCartDsp1LoRom:
    case kCartDsp1HiRom:
      return (bank <= 0x1F || (bank >= 0x80 && bank <= 0x9F)) && in_6000_7fff(addr);
    default:
      return 0;
  }
}

// Returns -1 when there is no cartridge RAM, the board is not one of the four fixed-map kinds, or
// the decode lands outside RAM or past ram_size.
int32_t cpu_sram_offset(uint8_t bank, uint16_t addr) {
  Cart *cart = bus_cart();
  if (!cart || !cart->ram || cart->ram_size == 0) return -1;
  switch (cart->type) {
    case kCartLoRom:
    case kCartHiRom:
    case kCartDsp1LoRom:
    case kCartDsp1HiRom: {
      // The cartridge's own decode: one mapping for the bus and the console.
      CartDecode d = cart_decode(cart, bank, addr, false);
      if (d.region != kCartRegionRam || d.offset >= cart->ram_size) return -1;
      return (int32_t)d.offset;
    }
    default:
      return -1;
  }
}

// ROM byte at bank:addr, or null (no ROM loaded at all).
static inline const uint8_t *rom_byte(uint8_t bank, uint16_t addr) {
  return RomPtr((uint32_t)bank << 16 | addr);
}

// ---- fast pages ----
CpuBusMap g_cpu_bus_map;
static int s_fast_pages_off;

// A non-zero on keeps the pages; zero leaves every page empty, so all accesses take the full
// decode.
void cpu_bus_set_fast_pages(int on) {
  s_fast_pages_off = !on;
  // Storing an epoch that cannot match forces a rebuild.
  g_cpu_bus_map.epoch = g_cart_epoch - 1;  // rebuilt at the next access
}

// The boards whose mapping is fixed by their kind and sizes alone.
static int fixed_map_board(CartType type) {
  return type == kCartLoRom || type == kCartHiRom || type == kCartDsp1LoRom || type == kCartDsp1HiRom;
}

// The page at (bank, base) when every byte of it is what the full decode gives: battery RAM
// (a power-of-two RAM) or plain ROM. On the fixed-map boards each region (ROM, battery RAM,
// a coprocessor window, open bus) covers whole 8 KiB pages, and within a page the decode
// adds the distance from the page's base to one offset and then wraps it (at the ROM size, or
// by the RAM mask). So the page is linear exactly when its last byte lands at the base's
// pointer + $1FFF: a wrap anywhere inside the page would move the last byte too.
static CpuBusPage classify_page(Cart *cart, uint8_t bank, uint16_t base) {
  CpuBusPage none = {NULL, NULL};
  uint16_t last = (uint16_t)(base + 0x1FFF);
  // Both ends are checked because regions cover whole pages, so a window inside the page shows at
  // its base or its last byte.
  if (coproc_window(cart, bank, base) || coproc_window(cart, bank, last)) return none;
  int32_t ram0 = cpu_sram_offset(bank, base);
  int32_t ram_last = cpu_sram_offset(bank, last);
  if (ram0 >= 0 || ram_last >= 0) {
    // Only power-of-two RAM sizes get a page, since the linearity test relies on wrapping by a
    // mask.
    if (cart->ram_size & (cart->ram_size - 1)) return none;
    // Example: with 2 KiB of RAM the base maps to offset 0 but the last byte maps to $1FFF & $7FF
    // = $7FF, not $1FFF. The mirrored page stays on the slow path.
    if (ram0 < 0 || ram_last != ram0 + 0x1FFF) return none;
    // A RAM page reads and writes through the same pointer.
    CpuBusPage pg = {cart->ram + ram0, cart->ram + ram0};
    return pg;
  }
  // LoRom's $6000-$7FFF in the low banks reads as open bus (see cart_side_read8), so it gets no
  // page.
  if (cart->type == kCartLoRom && low_bank(bank) && in_6000_7fff(base)) return none;
  const uint8_t *p0 = cart_getRomPtr(cart, bank, base);
  if (!p0 || bank == 0x7E || bank == 0x7F) return none;
  if (cart_getRomPtr(cart, bank, last) != p0 + 0x1FFF) return none;
  // A null write pointer marks ROM, and write8 and cpu_write16 drop stores to such a page.
  CpuBusPage pg = {p0, NULL};
  return pg;
}

void cpu_bus_map_rebuild(const Cart *c) {
  CpuBusMap *m = &g_cpu_bus_map;
  // Every page starts empty, so a board without pages falls through to the full decode.
  memset(m->pages, 0, sizeof m->pages);
  m->builds++;
  m->cart = c;
  m->epoch = g_cart_epoch;
  // Work RAM counts as plain on every board except S-DD1, and with no cartridge.
  m->wram_plain = !c || c->type != kCartSdd1;
  // Word reads compare against this to give a last-byte read's high byte the open bus.
  m->rom_last = c && c->rom && c->rom_size ? c->rom + c->rom_size - 1 : NULL;
  Cart *cart = (Cart *)c;
  // The full decode reads the console's cartridge; only that one gets pages.
  if (s_fast_pages_off || !cart || cart != bus_cart() || !fixed_map_board(cart->type)) return;
  for (uint32_t i = 0; i < 2048; i++) {
    // Entry i is bank i/8, page i%8. Example: i = $101 gives bank $20, base $2000, a page the next
    // line skips.
    uint8_t bank = (uint8_t)(i >> 3);
    uint16_t base = (uint16_t)((i & 7) << 13);
    // Work-RAM banks and the low banks' system area are always served by the callers' own checks.
    if (bank == 0x7E || bank == 0x7F || (low_bank(bank) && base < 0x6000)) continue;
    m->pages[i] = classify_page(cart, bank, base);
  }
}

// ---- reads ----
static uint8_t cart_side_read8(CpuContext *ctx, Cart *cart, uint8_t bank, uint16_t addr) {
  // Order: coprocessor window, battery RAM, the LoRom open-bus hole, then ROM. With no ROM byte
  // the latch is returned unchanged.
  if (cart && coproc_window(cart, bank, addr)) return ctx->open_bus = cart_read(cart, bank, addr);
  int32_t off = cpu_sram_offset(bank, addr);
  if (off >= 0) return ctx->open_bus = cart->ram[off];
  if (cart && cart->type == kCartLoRom && low_bank(bank) && in_6000_7fff(addr)) return ctx->open_bus;
  const uint8_t *p = rom_byte(bank, addr);
  if (p) ctx->open_bus = *p;
  return ctx->open_bus;
}

uint8_t cpu_read8(CpuContext *ctx, uint8_t bank, uint16_t addr) {
  Cart *cart = bus_cart();
  uint8_t v;
  // The page map answers first; only a miss notes the access on the cartridge and decodes it in
  // full.
  if (cpu_bus_fast_read8(ctx, cart, bank, addr, 0, &v)) return v;
  if (cart) cart_note_cpu_bus(cart, bank, addr);
  if (bank == 0x7E) return ctx->open_bus = ctx->wram[addr];
  if (bank == 0x7F) return ctx->open_bus = ctx->wram[0x10000 + addr];
  if (low_bank(bank) && addr < 0x6000) {
    // $0000-$1FFF of the low banks mirrors the first 8 KiB of work RAM.
    if (addr < 0x2000) return ctx->open_bus = ctx->wram[addr];
    note_io(addr);
    return ctx->open_bus = ReadRegOpenBus(addr, ctx->open_bus);
  }
  return cart_side_read8(ctx, cart, bank, addr);
}

uint16_t cpu_read16(CpuContext *ctx, uint8_t bank, uint16_t addr) {
  Cart *cart = bus_cart();
  // The page path needs both bytes in one 8 KiB page. Example: $9FFF has low bits $1FFF and takes
  // the full path.
  if (cart && (addr & 0x1FFF) != 0x1FFF && !(bank == 0x7E || bank == 0x7F || (low_bank(bank) && addr < 0x6000))) {
    const CpuBusMap *m = cpu_bus_map(cart);
    const CpuBusPage *pg = &m->pages[(uint32_t)bank << 3 | addr >> 13];
    if (pg->rd) {
      // A battery-RAM page, or ROM whose next byte follows in the image.
      cart->last_cpu_bus_addr = (uint32_t)bank << 16 | addr;
      const uint8_t *p = pg->rd + (addr & 0x1FFF);
      // On a ROM page the image's last byte has no successor, so the high byte repeats the low.
      uint8_t lo = p[0], hi = (!pg->wr && p == m->rom_last) ? lo : p[1];
      ctx->open_bus = hi;
      return (uint16_t)(lo | hi << 8);
    }
  }
  if (cart) cart_note_cpu_bus(cart, bank, addr);
  uint16_t next = (uint16_t)(addr + 1);
  uint8_t lo, hi;
  // The word wraps inside its bank: $7E:FFFF reads its high byte from $7E:0000.
  if (bank == 0x7E || bank == 0x7F) {
    const uint8_t *w = ctx->wram + (bank == 0x7F ? 0x10000 : 0);
    lo = w[addr];
    hi = w[next];
  } else if (low_bank(bank) && addr < 0x2000) {
    lo = ctx->wram[addr];
    ctx->open_bus = lo;
    // At $1FFF the high byte is register $2000 and goes through the full byte read.
    hi = addr == 0x1FFF ? cpu_read8(ctx, bank, 0x2000) : ctx->wram[next];
  } else if (low_bank(bank) && addr < 0x6000) {
    note_io(addr);
    // The sound ports are read as one word. Other registers are read as two bytes, with the latch
    // updated between them so the second sees the first as open bus.
    if (addr >= 0x2140 && addr <= 0x217F) {
      uint16_t v = ReadRegWord(addr);
      lo = (uint8_t)v;
      hi = (uint8_t)(v >> 8);
    } else {
      lo = ReadRegOpenBus(addr, ctx->open_bus);
      ctx->open_bus = lo;
      hi = ReadRegOpenBus(next, ctx->open_bus);
    }
  } else if (cart && (cart->type == kCartSa1 || cart->type == kCartSuperFx)) {
    lo = cart_read(cart, bank, addr);
    hi = cart_read(cart, bank, next);
  } else if (cart && coproc_window(cart, bank, addr)) {
    lo = cart_read(cart, bank, addr);
    // A high byte outside the window takes the full byte read, including the bus note.
    hi = coproc_window(cart, bank, next) ? cart_read(cart, bank, next) : cpu_read8(ctx, bank, next);
  } else {
    int32_t off = cpu_sram_offset(bank, addr);
    if (off >= 0) {
      lo = cart->ram[off];
      int32_t off2 = cpu_sram_offset(bank, next);
      hi = off2 >= 0 ? cart->ram[off2] : cpu_read8(ctx, bank, next);
    } else if (cart && cart->type == kCartLoRom && low_bank(bank) && in_6000_7fff(addr)) {
      lo = cpu_read8(ctx, bank, addr);
      hi = cpu_read8(ctx, bank, next);
    } else {
      const uint8_t *p = rom_byte(bank, addr);
      if (!p) {
        lo = hi = ctx->open_bus;
      } else {
        lo = p[0];
        // The high byte of a read at the image's very last byte is the open bus (the low byte).
        int last = cart && cart->rom && p == cart->rom + cart->rom_size - 1;
        hi = last ? lo : p[1];
      }
    }
  }
  ctx->open_bus = hi;
  return (uint16_t)(lo | hi << 8);
}

// ---- write logs ----
static FILE *s_wlog_file;
// By default 3 scopes are logged. s_wlog_header is set once a scope's first write has printed its
// header.
static int s_wlog_read, s_wlog_max_calls = 3, s_wlog_done_calls, s_wlog_scope, s_wlog_header;
static char s_wlog_name[80];
static uint16_t s_wlog_a, s_wlog_x, s_wlog_y;
static uint8_t s_wlog_m, s_wlog_xf, s_wlog_db, s_wlog_pb;

// Runs once, on the first use. A file that cannot be opened leaves the scope log off.
static void wlog_configure(void) {
  s_wlog_read = 1;
  const char *path = getenv("LUMACART_WLOG");
  if (path && *path) s_wlog_file = fopen(path, "w");
  const char *max = getenv("LUMACART_WLOG_MAXCALLS");
  if (max && *max) s_wlog_max_calls = atoi(max);
  g_wlog_configured = s_wlog_file != NULL;
}

int wlog_scope_available(void) {
  if (!s_wlog_read) wlog_configure();
  return s_wlog_file && s_wlog_done_calls < s_wlog_max_calls;
}

void wlog_scope_enter(const char *name) {
  if (!s_wlog_read) wlog_configure();
  if (!s_wlog_file || s_wlog_done_calls >= s_wlog_max_calls) {
    g_wlog_active = 0;
    return;
  }
  // The entry registers are kept for the header, which is printed only if the scope writes.
  s_wlog_a = g_cpu.a;
  s_wlog_x = g_cpu.x;
  s_wlog_y = g_cpu.y;
  s_wlog_m = g_cpu.flag_m ? 1 : 0;
  s_wlog_xf = g_cpu.flag_x ? 1 : 0;
  s_wlog_db = g_cpu.db;
  s_wlog_pb = g_cpu.pb;
  snprintf(s_wlog_name, sizeof s_wlog_name, "%s", name ? name : "");
  s_wlog_scope = 1;
  s_wlog_header = 0;
  g_wlog_active = 1;
}

void wlog_scope_exit(void) {
  if (!s_wlog_read) wlog_configure();
  if (!s_wlog_scope) return;
  s_wlog_scope = 0;
  g_wlog_active = 0;
  // Only scopes that wrote something count toward the maximum and get an exit line.
  if (s_wlog_header) {
    fprintf(s_wlog_file, "# EXIT %d A=%04X X=%04X Y=%04X M=%d Xf=%d DB=%02X\n", s_wlog_done_calls, g_cpu.a,
            g_cpu.x, g_cpu.y, g_cpu.flag_m ? 1 : 0, g_cpu.flag_x ? 1 : 0, g_cpu.db);
    s_wlog_done_calls++;
    fflush(s_wlog_file);
  }
}

static void wlog_scope_write(uint8_t bank, uint16_t addr, uint32_t value, int size) {
  if (!s_wlog_header) {
    s_wlog_header = 1;
    fprintf(s_wlog_file, "# CALL %d %s A=%04X X=%04X Y=%04X M=%d Xf=%d DB=%02X PB=%02X\n", s_wlog_done_calls,
            s_wlog_name, s_wlog_a, s_wlog_x, s_wlog_y, s_wlog_m, s_wlog_xf, s_wlog_db, s_wlog_pb);
  }
  // The value is printed with two hex digits per byte of size.
  fprintf(s_wlog_file, "%02X:%04X=%0*X w%d\n", bank, addr, size * 2, value, size);
}

// -1 means the environment has not been read yet, 0 means off, 1 means logging.
static int s_alog_state = -1;
// Until configured, the range is empty (lo above hi).
static uint16_t s_alog_lo = 0xFFFF, s_alog_hi = 0;
static FILE *s_alog_file;
static uint64_t s_alog_lines;
static int64_t s_alog_cap = 2000000;
static int s_alog_dump_state;

static void alog_configure(void) {
  s_alog_state = 0;
  const char *spec = getenv("LUMACART_WLOG_ADDR");
  if (!spec || !*spec) return;
  unsigned lo, hi;
  char path[512];
  // The spec is lo:hi:path with hex bounds, for example "100:1FF:log.txt". Any other form leaves
  // the log off.
  if (sscanf(spec, "%x:%x:%511[^\n]", &lo, &hi, path) != 3 || !path[0]) return;
  s_alog_file = fopen(path, "w");
  if (!s_alog_file) return;
  // Unbuffered, so each line reaches the file even if the process stops abruptly.
  setvbuf(s_alog_file, NULL, _IONBF, 0);
  s_alog_lo = (uint16_t)lo;
  s_alog_hi = (uint16_t)hi;
  const char *cap = getenv("LUMACART_WLOG_ADDR_CAP");
  if (cap && *cap) s_alog_cap = strtoll(cap, NULL, 0);
  s_alog_dump_state = getenv("LUMACART_WLOG_STATE") != NULL;
  s_alog_state = 1;
  // Bit 2 makes the interpreter send its stores through these paths so they are logged.
  g_cpu_bus_store_watch |= 2;
}

void cpu_bus_store_watch_settle(void) {
  if (s_alog_state < 0) alog_configure();
}

static void alog_write(CpuContext *ctx, uint8_t bank, uint16_t addr, uint32_t value, int size) {
  // Only the 16-bit address is compared, so a range matches in every bank.
  if (addr < s_alog_lo || addr > s_alog_hi) return;
  uint64_t before = s_alog_lines++;
  // Lines keep being counted past the cap, but nothing more is printed.
  if ((int64_t)before >= s_alog_cap) return;
  const char *fn = g_last_zevaze_func ? g_last_zevaze_func : "?";
  fprintf(s_alog_file, "f%-6d %02X:%04X=%0*X w%d %s", snes_frame_counter, bank, addr, size * 2,
          value & (size == 1 ? 0xFFu : 0xFFFFu), size, fn);
  if (s_alog_dump_state) {
    // The direct-page dump reads bank 0 at D plus fixed offsets through the bus, which moves the
    // latch. It is saved here and restored after.
    uint8_t latch = ctx->open_bus;
    uint16_t d = ctx->d;
#define P8(o) cpu_read8(ctx, 0, (uint16_t)(d + (o)))
#define P16(o) cpu_read16(ctx, 0, (uint16_t)(d + (o)))
    fprintf(s_alog_file,
            " A=%04X X=%04X Y=%04X S=%04X D=%04X DB=%02X M=%u Xf=%u IPC=%06X p34=%02X%04X p38=%04X "
            "p3C=%04X p3E=%04X p42=%02X p46=%02X p4A=%02X p4E=%02X p52=%02X p53=%02X p54=%04X p56=%02X "
            "p57=%02X",
            ctx->a, ctx->x, ctx->y, ctx->s, ctx->d, ctx->db, ctx->flag_m ? 1u : 0u, ctx->flag_x ? 1u : 0u,
            g_interp_wlog_pc24 & 0xFFFFFFu, P8(0x36), P16(0x34), P16(0x38), P16(0x3C), P16(0x3E), P8(0x42),
            P8(0x46), P8(0x4A), P8(0x4E), P8(0x52), P8(0x53), P16(0x54), P8(0x56), P8(0x57));
#undef P8
#undef P16
    ctx->open_bus = latch;
  }
  fputc('\n', s_alog_file);
}

static inline void write_logs(CpuContext *ctx, uint8_t bank, uint16_t addr, uint32_t value, int size) {
  if (g_wlog_active) wlog_scope_write(bank, addr, value, size);
  // Each store checks whether the address log still needs its first read of the environment.
  if (s_alog_state < 0) alog_configure();
  if (s_alog_state > 0) alog_write(ctx, bank, addr, value, size);
}

// ---- writes ----
static inline uint8_t wram_store(CpuContext *ctx, uint32_t offset, uint8_t value) {
  ctx->wram[offset] = value;
  if (__builtin_expect(s_wram_observer != NULL, 0)) s_wram_observer(offset, value);
  // Only a store in $1E72-$1E79 passes the hook's return value back as the store's result.
  if (s_store_hook && offset >= 0x1E72 && offset <= 0x1E79) return s_store_hook(offset, g_interp816_cur_pc);
  return 0;
}

// The store of one byte without the write logs.
static uint8_t write8(CpuContext *ctx, uint8_t bank, uint16_t addr, uint8_t value) {
  ctx->open_bus = value;
  if (bank == 0x7E) return wram_store(ctx, addr, value);
  if (bank == 0x7F) return wram_store(ctx, 0x10000u + addr, value);
  if (low_bank(bank) && addr < 0x6000) {
    if (addr < 0x2000) return wram_store(ctx, addr, value);
    note_io(addr);
    if (s_reg_observer) s_reg_observer(addr, value);
    WriteReg(addr, value);
    return 0;
  }
  Cart *cart = bus_cart();
  if (cart) {
    const CpuBusPage *pg = &cpu_bus_map(cart)->pages[(uint32_t)bank << 3 | addr >> 13];
    // A page hit ends the store: RAM pages take the byte, and ROM pages drop it.
    if (pg->rd) {
      if (pg->wr) pg->wr[addr & 0x1FFF] = value;
      return 0;
    }
  }
  if (cart && coproc_window(cart, bank, addr)) {
    cart_write(cart, bank, addr, value);
    return 0;
  }
  int32_t off = cpu_sram_offset(bank, addr);
  // Anything else, ROM or an unmapped address, ignores the store.
  if (off >= 0) cart->ram[off] = value;
  return 0;
}

uint8_t cpu_write8(CpuContext *ctx, uint8_t bank, uint16_t addr, uint8_t value) {
  Cart *cart = bus_cart();
  if (cart) cart_note_cpu_bus(cart, bank, addr);
  // The latch is set before the logs, so the address log's dump puts back the stored value.
  ctx->open_bus = value;
  write_logs(ctx, bank, addr, value, 1);
  return write8(ctx, bank, addr, value);
}

uint8_t cpu_write16(CpuContext *ctx, uint8_t bank, uint16_t addr, uint16_t value) {
  Cart *cart = bus_cart();
  if (cart) cart_note_cpu_bus(cart, bank, addr);
  uint8_t lo = (uint8_t)value, hi = (uint8_t)(value >> 8);
  uint16_t next = (uint16_t)(addr + 1);
  ctx->open_bus = lo;
  write_logs(ctx, bank, addr, value, 2);
  int wram_bank = bank == 0x7E || bank == 0x7F;
  if (wram_bank || (low_bank(bank) && addr < 0x2000)) {
    // Example: $7E:FFFF becomes writes to $7E:FFFF and $7E:0000, because next wraps in 16 bits.
    if ((wram_bank && addr == 0xFFFF) || (!wram_bank && addr == 0x1FFF)) {
      // A word across the end of work RAM or of the low mirror: two byte writes, each with
      // its own bus note, logs and hook.
      cpu_write8(ctx, bank, addr, lo);
      return cpu_write8(ctx, bank, next, hi);
    }
    uint32_t off = (bank == 0x7F ? 0x10000u : 0) + addr;
    ctx->wram[off] = lo;
    ctx->wram[off + 1] = hi;
    ctx->open_bus = hi;
    if (__builtin_expect(s_wram_observer != NULL, 0)) {
      s_wram_observer(off, lo);
      s_wram_observer(off + 1, hi);
    }
    // One hook call per store touching $1E72-$1E79: the low byte's address when it lies there.
    if (s_store_hook && off >= 0x1E71 && off <= 0x1E79)
      return s_store_hook(off == 0x1E71 ? 0x1E72 : off, g_interp816_cur_pc);
    return 0;
  }
  if (low_bank(bank) && addr < 0x6000) {
    note_io(addr);
    // The observer sees each byte, while the register side gets a single word write.
    if (s_reg_observer) {
      s_reg_observer(addr, lo);
      s_reg_observer(next, hi);
    }
    WriteRegWord(addr, value);
    ctx->open_bus = hi;
    return 0;
  }
  // The page path needs both bytes in the same page, as in cpu_read16.
  if (cart && (addr & 0x1FFF) != 0x1FFF) {
    const CpuBusPage *pg = &cpu_bus_map(cart)->pages[(uint32_t)bank << 3 | addr >> 13];
    if (pg->rd) {
      if (pg->wr) {
        pg->wr[addr & 0x1FFF] = lo;
        pg->wr[(addr & 0x1FFF) + 1] = hi;
      }
      ctx->open_bus = hi;
      return 0;
    }
  }
  if (cart && (cart->type == kCartSa1 || cart->type == kCartSuperFx)) {
    cart_write(cart, bank, addr, lo);
    cart_write(cart, bank, next, hi);
  } else if (cart && coproc_window(cart, bank, addr)) {
    cart_write(cart, bank, addr, lo);
    if (coproc_window(cart, bank, next)) cart_write(cart, bank, next, hi);
    else cpu_write8(ctx, bank, next, hi);
  } else {
    // When the low byte is not battery RAM, the word is dropped entirely, including its high byte.
    int32_t off = cpu_sram_offset(bank, addr);
    if (off >= 0) {
      cart->ram[off] = lo;
      int32_t off2 = cpu_sram_offset(bank, next);
      if (off2 >= 0) cart->ram[off2] = hi;
      else cpu_write8(ctx, bank, next, hi);
    }
  }
  ctx->open_bus = hi;
  return 0;
}

// ---- access speed ----
int cpu_region_speed(uint32_t addr24) { return cpu_bus_speed(addr24); }

// A word's time is the sum of both bytes' region speeds, the second at addr + 1 wrapped in 16
// bits.
static inline int speed16(uint8_t bank, uint16_t addr) {
  return cpu_region_speed((uint32_t)bank << 16 | addr) +
         cpu_region_speed((uint32_t)bank << 16 | (uint16_t)(addr + 1));
}

static int pacelog_on(int *state) {
  // Each kind has its own state, which reads LUMACART_PACELOG once: -1 means unread.
  if (*state < 0) *state = getenv("LUMACART_PACELOG") != NULL;
  return *state;
}

static void pace(CpuContext *ctx, int *state, const char *kind, uint8_t bank, uint16_t addr, int cycles) {
  // The access time is charged before the access, so the access sees the advanced clock.
  ctx->master_clock += (uint64_t)cycles;
  if (pacelog_on(state))
    fprintf(stderr, "[pace] f=%d %s b=$%02X a=$%04X sp=%u\n", snes_frame_counter, kind, bank, addr,
            (unsigned)cycles);
}

static int s_pace_r8 = -1, s_pace_r16 = -1, s_pace_w8 = -1, s_pace_w16 = -1;

uint8_t cpu_read8_paced(CpuContext *ctx, uint8_t bank, uint16_t addr) {
  pace(ctx, &s_pace_r8, "r8", bank, addr, cpu_region_speed((uint32_t)bank << 16 | addr));
  return cpu_read8(ctx, bank, addr);
}
uint16_t cpu_read16_paced(CpuContext *ctx, uint8_t bank, uint16_t addr) {
  pace(ctx, &s_pace_r16, "r16", bank, addr, speed16(bank, addr));
  return cpu_read16(ctx, bank, addr);
}
uint8_t cpu_write8_paced(CpuContext *ctx, uint8_t bank, uint16_t addr, uint8_t value) {
  pace(ctx, &s_pace_w8, "w8", bank, addr, cpu_region_speed((uint32_t)bank << 16 | addr));
  return cpu_write8(ctx, bank, addr, value);
}
uint8_t cpu_write16_paced(CpuContext *ctx, uint8_t bank, uint16_t addr, uint16_t value) {
  pace(ctx, &s_pace_w16, "w16", bank, addr, speed16(bank, addr));
  return cpu_write16(ctx, bank, addr, value);
}
