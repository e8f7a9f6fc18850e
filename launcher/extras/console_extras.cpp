// Setters and queries behind the per-console cards, and the battery save's import and clear.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/fileio.h"
#include "launcher/extras/launcher_extras.h"
#include "launcher/input/launcher_binds.h"
#include "launcher/stores/memcard.h"

namespace {

// Returns lo for anything below it and hi for anything above it, so clampi(12, 0, 8) is 8 and
// clampi(-3, 0, 8) is 0.
int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

int is_psx(const launcher_model *m) {
  return m->console && m->console->id && strcmp(m->console->id, "psx") == 0;
}

// Multitap exists only on a psx model that allows more than two players. A NULL model answers 0,
// so every caller below may pass NULL.
int multitap_exists(const launcher_model *m) { return m && m->max_players > 2 && is_psx(m); }

int slot_ok(int slot) { return slot == 0 || slot == 1; }

// Valid Transfer Pak slots run from 0 to this model's tpak_slot_count - 1. With a count of 0,
// every slot is rejected.
int tpak_ok(const launcher_model *m, int i) { return m && i >= 0 && i < m->tpak_slot_count; }

// Rebuilds slot i's cached cart info. The info is wiped and marked invalid first, so an empty ROM
// path, a missing probe or a failed probe all leave the slot without info instead of keeping an
// older cart's. An empty save path reaches the probe as NULL.
void tpak_refresh(launcher_model *m, int i) {
  if (i < 0 || i >= LAUNCHER_TPAK_SLOTS) return;
  memset(&m->tpak_slot_info[i], 0, sizeof m->tpak_slot_info[i]);
  m->tpak_info_valid[i] = 0;
  const char *rom = m->settings.tpak_rom_path[i];
  if (!m->tpak_cart_probe || !rom[0]) return;
  const char *save = m->settings.tpak_save_path[i][0] ? m->settings.tpak_save_path[i] : NULL;
  launcher_tpak_info answer;
  memset(&answer, 0, sizeof answer);
  if (m->tpak_cart_probe(rom, save, &answer)) {
    m->tpak_slot_info[i] = answer;
    m->tpak_info_valid[i] = 1;
  }
}

// Copies text without its leading and trailing spaces or tabs: "  12345\t" is stored as "12345",
// and a NULL or all-blank text becomes an empty string. Inner blanks stay.
void copy_trimmed(char *dest, size_t size, const char *text) {
  const char *s = text ? text : "";
  while (*s == ' ' || *s == '\t') s++;
  size_t n = strlen(s);
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) n--;
  std::string t(s, n);
  launcher_copy_text(dest, size, t.c_str());
}

// Any nonzero value becomes 0 and 0 becomes 1, so a stored 2 or -1 toggles to 0.
void flip(int32_t *v) { *v = *v ? 0 : 1; }

// 1 when both paths name the same existing file.
int same_file(const char *a, const char *b) {
  // Compares device and inode, so two spellings of one file match, such as a relative and an
  // absolute path or a hard link. A path that cannot be stat'ed never matches.
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Largest battery save copied: far above any console's save, small enough to hold in memory.
const size_t kMaxSaveBytes = 64u * 1024u * 1024u;

}  // namespace

// ---- memory cards ----

void launcher_model_set_memcard_path(launcher_model *m, int slot, const char *path) {
  // The slot must be 0 or 1. Changing the path clears the created flag, and the card's info is
  // then reread for the new path.
  if (!m || !slot_ok(slot)) return;
  launcher_copy_text(m->settings.memcard_path[slot], sizeof m->settings.memcard_path[slot], path);
  m->memcard_created[slot] = 0;
  launcher_model_refresh_memcard_info(m, slot);
}

void launcher_model_toggle_memcard(launcher_model *m, int slot) {
  if (!m || !slot_ok(slot)) return;
  m->settings.memcard_enabled[slot] = m->settings.memcard_enabled[slot] ? 0 : 1;
}

void launcher_model_new_memcard(launcher_model *m, int slot, const char *path) {
  if (!m || !slot_ok(slot) || !path || !path[0]) return;
  // The blank card is formatted before the path is taken, so a failed format leaves the slot's
  // path and flags as they were.
  if (panekit_memcard_format_file(path) != 0) return;
  launcher_model_set_memcard_path(m, slot, path);
  launcher_model_refresh_memcard_info(m, slot);
  // Set last because launcher_model_set_memcard_path clears this flag, so setting it any earlier
  // would be undone.
  m->memcard_created[slot] = 1;
}

// ---- multitap ----

int launcher_model_multitap_available(const launcher_model *m) { return multitap_exists(m); }

int launcher_model_multitap_enabled(const launcher_model *m) {
  return multitap_exists(m) && m->settings.multitap ? 1 : 0;
}

// A NULL model shows one player and a psx model with the multitap off shows two. Otherwise
// max_players is clamped to 1..8, so 0 shows 1 and 10 shows 8.
int launcher_model_visible_player_count(const launcher_model *m) {
  if (!m) return 1;
  if (multitap_exists(m) && !m->settings.multitap) return 2;
  return clampi(m->max_players, 1, 8);
}

