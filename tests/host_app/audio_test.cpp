// The audio callback's ring, the APU lock without audio and the SPC player's reset.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include "host/audio_out.h"
#include "hw/dsp.h"
#include "runtime/apu_pacing.h"
#include "runtime/audio_render.h"

// Checks the host audio path: the ring that the audio callback refills holds the output rate
// divided by 60 frames, a callback serves its byte request from leftover ring bytes before
// rendering more, and shutdown destroys the stream. It also checks that the APU lock pair does
// nothing when audio is off. Finally, it checks that the SPC player's reset clears the start of
// its RAM and sets its DSP registers.
TEST(AudioOut, RingHoldsOneFrameOfOutput) {
  EXPECT_EQ(HovraAudioRingFrames(48000), 800);
  EXPECT_EQ(HovraAudioRingFrames(44100), 735);
  EXPECT_EQ(HovraAudioRingFrames(32040), 534);
}

TEST(AudioOut, CallbackRefillsTheRingAndKeepsTheRest) {
  SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, 48000};
  SDL_AudioStream *stream = SDL_CreateAudioStream(&spec, &spec);
  ASSERT_NE(stream, nullptr) << SDL_GetError();
  ASSERT_TRUE(HovraAudioInitWithStream(stream, 48000));
  EXPECT_EQ(RtlAudioOutputRate(), 48000.0);
  HovraAudioCallback(nullptr, stream, 0, 0);
  EXPECT_EQ(SDL_GetAudioStreamAvailable(stream), 0) << "a request of 0 bytes supplies nothing";
  EXPECT_EQ(HovraAudioRingPending(), 0u);
  HovraAudioCallback(nullptr, stream, 4096, 4096);
  EXPECT_EQ(SDL_GetAudioStreamAvailable(stream), 4096);
  // At 48,000 Hz one refill is 800 frames × 2 channels × 2 bytes = 3,200 bytes, so a 4,096-byte
  // request needs two refills (6,400), leaving 6,400 − 4,096 = 2,304.
  EXPECT_EQ(HovraAudioRingPending(), 3u * 3200 - 4096 - 3200) << "two refills of 3,200 bytes, 2,304 left";
  HovraAudioCallback(nullptr, stream, 2000, 2000);
  EXPECT_EQ(HovraAudioRingPending(), 304u) << "served from what was left";
  HovraAudioCallback(nullptr, stream, 304, 304);
  EXPECT_EQ(HovraAudioRingPending(), 0u);
  EXPECT_EQ(SDL_GetAudioStreamAvailable(stream), 4096 + 2000 + 304);
  HovraAudioShutdown();  // destroys the stream
  EXPECT_EQ(HovraAudioStream(), nullptr);
  rtl_audio_render_reset_all();
}

TEST(AudioOut, LockWithoutAudioDoesNothing) {
  RtlApuLock();
  RtlApuUnlock();
  // The second unlock has no matching lock; with no audio device open it must still return without
  // effect.
  RtlApuUnlock();
  SUCCEED();
}

TEST(AudioOut, SpcPlayerResetSetsItsDsp) {
  SpcPlayer *p = HovraSpcPlayer_Create();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(sizeof(SpcPlayer), 65568u);
  memset(p->ram, 0xAA, sizeof p->ram);
  p->word = 7;
  p->reset(p);
  EXPECT_EQ(p->word, 0u);
  EXPECT_EQ(p->ram[0], 0);
  // Reset clears bytes 0 to 1,279 only; byte 1,280 keeps the 0xAA fill.
  EXPECT_EQ(p->ram[1279], 0);
  EXPECT_EQ(p->ram[1280], 0xAA);
  EXPECT_EQ(dsp_read(p->dsp, 0x0C), 0x7F);
  EXPECT_EQ(dsp_read(p->dsp, 0x1C), 0x7F);
  EXPECT_EQ(dsp_read(p->dsp, 0x2C), 0x00);
  EXPECT_EQ(dsp_read(p->dsp, 0x7D), 0x02);
  EXPECT_EQ(dsp_read(p->dsp, 0x6C), 0x2F);
  dsp_free(p->dsp);
  free(p);
}
