// Background jobs with fake host callbacks on the real worker thread, the BIOS choice with a
// fake probe, and the first-run setup's predicates and generate step.
#include <limits.h>
#include <pthread.h>
#include <time.h>

#include <atomic>

#include "launcher/model/launcher_jobs.h"
#include "launcher_model_fixture.h"

namespace {

using lmtest::new_model;

// What the fake callbacks saw and answer.
struct Fake {
  // Counts entries into fake_work or fake_toolchain. The prepare-disc test expects 3 because calls
  // is not reset between its first prepare, its second prepare and the build chained after that
  // one.
  std::atomic<int> calls{0};
  // Set to 1 when a fake callback runs on the thread recorded in g_main. It is atomic because the
  // worker writes it while the test thread reads it.
  std::atomic<int> on_main_thread{0};
  // fake_work sleeps in 1 ms steps while this is set, so a test can look at a job that is still
  // running. TearDown clears it first so that a failing test cannot leave the worker stuck.
  std::atomic<int> hold{0};  // the callback waits while this is set
  // Return value of fake_job, fake_basic and fake_toolchain; 0 makes the job fail.
  std::atomic<int> answer{1};
  // Copied into the job's output buffer. In the rebuild cases an empty output means failure even
  // when answer is 1.
  char output[512];
  // Copied into the job's message. A non-empty one replaces the model's own failure text, as with
  // "compiler exploded".
  char message[256];
  // The input path the callback received, or "(null)" for a null pointer, so tests can compare it
  // with rom_.
  char input[512];
  // Mode passed to fake_toolchain; the zip install tests expect 0.
  int toolchain_mode;
  // 1 when fake_toolchain received a non-null zip path.
  int zip_given;
};
// A single global, because the callbacks are plain function pointers with no user-data argument;
// Jobs::SetUp resets most of its fields.
Fake g_fake;
// The test thread's id, recorded in SetUp so the callbacks can tell whether they run on the window
// thread.
pthread_t g_main;

// Shared body of the job fakes: it records the call and its input, reports progress, waits out
// hold, then copies the canned output and message.
void fake_work(const char *input, char *output, size_t output_size, char *message,
               size_t message_size, launcher_job_progress_fn progress, launcher_job *job) {
  g_fake.calls++;
  if (pthread_equal(pthread_self(), g_main)) g_fake.on_main_thread = 1;
  snprintf(g_fake.input, sizeof g_fake.input, "%s", input ? input : "(null)");
  // Progress is reported before the hold loop, so ProgressAndOneJobAtATime sees 0.5 and "Halfway
  // there" while the job is still held.
  if (progress) progress(job, "Halfway there", 0.5f);
  while (g_fake.hold) {
    struct timespec t = {0, 1000000};
    nanosleep(&t, NULL);
  }
  // snprintf with "%s" truncates to the caller's buffer size and terminates the text.
  snprintf(output, output_size, "%s", g_fake.output);
  snprintf(message, message_size, "%s", g_fake.message);
}

// Matches the callback type that receives a progress function, used for rebuild, FMV and full
// prepare jobs.
int fake_job(const char *input, char *output, size_t output_size, char *message,
             size_t message_size, launcher_job_progress_fn progress, launcher_job *job) {
  fake_work(input, output, output_size, message, message_size, progress, job);
  return g_fake.answer;
}

// Matches the callback type without progress (prepare_disc_basic), so fake_work gets null progress
// and reports nothing.
int fake_basic(const char *input, char *output, size_t output_size, char *message,
               size_t message_size) {
  fake_work(input, output, output_size, message, message_size, NULL, NULL);
  return g_fake.answer;
}

// Reports only a fraction (null text, 0.25) and never waits on hold.
int fake_toolchain(int mode, const char *zip, char *message, size_t message_size,
                   launcher_job_progress_fn progress, launcher_job *job) {
  g_fake.calls++;
  g_fake.toolchain_mode = mode;
  g_fake.zip_given = zip != NULL;
  if (progress) progress(job, NULL, 0.25f);
  snprintf(message, message_size, "%s", g_fake.message);
  return g_fake.answer;
}

// Toolchain probe that always reports the tools as absent.
int no_toolchain() { return 0; }

// Replaces pthread_create through g_launcher_thread_create and returns a nonzero error without
// starting a thread.
int failing_create(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *) { return 11; }

class Jobs : public lmtest::TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    // Makes the temp folder the working directory, so rom.cfg and bios.cfg written by the model
    // can be found with exists(path(...)).
    ASSERT_TRUE(env_.chdir(dir_));  // the path files land here
    g_main = pthread_self();
    g_fake.calls = 0;
    g_fake.on_main_thread = 0;
    g_fake.hold = 0;
    g_fake.answer = 1;
    g_fake.output[0] = g_fake.message[0] = g_fake.input[0] = 0;
    // Every host callback starts null; each test sets only the ones it needs.
    memset(&host_, 0, sizeof host_);
    host_.setup_declared = 1;  // the host's job callbacks come with a first-run setup
    // A 4096-byte synthetic ROM. init passes it as the media, so the fake callbacks receive its
    // path as input.
    rom_ = write("game.bin", lmtest::synthetic_rom(4096));
  }
  // Wait for any job before TempDir::TearDown removes the folder, and put pthread_create back for
  // the next test.
  void TearDown() override {
    g_fake.hold = 0;
    if (m_) wait_done();
    g_launcher_thread_create = pthread_create;
    TempDir::TearDown();
  }
  // Builds a fresh model from the current host_ and rom_. Tests call it again after changing host_
  // to start over.
  launcher_model *init() {
    m_ = new_model();
    launcher_model_init(m_.get(), nullptr, &host_, rom_.c_str());
    return m_.get();
  }
  // Polls as the window does, once per "frame", until the job is over (at most 5 s).
  void wait_done() {
    // 5000 polls about 1 ms apart give the 5 s limit. The poll is what ends a job, and it may
    // start a chained one, which keeps job_running at 1 and keeps the loop going.
    for (int i = 0; i < 5000 && m_->job_running; i++) {
      launcher_model_poll_prepare_disc(m_.get());
      // Stops without sleeping once this poll has ended the job.
      if (!m_->job_running) break;
      struct timespec t = {0, 1000000};
      nanosleep(&t, NULL);
    }
    ASSERT_EQ(m_->job_running, 0) << "the job never finished";
  }
  // Zeroed in SetUp and handed to the model by pointer in init.
  launcher_host_config host_;
  std::string rom_;
  lmtest::ModelPtr m_;
};

