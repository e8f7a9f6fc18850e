// The model's life cycle: init from the host descriptor and settings block, commit, views, the
// restore-defaults confirmation and the PLAY test; the two text helpers.
#include "launcher/model/launcher_model.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "launcher/launcher_host.h"

// Both records cross the border to hosts built separately: their layouts are fixed.
static_assert(sizeof(launcher_settings) == 10972, "settings block layout");
// Each offset check pins one field. Adding, removing or resizing a member ahead of it fails the
// build instead of shifting the layout a host relies on.
static_assert(offsetof(launcher_settings, msu1_dir) == 112, "settings block layout");
static_assert(offsetof(launcher_settings, bios_path) == 708, "settings block layout");
static_assert(offsetof(launcher_settings, netplay_match) == 7112, "settings block layout");
static_assert(offsetof(launcher_settings, key_codes) == 7684, "settings block layout");
static_assert(offsetof(launcher_settings, rom_patch_crc32) == 10949, "settings block layout");
static_assert(offsetof(launcher_settings, rewind_enabled) == 10960, "settings block layout");
static_assert(offsetof(launcher_settings, virtual_stylus) == 10968, "settings block layout");
static_assert(sizeof(launcher_host_config) == 864, "host descriptor layout");
static_assert(offsetof(launcher_host_config, sha256_list) == 24, "host descriptor layout");
static_assert(offsetof(launcher_host_config, msu1_patch_note) == 72, "host descriptor layout");
static_assert(offsetof(launcher_host_config, media_noun) == 200, "host descriptor layout");
static_assert(offsetof(launcher_host_config, netplay_service) == 376, "host descriptor layout");
static_assert(offsetof(launcher_host_config, host_defaults) == 688, "host descriptor layout");
static_assert(offsetof(launcher_host_config, disc_set) == 816, "host descriptor layout");
static_assert(offsetof(launcher_host_config, sbi_resolver) == 856, "host descriptor layout");
static_assert(sizeof(launcher_disc_identity) == 272, "disc identity layout");
static_assert(offsetof(launcher_disc_identity, sbi_state) == 268, "disc identity layout");
static_assert(sizeof(launcher_tpak_info) == 152, "Transfer Pak answer layout");
static_assert(sizeof(launcher_pad_mode) == 24, "pad mode entry layout");
static_assert(sizeof(launcher_net_address) == 128, "address record layout");

// Equality ignoring case for ASCII A–Z only; all other bytes compare exactly. NULL on either side
// yields 0, and two empty texts yield 1.
int launcher_str_ieq(const char *a, const char *b) {
  if (!a || !b) return 0;
  for (;; a++, b++) {
    unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y - 'A' + 'a');
    if (x != y) return 0;
    // Reached only when both characters are equal, so a zero here means both texts ended together.
    if (!x) return 1;
  }
}

// Copies at most size-1 bytes and always terminates. A NULL text gives an empty text, and size 0
// leaves the buffer untouched. For example, size 4 with "hello" stores "hel". memmove tolerates
// text overlapping the buffer.
char *launcher_copy_text(char *buffer, size_t size, const char *text) {
  if (!buffer || size == 0) return buffer;
  if (!text) text = "";
  size_t n = 0;  // the text may be a shorter array than the buffer: stop at its end
  while (n < size - 1 && text[n]) n++;
  memmove(buffer, text, n);
  buffer[n] = 0;
  return buffer;
}

