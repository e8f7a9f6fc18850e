/*
 * Supports the end-to-end tests of the host program with small helpers (hashing, counting, file
 * reading), a per-test scratch directory and a runner. `run` forks a child that sends its output
 * to `run.log`, resets the environment, SDL and the program's test hooks, calls `HovraMain` and
 * exits with its code. The parent then collects the exit status, the log and the message boxes
 * recorded in `boxes.log`. `decode_host_png` reads back screenshots built only from stored deflate
 * blocks. `SetUp` must run before the other methods because they all build paths from `dir`.
 */
#include "tests/host_app/app_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL3/SDL.h>

#include "base/rom_hash.h"
#include "host/frame_entries.h"
#include "host/host_app.h"
#include "host/rom_resolve.h"
#include "runtime/bridge_bus.h"


void sha256_of(const std::vector<uint8_t> &bytes, uint8_t out[32]) { panekit_sha256_compute(bytes.data(), bytes.size(), out); }

int count_of(const std::string &text, const std::string &needle) {
  int n = 0;
  // The search restarts one past each match, so "aa" is found twice in "aaa"; an empty needle
  // matches at every position, giving `text.size() + 1`.
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) n++;
  return n;
}

std::vector<uint8_t> read_bytes(const std::string &path) {
  std::vector<uint8_t> out;
  FILE *f = fopen(path.c_str(), "rb");
  // A file that cannot be opened yields the same empty vector as an empty file.
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

// Where the child's message boxes are written (its own copy of this string).
static std::string g_box_log;

static void record_box(uint32_t flags, const char *title, const char *text, SDL_Window *) {
  // The file is opened in append mode, so every box shown during one run ends up as its own line.
  FILE *f = fopen(g_box_log.c_str(), "a");
  if (!f) return;
  const char *kind = (flags & SDL_MESSAGEBOX_ERROR) ? "error" : (flags & SDL_MESSAGEBOX_WARNING) ? "warning" : "information";
  fprintf(f, "[%s] %s: %s\n", kind, title, text);
  fclose(f);
}

static void remove_tree(const std::string &path) {
  // This recurses into anything that opens as a directory and unlinks everything else.
  if (DIR *d = opendir(path.c_str())) {
    while (dirent *e = readdir(d)) {
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
      remove_tree(path + "/" + e->d_name);
    }
    closedir(d);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

void AppTest::SetUp() {
  // `mkdtemp` replaces the six X characters in place, so `tmpl` then holds the new directory's
  // name.
  char tmpl[] = "/tmp/hovra_app_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir = tmpl;
  support = dir + "/HovraZevaze";
  mkdir(support.c_str(), 0755);
}

void AppTest::TearDown() { remove_tree(dir); }

std::string AppTest::write_file(const std::string &name, const std::vector<uint8_t> &bytes) {
  std::string path = dir + "/" + name;
  FILE *f = fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f) {
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return path;
}

void AppTest::write_support_file(const std::string &name, const std::string &text) {
  FILE *f = fopen((support + "/" + name).c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);
}

std::string AppTest::read_support_file(const std::string &name) {
  std::vector<uint8_t> b = read_bytes(support + "/" + name);
  return std::string(b.begin(), b.end());
}

bool AppTest::support_file_exists(const std::string &name) { return access((support + "/" + name).c_str(), F_OK) == 0; }

AppRun AppTest::run(const std::vector<std::string> &args, const std::vector<std::pair<std::string, const char *>> &env,
                    const uint8_t *digest) {
  AppRun result;
  const std::string log = dir + "/run.log";
  g_box_log = dir + "/boxes.log";
  // Removing the old `boxes.log` means a run that shows no box reads back as empty, rather than as
  // boxes from an earlier run.
  unlink(g_box_log.c_str());
  // Flushing before `fork` keeps the parent's buffered output from being written a second time by
  // the child.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    // With `XDG_DATA_HOME` set to `dir`, the program's support directory becomes `support`, the
    // folder made in `SetUp`.
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    // No desktop pieces of the machine running the tests take part.
    unsetenv("LUMACART_MAX_FRAMES");
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    // The test's own changes are applied after the defaults, so they can restore or override them;
    // a null value unsets the variable.
    for (const auto &e : env) {
      if (e.second) setenv(e.first.c_str(), e.second, 1);
      else unsetenv(e.first.c_str());
    }
    // What the parent's earlier tests left of SDL (hints, audio streams, subsystems) is not
    // this run's: the program starts on SDL as a new process would.
    SDL_Quit();
    interp_bridge_env_reset_for_tests();  // the switches of this run's environment
    HovraSetExpectedRomSha256ForTests(digest);
    HovraFrameEntriesResetForTests();
    lumacart_set_rom_cache_path_for_tests((dir + "/resolver_rom.cfg").c_str());
    g_hovra_message_box = record_box;
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int rc = HovraMain((int)args.size(), argv.data());
    fflush(stdout);
    fflush(stderr);
    SDL_Quit();
    // `_exit` ends the child without running the test binary's exit handlers and static
    // destructors.
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports 128 plus the signal number, so `SIGSEGV` (11) becomes 139.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::vector<uint8_t> out = read_bytes(log);
  result.output.assign(out.begin(), out.end());
  std::vector<uint8_t> boxes = read_bytes(g_box_log);
  result.boxes.assign(boxes.begin(), boxes.end());
  return result;
}

// Inflates the stored blocks of the host's PNGs (no compression, filter 0 rows).
bool decode_host_png(const std::vector<uint8_t> &f, RgbImage *out) {
  if (f.size() < 8 || memcmp(f.data(), "\x89PNG\r\n\x1a\n", 8) != 0) return false;
  size_t pos = 8;
  std::vector<uint8_t> z;
  auto be32 = [&](size_t at) { return (uint32_t)f[at] << 24 | (uint32_t)f[at + 1] << 16 | (uint32_t)f[at + 2] << 8 | f[at + 3]; };
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC over the type and
  // data, which is 12 bytes plus `len`.
  while (pos + 12 <= f.size()) {
    uint32_t len = be32(pos);
    std::string type((const char *)&f[pos + 4], 4);
    if (pos + 12 + len > f.size()) return false;
    const uint8_t *data = &f[pos + 8];
    if (panekit_crc32_compute(&f[pos + 4], len + 4) != be32(pos + 8 + len)) return false;
    if (type == "IHDR") {
      out->width = (int)be32(pos + 8);
      out->height = (int)be32(pos + 12);
      // Only 8-bit samples of colour type 2 (RGB without alpha) are accepted.
      if (data[8] != 8 || data[9] != 2) return false;
    } else if (type == "IDAT") {
      z.insert(z.end(), data, data + len);
    }
    pos += 12 + len;
  }
  std::vector<uint8_t> raw;
  // Skips the 2-byte zlib header; the Adler-32 trailer is never read.
  size_t zp = 2;
  for (;;) {
    if (zp + 5 > z.size()) return false;
    const bool final = z[zp] & 1;
    // Bit 0 is BFINAL; shifting it out must leave zero, meaning block type 00 (stored). The length
    // follows little-endian, then its 2-byte complement, for 5 header bytes in all.
    if ((z[zp] >> 1) != 0) return false;  // stored blocks only
    const size_t len = z[zp + 1] | (z[zp + 2] << 8);
    zp += 5;
    if (zp + len > z.size()) return false;
    raw.insert(raw.end(), z.begin() + (long)zp, z.begin() + (long)(zp + len));
    zp += len;
    if (final) break;
  }
  // A row is one filter byte plus 3 bytes per pixel: 256 pixels wide gives 769 bytes, and 224 rows
  // give 172256.
  const size_t row = (size_t)out->width * 3 + 1;
  if (raw.size() != row * (size_t)out->height) return false;
  out->rgb.clear();
  for (int y = 0; y < out->height; y++) {
    // Only filter type 0 (None) is accepted, so each row's bytes are copied as they stand.
    if (raw[y * row] != 0) return false;
    out->rgb.insert(out->rgb.end(), raw.begin() + (long)(y * row + 1), raw.begin() + (long)((y + 1) * row));
  }
  return true;
}
