// The cards of other consoles (memory cards, Transfer Pak, system, solar sensor) on a synthetic
// PlayStation-like descriptor, and the first-run setup with its progress modal and build
// prompts on a setup host whose jobs are started by hand.
#include <gtest/gtest.h>

#include <limits.h>
#include <pthread.h>
#include <time.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "launcher/app/launcher_periphery.h"
#include "launcher/app/launcher_services.h"
#include "launcher/extras/launcher_extras.h"
#include "launcher/model/launcher_jobs.h"
#include "tests/launcher/periphery_fixture.h"

namespace {

// ---- console cards ----

int usage_yes(const launcher_model *, int) { return 1; }

// Copies the "psx" descriptor so each test can change save_kind, save_slots and memcard_usage
// without touching the entry returned by launcher_console_by_id. model->console points at this
// member copy, so the copy must stay alive while frames are drawn. Both memory card slots start
// out unread, not created, and with empty block masks.
struct ConsoleCards : ptest::Page {
  launcher_console_desc desc;
  void SetUp() override {
    Page::SetUp();
    desc = *launcher_console_by_id("psx");
    desc.save_kind = 2;
    desc.save_slots = 2;
    desc.memcard_usage = nullptr;
    model->console = &desc;
    for (int i = 0; i < 2; i++) {
      model->memcard_info_valid[i] = 0;
      model->memcard_created[i] = 0;
      model->memcard_block_mask[i] = 0;
    }
  }
  // Finds the child window whose name contains `window` and returns the ID of `label` in slot
  // `slot`. The ID is computed as ImHashStr of the label, seeded with int_scope(w->ID, slot). If
  // the window is missing, the expectation fails and 0 is returned, so a later press hits no item.
  ImGuiID in_slot(const char *window, int slot, const char *label) {
    ImGuiWindow *w = window_named(window);
    EXPECT_NE(w, nullptr) << window;
    return w ? ImHashStr(label, 0, int_scope(w->ID, slot)) : 0;
  }
};

TEST_F(ConsoleCards, MemoryCardSlotsAndTheirBlockMasks) {
  // The expected counts show that 0 and any value above 2 fall back to two slots, while 1 gives a
  // single slot.
  for (auto c : {std::pair<int, int>{0, 2}, {1, 1}, {2, 2}, {3, 2}}) {
    desc.save_slots = c.first;
    EXPECT_EQ(launcher_memcard_slot_count(model.get()), c.second) << c.first;
  }
  // The preview pattern until the card was read; a new card is blank; the descriptor may allow
  // the mask of an unread card.
  model->memcard_block_mask[0] = 0x7;
  // The card is unread and not created, so the stored mask 0x7 is ignored. Slot 0 shows 37 and
  // slot 1 shows 9, so each slot has its own preview value.
  EXPECT_EQ(launcher_memcard_shown_mask(model.get(), 0), 37);
  EXPECT_EQ(launcher_memcard_shown_mask(model.get(), 1), 9);
  model->memcard_created[0] = 1;
  EXPECT_EQ(launcher_memcard_shown_mask(model.get(), 0), 0);
  model->memcard_info_valid[0] = 1;
  EXPECT_EQ(launcher_memcard_shown_mask(model.get(), 0), 0x7);
  // Clearing both flags puts slot 0 back in the unread state. The next check then shows that only
  // the memcard_usage callback lets the stored mask through.
  model->memcard_created[0] = model->memcard_info_valid[0] = 0;
  desc.memcard_usage = usage_yes;
  EXPECT_EQ(launcher_memcard_shown_mask(model.get(), 0), 0x7);
  // Slot 5 is beyond the two slots, so it yields 0 even though the callback answers yes.
  EXPECT_EQ(launcher_memcard_shown_mask(model.get(), 5), 0);
}

// Each case gives the card count, the available width, the expected cards per row and the expected
// card width, with a 12-point gap. Two 300-wide cards need 300 + 12 + 300 = 612, which fits in 620
// but not in 400. At 250 the card narrows to the full width, one per row.
TEST_F(ConsoleCards, MemoryCardsFlowIntoRowsOfFixedWidth) {
  struct {
    int n;
    float w;
    int per_row;
    float card;
  } cases[] = {{2, 620, 2, 300}, {2, 400, 1, 300}, {1, 250, 1, 250}, {2, 250, 1, 250}};
  for (const auto &c : cases) {
    float t = 0;
    EXPECT_EQ(launcher_memcard_layout(c.n, c.w, 12, &t), c.per_row) << c.w;
    EXPECT_EQ(t, c.card) << c.w;
  }
}

// Slot 0 is disabled, yet both card windows are still drawn and its buttons still act. Browse
// adopts the path given in ptest::g_answer. New creates the file, adopts its path and marks the
// card created. Enabled switches the slot back on.
TEST_F(ConsoleCards, ADisabledMemoryCardStillTakesBrowseAndNew) {
  draw = launcher_panel_save_draw;
  model->settings.memcard_enabled[0] = 0;
  frame();
  ASSERT_NE(window_named("mcp0"), nullptr);
  ASSERT_NE(window_named("mcp1"), nullptr);
  // A 128 KiB zero-filled file stands as an existing card image for Browse to pick.
  const std::string card = write("old.mcd", std::vector<uint8_t>(128 * 1024, 0));
  ptest::g_answer = card.c_str();
  press_id(in_slot("mcp0", 0, "Browse"));
  EXPECT_STREQ(model->settings.memcard_path[0], card.c_str());
  const std::string fresh = path("fresh.mcd");
  ptest::g_answer = fresh.c_str();
  press_id(in_slot("mcp0", 0, "New"));
  EXPECT_TRUE(exists(fresh));
  EXPECT_STREQ(model->settings.memcard_path[0], fresh.c_str());
  EXPECT_EQ(model->memcard_created[0], 1);
  press_id(in_slot("mcp0", 0, "Enabled"));
  EXPECT_EQ(model->settings.memcard_enabled[0], 1);
}

// Draws the panel and its popup in the same frame, so a popup opened by a panel button is
// submitted by the same draw function.
void tpak_page(launcher_model *m, const launcher_theme *th) {
  launcher_panel_tpak_draw(m, th);
  launcher_tpak_popup(m, th);
}

// Name fallback order: "Empty" with no ROM path, then the file's base name, then the cartridge
// title once the slot info is valid. The colour is kept for indices 1 to 4; 0, 5, -1 and any index
// on a slot without valid info give 0.
TEST_F(ConsoleCards, TransferPakPicturesAndNames) {
  model->tpak_slot_count = 2;
  memset(model->settings.tpak_rom_path, 0, sizeof model->settings.tpak_rom_path);
  memset(model->tpak_info_valid, 0, sizeof model->tpak_info_valid);
  EXPECT_EQ(launcher_tpak_colour(model.get(), 0), 0);
  EXPECT_STREQ(launcher_tpak_name(model.get(), 0), "Empty");
  snprintf(model->settings.tpak_rom_path[0], 512, "/carts/Red Version.gb");
  EXPECT_STREQ(launcher_tpak_name(model.get(), 0), "Red Version.gb");
  model->tpak_info_valid[0] = 1;
  snprintf(model->tpak_slot_info[0].game_title, 64, "POKEMON RED");
  EXPECT_STREQ(launcher_tpak_name(model.get(), 0), "POKEMON RED");
  for (auto c : {std::pair<int, int>{1, 1}, {4, 4}, {0, 0}, {5, 0}, {-1, 0}}) {
    model->tpak_slot_info[0].colour_index = c.first;
    EXPECT_EQ(launcher_tpak_colour(model.get(), 0), c.second) << c.first;
  }
  model->tpak_info_valid[0] = 0;
  model->tpak_slot_info[0].colour_index = 2;
  EXPECT_EQ(launcher_tpak_colour(model.get(), 0), 0);
}

// "Insert..." in window tpp1 opens the popup for port index 1. Its buttons take their answers from
// ptest::g_answer. "Use default" and "Remove cartridge" clear the save path and the ROM path to
// empty strings.
TEST_F(ConsoleCards, TransferPakPopupInsertsRemovesAndClosesForAPortThatWentAway) {
  model->tpak_slot_count = 2;
  memset(model->settings.tpak_rom_path, 0, sizeof model->settings.tpak_rom_path);
  memset(model->settings.tpak_save_path, 0, sizeof model->settings.tpak_save_path);
  draw = tpak_page;
  frame();
  press("tpp1", "Insert...");
  ASSERT_TRUE(popup_open("Transfer Pak"));
  EXPECT_EQ(g_launcher_tpak_popup_port, 1);
  ptest::g_answer = "/carts/blue.gbc";
  press("Transfer Pak", "Insert cartridge...");
  EXPECT_STREQ(model->settings.tpak_rom_path[1], "/carts/blue.gbc");
  ptest::g_answer = "/saves/blue.sav";
  press("Transfer Pak", "Browse save...");
  EXPECT_STREQ(model->settings.tpak_save_path[1], "/saves/blue.sav");
  press("Transfer Pak", "Use default");
  EXPECT_STREQ(model->settings.tpak_save_path[1], "");
  press("Transfer Pak", "Remove cartridge");
  EXPECT_STREQ(model->settings.tpak_rom_path[1], "");
  // The host now has one port: the popup of port 2 closes by itself.
  model->tpak_slot_count = 1;
  // Two frames are drawn before checking: with the slot count now 1, port index 1 no longer
  // exists, and the popup is expected closed after the second frame.
  frame();
  frame();
  EXPECT_FALSE(popup_open("Transfer Pak"));
}

// This stub only reports success; it exists so model->optimize_fmv is set for the system card.
int fake_optimize(const char *, char *, size_t, char *, size_t, launcher_job_progress_fn,
                  launcher_job *) {
  return 1;
}

// FMV optimisation is off with no selected media, on once a disc is selected, and off again while
// a job runs. An empty BIOS path with bios_required set does not block it. Pressing the button
// only sets optimize_confirm_open; it does not run the job.
TEST_F(ConsoleCards, SystemCardOffersFmvOptimisationOnlyWithADisc) {
  draw = launcher_panel_system_draw;
  model->bios_required = 1;
  model->optimize_fmv = fake_optimize;
  model->settings.bios_path[0] = 0;
  model->media_selected = 0;
  EXPECT_EQ(launcher_system_fmv_enabled(model.get()), 0);
  model->media_selected = 1;
  snprintf(model->media_path, sizeof model->media_path, "/discs/game.cue");
  snprintf(model->media_size_label, sizeof model->media_size_label, "650.00 MB (5200 Mbit)");
  EXPECT_EQ(launcher_system_fmv_enabled(model.get()), 1);
  model->job_running = 1;
  EXPECT_EQ(launcher_system_fmv_enabled(model.get()), 0);
  model->job_running = 0;
  frame();
  press("system", "Optimize FMV Playback");
  EXPECT_EQ(model->optimize_confirm_open, 1);
}

// Edit reveals the field. The typed text " 10115 " is stored trimmed as "10115" once Enter is
// pressed. "Fixed" then switches solar_source to 1.
TEST_F(ConsoleCards, PostalCodeCommitsOnEnter) {
  draw = launcher_panel_solar_draw;
  model->solar_offered = 1;
  model->settings.solar_source = 0;
  model->settings.solar_zip[0] = 0;
  frame();
  press("solar", "Edit");
  press("solar", "##solarzip");
  type(" 10115 ");
  key(ImGuiKey_Enter);
  EXPECT_STREQ(model->settings.solar_zip, "10115");
  press("solar", "Fixed");
  EXPECT_EQ(model->settings.solar_source, 1);
}

// ---- setup wizard ----

// Jobs run on a real thread that waits until the test lets it go.
std::atomic<int> g_job_gate{0};
// The start routine and argument captured by held_create. The struct is a single global, so it
// holds only one job at a time, and a second create overwrites the first.
struct Held {
  void *(*start)(void *);
  void *arg;
} g_held;
// Polls the gate every millisecond, then runs the captured routine on this real thread, returning
// its result.
void *held_main(void *) {
  while (!g_job_gate) {
    struct timespec t = {0, 1000000};
    nanosleep(&t, NULL);
  }
  return g_held.start(g_held.arg);
}
// Stands in for g_launcher_thread_create. It starts a real thread on held_main and passes NULL,
// since the real argument travels through g_held.
int held_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg) {
  g_held = {start, arg};
  return pthread_create(thread, attr, held_main, NULL);
}
// Always reports no toolchain, so a setup that requires one begins at the toolchain step.
int periphery_no_toolchain() { return 0; }
// The result fake_install returns, which is the outcome of the install job; it is 1 unless a test
// changes it.
int tc_answer = 1;
int fake_install(int, const char *, char *, size_t, launcher_job_progress_fn, launcher_job *) {
  return tc_answer;
}
// Writes a fixed prepared-image path into `out` and reports success, without any work.
int fake_prepare(const char *, char *out, size_t size, char *, size_t, launcher_job_progress_fn,
                 launcher_job *) {
  snprintf(out, size, "%s", "/prepared/game.bin");
  return 1;
}

