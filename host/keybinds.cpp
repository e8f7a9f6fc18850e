// keybinds.ini reader and default writer; the DisplayPerf hotkey reader.
#include "host/keybinds.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fileio.h"
#include "base/ini.h"
#include "base/keynames.h"

// Player 1's bindings, zeroed at start-up and filled by HovraKeyBindsDefaults and then the loads.
HovraKeyBindTable g_hovra_key_bind_table;

// Larger files are not read, so they count as unreadable.
static const size_t kMaxFileBytes = 64u << 20;

void HovraKeyBindsDefaults(int32_t *table, int count) {
  for (int i = 0; i < count; i++) table[i] = 0;
  // Buttons that share a default scancode are ORed into the same entry; defaults at or beyond
  // `count` stay unbound.
  for (const HovraKeyBindButton &b : kHovraKeyBindButtons)
    if (b.default_scancode < count) table[b.default_scancode] |= b.bit;
}

static const char kHeader[] =
    "# Controller Keybinds\n"
    "# Edit the values below by hand, or rebind them on the launcher's controller page\n"
    "# (both rewrite this file). Restart the game to apply changes.\n"
    "# Values are SDL key names: letters (A-Z), digits (0-9), F1-F12, Up, Down, Left, Right,\n"
    "# Return, Tab, Space, Backspace, Escape and the other SDL key names.\n"
    "# Use None to leave a button unbound.\n"
    "\n";

int HovraKeyBindsWriteDefaults(const char *path) {
  HovraTextOut out = {};
  HovraTextAppendStr(&out, kHeader);
  HovraTextAppendStr(&out, "[player1]\n");
  for (const HovraKeyBindButton &b : kHovraKeyBindButtons) {
    const char *name = g_hovra_key_names->scancode_name(b.default_scancode);
    // %-7s pads button names so the "=" signs line up. A default key with no name is written as
    // None.
    HovraTextPrintf(&out, "%-7s = %s\n", b.name, name[0] ? name : "None");
  }
  HovraTextAppendStr(&out, "\n[player2]\n");
  // Player 2 gets every button unbound.
  for (const HovraKeyBindButton &b : kHovraKeyBindButtons) HovraTextPrintf(&out, "%-7s = None\n", b.name);
  // The file is replaced only when building the text did not fail; the buffer is freed either way.
  int ok = !out.failed && HovraFileReplace(path, NULL, out.data, out.size, NULL);
  HovraTextFree(&out);
  return ok;
}

// Copies a span into a NUL-terminated buffer; 0 when it does not fit.
static int span_copy(HovraIniSpan s, char *buf, size_t cap) {
  // The length must be below `cap` to leave room for the NUL. With cap 256, at most 255 bytes are
  // copied.
  if (s.length >= cap) return 0;
  memcpy(buf, s.start, s.length);
  buf[s.length] = 0;
  return 1;
}

// The launcher's store writes these four buttons too; the host has no use for them.
static int launcher_only_button(HovraIniSpan name) {
  // Silences the unknown-button report for these names.
  return HovraIniEquals(name, "l2") || HovraIniEquals(name, "r2") || HovraIniEquals(name, "l3") ||
         HovraIniEquals(name, "r3");
}

static void report(const char *path, int line, const char *format, HovraIniSpan text) {
  // The shown text is made printable and cut to fit 160 bytes.
  char shown[160];
  HovraIniPrintable(text.start, text.length, shown, sizeof shown);
  HovraIniReport("[Keybinds]", path, line, format, shown);
}

enum { kNoSection, kPlayer1, kPlayer2, kUnknown };

