// The host services table and its defaults; see runtime/rtl_links.h.
#include "runtime/rtl_links.h"

// Each default matches one entry signature and ignores its arguments. Entries with the same
// signature share one function: for example, no_lock stands in for the lock, the unlock, the
// stop-all and the SPC player reset.
static void no_lock(void) {}
static void no_producer(uint8_t) {}
static void no_sample(int16_t, int16_t, int, uint32_t) {}
static void no_byte_pair(uint8_t, uint8_t) {}
static void no_consume(uint32_t, uint32_t, uint32_t) {}
static void no_count_pair(uint32_t, uint32_t) {}
static void no_pace(int, uint64_t) {}
static void no_mix(int16_t *, int, int, int) {}
// Answering 0 makes run-ahead read as off when no host is installed.
static int no_runahead(void) { return 0; }
static void no_breadcrumb(const char *, ...) {}
static void no_dma(int, int, uint8_t, uint16_t, uint8_t, uint16_t) {}
static void no_frame(int) {}

// Filled by field name, like the host's own table, so no two entries can trade places.
static const RtlHostServices kNoHost = {
    .RtlApuLock = no_lock,
    .RtlApuUnlock = no_lock,
    .audio_trace_set_producer = no_producer,
    .audio_trace_on_sample = no_sample,
    .audio_trace_on_reg_write = no_byte_pair,
    .audio_trace_on_consume = no_consume,
    .audio_trace_on_output_underflow = no_count_pair,
    .audio_trace_on_fast_forward_discard = no_count_pair,
    .audio_trace_on_pace = no_pace,
    .audio_trace_on_guest_sync = no_pace,
    .audio_trace_on_cpu_port_write = no_byte_pair,
    .audio_trace_on_cpu_port_apply = no_byte_pair,
    .audio_trace_on_spc_port_read = no_byte_pair,
    .audio_trace_on_spc_port_write = no_byte_pair,
    .audio_trace_on_cpu_port_read = no_byte_pair,
    .snes_mod_audio_mix = no_mix,
    .snes_mod_audio_stop_all = no_lock,
    .snes_runahead_active = no_runahead,
    .host_report_breadcrumb = no_breadcrumb,
    .ppudma_record_dma = no_dma,
    .ppudma_frame_snapshot = no_frame,
    .rtl_spc_player_reset = no_lock,
};

// This starts as a copy of kNoHost, so calls made before RtlSetHostServices land on the defaults
// and never on a null entry.
RtlHostServices g_rtl_host = kNoHost;

void RtlSetHostServices(const RtlHostServices *services) {
  // The table goes back to the defaults first, so entries from an earlier install do not survive.
  // If one call sets the lock and a later call passes a null lock, the lock returns to no_lock.
  g_rtl_host = kNoHost;
  if (!services) return;
// Only non-null host entries are copied. An entry left out of the list below keeps its default
// even when the host supplies one, so any field added to the table must also be added here.
#define RTL_TAKE(entry) \
  if (services->entry) g_rtl_host.entry = services->entry
  RTL_TAKE(RtlApuLock);
  RTL_TAKE(RtlApuUnlock);
  RTL_TAKE(audio_trace_set_producer);
  RTL_TAKE(audio_trace_on_sample);
  RTL_TAKE(audio_trace_on_reg_write);
  RTL_TAKE(audio_trace_on_consume);
  RTL_TAKE(audio_trace_on_output_underflow);
  RTL_TAKE(audio_trace_on_fast_forward_discard);
  RTL_TAKE(audio_trace_on_pace);
  RTL_TAKE(audio_trace_on_guest_sync);
  RTL_TAKE(audio_trace_on_cpu_port_write);
  RTL_TAKE(audio_trace_on_cpu_port_apply);
  RTL_TAKE(audio_trace_on_spc_port_read);
  RTL_TAKE(audio_trace_on_spc_port_write);
  RTL_TAKE(audio_trace_on_cpu_port_read);
  RTL_TAKE(snes_mod_audio_mix);
  RTL_TAKE(snes_mod_audio_stop_all);
  RTL_TAKE(snes_runahead_active);
  RTL_TAKE(host_report_breadcrumb);
  RTL_TAKE(ppudma_record_dma);
  RTL_TAKE(ppudma_frame_snapshot);
  RTL_TAKE(rtl_spc_player_reset);
#undef RTL_TAKE
}
