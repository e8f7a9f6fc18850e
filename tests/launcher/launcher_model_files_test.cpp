// BIOS status, the media path files, memory-card information and the password record.
#include <limits.h>

#include "launcher_model_fixture.h"

namespace {

using lmtest::new_model;

// Each case runs with dir_ as its working folder and a zeroed host description, so relative names
// such as bios.cfg, rom.cfg and missing.bin land in a folder TempDir removes, while the fixture's
// own starting folder stays empty for its TearDown check.
class ModelFiles : public lmtest::TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    ASSERT_TRUE(env_.chdir(dir_));
    // Zeroing the host description leaves every callback, offer and path unset, so a case switches
    // on only what it tests.
    memset(&host_, 0, sizeof host_);
  }
  void TearDown() override {
    TempDir::TearDown();
  }
  // Returns the whole file as raw bytes, so a comparison also checks the trailing newline; a
  // missing file yields an empty string.
  std::string text_of(const std::string &p) const {
    std::vector<uint8_t> v = read(p);
    return std::string(v.begin(), v.end());
  }
  launcher_host_config host_;
};

// Read by bios_probe on each call, so a case can change the answer between refreshes.
int g_bios_answer_usable;
// Fake probe: a path containing "broken" fails with 0; any other path answers usable from
// g_bios_answer_usable and a flag of 7, and sets not_in_build and the message only for a non-empty
// path.
int bios_probe(const char *path, launcher_bios_answer *out) {
  if (strstr(path, "broken")) return 0;
  out->usable = g_bios_answer_usable;
  out->flag = 7;
  out->not_in_build = path[0] ? 1 : 0;
  snprintf(out->message, sizeof out->message, path[0] ? "Retail BIOS." : "");
  return 1;
}

TEST_F(ModelFiles, BiosStatus) {
  auto m = new_model();
  launcher_model_init(m.get(), nullptr, &host_, nullptr);
  EXPECT_EQ(m->bios_ready, 1);  // no BIOS needed
  EXPECT_STREQ(m->bios_status, "");

  // With bios_required set and a BIOS path naming a file that does not exist, init picks the psx
  // row, reports the BIOS as not ready and blocks launching.
  host_.bios_required = 1;
  launcher_settings s;
  memset(&s, 0, sizeof s);
  snprintf(s.bios_path, sizeof s.bios_path, "%s", path("missing.bin").c_str());
  std::string rom = write("game.bin", lmtest::synthetic_rom(100));
  launcher_model_init(m.get(), &s, &host_, rom.c_str());
  EXPECT_STREQ(m->console->id, "psx");  // no name, needs a BIOS
  EXPECT_EQ(m->bios_ready, 0);
  EXPECT_STREQ(m->bios_status, "BIOS file not found.");
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
  // The model looks at the file again only on refresh; once the file exists, a refresh makes the
  // BIOS ready and launching allowed.
  write("missing.bin", {1, 2, 3});
  launcher_model_refresh_bios_status(m.get());
  EXPECT_EQ(m->bios_ready, 1);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 1);

  // An empty path selects the built-in OpenBIOS, which counts as ready without any file.
  m->settings.bios_path[0] = 0;
  launcher_model_refresh_bios_status(m.get());
  EXPECT_EQ(m->bios_ready, 1);
  EXPECT_STREQ(m->bios_status, "Using OpenBIOS.");

  // Even with a probe installed, an empty path still reports OpenBIOS, and the probe's flag of 7
  // shows up as 1.
  m->bios_probe = bios_probe;
  g_bios_answer_usable = 1;
  launcher_model_refresh_bios_status(m.get());
  EXPECT_STREQ(m->bios_status, "Using OpenBIOS.");
  EXPECT_EQ(m->bios_flag, 1);
  EXPECT_EQ(m->bios_not_in_build, 0);  // never for the OpenBIOS
  // For a named file the probe decides: usable 0 makes the BIOS not ready, and the probe's message
  // becomes the status text.
  snprintf(m->settings.bios_path, sizeof m->settings.bios_path, "retail.bin");
  g_bios_answer_usable = 0;
  launcher_model_refresh_bios_status(m.get());
  EXPECT_EQ(m->bios_ready, 0);
  EXPECT_EQ(m->bios_not_in_build, 1);
  EXPECT_STREQ(m->bios_status, "Retail BIOS.");
  // A failed probe replaces any message with the fixed verification-failure text.
  snprintf(m->settings.bios_path, sizeof m->settings.bios_path, "broken.bin");
  launcher_model_refresh_bios_status(m.get());
  EXPECT_STREQ(m->bios_status, "BIOS verification failed.");

  // Choosing a BIOS stores it as an absolute path and forgets a pending switch.
  m->bios_probe = nullptr;
  // Sets pending-switch state first so the test can see that choosing a BIOS clears it.
  m->bios_switch_confirm_open = 1;
  snprintf(m->pending_bios_path, sizeof m->pending_bios_path, "other.bin");
  // The relative name resolves against the working folder (dir_), so the stored value must match
  // realpath of that file, and bios.cfg holds that absolute path plus a newline.
  launcher_model_set_bios_path(m.get(), "missing.bin");
  char real[PATH_MAX];
  ASSERT_NE(realpath(path("missing.bin").c_str(), real), nullptr);
  EXPECT_STREQ(m->settings.bios_path, real);
  EXPECT_EQ(m->bios_ready, 1);
  EXPECT_EQ(m->bios_switch_confirm_open, 0);
  EXPECT_STREQ(m->pending_bios_path, "");
  EXPECT_EQ(text_of(path("bios.cfg")), std::string(m->settings.bios_path) + "\n");
  // A null path clears the setting, falls back to OpenBIOS and removes bios.cfg instead of writing
  // an empty line.
  launcher_model_set_bios_path(m.get(), nullptr);
  EXPECT_STREQ(m->settings.bios_path, "");
  EXPECT_STREQ(m->bios_status, "Using OpenBIOS.");
  EXPECT_FALSE(exists(path("bios.cfg")));
  // Leave nothing behind beside the test program.
  launcher_model_set_rom(m.get(), "");
  launcher_persist_media_paths(m.get());
}

