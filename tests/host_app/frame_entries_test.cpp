// The game frame entries over the fixture ROM in this process: boot, the interrupt-driven
// frame, the line drawer with HDMA and the raster interrupt; the HDMA walker, the interrupt
// frame and the HUD-layer flags.
#include <gtest/gtest.h>
#include <string.h>

#include "host/frame_entries.h"
#include "host/host_app.h"
#include "hw/dma.h"
#include "hw/ppu.h"
#include "hw/snes.h"
#include "runtime/bus.h"
#include "runtime/cpu_context.h"
#include "runtime/frame_driver.h"
#include "runtime/rtl_game.h"
#include "tests/host_app/app_fixture.h"

struct FrameEntriesTest : ::testing::Test {
  std::vector<uint8_t> rom = app_fixture_rom();
  void SetUp() override {
    HovraFrameEntriesResetForTests();
    HovraSetLayers(nullptr);
    HovraSetRecords(nullptr);
    RtlRegisterGame(&kHovraGameInfo);
    ASSERT_NE(SnesInit(rom.data(), rom.size()), nullptr);
    memset(g_hovra_frame_buffer, 0, sizeof g_hovra_frame_buffer);
    PpuBeginDrawing(g_ppu, g_hovra_frame_buffer, 1024, 1);
  }
  void TearDown() override {
    HovraFrameEntriesResetForTests();
    RtlRegisterGame(nullptr);
    snes_free(g_snes);
    g_snes = nullptr;
  }
  static uint32_t px(int x, int row) { return g_hovra_frame_buffer[row * 256 + x] & 0xFFFFFF; }
};

TEST_F(FrameEntriesTest, FirstStepBootsLaterStepsRunNmiAndOnePass) {
  RtlRunFrame(0);
  EXPECT_EQ(g_ram[0x100], 0) << "the first step only boots";
  EXPECT_EQ(g_ram[0x51], 0);
  for (int frame = 1; frame <= 3; frame++) {
    RtlRunFrame(0);
    EXPECT_EQ(g_ram[0x100], frame);
    EXPECT_EQ(g_ram[0x51], frame) << "one NMI per step";
    EXPECT_EQ(g_ram[0x40], 0);
  }
}

TEST_F(FrameEntriesTest, DrawRunsHdmaAndTheRasterInterrupt) {
  RtlRunFrame(0);
  RtlRunFrame(0);
  HovraDrawPpuFrame();
  const uint32_t bright = px(10, 0), dim = px(10, 64);
  EXPECT_EQ(bright & 0xFF00FF, 0u);
  EXPECT_GT((bright >> 8) & 0xFF, 0xF0u);
  EXPECT_EQ(px(200, 63), bright);
  EXPECT_LT((dim >> 8) & 0xFF, (bright >> 8) & 0xFF);
  EXPECT_EQ(px(10, 127), dim);
  EXPECT_EQ(px(10, 128), bright);
  EXPECT_EQ(px(10, kFixtureIrqLine - 1), bright);
  EXPECT_EQ(px(10, kFixtureIrqLine) & 0xFFFF, 0u) << "red from the line after the IRQ line";
  EXPECT_GT(px(10, kFixtureIrqLine) >> 16, 0xF0u);
  EXPECT_TRUE(g_snes->timing.hdma_beam_off == 0) << "beam-driven HDMA restored";
}
