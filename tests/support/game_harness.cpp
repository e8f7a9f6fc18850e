#include "tests/support/game_harness.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <utility>

#include "hw/cart.h"
#include "hw/ppu.h"
#include "runtime/bus.h"
#include "runtime/watchdog.h"
#include "runtime/zevaze_stack.h"

// s_rom is the image the cartridge loads from at start; s_snes is the console, null while stopped.
static uint8_t s_rom[kGhRomSize];
static GhEvent s_log[kGhLogCapacity];
static int s_log_count;
static bool s_recording;
static Snes *s_snes;

static void push_event(uint16_t addr, uint8_t value, const char *stub, uint8_t mx = 0) {
  if (!s_recording || s_log_count >= kGhLogCapacity) return;
  const char *routine = stub;
  if (!routine) routine = g_zevaze_stack_top > 0 ? g_zevaze_stack[g_zevaze_stack_top - 1] : "(none)";
  s_log[s_log_count++] = GhEvent{addr, value, stub != nullptr, mx, routine};
}
// The state guard's records (one guard at a time).
enum { kGuardLogCapacity = 1 << 16 };
// Snapshot of work RAM, VRAM, OAM and CGRAM, plus logs of stores and register writes. Each log is
// capped at kGuardLogCapacity entries, and later ones are not recorded.
struct GuardState {
  bool active;
  uint16_t free_stack_top;  // work RAM $0100 up to here is the free stack
  uint8_t wram[0x20000];
  uint16_t vram[0x8000];
  uint16_t oam[256];
  uint8_t oam_high[32];
  uint16_t cgram[256];
  int stores, regs;
  uint32_t store_addr[kGuardLogCapacity];
  uint8_t store_value[kGuardLogCapacity];
  uint16_t reg_addr[kGuardLogCapacity];
  uint8_t reg_value[kGuardLogCapacity];
};
// Allocated by the first guard and reused by every later one.
static GuardState *s_guard;

static void on_reg_write(uint16_t addr, uint8_t value) {
  push_event(addr, value, nullptr);
  if (s_guard && s_guard->active && s_guard->regs < kGuardLogCapacity) {
    s_guard->reg_addr[s_guard->regs] = addr;
    s_guard->reg_value[s_guard->regs++] = value;
  }
}
// offset indexes the 128 KiB work RAM, so adding 0x7E0000 gives its $7E or $7F address.
static void on_wram_write(uint32_t offset, uint8_t value) {
  if (s_guard && s_guard->active && s_guard->stores < kGuardLogCapacity) {
    s_guard->store_addr[s_guard->stores] = 0x7E0000u + offset;
    s_guard->store_value[s_guard->stores++] = value;
  }
}

// ---- run-time stand-ins ----
typedef struct GhStubSlot {
  // names holds one generated routine name per m/x flag pair, indexed by zv_mx.
  uint32_t addr;
  int kind;        // kGhRts / kGhRtl, or 0 for a test's own function
  ZevazeFn *fn;
  char names[4][20];
} GhStubSlot;
static GhStubSlot s_stubs[kGhStubSlots];
static int s_stub_count;

// One instantiation per slot, because ZevazeFn carries no slot index. It enters a frame under the
// name for the current flags, charges 6 cycles, logs a stub event, and returns by RTS or RTL as
// the slot's kind says.
template <int N>
static ZevazeResult gh_stub_slot(CpuContext *ctx) {
  GhStubSlot *slot = &s_stubs[N];
  int mx = zv_mx(ctx);
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, slot->names[mx], slot->addr, 0));
  ZV_CHARGE(6);
  gh_record_stub(slot->names[mx], ctx);
  return zv_return(ctx, &zv_frame, slot->kind, slot->addr);
}
// Builds, once, an array of every slot function so gh_override can index it by slot.
template <int... N>
static ZevazeFn *const *gh_slot_table(std::integer_sequence<int, N...>) {
  static ZevazeFn *const table[] = {gh_stub_slot<N>...};
  return table;
}
static ZevazeFn *const *const s_slot_fns = gh_slot_table(std::make_integer_sequence<int, kGhStubSlots>{});

