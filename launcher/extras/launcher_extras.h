// The launcher model's per-console extras (memory cards, multitap, virtual stylus, Transfer
// Pak slots, audio device, the host's battery save, MSU-1, solar sensor, integer scaling, HD
// packs, the Zapper) and the ROM patch flows (a user's IPS/BPS patch prepared into a checked
// cache file at PLAY, and the host's MSU-1 patch written next to the selected ROM).
//
// Each operation takes the model first, does nothing (or answers 0 or 1 as its line says) for a
// NULL model, and is guarded by the host's capability flag for its feature. Window thread only.
// Every file these operations write goes through the program's one atomic writer
// (base/fileio.h): a failure leaves the old file as it was.
#pragma once
#include <stdint.h>

#include "launcher/model/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- memory cards (slot 0 or 1) ----
void launcher_model_set_memcard_path(launcher_model *model, int slot, const char *path);
void launcher_model_toggle_memcard(launcher_model *model, int slot);
// Creates a blank card file at path; nothing changes when that fails.
void launcher_model_new_memcard(launcher_model *model, int slot, const char *path);

// ---- multitap (psx with more than 2 players) ----
int launcher_model_multitap_available(const launcher_model *model);
int launcher_model_multitap_enabled(const launcher_model *model);
void launcher_model_toggle_multitap(launcher_model *model);
int launcher_model_visible_player_count(const launcher_model *model);
int launcher_model_multitap_analog_available(const launcher_model *model);
int launcher_model_multitap_analog_enabled(const launcher_model *model);
void launcher_model_toggle_multitap_analog(launcher_model *model);

// ---- virtual stylus ----
int launcher_model_virtual_stylus_available(const launcher_model *model);
int launcher_model_virtual_stylus_enabled(const launcher_model *model);
void launcher_model_toggle_virtual_stylus(launcher_model *model);

// ---- Transfer Pak (slot 0 .. tpak_slot_count - 1) ----
void launcher_model_set_tpak_rom(launcher_model *model, int slot, const char *path);
void launcher_model_set_tpak_save(launcher_model *model, int slot, const char *path);
void launcher_model_clear_tpak(launcher_model *model, int slot);
int launcher_model_tpak_enabled(const launcher_model *model, int slot);
void launcher_model_toggle_tpak(launcher_model *model, int slot);

// ---- other settings ----
void launcher_model_set_audio_device(launcher_model *model, const char *name);
const char *launcher_model_audio_device_label(const launcher_model *model);
void launcher_model_toggle_msu1(launcher_model *model);
void launcher_model_set_msu1_dir(launcher_model *model, const char *dir);
void launcher_model_set_solar_zip(launcher_model *model, const char *text);
void launcher_model_set_solar_country(launcher_model *model, const char *text);
// 0 live sunlight, 1 a fixed level.
void launcher_model_set_solar_source(launcher_model *model, int fixed);
void launcher_model_set_solar_manual_step(launcher_model *model, int step);
void launcher_model_set_solar_full_sun(launcher_model *model, int value);
void launcher_model_toggle_integer_scale(launcher_model *model);
void launcher_model_toggle_hdpack(launcher_model *model);
void launcher_model_set_hdpack_dir(launcher_model *model, const char *dir);
void launcher_model_toggle_zapper_mouse(launcher_model *model);
void launcher_model_toggle_zapper_crosshair(launcher_model *model);

// ---- the host's battery save ----
// Replaces the save with a copy of the source, keeping the previous save as "<save>.bak". The
// source must be readable and must not be the save itself; the save is replaced only after its
// backup was made. Returns 1 when imported; 0 with the reason in `message` otherwise (nothing
// changed). Nothing (0) unless both paths are non-empty.
int launcher_model_import_sram(launcher_model *model, const char *source_path);
// Moves the save to "<save>.bak" (the backup is made before the save is deleted). Returns 1 when
// cleared; 0 with the reason in `message`, or without one when there is no save to clear.
int launcher_model_clear_sram(launcher_model *model);

// ---- ROM patch ----
void launcher_model_set_rom_patch(launcher_model *model, const char *path);
void launcher_model_clear_rom_patch(launcher_model *model);
void launcher_model_toggle_rom_patch(launcher_model *model);
// PLAY's patch step: 1 when the game may start (nothing to patch, or the patch was applied, its
// result checked and cached as "<cache dir>/<rom sha1>-<patch sha1><ext>"); 0 with the reason
// in rom_patch_message.
int launcher_model_prepare_rom_patch(launcher_model *model);
// The cache file name of a source path and the two digests; 1 when it fits in size (a path
// below 512 characters whose temporary, path + ".tmp", stays below 520).
int launcher_rom_patch_cache_path(const char *cache_dir, const char *source_path,
                                  const char *rom_sha1, const char *patch_sha1, char *out,
                                  size_t size);
// Applies the host's MSU-1 IPS patch to the selected ROM, writes <dir><stem>.msu1<ext> and
// selects it; failures go to stderr.
void launcher_model_apply_msu1_patch(launcher_model *model);
void launcher_model_skip_msu1_patch(launcher_model *model);
// <dir><stem>.msu1<ext> of a ROM path; 1 when it fits in size (at most 599 characters).
int launcher_msu1_rom_path(const char *rom_path, char *out, size_t size);

#ifdef __cplusplus
}
#endif