// Rebuild-like jobs: success with an output path, with and without restart_after_build, and
// failure (an empty output path counts as one).
TEST_F(Jobs, RebuildKindsEndInTheirTextsAndRelaunch) {
  // restart is restart_after_build, and answer is the callback's return value. result is the
  // expected launcher_result: 3 after a success with restart, 0 otherwise.
  struct Case {
    int kind;  // 1 rebuild, 3 FMV optimisation, 4 FMV timing
    int restart;
    int answer;
    const char *output;
    const char *host_message;
    const char *status;
    const char *message;
    int result;
  } cases[] = {
      {1, 1, 1, "/opt/game/new", "", "Build complete - restarting...", "", 3},
      {1, 0, 1, "/opt/game/new", "", "Build complete.", "", 0},
      {3, 1, 1, "/opt/game/new", "", "FMV optimize complete - restarting...", "", 3},
      {4, 1, 1, "/opt/game/new", "", "FMV timing applied - restarting...", "", 3},
      {4, 0, 1, "/opt/game/new", "", "FMV timing applied.", "", 0},
      {1, 1, 1, "", "", "", "Rebuild failed.", 0},
      {3, 0, 0, "", "", "", "FMV optimize failed.", 0},
      {4, 0, 0, "", "", "", "FMV timing apply failed.", 0},
      {1, 0, 0, "", "compiler exploded", "", "compiler exploded", 0},
  };
  for (const Case &c : cases) {
    // Packs the case into one number, e.g. 311 is an FMV optimise with restart that succeeds.
    SCOPED_TRACE(c.kind * 100 + c.restart * 10 + c.answer);
    host_.rebuild_game = fake_job;
    host_.optimize_fmv = fake_job;
    host_.apply_fmv_timing = fake_job;
    host_.restart_after_build = c.restart;
    g_fake.answer = c.answer;
    snprintf(g_fake.output, sizeof g_fake.output, "%s", c.output);
    snprintf(g_fake.message, sizeof g_fake.message, "%s", c.host_message);
    launcher_model *m = init();
    if (c.kind == 1) launcher_model_start_rebuild(m);
    if (c.kind == 3) {
      // The FMV optimise needs a confirmation: request opens the dialog, and accept closes it and
      // starts the job.
      launcher_model_request_pgo_optimize(m);
      EXPECT_EQ(m->optimize_confirm_open, 1);
      launcher_model_pgo_confirm_accept(m);
      EXPECT_EQ(m->optimize_confirm_open, 0);
      EXPECT_STREQ(m->job_title, "Optimize FMV Playback");
    }
    if (c.kind == 4) {
      launcher_model_request_fmv_timing_optimize(m);
      launcher_model_fmv_timing_confirm_accept(m);
      EXPECT_STREQ(m->job_title, "Apply FMV Timing Opt");
    }
    // The start itself must mark the job running before any poll.
    ASSERT_EQ(m->job_running, 1);
    wait_done();
    EXPECT_EQ(g_fake.calls.load(), 1);
    EXPECT_EQ(g_fake.on_main_thread.load(), 0) << "the callback ran on the window thread";
    EXPECT_STREQ(g_fake.input, rom_.c_str());
    EXPECT_STREQ(m->job_status, c.status);
    EXPECT_STREQ(m->message, c.message);
    EXPECT_EQ(m->launcher_result, c.result);
    // relaunch_path takes the callback's output only for a successful case, which is one with a
    // non-empty expected status.
    EXPECT_STREQ(m->relaunch_path, c.status[0] ? c.output : "");
    EXPECT_EQ(m->setup_job_done, c.status[0] ? 1 : 0);
    // After the job ends, job_progress is back at -1, which means no fraction.
    EXPECT_EQ(m->job_progress, -1.0f);
    // Reset so the next case again expects exactly one call.
    g_fake.calls = 0;
  }
}