static ZevazeFn *gh_override(uint32_t target, int mx) {
  for (int i = 0; i < s_stub_count; i++)
    if (s_stubs[i].addr == target) return s_stubs[i].kind ? s_slot_fns[i] : s_stubs[i].fn;
  return nullptr;
}
// An address that already has a slot reuses it, and a new address takes the next one. When the
// slots run out, an expectation fails and nothing is added. For 0x008058, mx 3 is named
// "bank_00_8058_M1X1".
static void gh_add_stub(uint32_t addr24, int kind, ZevazeFn *fn) {
  addr24 &= 0xFFFFFF;
  int i = 0;
  while (i < s_stub_count && s_stubs[i].addr != addr24) i++;
  EXPECT_LT(i, (int)kGhStubSlots) << "too many stand-ins";
  if (i >= kGhStubSlots) return;
  if (i == s_stub_count) s_stub_count++;
  GhStubSlot *slot = &s_stubs[i];
  slot->addr = addr24;
  slot->kind = kind;
  slot->fn = fn;
  for (int mx = 0; mx < 4; mx++)
    snprintf(slot->names[mx], sizeof slot->names[mx], "bank_%02X_%04X_M%cX%c", addr24 >> 16,
             addr24 & 0xFFFF, '0' + (mx >> 1), '0' + (mx & 1));
  g_zv_call_override = gh_override;
}
void gh_stub(uint32_t addr24, int return_kind) {
  EXPECT_TRUE(return_kind == kGhRts || return_kind == kGhRtl);
  gh_add_stub(addr24, return_kind == kGhRtl ? kGhRtl : kGhRts, nullptr);
}
void gh_stub_fn(uint32_t addr24, ZevazeFn *fn) { gh_add_stub(addr24, 0, fn); }
void gh_stubs_clear(void) {
  s_stub_count = 0;
  g_zv_call_override = nullptr;
}

void gh_reset(void) {
  gh_stubs_clear();
  memset(s_rom, 0, sizeof s_rom);
  s_log_count = 0;
}

void gh_put_byte(uint8_t bank, uint16_t addr, uint8_t value) {
  // Cartridge layout: each bank's $8000-$FFFF maps to the next 32 KiB of image, and bank bit 7 is
  // ignored. For example, $81:9000 gives 1*0x8000 + 0x1000 = 0x9000.
  uint32_t off = (uint32_t)(bank & 0x7F) * 0x8000u + (uint32_t)(addr - 0x8000);
  EXPECT_GE(addr, 0x8000) << "ROM bytes live at $8000-$FFFF";
  EXPECT_LT(off, (uint32_t)kGhRomSize);
  if (addr < 0x8000 || off >= (uint32_t)kGhRomSize) return;
  s_rom[off] = value;
  // The cartridge holds its own copy once the console is built.
  if (s_snes && s_snes->cart->rom && off < s_snes->cart->rom_size) s_snes->cart->rom[off] = value;
}
void gh_put(uint8_t bank, uint16_t addr, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) gh_put_byte(bank, addr++, b);
}

// Any earlier console is stopped first. It returns 0 if the console cannot be built or the
// cartridge does not load, and the observers are installed only on success. The CPU starts in
// native mode with 8-bit accumulator and index, the stack at $01FF, and direct page and both banks
// at zero.
int gh_console_start(void) {
  gh_console_stop();
  memset(g_ram, 0, sizeof g_ram);
  s_snes = snes_init(g_ram);
  if (!s_snes) return 0;
  if (cart_load(s_snes->cart, kCartLoRom, s_rom, kGhRomSize, kGhSramSize) != 1) return 0;
  snes_reset(s_snes, true);
  g_snes = s_snes;
  g_snes_beam_hold = 0;
  cpu_state_init(&g_cpu, g_ram);
  g_cpu.flag_e = 0;
  g_cpu.flag_m = g_cpu.flag_x = 1;
  g_cpu.s = 0x01FF;
  g_cpu.d = 0;
  g_cpu.db = 0;
  g_cpu.pb = 0;
  g_cpu.pushed_return_size = 0;
  zevaze_stack_reset();
  WatchdogFrameStart();
  cpu_set_reg_write_observer(on_reg_write);
  cpu_set_wram_write_observer(on_wram_write);
  return 1;
}

