// The PlayStation pad assignment and pad profiles, on top of the binding dispatch
// (launcher_binds.h).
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

// Gives gamepad players without a pad a free connected one (or a known profile when none is
// connected), follows reconnected pads by GUID and names them. Called every frame.
void launcher_binds_sync_psx_pad_sources(launcher_model *model,
                                         const struct launcher_pad_snapshot *pads, int count);
// Stores the profiles of all gamepad players before PLAY or a relaunch.
void launcher_binds_prepare_psx_launch(launcher_model *model,
                                       const struct launcher_pad_snapshot *pads, int count);
// Player index 0..7 (clamped): the profile's name and deadzone, then the labels.
void launcher_binds_apply_psx_pad_profile(launcher_model *model, int player);
// Players 1..8.
void launcher_binds_rename_psx_gamepad(launcher_model *model, int player, const char *name);
void launcher_binds_save_psx_gamepad(launcher_model *model, int player);
// Writes the keyboard bindings; 1 when the file was written, 0 when not (or not a PSX model).
int launcher_binds_save_psx_keyboard(launcher_model *model, int player);
void launcher_binds_delete_psx_gamepad(launcher_model *model, int player);

int launcher_binds_psx_known_count(void);
int launcher_binds_psx_known_at(int index, char *guid, int guid_size, char *name, int name_size);
int launcher_binds_psx_name_is_custom(const char *guid);

#ifdef __cplusplus
}
#endif