// The host config describes a game named for the SNES family that needs a toolchain that is
// absent. Each test adjusts `host` before calling init(). Jobs started through the hooked thread
// creator stay held until run_job opens the gate.
struct Setup : ptest::Page {
  launcher_host_config host;
  std::string rom;
  void SetUp() override {
    Page::SetUp();
    ASSERT_TRUE(env_.chdir(dir_));  // the media path files land here
    memset(&host, 0, sizeof host);
    host.title = "Test Game";
    host.console_name = "SUPER NINTENDO";
    host.setup_declared = 1;
    host.toolchain_required = 1;
    host.toolchain_present_probe = periphery_no_toolchain;
    host.install_toolchain = fake_install;
    // The hook is installed before any model exists, so every job started in the test goes through
    // held_create.
    g_launcher_thread_create = held_create;
    g_job_gate = 0;
    // A 256 KiB synthetic ROM, written into the test directory, for tests that select a game.
    rom = write("game.sfc", lmtest::synthetic_rom(256 * 1024));
    draw = launcher_setup_wizard;
  }
  void TearDown() override {
    // Any held job is released and waited for before pthread_create is restored and the page is
    // torn down. If no job is running, the loop in run_job exits at once.
    run_job();
    g_launcher_thread_create = pthread_create;
    Page::TearDown();
  }
  void init() { launcher_model_init(model.get(), nullptr, &host, nullptr); }
  // Lets the held job run and polls as the window does until it is over (at most 5 s).
  void run_job() {
    g_job_gate = 1;
    // The loop runs at most 5000 rounds of about 1 ms each. launcher_model_poll_prepare_disc is
    // the call that ends the job, as the window's poll does, so job_running clears only through
    // it.
    for (int i = 0; i < 5000 && model->job_running; i++) {
      launcher_model_poll_prepare_disc(model.get());
      if (!model->job_running) break;
      struct timespec t = {0, 1000000};
      nanosleep(&t, NULL);
    }
    ASSERT_EQ(model->job_running, 0) << "the job never finished";
  }
};

