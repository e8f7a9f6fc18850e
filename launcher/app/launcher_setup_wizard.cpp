// The first-run setup of hosts that build or prepare their game on the user's machine: the
// toolchain step, the BIOS, game-file and prepare steps of the main page, the disc-set list,
// the "Setup progress" modal while a job runs, and the build confirmations ("Switch BIOS?",
// "BIOS not ready to Play", "Optimize FMV Playback?", "Apply FMV Timing Opt?") with the
// free-standing built-in file browser.
#include <float.h>
#include <stdio.h>
#include <string.h>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_cards.h"
#include "launcher/app/launcher_periphery.h"
#include "launcher/app/launcher_services.h"
#include "launcher/model/launcher_jobs.h"
#include "launcher/platform/launcher_platform.h"

#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"
#include "launcher/app/launcher_imgui_text.h"
#endif

namespace {

// Targets of the link buttons in the toolchain step; the third one is opened from the disc
// game-file step.
const char kToolchainRepo[] = "https://github.com/Ostrakon/quellon-toolchains";
const char kToolchainReleases[] = "https://github.com/Ostrakon/quellon-toolchains/releases";
const char kRedumper[] = "https://github.com/superg/redumper";

// 1 when needle occurs in hay, ASCII letter case ignored on both sides.
bool contains_nocase(const char *hay, const char *needle) {
  if (!hay || !needle) return false;
  const size_t n = strlen(needle);
  for (const char *h = hay; *h; h++) {
    size_t i = 0;
    for (; i < n && h[i]; i++) {
      char a = h[i], b = needle[i];
      if (a >= 'a' && a <= 'z') a = (char)(a - 'a' + 'A');
      if (b >= 'a' && b <= 'z') b = (char)(b - 'a' + 'A');
      if (a != b) break;
    }
    if (i == n) return true;
  }
  return false;
}

// Falls back to "ROM" when the host gives no media noun or an empty one; title_of below does the
// same with "this game".
const char *noun_of(const launcher_model *m) {
  return m->media_noun && m->media_noun[0] ? m->media_noun : "ROM";
}
const char *title_of(const launcher_model *m) {
  return m->title && m->title[0] ? m->title : "this game";
}
// A size label of "--" counts as no real file, so a path alone is not enough here.
bool media_ready(const launcher_model *m) {
  return m->media_selected && m->media_path[0] && strcmp(m->media_size_label, "--") != 0;
}
// Either prepare hook counts; this gates both the prepare step and the prompts' Generate & rebuild
// button.
bool has_hooks(const launcher_model *m) { return m->prepare_disc || m->prepare_disc_basic; }
bool disc_console(const launcher_model *m) { return m->console && m->console->is_disc; }

}  // namespace

// The order of the checks decides which family wins when a name matches more than one; for example
// "Game Boy Advance" gives LAUNCHER_FAMILY_HANDHELD, and NULL or an unmatched name gives
// LAUNCHER_FAMILY_GENERIC.
int launcher_setup_family(const char *name) {
  if (!name) return LAUNCHER_FAMILY_GENERIC;
  if (contains_nocase(name, "PLAYSTATION") || contains_nocase(name, "PSX") ||
      contains_nocase(name, "PS1"))
    return LAUNCHER_FAMILY_DISC;
  if (contains_nocase(name, "GAME BOY ADVANCE") || contains_nocase(name, "GBA"))
    return LAUNCHER_FAMILY_HANDHELD;
  if (contains_nocase(name, "SUPER NINTENDO") || contains_nocase(name, "SNES"))
    return LAUNCHER_FAMILY_SNES;
  return LAUNCHER_FAMILY_GENERIC;
}

// Checks the conditions in a fixed order and writes only the first that fails; with no file
// selected while a job runs it gives "Select a ROM first" (using the default noun). A NULL or
// zero-size buffer gets the literal "", and a NULL model gets the emptied buffer.
const char *launcher_setup_finish_blocker(const launcher_model *m, char *buffer, size_t size) {
  if (!buffer || !size) return "";
  buffer[0] = 0;
  if (!m) return buffer;
  if (!m->media_selected || !m->media_path[0])
    snprintf(buffer, size, "Select a %s first", noun_of(m));
  else if (m->job_running)
    snprintf(buffer, size, "%s", "Wait for the current job to finish");
  else if (m->bios_required && m->bios_not_in_build)
    snprintf(buffer, size, "%s", "Generate & rebuild with this BIOS first, or switch to OpenBIOS");
  else if (m->bios_required && !m->bios_ready)
    snprintf(buffer, size, "%s", "BIOS check required");
  else if (m->netplay_enabled && disc_console(m) && !m->disc_tracks_ok)
    snprintf(buffer, size, "%s", "Disc mount / track layout not accepted");
  return buffer;
}

// Unlike the generate check, this one also needs a real size label, not "--".
int launcher_setup_prepare_enabled(const launcher_model *m) { return m && media_ready(m) ? 1 : 0; }

// Needs a selected path and a prepare hook, but not a known size, so a file whose size is still
// "--" can still be rebuilt from.
int launcher_prompt_generate_enabled(const launcher_model *m) {
  return m && m->media_selected && m->media_path[0] && has_hooks(m) ? 1 : 0;
}

