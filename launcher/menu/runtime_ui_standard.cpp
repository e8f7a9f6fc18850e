/*
 * Builds a settings menu from a fixed table of standard items plus the host's own items. The set
 * bits of standard_flags size one zeroed item array. Each selected table row is then copied into
 * it in table order, with the scale limits filled in from the descriptor. The view-mode item gets
 * heap-built option labels and values chosen by view_mode_flags. The host's extra items go at the
 * end, the array goes to zevaze_runtime_ui_create, and the menu takes ownership of all three
 * arrays only once creation succeeds.
 */
#include "launcher/menu/runtime_ui_standard.h"

#include <stdlib.h>
#include <string.h>

namespace {

const char *const kFullscreenOptions[] = {"Windowed", "Borderless", "Exclusive"};
const char *const kTextureOptions[] = {"Nearest", "Linear"};
const char *const kFmvOptions[] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};

// One table row; bit is the standard_flags bit that selects it, and the remaining fields are
// copied into a zevaze_runtime_ui_item.
struct Standard {
  int bit;
  const char *id, *section, *label, *help;
  int32_t kind, min, max, step;
  const char *const *options;
  size_t option_count;
};

enum { kToggle = ZEVAZE_RUNTIME_UI_TOGGLE, kRange = ZEVAZE_RUNTIME_UI_RANGE,
       kChoice = ZEVAZE_RUNTIME_UI_CHOICE, kAction = ZEVAZE_RUNTIME_UI_ACTION };

// In menu order. A max of -1 or -2 stands for the window or resolution scale limit.
const Standard kStandard[] = {
    {0, "display.fullscreen", "Display", "Fullscreen", "Choose windowed or fullscreen output.",
     kChoice, 0, 2, 1, kFullscreenOptions, 3},
    {1, "display.window_scale", "Display", "Window scale", "Resize the window in native-size steps.",
     kRange, 1, -1, 1, NULL, 0},
    {2, "display.view_mode", "Display", "View mode", "Native, fixed widescreen, or live window aspect.",
     kChoice, 0, 2, 1, NULL, 0},
    {3, "display.widescreen_hud", "Display", "Edge HUD", "Anchor status groups to widescreen edges.",
     kToggle, 0, 1, 1, NULL, 0},
    {4, "graphics.integer_scale", "Graphics", "Integer scaling",
     "Snap output to whole native-pixel multiples.", kToggle, 0, 1, 1, NULL, 0},
    {5, "graphics.linear_filter", "Graphics", "Linear filter", "Smooth the final game image.",
     kToggle, 0, 1, 1, NULL, 0},
    {6, "graphics.texture_filter", "Graphics", "Texture filtering", "Choose nearest or linear sampling.",
     kChoice, 0, 1, 1, kTextureOptions, 2},
    {16, "graphics.fmv_filter", "Graphics", "FMV filtering", "Choose how full-motion video is scaled up.",
     kChoice, 0, 3, 1, kFmvOptions, 4},
    {7, "graphics.resolution_scale", "Graphics", "Resolution scale",
     "Set the internal rendering resolution.", kRange, 1, -2, 1, NULL, 0},
    {8, "graphics.color_correction", "Graphics", "Color correction",
     "Use display-aware handheld color correction.", kToggle, 0, 1, 1, NULL, 0},
    {9, "graphics.lcd_ghosting", "Graphics", "LCD ghosting", "Simulate the original LCD response.",
     kToggle, 0, 1, 1, NULL, 0},
    {10, "audio.enabled", "Audio", "Audio", "Enable or mute game audio output.", kToggle, 0, 1, 1,
     NULL, 0},
    {11, "audio.volume", "Audio", "Volume", "Set the in-game mixer volume.", kRange, 0, 100, 5,
     NULL, 0},
    {12, "system.resume", "System", "Resume game", "Close settings and return to the game.",
     kAction, 0, 0, 0, NULL, 0},
    {13, "system.save_state", "System", "Save state", "Save the current state.", kAction, 0, 0, 0,
     NULL, 0},
    {14, "system.load_state", "System", "Load state", "Load the current state slot.", kAction, 0,
     0, 0, NULL, 0},
    {15, "system.reset", "System", "Reset game", "Reset the emulated machine.", kAction, 0, 0, 0,
     NULL, 0},
};

