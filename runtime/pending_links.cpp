// Stand-ins for runtime functions whose modules have not landed yet, so that generated code
// and the contract links and runs today. Each definition here is removed when its real one
// lands; each gives the simplest sound behaviour: no scheduler, no deadline, no bounce, and an
// interpreter tier that runs nothing and leaves the stack as a balanced return would.
#include "runtime/bus.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "runtime/interp_tier.h"

// ---- interpreter bridge: no scheduler run is ever in progress ----
int interp_bridge_lle_master_deadline_reached(CpuContext *ctx) { return 0; }
ZevazeResult interp_bridge_lle_yield_unwind(CpuContext *ctx, uint32_t resume_pc) { return kZevazeYield; }
int interp_bridge_in_lle_scheduler(void) { return 0; }
int interp_bridge_return_targets_owner(uint16_t s_before, uint16_t s_after) { return 0; }
int interp_bridge_has_direct_paired_bounce(void) { return 0; }

// ---- interpreter tiers: run nothing, settle S as a bailed run does ----
ZevazeResult interp_tier_dispatch(CpuContext *ctx, uint32_t pc) { return 0; }
ZevazeResult interp_tier_dispatch_tail(CpuContext *ctx, uint32_t target, uint32_t site,
                                       uint16_t exit_s, uint8_t frame_size) {
  ctx->s = (uint16_t)(exit_s + frame_size);
  return 0;
}
ZevazeResult interp_tier_dispatch_balanced(CpuContext *ctx, uint32_t target, uint32_t site,
                                           uint16_t exit_s, uint8_t frame_size) {
  ctx->s = (uint16_t)(exit_s + frame_size);
  return 0;
}
ZevazeResult interp_tier_dispatch_rewritten_return(CpuContext *ctx, uint32_t target,
                                                   uint32_t site) {
  return 0;
}
ZevazeResult interp_tier_dispatch_popped_return(CpuContext *ctx, uint32_t target, uint32_t site,
                                                uint16_t restore_s) {
  ctx->s = restore_s;
  return 0;
}
ZevazeResult interp_tier_run_call_frame(CpuContext *ctx, uint32_t target, uint32_t site,
                                        int pushed_bytes, uint32_t *out_return_pc) {
  ctx->s = (uint16_t)(ctx->s + pushed_bytes);
  return 0;
}
ZevazeResult interp_tier_run_call(CpuContext *ctx, uint32_t target, uint32_t site) {
  return interp_tier_run_call_frame(ctx, target, site, 2, NULL);
}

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
