// The S-DSP on synthetic samples: BRR decoding and its flags, pitch and interpolation,
// envelopes, noise, pitch modulation, key timing, echo and FIR, the output ring, snapshots.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "hw/dsp.h"
#include "tests/hw/apu_fixture.h"

namespace {

// Runs the S-DSP through dsp_cycle, dsp_write and its ring and snapshot calls, and checks the
// results against hand-computed numbers. The DspTest fixture owns 64 KiB of RAM, builds a Dsp over
// it and runs one frame to finish the reset. It also places a sample directory at kDir, with
// source 0 starting and looping at kSample. Helpers lay BRR blocks into RAM, write voice
// registers, and key voices on so the key-on lands on an even frame. Table-driven tests call
// fresh() before each row. Many tests set voice fields directly, then inspect buffers, envelopes,
// echo RAM or ring slots after a counted number of frames.
enum : uint16_t { kDir = 0x0100, kSample = 0x0200 };

struct DspTest : ::testing::Test {
  // This memory is zero-filled and shared with the Dsp; tests poke samples, directory entries and
  // echo frames into it directly.
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000);
  Dsp *dsp = nullptr;

  void SetUp() override {
    dsp = dsp_init(ram.data());
    ASSERT_NE(dsp, nullptr);
    dsp_reset(dsp);
    dsp_cycle(dsp);         // soft reset puts every voice in release at envelope 0
    dsp_write(dsp, 0x6C, 0x20);  // running, unmuted, echo writes off, noise still
    // Master volume 0x7F on both sides, so voice output reaches the ring frames.
    dsp_write(dsp, 0x0C, 0x7F);
    dsp_write(dsp, 0x1C, 0x7F);
    // Only the high byte of kDir is written, so the directory has to start on a page boundary.
    dsp_write(dsp, 0x5D, kDir >> 8);
    set_source(0, kSample, kSample);
  }
  void TearDown() override { dsp_free(dsp); }
  // A new S-DSP over cleared RAM, for the next row of a table.
  void fresh() {
    // The old Dsp is freed before RAM is cleared and SetUp builds a new one.
    dsp_free(dsp);
    std::fill(ram.begin(), ram.end(), 0);
    SetUp();
  }

  void set_source(uint8_t n, uint16_t start, uint16_t loop) {
    // Each directory entry is 4 bytes: a little-endian start address, then a little-endian loop
    // address.
    uint16_t at = (uint16_t)(kDir + n * 4);
    ram[at] = (uint8_t)start;
    ram[at + 1] = (uint8_t)(start >> 8);
    ram[at + 2] = (uint8_t)loop;
    ram[at + 3] = (uint8_t)(loop >> 8);
  }
  // A 9-byte block: the header, then eight copies of fill, giving 16 nibbles that alternate
  // between fill's high and low halves.
  void put_block(uint16_t at, uint8_t header, uint8_t fill) {
    ram[at] = header;
    memset(&ram[at + 1], fill, 8);
  }
  // Voice registers sit at v*16+reg.
  void voice_reg(int v, int reg, uint8_t value) { dsp_write(dsp, (uint8_t)(v << 4 | reg), value); }
  // Keys voice v on so that the key-on is taken on the very next frame, and runs it.
  void key_on(int v) {
    // Key-on is taken only on even frames, so an odd frame runs first; the key-on must then be
    // consumed by the following frame.
    if (!dsp->even_sample) dsp_cycle(dsp);
    dsp_write(dsp, 0x4C, (uint8_t)(1 << v));
    dsp_cycle(dsp);
    ASSERT_EQ(dsp->voices[v].key_on, 0);
  }
  void frames(int n) {
    for (int i = 0; i < n; i++) dsp_cycle(dsp);
  }
  // The newest frame in the ring.
  int16_t last_left() { return dsp->ring[(dsp->ring_write - 1) & (kDspRingFrames - 1)][0]; }
  // Reads the slot before ring_write, so at least one frame must already have been written.
  int16_t last_right() { return dsp->ring[(dsp->ring_write - 1) & (kDspRingFrames - 1)][1]; }
  // A voice at full direct GAIN playing a looping block of `fill` bytes.
  void play_constant(int v, uint8_t header, uint8_t fill, uint16_t pitch = 0x1000) {
    // header|3 sets end and loop, so after this block the voice jumps to its source's loop
    // address, which SetUp makes kSample again.
    put_block(kSample, (uint8_t)(header | 3), fill);
    voice_reg(v, 0x0, 0x7F);
    voice_reg(v, 0x1, 0x7F);
    voice_reg(v, 0x2, (uint8_t)pitch);
    voice_reg(v, 0x3, (uint8_t)(pitch >> 8));
    // Source 0, with ADSR1 0 selecting GAIN; GAIN 0x7F is direct gain, which holds the envelope at
    // 2032.
    voice_reg(v, 0x4, 0);
    voice_reg(v, 0x5, 0x00);
    voice_reg(v, 0x7, 0x7F);
    key_on(v);
  }
};

// ---------------------------------------------------------------------------------------
// BRR decoding
// ---------------------------------------------------------------------------------------

struct BrrCase {
  const char *name;
  uint8_t header;
  uint8_t byte0;
  int16_t p1, p2;  // filter history before the block
  // The expected first two decoded samples, buf[3] and buf[4].
  int16_t want0, want1;
};

