// The audio render path; see runtime/audio_render.h.
#include "runtime/audio_render.h"

#include <math.h>

#include "hw/apu.h"
#include "hw/dsp.h"
#include "hw/msu1.h"
#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/rtl_links.h"

static const double kDspRate = 32040.0;

static double s_rate = kDspRate;
// Moving average of the ring's fill. It stays negative until the first resample seeds it with the
// raw count.
static double s_smoothed = -1.0;
static double s_pos;                 // 0 <= s_pos < 1: next output frame between ring frames
static int16_t s_last[2];            // last resampled frame: the underflow fade's source
static uint8_t s_fade_in;
static int32_t s_fade_count;
static int16_t s_last_out[2];        // final frame of the previous buffer after all mixing
static uint8_t s_ff;
// Calls left in the trimming after fast-forward. It goes back to 30 whenever a trim drops frames.
static int32_t s_trim_countdown;
// Frames left in the crossfade from s_xfade_src; counts down from 128.
static int32_t s_xfade;
static int16_t s_xfade_src[2];

static Dsp *ring_source(void) {
  if (!g_snes || !g_snes->apu) return nullptr;
  return g_snes->apu->dsp;
}

void RtlSetAudioOutputRate(double rate) {
  // NaN fails both comparisons, so it is ignored too.
  if (rate >= 8000.0 && rate <= 192000.0) s_rate = rate;
}

double RtlAudioOutputRate(void) { return s_rate; }

// Resamples what the ring holds into out; the frames it cannot supply fade out. Lock held.
static void resample(Dsp *dsp, int16_t *out, int frames) {
  const uint32_t n = dsp ? dsp_available(dsp) : 0;
  // Each call moves the average 5 % of the way towards the present fill.
  s_smoothed = s_smoothed < 0.0 ? (double)n : s_smoothed + ((double)n - s_smoothed) * 0.05;
  // A fuller ring lengthens the step and an emptier one shortens it. A smoothed fill of 2,350
  // gives 1.005, the clamp.
  double trim = 1.0 + 0.05 * (s_smoothed - (double)kAudioRingTarget) / (double)kAudioRingTarget;
  if (trim < 0.995) trim = 0.995;
  if (trim > 1.005) trim = 1.005;
  const double step = kDspRate / s_rate * trim;
  const double p = s_pos;

  int count;
  // Frame i reads ring frames floor(x) and floor(x) + 1. With p 0.5, step 0.6675 (48 kHz) and 100
  // frames, floor(0.5 + 99 * 0.6675) + 2 = 68 ring frames are needed.
  const double last_needed = floor(p + (double)(frames - 1) * step) + 2.0;
  if ((double)n >= last_needed) {
    count = frames;
  } else if (n < 2 || (double)n - 2.0 - p <= 0.0) {
    count = 0;
  } else {
    // Otherwise as many frames as keep x at or below n - 2: with n 10, p 0 and step 0.5, floor(8 /
    // 0.5) + 1 = 17.
    double c = floor(((double)n - 2.0 - p) / step) + 1.0;
    count = c < (double)frames ? (int)c : frames;
  }

  for (int i = 0; i < count; i++) {
    const double x = p + (double)i * step;
    const double k = floor(x);
    const double f = x - k;
    int16_t al, ar, bl, br;
    dsp_peek(dsp, (uint32_t)k, &al, &ar);
    dsp_peek(dsp, (uint32_t)k + 1, &bl, &br);
    int left = (int)(al + f * (bl - al));
    int right = (int)(ar + f * (br - ar));
    if (s_fade_in) {
      const int g = s_fade_count < kAudioFadeFrames ? s_fade_count : kAudioFadeFrames;
      left = left * g / kAudioFadeFrames;
      right = right * g / kAudioFadeFrames;
      // The gain climbs 0/64 to 63/64, and the fade-in ends after its 64th frame.
      if (s_fade_count++ >= kAudioFadeFrames - 1) s_fade_in = 0;
    }
    out[2 * i] = (int16_t)left;
    out[2 * i + 1] = (int16_t)right;
  }
  if (count > 0) {
    s_last[0] = out[2 * (count - 1)];
    s_last[1] = out[2 * (count - 1) + 1];
    const double x = p + (double)count * step;
    const double whole = floor(x);
    // Only whole ring frames are consumed; the fraction carries over in s_pos, so the phase
    // continues across buffers.
    dsp_advance(dsp, (uint32_t)whole);
    s_pos = x - whole;
  }
  if (count < frames) {
    const int missing = frames - count;
    // An underflow arms the fade-in, so the next data starts from silence.
    s_fade_in = 1;
    s_fade_count = 0;
    g_rtl_host.audio_trace_on_output_underflow(n, (uint32_t)missing);
    for (int j = 0; j < missing; j++) {
      int16_t *o = &out[2 * (count + j)];
      if (j < kAudioFadeFrames) {
        // A gain of (64 - j)/64 falls from full to 1/64 over the first 64 missing frames; later
        // frames are silent.
        o[0] = (int16_t)(s_last[0] * (kAudioFadeFrames - j) / kAudioFadeFrames);
        o[1] = (int16_t)(s_last[1] * (kAudioFadeFrames - j) / kAudioFadeFrames);
      } else {
        o[0] = o[1] = 0;
      }
    }
    // Zeroed so that a second underflow in a row fades from silence, not from the old frame again.
    s_last[0] = s_last[1] = 0;
  }
}

