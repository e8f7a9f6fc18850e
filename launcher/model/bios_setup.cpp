// The BIOS choice (through the host's probe, with a switch confirmation for a retail BIOS the
// build does not contain yet), the "BIOS not ready to Play" prompt, and the first-run setup's
// predicates and generate step.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "launcher/model/launcher_jobs.h"
#include "launcher/model/launcher_model.h"

namespace {

// Fallback status text, used when the probe says a BIOS is not in the build but gives no message
// of its own.
const char kNotInBuild[] =
    "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or "
    "Use OpenBIOS).";

// A null console counts as not disc-based, so callers need no separate console check.
int is_disc_console(const launcher_model *m) { return m->console && m->console->is_disc; }

// Either prepare hook is enough for generate to start a prepare job through
// launcher_model_start_prepare_disc.
int has_prepare(const launcher_model *m) { return m->prepare_disc || m->prepare_disc_basic; }

// The "--" size label is the placeholder for no real media, so a selection with that label does
// not count as ready.
int media_ready(const launcher_model *m) {
  return m->media_selected && m->media_path[0] && strcmp(m->media_size_label, "--") != 0;
}

// Sets of one disc or none always pass; e.g. disc_count 3 with only 2 discs ready fails.
int discs_complete(const launcher_model *m) {
  return !(m->disc_count > 1 && launcher_model_discs_ready_count(m) < m->disc_count);
}

// Stores the BIOS path as the plain setter does: resolved, switch state cleared, status
// refreshed, path files rewritten.
void store_bios(launcher_model *m, const char *path) { launcher_model_set_bios_path(m, path); }

// Puts back the path saved before the switch, clears every piece of switch state, and refreshes
// status before persisting, so the written path files match the restored path.
void undo_switch(launcher_model *m) {
  launcher_copy_text(m->settings.bios_path, sizeof m->settings.bios_path, m->previous_bios_path);
  m->bios_switch_confirm_open = 0;
  m->bios_switch_applied = 0;
  m->pending_bios_path[0] = 0;
  launcher_model_refresh_bios_status(m);
  launcher_persist_media_paths(m);
}

// Regeneration applies only when setup is declared, a BIOS is required, a path is set, and that
// BIOS is flagged as absent from the build.
int regen_precondition(const launcher_model *m) {
  return m->setup_declared && m->bios_required && m->settings.bios_path[0] &&
         m->bios_not_in_build;
}

}  // namespace

// Resolves the path, asks the probe, and then takes one of three actions: store the path, show the
// probe's message and keep the old path, or stage it as pending for a rebuild. An empty path is
// the request for no BIOS file, which is what the OpenBIOS choice sends.
void launcher_model_request_bios_path(launcher_model *m, const char *path) {
  if (!m) return;
  // The buffer is zero-filled so that a null or empty path compares equal to an empty current path
  // below.
  char candidate[LAUNCHER_PATH_SIZE] = {0};
  if (path && path[0]) {
    char resolved[PATH_MAX];
    // If realpath fails, for example on a missing file, the text is kept as given.
    launcher_copy_text(candidate, sizeof candidate, realpath(path, resolved) ? resolved : path);
  }
  const char *current = m->settings.bios_path;
  if (strcmp(candidate, current) == 0) return;  // both empty, or the same path

  // With no host probe there is nothing to check, so the candidate is stored as it is.
  if (!m->bios_probe) {
    store_bios(m, candidate);
    return;
  }
  launcher_bios_answer answer;
  memset(&answer, 0, sizeof answer);
  // A failed probe discards any partial answer. A non-empty candidate is then treated as not in
  // the build, so it takes the pending or confirm path instead of being stored.
  if (!m->bios_probe(candidate, &answer)) {
    memset(&answer, 0, sizeof answer);
    launcher_copy_text(answer.message, sizeof answer.message, "BIOS verification failed.");
    answer.not_in_build = candidate[0] ? 1 : 0;
  }
  // Forces termination in case the probe filled the whole message buffer.
  answer.message[sizeof answer.message - 1] = 0;

  // Clearing the path is stored only when the probe calls it usable. Otherwise only the status
  // text changes.
  if (!candidate[0]) {
    if (answer.usable)
      store_bios(m, "");
    else if (answer.message[0])
      launcher_copy_text(m->bios_status, sizeof m->bios_status, answer.message);
    return;
  }
  // A BIOS that is in the build is stored when usable. An unusable one leaves the path unchanged
  // and shows the reason.
  if (!answer.not_in_build) {
    if (answer.usable)
      store_bios(m, candidate);
    else if (answer.message[0])
      launcher_copy_text(m->bios_status, sizeof m->bios_status, answer.message);
    return;
  }
  // From here on the BIOS needs a rebuild, so it is kept as pending and the reason is shown.
  launcher_copy_text(m->pending_bios_path, sizeof m->pending_bios_path, candidate);
  char shown[256];
  launcher_copy_text(shown, sizeof shown, answer.message[0] ? answer.message : kNotInBuild);
  launcher_copy_text(m->bios_status, sizeof m->bios_status, shown);
  // Inside setup the switch is applied at once. previous_bios_path is captured only on the first
  // applied switch, so later switches still undo back to the original path. Outside setup the user
  // must confirm first.
  if (m->setup_open) {
    if (!m->bios_switch_applied)
      launcher_copy_text(m->previous_bios_path, sizeof m->previous_bios_path, current);
    launcher_copy_text(m->settings.bios_path, sizeof m->settings.bios_path, candidate);
    m->bios_switch_applied = 1;
    launcher_model_refresh_bios_status(m);
    // The refresh may clear bios_status, so the not-in-build text is put back to keep the reason
    // visible.
    if (!m->bios_status[0]) launcher_copy_text(m->bios_status, sizeof m->bios_status, shown);
  } else {
    m->bios_switch_confirm_open = 1;
  }
}

