// The genesis store ([input.p1] and [input.p2] of settings.ini) and the Game Boy store
// ("keyboard.<button>.0" lines of runtime_prefs.ini).
#include "launcher/stores/genesis_gb_binds.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/ini.h"
#include "launcher/stores/store_text.h"

using namespace pnk_store;

namespace {

// ---- Genesis ----

const char *const kGenesisButtons[PNK_GENESIS_BUTTONS] = {
    "Up", "Down", "Left", "Right", "A", "B", "C", "Start", "X", "Y", "Z", "Mode"};
// Default keyboard scancodes, with row 0 for player 1 and row 1 for player 2, in kGenesisButtons
// order; genesis_defaults and reset copy them.
const int kGenesisKeys[PNK_GENESIS_PLAYERS][PNK_GENESIS_BUTTONS] = {
    {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42},
    {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56},
};
// Default gamepad button number for each button. Both players share this row, and it is stored as
// kind 1 sources.
const int kGenesisPadButtons[PNK_GENESIS_BUTTONS] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};

// Kind 0 is none, 1 is a button with index and 2 is an axis with index; direction is -1 or +1 only
// for kind 2 and 0 otherwise.
struct PadSource {
  int kind, index, direction;
};

// The in-memory tables that every getter reads and every setter changes before the player's
// section is rewritten.
int g_gen_keys[PNK_GENESIS_PLAYERS][PNK_GENESIS_BUTTONS];
PadSource g_gen_pads[PNK_GENESIS_PLAYERS][PNK_GENESIS_BUTTONS];
// Set as soon as init starts, so the file is read at most once, even when it was missing or
// unreadable.
int g_gen_loaded;
// The result of that one read; lines_to_rewrite asks may_write about it before any rewrite.
LoadState g_gen_load;

const char *genesis_path(const char *path) { return path && path[0] ? path : "settings.ini"; }

void genesis_defaults(unsigned player) {
  for (int b = 0; b < PNK_GENESIS_BUTTONS; b++) {
    g_gen_keys[player][b] = kGenesisKeys[player][b];
    g_gen_pads[player][b] = {1, kGenesisPadButtons[b], 0};
  }
}

// The path counts only on the first call; later calls keep the table loaded from the first path,
// whatever path they pass.
void genesis_ensure(const char *path) {
  if (!g_gen_loaded) pnk_genesis_binds_init(path);
}

