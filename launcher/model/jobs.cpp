// Background jobs: one at a time, on a detached worker thread, with the host's callbacks doing
// the work. The window thread starts a job and polls it once per frame; the worker and the
// host's progress reports write the shared record under launcher_job_mutex.
#include <pthread.h>
#include <string.h>

#include "launcher/model/launcher_jobs.h"
#include "launcher/model/launcher_model.h"

// The single record every job uses. start() clears it wholesale, so it describes one job at a
// time. job_model doubles as the marker of which model owns a pending result.
launcher_job g_launcher_job;
// Statically initialised, so the worker, the progress callback and the poll can lock it without
// any setup call.
pthread_mutex_t launcher_job_mutex = PTHREAD_MUTEX_INITIALIZER;
// start() creates the worker through this pointer rather than calling pthread_create directly, so
// a replacement creator takes effect for every job. A nonzero return takes start()'s failure path.
launcher_thread_create_fn g_launcher_thread_create = pthread_create;

namespace {

// Returns the host text unless it is NULL or empty. For example, or_default("", "Building
// game...") yields "Building game...".
const char *or_default(const char *host_text, const char *fallback) {
  return host_text && host_text[0] ? host_text : fallback;
}

// Fills the record and the model for a new job and starts the worker. No lock is needed here:
// no worker runs while the model's job_running is clear.
void start(launcher_model *m, int kind, const char *input_path, const char *title,
           const char *status, int toolchain_mode, const char *zip_path) {
  launcher_job *j = &g_launcher_job;
  // Clearing the whole record resets job_done, job_success, job_progress_fresh and the text
  // buffers from the previous job. Without it, a poll could read the old job's done flag as the
  // new one's.
  memset(j, 0, sizeof *j);
  j->job_model = m;
  // -1 means no fraction has been reported yet. The poll copies a fraction into the model only
  // when it is >= 0.
  j->job_fraction = -1.0f;
  j->job_kind = kind;
  // Only toolchain jobs carry a mode and an archive path. For other kinds these stay zero and
  // empty from the memset, and the worker then passes NULL for the empty zip.
  if (kind == LAUNCHER_JOB_TOOLCHAIN) {
    j->job_toolchain_mode = toolchain_mode;
    launcher_copy_text(j->job_zip_path, sizeof j->job_zip_path, zip_path);
  }
  launcher_copy_text(j->job_input_path, sizeof j->job_input_path, input_path);
  // job_running is set before the thread exists, so every start path and the poll already treat
  // the job as active. The lines below reset the model's progress display for the new job.
  m->job_running = 1;
  m->busy_phase = 0.0f;
  m->job_progress = -1.0f;
  m->message[0] = 0;
  launcher_copy_text(m->job_title, sizeof m->job_title, title);
  launcher_copy_text(m->job_status, sizeof m->job_status, status);
  pthread_t thread;
  // The record itself is the worker's argument. From here on the worker reads and writes it only
  // under launcher_job_mutex.
  if (g_launcher_thread_create(&thread, NULL, launcher_job_thread_main, j) != 0) {
    // On failure the record is unhooked from the model and job_running cleared. The poll then
    // ignores the record, and a new job may be started.
    j->job_model = NULL;
    m->job_running = 0;
    launcher_copy_text(m->message, sizeof m->message, "Failed to start prepare thread.");
    m->job_status[0] = 0;
    return;
  }
  // Nothing joins the thread. Completion is seen only through job_done in the record.
  pthread_detach(thread);
}

}  // namespace

// Passed to the host callbacks as their progress function, with the record as its context. A NULL
// or empty text keeps the previous text, so a fraction-only report leaves the last message shown.
// The fresh flag tells the next poll to copy both values into the model.
void launcher_job_progress(launcher_job *j, const char *text, float fraction) {
  if (!j) return;
  pthread_mutex_lock(&launcher_job_mutex);
  j->job_fraction = fraction;
  if (text && text[0]) launcher_copy_text(j->job_progress_text, sizeof j->job_progress_text, text);
  j->job_progress_fresh = 1;
  pthread_mutex_unlock(&launcher_job_mutex);
}

