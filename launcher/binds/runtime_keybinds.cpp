/*
 * Keeps the twelve-button store for hosts as process-wide records and hands them to the shared
 * keybinds.ini code through one KeybindsStore, kStore, whose player pointers aim at the two
 * records' arrays, so init and save read into and write from the same memory every accessor
 * touches. Player numbers go through player_record, which maps 2 to the second record and any
 * other value to the first. Reading accepts the short aliases and reports each problem on standard
 * error, while the launcher-only keys are passed over silently.
 */
#include "launcher/binds/runtime_keybinds.h"

namespace {

const char *const kButtonNames[KEYBINDS_BUTTONS] = {
    "a", "b", "x", "y", "l", "r", "start", "select", "up", "down", "left", "right",
};

// Written into the same file name by the launcher's sixteen-button store.
const char *const kLauncherOnlyKeys[] = {"l2", "r2", "l3", "r3"};

// Both records start from these same twelve scancodes, in kButtonNames order.
const keybinds_player kDefaults = {{27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79}};

keybinds_player g_players[2] = {kDefaults, kDefaults};
char g_path[kKeybindsPathSize];
char g_error[kKeybindsErrorSize];
char g_unread[kKeybindsErrorSize];

const char kHeader[] =
    "# SNES Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# Both players default to the same keys. Only a player whose Input\n"
    "# source is Keyboard reads them, so this is not a conflict unless you\n"
    "# put BOTH players on the keyboard -- rebind one if you do.\n"
    "\n";
// Any change to the header text that alters its length fails the build here.
static_assert(sizeof kHeader - 1 == 497, "the header's size is part of the file layout");

// Fields follow KeybindsStore order: aliases 1 and report 1; the player pointers stay valid
// because resets assign whole records in place.
const KeybindsStore kStore = {
    kHeader, kButtonNames, KEYBINDS_BUTTONS,
    kLauncherOnlyKeys, (int)(sizeof kLauncherOnlyKeys / sizeof kLauncherOnlyKeys[0]), 1, 1,
    {g_players[0].scancode, g_players[1].scancode}, g_path, g_error, g_unread,
};

keybinds_player *player_record(int player) { return &g_players[player == 2 ? 1 : 0]; }

}  // namespace

int keybinds_init(const char *path_hint) { return keybinds_store_init(&kStore, path_hint); }

int keybinds_save(void) { return keybinds_store_save(&kStore); }

keybinds_player *keybinds_get(void) { return g_players; }

unsigned keybinds_button_count(void) { return KEYBINDS_BUTTONS; }

const char *keybinds_button_name(unsigned button) {
  return button < KEYBINDS_BUTTONS ? kButtonNames[button] : "?";
}

int keybinds_get_button(int player, unsigned button) {
  return button < KEYBINDS_BUTTONS ? player_record(player)->scancode[button] : 0;
}

void keybinds_set_button(int player, unsigned button, int scancode) {
  if (button < KEYBINDS_BUTTONS) player_record(player)->scancode[button] = scancode;
}

// A whole-struct copy of kDefaults, so player 2 gets the same keys as player 1.
void keybinds_reset_player(int player) { *player_record(player) = kDefaults; }

unsigned keybinds_read_player_runner(const uint8_t *keyboard_state, int player) {
  return keybinds_pad_word(player_record(player)->scancode, keyboard_state);
}

unsigned keybinds_read_player(const uint8_t *keyboard_state, int player) {
  return keybinds_pad_word_register_order(player_record(player)->scancode, keyboard_state);
}

void keybinds_write_player(FILE *file, const char *section, const keybinds_player *player) {
  if (player)
    keybinds_write_section(file, section, kButtonNames, KEYBINDS_BUTTONS, player->scancode);
}