TEST_F(ModelFiles, LineFiles) {
  ASSERT_EQ(mkdir(path("a").c_str(), 0755), 0);
  // A folder with or without a trailing slash names the same file, and the text is written
  // followed by exactly one newline.
  EXPECT_EQ(launcher_write_line_file("a/", "rom.cfg", "/games/x.sfc"), 1);
  EXPECT_EQ(text_of(path("a/rom.cfg")), "/games/x.sfc\n");
  EXPECT_EQ(launcher_write_line_file((dir_ + "/a").c_str(), "rom.cfg", "y"), 1);
  EXPECT_EQ(text_of(path("a/rom.cfg")), "y\n");
  // The write goes through a .tmp file, which must not remain afterwards.
  EXPECT_FALSE(exists(path("a/rom.cfg.tmp")));
  // Empty text deletes the file; null text on a file that is already gone still reports success.
  EXPECT_EQ(launcher_write_line_file("a/", "rom.cfg", ""), 1);
  EXPECT_FALSE(exists(path("a/rom.cfg")));
  EXPECT_EQ(launcher_write_line_file("a/", "rom.cfg", nullptr), 1);  // already gone
  // An empty folder means the working folder.
  EXPECT_EQ(launcher_write_line_file("", "bios.cfg", "b"), 1);
  EXPECT_EQ(text_of(path("bios.cfg")), "b\n");
  // Failures return 0: an empty file name, an 1100-character folder name, and a folder that does
  // not exist.
  EXPECT_EQ(launcher_write_line_file("a", "", "b"), 0);
  EXPECT_EQ(launcher_write_line_file(std::string(1100, 'd').c_str(), "rom.cfg", "b"), 0);
  EXPECT_EQ(launcher_write_line_file("no/such/dir", "rom.cfg", "b"), 0);

  char exe_dir[1024];
  // With the fixture's override set, that folder is returned unchanged.
  ASSERT_EQ(launcher_executable_dir(exe_dir, sizeof exe_dir), 1);
  EXPECT_EQ(std::string(exe_dir), exe_dir_);  // the fixture's stand-in folder
  // Clearing the override gives the real folder, which must be a prefix, followed by a slash, of
  // the path /proc/self/exe links to.
  g_launcher_executable_dir_override = nullptr;  // the real one
  ASSERT_EQ(launcher_executable_dir(exe_dir, sizeof exe_dir), 1);
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  EXPECT_EQ(std::string(exe).rfind(std::string(exe_dir) + "/", 0), 0u);
  // A 2-byte buffer is too small for the folder: the call returns 0 and leaves an empty string.
  EXPECT_EQ(launcher_executable_dir(exe_dir, 2), 0);
  EXPECT_STREQ(exe_dir, "");
}

