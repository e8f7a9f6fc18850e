// save.srm, its siblings and the save-folder setting.
#include "host/save_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

#include "base/fileio.h"
#include "base/ini.h"
#include "host/records_book.h"
#include "host/records_codec.h"
#include "host/records_legacy.h"

static char g_folder[kHovraSaveFolderMax + 1] = "saves";
static char g_save_file[kHovraSaveFilePathMax + 1] = "saves/save.srm";
static int g_is_default = 1;

static const char kConfigPath[] = "config.ini";
static const char kConfigTemp[] = "config.ini.save-folder.tmp";
static const char kFolderRule[] = "Select an absolute folder path without line breaks.";
static const char kWriteProbe[] = "save.srm.write-test";
static const size_t kMaxConfigBytes = 64u << 20;
static const size_t kMaxSaveBytes = 256u << 20;

// ---- messages ----

static void clear_msg(char *msg, size_t cap) {
  if (cap) msg[0] = 0;
}

static int fail_text(char *msg, size_t cap, const char *text) {
  if (cap) snprintf(msg, cap, "%s", text);
  return 0;
}

// "what: platform error"; always 0.
static int fail_err(char *msg, size_t cap, const char *what) {
  HovraFileMessage(msg, cap, what);
  return 0;
}

static int fail_with(char *msg, size_t cap, const char *what, const char *error) {
  HovraFileSetError(error);
  return fail_err(msg, cap, what);
}

static int refuse_small_buffer(size_t size, char *msg, size_t cap) {
  if (cap)
    snprintf(msg, cap, "The cartridge RAM holds %zu bytes, fewer than the %d of a save; saving is disabled.",
             size, (int)kHovraSaveSize);
  return 0;
}

// ---- folder state ----

static const char *separator_for(const char *folder) {
  size_t n = strlen(folder);
  return n && (folder[n - 1] == '/' || folder[n - 1] == '\\') ? "" : "/";
}

int HovraSaveApplyFolder(const char *folder, char *msg, size_t cap) {
  clear_msg(msg, cap);
  if (!folder) folder = "";
  size_t n = strlen(folder);
  if (n > kHovraSaveFolderMax || strchr(folder, '\n') || strchr(folder, '\r') || (n && folder[0] != '/'))
    return fail_text(msg, cap, kFolderRule);
  const char *text = n ? folder : "saves";
  char path[kHovraSaveFilePathMax + 1];
  int len = snprintf(path, sizeof path, "%s%ssave.srm", text, separator_for(text));
  if (len < 0 || (size_t)len >= sizeof path) return fail_text(msg, cap, "The save folder path is too long.");
  memcpy(g_folder, text, strlen(text) + 1);
  memcpy(g_save_file, path, (size_t)len + 1);
  g_is_default = n == 0;
  return 1;
}

const char *HovraSaveDirectory(void) { return g_folder; }
const char *HovraSaveFile(void) { return g_save_file; }
int HovraSaveIsDefault(void) { return g_is_default; }

static int is_directory(const char *path) {
  struct stat st;
  return HovraFileStatus(path, &st) == 1 && S_ISDIR(st.st_mode);
}

int HovraSaveDirectoryAvailable(void) { return g_is_default || is_directory(g_folder); }

int HovraSaveEnsureDirectory(void) {
  struct stat st;
  int status = HovraFileStatus(g_folder, &st);
  if (status == 1) {
    if (S_ISDIR(st.st_mode)) return 1;
    HovraFileSetErrno(ENOTDIR);
    return 0;
  }
  if (status < 0) return 0;
  if (!g_is_default) {
    HovraFileSetErrno(ENOENT);
    return 0;
  }
  if (g_hovra_file_ops->mkdir(g_folder, 0700) != 0 && errno != EEXIST) {
    HovraFileSetErrno(errno);
    return 0;
  }
  return 1;
}

int HovraSavePath(char *out, size_t cap, const char *name) {
  int n = snprintf(out, cap, "%s%s%s", g_folder, separator_for(g_folder), name);
  return n >= 0 && (size_t)n < cap;
}

int HovraSavePathStatus(const char *path) { return HovraFileStatus(path, NULL); }

// What the write probes write: a save's worth of zero bytes.
static const uint8_t kProbeBytes[kHovraSaveSize] = {0};

// 1 when the folder takes a whole save: a probe of a save's 2,048 bytes is created, written,
// flushed to the disk, closed and removed (a full disk fails here, not at the game's first
// save); else 0 with the error text set. A probe an interrupted check left behind is removed
// first, and the probe never stays behind.
static int folder_writable(const char *folder) {
  char probe[kHovraSaveFilePathMax + 64];
  const int n = snprintf(probe, sizeof probe, "%s%s%s", folder, separator_for(folder), kWriteProbe);
  if (n < 0 || (size_t)n >= sizeof probe) {
    HovraFileSetError("The save folder path is too long");
    return 0;
  }
  const HovraFileOps *ops = g_hovra_file_ops;
  int fd = ops->open(probe, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST && ops->unlink(probe) == 0) fd = ops->open(probe, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    HovraFileSetErrno(errno);
    return 0;
  }
  int ok = HovraFileWriteAll(fd, kProbeBytes, sizeof kProbeBytes);
  if (ok && ops->fsync(fd) != 0) {
    HovraFileSetErrno(errno);
    ok = 0;
  }
  if (ops->close(fd) != 0 && ok) {
    HovraFileSetErrno(errno);
    ok = 0;
  }
  if (ops->unlink(probe) != 0 && ok) {
    HovraFileSetErrno(errno);
    ok = 0;
  }
  return ok;
}

// ---- messages that name files and folders ----
//
// A path in a message is shown absolute, unprintable bytes escaped. A message longer than its
// buffer gives up the front of the folders it names first (shown as "..." and the rest from a
// '/'), never a file name nor the words after it: it names the file and as much of its folder
// as fits.

enum { kShownMax = 4 * (4096 + kHovraSaveFilePathMax + 64) + 8 };
static char g_shown[2][kShownMax];  // main thread only, as every operation here

static void show_path(const char *path, char *out) {
  static char full[4096 + kHovraSaveFilePathMax + 64];
  HovraIniFullPath(path, full, sizeof full);
  HovraIniPrintable(full, strlen(full), out, kShownMax);
}

// Cuts a shown path to at most max bytes: "..." and the longest end from a '/' that fits; the
// file name stays whole even where it alone is longer.
static void shorten_shown(char *s, size_t max) {
  const size_t n = strlen(s);
  if (n <= max) return;
  const char *from = strrchr(s, '/');
  for (size_t k = 0; k < n; k++)
    if (s[k] == '/' && n - k + 3 <= max) {
      from = s + k;
      break;
    }
  if (!from || from - s < 3) return;
  memmove(s + 3, from, strlen(from) + 1);
  memcpy(s, "...", 3);
}

