// Settings cycling, toggles, steppers and their labels.
#include <stdio.h>
#include <string.h>

#include "launcher/model/launcher_model.h"

namespace {

int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
// Any nonzero value becomes 0, so a stray 2 toggles off.
void flip(int32_t *v) { *v = *v == 0 ? 1 : 0; }

// The next entry of a cycle list; any value not in it goes to `other`.
int32_t next_in(int32_t v, const int32_t *list, int n, int32_t other) {
  // The last entry wraps to the first: with the audio rates, 48000 goes to 32040, and 22050 goes
  // to 32000.
  for (int i = 0; i < n; i++)
    if (list[i] == v) return list[(i + 1) % n];
  return other;
}

int one_of(int32_t v, const int32_t *list, int n) {
  for (int i = 0; i < n; i++)
    if (list[i] == v) return 1;
  return 0;
}

// Index rule of the named lists: next modulo count; a negative index becomes 1 modulo count;
// an index above the last counts as the last.
int32_t next_index(int32_t index, int32_t count) {
  // Count must be at least 1. With count 3, -2 gives 1, 5 counts as 2 and gives 0, and 1 gives 2.
  if (index < 0) return 1 % count;
  if (index > count - 1) index = count - 1;
  return (index + 1) % count;
}

// NULL tells callers to use their built-in labels. An out-of-range index shows the nearest end of
// the list.
const char *named(const char *const *names, int32_t count, int32_t index) {
  if (!names || count < 1) return NULL;
  return names[clampi(index, 0, count - 1)];
}

int has_aspect_names(const launcher_model *m) { return m->aspect_names && m->aspect_count >= 1; }

// Shared by the cycle and its label, so both accept the same values.
const int32_t kRewindIntervals[] = {1, 4, 8, 12, 15};

}  // namespace

// 0..5 step up by one, so 5 becomes 6. Anything else, such as 6 or -1, restarts at 1.
void launcher_model_cycle_scale(launcher_model *m) {
  if (!m) return;
  int32_t v = m->settings.window_scale;
  m->settings.window_scale = v >= 0 && v <= 5 ? v + 1 : 1;
}

// Returns a static buffer that the next call overwrites. Values are shown clamped to 1..99, so
// "99x" still fits.
const char *launcher_model_scale_label(const launcher_model *m) {
  static char buffer[8];
  int32_t v = m ? m->settings.window_scale : 1;
  snprintf(buffer, sizeof buffer, "%dx", v < 2 ? 1 : v > 99 ? 99 : v);
  return buffer;
}

void launcher_model_toggle_filter(launcher_model *m) {
  if (!m) return;
  flip(&m->settings.linear_filter);
  // Sharp is only dropped when it is offered; otherwise it keeps its value.
  if (m->settings.linear_filter && m->sharp_filter_offered) m->settings.sharp_filter = 0;
}

// Nearest, Linear, Sharp, then Nearest again. With both flags set, sharp wins and both are
// cleared.
void launcher_model_cycle_scaling_filter(launcher_model *m) {
  if (!m || !m->sharp_filter_offered) return;
  launcher_settings *s = &m->settings;
  if (s->sharp_filter) {
    s->sharp_filter = 0;
    s->linear_filter = 0;
  } else if (s->linear_filter) {
    s->linear_filter = 0;
    s->sharp_filter = 1;
  } else {
    s->linear_filter = 1;
  }
}

const char *launcher_model_scaling_filter_label(const launcher_model *m) {
  if (!m) return "Nearest";
  // Sharp is tested first, matching the cycle's order.
  if (m->settings.sharp_filter) return "Sharp fractional";
  return m->settings.linear_filter ? "Linear" : "Nearest";
}

void launcher_model_toggle_affine_filter(launcher_model *m) {
  // An unoffered setting keeps its value through these toggles.
  if (m && m->affine_filter_offered) flip(&m->settings.affine_filter);
}

void launcher_model_toggle_widescreen(launcher_model *m) {
  if (m && m->widescreen_offered) flip(&m->settings.widescreen);
}

void launcher_model_toggle_adaptive_view(launcher_model *m) {
  if (m && m->adaptive_view_offered) flip(&m->settings.adaptive_view);
}

