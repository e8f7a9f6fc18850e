// What the sound unit reports to its neighbours: the audio trace's hooks (host/audio_trace.cpp)
// and the optional shadow mixer (hw/dsp_shadow.cpp).
#pragma once
#include <stdint.h>

typedef struct Dsp Dsp;
typedef struct ShadowVerifier ShadowVerifier;

// Audio trace (the callers hold the APU lock).
void audio_trace_on_sample(int16_t left, int16_t right, int dropped, uint32_t occupancy);
void audio_trace_on_reg_write(uint8_t reg, uint8_t value);
void audio_trace_on_consume(uint32_t read_cursor, uint32_t count, uint32_t frames_left);
void audio_trace_on_cpu_port_apply(uint8_t port, uint8_t value);
void audio_trace_on_spc_port_read(uint8_t port, uint8_t value);
void audio_trace_on_spc_port_write(uint8_t port, uint8_t value);

// Shadow mixer: null unless armed; may replace the dry mix of each frame.
ShadowVerifier *dsp_shadow_create(void);
void dsp_shadow_free(ShadowVerifier *verifier);
void dsp_shadow_process(ShadowVerifier *verifier, Dsp *dsp, int left, int right,
                        int *left_out, int *right_out);