// Writes a, the path p1, b, the path p2 and c into msg (a null path shows nothing), cutting the
// paths' folders as far as the capacity needs: the shorter path keeps up to half of the room
// the words leave, the longer one the rest. Always 0, for the refusals.
static int say(char *msg, size_t cap, const char *a, const char *p1, const char *b = "", const char *p2 = NULL,
               const char *c = "") {
  if (!cap) return 0;
  char *s1 = g_shown[0], *s2 = g_shown[1];
  s1[0] = s2[0] = 0;
  if (p1) show_path(p1, s1);
  if (p2) show_path(p2, s2);
  const size_t fixed = strlen(a) + strlen(b) + strlen(c), n1 = strlen(s1), n2 = strlen(s2);
  const size_t room = cap - 1 > fixed ? cap - 1 - fixed : 0;
  if (n1 + n2 > room) {
    char *shorter = n1 <= n2 ? s1 : s2, *longer = n1 <= n2 ? s2 : s1;
    shorten_shown(shorter, room / 2);
    const size_t used = strlen(shorter);
    shorten_shown(longer, room > used ? room - used : 0);
  }
  snprintf(msg, cap, "%s%s%s%s%s", a, s1, b, s2, c);
  return 0;
}

// "<what> <path>: <platform error>.<tail>"; always 0.
static int fail_at(char *msg, size_t cap, const char *what, const char *path, const char *tail) {
  char lead[256], rest[512];
  snprintf(lead, sizeof lead, "%s ", what);
  snprintf(rest, sizeof rest, ": %s.%s", HovraFileError(), tail);
  return say(msg, cap, lead, path, rest);
}

// ---- config.ini [Save] ----

static int is_blank(char c) { return c == ' ' || c == '\t'; }

static int same_ci(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
    if (x != y) return 0;
  }
  return 1;
}

int HovraSaveParseFolderLine(const char *line, size_t length, const char **value, size_t *value_length) {
  size_t i = 0;
  while (i < length && is_blank(line[i])) i++;
  if (i >= length || line[i] == '#' || line[i] == ';') return 0;
  const char *eq = (const char *)memchr(line + i, '=', length - i);
  if (!eq) return 0;
  size_t key_end = (size_t)(eq - line);
  while (key_end > i && is_blank(line[key_end - 1])) key_end--;
  if (key_end - i != 6 || !same_ci(line + i, "Folder", 6)) return 0;
  size_t v = (size_t)(eq - line) + 1;
  while (v < length && is_blank(line[v])) v++;
  size_t end = length;
  while (end > v && (line[end - 1] == '\r' || line[end - 1] == '\n')) end--;
  *value = line + v;
  *value_length = end - v;
  return 1;
}

// A config.ini [Save]-style section header: first non-blank '[' and a ']' on the line. Returns
// 1 with in_save set when the name (trailing blanks removed) is "Save".
static int save_section_header(const HovraTextLine *line, int *in_save) {
  size_t i = 0;
  while (i < line->length && is_blank(line->start[i])) i++;
  if (i >= line->length || line->start[i] != '[') return 0;
  const char *close = (const char *)memchr(line->start + i, ']', line->length - i);
  if (!close) return 0;
  const char *name = line->start + i + 1;
  size_t n = (size_t)(close - name);
  while (n && is_blank(name[n - 1])) n--;
  *in_save = n == 4 && same_ci(name, "Save", 4);
  return 1;
}

// The config.ini folder text that HovraSaveApplyFolder would refuse for its form: its rule,
// then where the setting is and what is wrong with it.
static int refuse_folder_setting(const char *folder, size_t length, int number, char *msg, size_t cap) {
  char shown[160], lead[400], rest[256];
  HovraIniPrintable(folder, length, shown, sizeof shown);
  const int line_break = memchr(folder, '\r', length) || memchr(folder, '\n', length);
  snprintf(lead, sizeof lead, "%s The save folder \"%s\" on line %d of ", kFolderRule, shown, number);
  snprintf(rest, sizeof rest, " %s. Correct that line, or remove it to use the default folder.",
           line_break ? "holds a line break" : "is not an absolute path (one beginning with \"/\")");
  return say(msg, cap, lead, kConfigPath, rest);
}

int HovraSaveLocationLoad(char *msg, size_t cap) {
  clear_msg(msg, cap);
  uint8_t *data;
  size_t size;
  if (!HovraFileReadAll(kConfigPath, kMaxConfigBytes, &data, &size)) {
    if (errno == ENOENT) return HovraSaveApplyFolder("", msg, cap);
    char rest[300];
    snprintf(rest, sizeof rest, ": %s", HovraFileError());
    return say(msg, cap, "Cannot read the save folder setting in ", kConfigPath, rest);
  }
  const char *text = (const char *)data;
  size_t pos = HovraIniBomLength(text, size);
  HovraTextLine line;
  int in_save = 0, invalid = 0, found_line = 0, long_line = 0;
  const char *found = "";
  size_t found_length = 0;
  // Lines holding a NUL byte and over-long lines are nobody's (the settings reader reports them),
  // except an over-long section header or Folder line: where the [Save] section ends, or which
  // folder it names, cannot be told then, so the setting is invalid.
  for (int number = 1; HovraTextNextLine(text, size, &pos, &line); number++) {
    if (HovraIniHasNul(line.start, line.length)) continue;
    const int too_long = HovraIniLineOver(line.start, line.length, kHovraIniSaveMaxLine);
    if (too_long) {
      const HovraIniSpan t = HovraIniTrimLeft(line.start, line.length);
      const char *value;
      size_t value_length;
      if ((t.length && t.start[0] == '[') ||
          (in_save && HovraSaveParseFolderLine(line.start, line.length, &value, &value_length))) {
        invalid = 1;
        long_line = number;
        break;
      }
      continue;
    }
    if (save_section_header(&line, &in_save)) continue;
    const char *value;
    size_t value_length;
    if (in_save && HovraSaveParseFolderLine(line.start, line.length, &value, &value_length)) {
      if (value_length > kHovraSaveFolderMax) {
        invalid = 1;
        break;
      }
      found = value;
      found_length = value_length;
      found_line = number;
    }
  }
  int ok = 0;
  if (invalid && long_line) {
    char lead[96];
    snprintf(lead, sizeof lead, "Save folder setting in config.ini is invalid. Line %d of ", long_line);
    say(msg, cap, lead, kConfigPath, " is longer than 8,191 characters.");
  } else if (invalid) {
    fail_text(msg, cap, "Save folder setting in config.ini is invalid.");
  } else if (found_length && (found[0] != '/' || memchr(found, '\r', found_length) || memchr(found, '\n', found_length))) {
    refuse_folder_setting(found, found_length, found_line, msg, cap);
  } else {
    char folder[kHovraSaveFolderMax + 1];
    memcpy(folder, found, found_length);
    folder[found_length] = 0;
    ok = HovraSaveApplyFolder(folder, msg, cap);
  }
  free(data);
  return ok;
}