// Adaptive leads back to the first mode. Without any aspect modes the order is Native, then 16:9
// fixed when offered, then Adaptive when offered. With modes, the index climbs to the last offered
// one, then enters Adaptive when offered, or else wraps to 0.
void launcher_model_cycle_view_mode(launcher_model *m) {
  if (!m) return;
  launcher_settings *s = &m->settings;
  int no_modes = !has_aspect_names(m) && m->aspect_flags == 0;
  if (s->adaptive_view && m->adaptive_view_offered) {
    s->adaptive_view = 0;
    if (no_modes) s->widescreen = 0;
    else s->aspect_index = 0;
    return;
  }
  if (no_modes) {
    if (m->widescreen_offered && s->widescreen == 0) {
      s->widescreen = 1;
    } else {
      s->widescreen = 0;
      if (m->adaptive_view_offered) s->adaptive_view = 1;
    }
    return;
  }
  int32_t i = s->aspect_index;
  int end = 0;
  if (has_aspect_names(m)) {
    // With three names, index 2 ends the cycle, and -1 becomes 0.
    if (i < -1 || i + 1 >= m->aspect_count) end = 1;
    else s->aspect_index = i + 1;
  } else if (i == 0) {
    // The built-in modes use flag value 2 for index 1 and flag value 4 for index 2. With flags 4,
    // index 0 goes straight to 2 and the next step ends the cycle.
    if (m->aspect_flags & 2) s->aspect_index = 1;
    else if (m->aspect_flags & 4) s->aspect_index = 2;  // on to the test for 1
    else end = 1;
  } else if (i == 1) {
    if (m->aspect_flags & 4) s->aspect_index = 2;
    else end = 1;
  } else if (i > 1) {
    end = 1;
  } else {
    s->aspect_index = i + 1;  // -1 becomes 0; lower indexes count up to -1 first
  }
  if (end) {
    // Entering Adaptive keeps aspect_index; leaving Adaptive resets it to the first mode.
    if (m->adaptive_view_offered) s->adaptive_view = 1;
    else s->aspect_index = 0;
  }
}

// Named aspects win. Otherwise the built-in label is chosen by aspect_index clamped to 0..2.
const char *launcher_model_aspect_label(const launcher_model *m) {
  static const char *const kLabels[3] = {"4:3 (Native)", "16:9 (Widescreen)",
                                         "21:9 (Ultrawide)"};
  if (!m) return kLabels[0];
  const char *n = named(m->aspect_names, m->aspect_count, m->settings.aspect_index);
  if (n) return n;
  return kLabels[clampi(m->settings.aspect_index, 0, 2)];
}

const char *launcher_model_view_mode_label(const launcher_model *m) {
  if (!m) return "Native";
  // Adaptive counts only when offered. The order of tests mirrors cycle_view_mode.
  if (m->adaptive_view_offered && m->settings.adaptive_view) return "Adaptive";
  const char *n = named(m->aspect_names, m->aspect_count, m->settings.aspect_index);
  if (n) return n;
  if (m->aspect_flags == 0) return m->settings.widescreen ? "16:9 fixed" : "Native";
  return launcher_model_aspect_label(m);
}

// kind follows aspect_index: 0 is always offered, while 1 and 2 depend on flag values 2 and 4.
int launcher_model_aspect_offered(const launcher_model *m, int kind) {
  if (!m) return 0;
  if (kind == 0) return 1;
  if (kind == 1) return (m->aspect_flags >> 1) & 1;
  if (kind == 2) return (m->aspect_flags >> 2) & 1;
  return 0;
}

void launcher_model_cycle_aspect(launcher_model *m) {
  if (!m) return;
  launcher_settings *s = &m->settings;
  // The aspect is locked while Adaptive view runs in fullscreen.
  if (m->adaptive_view_offered && s->adaptive_view && s->fullscreen) return;
  if (has_aspect_names(m)) {
    s->aspect_index = next_index(s->aspect_index, m->aspect_count);
    return;
  }
  if (!m->aspect_flags) return;
  // With flags 2 only, 0 and 1 alternate. With flags 4 only, 0 and 2 alternate, because 1 is
  // replaced by 2. With both, the cycle runs 0, 1, 2 in turn.
  int32_t w = (clampi(s->aspect_index, 0, 2) + 1) % 3;
  int wide = (m->aspect_flags >> 1) & 1;
  if (!(m->aspect_flags & 4)) {
    if (w == 2) w = 0;
    s->aspect_index = wide ? w : 0;
  } else {
    s->aspect_index = (wide || w == 0 || w == 2) ? w : 2;
  }
}

void launcher_model_cycle_display_layout(launcher_model *m) {
  // Without a layout list the setting stays as it is.
  if (!m || !m->display_layout_names || m->display_layout_count < 1) return;
  m->settings.display_layout = next_index(m->settings.display_layout, m->display_layout_count);
}