namespace {

// Both clamps expect lo <= hi. clamp_i(7, 0, 3) gives 3.
int32_t clamp_i(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
float clamp_f(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
uint8_t flag(int32_t v) { return v ? 1 : 0; }

int one_of(int32_t v, const int32_t *set, int n) {
  for (int i = 0; i < n; i++)
    if (set[i] == v) return 1;
  return 0;
}

// Values outside the allowed sets are replaced, not rounded. Depth 75 becomes 50 and interval 3
// becomes 15.
void validate_rewind(launcher_settings *s) {
  static const int32_t kDepths[] = {50, 100, 150, 200};
  static const int32_t kIntervals[] = {1, 4, 8, 12, 15};
  if (!one_of(s->rewind_depth, kDepths, 4)) s->rewind_depth = 50;
  if (!one_of(s->rewind_interval, kIntervals, 5)) s->rewind_interval = 15;
}

// A block from outside may hold texts without their terminating zero: every operation reads
// them as C texts, so each one ends at its capacity at the latest.
void terminate_texts(launcher_settings *s) {
// Writes a zero into the last byte of each array, so a text may be cut short but never runs past
// its field.
#define END(field) s->field[sizeof s->field - 1] = 0
  END(msu1_dir);
  END(bios_path);
  END(memcard_path[0]);
  END(memcard_path[1]);
  END(audio_device);
  for (int i = 0; i < LAUNCHER_TPAK_SLOTS; i++) {
    END(tpak_rom_path[i]);
    END(tpak_save_path[i]);
  }
  END(hdpack_dir);
  END(player_name);
  for (int i = 0; i < LAUNCHER_MAX_PLAYERS; i++) END(pad_guid[i]);
  END(solar_zip);
  END(solar_country);
  END(identity_name);
  END(shader_path);
  END(rom_patch_path);
#undef END
}

// Default key names of the twelve SNES-style inputs in the snes row's order.
const char *const kDefaultKeyNames[12] = {"Up", "Down", "Left", "Right", "X",     "Z",
                                          "S",  "A",    "D",    "C",     "Enter", "RShift"};

// NULL title, region and media noun get fallbacks, and flags are normalised to 0 or 1. Setup
// callbacks and texts are copied only when setup is declared, and toolchain callbacks only when a
// toolchain is required; otherwise they stay NULL from init's memset.
void copy_host(launcher_model *m, const launcher_host_config *h) {
  m->title = h->title ? h->title : "Unknown Game";
  m->region = h->region ? h->region : "";
  m->console_name = h->console_name;
  m->widescreen_offered = flag(h->widescreen_offered);
  m->msu1_offered = flag(h->msu1_offered);
  m->msu1_patch_note = h->msu1_patch_note;
  m->msu1_patch_path = h->msu1_patch_path;
  m->has_save_path = h->save_path != nullptr;
  m->save_path = h->save_path;
  m->solar_offered = flag(h->solar_offered);
  m->integer_scale_offered = flag(h->integer_scale_offered);
  m->hdpack_offered = flag(h->hdpack_offered);
  m->password_text_path = h->password_text_path;
  m->password_text_label = h->password_text_label;
  m->password_record_path = h->password_record_path;
  m->password_record_label = h->password_record_label;
  m->password_min_file_size = h->password_min_file_size;
  m->password_record_offset = h->password_record_offset;
  m->zapper_offered = flag(h->zapper_offered);
  m->disc_identity_probe = h->disc_identity_probe;
  m->sbi_resolver = h->sbi_resolver;
  m->sbi_wanted = h->sbi_resolver ? 1 : 0;
  m->memcard_info_probe = h->memcard_info_probe;
  m->bios_probe = h->bios_probe;
  m->media_paths_changed = h->media_paths_changed;
  m->disc_set_changed = h->disc_set_changed;
  m->media_callback_user = h->media_callback_user;
  m->optimize_fmv = h->optimize_fmv;
  m->apply_fmv_timing = h->apply_fmv_timing;
  m->optimize_status_text = h->optimize_status_text;
  m->optimize_done_text = h->optimize_done_text;
  m->fmv_timing_status_text = h->fmv_timing_status_text;
  m->fmv_timing_done_text = h->fmv_timing_done_text;
  m->setup_declared = flag(h->setup_declared);
  if (m->setup_declared) {
    m->prepare_disc_basic = h->prepare_disc_basic;
    m->prepare_disc = h->prepare_disc;
    m->rebuild_game = h->rebuild_game;
    m->setup_action_label = h->setup_action_label;
    m->setup_step_note = h->setup_step_note;
    m->setup_step_title = h->setup_step_title;
    m->prepare_status_text = h->prepare_status_text;
    m->prepare_done_text = h->prepare_done_text;
    m->rebuild_status_text = h->rebuild_status_text;
    m->rebuild_done_text = h->rebuild_done_text;
    m->setup_action_needs_media = flag(h->setup_action_needs_media);
    m->build_after_prepare = flag(h->build_after_prepare);
    m->restart_after_build = flag(h->restart_after_build);
    m->setup_required = flag(h->setup_required);
    m->toolchain_required = flag(h->toolchain_required);
    if (m->toolchain_required) {
      m->toolchain_present_probe = h->toolchain_present_probe;
      m->install_toolchain = h->install_toolchain;
      m->toolchain_version_probe = h->toolchain_version_probe;
    }
  }
  m->box_art_path = h->box_art_path;
  // Clamped so the per-slot loops and arrays stay within LAUNCHER_TPAK_SLOTS.
  m->tpak_slot_count = clamp_i(h->tpak_slot_count, 0, LAUNCHER_TPAK_SLOTS);
  m->tpak_cart_probe = h->tpak_cart_probe;
  m->audio_device_names = h->audio_device_names;
  m->audio_device_count = h->audio_device_count;
  m->renderer_names = h->renderer_names;
  m->renderer_count = h->renderer_count;
  m->bindings_hidden = flag(h->bindings_hidden);
  m->mouse_offered = flag(h->mouse_offered);
  m->motion_offered = flag(h->motion_offered);
  m->sharp_filter_offered = flag(h->sharp_filter_offered);
  m->affine_filter_offered = flag(h->affine_filter_offered);
  m->shader_offered = flag(h->shader_offered);
  // Netplay is enabled only when it is offered and a service is given.
  m->netplay_enabled = flag(h->netplay_offered && h->netplay_service);
  m->netplay_service = h->netplay_service;
  m->mods_service = nullptr;
  m->rom_patch_offered = flag(h->rom_patch_offered);
  m->rom_patch_note = h->rom_patch_note;
  m->rom_patch_cache_dir = h->rom_patch_cache_dir;
  m->rom_patch_expected_sha1 = h->rom_patch_expected_sha1;
  m->aspect_names = h->aspect_names;
  m->aspect_count = h->aspect_count;
  m->reserved_a = flag(h->reserved_a);
  memcpy(m->reserved_b, h->reserved_b, sizeof m->reserved_b);
  m->adaptive_view_offered = flag(h->adaptive_view_offered);
  m->display_layout_names = h->display_layout_names;
  m->display_layout_count = h->display_layout_count;
  m->assist_tools_offered = flag(h->assist_tools_offered);
  m->assist_tools_note = h->assist_tools_note;
  m->virtual_stylus_offered = flag(h->virtual_stylus_offered);
  m->assist_binds_offered = flag(h->assist_binds_offered);
  m->assist_bind_names = h->assist_bind_names;
  m->assist_bind_count = clamp_i(h->assist_bind_count, 0, 8);
  m->credits_text = h->credits_text;
  // A minimum below 1 becomes 2, and the maximum is raised to at least the minimum. For example,
  // host min 0 and max 1 give 2 and 2.
  m->fast_forward_min = h->fast_forward_min < 1 ? 2 : h->fast_forward_min;
  m->fast_forward_max =
      h->fast_forward_max > m->fast_forward_min ? h->fast_forward_max : m->fast_forward_min;
  // 0 means two players. Any other value is clamped to 1..LAUNCHER_MAX_PLAYERS.
  m->max_players = h->max_players == 0 ? 2 : clamp_i(h->max_players, 1, LAUNCHER_MAX_PLAYERS);
  m->expected_crc32 = h->expected_crc32;
  m->crc32_declared = flag(h->crc32_declared);
  m->sha256_list = h->sha256_list;
  m->sha256_count = h->sha256_count;
  m->sha1_hex_list = h->sha1_hex_list;
  m->sha1_count = h->sha1_count;
  m->pad_modes_enabled = flag(h->pad_modes_enabled);
  m->pad_mode_per_player = flag(h->pad_mode_per_player);
  m->default_pad_mode = clamp_i(h->default_pad_mode, 0, 2);
  m->controller_card_hidden = flag(h->controller_card_hidden);
  m->aspect_flags = h->aspect_flags;
  m->window_size_offered = flag(h->window_size_offered);
  m->renderer_offered = flag(h->renderer_offered);
  m->supersampling_offered = flag(h->supersampling_offered);
  m->aa_offered = flag(h->aa_offered);
  m->texture_filter_offered = flag(h->texture_filter_offered);
  m->fmv_filter_offered = flag(h->fmv_filter_offered);
  m->screen_kind_offered = flag(h->screen_kind_offered);
  m->frame_interp_offered = flag(h->frame_interp_offered);
  m->spu_hq_offered = flag(h->spu_hq_offered);
  m->rewind_offered = flag(h->rewind_offered);
  m->vsync_offered = flag(h->vsync_offered);
  m->skip_fmv_offered = flag(h->skip_fmv_offered);
  m->turbo_loads_offered = flag(h->turbo_loads_offered);
  m->reserved_c = flag(h->reserved_c);
  m->bios_required = flag(h->bios_required);
  m->deadzone_offered = flag(h->deadzone_offered);
  m->identity_name_offered = flag(h->identity_name_offered);
  m->identity_name_hint = h->identity_name_hint;
  m->media_noun = h->media_noun ? h->media_noun : "ROM";
  m->language_names = h->language_names;
  m->language_count = h->language_count;

  // The disc set: the leading entries that name a default path, at most eight.
  int count = 0;
  if (h->disc_set && h->disc_set_count >= 1) {
    int limit = h->disc_set_count < LAUNCHER_MAX_DISCS ? h->disc_set_count : LAUNCHER_MAX_DISCS;
    // Counting stops at the first entry without a default path. Paths "a", "", "c" give one disc.
    // With no usable entries, disc_set becomes NULL.
    while (count < limit && h->disc_set[count].default_path && h->disc_set[count].default_path[0])
      count++;
  }
  m->disc_set = count ? h->disc_set : nullptr;
  m->disc_count = count;
}

// Init steps that bring the settings the host offers into range.
void clamp_settings(launcher_model *m) {
  // Reads m->console without a NULL check. Init assigns the console before calling this.
  launcher_settings *s = &m->settings;
  const launcher_console_desc *row = m->console;

  // Pad modes.
  if (m->pad_modes_enabled) {
    for (int p = 0; p < LAUNCHER_MAX_PLAYERS; p++) {
      // Without per-player modes every player gets the host default. With the row's mode list, a
      // stored mode not in it becomes the first entry. With neither, mode 0 becomes 1, and
      // player_source 1 forces mode 2.
      if (!m->pad_mode_per_player) {
        s->pad_mode[p] = m->default_pad_mode;
      } else if (row->pad_modes && row->pad_mode_count > 0) {
        int found = 0;
        for (int k = 0; k < row->pad_mode_count; k++)
          if (row->pad_modes[k].id == s->pad_mode[p]) found = 1;
        if (!found) s->pad_mode[p] = row->pad_modes[0].id;
      } else {
        if (s->pad_mode[p] == 0) s->pad_mode[p] = 1;
        if (s->player_source[p] == 1) s->pad_mode[p] = 2;
      }
    }
  }

  // Transfer Pak slots.
  for (int i = 0; i < m->tpak_slot_count; i++) {
    // Every slot's info is cleared first. Only a probe that returns nonzero marks the slot valid
    // and stores its answer.
    memset(&m->tpak_slot_info[i], 0, sizeof m->tpak_slot_info[i]);
    m->tpak_info_valid[i] = 0;
    if (m->tpak_cart_probe && s->tpak_rom_path[i][0]) {
      launcher_tpak_info answer;
      memset(&answer, 0, sizeof answer);
      const char *save = s->tpak_save_path[i][0] ? s->tpak_save_path[i] : nullptr;
      if (m->tpak_cart_probe(s->tpak_rom_path[i], save, &answer)) {
        m->tpak_slot_info[i] = answer;
        m->tpak_info_valid[i] = 1;
      }
    }
  }

  // View mode.
  if (m->aspect_names && m->aspect_count >= 1) {
    s->aspect_index = clamp_i(s->aspect_index, 0, m->aspect_count - 1);
  } else if (m->aspect_flags) {
    // With named modes the index is clamped to the list. Otherwise aspect_flags is a bitmask over
    // modes 0..2, and mode 0 is always kept. A stored mode whose bit is clear falls back: 1 goes
    // to 0, others go to 1 if bit 1 is set, else 0. Example: flags 3, stored 2 gives 1.
    int32_t stored = s->aspect_index;
    int32_t v = clamp_i(stored, 0, 2);
    if (stored > 0 && !(m->aspect_flags & (1 << v)))
      v = stored == 1 ? 0 : (m->aspect_flags & 2) ? 1 : 0;
    s->aspect_index = v;
  }

  // Without layout names the layout is forced to 0.
  s->display_layout = (m->display_layout_names && m->display_layout_count >= 1)
                          ? clamp_i(s->display_layout, 0, m->display_layout_count - 1)
                          : 0;

  if (m->window_size_offered) {
    static const int32_t kWidths[] = {960, 1280, 1600, 1920};
    // Any width outside the list resets to 960.
    if (!one_of(s->window_width, kWidths, 4)) s->window_width = 960;
  }
  if (m->supersampling_offered) s->supersampling = clamp_i(s->supersampling, 1, 4);
  if (m->screen_kind_offered) {
    // The upper bound is the row's screen kind count minus 1, or 3 when the row names none.
    int32_t n = row->screen_kind_names && row->screen_kind_count > 0 ? row->screen_kind_count - 1
                                                                     : 3;
    s->screen_kind = clamp_i(s->screen_kind, 0, n);
  }
  if (m->texture_filter_offered) s->texture_filter = flag(s->texture_filter);
  if (m->fmv_filter_offered && (s->fmv_filter < 1 || s->fmv_filter > 4)) s->fmv_filter = 4;
  if (m->renderer_offered) {
    if (m->renderer_names && m->renderer_count >= 1) {
      // The unsigned cast also catches negative values. An out-of-range index picks the first name
      // containing "OpenGL", else 0.
      if ((uint32_t)s->renderer >= (uint32_t)m->renderer_count) {
        int32_t pick = 0;
        for (int32_t i = 0; i < m->renderer_count; i++) {
          if (m->renderer_names[i] && strstr(m->renderer_names[i], "OpenGL")) {
            pick = i;
            break;
          }
        }
        s->renderer = pick;
      }
    } else {
      // Without a renderer list, the setting is reduced to 0 or 1.
      s->renderer = flag(s->renderer);
    }
  }
  if (m->frame_interp_offered) {
    static const int32_t kRates[] = {0, 90, 120, 144, 165, 240};
    if (!one_of(s->interp_fps, kRates, 6)) s->interp_fps = 0;
  }
  if (m->vsync_offered && (s->vsync < 1 || s->vsync > 3)) s->vsync = 1;
  if (m->language_count > 0) s->language = clamp_i(s->language, 0, m->language_count - 1);
  if (m->deadzone_offered) {
    // Integer division truncates toward zero to a multiple of 5, then clamps to 0..50. For
    // example, 37 gives 35 and -7 gives 0. Player 0's value is applied to both entries.
    int32_t d = clamp_i(s->deadzone_pct[0] / 5 * 5, 0, 50);
    s->deadzone_pct[0] = d;
    s->deadzone_pct[1] = d;
  }
  if (m->mouse_offered) {
    // The negated comparison also catches NaN. A zero, negative or NaN sensitivity counts as unset
    // and resets the whole mouse setup to defaults; other values are clamped.
    if (!(s->mouse_sensitivity > 0.0f)) {
      s->player_source[0] = 1;
      s->mouse_input = 1;
      s->mouse_sensitivity = 0.06f;
      s->mouse_invert_x = 0;
      s->mouse_invert_y = 1;
      s->mouse_binds[0] = 0;
      s->mouse_binds[1] = 2;
      s->mouse_binds[2] = -1;
    } else {
      s->mouse_sensitivity = clamp_f(s->mouse_sensitivity, 0.01f, 0.5f);
    }
  }
  if (m->motion_offered) {
    // Same rule as the mouse: an unset or invalid gyro sensitivity becomes 1, others are clamped
    // to 0.25..4.
    if (!(s->gyro_sensitivity > 0.0f))
      s->gyro_sensitivity = 1.0f;
    else
      s->gyro_sensitivity = clamp_f(s->gyro_sensitivity, 0.25f, 4.0f);
  }
  // 0 becomes 8; other values are clamped to 1..16.
  if (row->ws_cells_capable) s->ws_cells = s->ws_cells == 0 ? 8 : clamp_i(s->ws_cells, 1, 16);
}

void start_lobby(launcher_model *m) {
  launcher_settings *s = &m->settings;
  const launcher_netplay_service *svc = m->netplay_service;
  // The service supplies a player name only when the settings hold none.
  if (svc && !s->player_name[0] && svc->get_player_name)
    launcher_copy_text(s->player_name, sizeof s->player_name, svc->get_player_name(svc->context));
  launcher_copy_text(m->player_name_edit, sizeof m->player_name_edit, s->player_name);
  if (svc && svc->server_url)
    launcher_copy_text(m->lobby_url, sizeof m->lobby_url, svc->server_url(svc->context));
  // The lobby name is set only for a nonempty player name. %.63s caps the name at 63 characters.
  if (s->player_name[0])
    snprintf(m->host_lobby_name, sizeof m->host_lobby_name, "%.63s's Lobby", s->player_name);
  launcher_copy_text(m->preferred_port, sizeof m->preferred_port, "7777");
  launcher_copy_text(m->advertised_ip, sizeof m->advertised_ip, "Detecting...");
  launcher_copy_text(m->direct_ip, sizeof m->direct_ip, "127.0.0.1");
  launcher_copy_text(m->direct_port, sizeof m->direct_port, "7777");
  m->selected_lobby = -1;
  m->input_delay = 2;
  m->input_prediction = 6;
  m->rollback_enabled = 1;
  // The host lobby allows 2 to 8 players, even when the game's maximum is 1.
  m->host_max_players = clamp_i(m->max_players, 2, 8);
}

void start_netplay_view(launcher_model *m, const launcher_host_config *h) {
  const launcher_netplay_service *svc = m->netplay_service;
  // Opens the netplay view (3) at start only when the host asks and the service reports ready.
  if (h->netplay_open_on_start && m->netplay_enabled && svc && svc->is_ready &&
      svc->is_ready(svc->context)) {
    m->view = 3;
    m->lobby_list_requested = 1;
  }
  if (h->netplay_join_target && h->netplay_join_target[0]) {
    launcher_copy_text(m->join_target, sizeof m->join_target, h->netplay_join_target);
    m->join_pending = 1;
  } else {
    m->join_target[0] = 0;
    m->join_pending = 0;
  }
  if (svc && svc->get_rollback_enabled)
    m->rollback_enabled = flag(svc->get_rollback_enabled(svc->context));
  if (svc && svc->get_input_delay) {
    int d = svc->get_input_delay(svc->context);
    // The input delay never goes below 2.
    m->input_delay = d < 2 ? 2 : d;
  }
}

void start_toolchain(launcher_model *m, const launcher_host_config *h) {
  if (!m->toolchain_required) {
    m->setup_step = 1;
    m->toolchain_present = 1;
    return;
  }
  // Without a presence probe, the toolchain counts as missing. The hint is shown only then.
  m->toolchain_present = flag(m->toolchain_present_probe && m->toolchain_present_probe());
  m->toolchain_update_available = 0;
  m->toolchain_installed_version[0] = 0;
  m->toolchain_latest_version[0] = 0;
  if (h && !m->toolchain_present && h->toolchain_hint) {
    const char *hint = h->toolchain_hint();
    if (hint && hint[0]) launcher_copy_text(m->job_status, sizeof m->job_status, hint);
  }
  if (m->toolchain_present && m->toolchain_version_probe) {
    char installed[64] = {0}, latest[64] = {0};
    // A nonzero result means an update is available. Both version texts are then stored, even if
    // empty; otherwise only nonempty ones are.
    int update = m->toolchain_version_probe(installed, sizeof installed, latest, sizeof latest);
    // Forces termination in case the probe filled a buffer completely.
    installed[63] = 0;
    latest[63] = 0;
    if (!update) {
      if (installed[0])
        launcher_copy_text(m->toolchain_installed_version, sizeof m->toolchain_installed_version,
                           installed);
      if (latest[0])
        launcher_copy_text(m->toolchain_latest_version, sizeof m->toolchain_latest_version,
                           latest);
    } else {
      m->toolchain_update_available = 1;
      launcher_copy_text(m->toolchain_installed_version, sizeof m->toolchain_installed_version,
                         installed);
      launcher_copy_text(m->toolchain_latest_version, sizeof m->toolchain_latest_version, latest);
    }
  }
  // Picks the setup step. Closed setup gives 1, and a missing toolchain gives 0. Present with no
  // update gives 1. With an update, the step equals the skipped flag, so an unskipped update shows
  // step 0.
  if (!m->setup_open)
    m->setup_step = 1;
  else if (!m->toolchain_present)
    m->setup_step = 0;
  else if (!m->toolchain_update_available)
    m->setup_step = 1;
  else
    m->setup_step = m->toolchain_update_skipped;
}

void put_label(char label[LAUNCHER_LABEL_SIZE], const char *text) {
  // snprintf truncates to the label size and always terminates.
  snprintf(label, LAUNCHER_LABEL_SIZE, "%s", text);
}

void start_labels(launcher_model *m) {
  // Uses the console row's button count, or 12 without a row, capped at LAUNCHER_MAX_INPUTS. Only
  // the first 12 keyboard labels get default names. Label sets 0 and 2 are filled here.
  int count = m->console ? m->console->button_count : 12;
  if (count > LAUNCHER_MAX_INPUTS) count = LAUNCHER_MAX_INPUTS;
  for (int i = 0; i < count; i++) {
    put_label(m->bind_labels[0][0][i], i < 12 ? kDefaultKeyNames[i] : "(unbound)");
    put_label(m->bind_labels[0][1][i], "(unbound)");
    put_label(m->bind_labels[2][0][i], "(unbound)");
    put_label(m->bind_labels[2][1][i], "(unbound)");
  }
  memset(m->hotkey_labels, 0, sizeof m->hotkey_labels);
}

}  // namespace

// Rebuilds the model from scratch. The order matters: host data, then settings, then the console
// row, which clamp_settings reads. After that come media, the interface reset, and finally the
// netplay, setup and toolchain state.
void launcher_model_init(launcher_model *m, const launcher_settings *settings,
                         const launcher_host_config *h, const char *initial_media_path) {
  if (!m) return;
  // The initial path may live in the host's settings or elsewhere the zeroing cannot reach,
  // but keep a copy in case a caller hands a text inside a previous model.
  char initial[LAUNCHER_PATH_SIZE];
  // The copy is taken before the memset below, which would wipe a text stored inside *m.
  launcher_copy_text(initial, sizeof initial, initial_media_path);

  // Every field not set below stays zero or NULL, including all callbacks copy_host skips.
  memset(m, 0, sizeof *m);
  m->save_ops = &kLauncherNoSaveOps;
  if (h) {
    copy_host(m, h);
  } else {
    m->title = "Unknown Game";
    m->region = "";
    m->console_name = nullptr;
    m->max_players = 2;
    m->media_noun = "ROM";
  }
  // Without a settings block, the zeroed block is brought into range by the validation steps that
  // follow.
  if (settings) memcpy(&m->settings, settings, sizeof m->settings);
  launcher_settings *s = &m->settings;
  terminate_texts(s);

  // The stored disc number is 1-based and selected_disc 0-based, with -1 when there are no discs.
  // With three discs, stored 5 gives 2, stored 2 gives 1, and stored 0 gives 0.
  if (m->disc_count == 0)
    m->selected_disc = -1;
  else if (s->selected_disc_number < 1)
    m->selected_disc = 0;
  else
    m->selected_disc =
        (s->selected_disc_number < m->disc_count ? s->selected_disc_number : m->disc_count) - 1;

  validate_rewind(s);

  if (m->rom_patch_offered) {
    // A patch stays enabled only when patches are offered and a path is stored. When not offered,
    // the path is wiped. The derived source path and hashes are cleared on every init.
    s->rom_patch_enabled = (s->rom_patch_enabled && s->rom_patch_path[0]) ? 1 : 0;
  } else {
    s->rom_patch_enabled = 0;
    memset(s->rom_patch_path, 0, sizeof s->rom_patch_path);
  }
  memset(s->rom_patch_source_path, 0, sizeof s->rom_patch_source_path);
  memset(s->rom_patch_sha1, 0, sizeof s->rom_patch_sha1);
  memset(s->rom_patch_crc32, 0, sizeof s->rom_patch_crc32);

  // A speed below 1 takes the minimum, then is clamped into the host's range.
  if (s->fast_forward_speed < 1) s->fast_forward_speed = m->fast_forward_min;
  s->fast_forward_speed = clamp_i(s->fast_forward_speed, m->fast_forward_min, m->fast_forward_max);

  // With host defaults, only zero entries among the first assist_bind_count slots are filled.
  // Without them, the current settings become the defaults.
  if (h && h->assist_default_keys && h->assist_default_pad_codes) {
    memcpy(m->assist_default_keys, h->assist_default_keys, sizeof m->assist_default_keys);
    memcpy(m->assist_default_pad_codes, h->assist_default_pad_codes,
           sizeof m->assist_default_pad_codes);
    for (int i = 0; i < m->assist_bind_count; i++) {
      if (s->assist_keys[i] == 0) s->assist_keys[i] = m->assist_default_keys[i];
      if (s->assist_pad_codes[i] == 0) s->assist_pad_codes[i] = m->assist_default_pad_codes[i];
    }
  } else {
    memcpy(m->assist_default_keys, s->assist_keys, sizeof m->assist_default_keys);
    memcpy(m->assist_default_pad_codes, s->assist_pad_codes, sizeof m->assist_default_pad_codes);
  }

  if (m->sharp_filter_offered) {
    s->linear_filter = flag(s->linear_filter);
    // Linear and sharp filtering exclude each other; linear wins when both are set.
    s->sharp_filter = (s->sharp_filter && !s->linear_filter) ? 1 : 0;
  }

  memset(s->netplay_match, 0, sizeof s->netplay_match);
  start_lobby(m);

  // The mods view starts on its first feature, package list closed.
  m->selected_mod_feature = 0;
  m->selected_mod_package = 0;
  m->mods_show_packages = 0;

  if (h && h->host_defaults) {
    memcpy(&m->host_defaults, h->host_defaults, sizeof m->host_defaults);
    m->has_host_defaults = 1;
  }

  s->adaptive_view = m->adaptive_view_offered ? flag(s->adaptive_view) : 0;
  // A stored 0 becomes 1 for both memory cards; any nonzero value is kept.
  for (int i = 0; i < 2; i++)
    if (s->memcard_enabled[i] == 0) s->memcard_enabled[i] = 1;

  // Set when the host offers any of these features. It is passed with the console name to choose
  // the console row. Without a host, the snes row is used.
  int psx_hint = h && (h->pad_modes_enabled || h->window_size_offered || h->renderer_offered ||
                       h->bios_required || h->supersampling_offered);
  m->console = h ? launcher_console_for_name(h->console_name, psx_hint)
                 : launcher_console_by_id("snes");
  // A row maximum of 0 leaves the player count unchanged. Otherwise the count is capped to the
  // row's maximum and kept at least 1.
  if (m->console->max_players > 0) {
    if (m->max_players > m->console->max_players) m->max_players = m->console->max_players;
    if (m->max_players < 1) m->max_players = 1;
  }
  // Must follow the console assignment, since clamp_settings dereferences m->console.
  clamp_settings(m);

  // Uses the copy saved before the memset.
  launcher_model_set_rom(m, initial);
  launcher_model_password_reload(m);
  launcher_model_refresh_memcard_info(m, 0);
  launcher_model_refresh_memcard_info(m, 1);

  // Interface start state.
  m->view = 0;
  m->launcher_result = 0;
  m->config_player = 0;
  m->skip_confirm_open = m->optimize_confirm_open = m->fmv_timing_confirm_open = 0;
  m->bios_switch_confirm_open = m->bios_play_prompt_open = m->restore_confirm_open = 0;
  m->setup_open = 0;
  m->setup_step = 1;
  m->toolchain_auto_download = 0;  // automatic download is not offered
  m->toolchain_present = m->toolchain_update_available = m->toolchain_update_skipped = 0;
  m->toolchain_installed_version[0] = m->toolchain_latest_version[0] = 0;
  m->toolchain_zip_path[0] = 0;
  m->bios_not_in_build = 0;
  m->pending_bios_path[0] = 0;
  m->previous_bios_path[0] = 0;
  m->bios_switch_applied = 0;
  m->return_to_setup = 0;
  m->job_running = 0;
  m->job_title[0] = 0;
  m->job_status[0] = 0;
  m->message[0] = 0;
  m->busy_phase = 0.0f;
  m->job_progress = -1.0f;
  m->job_detail_fraction = -1.0f;
  m->setup_job_done = 0;
  m->relaunch_path[0] = 0;

  if (!m->toolchain_required) {
    m->toolchain_present_probe = nullptr;
    m->install_toolchain = nullptr;
    m->toolchain_version_probe = nullptr;
  }
  launcher_model_refresh_bios_status(m);

  if (h) start_netplay_view(m, h);

  // Setup opens at start when the host requests it, no media is selected, the size label is "--",
  // or a required BIOS is not ready (unless it is not in the build).
  if (m->setup_declared) {
    if ((h && h->setup_on_start) || !m->media_selected ||
        strcmp(m->media_size_label, "--") == 0 ||
        (m->bios_required && !m->bios_ready && !m->bios_not_in_build))
      m->setup_open = 1;
  }
  // Runs after setup_open is decided, because it picks the setup step from it.
  start_toolchain(m, h);
  start_labels(m);
}

void launcher_model_commit(const launcher_model *m, launcher_settings *dest) {
  if (!m || !dest) return;
  // Copies the whole settings block; dest receives every field, unchanged ones included.
  memcpy(dest, &m->settings, sizeof *dest);
}

void launcher_model_set_view(launcher_model *m, int32_t view) {
  // Only views 0 through 6 are accepted. Leaving view 3 cancels the lobby list request.
  if (!m || view < 0 || view > 6) return;
  if (m->view == 3 && view != 3) m->lobby_list_requested = 0;
  m->view = view;
}

void launcher_model_open_config(launcher_model *m, int32_t player) {
  if (!m) return;
  // Clamps the player to a valid index and switches to view 2.
  m->config_player = clamp_i(player, 0, LAUNCHER_MAX_PLAYERS - 1);
  m->view = 2;
}

int launcher_model_can_restore_defaults(const launcher_model *m) {
  return m && m->has_host_defaults ? 1 : 0;
}

void launcher_model_request_restore_defaults(launcher_model *m) {
  if (m && m->has_host_defaults) m->restore_confirm_open = 1;
}

void launcher_model_restore_defaults(launcher_model *m) {
  if (!m || !m->has_host_defaults) return;
  // Replaces the whole settings block, then re-validates only the rewind values. The other init
  // clamping is not repeated here.
  memcpy(&m->settings, &m->host_defaults, sizeof m->settings);
  validate_rewind(&m->settings);
  m->restore_confirm_open = 0;
}

void launcher_model_cancel_restore_defaults(launcher_model *m) {
  if (m) m->restore_confirm_open = 0;
}

int launcher_model_can_launch(const launcher_model *m) {
  if (!m) return 0;
  // Launch needs selected media whose size label is not "--", and a patch path when patching is
  // enabled.
  if (!m->media_selected || strcmp(m->media_size_label, "--") == 0) return 0;
  if (m->rom_patch_offered && m->settings.rom_patch_enabled && !m->settings.rom_patch_path[0])
    return 0;
  if (m->console && m->console->is_disc) {
    // Disc systems reject disc states 0 and 3. Cartridges need every declared checksum to match. A
    // required BIOS must be ready and no job may run.
    if (m->disc_state == 0 || m->disc_state == 3) return 0;
  } else {
    if (m->crc32_declared && !m->crc32_matched) return 0;
    if (m->sha256_count && !m->sha256_matched) return 0;
    if (m->sha1_count && !m->sha1_matched) return 0;
  }
  if (m->bios_required && !m->bios_ready) return 0;
  if (m->job_running) return 0;
  return 1;
}
