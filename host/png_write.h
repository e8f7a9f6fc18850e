// A small PNG encoder for screenshots: 8-bit RGB, no filtering, stored (uncompressed) zlib
// blocks. Chunk CRCs come from the launcher's CRC-32.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Encodes width x height RGB pixels (rows `pitch` bytes apart) into a malloc'd buffer.
bool HovraPngEncodeRgb(const uint8_t *rgb, int width, int height, int pitch, uint8_t **out, size_t *out_size);