int HovraSaveLocationSelect(const char *folder, char *msg, size_t cap) {
  clear_msg(msg, cap);
  if (!folder) folder = "";
  char previous[kHovraSaveFolderMax + 1];
  snprintf(previous, sizeof previous, "%s", g_is_default ? "" : g_folder);
  if (!HovraSaveApplyFolder(folder, msg, cap)) return 0;
  char scratch[8];
  int ok = 1;
  uint8_t *data = NULL;
  size_t size = 0;
  HovraTextOut out = {};
  if (folder[0] && !is_directory(folder)) {
    ok = fail_text(msg, cap, "The selected save folder is unavailable or is not a folder.");
  } else if (folder[0] && !folder_writable(folder)) {
    char rest[400];
    snprintf(rest, sizeof rest, ": %s. Choose a folder you can write to; the save folder is unchanged.", HovraFileError());
    ok = say(msg, cap, "Saves cannot be written in ", folder, rest);
  } else if (!HovraFileReadAll(kConfigPath, kMaxConfigBytes, &data, &size)) {
    if (errno == ENOENT) HovraTextPrintf(&out, "[Save]\nFolder = %s\n", folder);
    else ok = fail_err(msg, cap, "Cannot read config.ini");
  } else {
    const char *text = (const char *)data;
    size_t pos = HovraIniBomLength(text, size);
    HovraTextAppend(&out, text, pos);
    HovraTextLine line;
    int in_save = 0, seen_save = 0, written = 0;
    // The writers' one line rule: a file that some reader does not read line by line as this
    // rewrite does is left as it is.
    if (const int number = HovraIniFirstLineOver(text, size, kHovraIniMaxLine)) {
      char why[96];
      snprintf(why, sizeof why, "Line %d is longer than 4,095 characters", number);
      ok = fail_with(msg, cap, "Cannot update config.ini", why);
      pos = size;
    }
    while (ok && HovraTextNextLine(text, size, &pos, &line)) {
      int next_in_save;
      if (HovraIniHasNul(line.start, line.length)) {
        // Malformed: copied as it is, read by nobody.
      } else if (save_section_header(&line, &next_in_save)) {
        if (in_save && !written) {
          HovraTextPrintf(&out, "Folder = %s\n", folder);
          written = 1;
        }
        in_save = next_in_save;
        seen_save |= in_save;
      } else {
        const char *value;
        size_t value_length;
        if (in_save && HovraSaveParseFolderLine(line.start, line.length, &value, &value_length)) {
          if (!written) HovraTextPrintf(&out, "Folder = %s\n", folder);
          written = 1;
          continue;
        }
      }
      HovraTextAppend(&out, line.start, line.length);
      HovraTextAppend(&out, "\n", 1);
    }
    if (ok && in_save && !written) HovraTextPrintf(&out, "Folder = %s\n", folder);
    // A blank line parts the new section from the lines before it; a file that had none does not
    // begin with one.
    if (ok && !seen_save) HovraTextPrintf(&out, "%s[Save]\nFolder = %s\n", out.size > HovraIniBomLength(text, size) ? "\n" : "", folder);
  }
  if (ok && out.failed) ok = fail_with(msg, cap, "Cannot update config.ini", strerror(ENOMEM));
  if (ok) {
    int step = kHovraWriteCreate;
    if (!HovraFileReplace(kConfigPath, kConfigTemp, out.data, out.size, &step))
      ok = fail_err(msg, cap, step == kHovraWriteCreate ? "Cannot stage config.ini" : "Cannot update config.ini");
  }
  free(data);
  HovraTextFree(&out);
  if (!ok) HovraSaveApplyFolder(previous, scratch, sizeof scratch);
  return ok;
}

// ---- save.srm ----

static int area_blank(const uint8_t *p, size_t n) {
  int zero = 1, ones = 1;
  for (size_t i = 0; i < n; i++) {
    zero &= p[i] == 0x00;
    ones &= p[i] == 0xFF;
  }
  return zero || ones;
}

// What keeps a save from loading cleanly ("size", "battery", "newer" or "records"), or null for
// one that does: 2,048 bytes, battery RAM valid against the reference signature, a valid
// extension or none with a blank extension area. decode_result is the extension's decoding.
static const char *save_fault(const uint8_t *data, size_t size, int decode_result, const uint8_t *signature) {
  if (size != kHovraSaveSize) return "size";
  if (!HovraRecordsLegacyValid(data, signature)) return "battery";
  if (decode_result == 3) return "newer";
  if (decode_result == 2 || (decode_result == 0 && !area_blank(data + kHovraExtensionOffset, kHovraExtensionSize)))
    return "records";
  return NULL;
}

static int save_is_clean(const uint8_t *data, size_t size, int decode_result, const uint8_t *signature) {
  return save_fault(data, size, decode_result, signature) == NULL;
}

static int decode_result_of(const uint8_t *save) {
  HovraRecordTimes scratch;
  return HovraRecordsDecode(scratch, save, NULL);
}

// ---- the save page's judgment ----

static HovraSaveReferenceFn g_reference_source = HovraRecordsRomSignature;
static char g_page_rom[4096];

void HovraSaveSetReferenceSource(HovraSaveReferenceFn source) {
  g_reference_source = source ? source : HovraRecordsRomSignature;
}

void HovraSaveSetPageRom(const char *path) {
  snprintf(g_page_rom, sizeof g_page_rom, "%s", path && strlen(path) < sizeof g_page_rom ? path : "");
}

const char *HovraSavePageRom(void) { return g_page_rom; }

// 1 when the battery RAM is one byte repeated, $00 or $FF: erased or never written, no save.
static int battery_blank(const uint8_t *data) {
  for (int i = 1; i < kHovraBatteryRamSize; i++)
    if (data[i] != data[0]) return 0;
  return data[0] == 0x00 || data[0] == 0xFF;
}

// What keeps a file from loading cleanly at the next start, or null when nothing does. Judged
// against the reference signature when one is known (*judged = 1), else against the signature
// the file holds (both copies alike, every sum right), which a save of another cartridge also
// passes (*judged = 0). Battery RAM that is one byte throughout is no save either way.
static const char *page_fault(const uint8_t *data, size_t size, int *judged) {
  uint8_t bytes[kHovraSignatureSize];
  const uint8_t *reference = g_reference_source(bytes);
  if (judged) *judged = reference != NULL;
  if (size != kHovraSaveSize) return "size";
  if (battery_blank(data)) return data[0] ? "blank-ff" : "blank-00";
  return save_fault(data, size, decode_result_of(data), reference ? reference : data);
}

static const char kNothingChanged[] = " Nothing was changed.";

// The refusal of a file Import will not take: the file and what is wrong with it.
static int refuse_import(const char *source, size_t size, const char *fault, char *msg, size_t cap) {
  char rest[160];
  if (strcmp(fault, "size") == 0) {
    char count[32];
    // Thousands separated, as the message's 2,048.
    char digits[24];
    const int n = snprintf(digits, sizeof digits, "%zu", size);
    size_t o = 0;
    for (int i = 0; i < n; i++) {
      if (i && (n - i) % 3 == 0) count[o++] = ',';
      count[o++] = digits[i];
    }
    count[o] = 0;
    snprintf(rest, sizeof rest, " holds %s bytes, not the 2,048 of a save of this game.", count);
  } else if (strncmp(fault, "blank", 5) == 0) {
    snprintf(rest, sizeof rest, " holds no save: its battery RAM is all %s.", strcmp(fault, "blank-ff") == 0 ? "$FF" : "$00");
  } else if (strcmp(fault, "newer") == 0) {
    snprintf(rest, sizeof rest, " holds records in a newer format than this version reads.");
  } else if (strcmp(fault, "records") == 0) {
    snprintf(rest, sizeof rest, " is damaged: its records extension does not check out.");
  } else {
    snprintf(rest, sizeof rest, " is not a save of this game, or it is damaged: its battery RAM does not check out.");
  }
  strcat(rest, kNothingChanged);
  return say(msg, cap, "The file ", source, rest);
}

// Writes a complete new file that must not exist yet, through "<path>.tmp" (an existing file is
// never replaced). Returns 1, 0 when the temporary could not be created, -1 when writing,
// flushing, closing or putting it in place failed; nothing is left behind on failure.
static int write_new_file(const char *path, const void *data, size_t size) {
  HovraStagedFile f;
  if (!HovraStageOpen(&f, path, NULL)) return 0;
  if (!HovraStageWrite(&f, data, size)) {
    HovraStageAbort(&f);
    return -1;
  }
  return HovraStageCommitNew(&f, path) ? 1 : -1;
}

