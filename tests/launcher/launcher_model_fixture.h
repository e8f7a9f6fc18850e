// Shared pieces of the launcher model tests: a temporary folder, synthetic media files, their
// digests, and a heap-allocated model (the record is large).
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <dirent.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/rom_hash.h"
#include "launcher/input/launcher_binds.h"
#include "launcher/model/launcher_model.h"
#include "tests/support/env_guard.h"

namespace lmtest {

struct ModelFree {
  void operator()(launcher_model *m) const { free(m); }
};
using ModelPtr = std::unique_ptr<launcher_model, ModelFree>;

inline ModelPtr new_model() {
  // Filled with a pattern so that a field init forgets to set shows up.
  launcher_model *m = (launcher_model *)malloc(sizeof(launcher_model));
  memset(m, 0xA5, sizeof *m);
  return ModelPtr(m);
}

// A synthetic ROM image: every byte derived from its offset and a seed.
inline std::vector<uint8_t> synthetic_rom(size_t size, uint8_t seed = 1) {
  std::vector<uint8_t> v(size);
  for (size_t i = 0; i < size; i++) v[i] = (uint8_t)((i * 31u + (i >> 9) + seed) & 0xFF);
  return v;
}

struct Digests {
  uint8_t sha256[1][32];
  char sha1[41];
  const char *sha1_list[1];
  uint32_t crc32;
};

// Digests of bytes [skip, end) of the image.
inline void digests_of(const std::vector<uint8_t> &data, size_t skip, Digests *d) {
  panekit_sha256_compute(data.data() + skip, data.size() - skip, d->sha256[0]);
  uint8_t sha1[20];
  panekit_sha1_compute(data.data() + skip, data.size() - skip, sha1);
  panekit_sha1_hex(sha1, d->sha1);
  d->sha1_list[0] = d->sha1;
  d->crc32 = panekit_crc32_compute(data.data() + skip, data.size() - skip);
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/hovra_lm_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Files the launcher keeps beside its executable go to a folder of this case's own.
    char exe_tmpl[] = "/tmp/hovra_lm_exe_XXXXXX";
    ASSERT_NE(mkdtemp(exe_tmpl), nullptr);
    exe_dir_ = exe_tmpl;
    g_launcher_executable_dir_override = exe_dir_.c_str();
    // The case runs in an empty folder of its own, which must still be empty at its end: a
    // file written "beside the program" (a config.ini by a relative name) would otherwise land
    // in whatever folder the test program was started from. A case that means to write there
    // moves into dir_ (env_.chdir).
    char cwd_tmpl[] = "/tmp/hovra_lm_cwd_XXXXXX";
    ASSERT_NE(mkdtemp(cwd_tmpl), nullptr);
    cwd_dir_ = cwd_tmpl;
    ASSERT_TRUE(env_.chdir(cwd_dir_));
  }
  void TearDown() override {
    env_.restore();
    g_launcher_executable_dir_override = nullptr;
    if (!cwd_dir_.empty()) {
      std::string left;
      if (DIR *d = opendir(cwd_dir_.c_str())) {
        while (const dirent *e = readdir(d))
          if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) left += std::string(" ") + e->d_name;
        closedir(d);
      }
      EXPECT_EQ(left, "") << "the case wrote into the folder it was run from";
    }
    std::string cmd = "rm -rf '" + dir_ + "' '" + exe_dir_ + "' '" + cwd_dir_ + "'";
    (void)system(cmd.c_str());
  }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }
  std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    std::string p = path(name);
    FILE *f = fopen(p.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return p;
  }
  std::string write_text(const std::string &name, const std::string &text) const {
    return write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::vector<uint8_t> read(const std::string &p) const {
    std::vector<uint8_t> v;
    FILE *f = fopen(p.c_str(), "rb");
    if (!f) return v;
    int c;
    while ((c = fgetc(f)) != EOF) v.push_back((uint8_t)c);
    fclose(f);
    return v;
  }
  bool exists(const std::string &p) const {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
  }
  // A 512 KiB synthetic ROM written as game.sfc, and the ROM's digests made the ones `host`
  // accepts; the ROM's path.
  std::string verified_rom(launcher_host_config *host, Digests *digests) const {
    const std::vector<uint8_t> bytes = synthetic_rom(512 * 1024);
    digests_of(bytes, 0, digests);
    const std::string rom = write("game.sfc", bytes);
    host->sha256_list = digests->sha256;
    host->sha1_hex_list = digests->sha1_list;
    return rom;
  }
  std::string dir_, exe_dir_, cwd_dir_;
  EnvGuard env_;  // the case's variables and working folder, put back at its end
};

// A model on the default console and the two binding paths in a temporary folder; the path
// globals the dispatch keeps are cleared afterwards.
class BindsDir : public TempDir {
 protected:
  ModelPtr m = new_model();
  std::string cfg, kb;
  void SetUp() override {
    TempDir::SetUp();
    cfg = path("config.ini");
    kb = path("keybinds.ini");
    launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    g_launcher_config_path = nullptr;
    g_launcher_keybinds_path = nullptr;
    TempDir::TearDown();
  }
};

}  // namespace lmtest
