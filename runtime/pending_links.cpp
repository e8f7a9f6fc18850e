// Stand-ins for runtime functions whose modules have not landed yet, so that generated code
// and the contract links and runs today. Each definition here is removed when its real one
// lands; each gives the simplest sound behaviour: no scheduler, no deadline, no bounce, and an
// interpreter tier that runs nothing and leaves the stack as a balanced return would.
// The definitions marked weak stand in for functions of other modules that are declared but
// not built yet: a real definition linked in replaces them.
#include <stddef.h>
#include <stdint.h>

#include "runtime/apu_pacing.h"
#include "runtime/host_links.h"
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

// ---- host: no audio trace, no mod-audio voices ----
__attribute__((weak)) void audio_trace_on_pace(int consumer_fresh, uint64_t grant) {}
__attribute__((weak)) void audio_trace_on_guest_sync(int frame_boundary, uint64_t cycles) {}
__attribute__((weak)) void audio_trace_on_cpu_port_write(uint8_t port, uint8_t value) {}
__attribute__((weak)) void snes_mod_audio_stop_all(void) {}

// ---- MSU-1 off, raster record idle ----
__attribute__((weak)) int msu1_enabled(void) { return 0; }
__attribute__((weak)) uint8_t msu1_read(uint16_t addr) { return 0; }
__attribute__((weak)) void msu1_write(uint16_t addr, uint8_t value) {}
__attribute__((weak)) void ppu_rasterRecord(uint16_t addr, int line, uint8_t value) {}

// ---- interpreter diagnostics ----
__attribute__((weak)) uint32_t g_interp_wlog_pc24;
