// keybinds.ini for both keyboard stores: path, reader, writer, pad words.
#include "launcher/binds/keybinds_file.h"

#include <ctype.h>
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/ini.h"
#include "base/keybind_buttons.h"
#include "base/keynames.h"

static_assert((int)kHovraKeyBindButtonCount == (int)kKeybindsPadButtons,
              "the game's buttons are the pad's twelve, in the stores' order");

namespace {

const char kFileName[] = "keybinds.ini";
// The reader takes lines of at most this many characters, as the game's reader does.
const size_t kMaxLine = kHovraKeybindsMaxLine;
const size_t kMaxFileBytes = 64u << 20;
// A path as the messages give it: the working folder, "/", the store's path.
const size_t kShownPathSize = 4096 + kKeybindsPathSize + 1;

// Short names that SDL's key names lack, taken after SDL's own when a store asks for them.
const struct {
  const char *name;
  int scancode;
} kAliases[] = {
    {"enter", 40},  {"return", 40}, {"tab", 43},       {"space", 44},  {"lshift", 225},
    {"rshift", 229}, {"lctrl", 224}, {"rctrl", 228},   {"backslash", 49},
    {"escape", 41}, {"esc", 41},    {"backspace", 42},
};

// The name written for a scancode: SDL's, or "None" for 0 and for a code without a name.
const char *scancode_text(int32_t scancode) {
  const char *name = scancode ? g_hovra_key_names->scancode_name(scancode) : NULL;
  return (name && name[0]) ? name : "None";
}

// User text for a message: quotes and backslashes escaped, then every byte that is no printable
// text (control bytes, the C1 controls lone or UTF-8 encoded, malformed UTF-8) as "\xNN", so a
// damaged file cannot reach the terminal raw.
struct Quoted {
  char text[kMaxLine * 2 * 4 + 1];
};
Quoted quoted(HovraIniSpan span) {
  char escaped[kMaxLine * 2 + 1];
  size_t n = 0;
  for (size_t i = 0; i < span.length && n + 2 < sizeof escaped; i++) {
    char c = span.start[i];
    if (c == '"' || c == '\\') escaped[n++] = '\\';
    escaped[n++] = c;
  }
  Quoted q;
  HovraIniPrintable(escaped, n, q.text, sizeof q.text);
  return q;
}

// A span as a NUL-terminated text trimmed by keybinds_trim (the reader's lines are at most
// kMaxLine characters and hold no NUL byte).
struct Trimmed {
  char text[kMaxLine + 1];
  HovraIniSpan span() const { return HovraIniSpan{text, strlen(text)}; }
};
Trimmed trimmed(const char *start, size_t length) {
  Trimmed t;
  if (length > kMaxLine) length = kMaxLine;
  memcpy(t.text, start, length);
  t.text[length] = '\0';
  keybinds_trim(t.text);
  return t;
}

// One reading of the file, for its messages.
struct Reading {
  const KeybindsStore *store;
  char shown_path[kShownPathSize];  // absolute when the working folder is known
  unsigned line;
};

void note(const Reading *r, const char *format, ...) __attribute__((format(printf, 2, 3)));
void note(const Reading *r, const char *format, ...) {
  if (!r->store->report) return;
  fprintf(stderr, "[Keybinds] %s, line %u: ", r->shown_path, r->line);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
}

// A relative path joined to the working folder, so the user learns where the file is.
void shown_path(const char *path, char *out, size_t size) {
  char cwd[4096];
  if (path[0] != '/' && getcwd(cwd, sizeof cwd)) {
    snprintf(out, size, "%s/%s", cwd, path);
  } else {
    snprintf(out, size, "%s", path);
  }
}

void report_failure(const KeybindsStore *s, const char *what, const char *path, const char *after) {
  if (!s->report) return;
  char shown[kShownPathSize];
  shown_path(path, shown, sizeof shown);
  fprintf(stderr, "[Keybinds] Cannot %s %s: %s. %s\n", what, shown, s->error, after);
}

// Every button name of the store, for the message about a key that is none of them.
void button_list(const KeybindsStore *s, char *out, size_t size) {
  size_t n = 0;
  out[0] = '\0';
  for (int b = 0; b < s->count && n < size; b++)
    n += (size_t)snprintf(out + n, size - n, "%s%s", b ? ", " : "", s->names[b]);
}

int find_key(const char *const *names, int count, HovraIniSpan key) {
  for (int b = 0; b < count; b++)
    if (HovraIniEquals(key, names[b])) return b;
  return -1;
}

int alias_scancode(HovraIniSpan value) {
  for (const auto &a : kAliases)
    if (HovraIniEquals(value, a.name)) return a.scancode;
  return 0;
}

// The game's line rules (the host's keybinds.ini reader): a leading byte-order mark is skipped,
// lines over 255 characters (the line end not counted) and lines holding a NUL byte are skipped
// whole, '#' and ';' start comments, section names compare without regard to case (blanks
// inside the brackets count), "None" unbinds and a key name that is not known keeps the
// button's binding. Lines, keys and values lose white space at both ends by keybinds_trim
// (isspace: form feed and vertical tab too).
void read_text(const KeybindsStore *s, const char *path, const char *text, size_t size) {
  Reading r = {s, {0}, 0};
  if (s->report) shown_path(path, r.shown_path, sizeof r.shown_path);
  size_t pos = HovraIniBomLength(text, size);
  HovraTextLine line;
  int32_t *current = NULL;
  bool in_section = false;  // under any header, a player's or another
  while (HovraTextNextLine(text, size, &pos, &line)) {
    r.line++;
    if (HovraIniLineOver(line.start, line.length, kMaxLine)) {
      note(&r, "the line is longer than %zu characters; it is ignored.", kMaxLine);
      continue;
    }
    if (HovraIniHasNul(line.start, line.length)) {
      note(&r, "the line holds a NUL byte; it is ignored.");
      continue;
    }
    const Trimmed whole = trimmed(line.start, line.length);
    HovraIniSpan t = whole.span();
    if (!t.length || t.start[0] == '#' || t.start[0] == ';') continue;
    if (t.start[0] == '[') {
      const char *close = (const char *)memchr(t.start, ']', t.length);
      HovraIniSpan name = {t.start + 1, close ? (size_t)(close - t.start - 1) : 0};
      current = NULL;
      in_section = true;
      if (close && HovraIniEquals(name, "player1")) current = s->players[0];
      if (close && HovraIniEquals(name, "player2")) current = s->players[1];
      if (!close) {
        note(&r, "\"%s\" has no closing \"]\"; the lines up to the next section are ignored.",
             quoted(t).text);
      } else if (!current) {
        note(&r, "[%s] is not [player1] or [player2]; the lines up to the next section are "
                 "ignored.", quoted(name).text);
      }
      continue;
    }
    if (!current) {
      if (!in_section) note(&r, "the line stands before the first section; it is ignored.");
      continue;
    }
    const char *eq = (const char *)memchr(t.start, '=', t.length);
    if (!eq) {
      note(&r, "\"%s\" has no \"=\"; it is ignored.", quoted(t).text);
      continue;
    }
    const Trimmed key_text = trimmed(t.start, (size_t)(eq - t.start));
    const Trimmed value_text = trimmed(eq + 1, t.length - (size_t)(eq - t.start) - 1);
    HovraIniSpan key = key_text.span(), value = value_text.span();
    int button = find_key(s->names, s->count, key);
    if (button < 0) {
      if (find_key(s->foreign, s->foreign_count, key) < 0) {
        char buttons[256];
        button_list(s, buttons, sizeof buttons);
        note(&r, "\"%s\" is not a button (%s); the line is ignored.", quoted(key).text, buttons);
      }
      continue;
    }
    int none = HovraIniEquals(value, "None");
    int code = none ? 0 : g_hovra_key_names->scancode_from_name(value_text.text);
    if (!none && code <= 0 && s->aliases) code = alias_scancode(value);
    if (!none && code <= 0) {
      const char *kept = scancode_text(current[button]);
      if (value.length) {
        note(&r, "\"%s\" is not a key name; %s keeps %s.", quoted(value).text, s->names[button],
             kept);
      } else {
        note(&r, "no key is given for %s; it keeps %s (write None to unbind it).",
             s->names[button], kept);
      }
      continue;
    }
    current[button] = code;
  }
}

// The one place a store writes its file: whole, through a temporary renamed over it.
bool write_file(const KeybindsStore *s, const char *path) {
  HovraTextOut out = {};
  HovraTextAppendStr(&out, s->header);
  keybinds_format_section(&out, "player1", s->names, s->count, s->players[0]);
  keybinds_format_section(&out, "player2", s->names, s->count, s->players[1]);
  bool ok = !out.failed && HovraFileReplace(path, NULL, out.data, out.size, NULL);
  if (!ok) {
    snprintf(s->error, kKeybindsErrorSize, "%s", out.failed ? "out of memory" : HovraFileError());
  }
  HovraTextFree(&out);
  if (!ok) report_failure(s, "write", path, "The file is left as it was.");
  return ok;
}

}  // namespace