// The worker's own texts for a missing callback, one job kind after another.
TEST_F(Jobs, MissingCallbacksFailWithTheirTexts) {
  launcher_model *m = init();
  // Runs the worker body directly on this thread for kinds 0 to 4, with none of the host's job
  // callbacks set.
  const struct {
    int kind;
    const char *text;
  } cases[] = {{0, "No prepare callback."},        {1, "No rebuild callback."},
               {2, "No toolchain ensure callback."}, {3, "No PGO optimize callback."},
               {4, "No FMV timing optimize callback."}};
  for (const auto &c : cases) {
    // Clears the previous case's done, success and message fields.
    memset(&g_launcher_job, 0, sizeof g_launcher_job);
    g_launcher_job.job_model = m;
    g_launcher_job.job_kind = c.kind;
    launcher_job_thread_main(&g_launcher_job);
    EXPECT_EQ(g_launcher_job.job_done, 1);
    EXPECT_EQ(g_launcher_job.job_success, 0);
    EXPECT_STREQ(g_launcher_job.job_message, c.text);
  }
  // Through a real start: a chained build on a host without a rebuild callback.
  launcher_start_job(m);
  // "Building game..." is the status used when the host gives no rebuild_status_text.
  EXPECT_EQ(m->job_running, 1);
  EXPECT_STREQ(m->job_status, "Building game...");
  wait_done();
  EXPECT_STREQ(m->message, "No rebuild callback.");
  EXPECT_EQ(m->launcher_result, 0);
}

// When thread creation fails, nothing runs, the running flag stays 0 and only the message reports
// the failure.
TEST_F(Jobs, ThreadCreationFailureIsReported) {
  host_.rebuild_game = fake_job;
  launcher_model *m = init();
  g_launcher_thread_create = failing_create;
  launcher_model_start_rebuild(m);
  EXPECT_EQ(m->job_running, 0);
  EXPECT_STREQ(m->message, "Failed to start prepare thread.");
  EXPECT_STREQ(m->job_status, "");
  // A poll with no job started must call no callback.
  launcher_model_poll_prepare_disc(m);  // nothing to poll
  EXPECT_EQ(g_fake.calls.load(), 0);
}

