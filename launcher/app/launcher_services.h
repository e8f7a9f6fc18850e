// The model, binding and card operations the launcher front end calls but does not own. They
// are defined by the model's control operations, the binding dispatch (launcher/input) and the
// dashboard and settings cards; those with a header of their own come in through it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/launcher_theme.h"
#include "launcher/input/launcher_binds.h"
#include "launcher/model/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- model controls (players 0..7) ----
int launcher_model_visible_player_count(const launcher_model *model);
// The BIOS choice of a picker: resolved, checked by the host, stored when accepted.
void launcher_model_request_bios_path(launcher_model *model, const char *path);

// PLAY's checks: 1 when an enabled ROM patch was applied and verified, or there is nothing to
// patch; the BIOS prompt when the chosen BIOS keeps PLAY from starting.
int launcher_model_prepare_rom_patch(launcher_model *model);
int launcher_model_bios_blocks_play(const launcher_model *model);
void launcher_model_bios_play_prompt(launcher_model *model);

// ---- binding dispatch (players 1..8) ----
// psx pad profiles.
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
// The same for a folder (kind 5, the save folder): the desktop's folder dialog, else the
// built-in browser choosing folders.
void launcher_request_folder(launcher_model *model, int kind, const char *title);

#ifdef __cplusplus
}
#endif
