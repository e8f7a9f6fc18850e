// What the readers of config.ini and keybinds.ini say about the lines they skip or the values
// they change, and what happens to a keybinds.ini that cannot be read: one line per case on
// standard error naming the file's full path and the line, and the file left as it was.
#include <errno.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/ini.h"
#include "host/keybinds.h"
#include "host/save_file.h"
#include "host/settings.h"
#include "host_fixture.h"

namespace {

class UserFileMessagesTest : public HostFilesTest {};

struct MessageCase {
  const char *name;
  std::string file;
  std::string messages;  // what follows "<prefix> <full path> " on each line, joined
};

// Each expected line, prefixed as the reader prints it.
std::string Lines(const std::string &prefix, const std::string &path, const std::string &joined) {
  // Each newline-ended piece of joined becomes one prefixed line; every case's messages end in
  // '\n'.
  std::string out;
  size_t at = 0;
  while (at < joined.size()) {
    size_t end = joined.find('\n', at);
    out += prefix + " " + path + " " + joined.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return out;
}

TEST_F(UserFileMessagesTest, ConfigLinesNobodyReadsAndClampedValuesAreTold) {
  const std::string long_comment = "# " + std::string(5000, 'c');
  // Unknown keys under [KeyMap] and [GamepadMap] are not reported. Values beyond 32 bits are out
  // of range, yet their line is ignored rather than clamped. A lower-case [settings] header is
  // accepted.
  const MessageCase cases[] = {
      {"a clean file says nothing",
       "# mine\n\n[Settings]\nVolume = 80 ; quieter\n[Save]\nFolder =\n[KeyMap]\nDisplayPerf = F5\nAnything = x\n"
       "[GamepadMap]\nControls = A\n",
       ""},
      {"over-long comment, anywhere", "[Settings]\n" + long_comment + "\nVolume = 7\n",
       "line 2: longer than 4095 characters; line ignored\n"},
      {"over-long comment outside any section", long_comment + "\n", "line 1: longer than 4095 characters; line ignored\n"},
      {"NUL byte", std::string("[Settings]\nVolume = 1\0\n", 23), "line 2: holds a NUL byte; line ignored\n"},
      {"unknown key, then a value that is no number", "[Settings]\nVolum = 5\nVolume = 80%\n",
       "line 2: unknown key \"Volum\" in [Settings]; line ignored\n"
       "line 3: Volume value \"80%\" is not a whole number; line ignored\n"},
      {"out-of-range values name the range and the value used",
       "[settings]\nwindowscale = 12\nAudioFreq = 50000\nOutputMethod = 2\nVolume = -3\n",
       "line 2: WindowScale 12 is out of range (1 to 8); 8 is used\n"
       "line 3: AudioFreq 50000 is out of range (32000, 32040, 44100, 48000 or 96000); 48000 is used\n"
       "line 4: OutputMethod 2 is out of range (only 0); 0 is used\n"
       "line 5: Volume -3 is out of range (0 to 100); 0 is used\n"},
      // A whole number beyond 32 bits is out of range too; the field keeps its value.
      {"whole numbers beyond 32 bits", "[Settings]\nDeadzone1 = 99999999999999\nVolume = -2147483649 ; low\n",
       "line 2: Deadzone1 99999999999999 is out of range (0 to 100); line ignored\n"
       "line 3: Volume -2147483649 is out of range (0 to 100); line ignored\n"},
      {"garbage and keys outside any section", "garbage\nVolume = 3\n[Settings]\n",
       "line 1: \"garbage\" is not a key = value line; line ignored\n"
       "line 2: \"Volume = 3\" is outside any section; line ignored\n"},
      {"unknown and broken sections", "[Setings]\nVolume = 3\n[Settings\nVolume = 4\n",
       "line 1: unknown section [Setings]; its lines are ignored\n"
       "line 3: section header \"[Settings\" lacks \"]\"; the lines up to the next section are ignored\n"},
      {"unknown key of [Save]", "[Save]\nFolder =\nFoldr = /x\n", "line 3: unknown key \"Foldr\" in [Save]; line ignored\n"},
      {"unprintable bytes are escaped", "[Settings]\nVol\x1b[2Jume = 1\n",
       "line 2: unknown key \"Vol\\x1B[2Jume\" in [Settings]; line ignored\n"},
  };
  for (const MessageCase &c : cases) {
    WriteText("config.ini", c.file);
    HovraSettings s;
    HovraSettingsDefaults(&s);
    testing::internal::CaptureStderr();
    HovraSettingsLoad("config.ini", &s);
    // Messages name the full path dir_ + "/config.ini", even though the load was given a relative
    // name.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Lines("[Config]", dir_ + "/config.ini", c.messages)) << c.name;
    // Reporting never changes the file.
    EXPECT_EQ(ReadText("config.ini"), c.file) << c.name;
  }
}

TEST_F(UserFileMessagesTest, OverLongConfigLineIsSkippedAndTheRestStillCounts) {
  // A long comment stopped the whole start-up before; now it is one skipped line.
  const std::string file = "[Save]\n# " + std::string(9000, 'x') + "\n[Settings]\nVolume = 7\n";
  WriteText("config.ini", file);
  char msg[512];
  // HovraSaveLocationLoad also reads config.ini. It must succeed even though its [Save] section
  // holds a 9,000-character comment, and the settings reader must still reach Volume afterwards.
  EXPECT_EQ(HovraSaveLocationLoad(msg, sizeof msg), 1) << msg;
  HovraSettings s;
  HovraSettingsDefaults(&s);
  HovraSettingsLoad("config.ini", &s);
  EXPECT_EQ(s.Volume, 7);
  EXPECT_EQ(ReadText("config.ini"), file);
}

// The keybinds reader's line limit is 255 characters, not 4,095. An unknown key name leaves that
// button's default key in place.
TEST_F(UserFileMessagesTest, KeyBindsLinesThatAreSkippedAreTold) {
  const MessageCase cases[] = {
      {"the launcher's file says nothing",
       "# c\n[player1]\na = X\nl2 = None\nR3 = None\n[player2]\na = None\nl2 = Q\nwhatever = 1\n", ""},
      {"unknown button and key name", "[player1]\nselekt = Q\nstart = Retrun\n",
       "line 2: unknown button \"selekt\" in [player1]; line ignored\n"
       "line 3: unknown key name \"Retrun\"; start keeps its key\n"},
      {"not a binding, outside a section", "a = Z\n[player1]\njunk\n",
       "line 1: \"a = Z\" is outside any section; line ignored\n"
       "line 3: \"junk\" is not a button = key line; line ignored\n"},
      {"over-long line and unknown section", "[player1]\n# " + std::string(300, 'x') + "\n[player3]\na = Z\n",
       "line 2: longer than 255 characters; line ignored\n"
       "line 3: unknown section [player3]; its lines are ignored\n"},
  };
  for (const MessageCase &c : cases) {
    WriteText("keybinds.ini", c.file);
    // Both tables start from the same defaults, so the reporting and quiet loads can be compared
    // element for element.
    std::vector<int32_t> t(kHovraKeyBindTableSize), quiet(kHovraKeyBindTableSize);
    HovraKeyBindsDefaults(t.data(), (int)t.size());
    HovraKeyBindsDefaults(quiet.data(), (int)quiet.size());
    testing::internal::CaptureStderr();
    HovraKeyBindsLoadReporting("keybinds.ini", t.data(), (int)t.size());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Lines("[Keybinds]", dir_ + "/keybinds.ini", c.messages)) << c.name;
    // The reporting load binds exactly as the quiet one, which says nothing.
    testing::internal::CaptureStderr();
    HovraKeyBindsLoad("keybinds.ini", quiet.data(), (int)quiet.size());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    // Reporting changes only what is printed, not what is bound.
    EXPECT_EQ(t, quiet) << c.name;
    EXPECT_EQ(ReadText("keybinds.ini"), c.file) << c.name;
  }
}

TEST_F(UserFileMessagesTest, KeyBindsAreWrittenOnlyWhenThereIsNoFile) {
  // Missing: written with the defaults, silently.
  testing::internal::CaptureStderr();
  // When the file is missing, Prepare writes the default file, which begins with the "# Controller
  // Keybinds" header, and returns 1.
  EXPECT_EQ(HovraKeyBindsPrepare("keybinds.ini"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadText("keybinds.ini").rfind("# Controller Keybinds\n", 0), 0u);

  // There but not readable: left alone, and said so with the reason.
  const std::string mine = "[player1]\na = Q\n";
  const struct {
    const char *name;
    FaultOp op;
    int err;
    const char *reason;
  } faults[] = {
      {"no permission", kFaultOpen, EACCES, "Permission denied"},
      {"input/output error", kFaultRead, EIO, "Input/output error"},
  };
  for (const auto &f : faults) {
    WriteText("keybinds.ini", mine);
    // Injects a failure of f.op with errno f.err, so the file exists but cannot be read.
    FaultInstall(f.op, 1, f.err, "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(HovraKeyBindsPrepare("keybinds.ini"), 0) << f.name;
    const std::string err = testing::internal::GetCapturedStderr();
    // The fault is removed before the checks, so ReadText and FileExists work normally.
    FaultUninstall();
    EXPECT_EQ(err, "[Keybinds] Could not read " + dir_ + "/keybinds.ini: " + f.reason +
                       "; the file is left as it is and the default keys are used\n")
        << f.name;
    EXPECT_EQ(ReadText("keybinds.ini"), mine) << f.name;
    EXPECT_FALSE(FileExists("keybinds.ini.tmp")) << f.name;
  }
  // A folder in its place is no file to replace either.
  unlink("keybinds.ini");
  // A directory under the file's name must make Prepare return 0 and print the reason.
  ASSERT_EQ(mkdir("keybinds.ini", 0755), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(HovraKeyBindsPrepare("keybinds.ini"), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(": Is a directory; the file is left"), std::string::npos);
}

// The cap includes the terminating NUL. "abcdefg" (7 characters) fits in 8. "abcdefghij" keeps 4
// characters plus "..." in 8. "ab\x01" would need 6 characters plus the NUL, more than 6, so the
// escape is replaced by dots rather than cut. Valid UTF-8 is kept, but a C1 control such as C2 9B
// is escaped byte by byte.
TEST(IniPrintable, EscapesWhatIsNoTextAndShortensWhatDoesNotFit) {
  const struct {
    const char *name;
    std::string in;
    size_t cap;
    const char *out;
  } cases[] = {
      {"plain text", "/home/p/rom.sfc", 64, "/home/p/rom.sfc"},
      {"control bytes and DEL", std::string("a\x01\tb\x7f\n", 6), 64, "a\\x01\\x09b\\x7F\\x0A"},
      {"UTF-8 kept, broken sequences escaped", "J\xC3\xBCrgen \xC3 \xFF", 64, "J\xC3\xBCrgen \\xC3 \\xFF"},
      {"C1 controls escaped byte by byte", "a\xC2\x9B" "2Jb\xC2\xA0", 64, "a\\xC2\\x9B2Jb\xC2\xA0"},
      {"NUL inside", std::string("a\0b", 3), 64, "a\\x00b"},
      {"exact fit", "abcdefg", 8, "abcdefg"},
      {"too long ends in dots", "abcdefghij", 8, "abcd..."},
      {"an escape that does not fit is not cut", "ab\x01", 6, "ab..."},
  };
  for (const auto &c : cases) {
    char out[64];
    HovraIniPrintable(c.in.data(), c.in.size(), out, c.cap);
    EXPECT_STREQ(out, c.out) << c.name;
  }
}

}  // namespace
