// The n64 store: input.cfg lines "<dev>.<input>.<slot>=<field>".
#include "launcher/stores/n64_binds.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/keynames.h"
#include "launcher/stores/store_text.h"

using namespace pnk_store;

namespace {

// File names of the 18 inputs in index order; read_line needs an exact, case-sensitive match.
const char *const kInputs[PNK_N64_INPUTS] = {
    "A",       "B",       "Z",        "START",       "DPAD_UP",  "DPAD_DOWN",
    "DPAD_LEFT", "DPAD_RIGHT", "L",   "R",           "C_UP",     "C_DOWN",
    "C_LEFT",  "C_RIGHT", "STICK_UP", "STICK_DOWN", "STICK_LEFT", "STICK_RIGHT",
};
const char *const kDevices[PNK_N64_DEVICES] = {"kb", "pad"};

// kind is one of the PNK_N64_* values; value is the scancode, button or axis number, and -1 with
// kind none.
struct Binding {
  uint32_t kind;
  int32_t value;
};
const Binding kNone = {PNK_N64_NONE, -1};

// Indexed [device][input][slot], where slot 0 is the primary binding and slot 1 the secondary.
Binding g_binds[PNK_N64_DEVICES][PNK_N64_INPUTS][PNK_N64_SLOTS];
// Set when init runs, even when the file could not be read, so later calls never read it again.
int g_loaded;
LoadState g_load;

const char *path_or_default(const char *path) { return path && path[0] ? path : "input.cfg"; }

// Primaries come from kKeys or kPad and every secondary is cleared; then a few secondaries are
// added. kPad kinds are 2 button, 3 axis+ and 4 axis-, so STICK_UP's {4, 1} is axis- on axis 1.
void set_device_defaults(unsigned device) {
  static const int kKeys[PNK_N64_INPUTS] = {27, 29, 225, 40, 82, 81, 80, 79, 20,
                                            8,  12, 14,  13, 15, 26, 22, 4,  7};
  // The gamepad: kind, value per input (SDL's gamepad button and axis numbers).
  static const Binding kPad[PNK_N64_INPUTS] = {
      {2, 0},  {2, 1},  {3, 4},  {2, 6},  {2, 11}, {2, 12}, {2, 13}, {2, 14}, {2, 9},
      {2, 10}, {4, 3},  {3, 3},  {4, 2},  {3, 2},  {4, 1},  {3, 1},  {4, 0},  {3, 0},
  };
  for (int i = 0; i < PNK_N64_INPUTS; i++) {
    g_binds[device][i][0] = device == PNK_N64_KEYBOARD ? Binding{PNK_N64_KEY, kKeys[i]} : kPad[i];
    g_binds[device][i][1] = kNone;
  }
  if (device == PNK_N64_KEYBOARD) {
    // Indexes 2 and 3 are Z and START in kInputs.
    g_binds[0][2][1] = {PNK_N64_KEY, 44};  // Z also on Space
    g_binds[0][3][1] = {PNK_N64_KEY, 88};  // START also on keypad Enter
  } else {
    g_binds[1][2][1] = {PNK_N64_AXIS_POS, 5};  // Z also on the right trigger
  }
}

void ensure_loaded(const char *path) {
  if (!g_loaded) pnk_n64_binds_init(path);
}

// A decimal number at the start of s (optional sign, at least one digit); with `whole`, nothing
// may follow it.
int parse_int(const char *s, int32_t *out, int whole) {
  char *end = NULL;
  // With whole, "12abc" fails while without it it gives 12; values outside int32 and texts with no
  // digits fail either way.
  long v = strtol(s, &end, 10);
  if (end == s || (whole && *end) || v < INT32_MIN || v > INT32_MAX) return 0;
  *out = (int32_t)v;
  return 1;
}

int parse_field(const std::string &value, Binding *b) {
  if (value == "none") {
    *b = kNone;
    return 1;
  }
  // The kind is the text before the first colon: "axis+:5" gives kind 3 and value 5. An unknown
  // kind or a bad number returns 0 and the line is ignored.
  size_t colon = value.find(':');
  if (colon == std::string::npos) return 0;
  std::string kind = value.substr(0, colon);
  static const struct {
    const char *name;
    uint32_t kind;
  } kKinds[] = {{"key", 1},    {"axis+", 3},    {"axis-", 4},    {"button", 2},
                {"joybtn", 5}, {"joyaxis+", 6}, {"joyaxis-", 7}};
  for (const auto &k : kKinds)
    if (kind == k.name) {
      int32_t v;
      if (!parse_int(value.c_str() + colon + 1, &v, 0)) return 0;
      *b = {k.kind, v};
      return 1;
    }
  return 0;
}

void read_line(const std::string &line) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return;
  std::string key = line.substr(0, eq);
  // The key splits at its first and last dot, so "kb.A.0" gives dev "kb", input "A" and slot "0";
  // a key with fewer than two dots is ignored.
  size_t dot1 = key.find('.'), dot2 = key.rfind('.');
  if (dot1 == std::string::npos || dot1 == dot2) return;
  std::string dev = key.substr(0, dot1), input = key.substr(dot1 + 1, dot2 - dot1 - 1);
  int32_t slot;
  // The slot must be exactly 0 or 1 with nothing after it.
  if (!parse_int(key.c_str() + dot2 + 1, &slot, 1) || slot < 0 || slot > 1) return;
  int d = -1, in = -1;
  for (int i = 0; i < PNK_N64_DEVICES; i++)
    if (dev == kDevices[i]) d = i;
  for (int i = 0; i < PNK_N64_INPUTS; i++)
    if (input == kInputs[i]) in = i;
  Binding b;
  // A line with an unknown device, input or field leaves that binding as it was.
  if (d < 0 || in < 0 || !parse_field(line.substr(eq + 1), &b)) return;
  g_binds[d][in][slot] = b;
  // A primary line starts the input afresh: a secondary counts only when it comes after it.
  if (slot == 0) g_binds[d][in][1] = kNone;
}

}  // namespace

