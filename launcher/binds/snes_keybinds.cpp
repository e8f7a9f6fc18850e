#include "launcher/binds/snes_keybinds.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host/fileio.h"
#include "host/ini.h"
#include "host/keynames.h"

namespace {

const char *const kButtonNames[PANEKIT_KEYBINDS_BUTTONS] = {
    "a", "b", "x", "y", "l", "r", "start", "select",
    "up", "down", "left", "right", "l2", "r2", "l3", "r3",
};

const panekit_keybinds_player kPlayer1Defaults = {{
    27, 29, 22, 4, 6, 25, 40, 229,  // X Z S A C V Return, Right Shift
    82, 81, 80, 79,                 // the arrow keys
    20, 8, 0, 0,                    // Q E, l3 and r3 unbound
}};

panekit_keybinds_player g_players[2] = {kPlayer1Defaults, {}};
char g_path[512];

const char kFileName[] = "keybinds.ini";
// keybinds.ini is a few hundred bytes; anything this large is not one.
const size_t kMaxFileBytes = 1u << 20;

const char kHeader[] =
    "# Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
    "#\n"
    "# Player 2 is unbound by default \xE2\x80\x94 fill in keys to enable a second\n"
    "# keyboard player.\n"
    "\n";
static_assert(sizeof kHeader - 1 == 529, "keybinds.ini header is 529 bytes");

struct Alias {
  const char *name;
  int scancode;
};
const Alias kAliases[] = {
    {"enter", 40},      {"return", 40}, {"tab", 43},       {"space", 44},
    {"lshift", 225},    {"rshift", 229}, {"lctrl", 224},   {"rctrl", 228},
    {"backslash", 49},  {"escape", 41}, {"esc", 41},       {"backspace", 42},
};

// The pad-word bit of each of the twelve SNES buttons (button numbers 0-11).
const unsigned kPadBit[12] = {
    1u << 3,  1u << 11, 1u << 2, 1u << 10,  // a b x y
    1u << 1,  1u << 0,  1u << 8, 1u << 9,   // l r start select
    1u << 7,  1u << 6,  1u << 5, 1u << 4,   // up down left right
};

panekit_keybinds_player *player_record(int player) { return &g_players[player == 2 ? 1 : 0]; }

const char *path_or_default() { return g_path[0] ? g_path : kFileName; }

void lower_in_place(char *s) {
  for (; *s; s++) *s = (char)tolower((unsigned char)*s);
}

int scancode_from_value(const char *value) {
  if (!value[0]) return 0;
  int code = g_hovra_key_names->scancode_from_name(value);
  if (code != 0) return code;
  char lowered[32];
  strncpy(lowered, value, sizeof lowered - 1);
  lowered[sizeof lowered - 1] = '\0';
  lower_in_place(lowered);
  for (const Alias &a : kAliases) {
    if (strcmp(lowered, a.name) == 0) return a.scancode;
  }
  return 0;
}

// One piece of a line (at most 255 characters).
void read_line(const char *start, size_t length, panekit_keybinds_player **current) {
  char line[256];
  memcpy(line, start, length);
  line[length] = '\0';
  keybinds_trim(line);
  if (!line[0] || line[0] == '#' || line[0] == ';') return;
  if (line[0] == '[') {
    *current = NULL;
    char *close = strchr(line + 1, ']');
    if (!close) return;
    *close = '\0';
    if (strcmp(line + 1, "player1") == 0) *current = &g_players[0];
    if (strcmp(line + 1, "player2") == 0) *current = &g_players[1];
    return;
  }
  if (!*current) return;
  char *eq = strchr(line, '=');
  if (!eq) return;
  *eq = '\0';
  char *key = line;
  char *value = eq + 1;
  keybinds_trim(key);
  keybinds_trim(value);
  lower_in_place(key);
  for (int b = 0; b < PANEKIT_KEYBINDS_BUTTONS; b++) {
    if (strcmp(key, kButtonNames[b]) == 0) {
      (*current)->scancode[b] = scancode_from_value(value);
      break;
    }
  }
}

void read_text(const char *text, size_t size) {
  panekit_keybinds_player *current = NULL;
  size_t pos = HovraIniBomLength(text, size);
  HovraTextLine line;
  while (HovraTextNextLine(text, size, &pos, &line)) {
    // A line holding a NUL byte is malformed and skipped whole; a line longer than 255
    // characters is read as several pieces of at most 255.
    if (memchr(line.start, 0, line.length)) continue;
    size_t at = 0;
    do {
      size_t piece = line.length - at < 255 ? line.length - at : 255;
      read_line(line.start + at, piece, &current);
      at += piece;
    } while (at < line.length);
  }
}

// Writes the whole file through the shared writer: a temporary sibling (exclusive create),
// checked writes, flushed and renamed over the target; false, with the target untouched and no
// temporary left, on any failure.
bool write_file(const char *path) {
  char *text = NULL;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  if (!f) return false;
  fputs(kHeader, f);
  panekit_keybinds_write_player(f, "player1", &g_players[0]);
  panekit_keybinds_write_player(f, "player2", &g_players[1]);
  bool ok = !ferror(f);
  ok = fclose(f) == 0 && ok;
  ok = ok && HovraFileReplace(path, NULL, text, size, NULL);
  free(text);
  return ok;
}

}  // namespace