const char *launcher_model_display_layout_label(const launcher_model *m) {
  const char *n = m ? named(m->display_layout_names, m->display_layout_count,
                            m->settings.display_layout)
                    : NULL;
  return n ? n : "Default";
}

void launcher_model_ws_cells_delta(launcher_model *m, int32_t step) {
  if (!m || !m->console || !m->console->ws_cells_capable) return;
  // 0 stands for the default of 8, so stepping -1 from 0 gives 7. Results stay in 1..16.
  int32_t v = m->settings.ws_cells ? m->settings.ws_cells : 8;
  m->settings.ws_cells = clampi(v + step, 1, 16);
}

const char *launcher_model_ws_cells_label(const launcher_model *m) {
  static char buffer[16];
  int32_t v = m ? m->settings.ws_cells : 0;
  snprintf(buffer, sizeof buffer, "%d cells", v == 0 ? 8 : clampi(v, 1, 16));
  return buffer;
}

void launcher_model_cycle_freq(launcher_model *m) {
  static const int32_t kRates[] = {32040, 32000, 44100, 48000};
  if (m) m->settings.audio_rate = next_in(m->settings.audio_rate, kRates, 4, 32000);
}

const char *launcher_model_freq_label(const launcher_model *m) {
  static char buffer[16];
  snprintf(buffer, sizeof buffer, "%d Hz", m ? m->settings.audio_rate : 0);
  return buffer;
}

void launcher_model_volume_delta(launcher_model *m, int32_t step) {
  if (!m) return;
  // The sum is taken in 64 bits, so a huge step cannot overflow before the clamp to 0..100.
  int64_t v = (int64_t)m->settings.volume + step;
  m->settings.volume = v < 0 ? 0 : v > 100 ? 100 : (int32_t)v;
}

void launcher_model_cycle_window_size(launcher_model *m) {
  if (!m) return;
  int32_t w = m->settings.window_width;
  // 1280, 1600, 1920, 960, then 1280 again. Any other width also goes to 1280.
  m->settings.window_width = w == 1920 ? 960 : w == 1600 ? 1920 : w == 1280 ? 1600 : 1280;
}

const char *launcher_model_window_size_label(const launcher_model *m) {
  static char buffer[32];
  int32_t w = m ? m->settings.window_width : 960;
  if (w < 1) w = 960;
  if (w > 100000) w = 100000;
  int32_t index = m ? m->settings.aspect_index : 0;
  // Height follows aspect_index: 1 is 16:9, 2 and above are 21:9, and 0 and below are 4:3. A width
  // of 1280 at index 1 gives a height of 720. The width clamp keeps these products inside int32.
  int32_t h = index == 1 ? w * 9 / 16 : index < 2 ? w * 3 / 4 : w * 9 / 21;
  snprintf(buffer, sizeof buffer, "%d \xC3\x97 %d", w, h);
  return buffer;
}

void launcher_model_toggle_renderer(launcher_model *m) {
  if (!m) return;
  if (m->renderer_names && m->renderer_count >= 1) {
    int32_t i = m->settings.renderer;
    // A named list wraps modulo its count, with a negative index going to 1 % count. Without a
    // list the setting flips between 0 and 1.
    m->settings.renderer = i < 0 ? 1 % m->renderer_count : (i + 1) % m->renderer_count;
  } else {
    flip(&m->settings.renderer);
  }
}

const char *launcher_model_renderer_label(const launcher_model *m) {
  if (!m) return "Software";
  const char *n = named(m->renderer_names, m->renderer_count, m->settings.renderer);
  if (n) return n;
  // Console labels are picked by whether renderer is nonzero, so index 2 shows the second label.
  if (m->console && m->console->renderer_labels)
    return m->console->renderer_labels[m->settings.renderer ? 1 : 0];
  return m->settings.renderer ? "OpenGL" : "Software";
}

void launcher_model_cycle_supersampling(launcher_model *m) {
  if (!m) return;
  int32_t v = m->settings.supersampling;
  // 1, 2, 3, 4, then 1. Values below 1 go to 2, and values above 4 go to 1.
  m->settings.supersampling = v <= 1 ? 2 : v == 2 ? 3 : v == 3 ? 4 : 1;
}

const char *launcher_model_supersampling_label(const launcher_model *m) {
  static char buffer[24];
  int32_t v = m ? m->settings.supersampling : 1;
  if (v < 2) return "1x";
  snprintf(buffer, sizeof buffer, "%dx", v > 4 ? 4 : v);
  return buffer;
}

