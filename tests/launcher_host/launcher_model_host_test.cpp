// The launcher model with this game's host descriptor: layout of the records that cross to the
// host, verification of the SNES ROM by SHA-256 and SHA-1, PLAY, commit.
#include "host/launcher_host_config.h"
#include "tests/launcher/launcher_model_fixture.h"

#include "game/game_info.h"

namespace {

using lmtest::Digests;
using lmtest::digests_of;
using lmtest::new_model;
using lmtest::synthetic_rom;

// Writes n bytes as lower-case hex, high nibble first and two characters per byte, so a 32-byte
// SHA-256 becomes 64 characters to compare with a literal; n of zero gives an empty string.
std::string hex(const uint8_t *d, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    s += kDigits[d[i] >> 4];
    s += kDigits[d[i] & 15];
  }
  return s;
}

// Each test gets a host descriptor filled by HovraLauncherHostConfig and a settings block;
// save_path_ must outlive host_ because the descriptor keeps its c_str pointer, as the pointer
// check in DescriptorIsThisHostsOffer shows.
class HovraLauncher : public lmtest::TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    save_path_ = path("save.srm");
    HovraLauncherHostConfig(&host_, save_path_.c_str());
    // Zeroing first leaves every field not set below at zero, padding included, so later tests can
    // compare whole blocks with memcmp.
    memset(&settings_, 0, sizeof settings_);
    settings_.window_scale = 3;
    settings_.audio_enabled = 1;
    settings_.audio_rate = 32040;
    settings_.volume = 80;
    settings_.player_source[0] = 1;
    settings_.rewind_depth = 100;
    settings_.rewind_interval = 4;
  }
  std::string save_path_;
  launcher_host_config host_;
  launcher_settings settings_;
};

TEST_F(HovraLauncher, DescriptorIsThisHostsOffer) {
  // zero is the all-zero reference: once every field this host sets is cleared, the copy must
  // equal it byte for byte, so any other nonzero field fails the test.
  launcher_host_config zero;
  memset(&zero, 0, sizeof zero);
  EXPECT_STREQ(host_.title, "Hovra");
  EXPECT_STREQ(host_.region, "(USA)");
  ASSERT_EQ(host_.sha256_count, 1u);
  EXPECT_EQ(hex(host_.sha256_list[0], 32),
            "bf16c3c867c58e2ab061c70de9295b6930d63f29f81cc986f5ecae03e0ad18d2");
  ASSERT_EQ(host_.sha1_count, 1u);
  EXPECT_STREQ(host_.sha1_hex_list[0], "d3efd32b68f1fe37a82db9d9929b7ca7cc1a3af4");
  // This compares pointers, so the descriptor must point at the exported kHovraExpectedRomSha1
  // array itself.
  EXPECT_EQ(host_.sha1_hex_list, kHovraExpectedRomSha1);
  EXPECT_EQ(host_.widescreen_offered, 1);
  EXPECT_EQ(host_.max_players, 1);
  EXPECT_EQ(host_.save_path, save_path_.c_str());
  EXPECT_STREQ(host_.console_name, "SUPER NINTENDO");
  EXPECT_STREQ(host_.config_path, "config.ini");
  EXPECT_STREQ(host_.media_noun, "ROM");
  EXPECT_STREQ(host_.box_art_path, "assets/img/boxart.png");
  // Nothing else is offered: no CRC-32, no callbacks, no setup.
  launcher_host_config rest = host_;
  // These lines clear exactly the fields checked above; any further field the config sets would
  // leave rest nonzero and fail the memcmp below.
  rest.title = rest.region = nullptr;
  rest.sha256_list = nullptr;
  rest.sha256_count = 0;
  rest.sha1_hex_list = nullptr;
  rest.sha1_count = 0;
  rest.widescreen_offered = rest.max_players = 0;
  rest.save_path = rest.console_name = rest.config_path = rest.media_noun = nullptr;
  rest.box_art_path = nullptr;
  EXPECT_EQ(memcmp(&rest, &zero, sizeof zero), 0);
}

TEST_F(HovraLauncher, SyntheticRomWithDeclaredDigestsVerifiesAndPlays) {
  std::vector<uint8_t> rom = synthetic_rom(256 * 1024);
  std::string rom_path = write("game.sfc", rom);
  Digests d;
  digests_of(rom, 0, &d);
  // The synthetic ROM's own digests replace the real ones so verification can pass without the
  // retail image; both counts stay at 1 as the config set them.
  host_.sha256_list = d.sha256;
  host_.sha1_hex_list = d.sha1_list;

  auto m = new_model();
  launcher_model_init(m.get(), &settings_, &host_, rom_path.c_str());
  ASSERT_NE(m->console, nullptr);
  EXPECT_STREQ(m->console->id, "snes");
  EXPECT_EQ(m->max_players, 1);
  EXPECT_STREQ(m->title, "Hovra");
  EXPECT_STREQ(m->media_noun, "ROM");
  EXPECT_EQ(m->has_save_path, 1);
  EXPECT_EQ(m->widescreen_offered, 1);
  EXPECT_EQ(m->media_selected, 1);
  EXPECT_STREQ(m->media_file_name, "game.sfc");
  // 256 * 1024 is 262144 bytes, which is 0.25 MB, and at 8 bits per byte 2097152 bits, which is 2
  // Mbit.
  EXPECT_STREQ(m->media_size_label, "0.25 MB (2 Mbit)");
  EXPECT_EQ(m->sha256_matched, 1);
  EXPECT_EQ(m->sha1_matched, 1);
  EXPECT_EQ(m->crc32_matched, 0);  // not declared
  EXPECT_STREQ(m->media_sha1_hex, d.sha1);
  EXPECT_EQ(launcher_model_rom_verified(m.get()), 1);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
  EXPECT_STREQ(launcher_model_effective_rom_path(m.get()), rom_path.c_str());
  EXPECT_EQ(m->bios_ready, 1);
  EXPECT_EQ(m->selected_disc, -1);
  EXPECT_EQ(m->setup_open, 0);
  EXPECT_EQ(m->view, 0);
  EXPECT_EQ(m->launcher_result, 0);
  EXPECT_FLOAT_EQ(m->job_progress, -1.0f);
  EXPECT_STREQ(m->bind_labels[0][0][4], "X");       // A
  EXPECT_STREQ(m->bind_labels[0][0][11], "RShift");  // Select
  EXPECT_STREQ(m->bind_labels[0][1][0], "(unbound)");
  EXPECT_STREQ(m->bind_labels[2][0][0], "(unbound)");
}

