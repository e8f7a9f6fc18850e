// The game frame entries over the fixture ROM in this process: boot, the interrupt-driven
// frame, the line drawer with HDMA and the raster interrupt; the HDMA walker, the interrupt
// frame and the HUD-layer flags.
#include <gtest/gtest.h>
#include <stdlib.h>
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


// The game's description names the host's two frame entries and fills no other hook.
TEST(HovraGameInfo, NamesTheFrameEntriesAndFillsOnlyItsSlots) {
  const RtlGameInfo &g = kHovraGameInfo;
  EXPECT_STREQ(g.title, "hovra");
  EXPECT_STREQ(g.save_prefix, "save");
  EXPECT_EQ(g.run_one_frame, HovraRunOneFrameOfGame);
  EXPECT_EQ(g.draw_ppu_frame, HovraDrawPpuFrame);
  EXPECT_EQ(g.on_rom_loaded, nullptr);
  EXPECT_EQ(g.save_extra, nullptr);
  EXPECT_EQ(g.load_extra, nullptr);
  EXPECT_EQ(g.after_load, nullptr);
  EXPECT_EQ(g.tier2_capture_default, 0u);
  EXPECT_EQ(g.min_snapshot_version, 0u);
  EXPECT_EQ(g.rollback_extra_bound, nullptr);
  EXPECT_EQ(g.rollback_save_extra, nullptr);
  EXPECT_EQ(g.rollback_load_extra, nullptr);
}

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

// The widescreen vehicles are prepared with the cartridge's real ROM size: a shorter image
// (accepted unverified in a bounded or headless run) keeps them inactive instead of being read
// past its end.
TEST_F(FrameEntriesTest, VehiclesArePreparedWithTheRealRomSize) {
  HovraLayers *layers = (HovraLayers *)calloc(1, sizeof(HovraLayers));
  for (size_t size : {(size_t)0x80000, (size_t)0x40000}) {
    SCOPED_TRACE(size);
    snes_free(g_snes);
    g_snes = nullptr;
    HovraFrameEntriesResetForTests();
    std::vector<uint8_t> image(rom.begin(), rom.begin() + (ptrdiff_t)size);
    ASSERT_NE(SnesInit(image.data(), image.size()), nullptr);
    PpuBeginDrawing(g_ppu, g_hovra_frame_buffer, 1024, 1);
    HovraSetLayers(layers);
    RtlRunFrame(0);  // boot
    g_ram[0x54] = 2, g_ram[0x55] = 3, g_ram[0x5C] = 1, g_ram[0x5F] = 4, g_ram[0x50] = 1, g_ram[0xC3] = 0;
    RtlRunFrame(0);
    EXPECT_EQ(layers->vehicles.active, size == 0x80000 ? 1 : 0);
  }
  HovraSetLayers(nullptr);
  free(layers);
}

// The interrupt frame: PB (native mode), $0000, P through the bus, S wrapping in 16 bits.
TEST_F(FrameEntriesTest, InterruptFramePushesPbReturnAndFlags) {
  g_cpu.s = 0x0001;
  g_cpu.pb = 0x12;
  g_cpu.flag_e = 0;
  g_cpu.flag_n = 1, g_cpu.flag_v = 0, g_cpu.flag_m = 1, g_cpu.flag_x = 0;
  g_cpu.flag_d = 0, g_cpu.flag_i = 1, g_cpu.flag_z = 0, g_cpu.flag_c = 1;
  HovraPushInterruptFrame();
  EXPECT_EQ(g_cpu.s, 0xFFFD);
  EXPECT_EQ(g_ram[0x0001], 0x12);
  EXPECT_EQ(g_ram[0x0000], 0x00);
  EXPECT_EQ(g_cpu.p, 0xA5);
  g_cpu.flag_e = 1;
  g_cpu.s = 0x01FF;
  HovraPushInterruptFrame();
  EXPECT_EQ(g_cpu.s, 0x01FC) << "no PB in emulation mode";
}

