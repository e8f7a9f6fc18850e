// The launcher's dispatch to the binding stores of other consoles that the launcher model's
// extras and the window call: the NES light-gun options and the PlayStation pad assignment and
// pad profiles.
//
// On the "psx" console a gamepad player is tied to a physical pad by the pad's GUID text, so
// the assignment survives reconnecting and restarting; each known pad has a profile in
// input.ini (display name, whether the user chose it, deadzone, 24 input mappings). Every psx
// operation does nothing unless the model's console id is "psx". Players are numbered as each
// line says. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/model/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

struct launcher_pad_snapshot;

// Writes both Zapper options to the NES key-binds file (the key-binds path, else
// "keybinds.ini").
void launcher_binds_set_zapper(int mouse_aim, int crosshair);

// input.ini beside the key-binds file: the key-binds path (default "keybinds.ini") up to and
// including its last '/', then "input.ini"; plain "input.ini" without a '/'. One process-wide
// text, rebuilt by every call.
const char *launcher_psx_input_ini_path(void);

// The name shown for a pad without one: "Controller" for an empty GUID, "Controller <guid>"
// below 8 characters, else "Controller …" and the GUID's last 8 characters.
void launcher_psx_fallback_pad_name(const char *guid, char *out, size_t size);

// Gives gamepad players without a pad a free connected one (or a known profile when none is
// connected), follows reconnected pads by GUID and names them. Called every frame.
void launcher_binds_sync_psx_pad_sources(launcher_model *model,
                                         const struct launcher_pad_snapshot *pads, int count);
// Stores the profiles of all gamepad players before PLAY or a relaunch.
void launcher_binds_prepare_psx_launch(launcher_model *model,
                                       const struct launcher_pad_snapshot *pads, int count);
// Names gamepad players without a name from their profiles, else from their GUIDs.
void launcher_binds_hydrate_psx_pad_names(launcher_model *model);
// Player index 0..7 (clamped): the profile's name and deadzone, then the labels.
void launcher_binds_apply_psx_pad_profile(launcher_model *model, int player);
// Players 1..8.
void launcher_binds_rename_psx_gamepad(launcher_model *model, int player, const char *name);
void launcher_binds_save_psx_gamepad(launcher_model *model, int player);
void launcher_binds_save_psx_keyboard(launcher_model *model, int player);
void launcher_binds_delete_psx_gamepad(launcher_model *model, int player);
// Rebuilds the key, alternate-key and pad labels of psx player 1..8 from the stores.
void launcher_binds_refresh_psx_player(launcher_model *model, int player);

int launcher_binds_psx_known_count(void);
int launcher_binds_psx_known_at(int index, char *guid, int guid_size, char *name, int name_size);
int launcher_binds_psx_name_is_custom(const char *guid);

#ifdef __cplusplus
}
#endif