// The walk shared by the quiet and the reporting load.
static void load(const char *path, int32_t *table, int count, int reporting) {
  uint8_t *data;
  size_t size;
  // An unreadable or missing file leaves the table exactly as the caller filled it.
  if (!HovraFileReadAll(path, kMaxFileBytes, &data, &size)) return;
  const char *text = (const char *)data;
  size_t pos = HovraIniBomLength(text, size);
  HovraTextLine line;
  int section = kNoSection;
  // `number` advances for every line, skipped ones included, so reports give the file's own line
  // numbers.
  for (int number = 1; HovraTextNextLine(text, size, &pos, &line); number++) {
    if (HovraIniLineOver(line.start, line.length, kHovraKeybindsMaxLine)) {
      if (reporting)
        HovraIniReport("[Keybinds]", path, number, "longer than %d characters; line ignored",
                       (int)kHovraKeybindsMaxLine);
      continue;
    }
    if (HovraIniHasNul(line.start, line.length)) {
      if (reporting) HovraIniReport("[Keybinds]", path, number, "holds a NUL byte; line ignored");
      continue;
    }
    HovraIniSpan t = HovraIniTrim(line.start, line.length);
    if (!t.length || t.start[0] == '#' || t.start[0] == ';') continue;
    if (t.start[0] == '[') {
      const char *close = (const char *)memchr(t.start, ']', t.length);
      // Without "]", the name is empty and the section counts as unknown. With "]", the name is
      // the text between "[" and the first "]", and anything after it is ignored.
      HovraIniSpan name = {t.start + 1, close ? (size_t)(close - t.start - 1) : 0};
      section = !close ? kUnknown : HovraIniEquals(name, "player1") ? kPlayer1
                                  : HovraIniEquals(name, "player2") ? kPlayer2 : kUnknown;
      // Known sections, and every header in the quiet load, change the state without a message.
      if (!reporting || section != kUnknown) continue;
      if (!close) report(path, number, kHovraIniUnclosedHeader, t);
      else report(path, number, kHovraIniUnknownSection, name);
      continue;
    }
    // Lines in [player2] and unknown sections are skipped without a report.
    if (section == kPlayer2 || section == kUnknown) continue;
    const char *eq = (const char *)memchr(t.start, '=', t.length);
    if (!eq || section == kNoSection) {
      if (reporting)
        report(path, number, !eq ? "\"%s\" is not a button = key line; line ignored"
                                 : "\"%s\" is outside any section; line ignored", t);
      continue;
    }
    // The button is the trimmed text before the first "=", and the key is the trimmed rest, so the
    // key may itself hold "=".
    HovraIniSpan button = HovraIniTrimBlanks(HovraIniSpan{t.start, (size_t)(eq - t.start)});
    HovraIniSpan key = HovraIniTrimBlanks(HovraIniSpan{eq + 1, t.length - (size_t)(eq - t.start) - 1});
    const HovraKeyBindButton *b = NULL;
    // There is no break, so the last matching entry wins.
    for (const HovraKeyBindButton &candidate : kHovraKeyBindButtons)
      if (HovraIniEquals(button, candidate.name)) b = &candidate;
    if (!b) {
      if (reporting && !launcher_only_button(button))
        report(path, number, "unknown button \"%s\" in [player1]; line ignored", button);
      continue;
    }
    char key_name[256];
    const int none = HovraIniEquals(key, "None");
    // A key name of 256 bytes or more becomes scancode 0 and is reported like an unknown name.
    const int scancode =
        none || !span_copy(key, key_name, sizeof key_name) ? 0 : g_hovra_key_names->scancode_from_name(key_name);
    // An unknown key name leaves the button's earlier binding in place.
    if (!none && scancode <= 0) {
      if (reporting) {
        char shown[160];
        HovraIniPrintable(key.start, key.length, shown, sizeof shown);
        HovraIniReport("[Keybinds]", path, number, "unknown key name \"%s\"; %s keeps its key", shown, b->name);
      }
      continue;
    }
    // The button's bit is cleared from every key before it is set on the new one, so each button
    // ends on at most one key. Repeated lines for a button end on the last key given. A scancode
    // at or beyond `count` leaves the button unbound.
    for (int i = 0; i < count; i++) table[i] &= ~b->bit;
    if (!none && scancode < count) table[scancode] |= b->bit;
  }
  free(data);
}

