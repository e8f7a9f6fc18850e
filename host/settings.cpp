// config.ini [Settings]: key table, loader, range check and the in-place writer.
#include "host/settings.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fileio.h"
#include "base/ini.h"

// Values are given in HovraSettings' member order; in_range also starts from this copy, setting
// just one field before sanitizing it.
const HovraSettings kHovraSettingsDefaults = {
    0, 3, 1, 1, 0, 1, 1, 0, 1, 48000, 100, 1, 0, 50, 50, 0,
};

// The position of a name here is the index shared by key_field, kRangeText and the written flags
// in HovraSettingsSave, so all of them must list the keys in this same order.
const char *const kHovraSettingsKeyNames[kHovraSettingsKeyCount] = {
    "OutputMethod", "WindowScale", "Fullscreen",    "IgnoreAspect",  "LinearFilter", "ShowFPS",
    "Widescreen",   "VisualStyle", "EnableAudio",   "AudioFreq",     "Volume",       "Player1Source",
    "Player2Source", "Deadzone1",  "Deadzone2",     "SkipLauncher",
};

// Maps a key-table index to its field; index must be 0 to kHovraSettingsKeyCount - 1, as nothing
// checks it.
static int32_t *key_field(HovraSettings *s, int index) {
  int32_t *const fields[kHovraSettingsKeyCount] = {
      &s->OutputMethod, &s->WindowScale,   &s->Fullscreen,    &s->IgnoreAspect,
      &s->LinearFilter, &s->ShowFPS,       &s->Widescreen,    &s->VisualStyle,
      &s->EnableAudio,  &s->AudioFreq,     &s->Volume,        &s->Player1Source,
      &s->Player2Source, &s->Deadzone1,    &s->Deadzone2,     &s->SkipLauncher,
  };
  return fields[index];
}

// config.ini files are small; anything near this size is not one.
static const size_t kMaxConfigBytes = 64u << 20;
static int line_too_long(const HovraTextLine *line) { return HovraIniLineTooLong(line->start, line->length); }

void HovraSettingsDefaults(HovraSettings *settings) { *settings = kHovraSettingsDefaults; }

// Linear search of the key table; -1 for a key not in it.
static int key_index_of(HovraIniSpan key) {
  for (int i = 0; i < kHovraSettingsKeyCount; i++)
    if (HovraIniEquals(key, kHovraSettingsKeyNames[i])) return i;
  return -1;
}

// Trims the NUL-terminated line first; returns -1 both for a line that is not "key = value" and
// for an unknown key.
int HovraSettingsKeyIndex(const char *line) {
  HovraIniSpan trimmed = HovraIniTrim(line, strlen(line));
  HovraIniSpan key, value;
  if (!HovraIniKeyLine(trimmed, &key, &value)) return -1;
  return key_index_of(key);
}

// A base-10 int32 with optional sign and leading blanks, then optional blanks and an optional
// "#" or ";" comment. Returns 1 with *out set; 0 for anything else, or -1 (*out unchanged) for
// a whole number of that form that does not fit in 32 bits.
static int parse_value(HovraIniSpan v, int32_t *out) {
  size_t i = 0;
  while (i < v.length && (v.start[i] == ' ' || v.start[i] == '\t')) i++;
  int negative = 0;
  // Only the sign is recorded here; the digits are gathered as a positive number and negated
  // afterwards.
  if (i < v.length && (v.start[i] == '+' || v.start[i] == '-')) negative = v.start[i++] == '-';
  size_t digits = 0;
  int64_t value = 0;
  int too_big = 0;
  while (i < v.length && v.start[i] >= '0' && v.start[i] <= '9') {
    // Accumulation stops once too_big is set, so the int64 never overflows however many digits
    // follow.
    if (!too_big) value = value * 10 + (v.start[i] - '0');
    // 2147483648 itself is still allowed through, since "-2147483648" fits as INT32_MIN; the check
    // at 249 settles it once the sign is applied.
    too_big |= value > 2147483648LL;
    i++;
    digits++;
  }
  if (!digits) return 0;
  if (negative) value = -value;
  too_big |= value > INT32_MAX || value < INT32_MIN;
  while (i < v.length && (v.start[i] == ' ' || v.start[i] == '\t')) i++;
  // Trailing text wins over size: "99999999999x" returns 0 (not a number), not -1.
  if (i < v.length && v.start[i] != '#' && v.start[i] != ';') return 0;
  if (too_big) return -1;
  *out = (int32_t)value;
  return 1;
}

