// Weak stand-ins for the neighbours' services; see hw/console_links.h. Without the sound
// pacing the sound ports are not driven; without the crash report nothing is recorded. The
// audio trace is host/audio_trace.cpp.
#include "hw/console_links.h"

#define HOVRA_WEAK __attribute__((weak))

HOVRA_WEAK int g_interp_apu_driving;
HOVRA_WEAK void RtlApuLock(void) {}
HOVRA_WEAK void RtlApuUnlock(void) {}
HOVRA_WEAK void RtlApuWrite(uint32_t, uint8_t) {}
HOVRA_WEAK void rtl_sync_apu_to_cpu_locked(void) {}
HOVRA_WEAK uint8_t rtl_apu_port_observers_read(uint32_t, uint8_t value) { return value; }
HOVRA_WEAK void ppudma_record_dma(int, int, uint8_t, uint16_t, uint8_t, uint16_t) {}