// 1 when the file at path holds exactly these bytes.
static int file_holds(const char *path, off_t file_size, const uint8_t *data, size_t size) {
  if (file_size < 0 || (uint64_t)file_size != (uint64_t)size) return 0;
  uint8_t *have;
  size_t have_size;
  if (!HovraFileReadRegular(path, size, &have, &have_size)) return 0;
  int same = have_size == size && memcmp(have, data, size) == 0;
  free(have);
  return same;
}

// 1 when a regular file of its own name at path (no symbolic link followed) holds these bytes:
// the only thing that counts as a save already kept.
static int regular_holds(const char *path, const uint8_t *data, size_t size) {
  struct stat st;
  return g_hovra_file_ops->lstat(path, &st) == 0 && S_ISREG(st.st_mode) && file_holds(path, st.st_size, data, size);
}

enum { kKeptPathMax = kHovraSaveFilePathMax + 64 };

// A refusal of the recovery copy: the save page's names path and ends with tail; the start-up's
// (tail null) is "<startup_what>: platform error". Always 0.
static int recovery_refusal(char *msg, size_t cap, const char *tail, const char *page_what, const char *path,
                            const char *startup_what) {
  return tail ? fail_at(msg, cap, page_what, path, tail) : fail_err(msg, cap, startup_what);
}

// Keeps a byte-for-byte copy of a save that does not load cleanly, once per distinct content: a
// copy already holding the same bytes is named again instead of making another one. A name
// taken in any other way (a folder, another file, a symbolic link, one that leads nowhere
// included) is passed over: a copy is always a file of its own. The copy's path goes to where
// (when given, kKeptPathMax bytes) and *made tells whether this call wrote it; dry finds the
// name without writing anything (for the question before Clear). tail null: the start-up's
// messages ("what: platform error"); else the save page's, which name the file or the folder and
// end with tail.
static int preserve_recovery_copy(const uint8_t *data, size_t size, char *msg, size_t cap, const char *tail,
                                  char *where = NULL, int *made = NULL, int dry = 0) {
  char path[kKeptPathMax];
  if (made) *made = 0;
  for (unsigned n = 0; n <= 9999; n++) {
    char name[32];
    snprintf(name, sizeof name, "save.srm.recovery-%u", n);
    if (!HovraSavePath(path, sizeof path, name)) {
      HovraFileSetError("Save recovery path is too long");
      return recovery_refusal(msg, cap, tail, "Cannot create a recovery copy in", g_folder, "Cannot create recovery copy");
    }
    struct stat st;
    if (g_hovra_file_ops->lstat(path, &st) == 0) {
      if (!S_ISREG(st.st_mode) || !file_holds(path, st.st_size, data, size)) continue;
    } else if (errno != ENOENT) {
      HovraFileSetErrno(errno);
      return recovery_refusal(msg, cap, tail, "Cannot inspect the recovery copy", path, "Cannot inspect recovery path");
    } else if (dry) {
      // Whether the copy could be made: the folder takes a file.
      if (!folder_writable(g_folder))
        return recovery_refusal(msg, cap, tail, "Cannot create the recovery copy", path, "Cannot create recovery copy");
    } else {
      int written = write_new_file(path, data, size);
      if (written == 0)
        return recovery_refusal(msg, cap, tail, "Cannot create the recovery copy", path, "Cannot create recovery copy");
      if (written < 0)
        return recovery_refusal(msg, cap, tail, "Cannot finish the recovery copy", path, "Cannot finish recovery copy");
      if (made) *made = 1;
    }
    say(msg, cap, "Save data was repaired. The original is in ", path, ".");
    if (where) snprintf(where, kKeptPathMax, "%s", path);
    return 1;
  }
  if (!tail) return fail_with(msg, cap, "Cannot preserve save", "No free recovery filename");
  char rest[160];
  snprintf(rest, sizeof rest, ": the names save.srm.recovery-0 to save.srm.recovery-9999 are all taken.%s", tail);
  return say(msg, cap, "Cannot keep the save as a recovery copy in ", g_folder, rest);
}

// ---- what save.srm leads to ----
//
// save.srm may be a regular file, or a symbolic link (a chain of them, 40 at most, as many as the
// system follows) to a regular file or to a name not yet taken in a folder that exists, other
// than the save folder's own names. Anything else is refused before anything is written.

enum { kTargetMax = 4096 };  // the longest path the system takes, its end included

typedef enum TargetRefusal {
  kTargetUsable,
  kTargetKind,      // save.srm, or what its link leads to, is no regular file (what: its kind)
  kTargetOwnName,   // a link to one of the save folder's own files (what: which)
  kTargetNoFolder,  // a link into a folder that is not there
  kTargetLoop,      // more links than the system follows, or a loop
  kTargetTooLong,   // a link to a path longer than the system takes
} TargetRefusal;

typedef struct SaveTarget {
  int linked;             // save.srm is a symbolic link
  int present;            // a regular file is there (to load, keep and replace)
  TargetRefusal refusal;  // kTargetUsable, else why the save cannot go there
  const char *what;
  char path[kHovraSaveFilePathMax + 1];  // save.srm itself, or the file its link leads to (links, "." and ".."
                                         // resolved; kTargetMax - 1 bytes at most for the latter)
} SaveTarget;

static int all_digits(const char *s, size_t n) {
  if (!n) return 0;
  for (size_t i = 0; i < n; i++)
    if (s[i] < '0' || s[i] > '9') return 0;
  return 1;
}

// Which of the save folder's own files the name is, or null for none: the backup, the recovery
// copies and the temporaries.
static const char *own_name(const char *name) {
  static const char kRecovery[] = "save.srm.recovery-";
  if (strcmp(name, "save.srm.bak") == 0) return "the save folder's backup";
  const size_t n = strlen(name), k = sizeof kRecovery - 1;
  if (n > k && strncmp(name, kRecovery, k) == 0) {
    if (all_digits(name + k, n - k)) return "one of the save folder's recovery copies";
    if (n > k + 4 && strcmp(name + n - 4, ".tmp") == 0 && all_digits(name + k, n - k - 4))
      return "a temporary of the save folder";
  }
  for (const char *temp : {"save.srm.bak.tmp", "save.srm.writing", "save.srm.importing", kWriteProbe})
    if (strcmp(name, temp) == 0) return "a temporary of the save folder";
  return NULL;
}

static int refuse_target(SaveTarget *t, TargetRefusal why, const char *what) {
  t->refusal = why;
  t->what = what;
  return 1;
}

