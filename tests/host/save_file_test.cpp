#include <errno.h>
#include <string.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "host/records_codec.h"
#include "host/save_file.h"
#include "host_fixture.h"
#include "records_fixture.h"

namespace {

// Runs fn(message, capacity) as an ordinary user: directly when the tests do not run as root,
// else in a child that has given up root (user and group 65534). Returns fn's result with its
// message in *said, or -1 when the child could not give up root or did not finish.
template <typename Fn>
int AsOrdinaryUser(Fn fn, std::string *said) {
  char msg[1024] = "";
  if (geteuid() != 0) {
    const int r = fn(msg, sizeof msg);
    *said = msg;
    return r;
  }
  int p[2];
  if (pipe(p) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(p[0]);
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 || geteuid() == 0) _exit(100);
    const int r = fn(msg, sizeof msg);
    (void)!write(p[1], msg, strlen(msg));
    _exit(r);
  }
  close(p[1]);
  said->clear();
  char buf[256];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0) said->append(buf, (size_t)n);
  close(p[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
  return WEXITSTATUS(status);
}

class SaveFileTest : public HostFilesTest {
 protected:
  // Makes the folder `name` in the case's folder and chooses it as the save folder; its path.
  std::string UseNewFolder(const char *name) {
    char msg[1024];
    const std::string path = dir_ + "/" + name;
    EXPECT_EQ(mkdir(name, 0755), 0) << name;
    EXPECT_EQ(HovraSaveApplyFolder(path.c_str(), msg, sizeof msg), 1) << msg;
    return path;
  }
};

TEST_F(SaveFileTest, FolderSettingFromConfig) {
  const std::string long_value(4000, 'a');
  const struct {
    const char *name;
    std::string config;  // "" = no file
    int ok;
    const char *folder;
    const char *file;
    std::string message;
  } cases[] = {
      {"no config.ini", "", 1, "saves", "saves/save.srm", ""},
      {"lower case, blanks around key and equals", "[save]\n   folder  =   /tmp/x y\n", 1, "/tmp/x y", "/tmp/x y/save.srm", ""},
      {"trailing slash", "[Save]\nFolder=/data/saves/\n", 1, "/data/saves/", "/data/saves/save.srm", ""},
      {"trailing blanks kept, CRLF dropped", "[Save]\r\nFolder = /a \r\n", 1, "/a ", "/a /save.srm", ""},
      {"last line wins", "[Save]\nFolder = /one\nFolder = /two\n", 1, "/two", "/two/save.srm", ""},
      {"other sections ignored", "[Settings]\nFolder = /no\n", 1, "saves", "saves/save.srm", ""},
      // Only the name Save (any case) starts the section, not any name of four letters.
      {"four letters, not Save", "[Same]\nFolder = /no\n[Sav]\nFolder = /no\n[Saves]\nFolder = /no\n", 1, "saves",
       "saves/save.srm", ""},
      {"Save after a four-letter name", "[Safe]\nFolder = /no\n[SAVE]\nFolder = /yes\n[Seve]\nFolder = /no\n", 1,
       "/yes", "/yes/save.srm", ""},
      {"header name with trailing blank", "[Save  ]\nFolder = /b\n", 1, "/b", "/b/save.srm", ""},
      {"comment ignored", "[Save]\n# Folder = /c\n", 1, "saves", "saves/save.srm", ""},
      {"key must be exactly Folder", "[Save]\nFolders = /c\n", 1, "saves", "saves/save.srm", ""},
      {"empty value is the default", "[Save]\nFolder =\n", 1, "saves", "saves/save.srm", ""},
      // The rule of the folder picker, then where the setting is and what is wrong with it.
      {"relative folder refused", "[Save]\nFolder = my saves\n", 0, "saves", "saves/save.srm",
       "Select an absolute folder path without line breaks. The save folder \"my saves\" on line 2 of " + dir_ +
           "/config.ini is not an absolute path (one beginning with \"/\"). Correct that line, or remove it to "
           "use the default folder."},
      {"line break inside the value refused", "[Save]\nFolder = /a\rb\n", 0, "saves", "saves/save.srm",
       "Select an absolute folder path without line breaks. The save folder \"/a\\x0Db\" on line 2 of " + dir_ +
           "/config.ini holds a line break. Correct that line, or remove it to use the default folder."},
      // Lines nobody can read are skipped (the settings reader reports them); start-up goes on.
      {"over-long comment skipped", "[Save]\n# " + std::string(8200, 'x') + "\nFolder = /kept\n", 1, "/kept",
       "/kept/save.srm", ""},
      // A Folder line too long to read is a setting that cannot be read: never an earlier line
      // or the default folder in its place.
      {"over-long Folder line", "[Save]\nFolder = /first\nFolder = /" + std::string(8200, 'y') + "\n", 0,
       "saves", "saves/save.srm",
       "Save folder setting in config.ini is invalid. Line 3 of " + dir_ + "/config.ini is longer than 8,191 characters."},
      {"over-long value", "[Save]\nFolder = /" + long_value + "\n", 0, "saves", "saves/save.srm",
       "Save folder setting in config.ini is invalid."},
  };
  for (const auto &c : cases) {
    char msg[512] = "stale";
    HovraSaveApplyFolder("", msg, sizeof msg);
    unlink("config.ini");
    if (!c.config.empty()) WriteText("config.ini", c.config);
    EXPECT_EQ(HovraSaveLocationLoad(msg, sizeof msg), c.ok) << c.name;
    EXPECT_STREQ(HovraSaveDirectory(), c.folder) << c.name;
    EXPECT_STREQ(HovraSaveFile(), c.file) << c.name;
    EXPECT_EQ(HovraSaveIsDefault(), strcmp(c.folder, "saves") == 0) << c.name;
    EXPECT_EQ(std::string(msg), c.message) << c.name;
  }
}

// The refused setting names config.ini by its whole path, escaped as every path in a message
// is: a working folder of 1,200 characters holding a control byte.
TEST_F(SaveFileTest, RefusedFolderSettingNamesConfigIniWhole) {
  std::string folder = dir_ + "/esc\x1b[2J";
  std::string shown = dir_ + "/esc\\x1B[2J";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  while (folder.size() < 1200) {
    const std::string part(99, 'c');
    folder += "/" + part;
    shown += "/" + part;
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  }
  ASSERT_EQ(chdir(folder.c_str()), 0);
  WriteText("config.ini", "[Save]\nFolder = my saves\n");
  std::vector<char> msg(8192);
  EXPECT_EQ(HovraSaveLocationLoad(msg.data(), msg.size()), 0);
  EXPECT_EQ(std::string(msg.data()),
            "Select an absolute folder path without line breaks. The save folder \"my saves\" on line 2 of " + shown +
                "/config.ini is not an absolute path (one beginning with \"/\"). Correct that line, or remove it to "
                "use the default folder.");
  // In a buffer too small for it, the file and the end of its folder stay, and every word after.
  char small[512];
  EXPECT_EQ(HovraSaveLocationLoad(small, sizeof small), 0);
  const std::string said = small;
  EXPECT_NE(said.find("line 2 of .../"), std::string::npos) << said;
  EXPECT_NE(said.find(std::string(99, 'c') + "/config.ini is not an absolute path"), std::string::npos) << said;
  EXPECT_EQ(said.substr(said.size() - 19), "the default folder.");
  ASSERT_EQ(chdir(dir_.c_str()), 0);
}

TEST_F(SaveFileTest, ApplyFolderRefusesUnsafeText) {
  const struct {
    const char *name;
    std::string folder;
    const char *message;
  } cases[] = {
      {"line feed", "/a\nb", "Select an absolute folder path without line breaks."},
      {"carriage return", "/a\rb", "Select an absolute folder path without line breaks."},
      {"relative", "a/b", "Select an absolute folder path without line breaks."},
      {"too long", "/" + std::string(3999, 'a'), "Select an absolute folder path without line breaks."},
      {"longest accepted folder", "/" + std::string(3998, 'a'), nullptr},
  };
  char msg[256];
  for (const auto &c : cases) {
    EXPECT_EQ(HovraSaveApplyFolder(c.folder.c_str(), msg, sizeof msg), c.message ? 0 : 1) << c.name;
    if (c.message) {
      EXPECT_STREQ(msg, c.message) << c.name;
    }
    HovraSaveApplyFolder("", msg, sizeof msg);
  }
  EXPECT_LE(strlen(HovraSaveFile()), (size_t)kHovraSaveFilePathMax);
}

TEST_F(SaveFileTest, SelectFolderRewritesOnlyTheSaveSection) {
  ASSERT_EQ(mkdir("chosen", 0755), 0);
  const std::string chosen = dir_ + "/chosen";
  const struct {
    const char *name;
    const char *before;  // nullptr: no file
    std::string after;
  } cases[] = {
      // A new file begins with its header, not with a blank line.
      {"no config.ini", nullptr, "[Save]\nFolder = " + chosen + "\n"},
      {"empty config.ini", "", "[Save]\nFolder = " + chosen + "\n"},
      {"no Save section", "[Settings]\nVolume = 3", "[Settings]\nVolume = 3\n\n[Save]\nFolder = " + chosen + "\n"},
      {"first Folder replaced, later dropped",
       "[SAVE]\nFolder = /old\nx=1\nfolder = /older\n[Save]\nFolder = /z\n",
       "[SAVE]\nFolder = " + chosen + "\nx=1\n[Save]\n"},
      {"section without Folder gets one at its end", "[Save]\nx=1\n[KeyMap]\nA=B\n",
       "[Save]\nx=1\nFolder = " + chosen + "\n[KeyMap]\nA=B\n"},
      {"Save section last", "# c\n[Save]\n", "# c\n[Save]\nFolder = " + chosen + "\n"},
  };
  char msg[512];
  for (const auto &c : cases) {
    unlink("config.ini");
    if (c.before) WriteText("config.ini", c.before);
    HovraSaveApplyFolder("", msg, sizeof msg);
    EXPECT_EQ(HovraSaveLocationSelect(chosen.c_str(), msg, sizeof msg), 1) << c.name << ": " << msg;
    EXPECT_EQ(ReadText("config.ini"), c.after) << c.name;
    EXPECT_STREQ(HovraSaveDirectory(), chosen.c_str());
    EXPECT_EQ(HovraSaveIsDefault(), 0);
    EXPECT_FALSE(FileExists("config.ini.save-folder.tmp"));
  }
  // Back to the default: an empty Folder value.
  EXPECT_EQ(HovraSaveLocationSelect(nullptr, msg, sizeof msg), 1);
  EXPECT_EQ(ReadText("config.ini"), "# c\n[Save]\nFolder = \n");
  EXPECT_EQ(HovraSaveIsDefault(), 1);
  EXPECT_EQ(HovraSaveLocationLoad(msg, sizeof msg), 1);
  EXPECT_STREQ(HovraSaveDirectory(), "saves");
}

TEST_F(SaveFileTest, SelectMissingFolderChangesNothing) {
  ASSERT_EQ(mkdir("kept", 0755), 0);
  const std::string kept = dir_ + "/kept";
  char msg[512];
  ASSERT_EQ(HovraSaveLocationSelect(kept.c_str(), msg, sizeof msg), 1);
  const std::string config = ReadText("config.ini");
  WriteText("plain-file", "x");
  for (const std::string &bad : {dir_ + "/missing", dir_ + "/plain-file"}) {
    EXPECT_EQ(HovraSaveLocationSelect(bad.c_str(), msg, sizeof msg), 0);
    EXPECT_STREQ(msg, "The selected save folder is unavailable or is not a folder.");
    EXPECT_STREQ(HovraSaveDirectory(), kept.c_str());
    EXPECT_EQ(ReadText("config.ini"), config);
  }
  EXPECT_EQ(HovraSaveLocationSelect("relative", msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Select an absolute folder path without line breaks.");
  EXPECT_STREQ(HovraSaveDirectory(), kept.c_str());
}

// The [Save] reader takes lines of up to 8,191 characters, its line end never counted: a
// Folder line or a section header of that length is read, a longer one makes the setting
// invalid (never a later or earlier Folder line in its place).
TEST_F(SaveFileTest, SaveSectionLineLimitWithEveryLineEnd) {
  const std::string path = dir_ + "/config.ini";
  for (const char *end : {"\n", "\r\n", ""}) {
    SCOPED_TRACE(testing::Message() << "line end \"" << (end[0] == '\r' ? "CRLF" : end[0] ? "LF" : "none") << "\"");
    const std::string eol = end;
    for (size_t length : {(size_t)8191, (size_t)8192}) {
      SCOPED_TRACE(length);
      const bool fits = length == 8191;
      const std::string folder_line = std::string(length - 14, ' ') + "Folder = /kept";
      const std::string header = "[Other" + std::string(length - 7, ' ') + "]";
      const struct {
        const char *name;
        std::string config;
      } cases[] = {
          {"Folder line", "[Save]\r\nFolder = /first\n" + folder_line + eol},
          {"section header", "[Save]\nFolder = /kept\n" + header + "\nFolder = /elsewhere" + eol},
      };
      for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char msg[512];
        HovraSaveApplyFolder("", msg, sizeof msg);
        WriteText("config.ini", c.config);
        EXPECT_EQ(HovraSaveLocationLoad(msg, sizeof msg), fits ? 1 : 0);
        EXPECT_STREQ(HovraSaveDirectory(), fits ? "/kept" : "saves");
        EXPECT_EQ(std::string(msg), fits ? "" : "Save folder setting in config.ini is invalid. Line 3 of " + path +
                                                    " is longer than 8,191 characters.");
      }
    }
  }
}

// A section header too long for the settings reader still ends [Save]: the Folder line after it
// belongs to the other section.
TEST_F(SaveFileTest, LongHeaderEndsTheSaveSection) {
  const std::string config = ReadText(std::string(HOVRA_TESTDATA_DIR) + "/config/overlong-header-then-other-folder.ini");
  ASSERT_EQ(config.size(), 5050u);
  WriteText("config.ini", config);
  char msg[512];
  EXPECT_EQ(HovraSaveLocationLoad(msg, sizeof msg), 1) << msg;
  EXPECT_STREQ(HovraSaveDirectory(), "/kept");
  // Choosing a folder does not rewrite that file: the settings reader skips the long header, so
  // it reads the file's sections otherwise than the rewrite would. Config.ini and the folder stay.
  ASSERT_EQ(mkdir("chosen", 0755), 0);
  const std::string chosen = dir_ + "/chosen";
  EXPECT_EQ(HovraSaveLocationSelect(chosen.c_str(), msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Cannot update config.ini: Line 3 is longer than 4,095 characters");
  EXPECT_TRUE(ReadText("config.ini") == config);
  EXPECT_STREQ(HovraSaveDirectory(), "/kept");
}

// Select writes config.ini only when every reader of the file reads it line by line as the
// rewrite does: a line of 4,095 characters is copied, one of 4,096 (which the settings and hotkey
// readers skip) leaves config.ini and the folder as they were.
TEST_F(SaveFileTest, SelectTakesTheWritersLineLimit) {
  ASSERT_EQ(mkdir("chosen", 0755), 0);
  const std::string chosen = dir_ + "/chosen";
  char msg[512];
  for (size_t length : {(size_t)4095, (size_t)4096, (size_t)8192}) {
    SCOPED_TRACE(length);
    const std::string config = "[KeyMap]\r\n# " + std::string(length - 2, 'k') + "\r\n";
    WriteText("config.ini", config);
    HovraSaveApplyFolder("", msg, sizeof msg);
    const int ok = HovraSaveLocationSelect(chosen.c_str(), msg, sizeof msg);
    if (length == 4095) {
      EXPECT_EQ(ok, 1) << msg;
      EXPECT_EQ(ReadText("config.ini"),
                "[KeyMap]\r\n# " + std::string(length - 2, 'k') + "\r\n\n[Save]\nFolder = " + chosen + "\n");
      EXPECT_EQ(HovraSaveLocationLoad(msg, sizeof msg), 1) << msg;
      EXPECT_STREQ(HovraSaveDirectory(), chosen.c_str());
    } else {
      EXPECT_EQ(ok, 0);
      EXPECT_STREQ(msg, "Cannot update config.ini: Line 2 is longer than 4,095 characters");
      EXPECT_EQ(ReadText("config.ini"), config);
      EXPECT_STREQ(HovraSaveDirectory(), "saves");
    }
    EXPECT_FALSE(FileExists("config.ini.save-folder.tmp"));
  }
}

TEST_F(SaveFileTest, PathJoinsWithOneSeparator) {
  char out[64], msg[64];
  HovraSaveApplyFolder("/x/", msg, sizeof msg);
  ASSERT_EQ(HovraSavePath(out, sizeof out, "a"), 1);
  EXPECT_STREQ(out, "/x/a");
  HovraSaveApplyFolder("/x\\", msg, sizeof msg);
  HovraSavePath(out, sizeof out, "a");
  EXPECT_STREQ(out, "/x\\a");
  HovraSaveApplyFolder("", msg, sizeof msg);
  HovraSavePath(out, sizeof out, "a");
  EXPECT_STREQ(out, "saves/a");
  EXPECT_EQ(HovraSavePath(out, 7, "a"), 0);
}

struct SaveLoadCase {
  const char *name;
  std::vector<uint8_t> file;
  int result;
  bool recovery;
  bool fresh_extension = false;  // the buffer's extension area cleared: the padding read as a newer format
};

TEST_F(SaveFileTest, LoadKeepsWhatDoesNotLoadCleanly) {
  std::vector<uint8_t> clean = CleanSave();
  std::vector<uint8_t> ff = clean;
  memset(ff.data() + 512, 0xFF, 1536);
  std::vector<uint8_t> zero = clean;
  memset(zero.data() + 512, 0, 1536);
  std::vector<uint8_t> short_file(clean.begin(), clean.end() - 1);
  std::vector<uint8_t> long_file = clean;
  long_file.push_back(7);
  std::vector<uint8_t> corrupt = clean;
  corrupt[600] ^= 0x10;
  std::vector<uint8_t> bad_battery = clean;
  bad_battery[0] = 'X';
  std::vector<uint8_t> junk_area = ff;
  junk_area[1000] = 1;
  // Cut right after the extension's magic: the zero-filled rest must not read as a newer format.
  std::vector<uint8_t> cut_516(clean.begin(), clean.begin() + 516);
  std::vector<uint8_t> newer = clean;
  newer[512 + 4] = 2;
  std::vector<uint8_t> newer_cut(newer.begin(), newer.begin() + 1000);
  const SaveLoadCase cases[] = {
      {"516 bytes", cut_516, 1, true, true},
      {"a newer-format save cut short", newer_cut, 1, true, true},
      {"clean save", clean, 1, false},
      {"blank $FF extension area", ff, 1, false},
      {"blank $00 extension area", zero, 1, false},
      {"2,047 bytes", short_file, 1, true},
      {"2,049 bytes", long_file, 1, true},
      {"corrupt extension", corrupt, 1, true},
      {"invalid battery RAM", bad_battery, 1, true},
      {"extension area not blank without extension", junk_area, 1, true},
  };
  for (const SaveLoadCase &c : cases) {
    system("rm -rf saves");
    mkdir("saves", 0755);
    WriteText("saves/save.srm", Bytes(c.file));
    std::vector<uint8_t> buf(4096, 0xEE);
    char msg[384];
    EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), c.result) << c.name;
    size_t n = c.file.size() < 2048 ? c.file.size() : 2048;
    if (c.fresh_extension) n = 512;
    EXPECT_EQ(memcmp(buf.data(), c.file.data(), n), 0) << c.name;
    for (size_t i = n; i < 2048; i++) EXPECT_EQ(buf[i], 0) << c.name;
    EXPECT_EQ(buf[2048], 0xEE) << c.name;
    EXPECT_EQ(FileExists("saves/save.srm.recovery-0"), c.recovery) << c.name;
    if (c.recovery) {
      EXPECT_EQ(std::string(msg), "Save data was repaired. The original is in " + dir_ + "/saves/save.srm.recovery-0.") << c.name;
      EXPECT_EQ(ReadText("saves/save.srm.recovery-0"), Bytes(c.file)) << c.name;
    } else {
      EXPECT_STREQ(msg, "") << c.name;
    }
  }
}

// Whether the battery RAM is the game's is judged by the signature the ROM holds: a save the
// game wrote with another cartridge's signature loads cleanly on that cartridge, and damage to
// either copy is still found.
TEST_F(SaveFileTest, BatteryRamIsJudgedByTheRomSignature) {
  const struct {
    const char *name;
    const uint8_t *framed;
    int damaged;  // signature byte changed, -1 none
    const uint8_t *reference;
    bool recovery;
  } cases[] = {
      {"the ROM's own signature", kOtherSignature, -1, kOtherSignature, false},
      {"second copy damaged", kOtherSignature, 0x1FD, kOtherSignature, true},
      {"first copy's zero byte damaged", kOtherSignature, 0x002, kOtherSignature, true},
      {"another cartridge's signature", kTestSignature, -1, kOtherSignature, true},
      {"no reference", kOtherSignature, -1, nullptr, true},
  };
  for (const auto &c : cases) {
    system("rm -rf saves");
    mkdir("saves", 0755);
    std::vector<uint8_t> file = CleanSave(9000, c.framed);
    if (c.damaged >= 0) file[c.damaged] ^= 0x40;
    WriteText("saves/save.srm", Bytes(file));
    std::vector<uint8_t> buf(2048);
    char msg[384];
    EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), c.reference, msg, sizeof msg), 1) << c.name;
    EXPECT_EQ(buf, file) << c.name;
    EXPECT_EQ(FileExists("saves/save.srm.recovery-0"), c.recovery) << c.name;
    EXPECT_EQ(std::string(msg),
              c.recovery ? "Save data was repaired. The original is in " + dir_ + "/saves/save.srm.recovery-0." : "")
        << c.name;
    // The writer keeps the previous save as a backup only when it is clean by the same rule.
    std::vector<uint8_t> next = CleanSave(8000, c.framed);
    ASSERT_EQ(HovraSaveWrite(next.data(), next.size(), c.reference, msg, sizeof msg), 1) << c.name;
    EXPECT_EQ(FileExists("saves/save.srm.bak"), !c.recovery) << c.name;
  }
}

