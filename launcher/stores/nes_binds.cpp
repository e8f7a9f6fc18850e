// The nes store: [player1], [player2], [zapper] and [camera] of its keybinds.ini.
#include "launcher/stores/nes_binds.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/keynames.h"
#include "launcher/input/launcher_binds.h"
#include "base/ini.h"
#include "launcher/stores/store_text.h"

using namespace pnk_store;

namespace {

// File keys of the eight buttons in index order; init compares them with lowercased keys.
const char *const kButtons[PNK_NES_BUTTONS] = {"up", "down", "left", "right",
                                               "a",  "b",    "start", "select"};
// Default scancodes, with row 0 for player 1 and row 1 for player 2; init and reset copy them.
const int kDefaults[PNK_NES_PLAYERS][PNK_NES_BUTTONS] = {
    {82, 81, 80, 79, 29, 27, 40, 49},
    {26, 22, 4, 7, 14, 15, 49, 229},
};
const char *const kCameraKeys[PNK_NES_CAMERA_ACTIONS] = {
    "look_up", "look_down", "look_left", "look_right", "roll_left",      "roll_right",
    "zoom_in", "zoom_out",  "sprite_smaller", "sprite_larger", "reset", "toggle",
};
// Default scancodes for the camera actions in kCameraKeys order.
const int kCameraDefaults[PNK_NES_CAMERA_ACTIONS] = {96, 90, 92, 94, 95, 97,
                                                     87, 86, 89, 91, 93, 98};

int g_keys[PNK_NES_PLAYERS][PNK_NES_BUTTONS];
int g_camera[PNK_NES_CAMERA_ACTIONS];
// Marks the camera keys that the last load found in the file; init writes every unmarked key.
int g_camera_present[PNK_NES_CAMERA_ACTIONS];
// Both switches are on until the file says otherwise.
int g_mouse = 1, g_crosshair = 1;
int g_loaded;
LoadState g_load;

const char *path_or_default(const char *path) { return path && path[0] ? path : "keybinds.ini"; }

void ensure_loaded(const char *path) {
  if (!g_loaded) pnk_nes_binds_init(path);
}

// One "key = value" line through the key writer, which keeps every other line of the file.
void write_value(const char *path, const char *section, const char *key, const char *value) {
  path = path_or_default(path);
  if (!may_write(g_load, path)) return;
  char message[512];
  if (!launcher_ini_kv_write_lines(path, section, key, value, kHovraKeybindsMaxLine, message, sizeof message))
    set_error_text(message);
}

// The code is stored as its name, which init turns back into a code with pnk_nes_key_from_name.
void write_key(const char *path, const char *section, const char *key, int code) {
  write_value(path, section, key, scancode_name(code).c_str());
}

void write_player(const char *path, unsigned player, unsigned button) {
  char section[16];
  snprintf(section, sizeof section, "player%u", player + 1);
  write_key(path, section, kButtons[button], g_keys[player][button]);
}

// Written only when init finds no file, so it holds the defaults that init has just set.
// kFileOrder lists a, b, select, start, up, down, left, right.
int create_default_file(const char *path) {
  std::string out =
      "# NES Controller Keybinds\n"
      "# Edit key names to customize. Use SDL key names.\n"
      "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
      "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
      "\n";
  static const int kFileOrder[PNK_NES_BUTTONS] = {4, 5, 7, 6, 0, 1, 2, 3};
  for (int p = 0; p < PNK_NES_PLAYERS; p++) {
    out += p ? "[player2]\n" : "[player1]\n";
    for (int b : kFileOrder)
      out += std::string(kButtons[b]) + " = " + scancode_name(g_keys[p][b]) + "\n";
    out += "\n";
  }
  out += "[zapper]\n"
         "# Mouse as the Zapper light gun (default on for Zapper games):\n"
         "# left click = trigger, mouse position = aim.  Set false to disable.\n";
  out += std::string("mouse = ") + (g_mouse ? "true" : "false") + "\n";
  out += "# Show a crosshair at the aim point (and hide the OS cursor).\n";
  out += std::string("crosshair = ") + (g_crosshair ? "true" : "false") + "\n\n";
  out += "[camera]\n"
         "# Optional Ziziz/3D camera keys. Gamepad look defaults to the right stick.\n";
  for (int a = 0; a < PNK_NES_CAMERA_ACTIONS; a++)
    out += std::string(kCameraKeys[a]) + " = " + scancode_name(g_camera[a]) + "\n";
  out += "\n"
         "# Gamepad bindings (SDL game-controller button names).\n"
         "# Values may list multiple buttons separated by commas, e.g. \"a, b\".\n"
         "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
         "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
         "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
         "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
         "\n";
  // The gamepad sections are fixed text; init does not read them, because any section other than
  // the four it knows is skipped.
  for (int g = 1; g <= 2; g++) {
    out += "[gamepad" + std::to_string(g) + "]\n";
    out += "a = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\n"
           "left = dpleft\nright = dpright\ndeadzone = 16000\nanalog = true\n\n";
  }
  return write_text(path, out);
}

}  // namespace

const char *pnk_nes_camera_key(unsigned action) {
  return action < PNK_NES_CAMERA_ACTIONS ? kCameraKeys[action] : NULL;
}

// Empty or NULL text gives 0. A name the shared table gives no positive code for is lowercased,
// cut to 31 characters and looked up in the aliases: "ESC" then becomes "esc" and gives 41.
int pnk_nes_key_from_name(const char *text) {
  if (!text || !text[0]) return 0;
  int code = g_hovra_key_names->scancode_from_name(text);
  if (code > 0) return code;
  std::string t = lower(cut(text, 31));
  static const struct {
    const char *name;
    int code;
  } kAliases[] = {{"enter", 40},  {"return", 40},    {"tab", 43},   {"space", 44},
                  {"lshift", 225}, {"rshift", 229},  {"lctrl", 224}, {"rctrl", 228},
                  {"backslash", 49}, {"escape", 41}, {"esc", 41},   {"backspace", 42}};
  for (const auto &a : kAliases)
    if (t == a.name) return a.code;
  return 0;
}

