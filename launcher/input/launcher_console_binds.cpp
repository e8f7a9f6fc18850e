// The PlayStation pad assignment and pad profiles.
#include <stdio.h>
#include <string.h>

#include <string>

#include "launcher/extras/launcher_extras.h"
#include "launcher/input/launcher_binds.h"
#include "launcher/input/launcher_console_binds.h"
#include "launcher/input/launcher_pads.h"
#include "launcher/stores/psx_binds.h"

namespace {

// Falls back to "keybinds.ini" in the working directory when no key-binds path was given or it is
// empty.
const char *keybinds_path() {
  return g_launcher_keybinds_path && g_launcher_keybinds_path[0] ? g_launcher_keybinds_path
                                                                 : "keybinds.ini";
}

// Null-safe at each level, so a model without a console, or a console without an id, counts as not
// psx.
int is_psx(const launcher_model *m) {
  return m && m->console && m->console->id && strcmp(m->console->id, "psx") == 0;
}

// The generic name "Gamepad" counts as no name, so a profile name or the GUID's fallback name
// replaces it.
int name_missing(const char *name) { return !name || !name[0] || strcmp(name, "Gamepad") == 0; }

// Keeps a deadzone within 0..100 before it is stored: 130 becomes 100, -5 becomes 0.
int clamp_pct(int v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

// Source 2 marks a gamepad player; this file passes 2 to launcher_model_set_source when tying a
// pad and 1 when dropping one.
int is_gamepad(const launcher_model *m, int i) { return m->settings.player_source[i] == 2; }

const char *guid_of(const launcher_model *m, int i) { return m->settings.pad_guid[i]; }

// Some other player (0..7, `self` excluded) uses the pad with this GUID.
int guid_used_by_other(const launcher_model *m, const char *guid, int self) {
  // An empty GUID never counts as taken, so players without a pad never block each other.
  if (!guid || !guid[0]) return 0;
  for (int p = 0; p < LAUNCHER_MAX_PLAYERS; p++)
    if (p != self && is_gamepad(m, p) && strcmp(guid_of(m, p), guid) == 0) return 1;
  return 0;
}

// A gamepad player with a lower index holds the pad with this GUID.
int guid_held_below(const launcher_model *m, const char *guid, int below) {
  // Lower indexes win: when players 0 and 1 both need a pad, player 1 skips any pad player 0
  // already holds.
  for (int p = 0; p < below; p++)
    if (is_gamepad(m, p) && guid[0] && strcmp(guid_of(m, p), guid) == 0) return 1;
  return 0;
}

// Ties player index i to a connected pad, taking the snapshot's instance id, name and GUID
// together.
void assign(launcher_model *m, int i, const launcher_pad_snapshot &pad) {
  launcher_model_set_source(m, i, 2, pad.instance_id, pad.name, pad.guid);
}

void profile_name(const char *guid, char out[64]) {
  // Cleared first, so a lookup that writes nothing leaves an empty name, which name_missing treats
  // as missing.
  out[0] = 0;
  pnk_psx_pad_binds_name(launcher_psx_input_ini_path(), guid, out, 64);
}

// The pad name of player i from its profile, else the GUID's fallback when it has none.
void name_from_profile(launcher_model *m, int i) {
  // A profile name wins; otherwise the current label stays unless it is missing too, and only then
  // the GUID's fallback name is used.
  char name[64];
  profile_name(guid_of(m, i), name);
  if (!name_missing(name))
    launcher_copy_text(m->pad_names[i], sizeof m->pad_names[i], name);
  else if (name_missing(m->pad_names[i]))
    launcher_psx_fallback_pad_name(guid_of(m, i), m->pad_names[i], sizeof m->pad_names[i]);
}

void refresh_all(launcher_model *m) {
  // Players are numbered 1..8 here, matching launcher_binds_refresh_player.
  for (int p = 1; p <= LAUNCHER_MAX_PLAYERS; p++) launcher_binds_refresh_player(m, p);
}

}  // namespace

void launcher_binds_sync_psx_pad_sources(launcher_model *m, const launcher_pad_snapshot *pads,
                                         int count) {
  if (!is_psx(m)) return;
  // NULL pads is read as no pad connected, so count is never trusted without an array.
  if (!pads) count = 0;
  const char *ini = launcher_psx_input_ini_path();
  const int visible = launcher_model_visible_player_count(m);
  // Only visible players are matched, so hidden players never take pads.
  for (int i = 0; i < visible && i < LAUNCHER_MAX_PLAYERS; i++) {
    if (!is_gamepad(m, i)) continue;
    if (!guid_of(m, i)[0]) {
      // The first connected pad with a GUID that no other player uses is taken; when none
      // qualifies, pick stays 0 and pads[0] is assigned anyway.
      if (count >= 1) {
        int pick = 0;
        for (int k = 0; k < count; k++)
          if (pads[k].guid[0] && !guid_used_by_other(m, pads[k].guid, i)) {
            pick = k;
            break;
          }
        assign(m, i, pads[pick]);
      } else {
        // No pad is connected, so the first known profile whose GUID is free is assigned with
        // instance id 0, named from its profile or the GUID's fallback.
        const int known = pnk_psx_pad_binds_known_count(ini);
        for (int k = 0; k < known; k++) {
          char guid[40] = {0}, label[64] = {0};
          if (!pnk_psx_pad_binds_known_at(ini, k, guid, sizeof guid, label, sizeof label))
            continue;
          if (!guid[0] || guid_used_by_other(m, guid, i)) continue;
          char name[64];
          profile_name(guid, name);
          if (name_missing(name)) launcher_psx_fallback_pad_name(guid, name, sizeof name);
          launcher_model_set_source(m, i, 2, 0, name, guid);
          break;
        }
      }
      // Still no GUID (no pad and no free profile): nothing more to do for this player.
      if (!guid_of(m, i)[0]) continue;
    }
    const launcher_pad_snapshot *found = NULL;
    for (int k = 0; k < count && !found; k++)
      if (strcmp(pads[k].guid, guid_of(m, i)) == 0) found = &pads[k];
    // The pad is not connected: its instance id is cleared and its name comes from the profile.
    if (!found) {
      name_from_profile(m, i);
      m->pad_instance_ids[i] = 0;
      continue;
    }
    // Reconnection is followed by GUID: the pad's current instance id is taken each call.
    m->pad_instance_ids[i] = found->instance_id;
    // A name the user chose in the profile overrides the name the device reports.
    if (pnk_psx_pad_binds_name_is_custom(ini, guid_of(m, i))) {
      char name[64];
      profile_name(guid_of(m, i), name);
      if (name[0]) launcher_copy_text(m->pad_names[i], sizeof m->pad_names[i], name);
    } else if (!name_missing(found->name)) {
      char name[64];
      launcher_copy_text(name, sizeof name, found->name);
      // The profile is written only when the device name differs from the label, so this per-frame
      // call does not rewrite input.ini on every frame.
      if (strcmp(name, m->pad_names[i]) != 0) {
        launcher_copy_text(m->pad_names[i], sizeof m->pad_names[i], name);
        pnk_psx_pad_binds_remember(ini, guid_of(m, i), name, -1);
        launcher_binds_show_store_error(m);
      }
    }
  }
}

void launcher_binds_prepare_psx_launch(launcher_model *m, const launcher_pad_snapshot *pads,
                                       int count) {
  if (!is_psx(m)) return;
  if (!pads) count = 0;
  const char *ini = launcher_psx_input_ini_path();
  for (int i = 0; i < LAUNCHER_MAX_PLAYERS; i++) {
    if (!is_gamepad(m, i)) continue;
    // Unlike the per-frame sync, this walks all eight players, not only the visible ones.
    if (!guid_of(m, i)[0] && count > 0) {
      int pick = 0;
      for (int k = 0; k < count; k++)
        if (!guid_held_below(m, pads[k].guid, i)) {
          pick = k;
          break;
        }
      assign(m, i, pads[pick]);
    }
    const char *guid = guid_of(m, i);
    if (!guid[0]) continue;
    const int custom = pnk_psx_pad_binds_name_is_custom(ini, guid);
    char name[64];
    // A chosen name is kept; otherwise the label, or the fallback, is overridden by a connected
    // pad's reported name, which also refreshes the instance id.
    if (custom) {
      profile_name(guid, name);
      if (!name[0]) launcher_psx_fallback_pad_name(guid, name, sizeof name);
    } else {
      if (!name_missing(m->pad_names[i]))
        launcher_copy_text(name, sizeof name, m->pad_names[i]);
      else
        launcher_psx_fallback_pad_name(guid, name, sizeof name);
      for (int k = 0; k < count; k++) {
        if (strcmp(pads[k].guid, guid) != 0 || !pads[k].name[0]) continue;
        launcher_copy_text(name, sizeof name, pads[k].name);
        launcher_copy_text(m->pad_names[i], sizeof m->pad_names[i], name);
        m->pad_instance_ids[i] = pads[k].instance_id;
        break;
      }
    }
    // The custom flag is written back as read, and the deadzone is clamped first.
    pnk_psx_pad_binds_save_profile(ini, guid, name, custom,
                                   clamp_pct(m->settings.deadzone_pct[i]));
    launcher_binds_show_store_error(m);
  }
}

void launcher_binds_apply_psx_pad_profile(launcher_model *m, int player) {
  if (!is_psx(m)) return;
  // Takes a 0-based index, clamped to 0..7: 9 becomes 7 and -2 becomes 0.
  const int i = player < 0 ? 0 : player > 7 ? 7 : player;
  if (!is_gamepad(m, i) || !guid_of(m, i)[0]) return;
  char name[64];
  profile_name(guid_of(m, i), name);
  if (!name_missing(name)) launcher_copy_text(m->pad_names[i], sizeof m->pad_names[i], name);
  m->settings.deadzone_pct[i] =
      pnk_psx_pad_binds_deadzone(launcher_psx_input_ini_path(), guid_of(m, i));
  // Labels are rebuilt by 1-based player number, hence i + 1.
  launcher_binds_refresh_player(m, i + 1);
}

void launcher_binds_rename_psx_gamepad(launcher_model *m, int player, const char *name) {
  if (!is_psx(m) || player < 1 || player > LAUNCHER_MAX_PLAYERS || !name || !name[0]) return;
  const int i = player - 1;
  if (!guid_of(m, i)[0]) return;
  // Needs only a GUID, not a gamepad source; the label takes the new name after the store call,
  // whatever its result.
  pnk_psx_pad_binds_rename(launcher_psx_input_ini_path(), guid_of(m, i), name);
  launcher_binds_show_store_error(m);
  launcher_copy_text(m->pad_names[i], sizeof m->pad_names[i], name);
}

void launcher_binds_save_psx_gamepad(launcher_model *m, int player) {
  if (!is_psx(m) || player < 1 || player > LAUNCHER_MAX_PLAYERS) return;
  const int i = player - 1;
  if (!is_gamepad(m, i) || !guid_of(m, i)[0]) return;
  const char *ini = launcher_psx_input_ini_path();
  char name[64];
  // The fallback name is both saved and put into the label, so the page shows what input.ini now
  // holds.
  if (!name_missing(m->pad_names[i]))
    launcher_copy_text(name, sizeof name, m->pad_names[i]);
  else
    launcher_psx_fallback_pad_name(guid_of(m, i), name, sizeof name);
  pnk_psx_pad_binds_save_profile(ini, guid_of(m, i), name,
                                 pnk_psx_pad_binds_name_is_custom(ini, guid_of(m, i)),
                                 clamp_pct(m->settings.deadzone_pct[i]));
  launcher_binds_show_store_error(m);
  launcher_copy_text(m->pad_names[i], sizeof m->pad_names[i], name);
  launcher_binds_refresh_player(m, player);
}

int launcher_binds_save_psx_keyboard(launcher_model *m, int player) {
  if (!is_psx(m) || player < 1 || player > LAUNCHER_MAX_PLAYERS) return 0;
  // pnk_psx_binds_save gets the key-binds path; player is used only for the range check and the
  // label refresh. The error is shown and labels rebuilt whether or not the save succeeded.
  const int saved = pnk_psx_binds_save(keybinds_path()) ? 1 : 0;
  launcher_binds_show_store_error(m);
  launcher_binds_refresh_player(m, player);
  return saved;
}

void launcher_binds_delete_psx_gamepad(launcher_model *m, int player) {
  if (!is_psx(m) || player < 1 || player > LAUNCHER_MAX_PLAYERS) return;
  char guid[40];
  // Copied so the GUID compared below stays fixed while launcher_model_set_source changes players'
  // sources.
  launcher_copy_text(guid, sizeof guid, guid_of(m, player - 1));
  if (!guid[0]) return;
  pnk_psx_pad_binds_delete(launcher_psx_input_ini_path(), guid);
  launcher_binds_show_store_error(m);
  // Every gamepad player on the deleted pad is switched to source 1, then all eight players'
  // labels are rebuilt.
  for (int p = 0; p < LAUNCHER_MAX_PLAYERS; p++)
    if (is_gamepad(m, p) && strcmp(guid_of(m, p), guid) == 0)
      launcher_model_set_source(m, p, 1, 0, NULL, NULL);
  refresh_all(m);
}

int launcher_binds_psx_known_count(void) {
  return pnk_psx_pad_binds_known_count(launcher_psx_input_ini_path());
}

int launcher_binds_psx_known_at(int index, char *guid, int guid_size, char *name, int name_size) {
  return pnk_psx_pad_binds_known_at(launcher_psx_input_ini_path(), index, guid, guid_size, name,
                                    name_size);
}

// An empty or NULL GUID answers 0 without reading input.ini.
int launcher_binds_psx_name_is_custom(const char *guid) {
  if (!guid || !guid[0]) return 0;
  return pnk_psx_pad_binds_name_is_custom(launcher_psx_input_ini_path(), guid);
}
