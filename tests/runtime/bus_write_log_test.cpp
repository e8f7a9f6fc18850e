// The write logs read their switches once per process, so each case runs in a child process.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runtime/routine.h"

ZV_DECLARE(bank_05_8C00);
ZV_DECLARE(bank_05_8C10);

// Inner routine: one 16-bit store.
ZevazeResult bank_05_8C10_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x058C10);
  ZV_CHARGE(4);
  cpu_write16(ctx, 0x7E, 0x0200, 0xBEEF);
  ZV_RTS(0x058C14);
}
// Outer routine: a store, the inner routine, another store.
ZevazeResult bank_05_8C00_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x058C00);
  ZV_CHARGE(4);
  cpu_write8(ctx, 0x00, 0x0100, 0x12);
  // The JSR's pushed return address, site $8C03 + 2 = $8C05, is written to the stack at $01EE and
  // $01ED. The log records these pushes as stores.
  ZV_JSR(0x058C03, 0x058C10, bank_05_8C10);
  ZV_CHARGE(2);
  cpu_write8(ctx, 0x00, 0x0101, 0x34);
  ZV_RTS(0x058C08);
}

namespace {

std::string read_file(const std::string &path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The environment variables must be set before the first logged store, because the switches are
// read once. exit(0) ends the child with the code EXPECT_EXIT waits for.
void run_outer_twice(const char *log, const char *prefix) {
  setenv("LUMACART_WLOG", log, 1);
  setenv("LUMACART_WLOG_FUNC_PREFIX", prefix, 1);
  cpu_state_init(&g_cpu, g_ram);
  g_cpu.a = 0x0042;
  for (int i = 0; i < 2; i++) {
    // S and the return address are reset each pass, so both calls log the same stack addresses.
    g_cpu.s = 0x01F0;
    zv_push16(&g_cpu, 0x7FF2);
    g_cpu.pushed_return_size = 2;
    g_cpu.pb = 0x05;
    bank_05_8C00_M1X1(&g_cpu);
  }
  exit(0);
}

TEST(WriteLogDeathTest, ScopeOpensOnTheFirstMatchAndClosesWithThatFrame) {
  // The threadsafe style runs the child as a fresh run of the test binary, so its switches are
  // read anew.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string log = "wlog_scope_test.txt";  // in the build tree: one per build
  EXPECT_EXIT(run_outer_twice(log.c_str(), "bank_05_8C"), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(log),
            "# CALL 0 bank_05_8C00_M1X1 A=0042 X=0000 Y=0000 M=1 Xf=1 DB=00 PB=05\n"
            "00:0100=12 w1\n"
            "00:01EE=8C w1\n"  // the JSR's return address bytes are stores too
            "00:01ED=05 w1\n"
            "7E:0200=BEEF w2\n"
            "00:0101=34 w1\n"
            "# EXIT 0 A=0042 X=0000 Y=0000 M=1 Xf=1 DB=00\n"
            "# CALL 1 bank_05_8C00_M1X1 A=0042 X=0000 Y=0000 M=1 Xf=1 DB=00 PB=05\n"
            "00:0100=12 w1\n"
            "00:01EE=8C w1\n"
            "00:01ED=05 w1\n"
            "7E:0200=BEEF w2\n"
            "00:0101=34 w1\n"
            "# EXIT 1 A=0042 X=0000 Y=0000 M=1 Xf=1 DB=00\n");
  unlink(log.c_str());
}

TEST(WriteLogDeathTest, InnerRoutineAloneMatchesTheNarrowerPrefix) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string log = "wlog_inner_test.txt";
  EXPECT_EXIT(run_outer_twice(log.c_str(), "bank_05_8C10"), ::testing::ExitedWithCode(0), "");
  std::string text = read_file(log);
  // rfind at position 0 returning 0 means the log starts with the inner routine's CALL line.
  EXPECT_EQ(text.rfind("# CALL 0 bank_05_8C10_M1X1 ", 0), 0u);
  EXPECT_NE(text.find("7E:0200=BEEF w2\n# EXIT 0 "), std::string::npos);
  // The outer routine's store at $00:0100 falls outside the narrower prefix and is not logged.
  EXPECT_EQ(text.find("00:0100"), std::string::npos);
  unlink(log.c_str());
}

}  // namespace