TEST_F(DspTest, BrrBlockDecodingShiftsFiltersAndClamps) {
  // In the first row, 0xC0 means shift 12 and filter 0, and byte 0x78 gives nibbles 7 and -8:
  // 14336 and -16384. For filter 1, 1024 becomes 960, then 900. In the overflow row,
  // 14336+32000-1500 clamps to 32767 and wraps to -1. The next sample is -2-16000+1000 = -15002.
  const BrrCase cases[] = {
      {"shift 12 scales nibbles to 15 bits", 0xC0, 0x78, 0, 0, 14336, -16384},
      {"shift 0 halves the nibble", 0x00, 0x1F, 0, 0, 0, -1},
      {"shift 0, largest nibble", 0x00, 0x70, 0, 0, 3, 0},
      {"shift 13 keeps only the sign", 0xD0, 0x7F, 0, 0, 0, -2048},
      {"shift 15 keeps only the sign", 0xF0, 0x81, 0, 0, -2048, 0},
      {"filter 1 follows 15/16 of the last sample", 0x04, 0x00, 1024, 0, 960, 900},
      {"filter 2 on a two-sample history", 0x08, 0x00, 1024, 512, 1472, 1846},
      {"filter 3 on a two-sample history", 0x0C, 0x00, 1024, 512, 1424, 1726},
      {"overflow clamps, then wraps to 15 bits", 0xC8, 0x70, 16000, 0, -1, -15002},
  };
  for (const BrrCase &c : cases) {
    SCOPED_TRACE(c.name);
    DspVoice *v = &dsp->voices[0];
    put_block(kSample, c.header, 0);
    ram[kSample + 1] = c.byte0;
    v->brr_address = kSample;
    // Flags 0, so the decode reads brr_address instead of jumping to the loop address.
    v->brr_flags = 0;
    v->hist_new = c.p1;
    v->hist_old = c.p2;
    // 0xF000 plus pitch 0x1000 overflows to exactly 0, so one frame decodes exactly one block.
    v->counter = 0xF000;
    v->pitch = 0x1000;
    dsp_cycle(dsp);
    EXPECT_EQ(v->buf[3], c.want0);
    EXPECT_EQ(v->buf[4], c.want1);
    EXPECT_EQ(v->brr_address, kSample + 9);
    EXPECT_EQ(v->counter, 0);
  }
}

TEST_F(DspTest, BrrKeepsTheLastThreeSamplesOfThePreviousBlock) {
  DspVoice *v = &dsp->voices[0];
  // At shift 12, byte 0x12 decodes to 2048 and 4096, and byte 0x34 to 3<<11 and 4<<11.
  put_block(kSample, 0xC0, 0x12);
  put_block(kSample + 9, 0xC0, 0x34);
  v->brr_address = kSample;
  v->counter = 0xF000;
  v->pitch = 0x1000;
  dsp_cycle(dsp);
  int16_t tail[3] = {v->buf[16], v->buf[17], v->buf[18]};
  // At one sample per frame, 16 frames finish the first block and decode the second.
  frames(16);
  EXPECT_EQ(v->brr_address, kSample + 18);
  EXPECT_EQ(v->buf[0], tail[0]);
  EXPECT_EQ(v->buf[1], tail[1]);
  EXPECT_EQ(v->buf[2], tail[2]);
  EXPECT_EQ(v->buf[3], 3 << 11);
}

TEST_F(DspTest, EndWithLoopJumpsToTheLoopAddressAndSetsEndx) {
  set_source(0, kSample, kSample + 0x20);
  // ENDX is cleared so the check after the first block sees only this voice's end.
  dsp_write(dsp, 0x7C, 0);
  play_constant(0, 0xC0, 0x11);  // one block with end + loop
  put_block(kSample + 0x20, 0xC2, 0x22);  // the loop block: loop flag only
  DspVoice *v = &dsp->voices[0];
  // These loops stop once brr_address changes, with at most 64 frames.
  for (int i = 0; i < 64 && v->brr_address == kSample; i++) dsp_cycle(dsp);
  EXPECT_EQ(dsp_read(dsp, 0x7C), 0) << "first block: not yet";
  // The first header's end bit sends the second decode to kSample+0x20. The loop bit keeps the
  // voice playing, and block 0x22 decodes to 2<<11.
  for (int i = 0; i < 64 && v->brr_address == kSample + 9; i++) dsp_cycle(dsp);
  EXPECT_EQ(v->brr_address, kSample + 0x20 + 9);
  EXPECT_EQ(dsp_read(dsp, 0x7C), 0x01);
  EXPECT_NE(v->env_state, kDspRelease);
  EXPECT_EQ(v->buf[3], 2 << 11);
}

TEST_F(DspTest, EndWithoutLoopSilencesTheVoiceAtOnce) {
  dsp_write(dsp, 0x7C, 0);
  play_constant(2, 0xC0, 0x11);
  // The first decode still plays this block; only the next decode sees the end flag without loop.
  ram[kSample] = 0xC1;  // end, no loop
  DspVoice *v = &dsp->voices[2];
  for (int i = 0; i < 64 && v->brr_address == kSample; i++) dsp_cycle(dsp);
  EXPECT_GT(v->envelope, 0);
  frames(16);  // the next block: the end flag takes effect
  EXPECT_EQ(v->env_state, kDspRelease);
  EXPECT_EQ(v->envelope, 0);
  EXPECT_EQ(v->output, 0);
  EXPECT_EQ(dsp_read(dsp, 0x7C), 0x04);
}

TEST_F(DspTest, WritingEndxClearsIt) {
  // Any value written to 0x7C clears every bit.
  EXPECT_EQ(dsp_read(dsp, 0x7C), 0xFF) << "all voices ended after reset";
  dsp_write(dsp, 0x7C, 0x5A);
  EXPECT_EQ(dsp_read(dsp, 0x7C), 0);
}

