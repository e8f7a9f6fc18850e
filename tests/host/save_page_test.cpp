// The save page's Import and Clear on the host's save files: whatever the player does there, the
// newest save that loads cleanly stays on disk, and every message tells what happened.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/rom_hash.h"
#include "host/host_app.h"
#include "host/records_codec.h"
#include "host/save_file.h"
#include "host_fixture.h"
#include "records_fixture.h"
#include "support/host_fixture_rom.h"

namespace {

std::string Bytes(const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); }

// A save that loads cleanly on a cartridge with this signature, told apart by its first time.
std::string Clean(uint32_t first_time, const uint8_t *signature = kTestSignature) {
  return Bytes(CleanSave(first_time, signature));
}

// 100 bytes of noise, as a file picked by mistake would hold.
std::string Junk() {
  std::string s;
  uint32_t x = 0x9E3779B9u;
  for (int i = 0; i < 100; i++) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    s.push_back((char)(x >> 24));
  }
  return s;
}

const uint8_t *TestReference(uint8_t out[kHovraSignatureSize]) {
  memcpy(out, kTestSignature, kHovraSignatureSize);
  return out;
}
const uint8_t *NoReference(uint8_t out[kHovraSignatureSize]) {
  memset(out, 0, kHovraSignatureSize);
  return nullptr;
}

class SavePageTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    HovraSaveSetReferenceSource(TestReference);
    mkdir("saves", 0755);
  }
  void TearDown() override {
    HovraSaveSetReferenceSource(nullptr);
    HostFilesTest::TearDown();
  }
};

enum StepKind { kImport, kClear, kGameSave, kDamage };
struct Step {
  StepKind kind;
  std::string bytes;    // imported, saved by the game or written over save.srm
  int result;           // what the operation answers
  std::string message;  // what it says ("" on success)
};

TEST_F(SavePageTest, NoSequenceCostsTheNewestCleanSave) {
  const std::string a = Clean(9000), b = Clean(8000), c = Clean(7000), junk = Junk();
  const std::string junk_says =
      "The file " + dir_ + "/pick.srm holds 100 bytes, not the 2,048 of a save of this game. Nothing was changed.";
  const Step import_junk = {kImport, junk, 0, junk_says};
  const Step import_b = {kImport, b, 1, ""};
  const Step clear = {kClear, "", 1, ""};
  const Step game_save_c = {kGameSave, c, 1, ""};
  const Step damage = {kDamage, junk, 1, ""};
  const struct {
    const char *name;
    std::vector<Step> steps;
    std::string save, bak;  // "" = no such file
    bool recovery;          // the damaged save kept as save.srm.recovery-0
  } cases[] = {
      {"import junk", {import_junk}, a, "", false},
      {"import junk, then clear", {import_junk, clear}, "", a, false},
      {"import a good save", {import_b}, b, a, false},
      {"clear", {clear}, "", a, false},
      {"clear twice", {clear, clear}, "", a, false},
      {"import, then clear", {import_b, clear}, "", b, false},
      {"clear, a game save, clear", {clear, game_save_c, clear}, "", c, false},
      {"import, a game save, import junk, clear", {import_b, game_save_c, import_junk, clear}, "", c, false},
      {"a damaged save cleared", {game_save_c, damage, clear}, "", a, true},
      {"a damaged save replaced by an import", {game_save_c, damage, import_b}, b, a, true},
      {"a damaged save, junk offered, then cleared", {damage, import_junk, clear}, "", "", true},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    system("rm -rf saves; mkdir saves");
    char msg[1024];
    ASSERT_EQ(HovraSaveWrite((const uint8_t *)a.data(), a.size(), kTestSignature, msg, sizeof msg), 1) << msg;
    int n = 0;
    for (const Step &s : k.steps) {
      SCOPED_TRACE(++n);
      strcpy(msg, "stale");
      int result = 0;
      switch (s.kind) {
        case kImport:
          WriteText("pick.srm", s.bytes);
          result = HovraImportSave((dir_ + "/pick.srm").c_str(), msg, sizeof msg);
          break;
        case kClear: result = HovraClearSave(msg, sizeof msg); break;
        case kGameSave:
          result = HovraSaveWrite((const uint8_t *)s.bytes.data(), s.bytes.size(), kTestSignature, msg, sizeof msg);
          break;
        case kDamage:
          WriteText("saves/save.srm", s.bytes);
          result = 1;
          msg[0] = 0;
          break;
      }
      EXPECT_EQ(result, s.result);
      EXPECT_EQ(std::string(msg), s.message);
    }
    // Which of the contents a file holds, by name.
    auto holds = [&](const std::string &path) -> std::string {
      if (!FileExists(path)) return "no file";
      const std::string got = ReadText(path);
      for (const auto &[name, bytes] : {std::pair{"a", a}, {"b", b}, {"c", c}, {"junk", junk}})
        if (got == bytes) return name;
      return "other bytes";
    };
    auto named = [&](const std::string &bytes) -> std::string {
      return bytes.empty() ? "no file" : bytes == a ? "a" : bytes == b ? "b" : bytes == c ? "c" : "junk";
    };
    EXPECT_EQ(holds("saves/save.srm"), named(k.save));
    EXPECT_EQ(holds("saves/save.srm.bak"), named(k.bak));
    EXPECT_EQ(holds("saves/save.srm.recovery-0"), k.recovery ? "junk" : "no file");
    EXPECT_FALSE(FileExists("saves/save.srm.importing"));
    // What Import called a success is what the next start loads, cleanly.
    if (!k.save.empty()) {
      std::vector<uint8_t> buf(2048);
      EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 1);
      EXPECT_STREQ(msg, "");
      EXPECT_TRUE(Bytes(buf) == k.save);
    }
  }
}

