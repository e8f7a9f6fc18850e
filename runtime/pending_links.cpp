// Stand-ins for runtime functions whose modules have not landed yet, so that generated code
// and the contract links and runs today. Each definition here is removed when its real one
// lands; each gives the simplest sound behaviour.
// The definitions marked weak stand in for functions of other modules that are declared but
// not built yet: a real definition linked in replaces them.
#include <stddef.h>
#include <stdint.h>

#include "runtime/apu_pacing.h"
#include "runtime/host_links.h"

// ---- host: no audio trace, no mod-audio voices ----
__attribute__((weak)) void audio_trace_on_pace(int consumer_fresh, uint64_t grant) {}
__attribute__((weak)) void audio_trace_on_guest_sync(int frame_boundary, uint64_t cycles) {}
__attribute__((weak)) void audio_trace_on_cpu_port_write(uint8_t port, uint8_t value) {}
__attribute__((weak)) void snes_mod_audio_stop_all(void) {}

// ---- interpreter diagnostics ----
__attribute__((weak)) uint32_t g_interp_wlog_pc24;
