// Wrapping of message texts for dialogs that do not wrap by themselves (SDL's simple message
// boxes grow as wide as their longest line).
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Message boxes wrap their texts to this many characters a line.
enum { kHovraMessageColumns = 64 };

// Copies `text` into `out` (`size` bytes, always terminated when size > 0; a text that does not
// fit is cut at a character boundary) with lines of at most `columns` characters (UTF-8
// sequences count as one; below 8 counts as 8): a line breaks at its last space, which the break
// replaces; a word longer than a line (a path) breaks after its last '/' or '\' that fits, else
// at the width. Line breaks of the text are kept. Returns out (NULL text: "").
char *HovraWrapText(const char *text, int columns, char *out, size_t size);
// The bytes HovraWrapText writes for the whole of `text` at `columns`, the terminator
// included: the size of a buffer that holds the wrapped text uncut (1 for NULL or "").
size_t HovraWrapTextSize(const char *text, int columns);

#ifdef __cplusplus
}
#endif
