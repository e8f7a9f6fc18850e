// Breadcrumbs and the report's JSON fields.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "host/crash_report.h"

// Checks the crash report's breadcrumb ring and the JSON it writes. Crumbs go into a 160-entry
// ring whose write index counts every crumb, long crumbs are cut, and fatal text is escaped and
// also logged as a FATAL crumb. Die runs the exit-flush hook before printing its error and exits
// with 1. The dump helper captures the JSON through an in-memory stream so each test can search it
// as a string.
static std::string dump() {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  host_report_dump_json(f);
  fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

TEST(CrashReport, RingKeepsTheLast160OldestFirst) {
  host_report_reset_for_tests();
  // Crumbs 0 to 160 are 161 writes into 160 slots, so crumb 0 is overwritten and the write index
  // ends at 161.
  for (int i = 0; i <= 160; i++) host_report_breadcrumb("crumb %d", i);
  const std::string j = dump();
  EXPECT_NE(j.find("\"write_idx\": 161"), std::string::npos);
  EXPECT_EQ(j.find("\"crumb 0\""), std::string::npos) << "the oldest fell out";
  const size_t first = j.find("\"crumb 1\""), last = j.find("\"crumb 160\"");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(last, std::string::npos);
  EXPECT_LT(first, last);
  EXPECT_NE(j.find("\"modules\": [],\n"), std::string::npos);
  EXPECT_EQ(j.find("\"fatal\""), std::string::npos);
}

TEST(CrashReport, LongBreadcrumbsAreCutAndFatalTextIsEscaped) {
  host_report_reset_for_tests();
  std::string longtext(300, 'x');
  host_report_breadcrumb("%s", longtext.c_str());
  host_report_fatal("bad \"quote\"\nline");
  EXPECT_TRUE(host_report_has_fatal());
  const std::string j = dump();
  // The 300-character crumb is kept as its first 191 characters.
  EXPECT_NE(j.find("\"" + std::string(191, 'x') + "\""), std::string::npos);
  EXPECT_NE(j.find("\"fatal\": \"bad \\\"quote\\\"\\nline\",\n"), std::string::npos) << j;
  EXPECT_NE(j.find("\"msg\": \"FATAL: bad \\\"quote\\\"\\nline\""), std::string::npos);
  host_report_reset_for_tests();
}

TEST(CrashReport, DieFlushesReportsAndExitsWithOne) {
  // The regex requires the flush hook's output before the error line, so the hook runs first.
  EXPECT_EXIT(
      {
        host_report_set_exit_flush([] { fprintf(stderr, "flushed\n"); });
        Die("Could not allocate HUD layers");
      },
      ::testing::ExitedWithCode(1), "flushed\n(.|\n)*Error: Could not allocate HUD layers");
}
