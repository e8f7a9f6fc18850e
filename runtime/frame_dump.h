// Two diagnostic outputs for comparing runs frame by frame. The frame dump writes, for a chosen
// range of frames, "frame_NNNNNN.json" with a CRC-32 of the 128 KB work RAM and
// "frame_NNNNNN_wram.bin" with the work RAM itself; it hooks into the frame driver through
// g_framedump_callback. The widescreen present copies a finished picture into a host buffer and,
// when LUMACART_FRAME_BMP or LUMACART_FRAME_BMP_DIR ask for it, also writes it as BMP files.
// Files that cannot be opened are skipped silently. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The common reflected CRC-32 (polynomial $EDB88320, as zlib and IEEE 802.3), continued from
// `crc` (0 to start): rtl_crc32(0, "123456789", 9) = $CBF43926.
uint32_t rtl_crc32(uint32_t crc, const void *data, size_t length);

// Keeps the directory (at most 511 characters), reads LUMACART_FRAMEDUMP_START and
// LUMACART_FRAMEDUMP_END (decimal, 0x hexadecimal or 0 octal), creates the directory, installs
// FrameDump_OnFrame as the frame driver's dump callback and says so on stderr.
void FrameDump_Init(const char *directory);
// Writes the two files of `frame` when it lies in the configured range; nothing for null RAM.
void FrameDump_OnFrame(uint32_t frame, const uint8_t *wram);

// Copies `rows` rows of `width` 4-byte pixels (packed source rows) to dest with `dest_pitch`
// bytes per row, then writes the BMP files the environment asks for (read on the first call):
// LUMACART_FRAME_BMP (one file; LUMACART_FRAME_BMP_FRAME picks the frame, else every 60th call
// rewrites it) and LUMACART_FRAME_BMP_DIR with _START, _END and _STEP (default 60).
void RtlWidescreenPresent(void *dest, int dest_pitch, const void *source, int width, int rows);
// Writes a 32-bit top-down BMP of the picture; 1 on success.
int rtl_write_bmp(const char *path, const void *pixels, int width, int rows);

// Forgets the dump range and the widescreen-present settings so they are read again. For tests.
void rtl_frame_dump_reset_for_tests(void);
