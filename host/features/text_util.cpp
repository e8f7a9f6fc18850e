/*
 * Splits and compares configuration text in place, loads files whole, grows byte arrays, finds
 * elements inside packed memory blocks and rebuilds an image from a BPS patch. The text parsers
 * write NUL bytes into the caller's buffer and move a cursor forward, so a caller keeps calling
 * with the same cursor until it turns NULL. The memory-block and BPS readers check every offset
 * against the block size before reading, and report bad input as NULL or an empty slice. In
 * ReadWholeFile and ByteArray_Resize, running out of memory or a failed read goes through Die
 * instead of returning.
 */
#include "host/features/text_util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/rom_hash.h"

// Only A-Z fold; every other byte, including UTF-8 bytes, compares as it is.
static inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }
static inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Only leading blanks are skipped, so blanks before the delimiter stay in the token. Example: " a
// ,b" with ',' gives "a " and leaves the cursor at "b"; the next call gives "b" and sets the
// cursor to NULL.
char *NextDelim(char **cursor, char delim) {
  char *s = *cursor;
  if (!s) return NULL;
  while (is_blank(*s)) s++;
  char *cut = strchr(s, delim);
  if (cut) {
    *cut = 0;
    *cursor = cut + 1;
  } else {
    *cursor = NULL;
  }
  return s;
}

// The NUL test comes after the comparison, so a shorter string fails where its terminator meets a
// letter of the other.
bool StringEqualsNoCase(const char *a, const char *b) {
  for (;; a++, b++) {
    if (fold(*a) != fold(*b)) return false;
    if (!*a) return true;
  }
}

// A text shorter than the prefix fails when its NUL meets a prefix letter, so no byte past the
// text's end is read.
const char *StringStartsWithNoCase(const char *text, const char *prefix) {
  for (; *prefix; text++, prefix++)
    if (fold(*text) != fold(*prefix)) return NULL;
  return text;
}

const char *SkipPrefix(const char *text, const char *prefix) {
  size_t n = strlen(prefix);
  return strncmp(text, prefix, n) == 0 ? text + n : NULL;
}

// The size comes from seeking to the end; a stream whose size cannot be told ends the program.
uint8_t *ReadWholeFile(const char *path, size_t *length) {
  FILE *f = fopen(path, "rb");
  if (!f) return NULL;
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  if (size < 0 || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    Die("fread failed");
  }
  // One spare byte, so the data can be parsed as NUL-terminated text.
  uint8_t *data = (uint8_t *)malloc((size_t)size + 1);
  if (!data) {
    fclose(f);
    Die("malloc failed");
  }
  if (fread(data, 1, (size_t)size, f) != (size_t)size) {
    fclose(f);
    free(data);
    Die("fread failed");
  }
  fclose(f);
  data[size] = 0;
  if (length) *length = (size_t)size;
  return data;
}

// The '#' cut comes before trimming, so "key = 1  # note\r" gives "key = 1"; a '#' inside quotes
// is cut too.
char *NextLineStripComments(char **cursor) {
  char *s = *cursor;
  if (!s) return NULL;
  char *nl = strchr(s, '\n');
  if (nl) {
    *nl = 0;
    *cursor = nl + 1;
  } else {
    *cursor = NULL;
  }
  char *hash = strchr(s, '#');
  if (hash) *hash = 0;
  size_t n = strlen(s);
  while (n > 0 && (is_blank(s[n - 1]) || s[n - 1] == '\r' || s[n - 1] == '\n')) s[--n] = 0;
  while (is_blank(*s)) s++;
  return s;
}

