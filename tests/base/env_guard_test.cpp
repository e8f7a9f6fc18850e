// The guard every test changes the environment and the working folder through: what it changed
// is back when it goes, also when an assertion ended the case on the way.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/support/env_guard.h"

namespace {

const char kWasSet[] = "HOVRA_GUARD_TEST_SET";
const char kWasUnset[] = "HOVRA_GUARD_TEST_UNSET";

std::string here() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? buf : "";
}

// Changes everything twice (the first value is what comes back), then fails fatally when asked.
void change_all(bool fail) {
  EnvGuard env;
  env.set(kWasUnset, "one");
  env.set(kWasUnset, "two");
  env.unset(kWasSet);
  env.set(kWasSet, "other");
  ASSERT_TRUE(env.chdir("/tmp"));
  ASSERT_TRUE(env.chdir("/"));
  EXPECT_STREQ(getenv(kWasUnset), "two");
  EXPECT_EQ(here(), "/");
  if (fail) FAIL() << "ends the case here";
}

struct Guard : ::testing::Test {
  std::string start;
  void SetUp() override {
    start = here();
    ASSERT_NE(start, "/");
    setenv(kWasSet, "kept", 1);
    unsetenv(kWasUnset);
  }
  void TearDown() override {
    unsetenv(kWasSet);
    unsetenv(kWasUnset);
    if (here() != start) {
      ASSERT_EQ(chdir(start.c_str()), 0);
    }
  }
  void expect_as_before() {
    EXPECT_STREQ(getenv(kWasSet), "kept");
    EXPECT_EQ(getenv(kWasUnset), nullptr) << "removed again, not left empty";
    EXPECT_EQ(here(), start);
  }
};

TEST_F(Guard, PutsBackWhatItChanged) {
  change_all(false);
  expect_as_before();
}

TEST_F(Guard, PutsBackWhatItChangedWhenAnAssertionEndsTheCase) {
  EXPECT_FATAL_FAILURE(change_all(true), "ends the case here");
  expect_as_before();
}

TEST_F(Guard, RestoreNowAndUseAgain) {
  EnvGuard env;
  env.set(kWasSet, "first");
  ASSERT_TRUE(env.chdir("/"));
  env.restore();
  expect_as_before();
  env.unset(kWasSet);
  ASSERT_TRUE(env.chdir("/tmp"));
  EXPECT_EQ(getenv(kWasSet), nullptr);
  env.restore();
  expect_as_before();
}

}  // namespace
