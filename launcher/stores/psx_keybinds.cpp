// The psx keyboard store: keybinds.ini in the five-player layout.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/keynames.h"
#include "launcher/stores/psx_binds.h"
#include "base/ini.h"
#include "launcher/stores/store_text.h"

using namespace pnk_store;

namespace {

// Indexed by input number in the enum's order; the parser matches lower-cased keys against these
// and the writer emits the lines in this order.
const char *const kInputKeys[PNK_PSX_INPUTS] = {
    "up",     "down",    "left",    "right",    "triangle", "circle", "cross",    "square",
    "l1",     "l2",      "r1",      "r2",       "l3",       "r3",     "start",    "select",
    "ls_up",  "ls_down", "ls_left", "ls_right", "rs_up",    "rs_down", "rs_left", "rs_right",
};

// Copied whole into every player by set_defaults and pnk_psx_binds_reset; the zeros leave the
// right stick unbound, and alternates always start at 0.
const int kDefaultKeys[PNK_PSX_INPUTS] = {
    82, 81, 80, 79,  // the arrows
    4,  22, 27, 29,  // A S X Z
    20, 8,  26, 21,  // Q E W R
    23, 28,          // T Y
    40, 229,         // Return, Right Shift
    82, 81, 80, 79,  // the left stick on the arrows too
    0,  0,  0,  0,
};

// Lines the reader takes; a longer line is skipped whole.
const size_t kMaxLine = kHovraKeybindsMaxLine;

// Key codes per player and input, 0 for unbound; an alternate is written after a comma only when
// it is nonzero.
int g_primary[PNK_PSX_PLAYERS][PNK_PSX_INPUTS];
int g_alternate[PNK_PSX_PLAYERS][PNK_PSX_INPUTS];
// Set by init whatever the read gave, so ensure_loaded runs init at most once and its later calls
// use these tables whatever path they pass.
int g_loaded;
LoadState g_load;

// Called before parsing, so inputs the file lacks keep their defaults, and again when init rejects
// the file.
void set_defaults() {
  for (int p = 0; p < PNK_PSX_PLAYERS; p++) {
    memcpy(g_primary[p], kDefaultKeys, sizeof kDefaultKeys);
    memset(g_alternate[p], 0, sizeof g_alternate[p]);
  }
}

void ensure_loaded(const char *path) {
  if (!g_loaded) pnk_psx_binds_init(path);
}

const char *path_or_default(const char *path) { return path && path[0] ? path : "keybinds.ini"; }

int input_of(const std::string &key) {
  for (int i = 0; i < PNK_PSX_INPUTS; i++)
    if (key == kInputKeys[i]) return i;
  return -1;
}

// The inputs only this layout has: a file that binds none of them is not one of ours.
int is_layout_input(int input) {
  // Triangle through L1 are inputs 4..8, then R1, then the eight stick directions from 16 on; a
  // file with only "up" or "l2" lines does not count.
  return (input >= PNK_PSX_TRIANGLE && input <= PNK_PSX_L1) || input == PNK_PSX_R1 ||
         input >= PNK_PSX_LS_UP;
}

}  // namespace

const char *pnk_psx_input_key(unsigned input) {
  return input < PNK_PSX_INPUTS ? kInputKeys[input] : NULL;
}

int pnk_psx_key_from_name(const char *text) {
  // SDL's names are tried first on the text as given; only then do the lower-cased first 31
  // characters go through the aliases, so "none" and unknown text both give 0.
  if (!text || !text[0]) return 0;
  int code = g_hovra_key_names->scancode_from_name(text);
  if (code > 0) return code;
  std::string t = lower(cut(text, 31));
  static const struct {
    const char *name;
    int code;
  } kAliases[] = {
      {"enter", 40},  {"return", 40},    {"tab", 43},    {"space", 44},     {"lshift", 225},
      {"rshift", 229}, {"lctrl", 224},   {"rctrl", 228}, {"lalt", 226},     {"ralt", 230},
      {"backslash", 49}, {"escape", 41}, {"esc", 41},    {"backspace", 42}, {"none", 0},
      {"lmb", 513},   {"mmb", 514},      {"rmb", 515},
  };
  for (const auto &a : kAliases)
    if (t == a.name) return a.code;
  // "mouse3" gives 513 + 2 = 515, the same code as "rmb"; "mouse0", "mouse6" or "mouse12" fall
  // through to 0.
  if (t.size() == 6 && t.compare(0, 5, "mouse") == 0 && t[5] >= '1' && t[5] <= '5')
    return 513 + (t[5] - '1');
  return 0;
}

const char *pnk_psx_key_name(int code) {
  static const char *const kMouse[5] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};
  if (code >= 513 && code <= 517) return kMouse[code - 513];
  // A code of 0 or below, or one with no name, is written as "None", which pnk_psx_key_from_name
  // reads back as 0.
  const char *name = code > 0 ? g_hovra_key_names->scancode_name(code) : NULL;
  return name && name[0] ? name : "None";
}

