// The mod-audio mixer: registration limits, voice stealing and stale handles, loops, and the
// mixing arithmetic (pitch, interpolation, channel folding, gain, clamping).
#include <gtest/gtest.h>

#include <vector>

#include "host/mod_audio.h"

struct ModAudioTest : ::testing::Test {
  void SetUp() override { snes_mod_audio_reset_for_tests(); }
  void TearDown() override { snes_mod_audio_reset_for_tests(); }
  // A mono ramp 0, step, 2 x step, ...
  static std::vector<int16_t> ramp(int frames, int step) {
    std::vector<int16_t> v(frames);
    for (int i = 0; i < frames; i++) v[i] = (int16_t)(i * step);
    return v;
  }
};

TEST_F(ModAudioTest, RegistrationRefusesBadSoundsAndKeepsTheByteLimit) {
  const int16_t one[2] = {1, 2};
  struct Case {
    const int16_t *data;
    uint32_t frames, rate, channels;
  } refused[] = {
      {nullptr, 1, 44100, 1}, {one, 0, 44100, 1},          {one, 1, 7999, 1},
      {one, 1, 192001, 1},    {one, 1, 44100, 0},          {one, 1, 44100, 3},
      {one, 4194305, 44100, 2},  // 8,388,610 samples
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(testing::Message() << c.frames << " " << c.rate << " " << c.channels);
    EXPECT_EQ(snes_mod_audio_register_pcm_s16(c.data, c.frames, c.rate, c.channels), 0u);
  }
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(one, 1, 8000, 1), 1u);
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(one, 1, 192000, 2), 2u);
  // 16 MiB in all: a sound of 8,388,606 more samples fits exactly, then nothing more.
  std::vector<int16_t> big(kModAudioMaxSamples - 3);
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(big.data(), (uint32_t)big.size(), 32000, 1), 3u);
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(one, 1, 32000, 1), 0u);
  snes_mod_audio_unregister(3);
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(one, 1, 32000, 1), 3u);  // the first free slot again
  // All 64 slots taken: the next registration fails.
  for (uint32_t id = 4; id <= 64; id++) EXPECT_EQ(snes_mod_audio_register_pcm_s16(one, 1, 32000, 1), id);
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(one, 1, 32000, 1), 0u);
}

TEST_F(ModAudioTest, NinthVoiceStealsAtTheCursorAndStaleHandlesAreRefused) {
  const std::vector<int16_t> pcm = ramp(100, 1);
  const uint32_t id = snes_mod_audio_register_pcm_s16(pcm.data(), 100, 32000, 1);
  for (bool looping : {false, true}) {
    SCOPED_TRACE(looping);
    snes_mod_audio_stop_all();
    uint32_t handles[8];
    for (int v = 0; v < 8; v++) {
      handles[v] = looping ? snes_mod_audio_play_loop(id, 100, 0, 0) : snes_mod_audio_play_voice(id, 100);
      EXPECT_EQ(handles[v] & 15, (uint32_t)v + 1);
    }
    const uint32_t ninth = looping ? snes_mod_audio_play_loop(id, 100, 0, 0) : snes_mod_audio_play_voice(id, 100);
    EXPECT_EQ(ninth & 15, 1u);  // the cursor was at voice 0
    EXPECT_TRUE(snes_mod_audio_voice_active(ninth));
    // The old handle of voice 0 names an older generation.
    EXPECT_FALSE(snes_mod_audio_voice_active(handles[0]));
    EXPECT_FALSE(snes_mod_audio_set_voice_gain(handles[0], 50));
    EXPECT_FALSE(snes_mod_audio_set_voice_pitch(handles[0], 2048));
    snes_mod_audio_stop_voice(handles[0]);
    EXPECT_TRUE(snes_mod_audio_voice_active(ninth));
    EXPECT_TRUE(snes_mod_audio_set_voice_gain(ninth, 500));
    // A tenth start takes voice 1: the cursor moved on.
    const uint32_t tenth = looping ? snes_mod_audio_play_loop(id, 100, 0, 0) : snes_mod_audio_play_voice(id, 100);
    EXPECT_EQ(tenth & 15, 2u);
    EXPECT_TRUE(snes_mod_audio_voice_active(handles[2]));
  }
  // One-shot voices are taken before looping ones.
  snes_mod_audio_stop_all();
  for (int v = 0; v < 8; v++) v == 5 ? snes_mod_audio_play_voice(id, 100) : snes_mod_audio_play_loop(id, 100, 0, 0);
  EXPECT_EQ(snes_mod_audio_play_voice(id, 100) & 15, 6u);
  const uint32_t kept = snes_mod_audio_play_voice(id, 100);
  // Handles that cannot be: 0, voice 0 and 9-15.
  for (uint32_t h : {0u, 0x10u, 0x19u, 0x1Fu}) EXPECT_FALSE(snes_mod_audio_voice_active(h));
  const uint32_t generation = snes_mod_audio_reset_generation();
  snes_mod_audio_stop_all();
  EXPECT_EQ(snes_mod_audio_reset_generation(), generation + 1);
  EXPECT_FALSE(snes_mod_audio_voice_active(kept));
  EXPECT_EQ(snes_mod_audio_play_voice(id, 100) & 15, 1u);
  EXPECT_EQ(snes_mod_audio_play_voice(99, 100), 0u);  // not registered
}

