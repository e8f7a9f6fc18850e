// Runs the host program in a child process over a synthetic ROM: a 512 KiB LoROM image whose
// reset code sets up channel 7 of HDMA (brightness 15, 7, 15 down the picture) and the game's
// raster interrupt (line 150), whose main loop at $00:803A counts its passes at $0100, sets a
// green backdrop and clears the frame handshake, and whose raster split at $00:9010 (reached
// by the game's own IRQ handler through its pointer at DP $41) turns the backdrop red. The
// game's own NMI handler and V-blank services run on it unchanged (work RAM asks them for
// nothing). The test declares the image's digest.
#pragma once
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/host_fixture_rom.h"

struct AppRun {
  int status = -1;
  std::string output;  // standard error and standard output together
  std::string boxes;   // the message boxes shown, one line each: "[error] Title: text"
};

// The fixture's ROM image.
inline std::vector<uint8_t> app_fixture_rom(void) { return host_fixture_rom(); }

// A scratch directory per test, used as XDG_DATA_HOME (the application-support directory is
// its HovraZevaze folder) and for ROM files.
struct AppTest : ::testing::Test {
  std::string dir;
  std::string support;  // the application-support directory
  void SetUp() override;
  void TearDown() override;
  std::string write_file(const std::string &name, const std::vector<uint8_t> &bytes);
  void write_support_file(const std::string &name, const std::string &text);
  std::string read_support_file(const std::string &name);
  bool support_file_exists(const std::string &name);
  // Runs HovraMain(args) in a child with the environment changes (value null = unset) and the
  // declared digest (null: the real one). Its message boxes are recorded, not shown.
  AppRun run(const std::vector<std::string> &args, const std::vector<std::pair<std::string, const char *>> &env,
             const uint8_t *digest);
};

void sha256_of(const std::vector<uint8_t> &bytes, uint8_t out[32]);
// How often needle stands in text (overlapping places counted).
int count_of(const std::string &text, const std::string &needle);

// A decoded screenshot (stored-deflate PNGs as the host writes them): RGB rows.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(int x, int y) const {
    const uint8_t *p = &rgb[((size_t)y * width + x) * 3];
    return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
  }
};
bool decode_host_png(const std::vector<uint8_t> &file, RgbImage *out);
std::vector<uint8_t> read_bytes(const std::string &path);
