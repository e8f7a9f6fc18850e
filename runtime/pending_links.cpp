// Stand-ins for runtime functions whose modules have not landed yet, so that generated code
// and the contract links and runs today. Each definition here is removed when its real one
// lands; each gives the simplest sound behaviour: no scheduler, no deadline, no bounce, and an
// interpreter tier that runs nothing and leaves the stack as a balanced return would.
#include "runtime/bus.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "runtime/interp_tier.h"

// ---- bus: work RAM only; other reads give the open-bus latch, other writes are dropped ----
int g_wlog_active;
int g_wlog_configured;

static uint8_t *wram_byte(CpuContext *ctx, uint8_t bank, uint16_t addr) {
  if (!ctx->wram) return NULL;
  if (bank == 0x7E) return &ctx->wram[addr];
  if (bank == 0x7F) return &ctx->wram[0x10000 + addr];
  if (!(bank & 0x40) && addr < 0x2000) return &ctx->wram[addr];
  return NULL;
}
uint8_t cpu_read8(CpuContext *ctx, uint8_t bank, uint16_t addr) {
  uint8_t *p = wram_byte(ctx, bank, addr);
  if (p) ctx->open_bus = *p;
  return ctx->open_bus;
}
uint16_t cpu_read16(CpuContext *ctx, uint8_t bank, uint16_t addr) {
  uint8_t lo = cpu_read8(ctx, bank, addr);
  return (uint16_t)(lo | cpu_read8(ctx, bank, (uint16_t)(addr + 1)) << 8);
}
uint8_t cpu_write8(CpuContext *ctx, uint8_t bank, uint16_t addr, uint8_t value) {
  ctx->open_bus = value;
  uint8_t *p = wram_byte(ctx, bank, addr);
  if (p) *p = value;
  return 0;
}
uint8_t cpu_write16(CpuContext *ctx, uint8_t bank, uint16_t addr, uint16_t value) {
  cpu_write8(ctx, bank, addr, (uint8_t)value);
  cpu_write8(ctx, bank, (uint16_t)(addr + 1), (uint8_t)(value >> 8));
  return 0;
}
const char *cpu_dbg_funcname(const char *name) { return name; }
int wlog_scope_available(void) { return 0; }
void wlog_scope_enter(const char *name) {}
void wlog_scope_exit(void) {}

// ---- sound pacing: no frame timeline, no extended timing ----
uint64_t g_apu_last_sync_master;
int rtl_apu_frame_timeline_active(void) { return 0; }
int rtl_apu_extended_frame_timing(void) { return 0; }

// ---- bus timing: every access at the work-RAM speed ----
int cpu_region_speed(uint32_t addr24) { return 8; }

// ---- game registration and the tier-2 journal: no title, nothing journalled ----
const char *rtl_game_title(void) { return "unknown"; }
int tier2_capture_append_discovery(const char *title, uint32_t site, uint32_t target,
                                   const char *entry_mx, const char *kind, int outcome, int frame) {
  return 1;
}