// Lines of a file with one trailing CR removed from each.
int read_lines_crlf(const char *path, std::vector<std::string> *lines) {
  // The found code is passed on unchanged, so the caller still tells a missing file from an
  // unreadable one.
  int found = read_lines(path, lines);
  for (std::string &l : *lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  return found;
}

// The lines of a file about to be rewritten: 1, or 0 (the refusal as the last error) when its
// last load or this reading failed for any reason but its absence.
int lines_to_rewrite(const LoadState &load, const char *path, std::vector<std::string> *lines) {
  // A file whose load failed for a reason other than absence is never rewritten, since its unread
  // lines would be lost.
  if (!may_write(load, path)) return 0;
  // A missing file counts as readable with no lines, so the rewrite creates it with just the new
  // section.
  if (read_lines_crlf(path, lines) != kFileUnreadable) return 1;
  return refuse_unread(path, HovraFileError());
}

// Leading blanks go through skip_blanks and trailing space, tab, CR and LF are cut, so "  42\r"
// becomes "42".
std::string trim_value(const std::string &s) {
  std::string t = skip_blanks(s);
  size_t n = t.size();
  while (n && (t[n - 1] == ' ' || t[n - 1] == '\t' || t[n - 1] == '\r' || t[n - 1] == '\n')) n--;
  return t.substr(0, n);
}

// Sets "key = value" lines in the section [header] of the lines: each replaces the first line
// in the section that sets the same key, or goes after the section's last non-blank line; a
// missing section is appended with its lines.
void set_section_lines(std::vector<std::string> *lines, const std::string &header,
                       const std::vector<std::pair<std::string, std::string>> &entries) {
  // The header matches as a prefix of a line after its leading blanks; start stays at size() when
  // no line matches.
  size_t start = lines->size();
  for (size_t i = 0; i < lines->size(); i++)
    if (skip_blanks((*lines)[i]).compare(0, header.size(), header) == 0) {
      start = i;
      break;
    }
  if (start == lines->size()) {
    // A blank line separates the new section from a non-empty last line.
    if (!lines->empty() && !lines->back().empty()) lines->emplace_back();
    lines->push_back(header);
    for (const auto &e : entries) lines->push_back(e.first + " = " + e.second);
    return;
  }
  // The section end is found again for each entry because an insert by the previous entry moves
  // the following lines down.
  for (const auto &e : entries) {
    size_t end = start + 1;
    while (end < lines->size() && skip_blanks((*lines)[end]).compare(0, 1, "[") != 0) end++;
    size_t found = end, last_text = start;
    for (size_t i = start + 1; i < end; i++) {
      // Only the first line that sets the key is replaced; later duplicates in the section keep
      // their text.
      if (found == end && line_sets((*lines)[i], e.first)) found = i;
      if (!trim((*lines)[i]).empty()) last_text = i;
    }
    std::string line = e.first + " = " + e.second;
    if (found < end) (*lines)[found] = line;
    else lines->insert(lines->begin() + (long)last_text + 1, line);
  }
}

// ---- Game Boy ----

const char *const kGbButtons[PNK_GB_BUTTONS] = {"up", "down", "left", "right",
                                                "a",  "b",    "start", "select"};
// Default Game Boy scancodes in kGbButtons order; init and reset copy them whole.
const int kGbDefaults[PNK_GB_BUTTONS] = {82, 81, 80, 79, 29, 27, 40, 42};
int g_gb_keys[PNK_GB_BUTTONS];
// Set by init even for a NULL path, so a NULL path keeps the defaults without a read.
int g_gb_loaded;
LoadState g_gb_load;

void gb_ensure(const char *path) {
  if (!g_gb_loaded) pnk_gb_binds_init(path);
}

}  // namespace

// NULL or unknown names give -1; init relies on this to skip lines for unknown buttons.
int pnk_genesis_button_index(const char *name) {
  if (!name) return -1;
  for (int b = 0; b < PNK_GENESIS_BUTTONS; b++)
    if (strcmp(name, kGenesisButtons[b]) == 0) return b;
  return -1;
}

// Both players get their defaults first, so any button without a valid line in the file keeps its
// default.
void pnk_genesis_binds_init(const char *path) {
  genesis_defaults(0);
  genesis_defaults(1);
  g_gen_loaded = 1;
  std::vector<std::string> lines;
  int found = read_lines(genesis_path(path), &lines);
  note_load(&g_gen_load, genesis_path(path), found);
  // A missing or unreadable file leaves the defaults; nothing is created here.
  if (found != kFileRead) return;
  int player = -1;
  for (const std::string &raw : lines) {
    // Lines longer than 511 characters are skipped whole.
    if (raw.size() > 511) continue;
    std::string line = trim_right(skip_blanks(raw));
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[' && line.find(']') != std::string::npos) {
      std::string name = line.substr(1, line.find(']') - 1);
      // Any other section sets player to -1, so its key lines are ignored until the next
      // [input.p1] or [input.p2].
      player = name == "input.p1" ? 0 : name == "input.p2" ? 1 : -1;
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos || player < 0) continue;
    std::string key = trim_right(skip_blanks(line.substr(0, eq)));
    std::string value = trim_value(line.substr(eq + 1));
    if (key.compare(0, 4, "key.") == 0) {
      int b = pnk_genesis_button_index(key.c_str() + 4);
      // strtol gives 0 for a value with no digits, so "key.Up = x" stores scancode 0.
      if (b >= 0) g_gen_keys[player][b] = (int)strtol(value.c_str(), NULL, 10);
    } else if (key.compare(0, 4, "pad.") == 0) {
      int b = pnk_genesis_button_index(key.c_str() + 4);
      if (b < 0) continue;
      PadSource &s = g_gen_pads[player][b];
      // The source is cleared first, so a value that is neither "button:" nor "axis:" (such as
      // "none") leaves kind 0.
      s = {0, 0, 0};
      if (value.compare(0, 7, "button:") == 0) {
        s = {1, (int)strtol(value.c_str() + 7, NULL, 10), 0};
      } else if (value.compare(0, 5, "axis:") == 0) {
        // The index is read after "axis:" and the direction from the character after the last
        // colon. "axis:2:-" gives {2, 2, -1}; in "axis:2" the last colon is the one at 4, the next
        // character is '2', and the direction is +1.
        size_t last = value.rfind(':');
        int negative = last + 1 < value.size() && value[last + 1] == '-';
        s = {2, (int)strtol(value.c_str() + 5, NULL, 10), negative ? -1 : 1};
      }
    }
  }
}

