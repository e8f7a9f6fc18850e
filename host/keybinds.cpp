// keybinds.ini reader and default writer; the DisplayPerf hotkey reader.
#include "host/keybinds.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>

#include "base/fileio.h"
#include "base/ini.h"
#include "base/keynames.h"

HovraKeyBindTable g_hovra_key_bind_table;

static const size_t kMaxBindLine = 255;
static const size_t kMaxConfigLine = 4095;
static const size_t kMaxFileBytes = 64u << 20;

void HovraKeyBindsDefaults(int32_t *table, int count) {
  for (int i = 0; i < count; i++) table[i] = 0;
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
    HovraTextPrintf(&out, "%-7s = %s\n", b.name, name[0] ? name : "None");
  }
  HovraTextAppendStr(&out, "\n[player2]\n");
  for (const HovraKeyBindButton &b : kHovraKeyBindButtons) HovraTextPrintf(&out, "%-7s = None\n", b.name);
  int ok = !out.failed && HovraFileReplace(path, NULL, out.data, out.size, NULL);
  HovraTextFree(&out);
  return ok;
}

// Copies a span into a NUL-terminated buffer; 0 when it does not fit.
static int span_copy(HovraIniSpan s, char *buf, size_t cap) {
  if (s.length >= cap) return 0;
  memcpy(buf, s.start, s.length);
  buf[s.length] = 0;
  return 1;
}

void HovraKeyBindsLoad(const char *path, int32_t *table, int count) {
  uint8_t *data;
  size_t size;
  if (!HovraFileReadAll(path, kMaxFileBytes, &data, &size)) return;
  const char *text = (const char *)data;
  size_t pos = HovraIniBomLength(text, size);
  HovraTextLine line;
  int in_player1 = 0;
  while (HovraTextNextLine(text, size, &pos, &line)) {
    if (line.length > kMaxBindLine || HovraIniHasNul(line.start, line.length)) continue;
    HovraIniSpan t = HovraIniTrim(line.start, line.length);
    if (!t.length || t.start[0] == '#' || t.start[0] == ';') continue;
    if (t.start[0] == '[') {
      const char *close = (const char *)memchr(t.start, ']', t.length);
      HovraIniSpan name = {t.start + 1, close ? (size_t)(close - t.start - 1) : 0};
      in_player1 = close && HovraIniEquals(name, "player1");
      continue;
    }
    if (!in_player1) continue;
    const char *eq = (const char *)memchr(t.start, '=', t.length);
    if (!eq) continue;
    HovraIniSpan button = HovraIniTrimBlanks(HovraIniSpan{t.start, (size_t)(eq - t.start)});
    HovraIniSpan key = HovraIniTrimBlanks(HovraIniSpan{eq + 1, t.length - (size_t)(eq - t.start) - 1});
    const HovraKeyBindButton *b = NULL;
    for (const HovraKeyBindButton &candidate : kHovraKeyBindButtons)
      if (HovraIniEquals(button, candidate.name)) b = &candidate;
    char key_name[256];
    if (!b || !span_copy(key, key_name, sizeof key_name)) continue;
    int none = HovraIniEquals(key, "None");
    int scancode = none ? 0 : g_hovra_key_names->scancode_from_name(key_name);
    if (!none && scancode <= 0) continue;
    for (int i = 0; i < count; i++) table[i] &= ~b->bit;
    if (!none && scancode < count) table[scancode] |= b->bit;
  }
  free(data);
}

static int strip_prefix(HovraIniSpan *s, const char *prefix) {
  size_t n = strlen(prefix);
  if (s->length < n || !HovraIniEquals(HovraIniSpan{s->start, n}, prefix)) return 0;
  s->start += n;
  s->length -= n;
  return 1;
}

HovraFpsHotkey HovraFpsHotkeyLoad(const char *path) {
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
    if (line.length > kMaxConfigLine - (line.has_newline ? 1 : 0)) continue;
    if (HovraIniHasNul(line.start, line.length)) continue;
    HovraIniSpan t = HovraIniTrim(line.start, line.length);
    HovraIniSpan name, key, value;
    int header = HovraIniSectionHeader(t, &name);
    if (header) {
      in_keymap = header == 1 && HovraIniEquals(name, "KeyMap");
      continue;
    }
    if (!in_keymap || !HovraIniKeyLine(t, &key, &value) || !HovraIniEquals(key, "DisplayPerf"))
      continue;
    for (size_t i = 0; i < value.length; i++)
      if (value.start[i] == '#' || value.start[i] == ';') value.length = i;
    value = HovraIniTrimBlanks(value);
    uint16_t mods = 0;
    for (;;) {
      if (strip_prefix(&value, "Ctrl+")) mods |= kHovraModCtrl;
      else if (strip_prefix(&value, "Alt+")) mods |= kHovraModAlt;
      else if (strip_prefix(&value, "Shift+")) mods |= kHovraModShift;
      else break;
    }
    char key_name[4096];
    hotkey.mods = mods;
    hotkey.key = value.length && span_copy(value, key_name, sizeof key_name)
                     ? g_hovra_key_names->key_from_name(key_name)
                     : 0;
  }
  free(data);
  return hotkey;
}