// *cursor must not be NULL. At the end of the text this returns an empty token and leaves the
// cursor on the NUL, so repeated calls keep giving empty tokens.
char *NextPossiblyQuotedString(char **cursor) {
  char *s = *cursor;
  while (is_blank(*s)) s++;
  char *token;
  char *rest;
  if (*s == '"') {
    token = s + 1;
    char *q = strchr(token, '"');
    if (q) {
      *q = 0;
      rest = q + 1;
    } else {
      // An unterminated quote takes the rest of the text as the token.
      rest = token + strlen(token);
    }
  } else {
    token = s;
    char *e = s;
    while (*e && !is_blank(*e)) e++;
    if (*e) *e++ = 0;
    rest = e;
  }
  while (is_blank(*rest)) rest++;
  *cursor = rest;
  return token;
}

// The later of the two separators wins: "cfg/sub\a.ini" with "b.ini" gives "cfg/sub\b.ini".
char *ReplaceFilenameWithNewPath(const char *path, const char *name) {
  const char *slash = strrchr(path, '/');
  const char *back = strrchr(path, '\\');
  if (!slash || (back && back > slash)) slash = back;
  size_t keep = slash ? (size_t)(slash - path) + 1 : 0;
  size_t n = strlen(name);
  char *out = (char *)malloc(keep + n + 1);
  if (!out) return NULL;
  memcpy(out, path, keep);
  memcpy(out + keep, name, n + 1);
  return out;
}

// Only the blanks around '=' are removed; the key keeps its leading blanks and the value its
// trailing ones. Example: "speed = 3" gives key "speed" and value "3".
char *SplitKeyValue(char *line) {
  char *eq = strchr(line, '=');
  if (!eq) return NULL;
  char *k = eq;
  while (k > line && is_blank(k[-1])) k--;
  *k = 0;
  *eq = 0;
  char *v = eq + 1;
  while (is_blank(*v)) v++;
  return v;
}

// The copy is made before the old text is freed, so text may point into *slot's own string.
void StrSet(char **slot, const char *text) {
  char *copy = text ? strdup(text) : NULL;
  free(*slot);
  *slot = copy;
}

// Each index pairs one false spelling with one true spelling; the first match ends the loop.
int ParseBool(const char *text, bool *out) {
  static const char *const kFalse[] = {"0", "false", "no", "off"};
  static const char *const kTrue[] = {"1", "true", "yes", "on"};
  for (int i = 0; i < 4; i++) {
    int value = -1;
    if (StringEqualsNoCase(text, kFalse[i])) value = 0;
    if (StringEqualsNoCase(text, kTrue[i])) value = 1;
    if (value < 0) continue;
    if (!out) return value;
    *out = value != 0;
    return 1;
  }
  return 0;
}

void ByteArray_Resize(ByteArray *array, size_t new_size) {
  if (array->capacity < new_size) {
    // Growing by half plus 8 keeps repeated appends cheap: capacity 0 becomes 8 and 16 becomes 32,
    // while a larger request is taken as it is. Shrinking only lowers size and keeps the block.
    size_t grown = array->capacity + array->capacity / 2 + 8;
    size_t capacity = new_size > grown ? new_size : grown;
    uint8_t *data = (uint8_t *)realloc(array->data, capacity);
    if (!data) Die("memory allocation failed");
    array->data = data;
    array->capacity = capacity;
  }
  array->size = new_size;
}

void ByteArray_AppendData(ByteArray *array, const uint8_t *bytes, size_t length) {
  size_t at = array->size;
  ByteArray_Resize(array, at + length);
  // The guard lets bytes be NULL when length is 0.
  if (length) memcpy(array->data + at, bytes, length);
}

void ByteArray_Destroy(ByteArray *array) {
  free(array->data);
  array->data = NULL;
}

// ---- memory blocks ----
static inline uint32_t le16(const uint8_t *p) { return (uint32_t)(p[0] | p[1] << 8); }
static inline uint32_t le24(const uint8_t *p) { return (uint32_t)(p[0] | p[1] << 8 | p[2] << 16); }
static inline uint32_t le32(const uint8_t *p) { return le24(p) | (uint32_t)p[3] << 24; }

