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

#include "host/frame_entries.h"
#include "host/host_app.h"
#include "host/rom_resolve.h"
#include "launcher/patch/rom_hash.h"

static void put(std::vector<uint8_t> &rom, uint8_t bank, uint16_t addr, std::initializer_list<uint8_t> bytes) {
  size_t off = (size_t)bank * 0x8000 + (size_t)(addr - 0x8000);
  for (uint8_t b : bytes) rom[off++] = b;
}

std::vector<uint8_t> app_fixture_rom(void) {
  std::vector<uint8_t> rom(0x80000, 0x00);
  // Reset: native mode, stack, the picture set up in bank $01, then the main loop.
  put(rom, 0x00, 0x8000, {
                             0x78, 0x18, 0xFB,                    // SEI; CLC; XCE
                             0xC2, 0x30, 0xA2, 0xFF, 0x01, 0x9A,  // REP #$30; LDX #$01FF; TXS
                             0xE2, 0x30,                          // SEP #$30
                             0x22, 0x00, 0x80, 0x01,              // JSL $018000
                             0x4C, 0x3A, 0x80,                    // JMP $803A
                         });
  // The set-up: the backdrop only, INIDISP and HDMAEN shadows, HDMA channel 7 to INIDISP from
  // the table at $00:9000, the raster split's address ($9010) in the game's IRQ pointer (DP
  // $41) and its line in VTIME, with the V-count interrupt on.
  put(rom, 0x01, 0x8000, {
                             0x9C, 0x2C, 0x21,                    // STZ $212C
                             0xA9, 0x0F, 0x85, 0x5D,              // LDA #$0F; STA $5D
                             0x8D, 0x00, 0x21,                    // STA $2100
                             0xA9, 0x80, 0x85, 0x5E,              // LDA #$80; STA $5E
                             0x9C, 0x70, 0x43, 0x9C, 0x71, 0x43,  // STZ $4370; STZ $4371
                             0x9C, 0x72, 0x43,                    // STZ $4372
                             0xA9, 0x90, 0x8D, 0x73, 0x43,        // LDA #$90; STA $4373
                             0x9C, 0x74, 0x43,                    // STZ $4374
                             0xA9, 0x10, 0x85, 0x41,              // LDA #$10; STA $41
                             0xA9, 0x90, 0x85, 0x42,              // LDA #$90; STA $42
                             0xA9, kFixtureIrqLine, 0x8D, 0x09, 0x42,  // LDA #line; STA $4209
                             0x9C, 0x0A, 0x42,                    // STZ $420A
                             0xA9, 0xA1, 0x8D, 0x00, 0x42,        // LDA #$A1; STA $4200
                             0x6B,                                // RTL
                         });
  // Main loop: count the pass (also into battery RAM byte 0, the NMI's frame counter into byte
  // 1, the MSU-1's first identification letter into byte 2), green backdrop, HDMA channel 7 and the V-count interrupt on again (the game's V-blank
  // services turn channels 4-7 off without a Mode 7 view, and its interrupt set-up for layout
  // 0 leaves only the NMI and the joypad read on), handshake cleared.
  put(rom, 0x00, 0x803A, {
                             0xEE, 0x00, 0x01,                    // INC $0100
                             0xAD, 0x00, 0x01, 0x8F, 0x00, 0x00, 0x70,  // LDA $0100; STA $700000
                             0xA5, 0x51, 0x8F, 0x01, 0x00, 0x70,  // LDA $51; STA $700001
                             0xAD, 0x02, 0x20, 0x8F, 0x02, 0x00, 0x70,  // LDA $2002; STA $700002
                             0x9C, 0x21, 0x21,                    // STZ $2121
                             0xA9, 0xE0, 0x8D, 0x22, 0x21,        // LDA #$E0; STA $2122
                             0xA9, 0x03, 0x8D, 0x22, 0x21,        // LDA #$03; STA $2122
                             0xA9, 0x80, 0x8D, 0x0C, 0x42,        // LDA #$80; STA $420C
                             0xA9, 0xA1, 0x8D, 0x00, 0x42,        // LDA #$A1; STA $4200
                             0x64, 0x40,                          // STZ $40
                             0x4C, 0x3A, 0x80,                    // JMP $803A
                         });
  // The raster split the game's IRQ handler ($8601, 8-bit A, 16-bit index) jumps to: red
  // backdrop, then the handler's pushes pulled back (DB, X, A) and RTI.
  put(rom, 0x00, 0x9010, {
                             0x9C, 0x21, 0x21,                    // STZ $2121
                             0xA9, 0x1F, 0x8D, 0x22, 0x21,        // LDA #$1F; STA $2122
                             0x9C, 0x22, 0x21,                    // STZ $2122
                             0xAB, 0xFA, 0x68, 0x40,              // PLB; PLX; PLA; RTI
                         });
  // HDMA table: 64 lines at 15, 64 at 7, then 15.
  put(rom, 0x00, 0x9000, {0x40, 0x0F, 0x40, 0x07, 0x01, 0x0F, 0x00});
  // Header: LoROM, 2 KiB battery RAM, reset vector $8000.
  uint8_t *h = rom.data() + 0x7FC0;
  memset(h, ' ', 21);
  memcpy(h, "HOST FIXTURE", 12);
  h[21] = 0x20;
  h[22] = 0x02;
  h[23] = 0x09;
  h[24] = 0x01;
  h[25] = 0x01;
  h[26] = 0x01;
  h[28] = 0xCB;
  h[29] = 0xED;
  h[30] = 0x34;
  h[31] = 0x12;
  h[0x3C] = 0x00;
  h[0x3D] = 0x80;
  return rom;
}

