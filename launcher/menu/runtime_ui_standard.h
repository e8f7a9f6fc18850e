// The standard item set of the runtime settings menu: a host that does not write its own item
// table names the standard items it wants by bit and gets a menu of them, in a fixed order,
// followed by its own extra items.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/menu/runtime_ui.h"

// Bits of standard_flags (the items appear in the order of this list, which puts
// FMV_FILTER between TEXTURE_FILTER and RESOLUTION_SCALE).
enum {
  ZEVAZE_STD_FULLSCREEN = 0,         // "display.fullscreen"
  ZEVAZE_STD_WINDOW_SCALE = 1,       // "display.window_scale"
  ZEVAZE_STD_VIEW_MODE = 2,          // "display.view_mode"
  ZEVAZE_STD_WIDESCREEN_HUD = 3,     // "display.widescreen_hud"
  ZEVAZE_STD_INTEGER_SCALE = 4,      // "graphics.integer_scale"
  ZEVAZE_STD_LINEAR_FILTER = 5,      // "graphics.linear_filter"
  ZEVAZE_STD_TEXTURE_FILTER = 6,     // "graphics.texture_filter"
  ZEVAZE_STD_RESOLUTION_SCALE = 7,   // "graphics.resolution_scale"
  ZEVAZE_STD_COLOR_CORRECTION = 8,   // "graphics.color_correction"
  ZEVAZE_STD_LCD_GHOSTING = 9,       // "graphics.lcd_ghosting"
  ZEVAZE_STD_AUDIO_ENABLED = 10,     // "audio.enabled"
  ZEVAZE_STD_VOLUME = 11,            // "audio.volume"
  ZEVAZE_STD_RESUME = 12,            // "system.resume"
  ZEVAZE_STD_SAVE_STATE = 13,        // "system.save_state"
  ZEVAZE_STD_LOAD_STATE = 14,        // "system.load_state"
  ZEVAZE_STD_RESET = 15,             // "system.reset"
  ZEVAZE_STD_FMV_FILTER = 16,        // "graphics.fmv_filter"
};

// view_mode_flags bits.
enum { ZEVAZE_STD_VIEW_FIXED = 1u << 1, ZEVAZE_STD_VIEW_ADAPTIVE = 1u << 2 };

typedef struct zevaze_runtime_ui_standard_desc {
  // The fields of zevaze_runtime_ui_desc; items and item_count are ignored.
  zevaze_runtime_ui_desc base;
  uint64_t standard_flags;
  uint32_t view_mode_flags;
  const char *view_native_label;    // NULL: "Native"
  const char *view_fixed_label;     // NULL: "16:9 fixed"
  const char *view_adaptive_label;  // NULL: "Adaptive"
  int32_t window_scale_max;         // below 1: 8
  int32_t resolution_scale_max;     // below 1: 8
  const zevaze_runtime_ui_item *extra_items;  // copied behind the standard items, or NULL
  size_t extra_item_count;
} zevaze_runtime_ui_standard_desc;

// Builds the menu; it owns the item array and the view-mode option arrays (freed by
// zevaze_runtime_ui_destroy). NULL for a NULL input, no items at all, or no memory (nothing
// stays allocated then).
zevaze_runtime_ui *zevaze_runtime_ui_create_standard(const zevaze_runtime_ui_standard_desc *desc);
