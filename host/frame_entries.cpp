// The game frame entries. See host/frame_entries.h.
#include "host/frame_entries.h"

#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "game/entry_aliases.h"
#include "hw/cart.h"
#include "hw/cpu_regs.h"
#include "hw/dma.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "runtime/bus.h"
#include "runtime/cpu_context.h"
#include "runtime/host_regs.h"
#include "runtime/interp_bridge.h"
#include "runtime/rtl_game.h"

// Program addresses and the handshake value passed to interp_bridge_run_scheduler; kResetPc is
// used only on the first call.
enum { kMainLoopPc = 0x00803A, kResetPc = 0x008000, kFrameHandshake = 0x0040 };

static HovraRecords *s_records;
static HovraLayers *s_layers;
// s_boot_done is set once the reset code has run, and s_started after the first call, which only
// boots.
static bool s_boot_done;
static bool s_started;

void HovraSetRecords(HovraRecords *book) { s_records = book; }
void HovraSetLayers(HovraLayers *layers) { s_layers = layers; }
HovraLayers *HovraGetLayers(void) { return s_layers; }
// Leaves the records and layers pointers as they are.
void HovraFrameEntriesResetForTests(void) {
  s_boot_done = false;
  s_started = false;
}

// Writes at S in bank 0, then moves S down, so S always points at the next free byte.
static void push8(uint8_t v) {
  cpu_write8(&g_cpu, 0, g_cpu.s, v);
  g_cpu.s = (uint16_t)(g_cpu.s - 1);
}

// Packs the separate flags into P (N at bit 7 down to C at bit 0) and keeps it in g_cpu.p. It then
// pushes a 65816 interrupt frame: the program bank (native mode only), a zero 16-bit return
// address, then P.
void HovraPushInterruptFrame(void) {
  const CpuContext &c = g_cpu;
  uint8_t p = (uint8_t)((c.flag_n ? 0x80 : 0) | (c.flag_v ? 0x40 : 0) | (c.flag_m ? 0x20 : 0) | (c.flag_x ? 0x10 : 0) |
                        (c.flag_d ? 0x08 : 0) | (c.flag_i ? 0x04 : 0) | (c.flag_z ? 0x02 : 0) | (c.flag_c ? 0x01 : 0));
  g_cpu.p = p;
  if (!g_cpu.flag_e) push8(g_cpu.pb);
  push8(0x00);
  push8(0x00);
  push8(p);
}

static bool in_set(int r, std::initializer_list<int> set) {
  for (int v : set)
    if (v == r) return true;
  return false;
}

// Checks x and screen3 first; hud_active then depends on the mode byte m, and the other flags
// follow from it. Without hud_active, hud_by_oam_ranges and anchor_hud stay false. Example: m 2, s
// 0, byte $5C 2, h 0, r 0 set hud_active, race_hud_tags, oam_whole_upload and anchor_hud, and
// leave the rest clear.
HovraLayerFlags HovraComputeLayerFlags(const uint8_t *wram) {
  const bool l1 = wram[0x5C] == 1, l3 = wram[0x5C] < 3;
  const int m = wram[0x54], s = wram[0x55], t = wram[0x56];
  const bool h = wram[0x50] != 0, p = (wram[0x5F] & 4) != 0;
  const int r = wram[0xC3], k = wram[0xCF];
  const bool x = l1 && wram[0x81] == 1 && ((m == 0 && s <= 2) || (m == 1 && s == 0));
  const bool screen3 = m == 3 && l1 && (s <= 3 || s == 5);
  HovraLayerFlags f = {};
  bool f0 = false;
  if (x) f0 = true;
  else if (m == 3) f0 = screen3;
  else if (m == 2) {
    if (s <= 1) f0 = l3;
    else if (l1 && s == 2 && t == 0 && !h && !p) f0 = true;
    else if (l1 && s >= 2 && s <= 6 && p) {
      if (r == 64) f0 = true;
      else if (in_set(r, {0, 8, 9, 17, 32, 33, 34, 35, 128})) f0 = h;
    }
  }
  const bool f2 = !h;
  bool f3 = false;
  if (m == 2) f3 = s <= 1 ? l3 : (l1 && s == 2 && t == 0 && !h && !p);
  const bool f4 = m == 2 ? (f0 && r == 17) : screen3;
  const bool f5 = x || screen3;
  const bool f6 = m == 2 && f0 && r == 64 && (!h || k > 6);
  const bool w = m == 2 && f0;
  bool f1 = false, f7 = false;
  if (!f0) {
  } else if ((h || f6) && !f5 && !f3) {
    f1 = r != 17;
    f7 = r != 17 || m == 2;
  } else if (h) {
    f7 = w && (r == 17 || r == 64);
  } else {
    f7 = f4 || f3 || (w && r == 64);
  }
  f.hud_active = f0;
  f.hud_by_oam_ranges = f1;
  f.oam_whole_upload = f2;
  f.race_hud_tags = f3;
  f.screen_hud_tags = f4;
  f.hide_wrapped_sprites = f5;
  f.keep_sprites_47_51 = f6;
  f.anchor_hud = f7;
  return f;
}