int keybinds_store_init(const KeybindsStore *s, const char *path_hint) {
  HovraKeyNamesUseSdl();
  s->path[0] = '\0';
  if (path_hint && path_hint[0]) {
    const char *sep = NULL;
    for (const char *p = path_hint; *p; p++) {
      if (*p == '/' || *p == '\\') sep = p;
    }
    if (sep && sep - path_hint <= 497) {
      size_t dir_len = (size_t)(sep - path_hint) + 1;
      memcpy(s->path, path_hint, dir_len);
      memcpy(s->path + dir_len, kFileName, sizeof kFileName);
    }
  }
  if (!s->path[0]) memcpy(s->path, kFileName, sizeof kFileName);

  uint8_t *data = NULL;
  size_t size = 0;
  s->unread[0] = '\0';
  if (HovraFileReadAll(s->path, kMaxFileBytes, &data, &size)) {
    read_text(s, s->path, (const char *)data, size);
    free(data);
    return printf("[Keybinds] Loaded %s\n", s->path);
  }
  // Only a missing file is created; one that exists but cannot be read is left alone.
  if (errno != ENOENT) {
    snprintf(s->unread, kKeybindsErrorSize, "%s", HovraFileError());
    snprintf(s->error, kKeybindsErrorSize, "%s", s->unread);
    report_failure(s, "read", s->path, "The file is left as it is and the keys stay as they were.");
    return 0;
  }
  if (!write_file(s, s->path)) return 0;
  return printf("[Keybinds] Wrote %s\n", s->path);
}

