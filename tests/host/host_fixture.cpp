/*
 * Gives the host file tests whole-file read and write helpers, seeded noise, and a reference
 * source that copies the test signature. SetUp makes a fresh temporary directory, moves into it
 * and installs an empty save folder and that source. TearDown undoes these steps and deletes the
 * directory.
 */
#include "host_fixture.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "host/save_file.h"
#include "records_fixture.h"

const uint8_t *TestRomReference(uint8_t *out) {
  memcpy(out, kTestSignature, kHovraSignatureSize);
  return out;
}

std::string NoiseBytes(int seed) {
  std::string s;
  // Each seed gives its own start state, so different seeds give different but repeatable bytes.
  uint32_t x = 0x9E3779B9u + 977u * (uint32_t)seed;
  for (int n = 0; n < 100; n++) {
    // An xorshift step; the top byte of each of the 100 states becomes one byte of the output.
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    s.push_back((char)(x >> 24));
  }
  return s;
}

std::string ReadText(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return "";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

bool FileExists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

void WriteText(const std::string &path, const std::string &content) {
  FILE *f = fopen(path.c_str(), "wb");
  // A failed ASSERT only returns from this helper, so the calling test goes on running.
  ASSERT_NE(f, nullptr) << path;
  fwrite(content.data(), 1, content.size(), f);
  fclose(f);
}

void HostFilesTest::SetUp() {
  char tmpl[] = "/tmp/hovra-host-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  ASSERT_TRUE(env_.chdir(dir_));
  char msg[64];
  HovraSaveApplyFolder("", msg, sizeof msg);
  HovraSaveSetReferenceSource(TestRomReference);
}

void HostFilesTest::TearDown() {
  FaultUninstall();
  HovraSaveSetReferenceSource(nullptr);
  HovraSaveSetPageRom("");
  env_.restore();
  // Restoring owner permissions first lets rm delete entries a test made unreadable or unwritable.
  std::string cmd = "chmod -R u+rwx '" + dir_ + "' && rm -rf '" + dir_ + "'";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir_.c_str());
}

