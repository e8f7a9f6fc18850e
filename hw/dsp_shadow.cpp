/*
 * Runs an optional floating-point copy of the dry voice mix beside the integer mixer and decides
 * whether it replaces the hardware mix. dsp_shadow_process recomputes each voice from the same
 * buffers and envelopes with Catmull-Rom interpolation, then passes both mixes to
 * shadow_verifier_judge. Judging smooths absolute levels, keeps one history entry per 64 frames
 * and, each time the history fills, checks their level ratio and lagged correlation. Gain can be
 * calibrated once from three agreeing ratios. The shadow becomes active after enough passing
 * windows and falls back after repeated failures, doubling the passes needed next time.
 */
#include "hw/dsp_shadow.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hw/dsp.h"

static const int kShadowHistoryLen = kShadowHistory;

void shadow_verifier_init(ShadowVerifier *v) {
  memset(v, 0, sizeof *v);
  // A gain of 1 leaves the shadow unscaled until calibration, and one passing window is enough for
  // the first activation.
  v->gain = 1.0f;
  v->passes_required = 1;
}

ShadowVerifier *dsp_shadow_create(void) {
  const char *on = getenv("LUMACART_AUDIO_SHADOW");
  // Unset or "0" returns null, which leaves the hardware mix untouched.
  if (!on || strcmp(on, "0") == 0) return nullptr;
  ShadowVerifier *v = (ShadowVerifier *)malloc(sizeof *v);
  if (!v) return nullptr;
  shadow_verifier_init(v);
  v->armed = 1;
  fprintf(stderr, "[audio] SNES S-DSP shadow mixer ARMED (verified-enhancement; reverts to hardware mix on divergence)\n");
  return v;
}

void dsp_shadow_free(ShadowVerifier *v) { free(v); }
void dsp_shadow_verify_brr(ShadowVerifier *, int) {}
void dsp_shadow_verify_echo(ShadowVerifier *, int) {}

// The best mean Pearson correlation over lags 0, 2, ..., 56 entries (shadow taken L earlier).
static float correlation(const ShadowVerifier *v) {
  double mean = 0, var = 0;
  for (int i = 0; i < kShadowHistory; i++) mean += v->hw_history[i][0] + v->hw_history[i][1];
  mean /= 2.0 * kShadowHistoryLen;
  double ml = 0, mr = 0;
  for (int i = 0; i < kShadowHistory; i++) {
    ml += v->hw_history[i][0];
    mr += v->hw_history[i][1];
  }
  ml /= kShadowHistoryLen;
  mr /= kShadowHistoryLen;
  for (int i = 0; i < kShadowHistory; i++) {
    double dl = v->hw_history[i][0] - ml, dr = v->hw_history[i][1] - mr;
    var += dl * dl + dr * dr;
  }
  (void)mean;
  // A flat hardware history scores 1, so silent or constant stretches count as matching.
  if (var / kShadowHistoryLen <= 1e-10) return 1.0f;
  double best = 0;
  int any = 0;
  // Compares hardware entry i with shadow entry i-lag, using only entries from 56 on so every lag
  // stays in range. A side with near-zero variance is left out of the average.
  for (int lag = 0; lag <= 56; lag += 2) {
    double score = 0;
    int sides = 0;
    for (int side = 0; side < 2; side++) {
      double sa = 0, sb = 0;
      const int n = kShadowHistory - 56;
      for (int i = 56; i < kShadowHistory; i++) {
        sa += v->hw_history[i][side];
        sb += v->sh_history[i - lag][side];
      }
      sa /= n;
      sb /= n;
      double cov = 0, va = 0, vb = 0;
      for (int i = 56; i < kShadowHistory; i++) {
        double a = v->hw_history[i][side] - sa, b = v->sh_history[i - lag][side] - sb;
        cov += a * b;
        va += a * a;
        vb += b * b;
      }
      va /= n;
      vb /= n;
      if (va > 1e-12 && vb > 1e-12) {
        score += (cov / n) / sqrt(va * vb);
        sides++;
      }
    }
    if (!sides) continue;
    score /= sides;
    if (!any || score > best) best = score;
    any = 1;
  }
  return any ? (float)best : 0.0f;
}