TEST_F(SaveFileTest, RecoveryCopiesTakeTheLowestFreeNumber) {
  mkdir("saves", 0755);
  WriteText("saves/save.srm", "short");
  WriteText("saves/save.srm.recovery-0", "older");
  WriteText("saves/save.srm.recovery-2", "older");
  std::vector<uint8_t> buf(2048);
  char msg[384];
  EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 1);
  EXPECT_EQ(std::string(msg), "Save data was repaired. The original is in " + dir_ + "/saves/save.srm.recovery-1.");
  EXPECT_EQ(ReadText("saves/save.srm.recovery-1"), "short");
  EXPECT_EQ(ReadText("saves/save.srm.recovery-0"), "older");
}

TEST_F(SaveFileTest, OneRecoveryCopyPerDamagedContent) {
  mkdir("saves", 0755);
  WriteText("saves/save.srm", "damaged");
  std::vector<uint8_t> buf(2048);
  char msg[384];
  for (int start = 0; start < 5; start++) {
    EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 1) << start;
    EXPECT_EQ(std::string(msg), "Save data was repaired. The original is in " + dir_ + "/saves/save.srm.recovery-0.") << start;
  }
  EXPECT_EQ(ReadText("saves/save.srm.recovery-0"), "damaged");
  EXPECT_FALSE(FileExists("saves/save.srm.recovery-1")) << "five starts leave one copy";
  // Other damage gets a copy of its own; the earlier one is found again by its content.
  WriteText("saves/save.srm", "damaged differently");
  EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 1);
  EXPECT_EQ(std::string(msg), "Save data was repaired. The original is in " + dir_ + "/saves/save.srm.recovery-1.");
  WriteText("saves/save.srm", "damaged");
  EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 1);
  EXPECT_EQ(std::string(msg), "Save data was repaired. The original is in " + dir_ + "/saves/save.srm.recovery-0.");
  EXPECT_FALSE(FileExists("saves/save.srm.recovery-2"));
}

