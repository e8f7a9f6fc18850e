// The visual styles of the presentation, computed on the processor over a scene plane before it
// is uploaded: 0 "Original" (unchanged), 1 "Enhanced" (graded colour plus a soft glow of bright
// pixels), 2 "Vivid" (stronger saturation and contrast), 3 "Black & White" and 4 (the HUD
// diagnostic, grey as 3). The glow of the central 256 columns of a wide picture never takes
// margin pixels. Pixels are 0x00RRGGBB words; the output has alpha 0xFF.
#pragma once
#include <stdint.h>

enum { kHovraStyleCount = 5 };

// Applies `style` to `rows` rows of `width` pixels (tight pitch) from src into dst (distinct
// buffers). margin is 0 for the 256-wide picture, 71 for 398 and 270 for 796.
void HovraStyleApply(int style, const uint32_t *src, uint32_t *dst, int width, int rows, int margin);
// Tests: caps the vector width the styles use (2 AVX2, 1 SSE2, 0 none) to check each narrower path.
void HovraStyleLimitSimd(int level);