// Progress reaches the model through the poll; a second start while the first runs does
// nothing; a rebuild without media asks for one.
TEST_F(Jobs, ProgressAndOneJobAtATime) {
  host_.rebuild_game = fake_job;
  // Host-supplied status text, which the start copies as the job's first status.
  host_.rebuild_status_text = "Compiling\xE2\x80\xA6";
  launcher_model *m = init();
  g_fake.hold = 1;
  snprintf(g_fake.output, sizeof g_fake.output, "/opt/game/new");
  launcher_model_start_rebuild(m);
  EXPECT_STREQ(m->job_status, "Compiling\xE2\x80\xA6");
  // Waits up to about 5 s for the worker's progress report to be flagged fresh; the job itself is
  // still held.
  for (int i = 0; i < 5000 && !g_launcher_job.job_progress_fresh; i++) {
    struct timespec t = {0, 1000000};
    nanosleep(&t, NULL);
  }
  // The poll copies the fresh fraction and text into the model while job_running stays 1.
  launcher_model_poll_prepare_disc(m);
  EXPECT_EQ(m->job_running, 1);
  EXPECT_FLOAT_EQ(m->job_progress, 0.5f);
  EXPECT_STREQ(m->job_status, "Halfway there");
  EXPECT_GT(m->busy_phase, 0.0f);
  // A report without a fraction changes the text only.
  launcher_job_progress(&g_launcher_job, "Linking", -1.0f);
  // A negative fraction leaves job_progress at its last value, 0.5.
  launcher_model_poll_prepare_disc(m);
  EXPECT_FLOAT_EQ(m->job_progress, 0.5f);
  EXPECT_STREQ(m->job_status, "Linking");
  // The second start and the optimise request both do nothing while a job runs, so the
  // confirmation stays closed and calls ends at 1.
  launcher_model_start_rebuild(m);  // ignored while running
  launcher_model_request_pgo_optimize(m);
  EXPECT_EQ(m->optimize_confirm_open, 0);
  g_fake.hold = 0;
  wait_done();
  EXPECT_EQ(g_fake.calls.load(), 1);
  EXPECT_STREQ(m->job_status, "Build complete.");

  // With media_path empty the rebuild refuses to start.
  m->media_path[0] = 0;
  launcher_model_start_rebuild(m);
  EXPECT_EQ(m->job_running, 0);
  EXPECT_STREQ(m->message, "Select a ROM before rebuilding.");
}

// Disc preparation: the prepared output becomes the media; with build_after_prepare the
// rebuild follows as a second job; a failure restores an applied BIOS switch and reopens the
// setup.
TEST_F(Jobs, PrepareDiscSelectsOutputAndChainsTheBuild) {
  // A second 2048-byte synthetic ROM built from another seed, used as the prepared output.
  const std::string prepared = write("prepared.bin", lmtest::synthetic_rom(2048, 7));
  // Only the basic prepare callback is set.
  host_.prepare_disc_basic = fake_basic;
  launcher_model *m = init();
  snprintf(g_fake.output, sizeof g_fake.output, "%s", prepared.c_str());
  launcher_model_start_prepare_disc(m, rom_.c_str());
  EXPECT_STREQ(m->job_status, "Preparing disc image...");
  wait_done();
  EXPECT_STREQ(m->media_path, prepared.c_str());
  EXPECT_STREQ(m->job_status, "Disc ready.");
  EXPECT_EQ(m->setup_job_done, 1);
  // Selecting the prepared output as media writes rom.cfg into the working directory.
  EXPECT_TRUE(exists(path("rom.cfg")));

  host_.prepare_disc = fake_job;
  host_.rebuild_game = fake_job;
  host_.build_after_prepare = 1;
  host_.restart_after_build = 1;
  m = init();
  launcher_model_start_prepare_disc(m, rom_.c_str());
  wait_done();  // the prepare job, then the build its poll started
  // The last job run was the rebuild that the prepare's poll started.
  EXPECT_EQ(g_launcher_job.job_kind, LAUNCHER_JOB_REBUILD);
  EXPECT_EQ(g_fake.calls.load(), 3);
  // With restart_after_build, the chained build ends in result 3 and relaunches with its output,
  // which is still the prepared path.
  EXPECT_EQ(m->launcher_result, 3);
  EXPECT_STREQ(m->relaunch_path, prepared.c_str());

  host_.build_after_prepare = 0;
  // setup_required with a closed setup and an applied BIOS switch sets up the failure path.
  host_.setup_required = 1;
  m = init();
  m->setup_open = 0;
  snprintf(m->settings.bios_path, sizeof m->settings.bios_path, "/bios/new.bin");
  snprintf(m->previous_bios_path, sizeof m->previous_bios_path, "/bios/old.bin");
  m->bios_switch_applied = 1;
  // The prepare fails, so the BIOS switch is undone and the setup reopens at step 1.
  g_fake.answer = 0;
  launcher_model_start_prepare_disc(m, rom_.c_str());
  wait_done();
  EXPECT_STREQ(m->message, "Disc prepare failed.");
  EXPECT_STREQ(m->settings.bios_path, "/bios/old.bin");
  EXPECT_EQ(m->bios_switch_applied, 0);
  EXPECT_EQ(m->setup_open, 1);
  EXPECT_EQ(m->setup_step, 1);
}