// Follows the symbolic link save.srm as the system does, component by component, through the
// table's lstat and readlink, every link on the way counted (40 at most in all). t->path ends as
// the file reached, its folders free of links, "." and "..". 1 with t filled (a refusal where
// the rule above refuses), -1 with the error text set.
static int follow_link(SaveTarget *t) {
  static char rest[2][2 * kTargetMax + 2], folder[kTargetMax], text[kTargetMax];
  const HovraFileOps *ops = g_hovra_file_ops;
  int which = 0, links = 0, folder_known = 0;
  char cwd[kTargetMax] = "";
  if (g_save_file[0] != '/' && !getcwd(cwd, sizeof cwd)) {
    HovraFileSetErrno(errno);
    return -1;
  }
  const int start = snprintf(rest[0], sizeof rest[0], "%s%s%s", cwd, cwd[0] ? "/" : "", g_save_file);
  if (start < 0 || (size_t)start >= sizeof rest[0]) return refuse_target(t, kTargetTooLong, NULL);
  char *out = t->path;
  size_t r = 0;
  out[0] = 0;
  const char *p = rest[0];
  for (;;) {
    while (*p == '/') p++;
    if (!*p) {  // the path ends in a folder
      if (!r) snprintf(out, kTargetMax, "/");
      return refuse_target(t, kTargetKind, "a folder");
    }
    const char *slash = strchr(p, '/');
    const size_t n = slash ? (size_t)(slash - p) : strlen(p);
    const char *next = p + n;
    while (*next == '/') next++;
    const int last = !*next;  // a name of the chain, not a folder on the way
    if (n <= 2 && p[0] == '.' && p[n - 1] == '.') {
      if (n == 2) {
        while (r && out[r - 1] != '/') r--;
        if (r) r--;
        out[r] = 0;
      }
      p = next;
      continue;
    }
    const size_t dir_end = r;
    if (r + 1 + n >= kTargetMax) return refuse_target(t, kTargetTooLong, NULL);
    out[r++] = '/';
    memcpy(out + r, p, n);
    r += n;
    out[r] = 0;
    if (last && !folder_known) {  // save.srm itself: what is before it is the save folder
      memcpy(folder, out, dir_end);
      folder[dir_end] = 0;
      folder_known = 1;
    }
    if (last && links && strlen(folder) == dir_end && memcmp(folder, out, dir_end) == 0) {
      if (const char *own = own_name(out + dir_end + 1)) return refuse_target(t, kTargetOwnName, own);
    }
    struct stat st;
    if (ops->lstat(out, &st) != 0) {
      const int err = errno;
      if (err == ENOENT && last) return 1;  // a name not yet taken: the first save makes it
      if (err == ENOENT || err == ENOTDIR) {
        snprintf(out + r, kTargetMax - r, "/%s", next);
        return refuse_target(t, kTargetNoFolder, NULL);
      }
      if (err == ENAMETOOLONG) return refuse_target(t, kTargetTooLong, NULL);
      HovraFileSetErrno(err);
      return -1;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > 40) return refuse_target(t, kTargetLoop, NULL);
      const ssize_t got = ops->readlink(out, text, sizeof text);
      if (got < 0) {
        HovraFileSetErrno(errno);
        return -1;
      }
      if ((size_t)got >= sizeof text) return refuse_target(t, kTargetTooLong, NULL);
      which ^= 1;
      const int len = snprintf(rest[which], sizeof rest[which], "%.*s%s%s", (int)got, text, *next ? "/" : "", next);
      if (len < 0 || (size_t)len >= sizeof rest[which]) return refuse_target(t, kTargetTooLong, NULL);
      r = text[0] == '/' ? 0 : dir_end;
      out[r] = 0;
      p = rest[which];
      continue;
    }
    if (!last) {
      if (!S_ISDIR(st.st_mode)) {
        snprintf(out + r, kTargetMax - r, "/%s", next);
        return refuse_target(t, kTargetNoFolder, NULL);
      }
      p = next;
      continue;
    }
    t->present = S_ISREG(st.st_mode);
    return t->present ? 1 : refuse_target(t, kTargetKind, HovraFileKindName(st.st_mode));
  }
}

// What save.srm leads to, by the rule above. 1 with t filled (t->refusal tells whether the save
// may go there), -1 when it could not be inspected (error text set). Nothing is opened: a FIFO
// or a device is known by its kind before any read could wait on it.
static int find_target(SaveTarget *t) {
  t->linked = t->present = 0;
  t->refusal = kTargetUsable;
  t->what = NULL;
  snprintf(t->path, sizeof t->path, "%s", g_save_file);
  struct stat st;
  if (g_hovra_file_ops->lstat(g_save_file, &st) != 0) {
    if (errno == ENOENT) return 1;  // no save yet (or no folder yet: the default one is made at the first save)
    HovraFileSetErrno(errno);
    return -1;
  }
  if (S_ISREG(st.st_mode)) {
    t->present = 1;
    return 1;
  }
  if (!S_ISLNK(st.st_mode)) return refuse_target(t, kTargetKind, HovraFileKindName(st.st_mode));
  t->linked = 1;
  return follow_link(t);
}

// The refusal of a save.srm the rule does not take: save.srm, what it leads to and why, then
// tail. Always 0.
static int say_refused(const SaveTarget *t, char *msg, size_t cap, const char *tail) {
  char rest[400];
  const char *kind_end = ", not a file that can hold a save.";
  switch (t->refusal) {
    case kTargetKind:
      if (!t->linked) {
        snprintf(rest, sizeof rest, " is %s%s%s", t->what, kind_end, tail);
        return say(msg, cap, "The save file ", g_save_file, rest);
      }
      snprintf(rest, sizeof rest, ", which is %s%s%s", t->what, kind_end, tail);
      return say(msg, cap, "The save file ", g_save_file, " is a symbolic link to ", t->path, rest);
    case kTargetOwnName:
      snprintf(rest, sizeof rest, ", %s: a save there would take its place.%s", t->what, tail);
      return say(msg, cap, "The save file ", g_save_file, " is a symbolic link to ", t->path, rest);
    case kTargetNoFolder:
      snprintf(rest, sizeof rest, ", in a folder that is not there.%s", tail);
      return say(msg, cap, "The save file ", g_save_file, " is a symbolic link to ", t->path, rest);
    case kTargetLoop:
      snprintf(rest, sizeof rest, " is a symbolic link that leads through more than 40 links, or round in a loop.%s", tail);
      return say(msg, cap, "The save file ", g_save_file, rest);
    case kTargetTooLong:
    default:
      snprintf(rest, sizeof rest, " is a symbolic link to a path longer than the 4,095 bytes the system takes.%s", tail);
      return say(msg, cap, "The save file ", g_save_file, rest);
  }
}

// The folder part of path ("/" for a file at the root).
static void folder_part(const char *path, char *out, size_t cap) {
  const char *slash = strrchr(path, '/');
  if (!slash) snprintf(out, cap, ".");
  else snprintf(out, cap, "%.*s", slash == path ? 1 : (int)(slash - path), path);
}

// 0 when the folder of a linked save.srm's file keeps others' files (the sticky bit) and this
// user may not replace or remove that file there, with the error text set; else 1.
static int sticky_allows(const SaveTarget *t) {
  char folder[kTargetMax];
  folder_part(t->path, folder, sizeof folder);
  struct stat d, st;
  const int folder_status = HovraFileStatus(folder, &d);
  if (folder_status == 0) HovraFileSetErrno(ENOENT);
  if (folder_status != 1) return 0;
  if (!(d.st_mode & S_ISVTX)) return 1;
  const int status = HovraFileStatus(t->path, &st);
  if (status < 0) return 0;
  const uid_t me = geteuid();
  if (status == 0 || me == 0 || me == d.st_uid || me == st.st_uid) return 1;
  HovraFileSetErrno(EPERM);
  return 0;
}

