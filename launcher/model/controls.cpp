// The controller page's model operations: input sources, pad modes, deadzones, mouse and gyro
// settings, the skip-launcher confirmation, the binding capture state machine and its labels.
#include <stdio.h>
#include <string.h>

#include "launcher/model/launcher_model.h"

namespace {

// Both comparisons fail for a NaN v, so clampf would return NaN. Callers replace NaN before
// clamping.
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Only the Genesis row in the table has a mode list. Such consoles use their listed mode ids
// instead of the Analog and D-Pad pair.
int has_mode_list(const launcher_model *m) {
  return m->console && m->console->pad_modes && m->console->pad_mode_count > 0;
}

// After a source change: keyboard players get D-Pad, gamepad players Analog, on hosts with
// per-player pad modes and a console without a mode list.
void pad_mode_rule(launcher_model *m, int p) {
  // Skipped unless the host enables per-player pad modes and the console has no list. Source 0
  // leaves the mode unchanged.
  if (!m->pad_modes_enabled || !m->pad_mode_per_player || has_mode_list(m)) return;
  int32_t src = m->settings.player_source[p];
  if (src == 1) m->settings.pad_mode[p] = 2;
  if (src == 2) m->settings.pad_mode[p] = 1;
}

// The button range of a capture.
int in_button_range(const launcher_model *m, int32_t b) {
  // With no console the default of 12 buttons applies. A console's count is clamped to
  // LAUNCHER_MAX_INPUTS.
  int32_t n = m->console ? clampi(m->console->button_count, 0, LAUNCHER_MAX_INPUTS) : 12;
  return b >= 0 && b < n;
}

// Clears the pad, camera, assist and hotkey capture flags, so only a keyboard button capture is
// live.
void start_button_capture(launcher_model *m, int32_t b, int32_t slot) {
  m->capturing = 1;
  m->capture_index = b;
  m->capture_slot = slot;
  m->capture_mouse_ok = 1;
  m->capture_pad = 0;
  m->camera_capture = 0;
  m->assist_capture = 0;
  m->hotkey_capture = 0;
}

// An out-of-range button starts nothing. If a capture is already running, it is switched to pad
// input for its current index.
void start_pad_capture(launcher_model *m, int32_t b) {
  if (in_button_range(m, b)) {
    start_button_capture(m, b, 0);
    m->capture_pad = 1;
  } else if (m->capturing) {
    m->capture_pad = 1;
  }
}

// The map-all walk is offered only for the psx row.
int is_psx(const launcher_model *m) {
  return m->console && m->console->id && strcmp(m->console->id, "psx") == 0;
}

// Gamepad input is used only when the configured player's source is 2 and a pad GUID is stored.
int map_all_pad_path(const launcher_model *m) {
  int p = clampi(m->config_player, 0, LAUNCHER_MAX_PLAYERS - 1);
  return m->settings.player_source[p] == 2 && m->settings.pad_guid[p][0];
}

// Visit order over the kPsxButtons indices: d-pad, left stick, face buttons, right stick, L1 to
// R2, Start and Select, then L3 and R3. The first entry is 0, which begin_map_all captures
// directly.
const int kMapAllOrder[24] = {0,  1,  2,  3,  16, 17, 18, 19, 6,  5,  7,  4,
                              20, 21, 22, 23, 8,  9,  10, 11, 14, 15, 12, 13};

}  // namespace

// Only source 2 keeps the instance id, name and GUID; other sources clear them. A null pad name is
// stored as "Gamepad".
void launcher_model_set_source(launcher_model *m, int32_t player, int32_t source,
                               int32_t pad_instance_id, const char *pad_name,
                               const char *pad_guid) {
  if (!m) return;
  int p = clampi(player, 0, LAUNCHER_MAX_PLAYERS - 1);
  m->settings.player_source[p] = clampi(source, 0, 2);
  if (m->settings.player_source[p] == 2) {
    m->pad_instance_ids[p] = pad_instance_id;
    launcher_copy_text(m->pad_names[p], sizeof m->pad_names[p], pad_name ? pad_name : "Gamepad");
    launcher_copy_text(m->settings.pad_guid[p], sizeof m->settings.pad_guid[p], pad_guid);
  } else {
    m->pad_instance_ids[p] = 0;
    m->pad_names[p][0] = '\0';
    m->settings.pad_guid[p][0] = '\0';
  }
  pad_mode_rule(m, p);
}

