// config.ini editing: the key writer, the [KeyMap] hotkeys and the [GamepadMap] lines.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/ini.h"
#include "launcher/input/launcher_binds.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL_keyboard.h>
#endif

// Set by the host before use. NULL or "" falls back to "config.ini" in the working directory
// (launcher_config_path).
const char *g_launcher_config_path = NULL;
const char *g_launcher_keybinds_path = NULL;

namespace {

// Limit passed to HovraFileReadAll for one whole file: 64 << 20 bytes, i.e. 64 MiB.
const size_t kMaxFileBytes = 64u << 20;
// A written key line, or a [GamepadMap] value, is cut to this many characters.
const size_t kMaxKeyLine = 767;
// The header text before ']' is cut to this length, so "[" + name + "]" stays within 96
// characters.
const size_t kMaxHeader = 95;

// key is the [KeyMap] key in config.ini, name the text launcher_hotkey_name returns, default_label
// the binding used when no line sets the key ("" means unbound).
struct Hotkey {
  const char *key, *name, *default_label;
};
// The array order fixes the hotkey index used by every caller; launcher_host_keys finds
// "DisplayPerf" by its key, not by position.
const Hotkey kHotkeys[LAUNCHER_HOTKEYS] = {
    {"Fullscreen", "Fullscreen", "Alt+Return"},
    {"Reset", "Reset", "Ctrl+R"},
    {"Pause", "Pause", "Shift+P"},
    {"PauseDimmed", "Pause (dimmed)", "P"},
    {"Turbo", "Fast-forward", "Tab"},
    {"WindowBigger", "Window bigger", ""},
    {"WindowSmaller", "Window smaller", ""},
    {"VolumeUp", "Volume up", "Keypad +"},
    {"VolumeDown", "Volume down", "Keypad -"},
    {"DisplayPerf", "FPS readout", "F"},
    {"ToggleRenderer", "Toggle renderer", "R"},
    {"SolarBrighter", "Solar level up", ""},
    {"SolarDimmer", "Solar level down", ""},
    {"SolarLive", "Resume live solar", ""},
    {"Rewind", "Rewind", "F8"},
    {"SaveStateMenu", "Save states menu", "F7"},
};

// Default token for each slot of a Controls/ControlsP2 line, in file order.
const char *const kPadDefaults[LAUNCHER_PAD_SLOTS] = {
    "DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start",
    "B",      "A",        "Y",        "X",         "Lb",   "Rb",
};
// kPageSlot[page button] is the file slot. E.g. page button 4 reads file slot 6 ("B") and page
// button 10 reads slot 5 ("Start"); the twelve values are a permutation of 0..11.
const int kPageSlot[LAUNCHER_PAD_SLOTS] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
// Tokens for button numbers 0..14; launcher_pad_button_token returns NULL for any other number.
const char *const kButtonTokens[15] = {
    "A",  "B",  "X",  "Y",  "Back",   "Guide",    "Start",    "L3",
    "R3", "Lb", "Rb", "DpadUp", "DpadDown", "DpadLeft", "DpadRight",
};

// Formats only when a buffer is given, so callers may pass NULL and 0 to skip the message.
void set_message(char *message, size_t cap, const char *fmt, const char *a, const char *b) {
  if (message && cap) snprintf(message, cap, fmt, a, b);
}

// Splits text into lines at '\n'; a '\r' ending a line is dropped; no line after a final '\n'.
// A leading byte-order mark is not part of the first line (the caller keeps it in front).
std::vector<std::string> split_lines(const char *text, size_t size) {
  std::vector<std::string> lines;
  size_t pos = HovraIniBomLength(text, size);
  HovraTextLine line;
  while (HovraTextNextLine(text, size, &pos, &line)) {
    size_t n = line.length;
    // Only one trailing '\r' is dropped, so a file with CRLF endings is written back with '\n'
    // endings.
    if (n && line.start[n - 1] == '\r') n--;
    lines.emplace_back(line.start, n);
  }
  return lines;
}

// 1 for a line holding a NUL byte: malformed, read by nobody, copied back as it is.
int malformed(const std::string &line) { return HovraIniHasNul(line.data(), line.size()); }

// The section header state of a line: 0 none, 1 a header named `name`, 2 another header.
int header_kind(const std::string &line, const char *name) {
  // A line holding a NUL is never a header, so a malformed "[KeyMap]" neither opens nor closes a
  // section for the writer.
  if (malformed(line)) return 0;
  HovraIniSpan t = HovraIniTrim(line.data(), line.size()), n;
  int h = HovraIniSectionHeader(t, &n);
  if (!h) return 0;
  return h == 1 && HovraIniEquals(n, name) ? 1 : 2;
}

// 1 when the line sets `key`; *commented tells whether it is commented out.
int line_sets_key(const std::string &line, const char *key, int *commented) {
  *commented = 0;
  if (malformed(line)) return 0;
  HovraIniSpan t = HovraIniTrim(line.data(), line.size());
  // A key line behind '#' or ';' still matches, with *commented set; the writer relies on this to
  // reuse a commented-out line.
  if (t.length && (t.start[0] == '#' || t.start[0] == ';')) {
    *commented = 1;
    t = HovraIniTrimLeft(t.start + 1, t.length - 1);
  }
  HovraIniSpan k, v;
  return HovraIniKeyLine(t, &k, &v) && HovraIniEquals(k, key);
}

int is_blank_line(const std::string &line) {
  return HovraIniTrim(line.data(), line.size()).length == 0;
}

// Line-by-line reader of one section, by the game's rules for config.ini: a leading byte-order
// mark is skipped, lines holding a NUL byte or over 4,095 characters are skipped whole. Calls
// fn(key, value) for the section's key lines, value cut at the first '#' or ';' and trimmed.
// fn returns 0 to stop.
template <typename Fn>
void read_section(const char *path, const char *section, Fn fn) {
  size_t size = 0;
  char *text = launcher_read_text_file(path, &size);
  if (!text) return;
  size_t pos = HovraIniBomLength(text, size);
  HovraTextLine line;
  int inside = 0;
  while (HovraTextNextLine(text, size, &pos, &line)) {
    // Long and NUL lines are dropped before the header test, so such a header line neither opens
    // nor closes a section, matching the writer's line limit check.
    if (HovraIniLineTooLong(line.start, line.length)) continue;
    if (HovraIniHasNul(line.start, line.length)) continue;
    HovraIniSpan t = HovraIniTrim(line.start, line.length), name, key, value;
    int h = HovraIniSectionHeader(t, &name);
    if (h) {
      // Each header decides anew, so a repeated [section] is read again and any other header stops
      // reading.
      inside = h == 1 && HovraIniEquals(name, section);
      continue;
    }
    if (!inside || !HovraIniKeyLine(t, &key, &value)) continue;
    // Cuts the value at the first '#' or ';': setting length to i also ends the loop. E.g. "Ctrl+R
    // ; reset" becomes "Ctrl+R " and then "Ctrl+R" after trimming.
    for (size_t i = 0; i < value.length; i++)
      if (value.start[i] == '#' || value.start[i] == ';') value.length = i;
    // fn sees the key lines in file order; a reader that keeps overwriting ends up with the last
    // line of a repeated key.
    if (!fn(key, HovraIniTrimBlanks(value))) break;
  }
  free(text);
}

// Cuts to cap - 1 bytes and always terminates; cap must be at least 1.
void copy_span(char *out, size_t cap, HovraIniSpan s) {
  size_t n = s.length < cap - 1 ? s.length : cap - 1;
  memcpy(out, s.start, n);
  out[n] = '\0';
}

}  // namespace