// Hooks and observers are cleared even when no console is running. g_snes is cleared only if it
// still points at this console.
void gh_console_stop(void) {
  gh_stubs_clear();
  cpu_set_reg_write_observer(nullptr);
  cpu_set_wram_write_observer(nullptr);
  s_recording = false;
  if (s_guard) s_guard->active = false;
  if (!s_snes) return;
  if (g_snes == s_snes) g_snes = nullptr;
  snes_free(s_snes);
  s_snes = nullptr;
}

Snes *gh_snes(void) { return s_snes; }

// Banks $7E and $7F address the full 128 KiB. Any other bank reads the first 8 KiB: $7F:1234 gives
// 0x11234, and $00:0042 gives 0x42.
static uint32_t wram_offset(uint32_t addr24) {
  uint8_t bank = (uint8_t)(addr24 >> 16);
  if (bank == 0x7F) return 0x10000u + (addr24 & 0xFFFF);
  if (bank == 0x7E) return addr24 & 0xFFFF;
  return addr24 & 0x1FFF;
}
void gh_poke(uint32_t addr24, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) {
    g_ram[wram_offset(addr24)] = b;
    // The address wraps within its bank, so $7E:FFFF is followed by $7E:0000, not $7F:0000.
    addr24 = (addr24 & 0xFF0000u) | ((addr24 + 1) & 0xFFFF);
  }
}
uint8_t gh_peek(uint32_t addr24) { return g_ram[wram_offset(addr24)]; }
uint16_t gh_peek16(uint32_t addr24) {
  // Little-endian, with the high byte from the next address in the same bank.
  return (uint16_t)(gh_peek(addr24) | gh_peek((addr24 & 0xFF0000u) | ((addr24 + 1) & 0xFFFF)) << 8);
}

void gh_record(bool on) {
  s_recording = on;
  if (on) s_log_count = 0;
}
int gh_log_count(void) { return s_log_count; }
const GhEvent *gh_log(void) { return s_log; }
void gh_record_stub(const char *name, const CpuContext *ctx) {
  push_event(ctx->d, ctx->db, name, (uint8_t)((ctx->flag_m & 1) << 1 | (ctx->flag_x & 1)));
}

// A negative from starts at 0. The result is an event index, or -1, so searches can chain by
// passing the last index plus one.
int gh_find_write(uint16_t addr, int from) {
  for (int i = from < 0 ? 0 : from; i < s_log_count; i++)
    if (!s_log[i].is_stub && s_log[i].addr == addr) return i;
  return -1;
}
int gh_find_stub(const char *prefix, int from) {
  size_t n = strlen(prefix);
  for (int i = from < 0 ? 0 : from; i < s_log_count; i++)
    if (s_log[i].is_stub && strncmp(s_log[i].routine, prefix, n) == 0) return i;
  return -1;
}
int gh_count_writes(uint16_t lo, uint16_t hi) {
  int n = 0;
  for (int i = 0; i < s_log_count; i++)
    if (!s_log[i].is_stub && s_log[i].addr >= lo && s_log[i].addr <= hi) n++;
  return n;
}

uint16_t gh_vram(uint16_t word) { return s_snes ? s_snes->ppu->vram[word & 0x7FFF] : 0; }
void gh_vram_fill(uint16_t word, int count, uint16_t value) {
  for (int i = 0; s_snes && i < count; i++) s_snes->ppu->vram[(word + i) & 0x7FFF] = value;
}
uint16_t gh_cgram(uint16_t colour) { return s_snes ? s_snes->ppu->cgram[colour & 0xFF] : 0; }
uint8_t gh_oam_byte(uint16_t index) {
  if (!s_snes) return 0;
  // Indices 0-511 are the low table, two per 16-bit word with the even index as the low byte, so
  // index 5 is the high byte of word 2. Indices 512-543 are the high table.
  if (index < 512) return (uint8_t)(s_snes->ppu->oam[index >> 1] >> ((index & 1) * 8));
  return s_snes->ppu->oam_high[(index - 512) & 31];
}

// Pushes the program bank (native mode only), then a zero return address, then the flags packed by
// cpu_pack_flags, in the order of an interrupt frame.
void gh_push_interrupt_frame(void) {
  cpu_pack_flags(&g_cpu);
  if (!g_cpu.flag_e) zv_push8(&g_cpu, g_cpu.pb);
  zv_push8(&g_cpu, 0);
  zv_push8(&g_cpu, 0);
  zv_push8(&g_cpu, g_cpu.p);
}

