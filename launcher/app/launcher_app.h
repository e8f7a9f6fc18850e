// The launcher library's entry for a game host, and the front end behind it: the run loop on
// the launcher window, the frame with its top bar, views and footer, the panel table of the
// cards, the cards' small widgets and the built-in file browser. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/launcher_theme.h"
#include "launcher/model/launcher_model.h"
#include "launcher/platform/launcher_platform.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------------------------
// Entry

enum {
  LAUNCHER_ACTION_PLAY = 0,
  LAUNCHER_ACTION_QUIT = 1,
  LAUNCHER_ACTION_NO_WINDOW = 2,
  LAUNCHER_ACTION_RELAUNCH = 3,
};

// Opens the 1100 x 880 launcher window (title NULL: "Launcher"), runs it and answers the
// player's decision: 0 play (settings written back, out filled with the ROM to start), 1 quit,
// 2 the window could not be opened (nothing written back, out untouched), 3 rebuild and
// relaunch (settings written back; the program to relaunch through zevaze_launcher_relaunch_exe).
// The save card calls save_ops for the run (NULL: kLauncherNoSaveOps, launcher_host.h). The
// base directory is accepted and not read.
int zevaze_launcher_run_window(const char *title, launcher_settings *settings,
                               const launcher_host_config *host, const struct LauncherSaveOps *save_ops,
                               const char *base_dir, const char *rom_path, char *out_path, size_t out_size);
// Non-zero: the launcher never shuts SDL down, leaving it to the host.
void zevaze_launcher_set_preserve_sdl(int preserve);
// The relaunch path of the last run into buffer (cut to size - 1); 0 when there is none.
int zevaze_launcher_relaunch_exe(char *buffer, size_t size);

// One "[boot-timing]" line on stderr while PSX_LAUNCHER_BOOT_TIMING (or, when that is unset or
// empty, ZPT_BOOT_TIMING) starts with a character other than '0'.
void launcher_boot_timing_mark(const char *label);
// Forgets the switch's decision, so that the next mark reads the variables again.
void launcher_boot_timing_reset_for_tests(void);

// The translation hooks: "en", and every text unchanged ("" for NULL).
const char *launcher_i18n_language(void);
const char *launcher_i18n_text(const char *text);

// The palette of a host's console id: launcher_theme_for_console.
void launcher_theme_for_host(const launcher_host_config *host, launcher_theme *out);

// ---------------------------------------------------------------------------------------------
// Run loop

extern const launcher_theme *g_th;

enum { LAUNCHER_TEXTURE_SLOTS = 16 };
enum {
  LAUNCHER_TEX_BOXART, LAUNCHER_TEX_PAD, LAUNCHER_TEX_PAD_ANALOG, LAUNCHER_TEX_PAD_DIGITAL,
  LAUNCHER_TEX_BRAND_MARK, LAUNCHER_TEX_WORDMARK, LAUNCHER_TEX_CART_EMPTY, LAUNCHER_TEX_CART_RED,
  LAUNCHER_TEX_CART_BLUE, LAUNCHER_TEX_CART_YELLOW, LAUNCHER_TEX_CART_GREEN,
  LAUNCHER_TEX_VERDICT_OK, LAUNCHER_TEX_VERDICT_WARN, LAUNCHER_TEX_VERDICT_BAD,
  LAUNCHER_TEX_VERDICT_NONE, LAUNCHER_TEX_MEMCARD,
};
// The front end's pictures, loaded once per run (id 0 = not loaded).
extern launcher_texture g_launcher_textures[LAUNCHER_TEXTURE_SLOTS];
// 1 when the slot's picture can be drawn (a name and a size of at least 1 x 1).
int launcher_texture_drawable(const launcher_texture *texture);

struct launcher_pad_snapshot;
extern struct launcher_pad_snapshot g_launcher_pads[8];
extern int g_launcher_pad_count;
// Set by the first gamepad button press; until then the interface takes no gamepad navigation.
extern int g_launcher_gamepad_used;

const char *launcher_backend_name(void);

// A file name resolved against the executable's folder: backslashes become slashes; an absolute
// path ("/...", "\...", "C:/...") is kept. The text lives in a static buffer of the call.
const char *launcher_asset_path(const char *path);

// Installs a fresh style: Dear ImGui's dark style with the theme's sizes and colours over it.
void launcher_style_from_theme(const launcher_theme *theme);

// Runs the front end on an open window with a built model until the model carries a result or
// the window closes; returns the result (1 PLAY, 2 quit, 3 relaunch).
int launcher_backend_run(launcher_window *window, launcher_model *model,
                         const launcher_theme *theme);

