/*
 * Tests the path that resamples the console's sound ring into an interleaved stereo 16-bit host
 * buffer. Each test resets the render state before and after, fills the ring through the fixture,
 * renders and compares samples with values computed from the fill pattern. The step through the
 * ring is 32,040 divided by the output rate, scaled by a trim that these tests pin at 0.995 when
 * the ring is short and 1.005 when it is over-full against the 2,136-frame target. The fractional
 * position carries between calls. Underflow fades out and back in over 64 frames, and ending
 * fast-forward trims the backlog and crossfades over 128 frames.
 */
#include <math.h>

#include "rtl_fixture.h"
#include "runtime/audio_render.h"

namespace {

struct AudioRender : ::testing::Test {
  RtlConsole console;
  void SetUp() override { rtl_audio_render_reset_all(); }
  void TearDown() override { rtl_audio_render_reset_all(); }
  std::vector<int16_t> render(int frames) {
    // The 0x5555 fill makes any sample that the render leaves unwritten show up as a mismatch.
    std::vector<int16_t> out((size_t)frames * 2, 0x5555);
    RtlRenderAudio(out.data(), frames, 2);
    return out;
  }
};

// Frame i holds i*scale on the left and its negation on the right, so a sample's value shows which
// ring position it was read from.
auto ramp(int scale) {
  return [scale](uint32_t i, int16_t *l, int16_t *r) {
    *l = (int16_t)(i * scale);
    *r = (int16_t)(-(int)(i * scale));
  };
}
auto constant(int16_t v) {
  return [v](uint32_t, int16_t *l, int16_t *r) { *l = v; *r = (int16_t)-v; };
}

TEST_F(AudioRender, UnitStepCopiesRingFramesAtTheDspRate) {
  console.fill_ring(2136, ramp(3));
  auto out = render(512);
  for (int i = 0; i < 512; i++) {
    ASSERT_EQ(out[2 * i], i * 3) << i;
    ASSERT_EQ(out[2 * i + 1], -i * 3) << i;
  }
  // A step of exactly 1 consumes one ring frame per output frame: 2,136 - 512 = 1,624 are left.
  EXPECT_EQ(dsp_available(console.dsp()), 2136u - 512u);
}

TEST_F(AudioRender, ResamplesToDeviceRates) {
  // The ring stays at the trim's target, so the step is exactly 32,040 / rate.
  const double rates[] = {8000, 11025, 22050, 32000, 44100, 48000, 96000, 192000};
  for (double rate : rates) {
    rtl_audio_render_reset_all();
    RtlSetAudioOutputRate(rate);
    console.fill_ring(2136, ramp(4));
    const int frames = 256;
    auto out = render(frames);
    // At 48,000 the step is 0.6675, so frame 10 expects trunc(4 * 6.675) = 26.
    const double step = 32040.0 / rate;
    for (int i = 0; i < frames; i++) {
      ASSERT_NEAR(out[2 * i], trunc(4.0 * i * step), 1.0) << "rate " << rate << " frame " << i;
      ASSERT_NEAR(out[2 * i + 1], -trunc(4.0 * i * step), 1.0) << "rate " << rate << " frame " << i;
    }
    // Consumption is floor(frames * step): at 8,000 the step is 4.005, and 256 frames use
    // floor(1,025.28) = 1,025 ring frames.
    EXPECT_EQ(dsp_available(console.dsp()), 2136u - (uint32_t)floor(frames * step)) << rate;
  }
}

TEST_F(AudioRender, FractionalPositionCarriesAcrossBuffers) {
  RtlSetAudioOutputRate(48000);
  console.fill_ring(2136, ramp(1));
  const double step = 32040.0 / 48000.0;
  int done = 0;
  for (int call = 0; call < 5; call++) {
    uint32_t before = dsp_available(console.dsp());
    // Topping the ring up before each call holds the trim at 1. The expected value uses done + i,
    // so a fraction dropped at a buffer boundary would shift every later frame.
    console.push_ring(2136 - before, ramp(1));  // keep the measured fill at the target
    auto out = render(480);
    for (int i = 0; i < 480; i++)
      ASSERT_NEAR(out[2 * i], (done + i) * step, 1.0) << "call " << call << " frame " << i;
    done += 480;
  }
}

TEST_F(AudioRender, FullRingReadsFasterAtTheTrimCeiling) {
  console.fill_ring(3000, ramp(10));  // more than 2,136 x 1.1
  auto out = render(100);
  for (int i = 0; i < 100; i++) ASSERT_NEAR(out[2 * i], 10.0 * i * 1.005, 1.0) << i;
  EXPECT_EQ(dsp_available(console.dsp()), 3000u - 100u);  // floor(100 x 1.005)
  auto next = render(2);
  // The first buffer ended at position 100.5, so the next buffer starts there: 10 * 100.5 = 1,005.
  EXPECT_NEAR(next[0], 10.0 * 100.5, 1.0) << "the half frame left over is kept";
}

TEST_F(AudioRender, ShortRingReadsSlowerAtTheTrimFloor) {
  console.fill_ring(1500, ramp(10));  // below 2,136 x 0.9
  auto out = render(200);
  for (int i = 0; i < 200; i++) ASSERT_NEAR(out[2 * i], 10.0 * i * 0.995, 1.0) << i;
}

TEST_F(AudioRender, EmptyRingFadesTheLastFrameOutThenStaysSilent) {
  console.fill_ring(2136, constant(6400));
  render(2136 - 2);  // uses the ring up to its last two frames
  console.fill_ring(0, constant(0));
  auto out = render(100);
  for (int j = 0; j < 100; j++) {
    // The fade starts from the last frame: j = 0 gives 6,400, j = 32 gives 3,200, and from j = 64
    // on the value is 0.
    int want = j < 64 ? 6400 * (64 - j) / 64 : 0;
    ASSERT_EQ(out[2 * j], want) << j;
    ASSERT_EQ(out[2 * j + 1], -want) << j;
  }
  auto again = render(10);
  for (int j = 0; j < 10; j++) EXPECT_EQ(again[2 * j], 0) << "a longer underflow stays silent";
}

TEST_F(AudioRender, DataAfterUnderflowFadesBackIn) {
  render(8);  // empty ring: underflow
  console.fill_ring(2136, constant(1000));
  auto out = render(100);
  for (int j = 0; j < 100; j++) {
    // The fade-in ramps linearly: j = 0 gives 0, j = 16 gives 250, and full 1,000 arrives at j =
    // 64.
    int want = j < 64 ? 1000 * j / 64 : 1000;
    ASSERT_EQ(out[2 * j], want) << j;
    ASSERT_EQ(out[2 * j + 1], -want) << j;
  }
}

TEST_F(AudioRender, PartialBufferFadesOnlyTheMissingTail) {
  console.fill_ring(12, constant(640));
  auto out = render(20);
  // The step is 0.995 (trim floor): floor((12 - 2) / 0.995) + 1 = 11 frames are resampled.
  const int count = 11;
  for (int i = 0; i < count; i++) ASSERT_EQ(out[2 * i], 640) << i;
  // The frames the ring could not supply fade from 640: tail frame 0 gives 640 and tail frame 8
  // gives 560.
  for (int j = 0; count + j < 20; j++) EXPECT_EQ(out[2 * (count + j)], 640 * (64 - j) / 64) << j;
}

TEST_F(AudioRender, RatesOutsideTheRangeAreIgnored) {
  struct Case {
    double rate;
    double want;
  } cases[] = {{7999, 32040}, {192001, 32040}, {-1, 32040}, {8000, 8000}, {192000, 192000}, {44100, 44100}};
  for (const Case &c : cases) {
    rtl_audio_render_reset_all();
    RtlSetAudioOutputRate(c.rate);
    EXPECT_EQ(RtlAudioOutputRate(), c.want) << c.rate;
  }
}

TEST_F(AudioRender, FastForwardOffTrimsTheBacklogAndCrossfades) {
  console.fill_ring(2136, constant(2000));
  render(64);  // last output frame {2000, -2000}
  RtlAudioSetFastForward(1);
  console.fill_ring(5000, constant(-3000));
  RtlAudioSetFastForward(0);
  EXPECT_EQ(dsp_available(console.dsp()), 1068u) << "5,000 - 3,932";
  auto out = render(200);
  for (int i = 0; i < 200; i++) {
    int c = 128 - i;
    // c counts down from 128. At i = 0 the result is (127 * 2,000 - 3,000) / 128 = 1,960 after
    // integer truncation. From i = 127 on, only the new -3,000 remains.
    int want = c > 0 ? ((c - 1) * 2000 + (129 - c) * -3000) / 128 : -3000;
    ASSERT_EQ(out[2 * i], want) << i;
    ASSERT_EQ(out[2 * i + 1], -want) << i;
  }
}

TEST_F(AudioRender, CrossfadeCarriesIntoTheNextBuffer) {
  console.fill_ring(2136, constant(1280));
  render(4);
  RtlAudioSetFastForward(1);
  console.fill_ring(3000, constant(0));
  RtlAudioSetFastForward(0);
  auto first = render(100);
  auto second = render(100);
  EXPECT_EQ(first[0], 127 * 1280 / 128);
  // The first buffer used c = 128 down to 29, so the second buffer resumes at c = 28. Its frame 27
  // reaches c = 1, which weights the old value by 0.
  EXPECT_EQ(second[0], 27 * 1280 / 128) << "c = 28 on the 101st frame";
  EXPECT_EQ(second[2 * 27], 0);
}

// Quiet calls after fast-forward ends keep trimming the ring down to 1,068 until 30 have passed.
// Pushing 2,000 frames before the 30th call is still trimmed, while pushing after the countdown
// leaves 3,068.
TEST_F(AudioRender, TrimmingStopsAfterThirtyQuietCalls) {
  RtlAudioSetFastForward(1);
  console.fill_ring(100, constant(1));
  RtlAudioSetFastForward(0);
  for (int i = 0; i < 28; i++) RtlAudioSetFastForward(0);  // 29 quiet calls of 30
  console.push_ring(2000, constant(1));
  RtlAudioSetFastForward(0);
  EXPECT_EQ(dsp_available(console.dsp()), 1068u) << "still inside the countdown";
  for (int i = 0; i < 30; i++) RtlAudioSetFastForward(0);
  console.push_ring(2000, constant(1));
  RtlAudioSetFastForward(0);
  EXPECT_EQ(dsp_available(console.dsp()), 3068u) << "countdown over: the ring is left alone";
}

TEST_F(AudioRender, NoConsoleRendersSilence) {
  // With no console, every sample is written as 0, overwriting the 0x5555 fill. The console
  // pointer is restored afterward for TearDown.
  g_snes = nullptr;
  auto out = render(16);
  for (int16_t s : out) EXPECT_EQ(s, 0);
  g_snes = console.snes;
}

}  // namespace
