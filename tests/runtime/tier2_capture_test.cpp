/*
 * Tests for tier-2 capture: the switch that turns capture on from environment variables and a game
 * default, the capture id and file paths built from a title and the process id, the JSON-lines
 * journal appended for each dispatch-miss discovery, and the coverage manifest listing recorded
 * sites and work-RAM routines. Capture settings are cached process-wide, and the interpreter's
 * records outlive a test. Tier2Capture therefore unsets the listed variables and resets both
 * before and after every test. Tier2Files adds a scratch directory and removes any fault hook a
 * test left installed.
 */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/cpu_context.h"
#include "runtime/interp_tier.h"
#include "runtime/tier2.h"
#include "support/env_guard.h"
#include "support/file_faults.h"
#include "tests/runtime/scratch_files.h"
#include <gtest/gtest.h>

namespace {

// Every variable these tests set; clear() unsets each one so a value from the shell cannot change
// a result.
const char *kVars[] = {"LUMACART_TIER2_CAPTURE", "LUMACART_TIER2", "LUMACART_TIER2_JOURNAL",
                       "LUMACART_TIER2_MANIFEST", "LUMACART_TIER2_VERBOSE"};

struct Tier2Capture : ::testing::Test {
  EnvGuard env;
  void SetUp() override { clear(); }
  void TearDown() override {
    clear();
    env.restore();
  }
  void clear() {
    for (const char *v : kVars) env.unset(v);
    // Without this reset, the id and paths fixed by an earlier call would hide new variable
    // values.
    tier2_capture_reset_for_tests();
    interp_tier2_reset_records();  // sites and RAM routines noted by earlier tests in this process
  }
};

TEST_F(Tier2Capture, SwitchesDecideInOrder) {
  struct Case {
    const char *capture, *tier2, *journal;
    int default_on;
    bool want;
    const char *what;
  } cases[] = {
      {nullptr, nullptr, nullptr, 0, false, "nothing set"},
      {nullptr, nullptr, nullptr, 1, true, "the game's default"},
      {"off", nullptr, "/tmp/j.jsonl", 0, false, "a word beginning with o turns it off"},
      {"No", nullptr, nullptr, 1, false, "N beats the default"},
      {"1", "0", nullptr, 0, true, "LUMACART_TIER2_CAPTURE first"},
      {"", "yes", nullptr, 0, true, "empty is unset"},
      {nullptr, "false", nullptr, 1, false, "f is off"},
      {nullptr, nullptr, "/tmp/j.jsonl", 0, true, "a journal turns it on"},
      {nullptr, nullptr, "0", 0, false, "a journal of 0 does not"},
  };
  for (const Case &c : cases) {
    clear();
    if (c.capture) env.set("LUMACART_TIER2_CAPTURE", c.capture);
    if (c.tier2) env.set("LUMACART_TIER2", c.tier2);
    if (c.journal) env.set("LUMACART_TIER2_JOURNAL", c.journal);
    // The default is set after the variables, but per the table it matters only when no variable
    // decides.
    tier2_capture_set_default_enabled(c.default_on);
    EXPECT_EQ(tier2_capture_enabled() != 0, c.want) << c.what;
  }
}

TEST_F(Tier2Capture, CaptureIdAndPaths) {
  const std::string id = tier2_capture_id("My Game!");
  // The id starts with a folded form of the title and contains "_p" followed by the process id, so
  // separate runs get separate files.
  EXPECT_EQ(id.rfind("my_game__", 0), 0u) << id;
  char pid[32];
  snprintf(pid, sizeof pid, "_p%ld", (long)getpid());
  EXPECT_NE(id.find(pid), std::string::npos) << id;
  // The manifest path is tier2_<id>.json, and the journal path is the same stem with .jsonl.
  EXPECT_EQ(std::string(tier2_capture_manifest_path("other")), "tier2_" + id + ".json") << "fixed at first use";
  EXPECT_EQ(std::string(tier2_capture_journal_path(nullptr)), "tier2_" + id + ".jsonl");

  clear();
  env.set("LUMACART_TIER2_MANIFEST", "/tmp/run.json");
  // With a manifest path set, the journal path replaces a .json suffix with .jsonl, and appends
  // .jsonl to any other name.
  EXPECT_STREQ(tier2_capture_journal_path("x"), "/tmp/run.jsonl");
  clear();
  env.set("LUMACART_TIER2_MANIFEST", "/tmp/run.txt");
  EXPECT_STREQ(tier2_capture_journal_path("x"), "/tmp/run.txt.jsonl");
  clear();
  env.set("LUMACART_TIER2_MANIFEST", "/tmp/run.json");
  env.set("LUMACART_TIER2_JOURNAL", "/tmp/j.jsonl");
  // An explicit journal path takes precedence over the one derived from the manifest.
  EXPECT_STREQ(tier2_capture_journal_path("x"), "/tmp/j.jsonl");

  clear();
  std::string longpath(506, 'a');
  env.set("LUMACART_TIER2_MANIFEST", longpath.c_str());
  testing::internal::CaptureStderr();
  // A 506-character manifest path is refused: the call warns and returns an empty path instead of
  // a shortened one.
  EXPECT_STREQ(tier2_capture_journal_path("x"), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[tier2] manifest path is too long for journal suffix\n");
}

TEST_F(Tier2Capture, JournalLinesFollowTheDiscoveryFormat) {
  const std::string path = "/tmp/hovra_tier2_journal_test.jsonl";
  remove(path.c_str());
  env.set("LUMACART_TIER2_JOURNAL", path.c_str());
  const std::string id = tier2_capture_id("My Game!");
  // The title's double quotes are written as '_', and bank $80 of the site folds to $00 (0x808123
  // becomes 0x008123). The outcome -1 leaves the line pending with no hits, and frame 7 is both
  // the first and last frame.
  EXPECT_EQ(tier2_capture_append_discovery("My \"Game\"!", 0x808123, 0x7E2000, "M0X1", "call_gap", -1, 7), 1);
  // A null title is written as "unknown", and outcome 0 counts one bail hit and clears the pending
  // flag.
  EXPECT_EQ(tier2_capture_append_discovery(nullptr, 0x00C000, 0x01D000, "M1X1", "bank_miss", 0, 9), 1);
  // Closes the journal so both lines are in the file before it is read back.
  tier2_capture_close();
  std::string want =
      "{\"schema\":\"lumacart tier2 discovery v1\",\"capture_id\":\"" + id +
      "\",\"rom_title\":\"My _Game_!\",\"site_pc24\":\"0x008123\",\"target_pc24\":\"0x7E2000\","
      "\"entry_mx\":\"M0X1\",\"site_kind\":\"call_gap\",\"clean_hits\":0,\"bail_hits\":0,"
      "\"outcome_pending\":true,\"first_frame\":7,\"last_frame\":7}\n"
      "{\"schema\":\"lumacart tier2 discovery v1\",\"capture_id\":\"" + id +
      "\",\"rom_title\":\"unknown\",\"site_pc24\":\"0x00C000\",\"target_pc24\":\"0x01D000\","
      "\"entry_mx\":\"M1X1\",\"site_kind\":\"bank_miss\",\"clean_hits\":0,\"bail_hits\":1,"
      "\"outcome_pending\":false,\"first_frame\":9,\"last_frame\":9}\n";
  EXPECT_EQ(slurp(path), want);
  remove(path.c_str());
}

TEST_F(Tier2Capture, NoJournalWithoutItsVariable) {
  env.set("LUMACART_TIER2", "yes");
  EXPECT_TRUE(tier2_capture_enabled());
  // Capture is on but no journal variable is set, so the append reports success and writes nothing
  // at the derived path.
  EXPECT_EQ(tier2_capture_append_discovery("t", 1, 2, "M1X1", "call_gap", -1, 0), 1);
  const std::string journal = tier2_capture_journal_path("t");
  FILE *f = fopen(journal.c_str(), "r");
  EXPECT_EQ(f, nullptr) << "nothing was written to " << journal;
  if (f) fclose(f);
}

TEST_F(Tier2Capture, UnopenableJournalFailsAndIsRetried) {
  env.set("LUMACART_TIER2_JOURNAL", "/nonexistent-dir/j.jsonl");
  testing::internal::CaptureStderr();
  EXPECT_EQ(tier2_capture_append_discovery("t", 1, 2, "M1X1", "call_gap", -1, 0), 0);
  EXPECT_EQ(tier2_capture_append_discovery("t", 1, 2, "M1X1", "call_gap", -1, 0), 0);
  // The second append warns again, so a failed open is retried on every call instead of being
  // remembered.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[tier2] cannot append dispatch-miss journal: /nonexistent-dir/j.jsonl\n"
            "[tier2] cannot append dispatch-miss journal: /nonexistent-dir/j.jsonl\n");
}

TEST_F(Tier2Capture, ManifestListsSitesAndRamRoutines) {
  const std::string path = "/tmp/hovra_tier2_manifest_test." + std::to_string(getpid()) + ".json";
  Tier2CoverageWriteManifest(path.c_str(), "hovra");
  std::string empty = slurp(path);
  unlink(path.c_str());
  // With nothing recorded, both arrays are written empty and the document is still closed.
  EXPECT_NE(empty.find("  \"discoveries\": [\n  ],\n"), std::string::npos) << empty;
  EXPECT_NE(empty.find("  \"ram_routines\": [\n  ]\n}\n"), std::string::npos) << empty;
  EXPECT_EQ(empty.rfind("{\n  \"schema\": \"lumacart tier2 coverage v1\",\n  \"rom_title\": \"hovra\",\n", 0), 0u);

  // This binds g_cpu to g_ram, and routine bytes for $7E3000 and $7E4000 are read from g_ram at
  // $3000 and $4000.
  cpu_state_init(&g_cpu, g_ram);
  memset(g_ram + 0x3000, 0xEA, 600);  // NOPs, no return in 512 bytes
  g_ram[0x4000] = 0xEA;
  g_ram[0x4001] = 0x6B;  // RTL: likely length 2
  interp_tier_note_outcome(0x80C123, 0x7E3000, 3, kTier2CallGap, 1);
  interp_tier_note_outcome(0x00C200, 0x7E4000, 1, kTier2IndirectDispatch, 0);
  Tier2CoverageWriteManifest(path.c_str(), "hovra");
  std::string text = slurp(path);
  // Site 0x80C123 folds to 0x00C123, entry state 3 is written as M1X1, and outcome 1 counts one
  // clean hit.
  EXPECT_NE(text.find("{\"site_pc24\": \"0x00C123\", \"target_pc24\": \"0x7E3000\", \"entry_mx\": \"M1X1\", "
                      "\"site_kind\": \"call_gap\", \"clean_hits\": 1, \"bail_hits\": 0,"),
            std::string::npos)
      << text;
  // With no return found in the first 512 bytes, the captured length stops at 512 and the routine
  // is marked unterminated.
  EXPECT_NE(text.find("{\"entry_pc24\":\"0x7E3000\",\"likely_len\":512,\"terminated\":false,"), std::string::npos);
  std::string nops;
  for (int i = 0; i < 512; i++) nops += "EA";
  EXPECT_NE(text.find("\"bytes\":\"" + nops + "\"}"), std::string::npos);
  EXPECT_NE(text.find("{\"entry_pc24\":\"0x7E4000\",\"likely_len\":2,\"terminated\":true,"), std::string::npos);
  // Routine bytes are written as uppercase hex pairs, up to and including the return.
  EXPECT_NE(text.find("\"bytes\":\"EA6B\"}"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "\n  ]\n}\n") << "closes the document";
  remove(path.c_str());
}

TEST_F(Tier2Capture, ManifestFailuresAreReported) {
  testing::internal::CaptureStderr();
  Tier2CoverageWriteManifest("/nonexistent-dir/m.json", "t");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[tier2] cannot write coverage manifest: /nonexistent-dir/m.json\n");
}

TEST_F(Tier2Capture, DefaultManifestOnlyWithCapture) {
  const std::string path = "/tmp/hovra_tier2_default_manifest.json";
  remove(path.c_str());
  env.set("LUMACART_TIER2_MANIFEST", path.c_str());
  // The manifest variable alone writes nothing: with capture off, the file is expected to read
  // back empty.
  Tier2CoverageWriteDefaultManifest("hovra");
  EXPECT_EQ(slurp(path), "") << "capture off";
  env.set("LUMACART_TIER2_CAPTURE", "1");
  Tier2CoverageWriteDefaultManifest("hovra");
  EXPECT_NE(slurp(path).find("lumacart tier2 coverage v1"), std::string::npos);
  remove(path.c_str());
}

TEST_F(Tier2Capture, ReportFragmentEmbedsTheCounters) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  Tier2CoverageDumpJson(f);
  fclose(f);
  std::string s(buf, len);
  free(buf);
  EXPECT_EQ(s.rfind("  \"tier2_coverage\": {\n    \"total_tier_hits\": ", 0), 0u) << s;
  // The fragment is indented and ends in "}," so it can sit among other members of a larger
  // report. open_memstream collects it in memory.
  EXPECT_EQ(s.substr(s.size() - 12), "\n    ]\n  },\n");
}

struct Tier2Files : Tier2Capture {
  std::string dir;
  void SetUp() override {
    Tier2Capture::SetUp();
    char tmpl[] = "/tmp/hovra_tier2_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // The hook is removed first, so a fault left by a failed assertion cannot break the directory
    // cleanup.
    FaultUninstall();
    Tier2Capture::TearDown();
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
};

TEST_F(Tier2Files, FailedJournalAppendLeavesTheJournalAsItWas) {
  const std::string path = dir + "/j.jsonl";
  env.set("LUMACART_TIER2_JOURNAL", path.c_str());
  ASSERT_EQ(tier2_capture_append_discovery("t", 1, 2, "M1X1", "call_gap", -1, 0), 1);
  const std::string one_line = slurp(path);
  ASSERT_EQ(std::count(one_line.begin(), one_line.end(), '\n'), 1);
  const WriterFault faults[] = {kWriterFaults[1], kWriterFaults[2], kWriterFaults[3]};  // write, short write, fsync
  for (const WriterFault &f : faults) {
    FaultInstall(f.op, f.nth, f.err, f.filter);
    testing::internal::CaptureStderr();
    EXPECT_EQ(tier2_capture_append_discovery("t", 3, 4, "M1X1", "call_gap", -1, 1), 0) << f.name;
    std::string err = testing::internal::GetCapturedStderr();
    FaultUninstall();
    EXPECT_EQ(FaultTriggered(), 1) << f.name;
    EXPECT_EQ(err, "[tier2] failed appending dispatch-miss journal: " + path + "\n") << f.name;
    // The file still holds exactly its first line, so a failed append leaves no partial line
    // behind.
    EXPECT_EQ(slurp(path), one_line) << f.name << ": no torn line";
  }
  ASSERT_EQ(tier2_capture_append_discovery("t", 5, 6, "M1X1", "call_gap", -1, 2), 1);
  const std::string two = slurp(path);
  EXPECT_EQ(two.substr(0, one_line.size()), one_line);
  // After the faults, one good append adds a second line and leaves the first unchanged.
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 2);
}

TEST_F(Tier2Files, FailedManifestWriteLeavesTheOldManifest) {
  const std::string path = dir + "/m.json";
  Tier2CoverageWriteManifest(path.c_str(), "old");
  const std::string old = slurp(path);
  ASSERT_NE(old.find("\"rom_title\": \"old\""), std::string::npos);
  for (const WriterFault &f : kWriterFaults) {
    FaultInstall(f.op, f.nth, f.err, f.filter);
    testing::internal::CaptureStderr();
    Tier2CoverageWriteManifest(path.c_str(), "new");
    std::string err = testing::internal::GetCapturedStderr();
    FaultUninstall();
    EXPECT_EQ(FaultTriggered(), 1) << f.name;
    // A failed open reports "cannot write"; every other failing step reports the failed close.
    EXPECT_EQ(err, std::string(f.op == kFaultOpen ? "[tier2] cannot write coverage manifest: "
                                                  : "[tier2] failed closing coverage manifest: ") +
                       path + "\n")
        << f.name;
    EXPECT_EQ(slurp(path), old) << f.name;
    // The failed write leaves no data in the .tmp file and keeps the old manifest as it was.
    EXPECT_EQ(slurp(path + ".tmp"), "") << f.name;
  }
}

}  // namespace