TEST_F(Setup, ConsoleFamilyFromTheConsoleName) {
  struct {
    const char *name;
    int family;
  } cases[] = {{"Sony PlayStation", LAUNCHER_FAMILY_DISC}, {"psx", LAUNCHER_FAMILY_DISC},
               {"ps1 + snes", LAUNCHER_FAMILY_DISC},      {"Game Boy Advance", LAUNCHER_FAMILY_HANDHELD},
               {"gba", LAUNCHER_FAMILY_HANDHELD},         {"Super Nintendo", LAUNCHER_FAMILY_SNES},
               {"SNES", LAUNCHER_FAMILY_SNES},            {"Genesis", LAUNCHER_FAMILY_GENERIC},
               {"", LAUNCHER_FAMILY_GENERIC},             {nullptr, LAUNCHER_FAMILY_GENERIC}};
  // The cases show that matching ignores case and looks for substrings, and that the disc family
  // wins when "ps1" and "snes" both appear. Empty and null names fall back to generic.
  for (const auto &c : cases) EXPECT_EQ(launcher_setup_family(c.name), c.family) << (c.name ? c.name : "NULL");
}

TEST_F(Setup, FinishTooltipNamesTheFirstUnmetConditionOnly) {
  init();
  char why[160];
  model->job_running = 1;
  model->bios_required = 1;
  model->bios_ready = 0;
  // The blockers come in a fixed order: ROM, then the running job, then a BIOS that is not in the
  // build, then the BIOS check. An empty string means Finish is allowed.
  EXPECT_STREQ(launcher_setup_finish_blocker(model.get(), why, sizeof why), "Select a ROM first");
  launcher_model_set_rom(model.get(), rom.c_str());
  EXPECT_STREQ(launcher_setup_finish_blocker(model.get(), why, sizeof why),
               "Wait for the current job to finish");
  model->job_running = 0;
  model->bios_not_in_build = 1;
  EXPECT_STREQ(launcher_setup_finish_blocker(model.get(), why, sizeof why),
               "Generate & rebuild with this BIOS first, or switch to OpenBIOS");
  model->bios_not_in_build = 0;
  EXPECT_STREQ(launcher_setup_finish_blocker(model.get(), why, sizeof why), "BIOS check required");
  model->bios_ready = 1;
  EXPECT_STREQ(launcher_setup_finish_blocker(model.get(), why, sizeof why), "");
}