const char *launcher_config_path(void) {
  return g_launcher_config_path && g_launcher_config_path[0] ? g_launcher_config_path
                                                             : "config.ini";
}

// On failure it returns NULL with *length 0; the buffer belongs to the caller, who frees it with
// free().
char *launcher_read_text_file(const char *path, size_t *length) {
  if (length) *length = 0;
  uint8_t *data = NULL;
  size_t size = 0;
  if (!path || !HovraFileReadAll(path, kMaxFileBytes, &data, &size)) return NULL;
  if (length) *length = size;
  return (char *)data;
}

// Every file the launcher's binding code writes goes through here.
int launcher_store_file(const char *path, const void *data, size_t size, char *message,
                        size_t cap) {
  // The file is replaced as a whole with the new bytes; on failure the message carries
  // HovraFileError's text.
  if (HovraFileReplace(path, NULL, data, size, NULL)) return 1;
  set_message(message, cap, "Could not save %s: %s", path, HovraFileError());
  return 0;
}

// Rewrites the file with `key = value` in section and keeps every other line's text, dropping only
// '\r' endings. It returns 1 on success and 0 with a message when the file has an overlong line,
// cannot be read, or cannot be stored.
int launcher_ini_kv_write_lines(const char *path, const char *section, const char *key,
                                const char *value, size_t max_line, char *message, size_t cap) {
  if (!path || !section || !key) return 0;
  size_t size = 0;
  char *text = launcher_read_text_file(path, &size);
  std::vector<std::string> lines;
  size_t bom = 0;
  // The writers' one line rule: a reader skips a line over the limit whole (a section header
  // too), so it would read the key written here in another section, or read another line of it.
  if (const int number = text ? HovraIniFirstLineOver(text, size, max_line) : 0) {
    char shown[1100];
    HovraIniPrintable(path, strlen(path), shown, sizeof shown);
    char limit[32];  // thousands separated, as the other messages write 4,095
    // Adds a thousands separator: e.g. 4095 becomes "4,095", with %03zu padding 95 to "095";
    // limits below 1000 print plainly.
    if (max_line >= 1000) snprintf(limit, sizeof limit, "%zu,%03zu", max_line / 1000, max_line % 1000);
    else snprintf(limit, sizeof limit, "%zu", max_line);
    if (message && cap)
      snprintf(message, cap, "Could not save %s: line %d is longer than %s characters, so the game would not read "
               "the change; nothing was written. Shorten or remove that line.", shown, number, limit);
    free(text);
    return 0;
  }
  if (text) {
    bom = HovraIniBomLength(text, size);
    lines = split_lines(text, size);
    free(text);
  } else if (errno != ENOENT) {
    set_message(message, cap, "Could not read %s: %s", path, HovraFileError());
    return 0;
  }
  // E.g. key "Reset" and value "Ctrl+R" give "Reset = Ctrl+R"; a NULL value writes "Reset = ".
  std::string entry = std::string(key) + " = " + (value ? value : "");
  if (entry.size() > kMaxKeyLine) entry.resize(kMaxKeyLine);

  // header stays lines.size() when the file has no [section] yet.
  size_t header = lines.size();
  for (size_t i = 0; i < lines.size(); i++)
    if (header_kind(lines[i], section) == 1) {
      header = i;
      break;
    }
  if (header < lines.size()) {
    size_t end = header + 1;
    while (end < lines.size() && header_kind(lines[end], section) == 0) end++;
    size_t found = end, last_text = header;
    for (size_t i = header + 1; i < end; i++) {
      int commented = 0;
      // The first line that sets the key, commented or not, is the one replaced, so "; Reset =
      // Ctrl+R" becomes an active line in place.
      if (found == end && line_sets_key(lines[i], key, &commented)) found = i;
      // last_text is the section's last non-blank line, so a new key lands right after it and
      // before the blank lines that separate sections.
      if (!is_blank_line(lines[i])) last_text = i;
    }
    if (found < end) {
      lines[found] = entry;
      // Later active lines of the key would override the one just written for the game's
      // readers, which take the last one.
      for (size_t i = end; i-- > found + 1;) {
        int commented = 0;
        if (line_sets_key(lines[i], key, &commented) && !commented)
          lines.erase(lines.begin() + (long)i);
      }
    } else {
      // If the section holds only blank lines, last_text is the header itself and the entry goes
      // right below it.
      lines.insert(lines.begin() + (long)last_text + 1, entry);
    }
  } else {
    // A new section is appended after one blank line unless the file is empty or already ends with
    // a blank line.
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    std::string h = std::string("[") + section;
    if (h.size() > kMaxHeader) h.resize(kMaxHeader);
    lines.push_back(h + "]");
    lines.push_back(entry);
  }
  // The byte-order mark is written back only if the file had one, and every line, the last
  // included, ends in '\n'.
  std::string out(bom ? "\xEF\xBB\xBF" : "");
  for (const std::string &l : lines) {
    out += l;
    out += '\n';
  }
  return launcher_store_file(path, out.data(), out.size(), message, cap);
}