// Every value, including the present marks, goes back to its default before the read, so settings
// from an earlier path do not carry over.
void pnk_nes_binds_init(const char *path) {
  path = path_or_default(path);
  memcpy(g_keys, kDefaults, sizeof g_keys);
  memcpy(g_camera, kCameraDefaults, sizeof g_camera);
  memset(g_camera_present, 0, sizeof g_camera_present);
  g_mouse = g_crosshair = 1;
  g_loaded = 1;
  std::vector<std::string> lines;
  int found = read_lines(path, &lines);
  note_load(&g_load, path, found);
  if (found == kFileMissing) {
    // A missing file is created with the defaults; its write result is not checked.
    create_default_file(path);
    return;
  }
  if (found == kFileUnreadable) return;  // defaults in force; the file is not replaced
  enum { kNone, kPlayer1, kPlayer2, kZapper, kCamera } section = kNone;
  for (const std::string &raw : lines) {
    // Lines over the shared keybinds line limit are skipped.
    if (HovraIniLineOver(raw.data(), raw.size(), kHovraKeybindsMaxLine)) continue;
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // A header with no ']' takes the rest of the line as its name, so "[camera" still selects
      // the camera section.
      std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      section = name == "player1" ? kPlayer1
                : name == "player2" ? kPlayer2
                : name == "zapper"  ? kZapper
                : name == "camera"  ? kCamera
                                    : kNone;
      continue;
    }
    size_t eq = line.find('=');
    // Key lines before the first known section, or inside an unknown one, are ignored.
    if (eq == std::string::npos || section == kNone) continue;
    // Keys are lowercased, so "Up = Z" sets "up".
    std::string key = lower(trim_right(line.substr(0, eq))), value = trim(line.substr(eq + 1));
    if (section == kZapper) {
      std::string v = lower(cut(value, 15));
      // Only "true", "1" or "yes" (any case) turns a switch on; any other value turns it off.
      int on = v == "true" || v == "1" || v == "yes";
      if (key == "mouse") g_mouse = on;
      else if (key == "crosshair") g_crosshair = on;
    } else if (section == kCamera) {
      for (int a = 0; a < PNK_NES_CAMERA_ACTIONS; a++)
        if (key == kCameraKeys[a]) {
          // A name that cannot be resolved stores 0 but still counts as present. When a key
          // repeats, the last line wins.
          g_camera[a] = pnk_nes_key_from_name(value.c_str());
          g_camera_present[a] = 1;
        }
    } else {
      int p = section == kPlayer2 ? 1 : 0;
      for (int b = 0; b < PNK_NES_BUTTONS; b++)
        if (key == kButtons[b]) g_keys[p][b] = pnk_nes_key_from_name(value.c_str());
    }
  }
  // Files written before the camera keys existed gain them.
  for (int a = 0; a < PNK_NES_CAMERA_ACTIONS; a++)
    if (!g_camera_present[a]) write_key(path, "camera", kCameraKeys[a], g_camera[a]);
}

// Out-of-range player or button returns 0 without loading.
int pnk_nes_binds_get(const char *path, unsigned player, unsigned button) {
  if (player >= PNK_NES_PLAYERS || button >= PNK_NES_BUTTONS) return 0;
  ensure_loaded(path);
  return g_keys[player][button];
}

void pnk_nes_binds_set(const char *path, unsigned player, unsigned button, int code) {
  if (player >= PNK_NES_PLAYERS || button >= PNK_NES_BUTTONS) return;
  ensure_loaded(path);
  g_keys[player][button] = code;
  // Only the changed button's line is rewritten.
  write_player(path, player, button);
}

void pnk_nes_binds_reset(const char *path, unsigned player) {
  if (player >= PNK_NES_PLAYERS) return;
  ensure_loaded(path);
  // Eight rewrites, one line per button.
  for (unsigned b = 0; b < PNK_NES_BUTTONS; b++) {
    g_keys[player][b] = kDefaults[player][b];
    write_player(path, player, b);
  }
}

void pnk_nes_zapper_get(const char *path, int *mouse, int *crosshair) {
  ensure_loaded(path);
  if (mouse) *mouse = g_mouse;
  if (crosshair) *crosshair = g_crosshair;
}

void pnk_nes_zapper_set(const char *path, int mouse, int crosshair) {
  // Values are stored as 0 or 1, and each is written as its own line.
  g_mouse = mouse != 0;
  g_crosshair = crosshair != 0;
  write_value(path, "zapper", "mouse", g_mouse ? "true" : "false");
  write_value(path, "zapper", "crosshair", g_crosshair ? "true" : "false");
}

int pnk_nes_camera_bind_get(const char *path, unsigned action) {
  if (action >= PNK_NES_CAMERA_ACTIONS) return 0;
  ensure_loaded(path);
  return g_camera[action];
}

void pnk_nes_camera_bind_set(const char *path, unsigned action, int code) {
  if (action >= PNK_NES_CAMERA_ACTIONS) return;
  ensure_loaded(path);
  g_camera[action] = code;
  write_key(path, "camera", kCameraKeys[action], code);
}

// Twelve rewrites, one line per action.
void pnk_nes_camera_bind_reset(const char *path) {
  ensure_loaded(path);
  for (int a = 0; a < PNK_NES_CAMERA_ACTIONS; a++) {
    g_camera[a] = kCameraDefaults[a];
    write_key(path, "camera", kCameraKeys[a], g_camera[a]);
  }
}
