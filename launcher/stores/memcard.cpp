/*
 * Builds a blank memory card image and can write it out as a whole file. The image starts as all
 * 0xFF, then block 0 (the first 64 frames) is zeroed and its header, directory and broken-sector
 * frames are filled in. Each filled frame gets an XOR check byte, and frame 63 repeats the header.
 */
#include "launcher/stores/memcard.h"

#include <stdlib.h>
#include <string.h>

#include "base/fileio.h"

namespace {

const size_t kFrame = 128;

// The last byte of a frame is the XOR of its first 127 bytes. For the header, 'M' (0x4D) ^ 'C'
// (0x43) = 0x0E, because its other bytes are zero.
void seal_frame(uint8_t *frame) {
  uint8_t x = 0;
  for (size_t i = 0; i < kFrame - 1; i++) x ^= frame[i];
  frame[kFrame - 1] = x;
}

}  // namespace

void panekit_memcard_format(uint8_t *image) {
  memset(image, 0xFF, PANEKIT_MEMCARD_SIZE);
  memset(image, 0, 64 * kFrame);  // block 0
  uint8_t *f = image;
  f[0] = 'M';
  f[1] = 'C';
  seal_frame(f);
  for (int n = 1; n <= 15; n++) {  // the directory: every entry free, no next block
    f = image + n * kFrame;
    f[0] = 0xA0;
    f[8] = f[9] = 0xFF;
    seal_frame(f);
  }
  for (int n = 16; n <= 35; n++) {  // the broken-sector list: every slot unused
    f = image + n * kFrame;
    memset(f, 0xFF, 4);
    f[8] = f[9] = 0xFF;
    seal_frame(f);
  }
  memcpy(image + 63 * kFrame, image, kFrame);
}

int panekit_memcard_format_file(const char *path) {
  if (!path || !path[0]) return -1;
  uint8_t *image = (uint8_t *)malloc(PANEKIT_MEMCARD_SIZE);
  if (!image) return -1;
  panekit_memcard_format(image);
  // The image is freed whether or not the write succeeded.
  int ok = HovraFileReplace(path, NULL, image, PANEKIT_MEMCARD_SIZE, NULL);
  free(image);
  return ok ? 0 : -1;
}
