// The psx gamepad profiles store: input.ini's [gamepads], [mapping] and [mapping.<guid>]
// sections. Every other section of the file belongs to the game's runtime and is kept.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL_gamepad.h>
#endif

#include "base/fileio.h"
#include "launcher/stores/psx_binds.h"
#include "launcher/stores/store_text.h"

using namespace pnk_store;

namespace {

// Character limits applied with cut; a line longer than kMaxLine is skipped at load.
const size_t kTokenMax = 47, kKeyMax = 39, kNameMax = 63, kPathMax = 1023, kMaxLine = 255;

// Per input in the enum's order; new profiles, reset, the d-pad repair and the label's last
// fallback all use these.
const char *const kDefaultTokens[PNK_PSX_INPUTS] = {
    "dpup",         "dpdown",       "dpleft",        "dpright",       "y",       "b",
    "a",            "x",            "leftshoulder",  "lefttrigger",   "rightshoulder",
    "righttrigger", "leftstick",    "rightstick",    "start",         "back",    "lefty-",
    "lefty+",       "leftx-",       "leftx+",        "righty-",       "righty+", "rightx-",
    "rightx+",
};

// One token per input; empty means unbound and is written as "none".
struct Mapping {
  std::string token[PNK_PSX_INPUTS];
};

// in_use marks a taken slot; a deleted profile is reset to Profile{}. custom stops remember from
// replacing a nonempty name; deadzone is a percent.
struct Profile {
  int in_use;
  std::string key, name;
  int custom;
  int deadzone;
  Mapping map;
};

// The [mapping] section; its nonempty tokens seed each profile obtain creates.
Mapping g_shared;
Profile g_profiles[PNK_PSX_PAD_PROFILES];
std::string g_path;
int g_loaded;
LoadState g_load;

void default_mapping(Mapping *m) {
  for (int i = 0; i < PNK_PSX_INPUTS; i++) m->token[i] = kDefaultTokens[i];
}

Profile *find(const char *key) {
  if (!key || !key[0]) return NULL;
  for (Profile &p : g_profiles)
    if (p.in_use && p.key == key) return &p;
  return NULL;
}

// Returns the existing profile, else fills the first free slot: deadzone 10, the key cut to 39
// characters, default tokens overlaid by the shared mapping's nonempty ones. NULL for an empty key
// or when all 16 slots are taken.
Profile *obtain(const std::string &key) {
  if (key.empty()) return NULL;
  if (Profile *p = find(key.c_str())) return p;
  for (Profile &p : g_profiles) {
    if (p.in_use) continue;
    p = Profile{};
    p.in_use = 1;
    p.deadzone = 10;
    p.key = cut(key, kKeyMax);
    default_mapping(&p.map);
    for (int i = 0; i < PNK_PSX_INPUTS; i++)
      if (!g_shared.token[i].empty()) p.map.token[i] = g_shared.token[i];
    return &p;
  }
  return NULL;
}

// The key matches case-insensitively; the value keeps only its first source, so "A, dpup" becomes
// "a", and "none" or "disabled" clears the input. An unknown key changes nothing.
void map_set_key(Mapping *m, const std::string &key, const std::string &value) {
  std::string k = lower(cut(key, 31));
  int input = -1;
  for (int i = 0; i < PNK_PSX_INPUTS; i++)
    if (k == pnk_psx_input_key((unsigned)i)) input = i;
  if (input < 0) return;
  std::string v = cut(value, kTokenMax);
  size_t comma = v.find(',');
  if (comma != std::string::npos) v.resize(comma);
  v = lower(trim(v));
  if (v == "none" || v == "disabled") v.clear();
  m->token[input] = v;
}

// Gives a d-pad direction its own button back when another direction still holds that button
// as its default; 1 when something changed.
int repair_dpad(Mapping *m) {
  // If up holds "dpdown" while down still holds "dpdown", its default, up gets "dpup" back; once
  // down is remapped elsewhere, up keeps "dpdown".
  int changed = 0;
  for (int d = PNK_PSX_UP; d <= PNK_PSX_RIGHT; d++) {
    const std::string &t = m->token[d];
    if (t.empty() || t == kDefaultTokens[d]) continue;
    for (int o = PNK_PSX_UP; o <= PNK_PSX_RIGHT; o++)
      if (o != d && t == kDefaultTokens[o] && m->token[o] == kDefaultTokens[o]) {
        m->token[d] = kDefaultTokens[d];
        changed = 1;
        break;
      }
  }
  return changed;
}

int clamp_percent(long v) { return v < 0 ? 0 : v > 100 ? 100 : (int)v; }

int owned_section(const std::string &name) {
  return name == "gamepads" || name == "mapping" || name.compare(0, 8, "mapping.") == 0;
}

// The lower-cased section name of a header line (already trimmed), or 0 when it is none.
int header_name(const std::string &line, std::string *name) {
  if (line.empty() || line[0] != '[') return 0;
  size_t close = line.find(']');
  *name = lower(cut(line.substr(1, close == std::string::npos ? std::string::npos : close - 1), 95));
  return 1;
}

void append_mapping(std::string *out, const Mapping &m) {
  char line[96];
  for (int i = 0; i < PNK_PSX_INPUTS; i++) {
    snprintf(line, sizeof line, "%-9s = %s\n", pnk_psx_input_key((unsigned)i),
             m.token[i].empty() ? "none" : m.token[i].c_str());
    *out += line;
  }
  *out += "\n";
}

void write_file() {
  std::vector<std::string> lines, kept;
  // may_write checks the load state; the file is then read again so the foreign sections are kept
  // as they are now, not as they were at load.
  if (!may_write(g_load, g_path.c_str())) return;
  int found = read_lines(g_path.c_str(), &lines);
  if (found == kFileUnreadable) {  // its foreign sections would be lost
    refuse_unread(g_path.c_str(), HovraFileError());
    return;
  }
  if (found == kFileRead) {
    int skipping = 0;
    // Keeps each line outside the owned sections, lines before the first header included; blank
    // lines are dropped, and each header decides whether the lines after it are skipped.
    for (const std::string &l : lines) {
      if (l.empty()) continue;
      std::string name;
      if (header_name(trim(l), &name)) skipping = owned_section(name);
      if (!skipping) kept.push_back(l);
    }
  }
  std::string out;
  // With nothing kept, as for a missing file or one holding only owned sections, a fixed template
  // with a [controller] section comes first.
  if (!kept.empty()) {
    out = join_lines(kept);
  } else {
    out =
        "; DiscWeaver input mapping. PSX buttons are active when any listed\n"
        "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
        "; [gamepads] lists previously used pads (guid = display name).\n"
        "\n"
        "[controller]\n"
        "enabled = true\n"
        "device = 0\n"
        "deadzone = 3277\n"
        "\n";
  }
  int named = 0;
  for (const Profile &p : g_profiles) named |= p.in_use && !p.name.empty();
  // Only profiles with a name are listed; after the kept text come [gamepads], [mapping], then one
  // section per profile.
  if (named) {
    out += "[gamepads]\n";
    for (const Profile &p : g_profiles)
      if (p.in_use && !p.name.empty()) out += p.key + " = " + p.name + "\n";
    out += "\n";
  }
  out += "[mapping]\n";
  append_mapping(&out, g_shared);
  char line[96];
  // Every profile in use gets a section, named or not; the name lives only in [gamepads], with
  // deadzone clamped and name_custom written as 0 or 1.
  for (const Profile &p : g_profiles) {
    if (!p.in_use) continue;
    out += "[mapping." + p.key + "]\n";
    snprintf(line, sizeof line, "%-9s = %d\n%-9s = %d\n", "deadzone", clamp_percent(p.deadzone),
             "name_custom", p.custom ? 1 : 0);
    out += line;
    append_mapping(&out, p.map);
  }
  write_text(g_path.c_str(), out);
}

void load(const char *path) {
  // A non-NULL path already loaded returns at once; a NULL path fails this test and rereads
  // "input.ini" on every call.
  if (path && g_loaded && g_path == path) return;
  g_path = path ? cut(path, kPathMax) : "input.ini";
  default_mapping(&g_shared);
  for (Profile &p : g_profiles) p = Profile{};
  g_loaded = 1;
  std::vector<std::string> lines;
  int found = read_lines(g_path.c_str(), &lines), stick_lines = 0;
  note_load(&g_load, g_path.c_str(), found);
  std::string section;
  Profile *current = NULL;
  for (const std::string &raw : lines) {
    if (raw.size() > kMaxLine) continue;
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // Counted in any section, before the header test; a file without any such line is rewritten so
    // the stick entries appear.
    if (line.compare(0, 3, "ls_") == 0 || line.compare(0, 3, "rs_") == 0) stick_lines++;
    if (header_name(line, &section)) {
      current = NULL;
      // Only a "mapping.<guid>" header obtains a profile; when all slots are full, current stays
      // NULL and that section's lines are skipped.
      if (section.size() > 8 && section.compare(0, 8, "mapping.") == 0)
        current = obtain(section.substr(8));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim_right(line.substr(0, eq)), value = trim_left(line.substr(eq + 1));
    if (section == "mapping") {
      map_set_key(&g_shared, key, value);
    } else if (section.compare(0, 8, "mapping.") == 0 && section.size() > 8) {
      if (!current) continue;
      std::string k = lower(cut(key, 31));
      // Non-numeric text reads as 0; the deadzone is clamped to 0..100 and any nonzero name_custom
      // counts as set.
      if (k == "deadzone") current->deadzone = clamp_percent(strtol(value.c_str(), NULL, 10));
      else if (k == "name_custom") current->custom = strtol(value.c_str(), NULL, 10) != 0;
      else if (k == "name") {
        // Taken only while the profile has no name; a [gamepads] entry overwrites it whatever the
        // order.
        if (current->name.empty()) current->name = cut(value, kNameMax);
      } else map_set_key(&current->map, key, value);
    } else if (section == "gamepads") {
      // A listed pad gets a profile even without a mapping section; its key is lower-cased and cut
      // to 39 characters.
      if (Profile *p = obtain(lower(cut(key, kKeyMax)))) p->name = cut(value, kNameMax);
    }
  }
  // Any repair in the shared mapping or a profile forces the rewrite below.
  int repaired = repair_dpad(&g_shared);
  for (Profile &p : g_profiles)
    if (p.in_use) repaired |= repair_dpad(&p.map);
  if (found == kFileUnreadable) return;  // the defaults are in force; the file stays
  if (found == kFileMissing || repaired || !stick_lines) write_file();
}

// With SDL3 the names come from SDL; otherwise the local tables, in SDL's order, give "" for an
// unknown button and "axis" for an unknown axis, so set stores such a button as unbound and such
// an axis as "axis+" or "axis-".
std::string pad_button_name(int index) {
#if defined(HOVRA_HAVE_SDL3)
  const char *s = SDL_GetGamepadStringForButton((SDL_GamepadButton)index);
  return s ? s : "";
#else
  static const char *const kButtons[] = {
      "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder",
      "rightshoulder", "dpup", "dpdown", "dpleft", "dpright", "misc1", "paddle1", "paddle2",
      "paddle3", "paddle4", "touchpad",
  };
  return index >= 0 && index < (int)(sizeof kButtons / sizeof *kButtons) ? kButtons[index] : "";
#endif
}

std::string pad_axis_name(int index) {
#if defined(HOVRA_HAVE_SDL3)
  const char *s = SDL_GetGamepadStringForAxis((SDL_GamepadAxis)index);
  return s ? s : "axis";
#else
  static const char *const kAxes[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger",
                                      "righttrigger"};
  return index >= 0 && index < 6 ? kAxes[index] : "axis";
#endif
}

}  // namespace

void pnk_psx_pad_binds_init(const char *path) {
  g_loaded = 0;
  load(path);
}

// Creates the profile if needed. A name that is empty or "Gamepad" is ignored, as is any name once
// a custom name is set; a negative deadzone keeps the old one. write_file runs even when nothing
// changed.
void pnk_psx_pad_binds_remember(const char *path, const char *key, const char *name,
                                int deadzone) {
  load(path);
  if (!key || !key[0]) return;
  Profile *p = obtain(key);
  if (!p) return;
  if (name && name[0] && strcmp(name, "Gamepad") != 0 && (!p->custom || p->name.empty()))
    p->name = cut(name, kNameMax);
  if (deadzone >= 0) p->deadzone = deadzone > 100 ? 100 : deadzone;
  write_file();
}

void pnk_psx_pad_binds_save_profile(const char *path, const char *key, const char *name,
                                    int custom, int deadzone) {
  load(path);
  if (!key || !key[0]) return;
  Profile *p = obtain(key);
  if (!p) return;
  if (name && name[0]) p->name = cut(name, kNameMax);
  p->custom = custom != 0;
  // An empty name keeps the old one; custom becomes 0 or 1; a negative deadzone resets to 10 and
  // one above 100 clamps to 100.
  p->deadzone = deadzone < 0 ? 10 : deadzone > 100 ? 100 : deadzone;
  write_file();
}

void pnk_psx_pad_binds_rename(const char *path, const char *key, const char *name) {
  load(path);
  if (!key || !key[0] || !name || !name[0]) return;
  Profile *p = obtain(key);
  if (!p) return;
  p->name = cut(name, kNameMax);
  // Marks the name custom, so a later remember keeps it.
  p->custom = 1;
  write_file();
}

void pnk_psx_pad_binds_delete(const char *path, const char *key) {
  load(path);
  Profile *p = find(key);
  // An unknown key writes nothing; otherwise the freed slot's sections vanish at this write, which
  // regenerates the owned sections from memory.
  if (!p) return;
  *p = Profile{};
  write_file();
}

void pnk_psx_pad_binds_set(const char *path, const char *key, unsigned input, int kind,
                           int index, int direction) {
  load(path);
  if (!key || !key[0] || input >= PNK_PSX_INPUTS) return;
  Profile *p = obtain(key);
  if (!p) return;
  std::string &t = p->map.token[input];
  t.clear();
  // Kind 2 with axis 1 and direction -1 gives "lefty-" from the local table; kind 1 with button 0
  // gives "a". Only the profile changes, never the shared mapping.
  if (kind == 2) t = cut(pad_axis_name(index) + (direction < 0 ? "-" : "+"), kTokenMax);
  else if (kind == 1) t = cut(pad_button_name(index), kTokenMax);
  write_file();
}

void pnk_psx_pad_binds_reset(const char *path, const char *key) {
  load(path);
  Profile *p = obtain(key ? key : "");
  if (!p) return;
  // Plain defaults, without the shared mapping's overlay that obtain gives a new profile.
  default_mapping(&p->map);
  write_file();
}

void pnk_psx_pad_binds_label(const char *path, const char *key, unsigned input, char *out,
                             int capacity) {
  load(path);
  if (!out || capacity < 1) return;
  if (input >= PNK_PSX_INPUTS) {
    copy_out(out, (size_t)capacity, "(unbound)");
    return;
  }
  // find never creates, so an unknown key falls back to the shared mapping, then the default.
  const Profile *p = find(key);
  const char *t = kDefaultTokens[input];
  if (p && !p->map.token[input].empty()) t = p->map.token[input].c_str();
  else if (!g_shared.token[input].empty()) t = g_shared.token[input].c_str();
  copy_out(out, (size_t)capacity, t);
}

int pnk_psx_pad_binds_known_count(const char *path) {
  load(path);
  int n = 0;
  for (const Profile &p : g_profiles) n += p.in_use;
  return n;
}

int pnk_psx_pad_binds_known_at(const char *path, int n, char *key_out, int key_capacity,
                               char *label_out, int label_capacity) {
  load(path);
  if (n < 0) return 0;
  for (const Profile &p : g_profiles) {
    // n-- runs only for slots in use: with slots 0 and 3 in use, n = 1 skips slot 0, leaving 0, so
    // slot 3 is returned; n past the last gives 0.
    if (!p.in_use || n--) continue;
    if (key_out && key_capacity >= 1) copy_out(key_out, (size_t)key_capacity, p.key.c_str());
    if (label_out && label_capacity >= 1) {
      std::string label = "Controller";
      if (!p.name.empty() && p.name != "Gamepad") label = p.name;
      else if (p.key.size() >= 8) label = "Controller ..." + p.key.substr(p.key.size() - 8);
      copy_out(label_out, (size_t)label_capacity, label.c_str());
    }
    return 1;
  }
  return 0;
}

void pnk_psx_pad_binds_name(const char *path, const char *key, char *out, int capacity) {
  load(path);
  if (!out || capacity < 1) return;
  const Profile *p = find(key);
  copy_out(out, (size_t)capacity, p ? p->name.c_str() : "");
}

int pnk_psx_pad_binds_name_is_custom(const char *path, const char *key) {
  load(path);
  const Profile *p = find(key);
  return p && p->custom ? 1 : 0;
}

int pnk_psx_pad_binds_deadzone(const char *path, const char *key) {
  load(path);
  const Profile *p = find(key);
  return p ? clamp_percent(p->deadzone) : 10;
}
