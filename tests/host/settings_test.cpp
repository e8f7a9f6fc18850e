/*
 * Tests the settings reader, writer and helpers against config.ini files written into the
 * fixture's directory. Each load starts from HovraSettingsDefaults and checks one int32 field, so
 * an expected default value shows that a line was ignored. Save tests compare the whole rewritten
 * file, including how foreign sections, comments and duplicates survive, and check that no
 * config.ini.tmp remains. A round trip, and over-long and unreadable files, cover the limits that
 * the reader and writer share.
 */
#include <stddef.h>

#include <initializer_list>
#include <string>

#include "host/settings.h"
#include "host_fixture.h"

namespace {

class SettingsTest : public HostFilesTest {};

// Reads any int32 field by its byte offset, so one table of cases can check different fields; the
// offset comes from F.
int32_t Field(const HovraSettings &s, size_t offset) {
  return *(const int32_t *)((const char *)&s + offset);
}

struct SettingsLoadCase {
  const char *name;
  const char *file;
  size_t field;
  int32_t expected;
};

// Turns a field name into its offset in HovraSettings for the case table below; it is undefined
// again after the test.
#define F(x) offsetof(HovraSettings, x)

TEST_F(SettingsTest, LoadReadsValuesAndIgnoresWhatIsMalformed) {
  // Expected values equal to the defaults (Volume 100, WindowScale 3) mean the line was dropped.
  // For example, 2147483648 is one past the int32 maximum, so Volume keeps 100, while -2147483648
  // parses and is clamped to 0.
  const SettingsLoadCase cases[] = {
      {"lower-case key, blanks in header, clamped", "[ settings ]\nwindowscale = 12\n", F(WindowScale), 8},
      {"comment after value", "[Settings]\nVolume = 80 ; quieter\n", F(Volume), 80},
      {"hash comment after value", "[Settings]\nVolume=80#x\n", F(Volume), 80},
      {"percent sign is not a value", "[Settings]\nVolume = 80%\n", F(Volume), 100},
      {"odd rate becomes 48000", "[Settings]\nAudioFreq = 50000\n", F(AudioFreq), 48000},
      {"low rate becomes 32000", "[Settings]\nAudioFreq = 22050\n", F(AudioFreq), 32000},
      {"listed rate kept", "[Settings]\nAudioFreq = 32040\n", F(AudioFreq), 32040},
      {"negative toggle becomes 0", "[Settings]\nFullscreen = -3\n", F(Fullscreen), 0},
      {"sign and leading blanks", "[Settings]\nDeadzone1 =   +7\n", F(Deadzone1), 7},
      {"int32 overflow is ignored", "[Settings]\nVolume = 2147483648\n", F(Volume), 100},
      {"int32 minimum parses, then clamps", "[Settings]\nVolume = -2147483648\n", F(Volume), 0},
      {"empty value ignored", "[Settings]\nWindowScale =\n", F(WindowScale), 3},
      {"last valid occurrence wins", "[Settings]\nVolume = 10\nVolume = 20\nVolume = x\n", F(Volume), 20},
      {"other section ignored", "[Save]\nVolume = 10\n", F(Volume), 100},
      {"unterminated header ends the section", "[Settings]\n[oops\nVolume = 10\n", F(Volume), 100},
      {"reserved field reset", "[Settings]\nOutputMethod = 4\nPlayer2Source = 2\n", F(OutputMethod), 0},
      {"comment line ignored", "[Settings]\n  ; Volume = 10\n", F(Volume), 100},
      {"CRLF line ends", "[Settings]\r\nVolume = 55\r\n", F(Volume), 55},
      {"no final newline", "[Settings]\nWidescreen = 2", F(Widescreen), 2},
      {"style clamped", "[Settings]\nVisualStyle = 9\n", F(VisualStyle), 3},
      {"source clamped", "[Settings]\nPlayer1Source = 5\n", F(Player1Source), 2},
  };
  for (const SettingsLoadCase &c : cases) {
    WriteText("config.ini", c.file);
    HovraSettings s;
    // Defaults go in first because the load only changes fields that a read line names.
    HovraSettingsDefaults(&s);
    HovraSettingsLoad("config.ini", &s);
    EXPECT_EQ(Field(s, c.field), c.expected) << c.name;
  }
}

#undef F

TEST_F(SettingsTest, OverLongLineIsIgnoredWhole) {
  // The comment line is over 5,000 characters, so it is dropped whole, including its trailing
  // "Volume = 1"; the next line still counts.
  std::string file = "[Settings]\n# " + std::string(5000, 'x') + "Volume = 1\nWindowScale = 2\n";
  WriteText("config.ini", file);
  HovraSettings s;
  HovraSettingsDefaults(&s);
  HovraSettingsLoad("config.ini", &s);
  EXPECT_EQ(s.Volume, 100);
  EXPECT_EQ(s.WindowScale, 2);
}

// The line limit: 4,095 characters, whatever ends the line (LF, CRLF or the end of the file).
TEST_F(SettingsTest, LinesOf4095CharactersAreReadAndLongerOnesSkipped) {
  for (size_t length : {(size_t)4094, (size_t)4095, (size_t)4096}) {
    for (const char *end : {"\n", "\r\n", ""}) {
      SCOPED_TRACE(std::to_string(length) + (end[0] == '\r' ? " CRLF" : end[0] ? " LF" : " last"));
      // Each line is length characters long: length-10 spaces plus the 10-character "Volume = 7".
      // This makes 4,094 and 4,095 readable and 4,096 skipped, for every line ending.
      const std::string line = std::string(length - 10, ' ') + "Volume = 7";
      WriteText("config.ini", "[Settings]\r\n" + line + end);
      HovraSettings s;
      HovraSettingsDefaults(&s);
      // Standard error must name the limit exactly when the line is skipped.
      testing::internal::CaptureStderr();
      HovraSettingsLoad("config.ini", &s);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(s.Volume, length <= 4095 ? 7 : 100);
      EXPECT_EQ(err.find("longer than 4095 characters") != std::string::npos, length > 4095) << err;
    }
  }
}

// Without a file the record is left as given, so the out-of-range 40 is not clamped.
TEST_F(SettingsTest, MissingFileKeepsRecordWithoutRangeCheck) {
  HovraSettings s;
  HovraSettingsDefaults(&s);
  s.WindowScale = 40;
  HovraSettingsLoad("config.ini", &s);
  EXPECT_EQ(s.WindowScale, 40);
}

// The index is the key's position in the key table (OutputMethod 0, ShowFPS 5, Volume 10), matched
// case-insensitively after leading blanks. It is -1 for comment lines, unknown keys, an empty key,
// and a bare name with no '=', such as "SkipLauncher".
TEST(SettingsKeyIndex, FindsKnownKeysOnly) {
  const struct {
    const char *line;
    int index;
  } cases[] = {
      {"OutputMethod = 0", 0}, {"  showfps=1", 5},    {"SkipLauncher", -1}, {"# Volume = 3", -1},
      {"; Volume = 3", -1},    {"Loudness = 3", -1},  {"Volume\t= 3", 10},  {"= 3", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(HovraSettingsKeyIndex(c.line), c.index) << c.line;
}

TEST(SettingsSanitize, ClampsEveryField) {
  // The whole record is compared byte for byte, so any field the sanitizer leaves unclamped fails
  // the test.
  HovraSettings s = {7, 0, 2, -1, 5, -2, -1, 3, 9, 100000, 101, -1, 1, -5, 200, 2};
  HovraSettingsSanitize(&s);
  HovraSettings want = {0, 1, 1, 0, 1, 0, 0, 1, 1, 96000, 100, 0, 0, 0, 100, 1};
  EXPECT_EQ(memcmp(&s, &want, sizeof s), 0);
}

// The writer's lines for every key of the table except the given indices, in table order.
std::string KeysExcept(const HovraSettings &s, std::initializer_list<int> skip) {
  // The array follows key-table order, matching the indices of kHovraSettingsKeyNames (WindowScale
  // 1, Volume 10) used by skip.
  const int32_t vals[16] = {s.OutputMethod, s.WindowScale, s.Fullscreen, s.IgnoreAspect,
                            s.LinearFilter, s.ShowFPS,     s.Widescreen, s.VisualStyle,
                            s.EnableAudio,  s.AudioFreq,   s.Volume,     s.Player1Source,
                            s.Player2Source, s.Deadzone1,  s.Deadzone2,  s.SkipLauncher};
  std::string out;
  for (int i = 0; i < 16; i++) {
    bool skipped = false;
    for (int k : skip) skipped |= k == i;
    // Each line takes the writer's form "Name = value\n".
    if (!skipped) out += std::string(kHovraSettingsKeyNames[i]) + " = " + std::to_string(vals[i]) + "\n";
  }
  return out;
}

struct SaveCase {
  const char *name;
  const char *before;  // nullptr: no file
  std::string after;
};

TEST_F(SettingsTest, SaveRewritesOnlyWhatItOwns) {
  HovraSettings s;
  HovraSettingsDefaults(&s);
  s.Volume = 70;
  const std::string keys = KeysExcept(s, {});
  // The duplicate case below already holds WindowScale and Volume, so only the other keys are
  // appended after its kept lines.
  const std::string rest = KeysExcept(s, {1, 10});  // all but WindowScale and Volume
  // Lines the writer does not own stay as they are: a byte-order mark, other sections, comments,
  // unknown keys and CRLF endings. Owned keys are rewritten in place in the "Name = value" form,
  // and missing keys are appended at the end of [Settings].
  const SaveCase cases[] = {
      // A new file begins with its header, not with a blank line.
      {"no file", nullptr, "[Settings]\n" + keys},
      {"empty file", "", "[Settings]\n" + keys},
      {"only a byte-order mark", "\xEF\xBB\xBF", "\xEF\xBB\xBF[Settings]\n" + keys},
      {"only a Save section", "[Save]\nFolder = /x\n", "[Save]\nFolder = /x\n\n[Settings]\n" + keys},
      {"duplicate Volume: first replaced, second dropped, rest kept",
       "# top\n[Settings]\nVolume = 5\n; note\nWindowScale=2\nUnknown = 1\nVolume = 6\n\n",
       "# top\n[Settings]\nVolume = 70\n; note\nWindowScale = 3\nUnknown = 1\n\n" + rest},
      {"missing keys go before the next section",
       "[Settings]\nVolume = 1\n[KeyMap]\nDisplayPerf = Ctrl+P\r\n",
       "[Settings]\nVolume = 70\n" + KeysExcept(s, {10}) + "[KeyMap]\nDisplayPerf = Ctrl+P\r\n"},
      {"foreign line without newline gets one", "[GamepadMap]\nA = 1",
       "[GamepadMap]\nA = 1\n\n[Settings]\n" + keys},
  };
  for (const SaveCase &c : cases) {
    // Removing the file first makes the "no file" case start with no file.
    unlink("config.ini");
    if (c.before) WriteText("config.ini", c.before);
    EXPECT_EQ(HovraSettingsSave("config.ini", &s), 1) << c.name;
    EXPECT_EQ(ReadText("config.ini"), c.after) << c.name;
    // The writer goes through config.ini.tmp, and none may remain after success.
    EXPECT_FALSE(FileExists("config.ini.tmp")) << c.name;
  }
}

TEST_F(SettingsTest, SaveThenLoadRoundTrips) {
  // Every value is in range and differs from what back starts with, so a byte-equal result proves
  // each field was written and read back.
  HovraSettings s = {0, 5, 0, 0, 1, 2, 3, 1, 0, 44100, 42, 2, 0, 10, 90, 1};
  ASSERT_EQ(HovraSettingsSave("config.ini", &s), 1);
  HovraSettings back;
  HovraSettingsDefaults(&back);
  HovraSettingsLoad("config.ini", &back);
  EXPECT_EQ(memcmp(&s, &back, sizeof s), 0);
}

TEST_F(SettingsTest, SaveRefusesOverLongLinesAndUnreadableFiles) {
  HovraSettings s;
  HovraSettingsDefaults(&s);
  // The reader's limit, the line end not counted: 4,095 characters are kept, 4,096 refuse the
  // rewrite (the line would be lost).
  for (const char *end : {"\n", "\r\n", ""}) {
    SCOPED_TRACE(end[0] == '\r' ? "CRLF" : end[0] ? "LF" : "no line end");
    // 4,096 characters exceed the reader's limit of 4,095, so the save returns 0 and leaves the
    // file byte for byte.
    const std::string long_line = "[KeyMap]\n" + std::string(4096, 'k') + end;
    WriteText("config.ini", long_line);
    EXPECT_EQ(HovraSettingsSave("config.ini", &s), 0);
    EXPECT_EQ(ReadText("config.ini"), long_line);
    EXPECT_FALSE(FileExists("config.ini.tmp"));

    const std::string line = std::string(4095, 'k');
    WriteText("config.ini", "[KeyMap]\n" + line + end);
    EXPECT_EQ(HovraSettingsSave("config.ini", &s), 1);
    // rfind at position 0 checks a prefix. The kept line ends in CRLF if it had one; LF and a
    // missing line end both come out as LF.
    EXPECT_EQ(ReadText("config.ini").rfind("[KeyMap]\n" + line + (end[0] == '\r' ? "\r\n" : "\n"), 0), 0u);
  }

  // Root can open a file with mode 0, so the unreadable case runs only for other users.
  if (getuid() != 0) {
    WriteText("config.ini", "[Settings]\nVolume = 1\n");
    chmod("config.ini", 0);
    EXPECT_EQ(HovraSettingsSave("config.ini", &s), 0);
    // The mode is restored so ReadText can confirm the file was not changed.
    chmod("config.ini", 0644);
    EXPECT_EQ(ReadText("config.ini"), "[Settings]\nVolume = 1\n");
  }
}

}  // namespace
