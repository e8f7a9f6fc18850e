// The interpreter bridge's bus, timing, sound-unit feed, register copies, rollback blob and
// diagnostics.
//
// [SECTION] State and switches
// [SECTION] Sound-unit feed and cycle accounting
// [SECTION] Bus callbacks
// [SECTION] Register copies
// [SECTION] Rollback blob
// [SECTION] Trace output and the bad-bank trap
#include "runtime/bridge_bus.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hw/apu.h"
#include "hw/cart.h"
#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/bus.h"
#include "runtime/bus_pages.h"
#include "runtime/interp_bridge.h"

// ---------------------------------------------------------------------------------------
// [SECTION] State and switches
// ---------------------------------------------------------------------------------------

uint32_t g_bridge_in_instruction;
uint64_t g_bridge_beam_owed;
uint64_t g_bridge_beam_horizon;
uint64_t g_bridge_refresh_owed;
uint64_t g_bridge_refresh_horizon;
uint8_t g_bridge_quick_reload;
// Bus accesses counted while an instruction runs, and the master cycles their regions cost.
uint32_t g_bridge_bus_xfers;
uint64_t g_bridge_bus_master;
// Master cycles the interpreter ran that the sound unit has not yet been given;
// interp_bridge_flush_apu spends them and zeroes this.
uint64_t g_bridge_apu_pend;
// Bumped by every bus write the bridge takes: each byte write, and each accepted word write.
uint64_t g_interp_bridge_write_epoch;
uint64_t g_bridge_volatile_reads;
uint64_t g_bridge_volatile_changes;
// Last value seen for each volatile address, by hashed slot; saved whole in the rollback blob.
BridgeVolatileSlot g_bridge_volatile_table[kBridgeVolatileSlots];

static InterpBridgeDiag s_diag;
static int s_diag_read;
// Negative until the first call reads LUMACART_LLE_APU_FLUSH_THRESH.
static int64_t s_flush_thresh = -1;
// Caps on diagnostic output: 131,072 write lines in all and 256 lines for $2140 reads. The last
// word read is kept so that an unchanged read is not logged again.
static uint32_t s_port_write_lines;
static uint32_t s_port_read_lines;
static uint16_t s_port_read_last = 0xFFFF;

static int env_present(const char *name) { return getenv(name) != NULL; }

static int parse_range(const char *name, uint32_t *lo, uint32_t *hi) {
  const char *v = getenv(name);
  unsigned long a, b;
  // Two hexadecimal bounds, with or without 0x, as in "7E0000-7E1FFF". Anything else leaves the
  // watch off and the bounds untouched.
  if (!v || sscanf(v, "%lx-%lx", &a, &b) != 2) return 0;
  *lo = (uint32_t)a;
  *hi = (uint32_t)b;
  return 1;
}

const InterpBridgeDiag *interp_bridge_diag(void) {
  // Read once; later changes to the environment take effect only after
  // interp_bridge_env_reset_for_tests.
  if (!s_diag_read) {
    s_diag_read = 1;
    s_diag.trace = (uint8_t)env_present("LUMACART_INTERP_TRACE");
    s_diag.dtrace = (uint8_t)env_present("LUMACART_INTERP_DTRACE");
    s_diag.yield_diag = (uint8_t)env_present("LUMACART_YIELD_DIAG");
    s_diag.xce_trace = (uint8_t)env_present("LUMACART_XCE_TRACE");
    s_diag.trap_badpb = (uint8_t)env_present("LUMACART_TRAP_BADPB");
    s_diag.apu_port = (uint8_t)env_present("LUMACART_APU_PORT_DIAG");
    s_diag.cyc_watch = (uint8_t)parse_range("LUMACART_CYC_WATCH", &s_diag.cyc_lo, &s_diag.cyc_hi);
    s_diag.ibr_watch = (uint8_t)parse_range("LUMACART_IBRWATCH", &s_diag.ibr_lo, &s_diag.ibr_hi);
    const char *f = getenv("LUMACART_IBRWATCH_FRAME");
    // Base 0 takes decimal, 0x hexadecimal or leading-0 octal; an unset or empty variable gives
    // -1.
    s_diag.ibr_frame = f && *f ? (int32_t)strtol(f, NULL, 0) : -1;
    s_diag.c2_watch = (uint8_t)env_present("LUMACART_C2WATCH");
  }
  return &s_diag;
}

