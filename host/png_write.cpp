// PNG encoding. See host/png_write.h.
#include "host/png_write.h"

#include <stdlib.h>
#include <string.h>

#include "base/rom_hash.h"

namespace {

// Write cursor over a buffer sized in advance: p is its start, n the bytes written so far; put
// appends without growing it.
struct Out {
  uint8_t *p;
  size_t n, cap;
};

void put(Out &o, const void *data, size_t n) {
  memcpy(o.p + o.n, data, n);
  o.n += n;
}
void put32(Out &o, uint32_t v) {
  const uint8_t b[4] = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
  put(o, b, 4);
}
// Writes length, type and data, then the CRC over type and data.
void chunk(Out &o, const char type[4], const uint8_t *data, size_t n) {
  put32(o, (uint32_t)n);
  // start marks the type bytes, so the CRC covers type and data but not the length; IEND passes n
  // 0 and its CRC covers its type alone.
  const size_t start = o.n;
  put(o, type, 4);
  if (n) put(o, data, n);
  put32(o, panekit_crc32_compute(o.p + start, n + 4));
}

}  // namespace

// Every row becomes one filter byte plus three bytes per pixel, and stored blocks hold at most
// 65535 bytes behind a 5-byte header. For 256x224: row 769, raw 172256, blocks 3, zlen 172277,
// total 172334 (signature, IHDR, IDAT, empty IEND).
bool HovraPngEncodeRgb(const uint8_t *rgb, int width, int height, int pitch, uint8_t **out, size_t *out_size) {
  *out = NULL;
  *out_size = 0;
  if (!rgb || width <= 0 || height <= 0) return false;
  const size_t row = (size_t)width * 3 + 1;
  const size_t raw = row * (size_t)height;
  const size_t blocks = (raw + 65534) / 65535;
  const size_t zlen = 2 + blocks * 5 + raw + 4;
  const size_t total = 8 + (12 + 13) + (12 + zlen) + 12;
  uint8_t *z = (uint8_t *)malloc(zlen);
  uint8_t *buf = (uint8_t *)malloc(total);
  if (!z || !buf) {
    free(z);
    free(buf);
    return false;
  }
  // The zlib stream: header, stored blocks of the filtered rows, Adler-32.
  size_t zn = 0;
  z[zn++] = 0x78;
  z[zn++] = 0x01;
  uint32_t a = 1, b = 0;
  size_t left = raw, pos = 0;
  while (left > 0) {
    const size_t len = left < 65535 ? left : 65535;
    // The final-block flag is set only on the last block, followed by LEN little-endian and its
    // ones' complement NLEN.
    z[zn++] = left == len ? 1 : 0;
    z[zn++] = (uint8_t)len;
    z[zn++] = (uint8_t)(len >> 8);
    z[zn++] = (uint8_t)~len;
    z[zn++] = (uint8_t)(~len >> 8);
    for (size_t i = 0; i < len; i++, pos++) {
      // pos walks the filtered stream: column 0 of each row emits filter byte 0, and other columns
      // read from the row at y * pitch, so padded rows work; Adler-32 runs over the same bytes.
      const size_t y = pos / row, x = pos % row;
      const uint8_t v = x == 0 ? 0 : rgb[y * (size_t)pitch + x - 1];
      z[zn++] = v;
      a = (a + v) % 65521;
      b = (b + a) % 65521;
    }
    left -= len;
  }
  const uint32_t adler = (b << 16) | a;
  z[zn++] = (uint8_t)(adler >> 24);
  z[zn++] = (uint8_t)(adler >> 16);
  z[zn++] = (uint8_t)(adler >> 8);
  z[zn++] = (uint8_t)adler;

  Out o = {buf, 0, total};
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put(o, kSig, 8);
  uint8_t ihdr[13] = {(uint8_t)(width >> 24), (uint8_t)(width >> 16), (uint8_t)(width >> 8), (uint8_t)width,
                      (uint8_t)(height >> 24), (uint8_t)(height >> 16), (uint8_t)(height >> 8), (uint8_t)height,
                      8, 2, 0, 0, 0};
  chunk(o, "IHDR", ihdr, 13);
  chunk(o, "IDAT", z, zn);
  chunk(o, "IEND", NULL, 0);
  free(z);
  *out = buf;
  *out_size = o.n;
  return true;
}
