// The test programs' main. As GoogleTest's own, except that a run in which every selected case
// skipped, and none failed, exits with 77: CTest then reports the suite as skipped
// (tests/suites.cmake), not as passed.
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  const testing::UnitTest &run = *testing::UnitTest::GetInstance();
  if (status == 0 && run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count())
    return 77;
  return status;
}
