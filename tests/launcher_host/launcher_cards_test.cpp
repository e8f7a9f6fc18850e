// The dashboard's game and controller cards, the save rows, the settings cards and the
// controller page, drawn by a Dear ImGui context without backends. Buttons are pressed by id
// (ImGui::ActivateItemByID), file dialogs and message boxes are replaced by recorders.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/launcher_handoff.h"
#include "host/save_file.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_cards.h"
#include "launcher/app/launcher_services.h"
#include "launcher/extras/launcher_extras.h"
#include "launcher/input/launcher_binds.h"
#include "launcher/input/launcher_console_binds.h"
#include "launcher/input/launcher_pads.h"
#include "host/launcher_host_config.h"
#include "launcher/platform/launcher_platform.h"
#include "tests/launcher/launcher_model_fixture.h"
#include "tests/launcher/launcher_page_context.h"
#include "tests/host/records_fixture.h"
#include "tests/support/file_faults.h"

namespace {

using lmtest::ModelPtr;

struct Box {
  int kind;
  std::string title, text;
};
std::vector<Box> g_boxes;
void record_box(int kind, const char *title, const char *text) { g_boxes.push_back({kind, title, text}); }

// The file dialog answers at once with this path (NULL: cancelled).
const char *g_answer = nullptr;
std::vector<std::string> g_warnings;
void answer_show(int, const char *, const char *const *, int, const char *,
                 launcher_dialog_done_fn done, void *user) {
  done(user, g_answer, 0);
}
void answer_pump() {}
void answer_warn(const char *, const char *text) { g_warnings.push_back(text); }
const launcher_dialog_ops kAnswerOps = {answer_show, answer_pump, answer_warn};

// A battery save that loads cleanly (no records extension yet), told apart by its first time.
std::vector<uint8_t> clean_save(uint32_t first_time) {
  BatteryImage img;
  img.Time(0, 0, 0, first_time);
  std::vector<uint8_t> save(img.bytes, img.bytes + sizeof img.bytes);
  save.resize(2048, 0);
  return save;
}

// The host's judgment of the save page's files, as the program installs it: the game's
// signature (the fixture saves' own) once the launcher has named a verified ROM, else none.
const uint8_t *card_rom_reference(uint8_t out[kHovraSignatureSize]) {
  if (!HovraSavePageRom()[0]) return nullptr;
  memcpy(out, kTestSignature, kHovraSignatureSize);
  return out;
}

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Cards : lmtest::TempDir {
  ImGuiContext *ctx = nullptr;
  launcher_theme theme;
  lmtest::Digests digests;
  launcher_host_config host;
  ModelPtr model = lmtest::new_model();
  std::string rom;
  void (*draw)(launcher_model *, const launcher_theme *) = launcher_panel_game_draw;

  void SetUp() override {
    TempDir::SetUp();
    ASSERT_TRUE(env_.chdir(dir_));
    ctx = lmtest::page_context(&theme);
    HovraLauncherHostConfig(&host, NULL);  // this host's configuration
    rom = verified_rom(&host, &digests);
    host.box_art_path = NULL;
    g_boxes.clear();
    g_warnings.clear();
    g_answer = nullptr;
    g_launcher_message_box = record_box;
    g_launcher_dialog_ops = &kAnswerOps;
    launcher_picker_reset();
    memset(g_launcher_textures, 0, sizeof g_launcher_textures);
    HovraSaveSetReferenceSource(card_rom_reference);
    HovraSaveSetPageRom("");
  }
  void TearDown() override {
    g_launcher_dialog_ops = &kLauncherSdlDialogs;
    g_th = nullptr;
    ImGui::DestroyContext(ctx);
    char msg[256];
    HovraSaveLocationSelect("", msg, sizeof msg);
    HovraSaveSetReferenceSource(nullptr);
    HovraSaveSetPageRom("");
    TempDir::TearDown();
  }
  void init(const char *media, const char *save_path = nullptr) {
    host.save_path = save_path;
    launcher_settings block = {};
    block.player_source[0] = 1;
    block.window_scale = 3;
    launcher_model_init(model.get(), &block, &host, media);
    model->save_ops = &kHovraLauncherSaveOps;  // as the host's launcher run hands them in
  }
  // One frame with the card alone in a window `width` points wide (420 unless a test says).
  float width = 420;
  std::string cfg_path, kb_path;  // the binding dispatch keeps these pointers
  void load_binds() {
    cfg_path = path("config.ini");
    kb_path = path("keybinds.ini");
    launcher_binds_load(model.get(), cfg_path.c_str(), kb_path.c_str());
  }
  // A PlayStation model with two players and its key-binds file in the temporary folder.
  void init_psx() {
    kb_path = path("keybinds.ini");
    host = launcher_host_config{};
    host.console_name = "PLAYSTATION";
    host.max_players = 2;
    host.keybinds_path = kb_path.c_str();
    launcher_model_init(model.get(), nullptr, &host, nullptr);
    model->save_ops = &kHovraLauncherSaveOps;
    launcher_binds_load(model.get(), NULL, kb_path.c_str());
  }
  float dt = 1.0f / 60.0f;
  void frame() { lmtest::page_frame(draw, model.get(), &theme, width, dt); }
  // One frame as frame() draws it; every text it drew, one line each.
  std::string frame_text() { return lmtest::page_text(draw, model.get(), &theme, width, dt); }
  ImGuiWindow *window_named(const char *part) { return lmtest::window_named(ctx, part); }
  // Makes the folder `name` in the temporary folder and chooses it as the save folder.
  void choose_save_folder(const char *name, std::string *folder) {
    *folder = path(name);
    char msg[1024];
    ASSERT_EQ(mkdir(folder->c_str(), 0755), 0);
    ASSERT_EQ(HovraSaveLocationSelect(folder->c_str(), msg, sizeof msg), 1) << msg;
  }
  // Presses the item `label` of the window whose name holds `part` (seeded by `seeds`: ids
  // pushed inside that window, outermost first; a table name counts as one).
  void press(const char *part, const char *label, std::initializer_list<ImGuiID> seeds = {}) {
    ImGuiWindow *w = window_named(part);
    ASSERT_NE(w, nullptr) << part;
    ImGuiID seed = w->ID;
    for (ImGuiID s : seeds) seed = s ? s : seed;
    ImGui::ActivateItemByID(ImHashStr(label, 0, seed));
    frame();
    frame();
  }
  ImGuiID str_id(ImGuiID seed, const char *s) { return ImHashStr(s, 0, seed); }
  ImGuiID int_id(ImGuiID seed, int n) { return ImHashData(&n, sizeof n, seed); }
};

// ---- game card ----

TEST_F(Cards, StatusLineNamesTheRomState) {
  const std::string other = write("other.sfc", lmtest::synthetic_rom(512 * 1024, 5));
  const std::string empty = write("empty.sfc", {});
  const std::string huge = path("huge.sfc");
  ASSERT_EQ(truncate(write("huge.sfc", {1}).c_str(), LAUNCHER_CARD_MAX_ROM_BYTES + 1), 0);
  const std::string larger = path("larger.sfc");
  ASSERT_EQ(truncate(write("larger.sfc", {1}).c_str(), 17 * 1024 * 1024), 0);
  const std::string most = path("most.sfc");
  ASSERT_EQ(truncate(write("most.sfc", {1}).c_str(), LAUNCHER_CARD_MAX_ROM_BYTES), 0);
  ASSERT_EQ(mkdir(path("folder.sfc").c_str(), 0755), 0);
  const std::string gone = path("gone.sfc");
  struct {
    std::string media;
    int selected, verified;
    const char *status;
    std::string detail;
  } cases[] = {
      {"", 0, 0, "No ROM loaded", ""},
      {rom, 1, 1, "ROM verified", ""},
      {other, 1, 0, "Not the supported ROM", ""},
      {most, 1, 0, "Not the supported ROM", ""},  // 16 MiB itself is not too large
      {gone, 1, 0, "ROM file missing", "No file at " + gone},
      {path("gone/x.sfc"), 1, 0, "ROM file missing", "No file at " + path("gone/x.sfc")},
      {empty, 1, 0, "ROM file is empty", ""},
      {huge, 1, 0, "ROM file too large", "16.00 MB (128 Mbit); at most 16.00 MB (128 Mbit)"},
      {larger, 1, 0, "ROM file too large", "17.00 MB (136 Mbit); at most 16.00 MB (128 Mbit)"},
      {path("folder.sfc"), 1, 0, "ROM file cannot be read", path("folder.sfc") + ": a folder, not a file"},
      // A device is not read at all (it has no size to judge).
      {"/dev/zero", 1, 0, "ROM file cannot be read", "/dev/zero: not a regular file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.media);
    init(c.media.empty() ? nullptr : c.media.c_str());
    EXPECT_EQ(model->media_selected, c.selected);
    EXPECT_EQ(launcher_model_rom_verified(model.get()), c.verified);
    char status[64], detail[1100];
    launcher_media_status(model.get(), status, sizeof status, detail, sizeof detail);
    EXPECT_STREQ(status, c.status);
    EXPECT_EQ(std::string(detail), c.detail);
    frame();
    EXPECT_NE(window_named("/game_"), nullptr);
  }
  // On a card too narrow for the whole size line, the line keeps its start, the file's own
  // size, and ends in "...".
  init(larger.c_str());
  width = 260;
  frame();
  const std::string text = frame_text();
  width = 420;
  const size_t at = text.find("17.00 MB");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string line = text.substr(at, text.find('\n', at) - at);
  EXPECT_EQ(line.substr(line.size() - 3), "...") << line;
  EXPECT_EQ(text.find("at most 16.00 MB (128 Mbit)"), std::string::npos) << text;
  char label[48];
  launcher_browse_label(model.get(), label, sizeof label);
  EXPECT_STREQ(label, "Browse For ROM");
  model->sbi_wanted = 1;
  launcher_browse_label(model.get(), label, sizeof label);
  EXPECT_STREQ(label, "Browse For ROM / SBI");
}

TEST_F(Cards, PictureHeightStaysWithinItsBounds) {
  init(rom.c_str());
  model->has_save_path = 1;
  model->msu1_patch_offer = 1;
  EXPECT_EQ(launcher_game_picture_height(model.get(), 600), 248.0f);
  // Where that would push the browse button out of view, the picture gives way.
  EXPECT_EQ(launcher_game_picture_height(model.get(), 350), 190.0f);
  EXPECT_EQ(launcher_game_picture_height(model.get(), 100), 96.0f);
  model->has_save_path = 0;
  model->msu1_patch_offer = 0;
  EXPECT_EQ(launcher_game_picture_height(model.get(), 2000), 368.0f);
  EXPECT_EQ(launcher_game_picture_height(model.get(), 198 + 300), 300.0f);
  // A ROM with a problem has a second status line.
  init(path("gone.sfc").c_str());
  EXPECT_EQ(launcher_game_picture_height(model.get(), 350), 150.0f);
}

TEST_F(Cards, BrowseOffersTheSnesPatternsAndAppliesTheChoice) {
  init(nullptr);
  frame();
  g_answer = rom.c_str();
  press("/game_", "Browse For ROM");
  EXPECT_EQ(model->media_selected, 1);
  EXPECT_STREQ(model->media_path, rom.c_str());
  // Cancel and a refused type change nothing.
  const std::string text = write_text("notes.txt", "x");
  for (const char *answer : {(const char *)nullptr, text.c_str()}) {
    g_answer = answer;
    press("/game_", "Browse For ROM");
    EXPECT_STREQ(model->media_path, rom.c_str());
    EXPECT_EQ(g_launcher_picker.picker_open, 0);
  }
  ASSERT_EQ(g_warnings.size(), 1u);
  EXPECT_NE(g_warnings[0].find("That file type is not allowed for this picker."), std::string::npos);
}

TEST_F(Cards, BuiltInBrowserStartsBesideTheCurrentFile) {
  init(rom.c_str());
  env_.set("ZEVAZE_DISC_HINT", dir_);  // a folder: ignored
  g_launcher_dialog_ops = &kLauncherSdlDialogs;  // no display here: the browser opens
  if (launcher_native_file_picker_available()) GTEST_SKIP() << "a desktop dialog would open";
  launcher_request_file(model.get(), 0, NULL, NULL, 0, NULL, 0);
  EXPECT_EQ(g_launcher_picker.picker_open, 1);
  EXPECT_STREQ(g_launcher_picker.picker_title, "Select game file");
  // The file field holds the ROM's name, which means that file in the folder shown; once the
  // browser shows another folder it holds nothing.
  EXPECT_STREQ(g_launcher_picker.picker_selected, "game.sfc");
  EXPECT_STREQ(g_launcher_picker.picker_directory, dir_.c_str());
  EXPECT_EQ(launcher_picker_use_selected(model.get()), 1);
  EXPECT_STREQ(model->media_path, rom.c_str());
  launcher_request_file(model.get(), 0, NULL, NULL, 0, NULL, 0);
  ASSERT_EQ(mkdir(path("elsewhere").c_str(), 0755), 0);
  launcher_copy_text(g_launcher_picker.picker_directory, sizeof g_launcher_picker.picker_directory,
                     path("elsewhere").c_str());
  launcher_picker_enter_folder();
  EXPECT_STREQ(g_launcher_picker.picker_selected, "");
  model->media_path[0] = 0;
  launcher_request_file(model.get(), 0, "T", NULL, 0, NULL, 1);
  EXPECT_STREQ(g_launcher_picker.picker_selected, "");
  EXPECT_EQ(g_launcher_picker.picker_embedded, 1);
  EXPECT_NE(std::string(g_launcher_picker.picker_directory), "");
}

// ---- save rows ----

// The battery-save row reads "no save yet" and disables Clear exactly when this is 0.
TEST_F(Cards, SaveRowShowsNoSaveForAFolderOrAMissingFile) {
  mkdir(path("folder.srm").c_str(), 0755);
  EXPECT_EQ(launcher_save_file_exists(path("folder.srm").c_str()), 0);
  EXPECT_EQ(launcher_save_file_exists(path("missing.srm").c_str()), 0);
  EXPECT_EQ(launcher_save_file_exists(""), 0);
  const std::string save = write("save.srm", std::vector<uint8_t>(2048, 0));
  EXPECT_EQ(launcher_save_file_exists(save.c_str()), 1);
  EXPECT_STREQ(launcher_path_file_name("a/b\\c.srm"), "c.srm");
}

TEST_F(Cards, ImportFailureShowsTheHostsMessageAndKeepsTheSave) {
  char msg[1024];
  ASSERT_EQ(HovraSaveLocationSelect(dir_.c_str(), msg, sizeof msg), 1) << msg;
  const std::vector<uint8_t> kept(2048, 7);
  write("save.srm", kept);
  init(rom.c_str(), HovraSaveFile());
  frame();
  const std::string empty = write("empty.srm", {});
  g_answer = empty.c_str();
  press("/game_", "Import");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].kind, LAUNCHER_BOX_ERROR);
  EXPECT_EQ(g_boxes[0].title, "Save import failed");
  EXPECT_FALSE(g_boxes[0].text.empty());
  EXPECT_EQ(slurp(path("save.srm")), std::string(kept.begin(), kept.end()));
  // A file that would not load cleanly is refused, saying what is wrong with it.
  const std::string junk = write("junk.srm", std::vector<uint8_t>(2048, 9));
  g_answer = junk.c_str();
  press("/game_", "Import");
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1].title, "Save import failed");
  EXPECT_EQ(g_boxes[1].text, "The file " + junk + " is not a save of this game, or it is damaged: its battery RAM "
                             "does not check out. Nothing was changed.");
  EXPECT_EQ(slurp(path("save.srm")), std::string(kept.begin(), kept.end()));
  // A good file is imported and announced.
  const std::vector<uint8_t> good_bytes = clean_save(7000);
  const std::string good = write("good.srm", good_bytes);
  g_answer = good.c_str();
  press("/game_", "Import");
  ASSERT_EQ(g_boxes.size(), 3u);
  EXPECT_EQ(g_boxes[2].kind, LAUNCHER_BOX_INFO);
  EXPECT_EQ(g_boxes[2].text, "Save imported successfully. Press Play to load it.");
  EXPECT_EQ(slurp(path("save.srm")), std::string(good_bytes.begin(), good_bytes.end()));
}

