/*
 * Keeps the settings menu's navigation state and forwards every read, change and save to the
 * host's callbacks. Creation copies the descriptor and collects the distinct section names. After
 * that, a section's items are found by scanning desc.items and comparing section names, so
 * item_index is a position among the matching items. handle_input moves the section_index and
 * item_index cursors and calls adjust_current, which reads a value, steps it, writes it back and
 * saves it. set_status arms the status flash that renderers count down.
 */
#include "launcher/menu/runtime_ui.h"

#include <stdlib.h>
#include <string.h>

namespace {

const char kDefaultSection[] = "Settings";

const char *section_of(const zevaze_runtime_ui_item *item) {
  return (item->section && item->section[0]) ? item->section : kDefaultSection;
}

bool in_section(const zevaze_runtime_ui *ui, const zevaze_runtime_ui_item *item, size_t section) {
  // Compares content, so equal section strings held in different storage still form one section.
  return strcmp(section_of(item), ui->sections[section]) == 0;
}

void set_status(zevaze_runtime_ui *ui, const char *text) {
  ui->status_frames = ZEVAZE_RUNTIME_UI_STATUS_FRAMES;
  // Longer text is cut to 15 characters; the next line terminates it even when strncpy did not.
  strncpy(ui->status_text, text, sizeof ui->status_text - 1);
  ui->status_text[sizeof ui->status_text - 1] = '\0';
}

// Saves an applied change and flashes what came of it; without a save callback nothing is
// written and nothing is claimed.
void save_change(zevaze_runtime_ui *ui) {
  if (!ui->desc.save) return;
  set_status(ui, ui->desc.save(ui->desc.user) ? "Saved" : "Not saved");
}

void tell_open(zevaze_runtime_ui *ui, int open) {
  if (ui->desc.open_changed) ui->desc.open_changed(ui->desc.user, open);
}

void close_menu(zevaze_runtime_ui *ui) {
  // All state is cleared before open_changed runs, so the callback sees a closed menu.
  ui->text_editing = 0;
  ui->open = 0;
  ui->in_section = 0;
  tell_open(ui, 0);
}

// Next value of a choice item; false when it has no options.
bool choice_step(const zevaze_runtime_ui_item *item, int value, int d, int *out) {
  // long long keeps max - min + 1 from overflowing for wide ranges such as INT32_MIN..INT32_MAX.
  long long n = item->option_count ? (long long)item->option_count
                                   : (long long)item->max - item->min + 1;
  if (n < 1) return false;
  // A current value missing from option_values counts as index 0, so forward gives option 1 and
  // back gives the last option.
  if (item->option_values) {
    long long index = 0;
    for (long long i = 0; i < n; i++) {
      if (item->option_values[i] == value) {
        index = i;
        break;
      }
    }
    *out = item->option_values[(n + index + d) % n];
    return true;
  }
  // Plain options wrap on value - min: min 1, max 4, value 4, d 1 gives 1 + (4 - 1 + 4 + 1) % 4 =
  // 1.
  long long next = item->min + (((long long)value - item->min + n + d) % n);
  *out = (int)next;
  return true;
}

int range_step(const zevaze_runtime_ui_item *item, int value, int d) {
  // Clamps rather than wraps: min 0, max 100, step 5, value 98 forward gives 103, which is held at
  // 100.
  long long step = item->step > 1 ? item->step : 1;
  long long next = (long long)value + (d < 0 ? -step : step);
  if (next < item->min) next = item->min;
  if (next > item->max) next = item->max;
  return (int)next;
}

}  // namespace

zevaze_runtime_ui *zevaze_runtime_ui_create(const zevaze_runtime_ui_desc *desc) {
  if (!desc || !desc->items || desc->item_count == 0) return NULL;
  zevaze_runtime_ui *ui = (zevaze_runtime_ui *)calloc(1, sizeof *ui);
  // item_count slots cover the case where every item has its own section; the pointers are
  // borrowed from the items or from kDefaultSection.
  const char **sections = (const char **)calloc(desc->item_count, sizeof *sections);
  if (!ui || !sections) {
    free(ui);
    free(sections);
    return NULL;
  }
  ui->desc = *desc;
  ui->sections = sections;
  for (size_t i = 0; i < desc->item_count; i++) {
    const char *name = section_of(&desc->items[i]);
    size_t k = 0;
    while (k < ui->section_count && strcmp(sections[k], name) != 0) k++;
    if (k == ui->section_count) sections[ui->section_count++] = name;
  }
  return ui;
}