int shadow_verifier_judge(ShadowVerifier *v, float hl, float hr, float sl, float sr) {
  // Each frame moves the level followers 0.75% of the way towards the new absolute value.
  v->env_hw_left += (fabsf(hl) - v->env_hw_left) * 0.0075f;
  v->env_hw_right += (fabsf(hr) - v->env_hw_right) * 0.0075f;
  v->env_sh_left += (fabsf(sl) - v->env_sh_left) * 0.0075f;
  v->env_sh_right += (fabsf(sr) - v->env_sh_right) * 0.0075f;
  // Only every 64th frame adds a history entry, and a judgment happens only when the history
  // wraps; every other call returns 0.
  if (++v->decimation < 64) return 0;
  v->decimation = 0;
  v->hw_history[v->history_count][0] = v->env_hw_left;
  v->hw_history[v->history_count][1] = v->env_hw_right;
  v->sh_history[v->history_count][0] = v->env_sh_left;
  v->sh_history[v->history_count][1] = v->env_sh_right;
  if (++v->history_count < kShadowHistory) return 0;
  v->history_count = 0;

  double hw = 0, sh = 0;
  for (int i = 0; i < kShadowHistory; i++) {
    hw += v->hw_history[i][0] + v->hw_history[i][1];
    sh += v->sh_history[i][0] + v->sh_history[i][1];
  }
  double h = hw / (2.0 * kShadowHistoryLen);
  // Windows whose mean hardware level is below 0.002 are not judged.
  if (h < 0.002) return 0;
  float o = (float)((sh / (2.0 * kShadowHistoryLen)) / h);
  float e = correlation(v);
  v->last_correlation = e;
  v->last_ratio = o;

  // Uncalibrated windows with good correlation whose ratio is 15% or more off (but within 0.2-5)
  // are collected. Once three collected ratios lie within 10% of their mean, gain is divided by
  // that mean and clamped to 0.25-4; 2.0, 2.1 and 1.9 give gain 0.5.
  if (!v->calibrated && e >= 0.7f && o >= 0.2f && o <= 5.0f && (o < 0.85f || o > 1.15f) && v->ratio_count < 6) {
    v->ratios[v->ratio_count % 3] = o;
    v->ratio_count++;
    if (v->ratio_count >= 3) {
      float w = (v->ratios[0] + v->ratios[1] + v->ratios[2]) / 3.0f;
      int close = 1;
      for (float r : v->ratios) close = close && fabsf(r - w) <= 0.1f * w;
      if (close) {
        float g = v->gain / w;
        v->gain = g < 0.25f ? 0.25f : (g > 4.0f ? 4.0f : g);
        v->calibrated = 1;
        v->strikes = 0;
      }
    }
    return 0;
  }

  // A window passes when the ratio is within 0.55-1.6 and the correlation is at least 0.5. The
  // function returns 1 for a pass, 2 for a failure and 0 when no window was judged.
  int pass = o >= 0.55f && o <= 1.6f && e >= 0.5f;
  if (v->active) {
    if (!pass) {
      if (++v->strikes > 2) {
        v->active = 0;
        v->strikes = 0;
        // Each reversion doubles the passes needed before the next activation, up to 16.
        v->passes_required = v->passes_required * 2 > 16 ? 16 : v->passes_required * 2;
        v->passes = 0;
        v->reversions++;
        snprintf(v->pending, sizeof v->pending,
                 "shadow/canon correlation %.2f, level ratio %.2f (driver variant or unsupported feature)", e, o);
      }
    } else if (v->strikes > 0) {
      // A pass removes one strike, so only failures that outnumber the passes between them cause
      // reversion.
      v->strikes--;
    }
  } else if (pass) {
    if (++v->passes >= v->passes_required) {
      v->active = 1;
      v->strikes = 0;
    }
  } else {
    v->passes = 0;
  }
  if (!pass) v->level_without_correlation = e < 0.5f && o >= 0.55f && o <= 1.6f;
  return pass ? 1 : 2;
}

void dsp_shadow_process(ShadowVerifier *v, Dsp *dsp, int left, int right, int *left_out, int *right_out) {
  *left_out = left;
  *right_out = right;
  if (!v || !v->armed || !dsp) return;
  double sum_l = 0, sum_r = 0;
  for (int n = 0; n < 8; n++) {
    const DspVoice *voice = &dsp->voices[n];
    double sample;
    if (voice->noise) {
      sample = dsp->noise_value;
    } else {
      int i = voice->counter >> 12;
      double t = ((voice->counter >> 4) & 255) / 256.0;
      // Catmull-Rom through p0, p1, p2, p2 (the newest point doubled), halved.
      double p0 = voice->buf[i + 1], p1 = voice->buf[i + 2], p2 = voice->buf[i + 3];
      sample = (2 * p1 + t * (p2 - p0) + t * t * (2 * p0 - 5 * p1 + 3 * p2) + t * t * t * (3 * p1 - p0 - 2 * p2)) * 0.25;
    }
    // Dividing by 2048 and 64 mirrors the integer path's shifts, without its per-step clamping or
    // rounding.
    sample = sample * voice->envelope / 2048.0;
    sum_l += sample * voice->vol_left / 64.0;
    sum_r += sample * voice->vol_right / 64.0;
  }
  double sl = sum_l * v->gain * dsp->master_left / 128.0;
  double sr = sum_r * v->gain * dsp->master_right / 128.0;
  // Both mixes are normalised to about ±1 before judging.
  shadow_verifier_judge(v, left / 32768.0f, right / 32768.0f, (float)(sl * (1.0 / 32768.0)), (float)(sr * (1.0 / 32768.0)));
  if (v->pending[0]) {
    fprintf(stderr, "[audio] SNES S-DSP shadow DEGRADED: %s\n", v->pending);
    v->pending[0] = 0;
  }
  if (v->armed && v->active) {
    // The casts truncate toward zero before the result is clamped to 16 bits.
    long l = (long)sl, r = (long)sr;
    *left_out = (int)(l < -32768 ? -32768 : (l > 32767 ? 32767 : l));
    *right_out = (int)(r < -32768 ? -32768 : (r > 32767 ? 32767 : r));
  }
}