// Consecutive events of the same routine collapse into one entry, but every stub event is listed.
// Names of the bank_ form are shortened to their four address digits, so a log of 8058, 8058, 8060
// becomes "8058 8060". Output stops or truncates at size.
void gh_routine_sequence(char *out, int size) {
  int len = 0;
  const char *last = nullptr;
  if (size > 0) out[0] = 0;
  for (int i = 0; i < s_log_count && len < size - 1; i++) {
    const char *r = s_log[i].routine;
    if (last && strcmp(last, r) == 0 && !s_log[i].is_stub) continue;
    last = r;
    // "bank_BB_AAAA_MmXx" -> "AAAA"
    const char *shown = r;
    char buf[8];
    if (strncmp(r, "bank_", 5) == 0 && strlen(r) >= 12) {
      memcpy(buf, r + 8, 4);
      buf[4] = 0;
      shown = buf;
    }
    len += snprintf(out + len, (size_t)(size - len), "%s%s", len ? " " : "", shown);
  }
}

// ---- the state guard ----
GhStateGuard::GhStateGuard() {
  if (!s_guard) s_guard = new GuardState();  // kept for the process: about 1 MiB
  EXPECT_FALSE(s_guard->active) << "one state guard at a time";
  EXPECT_NE(s_snes, nullptr) << "make the guard after gh_console_start";
  // Without a console the guard stays inactive, so the observers record nothing and expect_only
  // returns early.
  s_guard->active = s_snes != nullptr;
  s_guard->free_stack_top = g_cpu.s < 0x01FF ? g_cpu.s : 0x01FF;  // the game's stack is page 1
  s_guard->stores = s_guard->regs = 0;
  memcpy(s_guard->wram, g_ram, sizeof s_guard->wram);
  if (!s_snes) return;
  memcpy(s_guard->vram, s_snes->ppu->vram, sizeof s_guard->vram);
  memcpy(s_guard->oam, s_snes->ppu->oam, sizeof s_guard->oam);
  memcpy(s_guard->oam_high, s_snes->ppu->oam_high, sizeof s_guard->oam_high);
  memcpy(s_guard->cgram, s_snes->ppu->cgram, sizeof s_guard->cgram);
  // Re-installed: a test may have replaced the observers after the console start.
  cpu_set_reg_write_observer(on_reg_write);
  cpu_set_wram_write_observer(on_wram_write);
}
GhStateGuard::~GhStateGuard() { s_guard->active = false; }

// Ranges are inclusive at both ends.
static bool named_in(std::initializer_list<GhCells> named, GhSpace space, uint32_t a) {
  for (const GhCells &c : named)
    if (c.space == space && a >= c.lo && a <= c.hi) return true;
  return false;
}
// A work-RAM cell's 24-bit address from its offset; the low mirror ($00:0000-$1FFF) is named
// by either form.
static bool wram_named(std::initializer_list<GhCells> named, uint32_t offset) {
  if (named_in(named, kGhWram, 0x7E0000u + offset)) return true;
  return offset < 0x2000 && named_in(named, kGhWram, offset);
}

