// The save page's Import and Clear on the host's save files: whatever the player does there, the
// newest save that loads cleanly stays on disk, and every message tells what happened.
#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/rom_hash.h"
#include "host/host_app.h"
#include "host/records_codec.h"
#include "host/save_file.h"
#include "host_fixture.h"
#include "records_fixture.h"
#include "support/host_fixture_rom.h"

namespace {

// A save that loads cleanly on a cartridge with this signature, told apart by its first time.
std::string Clean(uint32_t first_time, const uint8_t *signature = kTestSignature) {
  return Bytes(CleanSave(first_time, signature));
}

// 100 bytes of noise, as a file picked by mistake would hold.
std::string Junk() { return NoiseBytes(0); }

class SavePageTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    HovraSaveSetReferenceSource(TestRomReference);
    mkdir("saves", 0755);
  }
  void TearDown() override {
    HovraSaveSetReferenceSource(nullptr);
    HostFilesTest::TearDown();
  }
};

enum StepKind { kStepImport, kStepClear, kStepGameSave, kStepDamage, kStepNoRom, kStepRomChosen };
struct Step {
  StepKind kind;
  std::string bytes;    // imported, saved by the game or written over save.srm
  int result;           // what the operation answers
  std::string message;  // what it says ("" on success)
};

std::string ReadData(const char *name) { return ReadText(std::string(HOVRA_TESTDATA_DIR) + "/saves/" + name); }

// Every sequence of the page's steps, with the game's ROM known or not (nor chosen between two
// steps), leaves the game's newest clean save byte-exact on disk: as save.srm, save.srm.bak or a
// recovery copy. Each message is what happened.
TEST_F(SavePageTest, NoSequenceCostsTheNewestCleanSave) {
  const std::string a = Clean(9000), b = Clean(8000), c = Clean(7000), junk = Junk();
  const std::string zeros(2048, '\0'), ones(2048, '\xFF');
  const std::string other = ReadData("save-of-another-cartridge.srm");
  ASSERT_EQ(other.size(), 2048u);
  const std::string pick = dir_ + "/pick.srm", saves = dir_ + "/saves/";
  const std::string junk_says = "The file " + pick + " holds 100 bytes, not the 2,048 of a save of this game. Nothing was changed.";
  const std::string unchecked =
      "Save imported, but it could not be checked against the game: no verified ROM of the game is selected.";
  auto kept_as = [&](int n) { return saves + "save.srm.recovery-" + std::to_string(n); };
  auto cleared_kept = [&](int n) {
    return "The save was cleared. No verified ROM of the game is selected to check it, so it is kept as " + kept_as(n) + ".";
  };
  const Step import_junk = {kStepImport, junk, 0, junk_says};
  const Step import_b = {kStepImport, b, 1, ""};
  const Step clear = {kStepClear, "", 1, ""};
  const Step game_save_c = {kStepGameSave, c, 1, ""};
  const Step damage = {kStepDamage, junk, 1, ""};
  const Step no_rom = {kStepNoRom, "", 1, ""}, rom_chosen = {kStepRomChosen, "", 1, ""};
  const Step import_zeros = {kStepImport, zeros, 0, "The file " + pick + " holds no save: its battery RAM is all $00. Nothing was changed."};
  const Step import_ones = {kStepImport, ones, 0, "The file " + pick + " holds no save: its battery RAM is all $FF. Nothing was changed."};
  const Step import_other_unchecked = {kStepImport, other, 1, unchecked + " The save it replaced is kept as " + kept_as(0) + "."};
  const Step import_other_refused = {kStepImport, other, 0,
      "The file " + pick + " is not a save of this game, or it is damaged: its battery RAM does not check out. Nothing was changed."};
  const struct {
    const char *name;
    std::vector<Step> steps;
    std::string save, bak;           // "" = no such file
    std::vector<std::string> kept;   // save.srm.recovery-0, -1, ... in order
    std::string newest;              // the game's newest clean save, somewhere on disk
  } cases[] = {
      {"import junk", {import_junk}, a, "", {}, a},
      {"import junk, then clear", {import_junk, clear}, "", a, {}, a},
      {"import a good save", {import_b}, b, a, {}, b},
      {"clear", {clear}, "", a, {}, a},
      {"clear twice", {clear, clear}, "", a, {}, a},
      {"import, then clear", {import_b, clear}, "", b, {}, b},
      {"clear, a game save, clear", {clear, game_save_c, clear}, "", c, {}, c},
      {"import, a game save, import junk, clear", {import_b, game_save_c, import_junk, clear}, "", c, {}, c},
      {"a damaged save cleared", {game_save_c, damage, clear}, "", a, {junk}, a},
      {"a damaged save replaced by an import", {game_save_c, damage, import_b}, b, a, {junk}, b},
      {"a damaged save, junk offered, then cleared", {damage, import_junk, clear}, "", "", {junk}, ""},
      // With no ROM known.
      {"no ROM: zero bytes offered, then clear", {no_rom, import_zeros, {kStepClear, "", 1, cleared_kept(0)}}, "", "", {a}, a},
      {"no ROM: $FF bytes offered", {no_rom, import_ones}, a, "", {}, a},
      {"no ROM: another cartridge's save, then clear",
       {no_rom, import_other_unchecked, {kStepClear, "", 1, cleared_kept(1)}}, "", "", {a, other}, a},
      {"no ROM: the backup is never displaced",
       {game_save_c, no_rom, {kStepImport, other, 1, unchecked + " The save it replaced is kept as " + kept_as(0) + "."},
        {kStepClear, "", 1, cleared_kept(1)}, clear},
       "", a, {c, other}, c},
      {"no ROM: a good save imported, then clear", {no_rom, {kStepImport, b, 1, unchecked + " The save it replaced is kept as " + kept_as(0) + "."},
        {kStepClear, "", 1, cleared_kept(1)}}, "", "", {a, b}, b},
      {"a ROM chosen between import and clear", {no_rom, import_other_unchecked, rom_chosen, clear}, "", "", {a, other}, a},
      {"a ROM chosen before the import", {no_rom, rom_chosen, import_other_refused, clear}, "", a, {}, a},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    system("rm -rf saves; mkdir saves");
    HovraSaveSetReferenceSource(TestRomReference);
    char msg[1024];
    ASSERT_EQ(HovraSaveWrite((const uint8_t *)a.data(), a.size(), kTestSignature, msg, sizeof msg), 1) << msg;
    int n = 0;
    for (const Step &s : k.steps) {
      SCOPED_TRACE(++n);
      strcpy(msg, "stale");
      int result = 0;
      switch (s.kind) {
        case kStepImport:
          WriteText("pick.srm", s.bytes);
          result = HovraImportSave(pick.c_str(), msg, sizeof msg);
          break;
        case kStepClear: result = HovraClearSave(msg, sizeof msg); break;
        case kStepGameSave:
          result = HovraSaveWrite((const uint8_t *)s.bytes.data(), s.bytes.size(), kTestSignature, msg, sizeof msg);
          break;
        case kStepDamage:
          WriteText("saves/save.srm", s.bytes);
          result = 1;
          msg[0] = 0;
          break;
        case kStepNoRom:
        case kStepRomChosen:
          HovraSaveSetReferenceSource(s.kind == kStepNoRom ? NoReference : TestRomReference);
          result = 1;
          msg[0] = 0;
          break;
      }
      EXPECT_EQ(result, s.result);
      EXPECT_EQ(std::string(msg), s.message);
    }
    // Which of the contents a file holds, by name.
    const std::pair<const char *, std::string> known[] = {{"a", a},         {"b", b},         {"c", c},
                                                          {"junk", junk},   {"zeros", zeros}, {"other", other}};
    auto named = [&](const std::string &bytes) -> std::string {
      for (const auto &[name, content] : known)
        if (bytes == content) return name;
      return "other bytes";
    };
    auto holds = [&](const std::string &path) -> std::string {
      return FileExists(path) ? named(ReadText(path)) : "no file";
    };
    auto expected = [&](const std::string &bytes) -> std::string { return bytes.empty() ? "no file" : named(bytes); };
    EXPECT_EQ(holds("saves/save.srm"), expected(k.save));
    EXPECT_EQ(holds("saves/save.srm.bak"), expected(k.bak));
    for (size_t i = 0; i <= k.kept.size(); i++)
      EXPECT_EQ(holds("saves/save.srm.recovery-" + std::to_string(i)), i < k.kept.size() ? expected(k.kept[i]) : "no file")
          << "recovery copy " << i;
    for (const char *temp : {"saves/save.srm.importing", "saves/save.srm.bak.tmp", "saves/save.srm.writing"})
      EXPECT_FALSE(FileExists(temp)) << temp;
    if (!k.newest.empty()) {
      bool found = false;
      for (const std::string &name : {std::string("save.srm"), std::string("save.srm.bak"), std::string("save.srm.recovery-0"),
                                      std::string("save.srm.recovery-1")})
        found |= ReadText("saves/" + name) == k.newest;
      EXPECT_TRUE(found) << "the newest clean save, " << named(k.newest);
    }
    // What Import called a success is what the next start loads.
    if (!k.save.empty()) {
      std::vector<uint8_t> buf(2048);
      HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg);
      EXPECT_TRUE(Bytes(buf) == k.save);
    }
  }
}

