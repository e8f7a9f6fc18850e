// Services of neighbouring modules that the frame driver, the audio render path, snapshots and
// game registration call: the MSU-1, the mod-audio mixer, the audio trace, the crash report and
// the host's SPC player. runtime/rtl_links.cpp gives weak stand-ins that do nothing for those
// still missing; the mod-audio mixer (host/mod_audio.cpp) and the audio trace
// (host/audio_trace.cpp) define theirs.
#pragma once
#include <stdint.h>

// MSU-1: clears its record and reads its switch; adds the playing track to an interleaved
// stereo buffer.
void msu1_init(void);
void msu1_mix(int16_t *out, int frames);

// Mod-audio mixer: adds its voices to an interleaved buffer of `channels` at `rate` Hz;
// stops every voice.
void snes_mod_audio_mix(int16_t *out, int frames, int rate, int channels);
void snes_mod_audio_stop_all(void);

// Audio trace reports of the render path and the frame driver.
void audio_trace_on_output_underflow(uint32_t occupancy, uint32_t missing_frames);
void audio_trace_on_fast_forward_discard(uint32_t discarded, uint32_t frames_left);

// Crash report: the frame's DMA record, and one breadcrumb (printf-style).
void ppudma_frame_snapshot(int frame);
void host_report_breadcrumb(const char *format, ...);

// The host's SPC player: calls its reset callback when the host has created the player.
void rtl_spc_player_reset(void);

// 1 while the cartridge's SuperFX, CX4 or SA-1 holds its IRQ line to the CPU (the coprocessor
// boards define it; 0 without one).
struct Cart;
int cart_coproc_irq_pending(const struct Cart *cart);
