// Shared set-up of the host file tests: a fresh temporary working directory per test, small
// file helpers, and a file-operations table that fails one chosen step.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "base/fileio.h"
#include "support/env_guard.h"
#include "support/file_faults.h"

std::string ReadText(const std::string &path);  // "" when missing
bool FileExists(const std::string &path);
void WriteText(const std::string &path, const std::string &content);
// The bytes of a buffer as a file's text, to write or compare with ReadText.
inline std::string Bytes(const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); }
// 100 bytes of noise, as a file picked by mistake would hold; the seed tells such files apart.
std::string NoiseBytes(int seed);
// The game's signature as the save page takes it once a ROM is known: the fixture saves' own.
const uint8_t *TestRomReference(uint8_t *out);

// Every test runs inside its own temporary directory (the working directory), removed after.
class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string dir_;
  EnvGuard env_;  // the working folder and the case's variables, put back at its end
};

// FaultInstall, FaultUninstall and FaultTriggered: tests/support/file_faults.h.