// Compares each memory with the snapshot, naming up to kShown stray cells per memory and then
// giving a total. Page-one stack cells from $0100 up to the stack top at guard time are exempt.
// Every unnamed register write is reported, with no cap.
void GhStateGuard::expect_only(std::initializer_list<GhCells> named) const {
  if (!s_guard || !s_snes) return;
  const GuardState &g = *s_guard;
  enum { kShown = 6 };
  int stray = 0;
  for (uint32_t i = 0; i < sizeof g.wram; i++) {
    if (g_ram[i] == g.wram[i] || wram_named(named, i)) continue;
    if (i >= 0x0100 && i <= g.free_stack_top) continue;
    if (stray++ < kShown)
      ADD_FAILURE() << "work RAM $" << std::hex << 0x7E0000u + i << " changed from $" << (int)g.wram[i]
                    << " to $" << (int)g_ram[i] << " (not named)";
  }
  if (stray > kShown) ADD_FAILURE() << stray << " work-RAM cells changed that were not named";
  // A store of the value a cell already held changes nothing, but it is still a stray write.
  stray = 0;
  // Cells whose value changed were reported above, so this pass reports only unnamed stores whose
  // cell ended with its old value.
  for (int i = 0; i < g.stores; i++) {
    uint32_t off = wram_offset(g.store_addr[i]);
    if (g_ram[off] != g.wram[off] || wram_named(named, off) || (off >= 0x0100 && off <= g.free_stack_top)) continue;
    if (stray++ < kShown)
      ADD_FAILURE() << "work RAM $" << std::hex << g.store_addr[i] << " stored with $" << (int)g.store_value[i]
                    << " (store " << std::dec << i << ", not named)";
  }
  struct Mem {
    const char *what;
    GhSpace space;
    const uint16_t *before, *now;
    uint32_t n;
  } mems[] = {{"VRAM word", kGhVram, g.vram, s_snes->ppu->vram, 0x8000},
              {"CGRAM colour", kGhCgram, g.cgram, s_snes->ppu->cgram, 256}};
  for (const Mem &m : mems) {
    stray = 0;
    for (uint32_t i = 0; i < m.n; i++) {
      if (m.before[i] == m.now[i] || named_in(named, m.space, i)) continue;
      if (stray++ < kShown)
        ADD_FAILURE() << m.what << " $" << std::hex << i << " changed from $" << m.before[i] << " to $"
                      << m.now[i] << " (not named)";
    }
    if (stray > kShown) ADD_FAILURE() << stray << " " << m.what << "s changed that were not named";
  }
  stray = 0;
  // 544 bytes is the 512 low-table bytes plus 32 high-table bytes.
  for (uint32_t i = 0; i < 544; i++) {
    uint8_t before = i < 512 ? (uint8_t)(g.oam[i >> 1] >> ((i & 1) * 8)) : g.oam_high[i - 512];
    if (before == gh_oam_byte((uint16_t)i) || named_in(named, kGhOam, i)) continue;
    if (stray++ < kShown)
      ADD_FAILURE() << "OAM byte " << std::dec << i << " changed from $" << std::hex << (int)before << " to $"
                    << (int)gh_oam_byte((uint16_t)i) << " (not named)";
  }
  if (stray > kShown) ADD_FAILURE() << stray << " OAM bytes changed that were not named";
  for (int i = 0; i < g.regs; i++)
    if (!named_in(named, kGhRegs, g.reg_addr[i]))
      ADD_FAILURE() << "register $" << std::hex << g.reg_addr[i] << " written with $" << (int)g.reg_value[i]
                    << " (write " << std::dec << i << ", not named)";
}

// These accessors read the single shared guard, and the index is not checked against the count.
int GhStateGuard::store_count(void) const { return s_guard->stores; }
uint32_t GhStateGuard::store_addr(int i) const { return s_guard->store_addr[i]; }
uint8_t GhStateGuard::store_value(int i) const { return s_guard->store_value[i]; }
// The address is normalised through wram_offset, so $00:0042 and $7E:0042 find the same store.
int GhStateGuard::find_store(uint32_t addr24, int from) const {
  uint32_t want = 0x7E0000u + wram_offset(addr24);
  for (int i = from < 0 ? 0 : from; i < s_guard->stores; i++)
    if (s_guard->store_addr[i] == want) return i;
  return -1;
}
// Each cell's first store must come after the first store of the previous cell found. A missing
// cell fails and is left out of the chain.
void GhStateGuard::expect_store_order(std::initializer_list<uint32_t> cells) const {
  int last = -1;
  uint32_t last_cell = 0;
  for (uint32_t c : cells) {
    int at = find_store(c);
    EXPECT_GE(at, 0) << "no store to $" << std::hex << c;
    if (at >= 0 && last >= 0) {
      EXPECT_GT(at, last) << "$" << std::hex << c << " stored before $" << last_cell;
    }
    if (at >= 0) {
      last = at;
      last_cell = c;
    }
  }
}
int GhStateGuard::reg_count(void) const { return s_guard->regs; }
uint16_t GhStateGuard::reg_addr(int i) const { return s_guard->reg_addr[i]; }
uint8_t GhStateGuard::reg_value(int i) const { return s_guard->reg_value[i]; }
