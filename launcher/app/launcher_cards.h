// The dashboard's game and controller cards, the save section and file requests they share,
// the settings view's video, audio and hotkeys cards, and the controller configuration page
// with its binding tables. Main thread only; drawn between ImGui::NewFrame and ImGui::Render.
#pragma once
#include "base/rom_file.h"
#include <stddef.h>
#include <stdint.h>

#include "launcher/launcher_theme.h"
#include "launcher/model/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

// Message boxes of the save section. The default shows an SDL simple message box without a
// parent window (which blocks until dismissed); tests put their own recorder here.
enum { LAUNCHER_BOX_ERROR = 0, LAUNCHER_BOX_INFO = 1 };
typedef void (*launcher_message_box_fn)(int kind, const char *title, const char *text);
extern launcher_message_box_fn g_launcher_message_box;
void launcher_show_message_box(int kind, const char *title, const char *text);

// The game card's save rows: game password, battery save (show, import, clear), save folder.
void launcher_save_section(launcher_model *model, const launcher_theme *theme);
// 1 when the path names an existing regular file of non-negative size.
int launcher_save_file_exists(const char *path);
// The part after the last '/' or '\'.
const char *launcher_path_file_name(const char *path);

// The largest cartridge file the game card takes for a ROM (a bigger file is "too large").
enum { LAUNCHER_CARD_MAX_ROM_BYTES = HOVRA_ROM_MAX_BYTES };
// The game card's status line for a cartridge: "No ROM loaded", "ROM verified", or what is
// wrong with the selected file ("ROM file missing", "ROM file cannot be read", "ROM file is
// empty", "ROM file too large", "Not the supported ROM"), with the noun the host gives. `detail`
// gets the line under it ("" when none): the path of a missing or unreadable file, the size of
// a file too large.
void launcher_media_status(const launcher_model *model, char *status, size_t status_size, char *detail,
                           size_t detail_size);

// What the controller card says of a player's device: "not assigned" (no source), "keyboard",
// "connected" (a gamepad source whose pad is attached: the chosen one by instance or GUID, or
// any pad when none is named) or "not attached" (a gamepad source without its pad). `present`
// (may be NULL) gets 1 for a device that is there.
const char *launcher_player_device_status(const launcher_model *model, int player, int *present);

// The disc verdict line, disc combo and verification checklist within `width`.
void launcher_disc_selection(launcher_model *model, const launcher_theme *theme, float width);
// The game card's picture height for an available height: the fixed parts of the card taken
// away, clamped 248..368; for a cartridge no taller than leaves the status line, the facts and
// the browse button in view below it (at least 96).
float launcher_game_picture_height(const launcher_model *model, float available_height);
// The browse button's label (48 bytes).
void launcher_browse_label(launcher_model *model, char *out, size_t size);

// The controller card's column count and card width for an available width.
int launcher_controller_columns(int players, float width, float gap, float *card_width);
// Player 1's netplay seat (0-based) for the controller card's title: the running match's seat,
// else that of the lobby member named like the player (the member's place in the list when it
// reports no seat), else 0.
int launcher_controller_local_seat(const launcher_model *model);

// The audio card's rows (without the child window).
void launcher_audio_body(launcher_model *model, const launcher_theme *theme);

// The controller configuration page of model->config_player.
void launcher_controller_page(launcher_model *model, const launcher_theme *theme);
// Columns of the flowing key table for a cell width and an available width: 1..4.
int launcher_bind_table_columns(float available_width, float cell_width);

// The display text of a gamepad binding code (47 characters at most) and the name of an SDL
// gamepad button ("select", "l1", "r1", "l3", "r3" for the SDL names of those buttons).
void launcher_binding_label(int32_t code, char out[48]);
const char *launcher_gamepad_button_name(int button);

#ifdef __cplusplus
}
#endif
