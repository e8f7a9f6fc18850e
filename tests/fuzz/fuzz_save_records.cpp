// save.srm as any bytes, through the save loader, the records extension codec and the save
// writer. Invariants: loading never changes save.srm; a damaged save is kept once, as an exact
// copy, however often it is loaded; decoded records encode and decode to the same times; a save
// that loads cleanly is written and read back unchanged. The reference signature is the one the
// seeds' battery RAM carries.
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "fuzz_common.h"
#include "host/records_book.h"
#include "host/records_codec.h"
#include "host/save_file.h"
#include "host/records_fixture.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv, "save");
  return 0;
}

static bool same_times(const HovraRecordTimes a, const HovraRecordTimes b) {
  return memcmp(a, b, sizeof(HovraRecordTimes)) == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  mkdir("saves", 0755);
  FuzzEmptyFolder("saves");
  FuzzWriteFile("saves/save.srm", data, size);
  const std::string original((const char *)data, size);
  static uint8_t buffer[kHovraSaveSize];
  char msg[512];
  const int enabled = HovraSaveLoad(buffer, sizeof buffer, kTestSignature, msg, sizeof msg);
  FUZZ_CHECK(FuzzReadFile("saves/save.srm") == original, "loading never changes the save");
  const bool repaired = strncmp(msg, "Save data was repaired.", 23) == 0;
  FUZZ_CHECK(!repaired || enabled, "a repaired save keeps saving enabled");
  if (repaired) {
    FUZZ_CHECK(FuzzReadFile("saves/save.srm.recovery-0") == original, "the copy is exact");
    char again[512];
    FUZZ_CHECK(HovraSaveLoad(buffer, sizeof buffer, kTestSignature, again, sizeof again) == 1, "loads again");
    FUZZ_CHECK(strcmp(again, msg) == 0, "the same copy is named again");
    FUZZ_CHECK(!FuzzFileExists("saves/save.srm.recovery-1"), "one copy per damaged content");
  }
  FUZZ_CHECK(!(enabled && !msg[0]) || size == kHovraSaveSize, "only a 2,048-byte save loads cleanly");

  HovraRecordTimes times, again;
  int changed = 0;
  if (HovraRecordsDecode(times, buffer, &changed) == 1) {
    static uint8_t copy[kHovraSaveSize];
    memcpy(copy, buffer, sizeof copy);
    FUZZ_CHECK(HovraRecordsEncode(times, copy) == 1, "decoded times encode");
    FUZZ_CHECK(HovraRecordsDecode(again, copy, nullptr) == 1 && same_times(times, again), "records round trip");
  }

  if (enabled && !msg[0] && size == kHovraSaveSize) {
    // A clean save: writing the same bytes keeps them and makes no backup of identical content.
    FUZZ_CHECK(HovraSaveWrite(buffer, sizeof buffer, kTestSignature, msg, sizeof msg) == 1, "a clean save is written");
    FUZZ_CHECK(FuzzReadFile("saves/save.srm") == original, "written back unchanged");
    FUZZ_CHECK(!FuzzFileExists("saves/save.srm.bak"), "no backup of identical content");
    FUZZ_CHECK(!FuzzFileExists("saves/save.srm.writing"), "no temporary is left");
    static uint8_t reread[kHovraSaveSize];
    FUZZ_CHECK(HovraSaveLoad(reread, sizeof reread, kTestSignature, msg, sizeof msg) == 1 && !msg[0], "still clean");
    FUZZ_CHECK(memcmp(reread, buffer, sizeof buffer) == 0, "the same bytes load");
  }
  return 0;
}
