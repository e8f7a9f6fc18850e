/*
 * Exercises the frame-dump code: its CRC-32, per-frame JSON and work-RAM dumps limited to a frame
 * range taken from the environment, the present routine that copies rows into a pitched buffer,
 * and the BMP snapshots that routine writes. Each fixture test gets a fresh directory from
 * mkdtemp, starts with every variable in kEnv unset, and starts with the dump state reset and
 * snes_frame_counter at zero. TearDown restores the environment and clears that state again. It
 * also drops g_framedump_callback, because FrameDump_Init installs it.
 */
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hw/snes.h"
#include "runtime/cpu_context.h"
#include "runtime/frame_driver.h"
#include "runtime/frame_dump.h"
#include "support/env_guard.h"
#include "tests/runtime/scratch_files.h"
#include <gtest/gtest.h>

namespace {

// Reads a little-endian 32-bit value at byte offset at. Each char goes through uint8_t so bytes of
// 0x80 and above do not sign-extend; for example, bytes 36 00 00 00 give 54.
uint32_t le32(const std::string &s, size_t at) {
  return (uint32_t)(uint8_t)s[at] | (uint32_t)(uint8_t)s[at + 1] << 8 | (uint32_t)(uint8_t)s[at + 2] << 16 |
         (uint32_t)(uint8_t)s[at + 3] << 24;
}

// Every variable the dump code reads. The fixture unsets all of them so settings from the host
// shell cannot change what a test sees.
const char *kEnv[] = {"LUMACART_FRAMEDUMP_START", "LUMACART_FRAMEDUMP_END", "LUMACART_FRAME_BMP",
                      "LUMACART_FRAME_BMP_FRAME", "LUMACART_FRAME_BMP_DIR", "LUMACART_FRAME_BMP_START",
                      "LUMACART_FRAME_BMP_END", "LUMACART_FRAME_BMP_STEP"};

struct FrameDump : ::testing::Test {
  std::string dir;
  EnvGuard env;
  void SetUp() override {
    char tmpl[] = "/tmp/hovra_dump_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    for (const char *e : kEnv) env.unset(e);
    // Clears module state left by an earlier test, so each test's environment settings are read
    // afresh.
    rtl_frame_dump_reset_for_tests();
    snes_frame_counter = 0;
  }
  void TearDown() override {
    env.restore();
    rtl_frame_dump_reset_for_tests();
    g_framedump_callback = nullptr;
    snes_frame_counter = 0;
    // The directory from mkdtemp is removed whole. A non-zero status from the shell fails the
    // test.
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
};

TEST(Crc32, MatchesTheStandardVectors) {
  struct Case {
    std::string data;
    uint32_t crc;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"123456789", 0xCBF43926u},  // the published check value
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(32, '\0'), 0x190A55ADu},
      {std::string(32, '\xFF'), 0xFF6CAB0Bu},
  };
  // On failure the input is streamed as the message, so the empty-string case prints nothing.
  for (const Case &c : cases) EXPECT_EQ(rtl_crc32(0, c.data.data(), c.data.size()), c.crc) << c.data;
  // Continuing over pieces gives the same value as one pass.
  uint32_t crc = rtl_crc32(0, "12345", 5);
  EXPECT_EQ(rtl_crc32(crc, "6789", 4), 0xCBF43926u);
}

TEST_F(FrameDump, RangeWritesJsonAndWorkRamForEachFrame) {
  env.set("LUMACART_FRAMEDUMP_START", "10");
  // START is decimal and END is hexadecimal (0xC = 12), so the range is 10..12 inclusive, as the
  // stderr line shows. The loop over 8..14 checks two frames on each side.
  env.set("LUMACART_FRAMEDUMP_END", "0xC");
  const std::string out = dir + "/dumps";
  testing::internal::CaptureStderr();
  FrameDump_Init(out.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "framedump: writing to '" + out + "' frames 10..12\n");
  EXPECT_EQ(g_framedump_callback, &FrameDump_OnFrame);
  std::vector<uint8_t> wram(131072, 0);
  for (uint32_t frame = 8; frame <= 14; frame++) {
    // One byte changes per frame, so each dump's contents and CRC differ from the previous
    // frame's.
    wram[frame] = (uint8_t)frame;
    FrameDump_OnFrame(frame, wram.data());
    char name[64];
    snprintf(name, sizeof name, "/frame_%06u.json", frame);
    const bool in_range = frame >= 10 && frame <= 12;
    EXPECT_EQ(exists(out + name), in_range) << frame;
    snprintf(name, sizeof name, "/frame_%06u_wram.bin", frame);
    EXPECT_EQ(exists(out + name), in_range) << frame;
    if (!in_range) continue;
    // The .bin file holds the whole 131072-byte work RAM exactly.
    EXPECT_EQ(slurp(out + name), std::string(wram.begin(), wram.end()));
    char want[160];
    // The JSON must match byte for byte: frame number, size, and an uppercase 8-digit hex CRC over
    // the same buffer.
    snprintf(want, sizeof want, "{\n  \"frame\": %u,\n  \"wram_size\": 131072,\n  \"crc32_wram\": \"0x%08X\"\n}\n",
             frame, rtl_crc32(0, wram.data(), wram.size()));
    snprintf(name, sizeof name, "/frame_%06u.json", frame);
    EXPECT_EQ(slurp(out + name), want);
  }
  FrameDump_OnFrame(11, nullptr);  // no work RAM: nothing, no crash
}