// Import of the current save itself (the file or its bytes) changes nothing and says so; an
// import of the backup keeps the backup, and the save it replaces becomes a recovery copy.
TEST_F(SavePageTest, ImportOfTheCurrentSaveOrTheBackup) {
  const std::string a = Clean(9000), b = Clean(8000), saves = dir_ + "/saves/";
  char msg[1024];
  ASSERT_EQ(HovraSaveWrite((const uint8_t *)b.data(), b.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  ASSERT_EQ(HovraSaveWrite((const uint8_t *)a.data(), a.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  WriteText("copy.srm", a);
  for (const std::string &source : {saves + "save.srm", dir_ + "/copy.srm"}) {
    SCOPED_TRACE(source);
    EXPECT_EQ(HovraImportSave(source.c_str(), msg, sizeof msg), 2);
    EXPECT_EQ(std::string(msg), "The file " + source + " is the current save already. Nothing was changed.");
    EXPECT_TRUE(ReadText("saves/save.srm") == a);
    EXPECT_TRUE(ReadText("saves/save.srm.bak") == b);
    EXPECT_FALSE(FileExists("saves/save.srm.recovery-0"));
  }
  EXPECT_EQ(HovraImportSave((saves + "save.srm.bak").c_str(), msg, sizeof msg), 1);
  EXPECT_EQ(std::string(msg), "Save imported successfully. The save it replaced is kept as " + saves + "save.srm.recovery-0.");
  EXPECT_TRUE(ReadText("saves/save.srm") == b);
  EXPECT_TRUE(ReadText("saves/save.srm.bak") == b);
  EXPECT_TRUE(ReadText("saves/save.srm.recovery-0") == a);
  // Clear then has nothing more to keep: the backup holds the save already.
  EXPECT_EQ(HovraClearSave(msg, sizeof msg), 1) << msg;
  EXPECT_STREQ(msg, "");
  EXPECT_FALSE(FileExists("saves/save.srm"));
  EXPECT_TRUE(ReadText("saves/save.srm.bak") == b);
  EXPECT_FALSE(FileExists("saves/save.srm.recovery-1"));
  // The recovery copy comes back the same way.
  EXPECT_EQ(HovraImportSave((saves + "save.srm.recovery-0").c_str(), msg, sizeof msg), 1) << msg;
  EXPECT_STREQ(msg, "");
  EXPECT_TRUE(ReadText("saves/save.srm") == a);
}

// Import takes only a file that the next start loads as it is, and says what is wrong with any
// other; nothing on disk changes then.
TEST_F(SavePageTest, ImportRefusesWhatWouldNotLoadCleanly) {
  const std::string a = Clean(9000), pick = dir_ + "/pick.srm";
  std::string corrupt = Clean(5000), newer = Clean(5000), bad_battery = Clean(5000), noise_area = Clean(5000);
  corrupt[600] ^= 0x10;
  newer[512 + 4] = 2;
  bad_battery[0x10] ^= 0x01;
  std::string blank_ff = noise_area.substr(0, 512) + std::string(1536, '\xFF'), junk_area = blank_ff;
  junk_area[1000] = 1;
  const std::string not_this_game =
      "The file " + pick + " is not a save of this game, or it is damaged: its battery RAM does not check out. "
      "Nothing was changed.";
  const std::string damaged_records =
      "The file " + pick + " is damaged: its records extension does not check out. Nothing was changed.";
  const struct {
    const char *name;
    std::string file;
    std::string message;             // "" = imported
  } cases[] = {
      {"2,047 bytes", a.substr(0, 2047),
       "The file " + pick + " holds 2,047 bytes, not the 2,048 of a save of this game. Nothing was changed."},
      {"2,049 bytes", a + "x",
       "The file " + pick + " holds 2,049 bytes, not the 2,048 of a save of this game. Nothing was changed."},
      {"battery RAM sums wrong", bad_battery, not_this_game},
      {"another cartridge's signature", Clean(5000, kOtherSignature), not_this_game},
      {"records extension damaged", corrupt, damaged_records},
      {"extension area neither blank nor records", junk_area, damaged_records},
      {"newer records format", newer,
       "The file " + pick + " holds records in a newer format than this version reads. Nothing was changed."},
      {"blank extension area", blank_ff, ""},
      {"a clean save", Clean(5000), ""},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    system("rm -rf saves; mkdir saves");
    char msg[1024];
    ASSERT_EQ(HovraSaveWrite((const uint8_t *)a.data(), a.size(), kTestSignature, msg, sizeof msg), 1) << msg;
    WriteText("pick.srm", k.file);
    EXPECT_EQ(HovraImportSave(pick.c_str(), msg, sizeof msg), k.message.empty() ? 1 : 0);
    EXPECT_EQ(std::string(msg), k.message);
    EXPECT_TRUE(ReadText("saves/save.srm") == (k.message.empty() ? k.file : a));
    EXPECT_TRUE(ReadText("saves/save.srm.bak") == (k.message.empty() ? a : ""));
    EXPECT_FALSE(FileExists("saves/save.srm.importing"));
  }
}

// Before the game's ROM is known, a save is judged by the signature it holds itself: both copies
// alike and every sum right. Such a judgment is told, and it never puts a save in the backup's
// place.
TEST_F(SavePageTest, WithoutAReferenceTheSaveMustAgreeWithItself) {
  char msg[1024];
  const std::string a = Clean(9000);
  ASSERT_EQ(HovraSaveWrite((const uint8_t *)a.data(), a.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  HovraSaveSetReferenceSource(NoReference);
  const std::string other = Clean(5000, kOtherSignature), pick = dir_ + "/pick.srm";
  WriteText("pick.srm", other);
  EXPECT_EQ(HovraImportSave(pick.c_str(), msg, sizeof msg), 1) << msg;
  EXPECT_EQ(std::string(msg),
            "Save imported, but it could not be checked against the game: no verified ROM of the game is selected. "
            "The save it replaced is kept as " + dir_ + "/saves/save.srm.recovery-0.");
  std::string split = other;
  split[0x1FB] ^= 0x01;  // the second signature copy differs from the first
  WriteText("pick.srm", split);
  EXPECT_EQ(HovraImportSave(pick.c_str(), msg, sizeof msg), 0);
  EXPECT_EQ(std::string(msg), "The file " + pick + " is not a save of this game, or it is damaged: its battery RAM does "
                              "not check out. Nothing was changed.");
  EXPECT_TRUE(ReadText("saves/save.srm") == other);
  // Clear keeps that save as a recovery copy, not as the backup: it was judged by itself only.
  EXPECT_EQ(HovraClearSave(msg, sizeof msg), 1) << msg;
  EXPECT_EQ(std::string(msg), "The save was cleared. No verified ROM of the game is selected to check it, so it is kept as " +
                                  dir_ + "/saves/save.srm.recovery-1.");
  EXPECT_FALSE(FileExists("saves/save.srm.bak"));
  EXPECT_TRUE(ReadText("saves/save.srm.recovery-1") == other);
  EXPECT_TRUE(ReadText("saves/save.srm.recovery-0") == a);
}

bool IsLink(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
// A file of its own: no link, and no other name that some other program could rewrite.
bool IsFileOfItsOwn(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// A save.srm that is a symbolic link (into a folder another program syncs) stays a link: the
// game's save and Import replace the file it leads to, Clear removes that file. The backup and
// the recovery copies are files of their own holding the bytes, so the other program's later
// rewrite of the linked file costs none of them.
TEST_F(SavePageTest, ALinkedSaveStaysALinkAndItsCopiesAreFilesOfTheirOwn) {
  const std::string a = Clean(9000), b = Clean(8000), c = Clean(7000), junk = Junk();
  const std::string target = dir_ + "/outside/a.srm", pick = dir_ + "/pick.srm";
  const std::string link_kept = " save.srm is a symbolic link and stays one: " + target;
  const std::string recovery = dir_ + "/saves/save.srm.recovery-0";
  const struct {
    const char *name;
    bool no_rom;
    StepKind kind;            // kStepImport (of b), kStepClear or kStepGameSave (of c)
    std::string message;
    std::string target_after, bak, kept;  // what the linked file, save.srm.bak and recovery-0 hold ("" none)
  } cases[] = {
      {"the game's save", false, kStepGameSave, "", c, a, ""},
      {"Import", false, kStepImport, "Save imported successfully." + link_kept + ", the file it leads to, holds the save now.",
       b, a, ""},
      {"Clear", false, kStepClear, "The save was cleared." + link_kept + ", the file it leads to, was removed; the next save is written there.",
       "", a, ""},
      {"Import, no ROM known", true, kStepImport,
       "Save imported, but it could not be checked against the game: no verified ROM of the game is selected." + link_kept +
           ", the file it leads to, holds the save now. The save it replaced is kept as " + recovery + ".",
       b, "", a},
      {"Clear, no ROM known", true, kStepClear,
       "The save was cleared. No verified ROM of the game is selected to check it, so it is kept as " + recovery + "." +
           link_kept + ", the file it leads to, was removed; the next save is written there.",
       "", "", a},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    system("rm -rf saves outside; mkdir saves outside");
    WriteText("outside/a.srm", a);
    ASSERT_EQ(symlink(target.c_str(), "saves/save.srm"), 0);
    HovraSaveSetReferenceSource(k.no_rom ? NoReference : TestRomReference);
    char msg[1024] = "stale";
    int result = 0;
    if (k.kind == kStepImport) {
      WriteText("pick.srm", b);
      result = HovraImportSave(pick.c_str(), msg, sizeof msg);
    } else if (k.kind == kStepClear) {
      result = HovraClearSave(msg, sizeof msg);
    } else {
      result = HovraSaveWrite((const uint8_t *)c.data(), c.size(), kTestSignature, msg, sizeof msg);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::string(msg), k.message);
    EXPECT_TRUE(IsLink("saves/save.srm")) << "the player's link stays";
    EXPECT_TRUE(ReadText("outside/a.srm") == k.target_after);
    EXPECT_EQ(FileExists("outside/a.srm"), !k.target_after.empty());
    for (const char *temp : {"outside/a.srm.writing", "outside/a.srm.importing", "saves/save.srm.bak.tmp",
                             "saves/save.srm.writing", "saves/save.srm.importing"})
      EXPECT_FALSE(FileExists(temp)) << temp;
    // The other program rewrites the linked file in place: the copies keep their bytes.
    WriteText("outside/a.srm", junk);
    for (const auto &[name, bytes] : {std::pair<std::string, std::string>{"saves/save.srm.bak", k.bak}, {recovery, k.kept}}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(FileExists(name), !bytes.empty());
      if (bytes.empty()) continue;
      EXPECT_TRUE(IsFileOfItsOwn(name));
      EXPECT_TRUE(ReadText(name) == bytes);
    }
  }
  // A link whose file is gone (Clear removed it) gets the next save through itself, a relative
  // link the same way.
  system("rm -rf saves outside; mkdir saves outside");
  ASSERT_EQ(symlink("../outside/a.srm", "saves/save.srm"), 0);
  HovraSaveSetReferenceSource(TestRomReference);
  char msg[1024];
  ASSERT_EQ(HovraSaveWrite((const uint8_t *)a.data(), a.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  ASSERT_EQ(HovraSaveWrite((const uint8_t *)b.data(), b.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  EXPECT_TRUE(IsLink("saves/save.srm"));
  EXPECT_TRUE(ReadText("outside/a.srm") == b);
  EXPECT_TRUE(IsFileOfItsOwn("saves/save.srm.bak"));
  EXPECT_TRUE(ReadText("saves/save.srm.bak") == a);
}

// Only a regular file in the save folder counts as a save kept already: a save.srm.bak that is
// a link (to save.srm itself, or to a file elsewhere holding the same bytes) is replaced by a
// file of its own before Clear removes the save or Import replaces it, and what it led to stays.
TEST_F(SavePageTest, OnlyARegularBackupCountsAsKept) {
  const std::string a = Clean(9000), b = Clean(8000), pick = dir_ + "/pick.srm";
  for (const char *to : {"save.srm", "../same.srm"}) {
    for (const bool import : {false, true}) {
      SCOPED_TRACE(std::string(to) + (import ? ", Import" : ", Clear"));
      system("rm -rf saves; mkdir saves");
      WriteText("saves/save.srm", a);
      WriteText("same.srm", a);
      ASSERT_EQ(symlink(to, "saves/save.srm.bak"), 0);
      WriteText("pick.srm", b);
      char msg[1024];
      EXPECT_EQ(import ? HovraImportSave(pick.c_str(), msg, sizeof msg) : HovraClearSave(msg, sizeof msg), 1) << msg;
      EXPECT_TRUE(IsFileOfItsOwn("saves/save.srm.bak"));
      EXPECT_TRUE(ReadText("saves/save.srm.bak") == a);
      EXPECT_TRUE(ReadText("same.srm") == a);
    }
  }
}

// A recovery name taken in any way is passed over: by a link that leads nowhere, by a link to a
// file that holds the very bytes (a copy is a file of its own), by a folder. Import and Clear
// with no ROM known keep the save as the next free name.
TEST_F(SavePageTest, RecoveryNamesTakenInAnyWayArePassedOver) {
  const std::string a = Clean(9000), b = Clean(8000), pick = dir_ + "/pick.srm";
  const std::string copy = dir_ + "/saves/save.srm.recovery-3";
  const struct {
    const char *name;
    bool import;  // else Clear
    std::string message;
  } cases[] = {
      {"Import", true,
       "Save imported, but it could not be checked against the game: no verified ROM of the game is selected. "
       "The save it replaced is kept as " + copy + "."},
      {"Clear", false,
       "The save was cleared. No verified ROM of the game is selected to check it, so it is kept as " + copy + "."},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    system("rm -rf saves; mkdir saves");
    char msg[1024];
    HovraSaveSetReferenceSource(TestRomReference);
    ASSERT_EQ(HovraSaveWrite((const uint8_t *)a.data(), a.size(), kTestSignature, msg, sizeof msg), 1) << msg;
    WriteText("same.srm", a);
    ASSERT_EQ(symlink((dir_ + "/missing").c_str(), "saves/save.srm.recovery-0"), 0);
    ASSERT_EQ(symlink((dir_ + "/same.srm").c_str(), "saves/save.srm.recovery-1"), 0);
    ASSERT_EQ(mkdir("saves/save.srm.recovery-2", 0755), 0);
    HovraSaveSetReferenceSource(NoReference);
    WriteText("pick.srm", b);
    EXPECT_EQ(k.import ? HovraImportSave(pick.c_str(), msg, sizeof msg) : HovraClearSave(msg, sizeof msg), 1);
    EXPECT_EQ(std::string(msg), k.message);
    EXPECT_TRUE(IsFileOfItsOwn("saves/save.srm.recovery-3"));
    EXPECT_TRUE(ReadText("saves/save.srm.recovery-3") == a);
    EXPECT_TRUE(IsLink("saves/save.srm.recovery-0") && IsLink("saves/save.srm.recovery-1")) << "left as they were";
  }
}

// A message names the file it is about whole, or the file and as much of its folder as the
// buffer holds, never the folder alone: a save folder of 1,500 characters, messages in buffers
// of 1,024 bytes and of room enough.
TEST_F(SavePageTest, MessagesOfALongFolderNameTheFile) {
  std::string folder = dir_;
  while (folder.size() < 1500) {
    folder += "/" + std::string(std::min<size_t>(99, 1499 - folder.size()), 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  }
  ASSERT_EQ(folder.size(), 1500u);
  char small[1024];
  ASSERT_EQ(HovraSaveApplyFolder(folder.c_str(), small, sizeof small), 1) << small;
  const std::string a = Clean(9000), b = Clean(8000), pick = dir_ + "/pick.srm";
  WriteText("pick.srm", b);
  const std::string unchecked =
      "Save imported, but it could not be checked against the game: no verified ROM of the game is selected. "
      "The save it replaced is kept as ";
  const std::string cleared = "The save was cleared. No verified ROM of the game is selected to check it, so it is kept as ";
  const struct {
    const char *name;
    StepKind kind;  // kStepImport, kStepClear or kStepDamage (a start-up that finds a damaged save)
    std::string lead;
  } cases[] = {
      {"Import", kStepImport, unchecked},
      {"Clear", kStepClear, cleared},
      {"start-up", kStepDamage, "Save data was repaired. The original is in "},
  };
  for (const size_t cap : {sizeof small, (size_t)8192}) {
    for (const auto &k : cases) {
      SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(cap) + " bytes");
      system(("rm -f " + folder + "/save.srm*").c_str());
      HovraSaveSetReferenceSource(TestRomReference);
      std::vector<char> msg(cap);
      ASSERT_EQ(HovraSaveWrite((const uint8_t *)a.data(), a.size(), kTestSignature, msg.data(), cap), 1) << msg.data();
      HovraSaveSetReferenceSource(NoReference);
      int result = 0;
      if (k.kind == kStepImport) result = HovraImportSave(pick.c_str(), msg.data(), cap);
      if (k.kind == kStepClear) result = HovraClearSave(msg.data(), cap);
      if (k.kind == kStepDamage) {
        WriteText(folder + "/save.srm", a.substr(0, 100));
        std::vector<uint8_t> buf(2048);
        result = HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg.data(), cap);
      }
      EXPECT_EQ(result, 1);
      const std::string said = msg.data(), whole = folder + "/save.srm.recovery-0.";
      // Whole where it fits, else "..." and the end of the folder, up to the buffer's last byte.
      const std::string told = cap > k.lead.size() + whole.size() ? whole
                               : "..." + whole.substr(whole.find('/', whole.size() - (cap - 1 - k.lead.size() - 3)));
      EXPECT_EQ(said, k.lead + told);
      EXPECT_TRUE(FileExists(folder + "/save.srm.recovery-0"));
    }
  }
}

// Every name under a folder, by kind and content: a file's bytes, a link's text, "folder",
// "fifo", "device" or "socket". What a refusal must leave as it found it.
std::map<std::string, std::string> FolderSnapshot(const std::string &root) {
  std::map<std::string, std::string> out;
  DIR *d = opendir(root.c_str());
  if (!d) return out;
  while (struct dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = root + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      out[path] = "file:" + ReadText(path);
    } else if (S_ISLNK(st.st_mode)) {
      char text[4096];
      const ssize_t n = readlink(path.c_str(), text, sizeof text);
      out[path] = "link:" + std::string(text, n > 0 ? (size_t)n : 0);
    } else if (S_ISDIR(st.st_mode)) {
      out[path] = "folder";
      for (const auto &[k, v] : FolderSnapshot(path)) out[k] = v;
    } else {
      out[path] = S_ISFIFO(st.st_mode) ? "fifo" : S_ISSOCK(st.st_mode) ? "socket" : "device";
    }
  }
  closedir(d);
  return out;
}

// A socket of the test's own at path.
bool MakeSocket(const std::string &path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof addr.sun_path) return false;
  memcpy(addr.sun_path, path.c_str(), path.size());
  const bool ok = bind(fd, (const sockaddr *)&addr, sizeof addr) == 0;
  close(fd);
  return ok;
}

// A character device of the test's own (as root; a node with /dev/null's numbers, so a fault
// that wrote to it would lose nothing), else a link to /dev/null itself.
void MakeDeviceAt(const std::string &path) {
  if (geteuid() == 0) ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
  else ASSERT_EQ(symlink("/dev/null", path.c_str()), 0);
}

// What save.srm may be. A regular file, or a link (through up to 40 links) to a regular file or
// to a free name in a folder that exists, none of the save folder's own names; anything else is
// refused by the game's save, Import, Clear, the keeping of the backup and the start-up, and the
// launcher's card tells it, each in a message that names save.srm, what it leads to and why.
// Nothing waits on a FIFO and nothing on disk changes.
TEST_F(SavePageTest, SaveFileThatIsNoFileOrLeadsToNoneIsRefused) {
  const std::string a = Clean(9000), b = Clean(8000), saves = dir_ + "/saves", save = saves + "/save.srm";
  const std::string out = dir_ + "/outside", pick = dir_ + "/pick.srm";
  const std::string kind_end = ", not a file that can hold a save.";
  auto to = [&](const std::string &where, const std::string &why) {
    return "The save file " + save + " is a symbolic link to " + where + why;
  };
  const std::string own = ": a save there would take its place.";
  const struct {
    const char *name;
    std::function<void()> make;  // what stands at save.srm (and outside)
    std::string refusal;         // the message's lead, before its tail
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo("saves/save.srm", 0644), 0); }, "The save file " + save + " is a FIFO" + kind_end},
      {"a folder", [&] { ASSERT_EQ(mkdir("saves/save.srm", 0755), 0); }, "The save file " + save + " is a folder" + kind_end},
      {"a socket", [&] { ASSERT_TRUE(MakeSocket("saves/save.srm")); }, "The save file " + save + " is a socket" + kind_end},
      {"a link to the backup", [&] { ASSERT_EQ(symlink("save.srm.bak", "saves/save.srm"), 0); },
       to(save + ".bak", ", the save folder's backup" + own)},
      {"a link to a recovery copy", [&] { ASSERT_EQ(symlink(("../saves/save.srm.recovery-0"), "saves/save.srm"), 0); },
       to(save + ".recovery-0", ", one of the save folder's recovery copies" + own)},
      {"a link to a free recovery name", [&] { ASSERT_EQ(symlink("save.srm.recovery-7", "saves/save.srm"), 0); },
       to(save + ".recovery-7", ", one of the save folder's recovery copies" + own)},
      {"a link to a temporary", [&] { ASSERT_EQ(symlink("save.srm.writing", "saves/save.srm"), 0); },
       to(save + ".writing", ", a temporary of the save folder" + own)},
      {"a link through another to the backup", [&] {
         ASSERT_EQ(symlink((saves + "/save.srm.bak").c_str(), "outside/hop"), 0);
         ASSERT_EQ(symlink("../outside/hop", "saves/save.srm"), 0);
       }, to(save + ".bak", ", the save folder's backup" + own)},
      {"a link to a folder", [&] { ASSERT_EQ(symlink("../outside", "saves/save.srm"), 0); }, to(out, ", which is a folder" + kind_end)},
      {"a link to a FIFO", [&] {
         ASSERT_EQ(mkfifo("outside/pipe", 0644), 0);
         ASSERT_EQ(symlink((out + "/pipe").c_str(), "saves/save.srm"), 0);
       }, to(out + "/pipe", ", which is a FIFO" + kind_end)},
      {"a link to a device", [&] {
         MakeDeviceAt("outside/dev");
         ASSERT_EQ(symlink((out + "/dev").c_str(), "saves/save.srm"), 0);
       }, geteuid() == 0 ? to(out + "/dev", ", which is a device" + kind_end) : to("/dev/null", ", which is a device" + kind_end)},
      {"a link to a socket", [&] {
         ASSERT_TRUE(MakeSocket("outside/sock"));
         ASSERT_EQ(symlink((out + "/sock").c_str(), "saves/save.srm"), 0);
       }, to(out + "/sock", ", which is a socket" + kind_end)},
      {"a link into a folder that is not there", [&] { ASSERT_EQ(symlink("../unmounted/drive/a.srm", "saves/save.srm"), 0); },
       to(dir_ + "/unmounted/drive/a.srm", ", in a folder that is not there.")},
      {"a link under a file", [&] {
         WriteText("outside/file", "x");
         ASSERT_EQ(symlink("../outside/file/a.srm", "saves/save.srm"), 0);
       }, to(out + "/file/a.srm", ", in a folder that is not there.")},
      {"a loop", [&] {
         ASSERT_EQ(symlink("b", "outside/a"), 0);
         ASSERT_EQ(symlink("a", "outside/b"), 0);
         ASSERT_EQ(symlink("../outside/a", "saves/save.srm"), 0);
       }, "The save file " + save + " is a symbolic link that leads through more than 40 links, or round in a loop."},
  };
  const std::string none = " Nothing was changed.";
  const struct {
    const char *name;
    std::string tail;
    int refused;  // the result of a refusal
  } ops[] = {
      {"the game's save", none, 0}, {"Import", none, 0},        {"Clear", none, 0},
      {"the backup", none, 0},      {"the question before Clear", none, 0},
      {"the start-up", " Saving is disabled for this run." + none, 0}, {"the launcher's card", "", 1},
  };
  for (const auto &k : cases) {
    for (const auto &op : ops) {
      SCOPED_TRACE(std::string(k.name) + ", " + op.name);
      system("rm -rf saves outside; mkdir saves outside");
      WriteText("saves/save.srm.bak", a);
      WriteText("saves/save.srm.recovery-0", b);
      WriteText("pick.srm", b);
      k.make();
      const auto before = FolderSnapshot(dir_ + "/saves"), outside = FolderSnapshot(out);
      char msg[1024] = "stale";
      alarm(20);  // a call that waits on a FIFO ends the run here
      int result = -1;
      std::vector<uint8_t> buf(2048, 0xEE);
      switch (&op - ops) {
        case 0: result = HovraSaveWrite((const uint8_t *)b.data(), b.size(), kTestSignature, msg, sizeof msg); break;
        case 1: result = HovraImportSave(pick.c_str(), msg, sizeof msg); break;
        case 2: result = HovraClearSave(msg, sizeof msg); break;
        case 3: result = HovraBackupCurrentSave(msg, sizeof msg); break;
        case 4: result = HovraClearSavePlan(msg, sizeof msg); break;
        case 5: result = HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg); break;
        case 6: result = HovraSaveFolderProblem(msg, sizeof msg); break;
      }
      alarm(0);
      EXPECT_EQ(result, op.refused);
      EXPECT_EQ(std::string(msg), k.refusal + op.tail);
      EXPECT_TRUE(FolderSnapshot(dir_ + "/saves") == before) << "the save folder as it was";
      EXPECT_TRUE(FolderSnapshot(out) == outside) << "the outside folder as it was";
      if (&op - ops == 5) {
        EXPECT_TRUE(Bytes(buf) == std::string(2048, '\0')) << "nothing loaded";
      }
    }
  }
}

// What a link may lead to is followed as the system follows it: through a chain of 40 links the
// save is written and loads again, a 41st is refused by the save as by the load; a relative link
// through a linked folder and "..", and one of 4,000 bytes, lead to the file the system reaches,
// and a message about the linked folder's file names it by its own path.
TEST_F(SavePageTest, LinksAreFollowedAsTheSystemFollowsThem) {
  const std::string a = Clean(9000), b = Clean(8000), save = dir_ + "/saves/save.srm";
  char msg[1024];
  for (const int chain : {40, 41}) {
    SCOPED_TRACE(std::to_string(chain) + " links");
    system("rm -rf saves outside; mkdir saves outside");
    WriteText("outside/a.srm", a);
    // save.srm -> outside/l1 -> ... -> outside/l<chain-1> -> outside/a.srm: chain links in all.
    for (int i = 1; i < chain; i++)
      ASSERT_EQ(symlink(i + 1 < chain ? ("l" + std::to_string(i + 1)).c_str() : "a.srm", ("outside/l" + std::to_string(i)).c_str()), 0);
    ASSERT_EQ(symlink("../outside/l1", "saves/save.srm"), 0);
    std::vector<uint8_t> buf(2048);
    const int loads = HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg);
    const int saves = HovraSaveWrite((const uint8_t *)b.data(), b.size(), kTestSignature, msg, sizeof msg);
    EXPECT_EQ(loads, saves) << "a chain that loads also saves";
    EXPECT_EQ(saves, chain <= 40 ? 1 : 0) << msg;
    EXPECT_TRUE(ReadText("outside/a.srm") == (chain <= 40 ? b : a));
    if (chain > 40) {
      EXPECT_EQ(std::string(msg), "The save file " + save + " is a symbolic link that leads through more than 40 links, or "
                                  "round in a loop. Nothing was changed.");
    }
  }
  // A relative link through a linked folder and "..": the file is where the system finds it.
  system("rm -rf saves outside; mkdir saves outside outside/deep outside/elsewhere");
  ASSERT_EQ(symlink("../outside/deep", "saves/linkdir"), 0);
  ASSERT_EQ(symlink("linkdir/../elsewhere/a.srm", "saves/save.srm"), 0);
  WriteText("outside/elsewhere/a.srm", a);
  HovraSaveSetReferenceSource(TestRomReference);
  WriteText("pick.srm", b);
  EXPECT_EQ(HovraImportSave((dir_ + "/pick.srm").c_str(), msg, sizeof msg), 1);
  EXPECT_EQ(std::string(msg), "Save imported successfully. save.srm is a symbolic link and stays one: " + dir_ +
                                  "/outside/elsewhere/a.srm, the file it leads to, holds the save now.");
  EXPECT_TRUE(ReadText("outside/elsewhere/a.srm") == b);
  EXPECT_TRUE(ReadText("saves/save.srm.bak") == a);
  // A relative link of 4,000 bytes the system follows: so does the save.
  system("rm -rf saves outside; mkdir saves outside");
  std::string text;
  while (text.size() < 4000 - 16) text += "./";
  text += "../outside/a.srm";
  ASSERT_EQ(symlink(text.c_str(), "saves/save.srm"), 0);
  EXPECT_EQ(HovraSaveWrite((const uint8_t *)a.data(), a.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  std::vector<uint8_t> buf(2048);
  EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  EXPECT_TRUE(Bytes(buf) == a);
  EXPECT_TRUE(ReadText("outside/a.srm") == a);
}

// A link to a file whose full path is longer than the system takes (4,095 bytes) cannot be
// replaced by name: it is refused, by the start-up too.
TEST_F(SavePageTest, ALinkToAPathTooLongIsRefused) {
  char msg[1024];
  const std::string a = Clean(9000), save = dir_ + "/saves/save.srm";
  // 17 folders of 240 characters, made one inside the other, reached through two short links:
  // l1 to the 9th, l2 there to the 17th.
  const std::string part(240, 'p');
  std::string nine, eight;
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  for (int i = 0; i < 17; i++) {
    ASSERT_EQ(mkdir(part.c_str(), 0755), 0);
    ASSERT_EQ(chdir(part.c_str()), 0);
    (i < 9 ? nine : eight) += (i == 0 || i == 9 ? "" : "/") + part;
  }
  WriteText("a.srm", a);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  ASSERT_EQ(symlink(nine.c_str(), "l1"), 0);
  ASSERT_EQ(symlink(eight.c_str(), (nine + "/l2").c_str()), 0);
  ASSERT_EQ(symlink("../l1/l2/a.srm", "saves/save.srm"), 0);
  ASSERT_EQ(ReadText("saves/save.srm"), a) << "the system reaches the file";
  const std::string refusal =
      "The save file " + save + " is a symbolic link to a path longer than the 4,095 bytes the system takes.";
  EXPECT_EQ(HovraSaveWrite((const uint8_t *)a.data(), a.size(), kTestSignature, msg, sizeof msg), 0);
  EXPECT_EQ(std::string(msg), refusal + " Nothing was changed.");
  WriteText("pick.srm", Clean(8000));
  EXPECT_EQ(HovraImportSave((dir_ + "/pick.srm").c_str(), msg, sizeof msg), 0);
  EXPECT_EQ(std::string(msg), refusal + " Nothing was changed.");
  std::vector<uint8_t> buf(2048);
  EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 0);
  EXPECT_EQ(std::string(msg), refusal + " Saving is disabled for this run. Nothing was changed.");
}

// The temporary beside a linked file is a name only this program makes: a file of the
// player's there named like a temporary of save.srm's is never removed.
TEST_F(SavePageTest, TemporariesBesideALinkedFileRemoveNothingOfThePlayers) {
  const std::string a = Clean(9000), b = Clean(8000), c = Clean(7000);
  system("rm -rf saves outside; mkdir saves outside");
  WriteText("outside/a.srm", a);
  for (const char *mine : {"outside/a.srm.writing", "outside/a.srm.importing", "outside/a.srm.tmp", "outside/a.srm.write-test"})
    WriteText(mine, mine);
  ASSERT_EQ(symlink((dir_ + "/outside/a.srm").c_str(), "saves/save.srm"), 0);
  const auto Players = [&] {
    std::map<std::string, std::string> kept;
    for (const auto &[k, v] : FolderSnapshot(dir_ + "/outside"))
      if (k != dir_ + "/outside/a.srm") kept[k] = v;
    return kept;
  };
  const auto before = Players();
  char msg[1024];
  EXPECT_EQ(HovraSaveWrite((const uint8_t *)b.data(), b.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  EXPECT_EQ(HovraSaveFolderProblem(msg, sizeof msg), 0) << msg;
  std::vector<uint8_t> buf(2048);
  EXPECT_EQ(HovraSaveLoad(buf.data(), buf.size(), kTestSignature, msg, sizeof msg), 1) << msg;
  WriteText("pick.srm", c);
  EXPECT_EQ(HovraImportSave((dir_ + "/pick.srm").c_str(), msg, sizeof msg), 1) << msg;
  EXPECT_EQ(HovraClearSave(msg, sizeof msg), 1) << msg;
  EXPECT_TRUE(Players() == before) << "the player's files beside the linked one, as they were";
  EXPECT_FALSE(FileExists("outside/a.srm"));
}

// A message that names two long paths in a buffer too small for both (Clear of a linked save.srm
// in a folder of 1,500 characters, its file in one of 900, no ROM known, into 1,024 bytes):
// each path gives up the front of its folders, no more than the room needs, and both file names
// and every word after them stay.
TEST_F(SavePageTest, AMessageOfTwoLongPathsCutsBothFolders) {
  // Folders of 19-character parts, made one inside the other, to the length asked.
  auto deep = [&](const std::string &root, size_t length, std::string *folder) {
    *folder = root;
    ASSERT_EQ(mkdir(folder->c_str(), 0755), 0);
    while (folder->size() < length) {
      *folder += "/" + std::string(std::min<size_t>(19, length - folder->size() - 1), 'f');
      ASSERT_EQ(mkdir(folder->c_str(), 0755), 0);
    }
  };
  std::string saves, outside;
  deep(dir_ + "/s", 1500, &saves);
  deep(dir_ + "/o", 900, &outside);
  char msg[1024];
  ASSERT_EQ(HovraSaveApplyFolder(saves.c_str(), msg, sizeof msg), 1) << msg;
  const std::string a = Clean(9000), target = outside + "/a.srm", copy = saves + "/save.srm.recovery-0";
  WriteText(target, a);
  ASSERT_EQ(symlink(target.c_str(), (saves + "/save.srm").c_str()), 0);
  HovraSaveSetReferenceSource(NoReference);
  ASSERT_EQ(HovraClearSave(msg, sizeof msg), 1) << msg;
  const std::string said = msg;
  const std::string lead = "The save was cleared. No verified ROM of the game is selected to check it, so it is kept as ";
  const std::string middle = ". save.srm is a symbolic link and stays one: ";
  const std::string end = ", the file it leads to, was removed; the next save is written there.";
  ASSERT_EQ(said.rfind(lead, 0), 0u) << said;
  ASSERT_GE(said.size(), end.size());
  EXPECT_EQ(said.substr(said.size() - end.size()), end) << said;
  const size_t m = said.find(middle);
  ASSERT_NE(m, std::string::npos) << said;
  // Each path shown whole, or as "..." and its end from a '/'.
  for (const auto &[shown, whole] : {std::pair<std::string, std::string>{said.substr(lead.size(), m - lead.size()), copy},
                                     {said.substr(m + middle.size(), said.size() - end.size() - m - middle.size()), target}}) {
    SCOPED_TRACE(shown);
    if (shown == whole) continue;
    ASSERT_EQ(shown.rfind(".../", 0), 0u);
    EXPECT_EQ(whole.substr(whole.size() - (shown.size() - 3)), shown.substr(3));
  }
  // Cut no further than the buffer needs: the room a folder part of 20 bytes could leave, at most.
  EXPECT_LE(said.size(), sizeof msg - 1);
  EXPECT_GE(said.size(), sizeof msg - 1 - 2 * 20);
  EXPECT_FALSE(FileExists(target));
  EXPECT_TRUE(ReadText(copy) == a);
}

// What Clear would do, told before it runs and nothing changed; Clear then does just that: the
// file it names goes, and the copy is where it says (save.srm.bak, a recovery copy holding the
// save already or the next free one, for save.srm a file or a link).
TEST_F(SavePageTest, ClearTellsBeforehandWhatItWillDo) {
  const std::string a = Clean(9000), saves = dir_ + "/saves/", linked = dir_ + "/outside/a.srm";
  const std::string back = "; Import brings it back.";
  auto plain = [&](const std::string &copy) {
    return "Clear removes the save " + saves + "save.srm at once. A copy stays in the save folder as " + saves + copy + back;
  };
  auto link = [&](const std::string &copy) {
    return "Clear removes " + linked + ", the file save.srm leads to (the link stays), at once. A copy stays in the "
           "save folder as " + saves + copy + back;
  };
  const struct {
    const char *name;
    bool link, no_rom;
    std::function<void()> also;  // what else is in the folder
    std::string told, copy;
  } cases[] = {
      {"a clean save", false, false, [] {}, plain("save.srm.bak"), "save.srm.bak"},
      {"kept already", false, false, [&] { WriteText("saves/save.srm.bak", a); }, plain("save.srm.bak"), "save.srm.bak"},
      {"no ROM known", false, true, [] {}, plain("save.srm.recovery-0"), "save.srm.recovery-0"},
      {"no ROM known, a copy there", false, true, [&] {
         WriteText("saves/save.srm.recovery-0", "another");
         WriteText("saves/save.srm.recovery-1", a);
       }, plain("save.srm.recovery-1"), "save.srm.recovery-1"},
      {"a link", true, false, [] {}, link("save.srm.bak"), "save.srm.bak"},
      {"a link, no ROM known", true, true, [] {}, link("save.srm.recovery-0"), "save.srm.recovery-0"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    system("rm -rf saves outside; mkdir saves outside");
    if (k.link) {
      WriteText("outside/a.srm", a);
      ASSERT_EQ(symlink(linked.c_str(), "saves/save.srm"), 0);
    } else {
      WriteText("saves/save.srm", a);
    }
    k.also();
    HovraSaveSetReferenceSource(k.no_rom ? NoReference : TestRomReference);
    const auto before = FolderSnapshot(dir_ + "/saves"), outside = FolderSnapshot(dir_ + "/outside");
    char msg[1024];
    EXPECT_EQ(HovraClearSavePlan(msg, sizeof msg), 1);
    EXPECT_EQ(std::string(msg), k.told);
    EXPECT_TRUE(FolderSnapshot(dir_ + "/saves") == before && FolderSnapshot(dir_ + "/outside") == outside)
        << "nothing changed";
    ASSERT_EQ(HovraClearSave(msg, sizeof msg), 1) << msg;
    EXPECT_FALSE(FileExists(k.link ? linked : saves + "save.srm"));
    EXPECT_TRUE(ReadText(saves + k.copy) == a) << "the copy is where it was told";
  }
  // Where Clear would refuse, the question gives that refusal, in the same words.
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "save.srm.bak a FIFO" : "save.srm.bak a folder");
    system("rm -rf saves outside; mkdir saves outside");
    WriteText("saves/save.srm", a);
    ASSERT_EQ(fifo ? mkfifo("saves/save.srm.bak", 0644) : mkdir("saves/save.srm.bak", 0755), 0);
    HovraSaveSetReferenceSource(TestRomReference);
    const auto before = FolderSnapshot(dir_ + "/saves");
    char plan[1024], cleared[1024];
    EXPECT_EQ(HovraClearSavePlan(plan, sizeof plan), 0);
    EXPECT_EQ(HovraClearSave(cleared, sizeof cleared), 0);
    EXPECT_STREQ(plan, cleared);
    EXPECT_EQ(std::string(plan), "Cannot back up the current save to " + saves + "save.srm.bak: It is " +
                                     (fifo ? "a FIFO" : "a folder") + ", not a file. Nothing was changed.");
    EXPECT_TRUE(FolderSnapshot(dir_ + "/saves") == before);
  }
  system("rm -rf saves; mkdir saves");
  EXPECT_EQ(HovraClearSavePlan(nullptr, 0), 1);
  char msg[256];
  EXPECT_EQ(HovraClearSavePlan(msg, sizeof msg), 1);
  EXPECT_STREQ(msg, "There is no save to clear.");
}

// While the launcher runs no ROM is loaded: the signature comes from the ROM file, and only from
// one whose digest is the supported cartridge's.
TEST_F(SavePageTest, ReferenceIsReadFromTheSupportedRomFile) {
  std::vector<uint8_t> rom = host_fixture_rom();
  uint8_t digest[32];
  panekit_sha256_compute(rom.data(), rom.size(), digest);
  HovraSetExpectedRomSha256ForTests(digest);
  WriteText("game.sfc", Bytes(rom));
  uint8_t out[kHovraSignatureSize];
  ASSERT_EQ(HovraRomFileSignature("game.sfc", out), out);
  EXPECT_EQ(memcmp(out, kHostFixtureSignature, sizeof out), 0);
  // A copier header in front changes nothing.
  WriteText("headed.sfc", std::string(512, '\0') + Bytes(rom));
  ASSERT_EQ(HovraRomFileSignature("headed.sfc", out), out);
  EXPECT_EQ(memcmp(out, kHostFixtureSignature, sizeof out), 0);
  rom[0x100] ^= 1;
  WriteText("other.sfc", Bytes(rom));
  EXPECT_EQ(HovraRomFileSignature("other.sfc", out), nullptr) << "another cartridge";
  EXPECT_EQ(HovraRomFileSignature("missing.sfc", out), nullptr);
  HovraSetExpectedRomSha256ForTests(nullptr);
}

}  // namespace