// Refused while a job runs, which leaves the pending path staged. Otherwise the current path is
// remembered for undo before the pending one replaces it.
void launcher_model_bios_confirm_accept(launcher_model *m) {
  if (!m || m->job_running) return;
  m->bios_switch_confirm_open = 0;
  launcher_copy_text(m->previous_bios_path, sizeof m->previous_bios_path, m->settings.bios_path);
  launcher_copy_text(m->settings.bios_path, sizeof m->settings.bios_path, m->pending_bios_path);
  m->bios_switch_applied = 1;
  launcher_model_refresh_bios_status(m);
  launcher_setup_generate(m);
}

// settings.bios_path is not touched here. If a regen was started from setup, setup is reopened.
void launcher_model_bios_confirm_cancel(launcher_model *m) {
  if (!m) return;
  m->bios_switch_confirm_open = 0;
  m->pending_bios_path[0] = 0;
  if (m->return_to_setup) {
    m->return_to_setup = 0;
    m->setup_open = 1;
  }
  launcher_model_refresh_bios_status(m);
}

// Play is blocked only when every earlier gate passes. Those gates are: a BIOS is required, no job
// is running, real media is chosen, the disc state is not 0 or 3, and a path is set. An empty path
// never blocks.
int launcher_model_bios_blocks_play(const launcher_model *m) {
  if (!m || !m->bios_required || m->job_running) return 0;
  if (!m->media_selected || strcmp(m->media_size_label, "--") == 0) return 0;
  if (is_disc_console(m) && (m->disc_state == 0 || m->disc_state == 3)) return 0;
  if (!m->settings.bios_path[0]) return 0;
  return m->bios_not_in_build || !m->bios_ready ? 1 : 0;
}

void launcher_model_bios_play_prompt(launcher_model *m) {
  if (m) m->bios_play_prompt_open = 1;
}

// Goes through the normal request, so an unusable answer only sets the status text.
void launcher_model_bios_play_use_openbios(launcher_model *m) {
  if (!m) return;
  m->bios_play_prompt_open = 0;
  launcher_model_request_bios_path(m, "");
}

void launcher_model_bios_play_generate(launcher_model *m) {
  if (!m || m->job_running) return;
  m->bios_play_prompt_open = 0;
  launcher_setup_generate(m);
}

void launcher_model_bios_play_cancel(launcher_model *m) {
  if (m) m->bios_play_prompt_open = 0;
}

int launcher_model_setup_media_confirm_only(const launcher_model *m) {
  return m && m->setup_declared && !m->setup_required && has_prepare(m) ? 1 : 0;
}

int launcher_model_setup_needs_bios_regen(const launcher_model *m) {
  return m && regen_precondition(m) ? 1 : 0;
}

