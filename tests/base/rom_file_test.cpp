// The one rule by which the launcher's game card and the command line judge a ROM file: what
// kind of file is there, and the reason the command line gives for each kind.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/rom_file.h"

namespace {

// Each test gets a fresh folder made by mkdtemp under /tmp. TearDown removes it with rm -rf, so no
// case file outlives the test.
struct RomFile : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/hovra_romfile_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { (void)system(("rm -rf '" + dir + "'").c_str()); }
  // Creates or empties the named file in the folder, then sets its length with truncate. A size
  // like HOVRA_ROM_MAX_BYTES + 1 therefore costs no written data. Returns the file's path.
  std::string sized(const char *name, off_t size) {
    const std::string p = dir + "/" + name;
    FILE *f = fopen(p.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) fclose(f);
    EXPECT_EQ(truncate(p.c_str(), size), 0);
    return p;
  }
};

// The cases cover a 1-byte file and both sides of the size limit (16777216 and one byte over), an
// empty file, a folder, a character device, a FIFO, a missing file, a path running through a
// regular file (ENOTDIR) and an empty path. Only the regular files report a non-zero size.
TEST_F(RomFile, EachKindOfFileIsJudgedAndGivesItsReason) {
  ASSERT_EQ(mkdir((dir + "/folder.sfc").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir + "/pipe.sfc").c_str(), 0644), 0);  // opening it for reading would wait
  const struct {
    std::string path;
    HovraRomFileKind kind;
    int64_t size;
    std::string reason;
  } cases[] = {
      {sized("one.sfc", 1), HOVRA_ROM_FILE_OK, 1, ""},
      {sized("most.sfc", HOVRA_ROM_MAX_BYTES), HOVRA_ROM_FILE_OK, HOVRA_ROM_MAX_BYTES, ""},
      {sized("over.sfc", HOVRA_ROM_MAX_BYTES + 1), HOVRA_ROM_FILE_TOO_LARGE, HOVRA_ROM_MAX_BYTES + 1,
       "it holds 16777217 bytes; a ROM holds at most 16777216"},
      {sized("empty.sfc", 0), HOVRA_ROM_FILE_EMPTY, 0, "the file is empty"},
      {dir + "/folder.sfc", HOVRA_ROM_FILE_FOLDER, 0, "it is a folder, not a ROM file"},
      {"/dev/zero", HOVRA_ROM_FILE_NOT_REGULAR, 0, "it is not a regular file"},
      {dir + "/pipe.sfc", HOVRA_ROM_FILE_NOT_REGULAR, 0, "it is not a regular file"},
      {dir + "/gone.sfc", HOVRA_ROM_FILE_MISSING, 0, "No such file or directory"},
      {dir + "/one.sfc/x.sfc", HOVRA_ROM_FILE_MISSING, 0, "Not a directory"},
      {"", HOVRA_ROM_FILE_MISSING, 0, "No such file or directory"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    const HovraRomFile j = HovraRomFileJudge(c.path.c_str());
    EXPECT_EQ(j.kind, c.kind);
    EXPECT_EQ(j.size, c.size);
    // 160 bytes leaves room for the longest expected reason.
    char why[160];
    EXPECT_EQ(std::string(HovraRomFileReason(&j, why, sizeof why)), c.reason);
  }
  // A null path is judged as missing, like the empty path.
  EXPECT_EQ(HovraRomFileJudge(nullptr).kind, HOVRA_ROM_FILE_MISSING);
}

}  // namespace
