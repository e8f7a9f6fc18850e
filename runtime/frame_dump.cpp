// Frame dumps and the widescreen present; see runtime/frame_dump.h.
#include "runtime/frame_dump.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "base/rom_hash.h"
#include "hw/snes.h"
#include "runtime/frame_driver.h"

// 128 KiB: the number of bytes hashed and written per dumped frame, so `wram` must point to at
// least that many.
enum { kWramBytes = 131072 };

uint32_t rtl_crc32(uint32_t crc, const void *data, size_t length) {
  return panekit_crc32_update(crc, data, length);
}

// ---- frame dump ----
static char s_dir[512];
// Defaults cover every frame, 0 through 0xFFFFFFFF inclusive, until the environment narrows them.
static uint32_t s_first;
static uint32_t s_last = 0xFFFFFFFFu;

// Base 0 lets strtoul read decimal, 0x hex or leading-0 octal. Unset or empty keeps the default,
// and text that is not a number gives 0.
static void read_frame_env(const char *name, uint32_t *out) {
  const char *v = getenv(name);
  if (v && *v) *out = (uint32_t)strtoul(v, NULL, 0);
}

void FrameDump_Init(const char *directory) {
  // A null directory becomes an empty string; longer names are cut to 511 characters.
  snprintf(s_dir, sizeof s_dir, "%s", directory ? directory : "");
  read_frame_env("LUMACART_FRAMEDUMP_START", &s_first);
  read_frame_env("LUMACART_FRAMEDUMP_END", &s_last);
  // The result of mkdir is not checked, so an existing directory is fine.
  mkdir(s_dir, 0755);
  g_framedump_callback = FrameDump_OnFrame;
  fprintf(stderr, "framedump: writing to '%s' frames %u..%u\n", s_dir, s_first, s_last);
}

void FrameDump_OnFrame(uint32_t frame, const uint8_t *wram) {
  // The range is inclusive: START=100 and END=100 dump exactly frame 100.
  if (!wram || frame < s_first || frame > s_last) return;
  const uint32_t crc = rtl_crc32(0, wram, kWramBytes);
  char path[600];
  // %06u pads to six digits; frame 1234567 simply gets seven.
  snprintf(path, sizeof path, "%s/frame_%06u.json", s_dir, frame);
  FILE *f = fopen(path, "w");
  if (f) {
    fprintf(f, "{\n  \"frame\": %u,\n  \"wram_size\": %u,\n  \"crc32_wram\": \"0x%08X\"\n}\n", frame,
            (unsigned)kWramBytes, crc);
    fclose(f);
  }
  // The binary file is attempted even if the JSON file could not be opened.
  snprintf(path, sizeof path, "%s/frame_%06u_wram.bin", s_dir, frame);
  f = fopen(path, "wb");
  if (f) {
    fwrite(wram, 1, kWramBytes, f);
    fclose(f);
  }
}

// ---- widescreen present ----
static uint8_t s_ws_ready;
// Widescreen-present settings, read once by read_present_settings. s_calls counts presents, not
// emulated frames. s_dir_start is the next frame to save into the BMP directory, and -1 means
// none.
static char s_bmp_path[512];
static int s_bmp_frame = -1;
static uint8_t s_bmp_written;
static uint32_t s_calls;
static char s_bmp_dir[512];
static int s_dir_start = -1;
static int s_dir_end;
static int s_dir_step = 60;

