// The save-state menu for hosts: twelve snapshot slots, opened with SELECT+R. The player moves
// through the slots (Up/Down with auto-repeat, or the keys 1-9, 0, -, =), saves with X and loads
// with A; B, Escape, Backspace or SELECT+R again close it. Each slot is a snapshot file at the
// runtime's slot path plus "<path>.thumb" beside it holding a 128 x 112 picture of the game at
// saving time ("STHB", width, height, pixels; 32-bit little-endian words). The menu draws itself
// into a 512 x 448 picture; results show in its message line and as toasts of the on-screen
// display. The buttons held when it closes stay hidden from the game until released. Controller
// words use the SnesPadBits. Main thread only.
#pragma once
#include <stdint.h>

enum {
  kSaveMenuSlots = 12,
  kSaveMenuThumbWidth = 128,
  kSaveMenuThumbHeight = 112,
  kSaveMenuThumbMagic = 0x42485453,  // "STHB"
  kSaveMenuThumbFileSize = 12 + 128 * 112 * 4,
  kSaveMenuWidth = 512,
  kSaveMenuHeight = 448,
};

int snes_savestate_menu_is_open(void);
// Every frame while closed: opens on the edge of SELECT+R; 1 when it opened.
int snes_savestate_menu_poll_open(int pad);
// Every frame while open (when closed it only records pad); now in milliseconds.
void snes_savestate_menu_poll_nav(int pad, uint32_t now);
// Keyboard shortcuts (flag 0 only, while open): Escape/Backspace close, 1-9 0 - = pick a slot.
void snes_savestate_menu_handle_key(int character, int flag);
void snes_savestate_menu_close(void);
// pad without the buttons that closed the menu and have not been released since.
int snes_savestate_menu_filter_guest_input(int pad);
// While closed: the presented picture becomes the thumbnail of the next save.
void snes_savestate_menu_note_frame(const uint32_t *pixels, int width, int height);
// While open: 1 with the (redrawn when stale) 512 x 448 picture; else 0 with null and zeros.
int snes_savestate_menu_overlay_image(const uint32_t **out_pixels, int *out_width, int *out_height);
// Saves (1) or loads (0) the selected slot.
void snes_savestate_menu_slot_action(int save);
void snes_savestate_menu_move(int step);
void snes_savestate_menu_read_thumb(void);

// The selected slot (0..11), the message line, and whether slot n's thumbnail was read. For
// tests and hosts that show the state elsewhere.
int snes_savestate_menu_slot(void);
const char *snes_savestate_menu_message(void);
int snes_savestate_menu_slot_has_thumbnail(int slot);
// Back to the state at start. For tests.
void snes_savestate_menu_reset_for_tests(void);
