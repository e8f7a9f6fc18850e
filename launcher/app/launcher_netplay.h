// The launcher's netplay pages: the lobby browser (view 3), the lobby room, the five netplay
// dialogs and the network settings file. Everything goes through the netplay service table the
// host attached to the model (launcher_model.netplay_service); nothing here runs without one.
// The operations below hold the pages' decisions; the drawing routines at the end only show
// the model and call them. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/launcher_theme.h"
#include "launcher/model/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

// The network settings file, relative to the working directory.
#define LAUNCHER_NETPLAY_SETTINGS_DIR "saves/netplay"
#define LAUNCHER_NETPLAY_SETTINGS_PATH "saves/netplay/network settings"

// The UDP probes the pages use (launcher/net/launcher_udp.h by default; tests put their own).
typedef struct launcher_netplay_udp_ops {
  int (*port_available)(int port);
  int (*find_free_port)(int start, int tries);
  int (*prepare_guest_bind)(char *buf, size_t size);
} launcher_netplay_udp_ops;
extern const launcher_netplay_udp_ops kLauncherNetplayUdp;
extern const launcher_netplay_udp_ops *g_launcher_netplay_udp;

// ---- service upkeep and the lobby browser ----

// Hands the player name over, connects unless connected or connecting, asks for a new lobby
// list and a LAN rescan, marks the list requested; "Connecting to lobby server..." when the
// service was not connected.
void launcher_netplay_ensure_connection(launcher_model *model);
// Lists the service's local addresses (at most 8, duplicates once; the service's single local
// address as "Local network" when it enumerates none) and settles advertised_ip and
// preferred_ip on one of them; advertised_ip "Unavailable" when there is none.
void launcher_netplay_refresh_addresses(launcher_model *model);
// The status text of a service error code ("Lobby error: %s" for a code it does not know).
const char *launcher_lobby_error_message(const char *code, char *buffer, size_t size);
// Turns the service's pending error into netplay_status and consumes it.
void launcher_lobby_error_text(launcher_model *model, const launcher_netplay_service *service);
// Joins the lobby at selected_lobby (a locked one opens the password dialog instead).
void launcher_netplay_join_selected(launcher_model *model);
// A row's Join (its button or a double click): selects the row, clears the status and joins,
// or explains why a disc that is not accepted cannot join.
void launcher_netplay_join_row(launcher_model *model, int index);
// Takes the service's match descriptor and ends the launcher with PLAY.
void launcher_netplay_start(launcher_model *model);
// The per-frame pump: poll, pending error, match start once the match is ready.
void launcher_netplay_pump(launcher_model *model);
// The lobby browser's work of one frame before it draws: the settings file once per run, the
// Player Name request, the connection and list request, the pump and the status upkeep.
void launcher_netplay_browser_upkeep(launcher_model *model);

// ---- network settings file ----

// Reads the file into the model; 1 when it could be opened.
int launcher_netplay_settings_load(launcher_model *model);
// Writes lobby_url, preferred_ip and preferred_port; 1 when written, 0 (old file intact) when
// the file cannot be written.
int launcher_netplay_settings_save(launcher_model *model);

// ---- dialogs ----

// 1 when text is a decimal port 1..65535 (digits only).
int launcher_netplay_port_text_ok(const char *text);
// Prepares and opens the Host Lobby dialog.
void launcher_netplay_host_start(launcher_model *model);
// Max Players of the Host Lobby dialog: min(max(max_players, 2), max(choice, 2), 8).
int launcher_netplay_clamp_host_players(const launcher_model *model);
// Whether Create Lobby is enabled.
int launcher_netplay_can_create(const launcher_model *model);
// Create Lobby: 1 when hosting (dialog closed), else 0 with host_dialog_message set.
int launcher_netplay_create_lobby(launcher_model *model);
// The password dialog's Join: 1 when joined (dialog closed).
int launcher_netplay_join_password(launcher_model *model);
// Whether Join Direct is enabled, and Join Direct: 1 when joined (dialog closed).
int launcher_netplay_can_join_direct(const launcher_model *model);
int launcher_netplay_join_direct(launcher_model *model);
// The Player Name dialog's Save (nothing while the edit is empty) and Cancel.
void launcher_netplay_player_name_save(launcher_model *model);
void launcher_netplay_player_name_cancel(launcher_model *model);
// The Network Settings dialog's opener, Save (nothing while the URL is empty) and Cancel.
void launcher_netplay_network_open(launcher_model *model);
void launcher_netplay_network_save(launcher_model *model);
void launcher_netplay_network_cancel(launcher_model *model);
// The footer's Refresh.
void launcher_netplay_refresh(launcher_model *model);

