// Media choice and verification (headers, bad files, SBI), and the disc set of disc consoles.
#include <fcntl.h>

#include "host/launcher_host_config.h"
#include "tests/launcher/launcher_model_fixture.h"

namespace {

using lmtest::Digests;
using lmtest::digests_of;
using lmtest::new_model;
using lmtest::synthetic_rom;

// Fixture whose host config comes from HovraLauncherHostConfig; each test writes its media into
// the temporary directory and starts models through start().
class MediaTest : public lmtest::TempDir {
 protected:
  void SetUp() override {
    // The base setup runs first so that path() and write() have a directory to use.
    TempDir::SetUp();
    HovraLauncherHostConfig(&host_, nullptr);
  }
  // Declares the digests of the bytes after `skip` and starts a model on `path`.
  lmtest::ModelPtr start(const std::vector<uint8_t> &bytes, size_t skip, const std::string &path) {
    // The digests cover only the bytes after `skip`, so a test declares exactly the reading (with
    // or without a header) that it expects the model to hash. Each call overwrites d_.
    digests_of(bytes, skip, &d_);
    host_.sha256_list = d_.sha256;
    host_.sha1_hex_list = d_.sha1_list;
    auto m = new_model();
    // The settings argument is null, so the model starts from its own defaults and only the host
    // config and path vary.
    launcher_model_init(m.get(), nullptr, &host_, path.c_str());
    return m;
  }
  // Host config shared by every model that start() creates.
  launcher_host_config host_;
  // Digests of the most recent start() call, reused by the next one.
  Digests d_;
};

// Cases where a 512-byte copier header is stripped before hashing and cases where it is not,
// judged by the file size alone.
TEST_F(MediaTest, CopierHeaderDroppedOnlyWhenTheSizeCallsForIt) {
  struct Case {
    const char *what;
    size_t size;
    size_t skip;
  };
  // Only an exact 1 MiB + 512 size counts as headered. A plain 1 MiB file and an odd size such as
  // 1 MiB + 100 are hashed whole.
  const Case cases[] = {
      {"1 MiB + 512 without its header", 1048576 + 512, 512},
      {"1 MiB whole", 1048576, 0},
      {"odd size whole", 1048576 + 100, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> rom = synthetic_rom(c.size);
    std::string p = write("rom.smc", rom);
    // Declares the digest of the reading this case expects, so a match shows which reading the
    // model chose.
    auto m = start(rom, c.skip, p);
    EXPECT_EQ(launcher_model_rom_verified(m.get()), 1);
    // Declaring the digest of the other reading does not verify.
    auto other = start(rom, c.skip ? 0 : 512, p);
    EXPECT_EQ(launcher_model_rom_verified(other.get()), 0);
  }
  // The label reflects the size without the header: 1048576 bytes give 1.00 MB, and times 8 that
  // is 8 Mbit.
  auto m = start(synthetic_rom(1048576 + 512), 512, write("rom.smc", synthetic_rom(1048576 + 512)));
  EXPECT_STREQ(m->media_size_label, "1.00 MB (8 Mbit)");
}

// A 16-byte header that starts with the "NES\x1a" magic is skipped, and a host that declares only
// a CRC-32 can still verify and launch.
TEST_F(MediaTest, NesHeaderAndCrcOnlyHost) {
  std::vector<uint8_t> rom = synthetic_rom(16 + 40960);
  memcpy(rom.data(), "NES\x1a", 4);
  std::string p = write("game.nes", rom);
  Digests d;
  // Hashes the bytes after the 16-byte header, matching the part the test expects the model to
  // hash.
  digests_of(rom, 16, &d);
  launcher_host_config host;
  // Zeroing leaves every digest list null and every declared flag off, except the CRC fields set
  // below.
  memset(&host, 0, sizeof host);
  host.console_name = "NINTENDO";
  host.expected_crc32 = d.crc32;
  host.crc32_declared = 1;
  auto m = new_model();
  launcher_model_init(m.get(), nullptr, &host, p.c_str());
  EXPECT_EQ(m->crc32_matched, 1);
  EXPECT_EQ(m->sha256_matched, 0);
  EXPECT_STREQ(m->media_sha1_hex, "");  // no SHA-1 texts declared
  EXPECT_EQ(launcher_model_rom_verified(m.get()), 1);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
  // Flipping the low bit makes the declared CRC wrong. Re-initialising the same model has to drop
  // the earlier match.
  host.expected_crc32 ^= 1;
  launcher_model_init(m.get(), nullptr, &host, p.c_str());
  EXPECT_EQ(launcher_model_rom_verified(m.get()), 0);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
}

TEST_F(MediaTest, NothingDeclaredIsNotVerifiedButCanPlay) {
  std::string p = write("any.sfc", synthetic_rom(4096));
  launcher_host_config zero;
  memset(&zero, 0, sizeof zero);
  auto m = new_model();
  launcher_model_init(m.get(), nullptr, &zero, p.c_str());
  EXPECT_STREQ(m->console->id, "snes");
  EXPECT_STREQ(m->title, "Unknown Game");
  EXPECT_EQ(launcher_model_rom_verified(m.get()), 0);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
  // A running job is enough to block launching, even for media that could otherwise play.
  m->job_running = 1;
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
}

// Missing files, empty files and directories still count as a chosen medium, but they show no
// size, match nothing, block launching and set no message.
TEST_F(MediaTest, FilesThatCannotBeReadShowNoSizeAndBlockPlay) {
  std::string missing = path("missing.sfc");
  std::string empty = write("empty.sfc", {});
  std::string folder = path("folder.sfc");
  // A directory with a media extension exists on disk yet cannot be read as a file.
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  for (const std::string &p : {missing, empty, folder}) {
    SCOPED_TRACE(p);
    // The declared digests belong to unrelated bytes, so no match can come from a lucky comparison
    // with empty data.
    auto m = start(synthetic_rom(64), 0, p);
    EXPECT_EQ(m->media_selected, 1);
    EXPECT_STREQ(m->media_size_label, "--");
    EXPECT_EQ(m->sha256_matched, 0);
    EXPECT_EQ(m->sha1_matched, 0);
    EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
    EXPECT_STREQ(m->message, "");
  }
  // Choosing nothing afterwards: "(none)", "--", flags cleared.
  std::vector<uint8_t> rom = synthetic_rom(2048);
  auto m = start(rom, 0, write("ok.sfc", rom));
  EXPECT_EQ(m->sha256_matched, 1);
  // An empty path clears the selection and every piece of state derived from the old medium.
  launcher_model_set_rom(m.get(), "");
  EXPECT_EQ(m->media_selected, 0);
  EXPECT_STREQ(m->media_file_name, "(none)");
  EXPECT_STREQ(m->media_size_label, "--");
  EXPECT_EQ(m->sha256_matched, 0);
  EXPECT_EQ(m->sha1_matched, 0);
  EXPECT_STREQ(m->media_sha1_hex, "");
  // A null path is treated like an empty one and leaves media_path empty.
  launcher_model_set_rom(m.get(), nullptr);
  EXPECT_STREQ(m->media_path, "");
}

// A path longer than the buffer is cut to 511 characters. The cut falls inside the 700-character
// run, so ".../game.sfc" is lost and the file name is expected at 127 characters.
TEST_F(MediaTest, LongPathsAreCutTo511Characters) {
  std::string longp = "/nonexistent/" + std::string(700, 'a') + "/game.sfc";
  auto m = new_model();
  // The path does not exist, so the size label falls back to "--" as it does for other unreadable
  // files.
  launcher_model_init(m.get(), nullptr, &host_, longp.c_str());
  EXPECT_EQ(strlen(m->media_path), 511u);
  EXPECT_EQ(std::string(m->media_path), longp.substr(0, 511));
  EXPECT_EQ(strlen(m->media_file_name), 127u);
  EXPECT_STREQ(m->media_size_label, "--");
  // set_rom applies the same 511-character cut as init.
  launcher_model_set_rom(m.get(), longp.c_str());
  EXPECT_EQ(strlen(m->media_path), 511u);
}

// Files above LAUNCHER_MAX_HASHED_MEDIA still get a size label, but they are never hashed, so they
// cannot verify or launch.
TEST_F(MediaTest, MediaAbove64MiBIsNotReadWhole) {
  std::string p = path("huge.sfc");
  int fd = open(p.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate gives a sparse file, so the test needs no real disk space for the oversized medium.
  ASSERT_EQ(ftruncate(fd, (off_t)LAUNCHER_MAX_HASHED_MEDIA + 1024), 0);  // sparse
  close(fd);
  auto m = start(synthetic_rom(64), 0, p);
  // The extra 1024 bytes vanish at two decimals, so the label reads 64.00 MB, and times 8 that is
  // 512 Mbit.
  EXPECT_STREQ(m->media_size_label, "64.00 MB (512 Mbit)");
  EXPECT_STREQ(m->media_sha1_hex, "");  // never hashed
  EXPECT_EQ(m->sha256_matched, 0);
  EXPECT_EQ(launcher_model_rom_verified(m.get()), 0);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
}

// An SBI file chosen without a disc console leaves the current medium as it was and only sets a
// message.
TEST_F(MediaTest, SbiWithoutADiscShowsTheSbiMessage) {
  std::vector<uint8_t> rom = synthetic_rom(2048);
  std::string p = write("ok.sfc", rom);
  auto m = start(rom, 0, p);
  // The extension is matched without regard to case, since ".SBI" is handled like ".sbi".
  launcher_model_set_rom(m.get(), "/somewhere/Game.SBI");
  EXPECT_STREQ(m->message, "Select a supported disc first, then select its matching SBI file.");
  EXPECT_STREQ(m->media_path, p.c_str());  // unchanged
  EXPECT_EQ(launcher_model_rom_verified(m.get()), 1);
  // Model with no medium at all, to show that the SBI rule does not depend on an earlier
  // selection.
  auto none = new_model();
  launcher_model_init(none.get(), nullptr, &host_, nullptr);
  launcher_model_set_rom(none.get(), "x.sbi");
  EXPECT_STREQ(none->message, "Select a supported disc first, then select its matching SBI file.");
  EXPECT_EQ(none->media_selected, 0);
  launcher_model_set_rom(none.get(), ".sbi");  // a bare extension is an SBI file too
  EXPECT_EQ(none->media_selected, 0);
  launcher_model_set_rom(none.get(), "sbi");  // too short to be one: a plain media path
  EXPECT_EQ(none->media_selected, 1);
}

// The MSU-1 patch is offered only when the host offers it and the declared CRC-32 matches. After a
// dismissal, reselecting the same file does not offer it again.
TEST_F(MediaTest, MsuOfferNeedsAMatchingCrc) {
  std::vector<uint8_t> rom = synthetic_rom(2048);
  std::string p = write("ok.sfc", rom);
  Digests d;
  digests_of(rom, 0, &d);
  launcher_host_config host;
  memset(&host, 0, sizeof host);
  host.msu1_offered = 1;
  host.msu1_patch_path = "msu1.ips";
  host.crc32_declared = 1;
  host.expected_crc32 = d.crc32;
  auto m = new_model();
  launcher_model_init(m.get(), nullptr, &host, p.c_str());
  EXPECT_EQ(m->msu1_patch_offer, 1);
  // The dismissed flag survives set_rom and suppresses the offer even though the CRC still
  // matches.
  m->msu1_patch_dismissed = 1;
  launcher_model_set_rom(m.get(), p.c_str());
  EXPECT_EQ(m->msu1_patch_offer, 0);
}

// A prepared patch in rom_patch_cache_path takes over the effective path until the medium is
// chosen again.
TEST_F(MediaTest, ChoosingMediaForgetsAPreparedPatch) {
  std::vector<uint8_t> rom = synthetic_rom(2048);
  auto m = start(rom, 0, write("ok.sfc", rom));
  // Writes straight into the model to stand for a patch that has already been built.
  snprintf(m->rom_patch_cache_path, sizeof m->rom_patch_cache_path, "/cache/patched.sfc");
  EXPECT_STREQ(launcher_model_effective_rom_path(m.get()), "/cache/patched.sfc");
  // The argument points into the model's own media_path buffer, so set_rom must cope with its
  // source and destination sharing the same memory.
  launcher_model_set_rom(m.get(), m->media_path);  // reselecting its own text is safe
  EXPECT_STREQ(m->rom_patch_cache_path, "");
  EXPECT_STREQ(launcher_model_effective_rom_path(m.get()), m->media_path);
  // Reselecting hashes the file again and still matches the declared digest.
  EXPECT_EQ(m->sha256_matched, 1);
}

// ---------------------------------------------------------------------------------------------
// Disc set

int g_identity_calls;
// Fake identity probe that counts its calls. It fails when the file name after the last '/'
// contains "bad", and otherwise reports a fixed identity.
int identity_probe(const char *path, launcher_disc_identity *out) {
  g_identity_calls++;
  // With no '/', strrchr returns null and the whole path is searched instead.
  const char *name = strrchr(path, '/');
  if (strstr(name ? name : path, "bad")) return 0;
  snprintf(out->serial, sizeof out->serial, "SER-123");
  snprintf(out->region, sizeof out->region, "PAL");
  // The test expects disc_header_ok to read 1 from this 5.
  out->header_ok = 5;
  out->state = 2;
  out->track_count = 3;
  out->sbi_state = 1;
  return 1;
}

// Fake SBI resolver. It refuses any SBI path containing "refuse" and writes a message naming the
// disc; otherwise it resolves to the disc path itself.
int sbi_resolver(const char *disc, const char *sbi, char *out, size_t out_size, char *msg,
                 size_t msg_size) {
  if (strstr(sbi, "refuse")) {
    snprintf(msg, msg_size, "SBI does not belong to %s", disc);
    return 0;
  }
  snprintf(out, out_size, "%s", disc);
  return 1;
}

// Answers with the SBI file itself: a resolver that would send the choice round forever.
int looping_resolver(const char *, const char *sbi, char *out, size_t out_size, char *, size_t) {
  snprintf(out, out_size, "%s", sbi);
  return 1;
}

// Fixture holding a three-disc set whose entries point at paths in the temporary directory. The
// identity probe and SBI resolver are the fakes above.
class DiscTest : public lmtest::TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    // The case differences between these names let the tests check that stems are matched without
    // regard to case.
    a_ = path("game (disc 1).bin");
    b_ = path("game (disc 2).bin");
    c_ = path("Game (Disc 3).bin");
    // The entries keep c_str() pointers into a_, b_ and c_, so those strings must not be
    // reassigned after SetUp.
    entries_[0] = {1, "First", a_.c_str()};
    entries_[1] = {0, nullptr, b_.c_str()};
    entries_[2] = {3, "", c_.c_str()};
    memset(&host_, 0, sizeof host_);
    host_.console_name = "PLAYSTATION";
    host_.disc_set = entries_;
    host_.disc_set_count = 3;
    host_.disc_identity_probe = identity_probe;
    host_.sbi_resolver = sbi_resolver;
    // Region the model falls back on when the probe fails.
    host_.region = "NTSC-J";
  }
  std::string a_, b_, c_;
  launcher_disc_entry entries_[3];
  launcher_host_config host_;
};

// Labels prefer the entry's own text; an empty or null label becomes "Disc N", where N is the
// entry's number or, when that is 0, index + 1.
TEST_F(DiscTest, LabelsNumbersAndQueries) {
  auto m = new_model();
  launcher_model_init(m.get(), nullptr, &host_, nullptr);
  EXPECT_EQ(launcher_model_disc_count(m.get()), 3);
  EXPECT_EQ(m->sbi_wanted, 1);
  EXPECT_STREQ(launcher_model_disc_label(m.get(), 0), "First");
  EXPECT_STREQ(launcher_model_disc_label(m.get(), 1), "Disc 2");  // number 0: index + 1
  EXPECT_STREQ(launcher_model_disc_label(m.get(), 2), "Disc 3");
  // An index past the set gives an empty label rather than failing.
  EXPECT_STREQ(launcher_model_disc_label(m.get(), 3), "");
  EXPECT_EQ(launcher_model_disc_number(m.get(), 1), 2);
  EXPECT_EQ(launcher_model_disc_number(m.get(), -1), 0);
  EXPECT_STREQ(launcher_model_disc_suggested_name(m.get(), 2), "Game (Disc 3).bin");
  EXPECT_STREQ(launcher_model_disc_path(m.get(), 0), a_.c_str());
  EXPECT_EQ(launcher_model_discs_ready_count(m.get()), 0);
  // The disc file is created after init, and readiness follows, so readiness is checked on each
  // query rather than stored at init.
  write("game (disc 1).bin", synthetic_rom(4096));
  EXPECT_EQ(launcher_model_disc_ready(m.get(), 0), 1);
  EXPECT_EQ(launcher_model_discs_ready_count(m.get()), 1);
  // An out-of-range selection of 5 is read back as the last disc, index 2.
  m->selected_disc = 5;
  EXPECT_EQ(launcher_model_disc_selected(m.get()), 2);
}

// Media whose stem matches a disc, here "Game (Disc 2)" against "game (disc 2).bin", selects that
// disc and runs the probe exactly once.
TEST_F(DiscTest, MediaTiesToTheDiscByStem) {
  write("Game (Disc 2).cue", synthetic_rom(100));
  g_identity_calls = 0;
  auto m = new_model();
  launcher_model_init(m.get(), nullptr, &host_, path("Game (Disc 2).cue").c_str());
  EXPECT_EQ(m->selected_disc, 1);
  EXPECT_EQ(m->settings.selected_disc_number, 2);
  EXPECT_EQ(g_identity_calls, 1);
  EXPECT_STREQ(m->disc_serial, "SER-123");
  EXPECT_EQ(m->disc_header_ok, 1);
  EXPECT_EQ(m->disc_state, 2);
  EXPECT_EQ(m->disc_sbi_state, 1);
  // A 100-byte file rounds to 0.00 MB and 0 Mbit.
  EXPECT_STREQ(m->media_size_label, "0.00 MB (0 Mbit)");
  EXPECT_STREQ(m->media_sha1_hex, "");  // disc images are never hashed
  EXPECT_EQ(launcher_model_can_launch(m.get()), 1);

  // A file of no disc is stored as the selected disc's located path.
  std::string other = write("other.bin", synthetic_rom(100));
  launcher_model_set_rom(m.get(), other.c_str());
  EXPECT_EQ(m->selected_disc, 1);
  EXPECT_STREQ(m->disc_paths[1], other.c_str());
  EXPECT_STREQ(launcher_model_disc_path(m.get(), 1), other.c_str());

  // Without an identity the fallback serial and the host's region.
  std::string bad = write("bad.bin", synthetic_rom(100));
  launcher_model_set_rom(m.get(), bad.c_str());
  // The fallback serial is expected to be 10 characters long; the region comes from host_.region.
  EXPECT_EQ(strlen(m->disc_serial), 10u);
  EXPECT_STREQ(m->disc_region, "NTSC-J");
  EXPECT_EQ(m->disc_state, 1);
  // Clearing the medium also clears the disc state and serial, which blocks launching.
  launcher_model_set_rom(m.get(), "");
  EXPECT_EQ(m->disc_state, 0);
  EXPECT_STREQ(m->disc_serial, "");
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
}

// Selecting a disc loads its path as the medium. Reselecting the current disc and choosing an
// index past the set both do nothing.
TEST_F(DiscTest, SelectAndLocateDiscs) {
  auto m = new_model();
  launcher_model_init(m.get(), nullptr, &host_, nullptr);
  EXPECT_EQ(m->selected_disc, 0);
  launcher_model_select_disc(m.get(), 2);
  EXPECT_EQ(m->selected_disc, 2);
  EXPECT_STREQ(m->media_path, c_.c_str());
  // Emptied by hand so the next step can show that reselecting the same disc does not rewrite it.
  m->media_path[0] = 0;
  launcher_model_select_disc(m.get(), 2);  // already selected: nothing
  EXPECT_STREQ(m->media_path, "");
  launcher_model_select_disc(m.get(), 3);
  EXPECT_EQ(m->selected_disc, 2);

  std::string located = write("elsewhere.bin", synthetic_rom(10));
  // Locating the selected disc also reloads it as the medium.
  launcher_model_set_disc_path(m.get(), 2, located.c_str());
  EXPECT_STREQ(m->disc_paths[2], located.c_str());
  EXPECT_STREQ(m->media_path, located.c_str());  // selected disc: reselected

  // An SBI file chosen as media resolves against the selected disc.
  launcher_model_set_rom(m.get(), "/x/game.sbi");
  EXPECT_STREQ(m->media_path, located.c_str());
  EXPECT_STREQ(m->message, "");
  // The looping resolver answers with the SBI file itself. The medium stays at the located disc,
  // so the call returns instead of going round again.
  m->sbi_resolver = looping_resolver;
  launcher_model_set_rom(m.get(), "/x/game.sbi");
  EXPECT_STREQ(m->media_path, located.c_str());
  m->sbi_resolver = sbi_resolver;

  // SBI files resolve against the disc; a refusal stores nothing.
  launcher_model_set_disc_path(m.get(), 0, "/x/game.sbi");
  EXPECT_STREQ(m->disc_paths[0], a_.c_str());
  launcher_model_set_disc_path(m.get(), 0, "/x/refuse.sbi");
  EXPECT_STREQ(m->message, (std::string("SBI does not belong to ") + a_).c_str());
  EXPECT_STREQ(m->disc_paths[0], a_.c_str());

  // A disc without any path cannot take an SBI file.
  launcher_disc_entry no_path[2] = {{1, nullptr, "/nonexistent/a.bin"}, {2, nullptr, "/b.bin"}};
  host_.disc_set = no_path;
  host_.disc_set_count = 2;
  launcher_model_init(m.get(), nullptr, &host_, nullptr);
  // Both the model's stored path and the entry's default are emptied, so disc 2 has no path for an
  // SBI file to resolve against.
  m->disc_paths[1][0] = 0;
  no_path[1].default_path = "";
  launcher_model_set_disc_path(m.get(), 1, "x.sbi");
  EXPECT_STREQ(m->message, "Select a supported disc first, then select its matching SBI file.");
  EXPECT_STREQ(m->disc_paths[1], "");
}

// After disc 1 is located, sibling discs are looked up next to it by changing the disc number in
// the name. Only discs whose files exist are filled.
TEST_F(DiscTest, SiblingDiscsFoundNextToTheFirst) {
  std::string d1 = write("game_disc1.bin", synthetic_rom(10));
  write("game_disc2.bin", synthetic_rom(10));
  launcher_disc_entry set[3] = {{1, nullptr, "/nonexistent/one.bin"},
                                {2, nullptr, "/nonexistent/two.bin"},
                                {3, nullptr, "/nonexistent/three.bin"}};
  host_.disc_set = set;
  host_.disc_set_count = 3;
  auto m = new_model();
  launcher_model_init(m.get(), nullptr, &host_, nullptr);
  launcher_model_set_disc_path(m.get(), 0, d1.c_str());
  // Returns 1 here, where exactly one sibling file exists.
  EXPECT_EQ(launcher_model_autofill_sibling_discs(m.get()), 1);
  EXPECT_STREQ(m->disc_paths[1], path("game_disc2.bin").c_str());
  EXPECT_STREQ(m->disc_paths[2], "");

  // "Disc 10" in a folder name is left alone when the source is disc 1.
  ASSERT_EQ(mkdir(path("Disc 10").c_str(), 0755), 0);
  // The folder's "Disc 10" must stay as it is; only the number in the file name is replaced.
  std::string s1 = write("Disc 10/Game (Disc 1).cue", synthetic_rom(10));
  write("Disc 10/Game (Disc 3).cue", synthetic_rom(10));
  auto n = new_model();
  launcher_model_init(n.get(), nullptr, &host_, nullptr);
  launcher_model_set_disc_path(n.get(), 0, s1.c_str());
  EXPECT_EQ(launcher_model_autofill_sibling_discs(n.get()), 1);
  EXPECT_STREQ(n->disc_paths[2], path("Disc 10/Game (Disc 3).cue").c_str());
}

}  // namespace
