// A game write to battery RAM reaches save.srm end to end: the fixture's main loop stores its
// pass count in the game's setting byte ($70:01FA) of a valid records image; each such change
// makes the records hooks ask for a flush after that game step, and main writes the save again
// at exit. And the save road over the fixture's own battery RAM, framed by the signature its
// ROM holds (not the usual text): a save it wrote loads cleanly and its records are merged; a
// damaged signature copy is still found.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "host/records_codec.h"
#include "host/records_legacy.h"
#include "tests/host/records_fixture.h"
#include "tests/host_app/app_fixture.h"

// The fixture with its battery-RAM writes (bytes 5-7) replaced by one store of the pass count
// at $70:01FA.
static std::vector<uint8_t> setting_byte_rom(void) {
  std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t *loop = rom.data() + (0x803A - 0x8000);
  const uint8_t old_writes[17] = {0x8F, 0x05, 0x00, 0x70, 0xA5, 0x51, 0x8F, 0x06, 0x00,
                                  0x70, 0xAD, 0x02, 0x20, 0x8F, 0x07, 0x00, 0x70};
  EXPECT_EQ(memcmp(loop + 6, old_writes, sizeof old_writes), 0) << "the fixture's main loop changed";
  uint8_t store[17];
  memset(store, 0xEA, sizeof store);  // NOPs after STA $7001FA
  const uint8_t sta[4] = {0x8F, 0xFA, 0x01, 0x70};
  memcpy(store, sta, sizeof sta);
  memcpy(loop + 6, store, sizeof store);
  return rom;
}

// A valid, empty records image (the fixture's signature twice, zero groups and sums) and a
// blank extension.
static std::vector<uint8_t> empty_save(void) {
  std::vector<uint8_t> save(2048, 0);
  memcpy(save.data(), kHostFixtureSignature, 5);
  memcpy(save.data() + 0x1FB, kHostFixtureSignature, 5);
  EXPECT_TRUE(HovraRecordsLegacyValid(save.data(), kHostFixtureSignature));
  return save;
}

static void put_save(const std::string &support, const std::vector<uint8_t> &save) {
  mkdir((support + "/saves").c_str(), 0755);
  FILE *f = fopen((support + "/saves/save.srm").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(save.data(), 1, save.size(), f);
  fclose(f);
}

TEST_F(AppTest, BatteryRamWritesReachTheSaveAtEachFlushAndAtExit) {
  const std::vector<uint8_t> rom = setting_byte_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  put_save(support, empty_save());
  AppRun r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "5"}, {"SDL_VIDEODRIVER", "dummy"}}, digest);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<uint8_t> saved = read_bytes(support + "/saves/save.srm");
  ASSERT_EQ(saved.size(), 2048u) << r.output;
  EXPECT_TRUE(HovraRecordsLegacyValid(saved.data(), kHostFixtureSignature));
  EXPECT_FALSE(support_file_exists("saves/save.srm.recovery-0")) << r.output;
  const uint8_t passes = saved[0x1FA];
  EXPECT_GE(passes, 3) << "the last game step's write is in the save";
  EXPECT_EQ(memcmp(saved.data() + 512, "HVRX", 4), 0) << "the records extension follows the battery RAM";
  // The previous clean save is the one the flush after the step before wrote: the writes reached
  // the file while the game ran, not only at exit.
  const std::vector<uint8_t> previous = read_bytes(support + "/saves/save.srm.bak");
  ASSERT_EQ(previous.size(), 2048u);
  EXPECT_EQ(previous[0x1FA], passes - 1);
  EXPECT_EQ(memcmp(previous.data() + 512, "HVRX", 4), 0);
}

// The fixture's signature is not the usual text, so only a host that takes the reference from
// the ROM keeps the game's saves: a fresh run's save loads cleanly at the next start; a save the
// game wrote with records and no extension yet loads cleanly and its times enter the records
// book; a damaged signature copy is kept as a recovery copy and reported.
TEST_F(AppTest, SavesAreJudgedByTheSignatureInTheRom) {
  ASSERT_NE(memcmp(kHostFixtureSignature, kTestSignature, 5), 0);
  const std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  const std::vector<std::pair<std::string, const char *>> env = {{"LUMACART_MAX_FRAMES", "4"},
                                                                  {"SDL_VIDEODRIVER", "dummy"}};
  const char *kRepaired = "Save data was repaired.";

  AppRun first = run({"hovra", path}, env, digest);
  ASSERT_EQ(first.status, 0) << first.output;
  const std::vector<uint8_t> written = read_bytes(support + "/saves/save.srm");
  ASSERT_EQ(written.size(), 2048u);
  EXPECT_TRUE(HovraRecordsLegacyValid(written.data(), kHostFixtureSignature));
  AppRun second = run({"hovra", path}, env, digest);
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(second.output.find(kRepaired), std::string::npos) << second.output;
  EXPECT_FALSE(support_file_exists("saves/save.srm.recovery-0"));

  const struct {
    const char *name;
    int damaged;  // signature byte changed, -1 none
  } cases[] = {{"the game's own save", -1}, {"second copy damaged", 0x1FC}, {"first copy damaged", 0x001}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    BatteryImage img(kHostFixtureSignature);
    img.Time(9, 0, 2, 7777);  // course group 1: the fixture's writes stay in group 0
    std::vector<uint8_t> save(2048, 0);
    memcpy(save.data(), img.bytes, 512);
    if (c.damaged >= 0) save[c.damaged] ^= 0x20;
    remove((support + "/saves/save.srm.recovery-0").c_str());
    put_save(support, save);
    AppRun r = run({"hovra", path}, env, digest);
    ASSERT_EQ(r.status, 0) << r.output;
    const bool damaged = c.damaged >= 0;
    EXPECT_EQ(r.output.find(kRepaired) != std::string::npos, damaged) << r.output;
    EXPECT_EQ(support_file_exists("saves/save.srm.recovery-0"), damaged);
    if (damaged) {
      EXPECT_EQ(read_bytes(support + "/saves/save.srm.recovery-0"), save);
    }
    // The game's copy of its times reached the records book (the fixture's reset rewrites a
    // damaged copy, as the game does, so those are merged too once the game has run).
    const std::vector<uint8_t> saved = read_bytes(support + "/saves/save.srm");
    ASSERT_EQ(saved.size(), 2048u);
    EXPECT_TRUE(HovraRecordsLegacyValid(saved.data(), kHostFixtureSignature));
    HovraRecordTimes times;
    ASSERT_EQ(HovraRecordsDecode(times, saved.data(), NULL), 1);
    EXPECT_EQ(times[9][2][0], 7777);
  }
}
