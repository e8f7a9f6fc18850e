#include "base/text_wrap.h"

#include <string.h>

namespace {

const char kNewline[] = "\n";

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Appends bytes [from, to) to out, stopping before a character that would not fit; with no
// buffer (p NULL) it only counts them.
struct Out {
  char *p;
  size_t size, used;
  bool full;
  void put(const char *from, const char *to) {
    if (!p) {
      used += (size_t)(to - from);
      return;
    }
    for (const char *s = from; s < to && !full; s++) {
      if (used + 1 >= size) {
        // Cut at a character boundary: a sequence begun but not complete goes.
        size_t lead = used;
        while (lead > 0 && continuation((unsigned char)p[lead - 1])) lead--;
        if (lead > 0) {
          const unsigned char c = (unsigned char)p[lead - 1];
          const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
          if (used - (lead - 1) < length) used = lead - 1;
        }
        full = true;
        break;
      }
      p[used++] = *s;
    }
  }
};

// Wraps text into o: HovraWrapText's lines, written or counted.
void wrap_into(Out &o, const char *text, int columns) {
  const int width = columns < 8 ? 8 : columns;
  const char *s = text ? text : "";
  while (*s && !o.full) {
    // One line of the text: up to the next line break.
    const char *end = strchr(s, '\n');
    if (!end) end = s + strlen(s);
    const char *line = s;
    while (line < end && !o.full) {
      // The longest piece of at most `width` characters, and the last place to break in it.
      const char *p = line, *space = NULL, *slash = NULL;
      int n = 0;
      while (p < end && n < width) {
        if (*p == ' ') space = p;
        else if (*p == '/' || *p == '\\') slash = p;
        p++;
        while (p < end && continuation((unsigned char)*p)) p++;
        n++;
      }
      if (p >= end) {
        o.put(line, end);
        line = end;
        break;
      }
      if (*p == ' ') space = p;  // the line ends just before a space
      if (space && space > line) {
        o.put(line, space);
        line = space + 1;
      } else if (slash && slash + 1 < p) {
        o.put(line, slash + 1);
        line = slash + 1;
      } else {
        o.put(line, p);
        line = p;
      }
      o.put(kNewline, kNewline + 1);
      while (line < end && *line == ' ') line++;
    }
    s = end;
    if (*s == '\n') {
      o.put(s, s + 1);
      s++;
    }
  }
}

}  // namespace

char *HovraWrapText(const char *text, int columns, char *out, size_t size) {
  if (!out || size == 0) return out;
  Out o = {out, size, 0, false};
  wrap_into(o, text, columns);
  out[o.used] = 0;
  return out;
}

size_t HovraWrapTextSize(const char *text, int columns) {
  Out o = {NULL, 0, 0, false};
  wrap_into(o, text, columns);
  return o.used + 1;
}