std::string g_changed_media, g_changed_bios;
int g_changed_calls;
// Records each call's texts and bumps the int behind user, so the test can confirm the host's user
// pointer is passed through.
void media_changed(void *user, const char *media, const char *bios) {
  g_changed_calls++;
  g_changed_media = media;
  g_changed_bios = bios;
  *(int *)user += 1;
}

TEST_F(ModelFiles, PersistMediaPathsWritesAndRemovesTheFiles) {
  int user = 0;
  host_.media_paths_changed = media_changed;
  host_.media_callback_user = &user;
  std::string rom = write("game.sfc", lmtest::synthetic_rom(100));
  auto m = new_model();
  launcher_model_init(m.get(), nullptr, &host_, rom.c_str());
  ASSERT_EQ(mkdir(path("build").c_str(), 0755), 0);
  // A relaunch path inside build/ makes persist also write rom.cfg in that folder.
  snprintf(m->relaunch_path, sizeof m->relaunch_path, "%s", path("build/game").c_str());
  g_changed_calls = 0;
  // For a single-ROM host needing no BIOS, rom.cfg and disc.cfg both get the ROM path, and the
  // callback runs once with an empty BIOS text.
  launcher_persist_media_paths(m.get());
  EXPECT_EQ(text_of(path("rom.cfg")), rom + "\n");
  EXPECT_EQ(text_of(path("disc.cfg")), rom + "\n");
  EXPECT_FALSE(exists(path("bios.cfg")));  // no BIOS needed
  EXPECT_EQ(text_of(path("build/rom.cfg")), rom + "\n");
  EXPECT_EQ(g_changed_calls, 1);
  EXPECT_EQ(user, 1);
  EXPECT_EQ(g_changed_media, rom);
  EXPECT_EQ(g_changed_bios, "");

  // Nothing selected: every file goes, beside the executable too.
  launcher_model_set_rom(m.get(), "");
  // With no ROM selected, rom.cfg is removed from the working folder, the relaunch folder and the
  // executable folder, and the callback reports empty media.
  launcher_persist_media_paths(m.get());
  EXPECT_FALSE(exists(path("rom.cfg")));
  EXPECT_FALSE(exists(path("build/rom.cfg")));
  char exe_dir[1024];
  ASSERT_EQ(launcher_executable_dir(exe_dir, sizeof exe_dir), 1);
  EXPECT_FALSE(exists(std::string(exe_dir) + "/rom.cfg"));
  EXPECT_EQ(g_changed_media, "");
}

std::vector<std::string> g_set_paths;
std::string g_set_bios;
// Copies the whole path list and the BIOS text the disc-set callback receives.
void disc_set_changed(void *, const char *const *paths, int count, const char *bios) {
  g_set_paths.assign(paths, paths + count);
  g_set_bios = bios;
}