// Clear asks first: Escape or Cancel keeps the save, Enter or Delete clears it (the clean save
// kept as save.srm.bak).
TEST_F(Cards, ClearAsksBeforeTheSaveGoes) {
  char msg[1024];
  ASSERT_EQ(HovraSaveLocationSelect(dir_.c_str(), msg, sizeof msg), 1) << msg;
  const std::vector<uint8_t> save = clean_save(9000);
  const std::string bytes(save.begin(), save.end());
  init(rom.c_str(), HovraSaveFile());
  const char *question = "Delete the current save?";
  auto key = [&](ImGuiKey k) {
    ImGui::GetIO().AddKeyEvent(k, true);
    frame();
    ImGui::GetIO().AddKeyEvent(k, false);
    frame();
  };
  const struct {
    const char *name;
    ImGuiKey key;        // ImGuiKey_None: the button
    const char *button;  // in the question
    bool clears;
  } answers[] = {
      {"Escape", ImGuiKey_Escape, nullptr, false},
      {"Cancel", ImGuiKey_None, "Cancel", false},
      {"Enter", ImGuiKey_Enter, nullptr, true},
      {"Delete", ImGuiKey_None, "Delete", true},
  };
  for (const auto &a : answers) {
    SCOPED_TRACE(a.name);
    write("save.srm", save);
    unlink(path("save.srm.bak").c_str());
    frame();
    press("/game_", "Clear");
    ASSERT_NE(window_named(question), nullptr) << "the question is asked";
    EXPECT_EQ(slurp(path("save.srm")), bytes) << "nothing is cleared before the answer";
    frame();
    if (a.key != ImGuiKey_None) key(a.key);
    else press(question, a.button);
    EXPECT_EQ(window_named(question), nullptr) << "the answer closes the question";
    EXPECT_EQ(launcher_save_file_exists(path("save.srm").c_str()), a.clears ? 0 : 1);
    EXPECT_EQ(slurp(path("save.srm.bak")), a.clears ? bytes : "");
    EXPECT_TRUE(g_boxes.empty());
  }
  // The Enter that pressed Clear (keyboard navigation) does not also answer the question.
  write("save.srm", save);
  frame();
  ImGuiWindow *card = window_named("/game_");
  ASSERT_NE(card, nullptr);
  ImGui::GetIO().AddKeyEvent(ImGuiKey_Enter, true);
  ImGui::ActivateItemByID(ImHashStr("Clear", 0, card->ID));
  frame();
  ImGui::GetIO().AddKeyEvent(ImGuiKey_Enter, false);
  frame();
  EXPECT_NE(window_named(question), nullptr) << "still asked";
  EXPECT_EQ(slurp(path("save.srm")), bytes);
  key(ImGuiKey_Escape);
  EXPECT_EQ(window_named(question), nullptr);
}