TEST_F(Jobs, ToolchainStep) {
  host_.toolchain_required = 1;
  host_.toolchain_present_probe = no_toolchain;
  launcher_model *m = init();
  // Without install_toolchain the start only sets a message.
  m->toolchain_auto_download = 0;
  EXPECT_EQ(launcher_model_can_advance_toolchain(m), 0);
  launcher_model_start_ensure_toolchain(m);
  EXPECT_STREQ(m->message, "Toolchain install is not available in this build.");

  host_.install_toolchain = fake_toolchain;
  m = init();
  m->toolchain_auto_download = 0;
  launcher_model_start_ensure_toolchain(m);
  // With auto download off and no zip chosen, a zip is asked for.
  EXPECT_STREQ(m->message, "Select a cmake-clang-v1 toolchain zip.");
  snprintf(m->toolchain_zip_path, sizeof m->toolchain_zip_path, "/tmp/tools.zip");
  // A chosen zip is enough to advance even though the probe reports no tools.
  EXPECT_EQ(launcher_model_can_advance_toolchain(m), 1);
  launcher_model_start_ensure_toolchain(m);
  EXPECT_STREQ(m->job_title, "Installing build tools...");
  EXPECT_STREQ(m->job_status, "Installing toolchain from zip...");
  wait_done();
  // A zip install reaches the callback as mode 0 with the zip path.
  EXPECT_EQ(g_fake.toolchain_mode, 0);
  EXPECT_EQ(g_fake.zip_given, 1);
  EXPECT_EQ(m->toolchain_present, 1);
  // A successful install marks the tools present and moves the setup to step 1.
  EXPECT_EQ(m->setup_step, 1);
  EXPECT_STREQ(m->job_status, "Build tools ready - continue with BIOS and disc.");

  // Automatic download is refused (it would run unpinned code); an update comes from a zip
  // too, and can also be skipped.
  m = init();
  // Tools already present with an update available: advancing is allowed, but auto download is
  // still refused.
  m->toolchain_present = 1;
  m->toolchain_update_available = 1;
  m->toolchain_auto_download = 1;
  EXPECT_EQ(launcher_model_can_advance_toolchain(m), 1);
  launcher_model_start_ensure_toolchain(m);
  EXPECT_EQ(m->job_running, 0);
  EXPECT_STREQ(m->message,
               "Automatic toolchain download is not offered. Select a cmake-clang-v1 toolchain "
               "zip instead.");
  m->toolchain_auto_download = 0;
  snprintf(m->toolchain_zip_path, sizeof m->toolchain_zip_path, "/tmp/tools.zip");
  // The update's install job fails.
  g_fake.answer = 0;
  launcher_model_start_ensure_toolchain(m);
  EXPECT_STREQ(m->job_title, "Updating build tools...");
  EXPECT_STREQ(m->job_status, "Installing toolchain from zip...");
  wait_done();
  EXPECT_EQ(g_fake.toolchain_mode, 0);
  EXPECT_EQ(g_fake.zip_given, 1);
  EXPECT_STREQ(m->message, "Toolchain install failed.");
  // Skipping the update keeps the present tools; the next start then reports the existing
  // toolchain and starts no job.
  launcher_model_skip_toolchain_update(m);
  EXPECT_EQ(m->toolchain_update_skipped, 1);
  EXPECT_STREQ(m->job_status,
               "Keeping current toolchain - continue with BIOS and disc.");
  launcher_model_start_ensure_toolchain(m);
  EXPECT_STREQ(m->job_status, "Using existing portable toolchain.");
  EXPECT_EQ(m->job_running, 0);
}

// ---- BIOS choice and setup ----

struct Probe {
  // Number of fake_probe calls.
  int calls;
  // Reply for a non-empty path: whether it is usable.
  int usable;
  // Reply for a non-empty path: whether it is absent from the build.
  int not_in_build;
  // When set, fake_probe returns 0 and fills in nothing.
  int fail;
  char message[160];
} g_probe;

