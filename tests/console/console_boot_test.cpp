// The console as a program of its own: this test program links the shared services, the
// runtime, the console hardware, the coprocessors and the game's routines, and no host. It
// boots a synthetic cartridge, plays a few frames through the frame driver, and checks what
// the runtime asks of a host through its services table: nothing until one is installed, and
// every report once one is.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "hw/apu.h"
#include "hw/dma.h"
#include "hw/rom_fixture.h"
#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/frame_driver.h"
#include "runtime/interp_bridge.h"
#include "runtime/rtl_game.h"
#include "runtime/rtl_links.h"

namespace {

// The cartridge's program at $00:8000: count the passes at $0010, start one general DMA
// (channel 0, 4 bytes from ROM $00:9000 to work RAM through WMDATA), write sound port 0,
// clear the poll byte $0040, wait.
enum : uint16_t { kProgram = 0x8000, kWait = 0x8034 };
const uint8_t kCode[] = {
    0xE6, 0x10,                    // $8000: INC $10
    0x9C, 0x81, 0x21,              // STZ $2181 (WRAM address $7E:0100)
    0xA9, 0x01, 0x8D, 0x82, 0x21,  // LDA #$01 STA $2182
    0x9C, 0x83, 0x21,              // STZ $2183
    0x9C, 0x00, 0x43,              // STZ $4300 (A to B, one register)
    0xA9, 0x80, 0x8D, 0x01, 0x43,  // LDA #$80 STA $4301 (WMDATA)
    0x9C, 0x02, 0x43,              // STZ $4302
    0xA9, 0x90, 0x8D, 0x03, 0x43,  // LDA #$90 STA $4303 (source $00:9000)
    0x9C, 0x04, 0x43,              // STZ $4304
    0xA9, 0x04, 0x8D, 0x05, 0x43,  // LDA #4 STA $4305
    0x9C, 0x06, 0x43,              // STZ $4306
    0xA9, 0x01, 0x8D, 0x0B, 0x42,  // LDA #1 STA $420B (start channel 0)
    0xA5, 0x10, 0x8D, 0x40, 0x21,  // LDA $10 STA $2140
    0x64, 0x40,                    // STZ $40
    0xA5, 0x40,                    // $8034 wait: LDA $40
    0xD0, 0xFC,                    // BNE wait
    0x80, 0xFE,                    // BRA *
};
static_assert(sizeof kCode == kWait - kProgram + 6, "the wait loop is the program's last six bytes");

void run_cartridge(void) {
  g_cpu.flag_e = 0;
  g_cpu.flag_m = g_cpu.flag_x = 1;
  g_cpu.s = 0x01FF;
  g_cpu.d = 0;
  g_cpu.db = 0;
  g_cpu.pb = 0;
  g_ram[0x40] = 1;
  interp_bridge_run_scheduler(&g_cpu, kProgram, kWait, 0x000040);
}

std::vector<uint8_t> cartridge(void) {
  RomHeaderSpec spec;
  spec.title = "CONSOLE BOOT TEST";
  std::vector<uint8_t> rom = rom_image(0x20000, 0x7FC0, spec);
  memcpy(&rom[0], kCode, sizeof kCode);
  const uint8_t data[4] = {0x3C, 0xA5, 0x5A, 0xC3};
  memcpy(&rom[0x1000], data, sizeof data);
  return rom;
}

// A host that records what the runtime reports.
struct Reports {
  int locks, unlocks, depth, max_depth;
  int guest_syncs_at_frame_end, port_writes, runahead_asks;
  int dma_records, dma_bytes;
  int frame_snapshots, last_snapshot;
  uint8_t last_port_value;
} g_seen;

void lock(void) {
  g_seen.locks++;
  if (++g_seen.depth > g_seen.max_depth) g_seen.max_depth = g_seen.depth;
}
void unlock(void) {
  g_seen.unlocks++;
  g_seen.depth--;
}
void guest_sync(int frame_boundary, uint64_t) { g_seen.guest_syncs_at_frame_end += frame_boundary; }
void port_write(uint8_t port, uint8_t value) {
  if (port == 0) g_seen.port_writes++, g_seen.last_port_value = value;
}
int runahead(void) {
  g_seen.runahead_asks++;
  return 0;
}
void dma(int channel, int from_b, uint8_t, uint16_t, uint8_t, uint16_t count) {
  if (channel == 0 && !from_b) g_seen.dma_records++, g_seen.dma_bytes += count;
}
void snapshot(int frame) {
  g_seen.frame_snapshots++;
  g_seen.last_snapshot = frame;
}

struct ConsoleBoot : ::testing::Test {
  RtlGameInfo game = {};
  std::vector<uint8_t> rom = cartridge();
  Snes *snes = nullptr;
  void SetUp() override {
    g_seen = {};
    RtlSetHostServices(nullptr);
    rtl_frame_driver_reset_for_tests();
    game.title = "console";
    game.run_one_frame = run_cartridge;
    RtlRegisterGame(&game);
    snes = SnesInit(rom.data(), rom.size());
    ASSERT_NE(snes, nullptr);
  }
  void TearDown() override {
    RtlSetHostServices(nullptr);
    rtl_frame_driver_reset_for_tests();
    RtlRegisterGame(nullptr);
    g_snes = nullptr;
    snes_free(snes);
  }
  void play(int frames) {
    for (int i = 0; i < frames; i++) RtlRunFrame(0);
  }
};

TEST_F(ConsoleBoot, PlaysFramesWithoutAHost) {
  const int32_t start = snes_frame_counter;
  play(4);
  EXPECT_EQ(snes_frame_counter, start + 4);
  EXPECT_EQ(g_ram[0x10], 4) << "the cartridge's program ran once per frame";
  const uint8_t copied[4] = {0x3C, 0xA5, 0x5A, 0xC3};
  EXPECT_EQ(memcmp(&g_ram[0x100], copied, 4), 0) << "the cartridge's DMA reached work RAM";
  // The sound unit ran up to the last frame's guest-clock target.
  EXPECT_GE(g_snes->apu->apu_cycles, (uint64_t)(snes_frame_counter - 1) * kApuGuestCyclesPerFrame);
}

TEST_F(ConsoleBoot, TheInstalledHostHearsEveryReportAndNullEntriesKeepTheDefaults) {
  RtlHostServices host = {};
  host.RtlApuLock = lock;
  host.RtlApuUnlock = unlock;
  host.audio_trace_on_guest_sync = guest_sync;
  host.audio_trace_on_cpu_port_write = port_write;
  host.snes_runahead_active = runahead;
  host.ppudma_record_dma = dma;
  host.ppudma_frame_snapshot = snapshot;
  RtlSetHostServices(&host);
  const int32_t start = snes_frame_counter;
  play(3);
  EXPECT_GT(g_seen.locks, 0);
  EXPECT_EQ(g_seen.locks, g_seen.unlocks);
  EXPECT_EQ(g_seen.depth, 0);
  EXPECT_EQ(g_seen.guest_syncs_at_frame_end, 3);
  EXPECT_EQ(g_seen.port_writes, 3);
  EXPECT_EQ(g_seen.last_port_value, 3);
  EXPECT_EQ(g_seen.dma_records, 3);
  EXPECT_EQ(g_seen.dma_bytes, 12);
  EXPECT_EQ(g_seen.frame_snapshots, 3);
  EXPECT_EQ(g_seen.last_snapshot, start + 2);
  // The entries left null are the defaults, never null.
  EXPECT_NE(g_rtl_host.audio_trace_on_sample, nullptr);
  EXPECT_NE(g_rtl_host.rtl_spc_player_reset, nullptr);
  EXPECT_NE(g_rtl_host.host_report_breadcrumb, nullptr);

  // Null puts every default back: the host hears nothing more.
  RtlSetHostServices(nullptr);
  const Reports before = g_seen;
  play(2);
  EXPECT_EQ(g_seen.locks, before.locks);
  EXPECT_EQ(g_seen.frame_snapshots, before.frame_snapshots);
  EXPECT_EQ(g_ram[0x10], 5);
}

}  // namespace
