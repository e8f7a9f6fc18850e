// A game write to battery RAM reaches save.srm end to end: the fixture's main loop stores its
// pass count in the game's setting byte ($70:01FA) of a valid records image; each such change
// makes the records hooks ask for a flush after that game step, and main writes the save again
// at exit.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "host/records_legacy.h"
#include "tests/host_app/app_fixture.h"

// The fixture with its battery-RAM writes (bytes 0-2) replaced by one store of the pass count
// at $70:01FA.
static std::vector<uint8_t> setting_byte_rom(void) {
  std::vector<uint8_t> rom = app_fixture_rom();
  uint8_t *loop = rom.data() + (0x803A - 0x8000);
  const uint8_t old_writes[17] = {0x8F, 0x00, 0x00, 0x70, 0xA5, 0x51, 0x8F, 0x01, 0x00,
                                  0x70, 0xAD, 0x02, 0x20, 0x8F, 0x02, 0x00, 0x70};
  EXPECT_EQ(memcmp(loop + 6, old_writes, sizeof old_writes), 0) << "the fixture's main loop changed";
  uint8_t store[17];
  memset(store, 0xEA, sizeof store);  // NOPs after STA $7001FA
  const uint8_t sta[4] = {0x8F, 0xFA, 0x01, 0x70};
  memcpy(store, sta, sizeof sta);
  memcpy(loop + 6, store, sizeof store);
  return rom;
}

// A valid, empty records image ("HOVRA" twice, zero groups and sums) and a blank extension.
static std::vector<uint8_t> empty_save(void) {
  std::vector<uint8_t> save(2048, 0);
  memcpy(save.data(), "HOVRA", 5);
  memcpy(save.data() + 0x1FB, "HOVRA", 5);
  EXPECT_TRUE(HovraRecordsLegacyValid(save.data()));
  return save;
}

TEST_F(AppTest, BatteryRamWritesReachTheSaveAtEachFlushAndAtExit) {
  const std::vector<uint8_t> rom = setting_byte_rom();
  uint8_t digest[32];
  sha256_of(rom, digest);
  const std::string path = write_file("fixture.sfc", rom);
  mkdir((support + "/saves").c_str(), 0755);
  {
    const std::vector<uint8_t> save = empty_save();
    FILE *f = fopen((support + "/saves/save.srm").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(save.data(), 1, save.size(), f);
    fclose(f);
  }
  AppRun r = run({"hovra", path}, {{"LUMACART_MAX_FRAMES", "5"}, {"SDL_VIDEODRIVER", "dummy"}}, digest);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<uint8_t> saved = read_bytes(support + "/saves/save.srm");
  ASSERT_EQ(saved.size(), 2048u) << r.output;
  EXPECT_TRUE(HovraRecordsLegacyValid(saved.data()));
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