TEST_F(Setup, ProgressWarnsOnCapitalWarningOrDoNotClose) {
  struct {
    const char *msg;
    int warns;
  } cases[] = {{"WARNING: low disk space", 1}, {"a warning, in lower case", 0},
               {"Building... Do not close", 1}, {"DO NOT unplug", 1},
               {"Linking", 0},                  {"Warning: mixed case", 0}};
  // "WARNING" counts only in capitals, while both "Do not" and "DO NOT" warn.
  for (const auto &c : cases) EXPECT_EQ(launcher_progress_message_warns(c.msg), c.warns) << c.msg;
}

TEST_F(Setup, WalksToolchainThenMainPageThenFinishes) {
  init();
  ASSERT_EQ(model->setup_open, 1);
  ASSERT_EQ(model->setup_step, 0);
  EXPECT_EQ(model->toolchain_auto_download, 0);
  frame();
  ASSERT_TRUE(popup_open("First-run setup"));
  EXPECT_EQ(launcher_model_can_advance_toolchain(model.get()), 0);  // Next waits for a zip
  snprintf(model->toolchain_zip_path, sizeof model->toolchain_zip_path, "/tmp/cmake-clang-v1.zip");
  // Activating by ID queues the press for the next frame. That way the state can be checked after
  // exactly that one frame.
  ImGui::ActivateItemByID(id_in("First-run setup", "Next##tc_next"));
  frame();
  // The job started from the button: the progress modal replaces the setup in that frame.
  EXPECT_EQ(model->job_running, 1);
  EXPECT_TRUE(popup_open("Setup progress"));
  frame();
  EXPECT_FALSE(popup_open("First-run setup"));
  // Releasing the install job, with tc_answer at 1, moves the wizard to step 1 (the main page).
  run_job();
  EXPECT_EQ(model->setup_step, 1);
  // Two frames are drawn before the setup modal is expected back and the progress modal gone.
  frame();
  frame();
  EXPECT_TRUE(popup_open("First-run setup"));
  EXPECT_FALSE(popup_open("Setup progress"));

  // Back returns to the toolchain step; Next with the toolchain in place comes back.
  press("First-run setup", "Back");
  EXPECT_EQ(model->setup_step, 0);
  press("First-run setup", "Next##tc_next");
  EXPECT_EQ(model->setup_step, 1);

  press("First-run setup", "Continue to launcher");  // no ROM yet
  EXPECT_EQ(model->setup_open, 1);
  launcher_model_set_rom(model.get(), rom.c_str());
  press("First-run setup", "Continue to launcher");
  EXPECT_EQ(model->setup_open, 0);
  EXPECT_FALSE(popup_open("First-run setup"));
}