// The question before Clear says what Clear will remove and where the copy stays, as the host
// tells it: save.srm itself, or, for a save.srm that is a link, the file the link leads to.
TEST_F(Cards, TheClearQuestionNamesWhatGoesAndWhereTheCopyStays) {
  char msg[1024];
  ASSERT_EQ(HovraSaveLocationSelect(dir_.c_str(), msg, sizeof msg), 1) << msg;
  const std::vector<uint8_t> save = clean_save(9000);
  init(rom.c_str(), HovraSaveFile());
  const char *question = "Delete the current save?";
  const std::string bak = path("save.srm.bak"), linked = path("outside/a.srm");
  const std::string back = "; Import brings it back.";
  const struct {
    const char *name;
    bool link;
    std::string told;
  } cases[] = {
      {"save.srm a file", false,
       "Clear removes the save " + path("save.srm") + " at once. A copy stays in the save folder as " + bak + back},
      {"save.srm a link", true,
       "Clear removes " + linked + ", the file save.srm leads to (the link stays), at once. A copy stays in the save "
       "folder as " + bak + back},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    unlink(path("save.srm").c_str());
    unlink(bak.c_str());
    system(("rm -rf '" + path("outside") + "'").c_str());
    if (c.link) {
      ASSERT_EQ(mkdir(path("outside").c_str(), 0755), 0);
      write("outside/a.srm", save);
      ASSERT_EQ(symlink(linked.c_str(), path("save.srm").c_str()), 0);
    } else {
      write("save.srm", save);
    }
    frame();
    press("/game_", "Clear");
    ASSERT_NE(window_named(question), nullptr);
    const std::string text = frame_text();
    EXPECT_NE(text.find(c.told), std::string::npos) << text;
    press(question, "Delete");
    EXPECT_EQ(window_named(question), nullptr);
    EXPECT_EQ(slurp(bak), std::string(save.begin(), save.end())) << "the copy is where the question said";
    EXPECT_FALSE(launcher_save_file_exists(path("save.srm").c_str()));
  }
}