void zevaze_runtime_ui_destroy(zevaze_runtime_ui *ui) {
  if (!ui) return;
  if (ui->open) tell_open(ui, 0);
  free(ui->sections);
  free(ui->owned_items);
  free(ui->owned_option_labels);
  free(ui->owned_option_values);
  free(ui);
}

int zevaze_runtime_ui_is_open(const zevaze_runtime_ui *ui) { return ui && ui->open ? 1 : 0; }

void zevaze_runtime_ui_open(zevaze_runtime_ui *ui) {
  if (!ui) return;
  ui->item_index = 0;
  ui->in_section = 0;
  if (!ui->open) {
    ui->open = 1;
    tell_open(ui, 1);
  }
}

void zevaze_runtime_ui_close(zevaze_runtime_ui *ui) {
  if (!ui) return;
  ui->text_editing = 0;
  if (ui->open) close_menu(ui);
}

size_t zevaze_runtime_ui_section_item_count(const zevaze_runtime_ui *ui, size_t section) {
  if (!ui || section >= ui->section_count || !ui->desc.items) return 0;
  size_t n = 0;
  for (size_t i = 0; i < ui->desc.item_count; i++) n += in_section(ui, &ui->desc.items[i], section);
  return n;
}

const zevaze_runtime_ui_item *zevaze_runtime_ui_section_item(const zevaze_runtime_ui *ui,
                                                             size_t section, size_t n) {
  if (!ui || section >= ui->section_count || !ui->desc.items) return NULL;
  for (size_t i = 0; i < ui->desc.item_count; i++) {
    // n counts down at each matching item, so n 1 returns the section's second item.
    if (in_section(ui, &ui->desc.items[i], section) && n-- == 0) return &ui->desc.items[i];
  }
  return NULL;
}

int zevaze_runtime_ui_item_enabled(const zevaze_runtime_ui *ui,
                                   const zevaze_runtime_ui_item *item) {
  if (!ui || !ui->desc.enabled) return 1;
  return ui->desc.enabled(ui->desc.user, item) ? 1 : 0;
}

int zevaze_runtime_ui_current_value(const zevaze_runtime_ui *ui,
                                    const zevaze_runtime_ui_item *item, int *out) {
  if (!ui || !item || !out || !ui->desc.get_value) return 0;
  return ui->desc.get_value(ui->desc.user, item, out) ? 1 : 0;
}

void zevaze_runtime_ui_adjust_current(zevaze_runtime_ui *ui, int direction, int activate,
                                      int repeat) {
  if (!ui) return;
  // The cursor is resolved afresh on each call; an item_index past the section's end gives NULL,
  // and nothing happens.
  const zevaze_runtime_ui_item *item =
      zevaze_runtime_ui_section_item(ui, ui->section_index, ui->item_index);
  if (!item) return;
  if (!zevaze_runtime_ui_item_enabled(ui, item)) return;
  // Only the sign counts; 0 steps forward.
  const int d = direction < 0 ? -1 : 1;
  const zevaze_runtime_ui_desc &desc = ui->desc;

  if (item->kind == ZEVAZE_RUNTIME_UI_TEXT) {
    if (!activate || repeat) return;
    ui->text_buffer[0] = '\0';
    if (desc.get_text &&
        !desc.get_text(desc.user, item, ui->text_buffer, sizeof ui->text_buffer))
      ui->text_buffer[0] = '\0';
    // Terminates even when get_text filled every byte; a failed get_text has already left the
    // field empty.
    ui->text_buffer[sizeof ui->text_buffer - 1] = '\0';
    ui->text_editing = 1;
    return;
  }
  if (item->kind == ZEVAZE_RUNTIME_UI_ACTION) {
    if (!activate || repeat || !desc.action) return;
    if (desc.action(desc.user, item)) set_status(ui, "Done");
    return;
  }
  if (!desc.set_value || !desc.get_value) return;
  int value = 0;
  // A failed read changes nothing, so no step ever starts from an unknown value.
  if (!desc.get_value(desc.user, item, &value)) return;
  int next;
  if (item->kind == ZEVAZE_RUNTIME_UI_TOGGLE) {
    if (repeat) return;
    // Direction is ignored here; any non-zero value becomes 0 and 0 becomes 1.
    next = value == 0 ? 1 : 0;
  } else if (item->kind == ZEVAZE_RUNTIME_UI_CHOICE) {
    if (!choice_step(item, value, d, &next)) return;
  } else {
    next = range_step(item, value, d);
  }
  // Neither set nor save runs when the step lands on the same value, for example right at a
  // range's max or on a one-option choice.
  if (next == value) return;
  if (desc.set_value(desc.user, item, next)) save_change(ui);
}