// The first call runs the reset code up to the main loop and returns without a game frame. Later
// calls set the NMI flag, push an interrupt frame, call bank_00_80D9 and run the scheduler from
// the main loop back to it. HDMA beam emulation is off throughout and then restored to its earlier
// state.
void HovraRunOneFrameOfGame(void) {
  const bool beam = g_snes && !g_snes->timing.hdma_beam_off;
  if (g_snes) snes_set_hdma_beam_enabled(g_snes, false);
  if (!s_boot_done) {
    cpu_state_init(&g_cpu, g_ram);
    interp_bridge_run_scheduler(&g_cpu, kResetPc, kMainLoopPc, kFrameHandshake);
    s_boot_done = true;
  }
  if (s_started) {
    if (s_layers) {
      // Flags, vehicles and ground are derived from WRAM before this frame's code changes it.
      s_layers->flags = HovraComputeLayerFlags(g_ram);
      // The real size: a shorter ROM (accepted unverified in a bounded or headless run) keeps the
      // vehicles inactive instead of being read past its end.
      const Cart *cart = g_snes ? g_snes->cart : NULL;
      const uint32_t rom_size = g_rom && cart && cart->rom == g_rom ? (uint32_t)cart->rom_size : 0;
      HovraVehiclesPrepare(&s_layers->vehicles, g_ram, g_rom, rom_size);
      HovraGroundPrepare(&s_layers->ground, g_ram);
    }
    if (g_snes) g_snes->timing.nmi_flag = 1;
    HovraPushInterruptFrame();
    bank_00_80D9(&g_cpu);
    interp_bridge_run_scheduler(&g_cpu, kMainLoopPc, kMainLoopPc, kFrameHandshake);
  }
  s_started = true;
  if (g_snes) snes_set_hdma_beam_enabled(g_snes, beam);
}

// ---- HDMA walker ----

static bool in_wram(const uint8_t *p) { return p >= g_ram && p < g_ram + sizeof g_ram; }
// Checks against the cart's real ROM buffer; without a cart, no pointer counts as ROM.
static bool in_rom(const uint8_t *p) {
  const Cart *cart = g_snes ? g_snes->cart : NULL;
  return cart && cart->rom && p >= cart->rom && p < cart->rom + cart->rom_size;
}
static bool readable(const uint8_t *p) { return p && (in_wram(p) || in_rom(p)); }

// Banks $7E and $7F are the two WRAM banks, and the low $2000 bytes of banks $00-$3F and $80-$BF
// mirror the start of WRAM; every other address goes to ROM. Example: $7F:0010 gives g_ram +
// $10010.
const uint8_t *SimpleHdma_SourcePtr(uint32_t addr24) {
  const uint8_t bank = (uint8_t)(addr24 >> 16);
  const uint16_t addr = (uint16_t)addr24;
  if (bank == 0x7F) return g_ram + 0x10000 + addr;
  if (bank == 0x7E) return g_ram + addr;
  if ((bank < 0x40 || (bank >= 0x80 && bank < 0xC0)) && addr < 0x2000) return g_ram + addr;
  return RomPtr(addr24 & 0xFFFFFF);
}

// Zeroing first leaves table NULL, which keeps the walker idle when there is no DMA unit or the
// channel is inactive. Bit 0x40 of mode marks indirect addressing, next to the 3-bit transfer
// mode.
void SimpleHdma_Init(SimpleHdma *w, int channel) {
  memset(w, 0, sizeof *w);
  if (g_snes) snes_set_hdma_beam_enabled(g_snes, false);
  if (!g_dma) return;
  const DmaChannel *c = &g_dma->channel[channel & 7];
  if (!c->hdma_active) return;
  w->table = SimpleHdma_SourcePtr(((uint32_t)c->a_bank << 16) | c->a_addr);
  w->counter = 0;
  w->mode = (uint8_t)((c->indirect ? 0x40 : 0) | (c->mode & 7));
  w->b_reg = c->b_addr;
  w->ind_bank = c->ind_bank;
}

// For each transfer mode: the number of bytes per transfer and the B-bus register offset of each
// byte. For example, mode 1 writes b_reg, then b_reg + 1.
static const uint8_t kPatternLen[8] = {1, 2, 2, 4, 4, 4, 2, 4};
static const uint8_t kPatternOff[8][4] = {{0}, {0, 1}, {0, 0}, {0, 0, 1, 1}, {0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0}, {0, 0, 1, 1}};

static void transfer(SimpleHdma *w) {
  const int mode = w->mode & 7;
  const bool ind = (w->mode & 0x40) != 0;
  // Indirect mode reads its data through the indirect pointer. Any pointer that leaves WRAM or ROM
  // stops the whole channel by clearing table.
  const uint8_t **src = ind ? &w->indirect : &w->table;
  for (int i = 0; i < kPatternLen[mode]; i++) {
    if (!readable(*src)) {
      w->table = NULL;
      return;
    }
    ppu_write(g_ppu, (uint8_t)(w->b_reg + kPatternOff[mode][i]), **src);
    (*src)++;
  }
}