TEST_F(Setup, QuitEndsTheLauncherFromEitherPage) {
  init();
  frame();
  press("First-run setup", "Quit");
  // Quit sets launcher_result to 2.
  EXPECT_EQ(model->launcher_result, 2);
}

TEST_F(Setup, PrepareButtonStartsAJobAndShowsProgress) {
  host.toolchain_required = 0;
  host.prepare_disc = fake_prepare;
  host.setup_required = 1;  // not a mere confirmation: the prepare step is offered
  host.setup_action_needs_media = 1;
  init();
  ASSERT_EQ(model->setup_open, 1);
  frame();
  // Prepare stays disabled until a ROM is selected. The "Convert raw dump..." button then starts
  // the prepare job, and the progress modal opens in the same frame.
  EXPECT_EQ(launcher_setup_prepare_enabled(model.get()), 0);  // needs a selected ROM
  launcher_model_set_rom(model.get(), rom.c_str());
  ImGui::ActivateItemByID(id_in("First-run setup", "Convert raw dump..."));
  frame();
  EXPECT_EQ(model->job_running, 1);
  EXPECT_TRUE(popup_open("Setup progress"));
}

TEST_F(Setup, BiosSwitchWithoutAGameFileCannotGenerate) {
  host.toolchain_required = 0;
  host.prepare_disc = fake_prepare;
  init();
  draw = launcher_bios_prompts;
  model->bios_switch_confirm_open = 1;
  snprintf(model->pending_bios_path, sizeof model->pending_bios_path, "/bios/scph1001.bin");
  frame();
  ASSERT_TRUE(popup_open("Switch BIOS?"));
  // Generate needs a selected game file. Cancel clears the prompt's flag and closes the popup.
  EXPECT_EQ(launcher_prompt_generate_enabled(model.get()), 0);  // no game file selected
  launcher_model_set_rom(model.get(), rom.c_str());
  EXPECT_EQ(launcher_prompt_generate_enabled(model.get()), 1);
  press("Switch BIOS?", "Cancel");
  EXPECT_EQ(model->bios_switch_confirm_open, 0);
  EXPECT_FALSE(popup_open("Switch BIOS?"));
  // The other prompts follow their flags the same way.
  model->optimize_confirm_open = 1;
  frame();
  EXPECT_TRUE(popup_open("Optimize FMV Playback?"));
  press("Optimize FMV Playback?", "Cancel");
  EXPECT_EQ(model->optimize_confirm_open, 0);
  EXPECT_FALSE(popup_open("Optimize FMV Playback?"));
}