// Layout: an offset table (count entries), then the element data, then an optional remap table and
// count word, then a 2-byte trailer. Trailer bit 0x8000 selects 2-byte entries and bit 0x4000 a
// remap; its low 12 bits are the count, or with a remap the highest index. There are count + 1
// elements, and entry k holds where element k ends, measured from the end of the table.
MemBlkSlice FindIndexInMemblk(const uint8_t *block, size_t size, size_t index) {
  MemBlkSlice none = {NULL, 0};
  if (!block || size < 2) return none;
  uint32_t trailer = le16(block + size - 2);
  size_t area_end;
  size_t count;
  if (trailer & 0x4000) {
    if (size < 4) return none;
    count = le16(block + size - 4);
    size_t b = trailer & 0xFFF;
    if (index > b) return none;
    size_t width = count < 256 ? 1 : 2;
    // The remap holds b + 1 entries: one byte each when count is below 256, otherwise 16-bit.
    size_t remap_bytes = (b + 1) * width;
    if (remap_bytes > size - 4) return none;
    size_t remap = size - 4 - remap_bytes;
    index = width == 1 ? block[remap + index] : le16(block + remap + 2 * index);
    area_end = remap;
  } else {
    count = trailer & 0xFFF;
    area_end = size - 2;
  }
  if (index > count) return none;
  size_t entry = (trailer & 0x8000) ? 2 : 4;
  size_t table_end = count * entry;
  if (table_end > area_end) return none;
  auto end_of = [&](size_t k) -> size_t {
    const uint8_t *p = block + k * entry;
    return table_end + (entry == 2 ? le16(p) : le32(p));
  };
  // Example: count 2, 2-byte entries (so the table ends at 4), entries 3 and 7, area ending at 12.
  // Element 0 is [4, 7), element 1 is [7, 11) and element 2 is [11, 12).
  size_t start = index == 0 ? table_end : end_of(index - 1);
  size_t end = index == count ? area_end : end_of(index);
  // Decreasing or out-of-area offsets give an empty slice instead of a wrapped length.
  if (start > end || end > area_end) return none;
  MemBlkSlice slice = {block + start, end - start};
  return slice;
}

// Layout: a 16-bit count n, then n ascending 24-bit addresses, then n 24-bit offsets from the
// block start, then the data.
const uint8_t *FindAddrInMemblk(const uint8_t *block, size_t size, uint32_t address) {
  if (!block || size <= 1) return NULL;
  size_t n = le16(block);
  if (size < 6 * n + 2) return NULL;
  const uint8_t *addrs = block + 2;
  const uint8_t *offs = block + 2 + 3 * n;
  size_t lo = 0, hi = n;
  // Binary search for the first address that is not below the target.
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (le24(addrs + 3 * mid) < address) lo = mid + 1; else hi = mid;
  }
  size_t k;
  if (lo < n && le24(addrs + 3 * lo) == address) {
    k = lo;
  } else {
    if (lo == 0) return NULL;
    k = lo - 1;
  }
  // Example: addresses $1000 and $2000 with offsets 20 and 50. Address $1005 first lands on $2000,
  // falls back to entry 0 and maps to 20 + 5 = 25.
  uint64_t offset = (uint64_t)(address - le24(addrs + 3 * k)) + le24(offs + 3 * k);
  return offset < size ? block + offset : NULL;
}

// ---- BPS ----
uint32_t crc32_buffer(const uint8_t *bytes, size_t length) { return panekit_crc32_compute(bytes, length); }

enum { kBpsMaxTarget = 16 * 1024 * 1024 };

// A BPS number at *pos (before end); 0 when it runs past end. Values are taken modulo 2^32.
static int bps_number(const uint8_t *p, size_t end, size_t *pos, uint32_t *out) {
  // Each byte adds its low 7 bits times shift, and a byte without the stop bit also adds the next
  // shift, so no two encodings give the same value. Example: bytes $00 $80 give 0, then 128 is
  // added, then 0: the result is 128.
  uint64_t value = 0, shift = 1;
  for (int i = 0; i < 10; i++) {
    if (*pos >= end) return 0;
    uint8_t x = p[(*pos)++];
    value += (uint64_t)(x & 0x7F) * shift;
    if (x & 0x80) {
      *out = (uint32_t)value;
      return 1;
    }
    shift <<= 7;
    value += shift;
  }
  return 0;
}

