// The mod-audio mixer; see host/mod_audio.h.
#include "host/mod_audio.h"

#include <stdlib.h>
#include <string.h>

#include "host/audio_out.h"

// Owns a malloc'd copy of the caller's samples. frames counts sample frames, so a stereo sound
// holds frames × 2 values.
typedef struct ModSound {
  int16_t *data;  // interleaved when stereo; null = free slot
  uint32_t frames, rate, channels;
} ModSound;

// position is 32.32 fixed point. Example: 2.5 frames is 2 << 32 | 0x80000000. pitch 1024 plays at
// the sound's own speed, and generation is the start counter value that handles must match.
typedef struct ModVoice {
  uint32_t sound;  // id 1-64; 0 = free
  uint32_t zero;
  uint64_t position;  // frame index << 32 | fraction
  int32_t gain;       // percent
  int32_t pitch;      // 1/1,024
  uint32_t loop;
  uint32_t loop_start, loop_end;
  uint32_t generation;
} ModVoice;

// All of this state is read and written only with the APU lock held. s_total_bytes is the sum of
// every registered sound's bytes and is capped by kModAudioMaxBytes.
static ModSound s_sounds[kModAudioSounds];
static ModVoice s_voices[kModAudioVoices];
static uint64_t s_total_bytes;
static uint32_t s_start_counter, s_stop_all_counter;
// The round-robin start position for stealing a voice when all 8 are busy.
static uint8_t s_steal_cursor;

static int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

static bool rate_ok(int64_t rate) { return rate >= 8000 && rate <= 192000; }

// Ids are 1-based slot numbers. Returns null when the id is out of range or its slot is free.
static ModSound *sound_of(uint32_t id) {
  if (id < 1 || id > kModAudioSounds) return nullptr;
  ModSound *s = &s_sounds[id - 1];
  return s->data ? s : nullptr;
}

// The voice a handle names, or null when the handle is invalid or stale. Lock held.
static ModVoice *voice_of(uint32_t handle) {
  if (handle == 0) return nullptr;
  // The low 4 bits name the voice, and the rest must match the low 27 bits of that voice's
  // generation. Example: generation 5 on voice 3 gives handle 5 << 4 | 3 = 83. Once that voice is
  // restarted its generation changes, so handle 83 no longer matches.
  const uint32_t slot = handle & 15;
  if (slot < 1 || slot > kModAudioVoices) return nullptr;
  ModVoice *v = &s_voices[slot - 1];
  if (v->sound == 0 || (v->generation & 0x7FFFFFFu) != handle >> 4) return nullptr;
  return v;
}

// Copies the samples, so the caller may free its buffer afterwards. Returns 0 for bad parameters,
// a sound over kModAudioMaxSamples, an exceeded byte budget, no free slot or a failed allocation.
uint32_t snes_mod_audio_register_pcm_s16(const int16_t *data, uint32_t frames, uint32_t rate, uint32_t channels) {
  if (!data || frames == 0 || !rate_ok(rate) || (channels != 1 && channels != 2)) return 0;
  const uint64_t samples = (uint64_t)frames * channels;
  if (samples > kModAudioMaxSamples) return 0;
  const uint64_t bytes = samples * sizeof(int16_t);
  RtlApuLock();
  uint32_t id = 0;
  if (s_total_bytes + bytes <= kModAudioMaxBytes) {
    for (int i = 0; i < kModAudioSounds && id == 0; i++) {
      if (s_sounds[i].data) continue;
      int16_t *copy = (int16_t *)malloc((size_t)bytes);
      if (!copy) break;
      memcpy(copy, data, (size_t)bytes);
      s_sounds[i] = {copy, frames, rate, channels};
      s_total_bytes += bytes;
      id = (uint32_t)i + 1;
    }
  }
  RtlApuUnlock();
  return id;
}

void snes_mod_audio_unregister(uint32_t id) {
  RtlApuLock();
  if (ModSound *s = sound_of(id)) {
    // Every voice playing this sound is cleared before its data is freed, so the mixer never reads
    // freed memory.
    for (ModVoice &v : s_voices)
      if (v.sound == id) v = {};
    s_total_bytes -= (uint64_t)s->frames * s->channels * sizeof(int16_t);
    free(s->data);
    *s = {};
  }
  RtlApuUnlock();
}

