// The host's services for the runtime; see host/runtime_services.h.
#include "host/runtime_services.h"

#include "host/audio_out.h"
#include "host/audio_trace.h"
#include "host/crash_report.h"
#include "host/mod_audio.h"
#include "host/runahead.h"

// Filled by field name: several entries share one signature, so a table filled by position
// could swap two of them without a word from the compiler.
const RtlHostServices kHovraRuntimeServices = {
    .RtlApuLock = RtlApuLock,
    .RtlApuUnlock = RtlApuUnlock,
    .audio_trace_set_producer = audio_trace_set_producer,
    .audio_trace_on_sample = audio_trace_on_sample,
    .audio_trace_on_reg_write = audio_trace_on_reg_write,
    .audio_trace_on_consume = audio_trace_on_consume,
    .audio_trace_on_output_underflow = audio_trace_on_output_underflow,
    .audio_trace_on_fast_forward_discard = audio_trace_on_fast_forward_discard,
    .audio_trace_on_pace = audio_trace_on_pace,
    .audio_trace_on_guest_sync = audio_trace_on_guest_sync,
    .audio_trace_on_cpu_port_write = audio_trace_on_cpu_port_write,
    .audio_trace_on_cpu_port_apply = audio_trace_on_cpu_port_apply,
    .audio_trace_on_spc_port_read = audio_trace_on_spc_port_read,
    .audio_trace_on_spc_port_write = audio_trace_on_spc_port_write,
    .audio_trace_on_cpu_port_read = audio_trace_on_cpu_port_read,
    .snes_mod_audio_mix = snes_mod_audio_mix,
    .snes_mod_audio_stop_all = snes_mod_audio_stop_all,
    .snes_runahead_active = snes_runahead_active,
    .host_report_breadcrumb = host_report_breadcrumb,
    .ppudma_record_dma = ppudma_record_dma,
    .ppudma_frame_snapshot = ppudma_frame_snapshot,
    .rtl_spc_player_reset = rtl_spc_player_reset,
};

void HovraInstallRuntimeServices(void) { RtlSetHostServices(&kHovraRuntimeServices); }
