// The shadow mix: an optional enhanced dry mix of the S-DSP (LUMACART_AUDIO_SHADOW), recomputed
// in floating point with cubic interpolation and no per-voice clamping, which replaces the
// hardware mix only after a verifier has seen its loudness envelope follow the hardware's over
// windows of about two seconds, and reverts as soon as it diverges. Runs inside the S-DSP's
// frame step under the APU lock.
#pragma once
#include <stdint.h>

#include "hw/dsp_hooks.h"

enum { kShadowHistory = 1024 };

struct ShadowVerifier {
  float env_hw_left, env_hw_right, env_sh_left, env_sh_right;
  float hw_history[kShadowHistory][2];
  float sh_history[kShadowHistory][2];
  uint32_t history_count;
  uint32_t decimation;
  int32_t strikes;
  float gain;
  uint8_t calibrated;
  float ratios[3];
  uint32_t ratio_count;
  uint8_t active;
  uint32_t passes_required;
  uint32_t passes;
  uint64_t reversions;
  char pending[160];
  float last_correlation;
  float last_ratio;
  uint8_t level_without_correlation;
  uint32_t armed;
};

void shadow_verifier_init(ShadowVerifier *v);
// Feeds one frame (values in -1..1) and judges a completed window: 0 no verdict, 1 pass, 2 fail.
int shadow_verifier_judge(ShadowVerifier *v, float hw_left, float hw_right, float sh_left, float sh_right);
void dsp_shadow_verify_brr(ShadowVerifier *v, int value);
void dsp_shadow_verify_echo(ShadowVerifier *v, int value);