uint32_t snes_mod_audio_start_voice(uint32_t id, int gain, int loop, uint32_t loop_start, uint32_t loop_end) {
  RtlApuLock();
  uint32_t handle = 0;
  const ModSound *s = sound_of(id);
  if (s && loop) {
    // Normalises the loop range. Example: a 1000-frame sound with loop_start 1200 and loop_end 0
    // becomes 0 to 1000. A range shorter than 2 frames starts nothing, and the call returns 0.
    if (loop_end == 0 || loop_end >= s->frames) loop_end = s->frames;
    if (!(loop_start < loop_end)) loop_start = 0;
    if (loop_end - loop_start < 2) s = nullptr;
  }
  if (s) {
    // A free voice is used first. Otherwise the search starts at the steal cursor and prefers a
    // one-shot voice; when all 8 loop, the voice at the cursor is taken. The cursor moves only
    // when a voice is stolen.
    int chosen = -1;
    for (int i = 0; i < kModAudioVoices && chosen < 0; i++)
      if (s_voices[i].sound == 0) chosen = i;
    if (chosen < 0) {
      for (int k = 0; k < kModAudioVoices && chosen < 0; k++) {
        const int i = (s_steal_cursor + k) % kModAudioVoices;
        if (!s_voices[i].loop) chosen = i;
      }
      if (chosen < 0) chosen = s_steal_cursor;
      s_steal_cursor = (uint8_t)((chosen + 1) % kModAudioVoices);
    }
    ModVoice &v = s_voices[chosen];
    v = {};
    v.sound = id;
    v.gain = clamp_int(gain, 0, 200);
    v.pitch = 1024;
    v.loop = loop ? 1 : 0;
    v.loop_start = loop ? loop_start : 0;
    v.loop_end = loop ? loop_end : 0;
    // Each start takes a new counter value, so an older handle for the same voice stops matching
    // at once.
    v.generation = ++s_start_counter;
    handle = ((v.generation & 0x7FFFFFFu) << 4) | (uint32_t)(chosen + 1);
  }
  RtlApuUnlock();
  return handle;
}

// The play helpers only differ in return type or in turning looping on; all three go through
// start_voice.
int snes_mod_audio_play(uint32_t id, int gain) { return snes_mod_audio_start_voice(id, gain, 0, 0, 0) != 0; }
uint32_t snes_mod_audio_play_voice(uint32_t id, int gain) { return snes_mod_audio_start_voice(id, gain, 0, 0, 0); }
uint32_t snes_mod_audio_play_loop(uint32_t id, int gain, uint32_t loop_start, uint32_t loop_end) {
  return snes_mod_audio_start_voice(id, gain, 1, loop_start, loop_end);
}

int snes_mod_audio_set_voice_gain(uint32_t handle, int gain) {
  RtlApuLock();
  ModVoice *v = voice_of(handle);
  if (v) v->gain = clamp_int(gain, 0, 200);
  RtlApuUnlock();
  return v != nullptr;
}

int snes_mod_audio_set_voice_pitch(uint32_t handle, int pitch) {
  RtlApuLock();
  ModVoice *v = voice_of(handle);
  // 256 to 4096 is a quarter to four times the sound's own speed.
  if (v) v->pitch = clamp_int(pitch, 256, 4096);
  RtlApuUnlock();
  return v != nullptr;
}

void snes_mod_audio_stop_voice(uint32_t handle) {
  RtlApuLock();
  if (ModVoice *v = voice_of(handle)) *v = {};
  RtlApuUnlock();
}

int snes_mod_audio_voice_active(uint32_t handle) {
  RtlApuLock();
  const bool active = voice_of(handle) != nullptr;
  RtlApuUnlock();
  return active;
}

void snes_mod_audio_stop_all(void) {
  RtlApuLock();
  memset(s_voices, 0, sizeof s_voices);
  // The counter lets callers compare snes_mod_audio_reset_generation values to detect that a
  // stop-all happened in between.
  s_stop_all_counter++;
  s_steal_cursor = 0;
  RtlApuUnlock();
}