// Import takes only a file that the next start loads as it is, and says what is wrong with any
// other; nothing on disk changes then.
TEST_F(SavePageTest, ImportRefusesWhatWouldNotLoadCleanly) {
  const std::string a = Clean(9000), pick = dir_ + "/pick.srm";
  std::string corrupt = Clean(5000), newer = Clean(5000), bad_battery = Clean(5000), noise_area = Clean(5000);
  corrupt[600] ^= 0x10;
  newer[512 + 4] = 2;
  bad_battery[0x10] ^= 0x01;
  std::string blank_ff = noise_area.substr(0, 512) + std::string(1536, '\xFF'), junk_area = blank_ff;
  junk_area[1000] = 1;
  const std::string not_this_game =
      "The file " + pick + " is not a save of this game, or it is damaged: its battery RAM does not check out. "
      "Nothing was changed.";
  const std::string damaged_records =
      "The file " + pick + " is damaged: its records extension does not check out. Nothing was changed.";
  const struct {
    const char *name;
    std::string file;
    std::string message;             // "" = imported
  } cases[] = {
      {"2,047 bytes", a.substr(0, 2047),
       "The file " + pick + " holds 2,047 bytes, not the 2,048 of a save of this game. Nothing was changed."},
      {"2,049 bytes", a + "x",
       "The file " + pick + " holds 2,049 bytes, not the 2,048 of a save of this game. Nothing was changed."},
      {"battery RAM sums wrong", bad_battery, not_this_game},
      {"another cartridge's signature", Clean(5000, kOtherSignature), not_this_game},
      {"records extension damaged", corrupt, damaged_records},
      {"extension area neither blank nor records", junk_area, damaged_records},
      {"newer records format", newer,
       "The file " + pick + " holds records in a newer format than this version reads. Nothing was changed."},
      {"blank extension area", blank_ff, ""},
      {"a clean save", Clean(5000), ""},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    system("rm -rf saves; mkdir saves");
    char msg[1024];
    ASSERT_EQ(HovraSaveWrite((const uint8_t *)a.data(), a.size(), kTestSignature, msg, sizeof msg), 1) << msg;
    WriteText("pick.srm", k.file);
    EXPECT_EQ(HovraImportSave(pick.c_str(), msg, sizeof msg), k.message.empty() ? 1 : 0);
    EXPECT_EQ(std::string(msg), k.message);
    EXPECT_TRUE(ReadText("saves/save.srm") == (k.message.empty() ? k.file : a));
    EXPECT_TRUE(ReadText("saves/save.srm.bak") == (k.message.empty() ? a : ""));
    EXPECT_FALSE(FileExists("saves/save.srm.importing"));
  }
}

// Before the game's ROM is known, a save is judged by the signature it holds itself: both copies
// alike and every sum right.
TEST_F(SavePageTest, WithoutAReferenceTheSaveMustAgreeWithItself) {
  HovraSaveSetReferenceSource(NoReference);
  char msg[1024];
  const std::string other = Clean(5000, kOtherSignature);
  WriteText("pick.srm", other);
  EXPECT_EQ(HovraImportSave("pick.srm", msg, sizeof msg), 1) << msg;
  std::string split = other;
  split[0x1FB] ^= 0x01;  // the second signature copy differs from the first
  WriteText("pick.srm", split);
  EXPECT_EQ(HovraImportSave("pick.srm", msg, sizeof msg), 0);
  EXPECT_TRUE(ReadText("saves/save.srm") == other);
  // Clear keeps that save as the backup: it is clean by the same rule.
  EXPECT_EQ(HovraClearSave(msg, sizeof msg), 1) << msg;
  EXPECT_TRUE(ReadText("saves/save.srm.bak") == other);
}

// While the launcher runs no ROM is loaded: the signature comes from the ROM file, and only from
// one whose digest is the supported cartridge's.
TEST_F(SavePageTest, ReferenceIsReadFromTheSupportedRomFile) {
  std::vector<uint8_t> rom = host_fixture_rom();
  uint8_t digest[32];
  panekit_sha256_compute(rom.data(), rom.size(), digest);
  HovraSetExpectedRomSha256ForTests(digest);
  WriteText("game.sfc", Bytes(rom));
  uint8_t out[kHovraSignatureSize];
  ASSERT_EQ(HovraRomFileSignature("game.sfc", out), out);
  EXPECT_EQ(memcmp(out, kHostFixtureSignature, sizeof out), 0);
  // A copier header in front changes nothing.
  WriteText("headed.sfc", std::string(512, '\0') + Bytes(rom));
  ASSERT_EQ(HovraRomFileSignature("headed.sfc", out), out);
  EXPECT_EQ(memcmp(out, kHostFixtureSignature, sizeof out), 0);
  rom[0x100] ^= 1;
  WriteText("other.sfc", Bytes(rom));
  EXPECT_EQ(HovraRomFileSignature("other.sfc", out), nullptr) << "another cartridge";
  EXPECT_EQ(HovraRomFileSignature("missing.sfc", out), nullptr);
  HovraSetExpectedRomSha256ForTests(nullptr);
}

}  // namespace
