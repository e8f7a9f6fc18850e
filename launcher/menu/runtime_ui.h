// The runtime settings menu: the in-game settings overlay a game host opens over the running
// game. The host describes the menu once (title, a flat list of items grouped by section, and
// callbacks into its settings); the menu keeps the navigation state, turns navigation codes
// into moves and value changes, and reports changes, saves and open/close transitions back
// through the callbacks. It owns no setting values. Renderers read the same record and call
// the same operations.
//
// Every operation runs on the thread that draws the overlay; none takes a lock.
#pragma once
#include <stddef.h>
#include <stdint.h>

typedef enum zevaze_runtime_ui_kind {
  ZEVAZE_RUNTIME_UI_TOGGLE = 0,
  ZEVAZE_RUNTIME_UI_RANGE = 1,
  ZEVAZE_RUNTIME_UI_CHOICE = 2,
  ZEVAZE_RUNTIME_UI_ACTION = 3,
  ZEVAZE_RUNTIME_UI_TEXT = 4,
} zevaze_runtime_ui_kind;

// Navigation codes of zevaze_runtime_ui_handle_input.
typedef enum zevaze_runtime_ui_input {
  ZEVAZE_RUNTIME_UI_INPUT_MENU = 0,
  ZEVAZE_RUNTIME_UI_INPUT_BACK = 1,
  ZEVAZE_RUNTIME_UI_INPUT_UP = 2,
  ZEVAZE_RUNTIME_UI_INPUT_DOWN = 3,
  ZEVAZE_RUNTIME_UI_INPUT_LEFT = 4,
  ZEVAZE_RUNTIME_UI_INPUT_RIGHT = 5,
  ZEVAZE_RUNTIME_UI_INPUT_ACCEPT = 6,
} zevaze_runtime_ui_input;

// Descriptor flag: the large layout for touch screens.
enum { ZEVAZE_RUNTIME_UI_FLAG_LARGE = 1 };

// Frames the status flash ("Saved", "Not saved", "Done") stays up.
enum { ZEVAZE_RUNTIME_UI_STATUS_FRAMES = 90 };

typedef struct zevaze_runtime_ui_item {
  const char *id;       // stable key the host's callbacks switch on
  const char *section;  // NULL or empty: "Settings"
  const char *label;
  const char *help;     // one line under the label, may be NULL or empty
  int32_t kind;         // zevaze_runtime_ui_kind
  int32_t min, max;     // range and choice
  int32_t step;         // range; below 1 counts as 1
  const char *const *options;    // choice: option labels, or NULL
  size_t option_count;           // choice: 0 means max - min + 1
  const int32_t *option_values;  // choice: NULL means option i has the value min + i
} zevaze_runtime_ui_item;

typedef struct zevaze_runtime_ui_desc {
  const char *title;     // NULL: renderers show "Settings"
  const char *subtitle;  // may be NULL or empty
  const zevaze_runtime_ui_item *items;  // display order; not copied, must outlive the menu
  size_t item_count;
  void *user;  // first argument of every callback
  // Every callback may be NULL.
  int (*get_value)(void *user, const zevaze_runtime_ui_item *item, int *value);  // non-zero: stored
  int (*set_value)(void *user, const zevaze_runtime_ui_item *item, int value);   // non-zero: applied
  int (*action)(void *user, const zevaze_runtime_ui_item *item);                 // non-zero: done
  int (*enabled)(void *user, const zevaze_runtime_ui_item *item);  // 0: disabled; NULL: all enabled
  int (*save)(void *user);  // non-zero: written; 0: the change holds but was not saved
  void (*open_changed)(void *user, int open);
  int (*get_text)(void *user, const zevaze_runtime_ui_item *item, char *buf, size_t capacity);
  int (*commit_text)(void *user, const zevaze_runtime_ui_item *item, const char *text);
  const char *console_id;    // picks the renderer's palette
  const char *accept_label;  // accept key name in the hint line
  const char *back_label;    // back key name in the hint line
  uint32_t flags;            // ZEVAZE_RUNTIME_UI_FLAG_LARGE
} zevaze_runtime_ui_desc;

typedef struct zevaze_runtime_ui {
  zevaze_runtime_ui_desc desc;
  const char **sections;  // distinct section names in first-seen order
  size_t section_count;   // at least 1
  size_t section_index;
  size_t item_index;  // counted within the selected section
  int32_t open;
  int32_t in_section;  // 1: moves go over the section's items; 0: over the section list
  int32_t status_frames;
  char status_text[16];  // "Saved", "Not saved" or "Done"
  zevaze_runtime_ui_item *owned_items;  // freed with the menu; NULL unless a builder set them
  const char **owned_option_labels;
  int32_t *owned_option_values;
  int32_t text_editing;
  char text_buffer[128];
} zevaze_runtime_ui;