// An out-of-range player or button returns 0 without loading the file.
int pnk_genesis_binds_get_key(const char *path, unsigned player, unsigned button) {
  if (player >= PNK_GENESIS_PLAYERS || button >= PNK_GENESIS_BUTTONS) return 0;
  genesis_ensure(path);
  return g_gen_keys[player][button];
}

void pnk_genesis_binds_get_pad(const char *path, unsigned player, unsigned button, int *kind,
                               int *index, int *direction) {
  // Out of range, the outputs get kind 0, index 0 and direction 0, and the file is not loaded.
  PadSource s = {0, 0, 0};
  if (player < PNK_GENESIS_PLAYERS && button < PNK_GENESIS_BUTTONS) {
    genesis_ensure(path);
    s = g_gen_pads[player][button];
  }
  if (kind) *kind = s.kind;
  if (index) *index = s.index;
  if (direction) *direction = s.direction;
}

void pnk_genesis_binds_set_key(const char *path, unsigned player, unsigned button, int scancode) {
  if (player >= PNK_GENESIS_PLAYERS || button >= PNK_GENESIS_BUTTONS) return;
  genesis_ensure(path);
  g_gen_keys[player][button] = scancode;
  // Every change rewrites the player's whole section of 24 lines, not just the one key.
  pnk_genesis_binds_write(path, player);
}

void pnk_genesis_binds_set_pad(const char *path, unsigned player, unsigned button, int kind,
                               int index, int direction) {
  if (player >= PNK_GENESIS_PLAYERS || button >= PNK_GENESIS_BUTTONS) return;
  genesis_ensure(path);
  // Direction is forced to -1 or +1 for axes and to 0 for every other kind, so the stored source
  // always matches the file form written below.
  g_gen_pads[player][button] = {kind, index, kind == 2 ? (direction < 0 ? -1 : 1) : 0};
  pnk_genesis_binds_write(path, player);
}

void pnk_genesis_binds_reset(const char *path, unsigned player) {
  if (player >= PNK_GENESIS_PLAYERS) return;
  genesis_ensure(path);
  genesis_defaults(player);
  pnk_genesis_binds_write(path, player);
}

