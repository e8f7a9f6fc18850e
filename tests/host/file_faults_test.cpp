// Crash safety: every step of a write made to fail in turn must leave what was saved before.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/keybinds.h"
#include "host/records_codec.h"
#include "host/save_file.h"
#include "host/settings.h"
#include "host_fixture.h"
#include "records_fixture.h"

namespace {

// Adds nothing to HostFilesTest, so each test runs in its own temporary working directory and uses
// relative paths such as "saves" inside it.
class FileFaultsTest : public HostFilesTest {};

// Builds a 2,048-byte save: the first 512 bytes are a battery image carrying the given time and
// the records are encoded over the buffer; different times (9000, 8000, …) make each save's bytes
// distinct, so the test can tell which one is on disk.
std::vector<uint8_t> FaultsCleanSave(uint32_t time) {
  std::vector<uint8_t> save(2048, 0);
  BatteryImage img;
  img.Time(1, 0, 2, time);
  memcpy(save.data(), img.bytes, 512);
  HovraRecordTimes t;
  HovraRecordsInit(t);
  EXPECT_EQ(HovraRecordsEncode(t, save.data()), 1);
  return save;
}

// One injected failure: the operation to fail, which matching call (nth) fails, a path filter, the
// errno to set and the expected message; nth counts earlier calls of the same kind, which is why
// some cases use 2 or 3.
struct Fault {
  const char *name;
  FaultOp op;
  int nth;
  const char *filter;
  int err;
  std::string message;  // the message expected ("": not checked)
};

// Every failure of the game's save names the file it could not write or read.
TEST_F(FileFaultsTest, FailedSaveWriteLeavesThePreviousSave) {
  struct SaveFault : Fault {
    bool backup_refreshed;  // the failure came after the previous save became the backup
  };

  const std::string saves = dir_ + "/saves", save = saves + "/save.srm", temp = save + ".writing", bak = save + ".bak";
  const std::string none = ". Nothing was changed.";
  // The cases follow the steps of a save: create and write the temporary, flush and close it,
  // inspect and read the previous save, back it up, replace the save, and create the folder. Only
  // the failed replace says the backup was made; a short write sets no errno, yet its message
  // names no space left.
  const SaveFault faults[] = {
      {{"temporary not creatable", kFaultOpen, 1, "save.srm.writing", EACCES, "Cannot create temporary save " + temp + ": Permission denied" + none}, false},
      {{"write fails", kFaultWrite, 1, "", ENOSPC, "Cannot write save " + temp + ": No space left on device" + none}, false},
      {{"short write", kFaultShortWrite, 1, "", 0, "Cannot write save " + temp + ": No space left on device" + none}, false},
      {{"flush fails", kFaultFsync, 1, "", EIO, "Cannot write save " + temp + ": Input/output error" + none}, false},
      {{"close fails", kFaultClose, 1, "", EIO, "Cannot finish save " + temp + ": Input/output error" + none}, false},
      // The status of the previous save once the temporary is written: the abort branch.
      {{"previous save not inspectable", kFaultStat, 1, "saves/save.srm", EACCES, "Cannot inspect previous save " + save + ": Permission denied" + none}, false},
      {{"save.srm not inspectable", kFaultLstat, 1, "saves/save.srm", EACCES, "Cannot inspect previous save " + save + ": Permission denied" + none}, false},
      {{"previous save unreadable", kFaultRead, 1, "", EIO, "Cannot read previous save " + save + ": Input/output error" + none}, false},
      {{"backup not linkable", kFaultLink, 1, "save.srm.bak", EACCES, "Cannot back up previous save to " + bak + ": Permission denied" + none}, false},
      {{"backup not renamed", kFaultRename, 1, "save.srm.bak", EIO, "Cannot back up previous save to " + bak + ": Input/output error" + none}, false},
      {{"previous save not opened for the backup", kFaultOpen, 3, "saves/save.srm", EACCES, "Cannot back up previous save to " + bak + ": Permission denied" + none}, false},
      {{"rename fails", kFaultRename, 2, "", EXDEV, "Cannot replace save " + save + ": Invalid cross-device link. The previous save is as it was, and kept as save.srm.bak too."}, true},
      {{"save folder not creatable", kFaultMkdir, 1, "", EACCES, "Cannot open save folder " + saves + ": Permission denied" + none}, false},
  };
  char msg[384];
  const std::vector<uint8_t> old_save = FaultsCleanSave(9000), new_save = FaultsCleanSave(8000);
  const std::string old_text(old_save.begin(), old_save.end()), new_text(new_save.begin(), new_save.end());
  for (const SaveFault &f : faults) {
    // Each case starts from an empty folder; the mkdir case keeps it absent so folder creation is
    // the failing step.
    system("rm -rf saves");
    bool fresh_folder = f.op == kFaultMkdir;
    if (!fresh_folder) {
      ASSERT_EQ(HovraSaveWrite(old_save.data(), old_save.size(), kTestSignature, msg, sizeof msg), 1);
      // Overwriting the backup with a marker shows whether a failed save touched it before
      // failing.
      WriteText("saves/save.srm.bak", "older backup");
    }
    FaultInstall(f.op, f.nth, f.err, f.filter);
    EXPECT_EQ(HovraSaveWrite(new_save.data(), new_save.size(), kTestSignature, msg, sizeof msg), 0) << f.name;
    FaultUninstall();
    // Checks that the fault actually fired, so a case cannot pass without reaching the step it
    // names.
    EXPECT_EQ(FaultTriggered(), 1) << f.name;
    EXPECT_EQ(std::string(msg), f.message) << f.name;
    if (!fresh_folder) {
      EXPECT_EQ(ReadText("saves/save.srm"), old_text) << f.name;
      EXPECT_EQ(ReadText("saves/save.srm.bak"), f.backup_refreshed ? old_text : "older backup") << f.name;
    }
    // No temporary from the save or from the backup copy may be left behind by any failure.
    EXPECT_FALSE(FileExists("saves/save.srm.writing")) << f.name;
    EXPECT_FALSE(FileExists("saves/save.srm.bak.tmp")) << f.name;
    // The next save goes through.
    EXPECT_EQ(HovraSaveWrite(new_save.data(), new_save.size(), kTestSignature, msg, sizeof msg), 1) << f.name << ": " << msg;
    EXPECT_EQ(ReadText("saves/save.srm"), new_text) << f.name;
    if (!fresh_folder) {
      EXPECT_EQ(ReadText("saves/save.srm.bak"), old_text) << f.name;
    }
  }
}

TEST_F(FileFaultsTest, BackupIsALinkOfThePreviousSaveNeverARewrite) {
  char msg[384];
  const std::vector<uint8_t> first = FaultsCleanSave(9000), second = FaultsCleanSave(8000),
                             third = FaultsCleanSave(7000);
  ASSERT_EQ(HovraSaveWrite(first.data(), first.size(), kTestSignature, msg, sizeof msg), 1);
  struct stat before;
  ASSERT_EQ(stat("saves/save.srm", &before), 0);
  ASSERT_EQ(HovraSaveWrite(second.data(), second.size(), kTestSignature, msg, sizeof msg), 1);
  struct stat bak;
  ASSERT_EQ(stat("saves/save.srm.bak", &bak), 0);
  // The same inode shows the previous save was linked into place as the backup, not copied.
  EXPECT_EQ(bak.st_ino, before.st_ino) << "the backup is the previous file itself";
  // A file system without hard links gets a copy, written through a temporary of its own.
  FaultInstall(kFaultLink, 1, EPERM, "save.srm.bak");
  ASSERT_EQ(HovraSaveWrite(third.data(), third.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  FaultUninstall();
  EXPECT_EQ(ReadText("saves/save.srm.bak"), std::string(second.begin(), second.end()));
  EXPECT_EQ(ReadText("saves/save.srm"), std::string(third.begin(), third.end()));
  EXPECT_FALSE(FileExists("saves/save.srm.bak.tmp"));
  // Import and clear keep the current save as the backup the same way.
  const std::vector<uint8_t> imported = FaultsCleanSave(6000);
  WriteText("import.srm", std::string(imported.begin(), imported.end()));
  ASSERT_EQ(stat("saves/save.srm", &before), 0);
  // Import and Clear back up the current save the same way; after Clear, save.srm is gone and the
  // backup holds the imported save.
  ASSERT_EQ(HovraImportSave("import.srm", msg, sizeof msg), 1) << msg;
  ASSERT_EQ(stat("saves/save.srm.bak", &bak), 0);
  EXPECT_EQ(bak.st_ino, before.st_ino);
  ASSERT_EQ(HovraClearSave(msg, sizeof msg), 1) << msg;
  EXPECT_EQ(ReadText("saves/save.srm.bak"), std::string(imported.begin(), imported.end()));
  EXPECT_FALSE(FileExists("saves/save.srm"));
}

TEST_F(FileFaultsTest, FailedSettingsSaveLeavesConfigIni) {
  const Fault faults[] = {
      {"old file unreadable", kFaultOpen, 1, "config.ini", EACCES, ""},
      {"old file read error", kFaultRead, 1, "", EIO, ""},
      {"temporary not creatable", kFaultOpen, 1, "config.ini.tmp", EACCES, ""},
      {"write fails", kFaultWrite, 1, "", ENOSPC, ""},
      {"short write", kFaultShortWrite, 1, "", 0, ""},
      {"flush fails", kFaultFsync, 1, "", EIO, ""},
      {"close fails", kFaultClose, 2, "", EIO, ""},  // the first close ends the read
      {"rename fails", kFaultRename, 1, "", EIO, ""},
  };
  // Every case starts from these exact bytes, and each failure must leave them unchanged with no
  // config.ini.tmp left.
  const std::string before = "[KeyMap]\nDisplayPerf = P\n[Settings]\nVolume = 5\n";
  HovraSettings s;
  HovraSettingsDefaults(&s);
  for (const Fault &f : faults) {
    WriteText("config.ini", before);
    FaultInstall(f.op, f.nth, f.err, f.filter);
    testing::internal::CaptureStderr();
    EXPECT_EQ(HovraSettingsSave("config.ini", &s), 0) << f.name;
    std::string err = testing::internal::GetCapturedStderr();
    FaultUninstall();
    EXPECT_EQ(FaultTriggered(), 1) << f.name;
    // The message names the file and why: the old file unread, or the new one not written.
    const std::string why = f.op == kFaultRead || (f.op == kFaultOpen && !strcmp(f.filter, "config.ini"))
                                ? "it cannot be read ("
                                : "it cannot be written (";
    // The message names the file by its full path within the test folder.
    EXPECT_EQ(err.rfind("[Config] Could not save " + dir_ + "/config.ini: " + why, 0), 0u) << f.name << ": " << err;
    EXPECT_EQ(ReadText("config.ini"), before) << f.name;
    EXPECT_FALSE(FileExists("config.ini.tmp")) << f.name;
  }
  // A temporary left over from a crash does not stop the next save.
  WriteText("config.ini.tmp", "stale");
  EXPECT_EQ(HovraSettingsSave("config.ini", &s), 1);
  EXPECT_FALSE(FileExists("config.ini.tmp"));
}

TEST_F(FileFaultsTest, UnreadableConfigKeepsSettingsAndSaysSo) {
  WriteText("config.ini", "[Settings]\nVolume = 5\n");
  HovraSettings s;
  HovraSettingsDefaults(&s);
  FaultInstall(kFaultRead, 1, EIO, "");
  testing::internal::CaptureStderr();
  HovraSettingsLoad("config.ini", &s);
  std::string err = testing::internal::GetCapturedStderr();
  FaultUninstall();
  // A read error keeps the default volume of 100 instead of the file's 5, and the message gives
  // the full path and the error text.
  EXPECT_EQ(s.Volume, 100);
  EXPECT_EQ(err, "[Config] Could not read " + dir_ + "/config.ini: Input/output error\n");
}

// The path in these messages is escaped like every other text a message shows: control bytes
// and C1 controls, lone or UTF-8 encoded, never reach the terminal raw.
TEST_F(FileFaultsTest, SettingsFileMessagesEscapeThePath) {
  // The escape byte, the lone C1 byte and its two-byte UTF-8 form each appear as \xHH with capital
  // hex digits, while the printable "[2J" stays as it is.
  const std::string name = "conf\x1b[2J\x9B\xC2\x9B.ini";
  const std::string shown = dir_ + "/conf\\x1B[2J\\x9B\\xC2\\x9B.ini";
  WriteText(name, "[Settings]\nVolume = 5\n");
  HovraSettings s;
  HovraSettingsDefaults(&s);
  FaultInstall(kFaultRead, 1, EIO, "");
  testing::internal::CaptureStderr();
  HovraSettingsLoad(name.c_str(), &s);
  std::string err = testing::internal::GetCapturedStderr();
  FaultUninstall();
  EXPECT_EQ(err, "[Config] Could not read " + shown + ": Input/output error\n");
  FaultInstall(kFaultRename, 1, EIO, "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(HovraSettingsSave(name.c_str(), &s), 0);
  err = testing::internal::GetCapturedStderr();
  FaultUninstall();
  // A failed rename is reported as the new file not written.
  EXPECT_EQ(err, "[Config] Could not save " + shown + ": it cannot be written (Input/output error)\n");
}

TEST_F(FileFaultsTest, FailedFolderSelectionKeepsFolderAndConfig) {
  ASSERT_EQ(mkdir("chosen", 0755), 0);
  const std::string chosen = dir_ + "/chosen";
  const Fault faults[] = {
      {"config unreadable", kFaultOpen, 1, "config.ini", EACCES, "Cannot read config.ini: Permission denied"},
      {"temporary not creatable", kFaultOpen, 1, "save-folder.tmp", EACCES, "Cannot stage config.ini: Permission denied"},
      // The first write and flush are the write check's in the chosen folder.
      {"write fails", kFaultWrite, 2, "", ENOSPC, "Cannot update config.ini: No space left on device"},
      {"short write", kFaultShortWrite, 2, "", 0, "Cannot update config.ini: No space left on device"},
      {"flush fails", kFaultFsync, 2, "", EIO, "Cannot update config.ini: Input/output error"},
      // The first close is the write check's in the chosen folder, the second config.ini's read.
      {"close fails", kFaultClose, 3, "", EIO, "Cannot update config.ini: Input/output error"},
      {"rename fails", kFaultRename, 1, "", EBUSY, "Cannot update config.ini: Device or resource busy"},
  };
  const std::string before = "[Save]\nFolder = \n[Settings]\nVolume = 5\n";
  char msg[512];
  for (const Fault &f : faults) {
    WriteText("config.ini", before);
    // Resets the save folder to the default before each case, so the checks can expect "saves" and
    // the default flag.
    HovraSaveApplyFolder("", msg, sizeof msg);
    FaultInstall(f.op, f.nth, f.err, f.filter);
    EXPECT_EQ(HovraSaveLocationSelect(chosen.c_str(), msg, sizeof msg), 0) << f.name;
    FaultUninstall();
    EXPECT_EQ(std::string(msg), f.message) << f.name;
    EXPECT_STREQ(HovraSaveDirectory(), "saves") << f.name;
    EXPECT_EQ(HovraSaveIsDefault(), 1) << f.name;
    EXPECT_EQ(ReadText("config.ini"), before) << f.name;
    EXPECT_FALSE(FileExists("config.ini.save-folder.tmp")) << f.name;
  }
  // A 9,000-character line in config.ini refuses the selection with its line number and the 4,095
  // limit, and the folder stays "saves".
  WriteText("config.ini", "[Save]\n" + std::string(9000, '#') + "\n");
  EXPECT_EQ(HovraSaveLocationSelect(chosen.c_str(), msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Cannot update config.ini: Line 2 is longer than 4,095 characters");
  EXPECT_STREQ(HovraSaveDirectory(), "saves");
}

TEST_F(FileFaultsTest, FailedImportLeavesTheCurrentSave) {
  // Import writes through save.srm.importing; all but the last case end in "Nothing was changed",
  // and the final replace says the current save is as it was.
  const std::string temp = dir_ + "/saves/save.srm.importing", none = ". Nothing was changed.";
  const std::string create = "Cannot create the temporary save " + temp + ": ",
                    write = "Cannot write the imported save " + temp + ": ";
  const Fault faults[] = {
      {"temporary not creatable", kFaultOpen, 1, "importing", EACCES, create + "Permission denied" + none},
      {"write fails", kFaultWrite, 1, "", ENOSPC, write + "No space left on device" + none},
      {"short write", kFaultShortWrite, 1, "", 0, write + "No space left on device" + none},
      {"flush fails", kFaultFsync, 1, "", EIO, write + "Input/output error" + none},
      // The first two closes are the reads of the chosen file and of the current save.
      {"close fails", kFaultClose, 3, "", EIO, "Cannot finish writing the imported save " + temp + ": Input/output error" + none},
      {"backup fails", kFaultLink, 1, "save.srm.bak", EACCES,
       "Cannot back up the current save to " + dir_ + "/saves/save.srm.bak: Permission denied" + none},
      {"backup not renamed", kFaultRename, 1, "save.srm.bak", EIO,
       "Cannot back up the current save to " + dir_ + "/saves/save.srm.bak: Input/output error" + none},
      {"rename fails", kFaultRename, 2, "", EIO,
       "Cannot replace the current save " + dir_ + "/saves/save.srm: Input/output error. The current save is as it was."},
  };
  char msg[1024];
  const std::vector<uint8_t> save = FaultsCleanSave(9000);
  // The current save is written once; each case must leave it unchanged, so the loop never
  // rewrites it.
  ASSERT_EQ(HovraSaveWrite(save.data(), save.size(), kTestSignature, msg, sizeof msg), 1);
  const std::vector<uint8_t> imported = FaultsCleanSave(6000);
  WriteText("import.srm", std::string(imported.begin(), imported.end()));
  for (const auto &f : faults) {
    FaultInstall(f.op, f.nth, f.err, f.filter);
    EXPECT_EQ(HovraImportSave("import.srm", msg, sizeof msg), 0) << f.name;
    FaultUninstall();
    EXPECT_EQ(std::string(msg), f.message) << f.name;
    EXPECT_EQ(ReadText("saves/save.srm"), std::string(save.begin(), save.end())) << f.name;
    EXPECT_FALSE(FileExists("saves/save.srm.importing")) << f.name;
    EXPECT_FALSE(FileExists("saves/save.srm.bak.tmp")) << f.name;
  }
}

// A save.srm that is a link: the link's text unreadable, or the file it leads to not
// inspectable, stops each operation, which says so and leaves the linked file and the backup
// as they were.
TEST_F(FileFaultsTest, FailedLookAtALinkedSaveChangesNothing) {
  const std::vector<uint8_t> save = FaultsCleanSave(9000), next = FaultsCleanSave(8000);
  const std::string link = dir_ + "/saves/save.srm", none = ". Nothing was changed.";
  const struct {
    const char *name;
    FaultOp op;
    const char *filter;
    int err;
  } faults[] = {
      {"the link's text unreadable", kFaultReadlink, "saves/save.srm", EIO},
      {"the linked file not inspectable", kFaultLstat, "outside/a.srm", EACCES},
  };
  const struct {
    const char *name;
    std::string message;  // before the error text
    std::string tail;
  } ops[] = {
      {"the game's save", "Cannot inspect previous save " + link + ": ", none},
      {"Import", "Cannot inspect the current save " + link + ": ", none},
      {"Clear", "Cannot inspect the current save " + link + ": ", none},
      {"the start-up", "Cannot inspect save; saving disabled: ", ""},
  };
  WriteText("pick.srm", std::string(next.begin(), next.end()));
  for (const auto &f : faults) {
    for (const auto &op : ops) {
      SCOPED_TRACE(std::string(f.name) + ", " + op.name);
      system("rm -rf saves outside; mkdir saves outside");
      WriteText("outside/a.srm", std::string(save.begin(), save.end()));
      WriteText("saves/save.srm.bak", "older backup");
      // save.srm is an absolute symbolic link to outside/a.srm, so both the link and the file it
      // leads to are looked at.
      ASSERT_EQ(symlink((dir_ + "/outside/a.srm").c_str(), "saves/save.srm"), 0);
      // The "stale" text is there so the check below proves the operation wrote its own message.
      char msg[1024] = "stale";
      std::vector<uint8_t> buf(2048);
      FaultInstall(f.op, 1, f.err, f.filter);
      int r = -1;
      // The loop index chooses the operation, in the order of the table above.
      switch (&op - ops) {
        case 0: r = HovraSaveWrite(next.data(), next.size(), kTestSignature, msg, sizeof msg); break;
        case 1: r = HovraImportSave("pick.srm", msg, sizeof msg); break;
        case 2: r = HovraClearSave(msg, sizeof msg); break;
        case 3: r = HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg); break;
      }
      FaultUninstall();
      EXPECT_EQ(FaultTriggered(), 1);
      EXPECT_EQ(r, 0);
      // The message is the operation's prefix, the injected error's text and the tail; start-up
      // has no tail because saving is just disabled.
      EXPECT_EQ(std::string(msg), op.message + strerror(f.err) + op.tail);
      EXPECT_TRUE(ReadText("outside/a.srm") == std::string(save.begin(), save.end()));
      EXPECT_EQ(ReadText("saves/save.srm.bak"), "older backup");
    }
  }
}

// The folder of the file a linked save.srm leads to, found gone when it is looked at again (its
// stat answers that nothing is there), is told as gone: the message never carries the text of an
// earlier, unrelated error.
TEST_F(FileFaultsTest, ALinkedFilesFolderGoneIsToldAsGone) {
  const std::vector<uint8_t> save = FaultsCleanSave(9000);
  system("rm -rf saves outside; mkdir saves outside");
  WriteText("outside/a.srm", std::string(save.begin(), save.end()));
  ASSERT_EQ(symlink((dir_ + "/outside/a.srm").c_str(), "saves/save.srm"), 0);
  int fired = 0;
  // Failing each matching stat in turn, until one call no longer fires, covers every look at the
  // folder.
  for (int nth = 1;; nth++) {
    SCOPED_TRACE("stat call " + std::to_string(nth));
    char msg[1024] = "";
    // An unrelated error is stored first, so any message that reuses the stored error text shows
    // up.
    HovraFileSetError("an earlier error");
    FaultInstall(kFaultStat, nth, ENOENT, "outside");
    HovraSaveFolderProblem(msg, sizeof msg);
    FaultUninstall();
    if (!FaultTriggered()) break;
    fired++;
    EXPECT_EQ(std::string(msg).find("an earlier error"), std::string::npos) << msg;
  }
  // At least one stat must have been made to fail, or the loop tested nothing.
  EXPECT_GT(fired, 0) << "no stat of the linked file's folder was made to fail";
  EXPECT_TRUE(ReadText("outside/a.srm") == std::string(save.begin(), save.end()));
}

// A regular file whose status cannot be read once it is open is told by that error, even one
// (EINVAL) that is also what the reader keeps for a file that is not regular.
TEST_F(FileFaultsTest, AFailedStatusOfAnOpenFileIsToldAsItsError) {
  WriteText("plain.srm", "bytes");
  uint8_t *data = nullptr;
  size_t size = 0;
  FaultInstall(kFaultFstat, 1, EINVAL, "");
  // With fstat failing on an open regular file, the read fails and the stored error is exactly
  // strerror(EINVAL).
  EXPECT_EQ(HovraFileReadRegular("plain.srm", 4096, &data, &size), 0);
  FaultUninstall();
  EXPECT_EQ(FaultTriggered(), 1);
  EXPECT_EQ(std::string(HovraFileError()), strerror(EINVAL));
}

TEST_F(FileFaultsTest, FailedRecoveryCopyDisablesSaving) {
  const Fault faults[] = {
      {"copy not creatable", kFaultOpen, 1, "recovery-0", EACCES, "Cannot create recovery copy: Permission denied"},
      // The first write and flush are the folder's write check.
      {"short write", kFaultShortWrite, 2, "", 0, "Cannot finish recovery copy: No space left on device"},
      {"flush fails", kFaultFsync, 2, "", EIO, "Cannot finish recovery copy: Input/output error"},
      {"copy not put in place", kFaultLink, 1, "recovery-0", EIO, "Cannot finish recovery copy: Input/output error"},
      {"candidate not inspectable", kFaultLstat, 1, "recovery-0", EACCES, "Cannot inspect recovery path: Permission denied"},
      {"save not inspectable", kFaultStat, 1, "saves/save.srm", EACCES, "Cannot inspect save; saving disabled: Permission denied"},
      {"save unreadable", kFaultRead, 1, "", EIO, "Cannot load save; saving disabled: Input/output error"},
  };
  mkdir("saves", 0755);
  // This content is too short to be a save, so loading takes the recovery-copy path the cases
  // below fail step by step.
  WriteText("saves/save.srm", "too short to be a save");
  for (const Fault &f : faults) {
    std::vector<uint8_t> buf(2048);
    char msg[384];
    FaultInstall(f.op, f.nth, f.err, f.filter);
    EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 0) << f.name;
    FaultUninstall();
    EXPECT_EQ(std::string(msg), f.message) << f.name;
    // A failed recovery leaves neither the copy nor its temporary, and save.srm keeps its bytes,
    // so the loop needs no reset between cases.
    EXPECT_FALSE(FileExists("saves/save.srm.recovery-0")) << f.name;
    EXPECT_FALSE(FileExists("saves/save.srm.recovery-0.tmp")) << f.name;
    EXPECT_EQ(ReadText("saves/save.srm"), "too short to be a save") << f.name;
  }
}

TEST_F(FileFaultsTest, FailedKeyBindsWriteLeavesTheOldFile) {
  // Each shared writer fault must leave the old keybinds.ini and no temporary; afterwards a clean
  // write succeeds and starts with the header line.
  for (const WriterFault &f : kWriterFaults) {
    WriteText("keybinds.ini", "[player1]\na = Z\n");
    FaultInstall(f.op, f.nth, f.err, f.filter);
    EXPECT_EQ(HovraKeyBindsWriteDefaults("keybinds.ini"), 0) << f.name;
    FaultUninstall();
    EXPECT_EQ(FaultTriggered(), 1) << f.name;
    EXPECT_EQ(ReadText("keybinds.ini"), "[player1]\na = Z\n") << f.name;
    EXPECT_FALSE(FileExists("keybinds.ini.tmp")) << f.name;
  }
  ASSERT_EQ(HovraKeyBindsWriteDefaults("keybinds.ini"), 1);
  EXPECT_EQ(ReadText("keybinds.ini").rfind("# Controller Keybinds\n", 0), 0u);
}

TEST_F(FileFaultsTest, FailedMigrationLeavesNoSave) {
  WriteText("old.srm", std::string(2048, 'm'));
  // Taken by value so the adjustments below change only this copy, not the shared table.
  for (WriterFault f : kWriterFaults) {
    if (f.op == kFaultRename) f.op = kFaultLink;  // a new file is put in place by a link
    if (f.op == kFaultClose) f.nth = 2;           // the first close ends reading the old save
    testing::internal::CaptureStderr();
    FaultInstall(f.op, f.nth, f.err, f.filter);
    EXPECT_EQ(HovraMigrateLegacySave("old.srm"), 0) << f.name;
    FaultUninstall();
    // A failed migration prints nothing and leaves no save, while a successful one prints a single
    // line naming the source file.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << f.name;
    EXPECT_EQ(FaultTriggered(), 1) << f.name;
    EXPECT_FALSE(FileExists("saves/save.srm")) << f.name << ": the next start tries again";
    EXPECT_FALSE(FileExists("saves/save.srm.tmp")) << f.name;
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(HovraMigrateLegacySave("old.srm"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Save] Copied existing save from old.srm\n");
  EXPECT_EQ(ReadText("saves/save.srm"), std::string(2048, 'm'));
}

}  // namespace