// The low 7 counter bits count the lines left in the current entry. With bit 7 set the transfer
// repeats on every line; otherwise only the entry's first line writes. Example: count byte 3
// writes once and covers three lines, while $83 writes on all three. A zero count byte ends the
// table.
void SimpleHdma_DoLine(SimpleHdma *w) {
  if (!w->table) return;
  if (w->counter & 0x7F) {
    if (w->counter & 0x80) transfer(w);
    w->counter = (uint8_t)((w->counter & 0x80) | ((w->counter & 0x7F) - 1));
    return;
  }
  if (!readable(w->table)) {
    w->table = NULL;
    return;
  }
  w->counter = *w->table++;
  if (w->counter == 0) {
    w->table = NULL;
    return;
  }
  if (w->mode & 0x40) {
    const uint8_t *lo = w->table, *hi = w->table + 1;
    // Both address bytes must lie in the same readable area before they are read.
    if (!((in_wram(lo) && in_wram(hi)) || (in_rom(lo) && in_rom(hi)))) {
      w->table = NULL;
      return;
    }
    w->indirect = SimpleHdma_SourcePtr(((uint32_t)w->ind_bank << 16) | (uint32_t)(*lo | (*hi << 8)));
    w->table += 2;
  }
  transfer(w);
  w->counter = (uint8_t)((w->counter & 0x80) | ((w->counter & 0x7F) - 1));
}

// ---- the frame drawer ----

static int irq_line(void) { return g_snes && g_snes->timing.v_irq_enabled ? g_snes->timing.vtime : -1; }

static void backdrop_margins(HovraLayers *l, int line, uint32_t *wide, uint32_t *hud, uint32_t *scene, int width,
                             int margin) {
  if (!HovraRecordsBackdropLineAtMargin(g_hovra_records_scratch_ppu, s_records, g_ppu, line, wide, width * 4, margin))
    return;
  if (line < 1 || line > kHovraPlaneRows) return;
  l->blank_rows[line - 1] &=
      (uint8_t)~(kHovraBlankMargins398 | kHovraBlankMargins796 | kHovraClearHudMargins398 | kHovraClearHudMargins796);
  const int row = (line - 1) * width;
  for (int x = 0; x < width; x++) {
    if (x >= margin && x < margin + 256) continue;
    hud[row + x] = wide[row + x] | 0xFF000000u;
    scene[row + x] = 0;
  }
}

void HovraDrawPpuFrame(void) {
  if (!g_ppu) return;
  const bool beam = g_snes && !g_snes->timing.hdma_beam_off;
  if (g_snes) snes_set_hdma_beam_enabled(g_snes, false);
  // Starts HDMA from g_lumacart_last_hdmaen before the walkers copy each channel's table state.
  if (g_dma) dma_startDma(g_dma, g_lumacart_last_hdmaen, true);
  SimpleHdma walkers[8];
  for (int c = 0; c < 8; c++) SimpleHdma_Init(&walkers[c], c);
  int irq = irq_line();
  for (int line = 0; line <= 224; line++) {
    ppu_runLine(g_ppu, line);
    if (s_records) HovraRecordsViewLine(g_hovra_records_scratch_ppu, s_records, g_ppu, line);
    if (s_layers) {
      HovraLayers *l = s_layers;
      HovraLayersProcessLine(l, g_ppu, line, l->flags.hud_active, l->flags.hud_by_oam_ranges);
      backdrop_margins(l, line, l->wide_398, l->hud_398, l->scene_398, kHovraWidth398, kHovraMargin398);
      backdrop_margins(l, line, l->wide_796, l->hud_796, l->scene_796, kHovraWidth796, kHovraMargin796);
    }
    for (int c = 0; c < 8; c++) SimpleHdma_DoLine(&walkers[c]);
    // An IRQ line of -1 never matches. The handler may move the IRQ line or turn it off, so it is
    // read again afterwards.
    if (line == irq) {
      if (g_snes) g_snes->timing.irq_flag = 1;
      HovraPushInterruptFrame();
      bank_00_8601(&g_cpu);
      irq = irq_line();
    }
  }
  if (g_snes) snes_set_hdma_beam_enabled(g_snes, beam);
}

// The table the runtime uses to reach this game: run_one_frame steps the game and draw_ppu_frame
// renders it, and save files use the prefix "save".
const RtlGameInfo kHovraGameInfo = {
    "hovra",                 // title
    nullptr,                 // on_rom_loaded
    HovraRunOneFrameOfGame,  // run_one_frame
    HovraDrawPpuFrame,       // draw_ppu_frame
    nullptr,                 // reserved
    "save",                  // save_prefix
    nullptr,                 // save_extra
    nullptr,                 // load_extra
    nullptr,                 // after_load
    nullptr,                 // reserved
    0,                       // tier2_capture_default
    0,                       // min_snapshot_version
    nullptr,                 // rollback_extra_bound
    nullptr,                 // rollback_save_extra
    nullptr,                 // rollback_load_extra
};
