// What a case changes of the process's environment and working folder, put back when the guard
// goes: at the end of the case (a local) or of the fixture (a member), and so also when an
// assertion ends the case early. Each variable gets back the value, or the absence, it had when
// the guard first changed it; the folder is the one the process was in at the guard's first
// chdir. Cases of one program share a process and run in any order (--gtest_shuffle): a case
// sets what it needs through a guard and leaves nothing for the next.
#pragma once
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

struct EnvGuard {
  EnvGuard() = default;
  EnvGuard(const EnvGuard &) = delete;
  EnvGuard &operator=(const EnvGuard &) = delete;
  ~EnvGuard() { restore(); }

  // value null: the variable is removed.
  void set(const char *name, const char *value) {
    remember(name);
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  void set(const char *name, const std::string &value) { set(name, value.c_str()); }
  void unset(const char *name) { set(name, nullptr); }

  // True when the process is now in dir.
  bool chdir(const char *dir) {
    if (!moved_) {
      char here[PATH_MAX];
      if (!getcwd(here, sizeof here)) return false;
      cwd_ = here;
      moved_ = true;
    }
    return ::chdir(dir) == 0;
  }
  bool chdir(const std::string &dir) { return chdir(dir.c_str()); }

  // Puts everything back now (a fixture's TearDown before it removes its folder); the guard can
  // be used again afterwards.
  void restore() {
    for (size_t i = saved_.size(); i-- > 0;) {
      const Saved &s = saved_[i];
      if (s.had) setenv(s.name.c_str(), s.value.c_str(), 1);
      else unsetenv(s.name.c_str());
    }
    saved_.clear();
    if (moved_) {
      moved_ = false;
      EXPECT_EQ(::chdir(cwd_.c_str()), 0) << "back to " << cwd_;
    }
  }

 private:
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  void remember(const char *name) {
    for (const Saved &s : saved_)
      if (s.name == name) return;
    const char *now = getenv(name);
    saved_.push_back({name, now != nullptr, now ? now : ""});
  }
  std::vector<Saved> saved_;
  std::string cwd_;
  bool moved_ = false;
};
