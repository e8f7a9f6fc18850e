// The sound unit's S-DSP: eight voices playing BRR samples from audio RAM with pitch,
// pitch modulation, noise, ADSR or GAIN envelopes and volume; master volume; an echo unit
// with an 8-tap FIR filter and feedback into an echo buffer in audio RAM; and a ring of
// 8,192 stereo frames that holds the output until the host takes it.
//
// The model is sample-based: one dsp_cycle computes one whole stereo frame (voices 0-7 in
// order, then mixer and echo). The sound unit calls it once per 32 S-SMP cycles.
//
// Threads: produced on the main thread, consumed on the audio thread; both sides hold the
// host's APU lock for every call, so the ring cursors need no atomics.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "base/snapshot_serializer.h"

typedef struct ShadowVerifier ShadowVerifier;

enum {
  kDspRingFrames = 8192,
  kDspSnapshotBlockSize = 33664,
  kDspRingBlockSize = 8192 * 4 + 8,  // dsp_output_ring_save: frames, write and read cursor
};

// Envelope states.
enum { kDspAttack = 0, kDspDecay = 1, kDspSustain = 2, kDspRelease = 4 };

// One voice; exactly the 86-byte snapshot record (the zero bytes are padding).
typedef struct DspVoice {
  uint16_t pitch;           // 14 bits
  uint16_t counter;         // bits 12-15 sample index in the block, 4-11 interpolation
  uint8_t pitch_mod;
  uint8_t zero_a;
  int16_t buf[19];          // 0-2: last three of the previous block, 3-18: this block
  uint8_t source;
  uint8_t zero_b;
  uint16_t brr_address;     // next BRR byte
  uint8_t brr_flags;        // end (bit 0) and loop (bit 1) of the last header
  uint8_t zero_c;
  int16_t hist_new, hist_old;  // the BRR filter history
  uint8_t noise;
  uint8_t zero_d;
  uint16_t attack_period, decay_period, sustain_period, gain_period;  // 0 = never
  uint16_t rate_counter;
  uint8_t env_state;
  uint8_t zero_e;
  uint16_t sustain_level;   // (SL + 1) x 256
  uint8_t gain_mode;        // ADSR1 bit 7 clear
  uint8_t gain_curve;       // 0 linear down, 1 exponential down, 2 linear up, 3 bent up
  uint8_t direct_gain;      // GAIN bit 7 clear
  uint8_t zero_f;
  uint16_t gain_value;      // direct GAIN x 16
  uint16_t envelope;        // 0-2047
  uint8_t key_on;           // pending key-on
  uint8_t key_off;          // KOFF bit: a level
  int16_t output;           // envelope x sample >> 11
  int8_t vol_left, vol_right;
  uint8_t echo_enable;
  uint8_t zero_g;
} DspVoice;

// `regs` up to `zero_tail` is the 33,664-byte snapshot block, byte for byte.
typedef struct Dsp {
  uint8_t *ram;             // 64 KB, owned by the caller
  ShadowVerifier *shadow;   // null unless LUMACART_AUDIO_SHADOW armed it
  uint8_t regs[128];        // as read back at $F3; ENVX, OUTX and ENDX rewritten here
  DspVoice voices[8];
  uint16_t dir_address;
  uint8_t even_sample;      // key-on and key-off are taken on frames where this is 1
  uint8_t mute;
  uint8_t soft_reset;
  int8_t master_left, master_right;
  uint8_t zero_a;
  int16_t noise_value;
  uint16_t noise_period;
  uint16_t noise_counter;
  uint8_t echo_writes;
  int8_t echo_left, echo_right, echo_feedback;
  uint16_t echo_address;
  uint16_t echo_length;     // frames
  uint16_t echo_remaining;  // frames left before the echo position wraps
  uint16_t echo_position;   // frames
  uint8_t fir_position;     // 0-7
  int8_t fir[8];
  uint8_t zero_b;
  int16_t fir_left[8], fir_right[8];
  int16_t ring[kDspRingFrames][2];
  uint32_t ring_write, ring_read;  // count up without bound; slot = cursor & 8191
  uint8_t zero_tail[4];
} Dsp;

// The published 512-entry Gaussian interpolation table.
extern const uint16_t gaussValues[512];
// The 32 rate periods in samples (0 = never).
extern const uint16_t kDspRatePeriods[32];

// Allocates a zeroed S-DSP over `audio_ram` (64 KB, kept by the caller) and arms its
// shadow verifier when asked for. Call dsp_reset before use. Returns NULL when out of
// memory.
Dsp *dsp_init(uint8_t *audio_ram);
void dsp_free(Dsp *dsp);
// Power-on state: registers cleared (ENDX = $FF), voices, echo, FIR and ring emptied;
// muted, soft reset on, noise -16,384, echo length 1.
void dsp_reset(Dsp *dsp);
// Register file byte (register & $7F).
uint8_t dsp_read(const Dsp *dsp, uint8_t reg);
// Register write with its effect on the voices and the mixer. Registers $80 and above
// are ignored.
void dsp_write(Dsp *dsp, uint8_t reg, uint8_t value);
// Computes one stereo output frame and appends it to the ring (dropped when full).
void dsp_cycle(Dsp *dsp);
// Gaussian interpolation of `voice` at sample `index` (0-15) of its decode buffer and
// interpolation `position` (0-255), as the frame computation does it.
int16_t dsp_getSample(const Dsp *dsp, int voice, int index, int position);

// Output ring: frames pending.
uint32_t dsp_available(const Dsp *dsp);
// The frame at read cursor + offset, nothing moved; offset must be below dsp_available.
void dsp_peek(const Dsp *dsp, uint32_t offset, int16_t *left, int16_t *right);
// Read cursor += min(n, pending).
void dsp_advance(Dsp *dsp, uint32_t n);
// Copies min(n, pending) frames as interleaved left/right and consumes them. Returns the
// frames copied (0 for n below 1).
int dsp_getSamples(Dsp *dsp, int16_t *out, int n);
// Drops the oldest frames so that at most n remain. Returns the frames dropped.
uint32_t dsp_trimSamples(Dsp *dsp, uint32_t n);
// The producer cursor (0 for NULL), and moving it (never before the read cursor).
uint32_t dsp_output_ring_write(const Dsp *dsp);
void dsp_output_ring_set_write(Dsp *dsp, uint32_t cursor);
// Copies the ring's 32,768 bytes and its write and read cursors into / out of a
// kDspRingBlockSize-byte block. Null pointers make either a no-op.
void dsp_output_ring_save(const Dsp *dsp, void *block);
void dsp_output_ring_restore(Dsp *dsp, const void *block);

// Snapshot transfer of every field after the two pointers, as one 33,664-byte block.
void dsp_saveload(Dsp *dsp, SnapshotSerializer *ser);
// 1 when the output ring holds no more frames than it has room for (the cursors bound the
// readers' loops); else 0 with the fault described in why.
int dsp_state_valid(const Dsp *dsp, char *why, size_t cap);
