// Console periphery: the MSU-1 pack (data file, tracks, mixing), the output colour lookup,
// the raster record and replay, and the shadow-mix verifier.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hw/color_lut.h"
#include "hw/dsp_shadow.h"
#include "hw/msu1.h"
#include "hw/ppu.h"
#include "hw/raster_record.h"
#include "runtime/audio_render.h"
#include "tests/support/env_guard.h"

namespace {

// ---- MSU-1 ----
struct Msu1Pack : ::testing::Test {
  std::string dir;
  EnvGuard env;
  // The directory holds one data file, two tracks for the base name game, and other-1.pcm; only
  // the game files are reported, as the expected line shows "(2 tracks)".
  void SetUp() override {
    char tmpl[] = "/tmp/hovra_msu_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    write_file("game.msu", {0x10, 0x20, 0x30, 0x40});
    // Track 1: header with loop point 1, then frames (100, -100), (200, -200), (300, -300).
    std::vector<uint8_t> t1 = {'M', 'S', 'U', '1', 1, 0, 0, 0};
    // Frames are little-endian 16-bit left then right samples after the eight header bytes.
    for (int v : {100, 200, 300}) push_frame(t1, (int16_t)v, (int16_t)-v);
    write_file("game-1.pcm", t1);
    // Track 300: no header, frames (1000, 1000), (2000, 2000).
    std::vector<uint8_t> t300;
    push_frame(t300, 1000, 1000);
    push_frame(t300, 2000, 2000);
    write_file("game-300.pcm", t300);
    write_file("other-1.pcm", {});
    env.set("LUMACART_MSU1", dir.c_str());
    testing::internal::CaptureStdout();
    msu1_init();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[MSU-1] pack base auto-detected: " + dir + "/game (2 tracks)"), std::string::npos) << out;
    // At this output rate one output frame consumes one source frame, the step the mixing tests
    // trace.
    RtlSetAudioOutputRate(44100);
  }
  void TearDown() override {
    // The environment is restored first so that msu1_init rebuilds its state without the temporary
    // pack; rmdir only succeeds once all four files are unlinked.
    env.restore();
    msu1_init();
    rtl_audio_render_reset_all();
    for (const char *n : {"game.msu", "game-1.pcm", "game-300.pcm", "other-1.pcm"}) unlink((dir + "/" + n).c_str());
    rmdir(dir.c_str());
  }
  static void push_frame(std::vector<uint8_t> &v, int16_t l, int16_t r) {
    // For example -100 is 0xFF9C and is stored as 0x9C, 0xFF.
    v.insert(v.end(), {(uint8_t)l, (uint8_t)((uint16_t)l >> 8), (uint8_t)r, (uint8_t)((uint16_t)r >> 8)});
  }
  void write_file(const char *name, const std::vector<uint8_t> &bytes) {
    FILE *f = fopen((dir + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector still leaves a zero-length file.
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  void select(unsigned track) {
    // Track 300 is 0x012C: 0x2C goes to 0x2004 and 0x01 to 0x2005.
    msu1_write(0x2004, (uint8_t)track);
    msu1_write(0x2005, (uint8_t)(track >> 8));
  }
};

TEST_F(Msu1Pack, IdentityDataFileAndStatus) {
  ASSERT_EQ(msu1_enabled(), 1);
  std::string id;
  // The six identity registers spell the ID string in address order.
  for (uint16_t a = 0x2002; a <= 0x2007; a++) id += (char)msu1_read(a);
  EXPECT_EQ(id, "S-MSU1");
  EXPECT_EQ(msu1_read(0x2000), 0x01);
  // Each read of 0x2001 returns the next byte of game.msu: 0x10 first.
  EXPECT_EQ(msu1_read(0x2001), 0x10);
  msu1_write(0x2000, 2);
  msu1_write(0x2001, 0);
  msu1_write(0x2002, 0);
  // The four offset bytes written to 0x2000-0x2003 form offset 2, so the reads give bytes 2 and 3,
  // then 0 past the four-byte file.
  msu1_write(0x2003, 0);  // seek to 2
  EXPECT_EQ(msu1_read(0x2001), 0x30);
  EXPECT_EQ(msu1_read(0x2001), 0x40);
  EXPECT_EQ(msu1_read(0x2001), 0x00);  // past the end
  select(7);
  EXPECT_EQ(msu1_read(0x2000), 0x09);  // missing
  msu1_write(0x2007, 0x01);
  EXPECT_EQ(msu1_read(0x2000) & 0x10, 0);  // no track: playing stays 0
}

TEST_F(Msu1Pack, TrackThreeHundredLoopsToItsStartWithoutAHeader) {
  select(300);
  msu1_write(0x2007, 0x03);  // play, repeat
  // Bit 0x10 is the playing flag tested below.
  EXPECT_EQ(msu1_read(0x2000), 0x31);
  // Step 1: each call of two frames needs three (the next one interpolates); the short read
  // loops to byte 0 and the carried frame starts the next call.
  int16_t out[2 * 4] = {0};
  msu1_mix(out, 2);
  msu1_mix(out + 4, 2);
  // Two frames then a loop back to byte 0 gives 1000, 2000, 1000, 2000 on both channels.
  const int16_t want[] = {1000, 2000, 1000, 2000};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(out[2 * i], want[i]) << i;
    EXPECT_EQ(out[2 * i + 1], want[i]) << i;
  }
  EXPECT_EQ(msu1_read(0x2000) & 0x10, 0x10);
  // A buffer longer than what one loop can fill stops the track (the read stays short).
  int16_t longer[2 * 8] = {0};
  // Eight frames need nine source frames; one pass through the two-frame file cannot supply them,
  // so playback stops.
  msu1_mix(longer, 8);
  EXPECT_EQ(msu1_read(0x2000) & 0x10, 0);
}

TEST_F(Msu1Pack, HeaderLoopPointVolumeAndStopWithoutRepeat) {
  select(1);
  msu1_write(0x2006, 128);
  msu1_write(0x2007, 0x01);  // play once
  int16_t out[2 * 4] = {0};
  msu1_mix(out, 4);
  // Volume 128 scales each sample by 128/255: 100 becomes 50 and -100 becomes -50; frame 2 gives
  // 300 * 128 / 255 = 150.
  EXPECT_EQ(out[0], 100 * 128 / 255);
  EXPECT_EQ(out[1], -100 * 128 / 255);
  EXPECT_EQ(out[4], 300 * 128 / 255);
  // The file has only three frames, so the fourth output frame stays 0.
  EXPECT_EQ(out[6], 0);  // the short read stops the track: silence from it
  EXPECT_EQ(msu1_read(0x2000) & 0x10, 0);
  // With repeat the loop point (frame 1 after the header) follows the end.
  select(1);
  msu1_write(0x2006, 255);
  msu1_write(0x2007, 0x03);
  int16_t loop[2 * 5] = {0};
  msu1_mix(loop, 5);
  // Loop point 1 is the second frame, so after 100, 200, 300 play resumes at 200.
  const int16_t want[] = {100, 200, 300, 200, 300};
  for (int i = 0; i < 5; i++) EXPECT_EQ(loop[2 * i], want[i]) << i;
}

TEST(Msu1Switch, ValuesAndRomPath) {
  struct Row { const char *value; int enabled_before_rom; } rows[] = {{"ON", 0}, {"true", 0}, {"", 0}};
  EnvGuard env;
  for (const Row &r : rows) {
    env.set("LUMACART_MSU1", r.value);
    testing::internal::CaptureStdout();
    msu1_init();
    testing::internal::GetCapturedStdout();
    // None of these values enables the unit before a ROM path is set.
    EXPECT_EQ(msu1_enabled(), r.enabled_before_rom) << r.value;
  }
  env.set("LUMACART_MSU1", "on");
  testing::internal::CaptureStdout();
  msu1_init();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[MSU-1] enabled: base='(awaiting ROM path)'\n");
  msu1_set_rom_path("/roms/dir.v2/game.sfc");
  EXPECT_EQ(msu1_enabled(), 1);
  // Only the extension of the last path component is dropped; the dot in dir.v2 stays.
  EXPECT_STREQ(msu1_base_path(), "/roms/dir.v2/game");
  env.unset("LUMACART_MSU1");
  msu1_init();
  EXPECT_EQ(msu1_enabled(), 0);
  // Disabled, the identity registers read 0.
  EXPECT_EQ(msu1_read(0x2002), 0);
}

// ---- colour lookup ----
TEST(ColorLut, KindsAndTheCompositeBlackLevel) {
  int kind = -1;
  EXPECT_EQ(snes_color_lut_kind_from_name("composite", &kind), 1);
  EXPECT_EQ(kind, kColorLutComposite);
  // The name lookup returns 1 on a match and 0 otherwise; "CRT" is not matched although a CRT kind
  // exists.
  EXPECT_EQ(snes_color_lut_kind_from_name("CRT", &kind), 0);
  EXPECT_STREQ(snes_color_lut_kind_name(7), "Raw");
  EXPECT_STREQ(snes_color_lut_kind_name(3), "Trinitron");
  EnvGuard env;
  env.set("LUMACART_SCREEN", "raw");
  EXPECT_EQ(snes_color_lut_setup(), 0);
  EXPECT_EQ(snes_color_lut_active(), 0);
  uint32_t row[3] = {0xFF000000, 0x80F8F8F8, 0x00123456};
  uint32_t copy[3] = {row[0], row[1], row[2]};
  // While inactive, mapping copies the input, so an in-place call leaves the row unchanged.
  snes_color_lut_map(row, row, 3);  // inactive, in place: unchanged
  EXPECT_EQ(memcmp(row, copy, sizeof row), 0);
  env.set("LUMACART_SCREEN", "composite");
  EXPECT_EQ(snes_color_lut_setup(), 1);
  env.unset("LUMACART_SCREEN");
  uint32_t out[3];
  snes_color_lut_map(row, out, 3);
  // 0x1D is 29 in each of the three low bytes.
  EXPECT_EQ(out[0], 0xFF1D1D1Du);  // black level 0.012 encodes as 29
  EXPECT_EQ(out[1] >> 24, 0x80u);  // the top byte passes through
  // Kind 4 returns -1 and leaves the lookup inactive.
  EXPECT_EQ(snes_color_lut_setup_kind(4), -1);
  EXPECT_EQ(snes_color_lut_active(), 0);
  EXPECT_EQ(snes_color_lut_setup_kind(kColorLutCrt), 1);
  snes_color_lut_map(row, out, 1);
  // 12.92 * 0.004 = 0.05168, times 255 is 13.18, plus 0.5 truncates to 13.
  EXPECT_EQ(out[0] & 0xFF, (uint32_t)(255 * (12.92 * 0.004) + 0.5));  // CRT black 0.004
  EXPECT_EQ(snes_color_lut_setup_kind(0), 0);
}

// ---- raster record ----
struct RasterTest : ::testing::Test {
  Ppu *ppu = nullptr;
  void SetUp() override {
    // The recorder takes no PPU argument, so it is reset before init and after free to start each
    // test empty.
    ppu_rasterReset();
    ppu = ppu_init();
    ppu_reset(ppu);
  }
  void TearDown() override {
    ppu_rasterReset();
    ppu_free(ppu);
  }
};

TEST_F(RasterTest, RecordsLinesReplaysInOrderAndKeepsBaseWrites) {
  ppu->regs.tm = 0x11;
  // Registers as they stand at begin become the replay base: tm 0x11 here.
  ppu_rasterBegin(ppu);
  ppu_rasterRecord(0x212C, 10, 0x13);
  ppu_rasterRecord(0x2131, 10, 0x42);
  ppu_rasterRecord(0x420C, 20, 0x06);
  ppu_rasterRecord(0x2105, 20, 0x01);   // not a recorded register
  ppu_rasterRecord(0x210D, 0, 0x34);    // line 0: the base
  ppu_rasterRecord(0x210D, 0, 0x01);
  ppu_rasterRecord(0x2100, 225, 0x0F);  // line 225: the base
  ppu->regs.tm = 0x77;
  // Render begin puts back the base, undoing the tm 0x77 written after recording.
  ppu_rasterRenderBegin(ppu);
  EXPECT_EQ(ppu->regs.tm, 0x11);
  EXPECT_EQ(ppu->regs.inidisp, 0x0F);
  EXPECT_EQ(ppu->regs.hofs[0], 0x134);  // (1 << 8) | latch $34
  ppu_rasterApplyLine(ppu, 9);
  EXPECT_EQ(ppu->regs.tm, 0x11);
  ppu_rasterApplyLine(ppu, 10);
  EXPECT_EQ(ppu->regs.tm, 0x13);
  EXPECT_EQ(ppu->regs.cgadsub, 0x42);
  uint8_t hdmaen = 0;
  EXPECT_EQ(ppu_rasterTakeHdmaen(&hdmaen), 0);
  ppu_rasterApplyLine(ppu, 30);
  EXPECT_EQ(ppu_rasterTakeHdmaen(&hdmaen), 1);
  EXPECT_EQ(hdmaen, 0x06);
  EXPECT_EQ(ppu_rasterTakeHdmaen(&hdmaen), 0);
  char json[512];
  int n = ppu_rasterDebugDump(json, sizeof json);
  // The dump returns the length of the text it wrote.
  EXPECT_EQ(n, (int)strlen(json));
  EXPECT_NE(strstr(json, "\"count\":3,\"armed\":1"), nullptr);
  EXPECT_NE(strstr(json, "{\"l\":10,\"r\":\"0x212C\",\"v\":\"0x13\"},{\"l\":10,\"r\":\"0x2131\",\"v\":\"0x42\"}"), nullptr);
}

TEST_F(RasterTest, TheTwoHundredFiftySeventhWriteIsDroppedAndSmallDumpsStayTerminated) {
  ppu_rasterBegin(ppu);
  // Lines run 1 to 224, so no write goes to the base; all 257 compete for 256 slots.
  for (int i = 0; i < 257; i++) ppu_rasterRecord(0x212C, 1 + i % 224, (uint8_t)i);
  char big[32768];
  ppu_rasterDebugDump(big, sizeof big);
  EXPECT_NE(strstr(big, "\"count\":256,"), nullptr);
  char small[16];
  memset(small, 'x', sizeof small);
  char header[4096];
  ppu_rasterReset();
  ppu_rasterBegin(ppu);
  int full = ppu_rasterDebugDump(header, sizeof header);  // header and "]}" only
  // With a 16-byte buffer the dump still returns the full length, writes the first 15 characters
  // and terminates them.
  int n = ppu_rasterDebugDump(small, sizeof small);
  EXPECT_EQ(n, full);
  EXPECT_EQ(strlen(small), sizeof small - 1);
  EXPECT_EQ(strncmp(small, header, sizeof small - 1), 0);
}

// ---- shadow verifier ----
TEST(ShadowVerifier, ArmingSwitch) {
  EnvGuard env;
  env.set("LUMACART_AUDIO_SHADOW", "0");
  // "0" disables the verifier; an empty value arms it.
  EXPECT_EQ(dsp_shadow_create(), nullptr);
  env.set("LUMACART_AUDIO_SHADOW", "");
  testing::internal::CaptureStderr();
  ShadowVerifier *v = dsp_shadow_create();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("shadow mixer ARMED"), std::string::npos);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->armed, 1u);
  EXPECT_EQ(v->passes_required, 1u);
  EXPECT_FLOAT_EQ(v->gain, 1.0f);
  dsp_shadow_free(v);
}

// One window (65,536 frames) of a slowly swelling tone; the shadow side scaled by `ratio`.
int feed_window(ShadowVerifier *v, float level, float ratio, bool shadow_silent = false) {
  // The sign alternates every frame and the amplitude swells between 0.6 and 1.0 of level; the
  // last nonzero verdict of the window is returned.
  int verdict = 0;
  for (int i = 0; i < 65536; i++) {
    float swell = level * (0.6f + 0.4f * sinf(i * 0.0002f));
    float x = (i & 1) ? swell : -swell;
    float s = shadow_silent ? 0.0f : x * ratio;
    int r = shadow_verifier_judge(v, x, x, s, s);
    if (r) verdict = r;
  }
  return verdict;
}

TEST(ShadowVerifier, ProvesRevertsAndAsksForMoreProof) {
  // Allocated and initialised directly, so the result does not depend on the arming variable.
  ShadowVerifier *v = (ShadowVerifier *)malloc(sizeof(ShadowVerifier));
  shadow_verifier_init(v);
  EXPECT_EQ(feed_window(v, 0.001f, 1.0f), 0);  // too quiet: no verdict
  EXPECT_EQ(v->active, 0);
  EXPECT_EQ(feed_window(v, 0.3f, 1.0f), 1);
  EXPECT_EQ(v->active, 1);
  // A silent shadow side fails each window with verdict 2; only the third failure deactivates it.
  EXPECT_EQ(feed_window(v, 0.3f, 1.0f, true), 2);
  EXPECT_EQ(feed_window(v, 0.3f, 1.0f, true), 2);
  EXPECT_EQ(v->active, 1);
  EXPECT_EQ(feed_window(v, 0.3f, 1.0f, true), 2);  // the third strike reverts
  EXPECT_EQ(v->active, 0);
  // After the reversion two passing windows are required to reactivate.
  EXPECT_EQ(v->passes_required, 2u);
  EXPECT_EQ(v->reversions, 1u);
  EXPECT_NE(strstr(v->pending, "level ratio 0.00"), nullptr);
  EXPECT_EQ(feed_window(v, 0.3f, 1.0f), 1);
  // One pass out of the two now required leaves the shadow inactive.
  EXPECT_EQ(v->active, 0);  // two passes needed now
  EXPECT_EQ(feed_window(v, 0.3f, 1.0f), 1);
  EXPECT_EQ(v->active, 1);
  free(v);
}

}  // namespace