void zevaze_runtime_ui_current_text(const zevaze_runtime_ui *ui,
                                    const zevaze_runtime_ui_item *item, char *buf, size_t size) {
  if (!buf || size == 0) return;
  buf[0] = '\0';
  if (!ui || !item || !ui->desc.get_text) return;
  if (!ui->desc.get_text(ui->desc.user, item, buf, size)) buf[0] = '\0';
  buf[size - 1] = '\0';
}

int zevaze_runtime_ui_commit_text(zevaze_runtime_ui *ui, const zevaze_runtime_ui_item *item,
                                  const char *text) {
  if (!ui || !item || !text || !ui->desc.commit_text) return 0;
  if (!ui->desc.commit_text(ui->desc.user, item, text)) return 0;
  save_change(ui);
  return 1;
}

int zevaze_runtime_ui_wants_text_input(const zevaze_runtime_ui *ui) {
  return ui && ui->open && ui->text_editing ? 1 : 0;
}

void zevaze_runtime_ui_enter_section(zevaze_runtime_ui *ui, size_t section) {
  if (!ui || section >= ui->section_count) return;
  ui->section_index = section;
  ui->item_index = 0;
  ui->in_section = 1;
}

void zevaze_runtime_ui_leave_section(zevaze_runtime_ui *ui) {
  if (!ui) return;
  ui->in_section = 0;
  ui->item_index = 0;
}

int zevaze_runtime_ui_handle_input(zevaze_runtime_ui *ui, int code, int pressed, int repeat) {
  if (!ui) return 0;
  if (!ui->open) {
    // While closed, only a fresh MENU press opens the menu; every other input returns 0 and stays
    // with the host.
    if (code != ZEVAZE_RUNTIME_UI_INPUT_MENU || !pressed || repeat) return 0;
    ui->item_index = 0;
    ui->open = 1;
    ui->in_section = 0;
    tell_open(ui, 1);
    return 1;
  }
  if (!pressed) return 1;
  switch (code) {
    case ZEVAZE_RUNTIME_UI_INPUT_MENU:
      if (!repeat) close_menu(ui);
      break;
    // BACK first leaves a section and closes only from the section list, whereas MENU closes from
    // anywhere.
    case ZEVAZE_RUNTIME_UI_INPUT_BACK:
      if (repeat) break;
      if (ui->in_section) {
        ui->in_section = 0;
        ui->item_index = 0;
      } else {
        close_menu(ui);
      }
      break;
    case ZEVAZE_RUNTIME_UI_INPUT_UP:
    case ZEVAZE_RUNTIME_UI_INPUT_DOWN: {
      size_t n, *cursor;
      if (ui->in_section) {
        n = zevaze_runtime_ui_section_item_count(ui, ui->section_index);
        // An empty section pins the cursor at 0 instead of wrapping.
        if (n == 0) {
          ui->item_index = 0;
          break;
        }
        cursor = &ui->item_index;
      } else {
        n = ui->section_count;
        cursor = &ui->section_index;
      }
      // Both directions wrap: with n 5, up from 0 gives 4 and down from 4 gives 0; a cursor past
      // the end goes to the last entry on up.
      if (code == ZEVAZE_RUNTIME_UI_INPUT_UP) {
        *cursor = (*cursor == 0 || *cursor > n) ? n - 1 : *cursor - 1;
      } else {
        *cursor = (*cursor + 1 >= n) ? 0 : *cursor + 1;
      }
      break;
    }
    case ZEVAZE_RUNTIME_UI_INPUT_LEFT:
    case ZEVAZE_RUNTIME_UI_INPUT_RIGHT:
      // Acts only inside a section, and repeat is passed through so held ranges and choices keep
      // stepping.
      if (ui->in_section)
        zevaze_runtime_ui_adjust_current(ui, code == ZEVAZE_RUNTIME_UI_INPUT_LEFT ? -1 : 1, 0,
                                         repeat);
      break;
    case ZEVAZE_RUNTIME_UI_INPUT_ACCEPT:
      if (ui->in_section) {
        // An activating forward step: toggles flip, choices and ranges advance, text items start
        // editing and actions run.
        zevaze_runtime_ui_adjust_current(ui, 1, 1, repeat);
      } else if (!repeat && ui->section_index < ui->section_count) {
        ui->item_index = 0;
        ui->in_section = 1;
      }
      break;
    default:
      break;
  }
  return 1;
}