int launcher_ini_kv_write_msg(const char *path, const char *section, const char *key,
                              const char *value, char *message, size_t cap) {
  // Checks lines against kHovraIniMaxLine, the readers' own limit.
  return launcher_ini_kv_write_lines(path, section, key, value, kHovraIniMaxLine, message, cap);
}

int launcher_ini_kv_write(const char *path, const char *section, const char *key,
                          const char *value) {
  // Without a message buffer a failure shows only in the 0 return.
  return launcher_ini_kv_write_msg(path, section, key, value, NULL, 0);
}

// NULL on either side compares as "".
int launcher_token_ieq(const char *a, const char *b) {
  HovraIniSpan s = {a ? a : "", a ? strlen(a) : 0};
  return HovraIniEquals(s, b ? b : "");
}

// ---------------------------------------------------------------------------------------------
// Hotkeys

const char *launcher_hotkey_key(int index) {
  // NULL outside 0..LAUNCHER_HOTKEYS-1.
  return index >= 0 && index < LAUNCHER_HOTKEYS ? kHotkeys[index].key : NULL;
}

const char *launcher_hotkey_name(int index) {
  // Gives "?" rather than NULL out of range, so a caller can print the result directly.
  return index >= 0 && index < LAUNCHER_HOTKEYS ? kHotkeys[index].name : "?";
}