const char *keybinds_store_path(const KeybindsStore *s) { return s->path[0] ? s->path : kFileName; }

int keybinds_store_save(const KeybindsStore *s) {
  const char *path = keybinds_store_path(s);
  // The bindings and comments of a file that could not be read would be lost.
  if (s->unread[0]) {
    // In the words of the other consoles' stores (launcher/stores/store_text.h).
    snprintf(s->error, kKeybindsErrorSize,
             "the file could not be read (%s), so it is not written over", s->unread);
    report_failure(s, "write", path, "The file is left as it is.");
    return 0;
  }
  if (!write_file(s, path)) return 0;
  return printf("[Keybinds] Wrote %s\n", path);
}

void keybinds_format_section(HovraTextOut *out, const char *section, const char *const *names,
                             int count, const int32_t *scancodes) {
  HovraTextPrintf(out, "[%s]\n", section);
  for (int b = 0; b < count; b++)
    HovraTextPrintf(out, "%-7s = %s\n", names[b], scancode_text(scancodes[b]));
  HovraTextAppendStr(out, "\n");
}

void keybinds_write_section(FILE *file, const char *section, const char *const *names, int count,
                            const int32_t *scancodes) {
  if (!file || !section || !scancodes) return;
  HovraTextOut out = {};
  keybinds_format_section(&out, section, names, count, scancodes);
  if (!out.failed) fwrite(out.data, 1, out.size, file);
  HovraTextFree(&out);
}

unsigned keybinds_pad_word(const int32_t *scancodes, const uint8_t *keyboard_state) {
  if (!keyboard_state) return 0;
  unsigned word = 0;
  for (int b = 0; b < kKeybindsPadButtons; b++) {
    int32_t sc = scancodes[b];
    if (sc > 0 && sc < 512 && keyboard_state[sc]) word |= (unsigned)kHovraKeyBindButtons[b].bit;
  }
  return word;
}

unsigned keybinds_pad_word_register_order(const int32_t *scancodes, const uint8_t *keyboard_state) {
  return HovraPadWordReversed((uint16_t)keybinds_pad_word(scancodes, keyboard_state)) >> 4;
}

void keybinds_trim(char *text) {
  if (!text) return;
  size_t len = strlen(text);
  while (len && isspace((unsigned char)text[len - 1])) len--;
  size_t start = 0;
  while (start < len && isspace((unsigned char)text[start])) start++;
  memmove(text, text + start, len - start);
  text[len - start] = '\0';
}
