// The built-in file browser in a temporary folder: what it lists, in which order, what its
// patterns accept, its folder moves and complaints, and how "Use selected file" delivers by kind.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher/app/launcher_app.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "tests/launcher/launcher_model_fixture.h"
#include "tests/launcher/launcher_page_context.h"

namespace {

struct Browser : lmtest::TempDir {
  void SetUp() override {
    TempDir::SetUp();
    launcher_picker_reset();
  }
  void TearDown() override {
    launcher_picker_reset();
    TempDir::TearDown();
  }
  void patterns(std::initializer_list<const char *> list) {
    g_launcher_picker.picker_pattern_count = 0;
    for (const char *p : list)
      launcher_copy_text(g_launcher_picker.picker_patterns[g_launcher_picker.picker_pattern_count++], 32, p);
  }
  // The temporary folder as the browser shows it: names, a folder's with "/" after it.
  std::vector<std::string> listing() {
    launcher_picker_set_folder(dir_.c_str());
    const int n = launcher_picker_refresh(0.0);
    std::vector<std::string> names;
    for (int i = 0; i < n; i++) {
      const char *p = launcher_picker_shown_path(i);
      struct stat st;
      const bool folder = stat(p, &st) == 0 && S_ISDIR(st.st_mode);
      names.push_back(p + dir_.size() + 1 + std::string(folder ? "/" : ""));
    }
    return names;
  }
};

TEST_F(Browser, ListsFoldersFirstThenMatchingFilesByName) {
  mkdir(path("b").c_str(), 0755);
  mkdir(path("A").c_str(), 0755);
  for (const char *f : {"a.bin", "B.bin", "BIOS.BIN", "scph.rom", "notes.txt"}) write_text(f, "x");
  symlink(path("A").c_str(), path("link_to_folder").c_str());
  symlink(path("missing").c_str(), path("dangling.bin").c_str());
  patterns({"*.bin", "*.rom"});
  EXPECT_EQ(listing(), (std::vector<std::string>{"A/", "b/", "link_to_folder/", "a.bin", "B.bin",
                                                 "BIOS.BIN", "scph.rom"}));
  for (auto list : {std::initializer_list<const char *>{"*"}, {"*.*"}, {""}, {}}) {
    patterns(list);
    EXPECT_EQ(listing().size(), 8u);  // every file and folder but the dangling link
  }
  patterns({"notes.txt"});
  EXPECT_EQ(listing(), (std::vector<std::string>{"A/", "b/", "link_to_folder/", "notes.txt"}));
}

TEST_F(Browser, PatternsMatchTheLastPathPartWithoutRegardToCase) {
  patterns({"*.sfc", "*.smc"});
  EXPECT_TRUE(launcher_picker_filter_entry("/x/GAME.SFC"));
  EXPECT_TRUE(launcher_picker_filter_entry("/x/game.smc"));
  EXPECT_FALSE(launcher_picker_filter_entry("/x.sfc/game.txt"));
  EXPECT_FALSE(launcher_picker_filter_entry("/x/sfc"));
  launcher_picker_entry a = {"/d/abc", 0}, b = {"/d/ABCD", 0}, f = {"/d/zz", 1};
  EXPECT_TRUE(launcher_picker_entry_less(&a, &b));
  EXPECT_FALSE(launcher_picker_entry_less(&b, &a));
  EXPECT_TRUE(launcher_picker_entry_less(&f, &a));
}

// Only A-Z fold onto a-z: the characters 0x20 apart that are no letters ('@' and '`', '[' and
// '{'), and letters outside ASCII, stay apart; a NULL other is never equal.
TEST_F(Browser, TextsCompareIgnoringOnlyAsciiLetterCase) {
  const struct {
    const char *text, *other;
    int equal;
  } cases[] = {
      {".BIN", ".bin", 1},  {".Img", ".iMG", 1},  {"AZ", "az", 1},     {"", "", 1},
      {".bin", ".bi", 0},   {".bi", ".bin", 0},   {".bin", ".img", 0}, {"@", "`", 0},
      {"[", "{", 0},        {"]", "}", 0},        {"\xC4", "\xE4", 0}, {".bin", nullptr, 0},
      {nullptr, nullptr, 0}, {nullptr, ".bin", 0}, {nullptr, "", 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(launcher_backend_str_ieq(c.text, c.other), c.equal)
        << (c.text ? c.text : "NULL") << " / " << (c.other ? c.other : "NULL");
}

TEST_F(Browser, FolderMovesAndComplaints) {
  launcher_picker_state &s = g_launcher_picker;
  launcher_copy_text(s.picker_directory, sizeof s.picker_directory, path("nowhere").c_str());
  launcher_picker_enter_folder();
  EXPECT_STREQ(s.picker_message, "That folder does not exist or cannot be opened.");
  s.picker_listed = 0;
  EXPECT_EQ(launcher_picker_refresh(0.0), -1);
  launcher_copy_text(s.picker_directory, sizeof s.picker_directory, dir_.c_str());
  launcher_picker_enter_folder();
  EXPECT_STREQ(s.picker_message, "");
  launcher_copy_text(s.picker_selected, sizeof s.picker_selected, "x");
  launcher_picker_up();
  EXPECT_STREQ(s.picker_directory, "/tmp");
  EXPECT_STREQ(s.picker_selected, "");
  launcher_picker_up();
  EXPECT_STREQ(s.picker_directory, "/");
  launcher_picker_up();
  EXPECT_STREQ(s.picker_directory, "/");
  // A folder typed as a relative name is taken in the current folder, whose parent Up gives.
  ASSERT_TRUE(env_.chdir(dir_));
  launcher_copy_text(s.picker_directory, sizeof s.picker_directory, "bare");
  launcher_picker_up();
  EXPECT_EQ(std::string(s.picker_directory), dir_);
  env_.set("HOME", dir_);
  launcher_picker_home();
  EXPECT_EQ(std::string(s.picker_directory), dir_);
}

// The folder a browser opens at is absolute: relative names are taken in the current folder.
TEST_F(Browser, FoldersAreShownAbsolute) {
  ASSERT_TRUE(env_.chdir(dir_));
  const struct {
    const char *given;
    std::string shown;
  } cases[] = {
      {"saves", dir_ + "/saves"}, {"./saves", dir_ + "/saves"}, {"a/b", dir_ + "/a/b"},
      {".", dir_},                {"/abs/x", "/abs/x"},         {"", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.given);
    launcher_picker_set_folder(c.given);
    EXPECT_EQ(std::string(g_launcher_picker.picker_directory), c.shown);
  }
}

TEST_F(Browser, UseSelectedDeliversByKind) {
  launcher_picker_state &s = g_launcher_picker;
  lmtest::ModelPtr m = lmtest::new_model();
  launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  const std::string rom = write("typed.sfc", lmtest::synthetic_rom(4096));
  const std::string zip = write_text("tools.zip", "PK");
  struct Case {
    int kind;
    std::string file;
    const char *complaint;
  } refused[] = {
      {0, path("none.sfc"), "Select an existing file matching this game's file types."},
      {0, dir_, "Select an existing file matching this game's file types."},
      {0, zip, "Select an existing file matching this game's file types."},
      {1, path("none.bin"), "Select an existing BIOS image (.bin / .rom)."},
      {2, path("none.zip"), "Select an existing toolchain .zip archive."},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(c.file);
    launcher_picker_reset();
    s.picker_open = 1;
    s.picker_kind = c.kind;
    patterns({"*.sfc", "*.zip", "*.bin"});
    if (c.file == zip) patterns({"*.sfc"});
    launcher_copy_text(s.picker_selected, sizeof s.picker_selected, c.file.c_str());
    EXPECT_EQ(launcher_picker_use_selected(m.get()), 0);
    EXPECT_STREQ(s.picker_message, c.complaint);
    EXPECT_EQ(s.picker_open, 1);
  }
  // A path typed by hand is taken as it stands: kind 0 selects the ROM.
  launcher_picker_reset();
  s.picker_open = 1;
  patterns({"*.sfc"});
  launcher_copy_text(s.picker_selected, sizeof s.picker_selected, rom.c_str());
  EXPECT_EQ(launcher_picker_use_selected(m.get()), 1);
  EXPECT_EQ(s.picker_open, 0);
  EXPECT_STREQ(launcher_model_rom_path(m.get()), rom.c_str());
  // Kind 2 keeps the archive and clears the error line.
  launcher_picker_reset();
  s.picker_kind = 2;
  launcher_copy_text(m->message, sizeof m->message, "old");
  launcher_copy_text(s.picker_selected, sizeof s.picker_selected, zip.c_str());
  EXPECT_EQ(launcher_picker_use_selected(m.get()), 1);
  EXPECT_STREQ(m->toolchain_zip_path, zip.c_str());
  EXPECT_STREQ(m->message, "");
  // Kind 3 without a pending disc drops the file and closes.
  launcher_picker_reset();
  s.picker_open = 1;
  s.picker_kind = 3;
  launcher_copy_text(s.picker_selected, sizeof s.picker_selected, rom.c_str());
  EXPECT_EQ(launcher_picker_use_selected(m.get()), 1);
  EXPECT_EQ(s.pending_disc_slot, -1);
  EXPECT_EQ(s.picker_open, 0);
}

// Import offers every file; a pick that is no file is told for what it is, and the browser
// stays open with nothing imported.
TEST_F(Browser, ImportTellsWhatIsWrongWithThePick) {
  launcher_picker_state &s = g_launcher_picker;
  lmtest::ModelPtr m = lmtest::new_model();
  launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  ASSERT_EQ(mkdir(path("old saves").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(path("save.pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink(path("gone.srm").c_str(), path("link.srm").c_str()), 0);
  const std::string file = write_text("f", "x");
  const struct {
    std::string typed;
    const char *complaint;
  } cases[] = {
      {path("x"), "x does not exist."},              // a name of one letter
      {file + "/save.srm", "save.srm does not exist."},  // under a file
      {path("old saves"), "old saves is a folder, not a file."},
      {path("old saves/"), "old saves is a folder, not a file."},
      {path("save.pipe"), "save.pipe is not a regular file."},
      {"/dev/null", "null is not a regular file."},
      {path("none.srm"), "none.srm does not exist."},
      {path("link.srm"), "link.srm does not exist."},
      {path("none/save.srm"), "save.srm does not exist."},
      {"", "Select the battery save to import."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    launcher_picker_reset();
    s.picker_open = 1;
    s.picker_kind = 4;
    launcher_copy_text(s.picker_selected, sizeof s.picker_selected, c.typed.c_str());
    EXPECT_EQ(launcher_picker_use_selected(m.get()), 0);
    EXPECT_STREQ(s.picker_message, c.complaint);
    EXPECT_EQ(s.picker_open, 1);
  }
}

// The complaint names the pick whole, however long its name or its folder: a folder of 250
// letters, a name of 250 letters U+00E9 (longer than a name can be), a name typed in a folder
// as long as the save page takes, and the same name typed bare with that folder shown.
TEST_F(Browser, ImportNamesThePickWhole) {
  launcher_picker_state &s = g_launcher_picker;
  lmtest::ModelPtr m = lmtest::new_model();
  launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  const std::string letters(250, 'n');
  ASSERT_EQ(mkdir(path(letters).c_str(), 0755), 0);
  std::string accents;
  for (int i = 0; i < 250; i++) accents += "\xC3\xA9";
  std::string deep = dir_;
  while (deep.size() < 3900) {
    deep += "/" + std::string(deep.size() < 3800 ? 100 : 3900 - deep.size(), 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep.size();
  }
  const std::string missing = "Hovra Zevaze - battery save from my old PC.srm";
  const struct {
    std::string shown, typed, complaint;
  } cases[] = {
      {"", path(letters), letters + " is a folder, not a file."},
      {"", path(accents), accents + " cannot be opened: " + strerror(ENAMETOOLONG) + "."},
      {"", deep + "/" + missing, missing + " does not exist."},
      {deep, missing, missing + " does not exist."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed.substr(c.typed.size() > 60 ? c.typed.size() - 60 : 0));
    launcher_picker_reset();
    s.picker_open = 1;
    s.picker_kind = 4;
    if (!c.shown.empty()) {
      launcher_picker_set_folder(c.shown.c_str());
      ASSERT_EQ(launcher_picker_refresh(0.0), 0);
    }
    launcher_copy_text(s.picker_selected, sizeof s.picker_selected, c.typed.c_str());
    EXPECT_EQ(launcher_picker_use_selected(m.get()), 0);
    EXPECT_EQ(s.picker_message, c.complaint);
  }
}

// The browser as it is drawn: a Dear ImGui context without backends, the browser alone in a
// window, mouse and keys fed as events.
struct DrawnBrowser : Browser {
  ImGuiContext *ctx = nullptr;
  launcher_theme theme;
  lmtest::ModelPtr model = lmtest::new_model();
  double clock = 0.0;

  void SetUp() override {
    Browser::SetUp();
    ctx = lmtest::page_context(&theme);
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    launcher_model_init(model.get(), nullptr, nullptr, nullptr);
    mkdir(path("shown").c_str(), 0755);
    open_at(path("shown"));
  }
  void TearDown() override {
    g_th = nullptr;
    ImGui::DestroyContext(ctx);
    Browser::TearDown();
  }
  void open_at(const std::string &folder) {
    launcher_picker_reset();
    g_launcher_picker.picker_open = 1;
    g_launcher_picker.picker_kind = 2;  // delivers into the model's archive path
    patterns({"*.zip"});
    launcher_picker_set_folder(folder.c_str());
  }
  static void draw(launcher_model *m, const launcher_theme *th) {
    if (g_launcher_picker.picker_open) launcher_builtin_picker(m, th, 0);
  }
  void frame(float dt = 1.0f / 60.0f) {
    clock += dt;
    lmtest::page_frame(draw, model.get(), &theme, 760, dt);
  }
  ImGuiWindow *list() { return lmtest::window_named(ctx, "##builtin_picker_entries"); }
  // The middle of the row at `y` of the list's inner rectangle, pressed and let go `clicks`
  // times in quick succession.
  void click_at(float y, int clicks = 1) {
    ImGuiWindow *w = list();
    ASSERT_NE(w, nullptr);
    const ImVec2 at(w->InnerRect.Min.x + 40.0f, y);
    ImGuiIO &io = ImGui::GetIO();
    for (int i = 0; i < clicks; i++) {
      io.AddMousePosEvent(at.x, at.y);
      io.AddMouseButtonEvent(0, true);
      frame(0.01f);
      io.AddMouseButtonEvent(0, false);
      frame(0.01f);
    }
    io.AddMousePosEvent(-100, -100);
    frame(0.5f);  // past the double-click time
  }
  float first_row_y() { return list()->InnerRect.Min.y + ImGui::GetStyle().WindowPadding.y + 4.0f; }
  void key(ImGuiKey k) {
    ImGuiIO &io = ImGui::GetIO();
    io.AddKeyEvent(k, true);
    frame();
    io.AddKeyEvent(k, false);
    frame();
  }
};

// A folder with more entries than any fixed table: every one is listed, and the last, scrolled
// into view, can be picked with the mouse.
TEST_F(DrawnBrowser, EveryEntryOfALargeFolderIsListedAndTheLastCanBePicked) {
  for (int i = 0; i < 600; i++) {
    char name[32];
    snprintf(name, sizeof name, "shown/game_%03d.zip", i);
    write_text(name, "PK");
  }
  const std::string last = write_text("shown/zz_my_game.zip", "PK");
  frame();
  frame();
  ASSERT_EQ(launcher_picker_shown_count(), 601);
  EXPECT_EQ(std::string(launcher_picker_shown_path(600)), last);
  ImGuiWindow *w = list();
  ASSERT_NE(w, nullptr);
  // The list is as tall as its 601 rows, of which only those in view are drawn.
  const float row = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
  EXPECT_GT(w->ContentSize.y, 600.0f * row);
  ImGui::SetScrollY(w, w->ScrollMax.y);
  frame();
  frame();
  click_at(w->InnerRect.Max.y - ImGui::GetStyle().WindowPadding.y - ImGui::GetTextLineHeight() / 2.0f);
  EXPECT_STREQ(g_launcher_picker.picker_selected, "zz_my_game.zip");  // a name in the folder shown
  EXPECT_EQ(g_launcher_picker.picker_open, 1);
  // Opened again with that file chosen, the list starts where it is; with none, at its top.
  open_at(path("shown"));
  launcher_copy_text(g_launcher_picker.picker_selected, sizeof g_launcher_picker.picker_selected, "zz_my_game.zip");
  frame();
  frame();
  EXPECT_GT(list()->Scroll.y, list()->ScrollMax.y - 300.0f);
  open_at(path("shown"));
  frame();
  frame();
  EXPECT_EQ(list()->Scroll.y, 0.0f);
}

// The folder is listed once when it is entered; frames after that read nothing from the file
// system until its modification time changes, which is looked at about once a second.
TEST_F(DrawnBrowser, AFolderIsListedOnceAndAgainWhenItChanges) {
  write_text("shown/a.zip", "PK");
  frame();
  EXPECT_EQ(launcher_picker_shown_count(), 1);
  const long after_first = launcher_picker_fs_calls();
  for (int i = 0; i < 30; i++) frame();
  EXPECT_EQ(launcher_picker_fs_calls(), after_first);
  // A new file changes the folder's time; the next look lists it.
  struct stat before;
  ASSERT_EQ(stat(path("shown").c_str(), &before), 0);
  write_text("shown/b.zip", "PK");
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  times[1].tv_sec += 5;
  ASSERT_EQ(utimensat(AT_FDCWD, path("shown").c_str(), times, 0), 0);
  frame(1.1f);
  EXPECT_EQ(launcher_picker_shown_count(), 2);
  // Typing in the folder field lists nothing; Enter lists what was typed.
  mkdir(path("shown/sub").c_str(), 0755);
  launcher_copy_text(g_launcher_picker.picker_directory, sizeof g_launcher_picker.picker_directory, "sub");
  frame();
  EXPECT_EQ(launcher_picker_shown_count(), 2);
  launcher_picker_enter_folder();
  frame();
  EXPECT_EQ(std::string(g_launcher_picker.picker_directory), path("shown/sub"));
  EXPECT_EQ(launcher_picker_shown_count(), 0);
  launcher_picker_up();
  frame();
  EXPECT_EQ(launcher_picker_shown_count(), 3);  // sub, a.zip, b.zip
}

// What is typed into "File" and "Folder" is taken in the folder shown, never in the program's
// working folder; "~" names the home folder.
TEST_F(DrawnBrowser, TypedNamesAreTakenInTheFolderShown) {
  mkdir(path("work").c_str(), 0755);
  mkdir(path("home").c_str(), 0755);
  mkdir(path("shown/deeper").c_str(), 0755);
  mkdir(path("other").c_str(), 0755);
  write_text("work/empty.zip", "PK");  // the same name in the working folder must not be taken
  const std::string shown_zip = write_text("shown/empty.zip", "PK");
  const std::string deeper_zip = write_text("shown/deeper/d.zip", "PK");
  const std::string home_zip = write_text("home/h.zip", "PK");
  const std::string other_zip = write_text("other/o.zip", "PK");
  env_.set("HOME", path("home"));
  ASSERT_TRUE(env_.chdir(path("work")));
  const struct {
    const char *typed;
    std::string delivered;
  } files[] = {
      {"empty.zip", shown_zip},     {"./empty.zip", shown_zip},  {"deeper/d.zip", deeper_zip},
      {"../other/o.zip", other_zip}, {"~/h.zip", home_zip},       {shown_zip.c_str(), shown_zip},
      {"missing.zip", ""},
  };
  for (const auto &c : files) {
    SCOPED_TRACE(c.typed);
    open_at(path("shown"));
    frame();
    model->toolchain_zip_path[0] = 0;
    launcher_copy_text(g_launcher_picker.picker_selected, sizeof g_launcher_picker.picker_selected, c.typed);
    EXPECT_EQ(launcher_picker_use_selected(model.get()), c.delivered.empty() ? 0 : 1);
    EXPECT_EQ(std::string(model->toolchain_zip_path), c.delivered);
  }
  const struct {
    const char *typed;
    std::string shown;
  } folders[] = {
      {"deeper", path("shown/deeper")}, {"../other", path("other")}, {"~", path("home")},
      {"~/", path("home")},             {".", path("shown")},        {"/", "/"},
  };
  for (const auto &c : folders) {
    SCOPED_TRACE(c.typed);
    open_at(path("shown"));
    frame();
    launcher_copy_text(g_launcher_picker.picker_directory, sizeof g_launcher_picker.picker_directory, c.typed);
    launcher_picker_enter_folder();
    EXPECT_STREQ(g_launcher_picker.picker_message, "");
    EXPECT_EQ(std::string(g_launcher_picker.picker_directory), c.shown);
  }
  open_at(path("shown"));
  frame();
  launcher_copy_text(g_launcher_picker.picker_directory, sizeof g_launcher_picker.picker_directory, "work");
  launcher_picker_enter_folder();  // a folder of the working folder's, not of the one shown
  EXPECT_STREQ(g_launcher_picker.picker_message, "That folder does not exist or cannot be opened.");
}

// A reset browser remembers nothing of the one before: a click on a file just after reopening
// is the first of its own, not the second half of a double click begun in the browser closed.
TEST_F(DrawnBrowser, AReopenedBrowserTakesNoClickOfTheOneBefore) {
  write_text("shown/x.zip", "PK");
  frame();
  frame();
  ImGuiWindow *w = list();
  ASSERT_NE(w, nullptr);
  const ImVec2 at(w->InnerRect.Min.x + 40.0f, first_row_y());
  ImGuiIO &io = ImGui::GetIO();
  auto click = [&]() {
    io.AddMousePosEvent(at.x, at.y);
    io.AddMouseButtonEvent(0, true);
    frame(0.01f);
    io.AddMouseButtonEvent(0, false);
    frame(0.01f);
  };
  click();
  EXPECT_STREQ(g_launcher_picker.picker_selected, "x.zip");
  open_at(path("shown"));
  frame(0.01f);
  click();
  EXPECT_EQ(g_launcher_picker.picker_open, 1) << "the file was used by one click";
  EXPECT_STREQ(model->toolchain_zip_path, "");
  io.AddMousePosEvent(-100, -100);
  frame(0.5f);
}

// An entry whose path is 4,160 bytes or longer cannot be held (nor opened by its path), so it is
// not listed; the browser says how many such entries the folder has instead of leaving them out
// without a word. Every other entry of a folder that long is listed.
TEST_F(DrawnBrowser, EntriesTooLongToHoldAreSaidToBeThere) {
  std::string folder = path("shown");
  while (folder.size() < 3950) {
    folder += "/" + std::string(folder.size() < 3850 ? 100 : 3950 - folder.size(), 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder.size();
  }
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  auto make = [fd](const std::string &name) {
    const int f = openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(f, 0) << name;
    close(f);
  };
  const std::string fits = std::string(4159 - folder.size() - 1 - 4, 'f') + ".zip";  // 4,159 bytes
  make(fits);
  for (int i = 0; i < 2; i++) make(std::string(4160 - folder.size() - 1 - 4 + i, 'a' + i) + ".zip");
  close(fd);
  open_at(folder);
  auto text = [&]() { return lmtest::page_text(draw, model.get(), &theme, 760); };
  frame();
  EXPECT_EQ(launcher_picker_shown_count(), 1);
  EXPECT_EQ(std::string(launcher_picker_shown_path(0)), folder + "/" + fits);
  const std::string shown = text();
  EXPECT_NE(shown.find("2 entries are not listed: their paths are 4,160 bytes or longer."), std::string::npos) << shown;
  // A folder without such entries says nothing of them.
  open_at(path("shown"));
  frame();
  EXPECT_EQ(text().find("not listed"), std::string::npos);
}

// A click on a file selects it and a double click uses it; a double click on a folder enters
// that folder once (its second click is not taken in the folder entered); Escape is Cancel.
TEST_F(DrawnBrowser, ClicksDoubleClicksEnterAndEscape) {
  mkdir(path("shown/inner").c_str(), 0755);
  write_text("shown/inner/first.zip", "PK");
  const std::string file = write_text("shown/x.zip", "PK");
  frame();
  frame();
  const float row = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
  click_at(first_row_y() + row);  // x.zip
  EXPECT_STREQ(g_launcher_picker.picker_selected, "x.zip");
  EXPECT_EQ(g_launcher_picker.picker_open, 1);
  click_at(first_row_y() + row, 2);
  EXPECT_EQ(g_launcher_picker.picker_open, 0);
  EXPECT_EQ(std::string(model->toolchain_zip_path), file);

  open_at(path("shown"));
  frame();
  frame();
  click_at(first_row_y(), 2);  // [Folder] inner
  EXPECT_EQ(std::string(g_launcher_picker.picker_directory), path("shown/inner"));
  EXPECT_EQ(launcher_picker_shown_count(), 1);
  EXPECT_STREQ(g_launcher_picker.picker_selected, "");
  EXPECT_EQ(g_launcher_picker.picker_open, 1);

  // Enter on a listed file uses it.
  model->toolchain_zip_path[0] = 0;
  const ImGuiID row_id = list()->GetID(("first.zip##" + path("shown/inner/first.zip")).c_str());
  for (int i = 0; i < 8 && !(ctx->NavId == row_id && ctx->NavCursorVisible); i++) key(ImGuiKey_Tab);
  ASSERT_EQ(ctx->NavId, row_id);
  key(ImGuiKey_Enter);
  EXPECT_EQ(g_launcher_picker.picker_open, 0);
  EXPECT_EQ(std::string(model->toolchain_zip_path), path("shown/inner/first.zip"));

  // Also while the file field has the keyboard, as it has when the browser opens.
  open_at(path("shown"));
  g_launcher_picker.picker_focus_file = 1;
  for (int i = 0; i < 4; i++) frame();
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  key(ImGuiKey_Escape);
  EXPECT_EQ(g_launcher_picker.picker_open, 0);
}

}  // namespace