// ---------------------------------------------------------------------------------------
// Pitch and interpolation
// ---------------------------------------------------------------------------------------

struct PitchCase {
  const char *name;
  uint8_t pl, ph;
  int frames;
  int want_blocks;
};

TEST_F(DspTest, PitchSetsHowFastBlocksAreConsumed) {
  const PitchCase cases[] = {
      {"one sample per frame", 0x00, 0x10, 64, 4},
      {"two samples per frame", 0x00, 0x20, 64, 8},
      {"a quarter sample per frame", 0x00, 0x04, 128, 2},
      {"high bits above 13 are ignored", 0x00, 0xD0, 64, 4},
      {"largest pitch", 0xFF, 0x3F, 64, 15},
  };
  for (const PitchCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Thirty-two identical blocks keep even the fastest pitch inside known data.
    for (int i = 0; i < 32; i++) put_block((uint16_t)(kSample + 9 * i), 0xC0, 0x11);
    DspVoice *v = &dsp->voices[1];
    v->brr_address = kSample;
    v->counter = 0;
    voice_reg(1, 0x2, c.pl);
    voice_reg(1, 0x3, c.ph);
    frames(c.frames);
    // For example, pitch 0x3FFF for 64 frames advances 0xFFFC0, which is just under 16 times
    // 0x10000, giving 15 decodes. 0xD000 behaves like 0x1000.
    EXPECT_EQ(v->brr_address, kSample + 9 * c.want_blocks);
  }
}

TEST_F(DspTest, GaussianTableEndPointsAndShape) {
  EXPECT_EQ(gaussValues[0], 0);
  EXPECT_EQ(gaussValues[511], 1305);
  for (int i = 0; i < 511; i++) ASSERT_LE(gaussValues[i], gaussValues[i + 1]) << i;
  // The four weights used at any position add up to unity (2,048) within one step.
  for (int k = 0; k < 256; k++) {
    // These are the four entries dsp_interpolate weights at position k.
    int sum = gaussValues[255 - k] + gaussValues[511 - k] + gaussValues[256 + k] + gaussValues[k];
    ASSERT_GE(sum, 2047) << k;
    ASSERT_LE(sum, 2049) << k;
  }
}

TEST_F(DspTest, InterpolationKeepsAConstantAndIsSymmetric) {
  DspVoice *v = &dsp->voices[3];
  for (int i = 0; i < 19; i++) v->buf[i] = 12000;
  // The weights sum to about 2048 and each product is >>10, so the sum is about twice the input
  // before the final halving; 12000 comes back within rounding.
  for (int k = 0; k < 256; k++) {
    int s = dsp_getSample(dsp, 3, 5, k);
    ASSERT_GE(s, 11990) << k;
    ASSERT_LE(s, 12010) << k;
  }
  // An impulse one sample later reads like the same impulse seen from the mirrored position.
  memset(v->buf, 0, sizeof(v->buf));
  v->buf[6] = 16000;
  int16_t a[256], b[256];
  for (int k = 0; k < 256; k++) a[k] = dsp_getSample(dsp, 3, 5, k);
  v->buf[6] = 0;
  v->buf[7] = 16000;
  for (int k = 0; k < 256; k++) b[k] = dsp_getSample(dsp, 3, 5, k);
  // If the four taps are read from index 5 as in dsp_interpolate, buf[6] is weighted by
  // gaussValues[511-k] and buf[7] by [256+k]; putting 255-k into the latter gives the former.
  for (int k = 0; k < 256; k++) ASSERT_EQ(a[k], b[255 - k]) << k;
  EXPECT_GT(a[0], a[255]) << "the impulse fades as the position moves past it";
}

TEST_F(DspTest, VoiceOutputFollowsTheInterpolatedSample) {
  play_constant(0, 0xC0, 0x55);  // constant 5 << 11 = 10240
  frames(40);
  DspVoice *v = &dsp->voices[0];
  // Envelope 2032 scales the sample by 2032/2048; interpolation rounding allows a small error.
  EXPECT_NEAR(v->output, 10240 * 2032 / 2048, 12);
  // Register 0x08 is voice 0's envelope byte: 2032>>4 = 127.
  EXPECT_EQ(dsp_read(dsp, 0x08), 2032 >> 4);
  // Voice volume 127 is applied with >>6, then master volume 127 with >>7.
  EXPECT_NEAR(last_left(), v->output * 127 / 64 * 127 / 128, 40);
  EXPECT_EQ(last_left(), last_right());
  voice_reg(0, 0x1, 0x80);  // right volume -128
  dsp_cycle(dsp);
  EXPECT_LT(last_right(), 0);
}

// ---------------------------------------------------------------------------------------
// Envelopes
// ---------------------------------------------------------------------------------------

struct EnvelopeCase {
  const char *name;
  uint8_t adsr1, adsr2, gain;
  uint8_t gain_after;  // written right after the key-on frame (0: none)
  int frames;          // frames after the key-on frame
  int want_envelope;
  int want_state;      // -1: not checked
};