// The "WARNING" test is a case-sensitive prefix match, while the other two phrases count anywhere
// in the message.
int launcher_progress_message_warns(const char *msg) {
  if (!msg) return 0;
  return strncmp(msg, "WARNING", 7) == 0 || strstr(msg, "Do not close") || strstr(msg, "DO NOT")
             ? 1
             : 0;
}

#if defined(HOVRA_HAVE_IMGUI)

namespace {

using launcher_ui::v4;

using launcher_ui::text_in;
using launcher_ui::wrapped_in;
void gap(float h) { ImGui::Dummy(ImVec2(0, h)); }

// The status word and the shortened path of a step.
void status_row(const launcher_theme *th, bool ok, const char *value, const char *empty,
                float width) {
  text_in(ok ? th->good : th->warn, ok ? "OK" : "Needed");
  ImGui::SameLine();
  char shown[384];
  launcher_ellipsize(value && value[0] ? value : empty, shown, sizeof shown, width);
  text_in(value && value[0] ? th->text : th->text_dim, shown);
}

// Job status comes first in the good colour, then the model's message in the warning colour; the
// trailing 14 px gap is always added so the buttons below keep their place.
void messages(const launcher_model *m, const launcher_theme *th) {
  if (m->job_status[0]) {
    gap(8);
    wrapped_in(th->good, m->job_status);
  }
  if (m->message[0]) {
    gap(6);
    wrapped_in(th->warn, m->message);
  }
  gap(14);
}

// Stores result code 2 in the model and reports the click, so the caller can close its modal in
// the same frame.
bool quit_button(launcher_model *m) {
  if (ImGui::Button(launcher_i18n_text("Quit"), ImVec2(100, 34))) {
    m->launcher_result = 2;
    return true;
  }
  return false;
}

// Returns 1 when the modal should close because a job started.
bool toolchain_step(launcher_model *m, const launcher_theme *th) {
  const bool update = m->toolchain_present && m->toolchain_update_available &&
                      !m->toolchain_update_skipped;
  text_in(th->highlight, update ? "Toolchain update" : "Build tools");
  char text[512];
  snprintf(text, sizeof text,
           update ? "%s found a newer portable cmake/clang pack. Update now (recommended), keep "
                    "your current install for this session, or install from an offline zip."
                  : "%s builds game sources on your machine. Install the portable cmake/clang "
                    "pack (cmake-clang-v1), or provide a matching zip for offline setup.",
           title_of(m));
  wrapped_in(th->text_dim, text);
  gap(14);
  ImGui::TextUnformatted("1. Portable toolchain");
  wrapped_in(th->text_dim,
             "Automatic download is not offered: it would fetch and run unpinned code. Select a "
             "local cmake-clang-v1 zip instead (for offline machines, grab a release asset from "
             "the repo below).");
  if (update || m->toolchain_installed_version[0] || m->toolchain_latest_version[0]) {
    gap(4);
    snprintf(text, sizeof text, "Installed: %s   Latest: %s",
             m->toolchain_installed_version[0] ? m->toolchain_installed_version : "-",
             m->toolchain_latest_version[0] ? m->toolchain_latest_version : "-");
    text_in(update ? th->warn : th->good, text);
  }
  gap(4);
  text_in(th->text_dim, "Source / manual download:");
  ImGui::SameLine();
  launcher_link_with_tooltip("Ostrakon/quellon-toolchains", kToolchainRepo);
  gap(6);
  // Kept off: automatic download would run code that nothing pins or checks.
  bool off = false;
  ImGui::BeginDisabled();
  ImGui::Checkbox(update ? "Download toolchain update##tc" : "Download latest portable toolchain##tc",
                  &off);
  ImGui::EndDisabled();
  // Hover is tested after EndDisabled with AllowWhenDisabled so the tooltip still shows over the
  // greyed checkbox.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", "Automatic download is not offered by this build.");
  gap(8);
  ImGui::TextUnformatted("Toolchain zip");
  ImGui::TextWrapped("%s", "Select a cmake-clang-v1-*.zip from Ostrakon/quellon-toolchains releases.");
  launcher_link_with_tooltip("Open quellon-toolchains releases", kToolchainReleases);
  gap(4);
  status_row(th, m->toolchain_zip_path[0] != 0, m->toolchain_zip_path, "(none selected)", 320);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
  if (ImGui::Button("Browse zip...##tc", ImVec2(128, 32))) {
    // Request kind 2 is the toolchain zip, which the built-in picker titles "Select toolchain
    // zip"; the final 1 marks the request as coming from setup.
    static const char *const kZip[] = {"*.zip"};
    launcher_request_file(m, 2, "Select cmake-clang-v1 toolchain zip", kZip, 1,
                          "Toolchain zip archives", 1);
  }
  ImGui::PopStyleVar();
  messages(m, th);
  // The wizard closes only if starting the toolchain job left a job running; a start that was
  // refused keeps the step on screen with its message.
  const bool can = launcher_model_can_advance_toolchain(m) != 0;
  ImGui::BeginDisabled(!can);
  bool started = false;
  if (ImGui::Button(update ? "Update##tc_next" : "Next##tc_next", ImVec2(140, 34))) {
    launcher_model_start_ensure_toolchain(m);
    started = m->job_running != 0;
  }
  ImGui::EndDisabled();
  if (!can && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", "Enable automatic download or select a toolchain zip");
  if (update) {
    ImGui::SameLine();
    // Skipping ends update mode for this session, so the next frame shows the plain "Build tools"
    // step.
    if (ImGui::Button("Skip for now##tc_skip", ImVec2(140, 34)))
      launcher_model_skip_toolchain_update(m);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Keep the installed toolchain for this session.");
  }
  ImGui::SameLine();
  quit_button(m);
  return started;
}

// Chooses the heading and text by priority: a BIOS rebuild comes first, then confirm-only mode,
// then first setup. title_only and noun_only must match how many %s the chosen format has: for
// example a confirm on a disc console with a BIOS takes only the title.
void intro(launcher_model *m, const launcher_theme *th, int family, bool confirm, bool regen) {
  const char *title, *fmt;
  const bool bios = m->bios_required != 0;
  bool title_only = false, noun_only = false;  // else the text takes (title, noun)
  if (regen) {
    title = "Rebuild required for this BIOS";
    fmt = "%s was built against a different BIOS. Keep your selection below and choose Generate "
          "& rebuild to compile this one in (you need a disc image for that), or switch back to "
          "OpenBIOS to play now.";
    title_only = true;
  } else if (confirm) {
    title = bios ? "Confirm BIOS and disc" : "Confirm disc";
    if (family == LAUNCHER_FAMILY_DISC && bios) {
      fmt = "This build is already generated. Select a PlayStation BIOS (or keep OpenBIOS) and a "
            "Redump-style .cue with sibling .bin tracks so %s can launch. Your previous disc/BIOS "
            "picks were cleared from settings.";
      title_only = true;
    } else if (bios) {
      fmt = "This build is already ready. Confirm a BIOS image and a playable %s below - "
            "previous picks were cleared from settings.";
      noun_only = true;
    } else {
      fmt = "This build is already ready. Confirm a playable %s below - the previous "
            "pick was cleared from settings.";
      noun_only = true;
    }
  } else {
    title = "Setup required";
    if (family == LAUNCHER_FAMILY_SNES)
      fmt = "%s needs a playable Super Nintendo %s before you can launch. Pick your file below "
            "(you must legally own this dump).";
    else if (family == LAUNCHER_FAMILY_HANDHELD && bios)
      fmt = "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick "
            "both below (you must legally own these dumps).";
    else if (family == LAUNCHER_FAMILY_DISC && bios)
      fmt = "%s needs a %s to launch. You must legally own the dumps.";
    else if (bios)
      fmt = "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you "
            "must legally own these dumps).";
    else
      fmt = "%s needs a playable %s before you can launch. Pick your file below (you must legally "
            "own this dump).";
  }
  char text[640];
  if (title_only) snprintf(text, sizeof text, fmt, title_of(m));
  else if (noun_only) snprintf(text, sizeof text, fmt, noun_of(m));
  else snprintf(text, sizeof text, fmt, title_of(m), noun_of(m));
  text_in(th->highlight, title);
  wrapped_in(th->text_dim, text);
  gap(10);
}

// On disc consoles the BIOS is optional and an empty path reads as "OpenBIOS"; on the handheld
// family it is required.
void bios_step(launcher_model *m, const launcher_theme *th, int family) {
  const bool disc = family == LAUNCHER_FAMILY_DISC, gba = family == LAUNCHER_FAMILY_HANDHELD;
  ImGui::TextUnformatted(gba    ? "1. GBA BIOS (required)"
                         : disc ? "1. PlayStation BIOS (optional)"
                                : "1. BIOS");
  wrapped_in(th->text_dim,
             disc ? "Optional - OpenBIOS is used unless you browse for a retail dump "
                    "(exactly 512 KB)."
             : gba ? "Select gba_bios.bin (16 KB), dumped from your own Game Boy Advance. Its "
                     "SHA-1 digest starts with 300c20df. Setup packages ship no redistributable "
                     "GBA BIOS."
                   : "Browse for a BIOS image required by this console.");
  status_row(th, m->bios_ready != 0, m->settings.bios_path, disc ? "OpenBIOS" : "(none selected)",
             300);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
  if (ImGui::Button("Browse BIOS##setup", ImVec2(120, 32))) {
    // Request kind 1 is the BIOS file, matching the built-in picker's "Select BIOS file" title.
    static const char *const kBios[] = {"*.bin", "*.rom"};
    launcher_request_file(m, 1,
                          gba    ? "Select GBA BIOS (gba_bios.bin)"
                          : disc ? "Select PlayStation BIOS (SCPH1001.BIN)"
                                 : "Select BIOS file",
                          kBios, 2, "BIOS image (.bin .rom)", 1);
  }
  if (disc) {
    ImGui::SameLine();
    // An empty BIOS path already means OpenBIOS, so the button is disabled then and the tooltip
    // says so; requesting "" switches back to it.
    const bool has = m->settings.bios_path[0] != 0;
    ImGui::BeginDisabled(!has);
    if (ImGui::Button("Use OpenBIOS##setup", ImVec2(128, 32))) launcher_model_request_bios_path(m, "");
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("%s", has ? "Switch to bundled OpenBIOS (no rebuild)."
                                  : "OpenBIOS is already selected.");
  }
  ImGui::PopStyleVar();
  // The BIOS status is drawn as a warning when the BIOS is not ready or is not in the current
  // build, and in the dim colour otherwise.
  if (m->bios_status[0])
    wrapped_in(!m->bios_ready || m->bios_not_in_build ? th->warn : th->text_dim, m->bios_status);
  gap(14);
}

void game_step(launcher_model *m, const launcher_theme *th, int family) {
  // Steps are numbered from 2 when a BIOS step comes first, and from 1 otherwise.
  const char *number = m->bios_required ? "2" : "1";
  const bool disc_family = family == LAUNCHER_FAMILY_DISC;
  char text[256];
  // With two or more discs the single-file picker is replaced by the per-disc list, and the
  // warnings below it are not shown.
  if (launcher_model_disc_count(m) >= 2) {
    snprintf(text, sizeof text, "%s. Disc images (%d)", number, launcher_model_disc_count(m));
    ImGui::TextUnformatted(text);
    launcher_setup_discs(m, th);
    return;
  }
  snprintf(text, sizeof text, "%s. %s image", number, noun_of(m));
  ImGui::TextUnformatted(text);
  if (disc_family) {
    wrapped_in(th->text_dim,
               "Games of this kind need a .cue + .bin dump of the disc, or an official re-release "
               ".car image. The project needs the disc's full track layout (multitrack dumps are "
               "usually Redump-formatted). You can make one from your own disc with redumper; a "
               "single-track .bin or .iso cannot be converted to multitrack.");
    launcher_link_with_tooltip("Open redumper", kRedumper);
  } else {
    wrapped_in(th->text_dim, family == LAUNCHER_FAMILY_HANDHELD
                                 ? "Select your verified Game Boy Advance ROM (.gba)."
                             : family == LAUNCHER_FAMILY_SNES
                                 ? "Select your Super Nintendo ROM (.sfc / .smc)."
                                 : "Select your game ROM file.");
  }
  bool ok = media_ready(m);
  // On a disc console, a disc_state of 0 or 3 turns the status to "Needed" even for a file with a
  // real size.
  if (disc_console(m) && (m->disc_state == 0 || m->disc_state == 3)) ok = false;
  status_row(th, ok, m->media_selected ? m->media_path : "", "(none selected)", 360);
  char label[96], title[128];
  snprintf(label, sizeof label, "Browse %s##setup", noun_of(m));
  snprintf(title, sizeof title, disc_family ? "Select %s (.cue/.bin/.car)" : "Select %s",
           noun_of(m));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
  if (ImGui::Button(label, ImVec2(128, 32))) {
    // The console descriptor supplies the file filters; without a console the request gets no
    // patterns.
    const launcher_console_desc *c = m->console;
    launcher_request_file(m, 0, title, c ? c->file_patterns : NULL, c ? c->file_pattern_count : 0,
                          c ? c->file_type_label : NULL, 1);
  }
  ImGui::PopStyleVar();
  if (disc_console(m)) launcher_disc_selection(m, th, ImGui::GetContentRegionAvail().x);
  if (disc_family && m->media_selected) {
    // The extension counts only when its dot comes after the last '/', so "/dumps/v1.2/game" is
    // not taken as having an extension; ".bin" and ".img" are compared with
    // launcher_backend_str_ieq.
    const char *dot = strrchr(m->media_path, '.');
    const char *slash = strrchr(m->media_path, '/');
    if (dot && (!slash || dot > slash) &&
        (launcher_backend_str_ieq(dot, ".bin") || launcher_backend_str_ieq(dot, ".img"))) {
      snprintf(text, sizeof text,
               "You picked a track image (%s). Prefer the matching .cue in the same folder so "
               "multitrack discs are handled correctly.",
               dot);
      wrapped_in(th->warn, text);
    }
  }
}

// Returns 1 when a job started.
bool prepare_step(launcher_model *m, const launcher_theme *th, int family) {
  const bool disc_family = family == LAUNCHER_FAMILY_DISC;
  const char *number = m->bios_required ? "3" : "2";
  gap(14);
  char text[256];
  if (m->setup_step_title && m->setup_step_title[0])
    snprintf(text, sizeof text, "%s. %s", number, m->setup_step_title);
  else
    snprintf(text, sizeof text, "%s. %s", number,
             disc_family ? "Generate from disc" : "Convert raw dump (optional)");
  ImGui::TextUnformatted(text);
  wrapped_in(th->text_dim,
             m->setup_step_note && m->setup_step_note[0] ? m->setup_step_note
             : disc_family
                 ? "Uses the selected disc image (.cue + track .bin files, or a single-file "
                   ".bin/.car) with the local SDK, then verifies digests against the game "
                   "identity. Always point Generate at the .cue when one exists."
                 : "If your disc image is a raw dump that this game cannot boot directly, convert "
                   "it here. Output is written next to the game.");
  // Label priority: the host's label, then "Generate & rebuild..." when the host builds after
  // preparing and rebuilds the game, then a default for the family.
  const char *label = m->setup_action_label && m->setup_action_label[0] ? m->setup_action_label
                      : m->build_after_prepare && m->rebuild_game ? "Generate & rebuild..."
                      : disc_family ? "Prepare disc..."
                                    : "Convert raw dump...";
  // When the host's action does not use the selected file, the button opens a file dialog at once
  // and prepares whatever is picked; picked is static, so its storage outlives this call.
  if (!m->setup_action_needs_media) {
    if (ImGui::Button(label, ImVec2(240, 32))) {
      static char picked[512];
      picked[0] = 0;
      int r;
      if (disc_family) {
        static const char *const kDisc[] = {"*.cue", "*.bin", "*.car"};
        r = launcher_pick_file("Select disc (.cue/.bin/.car)", kDisc, 3,
                               "PlayStation disc (.cue/.bin/.car)", picked, sizeof picked);
      } else {
        static const char *const kDump[] = {"*.cue", "*.iso", "*.bin", "*.img",
                                            "*.car", "*.chd", "*.*"};
        r = launcher_pick_file("Select raw disc dump to convert", kDump, 7, "Disc dump", picked,
                               sizeof picked);
      }
      if (r == LAUNCHER_PICK_CHOSEN) launcher_model_start_prepare_disc(m, picked);
    }
  } else {
    // Otherwise the button prepares the already selected file and is enabled only when
    // launcher_setup_prepare_enabled holds.
    const bool ready = launcher_setup_prepare_enabled(m) != 0;
    ImGui::BeginDisabled(!ready);
    if (ImGui::Button(label, ImVec2(240, 32))) launcher_model_start_prepare_disc(m, m->media_path);
    ImGui::EndDisabled();
    if (!ready && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("Select a verified %s first", noun_of(m));
  }
  // Reports any running job, so the caller closes the wizard and the progress modal takes over.
  return m->job_running != 0;
}

// Returns 1 when the modal should close (finished, a job started or quit).
bool main_page(launcher_model *m, const launcher_theme *th) {
  const int family = launcher_setup_family(m->console_name);
  const bool confirm = launcher_model_setup_media_confirm_only(m) != 0;
  const bool regen = launcher_model_setup_needs_bios_regen(m) != 0;
  const bool hooks = has_hooks(m);
  intro(m, th, family, confirm, regen);
  if (m->bios_required) bios_step(m, th, family);
  game_step(m, th, family);
  if (!confirm && hooks && prepare_step(m, th, family)) return true;
  messages(m, th);
  // Back returns to the toolchain step, clears the skip so the update offer shows again, and
  // empties both messages so none carry over.
  if (m->toolchain_required) {
    if (ImGui::Button(launcher_i18n_text("Back"), ImVec2(100, 34))) {
      m->setup_step = 0;
      m->toolchain_update_skipped = 0;
      m->message[0] = 0;
      m->job_status[0] = 0;
    }
    ImGui::SameLine();
  }
  bool close = false;
  // The rebuild buttons appear in place of the finish button when a BIOS rebuild is needed and the
  // prepare step was not drawn, that is with no hooks or in confirm-only mode.
  if (regen && !(hooks && !confirm)) {
    const char *blocker = launcher_model_setup_bios_regen_blocker(m);
    ImGui::BeginDisabled(blocker != NULL);
    if (ImGui::Button("Generate & rebuild", ImVec2(220, 34))) {
      launcher_model_setup_start_bios_regen(m);
      close = m->job_running != 0;
    }
    ImGui::EndDisabled();
    if (blocker && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("%s", blocker);
    ImGui::SameLine();
    if (ImGui::Button("Use OpenBIOS", ImVec2(130, 34))) launcher_model_request_bios_path(m, "");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Play now with the bundled OpenBIOS (no rebuild).");
  } else {
    const bool can = launcher_model_can_finish_setup(m) != 0;
    ImGui::BeginDisabled(!can);
    if (ImGui::Button(confirm ? (m->bios_required ? "Confirm BIOS and disc" : "Confirm disc")
                              : "Continue to launcher",
                      ImVec2(220, 34))) {
      // The page closes only if finishing actually cleared setup_open; a refused finish keeps it
      // open with its message.
      launcher_model_finish_setup(m);
      close = !m->setup_open;
    }
    ImGui::EndDisabled();
    // The tooltip uses launcher_setup_finish_blocker, so it names the first unmet condition, or
    // shows nothing when that finds none.
    if (!can && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      char why[160];
      launcher_setup_finish_blocker(m, why, sizeof why);
      if (why[0]) ImGui::SetTooltip("%s", why);
    }
  }
  ImGui::SameLine();
  if (quit_button(m)) close = true;
  return close;
}

// A pivot of (0.5, 0.5) places the window's centre, not its corner, on the viewport centre.
void centre_next_window(ImGuiCond cond) {
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->GetCenter(), cond, ImVec2(0.5f, 0.5f));
}

// One confirmation modal: opened while its flag is set, closed once the model clears it.
bool prompt_begin(const char *title, bool wanted) {
  const bool open = ImGui::IsPopupOpen(title);
  if (wanted && !open) {
    ImGui::OpenPopup(title);
    centre_next_window(ImGuiCond_Always);
  }
  if (!ImGui::BeginPopupModal(title, NULL, ImGuiWindowFlags_AlwaysAutoResize)) return false;
  if (!wanted) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return false;
  }
  return true;
}

// The tooltip tells the two reasons apart: with prepare hooks the only thing missing is a game
// file, and without them Generate cannot run at all.
void generate_button(launcher_model *m, void (*accept)(launcher_model *)) {
  const bool hooks = has_hooks(m);
  const bool enabled = launcher_prompt_generate_enabled(m) != 0;
  ImGui::BeginDisabled(!enabled);
  if (ImGui::Button("Generate & rebuild...", ImVec2(200, 32))) accept(m);
  ImGui::EndDisabled();
  if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", hooks ? "Select a disc image first"
                                  : "Generate is unavailable (project/SDK not found).\nLaunch from "
                                    "Quellon, or run the game from its source tree (src/current).");
}

// Cancels the pending confirmation first, then asks for OpenBIOS by passing an empty path.
void bios_switch_use_openbios(launcher_model *m) {
  launcher_model_bios_confirm_cancel(m);
  launcher_model_request_bios_path(m, "");
}

// Only a picker that is open and not embedded in the wizard gets its own modal here; kind picks
// the title, and any kind not listed (such as 0 or 3) uses the game-file title.
void builtin_picker_modal(launcher_model *m, const launcher_theme *th) {
  if (!g_launcher_picker.picker_open || g_launcher_picker.picker_embedded) return;
  const int kind = g_launcher_picker.picker_kind;
  const char *title = kind == 1   ? "Select BIOS file##builtin"
                      : kind == 2 ? "Select toolchain zip##builtin"
                      : kind == 4 ? "Import SRAM save##builtin"
                      : kind == 5 ? "Select Hovra save folder##builtin"
                                  : "Select game file##builtin";
  if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  centre_next_window(ImGuiCond_Always);
  // 720 wide, or the window's width less a margin where the window is narrower.
  const float room = ImGui::GetMainViewport()->Size.x - 32.0f;
  // 720 px wide when the viewport allows it, otherwise the viewport width less 32 and never below
  // 320: a 600 px viewport gives 568, a 300 px one gives 320.
  ImGui::SetNextWindowSize(ImVec2(room < 720.0f ? (room > 320.0f ? room : 320.0f) : 720.0f, 0));
  if (ImGui::BeginPopupModal(title, NULL, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize)) {
    launcher_builtin_picker(m, th, 1);
    ImGui::EndPopup();
  }
}

}  // namespace