void sha256_of(const std::vector<uint8_t> &bytes, uint8_t out[32]) { panekit_sha256_compute(bytes.data(), bytes.size(), out); }

std::vector<uint8_t> read_bytes(const std::string &path) {
  std::vector<uint8_t> out;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

static void remove_tree(const std::string &path) {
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
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    // No desktop pieces of the machine running the tests take part.
    unsetenv("LUMACART_MAX_FRAMES");
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    for (const auto &e : env) {
      if (e.second) setenv(e.first.c_str(), e.second, 1);
      else unsetenv(e.first.c_str());
    }
    HovraSetExpectedRomSha256ForTests(digest);
    HovraFrameEntriesResetForTests();
    lumacart_set_rom_cache_path_for_tests((dir + "/resolver_rom.cfg").c_str());
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int rc = HovraMain((int)args.size(), argv.data());
    fflush(stdout);
    fflush(stderr);
    SDL_Quit();
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::vector<uint8_t> out = read_bytes(log);
  result.output.assign(out.begin(), out.end());
  return result;
}

// Inflates the stored blocks of the host's PNGs (no compression, filter 0 rows).
bool decode_host_png(const std::vector<uint8_t> &f, RgbImage *out) {
  if (f.size() < 8 || memcmp(f.data(), "\x89PNG\r\n\x1a\n", 8) != 0) return false;
  size_t pos = 8;
  std::vector<uint8_t> z;
  auto be32 = [&](size_t at) { return (uint32_t)f[at] << 24 | (uint32_t)f[at + 1] << 16 | (uint32_t)f[at + 2] << 8 | f[at + 3]; };
  while (pos + 12 <= f.size()) {
    uint32_t len = be32(pos);
    std::string type((const char *)&f[pos + 4], 4);
    if (pos + 12 + len > f.size()) return false;
    const uint8_t *data = &f[pos + 8];
    if (panekit_crc32_compute(&f[pos + 4], len + 4) != be32(pos + 8 + len)) return false;
    if (type == "IHDR") {
      out->width = (int)be32(pos + 8);
      out->height = (int)be32(pos + 12);
      if (data[8] != 8 || data[9] != 2) return false;
    } else if (type == "IDAT") {
      z.insert(z.end(), data, data + len);
    }
    pos += 12 + len;
  }
  std::vector<uint8_t> raw;
  size_t zp = 2;
  for (;;) {
    if (zp + 5 > z.size()) return false;
    const bool final = z[zp] & 1;
    if ((z[zp] >> 1) != 0) return false;  // stored blocks only
    const size_t len = z[zp + 1] | (z[zp + 2] << 8);
    zp += 5;
    if (zp + len > z.size()) return false;
    raw.insert(raw.end(), z.begin() + (long)zp, z.begin() + (long)(zp + len));
    zp += len;
    if (final) break;
  }
  const size_t row = (size_t)out->width * 3 + 1;
  if (raw.size() != row * (size_t)out->height) return false;
  out->rgb.clear();
  for (int y = 0; y < out->height; y++) {
    if (raw[y * row] != 0) return false;
    out->rgb.insert(out->rgb.end(), raw.begin() + (long)(y * row + 1), raw.begin() + (long)((y + 1) * row));
  }
  return true;
}
