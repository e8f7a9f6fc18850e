// INI line grammar helpers.
#include "base/ini.h"

#include <string.h>

static int is_blank(char c) { return c == ' ' || c == '\t'; }

static char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

size_t HovraIniBomLength(const char *text, size_t size) {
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
  if (!line.length || line.start[0] != '[') return 0;
  const char *close = (const char *)memchr(line.start + 1, ']', line.length - 1);
  if (!close) return 2;
  *name = HovraIniTrimBlanks(HovraIniSpan{line.start + 1, (size_t)(close - line.start - 1)});
  return 1;
}

int HovraIniKeyLine(HovraIniSpan line, HovraIniSpan *key, HovraIniSpan *value) {
  if (!line.length || line.start[0] == '#' || line.start[0] == ';') return 0;
  const char *eq = (const char *)memchr(line.start, '=', line.length);
  if (!eq) return 0;
  *key = HovraIniTrimBlanks(HovraIniSpan{line.start, (size_t)(eq - line.start)});
  value->start = eq + 1;
  value->length = line.length - (size_t)(eq - line.start) - 1;
  return 1;
}