// Each pass clears the lowest set bit, so the loop runs once per set bit; 0b10110 gives 3.
int bit_count(uint64_t v) {
  int n = 0;
  for (; v; v &= v - 1) n++;
  return n;
}

}  // namespace

zevaze_runtime_ui *zevaze_runtime_ui_create_standard(const zevaze_runtime_ui_standard_desc *d) {
  if (!d) return NULL;
  // A nonzero extra_item_count with a NULL extra_items pointer counts as no extras.
  const size_t extra = d->extra_items ? d->extra_item_count : 0;
  const size_t slots = (size_t)bit_count(d->standard_flags) + extra;
  // With no flag bits and no extras, nothing is allocated and NULL is returned.
  if (!slots) return NULL;
  zevaze_runtime_ui_item *items =
      (zevaze_runtime_ui_item *)calloc(slots, sizeof(zevaze_runtime_ui_item));
  const char **labels = NULL;
  int32_t *values = NULL;
  const int with_view = (d->standard_flags >> ZEVAZE_STD_VIEW_MODE) & 1;
  size_t view_count = 0;
  if (items && with_view) {
    // Native is always offered; each of the fixed and adaptive flags adds one option, so FIXED
    // alone gives 2 and both give 3.
    view_count = 1 + ((d->view_mode_flags & ZEVAZE_STD_VIEW_FIXED) ? 1 : 0) +
                 ((d->view_mode_flags & ZEVAZE_STD_VIEW_ADAPTIVE) ? 1 : 0);
    labels = (const char **)calloc(view_count, sizeof *labels);
    values = (int32_t *)calloc(view_count, sizeof *values);
    if (labels && values) {
      size_t n = 0;
      labels[n] = d->view_native_label ? d->view_native_label : "Native";
      values[n++] = 0;
      if (d->view_mode_flags & ZEVAZE_STD_VIEW_FIXED) {
        labels[n] = d->view_fixed_label ? d->view_fixed_label : "16:9 fixed";
        values[n++] = 1;
      }
      // With ADAPTIVE but not FIXED the values are {0, 2}, not contiguous, which is why
      // option_values is set on the item instead of relying on min-based indexing.
      if (d->view_mode_flags & ZEVAZE_STD_VIEW_ADAPTIVE) {
        labels[n] = d->view_adaptive_label ? d->view_adaptive_label : "Adaptive";
        values[n++] = 2;
      }
    }
  }
  // free of NULL does nothing, so one path releases whichever of the three allocations succeeded.
  if (!items || (with_view && (!labels || !values))) {
    free(items);
    free(labels);
    free(values);
    return NULL;
  }
  size_t count = 0;
  for (const Standard &s : kStandard) {
    if (!((d->standard_flags >> s.bit) & 1)) continue;
    zevaze_runtime_ui_item &it = items[count++];
    it.id = s.id;
    it.section = s.section;
    it.label = s.label;
    it.help = s.help;
    it.kind = s.kind;
    it.min = s.min;
    it.max = s.max;
    it.step = s.step;
    // A window_scale_max of 0 gives a max of 8; a value of 4 gives 4.
    if (s.max == -1) it.max = d->window_scale_max < 1 ? 8 : d->window_scale_max;
    if (s.max == -2) it.max = d->resolution_scale_max < 1 ? 8 : d->resolution_scale_max;
    it.options = s.options;
    it.option_count = s.option_count;
    // Only the view-mode row takes the heap arrays; its table options are NULL.
    if (s.bit == ZEVAZE_STD_VIEW_MODE) {
      it.options = labels;
      it.option_count = view_count;
      it.option_values = values;
    }
  }
  if (extra) {
    // The copy is shallow: strings and option arrays inside the extras still belong to the host
    // and must outlive the menu.
    memcpy(items + count, d->extra_items, extra * sizeof *items);
    count += extra;
  }
  zevaze_runtime_ui_desc base = d->base;
  base.items = items;
  base.item_count = count;
  // count stays 0 when every set bit lacks a table row and there are no extras, so the menu is not
  // created.
  zevaze_runtime_ui *ui = count ? zevaze_runtime_ui_create(&base) : NULL;
  if (!ui) {
    free(items);
    free(labels);
    free(values);
    return NULL;
  }
  // Ownership is recorded only after a successful create; on failure the arrays were already freed
  // here.
  ui->owned_items = items;
  ui->owned_option_labels = labels;
  ui->owned_option_values = values;
  return ui;
}
