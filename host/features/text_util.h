// Small routines for hosts that read configuration and asset files: line and token splitting
// for INI-like text, ASCII case-insensitive comparisons, whole-file reading, a boolean parser,
// a growable byte array, two lookups into packed memory blocks, a BPS patch applier and a
// bitwise CRC-32. They keep no state. Text arguments are NUL-terminated; a "cursor" is the
// address of a text pointer that the function advances; functions that cut text write NUL
// bytes into the caller's buffer. Case folding covers only A-Z.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The host's fatal error (defined by the host): prints "Error: %s" and ends the process.
[[noreturn]] void Die(const char *message);

// The token at the cursor up to `delim` (leading blanks and tabs skipped; the delimiter cut);
// the cursor moves past the delimiter, or to NULL when there is none. NULL when *cursor is NULL.
char *NextDelim(char **cursor, char delim);
bool StringEqualsNoCase(const char *a, const char *b);
// The rest of text after prefix when text begins with it (ignoring case), else NULL; an empty
// prefix gives text.
const char *StringStartsWithNoCase(const char *text, const char *prefix);
// The same with exact comparison.
const char *SkipPrefix(const char *text, const char *prefix);
// The whole file in a new block with one extra NUL byte (free it); *length gets the size when
// length is not NULL. NULL when the file cannot be opened. Out of memory or a short read ends
// the program through Die ("malloc failed" / "fread failed").
uint8_t *ReadWholeFile(const char *path, size_t *length);
// The next line (the cursor moves after its newline, to NULL at the end of the text), cut at
// its first '#', without leading blanks and tabs or trailing blanks, tabs, CR and LF. NULL when
// *cursor is NULL.
char *NextLineStripComments(char **cursor);
// Skips blanks and tabs; a token starting with '"' runs to the next '"' (cut) or the end, any
// other to the next blank, tab or end (cut). The cursor is left at the next non-blank.
char *NextPossiblyQuotedString(char **cursor);
// A new text (free it): path up to and including its last '/' or '\\', then name; just name
// when path has no separator. NULL when out of memory.
char *ReplaceFilenameWithNewPath(const char *path, const char *name);
// Splits "key = value" in place: the key is cut at '=' (blanks and tabs before it removed);
// returns the value after '=' with leading blanks and tabs skipped, or NULL without '='.
char *SplitKeyValue(char *line);
// Replaces the text in *slot with a new copy of text (the old block is freed; NULL text gives
// NULL).
void StrSet(char **slot, const char *text);
// "0" "false" "no" "off" / "1" "true" "yes" "on", whole text, any case. With out: stores the
// value and returns 1 when recognised; without: returns the value. Unrecognised: 0, nothing
// stored.
int ParseBool(const char *text, bool *out);

// A growable byte array; a zero-filled record is an empty array.
typedef struct ByteArray {
  uint8_t *data;
  size_t size;
  size_t capacity;
} ByteArray;
// Sets the size, growing the capacity to max(new size, capacity + capacity / 2 + 8) when it is
// smaller; out of memory ends the program through Die ("memory allocation failed").
void ByteArray_Resize(ByteArray *array, size_t new_size);
void ByteArray_AppendData(ByteArray *array, const uint8_t *bytes, size_t length);
// Frees the data and clears the pointer; size and capacity keep their values.
void ByteArray_Destroy(ByteArray *array);

// A run of bytes inside a block; {NULL, 0} for none.
typedef struct MemBlkSlice {
  const uint8_t *data;
  size_t length;
} MemBlkSlice;
// Element `index` of a memory block with an offset table (16- or 32-bit entries), an optional
// remap table and a 2-byte trailer; {NULL, 0} when the block or the index does not hold it.
MemBlkSlice FindIndexInMemblk(const uint8_t *block, size_t size, size_t index);
// The data of a 24-bit address in an address-mapped block (count, ascending addresses,
// offsets, data), through the last entry whose address is not above it; NULL when none or
// when the mapped offset lies outside the block.
const uint8_t *FindAddrInMemblk(const uint8_t *block, size_t size, uint32_t address);
// Applies a BPS patch: a new block with the patched image (free it), or NULL for a patch that
// is damaged, truncated, made for another source, larger than 16 MiB or does not reproduce its
// target checksum. *target_size (when not NULL) gets the declared size as soon as the header
// has been read.
uint8_t *ApplyBps(const uint8_t *source, size_t source_length, const uint8_t *patch,
                  size_t patch_length, size_t *target_size);
// CRC-32 (reflected, polynomial $EDB88320) computed bit by bit; 0 for length 0.
uint32_t crc32_buffer(const uint8_t *bytes, size_t length);