TEST_F(HovraLauncher, EachDigestKindMustMatch) {
  std::vector<uint8_t> rom = synthetic_rom(128 * 1024);
  std::string rom_path = write("game.sfc", rom);
  Digests good, other;
  digests_of(rom, 0, &good);
  // A second synthetic ROM of the same size, built with argument 2, supplies digests that differ
  // from good's for the mismatch cases.
  digests_of(synthetic_rom(128 * 1024, 2), 0, &other);
  std::string upper = good.sha1;
  for (char &c : upper) c = (char)toupper((unsigned char)c);
  const char *upper_list[] = {upper.c_str()};
  // One extra character makes 41; the table expects failure even though the first 40 match, so the
  // whole string is compared.
  std::string longer = std::string(good.sha1) + "0";
  const char *longer_list[] = {longer.c_str()};
  // With a count of 2 and NULL first, the table expects success, so a NULL entry is skipped rather
  // than ending the scan or failing it.
  const char *null_then_good[] = {nullptr, good.sha1};

  struct Case {
    const char *what;
    const uint8_t (*sha256)[32];
    const char *const *sha1;
    uint64_t sha1_count;
    int verified;
  };
  // verified is the expected result of both rom_verified and can_launch; the real digests fail
  // here because the file is synthetic, not the retail ROM.
  const Case cases[] = {
      {"both match", good.sha256, good.sha1_list, 1, 1},
      {"this host's real digests", kHovraExpectedRomSha256, kHovraExpectedRomSha1, 1, 0},
      {"wrong SHA-256", other.sha256, good.sha1_list, 1, 0},
      {"wrong SHA-1", good.sha256, other.sha1_list, 1, 0},
      {"upper-case SHA-1 text", good.sha256, upper_list, 1, 1},
      {"SHA-1 text longer than 40", good.sha256, longer_list, 1, 0},
      {"NULL entry skipped", good.sha256, null_then_good, 2, 1},
  };
  // Each case builds a fresh model, so no match state carries over; host_ stays mutated after the
  // loop.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    host_.sha256_list = c.sha256;
    host_.sha1_hex_list = c.sha1;
    host_.sha1_count = c.sha1_count;
    auto m = new_model();
    launcher_model_init(m.get(), &settings_, &host_, rom_path.c_str());
    EXPECT_EQ(launcher_model_rom_verified(m.get()), c.verified);
    EXPECT_EQ(launcher_model_can_launch(m.get()), c.verified);
    // media_sha1_hex comes from the file, so it is the same text in every case.
    EXPECT_STREQ(m->media_sha1_hex, good.sha1);  // lower-case whatever the list holds
  }
}

TEST_F(HovraLauncher, CommitCopiesTheBlockByteForByte) {
  auto m = new_model();
  launcher_model_init(m.get(), &settings_, &host_, nullptr);
  // Whatever the window left in the block, including fields this host does not know.
  uint8_t *bytes = (uint8_t *)&m->settings;
  // i * 7 + 3 wraps modulo 256 (3, 10, 17, ...), so a copy that skipped or reordered any byte
  // would show in the memcmp.
  for (size_t i = 0; i < sizeof m->settings; i++) bytes[i] = (uint8_t)(i * 7 + 3);
  launcher_settings dest;
  memset(&dest, 0, sizeof dest);
  launcher_model_commit(m.get(), &dest);
  EXPECT_EQ(memcmp(&dest, &m->settings, sizeof dest), 0);
  // A null destination or a null model must leave dest untouched, which the second memcmp
  // confirms.
  launcher_model_commit(m.get(), nullptr);  // nothing happens
  launcher_model_commit(nullptr, &dest);
  EXPECT_EQ(memcmp(&dest, &m->settings, sizeof dest), 0);
}

TEST_F(HovraLauncher, BlockRoundTripsUnchangedWhenNothingNeedsClamping) {
  // A block in range for this host: init and commit give it back as it was, unknown fields
  // included.
  settings_.reserved = 0x1234;
  // Every value set here is either in range or in a field this host does not offer, so init has
  // nothing to clamp.
  settings_.fast_forward_speed = 2;
  settings_.memcard_enabled[0] = settings_.memcard_enabled[1] = 1;
  settings_.key_codes[7][23] = 99;
  settings_.window_width = 1234;  // not offered by this host: left alone
  snprintf(settings_.tpak_rom_path[3], sizeof settings_.tpak_rom_path[3], "x.gb");
  auto m = new_model();
  launcher_model_init(m.get(), &settings_, &host_, nullptr);
  launcher_settings dest;
  // 0xEE fills dest so that only a commit writing every byte, padding included, can match
  // settings_, whose unset bytes are zero.
  memset(&dest, 0xEE, sizeof dest);
  launcher_model_commit(m.get(), &dest);
  EXPECT_EQ(memcmp(&dest, &settings_, sizeof dest), 0);
}

}  // namespace