void launcher_model_toggle_multitap(launcher_model *m) {
  if (!multitap_exists(m)) return;
  flip(&m->settings.multitap);
  // Keeps the selected player among those still shown. With max_players 8 and config_player 5,
  // turning the multitap off leaves 2 visible and moves config_player to 1.
  const int visible = m->settings.multitap ? clampi(m->max_players, 1, 8) : 2;
  if (m->config_player > visible - 1) m->config_player = visible - 1;
}

int launcher_model_multitap_analog_available(const launcher_model *m) {
  // Unavailable without the multitap, and also when pad mode is shared by all players and its
  // default is 2.
  return multitap_exists(m) && !(!m->pad_mode_per_player && m->default_pad_mode == 2) ? 1 : 0;
}

int launcher_model_multitap_analog_enabled(const launcher_model *m) {
  return launcher_model_multitap_analog_available(m) && m->settings.multitap_analog ? 1 : 0;
}

void launcher_model_toggle_multitap_analog(launcher_model *m) {
  if (launcher_model_multitap_analog_available(m)) flip(&m->settings.multitap_analog);
}

// ---- virtual stylus ----

int launcher_model_virtual_stylus_available(const launcher_model *m) {
  return m && m->virtual_stylus_offered ? 1 : 0;
}

int launcher_model_virtual_stylus_enabled(const launcher_model *m) {
  // virtual_stylus is read by its sign: 0 and positive values count as on and negative values as
  // off, so an untouched 0 already reads as enabled.
  return m && m->virtual_stylus_offered && m->settings.virtual_stylus >= 0 ? 1 : 0;
}

void launcher_model_toggle_virtual_stylus(launcher_model *m) {
  if (!m || !m->virtual_stylus_offered) return;
  // Writes an explicit 1 or -1, so a single toggle from 0 leaves -1 (off).
  m->settings.virtual_stylus = m->settings.virtual_stylus < 0 ? 1 : -1;
}

// ---- Transfer Pak ----

void launcher_model_set_tpak_rom(launcher_model *m, int i, const char *path) {
  if (!tpak_ok(m, i)) return;
  launcher_copy_text(m->settings.tpak_rom_path[i], sizeof m->settings.tpak_rom_path[i], path);
  // A non-empty ROM path switches the slot on. An empty one leaves the enabled value untouched.
  if (m->settings.tpak_rom_path[i][0]) m->settings.tpak_enabled[i] = 1;
  tpak_refresh(m, i);
}

void launcher_model_set_tpak_save(launcher_model *m, int i, const char *path) {
  if (!tpak_ok(m, i)) return;
  launcher_copy_text(m->settings.tpak_save_path[i], sizeof m->settings.tpak_save_path[i], path);
  tpak_refresh(m, i);
}

void launcher_model_clear_tpak(launcher_model *m, int i) {
  if (!tpak_ok(m, i)) return;
  m->settings.tpak_rom_path[i][0] = 0;
  m->settings.tpak_save_path[i][0] = 0;
  // Setting 0 returns the slot to following its ROM path, which is now empty, so the slot reads as
  // disabled.
  m->settings.tpak_enabled[i] = 0;
  memset(&m->tpak_slot_info[i], 0, sizeof m->tpak_slot_info[i]);
  m->tpak_info_valid[i] = 0;
}

// tpak_enabled has three states: positive is on, negative is off, and 0 means on exactly when a
// ROM path is set.
int launcher_model_tpak_enabled(const launcher_model *m, int i) {
  if (!tpak_ok(m, i)) return 0;
  const int32_t v = m->settings.tpak_enabled[i];
  if (v > 0) return 1;
  if (v == 0) return m->settings.tpak_rom_path[i][0] ? 1 : 0;
  return 0;
}

void launcher_model_toggle_tpak(launcher_model *m, int i) {
  if (!tpak_ok(m, i)) return;
  // Stores the explicit opposite of what the slot reads now. A slot enabled by its ROM path (value
  // 0) toggles to -1, because 0 would still read as enabled.
  m->settings.tpak_enabled[i] = launcher_model_tpak_enabled(m, i) ? -1 : 1;
}

// ---- other settings ----

void launcher_model_set_audio_device(launcher_model *m, const char *name) {
  if (m) launcher_copy_text(m->settings.audio_device, sizeof m->settings.audio_device, name);
}

const char *launcher_model_audio_device_label(const launcher_model *m) {
  if (!m) return "";
  // An empty device name stands for the system default and is shown with that label.
  return m->settings.audio_device[0] ? m->settings.audio_device : "(system default)";
}

void launcher_model_toggle_msu1(launcher_model *m) {
  if (m && m->msu1_offered == 1) flip(&m->settings.msu1_on);
}

void launcher_model_set_msu1_dir(launcher_model *m, const char *dir) {
  if (m) launcher_copy_text(m->settings.msu1_dir, sizeof m->settings.msu1_dir, dir);
}

