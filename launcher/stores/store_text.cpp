/*
 * Keeps one shared last-error message that failed or refused writes fill and callers drain with
 * take_error, and links reads to writes through LoadState. read_lines tells a missing file from an
 * unreadable one. note_load stores the file layer's error text for an unreadable file, and
 * may_write then refuses writes of that same path. write_text hands the whole text to
 * HovraFileReplace in one call. The other helpers are the string work the stores do on lines:
 * trimming, case folding, joining and matching a key line.
 */
#include "launcher/stores/store_text.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fileio.h"
#include "base/ini.h"
#include "base/keynames.h"

namespace pnk_store {

namespace {
// Binding files are a few kilobytes; a file this large is not one.
const size_t kMaxFileBytes = 16u << 20;
// Shared by every store: each failure overwrites the message before it, so only the latest one is
// kept until take_error clears it.
std::string g_error;
}  // namespace

void unread_refusal(char *out, size_t cap, const char *reason) {
  snprintf(out, cap, "the file could not be read (%s), so it is not written over", reason);
}

void set_error(const char *path, const char *reason) {
  char shown[1024];
  // The path's unprintable bytes are escaped into a 1,024-byte buffer before the path goes into
  // the message.
  HovraIniPrintable(path, strlen(path), shown, sizeof shown);
  g_error = std::string("Could not save ") + shown + ": " + reason;
}

void set_error_text(const char *message) { g_error = message; }

const char *last_error() { return g_error.c_str(); }

int take_error(char *out, size_t cap) {
  if (g_error.empty()) return 0;
  copy_out(out, cap, g_error.c_str());
  g_error.clear();
  return 1;
}

void note_load(LoadState *state, const char *path, int found) {
  state->path = path ? path : "";
  // HovraFileError is read at this point, so any file call made between read_lines and note_load
  // would change the recorded reason. A missing file leaves the reason empty, so it may be created
  // later.
  state->reason = found == kFileUnreadable ? HovraFileError() : "";
}

int refuse_unread(const char *path, const char *reason) {
  char text[512];
  unread_refusal(text, sizeof text, reason);
  set_error(path, text);
  return 0;
}

int may_write(const LoadState &state, const char *path) {
  // A write passes when the last load read the file or found none, when no path is given, or when
  // the load was of another path. Only the same path with a recorded reason is refused.
  if (state.reason.empty() || !path || state.path != path) return 1;
  return refuse_unread(path, state.reason.c_str());
}

int write_checked(const LoadState &state, const char *path, const std::string &text) {
  // The && stops at a refusal, so write_text is never called, the file stays untouched and the
  // refusal is the last error.
  return may_write(state, path) && write_text(path, text);
}

int read_lines(const char *path, std::vector<std::string> *lines) {
  lines->clear();
  uint8_t *data = NULL;
  size_t size = 0;
  if (!path || !path[0]) return kFileMissing;
  // errno is taken as the failed read left it. ENOENT counts as missing; any other error counts as
  // unreadable.
  if (!HovraFileReadAll(path, kMaxFileBytes, &data, &size))
    return errno == ENOENT ? kFileMissing : kFileUnreadable;
  size_t start = 0;
  for (size_t i = 0; i < size; i++)
    if (data[i] == '\n') {
      lines->emplace_back((const char *)data + start, i - start);
      start = i + 1;
    }
  // A last line without '\n' is still kept, and a trailing '\n' adds no empty line: "a\nb\n" and
  // "a\nb" both give two lines.
  if (start < size) lines->emplace_back((const char *)data + start, size - start);
  free(data);
  return kFileRead;
}

int write_text(const char *path, const std::string &text) {
  if (!path || !path[0]) return 0;
  if (HovraFileReplace(path, NULL, text.data(), text.size(), NULL)) return 1;
  set_error(path, HovraFileError());
  return 0;
}

std::string join_lines(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &l : lines) {
    out += l;
    out += '\n';
  }
  return out;
}

std::string trim_left(const std::string &s) {
  size_t i = 0;
  while (i < s.size() && isspace((unsigned char)s[i])) i++;
  return s.substr(i);
}

std::string trim_right(const std::string &s) {
  size_t n = s.size();
  while (n && isspace((unsigned char)s[n - 1])) n--;
  return s.substr(0, n);
}

std::string trim(const std::string &s) { return trim_left(trim_right(s)); }

// Unlike trim_left, this stops at anything other than a space or a tab, so a leading '\r' stays.
std::string skip_blanks(const std::string &s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
  return s.substr(i);
}

std::string lower(const std::string &s) {
  std::string out = s;
  for (char &c : out) c = (char)tolower((unsigned char)c);
  return out;
}

std::string cut(const std::string &s, size_t cap) { return s.size() > cap ? s.substr(0, cap) : s; }

void copy_out(char *out, size_t cap, const char *text) {
  if (!out || !cap) return;
  size_t n = strlen(text);
  // cap is non-zero after the check above, so cap - 1 cannot wrap. A 10-byte buffer takes at most
  // 9 characters plus the terminator.
  if (n > cap - 1) n = cap - 1;
  memcpy(out, text, n);
  out[n] = '\0';
}

std::string scancode_name(int code) {
  // Codes of zero or below never reach the name table.
  const char *name = code > 0 ? g_hovra_key_names->scancode_name(code) : NULL;
  return name && name[0] ? name : "None";
}

int line_sets(const std::string &line, const std::string &key) {
  std::string t = skip_blanks(line);
  // compare returns non-zero when the line is shorter than the key, so such lines never match.
  if (t.compare(0, key.size(), key) != 0) return 0;
  size_t i = key.size();
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) i++;
  // With key "volume", "  volume = 3" and "volume=" match. "volumes=3" does not, because an 's'
  // follows the key, and neither does "volume" without '='.
  return i < t.size() && t[i] == '=';
}

}  // namespace pnk_store