void RtlRenderAudio(int16_t *out, int frames, int channels) {
  g_rtl_host.RtlApuLock();
  if (out && frames > 0) resample(ring_source(), out, frames);
  msu1_mix(out, frames);
  g_rtl_host.snes_mod_audio_mix(out, frames, (int)lround(s_rate), channels);
  if (out && frames > 0) {
    for (int i = 0; i < frames && s_xfade > 0; i++, s_xfade--) {
      // c counts down from 128. The first frame is (127 * source + 1 * output) / 128, and the
      // frame at c = 1 is pure output.
      const int c = s_xfade;
      for (int side = 0; side < 2; side++) {
        int16_t *o = &out[2 * i + side];
        *o = (int16_t)(((c - 1) * s_xfade_src[side] + (kAudioCrossfadeFrames + 1 - c) * *o) /
                       kAudioCrossfadeFrames);
      }
    }
    // Taken after every mixer has run, so a later crossfade starts from the last frame handed out.
    s_last_out[0] = out[2 * (frames - 1)];
    s_last_out[1] = out[2 * (frames - 1) + 1];
  }
  g_rtl_host.RtlApuUnlock();
}

static void start_crossfade(void) {
  s_xfade_src[0] = s_last_out[0];
  s_xfade_src[1] = s_last_out[1];
  s_xfade = kAudioCrossfadeFrames;
}

void RtlAudioSetFastForward(int on) {
  on = on ? 1 : 0;
  // Returns without the lock when fast-forward stays off and no trimming is left.
  if (!on && !s_ff && s_trim_countdown <= 0) return;
  g_rtl_host.RtlApuLock();
  if (on && !s_ff) {
    // Turning fast-forward on cancels any trimming and crossfade in progress.
    s_trim_countdown = 0;
    s_xfade = 0;
  }
  if (!on && s_ff) {
    s_trim_countdown = kAudioTrimCalls;
    start_crossfade();
  }
  if (!on && s_trim_countdown > 0) {
    Dsp *dsp = ring_source();
    // Each call during trimming cuts the ring to 1,068 frames. A call that drops frames starts a
    // new crossfade and resets the countdown to 30.
    const uint32_t dropped = dsp ? dsp_trimSamples(dsp, kAudioFastForwardKeep) : 0;
    if (dropped) {
      g_rtl_host.audio_trace_on_fast_forward_discard(dropped, dsp_available(dsp));
      start_crossfade();
      s_trim_countdown = kAudioTrimCalls;
    } else {
      s_trim_countdown--;
    }
  }
  s_ff = (uint8_t)on;
  g_rtl_host.RtlApuUnlock();
}

void rtl_audio_reset_fast_forward_locked(void) {
  s_ff = 0;
  s_trim_countdown = 0;
  s_xfade = 0;
  s_xfade_src[0] = s_xfade_src[1] = 0;
  s_last_out[0] = s_last_out[1] = 0;
}

void rtl_audio_render_reset_all(void) {
  g_rtl_host.RtlApuLock();
  rtl_audio_reset_fast_forward_locked();
  s_rate = kDspRate;
  s_smoothed = -1.0;
  s_pos = 0.0;
  s_last[0] = s_last[1] = 0;
  s_fade_in = 0;
  s_fade_count = 0;
  g_rtl_host.RtlApuUnlock();
}