// Defaults are loaded first, then each matching [KeyMap] line overwrites its label, so a repeated
// key keeps the last value and a missing key keeps the default.
void launcher_binds_read_hotkeys(launcher_model *m) {
  if (!m) return;
  for (int i = 0; i < LAUNCHER_HOTKEYS; i++)
    launcher_copy_text(m->hotkey_labels[i], LAUNCHER_LABEL_SIZE, kHotkeys[i].default_label);
  read_section(launcher_config_path(), "KeyMap", [m](HovraIniSpan key, HovraIniSpan value) {
    for (int i = 0; i < LAUNCHER_HOTKEYS; i++)
      if (HovraIniEquals(key, kHotkeys[i].key))
        copy_span(m->hotkey_labels[i], LAUNCHER_LABEL_SIZE, value);
    // Returning 1 makes read_section scan the whole section.
    return 1;
  });
}

void launcher_hotkey_text(int32_t keycode, uint16_t mods, char *out, size_t size) {
  if (!out || !size) return;
  out[0] = '\0';
  const char *name = NULL;
#if defined(HOVRA_HAVE_SDL3)
  if (keycode) name = SDL_GetKeyName((SDL_Keycode)keycode);
#endif
  // With no key name, or without SDL, out stays "" and the caller treats the hotkey as unbound.
  if (!name || !name[0]) return;
  // Mask 0x00C0 gives "Ctrl+", 0x0300 "Alt+" and 0x0003 "Shift+", always in that order, so Shift
  // with P gives "Shift+P". The output is capped at 64 bytes even when size is larger.
  snprintf(out, size < 64 ? size : 64, "%s%s%s%s", (mods & 0x00C0) ? "Ctrl+" : "",
           (mods & 0x0300) ? "Alt+" : "", (mods & 0x0003) ? "Shift+" : "", name);
}

void launcher_binds_set_hotkey(launcher_model *m, int index, int32_t keycode, uint16_t mods) {
  if (!m || index < 0 || index >= LAUNCHER_HOTKEYS) return;
  char value[64];
  launcher_hotkey_text(keycode, mods, value, sizeof value);
  // read_section would cut such a value at the '#' or ';', so it is refused before writing and the
  // old label stays.
  if (strpbrk(value, "#;")) {
    snprintf(m->message, sizeof m->message,
             "%s cannot be a shortcut: config.ini reads '#' and ';' as comments.", value);
    return;
  }
  // On a failed write m->message holds the reason and the label stays unchanged, so the model
  // never shows a binding the file lacks.
  if (!launcher_ini_kv_write_msg(launcher_config_path(), "KeyMap", kHotkeys[index].key, value,
                                 m->message, sizeof m->message))
    return;
  // An empty chord is written as an empty value and shown as "(unbound)".
  launcher_copy_text(m->hotkey_labels[index], LAUNCHER_LABEL_SIZE,
                     value[0] ? value : "(unbound)");
}

// ---------------------------------------------------------------------------------------------
// Gamepad map