// An empty path (the OpenBIOS) is always usable, in the build and without a message. Other paths
// get g_probe's replies.
int fake_probe(const char *path, launcher_bios_answer *out) {
  g_probe.calls++;
  if (g_probe.fail) return 0;
  out->usable = path[0] ? g_probe.usable : 1;
  out->not_in_build = path[0] ? g_probe.not_in_build : 0;
  snprintf(out->message, sizeof out->message, "%s", path[0] ? g_probe.message : "");
  return 1;
}

class Bios : public Jobs {
 protected:
  void SetUp() override {
    Jobs::SetUp();
    memset(&g_probe, 0, sizeof g_probe);
    host_.bios_required = 1;
    host_.bios_probe = fake_probe;
    // A 3-byte file; only the probe's replies decide whether it is usable.
    bios_ = write("retail.bin", {1, 2, 3});
  }
  std::string bios_;
};

TEST_F(Bios, ChoiceThroughTheProbe) {
  launcher_model *m = init();
  g_probe.calls = 0;
  // The OpenBIOS while it is already chosen, then a usable retail BIOS twice.
  launcher_model_request_bios_path(m, "");
  // Choosing the OpenBIOS while it is already chosen does not probe.
  EXPECT_EQ(g_probe.calls, 0);
  g_probe.usable = 1;
  launcher_model_request_bios_path(m, bios_.c_str());
  EXPECT_STREQ(m->settings.bios_path, bios_.c_str());
  EXPECT_TRUE(exists(path("bios.cfg")));
  // Requesting the current BIOS path again must not probe again.
  const int calls = g_probe.calls;
  launcher_model_request_bios_path(m, bios_.c_str());
  EXPECT_EQ(g_probe.calls, calls);

  // Not usable: only the status changes.
  g_probe.usable = 0;
  snprintf(g_probe.message, sizeof g_probe.message, "Bad dump.");
  const std::string other = write("other.bin", {4});
  // An unusable choice keeps the old path and shows the probe's message.
  launcher_model_request_bios_path(m, other.c_str());
  EXPECT_STREQ(m->settings.bios_path, bios_.c_str());
  EXPECT_STREQ(m->bios_status, "Bad dump.");

  // Not in the build, outside the setup: the confirmation opens; cancel forgets it.
  g_probe.not_in_build = 1;
  g_probe.message[0] = 0;
  launcher_model_request_bios_path(m, other.c_str());
  // Outside the setup, a not-in-build BIOS waits in pending_bios_path for confirmation.
  EXPECT_EQ(m->bios_switch_confirm_open, 1);
  EXPECT_STREQ(m->pending_bios_path, other.c_str());
  EXPECT_STREQ(m->bios_status,
               "This retail BIOS is not compiled into the current build. Generate & rebuild to "
               "add it (or Use OpenBIOS).");
  EXPECT_STREQ(m->settings.bios_path, bios_.c_str());
  launcher_model_bios_confirm_cancel(m);
  EXPECT_EQ(m->bios_switch_confirm_open, 0);
  EXPECT_STREQ(m->pending_bios_path, "");

  // Accepting without a preparation callback: the generate step has no job to start, undoes
  // the switch and reopens the setup.
  launcher_model_request_bios_path(m, other.c_str());
  // With no prepare callback, accepting undoes the switch and reopens the setup.
  launcher_model_bios_confirm_accept(m);
  EXPECT_STREQ(m->settings.bios_path, bios_.c_str());
  EXPECT_EQ(m->bios_switch_applied, 0);
  EXPECT_EQ(m->setup_open, 1);
  m->setup_open = 0;

  // A probe that cannot check: offered for a rebuild like a BIOS missing from the build.
  g_probe.fail = 1;
  // A failed probe is treated like a BIOS missing from the build: the confirmation opens.
  launcher_model_request_bios_path(m, other.c_str());
  EXPECT_EQ(m->bios_switch_confirm_open, 1);
  EXPECT_STREQ(m->bios_status, "BIOS verification failed.");
}

