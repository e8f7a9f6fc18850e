// Game registration and console construction; see runtime/rtl_game.h.
#include "runtime/rtl_game.h"

#include <stdlib.h>
#include <string.h>

#include "hw/cart.h"
#include "hw/dma.h"
#include "hw/msu1.h"
#include "hw/ppu.h"
#include "hw/rom_load.h"
#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/cpu_context.h"
#include "runtime/host_regs.h"
#include "runtime/tier2.h"

const RtlGameInfo *g_rtl_game_info;
uint8_t *g_rom;
uint8_t *g_sram;
int g_sram_size;

// Set once per process and never cleared, so a later RtlRegisterGame call cannot register the
// manifest writer with atexit a second time.
static uint8_t s_exit_handler_registered;

void RtlRegisterGame(const RtlGameInfo *info) {
  g_rtl_game_info = info;
  // A null record or a zero default turns the default off. The enabled check below reads the
  // capture state after this default has been passed on.
  tier2_capture_set_default_enabled(info && info->tier2_capture_default != 0);
  msu1_init();
  if (tier2_capture_enabled() && !s_exit_handler_registered) {
    s_exit_handler_registered = 1;
    // The handler looks up the title only at exit, so the manifest gets the title of whichever
    // record is registered then.
    atexit(rtl_write_coverage_manifest_at_exit);
  }
}

const char *rtl_game_title(void) {
  if (!g_rtl_game_info || !g_rtl_game_info->title) return "unknown";
  return g_rtl_game_info->title;
}

void rtl_write_coverage_manifest_at_exit(void) { Tier2CoverageWriteDefaultManifest(rtl_game_title()); }

int rtl_coverage_exit_handler_registered(void) { return s_exit_handler_registered; }

Snes *SnesInit(const uint8_t *rom, size_t length) {
  Snes *snes = snes_init(g_ram);
  // This is set before the null check, so a failed build leaves g_snes null rather than pointing
  // at an earlier console.
  g_snes = snes;
  g_rom = NULL;  // an earlier console's ROM is not this one's
  if (!snes) return NULL;
  cpu_state_init(&g_cpu, g_ram);
  // The cartridge reads its master clock from g_cpu, so cpu_state_init above must run before this.
  cart_set_master_clock_source(snes->cart, &g_cpu.block_start_clock);
  g_snes_cpu = snes->cpu;
  g_ppu = snes->ppu;
  g_dma = snes->dma;
  const RtlGameInfo *info = g_rtl_game_info;
  if (length) {
    if (!snes_loadRom(snes, rom, length)) return NULL;
    g_rom = snes->cart->rom;
    if (info && info->on_rom_loaded) info->on_rom_loaded();
    snes_reset(snes, true);
    rtl_reset_host_pacing();
    // After the hard reset and the pacing reset, the console's clock starts from the CPU context's
    // clock.
    snes->master_clock = g_cpu.master_clock;
    SnesEnterNativeMode();
  } else {
    Cart *cart = snes->cart;
    // If calloc fails, the cartridge keeps its old RAM and null is returned before g_sram is
    // updated.
    uint8_t *ram = (uint8_t *)calloc(1, 2048);
    if (!ram) return NULL;
    free(cart->ram);
    cart->ram = ram;
    cart->ram_size = 2048;
    if (info && info->on_rom_loaded) info->on_rom_loaded();
    ppu_reset(snes->ppu);
    dma_reset(snes->dma);
  }
  // Only the two success paths reach here, so an early null return leaves g_sram and g_sram_size
  // as they were.
  g_sram = snes->cart->ram;
  g_sram_size = (int)snes->cart->ram_size;
  return snes;
}