TEST_F(Cards, SaveFolderChoiceFailureKeepsTheFolder) {
  init(rom.c_str(), HovraSaveFile());
  frame();
  g_answer = "/no/such/folder";
  press("/game_", "Browse##savefolder");
  ASSERT_FALSE(g_boxes.empty());
  EXPECT_EQ(g_boxes.back().title, "Cannot select save folder");
  EXPECT_EQ(HovraSaveIsDefault(), 1);
  g_boxes.clear();
  // A folder that cannot be written is refused with its name and the reason (made to fail here:
  // the tests run as root); nothing changes.
  g_answer = dir_.c_str();
  FaultInstall(kFaultOpen, 1, EACCES, "save.srm.write-test");
  press("/game_", "Browse##savefolder");
  FaultUninstall();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "Cannot select save folder");
  EXPECT_EQ(g_boxes[0].text, "Saves cannot be written in " + dir_ +
                                 ": Permission denied. Choose a folder you can write to; the save folder is unchanged.");
  EXPECT_EQ(HovraSaveIsDefault(), 1);
  EXPECT_EQ(access(path("config.ini").c_str(), F_OK), -1) << "config.ini is not written";
  g_boxes.clear();
  press("/game_", "Browse##savefolder");
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_STREQ(HovraSaveDirectory(), dir_.c_str());
  press("/game_", "Default##savefolder");
  EXPECT_EQ(HovraSaveIsDefault(), 1);
}

// Without a desktop dialog, Import and the save folder's Browse open the built-in browser (as
// Browse For ROM does): Import for the battery-save types, Browse choosing a folder; what the
// browser delivers goes the way of the dialog's answer.
TEST_F(Cards, SaveButtonsFallBackToTheBuiltInBrowser) {
  g_launcher_dialog_ops = &kLauncherSdlDialogs;
  if (launcher_native_file_picker_available()) GTEST_SKIP() << "a desktop dialog would open";
  std::string saves;
  ASSERT_NO_FATAL_FAILURE(choose_save_folder("saves", &saves));
  init(rom.c_str(), HovraSaveFile());
  frame();
  launcher_picker_state &s = g_launcher_picker;

  press("/game_", "Import");
  ASSERT_EQ(s.picker_open, 1);
  EXPECT_EQ(s.picker_folder, 0);
  EXPECT_EQ(s.picker_kind, 4);
  EXPECT_STREQ(s.picker_title, "Import SRAM save");
  EXPECT_EQ(s.picker_pattern_count, 0) << "every file is offered: the host judges what it holds";
  EXPECT_STREQ(s.picker_directory, saves.c_str());  // it starts in the save folder
  // A file of any name reaches the host, which refuses what is no save; a battery save is
  // imported.
  const std::string text = write_text("notes.txt", "x");
  launcher_copy_text(s.picker_selected, sizeof s.picker_selected, text.c_str());
  EXPECT_EQ(launcher_picker_use_selected(model.get()), 1);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "Save import failed");
  g_boxes.clear();
  press("/game_", "Import");
  ASSERT_EQ(s.picker_open, 1);
  const std::vector<uint8_t> good_bytes = clean_save(7000);
  const std::string good = write("good.sav", good_bytes);
  launcher_copy_text(s.picker_selected, sizeof s.picker_selected, good.c_str());
  EXPECT_EQ(launcher_picker_use_selected(model.get()), 1);
  EXPECT_EQ(s.picker_open, 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "Save imported");
  EXPECT_EQ(slurp(saves + "/save.srm"), std::string(good_bytes.begin(), good_bytes.end()));

  // Browse: folders only; a folder that is gone is refused, an existing one becomes the folder.
  const std::string other = path("other");
  ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
  frame();
  press("/game_", "Browse##savefolder");
  ASSERT_EQ(s.picker_open, 1);
  EXPECT_EQ(s.picker_folder, 1);
  EXPECT_EQ(s.picker_kind, 5);
  EXPECT_STREQ(s.picker_title, "Select Hovra save folder");
  launcher_picker_set_folder(dir_.c_str());
  ASSERT_EQ(launcher_picker_refresh(0.0), 2);  // "other" and "saves"; none of the files
  EXPECT_STREQ(launcher_picker_shown_path(0), other.c_str());
  EXPECT_STREQ(launcher_picker_shown_path(1), saves.c_str());
  launcher_copy_text(s.picker_directory, sizeof s.picker_directory, path("gone").c_str());
  EXPECT_EQ(launcher_picker_use_selected(model.get()), 0);
  EXPECT_STREQ(s.picker_message, "That folder does not exist or cannot be opened.");
  EXPECT_STREQ(HovraSaveDirectory(), saves.c_str());
  launcher_copy_text(s.picker_directory, sizeof s.picker_directory, other.c_str());
  EXPECT_EQ(launcher_picker_use_selected(model.get()), 1);
  EXPECT_EQ(s.picker_open, 0);
  EXPECT_STREQ(HovraSaveDirectory(), other.c_str());
  EXPECT_EQ(g_boxes.size(), 1u);
}

// The save folder's Browse with the default, relative folder: the browser shows it as a full
// path, and Up goes to the folder that holds it.
TEST_F(Cards, SaveFolderBrowserUpLeavesARelativeFolder) {
  g_launcher_dialog_ops = &kLauncherSdlDialogs;
  if (launcher_native_file_picker_available()) GTEST_SKIP() << "a desktop dialog would open";
  ASSERT_EQ(mkdir("saves", 0755), 0);  // in the current folder, the fixture's
  init(rom.c_str(), HovraSaveFile());
  ASSERT_EQ(HovraSaveIsDefault(), 1);
  frame();
  press("/game_", "Browse##savefolder");
  launcher_picker_state &s = g_launcher_picker;
  ASSERT_EQ(s.picker_open, 1);
  EXPECT_EQ(std::string(s.picker_directory), dir_ + "/saves");
  launcher_picker_up();
  EXPECT_EQ(std::string(s.picker_directory), dir_);
}

// A save folder as long as the save page takes: Import's browser and the folder's Browse open
// in it, its entries are listed, and the backup picked there by its name is imported, the box
// naming the recovery copy kept in that folder whole.
TEST_F(Cards, ImportAndBrowseOpenInALongSaveFolder) {
  g_launcher_dialog_ops = &kLauncherSdlDialogs;
  if (launcher_native_file_picker_available()) GTEST_SKIP() << "a desktop dialog would open";
  std::string saves = dir_;
  while (saves.size() < kHovraSaveFolderMax) {
    saves += "/" + std::string(std::min<size_t>(120, kHovraSaveFolderMax - saves.size() - 1), 's');
    ASSERT_EQ(mkdir(saves.c_str(), 0755), 0) << saves.size();
  }
  ASSERT_EQ(saves.size(), (size_t)kHovraSaveFolderMax);
  char msg[1024];
  ASSERT_EQ(HovraSaveLocationSelect(saves.c_str(), msg, sizeof msg), 1) << msg;
  const std::vector<uint8_t> old_bytes = clean_save(9000), new_bytes = clean_save(7000);
  write((saves + "/save.srm").substr(dir_.size() + 1), old_bytes);
  write((saves + "/save.srm.bak").substr(dir_.size() + 1), new_bytes);
  init(rom.c_str(), HovraSaveFile());
  frame();
  launcher_picker_state &s = g_launcher_picker;
  press("/game_", "Browse##savefolder");
  ASSERT_EQ(s.picker_open, 1);
  EXPECT_EQ(std::string(s.picker_directory), saves);
  launcher_picker_reset();
  frame();
  press("/game_", "Import");
  ASSERT_EQ(s.picker_open, 1);
  EXPECT_EQ(std::string(s.picker_directory), saves);
  ASSERT_EQ(launcher_picker_refresh(0.0), 2);
  EXPECT_EQ(std::string(launcher_picker_shown_path(1)), saves + "/save.srm.bak");
  launcher_copy_text(s.picker_selected, sizeof s.picker_selected, "save.srm.bak");  // as a click puts it
  g_boxes.clear();
  EXPECT_EQ(launcher_picker_use_selected(model.get()), 1);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "Save imported");
  EXPECT_EQ(g_boxes[0].text, "Save imported successfully. The save it replaced is kept as " + saves +
                                 "/save.srm.recovery-0. Press Play to load it.");
  EXPECT_EQ(slurp(saves + "/save.srm"), std::string(new_bytes.begin(), new_bytes.end()));
}

