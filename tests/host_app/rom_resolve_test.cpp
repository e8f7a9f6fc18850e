// Digests, the header drop, paths and the resolver's rules.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "host/host_app.h"
#include "host/rom_resolve.h"
#include "tests/host_app/app_fixture.h"
#include "tests/support/env_guard.h"

// Tests the host's ROM handling, from the CRC-32 and SHA-256 helpers up to the launcher's choice
// of ROM file. A SHA-256 result turns into hex and parses back to the same 32 bytes, and a
// three-character string is refused. The 512-byte copier header is dropped before the digest is
// taken and before a loaded ROM is returned. ResolveTest points the ROM cache at a cache.cfg in
// the fixture's directory and swaps in a chooser that returns queued answers. SetUp installs these
// process-wide hooks and resets the shared static answer state, and TearDown removes the hooks.
TEST(RomDigests, Crc32AndSha256) {
  EXPECT_EQ(crc32_compute("abc", 3), 0x352441C2u);
  uint8_t d[32];
  sha256_compute("abc", 3, d);
  char hex[65];
  lumacart_sha256_hex(d, hex);
  EXPECT_STREQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  uint8_t back[32];
  ASSERT_TRUE(lumacart_sha256_parse(hex, back));
  EXPECT_EQ(memcmp(back, d, 32), 0);
  EXPECT_FALSE(lumacart_sha256_parse("abc", back));
  ASSERT_TRUE(lumacart_sha256_parse("bf16c3c867c58e2ab061c70de9295b6930d63f29f81cc986f5ecae03e0ad18d2", back));
  EXPECT_EQ(memcmp(back, HovraExpectedRomSha256(), 32), 0) << "the supported cartridge's digest";
}

// Each case compares the streaming form, started from 0, with the one-shot form. It then tries
// every cut from 0 to n, so crc32_update must carry its running state in the value it returns. For
// "a", cuts 0 and 1 must both give 0xE8B7BE43.
TEST(RomDigests, Crc32UpdateContinuesACrcPieceByPiece) {
  struct Case {
    const char *text;
    uint32_t crc;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const size_t n = strlen(c.text);
    EXPECT_EQ(crc32_update(0, c.text, n), c.crc);
    EXPECT_EQ(crc32_compute(c.text, n), c.crc);
    // Every split into two pieces, an empty one included, gives the CRC of the whole.
    for (size_t cut = 0; cut <= n; cut++)
      EXPECT_EQ(crc32_update(crc32_update(0, c.text, cut), c.text + cut, n - cut), c.crc) << cut;
  }
  // An empty update reads nothing and keeps the CRC it continues.
  EXPECT_EQ(crc32_update(0xCBF43926u, nullptr, 0), 0xCBF43926u);

  // A long buffer fed in pieces of growing size matches the one-shot CRC and the file writer's.
  std::vector<uint8_t> data(300000);
  // The byte value depends both on i and on the 512-byte block (i >> 9), so a piece fed at the
  // wrong offset would change the CRC.
  for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i * 131 + (i >> 9));
  uint32_t crc = 0;
  // Pieces grow as 1, 3, 7, 15 (piece * 2 + 1), so they start at offsets 0, 1, 4, 11, 26 and so
  // on. std::min cuts the last piece down to whatever remains of the 300000 bytes.
  for (size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 2 + 1)
    crc = crc32_update(crc, data.data() + at, std::min(piece, data.size() - at));
  EXPECT_EQ(crc, crc32_compute(data.data(), data.size()));
  EXPECT_EQ(crc, HovraFileCrc32(data.data(), data.size()));
}