const char *pnk_n64_input_name(unsigned input) {
  return input < PNK_N64_INPUTS ? kInputs[input] : NULL;
}

// Defaults are set first, so inputs the file does not set keep them. A missing or unreadable file
// returns 0, but the store still counts as loaded.
int pnk_n64_binds_init(const char *path) {
  set_device_defaults(0);
  set_device_defaults(1);
  g_loaded = 1;
  std::vector<std::string> lines;
  int found = read_lines(path_or_default(path), &lines);
  note_load(&g_load, path_or_default(path), found);
  if (found != kFileRead) return 0;
  for (std::string line : lines) {
    // Lines over 255 characters are skipped. Only trailing CR and LF are cut, so a line that
    // starts with blanks reaches read_line with a key that matches nothing.
    if (line.size() > 255) continue;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    read_line(line);
  }
  return 1;
}

void pnk_n64_binds_get(const char *path, unsigned device, unsigned input, unsigned slot,
                       uint32_t *kind, int32_t *value) {
  // The outputs get none and -1 before the range check, so callers always get defined values.
  if (kind) *kind = PNK_N64_NONE;
  if (value) *value = -1;
  if (device >= PNK_N64_DEVICES || input >= PNK_N64_INPUTS || slot >= PNK_N64_SLOTS) return;
  ensure_loaded(path);
  if (kind) *kind = g_binds[device][input][slot].kind;
  if (value) *value = g_binds[device][input][slot].value;
}

void pnk_n64_binds_set(const char *path, unsigned device, unsigned input, unsigned slot,
                       uint32_t kind, int32_t value) {
  if (device >= PNK_N64_DEVICES || input >= PNK_N64_INPUTS || slot >= PNK_N64_SLOTS) return;
  ensure_loaded(path);
  // The kind is not checked here; write turns any kind above 7 into a "none" line.
  g_binds[device][input][slot] = {kind, value};
  pnk_n64_binds_write(path);
}