// Snapshots the inputs under the lock, then runs the host callback unlocked so progress reports
// and polls proceed meanwhile. Finally it publishes output, message and success in one locked
// section.
void *launcher_job_thread_main(void *arg) {
  launcher_job *j = (launcher_job *)arg;
  if (!j) return NULL;
  // The callbacks write into buffers of the worker's own; the results are published under the
  // lock, the done flag last.
  char output[512] = {0}, message[256] = {0};
  pthread_mutex_lock(&launcher_job_mutex);
  launcher_model *m = j->job_model;
  const int kind = j->job_kind, mode = j->job_toolchain_mode;
  // Local copies let the callback run without reading the shared record while it is unlocked.
  char input[512], zip[512];
  launcher_copy_text(input, sizeof input, j->job_input_path);
  launcher_copy_text(zip, sizeof zip, j->job_zip_path);
  j->job_output_path[0] = 0;
  j->job_message[0] = 0;
  j->job_success = 0;
  pthread_mutex_unlock(&launcher_job_mutex);

  int ok = 0;
  const char *missing = NULL;
  launcher_job_fn fn = NULL;
  // Picks the callback and the text to report when it is absent. Unknown kinds fall to
  // prepare_disc. The toolchain kind leaves fn NULL because install_toolchain takes a different
  // argument list and is called separately below.
  switch (kind) {
    case LAUNCHER_JOB_REBUILD:
      fn = m ? m->rebuild_game : NULL;
      missing = "No rebuild callback.";
      break;
    case LAUNCHER_JOB_OPTIMIZE_FMV:
      fn = m ? m->optimize_fmv : NULL;
      missing = "No PGO optimize callback.";
      break;
    case LAUNCHER_JOB_FMV_TIMING:
      fn = m ? m->apply_fmv_timing : NULL;
      missing = "No FMV timing optimize callback.";
      break;
    case LAUNCHER_JOB_TOOLCHAIN:
      missing = "No toolchain ensure callback.";
      break;
    default:
      fn = m ? m->prepare_disc : NULL;
      missing = "No prepare callback.";
      break;
  }
  if (kind == LAUNCHER_JOB_TOOLCHAIN) {
    if (m && m->install_toolchain) {
      // An empty archive path is passed as NULL. On success the output becomes "ok", so a
      // successful toolchain job never publishes an empty output path.
      ok = m->install_toolchain(mode, zip[0] ? zip : NULL, message, sizeof message,
                                launcher_job_progress, j);
      if (ok) launcher_copy_text(output, sizeof output, "ok");
    } else {
      launcher_copy_text(message, sizeof message, missing);
    }
  } else if (fn) {
    ok = fn(input, output, sizeof output, message, sizeof message, launcher_job_progress, j);
  } else if (kind != LAUNCHER_JOB_REBUILD && kind != LAUNCHER_JOB_OPTIMIZE_FMV &&
             kind != LAUNCHER_JOB_FMV_TIMING && m && m->prepare_disc_basic) {
    // Only disc preparation and unknown kinds fall back to the basic callback, which gets no
    // progress function. Rebuild and FMV kinds report their missing-callback text instead.
    ok = m->prepare_disc_basic(input, output, sizeof output, message, sizeof message);
  } else {
    launcher_copy_text(message, sizeof message, missing);
  }
  // Forces termination in case a callback filled a buffer to its last byte without a zero.
  output[sizeof output - 1] = 0;
  message[sizeof message - 1] = 0;

  pthread_mutex_lock(&launcher_job_mutex);
  launcher_copy_text(j->job_output_path, sizeof j->job_output_path, output);
  launcher_copy_text(j->job_message, sizeof j->job_message, message);
  j->job_success = ok ? 1 : 0;
  // Set in the same locked section as the results, so a poll that sees job_done also sees output,
  // message and success.
  j->job_done = 1;
  pthread_mutex_unlock(&launcher_job_mutex);
  return NULL;
}

// Does not check job_running or rebuild_game itself. launcher_model_start_rebuild checks both. The
// poll calls this to chain a build after preparation, but only when rebuild_game is set.
void launcher_start_job(launcher_model *m) {
  if (!m) return;
  start(m, LAUNCHER_JOB_REBUILD, m->media_path, m->job_title,
        or_default(m->rebuild_status_text, "Building game..."), 0, NULL);
}