// The value of a key line as a message shows it: without its comment and its blanks.
static HovraIniSpan shown_value(HovraIniSpan value) {
  // Shrinking length ends the loop, so the value is cut at the first '#' or ';': "9999999999 ;
  // big" shows as "9999999999".
  for (size_t i = 0; i < value.length; i++)
    if (value.start[i] == '#' || value.start[i] == ';') value.length = i;
  return HovraIniTrimBlanks(value);
}

// What a field accepts, for messages (index = key-table index).
static const char *const kRangeText[kHovraSettingsKeyCount] = {
    "only 0", "1 to 8", "0 or 1", "0 or 1", "0 or 1", "0 or 1", "0 to 2", "0 to 3", "0 or 1",
    "32000, 32040, 44100, 48000 or 96000", "0 to 100", "0 to 2", "only 0", "0 to 100", "0 to 100",
    "0 or 1",
};

// The value the range check makes of one field's value.
static int32_t in_range(int index, int32_t value) {
  // Running the real sanitizer on a single field means the reported value is exactly what loading
  // will keep: Volume 150 gives 100, AudioFreq 44000 gives 48000.
  HovraSettings s = kHovraSettingsDefaults;
  *key_field(&s, index) = value;
  return *key_field(HovraSettingsSanitize(&s), index);
}

// The config.ini sections and who reads them: [Settings] here, [Save] Folder the save folder,
// KeyMap DisplayPerf the overlay's hotkey, KeyMap and GamepadMap the launcher.
enum { kNoSection, kSettings, kSave, kLauncher, kUnknown };

// Only called for well-formed headers; KeyMap and GamepadMap are recognised so they are skipped
// without an unknown-section report.
static int section_of(HovraIniSpan name) {
  if (HovraIniEquals(name, "Settings")) return kSettings;
  if (HovraIniEquals(name, "Save")) return kSave;
  if (HovraIniEquals(name, "KeyMap") || HovraIniEquals(name, "GamepadMap")) return kLauncher;
  return kUnknown;
}

// The offending text is escaped into 160 bytes before HovraIniReport prints it.
static void report(const char *path, int line, const char *format, const char *text, size_t length) {
  char shown[160];
  HovraIniPrintable(text, length, shown, sizeof shown);
  HovraIniReport("[Config]", path, line, format, shown);
}

// "[Config] <what> <path>..." on standard error, the path absolute and escaped like every other
// text a message shows.
static void report_file(const char *what, const char *path, const char *reason) {
  char full[4200], shown[4300];
  HovraIniFullPath(path, full, sizeof full);
  HovraIniPrintable(full, strlen(full), shown, sizeof shown);
  if (reason) fprintf(stderr, "[Config] %s %s: %s\n", what, shown, reason);
  else fprintf(stderr, "[Config] %s %s\n", what, shown);
}

