// The per-console extras of the model, the battery save's import and clear, and the ROM patch
// flows (the user's patch prepared into the digest-named cache, the host's MSU-1 patch).
#include <limits.h>

#include "launcher/extras/launcher_extras.h"
#include "launcher/patch/rom_patch.h"
#include "launcher_model_fixture.h"
#include "support/file_faults.h"

namespace {

using lmtest::new_model;
using Bytes = std::vector<uint8_t>;

// Every test runs with the temporary directory as working directory and a zeroed host config;
// TearDown removes any injected file faults so none reach the next test.
class Extras : public lmtest::TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    ASSERT_TRUE(env_.chdir(dir_));
    memset(&host_, 0, sizeof host_);
  }
  void TearDown() override {
    FaultUninstall();
    TempDir::TearDown();
  }
  // Builds a new model from host_ as it is at call time, so tests change host_ first and then call
  // init again.
  launcher_model *init(const char *media = nullptr) {
    m_ = new_model();
    launcher_model_init(m_.get(), nullptr, &host_, media);
    return m_.get();
  }
  launcher_host_config host_;
  lmtest::ModelPtr m_;
};

// Copies the characters without the terminating NUL.
Bytes text_bytes(const char *s) { return Bytes(s, s + strlen(s)); }

// An IPS patch writing `data` at `offset`.
Bytes ips(uint32_t offset, const Bytes &data) {
  // For offset 0x100 and 4 bytes this writes the header, then 00 01 00 (offset, big-endian), then
  // 00 04 (length), the data, and the EOF marker.
  Bytes b = text_bytes("PATCH");
  b.push_back((uint8_t)(offset >> 16));
  b.push_back((uint8_t)(offset >> 8));
  b.push_back((uint8_t)offset);
  b.push_back((uint8_t)(data.size() >> 8));
  b.push_back((uint8_t)data.size());
  b.insert(b.end(), data.begin(), data.end());
  Bytes eof = text_bytes("EOF");
  b.insert(b.end(), eof.begin(), eof.end());
  return b;
}

// 20 digest bytes become 40 hex characters plus a NUL, returned as lowercase text.
std::string sha1_hex(const Bytes &b) {
  uint8_t d[20];
  char hex[41];
  panekit_sha1_compute(b.data(), b.size(), d);
  panekit_sha1_hex(d, hex);
  return hex;
}

// ---- the battery save ----

TEST_F(Extras, SaveImportKeepsBackupAndRefusesItself) {
  const std::string save = path("save.srm");
  host_.save_path = save.c_str();
  launcher_model *m = init();
  // The import source is 512 bytes of 0x11; each later step also checks that save.srm has the
  // expected contents.
  const std::string source = write("other.srm", Bytes(512, 0x11));

  // No save yet: a plain copy, no backup.
  EXPECT_EQ(launcher_model_import_sram(m, source.c_str()), 1);
  EXPECT_EQ(read(save), Bytes(512, 0x11));
  EXPECT_FALSE(exists(save + ".bak"));

  // Over an existing save: the old one becomes save.srm.bak.
  write("save.srm", Bytes(512, 0x22));
  EXPECT_EQ(launcher_model_import_sram(m, source.c_str()), 1);
  EXPECT_EQ(read(save), Bytes(512, 0x11));
  EXPECT_EQ(read(save + ".bak"), Bytes(512, 0x22));

  // The save itself, by name or through another path: refused, nothing touched.
  write("save.srm", Bytes(512, 0x33));
  EXPECT_EQ(launcher_model_import_sram(m, save.c_str()), 0);
  // A "/./" path names the same file, and it is refused just as the plain path is.
  const std::string alias = dir_ + "/./save.srm";
  EXPECT_EQ(launcher_model_import_sram(m, alias.c_str()), 0);
  EXPECT_NE(std::string(m->message).find("current save"), std::string::npos) << m->message;
  EXPECT_EQ(read(save), Bytes(512, 0x33));
  EXPECT_EQ(read(save + ".bak"), Bytes(512, 0x22));

  // An unreadable source: a message, nothing touched.
  EXPECT_EQ(launcher_model_import_sram(m, path("missing.srm").c_str()), 0);
  EXPECT_NE(std::string(m->message).find("Could not read the save to import"), std::string::npos);
  EXPECT_EQ(read(save), Bytes(512, 0x33));

  // No save path or no source: nothing.
  EXPECT_EQ(launcher_model_import_sram(m, ""), 0);
}

