// Weak stand-ins for the audio trace; see hw/dsp_hooks.h. The shadow mixer is hw/dsp_shadow.cpp.
#include "hw/dsp_hooks.h"

#define HOVRA_WEAK __attribute__((weak))

HOVRA_WEAK void audio_trace_on_sample(int16_t, int16_t, int, uint32_t) {}
HOVRA_WEAK void audio_trace_on_reg_write(uint8_t, uint8_t) {}
HOVRA_WEAK void audio_trace_on_consume(uint32_t, uint32_t, uint32_t) {}
HOVRA_WEAK void audio_trace_on_cpu_port_apply(uint8_t, uint8_t) {}
HOVRA_WEAK void audio_trace_on_spc_port_read(uint8_t, uint8_t) {}
HOVRA_WEAK void audio_trace_on_spc_port_write(uint8_t, uint8_t) {}