// The capture path of the event loop, for one raw event while a capture runs. The event is
// described by the fields below (SDL's own values). Returns 1 when it was used, 0 when it was
// dropped; nothing reaches the interface either way.
enum {
  LAUNCHER_EV_OTHER = 0,
  LAUNCHER_EV_KEY_DOWN,
  LAUNCHER_EV_MOUSE_DOWN,
  LAUNCHER_EV_PAD_AXIS,
  LAUNCHER_EV_PAD_DOWN,
  LAUNCHER_EV_PAD_UP,
};
typedef struct launcher_capture_event {
  int kind;
  int32_t scancode;     // key down
  int32_t keycode;      // key down
  uint16_t modifiers;   // key down
  int repeat;           // key down
  int mouse_button;     // 1..5
  int32_t pad_id;       // gamepad instance
  int axis;             // pad axis
  int value;            // pad axis value
  int button;           // pad button
} launcher_capture_event;
// Where a finished capture goes: the binding stores and the gamepads (tests put their own).
typedef struct launcher_capture_ops {
  void (*set_button)(launcher_model *model, int player, int input, int32_t code);
  void (*set_pad_button)(launcher_model *model, int player, int input, int kind, int index,
                         int direction);
  void (*set_hotkey)(launcher_model *model, int index, int32_t keycode, uint16_t mods);
  void (*set_camera)(launcher_model *model, int action, int32_t scancode);
  void (*set_button_slot)(launcher_model *model, int player, int input, int slot, int32_t code);
  void (*set_field)(launcher_model *model, int player, int input, int slot, int kind, int code);
  int (*wants_pad_capture)(const launcher_model *model, int player);
  uint32_t (*pad_button_mask)(int32_t instance_id);
  int (*pad_at_rest)(int32_t instance_id);
} launcher_capture_ops;
extern const launcher_capture_ops kLauncherCaptureOps;
extern const launcher_capture_ops *g_launcher_capture_ops;
int launcher_capture_active(const launcher_model *model);
int launcher_capture_handle(launcher_model *model, const launcher_capture_event *event);
// Keeps the model's message line to the page whose action made it (launcher_messages.cpp):
// run once per pass before the frame is drawn.
void launcher_message_upkeep(launcher_model *model);

// The pad-capture upkeep of one pass: ends a release wait once the player's pad rests, and on
// psx binds a held D-pad direction for the four direction inputs.
void launcher_capture_upkeep(launcher_model *model);

// ---------------------------------------------------------------------------------------------
// Frame, views, footer

// Page flags set by the frame around one card.
extern int g_launcher_game_card_fill;
extern int g_launcher_memcard_tall_layout;

// Draws the whole launcher window; between ImGui::NewFrame and ImGui::Render.
void launcher_draw_frame(launcher_model *model, const launcher_theme *theme, int window_width);
// The footer strip under the body and the two confirmations it raises.
void launcher_draw_footer(launcher_model *model, const launcher_theme *theme);
void launcher_draw_skip_confirm(launcher_model *model);
void launcher_draw_restore_confirm(launcher_model *model);
// What PLAY does when pressed while enabled.
void launcher_play_pressed(launcher_model *model);
// The tooltip of a disabled PLAY.
const char *launcher_play_disabled_reason(const launcher_model *model, char *buffer,
                                          size_t size);
// The top bar's buttons of a view: their labels and target views (at most 4); the count.
int launcher_top_bar_buttons(const launcher_model *model, const char *labels[4], int views[4]);

// ---------------------------------------------------------------------------------------------
// Panel table

typedef struct launcher_panel {
  const char *id;
  int32_t page;  // 0 dashboard, 1 settings, 2 controller configuration
  int32_t slot;  // 0 left column, 1 right column, 2 full width below
  int (*available)(const launcher_model *model);  // NULL: always
  void (*draw)(launcher_model *model, const launcher_theme *theme);
} launcher_panel;

const launcher_panel *launcher_panels_all(void);
const launcher_panel *launcher_panel_find(const char *id);
int launcher_panel_available(const launcher_panel *panel, const launcher_model *model);
int launcher_panel_identity_available(const launcher_model *model);
int launcher_panel_save_available(const launcher_model *model);
int launcher_panel_tpak_available(const launcher_model *model);
int launcher_panel_input_available(const launcher_model *model);
int launcher_panel_system_available(const launcher_model *model);
int launcher_panel_solar_available(const launcher_model *model);
// 1 when the NULL-terminated list names the id.
int launcher_panel_listed(const char *const *list, const char *id);

// ---------------------------------------------------------------------------------------------
// Card widgets

void launcher_card_header(const char *title);
void launcher_centered_image(const launcher_texture *texture, float max_width, float max_height,
                             float available_width);
void launcher_source_items(launcher_model *model, int player);
void launcher_field_label(const char *text, const launcher_theme *theme, float value_column);
void launcher_stepper(const char *id, int value, int *delta_out);
char *launcher_ellipsize(const char *text, char *out, size_t out_size, float max_width);
// As launcher_ellipsize, the text's start kept and its end replaced by the ellipsis.
char *launcher_shorten_end(const char *text, char *out, size_t out_size, float max_width);
// A tooltip that wraps within the window (a long path breaks across lines instead of running
// past the window's edge).
void launcher_wrapped_tooltip(const char *text);
// A button's width for its label with the current frame padding on both sides, at least
// `at_least`.
float launcher_button_width(const char *label, float at_least);
// 1 when Escape went down this frame while the current window (or one of its children) has the
// focus (not a popup opened from it, such as a combo, which Escape closes first): the popups
// and dialogs close on it as on their Cancel.
int launcher_escape_pressed(void);
void launcher_verdict_mark(int ok, const launcher_theme *theme);
void launcher_checklist_row(const char *label, const char *value, const launcher_theme *theme,
                            int show_mark, int ok);