void launcher_model_cycle_aa(launcher_model *m) {
  if (!m) return;
  int32_t v = m->settings.antialiasing;
  // 0, 2, 4, 8, then 0. Any other value goes to 0.
  m->settings.antialiasing = v == 0 ? 2 : v == 2 ? 4 : v == 4 ? 8 : 0;
}

const char *launcher_model_aa_label(const launcher_model *m) {
  // Indexed by the sample count; counts outside the cycle read "On".
  static const char *const kLabels[9] = {"Off", "On", "2x", "On", "4x", "On", "On", "On", "8x"};
  int32_t v = m ? m->settings.antialiasing : 0;
  return v >= 0 && v <= 8 ? kLabels[v] : "On";
}

void launcher_model_toggle_texture_filter(launcher_model *m) {
  if (m) flip(&m->settings.texture_filter);
}

const char *launcher_model_texture_filter_label(const launcher_model *m) {
  return m && m->settings.texture_filter ? "Bilinear" : "Nearest";
}

void launcher_model_cycle_fmv_filter(launcher_model *m) {
  static const int32_t kFilters[] = {1, 2, 3, 4};
  if (m && m->fmv_filter_offered)
    m->settings.fmv_filter = next_in(m->settings.fmv_filter, kFilters, 4, 1);
}

const char *launcher_model_fmv_filter_label(const launcher_model *m) {
  int32_t v = m ? m->settings.fmv_filter : 4;
  // Any value outside 1..3, including 4, reads "Bicubic".
  return v == 1 ? "Nearest" : v == 2 ? "Bilinear" : v == 3 ? "Sharp" : "Bicubic";
}

void launcher_model_set_shader_path(launcher_model *m, const char *path) {
  if (!m || !m->shader_offered) return;
  launcher_copy_text(m->settings.shader_path, sizeof m->settings.shader_path, path);
  // A non-empty path also selects output method 2 and renderer 1. An empty one leaves both as they
  // are.
  if (path && path[0]) {
    m->settings.output_method = 2;
    m->settings.renderer = 1;
  }
}

void launcher_model_clear_shader_path(launcher_model *m) {
  if (m && m->shader_offered) m->settings.shader_path[0] = '\0';
}

void launcher_model_toggle_geometry_correction(launcher_model *m) {
  if (m) flip(&m->settings.geometry_correction);
}

void launcher_model_toggle_perspective_texturing(launcher_model *m) {
  if (m) flip(&m->settings.perspective_texturing);
}

int launcher_model_geometry_correction_inert(const launcher_model *m) {
  // 1 when geometry correction is on but supersampling is below 2.
  return m && m->settings.geometry_correction && m->settings.supersampling < 2;
}

void launcher_model_cycle_screen_kind(launcher_model *m) {
  if (!m) return;
  // Four built-in kinds apply unless the console supplies its own named list.
  int32_t n = 4;
  if (m->console && m->console->screen_kind_names && m->console->screen_kind_count > 0)
    n = m->console->screen_kind_count;
  m->settings.screen_kind = next_index(m->settings.screen_kind, n);
}

const char *launcher_model_screen_kind_label(const launcher_model *m) {
  static const char *const kKinds[4] = {"Raw", "CRT", "Composite", "Trinitron"};
  if (!m) return kKinds[0];
  const char *n = m->console ? named(m->console->screen_kind_names,
                                     m->console->screen_kind_count, m->settings.screen_kind)
                             : NULL;
  // Built-in labels use screen_kind clamped to 0..3.
  return n ? n : kKinds[clampi(m->settings.screen_kind, 0, 3)];
}

void launcher_model_toggle_frame_interp(launcher_model *m) {
  if (m) flip(&m->settings.frame_interp);
}

void launcher_model_cycle_interp_fps(launcher_model *m) {
  static const int32_t kRates[] = {0, 90, 120, 144, 165, 240};
  // 0 means following the display refresh. Unknown rates go to 90.
  if (m) m->settings.interp_fps = next_in(m->settings.interp_fps, kRates, 6, 90);
}

const char *launcher_model_interp_fps_label(const launcher_model *m) {
  static char buffer[24];
  int32_t v = m ? m->settings.interp_fps : 0;
  if (v == 0) return "Display refresh";
  snprintf(buffer, sizeof buffer, "%d fps", v);
  return buffer;
}

void launcher_model_toggle_spu_hq(launcher_model *m) {
  if (m) flip(&m->settings.spu_hq);
}

void launcher_model_toggle_rewind_enabled(launcher_model *m) {
  if (m && m->rewind_offered) flip(&m->settings.rewind_enabled);
}