// A disc game picked as one of its track images, whatever the case of its extension, is asked
// for as its .cue instead; a .cue, or a folder whose name ends in .bin, is not.
TEST_F(Setup, ATrackImageOfAnyCaseIsAskedForAsItsCue) {
  host.console_name = "Sony PlayStation";
  host.toolchain_required = 0;
  init();
  ASSERT_EQ(model->setup_open, 1);
  ASSERT_EQ(launcher_setup_family(model->console_name), LAUNCHER_FAMILY_DISC);
  const struct {
    const char *path;
    bool told;
  } cases[] = {{"/d/game.bin", true},   {"/d/Game.BIN", true},     {"/d/game.Img", true},
               {"/d/game.cue", false},  {"/d/game.bin.cue", false}, {"/d/tracks.bin/game", false},
               {"/d/game.bi", false},   {"/d/game.binx", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    model->media_selected = 1;
    snprintf(model->media_path, sizeof model->media_path, "%s", c.path);
    std::string text;
    frame();
    // The fixture's frame is drawn first. This second frame, drawn with lmtest::page_frame, logs
    // every text, so the popup title and the track-image notice can be searched.
    lmtest::page_frame(draw, model.get(), &theme, width, 1.0f / 60.0f, &text);
    ASSERT_NE(text.find("First-run setup"), std::string::npos) << text;
    EXPECT_EQ(text.find("You picked a track image") != std::string::npos, c.told) << text;
  }
}

// Draws the whole launcher window at 1100 points, the display width page_frame sets.
void whole_frame(launcher_model *m, const launcher_theme *th) { launcher_draw_frame(m, th, 1100); }

TEST_F(Setup, TheWindowFrameDrawsTheSetupOverTheDashboard) {
  init();
  draw = whole_frame;
  // Two frames are drawn before the setup popup is expected over the full window.
  frame();
  frame();
  EXPECT_TRUE(popup_open("First-run setup"));
  press("First-run setup", "Quit");
  EXPECT_EQ(model->launcher_result, 2);
}

}  // namespace