static void put16(uint8_t *p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
static void put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

// The header is a 14-byte file header plus a 40-byte info header. The negative height makes the
// rows top-down, with 32 bits per pixel and no compression. For 256x224 pixels, bytes = 229376 and
// the file size is 229430.
int rtl_write_bmp(const char *path, const void *pixels, int width, int rows) {
  if (width < 0 || rows < 0) return 0;
  const uint32_t bytes = (uint32_t)width * (uint32_t)rows * 4;
  uint8_t h[54] = {0};
  h[0] = 'B';
  h[1] = 'M';
  put32(h + 2, 54 + bytes);
  put32(h + 10, 54);
  put32(h + 14, 40);
  put32(h + 18, (uint32_t)width);
  put32(h + 22, (uint32_t)-rows);
  put16(h + 26, 1);
  put16(h + 28, 32);
  put32(h + 34, bytes);
  FILE *f = fopen(path, "wb");
  // Returns 0 on a negative size or when the file cannot be opened, written or closed. A zero-size
  // picture writes only the header.
  if (!f) return 0;
  int ok = fwrite(h, 1, sizeof h, f) == sizeof h;
  if (bytes) ok = ok && fwrite(pixels, 1, bytes, f) == bytes;
  return (fclose(f) == 0) && ok;
}

static int env_int(const char *name, int fallback) {
  const char *v = getenv(name);
  return v && *v ? atoi(v) : fallback;
}

// s_ws_ready is set first, so the environment is read once even if every variable is unset.
static void read_present_settings(void) {
  s_ws_ready = 1;
  const char *v = getenv("LUMACART_FRAME_BMP");
  snprintf(s_bmp_path, sizeof s_bmp_path, "%s", v ? v : "");
  s_bmp_frame = env_int("LUMACART_FRAME_BMP_FRAME", -1);
  v = getenv("LUMACART_FRAME_BMP_DIR");
  snprintf(s_bmp_dir, sizeof s_bmp_dir, "%s", v ? v : "");
  if (s_bmp_dir[0]) {
    s_dir_start = env_int("LUMACART_FRAME_BMP_START", 0);
    s_dir_end = env_int("LUMACART_FRAME_BMP_END", 2147483647);
    s_dir_step = env_int("LUMACART_FRAME_BMP_STEP", 60);
    // A step below 1 falls back to 60, which also keeps the catch-up loop in RtlWidescreenPresent
    // moving forward.
    if (s_dir_step < 1) s_dir_step = 60;
  }
}

void RtlWidescreenPresent(void *dest, int dest_pitch, const void *source, int width, int rows) {
  uint8_t *d = (uint8_t *)dest;
  const uint8_t *s = (const uint8_t *)source;
  // A width of 0 or less copies nothing. A null dest or source skips the copy, but the BMP checks
  // below still run.
  const size_t row_bytes = width > 0 ? (size_t)width * 4 : 0;
  for (int y = 0; y < rows && d && s; y++) {
    memcpy(d, s, row_bytes);
    d += dest_pitch;
    s += row_bytes;
  }
  if (!s_ws_ready) read_present_settings();
  s_calls++;
  if (s_bmp_path[0]) {
    if (s_bmp_frame >= 0) {
      // Single-file mode with a frame number: written once, on the first present whose counter has
      // reached that frame, and never again.
      if (!s_bmp_written && snes_frame_counter >= s_bmp_frame) {
        rtl_write_bmp(s_bmp_path, source, width, rows);
        s_bmp_written = 1;
      }
    } else if (s_calls % 60 == 0) {
      rtl_write_bmp(s_bmp_path, source, width, rows);
    }
  }
  if (s_bmp_dir[0]) {
    // Catches up when the counter moved past several marks: with START 0, STEP 60 and a counter of
    // 130, files 0, 60 and 120 are written with the same picture, and the next mark is 180.
    while (s_dir_start >= 0 && snes_frame_counter >= s_dir_start && s_dir_start <= s_dir_end) {
      char path[600];
      snprintf(path, sizeof path, "%s/frame_%06d.bmp", s_bmp_dir, s_dir_start);
      rtl_write_bmp(path, source, width, rows);
      // Stops before s_dir_start + s_dir_step would overflow an int.
      if (s_dir_start > 2147483647 - s_dir_step) {
        s_dir_start = -1;  // past the last representable frame: done
        break;
      }
      s_dir_start += s_dir_step;
    }
  }
}

void rtl_frame_dump_reset_for_tests(void) {
  s_dir[0] = 0;
  s_first = 0;
  s_last = 0xFFFFFFFFu;
  s_ws_ready = 0;
  s_bmp_path[0] = s_bmp_dir[0] = 0;
  s_bmp_frame = -1;
  s_bmp_written = 0;
  s_calls = 0;
  s_dir_start = -1;
  s_dir_end = 0;
  s_dir_step = 60;
}
