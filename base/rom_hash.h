// Digests over complete in-memory buffers: CRC-32 (ISO-HDLC / IEEE 802.3), SHA-256 and SHA-1
// (FIPS 180-4). The launcher recognises ROM and disc images by them and the BPS applier checks
// its three checksums with CRC-32. Every function but the CRC-32 update is a single call over a
// whole buffer; none keeps state between calls, and all of them may be called from any thread.
#pragma once
#include <stddef.h>
#include <stdint.h>

// CRC-32 with the reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF and the result
// complemented. A length of 0 yields 0 without reading `bytes` (which may then be NULL).
uint32_t panekit_crc32_compute(const void *bytes, size_t length);
// The same CRC-32 continued over more bytes: `crc` is the CRC of the bytes before (0 to start),
// so updating with a buffer in pieces gives the CRC of the whole. A length of 0 returns `crc`.
uint32_t panekit_crc32_update(uint32_t crc, const void *bytes, size_t length);

// SHA-256 of `length` bytes into `out` (32 bytes, the state words stored big-endian).
// `bytes` may be NULL when `length` is 0.
void panekit_sha256_compute(const void *bytes, size_t length, uint8_t out[32]);

// SHA-1 of `length` bytes into `out` (20 bytes, the state words stored big-endian).
// `bytes` may be NULL when `length` is 0.
void panekit_sha1_compute(const void *bytes, size_t length, uint8_t out[20]);

// Writes the 20-byte digest as 40 lower-case hexadecimal digits, high nibble first, and a
// terminating NUL: exactly 41 bytes of `out`.
void panekit_sha1_hex(const uint8_t digest[20], char out[41]);
