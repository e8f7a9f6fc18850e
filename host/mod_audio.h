// The mod-audio mixer: a small sample player for host-side additions. Callers register signed
// 16-bit PCM sounds (mono or stereo, 8,000-192,000 Hz), play them on up to 8 voices with a gain
// (percent, 0-200), a pitch (1/1,024 of the sound's own speed, 256-4,096) and an optional loop
// range, and the audio render path adds the voices to every output buffer. Voice handles carry
// a generation, so a handle kept after its voice was reused controls nothing. Every function
// takes the APU lock itself; failures answer 0 (or do nothing) without a message.
#pragma once
#include <stdint.h>

enum {
  kModAudioSounds = 64,
  kModAudioVoices = 8,
  kModAudioMaxBytes = 16777216,
  kModAudioMaxSamples = 8388608,  // frames x channels of one sound
};

// The sound id (1-64) or 0.
uint32_t snes_mod_audio_register_pcm_s16(const int16_t *data, uint32_t frames, uint32_t rate, uint32_t channels);
void snes_mod_audio_unregister(uint32_t id);

// Voice handles: ((generation & $7FFFFFF) << 4) | (voice + 1); 0 = none.
uint32_t snes_mod_audio_start_voice(uint32_t id, int gain, int loop, uint32_t loop_start, uint32_t loop_end);
int snes_mod_audio_play(uint32_t id, int gain);
uint32_t snes_mod_audio_play_voice(uint32_t id, int gain);
uint32_t snes_mod_audio_play_loop(uint32_t id, int gain, uint32_t loop_start, uint32_t loop_end);
int snes_mod_audio_set_voice_gain(uint32_t handle, int gain);
int snes_mod_audio_set_voice_pitch(uint32_t handle, int pitch);
void snes_mod_audio_stop_voice(uint32_t handle);
int snes_mod_audio_voice_active(uint32_t handle);

// Clears every voice and advances the reset generation (resets, snapshot and rollback loads).
void snes_mod_audio_stop_all(void);
uint32_t snes_mod_audio_reset_generation(void);

// Adds the voices to an interleaved buffer of `frames` frames of `channels` (1 or 2) at `rate`.
void snes_mod_audio_mix(int16_t *out, int frames, int rate, int channels);

// Unregisters every sound and zeroes the counters. For tests.
void snes_mod_audio_reset_for_tests(void);