void pnk_n64_binds_reset_device(const char *path, unsigned device) {
  if (device >= PNK_N64_DEVICES) return;
  ensure_loaded(path);
  set_device_defaults(device);
  pnk_n64_binds_write(path);
}

int pnk_n64_binds_write(const char *path) {
  // The file is rebuilt whole: this comment header, then one line per binding that is not none.
  // Any other text in the old file is not kept.
  std::string out =
      "# Veltmoor input bindings - managed by the launcher's\n"
      "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
      "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
      "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n";
  // Indexed by kind 1..7; index 0 is never used because kind-none bindings are skipped.
  static const char *const kForms[8] = {"",      "key",      "button",   "axis+",
                                        "axis-", "joybtn",   "joyaxis+", "joyaxis-"};
  char line[96];
  for (int d = 0; d < PNK_N64_DEVICES; d++)
    for (int i = 0; i < PNK_N64_INPUTS; i++)
      for (int s = 0; s < PNK_N64_SLOTS; s++) {
        const Binding &b = g_binds[d][i][s];
        if (b.kind == PNK_N64_NONE) continue;
        if (b.kind > 7)
          snprintf(line, sizeof line, "%s.%s.%d=none\n", kDevices[d], kInputs[i], s);
        else
          snprintf(line, sizeof line, "%s.%s.%d=%s:%d\n", kDevices[d], kInputs[i], s,
                   kForms[b.kind], (int)b.value);
        out += line;
      }
  // write_checked refuses the write when the last load found the file but could not read it.
  return write_checked(g_load, path_or_default(path), out);
}

int pnk_n64_binds_label(uint32_t kind, int32_t value, char *out, size_t size) {
  // Without a buffer nothing is written and 0 is returned; otherwise the result is snprintf's
  // count, which can exceed size when the text is cut.
  if (!out || !size) return 0;
  static const char *const kButtons[15] = {
      "A",  "B",  "X",  "Y",  "Back", "Guide", "Start", "L3", "R3", "LB", "RB",
      "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right"};
  static const char *const kAxisPos[6] = {"L-Stick Right", "L-Stick Down", "R-Stick Right",
                                          "R-Stick Down",  "LT",           "RT"};
  static const char *const kAxisNeg[6] = {"L-Stick Left", "L-Stick Up", "R-Stick Left",
                                          "R-Stick Up",   "LT",         "RT"};
  switch (kind) {
    case PNK_N64_KEY: {
      // A key with no name from the shared table is shown as "Key N".
      const char *name = g_hovra_key_names->scancode_name(value);
      if (name && name[0]) return snprintf(out, size, "%s", name);
      return snprintf(out, size, "Key %d", (int)value);
    }
    case PNK_N64_BUTTON:
      // Button numbers 0..14 and axis numbers 0..5 have names; any other number gets the generic
      // word.
      return snprintf(out, size, "%s", value >= 0 && value < 15 ? kButtons[value] : "Button");
    case PNK_N64_AXIS_POS:
      return snprintf(out, size, "%s", value >= 0 && value < 6 ? kAxisPos[value] : "Axis+");
    case PNK_N64_AXIS_NEG:
      return snprintf(out, size, "%s", value >= 0 && value < 6 ? kAxisNeg[value] : "Axis-");
    case PNK_N64_JOY_BUTTON: return snprintf(out, size, "Btn %d", (int)value);
    case PNK_N64_JOY_AXIS_POS: return snprintf(out, size, "Axis %d+", (int)value);
    case PNK_N64_JOY_AXIS_NEG: return snprintf(out, size, "Axis %d-", (int)value);
    default: return snprintf(out, size, "-");
  }
}