// 1 when a save can be written beside the file a linked save.srm leads to and put in its place:
// a save's worth of bytes written, flushed and removed under a name only this program makes, and
// a folder with the sticky bit lets this user replace the file; else 0 with the error text set.
static int target_writable(const SaveTarget *t) {
  HovraStagedFile f;
  if (!HovraStageOpenUnique(&f, t->path, "write-test")) return 0;
  const int ok = HovraStageWrite(&f, kProbeBytes, sizeof kProbeBytes) && HovraStageFinish(&f);
  const int removed = g_hovra_file_ops->unlink(f.temp) == 0;
  if (ok && !removed) HovraFileSetErrno(errno);
  if (f.fd >= 0) g_hovra_file_ops->close(f.fd);
  return ok && removed && sticky_allows(t);
}

// "Saves cannot be written to <file>, the file the save file <save.srm> leads to: <reason>" and
// tail. Always 0.
static int say_target_unwritable(const SaveTarget *t, char *msg, size_t cap, const char *tail) {
  char rest[400];
  snprintf(rest, sizeof rest, " leads to: %s%s", HovraFileError(), tail);
  return say(msg, cap, "Saves cannot be written to ", t->path, ", the file the save file ", g_save_file, rest);
}

// 1 when the file a linked save.srm leads to can be removed: a name can be made and removed in
// its folder, and a folder that keeps others' files (the sticky bit) lets this user remove it;
// else 0 with the error text set. Checked before Clear changes anything.
static int target_removable(const SaveTarget *t) {
  HovraStagedFile f;
  if (!HovraStageOpenUnique(&f, t->path, "clearing")) return 0;
  g_hovra_file_ops->close(f.fd);
  if (g_hovra_file_ops->unlink(f.temp) != 0) {
    HovraFileSetErrno(errno);
    return 0;
  }
  return sticky_allows(t);
}

int HovraSaveFolderProblem(char *msg, size_t cap) {
  clear_msg(msg, cap);
  struct stat st;
  const int status = HovraFileStatus(g_folder, &st);
  if (status == 0 && g_is_default) return 0;
  if (status == 1 && !S_ISDIR(st.st_mode)) HovraFileSetErrno(ENOTDIR);
  if (status == 0) HovraFileSetErrno(ENOENT);
  char rest[300];
  if (status != 1 || !S_ISDIR(st.st_mode)) {
    snprintf(rest, sizeof rest, " is unavailable: %s.", HovraFileError());
    say(msg, cap, "The save folder ", g_folder, rest);
    return 1;
  }
  if (!folder_writable(g_folder)) {
    snprintf(rest, sizeof rest, ": %s.", HovraFileError());
    say(msg, cap, "Saves cannot be written in ", g_folder, rest);
    return 1;
  }
  // The save file itself: what the rule refuses, or a link whose file cannot be written.
  SaveTarget t;
  if (find_target(&t) < 0) {
    snprintf(rest, sizeof rest, ": %s.", HovraFileError());
    say(msg, cap, "Cannot inspect the save file ", g_save_file, rest);
    return 1;
  }
  if (t.refusal != kTargetUsable) {
    say_refused(&t, msg, cap, "");
    return 1;
  }
  if (t.linked && !target_writable(&t)) {
    say_target_unwritable(&t, msg, cap, ".");
    return 1;
  }
  return 0;
}

int HovraSaveLoad(uint8_t *buffer, size_t buffer_size, const uint8_t *signature, char *msg, size_t cap) {
  clear_msg(msg, cap);
  if (buffer_size < kHovraSaveSize) return refuse_small_buffer(buffer_size, msg, cap);
  memset(buffer, 0, kHovraSaveSize);
  if (!HovraSaveDirectoryAvailable())
    return fail_text(msg, cap, "The selected save folder is unavailable; saving is disabled.");
  // A folder that cannot be written is told now, with its path, rather than by the first save
  // of the run. The save in it still loads (nothing is written this run, a recovery copy
  // neither). The same for the file a linked save.srm leads to.
  static const char kOff[] = "; saving is disabled for this run.";
  char unwritable[300] = "";
  if (is_directory(g_folder) && !folder_writable(g_folder))
    snprintf(unwritable, sizeof unwritable, ": %s%s", HovraFileError(), kOff);
  SaveTarget t;
  if (find_target(&t) < 0) return fail_err(msg, cap, "Cannot inspect save; saving disabled");
  if (t.refusal != kTargetUsable) return say_refused(&t, msg, cap, " Saving is disabled for this run. Nothing was changed.");
  const int target_unwritable = !unwritable[0] && t.linked && !target_writable(&t);
  char target_error[256];
  snprintf(target_error, sizeof target_error, "%s", HovraFileError());
  auto told_unwritable = [&]() {
    if (unwritable[0]) return say(msg, cap, "Saves cannot be written in ", g_folder, unwritable);
    HovraFileSetError(target_error);
    return say_target_unwritable(&t, msg, cap, kOff);
  };
  int status = HovraSavePathStatus(t.path);
  if (status == 0) return unwritable[0] || target_unwritable ? told_unwritable() : 1;
  if (status < 0) return fail_err(msg, cap, "Cannot inspect save; saving disabled");
  uint8_t *data;
  size_t size;
  if (!HovraFileReadRegular(t.path, kMaxSaveBytes, &data, &size))
    return fail_err(msg, cap, "Cannot load save; saving disabled");
  memcpy(buffer, data, size < (size_t)kHovraSaveSize ? size : (size_t)kHovraSaveSize);
  // Only a file of the right size can be in a newer format; any other length is damaged,
  // whatever its zero-filled tail would decode as.
  int result = size == kHovraSaveSize ? decode_result_of(buffer) : 2;
  int ok;
  if (unwritable[0] || target_unwritable)
    ok = told_unwritable();
  else if (result == 3)
    ok = fail_text(msg, cap, "This save uses a newer records format. Saving is disabled to preserve it.");
  else if (save_is_clean(buffer, size, result, signature))
    ok = 1;
  else
    ok = preserve_recovery_copy(data, size, msg, cap, NULL);
  // What the padding or the cut made of a records extension is no format at all: read as a newer
  // one it would keep the book from saving, and the next start would then find a whole file in
  // that "newer format" and disable saving for good. The copy holds the original; the book starts
  // afresh from the battery RAM.
  if (ok && size != kHovraSaveSize && decode_result_of(buffer) == 3)
    memset(buffer + kHovraExtensionOffset, 0, kHovraExtensionSize);
  free(data);
  return ok;
}

// "<what> <path>: <platform error>." and tail (" Nothing was changed." unless given), the game's
// save's failures; always 0.
static int fail_save(char *msg, size_t cap, const char *what, const char *path, const char *tail = kNothingChanged) {
  return fail_at(msg, cap, what, path, tail);
}

// Creates the temporary of a new save or import: "save.srm.<tag>" in the save folder for save.srm
// itself, or, for a linked save.srm, a name only this program makes beside the file it leads to.
// 1, or 0 with the error text set.
static int stage_target(HovraStagedFile *f, const SaveTarget *t, const char *tag) {
  if (t->linked) return HovraStageOpenUnique(f, t->path, tag);
  char temp[kHovraStagedPathMax];
  snprintf(temp, sizeof temp, "%s.%s", t->path, tag);
  return HovraStageOpen(f, t->path, temp);
}