void launcher_model_start_prepare_disc(launcher_model *m, const char *path) {
  // Returns without effect while a job runs, for a NULL or empty path, or when neither prepare
  // callback exists, so the worker always has something to call.
  if (!m || m->job_running || !path || !path[0]) return;
  if (!m->prepare_disc && !m->prepare_disc_basic) return;
  // The copy is used both for setting the ROM and as the job's input, independent of the caller's
  // buffer.
  char chosen[LAUNCHER_PATH_SIZE];
  launcher_copy_text(chosen, sizeof chosen, path);
  // The ROM is set only when none is selected or the path differs, so choosing the current path
  // again skips launcher_model_set_rom.
  if (!m->media_path[0] || strcmp(m->media_path, chosen) != 0) launcher_model_set_rom(m, chosen);
  launcher_persist_media_paths(m);
  start(m, LAUNCHER_JOB_PREPARE_DISC, chosen, "",
        or_default(m->prepare_status_text, "Preparing disc image..."), 0, NULL);
}

void launcher_model_start_rebuild(launcher_model *m) {
  if (!m || m->job_running || !m->rebuild_game) return;
  if (!m->media_path[0]) {
    launcher_copy_text(m->message, sizeof m->message, "Select a ROM before rebuilding.");
    return;
  }
  // Clearing the title first makes the rebuild run with an empty job title.
  m->job_title[0] = 0;
  launcher_start_job(m);
}

void launcher_model_request_pgo_optimize(launcher_model *m) {
  // Only opens the confirmation. The job itself starts in launcher_model_pgo_confirm_accept.
  if (m && !m->job_running && m->optimize_fmv) m->optimize_confirm_open = 1;
}

void launcher_model_pgo_confirm_cancel(launcher_model *m) {
  if (m) m->optimize_confirm_open = 0;
}

void launcher_model_pgo_confirm_accept(launcher_model *m) {
  // Rechecks job_running and the callback, since either may change between request and accept. The
  // dialog closes even when no media path is set.
  if (!m || m->job_running || !m->optimize_fmv) return;
  m->optimize_confirm_open = 0;
  if (!m->media_path[0]) {
    launcher_copy_text(m->message, sizeof m->message,
                       "Select a disc image before optimizing FMV.");
    return;
  }
  start(m, LAUNCHER_JOB_OPTIMIZE_FMV, m->media_path, "Optimize FMV Playback",
        or_default(m->optimize_status_text,
                   "Optimizing FMV (instrument -> train -> rebuild)..."),
        0, NULL);
}

void launcher_model_request_fmv_timing_optimize(launcher_model *m) {
  if (m && !m->job_running && m->apply_fmv_timing) m->fmv_timing_confirm_open = 1;
}

void launcher_model_fmv_timing_confirm_cancel(launcher_model *m) {
  if (m) m->fmv_timing_confirm_open = 0;
}

void launcher_model_fmv_timing_confirm_accept(launcher_model *m) {
  if (!m || m->job_running || !m->apply_fmv_timing) return;
  m->fmv_timing_confirm_open = 0;
  if (!m->media_path[0]) {
    launcher_copy_text(m->message, sizeof m->message,
                       "Select a disc image before applying FMV timing.");
    return;
  }
  start(m, LAUNCHER_JOB_FMV_TIMING, m->media_path, "Apply FMV Timing Opt",
        or_default(m->fmv_timing_status_text, "Regenerating sources and rebuilding..."), 0,
        NULL);
}

// Returns 1 when no toolchain is required. Otherwise it returns 0 while a job runs, and 1 when the
// toolchain is present with no pending or a skipped update. Failing those, it returns 1 only if
// auto-download is set or an archive is chosen. For example, present with an unskipped update and
// no archive gives 0.
int launcher_model_can_advance_toolchain(const launcher_model *m) {
  if (!m || !m->toolchain_required) return 1;
  if (m->job_running) return 0;
  if (m->toolchain_present && (!m->toolchain_update_available || m->toolchain_update_skipped))
    return 1;
  return m->toolchain_auto_download || m->toolchain_zip_path[0] ? 1 : 0;
}

void launcher_model_skip_toolchain_update(launcher_model *m) {
  // Acts only with a present toolchain and an available update. Setting skipped makes can_advance
  // return 1 and start_ensure use the existing toolchain.
  if (!m || !m->toolchain_required || !m->toolchain_present || !m->toolchain_update_available)
    return;
  m->toolchain_update_skipped = 1;
  m->setup_step = 1;
  m->message[0] = 0;
  launcher_copy_text(m->job_status, sizeof m->job_status,
                     "Keeping current toolchain - continue with BIOS and disc.");
}