// The backup and the recovery copies the page keeps are brought back through Import in the
// built-in browser, which offers them beside save.srm; the backup stays what it was.
TEST_F(Cards, BackupAndRecoveryCopyComeBackThroughImport) {
  g_launcher_dialog_ops = &kLauncherSdlDialogs;
  if (launcher_native_file_picker_available()) GTEST_SKIP() << "a desktop dialog would open";
  std::string saves;
  ASSERT_NO_FATAL_FAILURE(choose_save_folder("saves", &saves));
  const std::vector<uint8_t> a = clean_save(9000), b = clean_save(8000), c = clean_save(7000);
  write("saves/save.srm", a);
  write("saves/save.srm.bak", b);
  write("saves/save.srm.recovery-0", c);
  init(rom.c_str(), HovraSaveFile());
  frame();
  launcher_picker_state &s = g_launcher_picker;
  press("/game_", "Import");
  ASSERT_EQ(s.picker_open, 1);
  EXPECT_STREQ(s.picker_directory, saves.c_str());
  ASSERT_EQ(launcher_picker_refresh(0.0), 3) << "all three are offered";
  EXPECT_EQ(std::string(launcher_picker_shown_path(0)), saves + "/save.srm");
  EXPECT_EQ(std::string(launcher_picker_shown_path(1)), saves + "/save.srm.bak");
  EXPECT_EQ(std::string(launcher_picker_shown_path(2)), saves + "/save.srm.recovery-0");
  auto bytes = [](const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); };
  launcher_copy_text(s.picker_selected, sizeof s.picker_selected, launcher_picker_shown_path(1));
  EXPECT_EQ(launcher_picker_use_selected(model.get()), 1);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "Save imported");
  EXPECT_EQ(g_boxes[0].text, "Save imported successfully. The save it replaced is kept as " + saves +
                                 "/save.srm.recovery-1. Press Play to load it.");
  EXPECT_EQ(slurp(saves + "/save.srm"), bytes(b));
  EXPECT_EQ(slurp(saves + "/save.srm.bak"), bytes(b)) << "the backup is kept";
  EXPECT_EQ(slurp(saves + "/save.srm.recovery-1"), bytes(a));
  // A recovery copy the same way.
  frame();
  press("/game_", "Import");
  ASSERT_EQ(s.picker_open, 1);
  launcher_copy_text(s.picker_selected, sizeof s.picker_selected, (saves + "/save.srm.recovery-0").c_str());
  EXPECT_EQ(launcher_picker_use_selected(model.get()), 1);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1].text, "Save imported successfully. Press Play to load it.");
  EXPECT_EQ(slurp(saves + "/save.srm"), bytes(c));
  EXPECT_EQ(slurp(saves + "/save.srm.bak"), bytes(b));
  // And the current save itself changes nothing, and says so.
  frame();
  press("/game_", "Import");
  launcher_copy_text(s.picker_selected, sizeof s.picker_selected, (saves + "/save.srm").c_str());
  EXPECT_EQ(launcher_picker_use_selected(model.get()), 1);
  ASSERT_EQ(g_boxes.size(), 3u);
  EXPECT_EQ(g_boxes[2].title, "Save unchanged");
  EXPECT_EQ(g_boxes[2].text, "The file " + saves + "/save.srm is the current save already. Nothing was changed.");
  EXPECT_EQ(slurp(saves + "/save.srm"), bytes(c));
}

// Without a verified ROM the page cannot judge a save against the game: it says so, keeps the
// save it replaces as a recovery copy rather than the backup, and tells what to do next instead
// of pressing Play. A ROM chosen with Browse For ROM in the same run is the one judged against.
TEST_F(Cards, WithoutAVerifiedRomThePageSaysWhatItCouldNotCheck) {
  std::string saves;
  ASSERT_NO_FATAL_FAILURE(choose_save_folder("saves", &saves));
  const std::vector<uint8_t> a = clean_save(9000), b = clean_save(8000), c = clean_save(7000);
  auto bytes = [](const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); };
  write("saves/save.srm", a);
  init(nullptr, HovraSaveFile());
  ASSERT_EQ(launcher_model_rom_verified(model.get()), 0);
  frame();
  const std::string pick_b = write("b.srm", b);
  g_answer = pick_b.c_str();
  press("/game_", "Import");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "Save imported");
  EXPECT_EQ(g_boxes[0].text,
            "Save imported, but it could not be checked against the game: no verified ROM of the game is selected. "
            "The save it replaced is kept as " + saves + "/save.srm.recovery-0. Choose the game's ROM with Browse "
            "For ROM; Play loads the save once the ROM is verified.");
  EXPECT_EQ(g_boxes[0].text.find("Press Play"), std::string::npos);
  EXPECT_EQ(slurp(saves + "/save.srm.recovery-0"), bytes(a));
  EXPECT_EQ(access((saves + "/save.srm.bak").c_str(), F_OK), -1);
  // A zero-filled file is no save.
  const std::string zeros = write("zeros.srm", std::vector<uint8_t>(2048, 0));
  g_answer = zeros.c_str();
  press("/game_", "Import");
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1].title, "Save import failed");
  EXPECT_EQ(g_boxes[1].text, "The file " + zeros + " holds no save: its battery RAM is all $00. Nothing was changed.");
  EXPECT_EQ(slurp(saves + "/save.srm"), bytes(b));
  // The ROM chosen now is the one the next import is judged against.
  launcher_model_set_rom(model.get(), rom.c_str());
  ASSERT_EQ(launcher_model_rom_verified(model.get()), 1);
  frame();
  const std::string pick_c = write("c.srm", c);
  g_answer = pick_c.c_str();
  press("/game_", "Import");
  ASSERT_EQ(g_boxes.size(), 3u);
  EXPECT_EQ(g_boxes[2].text, "Save imported successfully. Press Play to load it.");
  EXPECT_EQ(slurp(saves + "/save.srm.bak"), bytes(b)) << "judged clean against the game: the backup";
  EXPECT_EQ(slurp(saves + "/save.srm"), bytes(c));
}

// The page's messages name the files they are about whole, in a save folder of 1,500
// characters too: the recovery copies Import and Clear keep with no verified ROM.
TEST_F(Cards, SaveMessagesOfALongFolderNameTheFileWhole) {
  std::string folder = dir_;
  while (folder.size() < 1500) {
    folder += "/" + std::string(std::min<size_t>(99, 1499 - folder.size()), 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  }
  char msg[1024];
  ASSERT_EQ(HovraSaveLocationSelect(folder.c_str(), msg, sizeof msg), 1) << msg;
  write(folder.substr(dir_.size() + 1) + "/save.srm", clean_save(9000));
  init(nullptr, HovraSaveFile());
  frame();
  const std::string pick = write("b.srm", clean_save(8000));
  g_answer = pick.c_str();
  press("/game_", "Import");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text,
            "Save imported, but it could not be checked against the game: no verified ROM of the game is selected. "
            "The save it replaced is kept as " + folder + "/save.srm.recovery-0. Choose the game's ROM with Browse "
            "For ROM; Play loads the save once the ROM is verified.");
  frame();
  press("/game_", "Clear");
  frame();
  press("Delete the current save?", "Delete");
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1].title, "Save cleared");
  EXPECT_EQ(g_boxes[1].text, "The save was cleared. No verified ROM of the game is selected to check it, so it is kept as " +
                                 folder + "/save.srm.recovery-1.");
}