// HDMA walker: sources in work RAM and ROM, repeat and non-repeat headers, pointers that
// leave both.
TEST_F(FrameEntriesTest, HdmaWalkerSourcesAndHeaders) {
  EXPECT_EQ(SimpleHdma_SourcePtr(0x7E1000), g_ram + 0x1000);
  EXPECT_EQ(SimpleHdma_SourcePtr(0x801000), g_ram + 0x1000);
  EXPECT_EQ(SimpleHdma_SourcePtr(0x7F0010), g_ram + 0x10010);
  EXPECT_EQ(*SimpleHdma_SourcePtr(0x809000), 0x40) << "the ROM's table";
  // Channel 2 from $7E:1000 to COLDATA-free register $2132... use BG1HOFS? No: INIDISP, mode 0.
  struct Case {
    uint8_t header;
    int transfers_in_three_lines;
  } cases[] = {{0x03, 1}, {0x83, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.header);
    g_ram[0x1000] = c.header;
    for (int i = 0; i < 3; i++) g_ram[0x1001 + i] = (uint8_t)(1 + i);
    g_ram[0x1004] = 0;
    g_dma->channel[2].a_bank = 0x7E;
    g_dma->channel[2].a_addr = 0x1000;
    g_dma->channel[2].b_addr = 0x00;
    g_dma->channel[2].mode = 0;
    g_dma->channel[2].indirect = 0;
    dma_startDma(g_dma, 0x04, true);
    SimpleHdma w;
    SimpleHdma_Init(&w, 2);
    ASSERT_EQ(w.table, g_ram + 0x1000);
    int transfers = 0;
    for (int line = 0; line < 3; line++) {
      g_ppu->regs.inidisp = 0xEE;
      SimpleHdma_DoLine(&w);
      if (g_ppu->regs.inidisp != 0xEE) transfers++;
    }
    EXPECT_EQ(transfers, c.transfers_in_three_lines);
  }
  SimpleHdma w = {};
  w.table = g_ram + sizeof g_ram - 1;
  w.counter = 0;
  g_ram[sizeof g_ram - 1] = 0x01;  // a header whose data byte lies past work RAM
  SimpleHdma_DoLine(&w);
  EXPECT_EQ(w.table, nullptr) << "a walker that leaves work RAM ends";
  dma_startDma(g_dma, 0x00, true);
  SimpleHdma_Init(&w, 2);
  EXPECT_EQ(w.table, nullptr) << "a channel HDMAEN leaves off is inactive";
}

TEST(LayerFlags, DerivedFromGameState) {
  static uint8_t wram[0x200];
  struct Case {
    uint8_t layout, matrix, mode, sub, step, oam, status, race, cell;
    uint8_t f[8];
  } cases[] = {
      {1, 1, 0, 2, 0, 1, 0, 0, 0, {1, 0, 0, 0, 0, 1, 0, 0}},    // title-like screen with the Mode 7 matrix
      {1, 0, 3, 5, 0, 0, 0, 0, 0, {1, 0, 1, 0, 1, 1, 0, 1}},    // mode 3 screen
      {2, 0, 2, 1, 0, 0, 0, 0, 0, {1, 0, 1, 1, 0, 0, 0, 1}},    // race start
      {1, 0, 2, 3, 0, 1, 4, 64, 7, {1, 1, 0, 0, 0, 0, 1, 1}},   // race, status 64
      {1, 0, 2, 3, 0, 1, 4, 17, 0, {1, 0, 0, 0, 1, 0, 0, 1}},   // race, status 17
      {1, 0, 2, 3, 0, 0, 4, 5, 0, {0, 0, 1, 0, 0, 0, 0, 0}},    // an unknown status
      {1, 0, 4, 0, 0, 0, 0, 0, 0, {0, 0, 1, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << (int)c.mode << " sub " << (int)c.sub << " race " << (int)c.race);
    memset(wram, 0, sizeof wram);
    wram[0x5C] = c.layout, wram[0x81] = c.matrix, wram[0x54] = c.mode, wram[0x55] = c.sub, wram[0x56] = c.step;
    wram[0x50] = c.oam, wram[0x5F] = c.status, wram[0xC3] = c.race, wram[0xCF] = c.cell;
    HovraLayerFlags f = HovraComputeLayerFlags(wram);
    const uint8_t got[8] = {f.hud_active, f.hud_by_oam_ranges, f.oam_whole_upload, f.race_hud_tags,
                            f.screen_hud_tags, f.hide_wrapped_sprites, f.keep_sprites_47_51, f.anchor_hud};
    for (int i = 0; i < 8; i++) EXPECT_EQ(got[i], c.f[i]) << "F" << i;
  }
}

TEST(HostStartup, WindowSizes) {
  HovraSettings s;
  HovraSettingsDefaults(&s);
  struct Case {
    int scale, widescreen, w, h;
  } cases[] = {{1, 0, 256, 224}, {3, 2, 2388, 672}, {0, 1, 398, 224}, {2, 7, 796, 448}};
  for (const Case &c : cases) {
    s.WindowScale = c.scale;
    s.Widescreen = c.widescreen;
    int w, h;
    HovraWindowSize(&s, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}
