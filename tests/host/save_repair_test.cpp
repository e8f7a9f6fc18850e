// A repaired save stays a save: a save.srm cut short inside its records extension is kept as a
// recovery copy once, and the starts after it save and load cleanly instead of taking the
// zero-padded extension for a newer format and disabling saving for good.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/records_hooks.h"
#include "host/save_file.h"
#include "host_fixture.h"
#include "records_fixture.h"

namespace {

class SaveRepairTest : public HostFilesTest {};

// A real save of 1,029 bytes: battery RAM framed by "HOVRA" (its group sums do not match), then
// the start of a records extension, cut at byte 1,029.
std::string CutSave() {
  return ReadText(std::string(HOVRA_TESTDATA_DIR) + "/saves/save-repair-disables-saving.srm");
}

struct StartResult {
  int enabled;
  std::string msg;
  HovraRecords book;
};

// One run of the program as far as the save goes: the save loaded into the 2,048-byte
// cartridge RAM and the records book started over it; the game's boot, which writes a fresh
// battery RAM over one that fails its own check; a frame of the records hooks; and at exit the
// book's flush and the save writer, as the main loop's save does while saving is enabled.
StartResult Start() {
  std::vector<uint8_t> sram(kHovraSaveSize, 0xEE), wram(0x20000, 0);
  StartResult r;
  char msg[384];
  r.enabled = HovraSaveLoad(sram.data(), sram.size(), kTestSignature, msg, sizeof msg);
  r.msg = msg;
  HovraRecordsStart(&r.book, sram.data(), sram.size(), r.enabled, kTestSignature);
  if (!HovraRecordsLegacyValid(sram.data(), kTestSignature)) memcpy(sram.data(), BatteryImage().bytes, 512);
  HovraRecordsBeforeFrame(&r.book, wram.data(), sram.data(), sram.size());
  HovraRecordsAfterFrame(&r.book, wram.data(), sram.data(), sram.size());
  if (r.enabled) {
    EXPECT_EQ(HovraRecordsFlush(&r.book, sram.data(), sram.size()), 1);
    EXPECT_EQ(HovraSaveWrite(sram.data(), sram.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  }
  return r;
}

TEST_F(SaveRepairTest, ASaveCutInsideItsExtensionIsRepairedOnceAndSavesFromThenOn) {
  const std::string cut = CutSave();
  ASSERT_EQ(cut.size(), 1029u) << "tests/data/saves/save-repair-disables-saving.srm";
  mkdir("saves", 0755);
  WriteText("saves/save.srm", cut);
  for (int start = 1; start <= 3; start++) {
    SCOPED_TRACE("start " + std::to_string(start));
    const StartResult r = Start();
    EXPECT_EQ(r.enabled, 1);
    EXPECT_EQ(r.book.writable, 1);
    if (start == 1) {
      EXPECT_EQ(r.msg, "Save data was repaired. The original is in " + dir_ + "/saves/save.srm.recovery-0.");
      EXPECT_EQ(r.book.decode_result, 0) << "the cut extension is a fresh book, not a newer format";
    } else {
      EXPECT_EQ(r.msg, "") << "the save written by the start before loads cleanly";
      EXPECT_EQ(r.book.decode_result, 1);
      EXPECT_EQ(r.book.active, 1);
    }
    EXPECT_EQ(ReadText("saves/save.srm").size(), (size_t)kHovraSaveSize);
  }
  EXPECT_EQ(ReadText("saves/save.srm.recovery-0"), cut);
  EXPECT_FALSE(FileExists("saves/save.srm.recovery-1")) << "repaired once";
}

}  // namespace
