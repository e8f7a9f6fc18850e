// The host's synthetic game (tests/support/host_fixture_rom) running in this process, for the
// play features that snapshot, roll back or run frames. The game description is a copy of the
// real one whose hooks a test may change before calling Register(); every frame the game runs
// is recorded with the intermediate-frame and speculative flags it ran under.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "game/game_info.h"
#include "host/frame_entries.h"
#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/cpu_context.h"
#include "runtime/frame_driver.h"
#include "runtime/rtl_game.h"
#include "tests/support/host_fixture_rom.h"

struct FrameRecord {
  int intermediate;
  int speculative;
};

struct FeatureConsoleTest : ::testing::Test {
  static inline std::vector<FrameRecord> frames_run;
  static inline RtlGameInfo game;

  static void RecordingFrame(void) {
    frames_run.push_back({g_snes->intermediate_frame, RtlSpeculativeFrame()});
    HovraRunOneFrameOfGame();
  }

  std::vector<uint8_t> rom = host_fixture_rom();

  void SetUp() override {
    HovraFrameEntriesResetForTests();
    HovraSetLayers(nullptr);
    HovraSetRecords(nullptr);
    frames_run.clear();
    game = kHovraGameInfo;
    game.run_one_frame = RecordingFrame;
    RtlRegisterGame(&game);
    ASSERT_NE(SnesInit(rom.data(), rom.size()), nullptr);
    RtlRunFrame(0);  // boot
    frames_run.clear();
  }
  void TearDown() override {
    HovraFrameEntriesResetForTests();
    RtlRegisterGame(nullptr);
    snes_free(g_snes);
    g_snes = nullptr;
  }
  // The fixture's main loop counts its passes here, one per frame after the boot.
  static int passes(void) { return g_ram[0x100]; }
};