TEST_F(FrameDump, AllZeroWorkRamHasTheStandardCrc) {
  env.set("LUMACART_FRAMEDUMP_START", "012");  // octal 10
  env.set("LUMACART_FRAMEDUMP_END", "10");
  testing::internal::CaptureStderr();
  FrameDump_Init(dir.c_str());
  testing::internal::GetCapturedStderr();
  std::vector<uint8_t> zero(131072, 0);
  FrameDump_OnFrame(10, zero.data());
  // CRC-32 of 131,072 zero bytes, as zlib computes it.
  EXPECT_NE(slurp(dir + "/frame_000010.json").find("\"crc32_wram\": \"0x7EE8CDCD\""), std::string::npos)
      << slurp(dir + "/frame_000010.json");
}

TEST_F(FrameDump, PresentCopiesRowsIntoAPitchedBuffer) {
  const int width = 3, rows = 2, pitch = 20;
  uint32_t src[6] = {1, 2, 3, 4, 5, 6};
  // A row of 3 pixels fills 12 of the 20 pitch bytes. The 0xEE fill shows that bytes 12..19 are
  // never written.
  std::vector<uint8_t> dst(pitch * rows, 0xEE);
  RtlWidescreenPresent(dst.data(), pitch, src, width, rows);
  const uint32_t *row0 = (const uint32_t *)dst.data();
  const uint32_t *row1 = (const uint32_t *)(dst.data() + pitch);
  EXPECT_EQ(row0[0], 1u);
  EXPECT_EQ(row0[2], 3u);
  EXPECT_EQ(dst[12], 0xEE) << "the pitch padding is left alone";
  EXPECT_EQ(row1[0], 4u);
  EXPECT_EQ(row1[2], 6u);
  RtlWidescreenPresent(dst.data(), pitch, src, width, 0);  // no rows: nothing copied
}