TEST_F(DspTest, AdsrAndGainCurves) {
  // ADSR1 0x8F enables ADSR with attack period 1; with ADSR1 0, GAIN drives the envelope. The
  // key-on frame already counts as one step. For example, attack 14 needs 63 steps of 32 every 3
  // frames to reach 2016, which is 3*63-1 frames after key-on. Linear up 0xDF adds 32 for 10
  // frames: 320.
  const EnvelopeCase cases[] = {
      {"attack rate 15 adds 1024 per frame", 0x8F, 0xE0, 0, 0, 0, 1024, kDspAttack},
      {"attack rate 15 tops out and decays", 0x8F, 0xE0, 0, 0, 1, 2047, kDspDecay},
      {"attack rate 14 adds 32 every 3 frames", 0x8E, 0xE0, 0, 0, 2, 32, kDspAttack},
      {"attack becomes decay at 2016", 0x8E, 0xE0, 0, 0, 3 * 63 - 1, 2016, kDspDecay},
      {"direct GAIN", 0x00, 0x00, 0x40, 0, 5, 1024, kDspAttack},
      {"linear down", 0x00, 0x00, 0x7F, 0x9F, 10, 2032 - 320, -1},
      {"linear down stops at 0", 0x00, 0x00, 0x7F, 0x9F, 100, 0, -1},
      {"exponential down", 0x00, 0x00, 0x7F, 0xBF, 1, 2024, -1},
      {"linear up", 0x00, 0x00, 0xDF, 0, 9, 320, kDspAttack},
      {"linear up caps at 2047 and leaves attack", 0x00, 0x00, 0xDF, 0, 80, 2047, kDspDecay},
      {"bent up: +32 below 1536", 0x00, 0x00, 0xFF, 0, 47, 1536, kDspAttack},
      {"bent up: +8 from 1536", 0x00, 0x00, 0xFF, 0, 48, 1544, kDspAttack},
      {"GAIN rate 0 never moves", 0x00, 0x00, 0xC0, 0, 50, 0, kDspAttack},
  };
  for (const EnvelopeCase &c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    voice_reg(4, 0x5, c.adsr1);
    voice_reg(4, 0x6, c.adsr2);
    voice_reg(4, 0x7, c.gain);
    key_on(4);
    // The new curve starts from the direct value 2032 reached in the key-on frame.
    if (c.gain_after) voice_reg(4, 0x7, c.gain_after);
    frames(c.frames);
    const DspVoice *v = &dsp->voices[4];
    EXPECT_EQ(v->envelope, c.want_envelope);
    if (c.want_state >= 0) {
      EXPECT_EQ(v->env_state, c.want_state);
    }
    // 0x48 is voice 4's envelope register, 4*16+8.
    EXPECT_EQ(dsp_read(dsp, 0x48), v->envelope >> 4);
  }
}

TEST_F(DspTest, DecayStopsAtTheSustainBoundaryThenSustainRateApplies) {
  voice_reg(0, 0x5, 0xFF);  // attack 15, decay 7
  voice_reg(0, 0x6, 0x20);  // sustain level 1: boundary 512, sustain rate 0
  key_on(0);
  // The envelope crosses 512 while decaying and is then held there by sustain rate 0.
  frames(2000);
  const DspVoice *v = &dsp->voices[0];
  EXPECT_EQ(v->env_state, kDspSustain);
  EXPECT_LT(v->envelope, 512);
  EXPECT_GE(v->envelope, 500);
  uint16_t held = v->envelope;
  frames(500);
  EXPECT_EQ(v->envelope, held);
  voice_reg(0, 0x6, 0x3F);  // sustain rate 31: one step per frame
  frames(2000);
  EXPECT_EQ(v->envelope, 0);
}

TEST_F(DspTest, KeyOffReleasesBy8PerFrame) {
  // ADSR1 0 with direct GAIN 0x7F holds 2032 until key-off.
  voice_reg(0, 0x5, 0x00);
  voice_reg(0, 0x7, 0x7F);
  key_on(0);
  frames(3);
  // Key-off is taken only on even frames as well.
  if (!dsp->even_sample) dsp_cycle(dsp);
  dsp_write(dsp, 0x5C, 0x01);
  dsp_cycle(dsp);
  const DspVoice *v = &dsp->voices[0];
  EXPECT_EQ(v->env_state, kDspRelease);
  EXPECT_EQ(v->envelope, 2032 - 8);
  // 2024 falls by 8 per frame, so after 253 more frames it is exactly 0, and release never goes
  // below 0.
  frames(253);
  EXPECT_EQ(v->envelope, 0);
  frames(5);
  EXPECT_EQ(v->envelope, 0);
}

TEST_F(DspTest, SoftResetSilencesEveryVoice) {
  play_constant(0, 0xC0, 0x55);
  frames(4);
  // Adds bit 7, the soft-reset bit, to the flags SetUp wrote.
  dsp_write(dsp, 0x6C, 0xA0);
  dsp_cycle(dsp);
  EXPECT_EQ(dsp->voices[0].env_state, kDspRelease);
  EXPECT_EQ(dsp->voices[0].envelope, 0);
}

// ---------------------------------------------------------------------------------------
// Key timing
// ---------------------------------------------------------------------------------------

TEST_F(DspTest, KeyOnIsTakenOnlyOnEvenFramesAndCanBeCancelled) {
  // Aligns so the key-on write is followed by an odd frame.
  if (dsp->even_sample) dsp_cycle(dsp);
  dsp_write(dsp, 0x4C, 0x02);
  dsp_cycle(dsp);  // odd frame: still pending
  EXPECT_EQ(dsp->voices[1].key_on, 1);
  dsp_cycle(dsp);
  EXPECT_EQ(dsp->voices[1].key_on, 0);
  EXPECT_EQ(dsp->voices[1].env_state, kDspAttack);

  // A known release state, so an unchanged state after cancelling shows the key-on was never
  // taken.
  dsp->voices[2].env_state = kDspRelease;
  if (dsp->even_sample) dsp_cycle(dsp);
  dsp_write(dsp, 0x4C, 0x04);
  dsp_cycle(dsp);
  // Writing 0 before the even frame clears the pending key-on.
  dsp_write(dsp, 0x4C, 0x00);  // cancelled before the even frame
  dsp_cycle(dsp);
  EXPECT_EQ(dsp->voices[2].key_on, 0);
  EXPECT_EQ(dsp->voices[2].env_state, kDspRelease);
}

