// Background jobs of the launcher (disc preparation, rebuild, FMV optimisation and timing,
// toolchain install), the BIOS choice with its switch confirmation and play prompt, and the
// first-run setup's predicates and generate step.
//
// The work of a job is the host's: its callbacks in the host descriptor. The launcher runs one
// job at a time on a detached worker thread; the worker and the progress callback share the
// one `launcher_job` record with the window thread under `launcher_job_mutex`. Every model
// field is touched by the window thread only: the window polls the job once per frame with
// launcher_model_poll_prepare_disc, which turns a finished job into texts, path updates and,
// for a rebuild with `restart_after_build`, the relaunch result 3.
#pragma once
#include <pthread.h>
#include <stdint.h>

#include "launcher/model/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  LAUNCHER_JOB_PREPARE_DISC = 0,
  LAUNCHER_JOB_REBUILD = 1,
  LAUNCHER_JOB_TOOLCHAIN = 2,
  LAUNCHER_JOB_OPTIMIZE_FMV = 3,
  LAUNCHER_JOB_FMV_TIMING = 4,
};

// The one job record shared by the window thread and the worker.
struct launcher_job {
  launcher_model *job_model;  // the model that started the job; NULL when no result is pending
  char job_input_path[512];
  char job_output_path[512];  // prepared media or rebuilt program; "ok" after a toolchain job
  char job_message[256];      // the host's message (error text)
  char job_progress_text[256];
  char job_zip_path[512];  // toolchain archive; empty: none
  float job_fraction;      // -1 at start
  int32_t job_kind;
  int32_t job_toolchain_mode;  // 0 install from the archive, 1 download, 2 download an update
  int32_t job_success;
  int32_t job_done;
  int32_t job_progress_fresh;
};

extern launcher_job g_launcher_job;
extern pthread_mutex_t launcher_job_mutex;

// The thread creator the job starts use; pthread_create unless a test swaps it.
typedef int (*launcher_thread_create_fn)(pthread_t *thread, const pthread_attr_t *attr,
                                         void *(*start)(void *), void *arg);
extern launcher_thread_create_fn g_launcher_thread_create;

// ---- jobs ----
void launcher_model_start_prepare_disc(launcher_model *model, const char *media_path);
void launcher_model_start_rebuild(launcher_model *model);
void launcher_start_job(launcher_model *model);
void launcher_model_request_pgo_optimize(launcher_model *model);
void launcher_model_pgo_confirm_cancel(launcher_model *model);
void launcher_model_pgo_confirm_accept(launcher_model *model);
void launcher_model_request_fmv_timing_optimize(launcher_model *model);
void launcher_model_fmv_timing_confirm_cancel(launcher_model *model);
void launcher_model_fmv_timing_confirm_accept(launcher_model *model);
int launcher_model_can_advance_toolchain(const launcher_model *model);
void launcher_model_skip_toolchain_update(launcher_model *model);
void launcher_model_start_ensure_toolchain(launcher_model *model);
void launcher_model_poll_prepare_disc(launcher_model *model);
void *launcher_job_thread_main(void *job);
void launcher_job_progress(launcher_job *job, const char *text, float fraction);

// ---- BIOS choice ----
void launcher_model_request_bios_path(launcher_model *model, const char *path);
void launcher_model_bios_confirm_accept(launcher_model *model);
void launcher_model_bios_confirm_cancel(launcher_model *model);
int launcher_model_bios_blocks_play(const launcher_model *model);
void launcher_model_bios_play_prompt(launcher_model *model);
void launcher_model_bios_play_use_openbios(launcher_model *model);
void launcher_model_bios_play_generate(launcher_model *model);
void launcher_model_bios_play_cancel(launcher_model *model);

// ---- first-run setup ----
int launcher_model_setup_media_confirm_only(const launcher_model *model);
int launcher_model_setup_needs_bios_regen(const launcher_model *model);
// The first reason the BIOS regeneration cannot start, NULL when it can (or is not needed).
const char *launcher_model_setup_bios_regen_blocker(const launcher_model *model);
int launcher_model_can_start_bios_regen(const launcher_model *model);
void launcher_model_setup_start_bios_regen(launcher_model *model);
int launcher_model_can_finish_setup(const launcher_model *model);
void launcher_model_finish_setup(launcher_model *model);
void launcher_setup_generate(launcher_model *model);

#ifdef __cplusplus
}
#endif