// Opens the popup while a job runs and keeps it centred at 480 px wide; the frame in which the job
// is no longer running draws it once more and then closes it.
void launcher_setup_progress_modal(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  const char *id = "Setup progress";
  if (m->job_running && !ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  centre_next_window(ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(480, 0));
  if (!ImGui::BeginPopupModal(id, NULL,
                              ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                  ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize))
    return;
  // Title priority: the job's title, then the host's setup action label, then "Setup".
  const char *title = m->job_title[0] ? m->job_title
                      : m->setup_action_label && m->setup_action_label[0] ? m->setup_action_label
                                                                          : "Setup";
  text_in(th->highlight, title);
  char line[256];
  snprintf(line, sizeof line, "Please wait - %s is working. Do not close this window.",
           title_of(m));
  wrapped_in(th->text_dim, line);
  gap(14);
  const char *msg = m->job_status[0] ? m->job_status : "Working...";
  if (launcher_progress_message_warns(msg)) wrapped_in(th->warn, msg);
  else text_in(th->highlight, msg);
  gap(8);
  // The detail fraction is used when it is 0 or more, otherwise the overall progress, and anything
  // below 0 is drawn as 0; a detail of -1 with progress 0.4 shows 0.4.
  float fraction = m->job_detail_fraction >= 0.0f ? m->job_detail_fraction : m->job_progress;
  if (fraction < 0.0f) fraction = 0.0f;
  ImGui::ProgressBar(fraction, ImVec2(-1.0f, 14.0f), "");
  if (m->message[0]) {
    gap(8);
    wrapped_in(th->warn, m->message);
  }
  if (!m->job_running) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// Lists each disc of a multi-disc set with its located path, or a suggested file name, or "(not
// selected)", plus a Browse button per disc and a button that searches for the rest.
void launcher_setup_discs(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  const int count = launcher_model_disc_count(m);
  const int ready = launcher_model_discs_ready_count(m);
  char line[128];
  snprintf(line, sizeof line, "%d of %d located", ready, count);
  text_in(ready == count ? th->good : th->warn, line);
  ImGui::SameLine();
  text_in(th->text_dim, "- all discs are required.");
  ImGui::SameLine();
  text_in(th->text_dim, "(?)");
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
    ImGui::TextUnformatted(
        "These games need a .cue + .bin dump of each disc, or an official re-release .car image. "
        "A single-track .bin or .iso cannot become multitrack. Redump-style dumps are the usual "
        "source, and redumper can make one from your own disc. Always point Generate at the "
        ".cue.");
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  const ImGuiStyle &st = ImGui::GetStyle();
  // The list is made just tall enough for count rows plus the window padding, so with 3 discs it
  // shows three frame-height rows and needs no scrollbar.
  const float h = (float)count * ImGui::GetFrameHeightWithSpacing() + 2.0f * st.WindowPadding.y;
  ImGui::BeginChild("##setup_discs", ImVec2(0, h), ImGuiChildFlags_Borders,
                    ImGuiWindowFlags_NoScrollbar);
  for (int i = 0; i < count; i++) {
    ImGui::PushID(i);
    const char *label = launcher_model_disc_label(m, i);
    ImGui::AlignTextToFramePadding();
    text_in(th->text, label);
    ImGui::SameLine(72.0f);
    const float w = ImGui::GetContentRegionAvail().x - 100.0f;
    char shown[320];
    const bool located = launcher_model_disc_ready(m, i) != 0;
    const char *suggested = launcher_model_disc_suggested_name(m, i);
    if (located) {
      const char *path = launcher_model_disc_path(m, i);
      launcher_ellipsize(path, shown, sizeof shown, w);
      text_in(th->text, shown);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path);
    } else if (suggested[0]) {
      launcher_ellipsize(suggested, shown, sizeof shown, w);
      text_in(th->text_dim, shown);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("Look for a file named:\n%s", suggested);
    } else {
      text_in(th->text_dim, "(not selected)");
    }
    // Aligns an 88 px button with the right edge of the child's content region, which leaves the
    // 100 px taken off w for it and a gap.
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 88.0f);
    if (ImGui::Button(launcher_i18n_text("Browse"), ImVec2(88, 0))) {
      static const char *const kDiscs[] = {"*.cue", "*.bin", "*.img", "*.iso", "*.car"};
      char title[128];
      snprintf(title, sizeof title, "Select %s (.cue/.bin/.car)", label);
      // The chosen disc row is stored before the request, so the picked file lands in that row and
      // not in the single game file.
      g_launcher_picker.pending_disc_slot = i;
      launcher_request_file(m, 3, title, kDiscs, 5, "Disc image (.cue .bin .img .iso .car)", 1);
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
  // The search is offered only when at least one disc is located and some are still missing.
  const bool can = ready >= 1 && ready < count;
  ImGui::BeginDisabled(!can);
  if (ImGui::Button("Find other discs", ImVec2(150, 28))) {
    // The result goes into job_status, so it shows under the page in the good colour on the next
    // draw.
    const int found = launcher_model_autofill_sibling_discs(m);
    if (found > 0)
      snprintf(m->job_status, sizeof m->job_status, "Located %d more disc image(s).", found);
    else
      launcher_copy_text(m->job_status, sizeof m->job_status,
                         "No sibling disc images found next to the one you picked -- browse for "
                         "them.");
  }
  ImGui::EndDisabled();
  // The tooltip explains only the no-disc case; when every disc is already located the button is
  // disabled without a tooltip.
  if (ready == 0 && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", "Pick one disc first, then this looks for the rest.");
}

// Does nothing unless the host declared a setup, and keeps drawing while a job runs even after
// setup_open is cleared. Polling first lets a job that ended this frame be seen before choosing
// between the progress modal and the page.
void launcher_setup_wizard(launcher_model *m, const launcher_theme *th) {
  if (!m || !th || !m->setup_declared) return;
  if (!(m->setup_open & 1) && !m->job_running) return;
  launcher_model_poll_prepare_disc(m);
  if (m->job_running) {
    launcher_setup_progress_modal(m, th);
    return;
  }
  if (!(m->setup_open & 1)) return;
  const char *id = "First-run setup";
  // An open embedded picker replaces the page in the same modal, which is widened to 720 px for
  // it.
  const bool browsing = g_launcher_picker.picker_open && g_launcher_picker.picker_embedded;
  if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  centre_next_window(ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(browsing ? 720.0f : 640.0f, 0));
  // The wizard is at least 520 px wide and at most 92% of the work area's height.
  ImGui::SetNextWindowSizeConstraints(
      ImVec2(520, 0), ImVec2(FLT_MAX, 0.92f * ImGui::GetMainViewport()->WorkSize.y));
  if (!ImGui::BeginPopupModal(id, NULL, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize))
    return;
  bool close = false;
  if (browsing) {
    launcher_builtin_picker(m, th, 0);
  } else if (m->toolchain_required && m->setup_step == 0) {
    close = toolchain_step(m, th);
  } else {
    close = main_page(m, th);
  }
  if (close) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  // A job that started now shows its progress in this same frame.
  if (m->job_running) launcher_setup_progress_modal(m, th);
}

// Each confirmation is open while its model flag is set and disappears when a model call clears
// that flag; Escape counts as Cancel in each one. The free-standing picker is checked last, every
// frame.
void launcher_bios_prompts(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  if (prompt_begin("Switch BIOS?", m->bios_switch_confirm_open != 0)) {
    ImGui::PushTextWrapPos(420.0f);
    ImGui::TextUnformatted(
        "This retail BIOS is not compiled into the current build yet. Generate & rebuild will "
        "emit its BIOS C and rebuild the game binary with your current disc and toolchain. "
        "OpenBIOS switches never need this - use Use OpenBIOS instead.");
    gap(8);
    if (m->pending_bios_path[0]) {
      text_in(th->text_dim, "Selected:");
      ImGui::SameLine();
      ImGui::TextUnformatted(m->pending_bios_path);
    } else {
      ImGui::TextUnformatted("Selected: OpenBIOS");
    }
    if (m->bios_status[0]) {
      gap(6);
      wrapped_in(th->warn, m->bios_status);
    }
    ImGui::PopTextWrapPos();
    gap(14);
    generate_button(m, launcher_model_bios_confirm_accept);
    ImGui::SameLine();
    if (ImGui::Button("Use OpenBIOS", ImVec2(130, 32))) bios_switch_use_openbios(m);
    ImGui::SameLine();
    // Escape cancels the same way as the Cancel button, so the popup closes in a later frame when
    // the model clears bios_switch_confirm_open.
    if (ImGui::Button("Cancel", ImVec2(100, 32)) || launcher_escape_pressed()) launcher_model_bios_confirm_cancel(m);
    ImGui::EndPopup();
  }
  if (prompt_begin("BIOS not ready to Play", m->bios_play_prompt_open != 0)) {
    ImGui::PushTextWrapPos(440.0f);
    ImGui::TextUnformatted(
        "The selected retail BIOS is not compiled into this build. Generate & rebuild with it "
        "(same disc and toolchain), switch to OpenBIOS to Play without rebuilding, or cancel and "
        "keep the current selection.");
    if (m->settings.bios_path[0]) {
      text_in(th->text_dim, "Current selection:");
      ImGui::SameLine();
      ImGui::TextUnformatted(m->settings.bios_path);
    } else {
      ImGui::TextUnformatted("Current selection: OpenBIOS");
    }
    if (m->bios_status[0]) {
      gap(6);
      wrapped_in(th->warn, m->bios_status);
    }
    ImGui::PopTextWrapPos();
    gap(14);
    generate_button(m, launcher_model_bios_play_generate);
    ImGui::SameLine();
    if (ImGui::Button("Use OpenBIOS", ImVec2(130, 32))) launcher_model_bios_play_use_openbios(m);
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(100, 32)) || launcher_escape_pressed()) launcher_model_bios_play_cancel(m);
    ImGui::EndPopup();
  }
  if (prompt_begin("Optimize FMV Playback?", m->optimize_confirm_open != 0)) {
    ImGui::PushTextWrapPos(460.0f);
    ImGui::TextUnformatted(
        "This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video "
        "window open - do not close or interact with it), then rebuild the game with "
        "those profiles. Existing generated C is reused; the setup wizard is not run.");
    gap(8);
    wrapped_in(th->warn, "Expect several minutes. Keep this launcher open until training "
                         "finishes, then the optimized binary relaunches.");
    gap(6);
    wrapped_in(th->text_dim,
               "Each peer may run this independently for rollback netplay. Digests must still "
               "match.");
    ImGui::PopTextWrapPos();
    gap(14);
    if (ImGui::Button("Start training", ImVec2(160, 32))) launcher_model_pgo_confirm_accept(m);
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(100, 32)) || launcher_escape_pressed()) launcher_model_pgo_confirm_cancel(m);
    ImGui::EndPopup();
  }
  if (prompt_begin("Apply FMV Timing Opt?", m->fmv_timing_confirm_open != 0)) {
    ImGui::PushTextWrapPos(460.0f);
    ImGui::TextUnformatted(
        "This regenerates game C from game.toml (including load_charge_batch for VLC leaves), "
        "then rebuilds. It does not disable load-delay and does not run PGO training.");
    wrapped_in(th->warn, "Expect a few minutes for generate + rebuild. The launcher will relaunch "
                         "the new binary when done.");
    wrapped_in(th->text_dim,
               "Both peers need the same load_charge_batch setting for matching rollback digests.");
    ImGui::PopTextWrapPos();
    gap(14);
    if (ImGui::Button("Generate & rebuild", ImVec2(180, 32)))
      launcher_model_fmv_timing_confirm_accept(m);
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(100, 32)) || launcher_escape_pressed()) launcher_model_fmv_timing_confirm_cancel(m);
    ImGui::EndPopup();
  }
  // Returns at once unless a built-in picker is open outside the wizard.
  builtin_picker_modal(m, th);
}

#else

// Builds without ImGui get empty functions, so the frame's calls still link.
void launcher_setup_progress_modal(launcher_model *, const launcher_theme *) {}
void launcher_setup_discs(launcher_model *, const launcher_theme *) {}
void launcher_setup_wizard(launcher_model *, const launcher_theme *) {}
void launcher_bios_prompts(launcher_model *, const launcher_theme *) {}

#endif