TEST_F(DspTest, KeyOffWinsOverKeyOnInTheSameFrame) {
  dsp->voices[0].env_state = kDspRelease;
  if (!dsp->even_sample) dsp_cycle(dsp);
  dsp_write(dsp, 0x4C, 0x01);
  dsp_write(dsp, 0x5C, 0x01);
  // Key-off wins on this even frame, but the key-on stays pending.
  dsp_cycle(dsp);
  EXPECT_EQ(dsp->voices[0].env_state, kDspRelease);
  dsp_write(dsp, 0x5C, 0x00);  // the key-on was still pending
  // The odd frame ignores keys; the even frame then takes the key-on once key-off is cleared.
  frames(2);
  EXPECT_EQ(dsp->voices[0].env_state, kDspAttack);
}

TEST_F(DspTest, KeyOnRestartsTheSampleFromItsStart) {
  // Source 1 points at a different block, so a restart shows in brr_address.
  set_source(1, kSample + 0x40, kSample + 0x40);
  put_block(kSample + 0x40, 0xC3, 0x33);
  play_constant(0, 0xC0, 0x55);
  frames(20);
  // The new source takes effect only at the next key-on, when the start address is read again.
  voice_reg(0, 0x4, 1);
  key_on(0);
  DspVoice *v = &dsp->voices[0];
  EXPECT_EQ(v->brr_address, kSample + 0x40);
  EXPECT_EQ(v->brr_flags, 0);
  for (int i = 0; i < 19; i++) EXPECT_EQ(v->buf[i], 0) << i;
  for (int i = 0; i < 64 && v->brr_address == kSample + 0x40; i++) dsp_cycle(dsp);
  // 0x33 at shift 12 decodes to 3<<11.
  EXPECT_EQ(v->buf[3], 3 << 11);
}

// ---------------------------------------------------------------------------------------
// Noise and pitch modulation
// ---------------------------------------------------------------------------------------

TEST_F(DspTest, NoiseGeneratorIsAMaximalLengthSequence) {
  // Keeps 0x20 and sets the noise rate field to its maximum, so the generator steps every frame.
  dsp_write(dsp, 0x6C, 0x3F);  // noise every frame
  int16_t start = dsp->noise_value;
  EXPECT_EQ(start, -16384);
  dsp_cycle(dsp);
  EXPECT_EQ(dsp->noise_value, 8192);
  dsp_cycle(dsp);
  EXPECT_EQ(dsp->noise_value, 4096);
  int period = 2;
  while (dsp->noise_value != start && period < 40000) {
    ASSERT_GE(dsp->noise_value, -16384);
    ASSERT_LE(dsp->noise_value, 16383);
    dsp_cycle(dsp);
    period++;
  }
  // Both start and step values are checked, so period counts how many steps the generator takes to
  // return to its start.
  EXPECT_EQ(period, 32767);
}

TEST_F(DspTest, NoiseRateFollowsTheRateTable) {
  dsp_write(dsp, 0x6C, 0x20 | 29);  // period 3
  int16_t start = dsp->noise_value;
  // Two frames leave the value unchanged; the third reaches period 3.
  frames(2);
  EXPECT_EQ(dsp->noise_value, start);
  dsp_cycle(dsp);
  EXPECT_NE(dsp->noise_value, start);
}

TEST_F(DspTest, NoiseVoicePlaysTheGeneratorInsteadOfItsSample) {
  play_constant(0, 0xC0, 0x55);
  dsp_write(dsp, 0x3D, 0x01);
  frames(3);
  // Envelope 2032 times noise -16384, >>11, gives -16256.
  EXPECT_EQ(dsp->voices[0].output, (2032 * -16384) >> 11);
}