void launcher_model_cycle_rewind_depth(launcher_model *m) {
  static const int32_t kDepths[] = {50, 100, 150, 200};
  if (m && m->rewind_offered)
    m->settings.rewind_depth = next_in(m->settings.rewind_depth, kDepths, 4, 100);
}

const char *launcher_model_rewind_depth_label(const launcher_model *m) {
  static const int32_t kDepths[] = {50, 100, 150, 200};
  static char buffer[16];
  int32_t v = m ? m->settings.rewind_depth : 50;
  // A depth outside the cycle is shown as 50.
  snprintf(buffer, sizeof buffer, "%d", one_of(v, kDepths, 4) ? v : 50);
  return buffer;
}

// The intervals the start-up and restore-defaults checks keep: 30 is not among them, so the
// cycle does not offer it.
void launcher_model_cycle_rewind_interval(launcher_model *m) {
  // 15 wraps to 1, and any other unknown value goes to 15.
  if (m && m->rewind_offered)
    m->settings.rewind_interval = next_in(m->settings.rewind_interval, kRewindIntervals, 5, 15);
}

const char *launcher_model_rewind_interval_label(const launcher_model *m) {
  static char buffer[16];
  int32_t v = m ? m->settings.rewind_interval : 15;
  snprintf(buffer, sizeof buffer, "%d", one_of(v, kRewindIntervals, 5) ? v : 15);
  return buffer;
}

void launcher_model_cycle_vsync(launcher_model *m) {
  static const int32_t kModes[] = {1, 2, 3};
  // 1 is On, 2 is Off and 3 is Adaptive, then back to 1. Unknown values go to 2, and the label
  // reads them as "On".
  if (m && m->vsync_offered) m->settings.vsync = next_in(m->settings.vsync, kModes, 3, 2);
}

const char *launcher_model_vsync_label(const launcher_model *m) {
  int32_t v = m ? m->settings.vsync : 1;
  return v == 2 ? "Off" : v == 3 ? "Adaptive" : "On";
}

void launcher_model_toggle_skip_fmv(launcher_model *m) {
  if (m) flip(&m->settings.skip_fmv);
}

void launcher_model_toggle_turbo_loads(launcher_model *m) {
  if (m) flip(&m->settings.turbo_loads);
}

void launcher_model_cycle_fullscreen(launcher_model *m) {
  if (!m) return;
  int32_t v = m->settings.fullscreen;
  // 0 is Off, 1 Borderless and 2 Exclusive, then back to 0. Negatives go to 1, and 2 or above go
  // to 0.
  m->settings.fullscreen = v < 0 ? 1 : v >= 2 ? 0 : v + 1;
}

const char *launcher_model_fullscreen_label(const launcher_model *m) {
  static const char *const kLabels[3] = {"Off", "Borderless", "Exclusive"};
  return kLabels[clampi(m ? m->settings.fullscreen : 0, 0, 2)];
}

// Any nonzero mode, Exclusive included, toggles to Off. Off toggles to Borderless.
void launcher_model_toggle_fullscreen(launcher_model *m) {
  if (m) m->settings.fullscreen = m->settings.fullscreen == 0 ? 1 : 0;
}

void launcher_model_cycle_language(launcher_model *m) {
  if (!m || m->language_count <= 0) return;
  int32_t i = m->settings.language;
  // A negative index goes to 1 % count, so with one language it stays 0.
  m->settings.language = i < 0 ? 1 % m->language_count : (i + 1) % m->language_count;
}

const char *launcher_model_language_label(const launcher_model *m) {
  if (!m) return "";
  const char *n = named(m->language_names, m->language_count, m->settings.language);
  return n ? n : "";
}

void launcher_model_cycle_deadzone_pct(launcher_model *m) {
  if (!m) return;
  // Rounds down to a step of 5 within 0..50 and moves on by 5 until 50, which wraps to 0. For
  // example, 47 gives 45 and then 50. Both entries take the same value.
  int32_t v = clampi(m->settings.deadzone_pct[0], 0, 50) / 5 * 5;
  v = v < 46 ? v + 5 : 0;
  m->settings.deadzone_pct[0] = v;
  m->settings.deadzone_pct[1] = v;
}

const char *launcher_model_deadzone_pct_label(const launcher_model *m) {
  static char buffer[8];
  // Only entry 0 is shown, clamped to 0..50.
  snprintf(buffer, sizeof buffer, "%d%%", clampi(m ? m->settings.deadzone_pct[0] : 0, 0, 50));
  return buffer;
}