// The good ROM is 1 MiB of 0x11 behind a 512-byte header of 0xEE, and good_digest covers only the
// body. The bad file is 4 KiB of 0x22.
struct ResolveTest : AppTest {
  static int chooser_calls;
  static std::vector<std::string> answers;
  // Stands in for the file dialog. Each call copies the next entry of answers into out and counts
  // it in chooser_calls. Once the list runs out it returns false, which the resolver treats as a
  // cancelled pick. Its state is static because the hook is a plain function pointer with no
  // context argument.
  static bool chooser(char *out, size_t size) {
    if (chooser_calls >= (int)answers.size()) return false;
    snprintf(out, size, "%s", answers[chooser_calls++].c_str());
    return true;
  }
  uint8_t good_digest[32];
  std::string good, bad;
  void SetUp() override {
    AppTest::SetUp();
    std::vector<uint8_t> rom(1024 * 1024 + 512, 0x11);
    memset(rom.data(), 0xEE, 512);  // a copier header
    good = write_file("good.smc", rom);
    std::vector<uint8_t> body(rom.begin() + 512, rom.end());
    sha256_of(body, good_digest);
    bad = write_file("bad.sfc", std::vector<uint8_t>(4096, 0x22));
    lumacart_set_rom_cache_path_for_tests((dir + "/cache.cfg").c_str());
    lumacart_set_rom_chooser_for_tests(chooser);
    // These statics outlive each test, so they are cleared here. A count left over from an earlier
    // test would make the chooser give up at once.
    chooser_calls = 0;
    answers.clear();
  }
  void TearDown() override {
    lumacart_set_rom_cache_path_for_tests(nullptr);
    lumacart_set_rom_chooser_for_tests(nullptr);
    AppTest::TearDown();
  }
  // Returns the cache file's raw text, which the resolver writes as a single path followed by a
  // newline.
  std::string cache() {
    std::vector<uint8_t> b = read_bytes(dir + "/cache.cfg");
    return std::string(b.begin(), b.end());
  }
};
// Static data members declared in the struct need one definition outside it.
int ResolveTest::chooser_calls;
std::vector<std::string> ResolveTest::answers;

