// The game password: a one-line text file, or a 22-byte record inside a host file.
//
// Record layout: "VZBPASS" and a zero byte, version 1, twelve digits 1..8 (one byte each), and
// a check byte: starting from kCheckSeed, each digit is xor-ed in, and between digits the value
// is multiplied by kCheckFactor (low 8 bits kept).
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/fileio.h"
#include "launcher/model/launcher_model.h"

namespace {

enum { kRecordSize = 22, kDigits = 12, kDefaultMinSize = 2048 };
const uint8_t kMagic[8] = {'V', 'Z', 'B', 'P', 'A', 'S', 'S', 0};
const uint8_t kCheckSeed = 0xA7;
const uint8_t kCheckFactor = 0x1F;

uint8_t check_byte(const uint8_t digits[kDigits]) {
  uint8_t v = kCheckSeed;
  for (int i = 0; i < kDigits; i++) {
    v ^= digits[i];
    if (i + 1 < kDigits) v = (uint8_t)(v * kCheckFactor);
  }
  return v;
}

void reload_record(launcher_model *m) {
  FILE *f = fopen(m->password_record_path, "rb");
  if (!f) return;
  uint8_t rec[kRecordSize];
  int ok = 1;
  if (m->password_record_offset > 0 && fseek(f, m->password_record_offset, SEEK_SET) != 0) ok = 0;
  if (ok && fread(rec, 1, sizeof rec, f) != sizeof rec) ok = 0;
  fclose(f);
  if (!ok || memcmp(rec, kMagic, 8) != 0 || rec[8] != 1) return;
  const uint8_t *d = rec + 9;
  for (int i = 0; i < kDigits; i++)
    if (d[i] < 1 || d[i] > 8) return;
  if (rec[21] != check_byte(d)) return;
  snprintf(m->password_text, sizeof m->password_text, "%u%u%u%u-%u%u%u%u-%u%u%u%u", d[0], d[1],
           d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11]);
}

void reload_text(launcher_model *m) {
  FILE *f = fopen(m->password_text_path, "r");
  if (!f) return;
  char line[128];
  if (fgets(line, sizeof line, f)) {
    size_t n = strlen(line);
    while (n && (line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = 0;
    launcher_copy_text(m->password_text, sizeof m->password_text, line);
  }
  fclose(f);
}

// The twelve digits of an entry, or 0 when it is not exactly twelve digits 1..8 among blanks,
// tabs, line ends and '-'.
int parse_digits(const char *text, uint8_t digits[kDigits]) {
  int n = 0;
  for (const char *p = text; *p; p++) {
    char c = *p;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-') continue;
    if (c < '1' || c > '8' || n == kDigits) return 0;
    digits[n++] = (uint8_t)(c - '0');
  }
  return n == kDigits;
}

// Writes the record into the host file: the file grows with zeros to its target size first,
// then the 22 bytes go to their offset; nothing else in the file changes. The new content is
// put in place whole through the shared writer, so a failed write leaves the file as it was.
int commit_record(launcher_model *m, const char *text) {
  uint8_t digits[kDigits];
  if (!parse_digits(text, digits)) return 0;
  long offset = m->password_record_offset < 0 ? 0 : m->password_record_offset;
  long min_size = m->password_min_file_size <= 0 ? kDefaultMinSize : m->password_min_file_size;
  size_t target = (size_t)(offset + kRecordSize > min_size ? offset + kRecordSize : min_size);
  uint8_t *old = NULL;
  size_t old_size = 0;
  if (!HovraFileReadAll(m->password_record_path, (size_t)1 << 30, &old, &old_size) && errno != ENOENT)
    return 0;
  std::string content(old_size > target ? old_size : target, '\0');
  if (old_size) memcpy(&content[0], old, old_size);
  free(old);
  uint8_t rec[kRecordSize];
  memcpy(rec, kMagic, 8);
  rec[8] = 1;
  memcpy(rec + 9, digits, kDigits);
  rec[21] = check_byte(digits);
  memcpy(&content[(size_t)offset], rec, sizeof rec);
  std::string temp = std::string(m->password_record_path) + ".tmp";
  return HovraFileReplace(m->password_record_path, temp.c_str(), content.data(), content.size(), nullptr)
             ? 1
             : 0;
}

// The text form replaces the file as a whole, so a failed write keeps the stored password.
int commit_text(launcher_model *m, const char *text) {
  std::string line = std::string(text) + "\n";
  std::string temp = std::string(m->password_text_path) + ".tmp";
  return HovraFileReplace(m->password_text_path, temp.c_str(), line.data(), line.size(),
                          nullptr)
             ? 1
             : 0;
}

}  // namespace

void launcher_model_password_reload(launcher_model *m) {
  if (!m) return;
  m->password_text[0] = 0;
  if (m->password_record_path && m->password_record_path[0])
    reload_record(m);
  else if (m->password_text_path && m->password_text_path[0])
    reload_text(m);
}

int launcher_model_password_commit(launcher_model *m, const char *text) {
  if (!m) return 0;
  if (!text) text = "";
  int written = 0;
  if (m->password_record_path && m->password_record_path[0])
    written = commit_record(m, text);
  else if (m->password_text_path && m->password_text_path[0])
    written = commit_text(m, text);
  else
    return 0;
  launcher_model_password_reload(m);
  return written;
}