TEST_F(ModAudioTest, LoopRanges) {
  const int16_t pcm[4] = {100, 200, 300, 400};
  const uint32_t id = snes_mod_audio_register_pcm_s16(pcm, 4, 32000, 1);
  EXPECT_EQ(snes_mod_audio_play_loop(id, 100, 2, 3), 0u);  // one frame
  EXPECT_EQ(snes_mod_audio_play_loop(id, 100, 3, 9), 0u);  // end clamped to 4: one frame again
  // Loop 1..3 at the sound's own rate: frames 0, 1, 2, 1, 2, ...
  const uint32_t h = snes_mod_audio_play_loop(id, 100, 1, 3);
  ASSERT_NE(h, 0u);
  int16_t out[7] = {};
  snes_mod_audio_mix(out, 7, 32000, 1);
  const int16_t want[7] = {100, 200, 300, 200, 300, 200, 300};
  for (int i = 0; i < 7; i++) EXPECT_EQ(out[i], want[i]) << i;
  EXPECT_TRUE(snes_mod_audio_voice_active(h));
  // A start beyond the end counts from 0; end 0 means the whole sound.
  snes_mod_audio_stop_all();
  ASSERT_NE(snes_mod_audio_play_loop(id, 100, 7, 0), 0u);
  int16_t whole[6] = {};
  snes_mod_audio_mix(whole, 6, 32000, 1);
  const int16_t want_whole[6] = {100, 200, 300, 400, 100, 200};
  for (int i = 0; i < 6; i++) EXPECT_EQ(whole[i], want_whole[i]) << i;
}

TEST_F(ModAudioTest, MixingCases) {
  struct Case {
    const char *name;
    std::vector<int16_t> pcm;  // interleaved
    uint32_t channels, rate;
    int gain, pitch;
    int out_rate, out_channels;
    std::vector<int16_t> before, after;
  } cases[] = {
      // 22,050 Hz at pitch 2,048 into 44,100: one source frame per output frame.
      {"double pitch", {0, 100, 200, 300, 400}, 1, 22050, 100, 2048, 44100, 1, {0, 0, 0, 0, 0, 0}, {0, 100, 200, 300, 400, 0}},
      // The same at pitch 1,024: halfway values between frames, the last frame alone.
      {"interpolated", {0, 100, 200}, 1, 22050, 100, 1024, 44100, 1, {0, 0, 0, 0, 0, 0, 7}, {0, 50, 100, 150, 200, 200, 7}},
      // A stereo sound into a mono buffer: the channels averaged (truncating), then the gain.
      {"stereo to mono", {101, 0, -7, -2}, 2, 32000, 50, 1024, 32000, 1, {10, 10, 10}, {35, 8, 10}},
      // A mono sound into stereo: both sides; existing content kept and added to.
      {"mono to stereo", {1000, -1000}, 1, 32000, 200, 1024, 32000, 2, {1, 2, 3, 4}, {2001, 2002, -1997, -1996}},
      // Stereo into stereo keeps the sides; sums clamp.
      {"clamped", {30000, -30000}, 2, 32000, 200, 1024, 32000, 2, {100, -100}, {32767, -32768}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    snes_mod_audio_reset_for_tests();
    const uint32_t id =
        snes_mod_audio_register_pcm_s16(c.pcm.data(), (uint32_t)(c.pcm.size() / c.channels), c.rate, c.channels);
    const uint32_t h = snes_mod_audio_play_voice(id, c.gain);
    ASSERT_NE(h, 0u);
    if (c.pitch != 1024) {
      ASSERT_TRUE(snes_mod_audio_set_voice_pitch(h, c.pitch));
    }
    std::vector<int16_t> out = c.before;
    snes_mod_audio_mix(out.data(), (int)(out.size() / c.out_channels), c.out_rate, c.out_channels);
    EXPECT_EQ(out, c.after);
    EXPECT_FALSE(snes_mod_audio_voice_active(h));  // played to its end
  }
}

TEST_F(ModAudioTest, UnregisterSilencesAtOnceAndBadBuffersAreLeftAlone) {
  const std::vector<int16_t> pcm(1000, 1000);
  const uint32_t id = snes_mod_audio_register_pcm_s16(pcm.data(), 1000, 32000, 1);
  const uint32_t h = snes_mod_audio_play_voice(id, 100);
  int16_t out[4] = {};
  snes_mod_audio_mix(out, 2, 32000, 1);
  EXPECT_EQ(out[1], 1000);
  snes_mod_audio_unregister(id);
  EXPECT_FALSE(snes_mod_audio_voice_active(h));
  int16_t after[2] = {};
  snes_mod_audio_mix(after, 2, 32000, 1);
  EXPECT_EQ(after[0], 0);
  // A buffer that cannot be mixed into stays as it is and the voice does not move.
  const uint32_t id2 = snes_mod_audio_register_pcm_s16(pcm.data(), 1000, 32000, 1);
  snes_mod_audio_play_voice(id2, 100);
  int16_t kept[4] = {5, 5, 5, 5};
  snes_mod_audio_mix(kept, 0, 32000, 1);
  snes_mod_audio_mix(kept, 2, 7999, 1);
  snes_mod_audio_mix(kept, 2, 32000, 3);
  snes_mod_audio_mix(nullptr, 2, 32000, 1);
  for (int16_t v : kept) EXPECT_EQ(v, 5);
  // The gain is clamped: 500 counts as 200.
  snes_mod_audio_stop_all();
  snes_mod_audio_play_voice(id2, 500);
  int16_t one[1] = {};
  snes_mod_audio_mix(one, 1, 32000, 1);
  EXPECT_EQ(one[0], 2000);
}
