// The model, binding and card operations the launcher front end calls but does not own. They
// are defined by the model's control operations, the binding dispatch (launcher/input) and the
// dashboard and settings cards; the declarations here repeat theirs exactly. Those of them a
// build does not have yet are stood in for by launcher/app/launcher_fallbacks.cpp (weak
// definitions that give way to the real ones).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/launcher_theme.h"
#include "launcher/model/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- model controls (players 0..7) ----
void launcher_model_request_skip_toggle(launcher_model *model);
void launcher_model_skip_confirm(launcher_model *model);
void launcher_model_skip_cancel(launcher_model *model);
void launcher_model_begin_assist_capture(launcher_model *model, int32_t index, int32_t pad);
void launcher_model_set_captured_key(launcher_model *model, int32_t code);
void launcher_model_set_captured_pad(launcher_model *model, int32_t code);
void launcher_model_cancel_capture(launcher_model *model);
void launcher_model_map_all_advance(launcher_model *model);
void launcher_model_cancel_hk_capture(launcher_model *model);
void launcher_model_cancel_camera_capture(launcher_model *model);
void launcher_model_reset_assist_bindings(launcher_model *model);
int launcher_model_visible_player_count(const launcher_model *model);
void launcher_model_begin_capture(launcher_model *model, int32_t button);
void launcher_model_begin_hk_capture(launcher_model *model, int32_t hotkey);
void launcher_model_set_source(launcher_model *model, int32_t player, int32_t source,
                               int32_t pad_instance_id, const char *pad_name,
                               const char *pad_guid);
// The BIOS choice of a picker: resolved, checked by the host, stored when accepted.
void launcher_model_request_bios_path(launcher_model *model, const char *path);

// PLAY's checks: 1 when an enabled ROM patch was applied and verified, or there is nothing to
// patch; the BIOS prompt when the chosen BIOS keeps PLAY from starting.
int launcher_model_prepare_rom_patch(launcher_model *model);
int launcher_model_bios_blocks_play(const launcher_model *model);
void launcher_model_bios_play_prompt(launcher_model *model);

// ---- binding dispatch (players 1..8) ----
void launcher_binds_load(launcher_model *model, const char *config_path,
                         const char *keybinds_path);
void launcher_binds_set_button(launcher_model *model, int player, int input, int32_t code);
void launcher_binds_set_pad_button(launcher_model *model, int player, int input, int kind,
                                   int index, int direction);
void launcher_binds_set_hotkey(launcher_model *model, int index, int32_t keycode,
                               uint16_t mods);
int launcher_binds_wants_pad_capture(const launcher_model *model, int player);
// The other consoles' stores: camera keys (nes), two-slot keys (psx), input.cfg fields (n64),
// pad profiles (psx).
void launcher_binds_set_camera(launcher_model *model, int action, int32_t scancode);
void launcher_binds_set_button_slot(launcher_model *model, int player, int input, int slot,
                                    int32_t code);
void launcher_binds_set_field(launcher_model *model, int player, int input, int slot, int kind,
                              int code);
struct launcher_pad_snapshot;
void launcher_binds_sync_psx_pad_sources(launcher_model *model,
                                         const struct launcher_pad_snapshot *pads, int count);
void launcher_binds_prepare_psx_launch(launcher_model *model,
                                       const struct launcher_pad_snapshot *pads, int count);

// ---- the cards of the panel table ----
void launcher_panel_game_draw(launcher_model *model, const launcher_theme *theme);
void launcher_panel_controller_draw(launcher_model *model, const launcher_theme *theme);
void launcher_panel_identity_draw(launcher_model *model, const launcher_theme *theme);
void launcher_panel_save_draw(launcher_model *model, const launcher_theme *theme);
void launcher_panel_tpak_draw(launcher_model *model, const launcher_theme *theme);
void launcher_panel_video_draw(launcher_model *model, const launcher_theme *theme);
void launcher_panel_audio_draw(launcher_model *model, const launcher_theme *theme);
void launcher_panel_input_draw(launcher_model *model, const launcher_theme *theme);
void launcher_panel_system_draw(launcher_model *model, const launcher_theme *theme);
void launcher_panel_solar_draw(launcher_model *model, const launcher_theme *theme);
void launcher_panel_hotkeys_draw(launcher_model *model, const launcher_theme *theme);
void launcher_panel_controller_config_draw(launcher_model *model, const launcher_theme *theme);
int launcher_model_multitap_available(const launcher_model *model);
int launcher_model_multitap_analog_available(const launcher_model *model);
int launcher_model_virtual_stylus_available(const launcher_model *model);

// The game card's file request: the desktop dialog, else the built-in browser.
void launcher_request_file(launcher_model *model, int kind, const char *title,
                           const char *const *patterns, int pattern_count,
                           const char *filter_description, int from_setup);

#ifdef __cplusplus
}
#endif