// A save folder that cannot take a save is told on the game card, with the folder and the
// reason, before the game's first save would fail; choosing it again once mended clears it.
TEST_F(Cards, UnwritableSaveFolderShowsOnTheCard) {
  std::string chosen;
  ASSERT_NO_FATAL_FAILURE(choose_save_folder("chosen", &chosen));
  init(rom.c_str(), HovraSaveFile());
  const std::string told = "Saves cannot be written in " + chosen + ": No space left on device. Press Browse to "
                           "choose another folder or Default to use the default one.";
  FaultInstall(kFaultWrite, 1, ENOSPC);
  const std::string text = frame_text();
  FaultUninstall();
  EXPECT_NE(text.find(told), std::string::npos) << text;
  EXPECT_NE(frame_text().find(told), std::string::npos) << "checked once, told on every frame";
  g_answer = chosen.c_str();
  press("/game_", "Browse##savefolder");
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(frame_text().find("Saves cannot be written"), std::string::npos);
}

// ---- controller card ----

// "connected" only for a device that is there: a gamepad source without its pad says so.
TEST_F(Cards, ControllerCardSaysConnectedOnlyForAnAttachedDevice) {
  init(rom.c_str());
  const int saved_count = g_launcher_pad_count;
  launcher_pad_snapshot pad = {};
  pad.instance_id = 7;
  snprintf(pad.guid, sizeof pad.guid, "%s", "03000000aaaa");
  struct {
    const char *what;
    int source, pads, id;
    const char *guid, *status;
    int present;
  } cases[] = {
      {"no source", 0, 1, 0, "", "not assigned", 0},
      {"keyboard", 1, 0, 0, "", "keyboard", 1},
      {"gamepad, none attached", 2, 0, 0, "", "not attached", 0},
      {"gamepad, any pad will do", 2, 1, 0, "", "connected", 1},
      {"gamepad by instance, that pad attached", 2, 1, 7, "", "connected", 1},
      {"gamepad by instance, another pad attached", 2, 1, 8, "", "not attached", 0},
      {"gamepad by GUID, that pad attached", 2, 1, 0, "03000000aaaa", "connected", 1},
      {"gamepad by GUID, another pad attached", 2, 1, 0, "03000000bbbb", "not attached", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    model->settings.player_source[0] = c.source;
    model->pad_instance_ids[0] = c.id;
    snprintf(model->settings.pad_guid[0], sizeof model->settings.pad_guid[0], "%s", c.guid);
    g_launcher_pads[0] = pad;
    g_launcher_pad_count = c.pads;
    int present = -1;
    EXPECT_STREQ(launcher_player_device_status(model.get(), 0, &present), c.status);
    EXPECT_EQ(present, c.present);
  }
  g_launcher_pad_count = saved_count;
}

TEST_F(Cards, ControllerCardColumns) {
  float w = 0;
  EXPECT_EQ(launcher_controller_columns(1, 250, 10, &w), 1);
  EXPECT_EQ(w, 250.0f);
  EXPECT_EQ(launcher_controller_columns(4, 1000, 10, &w), 3);
  EXPECT_NEAR(w, (1000 - 20) / 3.0f, 0.01);
  EXPECT_EQ(launcher_controller_columns(12, 5000, 10, &w), 8);
}

TEST_F(Cards, ControllerCardShowsThePlayersAndConfigureOpensThePage) {
  draw = launcher_panel_controller_draw;
  init(rom.c_str());
  frame();
  EXPECT_NE(window_named("/player0_"), nullptr);
  EXPECT_EQ(window_named("/player1_"), nullptr);  // this host declares one player
  ImGuiWindow *card = window_named("/player0_");
  press("/player0_", "Configure", {int_id(card->ID, 0)});
  EXPECT_EQ(model->view, 2);
  EXPECT_EQ(model->config_player, 0);
  model->controller_card_hidden = 1;
  frame();
  EXPECT_EQ(window_named("/player0_"), nullptr);
}

// ---- settings cards ----

TEST_F(Cards, VideoCardEditsTheExtraRecordAndTheBlock) {
  draw = launcher_panel_video_draw;
  init(rom.c_str());
  HovraExtraSettings *x = HovraLauncherExtraSettings();
  *x = HovraExtraSettings{7, -3, 0};  // out of range: clamped before use
  frame();
  EXPECT_EQ(x->widescreen, 2);
  EXPECT_EQ(x->visual_style, 0);
  press("/disp_", "##fps");
  EXPECT_EQ(x->show_fps, 1);
  press("/disp_", "##fullscreen");
  EXPECT_EQ(model->settings.fullscreen, 1);
  press("/disp_", "##linear");
  EXPECT_EQ(model->settings.linear_filter, 1);
  *x = HovraExtraSettings{0, 0, 0};
}

TEST_F(Cards, HotkeysCardCapturesTheFpsKey) {
  draw = launcher_panel_hotkeys_draw;
  init(rom.c_str());
  launcher_copy_text(model->hotkey_labels[9], 32, "F3");
  frame();
  ImGuiWindow *w = window_named("/hotkeys_");
  ASSERT_NE(w, nullptr);
  press("/hotkeys_", "F3##fps_binding", {str_id(w->ID, "hovra_hotkeys")});
  EXPECT_EQ(model->hotkey_capture, 1);
  EXPECT_EQ(model->hotkey_index, 9);
  // While capturing the label reads "[ press... ]"; a capture of another index does not.
  press("/hotkeys_", "[ press... ]##fps_binding", {str_id(w->ID, "hovra_hotkeys")});
  EXPECT_EQ(model->hotkey_index, 9);
}

TEST_F(Cards, AudioCardFillsItsColumnWithoutDevices) {
  draw = launcher_panel_audio_draw;
  init(rom.c_str());
  frame();
  ImGuiWindow *w = window_named("/audio_");
  ASSERT_NE(w, nullptr);
  EXPECT_GT(w->Size.y, 700.0f);
  press("/audio_", "+", {str_id(w->ID, "vol")});
  EXPECT_EQ(model->settings.volume, 5);
  const char *devices[] = {"Speakers", ""};
  model->audio_device_names = devices;
  model->audio_device_count = 2;
  frame();
  EXPECT_LT(window_named("/audio_")->Size.y, 400.0f);
  launcher_model_set_audio_device(model.get(), "Speakers");
  EXPECT_STREQ(launcher_model_audio_device_label(model.get()), "Speakers");
  launcher_model_set_audio_device(model.get(), NULL);
  EXPECT_STREQ(launcher_model_audio_device_label(model.get()), "(system default)");
}

// ---- controller page ----

TEST_F(Cards, ControllerPageSectionsBySource) {
  draw = launcher_controller_page;
  init(rom.c_str());
  load_binds();
  struct {
    int source;
    bool binds;
  } cases[] = {{1, true}, {2, false}, {0, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.source);
    model->settings.player_source[0] = c.source;
    frame();
    frame();
    EXPECT_NE(window_named("/cfg_src_"), nullptr);
    EXPECT_EQ(window_named("/cfg_binds_") != nullptr, c.binds);
    EXPECT_EQ(window_named("/cfg_mouse_"), nullptr);
    EXPECT_EQ(window_named("/cfg_motion_"), nullptr);
  }
  model->bindings_hidden = 1;
  model->settings.player_source[0] = 1;
  frame();
  frame();
  EXPECT_EQ(window_named("/cfg_binds_"), nullptr);
}

TEST_F(Cards, KeyCaptureWritesKeybindsAtOnce) {
  draw = launcher_controller_page;
  init(rom.c_str());
  load_binds();
  EXPECT_EQ(launcher_model_active_button_count(model.get(), 0), 12);
  frame();
  ImGuiWindow *w = window_named("/cfg_binds_");
  ASSERT_NE(w, nullptr);
  const ImGuiID table = str_id(w->ID, "binds");
  char label[64];
  snprintf(label, sizeof label, "%s##key", model->bind_labels[0][0][4]);  // A
  press("/cfg_binds_", label, {int_id(table, 4)});
  ASSERT_EQ(model->capturing, 1);
  EXPECT_EQ(model->capture_index, 4);
  launcher_capture_event e = {};
  e.kind = LAUNCHER_EV_KEY_DOWN;
  e.scancode = 16;  // M
  e.keycode = 'm';
  ASSERT_EQ(launcher_capture_handle(model.get(), &e), 1);
  EXPECT_EQ(model->capturing, 0);
  EXPECT_STREQ(model->bind_labels[0][0][4], launcher_bind_code_label(16));
  EXPECT_NE(slurp(path("keybinds.ini")).find(launcher_bind_code_label(16)), std::string::npos);
}

TEST_F(Cards, SecondPlayersPageBindsTheSecondPlayer) {
  draw = launcher_controller_page;
  init(rom.c_str());
  load_binds();
  launcher_model_open_config(model.get(), 1);
  model->settings.player_source[1] = 1;
  frame();
  ImGuiWindow *w = window_named("/cfg_binds_");
  ASSERT_NE(w, nullptr);
  char label[64];
  snprintf(label, sizeof label, "%s##key", model->bind_labels[0][1][0]);
  press("/cfg_binds_", label, {int_id(str_id(w->ID, "binds"), 0)});
  ASSERT_EQ(model->capturing, 1);
  launcher_capture_event e = {};
  e.kind = LAUNCHER_EV_KEY_DOWN;
  e.scancode = 12;  // I
  ASSERT_EQ(launcher_capture_handle(model.get(), &e), 1);
  EXPECT_STREQ(model->bind_labels[0][1][0], launcher_bind_code_label(12));
  EXPECT_STRNE(model->bind_labels[0][0][0], launcher_bind_code_label(12));
}

TEST_F(Cards, HostShortcutsAndZapperSections) {
  draw = launcher_controller_page;
  init(rom.c_str());
  static const char *const names[] = {"Rewind", "Fast forward"};
  model->assist_binds_offered = 1;
  model->assist_bind_names = names;
  model->assist_bind_count = 2;
  model->settings.assist_keys[0] = 0;
  model->zapper_offered = 1;
  width = 1100;
  frame();
  frame();
  ImGuiWindow *w = window_named("/cfg_assist_binds_");
  ASSERT_NE(w, nullptr);
  EXPECT_NE(window_named("/cfg_zapper_"), nullptr);
  const ImGuiID row0 = int_id(str_id(w->ID, "controller_assist_binds"), 0);
  press("/cfg_assist_binds_", "(unbound)##k", {row0});
  EXPECT_EQ(model->capturing, 1);
  EXPECT_EQ(model->assist_capture, 1);
  EXPECT_EQ(model->capture_pad, 0);
  launcher_capture_event e = {};
  e.kind = LAUNCHER_EV_KEY_DOWN;
  e.scancode = 21;
  ASSERT_EQ(launcher_capture_handle(model.get(), &e), 1);
  EXPECT_EQ(model->settings.assist_keys[0], 21);
  // The key table shows scancode names from the settings block in this mode.
  model->settings.key_codes[0][0] = 0;
  frame();
  ImGuiWindow *b = window_named("/cfg_binds_");
  ASSERT_NE(b, nullptr);
  press("/cfg_binds_", "(unbound)##key", {int_id(str_id(b->ID, "binds"), 0)});
  EXPECT_EQ(model->capture_index, 0);
  launcher_model_cancel_capture(model.get());
  // The Zapper's mouse aim is flipped and written to the key-binds file.
  load_binds();
  const int before = model->zapper_mouse_aim;
  press("/cfg_zapper_", "Mouse acts as the Zapper");
  EXPECT_NE(model->zapper_mouse_aim, before);
  EXPECT_NE(slurp(path("keybinds.ini")).find("[zapper]"), std::string::npos);
}

TEST_F(Cards, BindTableColumnsByWidth) {
  EXPECT_EQ(launcher_bind_table_columns(600, 240), 2);
  EXPECT_EQ(launcher_bind_table_columns(1000, 240), 4);
  EXPECT_EQ(launcher_bind_table_columns(100, 240), 1);
  EXPECT_EQ(launcher_bind_table_columns(5000, 240), 4);
}

TEST_F(Cards, DeadzoneStepsByFiveWithinBounds) {
  draw = launcher_controller_page;
  init(rom.c_str());
  frame();
  ImGuiWindow *w = window_named("/cfg_src_");
  ASSERT_NE(w, nullptr);
  model->settings.deadzone_pct[0] = 100;
  press("/cfg_src_", "+", {str_id(w->ID, "dz")});
  EXPECT_EQ(model->settings.deadzone_pct[0], 100);
  press("/cfg_src_", "-", {str_id(w->ID, "dz")});
  EXPECT_EQ(model->settings.deadzone_pct[0], 95);
}

// ---- psx gamepad naming and the keyboard profile ----

const char kPadGuid[] = "03000000de280000ff11000001000000";

TEST_F(Cards, PsxGamepadRenameAndDelete) {
  draw = launcher_controller_page;
  init_psx();
  width = 900;
  // On the keyboard both buttons are disabled.
  model->settings.player_source[0] = 1;
  snprintf(model->settings.pad_guid[0], sizeof model->settings.pad_guid[0], "%s", kPadGuid);
  frame();
  press("/cfg_src_", "Rename Gamepad");
  EXPECT_EQ(window_named("Rename Gamepad"), nullptr);
  press("/cfg_src_", "Delete Gamepad");
  EXPECT_EQ(model->settings.player_source[0], 1);
  EXPECT_STREQ(model->settings.pad_guid[0], kPadGuid);
  // A gamepad player with a GUID but no name is named before the page draws.
  launcher_model_set_source(model.get(), 0, 2, 0, NULL, kPadGuid);
  model->pad_names[0][0] = 0;
  frame();
  char fallback[64];
  launcher_psx_fallback_pad_name(kPadGuid, fallback, sizeof fallback);
  EXPECT_STREQ(model->pad_names[0], fallback);
  // Cancel closes the popup without a rename.
  press("/cfg_src_", "Rename Gamepad");
  ASSERT_NE(window_named("Rename Gamepad"), nullptr);
  press("Rename Gamepad", "Cancel");
  EXPECT_EQ(window_named("Rename Gamepad"), nullptr);
  EXPECT_EQ(launcher_binds_psx_name_is_custom(kPadGuid), 0);
  // The edit starts from the current name; OK stores the edited one as the user's choice.
  press("/cfg_src_", "Rename Gamepad");
  ASSERT_NE(window_named("Rename Gamepad"), nullptr);
  ImGui::ActivateItemByID(str_id(window_named("Rename Gamepad")->ID, "##rename_pad"));
  frame();
  ImGuiInputTextState *edit = ImGui::GetInputTextState(ctx->ActiveId);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(std::string(edit->TextA.Data, (size_t)edit->TextLen), fallback);
  ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, true);
  ImGui::GetIO().AddKeyEvent(ImGuiKey_A, true);
  frame();
  ImGui::GetIO().AddKeyEvent(ImGuiKey_A, false);
  ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, false);
  ImGui::GetIO().AddInputCharactersUTF8("Left hand");
  frame();
  press("Rename Gamepad", "OK");
  EXPECT_EQ(window_named("Rename Gamepad"), nullptr);
  EXPECT_EQ(launcher_binds_psx_name_is_custom(kPadGuid), 1);
  EXPECT_STREQ(model->pad_names[0], "Left hand");
  EXPECT_EQ(launcher_binds_psx_known_count(), 1);
  // Delete forgets the profile and sends the player to the keyboard.
  press("/cfg_src_", "Delete Gamepad");
  EXPECT_EQ(model->settings.player_source[0], 1);
  EXPECT_STREQ(model->settings.pad_guid[0], "");
  EXPECT_EQ(launcher_binds_psx_known_count(), 0);
}