TEST_F(ResolveTest, CopierHeaderIsDroppedBeforeTheDigest) {
  // 1049088 is 1048576 + 512, so it reports a 512-byte header, while an exact megabyte reports
  // none.
  EXPECT_EQ(lumacart_rom_header_skip(1049088), 512u);
  EXPECT_EQ(lumacart_rom_header_skip(1048576), 0u);
  EXPECT_TRUE(lumacart_rom_verify_sha256(good.c_str(), good_digest));
  EXPECT_FALSE(lumacart_rom_verify_sha256(bad.c_str(), good_digest));
  // A null digest or a CRC of 0 lets the bad file pass, so each one means there is no expected
  // value to check.
  EXPECT_TRUE(lumacart_rom_verify_sha256(bad.c_str(), nullptr));
  EXPECT_TRUE(lumacart_rom_verify_crc32(bad.c_str(), 0));
  const uint8_t list[2][32] = {{0}, {0}};
  uint8_t two[2][32];
  memcpy(two, list, sizeof two);
  memcpy(two[1], good_digest, 32);
  // The list's second entry is good_digest, so the match returns index 1. The bad file and the
  // missing file match no entry and both give -1.
  EXPECT_EQ(lumacart_rom_match_sha256(good.c_str(), two, 2), 1);
  EXPECT_EQ(lumacart_rom_match_sha256(bad.c_str(), two, 2), -1);
  EXPECT_EQ(lumacart_rom_match_sha256((dir + "/missing").c_str(), two, 2), -1);
  long length = 0;
  // The loader also drops the header: 1049088 bytes on disk come back as 1048576, starting with a
  // body byte. An empty or missing file gives nullptr, and the caller frees the buffer.
  uint8_t *data = HovraLoadRomFile(good.c_str(), &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(length, 1048576);
  EXPECT_EQ(data[0], 0x11);
  free(data);
  EXPECT_EQ(HovraLoadRomFile(write_file("empty", {}).c_str(), &length), nullptr);
  EXPECT_EQ(HovraLoadRomFile((dir + "/missing").c_str(), &length), nullptr);
}

TEST_F(ResolveTest, AbsolutePaths) {
  char out[1024];
  EnvGuard env;
  // After the chdir, relative paths resolve against the fixture's directory. restore() moves back
  // before the executable-path checks.
  ASSERT_TRUE(env.chdir(dir));
  EXPECT_TRUE(lumacart_abspath("game.sfc", out, sizeof out));
  EXPECT_EQ(std::string(out), dir + "/game.sfc");
  EXPECT_TRUE(lumacart_abspath("/x/y.sfc", out, sizeof out));
  EXPECT_STREQ(out, "/x/y.sfc");
  // An empty path fails, and so does a 4-byte buffer that is too small for the joined path.
  EXPECT_FALSE(lumacart_abspath("", out, sizeof out));
  EXPECT_FALSE(lumacart_abspath("game.sfc", out, 4));
  env.restore();
  // These resolve against the running test binary, so the base name is this program's own name.
  EXPECT_TRUE(lumacart_exe_dir_path("rom.cfg", out, sizeof out));
  EXPECT_NE(strstr(out, "/rom.cfg"), nullptr);
  EXPECT_TRUE(lumacart_exe_basename(out, sizeof out));
  EXPECT_STREQ(out, "test_host_app");
}

TEST_F(ResolveTest, CommandLineIsLenientCacheAndChooserAreStrict) {
  char out[1024];
  // A command-line path that fails the check is taken anyway (with a warning) and cached.
  const char *args[] = {"hovra", "-v", bad.c_str()};
  // Arguments starting with '-' are skipped, so bad becomes the ROM path. It is accepted despite
  // its digest, cached, and the chooser is never called.
  ASSERT_TRUE(lumacart_launcher_resolve_rom_sha256(3, args, out, sizeof out, good_digest));
  EXPECT_EQ(std::string(out), bad);
  EXPECT_EQ(cache(), bad + "\n");
  EXPECT_EQ(chooser_calls, 0);
  // The same file in the cache is refused; the chooser opens until a file passes.
  answers = {bad, good};
  const char *none[] = {"hovra", "-flag"};
  // The cache now holds bad, which fails here. The chooser's first answer, bad, fails too, and the
  // second, good, passes and replaces bad in the cache.
  ASSERT_TRUE(lumacart_launcher_resolve_rom_sha256(2, none, out, sizeof out, good_digest));
  EXPECT_EQ(std::string(out), good);
  EXPECT_EQ(chooser_calls, 2);
  EXPECT_EQ(cache(), good + "\n");
  // A cancelled chooser gives up.
  unlink((dir + "/cache.cfg").c_str());
  answers.clear();
  chooser_calls = 0;
  // With argc 1 there is no argument, no cache file and no answer left, so the resolve fails and
  // leaves out empty.
  EXPECT_FALSE(lumacart_launcher_resolve_rom_sha256(1, none, out, sizeof out, good_digest));
  EXPECT_STREQ(out, "");
  // The multi-digest check accepts a readable unknown file with a warning and refuses an
  // unreadable one.
  answers = {dir + "/missing", bad};
  // Views the single good_digest as a one-entry array of 32-byte digests, and the count of 1
  // limits the reads to that entry.
  const uint8_t(*list)[32] = (const uint8_t(*)[32])good_digest;
  ASSERT_TRUE(lumacart_launcher_resolve_rom_sha256_multi(1, none, out, sizeof out, list, 1));
  EXPECT_EQ(std::string(out), bad);
}

// PATH points at a directory that does not exist and SDL uses its dummy video driver. The pick
// must fail and clear out, which starts as "x" so the clearing shows.
TEST(RomChooser, NoChooserInstalledFailsAtOnce) {
  EnvGuard env;
  env.set("PATH", "/nonexistent");
  env.set("SDL_VIDEODRIVER", "dummy");
  char out[256] = "x";
  EXPECT_FALSE(lumacart_pick_rom_file(out, sizeof out));
  EXPECT_STREQ(out, "");
}
