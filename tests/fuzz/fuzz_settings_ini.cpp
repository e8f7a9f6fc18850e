// config.ini as any bytes, through every reader and writer of the file: the settings loader and
// writer, the save-folder setting's loader and writer, and the FPS hotkey reader.
// Invariants: loaded settings are in range; a write that is refused leaves the file byte for
// byte as it was; a written file loads back to exactly what was written, keeps what the other
// writer put there, and writing it again changes nothing.
#include <string.h>

#include <string>

#include "fuzz_common.h"
#include "host/keybinds.h"
#include "host/save_file.h"
#include "host/settings.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv, "ini");
  return 0;
}

static HovraSettings load(void) {
  HovraSettings s;
  HovraSettingsDefaults(&s);
  HovraSettingsLoad("config.ini", &s);
  return s;
}

static bool same(const HovraSettings &a, const HovraSettings &b) { return memcmp(&a, &b, sizeof a) == 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzWriteFile("config.ini", data, size);
  const std::string original((const char *)data, size);
  HovraSettings s = load();
  HovraSettings check = s;
  FUZZ_CHECK(same(*HovraSettingsSanitize(&check), s), "loaded settings are in range");
  HovraFpsHotkeyLoad("config.ini");
  char msg[512];
  HovraSaveLocationLoad(msg, sizeof msg);
  FUZZ_CHECK(FuzzReadFile("config.ini") == original, "reading changes nothing");

  // The settings writer.
  s.Volume = (int32_t)(size % 101);
  s.WindowScale = 1 + (int32_t)(size % 8);
  if (!HovraSettingsSave("config.ini", &s)) {
    FUZZ_CHECK(FuzzReadFile("config.ini") == original, "a refused settings save leaves the file");
    FUZZ_CHECK(!FuzzFileExists("config.ini.tmp"), "no temporary is left");
    return 0;
  }
  FUZZ_CHECK(same(load(), s), "saved settings load back");
  const std::string once = FuzzReadFile("config.ini");
  if (HovraSettingsSave("config.ini", &s))
    FUZZ_CHECK(FuzzReadFile("config.ini") == once, "saving the same settings again changes nothing");
  else
    FUZZ_CHECK(FuzzReadFile("config.ini") == once, "a refused second save leaves the file");

  // The save-folder writer keeps the settings and reads back its own value.
  const std::string before_folder = FuzzReadFile("config.ini");
  if (!HovraSaveLocationSelect("", msg, sizeof msg)) {
    FUZZ_CHECK(FuzzReadFile("config.ini") == before_folder, "a refused folder change leaves the file");
    return 0;
  }
  FUZZ_CHECK(HovraSaveLocationLoad(msg, sizeof msg) == 1, "the written folder setting loads");
  FUZZ_CHECK(HovraSaveIsDefault(), "the default folder was recorded");
  FUZZ_CHECK(same(load(), s), "the folder writer keeps the settings");
  return 0;
}