// Inside the setup a not-in-build choice applies at once; the generate step prepares the disc
// and a failed job restores the previous BIOS.
TEST_F(Bios, SetupSwitchAppliesAtOnceAndFailedJobRestoresIt) {
  host_.setup_on_start = 1;
  host_.prepare_disc = fake_job;
  launcher_model *m = init();
  // setup_on_start opens the setup during init.
  ASSERT_EQ(m->setup_open, 1);
  const std::string before = m->settings.bios_path;
  g_probe.not_in_build = 1;
  launcher_model_request_bios_path(m, bios_.c_str());
  EXPECT_STREQ(m->settings.bios_path, bios_.c_str());
  EXPECT_EQ(m->bios_switch_applied, 1);
  EXPECT_STREQ(m->previous_bios_path, before.c_str());
  // The switch is applied but not built yet, so play is blocked and a regenerate is needed and
  // allowed.
  EXPECT_EQ(launcher_model_setup_needs_bios_regen(m), 1);
  EXPECT_EQ(launcher_model_bios_blocks_play(m), 1);
  EXPECT_EQ(launcher_model_setup_bios_regen_blocker(m), nullptr);
  EXPECT_EQ(launcher_model_can_start_bios_regen(m), 1);

  g_fake.answer = 0;
  // Starting regeneration closes the setup and starts a prepare job; while it runs, the blocker
  // asks the user to wait.
  launcher_model_setup_start_bios_regen(m);
  EXPECT_EQ(m->setup_open, 0);
  EXPECT_EQ(m->job_running, 1);
  EXPECT_STREQ(launcher_model_setup_bios_regen_blocker(m), "Wait for the current job to finish");
  wait_done();
  // The failed job restores the BIOS recorded in previous_bios_path.
  EXPECT_STREQ(m->settings.bios_path, before.c_str());
  EXPECT_EQ(m->bios_switch_applied, 0);
  EXPECT_EQ(m->setup_open, 1);  // return_to_setup reopened it
  EXPECT_EQ(m->setup_step, 1);
}

TEST_F(Bios, SetupPredicatesAndBlockers) {
  launcher_model *m = init();
  EXPECT_EQ(launcher_model_setup_media_confirm_only(m), 0);
  snprintf(m->settings.bios_path, sizeof m->settings.bios_path, "%s", bios_.c_str());
  m->bios_not_in_build = 1;
  EXPECT_STREQ(launcher_model_setup_bios_regen_blocker(m),
               "Generate is unavailable (project/SDK not found)");
  // Setting prepare_disc_basic on the model makes the media step confirm-only.
  m->prepare_disc_basic = fake_basic;
  EXPECT_EQ(launcher_model_setup_media_confirm_only(m), 1);
  m->media_selected = 0;
  EXPECT_STREQ(launcher_model_setup_bios_regen_blocker(m), "Select a disc image first");
  m->media_selected = 1;
  // disc_state 3 fails the disc check, while 1 below passes.
  m->disc_state = 3;  // the psx row is a disc console
  ASSERT_TRUE(m->console->is_disc);
  EXPECT_STREQ(launcher_model_setup_bios_regen_blocker(m), "Disc image not accepted");
  EXPECT_EQ(launcher_model_can_finish_setup(m), 0);
  m->disc_state = 1;
  m->bios_ready = 1;
  EXPECT_EQ(launcher_model_setup_bios_regen_blocker(m), nullptr);
  EXPECT_EQ(launcher_model_can_finish_setup(m), 1);
  m->setup_open = 1;
  snprintf(m->message, sizeof m->message, "old");
  // Finishing closes the setup and clears the old message.
  launcher_model_finish_setup(m);
  EXPECT_EQ(m->setup_open, 0);
  EXPECT_STREQ(m->message, "");

  // Netplay needs an accepted disc with its identity.
  EXPECT_EQ(launcher_model_netplay_disc_ok(m), 0);
  m->netplay_enabled = 1;
  m->disc_tracks_ok = 1;
  EXPECT_EQ(launcher_model_netplay_disc_ok(m), 0);
  snprintf(m->disc_netplay_id, sizeof m->disc_netplay_id, "abc");
  EXPECT_EQ(launcher_model_netplay_disc_ok(m), 1);

  // The play prompt and its choices.
  launcher_model_bios_play_prompt(m);
  EXPECT_EQ(m->bios_play_prompt_open, 1);
  // Choosing the OpenBIOS clears bios_path, which closes the prompt and unblocks play.
  launcher_model_bios_play_use_openbios(m);
  EXPECT_EQ(m->bios_play_prompt_open, 0);
  EXPECT_STREQ(m->settings.bios_path, "");
  EXPECT_EQ(launcher_model_bios_blocks_play(m), 0);
}

}  // namespace