void launcher_gamepad_map_read(int player_index, launcher_pad_slots out) {
  // Defaults go in first, so a short or missing line leaves the later slots at their defaults.
  for (int i = 0; i < LAUNCHER_PAD_SLOTS; i++)
    launcher_copy_text(out[i], LAUNCHER_PAD_TOKEN_SIZE, kPadDefaults[i]);
  // player_index 1 reads ControlsP2; any other value reads Controls.
  const char *want = player_index == 1 ? "ControlsP2" : "Controls";
  read_section(launcher_config_path(), "GamepadMap", [&](HovraIniSpan key, HovraIniSpan value) {
    // Return 1 skips other keys; the first matching line ends the read (return 0), so unlike the
    // hotkeys, the first line of a repeated key wins here.
    if (!HovraIniEquals(key, want)) return 1;
    int slot = 0;
    size_t i = 0;
    // E.g. "A,,B, X" fills slots 0..2 with "A", "B", "X" and leaves the rest at their defaults;
    // pieces past the twelfth are ignored.
    while (i < value.length && slot < LAUNCHER_PAD_SLOTS) {
      while (i < value.length && value.start[i] == ',') i++;  // runs of commas are one
      if (i >= value.length) break;
      size_t start = i;
      while (i < value.length && value.start[i] != ',') i++;
      HovraIniSpan piece = HovraIniTrimBlanks(HovraIniSpan{value.start + start, i - start});
      copy_span(out[slot++], LAUNCHER_PAD_TOKEN_SIZE, piece);
    }
    return 0;
  });
}

void launcher_gamepad_map_read_display(int player_index, launcher_pad_slots out) {
  launcher_pad_slots file;
  launcher_gamepad_map_read(player_index, file);
  // out[i] is page button i, taken from file slot kPageSlot[i].
  for (int i = 0; i < LAUNCHER_PAD_SLOTS; i++) memcpy(out[i], file[kPageSlot[i]], sizeof out[i]);
}

int launcher_gamepad_map_write(int second_player, const launcher_pad_slots slots, char *message,
                               size_t cap) {
  std::string line;
  for (int i = 0; i < LAUNCHER_PAD_SLOTS; i++) {
    line += slots[i];
    if (i + 1 < LAUNCHER_PAD_SLOTS) line += ", ";
  }
  // An overlong line is cut to the limit, possibly in the middle of a token.
  if (line.size() > kMaxKeyLine) line.resize(kMaxKeyLine);
  return launcher_ini_kv_write_msg(launcher_config_path(), "GamepadMap",
                                   second_player ? "ControlsP2" : "Controls", line.c_str(),
                                   message, cap);
}

int launcher_gamepad_map_reset(int player_index, char *message, size_t cap) {
  launcher_pad_slots slots;
  for (int i = 0; i < LAUNCHER_PAD_SLOTS; i++)
    launcher_copy_text(slots[i], LAUNCHER_PAD_TOKEN_SIZE, kPadDefaults[i]);
  // Writes the defaults in file order: player_index 0 writes Controls and any other value writes
  // ControlsP2.
  return launcher_gamepad_map_write(player_index != 0, slots, message, cap);
}

int launcher_pad_page_slot(int page_button) {
  // -1 outside 0..LAUNCHER_PAD_SLOTS-1.
  return page_button >= 0 && page_button < LAUNCHER_PAD_SLOTS ? kPageSlot[page_button] : -1;
}

const char *launcher_pad_button_token(int button) {
  return button >= 0 && button < 15 ? kButtonTokens[button] : NULL;
}

void launcher_pad_button_label(const char *token, char out[LAUNCHER_LABEL_SIZE]) {
  // File tokens and their aliases share labels, e.g. both "Lb" and "L1" show as "L1".
  static const char *const kLabels[][2] = {
      {"DpadUp", "D-Pad Up"}, {"DpadDown", "D-Pad Down"}, {"DpadLeft", "D-Pad Left"},
      {"DpadRight", "D-Pad Right"}, {"Back", "Back"}, {"Guide", "Guide"}, {"Start", "Start"},
      {"L1", "L1"}, {"Lb", "L1"}, {"R1", "R1"}, {"Rb", "R1"}, {"L2", "L2"}, {"R2", "R2"},
      {"L3", "L3"}, {"R3", "R3"},
  };
  if (!out) return;
  // A NULL or empty token shows as "(unbound)", the same text the hotkeys use.
  if (!token || !token[0]) {
    launcher_copy_text(out, LAUNCHER_LABEL_SIZE, "(unbound)");
    return;
  }
  for (const auto &l : kLabels)
    if (launcher_token_ieq(token, l[0])) {
      launcher_copy_text(out, LAUNCHER_LABEL_SIZE, l[1]);
      return;
    }
  // A token with no entry, such as "A", is shown as it is.
  launcher_copy_text(out, LAUNCHER_LABEL_SIZE, token);
}