TEST_F(Cards, PsxSaveProfileShowsTheNoticeForTwoAndAHalfSeconds) {
  draw = launcher_controller_page;
  init_psx();
  width = 1100;
  model->settings.player_source[0] = 1;
  unlink(kb_path.c_str());
  frame();
  frame();
  ImGuiWindow *w = window_named("/cfg_binds_");
  ASSERT_NE(w, nullptr);
  const float plain = w->ContentSize.y;
  press("/cfg_binds_", "Save Profile");
  struct stat st;
  EXPECT_EQ(stat(kb_path.c_str(), &st), 0);  // the keyboard profile is written
  w = window_named("/cfg_binds_");
  EXPECT_GT(w->ContentSize.y, plain);  // the notice line
  dt = 2.0f;
  frame();
  EXPECT_GT(window_named("/cfg_binds_")->ContentSize.y, plain);
  dt = 0.6f;
  frame();
  frame();
  EXPECT_EQ(window_named("/cfg_binds_")->ContentSize.y, plain);
}

// ---- netplay seat in player 1's card ----

struct FakeNetplay {
  int match_ok, match_seat;
  const char *session, *own_name;
  std::vector<launcher_lobby_member> members;
} g_np;

int np_get_match(void *, void *out) {
  launcher_netplay_match *d = static_cast<launcher_netplay_match *>(out);
  snprintf(d->session, sizeof d->session, "%s", g_np.session);
  d->local_seat = g_np.match_seat;
  return g_np.match_ok;
}
const char *np_player_name(void *) { return g_np.own_name; }
int np_member_count(void *) { return (int)g_np.members.size(); }
int np_get_member(void *, int i, void *out) {
  if (i < 0 || i >= (int)g_np.members.size()) return 0;
  *static_cast<launcher_lobby_member *>(out) = g_np.members[(size_t)i];
  return 1;
}