TEST_F(ModelFiles, MultiDiscSetPersistsItsListAndUndoesABiosSwitch) {
  std::string d1 = write("g1.bin", lmtest::synthetic_rom(10));
  std::string bios = write("bios.bin", {1});
  // Disc two names a file that does not exist; it is still written to disc.cfg and passed to the
  // callback.
  launcher_disc_entry set[2] = {{1, nullptr, d1.c_str()}, {2, "Two", "/nonexistent/g2.bin"}};
  host_.console_name = "PLAYSTATION";
  host_.disc_set = set;
  host_.disc_set_count = 2;
  host_.disc_set_changed = disc_set_changed;
  host_.bios_required = 1;
  launcher_settings s;
  memset(&s, 0, sizeof s);
  snprintf(s.bios_path, sizeof s.bios_path, "%s", bios.c_str());
  auto m = new_model();
  launcher_model_init(m.get(), &s, &host_, d1.c_str());
  g_set_paths.clear();
  launcher_persist_media_paths(m.get());
  // disc.cfg gets one line per disc, rom.cfg only the first disc, and bios.cfg is written because
  // the host requires a BIOS.
  EXPECT_EQ(text_of(path("disc.cfg")), d1 + "\n/nonexistent/g2.bin\n");
  EXPECT_EQ(text_of(path("rom.cfg")), d1 + "\n");
  EXPECT_EQ(text_of(path("bios.cfg")), bios + "\n");
  ASSERT_EQ(g_set_paths.size(), 2u);
  EXPECT_EQ(g_set_paths[1], "/nonexistent/g2.bin");
  EXPECT_EQ(g_set_bios, bios);

  // A BIOS switch applied for a job is undone when the job fails.
  snprintf(m->previous_bios_path, sizeof m->previous_bios_path, "%s", bios.c_str());
  snprintf(m->settings.bios_path, sizeof m->settings.bios_path, "/nonexistent/retail.bin");
  m->bios_switch_applied = 1;
  // Restoring copies the previous path back, clears the applied flag and rechecks the status,
  // which is ready because bios.bin exists.
  launcher_restore_bios_after_job(m.get());
  EXPECT_STREQ(m->settings.bios_path, bios.c_str());
  EXPECT_EQ(m->bios_switch_applied, 0);
  EXPECT_EQ(m->bios_ready, 1);

  // Leave nothing behind beside the test program.
  launcher_model_set_rom(m.get(), "");
  m->settings.bios_path[0] = 0;
  // With the ROM and BIOS cleared and the first entry's default path also pointing at a missing
  // file, persist is expected to remove disc.cfg.
  set[0].default_path = "/nonexistent/g1.bin";
  launcher_persist_media_paths(m.get());
  EXPECT_FALSE(exists(path("disc.cfg")));
}

// Fake memory-card probe: a path containing "unknown" fails; any other path reports formatted as 9
// and blocks 0 and 14 as used.
int memcard_probe(const char *path, launcher_memcard_answer *out) {
  if (strstr(path, "unknown")) return 0;
  out->formatted = 9;
  out->block_used[0] = 1;
  out->block_used[14] = 1;
  return 1;
}

TEST_F(ModelFiles, MemoryCardInformation) {
  host_.memcard_info_probe = memcard_probe;
  launcher_settings s;
  memset(&s, 0, sizeof s);
  snprintf(s.memcard_path[0], sizeof s.memcard_path[0], "card1.mcr");
  snprintf(s.memcard_path[1], sizeof s.memcard_path[1], "unknown.mcr");
  auto m = new_model();
  launcher_model_init(m.get(), &s, &host_, nullptr);
  EXPECT_EQ(m->memcard_info_valid[0], 1);
  // Used blocks 0 and 14 become bits 0 and 14 of the mask: 1 | 1 << 14 = 0x4001; the formatted
  // answer of 9 is stored as 1.
  EXPECT_EQ(m->memcard_block_mask[0], 0x4001);
  EXPECT_EQ(m->memcard_formatted[0], 1);
  // A failed probe leaves the slot invalid and unformatted.
  EXPECT_EQ(m->memcard_info_valid[1], 0);
  EXPECT_EQ(m->memcard_formatted[1], 0);
  // Only slots 0 and 1 exist, so slot 2 is ignored.
  launcher_model_refresh_memcard_info(m.get(), 2);  // ignored
  // An empty card path makes the slot invalid on refresh.
  m->settings.memcard_path[0][0] = 0;
  launcher_model_refresh_memcard_info(m.get(), 0);
  EXPECT_EQ(m->memcard_info_valid[0], 0);
}

// ---------------------------------------------------------------------------------------------
// Password