int pnk_psx_binds_init(const char *path) {
  path = path_or_default(path);
  set_defaults();
  std::vector<std::string> lines;
  int layout_lines = 0;
  int found = read_lines(path, &lines);
  note_load(&g_load, path, found);
  if (found == kFileRead) {
    int player = -1;
    for (const std::string &raw : lines) {
      if (HovraIniLineOver(raw.data(), raw.size(), kMaxLine)) continue;
      std::string line = trim(raw);
      if (line.empty() || line[0] == '#' || line[0] == ';') continue;
      // An unterminated header takes the rest of the line. Only player1..player5 select a player;
      // any other section, "player0" or "player6" included, sets -1 so its lines are skipped until
      // the next header. The size bound allows at most five digits, and "player01" still means
      // player 1.
      if (line[0] == '[') {
        size_t close = line.find(']');
        std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        player = -1;
        if (name.size() > 6 && name.compare(0, 6, "player") == 0 &&
            name.find_first_not_of("0123456789", 6) == std::string::npos && name.size() < 12) {
          long n = strtol(name.c_str() + 6, NULL, 10);
          if (n >= 1 && n <= PNK_PSX_PLAYERS) player = (int)n - 1;
        }
        continue;
      }
      size_t eq = line.find('=');
      if (eq == std::string::npos || player < 0) continue;
      int input = input_of(lower(trim_right(line.substr(0, eq))));
      if (input < 0) continue;
      // "up = A, B" splits at the first comma; without one the alternate is empty and reads as 0,
      // so every line sets both slots and a repeated line wins over an earlier one.
      std::string value = trim(line.substr(eq + 1)), alternate;
      size_t comma = value.find(',');
      if (comma != std::string::npos) {
        alternate = trim(value.substr(comma + 1));
        value = trim(value.substr(0, comma));
      }
      g_primary[player][input] = pnk_psx_key_from_name(value.c_str());
      g_alternate[player][input] = pnk_psx_key_from_name(alternate.c_str());
      // Counted for the line's presence, not its value, so "triangle = None" still marks the file
      // as this layout.
      if (is_layout_input(input)) layout_lines++;
    }
  }
  g_loaded = 1;
  if (layout_lines > 0) {
    for (int p = 0; p < PNK_PSX_PLAYERS; p++) {
      int any = 0;
      for (int i = 0; i < PNK_PSX_INPUTS; i++) any |= g_primary[p][i] != 0;
      // Restores only that player's primaries in memory; alternates are kept and the file is not
      // rewritten here.
      if (!any) memcpy(g_primary[p], kDefaultKeys, sizeof kDefaultKeys);
    }
    return 1;
  }
  // Missing, empty or in another layout: the defaults replace it. A file that exists but cannot
  // be read is left alone (the defaults stay in memory).
  set_defaults();
  return found == kFileUnreadable ? 0 : pnk_psx_keybinds_write(path);
}

int pnk_psx_binds_get(const char *path, unsigned player, unsigned input) {
  return pnk_psx_binds_get_slot(path, player, input, 0);
}

int pnk_psx_binds_get_slot(const char *path, unsigned player, unsigned input, int slot) {
  // The range check comes before the load, so an out-of-range call reads no file; slot 1 is the
  // alternate and every other value, 0, 2 or -1, the primary.
  if (player >= PNK_PSX_PLAYERS || input >= PNK_PSX_INPUTS) return 0;
  ensure_loaded(path);
  return slot == 1 ? g_alternate[player][input] : g_primary[player][input];
}

void pnk_psx_binds_set(const char *path, unsigned player, unsigned input, int code) {
  pnk_psx_binds_set_slot(path, player, input, 0, code);
}

void pnk_psx_binds_set_slot(const char *path, unsigned player, unsigned input, int slot,
                            int code) {
  if (player >= PNK_PSX_PLAYERS || input >= PNK_PSX_INPUTS) return;
  ensure_loaded(path);
  (slot == 1 ? g_alternate : g_primary)[player][input] = code;
  pnk_psx_keybinds_write(path);
}

int pnk_psx_binds_save(const char *path) {
  ensure_loaded(path);
  return pnk_psx_keybinds_write(path);
}

void pnk_psx_binds_reset(const char *path, unsigned player) {
  if (player >= PNK_PSX_PLAYERS) return;
  ensure_loaded(path);
  memcpy(g_primary[player], kDefaultKeys, sizeof kDefaultKeys);
  memset(g_alternate[player], 0, sizeof g_alternate[player]);
  pnk_psx_keybinds_write(path);
}

// Rebuilds the whole file from the tables, so comments and lines outside the five player sections
// are not kept; each name is padded to nine columns before " = ".
int pnk_psx_keybinds_write(const char *path) {
  std::string out =
      "# DiscWeaver Keyboard Keybinds (keyboard -> DualShock).\n"
      "# Written by the panekit launcher library, in the format of the game's own key-binds code;\n"
      "# also read/regenerated by the game's own runtime. Edit values and\n"
      "# restart, or rebind live in the launcher's Controls page.\n"
      "# Use SDL key names, or \"None\" to leave an input unbound.\n"
      "\n";
  char line[160];
  for (int p = 0; p < PNK_PSX_PLAYERS; p++) {
    snprintf(line, sizeof line, "[player%d]\n", p + 1);
    out += line;
    for (int i = 0; i < PNK_PSX_INPUTS; i++) {
      if (g_alternate[p][i])
        snprintf(line, sizeof line, "%-9s = %s, %s\n", kInputKeys[i],
                 pnk_psx_key_name(g_primary[p][i]), pnk_psx_key_name(g_alternate[p][i]));
      else
        snprintf(line, sizeof line, "%-9s = %s\n", kInputKeys[i], pnk_psx_key_name(g_primary[p][i]));
      out += line;
    }
    out += "\n";
  }
  // write_checked gets the load state, so a file that was unreadable at load stays untouched.
  return write_checked(g_load, path_or_default(path), out);
}