const char kNoToolchainDownload[] =
    "Automatic toolchain download is not offered. Select a cmake-clang-v1 toolchain zip instead.";

void launcher_model_start_ensure_toolchain(launcher_model *m) {
  if (!m || m->job_running) return;
  if (!m->toolchain_required) {
    m->toolchain_present = 1;
    m->setup_step = 1;
    return;
  }
  // An update is wanted only while it is available and not skipped. A present toolchain is reused
  // only when no update is wanted.
  const int update_wanted = m->toolchain_update_available && !m->toolchain_update_skipped;
  int use_existing = m->toolchain_present && !update_wanted;
  // The probe is consulted only when the toolchain is not known present and no update is wanted.
  // This catches a toolchain that appeared after init.
  if (!use_existing && !update_wanted && m->toolchain_present_probe &&
      m->toolchain_present_probe())
    use_existing = 1;
  if (use_existing) {
    m->toolchain_present = 1;
    m->setup_step = 1;
    m->message[0] = 0;
    launcher_copy_text(m->job_status, sizeof m->job_status, "Using existing portable toolchain.");
    return;
  }
  if (!m->install_toolchain) {
    launcher_copy_text(m->message, sizeof m->message,
                       "Toolchain install is not available in this build.");
    return;
  }
  // Downloading would fetch and run code that nothing pins or checks: only a local zip is used.
  if (m->toolchain_auto_download) {
    launcher_copy_text(m->message, sizeof m->message, kNoToolchainDownload);
    return;
  }
  if (!m->toolchain_zip_path[0]) {
    launcher_copy_text(m->message, sizeof m->message, "Select a cmake-clang-v1 toolchain zip.");
    return;
  }
  // Always installs from the chosen archive with mode 0. The media path is passed as input, but
  // the toolchain branch of the worker uses only the mode and the archive.
  start(m, LAUNCHER_JOB_TOOLCHAIN, m->media_path,
        update_wanted ? "Updating build tools..." : "Installing build tools...",
        "Installing toolchain from zip...", 0, m->toolchain_zip_path);
}

namespace {

// After a successful job, a BIOS switch made for it is kept: the pending switch state is cleared
// and the paths persisted. Does nothing when no switch was applied.
void keep_bios_switch(launcher_model *m) {
  if (!m->bios_switch_applied) return;
  m->bios_switch_applied = 0;
  m->bios_switch_confirm_open = 0;
  m->pending_bios_path[0] = 0;
  launcher_persist_media_paths(m);
}

// Reopens setup at step 1 when the failed job came from setup or setup is mandatory.
// return_to_setup is cleared in every case.
void reopen_setup_after_failure(launcher_model *m) {
  if (m->return_to_setup || m->setup_required) {
    m->setup_open = 1;
    m->setup_step = 1;
  }
  m->return_to_setup = 0;
}

}  // namespace

