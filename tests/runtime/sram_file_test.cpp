/*
 * Tests for the cartridge-RAM save file. The save root set by RtlSetSaveRoot (default "saves")
 * gives the path root/save.srm. RtlWriteSram writes g_sram through a .tmp file and keeps the
 * previous save as .bak, and RtlReadSram loads all of g_sram or none of it. RtlMigrateLegacySram
 * copies a title-named save into place. Each test runs in its own temporary directory, entered
 * through EnvGuard, with g_sram pointing at a 2 KiB vector. Fault hooks make chosen system calls
 * fail, so the tests can check that earlier files survive every failed step.
 */
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/rtl_game.h"
#include "runtime/sram_file.h"
#include "support/env_guard.h"
#include "support/file_faults.h"
#include "tests/runtime/scratch_files.h"
#include <errno.h>
#include <gtest/gtest.h>

namespace {

// Replaces path with the raw bytes. The directory must already exist, which is why tests create
// "saves" first.
void spit_save(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs each test in a scratch working directory with 2 KiB of cartridge RAM.
struct SramFile : ::testing::Test {
  // The cartridge RAM the runtime reads and writes through g_sram; tests compare its whole
  // contents after each call.
  std::vector<uint8_t> ram = std::vector<uint8_t>(2048);
  EnvGuard env;
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/hovra_sram_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_TRUE(env.chdir(dir));
    // The save root, g_sram and the registered game are process-wide, so they are reset here to
    // keep one test's settings out of the next.
    RtlSetSaveRoot(nullptr);
    g_sram = ram.data();
    g_sram_size = (int)ram.size();
    RtlRegisterGame(nullptr);
  }
  void TearDown() override {
    g_sram = nullptr;
    g_sram_size = 0;
    RtlSetSaveRoot(nullptr);
    env.restore();
    // env.restore() has already left the scratch directory, so it can be removed here.
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  void fill(uint8_t v) { std::fill(ram.begin(), ram.end(), v); }
};

TEST_F(SramFile, SaveRootIsTrimmedAndBounded) {
  struct Case {
    const char *in, *want;
  } cases[] = {
      {"mysaves///", "mysaves"}, {"/", "/"},    {"a\\/", "a"}, {"", "saves"},
      {nullptr, "saves"},        {"//", "/"}, {"x", "x"},
  };
  for (const Case &c : cases) {
    RtlSetSaveRoot(c.in);
    EXPECT_STREQ(RtlSaveRoot(), c.want) << (c.in ? c.in : "(null)");
  }
  std::string longroot(200, 'r');
  RtlSetSaveRoot(longroot.c_str());
  // A 200-character root is cut to its first 95 characters.
  EXPECT_EQ(std::string(RtlSaveRoot()), std::string(95, 'r'));
  RtlSetSaveRoot("here");
  char path[64];
  RtlSramFilePath(path, sizeof path);
  EXPECT_STREQ(path, "here/save.srm");
}

TEST_F(SramFile, WriteThenReadRoundTrips) {
  // The byte of i*7 changes along the whole 2 KiB, so a shifted or partial read would not match.
  for (size_t i = 0; i < ram.size(); i++) ram[i] = (uint8_t)(i * 7);
  std::vector<uint8_t> want = ram;
  RtlWriteSram();
  EXPECT_EQ(slurp("saves/save.srm"), std::string(want.begin(), want.end()));
  EXPECT_FALSE(exists("saves/save.srm.tmp")) << "the temporary file is renamed away";
  fill(0);
  RtlReadSram();
  EXPECT_EQ(ram, want);
}

TEST_F(SramFile, SecondWriteKeepsTheFirstAsBackup) {
  fill(0x11);
  RtlWriteSram();
  fill(0x22);
  RtlWriteSram();
  EXPECT_EQ(slurp("saves/save.srm"), std::string(2048, '\x22'));
  // Each write first moves the save that was current into .bak, so .bak always trails the save by
  // exactly one write.
  EXPECT_EQ(slurp("saves/save.srm.bak"), std::string(2048, '\x11'));
  fill(0x33);
  RtlWriteSram();
  EXPECT_EQ(slurp("saves/save.srm.bak"), std::string(2048, '\x22')) << "an older backup is replaced";
}

TEST_F(SramFile, NestedRootUnderSavesIsCreated) {
  RtlSetSaveRoot("saves/slot");
  fill(0x44);
  // The write also creates the nested directories of the root.
  RtlWriteSram();
  EXPECT_EQ(slurp("saves/slot/save.srm"), std::string(2048, '\x44'));
}

TEST_F(SramFile, FailedWriteLeavesThePreviousSaveAndBackupIntact) {
  fill(0x11);
  RtlWriteSram();
  fill(0x22);
  RtlWriteSram();
  // A directory where the temporary file must go makes the write fail.
  ASSERT_EQ(mkdir("saves/save.srm.tmp", 0755), 0);
  ASSERT_EQ(mkdir("saves/save.srm.tmp/x", 0755), 0);
  fill(0x33);
  testing::internal::CaptureStderr();
  RtlWriteSram();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to write saves/save.srm\n");
  // Neither the save nor the backup changed. The failed temporary write did not rotate the backup.
  EXPECT_EQ(slurp("saves/save.srm"), std::string(2048, '\x22'));
  EXPECT_EQ(slurp("saves/save.srm.bak"), std::string(2048, '\x11'));
}

TEST_F(SramFile, ShortFileLoadsNothingAndSaysSo) {
  // All of the cartridge RAM from the file, or none of it: old and new data never mix.
  mkdir("saves", 0755);
  spit_save("saves/save.srm", std::string(512, '\x5A'));
  fill(0xC3);
  testing::internal::CaptureStderr();
  RtlReadSram();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error reading saves/save.srm\n");
  // A 512-byte file against 2048 bytes of RAM: the read is rejected and every RAM byte keeps 0xC3.
  EXPECT_EQ(ram, std::vector<uint8_t>(2048, 0xC3));
  // A longer file fills the RAM from its start.
  spit_save("saves/save.srm", std::string(2048, '\x11') + "tail");
  RtlReadSram();
  EXPECT_EQ(ram, std::vector<uint8_t>(2048, 0x11));
}

TEST_F(SramFile, FailedReadLoadsNothing) {
  // This creates saves/save.srm, which is then overwritten with known bytes.
  RtlWriteSram();
  mkdir("saves", 0755);
  spit_save("saves/save.srm", std::string(2048, '\x5A'));
  fill(0xC3);
  for (FaultOp op : {kFaultRead, kFaultOpen}) {
    // The first read fails, or else the first open of a name matching "save.srm" fails. Either way
    // the same message is printed and the RAM is left as it was.
    FaultInstall(op, 1, EIO, op == kFaultOpen ? "save.srm" : "");
    testing::internal::CaptureStderr();
    RtlReadSram();
    std::string err = testing::internal::GetCapturedStderr();
    FaultUninstall();
    EXPECT_EQ(err, "Error reading saves/save.srm\n");
    EXPECT_EQ(ram, std::vector<uint8_t>(2048, 0xC3));
  }
}

TEST_F(SramFile, FailedWriteAtEveryStepLeavesThePreviousFile) {
  fill(0x11);
  RtlWriteSram();
  fill(0x22);
  RtlWriteSram();
  fill(0x33);
  for (WriterFault f : kWriterFaults) {
    // Each entry of kWriterFaults fails one step of writing. The fault must fire exactly once, so
    // an entry that never applies cannot pass unnoticed. The RAM stays at 0x33 throughout, so
    // every attempt writes the same new data.
    if (f.op == kFaultRename) f.nth = 2;  // the first rename puts the backup in place
    FaultInstall(f.op, f.nth, f.err, f.filter);
    testing::internal::CaptureStderr();
    RtlWriteSram();
    std::string err = testing::internal::GetCapturedStderr();
    FaultUninstall();
    EXPECT_EQ(FaultTriggered(), 1) << f.name;
    EXPECT_EQ(err, "Unable to write saves/save.srm\n") << f.name;
    EXPECT_EQ(slurp("saves/save.srm"), std::string(2048, '\x22')) << f.name;
    EXPECT_FALSE(exists("saves/save.srm.tmp")) << f.name;
  }
  // The backup is a link of the previous file: a failed link leaves the older backup too.
  fill(0x11);
  RtlWriteSram();
  fill(0x22);
  RtlWriteSram();
  fill(0x33);
  // The link that creates save.srm.bak fails, and the whole write is abandoned before the new data
  // replaces the save.
  FaultInstall(kFaultLink, 1, EACCES, "save.srm.bak");
  testing::internal::CaptureStderr();
  RtlWriteSram();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to write saves/save.srm\n");
  FaultUninstall();
  EXPECT_EQ(slurp("saves/save.srm"), std::string(2048, '\x22'));
  EXPECT_EQ(slurp("saves/save.srm.bak"), std::string(2048, '\x11'));
  struct stat save_st, bak_st;
  // This write succeeds with 0x33 and gives a settled save and backup before the inode check.
  RtlWriteSram();
  ASSERT_EQ(stat("saves/save.srm.bak", &bak_st), 0);
  fill(0x44);
  // Taken while save.srm holds 0x33. After the next write, the backup has this same inode, so the
  // old file was linked rather than copied.
  ASSERT_EQ(stat("saves/save.srm", &save_st), 0);
  RtlWriteSram();
  ASSERT_EQ(stat("saves/save.srm.bak", &bak_st), 0);
  EXPECT_EQ(bak_st.st_ino, save_st.st_ino) << "the previous file itself became the backup";
}

TEST_F(SramFile, MissingFileOrRamChangesNothing) {
  fill(0x77);
  RtlReadSram();
  // With no save file, reading leaves the RAM untouched.
  EXPECT_EQ(ram, std::vector<uint8_t>(2048, 0x77));
  g_sram = nullptr;
  RtlWriteSram();
  // With a null g_sram, not even the root directory is created.
  EXPECT_FALSE(exists("saves")) << "no cartridge RAM: nothing is written";
}

TEST_F(SramFile, LegacySaveIsMigratedOnce) {
  mkdir("saves", 0755);
  spit_save("saves/hovra.srm", std::string(2048, '\x61'));
  RtlGameInfo info = {};
  info.title = "hovra";
  // The registered title "hovra" names the legacy file saves/hovra.srm, which RtlReadSram migrates
  // before loading.
  RtlRegisterGame(&info);
  testing::internal::CaptureStderr();
  RtlReadSram();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[saves] migrated legacy saves/hovra.srm -> saves/save.srm\n");
  EXPECT_EQ(ram, std::vector<uint8_t>(2048, 0x61));
  EXPECT_TRUE(exists("saves/hovra.srm")) << "the legacy file stays";
  spit_save("saves/hovra.srm", std::string(2048, '\x62'));
  // A second migration with different legacy bytes must not touch the save.srm that now exists.
  RtlMigrateLegacySram("hovra");
  EXPECT_EQ(slurp("saves/save.srm"), std::string(2048, '\x61')) << "an existing save is never replaced";
  RtlRegisterGame(nullptr);
}

TEST_F(SramFile, FailedMigrationLeavesNoSaveAndRunsAgain) {
  mkdir("saves", 0755);
  spit_save("saves/hovra.srm", std::string(2048, '\x61'));
  for (WriterFault f : kWriterFaults) {
    // Migration uses the same writer steps, so each writer fault is aimed at the matching
    // migration step.
    if (f.op == kFaultRename) f.op = kFaultLink;  // a new file is put in place by a link
    if (f.op == kFaultClose) f.nth = 2;           // the first close ends reading the old save
    FaultInstall(f.op, f.nth, f.err, f.filter);
    testing::internal::CaptureStderr();
    RtlMigrateLegacySram("hovra");
    std::string err = testing::internal::GetCapturedStderr();
    FaultUninstall();
    // Each failure prints only the write error and leaves neither save.srm nor a .tmp. A later
    // call with no fault therefore still migrates.
    EXPECT_EQ(err, "Unable to write saves/save.srm\n") << f.name << ": never \"migrated\"";
    EXPECT_FALSE(exists("saves/save.srm")) << f.name;
    EXPECT_FALSE(exists("saves/save.srm.tmp")) << f.name;
  }
  testing::internal::CaptureStderr();
  RtlMigrateLegacySram("hovra");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[saves] migrated legacy saves/hovra.srm -> saves/save.srm\n");
  EXPECT_EQ(slurp("saves/save.srm"), std::string(2048, '\x61'));
}

TEST_F(SramFile, MigrationNeedsTheDefaultRootAndAnotherName) {
  mkdir("saves", 0755);
  spit_save("saves/game.srm", "x");
  // Migration happens only under the default root, and not for an empty name or the name "save",
  // whose legacy path would be save.srm itself.
  RtlSetSaveRoot("elsewhere");
  RtlMigrateLegacySram("game");
  EXPECT_FALSE(exists("saves/save.srm"));
  RtlSetSaveRoot(nullptr);
  RtlMigrateLegacySram("");
  RtlMigrateLegacySram("save");
  EXPECT_FALSE(exists("saves/save.srm"));
}

}  // namespace
