// The built-in file browser in a temporary folder: what it lists, in which order, what its
// patterns accept, its folder moves and complaints, and how "Use selected file" delivers by kind.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher/app/launcher_app.h"
#include "tests/launcher/launcher_model_fixture.h"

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
  std::vector<std::string> listing() {
    std::vector<launcher_picker_entry> e(64);
    const int n = launcher_picker_list(dir_.c_str(), e.data(), 64);
    std::vector<std::string> names;
    for (int i = 0; i < n; i++) names.push_back(e[i].path + dir_.size() + 1 + std::string(e[i].is_folder ? "/" : ""));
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
  EXPECT_TRUE(launcher_backend_str_ieq(".BIN", ".bin"));
  EXPECT_FALSE(launcher_backend_str_ieq(".bin", ".bi"));
  EXPECT_FALSE(launcher_backend_str_ieq(".bin", nullptr));
}

TEST_F(Browser, FolderMovesAndComplaints) {
  launcher_picker_state &s = g_launcher_picker;
  launcher_copy_text(s.picker_directory, sizeof s.picker_directory, path("nowhere").c_str());
  launcher_picker_enter_folder();
  EXPECT_STREQ(s.picker_message, "That folder does not exist or cannot be opened.");
  EXPECT_EQ(launcher_picker_list(s.picker_directory, nullptr, 0), -1);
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
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  launcher_copy_text(s.picker_directory, sizeof s.picker_directory, "bare");
  launcher_picker_up();
  EXPECT_EQ(std::string(s.picker_directory), dir_);
  ASSERT_EQ(chdir(cwd), 0);
  setenv("HOME", dir_.c_str(), 1);
  launcher_picker_home();
  EXPECT_EQ(std::string(s.picker_directory), dir_);
}

// The folder a browser opens at is absolute: relative names are taken in the current folder.
TEST_F(Browser, FoldersAreShownAbsolute) {
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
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
  ASSERT_EQ(chdir(cwd), 0);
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

}  // namespace