// ---------------------------------------------------------------------------------------------
// Built-in file browser

// The browser's folder and file fields hold any path the system can open (PATH_MAX is 4,096),
// a save folder of the longest the save page accepts with a name in it among them; its complaint
// holds such a name whole with what is said about it.
enum {
  LAUNCHER_PICKER_PATTERNS = 16,
  LAUNCHER_PICKER_PATH_MAX = 4160,
  LAUNCHER_PICKER_MESSAGE_MAX = LAUNCHER_PICKER_PATH_MAX + 256,
};
typedef struct launcher_picker_state {
  uint8_t picker_open;
  uint8_t picker_embedded;    // drawn inside the setup wizard, not in its own dialog
  uint8_t picker_focus_file;  // put the keyboard focus on the file field once
  uint8_t picker_folder;      // choosing a folder: only folders listed, the shown one is taken
  uint8_t picker_listed;      // 0: list picker_directory before the next frame draws it
  int32_t picker_kind;        // 0 game file, 1 BIOS image, 2 toolchain archive, 3 disc image,
                              // 4 battery save to import, 5 save folder
  char picker_title[96];
  char picker_directory[LAUNCHER_PICKER_PATH_MAX];
  char picker_selected[LAUNCHER_PICKER_PATH_MAX];
  char picker_message[LAUNCHER_PICKER_MESSAGE_MAX];
  char picker_patterns[LAUNCHER_PICKER_PATTERNS][32];
  int32_t picker_pattern_count;  // 0: every file
  char picker_description[128];
  int32_t pending_disc_slot;     // kind 3: the disc to fill, -1 none
} launcher_picker_state;
extern launcher_picker_state g_launcher_picker;

// Empties the browser state (kind 0, no patterns, closed, no pending disc).
void launcher_picker_reset(void);
// 1 when a file name (the last part of the path) matches the browser's patterns.
int launcher_picker_filter_entry(const char *path);
typedef struct launcher_picker_entry {
  char path[LAUNCHER_PICKER_PATH_MAX];
  int is_folder;
} launcher_picker_entry;
int launcher_picker_entry_less(const launcher_picker_entry *a, const launcher_picker_entry *b);
// "Use selected file": delivers picker_selected by kind and closes the browser (1), or sets
// the kind's complaint (0). Choosing a folder, "Use this folder" delivers picker_directory.
int launcher_picker_use_selected(launcher_model *model);
// Hands a chosen path to what asked for it, by kind (the desktop dialog's and the browser's
// answer alike).
void launcher_apply_pick(launcher_model *model, int kind, const char *path);
// Shows a folder in the browser, a relative one made absolute against the current folder (so
// that "Up" can leave it), listed before the next frame; "" stays "".
void launcher_picker_set_folder(const char *folder);
// Enter in the folder field (the typed folder taken as launcher_picker_resolve does), "Up" and
// "Home"; each lists the folder it leads to.
void launcher_picker_enter_folder(void);
void launcher_picker_up(void);
void launcher_picker_home(void);
// The folder shown, listed once when it was entered (picker_listed clear) and again when its
// modification time changes, which is looked at about once a second of `now` (seconds); the
// number of entries shown, -1 when the folder cannot be opened. No other file-system call is
// made while the browser is drawn.
int launcher_picker_refresh(double now);
int launcher_picker_shown_count(void);
const char *launcher_picker_shown_path(int index);
// Folders opened and entries looked at by the browser so far (for the tests and benchmark).
long launcher_picker_fs_calls(void);
// A path typed into the browser as it names a file: "~" and "~/x" in the home folder, an
// absolute path as it stands, anything else in the folder shown (before anything was listed,
// in the current folder); "." and ".." parts are folded.
void launcher_picker_resolve(const char *typed, char *out, size_t size);
// Draws the browser for one frame; close_dialog = it runs inside its own modal.
void launcher_builtin_picker(launcher_model *model, const launcher_theme *theme,
                             int close_dialog);
// 1 when the two texts are equal ignoring ASCII case (only A-Z fold onto a-z); 0 when other is
// NULL. A NULL text compares as "". The setup wizard compares file extensions with it.
int launcher_backend_str_ieq(const char *text, const char *other);
void launcher_link_with_tooltip(const char *label, const char *url);

// ---------------------------------------------------------------------------------------------
// Scripted driver (ZPT_SCRIPT) and framebuffer capture

void launcher_debug_init(void);
int launcher_debug_active(void);
void launcher_debug_step(launcher_window *window, launcher_model *model);
int launcher_capture_png(const char *path, int width, int height);
void launcher_debug_click(launcher_window *window, float x, float y);
void launcher_debug_key(int32_t keycode);

#ifdef __cplusplus
}
#endif
