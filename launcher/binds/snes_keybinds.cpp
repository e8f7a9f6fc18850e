/*
 * Keeps the launcher's sixteen-button store as process-wide records and hands them to the shared
 * keybinds.ini code through kStore, whose player pointers aim at the records' arrays, so init and
 * save work on the memory that every accessor reads and writes. The store takes no short aliases,
 * knows no foreign keys and reports nothing on standard error, so a failure is seen only through
 * panekit_keybinds_error. Player numbers go through player_record, which maps 2 to the second
 * record and any other value to the first.
 */
#include "launcher/binds/snes_keybinds.h"

#include "base/keybind_buttons.h"

namespace {

const char *const kButtonNames[PANEKIT_KEYBINDS_BUTTONS] = {
    "a", "b", "x", "y", "l", "r", "start", "select",
    "up", "down", "left", "right", "l2", "r2", "l3", "r3",
};

// Buttons 0-11 default to the game's own keys, so the launcher and the game agree on a fresh
// install; l2, r2, l3 and r3 start unbound.
panekit_keybinds_player player1_defaults() {
  panekit_keybinds_player p = {};
  // kHovraKeyBindButtonCount equals the pad's twelve (asserted in keybinds_file.cpp), so l2 to r3
  // keep the zero from the empty initializer.
  for (int b = 0; b < kHovraKeyBindButtonCount; b++)
    p.scancode[b] = kHovraKeyBindButtons[b].default_scancode;
  return p;
}

// Player 2 is all zeros, so every one of its buttons starts unbound.
panekit_keybinds_player g_players[2] = {player1_defaults(), {}};
char g_path[kKeybindsPathSize];
char g_error[kKeybindsErrorSize];
char g_unread[kKeybindsErrorSize];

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
// Any change to the header text that alters its length fails the build here.
static_assert(sizeof kHeader - 1 == 529, "the header's size is part of the file layout");

// The launcher reads the file silently: the game reads it again at start and reports its faults.
const KeybindsStore kStore = {
    kHeader, kButtonNames, PANEKIT_KEYBINDS_BUTTONS, NULL, 0, 0, 0,
    {g_players[0].scancode, g_players[1].scancode}, g_path, g_error, g_unread,
};

panekit_keybinds_player *player_record(int player) { return &g_players[player == 2 ? 1 : 0]; }

}  // namespace

int panekit_keybinds_init(const char *path_hint) { return keybinds_store_init(&kStore, path_hint); }

const char *panekit_keybinds_path(void) { return keybinds_store_path(&kStore); }

// Filled by the shared init and save when they fail; the buffer starts zeroed, so it reads as
// empty before any failure.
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

int panekit_keybinds_save(void) { return keybinds_store_save(&kStore); }

unsigned panekit_keybinds_read_player(const uint8_t *keyboard_state, int player) {
  // Only the first twelve scancodes reach the word, so l2, r2, l3 and r3 never set a bit.
  return keybinds_pad_word_register_order(player_record(player)->scancode, keyboard_state);
}

void panekit_keybinds_write_player(FILE *file, const char *section,
                                   const panekit_keybinds_player *player) {
  if (player)
    keybinds_write_section(file, section, kButtonNames, PANEKIT_KEYBINDS_BUTTONS, player->scancode);
}