void launcher_model_set_solar_zip(launcher_model *m, const char *text) {
  if (m && m->solar_offered == 1) copy_trimmed(m->settings.solar_zip, sizeof m->settings.solar_zip, text);
}

void launcher_model_set_solar_country(launcher_model *m, const char *text) {
  if (m && m->solar_offered == 1)
    copy_trimmed(m->settings.solar_country, sizeof m->settings.solar_country, text);
}

void launcher_model_set_solar_source(launcher_model *m, int fixed) {
  if (m && m->solar_offered == 1) m->settings.solar_source = fixed ? 1 : 0;
}

void launcher_model_set_solar_manual_step(launcher_model *m, int step) {
  // Steps outside 0..8 are clamped, so 12 stores 8.
  if (m && m->solar_offered == 1) m->settings.solar_level = clampi(step, 0, 8);
}

void launcher_model_set_solar_full_sun(launcher_model *m, int value) {
  // Clamped to 300..1200: 100 stores 300 and 1500 stores 1200.
  if (m && m->solar_offered == 1) m->settings.solar_full_sun = clampi(value, 300, 1200);
}

void launcher_model_toggle_integer_scale(launcher_model *m) {
  if (m && m->integer_scale_offered == 1) flip(&m->settings.integer_scale);
}

void launcher_model_toggle_hdpack(launcher_model *m) {
  if (m && m->hdpack_offered == 1) flip(&m->settings.hdpack_enabled);
}

void launcher_model_set_hdpack_dir(launcher_model *m, const char *dir) {
  if (m) launcher_copy_text(m->settings.hdpack_dir, sizeof m->settings.hdpack_dir, dir);
}

void launcher_model_toggle_zapper_mouse(launcher_model *m) {
  if (!m || m->zapper_offered != 1) return;
  m->zapper_mouse_aim = m->zapper_mouse_aim ? 0 : 1;
  // Both Zapper flags live on the model and are pushed together to the NES binding store after
  // each toggle, so the store receives the pair exactly as the model now holds it.
  launcher_binds_set_zapper(m->zapper_mouse_aim, m->zapper_crosshair);
}

void launcher_model_toggle_zapper_crosshair(launcher_model *m) {
  if (!m || m->zapper_offered != 1) return;
  m->zapper_crosshair = m->zapper_crosshair ? 0 : 1;
  launcher_binds_set_zapper(m->zapper_mouse_aim, m->zapper_crosshair);
}

// ---- the host's battery save ----

int launcher_model_import_sram(launcher_model *m, const char *source) {
  // Returns 0 without a message for a NULL model, a missing or empty save path, or an empty
  // source.
  if (!m || !m->save_path || !m->save_path[0] || !source || !source[0]) return 0;
  const char *save = m->save_path;
  // Comparing the text first catches identical paths even when the save file does not exist yet.
  // same_file then catches a different spelling of the same existing file.
  if (strcmp(source, save) == 0 || same_file(source, save)) {
    launcher_copy_text(m->message, sizeof m->message,
                       "That file is the current save: choose another save to import.");
    return 0;
  }
  uint8_t *data = NULL;
  size_t size = 0;
  // The whole source is read into memory, and files above kMaxSaveBytes are refused. Nothing has
  // been written when this fails.
  if (!HovraFileReadAll(source, kMaxSaveBytes, &data, &size)) {
    HovraFileMessage(m->message, sizeof m->message, "Could not read the save to import");
    return 0;
  }
  char backup[600];
  snprintf(backup, sizeof backup, "%s.bak", save);
  std::string temp = std::string(save) + ".tmp";
  // The writer sets this to the phase that failed, and that phase picks the message below.
  int step = -1;
  // The previous save becomes the backup first; the import fails without touching the save
  // when that backup cannot be made.
  const int ok = HovraFileReplaceKeepingBackup(save, temp.c_str(), data, size, backup, &step);
  free(data);
  if (!ok) {
    HovraFileMessage(m->message, sizeof m->message,
                     step == kHovraWriteBackup ? "Could not back up the current save"
                                               : "Could not import the save");
    return 0;
  }
  // Clearing the message on success removes any reason left by an earlier failure.
  m->message[0] = 0;
  return 1;
}

int launcher_model_clear_sram(launcher_model *m) {
  if (!m || !m->save_path || !m->save_path[0]) return 0;
  const char *save = m->save_path;
  struct stat st;
  // No file at the save path means there is nothing to clear, so this returns 0 and leaves the
  // message untouched.
  if (stat(save, &st) != 0) return 0;
  char backup[600];
  snprintf(backup, sizeof backup, "%s.bak", save);
  if (!HovraFileKeepBackup(save, backup)) {
    HovraFileMessage(m->message, sizeof m->message, "Could not back up the current save");
    return 0;
  }
  // The delete goes through the g_hovra_file_ops table. errno is handed to HovraFileSetErrno at
  // once, before the message call can change it.
  if (g_hovra_file_ops->unlink(save) != 0) {
    HovraFileSetErrno(errno);
    HovraFileMessage(m->message, sizeof m->message, "Could not delete the save");
    return 0;
  }
  m->message[0] = 0;
  return 1;
}