TEST_F(DspTest, PitchModulationScalesByThePreviousVoice) {
  // Voice 1's blocks sit at 0x0400, away from voice 0's sample.
  for (int i = 0; i < 8; i++) put_block((uint16_t)(0x0400 + 9 * i), 0xC0, 0x11);
  struct Case {
    const char *name;
    uint8_t pmon;
    bool voice0_loud;
    uint16_t want_min, want_max;  // counter advance per frame of voice 1
  } cases[] = {
      {"off", 0x00, true, 0x1000, 0x1000},
      {"previous voice silent: unchanged", 0x02, false, 0x1000, 0x1000},
      {"negative previous output slows it", 0x02, true, 1, 0x0100},
      {"on voice 0: no effect", 0x01, true, 0x1000, 0x1000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    if (c.voice0_loud) {
      play_constant(0, 0xC0, 0x55);
      dsp_write(dsp, 0x3D, 0x01);  // voice 0 plays the (still) noise value -16384
    }
    DspVoice *v1 = &dsp->voices[1];
    v1->brr_address = 0x0400;
    voice_reg(1, 0x2, 0x00);
    voice_reg(1, 0x3, 0x10);
    dsp_write(dsp, 0x2D, c.pmon);
    frames(3);
    // Three frames let the voices settle before one frame's advance is measured.
    uint16_t before = v1->counter, before0 = dsp->voices[0].counter;
    dsp_cycle(dsp);
    // With voice 0 at -16256, the modulated pitch is ((-1016+1024)*0x1000)>>10 = 32.
    uint16_t step = (uint16_t)(v1->counter - before);
    EXPECT_GE(step, c.want_min);
    EXPECT_LE(step, c.want_max);
    if (c.voice0_loud) {
      // Voice 0 is never modulated, even with its own PMON bit set.
      EXPECT_EQ((uint16_t)(dsp->voices[0].counter - before0), 0x1000);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Echo and FIR
// ---------------------------------------------------------------------------------------

// Echo buffer at $4000, 512 frames, writes off, echo volume full on the left.
static void setup_echo(DspTest *t, uint8_t flg) {
  // 0x40 places the echo buffer at 0x4000, and EDL 1 sets 512 frames.
  dsp_write(t->dsp, 0x6D, 0x40);
  dsp_write(t->dsp, 0x7D, 0x01);
  dsp_write(t->dsp, 0x2C, 0x7F);
  dsp_write(t->dsp, 0x6C, flg);
  // All eight FIR coefficients are cleared, so each test sets only the taps it needs.
  for (int k = 0; k < 8; k++) dsp_write(t->dsp, (uint8_t)(k << 4 | 0x0F), 0);
  t->frames(1);  // the new length takes effect at this wrap
  ASSERT_EQ(t->dsp->echo_position, 0);
}

// Only the left half of the echo frame is written.
static void put_echo_left(DspTest *t, int frame, int16_t value) {
  uint16_t at = (uint16_t)(0x4000 + frame * 4);
  t->ram[at] = (uint8_t)value;
  t->ram[at + 1] = (uint8_t)(value >> 8);
}

static int16_t echo_left_at(DspTest *t, int frame) {
  uint16_t at = (uint16_t)(0x4000 + frame * 4);
  return (int16_t)(t->ram[at] | t->ram[at + 1] << 8);
}

TEST_F(DspTest, EachFirTapDelaysTheEchoByItsPosition) {
  for (int tap = 0; tap < 8; tap++) {
    SCOPED_TRACE(tap);
    fresh();
    setup_echo(this, 0x20);
    // Only this tap gets coefficient 64, a gain of 1.0.
    dsp_write(dsp, (uint8_t)(tap << 4 | 0x0F), 64);
    put_echo_left(this, 0, 16384);
    for (int f = 0; f < 16; f++) {
      dsp_cycle(dsp);
      // The frame read at frame 0 is 16384, halved to 8192; tap t sees it 7-t frames later.
      // 8192*64>>6 = 8192, then echo volume 127 with >>7 gives 8128.
      int want = f == 7 - tap ? ((8192 * 64 >> 6) * 127) >> 7 : 0;
      EXPECT_EQ(last_left(), want) << "frame " << f;
      EXPECT_EQ(last_right(), 0);
    }
  }
}

TEST_F(DspTest, FirSumWrapsAndOutputClearsBitZero) {
  setup_echo(this, 0x20);
  for (int k = 5; k < 8; k++) dsp_write(dsp, (uint8_t)(k << 4 | 0x0F), 127);
  for (int f = 0; f < 3; f++) put_echo_left(this, f, 32767);
  frames(3);
  // Each tap gives 16383 x 127 >> 6 = 32510. Taps 5 and 6 sum with 16-bit wrap-around
  // (65020 -> -516); tap 7 is added after it and the sum is clamped: 31994. Without the
  // wrap the sum would clamp at 32766.
  EXPECT_EQ(last_left(), (31994 * 127) >> 7);
}

struct EchoLengthCase {
  const char *name;
  uint8_t edl;
  int period;
};

TEST_F(DspTest, EchoBufferLengthFollowsEdl) {
  const EchoLengthCase cases[] = {{"EDL 1: 512 frames", 1, 512}, {"EDL 3: 1536 frames", 3, 1536}};
  for (const EchoLengthCase &c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    setup_echo(this, 0x20);
    dsp_write(dsp, 0x7D, c.edl);
    // Tap 7 at 64 passes the sample just read straight through.
    dsp_write(dsp, 0x7F, 64);
    frames(512);  // the 512-frame buffer set up first wraps, then the new length applies
    ASSERT_EQ(dsp->echo_position, 0);
    put_echo_left(this, 0, 16384);
    std::vector<int> hits;
    // With writes off the sample is only read, so it comes back at every wrap: frames 0, period
    // and 2*period.
    for (int f = 0; f < 2 * c.period + 10; f++) {
      dsp_cycle(dsp);
      if (last_left() != 0) hits.push_back(f);
    }
    EXPECT_EQ(hits, (std::vector<int>{0, c.period, 2 * c.period}));
  }
}

TEST_F(DspTest, EdlZeroUsesOneFrameAtTheEchoAddress) {
  // Echo buffer at 0x5000, with echo left volume still 0 from reset.
  dsp_write(dsp, 0x6D, 0x50);
  dsp_write(dsp, 0x7D, 0x00);
  dsp_write(dsp, 0x6C, 0x00);  // echo writes on
  dsp_write(dsp, 0x4D, 0x01);
  play_constant(0, 0xC0, 0x55);
  std::vector<uint8_t> before = ram;
  frames(100);
  int changed = 0;
  // The only bytes that may change are the single 4-byte echo frame at 0x5000.
  for (size_t i = 0; i < ram.size(); i++) {
    if (ram[i] == before[i]) continue;
    EXPECT_GE(i, 0x5000u);
    EXPECT_LT(i, 0x5004u);
    changed++;
  }
  EXPECT_GT(changed, 0);
}

struct FeedbackCase {
  const char *name;
  int8_t efb;
  int want;  // echo buffer value after one pass, from 16384
};

TEST_F(DspTest, FeedbackScalesWhatIsWrittenBack) {
  const FeedbackCase cases[] = {
      {"no feedback clears the buffer", 0, 0},
      {"half feedback", 64, 8128},
      {"negative feedback flips the sign", -64, -8128},
  };
  for (const FeedbackCase &c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    setup_echo(this, 0x00);
    // Register 0x0D sets the feedback applied to the FIR result that is written back.
    dsp_write(dsp, 0x0D, (uint8_t)c.efb);
    dsp_write(dsp, 0x7F, 127);
    put_echo_left(this, 0, 16384);
    dsp_cycle(dsp);
    // 16384 is halved to 8192; tap 7 at 127 gives 8192*127>>6 = 16256. Feedback 64 with >>7 makes
    // 8128, and -64 gives -8128.
    EXPECT_NEAR(echo_left_at(this, 0), c.want, 2);
    EXPECT_EQ(echo_left_at(this, 0) & 1, 0);
  }
}

TEST_F(DspTest, EchoInputTakesOnlyEchoEnabledVoices) {
  setup_echo(this, 0x00);
  play_constant(0, 0xC0, 0x55);
  frames(20);
  EXPECT_NE(last_left(), 0);
  // The frame written by the last cycle sits just before echo_position.
  EXPECT_EQ(echo_left_at(this, dsp->echo_position - 1), 0) << "voice 0 not echo-enabled";
  // Bit 0 of 0x4D adds voice 0 to the echo input.
  dsp_write(dsp, 0x4D, 0x01);
  dsp_cycle(dsp);
  EXPECT_GT(echo_left_at(this, dsp->echo_position - 1), 9000);
}

TEST_F(DspTest, MuteSilencesOutputButEchoIsStillWritten) {
  setup_echo(this, 0x40);  // muted, echo writes on
  dsp_write(dsp, 0x4D, 0x01);
  play_constant(0, 0xC0, 0x55);
  frames(20);
  EXPECT_EQ(last_left(), 0);
  EXPECT_EQ(last_right(), 0);
  // Mute comes after the echo write, so the buffer still holds the voice.
  EXPECT_GT(echo_left_at(this, dsp->echo_position - 1), 9000);
}

// ---------------------------------------------------------------------------------------
// Registers
// ---------------------------------------------------------------------------------------

TEST_F(DspTest, RegistersAbove7FAreIgnored) {
  uint8_t regs[128];
  memcpy(regs, dsp->regs, sizeof(regs));
  // Copies of the registers and voices show that writes to 0x80-0xFF change neither.
  DspVoice voices[8];
  memcpy(voices, dsp->voices, sizeof(voices));
  for (int r = 0x80; r < 0x100; r++) dsp_write(dsp, (uint8_t)r, 0xFF);
  EXPECT_EQ(memcmp(regs, dsp->regs, sizeof(regs)), 0);
  EXPECT_EQ(memcmp(voices, dsp->voices, sizeof(voices)), 0);
  // Master left keeps SetUp's 0x7F.
  EXPECT_EQ(dsp->master_left, 0x7F);
}

TEST_F(DspTest, RegisterWritesReachTheirFields) {
  // Attack 15 gives period 1, and decay field 0 maps to rate-table entry 16.
  dsp_write(dsp, 0x35, 0x8F);  // ADSR1 of voice 3
  EXPECT_EQ(dsp->voices[3].attack_period, 1);
  EXPECT_EQ(dsp->voices[3].decay_period, kDspRatePeriods[16]);
  EXPECT_EQ(dsp->voices[3].gain_mode, 0);
  // 0xBF has sustain level 5, giving a boundary of (5+1)*256 = 1536, and sustain rate 31, giving
  // period 1.
  dsp_write(dsp, 0x36, 0xBF);
  EXPECT_EQ(dsp->voices[3].sustain_level, 6 * 256);
  EXPECT_EQ(dsp->voices[3].sustain_period, 1);
  // Only 4 bits are kept: 0x1F becomes 15, times 512 frames.
  dsp_write(dsp, 0x7D, 0x1F);
  EXPECT_EQ(dsp->echo_length, 15 * 512);
  // The coefficient is signed: 0x90 is -112, and reading the register returns the raw byte.
  dsp_write(dsp, 0x5F, 0x90);
  EXPECT_EQ(dsp->fir[5], -112);
  EXPECT_EQ(dsp_read(dsp, 0x5F), 0x90);
  dsp_write(dsp, 0x3A, 0x12);  // unused: kept in the file only
  EXPECT_EQ(dsp_read(dsp, 0x3A), 0x12);
}

// ---------------------------------------------------------------------------------------
// Output ring
// ---------------------------------------------------------------------------------------

TEST_F(DspTest, FullRingDropsNewFramesAndKeepsUnreadOnes) {
  play_constant(0, 0xC0, 0x55);
  dsp_write(dsp, 0x3D, 0x01);
  // Noise changes every frame, so each stored frame differs and any overwrite would show in the
  // compare.
  dsp_write(dsp, 0x6C, 0x3F);  // changing noise: every frame differs
  // The cursors start at 100, not 0, so slots are reached by masking.
  dsp->ring_read = dsp->ring_write = 100;
  frames(kDspRingFrames);
  EXPECT_EQ(dsp_available(dsp), 8192u);
  std::vector<int16_t> kept(&dsp->ring[0][0], &dsp->ring[0][0] + 2 * kDspRingFrames);
  // All 500 frames are dropped; ring_write stays put and the unread slots keep their data.
  frames(500);
  EXPECT_EQ(dsp_available(dsp), 8192u);
  EXPECT_EQ(dsp->ring_write, 100u + 8192);
  EXPECT_EQ(memcmp(kept.data(), dsp->ring, kept.size() * 2), 0);
  // Freeing one slot lets exactly one new frame in.
  dsp_advance(dsp, 1);
  dsp_cycle(dsp);
  EXPECT_EQ(dsp_available(dsp), 8192u);
}

TEST_F(DspTest, RingConsumersCopyAdvanceTrimAndRewind) {
  for (int i = 0; i < 10; i++) {
    dsp->ring[i][0] = (int16_t)(i * 10);
    dsp->ring[i][1] = (int16_t)(-i);
  }
  dsp->ring_read = 0;
  dsp->ring_write = 10;
  int16_t l, r;
  // Reads the frame 3 past the read cursor without consuming it.
  dsp_peek(dsp, 3, &l, &r);
  EXPECT_EQ(l, 30);
  EXPECT_EQ(r, -3);
  int16_t out[8] = {};
  // Zero and negative counts copy nothing.
  EXPECT_EQ(dsp_getSamples(dsp, out, 0), 0);
  EXPECT_EQ(dsp_getSamples(dsp, out, -5), 0);
  // Copies two frames, interleaved left then right, and consumes them.
  EXPECT_EQ(dsp_getSamples(dsp, out, 2), 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 10);
  EXPECT_EQ(out[3], -1);
  EXPECT_EQ(dsp_available(dsp), 8u);
  dsp_advance(dsp, 3);
  EXPECT_EQ(dsp_available(dsp), 5u);
  // With 5 unread frames, keeping 2 drops the 3 oldest; the frame left at offset 0 is then slot 8.
  EXPECT_EQ(dsp_trimSamples(dsp, 2), 3u);
  EXPECT_EQ(dsp_trimSamples(dsp, 5), 0u);
  dsp_peek(dsp, 0, &l, &r);
  EXPECT_EQ(l, 80);
  // Advancing past the write cursor stops at it.
  dsp_advance(dsp, 100);
  EXPECT_EQ(dsp_available(dsp), 0u);
  EXPECT_EQ(dsp->ring_read, 10u);

  dsp_output_ring_set_write(dsp, 4);  // before the read cursor: clamped to it
  EXPECT_EQ(dsp_output_ring_write(dsp), 10u);
  dsp_output_ring_set_write(dsp, 14);
  EXPECT_EQ(dsp_available(dsp), 4u);
  EXPECT_EQ(dsp_output_ring_write(nullptr), 0u);
}

TEST_F(DspTest, RingWrapsAtTheEndOfItsSlots) {
  play_constant(0, 0xC0, 0x55);
  dsp->ring_read = dsp->ring_write = 0xFFFFFFF0u;  // cursors about to wrap
  frames(40);
  EXPECT_EQ(dsp_available(dsp), 40u);
  int16_t out[80];
  // Forty frames that straddle the 32-bit cursor wrap are still counted and copied.
  EXPECT_EQ(dsp_getSamples(dsp, out, 40), 40);
  EXPECT_EQ(dsp_available(dsp), 0u);
}

TEST_F(DspTest, RingBlockSaveAndRestore) {
  play_constant(0, 0xC0, 0x55);
  frames(50);
  std::vector<uint8_t> block(kDspRingBlockSize);
  dsp_output_ring_save(dsp, block.data());
  // The cursors and slot contents must come back exactly after more frames and reads.
  uint32_t w = dsp->ring_write, r = dsp->ring_read;
  std::vector<int16_t> before(&dsp->ring[0][0], &dsp->ring[0][0] + 2 * kDspRingFrames);
  frames(50);
  dsp_advance(dsp, 20);
  dsp_output_ring_restore(dsp, block.data());
  EXPECT_EQ(dsp->ring_write, w);
  EXPECT_EQ(dsp->ring_read, r);
  EXPECT_EQ(memcmp(before.data(), dsp->ring, before.size() * 2), 0);
  dsp_output_ring_save(nullptr, block.data());
  dsp_output_ring_restore(dsp, nullptr);
}

// ---------------------------------------------------------------------------------------
// Snapshot
// ---------------------------------------------------------------------------------------

TEST_F(DspTest, SnapshotIsOneBlockAndResumesExactly) {
  setup_echo(this, 0x00);
  dsp_write(dsp, 0x4D, 0x01);
  dsp_write(dsp, 0x7F, 100);
  dsp_write(dsp, 0x0D, 50);
  play_constant(0, 0xC8, 0x35);
  frames(123);
  MemorySerializer ser;
  dsp_saveload(dsp, &ser.base);
  // The whole state is one block of 33664 bytes. The offsets below fix its layout, with the
  // register file first and voice data from offset 128.
  ASSERT_EQ(ser.sizes, (std::vector<size_t>{33664}));
  EXPECT_EQ(ser.bytes[0x0C], 0x7F);                          // MVOL L in the register file
  EXPECT_EQ(ser.bytes[128 + 44], 0);                         // voice 0 source number
  EXPECT_EQ(ser.bytes[834] | ser.bytes[835] << 8, 0x4000);   // echo buffer address
  EXPECT_EQ(ser.bytes[836] | ser.bytes[837] << 8, 512);      // echo length

  // The second Dsp runs on an identical copy of RAM, echo buffer included.
  std::vector<uint8_t> ram2 = ram;
  Dsp *other = dsp_init(ram2.data());
  dsp_reset(other);
  ser.rewind_for_load();
  dsp_saveload(other, &ser.base);
  frames(700);
  for (int i = 0; i < 700; i++) dsp_cycle(other);
  // After 700 frames from the same state, both snapshot regions and both RAM images must match.
  EXPECT_EQ(memcmp(&dsp->regs, &other->regs, kDspSnapshotBlockSize), 0);
  EXPECT_EQ(ram, ram2);
  dsp_free(other);
}

}  // namespace
