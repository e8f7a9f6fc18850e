// The test programs' main. As GoogleTest's own, except that:
// - a run in which every selected case skipped, and none failed, exits with 77: CTest then
//   reports the suite as skipped (tests/suites.cmake), not as passed;
// - a run that selects no case fails: a filter that matches nothing tests nothing;
// - a program that ends before the run is over (a case, or code it calls, calling exit()) fails,
//   naming the case it was in: the cases after it never ran;
// - each skipped case is named on one line with its reason ("[ SKIP WHY ] Suite.Case: ..."),
//   which ./dev test collects into the list of skips it ends with.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

// Set while RUN_ALL_TESTS runs, in the process that runs the cases.
bool g_running = false;
pid_t g_runner = 0;

void ended_early() {
  if (!g_running || getpid() != g_runner) return;  // a death test's child ends as it likes
  const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
  fprintf(stderr, "[  FAILED  ] the program ended before its run was over%s%s%s: the cases after it did not run\n",
          info ? " (in " : "", info ? (std::string(info->test_suite_name()) + "." + info->name()).c_str() : "",
          info ? ")" : "");
  fflush(stderr);
  _exit(1);
}

class SkipReasons : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo &info) override {
    const testing::TestResult &result = *info.result();
    if (!result.Skipped()) return;
    std::string reason, where;
    for (int i = 0; i < result.total_part_count(); i++) {
      const testing::TestPartResult &part = result.GetTestPartResult(i);
      if (!part.skipped()) continue;
      reason = part.message();
      if (part.file_name()) where = std::string(part.file_name()) + ":" + std::to_string(part.line_number());
      break;
    }
    for (char &c : reason)
      if (c == '\n' || c == '\r') c = ' ';
    while (!reason.empty() && reason.back() == ' ') reason.pop_back();
    if (reason.empty()) reason = "no reason given";
    printf("[ SKIP WHY ] %s.%s: %s%s%s%s\n", info.test_suite_name(), info.name(), reason.c_str(),
           where.empty() ? "" : " (", where.c_str(), where.empty() ? "" : ")");
    fflush(stdout);
  }
};

}  // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest &run = *testing::UnitTest::GetInstance();
  run.listeners().Append(new SkipReasons);
  const bool listing = GTEST_FLAG_GET(list_tests);
  // The child a threadsafe death test starts runs this main again for its one statement, which
  // may end the program as it likes.
  const bool death_child = !GTEST_FLAG_GET(internal_run_death_test).empty();
  if (!listing && !death_child) {
    g_runner = getpid();
    atexit(ended_early);
    at_quick_exit(ended_early);
  }
  g_running = true;
  const int status = RUN_ALL_TESTS();
  g_running = false;
  if (listing || death_child) return status;
  if (run.test_to_run_count() == 0) {
    fprintf(stderr, "[  FAILED  ] no case matches the filter \"%s\"\n", GTEST_FLAG_GET(filter).c_str());
    return 1;
  }
  if (status == 0 && run.skipped_test_count() == run.test_to_run_count()) return 77;
  return status;
}