uint32_t snes_mod_audio_reset_generation(void) {
  RtlApuLock();
  const uint32_t g = s_stop_all_counter;
  RtlApuUnlock();
  return g;
}

void snes_mod_audio_reset_for_tests(void) {
  RtlApuLock();
  for (ModSound &s : s_sounds) free(s.data);
  memset(s_sounds, 0, sizeof s_sounds);
  memset(s_voices, 0, sizeof s_voices);
  s_total_bytes = 0;
  s_start_counter = s_stop_all_counter = 0;
  s_steal_cursor = 0;
  RtlApuUnlock();
}

// One channel of a sound at frame n with the fraction f, linearly between n and n + 1.
static int32_t sample_at(const ModSound *s, uint32_t n, uint32_t f, uint32_t channel) {
  const int32_t a = s->data[(size_t)n * s->channels + channel];
  if (n + 1 >= s->frames) return a;
  const int32_t b = s->data[(size_t)(n + 1) * s->channels + channel];
  return a + (int32_t)((int64_t)f * (b - a) / 4294967296LL);
}

static int16_t clamp16(int64_t v) { return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Adds the voices to what the buffer already holds instead of overwriting it, and clamps each
// result to 16 bits. When no voice is active the buffer is left untouched.
void snes_mod_audio_mix(int16_t *out, int frames, int rate, int channels) {
  if (!out || frames < 1 || !rate_ok(rate) || (channels != 1 && channels != 2)) return;
  RtlApuLock();
  bool any = false;
  for (const ModVoice &v : s_voices) any |= v.sound != 0;
  for (int i = 0; any && i < frames; i++) {
    int16_t *frame = out + (size_t)i * channels;
    int64_t left = frame[0];
    int64_t right = channels == 2 ? frame[1] : 0;
    for (ModVoice &v : s_voices) {
      if (v.sound == 0) continue;
      const ModSound *s = sound_of(v.sound);
      const uint32_t n = (uint32_t)(v.position >> 32);
      if (!s || n >= s->frames) {
        v = {};
        continue;
      }
      const uint32_t f = (uint32_t)v.position;
      const int32_t c0 = sample_at(s, n, f, 0);
      const int32_t c1 = s->channels == 2 ? sample_at(s, n, f, 1) : c0;
      // A stereo sound mixed into mono output is averaged. A mono sound uses c0 for both output
      // channels.
      if (s->channels == 2 && channels == 1) {
        left += (int64_t)v.gain * ((c0 + c1) / 2) / 100;
      } else {
        left += (int64_t)v.gain * c0 / 100;
        if (channels == 2) right += (int64_t)v.gain * c1 / 100;
      }
      const int32_t pitch = v.pitch > 0 ? v.pitch : 1024;
      // Source frames per output frame in 32.32, scaled by pitch. Example: 22050 Hz into 44100 Hz
      // at pitch 1024 gives 0x80000000, which is half a frame per output frame.
      const uint64_t step = (((uint64_t)s->rate << 32) / (uint64_t)rate) * (uint64_t)pitch / 1024;
      // A step that would overflow the position ends the voice.
      if (v.position > UINT64_MAX - step) {
        v = {};
        continue;
      }
      v.position += step;
      const uint32_t index = (uint32_t)(v.position >> 32);
      if (!v.loop) {
        // A one-shot voice ends once its position passes the last frame.
        if (index >= s->frames) v = {};
      } else if (index >= v.loop_end) {
        // A looping voice moves back by the loop length. If a large step still leaves it outside
        // the range, it restarts at loop_start.
        v.position -= (uint64_t)(v.loop_end - v.loop_start) << 32;
        const uint32_t back = (uint32_t)(v.position >> 32);
        if (back < v.loop_start || back >= v.loop_end) v.position = (uint64_t)v.loop_start << 32;
      }
    }
    frame[0] = clamp16(left);
    if (channels == 2) frame[1] = clamp16(right);
  }
  RtlApuUnlock();
}