// Cycles 0, 1, 2, 0. An out-of-range stored value is clamped first, so 5 becomes 2 and then 0. The
// stored pad name and GUID are not changed.
void launcher_model_cycle_player_src(launcher_model *m, int32_t player) {
  if (!m) return;
  int p = clampi(player, 0, LAUNCHER_MAX_PLAYERS - 1);
  int32_t src = clampi(m->settings.player_source[p], 0, 2);
  m->settings.player_source[p] = (src + 1) % 3;
  pad_mode_rule(m, p);
}

// Only two entries are stored: player 0, and entry 1 for every other player. With a mode list,
// only a listed id is accepted. Otherwise a mode below 2 becomes 1 and any other becomes 2. A
// keyboard player (source 1) accepts only exactly 2, so mode 0 or 3 is ignored for them.
void launcher_model_set_pad_mode(launcher_model *m, int32_t player, int32_t mode) {
  if (!m || !m->pad_modes_enabled || !m->pad_mode_per_player) return;
  int e = player <= 0 ? 0 : 1;
  if (has_mode_list(m)) {
    for (int i = 0; i < m->console->pad_mode_count; i++)
      if (m->console->pad_modes[i].id == mode) {
        m->settings.pad_mode[e] = mode;
        return;
      }
    return;
  }
  if (mode == 2 || m->settings.player_source[e] != 1) m->settings.pad_mode[e] = mode < 2 ? 1 : 2;
}

// If the player's mode matches a listed mode, that mode's input count replaces button_count; an
// unmatched mode keeps the full count. Players above 0 share entry 1.
int launcher_model_active_button_count(const launcher_model *m, int32_t player) {
  if (!m) return 0;
  if (!m->console) return 12;
  int32_t count = m->console->button_count;
  if (has_mode_list(m)) {
    int32_t mode = m->settings.pad_mode[player <= 0 ? 0 : 1];
    for (int i = 0; i < m->console->pad_mode_count; i++)
      if (m->console->pad_modes[i].id == mode) {
        count = m->console->pad_modes[i].input_count;
        break;
      }
  }
  return clampi(count, 0, LAUNCHER_MAX_INPUTS);
}

void launcher_model_deadzone_delta(launcher_model *m, int32_t player, int32_t delta) {
  if (!m) return;
  int p = clampi(player, 0, LAUNCHER_MAX_PLAYERS - 1);
  // Widened to 64 bits so a large delta cannot overflow before the clamp to 0 to 100.
  int64_t v = (int64_t)m->settings.deadzone_pct[p] + delta;
  m->settings.deadzone_pct[p] = v < 0 ? 0 : v > 100 ? 100 : (int32_t)v;
}

// Either setting forces player 0 to keyboard and clears its pad. The source label shows the mouse
// only for a keyboard player 0.
void launcher_model_set_mouse_source(launcher_model *m, int32_t on) {
  if (!m || !m->mouse_offered) return;
  m->settings.player_source[0] = 1;
  m->pad_instance_ids[0] = 0;
  m->pad_names[0][0] = '\0';
  m->settings.pad_guid[0][0] = '\0';
  pad_mode_rule(m, 0);
  m->settings.mouse_input = on != 0;
}

void launcher_model_set_mouse_sensitivity(launcher_model *m, float value) {
  if (!m) return;
  if (value != value) value = 0.01f;  // NaN
  // Range is 0.01 to 0.5, so for example 0.8 is stored as 0.5.
  m->settings.mouse_sensitivity = clampf(value, 0.01f, 0.5f);
}

void launcher_model_toggle_mouse_invert_x(launcher_model *m) {
  if (m) m->settings.mouse_invert_x = m->settings.mouse_invert_x == 0 ? 1 : 0;
}

void launcher_model_toggle_mouse_invert_y(launcher_model *m) {
  if (m) m->settings.mouse_invert_y = m->settings.mouse_invert_y == 0 ? 1 : 0;
}

// There are three slots, and any negative value is stored as -1.
void launcher_model_set_mouse_bind(launcher_model *m, int32_t slot, int32_t value) {
  if (m && slot >= 0 && slot <= 2) m->settings.mouse_binds[slot] = value < 0 ? -1 : value;
}

