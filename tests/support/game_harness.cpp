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
static void on_reg_write(uint16_t addr, uint8_t value) { push_event(addr, value, nullptr); }

// ---- run-time stand-ins ----
typedef struct GhStubSlot {
  uint32_t addr;
  int kind;        // kGhRts / kGhRtl, or 0 for a test's own function
  ZevazeFn *fn;
  char names[4][20];
} GhStubSlot;
static GhStubSlot s_stubs[kGhStubSlots];
static int s_stub_count;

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
  return 1;
}

void gh_console_stop(void) {
  gh_stubs_clear();
  cpu_set_reg_write_observer(nullptr);
  s_recording = false;
  if (!s_snes) return;
  if (g_snes == s_snes) g_snes = nullptr;
  snes_free(s_snes);
  s_snes = nullptr;
}

Snes *gh_snes(void) { return s_snes; }

static uint32_t wram_offset(uint32_t addr24) {
  uint8_t bank = (uint8_t)(addr24 >> 16);
  if (bank == 0x7F) return 0x10000u + (addr24 & 0xFFFF);
  if (bank == 0x7E) return addr24 & 0xFFFF;
  return addr24 & 0x1FFF;
}
void gh_poke(uint32_t addr24, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) {
    g_ram[wram_offset(addr24)] = b;
    addr24 = (addr24 & 0xFF0000u) | ((addr24 + 1) & 0xFFFF);
  }
}
uint8_t gh_peek(uint32_t addr24) { return g_ram[wram_offset(addr24)]; }
uint16_t gh_peek16(uint32_t addr24) {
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
  if (index < 512) return (uint8_t)(s_snes->ppu->oam[index >> 1] >> ((index & 1) * 8));
  return s_snes->ppu->oam_high[(index - 512) & 31];
}

void gh_push_interrupt_frame(void) {
  cpu_pack_flags(&g_cpu);
  if (!g_cpu.flag_e) zv_push8(&g_cpu, g_cpu.pb);
  zv_push8(&g_cpu, 0);
  zv_push8(&g_cpu, 0);
  zv_push8(&g_cpu, g_cpu.p);
}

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