TEST_F(Extras, FailedBackupStopsImportAndClear) {
  const std::string save = path("save.srm");
  host_.save_path = save.c_str();
  launcher_model *m = init();
  const std::string source = write("other.srm", Bytes(64, 0x11));
  write("save.srm", Bytes(64, 0x22));
  // The backup cannot be made (its hard link is refused).
  FaultInstall(kFaultLink, 1, EACCES, ".bak");
  EXPECT_EQ(launcher_model_import_sram(m, source.c_str()), 0);
  EXPECT_NE(std::string(m->message).find("Could not back up the current save"), std::string::npos)
      << m->message;
  EXPECT_EQ(read(save), Bytes(64, 0x22));
  // Clearing makes the same backup first, so the same fault also stops the clear and the save
  // remains.
  FaultInstall(kFaultLink, 1, EACCES, ".bak");
  EXPECT_EQ(launcher_model_clear_sram(m), 0);
  EXPECT_TRUE(exists(save));
  FaultUninstall();

  // Without the fault, clear moves the save into the backup and deletes it.
  EXPECT_EQ(launcher_model_clear_sram(m), 1);
  EXPECT_FALSE(exists(save));
  EXPECT_EQ(read(save + ".bak"), Bytes(64, 0x22));
  EXPECT_EQ(launcher_model_clear_sram(m), 0);  // nothing left to clear
}

// ---- the smaller extras ----