void launcher_model_poll_prepare_disc(launcher_model *m) {
  // Only job_running equal to 1 is polled. Called once per frame.
  if (!m || m->job_running != 1) return;
  // busy_phase advances 0.02 per frame and wraps to 0 once past 1, about 51 frames per cycle.
  m->busy_phase += 0.02f;
  if (m->busy_phase > 1.0f) m->busy_phase = 0.0f;

  int kind, success;
  char output[LAUNCHER_PATH_SIZE], message[256];
  launcher_job *j = &g_launcher_job;
  pthread_mutex_lock(&launcher_job_mutex);
  // The job_model check skips a record owned by another model or already consumed (NULL).
  if (j->job_model == m && j->job_progress_fresh) {
    if (j->job_fraction >= 0.0f) m->job_progress = j->job_fraction;
    if (j->job_progress_text[0])
      launcher_copy_text(m->job_status, sizeof m->job_status, j->job_progress_text);
    j->job_progress_fresh = 0;
  }
  if (j->job_model != m || !j->job_done) {
    pthread_mutex_unlock(&launcher_job_mutex);
    return;
  }
  kind = j->job_kind;
  success = j->job_success;
  launcher_copy_text(output, sizeof output, j->job_output_path);
  launcher_copy_text(message, sizeof message, j->job_message);
  // Clearing job_model marks the result consumed, so later polls return at the check above until a
  // new job starts.
  j->job_model = NULL;
  pthread_mutex_unlock(&launcher_job_mutex);

  // The model is updated only after unlocking; no other thread touches it.
  m->job_running = 0;
  m->job_progress = -1.0f;

  if (kind == LAUNCHER_JOB_TOOLCHAIN) {
    m->job_title[0] = 0;
    if (success) {
      m->toolchain_present = 1;
      m->toolchain_update_available = 0;
      m->toolchain_update_skipped = 0;
      m->setup_step = 1;
      m->message[0] = 0;
      launcher_copy_text(m->job_status, sizeof m->job_status,
                         "Build tools ready - continue with BIOS and disc.");
    } else {
      m->job_status[0] = 0;
      launcher_copy_text(m->message, sizeof m->message,
                         message[0] ? message : "Toolchain install failed.");
    }
    return;
  }

  if (kind == LAUNCHER_JOB_REBUILD || kind == LAUNCHER_JOB_OPTIMIZE_FMV ||
      kind == LAUNCHER_JOB_FMV_TIMING) {
    // A success with an empty output path is handled as a failure.
    if (success && output[0]) {
      launcher_copy_text(m->relaunch_path, sizeof m->relaunch_path, output);
      keep_bios_switch(m);
      m->return_to_setup = 0;
      launcher_persist_media_paths(m);
      m->setup_job_done = 1;
      const char *done = kind == LAUNCHER_JOB_OPTIMIZE_FMV
                             ? or_default(m->optimize_done_text, "FMV optimize complete.")
                         : kind == LAUNCHER_JOB_FMV_TIMING
                             ? or_default(m->fmv_timing_done_text, "FMV timing applied.")
                             : or_default(m->rebuild_done_text, "Build complete.");
      launcher_copy_text(m->job_status, sizeof m->job_status, done);
      m->message[0] = 0;
      // With restart_after_build, the done text is replaced by a restarting text and
      // launcher_result becomes 3.
      if (m->restart_after_build) {
        launcher_copy_text(m->job_status, sizeof m->job_status,
                           kind == LAUNCHER_JOB_OPTIMIZE_FMV
                               ? "FMV optimize complete - restarting..."
                           : kind == LAUNCHER_JOB_FMV_TIMING
                               ? "FMV timing applied - restarting..."
                               : "Build complete - restarting...");
        m->launcher_result = 3;
      }
      return;
    }
    // On failure the BIOS is restored, the status is cleared, and the host's message is shown, or
    // a per-kind fallback when it is empty.
    launcher_restore_bios_after_job(m);
    m->job_status[0] = 0;
    launcher_copy_text(m->message, sizeof m->message,
                       message[0]                         ? message
                       : kind == LAUNCHER_JOB_OPTIMIZE_FMV ? "FMV optimize failed."
                       : kind == LAUNCHER_JOB_FMV_TIMING   ? "FMV timing apply failed."
                                                           : "Rebuild failed.");
    reopen_setup_after_failure(m);
    return;
  }

  if (success && output[0]) {
    // The prepared output becomes the selected ROM before any chained build, so the build's input
    // is the new path.
    launcher_model_set_rom(m, output);
    m->message[0] = 0;
    // job_running was cleared above, so launcher_start_job can start the rebuild at once. Setup
    // completion and the BIOS switch handling wait for that rebuild's own poll.
    if (m->build_after_prepare && m->rebuild_game) {
      launcher_copy_text(m->job_status, sizeof m->job_status,
                         or_default(m->prepare_done_text,
                                    "Sources ready - starting build..."));
      launcher_start_job(m);
      return;
    }
    keep_bios_switch(m);
    m->return_to_setup = 0;
    m->setup_job_done = 1;
    launcher_copy_text(m->job_status, sizeof m->job_status,
                       or_default(m->prepare_done_text, "Disc ready."));
    return;
  }
  launcher_restore_bios_after_job(m);
  m->job_status[0] = 0;
  launcher_copy_text(m->message, sizeof m->message, message[0] ? message : "Disc prepare failed.");
  reopen_setup_after_failure(m);
}