TEST_F(ModelFiles, PasswordRecordRoundTripAndRejections) {
  // A 100-byte file of 0x11 bytes shows which bytes a commit writes and which it keeps.
  std::string rec = write("save.bin", std::vector<uint8_t>(100, 0x11));
  host_.password_record_path = rec.c_str();
  auto m = new_model();
  launcher_model_init(m.get(), nullptr, &host_, nullptr);
  EXPECT_STREQ(m->password_text, "");

  // A space separator is accepted and the stored text uses dashes; the record starts at offset 0
  // and the file grows to 2048 bytes, with the new bytes set to zero.
  EXPECT_EQ(launcher_model_password_commit(m.get(), "1234 5678-1234"), 1);
  EXPECT_STREQ(m->password_text, "1234-5678-1234");
  std::vector<uint8_t> bytes = read(rec);
  ASSERT_EQ(bytes.size(), 2048u);
  EXPECT_EQ(memcmp(bytes.data(), "VZBPASS\0", 8), 0);
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[9], 1);
  EXPECT_EQ(bytes[20], 4);
  EXPECT_EQ(bytes[22], 0x11);  // content after the record kept
  EXPECT_EQ(bytes[99], 0x11);
  EXPECT_EQ(bytes[100], 0);  // grown with zeros

  // Each rejected input returns 0 and leaves both the displayed text and the file byte-for-byte
  // unchanged.
  for (const char *bad : {"1234-5678-1239", "0234-5678-1234", "1234-5678-123",
                          "1234-5678-12345", "1234-5678-123x", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(launcher_model_password_commit(m.get(), bad), 0);
    EXPECT_STREQ(m->password_text, "1234-5678-1234");
    EXPECT_EQ(read(rec), bytes);
  }

  // A damaged record reads as no password.
  std::vector<uint8_t> v2 = bytes;
  // Changing byte 8 from the 1 a commit writes makes a reload show no password.
  v2[8] = 2;
  write("save.bin", v2);
  launcher_model_password_reload(m.get());
  EXPECT_STREQ(m->password_text, "");
  std::vector<uint8_t> badcheck = bytes;
  // Flipping one bit of byte 21, the last byte the record covers, also makes a reload show no
  // password.
  badcheck[21] ^= 0x40;
  write("save.bin", badcheck);
  launcher_model_password_reload(m.get());
  EXPECT_STREQ(m->password_text, "");
}

TEST_F(ModelFiles, PasswordRecordAtAnOffsetKeepsALargerFile) {
  std::vector<uint8_t> big(4096);
  // Byte i holds i mod 256, so any byte overwritten outside the record shows up.
  for (size_t i = 0; i < big.size(); i++) big[i] = (uint8_t)i;
  std::string rec = write("big.bin", big);
  host_.password_record_path = rec.c_str();
  host_.password_record_offset = 1000;
  auto m = new_model();
  launcher_model_init(m.get(), nullptr, &host_, nullptr);
  // Twelve digits without separators are accepted and shown in groups of four.
  ASSERT_EQ(launcher_model_password_commit(m.get(), "888877776666"), 1);
  EXPECT_STREQ(m->password_text, "8888-7777-6666");
  std::vector<uint8_t> after = read(rec);
  ASSERT_EQ(after.size(), 4096u);
  // Only bytes 1000 to 1021, the 22-byte record, may change, and the file keeps its 4096-byte
  // size.
  for (size_t i = 0; i < after.size(); i++)
    if (i < 1000 || i >= 1022) {
      ASSERT_EQ(after[i], big[i]) << i;
    }

  // A missing file is created at its minimum size.
  std::string fresh = path("fresh.bin");
  host_.password_record_path = fresh.c_str();
  host_.password_record_offset = 3000;
  host_.password_min_file_size = 64;
  // Calling init again on the same model reads the new host description.
  launcher_model_init(m.get(), nullptr, &host_, nullptr);
  ASSERT_EQ(launcher_model_password_commit(m.get(), "111122223333"), 1);
  // The missing file is created just large enough for the record, 3000 + 22 = 3022 bytes, which is
  // above the 64-byte minimum.
  EXPECT_EQ(read(fresh).size(), 3022u);
  EXPECT_STREQ(m->password_text, "1111-2222-3333");
}

TEST_F(ModelFiles, PasswordTextForm) {
  // The text form takes only the first line, without its CR LF.
  std::string p = write_text("password.txt", "ABC-123\r\nsecond line\n");
  host_.password_text_path = p.c_str();
  auto m = new_model();
  launcher_model_init(m.get(), nullptr, &host_, nullptr);
  EXPECT_STREQ(m->password_text, "ABC-123");
  // The text form needs no digit format; the commit writes the text plus one newline through a
  // .tmp file that must not remain.
  EXPECT_EQ(launcher_model_password_commit(m.get(), "new words"), 1);
  EXPECT_EQ(text_of(p), "new words\n");
  EXPECT_STREQ(m->password_text, "new words");
  EXPECT_FALSE(exists(p + ".tmp"));
  // Neither form: nothing happens.
  launcher_host_config none;
  memset(&none, 0, sizeof none);
  // A host with neither a record path nor a text path makes commit return 0.
  launcher_model_init(m.get(), nullptr, &none, nullptr);
  EXPECT_EQ(launcher_model_password_commit(m.get(), "x"), 0);
}

}  // namespace
