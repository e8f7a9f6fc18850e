// A freshly formatted, empty 128 KiB memory card image for disc consoles that keep their saves
// on one: 16 blocks of 64 frames of 128 bytes, block 0 holding the header, the free directory
// and the unused broken-sector list.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum { PANEKIT_MEMCARD_SIZE = 131072 };

// Fills image (PANEKIT_MEMCARD_SIZE bytes) with a blank card.
void panekit_memcard_format(uint8_t *image);

// Writes a blank card as the whole of path through the program's one atomic writer (an existing
// file is replaced; a failed write leaves it as it was and creates nothing). 0 when written;
// -1 for a NULL or empty path, no memory, or a failed write.
int panekit_memcard_format_file(const char *path);
