// INI line grammar helpers.
#include "base/ini.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int is_blank(char c) { return c == ' ' || c == '\t'; }

// This is an ASCII-only lowercase with no locale, so comparing two bytes outside A to Z needs them
// to be equal.
static char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

size_t HovraIniBomLength(const char *text, size_t size) {
  // Returns 3 when the buffer starts with those three bytes, else 0, and also 0 for buffers
  // shorter than three bytes.
  return size >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

int HovraIniHasNul(const char *start, size_t length) { return memchr(start, 0, length) != NULL; }

HovraIniSpan HovraIniTrimLeft(const char *start, size_t length) {
  while (length && is_blank(*start)) {
    start++;
    length--;
  }
  return HovraIniSpan{start, length};
}

// Unlike HovraIniTrimBlanks, this also strips trailing "\r" and "\n", but only blanks at the left.
HovraIniSpan HovraIniTrim(const char *start, size_t length) {
  HovraIniSpan s = HovraIniTrimLeft(start, length);
  while (s.length) {
    char c = s.start[s.length - 1];
    if (!is_blank(c) && c != '\r' && c != '\n') break;
    s.length--;
  }
  return s;
}

HovraIniSpan HovraIniTrimBlanks(HovraIniSpan span) {
  HovraIniSpan s = HovraIniTrimLeft(span.start, span.length);
  while (s.length && is_blank(s.start[s.length - 1])) s.length--;
  return s;
}

int HovraIniEquals(HovraIniSpan span, const char *text) {
  size_t n = strlen(text);
  if (n != span.length) return 0;
  for (size_t i = 0; i < n; i++)
    if (lower(span.start[i]) != lower(text[i])) return 0;
  return 1;
}

int HovraIniSectionHeader(HovraIniSpan line, HovraIniSpan *name) {
  // Returns 0 when the line is not a header, 2 when it has no closing bracket, and 1 with the name
  // between the brackets, blanks trimmed. Anything after "]" is ignored.
  if (!line.length || line.start[0] != '[') return 0;
  const char *close = (const char *)memchr(line.start + 1, ']', line.length - 1);
  if (!close) return 2;
  *name = HovraIniTrimBlanks(HovraIniSpan{line.start + 1, (size_t)(close - line.start - 1)});
  return 1;
}

int HovraIniKeyLine(HovraIniSpan line, HovraIniSpan *key, HovraIniSpan *value) {
  // A comment marker counts only as the line's very first byte.
  if (!line.length || line.start[0] == '#' || line.start[0] == ';') return 0;
  const char *eq = (const char *)memchr(line.start, '=', line.length);
  if (!eq) return 0;
  *key = HovraIniTrimBlanks(HovraIniSpan{line.start, (size_t)(eq - line.start)});
  value->start = eq + 1;
  value->length = line.length - (size_t)(eq - line.start) - 1;
  return 1;
}

size_t HovraIniLineLength(const char *start, size_t length) {
  // One trailing "\r" from a CRLF line end is not counted toward the line's length.
  return length && start[length - 1] == '\r' ? length - 1 : length;
}

int HovraIniLineOver(const char *start, size_t length, size_t limit) {
  return HovraIniLineLength(start, length) > limit;
}

int HovraIniFirstLineOver(const char *text, size_t size, size_t limit) {
  size_t pos = 0;
  int number = 0;
  while (pos < size) {
    number++;
    const char *start = text + pos;
    const char *nl = (const char *)memchr(start, '\n', size - pos);
    const size_t length = nl ? (size_t)(nl - start) : size - pos;
    if (HovraIniLineOver(start, length, limit)) return number;
    pos += length + 1;
  }
  return 0;
}

int HovraIniLineTooLong(const char *start, size_t length) {
  return HovraIniLineOver(start, length, kHovraIniMaxLine);
}

// The length of the well-formed UTF-8 sequence of two to four bytes at s, or 0 (also for the
// control characters U+0080 to U+009F, which a terminal may obey).
static size_t utf8_length(const unsigned char *s, size_t n) {
  // The lead byte picks the length. Bytes 0x80 to 0xC1 give 0, so they are shown as escapes.
  size_t len = s[0] >= 0xF0 && s[0] <= 0xF4 ? 4 : s[0] >= 0xE0 ? 3 : s[0] >= 0xC2 && s[0] < 0xE0 ? 2 : 0;
  // A 0xC2 lead followed by a byte below 0xA0 encodes U+0080 to U+009F, so it is refused. For
  // example, C2 85 gives 0.
  if (!len || len > n || (s[0] == 0xC2 && s[1] < 0xA0)) return 0;
  for (size_t i = 1; i < len; i++)
    if ((s[i] & 0xC0) != 0x80) return 0;
  return len;
}

// The message form of the character at s: returns the bytes of text it takes, with its form
// (1 to 4 bytes) in piece and *n.
static size_t printable_piece(const unsigned char *s, size_t left, char piece[5], size_t *n) {
  size_t len = s[0] >= 0x80 ? utf8_length(s, left) : 0;
  if (len) {
    memcpy(piece, s, len);
    *n = len;
    return len;
  }
  // Printable ASCII passes through as itself. Any other byte, such as 0x1B, becomes the four
  // characters "\x1B" while using up one input byte.
  if (s[0] >= 0x20 && s[0] < 0x7F) {
    piece[0] = (char)s[0];
    *n = 1;
  } else {
    snprintf(piece, 5, "\\x%02X", s[0]);
    *n = 4;
  }
  return 1;
}

void HovraIniPrintable(const char *text, size_t length, char *out, size_t cap) {
  if (!cap) return;
  const unsigned char *s = (const unsigned char *)text;
  char piece[5];
  size_t total = 0, n;
  // A first pass adds up the full printed length, so it can be decided before copying whether
  // "..." is needed.
  for (size_t i = 0; i < length; total += n) i += printable_piece(s + i, length - i, piece, &n);
  // Everything when it fits; else as much as leaves room for "...".
  const size_t room = total < cap ? cap - 1 : cap - 1 < 3 ? 0 : cap - 4;
  size_t o = 0;
  for (size_t i = 0; i < length;) {
    const size_t take = printable_piece(s + i, length - i, piece, &n);
    // Only whole pieces are copied, so an escape or a UTF-8 sequence is never split.
    if (o + n > room) break;
    memcpy(out + o, piece, n);
    o += n;
    i += take;
  }
  // A total equal to cap also counts as not fitting, because the NUL needs one more byte.
  if (total >= cap) snprintf(out + o, cap - o, "...");
  else out[o] = 0;
}

void HovraIniFullPath(const char *path, char *out, size_t cap) {
  if (!cap) return;
  char cwd[4096];
  // A relative path is joined to the working directory. If getcwd fails or the joined path does
  // not fit, the path is written as given instead.
  if (path[0] != '/' && getcwd(cwd, sizeof cwd)) {
    int n = snprintf(out, cap, "%s/%s", cwd, path);
    if (n >= 0 && (size_t)n < cap) return;
  }
  snprintf(out, cap, "%s", path);
}

const char kHovraIniUnclosedHeader[] = "section header \"%s\" lacks \"]\"; the lines up to the next section are ignored";
const char kHovraIniUnknownSection[] = "unknown section [%s]; its lines are ignored";

void HovraIniReport(const char *prefix, const char *path, int line, const char *format, ...) {
  char full[4200], shown[4300], text[1024];
  HovraIniFullPath(path, full, sizeof full);
  // The full path is passed through HovraIniPrintable, so control bytes in a file name reach
  // stderr as "\xNN" escapes.
  HovraIniPrintable(full, strlen(full), shown, sizeof shown);
  va_list args;
  va_start(args, format);
  // The formatted message is cut to 1023 bytes.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  fprintf(stderr, "%s %s line %d: %s\n", prefix, shown, line, text);
}
