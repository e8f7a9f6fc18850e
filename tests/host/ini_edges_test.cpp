// What every INI reader of the host does with a leading UTF-8 byte-order mark (skipped) and a
// NUL byte inside a line (the line is malformed and skipped), and how the rewriters treat both.
#include <string>
#include <vector>

#include "host/keybinds.h"
#include "host/save_file.h"
#include "host/settings.h"
#include "host_fixture.h"

namespace {

// Adds nothing to HostFilesTest; it gives these edge cases their own suite name.
class IniEdgesTest : public HostFilesTest {};

// The UTF-8 byte-order mark: at the very start of a file it is skipped, but after a newline it is
// ordinary text that spoils the line.
const std::string kBom = "\xEF\xBB\xBF";
// Appending the char keeps the NUL inside the std::string, which a literal would cut short;
// Nul("Volume = 2", "3") is 11 bytes, "Volume = 2", NUL, "3".
std::string Nul(const char *before, const char *after) { return std::string(before) + '\0' + after; }

// Defaults are filled before loading, so a line the reader skips shows up as the default Volume,
// which the cases expect to be 100.
HovraSettings LoadSettings(const std::string &file) {
  WriteText("config.ini", file);
  HovraSettings s;
  HovraSettingsDefaults(&s);
  HovraSettingsLoad("config.ini", &s);
  return s;
}

TEST_F(IniEdgesTest, SettingsReaderSkipsTheMarkAndLinesWithNul) {
  struct Case {
    const char *name;
    std::string file;
    int32_t volume;
  } cases[] = {
      {"mark before the first header", kBom + "[Settings]\nVolume = 20\n", 20},
      {"mark before a comment line", kBom + "# made by hand\n[Settings]\nVolume = 21\n", 21},
      {"a mark elsewhere is text", "[Settings]\n" + kBom + "Volume = 22\n", 100},
      {"NUL inside a value", "[Settings]\n" + Nul("Volume = 2", "3") + "\n", 100},
      {"NUL line does not hide the next", "[Settings]\n" + Nul("Volume = 2", "3") + "\nVolume = 24\n", 24},
      {"NUL in a header", Nul("[Settings]", "") + "\nVolume = 25\n", 100},
  };
  for (const Case &c : cases) EXPECT_EQ(LoadSettings(c.file).Volume, c.volume) << c.name;
}

// The input holds a mark, a Volume line, a NUL line after it and a second section, so one save
// exercises all three rewrite rules.
TEST_F(IniEdgesTest, SettingsWriterKeepsTheMarkAndOneSection) {
  HovraSettings s;
  HovraSettingsDefaults(&s);
  s.Volume = 40;
  WriteText("config.ini", kBom + "[Settings]\nVolume = 20\n" + Nul("Volume = 3", "0") + "\n[Save]\nFolder = \n");
  ASSERT_EQ(HovraSettingsSave("config.ini", &s), 1);
  const std::string text = ReadText("config.ini");
  // rfind(x, 0) == 0 is the starts-with idiom: the mark must still lead, with the rewritten Volume
  // line right behind the header.
  EXPECT_EQ(text.rfind(kBom + "[Settings]\nVolume = 40\n", 0), 0u) << "the mark stays in front";
  // Equal first and last positions mean the header occurs once, so the writer updated the existing
  // section in place.
  EXPECT_EQ(text.find("[Settings]"), text.rfind("[Settings]")) << "no second section is appended";
  EXPECT_NE(text.find(Nul("Volume = 3", "0") + "\n"), std::string::npos) << "the malformed line is kept";
  // Reloading proves that the NUL line's "30" does not override the 40 the writer put in.
  EXPECT_EQ(LoadSettings(text).Volume, 40);
}

TEST_F(IniEdgesTest, FolderSettingSkipsTheMarkAndLinesWithNul) {
  char msg[512];
  WriteText("config.ini", kBom + "[Save]\nFolder = " + dir_ + "\n");
  // msg receives the reader's error text, which is streamed only if the assertion fails.
  ASSERT_EQ(HovraSaveLocationLoad(msg, sizeof msg), 1) << msg;
  EXPECT_EQ(std::string(HovraSaveDirectory()), dir_);
  // "saves\0/other" must not be read as "saves" (nor as anything else).
  WriteText("config.ini", "[Save]\nFolder = " + dir_ + "\n" + Nul("Folder = /tmp", "/other") + "\n");
  ASSERT_EQ(HovraSaveLocationLoad(msg, sizeof msg), 1) << msg;
  EXPECT_EQ(std::string(HovraSaveDirectory()), dir_);
  // The folder writer replaces the first Folder line after the mark, and copies the NUL line.
  WriteText("config.ini", kBom + "[Save]\nFolder = /x\n" + Nul("Folder = /y", "") + "\n");
  ASSERT_EQ(HovraSaveLocationSelect("", msg, sizeof msg), 1) << msg;
  EXPECT_EQ(ReadText("config.ini"), kBom + "[Save]\nFolder = \n" + Nul("Folder = /y", "") + "\n");
  HovraSaveApplyFolder("", msg, sizeof msg);
}

TEST_F(IniEdgesTest, KeyBindsAndHotkeySkipTheMarkAndLinesWithNul) {
  std::vector<int32_t> t(kHovraKeyBindTableSize);
  auto load = [&](const std::string &file) {
    HovraKeyBindsDefaults(t.data(), (int)t.size());
    WriteText("keybinds.ini", file);
    HovraKeyBindsLoad("keybinds.ini", t.data(), (int)t.size());
  };
  load(kBom + "[player1]\na = Z\n");
  // 29 is Z, which holds B (0x001) by default, so binding A (0x100) there gives both bits.
  EXPECT_EQ(t[29], 0x100 | 0x001) << "a joins b on Z";
  load("[player1]\n" + Nul("a = Z", "x") + "\n");
  // 27 is X, A's default key; it still holding A shows that the truncated "a = Z" line bound
  // nothing.
  EXPECT_EQ(t[27], 0x100) << "the NUL line is skipped: a stays on X";

  WriteText("config.ini", kBom + "[KeyMap]\nDisplayPerf = F5\n");
  const int32_t f5 = HovraFpsHotkeyLoad("config.ini").key;
  // 'f' is what the reader returns when it finds no DisplayPerf line, so any other value shows the
  // line behind the mark was read.
  EXPECT_NE(f5, 'f') << "the first section is found behind the mark";
  WriteText("config.ini", "[KeyMap]\nDisplayPerf = F5\n" + Nul("DisplayPerf = P", "") + "\n");
  // Because the last DisplayPerf line wins, reading the NUL line would have changed the key to P.
  EXPECT_EQ(HovraFpsHotkeyLoad("config.ini").key, f5) << "the NUL line is skipped";
}

}  // namespace