TEST_F(Extras, MultitapStylusTransferPakAndSolar) {
  // A psx host allowing 4 players offers the multitap; turning it on shows 4 players instead of 2.
  host_.console_name = "PLAYSTATION";
  host_.max_players = 4;
  launcher_model *m = init();
  ASSERT_STREQ(m->console->id, "psx");
  EXPECT_EQ(launcher_model_multitap_available(m), 1);
  EXPECT_EQ(launcher_model_visible_player_count(m), 2);
  launcher_model_toggle_multitap(m);
  EXPECT_EQ(launcher_model_visible_player_count(m), 4);
  m->config_player = 3;
  // Turning the multitap off with player 3 selected moves the selection back to player 1.
  launcher_model_toggle_multitap(m);
  EXPECT_EQ(m->config_player, 1);
  EXPECT_EQ(launcher_model_multitap_analog_available(m), 1);
  launcher_model_toggle_multitap_analog(m);
  EXPECT_EQ(launcher_model_multitap_analog_enabled(m), 1);

  // With only 2 players the toggle does nothing.
  host_.max_players = 2;
  m = init();
  EXPECT_EQ(launcher_model_multitap_available(m), 0);
  launcher_model_toggle_multitap(m);
  EXPECT_EQ(m->settings.multitap, 0);
  EXPECT_EQ(launcher_model_visible_player_count(m), 2);

  host_.virtual_stylus_offered = 1;
  host_.tpak_slot_count = 2;
  host_.solar_offered = 1;
  m = init();
  // Toggling from 0 stores -1, which reads as disabled.
  m->settings.virtual_stylus = 0;
  launcher_model_toggle_virtual_stylus(m);
  EXPECT_EQ(m->settings.virtual_stylus, -1);
  EXPECT_EQ(launcher_model_virtual_stylus_enabled(m), 0);

  snprintf(m->settings.tpak_rom_path[1], 512, "/carts/red.gb");
  // With a ROM path set, an enabled value of 0 reads as enabled; toggling stores -1 and picking a
  // ROM stores 1.
  m->settings.tpak_enabled[1] = 0;
  EXPECT_EQ(launcher_model_tpak_enabled(m, 1), 1);
  launcher_model_toggle_tpak(m, 1);
  EXPECT_EQ(m->settings.tpak_enabled[1], -1);
  launcher_model_set_tpak_rom(m, 1, "/carts/blue.gb");
  EXPECT_EQ(m->settings.tpak_enabled[1], 1);
  // Slot 2 is beyond the host's 2 slots, so its path stays empty.
  launcher_model_set_tpak_rom(m, 2, "/carts/green.gb");  // beyond the host's slots
  EXPECT_STREQ(m->settings.tpak_rom_path[2], "");
  launcher_model_clear_tpak(m, 1);
  EXPECT_EQ(launcher_model_tpak_enabled(m, 1), 0);

  // The ZIP text is trimmed of whitespace and cut to 15 characters.
  launcher_model_set_solar_zip(m, "  12345\t");
  EXPECT_STREQ(m->settings.solar_zip, "12345");
  launcher_model_set_solar_zip(m, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_STREQ(m->settings.solar_zip, "ABCDEFGHIJKLMNO");
  // Full sun of 250 is raised to 300, and manual step 9 is lowered to level 8.
  launcher_model_set_solar_full_sun(m, 250);
  EXPECT_EQ(m->settings.solar_full_sun, 300);
  launcher_model_set_solar_manual_step(m, 9);
  EXPECT_EQ(m->settings.solar_level, 8);
  EXPECT_STREQ(launcher_model_audio_device_label(m), "(system default)");
  launcher_model_set_audio_device(m, "Speakers");
  EXPECT_STREQ(launcher_model_audio_device_label(m), "Speakers");
}

TEST_F(Extras, NewMemoryCard) {
  launcher_model *m = init();
  // When the folder is missing, no path is stored and the created flag stays 0.
  launcher_model_new_memcard(m, 1, path("nofolder/card.mcd").c_str());
  EXPECT_STREQ(m->settings.memcard_path[1], "");
  EXPECT_EQ(m->memcard_created[1], 0);
  const std::string card = path("card.mcd");
  launcher_model_new_memcard(m, 1, card.c_str());
  EXPECT_STREQ(m->settings.memcard_path[1], card.c_str());
  EXPECT_EQ(m->memcard_created[1], 1);
  // A new card is 131072 bytes.
  EXPECT_EQ(read(card).size(), 131072u);
  // Choosing an existing card path clears the created flag.
  launcher_model_set_memcard_path(m, 1, card.c_str());
  EXPECT_EQ(m->memcard_created[1], 0);
}

// ---- the ROM patch ----

class RomPatchFlow : public Extras {
 protected:
  // The host gets this ROM's own digests, so it verifies; the patch writes DE AD BE EF at 0x100
  // into a 64 KiB ROM.
  void SetUp() override {
    Extras::SetUp();
    rom_bytes_ = lmtest::synthetic_rom(64 * 1024);
    lmtest::digests_of(rom_bytes_, 0, &digests_);
    rom_ = write("game.sfc", rom_bytes_);
    patch_bytes_ = ips(0x100, {0xDE, 0xAD, 0xBE, 0xEF});
    patch_ = write("fix.ips", patch_bytes_);
    ASSERT_EQ(mkdir(path("cache").c_str(), 0755), 0);
    cache_dir_ = path("cache");
    host_.sha256_list = digests_.sha256;
    host_.sha256_count = 1;
    host_.sha1_hex_list = digests_.sha1_list;
    host_.sha1_count = 1;
    host_.rom_patch_offered = 1;
    host_.rom_patch_cache_dir = cache_dir_.c_str();
  }
  // The expected output: the source ROM with only bytes 0x100..0x103 replaced.
  Bytes patched() const {
    Bytes b = rom_bytes_;
    b[0x100] = 0xDE;
    b[0x101] = 0xAD;
    b[0x102] = 0xBE;
    b[0x103] = 0xEF;
    return b;
  }
  Bytes rom_bytes_, patch_bytes_;
  lmtest::Digests digests_;
  std::string rom_, patch_, cache_dir_;
};

TEST_F(RomPatchFlow, PreparesTheDigestNamedCacheFile) {
  launcher_model *m = init(rom_.c_str());
  ASSERT_EQ(launcher_model_rom_verified(m), 1);
  launcher_model_set_rom_patch(m, patch_.c_str());
  EXPECT_EQ(m->settings.rom_patch_enabled, 1);
  ASSERT_EQ(launcher_model_prepare_rom_patch(m), 1) << m->rom_patch_message;
  // The cache name is the ROM's sha1, a dash, the patch file's sha1, and the ROM's extension.
  const std::string expected =
      cache_dir_ + "/" + digests_.sha1 + "-" + sha1_hex(patch_bytes_) + ".sfc";
  EXPECT_STREQ(m->rom_patch_cache_path, expected.c_str());
  EXPECT_EQ(read(expected), patched());
  EXPECT_FALSE(exists(expected + ".tmp"));
  EXPECT_STREQ(launcher_model_effective_rom_path(m), expected.c_str());
  EXPECT_STREQ(m->rom_patch_message, "Patch prepared and checksum-verified.");
  EXPECT_EQ(std::string(m->settings.rom_patch_sha1), sha1_hex(patched()));
  EXPECT_STREQ(m->settings.rom_patch_source_path, rom_.c_str());
  char crc[9];
  const Bytes p = patched();
  snprintf(crc, sizeof crc, "%08x", (unsigned)panekit_crc32_compute(p.data(), p.size()));
  EXPECT_STREQ(m->settings.rom_patch_crc32, crc);

  // Again: the same name, replaced in place.
  write(expected.substr(dir_.size() + 1), Bytes(3, 0));
  ASSERT_EQ(launcher_model_prepare_rom_patch(m), 1);
  EXPECT_EQ(read(expected), patched());

  // Disabled: nothing to patch, the source recorded.
  launcher_model_toggle_rom_patch(m);
  EXPECT_EQ(launcher_model_prepare_rom_patch(m), 1);
  EXPECT_STREQ(m->rom_patch_cache_path, "");
  EXPECT_STREQ(m->settings.rom_patch_source_path, rom_.c_str());
  EXPECT_STREQ(launcher_model_effective_rom_path(m), rom_.c_str());

  // No patch file: the toggle turns it off with a message.
  launcher_model_clear_rom_patch(m);
  m->settings.rom_patch_enabled = 1;
  launcher_model_toggle_rom_patch(m);
  EXPECT_EQ(m->settings.rom_patch_enabled, 0);
  EXPECT_STREQ(m->rom_patch_message, "Select a patch file first.");
}

TEST_F(RomPatchFlow, FailuresSayWhyAndLeaveNoFiles) {
  // The 480-character directory name is what makes the "long path" case fail.
  const std::string long_dir = path(std::string(480, 'd'));
  struct Case {
    const char *what;
    const char *message;
  } cases[] = {
      {"unverified", "The source ROM must verify before applying a patch."},
      {"no cache dir", "Patch file or cache directory is unavailable."},
      {"unreadable patch", "Could not read the source ROM or patch file."},
      {"rejected", "Patch rejected: wrong source, invalid data, or checksum failure."},
      {"other release", "This executable was built for a different patch release."},
      {"long path", "The patched-ROM cache path is too long."},
      {"unwritable", "Could not write the patched-ROM cache."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case changes one host field or input file, and host_ is restored after it, so every
    // failure has exactly one cause.
    launcher_host_config saved = host_;
    const std::string w = c.what;
    if (w == "no cache dir") host_.rom_patch_cache_dir = "";
    if (w == "other release") host_.rom_patch_expected_sha1 = "0000000000000000000000000000000000000000";
    if (w == "long path") host_.rom_patch_cache_dir = long_dir.c_str();
    if (w == "unwritable") host_.rom_patch_cache_dir = "/nonexistent-folder";
    std::string rom = rom_;
    // A 1000-byte ROM with another seed does not match the host's digests.
    if (w == "unverified") rom = write("bad.sfc", lmtest::synthetic_rom(1000, 9));
    launcher_model *m = init(rom.c_str());
    std::string patch = patch_;
    if (w == "unreadable patch") patch = path("missing.ips");
    if (w == "rejected") patch = write("junk.ips", text_bytes("PATCH\x00\x01"));
    launcher_model_set_rom_patch(m, patch.c_str());
    EXPECT_EQ(launcher_model_prepare_rom_patch(m), 0);
    EXPECT_STREQ(m->rom_patch_message, c.message);
    EXPECT_STREQ(m->rom_patch_cache_path, "");
    EXPECT_STREQ(launcher_model_effective_rom_path(m), rom.c_str());
    host_ = saved;
  }
  // The shell test passes only if the cache directory is empty, proving no failure left a partial
  // or temporary file.
  EXPECT_EQ(system(("test -z \"$(ls -A '" + cache_dir_ + "')\"").c_str()), 0) << "cache not empty";
}

TEST_F(RomPatchFlow, CacheNameExtensions) {
  char out[512];
  // A trailing slash on the cache directory is not doubled.
  ASSERT_EQ(launcher_rom_patch_cache_path("/c/", "/r/game.sfc", "aa", "bb", out, sizeof out), 1);
  EXPECT_STREQ(out, "/c/aa-bb.sfc");
  // A dot in a directory name is not taken as an extension, and an extension of 14 characters is
  // not kept; both fall back to ".rom".
  ASSERT_EQ(launcher_rom_patch_cache_path("/c", "/r.x/game", "aa", "bb", out, sizeof out), 1);
  EXPECT_STREQ(out, "/c/aa-bb.rom");
  ASSERT_EQ(launcher_rom_patch_cache_path("/c", "/r/g.abcdefghijklmn", "aa", "bb", out, sizeof out), 1);
  EXPECT_STREQ(out, "/c/aa-bb.rom");
}

// The MSU-1 flow patches the ROM into a sibling file next to it, selects it as media_path and
// marks the offer dismissed.
TEST_F(RomPatchFlow, Msu1PatchWritesTheSiblingRomAndSelectsIt) {
  host_.rom_patch_offered = 0;
  host_.msu1_offered = 1;
  host_.msu1_patch_path = patch_.c_str();
  host_.crc32_declared = 1;
  host_.expected_crc32 = digests_.crc32;
  launcher_model *m = init(rom_.c_str());
  ASSERT_EQ(m->msu1_patch_offer, 1);
  launcher_model_apply_msu1_patch(m);
  const std::string out = path("game.msu1.sfc");
  EXPECT_EQ(read(out), patched());
  EXPECT_FALSE(exists(out + ".tmp"));
  EXPECT_STREQ(m->media_path, out.c_str());
  EXPECT_EQ(m->msu1_patch_dismissed, 1);

  char name[600];
  // "/a.b/game" has no extension of its own, so ".msu1" is simply appended.
  ASSERT_EQ(launcher_msu1_rom_path("/a.b/game", name, sizeof name), 1);
  EXPECT_STREQ(name, "/a.b/game.msu1");

  // A broken patch leaves nothing behind.
  write("bad.ips", text_bytes("PATCH\x00"));
  host_.msu1_patch_path = nullptr;
  const std::string bad = path("bad.ips");
  host_.msu1_patch_path = bad.c_str();
  const std::string other = write("other.sfc", rom_bytes_);
  m = init(other.c_str());
  launcher_model_apply_msu1_patch(m);
  EXPECT_FALSE(exists(path("other.msu1.sfc")));
  EXPECT_STREQ(m->media_path, other.c_str());
  // Skipping withdraws the offer.
  launcher_model_skip_msu1_patch(m);
  EXPECT_EQ(m->msu1_patch_offer, 0);
}

}  // namespace