void launcher_model_set_gyro_sensitivity(launcher_model *m, float value) {
  if (!m || !m->motion_offered) return;
  if (value != value) value = 0.25f;  // NaN
  // Range is 0.25 to 4.0.
  m->settings.gyro_sensitivity = clampf(value, 0.25f, 4.0f);
}

// Turning the skip off is immediate. Turning it on waits for launcher_model_skip_confirm.
void launcher_model_request_skip_toggle(launcher_model *m) {
  if (!m) return;
  if (m->settings.skip_launcher) m->settings.skip_launcher = 0;
  else m->skip_confirm_open = 1;
}

void launcher_model_skip_confirm(launcher_model *m) {
  if (!m) return;
  m->settings.skip_launcher = 1;
  m->skip_confirm_open = 0;
}

void launcher_model_skip_cancel(launcher_model *m) {
  if (m) m->skip_confirm_open = 0;
}

// ---------------------------------------------------------------------------------------------
// Capture

void launcher_model_begin_capture(launcher_model *m, int32_t button) {
  if (m && in_button_range(m, button)) start_button_capture(m, button, 0);
}

void launcher_model_begin_capture_slot(launcher_model *m, int32_t button, int32_t slot) {
  if (m && in_button_range(m, button)) start_button_capture(m, button, slot == 1 ? 1 : 0);
}

void launcher_model_begin_pad_capture(launcher_model *m, int32_t button) {
  if (m) start_pad_capture(m, button);
}

void launcher_model_begin_map_all(launcher_model *m) {
  if (!m || !is_psx(m)) return;
  m->map_all_active = 1;
  m->map_all_release_wait = 0;
  m->map_all_step = 0;
  int pad = map_all_pad_path(m);
  if (m->console->button_count < 1) {
    if (pad && m->capturing) m->capture_pad = 1;
    return;
  }
  start_button_capture(m, 0, 0);
  m->capture_pad = pad ? 1 : 0;
}

// Step k has just finished, so entry k+1 is captured next. After the 24th entry (k = 23), or on a
// negative step, the walk ends and all capture stops.
void launcher_model_map_all_advance(launcher_model *m) {
  if (!m || !m->map_all_active) return;
  int32_t k = m->map_all_step;
  m->map_all_step = k + 1;
  if (k >= 23 || k < 0) {
    m->map_all_active = 0;
    m->map_all_release_wait = 0;
    m->map_all_step = 0;
    m->capturing = 0;
    m->capture_pad = 0;
    return;
  }
  // k+1 is at most 23 here, so the index stays inside kMapAllOrder.
  int32_t input = kMapAllOrder[k + 1];
  if (map_all_pad_path(m)) {
    m->map_all_release_wait = 1;
    start_pad_capture(m, input);
  } else {
    m->map_all_release_wait = 0;
    // On the keyboard path, an input beyond the console's buttons is skipped and the previous
    // capture state is left as it is.
    if (in_button_range(m, input)) start_button_capture(m, input, 0);
  }
}

// Reuses capture_index for the assist slot. The pad flag decides whether a key or a pad code is
// expected.
void launcher_model_begin_assist_capture(launcher_model *m, int32_t index, int32_t pad) {
  if (!m || !m->assist_binds_offered || index < 0 || index >= m->assist_bind_count) return;
  m->capturing = 1;
  m->assist_capture = 1;
  m->capture_pad = pad ? 1 : 0;
  m->capture_index = index;
  m->capture_slot = 0;
}

// Keys are ignored during a pad capture. Assist slots are capped at 8 as well as
// assist_bind_count. Button binds go to the configured player, and only within that player's
// active button count.
void launcher_model_set_captured_key(launcher_model *m, int32_t code) {
  if (!m || !m->capturing || m->capture_pad) return;
  int32_t i = m->capture_index;
  if (m->assist_capture) {
    if (i >= 0 && i < m->assist_bind_count && i < 8) m->settings.assist_keys[i] = code;
    return;
  }
  int p = clampi(m->config_player, 0, LAUNCHER_MAX_PLAYERS - 1);
  if (i >= 0 && i < launcher_model_active_button_count(m, p)) m->settings.key_codes[p][i] = code;
}