launcher_lobby_member member(int seat, const char *name) {
  launcher_lobby_member m = {};
  m.seat = seat;
  snprintf(m.name, sizeof m.name, "%s", name);
  return m;
}

TEST_F(Cards, NetplaySeatOfPlayerOne) {
  init(rom.c_str());
  EXPECT_EQ(launcher_controller_local_seat(model.get()), 0);  // no service
  launcher_netplay_service svc = {};
  svc.get_match = np_get_match;
  svc.get_player_name = np_player_name;
  svc.member_count = np_member_count;
  svc.get_member = np_get_member;
  model->netplay_service = &svc;
  const std::vector<launcher_lobby_member> lobby = {member(0, "ann"), member(2, "bo"),
                                                    member(-1, "cy")};
  struct {
    const char *what;
    int match_ok, match_seat;
    const char *session, *player_name, *own_name;
    int seat;
  } cases[] = {
      {"the running match's seat wins", 1, 3, "s1", "bo", "", 3},
      {"a match without a seat: the member's", 1, -1, "s1", "bo", "", 2},
      {"no match reported: the member's", 0, 3, "s1", "bo", "", 2},
      {"an empty session is no match", 1, 3, "", "bo", "", 2},
      {"the service's name when ours is empty", 0, 0, "", "", "ann", 0},
      {"a member without a seat: its place", 0, 0, "", "cy", "", 2},
      {"no member of that name", 0, 0, "", "dee", "", 0},
      {"no name at all", 0, 0, "", "", nullptr, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    g_np = {c.match_ok, c.match_seat, c.session, c.own_name, lobby};
    snprintf(model->settings.player_name, sizeof model->settings.player_name, "%s", c.player_name);
    EXPECT_EQ(launcher_controller_local_seat(model.get()), c.seat);
  }
  // The card draws with the service attached (the title holds the seat).
  draw = launcher_panel_controller_draw;
  model->netplay_enabled = 1;
  g_np = {1, 1, "s1", "", lobby};
  frame();
  EXPECT_NE(window_named("/player0_"), nullptr);
  model->netplay_service = nullptr;
}

TEST_F(Cards, GamepadBindingLabels) {
  char out[48];
  for (int code : {0, -5, 1000}) {
    launcher_binding_label(code, out);
    EXPECT_STREQ(out, "(unbound)") << code;
  }
  launcher_binding_label(1, out);
  EXPECT_STREQ(out, launcher_gamepad_button_name(0));
  launcher_binding_label(1003, out);
  EXPECT_EQ(std::string(out), std::string(launcher_gamepad_button_name(0)) + " + " +
                                  launcher_gamepad_button_name(1));
  launcher_binding_label(101, out);
  const std::string plus = out;
  launcher_binding_label(100, out);
  ASSERT_FALSE(plus.empty());
  EXPECT_EQ(plus.back(), '+');
  EXPECT_EQ(std::string(out), plus.substr(0, plus.size() - 1) + "-");
  // Out-of-range codes never read past the names; a long chord is cut to 47 characters.
  launcher_binding_label(0x7fffffff, out);
  EXPECT_LE(strlen(out), 47u);
  EXPECT_STREQ(launcher_gamepad_button_name(4), "select");
  EXPECT_STREQ(launcher_gamepad_button_name(9), "l1");
  EXPECT_STREQ(launcher_gamepad_button_name(10), "r1");
  EXPECT_STREQ(launcher_gamepad_button_name(7), "l3");
  EXPECT_STREQ(launcher_gamepad_button_name(-9), "button");
}

}  // namespace
