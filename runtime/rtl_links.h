// What the runtime and the console ask of the program around them: the sound thread's lock,
// the audio trace, the mod-audio mixer, run-ahead, the crash report's breadcrumbs and DMA
// record, and the host's SPC player. They ask through one table, g_rtl_host, which the host
// fills at start-up (RtlSetHostServices, before SnesInit). Each entry is named after the host's
// function it stands for. Until the host installs its own, every entry is a default that does
// nothing (run-ahead reads as off), which is what a console without a host needs: no audio
// thread to lock out, nothing traced, mixed or recorded.
#pragma once
#include <stdint.h>

typedef struct RtlHostServices {
  // The host's APU mutex (recursive); every access to the sound unit is made between these.
  void (*RtlApuLock)(void);
  void (*RtlApuUnlock)(void);

  // Audio trace: the producer id stamping later events, and the reports of the S-DSP, the
  // sound ports, the pacing and the render path (the callers hold the APU lock).
  void (*audio_trace_set_producer)(uint8_t id);
  void (*audio_trace_on_sample)(int16_t left, int16_t right, int dropped, uint32_t occupancy);
  void (*audio_trace_on_reg_write)(uint8_t reg, uint8_t value);
  void (*audio_trace_on_consume)(uint32_t read_cursor, uint32_t count, uint32_t frames_left);
  void (*audio_trace_on_output_underflow)(uint32_t occupancy, uint32_t missing_frames);
  void (*audio_trace_on_fast_forward_discard)(uint32_t discarded, uint32_t frames_left);
  void (*audio_trace_on_pace)(int consumer_fresh, uint64_t grant);
  void (*audio_trace_on_guest_sync)(int frame_boundary, uint64_t cycles);
  void (*audio_trace_on_cpu_port_write)(uint8_t port, uint8_t value);
  void (*audio_trace_on_cpu_port_apply)(uint8_t port, uint8_t value);
  void (*audio_trace_on_spc_port_read)(uint8_t port, uint8_t value);
  void (*audio_trace_on_spc_port_write)(uint8_t port, uint8_t value);
  void (*audio_trace_on_cpu_port_read)(uint8_t port, uint8_t value);

  // Mod-audio mixer: adds its voices to an interleaved buffer of `channels` at `rate` Hz;
  // stops every voice.
  void (*snes_mod_audio_mix)(int16_t *out, int frames, int rate, int channels);
  void (*snes_mod_audio_stop_all)(void);

  // 1 while run-ahead is on and the console exists; the default answers 0.
  int (*snes_runahead_active)(void);

  // Crash report: one breadcrumb (printf-style); one general DMA transfer as started; the
  // frame's DMA record.
  void (*host_report_breadcrumb)(const char *format, ...) __attribute__((format(printf, 1, 2)));
  void (*ppudma_record_dma)(int channel, int from_b, uint8_t a_bank, uint16_t a_addr, uint8_t b_addr,
                            uint16_t count);
  void (*ppudma_frame_snapshot)(int frame);

  // The host's SPC player: resets it together with the console (when the host has one).
  void (*rtl_spc_player_reset)(void);
} RtlHostServices;

// The services in force; never a null entry.
extern RtlHostServices g_rtl_host;

// Installs the host's services: every non-null entry of `services` replaces the one in force,
// every null entry takes the default. Null restores every default.
void RtlSetHostServices(const RtlHostServices *services);