TEST_F(SaveFileTest, LoadEdgeResults) {
  char msg[384];
  std::vector<uint8_t> buf(2048, 0xEE);
  EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 1);  // new game
  EXPECT_STREQ(msg, "");
  EXPECT_EQ(buf[0], 0);

  std::vector<uint8_t> newer = CleanSave();
  newer[512 + 4] = 2;
  mkdir("saves", 0755);
  WriteText("saves/save.srm", Bytes(newer));
  EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "This save uses a newer records format. Saving is disabled to preserve it.");
  EXPECT_EQ(buf, newer);
  EXPECT_FALSE(FileExists("saves/save.srm.recovery-0"));

  std::vector<uint8_t> small(512, 0xEE);
  EXPECT_EQ(HovraSaveLoad(small.data(), small.size(), kTestSignature, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "The cartridge RAM holds 512 bytes, fewer than the 2048 of a save; saving is disabled.");
  EXPECT_EQ(small, std::vector<uint8_t>(512, 0xEE));
  EXPECT_EQ(HovraSaveWrite(small.data(), small.size(), kTestSignature, msg, sizeof msg), 0);
  EXPECT_EQ(ReadText("saves/save.srm"), Bytes(newer));

  const std::string gone = dir_ + "/gone";
  HovraSaveApplyFolder(gone.c_str(), msg, sizeof msg);
  EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "The selected save folder is unavailable; saving is disabled.");
  EXPECT_EQ(HovraSaveWrite(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 0);
  EXPECT_EQ(std::string(msg), "Cannot open save folder " + gone + ": No such file or directory. Nothing was changed.");
  EXPECT_FALSE(FileExists(gone));
}