// ---- lobby room ----

// The seats of the current lobby as the room reads them each frame.
typedef struct launcher_lobby_seats {
  launcher_lobby_member member[8];
  uint8_t occupied[8];
  int32_t max_remote_latency;  // highest latency of a read member that is not the local player
} launcher_lobby_seats;

// 1 while the room shows (in_lobby, or lan_lobby without that query).
int launcher_netplay_in_room(const launcher_model *model);
// The room's lobby size 2..8 (stores a size the service reports into lobby_max_players).
int launcher_netplay_lobby_size(launcher_model *model);
void launcher_netplay_read_seats(const launcher_model *model, launcher_lobby_seats *seats);
// 1 for the two-console layout.
int launcher_netplay_linked_layout(const launcher_model *model, int size);
// The input delay D and prediction P derived at start.
int launcher_netplay_auto_delay(int max_latency, int rollback, int relay);
int launcher_netplay_auto_prediction(int delay);
// Why Play is disabled, NULL when it is enabled.
const char *launcher_netplay_play_blocker(const launcher_lobby_seats *seats);
// The host's Play.
void launcher_netplay_play_pressed(launcher_model *model, const launcher_lobby_seats *seats);
// The host's Settings: reads the match settings, opens "Lobby Settings".
void launcher_netplay_open_lobby_settings(launcher_model *model);
// The Lobby Settings fields: clamped (2..20, 2..16), stored and sent.
void launcher_netplay_set_input_delay(launcher_model *model, int frames);
void launcher_netplay_set_input_prediction(launcher_model *model, int frames);
void launcher_netplay_set_rollback(launcher_model *model, int enabled);
// Dragging seat `from` onto seat `to`; and whether a row can be dragged.
void launcher_netplay_drop_member(launcher_model *model, const launcher_lobby_seats *seats,
                                  int from, int to);
int launcher_netplay_can_drag(const launcher_model *model, const launcher_lobby_seats *seats,
                              int seat);
// Leave Lobby.
void launcher_netplay_leave(launcher_model *model);
// The BIOS note over the occupied seats (NULL without the host's seat); *good 1 for `good`.
const char *launcher_netplay_bios_note(const launcher_lobby_seats *seats, int *good);
// The LAN endpoint split at its last ':' (port "7777" without one).
void launcher_netplay_split_endpoint(const char *endpoint, char *address, size_t address_size,
                                     char *port, size_t port_size);
// public_ip, asked for once per run ("Unavailable" when the service gives none).
void launcher_netplay_query_public_ip(launcher_model *model);

// ---- drawing (Dear ImGui; between NewFrame and Render) ----

void launcher_netplay_draw_browser(launcher_model *model, const launcher_theme *theme);
// The footer's netplay row of view 3 at row top r, x and width w (screen coordinates).
void launcher_netplay_draw_footer_row(launcher_model *model, float x, float r, float w);
// The dialogs, the pump (unless the browser ran it this frame) and the lobby room.
void launcher_netplay_draw_overlays(launcher_model *model, const launcher_theme *theme);
void launcher_readonly_field(const char *id, const char *text, size_t capacity,
                             const launcher_theme *theme);
void launcher_lobby_member_table(launcher_model *model, const launcher_theme *theme,
                                 const launcher_lobby_seats *seats, const char *table_id,
                                 const char *caption, int first_seat, int end_seat);

#ifdef __cplusplus
}
#endif