uint8_t *ApplyBps(const uint8_t *source, size_t source_length, const uint8_t *patch,
                  size_t patch_length, size_t *target_size) {
  // 19 bytes is the smallest patch: "BPS1", three one-byte numbers and three 4-byte checksums.
  if (!patch || patch_length < 19 || (!source && source_length)) return NULL;
  if (memcmp(patch, "BPS1", 4) != 0) return NULL;
  // The last 12 bytes hold the source, target and patch CRCs, in that order; commands must end
  // before them.
  size_t body_end = patch_length - 12;
  // Both checksums are checked before anything is allocated, so a patch made for another source
  // fails early.
  if (crc32_buffer(source, source_length) != le32(patch + body_end)) return NULL;
  if (crc32_buffer(patch, patch_length - 4) != le32(patch + patch_length - 4)) return NULL;
  size_t pos = 4;
  uint32_t src_size, tgt_size, meta_size;
  if (!bps_number(patch, body_end, &pos, &src_size) || !bps_number(patch, body_end, &pos, &tgt_size))
    return NULL;
  if (target_size) *target_size = tgt_size;
  if (src_size != source_length || tgt_size > kBpsMaxTarget) return NULL;
  if (!bps_number(patch, body_end, &pos, &meta_size) || meta_size > body_end - pos) return NULL;
  pos += meta_size;
  // At least one byte is allocated, so an empty target still returns a non-NULL block.
  uint8_t *target = (uint8_t *)malloc(tgt_size ? tgt_size : 1);
  if (!target) return NULL;
  size_t out = 0;
  uint32_t src_rel = 0, tgt_rel = 0;
  while (pos < body_end) {
    uint32_t cmd;
    if (!bps_number(patch, body_end, &pos, &cmd)) goto fail;
    {
      // The upper bits of a command give the length minus one, and the low 2 bits give its kind.
      size_t len = (size_t)(cmd >> 2) + 1;
      if (len > tgt_size - out) goto fail;
      switch (cmd & 3) {
        case 0:  // source read
          if (out + len > source_length) goto fail;
          // A source read copies from the same offset the output has reached.
          memcpy(target + out, source + out, len);
          break;
        case 1:  // target read
          if (len > body_end - pos) goto fail;
          memcpy(target + out, patch + pos, len);
          pos += len;
          break;
        case 2:
        case 3: {
          uint32_t d;
          if (!bps_number(patch, body_end, &pos, &d)) goto fail;
          // Bit 0 of the relative offset is its sign and the other bits its size. Each copy kind
          // keeps its own running offset, which then moves past the copied bytes.
          uint32_t magnitude = d >> 1;
          uint32_t *rel = (cmd & 3) == 2 ? &src_rel : &tgt_rel;
          *rel = (d & 1) ? *rel - magnitude : *rel + magnitude;
          if ((cmd & 3) == 2) {
            if (*rel > source_length || len > source_length - *rel) goto fail;
            memcpy(target + out, source + *rel, len);
          } else {
            // Only bytes already written may be read. The forward byte-by-byte copy lets a run
            // overlap itself: an offset one behind out with length 4 repeats that byte four times.
            if (*rel >= out) goto fail;
            for (size_t i = 0; i < len; i++) target[out + i] = target[*rel + i];
          }
          *rel += (uint32_t)len;
          break;
        }
      }
      out += len;
    }
  }
  // The output must reach the whole declared size and match the target CRC.
  if (out != tgt_size || crc32_buffer(target, out) != le32(patch + body_end + 4)) goto fail;
  return target;
fail:
  free(target);
  return NULL;
}
