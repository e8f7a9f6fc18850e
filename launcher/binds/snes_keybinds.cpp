#include "launcher/binds/snes_keybinds.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fileio.h"
#include "base/ini.h"
#include "base/keybind_buttons.h"
#include "base/keynames.h"

namespace {

const char *const kButtonNames[PANEKIT_KEYBINDS_BUTTONS] = {
    "a", "b", "x", "y", "l", "r", "start", "select",
    "up", "down", "left", "right", "l2", "r2", "l3", "r3",
};

// Buttons 0-11 default to the game's own keys, so the launcher and the game agree on a fresh
// install; l2, r2, l3 and r3 start unbound.
panekit_keybinds_player player1_defaults() {
  panekit_keybinds_player p = {};
  for (int b = 0; b < kHovraKeyBindButtonCount; b++)
    p.scancode[b] = kHovraKeyBindButtons[b].default_scancode;
  return p;
}

panekit_keybinds_player g_players[2] = {player1_defaults(), {}};
char g_path[512];
char g_error[256];

const char kFileName[] = "keybinds.ini";
// The reader takes lines of at most this many characters, as the game's reader does.
const size_t kMaxLine = 255;
const size_t kMaxFileBytes = 64u << 20;

const char kHeader[] =
    "# Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, \\. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
    "#\n"
    "# Player 2 is unbound by default \xE2\x80\x94 fill in keys to enable a second\n"
    "# keyboard player.\n"
    "\n";

// The pad-word bit of each of the twelve SNES buttons (button numbers 0-11).
const unsigned kPadBit[12] = {
    1u << 3,  1u << 11, 1u << 2, 1u << 10,  // a b x y
    1u << 1,  1u << 0,  1u << 8, 1u << 9,   // l r start select
    1u << 7,  1u << 6,  1u << 5, 1u << 4,   // up down left right
};

panekit_keybinds_player *player_record(int player) { return &g_players[player == 2 ? 1 : 0]; }

const char *path_or_default() { return g_path[0] ? g_path : kFileName; }

// The same line rules as the game's reader (host/keybinds.cpp): a leading byte-order mark is
// skipped, lines over 255 characters and lines holding a NUL byte are skipped whole, '#' and ';'
// start comments, section names compare without regard to case
// (blanks inside the brackets count), "None" unbinds and a key name that is not known keeps
// the button's binding.
void read_text(const char *text, size_t size) {
  size_t pos = HovraIniBomLength(text, size);
  HovraTextLine line;
  panekit_keybinds_player *current = NULL;
  while (HovraTextNextLine(text, size, &pos, &line)) {
    if (line.length > kMaxLine || HovraIniHasNul(line.start, line.length)) continue;
    HovraIniSpan t = HovraIniTrim(line.start, line.length);
    if (!t.length || t.start[0] == '#' || t.start[0] == ';') continue;
    if (t.start[0] == '[') {
      const char *close = (const char *)memchr(t.start, ']', t.length);
      HovraIniSpan name = {t.start + 1, close ? (size_t)(close - t.start - 1) : 0};
      current = NULL;
      if (close && HovraIniEquals(name, "player1")) current = &g_players[0];
      if (close && HovraIniEquals(name, "player2")) current = &g_players[1];
      continue;
    }
    if (!current) continue;
    const char *eq = (const char *)memchr(t.start, '=', t.length);
    if (!eq) continue;
    HovraIniSpan key = HovraIniTrimBlanks(HovraIniSpan{t.start, (size_t)(eq - t.start)});
    HovraIniSpan value =
        HovraIniTrimBlanks(HovraIniSpan{eq + 1, t.length - (size_t)(eq - t.start) - 1});
    int button = -1;
    for (int b = 0; b < PANEKIT_KEYBINDS_BUTTONS; b++)
      if (HovraIniEquals(key, kButtonNames[b])) button = b;
    if (button < 0) continue;
    char name[kMaxLine + 1];
    memcpy(name, value.start, value.length);
    name[value.length] = '\0';
    int none = HovraIniEquals(value, "None");
    int code = none ? 0 : g_hovra_key_names->scancode_from_name(name);
    if (!none && code <= 0) continue;
    current->scancode[button] = code;
  }
}

// The one place the store writes its file: whole, through a temporary renamed over it.
bool write_file(const char *path) {
  HovraTextOut out = {};
  HovraTextAppendStr(&out, kHeader);
  for (int p = 0; p < 2; p++) {
    const panekit_keybinds_player *player = &g_players[p];
    HovraTextPrintf(&out, "[%s]\n", p ? "player2" : "player1");
    for (int b = 0; b < PANEKIT_KEYBINDS_BUTTONS; b++) {
      int32_t sc = player->scancode[b];
      const char *name = sc ? g_hovra_key_names->scancode_name(sc) : NULL;
      HovraTextPrintf(&out, "%-7s = %s\n", kButtonNames[b], (name && name[0]) ? name : "None");
    }
    HovraTextAppendStr(&out, "\n");
  }
  bool ok = !out.failed && HovraFileReplace(path, NULL, out.data, out.size, NULL);
  if (!ok) snprintf(g_error, sizeof g_error, "%s", out.failed ? "out of memory" : HovraFileError());
  HovraTextFree(&out);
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

  uint8_t *data = NULL;
  size_t size = 0;
  if (HovraFileReadAll(g_path, kMaxFileBytes, &data, &size)) {
    read_text((const char *)data, size);
    free(data);
    return printf("[Keybinds] Loaded %s\n", g_path);
  }
  // Only a missing file is created; one that exists but cannot be read is left alone.
  if (errno != ENOENT) {
    snprintf(g_error, sizeof g_error, "%s", HovraFileError());
    return 0;
  }
  if (!write_file(g_path)) return 0;
  return printf("[Keybinds] Wrote %s\n", g_path);
}

const char *panekit_keybinds_path(void) { return path_or_default(); }

const char *panekit_keybinds_error(void) { return g_error; }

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
    g_players[0] = player1_defaults();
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
