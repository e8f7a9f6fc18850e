// The audio render path: turns the S-DSP output ring (about 32,040 stereo frames a second,
// produced on the main thread) into the host's stereo 16-bit output at the device rate.
//
// The resampler is linear with a rate trim of at most 0.5 % that keeps the ring near 2,136
// frames (four emulated frames of output). An underflow fades the last frame out over 64
// frames instead of clicking and the next data fades back in over 64 frames. The MSU-1 track
// and the mod-audio voices are added on top. After a fast-forward burst the backlog left in the
// ring is trimmed and the cut is crossfaded over 128 frames.
//
// Threads: RtlRenderAudio runs on the host's audio thread; the others on the main thread. Every
// function that touches the ring or the render state holds the APU lock for its whole run.
#pragma once
#include <stdint.h>

enum {
  kAudioRingTarget = 2136,       // frames the trim steers the ring towards
  kAudioFadeFrames = 64,
  kAudioCrossfadeFrames = 128,
  kAudioFastForwardKeep = 1068,  // frames left in the ring after a fast-forward trim
  kAudioTrimCalls = 30,          // calls without anything to trim that end the trimming
};

// Sets the output rate when 8,000 <= rate <= 192,000; any other value is ignored silently.
void RtlSetAudioOutputRate(double rate);
// The output rate in Hz (32,040 until set).
double RtlAudioOutputRate(void);
// Fills `frames` interleaved stereo frames (left, right) of `out`. `channels` is handed to the
// mod-audio mixer only (2, or 0 to leave mod audio out). Frames the ring cannot supply are an
// underflow: they fade to silence and are reported to the audio trace. Nothing for frames < 1
// except the mixers' own calls.
void RtlRenderAudio(int16_t *out, int frames, int channels);
// Tells the render path whether fast-forward is on. Turning it off starts trimming the ring to
// 1,068 frames on this and later calls until 30 calls in a row find nothing to trim.
void RtlAudioSetFastForward(int on);

// With the APU lock held: forgets the fast-forward state (flag, trim countdown, crossfade and
// its source, last output frame). Called by RtlReset.
void rtl_audio_reset_fast_forward_locked(void);
// Puts every part of the render state back to its start-up value (rate 32,040, no
// measurement, no fade). For tests.
void rtl_audio_render_reset_all(void);