// The temporary stage_target tried, for a message: the path itself, or "beside" the linked file.
static void staged_name(const SaveTarget *t, const char *tag, char *what, size_t what_cap, const char **path,
                        char *temp, size_t temp_cap, const char *lead) {
  if (t->linked) {
    snprintf(what, what_cap, "%s beside", lead);
    *path = t->path;
  } else {
    snprintf(what, what_cap, "%s", lead);
    snprintf(temp, temp_cap, "%s.%s", t->path, tag);
    *path = temp;
  }
}

int HovraSaveWrite(const uint8_t *buffer, size_t buffer_size, const uint8_t *signature, char *msg, size_t cap) {
  clear_msg(msg, cap);
  if (buffer_size < kHovraSaveSize) return refuse_small_buffer(buffer_size, msg, cap);
  if (!HovraSaveEnsureDirectory()) return fail_save(msg, cap, "Cannot open save folder", g_folder);
  char temp[kHovraStagedPathMax], bak[kHovraSaveFilePathMax + 32];
  if (!HovraSavePath(bak, sizeof bak, "save.srm.bak"))
    return HovraFileSetError("Save path is too long"), fail_save(msg, cap, "Cannot write save", g_save_file);
  SaveTarget t;
  if (find_target(&t) < 0) return fail_save(msg, cap, "Cannot inspect previous save", g_save_file);
  if (t.refusal != kTargetUsable) return say_refused(&t, msg, cap, kNothingChanged);
  // A folder of others' files that would refuse the last step is known before anything is kept.
  if (t.linked && !sticky_allows(&t)) return fail_save(msg, cap, "Cannot replace save", t.path);
  HovraStagedFile f;
  if (!stage_target(&f, &t, "writing")) {
    char what[96];
    const char *path;
    staged_name(&t, "writing", what, sizeof what, &path, temp, sizeof temp, "Cannot create temporary save");
    return fail_save(msg, cap, what, path);
  }
  snprintf(temp, sizeof temp, "%s", f.temp);
  if (!HovraStageWrite(&f, buffer, kHovraSaveSize) || !HovraStageFinish(&f)) {
    HovraStageAbort(&f);
    return fail_save(msg, cap, f.step == kHovraWriteClose ? "Cannot finish save" : "Cannot write save", temp);
  }
  int status = HovraSavePathStatus(t.path);
  if (status < 0) {
    HovraStageAbort(&f);
    return fail_save(msg, cap, "Cannot inspect previous save", t.path);
  }
  int keep = 0;
  if (status == 1) {
    uint8_t *old;
    size_t old_size;
    if (!HovraFileReadRegular(t.path, kMaxSaveBytes, &old, &old_size)) {
      HovraStageAbort(&f);
      return fail_save(msg, cap, "Cannot read previous save", t.path);
    }
    keep = old_size == kHovraSaveSize && memcmp(old, buffer, kHovraSaveSize) != 0 &&
           save_is_clean(old, old_size, decode_result_of(old), signature);
    free(old);
  }
  // The backup is kept from save.srm itself, so that a link's file is copied, never linked.
  if (keep && !HovraFileKeepBackup(g_save_file, bak)) {
    HovraStageAbort(&f);
    return fail_save(msg, cap, "Cannot back up previous save to", bak);
  }
  if (!HovraStageCommit(&f, t.path, NULL))
    return fail_save(msg, cap, "Cannot replace save", t.path,
                     keep ? " The previous save is as it was, and kept as save.srm.bak too." : kNothingChanged);
  return 1;
}