TEST_F(FrameDump, BmpHeaderAndPixels) {
  const int width = 398, rows = 224;
  std::vector<uint32_t> px((size_t)width * rows);
  // Gives every pixel its own value, so a swapped or reordered pixel makes the memcmp below fail.
  for (size_t i = 0; i < px.size(); i++) px[i] = (uint32_t)i * 2654435761u;
  const std::string path = dir + "/one.bmp";
  ASSERT_EQ(rtl_write_bmp(path.c_str(), px.data(), width, rows), 1);
  std::string bmp = slurp(path);
  // 398 × 224 pixels × 4 bytes = 356608 bytes, after a 14-byte file header and a 40-byte info
  // header (54 bytes). At 32 bits per pixel no row padding is needed.
  ASSERT_EQ(bmp.size(), 54u + 356608u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(le32(bmp, 2), 54u + 356608u);
  EXPECT_EQ(le32(bmp, 6), 0u);
  EXPECT_EQ(le32(bmp, 10), 54u);
  EXPECT_EQ(le32(bmp, 14), 40u);
  EXPECT_EQ(le32(bmp, 18), 398u);
  // A negative height marks a top-down BMP, so rows are stored in source order and the memcmp
  // below can compare directly.
  EXPECT_EQ((int32_t)le32(bmp, 22), -224);
  // One plane in the low 16 bits and 32 bits per pixel in the high 16. The next two fields are
  // compression 0 and the pixel-data size.
  EXPECT_EQ(le32(bmp, 26), 1u | 32u << 16);
  EXPECT_EQ(le32(bmp, 30), 0u);
  EXPECT_EQ(le32(bmp, 34), 356608u);
  EXPECT_EQ(bmp.substr(38, 16), std::string(16, '\0'));
  EXPECT_EQ(memcmp(bmp.data() + 54, px.data(), 356608), 0);
}

// The counter jumps to 130 before the first present. Every STEP multiple from START up to 130 is
// then written at once (0, 60, 120), but 180 is not reached yet.
TEST_F(FrameDump, DirectoryCatchesUpOnALateStart) {
  env.set("LUMACART_FRAME_BMP_DIR", dir.c_str());
  env.set("LUMACART_FRAME_BMP_START", "0");
  env.set("LUMACART_FRAME_BMP_STEP", "60");
  uint32_t px[4] = {0};
  uint32_t dst[4];
  snes_frame_counter = 130;
  // The pitch of 8 bytes is exactly 2 pixels of 4 bytes, so rows are packed.
  RtlWidescreenPresent(dst, 8, px, 2, 2);
  for (const char *name : {"frame_000000.bmp", "frame_000060.bmp", "frame_000120.bmp"})
    EXPECT_TRUE(exists(dir + "/" + name)) << name;
  EXPECT_FALSE(exists(dir + "/frame_000180.bmp"));
  snes_frame_counter = 180;
  RtlWidescreenPresent(dst, 8, px, 2, 2);
  EXPECT_TRUE(exists(dir + "/frame_000180.bmp"));
}

TEST_F(FrameDump, DirectoryStopsAtTheEndFrame) {
  env.set("LUMACART_FRAME_BMP_DIR", dir.c_str());
  env.set("LUMACART_FRAME_BMP_START", "10");
  env.set("LUMACART_FRAME_BMP_END", "20");
  env.set("LUMACART_FRAME_BMP_STEP", "0");  // below 1: 60
  uint32_t px[1] = {0}, dst[1];
  snes_frame_counter = 5;
  RtlWidescreenPresent(dst, 4, px, 1, 1);
  // A counter of 5 is still below START = 10.
  EXPECT_FALSE(exists(dir + "/frame_000010.bmp")) << "not reached yet";
  snes_frame_counter = 500;
  RtlWidescreenPresent(dst, 4, px, 1, 1);
  EXPECT_TRUE(exists(dir + "/frame_000010.bmp"));
  // With STEP of 60, the next frame after 10 would be 70, and 70 lies past END = 20.
  EXPECT_FALSE(exists(dir + "/frame_000070.bmp")) << "past the end frame";
}

TEST_F(FrameDump, SingleFileIsWrittenOnceAtItsFrame) {
  const std::string path = dir + "/single.bmp";
  env.set("LUMACART_FRAME_BMP", path.c_str());
  env.set("LUMACART_FRAME_BMP_FRAME", "3");
  uint32_t a[1] = {0x111111}, b[1] = {0x222222}, dst[1];
  // A counter of 2 is before FRAME = 3. At 4 the file is written even though the exact frame was
  // skipped.
  snes_frame_counter = 2;
  RtlWidescreenPresent(dst, 4, a, 1, 1);
  EXPECT_FALSE(exists(path));
  snes_frame_counter = 4;
  RtlWidescreenPresent(dst, 4, a, 1, 1);
  // Offset 54 is the first pixel, right after the headers.
  EXPECT_EQ(le32(slurp(path), 54), 0x111111u);
  snes_frame_counter = 5;
  RtlWidescreenPresent(dst, 4, b, 1, 1);
  EXPECT_EQ(le32(slurp(path), 54), 0x111111u) << "written once";
}

// With no FRAME set, the count of present calls decides; snes_frame_counter stays at 0 from SetUp.
// 59 calls write nothing, and the 60th writes the file.
TEST_F(FrameDump, SingleFileWithoutFrameIsRewrittenEverySixtiethCall) {
  const std::string path = dir + "/rolling.bmp";
  env.set("LUMACART_FRAME_BMP", path.c_str());
  uint32_t px[1] = {7}, dst[1];
  for (int i = 0; i < 59; i++) RtlWidescreenPresent(dst, 4, px, 1, 1);
  EXPECT_FALSE(exists(path));
  RtlWidescreenPresent(dst, 4, px, 1, 1);
  EXPECT_TRUE(exists(path));
}

}  // namespace