// Mirrors launcher_model_set_captured_key for pad codes, and is ignored unless the capture expects
// a pad.
void launcher_model_set_captured_pad(launcher_model *m, int32_t code) {
  if (!m || !m->capturing || !m->capture_pad) return;
  int32_t i = m->capture_index;
  if (m->assist_capture) {
    if (i >= 0 && i < m->assist_bind_count && i < 8) m->settings.assist_pad_codes[i] = code;
    return;
  }
  int p = clampi(m->config_player, 0, LAUNCHER_MAX_PLAYERS - 1);
  if (i >= 0 && i < launcher_model_active_button_count(m, p)) m->settings.pad_codes[p][i] = code;
}

// Also ends any map-all walk. Hotkey and camera captures are cancelled by their own functions.
void launcher_model_cancel_capture(launcher_model *m) {
  if (!m) return;
  m->capturing = 0;
  m->capture_pad = 0;
  m->assist_capture = 0;
  m->map_all_active = 0;
  m->map_all_release_wait = 0;
  m->map_all_step = 0;
}

// Stops a button capture and a camera capture but leaves capture_pad unchanged.
void launcher_model_begin_hk_capture(launcher_model *m, int32_t hotkey) {
  if (!m || hotkey < 0 || hotkey >= LAUNCHER_HOTKEYS) return;
  m->capturing = 0;
  m->camera_capture = 0;
  m->hotkey_capture = 1;
  m->hotkey_index = hotkey;
}

void launcher_model_cancel_hk_capture(launcher_model *m) {
  if (m) m->hotkey_capture = 0;
}

void launcher_model_begin_camera_capture(launcher_model *m, int32_t action) {
  if (!m || action < 0 || action >= LAUNCHER_CAMERA_ACTIONS) return;
  m->capturing = 0;
  m->capture_pad = 0;
  m->hotkey_capture = 0;
  m->camera_capture = 1;
  m->camera_index = action;
}

void launcher_model_cancel_camera_capture(launcher_model *m) {
  if (m) m->camera_capture = 0;
}

// Requires host defaults. Whole rows are copied regardless of the console's button count.
void launcher_model_reset_player_bindings(launcher_model *m, int32_t player) {
  if (!m || !m->assist_binds_offered || !m->has_host_defaults) return;
  int p = clampi(player, 0, LAUNCHER_MAX_PLAYERS - 1);
  memcpy(m->settings.key_codes[p], m->host_defaults.key_codes[p], sizeof m->settings.key_codes[p]);
  memcpy(m->settings.pad_codes[p], m->host_defaults.pad_codes[p], sizeof m->settings.pad_codes[p]);
}

void launcher_model_reset_assist_bindings(launcher_model *m) {
  if (!m || !m->assist_binds_offered) return;
  memcpy(m->settings.assist_keys, m->assist_default_keys, sizeof m->settings.assist_keys);
  memcpy(m->settings.assist_pad_codes, m->assist_default_pad_codes,
         sizeof m->settings.assist_pad_codes);
}

// ---------------------------------------------------------------------------------------------
// Labels

const char *launcher_model_player_src_label(const launcher_model *m, int32_t player) {
  if (!m) return "None";
  int p = clampi(player, 0, LAUNCHER_MAX_PLAYERS - 1);
  int32_t src = clampi(m->settings.player_source[p], 0, 2);
  // Only player 0 can show the mouse, and only when it is offered and on.
  if (src == 1)
    return p < 1 && m->mouse_offered && m->settings.mouse_input ? "Keyboard + Mouse" : "Keyboard";
  if (src == 2) {
    const char *name = m->pad_names[p];
    // A name of "Gamepad", the fallback, counts as no name, so a stored GUID is shown in its
    // place.
    if (name[0] && strcmp(name, "Gamepad") != 0) return name;
    if (m->settings.pad_guid[p][0]) return m->settings.pad_guid[p];
    return "Gamepad";
  }
  return "None";
}

// The generic names of the 12 SNES-style buttons. Any index outside 0 to 11 gives "?".
const char *launcher_button_name(int32_t index) {
  static const char *const kNames[12] = {"Up", "Down", "Left", "Right", "A",     "B",
                                         "X",  "Y",    "L",    "R",     "Start", "Select"};
  return index >= 0 && index < 12 ? kNames[index] : "?";
}

// Any index outside 0 to 6 gives "?".
const char *launcher_view_name(int32_t index) {
  static const char *const kNames[7] = {"Dashboard", "Settings", "Controller", "Netplay",
                                        "Mods",      "Assist Tools", "Credits"};
  return index >= 0 && index < 7 ? kNames[index] : "?";
}