// 1 when both paths name one file (hard links, or the same name).
static int same_file(const char *a, const char *b) {
  struct stat sa, sb;
  return HovraFileStatus(a, &sa) == 1 && HovraFileStatus(b, &sb) == 1 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// 1 when the file at path exists and holds exactly these bytes.
static int path_holds(const char *path, const uint8_t *data, size_t size) {
  struct stat st;
  return HovraFileStatus(path, &st) == 1 && file_holds(path, st.st_size, data, size);
}

// Where keep_current_save left the current save.
typedef struct SaveKept {
  char told[kKeptPathMax];   // the recovery copy a success names ("": none to name)
  char wrote[kKeptPathMax];  // the copy this call made or refreshed ("": nothing was written)
  char where[kKeptPathMax];  // where the save is kept afterwards ("": there was no save)
} SaveKept;

// The current save as Import, Clear and the backup take it: 1 with *t, or 0 with the message
// saying why save.srm cannot be looked at or is refused, and that nothing was changed.
static int current_target(SaveTarget *t, char *msg, size_t cap) {
  if (find_target(t) < 0) return fail_at(msg, cap, "Cannot inspect the current save", g_save_file, kNothingChanged);
  if (t->refusal != kTargetUsable) return say_refused(t, msg, cap, kNothingChanged);
  return 1;
}

// Keeps the current save (t: what save.srm leads to, by the rule) before Import (incoming: the
// bytes that will replace it) or Clear (incoming null) replaces it. Nothing to do without a save
// or when save.srm.bak, a regular file of its own, already holds its bytes. The save becomes
// save.srm.bak only when it is judged clean against a known reference and the import is not of
// the backup itself; otherwise (it does not load cleanly, no verified ROM can judge it, or the
// backup is what comes in) it is kept as a recovery copy and the backup stays. Either is a file
// of its own, also for a save.srm that is a link. A failure changes nothing and says so. dry
// decides where the save would be kept and leaves nothing written (a probe of the folder is
// written and removed).
static int keep_current_save(const SaveTarget *t, const uint8_t *incoming, size_t incoming_size, SaveKept *k,
                             char *msg, size_t cap, int dry = 0) {
  clear_msg(msg, cap);
  k->told[0] = k->wrote[0] = k->where[0] = 0;
  char bak[kHovraSaveFilePathMax + 32];
  if (!HovraSavePath(bak, sizeof bak, "save.srm.bak")) return fail_text(msg, cap, "The save backup path is too long.");
  if (!t->present) return 1;
  int status = HovraSavePathStatus(t->path);
  if (status < 0) return fail_at(msg, cap, "Cannot inspect the current save", t->path, kNothingChanged);
  if (status == 0) return 1;
  uint8_t *data;
  size_t size;
  if (!HovraFileReadRegular(t->path, kMaxSaveBytes, &data, &size))
    return fail_at(msg, cap, "Cannot read the current save", t->path, kNothingChanged);
  int ok = 1, judged = 0;
  const char *fault = page_fault(data, size, &judged);
  if (regular_holds(bak, data, size)) {
    snprintf(k->where, sizeof k->where, "%s", bak);  // already kept
  } else if (!fault && judged && !(incoming && regular_holds(bak, incoming, incoming_size))) {
    // The dry run asks what the backup would: may save.srm.bak be replaced, does the folder take it.
    if (dry ? !HovraFileBackupReplaceable(bak) || !folder_writable(g_folder) : !HovraFileKeepBackup(g_save_file, bak)) {
      ok = fail_at(msg, cap, "Cannot back up the current save to", bak, kNothingChanged);
    } else {
      if (!dry) snprintf(k->wrote, sizeof k->wrote, "%s", bak);
      snprintf(k->where, sizeof k->where, "%s", bak);
    }
  } else {
    // A damaged save is kept silently, as the load keeps one; any other copy is told.
    int made = 0;
    ok = preserve_recovery_copy(data, size, msg, cap, kNothingChanged, k->where, &made, dry);
    if (ok) {
      clear_msg(msg, cap);
      if (made) snprintf(k->wrote, sizeof k->wrote, "%s", k->where);
      if (!(judged && fault)) snprintf(k->told, sizeof k->told, "%s", k->where);
    }
  }
  free(data);
  return ok;
}

int HovraBackupCurrentSave(char *msg, size_t cap) {
  clear_msg(msg, cap);
  SaveTarget t;
  if (!current_target(&t, msg, cap)) return 0;
  SaveKept k;
  return keep_current_save(&t, NULL, 0, &k, msg, cap);
}

static const char kLinkKept[] = " save.srm is a symbolic link and stays one: ";

int HovraImportSave(const char *source, char *msg, size_t cap) {
  clear_msg(msg, cap);
  char temp[kHovraStagedPathMax];
  if (!HovraSavePath(temp, sizeof temp, "save.srm.importing"))
    return fail_text(msg, cap, "The save import path is too long.");
  if (!source) source = "";
  uint8_t *data;
  size_t size;
  if (!HovraFileReadRegular(source, kMaxSaveBytes, &data, &size))
    return fail_at(msg, cap, "Cannot read the selected save", source, kNothingChanged);
  int ok = 0, judged = 0;
  HovraStagedFile f;
  SaveKept kept;
  SaveTarget t;
  char what[96];
  const char *path = temp;
  const char *fault = size ? page_fault(data, size, &judged) : NULL;
  if (size == 0) {
    say(msg, cap, "The file ", source, " is empty.", NULL, kNothingChanged);
  } else if (fault) {
    refuse_import(source, size, fault, msg, cap);
  } else if (!current_target(&t, msg, cap)) {
    // msg says why
  } else if (t.present && (same_file(source, t.path) || path_holds(t.path, data, size))) {
    say(msg, cap, "The file ", source, " is the current save already.", NULL, kNothingChanged);
    ok = 2;
  } else if (!HovraSaveEnsureDirectory()) {
    fail_at(msg, cap, "Cannot open the save folder", g_folder, kNothingChanged);
  } else if (t.linked && !sticky_allows(&t)) {
    fail_at(msg, cap, "Cannot replace the current save", t.path, kNothingChanged);
  } else if (!stage_target(&f, &t, "importing")) {
    staged_name(&t, "importing", what, sizeof what, &path, temp, sizeof temp, "Cannot create the temporary save");
    fail_at(msg, cap, what, path, kNothingChanged);
  } else if (snprintf(temp, sizeof temp, "%s", f.temp), !HovraStageWrite(&f, data, size) || !HovraStageFinish(&f)) {
    HovraStageAbort(&f);
    fail_at(msg, cap, f.step == kHovraWriteClose ? "Cannot finish writing the imported save"
                                                 : "Cannot write the imported save",
            temp, kNothingChanged);
  } else if (!keep_current_save(&t, data, size, &kept, msg, cap)) {
    HovraStageAbort(&f);
  } else if (!HovraStageCommit(&f, t.path, NULL)) {
    fail_at(msg, cap, "Cannot replace the current save", t.path, " The current save is as it was.");
  } else {
    ok = 1;
    const int linked = t.linked;
    const char *said = !judged ? "Save imported, but it could not be checked against the game: no verified ROM of the "
                                 "game is selected."
                       : kept.told[0] || linked ? "Save imported successfully."
                                                : "";
    char lead[400];
    snprintf(lead, sizeof lead, "%s%s", said, linked ? kLinkKept : kept.told[0] ? " The save it replaced is kept as " : "");
    if (linked)
      say(msg, cap, lead, t.path, kept.told[0] ? ", the file it leads to, holds the save now. The save it replaced is kept as "
                                               : ", the file it leads to, holds the save now.",
          kept.told[0] ? kept.told : NULL, kept.told[0] ? "." : "");
    else if (kept.told[0])
      say(msg, cap, lead, kept.told, ".");
    else if (cap)
      snprintf(msg, cap, "%s", said);
  }
  free(data);
  return ok;
}

// Clear, or with dry what Clear would do, told in msg and nothing changed (the launcher's
// question before Clear): one path for both, so the question says what Clear then does.
static int clear_save(int dry, char *msg, size_t cap) {
  clear_msg(msg, cap);
  SaveTarget t;
  if (!current_target(&t, msg, cap)) return 0;
  if (!t.present) return dry ? (fail_text(msg, cap, "There is no save to clear."), 1) : 1;
  // A link's file is removed in a folder of its own: whether that removal can succeed is known
  // before the save is kept, so that a refused Clear has changed nothing.
  if (t.linked && !target_removable(&t)) return fail_at(msg, cap, "Cannot clear the current save", t.path, kNothingChanged);
  SaveKept kept;
  if (!keep_current_save(&t, NULL, 0, &kept, msg, cap, dry)) return 0;
  if (dry) {
    static const char kBack[] = "; Import brings it back.";
    const char *stays = kept.where[0] ? " at once. A copy stays in the save folder as " : " at once.";
    char middle[200];
    if (t.linked) {
      snprintf(middle, sizeof middle, ", the file save.srm leads to (the link stays),%s", stays);
      say(msg, cap, "Clear removes ", t.path, middle, kept.where[0] ? kept.where : NULL, kept.where[0] ? kBack : "");
    } else {
      say(msg, cap, "Clear removes the save ", t.path, stays, kept.where[0] ? kept.where : NULL, kept.where[0] ? kBack : "");
    }
    return 1;
  }
  // A link stays: the file it leads to is what goes.
  if (g_hovra_file_ops->unlink(t.path) != 0 && errno != ENOENT) {
    HovraFileSetErrno(errno);
    if (!kept.wrote[0]) return fail_at(msg, cap, "Cannot clear the current save", t.path, kNothingChanged);
    char rest[400];
    snprintf(rest, sizeof rest, ": %s. It is kept as ", HovraFileError());
    return say(msg, cap, "Cannot clear the current save ", t.path, rest, kept.wrote, " too.");
  }
  HovraFileSyncParent(t.path);
  const char *unjudged = "The save was cleared. No verified ROM of the game is selected to check it, so it is kept as ";
  if (t.linked) {
    static const char kRemoved[] = ", the file it leads to, was removed; the next save is written there.";
    char middle[160];
    snprintf(middle, sizeof middle, ".%s", kLinkKept);
    if (kept.told[0]) say(msg, cap, unjudged, kept.told, middle, t.path, kRemoved);
    else say(msg, cap, "The save was cleared.", NULL, kLinkKept, t.path, kRemoved);
  } else if (kept.told[0]) {
    say(msg, cap, unjudged, kept.told, ".");
  }
  return 1;
}

int HovraClearSave(char *msg, size_t cap) { return clear_save(0, msg, cap); }

int HovraClearSavePlan(char *msg, size_t cap) { return clear_save(1, msg, cap); }

int HovraMigrateLegacySave(const char *legacy_path) {
  static const char kTarget[] = "saves/save.srm";
  uint8_t *data;
  size_t size;
  if (!legacy_path || HovraSavePathStatus(kTarget) != 0) return 0;
  if (!HovraFileReadAll(legacy_path, kMaxSaveBytes, &data, &size)) return 0;
  int ok = 0;
  if (g_hovra_file_ops->mkdir("saves", 0700) == 0 || errno == EEXIST) ok = write_new_file(kTarget, data, size) == 1;
  free(data);
  if (ok) fprintf(stderr, "[Save] Copied existing save from %s\n", legacy_path);
  return ok;
}
