// The execution-mode decision from the build default and the environment, the registry and the
// fallback counter with their messages.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "host/features/execution_mode.h"
#include "tests/support/env_guard.h"

namespace {

// Tests the execution-mode decision. lumacart_execution_mode reads LUMACART_EXECUTION_MODE and
// LUMACART_FORCE_FLOOR, falls back to the build default it is given, and writes the source of the
// choice to stderr. The result is kept for later calls. A registry of optimization names and a
// fallback counter print their own lines. The fixture clears both variables and resets the
// module's state before each test, and TearDown does the same before EnvGuard restores the
// environment, so one test's cached decision never reaches the next.
struct ExecutionModeTest : ::testing::Test {
  EnvGuard env;
  void SetUp() override {
    env.unset("LUMACART_EXECUTION_MODE");
    env.unset("LUMACART_FORCE_FLOOR");
    lumacart_execution_reset_for_tests();
  }
  void TearDown() override {
    SetUp();
    env.restore();
  }
};

TEST_F(ExecutionModeTest, EnvironmentTable) {
  struct Row {
    const char *mode, *floor;
    int build_default, policy;
    const char *source;
  } rows[] = {
      {nullptr, nullptr, 4, 4, "from build default"},
      {"Verify", nullptr, 0, 3, "from LUMACART_EXECUTION_MODE"},
      {"HLE", nullptr, 0, 1, "from LUMACART_EXECUTION_MODE"},
      {"lle", nullptr, 2, 0, "from LUMACART_EXECUTION_MODE"},
      {"fast", nullptr, 2, 2, "from build default"},
      {"", nullptr, 1, 1, "from build default"},
      {"force", "0", 0, 2, "from LUMACART_EXECUTION_MODE"},
      {"force", "yes", 1, 0, "from LUMACART_FORCE_FLOOR"},
  };
  // Each row calls SetUp again so the one-time decision is made afresh. The mode name matches
  // regardless of case ("Verify", "HLE", "lle"). "fast" and "" fall back to the build default, and
  // only "fast" prints an ignoring line. A true LUMACART_FORCE_FLOOR ("yes") turns mode "force"
  // into policy 0, while with "0" force stays at 2.
  for (const Row &r : rows) {
    SetUp();
    if (r.mode) env.set("LUMACART_EXECUTION_MODE", r.mode);
    if (r.floor) env.set("LUMACART_FORCE_FLOOR", r.floor);
    testing::internal::CaptureStderr();
    EXPECT_EQ(lumacart_execution_mode(r.build_default), r.policy) << (r.mode ? r.mode : "-");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(r.source), std::string::npos) << err;
    EXPECT_EQ(err.find("ignoring") != std::string::npos, r.mode && std::string(r.mode) == "fast") << err;
    EXPECT_EQ(lumacart_execution_mode(0), r.policy);  // decided once
  }
}

TEST_F(ExecutionModeTest, DecisionLinesForVerify) {
  env.set("LUMACART_EXECUTION_MODE", "Verify");
  testing::internal::CaptureStderr();
  int p = lumacart_execution_mode(0);
  std::string err = testing::internal::GetCapturedStderr();
  // The decision line names the policy, the default and the source, followed by what the policy
  // allows. With nothing registered, a second line says every policy runs the faithful floor.
  EXPECT_EQ(err,
            "[execution_mode] policy=verify (default off, from LUMACART_EXECUTION_MODE) \u2014 "
            "optimized=allowed publishes=floor registered=0\n"
            "[execution_mode] no optimized replacements are registered in this build \u2014 every "
            "policy runs the faithful floor.\n");
  EXPECT_TRUE(lumacart_execution_optimized_allowed(p));
  EXPECT_TRUE(lumacart_execution_publishes_floor(p));
  // Under verify a fallback is not a failure, while under force it is. An out-of-range policy such
  // as 9 is named "off".
  EXPECT_FALSE(lumacart_execution_fallback_is_failure(p));
  EXPECT_TRUE(lumacart_execution_fallback_is_failure(kExecutionModeForce));
  EXPECT_STREQ(lumacart_execution_mode_name(9), "off");
}

// A null name and an empty name are not counted, so the 33 named entries give a count of 33. Each
// registration is announced, but the decision's listing prints only indices 0 to 31.
TEST_F(ExecutionModeTest, RegistryKeepsThirtyTwoNames) {
  static char names[33][16];
  testing::internal::CaptureStderr();
  lumacart_execution_register_optimization(nullptr);
  lumacart_execution_register_optimization("");
  for (int i = 0; i < 33; i++) {
    snprintf(names[i], sizeof names[i], "opt%d", i);
    lumacart_execution_register_optimization(names[i]);
  }
  EXPECT_EQ(lumacart_execution_optimization_count(), 33u);
  lumacart_execution_mode(1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[execution_mode] registered optimization: opt32\n"), std::string::npos);
  EXPECT_NE(err.find("[execution_mode]   optimization[31]=opt31\n"), std::string::npos);
  EXPECT_EQ(err.find("optimization[32]"), std::string::npos);
  EXPECT_NE(err.find("registered=33"), std::string::npos);
}

TEST_F(ExecutionModeTest, FallbacksPrintTheFirstEightAndEvery256th) {
  testing::internal::CaptureStderr();
  // The first fallback passes a null name, which is printed as "(unnamed)".
  for (int i = 0; i < 512; i++) lumacart_execution_note_fallback(i == 0 ? nullptr : "x");
  std::string err = testing::internal::GetCapturedStderr();
  int lines = 0;
  for (char c : err) lines += c == '\n';
  // Lines are printed for totals 1 to 8, then 256 and 512, which makes ten; the counter still
  // counts all 512.
  EXPECT_EQ(lines, 10);
  EXPECT_NE(err.find("FALLBACK to floor: (unnamed) (total 1)"), std::string::npos);
  EXPECT_NE(err.find("(total 8)\n"), std::string::npos);
  EXPECT_EQ(err.find("(total 9)"), std::string::npos);
  EXPECT_NE(err.find("(total 256)\n"), std::string::npos);
  EXPECT_EQ(lumacart_execution_fallback_count(), 512u);
}

}  // namespace
