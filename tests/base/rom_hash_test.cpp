/*
 * Checks the CRC-32, SHA-256 and SHA-1 routines against fixed digests. A table of messages carries
 * the expected value of all three for each message, and every message goes through every routine.
 * Separate tests cover a zero length with a bad pointer, the exact bytes the SHA-1 hex formatter
 * writes, and a 1 MiB buffer written to a temporary file and read back whole. Digests are compared
 * as lowercase hex strings so that a mismatch prints readably.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/rom_hash.h"

namespace {

// Two lowercase digits per byte, high nibble first: byte 0xF0 gives "f0" and byte 0x0A gives "0a".
std::string hex(const uint8_t *d, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

// The SHA-256 digest is 32 bytes, so the string is 64 digits long.
std::string sha256_hex(const void *p, size_t n) {
  uint8_t d[32];
  panekit_sha256_compute(p, n, d);
  return hex(d, 32);
}

// Goes through the library's own formatter rather than hex(), so every vector also checks
// panekit_sha1_hex; text has room for 40 digits and the NUL.
std::string sha1_hex(const void *p, size_t n) {
  uint8_t d[20];
  panekit_sha1_compute(p, n, d);
  char text[41];
  panekit_sha1_hex(d, text);
  return text;
}

// One message and its three expected digests; what names the case in SCOPED_TRACE output.
struct Vector {
  const char *what;
  std::vector<uint8_t> message;
  uint32_t crc32;
  const char *sha256;
  const char *sha1;
};

// Copies the characters without the terminating NUL, so "abc" is three bytes.
std::vector<uint8_t> text(const char *s) { return std::vector<uint8_t>(s, s + strlen(s)); }

// Bytes (i * 37 + 11) & 0xFF: lengths on either side of the point where the bit length no
// longer fits the last block.
std::vector<uint8_t> ramp(size_t n) {
  // The cast keeps the low 8 bits: i = 0 gives 11, i = 1 gives 48, and i = 7 gives 270 & 0xFF =
  // 14.
  std::vector<uint8_t> m(n);
  for (size_t i = 0; i < n; i++) m[i] = (uint8_t)(i * 37 + 11);
  return m;
}

// A function-local static, so the million-byte message and the ramps are built once, on first use.
const std::vector<Vector> &vectors() {
  static const std::vector<Vector> v = {
      {"empty", {}, 0x00000000,
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc (FIPS 180-4 one block)", text("abc"), 0x352441C2,
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"check string", text("123456789"), 0xCBF43926,
       "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225",
       "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
      {"FIPS 180-4 two-block 448-bit message",
       text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"), 0x171A3F5F,
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"55 bytes", ramp(55), 0xE6C5DACC,
       "2900465fcb533e05a158fd2b3be0e5e3b03740d83060aa3580e0d98a96bf2384",
       "c4622048cfef59b72875839ee7ae1cbcf55e7658"},
      {"56 bytes", ramp(56), 0x1A337BD7,
       "31454ff48ef36af2f08fd511bdc37d9d5855ac23e992e5ff5445cb6b7674a674",
       "ddc12942656468475970fa4fa49161f52ed138e4"},
      {"63 bytes", ramp(63), 0xBAE609D9,
       "5f6401b96532c36de4e65beec0409b69b1d181864c8009b7a04f43e5d56350d1",
       "7f8c3fa49f1297bd8b9feb964b6b419987f9f0d1"},
      {"64 bytes", ramp(64), 0xFFBAE609,
       "94eb5de4943613fd048dc93393ab06877405faa39c11f53e9386083339833e7e",
       "a334b47180c61fd522f99905ec02c36f9e848211"},
      {"65 bytes", ramp(65), 0x4A2F75D7,
       "fc518669b6eb4b4dd91827ecacef86689c725bd5bab888fd3b26dbb196eec954",
       "dd27d9eb923d39687e10872c3e8133ba2f0a68a1"},
      {"119 bytes", ramp(119), 0xBA67D66D,
       "b0dc41b1a384e2f1203f0351b38fbeaafceef577ce1191d5bfc25da39f721eae",
       "bea949473b1ec34747ce121c3293624b5d9d8f84"},
      {"120 bytes", ramp(120), 0x20DA8815,
       "5df24dd802ac26132ce608dcb5f09841eef039ee0f152acf98d26d17fe4e88e6",
       "bf05266acd3ec21592b4d42aaea97fa6f3e51926"},
      {"one million 'a' (FIPS 180-4 long message)", std::vector<uint8_t>(1000000, 'a'),
       0xDC25BFBC, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  return v;
}

// Each message runs through all three routines in turn; a failure names the vector through the
// trace.
TEST(RomHash, DigestsMatchPublishedValues) {
  for (const Vector &v : vectors()) {
    SCOPED_TRACE(v.what);
    // The empty message passes nullptr rather than data(), so the empty case also checks that a
    // null pointer with length 0 yields the empty-input digests.
    const uint8_t *p = v.message.empty() ? nullptr : v.message.data();
    EXPECT_EQ(panekit_crc32_compute(p, v.message.size()), v.crc32);
    EXPECT_EQ(sha256_hex(p, v.message.size()), v.sha256);
    EXPECT_EQ(sha1_hex(p, v.message.size()), v.sha1);
  }
}

TEST(RomHash, CrcOfEmptyLengthReadsNothing) {
  // A dangling pointer with length 0 must not be touched.
  EXPECT_EQ(panekit_crc32_compute(reinterpret_cast<const void *>(1), 0), 0u);
}

TEST(RomHash, Sha1HexIsFortyLowerCaseDigitsAndNul) {
  uint8_t digest[20];
  // Bytes wrap modulo 256: i = 0 gives 0xF0 and i = 1 gives 0xFD, so the first four digits must be
  // "f0fd".
  for (int i = 0; i < 20; i++) digest[i] = (uint8_t)(0xF0 + i * 13);
  char out[48];
  // The 'Z' fill shows any byte written past the terminator.
  memset(out, 'Z', sizeof out);
  panekit_sha1_hex(digest, out);
  EXPECT_EQ(out[40], '\0');
  EXPECT_EQ(out[41], 'Z');  // exactly 41 bytes written
  for (int i = 0; i < 40; i++) EXPECT_TRUE(strchr("0123456789abcdef", out[i])) << i;
  EXPECT_EQ(std::string(out, 4), "f0fd");
}

TEST(RomHash, WholeFileReadBackHashesLikeTheBuffer) {
  // A 1 MiB synthetic ROM written to disk and read back whole, as the ROM selection does.
  std::vector<uint8_t> rom(1 << 20);
  // i * i + i / 256, truncated to a byte, so the pattern keeps changing over the whole 1 MiB.
  for (size_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i * i + i / 256);
  char path[] = "/tmp/hovra-romhash-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE *f = fdopen(fd, "wb");
  ASSERT_TRUE(f);
  ASSERT_EQ(fwrite(rom.data(), 1, rom.size(), f), rom.size());
  fclose(f);

  f = fopen(path, "rb");
  ASSERT_TRUE(f);
  // One byte larger than the ROM, so a read that returns exactly rom.size() shows the file holds
  // nothing extra.
  std::vector<uint8_t> back(rom.size() + 1);
  size_t got = fread(back.data(), 1, back.size(), f);
  fclose(f);
  // Removed before the size assertion, so a failed read still leaves no file behind.
  remove(path);
  ASSERT_EQ(got, rom.size());

  EXPECT_EQ(panekit_crc32_compute(back.data(), got), 0x97999261u);
  EXPECT_EQ(sha256_hex(back.data(), got),
            "d8c9e141980763b0808c7d36582830d5aca695e54e242d2bf0410a01c8f85417");
  EXPECT_EQ(sha1_hex(back.data(), got), "aeb608d2d519c12d3ffc44ec9fe6d9b5174b2011");
}

}  // namespace