// Creates a closed menu at section 0, item 0. NULL when `desc` is NULL, has no items or an item
// count of 0, or memory runs out (nothing stays allocated then).
zevaze_runtime_ui *zevaze_runtime_ui_create(const zevaze_runtime_ui_desc *desc);

// Tells open_changed(user, 0) when the menu is open, then frees it with its owned arrays.
// NULL is ignored.
void zevaze_runtime_ui_destroy(zevaze_runtime_ui *ui);

// 1 when open; 0 when closed or NULL.
int zevaze_runtime_ui_is_open(const zevaze_runtime_ui *ui);

// Starts at the section list with item 0 (the selected section stays); when it was closed,
// opens it and tells open_changed(user, 1).
void zevaze_runtime_ui_open(zevaze_runtime_ui *ui);

// Ends text editing; when open, closes it, leaves the section and tells open_changed(user, 0).
void zevaze_runtime_ui_close(zevaze_runtime_ui *ui);

// Feeds one navigation code (zevaze_runtime_ui_input). `pressed` is non-zero for a press (first
// or repeated), 0 for a release; `repeat` non-zero for an automatic repeat. Returns 1 when the
// menu took the input (every input while open), 0 when the host keeps it.
int zevaze_runtime_ui_handle_input(zevaze_runtime_ui *ui, int code, int pressed, int repeat);

// Number of items of a section; 0 for NULL or a section out of range.
size_t zevaze_runtime_ui_section_item_count(const zevaze_runtime_ui *ui, size_t section);

// The n-th item (from 0) of a section, or NULL.
const zevaze_runtime_ui_item *zevaze_runtime_ui_section_item(const zevaze_runtime_ui *ui,
                                                             size_t section, size_t n);

// 1 when there is no enabled callback, else whether it answered non-zero.
int zevaze_runtime_ui_item_enabled(const zevaze_runtime_ui *ui, const zevaze_runtime_ui_item *item);

// 1 when `out` is given and get_value exists and stored the value through it; else 0.
int zevaze_runtime_ui_current_value(const zevaze_runtime_ui *ui, const zevaze_runtime_ui_item *item,
                                    int *out);

// Changes or runs the selected item: direction counts by its sign (negative back, else
// forward); `activate` marks an accept (text items start editing, actions run). A change
// set_value applied is handed to save; the flash then says "Saved", or "Not saved" when save
// failed (no flash without a save callback).
void zevaze_runtime_ui_adjust_current(zevaze_runtime_ui *ui, int direction, int activate,
                                      int repeat);

// Fills `buf` (when given and `size` is not 0) with the text of a text item: "" unless
// get_text fills it; always terminated.
void zevaze_runtime_ui_current_text(const zevaze_runtime_ui *ui, const zevaze_runtime_ui_item *item,
                                    char *buf, size_t size);

// Hands an edited text to commit_text; 1 when it was stored (then save runs and the flash says
// "Saved", or "Not saved" when save failed), 0 otherwise, also when an argument or the callback
// is missing.
int zevaze_runtime_ui_commit_text(zevaze_runtime_ui *ui, const zevaze_runtime_ui_item *item,
                                  const char *text);

// 1 when the menu is open and a text item is being edited (the host then routes typed text to
// the renderer's field), else 0.
int zevaze_runtime_ui_wants_text_input(const zevaze_runtime_ui *ui);

// When the section exists: selects it, item 0, inside it.
void zevaze_runtime_ui_enter_section(zevaze_runtime_ui *ui, size_t section);

// Back to the section list with item 0.
void zevaze_runtime_ui_leave_section(zevaze_runtime_ui *ui);

// The value column of an item row as the Dear ImGui renderer shows it, cut to `size` - 1
// characters: a text item's text or "(not set)"; "" for actions; "On"/"Off" for toggles;
// a choice's option label; "%d" for ranges and unlabelled choices ("%.2fx" of value / 100 for
// "input.gyro_sensitivity"); "Unavailable" when the value cannot be read or matches no option.
void zevaze_runtime_ui_imgui_value_text(zevaze_runtime_ui *ui, const zevaze_runtime_ui_item *item,
                                        char *out, size_t size);

// Draws the open menu as one Dear ImGui window centred over the game, in the current Dear
// ImGui context between the host's new-frame and render calls; mouse and touch act through the
// operations above. Draws nothing when `ui` is NULL or closed, without a current context or
// without a positive display size. Only built when Dear ImGui is part of the build
// (HOVRA_HAVE_IMGUI).
void zevaze_runtime_ui_render_imgui(zevaze_runtime_ui *ui);