// Keys absent from the file keep the caller's values; a missing file is silent and returns with
// settings untouched.
void HovraSettingsLoad(const char *path, HovraSettings *settings) {
  uint8_t *data;
  size_t size;
  if (!HovraFileReadAll(path, kMaxConfigBytes, &data, &size)) {
    if (errno != ENOENT) report_file("Could not read", path, HovraFileError());
    return;
  }
  const char *text = (const char *)data;
  // A leading byte-order mark is skipped so the first line's key or header reads normally.
  size_t pos = HovraIniBomLength(text, size);
  HovraTextLine line;
  int section = kNoSection;
  for (int number = 1; HovraTextNextLine(text, size, &pos, &line); number++) {
    if (line_too_long(&line)) {
      HovraIniReport("[Config]", path, number, "longer than %d characters; line ignored", (int)kHovraIniMaxLine);
      continue;
    }
    if (HovraIniHasNul(line.start, line.length)) {
      HovraIniReport("[Config]", path, number, "holds a NUL byte; line ignored");
      continue;
    }
    HovraIniSpan t = HovraIniTrim(line.start, line.length);
    if (!t.length || t.start[0] == '#' || t.start[0] == ';') continue;
    HovraIniSpan name, key, value;
    int header = HovraIniSectionHeader(t, &name);
    if (header) {
      // An unclosed header (2) counts as an unknown section, so its key lines are skipped quietly
      // until the next good header.
      section = header == 1 ? section_of(name) : kUnknown;
      if (header == 2) report(path, number, kHovraIniUnclosedHeader, t.start, t.length);
      else if (section == kUnknown) report(path, number, kHovraIniUnknownSection, name.start, name.length);
      continue;
    }
    // Lines of sections read elsewhere, or of unknown ones, are not checked here at all.
    if (section == kLauncher || section == kUnknown) continue;
    if (!HovraIniKeyLine(t, &key, &value)) {
      report(path, number, "\"%s\" is not a key = value line; line ignored", t.start, t.length);
      continue;
    }
    // Only Folder belongs in [Save]; its value is read by the save-folder loader, so it is just
    // skipped here.
    if (section == kSave) {
      if (!HovraIniEquals(key, "Folder"))
        report(path, number, "unknown key \"%s\" in [Save]; line ignored", key.start, key.length);
      continue;
    }
    if (section == kNoSection) {
      report(path, number, "\"%s\" is outside any section; line ignored", t.start, t.length);
      continue;
    }
    int index = key_index_of(key);
    int32_t parsed;
    // A value is parsed only for a known key.
    const int parse = index < 0 ? 0 : parse_value(value, &parsed);
    if (index < 0) {
      report(path, number, "unknown key \"%s\" in [Settings]; line ignored", key.start, key.length);
    } else if (parse <= 0) {
      char shown[160];
      // An out-of-range number is shown without its comment; a non-number is shown whole, comment
      // included, since that may be what made it unreadable.
      HovraIniSpan v = parse < 0 ? shown_value(value) : HovraIniTrimBlanks(value);
      HovraIniPrintable(v.start, v.length, shown, sizeof shown);
      if (parse < 0)
        HovraIniReport("[Config]", path, number, "%s %s is out of range (%s); line ignored",
                       kHovraSettingsKeyNames[index], shown, kRangeText[index]);
      else
        HovraIniReport("[Config]", path, number, "%s value \"%s\" is not a whole number; line ignored",
                       kHovraSettingsKeyNames[index], shown);
    } else {
      *key_field(settings, index) = parsed;
      // The raw value is stored and only reported here; the sanitize at the end applies the clamp:
      // WindowScale 12 reports "12 is out of range (1 to 8); 8 is used".
      const int32_t used = in_range(index, parsed);
      if (used != parsed)
        HovraIniReport("[Config]", path, number, "%s %d is out of range (%s); %d is used",
                       kHovraSettingsKeyNames[index], (int)parsed, kRangeText[index], (int)used);
    }
  }
  free(data);
  // Sanitizes every field, including values the caller passed in for keys the file lacks.
  HovraSettingsSanitize(settings);
}

static int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// OutputMethod and Player2Source are forced to 0 whatever is given, matching "only 0" in
// kRangeText.
HovraSettings *HovraSettingsSanitize(HovraSettings *s) {
  s->OutputMethod = 0;
  s->Player2Source = 0;
  s->WindowScale = clamp(s->WindowScale, 1, 8);
  s->Fullscreen = clamp(s->Fullscreen, 0, 1);
  s->IgnoreAspect = clamp(s->IgnoreAspect, 0, 1);
  s->LinearFilter = clamp(s->LinearFilter, 0, 1);
  s->ShowFPS = clamp(s->ShowFPS, 0, 1);
  s->EnableAudio = clamp(s->EnableAudio, 0, 1);
  s->SkipLauncher = clamp(s->SkipLauncher, 0, 1);
  s->Widescreen = clamp(s->Widescreen, 0, 2);
  s->VisualStyle = clamp(s->VisualStyle, 0, 3);
  s->Volume = clamp(s->Volume, 0, 100);
  s->Deadzone1 = clamp(s->Deadzone1, 0, 100);
  s->Deadzone2 = clamp(s->Deadzone2, 0, 100);
  s->Player1Source = clamp(s->Player1Source, 0, 2);
  int32_t f = clamp(s->AudioFreq, 32000, 96000);
  // Clamp first, then snap: 20000 becomes 32000 (clamped, listed), 50000 becomes 48000 (in range,
  // unlisted).
  if (f != 32000 && f != 32040 && f != 44100 && f != 48000 && f != 96000) f = 48000;
  s->AudioFreq = f;
  return s;
}