// Returns the first reason regen cannot start, or NULL. The checks run in order, so only the
// earliest failing one is shown.
const char *launcher_model_setup_bios_regen_blocker(const launcher_model *m) {
  if (!m || !regen_precondition(m)) return NULL;
  if (m->job_running) return "Wait for the current job to finish";
  if (!has_prepare(m)) return "Generate is unavailable (project/SDK not found)";
  if (!media_ready(m)) return "Select a disc image first";
  if (!discs_complete(m)) return "Locate every disc of the set first";
  if (is_disc_console(m) && (m->disc_state == 0 || m->disc_state == 3))
    return "Disc image not accepted";
  return NULL;
}

// The precondition must be tested here as well, because the blocker also returns NULL when no
// regen is needed.
int launcher_model_can_start_bios_regen(const launcher_model *m) {
  return m && regen_precondition(m) && !launcher_model_setup_bios_regen_blocker(m) ? 1 : 0;
}

void launcher_model_setup_start_bios_regen(launcher_model *m) {
  if (!launcher_model_can_start_bios_regen(m)) return;
  // Records that generate came from setup. A missing toolchain then reopens setup, and a cancelled
  // confirm reopens it too.
  if (m->setup_open) m->return_to_setup = 1;
  launcher_setup_generate(m);
}

int launcher_model_can_finish_setup(const launcher_model *m) {
  if (!m || m->job_running || !m->media_selected || !m->media_path[0]) return 0;
  if (m->bios_required && !m->bios_ready) return 0;
  if (!discs_complete(m)) return 0;
  if (m->setup_required && !m->setup_job_done) return 0;
  // Disc consoles also need an accepted disc state, and valid tracks when netplay is on.
  if (is_disc_console(m)) {
    if (m->disc_state == 0 || m->disc_state == 3) return 0;
    if (m->netplay_enabled && !m->disc_tracks_ok) return 0;
  }
  return 1;
}

// Clears leftover job and message text so it does not linger after setup closes.
void launcher_model_finish_setup(launcher_model *m) {
  if (!launcher_model_can_finish_setup(m)) return;
  m->setup_open = 0;
  m->job_status[0] = 0;
  m->message[0] = 0;
}

// Non-disc consoles pass whenever netplay is on.
int launcher_model_netplay_disc_ok(const launcher_model *m) {
  if (!m || !m->netplay_enabled) return 0;
  if (!is_disc_console(m)) return 1;
  return m->media_selected && m->disc_state == 1 && m->disc_tracks_ok && m->disc_netplay_id[0]
             ? 1
             : 0;
}

void launcher_setup_generate(launcher_model *m) {
  if (!m || m->job_running) return;
  // Without declared setup nothing can be generated, so an applied switch is rolled back.
  if (!m->setup_declared) {
    if (m->bios_switch_applied) undo_switch(m);
    m->return_to_setup = 0;
    return;
  }
  // All dialogs are closed first; the branches below may reopen setup.
  m->setup_open = 0;
  m->bios_switch_confirm_open = 0;
  m->bios_play_prompt_open = 0;
  if (m->toolchain_required) {
    // A present result only ever sets the flag; a later absent probe does not clear it.
    if (m->toolchain_present_probe && m->toolchain_present_probe()) m->toolchain_present = 1;
    if (!m->toolchain_present) {
      // Setup is reopened at step 0 if the request came from setup or setup is mandatory.
      // Otherwise the BIOS is handed to launcher_restore_bios_after_job.
      if (m->return_to_setup || m->setup_required) {
        m->setup_open = 1;
        m->setup_step = 0;
        m->return_to_setup = 0;
      } else {
        m->return_to_setup = 0;
        launcher_restore_bios_after_job(m);
      }
      return;
    }
  }
  // Paths are persisted before the prepare job starts. The applied switch stays in place while the
  // job runs.
  if (m->media_selected && has_prepare(m)) {
    launcher_persist_media_paths(m);
    launcher_model_start_prepare_disc(m, m->media_path);
    return;
  }
  // There is nothing to prepare, so any applied switch is undone and the user goes to setup step
  // 1.
  if (m->bios_switch_applied) undo_switch(m);
  m->setup_open = 1;
  m->setup_step = 1;
  m->return_to_setup = 0;
}
