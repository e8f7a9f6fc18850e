// The S-DSP's frame as first written: the reference the differential test holds dsp_cycle to.
// Never edit it to match a change in hw/dsp.cpp.
#include "tests/hw/dsp_reference.h"

#include <string.h>

#include "hw/dsp_hooks.h"
#include "runtime/rtl_links.h"

namespace {

// Produces one stereo S-DSP output frame from the persistent Dsp state. dsp_reference_cycle visits
// voices 0 to 7 in order. For each voice it advances the pitch counter, calls dsp_decode_block
// when the counter passes 0xFFFF, and interpolates or takes noise. On even frames it applies
// key-on or key-off, then calls dsp_envelope and mixes the result into the main and echo sums.
// After the voices come master volume, the optional shadow hook, the echo FIR read and write-back
// in RAM, mute, the noise step and the push into the output ring. even_sample flips at the end of
// every call, so key events can only be taken on alternate calls.
static inline int dsp_clamp16(int v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

static inline uint16_t dsp_ram_word(const uint8_t *ram, uint16_t address) {
  // The high byte's address wraps in 16 bits, so a word read at 0xFFFF takes its high byte from
  // 0x0000.
  return (uint16_t)(ram[address] | ram[(uint16_t)(address + 1)] << 8);
}

// Four taps with position k in 0..255: b[0] is weighted by gaussValues[255-k], b[1] by [511-k],
// b[2] by [256+k] and b[3] by [k], each product scaled by >>10.
static inline int dsp_interpolate(const int16_t *b, int k) {
  int t = (gaussValues[255 - k] * b[0]) >> 10;
  t += (gaussValues[511 - k] * b[1]) >> 10;
  t += (gaussValues[256 + k] * b[2]) >> 10;
  // The first three taps are wrapped to 16 bits before the fourth is added; only the final sum is
  // clamped.
  t = (int16_t)t;
  t += (gaussValues[k] * b[3]) >> 10;
  // Halving keeps the result in 15-bit range; for example, a clamped 32767 becomes 16383.
  return dsp_clamp16(t) >> 1;
}

// Decodes the next 9-byte BRR block of voice `vi` into buf[3..18].
static void dsp_decode_block(Dsp *dsp, DspVoice *v, int vi) {
  const uint8_t *ram = dsp->ram;
  // Entries 16 to 18 of the previous block become buf[0..2], so a four-sample read near the start
  // of the new block still has history.
  v->buf[0] = v->buf[16];
  v->buf[1] = v->buf[17];
  v->buf[2] = v->buf[18];
  // The previous header's end bit makes this block come from the source's loop address (directory
  // bytes 2 and 3) and sets the voice's bit in register 0x7C. Without the loop bit, the voice also
  // drops to release at envelope 0.
  if (v->brr_flags & 1) {
    v->brr_address = dsp_ram_word(ram, (uint16_t)(dsp->dir_address + v->source * 4 + 2));
    dsp->regs[0x7C] |= (uint8_t)(1 << vi);
    if (!(v->brr_flags & 2)) {
      v->env_state = kDspRelease;
      v->envelope = 0;
    }
  }
  // Header layout: bits 0-1 are the flags used by the next decode, bits 2-3 the filter and bits
  // 4-7 the shift.
  uint8_t header = ram[v->brr_address++];
  v->brr_flags = header & 3;
  int shift = header >> 4;
  int filter = (header >> 2) & 3;
  int p1 = v->hist_new, p2 = v->hist_old;
  for (int i = 0; i < 16; i++) {
    // Each byte holds two nibbles, high one first; the address advances only after the low nibble,
    // so 8 bytes give 16 samples.
    uint8_t byte = ram[v->brr_address];
    if (i & 1) v->brr_address++;
    int nib = (i & 1) ? (int8_t)(byte << 4) >> 4 : (int8_t)byte >> 4;
    // Shifts above 12 keep only the sign: -2048 for a negative nibble, otherwise 0. For example,
    // nibble 7 at shift 12 gives 7*4096>>1 = 14336.
    int s = shift <= 12 ? (nib * (1 << shift)) >> 1 : (nib < 0 ? -2048 : 0);
    switch (filter) {
      // Filter 1 adds p1*15/16. Filter 2 adds about 61/32*p1 - 15/16*p2, and filter 3 about
      // 115/64*p1 - 13/16*p2. Each fraction is rounded through arithmetic shifts.
      case 1: s += p1 + (-p1 >> 4); break;
      case 2: s += 2 * p1 + ((-3 * p1) >> 5) - p2 + (p2 >> 4); break;
      case 3: s += 2 * p1 + ((-13 * p1) >> 6) - p2 + ((3 * p2) >> 4); break;
      default: break;
    }
    // For example, a clamped 32767 doubles to 65534, which wraps to -2 and shifts back to -1.
    s = (int16_t)(dsp_clamp16(s) * 2) >> 1;  // keep 15 bits, sign-extended
    v->buf[3 + i] = (int16_t)s;
    // The two samples just produced become the history for the next nibble's filter.
    p2 = p1;
    p1 = s;
  }
  // The history carries into the next block, so filters continue across block boundaries.
  v->hist_new = (int16_t)p1;
  v->hist_old = (int16_t)p2;
}

// Adds -env>>8, which rounds toward minus infinity, so any positive env drops by at least 1. For
// example, 2032 becomes 2024 and 1 becomes 0.
static inline int dsp_decay_step(int env) { return env + (-env >> 8); }

// Precedence: soft reset, then release (a flat -8 per call, floored at 0, with no rate), then
// direct gain (set at once). Every other mode moves only when rate_counter reaches its period.
static void dsp_envelope(const Dsp *dsp, DspVoice *v) {
  if (dsp->soft_reset) {
    v->env_state = kDspRelease;
    v->envelope = 0;
    return;
  }
  int env = v->envelope;
  if (v->env_state == kDspRelease) {
    env -= 8;
    v->envelope = (uint16_t)(env < 0 ? 0 : env);
    return;
  }
  if (v->gain_mode && v->direct_gain) {
    v->envelope = v->gain_value;
    return;
  }
  uint16_t period;
  if (v->gain_mode) period = v->gain_period;
  else if (v->env_state == kDspAttack) period = v->attack_period;
  else if (v->env_state == kDspDecay) period = v->decay_period;
  else period = v->sustain_period;
  // A period of 0 freezes the envelope and leaves rate_counter untouched.
  if (period == 0) return;
  // With period 3, the envelope steps on every third call.
  if (++v->rate_counter < period) return;
  v->rate_counter = 0;
  if (v->gain_mode) {
    switch (v->gain_curve) {
      // Gain curves: 0 is linear down by 32, floored at 0; 1 is exponential down; 2 is linear up
      // by 32; 3 adds 32 below 1536 and 8 from there. Both rising curves stop at 2047.
      case 0: env = env < 32 ? 0 : env - 32; break;
      case 1: env = dsp_decay_step(env); break;
      case 2: env = env + 32 > 2047 ? 2047 : env + 32; break;
      default: env += env < 1536 ? 32 : 8; if (env > 2047) env = 2047; break;
    }
  } else if (v->env_state == kDspAttack) {
    // Attack period 1 adds 1024, so the top is reached in two steps (1024, then 2048 capped to
    // 2047).
    env += v->attack_period == 1 ? 1024 : 32;
    if (env > 2047) env = 2047;
  } else {
    // Decay and sustain use the same exponential step and differ only in period.
    env = dsp_decay_step(env);
  }
  // The state follows the value in gain mode too, so a rising gain past 2016 moves attack to
  // decay.
  if (v->env_state == kDspAttack && env >= 2016) v->env_state = kDspDecay;
  else if (v->env_state == kDspDecay && env < v->sustain_level) v->env_state = kDspSustain;
  v->envelope = (uint16_t)env;
}

}  // namespace

void dsp_reference_cycle(Dsp *dsp) {
  int left = 0, right = 0, echo_in_left = 0, echo_in_right = 0;
  int prev_output = 0;
  for (int vi = 0; vi < 8; vi++) {
    DspVoice *v = &dsp->voices[vi];
    int pitch = v->pitch;
    // Voice vi's pitch is scaled by (previous output>>4 + 1024)/1024. For example, a previous
    // output of -16256 turns pitch 0x1000 into ((-1016+1024)*0x1000)>>10 = 32. Voice 0 is never
    // modulated.
    if (vi > 0 && v->pitch_mod) {
      pitch = (((prev_output >> 4) + 1024) * pitch) >> 10;
      if (pitch > 0x3FFF) pitch = 0x3FFF;
    }
    // The decode happens before the counter wraps, so this frame already reads the new block.
    if (v->counter + pitch > 0xFFFF) dsp_decode_block(dsp, v, vi);
    v->counter = (uint16_t)(v->counter + pitch);

    // A released voice at envelope 0 stays silent this sample (unless a key-on restarts it):
    // its product is 0 whatever the sample, so the interpolation is skipped.
    const bool silent = v->envelope == 0 && v->env_state == kDspRelease &&
                        !(dsp->even_sample && !v->key_off && v->key_on);
    int sample;
    // Noise voices take the shared generator value and skip interpolation.
    if (v->noise) sample = dsp->noise_value;
    else if (silent) sample = 0;
    else sample = dsp_interpolate(&v->buf[v->counter >> 12], (v->counter >> 4) & 255);

    // On even frames, key-off wins; a key-on seen together with key-off stays pending.
    if (dsp->even_sample) {
      if (v->key_off) {
        v->env_state = kDspRelease;
      } else if (v->key_on) {
        // Clearing brr_flags makes the first decode read the start address rather than the loop.
        // The zeroed buf drops the old history, and the envelope restarts in attack from 0.
        v->key_on = 0;
        v->brr_flags = 0;
        v->brr_address = dsp_ram_word(dsp->ram, (uint16_t)(dsp->dir_address + v->source * 4));
        memset(v->buf, 0, sizeof(v->buf));
        v->envelope = 0;
        v->env_state = kDspAttack;
      }
    }
    dsp_envelope(dsp, v);

    // Register vi*16+8 receives the top 7 bits of the 11-bit envelope, and vi*16+9 the top byte of
    // the product.
    int product = v->envelope * sample;
    dsp->regs[vi * 16 + 8] = (uint8_t)(v->envelope >> 4);
    dsp->regs[vi * 16 + 9] = (uint8_t)(product >> 18);
    v->output = (int16_t)(product >> 11);
    // The next voice reads prev_output for pitch modulation.
    prev_output = v->output;
    // Volumes are signed and scaled by 1/64. For example, output 10000 at volume 127 gives 19843.
    int l = (v->output * v->vol_left) >> 6;
    int r = (v->output * v->vol_right) >> 6;
    left = dsp_clamp16(left + l);
    right = dsp_clamp16(right + r);
    if (v->echo_enable) {
      echo_in_left = dsp_clamp16(echo_in_left + l);
      echo_in_right = dsp_clamp16(echo_in_right + r);
    }
  }

  left = dsp_clamp16((left * dsp->master_left) >> 7);
  right = dsp_clamp16((right * dsp->master_right) >> 7);
  // When attached, the shadow hook can replace the mixed pair before echo is added.
  if (dsp->shadow) dsp_shadow_process(dsp->shadow, dsp, left, right, &left, &right);

  // Echo: read the frame due, filter it, mix it and write the new input back.
  uint8_t *ram = dsp->ram;
  // The echo buffer holds 4-byte stereo frames, and the address wraps in 16 bits.
  uint16_t at = (uint16_t)(dsp->echo_address + dsp->echo_position * 4);
  int pos = dsp->fir_position & 7;
  dsp->fir_left[pos] = (int16_t)(int16_t)dsp_ram_word(ram, at) >> 1;
  dsp->fir_right[pos] = (int16_t)(int16_t)dsp_ram_word(ram, (uint16_t)(at + 2)) >> 1;
  int fir_l = 0, fir_r = 0;
  // Taps 0 to 6 start at the oldest entry (pos+1), so tap t delays by 7-t frames; tap 7 applies to
  // the sample just read.
  for (int t = 0; t < 7; t++) {
    int h = (pos + 1 + t) & 7;
    fir_l += (dsp->fir_left[h] * dsp->fir[t]) >> 6;
    fir_r += (dsp->fir_right[h] * dsp->fir[t]) >> 6;
  }
  // The first seven taps are wrapped to 16 bits before tap 7 is added.
  fir_l = (int16_t)fir_l + ((dsp->fir_left[pos] * dsp->fir[7]) >> 6);
  fir_r = (int16_t)fir_r + ((dsp->fir_right[pos] * dsp->fir[7]) >> 6);
  fir_l = dsp_clamp16(fir_l) & ~1;
  fir_r = dsp_clamp16(fir_r) & ~1;

  left = dsp_clamp16(left + ((fir_l * dsp->echo_left) >> 7));
  right = dsp_clamp16(right + ((fir_r * dsp->echo_right) >> 7));

  // With writes off, RAM is left as read, so the same echo data comes back every buffer pass.
  if (dsp->echo_writes) {
    echo_in_left = dsp_clamp16(echo_in_left + ((fir_l * dsp->echo_feedback) >> 7)) & ~1;
    echo_in_right = dsp_clamp16(echo_in_right + ((fir_r * dsp->echo_feedback) >> 7)) & ~1;
    ram[at] = (uint8_t)echo_in_left;
    ram[(uint16_t)(at + 1)] = (uint8_t)(echo_in_left >> 8);
    ram[(uint16_t)(at + 2)] = (uint8_t)echo_in_right;
    ram[(uint16_t)(at + 3)] = (uint8_t)(echo_in_right >> 8);
  }
  dsp->fir_position = (uint8_t)((pos + 1) & 7);
  dsp->echo_position++;
  // echo_length is reloaded only at a wrap, so a new length applies once the current buffer
  // finishes.
  if (--dsp->echo_remaining == 0) {
    dsp->echo_remaining = dsp->echo_length;
    dsp->echo_position = 0;
  }

  // Mute comes after the echo write-back, so the echo buffer still records the voices.
  if (dsp->mute) left = right = 0;

  // This is a 15-bit LFSR: shift right and put bit0 XOR bit1 into bit 14. For example, -16384
  // (0x4000 in 15 bits) becomes 0x2000, which is 8192.
  if (dsp->noise_period != 0 && ++dsp->noise_counter >= dsp->noise_period) {
    dsp->noise_counter = 0;
    int n = dsp->noise_value & 0x7FFF;
    n = (n >> 1) | (((n ^ (n >> 1)) & 1) << 14);
    dsp->noise_value = (int16_t)(n << 1) >> 1;
  }

  // The cursors are free-running 32-bit counts, so their difference is the unread count across
  // wraps. Masking a cursor gives its slot, which needs kDspRingFrames to be a power of two.
  uint32_t pending = dsp->ring_write - dsp->ring_read;
  // A full ring drops the new frame rather than overwrite unread ones; the trace hook still gets
  // it with dropped set.
  int dropped = pending >= kDspRingFrames;
  if (!dropped) {
    int16_t *slot = dsp->ring[dsp->ring_write & (kDspRingFrames - 1)];
    slot[0] = (int16_t)left;
    slot[1] = (int16_t)right;
    dsp->ring_write++;
    pending++;
  }
  g_rtl_host.audio_trace_on_sample((int16_t)left, (int16_t)right, dropped, pending);
  dsp->even_sample ^= 1;
}