void HovraKeyBindsLoad(const char *path, int32_t *table, int count) { load(path, table, count, 0); }
void HovraKeyBindsLoadReporting(const char *path, int32_t *table, int count) { load(path, table, count, 1); }

// The file is read once only to test it; the data is thrown away.
int HovraKeyBindsPrepare(const char *path) {
  uint8_t *data;
  size_t size;
  if (HovraFileReadAll(path, kMaxFileBytes, &data, &size)) {
    free(data);
    return 1;
  }
  // Decided from errno after the failed read. The defaults are written and 1 is returned even if
  // that write fails.
  if (errno == ENOENT) {
    HovraKeyBindsWriteDefaults(path);
    return 1;
  }
  // Sized to hold a long full path and its printable form.
  char full[4200], shown[4300];
  HovraIniFullPath(path, full, sizeof full);
  HovraIniPrintable(full, strlen(full), shown, sizeof shown);
  fprintf(stderr, "[Keybinds] Could not read %s: %s; the file is left as it is and the default keys are used\n",
          shown, HovraFileError());
  return 0;
}

static int strip_prefix(HovraIniSpan *s, const char *prefix) {
  size_t n = strlen(prefix);
  // Only the first n bytes are compared; on a match the span moves past them.
  if (s->length < n || !HovraIniEquals(HovraIniSpan{s->start, n}, prefix)) return 0;
  s->start += n;
  s->length -= n;
  return 1;
}

HovraFpsHotkey HovraFpsHotkeyLoad(const char *path) {
  // The default hotkey is the key code 'f' with no modifiers; it is also what a missing or
  // unreadable file yields.
  const HovraFpsHotkey fallback = {'f', 0};
  HovraFpsHotkey hotkey = fallback;
  uint8_t *data;
  size_t size;
  if (!HovraFileReadAll(path, kMaxFileBytes, &data, &size)) return hotkey;
  const char *text = (const char *)data;
  size_t pos = HovraIniBomLength(text, size);
  HovraTextLine line;
  int in_keymap = 0;
  while (HovraTextNextLine(text, size, &pos, &line)) {
    // Overlong lines and lines holding a NUL are skipped without a message.
    if (HovraIniLineTooLong(line.start, line.length)) continue;
    if (HovraIniHasNul(line.start, line.length)) continue;
    HovraIniSpan t = HovraIniTrim(line.start, line.length);
    HovraIniSpan name, key, value;
    int header = HovraIniSectionHeader(t, &name);
    if (header) {
      // Any header ends the KeyMap section unless it returns 1 with the name KeyMap.
      in_keymap = header == 1 && HovraIniEquals(name, "KeyMap");
      continue;
    }
    if (!in_keymap || !HovraIniKeyLine(t, &key, &value) || !HovraIniEquals(key, "DisplayPerf"))
      continue;
    // Cuts the value at the first "#" or ";": setting the length to i ends the loop.
    for (size_t i = 0; i < value.length; i++)
      if (value.start[i] == '#' || value.start[i] == ';') value.length = i;
    value = HovraIniTrimBlanks(value);
    uint16_t mods = 0;
    // Prefixes may repeat and come in any order. Example: "Shift+Ctrl+F1" leaves mods = Ctrl|Shift
    // and value "F1".
    for (;;) {
      if (strip_prefix(&value, "Ctrl+")) mods |= kHovraModCtrl;
      else if (strip_prefix(&value, "Alt+")) mods |= kHovraModAlt;
      else if (strip_prefix(&value, "Shift+")) mods |= kHovraModShift;
      else break;
    }
    char key_name[4096];
    // Every DisplayPerf line overwrites the last. An empty or overlong key name gives key 0 while
    // the modifiers are still stored.
    hotkey.mods = mods;
    hotkey.key = value.length && span_copy(value, key_name, sizeof key_name)
                     ? g_hovra_key_names->key_from_name(key_name)
                     : 0;
  }
  free(data);
  return hotkey;
}
