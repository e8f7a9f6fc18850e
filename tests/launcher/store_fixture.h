// A fresh folder per test for the launcher's file stores, with whole-file helpers.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "support/env_guard.h"
#include "support/file_faults.h"

struct StoreDir : ::testing::Test {
  std::string dir;
  EnvGuard env;  // the case's variables and working folder, put back at its end
  void SetUp() override {
    char tmpl[] = "/tmp/hovra-store-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    env.restore();
    FaultUninstall();
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string at(const char *name) const { return dir + "/" + name; }
  static std::string read(const std::string &path) { return FaultReadFile(path); }
  static void write(const std::string &path, const std::string &text) { FaultWriteFile(path, text); }
  static bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }
  static int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }
};