// The cast only lets key_field be reused; the field is read, not written.
static void write_key(HovraTextOut *out, const HovraSettings *s, int index) {
  HovraTextPrintf(out, "%s = %d\n", kHovraSettingsKeyNames[index],
                  *key_field((HovraSettings *)s, index));
}

// Appends every key not yet written with its current value and marks it, so no key is written
// twice.
static void write_missing(HovraTextOut *out, const HovraSettings *s, uint8_t *written) {
  for (int i = 0; i < kHovraSettingsKeyCount; i++)
    if (!written[i]) {
      write_key(out, s, i);
      written[i] = 1;
    }
}

int HovraSettingsSave(const char *path, const HovraSettings *settings) {
  char temp[4200];
  HovraTextOut out = {};
  uint8_t written[kHovraSettingsKeyCount] = {};
  uint8_t *data = NULL;
  size_t size = 0;
  // A path too long for the temporary name fails with why's preset text.
  int ok = snprintf(temp, sizeof temp, "%s.tmp", path) < (int)sizeof temp;
  int exists = 0;
  char why[160] = "the path is too long";
  if (ok) {
    // A missing config.ini is not an error: the else branch at 467 starts a fresh file.
    if (HovraFileReadAll(path, kMaxConfigBytes, &data, &size)) exists = 1;
    else if (errno != ENOENT) {
      ok = 0;
      snprintf(why, sizeof why, "it cannot be read (%s)", strerror(errno));
    }
  }
  if (ok && exists) {
    const char *text = (const char *)data;
    size_t pos = HovraIniBomLength(text, size);
    // The byte-order mark, if any, is carried over unchanged.
    HovraTextAppend(&out, text, pos);
    HovraTextLine line;
    int in_settings = 0, seen_settings = 0, any_line = 0;
    while (ok && HovraTextNextLine(text, size, &pos, &line)) {
      // One over-long line aborts the whole save, so config.ini is left as it was rather than
      // losing that line.
      if (line_too_long(&line)) {
        ok = 0;
        snprintf(why, sizeof why, "it has a line too long to keep");
        break;
      }
      HovraIniSpan t = HovraIniTrim(line.start, line.length);
      HovraIniSpan name, key, value;
      // A line holding a NUL byte is copied verbatim, even inside [Settings], since the loader
      // ignores it too.
      const int malformed = HovraIniHasNul(line.start, line.length);
      int header = malformed ? 0 : HovraIniSectionHeader(t, &name);
      if (malformed) {
        // Malformed: copied as it is, read by nobody.
      } else if (header) {
        // Leaving a [Settings] section first appends the keys it lacked, so they land inside that
        // section rather than after another.
        if (in_settings) write_missing(&out, settings, written);
        // An unclosed header ends [Settings] as well.
        in_settings = header == 1 && HovraIniEquals(name, "Settings");
        seen_settings |= in_settings;
      } else if (in_settings && HovraIniKeyLine(t, &key, &value)) {
        int index = key_index_of(key);
        if (index >= 0) {
          // The first occurrence of a known key is replaced by the current value; later
          // duplicates, even in a second [Settings] section, are dropped.
          if (!written[index]) write_key(&out, settings, index);
          written[index] = 1;
          continue;
        }
      }
      // Comments, blanks, unknown keys and other sections are kept, each ending in "\n".
      HovraTextAppend(&out, line.start, line.length);
      HovraTextAppend(&out, "\n", 1);
      any_line = 1;
    }
    // A blank line parts the new section from the lines before it; a file that had none does
    // not begin with one.
    if (ok && !seen_settings) HovraTextAppendStr(&out, any_line ? "\n[Settings]\n" : "[Settings]\n");
  } else if (ok) {
    HovraTextAppendStr(&out, "[Settings]\n");
  }
  free(data);
  if (ok) {
    // Keys still unwritten go at the end: into a [Settings] section that ends the file, or the new
    // one appended above.
    write_missing(&out, settings, written);
    if (out.failed) snprintf(why, sizeof why, "out of memory");
    ok = !out.failed && HovraFileReplace(path, temp, out.data, out.size, NULL);
    // errno from the failed replace supplies the reason.
    if (!ok && !out.failed) snprintf(why, sizeof why, "it cannot be written (%s)", strerror(errno));
  }
  HovraTextFree(&out);
  // Every failure is reported; config.ini has not been replaced by this call.
  if (!ok) report_file("Could not save", path, why);
  return ok;
}
