/*
 * Computes CRC-32, SHA-256 and SHA-1 over whole buffers and formats a SHA-1 digest as hex. The CRC
 * runs byte by byte through a 256-entry table built at compile time. Both SHA digests share
 * md_walk, which feeds each 64-byte block and then one or two padded tail blocks to a per-digest
 * compression function. That function updates the caller's state words in place, and the results
 * are stored big-endian from those words. Only constant tables are shared between calls.
 */
#include "base/rom_hash.h"

#include <string.h>

namespace {

// The table of the reflected polynomial, built at compile time so that no caller can race
// on a lazily built one.
struct Crc32Table {
  uint32_t entry[256];
  constexpr Crc32Table() : entry() {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      // Eight shift steps per byte value, XORing in the polynomial whenever the low bit is set;
      // entry[0] stays 0.
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[i] = c;
    }
  }
};
constexpr Crc32Table kCrc32Table;

// n must lie in 1 to 31, because a shift by 32 is undefined; every call here passes such a
// constant.
inline uint32_t rotl32(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
inline uint32_t rotr32(uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }

inline uint32_t load_be32(const uint8_t *p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

inline void store_be32(uint8_t *p, uint32_t v) {
  p[0] = (uint8_t)(v >> 24);
  p[1] = (uint8_t)(v >> 16);
  p[2] = (uint8_t)(v >> 8);
  p[3] = (uint8_t)v;
}

// The 64 SHA-256 round constants of FIPS 180-4, one per round of sha256_block.
const uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Expands the 16 big-endian message words to 64, runs 64 rounds on copies of the state, then adds
// the copies back into h. Here k holds the eighth state word.
void sha256_block(uint32_t h[8], const uint8_t *block) {
  uint32_t w[64];
  for (int i = 0; i < 16; i++) w[i] = load_be32(block + 4 * i);
  for (int i = 16; i < 64; i++) {
    uint32_t s0 = rotr32(w[i - 15], 7) ^ rotr32(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = rotr32(w[i - 2], 17) ^ rotr32(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  // Working copies, so that h changes only by the additions after the rounds.
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; i++) {
    uint32_t t1 = k + (rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25)) + ((e & f) ^ (~e & g)) +
                  kSha256K[i] + w[i];
    uint32_t t2 = (rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += k;
}

// Expands the 16 message words to 80 by XOR and a 1-bit rotation, then runs 80 rounds in four
// groups of 20, each with its own function and constant.
void sha1_block(uint32_t h[5], const uint8_t *block) {
  uint32_t w[80];
  for (int i = 0; i < 16; i++) w[i] = load_be32(block + 4 * i);
  for (int i = 16; i < 80; i++) w[i] = rotl32(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int i = 0; i < 80; i++) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5a827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ed9eba1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8f1bbcdc;
    } else {
      f = b ^ c ^ d;
      k = 0xca62c1d6;
    }
    uint32_t t = rotl32(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = rotl32(b, 30);
    b = a;
    a = t;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

// The Merkle-Damgard walk shared by both digests: every whole block, then the 0x80 byte and
// the 64-bit big-endian bit length in one or two final blocks.
template <typename BlockFn, typename State>
void md_walk(State *h, const uint8_t *bytes, size_t length, BlockFn block) {
  // Rounds length down to a multiple of 64: a length of 130 gives 128 bytes in whole blocks and 2
  // bytes left over.
  size_t whole = length & ~(size_t)63;
  for (size_t i = 0; i < whole; i += 64) block(h, bytes + i);
  uint8_t tail[128];
  memset(tail, 0, sizeof tail);
  size_t rest = length - whole;
  if (rest) memcpy(tail, bytes + whole, rest);
  tail[rest] = 0x80;
  // The 0x80 byte and the 8-byte length fit after at most 55 bytes (55 + 1 + 8 = 64); 56 to 63
  // left-over bytes need a second block.
  size_t blocks = rest <= 55 ? 1 : 2;
  uint64_t bits = (uint64_t)length * 8;
  // Writes the bit count big-endian into the last 8 bytes of the final block: 3 bytes give 24,
  // stored as the block's last byte.
  for (int i = 0; i < 8; i++) tail[blocks * 64 - 1 - i] = (uint8_t)(bits >> (8 * i));
  for (size_t i = 0; i < blocks; i++) block(h, tail + 64 * i);
}

}  // namespace

uint32_t panekit_crc32_update(uint32_t crc, const void *bytes, size_t length) {
  // An empty update leaves the CRC as it was, and the buffer is never read.
  if (length == 0) return crc;
  const uint8_t *p = (const uint8_t *)bytes;
  // The complement on entry and on return lets chained calls continue one register, so updating
  // piecewise matches a single call.
  uint32_t c = ~crc;
  for (size_t i = 0; i < length; i++) c = kCrc32Table.entry[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

// Starting from 0 makes the register start at 0xFFFFFFFF after the complement in
// panekit_crc32_update.
uint32_t panekit_crc32_compute(const void *bytes, size_t length) {
  return panekit_crc32_update(0, bytes, length);
}

void panekit_sha256_compute(const void *bytes, size_t length, uint8_t out[32]) {
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  md_walk(h, (const uint8_t *)bytes, length, sha256_block);
  for (int i = 0; i < 8; i++) store_be32(out + 4 * i, h[i]);
}

void panekit_sha1_compute(const void *bytes, size_t length, uint8_t out[20]) {
  uint32_t h[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
  md_walk(h, (const uint8_t *)bytes, length, sha1_block);
  for (int i = 0; i < 5; i++) store_be32(out + 4 * i, h[i]);
}

// Each byte becomes two digits, high nibble first: 0xA5 gives "a5".
void panekit_sha1_hex(const uint8_t digest[20], char out[41]) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 20; i++) {
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 15];
  }
  out[40] = '\0';
}