int pnk_genesis_binds_write(const char *path, unsigned player) {
  if (player >= PNK_GENESIS_PLAYERS) return 0;
  path = genesis_path(path);
  std::vector<std::string> lines;
  // A refused read leaves the file untouched; the table keeps the change and 0 is returned.
  if (!lines_to_rewrite(g_gen_load, path, &lines)) return 0;
  std::vector<std::pair<std::string, std::string>> entries;
  // The twelve key lines come first, then the twelve pad lines, all in button order.
  for (int b = 0; b < PNK_GENESIS_BUTTONS; b++)
    entries.emplace_back(std::string("key.") + kGenesisButtons[b],
                         std::to_string(g_gen_keys[player][b]));
  char field[48];
  for (int b = 0; b < PNK_GENESIS_BUTTONS; b++) {
    const PadSource &s = g_gen_pads[player][b];
    if (s.kind == 1) snprintf(field, sizeof field, "button:%d", s.index);
    else if (s.kind == 2) snprintf(field, sizeof field, "axis:%d:%c", s.index, s.direction < 0 ? '-' : '+');
    else snprintf(field, sizeof field, "none");
    entries.emplace_back(std::string("pad.") + kGenesisButtons[b], field);
  }
  // Player 0 writes "[input.p1]" and player 1 writes "[input.p2]".
  set_section_lines(&lines, "[input.p" + std::to_string(player + 1) + "]", entries);
  return write_text(path, join_lines(lines));
}

void pnk_gb_binds_init(const char *path) {
  memcpy(g_gb_keys, kGbDefaults, sizeof g_gb_keys);
  g_gb_loaded = 1;
  std::vector<std::string> lines;
  // A NULL path returns before note_load, so g_gb_load stays as it was.
  if (!path) return;
  int found = read_lines(path, &lines);
  note_load(&g_gb_load, path, found);
  if (found != kFileRead) return;
  for (const std::string &raw : lines) {
    // Lines over the shared keybinds line limit are skipped.
    if (HovraIniLineOver(raw.data(), raw.size(), kHovraKeybindsMaxLine)) continue;
    std::string line = skip_blanks(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The key gets no left trim beyond the whole line's, and the value is trimmed on both sides,
    // so "keyboard.a.0 = key:29" matches.
    std::string key = trim_right(line.substr(0, eq));
    std::string value = trim_right(skip_blanks(line.substr(eq + 1)));
    for (int b = 0; b < PNK_GB_BUTTONS; b++) {
      if (key != std::string("keyboard.") + kGbButtons[b] + ".0") continue;
      // A "key:N" value sets N and "none" sets 0; any other value leaves the button's key
      // unchanged.
      if (value.compare(0, 4, "key:") == 0) g_gb_keys[b] = (int)strtol(value.c_str() + 4, NULL, 10);
      else if (value == "none") g_gb_keys[b] = 0;
    }
  }
}

// Out-of-range buttons return 0 without loading.
int pnk_gb_binds_get(const char *path, unsigned button) {
  if (button >= PNK_GB_BUTTONS) return 0;
  gb_ensure(path);
  return g_gb_keys[button];
}

void pnk_gb_binds_set(const char *path, unsigned button, int scancode) {
  if (button >= PNK_GB_BUTTONS) return;
  gb_ensure(path);
  g_gb_keys[button] = scancode;
  // With a NULL path the change stays in memory only.
  if (path) pnk_gb_binds_write(path);
}

void pnk_gb_binds_reset(const char *path) {
  gb_ensure(path);
  memcpy(g_gb_keys, kGbDefaults, sizeof g_gb_keys);
  if (path) pnk_gb_binds_write(path);
}

// Only the eight "keyboard.<button>.0" lines change; every other line keeps its text.
int pnk_gb_binds_write(const char *path) {
  if (!path || !path[0]) return 0;
  std::vector<std::string> lines;
  if (!lines_to_rewrite(g_gb_load, path, &lines)) return 0;
  for (int b = 0; b < PNK_GB_BUTTONS; b++) {
    std::string key = std::string("keyboard.") + kGbButtons[b] + ".0";
    // Key 0 is written as "=none", which init reads back as 0; the file form has no spaces around
    // '='.
    std::string line = key + (g_gb_keys[b] ? "=key:" + std::to_string(g_gb_keys[b]) : "=none");
    size_t i = 0;
    while (i < lines.size() && !line_sets(lines[i], key)) i++;
    if (i < lines.size()) lines[i] = line;
    else lines.push_back(line);
  }
  return write_text(path, join_lines(lines));
}