void keybinds_trim(char *text) {
  if (!text) return;
  size_t len = strlen(text);
  while (len && isspace((unsigned char)text[len - 1])) len--;
  size_t start = 0;
  while (start < len && isspace((unsigned char)text[start])) start++;
  memmove(text, text + start, len - start);
  text[len - start] = '\0';
}

int panekit_keybinds_init(const char *path_hint) {
  HovraKeyNamesUseSdl();
  g_path[0] = '\0';
  if (path_hint && path_hint[0]) {
    const char *sep = NULL;
    for (const char *p = path_hint; *p; p++) {
      if (*p == '/' || *p == '\\') sep = p;
    }
    if (sep && sep - path_hint <= 497) {
      size_t dir_len = (size_t)(sep - path_hint) + 1;
      memcpy(g_path, path_hint, dir_len);
      memcpy(g_path + dir_len, kFileName, sizeof kFileName);
    }
  }
  if (!g_path[0]) memcpy(g_path, kFileName, sizeof kFileName);

  uint8_t *data;
  size_t size;
  if (HovraFileReadAll(g_path, kMaxFileBytes, &data, &size)) {
    read_text((const char *)data, size);
    free(data);
    return printf("[Keybinds] Loaded %s\n", g_path);
  }
  // Only a missing file is created; one that exists but cannot be read is left alone.
  if (errno != ENOENT || !write_file(g_path)) return 0;
  return printf("[Keybinds] Wrote %s\n", g_path);
}

panekit_keybinds_player *panekit_keybinds_get(void) { return g_players; }

unsigned panekit_keybinds_button_count(void) { return PANEKIT_KEYBINDS_BUTTONS; }

const char *panekit_keybinds_button_name(unsigned button) {
  return button < PANEKIT_KEYBINDS_BUTTONS ? kButtonNames[button] : "?";
}

int panekit_keybinds_get_button(int player, unsigned button) {
  return button < PANEKIT_KEYBINDS_BUTTONS ? player_record(player)->scancode[button] : 0;
}

void panekit_keybinds_set_button(int player, unsigned button, int scancode) {
  if (button < PANEKIT_KEYBINDS_BUTTONS) player_record(player)->scancode[button] = scancode;
}

void panekit_keybinds_reset_player(int player) {
  if (player == 2) {
    g_players[1] = panekit_keybinds_player{};
  } else {
    g_players[0] = kPlayer1Defaults;
  }
}

int panekit_keybinds_save(void) {
  const char *path = path_or_default();
  if (!write_file(path)) return 0;
  return printf("[Keybinds] Wrote %s\n", path);
}

unsigned panekit_keybinds_read_player(const uint8_t *keyboard_state, int player) {
  if (!keyboard_state) return 0;
  const panekit_keybinds_player *rec = player_record(player);
  unsigned word = 0;
  for (int b = 0; b < 12; b++) {
    int32_t sc = rec->scancode[b];
    if (sc > 0 && sc < 512 && keyboard_state[sc]) word |= kPadBit[b];
  }
  return word;
}

void panekit_keybinds_write_player(FILE *file, const char *section,
                                   const panekit_keybinds_player *player) {
  if (!file || !section || !player) return;
  fprintf(file, "[%s]\n", section);
  for (int b = 0; b < PANEKIT_KEYBINDS_BUTTONS; b++) {
    int32_t sc = player->scancode[b];
    const char *name = sc ? g_hovra_key_names->scancode_name(sc) : NULL;
    fprintf(file, "%-7s = %s\n", kButtonNames[b], (name && name[0]) ? name : "None");
  }
  fputc('\n', file);
}