TEST_F(SaveFileTest, WriteKeepsTheLastCleanSaveAsBackup) {
  char msg[384];
  std::vector<uint8_t> first = CleanSave(9000), second = CleanSave(8000), third = CleanSave(7000);
  ASSERT_EQ(HovraSaveWrite(first.data(), first.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  EXPECT_EQ(ReadText("saves/save.srm"), Bytes(first));
  EXPECT_FALSE(FileExists("saves/save.srm.bak"));

  ASSERT_EQ(HovraSaveWrite(first.data(), first.size(), kTestSignature, msg, sizeof msg), 1);
  EXPECT_FALSE(FileExists("saves/save.srm.bak"));  // same bytes: no backup

  ASSERT_EQ(HovraSaveWrite(second.data(), second.size(), kTestSignature, msg, sizeof msg), 1);
  EXPECT_EQ(ReadText("saves/save.srm.bak"), Bytes(first));
  ASSERT_EQ(HovraSaveWrite(second.data(), second.size(), kTestSignature, msg, sizeof msg), 1);
  EXPECT_EQ(ReadText("saves/save.srm.bak"), Bytes(first));  // unchanged save: old backup kept

  WriteText("saves/save.srm", "not a clean save");
  ASSERT_EQ(HovraSaveWrite(third.data(), third.size(), kTestSignature, msg, sizeof msg), 1);
  EXPECT_EQ(ReadText("saves/save.srm"), Bytes(third));
  EXPECT_EQ(ReadText("saves/save.srm.bak"), Bytes(first));  // the unclean file is not a backup
  EXPECT_FALSE(FileExists("saves/save.srm.writing"));
}

TEST_F(SaveFileTest, LeftoverTemporariesDoNotBlockSaves) {
  char msg[384];
  mkdir("saves", 0755);
  WriteText("saves/save.srm.writing", "half a save from a crash");
  WriteText("saves/save.srm.importing", "half an import");
  std::vector<uint8_t> save = CleanSave();
  EXPECT_EQ(HovraSaveWrite(save.data(), save.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  EXPECT_EQ(ReadText("saves/save.srm"), Bytes(save));
  const std::vector<uint8_t> imported = CleanSave(6000);
  WriteText("import.srm", Bytes(imported));
  EXPECT_EQ(HovraImportSave("import.srm", msg, sizeof msg), 1) << msg;
  EXPECT_EQ(ReadText("saves/save.srm"), Bytes(imported));
  EXPECT_FALSE(FileExists("saves/save.srm.writing"));
  EXPECT_FALSE(FileExists("saves/save.srm.importing"));
}

// A kill between the backup and the rename of a save leaves save.srm and save.srm.bak as two
// names of one file. The next backup copies such a file (a file of two names is never linked
// again) into a backup of its own, and leaves no temporary behind.
TEST_F(SaveFileTest, BackupOfASaveThatIsItsOwnBackupLeavesNoTemporary) {
  char msg[384];
  const std::vector<uint8_t> a = CleanSave(9000), c = CleanSave(7000);
  ASSERT_EQ(HovraSaveWrite(a.data(), a.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  ASSERT_EQ(link("saves/save.srm", "saves/save.srm.bak"), 0);
  ASSERT_EQ(HovraSaveWrite(c.data(), c.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  EXPECT_EQ(ReadText("saves/save.srm"), Bytes(c));
  EXPECT_EQ(ReadText("saves/save.srm.bak"), Bytes(a));
  EXPECT_FALSE(FileExists("saves/save.srm.bak.tmp"));
  struct stat st;
  ASSERT_EQ(lstat("saves/save.srm.bak", &st), 0);
  EXPECT_EQ(st.st_nlink, 1u) << "a file of its own";
  // The same for the page's backup before a clear.
  unlink("saves/save.srm.bak");
  ASSERT_EQ(link("saves/save.srm", "saves/save.srm.bak"), 0);
  ASSERT_EQ(HovraFileKeepBackup("saves/save.srm", "saves/save.srm.bak"), 1);
  EXPECT_FALSE(FileExists("saves/save.srm.bak.tmp"));
  EXPECT_EQ(ReadText("saves/save.srm.bak"), Bytes(c));
}

// Import's and Clear's failures in a save folder that cannot take them name the folder or the
// file and the reason.
TEST_F(SaveFileTest, ImportAndClearFailuresNameTheFolderOrTheFile) {
  char msg[1024];
  const std::string chosen = UseNewFolder("chosen");
  const std::vector<uint8_t> save = CleanSave(9000);
  WriteText("pick.srm", Bytes(CleanSave(5000)));
  ASSERT_EQ(rmdir("chosen"), 0);
  EXPECT_EQ(HovraImportSave("pick.srm", msg, sizeof msg), 0);
  EXPECT_EQ(std::string(msg), "Cannot open the save folder " + chosen + ": No such file or directory. Nothing was changed.");
  ASSERT_EQ(mkdir("chosen", 0755), 0);
  FaultInstall(kFaultOpen, 1, EACCES, "importing");
  EXPECT_EQ(HovraImportSave("pick.srm", msg, sizeof msg), 0);
  FaultUninstall();
  EXPECT_EQ(std::string(msg), "Cannot create the temporary save " + chosen +
                                  "/save.srm.importing: Permission denied. Nothing was changed.");
  WriteText("chosen/save.srm", Bytes(save));
  WriteText("chosen/save.srm.bak", Bytes(save));  // kept already: the removal is the first step
  FaultInstall(kFaultUnlink, 1, EROFS, "chosen/save.srm");
  EXPECT_EQ(HovraClearSave(msg, sizeof msg), 0);
  FaultUninstall();
  EXPECT_EQ(std::string(msg), "Cannot clear the current save " + chosen + "/save.srm: Read-only file system. Nothing was changed.");
  EXPECT_EQ(ReadText("chosen/save.srm"), Bytes(save));
}

// With no ROM known, Import and Clear keep the current save as a recovery copy first. Where that
// copy cannot be made, they refuse with the copy's file and folder and the reason, and say that
// nothing changed (a folder the player cannot write, checked as an ordinary user; a copy that
// cannot be put in place).
TEST_F(SaveFileTest, RefusedRecoveryCopyNamesTheFileAndChangesNothing) {
  char msg[1024];
  const std::string locked = UseNewFolder("locked");
  const std::vector<uint8_t> save = CleanSave(9000);
  ASSERT_EQ(HovraSaveWrite(save.data(), save.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  WriteText("pick.srm", Bytes(CleanSave(5000)));
  HovraSaveSetReferenceSource(NoReference);
  const std::string copy = locked + "/save.srm.recovery-0";
  const struct {
    const char *name;
    bool as_user;  // in a folder of mode 0555, as an ordinary user
    bool import;   // else Clear
    std::string message;
  } cases[] = {
      {"Clear in a folder that cannot be written", true, false,
       "Cannot create the recovery copy " + copy + ": Permission denied. Nothing was changed."},
      {"Clear, the copy not put in place", false, false,
       "Cannot finish the recovery copy " + copy + ": Input/output error. Nothing was changed."},
      {"Import, the copy not put in place", false, true,
       "Cannot finish the recovery copy " + copy + ": Input/output error. Nothing was changed."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto run = [&](char *out, size_t cap) { return c.import ? HovraImportSave("pick.srm", out, cap) : HovraClearSave(out, cap); };
    std::string said;
    if (c.as_user) {
      ASSERT_EQ(chmod("locked", 0555), 0);
      ASSERT_EQ(chmod(".", 0755), 0);  // that user passes through the test's folder
      ASSERT_EQ(AsOrdinaryUser(run, &said), 0) << said;
      chmod("locked", 0755);
    } else {
      FaultInstall(kFaultLink, 1, EIO, "recovery-0");
      EXPECT_EQ(run(msg, sizeof msg), 0);
      FaultUninstall();
      said = msg;
    }
    EXPECT_EQ(said, c.message);
    EXPECT_EQ(ReadText("locked/save.srm"), Bytes(save));
    EXPECT_FALSE(FileExists("locked/save.srm.recovery-0"));
    EXPECT_FALSE(FileExists("locked/save.srm.recovery-0.tmp"));
    EXPECT_FALSE(FileExists("locked/save.srm.importing"));
  }
  HovraSaveSetReferenceSource(nullptr);
}

// A linked save.srm whose file is in a folder this user cannot write is told at start-up and on
// the launcher's card, like a save folder that cannot be written; the game's save and Import
// fail naming it, and Clear is refused before it keeps anything: the older backup stays. The
// same for a folder that keeps others' files (the sticky bit), where the file can be neither
// replaced nor removed by this user. Checked as an ordinary user; the folder of others' files
// needs a run as root, so that its file belongs to another user than the one that tries it.
TEST_F(SaveFileTest, ALinkedFileThatCannotBeWrittenIsToldAndChangesNothing) {
  const std::vector<uint8_t> a = CleanSave(9000), b = CleanSave(8000);
  const std::string save = dir_ + "/saves/save.srm", file = dir_ + "/locked/a.srm";
  const std::string leads = ", the file the save file " + save + " leads to: ";
  for (const mode_t mode : {(mode_t)0555, (mode_t)01777}) {
    SCOPED_TRACE(mode == 0555 ? "a folder that cannot be written" : "a folder of others' files");
    if (mode == 01777 && geteuid() != 0)
      GTEST_SKIP() << "a folder of others' files needs a run as root: its files are this user's own otherwise";
    const std::string why = mode == 0555 ? "Permission denied" : "Operation not permitted";
    system("rm -rf saves locked; mkdir saves locked");
    WriteText("locked/a.srm", Bytes(a));
    WriteText("saves/save.srm.bak", Bytes(b));
    WriteText("pick.srm", Bytes(CleanSave(5000)));
    ASSERT_EQ(symlink(file.c_str(), "saves/save.srm"), 0);
    ASSERT_EQ(chmod("locked", mode), 0);
    ASSERT_EQ(chmod("saves", 0777), 0);
    ASSERT_EQ(chmod(".", 0755), 0);  // that user passes through the test's folder
    const struct {
      const char *name;
      std::function<int(char *, size_t)> run;
      int result;
      std::string message;
    } ops[] = {
        {"the start-up", [&](char *m, size_t c) {
           std::vector<uint8_t> buf(2048);
           return HovraSaveLoad(buf.data(), buf.size(), kTestSignature, m, c);
         }, 0, "Saves cannot be written to " + file + leads + why + "; saving is disabled for this run."},
        {"the launcher's card", [&](char *m, size_t c) { return HovraSaveFolderProblem(m, c); }, 1,
         "Saves cannot be written to " + file + leads + why + "."},
        {"Clear", [&](char *m, size_t c) { return HovraClearSave(m, c); }, 0,
         "Cannot clear the current save " + file + ": " + why + ". Nothing was changed."},
        {"Import", [&](char *m, size_t c) { return HovraImportSave("pick.srm", m, c); }, 0,
         (mode == 0555 ? "Cannot create the temporary save beside " + file + ": Permission denied"
                       : "Cannot replace the current save " + file + ": Operation not permitted") + ". Nothing was changed."},
        {"the game's save", [&](char *m, size_t c) { return HovraSaveWrite(b.data(), b.size(), kTestSignature, m, c); }, 0,
         (mode == 0555 ? "Cannot create temporary save beside " + file + ": Permission denied"
                       : "Cannot replace save " + file + ": Operation not permitted") + ". Nothing was changed."},
    };
    for (const auto &op : ops) {
      SCOPED_TRACE(op.name);
      std::string said;
      ASSERT_EQ(AsOrdinaryUser(op.run, &said), op.result) << said;
      EXPECT_EQ(said, op.message);
      EXPECT_TRUE(ReadText("locked/a.srm") == Bytes(a));
      EXPECT_TRUE(ReadText("saves/save.srm.bak") == Bytes(b)) << "the older backup stays";
      EXPECT_FALSE(FileExists("saves/save.srm.recovery-0"));
    }
    chmod("locked", 0755);
  }
}

// The backup keeps the file that was checked: a save.srm made a link between the check and the
// link leaves save.srm.bak a regular file holding the bytes that were opened, never a link.
TEST_F(SaveFileTest, BackupKeepsTheFileThatWasChecked) {
  const std::vector<uint8_t> a = CleanSave(9000), other = CleanSave(7000);
  char msg[384];
  ASSERT_EQ(HovraSaveWrite(a.data(), a.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  WriteText("other.srm", Bytes(other));
  static HovraFileOps ops;
  ops = kHovraPosixFileOps;
  // Just before the link, save.srm is swapped for a link to another file.
  ops.link = [](const char *from, const char *to) {
    if (strstr(to, "save.srm.bak.tmp")) {
      if (rename("saves/save.srm", "saves/kept.srm") != 0 || symlink("../other.srm", "saves/save.srm") != 0) return -1;
    }
    return link(from, to);
  };
  g_hovra_file_ops = &ops;
  const int kept = HovraFileKeepBackup("saves/save.srm", "saves/save.srm.bak");
  g_hovra_file_ops = &kHovraPosixFileOps;
  ASSERT_EQ(kept, 1) << HovraFileError();
  struct stat st;
  ASSERT_EQ(lstat("saves/save.srm.bak", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "a file of its own, not a link";
  EXPECT_TRUE(ReadText("saves/save.srm.bak") == Bytes(a)) << "the bytes that were opened";
  EXPECT_FALSE(FileExists("saves/save.srm.bak.tmp"));
  // Nor is a backup put over what is no file.
  unlink("saves/save.srm.bak");
  ASSERT_EQ(mkfifo("saves/save.srm.bak", 0644), 0);
  EXPECT_EQ(HovraFileKeepBackup("saves/kept.srm", "saves/save.srm.bak"), 0);
  EXPECT_STREQ(HovraFileError(), "It is a FIFO, not a file");
  ASSERT_EQ(lstat("saves/save.srm.bak", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Every lstat, stat, fstat and open of an Import of a clean save made to fail in turn: each
// refuses, says why and changes nothing (the backup's check among them: a fault there never lets
// the save be replaced without its backup), but for the steps that are best effort, after which
// the backup holds the save that was there.
TEST_F(SaveFileTest, EveryFailedLookOfAnImportChangesNothing) {
  const std::vector<uint8_t> a = CleanSave(9000), b = CleanSave(8000);
  char msg[1024];
  WriteText("pick.srm", Bytes(CleanSave(5000)));
  for (const FaultOp op : {kFaultLstat, kFaultStat, kFaultFstat, kFaultOpen}) {
    int fired = 0;
    for (int nth = 1;; nth++) {
      SCOPED_TRACE("fault " + std::to_string(op) + ", call " + std::to_string(nth));
      system("rm -rf saves; mkdir saves");
      WriteText("saves/save.srm", Bytes(a));
      WriteText("saves/save.srm.bak", Bytes(b));
      FaultInstall(op, nth, EACCES);
      const int r = HovraImportSave("pick.srm", msg, sizeof msg);
      FaultUninstall();
      if (!FaultTriggered()) break;
      fired++;
      if (r == 1 && ReadText("saves/save.srm.bak") == Bytes(a)) continue;  // a step that is best effort
      EXPECT_EQ(r, 0);
      const std::string said = msg;
      EXPECT_NE(said.find(": Permission denied."), std::string::npos) << said;
      EXPECT_EQ(said.substr(said.size() - 21), " Nothing was changed.") << said;
      EXPECT_TRUE(ReadText("saves/save.srm") == Bytes(a));
      EXPECT_TRUE(ReadText("saves/save.srm.bak") == Bytes(b));
      EXPECT_FALSE(FileExists("saves/save.srm.importing"));
    }
    EXPECT_GT(fired, 0);
  }
}

// With no ROM known and a recovery copy holding the save already, a Clear whose removal fails
// has written nothing, and says so.
TEST_F(SaveFileTest, RefusedClearWithTheSaveKeptAlreadyChangedNothing) {
  const std::vector<uint8_t> a = CleanSave(9000);
  char msg[1024];
  ASSERT_EQ(HovraSaveWrite(a.data(), a.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  WriteText("saves/save.srm.recovery-0", Bytes(a));
  HovraSaveSetReferenceSource(NoReference);
  FaultInstall(kFaultUnlink, 1, EROFS, "saves/save.srm");
  EXPECT_EQ(HovraClearSave(msg, sizeof msg), 0);
  FaultUninstall();
  EXPECT_EQ(std::string(msg), "Cannot clear the current save " + dir_ + "/saves/save.srm: Read-only file system. Nothing was changed.");
  EXPECT_TRUE(ReadText("saves/save.srm") == Bytes(a));
  EXPECT_FALSE(FileExists("saves/save.srm.recovery-1"));
  HovraSaveSetReferenceSource(nullptr);
}

// What the launcher shows beside the save folder: nothing for a folder that takes a save, else
// the folder and the reason. The check writes a save's worth of bytes and leaves nothing.
TEST_F(SaveFileTest, FolderProblemNamesTheFolderAndTheReason) {
  char msg[1024] = "stale";
  EXPECT_EQ(HovraSaveFolderProblem(msg, sizeof msg), 0) << "the default folder is made at the first save";
  EXPECT_STREQ(msg, "");
  const std::string chosen = UseNewFolder("chosen");
  const struct {
    const char *name;
    FaultOp op;
    int err;
    std::string message;  // "" = the folder takes a save
  } cases[] = {
      {"a folder that takes a save", kFaultNone, 0, ""},
      {"no file can be made", kFaultOpen, EACCES, "Saves cannot be written in " + chosen + ": Permission denied."},
      {"a full disk", kFaultWrite, ENOSPC, "Saves cannot be written in " + chosen + ": No space left on device."},
      {"a short write", kFaultShortWrite, 0, "Saves cannot be written in " + chosen + ": No space left on device."},
      {"the flush fails", kFaultFsync, EIO, "Saves cannot be written in " + chosen + ": Input/output error."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.op != kFaultNone) FaultInstall(c.op, 1, c.err);
    EXPECT_EQ(HovraSaveFolderProblem(msg, sizeof msg), c.message.empty() ? 0 : 1);
    FaultUninstall();
    EXPECT_EQ(std::string(msg), c.message);
    EXPECT_FALSE(FileExists("chosen/save.srm.write-test"));
  }
  ASSERT_EQ(rmdir("chosen"), 0);
  EXPECT_EQ(HovraSaveFolderProblem(msg, sizeof msg), 1);
  EXPECT_EQ(std::string(msg), "The save folder " + chosen + " is unavailable: No such file or directory.");
}

TEST_F(SaveFileTest, ImportClearAndBackup) {
  char msg[1024];
  std::vector<uint8_t> save = CleanSave();
  ASSERT_EQ(HovraSaveWrite(save.data(), save.size(), kTestSignature, msg, sizeof msg), 1);

  WriteText("empty.srm", "");
  EXPECT_EQ(HovraImportSave("empty.srm", msg, sizeof msg), 0);
  EXPECT_EQ(std::string(msg), "The file " + dir_ + "/empty.srm is empty. Nothing was changed.");
  EXPECT_EQ(HovraImportSave("missing.srm", msg, sizeof msg), 0);
  EXPECT_EQ(std::string(msg),
            "Cannot read the selected save " + dir_ + "/missing.srm: No such file or directory. Nothing was changed.");
  EXPECT_EQ(ReadText("saves/save.srm"), Bytes(save));
  EXPECT_FALSE(FileExists("saves/save.srm.bak"));

  const std::vector<uint8_t> other = CleanSave(4000);
  WriteText("other.srm", Bytes(other));
  EXPECT_EQ(HovraImportSave("other.srm", msg, sizeof msg), 1);
  EXPECT_EQ(ReadText("saves/save.srm"), Bytes(other));
  EXPECT_EQ(ReadText("saves/save.srm.bak"), Bytes(save));

  EXPECT_EQ(HovraClearSave(msg, sizeof msg), 1);
  EXPECT_FALSE(FileExists("saves/save.srm"));
  EXPECT_EQ(ReadText("saves/save.srm.bak"), Bytes(other));
  EXPECT_EQ(HovraClearSave(msg, sizeof msg), 1);  // nothing left to clear
  EXPECT_EQ(HovraBackupCurrentSave(msg, sizeof msg), 1);
  EXPECT_EQ(ReadText("saves/save.srm.bak"), Bytes(other));
}

TEST_F(SaveFileTest, SavesFollowTheChosenFolder) {
  char msg[384];
  std::vector<uint8_t> save = CleanSave();
  ASSERT_EQ(HovraSaveWrite(save.data(), save.size(), kTestSignature, msg, sizeof msg), 1);
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  const std::string elsewhere = dir_ + "/elsewhere/";
  ASSERT_EQ(HovraSaveLocationSelect(elsewhere.c_str(), msg, sizeof msg), 1) << msg;
  EXPECT_FALSE(FileExists("elsewhere/save.srm"));  // not moved
  std::vector<uint8_t> next = CleanSave(5000);
  ASSERT_EQ(HovraSaveWrite(next.data(), next.size(), kTestSignature, msg, sizeof msg), 1);
  EXPECT_EQ(ReadText("elsewhere/save.srm"), Bytes(next));
  EXPECT_EQ(ReadText("saves/save.srm"), Bytes(save));
  // The next start reads the folder back and loads from there.
  ASSERT_EQ(HovraSaveApplyFolder("", msg, sizeof msg), 1);
  ASSERT_EQ(HovraSaveLocationLoad(msg, sizeof msg), 1);
  EXPECT_STREQ(HovraSaveFile(), (elsewhere + "save.srm").c_str());
  std::vector<uint8_t> buf(2048);
  EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 1);
  EXPECT_EQ(buf, next);
}

// A folder in which no file can be created is refused when it is chosen: the message names the
// folder and the reason, and neither the folder in use nor config.ini changes by a byte. (The
// tests run as root, who may write anywhere, so the write step is made to fail.)
TEST_F(SaveFileTest, SelectRefusesAFolderThatCannotBeWritten) {
  ASSERT_EQ(mkdir("kept", 0755), 0);
  ASSERT_EQ(mkdir("locked", 0755), 0);
  const std::string kept = dir_ + "/kept", locked = dir_ + "/locked";
  char msg[1024];
  ASSERT_EQ(HovraSaveLocationSelect(kept.c_str(), msg, sizeof msg), 1) << msg;
  const std::string config = ReadText("config.ini") + "[Settings]\r\nVolume = 5\r\n";
  WriteText("config.ini", config);
  const struct {
    const char *name;
    FaultOp op;
    int err;
    const char *reason;
  } faults[] = {
      {"no file can be created", kFaultOpen, EACCES, "Permission denied"},
      {"a read-only file system", kFaultOpen, EROFS, "Read-only file system"},
      {"the file cannot be removed", kFaultUnlink, EPERM, "Operation not permitted"},
      // A save's worth of bytes is written and flushed (the first write and flush of the
      // selection): a full disk fails here.
      {"a full disk", kFaultWrite, ENOSPC, "No space left on device"},
      {"the flush fails", kFaultFsync, EIO, "Input/output error"},
  };
  for (const auto &f : faults) {
    SCOPED_TRACE(f.name);
    const bool by_path = f.op == kFaultOpen || f.op == kFaultUnlink;
    FaultInstall(f.op, 1, f.err, by_path ? "save.srm.write-test" : "");
    EXPECT_EQ(HovraSaveLocationSelect(locked.c_str(), msg, sizeof msg), 0);
    FaultUninstall();
    EXPECT_EQ(std::string(msg), "Saves cannot be written in " + locked + ": " + f.reason +
                                    ". Choose a folder you can write to; the save folder is unchanged.");
    EXPECT_STREQ(HovraSaveDirectory(), kept.c_str());
    EXPECT_TRUE(ReadText("config.ini") == config);
    EXPECT_FALSE(FileExists("config.ini.save-folder.tmp"));
    unlink("locked/save.srm.write-test");
  }
  // The folder's own permissions refuse it too, checked as an ordinary user (the tests run as
  // root in CI, who may write anywhere).
  ASSERT_EQ(chmod("locked", 0555), 0);
  ASSERT_EQ(chmod(".", 0755), 0);  // that user passes through the test's folder
  std::string said;
  ASSERT_EQ(AsOrdinaryUser([&](char *out, size_t cap) { return HovraSaveLocationSelect(locked.c_str(), out, cap); }, &said), 0)
      << said;
  EXPECT_EQ(said, "Saves cannot be written in " + locked +
                      ": Permission denied. Choose a folder you can write to; the save folder is unchanged.");
  EXPECT_TRUE(ReadText("config.ini") == config);
  // The check leaves nothing behind in a folder that is taken.
  EXPECT_EQ(HovraSaveLocationSelect(kept.c_str(), msg, sizeof msg), 1) << msg;
  EXPECT_FALSE(FileExists("kept/save.srm.write-test"));
  chmod("locked", 0755);
}

// A configured folder that cannot be written is told at start-up, with its path, and saving is
// off for the run; the save in it still loads.
TEST_F(SaveFileTest, LoadTellsAnUnwritableFolderOnce) {
  const std::string kept = UseNewFolder("kept");
  char msg[1024];
  const std::vector<uint8_t> save = CleanSave();
  for (const bool with_save : {false, true}) {
    SCOPED_TRACE(with_save ? "a save in the folder" : "no save yet");
    if (with_save) WriteText("kept/save.srm", Bytes(save));
    std::vector<uint8_t> buf(2048, 0xEE);
    FaultInstall(kFaultOpen, 1, EACCES, "save.srm.write-test");
    EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 0);
    FaultUninstall();
    EXPECT_EQ(std::string(msg),
              "Saves cannot be written in " + kept + ": Permission denied; saving is disabled for this run.");
    EXPECT_TRUE(buf == (with_save ? save : std::vector<uint8_t>(2048, 0)));
    EXPECT_FALSE(FileExists("kept/save.srm.recovery-0"));
  }
  // Writable again: the same save loads with saving on.
  std::vector<uint8_t> buf(2048);
  EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 1);
  EXPECT_STREQ(msg, "");
}

TEST_F(SaveFileTest, UnreadableConfigNamesTheFileAndTheReason) {
  WriteText("config.ini", "[Save]\nFolder = /kept\n");
  char msg[512];
  FaultInstall(kFaultOpen, 1, EACCES, "config.ini");
  EXPECT_EQ(HovraSaveLocationLoad(msg, sizeof msg), 0);
  FaultUninstall();
  EXPECT_EQ(std::string(msg), "Cannot read the save folder setting in " + dir_ + "/config.ini: Permission denied");
}

TEST_F(SaveFileTest, MigrateLegacySaveOnce) {
  WriteText("old.srm", "legacy bytes");
  EXPECT_EQ(HovraMigrateLegacySave("old.srm"), 1);
  EXPECT_EQ(ReadText("saves/save.srm"), "legacy bytes");
  WriteText("old.srm", "newer legacy");
  EXPECT_EQ(HovraMigrateLegacySave("old.srm"), 0);
  EXPECT_EQ(ReadText("saves/save.srm"), "legacy bytes");
  EXPECT_EQ(HovraMigrateLegacySave("missing.srm"), 0);
}

}  // namespace