void interp_bridge_env_reset_for_tests(void) {
  s_diag_read = 0;
  memset(&s_diag, 0, sizeof s_diag);
  s_flush_thresh = -1;
}

uint64_t interp_bridge_apu_flush_threshold(void) {
  if (s_flush_thresh < 0) {
    const char *v = getenv("LUMACART_LLE_APU_FLUSH_THRESH");
    long long n = 1024;
    if (v && *v) n = strtoll(v, NULL, 0);
    // Defaults to 1,024, and a negative value becomes 0.
    s_flush_thresh = n < 0 ? 0 : n;
  }
  return (uint64_t)s_flush_thresh;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Sound-unit feed and cycle accounting
// ---------------------------------------------------------------------------------------

static int apu_anchor_valid(void) { return g_snes && g_snes->apu && g_snes->apu->anchor_valid; }

static int sa1_board_present(void) {
  return g_snes && g_snes->cart && g_snes->cart->type == kCartSa1 && g_snes->cart->sa1;
}

void interp_bridge_flush_apu(CpuContext *cpu) {
  // Does nothing until the interpreter has run cycles that are not yet passed on.
  if (g_bridge_apu_pend == 0) return;
  interp_bridge_settle_owed();
  g_rtl_host.RtlApuLock();
  // When the frame timeline places the unit by guest time (extended timing with an anchored unit,
  // or an SA-1 board), only the catch-up mark moves. Otherwise the pending master cycles become
  // debt at 17,088 per 357,368 (1,024 add about 48.96) and are spent at once.
  if (rtl_apu_frame_timeline_active() && ((rtl_apu_extended_frame_timing() && apu_anchor_valid()) ||
                                           sa1_board_present())) {
    // The frame timeline already places the sound unit by guest time (once the unit has a
    // guest-time anchor; before its first queued port write it is caught up here).
    g_apu_last_sync_master = cpu->master_clock;
  } else {
    if (g_snes) {
      g_snes->timing.apu_catchup_debt += (double)g_bridge_apu_pend * 17088.0 / 357368.0;
      g_apu_last_sync_master = cpu->master_clock;
      snes_catchupApu(g_snes);
    } else {
      g_apu_last_sync_master = cpu->master_clock;
    }
  }
  // Either way the unit is then synced under the same lock, and the pending count is cleared only
  // after that.
  rtl_sync_apu_to_cpu_locked();
  g_rtl_host.RtlApuUnlock();
  g_bridge_apu_pend = 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Direct pages
// ---------------------------------------------------------------------------------------

BridgePages g_bridge_pages;
uint8_t g_bridge_direct_off;
static uint32_t s_spare_noted;

void interp_bridge_set_direct_pages(int on) {
  g_bridge_direct_off = !on;
  // Clearing valid keeps the table from being used until it is rebuilt.
  g_bridge_pages.valid = 0;
}

static void set_page(Interp816Page *pg, uint32_t index, const uint8_t *rd, uint8_t *wr) {
  pg->rd = rd;
  pg->wr = wr;
  for (int fast = 0; fast < 2; fast++)
    pg->cost[fast] = 1ull << 32 | (uint64_t)cpu_bus_speed_rule(index << 13, fast);
}

void interp_bridge_pages_rebuild(CpuContext *cpu, Cart *cart, const CpuBusMap *m) {
  BridgePages *bp = &g_bridge_pages;
  memset(bp->page, 0, sizeof bp->page);
  bp->cart = cart;
  bp->wram = cpu->wram;
  bp->builds = m->builds;
  bp->valid = 1;
  bp->coprocessors = cart && (cart->superfx || cart->cx4 || cart->dsp1 || cart->sdd1 || cart->sa1);
  bp->sa1 = cart && cart->type == kCartSa1 && cart->sa1;
  // Points at a spare word when there is no cart, so stores through it need no null check.
  bp->noted = cart ? &cart->last_cpu_bus_addr : &s_spare_noted;
  // 2,048 pages of 8 KiB cover the 24-bit space: page i is bank i >> 3 at offset (i & 7) << 13, so
  // page $3F1 is bank $7E, offset $2000.
  for (uint32_t i = 0; i < 2048; i++) {
    uint8_t bank = (uint8_t)(i >> 3);
    uint32_t base = (i & 7) << 13;
    int wram_bank = (bank & 0xFE) == 0x7E;
    // Work-RAM pages: all of banks $7E-$7F, plus offset $0000-$1FFF of banks $00-$3F and $80-$BF,
    // which map to the first 8 KiB of work RAM.
    if (wram_bank || (!(bank & 0x40) && base == 0)) {
      // Left empty without work RAM, or with a cart when the map does not mark work RAM as plain.
      if (!cpu->wram || (cart && !m->wram_plain)) continue;
      uint8_t *w = cpu->wram + (bank == 0x7F ? 0x10000u : 0u) + (wram_bank ? base : 0u);
      set_page(&bp->page[i], i, w, w);
    } else if (m->pages[i].rd) {
      set_page(&bp->page[i], i, m->pages[i].rd, m->pages[i].wr);
    }
  }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Bus callbacks
// ---------------------------------------------------------------------------------------

static inline int is_sound_port(uint32_t addr) {
  uint16_t off = (uint16_t)addr;
  return !(addr & 0x400000) && off >= 0x2140 && off <= 0x217F;
}

int interp_bridge_addr_volatile(uint32_t addr) {
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t off = (uint16_t)addr;
  if (g_snes && g_snes->cart && g_snes->cart->type == kCartSdd1) {
    // On an S-DD1 cart, any bank with bit $40 set and any offset below $2000 counts as volatile.
    if ((bank & 0x40) || off < 0x2000) return 1;
  }
  if (bank & 0x40) return 0;
  // Elsewhere only these I/O ranges in banks without bit $40 count as volatile.
  return (off >= 0x2134 && off <= 0x217F) || (off >= 0x3000 && off <= 0x32FF) || off == 0x4016 ||
         off == 0x4017 || off == 0x4212;
}

static inline unsigned volatile_slot(uint32_t addr) {
  // Folds the three address bytes together; two addresses that share a slot overwrite each other.
  return (addr ^ (addr >> 8) ^ (addr >> 16)) % kBridgeVolatileSlots;
}

static void volatile_note(uint32_t addr, uint8_t value) {
  BridgeVolatileSlot *s = &g_bridge_volatile_table[volatile_slot(addr)];
  // A change is counted when the slot was empty or held another address or value; the same value
  // seen again counts nothing.
  if (!s->valid || s->addr != addr || s->value != value) {
    s->addr = addr;
    s->value = value;
    s->valid = 1;
    g_bridge_volatile_changes++;
  }
}

static inline void count_xfer(uint32_t addr) {
  // Counted only inside an instruction; other accesses add neither a transfer nor cost.
  if (g_bridge_in_instruction) {
    g_bridge_bus_xfers++;
    g_bridge_bus_master += (uint64_t)cpu_bus_speed(addr & 0xFFFFFF);
  }
}

static void sync_after_port_write(void) {
  if (g_snes && g_snes->apu) {
    g_rtl_host.RtlApuLock();
    rtl_sync_apu_to_cpu_locked();
    g_rtl_host.RtlApuUnlock();
  }
}

static __attribute__((noinline)) uint8_t read8_decoded(CpuContext *cpu, uint32_t addr);

uint8_t interp_bridge_bus_read8(void *host, uint32_t addr) {
  interp_bridge_settle_owed();
  CpuContext *cpu = (CpuContext *)host;
  addr &= 0xFFFFFF;
  // Work RAM and plain ROM or battery RAM: neither volatile nor a sound port.
  Cart *cart = cpu_bus_cart();
  const uint8_t *p = cpu_bus_plain_ptr(cpu, cart, (uint8_t)(addr >> 16), (uint16_t)addr);
  // Plain memory needs no flush, no volatile note and no decoded read; the byte also becomes the
  // open-bus value.
  if (__builtin_expect(p != NULL, 1)) {
    count_xfer(addr);
    if (cart) cart->last_cpu_bus_addr = addr;
    return cpu->open_bus = *p;
  }
  return read8_decoded(cpu, addr);
}

static uint8_t read8_decoded(CpuContext *cpu, uint32_t addr) {
  count_xfer(addr);
  int vol = interp_bridge_addr_volatile(addr);
  if (vol) g_bridge_volatile_reads++;
  // The unit is brought up to the CPU's time before the port is read.
  if (is_sound_port(addr)) interp_bridge_flush_apu(cpu);
  uint8_t v = cpu_read8(cpu, (uint8_t)(addr >> 16), (uint16_t)addr);
  if (vol) volatile_note(addr, v);
  return v;
}

void interp_bridge_bus_write8(void *host, uint32_t addr, uint8_t value) {
  interp_bridge_settle_owed();
  CpuContext *cpu = (CpuContext *)host;
  addr &= 0xFFFFFF;
  count_xfer(addr);
  g_interp_bridge_write_epoch++;
  int port = is_sound_port(addr);
  if (port) {
    if (interp_bridge_diag()->apu_port && s_port_write_lines < 131072) {
      s_port_write_lines++;
      fprintf(stderr, "[apu_port] write $%04X=%02X master=%llu\n", addr & 0x217F, value,
              (unsigned long long)cpu->master_clock);
    }
    // Flushed before the write and synced after it, so the unit gets the byte at the CPU's time.
    interp_bridge_flush_apu(cpu);
  }
  cpu_write8(cpu, (uint8_t)(addr >> 16), (uint16_t)addr, value);
  if (port) sync_after_port_write();
}

static inline int word_window(uint32_t lo, uint32_t hi) {
  uint16_t off = (uint16_t)lo;
  // A word is taken only for consecutive addresses in banks without bit $40 with the low byte in
  // $2000-$5FFE. Anything else returns 0 without touching the bus.
  return hi == lo + 1 && !(lo & 0x400000) && off >= 0x2000 && off <= 0x5FFE;
}

int interp_bridge_bus_read16(void *host, uint32_t lo, uint32_t hi, uint16_t *out) {
  interp_bridge_settle_owed();
  CpuContext *cpu = (CpuContext *)host;
  lo &= 0xFFFFFF;
  hi &= 0xFFFFFF;
  if (!word_window(lo, hi)) return 0;
  count_xfer(lo);
  count_xfer(hi);
  int vol = interp_bridge_addr_volatile(lo) || interp_bridge_addr_volatile(hi);
  if (vol) g_bridge_volatile_reads++;
  uint16_t off = (uint16_t)lo;
  if (off >= 0x2140 && off <= 0x217F) interp_bridge_flush_apu(cpu);
  uint16_t w = cpu_read16(cpu, (uint8_t)(lo >> 16), off);
  // $2140 reads are logged only when the word changes, up to 256 lines.
  if (interp_bridge_diag()->apu_port && off == 0x2140 && w != s_port_read_last &&
      s_port_read_lines < 256) {
    s_port_read_lines++;
    s_port_read_last = w;
    fprintf(stderr, "[apu_port] read $2140=%04X pc-master=%llu pending=%llu\n", w,
            (unsigned long long)cpu->master_clock, (unsigned long long)g_bridge_apu_pend);
  }
  if (vol) {
    volatile_note(lo, (uint8_t)w);
    volatile_note(hi, (uint8_t)(w >> 8));
  }
  *out = w;
  return 1;
}

int interp_bridge_bus_write16(void *host, uint32_t lo, uint32_t hi, uint16_t value, int high_first) {
  interp_bridge_settle_owed();
  CpuContext *cpu = (CpuContext *)host;
  lo &= 0xFFFFFF;
  hi &= 0xFFFFFF;
  // High-byte-first writes always return 0 without any access.
  if (high_first || !word_window(lo, hi)) return 0;
  count_xfer(lo);
  count_xfer(hi);
  g_interp_bridge_write_epoch++;
  uint16_t off = (uint16_t)lo;
  int port = off >= 0x2140 && off <= 0x217F;
  if (port) {
    if (interp_bridge_diag()->apu_port && s_port_write_lines < 131072) {
      s_port_write_lines++;
      fprintf(stderr, "[apu_port] writew $%04X=%04X master=%llu\n", off, value,
              (unsigned long long)cpu->master_clock);
    }
    interp_bridge_flush_apu(cpu);
  }
  cpu_write16(cpu, (uint8_t)(lo >> 16), off, value);
  if (port) sync_after_port_write();
  return 1;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Register copies
// ---------------------------------------------------------------------------------------

void interp_bridge_regs_to_interp(const CpuContext *cpu, Interp816 *it) {
  Interp816Regs *r = &it->regs;
  r->a = cpu->a;
  r->x = cpu->x;
  r->y = cpu->y;
  r->s = cpu->s;
  r->d = cpu->d;
  r->db = cpu->db;
  r->pb = cpu->pb;
  // Flags go in as 0 or 1; the copy back takes them as they are and calls cpu_pack_flags after all
  // nine.
  r->flag_c = cpu->flag_c ? 1 : 0;
  r->flag_z = cpu->flag_z ? 1 : 0;
  r->flag_v = cpu->flag_v ? 1 : 0;
  r->flag_n = cpu->flag_n ? 1 : 0;
  r->flag_i = cpu->flag_i ? 1 : 0;
  r->flag_d = cpu->flag_d ? 1 : 0;
  r->flag_x = cpu->flag_x ? 1 : 0;
  r->flag_m = cpu->flag_m ? 1 : 0;
  r->flag_e = cpu->flag_e ? 1 : 0;
}

void interp_bridge_regs_to_cpu(const Interp816 *it, CpuContext *cpu) {
  const Interp816Regs *r = &it->regs;
  cpu->a = r->a;
  cpu->x = r->x;
  cpu->y = r->y;
  cpu->s = r->s;
  cpu->d = r->d;
  cpu->db = r->db;
  cpu->pb = r->pb;
  cpu->flag_c = r->flag_c;
  cpu->flag_z = r->flag_z;
  cpu->flag_v = r->flag_v;
  cpu->flag_n = r->flag_n;
  cpu->flag_i = r->flag_i;
  cpu->flag_d = r->flag_d;
  cpu->flag_x = r->flag_x;
  cpu->flag_m = r->flag_m;
  cpu->flag_e = r->flag_e;
  cpu_pack_flags(cpu);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Rollback blob
// ---------------------------------------------------------------------------------------

static_assert(sizeof g_bridge_volatile_table == 512, "the volatile table is a 512-byte image");

void interp_bridge_reset_dynamic_cache(void) {
  // Clears the volatile table, its counters and the write epoch; the pending cycles and bus
  // counters stay.
  memset(g_bridge_volatile_table, 0, sizeof g_bridge_volatile_table);
  g_bridge_volatile_reads = 0;
  g_bridge_volatile_changes = 0;
  g_interp_bridge_write_epoch = 0;
}

int interp_bridge_rb_state_size(void) { return kInterpBridgeRbStateSize; }

// One field list for both directions: save copies state -> blob, load blob -> state.
static void rb_transfer(uint8_t *blob, int save) {
  // The offsets fix the blob layout: bytes 0-3 hold the magic, 4-7 stay zero, and the table fills
  // 72-583. Moving a field makes earlier blobs load into the wrong variables.
  struct Field {
    void *p;
    size_t off, size;
  } fields[] = {
      {&g_bridge_apu_pend, 8, 8},        {&g_interp_bridge_write_epoch, 16, 8},
      {&g_bridge_volatile_reads, 24, 8}, {&g_bridge_volatile_changes, 32, 8},
      {&g_bridge_bus_master, 40, 8},     {&g_bridge_bus_xfers, 48, 4},
      {&g_bridge_in_instruction, 52, 4}, {&g_bridge_resume_pc, 56, 4},
      {&g_bridge_took_wai, 60, 4},       {&g_bridge_master_deadline, 64, 8},
      {g_bridge_volatile_table, 72, 512},
  };
  for (const Field &f : fields) {
    if (save)
      memcpy(blob + f.off, f.p, f.size);
    else
      memcpy(f.p, blob + f.off, f.size);
  }
}

void interp_bridge_rb_state_save(uint8_t *buffer) {
  if (!buffer) return;
  // Zeroed first so that bytes 4-7 and anything after the table are the same in every blob.
  memset(buffer, 0, kInterpBridgeRbStateSize);
  uint32_t magic = 0x49425253;  // "SRBI"
  memcpy(buffer, &magic, 4);
  rb_transfer(buffer, 1);
}

void interp_bridge_rb_state_load(const uint8_t *buffer) {
  if (!buffer) return;
  uint32_t magic;
  memcpy(&magic, buffer, 4);
  // A blob without the magic is ignored, and the state stays as it was.
  if (magic != 0x49425253) return;
  // The cast is there because rb_transfer takes one pointer for both directions; a load only reads
  // the blob.
  rb_transfer((uint8_t *)buffer, 0);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Trace output and the bad-bank trap
// ---------------------------------------------------------------------------------------

void interp_bridge_dump_trace(uint32_t entry_pc, const InterpBridgeTraceEntry *head, int head_count,
                              const InterpBridgeTraceEntry *ring, long total_steps) {
  fprintf(stderr, "[interp_trace] BAIL entry=$%06X total_steps=%ld\n", entry_pc, total_steps);
  fprintf(stderr, "[interp_trace] entry path:\n");
  for (int i = 0; i < head_count; i++)
    fprintf(stderr, "    [%d] $%06X op=$%02X\n", i, head[i].pc, head[i].op);
  if (!ring) return;
  // The ring holds the last 256 steps at step mod 256, and at most 48 are shown: after 1,000
  // steps, steps 952-999 come from slots 184-231.
  long shown = total_steps < 48 ? total_steps : 48;
  fprintf(stderr, "[interp_trace] last %ld steps (the spin):\n", shown);
  for (long i = total_steps - shown; i < total_steps; i++) {
    const InterpBridgeTraceEntry &e = ring[i % 256];
    fprintf(stderr, "    $%06X op=$%02X\n", e.pc, e.op);
  }
}

void interp_bridge_trap_badpb(uint32_t pc, uint8_t op, uint16_t s, uint32_t entry_pc,
                              const InterpBridgeTraceEntry *head, int head_count,
                              const InterpBridgeTraceEntry *ring, long total_steps) {
  uint8_t pb = (uint8_t)(pc >> 16);
  // Only a program bank of $40-$7D or $C0-$FF stops the program; any other bank returns at once.
  if (!((pb >= 0x40 && pb <= 0x7D) || pb >= 0xC0)) return;
  fprintf(stderr,
          "[trap-badpb] interp entered PB=$%02X at pc=$%06X op=$%02X frame=%d sp=$%04X — corrupted "
          "control transfer\n",
          pb, pc, op, snes_frame_counter, s);
  // The recent-steps ring is printed only with LUMACART_INTERP_TRACE set; the entry path is always
  // printed.
  interp_bridge_dump_trace(entry_pc, head, head_count, interp_bridge_diag()->trace ? ring : NULL,
                           total_steps);
  fflush(stderr);
  // stderr is flushed before exit code 43, so the whole report is written.
  exit(43);
}
